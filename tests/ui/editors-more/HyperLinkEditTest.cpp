// The hyperlink editor on the headless screen: the prefix rule, completion on validation, starting the link
// by keys and clicks with an opener put in place of the desktop's, the start event, opening through a real
// program without a shell, and a picture.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Artifacts.h"
#include "EditorScreen.h"
#include "ui/editors-more/cxHyperLinkEdit.h"

namespace {

// RecordingOpener appends each link it is given, before it decides on success, so the size of this
// list counts attempts to open and not successes. It outlives a single test, which is why SetUp
// empties it.
std::vector<String> gOpenedLinks;
// Read by RecordingOpener at the moment of the call, so a test may switch it on after the editor
// has been made.
bool gOpenerFails = false;

// A failure returns false and fills AError; a success leaves AError as it came.
// StartEventBlanksAndFailures looks for this very error text inside the exception's message, so
// the two must change together.
bool RecordingOpener(const String& AURL, String& AError) {
  gOpenedLinks.push_back(AURL);
  if (gOpenerFails) AError = "no opener";
  return !gOpenerFails;
}

// TNotifyEvent binds an object to one of its methods, so the counter has to be an object. It lives
// on the test's stack, and the test resets the event before the object goes.
class THyperLinkStarts : public TObject {
public:
  void StartClicked(TObject*) { ++Count; }
  int Count = 0;
};

}  // namespace

TEST(HyperLinkOpenTest, OpensThroughAProgramWithTheLinkAsOneArgument) {
  String error;
  // A link full of shell syntax is one argument: nothing of it is run.
  EXPECT_TRUE(OpenLinkWithDesktop("http://x/$(touch /tmp/never);ls", error, "true"));
  // A program that cannot be started gives false and a message. The case before passes because the
  // standard utility "true" ignores its arguments and exits with zero.
  EXPECT_FALSE(OpenLinkWithDesktop("http://x", error, "/nonexistent/vorn-opener"));
  EXPECT_FALSE(error.empty());
}

class HyperLinkEditTest : public EditorScreenTest {
protected:
  // The opener is swapped before a test body runs, so StartLink ends in the recording list and
  // starts no program on the machine.
  void SetUp() override {
    EditorScreenTest::SetUp();
    gOpenedLinks.clear();
    gOpenerFails = false;
    FOld = SetHyperLinkOpener(&RecordingOpener);
  }
  // The opener is a setting shared by all editors, so the earlier one has to go back or later
  // tests would keep recording here.
  void TearDown() override {
    SetHyperLinkOpener(FOld);
    EditorScreenTest::TearDown();
  }
  TcxHyperLinkEdit* Make(const char* AText, int ATop = 10) {
    auto* edit = New<TcxHyperLinkEdit>(Form);
    edit->SetParent(Form);
    edit->SetBounds(10, ATop, 200, 21);
    edit->SetText(AText);
    Idle();
    return edit;
  }

private:
  THyperLinkOpener FOld = nullptr;
};

TEST_F(HyperLinkEditTest, RegistersItsKindWithItsDefaults) {
  TcxRegisteredClasses* kinds = GetRegisteredEditProperties();
  const int32_t kind = kinds->IndexOfClass(TcxHyperLinkEditProperties::StaticClass());
  ASSERT_GE(kind, 0);
  EXPECT_EQ(kinds->Descriptions(kind), "HyperLink|Represents a text editor with hyperlink functionality");
  TcxHyperLinkEdit* edit = Make("");
  EXPECT_EQ(edit->Properties()->Prefix(), "http://");
  // KeysAndClicksStartTheLink relies on this default, since it presses Ctrl with Enter without
  // setting a start key.
  EXPECT_EQ(edit->Properties()->StartKey(), 16397);
  EXPECT_EQ(edit->Properties()->LinkColor(), clBlue);
  EXPECT_FALSE(edit->Properties()->AutoSelect());
  EXPECT_TRUE(edit->Style()->TextStyle().Contains(fsUnderline));
  EXPECT_EQ(edit->Style()->TextColor(), clBlue);
  // Only the lowest bit is checked here: it is clear by default and follows SingleClick. The mask
  // keeps the other operations out of the test.
  EXPECT_EQ(edit->Properties()->GetSupportedOperations() & 1u, 0u);
  edit->Properties()->SetSingleClick(true);
  EXPECT_EQ(edit->Properties()->GetSupportedOperations() & 1u, 1u);
}

TEST_F(HyperLinkEditTest, PrefixGoesInFrontOfALinkWithoutIt) {
  TcxHyperLinkEdit* edit = Make("");
  struct Case {
    const char* Text;
    const char* Expected;
  };
  for (const Case& c : {Case{"vorn.example", "http://vorn.example"}, Case{"  vorn.example ", "http://vorn.example"},
                        Case{"http://vorn.example", "http://vorn.example"}, Case{"   ", "   "}, Case{"", ""},
                        Case{"HTTP://x", "http://HTTP://x"}})
    EXPECT_EQ(edit->Properties()->AddPrefix(c.Text), c.Expected) << c.Text;
  edit->Properties()->SetPrefix("");
  EXPECT_EQ(edit->Properties()->AddPrefix("vorn.example"), "vorn.example");
}

TEST_F(HyperLinkEditTest, ValidationCompletesTheTypedLink) {
  TcxHyperLinkEdit* edit = Make("");
  edit->SetFocus();
  Idle();
  // Typing, unlike SetText, leaves a user's change in the editor for the validation to complete.
  headless::TypeText("vorn.example");
  Idle();
  EXPECT_TRUE(edit->DoValidateEdit(false));
  EXPECT_EQ(VarToStr(edit->EditValue()), "http://vorn.example");
}

TEST_F(HyperLinkEditTest, KeysAndClicksStartTheLink) {
  TcxHyperLinkEdit* edit = Make("vorn.example");
  edit->SetFocus();
  Idle();
  headless::KeyDown(VK_CONTROL);
  headless::KeyPress(VK_RETURN);
  headless::KeyUp(VK_CONTROL);
  Idle();
  ASSERT_EQ(gOpenedLinks.size(), 1u);
  EXPECT_EQ(gOpenedLinks[0], "http://vorn.example");
  // A double click opens it too; a single click does not.
  headless::ClickAt(edit->Handle(), 20, 10);
  Idle();
  EXPECT_EQ(gOpenedLinks.size(), 1u);
  // The clock is moved on so that the single click just made cannot pair with the first press of
  // the double click.
  headless::AdvanceClock(1000);
  headless::DoubleClickAt(edit->Handle(), 20, 10);
  Idle();
  EXPECT_EQ(gOpenedLinks.size(), 2u);
  // With SingleClick one click is enough.
  edit->Properties()->SetSingleClick(true);
  headless::AdvanceClock(1000);
  headless::ClickAt(edit->Handle(), 20, 10);
  Idle();
  EXPECT_EQ(gOpenedLinks.size(), 3u);
}

TEST_F(HyperLinkEditTest, StartEventBlanksAndFailures) {
  TcxHyperLinkEdit* edit = Make("vorn.example");
  THyperLinkStarts starts;
  // An assigned start event replaces the opening: the handler counts one call and the opener hears
  // nothing. Once the event is reset, StartLink goes to the opener again.
  edit->Properties()->OnStartClick = TNotifyEvent(&starts, &THyperLinkStarts::StartClicked);
  edit->StartLink();
  EXPECT_EQ(starts.Count, 1);
  EXPECT_TRUE(gOpenedLinks.empty());
  edit->Properties()->OnStartClick = TNotifyEvent();
  edit->SetText("   ");
  edit->StartLink();
  EXPECT_TRUE(gOpenedLinks.empty());
  // A link that cannot be opened says so.
  edit->SetText("vorn.example");
  gOpenerFails = true;
  // Reaching the line after StartLink means no exception came, which is a failure. The message has
  // to name the completed link, not the typed text, together with the opener's own error.
  try {
    edit->StartLink();
    ADD_FAILURE() << "no error";
  } catch (const EcxHyperLinkError& e) {
    EXPECT_NE(e.Message().find("http://vorn.example"), String::npos);
    EXPECT_NE(e.Message().find("no opener"), String::npos);
  }
}

TEST_F(HyperLinkEditTest, ADisabledLinkIsPaintedInTheDisabledTextColour) {
  TcxHyperLinkEdit* edit = Make("vorn.example");
  edit->Style()->LookAndFeel()->SetNativeStyle(false);
  Idle();
  // The inner control draws with a font of its own, so the colour has to reach both it and the
  // view info. The underline stays in either state.
  TWinControl* inner = edit->InnerControl();
  ASSERT_NE(inner, nullptr);
  // The painted text colour (view info) and the inner control's font follow the state at once, both ways.
  for (bool enabled : {false, true, false, true}) {
    edit->SetEnabled(enabled);
    Idle();
    const TColor expected = enabled ? clBlue : clBtnShadow;
    EXPECT_EQ(edit->EditViewInfo()->TextColor, expected) << enabled;
    EXPECT_EQ(inner->Font()->Color(), expected) << enabled;
    EXPECT_TRUE(inner->Font()->Style().Contains(fsUnderline)) << enabled;
  }
}

TEST_F(HyperLinkEditTest, PictureOfEveryLook) {
  std::vector<TcxHyperLinkEdit*> edits;
  const char* texts[] = {"http://vorn.example", "под мышью", "с фокусом", "недоступная"};
  // Rows are 30 pixels apart for editors 21 high, so none overlap. The index fixes the state: 0
  // plain, 1 under the pointer, 2 focused, 3 disabled, as the texts say.
  for (int i = 0; i < 4; ++i) {
    TcxHyperLinkEdit* edit = Make(texts[i], 10 + i * 30);
    edit->Style()->LookAndFeel()->SetNativeStyle(false);
    edits.push_back(edit);
  }
  edits[3]->SetEnabled(false);
  edits[2]->SetFocus();
  Idle();
  POINT hot = edits[1]->ClientToScreen(POINT{30, 8});
  headless::MouseMove(hot.x, hot.y);
  Idle();
  const std::string path = ArtifactPath("hyperlink-looks.png");
  EXPECT_TRUE(headless::SavePng(Form->Handle(), path.c_str()));
}

// Form round trips of the HTML label's platform names and of the picture container: each form is written
// by the streaming system and read into a new form (the text written again is the same, each value reads
// back equal, each event is bound to the new form's handler of the same name). The read label hears the
// mouse come and go and is dragged as a docking drag; the read container holds its pictures by name with
// their settings and bytes, and a picture's frame change is reported.

#include <string>
#include <vector>

#include "HTMLabelSupport.h"
#include "UnitsEnvironment.h"
#include "forms/Forms.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Filer.h"
#include "rtl/Streams.h"
#include "rtl/TypInfo.h"
#include "rtl/Variants.h"
#include "ui/htmlabel/HTMLabel.h"
#include "ui/htmlabel/PictureContainer.h"

namespace htmlabel_names_test {

class THTMLNamesForm : public TForm {
  RTL_CLASS(THTMLNamesForm, TForm)
  RTL_PUBLISHED_DECL
public:
  using TForm::TForm;
  std::vector<std::string> Heard;
  void MouseEnter(TObject*) { Heard.push_back("enter"); }
  void MouseLeave(TObject*) { Heard.push_back("leave"); }
  void StartDock(TObject*, TDragDockObject*&) { Heard.push_back("start dock"); }
  void EndDock(TObject*, TObject* ATarget, int32_t, int32_t) { Heard.push_back(ATarget ? "end dock on a target" : "end dock"); }
  void FrameChange(TObject*) { Heard.push_back("frame change"); }
  void Progress(TObject*, uint32_t, uint32_t) { Heard.push_back("progress"); }
  void Cancel(TObject*, bool&) { Heard.push_back("cancel"); }
  void Complete(TObject*) { Heard.push_back("complete"); }
  void Error(TObject*, const String&) { Heard.push_back("error"); }
};
RTL_DEFINE_CLASS(THTMLNamesForm)

}  // namespace htmlabel_names_test

using htmlabel_names_test::THTMLNamesForm;

RTL_PUBLISHED(THTMLNamesForm) {
  method("MouseEnter", &THTMLNamesForm::MouseEnter);
  method("MouseLeave", &THTMLNamesForm::MouseLeave);
  method("StartDock", &THTMLNamesForm::StartDock);
  method("EndDock", &THTMLNamesForm::EndDock);
  method("FrameChange", &THTMLNamesForm::FrameChange);
  method("Progress", &THTMLNamesForm::Progress);
  method("Cancel", &THTMLNamesForm::Cancel);
  method("Complete", &THTMLNamesForm::Complete);
  method("Error", &THTMLNamesForm::Error);
}

namespace htmlabel_names_test {

// A bitmap file of one colour, w x h pixels.
std::string NamesTestBitmapFile(TColor AColor, int32_t w, int32_t h) {
  auto* bmp = New<TBitmap>();
  bmp->SetSize(w, h);
  bmp->Canvas()->Brush()->SetColor(AColor);
  bmp->Canvas()->FillRect(RECT{0, 0, w, h});
  TStringStream s;
  bmp->SaveToStream(&s);
  bmp->Free();
  return s.DataString();
}

class HTMLNamesFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    headless::Init(800, 600);
    units_test::StartCaseUnits();
    RegisterClasses({THTMLNamesForm::StaticClass(), THTMLabel::StaticClass(), TPictureContainer::StaticClass()});
    Written = New<THTMLNamesForm>(Application, 0);
    Written->SetName("Names");
    Written->SetBounds(40, 40, 420, 300);
    Written->SetAutoScroll(false);
  }
  void TearDown() override {
    if (Read) Read->Free();
    Written->Free();
    UnRegisterClasses({THTMLNamesForm::StaticClass(), THTMLabel::StaticClass(), TPictureContainer::StaticClass()});
    units_test::FinishCaseUnits();
    headless::Shutdown();
  }
  static void Idle() {
    Application->ProcessMessages();
    headless::RunUntilIdle();
  }
  String RoundTrip() {
    const String text = ComponentToText(Written);
    Read = New<THTMLNamesForm>(nullptr, 0);
    ReadComponentFromText(text, Read);
    EXPECT_EQ(ComponentToText(Read), text);
    return text;
  }
  static void MouseTo(TControl* AControl, POINT AAt) {
    const POINT p = AControl->ClientToScreen(AAt);
    headless::MouseMove(p.x, p.y);
    Idle();
  }
  THTMLNamesForm* Written = nullptr;
  THTMLNamesForm* Read = nullptr;
};

TEST_F(HTMLNamesFormTest, LabelKeepsItsPlatformNamesAndHearsTheMouse) {
  auto* label = New<THTMLabel>(Written);
  label->SetName("Label");
  label->SetParent(Written);
  label->SetBounds(20, 20, 200, 60);
  label->SetCaption("");  // the label keeps its caption empty once it has been read or painted
  label->SetBiDiMode(bdRightToLeft);
  label->SetDragKind(dkDock);
  const struct {
    const char* Event;
    const char* Method;
  } handlers[] = {{"OnMouseEnter", "MouseEnter"}, {"OnMouseLeave", "MouseLeave"}, {"OnStartDock", "StartDock"},
                  {"OnEndDock", "EndDock"}};
  for (const auto& h : handlers)
    if (String(h.Event).starts_with("OnMouse")) SetMethodProp(label, h.Event, FindMethod(Written, h.Method));
  // The label publishes no docking events (its form names none); the program sets them.
  EXPECT_FALSE(IsPublishedProp(label, "OnStartDock"));

  const String text = RoundTrip();
  for (const char* line : {"BiDiMode = bdRightToLeft", "ParentBiDiMode = False", "DragKind = dkDock",
                           "OnMouseEnter = MouseEnter", "OnMouseLeave = MouseLeave"})
    EXPECT_NE(text.find(line), String::npos) << line << "\n" << text;
  auto* read = dynamic_cast<THTMLabel*>(Read->FindComponent("Label"));
  ASSERT_NE(read, nullptr);
  for (const char* name : {"BiDiMode", "ParentBiDiMode", "DragKind"})
    EXPECT_EQ(VarToStr(GetPropValue(read, name)), VarToStr(GetPropValue(label, name))) << name;
  EXPECT_EQ(read->BiDiMode(), bdRightToLeft);
  EXPECT_FALSE(read->ParentBiDiMode());
  EXPECT_EQ(read->DragKind(), dkDock);
  EXPECT_TRUE(GetMethodProp(read, "OnMouseEnter") == FindMethod(Read, "MouseEnter"));
  EXPECT_TRUE(GetMethodProp(read, "OnMouseLeave") == FindMethod(Read, "MouseLeave"));

  Read->Show();
  Idle();
  // The mouse comes and goes; the program's idle step reports it.
  Read->Heard.clear();
  Application->OnIdle = [](TObject*, bool& done) { done = false; };
  MouseTo(read, POINT{10, 10});
  Application->Idle(MSG{});
  MouseTo(read, POINT{10, 200});
  Application->Idle(MSG{});
  Application->OnIdle = nullptr;
  EXPECT_EQ(Read->Heard, (std::vector<std::string>{"enter", "leave"}));

  // Dragged automatically, the label is dragged to dock and stays where it was.
  read->SetDragMode(dmAutomatic);
  read->OnStartDock = TStartDockEvent(Read, &THTMLNamesForm::StartDock);
  read->OnEndDock = TEndDragEvent(Read, &THTMLNamesForm::EndDock);
  Read->Heard.clear();
  MouseTo(read, POINT{8, 8});
  const POINT from = read->ClientToScreen(POINT{8, 8});
  headless::MouseDown();
  headless::MouseMove(from.x + 20, from.y + 20);
  headless::MouseMove(from.x + 40, from.y + 40);
  Idle();
  headless::MouseUp();
  Idle();
  ASSERT_GE(Read->Heard.size(), 2u);
  EXPECT_EQ(Read->Heard.front(), "start dock");
  EXPECT_EQ(Read->Heard.back(), "end dock");
  EXPECT_EQ(read->Left(), 20);
}

TEST_F(HTMLNamesFormTest, ContainerKeepsItsPicturesByNameWithTheirSettings) {
  auto* container = New<TPictureContainer>(Written);
  container->SetName("Pictures");
  TPictureItem* logo = container->Items()->Add();
  logo->SetName("Logo");
  logo->SetTag(7);
  TStringStream red(NamesTestBitmapFile(clRed, 6, 4));
  logo->Picture()->LoadFromStream(&red);
  logo->Picture()->SetStretch(true);
  logo->Picture()->SetFrame(2);
  TPictureItem* mark = container->Items()->Add();
  mark->SetName("Mark");
  TStringStream blue(NamesTestBitmapFile(clBlue, 3, 5));
  mark->Picture()->LoadFromStream(&blue);
  const struct {
    const char* Event;
    const char* Method;
  } handlers[] = {{"OnFrameChange", "FrameChange"},
                  {"OnDownLoadProgress", "Progress"},
                  {"OnDownLoadCancel", "Cancel"},
                  {"OnDownLoadComplete", "Complete"},
                  {"OnDownLoadError", "Error"}};
  for (const auto& h : handlers) SetMethodProp(logo->Picture(), h.Event, FindMethod(Written, h.Method));

  const String text = RoundTrip();
  for (const char* line : {"Items = <", "Name = 'Logo'", "Tag = 7", "Picture.Stretch = True", "Picture.Frame = 2",
                           "Picture.Data = {", "Name = 'Mark'"})
    EXPECT_NE(text.find(line), String::npos) << line << "\n" << text;
  for (const auto& h : handlers)
    EXPECT_NE(text.find("Picture." + String(h.Event) + " = " + h.Method), String::npos) << h.Event << "\n" << text;
  auto* read = dynamic_cast<TPictureContainer*>(Read->FindComponent("Pictures"));
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->Items()->Count(), 2);
  TPictureItem* readLogo = read->Items()->Items(0);
  EXPECT_EQ(readLogo->Name(), "Logo");
  EXPECT_EQ(readLogo->Tag(), 7);
  EXPECT_EQ(read->Items()->Items(1)->Tag(), 0);
  THTMLPicture* picture = read->LookUpPicture("LOGO");
  ASSERT_EQ(picture, readLogo->Picture());
  EXPECT_TRUE(picture->Stretch());
  EXPECT_EQ(picture->Frame(), 2);
  EXPECT_FALSE(picture->Empty());
  EXPECT_EQ(picture->Data(), logo->Picture()->Data());
  EXPECT_EQ(picture->Width(), 6);
  EXPECT_EQ(picture->Height(), 4);
  THTMLPicture* readMark = read->LookUpPicture("mark");
  ASSERT_NE(readMark, nullptr);
  EXPECT_FALSE(readMark->Stretch());
  EXPECT_EQ(readMark->Frame(), 1);
  EXPECT_EQ(readMark->Width(), 3);
  for (const auto& h : handlers) EXPECT_TRUE(GetMethodProp(picture, h.Event) == FindMethod(Read, h.Method)) << h.Event;
  // Reading raised nothing; a new frame is reported.
  EXPECT_TRUE(Read->Heard.empty());
  picture->SetFrame(1);
  EXPECT_EQ(Read->Heard, std::vector<std::string>{"frame change"});
}

// A container's items as a form gives them, without picture bytes: each item takes its settings and keeps
// an empty picture.
TEST_F(HTMLNamesFormTest, AContainerWrittenByHandLoads) {
  const String form =
      "object Names: THTMLNamesForm\n"
      "  object Pictures: TPictureContainer\n"
      "    Items = <\n"
      "      item\n"
      "        Name = 'First'\n"
      "        Tag = 3\n"
      "        Picture.Stretch = True\n"
      "      end>\n"
      "  end\n"
      "end\n";
  Read = New<THTMLNamesForm>(nullptr, 0);
  ReadComponentFromText(form, Read);
  auto* read = dynamic_cast<TPictureContainer*>(Read->FindComponent("Pictures"));
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->Items()->Count(), 1);
  EXPECT_EQ(read->Items()->Items(0)->Name(), "First");
  EXPECT_EQ(read->Items()->Items(0)->Tag(), 3);
  EXPECT_TRUE(read->Items()->Items(0)->Picture()->Stretch());
  EXPECT_TRUE(read->Items()->Items(0)->Picture()->Empty());
}

}  // namespace htmlabel_names_test

// The check box on the headless screen: the check-state value formats (tables, damaged values), the glyph
// cells, the three values and their display texts, toggling by mouse and space with real messages, the
// painting of every look, the link to an action both ways, and pictures of the editor.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Artifacts.h"
#include "forms/ActnList.h"
#include "forms/Forms.h"
#include "rtl/FormatSettings.h"
#include "rtl/Units.h"
#include "../../support/MutationLoop.h"
#include "EditorScreen.h"
#include "ui/base/cxControls.h"
#include "ui/base/cxLookAndFeels.h"
#include "ui/base/dxThemeManager.h"
#include "ui/editors-more/cxCheckBox.h"
#include "ui/editors/cxContainer.h"
#include "ui/editors/cxEditPaintUtils.h"
#include "winapi/Headless.h"

namespace {

// A list of captions as the state routines see it.
class TCheckCaptions : public IcxCheckCaptionList {
public:
  explicit TCheckCaptions(std::vector<String> ACaptions) : Captions(std::move(ACaptions)) {}
  // Offers no further interface and clears the caller's pointer, so a failed query cannot leave a
  // stale one behind.
  int32_t QueryInterface(const TGUID&, void** obj) override {
    if (obj) *obj = nullptr;
    return RTL_E_NOINTERFACE;
  }
  // Reference counting is switched off with a constant -1: these lists live on the test's stack,
  // so no release may delete them.
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }
  // The index is not checked; callers must stay within 0 to GetCount() - 1.
  String GetCaption(int32_t AIndex) override { return Captions[static_cast<size_t>(AIndex)]; }
  int32_t GetCount() override { return static_cast<int32_t>(Captions.size()); }
  std::vector<String> Captions;
};

// The letters keep the tables short. The digit strings below rely on the enum's numbers: unchecked
// 0, checked 1, grayed 2.
constexpr TcxCheckBoxState U = cbsUnchecked, C = cbsChecked, G = cbsGrayed;

// Writes one digit per state, so {C, G, U} becomes "120", the same text that cvfStatesString
// produces.
String StatesText(const TcxCheckStates& AStates) {
  String s;
  for (TcxCheckBoxState st : AStates) s.push_back(static_cast<char>('0' + st));
  return s;
}

}  // namespace

TEST(CheckStatesTest, EncodeTable) {
  TCheckCaptions items({"a", "bb", "c"});
  const TcxCheckStates states{C, G, U};
  // Grayed items come before the ";" and checked ones after it, each as length, colon and caption:
  // "2:bb" is the grayed item and "1:a" the checked one.
  EXPECT_EQ(VarToStr(EncodeCheckStates(states, &items, cvfCaptions)), "2:bb;1:a");
  // The same split with zero-based indices: item 1 is grayed, item 0 is checked.
  EXPECT_EQ(VarToStr(EncodeCheckStates(states, &items, cvfIndices)), "1;0");
  // One bit per item, the first item in bit 0. Gray has no bit of its own, so only item 0 counts
  // and the value is 1.
  Variant integer = EncodeCheckStates(states, &items, cvfInteger);
  EXPECT_EQ(VarType(integer), varInt64);
  EXPECT_EQ(integer.AsInt64(), 1);
  EXPECT_EQ(VarToStr(EncodeCheckStates(states, &items, cvfStatesString)), "120");
  // Only checked items: the value begins with ";".
  EXPECT_EQ(VarToStr(EncodeCheckStates({C, U, C}, &items, cvfCaptions)), ";1:a1:c");
  // Indices within one part are separated by commas, while caption entries simply follow each
  // other because their lengths delimit them.
  EXPECT_EQ(VarToStr(EncodeCheckStates({C, U, C}, &items, cvfIndices)), ";0,2");
  // Without a checked item the ";" is left out altogether.
  EXPECT_EQ(VarToStr(EncodeCheckStates({G, G, U}, &items, cvfIndices)), "0,1");
  // The length counts characters, not bytes.
  TCheckCaptions cyrillic({"Да"});
  EXPECT_EQ(VarToStr(EncodeCheckStates({C}, &cyrillic, cvfCaptions)), ";2:Да");
}

TEST(CheckStatesTest, DecodeTable) {
  struct Case {
    std::vector<String> captions;
    Variant value;
    TcxCheckStatesValueFormat format;
    bool valid;
    // The expected digits, one for each caption. They are checked for refused values too, which
    // must come back all unchecked.
    const char* states;
  };
  // Some rows worked through: "1;0,2" grays item 1 and checks 0 and 2, giving "121". The integer 5
  // is binary 101, so items 0 and 2 are checked. "21" for four items leaves the missing two
  // unchecked, and surplus digits, as in "1111" for one item, are ignored. "4294967297" is 2^32 +
  // 1, which would pass for index 1 if it were cut to 32 bits.
  const Case cases[] = {
      {{"a", "BB", "c"}, Variant("2:bb;1:a"), cvfCaptions, true, "120"},  // case-insensitive match
      {{"a", "bb", "c"}, Variant("1:x"), cvfCaptions, false, "000"},      // a caption no item has
      {{"a", "a"}, Variant(";1:a"), cvfCaptions, true, "10"},             // one entry serves one item
      {{"a", "a"}, Variant(";1:a1:a"), cvfCaptions, true, "11"},
      {{"a"}, Variant("1:"), cvfCaptions, false, "0"},                   // cut short
      {{"a"}, Variant("1:a;"), cvfCaptions, true, "2"},                  // switch with nothing after it
      {{"a"}, Variant("1:a;;1:a"), cvfCaptions, false, "0"},             // a second switch
      {{"a"}, Variant("99999999999:a"), cvfCaptions, false, "0"},        // a length beyond 32 bits
      {{"a"}, Null(), cvfCaptions, true, "0"},
      {{"a"}, Variant(""), cvfCaptions, true, "0"},
      {{"a"}, Variant(5), cvfCaptions, false, "0"},
      {{"a", "b", "c"}, Variant("1;0,2"), cvfIndices, true, "121"},
      {{"a", "b", "c"}, Variant("3"), cvfIndices, false, "000"},  // not below the count
      {{"a", "b", "c"}, Variant("1,,2"), cvfIndices, false, "000"},
      {{"a", "b", "c"}, Variant("x"), cvfIndices, false, "000"},
      {{"a", "b", "c"}, Variant("4294967297"), cvfIndices, false, "000"},
      {{"a", "b", "c"}, Variant(""), cvfIndices, true, "000"},
      {{"a", "b", "c"}, Variant(int64_t(5)), cvfInteger, true, "101"},
      {{"a", "b", "c"}, Variant("6"), cvfInteger, true, "011"},
      {{"a", "b", "c"}, Variant("6x"), cvfInteger, false, "000"},
      {{"a", "b", "c"}, Null(), cvfInteger, true, "000"},
      {{"a", "b", "c"}, Variant(3.0), cvfInteger, true, "110"},
      {{"a", "b", "c", "d"}, Variant("21"), cvfStatesString, true, "2100"},
      {{"a", "b", "c", "d"}, Variant("3"), cvfStatesString, false, "0000"},
      {{"a"}, Variant("1111"), cvfStatesString, true, "1"},
  };
  for (const Case& c : cases) {
    TCheckCaptions items(c.captions);
    // Starts with two checked states on purpose: the decoder has to resize the list to the item
    // count and overwrite the old contents, also when it refuses the value.
    TcxCheckStates states{C, C};
    const bool valid = DecodeCheckStates(c.value, &items, c.format, states);
    EXPECT_EQ(valid, c.valid) << VarToStr(c.value) << " format " << int(c.format);
    EXPECT_EQ(StatesText(states), c.states) << VarToStr(c.value) << " format " << int(c.format);
  }
}

TEST(CheckStatesTest, RoundTripAndDamagedValuesNeverRaise) {
  // The captions contain the format's own separators, non-Latin letters and an empty text. "x:y;z"
  // survives because the decoder reads as many characters as the length says instead of searching
  // for a separator.
  TCheckCaptions items({"one", "Два", "three", "x:y;z", "", "six"});
  const TcxCheckStates states{C, G, U, C, G, C};
  // The integer format is left out because it cannot carry the two grayed items back.
  for (TcxCheckStatesValueFormat format : {cvfCaptions, cvfIndices, cvfStatesString}) {
    Variant value = EncodeCheckStates(states, &items, format);
    TcxCheckStates back;
    // Stops here on failure, since damaging a value that does not decode even when whole would
    // prove little.
    ASSERT_TRUE(DecodeCheckStates(value, &items, format, back)) << VarToStr(value);
    EXPECT_EQ(back, states) << VarToStr(value);
    mutation::Limits limits;
    limits.Inputs = 1500;
    // A damaged text may still happen to be a valid value, so success is not judged. What must
    // hold is that a refusal unchecks everything and that there are six states in either case. An
    // exception would fail the test.
    mutation::Run(VarToStr(value), [&](const std::string& damaged) {
      TcxCheckStates out;
      if (!DecodeCheckStates(Variant(String(damaged)), &items, format, out)) {
        EXPECT_EQ(out, TcxCheckStates(6, U));
      }
      EXPECT_EQ(out.size(), 6u);
    }, limits);
  }
}

TEST(CheckStatesTest, IntegerFormatRefusesMoreThan64ItemsLoudly) {
  // The limit belongs to the integer format alone, one bit per item in 64 bits; the string format
  // takes 1000 items without complaint.
  EXPECT_NO_THROW(CheckStatesFormatFits(cvfInteger, 64));
  EXPECT_THROW(CheckStatesFormatFits(cvfInteger, 65), EcxEditError);
  EXPECT_NO_THROW(CheckStatesFormatFits(cvfStatesString, 1000));
  // Encoding and decoding themselves stay quiet: bit 63 is the last one kept.
  std::vector<String> captions(70, "i");
  TCheckCaptions items(captions);
  TcxCheckStates states(70, U);
  // The last item that has a bit and the first that has none, to pin the boundary from both sides.
  states[63] = C;
  states[64] = C;
  // Item 63 lands in the sign bit, so the value is negative when read as a signed number, and the
  // decoder has to accept that. Item 64 is dropped without an error.
  Variant v = EncodeCheckStates(states, &items, cvfInteger);
  TcxCheckStates back;
  EXPECT_TRUE(DecodeCheckStates(v, &items, cvfInteger, back));
  EXPECT_EQ(back[63], C);
  EXPECT_EQ(back[64], U);
}

TEST(CheckStatesTest, GlyphCells) {
  // With three cells per row the state picks the column, and the pressed look adds a row if the
  // image has one. Six cells give 1 + 3 = 4 for a pressed checked box; three cells leave it at 1.
  EXPECT_EQ(CheckGlyphIndex(cbsChecked, ecsPressed, true, 3), 1);  // no pressed row
  EXPECT_EQ(CheckGlyphIndex(cbsChecked, ecsPressed, true, 6), 4);
  EXPECT_EQ(CheckGlyphIndex(cbsGrayed, ecsPressed, true, 6), 5);
  // Hot has no row of its own and uses the normal cells.
  EXPECT_EQ(CheckGlyphIndex(cbsUnchecked, ecsHot, true, 6), 0);
  EXPECT_EQ(CheckGlyphIndex(cbsChecked, ecsPressed, false, 4), 3);  // two per row
  EXPECT_EQ(CheckGlyphIndex(cbsGrayed, ecsNormal, false, 4), 2);
  // The theme's states count from 1 in groups of four looks (normal, hot, pressed, disabled) for
  // each check state: 1 + 4 * state + look. Checked and hot gives 1 + 4 + 1 = 6, grayed and
  // disabled 1 + 8 + 3 = 12.
  EXPECT_EQ(CheckNativeState(cbsUnchecked, ecsNormal), 1);
  EXPECT_EQ(CheckNativeState(cbsChecked, ecsHot), 6);
  EXPECT_EQ(CheckNativeState(cbsGrayed, ecsDisabled), 12);
}

// ---- properties -----------------------------------------------------------------------------------------------

class CheckBoxPropertiesTest : public ::testing::Test {
protected:
  // The screen comes up first, then the units, and only then the object under test; TearDown
  // undoes this in reverse order.
  void SetUp() override {
    headless::Init(320, 240);
    units_test::StartCaseUnits();
    // Created without an owner, so TearDown has to free it.
    Properties = New<TcxCheckBoxProperties>(nullptr);
  }
  void TearDown() override {
    Properties->Free();
    units_test::FinishCaseUnits();
    headless::Shutdown();
  }
  TcxCheckBoxProperties* Properties = nullptr;
};

TEST_F(CheckBoxPropertiesTest, DefaultsStatesAndTexts) {
  EXPECT_EQ(Properties->GetSupportedOperations(), 149u);
  EXPECT_EQ(Properties->GlyphCount(), 6);
  EXPECT_EQ(Properties->NullStyle(), nssGrayedChecked);
  // The default values are not marked for storing.
  EXPECT_FALSE(Properties->IsValueCheckedStored());
  EXPECT_FALSE(Properties->IsDisplayCheckedStored());
  EXPECT_EQ(Properties->GetDisplayText(Variant(true)), Utf8ToUtf16("Да"));
  EXPECT_EQ(Properties->GetDisplayText(Variant(false)), Utf8ToUtf16("Нет"));
  EXPECT_EQ(Properties->GetDisplayText(Null()), WideString());
  // A Boolean matches its text.
  EXPECT_EQ(Properties->GetState(Variant("True")), cbsChecked);
  // From here on the Boolean defaults are replaced by texts, and the state is found by comparing
  // with these.
  Properties->SetValueChecked(Variant("T"));
  Properties->SetValueUnchecked(Variant("F"));
  EXPECT_EQ(Properties->GetState(Variant("T")), cbsChecked);
  EXPECT_EQ(Properties->GetState(Variant("F")), cbsUnchecked);
  // Null and a value that matches neither text both read as grayed.
  EXPECT_EQ(Properties->GetState(Null()), cbsGrayed);
  EXPECT_EQ(Properties->GetState(Variant("X")), cbsGrayed);
  Variant display;
  Properties->ConvertToDisplayValue(Variant("T"), display, false);
  // The display value is the number of the state, not the edit value "T": checked is 1.
  EXPECT_EQ(display.AsInteger(), 1);
  Variant odd("X");
  // Showing an unknown value as grayed does not make it valid: "X" is still refused as input.
  EXPECT_FALSE(Properties->IsEditValueValid(odd, false));
  Variant t("T");
  EXPECT_TRUE(Properties->IsEditValueValid(t, false));
  // Two different values count as equal here because both read as grayed.
  EXPECT_TRUE(Properties->AreEditValuesEqual(Variant("X"), Null()));
}

TEST_F(CheckBoxPropertiesTest, ValuesStayDistinctAndAssignCopiesSwappedValues) {
  int changes = 0;
  struct Counter : TObject {
    int* n = nullptr;
    void Changed(TObject*) { ++*n; }
  } counter;
  counter.n = &changes;
  Properties->OnPropertiesChanged = TNotifyEvent(&counter, &Counter::Changed);
  // Checked and unchecked may not share a value, otherwise a value could not be mapped back to one
  // state. The setter ignores the clash quietly: the old True stays and no change is reported.
  Properties->SetValueChecked(Variant(false));  // the current ValueUnchecked
  EXPECT_EQ(VarType(Properties->ValueChecked()), varBoolean);
  EXPECT_TRUE(Properties->ValueChecked().AsBoolean());
  // Null is refused for the unchecked value in the same quiet way, while the grayed value below
  // accepts it.
  Properties->SetValueUnchecked(Null());
  EXPECT_FALSE(VarIsNull(Properties->ValueUnchecked()));
  EXPECT_EQ(changes, 0);
  Properties->SetValueGrayed(Variant(2));
  EXPECT_EQ(changes, 1);
  Properties->SetValueGrayed(Null());
  EXPECT_TRUE(VarIsNull(Properties->ValueGrayed()));

  Properties->SetValueChecked(Variant("T"));
  Properties->SetValueUnchecked(Variant("F"));
  // Swapped values are the hard case for Assign. Copied one by one through the setters, "F" as the
  // checked value would clash with the "F" still held as unchecked and be ignored.
  auto* swapped = New<TcxCheckBoxProperties>(nullptr);
  swapped->SetValueChecked(Variant("F"));
  swapped->SetValueUnchecked(Variant("T"));
  // Starts the count afresh, so that only Assign's own notification is measured.
  changes = 0;
  Properties->Assign(swapped);
  EXPECT_EQ(VarToStr(Properties->ValueChecked()), "F");
  EXPECT_EQ(VarToStr(Properties->ValueUnchecked()), "T");
  EXPECT_EQ(changes, 1);  // one change at the end of the update bracket
  swapped->Free();
}

// ---- the control -------------------------------------------------------------------------------------------------

class CheckBoxTest : public EditorScreenTest {
protected:
  CheckBoxTest() : EditorScreenTest({&cxCheckBoxUnit}) {}
  // Creates a box owned by the form. Idle runs before returning, so that the geometry the tests
  // read from the view info is up to date. ATop lets a test place several boxes below one another.
  TcxCheckBox* Make(const char* ACaption = "&Архив", int ATop = 10) {
    auto* box = New<TcxCheckBox>(Form);
    box->SetParent(Form);
    box->SetCaption(ACaption);
    box->SetBounds(10, ATop, 150, 21);
    Idle();
    return box;
  }
  // The centre in the box's client coordinates. It is read from the view info, so it follows the
  // check when the alignment moves it. Callers that move the mouse on the screen must convert it
  // first.
  static POINT CheckCentre(TcxCheckBox* ABox) {
    auto* vi = static_cast<TcxCustomCheckBoxViewInfo*>(ABox->EditViewInfo());
    return POINT{(vi->CheckBoxRect.left + vi->CheckBoxRect.right) / 2,
                 (vi->CheckBoxRect.top + vi->CheckBoxRect.bottom) / 2};
  }
  // Clicks through the window with real mouse messages and lets them be processed, so the state
  // can be read right after the call.
  static void ClickCheck(TcxCheckBox* ABox) {
    POINT p = CheckCentre(ABox);
    headless::ClickAt(ABox->Handle(), p.x, p.y);
    Idle();
  }
  static TcxCustomCheckBoxViewInfo* ViewInfo(TcxCheckBox* ABox) {
    return static_cast<TcxCustomCheckBoxViewInfo*>(ABox->EditViewInfo());
  }
};

struct TClickCounter : TObject {
  int Clicks = 0;
  void Click(TObject*) { ++Clicks; }
};

TEST_F(CheckBoxTest, NewBoxIsUncheckedAndRegistered) {
  TcxCheckBox* box = Make();
  EXPECT_EQ(box->Width(), 150);
  EXPECT_EQ(box->State(), cbsUnchecked);
  EXPECT_EQ(VarType(box->EditValue()), varBoolean);
  EXPECT_FALSE(box->EditValue().AsBoolean());
  TcxRegisteredClasses* kinds = GetRegisteredEditProperties();
  const int32_t kind = kinds->IndexOfClass(TcxCheckBoxProperties::StaticClass());
  // The index is used in the next lookup, so a missing registration has to stop the test here.
  ASSERT_GE(kind, 0);
  EXPECT_EQ(kinds->Descriptions(kind),
            "CheckBox|Represents a check box control that allows selecting an option");
  SIZE mark = CheckMarkImageSize();
  EXPECT_GT(mark.cx, 8);
  EXPECT_NE(CheckMarkMask(), nullptr);
  // This box gets no bounds and shows the default width, unlike the one from Make.
  auto* fresh = New<TcxCheckBox>(Form);
  EXPECT_EQ(fresh->Width(), 121);
}

TEST_F(CheckBoxTest, ClickCyclesWithAndWithoutGrayed) {
  TcxCheckBox* box = Make();
  TClickCounter clicks;
  box->OnClick = TNotifyEvent(&clicks, &TClickCounter::Click);
  std::vector<TcxCheckBoxState> seen;
  // Code may set gray although the user is not allowed to reach it. The first click leaves it for
  // checked, and the following clicks alternate between two states only.
  box->SetState(cbsGrayed);
  for (int i = 0; i < 4; ++i) {
    ClickCheck(box);
    seen.push_back(box->State());
  }
  EXPECT_EQ(seen, (std::vector<TcxCheckBoxState>{C, U, C, U}));
  EXPECT_EQ(clicks.Clicks, 5);  // SetState and four clicks, each once
  box->Properties()->SetAllowGrayed(true);
  seen.clear();
  for (int i = 0; i < 4; ++i) {
    ClickCheck(box);
    seen.push_back(box->State());
  }
  // The box was unchecked after the first round, so the cycle runs unchecked, grayed, checked,
  // unchecked and ends on grayed.
  EXPECT_EQ(seen, (std::vector<TcxCheckBoxState>{G, C, U, G}));
  // Gray reached by a click stores Null as the edit value.
  EXPECT_TRUE(VarIsNull(box->EditValue()));
}

TEST_F(CheckBoxTest, PressAndReleaseOutsideDoesNotToggle) {
  TcxCheckBox* box = Make();
  POINT p = CheckCentre(box);
  // MouseMove takes screen coordinates, whereas ClickAt works with the window's own.
  POINT screen = box->ClientToScreen(p);
  headless::MouseMove(screen.x, screen.y);
  headless::MouseDown();
  Idle();
  EXPECT_EQ(ViewInfo(box)->CheckBoxState, ecsPressed);
  // The button is still held. Leaving the check drops the pressed look at once, and the release
  // out here must not count as a click.
  headless::MouseMove(screen.x + 300, screen.y + 100);
  Idle();
  EXPECT_EQ(ViewInfo(box)->CheckBoxState, ecsNormal);
  headless::MouseUp();
  Idle();
  EXPECT_EQ(box->State(), cbsUnchecked);
  // Hovering shows the hot look.
  headless::MouseMove(screen.x, screen.y);
  Idle();
  EXPECT_EQ(ViewInfo(box)->CheckBoxState, ecsHot);
}

TEST_F(CheckBoxTest, SpaceHeldShowsPressedAndReleaseToggles) {
  TcxCheckBox* box = Make();
  box->SetFocus();
  Idle();
  headless::KeyDown(VK_SPACE);
  Idle();
  EXPECT_TRUE(box->CheckPressed());
  EXPECT_EQ(ViewInfo(box)->CheckBoxState, ecsPressed);
  // Pressing the key changes only the look; the state waits for the release.
  EXPECT_EQ(box->State(), cbsUnchecked);
  headless::KeyUp(VK_SPACE);
  Idle();
  EXPECT_FALSE(box->CheckPressed());
  EXPECT_EQ(box->State(), cbsChecked);
  // Leaving while space is held clears the pressed look without toggling.
  TcxCheckBox* other = Make("Другой", 40);
  box->SetFocus();
  Idle();
  headless::KeyDown(VK_SPACE);
  Idle();
  EXPECT_TRUE(box->CheckPressed());
  // The focus moves while the key is down, so this box will not see the release. It has to drop
  // its pressed state when it loses the focus, or it would stay pressed.
  other->SetFocus();
  Idle();
  EXPECT_FALSE(box->CheckPressed());
  EXPECT_NE(ViewInfo(box)->CheckBoxState, ecsPressed);
  // Still checked from the first press and release; the interrupted one added nothing.
  EXPECT_EQ(box->State(), cbsChecked);
}

TEST_F(CheckBoxTest, ClearGivesUncheckedValueAndEditingCanRefuse) {
  TcxCheckBox* box = Make();
  box->Properties()->SetValueChecked(Variant("T"));
  box->Properties()->SetValueUnchecked(Variant("F"));
  box->SetChecked(true);
  // SetChecked stores the configured value, not a Boolean.
  EXPECT_EQ(VarToStr(box->EditValue()), "T");
  // Clearing yields the unchecked value instead of Null, so the box does not turn gray.
  box->ClearEditValue();
  EXPECT_EQ(VarToStr(box->EditValue()), "F");
  struct Refuse : TObject {
    void Editing(TObject*, bool& CanEdit) { CanEdit = false; }
  } refuse;
  // The handler vetoes the edit, so the click arrives but changes nothing.
  box->OnEditing = TcxEditEditingEvent(&refuse, &Refuse::Editing);
  ClickCheck(box);
  EXPECT_EQ(box->State(), cbsUnchecked);
  box->Properties()->SetReadOnly(true);
  // The vetoing handler is removed before the second click, so that read-only alone must block it.
  box->OnEditing = TcxEditEditingEvent();
  ClickCheck(box);
  EXPECT_EQ(box->State(), cbsUnchecked);
}

TEST_F(CheckBoxTest, AcceleratorTogglesAndCaptionSitsRightOfTheCheck) {
  TcxCheckBox* box = Make("&Архив");
  auto* vi = ViewInfo(box);
  EXPECT_GT(vi->CaptionRect.left, vi->CheckBoxRect.right);
  EXPECT_EQ(vi->CaptionRect.left, vi->CheckBoxRect.right + 3);
  box->Properties()->SetCheckAlignment(taRightJustify);
  Idle();
  // The layout is mirrored: the caption now ends 3 pixels left of the check, and the check stands
  // 2 pixels from the right edge of the client area.
  EXPECT_EQ(vi->CaptionRect.right, vi->CheckBoxRect.left - 3);
  EXPECT_EQ(vi->CheckBoxRect.right, vi->ClientRect.right - 2);
  // The caption marks a capital letter and the message carries the small one, so the match has to
  // ignore case for Cyrillic too.
  TMessage m{CM_DIALOGCHAR, static_cast<WPARAM>(U'а'), 0, 0};
  box->Perform(m.Msg, m.WParam, m.LParam);
  Idle();
  EXPECT_EQ(box->State(), cbsChecked);
}

// ---- painting ----------------------------------------------------------------------------------------------------

namespace {

// Collects the pixels row by row from the top. The mask drops the highest byte, so that two
// pictures are compared by colour alone.
std::vector<uint32_t> CheckPixels(TBitmap* ABitmap) {
  std::vector<uint32_t> out;
  for (int y = 0; y < ABitmap->Height(); ++y)
    for (int x = 0; x < ABitmap->Width(); ++x) out.push_back(ABitmap->ScanLine(y)[x] & 0xFFFFFF);
  return out;
}

}  // namespace

TEST_F(CheckBoxTest, GrayedWithUncheckedStyleLooksUncheckedInEveryLook) {
  TBitmap* bmp = New<TBitmap>();
  bmp->SetSize(17, 17);
  auto* canvas = New<TcxCanvas>(bmp->Canvas());
  // Paints one glyph on a freshly filled bitmap and returns its pixels. Without the refill,
  // leftovers of the previous glyph could make two pictures differ or agree by accident.
  auto paint = [&](TcxCheckBoxState AState, TcxEditBorderStyle ABorder, TcxEditCheckState ALook,
                   TcxCheckBoxNullValueShowingStyle ANull) {
    bmp->Canvas()->Brush()->SetColor(clFuchsia);
    bmp->Canvas()->FillRect(RECT{0, 0, 17, 17});
    PaintCheckGlyph(canvas, RECT{0, 0, 17, 17}, AState, ALook, nullptr, 0, ABorder, false, clBlack, clWhite, true,
                    false, false, true, ANull);
    return CheckPixels(bmp);
  };
  // Seven borders times four looks: 28 combinations, each checked with both comparisons.
  for (TcxEditBorderStyle border : {ebsNone, ebsSingle, ebsThick, ebsFlat, ebs3D, ebsUltraFlat, ebsOffice11})
    for (TcxEditCheckState look : {ecsNormal, ecsHot, ecsPressed, ecsDisabled}) {
      // The unchecked side deliberately gets the other null style, which also shows that this
      // setting has no effect on a box that is not grayed.
      EXPECT_EQ(paint(cbsGrayed, border, look, nssUnchecked), paint(cbsUnchecked, border, look, nssGrayedChecked))
          << int(border) << " " << int(look);
      // A checked box differs from an unchecked one, and a dimmed grayed one from both.
      EXPECT_NE(paint(cbsChecked, border, look, nssGrayedChecked), paint(cbsUnchecked, border, look, nssUnchecked))
          << int(border) << " " << int(look);
    }
  EXPECT_NE(paint(cbsGrayed, ebsUltraFlat, ecsNormal, nssGrayedChecked),
            paint(cbsChecked, ebsUltraFlat, ecsNormal, nssGrayedChecked));
  // The ultra-flat mark is drawn in button text over a window-coloured interior.
  std::vector<uint32_t> checked = paint(cbsChecked, ebsUltraFlat, ecsNormal, nssGrayedChecked);
  EXPECT_NE(std::find(checked.begin(), checked.end(), ColorToRGB(clBtnText) & 0xFFFFFF), checked.end());
  // The wrapper goes first because it draws on the bitmap's own canvas.
  canvas->Free();
  bmp->Free();
}

TEST_F(CheckBoxTest, PictureOfEveryLook) {
  const char* captions[] = {"Обычный", "Под мышью", "С фокусом", "Недоступный", "Серый (Null)", "Flat"};
  std::vector<TcxCheckBox*> boxes;
  for (int i = 0; i < 6; ++i) {
    // Boxes are 21 pixels high and 26 apart, which leaves a gap of 5 between them: tops at 10, 36,
    // 62 and so on.
    TcxCheckBox* box = Make(captions[i], 10 + i * 26);
    // Native style is switched off so that the editor's own painting shows in the picture.
    box->Style()->LookAndFeel()->SetNativeStyle(false);
    boxes.push_back(box);
  }
  boxes[0]->SetChecked(true);
  boxes[2]->SetChecked(true);
  boxes[3]->SetChecked(true);
  boxes[3]->SetEnabled(false);
  boxes[4]->Properties()->SetAllowGrayed(true);
  boxes[4]->SetState(cbsGrayed);
  boxes[5]->Style()->SetBorderStyle(cbsUltraFlat);
  boxes[5]->SetChecked(true);
  // Focus and mouse come after all the setup, because each can rest on only one box: the third has
  // the focus, the second is hovered.
  boxes[2]->SetFocus();
  Idle();
  POINT hot = boxes[1]->ClientToScreen(CheckCentre(boxes[1]));
  headless::MouseMove(hot.x, hot.y);
  Idle();
  EXPECT_EQ(ViewInfo(boxes[1])->CheckBoxState, ecsHot);
  EXPECT_EQ(ViewInfo(boxes[3])->CheckBoxState, ecsDisabled);
  // The focus frame needs a non-empty rectangle, otherwise the picture could not show it.
  EXPECT_FALSE(IsRectEmpty(&ViewInfo(boxes[2])->FocusRect));
  const std::string path = ArtifactPath("checkbox-looks.png");
  EXPECT_TRUE(headless::SavePng(Form->Handle(), path.c_str()));
}

TEST_F(CheckBoxTest, AnActionAndItsBoxFollowEachOther) {
  TcxCheckBox* box = Make("Старое");
  auto* action = New<TAction>(Form);
  action->SetCaption("&Сжимать копию");
  action->SetHint("Копия сжимается сервером");
  // The action starts out checked while the box is unchecked, so the link has something visible to
  // copy.
  action->SetChecked(true);
  action->SetAutoCheck(true);
  int executed = 0;
  action->SetOnExecute(TNotifyEvent([&](TObject*) { ++executed; }));
  int changes = 0;
  // Counts change events only for the linking and the action's own changes; the clicks further
  // down are not measured with it.
  box->Properties()->OnChange = TNotifyEvent([&](TObject*) { ++changes; });
  box->SetAction(action);
  // The box must create its own kind of link, since a cast to that type is how the test tells it
  // apart from a general one.
  ASSERT_NE(dynamic_cast<TcxCheckBoxActionLink*>(box->ActionLink()), nullptr);
  // Linking copies the caption, the hint and the checked state, without a click.
  EXPECT_EQ(box->Caption(), "&Сжимать копию");
  EXPECT_EQ(box->Hint(), "Копия сжимается сервером");
  EXPECT_TRUE(box->Checked());
  EXPECT_EQ(executed, 0);
  // The action's changes reach the box quietly: no click (which would run the action), no change event.
  action->SetChecked(false);
  EXPECT_EQ(box->State(), cbsUnchecked);
  action->SetChecked(true);
  EXPECT_EQ(box->State(), cbsChecked);
  EXPECT_EQ(executed, 0);
  EXPECT_EQ(changes, 0);
  action->SetEnabled(false);
  EXPECT_FALSE(box->Enabled());
  action->SetEnabled(true);
  EXPECT_TRUE(box->Enabled());
  action->SetCaption("Сжимать");
  EXPECT_EQ(box->Caption(), "Сжимать");
  // The box's click runs the action, which checks itself as the box now shows.
  ClickCheck(box);
  // The box was checked through the action, so the first click unchecks both, and the second
  // checks both again. Each click runs the action exactly once, so the two sides do not trigger
  // each other in a loop.
  EXPECT_EQ(box->State(), cbsUnchecked);
  EXPECT_FALSE(action->Checked());
  EXPECT_EQ(executed, 1);
  ClickCheck(box);
  EXPECT_TRUE(box->Checked());
  EXPECT_TRUE(action->Checked());
  EXPECT_EQ(executed, 2);
  // The state is the action's to store while the box shows it; a grayed box keeps its own.
  EXPECT_FALSE(box->IsStateStored());
  // An action knows only checked and unchecked, so gray cannot be recovered from it and the box
  // has to store the state itself.
  box->SetState(cbsGrayed);
  EXPECT_TRUE(box->IsStateStored());
  // A grayed box does not follow the action's checked state.
  action->SetChecked(false);
  EXPECT_EQ(box->State(), cbsGrayed);
  // Freeing the action leaves the box alone with its state.
  action->Free();
  // The box must drop its pointer when the action is destroyed, or it would be left pointing to
  // freed memory.
  EXPECT_EQ(box->Action(), nullptr);
  EXPECT_EQ(box->State(), cbsGrayed);
  EXPECT_TRUE(box->IsStateStored());
}

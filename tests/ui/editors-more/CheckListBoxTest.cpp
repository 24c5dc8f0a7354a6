// The check list box: states <-> edit value in each format, format switching, the integer format's capacity,
// toggling by mouse, double click and Space (never a disabled entry), sorting, numeric values, whole-row
// heights, entries with pictures of an image list, and pictures.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Artifacts.h"
#include "EditorScreen.h"
#include "ui/editors-more/cxCheckListBox.h"
#include "winapi/Headless.h"

namespace {

uint32_t Rgb(TColor AColor) {
  const TColor c = ColorToRGB(AColor);
  return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

struct TCheckClicks : TObject {
  struct Click {
    int32_t Index;
    TcxCheckBoxState Prev, Next;
  };
  std::vector<Click> Clicks;
  int ValueChanges = 0;
  void Clicked(TObject*, int32_t AIndex, TcxCheckBoxState APrev, TcxCheckBoxState ANext) {
    Clicks.push_back({AIndex, APrev, ANext});
  }
  void ValueChanged(TObject*) { ++ValueChanges; }
};

}  // namespace

class CheckListBoxTest : public EditorScreenTest {
protected:
  CheckListBoxTest() : EditorScreenTest({&cxCheckBoxUnit}) {}

  TcxCheckListBox* Make(std::initializer_list<const char*> ATexts, TcxCheckStatesValueFormat AFormat = cvfInteger) {
    auto* box = New<TcxCheckListBox>(Form);
    box->SetParent(Form);
    box->SetBounds(10, 10, 180, 150);
    box->SetEditValueFormat(AFormat);
    for (const char* text : ATexts) box->Items()->Add()->SetText(text);
    Idle();
    return box;
  }
  static std::vector<TcxCheckBoxState> States(TcxCheckListBox* ABox) {
    std::vector<TcxCheckBoxState> states;
    for (int32_t i = 0; i < ABox->Items()->Count(); ++i) states.push_back(ABox->Items()->GetItem(i)->State());
    return states;
  }
  // The screen point of entry AIndex's check (AOnCheck) or of its text.
  static POINT PointOf(TcxCheckListBox* ABox, int32_t AIndex, bool AOnCheck) {
    auto* inner = ABox->InnerCheckListBox();
    const RECT item = inner->ItemRect(AIndex);
    const RECT check = inner->GetCheckRect(item, false);
    POINT p = AOnCheck ? POINT{(check.left + check.right) / 2, (check.top + check.bottom) / 2}
                       : POINT{item.right - 20, (item.top + item.bottom) / 2};
    return inner->ClientToScreen(p);
  }
};

TEST_F(CheckListBoxTest, StatesAndValuesRoundTripInEveryFormat) {
  const std::vector<TcxCheckBoxState> states{cbsChecked, cbsGrayed, cbsUnchecked, cbsChecked};
  struct Case {
    TcxCheckStatesValueFormat Format;
    bool KeepsGrayed;
  };
  for (const Case& c : {Case{cvfCaptions, true}, Case{cvfIndices, true}, Case{cvfInteger, false},
                        Case{cvfStatesString, true}}) {
    SCOPED_TRACE(static_cast<int>(c.Format));
    auto* source = Make({"Альфа", "Бета", "Гамма", "Дельта"}, c.Format);
    for (int32_t i = 0; i < 4; ++i) source->Items()->GetItem(i)->SetState(states[static_cast<size_t>(i)]);
    EXPECT_TRUE(source->EditValueDerivedFromStates());
    auto* target = Make({"Альфа", "Бета", "Гамма", "Дельта"}, c.Format);
    target->SetEditValue(source->EditValue());
    EXPECT_FALSE(target->EditValueDerivedFromStates());
    std::vector<TcxCheckBoxState> expected = states;
    if (!c.KeepsGrayed) expected[1] = cbsUnchecked;
    EXPECT_EQ(States(target), expected);
    EXPECT_EQ(States(source), expected);
  }
  auto* integer = Make({"a", "b", "c"});
  integer->Items()->GetItem(0)->SetChecked(true);
  integer->Items()->GetItem(2)->SetChecked(true);
  EXPECT_EQ(integer->EditValue().AsInt64(), 5);
  auto* text = Make({"a", "b", "c"}, cvfStatesString);
  text->SetEditValue(Variant(String("210")));
  EXPECT_EQ(States(text), (std::vector<TcxCheckBoxState>{cbsGrayed, cbsChecked, cbsUnchecked}));
  // A value that does not parse leaves every entry unchecked.
  text->SetEditValue(Variant(String("2x0")));
  EXPECT_EQ(States(text), (std::vector<TcxCheckBoxState>{cbsUnchecked, cbsUnchecked, cbsUnchecked}));
}

TEST_F(CheckListBoxTest, SwitchingTheFormatKeepsWhicheverSideWasSetLast) {
  // Checks set by the user stay; the value is encoded anew (grayed lost only by the integer format).
  auto* box = Make({"a", "b", "c"}, cvfStatesString);
  box->Items()->GetItem(0)->SetState(cbsGrayed);
  box->Items()->GetItem(2)->SetState(cbsChecked);
  box->SetEditValueFormat(cvfIndices);
  EXPECT_EQ(States(box), (std::vector<TcxCheckBoxState>{cbsGrayed, cbsUnchecked, cbsChecked}));
  box->SetEditValueFormat(cvfInteger);
  EXPECT_EQ(States(box), (std::vector<TcxCheckBoxState>{cbsUnchecked, cbsUnchecked, cbsChecked}));
  EXPECT_EQ(box->EditValue().AsInt64(), 4);
  // An assigned value stays and the checks are read from it in the new format.
  box->SetEditValueFormat(cvfStatesString);
  box->SetEditValue(Variant(String("110")));
  box->SetEditValueFormat(cvfIndices);
  EXPECT_EQ(VarToStr(box->EditValue()), "110");
  EXPECT_EQ(States(box), (std::vector<TcxCheckBoxState>{cbsUnchecked, cbsUnchecked, cbsUnchecked}));
}

TEST_F(CheckListBoxTest, TheIntegerFormatRefusesASixtyFifthEntryInsteadOfDroppingItsCheck) {
  auto* box = Make({});
  for (int i = 0; i < 64; ++i) box->Items()->Add()->SetText("Поле " + IntToStr(i));
  box->Items()->GetItem(63)->SetChecked(true);
  EXPECT_EQ(static_cast<uint64_t>(box->EditValue().AsInt64()), uint64_t(1) << 63);
  EXPECT_THROW(box->Items()->Add(), EcxEditError);
  EXPECT_EQ(box->Items()->Count(), 64);
  // A longer list may not switch to the integer format: the format stays and so do the checks.
  box->SetEditValueFormat(cvfStatesString);
  box->Items()->Add()->SetText("Поле 64");
  box->Items()->GetItem(64)->SetChecked(true);
  EXPECT_THROW(box->SetEditValueFormat(cvfInteger), EcxEditError);
  EXPECT_EQ(box->EditValueFormat(), cvfStatesString);
  EXPECT_TRUE(box->Items()->GetItem(64)->Checked());
  EXPECT_EQ(VarToStr(box->EditValue()).back(), '1');
}

TEST_F(CheckListBoxTest, ClicksCycleTheStatesAndTheIntegerFormatNeverGrays) {
  TCheckClicks events;
  auto* box = Make({"Первый", "Второй"}, cvfStatesString);
  box->SetAllowGrayed(true);
  box->InnerCheckListBox()->OnClickCheck = TcxClickCheckEvent(&events, &TCheckClicks::Clicked);
  const POINT p = PointOf(box, 1, true);
  for (int i = 0; i < 3; ++i) {
    headless::Click(p.x, p.y);
    Idle();
    headless::AdvanceClock(1000);  // no double click
  }
  ASSERT_EQ(events.Clicks.size(), 3u);
  EXPECT_EQ(events.Clicks[0].Prev, cbsUnchecked);
  EXPECT_EQ(events.Clicks[0].Next, cbsGrayed);
  EXPECT_EQ(events.Clicks[1].Next, cbsChecked);
  EXPECT_EQ(events.Clicks[2].Next, cbsUnchecked);
  EXPECT_EQ(events.Clicks[2].Index, 1);
  box->SetEditValueFormat(cvfInteger);
  box->Items()->GetItem(0)->SetState(cbsGrayed);
  EXPECT_EQ(box->Items()->GetItem(0)->State(), cbsUnchecked);
  headless::Click(p.x, p.y);
  Idle();
  EXPECT_EQ(box->Items()->GetItem(1)->State(), cbsChecked);
}

TEST_F(CheckListBoxTest, APressReleasedOffItsCheckDoesNotToggleAndTheHotCheckFollowsTheMouse) {
  auto* box = Make({"Первый", "Второй"});
  auto* inner = box->InnerCheckListBox();
  const POINT check = PointOf(box, 0, true), away = PointOf(box, 1, false), second = PointOf(box, 1, true);
  headless::MouseMove(second.x, second.y);
  Idle();
  EXPECT_EQ(inner->HotCheck(), 1);
  headless::MouseMove(check.x, check.y);
  headless::MouseDown();
  Idle();
  EXPECT_EQ(inner->PushedCheck(), 0);
  EXPECT_EQ(inner->HotCheck(), -1);
  headless::MouseMove(away.x, away.y);
  Idle();
  EXPECT_EQ(inner->PushedCheck(), -1);
  headless::MouseUp();
  Idle();
  EXPECT_FALSE(box->Items()->GetItem(0)->Checked());
  EXPECT_EQ(inner->PushedCheck(), -1);
}

TEST_F(CheckListBoxTest, ADisabledEntryNeverToggles) {
  TCheckClicks events;
  auto* box = Make({"Включён", "Выключен"});
  box->Items()->GetItem(1)->SetEnabled(false);
  box->OnEditValueChanged = TNotifyEvent(&events, &TCheckClicks::ValueChanged);
  box->SetFocus();
  Idle();
  const POINT check = PointOf(box, 1, true), text = PointOf(box, 1, false);
  headless::Click(check.x, check.y);  // mouse on the check
  Idle();
  headless::AdvanceClock(1000);
  headless::Click(text.x, text.y);  // a double click on the text
  headless::Click(text.x, text.y);
  Idle();
  EXPECT_EQ(box->ItemIndex(), 1);
  headless::KeyPress(VK_SPACE);
  Idle();
  box->InnerCheckListBox()->ToggleItemState(1);
  EXPECT_EQ(box->Items()->GetItem(1)->State(), cbsUnchecked);
  EXPECT_EQ(events.ValueChanges, 0);
  // The enabled entry toggles by Space and by a double click on its text.
  box->SetItemIndex(0);
  headless::KeyPress(VK_SPACE);
  Idle();
  EXPECT_TRUE(box->Items()->GetItem(0)->Checked());
  headless::AdvanceClock(1000);
  const POINT first = PointOf(box, 0, false);
  headless::Click(first.x, first.y);
  headless::Click(first.x, first.y);
  Idle();
  EXPECT_FALSE(box->Items()->GetItem(0)->Checked());
  EXPECT_EQ(events.ValueChanges, 2);
  box->InnerCheckListBox()->ToggleItemState(7);  // outside the entries: ignored
}

TEST_F(CheckListBoxTest, SortedListsFollowTextChangesAndIndexOfIgnoresCase) {
  auto* box = Make({"яблоко", "Груша", "апельсин"}, cvfCaptions);
  box->Items()->GetItem(1)->SetChecked(true);  // Груша
  box->SetSorted(true);
  auto texts = [&] {
    std::vector<String> result;
    for (int32_t i = 0; i < box->Items()->Count(); ++i) result.push_back(box->Items()->GetItem(i)->Text());
    return result;
  };
  EXPECT_EQ(texts(), (std::vector<String>{"апельсин", "Груша", "яблоко"}));
  box->Items()->GetItem(0)->SetText("Виноград");
  EXPECT_EQ(texts(), (std::vector<String>{"Виноград", "Груша", "яблоко"}));
  EXPECT_EQ(box->Items()->IndexOf("ГРУША"), 1);
  EXPECT_EQ(box->Items()->IndexOf("груш"), -1);
  EXPECT_TRUE(box->Items()->GetItem(1)->Checked());
  EXPECT_EQ(box->InnerCheckListBox()->Items()->Strings(2), "яблоко");  // the window mirrors the entries
}

TEST_F(CheckListBoxTest, NumericEditValues) {
  auto* box = Make({});
  struct Case {
    Variant Value;
    bool AllowEmpty;
    bool Numeric;
  };
  const Case cases[] = {
      {Variant(String(" 12 ")), false, true},   {Variant(String(" -3,5 ")), false, true},
      {Variant(String("1-2")), false, false},   {Variant(String("1,2,3")), false, false},
      {Null(), false, false},                   {Null(), true, true},
      {Variant(7), false, true},                {Variant(2.5), false, true},
      {Variant(String("abc")), false, false},
  };
  for (const Case& c : cases) EXPECT_EQ(box->IsNumericEditValue(c.Value, c.AllowEmpty), c.Numeric) << VarToStr(c.Value);
}

TEST_F(CheckListBoxTest, IntegralHeightSnapsToWholeEntries) {
  auto* box = Make({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"});
  RECT border{};
  box->GetBorderExtent(border);
  const int32_t row = box->InnerCheckListBox()->GetItemHeight();
  EXPECT_EQ(box->GetHeightForItemCount(3), border.top + border.bottom + 3 * row);
  box->SetIntegralHeight(true);
  box->SetHeight(box->GetHeightForItemCount(4) + row - 1);
  EXPECT_EQ(box->Height(), box->GetHeightForItemCount(4));
  box->SetHeight(3);  // below one entry: one entry
  EXPECT_EQ(box->Height(), box->GetHeightForItemCount(1));
  EXPECT_GT(box->GetMaxItemWidth(), box->GetItemWidth(0));
}

TEST_F(CheckListBoxTest, Picture) {
  auto* box = Make({"Обычный", "Отмечен", "Серый", "Выключен", "Выключен и отмечен"}, cvfStatesString);
  box->GetStyle()->LookAndFeel()->SetNativeStyle(false);
  box->SetBounds(20, 20, 200, 130);
  box->Items()->GetItem(1)->SetChecked(true);
  box->Items()->GetItem(2)->SetState(cbsGrayed);
  box->Items()->GetItem(3)->SetEnabled(false);
  box->Items()->GetItem(4)->SetEnabled(false);
  box->Items()->GetItem(4)->SetChecked(true);
  box->SetItemIndex(1);
  Idle();
  // The window lays the rows out at the entry height.
  const RECT row = box->InnerCheckListBox()->ItemRect(0);
  EXPECT_EQ(row.bottom - row.top, box->InnerCheckListBox()->GetItemHeight());
  const std::string path = ArtifactPath("check-list-box.png");
  EXPECT_TRUE(headless::SavePng(Form->Handle(), path.c_str()));
}

TEST_F(CheckListBoxTest, TheFocusedListFramesTheSelectedEntrysTextOnly) {
  auto* box = Make({"Сервер", "Архив", "Отчёт"});
  box->GetStyle()->LookAndFeel()->SetNativeStyle(false);
  auto* inner = box->InnerCheckListBox();
  box->SetItemIndex(1);
  inner->SetFocus();
  Idle();
  ASSERT_TRUE(inner->Focused());
  const HWND h = inner->Handle();
  const RECT row = inner->ItemRect(1);
  const int32_t textLeft = row.left + inner->GetCheckAreaWidth();
  const uint32_t highlight = Rgb(clHighlight), window = Rgb(box->InnerCheckListBox()->Color());
  // How many pixels of a column or a row of pixels differ from a colour (the dots of a focus frame).
  auto dotsDown = [&](int32_t X, uint32_t AColour) {
    int32_t dots = 0;
    for (int32_t y = row.top + 1; y < row.bottom - 1; ++y) dots += headless::Pixel(h, X, y) != AColour;
    return dots;
  };
  auto dotsAcross = [&](int32_t Y, int32_t ALeft, int32_t ARight, uint32_t AColour) {
    int32_t dots = 0;
    for (int32_t x = ALeft; x < ARight; ++x) dots += headless::Pixel(h, x, Y) != AColour;
    return dots;
  };
  // The text part's left edge and its top edge right of the text are dotted.
  EXPECT_GE(dotsDown(textLeft, highlight), (row.bottom - row.top) / 2 - 2);
  EXPECT_GE(dotsAcross(row.top, row.right - 30, row.right - 2, highlight), 12);
  // The check area keeps the list's colour at the row's edges: no frame round the whole row.
  EXPECT_EQ(dotsDown(row.left, window), 0);
  EXPECT_EQ(dotsAcross(row.top, row.left, row.left + 2, window), 0);
  // Without the focus there is no frame.
  auto* other = Make({"Другой"});
  other->SetBounds(200, 10, 100, 60);
  other->InnerCheckListBox()->SetFocus();
  Idle();
  ASSERT_FALSE(inner->Focused());
  EXPECT_EQ(dotsAcross(row.top, row.right - 30, row.right - 2, highlight), 0);
}

TEST_F(CheckListBoxTest, ImagesStandBeforeTheChecksOfTheirEntries) {
  auto* box = Make({"Сервер", "Архив", "Без картинки", "Нет такой"});
  box->GetStyle()->LookAndFeel()->SetNativeStyle(false);
  auto* inner = box->InnerCheckListBox();
  const int32_t plainArea = inner->GetCheckAreaWidth();
  const RECT plainCheck = inner->GetCheckRect(inner->ItemRect(0), false);
  auto* images = New<TImageList>(Form);
  images->SetWidth(16);
  images->SetHeight(24);
  for (TColor color : {clRed, clGreen}) {
    std::unique_ptr<TBitmap> glyph(New<TBitmap>());
    glyph->SetSize(16, 24);
    glyph->Canvas()->Brush()->SetColor(color);
    glyph->Canvas()->FillRect(RECT{0, 0, 16, 24});
    images->Add(glyph.get(), nullptr);
  }
  box->Items()->GetItem(0)->SetImageIndex(0);
  box->Items()->GetItem(1)->SetImageIndex(1);
  box->Items()->GetItem(3)->SetImageIndex(7);  // beyond the list: no picture
  box->Items()->GetItem(1)->SetChecked(true);
  box->SetImages(images);
  Idle();
  // The picture comes first: the check area and the check move by its width and a gap, and an entry is at
  // least as high as a picture and a pixel above and below it.
  EXPECT_EQ(inner->GetCheckAreaWidth(), plainArea + 16 + 2);
  EXPECT_GE(inner->GetItemHeight(), 24 + 2);
  const RECT row0 = inner->ItemRect(0), row1 = inner->ItemRect(1), row2 = inner->ItemRect(2), row3 = inner->ItemRect(3);
  EXPECT_EQ(row0.bottom - row0.top, inner->GetItemHeight());
  EXPECT_EQ(inner->GetCheckRect(row0, false).left, plainCheck.left + 16 + 2);
  const HWND h = inner->Handle();
  auto middleOfPicture = [&](const RECT& ARow) { return POINT{ARow.left + 1 + 8, (ARow.top + ARow.bottom) / 2}; };
  POINT p = middleOfPicture(row0);
  EXPECT_EQ(headless::Pixel(h, p.x, p.y), 0xFF0000u);
  p = middleOfPicture(row1);
  EXPECT_EQ(headless::Pixel(h, p.x, p.y), 0x008000u);
  const uint32_t window = headless::Pixel(h, row2.right - 3, (row2.top + row2.bottom) / 2);
  p = middleOfPicture(row2);
  EXPECT_EQ(headless::Pixel(h, p.x, p.y), window);
  p = middleOfPicture(row3);
  EXPECT_EQ(headless::Pixel(h, p.x, p.y), window);
  // A click on the moved check still toggles its entry.
  const RECT check = inner->GetCheckRect(row0, false);
  const POINT at = inner->ClientToScreen(POINT{(check.left + check.right) / 2, (check.top + check.bottom) / 2});
  headless::Click(at.x, at.y);
  Idle();
  EXPECT_EQ(box->Items()->GetItem(0)->State(), cbsChecked);
  box->SetItemIndex(2);
  Idle();
  const std::string path = ArtifactPath("check-list-box-images.png");
  EXPECT_TRUE(headless::SavePng(Form->Handle(), path.c_str()));
  // Without checks the pictures stay, one pixel further from the text.
  box->SetShowChecks(false);
  EXPECT_EQ(inner->GetCheckAreaWidth(), 16 + 2 + 1);
  box->SetShowChecks(true);
  // The list going away takes the pictures with it.
  images->Free();
  EXPECT_EQ(box->Images(), nullptr);
  EXPECT_EQ(inner->GetCheckAreaWidth(), plainArea);
}

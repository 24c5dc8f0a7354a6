// The radio group: value <-> index tables, the index's clamping, the button controls kept in step with the
// items, the column layout, keys and clicks, reading from a form, the rules of a grid cell (the replayed
// click, arrows and Tab), the tab order, the measured height, the radio button's popup menu, and a picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Artifacts.h"
#include "EditorScreen.h"
#include "rtl/Filer.h"
#include "rtl/TypInfo.h"
#include "winapi/WinCtrls.h"
#include "ui/editors-more/cxRadioGroup.h"

// Counts the events it is bound to.
struct TRadioGroupEvents : TObject {
  int Count = 0;
  void Fired(TObject*) { ++Count; }
};

class RadioGroupTest : public EditorScreenTest {
protected:
  RadioGroupTest() : EditorScreenTest({&cxRadioGroupUnit}) {}

  // Items "Один" (no value: stands for its caption), "Два" (2), "Три" ('T').
  static void FillItems(TcxCustomRadioGroupProperties* AProperties) {
    AProperties->Items()->Add()->SetCaption("Один");
    TcxRadioGroupItem* two = AProperties->Items()->Add();
    two->SetCaption("Два");
    two->SetValue(Variant(2));
    TcxRadioGroupItem* three = AProperties->Items()->Add();
    three->SetCaption("Три");
    three->SetValue(Variant(String("T")));
  }

  TcxRadioGroup* Make(RECT ABounds, bool AFill = true) {
    auto* group = New<TcxRadioGroup>(Form);
    group->SetParent(Form);
    group->SetCaption(" Протокол ");
    group->SetBounds(ABounds.left, ABounds.top, ABounds.right - ABounds.left, ABounds.bottom - ABounds.top);
    group->Style()->LookAndFeel()->SetNativeStyle(false);
    if (AFill) FillItems(group->Properties());
    Idle();
    return group;
  }
};

TEST_F(RadioGroupTest, ValuesMapToIndexesAndBack) {
  auto* properties = New<TcxRadioGroupProperties>(nullptr);
  FillItems(properties);
  properties->SetDefaultValue(Variant(String("нет")));
  properties->SetDefaultCaption(u"(не выбрано)");
  struct Case {
    Variant Value;
    int32_t Index;
  };
  const Case cases[] = {
      {Variant(String("Один")), 0},  // matched by caption
      {Variant(String("один")), -1}, // captions compare case-sensitively
      {Variant(2), 1},
      {Variant(String("T")), 2},
      {Variant(String("Два")), -1},  // an item with a value is not matched by its caption
      {Null(), -1},
      {Variant(7), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(properties->GetItemIndexByValue(c.Value), c.Index) << VarToStr(c.Value);
  // Back: the default value for none, the caption for an item without a value.
  EXPECT_EQ(VarToStr(properties->GetEditValueOfIndex(-1)), "нет");
  EXPECT_EQ(VarType(properties->GetEditValueOfIndex(0)), varString);
  EXPECT_EQ(VarToStr(properties->GetEditValueOfIndex(0)), "Один");
  EXPECT_EQ(properties->GetEditValueOfIndex(1).AsInteger(), 2);
  // Display: the caption, or the default caption when nothing matches.
  EXPECT_EQ(properties->GetDisplayText(Variant(2)), u"Два");
  EXPECT_EQ(properties->GetDisplayText(Variant(9)), u"(не выбрано)");
  Variant display;
  properties->ConvertToDisplayValue(Variant(String("T")), display, false);
  EXPECT_EQ(display.AsInteger(), 2);
  EXPECT_TRUE(properties->AreEditValuesEqual(Variant(String("Один")), Variant(String("Один"))));
  EXPECT_FALSE(properties->AreEditValuesEqual(Variant(2), Variant(String("T"))));
  EXPECT_EQ(properties->GetSupportedOperations(), 415u);
  // Columns 3 with 4 items keeps three columns (unlike the plain button group), Columns 0 is stored as 1.
  properties->Items()->Add()->SetCaption("Четыре");
  properties->SetColumns(3);
  EXPECT_EQ(properties->GetColumnCount(), 3);
  EXPECT_EQ(properties->GetRowCount(), 2);
  properties->SetColumns(0);
  EXPECT_EQ(properties->Columns(), 1);
  properties->Items()->Clear();
  EXPECT_EQ(properties->GetColumnCount(), 1);
  EXPECT_EQ(properties->GetRowCount(), 0);
  EXPECT_EQ(properties->GetSupportedOperations(), 399u);
  properties->Free();
}

TEST_F(RadioGroupTest, AssignCopiesItemsValuesAndDefaults) {
  auto* source = New<TcxRadioGroupProperties>(nullptr);
  FillItems(source);
  source->SetColumns(2);
  source->SetDefaultValue(Variant(0));
  auto* copy = New<TcxRadioGroupProperties>(nullptr);
  copy->Assign(source);
  ASSERT_EQ(copy->Items()->Count(), 3);
  EXPECT_EQ(copy->Items()->Items(1)->Value().AsInteger(), 2);
  EXPECT_EQ(copy->Items()->Items(2)->Caption(), "Три");
  EXPECT_EQ(copy->Columns(), 2);
  EXPECT_EQ(copy->DefaultValue().AsInteger(), 0);
  copy->Free();
  source->Free();
}

TEST_F(RadioGroupTest, ItemIndexIsClampedAndAppliesTheValue) {
  TcxRadioGroup* group = Make(RECT{10, 10, 200, 120});
  group->Properties()->SetDefaultValue(Variant(String("нет")));
  ASSERT_EQ(group->ButtonCount(), 3);
  EXPECT_EQ(group->ItemIndex(), -1);
  group->SetItemIndex(10);
  EXPECT_EQ(group->ItemIndex(), 2);
  EXPECT_EQ(VarToStr(group->EditValue()), "T");
  EXPECT_TRUE(group->RadioButton(2)->Checked());
  group->SetItemIndex(0);
  EXPECT_EQ(VarToStr(group->EditValue()), "Один");
  EXPECT_TRUE(group->RadioButton(0)->Checked());
  EXPECT_FALSE(group->RadioButton(2)->Checked());
  group->SetItemIndex(-5);
  EXPECT_EQ(group->ItemIndex(), -1);
  EXPECT_EQ(VarToStr(group->EditValue()), "нет");
  for (int32_t i = 0; i < 3; ++i) EXPECT_FALSE(group->RadioButton(i)->Checked()) << i;
  // An edit value chooses the item that holds it, or none.
  group->SetEditValue(Variant(2));
  EXPECT_EQ(group->ItemIndex(), 1);
  group->SetEditValue(Variant(99));
  EXPECT_EQ(group->ItemIndex(), -1);
}

TEST_F(RadioGroupTest, ButtonsFollowTheItemsOneByOne) {
  TcxRadioGroup* group = Make(RECT{10, 10, 200, 160});
  TWinControl* first = group->Buttons(0);
  TWinControl* middle = group->Buttons(1);
  TWinControl* last = group->Buttons(2);
  EXPECT_EQ(group->RadioButton(1)->Caption(), "Два");
  // Deleting the middle item frees that item's button, not the last.
  group->Properties()->Items()->Delete(1);
  ASSERT_EQ(group->ButtonCount(), 2);
  EXPECT_EQ(group->Buttons(0), first);
  EXPECT_EQ(group->Buttons(1), last);
  (void)middle;
  // Adding one item makes exactly one more button; the others stay.
  group->Properties()->Items()->Add()->SetCaption("Пять");
  ASSERT_EQ(group->ButtonCount(), 3);
  EXPECT_EQ(group->Buttons(0), first);
  EXPECT_EQ(group->Buttons(1), last);
  EXPECT_EQ(group->RadioButton(2)->Caption(), "Пять");
  // A caption change reaches its button; a disabled item disables its button.
  group->Properties()->Items()->Items(0)->SetCaption("Первый");
  group->Properties()->Items()->Items(2)->SetEnabled(false);
  EXPECT_EQ(group->RadioButton(0)->Caption(), "Первый");
  EXPECT_FALSE(group->Buttons(2)->Enabled());
  EXPECT_TRUE(group->Buttons(0)->Enabled());
  group->Properties()->Items()->Clear();
  EXPECT_EQ(group->ButtonCount(), 0);
}

TEST_F(RadioGroupTest, ButtonsFillTheColumnsTopToBottom) {
  TcxRadioGroup* group = Make(RECT{10, 10, 310, 130});
  group->Properties()->Items()->Add()->SetCaption("Четыре");
  group->Properties()->SetColumns(3);
  Idle();
  ASSERT_EQ(group->ButtonCount(), 4);
  auto left = [&](int32_t i) { return group->Buttons(i)->Left(); };
  auto top = [&](int32_t i) { return group->Buttons(i)->Top(); };
  // Two rows: 0 and 1 in the first column, 2 and 3 in the second, the third column empty.
  EXPECT_EQ(left(0), left(1));
  EXPECT_EQ(left(2), left(3));
  EXPECT_LT(top(0), top(1));
  EXPECT_EQ(top(0), top(2));
  EXPECT_EQ(top(1), top(3));
  const int32_t columnWidth = left(2) - left(0);
  EXPECT_EQ(group->Buttons(0)->Width(), columnWidth);
  RECT client{};
  group->AdjustClientRect(client);
  EXPECT_EQ(left(0), client.left + 6);
  EXPECT_EQ(columnWidth, (client.right - client.left - 6) / 3);
  EXPECT_EQ(group->RadioButton(3)->Column, 1);
  EXPECT_EQ(group->RadioButton(3)->Row, 1);
}

TEST_F(RadioGroupTest, ArrowKeysMoveBetweenTheButtonsAndChoose) {
  TcxRadioGroup* group = Make(RECT{10, 10, 310, 160});
  group->Properties()->Items()->Add()->SetCaption("Четыре");
  group->Properties()->Items()->Add()->SetCaption("Пять");
  group->Properties()->SetColumns(2);  // three rows: 0 1 2 | 3 4
  Idle();
  TRadioGroupEvents counter;
  int& clicks = counter.Count;
  group->OnClick = TNotifyEvent(&counter, &TRadioGroupEvents::Fired);
  group->Buttons(0)->SetFocus();
  Idle();
  EXPECT_EQ(group->ItemIndex(), 0);
  struct Step {
    int Key;
    int32_t Index;
  };
  const Step steps[] = {
      {VK_DOWN, 1}, {VK_DOWN, 2},
      {VK_DOWN, 2},  // the last of its column: nothing
      {VK_RIGHT, 2}, // no button right of it (the second column holds two)
      {VK_UP, 1},   {VK_RIGHT, 4}, {VK_LEFT, 1}, {VK_UP, 0}, {VK_LEFT, 0},
  };
  for (const Step& step : steps) {
    headless::KeyPress(step.Key);
    Idle();
    EXPECT_EQ(group->ItemIndex(), step.Index) << step.Key;
    EXPECT_TRUE(group->Buttons(step.Index)->Focused()) << step.Key;
  }
  EXPECT_EQ(clicks, 7);  // one per change of the choice
}

TEST_F(RadioGroupTest, ClickChoosesUnlessTheGroupRefusesChanges) {
  TcxRadioGroup* group = Make(RECT{10, 10, 200, 130});
  group->SetItemIndex(0);
  Idle();
  TRadioGroupEvents counter;
  int& changes = counter.Count;
  group->Properties()->OnChange = TNotifyEvent(&counter, &TRadioGroupEvents::Fired);
  auto clickButton = [&](int32_t AIndex) {
    TWinControl* button = group->Buttons(AIndex);
    headless::ClickAt(button->Handle(), 6, button->Height() / 2);
    Idle();
  };
  clickButton(2);
  EXPECT_EQ(group->ItemIndex(), 2);
  EXPECT_EQ(VarToStr(group->EditValue()), "T");
  EXPECT_EQ(changes, 1);
  group->Properties()->SetReadOnly(true);
  clickButton(1);
  EXPECT_EQ(group->ItemIndex(), 2);
  EXPECT_TRUE(group->RadioButton(2)->Checked());
  EXPECT_FALSE(group->RadioButton(1)->Checked());
  EXPECT_EQ(changes, 1);
}

TEST_F(RadioGroupTest, ReadFromAFormWithoutClicking) {
  const String text =
      "object Copy: TcxRadioGroup\r\n"
      "  Caption = ' Протокол '\r\n"
      "  ItemIndex = 1\r\n"
      "  Properties.Items = <\r\n"
      "    item\r\n"
      "      Caption = 'Нет'\r\n"
      "      Value = 0\r\n"
      "    end\r\n"
      "    item\r\n"
      "      Caption = 'TCP/IP'\r\n"
      "      Value = 3\r\n"
      "    end>\r\n"
      "end\r\n";
  auto* group = New<TcxRadioGroup>(Form);
  TRadioGroupEvents counter;
  int& clicks = counter.Count;
  group->OnClick = TNotifyEvent(&counter, &TRadioGroupEvents::Fired);
  ReadComponentFromText(text, group);
  group->SetParent(Form);
  Idle();
  EXPECT_EQ(group->ItemIndex(), 1);
  EXPECT_EQ(group->EditValue().AsInteger(), 3);
  ASSERT_EQ(group->ButtonCount(), 2);
  EXPECT_TRUE(group->RadioButton(1)->Checked());
  EXPECT_EQ(clicks, 0);
}

TEST_F(RadioGroupTest, RadioButtonStandsAlone) {
  auto* a = New<TcxRadioButton>(Form);
  a->SetParent(Form);
  a->SetBounds(10, 10, 120, 20);
  a->SetCaption("Первый");
  auto* b = New<TcxRadioButton>(Form);
  b->SetParent(Form);
  b->SetBounds(10, 40, 120, 20);
  b->SetCaption("Второй");
  Idle();
  const SIZE glyph = TcxRadioButton::RadioGlyphSize();
  EXPECT_GT(glyph.cx, 6);
  EXPECT_GT(glyph.cy, 6);
  headless::ClickAt(b->Handle(), 5, 10);
  Idle();
  EXPECT_TRUE(b->Checked());
  EXPECT_FALSE(a->Checked());
  // The glyph stands at the left edge, one pixel in, centred vertically.
  EXPECT_EQ(b->GlyphRect().left, 1);
  EXPECT_EQ(b->GlyphRect().top, (20 - glyph.cy) / 2);
  // Hovering makes it hot; leaving makes it normal again.
  POINT p = a->ClientToScreen(POINT{5, 10});
  headless::MouseMove(p.x, p.y);
  Idle();
  EXPECT_EQ(a->ButtonState(), cxbsHot);
  headless::MouseMove(p.x + 300, p.y + 200);
  headless::AdvanceClock(50);
  Idle();
  EXPECT_EQ(a->ButtonState(), cxbsNormal);
  a->SetEnabled(false);
  Idle();
  EXPECT_EQ(a->ButtonState(), cxbsDisabled);
}

TEST_F(RadioGroupTest, RegistersItsKind) {
  TcxRegisteredClasses* kinds = GetRegisteredEditProperties();
  const int32_t index = kinds->IndexOfClass(TcxRadioGroupProperties::StaticClass());
  ASSERT_GE(index, 0);
  EXPECT_EQ(kinds->Descriptions(index), "RadioGroup|Represents a group of radio buttons");
}

TEST_F(RadioGroupTest, PictureOfEveryLook) {
  Form->SetBounds(40, 40, 520, 300);
  Form->SetColor(clBtnFace);
  TcxRadioGroup* normal = Make(RECT{10, 10, 170, 130});
  normal->SetItemIndex(1);
  TcxRadioGroup* hot = Make(RECT{180, 10, 340, 130});
  hot->SetCaption(" Мышь над ним ");
  TcxRadioGroup* focused = Make(RECT{350, 10, 510, 130});
  focused->SetCaption(" Фокус ");
  focused->SetItemIndex(2);
  TcxRadioGroup* disabled = Make(RECT{10, 140, 250, 260});
  disabled->SetCaption(" Недоступна ");
  disabled->SetItemIndex(0);
  disabled->Properties()->SetColumns(2);
  disabled->SetEnabled(false);
  TcxRadioGroup* flat = Make(RECT{260, 140, 510, 260});
  flat->SetCaption(" Две колонки ");
  flat->Properties()->SetColumns(2);
  flat->Style()->SetBorderStyle(cbsSingle);
  flat->SetItemIndex(2);
  Idle();
  focused->Buttons(2)->SetFocus();
  Idle();
  TWinControl* over = hot->Buttons(0);
  POINT p = over->ClientToScreen(POINT{5, over->Height() / 2});
  headless::MouseMove(p.x, p.y);
  Idle();
  EXPECT_EQ(hot->RadioButton(0)->ButtonState(), cxbsHot);
  const std::string path = ArtifactPath("radiogroup-looks.png");
  EXPECT_TRUE(headless::SavePng(Form->Handle(), path.c_str()));
}

TEST_F(RadioGroupTest, AGridCellPaintsTheButtonsFromTheViewInfo) {
  auto* properties = New<TcxRadioGroupProperties>(nullptr);
  FillItems(properties);
  properties->SetColumns(3);
  auto* style = New<TcxEditStyle>(nullptr, false, cssNormal, nullptr);
  style->SetBorderStyle(cbsNone);
  style->SetColor(clWindow);
  TBitmap* target = New<TBitmap>();
  target->SetSize(240, 24);
  TcxCanvas* canvas = New<TcxCanvas>(target->Canvas());
  auto* vi = static_cast<TcxCustomRadioGroupViewInfo*>(CreateAs<TcxCustomEditViewInfo>(properties->GetViewInfoClass()));
  auto* vd = static_cast<TcxCustomRadioGroupViewData*>(properties->CreateViewData(style, true));
  vd->CalculateEditRects(canvas, RECT{0, 0, 240, 24}, false, vi, TShiftState{}, mbLeft, POINT{-1, -1});
  vd->SetDrawTextFromValue(Variant(2), vi);
  EXPECT_EQ(vi->ItemIndex, 1);
  // Three items in three columns of one row, one pixel in from the left (in place).
  ASSERT_EQ(vi->ButtonCount(), 3);
  EXPECT_EQ(vi->GroupButton(0)->Bounds.left, vi->ButtonsRect.left + 1);
  EXPECT_EQ(vi->GroupButton(1)->Row, 0);
  EXPECT_EQ(vi->GroupButton(2)->Column, 2);
  EXPECT_EQ(vi->GroupButton(1)->Bounds.left - vi->GroupButton(0)->Bounds.left,
            (vi->ButtonsRect.right - vi->ButtonsRect.left - 2) / 3);
  vi->Draw(canvas);
  // The chosen button's glyph has a dark dot in its middle; the others do not.
  auto dotOf = [&](int32_t AIndex) {
    const RECT& b = vi->GroupButton(AIndex)->Bounds;
    const int32_t x = b.left + vi->GlyphSize.cx / 2, y = b.top + (b.bottom - b.top) / 2;
    const uint32_t p = target->ScanLine(y)[x] & 0xFFFFFF;
    return ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3;
  };
  EXPECT_LT(dotOf(1), 100);
  EXPECT_GT(dotOf(0), 150);
  EXPECT_GT(dotOf(2), 150);
  vd->Free();
  vi->Free();
  canvas->Free();
  target->Free();
  style->Free();
  properties->Free();
}

TEST_F(RadioGroupTest, InAGridCellTheClickArrowsAndTabStayAmongTheButtons) {
  auto* cell = TcxCustomEdit::CreateInplace<TcxRadioGroup>(Form);
  FillItems(cell->Properties());
  cell->Properties()->SetColumns(3);
  cell->SetBounds(10, 10, 330, 24);
  cell->SetParent(Form);
  cell->Show();
  auto* after = New<TcxRadioGroup>(Form);  // a control the form's Tab would go to
  after->SetParent(Form);
  after->SetBounds(10, 60, 200, 90);
  FillItems(after->Properties());
  std::vector<uint16_t> heard;
  cell->OnKeyDown = [&](TObject*, uint16_t& AKey, TShiftState) { heard.push_back(AKey); };
  Idle();
  ASSERT_EQ(cell->ButtonCount(), 3);
  // The host replays the click that activated the cell: the button under it is pressed at its centre,
  // takes the focus and chooses its item.
  TWinControl* second = cell->Buttons(1);
  const POINT at{cell->Left() + second->Left() + 4, cell->Top() + second->Top() + 3};
  TcxCustomEditData* data = nullptr;
  cell->ActivateByMouse(TShiftState{ssLeft}, at.x, at.y, data);
  headless::MouseUp();
  Idle();
  EXPECT_EQ(cell->ItemIndex(), 1);
  EXPECT_TRUE(second->Focused());
  // In a cell the buttons ask for the arrows and Tab themselves.
  EXPECT_EQ(::SendMessage(second->Handle(), WM_GETDLGCODE, 0, 0) & (DLGC_WANTARROWS | DLGC_WANTTAB),
            LRESULT(DLGC_WANTARROWS | DLGC_WANTTAB));
  headless::KeyPress(VK_RIGHT);
  Idle();
  EXPECT_EQ(cell->ItemIndex(), 2);
  EXPECT_TRUE(cell->Buttons(2)->Focused());
  headless::KeyPress(VK_LEFT);
  headless::KeyPress(VK_LEFT);
  Idle();
  EXPECT_EQ(cell->ItemIndex(), 0);
  EXPECT_TRUE(cell->Buttons(0)->Focused());
  // Tab stays with the buttons: the form does not move on; the host hears it through the editor's keys.
  heard.clear();
  headless::KeyPress(VK_TAB);
  Idle();
  EXPECT_TRUE(cell->Buttons(0)->Focused());
  EXPECT_FALSE(after->IsContainerFocused());
  EXPECT_NE(std::find(heard.begin(), heard.end(), VK_TAB), heard.end());
  EXPECT_EQ(cell->ItemIndex(), 0);
  // A stand-alone group's buttons leave Tab to the form.
  EXPECT_EQ(::SendMessage(after->Buttons(0)->Handle(), WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB, 0);
  cell->Free();
}

TEST_F(RadioGroupTest, TheTabOrderHoldsTheButtonsOnceAnItemIsChosen) {
  TcxRadioGroup* group = Make(RECT{10, 10, 200, 130});
  auto tabList = [&] {
    std::vector<TWinControl*> list;
    Form->GetTabOrderList(list);
    return list;
  };
  auto holds = [](const std::vector<TWinControl*>& AList, TWinControl* AControl) {
    return std::find(AList.begin(), AList.end(), AControl) != AList.end();
  };
  std::vector<TWinControl*> list = tabList();
  EXPECT_TRUE(holds(list, group));
  EXPECT_FALSE(holds(list, group->Buttons(0)));
  group->SetItemIndex(1);
  list = tabList();
  for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(holds(list, group->Buttons(i))) << i;
  group->SetTabStop(false);
  list = tabList();
  EXPECT_FALSE(holds(list, group));
  EXPECT_TRUE(holds(list, group->Buttons(1)));
}

TEST_F(RadioGroupTest, AutoHeightMeasuresTheRowsForTheGivenWidth) {
  auto* properties = New<TcxRadioGroupProperties>(nullptr);
  properties->Items()->Add()->SetCaption("Полная резервная копия всех баз данных проекта");
  properties->Items()->Add()->SetCaption("Только журнал");
  properties->SetColumns(2);
  auto* style = New<TcxEditStyle>(nullptr, true, cssNormal, nullptr);
  style->SetBorderStyle(cbsNone);
  TBitmap* target = New<TBitmap>();
  target->SetSize(10, 10);
  TcxCanvas* canvas = New<TcxCanvas>(target->Canvas());
  canvas->Font()->Assign(style->GetVisibleFont());
  const int32_t line = canvas->TextHeight("Zg") + 2;
  auto measure = [&](int32_t AWidth) {
    SIZE size{};
    TcxEditSizeProperties request;
    request.Width = AWidth;
    properties->GetEditSize(canvas, style, true, Null(), request, size);
    return size;
  };
  // Without a given width one row holds the widest caption in each column.
  SIZE free = measure(-1);
  EXPECT_EQ(free.cy, std::max<int32_t>(line, TcxRadioButton::RadioGlyphSize().cy));
  EXPECT_GT(free.cx, canvas->TextWidth("Полная резервная копия всех баз данных проекта") * 2);
  // In a narrow cell a long caption wraps (with WordWrap), and the row grows to its lines.
  EXPECT_EQ(measure(200).cy, free.cy);
  properties->SetWordWrap(true);
  const SIZE narrow = measure(200);
  EXPECT_GE(narrow.cy, 2 * canvas->TextHeight("Zg"));
  EXPECT_EQ(narrow.cx, 200);
  EXPECT_GT(measure(2000).cy, 0);
  EXPECT_LT(measure(2000).cy, narrow.cy);
  canvas->Free();
  target->Free();
  style->Free();
  properties->Free();
}

namespace {

// A menu of the suite standing where a popup menu goes: it records where it was shown and takes Ctrl+K.
class TSuiteMenu : public TComponent, public IcxPopupMenuSupport {
  RTL_CLASS(TSuiteMenu, TComponent)
  RTL_INTERFACES(IcxPopupMenuSupport)
public:
  using TComponent::TComponent;
  int32_t QueryInterface(const TGUID& iid, void** obj) override {
    void* found = InterfaceByIID(iid);
    if (obj) *obj = found;
    return found ? RTL_S_OK : RTL_E_NOINTERFACE;
  }
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }
  bool IsShortCut(TMessage& Message) override {
    if (Message.WParam != 'K' || GetKeyState(VK_CONTROL) >= 0) return false;
    ++ShortCuts;
    return true;
  }
  void Popup(int32_t X, int32_t Y) override { Shown.push_back(POINT{X, Y}); }
  std::vector<POINT> Shown;
  int ShortCuts = 0;
};
RTL_DEFINE_CLASS(TSuiteMenu)

}  // namespace

TEST_F(RadioGroupTest, ARadioButtonShowsItsOwnPopupMenuAndTakesItsShortcuts) {
  auto* button = New<TcxRadioButton>(Form);
  button->SetParent(Form);
  button->SetBounds(10, 10, 120, 20);
  button->SetCaption("Первый");
  auto* menu = New<TSuiteMenu>(Form);
  button->SetPopupMenu(Form);  // neither a popup menu nor a menu of the suite
  EXPECT_EQ(button->PopupMenu(), nullptr);
  button->SetPopupMenu(menu);
  EXPECT_EQ(button->PopupMenu(), menu);
  EXPECT_NE(GetPropInfo(TcxRadioButton::StaticClass(), "PopupMenu"), nullptr);
  Idle();
  // At the mouse point; from the keyboard at the control's origin; a point outside is not the button's.
  const POINT inside = button->ClientToScreen(POINT{30, 8});
  ::SendMessage(button->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(button->Handle()), MAKELPARAM(inside.x, inside.y));
  ::SendMessage(button->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(button->Handle()), MAKELPARAM(-1, -1));
  const POINT outside = button->ClientToScreen(POINT{300, 8});
  ::SendMessage(button->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(button->Handle()), MAKELPARAM(outside.x, outside.y));
  const POINT origin = button->ClientToScreen(POINT{0, 0});
  ASSERT_EQ(menu->Shown.size(), 2u);
  EXPECT_EQ(menu->Shown[0].x, inside.x);
  EXPECT_EQ(menu->Shown[0].y, inside.y);
  EXPECT_EQ(menu->Shown[1].x, origin.x);
  EXPECT_EQ(menu->Shown[1].y, origin.y);
  // The menu's shortcut works while the button has the focus.
  button->SetFocus();
  Idle();
  headless::KeyDown(VK_CONTROL);
  headless::KeyPress('K');
  headless::KeyUp(VK_CONTROL);
  Idle();
  EXPECT_EQ(menu->ShortCuts, 1);
  // The menu going away leaves the button without one.
  menu->Free();
  EXPECT_EQ(button->PopupMenu(), nullptr);
}

// The buttons take the group's drag kind when it is set, and its ParentBackground once the group paints.
TEST_F(RadioGroupTest, ButtonsTakeTheGroupsDragKindAndParentBackground) {
  TcxRadioGroup* group = Make(RECT{10, 10, 200, 120});
  ASSERT_EQ(group->ButtonCount(), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(group->Buttons(i)->DragKind(), dkDrag);
  group->SetDragKind(dkDock);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(group->Buttons(i)->DragKind(), dkDock) << i;
  for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(group->RadioButton(i)->ParentBackground()) << i;
  group->SetParentBackground(false);
  group->Invalidate();
  Idle();
  for (int32_t i = 0; i < 3; ++i) EXPECT_FALSE(group->RadioButton(i)->ParentBackground()) << i;
  group->SetParentBackground(true);
  group->Invalidate();
  Idle();
  for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(group->RadioButton(i)->ParentBackground()) << i;
}

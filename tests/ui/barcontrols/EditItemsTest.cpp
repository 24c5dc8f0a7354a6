// Edit and combo items on a tool bar on the headless backend: the real edit window over the control, typing,
// committing and cancelling, the combo's prefix matching, its keys and its drop-down list.

#include "BarControlsSupport.h"

using namespace barcontrols_test;

namespace {

class EditItemsTest : public ToolbarTest {
protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    Edit = Make<TdxBarEdit>("eName", "Name");
    Edit->SetWidth(120);
    Combo = Make<TdxBarCombo>("cbFruit", "Fruit");
    Combo->SetWidth(120);
    for (const char* line : {"apple", "Apricot", "banana"}) Combo->Items()->Add(line);
    Bar = Toolbar("Edits", {Edit, Combo, Button("bbGo", "Go")});
    Idle();
  }
  TdxBarWinControl* ControlOf(int AIndex) { return dynamic_cast<TdxBarWinControl*>(Control(Bar, AIndex)); }
  void ClickOn(int AIndex) {
    const POINT p = Centre(Bar, AIndex);
    headless::Click(p.x - 10, p.y);
    Idle();
  }
  static void Press(int AKey) {
    headless::KeyPress(AKey);
    Idle();
  }
  static void Type(const char* AText) {
    headless::TypeText(AText);
    Idle();
  }
  TdxBarEdit* Edit = nullptr;
  TdxBarCombo* Combo = nullptr;
  TdxBar* Bar = nullptr;
};

TEST_F(EditItemsTest, TypingCommitsOnEnterAndEscapeCancels) {
  int changes = 0;
  Edit->OnChange = TNotifyEvent([&](TObject*) { ++changes; });
  ClickOn(0);
  TdxBarWinControl* control = ControlOf(0);
  ASSERT_TRUE(control && control->IsEditing());
  ASSERT_TRUE(IsWindowVisible(control->InnerHandle()));
  EXPECT_EQ(GetFocus(), control->InnerHandle());
  Type("backup");
  EXPECT_EQ(control->GetInnerText(), "backup");
  EXPECT_EQ(Edit->Text(), "");
  EXPECT_EQ(Edit->CurrentText(), "backup");
  Press(VK_RETURN);
  EXPECT_EQ(Edit->Text(), "backup");
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(control->IsEditing());
  EXPECT_EQ(GetActiveBarControl(), nullptr);
  // Escape leaves the text as it was.
  ClickOn(0);
  Type("X");
  Press(VK_ESCAPE);
  EXPECT_EQ(Edit->Text(), "backup");
  EXPECT_FALSE(control->IsEditing());
}

TEST_F(EditItemsTest, LeavingSavesTheTextOnlyWhenAskedTo) {
  for (bool always : {false, true}) {
    SCOPED_TRACE(always);
    Manager->SetAlwaysSaveText(always);
    Edit->SetText("old");
    ClickOn(0);
    Press(VK_END);
    Type("er");
    headless::Click(Form->Left() + 400, Form->Top() + 200);
    Idle();
    EXPECT_FALSE(ControlOf(0)->IsEditing());
    EXPECT_EQ(Edit->Text(), always ? "older" : "old");
  }
}

TEST_F(EditItemsTest, ALongTextIsKeptWhole) {
  const std::string text(1000, 'q');
  Edit->SetText(text.substr(0, 10));
  ClickOn(0);
  SetWindowText(ControlOf(0)->InnerHandle(), text.c_str());
  EXPECT_EQ(ControlOf(0)->GetInnerText().size(), 1000u);
  Press(VK_RETURN);
  EXPECT_EQ(Edit->Text(), text);
}

TEST_F(EditItemsTest, LimitsOfMaxLengthAndWidth) {
  Edit->SetMaxLength(-5);
  EXPECT_EQ(Edit->MaxLength(), 0);
  Edit->SetWidth(10);
  EXPECT_EQ(Edit->Width(), 20);
  Edit->SetMaxLength(3);
  ClickOn(0);
  Type("abcdef");
  EXPECT_EQ(ControlOf(0)->GetInnerText(), "abc");
}

TEST_F(EditItemsTest, ComboPrefixMatching) {
  struct Case {
    const char* Text;
    int Index;
  };
  const Case cases[] = {{"ap", 0}, {"apr", 1}, {"APRI", 1}, {"b", 2}, {"x", -1}, {"", -1}, {"apz", 0}, {"bananas", 2}};
  for (const Case& c : cases) EXPECT_EQ(Combo->FindPrefixLine(c.Text), c.Index) << c.Text;
  // Typed in the control: the control's line follows, the item's only on commit.
  ClickOn(1);
  auto* control = dynamic_cast<TdxBarComboControl*>(ControlOf(1));
  ASSERT_TRUE(control && control->IsEditing());
  Type("ap");
  EXPECT_EQ(control->LocalItemIndex(), 0);
  Type("r");
  EXPECT_EQ(control->LocalItemIndex(), 1);
  EXPECT_EQ(Combo->ItemIndex(), -1);
  Press(VK_RETURN);
  // "apr" is not a whole line: committed as typed, no line current.
  EXPECT_EQ(Combo->Text(), "apr");
  EXPECT_EQ(Combo->ItemIndex(), -1);
}

TEST_F(EditItemsTest, ComboPrefixMatchingCountsWholeCharacters) {
  // Russian letters share their first byte, the faces their first three: only whole characters count.
  Combo->Items()->Clear();
  for (const char* line : {"Бz", "Бб", "Вода", "\U0001F600 смайл"}) Combo->Items()->Add(line);
  struct Case {
    const char* Text;
    int Index;
  };
  const Case cases[] = {{"Я", -1},       {"Ба", 0},          {"бБ", 1},
                        {"вОДА", 2},     {"Вол", 2},         {"\U0001F601", -1},
                        {"\U0001F600 С", 3}, {"\U0001F600z", 3}};
  for (const Case& c : cases) EXPECT_EQ(Combo->FindPrefixLine(c.Text), c.Index) << c.Text;
}
TEST_F(EditItemsTest, ComboCommitTable) {
  struct Case {
    std::vector<int> Keys;
    const char* Typed;
    const char* Text;
    int Index;
  };
  const Case cases[] = {
      {{VK_DOWN}, "", "apple", 0},
      {{VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN}, "", "banana", 2},  // no wrap
      {{VK_DOWN, VK_DOWN, VK_UP}, "", "apple", 0},
      {{}, "banana", "banana", 2},
      {{}, "cherry", "cherry", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    Combo->SetItemIndex(-1);
    ClickOn(1);
    for (int key : c.Keys) Press(key);
    if (*c.Typed) {
      SendMessage(ControlOf(1)->InnerHandle(), EM_SETSEL, 0, -1);
      Type(c.Typed);
    }
    Press(VK_RETURN);
    EXPECT_EQ(Combo->Text(), c.Text);
    EXPECT_EQ(Combo->ItemIndex(), c.Index);
  }
}

TEST_F(EditItemsTest, DropDownListOpensSizedAndChoosesByClick) {
  for (int i = 0; i < 9; ++i) Combo->Items()->Add(("line " + std::to_string(i)).c_str());
  Combo->SetDropDownCount(5);
  ClickOn(1);
  auto* control = dynamic_cast<TdxBarComboControl*>(ControlOf(1));
  ASSERT_TRUE(control);
  Press(VK_F4);
  ASSERT_TRUE(control->DroppedDown());
  TdxBarDropDownListBox* list = Combo->ListBox();
  ASSERT_TRUE(list->HandleAllocated() && IsWindowVisible(list->Handle()));
  RECT wr{};
  GetWindowRect(list->Handle(), &wr);
  int lines = 0;
  for (int i = 0; i < 5; ++i) lines += Combo->MeasureItemHeight(i);
  // The frame is the style's (in the flat style a shadow ring round a window-coloured one), drawn round the
  // lines.
  const int border = Manager->PainterClass()->GetDropDownListFrameSize();
  EXPECT_EQ(border, 2);
  EXPECT_EQ(wr.bottom - wr.top, lines + 2 * border);
  {
    HDC dc = GetWindowDC(list->Handle());
    EXPECT_EQ(Rgb(GetPixel(dc, 0, 0)), Rgb(GetSysColor(COLOR_BTNSHADOW)));
    EXPECT_EQ(Rgb(GetPixel(dc, 0, wr.bottom - wr.top - 1)), Rgb(GetSysColor(COLOR_BTNSHADOW)));
    EXPECT_EQ(Rgb(GetPixel(dc, 1, 1)), Rgb(GetSysColor(COLOR_WINDOW)));
    ReleaseDC(list->Handle(), dc);
  }
  // Below the combo's edit part.
  const RECT item = Window(Bar)->GetItemRect(Control(Bar, 1));
  const POINT below = Window(Bar)->ClientToScreen(POINT{item.left, item.bottom});
  EXPECT_EQ(wr.top, below.y);
  // Keys browse the open list; a click on a line chooses it and closes everything.
  Press(VK_DOWN);  // nothing selected: the top line first
  EXPECT_EQ(list->ItemIndex(), 0);
  Press(VK_DOWN);
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_EQ(control->GetInnerText(), "Apricot");
  ASSERT_TRUE(headless::SavePng(nullptr, Artifact("barcontrols-combo-dropped.png").c_str()));
  RECT line{};
  SendMessage(list->Handle(), LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&line));
  POINT p{(line.left + line.right) / 2, (line.top + line.bottom) / 2};
  ClientToScreen(list->Handle(), &p);
  headless::MouseMove(p.x, p.y);
  Idle();
  headless::Click(p.x, p.y);
  Idle();
  EXPECT_EQ(Combo->ItemIndex(), 2);
  EXPECT_EQ(Combo->Text(), "banana");
  EXPECT_FALSE(control->DroppedDown());
  EXPECT_FALSE(IsWindowVisible(list->Handle()));
  EXPECT_EQ(GetActiveBarControl(), nullptr);
}

// A combo without an editor: a click anywhere on its edit part drops the list down, and the edit window it
// shows is read-only and takes no room, so that typing changes nothing; with the editor a click edits.
TEST_F(EditItemsTest, ComboWithoutEditorDropsDownOnAClickAndTakesNoTyping) {
  Combo->SetItemIndex(0);
  for (bool showEditor : {true, false}) {
    SCOPED_TRACE(showEditor);
    Combo->SetShowEditor(showEditor);
    Idle();
    ClickOn(1);
    auto* control = dynamic_cast<TdxBarComboControl*>(ControlOf(1));
    ASSERT_TRUE(control);
    EXPECT_EQ(control->DroppedDown(), !showEditor);
    ASSERT_TRUE(control->InnerHandle());
    RECT inner{};
    GetWindowRect(control->InnerHandle(), &inner);
    EXPECT_EQ(inner.right - inner.left > 0, showEditor);
    EXPECT_EQ((GetWindowLong(control->InnerHandle(), GWL_STYLE) & ES_READONLY) != 0, !showEditor);
    if (control->DroppedDown()) Press(VK_F4);
    ASSERT_FALSE(control->DroppedDown());
    Press(VK_END);
    Type("s");
    EXPECT_EQ(control->GetInnerText(), showEditor ? "apples" : "apple");
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    EXPECT_EQ(GetActiveBarControl(), nullptr);
  }
}

TEST_F(EditItemsTest, FocusEditorStartsEditingAndAcceptsAMenuControl) {
  Edit->FocusEditor();
  Idle();
  ASSERT_TRUE(ControlOf(0)->IsEditing());
  Press(VK_ESCAPE);
  Press(VK_ESCAPE);
  // An edit that sits in an open menu window: no bad cast, it starts editing there.
  auto* sub = Make<TdxBarSubItem>("bsMore", "More");
  auto* inner = Make<TdxBarEdit>("eInner", "Inner");
  sub->ItemLinks()->AddItem(inner);
  TdxBar* main = Toolbar("Main", {sub});
  Idle();
  headless::Click(Centre(main, 0).x, Centre(main, 0).y);
  Idle();
  ASSERT_TRUE(sub->ItemLinks()->BarControl());
  EXPECT_NO_THROW(inner->FocusEditor());
  Idle();
  auto* control = dynamic_cast<TdxBarWinControl*>(sub->ItemLinks()->Items(0)->Control());
  ASSERT_TRUE(control);
  EXPECT_TRUE(control->IsEditing());
  Type("in");
  Press(VK_RETURN);
  EXPECT_EQ(inner->Text(), "in");
}

}  // namespace

namespace {

// The flat style's edit and combo on a tool bar: idle, a one-pixel ring of the bar round the white text part
// and a white frame round the combo's button; hot, the selection frame round the edit part, and round the
// button one pixel further out, over the edit's frame.
TEST_F(EditItemsTest, FlatEditAndComboOfAToolBar) {
  Edit->SetText("Text");
  Combo->SetItemIndex(0);
  Idle();
  TdxBarControl* window = Window(Bar);
  SaveZoomed(window->Handle(), RECT{0, 0, window->Width(), window->Height()}, 3, "barcontrols-edits-flat.png");
  const uint32_t highlight = Rgb(GetSysColor(COLOR_HIGHLIGHT)), white = Rgb(GetSysColor(COLOR_WINDOW));
  const RECT e = ItemRect(Bar, 0);
  const int y = (e.top + e.bottom) / 2;
  EXPECT_NE(Pixel(Bar, e.left, y), highlight);
  EXPECT_EQ(Pixel(Bar, e.left + 1, y), white);
  auto* combo = dynamic_cast<TCustomdxBarComboControl*>(Control(Bar, 1));
  ASSERT_NE(combo, nullptr);
  const RECT button = combo->DropDownButtonRect();
  ASSERT_EQ(button.right - button.left, window->DropDownButtonWidth());
  EXPECT_EQ(Pixel(Bar, button.left, y), Rgb(GetSysColor(COLOR_BTNHIGHLIGHT)));
  EXPECT_EQ(Pixel(Bar, button.left - 1, y), Rgb(GetSysColor(COLOR_BTNHIGHLIGHT)));  // the column before it
  int arrow = 0;
  for (int x = button.left + 1; x < button.right - 1; ++x)
    for (int yy = button.top + 1; yy < button.bottom - 1; ++yy) arrow += Pixel(Bar, x, yy) == Rgb(GetSysColor(COLOR_BTNTEXT));
  EXPECT_GE(arrow, 4);
  // Hot.
  const POINT over = Centre(Bar, 1);
  headless::MouseMove(over.x, over.y);
  Idle();
  ASSERT_TRUE(combo->IsHighlighted());
  const RECT c = ItemRect(Bar, 1);
  EXPECT_EQ(Pixel(Bar, c.left, y), highlight);
  EXPECT_EQ(Pixel(Bar, button.right, y), highlight);
  EXPECT_EQ(Pixel(Bar, button.left - 1, button.top - 1), highlight);
  SaveZoomed(window->Handle(), RECT{0, 0, window->Width(), window->Height()}, 3, "barcontrols-edits-flat-hot.png");
}

}  // namespace

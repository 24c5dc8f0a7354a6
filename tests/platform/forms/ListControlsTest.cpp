// List boxes (with the virtual styles), check list boxes, combo boxes, radio buttons and groups, picture buttons and the file list,
// driven through the headless input like a user.

#include <unistd.h>

#include <fstream>

#include "FormsSupport.h"
#include "ScratchFolder.h"
#include "forms/Buttons.h"
#include "forms/CheckLst.h"
#include "forms/FileCtrl.h"
#include "forms/StdCtrls.h"
#include "rtl/Files.h"

using namespace ft;

namespace {

// Gives each test an empty form that is not yet shown. A test adds its controls, sets them up
// without windows, then calls ShowIt, so state set earlier has to carry over into the windows.
class ListControlsTest : public FormsTest {
protected:
  void SetUp() override {
    // The base fixture comes up before the form is made and, in TearDown, goes down only after the
    // form is freed.
    FormsTest::SetUp();
    Form = New<TForm>(Application, 0);
    Form->SetBounds(50, 50, 420, 320);
  }
  void TearDown() override {
    Form->Free();
    FormsTest::TearDown();
  }
  // The form owns the control as well as being its parent, so a test need not free what it adds.
  template <class T>
  T* Add(int l, int t, int w, int h) {
    auto* c = New<T>(Form);
    c->SetParent(Form);
    c->SetBounds(l, t, w, h);
    return c;
  }
  void ShowIt() {
    Form->Show();
    Pump();
  }
  // Clicks at a client point of a control.
  static void ClickAt(TControl* c, int x, int y, int button = VK_LBUTTON) {
    // Goes through screen coordinates like real input, so the click also checks that the point
    // finds the control.
    POINT p = c->ClientToScreen(POINT{x, y});
    headless::Click(p.x, p.y, button);
    Pump();
  }
  static void Key(int vk) {
    headless::KeyPress(vk);
    Pump();
  }
  TForm* Form = nullptr;
};

}  // namespace

TEST_F(ListControlsTest, ListBoxKeepsItemsAndSelectionAcrossItsWindow) {
  auto* lb = Add<TListBox>(10, 10, 150, 120);
  lb->Items()->Add("pear");
  lb->Items()->Add("Apple");
  // Any object would do; the list box itself is simply at hand, and the pointer is only compared.
  lb->Items()->AddObject("fig", lb);
  lb->SetItemIndex(1);
  // Until a window exists the control keeps the items and the selected index itself.
  EXPECT_FALSE(lb->HandleAllocated());
  ShowIt();
  ASSERT_TRUE(lb->HandleAllocated());
  EXPECT_EQ(lb->Items()->Count(), 3);
  EXPECT_EQ(lb->ItemIndex(), 1);
  EXPECT_EQ(lb->Items()->Objects(2), lb);
  // Sorting is the window's: a new window sorts the items as they go in.
  lb->SetSorted(true);
  // Upper and lower case sort alike, so Apple comes before fig, and the object attached to fig
  // moves with it to index 1.
  EXPECT_EQ(lb->Items()->CommaText(), "Apple,fig,pear");
  EXPECT_EQ(lb->Items()->Objects(1), lb);
  lb->Items()->Add("banana");
  // The new item goes to its sorted place, between Apple and fig, and the search ignores case too.
  EXPECT_EQ(lb->Items()->IndexOf("BANANA"), 1);
  lb->Items()->SetStrings(0, "apricot");
  EXPECT_EQ(lb->Items()->Strings(0), "apricot");
  lb->Items()->Delete(0);
  EXPECT_EQ(lb->Items()->CommaText(), "banana,fig,pear");
  // Only three items are left: an index past the end raises an exception instead of giving an
  // empty text.
  EXPECT_THROW(lb->Items()->Strings(7), Exception);
}

TEST_F(ListControlsTest, ListBoxSelectsByMouseAndKeyboardWithOnClick) {
  auto* lb = Add<TListBox>(10, 10, 150, 120);
  for (const char* s : {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"})
    lb->Items()->Add(s);
  int clicks = 0, dbl = 0;
  lb->OnClick = [&](TObject*) { ++clicks; };
  lb->OnDblClick = [&](TObject*) { ++dbl; };
  ShowIt();
  int h = lb->ItemHeight();
  ASSERT_GT(h, 0);
  // Two full rows and a half down is the middle of row 2.
  ClickAt(lb, 20, h * 2 + h / 2);
  EXPECT_EQ(lb->ItemIndex(), 2);
  EXPECT_TRUE(lb->Focused());
  EXPECT_EQ(clicks, 1);
  Key(VK_DOWN);
  EXPECT_EQ(lb->ItemIndex(), 3);
  Key(VK_END);
  EXPECT_EQ(lb->ItemIndex(), 9);
  EXPECT_GT(lb->TopIndex(), 0);  // scrolled to show the last item
  // One mouse click and two keys: a selection moved by the keyboard reports OnClick as well.
  EXPECT_EQ(clicks, 3);
  headless::TypeText("t");
  Pump();
  // The search starts after the selected item, "ten" at index 9, wraps to the top and meets "two"
  // at index 1 before "three".
  EXPECT_EQ(lb->Items()->Strings(lb->ItemIndex()), "two");  // the next item starting with the letter
  // VK_END scrolled the list; row 0 must be at the top again for the next two clicks to hit it.
  lb->SetTopIndex(0);
  ClickAt(lb, 20, h / 2);
  ClickAt(lb, 20, h / 2);
  EXPECT_EQ(dbl, 1);
  // Setting ItemIndex from the program is no click.
  int before = clicks;
  // Done in code, so the selection changes while the click count does not.
  lb->SetItemIndex(5);
  EXPECT_EQ(clicks, before);
  EXPECT_TRUE(lb->Selected(5));
}

// AutoComplete: letters typed in quick succession search by the whole prefix; after a pause the prefix
// starts again. Off, the window searches each letter on its own.
TEST_F(ListControlsTest, ListBoxAutoCompleteSearchesByTheTypedPrefix) {
  auto* lb = Add<TListBox>(10, 10, 150, 120);
  for (const char* s : {"Бета", "Бор", "Альфа", "Борис"}) lb->Items()->Add(s);
  int clicks = 0;
  lb->OnClick = [&](TObject*) { ++clicks; };
  ShowIt();
  lb->SetFocus();
  Pump();
  // The prefix grows letter by letter: the second letter tells Бор from Бета, and the third keeps
  // the same item, so no click is reported for it.
  headless::TypeText("бор");
  Pump();
  EXPECT_EQ(lb->ItemIndex(), 1);
  EXPECT_EQ(clicks, 2);  // "б" moved to "Бета", "бо" to "Бор", "бор" stayed
  // Only Борис matches the four letters, so the selection moves from 1 to 3.
  headless::TypeText("и");
  Pump();
  EXPECT_EQ(lb->ItemIndex(), 3);
  // A pause starts a new prefix.
  headless::AdvanceClock(600);
  headless::TypeText("а");
  Pump();
  // Added to the old prefix this letter would match nothing and leave index 3; as a new prefix it
  // finds Альфа.
  EXPECT_EQ(lb->ItemIndex(), 2);

  lb->SetAutoComplete(false);
  // With the selection cleared, each search begins at the top of the list.
  lb->SetItemIndex(-1);
  headless::TypeText("бо");
  Pump();
  EXPECT_EQ(lb->ItemIndex(), 0) << "each letter alone: \"б\" finds \"Бета\", \"о\" nothing";
}

// TabWidth: tab characters in the items jump to stops of that many dialog units.
TEST_F(ListControlsTest, ListBoxTabWidthSetsTheTabStops) {
  auto* lb = Add<TListBox>(10, 10, 300, 60);
  lb->Items()->Add("\tW");
  ShowIt();
  // The first text pixel of the row from the left.
  auto firstInk = [&] {
    lb->Repaint();
    Pump();
    // A point below the only row serves as the background colour to compare with.
    const uint32_t window = headless::Pixel(lb->Handle(), 150, 40);
    const RECT r = lb->ItemRect(0);
    // Columns are the outer loop, so the first differing pixel found is also the leftmost one.
    for (int x = 0; x < 300; ++x)
      for (int y = r.top; y < r.bottom; ++y)
        if (headless::Pixel(lb->Handle(), x, y) != window) return x;
    // Reached when no pixel of the row differs; the assertion on the first measurement rejects it.
    return -1;
  };
  lb->SetTabWidth(40);
  const int near = firstInk();
  lb->SetTabWidth(80);
  const int far = firstInk();
  // A dialog unit is a quarter of an average character's width, so 40 units are ten characters,
  // and the check below asks for more than four pixels for each.
  ASSERT_GT(near, 0);
  // 40 more dialog units are ten average characters further right.
  EXPECT_GT(far - near, 40);
  EXPECT_EQ(lb->TabWidth(), 80);
}

TEST_F(ListControlsTest, ExtendedSelectionWithShiftAndCtrl) {
  auto* lb = Add<TListBox>(10, 10, 150, 150);
  for (int i = 0; i < 8; ++i) lb->Items()->Add("item " + std::to_string(i));
  lb->SetMultiSelect(true);
  ShowIt();
  int h = lb->ItemHeight();
  ClickAt(lb, 20, h * 1 + 2);
  headless::KeyDown(VK_SHIFT);
  ClickAt(lb, 20, h * 4 + 2);
  headless::KeyUp(VK_SHIFT);
  Pump();
  // Shift selects the range from the row clicked before, 1 to 4, which is four items.
  EXPECT_EQ(lb->SelCount(), 4);
  headless::KeyDown(VK_CONTROL);
  // Ctrl toggles single rows: 6 is added, then 2 is taken out of the range, leaving 1, 3, 4 and 6.
  ClickAt(lb, 20, h * 6 + 2);
  ClickAt(lb, 20, h * 2 + 2);
  headless::KeyUp(VK_CONTROL);
  Pump();
  std::vector<int> sel;
  for (int i = 0; i < 8; ++i)
    if (lb->Selected(i)) sel.push_back(i);
  EXPECT_EQ(sel, (std::vector<int>{1, 3, 4, 6}));
  // Selection survives a new window.
  lb->SetSorted(true);
  // Sorting makes a new window. The items were already in order, so the count of four must come
  // through unchanged.
  EXPECT_EQ(lb->SelCount(), 4);
  lb->ClearSelection();
  EXPECT_EQ(lb->SelCount(), 0);
  lb->SetSelected(7, true);
  EXPECT_TRUE(lb->Selected(7));
}

TEST_F(ListControlsTest, OwnerDrawnItemsGoThroughTheCanvas) {
  auto* lb = Add<TListBox>(10, 10, 150, 100);
  lb->SetStyle(lbOwnerDrawFixed);
  lb->SetItemHeight(20);
  for (const char* s : {"red", "green", "blue"}) lb->Items()->Add(s);
  lb->SetItemIndex(1);
  std::vector<std::pair<int, bool>> drawn;
  lb->OnDrawItem = [&](TWinControl* c, int32_t index, RECT r, TOwnerDrawState state) {
    // Records which row was drawn and whether it was drawn as selected; the checks below look for
    // row 1 selected and row 0 not.
    drawn.emplace_back(index, state.Contains(odSelected));
    auto* list = static_cast<TListBox*>(c);
    // Each row has a colour of its own, so a pixel tells which row was drawn where.
    list->Canvas()->Brush()->SetColor(index == 0 ? clRed : index == 1 ? clLime : clBlue);
    list->Canvas()->FillRect(r);
  };
  ShowIt();
  // Paints at once, without waiting for a paint message from the loop.
  UpdateWindow(lb->Handle());
  // At least three, not exactly three, since a row may be drawn more than once.
  ASSERT_GE(drawn.size(), 3u);
  EXPECT_EQ(lb->ItemHeight(), 20);
  EXPECT_EQ(lb->ItemRect(2).top, 40);
  EXPECT_TRUE(std::count(drawn.begin(), drawn.end(), std::make_pair(1, true)) > 0);
  EXPECT_TRUE(std::count(drawn.begin(), drawn.end(), std::make_pair(0, false)) > 0);
  // With rows 20 high, y 10 lies in row 0 (red) and y 50 in row 2 (blue).
  EXPECT_EQ(headless::Pixel(lb->Handle(), 50, 10), 0xFF0000u);
  EXPECT_EQ(headless::Pixel(lb->Handle(), 50, 50), 0x0000FFu);

  // Variable heights come from OnMeasureItem, item by item.
  auto* vb = Add<TListBox>(200, 10, 150, 200);
  vb->SetStyle(lbOwnerDrawVariable);
  // Heights are 10, 15 and 20, so the rows start at 0, 10 and 25 and the last one ends at 45. The
  // handler is assigned before the items that it measures are added.
  vb->OnMeasureItem = [](TWinControl*, int32_t index, int32_t& height) { height = 10 + 5 * index; };
  for (const char* s : {"a", "b", "c"}) vb->Items()->Add(s);
  EXPECT_EQ(vb->ItemRect(1).top, 10);
  EXPECT_EQ(vb->ItemRect(2).top, 25);
  EXPECT_EQ(vb->ItemRect(2).bottom, 45);
}

TEST_F(ListControlsTest, CheckListBoxTogglesByBoxClickAndSpace) {
  auto* cl = Add<TCheckListBox>(10, 10, 160, 120);
  for (const char* s : {"alpha", "beta", "gamma"}) cl->Items()->Add(s);
  // Checked in code before the window exists: the state must be kept, and OnClickCheck must not
  // report it.
  cl->SetChecked(2, true);
  std::vector<int> checks;
  cl->OnClickCheck = [&](TObject*) { checks.push_back(cl->ItemIndex()); };
  ShowIt();
  int h = cl->ItemHeight();
  // A click on the text selects without toggling; a click on the box toggles.
  ClickAt(cl, 60, h / 2);
  EXPECT_EQ(cl->ItemIndex(), 0);
  EXPECT_FALSE(cl->Checked(0));
  // x 6 falls on the box and x 60 on the text; the click on the box both selects row 1 and checks
  // it.
  ClickAt(cl, 6, h + h / 2);
  EXPECT_EQ(cl->ItemIndex(), 1);
  EXPECT_TRUE(cl->Checked(1));
  Key(VK_SPACE);
  EXPECT_FALSE(cl->Checked(1));
  // One entry for the click on the box and one for Space; selecting row 0 by its text added none.
  EXPECT_EQ(checks, (std::vector<int>{1, 1}));
  // With grayed allowed the cycle becomes unchecked, grayed, checked; row 1 starts it unchecked.
  cl->SetAllowGrayed(true);
  Key(VK_SPACE);
  EXPECT_EQ(cl->State(1), cbGrayed);
  Key(VK_SPACE);
  EXPECT_EQ(cl->State(1), cbChecked);
  // States follow their items when others come and go, and a disabled item keeps its state.
  cl->Items()->Insert(0, "first");
  // The insertion at 0 moved beta from 1 to 2 and gamma from 2 to 3, and their checks went with
  // them.
  EXPECT_TRUE(cl->Checked(2));
  EXPECT_TRUE(cl->Checked(3));
  cl->Items()->Delete(0);
  EXPECT_TRUE(cl->Checked(1));
  cl->SetItemEnabled(0, false);
  ClickAt(cl, 6, h / 2);
  EXPECT_FALSE(cl->Checked(0));
  // Sorting moves the states with their items.
  cl->Items()->Strings(0);
  cl->Items()->Add("aardvark");
  // Before sorting, aardvark is last and checked while alpha is disabled and unchecked. Afterwards
  // they are at 0 and 1, so the states have to travel with the items and not stay at their
  // indices.
  cl->SetChecked(3, true);
  cl->SetSorted(true);
  EXPECT_EQ(cl->Items()->CommaText(), "aardvark,alpha,beta,gamma");
  EXPECT_TRUE(cl->Checked(0));
  EXPECT_FALSE(cl->Checked(1));
  EXPECT_FALSE(cl->ItemEnabled(1));
  EXPECT_TRUE(cl->Checked(2));
  EXPECT_TRUE(cl->Checked(3));
  EXPECT_THROW(cl->SetChecked(9, true), Exception);
}

TEST_F(ListControlsTest, DropDownListSelectsByKeysAndReportsInPlatformOrder) {
  auto* cb = Add<TComboBox>(10, 10, 150, 21);
  cb->SetStyle(csDropDownList);
  for (const char* s : {"Novell SPX", "NetBEUI", "TCP/IP"}) cb->Items()->Add(s);
  std::vector<std::string> log;
  cb->OnChange = [&](TObject*) { log.push_back("change " + cb->Text()); };
  cb->OnSelect = [&](TObject*) { log.push_back("select " + std::to_string(cb->ItemIndex())); };
  cb->OnClick = [&](TObject*) { log.push_back("click"); };
  cb->OnDropDown = [&](TObject*) { log.push_back("dropdown"); };
  cb->OnCloseUp = [&](TObject*) { log.push_back("closeup"); };
  ShowIt();
  cb->SetFocus();
  // Nothing is selected yet, so Down picks the first item without opening the list.
  Key(VK_DOWN);
  EXPECT_EQ(cb->ItemIndex(), 0);
  EXPECT_EQ(cb->Text(), "Novell SPX");
  // Alt+Down opens the list instead of moving the selection.
  headless::KeyDown(VK_MENU);
  Key(VK_DOWN);
  headless::KeyUp(VK_MENU);
  Pump();
  EXPECT_TRUE(cb->DroppedDown());
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_FALSE(cb->DroppedDown());
  EXPECT_EQ(cb->ItemIndex(), 1);
  // The closed list reports click and select for a key. While it is open, the Down and Enter
  // together give one report, after the list has closed. OnChange does not come in either case.
  EXPECT_EQ(log, (std::vector<std::string>{"click", "select 0", "dropdown", "closeup", "click", "select 1"}));
  // Items and the selection survive a new window.
  cb->SetSorted(true);
  // The item with a space is quoted in the comma text. The selection follows its text, NetBEUI,
  // from index 1 to 0.
  EXPECT_EQ(cb->Items()->CommaText(), "NetBEUI,\"Novell SPX\",TCP/IP");
  EXPECT_EQ(cb->Text(), "NetBEUI");
}

TEST_F(ListControlsTest, DropDownComboTypesWithCharCaseAndFollowsItems) {
  auto* cb = Add<TComboBox>(10, 10, 150, 21);
  cb->Items()->Add("first");
  cb->Items()->Add("second");
  cb->SetCharCase(ecUpperCase);
  std::vector<std::string> changes;
  cb->OnChange = [&](TObject*) { changes.push_back(cb->Text()); };
  ShowIt();
  cb->SetFocus();
  headless::TypeText("ab");
  Pump();
  EXPECT_EQ(cb->Text(), "AB");
  // One change for each letter, and the handler already sees the text in upper case.
  EXPECT_EQ(changes, (std::vector<std::string>{"A", "AB"}));
  // The typed text is not one of the items, so nothing is selected.
  EXPECT_EQ(cb->ItemIndex(), -1);
  cb->SetItemIndex(1);
  // An item's text is put in as it stands; the upper case applies to what is typed.
  EXPECT_EQ(cb->Text(), "second");
  cb->Items()->Clear();
  EXPECT_EQ(cb->Items()->Count(), 0);
  EXPECT_EQ(cb->DropDownCount(), 8);
  cb->SetStyle(csSimple);
  EXPECT_EQ(cb->Style(), csSimple);
}

TEST_F(ListControlsTest, RadioButtonsClearSiblingsAndArrowsMoveWithinTheGroup) {
  auto* group = Add<TPanel>(10, 10, 200, 100);
  auto* other = Add<TRadioButton>(220, 10, 100, 17);
  std::vector<TRadioButton*> rb;
  for (int i = 0; i < 3; ++i) {
    auto* r = New<TRadioButton>(Form);
    // The buttons are owned by the form but placed in the panel: it is the parent that makes the
    // group.
    r->SetParent(group);
    r->SetBounds(8, 8 + 20 * i, 120, 17);
    r->SetCaption(i == 2 ? "&Third" : "Option");
    rb.push_back(r);
  }
  other->SetChecked(true);
  int clicks = 0;
  rb[1]->OnClick = [&](TObject*) { ++clicks; };
  ShowIt();
  ClickOn(rb[0]);
  EXPECT_TRUE(rb[0]->Checked());
  EXPECT_TRUE(other->Checked());  // another parent, another group
  // Only the checked button is a tab stop, so Tab enters the group at the current choice.
  EXPECT_TRUE(rb[0]->TabStop());
  EXPECT_FALSE(rb[1]->TabStop());
  // The arrow does three things at once: it moves the focus, checks the next button and reports
  // its click.
  Key(VK_DOWN);
  EXPECT_TRUE(rb[1]->Focused());
  EXPECT_TRUE(rb[1]->Checked());
  EXPECT_FALSE(rb[0]->Checked());
  EXPECT_EQ(clicks, 1);
  // Asks the window itself, to see that its state agrees with the Checked property.
  EXPECT_EQ(SendMessage(rb[0]->Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // Alt and the marked letter check the button.
  headless::KeyDown(VK_MENU);
  headless::KeyPress('T');
  headless::KeyUp(VK_MENU);
  Pump();
  EXPECT_TRUE(rb[2]->Checked());
  EXPECT_TRUE(rb[2]->Focused());
}

TEST_F(ListControlsTest, RadioGroupMakesButtonsFromItems) {
  auto* g = Add<TRadioGroup>(10, 10, 300, 100);
  g->SetCaption("Mode");
  g->Items()->Add("Local");
  g->Items()->Add("Network");
  g->Items()->Add("Embedded");
  g->Items()->Add("Other");
  g->SetColumns(2);
  // Set before there is a window; the button for item 1 must still come up checked, and without a
  // click being reported.
  g->SetItemIndex(1);
  int clicks = 0;
  g->OnClick = [&](TObject*) { ++clicks; };
  ShowIt();
  ASSERT_EQ(g->ButtonCount(), 4);
  EXPECT_TRUE(g->Buttons(1)->Checked());
  EXPECT_EQ(g->Buttons(1)->Caption(), "Network");
  // Two columns of two rows.
  EXPECT_EQ(g->Buttons(0)->Left(), g->Buttons(1)->Left());
  EXPECT_GT(g->Buttons(2)->Left(), g->Buttons(0)->Left());
  EXPECT_EQ(g->Buttons(2)->Top(), g->Buttons(0)->Top());
  EXPECT_EQ(clicks, 0);
  ClickOn(g->Buttons(3));
  EXPECT_EQ(g->ItemIndex(), 3);
  EXPECT_FALSE(g->Buttons(1)->Checked());
  EXPECT_EQ(clicks, 1);
  // Arrows move between the group's buttons in item order, from 3 to 2, and the group's index
  // follows.
  Key(VK_UP);
  EXPECT_EQ(g->ItemIndex(), 2);
  g->Items()->Delete(3);
  EXPECT_EQ(g->ButtonCount(), 3);
  // An index of -1 means no choice, so no button may remain checked.
  g->SetItemIndex(-1);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(g->Buttons(i)->Checked());
  EXPECT_EQ(Form->ComponentCount(), 1);  // the buttons belong to the group
}

TEST_F(ListControlsTest, BitBtnKindsGiveCaptionsAndModalResults) {
  struct Case {
    TBitBtnKind kind;
    const char* caption;
    TModalResult result;
    bool isDefault, isCancel;
  };
  // OK and Yes become the default button, Cancel and No the one for Escape, and the rest neither.
  // Help and Close carry mrNone, so their result alone does not end a modal form.
  const Case cases[] = {{bkOK, "OK", mrOk, true, false},         {bkCancel, "Cancel", mrCancel, false, true},
                        {bkYes, "&Yes", mrYes, true, false},     {bkNo, "&No", mrNo, false, true},
                        {bkAbort, "Abort", mrAbort, false, false}, {bkRetry, "&Retry", mrRetry, false, false},
                        {bkIgnore, "&Ignore", mrIgnore, false, false}, {bkAll, "&All", mrAll, false, false},
                        {bkHelp, "&Help", mrNone, false, false},  {bkClose, "&Close", mrNone, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    auto* b = Add<TBitBtn>(10, 10, 75, 25);
    b->SetKind(c.kind);
    EXPECT_EQ(b->Caption(), c.caption);
    EXPECT_EQ(b->ModalResult(), c.result);
    EXPECT_EQ(b->Default(), c.isDefault);
    EXPECT_EQ(b->Cancel(), c.isCancel);
    // Freed in each round so that the next kind starts from a button with no settings left over.
    b->Free();
  }
}

TEST_F(ListControlsTest, BitBtnEndsModalFormAndDrawsItsGlyph) {
  auto* b = Add<TBitBtn>(10, 10, 90, 30);
  b->SetKind(bkCancel);
  auto* glyph = new TBitmap();
  // A width that is twice the height is read as two square pictures, which gives NumGlyphs 2
  // below.
  glyph->SetSize(32, 16);  // two pictures: up and disabled
  glyph->Canvas()->Brush()->SetColor(clLime);
  glyph->Canvas()->FillRect(RECT{0, 0, 16, 16});
  glyph->Canvas()->Brush()->SetColor(clBlue);
  glyph->Canvas()->FillRect(RECT{16, 0, 32, 16});
  // The bottom left pixel decides which colour is transparent. Left lime, it would make the whole
  // first picture vanish.
  glyph->Canvas()->SetPixels(0, 15, clFuchsia);  // the transparent colour
  b->SetGlyph(glyph);
  // The button keeps a copy of its own, so the caller still owns this bitmap and deletes it.
  delete glyph;
  EXPECT_EQ(b->NumGlyphs(), 2);
  b->SetMargin(4);
  // Set up before ShowModal, which runs the steps: the first looks at the drawn button, the second
  // clicks it and so ends the form with mrCancel.
  RunScript({[&] {
               UpdateWindow(b->Handle());
               // Glyph at margin 4 from the 2-pixel face inset, centred vertically.
               EXPECT_EQ(headless::Pixel(b->Handle(), 2 + 4 + 8, 15), 0x00FF00u);
               // Becoming the default button keeps it drawn by the control.
               b->SetDefault(true);
               // The default style shares these type bits with the owner-drawn style. Replacing it
               // would hand the drawing to the system and lose the glyph.
               EXPECT_EQ(GetWindowLong(b->Handle(), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
             },
             [&] { ClickOn(b); }});
  EXPECT_EQ(Form->ShowModal(), mrCancel);
}

TEST_F(ListControlsTest, ButtonLayoutPlacesGlyphAndCaption) {
  struct Case {
    TButtonLayout layout;
    int margin, spacing;
    RECT glyph, text;
  };
  RECT client{0, 0, 100, 40};
  // Glyph and text are centred across the layout direction: in a height of 40 the glyph starts at
  // 12 and the text at 14.
  SIZE g{16, 16}, t{30, 12};
  // A margin of -1 centres glyph and text together: 16 + 4 + 30 is 50, so in a width of 100 the
  // glyph starts at 25 and the text at 45. Otherwise the margin is counted from the glyph's side:
  // on the right, 100 - 3 - 16 puts the glyph at 81, and the text ends 2 before it, at 79.
  const Case cases[] = {
      {blGlyphLeft, -1, 4, {25, 12, 41, 28}, {45, 14, 75, 26}},
      {blGlyphLeft, 3, 4, {3, 12, 19, 28}, {23, 14, 53, 26}},
      {blGlyphRight, 3, 2, {81, 12, 97, 28}, {49, 14, 79, 26}},
      {blGlyphTop, 2, 1, {42, 2, 58, 18}, {35, 19, 65, 31}},
      {blGlyphBottom, -1, 0, {42, 18, 58, 34}, {35, 6, 65, 18}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.layout));
    TButtonFaceLayout r = CalcButtonLayout(client, g, t, c.layout, c.margin, c.spacing);
    EXPECT_TRUE(EqualRect(&r.Glyph, &c.glyph)) << r.Glyph.left << "," << r.Glyph.top;
    EXPECT_TRUE(EqualRect(&r.Text, &c.text)) << r.Text.left << "," << r.Text.top;
  }
}

TEST_F(ListControlsTest, SpeedButtonsOfAGroupStayDownOneAtATime) {
  std::vector<TSpeedButton*> sb;
  for (int i = 0; i < 3; ++i) {
    auto* b = Add<TSpeedButton>(10 + 30 * i, 10, 25, 25);
    // The same non-zero number ties the buttons together; the single button below keeps 0 and
    // belongs to no group.
    b->SetGroupIndex(1);
    sb.push_back(b);
  }
  auto* single = Add<TSpeedButton>(120, 10, 25, 25);
  single->SetFlat(true);
  int clicks = 0;
  for (auto* b : sb) b->OnClick = [&](TObject*) { ++clicks; };
  ShowIt();
  ClickOn(sb[0]);
  EXPECT_TRUE(sb[0]->Down());
  ClickOn(sb[2]);
  EXPECT_FALSE(sb[0]->Down());
  EXPECT_TRUE(sb[2]->Down());
  ClickOn(sb[2]);  // the down button stays down without AllowAllUp, and still clicks
  EXPECT_TRUE(sb[2]->Down());
  EXPECT_EQ(clicks, 3);
  // Set on one button, it holds for the whole group: button 2 can now be released by clicking it.
  sb[0]->SetAllowAllUp(true);
  ClickOn(sb[2]);
  EXPECT_FALSE(sb[2]->Down());
  // A button of no group never stays down.
  ClickOn(single);
  EXPECT_FALSE(single->Down());
  // Setting it from code is ignored too while the button has no group.
  single->SetDown(true);
  EXPECT_FALSE(single->Down());
  // A press released outside is no click.
  POINT p = Center(sb[1]);
  headless::MouseMove(p.x, p.y);
  headless::MouseDown();
  headless::MouseMove(p.x + 200, p.y);
  headless::MouseUp();
  Pump();
  EXPECT_FALSE(sb[1]->Down());
  // The fourth click was the one that released button 2; the press dragged off button 1 adds none.
  EXPECT_EQ(clicks, 4);
}

TEST_F(ListControlsTest, FileListBoxListsMatchingFilesSorted) {
  const scratch::Folder folder("vorn-flb");
  const String dir = folder.Path();
  // The folder's name matches the mask, so its absence from the first listing shows that folders
  // are left out by type.
  ForceDirectories(dir + "/sub.gdb");
  for (const char* n : {"b.gdb", "A.GDBA", "c.txt", ".hidden.gdb", "d.gdbak", "Архив.gdb"})
    std::ofstream(dir + "/" + n) << "x";
  auto* fl = Add<TFileListBox>(10, 10, 200, 150);
  // Two masks separated by a semicolon, matched without regard to case: A.GDBA fits the second,
  // d.gdbak fits neither. The hidden file fits the first but is left out by its type.
  fl->SetMask("*.gdb; *.gdba");
  fl->SetDirectory(dir);
  ShowIt();
  EXPECT_EQ(fl->Items()->CommaText(), "A.GDBA,b.gdb,Архив.gdb");
  fl->SetFileType(TFileType{ftNormal, ftDirectory, ftHidden});
  // Folder names are shown in brackets and sorted among the files, along with the entry for the
  // parent folder.
  EXPECT_EQ(fl->Items()->CommaText(), ".hidden.gdb,A.GDBA,b.gdb,[..],[sub.gdb],Архив.gdb");
  fl->SetFileType(TFileType{ftNormal});
  fl->SetFileName(dir + "/b.gdb");
  EXPECT_EQ(fl->FileName(), dir + "/b.gdb");
  std::ofstream(dir + "/a.gdb") << "x";
  fl->Refresh();
  // The three files listed at first and the new a.gdb, which is a different name from A.GDBA.
  EXPECT_EQ(fl->Items()->Count(), 4);
  EXPECT_EQ(fl->FileName(), dir + "/b.gdb");  // the selection stays on its file
  // Setting the same folder again shows files created since.
  std::ofstream(dir + "/e.gdb") << "x";
  fl->SetDirectory(dir);
  EXPECT_EQ(fl->Items()->Count(), 5);
  EXPECT_EQ(fl->FileName(), dir + "/b.gdb");
  // The file goes but the list is not told, so the count stays at 5 until Refresh.
  DeleteFile(dir + "/e.gdb");
  fl->Repaint();  // painting does not read the folder
  EXPECT_EQ(fl->Items()->Count(), 5);
  fl->Refresh();
  fl->SetMask("*.*");
  // Refresh dropped e.gdb; the wider mask adds c.txt and d.gdbak to the four others, and the
  // hidden file still stays out.
  EXPECT_EQ(fl->Items()->Count(), 6);
  fl->SetShowGlyphs(true);
  EXPECT_EQ(fl->Items()->Count(), 6);
  // The files go first because a folder can only be removed when it is empty.
  for (const char* n : {"b.gdb", "a.gdb", "A.GDBA", "c.txt", ".hidden.gdb", "d.gdbak", "Архив.gdb"})
    DeleteFile(dir + "/" + n);
  RemoveDir(dir + "/sub.gdb");
  RemoveDir(dir);
}

TEST_F(ListControlsTest, AltLetterClicksButtonsAndTogglesCheckBoxes) {
  auto* ed = Add<TEdit>(10, 10, 100, 21);
  auto* bt = Add<TButton>(10, 40, 75, 25);
  bt->SetCaption("&Save");
  auto* cb = Add<TCheckBox>(10, 70, 100, 17);
  cb->SetCaption("&Keep");
  int saves = 0;
  bt->OnClick = [&](TObject*) { ++saves; };
  ShowIt();
  ed->SetFocus();
  // Alt is held over both letters, so each is taken as an accelerator although the edit has the
  // focus.
  headless::KeyDown(VK_MENU);
  headless::KeyPress('S');
  headless::KeyPress('K');
  headless::KeyUp(VK_MENU);
  Pump();
  EXPECT_EQ(saves, 1);
  EXPECT_TRUE(cb->Checked());
  EXPECT_EQ(ed->Text(), "");  // the letters did not reach the edit
  // Without Alt the edit takes the letters itself.
  ed->SetFocus();
  headless::TypeText("sk");
  Pump();
  EXPECT_EQ(ed->Text(), "sk");
  EXPECT_EQ(saves, 1);
}

TEST_F(ListControlsTest, EditCharCaseBorderAutoSelectAndClipboard) {
  auto* ed = Add<TEdit>(10, 10, 150, 21);
  auto* other = Add<TEdit>(10, 40, 150, 21);
  ed->SetText("Mixed Ёж");
  ShowIt();
  // Changing the case setting converts the text already there, Cyrillic letters included, as well
  // as later typing.
  ed->SetCharCase(ecUpperCase);
  EXPECT_EQ(ed->Text(), "MIXED ЁЖ");
  ed->SetFocus();
  ed->SetSelStart(ed->Text().size());
  headless::TypeText(" abc");
  Pump();
  EXPECT_EQ(ed->Text(), "MIXED ЁЖ ABC");
  ed->SetCharCase(ecLowerCase);
  EXPECT_EQ(ed->Text(), "mixed ёж abc");
  // The sunken border is an extended window style; taking the border away must clear it and keep
  // the text.
  EXPECT_NE(GetWindowLong(ed->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
  ed->SetBorderStyle(bsNone);
  EXPECT_EQ(GetWindowLong(ed->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
  EXPECT_EQ(ed->Text(), "mixed ёж abc");
  // Tabbing in selects everything; the clipboard round trip works on the selection.
  other->SetFocus();
  Key(VK_TAB);
  Pump();
  ASSERT_TRUE(ed->Focused());
  // Counted in characters, not bytes: 5 + 1 + 2 + 1 + 3 is 12, with the two Cyrillic letters
  // counting once each.
  EXPECT_EQ(ed->SelLength(), 12);
  // Characters 6 and 7 are the Cyrillic pair. Cutting them leaves the spaces from both sides next
  // to each other.
  ed->SetSelStart(6);
  ed->SetSelLength(2);
  ed->CutToClipboard();
  EXPECT_EQ(ed->Text(), "mixed  abc");
  ed->SetSelStart(0);
  ed->PasteFromClipboard();
  EXPECT_EQ(ed->Text(), "ёжmixed  abc");
  EXPECT_TRUE(ed->CanUndo());
  // Takes back the paste alone; the cut before it stays done.
  ed->Undo();
  EXPECT_EQ(ed->Text(), "mixed  abc");
  ed->ClearUndo();
  EXPECT_FALSE(ed->CanUndo());
  ed->SelectAll();
  ed->ClearSelection();
  EXPECT_EQ(ed->Text(), "");
  // The clipboard outlives the window system's reset: leave it empty.
  OpenClipboard(nullptr);
  EmptyClipboard();
  CloseClipboard();
}

TEST_F(ListControlsTest, ColumnsRunItemsDownThenAcross) {
  auto* lb = Add<TListBox>(10, 10, 204, 100);
  for (int i = 0; i < 20; ++i) lb->Items()->Add("i" + std::to_string(i));
  lb->SetColumns(2);
  ShowIt();
  int h = lb->ItemHeight();
  // Only rows that fit completely count, so item number "rows" is the first of the second column.
  int rows = lb->ClientHeight() / h;
  int colWidth = lb->ClientWidth() / 2;
  RECT r = lb->ItemRect(rows);
  EXPECT_EQ(r.left, colWidth);
  EXPECT_EQ(r.top, 0);
  // Second column, second row: one full column of items and one more.
  ClickAt(lb, colWidth + 5, h + 2);
  EXPECT_EQ(lb->ItemIndex(), rows + 1);
  // Left goes to the same row of the column before, from rows + 1 to 1.
  Key(VK_LEFT);
  EXPECT_EQ(lb->ItemIndex(), 1);
  Key(VK_END);
  EXPECT_EQ(lb->ItemIndex(), 19);
  // The last item's column came into view: the first visible item starts a column.
  EXPECT_EQ(lb->TopIndex() % rows, 0);
  EXPECT_GT(lb->TopIndex(), 0);
  RECT last = lb->ItemRect(19);
  // The left edge of item 19 lies inside the client area, so the list has scrolled sideways to it.
  EXPECT_LT(last.left, lb->ClientWidth());
}

TEST_F(ListControlsTest, VirtualListsKeepACountAndAskForTheirRows) {
  auto* lb = Add<TListBox>(10, 10, 150, 100);
  lb->SetStyle(lbVirtual);
  lb->SetItemHeight(20);
  std::vector<int32_t> asked;
  // The list stores no texts: it asks for a row's text when it needs one, and the log shows which
  // rows were asked for.
  lb->OnData = [&](TWinControl*, int32_t index, String& data) {
    asked.push_back(index);
    data = index % 2 ? "odd" : "even";
  };
  lb->OnDataObject = [&](TWinControl*, int32_t index, TObject*& object) { object = index == 3 ? lb : nullptr; };
  // A search by text cannot look through stored strings, so IndexOf is answered by this handler.
  lb->OnDataFind = [&](TWinControl*, const String& data, int32_t& index) { index = data == "third" ? 2 : -1; };
  lb->SetCount(50000);  // before the window: kept until it is made
  ShowIt();
  UpdateWindow(lb->Handle());
  EXPECT_EQ(lb->Count(), 50000);
  EXPECT_EQ(lb->Items()->Count(), 50000);
  // lbVirtual draws each shown row's text itself; only those rows are asked for.
  EXPECT_FALSE(asked.empty());
  // Rows of 20 in a box 100 high make about five visible; ten leaves room for a second painting
  // and is far from 50000.
  EXPECT_LE(asked.size(), 10u);
  EXPECT_EQ(lb->ItemRect(2).top, 40);
  EXPECT_EQ(lb->Items()->Strings(41), "odd");
  EXPECT_EQ(lb->Items()->Objects(3), lb);
  EXPECT_EQ(lb->Items()->IndexOf("third"), 2);
  // Adding, inserting and deleting single items do nothing; the count does.
  EXPECT_EQ(lb->Items()->Add("x"), -1);
  lb->Items()->Delete(0);
  EXPECT_EQ(lb->Count(), 50000);
  Key(VK_END);
  EXPECT_EQ(lb->ItemIndex(), 49999);
  // The new window starts without a count, so the control has to give it both the count and the
  // selection again.
  lb->RecreateWnd();
  Pump();
  EXPECT_EQ(lb->Count(), 50000);
  EXPECT_EQ(lb->ItemIndex(), 49999);
  lb->Items()->Clear();
  EXPECT_EQ(lb->Count(), 0);
  // Only a virtual list takes a count.
  auto* plain = Add<TListBox>(200, 10, 150, 100);
  plain->Items()->Add("one");
  // Ignored for a list that stores its items: the count stays that of the one string.
  plain->SetCount(10);
  EXPECT_EQ(plain->Count(), 1);
}

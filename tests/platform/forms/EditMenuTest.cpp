// The desktop's edit menu of edits and memos: a right click, Shift+F10 or the Menu key opens it unless the
// control has a menu of its own; each item is enabled as it applies and does what its key would do.

#include "ContextMenuSteps.h"
#include "FormsSupport.h"
#include "forms/Clipbrd.h"
#include "forms/StdCtrls.h"

using namespace ft;

namespace {

struct EditMenuForm {
  TForm* Form;
  TEdit* Edit;
  TMemo* Memo;

  EditMenuForm() {
    Form = New<TForm>(Application);
    Form->SetBounds(60, 40, 400, 300);
    Edit = New<TEdit>(Form);
    Edit->SetBounds(10, 10, 200, 21);
    Edit->SetParent(Form);
    Memo = New<TMemo>(Form);
    Memo->SetBounds(10, 50, 200, 100);
    Memo->SetParent(Form);
    Form->Show();
    headless::RunUntilIdle();
  }
  ~EditMenuForm() { Form->Free(); }
};

void Select(TCustomEdit* e, int start, int length) {
  e->SetSelStart(start);
  e->SetSelLength(length);
}

}  // namespace

// Each command picked from the menu of a right click: the text, the selection and the clipboard after it.
TEST_F(FormsTest, EditMenuCommandsDoWhatTheirKeysDo) {
  EditMenuForm f;
  f.Edit->SetText("hello world");
  f.Edit->SetFocus();
  struct Step {
    int selStart, selLength;
    const char* clipboard;  // put there before the menu opens (nullptr: left as it is)
    const char* pick;
    const char* text;       // after the command
    const char* clipboardAfter;
    int selStartAfter, selLengthAfter;
  };
  const Step steps[] = {
      {6, 5, "", "Копировать", "hello world", "world", 6, 5},
      {6, 5, nullptr, "Вырезать", "hello ", "world", 6, 0},
      {0, 0, nullptr, "Отменить", "hello world", "world", 6, 5},
      {0, 5, "XY", "Вставить", "XY world", "XY", 2, 0},
      {0, 2, nullptr, "Удалить", " world", "XY", 0, 0},
      {3, 0, nullptr, "Выделить все", " world", "XY", 0, 6},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.pick);
    Select(f.Edit, s.selStart, s.selLength);
    if (s.clipboard) Clipboard()->SetAsText(s.clipboard);
    const ctxmenu::Seen seen = ctxmenu::RightClick(f.Edit, POINT{150, 10}, s.pick);
    ASSERT_TRUE(seen.Opened);
    EXPECT_EQ(seen.Captions, ctxmenu::kEditMenu);
    EXPECT_EQ(seen.Component, f.Edit);
    EXPECT_EQ(f.Edit->Text(), s.text);
    EXPECT_EQ(Clipboard()->AsText(), s.clipboardAfter);
    EXPECT_EQ(f.Edit->SelStart(), s.selStartAfter);
    EXPECT_EQ(f.Edit->SelLength(), s.selLengthAfter);
  }
}

// What is enabled: undo when there is something to undo, cut and delete with a selection, copy with a
// selection, paste with text on the clipboard, select-all with text not all selected; a read-only field
// enables only copy and select-all, a password field never cut or copy.
TEST_F(FormsTest, EditMenuEnablesWhatApplies) {
  EditMenuForm f;
  f.Edit->SetFocus();
  struct Case {
    const char* name;
    const char* text;
    int selStart, selLength;
    bool typed;         // the text was typed (undo has something to undo)
    bool readOnly;
    char32_t password;
    const char* clipboard;  // nullptr: no text on the clipboard
    std::vector<std::string> enabled;
  };
  const Case cases[] = {
      {"empty", "", 0, 0, false, false, 0, nullptr, {}},
      {"empty, text to paste", "", 0, 0, false, false, 0, "x", {"Вставить"}},
      {"caret in text", "abc", 1, 0, false, false, 0, nullptr, {"Выделить все"}},
      {"a selection", "abc", 1, 1, false, false, 0, nullptr, {"Вырезать", "Копировать", "Удалить", "Выделить все"}},
      {"all selected", "abc", 0, 3, false, false, 0, "x", {"Вырезать", "Копировать", "Вставить", "Удалить"}},
      {"typed", "abc", 1, 0, true, false, 0, nullptr, {"Отменить", "Выделить все"}},
      {"read-only", "abc", 1, 1, true, true, 0, "x", {"Копировать", "Выделить все"}},
      {"password", "abc", 1, 1, true, false, U'*', "x", {"Отменить", "Вставить", "Удалить", "Выделить все"}},
      {"read-only password", "abc", 0, 3, false, true, U'*', "x", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.Edit->SetReadOnly(false);
    f.Edit->SetPasswordChar(0);
    f.Edit->SetText("");
    f.Edit->ClearUndo();
    if (c.typed) {
      headless::TypeText(c.text);
      Pump();
    } else {
      f.Edit->SetText(c.text);
    }
    f.Edit->SetReadOnly(c.readOnly);
    f.Edit->SetPasswordChar(c.password);
    Select(f.Edit, c.selStart, c.selLength);
    if (c.clipboard)
      Clipboard()->SetAsText(c.clipboard);
    else
      Clipboard()->Clear();
    const ctxmenu::Seen seen = ctxmenu::RightClick(f.Edit, POINT{150, 10});
    ASSERT_TRUE(seen.Opened);
    EXPECT_EQ(seen.Enabled, c.enabled);
  }
}

// A memo has the same menu; select-all takes every line.
TEST_F(FormsTest, MemoHasTheEditMenu) {
  EditMenuForm f;
  f.Memo->SetText("one\r\ntwo\r\nthree");
  f.Memo->SetFocus();
  Select(f.Memo, 6, 2);
  const ctxmenu::Seen seen = ctxmenu::RightClick(f.Memo, POINT{100, 30}, "Вырезать");
  ASSERT_TRUE(seen.Opened);
  EXPECT_EQ(seen.Captions, ctxmenu::kEditMenu);
  EXPECT_EQ(f.Memo->Text(), "one\r\nt\r\nthree");
  EXPECT_EQ(Clipboard()->AsText(), "wo");
  ctxmenu::RightClick(f.Memo, POINT{100, 30}, "Выделить все");
  EXPECT_EQ(f.Memo->SelStart(), 0);
  EXPECT_EQ(f.Memo->SelLength(), 13);
}

// Shift+F10 and the Menu key open the menu of the focused field, under its caret; the menu bar of the
// form does not take Shift+F10.
TEST_F(FormsTest, EditMenuOpensFromTheKeyboardUnderTheCaret) {
  EditMenuForm f;
  auto* bar = New<TMainMenu>(f.Form);
  auto* file = New<TMenuItem>(bar);
  file->SetCaption("&File");
  bar->Items()->Add(file);
  f.Form->SetMenu(bar);
  headless::RunUntilIdle();
  f.Edit->SetText("hello world");
  f.Edit->SetFocus();
  Select(f.Edit, 5, 0);
  Pump();
  POINT caret{};
  GetCaretPos(&caret);
  for (bool menuKey : {false, true}) {
    SCOPED_TRACE(menuKey ? "Menu key" : "Shift+F10");
    const ctxmenu::Seen seen = ctxmenu::Keys(menuKey, "Выделить все");
    ASSERT_TRUE(seen.Opened);
    EXPECT_EQ(seen.Captions, ctxmenu::kEditMenu);
    const POINT under = f.Edit->ClientToScreen(caret);
    EXPECT_EQ(seen.At.x, under.x);
    EXPECT_GT(seen.At.y, under.y);
    EXPECT_LE(seen.At.y, f.Edit->ClientToScreen(POINT{0, f.Edit->ClientHeight()}).y);
    EXPECT_EQ(f.Form->Menu()->BarHighlight(), -1) << "the menu bar took the key";
    EXPECT_EQ(f.Edit->SelLength(), 11);
    Select(f.Edit, 5, 0);
  }
  f.Memo->SetFocus();
  Pump();
  const ctxmenu::Seen memo = ctxmenu::Keys(true);
  EXPECT_EQ(memo.Component, f.Memo);
}

// A field with a menu of its own shows that one; a handler of OnContextPopup that takes the click shows
// none; a menu of the form does not stand in for the field's edit menu.
TEST_F(FormsTest, AFieldWithAMenuOfItsOwnKeepsIt) {
  EditMenuForm f;
  TPopupMenu* own = ctxmenu::MenuWith(f.Form, "Own");
  f.Form->SetPopupMenu(ctxmenu::MenuWith(f.Form, "Form"));
  f.Edit->SetText("abc");

  f.Edit->SetPopupMenu(own);
  EXPECT_EQ(ctxmenu::RightClick(f.Edit, POINT{50, 10}).Captions, std::vector<std::string>{"Own"});
  f.Edit->SetPopupMenu(nullptr);
  EXPECT_EQ(ctxmenu::RightClick(f.Edit, POINT{50, 10}).Captions, ctxmenu::kEditMenu);
  bool asked = false;
  f.Edit->OnContextPopup = [&](TObject*, POINT, bool& handled) {
    asked = true;
    handled = true;
  };
  EXPECT_FALSE(ctxmenu::RightClick(f.Edit, POINT{50, 10}).Opened);
  EXPECT_TRUE(asked);
  // Beside the fields, the form's own menu.
  EXPECT_EQ(ctxmenu::RightClick(f.Form, POINT{300, 200}).Captions, std::vector<std::string>{"Form"});
}

namespace {

// Pixels of a control's client area in the selection's colour.
int SelectionPixels(TWinControl* c) {
  const COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
  const uint32_t want = (static_cast<uint32_t>(GetRValue(hl)) << 16) | (static_cast<uint32_t>(GetGValue(hl)) << 8) | GetBValue(hl);
  int n = 0;
  for (int y = 0; y < c->ClientHeight(); ++y)
    for (int x = 0; x < c->ClientWidth(); ++x)
      if (headless::Pixel(c->Handle(), x, y) == want) ++n;
  return n;
}

}  // namespace

// A right click in a field that does not have the keyboard gives it the keyboard before its menu opens,
// with the field's own selection (a right click selects nothing): the caret and the selection show in the
// clicked field, the menu's commands act on what it shows selected, and the field that had the keyboard
// keeps its text.
TEST_F(FormsTest, ARightClickGivesTheFieldTheKeyboardAndTheMenuActsOnWhatItShowsSelected) {
  EditMenuForm f;
  struct Case {
    const char* name;
    bool memoClicked;  // else the single-line edit
    int selStart, selLength;
    const char* pick;
    const char* thenPick;  // from the menu of a second right click (nullptr: none)
    const char* clickedAfter;
  };
  const Case cases[] = {
      {"edit, a word selected, cut", false, 6, 5, "Вырезать", nullptr, "hello "},
      {"edit, nothing selected, select all, then cut", false, 3, 0, "Выделить все", "Вырезать", ""},
      {"memo, a word selected, delete", true, 6, 5, "Удалить", nullptr, "hello "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCustomEdit* clicked = c.memoClicked ? static_cast<TCustomEdit*>(f.Memo) : f.Edit;
    TCustomEdit* other = c.memoClicked ? static_cast<TCustomEdit*>(f.Edit) : f.Memo;
    clicked->SetText("hello world");
    other->SetText("options");
    other->SetFocus();
    Select(clicked, c.selStart, c.selLength);
    Pump();
    ASSERT_EQ(GetFocus(), other->Handle());
    ASSERT_EQ(SelectionPixels(clicked), 0) << "a field without the keyboard shows no selection";
    int selectionShown = -1, selStart = -1, selLength = -1;
    const ctxmenu::Seen seen = ctxmenu::RightClick(clicked, POINT{150, 10}, c.pick, [&] {
      selectionShown = SelectionPixels(clicked);
      selStart = clicked->SelStart();
      selLength = clicked->SelLength();
    });
    ASSERT_TRUE(seen.Opened);
    EXPECT_EQ(seen.Component, clicked);
    EXPECT_EQ(seen.Focus, clicked->Handle()) << "the clicked field did not take the keyboard";
    EXPECT_EQ(selStart, c.selStart) << "the right click changed the selection";
    EXPECT_EQ(selLength, c.selLength);
    EXPECT_EQ(selectionShown > 0, c.selLength > 0) << selectionShown;
    if (c.thenPick) {
      // What the first command selected shows, and the second takes what shows.
      EXPECT_GT(SelectionPixels(clicked), 0);
      EXPECT_TRUE(ctxmenu::RightClick(clicked, POINT{150, 10}, c.thenPick).Opened);
    }
    EXPECT_EQ(clicked->Text(), c.clickedAfter);
    EXPECT_EQ(other->Text(), "options");
    EXPECT_EQ(GetFocus(), clicked->Handle());
  }
}

// A field whose neighbour does not let the keyboard go (its OnExit refuses) opens no menu on a right
// click: a menu there would act on a field that does not show the caret.
TEST_F(FormsTest, ARightClickOpensNoMenuInAFieldThatCannotTakeTheKeyboard) {
  EditMenuForm f;
  f.Edit->SetText("abc");
  f.Memo->SetFocus();
  Pump();
  f.Memo->OnExit = [&](TObject*) { f.Memo->SetFocus(); };
  const ctxmenu::Seen seen = ctxmenu::RightClick(f.Edit, POINT{50, 10});
  EXPECT_FALSE(seen.Opened);
  EXPECT_EQ(GetFocus(), f.Memo->Handle());
  f.Memo->OnExit = nullptr;
}

// Near the screen's right and bottom edges the menu opens to the left of and above the pointer, as other
// programs' menus do, and never under the pointer (where the button's release or the next click would
// pick an item); elsewhere it opens to the right of and below it.
TEST_F(FormsTest, NearTheScreensEdgesTheEditMenuOpensLeftOfAndAboveThePointer) {
  EditMenuForm f;
  f.Edit->SetText("hello world");
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  struct Case {
    const char* name;
    int fromRight, fromBottom;  // the pointer's distance from the screen's right and bottom edges
    bool left, above;           // where the menu should open
  };
  const Case cases[] = {
      {"middle", 500, 400, false, false},
      {"right edge", 40, 400, true, false},
      {"bottom edge", 500, 94, false, true},
      {"bottom right corner", 40, 94, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const POINT pointer{screenW - c.fromRight, screenH - c.fromBottom};
    // The form moved so that a point in the field is under the pointer.
    const POINT client{100, 10};
    const POINT now = f.Edit->ClientToScreen(client);
    f.Form->SetBounds(f.Form->Left() + pointer.x - now.x, f.Form->Top() + pointer.y - now.y, f.Form->Width(),
                      f.Form->Height());
    headless::RunUntilIdle();
    ASSERT_EQ(f.Edit->ClientToScreen(client).x, pointer.x);
    ASSERT_EQ(f.Edit->ClientToScreen(client).y, pointer.y);
    const ctxmenu::Seen seen = ctxmenu::RightClick(f.Edit, client);
    ASSERT_TRUE(seen.Opened);
    const RECT& r = seen.Window;
    // At most the corner of its border is under the pointer, never an item.
    RECT items = r;
    InflateRect(&items, -1, -1);
    EXPECT_FALSE(PtInRect(&items, pointer)) << "the menu opened under the pointer";
    EXPECT_EQ(c.left ? r.right : r.left, pointer.x);
    EXPECT_EQ(c.above ? r.bottom : r.top, pointer.y);
    EXPECT_GE(r.left, 0);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.right, screenW);
    EXPECT_LE(r.bottom, screenH);
  }
}

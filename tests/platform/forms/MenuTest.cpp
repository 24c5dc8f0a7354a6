// Submenus of popup menus and the form's menu bar, driven by the mouse and the keys through the
// application's own loop.

#include "FormsSupport.h"
#include "forms/ImgList.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Resources.h"
#include "rtl/TypInfo.h"

using namespace ft;

namespace {

// A form that writes the WM_INITMENUPOPUP it hears to the log.
class TMenuForm : public TForm {
  RTL_CLASS(TMenuForm, TForm)
public:
  using TForm::TForm;
  // WParam carries the item whose submenu is about to open, as a pointer and not a menu handle.
  // The caption is logged without its ampersand, so "&Edit" gives "init Edit".
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_INITMENUPOPUP) Log().push_back("init " + StripHotkey(reinterpret_cast<TMenuItem*>(m.WParam)->Caption()));
    inherited::WndProc(m);
  }
};
RTL_DEFINE_CLASS(TMenuForm)

struct MenuFixture {
  // The fixture has no destructor: a test frees Form itself at its end, and the controls, menus
  // and items created with Form as their owner go with it.
  TMenuForm* Form;
  TTestControl* Ctl;
  // The OnClick calls in the order they came. Tests compare the whole list, so an extra, missing
  // or misplaced click fails them.
  std::vector<std::string> Clicked;

  MenuFixture() {
    Form = New<TMenuForm>(Application, 0);
    Form->SetBounds(60, 40, 400, 300);
    Ctl = New<TTestControl>(Form);
    Ctl->SetName("Ctl");
    Ctl->SetBounds(20, 20, 100, 40);
    Ctl->SetParent(Form);
  }
  // A shortcut of 0 means the item has none. The item is returned so that a test can hang
  // sub-items under it or change its state.
  TMenuItem* Add(TMenuItem* parent, const char* caption, TShortCut sc = 0) {
    auto* item = New<TMenuItem>(Form);
    item->SetCaption(caption);
    item->SetShortCut(sc);
    // The handler keeps a pointer to this fixture, so the fixture must outlive the clicks. The
    // sub-items are counted when the click comes, not here: "File" is still empty when it is
    // added, yet later logs "open File".
    item->OnClick = [this, item](TObject*) {
      // A parent's OnClick runs before its submenu opens; a leaf's once every menu window is gone.
      std::string name = StripHotkey(item->Caption());
      if (item->Count())
        Clicked.push_back("open " + name);
      else
        Clicked.push_back(name + (TMenu::OpenLevelCount() ? " (menu still open)" : ""));
    };
    parent->Add(item);
    return item;
  }
};

// A COLORREF holds red in its lowest byte, while headless::Pixel gives red in the highest. Pure
// red is 0x0000FF as a COLORREF and 0xFF0000 after this swap; without it the colour comparisons
// would mix up red and blue.
uint32_t Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// The screen point in the middle of the index-th visible item of an open level.
POINT ItemPoint(int level, int index) {
  TMenuItem* parent = TMenu::OpenLevelItem(level);
  // Rows start at y = 1, below the top edge of the window. Hidden items take neither height nor an
  // index, but separator lines take both, so for "New", a line and "Open" the index of "Open" is
  // 2.
  int y = 1, seen = 0;
  for (int i = 0; i < parent->Count(); ++i) {
    TMenuItem* item = parent->Items(i);
    if (!item->Visible()) continue;
    int h = item->IsLine() ? TMenu::LineHeight : TMenu::ItemHeight;
    if (seen++ == index) {
      // For that "Open" the point is 1 + ItemHeight + LineHeight + ItemHeight / 2 down the window,
      // then turned into screen coordinates, which the mouse helpers take.
      POINT p{30, y + h / 2};
      ClientToScreen(TMenu::OpenLevelWindow(level), &p);
      return p;
    }
    y += h;
  }
  // This marks the test as failed but does not stop it, so a point still has to be returned.
  ADD_FAILURE() << "no item " << index;
  return POINT{0, 0};
}

// The screen point in the middle of bar item index.
POINT BarPoint(TCustomForm* form, int index) {
  RECT wr;
  GetWindowRect(form->Handle(), &wr);
  RECT bar = form->MenuBarRect();
  RECT item = form->Menu()->BarItemRects().at(static_cast<size_t>(index));
  // Three origins are added up: the window on the screen, the bar within the window and the item
  // within the bar. The bar lies outside the client area, so ClientToScreen is not the way to get
  // there.
  return POINT{wr.left + bar.left + (item.left + item.right) / 2, wr.top + bar.top + (item.top + item.bottom) / 2};
}

}  // namespace

TEST_F(FormsTest, PopupSubmenusOpenByHoverAndKeysAndCloseOneLevelAtATime) {
  MenuFixture f;
  auto* menu = New<TPopupMenu>(f.Form);
  TMenuItem* file = f.Add(menu->Items(), "&File");
  f.Add(file, "&New");
  f.Add(file, "-");
  f.Add(file, "&Open", ShortCut('O', TShiftState{ssCtrl}));
  TMenuItem* recent = f.Add(file, "&Recent");
  f.Add(recent, "One");
  f.Add(recent, "&Two");
  f.Add(menu->Items(), "&Edit");
  f.Ctl->SetPopupMenu(menu);
  f.Form->Show();
  Pump();

  POINT at = Center(f.Ctl);
  std::vector<int> seen;
  // Writes the number of open levels and then the highlighted index of each, -1 for none. "2, 0,
  // -1" means two menu windows, with "File" highlighted in the first and nothing in the second.
  auto note = [&] {
    seen.push_back(TMenu::OpenLevelCount());
    for (int l = 0; l < TMenu::OpenLevelCount(); ++l) seen.push_back(TMenu::OpenLevelHighlight(l));
  };
  // A step sends input and a later one looks at the result, because the application's loop has to
  // handle the input in between. Putting both into one step would read the state before the key or
  // click was processed.
  RunScript({[&] { headless::Click(at.x, at.y, VK_RBUTTON); },
             [&] {
               POINT p = ItemPoint(0, 0);
               headless::MouseMove(p.x, p.y);
             },
             [&] {
               // Hovering "File" opened its submenu with nothing highlighted; the parent's OnClick ran first.
               ASSERT_EQ(TMenu::OpenLevelCount(), 2);
               EXPECT_EQ(TMenu::OpenLevelItem(1), file);
               note();
               headless::KeyPress(VK_DOWN);
             },
             [&] { headless::KeyPress(VK_DOWN); },  // over the line to "Open"
             [&] { headless::KeyPress(VK_DOWN); },
             [&] {
               note();
               headless::KeyPress(VK_RIGHT);  // opens "Recent" at its first item
             },
             [&] {
               note();
               // Left closes just the deepest level and leaves "Recent" highlighted in its parent:
               // 3, 0, 3, 0 becomes 2, 0, 3. Escape then does the same one level up.
               headless::KeyPress(VK_LEFT);
             },
             [&] {
               note();
               headless::KeyPress(VK_ESCAPE);
             },
             [&] {
               note();
               headless::KeyPress(VK_RIGHT);  // "File" is highlighted: its submenu again, at the first item
             },
             [&] {
               note();
               headless::TypeText("r");  // the accelerator of an item with sub-items opens them
             },
             [&] {
               note();
               // "Two" is a leaf, so its accelerator chooses it and ends the whole chain, which
               // the last step confirms.
               headless::TypeText("t");
             },
             [&] { EXPECT_EQ(TPopupMenu::ActivePopup(), nullptr); }});
  Application->Run();
  // One row for each call of note. The first and the sixth both show "File" open, but hovering
  // leaves its submenu without a highlight (-1) while the Right key starts it at item 0.
  EXPECT_EQ(seen, (std::vector<int>{2, 0, -1,  //
                                    2, 0, 3,   //
                                    3, 0, 3, 0,  //
                                    2, 0, 3,  //
                                    1, 0,  //
                                    2, 0, 0,  //
                                    3, 0, 3, 0}));
  // "open File" and "open Recent" come twice because both submenus were opened twice. "Two" has no
  // "(menu still open)" after it, so its OnClick ran with all levels closed.
  EXPECT_EQ(f.Clicked, (std::vector<std::string>{"open File", "open Recent", "open File", "open Recent",
                                                 "Two"}));
  f.Form->Free();
}

TEST_F(FormsTest, PopupSubmenuItemChosenByMouseAndClickOutsideClosesTheChain) {
  MenuFixture f;
  auto* menu = New<TPopupMenu>(f.Form);
  TMenuItem* file = f.Add(menu->Items(), "&File");
  TMenuItem* off = f.Add(file, "Off");
  off->SetEnabled(false);
  f.Add(file, "On");
  f.Ctl->SetPopupMenu(menu);
  f.Form->Show();
  Pump();
  POINT at = Center(f.Ctl);
  auto hoverFile = [] {
    POINT p = ItemPoint(0, 0);
    headless::MouseMove(p.x, p.y);
  };
  // The first round clicks a disabled item and then an enabled one; the second opens the same
  // chain again and clicks away from it.
  RunScript({[&] { headless::Click(at.x, at.y, VK_RBUTTON); }, hoverFile,
             [&] {
               ASSERT_EQ(TMenu::OpenLevelCount(), 2);
               POINT p = ItemPoint(1, 0);  // disabled: the click does nothing
               headless::Click(p.x, p.y);
             },
             [&] {
               EXPECT_EQ(TMenu::OpenLevelCount(), 2);
               POINT p = ItemPoint(1, 1);
               headless::Click(p.x, p.y);
             },
             [&] { EXPECT_EQ(TMenu::OpenLevelCount(), 0); },
             [&] { headless::Click(at.x, at.y, VK_RBUTTON); }, hoverFile,
             [&] { headless::Click(900, 700); },  // outside every menu window
             [&] { EXPECT_EQ(TMenu::OpenLevelCount(), 0); }});
  Application->Run();
  // "Off" is missing since its click was ignored, and the second round adds no leaf since the
  // click outside chose nothing.
  EXPECT_EQ(f.Clicked, (std::vector<std::string>{"open File", "On", "open File"}));
  f.Form->Free();
}

struct BarFixture : MenuFixture {
  // The menu is built but not attached; a test calls SetMenu when it wants the bar. On the bar
  // File is 0, Edit is 1 and Help is 2, and Help has no sub-items, which makes it the leaf case.
  TMainMenu* Menu;
  TMenuItem* File;
  TMenuItem* Edit;
  TMenuItem* Help;
  BarFixture() {
    Menu = New<TMainMenu>(Form);
    File = Add(Menu->Items(), "&File");
    Add(File, "&New");
    Add(File, "E&xit");
    Edit = Add(Menu->Items(), "&Edit");
    Add(Edit, "&Copy");
    TMenuItem* paste = Add(Edit, "&Paste");
    Add(paste, "&Text");
    Help = Add(Menu->Items(), "&Help");
  }
};

TEST_F(FormsTest, MenuBarTakesItsHeightFromTheClientArea) {
  MenuFixture f;
  auto* panel = New<TPanel>(f.Form);
  panel->SetAlign(alClient);
  panel->SetParent(f.Form);
  // The client height without a bar, against which the later heights are measured.
  int32_t plain = f.Form->ClientHeight();
  auto* menu = New<TMainMenu>(f.Form);
  f.Add(menu->Items(), "&File");
  // Without a window the client size already counts the bar; with one, the frame changes in place.
  f.Form->SetMenu(menu);
  EXPECT_EQ(f.Form->ClientHeight(), plain - TMainMenu::BarHeight());
  f.Form->SetMenu(nullptr);
  f.Form->Show();
  Pump();
  EXPECT_EQ(f.Form->ClientHeight(), plain);
  int32_t outer = f.Form->Height();
  f.Form->SetMenu(menu);
  Pump();
  // The outer height must stay as it was: the bar is taken out of the client area and does not
  // make the window taller.
  EXPECT_EQ(f.Form->Height(), outer);
  EXPECT_EQ(f.Form->ClientHeight(), plain - TMainMenu::BarHeight());
  // The panel fills the client area, so its height shows that the controls were aligned again
  // after the bar appeared.
  EXPECT_EQ(panel->Height(), plain - TMainMenu::BarHeight());
  // The client area starts below the bar; the bar is drawn in the menu colour.
  RECT wr;
  GetWindowRect(f.Form->Handle(), &wr);
  RECT bar = f.Form->MenuBarRect();
  EXPECT_EQ(f.Form->ClientOrigin().y, wr.top + bar.bottom);
  EXPECT_EQ(headless::Pixel(nullptr, wr.left + bar.right - 3, wr.top + bar.top + 3), Rgb(GetSysColor(COLOR_MENU)));
  // The menu going takes the bar with it.
  menu->Free();
  Pump();
  // The form must forget the freed menu, or it would keep a pointer to an object that no longer
  // exists.
  EXPECT_EQ(f.Form->Menu(), nullptr);
  EXPECT_EQ(f.Form->ClientHeight(), plain);
  f.Form->Free();
}

TEST_F(FormsTest, MenuBarOpensByClickAndFollowsTheMouseAlongTheBar) {
  BarFixture f;
  f.Form->SetMenu(f.Menu);
  f.Form->Show();
  Pump();
  // Drops what was logged while the form was being shown, so that the comparison at the end sees
  // the script's messages alone.
  Log().clear();
  uint32_t highlight = 0;
  RunScript({[&] {
               POINT p = BarPoint(f.Form, 1);
               headless::Click(p.x, p.y);
             },
             [&] {
               ASSERT_EQ(TMenu::OpenLevelCount(), 1);
               EXPECT_EQ(TMenu::OpenLevelItem(0), f.Edit);
               EXPECT_EQ(TMenu::OpenLevelHighlight(0), -1);
               EXPECT_EQ(f.Menu->BarHighlight(), 1);
               POINT p = BarPoint(f.Form, 1);
               // Taken while "Edit" is still dropped, before the mouse moves on and the highlight
               // with it. The value is compared after the loop has ended.
               highlight = headless::Pixel(nullptr, p.x, p.y - 7);
               p = BarPoint(f.Form, 0);
               // There is no click here: with one popup open, moving over another bar item is
               // enough to close the first and drop the second.
               headless::MouseMove(p.x, p.y);
             },
             [&] {
               ASSERT_EQ(TMenu::OpenLevelCount(), 1);
               EXPECT_EQ(TMenu::OpenLevelItem(0), f.File);
               EXPECT_EQ(f.Menu->BarHighlight(), 0);
               POINT p = ItemPoint(0, 1);
               headless::MouseMove(p.x, p.y);
               headless::Click(p.x, p.y);
             },
             [&] {
               EXPECT_EQ(TMenu::OpenLevelCount(), 0);
               EXPECT_EQ(f.Menu->BarHighlight(), -1);
               // A bar item without sub-items is chosen by its click.
               POINT p = BarPoint(f.Form, 2);
               headless::Click(p.x, p.y);
             }});
  Application->Run();
  EXPECT_EQ(highlight, Rgb(GetSysColor(COLOR_HIGHLIGHT)));
  // "Help" was clicked too but sends no WM_INITMENUPOPUP, as it has no popup to open.
  EXPECT_EQ(Log(), (std::vector<std::string>{"init Edit", "init File"}));
  EXPECT_EQ(f.Clicked, (std::vector<std::string>{"open Edit", "open File", "Exit", "Help"}));
  f.Form->Free();
}

TEST_F(FormsTest, MenuBarOpensByAltLetterAndF10AndWalksWithTheArrows) {
  BarFixture f;
  f.Form->SetMenu(f.Menu);
  // Gives a control the focus up front, so that the last check can tell whether it still has it
  // after several trips through menu mode.
  f.Form->SetActiveControl(f.Ctl);
  f.Form->Show();
  Pump();
  std::vector<int> seen;
  // The bar's highlight comes first, then the number of open levels and their highlights. "1, 2,
  // 1, 0" reads as: "Edit" on the bar, two levels open, "Paste" highlighted in the first and
  // "Text" in the second.
  auto note = [&] {
    seen.push_back(f.Menu->BarHighlight());
    seen.push_back(TMenu::OpenLevelCount());
    for (int l = 0; l < TMenu::OpenLevelCount(); ++l) seen.push_back(TMenu::OpenLevelHighlight(l));
  };
  // Alt stays down while the letter is pressed. Pressed and released by itself, as in a later
  // step, Alt selects the bar without dropping anything.
  auto altLetter = [](int vk) {
    headless::KeyDown(VK_MENU);
    headless::KeyPress(vk);
    headless::KeyUp(VK_MENU);
  };
  RunScript({[&] { altLetter('E'); },
             [&] {
               note();  // Edit open at "Copy"
               headless::KeyPress(VK_DOWN);
             },
             [&] { headless::KeyPress(VK_RIGHT); },  // "Paste" has sub-items
             [&] {
               note();
               headless::KeyPress(VK_RETURN);
             },
             [&] {
               note();  // menu mode over; "Text" chosen
               headless::KeyPress(VK_F10);
             },
             [&] {
               note();  // the bar selected, nothing dropped
               headless::KeyPress(VK_RIGHT);
             },
             [&] {
               note();
               headless::KeyPress(VK_DOWN);
             },
             [&] {
               note();
               headless::KeyPress(VK_RIGHT);  // a leaf: the next bar item, dropped
             },
             [&] {
               note();  // "Help" has no popup
               // Going back to "Edit" drops it at once (1, 1, 0): the bar still remembers that it
               // was showing popups, although "Help" had none to show.
               headless::KeyPress(VK_LEFT);
             },
             [&] {
               note();
               headless::KeyPress(VK_ESCAPE);  // the popup closes, the bar stays selected
             },
             [&] {
               note();
               // The first Escape left 1, 0; this second one clears the bar's highlight as well
               // and ends menu mode.
               headless::KeyPress(VK_ESCAPE);
             },
             [&] {
               note();
               headless::KeyPress(VK_MENU);  // Alt alone
             },
             [&] {
               note();
               headless::TypeText("f");  // in menu mode a letter drops its bar item
             },
             [&] {
               note();
               headless::TypeText("x");
             },
             [&] {
               note();
               altLetter('Q');  // no such bar item: the key goes on
             },
             [&] { note(); }});
  Application->Run();
  // A pair such as "0, 0" is a selected bar item with nothing dropped, while "-1, 0" means menu
  // mode is over.
  EXPECT_EQ(seen, (std::vector<int>{1, 1, 0,     //
                                    1, 2, 1, 0,  //
                                    -1, 0,       //
                                    0, 0,        //
                                    1, 0,        //
                                    1, 1, 0,     //
                                    2, 0,        //
                                    1, 1, 0,     //
                                    1, 0,        //
                                    -1, 0,       //
                                    0, 0,        //
                                    0, 1, 0,     //
                                    -1, 0,       //
                                    -1, 0}));
  // "open Edit" comes three times: from Alt+E, from Down on the selected bar, and from Left when
  // coming back from "Help".
  EXPECT_EQ(f.Clicked, (std::vector<std::string>{"open Edit", "open Paste", "Text", "open Edit", "open Edit",
                                                 "open File", "Exit"}));
  EXPECT_TRUE(f.Ctl->Focused());
  f.Form->Free();
}

TEST_F(FormsTest, MenuBarFollowsItemChanges) {
  BarFixture f;
  f.Form->SetMenu(f.Menu);
  f.Form->Show();
  Pump();
  // A copy of the place of "Edit", taken before the caption of "File" grows and pushes it to the
  // right.
  RECT before = f.Menu->BarItemRects().at(1);
  f.File->SetCaption("&File and more");
  EXPECT_GT(f.Menu->BarItemRects().at(1).left, before.left);
  // A hidden item leaves the bar: its place goes to the next one.
  f.File->SetVisible(false);
  ASSERT_EQ(f.Menu->BarItems().size(), 2u);
  EXPECT_EQ(f.Menu->BarItems()[0], f.Edit);
  // A disabled item does not drop and its accelerator does nothing.
  f.Edit->SetEnabled(false);
  EXPECT_EQ(f.Menu->FindBarHotkey('E'), -1);
  RunScript({[&] {
               // With "File" hidden, index 0 on the bar is now "Edit", the disabled item.
               POINT p = BarPoint(f.Form, 0);
               headless::Click(p.x, p.y);
             },
             [&] {
               EXPECT_EQ(TMenu::OpenLevelCount(), 0);
               // The click still selects the disabled item on the bar, so Escape is needed to
               // leave menu mode.
               EXPECT_EQ(f.Menu->BarHighlight(), 0);
               headless::KeyPress(VK_ESCAPE);
             }});
  Application->Run();
  EXPECT_TRUE(f.Clicked.empty());
  f.Form->Free();
}

TEST_F(FormsTest, PopupPaintsChecksShortCutsDisabledItemsAndTheHighlight) {
  MenuFixture f;
  auto* menu = New<TPopupMenu>(f.Form);
  TMenuItem* checked = f.Add(menu->Items(), "A");
  checked->SetChecked(true);
  f.Add(menu->Items(), "B", ShortCut('B', TShiftState{ssCtrl}));
  f.Add(menu->Items(), "C")->SetEnabled(false);
  TMenuItem* sub = f.Add(menu->Items(), "D");
  f.Add(sub, "E");
  f.Ctl->SetPopupMenu(menu);
  f.Form->Show();
  Pump();
  POINT at = Center(f.Ctl);
  // Counts the pixels of a colour in a rectangle of the level's window.
  auto count = [](int left, int top, int right, int bottom, uint32_t color) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += headless::Pixel(TMenu::OpenLevelWindow(0), x, y) == color;
    return n;
  };
  uint32_t text = Rgb(GetSysColor(COLOR_MENUTEXT)), face = Rgb(GetSysColor(COLOR_MENU));
  RunScript({[&] { headless::Click(at.x, at.y, VK_RBUTTON); },
             [&] {
               RECT r;
               GetClientRect(TMenu::OpenLevelWindow(0), &r);
               int h = TMenu::ItemHeight;
               // Row 0: a check mark in the left column.
               EXPECT_GT(count(2, 1, 22, 1 + h, text), 5);
               // Row 1: the shortcut text at the right end, beyond the short caption.
               EXPECT_GT(count(r.right / 2, 1 + h, r.right - 18, 1 + 2 * h, text), 5);
               // Row 2: greyed text, nothing in the text colour.
               int area = (r.right - 24) * h;
               EXPECT_LT(count(24, 1 + 2 * h, r.right, 1 + 3 * h, face), area - 3);
               EXPECT_EQ(count(24, 1 + 2 * h, r.right, 1 + 3 * h, text), 0);
               // Row 3: the submenu arrow at the right end.
               EXPECT_GT(count(r.right - 16, 1 + 3 * h, r.right, 1 + 4 * h, text), 5);
               // Nothing is highlighted after the right click, so the first Down lands on row 0.
               headless::KeyPress(VK_DOWN);
             },
             [&] {
               // Row 0 highlighted.
               RECT r;
               GetClientRect(TMenu::OpenLevelWindow(0), &r);
               // A point near the right end of row 0, to show that the highlight spans the row and
               // not just the caption.
               EXPECT_EQ(headless::Pixel(TMenu::OpenLevelWindow(0), r.right - 3, 3), Rgb(GetSysColor(COLOR_HIGHLIGHT)));
               headless::KeyPress(VK_ESCAPE);
             }});
  Application->Run();
  EXPECT_TRUE(f.Clicked.empty());
  f.Form->Free();
}

// A disabled item's picture is greyed as its text is; an enabled item's keeps its colours.
TEST_F(FormsTest, PopupDrawsADisabledItemsPictureGreyed) {
  MenuFixture f;
  auto* images = New<TImageList>(f.Form);
  // A plain red square, so that a greyed copy is easy to tell apart: red has unequal channels and
  // grey has equal ones.
  TBitmap* red = New<TBitmap>();
  red->SetSize(16, 16);
  red->Canvas()->Brush()->SetColor(clRed);
  red->Canvas()->FillRect(RECT{0, 0, 16, 16});
  images->Add(red, nullptr);
  // The bitmap is freed before the menu is ever painted, so the list has to draw from its own
  // copy.
  red->Free();
  auto* menu = New<TPopupMenu>(f.Form);
  menu->SetImages(images);
  f.Add(menu->Items(), "Enabled")->SetImageIndex(0);
  TMenuItem* disabled = f.Add(menu->Items(), "Disabled");
  // Both items use the same picture, which leaves the enabled state as the one cause of a
  // difference in colour.
  disabled->SetImageIndex(0);
  disabled->SetEnabled(false);
  f.Ctl->SetPopupMenu(menu);
  f.Form->Show();
  Pump();
  POINT at = Center(f.Ctl);
  RunScript({[&] { headless::Click(at.x, at.y, VK_RBUTTON); },
             [&] {
               HWND level = TMenu::OpenLevelWindow(0);
               RECT r;
               GetClientRect(level, &r);
               // Two rows share the client height less one pixel at the top and one at the bottom.
               // A height of 42 would give h = 20, with the row middles at y = 11 and y = 31.
               const int h = (r.bottom - 2) / 2;
               // The middle of each row's picture column.
               const uint32_t enabled = headless::Pixel(level, 12, 1 + h / 2);
               const uint32_t greyed = headless::Pixel(level, 12, 1 + h + h / 2);
               EXPECT_EQ(enabled, 0xFF0000u);
               // Shifts bind tighter than the mask here, so each value is one 8-bit channel.
               const uint32_t r8 = greyed >> 16 & 0xFF, g8 = greyed >> 8 & 0xFF, b8 = greyed & 0xFF;
               EXPECT_EQ(r8, g8) << std::hex << greyed;
               EXPECT_EQ(g8, b8) << std::hex << greyed;
               EXPECT_NE(greyed, Rgb(GetSysColor(COLOR_MENU))) << "the picture is there, only greyed";
               headless::KeyPress(VK_ESCAPE);
             }});
  Application->Run();
  f.Form->Free();
}

class TMenuStreamForm : public TForm {
  RTL_CLASS(TMenuStreamForm, TForm)
  RTL_PUBLISHED_DECL
public:
  using TForm::TForm;
  // These stay null until the form is streamed; loading fills them in through the published names
  // below.
  TMainMenu* MainMenu1 = nullptr;
  TMenuItem* miFile = nullptr;
  TMenuItem* miOpen = nullptr;
  TScrollBox* sbBox = nullptr;
};
RTL_DEFINE_CLASS(TMenuStreamForm)

RTL_PUBLISHED(TMenuStreamForm) {
  // The names have to match the object names in the form text, since that is how a loaded
  // component finds its field.
  field("MainMenu1", &TMenuStreamForm::MainMenu1);
  field("miFile", &TMenuStreamForm::miFile);
  field("miOpen", &TMenuStreamForm::miOpen);
  field("sbBox", &TMenuStreamForm::sbBox);
}

TEST_F(FormsTest, StreamedFormKeepsItsClientHeightUnderItsMenuBar) {
  RegisterClass(TMenuStreamForm::StaticClass());
  // "Menu = MainMenu1" stands before the object it names, so the reference can be settled only
  // once that object has been read. The client height of 200 has to survive the bar that then
  // appears.
  RegisterFormResource("TMenuStreamForm", R"(object MenuStreamForm: TMenuStreamForm
  Left = 100
  Top = 50
  Caption = 'Menus'
  ClientWidth = 300
  ClientHeight = 200
  Menu = MainMenu1
  object sbBox: TScrollBox
    Left = 0
    Top = 0
    Width = 120
    Height = 60
    BorderStyle = bsNone
    VertScrollBar.Increment = 16
  end
  object MainMenu1: TMainMenu
    object miFile: TMenuItem
      Caption = '&File'
      object miOpen: TMenuItem
        Caption = '&Open'
        ShortCut = 16463
      end
    end
  end
end
)");
  struct Unregister {
    // Done in a destructor so that the resource is also removed when an ASSERT leaves the test
    // early.
    ~Unregister() { UnregisterFormResource("TMenuStreamForm"); }
  } unregister;
  auto* form = New<TMenuStreamForm>(Application);
  // Shows that the forward reference was resolved to the very object held by the published field.
  ASSERT_EQ(form->Menu(), form->MainMenu1);
  EXPECT_EQ(form->ClientHeight(), 200);
  ASSERT_EQ(form->MainMenu1->BarItems().size(), 1u);
  EXPECT_EQ(form->miOpen->Parent(), form->miFile);
  // The number in the form text splits into 16384 for Ctrl and 79, the code of 'O': 16384 + 79 =
  // 16463.
  EXPECT_EQ(form->miOpen->ShortCut(), ShortCut('O', TShiftState{ssCtrl}));
  EXPECT_EQ(form->sbBox->VertScrollBar()->Increment(), 16);
  form->Show();
  Pump();
  // Checked again because creating the window gives the bar real space in the frame, which must
  // not come out of the streamed height.
  EXPECT_EQ(form->ClientHeight(), 200);
  EXPECT_EQ(form->ClientWidth(), 300);
  form->Free();
}

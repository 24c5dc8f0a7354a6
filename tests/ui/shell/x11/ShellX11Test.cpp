// The shell views on the real X server: another program (a second X client speaking XDND) drops a file
// on the list, which copies it into its folder; a right click shows the context menu. Screenshots of both
// are kept as PNG artifacts.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Artifacts.h"
#include "ScratchFolder.h"
#include "ShellSupport.h"
#include "UnitsEnvironment.h"
#include "X11FormsFixture.h"
#include "X11Peer.h"
#include "X11Steps.h"
#include "forms/Forms.h"
#include "forms/Menus.h"
#include "ui/shell/cxShellControls.h"
#include "ui/shell/cxShellLibrary.h"
#include "ui/shell/cxShellTreeView.h"
#include "winapi/DragDrop.h"
#include "winapi/X11Backend.h"

namespace {

using shell_test::Read;
using shell_test::Write;

// The initializer runs before main, so the environment is registered before any test starts.
// GoogleTest takes ownership of the object, so nothing here deletes it; the variable exists only
// to make the call happen, hence maybe_unused.
[[maybe_unused]] ::testing::Environment* const gUnits =
    ::testing::AddGlobalTestEnvironment(new units_test::UnitsEnvironment({&cxShellLibraryUnit}));

class ShellX11Test : public x11steps::FormsFixture {};


// Plain pointers that own nothing. Tree and List are created with Form as their owner, and the
// tests free Form alone, so none of the three may be used after that.
struct Views {
  TForm* Form;
  TcxShellTreeView* Tree;
  TcxCustomShellListView* List;
};

// Roots both views at the same folder before linking them, so they agree from the start. It
// returns right after Show without waiting for the window to reach the screen, which is why the
// tests begin with a step that waits on Shown.
Views MakeForm(const std::string& folder) {
  auto* form = New<TForm>(Application, 0);
  form->SetCaption("Folders");
  form->SetBounds(100, 80, 640, 360);
  form->Font()->SetName("DejaVu Sans");
  form->Font()->SetHeight(-11);
  auto* tree = New<TcxShellTreeView>(form);
  tree->Root()->SetBrowseFolder(bfCustomPath);
  tree->Root()->SetCustomPath(folder);
  tree->SetParent(form);
  tree->SetBounds(8, 8, 200, 300);
  auto* list = New<TcxCustomShellListView>(form);
  list->InnerListView()->SetViewStyle(vsReport);
  list->Root()->SetBrowseFolder(bfCustomPath);
  list->Root()->SetCustomPath(folder);
  list->SetParent(form);
  list->SetBounds(216, 8, 400, 300);
  tree->SetShellListView(list);
  form->Show();
  return Views{form, tree, list};
}

// Being active is only the program's own view of the window, so a pixel is also read back through
// the second client. The list ends at x 616 and y 308 in the form, which leaves the bottom right
// corner as bare form face in COLOR_BTNFACE once painted.
bool Shown(Views& v, x11peer::Peer& peer) {
  const POINT corner = v.Form->ClientToScreen(POINT{v.Form->ClientWidth() - 4, v.Form->ClientHeight() - 4});
  return GetActiveWindow() == v.Form->Handle() && peer.Pixel(corner.x, corner.y) == x11peer::Rgb(GetSysColor(COLOR_BTNFACE));
}

// Grabs from the screen through the peer, so whatever covers the window is in the picture too.
// Drawing still queued in the program must be flushed first or the picture may lack it.
void Shot(x11peer::Peer& peer, HWND window, const char* name) {
  const RECT r = x11steps::ShownArea(window);
  const int w = r.right - r.left, h = r.bottom - r.top;
  EXPECT_TRUE(x11peer::SavePng(ArtifactPath(name), peer.Grab(r.left, r.top, w, h), w, h));
}

}  // namespace

TEST_F(ShellX11Test, AnotherProgramDropsAFileOnTheList) {
  scratch::Folder here("vorn-shell-x11"), elsewhere("vorn-shell-x11-src");
  mkdir(here.File("docs").c_str(), 0755);
  Write(here.File("notes.txt"), "n");
  // Cyrillic letters and spaces have to survive the trip through the URI list, since the name is
  // later compared whole, both as a caption and as a file on disk.
  const std::string name = "Отчёт за май 2024.fbk";
  Write(elsewhere.File(name), "backup bytes");
  Views v = MakeForm(here.Path());
  x11peer::XdndSource source(display_);
  ASSERT_TRUE(source.Ok());
  std::vector<x11steps::Step> steps;
  steps.push_back({"form shown", [&] { return Shown(v, *peer_); },
                   [&] {
                     // Below the rows: the list's own folder takes it.
                     const POINT p = v.List->ClientToScreen(POINT{200, 250});
                     source.Start(p.x, p.y, CFSTR_URILIST, FileUrisFromPaths({elsewhere.File(name)}), "copy");
                   }});
  // The condition does work: each call to Step moves the source's side of the exchange forward,
  // and false means it has ended. Without this polling the drop would not proceed.
  steps.push_back({"drop finished", [&] { return !source.Step(); }, [] {}});
  steps.push_back({"list shows the file",
                   [&] {
                     // The copied file may reach the list later than the drop ends, so the rows
                     // are searched again on each poll.
                     for (int32_t i = 0; i < v.List->InnerListView()->Items()->Count(); ++i)
                       if (v.List->InnerListView()->Items()->Item(i)->Caption() == name) return true;
                     return false;
                   },
                   [&] {
                     // The peer has its own connection to the server, so the program's pending
                     // drawing is pushed out before the grab.
                     winapi::FlushX11Backend();
                     Shot(*peer_, v.Form->Handle(), "shell-x11-drop.png");
                   }});
  // The steps capture locals by reference, so they must run while those are still in scope.
  x11steps::RunSteps(steps);
  EXPECT_TRUE(source.Accepted()) << source.Error();
  EXPECT_EQ(source.FinishedAction(), "copy");
  EXPECT_EQ(Read(here.File(name)), "backup bytes");
  // The source still has its bytes, which tells a copy from a move.
  EXPECT_EQ(Read(elsewhere.File(name)), "backup bytes");
  // Freed by hand while the scratch folders still exist; they are destroyed only when the test
  // returns.
  v.Form->Free();
}

TEST_F(ShellX11Test, RightClickShowsTheContextMenu) {
  scratch::Folder here("vorn-shell-x11");
  mkdir(here.File("docs").c_str(), 0755);
  Write(here.File("notes.txt"), "n");
  Write(here.File("backup.fbk"), "b");
  Views v = MakeForm(here.Path());
  std::vector<std::string> captions;
  // Looks a row up by caption and gives a screen point on its label, 12 pixels in and halfway
  // down: a label at left 20, top 40, bottom 56 gives client point (32, 48). A missing row gives
  // (-1, -1), which the first step uses to keep waiting until the list is filled.
  auto rowPoint = [&](const char* caption) {
    TcxCustomInnerShellListView* l = v.List->InnerListView();
    for (int32_t i = 0; i < l->Items()->Count(); ++i)
      if (l->Items()->Item(i)->Caption() == caption) {
        const RECT r = l->Items()->Item(i)->DisplayRect(drLabel);
        return l->ClientToScreen(POINT{r.left + 12, (r.top + r.bottom) / 2});
      }
    return POINT{-1, -1};
  };
  std::vector<x11steps::Step> steps;
  steps.push_back({"form shown", [&] { return Shown(v, *peer_) && rowPoint("notes.txt").x >= 0; },
                   [&] {
                     const POINT p = rowPoint("notes.txt");
                     peer_->RightClick(p.x, p.y);
                   }});
  steps.push_back({"menu shown",
                   [&] {
                     // OpenLevelWindow is asked only when a level is open; until then the step
                     // just polls again.
                     HWND menu = TMenu::OpenLevelCount() > 0 ? TMenu::OpenLevelWindow(0) : nullptr;
                     if (!menu || !IsWindowVisible(menu)) return false;
                     RECT r{};
                     GetWindowRect(menu, &r);
                     winapi::FlushX11Backend();
                     // Painted on the screen: the menu's face where its first item is.
                     return peer_->Pixel(r.left + 30, r.top + 10) == x11peer::Rgb(GetSysColor(COLOR_MENU)) ||
                            peer_->Pixel(r.left + 30, r.top + 10) == x11peer::Rgb(GetSysColor(COLOR_HIGHLIGHT));
                   },
                   [&] {
                     TMenuItem* items = TMenu::OpenLevelItem(0);
                     // Captions are copied now, while the menu is open, because they are compared
                     // after it has closed.
                     for (int i = 0; i < items->Count(); ++i) captions.push_back(StripHotkey(items->Items(i)->Caption()));
                     Shot(*peer_, v.Form->Handle(), "shell-x11-context-menu-form.png");
                     RECT r{};
                     GetWindowRect(TMenu::OpenLevelWindow(0), &r);
                     // The form and the menu beside it, as the screen shows them.
                     RECT f = x11steps::ShownArea(v.Form->Handle());
                     // The menu can reach past the form, so the picture covers both: a form at
                     // (100, 80)-(740, 440) and a menu at (700, 400)-(900, 560) give 800 by 480
                     // from (100, 80).
                     UnionRect(&f, &f, &r);
                     const int w = f.right - f.left, h = f.bottom - f.top;
                     EXPECT_TRUE(x11peer::SavePng(ArtifactPath("shell-x11-context-menu.png"), peer_->Grab(f.left, f.top, w, h), w, h));
                     peer_->Key(0xFF1B, true);  // Escape closes it
                     peer_->Key(0xFF1B, false);
                   }});
  // Waits for the menu to go before the form is freed.
  steps.push_back({"menu closed", [&] { return TMenu::OpenLevelCount() == 0; }, [] {}});
  x11steps::RunSteps(steps);
  EXPECT_EQ(captions, (std::vector<std::string>{"Открыть", "-", "Копировать", "-", "Переименовать", "Удалить в корзину",
                                                "-", "Создать папку"}));
  v.Form->Free();
}

TEST_F(ShellX11Test, AnotherProgramsDragThatAsksShowsTheDropMenu) {
  scratch::Folder here("vorn-shell-x11"), elsewhere("vorn-shell-x11-src");
  mkdir(here.File("docs").c_str(), 0755);
  const std::string name = "Отчёт за июнь 2024.fbk";
  Write(elsewhere.File(name), "backup bytes");
  Views v = MakeForm(here.Path());
  x11peer::XdndSource source(display_);
  ASSERT_TRUE(source.Ok());
  std::vector<std::string> captions;
  std::vector<x11steps::Step> steps;
  steps.push_back({"form shown", [&] { return Shown(v, *peer_); },
                   [&] {
                     // The other program asks its user's choice, offering copy and move.
                     const POINT p = v.List->ClientToScreen(POINT{200, 250});
                     source.Start(p.x, p.y, CFSTR_URILIST, FileUrisFromPaths({elsewhere.File(name)}), "ask", 5,
                                  {"copy", "move"});
                   }});
  steps.push_back({"menu shown",
                   [&] {
                     // Keeps the source's side of the exchange going while the menu comes up. The
                     // result is ignored because the drop cannot finish before a choice is made.
                     source.Step();
                     HWND menu = TMenu::OpenLevelCount() > 0 ? TMenu::OpenLevelWindow(0) : nullptr;
                     return menu && IsWindowVisible(menu);
                   },
                   [&] {
                     TMenuItem* items = TMenu::OpenLevelItem(0);
                     for (int i = 0; i < items->Count(); ++i) captions.push_back(StripHotkey(items->Items(i)->Caption()));
                     winapi::FlushX11Backend();
                     RECT r{}, f{};
                     // This rectangle also places the click below: with an item height of 20 it
                     // lands 31 pixels under the menu's top, in the middle of the second row.
                     GetWindowRect(TMenu::OpenLevelWindow(0), &r);
                     f = x11steps::ShownArea(v.Form->Handle());
                     UnionRect(&f, &f, &r);
                     const int w = f.right - f.left, h = f.bottom - f.top;
                     EXPECT_TRUE(x11peer::SavePng(ArtifactPath("shell-x11-ask-drop-menu.png"), peer_->Grab(f.left, f.top, w, h), w, h));
                     // "Копировать сюда", the second item.
                     peer_->Click(r.left + 30, r.top + 1 + TMenu::ItemHeight + TMenu::ItemHeight / 2);
                   }});
  steps.push_back({"drop finished", [&] { return !source.Step(); }, [] {}});
  x11steps::RunSteps(steps);
  EXPECT_EQ(captions, (std::vector<std::string>{"Переместить сюда", "Копировать сюда", "-", "Отмена"}));
  // The status still says "ask" while the finish names the action picked in the menu, so the two
  // differ here.
  EXPECT_EQ(source.StatusAction(), "ask");
  EXPECT_EQ(source.FinishedAction(), "copy");
  EXPECT_EQ(Read(here.File(name)), "backup bytes");
  EXPECT_EQ(Read(elsewhere.File(name)), "backup bytes");
  v.Form->Free();
}

// The program's pages as a user sees them on an X server with a 1280x1000 screen of the test's own: each
// page at the window's design size (client 640x480) and filling the screen, the backup page with the
// current project highlighted (while its list has the focus and after the focus left it), and the report
// after a backup, a validation, a repair and a restore. Every picture goes to the artifacts folder; the
// highlight of the current project is read back from the screen. The page bar's quick-customize menu
// takes the pointer: its "Отчет" line, lit under the pointer, unchecked and checked again by clicks, takes
// the button off the bar and puts it back.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "DesktopPeer.h"
#include "X11AppSession.h"
#include "app/dmMain.h"
#include "forms/Graphics.h"
#include "ui/barcontrols/dxBarQuickCustomize.h"
#include "ui/bars/dxBarCommon.h"
#include "ui/editors-more/cxDBEdit.h"
#include "ui/editors/cxButtons.h"

namespace apptest {
namespace {

class PagesOnScreen : public X11AppSession {
protected:
  void SetUp() override {
    server_ = std::make_unique<desktop::PrivateXServer>(1280, 1000);
    if (server_->Display().empty()) GTEST_SKIP() << "no Xvfb of the test's own could be started";
    ASSERT_TRUE(StartSession(server_->Display().c_str()));
    Databases = Root.File("dbs");
    Others = Root.File("other");
    Backups = Root.File("bk");
    for (const String& f : {Databases, Others, Backups}) ForceDirectories(f);
    MakeSampleDatabase(Databases + "/alpha.gdb", 300);
    MakeSampleDatabase(Databases + "/beta.gdb", 200);
    MakeSampleDatabase(Databases + "/Склад учёт.gdb", 100);
    MakeSampleDatabase(Others + "/south.gdb", 10);
    ExecOwn("UPDATE OPTIONS SET EXTENSION = '*.gdb'");
    // Sorted by name the second project is "Склад", the one with three databases.
    for (const auto& [name, folder] : {std::pair<String, String>{"Архив Юг", Others}, {"Склад", Databases}})
      ExecOwn("INSERT INTO PROJECTS (ID, NAME, RSFOLDER, BKFOLDER, ISREMOTE, OPTIONSDB) VALUES (GEN_ID(PROJECTS_ID, 1), '" +
              name + "', '" + folder + "', '" + Backups + "', 'F', 'user_name=SYSDBA')");
  }
  void TearDown() override {
    X11AppSession::TearDown();
    server_.reset();
  }

  // The screen pixel near the right end of a grid row's cell, away from its text.
  uint32_t CellPixel(TcxGridDBColumn* column, int32_t row) {
    RECT r{};
    if (!CellOnScreen(column, row, r)) return 0;
    winapi::FlushX11Backend();
    return peer_->Pixel(r.right - 4, r.top + 3);
  }
  static uint32_t Screen(TColor color) { return x11peer::Rgb(static_cast<uint32_t>(ColorToRGB(color))); }

  // The steps that picture every page, named by `size`.
  std::vector<Step> EveryPage(const std::string& size) {
    auto name = [size](const char* page) { return "x11-pages-" + size + "-" + page + ".png"; };
    return {
        {"projects page", [] { return fmMain->VisiblePage() == mpProjects; },
         [this, name] {
           Shot(name("projects").c_str());
           Tap(XkF5);
         }},
        {"backup page", [] { return fmMain->VisiblePage() == mpBackup && fmMain->btBackupAll->Visible(); },
         [this, name] {
           Shot(name("backup").c_str());
           Tap(XkF7);
         }},
        {"validation page", [] { return fmMain->VisiblePage() == mpBackup && fmMain->btValidateFull->Visible(); },
         [this, name] {
           Shot(name("validation").c_str());
           Tap(XkF6);
         }},
        {"restore page", [] { return fmMain->VisiblePage() == mpRestore; },
         [this, name, size] {
           Shot(name("restore").c_str());
           // The report page by its button once, by its key the other time.
           if (size == "640x480")
             Click(ToolbarPoint(fmMain->bbReport));
           else
             Tap(XkF8);
         }},
        {"report page", [] { return fmMain->VisiblePage() == mpReport; },
         [this, name] {
           Shot(name("report").c_str());
           Tap(XkF2);
         }},
    };
  }

  std::unique_ptr<desktop::PrivateXServer> server_;
  String Databases, Others, Backups;
};

TEST_F(PagesOnScreen, EveryPageAtTheDesignSizeAndFillingTheScreenWithTheCurrentProjectAndEachRunsReport) {
  int32_t before = 0;
  uint32_t focusedRow = 0, inactiveRow = 0, otherRow = 0, restoreRow = 0;
  uint32_t selection = 1, inactive = 1, content = 1;  // the system's colours, read while the program runs
  RECT design{}, full{};
  std::vector<Step> steps = {
      {"login shown", [] { return fmLogin && fmLogin->Visible() && Top() == fmLogin->Handle(); }, [&] { Tap(XkReturn); }},
      {"main window", [] { return fmMain->Visible() && !fmLogin->Visible() && Top() == fmMain->Handle(); },
       [&] {
         GetClientRect(fmMain->Handle(), &design);
         Tap(XkF2);
       }},
  };
  for (Step& s : EveryPage("640x480")) steps.push_back(s);
  const std::vector<Step> runs = {
      {"projects page again", [] { return fmMain->VisiblePage() == mpProjects; }, [&] { Tap(XkF5); }},
      {"backup page", [] { return fmMain->VisiblePage() == mpBackup && Rows(fmMain->gBkProjectsTname) == 2; },
       [&] { Click(CellPoint(fmMain->gBkProjectsTname, RowOf(fmMain->gBkProjectsTname, "Склад"))); }},
      {"current project clicked",
       [] {
         return fmMain->Module()->qProjects->FieldByName("NAME")->AsString() == "Склад" &&
                Rows(fmMain->gDbFilesTfilename) == 3 && fmMain->gBkProjectsT->Site()->Focused();
       },
       [&] {
         selection = Screen(clHighlight);
         inactive = Screen(clBtnFace);
         content = Screen(clWindow);
         focusedRow = CellPixel(fmMain->gBkProjectsTname, RowOf(fmMain->gBkProjectsTname, "Склад"));
         otherRow = CellPixel(fmMain->gBkProjectsTname, RowOf(fmMain->gBkProjectsTname, "Архив Юг"));
         Shot("x11-pages-backup-current-project.png");
         Click(CellPoint(fmMain->gDbFilesTfilename, 0));
       }},
      {"focus in the file list", [] { return fmMain->gDbFilesT->Site()->Focused(); },
       [&] {
         inactiveRow = CellPixel(fmMain->gBkProjectsTname, RowOf(fmMain->gBkProjectsTname, "Склад"));
         Shot("x11-pages-backup-current-project-inactive.png");
         before = ReportLines();
         Click(CentreOf(fmMain->btBackupAll));
       }},
      {"backup ended", [&] { return RunEnded(before); },
       [&] {
         Shot("x11-pages-report-backup.png");
         Tap(XkF7);
       }},
      {"validation page", [] { return fmMain->VisiblePage() == mpBackup && fmMain->btValidateFull->Visible(); },
       [&] {
         before = ReportLines();
         Click(CentreOf(fmMain->btValidateFull));
       }},
      {"validation ended", [&] { return RunEnded(before); },
       [&] {
         Shot("x11-pages-report-validation.png");
         Tap(XkF7);
       }},
      // The page opens on the first project; the repair is of a database of the other one.
      {"validation page again",
       [] { return fmMain->VisiblePage() == mpBackup && fmMain->cxButton4->Visible() && Rows(fmMain->gBkProjectsTname) == 2; },
       [&] { Click(CellPoint(fmMain->gBkProjectsTname, RowOf(fmMain->gBkProjectsTname, "Склад"))); }},
      {"project of the repair",
       [] {
         return fmMain->Module()->qProjects->FieldByName("NAME")->AsString() == "Склад" &&
                Rows(fmMain->gDbFilesTfilename) == 3;
       },
       [] {}},
      CheckRow(false, "beta.gdb"),
      {"repair", [] { return true; },
       [&] {
         before = ReportLines();
         Click(CentreOf(fmMain->cxButton4));
       }},
      {"repair ended", [&] { return RunEnded(before); },
       [&] {
         Shot("x11-pages-report-repair.png");
         Tap(XkF6);
       }},
      {"backup list", [] { return fmMain->VisiblePage() == mpRestore && Rows(fmMain->gBkFilesTfilename) == 3; },
       [&] { restoreRow = CellPixel(fmMain->gBackupTNAME, 0); }},
      CheckRow(true, "alpha.gdb.gbk"),
      {"restore", [] { return true; },
       [&] {
         before = ReportLines();
         Click(CentreOf(fmMain->btBkRes));
       }},
      {"restore ended", [&] { return RunEnded(before); },
       [&] {
         Shot("x11-pages-report-restore.png");
         fmMain->SetBounds(0, 0, 1280, 1000);
         Tap(XkF2);
       }},
      {"filling the screen", [] {
         RECT r{};
         GetWindowRect(fmMain->Handle(), &r);
         return r.right - r.left == 1280 && r.bottom - r.top == 1000 && fmMain->VisiblePage() == mpProjects;
       },
       [&] {
         GetClientRect(fmMain->Handle(), &full);
         Tap(XkF2);
       }},
  };
  for (const Step& s : runs) steps.push_back(s);
  for (Step& s : EveryPage("1280x1000")) steps.push_back(s);
  steps.push_back({"projects page at the end", [] { return fmMain->VisiblePage() == mpProjects; }, [&] { Tap(XkF10); }});
  EXPECT_EQ(Run(steps), 0);
  EXPECT_EQ(design.right, 640);
  EXPECT_EQ(design.bottom, 480);
  EXPECT_GT(full.right, 1200);
  EXPECT_GT(full.bottom, 900);
  // The current project shows in the selection colour while its list has the focus, in the inactive colour
  // after the focus left; the other project shows as content. The chosen backup shows too.
  EXPECT_EQ(focusedRow, selection);
  EXPECT_EQ(inactiveRow, inactive);
  EXPECT_EQ(otherRow, content);
  EXPECT_TRUE(restoreRow == inactive || restoreRow == selection) << restoreRow;
}

// The quick-customize menu of the page bar, on the shared X server, its lines clicked with the pointer: the
// mark at the bar's end pressed, the pointer resting on "Добавить или удалить кнопки" until its menu opens
// (once going on to the menu at once, once clicking the line first, once opening the menu by a click on
// the line), the "Отчет" line lit under the pointer on the screen, and two clicks on it: the first takes the
// button off the bar, the second puts it back, the menu open all along. The button then opens its page.
class QuickCustomizeOnScreen : public X11AppSession {
protected:
  void SetUp() override {
    const char* display = std::getenv("VORN_X11_DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X server for the tests (VORN_X11_DISPLAY is not set)";
    ASSERT_TRUE(StartSession(display));
  }

  static TdxBar* PageBar() { return fmMain->dxBarManager->Bars()->Items(1); }
  static TdxBarControl* PageBarWindow() { return static_cast<TdxBarControl*>(PageBar()->GetControl()); }
  static bool Shown(TCustomdxBarControl* w) {
    return w && IsBarControlAlive(w) && w->HandleAllocated() && IsWindowVisible(w->Handle());
  }
  static TdxBarQuickControl* QuickBar() {
    TdxBarQuickControl* q = ActiveQuickControl();
    return Shown(q) ? q : nullptr;
  }
  static TdxBarItemLink* AddLine() {
    TdxBarItemLinks* links = QuickBar()->CarrierBar()->ItemLinks();
    return links->Items(links->Count() - 1);
  }
  static TCustomdxBarControl* QuickMenu() {
    TdxBarQuickControl* q = QuickBar();
    TCustomdxBarControl* w = q ? q->QuickSubItem()->ItemLinks()->BarControl() : nullptr;
    return Shown(w) ? w : nullptr;
  }
  // The menu's line of a page button, and another line of the menu.
  static TdxBarItemLink* LineOf(TdxBarItem* page) {
    TdxBarItemLinks* lines = ActiveQuickControl()->QuickSubItem()->ItemLinks();
    for (int32_t i = 0; i < lines->Count(); ++i)
      if (auto* c = dynamic_cast<TdxBarQuickCustItemControl*>(lines->Items(i)->Control());
          c && c->SourceLink() && c->SourceLink()->Item() == page)
        return lines->Items(i);
    return nullptr;
  }
  static TdxBarItemLink* ReportLink() {
    for (int32_t i = 0; i < PageBar()->ItemLinks()->Count(); ++i)
      if (PageBar()->ItemLinks()->Items(i)->Item() == fmMain->bbReport) return PageBar()->ItemLinks()->Items(i);
    return nullptr;
  }
  // The page button is on the bar: shown, with a place of its own.
  static bool ReportOnTheBar() {
    TdxBarItemLink* link = ReportLink();
    if (!link || !link->Visible() || !link->Control()) return false;
    const RECT r = link->ItemRect();
    return !IsRectEmpty(&r);
  }
  static POINT Centre(TCustomdxBarControl* w, TdxBarItemLink* link) {
    const RECT r = w->GetItemRect(link->Control());
    return w->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  static POINT Mark() {
    const RECT m = PageBarWindow()->GetMarkRect();
    return PageBarWindow()->ClientToScreen(POINT{(m.left + m.right) / 2, (m.top + m.bottom) / 2});
  }
  // The line is the menu's selection and shows so on the screen, unlike another line at the same place.
  bool Lit(TdxBarItemLink* line, TdxBarItemLink* other) {
    TCustomdxBarControl* menu = QuickMenu();
    if (!menu || !line || !other || !line->Control() || !other->Control() || menu->SelectedControl() != line->Control())
      return false;
    const RECT a = menu->GetItemRect(line->Control()), b = menu->GetItemRect(other->Control());
    const POINT pa = menu->ClientToScreen(POINT{a.right - 6, a.top + 3});
    const POINT pb = menu->ClientToScreen(POINT{b.right - 6, b.top + 3});
    winapi::FlushX11Backend();
    return peer_->Pixel(pa.x, pa.y) != peer_->Pixel(pb.x, pb.y);
  }
  void Move(POINT p) { peer_->Move(p.x, p.y); }
  // Logged in, a new project added, "q" typed at the end of its name (left unsaved), and the page bar's mark
  // clicked.
  std::vector<Step> NewProjectsNameEditedThenTheMarkClicked() {
    constexpr unsigned long XkQ = 0x71;
    return {
        {"login shown", [] { return fmLogin && fmLogin->Visible() && Top() == fmLogin->Handle(); }, [this] { Tap(XkReturn); }},
        {"projects page", [] { return fmMain->Visible() && !fmLogin->Visible() && fmMain->btProjectAdd->Visible(); },
         [this] { Click(CentreOf(fmMain->btProjectAdd)); }},
        {"new project", [] { return fmMain->edDBName->Enabled() && fmMain->edDBName->IsEditFocused(); },
         [this] {
           Tap(XkEnd);
           Tap(XkQ);
         }},
        {"its name edited", [] { return fmMain->edDBName->Text() == "Новый проектq"; }, [this] { Click(Mark()); }},
    };
  }
};

TEST_F(QuickCustomizeOnScreen, ReportLineUncheckedAndCheckedAgainByClicks) {
  std::vector<Step> steps = {
      {"login shown", [] { return fmLogin && fmLogin->Visible() && Top() == fmLogin->Handle(); }, [&] { Tap(XkReturn); }},
      {"main window with its page bar",
       [] {
         return fmMain->Visible() && !fmLogin->Visible() && Top() == fmMain->Handle() && Shown(PageBarWindow()) &&
                PageBarWindow()->HasMark() && ReportOnTheBar();
       },
       [] {}},
  };
  enum Opening { Resting, RestingThenClicking, Clicking };
  const char* const names[] = {"rest", "rest-click", "click"};
  for (const Opening how : {Resting, RestingThenClicking, Clicking}) {
    const std::string shot = std::string("x11-quick-customize-") + names[how] + ".png";
    steps.insert(steps.end(), {
        {"no menu open", [] { return !ActiveQuickControl() && !GetActiveBarControl(); }, [&] { Click(Mark()); }},
        {"quick bar open", [] { return QuickBar() && AddLine()->Control(); },
         [&, how] {
           if (how == Clicking)
             Click(Centre(QuickBar(), AddLine()));
           else
             Move(Centre(QuickBar(), AddLine()));
         }},
        {"its menu open", [] { return QuickMenu() && LineOf(fmMain->bbReport); },
         [&, how] {
           if (how == RestingThenClicking)
             Click(Centre(QuickBar(), AddLine()));
           else
             Move(Centre(QuickMenu(), LineOf(fmMain->bbReport)));
         }},
    });
    if (how == RestingThenClicking)
      steps.push_back({"the line clicked, its menu open", [] { return QuickMenu() && QuickBar()->MenusDropped(); },
                       [&] { Move(Centre(QuickMenu(), LineOf(fmMain->bbReport))); }});
    steps.insert(steps.end(), {
        {"the report line lit", [&] { return Lit(LineOf(fmMain->bbReport), LineOf(fmMain->bbProjects)); },
         [&, shot] {
           Shot(shot.c_str(), QuickMenu()->Handle());
           Click(Centre(QuickMenu(), LineOf(fmMain->bbReport)));
         }},
        {"the report button off the bar, the menu open",
         [] { return QuickMenu() && ReportLink() && !ReportLink()->Visible() && !ReportOnTheBar(); },
         [&] { Click(Centre(QuickMenu(), LineOf(fmMain->bbReport))); }},
        {"the report button back on the bar, the menu open", [] { return QuickMenu() && ReportOnTheBar(); },
         [&] { Click(Mark()); }},
    });
  }
  steps.insert(steps.end(), {
      {"menus closed", [] { return !ActiveQuickControl() && !GetActiveBarControl() && ReportOnTheBar(); },
       [&] { Click(ToolbarPoint(fmMain->bbReport)); }},
      {"report page", [] { return fmMain->VisiblePage() == mpReport; }, [&] { Tap(XkF2); }},
      {"projects page", [] { return fmMain->VisiblePage() == mpProjects; }, [&] { Tap(XkF10); }},
  });
  EXPECT_EQ(Run(steps), 0);
}

// The quick-customize menu opened by clicks (the mark, then its line) while the new project's name holds an
// unsaved edit: the menu has the keyboard until it closes, as every menu of the program does. Down lights
// its first line, Return chooses the lit one (its button leaves the bar, the menu open), Escape closes the
// menu, and the name keeps its edit (an Escape that reached it would throw the edit away).
TEST_F(QuickCustomizeOnScreen, AMenuOpenedByAClickTakesTheKeysAndLeavesTheNamesEdit) {
  constexpr unsigned long XkEscape = 0xFF1B, XkDown = 0xFF54;
  TdxBarItemLink* first = nullptr;
  String name;
  bool focused = false;
  auto lit = [&](TdxBarItemLink* line) {
    TCustomdxBarControl* menu = QuickMenu();
    return menu && line && line->Control() && menu->SelectedControl() == line->Control();
  };
  auto firstPage = [] { return ActiveQuickControl()->QuickSubItem()->ItemLinks()->Items(0); };
  std::vector<Step> steps = NewProjectsNameEditedThenTheMarkClicked();
  steps.insert(steps.end(), {
      {"quick bar open", [] { return QuickBar() && AddLine()->Control(); },
       [&] { Click(Centre(QuickBar(), AddLine())); }},
      {"its menu open", [&] { return QuickMenu() && (first = firstPage()) != nullptr; }, [&] { Tap(XkDown); }},
      {"Down lit the first line", [&] { return lit(first); }, [&] { Tap(XkReturn); }},
      {"Return took its button off the bar", [&] { return QuickMenu() && !PageBar()->ItemLinks()->Items(0)->Visible(); },
       [&] { Tap(XkReturn); }},
      {"Return put it back", [&] { return QuickMenu() && PageBar()->ItemLinks()->Items(0)->Visible(); },
       [&] { Tap(XkEscape); }},
      {"Escape closed the menu", [] { return !QuickMenu(); },
       [&] {
         name = fmMain->edDBName->Text();
         focused = fmMain->edDBName->IsEditFocused();
         Tap(XkEscape);
       }},
      {"a second Escape closed the quick bar", [] { return !ActiveQuickControl() && !GetActiveBarControl(); },
       [&] {
         // The new project is not the test's: it goes, and the program ends.
         fmMain->Module()->qProjects->Cancel();
         Tap(XkF10);
       }},
  });
  EXPECT_EQ(Run(steps), 0);
  EXPECT_EQ(name, "Новый проектq");
  EXPECT_TRUE(focused);
}

// The program closed while the quick bar hangs open from the page bar's mark: the bars go with their
// manager, the quick bar with its carrier's links, and nothing is freed twice or read once freed (the
// program crashed here as it ended).
TEST_F(QuickCustomizeOnScreen, TheProgramClosedWithTheQuickBarOpenEndsCleanly) {
  std::vector<Step> steps = {
      {"login shown", [] { return fmLogin && fmLogin->Visible() && Top() == fmLogin->Handle(); }, [&] { Tap(XkReturn); }},
      {"main window with its page bar",
       [] { return fmMain->Visible() && !fmLogin->Visible() && Top() == fmMain->Handle() && Shown(PageBarWindow()); },
       [&] { Click(Mark()); }},
      // Closed as the window manager closes it (F10 would close the quick bar first, as it closes any menu).
      {"quick bar open", [] { return QuickBar() && AddLine()->Control(); },
       [&] { PostMessage(fmMain->Handle(), WM_CLOSE, 0, 0); }},
  };
  EXPECT_EQ(Run(steps), 0);
}

// The same for the quick bar itself, keys pressed the moment the click on the mark opened it, the pointer
// still resting on the mark: Down lights its line, which opens its menu on the first line as a tool bar's
// menu line lit by a key does; Return chooses that line (its button leaves the bar) and chooses it again;
// Escape closes that menu and a second Escape the quick bar, and the name keeps its edit.
TEST_F(QuickCustomizeOnScreen, TheQuickBarOpenedByAClickTakesTheKeysBeforeThePointerLitALine) {
  constexpr unsigned long XkEscape = 0xFF1B, XkDown = 0xFF54;
  String name;
  bool focused = false;
  std::vector<Step> steps = NewProjectsNameEditedThenTheMarkClicked();
  steps.insert(steps.end(), {
      {"quick bar open", [] { return QuickBar() && AddLine()->Control(); }, [&] { Tap(XkDown); }},
      {"Down lit its line, its menu open on the first line",
       [] {
         TCustomdxBarControl* menu = QuickMenu();
         TdxBarItemLink* first = menu ? ActiveQuickControl()->QuickSubItem()->ItemLinks()->Items(0) : nullptr;
         return QuickBar() && QuickBar()->SelectedControl() == AddLine()->Control() && first && first->Control() &&
                menu->SelectedControl() == first->Control();
       },
       [&] { Tap(XkReturn); }},
      {"Return took its button off the bar", [] { return QuickMenu() && !PageBar()->ItemLinks()->Items(0)->Visible(); },
       [&] { Tap(XkReturn); }},
      {"Return put it back", [] { return QuickMenu() && PageBar()->ItemLinks()->Items(0)->Visible(); },
       [&] { Tap(XkEscape); }},
      {"Escape closed that menu", [] { return QuickBar() && !QuickMenu(); }, [&] { Tap(XkEscape); }},
      {"a second Escape closed the quick bar", [] { return !ActiveQuickControl() && !GetActiveBarControl(); },
       [&] {
         name = fmMain->edDBName->Text();
         focused = fmMain->edDBName->IsEditFocused();
         fmMain->Module()->qProjects->Cancel();
         Tap(XkF10);
       }},
  });
  EXPECT_EQ(Run(steps), 0);
  EXPECT_EQ(name, "Новый проектq");
  EXPECT_TRUE(focused);
}

}  // namespace
}  // namespace apptest

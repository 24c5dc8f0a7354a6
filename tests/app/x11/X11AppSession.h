#pragma once
// The program started in this process on an X server, every action a synthetic key or click through
// XTEST: the steps run from the program's idle time, each once its condition holds, with what the steps
// need to find their way (the screen points of controls, tool bar items and grid cells, the file list's
// checks, the window on top) and pictures of the screen written to the artifacts folder. The program has
// a folder of its own with a fresh db.gdb and keeps its window state in the test's own settings.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AppSupport.h"
#include "Artifacts.h"
#include "X11Peer.h"
#include "X11Steps.h"
#include "app/VORN.h"
#include "app/login.h"
#include "app/mainForm.h"
#include "forms/Forms.h"
#include "rtl/Files.h"
#include "rtl/Registry.h"
#include "ui/editors-more/cxMemo.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridCustomTableView.h"
#include "ui/grid/cxGridCustomViewInfo.h"
#include "ui/grid/cxGridDBTableView.h"
#include "ui/grid/cxGridTableViewInfo.h"
#include "winapi/X11Backend.h"

namespace apptest {

using Step = x11steps::Step;

// X key symbols.
inline constexpr unsigned long XkReturn = 0xFF0D, XkSpace = 0x20, XkTab = 0xFF09, XkHome = 0xFF50, XkEnd = 0xFF57,
                               XkShift = 0xFFE1, XkF2 = 0xFFBF, XkF5 = 0xFFC2, XkF6 = 0xFFC3, XkF7 = 0xFFC4,
                               XkF8 = 0xFFC5, XkF10 = 0xFFC7;

class X11AppSession : public AppTest {
protected:
  // On the X server `display`; false (and the test skipped or failed) when it cannot be reached.
  bool StartSession(const char* display) {
    display_ = display;
    AppTest::SetUp();
    ClockInstalled.reset();  // the program's own clock: the report and the backup folder carry the real time
    peer_ = std::make_unique<x11peer::Peer>(display_);
    if (!peer_->Ok()) {
      ADD_FAILURE() << "cannot open the X display " << display_;
      return false;
    }
    EXPECT_TRUE(CopyFile(TemplateOwnDatabase(), ProgramFolder + "/db.gdb", true));
    ConfigFolder = Root.File("config");
    ForceDirectories(ConfigFolder);
    SetRegistryRoot(ConfigFolder);
    return true;
  }
  void TearDown() override {
    if (!peer_) return;
    SetRegistryRoot("");
    peer_.reset();
    AppTest::TearDown();
  }

  // One start of the program as its executable starts it; the steps run from the program's idle time,
  // each once its condition holds (a step that waits too long fails the test). The exit status.
  // `beforeStart` runs once the program's units started, before the program does.
  int Run(std::vector<Step> steps, const std::function<void()>& beforeStart = nullptr) {
    EXPECT_TRUE(winapi::InstallX11Backend(display_));
    StartProgramUnits();
    if (beforeStart) beforeStart();
    size_t i = 0;
    x11steps::DriveSteps(steps, i, std::chrono::seconds(30), false, [this](size_t stuck) {
      Shot((std::string("x11-app-stuck-") + std::to_string(stuck) + ".png").c_str());
    });
    int code = -1;
    try {
      code = RunProgram(ProgramFolder);
    } catch (const Exception& e) {
      ADD_FAILURE() << "the program raised: " << e.Message();
    }
    if (Application) Application->OnIdle = nullptr;
    EXPECT_EQ(i, steps.size()) << "steps left";
    FinishProgramUnits();
    winapi::UninstallX11Backend();
    return code;
  }

  void Tap(unsigned long key) {
    peer_->Key(key, true);
    peer_->Key(key, false);
  }
  void Click(POINT p) { peer_->Click(p.x, p.y); }
  static POINT CentreOf(TControl* c) { return c->ClientToScreen(POINT{c->Width() / 2, c->Height() / 2}); }
  // The text of an edit replaced as a user does it: a click into it, Home, Shift+End, the new text, Enter.
  void Retype(TControl* edit, const String& text) {
    Click(edit->ClientToScreen(POINT{20, edit->Height() / 2}));
    TypeOver(text);
  }
  // The text of the field with the keyboard replaced: Home, Shift+End, the new text, Enter.
  void TypeOver(const String& text) {
    Tap(XkHome);
    peer_->Key(XkShift, true);
    Tap(XkEnd);
    peer_->Key(XkShift, false);
    peer_->Type(text.c_str());
    Tap(XkReturn);
  }
  // A grid cell's bounds on the screen; false (and a failure) when the row shows no such cell.
  static bool CellOnScreen(TcxGridDBColumn* column, int32_t row, RECT& bounds) {
    TcxCustomGridTableView* view = column->GridView();
    auto* info = static_cast<TcxCustomGridTableViewInfo*>(view->ViewInfo());
    TcxCustomGridRecordViewInfo* record = row >= 0 ? info->RecordsViewInfo()->Items(row) : nullptr;
    TcxCustomGridCellViewInfo* cell = record ? record->GetCellViewInfoByItem(column) : nullptr;
    if (!cell) {
      ADD_FAILURE() << "no cell of row " << row;
      return false;
    }
    const RECT r = cell->Bounds();
    const POINT topLeft = view->Site()->ClientToScreen(POINT{r.left, r.top});
    bounds = RECT{topLeft.x, topLeft.y, topLeft.x + (r.right - r.left), topLeft.y + (r.bottom - r.top)};
    return true;
  }
  // The screen point of a grid cell's centre.
  static POINT CellPoint(TcxGridDBColumn* column, int32_t row) {
    RECT r{};
    if (!CellOnScreen(column, row, r)) return POINT{0, 0};
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  static int32_t Rows(TcxGridDBColumn* column) { return column->GridView()->DataController()->GetRowCount(); }
  static int32_t RowOf(TcxGridDBColumn* column, const String& text) {
    TcxCustomDataController* dc = column->GridView()->DataController();
    for (int32_t row = 0; row < dc->GetRowCount(); ++row)
      if (dc->GetDisplayText(dc->GetRowInfo(row).RecordIndex, column->Index()) == text) return row;
    return -1;
  }
  // The check of a file list row, by file name.
  static bool Checked(const String& file) {
    TDataSet* list = fmMain->Module()->mdDbFiles;
    bool checked = false;
    TBookmark mark = list->GetBookmark();
    for (list->First(); !list->Eof(); list->Next())
      if (list->FieldByName("filename")->AsString() == file) checked = list->FieldByName("check")->AsBoolean();
    list->GotoBookmark(mark);
    list->FreeBookmark(mark);
    return checked;
  }
  // The window on top: the main form, a dialog or a message box.
  static HWND Top() { return GetActiveWindow(); }
  // A picture of the window (the one on top when none is given) as the X server shows it: the part its X
  // window shows, without the frame a window manager would draw around it.
  void Shot(const char* name, HWND window = nullptr) {
    if (!window) window = Top();
    if (!window) return;
    winapi::FlushX11Backend();
    const RECT area = x11steps::ShownArea(window);
    const int w = area.right - area.left, h = area.bottom - area.top;
    EXPECT_TRUE(x11peer::SavePng(ArtifactPath(name), peer_->Grab(area.left, area.top, w, h), w, h)) << name;
  }
  // A run started by a click has ended once its report has grown and no run goes on.
  int32_t ReportLines() const { return fmMain->meReport->Lines()->Count(); }
  bool RunEnded(int32_t before) const {
    return ReportLines() > before && !fmMain->Module()->Running() && fmMain->VisiblePage() == mpReport &&
           Top() == fmMain->Handle();
  }
  // The check of a row clicked until it shows checked (the first click may only focus the cell).
  Step CheckRow(bool backupFiles, const String& file) {
    auto state = std::make_shared<int>(0);
    auto awaited = std::make_shared<bool>(false);
    return {"row checked",
            [=, this] {
              if (Checked(file)) return true;
              TcxGridDBColumn* check = backupFiles ? fmMain->gBkFilesTcheck : fmMain->gDbFilesTcheck;
              TcxGridDBColumn* names = backupFiles ? fmMain->gBkFilesTfilename : fmMain->gDbFilesTfilename;
              // A click on the check cell opens the in-place check box and toggles it; the grid posts the
              // change at once. The click is repeated if the first one only focused the grid: once the
              // program has taken the click in (the server delivered it, the program read everything it
              // sent and has no input left to handle: this runs when its loop is idle) and the row is
              // still not checked.
              const int32_t row = RowOf(names, file);
              if (row < 0) return false;  // not listed yet
              if (*awaited && (!winapi::X11BackendSettled() || HIWORD(GetQueueStatus(QS_INPUT)) != 0)) return false;
              if (*state < 3) {
                Click(CellPoint(check, row));
                peer_->Sync();
                *awaited = true;
                ++*state;
              }
              return false;
            },
            [] {}};
  }

  const char* display_ = nullptr;
  std::unique_ptr<x11peer::Peer> peer_;
  String ConfigFolder;
};

}  // namespace apptest

// The loop in which the user drags a bar from dock to dock or out to float. A floating bar moved over a
// dock docks only after WaitForDockingTime without movement (so that passing over a dock does not make
// the bar jump); a docked bar keeps to its row until the pointer leaves the row; Ctrl held floats it.

#include <algorithm>

#include "forms/Forms.h"
#include "rtl/Assert.h"
#include "rtl/ScopeExit.h"
#include "ui/bars/dxBar.h"
#include "ui/bars/dxBarCommon.h"
#include "ui/bars/detail/dxBarState.h"

using dxbar_detail::BarState;

namespace {

bool CtrlHeld() { return (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0; }

void StopDockingTimer() {
  auto* S = dxbar_detail::BarStateOrNull();
  if (!S) return;
  if (S->DockingTimer) KillTimer(nullptr, S->DockingTimer);
  S->DockingTimer = 0;
  S->DockingManager = nullptr;
}

// The point lies in the dock's zone and, for a dock inside a nested parent, on that parent.
bool IsPointInDockZone(TdxDockControl* ADock, POINT P) {
  const RECT zone = ADock->GetDockZone();
  if (!PtInRect(&zone, P)) return false;
  if (!ADock->HandleAllocated() || !ADock->Parent() || !ADock->Parent()->Parent()) return true;
  TWinControl* parent = ADock->Parent();
  TWinControl* grand = parent->Parent();
  if (!grand->HandleAllocated() || !parent->HandleAllocated()) return true;
  POINT local = P;
  ScreenToClient(grand->Handle(), &local);
  return ChildWindowFromPoint(grand->Handle(), local) == parent->Handle();
}

void DockingTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  auto* S = dxbar_detail::BarStateOrNull();
  if (!S) return;
  TdxBarManager* manager = S->DockingManager;
  StopDockingTimer();
  if (!manager || std::find(S->Managers.begin(), S->Managers.end(), manager) == S->Managers.end()) return;
  TdxBars* bars = manager->Bars();
  TCustomdxBarControl* control = bars->DraggedControl();
  if (!control || !IsBarControlAlive(control)) return;
  POINT p{};
  GetCursorPos(&p);
  const POINT offset = bars->DragOffset();
  p.x += offset.x;
  p.y += offset.y;
  bars->SetDockingByTimerFlag(true);
  ScopeExit clear([&] { bars->SetDockingByTimerFlag(false); });
  bars->MoveDraggedBar(control, p);
}

}  // namespace

void TdxBars::FindDockAt(TdxBar* ABar, POINT AScreenPoint, TdxBarDockingStyle& AStyle, TdxDockControl*& ADock) {
  AStyle = dsNone;
  ADock = nullptr;
  if (FDragging && CtrlHeld()) return;
  for (int pass = 0; pass < 2; ++pass) {
    for (TdxBarDockingStyle style : {dsLeft, dsRight, dsTop, dsBottom}) {
      for (int32_t i = 0; i < FBarManager->GetDockControlCount(); ++i) {
        TdxDockControl* dock = FBarManager->GetDockControl(i);
        if (dock->GetDockingStyle() != style) continue;
        if (!dock->CanFocus() && !FBarManager->IsDesigning()) continue;
        if (!FBarManager->CanDock(ABar, style, dock) || !IsPointInDockZone(dock, AScreenPoint)) continue;
        AStyle = style;
        ADock = dock;
        return;
      }
    }
    if (!FDragging) return;
    // Held to its row: the pointer's own position may still be over a dock.
    AScreenPoint.x -= FDragOffset.x;
    AScreenPoint.y -= FDragOffset.y;
  }
}

void TdxBars::MoveDraggedBar(TCustomdxBarControl* ABarControl, POINT AScreenPoint) {
  // A step of the drag loop below or of its docking timer, which the loop stops when it ends.
  VORN_ASSERT(FDragging);
  TdxBar* bar = ABarControl->Bar();
  if (!bar) return;
  TdxBarDockingStyle style = dsNone;
  TdxDockControl* dock = nullptr;
  FindDockAt(bar, AScreenPoint, style, dock);
  if (!FBarManager->CanDock(bar, style, dock)) return;
  if (!FDockingByTimer && ABarControl->DockingStyle() == dsNone && dock) {
    // Wait a moment before docking a floating bar: it may only be passing over.
    StopDockingTimer();
    auto& S = BarState();
    S.DockingManager = FBarManager;
    S.DockingTimer = SetTimer(nullptr, 0, static_cast<UINT>(std::max(1, FBarManager->WaitForDockingTime())),
                              &DockingTimerProc);
    VORN_ASSERT(S.DockingTimer != 0 && S.DockingManager == FBarManager);
    style = dsNone;
    dock = nullptr;
  }
  if (style == dsNone) {
    AScreenPoint.x -= FDragOffset.x;
    AScreenPoint.y -= FDragOffset.y;
  }
  HWND window = ABarControl->HandleAllocated() ? ABarControl->Handle() : nullptr;
  if (style == ABarControl->DockingStyle() && dock == ABarControl->DockControl()) {
    if (dock) {
      dock->MoveBar(ABarControl, AScreenPoint);
    } else if (window) {
      const POINT grab = ABarControl->GetDragGrabPoint(dsNone);
      SetWindowPos(window, nullptr, AScreenPoint.x - grab.x, AScreenPoint.y - grab.y, 0, 0,
                   SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
    }
    return;
  }
  if (window)
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  if (ABarControl->DockingStyle() != dsNone) {
    RemoveFromDock(ABarControl->DockingStyle(), ABarControl->DockControl(), ABarControl);
    if (TdxBarItemLinks* links = ABarControl->ItemLinks()) links->SetRecentItemCount(-1);
  }
  if (dock) {
    ABarControl->BeginInternalChange();
    {
      ScopeExit end([&] { ABarControl->EndInternalChange(); });
      ABarControl->RecreateForDocking(style, dock);
    }
    InsertIntoDock(style, dock, AScreenPoint, ABarControl);
  } else {
    ABarControl->BeginInternalChange();
    {
      ScopeExit end([&] { ABarControl->EndInternalChange(); });
      ABarControl->RecreateForDocking(dsNone, nullptr);
    }
    const POINT grab = ABarControl->GetDragGrabPoint(dsNone);
    const SIZE size = ABarControl->CalcSize(dsNone);
    ABarControl->BeginInternalChange();
    ScopeExit end([&] { ABarControl->EndInternalChange(); });
    SetWindowPos(ABarControl->Handle(), nullptr, AScreenPoint.x - grab.x, AScreenPoint.y - grab.y,
                 size.cx + bar->GetExtraWidth(dsNone), size.cy + bar->GetExtraHeight(dsNone),
                 SWP_NOACTIVATE | SWP_NOZORDER);
  }
  // The bar takes the place its window has now (the window is there already: nothing moves again).
  bar->ChangeDocking(style, dock);
  if (ABarControl->HandleAllocated())
    SetWindowPos(ABarControl->Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void TdxBars::DragBar(TCustomdxBarControl* ABarControl) {
  TdxBar* bar = ABarControl ? ABarControl->Bar() : nullptr;
  if (!bar || !bar->IsDockable()) return;
  // One drag at a time: the loop owns the mouse capture, the offset and the docking timer.
  VORN_ASSERT(!FDragging);
  FDragging = true;
  ABarControl->SetDragging(true);
  POINT cursor{};
  GetCursorPos(&cursor);
  FDragStartStyle = ABarControl->DockingStyle();
  FDragOffset = POINT{0, 0};
  FDragGrabPoint = POINT{0, 0};
  TWinControl* owner = FBarManager->GetDragOwnerWindow();
  ScopeExit finish([&] {
    StopDockingTimer();
    if (owner && owner->HandleAllocated() && GetCapture() == owner->Handle()) ReleaseCapture();
    if (IsBarControlAlive(ABarControl)) {
      ABarControl->SetDragging(false);
      if (TdxDockControl* dock = ABarControl->DockControl(); dock && ABarControl->DockingStyle() != dsNone)
        dock->StoreBarPositions();
    }
    FDragging = false;
  });
  RECT startWindow{};
  if (ABarControl->HandleAllocated()) GetWindowRect(ABarControl->Handle(), &startWindow);
  if (TdxDockControl* dock = ABarControl->DockControl(); dock && ABarControl->DockingStyle() != dsNone) {
    // The column takes the bar's stored docked position again, whatever a layout made of it since.
    int32_t rowIndex = 0, colIndex = 0;
    POINT pos{startWindow.left, startWindow.top};
    if (dock->FindBarControl(ABarControl, rowIndex, colIndex)) {
      TdxDockCol* col = dock->GetRow(rowIndex)->GetColumn(colIndex);
      if (bar->HasDockedPosition()) col->Pos = POINT{bar->DockedLeft(), bar->DockedTop()};
      pos = dock->HandleAllocated() ? dock->ClientToScreen(col->Pos) : pos;
    }
    // The bar keeps to its row until the pointer leaves the row: the offset carries the pointer back to
    // the row's centre line.
    dock->RemoveBar(ABarControl, nullptr, false);
    const POINT centre = dock->SnapToRow(bar->Row(), bar->OneOnRow(), cursor);
    const TdxBarDockingStyle style = dock->GetDockingStyle();
    if (style == dsLeft || style == dsRight)
      FDragOffset.x = centre.x - cursor.x;
    else
      FDragOffset.y = centre.y - cursor.y;
    ABarControl->BeginInternalChange();
    {
      ScopeExit end([&] { ABarControl->EndInternalChange(); });
      dock->InsertBar(ABarControl, pos, false);
    }
    // Where the pointer holds the bar: moved within its dock, the bar keeps this point under the pointer.
    if (ABarControl->HandleAllocated()) {
      RECT window{};
      GetWindowRect(ABarControl->Handle(), &window);
      FDragGrabPoint = POINT{cursor.x - window.left, cursor.y - window.top};
    }
  }
  DispatchPendingPaintMessages();
  if (!owner || !owner->HandleAllocated()) return;
  SetCapture(owner->Handle());
  POINT last{INT32_MIN, INT32_MIN};
  MSG msg;
  while (GetCapture() == owner->Handle()) {
    const int got = GetMessage(&msg, nullptr, 0, 0);
    if (got == -1) break;
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (!IsBarControlAlive(ABarControl)) break;
    if ((msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) && msg.wParam == VK_CONTROL) {
      // Ctrl pressed or released re-evaluates the target at once.
      GetCursorPos(&msg.pt);
      msg.message = WM_MOUSEMOVE;
      msg.hwnd = nullptr;
      msg.lParam = MAKELPARAM(static_cast<WORD>(msg.pt.x), static_cast<WORD>(msg.pt.y));
      last = POINT{INT32_MIN, INT32_MIN};
    }
    if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
      // Escape ends the drag with the bar where the last step put it.
      if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) break;
      continue;
    }
    if (msg.message == WM_MOUSEMOVE) {
      POINT p{static_cast<int16_t>(LOWORD(msg.lParam)), static_cast<int16_t>(HIWORD(msg.lParam))};
      if (msg.hwnd) ClientToScreen(msg.hwnd, &p);
      if (p.x == last.x && p.y == last.y) continue;
      last = p;
      MoveDraggedBar(ABarControl, POINT{p.x + FDragOffset.x, p.y + FDragOffset.y});
      continue;
    }
    if (msg.message == WM_LBUTTONUP) break;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}


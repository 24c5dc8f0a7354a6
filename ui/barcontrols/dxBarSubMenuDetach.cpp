// Detaching: the strip above the lines of a Detachable sub-item's menu, and the drag that turns the menu
// into the floating tool bar of the sub-item's DetachingBar.

#include "forms/Forms.h"
#include "rtl/ScopeExit.h"
#include "ui/barcontrols/dxBarControls.h"
#include "ui/barcontrols/dxBarItems.h"
#include "ui/barcontrols/dxBarSubMenu.h"
#include "ui/base/cxClasses.h"
#include "ui/bars/dxBarCommon.h"

namespace {

// The pointer may wander this far from the strip before the menu comes off.
constexpr int32_t kDetachZoneMargin = 15;

TCustomdxBarSubItem* DetachableSubItemOf(TdxBarItemControl* AControl) {
  auto* sub = AControl ? dynamic_cast<TCustomdxBarSubItem*>(AControl->Item()) : nullptr;
  return sub && sub->Detachable() ? sub : nullptr;
}

// Opens the menu of AControl again, as a click on it would.
void ReopenDetachedMenu(TCustomdxBarControl* AParent, TdxBarItemControl* AControl) {
  if (!IsBarControlAlive(AParent) || !AParent->OwnsControl(AControl)) return;
  if (auto* toolbar = dynamic_cast<TdxBarControl*>(AParent)) toolbar->SetMenusDropped(true);
  AParent->SelectControl(AControl);
  if (IsBarControlAlive(AParent) && AParent->OwnsControl(AControl) && !AControl->IsActive()) AControl->Activate(true);
}

}  // namespace

bool TdxBarSubMenuControl::HasDetachStrip() {
  TCustomdxBarControl* parent = ParentBarControl();
  return parent && IsBarControlAlive(parent) && parent->OwnsControl(OwnerItemControl) &&
         DetachableSubItemOf(OwnerItemControl) != nullptr;
}

int32_t TdxBarSubMenuControl::GetDetachHeight() { return HasDetachStrip() ? GetPainter()->GetDetachCaptionHeight(this) : 0; }

RECT TdxBarSubMenuControl::GetDetachStripWindowRect() {
  if (!HasDetachStrip()) return RECT{};
  // Below the one-pixel frame, as high as the painter's strip; the painter keeps a margin around it.
  RECT r{0, 0, Width(), 1 + GetDetachHeight()};
  GetPainter()->AdjustDetachCaptionRect(this, r);
  r.bottom = r.top + TdxBarItemControlPainter::DetachStripHeight(this);
  return r;
}

RECT TdxBarSubMenuControl::GetDetachStripRect() {
  RECT r = GetDetachStripWindowRect();
  if (IsRectEmpty(&r)) return r;
  OffsetRect(&r, -1, -(1 + GetDetachHeight()));
  return r;
}

void TdxBarSubMenuControl::SetDetachHot(bool AValue) {
  if (AValue && (IsCustomizing() || GetCapture())) return;
  if (FDetachHot == AValue) return;
  FDetachHot = AValue;
  if (!HandleAllocated()) return;
  TdxBarManager* manager = BarManager();
  if (AValue) {
    StartMouseLeaveTracking(Handle());
    SetCursor(crSizeAll);
    // The hint shows beside the menu: below the pointer it would cover the first lines.
    RECT window;
    GetWindowRect(Handle(), &window);
    manager->UpdateHint(true, TranslateString(sdxBarDetachMenu), &window);
  } else {
    SetCursor(crDefault);
    if (!SelectedControl()) manager->UpdateHint(false, String());
  }
  HDC dc = GetWindowDC(Handle());
  const RECT strip = GetDetachStripWindowRect();
  GetPainter()->FillDetachCaption(this, dc, strip);
  ReleaseDC(Handle(), dc);
}

void TdxBarSubMenuControl::StartDetaching() {
  TdxBarItemControl* owner = OwnerItemControl;
  TCustomdxBarSubItem* sub = DetachableSubItemOf(owner);
  TCustomdxBarControl* parent = ParentBarControl();
  if (!sub || !parent || !IsBarControlAlive(parent)) return;
  TdxBarManager* manager = BarManager();
  sub->DoDetaching();
  if (!IsBarControlAlive(this) || !IsBarControlAlive(parent) || !parent->HandleAllocated()) return;
  const int32_t index = sub->DetachingBar();
  TdxBar* bar = index >= 0 && index < manager->Bars()->Count() ? manager->Bars()->Items(index) : nullptr;
  TCustomdxBarControl* root = GetRootToolbarControl(this);
  if (!bar || (root && root == bar->GetControl())) return;

  RECT zone = GetDetachStripWindowRect();
  RECT window;
  GetWindowRect(Handle(), &window);
  OffsetRect(&zone, window.left, window.top);
  InflateRect(&zone, kDetachZoneMargin, kDetachZoneMargin);
  const int32_t captionHeight = GetPainter()->GetCaptionHeight();
  HWND captureWindow = parent->Handle();
  SetDetachHot(false);
  // From here on this menu may be freed: the loop only touches the parent, its control and the bar.
  manager->SetDetaching(true);
  SetCapture(captureWindow);
  bool detached = false, dropped = false;
  ScopeExit done([&] {
    if (GetCapture() == captureWindow) ReleaseCapture();
    if (detached) {
      if (dropped)
        manager->CloseActiveMenus();
      else
        bar->SetVisible(false);
    }
    manager->SetDetaching(false);
  });
  POINT last;
  GetCursorPos(&last);
  auto reopen = [&] {
    if (detached) bar->SetVisible(false);
    detached = false;
    ReopenDetachedMenu(parent, owner);
  };
  MSG msg;
  for (;;) {
    if (GetCapture() != captureWindow) break;
    if (!GetMessage(&msg, nullptr, 0, 0)) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) {
      if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
        reopen();
        break;
      }
      continue;
    }
    if (msg.message == WM_LBUTTONUP) {
      dropped = true;
      break;
    }
    if (msg.message != WM_MOUSEMOVE) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
      continue;
    }
    POINT p;
    GetCursorPos(&p);
    if (p.x == last.x && p.y == last.y) continue;
    last = p;
    const bool inside = PtInRect(&zone, p);
    if (!detached) {
      if (inside) continue;
      // Off the strip: the menu closes and the bar appears under the pointer, as if held by its caption.
      if (IsBarControlAlive(parent) && parent->OwnsControl(owner)) owner->Deactivate(true);
      if (bar->DockingStyle() != dsNone) {
        bar->SetVisible(false);
        bar->SetDockingStyle(dsNone);
      }
      if (!bar->Visible()) {
        bar->SetFloatLeft(p.x - 100);
        bar->SetFloatTop(p.y - captionHeight / 2);
        bar->SetVisible(true);
      }
      detached = true;
    } else if (inside) {
      reopen();
      break;
    }
    if (TCustomdxBarControl* w = bar->GetControl(); w && w->HandleAllocated()) {
      RECT r;
      GetWindowRect(w->Handle(), &r);
      SetWindowPos(w->Handle(), nullptr, p.x - (r.right - r.left) / 2, p.y - captionHeight / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The capture stays with the parent window while the menu closes and the bar shows.
    if (GetCapture() != captureWindow && IsWindow(captureWindow)) SetCapture(captureWindow);
  }
}

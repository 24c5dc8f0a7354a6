/*
 * Supplies the non-drawing helpers of the bar code: text output, window lookup, pending-message
 * pumping, mouse-leave tracking, theme colours, registries, fonts and clip regions. The stateful
 * routines share one state object. Those that reach it through BarState() need it to exist, while
 * those that use BarStateOrNull() do nothing or answer false or null without it. Mouse-leave
 * tracking runs either on the system's TrackMouseEvent or on a polling timer whose callback ends
 * in CancelMouseLeaveTracking, so a polled window gets its WM_MOUSELEAVE from there. Brushes,
 * fonts and saved regions are plain GDI handles, replaced or freed by the routine that manages
 * them.
 */
#include "ui/bars/dxBarCommon.h"

#include <algorithm>

#include "forms/Controls.h"
#include "forms/Forms.h"
#include "rtl/ClassRegistry.h"
#include "ui/bars/detail/dxBarState.h"
#include "ui/base/cxControls.h"
#include "ui/base/dxThemeManager.h"
#include "winapi/WinCtrls.h"
#include "winapi/WinText.h"

using dxbar_detail::BarState;
using dxbar_detail::BarStateOrNull;

// ---- text ---------------------------------------------------------------------------------------------------

int DrawTextString(HDC DC, const String& S, RECT& R, UINT Format) {
  // The length is passed, so the text need not end at a null character. R is in and out: with
  // DT_CALCRECT in Format, DrawText writes the measured rectangle back into it.
  return DrawText(DC, S.c_str(), static_cast<int>(S.size()), &R, Format);
}

BOOL ExtTextOutString(HDC DC, int X, int Y, UINT Options, const RECT* R, const String& S) {
  return ExtTextOut(DC, X, Y, Options, R, S.c_str(), static_cast<UINT>(S.size()), nullptr);
}

SIZE GetTextExtentString(HDC DC, const String& S) {
  // Zeroed first, so that a call that fails without writing the size answers 0 x 0.
  SIZE size{0, 0};
  GetTextExtentPoint32(DC, S.c_str(), static_cast<int>(S.size()), &size);
  return size;
}

String RemoveAmpersands(const String& S) {
  String result;
  result.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    // "R&&D &x&" becomes "R&D x&": the second "&" is copied by the ++i below and so is not taken
    // for a mark itself, and the last one has no character after it.
    if (S[i] == '&' && i + 1 < S.size()) {
      // The mark goes; the character after it stays whatever it is (a second "&" included).
      result += S[++i];
      continue;
    }
    result += S[i];
  }
  return result;
}

void EnsureMinItemWidth(int32_t& Width) {
  if (Width < 20) Width = 20;
}

TdxBarItemVisible BooleanToItemVisible(bool B) { return B ? ivAlways : ivNever; }

// ---- windows -----------------------------------------------------------------------------------------------

TControl* FindControlFromWindow(HWND Handle) {
  // GetParent answers the owner for an owned popup window, so the walk can go on from a popup into
  // the window that owns it. A null Handle answers nullptr.
  for (HWND w = Handle; w; w = GetParent(w))
    if (TWinControl* c = FindControl(w)) return c;
  return nullptr;
}

bool IsChildWindowOf(HWND Window, HWND Parent) {
  if (!Parent) return false;
  // The walk starts at the parent, so a window is not a child of itself. Popups owned by Parent,
  // or by a window inside it, count as children too.
  for (HWND w = Window ? GetParent(Window) : nullptr; w; w = GetParent(w))
    if (w == Parent) return true;
  return false;
}

HWND FindDeepestWindowAtPoint(POINT ScreenPoint) {
  HWND w = WindowFromPoint(ScreenPoint);
  while (w) {
    POINT p = ScreenPoint;
    ScreenToClient(w, &p);
    // This call looks at direct children only, hence the loop. It answers w itself when no child
    // lies under the point, which ends the descent; disabled children are still found, only
    // invisible ones are skipped.
    HWND child = ChildWindowFromPointEx(w, p, CWP_SKIPINVISIBLE);
    if (!child || child == w) break;
    w = child;
  }
  return w;
}

RECT GetWorkAreaAtPoint(POINT P) { return GetMonitorWorkAreaAtPoint(P); }

namespace {

void DispatchPendingRange(UINT AFirst, UINT ALast) {
  MSG msg;
  // WM_QUIT comes through whatever the message range is, so it has to be handled here. WM_PAINT is
  // not removed by PM_REMOVE while its window still has an update region, so the paint loop relies
  // on the windows validating themselves.
  while (PeekMessage(&msg, nullptr, AFirst, ALast, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Posted again for the outer message loop, which would otherwise never see the request to
      // quit. Leaving the loop at once keeps this one from fetching it again.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    DispatchMessage(&msg);
  }
}

}  // namespace

void DispatchPendingMouseMessages() { DispatchPendingRange(WM_MOUSEFIRST, WM_MOUSELAST); }
void DispatchPendingPaintMessages() { DispatchPendingRange(WM_PAINT, WM_PAINT); }

// Silent on purpose. The sounds are named system events ("MenuPopup", "MenuCommand") asked for without a
// default sound: they play only where the user gave the event a sound. The desktop's sound themes here name
// such events too (menu-popup, menu-click), but the program plays no event sounds through a sound theme,
// and without one nothing is heard, as where the user gave these events none.
void PlayMenuSound(int32_t Kind) { (void)Kind; }

namespace {
bool ButtonsSwapped() { return GetSystemMetrics(SM_SWAPBUTTON) != 0; }
// The high bit tells whether the key is down now; the other bits are masked off.
bool AsyncDown(int AKey) { return (GetAsyncKeyState(AKey) & 0x8000) != 0; }
}  // namespace

// GetAsyncKeyState reports the physical buttons, so with swapped buttons the primary one is the
// right button.
bool IsPrimaryMouseButtonDown() { return AsyncDown(ButtonsSwapped() ? VK_RBUTTON : VK_LBUTTON); }
bool IsSecondaryMouseButtonDown() { return AsyncDown(ButtonsSwapped() ? VK_LBUTTON : VK_RBUTTON); }

// Layered windows: one opacity for the whole window. Fully opaque takes the layered style away again, so
// that the window paints as any other.
void SetLayeredAlpha(HWND Window, uint8_t Alpha) {
  if (!Window || !IsWindow(Window)) return;
  const auto ex = static_cast<DWORD>(GetWindowLong(Window, GWL_EXSTYLE));
  if (Alpha < 255) {
    // The style must be there first: SetLayeredWindowAttributes fails on a window that is not
    // layered.
    if (!(ex & WS_EX_LAYERED)) SetWindowLong(Window, GWL_EXSTYLE, static_cast<LONG>(ex | WS_EX_LAYERED));
    SetLayeredWindowAttributes(Window, 0, Alpha, LWA_ALPHA);
    return;
  }
  if (!(ex & WS_EX_LAYERED)) return;
  SetWindowLong(Window, GWL_EXSTYLE, static_cast<LONG>(ex & ~WS_EX_LAYERED));
  // The frame and the children are included because the whole window has to be painted afresh once
  // it is no longer layered.
  RedrawWindow(Window, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
}

// ---- mouse-leave tracking --------------------------------------------------------------------------------------

namespace {

void SendLeave(HWND AWindow) {
  // Sent, not posted: the window's handler has run by the time the caller goes on.
  if (AWindow && IsWindow(AWindow)) SendMessage(AWindow, WM_MOUSELEAVE, 0, 0);
}

// Forgets the polled window without telling it; callers that owe it a WM_MOUSELEAVE send that
// afterwards.
void StopPolling(dxbar_detail::TBarUnitState& S) {
  if (S.TrackTimer) KillTimer(nullptr, S.TrackTimer);
  S.TrackTimer = 0;
  S.TrackedWindow = nullptr;
}

void TrackTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  dxbar_detail::TBarUnitState* S = BarStateOrNull();
  // A timer message may still be delivered after tracking has stopped or the state has gone.
  if (!S || !S->TrackedWindow) return;
  POINT p;
  GetCursorPos(&p);
  // The deepest window is compared, so moving onto a child of the tracked window counts as leaving
  // it.
  if (FindDeepestWindowAtPoint(p) != S->TrackedWindow) CancelMouseLeaveTracking(S->TrackedWindow);
}

}  // namespace

bool UsesSystemMouseLeaveTracking() { return BarState().UseSystemTracking; }

void SetUsesSystemMouseLeaveTracking(bool AValue) {
  auto& S = BarState();
  if (S.UseSystemTracking == AValue) return;
  // A window being polled at the switch is dropped without a WM_MOUSELEAVE.
  StopPolling(S);
  S.UseSystemTracking = AValue;
}

void StartMouseLeaveTracking(HWND Window) {
  auto& S = BarState();
  // The system's request is used up by the WM_MOUSELEAVE it produces, so a window has to ask again
  // the next time the pointer enters it.
  if (S.UseSystemTracking) {
    TRACKMOUSEEVENT tme{};
    tme.cbSize = sizeof(tme);
    tme.dwFlags = TME_LEAVE;
    tme.hwndTrack = Window;
    TrackMouseEvent(&tme);
    return;
  }
  if (S.TrackedWindow == Window) return;
  // Only one window is polled at a time; the old one gets its WM_MOUSELEAVE before the new one is
  // recorded.
  if (S.TrackedWindow) CancelMouseLeaveTracking(S.TrackedWindow);
  S.TrackedWindow = Window;
  // Without a window the system chooses the timer's id, so the result must be kept for KillTimer.
  S.TrackTimer = SetTimer(nullptr, 0, 50, &TrackTimerProc);
}

void CancelMouseLeaveTracking(HWND Window) {
  auto& S = BarState();
  if (S.UseSystemTracking) {
    TRACKMOUSEEVENT tme{};
    tme.cbSize = sizeof(tme);
    tme.dwFlags = TME_CANCEL | TME_LEAVE;
    tme.hwndTrack = Window;
    TrackMouseEvent(&tme);
    // TME_CANCEL only withdraws the request and produces no message, so the leave is sent by hand.
    SendLeave(Window);
    return;
  }
  if (S.TrackedWindow != Window || !Window) return;
  // Stopped before the message goes out, so that a handler that starts tracking again does not
  // have its new timer killed here.
  StopPolling(S);
  SendLeave(Window);
}

bool IsMouseLeaveTracked(HWND Window) {
  auto& S = BarState();
  if (!S.UseSystemTracking) return Window && S.TrackedWindow == Window;
  TRACKMOUSEEVENT tme{};
  tme.cbSize = sizeof(tme);
  // TME_QUERY overwrites tme with the request now in force, which is why both the window and the
  // flag are checked afterwards.
  tme.dwFlags = TME_QUERY;
  tme.hwndTrack = Window;
  TrackMouseEvent(&tme);
  return tme.hwndTrack == Window && (tme.dwFlags & TME_LEAVE) != 0;
}

// ---- themes ---------------------------------------------------------------------------------------------------

int32_t GetEditThemeState(TWinControl* Control) {
  // A missing control counts as disabled, and disabled wins over read-only. The read-only style is
  // read from the window, so a control without a handle answers 1.
  if (!Control || !Control->Enabled()) return 4;  // ETS_DISABLED
  if (Control->HandleAllocated() && (GetWindowLong(Control->Handle(), GWL_STYLE) & ES_READONLY)) return 6;
  return 1;
}

TColor GetThemedEditColor(HTHEME Theme, int32_t State) {
  // Only the disabled state asks the theme for its fill; the other states use the window colour
  // even when themed.
  if (State == 4 && Theme) {
    COLORREF c;
    if (SUCCEEDED(GetThemeColor(Theme, EP_EDITTEXT, State, TMT_FILLCOLOR, &c))) return static_cast<TColor>(c);
  }
  return clWindow;
}

TColor GetThemedEditTextColor(HTHEME Theme, int32_t State) {
  COLORREF c;
  if (Theme && SUCCEEDED(GetThemeColor(Theme, EP_EDITTEXT, State, TMT_TEXTCOLOR, &c))) return static_cast<TColor>(c);
  return State == 4 ? clGrayText : clWindowText;
}

TColor GetThemedToolbarColor() {
  COLORREF c;
  HTHEME theme = OpenTheme(totToolBar);
  if (theme && SUCCEEDED(GetThemeColor(theme, 0, 0, TMT_FILLCOLOR, &c))) return static_cast<TColor>(c);
  return clBtnFace;
}

// ---- registries --------------------------------------------------------------------------------------------

void RegisterItemClass(TClass ItemClass, TClass ControlClass, bool OfferedAtDesignTime) {
  auto& S = BarState();
  // There is one record per item class. Registering again changes it in place, which keeps its
  // position and so its index in GetDesignItemClass.
  for (TRegItemRecord& r : S.ItemClasses)
    if (r.ItemClass == ItemClass) {
      r.ControlClass = ControlClass;
      r.OfferedAtDesignTime = OfferedAtDesignTime;
      return;
    }
  S.ItemClasses.push_back(TRegItemRecord{ItemClass, ControlClass, OfferedAtDesignTime});
  RegisterClass(ItemClass);
}

void UnregisterItemClass(TClass ItemClass) {
  auto& S = BarState();
  auto it = std::find_if(S.ItemClasses.begin(), S.ItemClasses.end(),
                         [&](const TRegItemRecord& r) { return r.ItemClass == ItemClass; });
  // A class that was never registered is left alone in the streamer's list as well.
  if (it == S.ItemClasses.end()) return;
  S.ItemClasses.erase(it);
  UnRegisterClass(ItemClass);
}

int32_t GetDesignItemClassCount() {
  const auto& list = BarState().ItemClasses;
  return static_cast<int32_t>(
      std::count_if(list.begin(), list.end(), [](const TRegItemRecord& r) { return r.OfferedAtDesignTime; }));
}

TClass GetDesignItemClass(int32_t N) {
  // N is lowered only at offered records. With A offered, B not and C offered, N = 1 passes A,
  // skips B and answers C. An N out of range answers nullptr.
  for (const TRegItemRecord& r : BarState().ItemClasses)
    if (r.OfferedAtDesignTime && N-- == 0) return r.ItemClass;
  return nullptr;
}

const TRegItemRecord* FindRegItemRecord(TClass ItemClass) {
  for (const TRegItemRecord& r : BarState().ItemClasses)
    if (r.ItemClass == ItemClass) return &r;
  return nullptr;
}

void AddBarControl(TCustomdxBarControl* ABarControl) { BarState().BarControls.push_back(ABarControl); }

void RemoveBarControl(TCustomdxBarControl* ABarControl) {
  dxbar_detail::TBarUnitState* S = BarStateOrNull();
  if (!S) return;
  auto& list = S->BarControls;
  list.erase(std::remove(list.begin(), list.end(), ABarControl), list.end());
  // Keeps GetActiveBarControl from answering a window that has left the list.
  if (S->ActiveBarControl == ABarControl) S->ActiveBarControl = nullptr;
}

bool IsBarControlAlive(const TObject* ABarControl) {
  dxbar_detail::TBarUnitState* S = BarStateOrNull();
  if (!S || !ABarControl) return false;
  // Only the address is compared and the object is not touched, so a pointer to a window already
  // freed may be asked about.
  return std::find(S->BarControls.begin(), S->BarControls.end(), ABarControl) != S->BarControls.end();
}

int32_t BarControlCount() { return static_cast<int32_t>(BarState().BarControls.size()); }
// A negative Index turns into a huge size_t and fails the range check of at().
TCustomdxBarControl* BarControls(int32_t Index) { return BarState().BarControls.at(static_cast<size_t>(Index)); }

bool MenusExpanded() {
  auto* S = dxbar_detail::BarStateOrNull();
  return S && S->MenusExpanded;
}

void SetMenusExpanded(bool AValue) {
  if (auto* S = dxbar_detail::BarStateOrNull()) S->MenusExpanded = AValue;
}

TCustomdxBarControl* GetActiveBarControl() {
  dxbar_detail::TBarUnitState* S = BarStateOrNull();
  return S ? S->ActiveBarControl : nullptr;
}

void SetActiveBarControl(TCustomdxBarControl* AValue) { BarState().ActiveBarControl = AValue; }

TCustomdxBarControl* GetRootBarControl(TCustomdxBarControl* ABarControl) {
  TCustomdxBarControl* c = ABarControl;
  while (c && c->ParentBarControl() && !c->ParentBarControl()->IsDestroying()) c = c->ParentBarControl();
  return c;
}

TCustomdxBarControl* GetRootToolbarControl(TCustomdxBarControl* ABarControl) {
  TCustomdxBarControl* root = GetRootBarControl(ABarControl);
  return root && root->Bar() ? root : nullptr;
}

bool IsVerticalToolbar(TCustomdxBarControl* ABarControl) {
  return ABarControl && ABarControl->Bar() &&
         (ABarControl->DockingStyle() == dsLeft || ABarControl->DockingStyle() == dsRight);
}

bool IsRotatedVerticalToolbar(TCustomdxBarControl* ABarControl) {
  // IsVerticalToolbar has already made sure that Bar() is not null.
  return IsVerticalToolbar(ABarControl) && ABarControl->Bar()->RotateWhenVertical();
}

bool IsAnyPopupMenuShowing() {
  dxbar_detail::TBarUnitState* S = BarStateOrNull();
  if (!S) return false;
  for (TdxBarManager* m : S->Managers)
    for (int32_t i = 0; i < m->PopupMenuCount(); ++i)
      if (m->PopupMenus(i)->IsShowing()) return true;
  return false;
}

// ---- shared values ----------------------------------------------------------------------------------------

int32_t ScreenColorDepth() { return BarState().ScreenDepth; }

void RefreshScreenDepth() {
  HDC dc = GetDC(nullptr);
  BarState().ScreenDepth = GetDeviceCaps(dc, BITSPIXEL);
  ReleaseDC(nullptr, dc);
}

HBRUSH CheckeredBrush() { return BarState().CheckeredBrush; }

void RecreateCheckeredBrush() {
  auto& S = BarState();
  // Handles obtained from CheckeredBrush() before this call are dead after it, so painters should
  // fetch the brush anew.
  if (S.CheckeredBrush) DeleteObject(S.CheckeredBrush);
  TBitmap pattern;
  pattern.SetSize(8, 8);
  const COLORREF face = GetSysColor(COLOR_BTNFACE), light = GetSysColor(COLOR_BTNHIGHLIGHT);
  // COLORREF keeps red in the low byte, the bitmap rows in the high one: RGB(255, 128, 0) is
  // 0x0080FF and becomes 0xFF8000.
  auto pixel = [](COLORREF c) {
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | uint32_t(GetBValue(c));
  };
  for (int32_t y = 0; y < 8; ++y) {
    uint32_t* row = pattern.ScanLine(y);
    for (int32_t x = 0; x < 8; ++x) row[x] = pixel((x % 2) == (y % 2) ? face : light);
  }
  // The brush keeps its own copy of the pattern, so the bitmap may go when the function returns.
  S.CheckeredBrush = CreatePatternBrush(pattern.Handle());
}

TColor GetNearestScreenColor(TColor Color) {
  HDC dc = GetDC(nullptr);
  COLORREF c = GetNearestColor(dc, ColorToRGB(Color));
  ReleaseDC(nullptr, dc);
  return static_cast<TColor>(c);
}

// ---- fonts -------------------------------------------------------------------------------------------------------

void MakeDerivedFont(TFont* AFont, HFONT& AHandle, bool AScaled) {
  // The caller owns AHandle and must not have it selected in a device context here. It has to be
  // null or a valid font on entry.
  if (AHandle) DeleteObject(AHandle);
  AHandle = nullptr;
  LOGFONT lf = AFont->LogFont();
  if (AScaled) {
    LOGFONT title{};
    SystemParametersInfo(SPI_GETICONTITLELOGFONT, sizeof(title), &title, 0);
    // Heights are negative character heights: -9 gives -11, -12 stays. A positive height, or the
    // zero left when the query fails, gives -11 too.
    lf.lfHeight = title.lfHeight >= -10 ? -11 : title.lfHeight;
  }
  AHandle = CreateFontIndirect(&lf);
}

// ---- clip regions ------------------------------------------------------------------------------------------

HRGN SaveCurrentClipRegion(HDC DC, bool& AHadRegion) {
  // GetClipRgn fills an existing region, so an empty one is made first. The caller passes the
  // result to RestoreSavedClipRegion once, which frees it.
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  AHadRegion = GetClipRgn(DC, rgn) == 1;
  if (!AHadRegion) {
    DeleteObject(rgn);
    return nullptr;
  }
  return rgn;
}

void RestoreSavedClipRegion(HDC DC, HRGN ARegion, bool AHadRegion) {
  // The device context takes a copy, so the region can be deleted right after. A null region
  // removes the clipping altogether.
  SelectClipRgn(DC, AHadRegion ? ARegion : nullptr);
  if (ARegion) DeleteObject(ARegion);
}

// Despite the name this can only narrow the clip region, so widening it again takes a region saved
// beforehand.
void AddClipRect(HDC DC, const RECT& R) { IntersectClipRect(DC, R.left, R.top, R.right, R.bottom); }

void ExcludeRectFromRegion(HRGN ARegion, const RECT& R) {
  HRGN cut = CreateRectRgnIndirect(&R);
  CombineRgn(ARegion, ARegion, cut, RGN_DIFF);
  DeleteObject(cut);
}

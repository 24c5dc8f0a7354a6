// The hint of the bars: one window for the process, shown after the pointer rested on an item for a second,
// hidden after ten seconds, and shown at once for the next item while it shows or shortly after it went.

#include <algorithm>

#include "forms/Forms.h"
#include "forms/Menus.h"
#include "rtl/ScopeExit.h"
#include "ui/bars/dxBarCommon.h"
#include "ui/bars/detail/dxBarState.h"

using dxbar_detail::BarState;
using dxbar_detail::BarStateOrNull;

namespace {

// All three are milliseconds for SetTimer. The first two take turns in the one HintTimer slot,
// while the third runs in QuickHintTimer.
constexpr UINT kFirstHintDelay = 1000;
constexpr UINT kHintHideDelay = 10000;
constexpr UINT kQuickHintWindow = 400;
// The hint sits this far below the cursor, or this far above it when there is no room below.
constexpr int32_t kHintCursorOffset = 20;

// The pointer is looked up by address before it is dereferenced, so a manager that has left the
// list is not touched.
bool IsManagerAlive(TdxBarManager* AManager) {
  auto* S = BarStateOrNull();
  return S && AManager && std::find(S->Managers.begin(), S->Managers.end(), AManager) != S->Managers.end() &&
         !AManager->IsBeingDestroyed();
}

// KillTimer leaves a WM_TIMER that is already queued, so a call with an outdated id is dropped
// here. The timer is killed before ShowHintNow, because that call puts the hide timer in the same
// slot.
void HintTimerProc(HWND, UINT, UINT_PTR AId, DWORD) {
  auto* S = BarStateOrNull();
  if (!S || AId != S->HintTimer) return;
  TdxBarManager* manager = S->HintTimerManager;
  if (!IsManagerAlive(manager)) return;
  const bool hides = S->HintTimerHides;
  manager->KillHintTimer();
  if (hides)
    manager->UpdateHint(false, String());
  else
    manager->ShowHintNow();
}

// Windows timers repeat, so the first tick kills this one. From then on a new hint waits the full
// first delay again.
void QuickHintTimerProc(HWND, UINT, UINT_PTR AId, DWORD) {
  auto* S = BarStateOrNull();
  if (!S || AId != S->QuickHintTimer) return;
  KillTimer(nullptr, S->QuickHintTimer);
  S->QuickHintTimer = 0;
  S->QuickHint = false;
}

// A new timer replaces the one that is waiting, so a pending show and a pending hide never
// coexist. AHides tells HintTimerProc which of the two to do.
void StartHintTimer(TdxBarManager* AManager, UINT AElapse, bool AHides) {
  auto& S = BarState();
  if (S.HintTimer) KillTimer(nullptr, S.HintTimer);
  S.HintTimer = SetTimer(nullptr, 0, AElapse, &HintTimerProc);
  S.HintTimerManager = S.HintTimer ? AManager : nullptr;
  S.HintTimerHides = AHides;
}

void HideBarHint() {
  TdxBarHintWindow* w = BarHintWindow();
  if (w && w->HandleAllocated() && IsWindowVisible(w->Handle())) ShowWindow(w->Handle(), SW_HIDE);
}

// The short hint: the part before the first "|".
String ShortPartOfHint(const String& AHint) {
  // "Save|Saves the file" gives "Save", a hint without a bar is returned whole, and one that
  // starts with a bar gives an empty string.
  const size_t bar = AHint.find('|');
  return bar == String::npos ? AHint : AHint.substr(0, bar);
}

// The selected control when its window is not in menu or keyboard mode: item hints show only then.
TdxBarItemControl* HintControlOf(TdxBarManager* AManager) {
  TdxBarItemControl* control = AManager->SelectedControl();
  if (!control || !control->Parent() || !IsBarControlAlive(control->Parent()) || control->Parent()->Active())
    return nullptr;
  return control;
}

}  // namespace

// ---- the window ------------------------------------------------------------------------------------------------

TdxBarHintWindow::TdxBarHintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  SetColor(clInfoBk);
  Canvas()->Brush()->SetStyle(bsClear);
}

// Resetting the handle makes repeated calls harmless: this runs before each show and again when
// the window is destroyed.
void TdxBarHintWindow::FreeFontHandle() {
  if (FFontHandle) DeleteObject(FFontHandle);
  FFontHandle = nullptr;
}

// The base class fills Params first, so these values must be set after it. The result is a
// disabled popup without a parent that stays above normal windows.
void TdxBarHintWindow::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.Style = static_cast<DWORD>(WS_POPUP | WS_DISABLED);
  Params.ExStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
  Params.WindowClass.style = CS_SAVEBITS;
  Params.WndParent = nullptr;
}

void TdxBarHintWindow::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    // Hit tests pass through to the window beneath, so the hint does not take the mouse from the
    // item under it.
    case WM_NCHITTEST:
      Message.Result = HTTRANSPARENT;
      return;
    case WM_DESTROY:
      TCustomControl::WndProc(Message);
      return;
    case WM_NCDESTROY:
      TCustomControl::WndProc(Message);
      FreeFontHandle();
      return;
    default:
      TCustomControl::WndProc(Message);
  }
}

// The font must be settled before the text is measured, and the size must be known before the
// window can be placed within the work area.
void TdxBarHintWindow::ShowHintAt(POINT P, const String& AText, TdxBarManager* AManager,
                                  const RECT& AKeepClear) {
  SetText(AText);
  // The font: the system's status font, or the manager's own.
  FreeFontHandle();
  // A non-null FFontHandle takes precedence over Font() both in measuring here and in Paint.
  if (AManager && AManager->UseSystemFont()) {
    NONCLIENTMETRICS metrics{};
    metrics.cbSize = sizeof(metrics);
    if (SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0) &&
        metrics.lfStatusFont.lfFaceName[0]) {
      FFontHandle = CreateFontIndirect(&metrics.lfStatusFont);
    } else {
      Font()->SetSize(8);
    }
  } else if (AManager) {
    Font()->Assign(AManager->Font());
  }
  Font()->SetColor(static_cast<TColor>(GetSysColor(COLOR_INFOTEXT)));
  SetColor(Application ? Application->HintColor() : clInfoBk);
  HandleNeeded();

  const RECT work = GetWorkAreaAtPoint(P);
  // The work area's width is the limit at which DT_WORDBREAK wraps. DT_CALCRECT draws nothing and
  // only changes this rectangle to fit the text.
  RECT measure{0, 0, work.right - work.left, 0};
  HDC dc = GetDC(Handle());
  HGDIOBJ old = SelectObject(dc, FFontHandle ? static_cast<HGDIOBJ>(FFontHandle) : Font()->Handle());
  DrawText(dc, AText.c_str(), -1, &measure, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(Handle(), dc);
  // Three pixels on each side: a text of 100 by 13 gets a window of 106 by 19, and Paint starts it
  // at 3, 3.
  const int32_t width = measure.right - measure.left + 6, height = measure.bottom - measure.top + 6;

  int32_t left = P.x, top = P.y;
  if (!IsRectEmpty(&AKeepClear)) {
    // Beside the window it must not cover, at the pointer's height: right of it, or left when there is no
    // room on the right.
    top = P.y - kHintCursorOffset;
    left = AKeepClear.right + 2;
    // With a kept-clear window from 500 to 700, a hint 150 wide and a work area ending at 800, 702
    // + 150 is too far right, so left becomes 500 - 2 - 150 = 348.
    if (left + width > work.right) left = AKeepClear.left - 2 - width;
  }
  if (left + width > work.right) left = work.right - width;
  // For the usual place below the cursor, P.y already includes the offset. With the cursor at
  // 1000, P.y is 1020, and a height of 19 gives top 981, so the hint ends level with the cursor.
  if (top + height > work.bottom) top = P.y - height - kHintCursorOffset;
  // The left and top limits come last, so a hint larger than the work area keeps its beginning
  // visible.
  left = std::max(left, static_cast<int32_t>(work.left));
  top = std::max(top, static_cast<int32_t>(work.top));
  SetBounds(left, top, width, height);
  Invalidate();
  // SWP_NOACTIVATE leaves the focus where the user is working.
  SetWindowPos(Handle(), HWND_TOPMOST, left, top, 0, 0, SWP_NOACTIVATE | SWP_NOSIZE | SWP_SHOWWINDOW);
}

void TdxBarHintWindow::Paint() {
  HDC dc = Canvas()->Handle();
  RECT r = ClientRect();
  FillRect(dc, &r, Canvas()->Brush()->Handle());
  DrawEdge(dc, &r, BDR_RAISEDOUTER, BF_RECT);
  // One pixel for the edge and two of padding, matching the 6 that ShowHintAt adds. The font
  // choice must match as well, or the lines would wrap differently from what was measured.
  InflateRect(&r, -1, -1);
  r.left += 2;
  r.top += 2;
  HGDIOBJ old = SelectObject(dc, FFontHandle ? static_cast<HGDIOBJ>(FFontHandle) : Font()->Handle());
  SetTextColor(dc, ColorToRGB(Font()->Color()));
  SetBkMode(dc, TRANSPARENT);
  const String text = Text();
  DrawText(dc, text.c_str(), -1, &r, DT_WORDBREAK | DT_NOPREFIX | DT_NOCLIP);
  SelectObject(dc, old);
}

TdxBarHintWindow* BarHintWindow() {
  auto* S = BarStateOrNull();
  return S ? S->HintWindow : nullptr;
}

bool IsBarHintVisible() {
  TdxBarHintWindow* w = BarHintWindow();
  return w && w->HandleAllocated() && IsWindowVisible(w->Handle());
}

// ---- the manager's side ---------------------------------------------------------------------------------------

void TdxBarManager::KillHintTimer() {
  // The slot is shared by the process, so this stops a pending show or hide whichever manager
  // started it. The stored text and HintMode stay as they are.
  auto* S = BarStateOrNull();
  if (!S || !S->HintTimer) return;
  KillTimer(nullptr, S->HintTimer);
  S->HintTimer = 0;
  S->HintTimerManager = nullptr;
}

void TdxBarManager::StopQuickHintTimer() {
  auto* S = BarStateOrNull();
  if (!S) return;
  if (S->QuickHintTimer) KillTimer(nullptr, S->QuickHintTimer);
  S->QuickHintTimer = 0;
  S->QuickHint = false;
}

// Records what should be shown, then shows it at once, starts the wait or hides the window. A
// request to hide does nothing while HintMode is already off.
void TdxBarManager::UpdateHint(bool AShow, const String& AText, const RECT* AKeepClear) {
  auto* S = BarStateOrNull();
  if (!S || IsBeingDestroyed() || IsCustomizing() || !FShowHint || (!AShow && !S->HintMode)) return;
  S->HintMode = AShow;
  S->HintText = AText;
  // The rectangle is copied because the hint may appear only after the delay. Without one, the
  // empty rectangle selects the place below the cursor.
  S->HintKeepClear = AKeepClear ? *AKeepClear : RECT{};
  const bool wanted = AShow && (HintControlOf(this) || !AText.empty());
  KillHintTimer();
  if (wanted) {
    if (IsBarHintVisible() || S->QuickHint)
      ShowHintNow();
    else
      StartHintTimer(this, kFirstHintDelay, false);
    return;
  }
  if (!IsBarHintVisible()) return;
  HideBarHint();
  // The pointer went on to something without a hint: for the next 400 ms another item's hint
  // appears without delay. A plain hide request opens no such period.
  if (AShow) {
    if (S->QuickHintTimer) KillTimer(nullptr, S->QuickHintTimer);
    S->QuickHintTimer = SetTimer(nullptr, 0, kQuickHintWindow, &QuickHintTimerProc);
    S->QuickHint = true;
  }
}

// Explicit text wins over the selected control's hint. The control may then be null, so each later
// use of it is guarded by explicitText being empty.
void TdxBarManager::ShowHintNow() {
  auto* S = BarStateOrNull();
  if (!S || !S->HintWindow) return;
  const String explicitText = S->HintText;
  TdxBarItemControl* control = HintControlOf(this);
  if (!control && explicitText.empty()) return;
  POINT cursor;
  GetCursorPos(&cursor);
  if (explicitText.empty()) {
    // The pointer must still rest on the control the hint is for.
    TCustomdxBarControl* bar = control->Parent();
    if (!bar->HandleAllocated() || bar->GetItemControlAt(bar->ScreenToClient(cursor)) != control) return;
  }
  const POINT at{cursor.x, cursor.y + kHintCursorOffset};
  String text = explicitText.empty() ? ShortPartOfHint(control->GetHint()) : explicitText;
  // Going through UpdateHint also takes down a hint still showing for the previous item. Explicit
  // text is not subject to the disabled-item check.
  if (text.empty() || (explicitText.empty() && !control->GetEnabled() && !FShowHintForDisabledItems)) {
    UpdateHint(false, String());
    return;
  }
  if (explicitText.empty() && (FShowShortCutInHint || (Application && Application->HintShortCuts()))) {
    const String shortCut = ShortCutToText(control->GetShortCut());
    // For example "Save" becomes "Save (Ctrl+S)".
    if (!shortCut.empty()) text += " (" + shortCut + ")";
  }
  S->HintWindow->ShowHintAt(at, text, this, S->HintKeepClear);
  // The slot that timed the wait now times the hiding, and each new show starts the ten seconds
  // again.
  StartHintTimer(this, kHintHideDelay, true);
}

// ---- made and freed with the managers ------------------------------------------------------------------------

void CreateBarHintWindow() {
  auto& S = BarState();
  // The window is made without an owner, so it lives until FreeBarHintWindow frees it. Further
  // calls keep the existing one.
  if (!S.HintWindow) S.HintWindow = New<TdxBarHintWindow>(nullptr);
}

void CancelBarHint() {
  auto* S = BarStateOrNull();
  if (!S) return;
  // HintTimer runs both while a hint is awaited and while it shows, so this one test covers both
  // cases.
  if (S->HintTimer) {
    KillTimer(nullptr, S->HintTimer);
    S->HintTimer = 0;
    S->HintTimerManager = nullptr;
    HideBarHint();
    S->HintMode = false;
  }
  if (S->QuickHintTimer) KillTimer(nullptr, S->QuickHintTimer);
  S->QuickHintTimer = 0;
  S->QuickHint = false;
}

void FreeBarHintWindow() {
  auto* S = BarStateOrNull();
  if (!S) return;
  if (S->HintTimer) KillTimer(nullptr, S->HintTimer);
  if (S->QuickHintTimer) KillTimer(nullptr, S->QuickHintTimer);
  S->HintTimer = S->QuickHintTimer = 0;
  S->HintTimerManager = nullptr;
  S->QuickHint = S->HintMode = false;
  S->HintText.clear();
  if (S->HintWindow) {
    TdxBarHintWindow* w = S->HintWindow;
    // The shared pointer is cleared before Free, so anything that calls BarHintWindow during the
    // destruction gets null and not a half-destroyed window.
    S->HintWindow = nullptr;
    w->Free();
  }
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TdxBarHintWindow)

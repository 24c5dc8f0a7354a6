#include "ui/base/cxControls.h"

#include <algorithm>
#include <vector>

#include "forms/Forms.h"
#include "forms/Graphics.h"
#include "forms/ImgList.h"
#include "forms/Menus.h"
#include "rtl/FormatSettings.h"
#include "rtl/ObjLinks.h"
#include "rtl/TypInfo.h"
#include "ui/base/detail/cxControlsState.h"
#include "winapi/UtilWindow.h"

// ---- the shared timer window -------------------------------------------------------------------------

// One hidden window delivers the ticks of every TcxTimer. It knows the live timers, so a tick that was
// queued for a timer freed since is dropped instead of reaching freed memory.
class TcxTimerWindow {
public:
  HWND Handle() {
    // A window system restarted under us (tests do so between cases) leaves a dead handle behind.
    if (FHandle && !IsWindow(FHandle)) FHandle = nullptr;
    if (!FHandle) FHandle = AllocateHWnd(TWndMethod([this](TMessage& m) { WndProc(m); }));
    return FHandle;
  }
  // The handle as it is, without making one.
  HWND ExistingHandle() const { return FHandle; }
  void Attach(TcxTimer* timer) {
    if (std::find(FTimers.begin(), FTimers.end(), timer) == FTimers.end()) FTimers.push_back(timer);
  }
  void Detach(TcxTimer* timer) { FTimers.erase(std::remove(FTimers.begin(), FTimers.end(), timer), FTimers.end()); }
  void Destroy() {
    if (FHandle && IsWindow(FHandle)) DeallocateHWnd(FHandle);
    FHandle = nullptr;
  }

private:
  void WndProc(TMessage& m) {
    if (m.Msg == WM_TIMER) {
      for (TcxTimer* timer : FTimers)
        if (timer->TimerID() == static_cast<UINT_PTR>(m.WParam)) {
          timer->Elapsed();  // may free the timer; nothing of it is touched afterwards
          return;
        }
      return;
    }
    m.Result = DefWindowProc(FHandle, m.Msg, m.WParam, m.LParam);
  }

  HWND FHandle = nullptr;
  std::vector<TcxTimer*> FTimers;
};

using cx_detail::ControlsState;

TUnitState<cx_detail::TcxControlsState> cx_detail::ControlsState;

namespace {
TcxTimerWindow* GetTimerWindow() {
  TcxTimerWindow*& window = ControlsState->TimerWindow;
  if (!window) window = new TcxTimerWindow;
  return window;
}

// The timer window when the unit runs and has one.
TcxTimerWindow* ExistingTimerWindow() {
  cx_detail::TcxControlsState* st = ControlsState.Get();
  return st ? st->TimerWindow : nullptr;
}
}  // namespace

RTL_PUBLISHED(TcxTimer) {
  prop("Enabled", &TcxTimer::Enabled, &TcxTimer::SetEnabled).Default(true);
  prop("Interval", &TcxTimer::Interval, &TcxTimer::SetInterval).Default(1000);
  event("OnTimer", &TcxTimer::OnTimer, &TcxTimer::SetOnTimer);
}

void TcxTimer::BeforeDestruction() {
  Stop();
  if (TcxTimerWindow* window = ExistingTimerWindow()) window->Detach(this);
  inherited::BeforeDestruction();
}

void TcxTimer::SetEnabled(bool Value) {
  FEnabled = Value;
  Restart();
}

void TcxTimer::SetInterval(int32_t AValue) {
  // A negative interval would wrap to an endless one: kept out like 0.
  if (AValue <= 0 || AValue == FInterval) return;
  FInterval = AValue;
  Restart();
}

void TcxTimer::SetOnTimer(TNotifyEvent Value) {
  FOnTimer = std::move(Value);
  Restart();
}

void TcxTimer::Elapsed() {
  TNotifyEvent handler = FOnTimer;  // the handler may free this timer
  if (handler) handler(this);
}

void TcxTimer::Stop() {
  if (!FRunning) return;
  if (TcxTimerWindow* window = ExistingTimerWindow()) KillTimer(window->ExistingHandle(), TimerID());
  FRunning = false;
}

void TcxTimer::Restart() {
  Stop();
  if (!FEnabled || FRunning || !FOnTimer) return;
  TcxTimerWindow* window = GetTimerWindow();
  window->Attach(this);
  FRunning = SetTimer(window->Handle(), TimerID(), static_cast<UINT>(FInterval), nullptr) != 0;
}

// ---- mouse tracking ----------------------------------------------------------------------------------

namespace {

const void* Identity(IcxMouseTrackingCaller* ACaller) { return ACaller ? dynamic_cast<const void*>(ACaller) : nullptr; }

}  // namespace

// The check runs every 10 ms while the pointer moves. A check that finds the pointer where the one before
// found it lets the timer rest: an idle program wakes for nothing while the pointer stays over a tracked
// control. Any mouse message the thread takes wakes the resting entries, and so does the pointer's leaving
// the window it rests on (the window is asked to be told, WM_MOUSELEAVE), also for another program's window.
class cx_detail::TMouseTrackingTimer : public TcxTimer {
  RTL_CLASS(TMouseTrackingTimer, TcxTimer)
public:
  TMouseTrackingTimer(TWinControl* AControl, const RECT& ABounds, IcxMouseTrackingCaller* ACaller)
      : TcxTimer(nullptr), FCaller(ACaller), FControl(AControl), FBounds(ABounds) {}
  void AfterConstruction() override {
    inherited::AfterConstruction();
    SetInterval(10);
    SetOnTimer(TNotifyEvent(this, &TMouseTrackingTimer::CheckMouse));
  }
  void BeforeDestruction() override;
  IcxMouseTrackingCaller* Caller() const { return FCaller.get(); }
  bool Resting() const { return FResting; }
  void Wake();

private:
  void CheckMouse(TObject*);
  bool MouseInside(POINT cursor);
  void Rest(POINT cursor);

  IPtr<IcxMouseTrackingCaller> FCaller;
  TObjectLink<TWinControl> FControl;  // the control may go first
  RECT FBounds;
  bool FSeen = false;  // FLast holds where the last check found the pointer
  POINT FLast{};
  bool FResting = false;
};
RTL_DEFINE_CLASS(cx_detail::TMouseTrackingTimer)

using cx_detail::TMouseTrackingTimer;

namespace {
// The caller's entry in the list, or the list's end.
std::vector<TMouseTrackingTimer*>::iterator FindTracking(std::vector<TMouseTrackingTimer*>& AList,
                                                        IcxMouseTrackingCaller* ACaller) {
  const void* id = Identity(ACaller);
  return std::find_if(AList.begin(), AList.end(), [id](TMouseTrackingTimer* t) { return Identity(t->Caller()) == id; });
}

bool IsMouseMessage(UINT AMsg) {
  return (AMsg >= WM_MOUSEFIRST && AMsg <= WM_MOUSELAST) || (AMsg >= WM_NCMOUSEMOVE && AMsg <= WM_NCMBUTTONDBLCLK) ||
         AMsg == WM_MOUSELEAVE || AMsg == WM_NCMOUSELEAVE;
}

void UnhookRestingEntries(cx_detail::TcxControlsState& st) {
  if (st.TrackingWakeHook) UnhookWindowsHookEx(st.TrackingWakeHook);
  st.TrackingWakeHook = nullptr;
}

// Wakes every resting entry at the first mouse message the thread takes.
LRESULT TrackingWakeHook(int ACode, WPARAM AWParam, LPARAM ALParam) {
  cx_detail::TcxControlsState* st = ControlsState.Get();
  HHOOK hook = st ? st->TrackingWakeHook : nullptr;
  const MSG* msg = reinterpret_cast<const MSG*>(ALParam);
  if (st && ACode >= 0 && msg && IsMouseMessage(msg->message)) {
    UnhookRestingEntries(*st);
    for (TMouseTrackingTimer* timer : std::vector<TMouseTrackingTimer*>(st->TrackingList))
      if (std::find(st->TrackingList.begin(), st->TrackingList.end(), timer) != st->TrackingList.end()) timer->Wake();
  }
  return CallNextHookEx(hook, ACode, AWParam, ALParam);
}
}  // namespace

bool TMouseTrackingTimer::MouseInside(POINT cursor) {
  if (auto* area = dynamic_cast<IcxMouseTrackingArea*>(FCaller.get())) {
    TWinControl* control = FControl.Get();
    return control && control->HandleAllocated() && area->PtInArea(control->ScreenToClient(cursor));
  }
  return PtInRect(&FBounds, cursor) != FALSE;
}

void TMouseTrackingTimer::CheckMouse(TObject*) {
  POINT cursor;
  GetCursorPos(&cursor);
  if (!MouseInside(cursor)) {
    // Everything this entry needs is taken now: any of the calls below may end the tracking and free it.
    IPtr<IcxMouseTrackingCaller> caller = FCaller;
    TObjectLink<TWinControl> control(FControl.Get());
    if (control && control->HandleAllocated()) {
      RECT client = control->ClientRect();
      if (!PtInRect(&client, control->ScreenToClient(cursor)))
        control->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(control.Get()));
    }
    caller->MouseLeave();
    StopMouseTracking(caller.get());
    return;
  }
  if (FSeen && cursor.x == FLast.x && cursor.y == FLast.y) {
    Rest(cursor);
    return;
  }
  FSeen = true;
  FLast = cursor;
}

void TMouseTrackingTimer::Rest(POINT cursor) {
  FResting = true;
  SetEnabled(false);
  cx_detail::TcxControlsState& st = *ControlsState;
  if (!st.TrackingWakeHook)
    st.TrackingWakeHook = SetWindowsHookEx(WH_GETMESSAGE, &TrackingWakeHook, nullptr, GetCurrentThreadId());
  // The window under the pointer (or the one holding the mouse) tells when the pointer leaves it.
  HWND under = GetCapture();
  bool nonClient = false;
  if (!under) {
    under = WindowFromPoint(cursor);
    if (!under) return;  // over no window of ours: the next mouse message wakes the entry
    const LPARAM at = MAKELPARAM(static_cast<WORD>(cursor.x), static_cast<WORD>(cursor.y));
    nonClient = !IsWindowEnabled(under) || SendMessage(under, WM_NCHITTEST, 0, at) != HTCLIENT;
  }
  TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE | (nonClient ? TME_NONCLIENT : 0u), under, 0};
  TrackMouseEvent(&tme);
}

void TMouseTrackingTimer::Wake() {
  if (!FResting) return;
  FResting = false;
  SetEnabled(true);
}

void TMouseTrackingTimer::BeforeDestruction() {
  FResting = false;
  inherited::BeforeDestruction();
}

void StartMouseTracking(TWinControl* AControl, const RECT& ABounds, IcxMouseTrackingCaller* ACaller) {
  if (!ACaller || IsMouseTracking(ACaller)) return;
  RECT bounds = ABounds;
  if (AControl) {
    POINT topLeft = AControl->ClientToScreen(POINT{ABounds.left, ABounds.top});
    POINT bottomRight = AControl->ClientToScreen(POINT{ABounds.right, ABounds.bottom});
    bounds = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
  }
  ControlsState->TrackingList.push_back(New<TMouseTrackingTimer>(AControl, bounds, ACaller));
}

void StopMouseTracking(IcxMouseTrackingCaller* ACaller) {
  cx_detail::TcxControlsState* st = ControlsState.Get();
  if (!st) return;
  auto it = FindTracking(st->TrackingList, ACaller);
  if (it == st->TrackingList.end()) return;
  TMouseTrackingTimer* timer = *it;
  st->TrackingList.erase(it);
  timer->Free();
  auto resting = [](TMouseTrackingTimer* t) { return t->Resting(); };
  if (std::none_of(st->TrackingList.begin(), st->TrackingList.end(), resting))
    UnhookRestingEntries(*st);
}

bool IsMouseTracking(IcxMouseTrackingCaller* ACaller) {
  cx_detail::TcxControlsState* st = ControlsState.Get();
  return st && FindTracking(st->TrackingList, ACaller) != st->TrackingList.end();
}

int32_t MouseTrackingCount() { return static_cast<int32_t>(ControlsState->TrackingList.size()); }

// ---- hourglass ---------------------------------------------------------------------------------------

void PushHourglassCursor() {
  cx_detail::TcxControlsState& st = *ControlsState;
  if (st.HourglassCount == 0 && Screen) {
    st.SavedCursor = Screen->Cursor();
    Screen->SetCursor(crHourGlass);
  }
  ++st.HourglassCount;
}

void PopHourglassCursor() {
  cx_detail::TcxControlsState& st = *ControlsState;
  if (st.HourglassCount == 0) return;
  if (--st.HourglassCount == 0 && Screen) Screen->SetCursor(st.SavedCursor);
}

int32_t HourglassNesting() { return ControlsState->HourglassCount; }

// ---- popup menus -------------------------------------------------------------------------------------

bool PopupMenuAtPoint(TControl* AControl, TComponent* AMenu, int32_t X, int32_t Y) {
  if (!AMenu) return false;
  if (auto* support = dynamic_cast<IcxPopupMenuSupport*>(AMenu)) {
    support->Popup(X, Y);
    return true;
  }
  if (auto* menu = dynamic_cast<TPopupMenu*>(AMenu); menu && menu->AutoPopup()) {
    menu->SetPopupComponent(AControl);
    menu->Popup(X, Y);
    return true;
  }
  return false;
}

bool IsPopupMenuShortCut(TComponent* AMenu, TMessage& Message) {
  if (!AMenu) return false;
  if (auto* support = dynamic_cast<IcxPopupMenuSupport*>(AMenu)) return support->IsShortCut(Message);
  // The platform's popup menu keeps no window between popups; its shortcuts answer at any time.
  if (auto* menu = dynamic_cast<TPopupMenu*>(AMenu)) return menu->IsShortCut(Message);
  return false;
}

int32_t CalcPopupMenuHeight(TPopupMenu* AMenu) {
  // A screen canvas with the menu font measures the default item height.
  HDC dc = GetDC(nullptr);
  int32_t itemHeight;
  {
    TCanvas canvas;
    canvas.SetHandle(dc);
    if (Screen) canvas.Font()->Assign(Screen->MenuFont());
    itemHeight = canvas.TextHeight("Qg") + 4;
    canvas.SetHandle(nullptr);
  }
  ReleaseDC(nullptr, dc);
  int32_t height = 0;
  if (AMenu) {
    // The platform's menu items measure themselves only through their menu's images: an item with a
    // picture column is at least as high as the pictures.
    const int32_t imageHeight = AMenu->Images() ? AMenu->Images()->Height() : 0;
    TMenuItem* items = AMenu->Items();
    for (int32_t i = 0; i < items->Count(); ++i)
      if (items->Items(i)->Visible()) height += std::max(itemHeight, imageHeight);
  }
  return height + 4;
}

// ---- window, monitor and input routines --------------------------------------------------------------

bool HasParentWithHandle(TControl* AControl) {
  for (TWinControl* p = AControl ? AControl->Parent() : nullptr; p; p = p->Parent())
    if (p->HandleAllocated()) return true;
  return false;
}

namespace {
// The form a control belongs to for hot tracking: the nearest MDI child form, else the top-level
// window's control (nullptr when that window is not one of the platform's forms).
TWinControl* HotTrackForm(TWinControl* AControl) {
  for (TWinControl* p = AControl; p; p = p->Parent())
    if (auto* form = dynamic_cast<TCustomForm*>(p); form && form->FormStyle() == fsMDIChild) return form;
  return FindControl(GetAncestor(AControl->Handle(), GA_ROOT));
}
}  // namespace

bool CanHotTrackControl(TControl* AControl) {
  auto* control = dynamic_cast<TWinControl*>(AControl);
  if (!control || !Application || !Application->Active() || !control->HandleAllocated()) return false;
  if (!IsWindowVisible(control->Handle())) return false;
  POINT cursor;
  GetCursorPos(&cursor);
  if (FindVCLWindow(cursor) != control) return false;
  auto* form = dynamic_cast<TCustomForm*>(HotTrackForm(control));
  return !form || form->Active() || form->FormStyle() == fsMDIForm;
}

void GetMonitorWorkAreaAtPoint(POINT P, RECT& R) {
  // The monitor functions are part of our window system, so there is nothing to look up at run time.
  MONITORINFO info{};
  info.cbSize = sizeof(MONITORINFO);
  HMONITOR monitor = MonitorFromPoint(P, MONITOR_DEFAULTTONEAREST);
  if (monitor && GetMonitorInfo(monitor, &info))
    R = info.rcWork;
  else
    SystemParametersInfo(SPI_GETWORKAREA, 0, &R, 0);
}

RECT GetMonitorWorkAreaAtPoint(POINT P) {
  RECT r{};
  GetMonitorWorkAreaAtPoint(P, r);
  return r;
}

void FitRectToWorkArea(RECT& ABounds, POINT ADesktopPoint) {
  RECT area;
  GetMonitorWorkAreaAtPoint(ADesktopPoint, area);
  auto shift = [&ABounds](LONG dx, LONG dy) { OffsetRect(&ABounds, dx, dy); };
  if (ABounds.right > area.right) shift(area.right - ABounds.right, 0);
  if (ABounds.bottom > area.bottom) shift(0, area.bottom - ABounds.bottom);
  if (ABounds.left < area.left) shift(area.left - ABounds.left, 0);
  if (ABounds.top < area.top) shift(0, area.top - ABounds.top);
}

void MapPointBetweenWindows(HWND AFrom, HWND ATo, POINT& P) { MapWindowPoints(AFrom, ATo, &P, 1); }

void MapRectBetweenWindows(HWND AFrom, HWND ATo, RECT& R) {
  POINT corners[2] = {{R.left, R.top}, {R.right, R.bottom}};
  MapPointBetweenWindows(AFrom, ATo, corners[0]);
  MapPointBetweenWindows(AFrom, ATo, corners[1]);
  R = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

void GetCursorScreenPos(POINT& P) { GetCursorPos(&P); }

bool IsCtrlPressed() { return GetAsyncKeyState(VK_CONTROL) < 0; }

bool IsWithinDragThreshold(POINT P, int32_t X, int32_t Y) {
  const int32_t threshold = Mouse ? Mouse->DragThreshold() : 5;
  return std::abs(X - P.x) < threshold && std::abs(Y - P.y) < threshold;
}

bool IsNumericChar(char ACh, int32_t AKind) {
  if ((ACh >= '0' && ACh <= '9') || ACh == '+' || ACh == '-') return true;
  if (AKind == 1 || AKind == 2)
    if (ACh == FormatSettings().DecimalSeparator) return true;
  return AKind == 2 && (ACh == 'e' || ACh == 'E');
}

bool IsPrintableChar(char32_t ACh) {
  // Keys arrive as code points: everything past the control ranges (C0, DEL, C1) is a character a person
  // typed, up to the last code point; the surrogate halves never stand for one on their own.
  if (ACh < 0x20 || (ACh >= 0x7F && ACh < 0xA0)) return false;
  if (ACh >= 0xD800 && ACh <= 0xDFFF) return false;
  return ACh <= 0x10FFFF;
}

uint16_t TranslateKey(uint16_t AKey) { return AKey; }

bool IsLoadingComponent(TComponent* AComponent) { return AComponent->ComponentState().Contains(csLoading); }

void SetDesignerModified(TControl* AControl) {
  // Only a designing control has a designer to tell; this system runs no form designer, so a designing
  // control's form has nobody to hear of the change.
  (void)AControl;
}

void PostCursorMouseMove(TWinControl* AControl) {
  if (!AControl || !AControl->HandleAllocated()) return;
  POINT p;
  GetCursorPos(&p);
  p = AControl->ScreenToClient(p);
  PostMessage(AControl->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
}

// ---- the unit's life ---------------------------------------------------------------------------------

namespace {
void StartControls() {
  ControlsState.Create();
  cx_detail::RegisterControlsCursors();
}

// Callers still tracked at the end are not worth failing the finish for: their entries are freed quietly,
// without telling them. Timers that outlive the unit stop without a window to stop on.
void FinishControls() {
  cx_detail::TcxControlsState& st = *ControlsState;
  std::vector<TMouseTrackingTimer*> left;
  left.swap(st.TrackingList);
  for (TMouseTrackingTimer* timer : left) timer->Free();
  UnhookRestingEntries(st);
  if (st.TimerWindow) {
    st.TimerWindow->Destroy();
    delete st.TimerWindow;
    st.TimerWindow = nullptr;
  }
  FreeAndNil(st.SettingsController);
  for (TBitmap*& b : st.AnchorBitmaps) FreeAndNil(b);
  st.CurrentDragObject = nullptr;
  cx_detail::UnregisterControlsCursors();
  ControlsState.Free();
}
}  // namespace

constinit const TUnit cxControlsUnit{"cxControls",
                                     {&FormsUnit, &cxClassesUnit, &cxLookAndFeelsUnit, &cxLookAndFeelPaintersUnit},
                                     &StartControls,
                                     &FinishControls};

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxTimer)

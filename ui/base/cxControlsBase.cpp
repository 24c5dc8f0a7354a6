// The custom-drawn control base: its messages, its mouse and focus steps, its painted scroll bars and their
// settling pass, and the suite's own drag-and-drop inside a control.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "forms/Menus.h"
#include "rtl/EndOnExit.h"
#include "rtl/Math.h"
#include "rtl/ScopeExit.h"
#include "ui/base/cxControls.h"
#include "ui/base/detail/cxControlsState.h"
#include "winapi/UtilWindow.h"
#include "winapi/WinGdi.h"

namespace {

// The macros sign-extend each half of the word, so points left of or above the origin come out
// negative. An LParam with all bits set gives (-1, -1), which the WM_CONTEXTMENU case relies on to
// recognise a menu asked for from the keyboard.
POINT PointOf(LPARAM l) { return POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}; }

constexpr int cxMaxScrollBarPasses = 16;

}  // namespace

using cx_detail::ControlsState;

// The answer is what DragOver last recorded; a drag leaving the control, or the drag object's
// Finished, sets it back to nil. The state is fetched with Get and tested, so asking while there
// is no state gives nil too.
TDragObject* cxCurrentDragObject() {
  cx_detail::TcxControlsState* st = ControlsState.Get();
  return st ? st->CurrentDragObject : nullptr;
}

// ---- TcxControlScrollBar -----------------------------------------------------------------------------------

TcxControlScrollBar::TcxControlScrollBar(TComponent* AOwner) : TcxScrollBar(AOwner) {}

void TcxControlScrollBar::AfterConstruction() {
  inherited::AfterConstruction();
  SetColor(clBtnFace);
  TControlStyle style = ControlStyle();
  style.Exclude(csFramed);
  style.Include(csNoDesignVisible);
  SetControlStyle(style);
  SetTabStop(false);
  SetVisible(false);
  // The owner's look-and-feel must exist by now, which is why TcxControl::AfterConstruction makes
  // it before it calls CreateScrollBars. With it as master, the bar follows the style of its
  // control.
  if (auto* control = dynamic_cast<TcxControl*>(Owner())) LookAndFeel()->SetMaster(control->LookAndFeel());
}

// Carries the waiting data over to the real bar. SetScrollBarInfo and the settling passes touch
// the data alone, so a layout may change its mind several times before anything on the screen
// moves.
void TcxControlScrollBar::ApplyData() {
  // A bar about to be hidden keeps its last range and steps, because SetScrollBarInfo does not
  // refresh those fields when it hides a bar.
  if (FData.Visible) {
    SetScrollParams(FData.Min, FData.Max, FData.Position, FData.PageSize, true);
    SetSmallChange(FData.SmallChange);
    SetLargeChange(FData.LargeChange);
  }
  SetEnabled(FData.Enabled);
  SetVisible(FData.Visible);
}

void TcxControlScrollBar::WndProc(TMessage& m) {
  // Answering 1 lets the bar take the mouse at design time, so a form's designer can scroll the
  // control instead of selecting the bar.
  if (m.Msg == CM_DESIGNHITTEST) {
    m.Result = 1;
    return;
  }
  if (m.Msg == WM_LBUTTONDOWN) {
    // Moving the focus runs exit and enter handlers, which may free the control and this bar with
    // it. The link tells whether the bar still exists before the press goes on to the inherited
    // code.
    TObjectLink<TcxControlScrollBar> alive(this);
    FocusParent();
    if (!alive) return;
  }
  inherited::WndProc(m);
}

void TcxControlScrollBar::FocusParent() {
  TWinControl* parent = Parent();
  if (!parent) return;
  // A suite control decides through CanFocusOnScrollBarClick, which a descendant can override for
  // one of its bars; a parent of another kind only has to be focusable.
  if (auto* control = dynamic_cast<TcxControl*>(parent)) {
    if (control->CanFocusOnScrollBarClick(this)) control->SetFocus();
  } else if (parent->CanFocus())
    parent->SetFocus();
}

// ---- TcxSizeGrip -------------------------------------------------------------------------------------------

TcxSizeGrip::TcxSizeGrip(TComponent* AOwner) : TCustomControl(AOwner) {
  FColor = clBtnFace;
  FParentColor = false;
  FVisible = false;
}

void TcxSizeGrip::Paint() {
  Canvas()->Brush()->SetColor(Color());
  Canvas()->FillRect(ClientRect());
}

// ---- TcxSettingsController ---------------------------------------------------------------------------------

TcxSettingsController* cxSettingsController() {
  // The reference names the slot in the shared state, so the assignment below stores the new
  // controller there. Code that must not bring a controller into being, such as DestroyScrollBars,
  // reads the slot directly instead of calling this function.
  TcxSettingsController*& controller = ControlsState->SettingsController;
  if (!controller) controller = New<TcxSettingsController>();
  return controller;
}

TcxSettingsController::~TcxSettingsController() {
  if (FWindow) DeallocateHWnd(FWindow);
}

void TcxSettingsController::AddListener(TcxControl* AControl) {
  // CreateWnd registers the control again whenever its window is recreated, so a second
  // registration has to be harmless.
  if (std::find(FList.begin(), FList.end(), AControl) != FList.end()) return;
  FList.push_back(AControl);
  if (!FWindow) FWindow = AllocateHWnd(TWndMethod(this, &TcxSettingsController::WndProc));
}

void TcxSettingsController::RemoveListener(TcxControl* AControl) {
  auto it = std::find(FList.begin(), FList.end(), AControl);
  // Not being listed is normal: a control destroyed before it had a window was never added, yet
  // DestroyScrollBars calls this all the same.
  if (it == FList.end()) return;
  FList.erase(it);
  if (FList.empty() && FWindow) {
    DeallocateHWnd(FWindow);
    FWindow = nullptr;
  }
}

void TcxSettingsController::WndProc(TMessage& Message) {
  // An exception must not travel out through the system's window procedure call, so it is handed
  // to the application here.
  try {
    // The notice says only that sizes may have changed. Each control with a window compares its
    // own bars with the new metrics in CheckScrollBarMetrics, and lays itself out again only if
    // they differ.
    if (Message.Msg == WM_SETTINGCHANGE && Message.WParam == SPI_SETNONCLIENTMETRICS) {
      for (TcxControl* control : std::vector<TcxControl*>(FList))
        if (control->HandleAllocated()) SendNotifyMessage(control->Handle(), CXM_SCROLLBARMETRICS, 0, 0);
      Message.Result = 0;
      return;
    }
    Message.Result = DefWindowProc(FWindow, Message.Msg, Message.WParam, Message.LParam);
  } catch (...) {
    if (Application) Application->HandleException(this);
  }
}

// ---- TcxDragAndDropObject ----------------------------------------------------------------------------------

TcxDragAndDropObject::TcxDragAndDropObject(TcxControl* AControl)
    : FControl(AControl), FCanvas(AControl ? AControl->ControlCanvas() : nullptr) {}

// Only a change of the flag reaches DirtyFlagChanged. The flag starts as false, so a first
// SetDirty(false) would be silent; that is why DragDropStarted calls DirtyFlagChanged itself.
void TcxDragAndDropObject::SetDirty(bool Value) {
  if (FDirty == Value) return;
  FDirty = Value;
  DirtyFlagChanged();
}

TCursor TcxDragAndDropObject::GetDragAndDropCursor(bool AAccepted) { return AAccepted ? crDrag : crNoDrop; }

// The cursor follows AAccepted as it stands on entry, and TcxControl::MouseMove passes false. An
// override that accepts the point therefore has to set AAccepted before it calls this version, or
// the no-drop cursor shows.
void TcxDragAndDropObject::DragDropMoved(POINT, bool& AAccepted) {
  SetDirty(false);
  Screen->SetCursor(GetDragAndDropCursor(AAccepted));
}

void TcxDragAndDropObject::DragDropEnding(bool) { SetDirty(true); }

// Both positions start at the pointer's present place, so the first DoMove has a sensible previous
// point. The control must not be null here, although the constructor accepts that.
void TcxDragAndDropObject::Init() {
  POINT p;
  GetCursorPos(&p);
  FCurMousePos = FPrevMousePos = FControl->ScreenToClient(p);
  DragDropStarted();
}

// The positions are shifted before the hook runs, so an override can compare them. After Init at
// (10, 10), a move to (14, 10) leaves the previous point at (10, 10) and the current one at (14,
// 10).
void TcxDragAndDropObject::DoMove(POINT P, bool& AAccepted) {
  FPrevMousePos = FCurMousePos;
  FCurMousePos = P;
  DragDropMoved(P, AAccepted);
}

// DragDropEnding comes first and marks the object dirty, so that descendants can deal with their
// feedback before DragDropFinished acts on the result.
void TcxDragAndDropObject::DoEnd(bool AAccepted) {
  DragDropEnding(AAccepted);
  DragDropFinished(AAccepted);
}

// ---- TcxDragControlObject ----------------------------------------------------------------------------------

TCursor TcxDragControlObject::GetDragCursor(bool AAccepted, int32_t X, int32_t Y) {
  auto* control = dynamic_cast<TcxControl*>(Control());
  if (AAccepted && control && control->IsCopyDragDrop()) return crcxDragCopy;
  return inherited::GetDragCursor(AAccepted, X, Y);
}

void TcxDragControlObject::Finished(TObject* ATarget, int32_t X, int32_t Y, bool AAccepted) {
  inherited::Finished(ATarget, X, Y, AAccepted);
  // The shared pointer is cleared before the object frees itself; otherwise cxCurrentDragObject
  // would go on returning a dead object. Nothing may touch members after Free.
  if (cx_detail::TcxControlsState* st = ControlsState.Get(); st && st->CurrentDragObject == this)
    st->CurrentDragObject = nullptr;
  Free();
}

// ---- TcxControl: life --------------------------------------------------------------------------------------

TcxControl::TcxControl(TComponent* AOwner) : TCustomControl(AOwner) {}

// The set-up is done here and not in the constructor because HasScrollBars, IsFocusable and
// HasDragImages are virtual, and a call from the base constructor would not reach a descendant's
// override. The canvas and the look-and-feel come first, since the bars attach themselves to the
// latter.
void TcxControl::AfterConstruction() {
  inherited::AfterConstruction();
  FCanvas = New<TcxCanvas>(TCustomControl::Canvas());
  FDefaultCursor = Cursor();
  FTakesFocusOnClick = true;
  FLookAndFeel = New<TcxLookAndFeel>(this);
  FLookAndFeel->OnChanged = TcxLookAndFeelChangedEvent(this, &TcxControl::DoLookAndFeelChanged);
  FScrollBars = ssBoth;
  CreateScrollBars();
  SetTabStop(IsFocusable());
  FLastParentBackground = true;
  SetParentBackground(true);
  // The question is put once, at this point, so a descendant whose answer turns to true later does
  // not get the style flag.
  if (HasDragImages()) {
    TControlStyle style = ControlStyle();
    style.Include(csDisplayDragImage);
    SetControlStyle(style);
  }
}

void TcxControl::BeforeDestruction() {
  // The destroying flag is raised before the bars go, so IsDestroying already answers true to code
  // that runs while they are being freed.
  if (!ComponentState().Contains(csDestroying)) Destroying();
  // The bars are owned components, which the inherited step frees; they leave the settings list first.
  DestroyScrollBars();
  inherited::BeforeDestruction();
}

TcxControl::~TcxControl() {
  FFontListeners.clear();
  // The drag object keeps a pointer to FCanvas, so it is freed before the canvas.
  if (FDragAndDropObject) FreeAndNil(FDragAndDropObject);
  if (FDragImages) FreeAndNil(FDragImages);
  FreeAndNil(FScreenCanvasCache);
  FreeAndNil(FCanvas);
  FreeAndNil(FLookAndFeel);
}

// The three parts are made together or not at all, which is why other methods test FHScrollBar
// alone before using any of them. They are owned by the control but get no parent until
// AttachScrollBars runs.
void TcxControl::CreateScrollBars() {
  if (!HasScrollBars()) return;
  FHScrollBar = New<TcxControlScrollBar>(this);
  FHScrollBar->SetKind(sbHorizontal);
  FHScrollBar->OnScroll = TScrollEvent(this, &TcxControl::ScrollBarScroll);
  FVScrollBar = New<TcxControlScrollBar>(this);
  FVScrollBar->SetKind(sbVertical);
  FVScrollBar->SetBounds(0, 0, GetSystemMetrics(SM_CXVSCROLL), 121);
  FVScrollBar->OnScroll = TScrollEvent(this, &TcxControl::ScrollBarScroll);
  FSizeGrip = New<TcxSizeGrip>(this);
}

void TcxControl::DestroyScrollBars() {
  if (!FHScrollBar) return;
  // The state is read without creating anything: a control that never registered must not bring a
  // settings controller into being while it is being destroyed.
  if (cx_detail::TcxControlsState* st = ControlsState.Get(); st && st->SettingsController)
    st->SettingsController->RemoveListener(this);
  FreeAndNil(FSizeGrip);
  FreeAndNil(FVScrollBar);
  FreeAndNil(FHScrollBar);
}

void TcxControl::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // Keeps the control's own painting out of the area of its child windows, among them the bars and
  // the size grip.
  Params.Style |= WS_CLIPCHILDREN;
}

void TcxControl::CreateWnd() {
  inherited::CreateWnd();
  // Metrics changes only matter to a control with a window, so the control joins the settings list (and the
  // list gets its hidden window) only now: a control kept without a window, such as a drop-down list held
  // by editor properties, makes no window at all.
  if (FHScrollBar) cxSettingsController()->AddListener(this);
  AttachScrollBars();
}

void TcxControl::AttachScrollBars() {
  if (!HasScrollBars() || !FHScrollBar) return;
  FHScrollBar->SetParent(this);
  FVScrollBar->SetParent(this);
  FSizeGrip->SetParent(this);
}

void TcxControl::Resize() {
  TObjectLink<TcxControl> alive(this);
  inherited::Resize();
  if (alive) ClientAreaChanged();
}

void TcxControl::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
}

// ---- simple operations -------------------------------------------------------------------------------------

TcxCanvas* TcxControl::GetDrawingCanvas() {
  // Once there is a window, the substitute screen canvas is freed and the control's own canvas is
  // returned. A caller must therefore ask again each time and not keep the pointer from before the
  // window existed.
  if (HandleAllocated()) {
    FreeAndNil(FScreenCanvasCache);
    return FCanvas;
  }
  if (!FScreenCanvasCache) FScreenCanvasCache = New<TcxScreenCanvas>();
  return FScreenCanvasCache;
}

bool TcxControl::GetHScrollBarVisible() const {
  if (!FHScrollBar) return false;
  // During the settling passes the answer comes from the waiting data, not from the bar on the
  // screen. GetContentRect thus shows ComputeScrollBarsData the room that would be left if the
  // bars of the previous pass were shown.
  return FCalculatingScrollBars ? FHScrollBar->Data().Visible : FHScrollBar->Visible();
}

bool TcxControl::GetVScrollBarVisible() const {
  if (!FVScrollBar) return false;
  return FCalculatingScrollBars ? FVScrollBar->Data().Visible : FVScrollBar->Visible();
}

void TcxControl::InvalidateRect(const RECT& R, bool AErase) {
  if (HandleAllocated()) ::InvalidateRect(Handle(), &R, AErase);
}

void TcxControl::InvalidateRegion(TcxRegion* ARegion, bool AErase) {
  if (!HandleAllocated() || !ARegion || ARegion->HasNoArea()) return;
  InvalidateRgn(Handle(), ARegion->Handle(), AErase);
}

void TcxControl::UpdateWindowAndChildren() {
  if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

bool TcxControl::IsCloseToMouseDownPoint(int32_t X, int32_t Y) const {
  return IsWithinDragThreshold(FMouseDownPos, X, Y);
}

// Reads the key's state at this moment, not the state as of the last message taken from the queue,
// so pressing or letting go of Ctrl in the middle of a drag counts at once.
bool TcxControl::IsCopyDragDrop() const { return (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0; }

void TcxControl::SetCaptureObject(TObject* AObject) {
  if (AObject == FCaptureObject) return;
  bool hadCapture = MouseCapture();
  // The old owner hears of its loss while FCaptureObject still names it; the new one is stored
  // afterwards.
  if (FCaptureObject)
    if (auto* old = Supports<IcxMouseCaptureObject>(FCaptureObject)) old->CaptureLost();
  FCaptureObject = AObject;
  SetMouseCapture(AObject != nullptr);
  // If this call gave up the capture while a drag was still pending, no release would arrive to
  // end it. WM_CANCELMODE leads back through HandleMessage, which sets the drag to idle and frees
  // its object.
  if (hadCapture && !MouseCapture() && FDragAndDropState == ddPending) Perform(WM_CANCELMODE);
}

void TcxControl::SetScrollBars(TScrollStyle AValue) {
  if (FScrollBars == AValue) return;
  FScrollBars = AValue;
  ClientAreaChanged();
}

void TcxControl::SetBorderStyle(TcxControlBorderStyle AValue) {
  if (FBorderStyle == AValue) return;
  FBorderStyle = AValue;
  ClientAreaChanged();
}

void TcxControl::SetPopupMenu(TComponent* AValue) {
  // A component that is neither kind of menu counts as nil, so assigning one clears the present
  // menu rather than leaving it in place.
  if (AValue && !dynamic_cast<TPopupMenu*>(AValue) && !Supports<IcxPopupMenuSupport>(AValue)) AValue = nullptr;
  if (FPopupMenu == AValue) return;
  if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
  FPopupMenu = AValue;
  // The menu may belong to another form and die first; the free notification makes Notification
  // clear the pointer then.
  if (FPopupMenu) FPopupMenu->FreeNotification(this);
}

TPopupMenu* TcxControl::GetPopupMenu() const { return dynamic_cast<TPopupMenu*>(FPopupMenu); }

void TcxControl::AddFontListener(IcxFontListener* AListener) { FFontListeners.emplace_back(AListener); }

void TcxControl::RemoveFontListener(IcxFontListener* AListener) {
  auto it = std::find_if(FFontListeners.begin(), FFontListeners.end(),
                         [&](const IPtr<IcxFontListener>& l) { return l.get() == AListener; });
  if (it != FFontListeners.end()) FFontListeners.erase(it);
}

bool TcxControl::IsMenuShortCutKey(TMessage& Message) {
  if (IsDesigning()) return false;
  // The search goes from the control outwards and the first menu that takes the key wins. Parents
  // of other classes are passed over, but the walk goes on beyond them.
  for (TControl* c = this; c; c = c->Parent())
    if (auto* control = dynamic_cast<TcxControl*>(c))
      if (control->FPopupMenu && IsPopupMenuShortCut(control->FPopupMenu, Message)) return true;
  return false;
}

void TcxControl::NotifyDesignerModified() {
  if (!IsDesigning()) return;
  // While the control or any parent is loading, being written or being destroyed, a change is not
  // the user's edit and must not mark the form as modified.
  for (TControl* c = this; c; c = c->Parent()) {
    auto state = c->ComponentState();
    if (state.Contains(csLoading) || state.Contains(csWriting) || state.Contains(csDestroying)) return;
  }
  SetDesignerModified(this);
}

// ---- extension points with base behaviour --------------------------------------------------------------------

bool TcxControl::ShowPopupMenu(TComponent* AMenu, int32_t X, int32_t Y) { return PopupMenuAtPoint(this, AMenu, X, Y); }

void TcxControl::BringScrollBarsToFront() {
  if (!FHScrollBar) return;
  FHScrollBar->BringToFront();
  FVScrollBar->BringToFront();
  FSizeGrip->BringToFront();
}

void TcxControl::FinishMouseOperations() {
  // The control keeps the link's address in its list of links only until the link's destructor takes it
  // out again; g++ 12 does not follow that here and reports a local's address kept in the control.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
  TObjectLink<TcxControl> alive(this);
#pragma GCC diagnostic pop
  // The drag ends before the capture is given up. In the other order a press still pending would
  // make SetCaptureObject send WM_CANCELMODE in the middle of a normal release.
  FinishDragAndDrop(true);
  if (alive) SetCaptureObject(nullptr);
}

bool TcxControl::CanFocusOnClick() { return !IsDesigning() && FTakesFocusOnClick && IsFocusable() && CanFocus(); }

int32_t TcxControl::GetBorderSize() { return FBorderStyle == cxcbsNone ? 0 : GetPainter()->ControlBorderWidth(); }

void TcxControl::GetControlRect(RECT& R) {
  // Non-empty explicit bounds override everything else. Without them and without a window, the
  // control's size placed at the origin stands in for the client area.
  if (!IsRectEmpty(&FExplicitBounds))
    R = FExplicitBounds;
  else if (HandleAllocated())
    R = ClientRect();
  else
    R = RECT{0, 0, Width(), Height()};
}

// Takes the border off all sides, then the visible bars off the bottom and the right. For a
// control rectangle of 200 by 100, a border of 2 and both bars 17 thick, the result goes from (2,
// 2, 198, 98) to (2, 2, 181, 81).
void TcxControl::GetContentRect(RECT& R) {
  GetControlRect(R);
  int32_t b = GetBorderSize();
  InflateRect(&R, -b, -b);
  if (GetHScrollBarVisible()) R.bottom -= FHScrollBar->Height();
  if (GetVScrollBarVisible()) R.right -= FVScrollBar->Width();
}

TClass TcxControl::GetDragAndDropObjectClass() const {
  return FDragAndDropObjectClass ? FDragAndDropObjectClass : TcxDragAndDropObject::StaticClass();
}

bool TcxControl::CanFocusWithForm() {
  if (!CanFocus()) return false;
  TCustomForm* form = GetParentForm(this);
  return !form || (form->CanFocus() && form->Enabled() && form->Visible());
}

bool TcxControl::IsNearMouseDownPos(int32_t X, int32_t Y) {
  return DragMode() == dmManual || IsCloseToMouseDownPoint(X, Y);
}

void TcxControl::CancelMouseOperations() {
  FMouseButtonPressed = false;
  SetCaptureObject(nullptr);
}

void TcxControl::FocusChanged() {
  if (OnFocusChanged) OnFocusChanged(this);
}

void TcxControl::FontChanged() {
  TObjectLink<TcxControl> alive(this);
  // The loop runs over a copy, since a listener may add or remove listeners while it is being
  // told. If one frees the control, the loop stops before touching it again.
  for (auto listener : std::vector<IPtr<IcxFontListener>>(FFontListeners)) {
    listener->Changed(this, Font());
    if (!alive) return;
  }
  Invalidate();
}

TClass TcxControl::GetDragObjectClass() const { return TcxDragControlObject::StaticClass(); }

void TcxControl::AddChildComponent(TcxControlChildComponent* AChild) { AChild->SetControl(this); }

void TcxControl::RemoveChildComponent(TcxControlChildComponent* AChild) { AChild->SetControl(nullptr); }

bool TcxControl::AllowDesignHitTest(int32_t, int32_t, TShiftState) {
  // At design time the control takes the mouse only while a press or a drag is under way;
  // otherwise the click belongs to the designer.
  return FDragAndDropState != ddIdle || FMouseButtonPressed;
}

void TcxControl::MouseEnter(TControl* AControl) {
  if (OnMouseEnterControl) OnMouseEnterControl(this, AControl);
}

void TcxControl::MouseLeave(TControl* AControl) {
  if (OnMouseLeaveControl) OnMouseLeaveControl(this, AControl);
}

// ---- messages ----------------------------------------------------------------------------------------------

void TcxControl::WndProc(TMessage& m) {
  TObjectLink<TcxControl> alive(this);
  POINT p = PointOf(m.LParam);
  // A mouse message packs each coordinate into 16 signed bits, so in a very large control x =
  // 40000 would arrive as -25536. The position is then taken from the pointer itself.
  if (HandleAllocated() && (Width() > 32768 || Height() > 32768)) {
    GetCursorPos(&p);
    p = ScreenToClient(p);
  }
  // These steps run after the message has been dealt with, so MouseButtonDown finds the focus and
  // capture as MouseDown left them. Each may run code that frees the control, hence the repeated
  // checks.
  EndOnExit after([&] {
    if (!alive) return;
    if (m.Msg == WM_SETFOCUS || m.Msg == WM_KILLFOCUS) FocusChanged();
    if (!alive) return;
    if (m.Msg == WM_PAINT && ParentBackground() != FLastParentBackground) {
      FLastParentBackground = ParentBackground();
      ParentBackgroundChanged();
      if (!alive) return;
    }
    if (m.Msg == WM_LBUTTONDOWN) MouseButtonDown(mbLeft, p.x, p.y);
    if (m.Msg == WM_RBUTTONDOWN) MouseButtonDown(mbRight, p.x, p.y);
    if (m.Msg == WM_MBUTTONDOWN) MouseButtonDown(mbMiddle, p.x, p.y);
  });
  bool bypass = (m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK) && !::Dragging() &&
                ((IsDesigning() && AllowDesignHitTest(p.x, p.y, TShiftState{ssLeft})) ||
                 (!IsDesigning() && DragMode() == dmAutomatic));
  if (bypass) {
    // The platform would start its own drag at once; the control decides after the drag-detect loop.
    if (!IsControlMouseMsg(m)) {
      // Dispatch skips the inherited WndProc, which would otherwise set this flag, so it is set by
      // hand for as long as the press is being handled.
      FControlState.Include(csLButtonDown);
      Dispatch(m);
      if (alive) FControlState.Exclude(csLButtonDown);
    }
  } else if (!HandleMessage(m))
    inherited::WndProc(m);
}

// The messages the control answers itself; false sends the message on to the platform.
bool TcxControl::HandleMessage(TMessage& m) {
  TObjectLink<TcxControl> alive(this);
  switch (m.Msg) {
    case WM_CANCELMODE:
      inherited::WndProc(m);
      if (!alive) return true;
      FinishDragAndDrop(false);
      if (alive) CancelMouseOperations();
      return true;
    case WM_CONTEXTMENU: {
      if (m.Result != 0) return true;
      if (IsDesigning()) return false;
      POINT screen = PointOf(m.LParam);
      POINT client{-1, -1};
      // A menu key sends (-1, -1) instead of a point; it is passed on unchanged, and
      // DoContextPopup chooses the place. A click outside the client area is left to the platform.
      if (!(screen.x == -1 && screen.y == -1)) {
        client = ScreenToClient(screen);
        RECT r = ClientRect();
        if (!PtInRect(&r, client)) return false;
      }
      bool handled = false;
      DoContextPopup(client, handled);
      if (!alive) return true;
      m.Result = handled ? 1 : 0;
      return handled;
    }
    case WM_ERASEBKGND:
      if (ErasesBackground()) return false;
      // Claims the background as erased without painting it, which avoids a flash before Paint
      // draws over the area.
      m.Result = 1;
      return true;
    case WM_GETDLGCODE: {
      // The flags are separate bits, so adding them combines them: arrows (1) and Tab (2) give 3.
      // Tab is not claimed while Ctrl is down, which leaves Ctrl+Tab to the surrounding form.
      LRESULT r = 0;
      if (FKeys.Contains(ckAllKeys)) r += DLGC_WANTALLKEYS;
      if (FKeys.Contains(ckArrows)) r += DLGC_WANTARROWS;
      if (FKeys.Contains(ckChars)) r += DLGC_WANTCHARS;
      if (FKeys.Contains(ckTab) && !IsCtrlPressed()) r += DLGC_WANTTAB;
      m.Result = r;
      return true;
    }
    case WM_NCCALCSIZE:
      inherited::WndProc(m);
      // The check is posted, not called, so that no new layout starts inside the system's size
      // calculation.
      if (alive && HandleAllocated()) PostMessage(Handle(), CXM_SCROLLBARMETRICS, 0, 0);
      return true;
    case WM_SETCURSOR:
      if (IsDesigning() && FDragAndDropState == ddIdle) {
        POINT c;
        GetCursorPos(&c);
        c = ScreenToClient(c);
        if (AllowDesignHitTest(c.x, c.y, TShiftState{ssLeft})) {
          ::SetCursor(Screen->Cursors(GetCursorAt(c.x, c.y)));
          m.Result = 1;
          return true;
        }
      }
      return false;
    case CM_COLORCHANGED:
      ApplyColorChange();
      return false;
    case CM_CURSORCHANGED:
      StoreDefaultCursor();
      return false;
    case CM_DESIGNHITTEST:
      inherited::WndProc(m);
      // The inherited code answers first; the control's own rule is asked only when nothing there
      // claimed the point.
      if (alive && m.Result == 0) {
        POINT c = PointOf(m.LParam);
        m.Result = AllowDesignHitTest(c.x, c.y, KeysToShiftState(static_cast<WORD>(m.WParam))) ? 1 : 0;
      }
      return true;
    case CM_FONTCHANGED:
      inherited::WndProc(m);
      if (alive) FontChanged();
      return true;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: {
      inherited::WndProc(m);
      if (!alive) return true;
      auto* control = reinterpret_cast<TControl*>(m.LParam);
      // LParam names the child the mouse entered or left; zero stands for the control itself.
      if (!control) control = this;
      if (m.Msg == CM_MOUSEENTER)
        MouseEnter(control);
      else
        MouseLeave(control);
      return true;
    }
    case CM_TEXTCHANGED:
      inherited::WndProc(m);
      if (alive) TextChanged();
      return true;
    case CM_VISIBLECHANGED:
      inherited::WndProc(m);
      if (alive) VisibleChanged();
      return true;
    case CN_KEYDOWN:
      if (IsMenuShortCutKey(m)) {
        m.Result = 1;
        return true;
      }
      if (alive && FDragAndDropState != ddIdle && m.WParam == VK_ESCAPE) {
        // Escape is turned into an ordinary key press at this early stage, so KeyDown ends the
        // drag and the key does not go on to press a form's Cancel button.
        Perform(WM_KEYDOWN, m.WParam, m.LParam);
        m.Result = 1;
        return true;
      }
      return false;
    case CN_SYSKEYDOWN:
      if (IsMenuShortCutKey(m)) {
        m.Result = 1;
        return true;
      }
      return false;
    case WM_TIMER:
      // The middle-button loop's timer; a test clock or a nested loop may dispatch it here.
      if (FScrollingContent && m.WParam == reinterpret_cast<WPARAM>(this)) {
        MiddleScrollTick();
        return true;
      }
      return false;
    case CXM_SCROLLBARMETRICS:
      CheckScrollBarMetrics();
      return true;
    default:
      return false;
  }
}

void TcxControl::CheckScrollBarMetrics() {
  if (!HasScrollBars() || !FHScrollBar) return;
  int32_t h = GetSystemMetrics(SM_CYHSCROLL), w = GetSystemMetrics(SM_CXVSCROLL);
  // Frame changes post this message often, so unchanged sizes must end here; without this test
  // each one would cost a full layout.
  if (FHScrollBar->Height() == h && FVScrollBar->Width() == w) return;
  FHScrollBar->SetHeight(h);
  FVScrollBar->SetWidth(w);
  ClientAreaChanged();
}

void TcxControl::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (Key == VK_ESCAPE && FDragAndDropState != ddIdle) {
    TObjectLink<TcxControl> alive(this);
    FinishDragAndDrop(false);
    if (!alive) return;
  }
  inherited::KeyDown(Key, Shift);
}

void TcxControl::DoContextPopup(POINT MousePos, bool& Handled) {
  TObjectLink<TcxControl> alive(this);
  inherited::DoContextPopup(MousePos, Handled);
  if (Handled || !alive) return;
  // A menu asked for from the keyboard has no point of its own and opens at the control's top left
  // corner.
  POINT p = (MousePos.x == -1 && MousePos.y == -1) ? POINT{0, 0} : MousePos;
  p = ClientToScreen(p);
  Handled = ShowPopupMenu(FPopupMenu, p.x, p.y);
}

bool TcxControl::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, POINT MousePos) {
  TObjectLink<TcxControl> alive(this);
  if (inherited::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  if (!alive) return true;
  // Kind 0 leaves the wheel unhandled so that others may use it, 1 scrolls sideways and any other
  // value up and down. Only the sign of WheelDelta is used here, a positive one meaning left or
  // up.
  uint8_t kind = GetMouseWheelScrollingKind();
  if (kind == 0) return false;
  UINT lines = 3;
  SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  TcxScrollDirection direction = kind == 1 ? (WheelDelta >= 0 ? dirLeft : dirRight) : (WheelDelta >= 0 ? dirUp : dirDown);
  for (UINT i = 0; i < lines && alive; ++i) ScrollInDirection(direction);
  return true;
}

// ---- mouse ---------------------------------------------------------------------------------------------------

void TcxControl::MouseButtonDown(TMouseButton AButton, int32_t X, int32_t Y) {
  // Serves the platform's automatic drag, which WndProc held back. The capture must still be held:
  // MouseDown gives it up when the control could not take the focus, and then no drag may start.
  if (DragMode() == dmAutomatic && AButton == mbLeft && MouseCapture() &&
      (!IsDesigning() || AllowsAutoDragAt(X, Y, 0)) && CanBeginDrag(X, Y)) {
    TObjectLink<TcxControl> alive(this);
    uint8_t r = DetectDragStart(Handle());
    // The threshold has already been passed inside DetectDragStart, so the drag begins at once
    // instead of waiting for a further move.
    if (alive && r == 1) BeginDrag(true, -1);
    return;
  }
  if (AButton == mbMiddle) ScrollContentWithMiddleButton();
}

void TcxControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  FMouseDownPos = POINT{X, Y};
  TObjectLink<TcxControl> alive(this);
  EndOnExit finally([&] {
    // The button counts as pressed only if the capture survived the whole method, so a press
    // dropped for lack of focus does not set the flag.
    if (alive && MouseCapture()) FMouseButtonPressed = true;
  });
  if (CanFocusOnClick() && !Shift.Contains(ssDouble)) {
    SetFocus();
    if (!alive) return;
    TCustomForm* form = GetParentForm(this);
    // The form may already regard this control as active while the window focus is elsewhere;
    // SetFocus then changes nothing, and the window is focused directly.
    if (form && form->ActiveControl() == this && !HasFocus()) ::SetFocus(Handle());
    // Another control may have refused to let the focus go. The press is then dropped: no drag is
    // prepared and neither BeforeMouseDown nor the inherited handling runs.
    if (!HasFocus() && !AllowUnfocusedMouseDown()) {
      SetMouseCapture(false);
      return;
    }
  }
  if (Button == mbLeft && !Shift.Contains(ssDouble) && StartsDragAndDropAt(POINT{X, Y})) {
    // Asking for the object creates it, so it exists from the press on. Unless it wants to start
    // at once, the drag stays pending until MouseMove sees the pointer leave the threshold.
    if (DragAndDropObject()->StartsImmediately())
      StartDragAndDrop(POINT{X, Y});
    else
      SetDragAndDropState(ddPending);
  } else
    FinishDragAndDrop(false);
  if (alive) BeforeMouseDown(Button, Shift, X, Y);
  if (alive) inherited::MouseDown(Button, Shift, X, Y);
}

void TcxControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TObjectLink<TcxControl> alive(this);
  // SetCursor makes the platform send CM_CURSORCHANGED, whose handler stores the new cursor as the
  // default. Without putting the old value back, a cursor meant for one spot would become the
  // default everywhere.
  TCursor keep = FDefaultCursor;
  SetCursor(GetCursorAt(X, Y));
  FDefaultCursor = keep;
  inherited::MouseMove(Shift, X, Y);
  if (!alive) return;
  if (FDragAndDropState == ddPending && !IsCloseToMouseDownPoint(X, Y)) StartDragAndDrop(POINT{X, Y});
  // The state is tested afresh, so the very move that turns a pending drag into an active one is
  // also its first DragAndDropMove.
  if (alive && FDragAndDropState == ddActive) {
    bool accepted = false;
    DragAndDropMove(POINT{X, Y}, accepted);
  }
}

void TcxControl::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TObjectLink<TcxControl> alive(this);
  FMouseButtonPressed = false;
  // The drag is finished before the inherited call, so a mouse-up handler finds the control idle.
  // A press that never passed the threshold ends here without DoEnd being called.
  FinishMouseOperations();
  if (alive) inherited::MouseUp(Button, Shift, X, Y);
}

void TcxControl::Paint() {
  if (FBorderStyle == cxcbsDefault) {
    RECT r = ControlRect();
    GetPainter()->PaintControlBorder(FCanvas, r);
    r = ContentRect();
    // The inherited painting is confined to the content area and cannot draw over the border just
    // painted.
    FCanvas->IntersectClip(r);
  }
  inherited::Paint();
}

// ---- drag-and-drop inside the control ------------------------------------------------------------------------

TcxDragAndDropObject* TcxControl::DragAndDropObject() {
  if (!FDragAndDropObject) {
    TClass cls = GetDragAndDropObjectClass();
    // The class must descend from TcxDragAndDropObject, since the cast checks nothing.
    // FinishDragAndDrop frees the object, so the next press makes a new one.
    FDragAndDropObject = static_cast<TcxDragAndDropObject*>(cls->Create(this));
  }
  return FDragAndDropObject;
}

void TcxControl::StartDragAndDrop(POINT) {
  DragAndDropObject()->Init();
  SetMouseCapture(true);
  // The cursor is saved before the first move replaces it; DragAndDropEnd puts it back.
  FDragAndDropPrevCursor = Screen->Cursor();
  SetDragAndDropState(ddActive);
}

void TcxControl::DragAndDropMove(POINT P, bool& AAccepted) { DragAndDropObject()->DoMove(P, AAccepted); }

void TcxControl::DragAndDropEnd(bool AAccepted) {
  // Everything that marks a running drag is undone before the object acts on the result, so code
  // called from DoEnd meets an idle control with its former cursor and no capture.
  FDragAndDropState = ddIdle;
  Screen->SetCursor(FDragAndDropPrevCursor);
  SetMouseCapture(false);
  SetCaptureObject(nullptr);
  DragAndDropObject()->DoEnd(AAccepted);
}

void TcxControl::FinishDragAndDrop(bool AAccepted) {
  // DoEnd may open a window or otherwise cause WM_CANCELMODE, which leads back here. The guard
  // keeps that inner call from freeing the object whose method is still running.
  if (FFinishingDragAndDrop) return;
  FFinishingDragAndDrop = true;
  TObjectLink<TcxControl> alive(this);
  EndOnExit cleanup([&] {
    if (!alive) return;
    FreeAndNil(FDragAndDropObject);
    FFinishingDragAndDrop = false;
  });
  if (FDragAndDropState == ddActive)
    DragAndDropEnd(AAccepted);
  else
    FDragAndDropState = ddIdle;
}

void TcxControl::SetDragAndDropState(TcxDragAndDropState AState) {
  if (FDragAndDropState == AState) return;
  FDragAndDropState = AState;
  // Going idle by this route also drops the pressed flag and the capture. During FinishDragAndDrop
  // that is left out, since its callers clear up themselves.
  if (AState == ddIdle && !FFinishingDragAndDrop) CancelMouseOperations();
}

void TcxControl::DoStartDrag(TDragObject*& ADragObject) {
  inherited::DoStartDrag(ADragObject);
  // A start-drag handler may have supplied its own object; only if it did not is the default class
  // used, which must descend from TcxDragControlObject.
  if (!ADragObject) {
    if (TClass cls = GetDragObjectClass()) {
      auto* object = static_cast<TcxDragControlObject*>(cls->Create(nullptr));
      object->SetControl(this);
      ADragObject = object;
    }
  }
  if (ADragObject && !AcceptsDragObject(ADragObject)) {
    ADragObject->Free();
    ADragObject = nullptr;
    CancelDrag();
  }
}

void TcxControl::DoEndDrag(TObject* ATarget, int32_t X, int32_t Y) {
  inherited::DoEndDrag(ATarget, X, Y);
  if (FDragImages) FreeAndNil(FDragImages);
}

TClass TcxControl::GetDragImagesClass() const { return TcxDragImageList::StaticClass(); }

TcxDragImageList* TcxControl::GetDragImages() {
  if (!HasDragImages()) return nullptr;
  if (!FDragImages) {
    FDragImages = static_cast<TcxDragImageList*>(GetDragImagesClass()->Create(nullptr));
    InitDragImages(FDragImages);
  }
  // An empty list is kept but reported as nil, so a control whose picture has no size is not asked
  // for it again during the same drag.
  return FDragImages->Count() > 0 ? FDragImages : nullptr;
}

void TcxControl::InitDragImages(TcxDragImageList* AList) {
  POINT size{0, 0};
  GetDragImagesSize(size);
  AList->SetWidth(size.x);
  AList->SetHeight(size.y);
  if (size.x <= 0 || size.y <= 0) return;
  std::unique_ptr<TBitmap> bitmap(New<TBitmap>());
  bitmap->SetSize(size.x, size.y);
  {
    TcxCanvas canvas(bitmap->Canvas());
    DrawDragImage(&canvas, RECT{0, 0, size.x, size.y});
  }
  AList->AddMasked(bitmap.get(), bitmap->TransparentColor());
}

void TcxControl::DragOver(TObject* ASource, int32_t X, int32_t Y, TDragState AState, bool& AAccept) {
  if (auto* drag = dynamic_cast<TDragObject*>(ASource))
    ControlsState->CurrentDragObject = AState == dsDragLeave ? nullptr : drag;
  inherited::DragOver(ASource, X, Y, AState, AAccept);
}

// ---- scroll bars ---------------------------------------------------------------------------------------------

void TcxControl::ScrollBarScroll(TObject* Sender, TScrollCode ACode, int32_t& APos) {
  Scroll(static_cast<TcxScrollBar*>(Sender)->Kind(), ACode, APos);
}

// The bar lies directly below the content. With the content at (2, 2, 181, 81) and a height of 17
// it gets (2, 81, 181, 98); the vertical bar gets (181, 2, 198, 81) and the grip the corner (181,
// 81, 198, 98).
void TcxControl::GetHScrollBarBounds(RECT& R) {
  GetContentRect(R);
  R.top = R.bottom;
  R.bottom = R.top + FHScrollBar->Height();
}

void TcxControl::GetVScrollBarBounds(RECT& R) {
  GetContentRect(R);
  R.left = R.right;
  R.right = R.left + FVScrollBar->Width();
}

void TcxControl::GetSizeGripBounds(RECT& R) {
  RECT h, v;
  GetHScrollBarBounds(h);
  GetVScrollBarBounds(v);
  R = RECT{v.left, h.top, v.right, h.bottom};
}

void TcxControl::SetScrollBarsBounds() {
  RECT r;
  if (FHScrollBar->Visible()) {
    GetHScrollBarBounds(r);
    FHScrollBar->SetBoundsRect(r);
  }
  if (FVScrollBar->Visible()) {
    GetVScrollBarBounds(r);
    FVScrollBar->SetBoundsRect(r);
  }
  if (FSizeGrip->Visible()) {
    GetSizeGripBounds(r);
    FSizeGrip->SetBoundsRect(r);
  }
}

void TcxControl::SetScrollBarInfo(TScrollBarKind AKind, int32_t AMin, int32_t AMax, int32_t AStep, int32_t APage,
                                  int32_t APos, bool AAllowShow, bool AAllowHide) {
  if (!FHScrollBar) return;
  TcxScrollBarData& d = (AKind == sbHorizontal ? FHScrollBar : FVScrollBar)->Data();
  bool admitted = AKind == sbHorizontal ? (FScrollBars == ssHorizontal || FScrollBars == ssBoth)
                                        : (FScrollBars == ssVertical || FScrollBars == ssBoth);
  // The ScrollBars setting has the last word: a kind it does not admit stays hidden even when
  // AAllowHide is false.
  bool allowed = AAllowShow && admitted;
  d.AllowShow = allowed;
  d.AllowHide = AAllowHide;
  if (!allowed) {
    d.Visible = false;
    return;
  }
  // The bar is needless when one page covers the whole range: 0 to 99 holds 100 positions, so a
  // page of 100 hides it and a page of 20 shows it. If it may not be hidden it stays visible but
  // disabled, with its earlier range.
  if (AMin > AMax || APage >= AMax - AMin + 1 || APos < AMin) {
    if (AAllowHide)
      d.Visible = false;
    else {
      d.Enabled = false;
      d.Visible = true;
    }
    return;
  }
  d.Min = AMin;
  d.Max = AMax;
  d.Position = APos;
  d.PageSize = APage;
  d.SmallChange = static_cast<TScrollBarInc>(AStep);
  d.LargeChange = static_cast<TScrollBarInc>(APage);
  d.Enabled = true;
  d.Visible = true;
}

void TcxControl::CalculateScrollBarsData() {
  if (FCalculatingScrollBars) return;
  FCalculatingScrollBars = true;
  ScopeExit restore([&] { FCalculatingScrollBars = false; });
  // Starting with both hidden means a bar appears only if needed. Take room of 200 by 100, content
  // of 190 by 150, bars of 17 and a layout that measures width first: pass one adds the vertical
  // bar, pass two finds 190 wider than 183 and adds the horizontal one, pass three changes
  // nothing.
  FHScrollBar->Data().Visible = false;
  FVScrollBar->Data().Visible = false;
  // Each pass sees the room the bars of the previous one left; a pass that changes neither bar ends it.
  // A descendant whose answer flips with every pass would hold the program here for ever; after as many
  // passes as any settling layout needs, the last answer stands.
  for (int pass = 0; pass < cxMaxScrollBarPasses; ++pass) {
    bool h = GetHScrollBarVisible(), v = GetVScrollBarVisible();
    ComputeScrollBarsData();
    if (h == GetHScrollBarVisible() && v == GetVScrollBarVisible()) break;
  }
  HideBothScrollBarsIfPossible();
}

void TcxControl::HideBothScrollBarsIfPossible() {
  TcxScrollBarData& h = FHScrollBar->Data();
  TcxScrollBarData& v = FVScrollBar->Data();
  if (!(h.Visible && h.Enabled && h.AllowHide && v.Visible && v.Enabled && v.AllowHide)) return;
  int32_t vWidth = FVScrollBar->Width(), hHeight = FHScrollBar->Height();
  // Each bar may be there only because the other takes its room. With a range of 0 to 99, a page
  // of 90 and a bar of 17, 107 covers the 100 positions. The sum makes sense only if pages are
  // counted in pixels, so a descendant has to opt in for both kinds.
  bool hFits = AllowsHidingBothScrollBars(sbHorizontal) && vWidth + h.PageSize >= h.Max - h.Min + 1;
  bool vFits = AllowsHidingBothScrollBars(sbVertical) && hHeight + v.PageSize >= v.Max - v.Min + 1;
  if (!(hFits && vFits)) return;
  TcxScrollBarData hd = h, vd = v;
  // Called again with the enlarged page, SetScrollBarInfo finds that it covers the range and hides
  // the bar by its own rule.
  SetScrollBarInfo(sbHorizontal, hd.Min, hd.Max, hd.SmallChange, hd.PageSize + vWidth, hd.Position, hd.AllowShow,
                   hd.AllowHide);
  SetScrollBarInfo(sbVertical, vd.Min, vd.Max, vd.SmallChange, vd.PageSize + hHeight, vd.Position, vd.AllowShow,
                   vd.AllowHide);
}

// Showing or hiding a bar changes the client area, which calls this method again from inside
// itself. The outermost call remembers how the bars stood at the start; a nested call whose result
// returns to that state has found a layout that would flip for ever.
void TcxControl::RefreshScrollBars() {
  if (!HasScrollBars() || !FHScrollBar) return;
  bool outermost = !FUpdatingScrollBars;
  if (outermost) {
    FInitialHScrollBarVisible = FHScrollBar->Visible();
    FInitialVScrollBarVisible = FVScrollBar->Visible();
  }
  bool prevUpdating = FUpdatingScrollBars;
  FUpdatingScrollBars = true;
  TObjectLink<TcxControl> alive(this);
  EndOnExit finally([&] {
    if (!alive) return;
    // The settled mark holds only for this chain of nested calls; the next refresh from outside
    // calculates afresh.
    if (outermost) FScrollBarsSettled = false;
    FUpdatingScrollBars = prevUpdating;
  });
  bool hWas = FHScrollBar->Visible(), vWas = FVScrollBar->Visible();
  if (!FScrollBarsSettled) {
    CalculateScrollBarsData();
    if (!outermost && FHScrollBar->Data().Visible == FInitialHScrollBarVisible &&
        FVScrollBar->Data().Visible == FInitialVScrollBarVisible) {
      // Showing a bar made it unnecessary and hiding it made it necessary: keep it shown, disabled.
      FScrollBarsSettled = true;
      for (TcxControlScrollBar* bar : {FHScrollBar, FVScrollBar}) {
        bool initial = bar == FHScrollBar ? FInitialHScrollBarVisible : FInitialVScrollBarVisible;
        // Only the bar that flipped is pinned. If it was hidden at first it is showing now and
        // stays so; if it was showing at first it is brought back. Either way it ends visible and
        // disabled.
        if (bar->Visible() != initial) {
          bar->SetEnabled(false);
          bar->SetVisible(true);
        }
      }
    } else {
      FHScrollBar->ApplyData();
      FVScrollBar->ApplyData();
    }
  }
  // A changed bar means new room, so the layout goes round once more and the nested call does the
  // placing. Only a call that changed nothing places the bars itself.
  if (FHScrollBar->Visible() != hWas || FVScrollBar->Visible() != vWas)
    ClientAreaChanged();
  else {
    FSizeGrip->SetVisible(FHScrollBar->Visible() && FVScrollBar->Visible());
    SetScrollBarsBounds();
    if (KeepScrollBarsOnTop()) BringScrollBarsToFront();
  }
}

void TcxControl::ScrollInDirection(TcxScrollDirection ADirection) {
  if (ADirection == dirNone || !HasScrollBars() || !FHScrollBar) return;
  bool horizontal = ADirection == dirLeft || ADirection == dirRight;
  TcxControlScrollBar* bar = horizontal ? FHScrollBar : FVScrollBar;
  int32_t pos = bar->Position();
  // Only one line step is reported. The position Scroll hands back is not written to the bar here,
  // so the override has to move the content itself.
  Scroll(horizontal ? sbHorizontal : sbVertical,
         (ADirection == dirLeft || ADirection == dirUp) ? scLineUp : scLineDown, pos);
}

void TcxControl::ScrollWindow(int32_t DX, int32_t DY, const RECT& R) {
  if (!HandleAllocated()) return;
  // Moves the pixels within R and marks the uncovered strip for repainting. Child windows are not
  // moved along, because the flag for that is not given.
  ScrollWindowEx(Handle(), DX, DY, &R, nullptr, nullptr, nullptr, SW_INVALIDATE | SW_ERASE);
}

// ---- child components ----------------------------------------------------------------------------------------

void TcxControlChildComponent::AfterConstruction() {
  inherited::AfterConstruction();
  SetupDefaults();
}

void TcxControlChildComponent::BeforeDestruction() {
  // The control is told while the component is still whole, so an override of RemoveChildComponent
  // can still use it.
  if (FControl) FControl->RemoveChildComponent(this);
  inherited::BeforeDestruction();
}

void TcxControlChildComponent::SetParentComponent(TComponent* Value) {
  inherited::SetParentComponent(Value);
  // When a form is read from its stream, this call ties the component to its control. A parent of
  // another class leaves the link as it was.
  if (auto* control = dynamic_cast<TcxControl*>(Value)) control->AddChildComponent(this);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxControlScrollBar)
RTL_DEFINE_CLASS(TcxSizeGrip)
RTL_DEFINE_CLASS(TcxSettingsController)
RTL_DEFINE_CLASS(TcxControl)
RTL_DEFINE_CLASS(TcxDragAndDropObject)
RTL_DEFINE_CLASS(TcxDragImageList)
RTL_DEFINE_CLASS(TcxDragControlObject)
RTL_DEFINE_CLASS(TcxControlChildComponent)

// The editor control's input and geometry: the key table, the mouse and the buttons, in-place activation,
// the view info recalculation, layout, painting and the editor's own messages.

#include <algorithm>
#include <utility>

#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "rtl/EndOnExit.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "ui/editors/cxEdit.h"

namespace {

// Window property holding the editor's pointer on the inner edit's window: HookInnerEditWindowProc
// sets it, InnerEditHookProc reads it on each message, UnhookInnerEditWindowProc removes it.
constexpr const char* kInnerEditHookProp = "cxEditInnerEditHook";

// True when the alignment fixes the control's width, so AdjustLayout must leave the width alone.
// alClient and alCustom count on both axes.
bool IsAlignedVertically(TAlign AAlign) {
  return AAlign == alTop || AAlign == alBottom || AAlign == alClient || AAlign == alCustom;
}

// The counterpart for the height: with these alignments neither AdjustLayout nor CanResize puts
// the automatic height in place, except that AdjustLayout still does so for an in-place editor.
bool IsAlignedHorizontally(TAlign AAlign) {
  return AAlign == alLeft || AAlign == alRight || AAlign == alClient || AAlign == alCustom;
}

// The window procedure put on the inner edit's window while the editor hooks it: the editor's
// InnerEditWindowProc sees every message first.
LRESULT InnerEditHookProc(HWND AWnd, UINT AMsg, WPARAM WParam, LPARAM LParam) {
  auto* edit = static_cast<TcxCustomEdit*>(GetProp(AWnd, kInnerEditHookProp));
  // Without the property there is no editor to ask, so the message gets the system's default
  // handling.
  if (!edit) return DefWindowProc(AWnd, AMsg, WParam, LParam);
  TMessage message{};
  message.Msg = AMsg;
  message.WParam = WParam;
  message.LParam = LParam;
  edit->InnerEditWindowProc(message);
  return message.Result;
}

// The visible index of the button a point lies in, -1 when none.
int32_t ButtonAt(TcxCustomEditViewInfo* AViewInfo, POINT P) {
  // PtInRect leaves out the right and bottom edges: with bounds 80..100, x = 99 hits the button
  // and x = 100 does not.
  for (int32_t i = 0; i < AViewInfo->ButtonCount(); ++i)
    if (PtInRect(&AViewInfo->Button(i)->Bounds, P)) return i;
  return -1;
}

}  // namespace

// ---- view data and recalculation ----------------------------------------------------------------------------------

TcxCustomEditViewData* TcxCustomEdit::CreateViewData() {
  // The caller owns the result and must Free it; null means the properties supplied no view data,
  // and callers then give up their calculation.
  TcxCustomEditViewData* viewData = GetActiveProperties()->CreateViewData(GetCurrentEditStyle(), FIsInplace);
  if (!viewData) return nullptr;
  // Edit stays null while an inner edit class exists but its control has not been created yet, so
  // the view data cannot reach a half-built editor.
  viewData->Edit = (FInnerEdit || !GetInnerEditClass()) ? this : nullptr;
  viewData->WindowHandle = HandleAllocated() ? Handle() : nullptr;
  return viewData;
}

// Must run after CreateViewData and before any calculation, because the rectangles and states are
// worked out from these flags.
void TcxCustomEdit::InitializeViewData(TcxCustomEditViewData* AViewData) {
  AViewData->Enabled = Enabled();
  AViewData->Focused = IsEditFocused();
  AViewData->IsDesigning = IsDesigning();
}

// The border alone (the rectangle inside it holds the text area and the buttons): the container shapes
// the window from it, so the buttons stay inside the window's region.
void TcxCustomEdit::GetBorderExtent(RECT& R) {
  TcxCustomEditViewInfo* vi = EditViewInfo();
  if (!vi) {
    R = RECT{};
    return;
  }
  // R receives four thicknesses, not a rectangle: Bounds {0,0,100,20} with BorderRect {2,2,98,18}
  // gives {2,2,2,2}.
  R = RECT{vi->BorderRect.left - vi->Bounds.left, vi->BorderRect.top - vi->Bounds.top,
           vi->Bounds.right - vi->BorderRect.right, vi->Bounds.bottom - vi->BorderRect.bottom};
}

// Recalculates the view info for a mouse position and button, repaints what differs, then adjusts
// the layout and window region and raises the button events. The result is false when a mouse
// event changed nothing visible or the window is missing or going away.
bool TcxCustomEdit::RefreshContainer(POINT P, uint8_t AButton, TShiftState AShift, bool AIsMouseEvent) {
  if (!FDataBinding) return inherited::RefreshContainer(P, AButton, AShift, AIsMouseEvent);
  if (!HandleAllocated() || ControlState().Contains(csDestroyingHandle) || IsEditDestroying()) return false;
  // The remembered button is valid just as long as this window holds the mouse capture; once
  // capture is lost the index is dropped before the new state is calculated.
  if (FCaptureButtonVisibleIndex >= 0 && GetCapture() != Handle()) FCaptureButtonVisibleIndex = -1;
  TcxCustomEditViewInfo* vi = EditViewInfo();
  // A mouse event is compared with the picture before it; anything else repaints the whole frame.
  TcxCustomEditViewInfo* old = nullptr;
  // Registered before the copy exists and captured by reference, so each later return frees
  // whatever old points to by then, null included.
  ScopeExit freeOld([&] { FreeObject(old); });
  if (AIsMouseEvent) {
    // The snapshot has to be taken before CalculateEditRects writes the new state into vi; it is
    // the basis for both the repaint comparison and the button events.
    old = CreateAs<TcxCustomEditViewInfo>(vi->ClassType());
    old->Assign(vi);
  }
  if (TcxCustomEditViewData* viewData = CreateViewData()) {
    ScopeExit free([&] { viewData->Free(); });
    InitializeViewData(viewData);
    // 2 is the right button and 3 the middle one; everything else, including the 0 passed by
    // RecalculateAtCursor, counts as left.
    TMouseButton button = AButton == 2 ? mbRight : AButton == 3 ? mbMiddle : mbLeft;
    viewData->CalculateEditRects(ControlCanvas(), RECT{0, 0, Width(), Height()}, AIsMouseEvent, vi, AShift, button, P);
  }
  // The frame and the buttons are repainted where they changed; the text area is the inner control's or
  // the kind's own.
  RECT inner = FInnerEditControl && FInnerEditControl->Visible() ? vi->ClientRect : RECT{};
  bool anything = vi->RepaintControlRect(this, inner, old);
  if (!anything && AIsMouseEvent) return false;
  // The calls below can lead to the editor's destruction; once alive is false no member may be
  // touched, and vi must not be used either.
  cx_edit_detail::TAliveLink alive(this);
  AdjustLayout();
  if (!alive) return true;
  ApplyStyleToInnerControl();
  SetWindowRegionLocked();
  // Tracking is started while the frame is hot, so that the editor learns when the mouse leaves
  // its visible part.
  if (vi->ContainerState.Contains(csHotTrack)) {
    RECT visible;
    GetVisibleBounds(visible);
    StartMouseTracking(this, visible, this);
  }
  // Events come last because their handlers may destroy the editor. Without a snapshot, as in a
  // recalculation not caused by the mouse, none are raised.
  if (anything && old) ProcessButtonStateChange(old);
  return true;
}

void TcxCustomEdit::SetWindowRegionLocked() {
  if (!HandleAllocated()) return;
  // While the flag is set WndProc answers WM_NCCALCSIZE itself, so changing the region does not
  // recalculate the client area. The old value is put back for nested calls.
  bool saved = std::exchange(FSettingWindowRegion, true);
  RECT r;
  GetBorderBounds(r);
  RECT none{0, 0, 0, 0};
  TcxContainerViewInfo* vi = ViewInfo();
  SetWindowShapeRegion(Handle(), r, vi->NativeStyle && vi->BorderStyle != cbsNone, none, vi->Shadow);
  FSettingWindowRegion = saved;
}

void TcxCustomEdit::RecalculateAtCursor() {
  if (!HandleAllocated() || IsEditDestroying() || FRefreshing || !FDataBinding) return;
  // Keeps a recalculation triggered from within RefreshContainer from starting another one through
  // this method.
  bool saved = std::exchange(FRefreshing, true);
  ScopeExit restore([&] { FRefreshing = saved; });
  POINT p;
  GetMouseCursorPos(p);
  // Passing false for the mouse event repaints the whole frame and raises no button events.
  RefreshContainer(ScreenToClient(p), 0, GetCurrentShiftState(), false);
}

// Brings the view info up to date for the current cursor position without repainting, changing the
// layout or raising events, unlike RecalculateAtCursor.
void TcxCustomEdit::UpdateStateAtCursor() {
  if (!HandleAllocated() || IsEditDestroying() || !FDataBinding) return;
  TcxCustomEditViewData* viewData = CreateViewData();
  if (!viewData) return;
  InitializeViewData(viewData);
  POINT p;
  GetMouseCursorPos(p);
  p = ScreenToClient(p);
  viewData->CalculateEditRects(ControlCanvas(), RECT{0, 0, Width(), Height()}, false, EditViewInfo(),
                               GetCurrentShiftState(), mbLeft, p);
  viewData->Free();
}

// Turns the difference between two view states into button events. Old pressed 1, now pressed -1
// and hot 1 gives up and click for button 1; with hot -1 it gives up alone, since the mouse was
// released elsewhere.
void TcxCustomEdit::ProcessButtonStateChange(TcxCustomEditViewInfo* AOldViewInfo) {
  TcxCustomEditViewInfo* vi = EditViewInfo();
  if (AOldViewInfo->PressedButton == vi->PressedButton && AOldViewInfo->HotButton == vi->HotButton) return;
  cx_edit_detail::TAliveLink alive(this);
  int32_t oldPressed = AOldViewInfo->PressedButton;
  if (oldPressed >= 0 && oldPressed != vi->PressedButton) {
    // Read before DoButtonUp, whose handler may change the view info or destroy the editor.
    bool releasedOver = oldPressed == vi->HotButton;
    DoButtonUp(oldPressed);
    if (alive && releasedOver) DoButtonClick(oldPressed);
    if (!alive) return;
  }
  // A down event needs a state with no pressed button before it, so a button that stays pressed
  // does not report down again on each mouse move.
  if (vi->PressedButton >= 0 && oldPressed < 0) DoButtonDown(vi->PressedButton);
}

// ---- layout ------------------------------------------------------------------------------------------------

void TcxCustomEdit::GetSizeRequest(TcxEditSizeProperties& ASizeProperties) {
  ASizeProperties.MaxLineCount = 1;
  ASizeProperties.Width = Width();
}

bool TcxCustomEdit::CanAutoWidth() {
  // The width follows the content just for standalone editors; an in-place one keeps the width it
  // was given.
  return FAutoSize && GetActiveProperties()->ButtonsViewStyle() == bvsButtonsAutoWidth && !FIsInplace;
}

void TcxCustomEdit::DoSetAutoSize(bool Value) {
  // In-place editors ignore the switch. Turning it off keeps the current size, turning it on
  // measures at once.
  if (FIsInplace || FAutoSize == Value) return;
  FAutoSize = Value;
  if (Value) AdjustLayout();
}

// Recalculates the view info, applies the automatic size, then places the inner edit. It does
// nothing before the window exists or when entered again from its own SetBounds.
void TcxCustomEdit::AdjustLayout() {
  if (!HandleAllocated() || IsEditDestroying() || !FDataBinding || FAdjustingLayout) return;
  // The flag also tells SetBounds to accept the size computed here without measuring again.
  bool saved = std::exchange(FAdjustingLayout, true);
  TcxCustomEditViewData* viewData = CreateViewData();
  if (!viewData) {
    FAdjustingLayout = saved;
    return;
  }
  EndOnExit free([&] {
    viewData->Free();
    FAdjustingLayout = saved;
  });
  InitializeViewData(viewData);
  TcxCanvas* canvas = GetContainerScreenCanvas();
  RECT extent{};
  viewData->Calculate(canvas, EditViewInfo(), extent);
  // Width and height are decided separately: a standalone alTop editor keeps its width and takes
  // size.cy, an alLeft one keeps its height, and an alClient one keeps both.
  if (FAutoSize && CanAutoSize()) {
    TcxEditSizeProperties request;
    GetSizeRequest(request);
    SIZE size{};
    viewData->GetEditSize(canvas, GetEditValue(), size, nullptr, request);
    int32_t width = Width(), height = Height();
    if (CanAutoWidth() && (FIsInplace || !IsAlignedVertically(Align()))) width = size.cx;
    if (FIsInplace || !IsAlignedHorizontally(Align())) height = size.cy;
    // Called just for a real change, to spare a needless resize.
    if (width != Width() || height != Height()) SetBounds(Left(), Top(), width, height);
  }
  if (FInnerEdit) AdjustInnerEditPosition(Height() - extent.top - extent.bottom);
}

void TcxCustomEdit::AdjustInnerEditPosition(int32_t AvailableHeight) {
  (void)AvailableHeight;
  if (!FInnerEditControl) return;
  // The text area comes from the view info, so the view info must have been calculated for the
  // current bounds first.
  RECT r = EditViewInfo()->ClientRect;
  RECT b = FInnerEditControl->BoundsRect();
  // Equal rectangles are skipped, so repeated layouts do not move the inner window or make it
  // repaint.
  if (!EqualRect(&r, &b)) FInnerEditControl->SetBoundsRect(r);
}

// No path refuses the resize; the method's effect is to replace NewHeight with the measured one. A
// requested height of 40 becomes 21 when the content needs 21.
bool TcxCustomEdit::CanResize(int32_t NewWidth, int32_t& NewHeight) {
  (void)NewWidth;
  // While loading, the stored height is kept as it is.
  if (!FDataBinding || !FAutoSize || IsLoading()) return true;
  if (!FIsInplace && IsAlignedHorizontally(Align())) return true;
  TcxCustomEditViewData* viewData = CreateViewData();
  if (!viewData) return true;
  InitializeViewData(viewData);
  TcxEditSizeProperties request;
  GetSizeRequest(request);
  SIZE size{};
  {
    // The view data is released at the end of this block, even if measuring throws.
    ScopeExit free([&] { viewData->Free(); });
    viewData->GetEditSize(GetContainerScreenCanvas(), GetEditValue(), size, nullptr, request);
  }
  NewHeight = size.cy;
  return true;
}

void TcxCustomEdit::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  // CanResize writes the automatic height into AHeight through its reference, so the inherited
  // call below gets the corrected value.
  if (FDataBinding && FAutoSize && !FAdjustingLayout && HandleAllocated()) CanResize(AWidth, AHeight);
  inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
}

int32_t TcxCustomEdit::GetHeight() {
  // Asking for the height creates the window first if the parent already has one. FHandleCreating
  // stops the endless recursion that would follow when window creation asks for the height itself.
  if (!HandleAllocated() && !FHandleCreating && Parent() && Parent()->HandleAllocated()) {
    bool saved = std::exchange(FHandleCreating, true);
    ScopeExit restore([&] { FHandleCreating = saved; });
    HandleNeeded();
  }
  return TControl::Height();
}

void TcxCustomEdit::CreateHandle() {
  inherited::CreateHandle();
  // A window created while the editor has the focus must pass it on, because typing belongs to the
  // inner control.
  if (FInnerEdit && Focused()) FocusInnerControl();
}

void TcxCustomEdit::Paint() {
  if (IsPaintCopyOfDataEdit())
    PaintCopy();
  else
    EditViewInfo()->Draw(ControlCanvas());
}

// A copy for a grid of data controls shows the stored value on a view info of its own.
void TcxCustomEdit::PaintCopy() {
  TcxCustomEditViewData* viewData = CreateViewData();
  if (!viewData) return;
  // A separate view info keeps the copy's rectangles and states from overwriting those of the live
  // editor.
  auto* vi = CreateAs<TcxCustomEditViewInfo>(GetViewInfoClass());
  EndOnExit free([&] {
    vi->Free();
    viewData->Free();
  });
  InitializeViewData(viewData);
  // A point outside the control, so that no button is drawn hot or pressed in the copy.
  POINT none{-1, -1};
  viewData->CalculateEditRects(ControlCanvas(), RECT{0, 0, Width(), Height()}, false, vi, TShiftState{}, mbLeft,
                               none);
  vi->Draw(ControlCanvas());
  // Takes the finished area out of the clip region, so later painting on this canvas cannot cover
  // the copy.
  ControlCanvas()->ExcludeFromClip(RECT{0, 0, Width(), Height()});
}

// ---- keys -------------------------------------------------------------------------------------------------------

bool TcxCustomEdit::IsClickKey(uint16_t Key, TShiftState Shift) {
  // Without a default button the click key has no special meaning and goes the way of an ordinary
  // key.
  return DefaultButtonVisibleIndex() >= 0 && ShortCut(Key, Shift) == GetActiveProperties()->ClickKey();
}

// Without a provider each character is accepted.
bool TcxCustomEdit::IsValidChar(char32_t AChar) {
  IcxEditDefaultValuesProvider* provider = GetActiveProperties()->DefaultValuesProvider();
  if (!provider) return true;
  return provider->IsValidChar(AChar);
}

void TcxCustomEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  // Each new key starts clean, so that the flag can swallow just the character belonging to the
  // Escape that set it.
  FEscapeConsumed = false;
  cx_edit_detail::TAliveLink alive(this);
  // The click key skips the container (and OnKeyDown): it belongs to the default button.
  if (!IsClickKey(Key, Shift)) {
    inherited::KeyDown(Key, Shift);
    if (!alive) return;
  }
  // Handlers swallow a key by setting it to 0; the editor's own processing then does not run.
  if (Key != 0) DoEditKeyDown(Key, Shift);
}

void TcxCustomEdit::DoAfterKeyDown(uint16_t& Key, TShiftState Shift) {
  if (OnAfterKeyDown) OnAfterKeyDown(this, Key, Shift);
}

bool TcxCustomEdit::CanProcessKeyDown(uint16_t& Key, TShiftState Shift) {
  // The order matters: DoEditing asks for permission to start editing, and is reached just for a
  // modifying key on a value not yet modified.
  return FDataBinding->GetModified() || !IsModifyingKey(Key, Shift) || DoEditing();
}

bool TcxCustomEdit::CanProcessKeyPress(char32_t& Key) {
  // Control characters such as 8 (backspace) and 13 (Enter), and 127, skip the validity check but
  // may still need permission to edit below.
  bool printable = Key >= 32 && Key != 127;
  if (printable && !IsValidChar(Key)) {
    Key = 0;
    return false;
  }
  if (IsModifyingChar(Key) && !FDataBinding->GetModified() && !DoEditing()) {
    Key = 0;
    return false;
  }
  return true;
}

// Handles a key in a fixed order: clear key, click key, permission to edit, then Tab, Enter,
// Escape and the cursor keys. Key is set to 0 wherever the key is used up, and alive is checked
// after calls that may destroy the editor.
void TcxCustomEdit::DoEditKeyDown(uint16_t& Key, TShiftState Shift) {
  cx_edit_detail::TAliveLink alive(this);
  TcxCustomEditProperties* properties = GetActiveProperties();
  TShortCut shortCut = ShortCut(Key, Shift);
  // A clear key of 0 means none is assigned, hence the test before the comparison.
  if (properties->ClearKey() != 0 && shortCut == properties->ClearKey()) {
    {
      // The flag marks the change as a keyboard action during ApplyEditValue alone. It is restored
      // at the end of the inner block, and not at all if the editor is gone.
      ScopeExit restore([&, saved = std::exchange(FKeyboardAction, true)] {
        if (alive) FKeyboardAction = saved;
      });
      ApplyEditValue(Null());
    }
    if (!alive) return;
    FValidated = true;
    Key = 0;
    return;
  }
  if (IsClickKey(Key, Shift)) {
    // The queued character goes before the click, because a click handler may run its own message
    // loop and deliver it.
    RemoveCharMessage();
    Key = 0;
    ClickDefaultButton();
    return;
  }
  if (!CanProcessKeyDown(Key, Shift)) {
    if (!alive) return;
    // A refused key still reaches OnAfterKeyDown before it is swallowed.
    DoAfterKeyDown(Key, Shift);
    Key = 0;
    return;
  }
  if (!alive) return;
  switch (Key) {
    case VK_TAB:
      // Tab is handled here when the editor has the focus and does not want the key as text;
      // combinations with Alt or Ctrl are left alone.
      if (Focused() && !Shift.Contains(ssAlt) && !Shift.Contains(ssCtrl) && !properties->WantsTabKey()) {
        HandleTabKey(Shift);
        if (!alive) return;
        DoAfterKeyDown(Key, Shift);
        // HandleTabKey's work is done, but an OnAfterKeyDown handler can still cancel the focus
        // move by setting Key to 0.
        if (!alive || Key == 0) return;
        Key = 0;
        if (TCustomForm* form = GetParentForm(this)) {
          form->SelectNext(form->ActiveControl(), !Shift.Contains(ssShift), true);
          // If the focus is on the editor's own window after the move, for instance because there
          // was no other control to go to, it returns to the inner edit.
          if (alive && HandleAllocated() && GetFocus() == Handle() && FInnerEdit) FocusInnerControl();
        }
        return;
      }
      break;
    case VK_RETURN:
      if (properties->ValidateOnEnter()) {
        Key = 0;
        WithEditChangeEventsLocked([&] {
          // The value is posted just when validation succeeds, and change events are held back
          // around both steps.
          if (DoValidateEdit(true) && CanPostEditValue()) PostEditValue(false);
        });
        return;
      }
      break;
    case VK_ESCAPE:
      // Escape is used up just when there is a change to undo; otherwise it passes on, for example
      // to close a dialog.
      if (FModifiedAfterEnter) {
        Reset();
        if (!alive) return;
        FEscapeConsumed = true;
        Key = 0;
        return;
      }
      break;
    default:
      break;
  }
  // VK_PRIOR to VK_DOWN is the run 33 to 40: Page Up, Page Down, End, Home and the four arrows. An
  // editor that does not handle them swallows them after the event.
  if (!HandlesCursorKeys() && Key >= VK_PRIOR && Key <= VK_DOWN) {
    DoAfterKeyDown(Key, Shift);
    Key = 0;
  }
}

void TcxCustomEdit::KeyPress(char32_t& Key) {
  // Escape produces both a key-down and character 27; when the first has undone a change, the
  // second must not act again.
  if (Key == 27 && FEscapeConsumed) {
    FEscapeConsumed = false;
    Key = 0;
    return;
  }
  cx_edit_detail::TAliveLink alive(this);
  inherited::KeyPress(Key);
  if (alive && Key != 0) DoEditKeyPress(Key);
}

void TcxCustomEdit::KeyUp(uint16_t& Key, TShiftState Shift) {
  cx_edit_detail::TAliveLink alive(this);
  inherited::KeyUp(Key, Shift);
  if (alive && Key != 0) DoEditKeyUp(Key, Shift);
}

void TcxCustomEdit::Reset() {
  if (!FModifiedAfterEnter || !GetActiveProperties()->CanResetEditValue()) return;
  WithEditChangeEventsLocked([&] {
    // Cleared before the value is applied, so a nested Reset returns at once.
    FModifiedAfterEnter = false;
    // A data-bound editor returns to the stored value, an unbound one to FPrevEditValue.
    if (IsBoundToData())
      ApplyEditValue(FDataBinding->StoredValue());
    else
      ApplyEditValue(FPrevEditValue);
    SetModified(true);
    SelectAll();
    if (GetActiveProperties()->ImmediatePost() && CanPostEditValue()) PostEditValue(false);
  });
}

// The character that follows the click key is dropped from the queue, so that neither the editor nor its
// inner edit sees it; a quit request met there is put back.
void TcxCustomEdit::RemoveCharMessage() {
  auto removeFrom = [](HWND AWnd) {
    if (!AWnd) return;
    MSG msg{};
    // PeekMessage returns WM_QUIT whatever the message filter says, so the result is not sure to
    // be a WM_CHAR.
    if (PeekMessage(&msg, AWnd, WM_CHAR, WM_CHAR, PM_REMOVE) && msg.message == WM_QUIT)
      PostQuitMessage(static_cast<int>(msg.wParam));
  };
  if (HandleAllocated()) removeFrom(Handle());
  // The inner edit has its own window, and the character may be queued for either one.
  if (FInnerEditControl && FInnerEditControl->HandleAllocated()) removeFrom(FInnerEditControl->Handle());
}

// ---- buttons ------------------------------------------------------------------------------------------------

int32_t TcxCustomEdit::DefaultButtonVisibleIndex() {
  // Returns a position among the visible buttons, as used by the view info, not an index in the
  // Buttons collection.
  TcxCustomEditViewInfo* vi = EditViewInfo();
  if (vi && vi->ButtonCount() > 0) {
    for (int32_t i = 0; i < vi->ButtonCount(); ++i)
      if (vi->Button(i)->Data.Default) return i;
    return -1;
  }
  // Not laid out yet: the visible buttons in collection order.
  TcxEditButtons* buttons = GetActiveProperties()->Buttons();
  // With a hidden first button and the third one default, the count is 1 on reaching it, so 1 is
  // returned although its collection index is 2.
  int32_t visible = 0;
  for (int32_t i = 0; i < buttons->Count(); ++i) {
    TcxEditButton* button = buttons->Items(i);
    if (!button->Visible()) continue;
    if (button->Default()) return visible;
    ++visible;
  }
  return -1;
}

// The reverse mapping, from visible position to collection index, which OnButtonClick expects. A
// negative or too large position falls through to the search and ends as -1.
int32_t TcxCustomEdit::ButtonIndexOfVisible(int32_t AVisibleIndex) {
  TcxCustomEditViewInfo* vi = EditViewInfo();
  if (vi && AVisibleIndex >= 0 && AVisibleIndex < vi->ButtonCount()) return vi->Button(AVisibleIndex)->Data.ButtonIndex;
  TcxEditButtons* buttons = GetActiveProperties()->Buttons();
  int32_t visible = 0;
  for (int32_t i = 0; i < buttons->Count(); ++i) {
    if (!buttons->Items(i)->Visible()) continue;
    if (visible == AVisibleIndex) return i;
    ++visible;
  }
  return -1;
}

void TcxCustomEdit::ClickDefaultButton() {
  int32_t index = DefaultButtonVisibleIndex();
  if (index >= 0) DoButtonClick(index);
}

void TcxCustomEdit::DoButtonClick(int32_t AVisibleIndex) {
  int32_t index = ButtonIndexOfVisible(AVisibleIndex);
  if (index < 0) return;
  // Fetched before any handler runs, since the first handler may destroy the editor; its own
  // properties are notified first, the repository item's second.
  TcxCustomEditProperties* item = GetRepositoryItemProperties();
  cx_edit_detail::TAliveLink alive(this);
  if (FProperties->OnButtonClick) FProperties->OnButtonClick(this, index);
  if (alive && item && item->OnButtonClick) item->OnButtonClick(this, index);
}

// ---- mouse ---------------------------------------------------------------------------------------------------

void TcxCustomEdit::DoubleClickTimerTick(TObject*) { StopDoubleClickTimer(); }

void TcxCustomEdit::StartDoubleClickTimer() {
  if (!FDblClickTimer) return;
  // Off and on again, so that a timer already running starts its interval afresh.
  FDblClickTimer->SetEnabled(false);
  FDblClickTimer->SetEnabled(true);
}

void TcxCustomEdit::StopDoubleClickTimer() {
  if (FDblClickTimer) FDblClickTimer->SetEnabled(false);
}

void TcxCustomEdit::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  cx_edit_detail::TAliveLink alive(this);
  // The second click of an activating click pair is a double click.
  if (Button == mbLeft && FDblClickTimer && FDblClickTimer->Enabled()) {
    StopDoubleClickTimer();
    // On a button the second press stays an ordinary press, so quick clicking works the button
    // each time.
    if (ButtonAt(EditViewInfo(), POINT{X, Y}) < 0) {
      DblClick();
      if (!alive) return;
    }
  }
  // Screen coordinates are taken before the inherited call, which may change which window lies
  // under the mouse.
  POINT screen = HandleAllocated() ? ClientToScreen(POINT{X, Y}) : POINT{X, Y};
  HWND before = HandleAllocated() ? WindowFromPoint(screen) : nullptr;
  inherited::MouseDown(Button, Shift, X, Y);
  if (!alive) return;
  // The press made the inner edit appear under the mouse: it gets the same press.
  if (before && before == Handle()) {
    // A different window at the same point means the press revealed it, and Windows has already
    // delivered the press to this one.
    HWND now = WindowFromPoint(screen);
    if (now && now != Handle()) {
      if (TWinControl* control = TWinControl::FindControl(now)) {
        // The target expects the point in its own client coordinates, and the message goes
        // straight to its WndProc rather than through the queue.
        POINT p = control->ScreenToClient(screen);
        UINT msg = Button == mbLeft ? WM_LBUTTONDOWN : Button == mbRight ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
        TMessage m{};
        m.Msg = msg;
        m.WParam = ShiftStateToMouseKeys(Shift + MouseButtonToShift(Button));
        m.LParam = MAKELPARAM(p.x, p.y);
        control->WndProc(m);
        if (!alive) return;
      }
    }
  }
  // Remembers the button that took the press while the capture is held; RefreshContainer forgets
  // it when the capture ends.
  if (Button == mbLeft && HandleAllocated() && GetCapture() == Handle() && EditViewInfo()->PressedButton >= 0)
    FCaptureButtonVisibleIndex = EditViewInfo()->PressedButton;
}

void TcxCustomEdit::MouseLeave(TControl* AControl) {
  cx_edit_detail::TAliveLink alive(this);
  inherited::MouseLeave(AControl);
  if (!alive || !HandleAllocated()) return;
  TcxCustomEditViewInfo* vi = EditViewInfo();
  for (int32_t i = 0; i < vi->ButtonCount(); ++i) {
    TcxEditButtonViewInfo* button = vi->Button(i);
    // Just hot buttons go back to normal; pressed and disabled ones keep their state.
    if (button->Data.State != cxEditButtonStateHot) continue;
    button->Data.State = cxEditButtonStateNormal;
    ::InvalidateRect(Handle(), &button->Bounds, FALSE);
  }
  vi->HotButton = -1;
}

void TcxCustomEdit::Click() {
  if (IsEditDestroying() || FClickLockCount > 0 || (IsLoading() && !CanClickWhileLoading())) return;
  inherited::Click();
}

void TcxCustomEdit::DblClick() {
  POINT p{};
  GetMouseCursorPos(p);
  if (HandleAllocated()) p = ScreenToClient(p);
  // Windows sends a double-click message in place of the second press, so over a button it is
  // turned back into a press and a click.
  if (ButtonAt(EditViewInfo(), p) < 0) {
    inherited::DblClick();
    return;
  }
  cx_edit_detail::TAliveLink alive(this);
  MouseDown(mbLeft, GetCurrentShiftState() + ssLeft, p.x, p.y);
  if (alive) Click();
}

bool TcxCustomEdit::CanHandleMouseWheel(TShiftState Shift) {
  // An in-place editor takes the wheel just when its properties ask for it or Ctrl is held,
  // leaving it otherwise to its host.
  return !FIsInplace || GetActiveProperties()->UseMouseWheel() || Shift.Contains(ssCtrl);
}

void TcxCustomEdit::GetTabOrderList(std::vector<TWinControl*>& List) {
  inherited::GetTabOrderList(List);
  // The parent is taken out of the list while the in-place editor is visible, so tabbing does not
  // stop at both.
  if (FIsInplace && Visible() && Parent()) List.erase(std::remove(List.begin(), List.end(), Parent()), List.end());
}

// ---- in-place activation ------------------------------------------------------------------------------------------

void TcxCustomEdit::Activate(TcxCustomEditData*& AEditData) {
  // AEditData is passed both ways: a null pointer is filled with new data, which the caller can
  // hand in again at the next activation.
  if (!AEditData && GetEditDataClass()) AEditData = CreateAs<TcxCustomEditData>(GetEditDataClass(), this);
  FEditData = AEditData;
  // Data marked as cleared is initialized again before use, and the mark is then removed.
  if (FEditData && FEditData->Cleared) {
    InitializeEditData();
    FEditData->Cleared = false;
  }
  cx_edit_detail::TAliveLink alive(this);
  Show();
  if (!alive) return;
  if (HandleAllocated() && CanFocus()) {
    SetFocus();
    if (!alive) return;
    if (GetActiveProperties()->AutoSelect()) SelectAll();
  }
  RefreshDisplayFromEditValue();
  // Done last, so that showing the value and selecting it do not count as a user's change.
  SetModified(false);
}

void TcxCustomEdit::ActivateByKey(char32_t AKey, TcxCustomEditData*& AEditData) {
  cx_edit_detail::TAliveLink alive(this);
  // Hooked before activation, so messages reaching the inner edit from then on pass through
  // InnerEditWindowProc. The hook comes off on return, provided the editor still exists.
  HookInnerEditWindowProc();
  EndOnExit restore([&] { if (alive) UnhookInnerEditWindowProc(); });
  Activate(AEditData);
  if (alive && SendsActivationKey(AKey)) SendChar(this, AKey);
}

void TcxCustomEdit::ActivateByMouse(TShiftState Shift, int32_t X, int32_t Y, TcxCustomEditData*& AEditData) {
  cx_edit_detail::TAliveLink alive(this);
  Activate(AEditData);
  if (!alive || !HandleAllocated()) return;
  POINT p{X, Y};
  // X and Y arrive in the parent's client coordinates and are converted through the screen to the
  // editor's own.
  if (Parent()) p = ScreenToClient(Parent()->ClientToScreen(p));
  LPARAM at = MAKELPARAM(p.x, p.y);
  // With the left button in Shift the activating press is replayed; without it just the release is
  // sent.
  if (Shift.Contains(ssLeft)) {
    SendMessage(Handle(), WM_LBUTTONDOWN, ShiftStateToMouseKeys(Shift), at);
    if (!alive) return;
    // The high bit of GetAsyncKeyState tells whether the button is still down. If it was released
    // during activation, the capture taken by the replayed press must be given up, as no release
    // may follow.
    if (GetCapture() == Handle() && !(GetAsyncKeyState(VK_LBUTTON) & 0x8000)) ReleaseCapture();
  } else {
    SendMessage(Handle(), WM_LBUTTONUP, ShiftStateToMouseKeys(Shift), at);
    if (!alive) return;
  }
  // From now until the timer ticks, the next left press counts as the second half of a double
  // click in MouseDown.
  StartDoubleClickTimer();
}

void TcxCustomEdit::InnerEditWindowProc(TMessage& Message) {
  HWND wnd = FInnerEditControl && FInnerEditControl->HandleAllocated() ? FInnerEditControl->Handle() : nullptr;
  if (!wnd || !FInnerEditDefWindowProc) {
    Message.Result = 0;
    return;
  }
  // Passes the message to the saved original procedure; CallWindowProc is needed because that
  // pointer may be a handle rather than a plain function address.
  Message.Result = CallWindowProc(FInnerEditDefWindowProc, wnd, Message.Msg, Message.WParam, Message.LParam);
}

void TcxCustomEdit::HookInnerEditWindowProc() {
  // A second hook must do nothing: it would save InnerEditHookProc as the original procedure, and
  // messages would then circle forever.
  if (FInnerEditDefWindowProc || !FInnerEditControl || !FInnerEditControl->HandleAllocated()) return;
  HWND wnd = FInnerEditControl->Handle();
  // The property is set before the procedure is exchanged, so the hook procedure finds its editor
  // from the first message on.
  SetProp(wnd, kInnerEditHookProp, static_cast<HANDLE>(this));
  FInnerEditDefWindowProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&InnerEditHookProc)));
}

void TcxCustomEdit::UnhookInnerEditWindowProc() {
  if (!FInnerEditDefWindowProc) return;
  // Emptied even when the inner window is already gone, so that a later window can be hooked
  // again.
  WNDPROC previous = std::exchange(FInnerEditDefWindowProc, nullptr);
  if (!FInnerEditControl || !FInnerEditControl->HandleAllocated()) return;
  HWND wnd = FInnerEditControl->Handle();
  // The original procedure returns first and the property goes second, the reverse of hooking, so
  // the hook procedure does not run without its property.
  SetWindowLongPtr(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
  RemoveProp(wnd, kInnerEditHookProp);
}

// ---- messages -----------------------------------------------------------------------------------------------------

void TcxCustomEdit::WndProc(TMessage& Message) {
  // Until the data binding exists the cases below cannot run, since they rely on it and on the
  // active properties.
  if (!FDataBinding) {
    inherited::WndProc(Message);
    return;
  }
  switch (Message.Msg) {
    case WM_NCCALCSIZE:
      // Answers the frame calculation itself while SetWindowRegionLocked is at work.
      if (FSettingWindowRegion) {
        Message.Result = 0;
        return;
      }
      break;
    case WM_CUT: {
      bool saved = std::exchange(FKeyboardAction, true);
      cx_edit_detail::TAliveLink alive(this);
      ScopeExit restore([&] { if (alive) FKeyboardAction = saved; });
      // Cutting from a read-only editor, or one without available data, still copies but removes
      // nothing.
      if (GetActiveProperties()->ReadOnly() || !FDataBinding->IsDataAvailable())
        CopyToClipboard();
      else
        CutToClipboard();
      return;
    }
    case WM_COPY:
      CopyToClipboard();
      return;
    case WM_PASTE: {
      // Paste is dropped silently in the same situations, as it has no harmless half.
      if (GetActiveProperties()->ReadOnly() || !FDataBinding->IsDataAvailable()) return;
      bool saved = std::exchange(FKeyboardAction, true);
      cx_edit_detail::TAliveLink alive(this);
      ScopeExit restore([&] { if (alive) FKeyboardAction = saved; });
      PasteFromClipboard();
      return;
    }
    // Looks for an enabled button whose caption marks the typed character as its accelerator: F
    // finds "&Find". The first match is clicked, and a result of 1 reports the key as handled.
    case CM_DIALOGCHAR: {
      TcxCustomEditViewInfo* vi = EditViewInfo();
      auto key = static_cast<char32_t>(Message.WParam);
      for (int32_t i = 0; i < vi->ButtonCount(); ++i) {
        const TcxEditButtonViewInfoData& data = vi->Button(i)->Data;
        if (data.State == cxEditButtonStateDisabled) continue;
        if (!IsAccel(key, data.Caption)) continue;
        DoButtonClick(i);
        Message.Result = 1;
        return;
      }
      break;
    }
    case CM_SHOWINGCHANGED: {
      cx_edit_detail::TAliveLink alive(this);
      // The inherited handling comes first because it shows or hides the window; the layout needs
      // the window to exist.
      inherited::WndProc(Message);
      if (alive && Showing()) AdjustLayout();
      return;
    }
    default:
      break;
  }
  inherited::WndProc(Message);
}

#pragma once
// The glue between a native control and the container that hosts it as its inner control: the inner edit
// and the inner memo of the text editors, the inner list box, and whatever native control a container
// hosts later. The native control does the work; what the user does in it is reported to the container,
// in the container's coordinates, so that the two behave as one control:
//
// - the container sees every message first (its menu shortcuts), and messages the native control leaves
//   alone go to the container before default handling;
// - keys go to the container before the native control, which handles only what the container left;
//   Tab is the container's (it moves the focus), so the native control never sees it typed;
// - mouse presses, moves and releases, clicks and double clicks reach the container after the native
//   handling; drags over and drops on the control are the container's alone; the wheel is offered to the
//   container first;
// - a left press on a container that drags automatically starts the container's drag instead;
// - the focus arriving or leaving, and the mouse leaving, refresh the container's focused and hot look.
//
// Any call out to the container may free this control, the container or both (an OnClick that closes the
// form): each step checks with object links before it touches either again.
//
// The template stands between the platform's control class and the suite's inner control
// (class TcxCustomInnerListBox : public TcxInnerControl<TListBox>) and adds no class of its own to the
// class hierarchy the metaclasses see: the inner control's parent class is the platform's.

#include <cstdint>

#include "forms/Controls.h"
#include "rtl/ObjLinks.h"
#include "ui/editors/cxContainer.h"

template <class TBase>
class TcxInnerControl : public TBase, public IcxContainerInnerControl {
public:
  using inherited = TBase;
  using rtl_ThisClass = TcxInnerControl;
  RTL_INTERFACES(IcxContainerInnerControl)

public:
  explicit TcxInnerControl(TComponent* AOwner) : TBase(AOwner) {}

  void WndProc(TMessage& Message) override;
  // Messages the native control leaves alone go to the container first.
  void DefaultHandler(TMessage& Message) override;
  void Click() override;
  void DblClick() override;

  // ---- IcxContainerInnerControl; an inner control lives as long as its owner, so nothing is counted ----
  TWinControl* GetControl() override { return this; }
  // The container the traffic goes to: the owner when it is a container (an editor owns its inner
  // control); nil when the control stands alone.
  TcxContainer* GetControlContainer() override { return dynamic_cast<TcxContainer*>(this->Owner()); }
  int32_t QueryInterface(const TGUID& iid, void** obj) override;
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }

  // The container zeroed the last key it was offered (cleared before each key).
  bool KeyConsumed() const { return FKeyConsumed; }
  void SetKeyConsumed(bool Value) { FKeyConsumed = Value; }

protected:
  // What the glue leaves to the control itself; a descendant handles its own messages here and passes
  // the rest on, down to the native control's window procedure.
  virtual void ControlWndProc(TMessage& Message) { TBase::WndProc(Message); }
  // An object that answers interfaces on the control's behalf (the text editors' helper), or nil.
  virtual TObject* InterfaceHelper() const { return nullptr; }
  // A left press (WM_LBUTTONDOWN or WM_LBUTTONDBLCLK) while the container drags automatically: the
  // container's drag starts and the press reaches neither the native control nor the container.
  virtual void ContainerDragPress(TMessage& Message, TcxContainer* AContainer) {
    (void)Message;
    AContainer->BeginDrag(false);
  }
  // Whether the control types Tab itself; otherwise Tab is dropped before KeyPress and KeyUp.
  virtual bool WantsTab() { return false; }
  // A character the container left: the control may drop it (Key := 0) before its own handling. Base:
  // Enter is dropped, so that a native control does not act on (or beep at) the container's Enter.
  virtual void FilterChar(char32_t& Key) {
    if (Key == U'\r') Key = 0;
  }
  // The mouse came over the control (AControl: the control the message names, else this one).
  virtual void MouseEnter(TControl* AControl) { (void)AControl; }
  // The mouse left the control: the container refreshes its hot state at the cursor.
  virtual void MouseLeave(TControl* AControl);

  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char32_t& Key) override;
  void KeyUp(uint16_t& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void DragOver(TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept) override;
  void DragDrop(TObject* Source, int32_t X, int32_t Y) override;
  bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, POINT MousePos) override;

  // Offers a key to the container before the control handles it. Answers whether the control goes on
  // with it: true without a container; false when the container zeroed it (KeyConsumed then holds) or
  // when the control did not survive the call.
  bool OfferKeyDown(uint16_t& Key, TShiftState Shift);
  bool OfferKeyPress(char32_t& Key);
  bool OfferKeyUp(uint16_t& Key, TShiftState Shift);
  bool IsControlDestroying() const { return this->ComponentState().Contains(csDestroying); }
  // A context menu asked for in the control (screen (-1, -1) from the keyboard) offered to the container
  // as its own: its OnContextPopup and PopupMenu, or its refusal while its popup menus are locked or
  // CanShowContextPopup says no. Answers whether the container took it.
  bool ContainerContextPopup(POINT screen);

private:
  // WM_SETFOCUS and WM_KILLFOCUS: the control's handling, then the container's focus hook, unless either
  // is being destroyed or the focus comes from the container's own window.
  void FocusMessage(TMessage& Message);
  // Hands Key to the container through ACall (the container's KeyDown, KeyPress or KeyUp), with the
  // consumed flag and the liveness check around it.
  template <class TKey, class F>
  bool OfferKey(TKey& Key, F&& ACall);

  bool FKeyConsumed = false;
};

// ---- the glue -------------------------------------------------------------------------------------------

template <class TBase>
int32_t TcxInnerControl<TBase>::QueryInterface(const TGUID& iid, void** obj) {
  void* found = this->InterfaceByIID(iid);
  if (!found)
    if (TObject* helper = InterfaceHelper()) found = helper->InterfaceByIID(iid);
  if (obj) *obj = found;
  return found ? RTL_S_OK : RTL_E_NOINTERFACE;
}

template <class TBase>
void TcxInnerControl<TBase>::WndProc(TMessage& Message) {
  TcxContainer* container = GetControlContainer();
  if (container && container->CheckInnerControlKey(Message)) return;
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (container && container->DragMode() == dmAutomatic && !container->IsDesigning()) {
        ContainerDragPress(Message, container);
        return;
      }
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      FocusMessage(Message);
      return;
    case WM_GETDLGCODE:
      ControlWndProc(Message);
      // The container's keys are typed here: characters, and Tab (which moves the focus) unless Ctrl
      // makes it the parent's.
      if (container) {
        Message.Result |= DLGC_WANTCHARS;
        if (GetKeyState(VK_CONTROL) >= 0) Message.Result |= DLGC_WANTTAB;
      }
      return;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: {
      TObjectLink<TcxInnerControl> alive(this);
      ControlWndProc(Message);
      if (!alive) return;
      TControl* control = Message.LParam ? reinterpret_cast<TControl*>(Message.LParam) : this;
      if (Message.Msg == CM_MOUSEENTER)
        MouseEnter(control);
      else
        MouseLeave(control);
      return;
    }
    default:
      break;
  }
  ControlWndProc(Message);
}

template <class TBase>
void TcxInnerControl<TBase>::DefaultHandler(TMessage& Message) {
  if (TcxContainer* container = GetControlContainer(); container && container->HandleInnerControlMessage(Message))
    return;
  TBase::DefaultHandler(Message);
}

template <class TBase>
bool TcxInnerControl<TBase>::ContainerContextPopup(POINT screen) {
  TcxContainer* container = GetControlContainer();
  if (!container || container->IsDesigning()) return false;
  const POINT p = screen.x == -1 && screen.y == -1 ? screen : container->ScreenToClient(screen);
  bool handled = false;
  container->DoContextPopup(p, handled);
  return handled;
}

template <class TBase>
void TcxInnerControl<TBase>::FocusMessage(TMessage& Message) {
  TObjectLink<TcxInnerControl> alive(this);
  TObjectLink<TcxContainer> container(GetControlContainer());
  ControlWndProc(Message);
  if (!alive || !container || IsControlDestroying() || container->IsDestroying()) return;
  if (Message.Msg == WM_SETFOCUS && container->HandleAllocated() &&
      reinterpret_cast<HWND>(Message.WParam) == container->Handle())
    return;
  container->FocusChanged();
}

template <class TBase>
void TcxInnerControl<TBase>::MouseLeave(TControl* AControl) {
  (void)AControl;
  if (TcxContainer* container = GetControlContainer()) container->RefreshHotTrackState(true);
}

// ---- keys ----

template <class TBase>
template <class TKey, class F>
bool TcxInnerControl<TBase>::OfferKey(TKey& Key, F&& ACall) {
  FKeyConsumed = false;
  TcxContainer* container = GetControlContainer();
  if (!container) return true;
  TObjectLink<TcxInnerControl> alive(this);
  ACall(container);
  if (!alive) return false;
  FKeyConsumed = Key == 0;
  return !FKeyConsumed;
}

template <class TBase>
bool TcxInnerControl<TBase>::OfferKeyDown(uint16_t& Key, TShiftState Shift) {
  return OfferKey(Key, [&](TcxContainer* AContainer) { AContainer->KeyDown(Key, Shift); });
}

template <class TBase>
bool TcxInnerControl<TBase>::OfferKeyPress(char32_t& Key) {
  return OfferKey(Key, [&](TcxContainer* AContainer) { AContainer->KeyPress(Key); });
}

template <class TBase>
bool TcxInnerControl<TBase>::OfferKeyUp(uint16_t& Key, TShiftState Shift) {
  return OfferKey(Key, [&](TcxContainer* AContainer) { AContainer->KeyUp(Key, Shift); });
}

template <class TBase>
void TcxInnerControl<TBase>::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (OfferKeyDown(Key, Shift)) TBase::KeyDown(Key, Shift);
}

template <class TBase>
void TcxInnerControl<TBase>::KeyPress(char32_t& Key) {
  if (Key == U'\t' && !WantsTab()) {
    FKeyConsumed = false;
    Key = 0;
    return;
  }
  if (!OfferKeyPress(Key)) return;
  FilterChar(Key);
  if (Key != 0) TBase::KeyPress(Key);
}

template <class TBase>
void TcxInnerControl<TBase>::KeyUp(uint16_t& Key, TShiftState Shift) {
  if (Key == VK_TAB && !WantsTab()) {
    FKeyConsumed = false;
    Key = 0;
    return;
  }
  if (OfferKeyUp(Key, Shift)) TBase::KeyUp(Key, Shift);
}

// ---- mouse, clicks and drags: the native handling first, then the container ----

template <class TBase>
void TcxInnerControl<TBase>::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TObjectLink<TcxInnerControl> alive(this);
  TBase::MouseDown(Button, Shift, X, Y);
  if (TcxContainer* container = alive ? GetControlContainer() : nullptr)
    container->MouseDownFromInnerControl(Button, Shift, X + this->Left(), Y + this->Top());
}

template <class TBase>
void TcxInnerControl<TBase>::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TObjectLink<TcxInnerControl> alive(this);
  TBase::MouseMove(Shift, X, Y);
  if (TcxContainer* container = alive ? GetControlContainer() : nullptr)
    container->MouseMove(Shift, X + this->Left(), Y + this->Top());
}

template <class TBase>
void TcxInnerControl<TBase>::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TObjectLink<TcxInnerControl> alive(this);
  TBase::MouseUp(Button, Shift, X, Y);
  if (TcxContainer* container = alive ? GetControlContainer() : nullptr)
    container->MouseUp(Button, Shift, X + this->Left(), Y + this->Top());
}

template <class TBase>
void TcxInnerControl<TBase>::Click() {
  TObjectLink<TcxInnerControl> alive(this);
  TBase::Click();
  if (TcxContainer* container = alive ? GetControlContainer() : nullptr) container->Click();
}

template <class TBase>
void TcxInnerControl<TBase>::DblClick() {
  TObjectLink<TcxInnerControl> alive(this);
  TBase::DblClick();
  if (TcxContainer* container = alive ? GetControlContainer() : nullptr) container->DblClick();
}

// Dragging over the control is dragging over the container: the control's own handling is skipped.
template <class TBase>
void TcxInnerControl<TBase>::DragOver(TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept) {
  if (TcxContainer* container = GetControlContainer())
    container->DragOver(Source, X + this->Left(), Y + this->Top(), State, Accept);
  else
    TBase::DragOver(Source, X, Y, State, Accept);
}

template <class TBase>
void TcxInnerControl<TBase>::DragDrop(TObject* Source, int32_t X, int32_t Y) {
  if (TcxContainer* container = GetControlContainer())
    container->DragDrop(Source, X + this->Left(), Y + this->Top());
  else
    TBase::DragDrop(Source, X, Y);
}

template <class TBase>
bool TcxInnerControl<TBase>::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, POINT MousePos) {
  bool handled = false;
  bool alive = true;
  if (TcxContainer* container = GetControlContainer()) {
    TObjectLink<TcxInnerControl> link(this);
    handled = container->DoMouseWheel(Shift, WheelDelta, MousePos);
    alive = link.Assigned();
  }
  return handled || (alive && TBase::DoMouseWheel(Shift, WheelDelta, MousePos));
}

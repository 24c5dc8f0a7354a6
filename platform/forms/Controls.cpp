// Controls. What lives where:
//   message maps        the message tables of TControl and TWinControl
//   published props     the published tables of the control classes
//   helpers             window objects (one registered class per control class), FindControl, FindDragTarget
//   TSizeConstraints
//   dragging            the drag state, drag objects, the drag loop
//   TMouse
//   TControl
//   TWinControl         handles and children, then its alignment, showing, focus and keys, painting
//   TCustomControl and TGraphicControl, TControlCanvas
#include "forms/Controls.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "forms/ActnList.h"
#include "forms/Forms.h"
#include "forms/Menus.h"
#include "rtl/Filer.h"
#include "rtl/ObjLinks.h"
#include "rtl/TypInfo.h"
#include "rtl/Utf8.h"
#include "winapi/WinCtrls.h"

// ===================================================================================================
// Message maps

// The entries RTL_MESSAGE placed in the vorn_msgmap section; the linker names its bounds.
extern "C" {
// Weak, because the linker defines these bounds only when some object file put an entry into the
// section. Without entries both names resolve to null, and the test of e in the gathering loop
// then ends it before anything is read.
extern const TMessageEntry* const __start_vorn_msgmap[] __attribute__((weak));
extern const TMessageEntry* const __stop_vorn_msgmap[] __attribute__((weak));
}

namespace {
using TMessageMaps = std::unordered_map<TClass, std::unordered_map<UINT, TMessageHandler>>;

// The maps by class, gathered from the section once (the first lookup, thread-safe) and only read after.
const TMessageMaps& MessageMaps() {
  static const TMessageMaps maps = [] {
    TMessageMaps result;
    for (const TMessageEntry* const* e = __start_vorn_msgmap; e && e != __stop_vorn_msgmap; ++e)
      result[(*e)->Class()][(*e)->Msg] = (*e)->Handler;
    // Assignment, not insertion: if two entries name the same class and message, the one that
    // comes later in the section replaces the earlier one.
    return result;
  }();
  return maps;
}
}  // namespace

// Looks the message up from cls towards its ancestors and returns the first entry found, so the
// nearest class wins. CM_VISIBLECHANGED, for example, is registered for TControl and for
// TWinControl: a windowed control gets the second handler, a graphic one the first. The handler
// found replaces the ancestor's entirely, so it must call the inherited one itself if that is
// wanted. Null sends the message to DefaultHandler (see Dispatch).
TMessageHandler FindMessageHandler(TClass cls, UINT msg) {
  const TMessageMaps& maps = MessageMaps();
  for (TClass c = cls; c; c = c->ClassParent()) {
    auto it = maps.find(c);
    if (it == maps.end()) continue;
    auto h = it->second.find(msg);
    if (h != it->second.end()) return h->second;
  }
  return nullptr;
}

RTL_MESSAGE(TControl, WM_LBUTTONDOWN, WMLButtonDown);
RTL_MESSAGE(TControl, WM_LBUTTONUP, WMLButtonUp);
RTL_MESSAGE(TControl, WM_LBUTTONDBLCLK, WMLButtonDblClk);
RTL_MESSAGE(TControl, WM_RBUTTONDOWN, WMRButtonDown);
RTL_MESSAGE(TControl, WM_RBUTTONUP, WMRButtonUp);
RTL_MESSAGE(TControl, WM_MOUSEMOVE, WMMouseMove);
RTL_MESSAGE(TControl, WM_CONTEXTMENU, WMContextMenu);
RTL_MESSAGE(TControl, CM_ENABLEDCHANGED, CMEnabledChanged);
RTL_MESSAGE(TControl, CM_VISIBLECHANGED, CMVisibleChanged);
RTL_MESSAGE(TControl, CM_FONTCHANGED, CMFontChanged);
RTL_MESSAGE(TControl, CM_COLORCHANGED, CMColorChanged);
RTL_MESSAGE(TControl, CM_PARENTFONTCHANGED, CMParentFontChanged);
RTL_MESSAGE(TControl, CM_PARENTCOLORCHANGED, CMParentColorChanged);
RTL_MESSAGE(TControl, CM_PARENTSHOWHINTCHANGED, CMParentShowHintChanged);
RTL_MESSAGE(TControl, CM_PARENTBIDIMODECHANGED, CMParentBiDiModeChanged);
RTL_MESSAGE(TControl, CM_MOUSEENTER, CMMouseEnter);
RTL_MESSAGE(TControl, CM_MOUSELEAVE, CMMouseLeave);
RTL_MESSAGE(TControl, CM_HITTEST, CMHitTest);
RTL_MESSAGE(TControl, CM_DRAG, CMDrag);
RTL_MESSAGE(TControl, CM_HINTSHOW, CMHintShow);
RTL_MESSAGE(TControl, CM_INVALIDATE, CMInvalidate);
RTL_MESSAGE(TControl, CM_TEXTCHANGED, CMTextChanged);
RTL_MESSAGE(TControl, WM_MOUSEWHEEL, WMMouseWheel);
RTL_MESSAGE(TControl, CM_MOUSEWHEEL, CMMouseWheel);

RTL_MESSAGE(TWinControl, WM_PAINT, WMPaint);
RTL_MESSAGE(TWinControl, WM_ERASEBKGND, WMEraseBkgnd);
RTL_MESSAGE(TWinControl, WM_SIZE, WMSize);
RTL_MESSAGE(TWinControl, WM_MOVE, WMMove);
RTL_MESSAGE(TWinControl, WM_SETFOCUS, WMSetFocus);
RTL_MESSAGE(TWinControl, WM_KILLFOCUS, WMKillFocus);
RTL_MESSAGE(TWinControl, WM_KEYDOWN, WMKeyDown);
RTL_MESSAGE(TWinControl, WM_KEYUP, WMKeyUp);
RTL_MESSAGE(TWinControl, WM_CHAR, WMChar);
RTL_MESSAGE(TWinControl, WM_SYSKEYDOWN, WMSysKeyDown);
RTL_MESSAGE(TWinControl, WM_COMMAND, WMCommand);
RTL_MESSAGE(TWinControl, WM_NOTIFY, WMNotify);
RTL_MESSAGE(TWinControl, WM_SETCURSOR, WMSetCursor);
RTL_MESSAGE(TWinControl, WM_NCDESTROY, WMNCDestroy);
RTL_MESSAGE(TWinControl, WM_WINDOWPOSCHANGED, WMWindowPosChanged);
RTL_MESSAGE(TWinControl, CN_KEYDOWN, CNKeyDown);
// System key presses share the handler of ordinary ones, so shortcuts with Alt pass through the
// same sequence of shortcut, child key and dialog key.
RTL_MESSAGE(TWinControl, CN_SYSKEYDOWN, CNKeyDown);
RTL_MESSAGE(TWinControl, CN_KEYUP, CNKeyUp);
RTL_MESSAGE(TWinControl, CN_CHAR, CNChar);
RTL_MESSAGE(TWinControl, CM_CHILDKEY, CMChildKey);
RTL_MESSAGE(TWinControl, CM_DIALOGKEY, CMDialogKey);
RTL_MESSAGE(TWinControl, CM_DIALOGCHAR, CMDialogChar);
RTL_MESSAGE(TWinControl, CM_ENTER, CMEnter);
RTL_MESSAGE(TWinControl, CM_EXIT, CMExit);
RTL_MESSAGE(TWinControl, CM_SHOWINGCHANGED, CMShowingChanged);
RTL_MESSAGE(TWinControl, CM_VISIBLECHANGED, CMVisibleChanged);
RTL_MESSAGE(TWinControl, CM_ENABLEDCHANGED, CMEnabledChanged);
RTL_MESSAGE(TWinControl, CM_FONTCHANGED, CMFontChanged);
RTL_MESSAGE(TWinControl, CM_COLORCHANGED, CMColorChanged);
RTL_MESSAGE(TWinControl, CM_TEXTCHANGED, CMTextChanged);
RTL_MESSAGE(TWinControl, CM_RECREATEWND, CMRecreateWnd);
RTL_MESSAGE(TWinControl, CM_BIDIMODECHANGED, CMBiDiModeChanged);
RTL_MESSAGE(TWinControl, CM_CTL3DCHANGED, CMCtl3DChanged);
RTL_MESSAGE(TWinControl, CM_PARENTCTL3DCHANGED, CMParentCtl3DChanged);

namespace {
// Owner-draw requests and Alt+letter reach the control they belong to: a child's drawing and measuring
// come back to it as CN_DRAWITEM/CN_MEASUREITEM (found by its window, or by its window id while
// measuring), and a system character is offered to the form as a dialog character.
void ReflectDrawItem(TObject* self, TMessage& m) {
  auto* w = static_cast<TWinControl*>(self);
  auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
  // The item's window names its control directly. Failing that, the children are searched for one
  // whose window id equals CtlID. An id of 0, which owner-drawn menus send, skips the search and
  // goes to the default handler.
  TWinControl* c = d ? TWinControl::FindControl(d->hwndItem) : nullptr;
  if (!c && d && d->CtlID != 0)
    for (int32_t i = 0; i < w->ControlCount() && !c; ++i)
      if (auto* wc = dynamic_cast<TWinControl*>(w->Controls(i));
          wc && wc->HandleAllocated() && GetWindowLongPtr(wc->Handle(), GWLP_ID) == static_cast<LONG_PTR>(d->CtlID))
        c = wc;
  // A request whose item window is this control's own is not sent back to it as CN_DRAWITEM; it
  // goes to the default handler like one that matches no control.
  if (c && c != w) {
    m.Result = c->Perform(CN_DRAWITEM, m.WParam, m.LParam);
    return;
  }
  w->DefaultHandler(m);
}
void ReflectMeasureItem(TObject* self, TMessage& m) {
  auto* w = static_cast<TWinControl*>(self);
  auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
  // MEASUREITEMSTRUCT carries no window, only the id, so the direct children that already have a
  // window are compared by GWLP_ID. The first match answers; with id 0 or no match the default
  // handler does.
  if (mi && mi->CtlID != 0)
    for (int32_t i = 0; i < w->ControlCount(); ++i)
      if (auto* wc = dynamic_cast<TWinControl*>(w->Controls(i));
          wc && wc->HandleAllocated() && GetWindowLongPtr(wc->Handle(), GWLP_ID) == static_cast<LONG_PTR>(mi->CtlID)) {
        m.Result = wc->Perform(CN_MEASUREITEM, m.WParam, m.LParam);
        return;
      }
  w->DefaultHandler(m);
}
// A classic window asks its parent for its colours (WM_CTLCOLOR*, the asking window in LParam). The
// question goes to the control that window belongs to as CN_CTLCOLOR*: the window's own control, or the
// control around it (a combo box's edit and drop-down list are windows of the combo box, which may be this
// control itself). A window of no control of ours gets the system's colours.
void ReflectCtlColor(TObject* self, TMessage& m) {
  auto* w = static_cast<TWinControl*>(self);
  TWinControl* c = nullptr;
  for (HWND h = reinterpret_cast<HWND>(m.LParam); h && !c; h = GetParent(h)) c = TWinControl::FindControl(h);
  if (c) {
    // The question changes its number on the way (CN_BASE is added), so it reaches AnswerCtlColor
    // and not this function again, even when the control found is the one that received the
    // message.
    m.Result = c->Perform(CN_BASE + m.Msg, m.WParam, m.LParam);
    return;
  }
  w->DefaultHandler(m);
}
// A control answers with its font's colour for the text and its brush for the background.
void AnswerCtlColor(TObject* self, TMessage& m) {
  auto* w = static_cast<TWinControl*>(self);
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  SetTextColor(dc, ColorToRGB(w->Font()->Color()));
  SetBkColor(dc, ColorToRGB(w->Brush()->Color()));
  // The system paints with this brush but does not delete it: it stays the property of the
  // control. Brush() first brings it in line with the control's current colour, so a colour change
  // shows at the next question.
  m.Result = reinterpret_cast<LRESULT>(w->Brush()->Handle());
}
// The result tells the sender whether the form or something on it took the character: 1 for taken,
// 0 when nobody did or when the control stands on no form.
void SysCharToDialogChar(TObject* self, TMessage& m) {
  m.Result = 0;
  TCustomForm* form = GetParentForm(static_cast<TControl*>(self));
  if (form && form->Perform(CM_DIALOGCHAR, m.WParam, m.LParam) != 0) m.Result = 1;
}
}  // namespace
RTL_MESSAGE_FN(TWinControl, WM_DRAWITEM, ReflectDrawItem);
RTL_MESSAGE_FN(TWinControl, WM_MEASUREITEM, ReflectMeasureItem);
RTL_MESSAGE_FN(TWinControl, CN_SYSCHAR, SysCharToDialogChar);
RTL_MESSAGE_FN(TWinControl, WM_CTLCOLOREDIT, ReflectCtlColor);
RTL_MESSAGE_FN(TWinControl, WM_CTLCOLORLISTBOX, ReflectCtlColor);
RTL_MESSAGE_FN(TWinControl, WM_CTLCOLORBTN, ReflectCtlColor);
RTL_MESSAGE_FN(TWinControl, WM_CTLCOLORSTATIC, ReflectCtlColor);
RTL_MESSAGE_FN(TWinControl, WM_CTLCOLORSCROLLBAR, ReflectCtlColor);
RTL_MESSAGE_FN(TWinControl, CN_CTLCOLOREDIT, AnswerCtlColor);
RTL_MESSAGE_FN(TWinControl, CN_CTLCOLORLISTBOX, AnswerCtlColor);
RTL_MESSAGE_FN(TWinControl, CN_CTLCOLORBTN, AnswerCtlColor);
RTL_MESSAGE_FN(TWinControl, CN_CTLCOLORSTATIC, AnswerCtlColor);
RTL_MESSAGE_FN(TWinControl, CN_CTLCOLORSCROLLBAR, AnswerCtlColor);
RTL_MESSAGE(TWinControl, CM_SYSCOLORCHANGE, CMSysColorChange);
RTL_MESSAGE(TWinControl, CM_FOCUSCHANGED, CMFocusChanged);
RTL_MESSAGE(TWinControl, CM_INVALIDATE, CMInvalidate);
RTL_MESSAGE(TGraphicControl, WM_PAINT, WMPaint);

// ===================================================================================================
// Published properties

RTL_PUBLISHED(TSizeConstraints) {
  prop("MaxHeight", &TSizeConstraints::MaxHeight, &TSizeConstraints::SetMaxHeight).Default(0);
  prop("MaxWidth", &TSizeConstraints::MaxWidth, &TSizeConstraints::SetMaxWidth).Default(0);
  prop("MinHeight", &TSizeConstraints::MinHeight, &TSizeConstraints::SetMinHeight).Default(0);
  prop("MinWidth", &TSizeConstraints::MinWidth, &TSizeConstraints::SetMinWidth).Default(0);
}

RTL_PUBLISHED(TControl) {
  prop("Left", &TControl::Left, &TControl::SetLeft);
  prop("Top", &TControl::Top, &TControl::SetTop);
  prop("Width", &TControl::Width, &TControl::SetWidth);
  prop("Height", &TControl::Height, &TControl::SetHeight);
  prop("Align", &TControl::Align, &TControl::SetAlign).Default(alNone);
  prop("Anchors", &TControl::Anchors, &TControl::SetAnchors).Default(TAnchors{akLeft, akTop});
  prop("Constraints", &TControl::Constraints, &TControl::SetConstraints);
  prop("Visible", &TControl::Visible, &TControl::SetVisible).Default(true);
  prop("Enabled", &TControl::Enabled, &TControl::SetEnabled).Default(true);
  // Stored only while the control has a colour of its own; a colour taken from the parent is left
  // out of the form text and comes from the parent again after loading. Font and ShowHint below
  // follow the same rule with their own Parent flags.
  prop("Color", &TControl::Color, &TControl::SetColor).Type(TypeInfoAlias("TColor", TypeInfo<int32_t>()))
      .Stored([](TControl& c) { return !c.ParentColor(); });
  prop("ParentColor", &TControl::ParentColor, &TControl::SetParentColor);
  prop("Font", &TControl::Font, &TControl::SetFont).Stored([](TControl& c) { return !c.ParentFont(); });
  prop("ParentFont", &TControl::ParentFont, &TControl::SetParentFont);
  prop("Cursor", &TControl::Cursor, &TControl::SetCursor).Default(crDefault);
  prop("Caption", &TControl::Caption, &TControl::SetCaption);
  prop("Hint", &TControl::Hint, &TControl::SetHint);
  prop("ShowHint", &TControl::ShowHint, &TControl::SetShowHint).Stored([](TControl& c) { return !c.ParentShowHint(); });
  prop("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint).Default(true);
  prop("PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu);
  prop("Action", &TControl::Action, &TControl::SetAction);
  prop("DragMode", &TControl::DragMode, &TControl::SetDragMode).Default(dmManual);
  prop("DragCursor", &TControl::DragCursor, &TControl::SetDragCursor).Default(crDrag);
  event("OnClick", &TControl::OnClick, &TControl::OnClick);
  event("OnDblClick", &TControl::OnDblClick, &TControl::OnDblClick);
  event("OnMouseDown", &TControl::OnMouseDown, &TControl::OnMouseDown);
  event("OnMouseUp", &TControl::OnMouseUp, &TControl::OnMouseUp);
  event("OnMouseMove", &TControl::OnMouseMove, &TControl::OnMouseMove);
  event("OnResize", &TControl::OnResize, &TControl::OnResize);
  event("OnDragOver", &TControl::OnDragOver, &TControl::OnDragOver);
  event("OnDragDrop", &TControl::OnDragDrop, &TControl::OnDragDrop);
  event("OnStartDrag", &TControl::OnStartDrag, &TControl::OnStartDrag);
  event("OnEndDrag", &TControl::OnEndDrag, &TControl::OnEndDrag);
  event("OnContextPopup", &TControl::OnContextPopup, &TControl::OnContextPopup);
}

RTL_PUBLISHED(TWinControl) {
  prop("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Default(false);
  prop("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder).Default(-1);
  event("OnEnter", &TWinControl::OnEnter, &TWinControl::OnEnter);
  event("OnExit", &TWinControl::OnExit, &TWinControl::OnExit);
  event("OnKeyDown", &TWinControl::OnKeyDown, &TWinControl::OnKeyDown);
  event("OnKeyPress", &TWinControl::OnKeyPress, &TWinControl::OnKeyPress);
  event("OnKeyUp", &TWinControl::OnKeyUp, &TWinControl::OnKeyUp);
}

// ===================================================================================================
// Helpers

TShiftState KeysToShiftState(WORD keys) {
  TShiftState s;
  if (keys & MK_SHIFT) s.Include(ssShift);
  if (keys & MK_CONTROL) s.Include(ssCtrl);
  if (keys & MK_LBUTTON) s.Include(ssLeft);
  if (keys & MK_RBUTTON) s.Include(ssRight);
  if (keys & MK_MBUTTON) s.Include(ssMiddle);
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  return s;
}

// Builds the shift state of a key message. Alt comes from bit 29 of the message's LParam, which
// Win32 sets while Alt is held; Shift and Ctrl are not in the message and are read from the
// keyboard state.
TShiftState KeyDataToShiftState(LPARAM keyData) {
  TShiftState s;
  if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
  if (keyData & 0x20000000) s.Include(ssAlt);
  return s;
}

// Reads keys and mouse buttons from the thread's key state, for callers that have no message to
// take them from.
TShiftState GetShiftState() {
  TShiftState s;
  if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  if (GetKeyState(VK_LBUTTON) < 0) s.Include(ssLeft);
  if (GetKeyState(VK_RBUTTON) < 0) s.Include(ssRight);
  if (GetKeyState(VK_MBUTTON) < 0) s.Include(ssMiddle);
  return s;
}

// The macros sign-extend the 16-bit halves. Under mouse capture, or on a screen left of the
// primary one, coordinates go negative: a half of 0xFFFF must come out as -1, not as 65535.
static POINT PointOf(LPARAM l) { return POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}; }

// Climbs to the outermost control and tests that one alone. A form placed inside another control
// is therefore passed over in favour of the form at the top, and a control whose chain does not
// end in a form gives nullptr. For a form without a parent the result is the form itself.
TCustomForm* GetParentForm(TControl* control) {
  while (control && control->Parent()) control = control->Parent();
  return control && control->Is<TCustomForm>() ? static_cast<TCustomForm*>(control) : nullptr;
}

// ===================================================================================================
// Window objects: one registered class per control class, messages routed to the control

namespace {
// The one table from window to control. ControlWndProc and CreateWindowHandle enter windows,
// DestroyWindowHandle and WMNCDestroy take them out. Being a local static, it is built on first
// use, whatever the order in which source files initialise.
std::unordered_map<HWND, TWinControl*>& ControlsByHandle() {
  static std::unordered_map<HWND, TWinControl*> map;
  return map;
}
// The control whose window is being created on this thread. CreateWindowEx sends messages before
// it returns the handle, so the window procedure cannot find the control in the table yet and
// takes it from here.
thread_local TWinControl* gCreationControl = nullptr;

LRESULT ControlWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto& map = ControlsByHandle();
  TWinControl* control = nullptr;
  auto it = map.find(hwnd);
  if (it != map.end()) {
    control = it->second;
  } else if (gCreationControl) {
    control = gCreationControl;
    // Cleared at the first message, before the control sees it. Another unknown window that
    // appears while this one is still being created would otherwise be bound to the same control.
    gCreationControl = nullptr;
    map[hwnd] = control;
    control->rtl_AttachHandle(hwnd);
  }
  if (!control) return DefWindowProc(hwnd, msg, wp, lp);
  TMessage m{msg, wp, lp, 0};
  try {
    // Exceptions are caught here because the system called this function and they should not
    // unwind through its frames; the application object reports them. Without one, as before
    // startup, the exception goes on to the caller.
    control->WndProc(m);
  } catch (...) {
    if (Application)
      Application->HandleException(control);
    else
      throw;
  }
  // Taken from the local record: when WndProc returns normally, the control may have been freed by
  // a handler, and nothing here reads it again.
  return m.Result;
}
}  // namespace

TWinControl* TWinControl::FindControl(HWND hwnd) {
  auto& map = ControlsByHandle();
  auto it = map.find(hwnd);
  return it == map.end() ? nullptr : it->second;
}

TWinControl* FindControl(HWND hwnd) { return TWinControl::FindControl(hwnd); }

// Finds the control under a screen position. The window there may be an inner one that belongs to
// no control, such as the edit of a combo box, so the parents are tried until one does. Its
// children are then searched for one at that point; disabled children are passed over, and with no
// hit the windowed control itself is the answer.
TControl* FindVCLWindow(POINT pos) {
  HWND h = WindowFromPoint(pos);
  TWinControl* w = nullptr;
  while (h && !(w = FindControl(h))) h = GetParent(h);
  if (!w) return nullptr;
  TControl* c = w->ControlAtPos(w->ScreenToClient(pos), false);
  return c ? c : w;
}

// The same search as FindVCLWindow, except that the caller decides whether disabled children
// count. DragTo passes false, so a disabled child is no drop target and its parent is offered the
// drag instead.
TControl* FindDragTarget(POINT pos, bool allowDisabled) {
  HWND h = WindowFromPoint(pos);
  TWinControl* w = nullptr;
  while (h && !(w = FindControl(h))) h = GetParent(h);
  if (!w) return nullptr;
  TControl* c = w->ControlAtPos(w->ScreenToClient(pos), allowDisabled);
  return c ? c : w;
}

// ===================================================================================================
// TSizeConstraints

void TSizeConstraints::Assign(TPersistent* source) {
  // The four limits are copied straight into the fields and followed by a single Change. Going
  // through the setters would let each one adjust its opposite limit on the way and resize the
  // control up to four times.
  if (auto* s = dynamic_cast<TSizeConstraints*>(source)) {
    FMaxHeight = s->FMaxHeight;
    FMaxWidth = s->FMaxWidth;
    FMinHeight = s->FMinHeight;
    FMinWidth = s->FMinWidth;
    Change();
    return;
  }
  inherited::Assign(source);
}
// Zero means no limit. The limits are kept in order by letting the newest one win: with MinHeight
// 100, setting MaxHeight to 60 lowers MinHeight to 60 as well, while setting it to 0 leaves
// MinHeight alone. Change comes last, when both fields agree.
void TSizeConstraints::SetMaxHeight(int32_t v) {
  v = ClampWindowSize(v);
  if (v == FMaxHeight) return;
  FMaxHeight = v;
  if (v > 0 && v < FMinHeight) FMinHeight = v;
  Change();
}
void TSizeConstraints::SetMaxWidth(int32_t v) {
  v = ClampWindowSize(v);
  if (v == FMaxWidth) return;
  FMaxWidth = v;
  if (v > 0 && v < FMinWidth) FMinWidth = v;
  Change();
}
// The counterpart of SetMaxHeight: with MaxHeight 80, setting MinHeight to 120 raises both to 120.
// A MaxHeight of 0 is no limit and stays 0.
void TSizeConstraints::SetMinHeight(int32_t v) {
  v = ClampWindowSize(v);
  if (v == FMinHeight) return;
  FMinHeight = v;
  if (FMaxHeight > 0 && v > FMaxHeight) FMaxHeight = v;
  Change();
}
void TSizeConstraints::SetMinWidth(int32_t v) {
  v = ClampWindowSize(v);
  if (v == FMinWidth) return;
  FMinWidth = v;
  if (FMaxWidth > 0 && v > FMaxWidth) FMaxWidth = v;
  Change();
}
void TSizeConstraints::Change() {
  // Setting the present bounds again is enough: SetBounds runs them through ConstrainedResize, and
  // if the size already fits it finds nothing changed and returns.
  if (FControl) FControl->SetBounds(FControl->Left(), FControl->Top(), FControl->Width(), FControl->Height());
  // A top-level window's limits reach the window system with its next frame change (WM_GETMINMAXINFO).
  if (auto* w = dynamic_cast<TWinControl*>(FControl); w && !w->Parent() && w->HandleAllocated())
    SetWindowPos(w->Handle(), nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  if (OnChange) OnChange(this);
}

// ===================================================================================================
// Dragging

namespace {
// The state of the one drag that can be under way. BeginDrag sets Pending, StartDrag turns that
// into Active, and FreeDrag clears both. Dragging() is true in either phase.
struct TDragState_ {
  // Owned by the drag only while Internal is set; an object that a start-drag handler supplied is
  // not freed here.
  TDragObject* Object = nullptr;
  bool Internal = false;  // created by the drag itself: handlers see the control as the source
  bool Pending = false;   // waiting for the mouse to pass the threshold
  bool Active = false;
  TControl* Control = nullptr;
  POINT StartPos{0, 0};
  // Distance in pixels on either axis. From x 100 with a threshold of 5, a move to 104 still waits
  // and 105 starts the drag.
  int32_t Threshold = 5;
  // The control that was last sent dmDragEnter and is still owed a dmDragLeave or a drop.
  TControl* Target = nullptr;
  // Outlives the single drag: FreeDrag leaves it in place and BeginDrag carries it over into the
  // new state.
  HWND CaptureWnd = nullptr;
  bool Docking = false;  // a docking drag: no control here is a dock site, so it meets no target
};
TDragState_ gDrag;

LRESULT DragCaptureProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// Returns the hidden, empty popup window that holds the mouse capture during a drag. Mouse
// messages then arrive at DragCaptureProc, not at the controls under the mouse. The window is made
// at the first drag and reused while it exists; if it was destroyed meanwhile, a new one is made
// from the class already registered.
HWND DragCaptureWindow() {
  if (gDrag.CaptureWnd && IsWindow(gDrag.CaptureWnd)) return gDrag.CaptureWnd;
  WNDCLASS wc{};
  if (!GetClassInfo(nullptr, "TDragCaptureWindow", &wc)) {
    wc = WNDCLASS{};
    wc.lpfnWndProc = DragCaptureProc;
    wc.lpszClassName = "TDragCaptureWindow";
    RegisterClass(&wc);
  }
  gDrag.CaptureWnd = CreateWindowEx(0, "TDragCaptureWindow", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  return gDrag.CaptureWnd;
}

// The cast relies on Internal being set by StartDrag alone, and there only for an object it has
// just created around the dragged control.
TObject* DragSourceArg() {
  if (gDrag.Internal) return static_cast<TDragControlObject*>(gDrag.Object)->Control();
  return gDrag.Object;
}

LRESULT DragMessage(TControl* target, TDragMessage msg, POINT pos) {
  if (!target || !gDrag.Object) return 0;
  // The record lives on this stack frame. That suffices because Perform returns after the target
  // has handled the message; a handler must not keep the pointer.
  TDragRec rec{pos, gDrag.Object, target, false};
  return target->Perform(CM_DRAG, msg, reinterpret_cast<LPARAM>(&rec));
}

// Turns a pending drag into an active one. The control's start event is asked first and may supply
// its own object; if it leaves the pointer null, a default object around the control is made.
// Pending is cleared before the event runs, so a mouse move processed inside the handler does not
// start the drag a second time.
void StartDrag() {
  gDrag.Pending = false;
  TDragObject* obj = nullptr;
  TControl* control = gDrag.Control;
  gDrag.Docking = control->DragKind() == dkDock;
  if (gDrag.Docking) {
    TDragDockObject* dock = nullptr;
    control->DoStartDockPublic(dock);
    obj = dock;
  } else {
    control->DoStartDragPublic(obj);
  }
  if (!obj) {
    obj = gDrag.Docking ? New<TDragDockObject>(control) : New<TDragControlObject>(control);
    gDrag.Internal = true;
  } else {
    gDrag.Internal = false;
  }
  gDrag.Object = obj;
  gDrag.Active = true;
}

// Ends the state without telling the target or the source; DragDone does that beforehand. After
// this Dragging() is false.
void FreeDrag() {
  if (gDrag.Internal && gDrag.Object) gDrag.Object->Free();
  gDrag.Object = nullptr;
  gDrag.Internal = false;
  gDrag.Active = false;
  gDrag.Pending = false;
  gDrag.Control = nullptr;
  gDrag.Target = nullptr;
  gDrag.Docking = false;
}

LRESULT DragCaptureProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  try {
    switch (msg) {
      case WM_MOUSEMOVE: {
        POINT p = PointOf(lp);
        ::ClientToScreen(hwnd, &p);
        if (gDrag.Pending) {
          if (std::abs(p.x - gDrag.StartPos.x) >= gDrag.Threshold || std::abs(p.y - gDrag.StartPos.y) >= gDrag.Threshold)
            StartDrag();
        }
        // Not an else: when this very move passed the threshold, StartDrag has just set Active and
        // the first target is looked up at once.
        if (gDrag.Active) DragTo(p);
        return 0;
      }
      case WM_LBUTTONUP: {
        POINT p = PointOf(lp);
        ::ClientToScreen(hwnd, &p);
        if (gDrag.Active) {
          // The button may come up at a place no move was reported for, so the target is brought
          // up to date before the drop.
          DragTo(p);
          DragDone(true);
        } else {
          // The button was released before the threshold was passed, so no drag ever started and
          // no end event is due. The state must be cleared before ReleaseCapture, which sends
          // WM_CAPTURECHANGED to this same procedure: with Pending still set, that would be taken
          // as a cancelled drag.
          FreeDrag();
          ReleaseCapture();
        }
        return 0;
      }
      case WM_RBUTTONDOWN:
        if (gDrag.Active || gDrag.Pending) DragDone(false);
        return 0;
      case WM_CAPTURECHANGED:
        // Another window took the capture, so the mouse can no longer be followed and the drag is
        // cancelled. The deliberate releases in this code clear the flags first and so do not end
        // up here.
        if (reinterpret_cast<HWND>(lp) != hwnd && (gDrag.Active || gDrag.Pending)) DragDone(false);
        return 0;
    }
  } catch (...) {
    if (Application) Application->HandleException(nullptr);
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}
}  // namespace

TDragObject* DragObject() { return gDrag.Object; }
bool Dragging() { return gDrag.Active || gDrag.Pending; }

// Follows the mouse during an active drag. When the target changes, the old one gets its leave
// before the new one gets its enter; after that the current target gets a move, whose answer
// decides whether the drop would be accepted and which cursor is shown. A docking drag has no
// target at all.
void DragTo(const POINT& pos) {
  if (!gDrag.Active) return;
  TControl* target = gDrag.Docking ? nullptr : FindDragTarget(pos, false);
  if (target != gDrag.Target) {
    if (gDrag.Target) DragMessage(gDrag.Target, dmDragLeave, pos);
    gDrag.Target = target;
    if (target) DragMessage(target, dmDragEnter, pos);
  }
  bool accepted = target && DragMessage(target, dmDragMove, pos) != 0;
  gDrag.Object->FDragPos = pos;
  gDrag.Object->FDragTarget = target;
  // In the target's own coordinates, or in screen coordinates when nothing is under the mouse.
  gDrag.Object->FDragTargetPos = target ? target->ScreenToClient(pos) : pos;
  if (Screen) {
    POINT tp = gDrag.Object->FDragTargetPos;
    ::SetCursor(Screen->Cursors(gDrag.Object->GetDragCursor(accepted, tp.x, tp.y)));
  }
}

void DragDone(bool drop) {
  // A drag that never became active has no target to leave and no object to finish: the state is
  // dropped, and again before the capture is released, for the sake of WM_CAPTURECHANGED.
  if (!gDrag.Active) {
    if (gDrag.Pending) {
      FreeDrag();
      if (GetCapture() == gDrag.CaptureWnd) ReleaseCapture();
    }
    return;
  }
  TDragObject* obj = gDrag.Object;
  TControl* target = gDrag.Target;
  POINT pos = obj->FDragPos;
  // The target is asked once more at the final position, because its answer may have changed since
  // the last move. On a cancel it is not asked.
  bool accepted = drop && target && DragMessage(target, dmDragMove, pos) != 0;
  gDrag.Active = false;  // the capture change below must not cancel twice
  if (GetCapture() == gDrag.CaptureWnd) ReleaseCapture();
  // Set again so that Dragging() still answers true inside the target's drop or leave handler.
  gDrag.Active = true;
  obj->FCancelling = !drop;
  POINT tp = target ? target->ScreenToClient(pos) : pos;
  if (target) {
    if (accepted) {
      obj->FDropped = true;
      DragMessage(target, dmDragDrop, pos);
    } else {
      DragMessage(target, dmDragLeave, pos);
    }
  }
  // Off before the end event, so that the source's handler sees the drag as over. The object
  // itself is freed after Finished has run, since Finished is a method of it.
  gDrag.Active = false;
  obj->Finished(accepted ? target : nullptr, tp.x, tp.y, accepted);
  FreeDrag();
  if (Screen) ::SetCursor(Screen->Cursors(crDefault));
}

void CancelDrag() {
  if (gDrag.Active || gDrag.Pending) DragDone(false);
}

TCursor TDragObject::GetDragCursor(bool accepted, int32_t, int32_t) { return accepted ? crDrag : crNoDrop; }

// The control's own drag cursor stands for an accepting target; over anything else the base class
// shows the no-drop cursor.
TCursor TDragControlObject::GetDragCursor(bool accepted, int32_t x, int32_t y) {
  if (accepted && FControl) return FControl->DragCursor();
  return inherited::GetDragCursor(accepted, x, y);
}

void TDragControlObject::Finished(TObject* target, int32_t x, int32_t y, bool accepted) {
  (void)accepted;
  // Runs for a drop and for a cancel alike. The handler tells them apart by target, which DragDone
  // passes as nullptr unless the drop was accepted. A press that never passed the threshold raises
  // no end event.
  if (FControl) FControl->DoEndDragPublic(target, x, y);
}

TCursor TDragDockObject::GetDragCursor(bool, int32_t, int32_t) { return crDefault; }

void TDragDockObject::Finished(TObject* target, int32_t x, int32_t y, bool accepted) {
  (void)accepted;
  if (Control()) Control()->DoEndDockPublic(target, x, y);
}

// ===================================================================================================
// TMouse

static TMouse* MakeMouse() { return New<TMouse>(); }
TMouse* Mouse = MakeMouse();

POINT TMouse::CursorPos() const {
  POINT p{0, 0};
  GetCursorPos(&p);
  return p;
}
void TMouse::SetCursorPos(POINT p) { ::SetCursorPos(p.x, p.y); }
void TMouse::SetCapture(HWND v) {
  if (v)
    ::SetCapture(v);
  else
    ReleaseCapture();
}

// ===================================================================================================
// TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
  FConstraints = New<TSizeConstraints>(this);
  FFont = New<TFont>();
  FControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
}

TControl::~TControl() {
  FreeAndNil(FActionLink);
  FreeAndNil(FFont);
  FreeAndNil(FConstraints);
}

void TControl::AfterConstruction() {
  inherited::AfterConstruction();
  // Connected only now, so that font changes made in a derived constructor neither clear
  // ParentFont nor send CM_FONTCHANGED to a half-built control.
  FFont->OnChange = TNotifyEvent(this, &TControl::FontChanged);
}

void TControl::BeforeDestruction() {
  // The cancel comes first, while the control is whole: it runs the control's end-drag event.
  if (gDrag.Control == this) CancelDrag();
  // The application's idle pass would otherwise touch a freed control under the mouse or with a hint.
  if (Application) {
    if (Application->FHintControl == this) Application->CancelHint();
    if (Application->FMouseControl == this) Application->FMouseControl = nullptr;
  }
  // Done here and not in the destructor because RemoveControl asks with dynamic_cast whether this
  // is a windowed control. By the time ~TControl runs, the object would no longer answer as one
  // and would stay in the parent's window and tab lists.
  if (FParent) FParent->RemoveControl(this);
  inherited::BeforeDestruction();
}

void TControl::WndProc(TMessage& m) {
  if (m.Msg >= WM_MOUSEFIRST && m.Msg <= WM_MOUSELAST) {
    // With automatic dragging the left press belongs to the drag: it is not dispatched, so this
    // press raises neither OnMouseDown nor a click. In the designer, or while a drag is already
    // running, it is handled like any other press.
    if ((m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK) && FDragMode == dmAutomatic && !::Dragging() &&
        !ComponentState().Contains(csDesigning)) {
      BeginDrag(Mouse->DragImmediate(), Mouse->DragThreshold());
      return;
    }
  }
  Dispatch(m);
}

void TControl::Dispatch(TMessage& m) {
  if (TMessageHandler h = FindMessageHandler(ClassType(), m.Msg))
    h(this, m);
  else
    DefaultHandler(m);
}

// Answers the text messages for a control without a window out of FText, so that graphic controls
// and windowed ones whose window is not there yet can be asked in the same way. Other messages are
// left with the result they have.
void TControl::DefaultHandler(TMessage& m) {
  switch (m.Msg) {
    case WM_GETTEXT: {
      String t = GetText();
      // WParam is the buffer size with the terminator. For a text of "ab" plus one two-byte
      // character (4 bytes) and a buffer of 4, n starts at 3, falls inside the last character and
      // goes back to 2: "ab" and a zero are written and the result is 2.
      if (m.WParam > 0 && m.LParam) {
        // Whole characters only: a short buffer never ends inside one.
        size_t n = std::min<size_t>(t.size(), m.WParam - 1);
        while (n > 0 && n < t.size() && !Utf8IsBoundary(t, n)) --n;
        std::copy_n(t.data(), n, reinterpret_cast<char*>(m.LParam));
        reinterpret_cast<char*>(m.LParam)[n] = 0;
        m.Result = static_cast<LRESULT>(n);
      }
      return;
    }
    case WM_GETTEXTLENGTH:
      m.Result = static_cast<LRESULT>(GetText().size());
      return;
    case WM_SETTEXT:
      FText = m.LParam ? reinterpret_cast<const char*>(m.LParam) : "";
      Perform(CM_TEXTCHANGED);
      m.Result = 1;
      return;
  }
}

// Sends a message straight into the control's WndProc and returns when it is handled. It needs no
// window, so it works for graphic controls as well. The result starts at 0, which is what an
// unhandled message gives.
LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
  TMessage m{msg, wParam, lParam, 0};
  WndProc(m);
  return m.Result;
}

// Leaves the old parent before entering the new one, so the control is never in two child lists.
// The anchors are measured again afterwards, since their distances were those of the old parent's
// client area. With nullptr the control ends up without a parent.
void TControl::SetParent(TWinControl* value) {
  if (FParent == value) return;
  if (value == this) throw EInvalidOperation("A control cannot have itself as its parent");
  if (FParent) FParent->RemoveControl(this);
  if (value) {
    value->InsertControl(this);
    UpdateAnchorRules();
  }
}

TComponent* TControl::GetParentComponent() const { return FParent; }
bool TControl::HasParent() const { return true; }
// A component that is not a windowed control cannot hold controls and is ignored; the parent then
// stays as it was.
void TControl::SetParentComponent(TComponent* value) {
  if (auto* w = dynamic_cast<TWinControl*>(value)) SetParent(w);
}

// Applies the limits in place, zero meaning none. With MaxWidth 200 a width of 300 becomes 200.
// Each maximum is applied after its minimum, though the setters of TSizeConstraints keep the two
// from contradicting each other.
void TControl::ConstrainedResize(int32_t& w, int32_t& h) {
  if (FConstraints->MinWidth() > 0 && w < FConstraints->MinWidth()) w = FConstraints->MinWidth();
  if (FConstraints->MaxWidth() > 0 && w > FConstraints->MaxWidth()) w = FConstraints->MaxWidth();
  if (FConstraints->MinHeight() > 0 && h < FConstraints->MinHeight()) h = FConstraints->MinHeight();
  if (FConstraints->MaxHeight() > 0 && h > FConstraints->MaxHeight()) h = FConstraints->MaxHeight();
}

void TControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  left = ClampWindowCoord(left);
  top = ClampWindowCoord(top);
  width = ClampWindowSize(width);
  height = ClampWindowSize(height);
  ConstrainedResize(width, height);
  // Clamping and constraints come before this test, so a request that ends at the present bounds
  // costs nothing. It also ends the back and forth between SetBounds and the parent's alignment.
  if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
  // The old rectangle is invalidated here and the new one after the fields have changed. A graphic
  // control is drawn on its parent, so without the first call its image would remain at the old
  // place.
  InvalidateControl(Visible(), false);
  bool resized = width != FWidth || height != FHeight;
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  InvalidateControl(Visible(), false);
  if (!FParent || FParent->FAlignLevel == 0 || !FParent->ControlState().Contains(csAlignmentNeeded)) {
    // Set by code (not by the parent's alignment): the anchors measure from here.
  }
  UpdateAnchorRules();
  RequestAlign();
  // After RequestAlign, so that an OnResize handler runs when the parent has had its turn at the
  // layout.
  if (resized) Resize();
}

// Records the present bounds and the parent's client size as the reference from which the anchors
// are computed. Moves made by the parent's own alignment are left out: they are the result of the
// anchors, and measuring from them would shift the reference at each pass. During loading the
// sizes are still incomplete; Loaded measures afterwards.
void TControl::UpdateAnchorRules() {
  if (!FParent || (FParent->FAlignLevel > 0 && FParent->FAligningNow)) return;
  if (ComponentState().Contains(csLoading)) return;
  FAnchorBounds = BoundsRect();
  RECT r = FParent->ClientRect();
  FAnchorParentSize = SIZE{r.right - r.left, r.bottom - r.top};
  FAnchorRulesValid = true;
}

RECT TControl::ClientRect() { return RECT{0, 0, FWidth, FHeight}; }

// Adds the frame, the difference between outer and client size, to the wanted client size. Width
// 200 with a client width of 192 and w 300 gives 200 - 192 + 300 = 308. The sum is made in 64 bits
// and then clamped, so large values do not overflow.
void TControl::SetClientSize(int32_t w, int32_t h) {
  RECT r = ClientRect();
  SetBounds(FLeft, FTop, ClampWindowSize(int64_t{FWidth} - (r.right - r.left) + w),
            ClampWindowSize(int64_t{FHeight} - (r.bottom - r.top) + h));
}

// The parent's client origin on the screen plus the control's own position: a parent at (100, 50)
// and a control at (10, 20) give (110, 70). The recursion ends at a windowed ancestor that has its
// window and asks the system. ClientToScreen and ScreenToClient add and subtract this point.
POINT TControl::ClientOrigin() {
  if (!FParent) throw EInvalidOperation("Control '" + Name() + "' has no parent window");
  POINT p = FParent->ClientOrigin();
  p.x += FLeft;
  p.y += FTop;
  return p;
}

POINT TControl::ClientToScreen(POINT p) {
  POINT o = ClientOrigin();
  return POINT{p.x + o.x, p.y + o.y};
}
POINT TControl::ScreenToClient(POINT p) {
  POINT o = ClientOrigin();
  return POINT{p.x - o.x, p.y - o.y};
}

void TControl::RequestAlign() {
  // Unaligned children too: the parent's anchors and scroll ranges follow every move.
  if (FParent) FParent->AlignControl(this);
}

void TControl::SetAlign(TAlign v) {
  if (FAlign == v) return;
  TAlign old = FAlign;
  FAlign = v;
  // Measured before the parent aligns, while the bounds are still those the control has now.
  // Between two aligned modes the anchors play no part and are left alone.
  if (old == alNone || v == alNone) UpdateAnchorRules();
  if (FParent) FParent->AlignControl(this);
}

void TControl::SetAnchors(TAnchors v) {
  if (FAnchors == v) return;
  FAnchors = v;
  // The new anchors start from where the control stands. With the old reference kept, the next
  // alignment would apply the new set to distances from an earlier size and make the control jump.
  UpdateAnchorRules();
}

// VisibleChanging runs while the old value still stands, CM_VISIBLECHANGED after the switch. The
// parent is aligned last, because an aligned child gives up its room when hidden and takes it back
// when shown.
void TControl::SetVisible(bool v) {
  if (FVisible == v) return;
  VisibleChanging();
  FVisible = v;
  Perform(CM_VISIBLECHANGED, v ? 1 : 0);
  RequestAlign();
  if (FParent && FAlign == alNone) FParent->AlignControl(this);
}
// The ancestors are told first, so that the part of the parent that contains this control can be
// brought up before the control itself becomes visible.
void TControl::Show() {
  if (FParent) FParent->ShowControlChain(this);
  SetVisible(true);
}
void TControl::Hide() { SetVisible(false); }
bool TControl::Showing() const { return FVisible && FParent && FParent->Showing(); }

void TControl::SetEnabled(bool v) {
  if (FEnabled == v) return;
  FEnabled = v;
  Perform(CM_ENABLEDCHANGED);
}

void TControl::SetColor(TColor v) {
  if (FColor == v) return;
  FColor = v;
  // A colour set directly ends following the parent. CMParentColorChanged uses this same setter
  // and has to put the flag back.
  FParentColor = false;
  Perform(CM_COLORCHANGED);
}
void TControl::SetParentColor(bool v) {
  if (FParentColor == v) return;
  FParentColor = v;
  // Turning it on fetches the parent's colour at once (WParam 0: ask the parent). Turning it off
  // keeps the colour the control has.
  if (FParent && v) Perform(CM_PARENTCOLORCHANGED);
}
void TControl::SetParentFont(bool v) {
  if (FParentFont == v) return;
  FParentFont = v;
  if (FParent && v) Perform(CM_PARENTFONTCHANGED);
}
void TControl::SetCursor(TCursor v) {
  if (FCursor == v) return;
  FCursor = v;
  Perform(CM_CURSORCHANGED);
}

// Runs on a change to the font object itself, such as its size or name. The control then has a
// font of its own and stops following its parent.
void TControl::FontChanged(TObject*) {
  FParentFont = false;
  Perform(CM_FONTCHANGED);
}

String TControl::Text() const { return GetText(); }
void TControl::SetText(const String& v) {
  if (GetText() != v) SetTextBuf(v);
}
void TControl::SetTextBuf(const String& v) { Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(v.c_str())); }

void TControl::SetName(const String& value) {
  // A control whose caption followed its name keeps following it, as the designer expects.
  bool changeText = FControlStyle.Contains(csSetCaption) && !ComponentState().Contains(csLoading) &&
                    Name() == Text() && (!Owner() || !Owner()->ComponentState().Contains(csLoading));
  // The comparison above has to come first: after this call Name() is the new name, and a caption
  // that equalled the old one would no longer match.
  inherited::SetName(value);
  if (changeText) SetText(value);
}

void TControl::SetShowHint(bool v) {
  // The same value may still need setting: while the control follows its parent, assigning even
  // the present value makes it the control's own and ends the following.
  if (FShowHint == v && !FParentShowHint) return;
  FShowHint = v;
  FParentShowHint = false;
  Perform(CM_SHOWHINTCHANGED);
}
void TControl::SetParentShowHint(bool v) {
  if (FParentShowHint == v) return;
  FParentShowHint = v;
  if (FParent && v) Perform(CM_PARENTSHOWHINTCHANGED);
}

void TControl::SetBiDiMode(TBiDiMode v) {
  if (FBiDiMode == v) return;
  FBiDiMode = v;
  FParentBiDiMode = false;
  Perform(CM_BIDIMODECHANGED);
}
void TControl::SetParentBiDiMode(bool v) {
  if (FParentBiDiMode == v) return;
  FParentBiDiMode = v;
  if (FParent && !ComponentState().Contains(csReading)) Perform(CM_PARENTBIDIMODECHANGED);
}

void TControl::SetPopupMenu(TPopupMenu* v) {
  FPopupMenu = v;
  // Asks to be told when the menu is freed; Notification then clears FPopupMenu. Without it the
  // pointer would outlive a menu that belongs to another owner.
  if (v) v->FreeNotification(this);
}

void TControl::InvalidateControl(bool isVisible, bool isOpaque) {
  (void)isOpaque;
  if (!isVisible || !FParent || !FParent->HandleAllocated()) return;
  if (Is<TWinControl>()) return;  // windowed children repaint through the window manager
  RECT r = BoundsRect();
  // The rectangle is in the parent's client coordinates, as the bounds are. The background is
  // erased too, because the control may leave parts of its area undrawn.
  InvalidateRect(FParent->Handle(), &r, TRUE);
}

void TControl::Invalidate() { InvalidateControl(Visible(), FControlStyle.Contains(csOpaque)); }
void TControl::Update() {
  if (FParent) FParent->Update();
}
void TControl::Repaint() {
  if (!Visible() || !FParent || !FParent->HandleAllocated()) return;
  Invalidate();
  Update();
}

void TControl::BringToFront() {
  if (FParent) FParent->SetZOrderOf(this, true);
}
void TControl::SendToBack() {
  if (FParent) FParent->SetZOrderOf(this, false);
}

// In the first test OnClick is compared with the action's OnExecute: if they are the same handler,
// the action link runs it and it is not called a second time directly. In the designer the action
// is not executed, which leaves OnClick if there is one.
void TControl::Click() {
  // A handler of its own wins over the action's; otherwise the action runs.
  if (OnClick && FActionLink && FActionLink->Action() && OnClick != FActionLink->Action()->OnExecute())
    OnClick(this);
  else if (FActionLink && FActionLink->Action() && !ComponentState().Contains(csDesigning))
    FActionLink->Execute(this);
  else if (OnClick)
    OnClick(this);
}

void TControl::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == FPopupMenu) FPopupMenu = nullptr;
  // The link goes together with its action, so that Click and Action do not reach a freed object.
  if (FActionLink && component == FActionLink->Action()) ActionFreed();
}

TBasicAction* TControl::Action() const { return FActionLink ? FActionLink->Action() : nullptr; }

// One link serves the control for as long as it has an action: it is made at the first assignment
// and pointed to a new action later. ActionChange then copies the action's properties into the
// control, and the free notification lets Notification drop the link when the action goes first.
// Assigning nullptr frees the link.
void TControl::SetAction(TBasicAction* v) {
  if (!v) {
    FreeAndNil(FActionLink);
    return;
  }
  if (!FActionLink) FActionLink = CreateActionLink();
  FActionLink->SetAction(v);
  ActionChange(v, v->ComponentState().Contains(csLoading));
  v->FreeNotification(this);
}

TBasicActionLink* TControl::CreateActionLink() { return New<TControlActionLink>(this); }

void TControl::ActionChange(TObject*, bool) {
  if (auto* link = dynamic_cast<TControlActionLink*>(FActionLink)) link->AssignFromAction();
}

void TControl::ActionFreed() {
  FreeAndNil(FActionLink);
}
void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

// The system knows capture by window only. For a graphic control that window is the parent's, so
// the parent's FCaptureControl tells which child has it. For a windowed control ParentWindowHandle
// is its own window, which this question creates if it does not exist yet.
bool TControl::MouseCapture() {
  HWND h = ParentWindowHandle();
  return h && GetCapture() == h && (Is<TWinControl>() || (FParent && FParent->FCaptureControl == this));
}
void TControl::SetMouseCapture(bool v) {
  if (MouseCapture() == v) return;
  HWND h = ParentWindowHandle();
  if (!h) return;
  if (v) {
    // While this is set, IsControlMouseMsg sends the parent's mouse messages to this child
    // wherever the mouse is. That is how a press inside the control gets its release outside it.
    if (!Is<TWinControl>() && FParent) FParent->FCaptureControl = this;
    ::SetCapture(h);
  } else {
    if (!Is<TWinControl>() && FParent) FParent->FCaptureControl = nullptr;
    ReleaseCapture();
  }
}

HWND TControl::ParentWindowHandle() { return FParent ? FParent->Handle() : nullptr; }

// Prepares a drag from this control; a second one is refused while one is running or pending. A
// negative threshold means the mouse's default. The control's own capture is given up first, so
// that the capture can pass cleanly to the drag window.
void TControl::BeginDrag(bool immediate, int32_t threshold) {
  if (::Dragging()) return;
  if (threshold < 0) threshold = Mouse->DragThreshold();
  if (MouseCapture()) SetMouseCapture(false);
  gDrag = TDragState_{nullptr, false, true, false, this, Mouse->CursorPos(), threshold, nullptr, gDrag.CaptureWnd, false};
  ::SetCapture(DragCaptureWindow());
  if (immediate) {
    // Starts without waiting for the threshold, and looks for a target at once so that the cursor
    // is right before the mouse has moved.
    StartDrag();
    DragTo(Mouse->CursorPos());
  }
}

void TControl::EndDrag(bool drop) {
  if (gDrag.Control == this) DragDone(drop);
}
bool TControl::Dragging() const { return gDrag.Control == this && (gDrag.Active || gDrag.Pending); }

void TControl::DoStartDrag(TDragObject*& dragObject) {
  if (OnStartDrag) OnStartDrag(this, dragObject);
}
void TControl::DoStartDragPublic(TDragObject*& dragObject) { DoStartDrag(dragObject); }
void TControl::DoEndDrag(TObject* target, int32_t x, int32_t y) {
  if (OnEndDrag) OnEndDrag(this, target, x, y);
}
void TControl::DoEndDragPublic(TObject* target, int32_t x, int32_t y) { DoEndDrag(target, x, y); }
void TControl::DoStartDock(TDragDockObject*& dragObject) {
  if (OnStartDock) OnStartDock(this, dragObject);
}
void TControl::DoEndDock(TObject* target, int32_t x, int32_t y) {
  if (OnEndDock) OnEndDock(this, target, x, y);
}

// Without a handler the control accepts nothing. With one, accept starts as true, so a handler
// that does not touch it accepts the drag; to refuse, it has to set false.
void TControl::DragOver(TObject* source, int32_t x, int32_t y, TDragState state, bool& accept) {
  accept = false;
  if (OnDragOver) {
    accept = true;
    OnDragOver(this, source, x, y, state, accept);
  }
}
void TControl::DragDrop(TObject* source, int32_t x, int32_t y) {
  if (OnDragDrop) OnDragDrop(this, source, x, y);
}

void TControl::CMDrag(TMessage& m) {
  auto* rec = reinterpret_cast<TDragRec*>(m.LParam);
  POINT p = ScreenToClient(rec->Pos);
  TObject* source = DragSourceArg();
  switch (static_cast<TDragMessage>(m.WParam)) {
    case dmDragEnter:
    case dmDragLeave:
    case dmDragMove: {
      // Indexed by the message number, so dmDragEnter, dmDragLeave and dmDragMove must keep the
      // values 0, 1 and 2 in this order.
      static const TDragState states[] = {dsDragEnter, dsDragLeave, dsDragMove};
      bool accept = true;
      DragOver(source, p.x, p.y, states[m.WParam], accept);
      m.Result = accept ? 1 : 0;
      break;
    }
    case dmDragDrop:
      DragDrop(source, p.x, p.y);
      break;
    case dmFindTarget:
      m.Result = reinterpret_cast<LRESULT>(this);
      break;
    default:
      break;
  }
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

void TControl::Loaded() {
  inherited::Loaded();
  // UpdateAnchorRules refuses to work while the control is loading, so the reference for the
  // anchors is taken here, from the bounds that were read.
  UpdateAnchorRules();
  RequestAlign();
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}
void TControl::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}
void TControl::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

// Common end of the button handlers: unpacks the position and the shift state and calls MouseDown
// or MouseUp. A control with csNoStdEvents raises neither. extra adds what the message does not
// carry, such as ssDouble.
static void DoMouse(TControl* c, TMessage& m, TMouseButton b, bool down, TShiftState extra = {}) {
  POINT p = PointOf(m.LParam);
  TShiftState s = KeysToShiftState(static_cast<WORD>(m.WParam)) + extra;
  if (c->ControlStyle().Contains(csNoStdEvents)) return;
  if (down)
    c->MouseDownPublic(b, s, p.x, p.y);
  else
    c->MouseUpPublic(b, s, p.x, p.y);
}
void TControl::MouseDownPublic(TMouseButton b, TShiftState s, int32_t x, int32_t y) { MouseDown(b, s, x, y); }
void TControl::MouseUpPublic(TMouseButton b, TShiftState s, int32_t x, int32_t y) { MouseUp(b, s, x, y); }

// Each step below may run handlers that free the control (a click that closes its form, a list box whose
// selection change frees it): a link tells whether it is still there before the next step touches it.
void TControl::WMLButtonDown(TMessage& m) {
  TObjectLink<TControl> alive(this);
  SendCancelMode(this);
  if (alive) DefaultHandler(m);
  if (!alive) return;
  // The capture brings the release back here even if the mouse has left the control. csClicked
  // remembers that the press began on it; WMLButtonUp raises the click only when it finds this
  // mark.
  if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
  if (FControlStyle.Contains(csClickEvents)) FControlState.Include(csClicked);
  DoMouse(this, m, mbLeft, true);
}

// csClicked is not set here, so the release after a double click raises no second click. The
// sequence is: press, click, release, double click, press with ssDouble, release.
void TControl::WMLButtonDblClk(TMessage& m) {
  TObjectLink<TControl> alive(this);
  SendCancelMode(this);
  if (alive) DefaultHandler(m);
  if (!alive) return;
  if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
  if (FControlStyle.Contains(csClickEvents)) DblClick();
  if (alive) DoMouse(this, m, mbLeft, true, TShiftState{ssDouble});
}

void TControl::WMLButtonUp(TMessage& m) {
  TObjectLink<TControl> alive(this);
  DefaultHandler(m);
  if (!alive) return;
  if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(false);
  if (FControlState.Contains(csClicked)) {
    // Taken off before Click, so that messages handled inside a click handler, say in a modal
    // form, do not find it still set. A release outside the client area clears the mark without a
    // click but still raises OnMouseUp below.
    FControlState.Exclude(csClicked);
    POINT p = PointOf(m.LParam);
    RECT r = ClientRect();
    if (PtInRect(&r, p)) Click();
  }
  if (alive) DoMouse(this, m, mbLeft, false);
}

void TControl::WMRButtonDown(TMessage& m) {
  TObjectLink<TControl> alive(this);
  DefaultHandler(m);
  if (alive) DoMouse(this, m, mbRight, true);
}

void TControl::WMRButtonUp(TMessage& m) {
  TObjectLink<TControl> alive(this);
  DefaultHandler(m);
  if (alive) DoMouse(this, m, mbRight, false);
}

void TControl::WMMouseMove(TMessage& m) {
  TObjectLink<TControl> alive(this);
  DefaultHandler(m);
  if (!alive || FControlStyle.Contains(csNoStdEvents)) return;
  POINT p = PointOf(m.LParam);
  MouseMove(KeysToShiftState(static_cast<WORD>(m.WParam)), p.x, p.y);
}

void TControl::DoContextPopup(POINT mousePos, bool& handled) {
  if (OnContextPopup) OnContextPopup(this, mousePos, handled);
}

// Offers a context menu request in turn to a child at that point, to OnContextPopup and to the
// control's PopupMenu. True means the caller must do nothing more, and that includes the case
// where a handler freed the control. A position of (-1, -1) is a request from the keyboard: it has
// no point to look for a child at, and the menu then opens at the control's client origin.
bool TControl::TakeContextMenu(TMessage& m) {
  POINT screen = PointOf(m.LParam);
  // A graphic child has no window of its own: its parent's menu request is offered to it first.
  if (auto* self = dynamic_cast<TWinControl*>(this); self && !(screen.x == -1 && screen.y == -1)) {
    if (TControl* child = self->ControlAtPos(ScreenToClient(screen), false)) {
      m.Result = child->Perform(WM_CONTEXTMENU, m.WParam, m.LParam);
      if (m.Result != 0) return true;
    }
  }
  POINT p = (screen.x == -1 && screen.y == -1) ? POINT{-1, -1} : ScreenToClient(screen);
  TObjectLink<TControl> alive(this);
  bool handled = false;
  DoContextPopup(p, handled);
  m.Result = handled ? 1 : 0;
  if (handled || !alive) return true;
  TPopupMenu* menu = FPopupMenu;
  if (menu && menu->AutoPopup()) {
    if (screen.x == -1 && screen.y == -1) screen = ClientToScreen(POINT{0, 0});
    // Set before the menu opens, so that its item handlers can tell for which control it was
    // opened.
    menu->SetPopupComponent(this);
    menu->Popup(screen.x, screen.y);
    m.Result = 1;
    return true;
  }
  return false;
}

void TControl::WMContextMenu(TMessage& m) {
  if (m.Result != 0) return;
  if (TakeContextMenu(m)) return;
  // A control without a window ends here with result 0, which tells the parent that asked it to go
  // on with its own menu. A window's unanswered request goes to the window class's procedure;
  // DefWindowProc passes it on to the parent window.
  if (!Is<TWinControl>() || !static_cast<TWinControl*>(this)->HandleAllocated()) return;
  DefaultHandler(m);
}

// OnMouseWheel comes first and may settle the matter. Otherwise the sign of the delta chooses the
// down or up event; a delta of 0 raises neither.
bool TControl::DoMouseWheel(TShiftState shift, int32_t wheelDelta, POINT mousePos) {
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, shift, wheelDelta, mousePos, handled);
  if (!handled) {
    if (wheelDelta < 0)
      handled = DoMouseWheelDown(shift, mousePos);
    else if (wheelDelta > 0)
      handled = DoMouseWheelUp(shift, mousePos);
  }
  return handled;
}

bool TControl::DoMouseWheelDown(TShiftState shift, POINT mousePos) {
  bool handled = false;
  if (OnMouseWheelDown) OnMouseWheelDown(this, shift, mousePos, handled);
  return handled;
}

bool TControl::DoMouseWheelUp(TShiftState shift, POINT mousePos) {
  bool handled = false;
  if (OnMouseWheelUp) OnMouseWheelUp(this, shift, mousePos, handled);
  return handled;
}

void TControl::WMMouseWheel(TMessage& m) {
  // The wheel goes to the focused control; what it leaves goes up to its parents.
  TShiftState shift = KeysToShiftState(GET_KEYSTATE_WPARAM(m.WParam));
  POINT p = PointOf(m.LParam);
  if (DoMouseWheel(shift, GET_WHEEL_DELTA_WPARAM(m.WParam), p)) {
    m.Result = 1;
    return;
  }
  if (FParent) {
    m.Result = FParent->Perform(CM_MOUSEWHEEL, m.WParam, m.LParam);
    if (m.Result) return;
  }
  // Reached when neither this control nor its parents took the wheel: the native scrolling of the
  // window class comes last.
  DefaultHandler(m);
}

// The climbing half of WMMouseWheel: each parent tries its events and passes the message on. No
// default handler is called here, so the parents' native windows do not scroll; a result of 0 from
// the top returns to the focused control, which then does its own scrolling.
void TControl::CMMouseWheel(TMessage& m) {
  TShiftState shift = KeysToShiftState(GET_KEYSTATE_WPARAM(m.WParam));
  if (DoMouseWheel(shift, GET_WHEEL_DELTA_WPARAM(m.WParam), PointOf(m.LParam))) {
    m.Result = 1;
    return;
  }
  if (FParent) m.Result = FParent->Perform(CM_MOUSEWHEEL, m.WParam, m.LParam);
}

void TControl::CMEnabledChanged(TMessage&) { Invalidate(); }
void TControl::CMVisibleChanged(TMessage&) { InvalidateControl(true, FControlStyle.Contains(csOpaque)); }
void TControl::CMFontChanged(TMessage&) { Invalidate(); }
void TControl::CMColorChanged(TMessage&) { Invalidate(); }

void TControl::CMParentFontChanged(TMessage& m) {
  if (!FParentFont) return;
  // A sender can pass the font in LParam with a nonzero WParam; with WParam 0 the parent's present
  // font is taken.
  TFont* src = m.WParam ? reinterpret_cast<TFont*>(m.LParam) : (FParent ? FParent->Font() : nullptr);
  if (!src) return;
  FFont->Assign(src);
  FParentFont = true;  // Assign's change notification cleared it
}

void TControl::CMParentColorChanged(TMessage& m) {
  if (!FParentColor) return;
  // The same convention as for the font: the colour is in LParam when WParam is nonzero, else it
  // is the parent's.
  TColor c = m.WParam ? static_cast<TColor>(m.LParam) : (FParent ? FParent->Color() : FColor);
  SetColor(c);
  // SetColor cleared the flag if the colour changed. Without this line the control would follow
  // its parent once and then stop.
  FParentColor = true;
}

void TControl::CMParentShowHintChanged(TMessage&) {
  if (FParentShowHint && FParent) {
    // Written to the field directly, because SetShowHint would end the following of the parent.
    FShowHint = FParent->ShowHint();
  }
}

void TControl::CMParentBiDiModeChanged(TMessage&) {
  if (!FParentBiDiMode || !FParent) return;
  SetBiDiMode(FParent->BiDiMode());
  FParentBiDiMode = true;  // the setter cleared it
}

void TControl::CMMouseEnter(TMessage&) {
  FMouseInControl = true;
  // The parent is told before the control's own handler runs, and its handler does the same with
  // its own parent. The outermost OnMouseEnter therefore comes first and the control's own last;
  // LParam names the child the news came from.
  if (FParent) FParent->Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(this));
  if (OnMouseEnter) OnMouseEnter(this);
}
void TControl::CMMouseLeave(TMessage&) {
  FMouseInControl = false;
  if (FParent) FParent->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(this));
  if (OnMouseLeave) OnMouseLeave(this);
}

// Nonzero means hit, so a control counts over its whole rectangle. A descendant that answers 0 for
// some points lets ControlAtPos look on to the control underneath.
void TControl::CMHitTest(TMessage& m) { m.Result = HTCLIENT; }

void TControl::CMHintShow(TMessage& m) {
  (void)m;  // the default hint is the control's Hint, filled in by the application
}

void TControl::CMInvalidate(TMessage&) { Invalidate(); }

void SendCancelMode(TControl* sender) {
  TCustomForm* form = GetParentForm(sender);
  if (form) form->SendCancelMode(sender);
}

// ===================================================================================================
// TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() { FreeAndNil(FBrush); }

TBrush* TWinControl::Brush() {
  // Many constructors set FColor directly, so the brush follows the colour when it is asked for.
  if (!FBrush) FBrush = New<TBrush>();
  if (FBrush->Color() != FColor) FBrush->SetColor(FColor);
  return FBrush;
}

void TWinControl::BeforeDestruction() {
  // Children first: a child whose owner is elsewhere is only taken off this parent.
  for (int32_t i = ControlCount() - 1; i >= 0; --i) {
    TControl* c = FControls[static_cast<size_t>(i)];
    if (c->Owner() == nullptr) c->Free();
    else c->SetParent(nullptr);
    // Freeing a child can take others off the list with it. With 5 children and i at 4, if 2
    // remain afterwards, i is set to 2 and the loop's decrement goes on with index 1, the last one
    // left.
    if (i > ControlCount()) i = ControlCount();
  }
  // While the control is still in its parent and still a complete object, so that an overridden
  // DestroyWnd runs.
  if (FHandle) DestroyHandle();
  inherited::BeforeDestruction();
}

void TWinControl::rtl_AttachHandle(HWND hwnd) { FHandle = hwnd; }

// Asking for the handle creates the window, and those of the parents, if it is missing. Code that
// must not cause this tests HandleAllocated or FHandle.
HWND TWinControl::Handle() {
  HandleNeeded();
  return FHandle;
}

void TWinControl::HandleNeeded() {
  if (FHandle) return;
  // The parent's window has to exist first, as a child window is created inside it. Creating it
  // may already have created this one; CreateHandle tests for that.
  if (FParent) FParent->HandleNeeded();
  CreateHandle();
}

// Places the control in a window that belongs to no control here. It has no effect on a control
// with a Parent. An existing window is moved over, and destroyed if v is null; after that
// UpdateControlState creates and shows the window if it should be seen.
void TWinControl::SetParentWindow(HWND v) {
  if (FParent || FParentWindow == v) return;
  if (FHandle && v) ::SetParent(FHandle, v);
  else if (FHandle) DestroyHandle();
  FParentWindow = v;
  UpdateControlState();
}

HWND TWinControl::ParentWindowHandle() { return Handle(); }

// Describes the window to be created; descendants call this and then change the record. WS_VISIBLE
// is missing on purpose of the sequence: windows start hidden and CMShowingChanged shows them.
// Asking for the parent's Handle creates the parent's window if necessary. The default procedure
// named here becomes FDefWndProc unless CreateSubClass replaces it.
void TWinControl::CreateParams(TCreateParams& p) {
  p.Caption = FText;
  p.Style = WS_CHILD | WS_CLIPSIBLINGS;
  if (FControlStyle.Contains(csAcceptsControls)) p.Style |= WS_CLIPCHILDREN;
  if (!FEnabled) p.Style |= WS_DISABLED;
  if (FTabStop) p.Style |= WS_TABSTOP;
  p.X = FLeft;
  p.Y = FTop;
  p.Width = FWidth;
  p.Height = FHeight;
  p.WndParent = FParent ? FParent->Handle() : FParentWindow;
  p.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  p.WindowClass.lpfnWndProc = DefWindowProc;
  p.WindowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  p.WinClassName = ClassName();
}

void TWinControl::CreateSubClass(TCreateParams& p, const char* controlClassName) {
  WNDCLASS wc{};
  if (!GetClassInfo(nullptr, controlClassName, &wc))
    throw EOutOfResources(String("Window class ") + controlClassName + " is not available");
  DWORD keep = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  // Takes over the built-in class as a whole, its window procedure and extra bytes included.
  // CreateWnd keeps that procedure as FDefWndProc and puts ControlWndProc in front, so messages
  // the control does not handle still reach the native code.
  p.WindowClass = wc;
  p.WindowClass.style = (p.WindowClass.style & ~keep) | (wc.style & keep);
}

void TWinControl::CreateWnd() {
  TCreateParams p;
  CreateParams(p);
  if (p.WndParent == nullptr && (p.Style & WS_CHILD))
    throw EInvalidOperation("Control '" + Name() + "' has no parent window");
  // Saved before the class is registered with ControlWndProc in its place: this is where
  // DefaultHandler sends what the control leaves. Calling ControlWndProc from there instead would
  // never end.
  FDefWndProc = p.WindowClass.lpfnWndProc;
  WNDCLASS existing{};
  bool registered = GetClassInfo(nullptr, p.WinClassName.c_str(), &existing);
  // A class of this name exists but leads to another procedure, so its messages would not reach
  // the control. It is removed and registered anew with ours.
  if (registered && existing.lpfnWndProc != ControlWndProc) {
    UnregisterClass(p.WinClassName.c_str(), nullptr);
    registered = false;
  }
  if (!registered) {
    WNDCLASS wc = p.WindowClass;
    wc.lpfnWndProc = ControlWndProc;
    wc.lpszClassName = p.WinClassName.c_str();
    if (!RegisterClass(&wc)) throw EOutOfResources("Cannot register window class " + p.WinClassName);
  }
  CreateWindowHandle(p);
  if (!FHandle) throw EOutOfResources("Error creating window for " + Name());
  // Built-in window classes draw their text with the font they are given, not the control's.
  Perform(WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), 1);
}

// Makes the control known to ControlWndProc for the time of the call. The former value is put back
// afterwards, also on an exception, because creating one window can run code that creates another
// inside it.
void TWinControl::CreateWindowHandle(const TCreateParams& p) {
  TWinControl* saved = gCreationControl;
  gCreationControl = this;
  HWND h = nullptr;
  try {
    h = CreateWindowEx(p.ExStyle, p.WinClassName.c_str(), p.Caption.c_str(), p.Style, p.X, p.Y, p.Width, p.Height,
                       p.WndParent, nullptr, nullptr, p.Param);
  } catch (...) {
    gCreationControl = saved;
    throw;
  }
  gCreationControl = saved;
  // Normally the first message has attached the handle already. If none came through
  // ControlWndProc during creation, the window is bound here.
  if (h && !FHandle) {
    ControlsByHandle()[h] = this;
    FHandle = h;
  }
}

void TWinControl::CreateHandle() {
  if (FHandle) return;
  FControlState.Include(csCreating);
  try {
    CreateWnd();
  } catch (...) {
    FControlState.Exclude(csCreating);
    throw;
  }
  FControlState.Exclude(csCreating);
  // Windowed children keep their tab order as z-order.
  UpdateBounds();
  // Children that already have windows are hung under the new one. The alignment after it works
  // with the real client area instead of the one estimated without a window.
  for (TWinControl* c : FWinControls)
    if (c->FHandle) ::SetParent(c->FHandle, FHandle);
  Realign();
}

void TWinControl::DestroyWnd() { DestroyWindowHandle(); }

void TWinControl::DestroyWindowHandle() {
  FControlState.Include(csDestroyingHandle);
  // Kept in a local because DestroyWindow sends WM_NCDESTROY, whose handler sets FHandle to null.
  // The erase below then still has the right key and does no harm if the entry is gone.
  HWND h = FHandle;
  if (h) DestroyWindow(h);
  ControlsByHandle().erase(h);
  FHandle = nullptr;
  FControlState.Exclude(csDestroyingHandle);
}

void TWinControl::DestroyHandle() {
  if (!FHandle) return;
  // Children first, through their own DestroyWnd, while their windows still exist. If the parent's
  // window went first, the system would take the child windows with it, and a control that saves
  // its state in DestroyWnd would have nothing to read.
  for (TWinControl* c : FWinControls) c->DestroyHandle();
  DestroyWnd();
  // A new window starts hidden, so UpdateShowing must see a change from false to true in order to
  // show it.
  FShowing = false;
}

// Replaces the window so that styles fixed at creation take effect. Without a window nothing is
// needed: the next creation uses the new settings. The new window is made by UpdateControlState,
// and so only if the parents are showing; the focus is restored only when there is one.
void TWinControl::RecreateWnd() {
  if (!FHandle) return;
  bool hadFocus = Focused();
  FRecreating = true;
  DestroyHandle();
  FRecreating = false;
  UpdateControlState();
  if (hadFocus && FHandle) ::SetFocus(FHandle);
}

void TWinControl::CMRecreateWnd(TMessage&) {
  bool wasFocused = Focused();
  RecreateWnd();
  if (wasFocused && FHandle) ::SetFocus(FHandle);
}

void TWinControl::WMNCDestroy(TMessage& m) {
  // The window procedure of the class gets its last message first, since DefaultHandler needs
  // FHandle. The rest also covers a window that was destroyed by the system or together with its
  // parent, without DestroyWindowHandle.
  DefaultHandler(m);
  ControlsByHandle().erase(FHandle);
  FHandle = nullptr;
  FShowing = false;
}

void TWinControl::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_SETFOCUS: {
      TCustomForm* form = GetParentForm(this);
      // The form decides whether this control may become the focused one. If it refuses, the
      // message stops here and the control's focus handling does not run.
      if (form && form != this && !form->SetFocusedControl(this)) return;
      break;
    }
    case WM_KILLFOCUS:
      // While csFocusing is set the loss of focus is not reported, neither to the handlers nor to
      // the native procedure.
      if (FControlState.Contains(csFocusing)) return;
      break;
    case WM_NCHITTEST:
      break;
    default:
      if (m.Msg >= WM_MOUSEFIRST && m.Msg <= WM_MOUSELAST) {
        if (IsControlMouseMsg(m)) {
          // A graphic child has had the message and this control's own handlers do not see it. If
          // the child left the result at 0, the system's default handling still runs for the
          // window.
          if (m.Result == 0 && FHandle) DefWindowProc(FHandle, m.Msg, m.WParam, m.LParam);
          return;
        }
      } else if (m.Msg >= WM_KEYFIRST && m.Msg <= WM_KEYLAST) {
        // While this control is being dragged, its keys are dropped.
        if (Dragging()) return;
      }
      break;
  }
  inherited::WndProc(m);
}

// Passes a mouse message of this window to the graphic child it concerns, and returns false if it
// is the window's own. Under capture that is FCaptureControl or nobody; otherwise it is the child
// under the mouse. Windowed children get their messages from the system. The wheel is left out:
// its position is in screen coordinates and it goes by focus.
bool TWinControl::IsControlMouseMsg(TMessage& m) {
  TControl* control = nullptr;
  POINT p = PointOf(m.LParam);
  if (m.Msg == WM_MOUSEWHEEL) return false;
  if (FHandle && GetCapture() == FHandle) {
    if (FCaptureControl && FCaptureControl->Parent() == this) control = FCaptureControl;
  } else {
    control = ControlAtPos(p, false);
  }
  if (!control || control->Is<TWinControl>()) return false;
  // Into the child's coordinates: for a child at (30, 10) the point (35, 12) becomes (5, 2). Under
  // capture the result may be negative, 20 - 30 = -10; the cast to WORD keeps the bits and PointOf
  // restores the sign.
  LPARAM lp = MAKELPARAM(static_cast<WORD>(p.x - control->Left()), static_cast<WORD>(p.y - control->Top()));
  m.Result = control->Perform(m.Msg, m.WParam, lp);
  return true;
}

// With a window, what no handler took goes to the procedure saved in CreateWnd, built-in class or
// DefWindowProc. Handlers rely on this to get the native behaviour. Without a window TControl
// answers the text messages.
void TWinControl::DefaultHandler(TMessage& m) {
  if (FHandle) {
    m.Result = CallWindowProc(FDefWndProc ? FDefWndProc : DefWindowProc, FHandle, m.Msg, m.WParam, m.LParam);
    if (m.Msg == WM_SETTEXT) Perform(CM_TEXTCHANGED);
    return;
  }
  inherited::DefaultHandler(m);
}

String TWinControl::GetText() const {
  if (!FHandle) return FText;
  int n = GetWindowTextLength(FHandle);
  String s(static_cast<size_t>(n) + 1, '\0');
  n = GetWindowText(FHandle, s.data(), n + 1);
  // GetWindowTextLength may report more than the text really has, so the string is cut to the
  // number of characters copied. This also removes the room made for the terminator.
  s.resize(static_cast<size_t>(std::max(n, 0)));
  return s;
}

void TWinControl::SetTextBuf(const String& v) {
  // Kept in the field even when a window shows the text: CreateParams takes the caption of a new
  // window from FText.
  FText = v;
  if (FHandle)
    ::SetWindowText(FHandle, v.c_str());
  Perform(CM_TEXTCHANGED);
}

void TWinControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  ConstrainedResize(width, height);
  if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
  if (FHandle && !IsIconic(FHandle)) {
    // SetWindowPos sends WM_WINDOWPOSCHANGED before it returns, and that handler updates the
    // fields, aligns the children and calls Resize. This branch therefore does neither itself.
    SetWindowPos(FHandle, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    // WM_WINDOWPOSCHANGED updated the fields; a window that ignored the change keeps ours.
    if (FLeft != left || FTop != top || FWidth != width || FHeight != height) {
      FLeft = left, FTop = top, FWidth = width, FHeight = height;
    }
  } else {
    // No window, or a minimised one whose size on the screen is not the control's: the fields are
    // set directly, and the alignment and OnResize that the window message would have brought are
    // done here.
    bool resized = width != FWidth || height != FHeight;
    FLeft = left, FTop = top, FWidth = width, FHeight = height;
    if (resized) {
      Realign();
      Resize();
    }
  }
  UpdateAnchorRules();
  RequestAlign();
}

void TWinControl::UpdateBounds() {
  if (!FHandle) return;
  RECT r;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  // An icon's rectangle is not the control's: a minimised window keeps the bounds it is restored to.
  if (IsIconic(FHandle) && GetWindowPlacement(FHandle, &placement))
    r = placement.rcNormalPosition;
  else
    GetWindowRect(FHandle, &r);
  // Window rectangles are in screen coordinates, the bounds of a child in its parent's client
  // area. With the parent's client area at (100, 50), a window from (130, 70) to (230, 100) gives
  // Left 30, Top 20, Width 100, Height 30. The style is tested as well because GetParent returns
  // the owner of a popup, whose position stays in screen coordinates.
  HWND parent = GetParent(FHandle);
  if (parent && (GetWindowLong(FHandle, GWL_STYLE) & WS_CHILD)) {
    POINT pts[2] = {{r.left, r.top}, {r.right, r.bottom}};
    MapWindowPoints(nullptr, parent, pts, 2);
    r = RECT{pts[0].x, pts[0].y, pts[1].x, pts[1].y};
  }
  FLeft = r.left;
  FTop = r.top;
  FWidth = r.right - r.left;
  FHeight = r.bottom - r.top;
}

void TWinControl::WMWindowPosChanged(TMessage& m) {
  DefaultHandler(m);
  // The old size is noted before UpdateBounds overwrites it. A mere move then finds nothing
  // different and causes neither an alignment nor OnResize.
  int32_t w = FWidth, h = FHeight;
  UpdateBounds();
  // A new frame around a window of the same size (a window manager's, drawn or dropped) changes its client
  // alone: that is laid out anew as well.
  const auto* pos = reinterpret_cast<const WINDOWPOS*>(m.LParam);
  if (w != FWidth || h != FHeight || (pos && !(pos->flags & SWP_NOCLIENTSIZE))) {
    Realign();
    Resize();
  }
}

void TWinControl::WMSize(TMessage& m) { DefaultHandler(m); }
void TWinControl::WMMove(TMessage& m) { DefaultHandler(m); }

RECT TWinControl::ClientRect() {
  if (FHandle) {
    RECT r;
    ::GetClientRect(FHandle, &r);
    return r;
  }
  // Without a window the frame comes from the styles the window would be created with.
  TCreateParams p;
  // A child is taken as frameless here. CreateParams is asked for a top-level form only, because
  // for a child it would request the parent's Handle and so create windows just to answer a
  // question about size.
  if (FParent || FParentWindow || !Is<TCustomForm>())
    p.Style = WS_CHILD;
  else
    CreateParams(p);
  RECT frame{0, 0, 0, 0};
  // Grows the empty rectangle outwards by the frame. If left becomes -4 and right 4, the frame
  // takes 8, and a control 200 wide has a client width of 192. Controls smaller than their frame
  // get 0, not a negative size.
  AdjustWindowRectEx(&frame, p.Style, FALSE, p.ExStyle);
  RECT r{0, 0, FWidth - (frame.right - frame.left), FHeight - (frame.bottom - frame.top)};
  if (r.right < 0) r.right = 0;
  if (r.bottom < 0) r.bottom = 0;
  return r;
}

POINT TWinControl::ClientOrigin() {
  if (FHandle) {
    POINT p{0, 0};
    ::ClientToScreen(FHandle, &p);
    return p;
  }
  if (FParent) return TControl::ClientOrigin();
  // A top-level control without its window yet: the frame it will have.
  TCreateParams params;
  CreateParams(params);
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, params.Style, FALSE, params.ExStyle);
  // frame.left and frame.top are zero or negative, so subtracting them moves inwards: FLeft 100
  // with frame.left -4 gives 104.
  return POINT{FLeft - frame.left, FTop - frame.top};
}

void TWinControl::SetParent(TWinControl* value) {
  if (FParent == value) return;
  // This way the window keeps what it holds, such as text, selection and scroll position. It needs
  // a window on both sides and no foreign parent window.
  if (value && FHandle && value->HandleAllocated() && !FParentWindow) {
    // The window moves to the new parent's window instead of being re-created.
    TControl::SetParent(value);
    ::SetParent(FHandle, value->Handle());
    UpdateControlState();
    return;
  }
  // A child window cannot stay without a parent, so it is destroyed while the control is still in
  // the old one. During destruction this is left to BeforeDestruction and RemoveControl.
  if (!value && FHandle && !ComponentState().Contains(csDestroying)) DestroyHandle();
  TControl::SetParent(value);
  if (value) UpdateControlState();
}

// Takes a control in: the check of the container comes before any list is changed. The CM_PARENT
// messages then let the child adopt what it follows from its new parent, and a windowed child gets
// its window moved or created. While the child is being read from a form all this is skipped,
// since its properties are not complete yet.
void TWinControl::InsertControl(TControl* c) {
  c->ValidateContainerPublic(this);
  Insert(c);
  if (!c->ComponentState().Contains(csReading)) {
    c->Perform(CM_PARENTCOLORCHANGED, 0, 0);
    c->Perform(CM_PARENTFONTCHANGED, 0, 0);
    c->Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
    c->Perform(CM_PARENTBIDIMODECHANGED, 0, 0);
    c->Perform(CM_PARENTCTL3DCHANGED, 0, 0);
    if (auto* w = dynamic_cast<TWinControl*>(c)) {
      if (FHandle && w->FHandle) ::SetParent(w->FHandle, FHandle);
      w->UpdateControlState();
    } else if (FHandle) {
      c->Invalidate();
    }
    AlignControl(c);
  }
  // Sent while the control is in the list: after Insert here with 1, before Remove in
  // RemoveControl with 0.
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(c), 1);
}

// The counterpart of InsertControl. The steps up to Remove need the control still in place: the
// form takes the focus away from it, and a graphic child can invalidate its rectangle only while
// it has a parent.
void TWinControl::RemoveControl(TControl* c) {
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(c), 0);
  if (auto* w = dynamic_cast<TWinControl*>(c)) {
    TCustomForm* form = GetParentForm(this);
    if (form) form->DefocusControl(w, true);
    if (w->FHandle && !w->FParentWindow) {
      // The window goes if the control is being destroyed or this parent has no window itself.
      // Otherwise it is left standing, because SetParent may be about to move it to the new
      // parent.
      if (w->ComponentState().Contains(csDestroying) || !FHandle)
        w->DestroyHandle();
    }
  } else if (FHandle) {
    c->Invalidate();
  }
  // Both pointers would otherwise lead later mouse messages to a control that is no longer a
  // child, or no longer exists.
  if (FCaptureControl == c) FCaptureControl = nullptr;
  if (FMouseControl == c) FMouseControl = nullptr;
  Remove(c);
  Realign();
}

void TWinControl::Insert(TControl* c) {
  // The order of FControls is the stacking order, with the last one on top: PaintControls draws
  // forwards and ControlAtPos searches backwards. A windowed control also enters FWinControls and
  // comes last in the tab order. Insert and Remove must keep the three lists in step.
  FControls.push_back(c);
  if (auto* w = dynamic_cast<TWinControl*>(c)) {
    FWinControls.push_back(w);
    FTabList.push_back(w);
  }
  c->FParent = this;
}

void TWinControl::Remove(TControl* c) {
  auto erase = [](auto& v, auto* x) { v.erase(std::remove(v.begin(), v.end(), x), v.end()); };
  erase(FControls, c);
  if (auto* w = dynamic_cast<TWinControl*>(c)) {
    erase(FWinControls, w);
    erase(FTabList, w);
  }
  c->FParent = nullptr;
}

// A control contains itself; nullptr is contained in nothing.
bool TWinControl::ContainsControl(TControl* c) const {
  while (c && c != this) c = c->Parent();
  return c == this;
}

// Goes from the top of the stacking order down and returns the first child that is there and
// admits the hit. pos is in this control's client coordinates and CM_HITTEST gets the point in the
// child's. An answer of 0 lets the search go on to what lies underneath. Direct children only;
// nullptr when none fits.
TControl* TWinControl::ControlAtPos(POINT pos, bool allowDisabled, bool allowWinControls) {
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    TControl* c = *it;
    if (!allowWinControls && c->Is<TWinControl>()) continue;
    if (!c->Visible() || (!allowDisabled && !c->Enabled())) continue;
    RECT r = c->BoundsRect();
    if (PtInRect(&r, pos)) {
      POINT local{pos.x - c->Left(), pos.y - c->Top()};
      if (c->Perform(CM_HITTEST, 0, MAKELPARAM(static_cast<WORD>(local.x), static_cast<WORD>(local.y))) != 0)
        return c;
    }
  }
  return nullptr;
}

void TWinControl::SetZOrderOf(TControl* c, bool top) {
  auto it = std::find(FControls.begin(), FControls.end(), c);
  if (it == FControls.end()) return;
  // The control's place in the list is what counts for drawing and hit testing. The window of a
  // windowed child is moved to match, while a graphic one has to be drawn again.
  FControls.erase(it);
  if (top)
    FControls.push_back(c);
  else
    FControls.insert(FControls.begin(), c);
  if (auto* w = dynamic_cast<TWinControl*>(c); w && w->FHandle)
    SetWindowPos(w->FHandle, top ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  else
    c->Invalidate();
}

void TWinControl::SetZOrderPosition(int32_t) {}

void TWinControl::ShowControlChain(TControl*) {
  if (FParent) FParent->ShowControlChain(this);
}

// ---- alignment ------------------------------------------------------------------------------------

void TWinControl::DisableAlign() { ++FAlignLevel; }

void TWinControl::EnableAlign() {
  if (--FAlignLevel == 0) {
    if (!ComponentState().Contains(csDestroying) && FControlState.Contains(csAlignmentNeeded)) Realign();
  }
}

void TWinControl::Realign() { AlignControl(nullptr); }

// Lays out the children. control is the child that was moved or changed, which AlignControls
// treats with preference; nullptr means none in particular. While alignment is disabled or the
// form is loading, the wish is only noted.
void TWinControl::AlignControl(TControl* control) {
  if (ComponentState().Contains(csDestroying)) return;
  if (FAlignLevel != 0 || ComponentState().Contains(csLoading)) {
    FControlState.Include(csAlignmentNeeded);
    return;
  }
  // The pass moves children, whose SetBounds asks for alignment again. With the level raised,
  // those requests end in the note above and do not recurse.
  DisableAlign();
  FAligningNow = true;
  try {
    RECT r = ClientRect();
    AlignControls(control, r);
  } catch (...) {
    FAligningNow = false;
    FControlState.Exclude(csAlignmentNeeded);
    // Lowered directly, not with EnableAlign, so that a layout that just failed is not started
    // again while the exception is on its way.
    --FAlignLevel;
    throw;
  }
  FAligningNow = false;
  // Before EnableAlign: the children's requests during the pass have set the flag, and left
  // standing it would start another pass, and so on without end.
  FControlState.Exclude(csAlignmentNeeded);
  EnableAlign();
}

// Whether c1 is placed before c2, that is, nearer to the edge. For top and left the near edges are
// compared, so equal positions keep the order of the list. For bottom and right the far edges
// count and equality is enough, so of two controls at the same place the later one gets the edge.
static bool InsertBefore(TControl* c1, TControl* c2, TAlign align) {
  switch (align) {
    case alTop: return c1->Top() < c2->Top();
    case alBottom: return c1->Top() + c1->Height() >= c2->Top() + c2->Height();
    case alLeft: return c1->Left() < c2->Left();
    case alRight: return c1->Left() + c1->Width() >= c2->Left() + c2->Width();
    default: return false;
  }
}

// Places the children by dealing out rect. Each aligned child takes its strip and rect shrinks by
// it. In a client area of 400 by 300, a top control 30 high leaves 30 to 300; a left one 100 wide
// is then 270 high, and a client control gets 300 by 270. Children without alignment come last and
// follow their anchors in the whole client area, not in what is left.
void TWinControl::AlignControls(TControl* aControl, RECT& rect) {
  AdjustClientRect(rect);
  RECT whole = ClientRect();
  auto position = [&](TControl* c, TAlign align) {
    int32_t left = c->Left(), top = c->Top(), width = c->Width(), height = c->Height();
    int32_t rw = std::max<int32_t>(rect.right - rect.left, 0);
    int32_t rh = std::max<int32_t>(rect.bottom - rect.top, 0);
    switch (align) {
      case alTop: left = rect.left; top = rect.top; width = rw; break;
      case alBottom: left = rect.left; top = rect.bottom - height; width = rw; break;
      case alLeft: left = rect.left; top = rect.top; height = rh; break;
      case alRight: left = rect.right - width; top = rect.top; height = rh; break;
      case alClient: left = rect.left; top = rect.top; width = rw; height = rh; break;
      case alNone: {
        if (!c->FAnchorRulesValid) return;
        // How much the client area has grown since the anchors were measured. From 400 to 500 wide
        // dx is 100: a control at 300 with width 80 gets width 180 when anchored left and right,
        // moves to 400 when anchored right only, and to 350 when anchored to neither. Computing
        // from the recorded bounds, not the present ones, keeps rounding from adding up over many
        // resizes.
        int32_t dx = (whole.right - whole.left) - c->FAnchorParentSize.cx;
        int32_t dy = (whole.bottom - whole.top) - c->FAnchorParentSize.cy;
        const RECT& o = c->FAnchorBounds;
        TAnchors a = c->Anchors();
        left = o.left;
        width = o.right - o.left;
        if (a.Contains(akRight)) {
          if (a.Contains(akLeft)) width += dx;
          else left += dx;
        } else if (!a.Contains(akLeft)) {
          left += dx / 2;
        }
        top = o.top;
        height = o.bottom - o.top;
        if (a.Contains(akBottom)) {
          if (a.Contains(akTop)) height += dy;
          else top += dy;
        } else if (!a.Contains(akTop)) {
          top += dy / 2;
        }
        break;
      }
      default: return;
    }
    c->SetBounds(left, top, width, height);
    // Constraints may have refused the size: take what the control kept.
    switch (align) {
      case alTop: rect.top += c->Height(); break;
      case alBottom: rect.bottom -= c->Height(); break;
      case alLeft: rect.left += c->Width(); break;
      case alRight: rect.right -= c->Width(); break;
      default: break;
    }
  };
  auto doAlign = [&](TAlign align) {
    // Collected and ordered by present position before anything moves, because placing a control
    // changes the coordinates InsertBefore compares.
    std::vector<TControl*> list;
    if (aControl && aControl->Align() == align && aControl->Parent() == this &&
        (align == alNone || aControl->Visible()))
      list.push_back(aControl);
    for (TControl* c : FControls) {
      if (c == aControl || c->Align() != align) continue;
      if (align != alNone && !c->Visible()) continue;
      if (align == alNone && !c->FAnchorRulesValid) continue;
      // The control being moved stands where it was put: the others go before it when they lie before it
      // (a dock that grows below another keeps its place below it).
      size_t j = 0;
      while (j < list.size() && !InsertBefore(c, list[j], align)) ++j;
      list.insert(list.begin() + static_cast<ptrdiff_t>(j), c);
    }
    for (TControl* c : list) position(c, align);
  };
  if (!FControls.empty()) {
    // The order decides who gets the corners: top and bottom run the full width, left and right
    // fit between them, and client controls take the remainder.
    for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) doAlign(a);
    doAlign(alNone);
  }
  ControlsAligned();
}

void TWinControl::ResetAnchorsOfChildren() {
  for (TControl* c : FControls) c->UpdateAnchorRules();
}

// ---- showing --------------------------------------------------------------------------------------

void TWinControl::UpdateShowing() {
  bool showControl = FVisible && !FControlState.Contains(csReadingState) && !ComponentState().Contains(csLoading);
  if (showControl) {
    if (!FHandle) CreateHandle();
    // By index, with the size read anew at each step: creating a window runs code that may add
    // children, which would invalidate iterators.
    for (size_t i = 0; i < FWinControls.size(); ++i) FWinControls[i]->UpdateShowing();
  }
  if (FHandle && FShowing != showControl) {
    FShowing = showControl;
    try {
      Perform(CM_SHOWINGCHANGED);
    } catch (...) {
      // If the handler fails, the flag goes back so that it does not claim a state the window
      // never reached, and the next call tries again.
      FShowing = !showControl;
      throw;
    }
  }
  if (!showControl)
    for (size_t i = 0; i < FWinControls.size(); ++i) FWinControls[i]->UpdateShowing();
}

// Updates the showing state only if it can matter: every ancestor must be showing, and the chain
// must end in a form or in a control placed in a foreign window. Otherwise no window is created;
// an ancestor's UpdateShowing reaches this control when its time comes.
void TWinControl::UpdateControlState() {
  TWinControl* c = this;
  while (c->FParent) {
    c = c->FParent;
    if (!c->Showing()) return;
  }
  if (c->Is<TCustomForm>() || c->FParentWindow) UpdateShowing();
}

void TWinControl::CMShowingChanged(TMessage&) {
  static const UINT flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
  SetWindowPos(FHandle, nullptr, 0, 0, 0, 0, flags | (FShowing ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void TWinControl::CMVisibleChanged(TMessage& m) {
  if (!FVisible && FParent) {
    TCustomForm* form = GetParentForm(this);
    // Before the window is hidden, so that the form can move the focus elsewhere and does not
    // leave it on an invisible control.
    if (form) form->DefocusControl(this, false);
  }
  // Without a parent of either kind an ordinary control has no place to be shown.
  if (!FParent && !FParentWindow && !Is<TCustomForm>()) return;
  UpdateControlState();
  (void)m;
}

void TWinControl::CMEnabledChanged(TMessage&) {
  if (!FEnabled && FParent) {
    TCustomForm* form = GetParentForm(this);
    // Here too the focus leaves first, since a disabled window receives no keys.
    if (form) form->DefocusControl(this, false);
  }
  if (FHandle) EnableWindow(FHandle, FEnabled ? TRUE : FALSE);
}

void TWinControl::CMFontChanged(TMessage& m) {
  inherited::CMFontChanged(m);
  // The native procedure draws with the font it was last given, so it is told of each change. The
  // children are informed next, and those with ParentFont take the new font.
  if (FHandle) Perform(WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), 0);
  NotifyControls(CM_PARENTFONTCHANGED);
}

void TWinControl::CMColorChanged(TMessage& m) {
  inherited::CMColorChanged(m);
  NotifyControls(CM_PARENTCOLORCHANGED);
}

void TWinControl::CMTextChanged(TMessage&) {}
void TWinControl::CMSysColorChange(TMessage& m) { Broadcast(m); }
void TWinControl::CMFocusChanged(TMessage& m) { Broadcast(m); }
void TWinControl::CMInvalidate(TMessage&) { Invalidate(); }

// Hands the same record to the children in turn and stops at the first that sets a result. Dialog
// keys and characters use that: the first control to take one ends the search. A notice meant for
// all children, as NotifyControls sends it, depends on handlers leaving Result at 0.
void TWinControl::Broadcast(TMessage& m) {
  for (size_t i = 0; i < FControls.size(); ++i) {
    FControls[i]->WndProc(m);
    if (m.Result != 0) return;
  }
}

void TWinControl::CMBiDiModeChanged(TMessage&) { NotifyControls(CM_PARENTBIDIMODECHANGED); }

void TWinControl::SetCtl3D(bool v) {
  if (FCtl3D == v) return;
  FCtl3D = v;
  FParentCtl3D = false;
  Perform(CM_CTL3DCHANGED);
}
void TWinControl::SetParentCtl3D(bool v) {
  if (FParentCtl3D == v) return;
  FParentCtl3D = v;
  if (FParent && !ComponentState().Contains(csReading)) Perform(CM_PARENTCTL3DCHANGED);
}
void TWinControl::CMCtl3DChanged(TMessage&) { NotifyControls(CM_PARENTCTL3DCHANGED); }
void TWinControl::CMParentCtl3DChanged(TMessage&) {
  if (!FParentCtl3D || !FParent) return;
  SetCtl3D(FParent->Ctl3D());
  FParentCtl3D = true;  // the setter cleared it
}

void TWinControl::NotifyControls(UINT msg) {
  TMessage m{msg, 0, 0, 0};
  Broadcast(m);
}

// Scales position and size by m / d. The multiplication comes first to keep precision: 100 at 120
// / 96 gives 12000 / 96 = 125. Fractions are cut off.
void TWinControl::ScaleBy(int32_t m, int32_t d) {
  for (TControl* c : FControls)
    c->SetBounds(c->Left() * m / d, c->Top() * m / d, c->Width() * m / d, c->Height() * m / d);
}

void TWinControl::Loaded() {
  inherited::Loaded();
  if (FHandle) UpdateBounds();
  // The children are aligned first and their anchors measured after that, so that the reference is
  // the finished layout.
  Realign();
  ResetAnchorsOfChildren();
}

void TWinControl::ReadState(TReader* reader) {
  // Reading sets many bounds one after another. With alignment disabled they lead to one pass at
  // the end, and csReadingState keeps UpdateShowing from showing a half-read control. Both are
  // undone on an exception as well.
  DisableAlign();
  FControlState.Include(csReadingState);
  try {
    inherited::ReadState(reader);
  } catch (...) {
    FControlState.Exclude(csReadingState);
    EnableAlign();
    throw;
  }
  FControlState.Exclude(csReadingState);
  EnableAlign();
}

// Reports the children that root owns, in stacking order, so that reading them back in the same
// order restores it. Children with another owner are left out.
void TWinControl::GetChildren(TGetChildProc proc, TComponent* root) {
  for (TControl* c : FControls)
    if (c->Owner() == root) proc(c);
}

void TWinControl::SetChildOrder(TComponent* child, int32_t order) {
  if (auto* w = dynamic_cast<TWinControl*>(child); w && w->FParent == this) w->SetTabOrder(order);
}

// ---- focus and keys -------------------------------------------------------------------------------

void TWinControl::SetTabStop(bool v) {
  if (FTabStop == v) return;
  FTabStop = v;
  if (FHandle) {
    // The style bit is changed on the living window, so no new one is needed; CreateParams sets it
    // for later ones.
    LONG s = GetWindowLong(FHandle, GWL_STYLE);
    SetWindowLong(FHandle, GWL_STYLE, v ? (s | WS_TABSTOP) : (s & ~static_cast<LONG>(WS_TABSTOP)));
  }
  Perform(CM_TABSTOPCHANGED);
}

// The position in the parent's tab list, not a stored number: it shifts when siblings come, go or
// move. Without a parent it is -1.
int32_t TWinControl::TabOrder() const {
  if (!FParent) return -1;
  auto& l = FParent->FTabList;
  auto it = std::find(l.begin(), l.end(), this);
  return it == l.end() ? -1 : static_cast<int32_t>(it - l.begin());
}

void TWinControl::SetTabOrder(int32_t v) {
  if (!FParent) return;
  auto& l = FParent->FTabList;
  auto it = std::find(l.begin(), l.end(), this);
  if (it == l.end()) return;
  l.erase(it);
  // The list is shorter by one here. From a, b, c, setting c to 0 gives c, a, b; a negative value
  // or one beyond the end puts the control last.
  if (v < 0 || v > static_cast<int32_t>(l.size())) v = static_cast<int32_t>(l.size());
  l.insert(l.begin() + v, this);
}

// The control and each parent below the form must be visible and enabled, and so must the form.
// The loop is sure to reach the form because GetParentForm found it at the end of this same chain.
bool TWinControl::CanFocus() {
  TCustomForm* form = GetParentForm(this);
  if (!form) return false;
  for (TWinControl* c = this; c != form; c = c->FParent)
    if (!c->FVisible || !c->FEnabled) return false;
  return form->Visible() && form->Enabled();
}

// On a form the request goes through the form, which keeps track of the focused control. The form
// itself, or a control outside a form, takes the system focus directly and throws when it is
// hidden or disabled.
void TWinControl::SetFocus() {
  TCustomForm* form = GetParentForm(this);
  if (form && form != this) {
    form->FocusControl(this);
  } else {
    if (!FVisible || !FEnabled) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    ::SetFocus(Handle());
  }
}

bool TWinControl::Focused() { return FHandle && GetFocus() == FHandle; }

// Flattens the tab order depth first: each control is followed by its own children before its next
// sibling.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) {
  for (TWinControl* c : FTabList) {
    list.push_back(c);
    c->GetTabOrderList(list);
  }
}

// Walks the flattened tab order round from cur and returns the first control that qualifies, or
// nullptr after a full round. With 4 controls and cur at index 3, going forward tries 0, 1, 2 and
// at last 3, cur itself. checkParent restricts the choice to direct children.
TWinControl* TWinControl::FindNextControl(TWinControl* cur, bool goForward, bool checkTabStop, bool checkParent) {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  int32_t n = static_cast<int32_t>(list.size());
  auto it = std::find(list.begin(), list.end(), cur);
  // A cur that is not in the list starts just outside it: going forward from n - 1 the first one
  // tried is 0, going backward from 0 it is n - 1.
  int32_t start = it == list.end() ? (goForward ? n - 1 : 0) : static_cast<int32_t>(it - list.begin());
  int32_t i = start;
  for (int32_t step = 0; step < n; ++step) {
    i = goForward ? (i + 1) % n : (i - 1 + n) % n;
    TWinControl* c = list[static_cast<size_t>(i)];
    if (c == cur && step < n - 1) continue;
    if ((!checkTabStop || c->TabStop()) && (!checkParent || c->Parent() == this) && c->CanFocus()) return c;
  }
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* cur, bool goForward, bool checkTabStop) {
  // When tab stops count, the search goes to any depth; when they do not, it stays among the
  // direct children.
  TWinControl* c = FindNextControl(cur, goForward, checkTabStop, !checkTabStop);
  if (c) c->SetFocus();
}

void TWinControl::SelectFirst() {
  TCustomForm* form = GetParentForm(this);
  if (!form) return;
  TWinControl* c = FindNextControl(nullptr, true, true, false);
  // If nothing on the form is a tab stop, any control that can take the focus will do.
  if (!c) c = FindNextControl(nullptr, true, false, false);
  if (c) c->SetFocus();
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}
void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}
void TWinControl::CMEnter(TMessage&) { DoEnter(); }
void TWinControl::CMExit(TMessage&) { DoExit(); }

void TWinControl::WMSetFocus(TMessage& m) { DefaultHandler(m); }
void TWinControl::WMKillFocus(TMessage& m) { DefaultHandler(m); }

void TWinControl::KeyDown(uint16_t& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}
void TWinControl::KeyUp(uint16_t& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}
void TWinControl::KeyPress(char32_t& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}

// Returns true when the key is used up. A form with KeyPreview sees the key before the control
// does. A handler consumes a key by setting it to 0, or replaces it: the value goes back into
// WParam, and that is what the native control then receives. DoKeyUp and DoKeyPress work the same
// way.
bool TWinControl::DoKeyDown(TMessage& m) {
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview() && form->DoKeyDown(m)) return true;
  if (!FControlStyle.Contains(csNoStdEvents)) {
    uint16_t key = static_cast<uint16_t>(m.WParam);
    KeyDown(key, KeyDataToShiftState(m.LParam));
    m.WParam = key;
    if (key == 0) return true;
  }
  return false;
}

bool TWinControl::DoKeyUp(TMessage& m) {
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview() && form->DoKeyUp(m)) return true;
  if (!FControlStyle.Contains(csNoStdEvents)) {
    uint16_t key = static_cast<uint16_t>(m.WParam);
    KeyUp(key, KeyDataToShiftState(m.LParam));
    m.WParam = key;
    if (key == 0) return true;
  }
  return false;
}

bool TWinControl::DoKeyPress(TMessage& m) {
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview() && form->DoKeyPress(m)) return true;
  if (!FControlStyle.Contains(csNoStdEvents)) {
    char32_t ch = static_cast<char32_t>(m.WParam);
    KeyPress(ch);
    m.WParam = ch;
    if (ch == 0) return true;
  }
  return false;
}

// A key handler may free the control: the native control then never sees the key.
void TWinControl::WMKeyDown(TMessage& m) {
  TObjectLink<TWinControl> alive(this);
  if (!DoKeyDown(m) && alive) DefaultHandler(m);
}
void TWinControl::WMSysKeyDown(TMessage& m) {
  TObjectLink<TWinControl> alive(this);
  if (!DoKeyDown(m) && alive) DefaultHandler(m);
}
void TWinControl::WMKeyUp(TMessage& m) {
  TObjectLink<TWinControl> alive(this);
  if (!DoKeyUp(m) && alive) DefaultHandler(m);
}
void TWinControl::WMChar(TMessage& m) {
  TObjectLink<TWinControl> alive(this);
  if (!DoKeyPress(m) && alive) DefaultHandler(m);
}

// Offers a key before it is delivered as a normal key press; a result of 1 means it was used. The
// order is: shortcuts of the form, then CM_CHILDKEY up the chain of parents, then dialog
// navigation. Design mode stops after the shortcuts.
void TWinControl::CNKeyDown(TMessage& m) {
  m.Result = 1;
  if (TCustomForm* form = GetParentForm(this); form && form->IsShortCut(m)) return;
  if (!ComponentState().Contains(csDesigning)) {
    if (Perform(CM_CHILDKEY, m.WParam, reinterpret_cast<LPARAM>(this)) != 0) return;
    LRESULT mask = 0;
    switch (m.WParam) {
      case VK_TAB: mask = DLGC_WANTTAB; break;
      case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: mask = DLGC_WANTARROWS; break;
      case VK_RETURN: case VK_EXECUTE: case VK_ESCAPE: case VK_CANCEL: mask = DLGC_WANTALLKEYS; break;
    }
    // The mask names the dialog code with which a control claims the key for itself. Tab, for
    // example, becomes navigation unless the control's WM_GETDLGCODE contains DLGC_WANTTAB. Keys
    // without a mask are not offered as dialog keys.
    if (mask != 0 && Perform(CM_WANTSPECIALKEY, m.WParam) == 0 && (Perform(WM_GETDLGCODE) & mask) == 0) {
      TCustomForm* form = GetParentForm(this);
      if (form && form->Perform(CM_DIALOGKEY, m.WParam, m.LParam) != 0) return;
    }
  }
  m.Result = 0;
}

void TWinControl::CNKeyUp(TMessage& m) { m.Result = 0; }

void TWinControl::CNChar(TMessage& m) {
  m.Result = 0;
  // Alt+letter and letters a control does not take are offered as dialog characters (accelerators).
  if ((Perform(WM_GETDLGCODE) & DLGC_WANTCHARS) == 0) {
    TCustomForm* form = GetParentForm(this);
    if (form && form->Perform(CM_DIALOGCHAR, m.WParam, m.LParam) != 0) m.Result = 1;
  }
}

void TWinControl::CMChildKey(TMessage& m) {
  // The same record goes on to the parent, so LParam still names the control where the key was
  // pressed and a result set by an ancestor comes back to it.
  if (FParent) FParent->WndProc(m);
}

void TWinControl::CMDialogKey(TMessage& m) { Broadcast(m); }
void TWinControl::CMDialogChar(TMessage& m) { Broadcast(m); }

void TWinControl::WMCommand(TMessage& m) {
  // Notifications come back to the control of the child window that sent them.
  if (m.LParam) {
    // Commands from menus and accelerators have no window in LParam and stay with this control's
    // default handling.
    if (TWinControl* c = FindControl(reinterpret_cast<HWND>(m.LParam))) {
      m.Result = c->Perform(CN_COMMAND, m.WParam, m.LParam);
      return;
    }
  }
  DefaultHandler(m);
}

void TWinControl::WMNotify(TMessage& m) {
  if (m.LParam) {
    // The notification header starts with the sender's window.
    HWND from = *reinterpret_cast<const HWND*>(m.LParam);
    if (TWinControl* c = FindControl(from)) {
      m.Result = c->Perform(CN_NOTIFY, m.WParam, m.LParam);
      return;
    }
  }
  DefaultHandler(m);
}

void TWinControl::WMSetCursor(TMessage& m) {
  // Only for this window's client area, so that sizing borders and title bars keep the cursors the
  // system gives them.
  if (reinterpret_cast<HWND>(m.WParam) == FHandle && LOWORD(static_cast<uintptr_t>(m.LParam)) == HTCLIENT && Screen) {
    TCursor cursor = Screen->Cursor();
    if (cursor == crDefault) {
      POINT p = Mouse->CursorPos();
      p = ScreenToClient(p);
      TControl* c = ControlAtPos(p, false);
      cursor = c ? c->Cursor() : FCursor;
    }
    // A cursor set for the whole screen wins, then that of the child under the mouse, then the
    // control's own. If crDefault is left in the end, the window class chooses.
    if (cursor != crDefault) {
      ::SetCursor(Screen->Cursors(cursor));
      m.Result = 1;
      return;
    }
  }
  DefaultHandler(m);
}

// ---- painting -------------------------------------------------------------------------------------

void TWinControl::Invalidate() {
  if (FHandle) InvalidateRect(FHandle, nullptr, TRUE);
}
void TWinControl::Update() {
  if (FHandle) UpdateWindow(FHandle);
}
void TWinControl::Repaint() {
  Invalidate();
  Update();
}

void TWinControl::SetParentBackground(bool v) {
  if (ParentBackground() == v) return;
  if (v)
    FControlStyle.Include(csParentBackground);
  else
    FControlStyle.Exclude(csParentBackground);
  Invalidate();
}

void TWinControl::WMEraseBkgnd(TMessage& m) {
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  RECT r;
  ::GetClientRect(FHandle, &r);
  // With ParentBackground the parent's colour is used, so the control seems to have no background
  // of its own. Result 1 tells the system that erasing is done.
  TColor color = (ParentBackground() && FParent) ? FParent->Color() : FColor;
  HBRUSH b = CreateSolidBrush(ColorToRGB(color));
  ::FillRect(dc, &r, b);
  DeleteObject(b);
  m.Result = 1;
}

void TWinControl::WMPaint(TMessage& m) {
  // A built-in window class with no graphic children on it paints itself, with its own BeginPaint: painting
  // it inside ours would find the update region already taken and draw nothing.
  if (m.WParam == 0 && !FDoubleBuffered && FControls.empty() && FDefWndProc && FDefWndProc != DefWindowProc) {
    DefaultHandler(m);
    return;
  }
  PaintHandler(m);
}

void TWinControl::PaintHandler(TMessage& m) {
  // Only for a paint request from the system. The inner call passes the memory context in WParam
  // and therefore takes the direct path below.
  if (FDoubleBuffered && m.WParam == 0) {
    // Everything is drawn on a memory bitmap of the update area's size, then copied at once.
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(FHandle, &ps);
    RECT r = ps.rcPaint;
    int w = r.right - r.left, h = r.bottom - r.top;
    if (w > 0 && h > 0) {
      HDC mem = CreateCompatibleDC(dc);
      HBITMAP bmp = CreateCompatibleBitmap(dc, w, h);
      HGDIOBJ oldBmp = SelectObject(mem, bmp);
      // The bitmap covers just the update area, while painting uses client coordinates. With the
      // origin set to the area's corner, a point at x 50 of an area that starts at 50 lands in
      // column 0.
      SetWindowOrgEx(mem, r.left, r.top, nullptr);
      try {
        // The new bitmap has no defined background, so it is erased explicitly before painting.
        Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(mem), reinterpret_cast<LPARAM>(mem));
        TMessage inner{WM_PAINT, reinterpret_cast<WPARAM>(mem), 0, 0};
        PaintHandler(inner);
      } catch (...) {
        SelectObject(mem, oldBmp);
        DeleteObject(bmp);
        DeleteDC(mem);
        EndPaint(FHandle, &ps);
        throw;
      }
      // The source position of BitBlt is in logical units as well, so the shift has to be undone
      // for (0, 0) to mean the corner of the bitmap.
      SetWindowOrgEx(mem, 0, 0, nullptr);
      BitBlt(dc, r.left, r.top, w, h, mem, 0, 0, SRCCOPY);
      // A bitmap cannot be deleted while a device context still has it selected.
      SelectObject(mem, oldBmp);
      DeleteObject(bmp);
      DeleteDC(mem);
    }
    EndPaint(FHandle, &ps);
    return;
  }
  PAINTSTRUCT ps;
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  // A context that came with the message belongs to the sender: it gets no BeginPaint here and
  // must not be ended.
  bool own = dc == nullptr;
  if (own) dc = BeginPaint(FHandle, &ps);
  try {
    // What PaintWindow changes in the context, such as clipping or origin, is undone before the
    // graphic children are drawn. They come second and thus appear on top of the control's own
    // surface.
    int saved = SaveDC(dc);
    PaintWindow(dc);
    RestoreDC(dc, saved);
    PaintControls(dc, nullptr);
  } catch (...) {
    if (own) EndPaint(FHandle, &ps);
    throw;
  }
  if (own) EndPaint(FHandle, &ps);
}

void TWinControl::PaintWindow(HDC dc) {
  TMessage m{WM_PAINT, reinterpret_cast<WPARAM>(dc), 0, 0};
  DefaultHandler(m);
}

// Draws the graphic children from bottom to top, beginning with first, or with all of them if it
// is null. Windowed children paint themselves. A child outside the area to be painted is skipped.
void TWinControl::PaintControls(HDC dc, TControl* first) {
  size_t i = 0;
  if (first) {
    auto it = std::find(FControls.begin(), FControls.end(), first);
    if (it != FControls.end()) i = static_cast<size_t>(it - FControls.begin());
  }
  for (; i < FControls.size(); ++i) {
    TControl* c = FControls[i];
    if (c->Is<TWinControl>() || !c->Visible()) continue;
    RECT r = c->BoundsRect();
    if (!RectVisible(dc, &r)) continue;
    int saved = SaveDC(dc);
    POINT old;
    // Relative to the present origin, so it also works on the shifted memory bitmap: with the
    // origin at 50 and a child at 60 the new one is -10, and the child's 0 lands in column 10. The
    // clip is set after it, in the child's own coordinates, and keeps the child from drawing over
    // its neighbours.
    OffsetWindowOrgEx(dc, -c->Left(), -c->Top(), &old);  // the control draws at its own origin
    IntersectClipRect(dc, 0, 0, c->Width(), c->Height());
    c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    RestoreDC(dc, saved);
  }
}

// ===================================================================================================
// TCustomControl and TGraphicControl

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {
  FCanvas = New<TControlCanvas>();
  static_cast<TControlCanvas*>(FCanvas)->SetControl(this);
}
TCustomControl::~TCustomControl() { FreeAndNil(FCanvas); }

// Lends the context to the canvas for the time of Paint. It belongs to PaintHandler, so the canvas
// must let go of it on an exception too, before the lock is released.
void TCustomControl::PaintWindow(HDC dc) {
  FCanvas->Lock();
  try {
    FCanvas->SetHandle(dc);
    Paint();
    FCanvas->SetHandle(nullptr);
  } catch (...) {
    FCanvas->SetHandle(nullptr);
    FCanvas->Unlock();
    throw;
  }
  FCanvas->Unlock();
}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {
  FCanvas = New<TControlCanvas>();
  static_cast<TControlCanvas*>(FCanvas)->SetControl(this);
}
TGraphicControl::~TGraphicControl() { FreeAndNil(FCanvas); }

void TGraphicControl::WMPaint(TMessage& m) {
  // A graphic control has no window to begin painting on; it draws only with the context its
  // parent hands over in PaintControls.
  if (!m.WParam) return;
  FCanvas->Lock();
  try {
    FCanvas->SetHandle(reinterpret_cast<HDC>(m.WParam));
    Paint();
    FCanvas->SetHandle(nullptr);
  } catch (...) {
    FCanvas->SetHandle(nullptr);
    FCanvas->Unlock();
    throw;
  }
  FCanvas->Unlock();
}

// ===================================================================================================
// TControlCanvas

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::SetControl(TControl* v) {
  if (FControl == v) return;
  // A context obtained for the former control shows that one's window and must be given back
  // before the canvas changes over.
  FreeHandle();
  FControl = v;
}

void TControlCanvas::FreeHandle() {
  if (FDeviceContext) {
    // The canvas lets go of the context first, so that it is not left holding one already
    // returned. ReleaseDC needs the window it was obtained from, which is why that is remembered.
    SetHandle(nullptr);
    ReleaseDC(FWindowHandle, FDeviceContext);
    FDeviceContext = nullptr;
  }
}

// Gets a context when the canvas is used outside a paint message, and keeps it until FreeHandle.
// For a graphic control the window is shared with the parent, so origin and clipping are set to
// the control's rectangle as PaintControls does.
void TControlCanvas::CreateHandle() {
  if (!FControl) return;
  if (!FDeviceContext) {
    FWindowHandle = FControl->GetDeviceContextWindow();
    FDeviceContext = GetDC(FWindowHandle);
    if (!FControl->Is<TWinControl>()) {
      OffsetWindowOrgEx(FDeviceContext, -FControl->Left(), -FControl->Top(), nullptr);
      IntersectClipRect(FDeviceContext, 0, 0, FControl->Width(), FControl->Height());
    }
  }
  SetHandle(FDeviceContext);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TSizeConstraints)
RTL_DEFINE_CLASS(TDragObject)
RTL_DEFINE_CLASS(TDragControlObject)
RTL_DEFINE_CLASS(TDragDockObject)
RTL_DEFINE_CLASS(TMouse)
RTL_DEFINE_CLASS(TControl)
RTL_DEFINE_CLASS(TWinControl)
RTL_DEFINE_CLASS(TCustomControl)
RTL_DEFINE_CLASS(TGraphicControl)
RTL_DEFINE_CLASS(TControlCanvas)

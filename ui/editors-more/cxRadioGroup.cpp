// The radio group and the look-and-feel radio button.

#include "ui/editors-more/cxRadioGroup.h"

#include <algorithm>

#include "forms/Controls.h"
#include "rtl/ClassRegistry.h"
#include "rtl/ScopeExit.h"
#include "rtl/TypInfo.h"
#include "rtl/Utf8.h"
#include "ui/base/cxGraphics.h"
#include "ui/base/cxLookAndFeelPainters.h"
#include "ui/base/cxVariants.h"
#include "ui/base/dxThemeManager.h"
#include "ui/base/dxUxTheme.h"
#include "ui/editors/cxEditConsts.h"

namespace {

// The unit record below names this as its start routine. The properties class is registered under
// a caption from the edit constants, while the two control classes go to the runtime's class
// registry.
void StartRadioGroup() {
  GetRegisteredEditProperties()->Register(TcxRadioGroupProperties::StaticClass(), cxSEditRepositoryRadioGroupItem);
  RegisterClasses({TcxRadioGroup::StaticClass(), TcxRadioButton::StaticClass()});
}

void FinishRadioGroup() { GetRegisteredEditProperties()->Unregister(TcxRadioGroupProperties::StaticClass()); }

// The caption margins (left, top, right, bottom) of a radio button, drawn by the painters or natively.
RECT RadioCaptionMargins(TAlignment AAlignment, bool AWordWrap, bool AInplace, bool ANative) {
  // In a grid cell the alignment and the word wrap don't matter: the glyph's side and the wrapping
  // leave these margins unchanged.
  if (AInplace) return ANative ? RECT{3, 0, 0, 0} : RECT{5, 0, 1, 0};
  if (ANative) {
    // The top margin of -1 raises the upper edge of the caption's rectangle by one pixel, so a
    // vertically centred caption sits slightly higher than the glyph's own centre line.
    if (AAlignment == taLeftJustify) return AWordWrap ? RECT{0, -1, 3, 0} : RECT{0, -1, 1, 0};
    return RECT{3, -1, 0, 0};
  }
  if (AAlignment == taLeftJustify) return AWordWrap ? RECT{2, -1, 6, 0} : RECT{2, -1, 1, 0};
  return AWordWrap ? RECT{5, -1, 2, 0} : RECT{5, -1, 0, 0};
}

// The radio part of the button theme.
constexpr int RadioThemePart = 2;

// Translates the edit framework's button state into the painters' one. A state without its own
// case, such as the plain one, counts as normal.
TcxButtonState ButtonStateOfEditButton(uint8_t AState) {
  switch (AState) {
    case cxEditButtonStateDisabled: return cxbsDisabled;
    case cxEditButtonStatePressed: return cxbsPressed;
    case cxEditButtonStateHot: return cxbsHot;
    default: return cxbsNormal;
  }
}

}  // namespace

// Ties the start and finish routines to the unit's name and lists cxEditUnit as the unit it builds
// on, whose registry both routines use.
constinit const TUnit cxRadioGroupUnit{"cxRadioGroup", {&cxEditUnit}, &StartRadioGroup, &FinishRadioGroup};

// Chooses the painter's look for a button style. Styles other than the three named fall back to
// the standard look, so the result can be handed to a painter lookup without a further check.
TcxLookAndFeelKind RadioButtonKindOfStyle(TcxEditButtonStyle AStyle) {
  switch (AStyle) {
    case btsFlat: return lfFlat;
    case btsUltraFlat: return lfUltraFlat;
    case btsOffice11: return lfOffice11;
    default: return lfStandard;
  }
}

// ---- the radio button ---------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxRadioButton) {
  // A property that equals its declared default is left out when the form is streamed. The
  // defaults here must therefore agree with the values a new button starts with, or a form would
  // load differently from how it was saved.
  prop("Alignment", &TcxRadioButton::Alignment, &TcxRadioButton::SetAlignment).Default(taRightJustify);
  prop("Caption", &TcxRadioButton::Caption, &TcxRadioButton::SetCaption);
  prop("LookAndFeel", &TcxRadioButton::LookAndFeel, &TcxRadioButton::SetLookAndFeel);
  prop("ParentBackground", &TcxRadioButton::ParentBackground, &TcxRadioButton::SetParentBackground).Default(true);
  prop("PopupMenu", &TcxRadioButton::PopupMenu, &TcxRadioButton::SetPopupMenu);
  prop("WordWrap", &TcxRadioButton::WordWrap, &TcxRadioButton::SetWordWrap).Default(false);
  event("OnClick", &TcxRadioButton::OnClick, &TcxRadioButton::OnClick);
}

TcxRadioButton::TcxRadioButton(TComponent* AOwner) : TRadioButton(AOwner) {}

// Tracking ends before the members go. The canvas is freed before the control canvas because it
// was built on top of it.
TcxRadioButton::~TcxRadioButton() {
  StopMouseTracking(this);
  FreeAndNil(FLookAndFeel);
  FreeAndNil(FCanvas);
  FreeAndNil(FControlCanvas);
}

// The helper objects are made here and not in the constructor, so code that can run earlier has to
// allow for null members, as IsNativeStyle does for the look and feel.
void TcxRadioButton::AfterConstruction() {
  inherited::AfterConstruction();
  FControlCanvas = New<TControlCanvas>();
  FControlCanvas->SetControl(this);
  FCanvas = New<TcxCanvas>(FControlCanvas);
  FLookAndFeel = New<TcxLookAndFeel>(this);
  FLookAndFeel->OnChanged = TcxLookAndFeelChangedEvent(this, &TcxRadioButton::LookAndFeelChanged);
  SetDoubleBuffered(true);
  // Opaque tells the framework that the button covers its whole client area itself. PaintButton
  // keeps that promise by filling the area or drawing the parent's background before the glyph and
  // the caption.
  SetControlStyle(ControlStyle() + csOpaque);
}

// StartMouseTracking was given a pointer to this button, so tracking is ended before the inherited
// teardown begins.
void TcxRadioButton::BeforeDestruction() {
  StopMouseTracking(this);
  inherited::BeforeDestruction();
}

// On failure the caller's pointer is set to null. A null obj is allowed and turns the call into a
// plain test for the interface.
int32_t TcxRadioButton::QueryInterface(const TGUID& iid, void** obj) {
  void* found = InterfaceByIID(iid);
  if (obj) *obj = found;
  return found ? RTL_S_OK : RTL_E_NOINTERFACE;
}

// Without an image list the glyph counts as 12 by 12 pixels, so layout and painting still have a
// size to work with.
SIZE TcxRadioButton::RadioGlyphSize() {
  TcxRadioButtonImageList* images = GetRadioImages();
  return images ? SIZE{images->Width(), images->Height()} : SIZE{12, 12};
}

// Starts from the image size and lets the theme replace it; when no theme is open the image size
// stands. The theme is asked about state 1 alone, so one size serves all states and the caption
// doesn't shift as the state changes.
SIZE TcxRadioButton::NativeRadioGlyphSize() {
  SIZE size = RadioGlyphSize();
  if (HTHEME theme = OpenTheme(totButton)) GetThemePartSizeSimple(theme, nullptr, RadioThemePart, 1, TS_TRUE, size);
  return size;
}

int TcxRadioButton::RadioNativeState(TcxButtonState AState, bool AChecked) {
  // Disabled, hot, normal, pressed; the checked states follow four later.
  int state = 1;
  switch (AState) {
    case cxbsDisabled: state = 4; break;
    case cxbsHot: state = 2; break;
    case cxbsPressed: state = 3; break;
    default: state = 1; break;
  }
  // The result lies between 1 and 8, the range of the theme's radio states: a hot button gives 2
  // unchecked and 2 + 4 = 6 checked, a disabled one 4 and 8.
  return AChecked ? state + 4 : state;
}

// Native drawing needs both the setting and an open button theme. The null check covers calls made
// before AfterConstruction has created the look and feel.
bool TcxRadioButton::IsNativeStyle() const { return FLookAndFeel && FLookAndFeel->NativeStyle() && OpenTheme(totButton); }

// Accepts a standard popup menu or a component that supports the popup interface. Anything else is
// treated as null and so clears the present menu. The free notification moves along with the
// pointer, which lets Notification drop a menu that is destroyed first.
void TcxRadioButton::SetPopupMenu(TComponent* Value) {
  if (Value && !dynamic_cast<TPopupMenu*>(Value) && !Supports<IcxPopupMenuSupport>(Value)) Value = nullptr;
  if (Value == FPopupMenu) return;
  if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
  FPopupMenu = Value;
  if (FPopupMenu) FPopupMenu->FreeNotification(this);
}

void TcxRadioButton::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // The menu is on its way out, so the pointer is simply cleared; going through SetPopupMenu would
  // call back into a component being destroyed.
  if (Operation == opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
}

// Returns false when the menu isn't shown here, and WndProc then passes the message on to the
// inherited handling.
bool TcxRadioButton::ShowOwnPopupMenu(TMessage& Message) {
  if (!FPopupMenu || ComponentState().Contains(csDesigning)) return false;
  // The coordinates are packed as signed 16-bit halves. Without the casts, a point on a monitor
  // left of the primary one, say x = -10, would be read as 65526.
  POINT screen{static_cast<int16_t>(LOWORD(Message.LParam)), static_cast<int16_t>(HIWORD(Message.LParam))};
  if (screen.x == -1 && screen.y == -1) {
    // The keyboard's menu key: at the control's origin.
    screen = ClientToScreen(POINT{0, 0});
  } else {
    // A right click outside the client area is declined here and left to the inherited handling.
    const POINT client = ScreenToClient(screen);
    const RECT r = ClientRect();
    if (!PtInRect(&r, client)) return false;
  }
  return PopupMenuAtPoint(this, FPopupMenu, screen.x, screen.y);
}

void TcxRadioButton::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // The button type is a number in the low style bits and not a set of flags, so the old type is
  // masked out before the new one goes in. As an owner-drawn button it's painted through
  // CN_DRAWITEM, which leads to PaintButton.
  Params.Style = (Params.Style & ~BS_TYPEMASK) | BS_OWNERDRAW;
}

void TcxRadioButton::LookAndFeelChanged(TcxLookAndFeel*, TcxLookAndFeelValues) { Invalidate(); }

void TcxRadioButton::SetParentBackground(bool Value) {
  if (Value == FParentBackground) return;
  FParentBackground = Value;
  Invalidate();
}

void TcxRadioButton::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  Invalidate();
}

void TcxRadioButton::SetWordWrap(bool Value) {
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  Invalidate();
}

// Repaints just the glyph, since the caption doesn't depend on this state. The rectangle is the
// one PaintButton stored last, widened by one pixel on each side and invalidated without erasing.
void TcxRadioButton::SetButtonState(TcxButtonState Value) {
  if (Value == FButtonState) return;
  FButtonState = Value;
  if (HandleAllocated()) {
    RECT r = FGlyphRect;
    InflateRect(&r, 1, 1);
    ::InvalidateRect(Handle(), &r, FALSE);
  }
}

// Works out the look from the flags in a fixed order: disabled beats design mode, and design mode
// beats a press in progress. Callers change FTracking and FMouseInControl first and then call
// this.
void TcxRadioButton::UpdateButtonState() {
  if (!Enabled()) {
    SetButtonState(cxbsDisabled);
  } else if (ComponentState().Contains(csDesigning)) {
    SetButtonState(cxbsNormal);
  } else if (FTracking) {
    // While the left button is held after a press here, moving off the control shows hot instead
    // of pressed, and moving back shows pressed again.
    SetButtonState(FMouseInControl ? cxbsPressed : cxbsHot);
  } else {
    // GetKeyState is negative while a button is down. A pointer dragged in with a mouse button
    // already held therefore doesn't light up the glyph.
    const bool held = GetKeyState(VK_LBUTTON) < 0 || GetKeyState(VK_RBUTTON) < 0;
    SetButtonState(FMouseInControl && !held ? cxbsHot : cxbsNormal);
  }
}

void TcxRadioButton::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button == mbLeft) FTracking = true;
  UpdateButtonState();
}

void TcxRadioButton::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseMove(Shift, X, Y);
  RECT r = ClientRect();
  const bool inside = PtInRect(&r, POINT{X, Y});
  // The pointer is inside but no enter message has been handled, so one is sent now. Its handler
  // in WndProc sets the flag, starts tracking and updates the state, which is why nothing more is
  // done here. While some window has the mouse captured this is skipped.
  if (inside && !FMouseInControl && ::GetCapture() == nullptr) {
    Perform(CM_MOUSEENTER, 0, 0);
    return;
  }
  // During a press the flag has to follow the pointer's position; at other times the enter and
  // leave messages maintain it.
  if (FTracking) FMouseInControl = inside;
  UpdateButtonState();
}

void TcxRadioButton::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  // Tracking is cleared before the state is worked out, or the glyph would stay pressed or hot
  // after the release. The position is tested afresh because the release may happen outside the
  // control.
  if (Button == mbLeft) FTracking = false;
  RECT r = ClientRect();
  FMouseInControl = PtInRect(&r, POINT{X, Y});
  UpdateButtonState();
}

void TcxRadioButton::DoEnter() {
  inherited::DoEnter();
  // Entering a stand-alone button chooses it, with one click.
  if (Checked()) return;
  const bool loading = ComponentState().Contains(csLoading);
  // The handler is detached while the check is set, since setting it may raise a click of its own.
  // Afterwards it's called once by hand, and not at all while the form is loading.
  TNotifyEvent click = OnClick;
  OnClick = nullptr;
  {
    // Puts the handler back even if SetChecked throws. The block has to close before the test of
    // OnClick below, which would otherwise find it empty.
    ScopeExit restore([&] { OnClick = click; });
    SetChecked(true);
  }
  if (!loading && OnClick) OnClick(this);
}

// A case that returns has dealt with the message completely, while one that breaks goes on to the
// inherited call at the end. Several cases call the inherited handler first so that their own
// updates see the new state.
void TcxRadioButton::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case CN_DRAWITEM:
      CNDrawItem(Message);
      return;
    case WM_ERASEBKGND:
      // Claims the background is already erased. PaintButton covers the whole client area, and a
      // separate erase before it would cause flicker.
      Message.Result = 1;
      return;
    case BM_SETCHECK:
      // The check mark is drawn by PaintButton, so after a change the glyph's rectangle has to be
      // invalidated by hand.
      inherited::WndProc(Message);
      if (HandleAllocated()) {
        RECT r = FGlyphRect;
        ::InvalidateRect(Handle(), &r, FALSE);
      }
      return;
    case CM_MOUSEENTER:
      inherited::WndProc(Message);
      // The test of the flag keeps tracking from being started again when MouseMove has already
      // sent an enter message. Design mode and disabled buttons don't become hot.
      if (ComponentState().Contains(csDesigning) || FMouseInControl || !Enabled()) return;
      FMouseInControl = true;
      StartMouseTracking(this, RECT{0, 0, Width(), Height()}, this);
      UpdateButtonState();
      return;
    case CM_MOUSELEAVE:
      inherited::WndProc(Message);
      StopMouseTracking(this);
      FMouseInControl = false;
      UpdateButtonState();
      return;
    case CM_ENABLEDCHANGED:
      inherited::WndProc(Message);
      // A disabled button takes no part in mouse tracking, so tracking and the flag are dropped
      // before the state is worked out. The whole control is repainted because the caption's
      // colour changes as well as the glyph.
      if (!Enabled()) {
        StopMouseTracking(this);
        FMouseInControl = false;
      }
      UpdateButtonState();
      Invalidate();
      return;
    case WM_SYSCOLORCHANGE:
      inherited::WndProc(Message);
      Invalidate();
      return;
    case WM_CONTEXTMENU:
      if (ShowOwnPopupMenu(Message)) {
        Message.Result = 1;
        return;
      }
      break;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN:
      if (FPopupMenu && IsPopupMenuShortCut(FPopupMenu, Message)) {
        Message.Result = 1;
        return;
      }
      break;
    case WM_WINDOWPOSCHANGED:
      inherited::WndProc(Message);
      // A moved button shows another part of its parent's themed background.
      if (FParentBackground && IsNativeStyle()) Invalidate();
      return;
    default:
      break;
  }
  inherited::WndProc(Message);
}

// The device context belongs to the message and is lent to the control canvas just for this paint;
// the scope exit detaches it even when painting throws. During destruction the message is answered
// without drawing.
void TcxRadioButton::CNDrawItem(TMessage& Message) {
  Message.Result = 1;
  if (ComponentState().Contains(csDestroying)) return;
  const auto& d = *reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam);
  FControlCanvas->SetHandle(d.hDC);
  ScopeExit release([&] { FControlCanvas->SetHandle(nullptr); });
  PaintButton(FCanvas, (d.itemState & ODS_FOCUS) != 0);
}

// Paints in order: background, glyph, caption, focus rectangle. The glyph's place is fixed first,
// as the caption takes what is left beside it.
void TcxRadioButton::PaintButton(TcxCanvas* ACanvas, bool AFocused) {
  const RECT client = ClientRect();
  const bool inplace = IsInplaceButton();
  const bool native = IsNativeStyle();
  const SIZE glyph = native ? NativeRadioGlyphSize() : RadioGlyphSize();
  // Centres the glyph vertically: with a client height of 20 and a glyph of 13, top is (20 - 13) /
  // 2 = 3.
  const int32_t top = (client.bottom - client.top - glyph.cy) / 2;
  const int32_t left = FAlignment == taRightJustify ? (inplace || native ? 0 : 1) : client.right - glyph.cx;
  // Kept in a field because SetButtonState and the BM_SETCHECK handling invalidate this rectangle
  // between paints.
  FGlyphRect = RECT{left, top, left + glyph.cx, top + glyph.cy};
  if (native) {
    // The parent's themed background shows around the themed part, unless the button has its own colour.
    if (inplace || !FParentBackground || !HandleAllocated() ||
        DrawThemeParentBackground(Handle(), ACanvas->Handle(), client) != S_OK) {
      // Reached in a grid cell, with the parent background switched off, without a window handle,
      // or when the theme couldn't draw the parent's background.
      ACanvas->Brush()->SetColor(Color());
      ACanvas->FillRect(client);
    }
    DrawThemeBackgroundRect(OpenTheme(totButton), ACanvas->Handle(), RadioThemePart,
                            RadioNativeState(FButtonState, Checked()), FGlyphRect);
  } else {
    ACanvas->Brush()->SetColor(Color());
    ACanvas->FillRect(client);
    TcxCustomLookAndFeelPainterClass painter = FLookAndFeel->GetPainterClass();
    painter->PaintRadioButton(ACanvas, FGlyphRect.left, FGlyphRect.top, FButtonState, Checked(), AFocused, Color(),
                              ComponentState().Contains(csDesigning));
  }
  // The caption beside the glyph.
  const RECT margins = RadioCaptionMargins(FAlignment, FWordWrap, inplace, native);
  // Example: a native right-justified button 100 wide with a glyph of 13 has its caption from 13 +
  // 3 = 16 to 100. A left-justified one drawn by a painter, without wrapping and with a glyph of
  // 12, has the glyph at 88 and the caption from 2 to 88 - 1 = 87.
  RECT text = client;
  if (FAlignment == taRightJustify)
    text.left = FGlyphRect.right;
  else
    text.right = FGlyphRect.left;
  text.left += margins.left;
  text.top += margins.top;
  text.right -= margins.right;
  text.bottom -= margins.bottom;
  ACanvas->Font()->Assign(Font());
  // A button inside a group keeps the font colour it was given even when disabled; a stand-alone
  // one is greyed here.
  if (!Enabled() && !IsGroupButton()) ACanvas->Font()->SetColor(clBtnShadow);
  uint32_t flags = tfAlignVCenter | tfShowPrefix | tfAlignLeft;
  flags |= FWordWrap ? tfWordBreak : tfSingleLine;
  // A clear brush lets the background just painted show between the letters. The solid style is
  // put back afterwards because the canvas is used again for later paints.
  ACanvas->Brush()->SetStyle(bsClear);
  ACanvas->DrawText(Caption(), text, flags);
  ACanvas->Brush()->SetStyle(bsSolid);
  // With an empty caption there is nothing for the focus rectangle to surround, so none is drawn.
  if (!AFocused || Caption().empty()) return;
  // The focus rectangle surrounds the measured caption, kept inside the control.
  RECT measured = text;
  ACanvas->MeasureTextRect(Caption(), measured, flags);
  const int32_t height = measured.bottom - measured.top;
  // Centres the measured height in the caption's rectangle. With text from -1 to 20 and a height
  // of 13, the top is -1 + (21 - 13) / 2 = 3 and the bottom 16; the widening and the extra pixel
  // below then make it 2 to 18.
  RECT focus{text.left, text.top + (text.bottom - text.top - height) / 2, 0, 0};
  focus.right = focus.left + (measured.right - measured.left);
  focus.bottom = focus.top + height;
  InflateRect(&focus, 1, 1);
  focus.bottom += 1;
  // The widening may push the rectangle past the edges, so it's clipped to the client area. In a
  // grid cell one more row is kept free at the top and at the bottom.
  focus.left = std::max<LONG>(focus.left, client.left);
  focus.top = std::max<LONG>(focus.top, client.top + (inplace ? 1 : 0));
  focus.right = std::min<LONG>(focus.right, client.right);
  focus.bottom = std::min<LONG>(focus.bottom, client.bottom - (inplace ? 1 : 0));
  // With the glyph on the right, the rectangle must also stop short of it.
  if (FAlignment == taLeftJustify) focus.right = std::min<LONG>(focus.right, FGlyphRect.left);
  ACanvas->Font()->SetColor(clBtnText);
  ACanvas->DrawFocusRect(focus);
}

// ---- the group's button -----------------------------------------------------------------------------------------

TcxCustomRadioGroup* TcxCustomRadioGroupButton::Group() const { return dynamic_cast<TcxCustomRadioGroup*>(Parent()); }

// A button whose parent isn't a radio group counts as stand-alone, so painting works before it has
// been placed in one.
bool TcxCustomRadioGroupButton::IsInplaceButton() const {
  TcxCustomRadioGroup* group = Group();
  return group && group->IsInplace();
}

void TcxCustomRadioGroupButton::Click() {
  // The group fires its own OnClick when the choice changes; a check the group makes is no click.
  if (InternalSetting) return;
  TcxCustomRadioGroup* group = Group();
  if (group && group->IsInternalUpdating()) return;
  inherited::Click();
}

void TcxCustomRadioGroupButton::DoEnter() {
  // Calls the window control's version directly and so skips TcxRadioButton::DoEnter, which would
  // check the button and fire its click without asking the group. The group decides through
  // ButtonChosen instead.
  TWinControl::DoEnter();
  if (TcxCustomRadioGroup* group = Group()) group->ButtonChosen(this, Focused());
}

void TcxCustomRadioGroupButton::WndProc(TMessage& Message) {
  TcxCustomRadioGroup* group = Group();
  if (!group) {
    inherited::WndProc(Message);
    return;
  }
  // The group sees each of the button's messages first: its menu shortcuts, then whatever it takes.
  if (group->CheckInnerControlKey(Message) || group->HandleInnerControlMessage(Message)) return;
  switch (Message.Msg) {
    case WM_GETDLGCODE:
      inherited::WndProc(Message);
      // The group moves between its buttons with the arrows itself; in a grid cell Tab stays inside too.
      Message.Result |= DLGC_WANTARROWS | (group->IsInplace() ? DLGC_WANTTAB : 0);
      return;
    case WM_KEYDOWN: {
      auto key = static_cast<uint16_t>(Message.WParam);
      // In a group that can't be modified, Space and Backspace are swallowed before the group or
      // the button can act on them.
      if ((key == VK_SPACE || key == VK_BACK) && !group->CanModifyGroup()) return;
      // The group may use up the key by setting it to zero, or exchange it for another; what
      // remains is written back into the message and handled normally.
      group->ButtonKeyDown(key, KeyDataToShiftState(Message.LParam));
      if (key == 0) return;
      Message.WParam = key;
      break;
    }
    case WM_CHAR:
      // The character arrives as a message of its own even when the key-down was swallowed, so
      // Space and Backspace (code 8) are refused here too.
      if ((Message.WParam == ' ' || Message.WParam == 8) && !group->CanModifyGroup()) return;
      break;
    case CN_COMMAND: {
      const WORD code = HIWORD(static_cast<uintptr_t>(Message.WParam));
      // The inherited handler isn't called for a click, so the button doesn't check itself.
      // ButtonChosen either moves the group's index or restores the marks. Both clicks of a double
      // click go this way.
      if (code == BN_CLICKED || code == BN_DOUBLECLICKED) {
        // The group decides; a refused click leaves the choice as it was.
        cx_edit_detail::TAliveLink alive(group);
        try {
          group->ButtonChosen(this, Focused());
        } catch (...) {
          // Event handlers run inside ButtonChosen and may destroy the group, so it's named as the
          // sender just while the link says it still exists.
          if (alive) Application->HandleException(group);
        }
        // The double click is reported after the choice has been made, and not if a handler has
        // destroyed the group in the meantime.
        if (code == BN_DOUBLECLICKED && alive) DblClick();
        return;
      }
      break;
    }
    default:
      break;
  }
  inherited::WndProc(Message);
  // Once the inherited focus handling is done, the check marks are set again from the group's
  // index, so gaining the focus can't leave a mark that disagrees with it.
  if (Message.Msg == WM_SETFOCUS && !group->IsEditDestroyingNow()) group->SyncButtonChecks();
}

// ---- items and properties -----------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxRadioGroupItem) {
  prop("Value", &TcxRadioGroupItem::Value, &TcxRadioGroupItem::SetValue).Stored(&TcxRadioGroupItem::IsValueStored);
}

void TcxRadioGroupItem::Assign(TPersistent* Source) {
  if (auto* item = dynamic_cast<TcxRadioGroupItem*>(Source)) SetValue(item->Value());
  inherited::Assign(Source);
}

void TcxRadioGroupItem::SetValue(const Variant& Value) {
  // An unchanged value ends here, which spares the owning collection a change notice and the
  // refresh that follows from it.
  if (VarEqualsExact(Value, FValue)) return;
  FValue = Value;
  DoChanged();
}

RTL_PUBLISHED(TcxRadioGroupProperties) {
  prop("AssignedValues", &TcxRadioGroupProperties::AssignedValues, &TcxRadioGroupProperties::SetAssignedValues);
  prop("Columns", &TcxRadioGroupProperties::Columns, &TcxRadioGroupProperties::SetColumns).Default(1);
  prop("DefaultCaption", &TcxRadioGroupProperties::DefaultCaption, &TcxRadioGroupProperties::SetDefaultCaption)
      .Stored(&TcxRadioGroupProperties::IsDefaultCaptionStored);
  prop("DefaultValue", &TcxRadioGroupProperties::DefaultValue, &TcxRadioGroupProperties::SetDefaultValue)
      .Stored(&TcxRadioGroupProperties::IsDefaultValueStored);
  prop("ImmediatePost", &TcxRadioGroupProperties::ImmediatePost, &TcxRadioGroupProperties::SetImmediatePost)
      .Default(false);
  prop("Items", &TcxRadioGroupProperties::Items, &TcxRadioGroupProperties::SetItems);
  prop("ReadOnly", &TcxRadioGroupProperties::GetReadOnly, &TcxRadioGroupProperties::SetReadOnly)
      .Stored(&TcxRadioGroupProperties::IsReadOnlyStored);
  prop("WordWrap", &TcxRadioGroupProperties::WordWrap, &TcxRadioGroupProperties::SetWordWrap).Default(false);
  event("OnChange", &TcxRadioGroupProperties::OnChange, &TcxRadioGroupProperties::OnChange);
  event("OnEditValueChanged", &TcxRadioGroupProperties::OnEditValueChanged,
        &TcxRadioGroupProperties::OnEditValueChanged);
}

TcxCustomRadioGroupProperties::TcxCustomRadioGroupProperties(TPersistent* AOwner)
    : TcxCustomButtonGroupProperties(AOwner) {}

// A source of another kind is left wholly to the inherited method. Otherwise the setters run
// between BeginUpdate and EndUpdate so that their change notices are gathered, and the scope exit
// closes the update even when a setter throws.
void TcxCustomRadioGroupProperties::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxCustomRadioGroupProperties*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  BeginUpdate();
  ScopeExit end([&] { EndUpdate(); });
  inherited::Assign(Source);
  SetDefaultCaption(source->DefaultCaption());
  SetDefaultValue(source->DefaultValue());
  SetWordWrap(source->WordWrap());
}

// This and the next methods name the classes that belong together: the view data that calculates,
// the control that edits, and the view info that holds the result and paints it.
TcxCustomEditViewDataClass TcxCustomRadioGroupProperties::GetViewDataClass() const {
  return TcxCustomEditViewDataClass::Of<TcxCustomRadioGroupViewData>();
}
TClass TcxCustomRadioGroupProperties::GetContainerClass() const { return TcxRadioGroup::StaticClass(); }
TClass TcxCustomRadioGroupProperties::GetViewInfoClass() const { return TcxCustomRadioGroupViewInfo::StaticClass(); }

TcxButtonGroupItems* TcxCustomRadioGroupProperties::CreateItems() {
  return New<TcxRadioGroupItems>(this, TcxRadioGroupItem::StaticClass());
}

// Uses no more columns than there are items and at least one: 3 columns with 2 items give 2, and
// an empty list gives 1, so callers may divide by the result.
int32_t TcxCustomRadioGroupProperties::GetColumnCount() {
  const int32_t columns = std::min(Columns(), Items()->Count());
  return columns <= 0 ? 1 : columns;
}

// Searches from the front, so of several items with the same value the first is found. The result
// is -1 when nothing matches.
int32_t TcxCustomRadioGroupProperties::GetItemIndexByValue(const Variant& AEditValue) {
  const bool hasValue = !VarIsNull(AEditValue) && !VarIsEmpty(AEditValue);
  for (int32_t i = 0; i < Items()->Count(); ++i) {
    TcxRadioGroupItem* item = Items()->Items(i);
    if (VarIsNull(item->Value())) {
      // An item without a value stands for its caption; Null never names a caption.
      if (hasValue && VarToStr(AEditValue) == item->Caption()) return i;
    } else if (VariantValuesEqualEx(AEditValue, item->Value())) {
      return i;
    }
  }
  return -1;
}

// The counterpart of GetItemIndexByValue. An item without a value yields its caption, which that
// search maps back to the item; an index outside the list yields the default value. With
// duplicates the way back isn't exact: if items 0 and 1 both hold 5, index 1 gives 5, and 5 gives
// index 0.
Variant TcxCustomRadioGroupProperties::GetEditValueOfIndex(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= Items()->Count()) return FDefaultValue;
  TcxRadioGroupItem* item = Items()->Items(AIndex);
  return VarIsNull(item->Value()) ? Variant(item->Caption()) : item->Value();
}

bool TcxCustomRadioGroupProperties::AreEditValuesEqual(const Variant& AEditValue1, const Variant& AEditValue2) {
  // Two values are equal when they lead to the same item. Values that match no item both give -1
  // and so count as equal too, however different they are.
  return GetItemIndexByValue(AEditValue1) == GetItemIndexByValue(AEditValue2);
}

WideString TcxCustomRadioGroupProperties::GetDisplayText(const Variant& AEditValue, bool, bool) {
  const int32_t index = GetItemIndexByValue(AEditValue);
  return index < 0 ? FDefaultCaption : Utf8ToUtf16(Items()->Items(index)->Caption());
}

void TcxCustomRadioGroupProperties::ConvertToDisplayValue(const Variant& AEditValue, Variant& ADisplayValue, bool) {
  // The display value of a radio group is the item's index, with -1 for no match.
  // DisplayToEditValue on the control goes the other way.
  ADisplayValue = Variant(GetItemIndexByValue(AEditValue));
}

void TcxCustomRadioGroupProperties::SetDefaultCaption(const WideString& Value) {
  if (Value == FDefaultCaption) return;
  FDefaultCaption = Value;
  Changed();
}

bool TcxCustomRadioGroupProperties::IsDefaultCaptionStored() const { return !FDefaultCaption.empty(); }

void TcxCustomRadioGroupProperties::SetDefaultValue(const Variant& Value) {
  if (VarEqualsExact(Value, FDefaultValue)) return;
  FDefaultValue = Value;
  Changed();
}

// ---- view data and view info ----------------------------------------------------------------------------------------

void TcxCustomRadioGroupViewInfo::Assign(TObject* Source) {
  // A source of another class passes on what the inherited method copies; the fields below exist
  // just in this kind of view info.
  inherited::Assign(Source);
  if (auto* vi = dynamic_cast<TcxCustomRadioGroupViewInfo*>(Source)) {
    ItemIndex = vi->ItemIndex;
    GlyphSize = vi->GlyphSize;
    ButtonKind = vi->ButtonKind;
    CaptionFlags = vi->CaptionFlags;
  }
}

void TcxCustomRadioGroupViewInfo::PaintBackground(TcxCanvas* ACanvas) {
  inherited::PaintBackground(ACanvas);
  // In a cell the view draws its buttons itself. In a stand-alone group the button controls paint
  // themselves.
  if (!IsInplace) return;
  for (int32_t i = 0; i < ButtonCount(); ++i) DrawButton(ACanvas, i);
}

// Draws one button from the calculated data alone, without a button control: the glyph at the left
// edge, centred vertically, and then the caption. Which button is marked follows from ItemIndex.
void TcxCustomRadioGroupViewInfo::DrawButton(TcxCanvas* ACanvas, int32_t AIndex) {
  const TcxGroupBoxButtonViewInfo& button = *GroupButton(AIndex);
  const RECT& r = button.Bounds;
  RECT glyph{r.left, r.top + (r.bottom - r.top - GlyphSize.cy) / 2, 0, 0};
  glyph.right = glyph.left + GlyphSize.cx;
  glyph.bottom = glyph.top + GlyphSize.cy;
  const TcxButtonState state = ButtonStateOfEditButton(button.Data.State);
  const bool chosen = AIndex == ItemIndex;
  HTHEME theme = button.Data.NativeStyle ? OpenTheme(totButton) : nullptr;
  HDC dc = ACanvas->Handle();
  if (theme) {
    const int nativeState = TcxRadioButton::RadioNativeState(state, chosen);
    if (button.Data.NativePartiallyTransparent) {
      // A partly transparent glyph needs its background underneath, so the fill comes first,
      // unless the whole view is transparent.
      if (!Transparent) {
        ACanvas->Brush()->SetColor(BackgroundColor);
        ACanvas->FillRect(r);
      }
      DrawThemeBackgroundRect(theme, dc, RadioThemePart, nativeState, glyph);
    } else {
      DrawThemeBackgroundRect(theme, dc, RadioThemePart, nativeState, glyph);
      // An opaque glyph is drawn first and then cut out of the clip region, so the fill covers
      // just the area around it and no pixel flickers. Restoring the saved context removes the cut
      // before the caption is drawn.
      const int saved = SaveDC(dc);
      ScopeExit restore([&] { RestoreDC(dc, saved); });
      ExcludeClipRect(dc, glyph.left, glyph.top, glyph.right, glyph.bottom);
      ACanvas->Brush()->SetColor(BackgroundColor);
      ACanvas->FillRect(r);
    }
  } else {
    LookAndFeelPainterOfKind(ButtonKind)->PaintRadioButton(ACanvas, glyph.left, glyph.top, state, chosen, false,
                                                           BackgroundColor, IsDesigning);
    // The painter is given the background colour for the glyph's own area, so the same clipping
    // serves to fill the rest of the button without painting over it.
    const int saved = SaveDC(dc);
    ScopeExit restore([&] { RestoreDC(dc, saved); });
    ExcludeClipRect(dc, glyph.left, glyph.top, glyph.right, glyph.bottom);
    ACanvas->Brush()->SetColor(BackgroundColor);
    ACanvas->FillRect(r);
  }
  // The caption right of the glyph, within the margins of its look.
  const RECT margins = theme ? RECT{3, -1, 0, -1} : RECT{5, 0, 1, 0};
  // Example: with bounds 0, 0, 100, 20 and a painter's glyph 12 wide, the caption runs from 12 + 5
  // = 17 to 99. With a theme and a glyph of 13 it runs from 16 to 100 and from -1 to 21 in height.
  RECT text{glyph.right + margins.left, r.top + margins.top, r.right - margins.right, r.bottom - margins.bottom};
  PrepareCanvasFont(ACanvas);
  if (Font) ACanvas->Font()->Assign(Font);
  // Set after the font is assigned, because the assignment brings the font's own colour with it.
  ACanvas->Font()->SetColor(TextColor);
  ACanvas->Brush()->SetStyle(bsClear);
  // Flags of zero mean that none have been calculated, and a single centred line with accelerator
  // marks is used.
  ACanvas->DrawText(button.Caption, text, CaptionFlags ? CaptionFlags : tfAlignLeft | tfAlignVCenter | tfSingleLine | tfShowPrefix);
  ACanvas->Brush()->SetStyle(bsSolid);
}

void TcxCustomRadioGroupViewData::GetButtonMetrics(TcxButtonGroupMetrics& AMetrics) {
  // Starts from a fresh record so that nothing from an earlier calculation is carried over into
  // fields not set below.
  AMetrics = TcxButtonGroupMetrics{};
  const bool native = NativeStyle && OpenTheme(totButton);
  // CalculateEditRects copies this size into the view info, where DrawButton uses it to place the
  // glyph. Layout and painting thus work with the same size.
  AMetrics.GlyphSize = native ? TcxRadioButton::NativeRadioGlyphSize() : TcxRadioButton::RadioGlyphSize();
  AMetrics.Left = IsInplace ? 1 : 6;
  AMetrics.WidthShrink = IsInplace ? 2 : 6;
  AMetrics.ColumnGap = 0;
  AMetrics.CaptionGap = native ? 5 : 7;
  AMetrics.MeasureMargin = IsInplace ? 1 : 6;
  AMetrics.CaptionLoss = native ? 1 : 3;
  AMetrics.GivenWidthLoss = IsInplace ? 5 : 6;
}

// Fills in the theme's part, state and transparency for one button; DrawButton reads NativeStyle
// and the transparency to choose how it paints.
void TcxCustomRadioGroupViewData::CalculateButtonNativeState(TcxGroupBoxButtonViewInfo* AButton) {
  HTHEME theme = NativeStyle ? OpenTheme(totButton) : nullptr;
  AButton->Data.NativeStyle = theme != nullptr;
  // Without a theme the native fields are cleared, so values from a time when a theme was active
  // can't linger.
  if (!theme) {
    AButton->Data.NativePart = 0;
    AButton->Data.NativeState = 0;
    AButton->Data.NativePartiallyTransparent = false;
    return;
  }
  int32_t index = -1;
  if (auto* group = dynamic_cast<TcxCustomRadioGroup*>(Edit)) index = group->ItemIndex();
  // Items run down the columns: with 3 rows, row 1 of column 2 is item 1 + 2 * 3 = 7. The minimum
  // of 1 covers an empty layout, and without an edit control the index stays -1 and nothing counts
  // as chosen.
  const bool chosen = index >= 0 && AButton->Row + AButton->Column * std::max(RadioProperties()->GetRowCount(), 1) == index;
  AButton->Data.NativePart = RadioThemePart;
  AButton->Data.NativeState = TcxRadioButton::RadioNativeState(ButtonStateOfEditButton(AButton->Data.State), chosen);
  // Asked for the exact state just worked out, since a theme may use a different image for each
  // state.
  AButton->Data.NativePartiallyTransparent =
      IsThemeBackgroundPartiallyTransparent(theme, RadioThemePart, AButton->Data.NativeState) != FALSE;
}

// Lets a view without a live control show a value: the value is looked up among the items and the
// index is kept for DrawButton.
void TcxCustomRadioGroupViewData::SetDrawTextFromValue(const Variant& AEditValue, TcxCustomEditViewInfo* AViewInfo) {
  if (auto* vi = dynamic_cast<TcxCustomRadioGroupViewInfo*>(AViewInfo))
    vi->ItemIndex = RadioProperties()->GetItemIndexByValue(AEditValue);
}

void TcxCustomRadioGroupViewData::CalculateEditRects(TcxCanvas* ACanvas, const RECT& ABounds, bool AIsMouseEvent,
                                                     TcxCustomEditViewInfo* AViewInfo, TShiftState AShift,
                                                     TMouseButton AButton, POINT AMousePos) {
  // Must run first: it prepares the buttons that are counted and read below.
  inherited::CalculateEditRects(ACanvas, ABounds, AIsMouseEvent, AViewInfo, AShift, AButton, AMousePos);
  auto* vi = dynamic_cast<TcxCustomRadioGroupViewInfo*>(AViewInfo);
  if (!vi) return;
  TcxButtonGroupMetrics metrics;
  GetButtonMetrics(metrics);
  vi->GlyphSize = metrics.GlyphSize;
  // The first button's style stands for the whole group. With no buttons there is none to read,
  // and the standard look is used.
  vi->ButtonKind = vi->ButtonCount() == 0 ? lfStandard : RadioButtonKindOfStyle(vi->GroupButton(0)->Data.Style);
  vi->CaptionFlags = GetCaptionTextFlags();
  // With a live group its own index wins over the one found from the value; otherwise the index
  // already in the view info is left alone.
  if (auto* group = dynamic_cast<TcxCustomRadioGroup*>(Edit)) vi->ItemIndex = group->ItemIndex();
}

// ---- the control --------------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxRadioGroup) {
  prop("Alignment", &TcxRadioGroup::Alignment, &TcxRadioGroup::SetAlignment).Default(alTopLeft);
  prop("Caption", &TcxRadioGroup::Caption, &TcxRadioGroup::SetCaption);
  // The default of -1 means no choice and agrees with what InitializeEdit sets, so an untouched
  // group streams no index.
  prop("ItemIndex", &TcxRadioGroup::ItemIndex, &TcxRadioGroup::SetItemIndex).Default(-1);
  prop("Properties", &TcxRadioGroup::Properties, &TcxRadioGroup::SetProperties);
  prop("Style", &TcxRadioGroup::Style, &TcxRadioGroup::SetStyle);
  prop("StyleDisabled", &TcxRadioGroup::StyleDisabled, &TcxRadioGroup::SetStyleDisabled);
  prop("StyleFocused", &TcxRadioGroup::StyleFocused, &TcxRadioGroup::SetStyleFocused);
  prop("StyleHot", &TcxRadioGroup::StyleHot, &TcxRadioGroup::SetStyleHot);
  prop("TabStop", &TcxRadioGroup::TabStop, &TcxRadioGroup::SetTabStop).Default(true);
  event("OnClick", &TcxRadioGroup::OnClick, &TcxRadioGroup::OnClick);
  event("OnEditing", &TcxRadioGroup::OnEditing, &TcxRadioGroup::OnEditing);
  // The platform's settings the radio group offers.
  prop("BiDiMode", &TcxRadioGroup::BiDiMode, &TcxRadioGroup::SetBiDiMode).Stored(&TcxRadioGroup::IsBiDiModeStored);
  prop("ParentBiDiMode", &TcxRadioGroup::ParentBiDiMode, &TcxRadioGroup::SetParentBiDiMode).Default(true);
  prop("Ctl3D", &TcxRadioGroup::Ctl3D, &TcxRadioGroup::SetCtl3D).Stored(&TcxRadioGroup::IsCtl3DStored);
  prop("ParentCtl3D", &TcxRadioGroup::ParentCtl3D, &TcxRadioGroup::SetParentCtl3D).Default(true);
  prop("DragKind", &TcxRadioGroup::DragKind, &TcxRadioGroup::SetDragKind).Default(dkDrag);
  prop("ParentBackground", &TcxRadioGroup::ParentBackground, &TcxRadioGroup::SetParentBackground).Default(true);
  event("OnEndDock", &TcxRadioGroup::OnEndDock, &TcxRadioGroup::OnEndDock);
  event("OnStartDock", &TcxRadioGroup::OnStartDock, &TcxRadioGroup::OnStartDock);
}

void TcxCustomRadioGroup::InitializeEdit() {
  inherited::InitializeEdit();
  // The style set is built anew and replaces the inherited one. The parent background flag is
  // carried over, as it would otherwise be lost.
  TControlStyle style{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks, csReplicatable};
  if (ControlStyle().Contains(csParentBackground)) style.Include(csParentBackground);
  SetControlStyle(style);
  FItemIndex = -1;
  // Automatic sizing is switched off before the initial size is set, so that it can't override the
  // size.
  SetAutoSize(false);
  SetBounds(Left(), Top(), 185, 105);
}

TWinControl* TcxCustomRadioGroup::CreateButton() { return New<TcxCustomRadioGroupButton>(this); }

TcxCustomRadioGroupButton* TcxCustomRadioGroup::RadioButton(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= ButtonCount()) return nullptr;
  // The cast relies on CreateButton, which makes the group's buttons of this class. An override
  // that created something else would break it.
  return static_cast<TcxCustomRadioGroupButton*>(Buttons(AIndex));
}

// Sets one check mark without it counting as a click: while InternalSetting is up, the button's
// Click returns at once. An unknown index or an unchanged mark is ignored.
void TcxCustomRadioGroup::CheckButton(int32_t AIndex, bool AChecked) {
  TcxCustomRadioGroupButton* button = RadioButton(AIndex);
  if (!button || button->Checked() == AChecked) return;
  button->InternalSetting = true;
  ScopeExit reset([&] { button->InternalSetting = false; });
  button->SetChecked(AChecked);
}

// FItemIndex decides and the marks follow. With -1 all of them are cleared. It's also the way back
// after a refused click.
void TcxCustomRadioGroup::SyncButtonChecks() {
  for (int32_t i = 0; i < ButtonCount(); ++i) CheckButton(i, i == FItemIndex);
}

bool TcxCustomRadioGroup::CanModifyGroup() { return CanModify(); }

void TcxCustomRadioGroup::SetItemIndex(int32_t Value) {
  if (IsLoading()) {
    // The form's index waits for Loaded.
    FLoadedItemIndex = Value;
    FLoadedItemIndexSet = true;
    return;
  }
  // Keeps the index between -1 and the last item: with 3 items, 9 becomes 2 and -5 becomes -1. An
  // empty list leaves just -1.
  Value = std::clamp(Value, -1, ActiveProperties()->Items()->Count() - 1);
  if (Value == FItemIndex) {
    // Setting the same index from code clears the modified flag, while a choice made by the user
    // leaves it alone.
    if (!KeyboardAction()) SetModified(false);
    return;
  }
  const Variant value = ActiveProperties()->GetEditValueOfIndex(Value);
  ApplyEditValue(value);
  // ApplyEditValue reports no result, so a refusal is recognised by comparing the stored value
  // with the requested one.
  if (!VarEqualsExact(FEditValue, value)) {
    // The editor refused the value (no editing allowed): the choice stays.
    SyncButtonChecks();
    return;
  }
  // AssignEditValue finds an index by value and so stops at the first of several equal items.
  // Setting the requested index here keeps the right one: with 5 at items 0 and 1, asking for 1
  // ends at 1.
  FItemIndex = Value;
  if (auto* vi = dynamic_cast<TcxCustomRadioGroupViewInfo*>(EditViewInfo())) vi->ItemIndex = Value;
  SyncButtonChecks();
}

// Brings the choice into line with a new value. The index, the marks and the view are updated
// before Click and NotifyChange, so handlers already see the new state.
void TcxCustomRadioGroup::AssignEditValue(const Variant& Value) {
  inherited::AssignEditValue(Value);
  const int32_t index = ActiveProperties()->GetItemIndexByValue(FEditValue);
  if (index != FItemIndex) {
    FItemIndex = index;
    SyncButtonChecks();
    if (auto* vi = dynamic_cast<TcxCustomRadioGroupViewInfo*>(EditViewInfo())) vi->ItemIndex = index;
    // Losing the choice, when the value matches no item, raises a change notice but no click.
    if (index >= 0) Click();
    NotifyChange();
  }
  if (!IsEditDestroying() && HandleAllocated()) UpdateStateAtCursor();
}

void TcxCustomRadioGroup::DisplayToEditValue(const Variant& ADisplayValue, Variant& AEditValue) {
  // A display value that isn't a number counts as index -1 and therefore yields the default value.
  const int32_t index = VarIsNumeric(ADisplayValue) ? ADisplayValue.AsInteger() : -1;
  AEditValue = ActiveProperties()->GetEditValueOfIndex(index);
}

// Handles a button being clicked or entered. It asks for permission, moves the index with change
// events held back, and may then post the value. Each early return restores the marks, because the
// button may already look checked.
void TcxCustomRadioGroup::ButtonChosen(TcxCustomRadioGroupButton* AButton, bool AFocused) {
  const int32_t index = IndexOfButton(AButton);
  if (index < 0 || index == FItemIndex || FInternalUpdating) {
    SyncButtonChecks();
    return;
  }
  // DoEditing is asked last, so it isn't called for a group that can't be modified anyway.
  if (!CanModify() || !DoEditing()) {
    SyncButtonChecks();
    return;
  }
  // Handlers that run from here on may destroy the group; the link tells whether its members may
  // still be touched.
  cx_edit_detail::TAliveLink alive(this);
  LockChangeEvents(true);
  const bool savedAction = KeyboardAction();
  // Marks the change as the user's if the button has the focus. SetItemIndex reads this flag.
  SetKeyboardAction(AFocused);
  {
    ScopeExit unlock([&] {
      // In a destroyed group neither the flag nor the lock may be touched. Otherwise the flag is
      // restored before the events are released, so handlers run with the earlier setting.
      if (!alive) return;
      SetKeyboardAction(savedAction);
      LockChangeEvents(false, true);
    });
    SetItemIndex(index);
  }
  if (!alive) return;
  // The tests run from left to right, so validation takes place just when posting is wanted and
  // possible, and a failed validation prevents the post.
  if (AFocused && ActiveProperties()->ImmediatePost() && CanPostEditValue() && DoValidateEdit(true)) PostEditValue();
}

void TcxCustomRadioGroup::Activate(TcxCustomEditData*& AEditData) {
  inherited::Activate(AEditData);
  // An editor without a choice gives the focus to its first button.
  FocusButton(FItemIndex >= 0 ? FItemIndex : 0);
}

void TcxCustomRadioGroup::SetButtonsBounds() {
  inherited::SetButtonsBounds();
  TcxButtonGroupViewInfo* vi = GroupViewInfo();
  // The controls and the calculated buttons may differ in number while the layout is being
  // rebuilt, so the loop stops at the shorter list.
  for (int32_t i = 0; i < ButtonCount() && i < vi->ButtonCount(); ++i) {
    RadioButton(i)->Column = vi->GroupButton(i)->Column;
    RadioButton(i)->Row = vi->GroupButton(i)->Row;
  }
}

void TcxCustomRadioGroup::GetTabOrderList(std::vector<TWinControl*>& List) {
  inherited::GetTabOrderList(List);
  auto drop = [&](TWinControl* AControl) { List.erase(std::remove(List.begin(), List.end(), AControl), List.end()); };
  // A group that is no tab stop takes itself out of the list.
  if (!TabStop()) drop(this);
  // With a choice made, buttons that the inherited list left out are added at its end, each at
  // most once.
  if (FItemIndex >= 0)
    for (int32_t i = 0; i < ButtonCount(); ++i)
      if (std::find(List.begin(), List.end(), Buttons(i)) == List.end()) List.push_back(Buttons(i));
  // In a cell the parent is removed from the list, so Tab can't land on the container of the
  // active editor.
  if (IsInplace() && Visible() && Parent()) drop(Parent());
}

void TcxCustomRadioGroup::UpdateButtons() {
  // The items and buttons may already be partly gone during destruction, so nothing is refreshed
  // then.
  if (IsEditDestroying()) return;
  inherited::UpdateButtons();
  TcxRadioGroupItems* items = ActiveProperties()->Items();
  // While this is set, ButtonChosen just restores the marks, so renewing captions and checks can't
  // be taken for a choice. The scope exit clears it after the final sync.
  FInternalUpdating = true;
  ScopeExit reset([&] { FInternalUpdating = false; });
  for (int32_t i = 0; i < ButtonCount() && i < items->Count(); ++i) {
    RadioButton(i)->SetCaption(items->Items(i)->Caption());
    RadioButton(i)->SetWordWrap(ActiveProperties()->WordWrap());
  }
  SyncButtonChecks();
}

void TcxCustomRadioGroup::UpdateButtonsStyle() {
  inherited::UpdateButtonsStyle();
  TcxButtonGroupViewInfo* vi = GroupViewInfo();
  const TcxLookAndFeelKind kind = vi->ButtonCount() == 0 ? lfStandard : RadioButtonKindOfStyle(vi->GroupButton(0)->Data.Style);
  TcxLookAndFeel* own = Style()->LookAndFeel();
  for (int32_t i = 0; i < ButtonCount(); ++i) {
    // The buttons get their own copy of the group's look, which makes each of them repaint through
    // LookAndFeelChanged.
    RadioButton(i)->LookAndFeel()->SetKind(kind);
    RadioButton(i)->LookAndFeel()->SetNativeStyle(own->NativeStyle());
  }
}

void TcxCustomRadioGroup::Loaded() {
  // Picks up the index that SetItemIndex set aside during loading, or -1 if the form had none. The
  // flag is cleared so that a later load starts afresh.
  const int32_t loaded = FLoadedItemIndexSet ? FLoadedItemIndex : -1;
  FLoadedItemIndexSet = false;
  inherited::Loaded();
  // Forgets any index reached so far, so that the stored one is applied as a change and not
  // skipped as equal.
  FItemIndex = -1;
  // Restoring a saved form is no action of the user, so clicks and change events are held back
  // until the value and the index are in place. The scope exit undoes the locks in reverse order.
  LockClick(true);
  LockChangeEvents(true);
  ScopeExit unlock([&] {
    LockChangeEvents(false, false);
    LockClick(false);
  });
  // A group bound to data gets its value from there, and the default would overwrite it. The
  // stored index comes after the default and so has the last word.
  if (!IsBoundToData()) SetEditValue(ActiveProperties()->DefaultValue());
  SetItemIndex(loaded);
}

void TcxCustomRadioGroup::SetDragKind(TDragKind Value) {
  inherited::SetDragKind(Value);
  // Dragging can start on a button as well as on the group, so the buttons share its setting.
  for (int32_t i = 0; i < ButtonCount(); ++i) Buttons(i)->SetDragKind(Value);
}

void TcxCustomRadioGroup::ParentBackgroundChanged() {
  inherited::ParentBackgroundChanged();
  for (int32_t i = 0; i < ButtonCount(); ++i)
    if (TcxCustomRadioGroupButton* button = RadioButton(i)) button->SetParentBackground(ParentBackground());
}

void TcxCustomRadioGroup::WndProc(TMessage& Message) {
  // Without a matching accelerator, or when the group can't take the focus, the message goes on to
  // the inherited handling, where others may claim it.
  if (Message.Msg == CM_DIALOGCHAR && IsAccel(static_cast<char32_t>(Message.WParam), Caption()) && CanFocus()) {
    // The caption's accelerator focuses the first button.
    FHandlingAccelerator = true;
    ScopeExit reset([&] { FHandlingAccelerator = false; });
    FocusButton(0);
    Message.Result = 1;
    return;
  }
  // The number lies above WM_APP (0x8000), in the range an application may use for its own
  // messages.
  if (Message.Msg == 0x806A) {
    // Focuses the button whose index comes in WParam.
    FocusButton(static_cast<int32_t>(Message.WParam));
    return;
  }
  inherited::WndProc(Message);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxRadioButton)
RTL_DEFINE_CLASS(TcxCustomRadioGroupButton)
RTL_DEFINE_CLASS(TcxRadioGroupItem)
RTL_DEFINE_CLASS(TcxRadioGroupItems)
RTL_DEFINE_CLASS(TcxCustomRadioGroupProperties)
RTL_DEFINE_CLASS(TcxRadioGroupProperties)
RTL_DEFINE_CLASS(TcxCustomRadioGroupViewInfo)
RTL_DEFINE_CLASS(TcxCustomRadioGroupViewData)
RTL_DEFINE_CLASS(TcxCustomRadioGroup)
RTL_DEFINE_CLASS(TcxRadioGroup)

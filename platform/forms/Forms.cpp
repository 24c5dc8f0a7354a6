/*
 * Runs forms from construction to destruction, pumps the program's messages and scrolls or frames
 * what sits on a form. StartForms makes the Application and Screen globals; Run then shows the
 * main form and loops over HandleMessage, which passes one message through the menu, hint and key
 * filters before dispatching it, or calls Idle when the queue is empty. A form joins Screen's list
 * in AfterConstruction and leaves it in BeforeDestruction, and modal loops, icon changes and idle
 * action updates walk that list. Scroll positions are not just numbers: a change moves the child
 * controls. Layout, scroll bars and window frame act on one another, so flags stop them from
 * re-entering.
 */
#include "forms/Forms.h"

#include <algorithm>
#include <unordered_map>
#include <unistd.h>

#include "forms/ActnList.h"
#include "forms/ComCtrls.h"
#include "forms/ExtCtrls.h"
#include "forms/Menus.h"
#include "forms/StdCtrls.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Files.h"
#include "rtl/Resources.h"
#include "rtl/SysUtils.h"
#include "rtl/Threads.h"
#include "rtl/TypInfo.h"
#include "rtl/Utf8.h"

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

RTL_MESSAGE(TCustomForm, WM_CLOSE, WMClose);
RTL_MESSAGE(TCustomForm, WM_ACTIVATE, WMActivate);
RTL_MESSAGE(TCustomForm, CM_ACTIVATE, CMActivate);
RTL_MESSAGE(TCustomForm, CM_DEACTIVATE, CMDeactivate);
RTL_MESSAGE(TCustomForm, CM_DIALOGKEY, CMDialogKey);
RTL_MESSAGE(TCustomForm, CM_SHOWINGCHANGED, CMShowingChanged);
RTL_MESSAGE(TCustomForm, CM_RELEASE, CMRelease);
RTL_MESSAGE(TCustomForm, CM_VISIBLECHANGED, CMVisibleChanged);
RTL_MESSAGE(TCustomForm, WM_NCCALCSIZE, WMNCCalcSize);
RTL_MESSAGE(TCustomForm, WM_NCPAINT, WMNCPaint);
RTL_MESSAGE(TCustomForm, WM_NCACTIVATE, WMNCActivate);
RTL_MESSAGE(TCustomForm, WM_NCHITTEST, WMNCHitTest);
RTL_MESSAGE(TCustomForm, WM_NCLBUTTONDOWN, WMNCLButtonDown);
RTL_MESSAGE(TCustomForm, WM_GETMINMAXINFO, WMGetMinMaxInfo);
RTL_MESSAGE(TScrollingWinControl, WM_HSCROLL, WMHScroll);
RTL_MESSAGE(TScrollingWinControl, WM_VSCROLL, WMVScroll);
RTL_MESSAGE(TScrollingWinControl, CM_FOCUSCHANGED, CMFocusChanged);

RTL_PUBLISHED(TControlScrollBar) {
  prop("Increment", &TControlScrollBar::Increment, &TControlScrollBar::SetIncrement).Default(8);
  prop("Range", &TControlScrollBar::Range, &TControlScrollBar::SetRange).Default(0);
  prop("Position", &TControlScrollBar::Position, &TControlScrollBar::SetPosition).Default(0);
  prop("Visible", &TControlScrollBar::Visible, &TControlScrollBar::SetVisible).Default(true);
  prop("Tracking", &TControlScrollBar::Tracking, &TControlScrollBar::SetTracking).Default(false);
}

RTL_PUBLISHED(TScrollingWinControl) {
  prop("AutoScroll", &TScrollingWinControl::AutoScroll, &TScrollingWinControl::SetAutoScroll).Default(true);
  prop("HorzScrollBar", &TScrollingWinControl::HorzScrollBar, &TScrollingWinControl::SetHorzScrollBar);
  prop("VertScrollBar", &TScrollingWinControl::VertScrollBar, &TScrollingWinControl::SetVertScrollBar);
}

RTL_PUBLISHED(TScrollBox) {
  prop("BorderStyle", &TScrollBox::BorderStyle, &TScrollBox::SetBorderStyle).Default(bsSingle);
}

RTL_PUBLISHED(TCustomForm) {
  prop("BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle).Default(bsSizeable);
  prop("BorderIcons", &TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons)
      .Default(TBorderIcons{biSystemMenu, biMinimize, biMaximize});
  prop("Position", &TCustomForm::Position, &TCustomForm::SetPosition).Default(poDesigned);
  prop("WindowState", &TCustomForm::WindowState, &TCustomForm::SetWindowState).Default(wsNormal);
  prop("FormStyle", &TCustomForm::FormStyle, &TCustomForm::SetFormStyle).Default(fsNormal);
  prop("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview).Default(false);
  prop("PixelsPerInch", &TCustomForm::PixelsPerInch, &TCustomForm::SetPixelsPerInch);
  prop("ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl);
  // These two go through the Prop accessors, which only store the value while the form is being
  // read; Loaded applies it once the frame is known.
  prop("ClientWidth", &TCustomForm::ClientWidthProp, &TCustomForm::SetClientWidthProp);
  prop("ClientHeight", &TCustomForm::ClientHeightProp, &TCustomForm::SetClientHeightProp);
  prop("Menu", &TCustomForm::Menu, &TCustomForm::SetMenu);
  prop("Icon", &TCustomForm::Icon, &TCustomForm::SetIcon);
  event("OnCreate", &TCustomForm::OnCreate, &TCustomForm::OnCreate);
  event("OnShow", &TCustomForm::OnShow, &TCustomForm::OnShow);
  event("OnActivate", &TCustomForm::OnActivate, &TCustomForm::OnActivate);
  event("OnDeactivate", &TCustomForm::OnDeactivate, &TCustomForm::OnDeactivate);
  event("OnHide", &TCustomForm::OnHide, &TCustomForm::OnHide);
  event("OnDestroy", &TCustomForm::OnDestroy, &TCustomForm::OnDestroy);
  event("OnClose", &TCustomForm::OnClose, &TCustomForm::OnClose);
  event("OnCloseQuery", &TCustomForm::OnCloseQuery, &TCustomForm::OnCloseQuery);
}

// ===================================================================================================
// TControlScrollBar

TControlScrollBar::TControlScrollBar(TScrollingWinControl* control, TScrollBarKind kind)
    : FControl(control), FKind(kind) {}

// The range is copied before the position because SetPosition clamps to MaxPosition, which is
// worked out from the range. With a client of 200 and a copied range of 500, a position of 250
// survives; under an old range of 0 it would be cut to 0.
void TControlScrollBar::Assign(TPersistent* source) {
  if (auto* b = dynamic_cast<TControlScrollBar*>(source)) {
    FIncrement = b->FIncrement;
    FVisible = b->FVisible;
    FTracking = b->FTracking;
    SetRange(b->FRange);
    SetPosition(b->FPosition);
    return;
  }
  inherited::Assign(source);
}

// The visible length along this bar's own axis. Without a control it is 0, which makes MaxPosition
// the whole range.
int32_t TControlScrollBar::ControlSize() {
  if (!FControl) return 0;
  return FKind == sbHorizontal ? FControl->ClientWidth() : FControl->ClientHeight();
}

// The furthest the area can scroll before its end meets the client's edge: a range of 500 in a
// client of 200 gives 300. When everything fits the result is 0, not a negative number.
int32_t TControlScrollBar::MaxPosition() { return std::max<int32_t>(0, FRange - ControlSize()); }

// Worked out from the range and the client size rather than read from the window, so layout code
// can ask before the native bar has caught up.
bool TControlScrollBar::IsScrollBarVisible() { return FVisible && FRange > ControlSize(); }

// With AutoScroll on, UpdateScrollBars measures the children again and replaces the value set
// here, so a range set by hand lasts only with AutoScroll off.
void TControlScrollBar::SetRange(int32_t v) {
  v = std::clamp<int32_t>(v, 0, MaxRange);
  if (FRange == v) return;
  FRange = v;
  if (FControl) FControl->UpdateScrollBars();
}

void TControlScrollBar::SetPosition(int32_t v) {
  // During loading the range and the client size may still be incomplete, so clamping to
  // MaxPosition could lose the stored position. It is bounded only by MaxRange and no child is
  // moved; UpdateBar cuts it to the real limit later.
  if (FControl && FControl->ComponentState().Contains(csLoading)) {
    FPosition = std::clamp<int32_t>(v, 0, MaxRange);
    return;
  }
  v = std::clamp<int32_t>(v, 0, MaxPosition());
  if (v == FPosition) return;
  // Children move against the position: going from 0 to 30 scrolls them by -30. FPosition is
  // stored before ScrollBy because the layout that runs inside it reads the new origin from
  // AdjustClientRect.
  int32_t old = FPosition;
  FPosition = v;
  if (!FControl) return;
  if (FKind == sbHorizontal)
    FControl->ScrollBy(old - v, 0);
  else
    FControl->ScrollBy(0, old - v);
  // Moves only the thumb of the native bar. Range and page are UpdateBar's business.
  if (FControl->HandleAllocated()) SetScrollPos(FControl->Handle(), FKind == sbHorizontal ? SB_HORZ : SB_VERT, FPosition, TRUE);
}

void TControlScrollBar::SetVisible(bool v) {
  if (FVisible == v) return;
  FVisible = v;
  if (FControl) FControl->UpdateScrollBars();
}

void TControlScrollBar::ScrollMessage(TMessage& m) {
  // A page is nine tenths of the visible length, so some of the old view stays in sight: 180 for a
  // client of 200. It is at least one increment, so a tiny client still scrolls. Steps past either
  // end need no check here because SetPosition clamps them.
  int32_t page = std::max<int32_t>(ControlSize() * 9 / 10, FIncrement);
  switch (LOWORD(m.WParam)) {
    case SB_LINEUP: SetPosition(FPosition - FIncrement); break;
    case SB_LINEDOWN: SetPosition(FPosition + FIncrement); break;
    case SB_PAGEUP: SetPosition(FPosition - page); break;
    case SB_PAGEDOWN: SetPosition(FPosition + page); break;
    case SB_TOP: SetPosition(0); break;
    case SB_BOTTOM: SetPosition(MaxPosition()); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      // Without Tracking the drag itself is ignored and the area moves once, when SB_THUMBPOSITION
      // arrives.
      if (LOWORD(m.WParam) == SB_THUMBTRACK && !FTracking) break;
      // The message carries 16 bits of the thumb's place; longer ranges read it from the bar.
      SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
      // Position 70000 would arrive here as 4464, its low 16 bits, which is why ranges above 65535
      // ask the bar itself. If that query fails, the 16-bit value is used.
      int32_t pos = HIWORD(m.WParam);
      if (FRange > 0xFFFF && FControl && FControl->HandleAllocated() &&
          GetScrollInfo(FControl->Handle(), FKind == sbHorizontal ? SB_HORZ : SB_VERT, &si))
        pos = si.nTrackPos;
      SetPosition(pos);
      break;
    }
    default: break;
  }
  m.Result = 0;
}

// ===================================================================================================
// TScrollingWinControl

TScrollingWinControl::TScrollingWinControl(TComponent* AOwner) : TWinControl(AOwner) {
  // Both bars exist from here until the destructor, and the other methods use them without a null
  // test.
  FHorzScrollBar = New<TControlScrollBar>(this, sbHorizontal);
  FVertScrollBar = New<TControlScrollBar>(this, sbVertical);
}

TScrollingWinControl::~TScrollingWinControl() {
  FreeAndNil(FHorzScrollBar);
  FreeAndNil(FVertScrollBar);
}

void TScrollingWinControl::SetAutoScroll(bool v) {
  if (FAutoScroll == v) return;
  FAutoScroll = v;
  if (!v) {
    // The positions go back to 0 first, which returns the children to their unscrolled places. The
    // ranges are then cleared directly, so that the bars are updated once, at the end, rather than
    // once for each range.
    FHorzScrollBar->SetPosition(0);
    FVertScrollBar->SetPosition(0);
    FHorzScrollBar->FRange = FVertScrollBar->FRange = 0;
  }
  UpdateScrollBars();
}

void TScrollingWinControl::CreateWnd() {
  inherited::CreateWnd();
  // UpdateScrollBars does nothing without a window, so this is the first moment at which the
  // ranges can reach the native bars.
  UpdateScrollBars();
}

void TScrollingWinControl::CalcAutoRange() {
  // The children's extent, measured from the unscrolled origin; aligned children other than to the left
  // or the top follow the client area and do not count.
  int64_t h = 0, v = 0;
  for (TControl* c : FControls) {
    if (!c->Visible()) continue;
    TAlign a = c->Align();
    // Adding the position undoes the scrolling: a child 100 wide, designed at 250 and scrolled by
    // 30, now has Left 220, and 220 + 100 + 30 gives its true right edge, 350. The sums use 64
    // bits so that extreme bounds cannot overflow before they are cut to MaxRange.
    if (a == alNone || a == alLeft) h = std::max<int64_t>(h, int64_t{c->Left()} + c->Width() + FHorzScrollBar->FPosition);
    if (a == alNone || a == alTop) v = std::max<int64_t>(v, int64_t{c->Top()} + c->Height() + FVertScrollBar->FPosition);
  }
  // The fields are written directly because SetRange would call UpdateScrollBars, from which this
  // method is called.
  FHorzScrollBar->FRange = static_cast<int32_t>(std::min<int64_t>(h, TControlScrollBar::MaxRange));
  FVertScrollBar->FRange = static_cast<int32_t>(std::min<int64_t>(v, TControlScrollBar::MaxRange));
}

void TScrollingWinControl::UpdateBar(TControlScrollBar* bar) {
  int kind = bar->FKind == sbHorizontal ? SB_HORZ : SB_VERT;
  if (bar->IsScrollBarVisible()) {
    // The limit falls when the range shrinks or the client grows. At position 300 with a range of
    // 500, a client that grows from 200 to 350 lowers the limit to 150, and SetPosition moves the
    // children by the difference.
    if (bar->FPosition > bar->MaxPosition()) bar->SetPosition(bar->MaxPosition());
    // The native maximum is inclusive, hence the range less one. With a page of 200 and a maximum
    // of 499 the thumb can reach 499 - 200 + 1 = 300, the same limit as MaxPosition.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, bar->FRange - 1,
                  static_cast<UINT>(bar->ControlSize()), bar->FPosition, 0};
    SetScrollInfo(FHandle, kind, &si, TRUE);
  } else {
    // The whole area fits: it scrolls back to its origin and the bar goes.
    bar->SetPosition(0);
    // An empty range, 0 to 0, is what takes a standard bar off the window.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    SetScrollInfo(FHandle, kind, &si, TRUE);
  }
}

void TScrollingWinControl::UpdateScrollBars() {
  // Setting a bar can resize the client area, which lays out the children and leads back here
  // through AlignControls; the flag ends that circle. A form still loading has not got all its
  // children, so measuring waits until later.
  if (FUpdatingScrollBars || !FHandle || ComponentState().Contains(csLoading) ||
      ComponentState().Contains(csDestroying))
    return;
  FUpdatingScrollBars = true;
  try {
    if (FAutoScroll) CalcAutoRange();
    // Twice: a bar that appears narrows the client area along the other one.
    for (int pass = 0; pass < 2; ++pass) {
      // Take content of 200 by 150 in a client of 200 by 100, with bars 16 thick. The first pass
      // finds the width fitting and shows the vertical bar; that leaves 184 across, so the second
      // pass shows the horizontal bar too.
      UpdateBar(FHorzScrollBar);
      UpdateBar(FVertScrollBar);
    }
  } catch (...) {
    // Left set, the flag would turn every later update into a no-op.
    FUpdatingScrollBars = false;
    throw;
  }
  FUpdatingScrollBars = false;
}

SIZE TScrollingWinControl::ScrollBarsExtent() {
  if (!FHandle) return SIZE{0, 0};
  // Reads the styles the window really has, not what IsScrollBarVisible works out, because the
  // caller needs the space the bars take at this moment.
  const auto style = static_cast<DWORD>(GetWindowLong(FHandle, GWL_STYLE));
  return SIZE{(style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0,
              (style & WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0};
}

void TScrollingWinControl::AdjustClientRect(RECT& rect) {
  // Aligned children are laid out over the whole scrolled area.
  int32_t w = std::max<int32_t>(FHorzScrollBar->FRange, rect.right - rect.left);
  int32_t h = std::max<int32_t>(FVertScrollBar->FRange, rect.bottom - rect.top);
  if (!FHorzScrollBar->IsScrollBarVisible()) w = rect.right - rect.left;
  if (!FVertScrollBar->IsScrollBarVisible()) h = rect.bottom - rect.top;
  // With a client 200 wide, a range of 500 and a position of 30, the area runs from -30 to 470.
  // Without a visible bar the area keeps the client's size on that axis, whatever the range holds.
  rect = RECT{rect.left - FHorzScrollBar->FPosition, rect.top - FVertScrollBar->FPosition,
              rect.left - FHorzScrollBar->FPosition + w, rect.top - FVertScrollBar->FPosition + h};
}

// Lays out the children, brings the bars up to date and lays out a second time only if the client
// area or the scrolled area changed size. Both sizes are noted beforehand, since afterwards there
// would be nothing to compare with.
void TScrollingWinControl::AlignControls(TControl* control, RECT& rect) {
  RECT before = ClientRect();
  // The area the aligned children took: over the scrolled area the ranges of the last layout gave.
  RECT laidOver = before;
  AdjustClientRect(laidOver);
  inherited::AlignControls(control, rect);
  // The flag means that ScrollBy, UpdateScrollBars or the second layout below is already running
  // further up the stack; that caller finishes the work.
  if (FUpdatingScrollBars) return;
  UpdateScrollBars();
  // A bar that came or went changed the client area, or the ranges changed the scrolled area (anchored
  // children that shrank with the client no longer reach past it): the aligned children follow.
  RECT after = ClientRect();
  RECT layOver = after;
  AdjustClientRect(layOver);
  if (after.right != before.right || after.bottom != before.bottom ||
      layOver.right - layOver.left != laidOver.right - laidOver.left ||
      layOver.bottom - layOver.top != laidOver.bottom - laidOver.top) {
    // Keeps the second layout from starting a third: a nested call lays out its children and
    // returns at the test above.
    FUpdatingScrollBars = true;
    try {
      inherited::AlignControls(control, after);
    } catch (...) {
      FUpdatingScrollBars = false;
      throw;
    }
    FUpdatingScrollBars = false;
  }
}

void TScrollingWinControl::ScrollBy(int32_t dx, int32_t dy) {
  if (dx == 0 && dy == 0) return;
  // The earlier value is kept and put back, not simply cleared, because UpdateBar also gets here
  // through SetPosition with the flag already set. Clearing it would let the outer update be
  // re-entered.
  bool updating = FUpdatingScrollBars;
  FUpdatingScrollBars = true;
  // With alignment held back, moving one child does not lay out its siblings while half of them
  // are still at their old places.
  DisableAlign();
  try {
    for (TControl* c : FControls) c->SetBounds(c->Left() + dx, c->Top() + dy, c->Width(), c->Height());
    EnableAlign();
  } catch (...) {
    FUpdatingScrollBars = updating;
    throw;
  }
  FUpdatingScrollBars = updating;
  Invalidate();
}

void TScrollingWinControl::ScrollInView(TControl* control) {
  // The control's bounds are relative to its own parent, which may be nested several levels down,
  // so they are converted through screen coordinates to this control's client area.
  if (!control || control == this || !ContainsControl(control) || !control->Parent()) return;
  POINT tl = ScreenToClient(control->Parent()->ClientToScreen(POINT{control->Left(), control->Top()}));
  RECT r{tl.x, tl.y, tl.x + control->Width(), tl.y + control->Height()};
  // Scrolls by the least that shows the control. In a view of 200, one spanning 150 to 260 needs
  // min(60, 150) = 60. One spanning 50 to 400 does not fit, and min(200, 50) = 50 stops with its
  // start at the edge instead of pushing the start out of view.
  auto bring = [](TControlScrollBar* bar, int32_t lo, int32_t hi) {
    if (!bar->IsScrollBarVisible()) return;
    int32_t size = bar->ControlSize();
    if (lo < 0)
      bar->SetPosition(bar->Position() + lo);
    else if (hi > size)
      bar->SetPosition(bar->Position() + std::min(hi - size, lo));
  };
  bring(FHorzScrollBar, r.left, r.right);
  bring(FVertScrollBar, r.top, r.bottom);
}

void TScrollingWinControl::WMHScroll(TMessage& m) {
  // LParam is 0 for the window's own bar and holds a window handle when a separate scroll bar
  // control sent the message; the latter is passed on.
  if (m.LParam == 0) FHorzScrollBar->ScrollMessage(m);
  else DefaultHandler(m);
}

void TScrollingWinControl::WMVScroll(TMessage& m) {
  if (m.LParam == 0) FVertScrollBar->ScrollMessage(m);
  else DefaultHandler(m);
}

void TScrollingWinControl::CMFocusChanged(TMessage& m) {
  auto* c = reinterpret_cast<TWinControl*>(m.LParam);
  // LParam is the newly focused control, sent by TCustomForm::SetFocusedControl. Nested scrolling
  // containers each get their turn because the message is passed on afterwards.
  if (c && c != this && ContainsControl(c)) ScrollInView(c);
  inherited::CMFocusChanged(m);
}

bool TScrollingWinControl::DoMouseWheel(TShiftState shift, int32_t wheelDelta, POINT mousePos) {
  if (inherited::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
  // Shift turns the wheel sideways.
  TControlScrollBar* bar = shift.Contains(ssShift) ? FHorzScrollBar : FVertScrollBar;
  if (!bar->IsScrollBarVisible()) return false;
  // One notch is WHEEL_DELTA, 120, and moves three increments: 24 pixels with an increment of 8.
  // Multiplying before dividing keeps the fine steps of smooth wheels, so a delta of 40 still
  // gives 8. Turning the wheel away is positive and lowers the position.
  bar->SetPosition(bar->Position() - wheelDelta * 3 * bar->Increment() / WHEEL_DELTA);
  return true;
}

// ===================================================================================================
// TScrollBox

TScrollBox::TScrollBox(TComponent* AOwner) : TScrollingWinControl(AOwner) {
  FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  FWidth = 185;
  FHeight = 41;
}

void TScrollBox::SetBorderStyle(TBorderStyle v) {
  if (FBorderStyle == v) return;
  FBorderStyle = v;
  // The border is an extended style that CreateParams works out, so a change takes a new window.
  RecreateWnd();
}

void TScrollBox::CreateParams(TCreateParams& p) {
  inherited::CreateParams(p);
  if (FBorderStyle == bsSingle) p.ExStyle |= WS_EX_CLIENTEDGE;
}

// ===================================================================================================
// TCustomForm

// The defaults are set here, before a descendant's constructor body runs: a form built in code sets its
// size, colour and children there, and nothing afterwards may put them back.
TCustomForm::TCustomForm(TComponent* AOwner) : TScrollingWinControl(AOwner) {
  FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  FVisible = false;
  FColor = clBtnFace;
  FParentColor = false;
  FParentFont = false;
  FLeft = 0;
  FTop = 0;
  FWidth = 320;
  FHeight = 240;
  if (Screen) FPixelsPerInch = Screen->PixelsPerInch();
  FIcon->OnChange = [this](TObject*) { UpdateIcons(); };
}
// Clears FStreamed so that AfterConstruction does not look for a form resource and raise
// EResNotFound. It takes effect in time because AfterConstruction runs after the constructors.
TCustomForm::TCustomForm(TComponent* AOwner, int) : TCustomForm(AOwner) { FStreamed = false; }
namespace {
// The frame a top-level form was sized with before it had its window (its size less its client), for the
// styles it was worked out for. A window manager that comes in the meantime (one replacing another) draws
// another frame: the window is made with the client the form was given, under the frame of the day.
struct SizedFrame {
  DWORD style = 0, exStyle = 0;
  int32_t width = 0, height = 0;
};
// An entry is made by Loaded and taken out by the first CreateWnd or by the destructor. The key is
// the form's address, so an entry left behind could be mistaken for that of a later form at the
// same address.
std::unordered_map<const TCustomForm*, SizedFrame> gSizedFrames;
}  // namespace

TCustomForm::~TCustomForm() {
  FreeAndNil(FIcon);
  for (HICON& icon : FIconHandles) {
    if (icon) DestroyIcon(icon);
    icon = nullptr;
  }
  // The native icons belong to the form, not to its window, and are destroyed here with the last
  // reference to them.
  for (HICON icon : FIconSet) DestroyIcon(icon);
  FIconSet.clear();
  gSizedFrames.erase(this);
}

// The order matters: the form is put on Screen's list, its components are read, then OnCreate runs
// and can use them. Visibility is acted on last, so a form stored as visible has been through
// OnCreate by then.
void TCustomForm::AfterConstruction() {
  inherited::AfterConstruction();
  if (Screen) Screen->AddForm(this);
  // Only descendants have a description of their own to read; a plain TForm or TCustomForm starts
  // empty.
  if (FStreamed && ClassType() != TForm::StaticClass() && ClassType() != TCustomForm::StaticClass()) {
    FFormState.Include(fsCreating);
    try {
      if (!InitInheritedComponent(this, TForm::StaticClass()))
        throw EResNotFound("Resource " + ClassName() + " not found");
    } catch (...) {
      // The form never existed: take it off every list before the constructor's caller deletes it.
      FFormState.Exclude(fsCreating);
      if (Screen) Screen->RemoveForm(this);
      Destroying();
      DestroyComponents();
      // A control read before the failure may have made the form's window: its procedure must not
      // outlive the form it calls.
      DestroyHandle();
      if (Owner()) Owner()->RemoveComponent(this);
      throw;
    }
    FFormState.Exclude(fsCreating);
  }
  DoCreate();
  if (FVisible) UpdateControlState();
}

void TCustomForm::BeforeDestruction() {
  if (Screen) Screen->RemoveForm(this);
  // The menu may have moved to another form in the meantime, and must then keep that link.
  if (FMenu && FMenu->WindowForm() == this) FMenu->SetWindowForm(nullptr);
  if (!ComponentState().Contains(csDestroying)) Destroying();
  if (FVisible && FHandle) {
    FVisible = false;
    UpdateControlState();
  }
  // OnDestroy runs while the form's components still exist, after the form has left Screen's list
  // and its window has been hidden.
  DoDestroy();
  if (Application && Application->FMainForm == this) Application->FMainForm = nullptr;
  // The application must not keep the form's controls as the ones under the mouse or showing a hint:
  // the next idle pass would touch them after they are gone.
  if (Application) {
    // The test asks each control for its parent form, so it has to run while the controls are
    // still alive, before the inherited teardown.
    auto mine = [this](TControl* c) { return c == this || (c && GetParentForm(c) == this); };
    if (mine(Application->FHintControl)) Application->CancelHint();
    if (mine(Application->FMouseControl)) Application->FMouseControl = nullptr;
  }
  inherited::BeforeDestruction();
}

void TCustomForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}
void TCustomForm::DoDestroy() {
  if (OnDestroy) OnDestroy(this);
}
void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}
void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}
void TCustomForm::DoClose(TCloseAction& action) {
  if (OnClose) OnClose(this, action);
}
void TCustomForm::Activate() {
  if (OnActivate) OnActivate(this);
}
void TCustomForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}

void TCustomForm::SetBorderStyle(TBorderStyle v) {
  if (FBorderStyle == v) return;
  FBorderStyle = v;
  RecreateWnd();
}
void TCustomForm::SetBorderIcons(TBorderIcons v) {
  if (FBorderIcons == v) return;
  FBorderIcons = v;
  RecreateWnd();
}
void TCustomForm::SetFormStyle(TFormStyle v) {
  if (FFormStyle == v) return;
  FFormStyle = v;
  // Staying on top is a matter of z-order and can be changed on the living window, unlike the
  // border. Without a window the field is enough: CreateParams turns it into WS_EX_TOPMOST.
  if (FHandle)
    SetWindowPos(FHandle, v == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

TWindowState TCustomForm::WindowState() const {
  // Once there is a window, the user or the window manager can change its state without going
  // through SetWindowState, so the window is asked and the field is only the last state requested.
  if (FHandle) {
    if (IsIconic(FHandle)) return wsMinimized;
    if (IsZoomed(FHandle)) return wsMaximized;
    return wsNormal;
  }
  return FWindowState;
}

void TCustomForm::SetWindowState(TWindowState v) {
  // Kept even when nothing is shown now, because CMShowingChanged picks the show command from it.
  // ShowWindow on a hidden form would make it appear behind the back of Visible.
  FWindowState = v;
  if (FHandle && FShowing) {
    // wsNormal is the normal state even for a form minimised from the maximised one (a restore would
    // maximise it again).
    static const int cmds[] = {SW_SHOWNORMAL, SW_MINIMIZE, SW_SHOWMAXIMIZED};
    ShowWindow(FHandle, cmds[v]);
  }
}

void TCustomForm::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation != opRemove) return;
  // Goes through SetMenu rather than clearing the field, so that the space the bar took returns to
  // the client area. The pointers below are cleared to keep them from outliving their controls.
  if (component == FMenu) SetMenu(nullptr);
  if (component == FActiveControl) FActiveControl = nullptr;
  if (component == FFocusedControl) FFocusedControl = nullptr;
  if (component == FLastFocused) FLastFocused = nullptr;
}

void TCustomForm::SetMenu(TMainMenu* v) {
  if (FMenu == v) return;
  if (FMenu && FMenu->WindowForm() == this) FMenu->SetWindowForm(nullptr);
  FMenu = v;
  if (v) {
    // A menu shows on one form at a time.
    if (v->WindowForm() && v->WindowForm() != this) v->WindowForm()->SetMenu(nullptr);
    // Must come after the other form has let go. Were the link set first, the test above would
    // find this form already there and the other one would keep pointing to the menu.
    v->SetWindowForm(this);
    v->FreeNotification(this);
  }
  MenuBarChanged();
}

// ---- the menu bar ----------------------------------------------------------------------------------
// The bar lives in the non-client area: WM_NCCALCSIZE takes its height off the top of the client area,
// WM_NCPAINT draws it, WM_NCHITTEST reports it as HTMENU and a press there starts the bar's menu mode.

void TCustomForm::MenuBarChanged() {
  if (!FHandle || ComponentState().Contains(csDestroying)) return;
  RECT before;
  ::GetClientRect(FHandle, &before);
  // Nothing moves or changes size; SWP_FRAMECHANGED makes the window system send WM_NCCALCSIZE,
  // where the bar's height is taken off or given back.
  SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  RECT after;
  ::GetClientRect(FHandle, &after);
  // Replacing one menu with another leaves the client area as it was, so the children are laid out
  // only when a bar has come or gone.
  if (after.bottom != before.bottom || after.right != before.right) Realign();
  RedrawWindow(FHandle, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

RECT TCustomForm::MenuBarRect() {
  if (!FHandle || !HasMenuBar()) return RECT{0, 0, 0, 0};
  RECT wr, cr;
  GetWindowRect(FHandle, &wr);
  ::GetClientRect(FHandle, &cr);
  POINT o{0, 0};
  ::ClientToScreen(FHandle, &o);
  int32_t left = o.x - wr.left, top = o.y - wr.top;
  // In window coordinates, directly above the client area. With the client starting at (8, 50) in
  // the window and a bar 20 high, the bar runs from 30 to 50.
  return RECT{left, top - TMainMenu::BarHeight(), left + cr.right, top};
}

void TCustomForm::PaintMenuBar() {
  if (!FHandle || !HasMenuBar() || !IsWindowVisible(FHandle)) return;
  // The bar lies outside the client area, where an ordinary client device context cannot draw.
  HDC dc = GetWindowDC(FHandle);
  RECT r = MenuBarRect();
  FMenu->PaintBar(dc, r);
  ReleaseDC(FHandle, dc);
}

RECT TCustomForm::ClientRect() {
  if (FHandle && IsIconic(FHandle)) {
    // A minimised form keeps the client of the bounds it is restored to: the window's own (the icon's)
    // would lay the form out at a size it never shows.
    RECT frame{0, 0, 0, 0};
    // Adjusting an empty rectangle leaves just the frame's thickness. If it comes to 16 by 38 with
    // a bar of 20, a form of 320 by 240 has a client of 304 by 182. WS_MINIMIZE is masked out so
    // that the frame is that of the restored window.
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLong(FHandle, GWL_STYLE)) & ~WS_MINIMIZE, FALSE,
                       static_cast<DWORD>(GetWindowLong(FHandle, GWL_EXSTYLE)));
    int32_t bar = HasMenuBar() ? TMainMenu::BarHeight() : 0;
    return RECT{0, 0, std::max<int32_t>(0, FWidth - (frame.right - frame.left)),
                std::max<int32_t>(0, FHeight - (frame.bottom - frame.top) - bar)};
  }
  RECT r = inherited::ClientRect();
  // Only without a window: once there is one, WMNCCalcSize has already taken the bar off, and
  // doing it here as well would count it twice.
  if (!FHandle && HasMenuBar()) r.bottom = std::max<int32_t>(0, r.bottom - TMainMenu::BarHeight());
  return r;
}

POINT TCustomForm::ClientOrigin() {
  POINT p = inherited::ClientOrigin();
  if (!FHandle && HasMenuBar()) p.y += TMainMenu::BarHeight();
  return p;
}

void TCustomForm::WMNCCalcSize(TMessage& m) {
  // The default handler takes off the frame first; the bar then comes off what is left. The
  // minimum keeps the rectangle from turning over when the window is lower than the bar.
  DefaultHandler(m);
  if (!HasMenuBar() || !m.LParam) return;
  RECT* r = reinterpret_cast<RECT*>(m.LParam);  // rgrc[0] when wParam is TRUE: the same address
  r->top = std::min<LONG>(r->bottom, r->top + TMainMenu::BarHeight());
}

void TCustomForm::WMNCPaint(TMessage& m) {
  DefaultHandler(m);
  PaintMenuBar();
}

void TCustomForm::WMNCActivate(TMessage& m) {
  DefaultHandler(m);
  // Drawn again after the default handling, which may repaint the frame around it.
  PaintMenuBar();
}

void TCustomForm::WMNCHitTest(TMessage& m) {
  DefaultHandler(m);
  if (!HasMenuBar() || !FHandle) return;
  RECT wr;
  GetWindowRect(FHandle, &wr);
  // The message carries screen coordinates, signed because a monitor can lie left of or above the
  // main one. MenuBarRect is in window coordinates, so the window's corner is subtracted.
  POINT p{GET_X_LPARAM(m.LParam) - wr.left, GET_Y_LPARAM(m.LParam) - wr.top};
  RECT bar = MenuBarRect();
  if (PtInRect(&bar, p)) m.Result = HTMENU;
}

void TCustomForm::WMNCLButtonDown(TMessage& m) {
  if (m.WParam == static_cast<WPARAM>(HTMENU) && HasMenuBar()) {
    RECT wr;
    GetWindowRect(FHandle, &wr);
    RECT bar = MenuBarRect();
    POINT p{GET_X_LPARAM(m.LParam) - wr.left - bar.left, GET_Y_LPARAM(m.LParam) - wr.top - bar.top};
    int32_t i = FMenu->BarItemAt(p);
    // A press on the empty part of the bar gives -1 and opens nothing, yet still counts as
    // handled.
    if (i >= 0) FMenu->TrackBar(i, true, false);
    m.Result = 0;
    return;
  }
  DefaultHandler(m);
}

// The form's constraints bound the sizes the window may be given from outside (a drag of its border, the
// window manager): the least and greatest sizes the window reports.
void TCustomForm::WMGetMinMaxInfo(TMessage& m) {
  DefaultHandler(m);
  auto* info = reinterpret_cast<MINMAXINFO*>(m.LParam);
  if (!info) return;
  TSizeConstraints* c = Constraints();
  if (c->MinWidth() > 0) info->ptMinTrackSize.x = c->MinWidth();
  if (c->MinHeight() > 0) info->ptMinTrackSize.y = c->MinHeight();
  // A limit of 0 means none. A greatest size below the least is raised to it: a minimum of 300
  // with a maximum of 200 gives 300 for both, so the window never gets a contradictory pair.
  if (c->MaxWidth() > 0) info->ptMaxTrackSize.x = std::max<int32_t>(c->MaxWidth(), info->ptMinTrackSize.x);
  if (c->MaxHeight() > 0) info->ptMaxTrackSize.y = std::max<int32_t>(c->MaxHeight(), info->ptMinTrackSize.y);
}

void TCustomForm::SetClientWidthProp(int32_t v) {
  // While the form is read its border style and icons may still be to come, so the frame's size is
  // unknown. The value waits in the field until Loaded; -1 there means none was stored.
  if (ComponentState().Contains(csReading))
    FClientWidth = v;
  else
    SetClientWidth(v);
}
void TCustomForm::SetClientHeightProp(int32_t v) {
  if (ComponentState().Contains(csReading))
    FClientHeight = v;
  else
    SetClientHeight(v);
}

void TCustomForm::ReadState(TReader* reader) {
  // Children arrive one at a time, and aligning after each would place them against siblings not
  // yet read. The count has to be given back on both ways out, or the form would stay without
  // layout.
  DisableAlign();
  try {
    inherited::ReadState(reader);
  } catch (...) {
    EnableAlign();
    throw;
  }
  EnableAlign();
}

void TCustomForm::GetChildren(TGetChildProc proc, TComponent* root) {
  inherited::GetChildren(proc, root);
  // Components without a parent control, such as timers and menus, are listed only when the form
  // itself is the root, so that a form nested in something else does not add them a second time.
  if (root != this) return;
  for (int32_t i = 0; i < ComponentCount(); ++i)
    if (TComponent* c = Components(i); !c->HasParent()) proc(c);
}

void TCustomForm::Loaded() {
  // The stored client size is applied once the frame (border style, icons) is known.
  TComponent::Loaded();
  // The stored size covers the area including the scroll bars, while SetClientWidth sets what is
  // left beside them. A stored 400 with a vertical bar of 16 therefore asks for 384 and gives the
  // same outer width.
  const SIZE bars = ScrollBarsExtent();
  if (FClientWidth >= 0) SetClientWidth(FClientWidth - bars.cx);
  if (FClientHeight >= 0) SetClientHeight(FClientHeight - bars.cy);
  FClientWidth = FClientHeight = -1;
  Realign();
  // Runs after the client size is final and the aligned children are in place, so that the anchors
  // are measured against that layout.
  ResetAnchorsOfChildren();
  if (!FHandle && !Parent()) {
    TCreateParams p;
    CreateParams(p);
    const RECT client = ClientRect();
    // The form's size less its client is the frame reckoned now. CreateWnd compares it, for the
    // same styles, with the frame at the time the window is made.
    gSizedFrames[this] = SizedFrame{p.Style, p.ExStyle, FWidth - client.right, FHeight - client.bottom};
  }
}

void TCustomForm::CreateParams(TCreateParams& p) {
  inherited::CreateParams(p);
  if (Parent()) {
    // A form placed on another control is a child window of it, framed by its border style alone.
    p.Style |= WS_CLIPCHILDREN;
    if (FBorderStyle == bsSingle || FBorderStyle == bsDialog) p.Style |= WS_BORDER;
    if (FBorderStyle == bsSizeable || FBorderStyle == bsSizeToolWin) p.Style |= WS_THICKFRAME;
    p.WindowClass.hbrBackground = nullptr;
    return;
  }
  // The inherited parameters describe a child control; a top-level form drops those styles.
  p.Style &= ~(WS_CHILD | WS_CLIPSIBLINGS);
  p.Style |= WS_CLIPCHILDREN;
  p.WndParent = DefaultOwnerWindow();
  TBorderIcons icons = FBorderIcons;
  switch (FBorderStyle) {
    case bsNone: p.Style |= WS_POPUP; icons = {}; break;
    case bsSingle: p.Style |= WS_CAPTION | WS_BORDER; break;
    case bsSizeable: p.Style |= WS_CAPTION | WS_THICKFRAME; break;
    case bsDialog:
      p.Style |= WS_POPUP | WS_CAPTION;
      p.ExStyle |= WS_EX_DLGMODALFRAME;
      // The product of two sets is what they have in common: the default icons on a dialog leave
      // just the system menu, without minimise and maximise buttons. FBorderIcons itself stays
      // unchanged, so going back to another border style restores them.
      icons = icons * TBorderIcons{biSystemMenu, biHelp};
      break;
    case bsToolWindow:
      p.Style |= WS_CAPTION;
      p.ExStyle |= WS_EX_TOOLWINDOW;
      icons = icons * TBorderIcons{biSystemMenu};
      break;
    case bsSizeToolWin:
      p.Style |= WS_CAPTION | WS_THICKFRAME;
      p.ExStyle |= WS_EX_TOOLWINDOW;
      icons = icons * TBorderIcons{biSystemMenu};
      break;
  }
  if (icons.Contains(biSystemMenu)) p.Style |= WS_SYSMENU;
  if (icons.Contains(biMinimize)) p.Style |= WS_MINIMIZEBOX;
  if (icons.Contains(biMaximize)) p.Style |= WS_MAXIMIZEBOX;
  if (FFormStyle == fsStayOnTop) p.ExStyle |= WS_EX_TOPMOST;
  if (FPosition == poDefault || FPosition == poDefaultPosOnly) p.X = p.Y = CW_USEDEFAULT;
  // Without a class brush the window system does not fill the background itself.
  p.WindowClass.hbrBackground = nullptr;
}

void TCustomForm::CreateWnd() {
  if (auto it = gSizedFrames.find(this); it != gSizedFrames.end()) {
    // Copied and erased before anything else runs, since the reference would not survive the
    // erase. The correction is thus made once, and a window created again keeps its size.
    const SizedFrame sized = it->second;
    gSizedFrames.erase(it);
    TCreateParams p;
    CreateParams(p);
    const RECT client = ClientRect();  // with the frame of the day
    const int32_t width = FWidth - client.right, height = FHeight - client.bottom;
    // Different styles mean the border was changed in between, and then the size stays as set.
    // Otherwise the client is kept: a form 320 wide reckoned with a frame of 16, now framed with
    // 10, becomes 320 - 16 + 10 = 314, and the client stays 304.
    if (!Parent() && p.Style == sized.style && p.ExStyle == sized.exStyle && client.right > 0 && client.bottom > 0 &&
        (width != sized.width || height != sized.height))
      SetBounds(FLeft, FTop, ClampWindowSize(int64_t{FWidth} - sized.width + width),
                ClampWindowSize(int64_t{FHeight} - sized.height + height));
  }
  inherited::CreateWnd();
  UpdateIcons();
}

void TCustomForm::UpdateIcons() {
  if (!FHandle || Parent() || ComponentState().Contains(csDestroying)) return;
  // The form's own icon comes first, then the application's. With neither, null handles are sent
  // below, which takes the icons off the window.
  TIcon* source = FIcon && !FIcon->Empty() ? FIcon : Application ? Application->Icon() : nullptr;
  HICON made[2] = {nullptr, nullptr};
  if (source && !source->Empty()) {
    // The image nearest to each of the window system's two icon sizes.
    const SIZE sizes[2] = {{GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON)},
                           {GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)}};
    for (int kind = 0; kind < 2; ++kind) {
      TIcon* picked = New<TIcon>();
      try {
        picked->Assign(source);
        picked->SetSize(sizes[kind].cx, sizes[kind].cy);
        // Ownership of the handle passes from the temporary icon to this method, so it outlives
        // the Free below and must be destroyed on each way out that does not store it.
        made[kind] = picked->ReleaseHandle();
      } catch (...) {
        picked->Free();
        if (made[0]) DestroyIcon(made[0]);
        throw;
      }
      picked->Free();
    }
  }
  for (int kind = 0; kind < 2; ++kind) {
    // The new icon is given to the window before the old one is destroyed, so the window does not
    // refer to a dead handle in between. The set further down follows the same order.
    SendMessage(FHandle, WM_SETICON, kind == 0 ? ICON_SMALL : ICON_BIG, reinterpret_cast<LPARAM>(made[kind]));
    if (FIconHandles[kind]) DestroyIcon(FIconHandles[kind]);
    FIconHandles[kind] = made[kind];
  }
  // Every other size the icon comes in goes to the window system too, which shows the one nearest to what
  // it draws (a window switcher's large icon is no 32-pixel image blown up).
  std::vector<HICON> set;
  if (source && !source->Empty()) {
    std::vector<SIZE> sizes;
    for (int32_t i = 0; i < source->ImageCount(); ++i) {
      const SIZE size = source->ImageSize(i);
      // An icon may hold the same size in several colour depths; one of each size is enough.
      if (size.cx <= 0 || size.cy <= 0 ||
          std::any_of(sizes.begin(), sizes.end(), [&](const SIZE& s) { return s.cx == size.cx && s.cy == size.cy; }))
        continue;
      sizes.push_back(size);
      TIcon* picked = New<TIcon>();
      try {
        picked->Assign(source);
        picked->SetSize(size.cx, size.cy);
        if (HICON icon = picked->ReleaseHandle()) set.push_back(icon);
      } catch (...) {
        picked->Free();
        for (HICON icon : set) DestroyIcon(icon);
        throw;
      }
      picked->Free();
    }
  }
  winapi::SetWindowIconSet(FHandle, set.data(), static_cast<int>(set.size()));
  for (HICON icon : FIconSet) DestroyIcon(icon);
  FIconSet = std::move(set);
}

namespace {
// The forms whose modal loops run, the innermost last.
std::vector<TCustomForm*> gModalForms;
}  // namespace

// A form belongs to the innermost form whose modal loop runs: a window shown while a modal window is up
// (a message box over a dialog, a dialog's own dialog) is that window's, which the window manager then
// keeps above it and minimises and restores with it. Otherwise it belongs to the application's main form,
// which belongs to none; nor does a form become the modal form's that the modal form itself belongs to.
HWND TCustomForm::DefaultOwnerWindow() {
  // Before the application has its main form, the form made may be that one, which belongs to none.
  if (!Application || !Application->MainForm() || Application->MainForm() == this) return nullptr;
  for (auto it = gModalForms.rbegin(); it != gModalForms.rend(); ++it) {
    TCustomForm* modal = *it;
    // The form cannot own itself, and one that is hidden or has no window yet is no use as an
    // owner.
    if (modal == this || !modal->HandleAllocated() || !IsWindowVisible(modal->FHandle)) continue;
    bool ownsModal = false;
    // Climbs the modal window's chain of owners. If this form is in it, making the modal window
    // its owner would close a circle, so the next modal form outwards is tried.
    for (HWND o = GetWindow(modal->FHandle, GW_OWNER); o && FHandle && !ownsModal; o = GetWindow(o, GW_OWNER))
      ownsModal = o == FHandle;
    if (!ownsModal) return modal->FHandle;
  }
  TCustomForm* main = Application->MainForm();
  return main->HandleAllocated() ? main->Handle() : nullptr;
}

// A form made before it is shown (most dialogs are made with the program) takes the owner it would be made
// with now: the modal window up at this moment, if any.
void TCustomForm::UpdateOwnerWindow() {
  if (!FHandle || Parent() || ParentWindow()) return;
  // CreateParams is asked again rather than DefaultOwnerWindow, so that an owner chosen in a
  // descendant's override is respected.
  TCreateParams p;
  CreateParams(p);
  if (p.WndParent != FHandle && GetWindow(FHandle, GW_OWNER) != p.WndParent)
    SetWindowLongPtr(FHandle, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(p.WndParent));
}

void TCustomForm::SetActiveControl(TWinControl* v) {
  if (FActiveControl == v) return;
  if (v && !ComponentState().Contains(csLoading)) {
    // The ability to take the focus is checked only while the form shows, so a control can be
    // chosen before the form appears. While loading nothing is checked, since the control may not
    // have its parent yet.
    if (v == this || GetParentForm(v) != this || (FShowing && !v->CanFocus()))
      throw EInvalidOperation("Cannot focus a disabled or invisible window");
  }
  FActiveControl = v;
  // Only the active form moves the real focus. For the others the field is a wish that SetActive
  // carries out on activation.
  if (!ComponentState().Contains(csLoading) && FActive && FHandle) {
    ::SetFocus(v ? v->Handle() : FHandle);
  }
}

void TCustomForm::FocusControl(TWinControl* control) {
  // Noted beforehand because SetActiveControl can itself move the focus on an active form.
  bool wasActive = FActive;
  SetActiveControl(control);
  if (!wasActive) SetFocus();
}

void TCustomForm::SetFocus() {
  if (!FActive || !FHandle || GetFocus() == nullptr) {
    if (!FVisible || !FEnabled) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    HWND target = FActiveControl ? FActiveControl->Handle() : Handle();
    ::SetFocus(target);
  }
}

// Records the focus, tells the old and the new form about the change, then sends CM_EXIT and
// CM_ENTER to the controls being left and entered. From an edit in one panel to an edit in
// another, the order is: old edit, old panel, new panel, new edit. Parents shared by both get
// neither.
bool TCustomForm::SetFocusedControl(TWinControl* control) {
  if (ComponentState().Contains(csDestroying)) return false;
  if (control != this) FActiveControl = control;
  FFocusedControl = control;
  if (Screen) {
    // Read before SetFocusedForm overwrites it; the old form is told first, then this one.
    TCustomForm* old = Screen->FActiveForm;
    Screen->SetFocusedForm(this, control);
    if (old != this) {
      if (old) old->Perform(CM_DEACTIVATE);
      Perform(CM_ACTIVATE);
    }
  }
  if (FLastFocused != control) {
    TWinControl* last = FLastFocused;
    while (last && !last->ContainsControl(control)) {
      // Taken before CM_EXIT is sent, since the handler may change the control's place in the
      // tree.
      TWinControl* parent = last->Parent();
      last->Perform(CM_EXIT);
      last = parent;
    }
    std::vector<TWinControl*> chain;
    for (TWinControl* c = control; c && c != last && c != this; c = c->Parent()) chain.push_back(c);
    // Stored before the CM_ENTER messages, so that a handler which moves the focus again starts
    // from the new control and not from the one already left.
    FLastFocused = control;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->Perform(CM_ENTER);
  }
  Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(control));
  return true;
}

// Called for a control that is going away or can no longer hold the focus. On removal the record
// moves up to the parent, so that CM_EXIT still reaches the remaining containers; the form itself
// is never kept as the last one focused.
void TCustomForm::DefocusControl(TWinControl* control, bool removing) {
  if (removing && control->ContainsControl(FFocusedControl)) FFocusedControl = control->Parent();
  if (control->ContainsControl(FLastFocused)) {
    TWinControl* p = control->Parent();
    FLastFocused = (removing && p != this) ? p : nullptr;
  }
  if (control->ContainsControl(FActiveControl)) {
    FActiveControl = nullptr;
    if (FHandle && !removing && FActive) ::SetFocus(FHandle);
  }
  if (Screen && control->ContainsControl(Screen->FActiveControl)) Screen->FActiveControl = nullptr;
}

void TCustomForm::SendCancelMode(TControl* sender) {
  if (FActive && FActiveControl) FActiveControl->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(sender));
}

// The main menu is asked first, then popup menus, then action lists, and the first to accept ends
// the search. A shortcut present in several of them therefore goes to the main menu.
bool TCustomForm::IsShortCut(TMessage& m) {
  if (FMenu && FMenu->IsShortCut(m)) return true;
  // The popup menus of the form's components answer their shortcuts too.
  for (int32_t i = 0; i < ComponentCount(); ++i)
    if (auto* pm = dynamic_cast<TPopupMenu*>(Components(i)))
      if (pm->IsShortCut(m)) return true;
  for (int32_t i = 0; i < ComponentCount(); ++i)
    if (auto* al = dynamic_cast<TActionList*>(Components(i)))
      if (al->IsShortCut(m)) return true;
  return false;
}

void TCustomForm::ShowControlChain(TControl*) { SetVisible(true); }

void TCustomForm::Show() {
  SetVisible(true);
  // A form that is already visible would not react to SetVisible; raising the window makes Show
  // bring it to the front all the same.
  if (FHandle) BringWindowToTop(FHandle);
}

void TCustomForm::Hide() { SetVisible(false); }

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::Close() {
  // A modal form is closed by its own loop: the result ends the wait, and CloseModal then asks
  // CloseQuery and OnClose. Going on here would ask both twice.
  if (FFormState.Contains(fsModal)) {
    FModalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone) return;
  // For the main form, whatever OnClose chooses except caNone ends the program; the branches below
  // are for the other forms.
  if (Application && Application->MainForm() == this) {
    Application->Terminate();
  } else if (action == caHide) {
    Hide();
  } else if (action == caMinimize) {
    SetWindowState(wsMinimized);
  } else {
    Release();
  }
}

void TCustomForm::CloseModal() {
  TCloseAction action = caNone;
  if (CloseQuery()) {
    action = caHide;
    DoClose(action);
  }
  switch (action) {
    // Reached when CloseQuery refused or OnClose chose caNone. Clearing the result keeps the loop
    // in ShowModal going, as if no button had been pressed.
    case caNone: FModalResult = mrNone; break;
    case caFree: Release(); break;
    default: break;
  }
}

TModalResult TCustomForm::ShowModal() {
  CancelDrag();
  if (FVisible || !FEnabled || FFormState.Contains(fsModal) || FFormStyle == fsMDIChild)
    throw EInvalidOperation("Cannot make a visible window modal");
  // A control holding the mouse would go on receiving it after its window is disabled, so it is
  // told to stop before the capture is released.
  if (HWND cap = GetCapture()) {
    SendMessage(cap, WM_CANCELMODE, 0, 0);
    ReleaseCapture();
  }
  FFormState.Include(fsModal);
  gModalForms.push_back(this);
  HWND activeWindow = GetActiveWindow();
  // Every other top-level window of ours is disabled while the modal form runs.
  std::vector<HWND> disabled;
  if (Screen)
    for (TCustomForm* f : Screen->FForms)
      if (f != this && f->HandleAllocated() && IsWindowEnabled(f->FHandle) && IsWindowVisible(f->FHandle)) {
        // Only windows that were enabled are noted, so nested dialogs undo no more than their own
        // work. If dialog A disabled the main form and then shows B, B disables and later enables
        // A, while the main form stays disabled until A ends.
        EnableWindow(f->FHandle, FALSE);
        disabled.push_back(f->FHandle);
      }
  auto restore = [&] {
    // Windows are enabled before the former one is activated, because a disabled window cannot
    // take the activation. Handlers may have destroyed some of them meanwhile, hence the IsWindow
    // tests.
    for (HWND h : disabled)
      if (IsWindow(h)) EnableWindow(h, TRUE);
    if (activeWindow && IsWindow(activeWindow)) SetActiveWindow(activeWindow);
    FFormState.Exclude(fsModal);
    gModalForms.erase(std::remove(gModalForms.begin(), gModalForms.end(), this), gModalForms.end());
  };
  TModalResult result = mrNone;
  try {
    Show();
    try {
      FModalResult = mrNone;
      do {
        // An exception in a handler is reported and the dialog goes on; only what HandleException
        // itself throws leaves the loop.
        try {
          Application->HandleMessage();
        } catch (...) {
          Application->HandleException(this);
        }
        // Termination wins over any chosen result and skips CloseModal, so nobody can refuse and
        // keep the program alive.
        if (Application->Terminated())
          FModalResult = mrCancel;
        else if (FModalResult != mrNone)
          CloseModal();
      } while (FModalResult == mrNone);
      result = FModalResult;
    } catch (...) {
      Hide();
      throw;
    }
    Hide();
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return result;
}

void TCustomForm::Release() {
  // Posted rather than freed on the spot, so that the form's event handler calling this can finish
  // before CMRelease deletes the form.
  PostMessage(Handle(), CM_RELEASE, 0, 0);
}

void TCustomForm::CMRelease(TMessage&) { Free(); }

void TCustomForm::WMClose(TMessage&) { Close(); }

void TCustomForm::WMActivate(TMessage& m) {
  DefaultHandler(m);
  SetActive(LOWORD(m.WParam) != WA_INACTIVE);
}

void TCustomForm::WMSetFocus(TMessage& m) { DefaultHandler(m); }

void TCustomForm::SetActive(bool v) {
  FActive = v;
  if (!v) return;
  // On the first activation nobody has chosen a control yet, so the search starts from the
  // beginning. If the control found cannot take the focus, the form's own window gets it and keys
  // still arrive.
  if (!FActiveControl) FActiveControl = FindNextControl(nullptr, true, true, false);
  if (FActiveControl && FActiveControl->CanFocus())
    ::SetFocus(FActiveControl->Handle());
  else
    ::SetFocus(FHandle);
}

void TCustomForm::CMActivate(TMessage&) {
  FFormState.Include(fsActivated);
  Activate();
}
void TCustomForm::CMDeactivate(TMessage&) { Deactivate(); }

void TCustomForm::CMDialogKey(TMessage& m) {
  // GetKeyState is negative while a key is down, so the test means Alt is up. Below, Tab works
  // only without Ctrl, and Shift turns its direction.
  if (GetKeyState(VK_MENU) >= 0) {
    switch (m.WParam) {
      case VK_TAB:
        if (GetKeyState(VK_CONTROL) >= 0) {
          SelectNext(FActiveControl, GetKeyState(VK_SHIFT) >= 0, true);
          m.Result = 1;
          return;
        }
        break;
      case VK_LEFT:
      case VK_RIGHT:
      case VK_UP:
      case VK_DOWN:
        // Arrow keys move among the active control's siblings, not through the whole form as Tab
        // does.
        if (FActiveControl && FActiveControl->Parent()) {
          FActiveControl->Parent()->SelectNext(FActiveControl, m.WParam == VK_RIGHT || m.WParam == VK_DOWN, false);
          m.Result = 1;
        }
        return;
    }
  }
  inherited::CMDialogKey(m);
}

void TCustomForm::CMVisibleChanged(TMessage& m) { inherited::CMVisibleChanged(m); }

void TCustomForm::CMShowingChanged(TMessage&) {
  if (FShowing) {
    // OnShow runs before the placement below, so a size or Position set there still counts.
    DoShow();
    // Position applies when the form first appears.
    int32_t left = FLeft, top = FTop;
    RECT work = Screen ? Screen->WorkAreaRect() : RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    TCustomForm* center = nullptr;
    switch (FPosition) {
      case poScreenCenter:
      case poDesktopCenter:
        // On a work area from 0 to 1920 a form 320 wide gets (1920 - 320) / 2 = 800.
        left = work.left + (work.right - work.left - FWidth) / 2;
        top = work.top + (work.bottom - work.top - FHeight) / 2;
        break;
      case poMainFormCenter:
        center = Application ? Application->MainForm() : nullptr;
        break;
      case poOwnerFormCenter:
        center = dynamic_cast<TCustomForm*>(Owner());
        if (!center && Application) center = Application->MainForm();
        break;
      default:
        break;
    }
    if (center && center != this) {
      left = center->Left() + (center->Width() - FWidth) / 2;
      top = center->Top() + (center->Height() - FHeight) / 2;
    }
    if (FPosition != poDesigned && FPosition != poDefault && FPosition != poDefaultPosOnly) {
      // Keeps a computed place inside the work area. The outer maximum wins for a form that is too
      // large: 2000 wide on 1920 gives min(left, -80), then 0, so the top left corner with the
      // caption remains in reach.
      left = std::max<int32_t>(work.left, std::min<int32_t>(left, work.right - FWidth));
      top = std::max<int32_t>(work.top, std::min<int32_t>(top, work.bottom - FHeight));
      SetBounds(left, top, FWidth, FHeight);
      // The placement is used up: shown again, the form stays where the user moved it.
      FPosition = poDesigned;
    }
    // Done before ShowWindow, so that the window appears with the right owner from the start.
    UpdateOwnerWindow();
    static const int cmds[] = {SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED};
    ShowWindow(FHandle, cmds[FWindowState]);
    FFormState.Include(fsVisible);
  } else {
    DoHide();
    // The global record is cleared before CM_DEACTIVATE is sent, so handlers no longer see this
    // form as the active one.
    if (Screen && Screen->FActiveForm == this) {
      Screen->FActiveForm = nullptr;
      Screen->FActiveControl = nullptr;
      Perform(CM_DEACTIVATE);
    }
    ShowWindow(FHandle, SW_HIDE);
    FActive = false;
    FFormState.Exclude(fsVisible);
  }
}

// ===================================================================================================
// TApplication

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {
  winapi::SetExceptionHandler(&TApplication::ExceptionHandlerThunk, this);
}

TApplication::~TApplication() { FreeAndNil(FIcon); }

TIcon* TApplication::Icon() {
  if (!FIcon) {
    FIcon = New<TIcon>();
    // The forms without an icon of their own show the application's.
    FIcon->OnChange = [](TObject*) {
      if (Screen)
        for (TCustomForm* f : Screen->FForms) f->UpdateIcons();
    };
  }
  return FIcon;
}

void TApplication::BeforeDestruction() {
  if (FHintWindow) FreeAndNil(FHintWindow);
  inherited::BeforeDestruction();
}

// Has to be called while an exception is being handled, because HandleException rethrows the
// current one to learn its type.
void TApplication::ExceptionHandlerThunk(void* context) { static_cast<TApplication*>(context)->HandleException(nullptr); }

void TApplication::Initialize() { winapi::SetExceptionHandler(&TApplication::ExceptionHandlerThunk, this); }

void TApplication::CreateForm(TFormClass formClass, void* reference) {
  // The reference is set before the form's own creation code runs, as the program's forms expect.
  auto** ref = static_cast<TComponent**>(reference);
  TComponent* instance = CreateAs<TComponent>(formClass, this);
  if (ref) *ref = instance;
  // The first form created becomes the main form. The field is set only after construction, so
  // while that form is being made DefaultOwnerWindow finds no main form and gives it no owner.
  if (!FMainForm)
    if (auto* f = dynamic_cast<TCustomForm*>(instance)) FMainForm = f;
}

void TApplication::Run() {
  FRunning = true;
  winapi::SetExceptionHandler(&TApplication::ExceptionHandlerThunk, this);
  try {
    if (FMainForm) FMainForm->SetVisible(true);
  } catch (...) {
    HandleException(this);
  }
  while (!FTerminated) {
    // The try stands inside the loop: a failed handler costs one message, not the program.
    try {
      HandleMessage();
    } catch (...) {
      HandleException(this);
    }
  }
  FRunning = false;
}

void TApplication::Terminate() {
  if (FTerminated) return;
  FTerminated = true;
  // The flag alone would not be noticed while Idle sits in WaitMessage; the quit message wakes it,
  // and nested modal loops see the flag.
  PostQuitMessage(0);
}

bool TApplication::IsKeyMsg(MSG& msg) {
  if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) return false;
  if (::Dragging() && msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
    CancelDrag();
    return true;
  }
  HWND h = GetCapture();
  // Keys go to the control that holds the mouse capture, if it is one of ours. Otherwise the
  // search climbs from the message's window to the nearest one that belongs to a control.
  if (!h || !TWinControl::FindControl(h)) {
    h = msg.hwnd;
    while (h && !TWinControl::FindControl(h)) h = GetParent(h);
  }
  TWinControl* c = h ? TWinControl::FindControl(h) : nullptr;
  if (!c) return false;
  // The control sees the key as a CN_ notification before it is dispatched. A nonzero answer means
  // it was used up, and ProcessMessage then neither translates nor dispatches it.
  return c->Perform(CN_BASE + msg.message, msg.wParam, msg.lParam) != 0;
}

// Always returns false: a key or click takes the hint away but still reaches its target.
bool TApplication::IsHintMsg(MSG& msg) {
  if (FHintWindow && FHintWindow->IsHintVisible() &&
      ((msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) || msg.message == WM_LBUTTONDOWN ||
       msg.message == WM_RBUTTONDOWN || msg.message == WM_ACTIVATE))
    CancelHint();
  return false;
}

bool TApplication::IsMenuKey(MSG& msg) {
  // A click while Alt is down makes its release no longer "Alt alone".
  if (msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN || msg.message == WM_MBUTTONDOWN ||
      msg.message == WM_NCLBUTTONDOWN || msg.message == WM_NCRBUTTONDOWN)
    FMenuAltAlone = false;
  if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) return false;
  bool altAlone = FMenuAltAlone;
  // Bit 30 of LParam is set for auto-repeat. A fresh press of Alt sets the flag, its repeats leave
  // it as it was, and any other key clears it. Alt, F, then letting go of Alt therefore does not
  // open the bar.
  if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN)
    FMenuAltAlone = msg.wParam == VK_MENU && !(msg.lParam & (1 << 30)) ? true : (msg.wParam == VK_MENU && FMenuAltAlone);
  if (msg.message != WM_SYSKEYUP && msg.message != WM_SYSKEYDOWN && msg.message != WM_SYSCHAR) return false;
  // The form the key is for: the one of the window, else the active one.
  TCustomForm* form = nullptr;
  for (HWND h = msg.hwnd; h && !form; h = GetParent(h))
    if (TWinControl* c = TWinControl::FindControl(h)) form = GetParentForm(c);
  if (!form && Screen) form = Screen->ActiveForm();
  if (!form || !form->HasMenuBar() || !form->HandleAllocated() || !form->Enabled()) return false;
  TMainMenu* menu = form->Menu();
  switch (msg.message) {
    case WM_SYSKEYUP:
      // Tests the copy made before this message touched the flag, and wants Shift and Ctrl up,
      // since those combinations have other uses.
      if (msg.wParam == VK_MENU && altAlone && GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0) {
        FMenuAltAlone = false;
        menu->TrackBar(0, false, true);
        return true;
      }
      return false;
    case WM_SYSKEYDOWN:
      if (msg.wParam == VK_F10 && GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0) {
        menu->TrackBar(0, false, true);
        return true;
      }
      return false;
    case WM_SYSCHAR: {
      // Alt+letter: the menu's accelerators come before the dialog characters of the controls.
      int32_t i = menu->FindBarHotkey(UnicodeToUpper(static_cast<char32_t>(msg.wParam)));
      if (i < 0) return false;
      menu->TrackBar(i, true, true);
      return true;
    }
    default: return false;
  }
}

// Returns whether a message was taken from the queue, WM_QUIT included, so a false result means
// that the queue is empty.
bool TApplication::ProcessMessage(MSG& msg) {
  if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (msg.message == WM_QUIT) {
    FTerminated = true;
    return true;
  }
  bool handled = false;
  if (OnMessage) OnMessage(msg, handled);
  // A message OnMessage has handled skips the menu and key filters and the dispatch, but IsHintMsg
  // below still sees it, so the hint goes away in either case.
  if (!handled && IsMenuKey(msg)) return true;
  if (!IsHintMsg(msg) && !handled && !IsKeyMsg(msg)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return true;
}

void TApplication::ProcessMessages() {
  MSG msg;
  while (ProcessMessage(msg)) {
  }
}

void TApplication::HandleMessage() {
  MSG msg;
  if (!ProcessMessage(msg)) Idle(msg);
}

void TApplication::Idle(const MSG&) {
  DoMouseIdle();
  // The difference is read as signed so that it survives the wrap of the 32-bit tick count: with a
  // due tick of 5 just after the wrap and 4294967291 now, it is -10, meaning not yet.
  if (FHintPending && static_cast<int32_t>(GetTickCount() - FHintDueTick) >= 0) HintTimerExpired();
  bool done = true;
  try {
    if (OnIdle) OnIdle(this, done);
  } catch (...) {
    HandleException(this);
  }
  if (done) {
    // Linked actions refresh their state while the program waits.
    if (Screen)
      for (int32_t i = 0; i < Screen->FormCount(); ++i)
        if (Screen->Forms(i)->Visible()) UpdateFormActions(Screen->Forms(i));
  }
  // If work from other threads was run, it may have created more, so the loop comes round again
  // before it waits.
  if (CheckSynchronize()) done = false;
  if (done && !FTerminated) {
    // Nothing else need wake a program at rest when a hint's pause ends: a timer of its own does.
    if (FHintPending) {
      const auto left = static_cast<int32_t>(FHintDueTick - GetTickCount());
      // Passing the last id reuses the timer instead of piling up new ones, and the callback kills
      // it after one tick. Its only job is to end WaitMessage, so that the next Idle finds the
      // hint due; a wait already over is raised to 1 ms.
      FHintWakeTimer = SetTimer(nullptr, FHintWakeTimer, static_cast<UINT>(std::max<int32_t>(left, 1)),
                                [](HWND, UINT, UINT_PTR id, DWORD) { KillTimer(nullptr, id); });
    }
    WaitMessage();
  }
}

void TApplication::DoMouseIdle() {
  POINT p;
  GetCursorPos(&p);
  TControl* target = FindDragTarget(p, true);
  if (target == FMouseControl) {
    // A hint of a part of the control (a row, a node) lasts while the pointer stays on that part
    // (CursorRect); leaving it asks the control again after the pause.
    if (target && FHintControl == target && FHintRectSet && !PtInRect(&FHintRect, p)) {
      CancelHint();
      ArmHint(target, p);
    }
    return;
  }
  TControl* old = FMouseControl;
  // Updated before the two messages are sent, so their handlers see the new state. The old control
  // is left and its hint cancelled before the new hint is armed, because CancelHint clears the
  // fields that ArmHint fills.
  FMouseControl = target;
  if (old) {
    old->Perform(CM_MOUSELEAVE);
    CancelHint();
  }
  if (target) {
    target->Perform(CM_MOUSEENTER);
    ArmHint(target, p);
  }
}

void TApplication::ArmHint(TControl* c, POINT p) {
  // A hint appears after the pause when the control asks for one: a text of its own, or one its
  // CM_HINTSHOW gives for the part under the pointer (an empty text shows nothing).
  if (!c->ShowHint() || !FShowHint) return;
  FHintControl = c;
  FHintCursor = p;
  FHintPending = true;
  FHintRectSet = false;
  FHintDueTick = GetTickCount() + static_cast<uint32_t>(FHintPause);
}

void TApplication::HintTimerExpired() {
  FHintPending = false;
  if (FHintControl) ActivateHint(FHintCursor);
}

void TApplication::ActivateHint(POINT cursorPos) {
  if (!FHintControl) return;
  THintInfo info;
  info.HintControl = FHintControl;
  info.CursorPos = FHintControl->ScreenToClient(cursorPos);
  info.HintStr = FHintControl->Hint();
  // The part before "|" is the short hint shown in the window.
  if (auto bar = info.HintStr.find('|'); bar != String::npos) info.HintStr.resize(bar);
  info.HideTimeout = FHintHidePause;
  info.HintColor = FHintColor;
  info.HintPos = POINT{cursorPos.x, cursorPos.y + 20};
  // The control may change the text, place and colour in the record, and a nonzero answer refuses
  // the hint altogether.
  if (FHintControl->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) != 0) return;
  bool canShow = true;
  if (OnShowHint) OnShowHint(info.HintStr, canShow, info);
  // The part of the control the hint stands for (screen coordinates); empty: the whole control.
  FHintRectSet = !IsRectEmpty(&info.CursorRect);
  if (FHintRectSet) {
    const POINT a = FHintControl->ClientToScreen(POINT{info.CursorRect.left, info.CursorRect.top});
    const POINT b = FHintControl->ClientToScreen(POINT{info.CursorRect.right, info.CursorRect.bottom});
    FHintRect = RECT{a.x, a.y, b.x, b.y};
  }
  // Tested after the rectangle is recorded, so that a part with no hint is remembered too and
  // DoMouseIdle asks again when the pointer leaves it.
  if (!canShow || info.HintStr.empty()) return;
  // The application's own window, not one of its components: freeing its forms leaves it alone.
  if (!FHintWindow) FHintWindow = New<THintWindow>(nullptr);
  FHintWindow->SetColor(info.HintColor);
  RECT r = FHintWindow->CalcHintRect(Screen ? Screen->Width() : 640, info.HintStr);
  OffsetRect(&r, info.HintPos.x, info.HintPos.y);
  FHintWindow->ActivateHint(r, info.HintStr);
  FHintActive = true;
}

// Unlike HideHint this also forgets the control. The hint then does not return while the pointer
// rests on the same control, since DoMouseIdle arms one only on a change.
void TApplication::CancelHint() {
  FHintPending = false;
  HideHint();
  FHintControl = nullptr;
}

void TApplication::HideHint() {
  if (FHintWindow && FHintWindow->HandleAllocated()) ShowWindow(FHintWindow->Handle(), SW_HIDE);
  FHintActive = false;
}

void TApplication::SetHint(const String& v) {
  if (FHint == v) return;
  FHint = v;
  if (OnHint) OnHint(this);
}

void TApplication::HandleException(TObject* sender) {
  try {
    // Throws the exception being handled once more, only to sort it by type below; with none in
    // progress the program would be terminated. EAbort is dropped without a message.
    throw;
  } catch (EAbort&) {
    return;
  } catch (Exception& e) {
    if (OnException)
      OnException(sender, &e);
    else
      ShowException(&e);
  } catch (std::exception& e) {
    // The handlers expect an Exception, so foreign ones are wrapped. The wrapper lives on this
    // stack frame, and OnException must not keep its address.
    Exception wrapped(e.what());
    if (OnException)
      OnException(sender, &wrapped);
    else
      ShowException(&wrapped);
  } catch (...) {
    Exception wrapped("Unknown exception");
    if (OnException)
      OnException(sender, &wrapped);
    else
      ShowException(&wrapped);
  }
}

void TApplication::ShowException(Exception* e) {
  String msg = e->Message();
  if (!msg.empty() && msg.back() != '.') msg += ".";
  FLastExceptionMessage = msg;
  ++FShownExceptionCount;
  // In a box once the dialogs are installed (InstallDialogs); before that the message is only kept.
  String title = FTitle.empty() ? ExtractFileName(ExeName()) : FTitle;
  ::MessageBox(nullptr, msg.c_str(), title.c_str(), MB_OK | MB_ICONSTOP);
}

bool TApplication::HelpCommand(uint32_t Command, intptr_t Data) { return OnHelp ? OnHelp(Command, Data) : false; }

int32_t TApplication::MessageBox(const String& text, const String& caption, int32_t flags) {
  HWND owner = Screen && Screen->ActiveForm() && Screen->ActiveForm()->HandleAllocated()
                   ? Screen->ActiveForm()->Handle()
                   : nullptr;
  return ::MessageBox(owner, text.c_str(), caption.c_str(), static_cast<UINT>(flags));
}

String TApplication::ExeName() const {
  char buf[4096];
  // readlink adds no closing zero, so the string is built from the returned length. A failure
  // gives an empty string.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  return n > 0 ? String(buf, static_cast<size_t>(n)) : String();
}

// ===================================================================================================
// TScreen

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {
  FHintFont = New<TFont>();
  FMenuFont = New<TFont>();
  static const std::pair<TCursor, LPCSTR> stock[] = {
      {crDefault, IDC_ARROW}, {crArrow, IDC_ARROW},     {crCross, IDC_CROSS},      {crIBeam, IDC_IBEAM},
      {crSizeNESW, IDC_SIZENESW}, {crSizeNS, IDC_SIZENS}, {crSizeNWSE, IDC_SIZENWSE}, {crSizeWE, IDC_SIZEWE},
      {crUpArrow, IDC_UPARROW}, {crHourGlass, IDC_WAIT}, {crDrag, IDC_ARROW},     {crNoDrop, IDC_NO},
      {crHSplit, IDC_SIZEWE},  {crVSplit, IDC_SIZENS},  {crMultiDrag, IDC_ARROW}, {crSQLWait, IDC_WAIT},
      {crNo, IDC_NO},          {crAppStart, IDC_APPSTARTING}, {crHelp, IDC_HELP}, {crHandPoint, IDC_HAND},
      {crSizeAll, IDC_SIZEALL}};
  for (auto& [c, id] : stock) FCursorList.emplace_back(c, LoadCursor(nullptr, id));
}

TScreen::~TScreen() {
  FreeAndNil(FHintFont);
  FreeAndNil(FMenuFont);
  FreeAndNil(FFonts);
}

TStrings* TScreen::Fonts() {
  if (!FFonts) {
    FFonts = New<TStringList>();
    for (const String& name : GetFontFamilyNames()) FFonts->Add(name);
  }
  return FFonts;
}

HCURSOR TScreen::Cursors(TCursor index) const {
  if (index == crNone) return nullptr;
  for (auto& [c, h] : FCursorList)
    if (c == index) return h;
  // The constructor's table puts crDefault first, so an unknown index shows the default cursor.
  return FCursorList.front().second;
}

void TScreen::SetCursors(TCursor index, HCURSOR handle) {
  for (auto& e : FCursorList)
    if (e.first == index) {
      // For an index already in the list a null handle means going back to the arrow.
      e.second = handle ? handle : LoadCursor(nullptr, IDC_ARROW);
      return;
    }
  FCursorList.emplace_back(index, handle);
}

void TScreen::SetCursor(TCursor v) {
  if (FCursor == v) return;
  FCursor = v;
  if (v == crDefault) {
    // The window under the mouse chooses again.
    POINT p;
    GetCursorPos(&p);
    HWND h = WindowFromPoint(p);
    if (h) SendMessage(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  } else {
    ::SetCursor(Cursors(v));
  }
}

RECT TScreen::WorkAreaRect() const {
  // The whole screen serves as the answer if the work area cannot be queried.
  RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0);
  return r;
}

void TScreen::AddForm(TCustomForm* f) {
  if (std::find(FForms.begin(), FForms.end(), f) == FForms.end()) FForms.push_back(f);
}

void TScreen::RemoveForm(TCustomForm* f) {
  FForms.erase(std::remove(FForms.begin(), FForms.end(), f), FForms.end());
  if (FActiveForm == f) {
    FActiveForm = nullptr;
    FActiveControl = nullptr;
  }
}

void TScreen::SetFocusedForm(TCustomForm* f, TWinControl* control) {
  bool formChanged = FActiveForm != f;
  FActiveForm = f;
  bool controlChanged = FActiveControl != control;
  FActiveControl = control;
  // The active form moves to the front of the list, as the platform keeps it in z-order.
  auto it = std::find(FForms.begin(), FForms.end(), f);
  // The rotation keeps the order of the others: with C focused, A, B, C becomes C, A, B. Both
  // fields and the list are settled before the events fire, so their handlers see the new state.
  if (it != FForms.end() && it != FForms.begin()) std::rotate(FForms.begin(), it, it + 1);
  if (formChanged && OnActiveFormChange) OnActiveFormChange(this);
  if (controlChanged && OnActiveControlChange) OnActiveControlChange(this);
}

// ===================================================================================================
// THintWindow

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  FColor = clInfoBk;
  FParentColor = false;
  FVisible = false;
}

void THintWindow::CreateParams(TCreateParams& p) {
  inherited::CreateParams(p);
  // Assigned, not added: the styles of a child control that the base class set must not remain on
  // a popup.
  p.Style = WS_POPUP | WS_BORDER;
  p.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  p.WndParent = nullptr;
  p.WindowClass.style |= CS_SAVEBITS;
}

RECT THintWindow::CalcHintRect(int32_t maxWidth, const String& hint) {
  RECT r{0, 0, maxWidth, 0};
  HDC dc = GetDC(nullptr);
  // Measures with the font that Paint uses, since another one could break the lines elsewhere and
  // cut the text off. The old font goes back before the device context is released.
  HGDIOBJ old = SelectObject(dc, Screen ? Screen->HintFont()->Handle() : Font()->Handle());
  ::DrawText(dc, hint.c_str(), -1, &r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  r.right += 6;
  r.bottom += 2;
  return r;
}

void THintWindow::ActivateHint(RECT rect, const String& hint) {
  SetCaption(hint);
  HWND h = Handle();
  // Shown without activation, so the control the user is working in keeps the focus.
  SetWindowPos(h, HWND_TOPMOST, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               SWP_SHOWWINDOW | SWP_NOACTIVATE);
  UpdateBounds();
  Invalidate();
}

void THintWindow::Paint() {
  RECT r = ClientRect();
  FCanvas->Brush()->SetColor(Color());
  FCanvas->FillRect(r);
  if (Screen) FCanvas->Font()->Assign(Screen->HintFont());
  FCanvas->Font()->SetColor(clInfoText);
  // A clear brush leaves the colour already filled in behind the letters.
  FCanvas->Brush()->SetStyle(bsClear);
  FCanvas->TextExtent(Caption());
  InflateRect(&r, -2, -1);
  ::DrawText(FCanvas->Handle(), Caption().c_str(), -1, &r, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}

// ===================================================================================================

namespace {
// The classes that form text may name without the program registering them itself.
const std::initializer_list<TClass>& FormsClasses() {
  // Static, so that the array behind the list lives as long as the reference returned, and so that
  // FinishForms takes back the same classes StartForms registered.
  static const std::initializer_list<TClass> classes{
      TForm::StaticClass(),       TPanel::StaticClass(),    TPaintBox::StaticClass(),   TTimer::StaticClass(),
      TMainMenu::StaticClass(),   TPopupMenu::StaticClass(), TMenuItem::StaticClass(),  TActionList::StaticClass(),
      TAction::StaticClass(),     TBevel::StaticClass(),    TImage::StaticClass(),      TScrollBox::StaticClass()};
  return classes;
}

void StartForms() {
  RegisterClasses(FormsClasses());
  RegisterStdControls();
  RegisterComCtrls();
  if (!Application) Application = New<TApplication>(nullptr);
  if (!Screen) Screen = New<TScreen>(nullptr);
  winapi::SetExceptionHandler(&TApplication::ExceptionHandlerThunk, Application);
}

void FinishForms() {
  CancelDrag();
  TApplication* app = Application;
  if (app) {
    // Frees the forms made by CreateForm, which the application owns. The global is cleared only
    // afterwards because each form's BeforeDestruction still uses it; Screen goes later still, as
    // the forms take themselves off its list.
    app->Free();
    Application = nullptr;
  }
  if (Screen) {
    Screen->Free();
    Screen = nullptr;
  }
  winapi::SetExceptionHandler(nullptr, nullptr);
  UnRegisterComCtrls();
  UnRegisterStdControls();
  UnRegisterClasses(FormsClasses());
}
}  // namespace

// Initialised at compile time, so the record is complete before any constructor of a global object
// runs.
constinit const TUnit FormsUnit{"Forms", {}, &StartForms, &FinishForms};


// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TControlScrollBar)
RTL_DEFINE_CLASS(TScrollingWinControl)
RTL_DEFINE_CLASS(TScrollBox)
RTL_DEFINE_CLASS(TCustomForm)
RTL_DEFINE_CLASS(TForm)
RTL_DEFINE_CLASS(TApplication)
RTL_DEFINE_CLASS(TScreen)
RTL_DEFINE_CLASS(THintWindow)

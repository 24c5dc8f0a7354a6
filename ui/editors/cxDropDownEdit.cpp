/*
 * Implements an editor whose value can be chosen from a popup, together with the popup window, its
 * geometry and its properties. DropDown lays the popup out through PreparePopup and posts a
 * message that shows it later; ClosePopup takes the chosen list item, closes the window, and
 * PopupWindowClosed then stores the size and reports the end. The view info turns border, panel
 * and shadow flags into rectangles, which painting, hit testing and sizing share. Event handlers
 * may free the editor, so methods that call them watch an alive link before they touch the object
 * again.
 */
#include <algorithm>

#include "ui/editors/cxDropDownEdit.h"

#include "rtl/EndOnExit.h"
#include "rtl/ScopeExit.h"
#include "rtl/Utf8.h"
#include "ui/editors/cxEditListBox.h"

// ---- the tracking frame ---------------------------------------------------------------------------------------

namespace {

// The frame the user drags while sizing a popup. It is a window of its own shaped as a ring, so moving it
// needs no drawing on the screen and nothing under it is ever left damaged.
class TcxSizingFrameWindow : public TForm {
  RTL_CLASS(TcxSizingFrameWindow, TForm)
public:
  using VirtualCtorArg = TComponent*;
  explicit TcxSizingFrameWindow(TComponent* AOwner) : TForm(AOwner, 0) {}
  // Thickness of the frame in pixels, as each ring is one pixel wide. MoveSizingFrame cuts the
  // window region with the same number, so it has to be set before the region is built.
  int32_t Rings = 2;

protected:
  // The frame must not take the focus during a drag, hence WS_EX_NOACTIVATE. The tool window style
  // keeps it off the taskbar, and topmost keeps it above the popup being sized.
  void CreateParams(TCreateParams& Params) override {
    inherited::CreateParams(Params);
    Params.Style = WS_POPUP;
    Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  }
  void PaintWindow(HDC DC) override {
    TCanvas canvas;
    // The canvas borrows the caller's DC. The handle is taken out again at the end, so that the
    // canvas does not go out of scope still holding a DC it does not own.
    canvas.SetHandle(DC);
    {
      TcxCanvas cx(&canvas);
      RECT r{0, 0, Width(), Height()};
      for (int32_t i = 0; i < Rings; ++i) {
        cx.FrameRect(r, clBtnText);
        InflateRect(&r, -1, -1);
      }
    }
    canvas.SetHandle(nullptr);
  }
};
RTL_DEFINE_CLASS(TcxSizingFrameWindow)

// One popup is sized at a time, so the sizing state is shared by all of them.
struct TcxPopupSizingState {
  // True from the press that starts a drag until the release, the closing or the destruction of
  // the popup. MouseMove and MouseUp choose between sizing and the close button by it.
  bool Sizing = false;
  bool SizingCursor = false;
  TcxSizingDirection Direction;
  // Distance from the dragged edge to the pointer at the moment of the press. It is subtracted
  // from later pointer positions, so the edge does not jump to the pointer when the drag begins.
  POINT GrabOffset{};
  bool StartedOnGrip = false;
  // Screen rectangle of the frame on display, shadow included; empty while no frame is shown.
  // MouseMove compares with it to skip moves that change nothing.
  RECT FrameRect{};
  // The last rectangle that was not empty. HideSizingFrame leaves it alone, unlike FrameRect, and
  // MouseUp turns it into the popup's new bounds.
  RECT LastFrameRect{};
  TcxSizingFrameWindow* Frame = nullptr;
};
// The unit's state.
TUnitState<TcxPopupSizingState> PopupSizingState;

// Dereferences the state without a check, so it is for use between the unit's start and finish.
// Code that may run after the finish asks PopupSizingState.Get() and tests for null.
TcxPopupSizingState& SizingState() { return *PopupSizingState; }

// Also from a popup that goes after the unit's finish, which has freed the frame already.
void HideSizingFrame() {
  TcxPopupSizingState* st = PopupSizingState.Get();
  if (!st) return;
  if (st->Frame) {
    st->Frame->Free();
    st->Frame = nullptr;
  }
  st->FrameRect = RECT{};
}

void StartDropDownEdit() { PopupSizingState.Create(); }

// The frame goes first, because the pointer to it lives in the state that is freed next.
void FinishDropDownEdit() {
  HideSizingFrame();
  PopupSizingState.Free();
}

// Left and top belong to the rectangle, right and bottom do not. An empty rectangle therefore
// contains no point, which is how a close button or grip that is not there is never hit: for
// RECT{} no X meets both X >= 0 and X < 0.
bool InRect(const RECT& R, int32_t X, int32_t Y) { return X >= R.left && X < R.right && Y >= R.top && Y < R.bottom; }

}  // namespace

constinit const TUnit cxDropDownEditUnit{"cxDropDownEdit", {&cxMaskEditUnit, &cxContainerUnit}, &StartDropDownEdit,
                                         &FinishDropDownEdit};

// ---- the view info --------------------------------------------------------------------------------------------

int32_t TcxCustomEditPopupWindowViewInfo::PopupBorderWidth() const {
  // These widths have to agree with the rings DrawBorder paints: one for a native or single
  // border, two for a flat one, four for the 3D frame. A mismatch would leave a gap or put the
  // content over the border.
  if (NativeStyle) return 1;
  static constexpr int32_t kWidths[] = {0, 1, 4, 2};
  return kWidths[PopupBorderStyle];
}

// Width of the sunken edge around the content, zero when it is switched off. PaintBackground adds
// its second, inner bevel when the width is above one.
int32_t TcxCustomEditPopupWindowViewInfo::ClientEdgeWidth() const {
  if (!ClientEdge) return 0;
  if (NativeStyle) return 2;
  static constexpr int32_t kWidths[] = {0, 2, 2, 1};
  return kWidths[PopupBorderStyle];
}

int32_t TcxCustomEditPopupWindowViewInfo::BaseSysPanelHeight() {
  return std::max(GetSystemMetrics(SM_CYHSCROLL), GetSystemMetrics(SM_CYSIZE));
}

int32_t TcxCustomEditPopupWindowViewInfo::SizingOffset() {
  return std::max(GetSystemMetrics(SM_CYHSCROLL), GetSystemMetrics(SM_CYSIZE));
}

// The configured minimum can raise the panel but not lower it below the system metrics. The close
// button and the grip are sized from BaseSysPanelHeight, so they still fit when the panel grows.
int32_t TcxCustomEditPopupWindowViewInfo::GetSysPanelHeight() {
  int32_t h = BaseSysPanelHeight();
  if (MinSysPanelHeight > 0) h = std::max(h, MinSysPanelHeight);
  return h;
}

// R comes back as four thicknesses, not as a rectangle of positions. A native popup with a client
// edge and nothing else gives 1 + 2 = 3 on each side. The shadow adds to the right and bottom, and
// the panel is added to the top or bottom depending on the grip corner, so the corner has to be
// known before the extent is used for layout.
void TcxCustomEditPopupWindowViewInfo::GetBorderExtent(RECT& R) {
  int32_t w = PopupBorderWidth() + ClientEdgeWidth();
  R = RECT{w, w, w, w};
  if (Shadow) {
    R.right += cxEditPopupShadowWidth;
    R.bottom += cxEditPopupShadowWidth;
  }
  if (SysPanelStyle) {
    int32_t h = GetSysPanelHeight() + ((NativeStyle || PopupBorderStyle == epbsSingle) ? 1 : 0);
    if (SizeGripCorner == cxGripTopLeft || SizeGripCorner == cxGripTopRight)
      R.top += h;
    else
      R.bottom += h;
  }
}

void TcxCustomEditPopupWindowViewInfo::GetClientExtent(RECT& R) { GetBorderExtent(R); }

// Derives every rectangle from Bounds, the flags and SizeGripCorner. It has to run again after any
// of them changes, in particular after ComputePopupPosition has chosen the corner, or the panel,
// grip and close button would lie on the wrong side.
void TcxCustomEditPopupWindowViewInfo::Calculate() {
  SysPanelHeight = SysPanelStyle ? GetSysPanelHeight() : 0;
  SizingOffsetValue = SizingOffset();
  RECT e;
  GetBorderExtent(e);
  ClientRect = Bounds;
  ShrinkRectByBorders(ClientRect, e);
  BorderRect = ClientRect;

  // The region inside this inset does not size the popup except on the grip, so a larger inset
  // means a wider ring to drag. Without a panel the client edge joins the ring: a native popup
  // with a client edge gets 1 + 2 = 3 pixels, and with a panel 1.
  int32_t inset = PopupBorderWidth() + (SysPanelStyle ? 0 : ClientEdgeWidth());
  SizingRegionBounds = Bounds;
  InflateRect(&SizingRegionBounds, -inset, -inset);
  if (Shadow) {
    SizingRegionBounds.right -= cxEditPopupShadowWidth;
    SizingRegionBounds.bottom -= cxEditPopupShadowWidth;
  }

  bool top = SizeGripCorner == cxGripTopLeft || SizeGripCorner == cxGripTopRight;
  bool right = SizeGripCorner == cxGripTopRight || SizeGripCorner == cxGripBottomRight;
  // Two rectangles for one grip: the larger takes the mouse, the smaller is painted, two pixels
  // short of the border on the outer sides. With a base panel height of 17 the mouse area is 15 by
  // 15 and the painted part 13 by 13. Both stay empty without a panel or when the popup cannot be
  // sized.
  SizeGripSizingRect = SizeGripRect = RECT{};
  if (Sizeable && SysPanelStyle) {
    int32_t s = BaseSysPanelHeight() - 2;
    RECT r = SizingRegionBounds;
    if (right) r.left = r.right - s; else r.right = r.left + s;
    if (top) r.bottom = r.top + s; else r.top = r.bottom - s;
    SizeGripSizingRect = r;
    SizeGripRect = r;
    if (right) SizeGripRect.right -= 2; else SizeGripRect.left += 2;
    if (top) SizeGripRect.top += 2; else SizeGripRect.bottom -= 2;
  }

  // The button sits in the same panel as the grip but at the opposite end, so the two do not meet.
  // With a base panel height of 17 it is 13 by 13, three pixels from the side and two from the top
  // or bottom.
  CloseButtonRect = RECT{};
  if (SysPanelStyle && CloseButton) {
    int32_t s = BaseSysPanelHeight() - 4;
    RECT r;
    if (right) {
      r.left = SizingRegionBounds.left + 3;
      r.right = r.left + s;
    } else {
      r.right = SizingRegionBounds.right - 3;
      r.left = r.right - s;
    }
    if (top) {
      r.top = SizingRegionBounds.top + 2;
      r.bottom = r.top + s;
    } else {
      r.bottom = SizingRegionBounds.bottom - 2;
      r.top = r.bottom - s;
    }
    CloseButtonRect = r;
  }
}

// X and Y of the result tell which edge moves: -1 for left or top, 1 for right or bottom, 0 for
// none. The grip is tested before the inner region because it lies within that region and would
// otherwise be rejected with it.
TcxSizingDirection TcxCustomEditPopupWindowViewInfo::GetSizingDirection(int32_t X, int32_t Y) {
  TcxSizingDirection d;
  if (!Sizeable || !InRect(Bounds, X, Y)) return d;
  if (InRect(SizeGripSizingRect, X, Y)) {
    d.X = (SizeGripCorner == cxGripTopRight || SizeGripCorner == cxGripBottomRight) ? 1 : -1;
    d.Y = (SizeGripCorner == cxGripBottomLeft || SizeGripCorner == cxGripBottomRight) ? 1 : -1;
    d.Sizing = true;
    return d;
  }
  if (InRect(SizingRegionBounds, X, Y)) return d;
  bool gripLeft = SizeGripCorner == cxGripTopLeft || SizeGripCorner == cxGripBottomLeft;
  bool gripTop = SizeGripCorner == cxGripTopLeft || SizeGripCorner == cxGripTopRight;
  // Only edges on the grip's side move, as the others touch the editor or its alignment. For a
  // popup of 200 by 100 with the grip at the bottom right and an offset of 17, the ring point
  // (190, 99) gives X = 1 and Y = 1, while (50, 99) gives Y = 1 alone.
  if (X < Bounds.left + SizingOffsetValue && gripLeft) d.X = -1;
  if (X >= Bounds.right - SizingOffsetValue && !gripLeft) d.X = 1;
  if (Y < Bounds.top + SizingOffsetValue && gripTop) d.Y = -1;
  if (Y >= Bounds.bottom - SizingOffsetValue && !gripTop) d.Y = 1;
  d.Sizing = d.X != 0 || d.Y != 0;
  return d;
}

// R shrinks by one pixel for each ring drawn, so the caller gets back the area inside the border.
// For a border style not handled here nothing is painted and R stays as it was.
void TcxCustomEditPopupWindowViewInfo::DrawBorder(TcxCanvas* ACanvas, RECT& R) {
  if (NativeStyle || PopupBorderStyle == epbsSingle) {
    ACanvas->FrameRect(R, clBtnText);
    InflateRect(&R, -1, -1);
    return;
  }
  if (PopupBorderStyle == epbsFrame3D || PopupBorderStyle == epbsFlat) {
    ACanvas->DrawBevelEdge(R, false, false);
    InflateRect(&R, -1, -1);
    ACanvas->DrawBevelEdge(R, false, true);
    InflateRect(&R, -1, -1);
    if (PopupBorderStyle == epbsFrame3D) {
      ACanvas->FrameRect(R, ClientEdge ? TColor(clSystemColor | COLOR_INACTIVEBORDER) : clBtnFace);
      InflateRect(&R, -1, -1);
      if (ClientEdge)
        ACanvas->FrameRect(R, clBtnFace);
      else
        ACanvas->DrawBevelEdge(R, true, true);
      InflateRect(&R, -1, -1);
    }
  }
}

// Works from the outside in. The shadow strip is taken off first so that the border is drawn
// around the body alone. The grip and the close button are painted and then cut out of the clip
// region, because the face fill at the end covers the whole inside and would wipe them out.
void TcxCustomEditPopupWindowViewInfo::PaintBackground(TcxCanvas* ACanvas) {
  RECT r = Bounds;
  if (Shadow) {
    r.right -= cxEditPopupShadowWidth;
    r.bottom -= cxEditPopupShadowWidth;
    DrawContainerShadow(ACanvas, r);
  }
  DrawBorder(ACanvas, r);
  if (ClientEdge) {
    RECT c = ClientRect;
    InflateRect(&c, ClientEdgeWidth(), ClientEdgeWidth());
    ACanvas->DrawBevelEdge(c, true, true);
    if (ClientEdgeWidth() > 1) {
      InflateRect(&c, -1, -1);
      ACanvas->DrawBevelEdge(c, true, false);
    }
  }
  if (!IsRectEmpty(&SizeGripRect)) {
    // Three diagonal ridges facing the grip corner.
    bool right = SizeGripCorner == cxGripTopRight || SizeGripCorner == cxGripBottomRight;
    bool bottom = SizeGripCorner == cxGripBottomLeft || SizeGripCorner == cxGripBottomRight;
    const RECT& g = SizeGripRect;
    int32_t s = std::min(g.right - g.left, g.bottom - g.top);
    // The grip is left out of the background fill below, so it paints its own face first.
    ACanvas->SetBrushColor(clBtnFace);
    ACanvas->FillRect(g);
    // Each ridge is a diagonal of k + 1 pixels, four pixels from the next: a grip of 13 gets k =
    // 3, 7 and 11. At the bottom right a ridge runs from (right - 1 - k, bottom - 1) to (right -
    // 1, bottom - 1 - k); the other corners mirror it.
    for (int32_t k = 3; k < s; k += 4)
      for (int32_t i = 0; i <= k; ++i) {
        int32_t x = right ? g.right - 1 - k + i : g.left + k - i;
        int32_t y = bottom ? g.bottom - 1 - i : g.top + i;
        ACanvas->SetPixel(x, y, clBtnShadow);
      }
    ACanvas->ExcludeFromClip(SizeGripRect);
  }
  if (!IsRectEmpty(&CloseButtonRect)) {
    // The table is indexed by the close button state. A state outside 0 to 3 is clamped, so it
    // picks the nearest entry instead of reading past the table.
    static constexpr TcxButtonState kStates[] = {cxbsNormal, cxbsNormal, cxbsHot, cxbsPressed};
    LookAndFeelPainterOfKind(PainterKind)->PaintSmallCloseButton(ACanvas, CloseButtonRect,
                                                                  kStates[std::clamp(CloseButtonState, 0, 3)]);
    ACanvas->ExcludeFromClip(CloseButtonRect);
  }
  ACanvas->SetBrushColor(clBtnFace);
  ACanvas->FillRect(r);
}

// ---- the window ------------------------------------------------------------------------------------------------

TcxCustomEditPopupWindow::TcxCustomEditPopupWindow(TControl* AOwnerControl) : TcxCustomPopupWindow(AOwnerControl) {}

TcxCustomEditPopupWindow::~TcxCustomEditPopupWindow() {
  // A popup freed after the unit's finish has no sizing left to end.
  TcxPopupSizingState* st = PopupSizingState.Get();
  // A popup that goes in the middle of a drag has to end it, since the state is shared: with
  // Sizing left on, the next popup would treat its first mouse move as part of a drag.
  if (st && st->Sizing) {
    st->Sizing = false;
    HideSizingFrame();
  }
}

void TcxCustomEditPopupWindow::WndProc(TMessage& Message) {
  if (Message.Msg == CM_DROPDOWNFORWARDCHAR) {
    // The editor posts the character after the message that shows the popup, and posted messages
    // keep their order, so the popup is normally open by now. If it did not open, or has closed
    // meanwhile, the character is dropped.
    if (Visible()) {
      // Characters are code points: one beyond 16 bits goes to the focus whole rather than cut short.
      if (Message.WParam > 0xFFFF) {
        if (HWND w = GetFocus()) SendMessage(w, WM_CHAR, Message.WParam, 0);
      } else {
        ForwardChar(static_cast<uint16_t>(Message.WParam));
      }
    }
    return;
  }
  inherited::WndProc(Message);
}

// The character goes to whichever window has the focus at this moment, not to a fixed control.
// With a popup that captures the focus this is the control the editor named as the focused one.
void TcxCustomEditPopupWindow::ForwardChar(uint16_t AChar) {
  HWND w = GetFocus();
  if (w) SendMessage(w, WM_CHAR, AChar, 0);
}

// Gives the size of the content without borders; CalculateSize adds the extent when the popup
// sizes itself. An owner that is not a drop-down editor leaves it at zero.
void TcxCustomEditPopupWindow::CalculateContentSize(SIZE& ASize) {
  ASize = SIZE{0, 0};
  if (auto* edit = dynamic_cast<TcxCustomDropDownEdit*>(OwnerControl())) edit->CalculatePopupSize(ASize);
}

TcxCustomDropDownEdit* TcxCustomEditPopupWindow::Edit() const {
  return dynamic_cast<TcxCustomDropDownEdit*>(OwnerControl());
}

bool TcxCustomEditPopupWindow::CanShrinkToWorkArea() {
  TcxCustomDropDownEdit* edit = Edit();
  return edit ? edit->ActiveProperties()->IsPopupShrinkable() : true;
}

RECT TcxCustomEditPopupWindow::GetPopupOwnerBounds() {
  RECT r{};
  if (TControl* o = OwnerControl()) {
    // The editor's outer bounds: its client origin would lie inside its border.
    POINT p = o->Parent() ? o->Parent()->ClientToScreen(POINT{o->Left(), o->Top()}) : POINT{o->Left(), o->Top()};
    r = RECT{p.x, p.y, p.x + o->Width(), p.y + o->Height()};
    // The window is wider than its visible body by the shadow. Widening the owner by the same
    // amount lets the visible right edges line up when the window's right edge is aligned with
    // these bounds.
    if (Shadow()) r.right += cxEditPopupShadowWidth;
  }
  return r;
}

// The least size that still shows the borders and, for a sizeable popup with a panel, the close
// button, the grip and ten pixels between. With a base panel height of 17 the panel needs 13 + 15
// + 10 = 38 pixels besides the borders. Before the first layout the button's rectangle is empty,
// so its width is computed instead of read.
void TcxCustomEditPopupWindow::GetMinSize(SIZE& ASize) {
  RECT e;
  ViewInfo()->GetClientExtent(e);
  ASize = SIZE{e.left + e.right, e.top + e.bottom};
  if (Sizeable() && SysPanelStyle()) {
    const RECT& c = ViewInfo()->CloseButtonRect;
    int32_t closeWidth = CloseButton() ? TcxCustomEditPopupWindowViewInfo::BaseSysPanelHeight() - 4 : 0;
    if (!IsRectEmpty(&c)) closeWidth = c.right - c.left;
    ASize.cx += closeWidth + (TcxCustomEditPopupWindowViewInfo::BaseSysPanelHeight() - 2) + 10;
  }
}

// Settles the size in order of growing priority: automatic, stored or default size, then the
// configured minimums, then the least size the borders need, and last the work area. The grip
// corner left from an earlier opening is reset here; ComputePopupPosition sets the real one, which
// depends on the height found here.
void TcxCustomEditPopupWindow::CalculateSize() {
  ViewInfo()->SizeGripCorner = cxGripBottomRight;
  FOwnerBounds = GetPopupOwnerBounds();
  RECT e;
  ViewInfo()->GetClientExtent(e);
  SIZE m, c;
  GetMinSize(m);
  CalculateContentSize(c);
  int32_t w, h;
  if (FPopupAutoSize)
    w = e.left + e.right + c.cx;
  else
    w = FPopupWidth != 0 ? FPopupWidth : (OwnerControl() ? OwnerControl()->Width() : 0);
  // The configured minimum applies to sizeable popups. With no stored width, an editor of 120 and
  // a minimum of 150, the popup is 150 wide when it can be sized and 120 when it cannot, unless
  // the borders need more.
  if (Sizeable() && FMinWidth > 0) w = std::max(w, FMinWidth);
  if (FPopupAutoSize)
    h = e.top + e.bottom + c.cy;
  else
    h = FPopupHeight > 0 ? FPopupHeight : std::max<int32_t>(FMinHeight, m.cy);
  if (Sizeable() && FMinHeight > 0) h = std::max(h, FMinHeight);
  w = std::max<int32_t>(w, m.cx);
  h = std::max<int32_t>(h, m.cy);
  // No popup is larger than the work area it opens in (a stored width or height may be anything): placing
  // it adds its size to screen positions.
  const RECT work = GetMonitorWorkAreaAtPoint(POINT{FOwnerBounds.left, FOwnerBounds.bottom});
  // The limit comes after the minimums and so wins over them: a stored width of 5000 on a work
  // area of 1920 becomes 1920. The inner maximum keeps the size from going negative.
  w = std::min<int32_t>(w, std::max<int32_t>(work.right - work.left, 0));
  h = std::min<int32_t>(h, std::max<int32_t>(work.bottom - work.top, 0));
  SetBounds(Left(), Top(), w, h);
}

// The base class supplies the horizontal position; the vertical one is worked out anew here. From
// the result follows the grip corner, which the view info, GetAvailableHeight and ApplyWindowShape
// later read to know on which side of the editor the popup lies.
void TcxCustomEditPopupWindow::ComputePopupPosition(POINT& P) {
  FOwnerBounds = GetPopupOwnerBounds();
  inherited::ComputePopupPosition(P);
  const RECT& o = FOwnerBounds;
  // The side is chosen from the room below and above the editor, and the popup keeps to it: a popup that
  // fits on neither side is shrunk to the work area (CalculatePosition) rather than pushed over its editor.
  RECT workBelow = GetMonitorWorkAreaAtPoint(POINT{o.left, o.bottom});
  RECT workAbove = GetMonitorWorkAreaAtPoint(POINT{o.left, o.top});
  int32_t roomBelow = workBelow.bottom - o.bottom, roomAbove = o.top - workAbove.top;
  // Above is taken only when the popup does not fit below and there is more room above. A height
  // of 300 with 200 below and 500 above goes above; with 200 below and 150 above it stays below,
  // as it does when both sides are equal.
  P.y = (Height() > roomBelow && roomAbove > roomBelow) ? o.top - Height() : o.bottom;
  RECT work = GetMonitorWorkAreaAtPoint(P);
  bool below = P.y > o.top;
  bool right;
  // Puts the grip on the side towards which the popup can grow. A left-aligned popup grows to the
  // right unless it was moved away from the editor's left edge. A centred one follows the room
  // beside the editor: 700 pixels to the left and 300 to the right put the grip on the left.
  switch (HorzAlignment()) {
    case phaLeft: right = P.x == o.left || o.left <= work.left; break;
    case phaRight: right = o.left <= work.left || P.x + Width() != o.right; break;
    default: right = o.left <= work.left || !(o.left - work.left > work.right - o.right); break;
  }
  ViewInfo()->SizeGripCorner = below ? (right ? cxGripBottomRight : cxGripBottomLeft)
                                     : (right ? cxGripTopRight : cxGripTopLeft);
  // The shadow lies at the bottom of the window, so above the editor the body would end one shadow
  // width too high. Moving the window down closes the gap, and ApplyWindowShape cuts out the strip
  // that now overlaps the editor.
  if (!below && Shadow()) P.y += cxEditPopupShadowWidth;
}

void TcxCustomEditPopupWindow::AdjustClientRect(RECT& Rect) {
  inherited::AdjustClientRect(Rect);
  RECT e;
  ViewInfo()->GetClientExtent(e);
  ShrinkRectByBorders(Rect, e);
}

// The rectangles are in the window's own coordinates, starting at zero, so they match the mouse
// positions handed to MouseDown, MouseMove and MouseUp. Width and height must be final before this
// runs.
void TcxCustomEditPopupWindow::CalculateViewInfo() {
  ViewInfo()->Bounds = RECT{0, 0, Width(), Height()};
  ViewInfo()->Calculate();
  if (TcxCustomDropDownEdit* edit = Edit())
    if (TcxEditPopupControlLookAndFeel* lf = edit->PopupControlsLookAndFeel()) ViewInfo()->PainterKind = lf->Kind();
}

// Brings the inside in line with the window's current bounds. The view info is recalculated first,
// because both the alignment of the children and the list's bounds depend on its borders.
void TcxCustomEditPopupWindow::UpdateContent() {
  FOwnerBounds = GetPopupOwnerBounds();
  CalculateViewInfo();
  Realign();
  if (TcxCustomDropDownEdit* edit = Edit()) edit->SetPopupContentBounds(ViewInfo()->ClientRect);
  Invalidate();
}

int32_t TcxCustomEditPopupWindow::GetAvailableHeight() {
  RECT o = GetPopupOwnerBounds();
  // The side is read from the grip corner rather than from the position. The comparison covers
  // both top corners as long as the enumeration puts them before the bottom ones; ApplyWindowShape
  // relies on the same order.
  bool above = ViewInfo()->SizeGripCorner <= cxGripTopRight;
  RECT work = GetMonitorWorkAreaAtPoint(POINT{o.left, above ? o.top : o.bottom});
  return std::max<int32_t>(0, above ? o.top - work.top : work.bottom - o.bottom);
}

void TcxCustomEditPopupWindow::ApplyWindowShape() {
  if (!HandleAllocated()) return;
  RECT r{0, 0, Width(), Height()};
  RECT exclude{};
  if (Shadow() && ViewInfo()->SizeGripCorner <= cxGripTopRight) {
    // The shadow strip at the bottom of a popup above the editor would lie over the editor.
    POINT tl = ClientToScreen(POINT{0, 0});
    // In window coordinates. FOwnerBounds.right already includes one shadow width, so taking off
    // two ends the cut one shadow width before the editor's right edge. The rest of the shadow
    // past that point remains visible.
    exclude = RECT{FOwnerBounds.left - tl.x, r.bottom - cxEditPopupShadowWidth,
                   FOwnerBounds.right - cxEditPopupShadowWidth * 2 - tl.x, r.bottom};
  }
  if (Shadow()) {
    r.right -= cxEditPopupShadowWidth;
    r.bottom -= cxEditPopupShadowWidth;
  }
  SetWindowShapeRegion(Handle(), r, NativeStyle(), exclude, Shadow());
}

void TcxCustomEditPopupWindow::Resize() {
  inherited::Resize();
  // A window region has a fixed size and does not follow the window, so each change of size needs
  // a new one; otherwise a grown popup would stay clipped to its old outline.
  ApplyWindowShape();
}

// Both sizes are corrected in place, so a caller must use the values it gets back. False means
// that nothing is to change: the popup is not sizeable, the size is the present one, or the lookup
// list refused.
bool TcxCustomEditPopupWindow::CanResize(int32_t& NewWidth, int32_t& NewHeight) {
  if (!Sizeable() || (NewWidth == Width() && NewHeight == Height())) return false;
  SIZE m;
  GetMinSize(m);
  NewWidth = std::max({NewWidth, int32_t(m.cx), FMinWidth});
  NewHeight = std::max({NewHeight, int32_t(m.cy), FMinHeight});
  TcxCustomDropDownEdit* edit = Edit();
  // The list judges the content alone, so the borders are taken off before it is asked and added
  // again afterwards. It may adjust the size: with borders of 3 above and below, a height of 100
  // offers it 94, and if it settles for 91 the popup becomes 97, unless the least size is larger.
  if (edit && edit->UsesLookupList() && edit->ActiveProperties()->UsesLookupData()) {
    RECT e;
    ViewInfo()->GetClientExtent(e);
    SIZE content{NewWidth - e.left - e.right, NewHeight - e.top - e.bottom};
    if (!edit->GetLookupDataIntf()->CanResizeList(content)) return false;
    NewWidth = std::max<int32_t>(e.left + e.right + content.cx, m.cx);
    NewHeight = std::max<int32_t>(e.top + e.bottom + content.cy, m.cy);
  }
  return true;
}

// Turns a pointer position in screen coordinates into the bounds the popup would get, also on the
// screen. It returns false and leaves ANewBounds alone when the position changes nothing, so the
// frame is not moved needlessly.
bool TcxCustomEditPopupWindow::CalculateSizingBounds(POINT P, RECT& ANewBounds) {
  const TcxSizingDirection& d = SizingState().Direction;
  RECT b = BoundsRect();
  if (TWinControl* parent = Parent()) {
    POINT tl = parent->ClientToScreen(POINT{b.left, b.top});
    OffsetRect(&b, tl.x - b.left, tl.y - b.top);
  }
  RECT n = b;
  // Corrects the pointer by where the edge was grabbed. If a popup spans 100 to 300 and is pressed
  // at its own X of 195, the offset is 195 - 200 = -5; a pointer at 320 then puts the right edge
  // at 325, a width of 225.
  int32_t x = P.x - SizingState().GrabOffset.x, y = P.y - SizingState().GrabOffset.y;
  const TcxCustomEditPopupWindowViewInfo* vi = ViewInfo();
  bool hasGrip = !IsRectEmpty(&vi->SizeGripSizingRect);
  // Inside the popup's own span, growth counts only for a drag that began on the grip and stays over its span.
  auto gripAllows = [&](int32_t pos, int32_t lo, int32_t hi, int32_t gLo, int32_t gHi) {
    if (!hasGrip || pos < lo || pos >= hi) return true;
    return SizingState().StartedOnGrip && pos >= gLo && pos < gHi;
  };
  if (d.X > 0 && gripAllows(P.x, b.left, b.right, b.left + vi->SizeGripSizingRect.left, b.left + vi->SizeGripSizingRect.right))
    n.right = x;
  if (d.X < 0 && gripAllows(P.x, b.left, b.right, b.left + vi->SizeGripSizingRect.left, b.left + vi->SizeGripSizingRect.right))
    n.left = x;
  if (d.Y > 0 && gripAllows(P.y, b.top, b.bottom, b.top + vi->SizeGripSizingRect.top, b.top + vi->SizeGripSizingRect.bottom))
    n.bottom = y;
  if (d.Y < 0 && gripAllows(P.y, b.top, b.bottom, b.top + vi->SizeGripSizingRect.top, b.top + vi->SizeGripSizingRect.bottom))
    n.top = y;
  int32_t w = n.right - n.left, h = n.bottom - n.top;
  // The second test is needed because CanResize may have corrected the wanted size back to the
  // present one, for instance when the drag goes below the minimum.
  if (!CanResize(w, h) || (w == b.right - b.left && h == b.bottom - b.top)) return false;
  // The side away from the grip stays put.
  if (d.X < 0) n.left = b.right - w; else n.right = b.left + w;
  if (d.Y < 0) n.top = b.bottom - h; else n.bottom = b.top + h;
  // At least one pixel of the popup stays beside the editor.
  if (n.left > FOwnerBounds.right - 1) OffsetRect(&n, FOwnerBounds.right - 1 - n.left, 0);
  if (n.right < FOwnerBounds.left + 1) OffsetRect(&n, FOwnerBounds.left + 1 - n.right, 0);
  RECT work = GetMonitorWorkAreaAtPoint(POINT{b.left, b.top});
  // Cutting to the work area comes last, after the shift beside the editor, so the frame cannot
  // end outside the screen area. It can bring the rectangle back to the old bounds, hence the
  // comparison that follows.
  IntersectRect(&n, &n, &work);
  if (EqualRect(&n, &b)) return false;
  ANewBounds = n;
  return true;
}

RECT TcxCustomEditPopupWindow::SizingFrameRect() { return SizingState().FrameRect; }
bool TcxCustomEditPopupWindow::IsSizing() { return SizingState().Sizing; }

// The first call of a drag creates the frame; HideSizingFrame frees it. R is the whole popup with
// its shadow, and the frame is drawn around the body without it. The state keeps R itself, because
// MouseUp needs the full window size.
void TcxCustomEditPopupWindow::MoveSizingFrame(const RECT& R) {
  if (!SizingState().Frame) {
    SizingState().Frame = New<TcxSizingFrameWindow>(nullptr);
    SizingState().Frame->Rings = std::max(2, ViewInfo()->PopupBorderWidth());
  }
  RECT r = R;
  if (Shadow()) {
    r.right -= cxEditPopupShadowWidth;
    r.bottom -= cxEditPopupShadowWidth;
  }
  TcxSizingFrameWindow* f = SizingState().Frame;
  f->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
  HRGN outer = CreateRectRgn(0, 0, r.right - r.left, r.bottom - r.top);
  HRGN inner = CreateRectRgn(f->Rings, f->Rings, r.right - r.left - f->Rings, r.bottom - r.top - f->Rings);
  CombineRgn(outer, outer, inner, RGN_DIFF);
  DeleteObject(inner);
  // Once set, the region belongs to the system, so outer must not be deleted here, unlike inner.
  // Cutting out the inner part leaves just the ring, and the popup stays visible through the
  // middle.
  SetWindowRgn(f->Handle(), outer, TRUE);
  ShowWindow(f->Handle(), SW_SHOWNOACTIVATE);
  SizingState().FrameRect = R;
  if (!IsRectEmpty(&R)) SizingState().LastFrameRect = R;
}

void TcxCustomEditPopupWindow::SetSizingCursor(const TcxSizingDirection& D) {
  TCursor c = crDefault;
  // Equal signs mean the top left or bottom right corner, which share one diagonal; different
  // signs mean the other two corners. For example (1, 1) gives crSizeNWSE and (-1, 1) gives
  // crSizeNESW.
  if (D.X != 0 && D.Y != 0)
    c = D.X == D.Y ? crSizeNWSE : crSizeNESW;
  else if (D.X != 0)
    c = crSizeWE;
  else if (D.Y != 0)
    c = crSizeNS;
  // Remembered so that MouseLeave resets the cursor only when a sizing cursor was put up here.
  SizingState().SizingCursor = c != crDefault;
  SetCursor(c);
}

void TcxCustomEditPopupWindow::SetCloseButtonState(int32_t AState) {
  if (ViewInfo()->CloseButtonState == AState) return;
  ViewInfo()->CloseButtonState = AState;
  if (HandleAllocated()) InvalidateRect(Handle(), &ViewInfo()->CloseButtonRect, FALSE);
}

void TcxCustomEditPopupWindow::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  TcxCustomEditPopupWindowViewInfo* vi = ViewInfo();
  // The close button comes before sizing, so a press on it cannot start a drag. It just marks the
  // button as pressed; the closing waits for the release in MouseUp.
  if (InRect(vi->CloseButtonRect, X, Y)) {
    if (vi->CloseButtonState != cxCloseButtonPressed) SetCloseButtonState(cxCloseButtonPressed);
    return;
  }
  TcxSizingDirection d = vi->GetSizingDirection(X, Y);
  if (!d.Sizing) return;
  // With the capture, moves and the release reach this window even when the pointer is far outside
  // the popup, as it is whenever the popup is enlarged.
  SetCapture(Handle());
  SizingState().Sizing = true;
  SizingState().Direction = d;
  SizingState().StartedOnGrip = InRect(vi->SizeGripSizingRect, X, Y);
  // Measured from the edge that will move: from the right or bottom edge the offset is zero or
  // negative inside the popup, from the left or top edge it is the position itself. A direction
  // that does not move gets zero.
  SizingState().GrabOffset = POINT{d.X > 0 ? X - Width() : (d.X < 0 ? X : 0), d.Y > 0 ? Y - Height() : (d.Y < 0 ? Y : 0)};
  SizeChangedByMouse = false;
  SizingState().LastFrameRect = RECT{};
  POINT tl = ClientToScreen(POINT{0, 0});
  // The frame starts at the popup's present bounds, which also fills LastFrameRect. A press and
  // release without a move therefore sets the same bounds again.
  MoveSizingFrame(RECT{tl.x, tl.y, tl.x + Width(), tl.y + Height()});
}

void TcxCustomEditPopupWindow::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseMove(Shift, X, Y);
  TcxCustomEditPopupWindowViewInfo* vi = ViewInfo();
  if (!SizingState().Sizing) {
    bool on = InRect(vi->CloseButtonRect, X, Y);
    // Leaving the button drops the pressed state, and coming back makes it hot only with no mouse
    // button or key held. A press dragged off the button is thus given up and its release does not
    // close the popup.
    if (vi->CloseButtonState != cxCloseButtonNormal && !on)
      SetCloseButtonState(cxCloseButtonNormal);
    else if (vi->CloseButtonState == cxCloseButtonNormal && on && Shift.Empty())
      SetCloseButtonState(cxCloseButtonHot);
    SetSizingCursor(vi->GetSizingDirection(X, Y));
    return;
  }
  RECT n;
  // n has no value unless CalculateSizingBounds returns true, so the order of the two conditions
  // matters. SizeChangedByMouse set here is what later makes PopupWindowClosed store the size.
  if (CalculateSizingBounds(ClientToScreen(POINT{X, Y}), n) && !EqualRect(&n, &SizingState().FrameRect)) {
    SizeChangedByMouse = true;
    MoveSizingFrame(n);
  }
}

void TcxCustomEditPopupWindow::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  TcxCustomEditPopupWindowViewInfo* vi = ViewInfo();
  if (SizingState().Sizing) {
    ReleaseCapture();
    SizingState().Sizing = false;
    RECT r = SizingState().LastFrameRect;
    HideSizingFrame();
    // The popup itself kept its size during the drag and takes the frame's now. The frame is in
    // screen coordinates, so its corner is converted for a popup that has a parent. UpdateContent
    // must follow, as the rectangles still belong to the old size.
    if (!IsRectEmpty(&r)) {
      POINT tl = r.left == r.right ? POINT{} : POINT{r.left, r.top};
      if (TWinControl* parent = Parent()) tl = parent->ScreenToClient(tl);
      SetBounds(tl.x, tl.y, r.right - r.left, r.bottom - r.top);
      UpdateContent();
    }
    SetSizingCursor(vi->GetSizingDirection(X, Y));
    return;
  }
  if (vi->CloseButtonState == cxCloseButtonPressed) {
    // The pointer may be let go outside the button without a move having been seen in between;
    // this counts as giving the click up.
    if (!InRect(vi->CloseButtonRect, X, Y)) {
      SetCloseButtonState(cxCloseButtonNormal);
      return;
    }
    // The query and the click handler run outside code that may free this window. The button is
    // touched again only if the window still exists and is still open, because the query refused
    // or the handler left it open.
    cx_edit_detail::TAliveLink alive(this);
    if (!OnCloseButtonQuery || OnCloseButtonQuery()) {
      if (OnCloseButtonClick)
        OnCloseButtonClick();
      else
        CloseUp(false);
    }
    if (alive && Visible()) SetCloseButtonState(cxCloseButtonHot);
  }
}

void TcxCustomEditPopupWindow::MouseLeave(TControl* AControl) {
  inherited::MouseLeave(AControl);
  SetCloseButtonState(cxCloseButtonNormal);
  if (SizingState().SizingCursor) SetSizingCursor(TcxSizingDirection{});
}

void TcxCustomEditPopupWindow::DoClosing() {
  // Only the frame goes here. Sizing stays set so that DoClosed can still tell that the capture
  // has to be released.
  if (SizingState().Sizing) HideSizingFrame();
  inherited::DoClosing();
}

void TcxCustomEditPopupWindow::DoClosed() {
  if (SizingState().Sizing) {
    SizingState().Sizing = false;
    ReleaseCapture();
  }
  inherited::DoClosed();
}


// ---- the properties ------------------------------------------------------------------------------------------


TcxCustomDropDownEditProperties::TcxCustomDropDownEditProperties(TPersistent* AOwner)
    : TcxCustomMaskEditProperties(AOwner) {}

// The button has to be in the collection before the index of the drop-down button is asked for,
// since the index refers to a place in that collection.
void TcxCustomDropDownEditProperties::AfterConstruction() {
  inherited::AfterConstruction();
  TcxEditButton* b = Buttons()->Add();
  b->SetKind(bkDown);
  FDropDownButtonIndex = GetDropDownButtonIndex();
}

TcxCustomEditViewDataClass TcxCustomDropDownEditProperties::GetViewDataClass() const {
  return TcxCustomEditViewDataClass::Of<TcxCustomDropDownEditViewData>();
}

// The index may point at no button, because SetDropDownButtonIndex stores what it is given. Every
// use of it checks the range; here such an index means that there is no glyph.
TBitmap* TcxCustomDropDownEditProperties::ButtonGlyph() {
  if (FDropDownButtonIndex < 0 || FDropDownButtonIndex >= Buttons()->Count()) return nullptr;
  return Buttons()->Items(FDropDownButtonIndex)->Glyph();
}

void TcxCustomDropDownEditProperties::SetButtonGlyph(TBitmap* Value) {
  if (FDropDownButtonIndex < 0 || FDropDownButtonIndex >= Buttons()->Count()) return;
  Buttons()->Items(FDropDownButtonIndex)->SetGlyph(Value);
  CheckButtonKind();
}

// Keeps the kind in step with the glyph: a button with a picture becomes a glyph button, and a
// glyph button that lost its picture goes back to the down arrow. Any other kind without a picture
// is left as it is.
void TcxCustomDropDownEditProperties::CheckButtonKind() {
  if (FDropDownButtonIndex < 0 || FDropDownButtonIndex >= Buttons()->Count()) return;
  TcxEditButton* b = Buttons()->Items(FDropDownButtonIndex);
  bool glyph = b->HasGlyph() && !b->Glyph()->Empty();
  if (glyph && b->Kind() != bkGlyph)
    b->SetKind(bkGlyph);
  else if (!glyph && b->Kind() == bkGlyph)
    b->SetKind(bkDown);
}

// The glyph moves with the role of the drop-down button. The new button gets it before the old one
// lets go, because the pointer refers to the old button's bitmap. The update lock gathers the
// changes of both buttons.
void TcxCustomDropDownEditProperties::SetDropDownButtonIndex(int32_t Value) {
  if (Value == FDropDownButtonIndex) return;
  BeginUpdate();
  EndOnExit update([&] { EndUpdate(); });
  TBitmap* glyph = nullptr;
  TcxEditButton* old = nullptr;
  if (FDropDownButtonIndex >= 0 && FDropDownButtonIndex < Buttons()->Count()) {
    old = Buttons()->Items(FDropDownButtonIndex);
    if (old->HasGlyph() && !old->Glyph()->Empty()) glyph = old->Glyph();
  }
  FDropDownButtonIndex = Value;
  if (glyph && Value >= 0 && Value < Buttons()->Count()) {
    Buttons()->Items(Value)->SetGlyph(glyph);
    Buttons()->Items(Value)->SetKind(bkGlyph);
  }
  if (old && glyph) {
    old->SetGlyph(nullptr);
    if (old->Kind() == bkGlyph) old->SetKind(bkDown);
  }
}

void TcxCustomDropDownEditProperties::Changed() {
  if (FChanging) return;
  {
    // CheckButtonKind may change a button and so lead back into this method; the flag stops that
    // second round. It is cleared before the inherited call, so changes made by whoever is told
    // there are passed on normally.
    FChanging = true;
    ScopeExit done([&] { FChanging = false; });
    CheckButtonKind();
  }
  inherited::Changed();
}

void TcxCustomDropDownEditProperties::SetPopupAlignment(TAlignment Value) {
  if (Value == FPopupAlignment) return;
  FPopupAlignment = Value;
  Changed();
}

void TcxCustomDropDownEditProperties::SetPopupClientEdge(bool Value) {
  if (Value == FPopupClientEdge) return;
  FPopupClientEdge = Value;
  Changed();
}

void TcxCustomDropDownEditProperties::SetPopupSizeable(bool Value) {
  if (Value == FPopupSizeable) return;
  FPopupSizeable = Value;
  Changed();
}

void TcxCustomDropDownEditProperties::SetPopupSysPanelStyle(bool Value) {
  if (Value == FPopupSysPanelStyle) return;
  FPopupSysPanelStyle = Value;
  Changed();
}

// Height and width do not report a change, unlike the alignment or the panel style.
// SetupPopupWindow reads them when the popup is next prepared. PopupWindowClosed also stores
// through them the size the user dragged.
void TcxCustomDropDownEditProperties::SetPopupHeight(int32_t Value) {
  FPopupHeight = std::max(Value, FPopupMinHeight);
}

// The height is set again so that it meets the new minimum: a height of 80 with a minimum of 100
// becomes 100. A negative minimum counts as zero.
void TcxCustomDropDownEditProperties::SetPopupMinHeight(int32_t Value) {
  FPopupMinHeight = std::max(Value, 0);
  SetPopupHeight(FPopupHeight);
}

void TcxCustomDropDownEditProperties::SetPopupMinWidth(int32_t Value) {
  FPopupMinWidth = std::max(Value, 0);
  SetPopupWidth(FPopupWidth);
}

void TcxCustomDropDownEditProperties::SetPopupWidth(int32_t Value) {
  // 0 keeps meaning "as wide as the editor"; only a real width is held to the minimum.
  FPopupWidth = Value <= 0 ? 0 : std::max(Value, FPopupMinWidth);
}

void TcxCustomDropDownEditProperties::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxCustomDropDownEditProperties*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  // The lock holds back the changes the setters report until all of them are in place. A source of
  // another class has none of these properties, so it was left to the base class above.
  BeginUpdate();
  EndOnExit update([&] { EndUpdate(); });
  inherited::Assign(Source);
  SetButtonGlyph(source->ButtonGlyph());
  SetImmediateDropDown(source->ImmediateDropDown());
  SetImmediatePopup(source->ImmediatePopup());
  SetPopupAlignment(source->PopupAlignment());
  SetPopupAutoSize(source->PopupAutoSize());
  SetPopupClientEdge(source->PopupClientEdge());
  SetPopupHeight(source->PopupHeight());
  SetPopupMinHeight(source->PopupMinHeight());
  SetPopupMinWidth(source->PopupMinWidth());
  SetPopupSizeable(source->PopupSizeable());
  SetPopupSysPanelStyle(source->PopupSysPanelStyle());
  SetPopupWidth(source->PopupWidth());
  SetPostPopupValueOnTab(source->PostPopupValueOnTab());
  OnCloseQuery = source->OnCloseQuery;
  OnCloseUp = source->OnCloseUp;
  OnInitPopup = source->OnInitPopup;
  OnPopup = source->OnPopup;
}

// ---- the popup-controls look-and-feel --------------------------------------------------------------------------

TcxEditPopupControlLookAndFeel::TcxEditPopupControlLookAndFeel(TPersistent* AOwner) : TcxLookAndFeel(AOwner) {}

TcxCustomDropDownEdit* TcxEditPopupControlLookAndFeel::Edit() const {
  return dynamic_cast<TcxCustomDropDownEdit*>(Owner());
}

// The popup's controls should look like the editor's button. An in-place editor takes the kind
// from its style; otherwise the style of the first button in the view info decides, with
// lfStandard when there is no button or no view info.
TcxLookAndFeelKind TcxEditPopupControlLookAndFeel::ResolveKind() {
  TcxCustomDropDownEdit* edit = Edit();
  if (!edit) return inherited::ResolveKind();
  if (edit->IsInplace()) return edit->Style()->LookAndFeel()->Kind();
  TcxCustomEditViewInfo* vi = edit->EditViewInfo();
  if (!vi || vi->ButtonCount() == 0) return lfStandard;
  switch (vi->Button(0)->Data.Style) {
    case btsFlat:
    case btsSimple:
    case btsHotFlat: return lfFlat;
    case btsUltraFlat: return lfUltraFlat;
    case btsOffice11: return lfOffice11;
    default: return lfStandard;
  }
}

bool TcxEditPopupControlLookAndFeel::ResolveNativeStyle() {
  TcxCustomDropDownEdit* edit = Edit();
  if (!edit) return inherited::ResolveNativeStyle();
  TcxCustomEditViewInfo* vi = edit->EditViewInfo();
  return vi && vi->NativeStyle;
}

// The kind and native style are read from the editor's view info, so they can change without
// anything being set on this object. PreparePopup, RefreshContainer and StyleChanged call this so
// that the popup's controls follow.
void TcxEditPopupControlLookAndFeel::Refresh() {
  SaveState();
  CheckChanged();
}

// ---- the inner edit and the view data ----------------------------------------------------------------------

void TcxCustomDropDownInnerEdit::WndProc(TMessage& Message) {
  if (Message.Msg == CM_HINTSHOW) {
    // No hint over an open popup.
    auto* edit = dynamic_cast<TcxCustomDropDownEdit*>(Container());
    if (edit && edit->HasPopupWindow()) {
      Message.Result = 1;
      return;
    }
  }
  inherited::WndProc(Message);
}

bool TcxCustomDropDownEditViewData::CanPressButton(TcxCustomEditViewInfo* AViewInfo, int32_t AButtonVisibleIndex) {
  // The press that closes the open popup lands on the drop-down button as well. Refusing it here
  // keeps that same press from opening the popup again; other buttons still respond.
  if (IsHotAndPopup) {
    auto* p = dynamic_cast<TcxCustomDropDownEditProperties*>(Properties);
    if (p && AButtonVisibleIndex == p->DropDownButtonIndex()) return false;
  }
  return inherited::CanPressButton(AViewInfo, AButtonVisibleIndex);
}

void TcxCustomDropDownEditViewData::CalculateEditRects(TcxCanvas* ACanvas, const RECT& ABounds, bool AIsMouseEvent,
                                                       TcxCustomEditViewInfo* AViewInfo, TShiftState AShift,
                                                       TMouseButton AButton, POINT AMousePos) {
  inherited::CalculateEditRects(ACanvas, ABounds, AIsMouseEvent, AViewInfo, AShift, AButton, AMousePos);
  auto* vi = dynamic_cast<TcxCustomTextEditViewInfo*>(AViewInfo);
  if (!vi) return;
  auto* p = dynamic_cast<TcxCustomTextEditProperties*>(Properties);
  bool fixedList = p && p->GetEditingStyle() == esFixedList;
  // The bar stands for the focused text of a fixed list, so it is left out in place, on a
  // transparent editor and while the popup is open. The lines below also drop it while a found
  // part of the text is shown as the selection.
  vi->DrawSelectionBar = !IsInplace && fixedList && Focused && !vi->Transparent && !HasPopupWindow;
  if (auto* edit = dynamic_cast<TcxCustomTextEdit*>(Edit))
    if (p && p->FixedListSelection() && edit->FindSelection()) vi->DrawSelectionBar = false;
}

// ---- the editor ----------------------------------------------------------------------------------------------

namespace {

// A lookup data of the text editor's family can make a list only when it names a list box class; other
// lookup data classes bring their own list.
bool DropDownLookupHasList(IcxTextEditLookupData* ALookup) {
  if (!ALookup) return false;
  if (auto* data = dynamic_cast<TcxCustomTextEditLookupData*>(ALookup->GetInstance()))
    return data->GetListBoxClass() != nullptr;
  return true;
}

}  // namespace

TcxCustomDropDownEdit::TcxCustomDropDownEdit(TComponent* AOwner) : TcxCustomMaskEdit(AOwner) {}

TcxCustomDropDownEdit::~TcxCustomDropDownEdit() {
  // Freeing the window may close it, and its handlers would then run in an editor already partly
  // destroyed. They are therefore taken off before Free, and the same is done for the
  // look-and-feel.
  if (FPopupWindow) {
    FPopupWindow->OnClosed = nullptr;
    FPopupWindow->OnClosing = nullptr;
    FPopupWindow->OnShowed = nullptr;
    FPopupWindow->OnShowing = nullptr;
    FPopupWindow->OnCloseQuery = nullptr;
    FPopupWindow->OnCloseButtonQuery = nullptr;
    FPopupWindow->OnCloseButtonClick = nullptr;
    FPopupWindow->Free();
    FPopupWindow = nullptr;
  }
  if (FPopupControlsLookAndFeel) {
    FPopupControlsLookAndFeel->OnChanged = nullptr;
    FPopupControlsLookAndFeel->Free();
    FPopupControlsLookAndFeel = nullptr;
  }
}

void TcxCustomDropDownEdit::BeforeDestruction() {
  // A hook for lookup data of other kinds; the text editor's lookup data answers itself.
  if (IcxTextEditLookupData* lookup = GetLookupDataIntf()) (void)lookup->GetInstance();
  inherited::BeforeDestruction();
}

void TcxCustomDropDownEdit::InitializeEdit() {
  inherited::InitializeEdit();
  // Both objects are made once, however often this runs. At design time no popup window is
  // created, so code that uses FPopupWindow has to allow for null.
  if (!FPopupControlsLookAndFeel) {
    FPopupControlsLookAndFeel = New<TcxEditPopupControlLookAndFeel>(this);
    FPopupControlsLookAndFeel->OnChanged =
        TcxLookAndFeelChangedEvent(this, &TcxCustomDropDownEdit::PopupControlsLookAndFeelChanged);
  }
  if (!FPopupWindow && !ComponentState().Contains(csDesigning)) CreatePopupWindow();
}

void TcxCustomDropDownEdit::CreatePopupWindow() {
  TcxCustomDropDownEditProperties* p = ActiveProperties();
  FPopupWindow = CreateAs<TcxCustomEditPopupWindow>(p->GetPopupWindowClass(), static_cast<TControl*>(this));
  FPopupWindow->SetCaptureFocus(p->PopupCapturesFocus());
  // The popup shows from a posted message; a loop of its own inside that message would hold the caller's
  // loop until it closed, so the editor's popups keep the caller's loop.
  FPopupWindow->SetIsModal(false);
  FPopupWindow->SetTopMostAsOwner(!IsInplace());
  FPopupWindow->SetBiDiMode(BiDiMode());
  FPopupWindow->OnClosed = TNotifyEvent(this, &TcxCustomDropDownEdit::PopupWindowClosed);
  FPopupWindow->OnClosing = TNotifyEvent(this, &TcxCustomDropDownEdit::PopupWindowClosing);
  FPopupWindow->OnShowed = TNotifyEvent(this, &TcxCustomDropDownEdit::PopupWindowShowed);
  FPopupWindow->OnShowing = TNotifyEvent(this, &TcxCustomDropDownEdit::PopupWindowShowing);
  FPopupWindow->OnCloseQuery = TCloseQueryEvent(this, &TcxCustomDropDownEdit::PopupWindowCloseQuery);
  // The popup's close button asks the same handlers as any other closing, so OnCloseQuery can
  // refuse both. A click that is allowed closes without taking over the list's selection.
  FPopupWindow->OnCloseButtonQuery = [this] {
    bool can = true;
    PopupWindowCloseQuery(FPopupWindow, can);
    return can;
  };
  FPopupWindow->OnCloseButtonClick = [this] { ClosePopup(false); };
}

// Four conditions have to hold: lookup data, not at design time, properties that want a drop-down
// list, and lookup data that can supply one. Attaching, placing and focusing the list all depend
// on this answer.
bool TcxCustomDropDownEdit::UsesLookupList() {
  IcxTextEditLookupData* lookup = GetLookupDataIntf();
  return lookup && !ComponentState().Contains(csDesigning) && ActiveProperties()->UsesDropDownLookup() &&
         DropDownLookupHasList(lookup);
}

TWinControl* TcxCustomDropDownEdit::LookupListControl() {
  IcxTextEditLookupData* lookup = GetLookupDataIntf();
  return lookup ? lookup->GetListControl() : nullptr;
}

// The editor's own properties are told first, then those of the repository item, so both handlers
// run if both are set. The first may free the editor, hence the check in between. DoPopup and
// DoCloseUp work the same way.
void TcxCustomDropDownEdit::DoInitPopup() {
  cx_edit_detail::TAliveLink alive(this);
  if (auto* own = dynamic_cast<TcxCustomDropDownEditProperties*>(TcxCustomEdit::Properties()))
    if (own->OnInitPopup) own->OnInitPopup(this);
  if (!alive) return;
  if (auto* item = dynamic_cast<TcxCustomDropDownEditProperties*>(GetRepositoryItemProperties()))
    if (item->OnInitPopup) item->OnInitPopup(this);
}

void TcxCustomDropDownEdit::DoPopup() {
  cx_edit_detail::TAliveLink alive(this);
  if (auto* own = dynamic_cast<TcxCustomDropDownEditProperties*>(TcxCustomEdit::Properties()))
    if (own->OnPopup) own->OnPopup(this);
  if (!alive) return;
  if (auto* item = dynamic_cast<TcxCustomDropDownEditProperties*>(GetRepositoryItemProperties()))
    if (item->OnPopup) item->OnPopup(this);
}

void TcxCustomDropDownEdit::DoCloseUp() {
  cx_edit_detail::TAliveLink alive(this);
  if (auto* own = dynamic_cast<TcxCustomDropDownEditProperties*>(TcxCustomEdit::Properties()))
    if (own->OnCloseUp) own->OnCloseUp(this);
  if (!alive) return;
  if (auto* item = dynamic_cast<TcxCustomDropDownEditProperties*>(GetRepositoryItemProperties()))
    if (item->OnCloseUp) item->OnCloseUp(this);
}

// Both handlers get the same CanClose, so the repository item's handler sees the answer of the
// first and may overturn it.
void TcxCustomDropDownEdit::PopupWindowCloseQuery(TObject*, bool& CanClose) {
  cx_edit_detail::TAliveLink alive(this);
  if (auto* own = dynamic_cast<TcxCustomDropDownEditProperties*>(TcxCustomEdit::Properties()))
    if (own->OnCloseQuery) own->OnCloseQuery(this, CanClose);
  if (!alive) return;
  if (auto* item = dynamic_cast<TcxCustomDropDownEditProperties*>(GetRepositoryItemProperties()))
    if (item->OnCloseQuery) item->OnCloseQuery(this, CanClose);
}

// A popup that captures the focus gives it to its list when there is one. Otherwise the inner
// control keeps it, so the user goes on typing in the editor while the popup is open.
TWinControl* TcxCustomDropDownEdit::GetPopupFocusedControl() {
  if (ActiveProperties()->PopupCapturesFocus() && UsesLookupList())
    if (TWinControl* list = LookupListControl()) return list;
  return InnerControl();
}

void TcxCustomDropDownEdit::AttachLookupList() {
  if (UsesLookupList()) GetLookupDataIntf()->InitializeList(FPopupWindow);
}

// Copies the present properties, style and view info into the window before each layout, so
// changes made since the last opening take effect. It must come before CalculateSize, which reads
// the sizes, the flags and the borders.
void TcxCustomDropDownEdit::SetupPopupWindow() {
  TcxCustomDropDownEditProperties* p = ActiveProperties();
  TcxCustomEditPopupWindow* w = FPopupWindow;
  w->SetAnchorParent(Parent());
  w->SetHorzAlignment(p->PopupAlignment() == taRightJustify ? phaRight
                      : p->PopupAlignment() == taCenter    ? phaCenter
                                                           : phaLeft);
  w->SetClientEdge(p->PopupClientEdge());
  w->SetMinHeight(p->PopupMinHeight());
  w->SetMinWidth(p->PopupMinWidth());
  w->SetPopupAutoSize(p->PopupAutoSize());
  w->SetSizeable(p->PopupSizeable());
  w->SetSysPanelStyle(p->PopupSysPanelStyle());
  w->SetCloseButton(Style()->PopupCloseButton());
  TcxCustomDropDownEditData* data = DropDownEditData();
  // A sizeable popup of an in-place editor takes its size from the edit data, so a dragged size
  // stays with that data and does not spread through properties other editors may share.
  if (IsInplace() && p->PopupSizeable() && data) {
    w->SetPopupWidth(data->Width);
    w->SetPopupHeight(data->Height);
  } else {
    w->SetPopupWidth(p->PopupWidth());
    w->SetPopupHeight(p->PopupHeight());
  }
  TcxCustomEditViewInfo* vi = EditViewInfo();
  TcxEditPopupBorderStyle border = vi ? vi->PopupBorderStyle : epbsDefault;
  if (border == epbsDefault) border = GetCurrentEditStyle()->PopupBorderStyle();
  w->SetBorderStyle(border);
  w->SetNativeStyle(vi ? vi->NativeStyle : false);
  w->SetShadow(vi ? vi->Shadow : false);
}

void TcxCustomDropDownEdit::PopupControlsLookAndFeelChanged(TcxLookAndFeel*, TcxLookAndFeelValues) {}

void TcxCustomDropDownEdit::SetPopupContentBounds(const RECT& ARect) {
  if (UsesLookupList() && LookupListControl()) GetLookupDataIntf()->SetListBounds(ARect);
}

// The order matters: the list must be attached before the size is calculated, as an automatic size
// asks for the content; the position needs the size; the content needs the final bounds. It also
// runs from PropertiesChanged to lay out an open popup again.
void TcxCustomDropDownEdit::PreparePopup() {
  TcxCustomEditPopupWindow* w = FPopupWindow;
  // The controls put into the popup below take the look-and-feel as it is now.
  if (FPopupControlsLookAndFeel) FPopupControlsLookAndFeel->Refresh();
  w->SetCaptureFocus(ActiveProperties()->PopupCapturesFocus());
  AttachLookupList();
  SetupPopupWindow();
  w->SetAnchorBounds(BoundsRect());
  w->SetAnchorParent(Parent());
  w->CalculateSize();
  POINT p{w->Left(), w->Top()};
  w->ComputePopupPosition(p);
  w->CalculatePosition(p);
  w->SetBounds(p.x, p.y, w->Width(), w->Height());
  w->UpdateContent();
  SetPopupContentBounds(w->ViewInfo()->ClientRect);
  // Repeated here because the shape depends on the side of the editor as well as on the size. A
  // popup that only changed sides keeps its size, and the region set by a resize would be out of
  // date.
  w->ApplyWindowShape();
}

void TcxCustomDropDownEdit::DropDown() {
  cx_edit_detail::TAliveLink alive(this);
  // The handler runs before the checks, so it can still fill the list and so decide whether there
  // is anything to drop down. It may also free the editor or open the popup itself, which the next
  // line catches.
  DoInitPopup();
  if (!alive || !FPopupWindow || !CanDropDown() || HasPopupWindow()) return;
  PreparePopup();
  FPopupWindow->SizeChangedByMouse = false;
  FPopupWindow->SetFocusedControl(GetPopupFocusedControl());
  // The popup is ready but not yet visible when DropDown returns. A caller that wants something
  // done with the open popup has to post it as well, so that it arrives after this message.
  PostMessage(FPopupWindow->Handle(), CM_SHOWPOPUPWINDOW, 0, 0);
}

// Accept takes the list's selection into the editor; without it the popup closes and the value
// stays. The value is taken before the window closes, because PopupWindowClosed sets the list's
// index back to match the editor.
void TcxCustomDropDownEdit::ClosePopup(bool Accept) {
  if (!HasPopupWindow()) return;
  cx_edit_detail::TAliveLink alive(this);
  TcxCustomDropDownEditProperties* p = ActiveProperties();
  {
    // Unlocking fires the change events held back meanwhile, which may raise.
    LockChangeEvents(true);
    EndOnExit unlock([&] {
      if (alive) LockChangeEvents(false);
    });
    IcxTextEditLookupData* lookup = GetLookupDataIntf();
    if (Accept && lookup && p->UsesLookupData()) {
      // Selecting the item would raise clicks of its own, so they are locked and one Click is
      // raised afterwards, if the index really changed and the user has modified the value.
      // Choosing the same item again raises none.
      Variant before = lookup->GetCurrentIndex();
      {
        LockClick(true);
        ScopeExit unlockClick([&] {
          if (alive) LockClick(false);
        });
        lookup->SelectListItem();
      }
      if (!alive) return;
      if (ModifiedAfterEnter() && !VarEqualsExact(before, lookup->GetCurrentIndex())) Click();
      if (!alive) return;
    }
    // Properties that post the popup value themselves are passed over here; PopupWindowClosed
    // posts for them once the popup is gone.
    if (Accept && !p->PostsPopupValueItself() && p->ImmediatePost() && CanPostEditValue()) PostEditValue(true);
  }
  // The handlers called above may have freed the editor or closed the popup already, so both are
  // asked again.
  if (alive && HasPopupWindow()) FPopupWindow->CloseUp(false);
}

void TcxCustomDropDownEdit::SetDroppedDown(bool Value) {
  if (Value == HasPopupWindow()) return;
  if (Value)
    DropDown();
  else
    ClosePopup(false);
}

void TcxCustomDropDownEdit::PopupWindowShowed(TObject*) {
  cx_edit_detail::TAliveLink alive(this);
  RecalculateAtCursor();
  if (!alive) return;
  // Laid out again now that the window is on the screen, so the list gets its bounds from the
  // window's actual size before OnPopup lets the application see it.
  FPopupWindow->CalculateViewInfo();
  SetPopupContentBounds(FPopupWindow->ViewInfo()->ClientRect);
  DoPopup();
  if (!alive) return;
  UpdateDrawValue();
  TcxCustomDropDownEditProperties* p = ActiveProperties();
  if (IcxTextEditLookupData* lookup = GetLookupDataIntf())
    if (p->UsesLookupData() && FindSelection() && p->ImmediateDropDown() && p->PopupCapturesFocus())
      lookup->Notify5();
  if (FPopupWindow) FPopupWindow->SizeChangedByMouse = false;
}

void TcxCustomDropDownEdit::PopupWindowClosed(TObject*) {
  cx_edit_detail::TAliveLink alive(this);
  TcxCustomDropDownEditProperties* p = ActiveProperties();
  // Only a size the user dragged is stored; one that was calculated must not become fixed. In
  // place it goes to the edit data, otherwise to the properties, where the next opening finds it.
  if (p->PopupSizeable() && FPopupWindow->SizeChangedByMouse) {
    FPopupSizeChanged = true;
    TcxCustomDropDownEditData* data = DropDownEditData();
    if (IsInplace() && data) {
      data->SizeChanged = true;
      data->Width = FPopupWindow->Width();
      data->Height = FPopupWindow->Height();
    } else {
      p->SetPopupWidth(FPopupWindow->Width());
      p->SetPopupHeight(FPopupWindow->Height());
    }
  }
  if (IcxTextEditLookupData* lookup = GetLookupDataIntf()) lookup->SyncListIndex();
  if (p->GetEditingStyle() == esFixedList) RecalculateAtCursor();
  if (!alive) return;
  DoCloseUp();
  if (!alive) return;
  // Read again because an OnCloseUp handler may have changed the properties.
  p = ActiveProperties();
  if (p->PostsPopupValueItself() && p->ImmediatePost() && CanPostEditValue())
    WithEditChangeEventsLocked([&] {
      // A value that fails validation is not posted. Change events stay locked over both steps, so
      // listeners do not see a state halfway between them.
      if (DoValidateEdit(true)) PostEditValue(false);
    });
}

void TcxCustomDropDownEdit::SynchronizeLookupWithText() {
  IcxTextEditLookupData* lookup = GetLookupDataIntf();
  // This runs from a posted message, and the popup may have closed before it arrived or not have
  // opened at all; then there is no list to bring in line.
  if (!HasPopupWindow() || !lookup) return;
  cx_edit_detail::TAliveLink alive(this);
  Variant before = lookup->GetCurrentIndex();
  {
    LockClick(true);
    ScopeExit unlock([&] {
      if (alive) LockClick(false);
    });
    lookup->TextChanged();
    lookup->SyncListIndex();
  }
  if (!alive) return;
  if (!VarEqualsExact(before, lookup->GetCurrentIndex())) Click();
  if (!alive) return;
  TcxEditEditingStyle style = ActiveProperties()->GetEditingStyle();
  if (style == esEdit) {
    String text = Text();
    // The text counts as the beginning of a list entry only with the caret at its end and nothing
    // selected. The position is compared with Utf8Length, as the number of bytes would be too
    // large for text beyond ASCII.
    bool atEnd = SelLength() == 0 && SelStart() == int32_t(Utf8Length(text));
    SetFindSelection(atEnd && lookup->ContainsText(text));
  } else if (style == esFixedList) {
    SetFindSelection(true);
  }
}

// ---- keys ----

void TcxCustomDropDownEdit::DoEditKeyDown(uint16_t& Key, TShiftState Shift) {
  cx_edit_detail::TAliveLink alive(this);
  bool alt = Shift.Contains(ssAlt);
  // Alt+Up, Alt+Down and F4 toggle the popup, and closing it this way accepts the selection. F4
  // with Alt is left out so that the system's command to close the window still works.
  if ((alt && (Key == VK_UP || Key == VK_DOWN)) || (Key == VK_F4 && !alt)) {
    if (HasPopupWindow())
      ClosePopup(true);
    else
      DropDown();
    Key = 0;
    return;
  }
  if (!alt && HasPopupWindow() && (Key == VK_RETURN || Key == VK_ESCAPE)) {
    bool escape = Key == VK_ESCAPE;
    {
      // The old value is captured when the guard is made, before the flag is raised below, so an
      // exception from a handler restores it too.
      ScopeExit restore([&, saved = KeyboardAction()] {
        if (alive) SetKeyboardAction(saved);
      });
      SetKeyboardAction(true);
      SetPopupJustClosed(true);
      // Enter takes the selection only if the editor may be edited; Escape closes without asking.
      // The key is used up once the popup has closed. If a handler refused the closing, the key
      // goes on to the base class.
      ClosePopup(!escape && DoEditing());
    }
    if (!alive) return;
    if (!HasPopupWindow()) {
      if (escape) ReleaseCapture();
      Key = 0;
      return;
    }
  }
  inherited::DoEditKeyDown(Key, Shift);
}

void TcxCustomDropDownEdit::DoEditKeyPress(char32_t& Key) {
  TcxCustomDropDownEditProperties* p = ActiveProperties();
  if (Key >= 32) {
    cx_edit_detail::TAliveLink alive(this);
    // The popup window outlives its first showing, so its mere existence says nothing: a character goes
    // to it only while it is open or when this very key asked it to open (it shows from a posted
    // message). Otherwise the character belongs to the editor's own text.
    bool opening = false;
    if (p->ImmediateDropDown() && !HasPopupWindow()) {
      if (HandleAllocated()) {
        // Sent, not posted: DropDown has run when this returns, and the message that shows the
        // popup is already waiting. The character posted below therefore arrives after it and
        // finds the popup open.
        SendMessage(Handle(), CM_DROPDOWNPOPUP, 0, 0);
        opening = true;
      }
      if (!alive) return;
    }
    p = ActiveProperties();
    if ((opening || HasPopupWindow()) && p->PopupCapturesFocus() && Key != U'\r' && CanDropDown() &&
        FPopupWindow && GetPopupFocusedControl()) {
      PostMessage(FPopupWindow->Handle(), CM_DROPDOWNFORWARDCHAR, WPARAM(Key), 0);
      Key = 0;
      return;
    }
  }
  inherited::DoEditKeyPress(Key);
}

void TcxCustomDropDownEdit::HandleTabKey(TShiftState Shift) {
  // The selection is accepted before Tab moves the focus, because leaving the editor closes an
  // open popup without accepting.
  if (HasPopupWindow() && ActiveProperties()->PostPopupValueOnTab()) {
    cx_edit_detail::TAliveLink alive(this);
    ClosePopup(true);
    if (!alive) return;
  }
  inherited::HandleTabKey(Shift);
}

bool TcxCustomDropDownEdit::IsClickKey(uint16_t Key, TShiftState Shift) {
  if (inherited::IsClickKey(Key, Shift)) return true;
  // Keys an open in-place popup handles itself skip the container's key-down stage.
  return IsInplace() && HasPopupWindow() &&
         (Shift.Contains(ssCtrl) || Shift.Contains(ssAlt) || Key < 32 || Key > 255);
}

void TcxCustomDropDownEdit::PasteFromClipboard() {
  if (!KeyboardAction()) {
    inherited::PasteFromClipboard();
    return;
  }
  cx_edit_detail::TAliveLink alive(this);
  String before = Text();
  inherited::PasteFromClipboard();
  // A paste that left the text as it was does not open the popup.
  if (!alive || Text() == before) return;
  if (ActiveProperties()->ImmediateDropDown() && !HasPopupWindow()) {
    if (HandleAllocated()) SendMessage(Handle(), CM_DROPDOWNPOPUP, 0, 0);
    if (!alive) return;
    // Posted so that it is handled after the message that shows the popup;
    // SynchronizeLookupWithText does nothing while the popup is closed.
    if (GetLookupDataIntf() && HandleAllocated()) PostMessage(Handle(), CM_DROPDOWNSYNCLOOKUP, 0, 0);
  }
}

// ---- mouse and focus ----

void TcxCustomDropDownEdit::DoButtonDown(int32_t AVisibleIndex) {
  cx_edit_detail::TAliveLink alive(this);
  inherited::DoButtonDown(AVisibleIndex);
  if (!alive) return;
  // The button comes as its place among the visible ones, while the property counts all buttons,
  // so it is translated before the comparison. The inherited handler may have opened the popup
  // already.
  if (ButtonIndexOfVisible(AVisibleIndex) == ActiveProperties()->DropDownButtonIndex() && !HasPopupWindow())
    DropDown();
}

void TcxCustomDropDownEdit::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  cx_edit_detail::TAliveLink alive(this);
  inherited::MouseDown(Button, Shift, X, Y);
  if (!alive || Button != mbLeft || !ActiveProperties()->IsPopupOnlyEditing()) return;
  // Only a click into an editor that already has the focus opens the popup. The click that
  // activates an in-place editor does not, nor does the press that has just closed the popup,
  // which FIsHotAndPopup marks.
  if (!Focused() || HasPopupWindow() || FIsActivatingByMouse || FIsHotAndPopup) return;
  TcxCustomEditViewInfo* vi = EditViewInfo();
  if (!vi) return;
  POINT p{X, Y};
  // A click on a button is left to DoButtonDown; without this test another button would open the
  // popup too.
  for (int32_t i = 0; i < vi->ButtonCount(); ++i)
    if (PtInRect(&vi->Button(i)->Bounds, p)) return;
  DropDown();
}

bool TcxCustomDropDownEdit::CanLookupNow(bool AForMouseWheel) {
  if (IsEditDestroying() || (GetInnerEditClass() && !InnerEdit())) return false;
  if (IsInplace()) return AForMouseWheel || HasPopupWindow();
  return true;
}

bool TcxCustomDropDownEdit::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, POINT MousePos) {
  if (inherited::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  IcxTextEditLookupData* lookup = GetLookupDataIntf();
  if (!CanLookupNow(true) || !HasPopupWindow() || !lookup || !ActiveProperties()->UsesLookupData() ||
      lookup->IsEmpty())
    return false;
  TWinControl* list = lookup->GetListControl();
  if (!list || !list->HandleAllocated()) return false;
  // The double cast keeps a negative turn within the upper word: -120 becomes 0xFF88, which the
  // list reads back as -120. The lower word is zero, so no keys are reported as held.
  SendMessage(list->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, uint16_t(int16_t(WheelDelta))),
              MAKELPARAM(MousePos.x, MousePos.y));
  return true;
}

bool TcxCustomDropDownEdit::RefreshContainer(POINT P, uint8_t AButton, TShiftState AShift, bool AIsMouseEvent) {
  cx_edit_detail::TAliveLink alive(this);
  bool result = inherited::RefreshContainer(P, AButton, AShift, AIsMouseEvent);
  if (!alive) return result;
  bool buttonHeld = AShift.Contains(ssLeft) || AShift.Contains(ssRight) || AShift.Contains(ssMiddle);
  // Only a press counts: the release of the click that opened the popup must leave it open.
  if (HasPopupWindow() && AIsMouseEvent && AButton != 0 && buttonHeld) {
    TcxCustomEditViewInfo* vi = EditViewInfo();
    bool overButton = false;
    if (vi)
      for (int32_t i = 0; i < vi->ButtonCount(); ++i)
        if (PtInRect(&vi->Button(i)->Bounds, P)) overButton = true;
    // A press beside the buttons closes the popup here. One on a button is left to the button's
    // own handling.
    if (!overButton) {
      ClosePopup(false);
      if (!alive) return result;
    }
  }
  TcxCustomEditViewInfo* vi = EditViewInfo();
  // A press that closed the popup (the hooks close it before the editor sees the click) still finds the
  // flag set, so the same press does not open the popup again; the release clears it.
  bool hotAndPopup = HasPopupWindow() && vi && vi->ContainerState.Contains(csHotTrack);
  // While a mouse button is held the flag can be set but not cleared. Any refresh without a held
  // button sets it to the present state.
  if (hotAndPopup || !(AIsMouseEvent && buttonHeld)) FIsHotAndPopup = hotAndPopup;
  if (FPopupControlsLookAndFeel) FPopupControlsLookAndFeel->Refresh();
  return result;
}

void TcxCustomDropDownEdit::StyleChanged(TObject* Sender) {
  cx_edit_detail::TAliveLink alive(this);
  inherited::StyleChanged(Sender);
  if (!alive) return;
  // The popup's controls follow the button style the view info resolves, so it is laid out first.
  RecalculateAtCursor();
  if (alive && FPopupControlsLookAndFeel) FPopupControlsLookAndFeel->Refresh();
}

// An editor whose popup is open counts as focused even when the popup holds the focus. Code that
// needs the real focus, such as FocusChanged, has to ask the inherited method.
bool TcxCustomDropDownEdit::Focused() { return inherited::Focused() || HasPopupWindow(); }

TcxCustomEditViewData* TcxCustomDropDownEdit::CreateViewData() {
  TcxCustomEditViewData* viewData = inherited::CreateViewData();
  if (auto* d = dynamic_cast<TcxCustomDropDownEditViewData*>(viewData)) {
    d->HasPopupWindow = HasPopupWindow();
    d->IsHotAndPopup = FIsHotAndPopup;
  }
  return viewData;
}

void TcxCustomDropDownEdit::FocusChanged() {
  cx_edit_detail::TAliveLink alive(this);
  // The popup closes before the editor looks at its focus, so that a focus that went elsewhere is not
  // taken for the open popup's.
  if (HasPopupWindow() && !ActiveProperties()->PopupCapturesFocus()) {
    TWinControl* inner = InnerControl();
    // The inherited Focused is used on purpose: the editor's own one is true as long as the popup
    // is open and would keep it from ever closing here.
    bool innerFocused = inner ? inner->Focused() : inherited::Focused();
    if (!innerFocused) ClosePopup(false);
    if (!alive) return;
  }
  inherited::FocusChanged();
}

void TcxCustomDropDownEdit::DoExit() {
  cx_edit_detail::TAliveLink alive(this);
  if (HasPopupWindow()) ClosePopup(false);
  if (!alive) return;
  inherited::DoExit();
}

void TcxCustomDropDownEdit::DoStartDock(TDragDockObject*& ADragObject) {
  cx_edit_detail::TAliveLink alive(this);
  if (HasPopupWindow()) ClosePopup(false);
  if (!alive) return;
  inherited::DoStartDock(ADragObject);
}

// ---- in-place activation ----

void TcxCustomDropDownEdit::InitializeEditData() {
  inherited::InitializeEditData();
  if (TcxCustomDropDownEditData* data = DropDownEditData()) {
    // New edit data starts from the sizes in the properties; SetupPopupWindow reads them from here
    // from then on.
    data->SizeChanged = false;
    data->Width = ActiveProperties()->PopupWidth();
    data->Height = ActiveProperties()->PopupHeight();
  }
}

void TcxCustomDropDownEdit::Activate(TcxCustomEditData*& AEditData) {
  cx_edit_detail::TAliveLink alive(this);
  inherited::Activate(AEditData);
  if (!alive) return;
  TcxCustomDropDownEditData* data = DropDownEditData();
  // Picks up the mark that ValidateInput left in the edit data when the editor was last used with
  // it. Properties that no longer allow sizing discard it.
  FPopupSizeChanged = data && data->SizeChanged && ActiveProperties()->PopupSizeable();
  if (ActiveProperties()->ImmediatePopup()) DropDown();
}

void TcxCustomDropDownEdit::ActivateByKey(char32_t AKey, TcxCustomEditData*& AEditData) {
  cx_edit_detail::TAliveLink alive(this);
  inherited::ActivateByKey(AKey, AEditData);
  if (!alive || AKey < 32) return;
  TcxCustomDropDownEditProperties* p = ActiveProperties();
  // True when the key is meant for the editor's own text. If not, the popup is to receive it, so
  // it is opened and the character posted after the message that shows it. With ImmediatePopup the
  // opening is left to Activate.
  bool sent = SendsActivationKey(AKey);
  if (p->ImmediateDropDown() && !p->ImmediatePopup() && !sent) {
    DropDown();
    if (!alive) return;
  }
  if (!sent && CanDropDown() && FPopupWindow && GetPopupFocusedControl())
    PostMessage(FPopupWindow->Handle(), CM_DROPDOWNFORWARDCHAR, WPARAM(AKey), 0);
}

void TcxCustomDropDownEdit::ActivateByMouse(TShiftState Shift, int32_t X, int32_t Y, TcxCustomEditData*& AEditData) {
  cx_edit_detail::TAliveLink alive(this);
  // Keeps MouseDown from opening the popup for the very click that activates the editor. The guard
  // clears the flag even if the inherited method raises, unless the editor is gone.
  FIsActivatingByMouse = true;
  ScopeExit restore([&] { if (alive) FIsActivatingByMouse = false; });
  inherited::ActivateByMouse(Shift, X, Y, AEditData);
}

// The key stays with the editor unless typing opens the popup and the popup takes the focus. Enter
// stays with the editor even then, as DoEditKeyPress does not forward it either.
bool TcxCustomDropDownEdit::SendsActivationKey(char32_t Key) {
  TcxCustomDropDownEditProperties* p = ActiveProperties();
  if (!p->ImmediateDropDown()) return true;
  return !(p->PopupCapturesFocus() && Key != U'\r');
}

void TcxCustomDropDownEdit::RemovePendingPopupRequests() {
  if (!FPopupWindow || !FPopupWindow->HandleAllocated()) return;
  MSG msg;
  // A popup asked for but not yet shown must not appear after the editing has ended. The range
  // holds this one message, so other messages waiting for the window are kept.
  while (PeekMessage(&msg, FPopupWindow->Handle(), CM_SHOWPOPUPWINDOW, CM_SHOWPOPUPWINDOW, PM_REMOVE)) {
  }
}

void TcxCustomDropDownEdit::ValidateInput() {
  cx_edit_detail::TAliveLink alive(this);
  if (HasPopupWindow()) {
    ClosePopup(false);
    if (!alive) return;
  }
  if (TcxCustomDropDownEditData* data = DropDownEditData()) data->SizeChanged = FPopupSizeChanged;
  // Requests are removed after the inherited validation, so that a popup opened by its handlers is
  // caught as well, and also when the validation raises.
  EndOnExit end([&] { if (alive) RemovePendingPopupRequests(); });
  inherited::ValidateInput();
}

void TcxCustomDropDownEdit::PropertiesChanged(TObject* Sender) {
  TcxCustomDropDownEditProperties* p = ActiveProperties();
  if (!p->PopupSizeable()) FPopupSizeChanged = false;
  // An open popup is laid out again at once; a closed one picks up the new properties at its next
  // DropDown.
  if (HasPopupWindow()) PreparePopup();
  inherited::PropertiesChanged(Sender);
}

void TcxCustomDropDownEdit::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case CM_DROPDOWNPOPUP:
      DropDown();
      return;
    case CM_DROPDOWNSYNCLOOKUP:
      SynchronizeLookupWithText();
      return;
    case CM_HINTSHOW:
      if (HasPopupWindow()) {
        // A result other than zero suppresses the hint, which would otherwise cover the open
        // popup.
        Message.Result = 1;
        return;
      }
      break;
    case CM_BIDIMODECHANGED:
      // The inherited handler comes first, so that BiDiMode gives the new direction when it is
      // passed on to the popup window.
      inherited::WndProc(Message);
      if (FPopupWindow) FPopupWindow->SetBiDiMode(BiDiMode());
      return;
    default: break;
  }
  inherited::WndProc(Message);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomEditPopupWindowViewInfo)
RTL_DEFINE_CLASS(TcxCustomEditPopupWindow)
RTL_DEFINE_CLASS(TcxCustomDropDownEditProperties)
RTL_DEFINE_CLASS(TcxCustomDropDownEditData)
RTL_DEFINE_CLASS(TcxEditPopupControlLookAndFeel)
RTL_DEFINE_CLASS(TcxCustomDropDownInnerEdit)
RTL_DEFINE_CLASS(TcxCustomDropDownEditViewData)
RTL_DEFINE_CLASS(TcxCustomDropDownEdit)

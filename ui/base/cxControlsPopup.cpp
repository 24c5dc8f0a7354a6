// The suite's drop-down window.
#include <algorithm>
#include <cstdint>

#include "ui/base/cxControls.h"
#include "winapi/WinGdi.h"

// The component passed in is ignored: the form gets no owner, so whoever creates the popup must
// also free it.
TcxPopupWindow::TcxPopupWindow(TComponent*) : TForm(nullptr, 0) {}

void TcxPopupWindow::AfterConstruction() {
  inherited::AfterConstruction();
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  FAutoFitSize = true;
  FVertAlignment = pvaBottom;
  FDirection = pdrVertical;
  FFrameLineColor = clWindowText;
  FFrameCanvas = New<TCanvas>();
  // Draws through the plain canvas above, which has no device context of its own until PaintWindow
  // lends it one.
  FPopupCanvas = New<TcxCanvas>(FFrameCanvas);
}

TcxPopupWindow::~TcxPopupWindow() {
  // The wrapper goes first because it refers to the other canvas.
  FreeAndNil(FPopupCanvas);
  FreeAndNil(FFrameCanvas);
}

// The widths must match the number of lines DrawFrame paints for each style; the side makes no
// difference.
int32_t TcxPopupWindow::GetFrameWidth(TcxBorder) {
  switch (FBorderStyle) {
    case pbsSingle:
    case pbsRaised: return 1;
    case pbsDoubleRaised: return 2;
    default: return 0;
  }
}

int32_t TcxPopupWindow::GetClientOffset(TcxBorder ASide) { return GetFrameWidth(ASide) + FFrameSpacing; }

void TcxPopupWindow::TakeOwnerFont() {
  if (FAnchorParent) Font()->Assign(FAnchorParent->Font());
}

// Takes back the shift that FitSizeToControls gave the controls, so the next fitting starts from
// their own positions.
void TcxPopupWindow::RestoreControlsBounds() {
  int32_t dx = GetClientOffset(bLeft), dy = GetClientOffset(bTop);
  for (int32_t i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    c->SetBounds(c->Left() - dx, c->Top() - dy, c->Width(), c->Height());
  }
}

void TcxPopupWindow::SetPopupBorderStyle(TcxPopupBorderStyle AValue) {
  // Must run before the style changes, since the offset to subtract follows from the old border's
  // width.
  RestoreControlsBounds();
  FBorderStyle = AValue;
}

// Moves the controls inward by frame and spacing and sizes the window around them. With a single
// border and spacing 2 the offset is 3: a 100 × 20 control at 0, 0 moves to 3, 3 and the popup
// becomes 106 × 26.
void TcxPopupWindow::FitSizeToControls() {
  if (!FAutoFitSize) return;
  int32_t dx = GetClientOffset(bLeft), dy = GetClientOffset(bTop);
  int32_t right = 0, bottom = 0;
  for (int32_t i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    // Read before the move, so right and bottom measure the unshifted layout and the offsets are
    // added once, below.
    RECT r = c->BoundsRect();
    right = std::max<int32_t>(right, r.right);
    bottom = std::max<int32_t>(bottom, r.bottom);
    c->SetBounds(r.left + dx, r.top + dy, c->Width(), c->Height());
  }
  // A popup without controls keeps the size it has.
  if (ControlCount() > 0 || right != 0 || bottom != 0) {
    SetWidth(dx + right + GetClientOffset(bRight));
    SetHeight(dy + bottom + GetClientOffset(bBottom));
  }
}

// The popup's size and its anchor may come from stored values of any size: positions are worked out
// wide and kept in the coordinate range.
static int32_t PopupCoordinate(int64_t AValue) {
  return static_cast<int32_t>(std::clamp<int64_t>(AValue, INT32_MIN, INT32_MAX));
}

// Places the popup beside its anchor, flips it to the other side when it does not fit and that
// side has more room, then pushes it into the work area. P brings in the current position, which
// stands for any axis no alignment sets.
void TcxPopupWindow::ComputePopupPosition(POINT& P) {
  TcxPopupAlignHorz horz = FHorzAlignment;
  TcxPopupAlignVert vert = FVertAlignment;
  RECT r = FAnchorBounds;
  if (FAnchorParent) {
    POINT tl = FAnchorParent->ClientToScreen(POINT{r.left, r.top});
    // Moves the anchor rectangle to screen coordinates without changing its size.
    OffsetRect(&r, tl.x - r.left, tl.y - r.top);
  }
  const int64_t width = Width(), height = Height();
  // The point on the anchor from which the popup opens. It picks the monitor, because P itself may
  // already lie on a neighbouring one.
  POINT origin = P;
  if (horz == phaCenter) origin.x = P.x = PopupCoordinate((int64_t{r.left} + r.right - width) / 2);
  if (vert == pvaCenter) origin.y = P.y = PopupCoordinate((int64_t{r.top} + r.bottom - height) / 2);
  // Vertical direction puts the popup above or below the anchor with left or right edges in line;
  // horizontal direction puts it beside the anchor with top or bottom edges in line. It reads horz
  // and vert anew on each call, so it can be repeated after a flip.
  auto place = [&] {
    if (FDirection == pdrHorizontal) {
      if (horz == phaLeft) P.x = PopupCoordinate(r.left - width), origin.x = r.left;
      if (horz == phaRight) P.x = r.right, origin.x = r.right;
      if (vert == pvaTop) P.y = r.top, origin.y = r.top;
      if (vert == pvaBottom) P.y = PopupCoordinate(r.bottom - height), origin.y = r.bottom;
    } else {
      if (horz == phaLeft) P.x = r.left, origin.x = r.left;
      if (horz == phaRight) P.x = PopupCoordinate(r.right - width), origin.x = r.right;
      if (vert == pvaTop) P.y = PopupCoordinate(r.top - height), origin.y = r.top;
      if (vert == pvaBottom) P.y = r.bottom, origin.y = r.bottom;
    }
  };
  place();
  RECT w = GetMonitorWorkAreaAtPoint(origin);
  if (FDirection == pdrHorizontal) {
    bool moreLeft = int64_t{w.right} - r.right < int64_t{r.left} - w.left;
    if (horz == phaRight && w.right < P.x + width && moreLeft) horz = phaLeft;
    else if (horz == phaLeft && P.x < w.left && !moreLeft) horz = phaRight;
  } else {
    // For an anchor from 880 to 900 in a work area of 0 to 1000, a popup 200 high would end at
    // 1100. Above there are 880 pixels against 100 below, so it flips and starts at 680.
    bool moreAbove = int64_t{w.bottom} - r.bottom < int64_t{r.top} - w.top;
    if (vert == pvaBottom && w.bottom < P.y + height && moreAbove) vert = pvaTop;
    else if (vert == pvaTop && P.y < w.top && !moreAbove) vert = pvaBottom;
  }
  place();
  // Across the direction the window slides into the work area; along it, a window that fits on neither side
  // of its rectangle is pushed in as well rather than left hanging off the screen.
  if (w.right < P.x + width) P.x = PopupCoordinate(w.right - width);
  // Tested after the right edge, so a popup wider than the work area keeps its left edge in view;
  // the top edge below wins in the same way.
  if (P.x < w.left) P.x = w.left;
  if (w.bottom < P.y + height) P.y = PopupCoordinate(w.bottom - height);
  if (P.y < w.top) P.y = w.top;
}

void TcxPopupWindow::ShowPopup() {
  TakeOwnerFont();
  // The size has to be final before any position is worked out, since alignment and flipping both
  // depend on it.
  FitSizeToControls();
  POINT p{Left(), Top()};
  ComputePopupPosition(p);
  SetLeft(p.x);
  // The second pass starts from the Left just set. Only x is taken from the first pass and only y
  // from this one.
  POINT q{Left(), Top()};
  ComputePopupPosition(q);
  SetTop(q.y);
  Show();
}

void TcxPopupWindow::ClosePopup() { Hide(); }

void TcxPopupWindow::DrawFrame() {
  RECT r{0, 0, Width(), Height()};
  switch (FBorderStyle) {
    case pbsSingle:
      FPopupCanvas->FrameRect(r, FFrameLineColor, 1, cxBordersAll);
      break;
    case pbsRaised:
      FPopupCanvas->DrawBevelEdge(r, false, false, cxBordersAll);
      break;
    case pbsDoubleRaised:
      FPopupCanvas->DrawBevelEdge(r, false, true, cxBordersAll);
      // The second bevel lies one pixel further in, which gives the two pixels GetFrameWidth
      // reports.
      InflateRect(&r, -1, -1);
      FPopupCanvas->DrawBevelEdge(r, false, false, cxBordersAll);
      break;
    default:
      break;
  }
}

// The canvas borrows the context just for the frame and gives it up at once, as it belongs to the
// caller. The frame comes after the inherited painting so that it lies on top.
void TcxPopupWindow::PaintWindow(HDC DC) {
  inherited::PaintWindow(DC);
  FFrameCanvas->SetHandle(DC);
  DrawFrame();
  FFrameCanvas->SetHandle(nullptr);
}

void TcxPopupWindow::Deactivate() {
  // The inherited handling may lead to the popup being destroyed, so the link is asked before
  // closing.
  TObjectLink<TcxPopupWindow> alive(this);
  inherited::Deactivate();
  if (alive) ClosePopup();
}

void TcxPopupWindow::WndProc(TMessage& m) {
  TObjectLink<TcxPopupWindow> alive(this);
  switch (m.Msg) {
    case WM_ACTIVATE:
      inherited::WndProc(m);
      if (alive && LOWORD(m.WParam) != WA_INACTIVE) {
        // On activation lParam names the window that loses it. Telling that window WM_NCACTIVATE
        // with TRUE keeps its title bar looking active while the popup is open.
        FDeactivatedWindow = reinterpret_cast<HWND>(m.LParam);
        if (FDeactivatedWindow) SendMessage(FDeactivatedWindow, WM_NCACTIVATE, TRUE, 0);
      }
      return;
    case WM_ACTIVATEAPP:
      // Another program takes over: the remembered window now gets its inactive title bar after
      // all, and the popup closes. The message goes straight to DefWindowProc instead of the
      // inherited handler.
      if (m.WParam == 0) {
        if (HandleAllocated()) m.Result = DefWindowProc(Handle(), m.Msg, m.WParam, m.LParam);
        if (FDeactivatedWindow) SendMessage(FDeactivatedWindow, WM_NCACTIVATE, FALSE, 0);
        ClosePopup();
        return;
      }
      break;
    case CM_VISIBLECHANGED:
      inherited::WndProc(m);
      if (alive) VisibilityChanged();
      return;
    default:
      break;
  }
  inherited::WndProc(m);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxPopupWindow)

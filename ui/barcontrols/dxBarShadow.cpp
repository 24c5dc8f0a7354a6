// The drop shadow strips and their geometry.

#include "ui/barcontrols/dxBarShadow.h"

#include "forms/Controls.h"
#include "forms/Graphics.h"
#include "ui/bars/dxBar.h"
#include "ui/bars/dxBarCommon.h"

// A strip window: never takes the mouse, filled with the button-shadow colour.
class TdxBarShadowPart : public TCustomControl {
  RTL_CLASS(TdxBarShadowPart, TCustomControl)
public:
  explicit TdxBarShadowPart(TComponent* AOwner) : TCustomControl(AOwner) {}
  // Both fields must be set before the window handle is made, because CreateParams reads them only
  // then.
  HWND OwnerWindow = nullptr;
  bool TopMost = false;

protected:
  void CreateParams(TCreateParams& Params) override {
    TCustomControl::CreateParams(Params);
    // A popup with WndParent set is an owned window, not a child, so it takes screen coordinates
    // and can lie outside its owner. With no border styles, the client area fills the whole strip.
    Params.Style = static_cast<DWORD>(WS_POPUP);
    Params.ExStyle = TopMost ? WS_EX_TOPMOST : 0;
    Params.WindowClass.style = 0;
    Params.WndParent = OwnerWindow;
  }
  void Paint() override {
    const RECT r = ClientRect();
    FillRect(Canvas()->Handle(), &r, GetSysColorBrush(COLOR_BTNSHADOW));
  }
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_NCHITTEST) {
      // Windows passes the hit on to the window underneath in the same thread.
      Message.Result = HTTRANSPARENT;
      return;
    }
    if (Message.Msg == WM_ERASEBKGND) {
      // Reports the background as erased; Paint covers the whole client area anyway.
      Message.Result = 1;
      return;
    }
    TCustomControl::WndProc(Message);
  }
};
RTL_DEFINE_CLASS(TdxBarShadowPart)

int32_t ShadowThickness() { return 2; }

bool IsShadowPartDrawable(const TdxBarShadowPartInfo& APart, int32_t ASize) {
  // A strip without corner flags is drawable at any size; one with flags needs at least ASize both
  // ways.
  if (APart.CornerSides == 0) return true;
  return APart.Rect.right - APart.Rect.left >= ASize && APart.Rect.bottom - APart.Rect.top >= ASize;
}

std::vector<TdxBarShadowPartInfo> CalcShadowParts(const RECT& AOwnerRect, const RECT& AWindowRect, int32_t s) {
  std::vector<TdxBarShadowPartInfo> parts;
  auto add = [&](LONG l, LONG t, LONG r, LONG b, uint8_t kind, uint8_t corners) {
    RECT rect{l, t, r, b};
    // Negative or zero extents vanish here, so callers need not test for windows shorter than the
    // offset s.
    if (!IsRectEmpty(&rect)) parts.push_back(TdxBarShadowPartInfo{rect, kind, corners});
  };
  const bool noOwner = IsRectEmpty(&AOwnerRect);
  // The edges must match exactly; rectangles that neither touch top to bottom nor lack an owner
  // are laid out as side by side.
  const bool horizontal =
      noOwner || AOwnerRect.bottom == AWindowRect.top || AOwnerRect.top == AWindowRect.bottom;
  RECT U = noOwner ? RECT{} : AOwnerRect, L = AWindowRect;
  // From here on U is the upper or left rectangle and L the lower or right one, whichever of them
  // is the owner.
  if (!noOwner && ((horizontal && AOwnerRect.top == AWindowRect.bottom) || (!horizontal && AOwnerRect.left == AWindowRect.right)))
    std::swap(U, L);
  const bool hasU = !IsRectEmpty(&U);
  // With s = 2, U {0,0,100,20} and L {0,20,60,80} give U's right strip {100,2,102,20}, L's bottom
  // {2,80,62,82}, the ledge under U {60,20,102,22} and L's right strip {60,20,62,80}.
  if (horizontal) {
    if (hasU) add(U.right, U.top + s, U.right + s, U.bottom, 1, 4);
    add(L.left + s, L.bottom, L.right + s, L.bottom + s, 0, 1 | 2);
    if (hasU) {
      if (U.left + s < L.left) add(U.left + s, U.bottom, L.left, U.bottom + s, 0, 1);
      if (L.right < U.right) add(L.right, U.bottom, U.right + s, U.bottom + s, 0, 2);
    }
    // L's right strip starts s lower only where L's top right corner is exposed; otherwise it
    // starts at L.top and joins U's shadow without a gap.
    if (!hasU || U.right < L.right)
      add(L.right, L.top + s, L.right + s, L.bottom, 1, 4);
    else
      add(L.right, L.top, L.right + s, L.bottom, 1, 0);
    return parts;
  }
  // With s = 2, U {0,0,40,100} and L {40,30,90,70} leave U's right side shadowed only above and
  // below L: {40,2,42,30} and {40,70,42,100}.
  add(L.right, L.top + s, L.right + s, L.bottom, 1, 4);
  if (U.top + s < L.top) add(U.right, U.top + s, U.right + s, L.top, 1, 4);
  if (L.bottom < U.bottom) {
    add(U.left + s, U.bottom, U.right + s, U.bottom + s, 0, 1 | 2);
    add(U.right, L.bottom, U.right + s, U.bottom, 1, 0);
  } else {
    add(U.left + s, U.bottom, U.right, U.bottom + s, 0, 1);
  }
  if (U.bottom < L.bottom)
    add(L.left + s, L.bottom, L.right + s, L.bottom + s, 0, 1 | 2);
  else
    add(L.left, L.bottom, L.right + s, L.bottom + s, 0, 2);
  return parts;
}

TdxBarShadow::~TdxBarShadow() { FreeParts(); }

void TdxBarShadow::FreeParts() {
  for (TdxBarShadowPart* p : FParts) p->Free();
  FParts.clear();
}

int32_t TdxBarShadow::WindowCount() const {
  int32_t n = 0;
  for (TdxBarShadowPart* p : FParts)
    if (p->HandleAllocated() && IsWindowVisible(p->Handle())) ++n;
  return n;
}

void TdxBarShadow::SetBounds(const RECT& AOwnerRect, const RECT& AWindowRect) {
  // An empty FInfos forces the first calculation even if the rectangles equal the stored ones.
  if (EqualRect(&AOwnerRect, &FOwnerRect) && EqualRect(&AWindowRect, &FWindowRect) && !FInfos.empty()) return;
  FOwnerRect = AOwnerRect;
  FWindowRect = AWindowRect;
  Refresh();
}

void TdxBarShadow::SetVisible(bool AValue) {
  if (FVisible == AValue) return;
  FVisible = AValue;
  Refresh();
}

void TdxBarShadow::Refresh() {
  // Old strips go before the visibility test, so hiding the shadow destroys its windows while
  // FInfos stays current.
  FreeParts();
  const int32_t s = ShadowThickness();
  FInfos = CalcShadowParts(FOwnerRect, FWindowRect, s);
  if (!FVisible || !FOwner->HandleAllocated()) return;
  const bool topMost = (GetWindowLongPtr(FOwner->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  for (const TdxBarShadowPartInfo& info : FInfos) {
    if (!IsShadowPartDrawable(info, s)) continue;
    // The strip gets no owning component, so FreeParts has to free it through FParts.
    auto* part = New<TdxBarShadowPart>(nullptr);
    part->OwnerWindow = FOwner->Handle();
    part->TopMost = topMost;
    part->SetBounds(info.Rect.left, info.Rect.top, info.Rect.right - info.Rect.left, info.Rect.bottom - info.Rect.top);
    part->HandleNeeded();
    FParts.push_back(part);
    SetWindowPos(part->Handle(), FOwner->Handle(), 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
  }
}

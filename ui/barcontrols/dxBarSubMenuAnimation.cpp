// The menu animation: unfolding or sliding out of the corner the menu hangs from. The menu paints itself
// once into an image; each frame of its window timer grows the window and shows the matching part of the
// image. Everything runs on the main thread, so input for the menu, its destruction and a second menu's
// animation simply end the running one first: nothing waits on anything.

#include <random>

#include "forms/Graphics.h"
#include "rtl/ScopeExit.h"
#include "ui/barcontrols/detail/dxBarControlsState.h"
#include "ui/barcontrols/dxBarSubMenu.h"
#include "ui/bars/dxBarCommon.h"

using dxbarcontrols_detail::BarControlsState;
using dxbarcontrols_detail::BarControlsStateOrNull;

namespace {

constexpr int32_t kUnfoldStep = 8;
constexpr int32_t kSlideStep = 17;

TdxBarMenuAnimations PickRandomAnimation() {
  static std::minstd_rand generator(GetTickCount());
  const int32_t n = static_cast<int32_t>(generator() % 100);
  return n < 33 ? maUnfold : n < 66 ? maSlide : maFade;
}

}  // namespace

SIZE CalcMenuAnimationFrame(TdxBarMenuAnimations AKind, int32_t AClientWidth, int32_t AClientHeight, int32_t AFrame) {
  if (AKind == maSlide) return SIZE{AClientWidth, AFrame * kSlideStep};
  const int32_t difference = AClientHeight - AClientWidth;
  if (difference < 0) {
    const int32_t height = AFrame * kUnfoldStep;
    return SIZE{height - difference, height};
  }
  const int32_t width = AFrame * kUnfoldStep;
  return SIZE{width, difference + width};
}

int32_t MenuAnimationFrameCount(TdxBarMenuAnimations AKind, int32_t AClientWidth, int32_t AClientHeight) {
  if (AKind == maSlide) return AClientHeight / kSlideStep;
  const int32_t difference = AClientHeight - AClientWidth;
  return (difference <= 0 ? AClientHeight : AClientWidth) / kUnfoldStep;
}

bool TdxBarSubMenuControl::IsAnimating() const {
  auto* S = BarControlsStateOrNull();
  return S && S->Animation.Menu == this;
}

void TdxBarSubMenuControl::ShowAnimated() {
  DoPopup();
  if (!IsBarControlAlive(this)) return;
  // The kind comes from the manager of the tool bar the chain starts at (the menu's own for a popup menu).
  TCustomdxBarControl* root = GetRootToolbarControl(this);
  TdxBarManager* manager = root && !root->IsMenuLike() ? root->BarManager() : BarManager();
  AnimationKind = manager->MenuAnimations();
  if (AnimationKind == maRandom) AnimationKind = PickRandomAnimation();
  Animate = Animate && (AnimationKind == maUnfold || AnimationKind == maSlide) && FItemLinks &&
            FItemLinks->AvailableItemCount() > 0 && !IsCustomizing();
  // A fading menu needs the window system's blending, which this one does not offer: it shows at once.
  HandleNeeded();
  if (!IsBarControlAlive(this) || !HandleAllocated()) return;
  UINT flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
  if (!IsAnimating()) flags |= SWP_SHOWWINDOW;
  SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, flags);
  DispatchPendingPaintMessages();
}

void TdxBarSubMenuControl::PrepareAnimation(bool AFlippedH, bool AFlippedV) {
  auto& S = BarControlsState();
  // One animation at a time: a menu still growing (the parent of a sub-menu opened by a key) ends first.
  if (S.Animation.Menu && S.Animation.Menu != this) S.Animation.Menu->FinishAnimation(true);
  auto& A = S.Animation;
  RECT window, client;
  GetWindowRect(Handle(), &window);
  GetClientRect(Handle(), &client);
  A.Origin = POINT{window.left, window.top};
  A.ClientWidth = client.right;
  A.ClientHeight = client.bottom;
  A.FrameWidth = (window.right - window.left) - client.right;
  A.FrameHeight = (window.bottom - window.top) - client.bottom;
  A.FromRight = PreferRight == AFlippedH;
  A.FromBottom = PreferDown == AFlippedV;
  A.Kind = AnimationKind;
  A.Steps = MenuAnimationFrameCount(AnimationKind, A.ClientWidth, A.ClientHeight);
  A.Frame = 0;
  if (A.Steps <= 0 || A.ClientWidth <= 0 || A.ClientHeight <= 0) {
    Animate = false;
    return;
  }
  // The menu paints itself into the image with Animate cleared, so that its painting is not skipped.
  A.Image = new TBitmap();
  A.Image->SetSize(A.ClientWidth, A.ClientHeight);
  Animate = false;
  {
    ScopeExit again([&] { Animate = true; });
    Perform(WM_PAINT, reinterpret_cast<WPARAM>(A.Image->Canvas()->Handle()), 0);
  }
  A.Menu = this;
  SetTimer(Handle(), kMenuAnimationTimerId, kMenuAnimationFrameElapse, nullptr);
}

void TdxBarSubMenuControl::AnimationFrame() {
  auto& A = BarControlsState().Animation;
  if (A.Menu != this) {
    KillTimer(Handle(), kMenuAnimationTimerId);
    return;
  }
  if (++A.Frame > A.Steps) {
    FinishAnimation(true);
    return;
  }
  const SIZE size = CalcMenuAnimationFrame(static_cast<TdxBarMenuAnimations>(A.Kind), A.ClientWidth, A.ClientHeight, A.Frame);
  const int32_t w = size.cx, h = size.cy;
  const int32_t x = A.FromRight ? A.Origin.x + A.ClientWidth - w : A.Origin.x;
  const int32_t y = A.FromBottom ? A.Origin.y + A.ClientHeight - h : A.Origin.y;
  SetWindowPos(Handle(), nullptr, x, y, w + A.FrameWidth, h + A.FrameHeight,
               SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER);
  if (!IsBarControlAlive(this) || A.Menu != this) return;
  // The part of the image that the grown window shows: the menu appears from its anchor corner.
  int32_t sx = 0, sy = A.ClientHeight - h;
  if (A.FromBottom)
    sy = 0;
  else if (A.FromRight)
    sx = A.ClientWidth - w;
  HDC dc = GetDC(Handle());
  BitBlt(dc, 0, 0, w, h, A.Image->Canvas()->Handle(), sx, sy, SRCCOPY);
  ReleaseDC(Handle(), dc);
}

void TdxBarSubMenuControl::FinishAnimation(bool AFinalBounds) {
  auto& A = BarControlsState().Animation;
  if (A.Menu != this) return;
  if (HandleAllocated()) KillTimer(Handle(), kMenuAnimationTimerId);
  delete A.Image;
  A.Image = nullptr;
  A.Menu = nullptr;
  Animate = false;
  if (!AFinalBounds || !HandleAllocated() || IsDestroying()) return;
  SetWindowPos(Handle(), nullptr, A.Origin.x, A.Origin.y, A.ClientWidth + A.FrameWidth, A.ClientHeight + A.FrameHeight,
               SWP_SHOWWINDOW | SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER);
  if (!IsBarControlAlive(this)) return;
  InvalidateRect(Handle(), nullptr, FALSE);
  UpdateWindow(Handle());
  RefreshShadow();
}

void TdxBarSubMenuControl::WaitForAnimation() {
  if (IsAnimating()) FinishAnimation(!IsDestroying());
}

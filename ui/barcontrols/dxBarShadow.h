#pragma once
// The drop shadow of menus: a few borderless strips along the right and bottom edges of the window and,
// when the menu hangs from an item, along the uncovered edges of that item, so that the menu and the
// button it drops from cast one shadow. The window system has no per-pixel transparency here, so the
// strips are solid (the button-shadow colour) and two pixels thick.

#include <cstdint>
#include <vector>

#include "winapi/Windows.h"

class TCustomdxBarControl;
class TdxBarShadowPart;

// One strip: 0 a horizontal strip below a rectangle, 1 a vertical strip right of one; the ends that would
// fade with transparency (1 left, 2 right, 4 top).
struct TdxBarShadowPartInfo {
  RECT Rect;
  uint8_t Kind;
  uint8_t CornerSides;
};

// The strips for a window hanging from AOwnerRect (empty: from no item), screen coordinates.
std::vector<TdxBarShadowPartInfo> CalcShadowParts(const RECT& AOwnerRect, const RECT& AWindowRect, int32_t ASize);
// A strip with fading ends is drawn only when it is at least ASize wide and high.
bool IsShadowPartDrawable(const TdxBarShadowPartInfo& APart, int32_t ASize);
// The strips' thickness: 2 without translucency.
int32_t ShadowThickness();

class TdxBarShadow {
public:
  explicit TdxBarShadow(TCustomdxBarControl* AOwner) : FOwner(AOwner) {}
  ~TdxBarShadow();
  TdxBarShadow(const TdxBarShadow&) = delete;
  TdxBarShadow& operator=(const TdxBarShadow&) = delete;

  void SetBounds(const RECT& AOwnerRect, const RECT& AWindowRect);
  void SetVisible(bool AValue);
  bool Visible() const { return FVisible; }
  void Refresh();
  // The strips as placed (for tests and pictures).
  const std::vector<TdxBarShadowPartInfo>& Parts() const { return FInfos; }
  int32_t WindowCount() const;

private:
  void FreeParts();
  TCustomdxBarControl* FOwner;
  RECT FOwnerRect{};
  RECT FWindowRect{};
  bool FVisible = false;
  std::vector<TdxBarShadowPartInfo> FInfos;
  std::vector<TdxBarShadowPart*> FParts;
};

#pragma once
// The menu window: the popup of a sub-item's links, of a button's drop-down menu or of a popup menu shown
// at a point. It shows its links as lines under each other beside an optional bar strip, keeps itself on
// the work area (opening on the other side of its item, or scrolling with scroll lines), shows only the
// recently used lines of a recent-items menu until it is expanded, and carries a drop shadow.

#include <cstdint>
#include <vector>

#include "rtl/ObjLinks.h"
#include "ui/bars/dxBar.h"

class TdxBarShadow;

// The hints of the expand button and of the detach strip.
extern const char* const sdxBarExpandMenu;
extern const char* const sdxBarDetachMenu;

class TdxBarSubMenuControl : public TCustomdxBarControl {
  RTL_CLASS(TdxBarSubMenuControl, TCustomdxBarControl)
public:
  explicit TdxBarSubMenuControl(TComponent* AOwner);
  void BeforeDestruction() override;

  // ---- the window base's operations
  void CreateItemControls() override;
  void DestroyItemControls() override;
  void UpdateMetrics() override;
  bool AllowsItemCustomizing() override;
  bool AttachesMenusToItems() override { return false; }
  int32_t GetSeparatorSize() override;
  bool NeedsShadow() override;
  RECT GetItemFullRect(TdxBarItemControl* AControl, bool AWithSeparator) override;
  bool IsMenuLike() const override { return true; }
  TdxBarItemControl* GetItemControlAtPos(POINT P, bool& ABeyondItem, bool& AVertical, bool& ANearerStart) override;
  bool HasMark() override;
  void RepaintItem(TdxBarItemControl* AControl) override;
  void SetActive(bool AValue) override;
  void SetMarkState(uint8_t AState) override;
  void ChangeSelectedControl(TdxBarItemControl* AControl) override;
  void DrawBackground(HDC DC, const RECT& R, bool AClientCoords, TColor AColor, HBRUSH ABrush) override;
  bool IsDoubleBufferNeeded() override;
  // The window's font: the one of the window the menu was opened from; a popup menu's own; the manager's.
  HFONT GetFontHandle() override;
  void UpdateFont() override;
  void CloseAll() override;
  void Rebuild() override;
  void RefreshShadow() override;

  // The menu hangs from no item, or from a line of a menu that itself belongs to a popup chain (a context
  // menu): there a right click chooses a line as a left click does.
  bool IsPopupChainValid();
  // Destroys the window and frees the object, once.
  void DestroySafely();
  // The line rectangles from TopIndex on; with AWidth and AHeight the window size they need.
  void CalcLinesRects(int32_t* AWidth = nullptr, int32_t* AHeight = nullptr);
  // Moves the window onto the work area of its monitor; tells whether it jumped to the other side of its
  // item horizontally or vertically.
  void PlaceOnScreen(bool& AFlippedH, bool& AFlippedV);
  int32_t GetVisibleLineCount();
  int32_t TopIndex() const override { return FTopIndex; }
  void SetTopIndex(int32_t AValue);
  bool CanScrollUp() const override { return FTopIndex > 0; }
  bool CanScrollDown() override;
  RECT GetExpandButtonRect();
  bool IsPointerOnExpandButton();
  // The zones the pointer scrolls the menu in (empty when scrolling that way is not possible).
  RECT GetScrollUpRect();
  RECT GetScrollDownRect();
  // The bar strip's width (the owner's BarSize), the glyph column's right edge, the picture behind the lines
  // (the manager's sub-menu background) and the brush of the lines only the expanded menu shows.
  int32_t GetBarSize() override;
  int32_t GetGlyphColumnWidth() override;
  TBitmap* GetMenuBackgroundBitmap() override;
  HBRUSH RecentItemsBrush() const override { return FRecentItemsBrush; }
  // The expand button's chevron size (the painter's, for ExpandButtonHeight) and, in the quick-customize
  // list, the width of its glyph cells (0 in other menus).
  int32_t GetExpandChevronSize();
  int32_t GetQuickGlyphWidth();
  bool IsScrolling() const { return FScrollTimer != 0; }
  // The expand button of a collapsed recent-items menu: all links show, the window is made again in place.
  void Expand();
  // Shows the menu with the manager's animation: picks the kind for this showing, makes the window and,
  // when it animates, lets it grow frame by frame on its timer.
  void ShowAnimated() override;
  // Ends this menu's running animation at once: the menu takes its final bounds (unless it is being
  // destroyed) and the animation's image is freed. Input for the menu waits for this first.
  void WaitForAnimation();
  bool IsAnimating() const override;
  // The detach strip above the lines of a menu whose sub-item is Detachable: dragging it off turns the
  // menu into the floating tool bar of the sub-item's DetachingBar.
  bool HasDetachStrip() override;
  RECT GetDetachStripWindowRect() override;
  // The strip in client coordinates (above the client area: its top is negative).
  RECT GetDetachStripRect();
  bool DetachHot() const override { return FDetachHot; }
  void SetDetachHot(bool AValue);
  // The drop shadow (nullptr until the menu was first shown).
  TdxBarShadow* Shadow() const { return FShadow; }

  // The animation picked for the current showing, and whether the next showing may animate (set while an
  // animation runs).
  TdxBarMenuAnimations AnimationKind = maNone;
  bool Animate = true;
  int32_t FlipWidth = 0;
  int32_t FlipHeight = 0;
  bool PreferRight = true;
  bool PreferDown = true;
  // The button whose drop-down menu this is, and the sub-item control that opened it.
  TdxBarItemControl* DropDownControl = nullptr;
  TdxBarItemControl* OwnerItemControl = nullptr;
  // The owner window of the popup (the manager's form when none).
  HWND ParentWindow = nullptr;
  void SetPopupParentWindow(HWND AWindow) override { ParentWindow = AWindow; }
  HWND PopupParentWindow() const override { return ParentWindow; }
  // A popup menu's window (shown at a point or below a control, hanging from no bar window).
  bool ShownAsPopupMenu = false;
  void SetPopupPlacement(int32_t AOwnerWidth, int32_t AOwnerHeight, bool AAnimate) override {
    ShownAsPopupMenu = true;
    FlipWidth = AOwnerWidth;
    FlipHeight = AOwnerHeight;
    Animate = AAnimate;
  }

  void WndProc(TMessage& Message) override;

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void Paint() override;
  void BarLButtonDown(TMessage& Message) override;
  void BarMouseMove(TMessage& Message) override;
  void BarKeyDown(TMessage& Message) override;
  virtual void DoCloseUp();
  virtual void DoPopup();

private:
  void ApplyShownCount();
  // The menu of a drop-down button went: the button and its bar learn it.
  void DropDownMenuGone();
  // The popup menu whose links the menu shows, or nullptr; the window it was opened from while it is alive.
  TdxBarPopupMenu* OwnerPopupMenu() const;
  TCustomdxBarControl* LiveParent() const;
  // Container items among the links pour their lines in at their link's place; collapsing takes them out
  // again and puts the container links back.
  void ExpandContainers();
  void CollapseContainers();
  RECT MenuClientRect();
  void PrepareAnimation(bool AFlippedH, bool AFlippedV);
  void AnimationFrame();
  void FinishAnimation(bool AFinalBounds);
  int32_t GetDetachHeight();
  // A press on the hot strip: the sub-item's OnDetaching, then the drag loop when there is a bar to float.
  void StartDetaching();
  void StopScrollTimer(bool AResendMove);
  void ScrollTick();
  void StartDelayTimer(UINT_PTR AId, UINT AElapse);
  void StopDelayTimer();
  void DelayTick(UINT_PTR AId);
  void ScrollIntoView(TdxBarItemControl* AControl);
  void PaintLine(HDC DC, TdxBarItemControl* AControl, int32_t AShownIndex);
  // The bar strip: the owner's OnPaintBar, at design time a gradient that shows where it is.
  void PaintBarStrip(const RECT& AStrip);
  // The painter's content rectangle of the menu, for the size a growing menu grows to.
  RECT ContentRect(int32_t* ATopLimit, int32_t& ABottomLimit);
  bool IsFirstDrawnLine(TdxBarItemLink* ALink);
  void CloseOwnChain();

  int32_t FTopIndex = 0;
  int32_t FShownLeft = 0, FShownTop = 0;
  UINT_PTR FScrollTimer = 0;
  UINT_PTR FDelayTimer = 0;
  int32_t FScrollDirection = 0;
  bool FRecreating = false;
  bool FDetachHot = false;
  // A container's link taken out while its lines show. The container (and with it its link) may be freed
  // meanwhile: then its lines still standing are taken out one by one.
  struct TContainerLink {
    TObjectLink<TdxBarItemLink> Link;
    int32_t Index;
    int32_t Count;
    std::vector<TObjectLink<TdxBarItemLink>> Lines;
  };
  std::vector<TContainerLink> FContainerLinks;
  bool FExpandingContainers = false;
  bool FDestroyingSafely = false;
  bool FClosing = false;
  HBRUSH FRecentItemsBrush = nullptr;
  TdxBarShadow* FShadow = nullptr;
};

class TCustomdxBarContainerItem;

// The menu window a list or container item opens from a tool bar. It shows the item's own links, into which
// the item inserted its lines before the menu was made; closing takes those lines out again, and the item
// learns that content made for this menu may be thrown away.
class TContainerItemSubMenuControl : public TdxBarSubMenuControl {
  RTL_CLASS(TContainerItemSubMenuControl, TdxBarSubMenuControl)
public:
  explicit TContainerItemSubMenuControl(TComponent* AOwner) : TdxBarSubMenuControl(AOwner) {}
  void BeforeDestruction() override;
  bool IsCustomizing() override { return false; }
  // The item the menu was opened for and how many lines it inserted at the start of its own links.
  void SetContainer(TCustomdxBarContainerItem* AItem, int32_t AInserted);
  TCustomdxBarContainerItem* Container() const;

protected:
  void DoCloseUp() override;

private:
  // The item may be freed while the menu shows (its links take the menu with them): a weak reference.
  TObjectLink<TCustomdxBarContainerItem> FContainer;
  int32_t FInserted = 0;
};

// The size of frame AFrame (from 1) of a menu animation of AKind (maUnfold or maSlide) for a menu whose client
// area is AClientWidth x AClientHeight, and how many frames it has: unfolding grows both sides by 8 pixels
// a frame from the corner the menu hangs from, sliding grows the height by 17 pixels a frame.
SIZE CalcMenuAnimationFrame(TdxBarMenuAnimations AKind, int32_t AClientWidth, int32_t AClientHeight, int32_t AFrame);
int32_t MenuAnimationFrameCount(TdxBarMenuAnimations AKind, int32_t AClientWidth, int32_t AClientHeight);
// The time between two frames of a menu animation, and the menu window's timer that runs them.
constexpr UINT kMenuAnimationFrameElapse = 10;
constexpr UINT_PTR kMenuAnimationTimerId = 4;

// The menu window a popup menu, a sub-item or a drop-down button shows; nullptr when ABar is no menu.
TdxBarSubMenuControl* AsSubMenu(TCustomdxBarControl* ABar);

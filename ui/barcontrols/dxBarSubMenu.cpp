// The menu window: lines, placing on the screen, keyboard and mouse, scrolling and recent items.

#include "ui/barcontrols/dxBarQuickCustomize.h"
#include "ui/barcontrols/dxBarSubMenu.h"

#include <algorithm>

#include "forms/Forms.h"
#include "rtl/ScopeExit.h"
#include "ui/barcontrols/dxBarControls.h"
#include "ui/barcontrols/dxBarItemControls.h"
#include "ui/barcontrols/dxBarItems.h"
#include "ui/barcontrols/detail/dxBarControlsState.h"
#include "ui/barcontrols/dxBarShadow.h"
#include "ui/base/cxClasses.h"
#include "ui/bars/dxBarCommon.h"

namespace {

// The menu window's timers: the scroll timer and the delay timers (whose ids name their reason).
constexpr UINT_PTR kMenuScrollTimer = 1;
// When this fires the expand button lights up (mark state 1), unless a sub-menu is open by then.
constexpr UINT_PTR kMenuHotExpandTimer = 2;
// When this fires the menu expands (mark state 2).
constexpr UINT_PTR kMenuExpandTimer = 3;
// Milliseconds between two scroll steps of one line, about twelve lines a second.
constexpr UINT kMenuScrollElapse = 80;

}  // namespace

// The hint of the expand button. The key it names is the one BarKeyDown tests, VK_DOWN with Ctrl,
// so the two have to change together.
const char* const sdxBarExpandMenu = "Развернуть (Ctrl-Down)";
const char* const sdxBarDetachMenu = "Drag to make this menu float";

namespace {

// GetKeyState sets the high bit of a held key, which makes the result negative. It tells the state
// as of the message being handled, not of this instant.
bool MenuCtrlDown() { return GetKeyState(VK_CONTROL) < 0; }
bool MenuShiftDown() { return GetKeyState(VK_SHIFT) < 0; }
bool MenuAltDown() { return GetKeyState(VK_MENU) < 0; }

}  // namespace

// Null for a null bar and for a bar that is not a menu, so the result serves as a test too.
TdxBarSubMenuControl* AsSubMenu(TCustomdxBarControl* ABar) { return dynamic_cast<TdxBarSubMenuControl*>(ABar); }

TdxBarSubMenuControl::TdxBarSubMenuControl(TComponent* AOwner) : TCustomdxBarControl(AOwner) {}

// The order matters. The flag goes up first, so paints and mouse moves on the way out return
// early. Containers collapse while their links can still be put back, and the owning button hears
// of the end before OnCloseUp fires.
void TdxBarSubMenuControl::BeforeDestruction() {
  FDestroyingSafely = true;
  FinishAnimation(false);
  CollapseContainers();
  StopScrollTimer(false);
  StopDelayTimer();
  TCustomdxBarControl::BeforeDestruction();
  delete FShadow;
  FShadow = nullptr;
  if (FRecentItemsBrush) DeleteObject(FRecentItemsBrush);
  FRecentItemsBrush = nullptr;
  // -1 lifts the limit on shown lines, so the collection is not left with the short list of a
  // collapsed menu.
  if (FItemLinks) FItemLinks->SetRecentItemCount(-1);
  if (!FRecreating) DropDownMenuGone();
  DoCloseUp();
}

// Tells the button this menu dropped from that it is gone, then decides whether the bar stays in
// menu mode. The link to the button is cleared first, and bar and button are used only while the
// bar lives and still owns the button.
void TdxBarSubMenuControl::DropDownMenuGone() {
  auto* button = dynamic_cast<TdxBarButtonControl*>(DropDownControl);
  DropDownControl = nullptr;
  TCustomdxBarControl* bar = button ? button->Parent() : nullptr;
  if (!bar || !IsBarControlAlive(bar) || !bar->OwnsControl(button)) return;
  if (bar->ChildMenu() == this) bar->SetChildMenu(nullptr);
  // Closed by the button or its bar (the selection moved on, the bar left menu mode): they go on
  // themselves. Closed on its own (a line chosen, Escape, a click elsewhere), the menu decides for them.
  const bool closedOnItsOwn = button->DroppedDown();
  // Whether the button was still dropped had to be read before this call, which tells it that its
  // menu has closed.
  button->DropDownMenuClosed();
  button->Repaint();
  if (!closedOnItsOwn || bar->IsDestroying()) return;
  if (button->IsMouseDownOnIt()) {
    // A press on the arrow that dropped the menu closes it and stays closed; a press on the face clicks.
    if (button->IsMouseOnArrowPart()) {
      bar->SetIgnoreNextClick(true);
      if (!bar->IsMenuLike()) bar->CloseAll();
    }
    return;
  }
  // Escape, Left and Right keep the bar in menu mode with the button selected.
  if (GetKeyState(VK_ESCAPE) < 0 || GetKeyState(VK_LEFT) < 0 || GetKeyState(VK_RIGHT) < 0) return;
  // What remains, such as a chosen line or a click elsewhere, ends menu mode for the whole bar.
  bar->CloseAll();
}

// ---- creation ------------------------------------------------------------------------------------------------

void TdxBarSubMenuControl::CreateParams(TCreateParams& Params) {
  // The base fills the structure and the styles are then replaced, not added to: a topmost popup
  // window without a system border. CS_DBLCLKS lets double clicks arrive, and CS_SAVEBITS lets the
  // system keep the picture under the menu.
  TCustomdxBarControl::CreateParams(Params);
  Params.Style = static_cast<DWORD>(WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
  Params.ExStyle = WS_EX_TOPMOST;
  Params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC | CS_SAVEBITS;
  // An owned window stays above its owner; without a parent window the manager's form serves,
  // provided it already has a handle.
  HWND owner = ParentWindow;
  if (!owner)
    if (TCustomForm* form = BarManager()->OwnerForm(); form && form->HandleAllocated()) owner = form->Handle();
  Params.WndParent = owner;
}

// Before the window exists this works out what the menu may flip over; afterwards it sets the
// shown lines, measures and places the menu and prepares the animation. Placing has to follow
// ApplyShownCount, because the size depends on which lines are shown.
void TdxBarSubMenuControl::CreateWnd() {
  // Where the menu hangs from: beside a menu line, below (or above) a tool bar item.
  TCustomdxBarControl* parent = ParentBarControl();
  // During a recreation the owner item and the flip distances are kept from the first time.
  if (parent && IsBarControlAlive(parent) && !FRecreating) {
    OwnerItemControl = parent->SelectedControl();
    RECT owner = OwnerRect();
    if (IsRectEmpty(&owner) && OwnerItemControl && parent->HandleAllocated()) {
      owner = parent->GetItemRect(OwnerItemControl);
      const POINT tl = parent->ClientToScreen(POINT{owner.left, owner.top});
      // GetItemRect answers in the parent's client coordinates; moving the rectangle by the
      // difference puts it on the screen with its size unchanged.
      OffsetRect(&owner, tl.x - owner.left, tl.y - owner.top);
    }
    if (parent->IsMenuLike() || parent->IsQuickCustomizeBar())
      FlipWidth = owner.right - owner.left;
    else if (!IsVerticalToolbar(parent))
      FlipHeight = owner.bottom - owner.top;
    else
      FlipWidth = owner.right - owner.left;
  }
  if (!FRecentItemsBrush) {
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    auto raise = [](int c) { return std::min(c + 20, 255); };
    // A little lighter than the button face, with a ceiling on each channel: 200 becomes 220,
    // while 240 stops at 255. The brush is made once and deleted in BeforeDestruction.
    FRecentItemsBrush = CreateSolidBrush(RGB(raise(GetRValue(face)), raise(GetGValue(face)), raise(GetBValue(face))));
  }
  TCustomdxBarControl::CreateWnd();
  // The position as asked for, before flipping or shifting. Expand and Rebuild start from it
  // again, since a menu of another size may have to go elsewhere.
  FShownLeft = Left();
  FShownTop = Top();
  SetActive(true);
  ApplyShownCount();
  if (TdxBarManager* manager = BarManager(); manager->IsShowRecentItemsFirst() && !MenusExpanded() &&
                                             manager->ShowFullMenusAfterDelay() && HasMark())
    StartDelayTimer(kMenuExpandTimer, 4000);
  FTopIndex = 0;
  bool flippedH = false, flippedV = false;
  PlaceOnScreen(flippedH, flippedV);
  if (Animate) PrepareAnimation(flippedH, flippedV);
  PlayMenuSound(0);
}

// The timers are stopped while the handle they belong to still exists.
void TdxBarSubMenuControl::DestroyWnd() {
  FinishAnimation(false);
  StopScrollTimer(false);
  StopDelayTimer();
  if (FChildMenu && IsBarControlAlive(FChildMenu)) {
    TCustomdxBarControl* child = FChildMenu;
    // The pointer is cleared before the child is freed, so nothing that runs during its
    // destruction finds it here.
    FChildMenu = nullptr;
    child->Free();
  }
  if (FShadow) FShadow->SetVisible(false);
  TCustomdxBarControl::DestroyWnd();
}

// Containers are replaced by their lines before the base creates the controls, so that those lines
// get controls too. While customizing, the containers themselves stay visible.
void TdxBarSubMenuControl::CreateItemControls() {
  if (FItemLinks && !IsCustomizing() && !FExpandingContainers && FContainerLinks.empty()) ExpandContainers();
  TCustomdxBarControl::CreateItemControls();
}

void TdxBarSubMenuControl::DestroyItemControls() {
  TCustomdxBarControl::DestroyItemControls();
  // ExpandContainers changes the collection itself; if that destroys the controls, the flag keeps
  // the half-built expansion from being undone.
  if (!FExpandingContainers) CollapseContainers();
}

// Puts the lines a container lists in place of its own link and records how to undo it. A
// container at index 3 with 4 lines inserts them at 4 to 7; once its link has left the collection
// they sit at 3 to 6.
void TdxBarSubMenuControl::ExpandContainers() {
  FExpandingContainers = true;
  ScopeExit done([&] { FExpandingContainers = false; });
  std::vector<TdxBarItemLink*> links;
  // The links are copied first because the loop below inserts into and removes from the collection
  // it would otherwise walk.
  for (int32_t i = 0; i < FItemLinks->AvailableItemCount(); ++i) links.push_back(FItemLinks->AvailableItems(i));
  for (TdxBarItemLink* link : links) {
    auto* container = dynamic_cast<TCustomdxBarContainerItem*>(link->Item());
    // A link that has left the collection in the meantime is passed over.
    if (!container || link->Collection() != FItemLinks) continue;
    const int32_t index = link->Index();
    const int32_t count = container->AddListedItemLinks(FItemLinks, index + 1, link, true);
    // Index and count describe the collection as it is at this moment, with the container's link
    // still in it.
    TContainerLink entry{TObjectLink<TdxBarItemLink>(link), index, count, {}};
    for (int32_t i = index + 1; i < index + 1 + count && i < FItemLinks->Count(); ++i)
      entry.Lines.emplace_back(FItemLinks->Items(i));
    // The lines stand in for the container's own link: it leaves the collection until the menu goes.
    link->SaveRecentPosition();
    link->MarkUnused();
    link->SetCollection(nullptr);
    FContainerLinks.push_back(std::move(entry));
  }
}

// Undoes ExpandContainers from the last container to the first, because each stored index is right
// only once the later changes have been taken back. With a link back at 3, its four lines are at 4
// to 7 again and are removed from there.
void TdxBarSubMenuControl::CollapseContainers() {
  if (FContainerLinks.empty() || !FItemLinks) return;
  FExpandingContainers = true;
  ScopeExit done([&] { FExpandingContainers = false; });
  while (!FContainerLinks.empty()) {
    const TContainerLink entry = FContainerLinks.back();
    // The entry is copied and dropped from the list before any work, so it is not handled twice.
    FContainerLinks.pop_back();
    TdxBarItemLink* link = entry.Link.Get();
    auto* container = link ? dynamic_cast<TCustomdxBarContainerItem*>(link->Item()) : nullptr;
    // Without a living container its lines cannot be removed through it; those that still exist
    // and belong to this collection are freed one by one.
    if (!container || container->IsDestroying()) {
      for (const TObjectLink<TdxBarItemLink>& line : entry.Lines)
        if (TdxBarItemLink* l = line.Get(); l && l->Collection() == FItemLinks) l->Free();
      continue;
    }
    link->SetCollection(FItemLinks);
    // The link goes back to its old index before the lines are removed, since the removal counts
    // from the place after it.
    link->SetIndex(entry.Index);
    link->RestoreRecentPosition();
    container->RemoveListedItemLinks(FItemLinks, entry.Index + 1, entry.Count);
    container->MarkStale();
  }
}

// Sets how many lines the menu shows, the recent ones or, with -1, the full list, and then creates
// the controls, which depend on that choice.
void TdxBarSubMenuControl::ApplyShownCount() {
  if (!FItemLinks) return;
  TdxBarManager* manager = BarManager();
  const bool collapsed = manager->IsShowRecentItemsFirst() && !MenusExpanded() && !IsCustomizing();
  FItemLinks->SetRecentItemCount(collapsed ? FItemLinks->CalcRecentItemCount() : -1);
  CreateItemControls();
}

void TdxBarSubMenuControl::DoCloseUp() {
  if (OnCloseUp) OnCloseUp(this);
}

void TdxBarSubMenuControl::DoPopup() {
  if (OnPopup) OnPopup(this);
}

// The flag makes a second call do nothing. The menu frees itself here, so a caller must not touch
// it afterwards without asking IsBarControlAlive.
void TdxBarSubMenuControl::DestroySafely() {
  if (FDestroyingSafely) return;
  FDestroyingSafely = true;
  Free();
}

bool TdxBarSubMenuControl::IsPopupChainValid() {
  // A button's drop-down menu hangs from the bar, not from a popup chain.
  if ((FlipWidth == 0 && FlipHeight == 0) || (ShownAsPopupMenu && !DropDownControl)) return true;
  // Climbs from menu to menu. A parent that is dead or not a menu breaks the chain, so a menu
  // dropped from a tool bar item answers false.
  TdxBarSubMenuControl* parent = AsSubMenu(ParentBarControl());
  return parent && IsBarControlAlive(parent) && parent->IsPopupChainValid();
}

// ---- answers -------------------------------------------------------------------------------------------------------

void TdxBarSubMenuControl::UpdateMetrics() {
  TCustomdxBarControl::UpdateMetrics();
  GetPainter()->CalcMenuItemHeight(this, FLineHeight, FGlyphScaleBase, FExpandButtonHeight, FMenuArrowWidth);
}

// When the base says no, the owner of the links decides: a sub-item by its own setting, a popup
// menu with yes.
bool TdxBarSubMenuControl::AllowsItemCustomizing() {
  if (TCustomdxBarControl::AllowsItemCustomizing()) return true;
  TPersistent* owner = FItemLinks ? FItemLinks->Owner() : nullptr;
  if (auto* subItem = dynamic_cast<TdxBarSubItem*>(owner)) return subItem->AllowCustomizing();
  return dynamic_cast<TdxBarPopupMenu*>(owner) != nullptr;
}

int32_t TdxBarSubMenuControl::GetSeparatorSize() { return GetPainter()->GetMenuSeparatorSize(); }

// A growing menu has no shadow, as its window does not yet have its final size.
bool TdxBarSubMenuControl::NeedsShadow() { return HandleAllocated() && IsWindowVisible(Handle()) && !IsAnimating(); }

int32_t TdxBarSubMenuControl::GetBarSize() {
  // The owner's BarSize as a stored form gave it (never negative), laid out as at most the largest extent:
  // the menu adds its margins, line height and frame to it.
  TPersistent* owner = FItemLinks ? FItemLinks->Owner() : nullptr;
  if (auto* sub = dynamic_cast<TCustomdxBarSubItem*>(owner)) return cxBoundedExtent(sub->BarSize());
  if (TdxBarPopupMenu* popup = OwnerPopupMenu()) return cxBoundedExtent(popup->BarSize());
  return 0;
}

TdxBarPopupMenu* TdxBarSubMenuControl::OwnerPopupMenu() const {
  return FItemLinks ? dynamic_cast<TdxBarPopupMenu*>(FItemLinks->Owner()) : nullptr;
}

// The parent is asked whether it still lives before it is handed out, so callers just test for
// null.
TCustomdxBarControl* TdxBarSubMenuControl::LiveParent() const {
  TCustomdxBarControl* parent = ParentBarControl();
  return parent && IsBarControlAlive(parent) ? parent : nullptr;
}

HFONT TdxBarSubMenuControl::GetFontHandle() {
  // A menu speaks the font of the window it was opened from; a popup menu its own when it has one.
  if (TCustomdxBarControl* parent = LiveParent()) return parent->GetFontHandle();
  if (TdxBarPopupMenu* popup = OwnerPopupMenu(); popup && popup->UseOwnFont() && popup->FontHandle())
    return popup->FontHandle();
  return TCustomdxBarControl::GetFontHandle();
}

// The parent bar comes first, then the popup menu, then the manager, so a sub-menu takes the font
// of the menu it opened from.
void TdxBarSubMenuControl::UpdateFont() {
  if (TCustomdxBarControl* parent = LiveParent())
    SetFont(parent->Font());
  else if (TdxBarPopupMenu* popup = OwnerPopupMenu())
    SetFont(popup->Font());
  else
    SetFont(BarManager()->Font());
}

int32_t TdxBarSubMenuControl::GetExpandChevronSize() {
  return GetPainter()->GetMenuExpandChevronSize(this, FExpandButtonHeight);
}

// One line height, adjusted by the style; zero outside quick customizing, where no such column is
// drawn.
int32_t TdxBarSubMenuControl::GetQuickGlyphWidth() {
  if (!IsQuickCustomizing()) return 0;
  int32_t width = FLineHeight;
  GetPainter()->AdjustMenuItemHeight(width);
  return width;
}

int32_t TdxBarSubMenuControl::GetGlyphColumnWidth() {
  int32_t width = GetBarSize() + FLineHeight + 2;
  GetPainter()->AdjustMenuItemHeight(width);
  return width;
}

// The expand button exists as long as lines are held back: 6 visible of 9 available shows it, 9 of
// 9 does not. Customizing shows no button.
bool TdxBarSubMenuControl::HasMark() {
  if (!FItemLinks || IsCustomizing()) return false;
  return BarManager()->IsShowRecentItemsFirst() && FItemLinks->VisibleItemCount() < FItemLinks->AvailableItemCount();
}

// In a scrolled menu the top row is the scroll arrow, so the line after it is also a first one.
// With FTopIndex 3 both 3 and 4 count, and neither gets a separator above it.
bool TdxBarSubMenuControl::IsFirstDrawnLine(TdxBarItemLink* ALink) {
  const int32_t index = FItemLinks->IndexOfVisible(ALink);
  return index == FTopIndex || (CanScrollUp() && index == FTopIndex + 1);
}

// ---- lines -----------------------------------------------------------------------------------------------------------

RECT TdxBarSubMenuControl::ContentRect(int32_t* ATopLimit, int32_t& ABottomLimit) {
  RECT r = GetPainter()->GetMenuContentRect(this, ATopLimit, ABottomLimit);
  // A growing menu lays its lines out for the size it grows to.
  const RECT client = MenuClientRect();
  // Both differences are zero unless the menu is growing. If the client is 40 wide now and will be
  // 160, the content's right edge moves by 120.
  const int32_t dx = client.right - ClientWidth(), dy = client.bottom - ClientHeight();
  r.right += dx;
  r.bottom += dy;
  if (!ATopLimit) ABottomLimit += dy;
  return r;
}

// Places the lines from FTopIndex down. With AWidth it measures the size the menu wants; without
// it, it lays the lines out in the client as it is. Many methods here read the rectangles it
// leaves, so it has to run again after a change of size, lines or top index.
void TdxBarSubMenuControl::CalcLinesRects(int32_t* AWidth, int32_t* AHeight) {
  if (!FItemLinks) return;
  // Clearing first is what marks the lines that do not fit: they keep an empty rectangle, and
  // GetVisibleLineCount stops at the first of those.
  FItemLinks->ClearItemRects();
  TdxBarItemControlPainterClass painter = GetPainter();
  const bool wantSize = AWidth != nullptr;
  int32_t topLimit = 0, bottomLimit = 0;
  const RECT content = ContentRect(wantSize ? &topLimit : nullptr, bottomLimit);
  const int32_t left = content.left;
  const int32_t right = wantSize ? left : content.right;
  const bool expanded = BarManager()->IsShowRecentItemsFirst() && MenusExpanded();
  // The lines a collapsed menu would show; the others are shaded once the menu is expanded.
  const int32_t calculated = expanded ? FItemLinks->CalcRecentItemCount() : -1;
  const int32_t recentCount = calculated < 0 ? FItemLinks->AvailableItemCount() : calculated;
  const int32_t sep = GetSeparatorSize();
  const bool gap = painter->HasRecentItemsGap();
  int32_t top = content.top, width = 0;
  int32_t lastBottom = top;
  bool previousHidden = false;
  for (int32_t i = FTopIndex; i < FItemLinks->VisibleItemCount(); ++i) {
    TdxBarItemLink* link = FItemLinks->VisibleItems(i);
    TdxBarItemControl* control = link->Control();
    if (!control) continue;
    // A line is shaded when its rank among the recent ones lies past those a collapsed menu would
    // show: with 5 shown, ranks 0 to 4 stay plain and 5 is shaded.
    const bool hidden = expanded && FItemLinks->IndexOfRecent(link) >= recentCount;
    const bool first = i == FTopIndex;
    control->RarelyUsed = hidden;
    // Where the rarely used block starts or ends (a first line after the detach strip counts as a start).
    control->ShadeBoundary = expanded && (first ? HasDetachStrip() && hidden : hidden != previousHidden);
    previousHidden = hidden;
    // The same lines go without a separator as in IsFirstDrawnLine; if the two disagreed,
    // separators would be painted where no room was left.
    if (link->GetBeginGroup() && !first && !(CanScrollUp() && i == FTopIndex + 1)) top += sep;
    if (control->ShadeBoundary && gap) ++top;
    const int32_t h = control->GetHeight();
    if (top + h > bottomLimit) break;
    if (wantSize) width = std::max(width, control->GetWidth());
    link->SetItemRect(RECT{left, top, right, top + h});
    top += h;
    lastBottom = top;
  }
  if (!wantSize) return;
  SIZE size{width, lastBottom};
  painter->AdjustMenuSize(this, size);
  *AWidth = size.cx;
  if (AHeight) *AHeight = size.cy;
  // The lines were placed for the width 0: they get the real width now (the client is the window less its
  // one-pixel frame).
  const int32_t lineRight = size.cx - 2 - (MenuClientRect().right - content.right);
  for (int32_t i = 0; i < FItemLinks->Count(); ++i) {
    TdxBarItemLink* link = FItemLinks->Items(i);
    RECT r = link->ItemRect();
    // While measuring, the placed lines have no width, so IsRectEmpty is true for them too. The
    // height tells them from cleared rectangles, which are to stay empty.
    if (IsRectEmpty(&r) && r.top == r.bottom) continue;
    r.right = lineRight;
    link->SetItemRect(r);
  }
}

RECT TdxBarSubMenuControl::MenuClientRect() {
  // A growing menu lays its lines out for the size it grows to.
  if (IsAnimating()) {
    const auto& A = dxbarcontrols_detail::BarControlsState().Animation;
    return RECT{0, 0, A.ClientWidth, A.ClientHeight};
  }
  return ClientRect();
}

// Counts up to the first line without height. It reads what CalcLinesRects left, so the rectangles
// must be current.
int32_t TdxBarSubMenuControl::GetVisibleLineCount() {
  int32_t n = 0;
  for (int32_t i = FTopIndex; i < FItemLinks->VisibleItemCount(); ++i) {
    const RECT r = FItemLinks->VisibleItems(i)->ItemRect();
    if (r.bottom <= r.top) break;
    ++n;
  }
  return n;
}

// More lines follow than have a place: 10 visible lines, top index 3 and 5 placed gives 5 < 7, so
// the menu can scroll.
bool TdxBarSubMenuControl::CanScrollDown() {
  return FItemLinks && GetVisibleLineCount() < FItemLinks->VisibleItemCount() - FTopIndex;
}

// A value below zero counts as 0. The lines are laid out at once, not at the next paint, because
// hit tests and the scroll zones read their rectangles.
void TdxBarSubMenuControl::SetTopIndex(int32_t AValue) {
  AValue = std::max(AValue, 0);
  if (AValue == FTopIndex) return;
  FTopIndex = AValue;
  if (HandleAllocated()) {
    CalcLinesRects();
    InvalidateRect(Handle(), nullptr, FALSE);
  }
}

RECT TdxBarSubMenuControl::GetExpandButtonRect() {
  if (!HasMark()) return RECT{};
  int32_t bottomLimit = 0;
  const RECT content = ContentRect(nullptr, bottomLimit);
  // The last line height of the content holds the button, at its bottom.
  const int32_t bottom = bottomLimit + FLineHeight;
  return RECT{content.left, bottom - FExpandButtonHeight, content.right, bottom};
}

// The scroll arrow has no place of its own: it takes that of the top line, which is not drawn
// while the menu is scrolled.
RECT TdxBarSubMenuControl::GetScrollUpRect() {
  if (!CanScrollUp() || FTopIndex >= FItemLinks->VisibleItemCount()) return RECT{};
  return FItemLinks->VisibleItems(FTopIndex)->ItemRect();
}

RECT TdxBarSubMenuControl::GetScrollDownRect() {
  if (!CanScrollDown()) return RECT{};
  const int32_t n = GetVisibleLineCount();
  if (n == 0) return RECT{};
  RECT r = FItemLinks->VisibleItems(FTopIndex + n - 1)->ItemRect();
  int32_t bottomLimit = 0;
  ContentRect(nullptr, bottomLimit);
  // The zone is stretched to the bottom limit, so pixels left over under the last line scroll as
  // well.
  r.bottom = std::max(r.bottom, static_cast<LONG>(bottomLimit));
  return r;
}

// The line with what is painted above it, for repainting. With its top at 40, a gap row and a
// separator of 6 pixels the rectangle starts at 33.
RECT TdxBarSubMenuControl::GetItemFullRect(TdxBarItemControl* AControl, bool AWithSeparator) {
  RECT r = GetItemRect(AControl);
  if (AControl && AControl->ShadeBoundary && !IsRectEmpty(&r) && GetPainter()->HasRecentItemsGap()) --r.top;
  if (AWithSeparator && AControl && AControl->Link() && AControl->Link()->GetBeginGroup() &&
      !IsFirstDrawnLine(AControl->Link()))
    r.top -= GetSeparatorSize();
  return r;
}

TdxBarItemControl* TdxBarSubMenuControl::GetItemControlAtPos(POINT P, bool& ABeyondItem, bool& AVertical,
                                                            bool& ANearerStart) {
  // Lines lie under the scroll arrows though they are not drawn; without this test a click on an
  // arrow would reach the hidden line.
  const RECT up = GetScrollUpRect(), down = GetScrollDownRect(), expand = GetExpandButtonRect();
  if (PtInRect(&up, P) || PtInRect(&down, P) || PtInRect(&expand, P)) return nullptr;
  return TCustomdxBarControl::GetItemControlAtPos(P, ABeyondItem, AVertical, ANearerStart);
}

// ---- placing ----------------------------------------------------------------------------------------------------------

void TdxBarSubMenuControl::PlaceOnScreen(bool& AFlippedH, bool& AFlippedV) {
  // Settles the horizontal place first, then the vertical one. FlipWidth and FlipHeight are the
  // size of what the menu hangs from; zero means there is nothing to flip over on that axis.
  AFlippedH = AFlippedV = false;
  int32_t width = 0, height = 0;
  CalcLinesRects(&width, &height);
  int32_t left = Left(), top = Top();
  const RECT work = GetWorkAreaAtPoint(POINT{left, top});
  if (work.right < left + width) {
    if (!FlipWidth) {
      left = work.right - width;
    } else if (work.right - left < left - FlipWidth - work.left) {
      // Flips to the other side when there is more room there. With a work area of 0 to 1000, left
      // 900, FlipWidth 150 and width 200, 750 on the left beats 100 on the right, and the menu
      // goes to 550.
      left = left - FlipWidth - width;
      AFlippedH = true;
    }
  }
  if (left < work.left) {
    if (!FlipWidth) {
      // The mirrored case, a menu sticking out on the left: with nothing to flip over it slides
      // in, else it may move to the right side.
      left = work.left;
    } else if (!PreferRight && work.right - (left + width + FlipWidth) > work.left - left) {
      left = left + width + FlipWidth;
      AFlippedH = true;
    }
  }
  // The last resort slides the menu in. The left edge is checked second, so it wins for a menu
  // wider than the work area.
  if (left + width > work.right) left = work.right - width;
  if (left < work.left) left = work.left;
  if (work.bottom < top + height) {
    if (FlipHeight) {
      // Compares the room above the owner with that below. With a work area of 0 to 800, top 600,
      // FlipHeight 20 and height 300, 580 beats 200 and the menu moves to 280. Otherwise it is cut
      // to the room below, and the lines that no longer fit are reached by scrolling.
      if (top - FlipHeight - work.top > work.bottom - top) {
        top = top - FlipHeight - height;
        AFlippedV = true;
      } else {
        height = work.bottom - top;
      }
    } else if (FlipWidth || top - height < work.top) {
      // A menu beside a line slides up until its bottom fits; so does one that would not fit above
      // its starting point.
      top = work.bottom - height;
    } else {
      // A menu that hangs from nothing opens upwards from its point when there is room.
      top -= height;
      AFlippedV = true;
    }
  }
  if (top < work.top) {
    if (PreferDown) {
      // A menu flipped above its item keeps its lower edge there and loses what sticks out at the
      // top: top -30 and height 300 become 0 and 270.
      if (AFlippedV && FlipHeight) height -= work.top - top;
      top = work.top;
      height = std::min(height, static_cast<int32_t>(work.bottom - top));
    } else if (FlipHeight && work.bottom - (top + height + FlipHeight) > 0) {
      top = top + height + FlipHeight;
      height = std::min(height, static_cast<int32_t>(work.bottom - top));
      AFlippedV = true;
    }
  }
  SetBounds(left, top, width, height);
  // The height may have been cut above, so the lines are laid out again for the client the window
  // really got.
  if (HandleAllocated()) CalcLinesRects();
}

// ---- painting ---------------------------------------------------------------------------------------------------------

void TdxBarSubMenuControl::DrawBackground(HDC DC, const RECT& R, bool, TColor AColor, HBRUSH ABrush) {
  TdxBarItemControlPainterClass painter = GetPainter();
  painter->DrawMenuBackground(this, DC, AColor, ABrush ? ABrush : painter->GetMenuBkBrush(this), R);
}

// Just a background picture calls for double buffering; plain fills go straight to the window.
bool TdxBarSubMenuControl::IsDoubleBufferNeeded() { return GetMenuBackgroundBitmap() != nullptr; }

TBitmap* TdxBarSubMenuControl::GetMenuBackgroundBitmap() {
  // The popup menu's own picture, else the manager's one for menus.
  if (TdxBarPopupMenu* popup = OwnerPopupMenu(); popup && popup->BackgroundBitmap() && !popup->BackgroundBitmap()->Empty())
    return popup->BackgroundBitmap();
  TBitmap* bitmap = BarManager()->Backgrounds()->SubMenu();
  return bitmap && !bitmap->Empty() ? bitmap : nullptr;
}

void TdxBarSubMenuControl::PaintLine(HDC DC, TdxBarItemControl* AControl, int32_t AShownIndex) {
  // The base method is named on purpose: this class's own RepaintItem would invalidate the line
  // again in the middle of its painting.
  TCustomdxBarControl::RepaintItem(AControl);
  TdxBarItemLink* link = AControl->Link();
  const RECT r = link->ItemRect();
  // A line without a place is not drawn; its separator rectangle is cleared so that an old one is
  // not used.
  if (r.bottom <= r.top) {
    AControl->SeparatorRect = RECT{};
    return;
  }
  TdxBarItemControlPainterClass painter = GetPainter();
  // The line's background: the recent-items brush on a rarely used line (unless the style shades those
  // lines itself), else the brush the style gives lines.
  HBRUSH brush = GetBkBrush();
  if (AControl->RarelyUsed && !painter->PaintsRecentItemShading())
    brush = FRecentItemsBrush;
  else
    painter->GetMenuItemBrush(this, brush);
  // The painters read this brush through CachedBkBrush while they draw the line, so it must be set
  // before the calls below. The guard puts the usual brush back, also when drawing throws.
  FCachedBkBrush = brush;
  ScopeExit restoreBrush([&] { FCachedBkBrush = GetBkBrush(); });
  // Without a bar strip the shade may reach one pixel into the left margin; with one it must not,
  // or it would run into the strip.
  const int32_t edge = GetBarSize() == 0 ? 1 : 0;
  if (link->GetBeginGroup() && !IsFirstDrawnLine(link))
    painter->DrawMenuSeparator(this, AControl, DC, r, edge);
  else
    AControl->SeparatorRect = RECT{};
  // Comes after the separator, whose rectangle the painter uses to place the boundary row of a
  // shaded block.
  painter->DrawMenuItemBackground(this, AControl, DC, r, AShownIndex, edge);
  bool hadRegion = false;
  HRGN saved = SaveCurrentClipRegion(DC, hadRegion);
  // The item is kept inside its own rectangle, so a long caption cannot paint over its neighbours;
  // the saved clip region is put back afterwards.
  AddClipRect(DC, r);
  AControl->Draw(r, dxBarPaintMenu);
  DrawCustomizingFrame(AControl);
  RestoreSavedClipRegion(DC, saved, hadRegion);
}

void TdxBarSubMenuControl::PaintBarStrip(const RECT& AStrip) {
  // A menu without a bar strip passes a strip of zero width and ends here.
  if (AStrip.right <= AStrip.left) return;
  // The popup menu's handler comes first, then the sub-item's; the design-time picture is drawn
  // when neither takes the strip.
  if (TdxBarPopupMenu* popup = OwnerPopupMenu(); popup && popup->OnPaintBar) {
    popup->DoPaintBar(Canvas(), AStrip);
    return;
  }
  if (auto* sub = dynamic_cast<TCustomdxBarSubItem*>(FItemLinks->Owner()); sub && sub->OnPaintBar) {
    sub->DoPaintBar(Canvas(), AStrip);
    return;
  }
  if (!BarManager()->IsDesigning()) return;
  // At design time the strip shows where it is: black at the top to blue at the bottom.
  HDC dc = Canvas()->Handle();
  const int32_t h = AStrip.bottom - AStrip.top;
  for (int32_t band = 0; band < 256; ++band) {
    // Both edges of a band come from the same formula, so neighbours meet without gaps. In a strip
    // 100 pixels high some bands are empty and the last one covers 99 to 100.
    const RECT b{AStrip.left, AStrip.top + h * band / 256, AStrip.right, AStrip.top + h * (band + 1) / 256};
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, band));
    FillRect(dc, &b, brush);
    DeleteObject(brush);
  }
}

// Paints border, background and lines, then the bar strip. The lines are measured again first, so
// the drawing matches the current client.
void TdxBarSubMenuControl::Paint() {
  // A growing menu shows its image; it paints for real once it has its full size.
  if (FDestroyingSafely || IsDestroying() || !FItemLinks || IsAnimating()) return;
  HDC dc = Canvas()->Handle();
  HGDIOBJ oldFont = SelectObject(dc, Canvas()->Font()->Handle());
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  // The canvas gets back its font and background mode on each way out, including the early return
  // for a menu without lines.
  ScopeExit restoreDC([&] {
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
  });
  TdxBarItemControlPainterClass painter = GetPainter();
  const RECT client = ClientRect();
  painter->DrawMenuBorder(this, dc, GetBkBrush(), client);
  RECT inner = client;
  InflateRect(&inner, -1, -1);
  FCachedBkBrush = GetBkBrush();
  const int32_t barSize = GetBarSize();
  // The bar strip is painted last, also when a line failed to paint.
  ScopeExit bar([&] { PaintBarStrip(RECT{inner.left, inner.top, inner.left + barSize, inner.bottom}); });
  if (FItemLinks->VisibleItemCount() == 0) {
    DrawBackground(dc, RECT{inner.left + barSize, inner.top, inner.right, inner.bottom}, true, clNone,
                   painter->GetMenuBkBrush(this));
    return;
  }
  CalcLinesRects();
  const int32_t lines = std::max(GetVisibleLineCount(), 1);
  painter->DrawMenuItems(this, dc, lines);
  // The scroll lines are not lines of their own: the ones between them are drawn; the last one drawn counts
  // as the menu's last line for the painters that close a block of lines below it.
  const int32_t first = FTopIndex + (CanScrollUp() ? 1 : 0);
  const int32_t last = std::min(FTopIndex + lines, FItemLinks->VisibleItemCount()) - 1 - (CanScrollDown() ? 1 : 0);
  for (int32_t i = first; i <= last; ++i)
    if (TdxBarItemControl* control = FItemLinks->VisibleItems(i)->Control())
      PaintLine(dc, control, i == last ? FItemLinks->VisibleItemCount() - 1 : i);
}

void TdxBarSubMenuControl::RepaintItem(TdxBarItemControl* AControl) {
  if (FDestroyingSafely || IsDestroying() || !AControl) return;
  TCustomdxBarControl::RepaintItem(AControl);
  if (!HandleAllocated() || !AControl->Link()) return;
  // Includes the gap row and separator above the line, since PaintLine draws those together with
  // it.
  RECT r = GetItemFullRect(AControl, true);
  if (IsRectEmpty(&r)) return;
  // Item controls draw on the window's canvas: the line is drawn through a paint of its rectangle.
  InvalidateRect(Handle(), &r, FALSE);
  // The paint is forced at once, except while the selection is being repainted, when the
  // invalidated area waits for the next paint message.
  if (!RepaintingSelection()) UpdateWindow(Handle());
}

// Moves the shadow to the window's present place and shows or hides it. The shadow object is
// created when first needed and kept until the menu is destroyed.
void TdxBarSubMenuControl::RefreshShadow() {
  if (FDestroyingSafely || !HandleAllocated()) return;
  const bool show = NeedsShadow();
  if (!FShadow) {
    if (!show) return;
    FShadow = new TdxBarShadow(this);
  }
  RECT window;
  GetWindowRect(Handle(), &window);
  // A menu dropped from a tool bar item shares its shadow with the item; a sub-menu beside a line does not.
  TCustomdxBarControl* parent = ParentBarControl();
  RECT owner{};
  // FlipHeight is set for a menu dropped from a horizontal bar, so this picks out that case. The
  // item must still belong to a living parent before its rectangle is asked for.
  if (FlipHeight && parent && IsBarControlAlive(parent) && OwnerItemControl && parent->OwnsControl(OwnerItemControl) &&
      parent->HandleAllocated()) {
    owner = parent->GetItemRect(OwnerItemControl);
    const POINT tl = parent->ClientToScreen(POINT{owner.left, owner.top});
    OffsetRect(&owner, tl.x - owner.left, tl.y - owner.top);
  } else if (IsAttachedToOwnerRect()) {
    // A button's drop-down menu: the button's rectangle it hangs from.
    owner = OwnerRect();
  }
  // The shadow is hidden while its bounds change, so it is not seen moving from the old place to
  // the new one.
  FShadow->SetVisible(false);
  FShadow->SetBounds(owner, window);
  FShadow->SetVisible(show);
}

// ---- the chain ----------------------------------------------------------------------------------------------------------

void TdxBarSubMenuControl::SetActive(bool AValue) {
  if (!AValue) {
    // Leaving the chain closes the menus opened from this one at once (not after the open/close delay).
    const bool old = FClosing;
    FClosing = true;
    ScopeExit restore([&] { FClosing = old; });
    StopDelayTimer();
    if (FChildMenu && IsBarControlAlive(FChildMenu)) {
      TCustomdxBarControl* child = FChildMenu;
      FChildMenu = nullptr;
      // Deactivating the selected line may already close the child, which is why its life is
      // checked again before it is freed.
      if (TdxBarItemControl* selection = SelectedControl(); selection && selection->HasSubMenu()) selection->Deactivate(true);
      if (IsBarControlAlive(child)) child->Free();
    }
    // Closing the child can end this menu too; its members must not be touched then.
    if (!IsBarControlAlive(this)) return;
    TCustomdxBarControl::SetActive(false);
    return;
  }
  TCustomdxBarControl::SetActive(true);
  if (!IsBarControlAlive(this)) return;
  TdxBarManager* manager = BarManager();
  if (manager->IsShowRecentItemsFirst() && !MenusExpanded() && manager->ShowFullMenusAfterDelay() && HasMark())
    StartDelayTimer(kMenuExpandTimer, 4000);
}

// A menu with a living parent lets the base close the chain; one without a parent is the root
// itself and is destroyed here.
void TdxBarSubMenuControl::CloseOwnChain() {
  TCustomdxBarControl* parent = ParentBarControl();
  if (parent && IsBarControlAlive(parent)) {
    TCustomdxBarControl::CloseAll();
    return;
  }
  FChildMenu = nullptr;
  DestroySafely();
  DispatchPendingPaintMessages();
}

void TdxBarSubMenuControl::CloseAll() { CloseOwnChain(); }

// A new selection starts the four-second wait for lighting the expand button afresh, as long as
// the button is unlit. The line is scrolled into view before the base selects it.
void TdxBarSubMenuControl::ChangeSelectedControl(TdxBarItemControl* AControl) {
  if (AControl != FSelectedControl) StartQuickTimerFor(this, AControl);
  if (MarkState() == 0) StopDelayTimer();
  TdxBarManager* manager = BarManager();
  if (AControl && MarkState() == 0 && manager->IsShowRecentItemsFirst() && !MenusExpanded() &&
      manager->ShowFullMenusAfterDelay() && HasMark())
    StartDelayTimer(kMenuHotExpandTimer, 4000);
  if (AControl) ScrollIntoView(AControl);
  TCustomdxBarControl::ChangeSelectedControl(AControl);
}

// Scrolls until the line is clear of both arrows. While the pointer scrolls the menu, it does
// nothing.
void TdxBarSubMenuControl::ScrollIntoView(TdxBarItemControl* AControl) {
  if (!HandleAllocated() || !AControl->Link() || IsScrolling()) return;
  const int32_t index = FItemLinks->IndexOfVisible(AControl->Link());
  if (index < 0) return;
  CalcLinesRects();
  if (CanScrollUp() && index <= FTopIndex) {
    SetTopIndex(index - 1);
    if (index == 0) SetTopIndex(0);
    return;
  }
  bool changed = false;
  for (int guard = 0; guard < FItemLinks->VisibleItemCount() && CanScrollDown(); ++guard) {
    const int32_t lastFitting = FTopIndex + GetVisibleLineCount() - 1;
    if (index < lastFitting) break;
    ++FTopIndex;
    CalcLinesRects();
    changed = true;
  }
  if (changed) InvalidateRect(Handle(), nullptr, FALSE);
}

// ---- recent items ---------------------------------------------------------------------------------------------------

void TdxBarSubMenuControl::SetMarkState(uint8_t AState) {
  // Only a menu that shows recent items first has the button whose state this is.
  if (IsCustomizing() || !BarManager()->IsShowRecentItemsFirst()) return;
  // A line being typed into keeps the menu as it is: the button neither lights up, explains itself nor
  // expands the menu under the typing.
  if (AState == 1)
    if (TdxBarItemControl* selection = SelectedControl(); selection && selection->IsEditing()) AState = 0;
  if (AState == MarkState()) return;
  TCustomdxBarControl::SetMarkState(AState);
  TdxBarManager* manager = BarManager();
  if (manager->ShowFullMenusAfterDelay()) {
    // Resting on the button expands the menu after a while instead of explaining it; a button the delay
    // lit up (the pointer elsewhere) only points at the rest of the menu.
    StopDelayTimer();
    if (AState == 1 && IsPointerOnExpandButton()) StartDelayTimer(kMenuExpandTimer, 1000);
  } else if (AState == 1) {
    manager->UpdateHint(true, TranslateString(sdxBarExpandMenu));
  } else {
    manager->UpdateHint(false, String());
  }
  // Expanding resets the state and repaints the whole window, so the button alone need not be
  // invalidated.
  if (AState == 2) {
    Expand();
    return;
  }
  if (HandleAllocated()) {
    const RECT r = GetExpandButtonRect();
    InvalidateRect(Handle(), &r, FALSE);
  }
}

// The position test alone would also accept a pointer over another window that covers the button;
// WindowFromPoint rules that out.
bool TdxBarSubMenuControl::IsPointerOnExpandButton() {
  if (!HandleAllocated() || !HasMark()) return false;
  POINT p;
  GetCursorPos(&p);
  const RECT button = GetExpandButtonRect();
  return PtInRect(&button, ScreenToClient(p)) && WindowFromPoint(p) == Handle();
}

// Turns the collapsed menu into the full one in the same window: hides it, creates the controls
// anew for the full list, places it from its first position and shows it again. Nothing happens
// when no lines are held back.
void TdxBarSubMenuControl::Expand() {
  if (!HasMark() || !HandleAllocated()) return;
  SetMenusExpanded(true);
  StopDelayTimer();
  const int32_t left = FShownLeft, top = FShownTop;
  // While this is set CreateWnd keeps its flip distances, and BeforeDestruction would not report
  // the drop-down menu as closed.
  FRecreating = true;
  {
    ScopeExit done([&] { FRecreating = false; });
    TdxBarItemControl* selection = SelectedControl();
    // The link is remembered, not the control, since the controls are destroyed and created again
    // below; the selection returns through the link's new control.
    TdxBarItemLink* selectedLink = selection ? selection->Link() : nullptr;
    ClearSelection();
    if (FShadow) FShadow->SetVisible(false);
    ShowWindow(Handle(), SW_HIDE);
    FItemLinks->SetRecentItemCount(-1);
    DestroyItemControls();
    CreateItemControls();
    // The base method just takes the new state; the override would also stop timers and touch the
    // hint.
    TCustomdxBarControl::SetMarkState(0);
    FTopIndex = 0;
    SetBounds(left, top, Width(), Height());
    bool flippedH = false, flippedV = false;
    PlaceOnScreen(flippedH, flippedV);
    if (selectedLink && selectedLink->Control()) ChangeSelectedControl(selectedLink->Control());
    // SW_SHOWNA shows the window without activating it, so the focus stays where it was.
    ShowWindow(Handle(), SW_SHOWNA);
    InvalidateRect(Handle(), nullptr, FALSE);
  }
  RefreshShadow();
}

// One delay timer runs at a time: starting one ends the other. If the system gives none,
// FDelayTimer stays 0 and nothing waits.
void TdxBarSubMenuControl::StartDelayTimer(UINT_PTR AId, UINT AElapse) {
  StopDelayTimer();
  if (!HandleAllocated()) return;
  FDelayTimer = SetTimer(Handle(), AId, AElapse, nullptr) ? AId : 0;
}

void TdxBarSubMenuControl::StopDelayTimer() {
  if (FDelayTimer && HandleAllocated()) KillTimer(Handle(), FDelayTimer);
  FDelayTimer = 0;
}

void TdxBarSubMenuControl::DelayTick(UINT_PTR AId) {
  // Stopping first makes the timer fire once; a system timer would otherwise repeat, and the new
  // state may start another.
  StopDelayTimer();
  if (AId == kMenuExpandTimer) {
    SetMarkState(2);
  } else if (AId == kMenuHotExpandTimer) {
    if (!(FChildMenu && IsBarControlAlive(FChildMenu))) SetMarkState(1);
  }
}

// Makes the lines anew after a change and places the menu from its first position again. The
// selection comes back if its link is still visible and has a control.
void TdxBarSubMenuControl::Rebuild() {
  if (FDestroyingSafely || IsDestroying() || !HandleAllocated()) return;
  const bool visible = IsWindowVisible(Handle());
  TdxBarItemControl* selection = SelectedControl();
  TdxBarItemLink* selectedLink = selection ? selection->Link() : nullptr;
  ClearSelection();
  DestroyItemControls();
  ApplyShownCount();
  bool flippedH = false, flippedV = false;
  SetBounds(FShownLeft, FShownTop, Width(), Height());
  PlaceOnScreen(flippedH, flippedV);
  if (selectedLink && FItemLinks->IndexOfVisible(selectedLink) >= 0 && selectedLink->Control())
    ChangeSelectedControl(selectedLink->Control());
  if (visible) InvalidateRect(Handle(), nullptr, FALSE);
  RefreshShadow();
}

// ---- scrolling --------------------------------------------------------------------------------------------------------

void TdxBarSubMenuControl::StopScrollTimer(bool AResendMove) {
  // Safe to call when no scrolling is going on; it then returns at once and sends no message.
  if (!FScrollTimer) return;
  if (HandleAllocated()) KillTimer(Handle(), kMenuScrollTimer);
  FScrollTimer = 0;
  FScrollDirection = 0;
  // No real position equals this one, so the next mouse move counts as a move even if the pointer
  // stood still.
  SetLastMousePos(POINT{-1, -1});
  if (AResendMove && HandleAllocated()) {
    POINT p;
    GetCursorPos(&p);
    p = ScreenToClient(p);
    // The lines have moved under a resting pointer; the message sent here lets the line now
    // beneath it be selected.
    SendMessage(Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
  }
}

// One step of scrolling. The pointer's position is asked for, since a resting mouse sends no
// moves; scrolling stops when it leaves the arrow or the end is reached.
void TdxBarSubMenuControl::ScrollTick() {
  POINT p;
  GetCursorPos(&p);
  p = ScreenToClient(p);
  const RECT zone = FScrollDirection < 0 ? GetScrollUpRect() : GetScrollDownRect();
  if (!PtInRect(&zone, p) || (FScrollDirection < 0 ? !CanScrollUp() : !CanScrollDown())) {
    StopScrollTimer(true);
    return;
  }
  SetTopIndex(FTopIndex + FScrollDirection);
  // Stops right at the end, so the line that replaces the arrow can be selected without waiting
  // for another tick.
  if (FScrollDirection < 0 ? !CanScrollUp() : !CanScrollDown()) StopScrollTimer(true);
}

// ---- mouse and keyboard ----------------------------------------------------------------------------------------------

void TdxBarSubMenuControl::BarMouseMove(TMessage& Message) {
  // The tests below run in order of priority: animation, the parent's selection, the detach strip,
  // the expand button, the scroll arrows, then the lines. Many of these calls can close the menu,
  // hence the repeated checks that it still lives.
  if (FDestroyingSafely) return;
  const POINT p = POINT{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
  if (IsAnimating()) {
    const POINT screen = ClientToScreen(p);
    // A window appearing under a resting pointer can get a move message too; an unchanged position
    // must not cut the animation short.
    if (screen.x == LastMousePos().x && screen.y == LastMousePos().y) return;
    WaitForAnimation();
    if (!IsBarControlAlive(this) || FDestroyingSafely) return;
  }
  // The path to this menu stays highlighted: the parent selects the line this menu hangs from.
  TCustomdxBarControl* parent = ParentBarControl();
  if (parent && IsBarControlAlive(parent) && OwnerItemControl && parent->IsMenuLike() &&
      parent->OwnsControl(OwnerItemControl) && parent->SelectedControl() != OwnerItemControl) {
    parent->SelectControlAndOpen(OwnerItemControl);
    if (!IsBarControlAlive(this)) return;
  }
  if (HasDetachStrip()) {
    const RECT strip = GetDetachStripRect();
    SetDetachHot(PtInRect(&strip, p));
    if (!IsBarControlAlive(this) || FDestroyingSafely) return;
    // The strip is no line, so the move ends here.
    if (FDetachHot) return;
  }
  if (HasMark()) {
    const RECT button = GetExpandButtonRect();
    SetMarkState(PtInRect(&button, p) ? 1 : 0);
    if (!IsBarControlAlive(this) || FDestroyingSafely) return;
  }
  const RECT up = GetScrollUpRect(), down = GetScrollDownRect();
  const bool inUp = PtInRect(&up, p), inDown = PtInRect(&down, p);
  if (inUp || inDown) {
    const POINT screen = ClientToScreen(p);
    // Scrolling starts when the pointer has really moved onto the arrow, not when the arrow
    // appears under it.
    if (!FScrollTimer && (screen.x != LastMousePos().x || screen.y != LastMousePos().y)) {
      SelectControl(nullptr);
      BarManager()->ClearSelectedControl();
      FScrollDirection = inUp ? -1 : 1;
      FScrollTimer = SetTimer(Handle(), kMenuScrollTimer, kMenuScrollElapse, nullptr);
    }
    return;
  }
  StopScrollTimer(false);
  const bool hadSelection = SelectedControl() != nullptr;
  TCustomdxBarControl::BarMouseMove(Message);
  // From a line onto the lit expand button: letting go of the line asked for a hint of no line in place of
  // the button's own, which comes back.
  if (hadSelection && IsBarControlAlive(this) && !FDestroyingSafely && !SelectedControl() && MarkState() == 1 &&
      !BarManager()->ShowFullMenusAfterDelay())
    BarManager()->UpdateHint(true, TranslateString(sdxBarExpandMenu));
}

void TdxBarSubMenuControl::BarLButtonDown(TMessage& Message) {
  // A click on an arrow that is already scrolling does nothing more.
  if (FScrollTimer) return;
  WaitForAnimation();
  if (!IsBarControlAlive(this)) return;
  const POINT p = POINT{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
  if (FDetachHot) {
    const RECT strip = GetDetachStripRect();
    if (PtInRect(&strip, p)) {
      StartDetaching();
      return;
    }
  }
  const RECT button = GetExpandButtonRect();
  if (PtInRect(&button, p)) {
    // On a lit button the press expands the menu; on an unlit one it first drops the selection and
    // lights the button.
    if (MarkState() != 0) {
      SetMarkState(2);
    } else {
      SelectControl(nullptr);
      SetMarkState(1);
    }
    return;
  }
  TCustomdxBarControl::BarLButtonDown(Message);
}

void TdxBarSubMenuControl::BarKeyDown(TMessage& Message) {
  const uint16_t key = static_cast<uint16_t>(Message.WParam);
  WaitForAnimation();  // a key ends a growing menu at once, and the full menu handles it
  if (!IsBarControlAlive(this)) return;
  StopScrollTimer(false);  // the keyboard takes over from the pointer
  if (HasMark()) {
    if (key == VK_DOWN && MenuCtrlDown()) {
      SetMarkState(2);
      return;
    }
    TdxBarItemControl* selection = SelectedControl();
    const bool plain = !MenuCtrlDown() && !MenuShiftDown() && !MenuAltDown();
    // A plain Tab or Down on the last selectable line goes on into the lines held back: the menu
    // expands first.
    if (plain && (key == VK_TAB || key == VK_DOWN) && selection && selection->Link() &&
        FItemLinks->GetLastSelectableLink(!IsCustomizing()) == selection->Link()) {
      SetMarkState(2);
      // The same key is sent again, so the full menu moves from the old line to the one after it.
      if (IsBarControlAlive(this) && HandleAllocated()) SendMessage(Handle(), WM_KEYDOWN, key, 1);
      return;
    }
  }
  // The base handles the key first; what it leaves over is handled below, provided the menu is
  // still alive and a bar is still active.
  TCustomdxBarControl::BarKeyDown(Message);
  if (!IsBarControlAlive(this) || !GetActiveBarControl()) return;
  if (ForwardKey(key)) return;
  if (!IsBarControlAlive(this)) return;
  TCustomdxBarControl* parent = ParentBarControl();
  if (parent && !IsBarControlAlive(parent)) parent = nullptr;
  switch (key) {
    case VK_RETURN:
      if (TdxBarItemControl* selection = SelectedControl()) selection->PerformClick(false);
      return;
    // Under a parent with a selected line, Escape closes the menu by deactivating that line, one
    // level at a time. Without one the menu closes itself.
    case VK_ESCAPE:
      if (parent && parent->SelectedControl()) {
        if (auto* toolbar = dynamic_cast<TdxBarControl*>(parent)) toolbar->SetMenusDropped(false);
        parent->SelectedControl()->Deactivate(true);
      } else {
        DestroySafely();
      }
      return;
    // Left closes a sub-menu of a menu. Under a horizontal tool bar the key goes to the bar; under
    // a vertical one it is turned into Escape.
    case VK_LEFT: {
      TCustomdxBarControl* target = parent ? parent : (DropDownControl ? DropDownControl->Parent() : nullptr);
      if (!target || !target->SelectedControl()) return;
      if (target->IsMenuLike()) {
        target->SelectedControl()->Deactivate(true);
        return;
      }
      TCustomdxBarControl* root = GetRootToolbarControl(this);
      if (!root) return;
      if (IsVerticalToolbar(root))
        SendMessage(Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
      else if (root->HandleAllocated())
        SendMessage(root->Handle(), WM_KEYDOWN, VK_LEFT, 0);
      return;
    }
    // Right goes to the tool bar at the root of the chain; where the root is itself a menu nothing
    // happens.
    case VK_RIGHT: {
      TCustomdxBarControl* root = GetRootToolbarControl(this);
      if (root && !root->IsMenuLike() && root->HandleAllocated()) SendMessage(root->Handle(), WM_KEYDOWN, VK_RIGHT, 0);
      return;
    }
    default:
      return;
  }
}

void TdxBarSubMenuControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE:
      // Asks for arrows, Tab and the remaining keys, which dialog navigation would otherwise take
      // away from the menu.
      Message.Result = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS;
      return;
    case WM_NCCALCSIZE: {
      TCustomdxBarControl::WndProc(Message);
      if (auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)) {
        // Reserves one pixel of frame and the detach strip above the client: a window of 160 by
        // 200 with a strip of 8 has a client of 158 by 190. The first rectangle opens the
        // structure, so this also holds when LParam points to a single RECT.
        InflateRect(&params->rgrc[0], -1, -1);
        params->rgrc[0].top += GetDetachHeight();
      }
      return;
    }
    case WM_NCHITTEST: {
      // The detach strip takes the mouse as client area does.
      RECT strip = GetDetachStripWindowRect();
      if (!IsRectEmpty(&strip)) {
        RECT window;
        GetWindowRect(Handle(), &window);
        // The strip is given relative to the window while the message carries screen coordinates,
        // so it is moved before the test.
        OffsetRect(&strip, window.left, window.top);
        const POINT p{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
        if (PtInRect(&strip, p)) {
          Message.Result = HTCLIENT;
          return;
        }
      }
      break;
    }
    case WM_NCPAINT: {
      // The window DC reaches the frame outside the client, where a client DC would be clipped.
      HDC dc = GetWindowDC(Handle());
      RECT r{0, 0, Width(), Height()};
      GetPainter()->DrawMenuFrame(this, dc, r);
      ReleaseDC(Handle(), dc);
      Message.Result = 0;
      return;
    }
    case WM_MOUSELEAVE:
      SetDetachHot(false);
      break;
    case CM_FONTCHANGED:
      // The lines are measured again in the new font.
      TCustomdxBarControl::WndProc(Message);
      if (HandleAllocated()) UpdateMetrics();
      return;
    case WM_ERASEBKGND:
      // The system must not erase the image of a growing menu, which Paint leaves alone as well.
      if (IsAnimating()) {
        Message.Result = 1;
        return;
      }
      break;
    case WM_TIMER:
      if (Message.WParam == kMenuAnimationTimerId) {
        AnimationFrame();
        return;
      }
      // A timer message can still be in the queue after KillTimer, so the scroll and delay ticks
      // count only while their field says the timer runs.
      if (Message.WParam == kMenuScrollTimer && FScrollTimer) {
        ScrollTick();
        return;
      }
      if ((Message.WParam == kMenuExpandTimer || Message.WParam == kMenuHotExpandTimer) && FDelayTimer == Message.WParam) {
        DelayTick(Message.WParam);
        return;
      }
      break;
    // In a chain of popup menus the right button works as the left one. The base may have closed
    // the menu, so it is checked before the message is sent on.
    case WM_RBUTTONDOWN:
      TCustomdxBarControl::WndProc(Message);
      if (IsBarControlAlive(this) && IsPopupChainValid() && HandleAllocated())
        SendMessage(Handle(), WM_LBUTTONDOWN, Message.WParam, Message.LParam);
      return;
    case WM_RBUTTONUP:
      TCustomdxBarControl::WndProc(Message);
      if (IsBarControlAlive(this) && IsPopupChainValid() && HandleAllocated())
        SendMessage(Handle(), WM_LBUTTONUP, Message.WParam, Message.LParam);
      return;
    case WM_WINDOWPOSCHANGED: {
      TCustomdxBarControl::WndProc(Message);
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(Message.LParam);
      // The shadow windows are separate and do not follow by themselves when the menu is shown or
      // hidden.
      if (pos && (pos->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW))) RefreshShadow();
      return;
    }
    case WM_DESTROY:
      if (!FRecreating) {
        TCustomdxBarControl::WndProc(Message);
        return;
      }
      break;
    default:
      break;
  }
  TCustomdxBarControl::WndProc(Message);
}

// ---- the menu of a list or container item on a tool bar -------------------------------------------------------------

void TContainerItemSubMenuControl::SetContainer(TCustomdxBarContainerItem* AItem, int32_t AInserted) {
  // AInserted is the number of lines placed at the front of the item's links for this menu;
  // DoCloseUp takes that many out again.
  FContainer = AItem;
  FInserted = AInserted;
}

// Can be null, so callers in this class test it before use.
TCustomdxBarContainerItem* TContainerItemSubMenuControl::Container() const { return FContainer.Get(); }

void TContainerItemSubMenuControl::DoCloseUp() {
  // An item on its way out frees its links with everything in them.
  if (TCustomdxBarContainerItem* item = FContainer.Get(); item && !item->IsDestroying() && FInserted > 0) {
    const int32_t inserted = FInserted;
    // Cleared before the removal, so a second call finds nothing to take out.
    FInserted = 0;
    if (TdxBarItemLinks* links = item->ItemLinks()) item->RemoveListedItemLinks(links, 0, inserted);
  }
  // OnCloseUp fires after the inserted lines are gone, so a handler sees the item's links without
  // them.
  TdxBarSubMenuControl::DoCloseUp();
}

// The base runs first, and its call of DoCloseUp reaches the override above because the destructor
// has not started yet. The item is marked stale after its lines are out, and then the link to it
// is dropped.
void TContainerItemSubMenuControl::BeforeDestruction() {
  TdxBarSubMenuControl::BeforeDestruction();
  if (TCustomdxBarContainerItem* item = FContainer.Get(); item && !item->IsDestroying()) item->MarkStale();
  FContainer.Clear();
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TdxBarSubMenuControl)
RTL_DEFINE_CLASS(TContainerItemSubMenuControl)

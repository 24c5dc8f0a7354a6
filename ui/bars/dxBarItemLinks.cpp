// Item links and the recent-items mode.

#include <algorithm>
#include <climits>

#include "forms/ActnList.h"
#include "forms/Forms.h"
#include "rtl/Math.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "rtl/Utf8.h"
#include "ui/bars/dxBar.h"
#include "ui/bars/dxBarCommon.h"
#include "ui/bars/detail/dxBarState.h"
#include "ui/base/cxClasses.h"

namespace {

// Linear search by pointer identity. It returns the zero-based position, or -1 when the value is
// absent; the index getters pass that -1 on, and callers test for it to learn that a link is not
// in a given list.
template <class T>
int32_t IndexIn(const std::vector<T*>& AList, const T* AValue) {
  auto it = std::find(AList.begin(), AList.end(), AValue);
  return it == AList.end() ? -1 : static_cast<int32_t>(it - AList.begin());
}

// The item whose menu these links are, or nullptr.
TdxBarItem* SubItemOwner(const TdxBarItemLinks* ALinks) {
  auto* item = dynamic_cast<TdxBarItem*>(ALinks->Owner());
  // Ownership alone does not settle it: links that an item owns but that are not its SubItemLinks,
  // such as a drop-down's, give nullptr here.
  return item && item->SubItemLinks() == ALinks ? item : nullptr;
}

// Declared ahead because the two functions call each other: a link looks into its item's menu, and
// a menu looks through its links.
bool ContainsItemAtDepth(const TdxBarItemLinks* ALinks, const TdxBarItem* AItem, int ADepth);

// Compares the link's own item first, then descends into that item's sub-item menu. Drop-down
// links are not followed. ADepth counts the menus entered so far and grows by one per level; the
// searches in this source start it at 0.
bool LinkContainsItemAtDepth(const TdxBarItemLink* ALink, const TdxBarItem* AItem, int ADepth) {
  if (!ALink->Item()) return false;
  if (ALink->Item() == AItem) return true;
  // Menus nest only as deep as the sub-items allow; the depth bound guards against a cycle made behind
  // the links' back.
  if (ADepth > 64) return false;
  TdxBarItemLinks* links = ALink->Item()->SubItemLinks();
  return links && ContainsItemAtDepth(links, AItem, ADepth + 1);
}

bool ContainsItemAtDepth(const TdxBarItemLinks* ALinks, const TdxBarItem* AItem, int ADepth) {
  for (int32_t i = 0; i < ALinks->Count(); ++i)
    if (LinkContainsItemAtDepth(ALinks->Items(i), AItem, ADepth)) return true;
  return false;
}

}  // namespace

// Tells whether AItem may be placed in something owned by AOwner without a menu coming to contain
// itself. If menu A holds B and B holds C, then CanLinkItem(C, A) finds C inside A's links and
// returns false. A null owner or item has nothing to conflict with, so the answer is true.
bool CanLinkItem(TPersistent* AOwner, TdxBarItem* AItem) {
  if (!AItem || !AOwner) return true;
  if (TdxBarItemLinks* links = AItem->SubItemLinks()) {
    if (AOwner == AItem) return false;
    // The owner lies in the item's menu, at any depth.
    if (auto* ownerItem = dynamic_cast<TdxBarItem*>(AOwner); ownerItem && ContainsItemAtDepth(links, ownerItem, 0))
      return false;
  }
  if (TdxBarItemLinks* dropDown = AItem->DropDownLinks()) {
    // Here the owner being linked into is the owner of the drop-down itself, so the item would
    // appear inside the menu that it drops.
    if (dropDown->Owner() == AOwner) return false;
    if (auto* ownerItem = dynamic_cast<TdxBarItem*>(AOwner); ownerItem && ContainsItemAtDepth(dropDown, ownerItem, 0))
      return false;
  }
  return true;
}

// Finds the character after a single '&' and returns it in lower case, or 0 if there is none. A
// doubled '&&' is a literal ampersand and is skipped, and a later marker overrides an earlier one:
// "Save && E&xit" gives 'x'. AShift is both input and output, see the end of the function.
char32_t GetAcceleratorChar(const String& ACaption, TShiftState& AShift) {
  char32_t found = 0;
  size_t i = 0;
  while (i < ACaption.size()) {
    if (ACaption[i] == '&') {
      if (i + 1 < ACaption.size() && ACaption[i + 1] == '&') {
        i += 2;
        continue;
      }
      if (i + 1 < ACaption.size()) {
        size_t len = 0;
        found = Utf8CodePointAt(ACaption, i + 1, &len);
        // At least one unit is consumed even if the decoder reports length 0, so the loop moves
        // forward on malformed UTF-8 too.
        i += 1 + std::max<size_t>(len, 1);
        continue;
      }
    }
    i += std::max<size_t>(Utf8UnitLength(ACaption, i), 1);
  }
  if (!found) return 0;
  const char32_t lower = UnicodeToLower(found);
  // An upper-case marker letter matches with or without Shift, so Shift is removed before the
  // caller compares states. For a character that lower-casing leaves alone, such as 'x' or '?',
  // Shift stays significant.
  if (lower != found) AShift.Exclude(ssShift);
  return lower;
}

// ---- TdxBarItemLink ----------------------------------------------------------------------------------------

RTL_PUBLISHED(TdxBarItemLink) {
  using C = TdxBarItemLink;
  prop("BeginGroup", &C::BeginGroup, &C::SetBeginGroup).Default(false);
  prop("Item", &C::Item, &C::SetItem);
  prop("MostRecentlyUsed", &C::MostRecentlyUsed, &C::SetMostRecentlyUsed).Default(true);
  prop("UserCaption", &C::UserCaption, &C::SetUserCaption);
  prop("UserDefine", &C::UserDefine, &C::SetUserDefine).Default(TdxBarUserDefines{});
  prop("UserGlyph", &C::UserGlyph, &C::SetUserGlyph);
  prop("UserPaintStyle", &C::UserPaintStyle, &C::SetUserPaintStyle).Default(TdxBarPaintStyle::psStandard);
  prop("UserWidth", &C::UserWidth, &C::SetUserWidth).Default(0);
  // While the owning links are being assigned, SetVisible parks its value in FLoadedVisible, so
  // the property reads from the same place during that time and gives back what was written.
  prop("Visible", [](C& c) { return c.GetLinks() && c.GetLinks()->IsAssigning() ? c.FLoadedVisible : c.FVisible; },
       &C::SetVisible)
      .Default(true);
}

// The link owns this bitmap for its whole life. Setters copy into it with Assign rather than
// replacing the pointer, and the destructor deletes it.
TdxBarItemLink::TdxBarItemLink(TCollection* ACollection) : TCollectionItem(ACollection), FUserGlyph(New<TBitmap>()) {}

TdxBarItemLink::~TdxBarItemLink() { delete FUserGlyph; }

// Registers the link with its collection's usage tracking: it starts with the manager's initial
// use count at the end of the recent list. The add event is held back while the manager is
// loading.
void TdxBarItemLink::AfterConstruction() {
  TCollectionItem::AfterConstruction();
  TdxBarItemLinks* links = GetLinks();
  if (!links) return;
  // RebuildLists ignores a link until this flag is set, so a half-constructed link does not reach
  // the active, available or shown lists.
  FInCollection = true;
  TdxBarManager* manager = links->BarManager();
  if (manager) FUseCount = manager->InitialUseCount();
  links->FRecentList.push_back(this);
  if (manager && !manager->IsLoading() && manager->OnItemLinkAdd) manager->OnItemLinkAdd(manager, this);
}

// Order matters here. The delete event fires while the link is still intact, then its control, its
// item registration and its recent-list entry go, then the base class runs. The bar is rebuilt and
// OnChange is called last, when the link has left the lists.
void TdxBarItemLink::BeforeDestruction() {
  TdxBarItemLinks* links = GetLinks();
  TdxBarManager* manager = links ? links->BarManager() : nullptr;
  if (manager && !manager->IsBeingDestroyed() && manager->OnItemLinkDelete) manager->OnItemLinkDelete(manager, this);
  // A link dragged away hands its group separator on, so that the groups left behind stay as they were.
  TdxBarItemLink* handTo = nullptr;
  // The neighbour has to be looked up now, while this link still has a place in the available
  // list. It is changed only at the end of the method, after the link has gone.
  if (links && manager && !manager->IsBeingDestroyed() && manager->DraggingItemLink() == this) {
    const int32_t a = links->IndexOfAvailable(this);
    if (a >= 0 && a + 1 < links->AvailableItemCount()) {
      TdxBarItemLink* next = links->AvailableItems(a + 1);
      if ((a == 0 && next->BeginGroup()) || (FBeginGroup && !next->BeginGroup())) handTo = next;
    }
  }
  DestroyControl();
  RemoveFromItem();
  if (links) {
    // FRecentList holds plain pointers and RebuildLists does not refill it, so the entry has to be
    // taken out by hand or it would outlive the link.
    auto& recent = links->FRecentList;
    recent.erase(std::remove(recent.begin(), recent.end(), this), recent.end());
  }
  // From here on RebuildLists skips this link, so a rebuild that runs while the base class removes
  // it cannot put it back into the lists.
  FInCollection = false;
  TCollectionItem::BeforeDestruction();
  // When the whole collection is going down, rebuilding the bar and raising OnChange for one link
  // after another is left out.
  if (links && !links->FDestroyingLists) {
    TCustomdxBarControl* bar = links->BarControl();
    if (bar && bar->HandleAllocated() && !bar->IsDestroying()) bar->Rebuild();
    if (links->OnChange) links->OnChange(links);
  }
  if (handTo) handTo->SetBeginGroup(!handTo->BeginGroup());
}

// Takes the link out of the item's list of links but leaves FItem as it is; SetItem clears or
// replaces the pointer itself. Calling it for a link that is not in the list changes nothing.
void TdxBarItemLink::RemoveFromItem() {
  if (!FItem) return;
  auto& list = FItem->FLinks;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

TdxBarItemLinks* TdxBarItemLink::GetLinks() const { return static_cast<TdxBarItemLinks*>(Collection()); }

TCustomdxBarControl* TdxBarItemLink::GetBarControl() const {
  TdxBarItemLinks* links = GetLinks();
  return links ? links->BarControl() : nullptr;
}

TdxBarManager* TdxBarItemLink::GetBarManager() const {
  TdxBarItemLinks* links = GetLinks();
  return links ? links->BarManager() : nullptr;
}

// These three give -1 both for a link without a collection and for one that is absent from the
// list in question.
int32_t TdxBarItemLink::GetActiveIndex() const { return GetLinks() ? GetLinks()->IndexOfActive(this) : -1; }
int32_t TdxBarItemLink::GetAvailableIndex() const { return GetLinks() ? GetLinks()->IndexOfAvailable(this) : -1; }
int32_t TdxBarItemLink::GetVisibleIndex() const { return GetLinks() ? GetLinks()->IndexOfVisible(this) : -1; }

// Gives the separator as it appears, not just the stored flag. Take active links A, B, C where B
// carries the flag but is not shown: C is at visible index 1, the scan covers the active positions
// between A (0) and C (2), finds B and returns true. A link that is not shown reports its stored
// flag.
bool TdxBarItemLink::GetBeginGroup() const {
  const int32_t v = GetVisibleIndex();
  if (v == -1) return FBeginGroup;
  // The first shown link has nothing before it to be separated from, whatever its flag says.
  if (v == 0) return false;
  if (FBeginGroup) return true;
  // A separator carried by a link hidden between the previous shown link and this one stays.
  TdxBarItemLinks* links = GetLinks();
  const int32_t from = links->IndexOfActive(links->VisibleItems(v - 1));
  const int32_t to = links->IndexOfActive(this);
  if (from < 0 || to < 0) return false;
  for (int32_t i = from + 1; i < to; ++i)
    if (links->ActiveItems(i)->FBeginGroup) return true;
  return false;
}

// The same pattern serves caption, glyph and paint style: the link's own value counts if its flag
// is in FUserDefine or if there is no item, otherwise the item's value is used.
String TdxBarItemLink::GetCaption() const {
  if (FUserDefine.Contains(udCaption) || !FItem) return FUserCaption;
  return FItem->Caption();
}

TBitmap* TdxBarItemLink::GetGlyph() const {
  if (FUserDefine.Contains(udGlyph) || !FItem) return FUserGlyph;
  return FItem->Glyph();
}

TdxBarPaintStyle TdxBarItemLink::GetPaintStyle() const {
  if (FUserDefine.Contains(udPaintStyle) || !FItem) return FUserPaintStyle;
  return FItem->GetPaintStyle();
}

int32_t TdxBarItemLink::GetWidth() const {
  // A width read from a form may be any integer; a bar lays its items out in window coordinates, so no
  // item is measured wider than they reach.
  constexpr int32_t kMaxWidth = 32767;
  if (FUserDefine.Contains(udWidth)) return std::min(FUserWidth, kMaxWidth);
  // Unlike the other getters, a link without an item and without the width flag reports 0, not the
  // stored FUserWidth.
  return FItem ? std::min(FItem->GetLinkWidth(), kMaxWidth) : 0;
}

// Computed live from the item and the flag. It differs from membership in the available list at
// design time, when RebuildLists also lists links that are hidden.
bool TdxBarItemLink::IsAvailable() const { return FItem && FItem->IsActuallyVisible() && FVisible; }

bool TdxBarItemLink::ContainsItem(TdxBarItem* AItem) const { return LinkContainsItemAtDepth(this, AItem, 0); }

void TdxBarItemLink::UpdateAction() {
  if (FItem && FItem->ActionLink()) FItem->ActionLink()->Update();
}

// ---- property setters ---------------------------------------------------------------------------------------

void TdxBarItemLink::SetBeginGroup(bool Value) {
  // Compares the stored flag, not GetBeginGroup, which can be false for the first shown link or
  // true because of a hidden neighbour.
  if (FBeginGroup == Value) return;
  FBeginGroup = Value;
  if (FControl) FControl->BeginGroupChanged();
  Changed();
}

// Moves the link from one item to another: the old control and registration are dropped before the
// new item is stored, then lists, usage and control are built for it. Passing nullptr on a link
// that has an item frees the link itself, so the caller must not touch it afterwards.
void TdxBarItemLink::SetItem(TdxBarItem* Value) {
  if (FItem == Value) return;
  TdxBarItemLinks* links = GetLinks();
  if (Value && links) {
    // A sub-item may not show itself or a menu that shows it: refused before the link changes at all.
    if (TdxBarItem* owner = SubItemOwner(links); owner && !CanLinkItem(owner, Value))
      throw Exception(TranslateString(sdxBarRecursiveSubItems));
  }
  DestroyControl();
  RemoveFromItem();
  FItem = nullptr;
  if (!Value) {
    Free();
    return;
  }
  FItem = Value;
  // Counterpart of RemoveFromItem; the item's list and FItem have to change together.
  FItem->FLinks.push_back(this);
  if (links) {
    // The lists must know the new item first, because MarkUsed looks the link up in the available
    // list.
    links->RebuildLists();
    auto* ownerComponent = dynamic_cast<TComponent*>(links->Owner());
    const bool loading = (ownerComponent && ownerComponent->ComponentState().Contains(csLoading)) ||
                         (links->BarManager() && links->BarManager()->IsLoading());
    // Skipped while loading, since it would reset the use count and reorder the recent list link
    // by link. ApplyLoadedState does it for the whole collection.
    if (!loading) ApplyMostRecentlyUsed();
    if (IsAvailable() && GetBarControl()) CreateControl();
  }
  Changed();
}

void TdxBarItemLink::SetMostRecentlyUsed(bool Value) {
  if (FMostRecentlyUsed == Value) return;
  FMostRecentlyUsed = Value;
  ApplyMostRecentlyUsed();
  if (TCustomdxBarControl* bar = GetBarControl()) bar->Rebuild();
  Changed();
}

void TdxBarItemLink::SetUserCaption(const String& Value) {
  // An equal text is skipped only if it is already an override. Setting the text that is stored
  // without the flag still has to turn the flag on, or the item's caption would keep showing.
  if (FUserCaption == Value && FUserDefine.Contains(udCaption)) return;
  FUserCaption = Value;
  FUserDefine.Include(udCaption);
  if (FControl) FControl->CaptionChanged();
  Changed();
}

void TdxBarItemLink::SetUserDefine(TdxBarUserDefines Value) {
  if (FUserDefine == Value) return;
  FUserDefine = Value;
  // A value whose flag is dropped is reset as well, so no stale override is left behind when the
  // link goes back to following its item.
  if (!Value.Contains(udCaption)) FUserCaption.clear();
  if (!Value.Contains(udGlyph)) {
    TBitmap empty;
    FUserGlyph->Assign(&empty);
  }
  if (!Value.Contains(udPaintStyle)) FUserPaintStyle = TdxBarPaintStyle::psStandard;
  if (!Value.Contains(udWidth)) FUserWidth = 0;
  if (FControl) {
    FControl->CaptionChanged();
    // Tested again in case the CaptionChanged call took the control away.
    if (FControl) FControl->GlyphChanged();
  }
  Changed();
}

void TdxBarItemLink::SetUserGlyph(TBitmap* Value) {
  FUserGlyph->Assign(Value);
  FUserDefine.Include(udGlyph);
  if (FControl) FControl->GlyphChanged();
  Changed();
}

void TdxBarItemLink::SetUserPaintStyle(TdxBarPaintStyle Value) {
  if (Value == GetPaintStyle() && FUserDefine.Contains(udPaintStyle)) return;
  // Without the flag, a value equal to both the item's style and the stored one is no change, so
  // the link goes on following its item. With item and stored style both psStandard, setting
  // psStandard does not create an override.
  if (Value == GetPaintStyle() && FUserPaintStyle == Value) return;
  FUserPaintStyle = Value;
  FUserDefine.Include(udPaintStyle);
  if (FControl) FControl->PaintStyleChanged();
  Changed();
}

void TdxBarItemLink::SetUserWidth(int32_t Value) {
  EnsureMinItemWidth(Value);
  if (Value == GetWidth() && FUserDefine.Contains(udWidth)) return;
  FUserWidth = Value;
  FUserDefine.Include(udWidth);
  if (FControl) FControl->WidthChanged();
  Changed();
}

// While the manager loads or the links are assigned, the value is only parked in FLoadedVisible;
// ApplyLoadedState, or the end of TdxBarItemLinks::Assign, passes it through here again. At design
// time only the flag changes, because the lists then include hidden links anyway.
void TdxBarItemLink::SetVisible(bool Value) {
  TdxBarItemLinks* links = GetLinks();
  TdxBarManager* manager = GetBarManager();
  if ((manager && manager->IsLoading()) || (links && links->IsAssigning())) {
    FLoadedVisible = Value;
    return;
  }
  if (FVisible == Value) return;
  FVisible = Value;
  if (!manager || !manager->IsDesigning()) {
    // Has to come before MarkUsed, which does its deferred rebuild only for a link found in the
    // available list.
    if (links) links->RebuildLists();
    if (Value) {
      // A link that is shown again moves to the front of the recent list without counting as a
      // use, so that recent mode does not hide it at once.
      MarkUsed(false);
      if (GetBarControl()) {
        CreateControl();
        if (FControl) FControl->VisibleChanged();
      }
    } else {
      MarkUnused();
      if (FControl) {
        // The control is told while it still exists; DestroyControl then frees it.
        FControl->VisibleChanged();
        DestroyControl();
      }
    }
  }
  Changed();
}

// ---- controls ------------------------------------------------------------------------------------------------

void TdxBarItemLink::CreateControl() {
  // Does nothing if a control exists already or if bar or item is missing. An item class with no
  // registered control class leaves FControl null, which is why callers test it afterwards.
  TCustomdxBarControl* bar = GetBarControl();
  if (FControl || !bar || !FItem) return;
  TClass controlClass = nullptr;
  dxbar_detail::TBarUnitState& S = dxbar_detail::BarState();
  // A window item on a rotated vertical toolbar gets the plain button class in place of its
  // registered one.
  if (FItem->IsWindowItem() && IsRotatedVerticalToolbar(bar)) {
    controlClass = S.PlainButtonControlClass;
  } else if (const TRegItemRecord* r = FindRegItemRecord(FItem->ClassType())) {
    controlClass = r->ControlClass;
  }
  if (controlClass) FControl = CreateAs<TdxBarItemControl>(controlClass, this);
}

void TdxBarItemLink::DestroyControl() {
  TdxBarItemControl* control = FControl;
  if (!control) return;
  // Both pointers are cut before anything else is called, so a nested call finds no control to
  // destroy and the control no longer reaches the link while it is freed.
  FControl = nullptr;
  control->FLink = nullptr;
  if (TdxBarManager* m = GetBarManager(); m && m->SelectedControl() == control) m->ClearSelectedControl();
  control->Free();
}

// Marks the design as modified only while the bar is being customized: a popup menu reports to its
// own designer, other links to the manager. The change event is independent of that and is held
// back only during loading.
void TdxBarItemLink::Changed() {
  TdxBarItemLinks* links = GetLinks();
  TdxBarManager* manager = GetBarManager();
  TCustomdxBarControl* bar = GetBarControl();
  if (bar && bar->IsCustomizing()) {
    if (auto* popup = links ? dynamic_cast<TdxBarPopupMenu*>(links->Owner()) : nullptr)
      popup->DesignerModified();
    else if (manager)
      manager->Modified();
  }
  if (manager && !manager->IsLoading() && manager->OnItemLinkChange) manager->OnItemLinkChange(manager, this);
}

// ---- usage -------------------------------------------------------------------------------------------------------

int32_t TdxBarItemLink::GetRecentIndex() const { return GetLinks() ? GetLinks()->IndexOfRecent(this) : -1; }

// Moves the link within the recent list, where 0 is the most recent place. Without a collection
// the position is just remembered for RestoreRecentPosition.
void TdxBarItemLink::SetRecentIndex(int32_t APosition) {
  TdxBarItemLinks* links = GetLinks();
  if (!links) {
    FSavedRecentPosition = APosition;
    return;
  }
  auto& recent = links->FRecentList;
  auto it = std::find(recent.begin(), recent.end(), this);
  if (it == recent.end()) return;
  recent.erase(it);
  // The range is taken after the erase, so the position counts the other links. In a list of five,
  // a request for 9 is cut to 4, the last place.
  const int32_t pos = std::clamp(APosition, 0, static_cast<int32_t>(recent.size()));
  recent.insert(recent.begin() + pos, this);
  // Which links are shown depends on the recent order, so the lists are rebuilt after the move.
  links->RebuildLists();
}

void TdxBarItemLink::BringToFront(bool ACountUse) {
  SetRecentIndex(0);
  if (ACountUse) ++FUseCount;
}

void TdxBarItemLink::SaveRecentPosition() { FSavedRecentPosition = GetRecentIndex(); }

void TdxBarItemLink::RestoreRecentPosition() {
  // A negative saved position means that the link had no place in a recent list, so there is
  // nothing to restore.
  if (FSavedRecentPosition >= 0) SetRecentIndex(FSavedRecentPosition);
}

// Puts an available link at the front of the recent list, counts the use if asked, and passes the
// use on to the link that opened this menu.
void TdxBarItemLink::MarkUsed(bool ACountUse) {
  if (!IsAvailable()) return;
  TdxBarItemLinks* links = GetLinks();
  // Must be read before BringToFront, which rebuilds the shown list and so hides the answer.
  const int32_t shownBefore = GetVisibleIndex();
  BringToFront(ACountUse);
  if (!links || links->IndexOfAvailable(this) < 0) return;
  TdxBarManager* manager = links->BarManager();
  TCustomdxBarControl* bar = links->BarControl();
  // A rebuild is needed only if recent mode had kept the link off the toolbar until now. It is
  // posted, not run here, so it happens when the message queue is processed and not in the middle
  // of the current call.
  if (bar && bar->Bar() && shownBefore == -1 && manager && manager->IsRecentItemsStyle() && bar->HandleAllocated())
    PostMessage(bar->Handle(), WM_DXBAR_DEFERREDREBUILD, 0, 0);
  // The item that opened these links was used too, up the menu chain.
  if (TdxBarItem* opener = SubItemOwner(links))
    if (TdxBarItemLink* active = opener->FindActiveLink()) active->GetSourceLink()->MarkUsed(ACountUse);
}

// Mirror of MarkUsed: moves the link to the end of the recent list and posts a rebuild if it was
// shown before. It leaves the use count alone and does not go up the menu chain.
void TdxBarItemLink::MarkUnused() {
  TdxBarItemLinks* links = GetLinks();
  if (!links) return;
  const int32_t shownBefore = GetVisibleIndex();
  auto& recent = links->FRecentList;
  auto it = std::find(recent.begin(), recent.end(), this);
  if (it == recent.end()) return;
  recent.erase(it);
  recent.push_back(this);
  links->RebuildLists();
  TdxBarManager* manager = links->BarManager();
  TCustomdxBarControl* bar = links->BarControl();
  if (bar && bar->Bar() && shownBefore >= 0 && manager && manager->IsRecentItemsStyle() && bar->HandleAllocated())
    PostMessage(bar->Handle(), WM_DXBAR_DEFERREDREBUILD, 0, 0);
}

// Restarts the usage from the flag: set, the link gets the initial count and goes to the front;
// clear, it gets 0 and goes to the end. A count collected before is lost.
void TdxBarItemLink::ApplyMostRecentlyUsed() {
  TdxBarManager* manager = GetBarManager();
  if (FMostRecentlyUsed) {
    FUseCount = manager ? manager->InitialUseCount() : 0;
    MarkUsed(false);
  } else {
    FUseCount = 0;
    MarkUnused();
  }
}

// The position comes from the other link's recent list; if that list is longer, SetRecentIndex
// cuts the position to the end of this one.
void TdxBarItemLink::CopyUsageFrom(TdxBarItemLink* ALink) {
  FUseCount = ALink->FUseCount;
  SetRecentIndex(ALink->GetRecentIndex());
}

// AShift is a copy, so the Shift that GetAcceleratorChar may drop affects only this test. With
// caption "&Open", the letter becomes 'o' and Shift is removed, so O matches with Shift held or
// not.
bool TdxBarItemLink::IsAcceleratorKey(uint16_t AKey, TShiftState AShift) const {
  const char32_t c = GetAcceleratorChar(GetCaption(), AShift);
  if (!c) return false;
  // The virtual key codes of the digit row equal the characters '0' to '9', so no layout lookup is
  // needed, but the digit counts only without Shift, Ctrl and Alt.
  if (c >= '0' && c <= '9') return AKey == c && !AShift.Contains(ssShift) && !AShift.Contains(ssCtrl) &&
                                    !AShift.Contains(ssAlt);
  const SHORT scan = c < 0x80 ? VkKeyScan(static_cast<char>(c)) : VkKeyScanExW(c, nullptr);
  if (scan == -1) return false;
  // The low byte is the virtual key, the high byte the modifiers needed to type the character: bit
  // 1 for Shift, bit 2 for Ctrl. On a US layout '?' scans as 0x01BF, so it matches key 0xBF with
  // Shift held and Ctrl up.
  const uint8_t vk = static_cast<uint8_t>(scan & 0xFF), flags = static_cast<uint8_t>((scan >> 8) & 0xFF);
  return AKey == vk && AShift.Contains(ssShift) == ((flags & 1) != 0) && AShift.Contains(ssCtrl) == ((flags & 2) != 0);
}

// ---- assignment --------------------------------------------------------------------------------------------

void TdxBarItemLink::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TdxBarItemLink*>(Source);
  if (!source) {
    TCollectionItem::Assign(Source);
    return;
  }
  FData = source->FData;
  FUserCaption = source->FUserCaption;
  FUserGlyph->Assign(source->FUserGlyph);
  FUserPaintStyle = source->FUserPaintStyle;
  FUserWidth = source->FUserWidth;
  TdxBarItem* item = source->FItem;
  TdxBarItemLinks* links = GetLinks();
  TdxBarManager* manager = GetBarManager();
  if (item && manager) {
    // The source may belong to another form or manager, so the item is looked up by name: on the
    // owner form when resetting, in this manager when it is updating or when the links belong to a
    // popup or sub-item menu. In other cases both links share the source's item.
    if (dxBarResetting()) {
      TComponent* form = manager->OwnerForm();
      item = form ? dynamic_cast<TdxBarItem*>(form->FindComponent(source->FItem->Name())) : nullptr;
    } else if (manager->ComponentState().Contains(csUpdating) ||
               (links && (dynamic_cast<TdxBarPopupMenu*>(links->Owner()) || SubItemOwner(links)))) {
      item = manager->FindItemByName(source->FItem->Name());
    }
  }
  // If the lookup finds nothing, the link keeps the item it has. Handing nullptr to SetItem would
  // free a link that has one.
  if (item) SetItem(item);
  SetUserDefine(source->FUserDefine);
  // Takes the separator as it appears on the source, including one that comes from a hidden
  // neighbour, not the raw flag.
  SetBeginGroup(source->GetBeginGroup());
  SetVisible(source->FVisible);
}

// ---- TdxBarItemLinks ---------------------------------------------------------------------------------------

TdxBarItemLinks::TdxBarItemLinks(TdxBarManager* ABarManager)
    : TCollection(TdxBarItemLink::StaticClass()), FBarManager(ABarManager) {}

TdxBarItemLinks::~TdxBarItemLinks() = default;

// Takes the bar window down before the links go. The bar is detached and the item controls are
// destroyed first, so the window is freed with no links attached.
void TdxBarItemLinks::BeforeDestruction() {
  if (FBarControl && !FBarControl->IsDestroying()) {
    TCustomdxBarControl* bar = FBarControl;
    FBarControl = nullptr;
    bar->SetItemLinks(nullptr);
    for (int32_t i = 0; i < Count(); ++i) Items(i)->DestroyControl();
    bar->Free();
  }
  // From now on Update and RebuildLists return at once, and dying links skip their bar rebuild and
  // OnChange.
  FDestroyingLists = true;
  TCollection::BeforeDestruction();
}

TdxBarItemLink* TdxBarItemLinks::AddItem(TdxBarItem* AItem, bool ABeginGroup) {
  TdxBarItemLink* link = Add();
  link->SetItem(AItem);
  if (ABeginGroup) link->SetBeginGroup(true);
  return link;
}

// The list accessors use at(), which throws std::out_of_range. A negative index turns into a huge
// size_t and throws as well, so an IndexOf result of -1 has to be tested first.
TdxBarItemLink* TdxBarItemLinks::ActiveItems(int32_t Index) const { return FActiveList.at(static_cast<size_t>(Index)); }
TdxBarItemLink* TdxBarItemLinks::AvailableItems(int32_t Index) const {
  return FAvailableList.at(static_cast<size_t>(Index));
}
TdxBarItemLink* TdxBarItemLinks::VisibleItems(int32_t Index) const { return FShownList.at(static_cast<size_t>(Index)); }
TdxBarItemLink* TdxBarItemLinks::RecentItemList(int32_t Index) const {
  return FRecentList.at(static_cast<size_t>(Index));
}
int32_t TdxBarItemLinks::IndexOfActive(const TdxBarItemLink* ALink) const { return IndexIn(FActiveList, ALink); }
int32_t TdxBarItemLinks::IndexOfAvailable(const TdxBarItemLink* ALink) const { return IndexIn(FAvailableList, ALink); }
int32_t TdxBarItemLinks::IndexOfVisible(const TdxBarItemLink* ALink) const { return IndexIn(FShownList, ALink); }
int32_t TdxBarItemLinks::IndexOfRecent(const TdxBarItemLink* ALink) const { return IndexIn(FRecentList, ALink); }

bool TdxBarItemLinks::IsDesigning() const { return FBarManager && FBarManager->IsDesigning(); }

TPersistent* TdxBarItemLinks::GetOwner() { return FOwner ? FOwner : FBarManager; }

// For an item's own menu the item decides through AreLinksCustomizable; other links follow
// FModifiesManager alone.
bool TdxBarItemLinks::ChangesModifyManager() const {
  if (!FModifiesManager) return false;
  if (TdxBarItem* item = SubItemOwner(this)) return item->AreLinksCustomizable();
  return true;
}

// Runs on collection changes. The lists are rebuilt before the owner item and OnChange are told,
// so handlers already see the current state. Nothing happens once the links or their owner are
// being destroyed.
void TdxBarItemLinks::Update(TCollectionItem* AItem) {
  if (FDestroyingLists) return;
  if (auto* owner = dynamic_cast<TComponent*>(FOwner); owner && owner->ComponentState().Contains(csDestroying))
    return;
  if (ChangesModifyManager()) {
    if (auto* popup = dynamic_cast<TdxBarPopupMenu*>(FOwner))
      popup->DesignerModified();
    else if (FBarManager)
      FBarManager->Modified();
  }
  TCollection::Update(AItem);
  RebuildLists();
  // A container item shows its links as its contents.
  if (auto* item = dynamic_cast<TdxBarItem*>(FOwner)) item->ContentsChanged();
  if (OnChange) OnChange(this);
}

void TdxBarItemLinks::Assign(TPersistent* Source) {
  // The window-menu entry of a maximised child stays first: it belongs to the child, not to the links
  // assigned.
  TObjectLink<TdxBarItem> systemMenu;
  if (Count() > 0)
    if (TdxBarItem* first = Items(0)->Item(); first && first->IsSystemMenuItem()) systemMenu = first;
  FAssigning = true;
  // Runs on leaving the method, also when the base Assign throws, so FAssigning cannot stay set.
  ScopeExit done([&] {
    // Has to be cleared before the loop below; otherwise SetVisible would only park the values
    // again instead of applying them.
    FAssigning = false;
    for (int32_t i = Count() - 1; i >= 0; --i) Items(i)->SetVisible(Items(i)->FLoadedVisible);
    if (TdxBarItem* item = systemMenu.Get()) {
      TdxBarItemLink* link = Add();
      link->SetItem(item);
      // Add appends, so the entry has to be moved back to the front.
      link->SetIndex(0);
    }
  });
  TCollection::Assign(Source);
}

// Returns the existing window or creates one: a toolbar if the owner is a TdxBar, otherwise a
// sub-menu. The result is nullptr when the window class is not registered or no manager is known,
// so callers have to test it.
TCustomdxBarControl* TdxBarItemLinks::CreateBarControl() {
  if (FBarControl) return FBarControl;
  dxbar_detail::TBarUnitState& S = dxbar_detail::BarState();
  TCustomdxBarControl* control = nullptr;
  if (auto* bar = dynamic_cast<TdxBar*>(FOwner)) {
    if (!S.ToolbarClass || !FBarManager) return nullptr;
    control = CreateAs<TCustomdxBarControl>(S.ToolbarClass, FBarManager);
    control->SetBar(bar);
  } else {
    // A sub-menu is created for the manager of the link that is currently opening it, which may
    // differ from the manager that holds these links.
    TdxBarManager* manager = FBarManager;
    if (TdxBarItem* item = SubItemOwner(this))
      if (TdxBarItemLink* active = item->FindActiveLink(); active && active->GetBarManager())
        manager = active->GetBarManager();
    if (!S.SubMenuClass || !manager) return nullptr;
    control = CreateAs<TCustomdxBarControl>(S.SubMenuClass, manager);
  }
  // Stored before the item controls are made, because each link reaches its bar through these
  // links and creates nothing without one.
  FBarControl = control;
  control->SetItemLinks(this);
  control->CreateItemControls();
  return control;
}

bool TdxBarItemLinks::ContainsItem(TdxBarItem* AItem) const { return ContainsItemAtDepth(this, AItem, 0); }

void TdxBarItemLinks::UpdateActions() {
  for (int32_t i = 0; i < Count(); ++i) Items(i)->UpdateAction();
}

void TdxBarItemLinks::ClearItemRects() {
  // An empty rectangle marks a link as not laid out; GetSelectableCount stops at the first such
  // link on a toolbar.
  for (int32_t i = 0; i < Count(); ++i) Items(i)->SetItemRect(RECT{0, 0, 0, 0});
}

// ---- recent items -----------------------------------------------------------------------------------------

bool TdxBarItemLinks::IsRecentItemsMode() const {
  // The manager's style is the master switch; without it the FUseRecentItems flags are not looked
  // at.
  if (!FBarManager || !FBarManager->IsRecentItemsStyle()) return false;
  const TdxBarItemLinks* links = this;
  bool result = FUseRecentItems;
  // A menu follows the bar or popup menu at the root of its chain.
  for (int guard = 0; guard < 64; ++guard) {
    result = links->FUseRecentItems;
    if (dynamic_cast<TdxBar*>(links->FOwner) || dynamic_cast<TdxBarPopupMenu*>(links->FOwner)) return result;
    TCustomdxBarControl* window = links->FBarControl;
    TCustomdxBarControl* parent = window ? window->ParentBarControl() : nullptr;
    if (!parent || !parent->ItemLinks()) return result;
    links = parent->ItemLinks();
  }
  return result;
}

// Works out how many leading places of the recent list are to be shown, or -1 for no limit. With
// counts from 0 to 10 and 80 percent, the threshold is 0 + 10 * 20 / 100 = 2. For recent counts
// 10, 1, 5, 0, the scan from the end stops at the 5, so the result is 3 and the link with 1 stays
// in.
int32_t TdxBarItemLinks::CalcRecentItemCount() const {
  if (!IsRecentItemsMode()) return -1;
  int32_t minCount = INT_MAX, maxCount = 0;
  for (TdxBarItemLink* link : FAvailableList) {
    minCount = std::min(minCount, link->UseCount());
    maxCount = std::max(maxCount, link->UseCount());
  }
  const int32_t available = AvailableItemCount();
  // With no available links minCount is still INT_MAX, so the method has to leave before the
  // threshold is computed.
  if (available == 0) return -1;
  const int32_t threshold = minCount + MulDiv(maxCount - minCount, 100 - FBarManager->MostRecentItemsPercents(), 100);
  int32_t n = 0;
  for (int32_t pos = std::min(available, RecentItemListCount()) - 1; pos >= 0; --pos) {
    TdxBarItemLink* link = FRecentList[static_cast<size_t>(pos)];
    if (link->UseCount() >= threshold && IndexOfAvailable(link) >= 0) {
      n = pos + 1;
      break;
    }
  }
  // If the limit would cover every available link, it is reported as no limit.
  return n == available ? -1 : n;
}

// Keeps the former limit for one RestoreRecentItemCount. Outside recent mode the value passed in
// is ignored and -1, no limit, is stored.
void TdxBarItemLinks::SetRecentItemCount(int32_t Value) {
  FPrevRecentItemCount = FRecentItemCount;
  FRecentItemCount = IsRecentItemsMode() ? Value : -1;
  RebuildLists();
}

void TdxBarItemLinks::RestoreRecentItemCount() {
  FRecentItemCount = FPrevRecentItemCount;
  RebuildLists();
}

// Derives three nested lists in collection order: active links have a visible item, available ones
// are also visible themselves, shown ones also pass the recent limit. At design time all three
// hold the same links. FRecentList is input here and is not changed.
void TdxBarItemLinks::RebuildLists() {
  if (FDestroyingLists) return;
  FActiveList.clear();
  FAvailableList.clear();
  FShownList.clear();
  const bool designing = IsDesigning();
  for (int32_t i = 0; i < Count(); ++i) {
    TdxBarItemLink* link = Items(i);
    if (!link->Item() || !link->FInCollection) continue;
    if (designing || link->Item()->IsActuallyVisible()) {
      FActiveList.push_back(link);
      if (designing || link->Visible()) {
        FAvailableList.push_back(link);
        if (designing || FRecentItemCount == -1) FShownList.push_back(link);
      }
    }
  }
  // Picks available links in recent order up to the limit, then sorts them back into collection
  // order. With available A, B, C, D, recent order C, A, D, B and a limit of 2, it picks C and A
  // and shows A, C. A limit of 0 leaves the shown list empty outside design time.
  if (!designing && FRecentItemCount >= 1) {
    for (TdxBarItemLink* link : FRecentList) {
      if (static_cast<int32_t>(FShownList.size()) >= FRecentItemCount) break;
      if (IndexOfAvailable(link) >= 0) FShownList.push_back(link);
    }
    std::sort(FShownList.begin(), FShownList.end(), [this](TdxBarItemLink* a, TdxBarItemLink* b) {
      return IndexOfAvailable(a) < IndexOfAvailable(b);
    });
  }
}

// Replays what was held back during loading: first the usage flags, then visibility if asked, and
// last the stored recent positions and counts, which would be overwritten if they came earlier.
void TdxBarItemLinks::ApplyLoadedState(bool AApplyVisible) {
  // Goes backwards because each used link that is available moves to the front, so these end up in
  // collection order. The index is tested again inside because the calls may change the number of
  // links.
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (i < Count() && Items(i)->Item()) Items(i)->ApplyMostRecentlyUsed();
  if (AApplyVisible)
    for (int32_t i = Count() - 1; i >= 0; --i)
      if (i < Count()) Items(i)->SetVisible(Items(i)->FLoadedVisible);
  // Positions are filled from 0 upwards, so an insertion does not disturb places already set. With
  // recent order A, B, C and stored positions 2, 0, 1, the steps give B, A, C, then B, C, A, where
  // A already stands at 2.
  for (int32_t i = 0; i < Count(); ++i)
    for (int32_t j = 0; j < Count(); ++j) {
      TdxBarItemLink* link = Items(j);
      if (link->FLoadedRecentIndex != i) continue;
      link->FUseCount = link->FLoadedUseCount;
      link->SetRecentIndex(i);
      // Marks the stored position as consumed, so a later call does not move the link again.
      link->FLoadedRecentIndex = -1;
    }
}

// Pairs the links by index and ignores the surplus of the longer collection. The flags are written
// directly, without the setter's rebuild per link; ApplyLoadedState then applies them together.
void TdxBarItemLinks::CopyUsageFlags(TdxBarItemLinks* AOther) {
  const int32_t n = std::min(Count(), AOther->Count());
  for (int32_t i = 0; i < n; ++i) Items(i)->FMostRecentlyUsed = AOther->Items(i)->FMostRecentlyUsed;
  ApplyLoadedState(false);
  CompactRecentList();
}

void TdxBarItemLinks::CompactRecentList() {
  // Moves unavailable links behind the available ones and keeps the order within both groups.
  // CalcRecentItemCount looks only at as many leading places as there are available links, so
  // hidden ones in front would use those places up.
  std::stable_partition(FRecentList.begin(), FRecentList.end(),
                        [this](TdxBarItemLink* l) { return IndexOfAvailable(l) >= 0; });
  RebuildLists();
}

// ---- selection walk -------------------------------------------------------------------------------------------

bool TdxBarItemLinks::LinkIsSelectable(TdxBarItemLink* ALink, bool AEnabledOnly) {
  // A link without a control cannot be selected, whatever its item says.
  return ALink && ALink->Control() && ALink->Control()->CanSelect() &&
         (!AEnabledOnly || ALink->Control()->GetEnabled());
}

// Gives the length of the leading part of the shown list that the keyboard may walk. On a toolbar
// with a window it stops at the first link that has no area or is not wholly inside the client
// area: if the third link ends at 210 in a client width of 200, the result is 2. Otherwise all
// shown links count.
int32_t TdxBarItemLinks::GetSelectableCount() {
  if (!dynamic_cast<TdxBar*>(FOwner) || !FBarControl) return VisibleItemCount();
  const RECT client = FBarControl->ClientRect();
  int32_t n = 0;
  for (TdxBarItemLink* link : FShownList) {
    const RECT r = link->ItemRect();
    if (r.right <= r.left || r.bottom <= r.top) break;
    if (r.left < client.left || r.top < client.top || r.right > client.right || r.bottom > client.bottom) break;
    ++n;
  }
  return n;
}

TdxBarItemLink* TdxBarItemLinks::GetFirstSelectableLink(bool AEnabledOnly) {
  const int32_t n = GetSelectableCount();
  for (int32_t i = 0; i < n; ++i)
    if (LinkIsSelectable(FShownList[static_cast<size_t>(i)], AEnabledOnly)) return FShownList[static_cast<size_t>(i)];
  return nullptr;
}

TdxBarItemLink* TdxBarItemLinks::GetLastSelectableLink(bool AEnabledOnly) {
  for (int32_t i = GetSelectableCount() - 1; i >= 0; --i)
    if (LinkIsSelectable(FShownList[static_cast<size_t>(i)], AEnabledOnly)) return FShownList[static_cast<size_t>(i)];
  return nullptr;
}

// Walks forward with wrap-around for at most n steps. The last step comes back to a start link
// inside the selectable range, so that link is returned if it is the sole selectable one.
TdxBarItemLink* TdxBarItemLinks::GetNextSelectableLink(TdxBarItemLink* ALink, bool AEnabledOnly) {
  if (!ALink) return GetFirstSelectableLink(AEnabledOnly);
  const int32_t n = GetSelectableCount();
  int32_t i = IndexOfVisible(ALink);
  if (n <= 0) return nullptr;
  for (int32_t step = 0; step < n; ++step) {
    // A link that is not shown has index -1, so the walk then starts at 0.
    i = (i + 1) % n;
    if (i < 0) i = 0;
    if (LinkIsSelectable(FShownList[static_cast<size_t>(i)], AEnabledOnly)) return FShownList[static_cast<size_t>(i)];
  }
  return nullptr;
}

TdxBarItemLink* TdxBarItemLinks::GetPrevSelectableLink(TdxBarItemLink* ALink, bool AEnabledOnly) {
  if (!ALink) return GetLastSelectableLink(AEnabledOnly);
  const int32_t n = GetSelectableCount();
  int32_t i = IndexOfVisible(ALink);
  if (n <= 0) return nullptr;
  // A start link that is not shown is treated as standing just past the end, so the first one
  // tested is n - 1.
  if (i < 0 || i > n) i = n;
  for (int32_t step = 0; step < n; ++step) {
    i = (i - 1 + n) % n;
    if (LinkIsSelectable(FShownList[static_cast<size_t>(i)], AEnabledOnly)) return FShownList[static_cast<size_t>(i)];
  }
  return nullptr;
}

// ---- keys -------------------------------------------------------------------------------------------------------

bool TdxBarItemLinks::HandleShortCut(TShortCut AShortCut) {
  if (AShortCut == 0) return false;
  // Actions are refreshed first, so that the enabled state and shortcut tested below are current.
  UpdateActions();
  // Iterates over a copy because calls in the loop may rebuild FActiveList. Using the active list
  // means that links hidden by their own flag or by recent mode still answer shortcuts.
  for (TdxBarItemLink* link : std::vector<TdxBarItemLink*>(FActiveList)) {
    TdxBarItem* item = link->Item();
    if (!item || !item->GetEnabled()) continue;
    // An item with a menu only passes the search on; its own shortcut is not tested. A disabled
    // item was skipped above, and its menu with it.
    if (TdxBarItemLinks* sub = item->SubItemLinks()) {
      if (sub->HandleShortCut(AShortCut)) return true;
      continue;
    }
    if (!item->IsClickable()) continue;
    if (item->ShortCut() == AShortCut) {
      item->DirectClick();
      return true;
    }
    if (TdxBarItemLinks* dropDown = item->DropDownLinks(); dropDown && dropDown->HandleShortCut(AShortCut)) return true;
  }
  return false;
}

// Finds the next link whose accelerator fits the key, starting after AStart so that repeated
// presses cycle through links sharing a letter. A toolbar searches its selectable links and needs
// a visible window; other links search the available list, including entries that recent mode
// hides.
TdxBarItemLink* TdxBarItemLinks::FindAcceleratedLink(uint16_t AKey, TShiftState AShift, TdxBarItemLink* AStart) {
  // Alt is dropped here, so a letter matches the same way with or without it.
  AShift.Exclude(ssAlt);
  auto matches = [&](TdxBarItemLink* l) {
    return l && l->Item() && l->Item()->HasAccelerator(l) && l->IsAcceleratorKey(AKey, AShift);
  };
  if (dynamic_cast<TdxBar*>(FOwner)) {
    if (!FBarControl || !FBarControl->HandleAllocated() || !IsWindowVisible(FBarControl->Handle())) return nullptr;
    TdxBarItemLink* first = AStart ? GetNextSelectableLink(AStart) : GetFirstSelectableLink();
    if (!first) return nullptr;
    TdxBarItemLink* l = first;
    // The start link is tested last; the walk ends after a full turn.
    for (int32_t guard = 0; guard <= VisibleItemCount(); ++guard) {
      if (l != AStart && matches(l)) return l;
      l = GetNextSelectableLink(l);
      if (!l || l == first) break;
    }
    return AStart && matches(AStart) ? AStart : nullptr;
  }
  const int32_t n = AvailableItemCount();
  if (n == 0) return nullptr;
  if (!AStart) AStart = FAvailableList[0];
  int32_t start = IndexOfAvailable(AStart);
  if (start < 0) start = 0;
  for (int32_t step = 1; step <= n; ++step) {
    // Steps run from 1 to n, so the start link comes last: with n = 3 and start = 1, the order is
    // 2, 0, 1.
    TdxBarItemLink* l = FAvailableList[static_cast<size_t>((start + step) % n)];
    if (matches(l)) return l;
  }
  return nullptr;
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TdxBarItemLink)
RTL_DEFINE_CLASS(TdxBarItemLinks)

// The bar manager's companions: categories, groups, popup menus with the links that attach them to
// controls, and the background bitmaps.

#include <algorithm>
#include <vector>

#include "forms/Forms.h"
#include "rtl/EndOnExit.h"
#include "rtl/Filer.h"
#include "rtl/ScopeExit.h"
#include "rtl/TypInfo.h"
#include "ui/bars/dxBar.h"
#include "ui/bars/dxBarCommon.h"
#include "ui/base/cxClasses.h"

// ---- TdxBarManagerCategories ------------------------------------------------------------------------------

TdxBarManagerCategories::TdxBarManagerCategories(TdxBarManager* ABarManager) : FBarManager(ABarManager) {}

// With a manager that is still loading, the list stays empty here, because ReadStrings replaces
// its content with the stored names. Otherwise it starts with one default category.
void TdxBarManagerCategories::AfterConstruction() {
  TStringList::AfterConstruction();
  if (!FBarManager || !FBarManager->IsLoading()) Add(TranslateString(sdxBarDefaultCategory));
}

// Each data object is taken out of the list before it is freed, so the list does not hold a
// dangling pointer while Free runs.
void TdxBarManagerCategories::BeforeDestruction() {
  for (int32_t i = 0; i < Count(); ++i)
    if (TObject* data = Objects(i)) {
      PutObject(i, nullptr);
      data->Free();
    }
  TStringList::BeforeDestruction();
}

// Null has two meanings here: the index is out of range, or the category has no data object yet.
// Readers treat the second case as the defaults; code that wants to write uses NeedData.
TdxBarCategoryData* TdxBarManagerCategories::Data(int32_t Index) {
  if (Index < 0 || Index >= Count()) return nullptr;
  return static_cast<TdxBarCategoryData*>(Objects(Index));
}

// Creates the data object on first use and stores it in the list, which then owns it: Delete,
// Clear and BeforeDestruction free it. Null comes back for an index out of range.
TdxBarCategoryData* TdxBarManagerCategories::NeedData(int32_t Index) {
  if (Index < 0 || Index >= Count()) return nullptr;
  TdxBarCategoryData* data = Data(Index);
  if (!data) {
    data = New<TdxBarCategoryData>();
    PutObject(Index, data);
  }
  return data;
}

// Items refer to their category by index, not by name or pointer, so each change in the order of
// the list has to renumber them through this method. If ATo is still in use, the two categories'
// items merge and cannot be told apart again, which is why the callers choose their order with
// care.
void TdxBarManagerCategories::SetItemsCategory(int32_t AFrom, int32_t ATo) {
  if (!FBarManager) return;
  for (TdxBarItem* item : FBarManager->FItems)
    if (item->FCategory == AFrom) item->FCategory = ATo;
}

// Items at or after the insertion point move up by one, from the last category down. With three
// categories and an insertion at 1, 2 becomes 3 and then 1 becomes 2; going upwards, the items of
// 1 would land in 2 and be carried on to 3. An index equal to Count appends and shifts nothing.
// During Move the items are numbered already, so the shift is skipped.
void TdxBarManagerCategories::InsertObject(int32_t Index, const String& S, TObject* AObject) {
  if (!FMoving && Index >= 0 && Index < Count())
    for (int32_t c = Count() - 1; c >= Index; --c) SetItemsCategory(c, c + 1);
  TStringList::InsertObject(Index, S, AObject);
}

// Deleting a category also frees the items in it, then closes the gap in the numbering, and last
// frees the category's data.
void TdxBarManagerCategories::Delete(int32_t Index) {
  // Within Move the entry comes back at another place, so its items and its data object must
  // survive the removal.
  if (FMoving) {
    TStringList::Delete(Index);
    return;
  }
  if (Index < 0 || Index >= Count()) return;
  if (FBarManager) {
    // The items are collected first, because freeing one while walking the manager's list would
    // change that list under the loop.
    std::vector<TdxBarItem*> doomed;
    for (TdxBarItem* item : FBarManager->FItems)
      if (item->FCategory == Index) doomed.push_back(item);
    // Freeing an item may free others (a sub-item's links); each is looked up again before it goes.
    for (TdxBarItem* item : doomed)
      if (FBarManager->IndexOfItem(item) >= 0) item->Free();
    // This runs upwards, the opposite of InsertObject. After deleting category 1 of four, 2
    // becomes 1 and then 3 becomes 2, so each target number is vacant when it is filled.
    for (int32_t c = Index + 1; c < Count(); ++c) SetItemsCategory(c, c - 1);
  }
  // The data pointer is fetched before the entry goes, since the index names another entry
  // afterwards.
  TObject* data = Objects(Index);
  TStringList::Delete(Index);
  if (data) data->Free();
  // Deleting the last category puts the default one back, so the list does not end up empty this
  // way. Clear, by contrast, does leave it empty.
  if (Count() == 0) Add(TranslateString(sdxBarDefaultCategory));
}

void TdxBarManagerCategories::Exchange(int32_t Index1, int32_t Index2) {
  if (Index1 < 0 || Index1 >= Count() || Index2 < 0 || Index2 >= Count()) return;
  // A number that is no valid index holds one category's items during the swap. Exchanging 1 and 3
  // runs 1 to -1000, 3 to 1, -1000 to 3; without the parking step both groups would merge. Equal
  // indexes come out unchanged.
  constexpr int32_t parked = -1000;
  SetItemsCategory(Index1, parked);
  SetItemsCategory(Index2, Index1);
  SetItemsCategory(parked, Index2);
  TStringList::Exchange(Index1, Index2);
}

// Renumbers the items first and then moves the entry itself. For a move from 1 to 3, the items of
// 1 are parked, 2 becomes 1, 3 becomes 2, and the parked ones become 3. Moving towards the front
// shifts the categories between the other way, from CurIndex - 1 down to NewIndex.
void TdxBarManagerCategories::Move(int32_t CurIndex, int32_t NewIndex) {
  if (CurIndex == NewIndex || CurIndex < 0 || CurIndex >= Count() || NewIndex < 0 || NewIndex >= Count()) return;
  constexpr int32_t parked = -1000;
  SetItemsCategory(CurIndex, parked);
  if (CurIndex < NewIndex)
    for (int32_t c = CurIndex + 1; c <= NewIndex; ++c) SetItemsCategory(c, c - 1);
  else
    for (int32_t c = CurIndex - 1; c >= NewIndex; --c) SetItemsCategory(c, c + 1);
  SetItemsCategory(parked, NewIndex);
  // The inherited Move takes the entry out and inserts it again through the overridden Delete and
  // InsertObject. The flag keeps those from freeing the items and from shifting the numbers a
  // second time, and it is reset even if an exception leaves this method.
  FMoving = true;
  ScopeExit done([&] { FMoving = false; });
  TStringList::Move(CurIndex, NewIndex);
}

// Frees the data objects but leaves the items and their category numbers alone, so names read in
// afterwards match the items by position again.
void TdxBarManagerCategories::Clear() {
  for (int32_t i = 0; i < Count(); ++i)
    if (TObject* data = Objects(i)) {
      PutObject(i, nullptr);
      data->Free();
    }
  TStringList::Clear();
}

// Each change of the list also marks the manager as modified.
void TdxBarManagerCategories::Changed() {
  TStringList::Changed();
  if (FBarManager) FBarManager->Modified();
}

void TdxBarManagerCategories::DefineProperties(TFiler* Filer) {
  TStringList::DefineProperties(Filer);
  // The names come first so that the lists after them find their categories when they are read.
  Filer->DefineProperty("Strings", TReaderProc(this, &TdxBarManagerCategories::ReadStrings),
                        TWriterProc(this, &TdxBarManagerCategories::WriteStrings), Count() > 0);
  Filer->DefineProperty("ItemsVisibles", TReaderProc(this, &TdxBarManagerCategories::ReadItemsVisibles),
                        TWriterProc(this, &TdxBarManagerCategories::WriteItemsVisibles), true);
  Filer->DefineProperty("Visibles", TReaderProc(this, &TdxBarManagerCategories::ReadVisibles),
                        TWriterProc(this, &TdxBarManagerCategories::WriteVisibles), true);
}

// The stored names replace the whole list, a default category included. The update bracket spans
// Clear and all the additions, so they count as one change.
void TdxBarManagerCategories::ReadStrings(TReader* Reader) {
  Reader->ReadListBegin();
  BeginUpdate();
  EndOnExit end([&] { EndUpdate(); });
  Clear();
  while (!Reader->EndOfList()) Add(Reader->ReadString());
  Reader->ReadListEnd();
}

void TdxBarManagerCategories::WriteStrings(TWriter* Writer) {
  Writer->WriteListBegin();
  for (int32_t i = 0; i < Count(); ++i) Writer->WriteString(Strings(i));
  Writer->WriteListEnd();
}

// The stored values carry no names: the value at position i belongs to category i, which is why
// the names have to be read first.
void TdxBarManagerCategories::ReadItemsVisibles(TReader* Reader) {
  Reader->ReadListBegin();
  for (int32_t i = 0; !Reader->EndOfList(); ++i) {
    // The value is read before it is checked, so surplus or damaged entries are still consumed and
    // the reader reaches the end of the list.
    const int32_t value = Reader->ReadInteger();
    // A stored value outside the enumeration is damaged data: that category keeps what it has.
    if (i < Count() && FBarManager && value >= ivNever && value <= ivAlways)
      FBarManager->SetCategoryItemsVisible(i, static_cast<TdxBarItemVisible>(value));
  }
  Reader->ReadListEnd();
}

// One value is written per category, even without a manager, so that positions and categories stay
// in step.
void TdxBarManagerCategories::WriteItemsVisibles(TWriter* Writer) {
  Writer->WriteListBegin();
  for (int32_t i = 0; i < Count(); ++i)
    Writer->WriteInteger(FBarManager ? FBarManager->GetCategoryItemsVisible(i) : ivAlways);
  Writer->WriteListEnd();
}

void TdxBarManagerCategories::ReadVisibles(TReader* Reader) {
  Reader->ReadListBegin();
  for (int32_t i = 0; !Reader->EndOfList(); ++i) {
    const bool value = Reader->ReadBoolean();
    // Data objects are created here for each category that has a stored value. Values beyond the
    // last category are read and dropped.
    if (i < Count()) NeedData(i)->Visible = value;
  }
  Reader->ReadListEnd();
}

void TdxBarManagerCategories::WriteVisibles(TWriter* Writer) {
  Writer->WriteListBegin();
  // A category without a data object counts as visible.
  for (int32_t i = 0; i < Count(); ++i) Writer->WriteBoolean(Data(i) ? Data(i)->Visible : true);
  Writer->WriteListEnd();
}

// ---- TdxBarGroup -----------------------------------------------------------------------------------------------

RTL_PUBLISHED(TdxBarGroup) {
  using C = TdxBarGroup;
  prop("Enabled", &C::Enabled, &C::SetEnabled).Default(true);
  prop("Visible", &C::Visible, &C::SetVisible).Default(ivAlways);
}

namespace {

// The customizing form's groups page shows the groups and the selected group's members.
void RefreshGroupsPage(bool AMembersOnly) {
  // The customizing form is reached through hooks, and each is tested first, so a refresh does
  // nothing while its hook is not set. The flag selects one of the two lists, not both.
  const TdxBarCustomizingHooks& hooks = BarCustomizingHooks();
  if (!AMembersOnly && hooks.RefreshGroups) hooks.RefreshGroups();
  if (AMembersOnly && hooks.RefreshGroupItems) hooks.RefreshGroupItems();
}

}  // namespace

TdxBarGroup::TdxBarGroup(TComponent* AOwner) : TComponent(AOwner) {}

TdxBarGroup::~TdxBarGroup() = default;

void TdxBarGroup::BeforeDestruction() {
  // Marking the group as destroying first makes LocksUpdates return false from here on, so the
  // manager's update lock is no longer touched.
  Destroying();
  SetBarManager(nullptr);
  FMembers.clear();
  TComponent::BeforeDestruction();
}

// The group leaves the old manager's list before it enters the new one, so it is not listed by two
// managers at once. Null just detaches it.
void TdxBarGroup::SetBarManager(TdxBarManager* Value) {
  if (FBarManager == Value) return;
  if (FBarManager) FBarManager->RemoveGroup(this);
  FBarManager = Value;
  if (FBarManager) FBarManager->AddGroup(this);
  RefreshGroupsPage(false);
}

// While the group is loading or being destroyed, its changes pass to the members without touching
// the manager's update lock.
bool TdxBarGroup::LocksUpdates() const {
  return FBarManager && !ComponentState().Contains(csLoading) && !ComponentState().Contains(csDestroying);
}

// Applies one change to each member under a single update lock. The callers pass a generic lambda,
// since items and groups share the setter names but are handled here as separate types.
template <class F>
void TdxBarGroup::ForMembers(F AApply) {
  const bool lock = LocksUpdates();
  // The earlier state is kept and put back instead of simply unlocking. A nested group finds the
  // lock already on and leaves it on, so the outermost call is the one that releases it.
  const bool oldLock = lock ? FBarManager->UpdateLock() : false;
  if (lock) FBarManager->SetUpdateLock(true);
  ScopeExit restore([&] {
    if (lock) FBarManager->SetUpdateLock(oldLock);
  });
  // The loop runs over a copy, because a member's setter may lead to AddMember or RemoveMember on
  // this group and so invalidate iterators into FMembers.
  for (TComponent* member : std::vector<TComponent*>(FMembers)) {
    if (auto* item = dynamic_cast<TdxBarItem*>(member))
      AApply(item);
    else if (auto* group = dynamic_cast<TdxBarGroup*>(member))
      AApply(group);
  }
}

// The value is passed on even if it equals the current one, which brings members back in line that
// were changed one by one. A member group passes it on to its own members in turn.
void TdxBarGroup::SetEnabled(bool Value) {
  FEnabled = Value;
  ForMembers([Value](auto* member) { member->SetEnabled(Value); });
}

void TdxBarGroup::SetVisible(TdxBarItemVisible Value) {
  FVisible = Value;
  ForMembers([Value](auto* member) { member->SetVisible(Value); });
}

// Searches the nested groups with an explicit stack in place of recursion. A group counts as
// containing itself, so adding a group to itself is refused as well.
bool TdxBarGroup::Contains(TdxBarGroup* AGroup) const {
  // Groups cannot nest into a cycle (AddMember refuses it), so the walk ends; the depth bound keeps it
  // finite whatever happens.
  std::vector<std::pair<const TdxBarGroup*, int>> stack{{this, 0}};
  while (!stack.empty()) {
    auto [group, depth] = stack.back();
    stack.pop_back();
    if (group == AGroup) return true;
    // A group at depth 65 is still compared, but its members are not pushed any more.
    if (depth > 64) continue;
    for (TComponent* m : group->FMembers)
      if (auto* g = dynamic_cast<const TdxBarGroup*>(m)) stack.push_back({g, depth + 1});
  }
  return false;
}

void TdxBarGroup::AddMember(TComponent* AComponent) {
  // Null and repeated members are ignored without an error. Loaded relies on this, since a stored
  // name that matches no component gives null.
  if (!AComponent || IndexOfMember(AComponent) >= 0) return;
  auto* group = dynamic_cast<TdxBarGroup*>(AComponent);
  if (!group && !dynamic_cast<TdxBarItem*>(AComponent)) return;
  // The question is put to the new member: if A already holds B, adding A to B finds B inside A
  // and raises the exception. The test comes before the insertion, so a refused group leaves the
  // list unchanged.
  if (group && group->Contains(this)) throw Exception(TranslateString(sdxBarRecursiveGroups));
  FMembers.push_back(AComponent);
  // With this request the member's destruction reaches Notification, which drops the pointer from
  // the list.
  AComponent->FreeNotification(this);
  RefreshGroupsPage(true);
}

void TdxBarGroup::RemoveMember(TComponent* AComponent) {
  auto it = std::find(FMembers.begin(), FMembers.end(), AComponent);
  // Notification calls this for other components too, so one that is not a member must pass
  // without a refresh.
  if (it == FMembers.end()) return;
  FMembers.erase(it);
  RefreshGroupsPage(true);
}

int32_t TdxBarGroup::IndexOfMember(TComponent* AComponent) const {
  auto it = std::find(FMembers.begin(), FMembers.end(), AComponent);
  return it == FMembers.end() ? -1 : static_cast<int32_t>(it - FMembers.begin());
}

// NewIndex is the member's final position, counted after it has been taken out. Moving 0 to 2 in
// A, B, C, D first gives B, C, D and then B, C, A, D.
void TdxBarGroup::MoveMember(int32_t CurIndex, int32_t NewIndex) {
  const int32_t n = MemberCount();
  if (CurIndex < 0 || CurIndex >= n || NewIndex < 0 || NewIndex >= n || CurIndex == NewIndex) return;
  TComponent* m = FMembers[static_cast<size_t>(CurIndex)];
  FMembers.erase(FMembers.begin() + CurIndex);
  FMembers.insert(FMembers.begin() + NewIndex, m);
  RefreshGroupsPage(true);
}

TComponent* TdxBarGroup::Members(int32_t Index) const {
  return Index >= 0 && Index < MemberCount() ? FMembers[static_cast<size_t>(Index)] : nullptr;
}

// The position in the manager's list, searched on each call because the group does not store it;
// -1 without a manager.
int32_t TdxBarGroup::Index() const {
  if (!FBarManager) return -1;
  auto& list = FBarManager->FGroups;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int32_t>(it - list.begin());
}

void TdxBarGroup::SetIndex(int32_t Value) {
  const int32_t cur = Index();
  if (cur < 0) return;
  auto& list = FBarManager->FGroups;
  // Values out of range are clamped instead of refused: with three groups, 7 becomes 2 and -1
  // becomes 0. The list holds at least this group here, so the upper bound is not below 0.
  Value = std::clamp<int32_t>(Value, 0, static_cast<int32_t>(list.size()) - 1);
  list.erase(list.begin() + cur);
  list.insert(list.begin() + Value, this);
}

TComponent* TdxBarGroup::GetParentComponent() const { return FBarManager; }
bool TdxBarGroup::HasParent() const { return true; }

// A parent that is not a bar manager is ignored, and the group keeps the manager it has.
void TdxBarGroup::SetParentComponent(TComponent* Value) {
  if (auto* manager = dynamic_cast<TdxBarManager*>(Value)) SetBarManager(manager);
}

void TdxBarGroup::SetName(const String& NewName) {
  TComponent::SetName(NewName);
  RefreshGroupsPage(false);
}

void TdxBarGroup::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent != this) RemoveMember(AComponent);
}

void TdxBarGroup::DefineProperties(TFiler* Filer) {
  TComponent::DefineProperties(Filer);
  Filer->DefineProperty("Items", TReaderProc(this, &TdxBarGroup::ReadItems),
                        TWriterProc(this, &TdxBarGroup::WriteItems), !FMembers.empty());
}

// Only the names are kept at this point, because the components they stand for may not have been
// read yet. Loaded looks them up.
void TdxBarGroup::ReadItems(TReader* Reader) {
  Reader->ReadListBegin();
  while (!Reader->EndOfList()) FLoadedNames.push_back(Reader->ReadString());
  Reader->ReadListEnd();
}

void TdxBarGroup::WriteItems(TWriter* Writer) {
  Writer->WriteListBegin();
  for (TComponent* m : FMembers) Writer->WriteString(m->Name());
  Writer->WriteListEnd();
}

void TdxBarGroup::Loaded() {
  TComponent::Loaded();
  std::vector<String> names;
  // The swap empties FLoadedNames, so another call of Loaded does not process the same names
  // again.
  names.swap(FLoadedNames);
  // Members are searched on the manager's form, or among the components of the group's own owner
  // if it has no manager.
  TComponent* form = FBarManager ? FBarManager->OwnerForm() : Owner();
  if (!form) return;
  for (const String& name : names) AddMember(form->FindComponent(name));
}

// ---- TdxBarPopupMenu ----------------------------------------------------------------------------------------------

RTL_PUBLISHED(TdxBarPopupMenu) {
  using C = TdxBarPopupMenu;
  prop("BarManager", &C::BarManager, &C::SetBarManager);
  prop("BarSize", &C::BarSize, &C::SetBarSize).Default(0);
  prop("Font", &C::Font, &C::SetFont).Stored(&C::IsFontStored);
  prop("ItemLinks", &C::ItemLinks, &C::SetItemLinks);
  prop("UseOwnFont", &C::UseOwnFont, &C::SetUseOwnFont).Default(false);
  prop("UseRecentItems", &C::UseRecentItems, &C::SetUseRecentItems).Default(false);
  prop("BackgroundBitmap", &C::BackgroundBitmap, &C::SetBackgroundBitmap);
  event("OnCloseUp", &C::OnCloseUp, &C::OnCloseUp);
  event("OnPaintBar", &C::OnPaintBar, &C::OnPaintBar);
  event("OnPopup", &C::OnPopup, &C::OnPopup);
}

TdxBarPopupMenu::TdxBarPopupMenu(TComponent* AOwner) : TComponent(AOwner) {}

// The links are gone already, freed in BeforeDestruction. What remains is the bitmap, the font and
// the font handle made by FontChanged.
TdxBarPopupMenu::~TdxBarPopupMenu() {
  delete FBackgroundBitmap;
  delete FFont;
  if (FFontHandle) DeleteObject(FFontHandle);
}

void TdxBarPopupMenu::AfterConstruction() {
  TComponent::AfterConstruction();
  if (BarManagerCount() == 0) throw Exception(TranslateString(sdxBarNoManagers));
  TdxBarManager* manager = FindBarManagerFor(Owner());
  FFont = New<TFont>();
  if (manager) FFont->Assign(manager->Font());
  // The handler is attached after the manager's font was copied. Attached earlier, that copy would
  // reach FontChanged unlocked and mark the font as the menu's own.
  FFont->OnChange = TNotifyEvent(this, &TdxBarPopupMenu::FontChanged);
  FBackgroundBitmap = New<TBitmap>();
  FItemLinks = New<TdxBarItemLinks>(manager);
  FItemLinks->SetOwner(this);
  FItemLinks->SetUseRecentItems(false);
  // This comes last because it works on the links and the font created above.
  SetBarManager(manager);
}

void TdxBarPopupMenu::BeforeDestruction() {
  // This has to come first, since SetBarManager accepts null only from a menu marked as
  // destroying.
  Destroying();
  // If Popup is still in its message loop, this tells the loop that the menu is gone. The flag is
  // a local variable of Popup, so it can be read after the menu has been freed.
  if (FLoopAlive) *FLoopAlive = false;
  FreeAndNil(FItemLinks);
  SetBarManager(nullptr);
  TComponent::BeforeDestruction();
}

void TdxBarPopupMenu::Loaded() {
  TComponent::Loaded();
  // The links read their visibility and use counts while loading; they apply them now.
  if (FItemLinks) FItemLinks->ApplyLoadedState(true);
}

// A miss stores null in obj and returns the error code; obj itself may be null when just the
// answer matters.
int32_t TdxBarPopupMenu::QueryInterface(const TGUID& iid, void** obj) {
  void* found = InterfaceByIID(iid);
  if (obj) *obj = found;
  return found ? RTL_S_OK : RTL_E_NOINTERFACE;
}

void TdxBarPopupMenu::SetBarManager(TdxBarManager* Value) {
  if (FBarManager == Value) return;
  // A menu always belongs to a manager; it lets go of its manager only on its way out.
  if (!Value && !ComponentState().Contains(csDestroying)) return;
  if (FBarManager) FBarManager->RemovePopupMenu(this);
  FBarManager = Value;
  if (FItemLinks) FItemLinks->SetBarManager(Value);
  if (FBarManager) {
    FBarManager->AddPopupMenu(this);
    FBarManager->FreeNotification(this);
    // A menu without a font of its own takes over the font of its new manager.
    if (!FUseOwnFont) ManagerFontChanged();
  }
}

void TdxBarPopupMenu::SetItemLinks(TdxBarItemLinks* Value) { FItemLinks->Assign(Value); }

void TdxBarPopupMenu::SetBarSize(int32_t Value) { FBarSize = Value < 0 ? 0 : Value; }

void TdxBarPopupMenu::SetBackgroundBitmap(TBitmap* Value) { FBackgroundBitmap->Assign(Value); }

// The assignment reaches FontChanged with the lock off, so setting a font here also turns
// UseOwnFont on.
void TdxBarPopupMenu::SetFont(TFont* Value) { FFont->Assign(Value); }

void TdxBarPopupMenu::SetUseOwnFont(bool Value) {
  if (FUseOwnFont == Value) return;
  // The lock keeps the assignment below from being taken for a font set from outside, which would
  // switch FUseOwnFont straight back on.
  FFontLock = true;
  ScopeExit unlock([&] { FFontLock = false; });
  FUseOwnFont = Value;
  if (Value) {
    // Called directly to build the font handle, because the font itself does not change here.
    FontChanged(nullptr);
  } else {
    if (FBarManager) FFont->Assign(FBarManager->Font());
    if (FFontHandle) DeleteObject(FFontHandle);
    // Cleared after the deletion, so that the destructor does not delete the same handle again.
    FFontHandle = nullptr;
  }
}

void TdxBarPopupMenu::SetUseRecentItems(bool Value) {
  if (FUseRecentItems == Value) return;
  FUseRecentItems = Value;
  if (FItemLinks) FItemLinks->SetUseRecentItems(Value);
}

void TdxBarPopupMenu::ManagerFontChanged() {
  if (FUseOwnFont || !FBarManager || !FFont) return;
  // Same lock as in SetUseOwnFont: following the manager's font must not make it the menu's own.
  FFontLock = true;
  ScopeExit unlock([&] { FFontLock = false; });
  FFont->Assign(FBarManager->Font());
}

void TdxBarPopupMenu::FontChanged(TObject*) {
  // A font set from outside is the menu's own.
  if (!FFontLock) FUseOwnFont = true;
  // The handle is rebuilt for an own font only, with the manager's scaling taken into account.
  if (FUseOwnFont) MakeDerivedFont(FFont, FFontHandle, FBarManager && FBarManager->Scaled());
}

void TdxBarPopupMenu::DoPaintBar(TCanvas* ACanvas, const RECT& R) {
  if (OnPaintBar) OnPaintBar(this, ACanvas, R);
}

void TdxBarPopupMenu::DesignerModified() {
  const TComponentState state = ComponentState();
  if (!state.Contains(csDesigning) || state.Contains(csLoading) || state.Contains(csDestroying)) return;
  // The manager's Modified is where the form designer hears of the change.
  if (FBarManager) FBarManager->Modified();
}

TCustomdxBarControl* TdxBarPopupMenu::SubMenuControl() const { return FItemLinks ? FItemLinks->BarControl() : nullptr; }

bool TdxBarPopupMenu::IsShowing() const {
  TCustomdxBarControl* c = SubMenuControl();
  return c && c->HandleAllocated() && IsWindowVisible(c->Handle());
}

void TdxBarPopupMenu::PopupEx(int32_t X, int32_t Y, const RECT* AExcludeRect, bool AAnimate, int32_t AOwnerHeight,
                              int32_t AOwnerWidth) {
  // Popup takes just a position, so the other arguments travel through fields that it reads while
  // setting up the window.
  FExcludeRect = AExcludeRect;
  FAnimate = AAnimate;
  FOwnerHeight = AOwnerHeight;
  FOwnerWidth = AOwnerWidth;
  // The rectangle is the caller's, valid during this call only: a later Popup shows without it.
  ScopeExit reset([&] {
    FExcludeRect = nullptr;
    FOwnerWidth = FOwnerHeight = 0;
    FAnimate = true;
  });
  Popup(X, Y);
}

void TdxBarPopupMenu::Popup(int32_t X, int32_t Y) {
  // A menu that already has its window is not opened a second time.
  if (!FItemLinks || FItemLinks->BarControl()) return;
  TCustomForm* form = dynamic_cast<TCustomForm*>(Owner());
  if (!form && FBarManager) form = FBarManager->OwnerForm();
  // Modes still running on the form, and a mouse capture held by some window, are ended first, so
  // that the menu can receive the mouse input.
  if (form) form->SendCancelMode(nullptr);
  if (HWND capture = GetCapture()) {
    SendMessage(capture, CM_CANCELMODE, 0, 0);
    ReleaseCapture();
  }
  TCustomdxBarControl* window = FItemLinks->CreateBarControl();
  if (!window) {
    // Without the menu window of the bar controls library only the notification runs.
    if (OnPopup) OnPopup(this);
    return;
  }
  window->SetBounds(X, Y, window->Width(), window->Height());
  if (FExcludeRect) window->SetOwnerRect(*FExcludeRect);
  window->SetAnchorControl(FDroppingControl);
  window->SetPopupPlacement(FOwnerWidth, FOwnerHeight, FAnimate);
  // A menu owned by a control, not by a form, gets that control's window as its popup parent,
  // provided the handle exists already.
  if (auto* control = dynamic_cast<TWinControl*>(Owner()); control && !dynamic_cast<TCustomForm*>(control) && control->HandleAllocated())
    window->SetPopupParentWindow(control->Handle());
  // FActive is set here and reset in OnCloseUp; the message loop below runs for as long as it is
  // true.
  window->OnPopup = TNotifyEvent([this](TObject*) {
    FActive = true;
    if (OnPopup) OnPopup(this);
  });
  window->OnCloseUp = TNotifyEvent([this, form](TObject*) {
    FActive = false;
    // A menu closed by a key the keyboard hook took leaves no message behind: the loop is woken.
    if (form && form->HandleAllocated()) PostMessage(form->Handle(), WM_NULL, 0, 0);
    if (OnCloseUp) OnCloseUp(this);
  });
  window->ShowAnimated();
  // Handlers run while the menu is being shown and may close it again. The pointer is looked up
  // before it is used, as the window may be destroyed by now.
  if (!IsBarControlAlive(window) || !window->HandleAllocated()) return;
  window->RefreshShadow();
  // In drop-down mode the menu stays open and the caller gets control back at once.
  if (FDropDown) return;
  // The menu runs modally: Popup returns after it closed and the chosen item's command ran. A WM_COMMAND
  // that arrives meanwhile is kept and posted again after the menu closed, not lost.
  bool alive = true;
  // BeforeDestruction clears the flag through this pointer if a handler frees the menu during the
  // loop.
  FLoopAlive = &alive;
  std::vector<MSG> deferred;
  // The pointer is reset only while the menu still exists, since it is a field of the menu. The
  // kept messages live in a local list and are posted in the order they arrived in either case.
  ScopeExit done([&] {
    if (alive) FLoopAlive = nullptr;
    for (const MSG& m : deferred) PostMessage(m.hwnd, m.message, m.wParam, m.lParam);
  });
  // alive is tested first: once the menu has been freed, FActive must not be read any more.
  while (alive && FActive) {
    MSG msg{};
    if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // Waiting, the program's idle work goes on (hints, actions, its OnIdle), as in the platform's menus.
      if (Application) {
        Application->Idle(msg);
        if (Application->Terminated()) break;
      } else {
        WaitMessage();
      }
      continue;
    }
    if (msg.message == WM_QUIT) {
      // The quit message was meant for the program's main loop, so it is posted again before this
      // inner loop ends.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (msg.message == WM_COMMAND) {
      deferred.push_back(msg);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

void TdxBarPopupMenu::SetDropDown(bool AValue) { FDropDown = AValue; }

bool TdxBarPopupMenu::HandleShortCut(TShortCut AShortCut) { return FItemLinks && FItemLinks->HandleShortCut(AShortCut); }

// Builds the shortcut from a key message. Shift and Ctrl come from the key state, where a negative
// value means pressed; Alt comes from bit 29 of LParam. Ctrl with S gives 0x53 combined with
// scCtrl.
bool TdxBarPopupMenu::IsShortCut(TMessage& Message) {
  const auto key = static_cast<uint16_t>(Message.WParam);
  if (key == 0) return false;
  TShortCut shortCut = key;
  if (GetKeyState(VK_SHIFT) < 0) shortCut |= scShift;
  if (GetKeyState(VK_CONTROL) < 0) shortCut |= scCtrl;
  if (Message.LParam & 0x20000000) shortCut |= scAlt;
  return HandleShortCut(shortCut);
}

void TdxBarPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FBarManager) {
    // The manager is going away itself, so the pointer is dropped directly. SetBarManager would
    // refuse null, as the menu is not being destroyed.
    FBarManager = nullptr;
    if (FItemLinks) FItemLinks->SetBarManager(nullptr);
  }
}

// ---- popup-menu links ----------------------------------------------------------------------------------------------

RTL_PUBLISHED(TdxBarPopupMenuLink) {
  using C = TdxBarPopupMenuLink;
  prop("Control", &C::Control, &C::SetControl);
  prop("PopupMenu", &C::PopupMenu, &C::SetPopupMenu);
  prop("ProcessChildren", &C::ProcessChildren, &C::SetProcessChildren).Default(true);
  event("OnAction", &C::OnAction, &C::OnAction);
}

TdxBarManager* TdxBarPopupMenuLink::BarManager() const {
  auto* links = static_cast<TdxBarPopupMenuLinks*>(Collection());
  return links ? links->BarManager() : nullptr;
}

void TdxBarPopupMenuLink::BeforeDestruction() { TCollectionItem::BeforeDestruction(); }

// While the manager loads, any control is accepted. Later it must sit on a form whose bar manager
// is this link's own; another control clears the link instead of leaving the old one in place.
void TdxBarPopupMenuLink::SetControl(TWinControl* Value) {
  TdxBarManager* manager = BarManager();
  if (Value && !(manager && (manager->IsLoading() || GetBarManagerByForm(GetParentForm(Value)) == manager)))
    Value = nullptr;
  FControl = Value;
  // A collection item is no component and cannot be notified, so the manager is registered to hear
  // of the control's destruction.
  if (Value && manager) Value->FreeNotification(manager);
}

void TdxBarPopupMenuLink::SetPopupMenu(TdxBarPopupMenu* Value) {
  FPopupMenu = Value;
  if (Value && BarManager()) Value->FreeNotification(BarManager());
}

// Control and menu are matched by name on this link's own form, not copied as pointers. Links
// copied from another form thus point to the components of the same name here, or to nothing if
// there are none.
void TdxBarPopupMenuLink::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TdxBarPopupMenuLink*>(Source);
  if (!source) {
    TCollectionItem::Assign(Source);
    return;
  }
  TdxBarManager* manager = BarManager();
  TComponent* form = manager ? manager->OwnerForm() : nullptr;
  TWinControl* control = nullptr;
  TdxBarPopupMenu* menu = nullptr;
  if (form) {
    if (source->FControl) control = dynamic_cast<TWinControl*>(form->FindComponent(source->FControl->Name()));
    if (source->FPopupMenu) menu = dynamic_cast<TdxBarPopupMenu*>(form->FindComponent(source->FPopupMenu->Name()));
  }
  SetControl(control);
  SetPopupMenu(menu);
  FProcessChildren = source->FProcessChildren;
}

// True means that the request is dealt with and ends the search in ForControl; false lets the next
// matching link try.
bool TdxBarPopupMenuLink::ShowPopup(TWinControl* AControl, HWND AWindow, POINT APoint) {
  (void)AControl;
  if (!FControl) return false;
  MSG pending;
  // Further context menu messages waiting for this window are removed, so that they do not open a
  // menu again after this one closes.
  while (PeekMessage(&pending, AWindow, WM_CONTEXTMENU, WM_CONTEXTMENU, PM_REMOVE)) {
  }
  // Windows passes -1 as the position when the menu was requested from the keyboard.
  const bool byMouse = APoint.x != -1;
  POINT screen = APoint;
  POINT controlPoint{-1, -1};
  if (byMouse) {
    controlPoint = FControl->ScreenToClient(APoint);
  } else {
    POINT caret{0, 0};
    // A keyboard request opens the menu at the text caret if the window has the focus, otherwise
    // at the top left corner of its client area.
    if (!(GetFocus() == AWindow && GetCaretPos(&caret))) caret = POINT{0, 0};
    screen = caret;
    ClientToScreen(AWindow, &screen);
  }
  bool handled = false;
  // The control's own handler comes first and can take over the request. It sees -1, -1 for the
  // keyboard.
  if (FControl->OnContextPopup) FControl->OnContextPopup(FControl, controlPoint, handled);
  if (handled) return true;
  bool allow = FPopupMenu != nullptr;
  if (OnAction) {
    // OnAction works in the control's client coordinates and may change them. With the client area
    // at 100, 200 on the screen, a click at 130, 250 arrives as 30, 50; a handler that sets x to
    // 40 moves the menu to 140, 250.
    POINT p = FControl->ScreenToClient(screen);
    int32_t x = p.x, y = p.y;
    OnAction(this, x, y, byMouse, allow);
    screen = FControl->ClientToScreen(POINT{x, y});
  }
  // A handler that allows the action of a link without a menu still ends the search, with nothing
  // shown. One that refuses lets other links try.
  if (!allow || !FPopupMenu) return allow;
  if (IsWindowEnabled(AWindow)) SetFocus(AWindow);
  FPopupMenu->Popup(screen.x, screen.y);
  return true;
}

// OnAction can veto the shortcut as it can veto the menu. It gets -1, -1 as the position, since no
// mouse is involved.
bool TdxBarPopupMenuLink::ProcessShortCut(TShortCut AShortCut) {
  bool allow = FPopupMenu != nullptr;
  if (OnAction) {
    int32_t x = -1, y = -1;
    OnAction(this, x, y, false, allow);
  }
  return allow && FPopupMenu && FPopupMenu->HandleShortCut(AShortCut);
}

TdxBarPopupMenuLinks::TdxBarPopupMenuLinks(TdxBarManager* ABarManager)
    : TCollection(TdxBarPopupMenuLink::StaticClass()), FBarManager(ABarManager) {}

TPersistent* TdxBarPopupMenuLinks::GetOwner() { return FBarManager; }

// Links attached to the control itself are tried first, whatever their ProcessChildren says. Then
// the parents follow from the nearest outwards, where only links with ProcessChildren count. For
// an edit on a panel, the panel's link is thus tried before the form's. The first success ends the
// search.
template <class F>
bool TdxBarPopupMenuLinks::ForControl(TWinControl* AControl, F ATry) {
  for (int32_t i = 0; i < Count(); ++i)
    if (Items(i)->Control() == AControl && ATry(Items(i))) return true;
  for (TWinControl* parent = AControl ? AControl->Parent() : nullptr; parent; parent = parent->Parent())
    for (int32_t i = 0; i < Count(); ++i)
      if (Items(i)->ProcessChildren() && Items(i)->Control() == parent && ATry(Items(i))) return true;
  return false;
}

bool TdxBarPopupMenuLinks::ShowPopup(TWinControl* AControl, HWND AWindow, POINT APoint) {
  // At design time the links do not open their menus.
  if (FBarManager && FBarManager->IsDesigning()) return false;
  return ForControl(AControl, [&](TdxBarPopupMenuLink* l) { return l->ShowPopup(AControl, AWindow, APoint); });
}

bool TdxBarPopupMenuLinks::ProcessShortCut(TWinControl* AControl, TShortCut AShortCut) {
  return ForControl(AControl, [&](TdxBarPopupMenuLink* l) { return l->ProcessShortCut(AShortCut); });
}

// ---- TdxBarBackgrounds -----------------------------------------------------------------------------------------------

RTL_PUBLISHED(TdxBarBackgrounds) {
  using C = TdxBarBackgrounds;
  prop("Bar", &C::Bar, &C::SetBar);
  prop("SubMenu", &C::SubMenu, &C::SetSubMenu);
}

TdxBarBackgrounds::TdxBarBackgrounds(TdxBarManager* ABarManager)
    : FBarManager(ABarManager), FBar(New<TBitmap>()), FSubMenu(New<TBitmap>()) {
  // Only the bar picture reports its changes; the submenu picture has no handler and so does not
  // cause a style change.
  FBar->OnChange = TNotifyEvent(this, &TdxBarBackgrounds::BarChanged);
}

TdxBarBackgrounds::~TdxBarBackgrounds() {
  delete FBar;
  delete FSubMenu;
}

TPersistent* TdxBarBackgrounds::GetOwner() { return FBarManager; }

void TdxBarBackgrounds::BarChanged(TObject*) {
  if (FBarManager) FBarManager->StyleChanged();
}

void TdxBarBackgrounds::SetBar(TBitmap* Value) {
  const bool wasEmpty = FBar->Empty();
  // The handler is detached during the copy, so that the style change is announced once at the
  // end, however often the bitmap reports.
  FBar->OnChange = nullptr;
  FBar->Assign(Value);
  FBar->OnChange = TNotifyEvent(this, &TdxBarBackgrounds::BarChanged);
  // Replacing an empty picture with an empty one changes nothing and is not announced. Clearing a
  // picture that was there is.
  if ((Value && !Value->Empty()) || !wasEmpty) BarChanged(nullptr);
}

void TdxBarBackgrounds::SetSubMenu(TBitmap* Value) { FSubMenu->Assign(Value); }

void TdxBarBackgrounds::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TdxBarBackgrounds*>(Source)) {
    SetBar(source->FBar);
    SetSubMenu(source->FSubMenu);
    return;
  }
  TPersistent::Assign(Source);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TdxBarManagerCategories)
RTL_DEFINE_CLASS(TdxBarGroup)
RTL_DEFINE_CLASS(TdxBarPopupMenu)
RTL_DEFINE_CLASS(TdxBarPopupMenuLink)
RTL_DEFINE_CLASS(TdxBarPopupMenuLinks)
RTL_DEFINE_CLASS(TdxBarBackgrounds)
RTL_DEFINE_CLASS(TdxBarCategoryData)

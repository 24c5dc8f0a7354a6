/*
 * Keeps the ownership tree of named components, the free-notification links between them and a
 * process-wide list of lookup functions. A component joins its owner through InsertComponent once
 * it is constructed. On destruction it marks its subtree, tells linked components, frees what it
 * owns and leaves the owner, in that order. News of insertions and removals travels down the tree
 * through Notification, while SetReference keeps the owner's published fields in step with names.
 */
#include "rtl/Components.h"

#include <algorithm>
#include <mutex>

#include "rtl/Filer.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"

namespace {

// A reader that constructs a component marks it loading before its constructor runs, so that the
// constructor can tell a streamed component from one made in code. The first TComponent constructor
// that runs on this thread afterwards is the one the reader asked for.
thread_local bool tLoadingConstruction = false;

std::mutex gFindGlobalMutex;
// The list is built on first call, so a finder can be registered during static initialization of
// another source, whatever the order. Callers hold gFindGlobalMutex while they touch it.
std::vector<TFindGlobalComponent>& FindGlobalProcs() {
  static std::vector<TFindGlobalComponent> procs;
  return procs;
}

}  // namespace

// Name is published but never written (the object header carries it); Tag is written when not 0.
RTL_PUBLISHED(TComponent) {
  prop("Name", &TComponent::Name, &TComponent::SetName).Stored(false);
  prop("Tag", &TComponent::Tag, &TComponent::SetTag).Default(0);
}

namespace rtl_detail {
void MarkNextComponentLoading(bool value) { tLoadingConstruction = value; }
}  // namespace rtl_detail

TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner), FOwnerPending(AOwner != nullptr) {
  RequireNewAndFree();
  FComponentStyle.Include(csInheritable);
  // The mark is used up here, before any descendant's constructor body runs, so components created
  // in that body do not count as loading.
  if (tLoadingConstruction) {
    tLoadingConstruction = false;
    FComponentState.Include(csLoading);
  }
}

TComponent::~TComponent() {
  // Reached without Free() when a constructor threw (or through a plain delete, which breaks the lifetime
  // rule of rtl/System.h): do the same work now, with whatever of the object is left.
  if (FOwnerPending) FOwner = nullptr;
  // After a normal Free() BeforeDestruction has already set the state, emptied both lists and
  // cleared FOwner, so these steps find nothing to do. Virtual calls made from here reach
  // TComponent's own versions, not a descendant's overrides.
  if (!FComponentState.Contains(csDestroying)) Destroying();
  RemoveFreeNotifications();
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::AfterConstruction() {
  inherited::AfterConstruction();
  if (FOwnerPending) {
    // FOwner must be cleared first: InsertComponent returns early for a component that already has
    // this owner and is not pending, so it would never enter the list. If the insertion throws,
    // the component is also left without an owner to be removed from.
    TComponent* owner = FOwner;
    FOwner = nullptr;
    FOwnerPending = false;
    owner->InsertComponent(this);
  }
}

void TComponent::BeforeDestruction() {
  inherited::BeforeDestruction();
  if (!FComponentState.Contains(csDestroying)) Destroying();
  RemoveFreeNotifications();
  DestroyComponents();
  // A component still waiting for its insertion is not in the owner's list, so there is nothing to
  // remove.
  if (FOwner && !FOwnerPending) FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int32_t index) const {
  if (index < 0 || index >= ComponentCount())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return FComponents[static_cast<size_t>(index)];
}

int32_t TComponent::ComponentIndex() const {
  if (!FOwner || FOwnerPending) return -1;
  auto& list = FOwner->FComponents;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int32_t>(it - list.begin());
}

void TComponent::SetComponentIndex(int32_t value) {
  int32_t cur = ComponentIndex();
  if (cur < 0) return;
  auto& list = FOwner->FComponents;
  int32_t count = static_cast<int32_t>(list.size());
  // Out-of-range positions are clamped to the ends. The value is the final position, after the
  // component has been taken out: in A B C D, moving A to 2 leaves B C D, then gives B C A D.
  if (value < 0) value = 0;
  if (value >= count) value = count - 1;
  if (value == cur) return;
  list.erase(list.begin() + cur);
  list.insert(list.begin() + value, this);
}

void TComponent::SetName(const String& newName) {
  // This comparison is case-sensitive, so a change from "edit1" to "Edit1" still goes through as a
  // rename.
  if (FName == newName) return;
  if (!newName.empty() && !IsValidIdent(newName))
    throw EComponentError("Component name \"" + newName + "\" is not valid");
  if (FOwner && !FOwnerPending)
    FOwner->ValidateRename(this, FName, newName);
  else
    ValidateRename(nullptr, FName, newName);
  // SetReference finds the field by the current FName, so the old field must be cleared before the
  // name changes and the new one set after it.
  SetReference(false);
  ChangeName(newName);
  SetReference(true);
}

void TComponent::SetReference(bool enable) {
  if (!FOwner || FOwnerPending || FName.empty()) return;
  const TPublishedField* field = FindPublishedField(FOwner->ClassType(), FName);
  // The class check keeps a published field from pointing at a component of an unrelated class
  // that merely has the same name.
  if (field && InheritsFrom(field->FieldClass)) field->Set(FOwner, enable ? this : nullptr);
}

void TComponent::ChangeName(const String& newName) { FName = newName; }

// A change of case alone is let through, because FindComponent ignores case and would report the
// component itself as the duplicate. RemoveComponent passes an empty new name, which FindComponent
// never matches.
void TComponent::ValidateRename(TComponent* component, const String& curName, const String& newName) {
  if (component && !SameText(curName, newName) && component->FOwner == this && FindComponent(newName))
    throw EComponentError("A component named " + newName + " already exists");
}

// Called on the component being inserted, with the new owner as argument, and hands the question
// on to that owner. Either side can thus refuse by throwing before any list has changed.
void TComponent::ValidateContainer(TComponent* component) { component->ValidateInsert(this); }

void TComponent::ValidateInsert(TComponent*) {}

TComponent* TComponent::FindComponent(const String& name) const {
  // Unnamed components are allowed, so without this test an empty name would match the first of
  // them.
  if (name.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (SameText(c->FName, name)) return c;
  return nullptr;
}

void TComponent::Insert(TComponent* component) {
  FComponents.push_back(component);
  component->FOwner = this;
  component->FOwnerPending = false;
}

void TComponent::Remove(TComponent* component) {
  auto it = std::find(FComponents.begin(), FComponents.end(), component);
  if (it != FComponents.end()) FComponents.erase(it);
  component->FOwner = nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
  if (component->FOwner == this && !component->FOwnerPending) return;
  component->ValidateContainer(this);
  if (component->FOwner && !component->FOwnerPending) component->FOwner->RemoveComponent(component);
  if (!component->FName.empty() && FindComponent(component->FName))
    throw EComponentError("A component named " + component->FName + " already exists");
  Insert(component);
  component->SetReference(true);
  if (FComponentState.Contains(csDesigning)) component->SetDesigning(true);
  // The component is already in the list, so it hears of its own insertion, and as the last entry
  // it is told before its siblings.
  Notification(component, opInsert);
}

// Notification and SetReference come before Remove, since the component must still be in the list
// to be notified and SetReference needs FOwner, which Remove clears.
void TComponent::RemoveComponent(TComponent* component) {
  ValidateRename(component, component->FName, String());
  Notification(component, opRemove);
  component->SetReference(false);
  Remove(component);
}

void TComponent::DestroyComponents() {
  // Each child is detached before it is freed, so its BeforeDestruction finds no owner and does
  // not try to remove itself again. The last entry is read afresh each time, because freeing one
  // child may remove others.
  while (!FComponents.empty()) {
    TComponent* instance = FComponents.back();
    // Siblings hear of the removal only when the child asked for free notifications; an owner that
    // frees everything it owns spares the rest the broadcast, as the platform does.
    if (instance->FComponentState.Contains(csFreeNotification))
      RemoveComponent(instance);
    else
      Remove(instance);
    instance->Free();
  }
}

void TComponent::Destroying() {
  if (FComponentState.Contains(csDestroying)) return;
  FComponentState.Include(csDestroying);
  for (TComponent* c : FComponents) c->Destroying();
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  // Dropping the link on both sides here is what normally shrinks the list that
  // RemoveFreeNotifications walks, so overrides should call the inherited method.
  if (operation == opRemove && component) RemoveFreeNotification(component);
  // Iterate from the end and re-clamp: a notified component may free siblings.
  int32_t i = ComponentCount() - 1;
  while (i >= 0) {
    FComponents[static_cast<size_t>(i)]->Notification(component, operation);
    --i;
    // For example, if the call at index 4 of five children frees three of them, i drops to 3 and
    // is clamped to 1, the last valid index.
    if (i >= ComponentCount()) i = ComponentCount() - 1;
  }
}

void TComponent::FreeNotification(TComponent* component) {
  if (!component || component == this) return;
  // Components with the same owner need no link, as the owner's Notification reaches them both;
  // the flag set below makes DestroyComponents send that broadcast.
  if (!FOwner || component->FOwner != FOwner) {
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component) == FFreeNotifies.end()) {
      FFreeNotifies.push_back(component);
      // The link is made on both sides. The call comes back here once, finds the entry already
      // present and stops, leaving both components flagged.
      component->FreeNotification(this);
    }
  }
  FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  if (!component) return;
  RemoveNotification(component);
  component->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* component) {
  auto it = std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component);
  if (it != FFreeNotifies.end()) FFreeNotifies.erase(it);
}

void TComponent::RemoveFreeNotifications() {
  while (!FFreeNotifies.empty()) {
    TComponent* other = FFreeNotifies.back();
    other->Notification(this, opRemove);
    // An override that forgot to call the inherited Notification must not make this loop endless.
    RemoveFreeNotification(other);
  }
}

void TComponent::GetChildren(TGetChildProc, TComponent*) {}

void TComponent::SetChildOrder(TComponent*, int32_t) {}

TComponent* TComponent::GetChildOwner() { return nullptr; }

TComponent* TComponent::GetChildParent() { return this; }

TComponent* TComponent::GetParentComponent() const { return nullptr; }

bool TComponent::HasParent() const { return false; }

void TComponent::SetParentComponent(TComponent*) {}

void TComponent::ReadState(TReader* reader) { reader->ReadData(this); }

void TComponent::WriteState(TWriter* writer) { writer->WriteData(this); }

void TComponent::SetSubComponent(bool value) {
  if (value)
    FComponentStyle.Include(csSubComponent);
  else
    FComponentStyle.Exclude(csSubComponent);
}

void TComponent::SetDesigning(bool value, bool setChildren) {
  if (value)
    FComponentState.Include(csDesigning);
  else
    FComponentState.Exclude(csDesigning);
  if (setChildren)
    for (TComponent* c : FComponents) c->SetDesigning(value, true);
}

void TComponent::SetInline(bool value) {
  if (value)
    FComponentState.Include(csInline);
  else
    FComponentState.Exclude(csInline);
}

void TComponent::SetDesignInstance(bool value) {
  if (value)
    FComponentState.Include(csDesignInstance);
  else
    FComponentState.Exclude(csDesignInstance);
}

void TComponent::SetAncestor(bool value) {
  if (value)
    FComponentState.Include(csAncestor);
  else
    FComponentState.Exclude(csAncestor);
  for (TComponent* c : FComponents) c->SetAncestor(value);
}

void TComponent::Updating() { FComponentState.Include(csUpdating); }

void TComponent::Updated() { FComponentState.Exclude(csUpdating); }

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

String TComponent::GetNamePath() { return FName; }

// Unlike Owner(), which returns the recorded owner at once, this answers nullptr until the
// insertion has taken place.
TPersistent* TComponent::GetOwner() { return FOwnerPending ? nullptr : FOwner; }

void TComponent::DefineProperties(TFiler* filer) {
  // Without an ancestor component the position is compared with 0, so a half is written only when
  // it differs from the ancestor's or from 0.
  int32_t ancestorInfo = 0;
  if (auto* ancestor = dynamic_cast<TComponent*>(filer->Ancestor())) ancestorInfo = ancestor->FDesignInfo;
  // The cast to int16_t restores the sign: a low half of 0xFFF6 reads as -10, not 65526.
  auto lo = [](int32_t v) { return static_cast<int16_t>(static_cast<uint32_t>(v) & 0xFFFFu); };
  auto hi = [](int32_t v) { return static_cast<int16_t>(static_cast<uint32_t>(v) >> 16); };
  filer->DefineProperty("Left", TReaderProc(this, &TComponent::ReadLeft), TWriterProc(this, &TComponent::WriteLeft),
                        lo(FDesignInfo) != lo(ancestorInfo));
  filer->DefineProperty("Top", TReaderProc(this, &TComponent::ReadTop), TWriterProc(this, &TComponent::WriteTop),
                        hi(FDesignInfo) != hi(ancestorInfo));
}

void TComponent::ReadLeft(TReader* reader) {
  // The mask keeps the sign bits of a negative left out of the top half. Left -10 with top 20 is
  // stored as 0x0014FFF6.
  uint32_t v = static_cast<uint32_t>(reader->ReadInteger()) & 0xFFFFu;
  FDesignInfo = static_cast<int32_t>((static_cast<uint32_t>(FDesignInfo) & 0xFFFF0000u) | v);
}

void TComponent::ReadTop(TReader* reader) {
  uint32_t v = static_cast<uint32_t>(reader->ReadInteger()) & 0xFFFFu;
  FDesignInfo = static_cast<int32_t>((static_cast<uint32_t>(FDesignInfo) & 0xFFFFu) | (v << 16));
}

void TComponent::WriteLeft(TWriter* writer) {
  writer->WriteInteger(static_cast<int16_t>(static_cast<uint32_t>(FDesignInfo) & 0xFFFFu));
}

void TComponent::WriteTop(TWriter* writer) {
  writer->WriteInteger(static_cast<int16_t>(static_cast<uint32_t>(FDesignInfo) >> 16));
}

void RegisterFindGlobalComponentProc(TFindGlobalComponent proc) {
  std::lock_guard<std::mutex> lock(gFindGlobalMutex);
  auto& procs = FindGlobalProcs();
  // Registering the same function twice keeps one entry, so a single unregistration removes it.
  if (std::find(procs.begin(), procs.end(), proc) == procs.end()) procs.push_back(proc);
}

void UnregisterFindGlobalComponentProc(TFindGlobalComponent proc) {
  std::lock_guard<std::mutex> lock(gFindGlobalMutex);
  auto& procs = FindGlobalProcs();
  procs.erase(std::remove(procs.begin(), procs.end(), proc), procs.end());
}

TComponent* FindGlobalComponent(const String& name) {
  std::vector<TFindGlobalComponent> procs;
  {
    // The finders run on a copy, outside the lock, because the mutex is not recursive and a finder
    // that registers or unregisters would deadlock. A finder unregistered by another thread
    // meanwhile may therefore still be called once more.
    std::lock_guard<std::mutex> lock(gFindGlobalMutex);
    procs = FindGlobalProcs();
  }
  // The finder registered last is asked first, and the first match ends the search.
  for (auto it = procs.rbegin(); it != procs.rend(); ++it)
    if (TComponent* c = (*it)(name)) return c;
  return nullptr;
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TComponent)

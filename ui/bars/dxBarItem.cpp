// Bar items: the command base class and its action link.

#include <algorithm>

#include "forms/ActnList.h"
#include "forms/Forms.h"
#include "forms/ImgList.h"
#include "rtl/Filer.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "ui/bars/dxBar.h"
#include "ui/bars/dxBarCommon.h"
#include "ui/base/cxClasses.h"

namespace {

// A caption as hints show it: its first "&" and then its first "..." taken out.
String CleanCaptionForHint(const String& ACaption) {
  // Both erasures touch the first match only: "&Open..." becomes "Open", and "Cut && Paste" keeps
  // one ampersand as "Cut & Paste".
  String s = ACaption;
  if (size_t p = s.find('&'); p != String::npos) s.erase(p, 1);
  if (size_t p = s.find("..."); p != String::npos) s.erase(p, 3);
  return s;
}

// A hint holds a short and a long text split by the first "|": "Save|Saves the file" gives "Save".
// Without a bar the whole hint is the short one.
String ShortHintOf(const String& AHint) {
  size_t p = AHint.find('|');
  return p == String::npos ? AHint : AHint.substr(0, p);
}

// Yields null for a null action as well as for one of another class, so callers need a single
// test.
TCustomAction* AsCustomAction(TBasicAction* AAction) { return dynamic_cast<TCustomAction*>(AAction); }

// Whether two handlers run the same code, whatever object they are bound to. Handlers made of plain
// callables have no code of their own: they are the same only when they are the same callable.
bool SameHandlerCode(const TNotifyEvent& A, const TNotifyEvent& B) {
  const TMethod a = A.ToMethod(), b = B.ToMethod();
  // When just one side has code the two compare unequal here, so a method never matches a plain
  // callable.
  if (a.Code.Assigned() || b.Code.Assigned()) return a.Code == b.Code;
  return a == b;
}

}  // namespace

// ---- TdxBarItemActionLink ---------------------------------------------------------------------------------

TdxBarItemActionLink::TdxBarItemActionLink(TObject* AClient)
    : TBasicActionLink(AClient), FItem(dynamic_cast<TdxBarItem*>(AClient)) {}

// The property tests below call this first and rely on the short circuit: past it, both FItem and
// the cast action can be dereferenced. FItem is null when the client is not a TdxBarItem.
bool TdxBarItemActionLink::IsCustomAction() const { return FItem && AsCustomAction(FAction) != nullptr; }

// A property counts as linked while the item's value equals the action's. If both captions are
// "Open", the item follows a change to "Load"; an item captioned "Browse" keeps its own text. The
// setters depend on this, so the comparison has to see the action's old value, before the action
// takes the new one.
bool TdxBarItemActionLink::IsCaptionLinked() {
  return IsCustomAction() && FItem->Caption() == AsCustomAction(FAction)->Caption();
}

bool TdxBarItemActionLink::IsCheckedLinked() {
  bool down = false;
  // A false result from GetActionChecked means the item has no checked state to offer; down is
  // then ignored and the property counts as not linked.
  return IsCustomAction() && FItem->GetActionChecked(down) && down == AsCustomAction(FAction)->Checked();
}

bool TdxBarItemActionLink::IsEnabledLinked() {
  return IsCustomAction() && FItem->Enabled() == AsCustomAction(FAction)->Enabled();
}

bool TdxBarItemActionLink::IsHelpContextLinked() {
  return IsCustomAction() && FItem->HelpContext() == AsCustomAction(FAction)->HelpContext();
}

bool TdxBarItemActionLink::IsHintLinked() {
  return IsCustomAction() && FItem->Hint() == AsCustomAction(FAction)->Hint();
}

bool TdxBarItemActionLink::IsImageIndexLinked() {
  // Reads through ReadImageIndex, as ActionChange and AssignTo do, and SetImageIndex below writes
  // through its counterpart. A descendant's link should keep to the same pair, or the comparison
  // would look at another index than the one written.
  return IsCustomAction() && FItem->ReadImageIndex() == AsCustomAction(FAction)->ImageIndex();
}

bool TdxBarItemActionLink::IsShortCutLinked() {
  return IsCustomAction() && FItem->ShortCut() == AsCustomAction(FAction)->ShortCut();
}

bool TdxBarItemActionLink::IsVisibleLinked() {
  if (!IsCustomAction()) return false;
  // During loading SetVisible parks the value in the loaded field and leaves FVisible alone, so
  // the parked value is the one to compare.
  const TdxBarItemVisible v = FItem->IsLoading() ? FItem->LoadedVisible() : FItem->Visible();
  return v == BooleanToItemVisible(AsCustomAction(FAction)->Visible());
}

// Needs no custom action, because OnExecute is read from the basic action. The bound object is
// ignored: the same method on two form instances still counts as linked.
bool TdxBarItemActionLink::IsOnExecuteLinked() {
  return FItem && FAction && SameHandlerCode(FItem->OnClick, FAction->OnExecute());
}

void TdxBarItemActionLink::SetCaption(const String& Value) {
  // The test must come before the write. Once the item has the new caption it would differ from
  // the action's old one, and the link would look broken.
  if (IsCaptionLinked()) FItem->SetCaption(Value);
}
void TdxBarItemActionLink::SetChecked(bool Value) {
  if (IsCheckedLinked()) FItem->SetActionChecked(Value);
}
void TdxBarItemActionLink::SetEnabled(bool Value) {
  if (IsEnabledLinked()) FItem->SetEnabled(Value);
}
void TdxBarItemActionLink::SetHelpContext(int32_t Value) {
  if (IsHelpContextLinked()) FItem->SetHelpContext(Value);
}
void TdxBarItemActionLink::SetHint(const String& Value) {
  if (IsHintLinked()) FItem->SetHint(Value);
}
void TdxBarItemActionLink::SetImageIndex(int32_t Value) {
  if (IsImageIndexLinked()) FItem->WriteImageIndex(Value);
}
void TdxBarItemActionLink::SetShortCut(TShortCut Value) {
  if (IsShortCutLinked()) FItem->SetShortCut(Value);
}
void TdxBarItemActionLink::SetVisible(bool Value) {
  if (IsVisibleLinked()) FItem->SetVisible(BooleanToItemVisible(Value));
}
void TdxBarItemActionLink::SetOnExecute(const TNotifyEvent& Value) {
  // Replaces the whole handler, including the object it is bound to, although the test above
  // compares only the code.
  if (IsOnExecuteLinked()) FItem->OnClick = Value;
}

// ---- TdxBarItem ---------------------------------------------------------------------------------------------

RTL_PUBLISHED(TdxBarItem) {
  using C = TdxBarItem;
  prop("Action", &C::Action, &C::SetAction);
  prop("Align", &C::Align, &C::SetAlign).Default(iaLeft);
  // A caption equal to the action's is left out of the stream; Loaded gets it back from the
  // action. The other Stored conditions on this list work the same way.
  prop("Caption", &C::Caption, &C::SetCaption).Stored(&C::IsCaptionStored);
  prop("Category", &C::Category, &C::SetCategory).NoDefault();
  prop("Description", &C::Description, &C::SetDescription);
  prop("Enabled", &C::Enabled, &C::SetEnabled).Default(true).Stored(&C::IsEnabledStored);
  prop("HelpContext", &C::HelpContext, &C::SetHelpContext).Default(0).Stored(&C::IsHelpContextStored);
  prop("Hint", &C::Hint, &C::SetHint).Stored(&C::IsHintStored);
  // The getter mirrors SetVisible: while loading both use FLoadedVisible, so a value read back
  // then is the one just set.
  prop("Visible", [](C& c) { return c.IsLoading() ? c.FLoadedVisible : c.FVisible; }, &C::SetVisible)
      .NoDefault()
      .Stored(&C::IsVisibleStored);
  event("OnDestroy", &C::OnDestroy, &C::OnDestroy);
}

TdxBarItem::TdxBarItem(TComponent* AOwner) : TComponent(AOwner), FGlyph(New<TBitmap>()) {
  // The item owns the bitmap and listens to it, so drawing into the glyph directly is reported
  // just as a SetGlyph call is.
  FGlyph->OnChange = TNotifyEvent(this, &TdxBarItem::GlyphChangedHandler);
}

TdxBarItem::~TdxBarItem() {
  // Reached without BeforeDestruction only when construction failed.
  delete FGlyph;
}

void TdxBarItem::AfterConstruction() {
  TComponent::AfterConstruction();
  // The manager is looked up through the owner. When none is found the item stays without one
  // until ReadState, SetParentComponent or a direct SetBarManager call supplies it.
  if (TdxBarManager* manager = FindBarManagerFor(Owner())) SetBarManager(manager);
}

// Takes the item apart in a fixed order: the OnDestroy handler first, while links, manager and
// action are still there, then the links, the manager's list, the action link and last the object
// links. Moving a step up would let a later one meet an item already half gone.
void TdxBarItem::BeforeDestruction() {
  Destroying();
  if (OnDestroy) OnDestroy(this);
  RemoveTemporaryItem(this);
  // The loop below frees the last link until none is left, so it ends only because a dying link
  // takes itself out of FLinks. Code that changes how links detach must keep that.
  if (!FLinks.empty()) {
    bool onToolbar = false;
    // A link counts as being on a toolbar when the owner of its link list is a TdxBar; links in
    // other places do not ask for the lock.
    for (TdxBarItemLink* link : FLinks)
      if (link->GetLinks() && dynamic_cast<TdxBar*>(link->GetLinks()->Owner())) onToolbar = true;
    const bool lock = onToolbar && FBarManager && !FBarManager->IsBeingDestroyed();
    // The previous state is remembered and put back instead of a plain false, so a lock taken by
    // an outer caller survives this one.
    const bool oldLock = FBarManager ? FBarManager->UpdateLock() : false;
    if (lock) FBarManager->SetUpdateLock(true);
    ScopeExit restore([&] {
      if (lock) FBarManager->SetUpdateLock(oldLock);
    });
    while (!FLinks.empty()) FLinks.back()->Free();
  }
  // Kept in a local because FBarManager is cleared before the customizing hook runs, and the hook
  // must find the item already out of the manager's list.
  TdxBarManager* manager = FBarManager;
  if (FBarManager) FBarManager->RemoveItem(this);
  FBarManager = nullptr;
  // The customizing form's command list may show the item: it lists the commands again without it.
  if (manager && !manager->IsBeingDestroyed())
    if (const TdxBarCustomizingHooks& hooks = BarCustomizingHooks(); hooks.ItemsChanged) hooks.ItemsChanged(this);
  FreeAndNil(FActionLink);
  // Clears the targets of the object links to this item. TdxBarItemControl::Click holds such a
  // link and reads it after the click to learn whether the handler freed the item.
  ResetObjectLinks(this);
  TComponent::BeforeDestruction();
}

bool TdxBarItem::IsLoading() const {
  // Either source is enough: an item that is not loading itself still counts as loading while its
  // manager is. Several setters then store their value without notifying controls.
  return ComponentState().Contains(csLoading) || (FBarManager && FBarManager->IsLoading());
}

void TdxBarItem::SetBarManager(TdxBarManager* Value) {
  // Makes repeated calls harmless: AfterConstruction and ReadState may both name the same manager,
  // and the item must not be added to its list twice.
  if (FBarManager == Value) return;
  // The item leaves the old manager before the pointer changes, so it is never listed by two
  // managers.
  if (FBarManager) FBarManager->RemoveItem(this);
  FBarManager = Value;
  if (FBarManager) FBarManager->AddItem(this);
  BarManagerChanged();
}

// ---- properties ------------------------------------------------------------------------------------------

TBasicAction* TdxBarItem::Action() const { return FActionLink ? FActionLink->Action() : nullptr; }

void TdxBarItem::SetAction(TBasicAction* Value) {
  if (Value == Action()) return;
  if (!Value) {
    // Dropping the action keeps the caption, hint and other values copied from it; only the tie is
    // removed.
    FreeAndNil(FActionLink);
    return;
  }
  // The link is created with the first action and reused when another replaces it.
  // GetActionLinkClass lets a descendant supply its own class, which must derive from
  // TdxBarItemActionLink.
  if (!FActionLink) FActionLink = CreateAs<TdxBarItemActionLink>(GetActionLinkClass(), this);
  FActionLink->SetAction(Value);
  FActionLink->OnChange = TNotifyEvent(this, &TdxBarItem::DoActionChange);
  // An action still loading may not have its final values yet, so in that case it fills in only
  // what the item has at default.
  ActionChange(Value, Value->ComponentState().Contains(csLoading));
  // The action can belong to another owner. This request brings its removal to Notification, which
  // drops the link before it points at a freed action.
  Value->FreeNotification(this);
}

TClass TdxBarItem::GetActionLinkClass() const { return TdxBarItemActionLink::StaticClass(); }

void TdxBarItem::DoActionChange(TObject* Sender) {
  // Passes false, so a change reported by the link overwrites the item's copied properties even
  // where they were set by hand.
  if (FActionLink && Sender == FActionLink) ActionChange(FActionLink->Action(), false);
}

// Copies the action's properties to the item. With CheckDefaults a value is taken only where the
// item still has its default, so an item with the hint "Print" keeps it while an empty hint is
// filled; without it the copy is unconditional. An action that is not a TCustomAction changes
// nothing, OnClick included.
void TdxBarItem::ActionChange(TObject* Sender, bool CheckDefaults) {
  auto* action = dynamic_cast<TCustomAction*>(Sender);
  if (!action) return;
  if (!CheckDefaults || FCaption.empty()) {
    // Stops SetCaption from deriving a hint from the new caption, since the action brings its own
    // hint below. The scope guard resets the flag even if SetCaption throws.
    FChangingByAction = true;
    ScopeExit done([&] { FChangingByAction = false; });
    SetCaption(action->Caption());
  }
  bool down = false;
  // With CheckDefaults an item already down stays down; up is taken as the default.
  if (GetActionChecked(down) && (!CheckDefaults || !down)) SetActionChecked(action->Checked());
  if (!CheckDefaults || FEnabled) SetEnabled(action->Enabled());
  if (!CheckDefaults || FHelpContext == 0) SetHelpContext(action->HelpContext());
  if (!CheckDefaults || FHint.empty()) SetHint(action->Hint());
  if (!CheckDefaults || ReadImageIndex() == -1) WriteImageIndex(action->ImageIndex());
  if (!CheckDefaults || FShortCut == 0) SetShortCut(action->ShortCut());
  if (!CheckDefaults || FVisible == ivAlways) SetVisible(BooleanToItemVisible(action->Visible()));
  // Once OnClick holds the action's handler, DoClick sees the same code on both sides and runs the
  // action instead of calling the handler directly.
  if (!CheckDefaults || !OnClick.Assigned()) OnClick = action->OnExecute();
}

bool TdxBarItem::IsActionLinkedCaption() const { return FActionLink && FActionLink->IsCaptionLinked(); }
bool TdxBarItem::IsCaptionStored() const { return !IsActionLinkedCaption(); }
bool TdxBarItem::IsEnabledStored() const { return !(FActionLink && FActionLink->IsEnabledLinked()); }
bool TdxBarItem::IsHelpContextStored() const { return !(FActionLink && FActionLink->IsHelpContextLinked()); }
bool TdxBarItem::IsHintStored() const { return !(FActionLink && FActionLink->IsHintLinked()); }
bool TdxBarItem::IsVisibleStored() const { return !(FActionLink && FActionLink->IsVisibleLinked()); }

void TdxBarItem::SetAlign(TdxBarItemAlign Value) {
  if (FAlign == Value) return;
  FAlign = Value;
  // Unlike most setters here this one notifies during loading too; links without a control are
  // passed over.
  AlignNotification();
}

void TdxBarItem::AlignNotification() { NotifyLinkControls(&TdxBarItemControl::AlignChanged); }

// Carries the hint along while it still mirrors the caption. With caption "&Open..." and hint
// "Open|Opens a file", setting "&Load..." gives the hint "Load|Opens a file"; a hint of "Pick a
// file" stays as it is. An empty hint is filled as well.
void TdxBarItem::SetCaption(const String& Value) {
  if (FCaption == Value) return;
  // Must be worked out before FCaption changes, because it compares the hint with the old caption.
  const bool follow = !SubItemLinks() && !FChangingByAction &&
                      (FHint.empty() || ShortHintOf(FHint) == CleanCaptionForHint(FCaption));
  FCaption = Value;
  if (IsLoading()) return;
  if (follow) {
    // The part from the bar on is the long hint; it is kept as written and only the short part is
    // replaced.
    const size_t bar = FHint.find('|');
    FHint = bar == String::npos ? CleanCaptionForHint(Value) : CleanCaptionForHint(Value) + FHint.substr(bar);
  }
  CaptionChanged();
}

void TdxBarItem::SetCategory(int32_t Value) {
  // While loading, the value is taken without a range check and without telling the manager.
  if (IsLoading()) {
    FCategory = Value;
    return;
  }
  // Afterwards an index outside 0 to Count - 1, or a missing manager, leaves the category
  // unchanged without an error. With three categories, 2 is accepted and 3 is ignored.
  if (!FBarManager || Value < 0 || Value >= FBarManager->Categories()->Count() || Value == FCategory) return;
  FCategory = Value;
  FBarManager->ItemCategoryChanged(this);
  if (FBarManager->IsDesigning() && FBarManager->IsCustomizing())
    if (const TdxBarCustomizingHooks& hooks = BarCustomizingHooks(); hooks.SelectItem) hooks.SelectItem(this, true);
  FBarManager->Modified();
}

void TdxBarItem::SetDescription(const String& Value) {
  if (FDescription == Value) return;
  FDescription = Value;
  if (!IsLoading()) RefreshInCustomizingForm();
}

void TdxBarItem::RefreshInCustomizingForm() {
  // Most changes happen with no customizing form open, so this ends here cheaply; a manager on its
  // way out is not refreshed either.
  if (!FBarManager || FBarManager->IsBeingDestroyed() || !GetBarCustomizingForm()) return;
  if (const TdxBarCustomizingHooks& hooks = BarCustomizingHooks(); hooks.RefreshCommands) hooks.RefreshCommands();
}

bool TdxBarItem::GetEnabled() const {
  // While the user customizes bars at run time, an item in a category reports itself enabled
  // whatever FEnabled says. FEnabled is not changed, and an item with a negative category still
  // gives its real state.
  if (FBarManager && FBarManager->IsCustomizing() && !FBarManager->IsDesigning() && FCategory >= 0) return true;
  return FEnabled;
}

void TdxBarItem::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  if (!IsLoading()) EnabledChanged();
}

// Copies into the item's own bitmap, so the caller keeps ownership of Value.
void TdxBarItem::SetGlyph(TBitmap* Value) { FGlyph->Assign(Value); }

void TdxBarItem::SetImageIndex(int32_t Value) {
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  if (!IsLoading()) GlyphChanged();
}

void TdxBarItem::SetShortCut(TShortCut Value) {
  if (FShortCut == Value) return;
  FShortCut = Value;
  if (!IsLoading()) ShortCutChanged();
}

void TdxBarItem::SetVisible(TdxBarItemVisible Value) {
  if (IsLoading()) {
    // Only the parked value changes here: FVisible and the link controls are left alone, and
    // VisibleChanged does not run.
    FLoadedVisible = Value;
    return;
  }
  if (FVisible == Value) return;
  FVisible = Value;
  VisibleChanged();
}

// ---- notifications -----------------------------------------------------------------------------------------

void TdxBarItem::NotifyLinkControls(void (TdxBarItemControl::*ANotify)(), bool ASkipUserCaption,
                                    bool ASkipUserGlyph) {
  // Walks a copy, because a notified control may rebuild its bar and change FLinks during the
  // loop.
  for (TdxBarItemLink* link : std::vector<TdxBarItemLink*>(FLinks)) {
    // A link with a caption of its own does not show the item's, so its control has nothing to
    // update; the next line does the same for glyphs.
    if (ASkipUserCaption && link->UserDefine().Contains(udCaption)) continue;
    if (ASkipUserGlyph && link->UserDefine().Contains(udGlyph)) continue;
    if (TdxBarItemControl* c = link->Control()) (c->*ANotify)();
  }
}

void TdxBarItem::CaptionChanged() {
  NotifyLinkControls(&TdxBarItemControl::CaptionChanged, true);
  RefreshInCustomizingForm();
}
void TdxBarItem::EnabledChanged() { NotifyLinkControls(&TdxBarItemControl::EnabledChanged); }
void TdxBarItem::GlyphChanged() {
  if (IsLoading()) return;
  NotifyLinkControls(&TdxBarItemControl::GlyphChanged, false, true);
  RefreshInCustomizingForm();
}
void TdxBarItem::ShortCutChanged() { NotifyLinkControls(&TdxBarItemControl::ShortCutChanged); }

bool TdxBarItem::HasAccelerator(TdxBarItemLink*) { return GetEnabled(); }

void TdxBarItem::RepaintControls() {
  for (TdxBarItemLink* link : FLinks) {
    TdxBarItemControl* c = link->Control();
    if (!c) continue;
    TCustomdxBarControl* bar = c->Parent();
    // The selected control of an active bar is left out, so it keeps its current look.
    if (bar && bar->Active() && bar->SelectedControl() == c) continue;
    c->Repaint();
  }
}

void TdxBarItem::RebuildBars() {
  // Copied because a rebuild can alter the links. A bar holding two links to this item is rebuilt
  // twice.
  for (TdxBarItemLink* link : std::vector<TdxBarItemLink*>(FLinks)) {
    TdxBarItemControl* c = link->Control();
    if (!c || !c->Parent()) continue;
    if (c->Parent()->Active() && c->Parent()->SelectedControl() == c) continue;
    c->Parent()->Rebuild();
  }
}

void TdxBarItem::VisibleChanged() {
  if (IsDesigning()) return;
  const bool oldLock = FBarManager ? FBarManager->UpdateLock() : false;
  // Held over the whole loop, since one change can create or destroy a control for each link.
  if (FBarManager) FBarManager->SetUpdateLock(true);
  ScopeExit restore([&] {
    if (FBarManager) FBarManager->SetUpdateLock(oldLock);
  });
  for (TdxBarItemLink* link : std::vector<TdxBarItemLink*>(FLinks)) {
    // The list is brought up to date before any control is created or removed, so both work
    // against the new set of visible links.
    if (TdxBarItemLinks* links = link->GetLinks()) links->RebuildLists();
    if (IsActuallyVisible()) {
      link->MarkUsed(false);
      if (!link->Control()) link->CreateControl();
      if (TdxBarItemControl* c = link->Control()) c->VisibleChanged();
    } else {
      link->MarkUnused();
      if (TdxBarItemControl* c = link->Control()) {
        // The control is told before it is destroyed, while it can still ask its window to
        // rebuild.
        c->VisibleChanged();
        link->DestroyControl();
      }
    }
  }
}

TCustomImageList* TdxBarItem::GetImages() const { return FBarManager ? FBarManager->Images() : nullptr; }

// ---- the item's place ----------------------------------------------------------------------------------------

bool TdxBarItem::IsActuallyVisible() const {
  const bool customizing = FBarManager && FBarManager->IsCustomizing();
  // An item set to ivAlways still hides when it has no contents, except during customizing;
  // ivInCustomizing shows it only then, and any other value hides it throughout.
  return (FVisible == ivAlways && (HasContents() || customizing)) || (FVisible == ivInCustomizing && customizing);
}

TdxBarItemLink* TdxBarItem::FindActiveLink() const {
  for (TdxBarItemLink* link : FLinks)
    if (link->Control() && link->Control()->IsActive()) return link;
  return nullptr;
}

int32_t TdxBarItem::GetManagerIndex() const { return FBarManager ? FBarManager->IndexOfItem(this) : -1; }

bool TdxBarItem::HasImage() {
  // Checks the index against the list as well as against -1, so an index beyond a shortened list
  // counts as no image.
  TCustomImageList* images = GetImages();
  return images && FImageIndex >= 0 && FImageIndex < images->Count();
}

bool TdxBarItem::HasControls() const {
  return std::any_of(FLinks.begin(), FLinks.end(), [](TdxBarItemLink* l) { return l->Control() != nullptr; });
}

TdxBarItemLink* TdxBarItem::Links(int32_t Index) const {
  // Out of range gives null instead of an error. The sign is tested before the cast, which would
  // turn -1 into a huge index.
  return Index >= 0 && Index < LinkCount() ? FLinks[static_cast<size_t>(Index)] : nullptr;
}

// ---- clicks -------------------------------------------------------------------------------------------------------

void TdxBarItem::DirectClick() {
  if (IsClickable()) Click();
}

void TdxBarItem::Click() {
  // Callers need not test the enabled state first: a disabled item ignores the click, and the
  // manager does not hear of it.
  if (!GetEnabled()) return;
  try {
    // The manager is told before the handler runs; an exception from it skips DoClick and ends in
    // the catch below.
    if (FBarManager) FBarManager->DoClickItem(this);
    DoClick();
  } catch (...) {
    if (Application) Application->HandleException(this);
  }
}

void TdxBarItem::DoClick() {
  TBasicAction* action = Action();
  // A handler of the item's own takes precedence over the action. One merely copied from the
  // action is not called here but reached through Execute below, so it runs once.
  if (OnClick.Assigned() && (!action || !SameHandlerCode(action->OnExecute(), OnClick))) {
    OnClick(this);
    return;
  }
  // At design time the action is not executed.
  if (!IsDesigning() && FActionLink && action) FActionLink->Execute(this);
}

// ---- the component --------------------------------------------------------------------------------------------

void TdxBarItem::AssignTo(TPersistent* Dest) {
  // The reverse of ActionChange: the item's values are written to the action without conditions.
  // Any other destination is left to the base class.
  auto* action = dynamic_cast<TCustomAction*>(Dest);
  if (!action) {
    TComponent::AssignTo(Dest);
    return;
  }
  action->SetCaption(FCaption);
  bool down = false;
  if (GetActionChecked(down)) action->SetChecked(down);
  // Uses the field and not GetEnabled, which may answer true during customizing and would pass
  // that on to the action.
  action->SetEnabled(FEnabled);
  action->SetHelpContext(FHelpContext);
  action->SetHint(FHint);
  action->SetImageIndex(ReadImageIndex());
  action->SetShortCut(FShortCut);
  // An action's visibility is a plain yes or no, which has no match for ivInCustomizing, so the
  // action keeps its own value in that case.
  if (FVisible != ivInCustomizing) action->SetVisible(FVisible == ivAlways);
  action->SetOnExecute(OnClick);
}

void TdxBarItem::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // Frees the action link while the dying action is still recognizable by its address; later uses
  // of Action() then get null.
  if (Operation == opRemove && AComponent == Action()) SetAction(nullptr);
}

// Only an item in a category, with an index of 0 or more, names the manager as its parent.
TComponent* TdxBarItem::GetParentComponent() const { return HasParent() ? FBarManager : nullptr; }

bool TdxBarItem::HasParent() const { return FCategory >= 0; }

void TdxBarItem::SetParentComponent(TComponent* Value) {
  // During loading the manager comes from ReadState instead.
  if (IsLoading()) return;
  if (auto* manager = dynamic_cast<TdxBarManager*>(Value)) SetBarManager(manager);
}

void TdxBarItem::ReadState(TReader* Reader) {
  // Set before the base reads the properties, so setters called while reading already find the
  // manager and its loading state.
  if (auto* manager = dynamic_cast<TdxBarManager*>(Reader->Parent())) SetBarManager(manager);
  TComponent::ReadState(Reader);
}

void TdxBarItem::SetName(const String& NewName) {
  TComponent::SetName(NewName);
  RefreshInCustomizingForm();
}

void TdxBarItem::Loaded() {
  TComponent::Loaded();
  // Runs after the base has finished loading and only fills defaults: values left out of the
  // stream because they matched the action return, while those streamed with the item win.
  if (Action()) ActionChange(Action(), true);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TdxBarItemActionLink)
RTL_DEFINE_CLASS(TdxBarItem)

// The customizing popup of a link: its entries, their states and actions, and its closing.

#include "ui/barcontrols/dxBarCustomizingPopup.h"

#include "forms/Forms.h"
#include "rtl/ScopeExit.h"
#include "ui/barcontrols/detail/dxBarControlsState.h"
#include "ui/barcontrols/dxBarCustForm.h"
#include "ui/barcontrols/dxBarItems.h"
#include "ui/bars/dxBarCommon.h"
#include "ui/base/cxClasses.h"

using dxbarcontrols_detail::BarControlsState;
using dxbarcontrols_detail::BarControlsStateOrNull;

// Builds the small menu that customizes one link and carries out what its lines ask for.
// CreatePopup makes a list of temporary items and records the popup, the clicked link and the
// target list in the shared BarControlsState. A button line's handler carries only its tag; on a
// click it reads the link or the list back from that state. The lines live in a holder owned by
// the manager, which stays until the next CreatePopup or FreeCustomizingPopupLinks, so a command
// can run after its window has gone.
const char* const sdxBarCustomizingReset = "Сбросить";
const char* const sdxBarCustomizingDelete = "Удалить";
const char* const sdxBarCustomizingName = "Имя:";
const char* const sdxBarCustomizingCaption = "Подпись:";
const char* const sdxBarCustomizingDefaultStyle = "Стиль по умолчанию";
const char* const sdxBarCustomizingTextOnlyAlways = "Только текст (всегда)";
const char* const sdxBarCustomizingTextOnlyInMenus = "Только текст (в меню)";
const char* const sdxBarCustomizingImageAndText = "Иконка и текст";
const char* const sdxBarCustomizingBeginGroup = "Начать группу";
const char* const sdxBarCustomizingVisible = "Видимый";
const char* const sdxBarCustomizingMostRecentlyUsed = "Часто используемый";
const char* const sdxBarCustomizingBlankName = "A command name cannot be blank. Please enter a name.";
const char* const sdxBarCustomizingAddSubItem = "Добавить &SubItem";
const char* const sdxBarCustomizingAddButton = "Добавить &Button";
const char* const sdxBarCustomizingAddItem = "Добавить &Item";
const char* const sdxBarCustomizingDeleteBar = "Удалить Bar";
const char* const sdxBarCustomizingNewItemCaption = "New Item";

// The lines of a customizing popup. They belong to the manager rather than to the menu window: the click
// on a line closes the menu first and runs the line's command afterwards, with the line still standing.
class TdxBarCustomizingPopupLinks : public TComponent {
  RTL_CLASS(TdxBarCustomizingPopupLinks, TComponent)
public:
  explicit TdxBarCustomizingPopupLinks(TComponent* AOwner) : TComponent(AOwner) {}
  // The list hangs on a plain pointer, so the holder deletes it itself. Clearing the pointer lets
  // OwnLinks answer null from then on instead of a deleted list.
  void BeforeDestruction() override {
    delete Links;
    Links = nullptr;
    TComponent::BeforeDestruction();
  }
  TdxBarItemLinks* Links = nullptr;
};
RTL_DEFINE_CLASS(TdxBarCustomizingPopupLinks)

namespace {

// Accepts null, so a caller holding a link that may have been freed can test the manager alone.
TdxBarManager* PopupLinkManager(TdxBarItemLink* ALink) { return ALink ? ALink->GetBarManager() : nullptr; }

// The design-time lines: a new item linked after the clicked link (or last), or the bar deleted.
void RunDesignEntry(int32_t ATag) {
  // The target is the remembered list, not the link: on empty bar space there is no link. Without
  // a list, or without its manager, no design line does anything.
  TdxBarItemLinks* target = CustomizingPopupItemLinks();
  TdxBarManager* manager = target ? target->BarManager() : nullptr;
  if (!manager) return;
  if (ATag == cpDeleteBar) {
    if (auto* bar = dynamic_cast<TdxBar*>(target->Owner())) {
      // The customizing form has to let go of the bar while the pointer is still good; after Free
      // it dangles.
      RemoveBarFromCustomizingForm(bar);
      bar->Free();
    }
    return;
  }
  // Class lines count down from cpAddItemClass: tag -102 gives -100 - (-102) = 2, the third design
  // class. The fixed tags are all above -100 and cannot be mistaken for one. A tag with no class
  // ends in null and adds nothing.
  TClass itemClass = ATag == cpAddSubItem ? TdxBarSubItem::StaticClass()
                     : ATag == cpAddButton ? TdxBarButton::StaticClass()
                     : ATag <= cpAddItemClass && cpAddItemClass - ATag < GetDesignItemClassCount()
                         ? GetDesignItemClass(cpAddItemClass - ATag)
                         : nullptr;
  if (!itemClass) return;
  TdxBarItemLink* after = CustomizingPopupLink();
  // The new item belongs to the manager's owner, beside the manager, and to the manager itself
  // only when that has no owner.
  auto* item = CreateAs<TdxBarItem>(itemClass, manager->Owner() ? manager->Owner() : static_cast<TComponent*>(manager));
  if (!item) return;
  // Until Dismiss, an exception while the item is named or linked frees the half-made item.
  ScopeExit freeItem([&] { item->Free(); });
  // IndexOf gives -1 when no category bears the translated default name; the item then goes into
  // category 0.
  const int32_t category = manager->Categories()->IndexOf(TranslateString(sdxBarDefaultCategory));
  item->SetCategory(category >= 0 ? category : 0);
  item->SetName(manager->MakeUniqueItemName(itemClass));
  item->SetCaption(sdxBarCustomizingNewItemCaption);
  TdxBarItemLink* link = target->AddItem(item);
  // Moved behind the clicked link only when both are in the same list: clicked index 2 makes the
  // new one 3. Otherwise it stays where AddItem put it.
  if (after && after->GetLinks() == target) link->SetIndex(after->Index() + 1);
  // From here on a link refers to the item, so a failure in the window updates below must not free
  // it.
  freeItem.Dismiss();
  // The command list of an open customizing form shows the new item.
  if (TdxBarCustomizingForm* form = GetCustomizingForm()) form->LoadCommands();
  TCustomdxBarControl* window = target->BarControl();
  if (!window || !IsBarControlAlive(window)) return;
  // Selecting waits for the rebuild, because a new link has to be given its control first. The
  // window is tested again before it is used, and a link left without a control is not selected.
  window->RebuildAndRepaint();
  if (IsBarControlAlive(window) && link->Control()) window->SelectControl(link->Control());
}

// What a line does, by its tag, to the link the popup was opened for.
void RunCustomizingEntry(int32_t ATag) {
  // Split before the link is fetched: a design line may run without a link, while the tags from 0
  // upwards all need one.
  if (ATag < 0) {
    RunDesignEntry(ATag);
    return;
  }
  TdxBarItemLink* link = CustomizingPopupLink();
  if (!link) return;
  switch (ATag) {
    case cpReset:
      // An empty set leaves no property marked as changed by the user.
      link->SetUserDefine(TdxBarUserDefines{});
      break;
    case cpDelete:
      // Only the link goes; the item it showed is not freed here.
      link->Free();
      break;
    case cpDefaultStyle:
    case cpTextOnlyAlways:
    case cpTextOnlyInMenus:
    case cpImageAndText:
      // The four tags must stay consecutive and in the enum's order, starting with the default:
      // cpTextOnlyInMenus is 5, and 5 - 3 = 2 is the style's value.
      link->SetUserPaintStyle(static_cast<TdxBarPaintStyle>(ATag - cpDefaultStyle));
      break;
    case cpBeginGroup:
      link->SetBeginGroup(!link->BeginGroup());
      break;
    case cpVisible:
      link->SetVisible(!link->Visible());
      break;
    case cpMostRecentlyUsed:
      link->SetMostRecentlyUsed(!link->MostRecentlyUsed());
      break;
    default:
      break;
  }
}

// The name line took a new text: an empty one is refused, any other renames the link (the item itself
// while the form is designed).
void CustomizingNameChanged(TdxBarEdit* AEdit) {
  const String text = AEdit->Text();
  if (text.empty()) {
    // The menu closes before the modal message box opens, and AEdit is not touched after that.
    CloseCustomizingPopup();
    const String title = Application ? Application->Title() : String();
    MessageBox(nullptr, TranslateString(sdxBarCustomizingBlankName).c_str(), title.c_str(), MB_OK | MB_ICONERROR);
    return;
  }
  TdxBarItemLink* link = CustomizingPopupLink();
  TdxBarManager* manager = PopupLinkManager(link);
  if (!link || !manager) return;
  if (manager->IsDesigning()) {
    if (TdxBarItem* item = link->Item()) item->SetCaption(text);
    manager->Modified();
  } else {
    link->SetUserCaption(text);
  }
}

// Makes one line: an item owned by the manager's form, or by the manager without a form, and
// registered as temporary so that FreeUnusedTemporaryItems can clear it away later. ALinks must
// already have a manager, which is used unchecked.
template <typename T>
T* AddEntry(TdxBarItemLinks* ALinks, const String& ACaption, int32_t ATag, bool ABeginGroup) {
  TdxBarManager* manager = ALinks->BarManager();
  TComponent* owner = manager->OwnerForm() ? static_cast<TComponent*>(manager->OwnerForm()) : manager;
  auto* item = New<T>(owner);
  AddTemporaryItem(item);
  item->SetCaption(ACaption);
  item->SetTag(ATag);
  ALinks->AddItem(item, ABeginGroup);
  return item;
}

// The handler captures the tag by value and nothing else, so it does not depend on the link or the
// popup still standing when it runs.
TdxBarButton* AddButtonEntry(TdxBarItemLinks* ALinks, const String& ACaption, int32_t ATag, bool ABeginGroup) {
  auto* button = AddEntry<TdxBarButton>(ALinks, ACaption, ATag, ABeginGroup);
  button->OnClick = TNotifyEvent([ATag](TObject*) { RunCustomizingEntry(ATag); });
  return button;
}

// AGroup 0 leaves the line outside any group, as the plain toggles are; the paint styles pass one
// common group. The group is set before the down state, so SetDown already acts inside it.
TdxBarButton* AddCheckEntry(TdxBarItemLinks* ALinks, const char* ACaption, int32_t ATag, bool ABeginGroup,
                            bool AEnabled, bool ADown, int32_t AGroup = 0) {
  TdxBarButton* button = AddButtonEntry(ALinks, TranslateString(ACaption), ATag, ABeginGroup);
  button->SetButtonStyle(bsChecked);
  if (AGroup) button->SetGroupIndex(AGroup);
  button->SetDown(ADown);
  button->SetEnabled(AEnabled);
  return button;
}

// The entries that make items (and, on empty space of a tool bar, the one that deletes the bar).
int32_t AddDesignEntries(TdxBarItemLinks* ALinks, TdxBarItemLink* ALink, TdxBarItemLinks* ATarget) {
  AddButtonEntry(ALinks, TranslateString(sdxBarCustomizingAddSubItem), cpAddSubItem, false);
  AddButtonEntry(ALinks, TranslateString(sdxBarCustomizingAddButton), cpAddButton, false);
  auto* classes = AddEntry<TdxBarSubItem>(ALinks, TranslateString(sdxBarCustomizingAddItem), cpAddItem, false);
  // The class index is packed into the tag: index 0 becomes -100, index 3 becomes -103.
  // RunDesignEntry turns it back.
  for (int32_t i = 0; i < GetDesignItemClassCount(); ++i)
    AddButtonEntry(classes->ItemLinks(), GetDesignItemClass(i)->ClassName(), cpAddItemClass - i, false);
  // Deleting is offered only for empty space of a bar: not when a link was clicked, and not when
  // the list belongs to something other than a TdxBar.
  if (ALink || !ATarget || !dynamic_cast<TdxBar*>(ATarget->Owner())) return 3;
  AddButtonEntry(ALinks, TranslateString(sdxBarCustomizingDeleteBar), cpDeleteBar, true);
  return 4;
}

// The entries for a link, in tag order.
void AddLinkEntries(TdxBarItemLinks* ALinks, TdxBarItemLink* ALink, bool ADesigning) {
  AddButtonEntry(ALinks, TranslateString(sdxBarCustomizingReset), cpReset, true);
  AddButtonEntry(ALinks, TranslateString(sdxBarCustomizingDelete), cpDelete, false);
  auto* edit = AddEntry<TdxBarEdit>(ALinks, TranslateString(ADesigning ? sdxBarCustomizingCaption : sdxBarCustomizingName),
                                    cpName, true);
  // The text must be set before OnChange is assigned. SetText fires Change, so with the handler in
  // place, filling in the caption would already rename the link.
  edit->SetText(ALink->GetCaption());
  edit->OnChange = TNotifyEvent([edit](TObject*) { CustomizingNameChanged(edit); });
  // Only a button offers the paint styles; for anything else "default" stands checked and grey.
  const bool styles = dynamic_cast<TdxBarButton*>(ALink->Item()) != nullptr;
  const int32_t current = styles ? static_cast<int32_t>(ALink->GetPaintStyle()) : 0;
  // The position here is also the tag's offset from cpDefaultStyle and the value compared with the
  // paint style, so all three orders have to agree.
  static const char* const kStyles[] = {sdxBarCustomizingDefaultStyle, sdxBarCustomizingTextOnlyAlways,
                                        sdxBarCustomizingTextOnlyInMenus, sdxBarCustomizingImageAndText};
  for (int32_t i = 0; i < 4; ++i)
    AddCheckEntry(ALinks, kStyles[i], cpDefaultStyle + i, i == 0, styles, i == current, kCustomizingPaintStyleGroup);
  // The first link has nothing before it to be parted from, so at index 0 the line is grey.
  AddCheckEntry(ALinks, sdxBarCustomizingBeginGroup, cpBeginGroup, true, ALink->Index() > 0, ALink->BeginGroup());
  if (!ADesigning) return;
  AddCheckEntry(ALinks, sdxBarCustomizingVisible, cpVisible, false, true, ALink->Visible());
  if (TdxBarManager* manager = ALinks->BarManager(); manager && manager->GetEffectiveStyle() != bmsStandard)
    AddCheckEntry(ALinks, sdxBarCustomizingMostRecentlyUsed, cpMostRecentlyUsed, false, true, ALink->MostRecentlyUsed());
}

}  // namespace

// ---- the popup ------------------------------------------------------------------------------------------------

TdxBarItemLinks* TdxBarCustomizingPopup::OwnLinks() const { return FLinks ? FLinks->Links : nullptr; }

// The old popup is closed before its items and line list are freed. The manager's event runs once
// all entries exist, so it can change them, and before the controls are created, so its changes
// show.
TdxBarCustomizingPopup* TdxBarCustomizingPopup::CreatePopup(TdxBarManager* AManager, TdxBarItemLink* ALink,
                                                             TdxBarItemLinks* AItemLinks) {
  CloseCustomizingPopup();
  FreeUnusedTemporaryItems();
  FreeCustomizingPopupLinks();
  auto& S = BarControlsState();
  auto* holder = New<TdxBarCustomizingPopupLinks>(AManager);
  // Recorded at once, so that FreeCustomizingPopupLinks finds the holder even if a later step
  // fails.
  S.CustomizingPopupLines = holder;
  auto* links = New<TdxBarItemLinks>(AManager);
  holder->Links = links;
  // These lines are only a means: none may be folded away as rarely used, and filling the list
  // must not mark the manager as changed.
  links->SetUseRecentItems(false);
  links->SetModifiesManager(false);
  S.CustomizingPopupLink = ALink;
  S.CustomizingPopupItemLinks = AItemLinks;
  const bool designing = AManager->IsDesigning();
  const int32_t designEntries = designing ? AddDesignEntries(links, ALink, AItemLinks) : 0;
  if (ALink) AddLinkEntries(links, ALink, designing);
  AManager->DoShowCustomizingPopup(links);

  auto* popup = New<TdxBarCustomizingPopup>(AManager);
  // Frees the window when a step below throws. The holder is left alone, since the state already
  // refers to it.
  ScopeExit freePopup([&] { popup->Free(); });
  popup->FLinks = holder;
  popup->FDesignEntryCount = designEntries;
  links->SetBarControl(popup);
  popup->SetItemLinks(links);
  popup->CreateItemControls();
  freePopup.Dismiss();
  // Set last, so ActiveCustomizingPopup does not hand out a popup that is still being built.
  S.CustomizingPopup = popup;
  return popup;
}

void TdxBarCustomizingPopup::BeforeDestruction() {
  TdxBarSubMenuControl::BeforeDestruction();
  auto* S = BarControlsStateOrNull();
  if (!S) return;
  if (S->CustomizingPopup == this) S->CustomizingPopup = nullptr;
  // Closing gives up the customizing selection of the link the popup was for, when it still stands.
  TdxBarItemLink* link = S->CustomizingPopupLink.Get();
  TdxBarManager* manager = PopupLinkManager(link);
  // A null link gives a null manager, so this return also guards the uses of link below, for
  // example after the delete line freed it.
  if (!manager || manager->IsBeingDestroyed()) return;
  TCustomdxBarControl* bar = link->GetBarControl();
  TdxBarItemControl* control = link->Control();
  // Only a selection that is still this control's is given up; if the bar has meanwhile selected
  // another, closing the popup leaves that one alone.
  if (!control || !bar || !IsBarControlAlive(bar) || bar->IsDestroying() || bar->SelectedControl() != control) return;
  if (manager->SelectedControl() == control) manager->SetSelectedControl(nullptr);
  bar->ClearSelection();
  control->Repaint();
}

// ---- the process-wide popup -----------------------------------------------------------------------------------

TdxBarCustomizingPopup* ActiveCustomizingPopup() {
  // The shared state may already be gone while the process finishes, so the accessors ask for it
  // in the form that can answer null and pass the null on.
  auto* S = BarControlsStateOrNull();
  return S ? S->CustomizingPopup : nullptr;
}

TdxBarItemLink* CustomizingPopupLink() {
  auto* S = BarControlsStateOrNull();
  return S ? S->CustomizingPopupLink.Get() : nullptr;
}

TdxBarItemLinks* CustomizingPopupItemLinks() {
  auto* S = BarControlsStateOrNull();
  return S ? S->CustomizingPopupItemLinks.Get() : nullptr;
}

void CloseCustomizingPopup() {
  // Without an open popup this does nothing, so CreatePopup can call it unconditionally.
  if (TdxBarCustomizingPopup* popup = ActiveCustomizingPopup(); popup && IsBarControlAlive(popup)) popup->CloseAll();
}

void FreeCustomizingPopupLinks() {
  auto* S = BarControlsStateOrNull();
  if (!S) return;
  TComponent* holder = S->CustomizingPopupLines.Get();
  // Cleared before the holder is freed, so nothing that runs during its destruction finds it
  // through the state.
  S->CustomizingPopupLines = nullptr;
  if (holder) holder->Free();
}

void ShowCustomizingPopupAt(TdxBarManager* AManager, TdxBarItemLink* ALink, TdxBarItemLinks* ALinks, POINT AScreenPoint) {
  if (!AManager) return;
  TdxBarCustomizingPopup* popup = TdxBarCustomizingPopup::CreatePopup(AManager, ALink, ALinks);
  if (!popup) return;
  // The manager's event may have left no line available; the popup is then freed unseen, and its
  // BeforeDestruction takes it out of the state again.
  if (!popup->ItemLinks() || popup->ItemLinks()->AvailableItemCount() == 0) {
    popup->Free();
    return;
  }
  popup->SetBounds(AScreenPoint.x, AScreenPoint.y, popup->Width(), popup->Height());
  popup->ShowAnimated();
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TdxBarCustomizingPopup)

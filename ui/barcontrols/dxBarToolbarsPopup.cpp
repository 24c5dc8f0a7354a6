// The toolbars popup and the customize entry that the quick-customize menus share.

#include "ui/barcontrols/dxBarToolbarsPopup.h"

#include "forms/Forms.h"
#include "rtl/ScopeExit.h"
#include "ui/barcontrols/dxBarItems.h"
#include "ui/base/cxClasses.h"
#include "ui/bars/dxBarCommon.h"

// Builds the toolbars popup from entries made on the fly: one check entry per closable bar, then
// the customize entry. Each entry is registered as a temporary item and carries its own click
// closure, so no handler object is needed. A bar's entry finds its bar again through the index in
// its tag. ShowToolbarsPopupAt runs the whole sequence: it frees old temporary items, fills a
// short-lived menu, closes the open menus and pops the new one up.
const char* const sdxBarCustomize = "&Настроить...";

namespace {

// The customize entry's tag (a bar's entry carries the bar's index; the entries act by their own click, so a
// bar at index 1000 is still a bar).
constexpr int32_t kCustomizeTag = 1000;

TdxBarItem* MakeEntry(TdxBarManager* AManager, TClass AItemClass, const String& ACaption, int32_t ATag,
                      void (*AClick)(TdxBarManager*, TdxBarItem*)) {
  TComponent* owner = AManager->OwnerForm() ? static_cast<TComponent*>(AManager->OwnerForm()) : AManager;
  auto* item = CreateAs<TdxBarItem>(AItemClass, owner);
  AddTemporaryItem(item);
  item->SetCaption(ACaption);
  item->SetTag(ATag);
  item->OnClick = TNotifyEvent([AManager, item, AClick](TObject*) { AClick(AManager, item); });
  return item;
}

void CustomizeEntryClick(TdxBarManager* AManager, TdxBarItem*) {
  AManager->CloseActiveMenus();
  AManager->SetCustomizing(true);
}

void BarEntryClick(TdxBarManager* AManager, TdxBarItem* AItem) {
  const int32_t index = static_cast<int32_t>(AItem->Tag());
  // The index was stored when the entry was made, so a click arriving after the list has shrunk
  // below it does nothing.
  if (index >= 0 && index < AManager->Bars()->Count()) {
    TdxBar* bar = AManager->Bars()->Items(index);
    bar->SetVisible(!bar->Visible());
  }
}

}  // namespace

void AddCustomizeEntry(TdxBarManager* AManager, TdxBarItemLinks* ALinks, bool ABeginGroup, TClass AItemClass) {
  if (!AManager || !ALinks || !AManager->CanCustomize()) return;
  TdxBarItem* item = MakeEntry(AManager, AItemClass, TranslateString(sdxBarCustomize), kCustomizeTag, &CustomizeEntryClick);
  if (!item) return;
  item->SetEnabled(GetBarCustomizingForm() == nullptr);
  ALinks->AddItem(item, ABeginGroup);
}

void ShowToolbarsPopup(TdxBarManager* AManager, TdxBarItemLinks* ALinks) {
  if (!AManager || !ALinks) return;
  TdxBars* bars = AManager->Bars();
  for (int32_t i = 0; i < bars->Count(); ++i) {
    TdxBar* bar = bars->Items(i);
    if (!bar->AllowClose() || bar->IsMainMenu() || bar->Hidden()) continue;
    auto* button = dynamic_cast<TdxBarButton*>(MakeEntry(AManager, TdxBarButton::StaticClass(), bar->Caption(), i, &BarEntryClick));
    if (!button) continue;
    button->SetButtonStyle(bsChecked);
    button->SetDown(bar->Visible());
    ALinks->AddItem(button);
  }
  AddCustomizeEntry(AManager, ALinks, true, TdxBarButton::StaticClass());
  AManager->DoShowToolbarsPopup(ALinks);
}

void ShowToolbarsPopupAt(TdxBarManager* AManager, POINT AScreenPoint) {
  if (!AManager || !AManager->OwnerForm()) return;
  // Entries from earlier popups go before new ones are made, which keeps them from piling up on
  // the form.
  FreeUnusedTemporaryItems();
  auto* menu = New<TdxBarPopupMenu>(AManager->OwnerForm());
  ScopeExit free([&] { menu->Free(); });
  menu->SetBarManager(AManager);
  ShowToolbarsPopup(AManager, menu->ItemLinks());
  // Counted after the fill, so entries changed by DoShowToolbarsPopup are included; the scope
  // guard frees the menu on this early return too.
  if (menu->ItemLinks()->Count() == 0) return;
  AManager->CloseActiveMenus();
  menu->Popup(AScreenPoint.x, AScreenPoint.y);
}

// The bar manager.

#include <algorithm>

#include "forms/Forms.h"
#include "forms/ImgList.h"
#include "rtl/Filer.h"
#include "rtl/Resources.h"
#include "rtl/ScopeExit.h"
#include "rtl/StringLists.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "ui/bars/dxBar.h"
#include "ui/bars/dxBarCommon.h"
#include "ui/bars/detail/dxBarState.h"
#include "ui/base/cxClasses.h"
#include "ui/base/cxControls.h"
#include "ui/base/cxLookAndFeels.h"
#include "ui/base/dxOffice11.h"
#include "ui/base/dxThemeManager.h"
#include "winapi/WinText.h"

using dxbar_detail::BarState;

namespace {

// The theme classes the XP style draws with; it is available only when all of them open.
const TdxThemedObjectTypes kXPThemeClasses{totButton, totComboBox, totEdit, totRebar, totScrollBar,
                                           totSpin,   totToolBar,  totToolTip, totWindow};

// Settles the owner before the base constructor gets it. A null owner falls back to the
// application's main form, so the returned component is known to be a TCustomForm that has no
// manager yet.
TComponent* CheckedManagerOwner(TComponent* AOwner) {
  TComponent* owner = AOwner;
  if (!owner && Application) owner = Application->MainForm();
  auto* form = dynamic_cast<TCustomForm*>(owner);
  if (!form) throw Exception(TranslateString(sdxBarManagerBadOwner));
  // One form carries one manager. The lookup has to run while this object is still unmade, or a
  // refused second manager would have to be torn down again.
  if (GetBarManagerByForm(form)) throw Exception(TranslateString(sdxBarManagerMoreThenOne));
  return owner;
}

// Leaves the pointer null after freeing, so BeforeDestruction and the destructor can both name the
// same field and the second call does nothing.
template <class T>
void FreeObjectPtr(T*& p) {
  if (p) FreeAndNil(p);
}

// The caller owns the returned GDI handle. The manager keeps these in FFlatBrushes and deletes
// them in FreeColors and RecalcColors.
HBRUSH SolidBrushOf(TColor AColor) { return CreateSolidBrush(ColorToRGB(GetNearestScreenColor(AColor))); }

}  // namespace

// As in Delphi streaming, a value equal to its Default is left out of the form, so each default
// must match what a new manager starts with. ImageListBkColor, for example, defaults to clFuchsia
// here and is set to clFuchsia in the constructor; changing one without the other makes forms load
// a different value than they were saved with.
RTL_PUBLISHED(TdxBarManager) {
  using C = TdxBarManager;
  // Gives the plain 32-bit integer the type name TColor for the two colour properties, DockColor
  // and ImageListBkColor.
  const PTypeInfo color = TypeInfoAlias("TColor", TypeInfo<int32_t>());
  prop("AllowCallFromAnotherForm", &C::AllowCallFromAnotherForm, &C::SetAllowCallFromAnotherForm).Default(false);
  prop("AllowReset", &C::AllowReset, &C::SetAllowReset).Default(true);
  prop("AlwaysMerge", &C::AlwaysMerge, &C::SetAlwaysMerge).Default(false);
  prop("AlwaysSaveText", &C::AlwaysSaveText, &C::SetAlwaysSaveText).Default(false);
  prop("AutoDockColor", &C::AutoDockColor, &C::SetAutoDockColor).Default(true);
  prop("AutoHideEmptyBars", &C::AutoHideEmptyBars, &C::SetAutoHideEmptyBars).Default(false);
  prop("Scaled", &C::Scaled, &C::SetScaled).Default(true);
  // Reading a font runs FontChanged, which clears FUseSystemFont. UseSystemFont stands further
  // down, so when a form is read in this order its value has the last word.
  prop("Font", &C::Font, &C::SetFont);
  prop("Backgrounds", &C::Backgrounds, &C::SetBackgrounds);
  prop("Bars", &C::Bars, &C::SetBars);
  prop("ButtonArrowWidth", &C::ButtonArrowWidth, &C::SetButtonArrowWidth).Default(11);
  prop("CanCustomize", &C::CanCustomize, &C::SetCanCustomize).Default(true);
  prop<TStrings*>("Categories", [](C& c) -> TStrings* { return c.Categories(); }, &C::SetCategories);
  // No fixed default fits, because the effective colour may come from the form. IsDockColorStored
  // decides whether the value is written.
  prop("DockColor", &C::DockColor, &C::SetDockColor).Type(color).NoDefault().Stored(&C::IsDockColorStored);
  prop("FlatCloseButton", &C::FlatCloseButton, &C::SetFlatCloseButton).Default(false);
  prop("HelpButtonGlyph", &C::HelpButtonGlyph, &C::SetHelpButtonGlyph);
  prop("HelpContext", &C::HelpContext, &C::SetHelpContext).Default(0);
  prop("HideFloatingBarsWhenInactive", &C::HideFloatingBarsWhenInactive, &C::SetHideFloatingBarsWhenInactive)
      .Default(true);
  prop("HotImages", &C::HotImages, &C::SetHotImages);
  prop("Images", &C::Images, &C::SetImages);
  prop("DisabledImages", &C::DisabledImages, &C::SetDisabledImages);
  prop("DisabledLargeImages", &C::DisabledLargeImages, &C::SetDisabledLargeImages);
  prop("LargeImages", &C::LargeImages, &C::SetLargeImages);
  prop("ImageListBkColor", &C::ImageListBkColor, &C::SetImageListBkColor).Type(color).Default(clFuchsia);
  prop("IniFileName", &C::IniFileName, &C::SetIniFileName);
  prop("LargeButtonArrowWidth", &C::LargeButtonArrowWidth, &C::SetLargeButtonArrowWidth).Default(13);
  prop("LargeIcons", &C::LargeIcons, &C::SetLargeIcons).Default(false);
  prop("LookAndFeel", &C::LookAndFeel, &C::SetLookAndFeel);
  prop("MakeDisabledImagesFaded", &C::MakeDisabledImagesFaded, &C::SetMakeDisabledImagesFaded).Default(false);
  prop("MenuAnimations", &C::MenuAnimations, &C::SetMenuAnimations).Default(maNone);
  prop("MenusShowRecentItemsFirst", &C::MenusShowRecentItemsFirst, &C::SetMenusShowRecentItemsFirst).Default(true);
  // The property is a byte while the setter takes an int32_t to clamp it, hence the adapter
  // lambda.
  prop<uint8_t>("MostRecentItemsPercents", &C::MostRecentItemsPercents,
                [](C& c, uint8_t v) { c.SetMostRecentItemsPercents(v); })
      .Default(uint8_t(95));
  prop("NotDocking", &C::NotDocking, &C::SetNotDocking).Default(TdxBarDockingStyles{});
  prop("PopupMenuLinks", &C::PopupMenuLinks, &C::SetPopupMenuLinks);
  prop("RegistryPath", &C::RegistryPath, &C::SetRegistryPath);
  prop("ShowCloseButton", &C::ShowCloseButton, &C::SetShowCloseButton).Default(false);
  prop("ShowFullMenusAfterDelay", &C::ShowFullMenusAfterDelay, &C::SetShowFullMenusAfterDelay).Default(true);
  prop("ShowHelpButton", &C::ShowHelpButton, &C::SetShowHelpButton).Default(false);
  prop("ShowHint", &C::ShowHint, &C::SetShowHint).Default(true);
  prop("ShowHintForDisabledItems", &C::ShowHintForDisabledItems, &C::SetShowHintForDisabledItems).Default(true);
  prop("ShowShortCutInHint", &C::ShowShortCutInHint, &C::SetShowShortCutInHint).Default(false);
  prop("StoreInIniFile", &C::StoreInIniFile, &C::SetStoreInIniFile).Default(false);
  prop("StoreInRegistry", &C::StoreInRegistry, &C::SetStoreInRegistry).Default(false);
  prop("StretchGlyphs", &C::StretchGlyphs, &C::SetStretchGlyphs).Default(true);
  prop("Style", &C::Style, &C::SetStyle).Default(bmsEnhanced);
  prop("SunkenBorder", &C::SunkenBorder, &C::SetSunkenBorder).Default(false);
  prop("UseF10ForMenu", &C::UseF10ForMenu, &C::SetUseF10ForMenu).Default(true);
  prop("UseFullReset", &C::UseFullReset, &C::SetUseFullReset).Default(false);
  prop("UseLargeImagesForLargeIcons", &C::UseLargeImagesForLargeIcons, &C::SetUseLargeImagesForLargeIcons)
      .Default(false);
  // Setting it does work, not just storage: true takes the system menu font again. With no
  // default, both values count as worth writing.
  prop("UseSystemFont", &C::UseSystemFont, &C::SetUseSystemFont).NoDefault();
  prop("WaitForDockingTime", &C::WaitForDockingTime, &C::SetWaitForDockingTime).Default(21);
  event("OnBarAdd", &C::OnBarAdd, &C::OnBarAdd);
  event("OnBarAfterReset", &C::OnBarAfterReset, &C::OnBarAfterReset);
  event("OnBarBeforeReset", &C::OnBarBeforeReset, &C::OnBarBeforeReset);
  event("OnBarClose", &C::OnBarClose, &C::OnBarClose);
  event("OnBarDelete", &C::OnBarDelete, &C::OnBarDelete);
  event("OnBarDockingStyleChange", &C::OnBarDockingStyleChange, &C::OnBarDockingStyleChange);
  event("OnBarVisibleChange", &C::OnBarVisibleChange, &C::OnBarVisibleChange);
  event("OnClickItem", &C::OnClickItem, &C::OnClickItem);
  event("OnCloseButtonClick", &C::OnCloseButtonClick, &C::OnCloseButtonClick);
  event("OnDocking", &C::OnDocking, &C::OnDocking);
  event("OnHelpButtonClick", &C::OnHelpButtonClick, &C::OnHelpButtonClick);
  event("OnHideCustomizingForm", &C::OnHideCustomizingForm, &C::OnHideCustomizingForm);
  event("OnItemLinkAdd", &C::OnItemLinkAdd, &C::OnItemLinkAdd);
  event("OnItemLinkChange", &C::OnItemLinkChange, &C::OnItemLinkChange);
  event("OnItemLinkDelete", &C::OnItemLinkDelete, &C::OnItemLinkDelete);
  event("OnMenuMerge", &C::OnMenuMerge, &C::OnMenuMerge);
  event("OnShowCustomizingForm", &C::OnShowCustomizingForm, &C::OnShowCustomizingForm);
  event("OnShowCustomizingPopup", &C::OnShowCustomizingPopup, &C::OnShowCustomizingPopup);
  event("OnShowToolbarsPopup", &C::OnShowToolbarsPopup, &C::OnShowToolbarsPopup);
}

// ---- life cycle ----------------------------------------------------------------------------------------------

TdxBarManager::TdxBarManager(TComponent* AOwner)
    : TComponent(CheckedManagerOwner(AOwner)), FDockColor(clBtnFace), FImageListBkColor(clFuchsia) {
  // The owner checks passed (CheckedManagerOwner raises before anything is made).
  FCreatingFailed = false;
  // Cached because styles, dock paths, colours and the design copy ask for the form often.
  // CheckedManagerOwner has already proved that the cast succeeds.
  FOwnerForm = dynamic_cast<TCustomForm*>(Owner());
}

// After a normal BeforeDestruction these pointers are null and each step is a no-op.
TdxBarManager::~TdxBarManager() {
  // Whatever BeforeDestruction did not free (construction that failed half-way) goes here.
  for (TChangeLink*& link : FImageChangeLinks) FreeObjectPtr(link);
  FreeObjectPtr(FThemeNotificator);
  FreeObjectPtr(FLookAndFeel);
  FreeObjectPtr(FPopupMenuLinks);
  FreeObjectPtr(FBars);
  FreeObjectPtr(FCategories);
  FreeObjectPtr(FHelpButtonGlyph);
  FreeObjectPtr(FFont);
  FreeObjectPtr(FBackgrounds);
  if (FFontHandle) DeleteObject(FFontHandle);
  // Uses BarStateOrNull because the shared state may not exist at this point. The erase covers a
  // manager that entered the list in AfterConstruction and then failed before it was complete; a
  // stale pointer would otherwise stay in it.
  if (dxbar_detail::TBarUnitState* s = dxbar_detail::BarStateOrNull()) {
    auto& list = s->Managers;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

// Builds the manager in dependent steps: global list and hooks, painter, owned objects, then
// style, font and colours. FReady goes up once a painter is chosen; before that StyleChanged and
// Modified return at once, so nothing works with a half-made manager.
void TdxBarManager::AfterConstruction() {
  TComponent::AfterConstruction();
  // Read once and kept. Category, selection, naming and modification code all branch on this flag,
  // so it must be set before any of them runs.
  FDesigning = Owner() && Owner()->ComponentState().Contains(csDesigning);
  auto& managers = BarState().Managers;
  if (std::find(managers.begin(), managers.end(), this) == managers.end()) managers.push_back(this);
  CreateBarHintWindow();
  InstallHooks();
  FBackgrounds = New<TdxBarBackgrounds>(this);
  FThemeClassesAvailable = AreThemeTypesAvailable(kXPThemeClasses);
  // GetFloatingFrameWidth, GetFloatingFrameHeight and GetGripSize use FPainterClass without a null
  // check, so a painter must be in place early. FLookAndFeel is still null here, and
  // GetEffectiveStyle allows for that.
  FPainterClass = GetPainterClass();
  FReady = true;
  FCategories = New<TdxBarManagerCategories>(this);
  FBars = New<TdxBars>(this);
  FFont = New<TFont>();
  FFont->OnChange = TNotifyEvent(this, &TdxBarManager::FontChanged);
  FHelpButtonGlyph = New<TBitmap>();
  FHelpButtonGlyph->OnChange = TNotifyEvent(this, &TdxBarManager::HelpButtonGlyphChanged);
  // Each of the five image lists has its own link, so ImageListChanged can tell from the sender
  // which list changed.
  for (TChangeLink*& link : FImageChangeLinks) {
    link = New<TChangeLink>();
    link->OnChange = TNotifyEvent(this, &TdxBarManager::ImageListChanged);
  }
  FThemeNotificator = New<TdxThemeChangedNotificator>();
  FThemeNotificator->OnThemeChanged = Event<>([this] { ThemeChanged(); });
  UpdateInitialUseCount();
  FPopupMenuLinks = New<TdxBarPopupMenuLinks>(this);
  UpdateButtonMetrics();
  FLookAndFeel = New<TcxLookAndFeel>(this);
  // The look and feel can still report changes while the manager is going away, so the handler
  // checks for that before it touches painters and bars.
  FLookAndFeel->OnChanged = TcxLookAndFeelChangedEvent([this](TcxLookAndFeel*, TcxLookAndFeelValues) {
    if (!IsBeingDestroyed()) StyleChanged();
  });
  // Fills FPainterMetrics for the first time; GetGripSize reads the cached value from there.
  StyleChanged();
  // The setter has no equality check, so this takes the menu font and makes FFontHandle whatever
  // the field held before.
  SetUseSystemFont(true);
  // Runs last: the themed brush depends on FThemeClassesAvailable, and the call ends by refreshing
  // the backgrounds.
  CreateColors();
}

// Takes the manager apart while it is still a complete object. Destroying comes first so that the
// many IsBeingDestroyed checks hold from here on, and the two sources of style events go next so
// that none arrives during the rest.
void TdxBarManager::BeforeDestruction() {
  Destroying();
  FreeObjectPtr(FLookAndFeel);
  FreeObjectPtr(FThemeNotificator);
  CancelBarHint();
  // The flag is cleared before the hook runs, so code called from the hook already sees a manager
  // that is no longer customizing.
  if (FIsCustomizing) {
    // The customizing form of this manager goes with it.
    FIsCustomizing = false;
    if (dxbar_detail::TBarUnitState* s = dxbar_detail::BarStateOrNull(); s && s->CustomizingHooks.ShowCustomizingForm)
      s->CustomizingHooks.ShowCustomizingForm(this, false);
  }
  FreeColors();
  // Freeing a menu shortens the list from within, so the loop works from the end and asks again
  // each time. If the menu is still the last entry afterwards, it is popped here, which guarantees
  // that the loop ends; the old pointer is compared, not followed.
  while (!FPopupMenus.empty()) {
    TdxBarPopupMenu* menu = FPopupMenus.back();
    menu->Free();  // takes itself out of the list
    if (!FPopupMenus.empty() && FPopupMenus.back() == menu) FPopupMenus.pop_back();
  }
  // The link has to be unregistered before it is freed, or the image list would keep a pointer to
  // a dead link. The lists themselves are not owned and are left alone.
  for (int i = 0; i < 5; ++i) {
    if (FImages[i]) FImages[i]->UnRegisterChanges(FImageChangeLinks[i]);
    FImages[i] = nullptr;
    FreeObjectPtr(FImageChangeLinks[i]);
  }
  FreeObjectPtr(FHelpButtonGlyph);
  // Same scheme as for the popup menus: free the last group, then pop it if it did not remove
  // itself.
  while (!FGroups.empty()) {
    TdxBarGroup* group = FGroups.back();
    group->Free();
    if (!FGroups.empty() && FGroups.back() == group) FGroups.pop_back();
  }
  FreeObjectPtr(FFont);
  if (FFontHandle) DeleteObject(FFontHandle);
  // Cleared because the destructor deletes any handle that is still set, and this one must not be
  // deleted twice.
  FFontHandle = nullptr;
  FreeObjectPtr(FBars);
  // Docks are not freed by the manager; it only forgets them. RemoveDockControl and SetUpdateLock
  // then find nothing to work on.
  FDockControls.clear();
  // Items go after the bars whose links show them. The loop follows the same pattern as the menus
  // and groups above.
  while (!FItems.empty()) {
    TdxBarItem* item = FItems.back();
    item->Free();
    if (!FItems.empty() && FItems.back() == item) FItems.pop_back();
  }
  auto& managers = BarState().Managers;
  managers.erase(std::remove(managers.begin(), managers.end(), this), managers.end());
  // The hooks are shared by all managers, so they stay until the last manager has left the list.
  if (managers.empty()) RemoveHooks();
  FreeObjectPtr(FCategories);
  FPendingVisibleBars.clear();
  FreeObjectPtr(FPopupMenuLinks);
  FreeObjectPtr(FBackgrounds);
  TComponent::BeforeDestruction();
}

// ---- lists ----------------------------------------------------------------------------------------------------

void TdxBarManager::AddItem(TdxBarItem* AItem) {
  // Registering twice has no effect. The list order counts, since it is the index order of GetItem
  // and MoveItem.
  if (std::find(FItems.begin(), FItems.end(), AItem) == FItems.end()) FItems.push_back(AItem);
}

// Removing an item that is not listed changes nothing.
void TdxBarManager::RemoveItem(TdxBarItem* AItem) {
  FItems.erase(std::remove(FItems.begin(), FItems.end(), AItem), FItems.end());
  // The field is cleared directly rather than through SetSelectedControl, which would repaint the
  // old control and could close its sub-menus while its item is being taken away.
  if (FSelectedControl && FSelectedControl->Item() == AItem) FSelectedControl = nullptr;
}

void TdxBarManager::AddGroup(TdxBarGroup* AGroup) {
  if (std::find(FGroups.begin(), FGroups.end(), AGroup) == FGroups.end()) FGroups.push_back(AGroup);
}

void TdxBarManager::RemoveGroup(TdxBarGroup* AGroup) {
  FGroups.erase(std::remove(FGroups.begin(), FGroups.end(), AGroup), FGroups.end());
}

void TdxBarManager::AddPopupMenu(TdxBarPopupMenu* AMenu) {
  if (std::find(FPopupMenus.begin(), FPopupMenus.end(), AMenu) == FPopupMenus.end()) FPopupMenus.push_back(AMenu);
}

void TdxBarManager::RemovePopupMenu(TdxBarPopupMenu* AMenu) {
  FPopupMenus.erase(std::remove(FPopupMenus.begin(), FPopupMenus.end(), AMenu), FPopupMenus.end());
}

// Makes a group that belongs to the owner form, not to the manager, so GetChildren hands it out
// when that form is the root being written.
TdxBarGroup* TdxBarManager::AddGroup() {
  auto* group = New<TdxBarGroup>(FOwnerForm);
  group->SetBarManager(this);
  return group;
}

// Returns -1 for an unknown item. It compares pointers without following them, so
// SetCategoryItemsVisible and Loaded also use it to ask whether an item from a copied list still
// exists.
int32_t TdxBarManager::IndexOfItem(const TdxBarItem* AItem) const {
  auto it = std::find(FItems.begin(), FItems.end(), AItem);
  return it == FItems.end() ? -1 : static_cast<int32_t>(it - FItems.begin());
}

// An index out of range gives null instead of raising, so callers have to check the result.
TdxBarItem* TdxBarManager::GetItem(int32_t Index) const {
  return Index >= 0 && Index < GetItemCount() ? FItems[static_cast<size_t>(Index)] : nullptr;
}

// NewIndex is the place the item has afterwards. With A, B, C, D, moving 0 to 2 first leaves B, C,
// D and then inserts at 2, giving B, C, A, D. An invalid index, or a move onto itself, does
// nothing and does not count as a change.
void TdxBarManager::MoveItem(int32_t CurIndex, int32_t NewIndex) {
  const int32_t n = GetItemCount();
  if (CurIndex < 0 || CurIndex >= n || NewIndex < 0 || NewIndex >= n || CurIndex == NewIndex) return;
  TdxBarItem* item = FItems[static_cast<size_t>(CurIndex)];
  FItems.erase(FItems.begin() + CurIndex);
  FItems.insert(FItems.begin() + NewIndex, item);
  Modified();
}

void TdxBarManager::ExchangeItems(int32_t Index1, int32_t Index2) {
  const int32_t n = GetItemCount();
  if (Index1 < 0 || Index1 >= n || Index2 < 0 || Index2 >= n) return;
  std::swap(FItems[static_cast<size_t>(Index1)], FItems[static_cast<size_t>(Index2)]);
  Modified();
}

// Component names compare without regard to case here, while the two bar searches below need an
// exact match.
TdxBarItem* TdxBarManager::FindItemByName(const String& AName) const {
  for (TdxBarItem* item : FItems)
    if (SameText(item->Name(), AName)) return item;
  return nullptr;
}

// Captions need not be unique; the first bar in list order wins. FBars is null early in
// construction and late in destruction, hence the check.
TdxBar* TdxBarManager::FindBarByCaption(const String& ACaption) const {
  if (!FBars) return nullptr;
  for (int32_t i = 0; i < FBars->Count(); ++i)
    if (FBars->Items(i)->Caption() == ACaption) return FBars->Items(i);
  return nullptr;
}

TdxBar* TdxBarManager::FindBarByName(const String& AName) const {
  if (!FBars) return nullptr;
  for (int32_t i = 0; i < FBars->Count(); ++i)
    if (FBars->Items(i)->Name() == AName) return FBars->Items(i);
  return nullptr;
}

// Drops the first letter of the class name and appends the lowest free number: for TdxBarButton
// with dxBarButton1 taken, the result is dxBarButton2. It looks at this manager's items only;
// DesignerUniqueName looks at the whole form.
String TdxBarManager::MakeUniqueItemName(TClass AItemClass) const {
  const String base = AItemClass->ClassName().substr(1);
  for (int32_t n = 1;; ++n) {
    String name = base + IntToStr(n);
    if (!FindItemByName(name)) return name;
  }
}

// ---- categories -------------------------------------------------------------------------------------------------

TdxBarItemVisible TdxBarManager::GetCategoryItemsVisible(int32_t Index) {
  // An unknown category counts as hidden, while a known one without a data record counts as
  // visible, as the next lines show.
  if (Index < 0 || Index >= FCategories->Count()) return ivNever;
  TdxBarCategoryData* data = FCategories->Data(Index);
  return data ? data->ItemsVisible : ivAlways;
}

// Gives a category's visibility to its items, but only to those that still have the category's old
// value. If the category was ivAlways and one item had been set to ivNever by itself, that item
// keeps its own setting.
void TdxBarManager::SetCategoryItemsVisible(int32_t Index, TdxBarItemVisible Value) {
  if (Index < 0 || Index >= FCategories->Count()) return;
  const TdxBarItemVisible old = GetCategoryItemsVisible(Index);
  TdxBarCategoryData* data = FCategories->NeedData(Index);
  // While the form loads, the items of the category may not have been read yet. The value is
  // parked, and Loaded calls this method again once items and bars are in place.
  if (IsLoading()) {
    data->PendingItemsVisible = Value;
    data->PendingSet = true;
    return;
  }
  data->ItemsVisible = Value;
  // Remembers which bars had no available items before the change, so that below only bars emptied
  // by this very change are hidden.
  std::vector<bool> emptyBefore;
  const bool oldLock = FLockUpdate;
  if (!FDesigning) {
    if (FAutoHideEmptyBars)
      for (int32_t i = 0; i < FBars->Count(); ++i)
        emptyBefore.push_back(FBars->Items(i)->ItemLinks()->AvailableItemCount() == 0);
    // Holds back repainting and rebuilding, so a category with many items costs one refresh at the
    // end. The previous lock state is put back afterwards, which lets an outer caller keep its own
    // lock.
    SetUpdateLock(true);
  }
  TList items;
  GetItemsOfCategory(Index, &items);
  // Changing one item may remove others, so each entry is looked up in FItems before it is
  // followed. The order of the two tests matters: Visible must not be asked of an item that is
  // gone.
  auto apply = [&](int32_t i) {
    auto* item = static_cast<TdxBarItem*>(items.Get(i));
    if (IndexOfItem(item) >= 0 && item->Visible() == old) item->SetVisible(Value);
  };
  if (Value == ivAlways)
    for (int32_t i = items.Count() - 1; i >= 0; --i) apply(i);
  else
    for (int32_t i = 0; i < items.Count(); ++i) apply(i);
  if (!FDesigning) {
    // Bars are matched to the snapshot by index, so the loop also stops at the snapshot's size
    // should bars have been added meanwhile.
    if (FAutoHideEmptyBars)
      for (int32_t i = 0; i < FBars->Count() && i < static_cast<int32_t>(emptyBefore.size()); ++i) {
        TdxBar* bar = FBars->Items(i);
        const bool empty = bar->ItemLinks()->AvailableItemCount() == 0;
        // A bar that was empty already, or hidden already, is not marked. The mark records that
        // the hiding was automatic.
        if (Value != ivAlways && empty && !emptyBefore[static_cast<size_t>(i)] && bar->Visible()) {
          bar->SetVisible(false);
          bar->SetAutoHidden(true);
        } else if (bar->AutoHidden() && !empty && Value == ivAlways) {
          // Comes back only if it was hidden automatically and has items again; a bar somebody
          // closed has no mark and stays closed.
          bar->SetVisible(true);
          bar->SetAutoHidden(false);
        }
      }
    SetUpdateLock(oldLock);
  }
  if (old != Value) Modified();
}

bool TdxBarManager::GetCategoryVisible(int32_t Index) {
  if (Index < 0 || Index >= FCategories->Count()) return false;
  TdxBarCategoryData* data = FCategories->Data(Index);
  // A category without a record has never been changed, so it counts as visible.
  return data ? data->Visible : true;
}

void TdxBarManager::SetCategoryVisible(int32_t Index, bool Value) {
  // There is no range check of its own here; a null record ends the call before anything is
  // changed.
  TdxBarCategoryData* data = FCategories->NeedData(Index);
  if (!data) return;
  data->Visible = Value;
  Modified();
}

// Turns a position in the list of visible categories into a real category index. With A visible, B
// hidden and C visible, N = 1 gives 2: A lowers N to 0, B is skipped without counting, C matches.
// Returns -1 when there are too few. In the designer all categories show, so N is the index
// already.
int32_t TdxBarManager::GetVisibleCategoryIndex(int32_t N) {
  if (FDesigning) return N;
  for (int32_t i = 0; i < FCategories->Count(); ++i)
    if (GetCategoryVisible(i) && N-- == 0) return i;
  return -1;
}

// The list is cleared first, so a bad category leaves it empty instead of holding an earlier
// result. It receives plain pointers that can go stale if items are freed while it is in use.
int32_t TdxBarManager::GetItemsOfCategory(int32_t Category, TList* List) {
  List->Clear();
  if (Category < 0 || Category >= FCategories->Count()) return 0;
  for (TdxBarItem* item : FItems)
    if (item->Category() == Category) List->Add(item);
  return List->Count();
}

// At run time items set to ivNever and items without contents are left out; in the designer the
// full list is needed so that they can be edited.
int32_t TdxBarManager::GetVisibleItemsOfCategory(int32_t Category, TList* List) {
  if (FDesigning) return GetItemsOfCategory(Category, List);
  List->Clear();
  if (Category < 0 || Category >= FCategories->Count()) return 0;
  for (TdxBarItem* item : FItems)
    if (item->Category() == Category && item->Visible() != ivNever && item->HasContents()) List->Add(item);
  return List->Count();
}

// Passes the change to the customizing form, which matters only at design time while that form is
// open. Changes made by loading or tearing down are not edits and are dropped.
void TdxBarManager::ItemCategoryChanged(TdxBarItem* Item) {
  if (!Item || Item->Category() < 0 || !FDesigning || !IsCustomizing() || IsLoading() || IsBeingDestroyed()) return;
  if (const auto& hooks = BarCustomizingHooks(); hooks.ItemCategoryChanged) hooks.ItemCategoryChanged(Item);
}

// ---- docks --------------------------------------------------------------------------------------------------------

void TdxBarManager::AddDockControl(TdxDockControl* ADock) {
  // The early return also keeps the manager from asking the same dock for a second free
  // notification.
  if (std::find(FDockControls.begin(), FDockControls.end(), ADock) != FDockControls.end()) return;
  FDockControls.push_back(ADock);
  // With this the manager is told when the dock dies, and Notification then calls
  // RemoveDockControl.
  ADock->FreeNotification(this);
}

// Cuts all ties from the bars to a dock that leaves. A bar may name the dock as its present, its
// last or its pending one, so all three fields are checked.
void TdxBarManager::RemoveDockControl(TdxDockControl* ADock) {
  if (FBars) {
    for (int32_t i = 0; i < FBars->Count(); ++i) {
      TdxBar* bar = FBars->Items(i);
      TCustomdxBarControl* window = bar->GetControl();
      // Worked out before the fields are cleared, since it decides whether the bar must be hidden.
      // The hiding itself comes last, when the bar no longer points at the dock.
      const bool sitsThere = window && window->DockControl() == ADock;
      if (bar->FDockControl == ADock) bar->FDockControl = nullptr;
      if (bar->FDockedDockControl == ADock) bar->FDockedDockControl = nullptr;
      if (bar->FPendingDockControl == ADock) bar->FPendingDockControl = nullptr;
      if (sitsThere) bar->SetVisible(false);
    }
    FBars->ClearDockControl(ADock);
  }
  FDockControls.erase(std::remove(FDockControls.begin(), FDockControls.end(), ADock), FDockControls.end());
  // A dock that stays alive goes back to its parent's colour; one being destroyed is left alone.
  if (!ADock->ComponentState().Contains(csDestroying)) ADock->SetParentColor(true);
}

// Finds a dock from a stored name. Dock1 is looked up in the owner form; Form2.Frame1.Dock1 takes
// Form2 from the global components, then Frame1 inside it, then Dock1 inside that. Any step that
// finds nothing gives null.
TdxBarDockControl* TdxBarManager::FindDockControlByPath(const String& APath) {
  TComponent* container = FOwnerForm;
  String rest = APath;
  const size_t dot = APath.find('.');
  if (dot != String::npos) {
    container = FindGlobalComponent(APath.substr(0, dot));
    rest = APath.substr(dot + 1);
  }
  TComponent* found = container;
  size_t start = 0;
  while (found) {
    const size_t next = rest.find('.', start);
    found = found->FindComponent(rest.substr(start, next == String::npos ? String::npos : next - start));
    if (next == String::npos) break;
    start = next + 1;
  }
  // The container itself is no answer, so a search that did not move past it counts as not found.
  if (found == container) found = nullptr;
  // A component of another class at that path is not a dock: the bar is then not docked there.
  return dynamic_cast<TdxBarDockControl*>(found);
}

// ---- style and painter ---------------------------------------------------------------------------------------------

TdxBarManagerStyle TdxBarManager::GetEffectiveStyle() {
  // An explicit style is returned as it is, even bmsXP without themes; GetPainterClass deals with
  // that case.
  if (FStyle != bmsUseLookAndFeel) return FStyle;
  if (FLookAndFeel && FLookAndFeel->NativeStyle() && FThemeClassesAvailable) return bmsXP;
  // Before the look and feel is made and after it is freed, lfUltraFlat stands in for it and leads
  // to bmsFlat through the default branch.
  switch (FLookAndFeel ? FLookAndFeel->Kind() : lfUltraFlat) {
    case lfFlat: return bmsEnhanced;
    case lfStandard: return bmsStandard;
    case lfOffice11: return bmsOffice11;
    default: return bmsFlat;
  }
}

// Always yields a usable painter. XP without its theme classes becomes Enhanced, a style outside
// the four named becomes Standard, and a style with no registered painter gets the base painter.
TdxBarItemControlPainterClass TdxBarManager::GetPainterClass() {
  TdxBarManagerStyle style = GetEffectiveStyle();
  if (style == bmsXP && !FThemeClassesAvailable) style = bmsEnhanced;
  if (style != bmsFlat && style != bmsXP && style != bmsEnhanced && style != bmsOffice11) style = bmsStandard;
  TdxBarItemControlPainterClass painter = GetRegisteredBarPainter(style);
  return painter ? painter : TdxBarItemControlPainter::Instance();
}

// Button size is the glyph size plus what the painter adds around it. The glyph is 16 for small
// icons; for large ones it is the width of the large image list if that is in use, otherwise 32.
void TdxBarManager::UpdateButtonMetrics() {
  TdxBarItemControlPainterClass painter = FPainterClass ? FPainterClass : TdxBarItemControlPainter::Instance();
  FGlyphSize = 16;
  // The list's width serves for both directions: with images 24 wide, button width and height both
  // start from 24.
  if (FLargeIcons) FGlyphSize = IsLargeImagesUsed() ? LargeImages()->Width() : 32;
  FButtonWidth = FGlyphSize + painter->GetButtonExtraWidth();
  FButtonHeight = FGlyphSize + painter->GetButtonExtraHeight();
  FButtonArrowWidthMetric = painter->GetButtonArrowWidth(this);
}

// The common path for everything that alters the look: style, look and feel, theme and NotDocking
// all end here. The painter is chosen first because the cached metrics, the button sizes and the
// bars' own layout are derived from it.
void TdxBarManager::StyleChanged() {
  if (!FReady) return;
  FStyleChanging = true;
  // Lowers the flag on every way out, an exception from a painter or a bar included.
  ScopeExit done([&] { FStyleChanging = false; });
  FThemeClassesAvailable = AreThemeTypesAvailable(kXPThemeClasses);
  FPainterClass = GetPainterClass();
  FPainterMetrics[0] = FPainterClass->GetDragGripIndent();
  FPainterMetrics[1] = FPainterClass->GetGripAreaSize();
  FPainterMetrics[2] = FPainterClass->GetMenuSeparatorIndent();
  UpdateButtonMetrics();
  if (dxbar_detail::TBarUnitState* s = dxbar_detail::BarStateOrNull())
    for (TCustomdxBarControl* c : std::vector<TCustomdxBarControl*>(s->BarControls))
      if (c->BarManager() == this && IsBarControlAlive(c)) c->PainterChanged();
  RefreshCustomizingForm();
  RefreshBackgrounds();
}

void TdxBarManager::ThemeChanged() {
  // A theme message can still arrive during teardown, when the painter and the bars may be partly
  // gone.
  if (IsBeingDestroyed()) return;
  // Another visual style or colour scheme changes the Office11 colours and the themed tool bar colour: they
  // are computed again, and the pictures painted from the old ones (docks, bars) are dropped with them.
  FThemeClassesAvailable = AreThemeTypesAvailable(kXPThemeClasses);
  // Colours not created yet are left to AfterConstruction, so an early message cannot make the
  // brushes ahead of time.
  if (FColorsCreated) RecalcColors();
  StyleChanged();
}

// Throws away the cached background pictures of this manager's docks and bar windows and has them
// painted anew. Windows without a handle are not asked for one, since they will paint fresh when
// they are made.
void TdxBarManager::RefreshBackgrounds() {
  for (TdxDockControl* dock : FDockControls) {
    dock->BackgroundChanged();
    dock->ClearBackgroundCache();
    if (dock->HandleAllocated()) dock->Invalidate();
  }
  if (dxbar_detail::TBarUnitState* s = dxbar_detail::BarStateOrNull())
    for (TCustomdxBarControl* c : s->BarControls)
      if (c->BarManager() == this) {
        c->ClearBackgroundCache();
        c->UpdateDoubleBuffered();
        // A wParam of 1 asks for the whole frame to be redrawn; the frame is outside what
        // Invalidate covers.
        if (c->HandleAllocated()) SendMessage(c->Handle(), WM_NCPAINT, 1, 0);
      }
}

int32_t TdxBarManager::GetFloatingFrameWidth() { return FPainterClass->GetFloatingBorderWidth(); }
int32_t TdxBarManager::GetFloatingFrameHeight() { return FPainterClass->GetFloatingBorderHeight(); }

// A bar that can be docked gets the grip size cached by the last StyleChanged, while any other, a
// null bar included, gets the painter's size for no grip.
int32_t TdxBarManager::GetGripSize(TdxBar* ABar) {
  return ABar && ABar->IsDockable() ? FPainterMetrics[1] : FPainterClass->GetNoGripSize();
}

bool TdxBarManager::IsRecentItemsStyle() { return GetEffectiveStyle() != bmsStandard; }
bool TdxBarManager::IsShowRecentItemsFirst() { return IsRecentItemsStyle() && FMenusShowRecentItemsFirst; }
// The option alone is not enough: without a large image list the small images remain in use and
// UpdateButtonMetrics falls back to 32.
bool TdxBarManager::IsLargeImagesUsed() const { return FUseLargeImagesForLargeIcons && LargeImages(); }
// The count comes from ReadState. A manager that was never streamed has 0 and one read in several
// passes, as with inherited forms, has more than 1; neither can be reset.
bool TdxBarManager::CanReset() const { return FReadStateCount == 1 && FAllowReset; }

// ---- colours and fonts ---------------------------------------------------------------------------------------------

void TdxBarManager::CreateColors() {
  // Expects the brush slots to be empty, because it overwrites them without deleting; RecalcColors
  // clears them first. The first brush is the button shadow at eight tenths, so a channel of 160
  // becomes 128.
  const COLORREF shadow = ColorToRGB(clBtnShadow), face = ColorToRGB(clBtnFace);
  FFlatBrushes[0] = SolidBrushOf(static_cast<TColor>(
      RGB(GetRValue(shadow) * 8 / 10, GetGValue(shadow) * 8 / 10, GetBValue(shadow) * 8 / 10)));
  // Moves a channel 16 percent of the way to white. For 200 that is 55 * 16 / 100 = 8 in whole
  // numbers, giving 208; 255 stays 255.
  auto lift = [](int c) { return c + (255 - c) * 16 / 100; };
  FFlatBrushes[1] = SolidBrushOf(static_cast<TColor>(RGB(lift(GetRValue(face)), lift(GetGValue(face)), lift(GetBValue(face)))));
  FFlatBrushes[2] = SolidBrushOf(CalcLightColor(11, 9, 73));
  FFlatBrushes[3] = SolidBrushOf(CalcLightColor(14, 44, 40));
  FFlatBrushes[4] = SolidBrushOf(CalcLightColor(-2, 30, 72));
  // Without a theme colour the themed tool bar brush is the button face, not a raw colour index.
  if (FThemeClassesAvailable) FFlatBrushes[5] = CreateSolidBrush(ColorToRGB(GetThemedToolbarColor()));
  // The flag pairs one acquire with one release. RecalcColors comes through here again without
  // releasing, and must not acquire a second time.
  if (!FOffice11Acquired) {
    Office11ColorsAcquire();
    FOffice11Acquired = true;
  }
  FColorsCreated = true;
  RefreshBackgrounds();
}

// Nulls each handle as it deletes it, so a second call finds nothing to do. The Office11 colours
// are given back only if this manager holds them.
void TdxBarManager::FreeColors() {
  for (HBRUSH& brush : FFlatBrushes) {
    if (brush) DeleteObject(brush);
    brush = nullptr;
  }
  if (FOffice11Acquired) {
    Office11ColorsRelease();
    FOffice11Acquired = false;
  }
  FColorsCreated = false;
}

// Unlike FreeColors this keeps the hold on the Office11 colours and merely has them computed
// again. That has to happen before CreateColors, which makes the new brushes and triggers the
// repaint.
void TdxBarManager::RecalcColors() {
  for (HBRUSH& brush : FFlatBrushes) {
    if (brush) DeleteObject(brush);
    brush = nullptr;
  }
  Office11ColorsRecalc();
  CreateColors();
}

void TdxBarManager::FontChanged(TObject*) {
  // Tells a change made by the application from one the manager makes itself. Without the flag,
  // taking the system font would at once switch FUseSystemFont off again.
  if (!FSettingSystemFont) {
    FUseSystemFont = false;
    if (FScaled) {
      NONCLIENTMETRICS metrics{};
      // Windows checks this size field, so it must be filled in before the call.
      metrics.cbSize = sizeof(metrics);
      SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
      const TNotifyEvent handler = FFont->OnChange;
      // Setting the height would call this very method again, so the handler is taken off for that
      // one step and put back afterwards.
      FFont->OnChange = nullptr;
      FFont->SetHeight(metrics.lfMenuFont.lfHeight);
      FFont->OnChange = handler;
    }
  }
  // Runs for both kinds of change: the handle derived from the font has to follow before menus and
  // bars are told.
  MakeDerivedFont(FFont, FFontHandle, FScaled);
  ApplyFontToBars();
}

// Passes the manager's font on to its popup menus and bars. The menu list is copied because a menu
// may change it while reacting.
void TdxBarManager::ApplyFontToBars() {
  for (TdxBarPopupMenu* menu : std::vector<TdxBarPopupMenu*>(FPopupMenus)) menu->ManagerFontChanged();
  if (!FBars) return;
  for (int32_t i = 0; i < FBars->Count(); ++i) {
    TdxBar* bar = FBars->Items(i);
    // A bar with a font of its own keeps it, but is still told, so that it can refresh what
    // depends on the manager's font.
    if (bar->UseOwnFont()) {
      bar->FontChanged(nullptr);
      continue;
    }
    // Held just around the copy into the bar's font, and released for each bar before the next one
    // starts, even if the copy fails.
    bar->FFontLock = true;
    ScopeExit unlock([&] { bar->FFontLock = false; });
    bar->FFont->Assign(FFont);
  }
}

// Brings the Windows menu font into FFont. With FUseSystemFont set, name, style and height are
// taken; otherwise a scaled font takes the height alone and keeps its own face.
void TdxBarManager::TakeSystemFont() {
  NONCLIENTMETRICS metrics{};
  metrics.cbSize = sizeof(metrics);
  SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
  const LOGFONT& lf = metrics.lfMenuFont;
  // Keeps FontChanged, which the setters below set off, from treating these steps as the
  // application's own font choice.
  FSettingSystemFont = true;
  ScopeExit done([&] { FSettingSystemFont = false; });
  if (FUseSystemFont) {
    // An empty face name from the system leaves the present one in place.
    if (lf.lfFaceName[0]) FFont->SetName(lf.lfFaceName);
    // Starts from an empty set, so styles the old font had beyond bold and italic are dropped.
    TFontStyles styles;
    if (lf.lfWeight >= FW_BOLD) styles.Include(fsBold);
    if (lf.lfItalic) styles.Include(fsItalic);
    FFont->SetStyle(styles);
    FFont->SetHeight(lf.lfHeight);
    // The font may not have changed at all; the derived handle is made in any case.
    MakeDerivedFont(FFont, FFontHandle, FScaled);
  } else if (FScaled) {
    FFont->SetHeight(lf.lfHeight);
  }
}

// Has no equality check on purpose of effect: setting true again takes the menu font anew, for
// instance after the system settings changed. Setting false leaves the current font as it is.
void TdxBarManager::SetUseSystemFont(bool Value) {
  FUseSystemFont = Value;
  if (Value) TakeSystemFont();
}

// Copies into the manager's own font object. The change reaches FontChanged, which ends the use of
// the system font.
void TdxBarManager::SetFont(TFont* Value) { FFont->Assign(Value); }

void TdxBarManager::SetScaled(bool Value) {
  if (FScaled == Value) return;
  FScaled = Value;
  // Switching scaling on gives an own font the height of the menu font. The height it had is not
  // kept, so switching off again does not bring it back.
  if (Value && !FUseSystemFont) {
    NONCLIENTMETRICS metrics{};
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    FSettingSystemFont = true;
    ScopeExit done([&] { FSettingSystemFont = false; });
    FFont->SetHeight(metrics.lfMenuFont.lfHeight);
  }
}

// ---- setters ------------------------------------------------------------------------------------------------------

void TdxBarManager::SetAutoDockColor(bool Value) {
  if (FAutoDockColor == Value) return;
  FAutoDockColor = Value;
  for (TdxDockControl* dock : FDockControls) dock->UpdateColor();
}

void TdxBarManager::SetAutoHideEmptyBars(bool Value) {
  if (FAutoHideEmptyBars == Value) return;
  FAutoHideEmptyBars = Value;
  // The marks are read only while the rule is on, so they are cleared when it ends and cannot act
  // on old hidings if it is switched on later.
  if (!Value && FBars)
    for (int32_t i = 0; i < FBars->Count(); ++i) FBars->Items(i)->SetAutoHidden(false);
}

// This and the next four setters copy the contents into objects the manager already owns; the
// object passed in stays with the caller.
void TdxBarManager::SetBackgrounds(TdxBarBackgrounds* Value) { FBackgrounds->Assign(Value); }
void TdxBarManager::SetBars(TdxBars* Value) { FBars->Assign(Value); }
void TdxBarManager::SetCategories(TStrings* Value) { FCategories->Assign(Value); }
void TdxBarManager::SetPopupMenuLinks(TdxBarPopupMenuLinks* Value) { FPopupMenuLinks->Assign(Value); }
void TdxBarManager::SetHelpButtonGlyph(TBitmap* Value) { FHelpButtonGlyph->Assign(Value); }

// The customizing form is reached through optional hooks, so an unset hook simply means there is
// no button to refresh.
void TdxBarManager::HelpButtonGlyphChanged(TObject*) {
  if (const auto& hooks = BarCustomizingHooks(); hooks.RefreshHelpButton) hooks.RefreshHelpButton();
}

void TdxBarManager::SetShowHelpButton(bool Value) {
  if (FShowHelpButton == Value) return;
  FShowHelpButton = Value;
  if (const auto& hooks = BarCustomizingHooks(); hooks.RefreshHelpButton) hooks.RefreshHelpButton();
}

void TdxBarManager::RefreshCustomizingForm() {
  if (const auto& hooks = BarCustomizingHooks(); hooks.RefreshForm && GetBarCustomizingForm()) hooks.RefreshForm();
}
void TdxBarManager::SetLookAndFeel(TcxLookAndFeel* Value) { FLookAndFeel->Assign(Value); }

// Rebuilds the windows of this manager's bars. A rebuild may destroy other windows, so the loop
// runs over a copy and checks that each one is alive before asking it anything.
void TdxBarManager::RebuildAllBarWindows() {
  if (dxbar_detail::TBarUnitState* s = dxbar_detail::BarStateOrNull())
    for (TCustomdxBarControl* c : std::vector<TCustomdxBarControl*>(s->BarControls))
      if (IsBarControlAlive(c) && c->BarManager() == this) c->Rebuild();
}

void TdxBarManager::SetButtonArrowWidth(int32_t Value) {
  // A width below 2 is ignored without an error and the old one stays.
  if (Value < 2 || FButtonArrowWidth == Value) return;
  FButtonArrowWidth = Value;
  // The metrics must be new before the bars are rebuilt, because the rebuild lays the buttons out
  // with them.
  UpdateButtonMetrics();
  RebuildAllBarWindows();
}

void TdxBarManager::SetLargeButtonArrowWidth(int32_t Value) {
  if (Value < 2 || FLargeButtonArrowWidth == Value) return;
  FLargeButtonArrowWidth = Value;
  RebuildAllBarWindows();
}

// In automatic mode the form's colour is read at each call, so it is not copied into FDockColor.
TColor TdxBarManager::DockColor() const {
  return FAutoDockColor && FOwnerForm ? FOwnerForm->Color() : FDockColor;
}

// Choosing a colour ends automatic mode, even if the colour equals the stored one; otherwise
// DockColor would go on returning the form's colour.
void TdxBarManager::SetDockColor(TColor Value) {
  FDockColor = Value;
  FAutoDockColor = false;
  for (TdxDockControl* dock : FDockControls) dock->UpdateColor();
}

void TdxBarManager::SetFlatCloseButton(bool Value) {
  if (FFlatCloseButton == Value) return;
  FFlatCloseButton = Value;
  if (FMainMenuBar)
    if (TCustomdxBarControl* c = FMainMenuBar->GetControl()) {
      // The selection is dropped before the rebuild, so the bar does not carry a selected control
      // across it.
      c->SelectControl(nullptr);
      c->Rebuild();
    }
}

void TdxBarManager::SetShowCloseButton(bool Value) {
  if (FShowCloseButton == Value) return;
  FShowCloseButton = Value;
  if (FMainMenuBar)
    if (TCustomdxBarControl* c = FMainMenuBar->GetControl()) {
      c->SelectControl(nullptr);
      c->Rebuild();
    }
}

void TdxBarManager::SetHideFloatingBarsWhenInactive(bool Value) {
  if (FHideFloatingBarsWhenInactive == Value) return;
  FHideFloatingBarsWhenInactive = Value;
  // While loading, or without a window, just the value is stored, since there are no floating bars
  // to show or hide.
  if (IsLoading() || IsBeingDestroyed() || !FOwnerForm || !FOwnerForm->HandleAllocated()) return;
  // The rule runs again at once: bars that may show while the form is inactive show, and hide again when
  // they may not.
  if (Value && !FFormActive)
    ShowFloatingBars(false, false, nullptr);
  else
    ShowFloatingBars(true, false, nullptr);
}

void TdxBarManager::SetImageListBkColor(TColor Value) {
  if (FImageListBkColor == Value) return;
  FImageListBkColor = Value;
  RebuildAllBarWindows();
}

void TdxBarManager::SetLargeIcons(bool Value) {
  if (FLargeIcons == Value) return;
  FLargeIcons = Value;
  // Icon size decides glyph and button size, so the metrics come before the rebuild that uses
  // them.
  UpdateButtonMetrics();
  Modified();
  RefreshCustomizingForm();
  RebuildAllBarWindows();
}

void TdxBarManager::SetUseLargeImagesForLargeIcons(bool Value) {
  if (FUseLargeImagesForLargeIcons == Value) return;
  FUseLargeImagesForLargeIcons = Value;
  UpdateButtonMetrics();
  Modified();
  RefreshCustomizingForm();
  RebuildAllBarWindows();
}

void TdxBarManager::SetMakeDisabledImagesFaded(bool Value) {
  if (FMakeDisabledImagesFaded == Value) return;
  FMakeDisabledImagesFaded = Value;
  RebuildAllBarWindows();
}

void TdxBarManager::SetMenuAnimations(TdxBarMenuAnimations Value) {
  if (FMenuAnimations == Value) return;
  FMenuAnimations = Value;
  Modified();
  RefreshCustomizingForm();
}

void TdxBarManager::SetMenusShowRecentItemsFirst(bool Value) {
  if (FMenusShowRecentItemsFirst == Value) return;
  FMenusShowRecentItemsFirst = Value;
  Modified();
  RefreshCustomizingForm();
}

void TdxBarManager::UpdateInitialUseCount() {
  // Must be handled apart: the share would be 0 and the search below would never reach one whole
  // use.
  if (FMostRecentItemsPercents == 100) {
    FInitialUseCount = 0;
    return;
  }
  // The smallest n for which n percent of the rarely used share is at least one whole use.
  const int32_t share = 100 - FMostRecentItemsPercents;
  // With the default of 95 the share is 5: 19 * 5 / 100 is 0 in whole numbers and 20 * 5 / 100 is
  // 1, so the count is 20. With 0 percent the share is 100 and the count is 1.
  int32_t n = 1;
  while (n * share / 100 <= 0) ++n;
  FInitialUseCount = n;
}

void TdxBarManager::SetMostRecentItemsPercents(int32_t Value) {
  // Clamped before the cast to a byte, so 300 becomes 100 instead of wrapping, and the share in
  // UpdateInitialUseCount cannot turn negative.
  Value = std::clamp(Value, 0, 100);
  FMostRecentItemsPercents = static_cast<uint8_t>(Value);
  UpdateInitialUseCount();
}

void TdxBarManager::SetNotDocking(TdxBarDockingStyles Value) {
  if (FNotDocking == Value) return;
  FNotDocking = Value;
  StyleChanged();
}

void TdxBarManager::SetShowFullMenusAfterDelay(bool Value) {
  if (FShowFullMenusAfterDelay == Value) return;
  FShowFullMenusAfterDelay = Value;
  Modified();
  RefreshCustomizingForm();
}

void TdxBarManager::SetShowHint(bool Value) {
  if (FShowHint == Value) return;
  FShowHint = Value;
  Modified();
  RefreshCustomizingForm();
}

void TdxBarManager::SetShowShortCutInHint(bool Value) {
  if (FShowShortCutInHint == Value) return;
  FShowShortCutInHint = Value;
  Modified();
  RefreshCustomizingForm();
}

void TdxBarManager::SetStyle(TdxBarManagerStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  StyleChanged();
}

void TdxBarManager::SetSunkenBorder(bool Value) {
  if (FSunkenBorder == Value) return;
  FSunkenBorder = Value;
  for (TdxDockControl* dock : FDockControls) dock->RecreateFrames();
}

void TdxBarManager::SetWaitForDockingTime(int32_t Value) {
  // A negative time is ignored and the old one stays; zero is accepted.
  if (Value >= 0) FWaitForDockingTime = Value;
}

// ---- image lists -----------------------------------------------------------------------------------------------

void TdxBarManager::SetImageList(int32_t AIndex, TCustomImageList* Value) {
  // Setting the same list again must not register the change link twice.
  if (FImages[AIndex] == Value) return;
  if (FImages[AIndex]) FImages[AIndex]->UnRegisterChanges(FImageChangeLinks[AIndex]);
  FImages[AIndex] = Value;
  if (Value) {
    Value->RegisterChanges(FImageChangeLinks[AIndex]);
    // The list belongs to somebody else. Notification answers its death by calling this method
    // with null, so FImages holds no dead pointer.
    Value->FreeNotification(this);
  }
  // Slot 1 bears on the button size through UpdateButtonMetrics, so the sizes are brought up to
  // date before the glyphs.
  if (AIndex == 1) UpdateButtonMetrics();
  RefreshItemGlyphs(AIndex);
}

void TdxBarManager::ImageListChanged(TObject* Sender) {
  for (int i = 0; i < 5; ++i)
    if (Sender == FImageChangeLinks[i]) {
      // The first list reports changes while it is itself being read; refreshing on each of them
      // would be wasted work.
      if (i == 0 && FImages[0] && FImages[0]->ComponentState().Contains(csLoading)) return;
      RefreshItemGlyphs(i);
    }
}

// Tells the items that can be affected by one list that their glyph changed. The update lock
// gathers the rebuilds of many items into one, and the copy protects the loop against changes to
// FItems.
void TdxBarManager::RefreshItemGlyphs(int32_t AListIndex) {
  if (IsLoading() || IsBeingDestroyed()) return;
  const bool oldLock = FLockUpdate;
  SetUpdateLock(true);
  ScopeExit restore([&] { SetUpdateLock(oldLock); });
  for (TdxBarItem* item : std::vector<TdxBarItem*>(FItems)) {
    // Lists 1 and 4 matter only while large icons are shown. In each case an item with a negative
    // image index uses no list and is skipped.
    const bool usesList = (AListIndex == 0 || AListIndex == 3) ? item->ImageIndex() >= 0
                          : (AListIndex == 1 || AListIndex == 4) ? FLargeIcons && item->ImageIndex() >= 0
                                                                 : item->ImageIndex() >= 0;
    if (usesList) item->GlyphChanged();
  }
}

// ---- update lock, modified, selection ----------------------------------------------------------------------------

void TdxBarManager::SetUpdateLock(bool Value) {
  // The lock is a flag, not a count. Callers save FLockUpdate and put it back, so an inner lock
  // that began as true ends as true and changes nothing, and the outermost caller does the real
  // unlocking.
  if (FLockUpdate == Value) return;
  FLockUpdate = Value;
  for (TdxDockControl* dock : FDockControls)
    if (dock->Visible() && dock->HandleAllocated()) SendMessage(dock->Handle(), WM_SETREDRAW, Value ? 0 : 1, 0);
  // The bars hold their rebuilds meanwhile: a docked bar's lock is set directly (its dock lays it out when
  // the lock ends), a floating bar's through its own lock, which rebuilds it when the lock ends.
  std::vector<TdxBar*> docked;
  if (FBars)
    for (int32_t i = 0; i < FBars->Count(); ++i) {
      TdxBar* bar = FBars->Items(i);
      if (bar->GetDockingStyle() == dsNone) {
        bar->SetRebuildLocked(Value);
      } else if (Value) {
        // Counted, because a bar can be locked for other reasons too; the matching decrease must
        // not end such a lock.
        ++bar->FRebuildLock;
      } else if (bar->FRebuildLock > 0 && --bar->FRebuildLock == 0 && bar->FRebuildPending) {
        // Just noted for now: the docks have to lay out and repaint first, and that may already
        // settle the rebuild.
        docked.push_back(bar);
      }
    }
  if (Value) return;
  for (TdxDockControl* dock : std::vector<TdxDockControl*>(FDockControls))
    if (dock->Visible() && dock->HandleAllocated()) {
      // Layout comes first, so that frame and contents are painted once, in their final places.
      dock->UpdateLayout();
      SendMessage(dock->Handle(), WM_NCPAINT, 1, 0);
      dock->Invalidate();
    }
  if (dxbar_detail::TBarUnitState* s = dxbar_detail::BarStateOrNull())
    for (TCustomdxBarControl* c : std::vector<TCustomdxBarControl*>(s->BarControls))
      if (IsBarControlAlive(c) && c->BarManager() == this && c->DockControl() && c->HandleAllocated()) {
        // Moves and sizes nothing; SWP_FRAMECHANGED alone makes Windows work out the frame again,
        // after drawing was off.
        SetWindowPos(c->Handle(), nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        c->Invalidate();
      }
  // A docked bar whose window was to be rebuilt while locked is rebuilt now.
  auto isBar = [this](TdxBar* ABar) {
    // Layouts and rebuilds may have removed a bar noted earlier. Its pointer is compared with the
    // present bars before anything is read through it.
    for (int32_t i = 0; FBars && i < FBars->Count(); ++i)
      if (FBars->Items(i) == ABar) return true;
    return false;
  };
  for (TdxBar* bar : docked)
    if (isBar(bar) && bar->FRebuildPending) {
      // Cleared before the rebuild, so that a new request raised during it is not wiped out
      // afterwards.
      bar->FRebuildPending = false;
      bar->RebuildWindow();
    }
}

// Counts changes made in the designer. Those that come from construction, loading, teardown or the
// final layout in Loaded are not edits and are filtered out, so opening a form does not mark it as
// changed.
void TdxBarManager::Modified() {
  if (!FReady || IsLoading() || IsBeingDestroyed()) return;
  if (!FDesigning || FLoadedInProgress) return;
  // An image list that is still loading causes changes of its own, which are not edits either.
  for (TCustomImageList* list : FImages)
    if (list && list->ComponentState().Contains(csLoading)) return;
  ++FDesignerModifiedCount;
}

void TdxBarManager::SetSelectedControl(TdxBarItemControl* Control) {
  if (FSelectedControl == Control) return;
  TdxBarItemControl* old = FSelectedControl;
  TCustomdxBarControl* oldWindow = old ? old->Parent() : nullptr;
  // Sub-menus stay open while the selection moves within one bar window; they close when it leaves
  // for another window or for nothing.
  if (IsCustomizing() && old && oldWindow && (!Control || Control->Parent() != oldWindow)) {
    oldWindow->CloseSubMenus();
    // The sub-menu editor of the old selection's sub-item goes with the selection, unless the selection
    // moves into the menu the editor shows (or a menu opened from it).
    const TdxBarCustomizingHooks& hooks = BarCustomizingHooks();
    TdxBarItemLinks* edited = hooks.SubMenuEditorLinks ? hooks.SubMenuEditorLinks() : nullptr;
    TdxBarItem* item = old->Item();
    if (edited && !FItemDragging && item && item->SubItemLinks() == edited && hooks.FreeSubMenuEditor) {
      TCustomdxBarControl* menu = edited->BarControl();
      TCustomdxBarControl* target = Control ? Control->Parent() : nullptr;
      // The target may be the edited menu itself or one opened from it. In both cases freeing the
      // editor would destroy the window the selection is moving into.
      const bool intoEditor = menu && target && (target == menu || menu->IsAncestorOf(target));
      if (!intoEditor) hooks.FreeSubMenuEditor();
    }
  }
  // Set before the repaint, so that painting code that asks the manager sees the new selection.
  FSelectedControl = Control;
  // While an item is dragged the old control keeps the insertion mark drawn over it.
  if (old && !FItemDragging) old->Repaint();
  if (FDesigning && Control && !FItemDragging) DesignerSelect(Control->Item());
}

void TdxBarManager::CloseActiveMenus() {
  if (TCustomdxBarControl* active = GetActiveBarControl()) active->CloseAll();
}

// Picks the window that takes the mouse during a drag: the customizing form if it is open and has
// a handle, else the owner form.
TWinControl* TdxBarManager::GetDragOwnerWindow() {
  if (IsCustomizing())
    if (TCustomForm* form = GetBarCustomizingForm(); form && form->HandleAllocated()) return form;
  // The platform's application has no window of its own: the owner form takes the capture.
  return FOwnerForm;
}

// MDI support is plugged in through hooks; without them the answer is null, as if no child were
// active.
HWND TdxBarManager::GetActiveMDIChild() {
  dxbar_detail::TBarUnitState* s = dxbar_detail::BarStateOrNull();
  return s && s->MDIHooks.ActiveChild ? s->MDIHooks.ActiveChild(this) : nullptr;
}

void TdxBarManager::CheckActiveMDIChild() {
  if (dxbar_detail::TBarUnitState* s = dxbar_detail::BarStateOrNull(); s && s->MDIHooks.CheckActiveChild)
    s->MDIHooks.CheckActiveChild(this);
}

// ---- the form designer's stand-in -------------------------------------------------------------------------------

void TdxBarManager::DesignerSelect(TPersistent* AObject) {
  if (FDesigning) FDesignerSelection = AObject;
}

void TdxBarManager::DesignerEditEvent(TComponent* AComponent) {
  if (FDesigning) FDesignerEvent = AComponent;
}

// Tries numbers from 1 against all components of the form: for the base Bar with Bar1 present the
// result is Bar2. Without a form the first number is taken.
String TdxBarManager::DesignerUniqueName(const String& ABaseName) const {
  TComponent* root = FOwnerForm;
  for (int32_t n = 1;; ++n) {
    const String name = ABaseName + IntToStr(n);
    if (!root || !root->FindComponent(name)) return name;
  }
}

// ---- events -----------------------------------------------------------------------------------------------------

void TdxBarManager::DoClickItem(TdxBarItem* ClickedItem) {
  if (OnClickItem) OnClickItem(this, ClickedItem);
}

// Decides in three steps. The bar's own NotDocking refuses first; with no dock, or an implicit
// one, the manager's NotDocking decides; an explicit dock decides for itself and the manager's set
// is not asked.
bool TdxBarManager::CanDock(TdxBar* ABar, TdxBarDockingStyle AStyle, TdxDockControl* ADockControl) {
  bool result;
  if (ABar->NotDocking().Contains(AStyle))
    result = false;
  else if (!ADockControl || ADockControl->IsImplicit())
    result = !FNotDocking.Contains(AStyle);
  else
    result = ADockControl->CanDockBar(ABar);
  // The handler is called with the answer so far, refusals included, before the result is
  // returned.
  if (OnDocking) OnDocking(ABar, AStyle, ADockControl, result);
  return result;
}

void TdxBarManager::DoBarAfterReset(TdxBar* ABar) {
  if (OnBarAfterReset) OnBarAfterReset(this, ABar);
}
void TdxBarManager::DoBarBeforeReset(TdxBar* ABar) {
  if (OnBarBeforeReset) OnBarBeforeReset(this, ABar);
}
void TdxBarManager::DoBarClose(TdxBar* ABar) {
  if (OnBarClose) OnBarClose(this, ABar);
}
void TdxBarManager::DoBarDockingStyleChange(TdxBar* ABar) {
  // While a layout is being restored, docking changes are neither reported nor counted as edits.
  if (FBars && FBars->RestoringLayout()) return;
  if (OnBarDockingStyleChange) OnBarDockingStyleChange(this, ABar);
  Modified();
}
void TdxBarManager::DoCloseButtonClick() {
  if (OnCloseButtonClick) OnCloseButtonClick(this);
}
void TdxBarManager::DoHelpButtonClick() {
  if (OnHelpButtonClick) OnHelpButtonClick(this);
}
void TdxBarManager::DoShowCustomizingPopup(TdxBarItemLinks* PopupItemLinks) {
  if (OnShowCustomizingPopup) OnShowCustomizingPopup(this, PopupItemLinks);
}
void TdxBarManager::DoShowToolbarsPopup(TdxBarItemLinks* PopupItemLinks) {
  if (OnShowToolbarsPopup) OnShowToolbarsPopup(this, PopupItemLinks);
}

// ---- streaming -------------------------------------------------------------------------------------------------

void TdxBarManager::DefineProperties(TFiler* Filer) {
  TComponent::DefineProperties(Filer);
  // The final true means the sizes are written in every case, whatever their values.
  Filer->DefineProperty("DockControlHeights", TReaderProc(this, &TdxBarManager::ReadDockControlHeights),
                        TWriterProc(this, &TdxBarManager::WriteDockControlHeights), true);
}

// Reads what WriteDockControlHeights wrote. A list of 0, 0, 52, 0 gives the top dock a height of
// 52. The sizes are kept in FStoredDockSizes as well, so they are not lost if a dock does not
// exist yet.
void TdxBarManager::ReadDockControlHeights(TReader* Reader) {
  Reader->ReadListBegin();
  // Left width, right width, top height, bottom height; more values than four are skipped.
  static constexpr TdxBarDockingStyle kOrder[4] = {dsLeft, dsRight, dsTop, dsBottom};
  for (int i = 0; !Reader->EndOfList(); ++i) {
    // Read before any test, since the reader has to move past a value even if it is then ignored.
    // A negative value still uses up its place in the order.
    const int32_t size = Reader->ReadInteger();
    if (i >= 4 || size < 0) continue;
    FStoredDockSizes[i] = size;
    if (TdxDockControl* dock = FBars ? FBars->DockControls(kOrder[i]) : nullptr) {
      if (kOrder[i] == dsLeft || kOrder[i] == dsRight)
        dock->SetWidth(size);
      else
        dock->SetHeight(size);
    }
  }
  FStoredDockSizesRead = true;
  Reader->ReadListEnd();
}

void TdxBarManager::WriteDockControlHeights(TWriter* Writer) {
  Writer->WriteListBegin();
  // The order must stay the same as kOrder in the reading method. A missing dock writes 0 so that
  // the later values keep their places.
  for (TdxBarDockingStyle style : {dsLeft, dsRight, dsTop, dsBottom}) {
    TdxDockControl* dock = FBars ? FBars->DockControls(style) : nullptr;
    Writer->WriteInteger(!dock ? 0 : (style == dsLeft || style == dsRight) ? dock->Width() : dock->Height());
  }
  Writer->WriteListEnd();
}

// Hands out the items and groups owned by the root being written. Items with a negative category
// are left out, and the copies guard against lists that change during the callbacks.
void TdxBarManager::GetChildren(TGetChildProc Proc, TComponent* Root) {
  for (TdxBarItem* item : std::vector<TdxBarItem*>(FItems))
    if (item->Owner() == Root && item->Category() >= 0) Proc(item);
  for (TdxBarGroup* group : std::vector<TdxBarGroup*>(FGroups))
    if (group->Owner() == Root) Proc(group);
}

void TdxBarManager::ReadState(TReader* Reader) {
  // Counts the passes over the form data; CanReset depends on there having been exactly one.
  ++FReadStateCount;
  TComponent::ReadState(Reader);
}

void TdxBarManager::SetName(const String& NewName) {
  // Taken before the base class changes it, as the old name is the prefix searched for below.
  const String oldName = Name();
  TComponent::SetName(NewName);
  if (!FDesigning || oldName.empty() || SameText(oldName, NewName) || !Owner()) return;
  for (int32_t i = 0; i < Owner()->ComponentCount(); ++i) {
    auto* item = dynamic_cast<TdxBarItem*>(Owner()->Components(i));
    // Only names that begin with the manager's old name, ignoring case, and go on after it are
    // changed. Renaming dxBarManager1 to Main turns dxBarManager1Open into MainOpen.
    if (!item || item->Name().size() <= oldName.size() || !SameText(item->Name().substr(0, oldName.size()), oldName))
      continue;
    try {
      item->SetName(NewName + item->Name().substr(oldName.size()));
    } catch (const EComponentError&) {
      // A clash with another component's name: the item keeps its old name.
    }
  }
}

// Brings the state read from the form to life in a fixed order: items, bars, saved layout,
// category visibility, then the docks. Each later stage builds on the ones before it.
void TdxBarManager::Loaded() {
  TComponent::Loaded();
  if (FLockUpdate) return;
  // While this is set, DoBarDockingStyleChange stays silent, so putting bars in place raises no
  // events.
  FBars->SetRestoringLayout(true);
  {
    ScopeExit restoring([&] { FBars->SetRestoringLayout(false); });
    for (TdxBarItem* item : std::vector<TdxBarItem*>(FItems)) {
      // Applying one item's state may remove another, so entries of the copy are checked before
      // they are used.
      if (IndexOfItem(item) < 0) continue;
      if (TdxBarItemLinks* links = item->SubItemLinks()) links->ApplyLoadedState(true);
      if (item->FVisible != item->FLoadedVisible) {
        // The field is set directly and VisibleChanged called once, so items already in the loaded
        // state cause no work.
        item->FVisible = item->FLoadedVisible;
        item->VisibleChanged();
      }
    }
    for (int32_t i = 0; i < FBars->Count(); ++i) {
      TdxBar* bar = FBars->Items(i);
      bar->SetLoadedFromForm(true);
      bar->ItemLinks()->ApplyLoadedState(true);
      // Docking comes before visibility, so that a bar shows where it belongs and not somewhere
      // else first.
      bar->ApplyPendingDocking();
      bar->ApplyPendingVisible();
    }
  }
  // Runs after the form's own layout because a saved layout replaces it. If both stores are on,
  // the ini file is read last. The designer and a design copy must keep the form's layout, so they
  // skip this.
  if (!FDesigning && !BarState().ReadingDesignCopy) {
    if (FStoreInRegistry) LoadFromRegistry(FRegistryPath);
    if (FStoreInIniFile) LoadFromIniFile(FIniFileName);
  }
  for (int32_t i = 0; i < FCategories->Count(); ++i)
    if (TdxBarCategoryData* data = FCategories->Data(i); data && data->PendingSet) {
      // Cleared first, then the value is applied through the normal setter, which now acts at once
      // because loading is over.
      data->PendingSet = false;
      SetCategoryItemsVisible(i, data->PendingItemsVisible);
    }
  // Keeps Modified from counting what the first layout changes.
  FLoadedInProgress = true;
  ScopeExit done([&] { FLoadedInProgress = false; });
  for (TdxDockControl* dock : std::vector<TdxDockControl*>(FDockControls)) dock->UpdateLayout();
}

void TdxBarManager::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // One list may serve several slots, so the loop goes through all five.
  for (int i = 0; i < 5; ++i)
    if (AComponent == FImages[i]) SetImageList(i, nullptr);
  // The links are null during part of the manager's life, and other components can be removed at
  // such times.
  if (FPopupMenuLinks)
    for (int32_t i = 0; i < FPopupMenuLinks->Count(); ++i) {
      TdxBarPopupMenuLink* link = FPopupMenuLinks->Items(i);
      if (link->FControl == AComponent) link->FControl = nullptr;
      if (link->FPopupMenu == AComponent) link->FPopupMenu = nullptr;
    }
  // Only docks registered here are handled; docks of another manager send notifications too.
  if (auto* dock = dynamic_cast<TdxDockControl*>(AComponent);
      dock && std::find(FDockControls.begin(), FDockControls.end(), dock) != FDockControls.end())
    RemoveDockControl(dock);
}

// ---- the design copy -------------------------------------------------------------------------------------------

namespace {

// A line "OnSomething = Handler" of a form's text: the copy has no handlers to bind. "OneOnRow = True" and
// other properties that merely begin with the letters stay.
bool IsEventAssignment(const String& ALine) {
  // The capital after the two letters decides: OnClick is taken as an event, while in OneOnRow the
  // third character is a small e and the line is kept. Leading blanks are dropped, so nesting does
  // not matter.
  const String line = TrimLeft(ALine);
  return line.size() > 2 && line.compare(0, 2, "On") == 0 && line[2] >= 'A' && line[2] <= 'Z';
}

}  // namespace

// Builds a second, fresh manager from the form's resource text, holding the state as designed.
// Just the manager's own block is cut out and wrapped in a small form, so nothing else of the real
// form is created. The caller owns the returned form; null means that there is no owner form, no
// resource or no matching block.
TCustomForm* TdxBarManager::LoadDesignCopy() {
  if (!FOwnerForm) return nullptr;
  const String resourceName = FOwnerForm->ClassName();
  if (!FormResourceExists(resourceName)) return nullptr;
  PushHourglassCursor();
  // Puts the cursor back on every way out, the early returns and exceptions included.
  ScopeExit cursor([] { PopHourglassCursor(); });
  TStringList lines;
  lines.SetText(FormResourceText(resourceName));
  std::vector<String> sizeLines;
  // Collects up to two size lines of the form itself, starting after its header, to give the small
  // form the same dimensions for docks to lay out in.
  for (int32_t i = 1; i < lines.Count() && sizeLines.size() < 2; ++i) {
    const String line = lines.Strings(i);
    // Cuts off the two blanks that indent the form's own properties. A control's line is indented
    // further, so its rest still begins with a blank and matches no key.
    const String tail = line.size() > 2 ? line.substr(2) : String();
    for (const char* key : {"Width =", "Height =", "ClientWidth =", "ClientHeight ="})
      if (tail.rfind(key, 0) == 0) {
        sizeLines.push_back(line);
        break;
      }
  }
  // The block is found by its exact header, for example object Bars: TdxBarManager. One introduced
  // by another word does not match, and the method then returns null.
  const String header = "object " + Name() + ": " + ClassName();
  int32_t first = -1;
  for (int32_t i = 5; i < lines.Count(); ++i)
    if (Trim(lines.Strings(i)) == header) {
      first = i;
      break;
    }
  if (first < 0) return nullptr;
  const String line0 = lines.Strings(first);
  // The first letter o is the start of object, so the part before it is the indentation. With two
  // blanks the marker is two blanks and end; the ends of nested objects are indented further and
  // do not stop the copy.
  const String endMarker = line0.substr(0, line0.find('o')) + "end";
  String text = "object TempForm: TdxBarTempForm\r\n";
  for (const String& s : sizeLines) text += s + "\r\n";
  for (int32_t i = first; i < lines.Count(); ++i) {
    const String line = lines.Strings(i);
    // Handlers are methods of the real form and cannot be found on the small one, so their lines
    // are left out. The closing end is still copied before the loop stops.
    if (!IsEventAssignment(line)) text += line + "\r\n";
    if (line == endMarker) break;
  }
  text += "end\r\n";
  auto* form = New<TForm>(nullptr, 0);
  auto& state = BarState();
  // Tells Loaded of the copy not to read the registry or the ini file. It is shared state, so it
  // must be lowered on success and on failure alike.
  state.ReadingDesignCopy = true;
  try {
    ReadComponentFromText(text, form);
  } catch (...) {
    state.ReadingDesignCopy = false;
    // Nobody else holds the form yet, so it is freed here before the error goes on.
    form->Free();
    throw;
  }
  state.ReadingDesignCopy = false;
  // Cuts the copy off from the stores of the live manager, whose registry path and file name it
  // has read from the same text.
  if (auto* copy = dynamic_cast<TdxBarManager*>(form->FindComponent(Name()))) {
    copy->SetStoreInIniFile(false);
    copy->SetStoreInRegistry(false);
  }
  return form;
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TdxBarManager)

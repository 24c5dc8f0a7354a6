/*
 * Implements the state of buttons, sub-items, container items and list items, and passes changes
 * on to the controls of their links or has the bars rebuilt. A button keeps its check group
 * consistent and opens its popup menu as part of the bar's menu chain. Container and list items
 * have no fixed line of their own: AddListedItemLinks first calls GetData, which may let the
 * application refill the contents, and then inserts one link per line into the caller's list.
 * RemoveListedItemLinks takes such a run out again. FStale and FDataSupplied, shared by the
 * container classes, decide when old lines are dropped and which content changes are announced.
 */
#include "ui/barcontrols/dxBarItems.h"

#include <algorithm>

#include "forms/ActnList.h"
#include "forms/Forms.h"
#include "forms/Graphics.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "ui/barcontrols/dxBarSubMenu.h"
#include "ui/bars/dxBarCommon.h"

// ---- TdxBarButton --------------------------------------------------------------------------------------------

RTL_PUBLISHED(TdxBarButton) {
  using C = TdxBarButton;
  prop("AllowAllUp", &C::AllowAllUp, &C::SetAllowAllUp).Default(false);
  prop("ButtonStyle", &C::ButtonStyle, &C::SetButtonStyle).Default(bsDefault);
  prop("CloseSubMenuOnClick", &C::CloseSubMenuOnClick, &C::SetCloseSubMenuOnClick).Default(true);
  prop("Down", &C::Down, &C::SetDown).Default(false).Stored(&C::IsDownStored);
  prop("DropDownEnabled", &C::DropDownEnabled, &C::SetDropDownEnabled).Default(true);
  prop("DropDownMenu", &C::DropDownMenu, &C::SetDropDownMenu);
  prop("GroupIndex", &C::GroupIndex, &C::SetGroupIndex).Default(0);
  prop("Lowered", &C::Lowered, &C::SetLowered).Default(false);
  prop("PaintStyle", &C::PaintStyle, &C::SetPaintStyle).Default(TdxBarPaintStyle::psStandard);
  prop("Glyph", &C::Glyph, &C::SetGlyph);
  prop<int32_t>("ImageIndex", &C::ImageIndex, [](C& c, int32_t v) { c.SetImageIndex(v); }).Default(-1);
  prop<uint16_t>("ShortCut", &C::ShortCut, &C::SetShortCut)
      .Type(TypeInfoAlias("TShortCut", TypeInfo<uint16_t>()))
      .Default(0);
  prop("UnclickAfterDoing", &C::UnclickAfterDoing, &C::SetUnclickAfterDoing).Default(true);
  event("OnClick", [](C& c) { return c.OnClick; }, [](C& c, const TNotifyEvent& e) { c.OnClick = e; });
}

TdxBarButton::TdxBarButton(TComponent* AOwner) : TdxBarItem(AOwner) { SetUnclickAfterDoing(true); }

// While an action link drives the checked state, the action is its source, so Down is left out of
// the form's stream.
bool TdxBarButton::IsDownStored() const { return !(ActionLink() && ActionLink()->IsCheckedLinked()); }

// Compares group numbers without treating 0 specially, although 0 means no group; SetDown
// therefore tests for 0 before it relies on the result.
TdxBarButton* TdxBarButton::FindPressedPartner() const {
  if (!BarManager()) return nullptr;
  for (int32_t i = 0; i < BarManager()->GetItemCount(); ++i) {
    auto* b = dynamic_cast<TdxBarButton*>(BarManager()->GetItem(i));
    if (b && b != this && b->FButtonStyle == bsChecked && b->FGroupIndex == FGroupIndex && b->FDown) return b;
  }
  return nullptr;
}

bool TdxBarButton::AnotherOfGroupDown() const { return FindPressedPartner() != nullptr; }

// Pressing a grouped button releases the one pressed before. With A down in group 1,
// B.SetDown(true) finds A as partner, sets B down, and then calls A.SetDown(false). That call
// passes the last-pressed test because it already finds B down, so FDown must change before the
// partner is released.
void TdxBarButton::SetDown(bool Value) {
  if (FDown == Value || (Value && FButtonStyle != bsChecked)) return;
  TdxBarButton* partner = nullptr;
  if (!IsLoading() && FButtonStyle == bsChecked && FGroupIndex != 0) {
    if (Value)
      partner = FindPressedPartner();
    else if (!FAllowAllUp && !AnotherOfGroupDown())
      return;  // the last pressed button of a group stays pressed
  }
  FDown = Value;
  if (IsLoading()) return;
  DownChanged();
  if (partner) partner->SetDown(false);
}

// Lets the button up without the group test of SetDown, so even the last pressed button of a group
// can be released when its style or group changes.
void TdxBarButton::Release() {
  if (!FDown) return;
  FDown = false;
  if (!IsLoading()) DownChanged();
}

// The setting belongs to the whole group, so it is copied to each button with the same number. The
// fields are written directly, as calling the setter would make the buttons call each other
// without end.
void TdxBarButton::SetAllowAllUp(bool Value) {
  FAllowAllUp = Value;
  if (FGroupIndex == 0 || !BarManager()) return;
  for (int32_t i = 0; i < BarManager()->GetItemCount(); ++i)
    if (auto* b = dynamic_cast<TdxBarButton*>(BarManager()->GetItem(i)); b && b->FGroupIndex == FGroupIndex)
      b->FAllowAllUp = Value;
}

void TdxBarButton::SetButtonStyle(TdxBarButtonStyle Value) {
  if (FButtonStyle == Value) return;
  FButtonStyle = Value;
  Release();
  // Only checked buttons can be in a group, a rule SetGroupIndex keeps from its side by turning
  // the number into 0 for other styles.
  if (Value != bsChecked) FGroupIndex = 0;
  if (!IsLoading()) ButtonStyleChanged();
}

void TdxBarButton::SetGroupIndex(int32_t Value) {
  if (FButtonStyle != bsChecked) Value = 0;
  if (FGroupIndex == Value) return;
  FGroupIndex = Value;
  // A pressed button enters its new group released, so it cannot become a second pressed button
  // there.
  if (!IsLoading()) Release();
}

void TdxBarButton::SetLowered(bool Value) {
  if (FLowered == Value) return;
  FLowered = Value;
  RebuildBars();
}

void TdxBarButton::SetDropDownEnabled(bool Value) {
  if (FDropDownEnabled == Value) return;
  FDropDownEnabled = Value;
  DropDownEnabledChanged();
}

void TdxBarButton::SetPaintStyle(TdxBarPaintStyle Value) {
  if (FPaintStyle == Value) return;
  FPaintStyle = Value;
  PaintStyleChanged();
}

void TdxBarButton::SetDropDownMenu(TdxBarPopupMenu* Value) {
  if (FDropDownMenu == Value) return;
  if (FDropDownMenu) FDropDownMenu->RemoveFreeNotification(this);
  FDropDownMenu = Value;
  // The free notification makes Notification clear the pointer when the menu is destroyed first;
  // DropDown also relies on this to notice a menu freed while it was open.
  if (Value) Value->FreeNotification(this);
}

void TdxBarButton::Notification(TComponent* AComponent, TOperation Operation) {
  TdxBarItem::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDropDownMenu) FDropDownMenu = nullptr;
}

void TdxBarButton::ButtonStyleChanged() { NotifyLinkControls(&TdxBarItemControl::ButtonStyleChanged); }
void TdxBarButton::DownChanged() { NotifyLinkControls(&TdxBarItemControl::DownChanged); }
void TdxBarButton::DropDownEnabledChanged() { NotifyLinkControls(&TdxBarItemControl::DropDownEnabledChanged); }

void TdxBarButton::PaintStyleChanged() {
  for (int32_t i = 0; i < LinkCount(); ++i) {
    TdxBarItemLink* link = Links(i);
    // A link with a paint style of its own does not follow the item's, so its control has nothing
    // to update.
    if (!link->UserDefine().Contains(udPaintStyle) && link->Control()) link->Control()->PaintStyleChanged();
  }
}

// Opens the menu at the screen point X, Y. The work has three stages: describe the button's place
// to the menu, pop the menu up, then tie the new window to the control and the bar. Without a
// control the last stage is skipped.
void TdxBarButton::DropDown(TdxBarItemControl* AControl, int32_t X, int32_t Y, bool AByMouse) {
  TdxBarPopupMenu* menu = FDropDownMenu;
  if (!menu) return;
  TCustomdxBarControl* bar = AControl ? AControl->Parent() : nullptr;
  // Where the bar asks for it the menu hangs from the button's rectangle: the two are drawn joined and
  // cast one shadow. The button's extent across the bar is how far the menu jumps to the button's other
  // side when it does not fit the screen.
  RECT exclude{};
  int32_t ownerWidth = 0, ownerHeight = 0;
  if (bar && bar->HandleAllocated()) {
    const RECT r = bar->GetItemRect(AControl);
    if (AControl->UsesOwnerRect()) {
      const POINT tl = bar->ClientToScreen(POINT{r.left, r.top});
      exclude = RECT{tl.x, tl.y, tl.x + (r.right - r.left), tl.y + (r.bottom - r.top)};
    }
    // Only one extent is passed and the other stays 0. A 60 by 22 button gives ownerHeight 22 on a
    // horizontal bar, but ownerWidth 60 in a menu or on a vertical bar, where the menu opens
    // sideways.
    if (bar->IsMenuLike() || IsVerticalToolbar(bar))
      ownerWidth = r.right - r.left;
    else
      ownerHeight = r.bottom - r.top;
  }
  {
    // The menu does not run a loop of its own: the bar's menu chain and the hooks drive it.
    menu->SetDropDown(true);
    // The dropping control is set just for the PopupEx call; the guard resets it and the drop-down
    // flag even when the call throws.
    menu->SetDroppingControl(bar);
    ScopeExit clear([&] {
      if (FDropDownMenu != menu) return;  // freed meanwhile
      menu->SetDropDown(false);
      menu->SetDroppingControl(nullptr);
    });
    menu->PopupEx(X, Y, IsRectEmpty(&exclude) ? nullptr : &exclude, AControl && AControl->PressedByMouse, ownerHeight,
                  ownerWidth);
  }
  // Popping up runs application handlers that may free the menu, the bar or the control. Each is
  // therefore checked again before use, and the bar must be known to be alive before it is asked
  // about the control.
  if (FDropDownMenu != menu || !AControl || !bar || !IsBarControlAlive(bar) || !bar->OwnsControl(AControl)) return;
  TdxBarSubMenuControl* window = AsSubMenu(menu->SubMenuControl());
  if (!window || !IsBarControlAlive(window)) return;
  window->DropDownControl = AControl;
  // A menu opened from the keyboard starts with its first selectable line selected, so the arrow
  // keys have a place to start from; one opened by mouse starts without this selection.
  if (!AByMouse && window->ItemLinks())
    if (TdxBarItemLink* first = window->ItemLinks()->GetFirstSelectableLink(!window->IsCustomizing());
        first && first->Control())
      window->SelectControl(first->Control());
  if (IsBarControlAlive(window) && IsBarControlAlive(bar) && bar->IsMenuLike()) bar->SetChildMenu(window);
}

// A checked button toggles before the base class handles the click, so whatever the click runs
// already sees the new Down. SetDown may refuse the change, as for the last pressed button of a
// group.
void TdxBarButton::DirectClick() {
  if (GetEnabled() && FButtonStyle == bsChecked) SetDown(!FDown);
  TdxBarItem::DirectClick();
}

bool TdxBarButton::HasAccelerator(TdxBarItemLink* ALink) {
  if (!GetEnabled()) return false;
  TdxBarItemLinks* links = ALink ? ALink->GetLinks() : nullptr;
  // Outside a tool bar the accelerator counts for every enabled button; the paint style matters
  // only on a TdxBar, where the caption may be hidden.
  if (!links || !dynamic_cast<TdxBar*>(links->Owner())) return true;
  const TdxBarPaintStyle style = ALink->GetPaintStyle();
  if (style == psCaption || style == psCaptionGlyph) return true;
  // A standard button without a picture shows its caption alone.
  return style == TdxBarPaintStyle::psStandard && ALink->GetGlyph()->Empty() && !HasImage();
}

TdxBarItemLinks* TdxBarButton::DropDownLinks() const {
  return FButtonStyle == bsDropDown && FDropDownMenu ? FDropDownMenu->ItemLinks() : nullptr;
}

// ---- sub-items ----------------------------------------------------------------------------------------------------

RTL_PUBLISHED(TCustomdxBarSubItem) {
  using C = TCustomdxBarSubItem;
  prop("Glyph", &C::Glyph, &C::SetGlyph);
  prop<int32_t>("ImageIndex", &C::ImageIndex, [](C& c, int32_t v) { c.SetImageIndex(v); }).Default(-1);
  event("OnClick", [](C& c) { return c.OnClick; }, [](C& c, const TNotifyEvent& e) { c.OnClick = e; });
}

RTL_PUBLISHED(TdxBarSubItem) {
  using C = TdxBarSubItem;
  prop("AllowCustomizing", &C::AllowCustomizing, &C::SetAllowCustomizing).Default(true);
  prop("ItemLinks", &C::ItemLinks, &C::SetItemLinks);
  event("OnCloseUp", [](C& c) { return c.OnCloseUp; }, [](C& c, const TNotifyEvent& e) { c.OnCloseUp = e; });
  event("OnPopup", [](C& c) { return c.OnPopup; }, [](C& c, const TNotifyEvent& e) { c.OnPopup = e; });
}

TCustomdxBarSubItem::TCustomdxBarSubItem(TComponent* AOwner) : TdxBarItem(AOwner) {}

// The links must exist before the base class finishes construction, and they get the manager
// afterwards, once that step has run. BarManagerChanged tests for null because it can be called
// while there are no links yet.
void TCustomdxBarSubItem::AfterConstruction() {
  FItemLinks = New<TdxBarItemLinks>(nullptr);
  FItemLinks->SetOwner(this);
  TdxBarItem::AfterConstruction();
  FItemLinks->SetBarManager(BarManager());
}

// The detaching bar is let go first, while the manager can still be reached, and the links are
// freed before the base class tears down the item they name as owner.
void TCustomdxBarSubItem::BeforeDestruction() {
  Destroying();
  SetDetachingBar(-1);
  FreeAndNil(FItemLinks);
  TdxBarItem::BeforeDestruction();
}

void TCustomdxBarSubItem::BarManagerChanged() {
  if (FItemLinks) FItemLinks->SetBarManager(BarManager());
}

void TCustomdxBarSubItem::SetItemLinks(TdxBarItemLinks* Value) { FItemLinks->Assign(Value); }

void TCustomdxBarSubItem::SetBarSize(int32_t Value) {
  Value = std::max(Value, 0);
  if (FBarSize == Value) return;
  FBarSize = Value;
  RebuildBars();
}

void TCustomdxBarSubItem::SetShowCaption(bool Value) {
  if (FShowCaption == Value) return;
  FShowCaption = Value;
  if (!IsLoading()) RebuildBars();
}

int32_t TCustomdxBarSubItem::DetachingBar() const { return FDetachingBar ? FDetachingBar->Index() : -1; }

// The bar is kept as a pointer and DetachingBar looks its index up on demand, so the reference
// still holds when the bars are reordered. An index out of range counts as -1, no bar. The old bar
// forgets this item before the new one learns of it, so the item is registered with at most one
// bar.
void TCustomdxBarSubItem::SetDetachingBar(int32_t Value) {
  TdxBars* bars = BarManager() ? BarManager()->Bars() : nullptr;
  if (!bars || Value < -1 || Value >= bars->Count()) Value = -1;
  TdxBar* bar = Value >= 0 ? bars->Items(Value) : nullptr;
  if (bar == FDetachingBar) return;
  if (FDetachingBar) FDetachingBar->RemoveDetachingSubItem(this);
  FDetachingBar = bar;
  if (bar) bar->AddDetachingSubItem(this);
}

void TCustomdxBarSubItem::BarNotification(TdxBar* ABar) {
  if (ABar == FDetachingBar) {
    ABar->RemoveDetachingSubItem(this);
    FDetachingBar = nullptr;
  }
}

void TCustomdxBarSubItem::DoPaintBar(TCanvas* ACanvas, const RECT& R) {
  if (OnPaintBar) OnPaintBar(this, ACanvas, R);
}
void TCustomdxBarSubItem::DoCloseUp() {
  if (OnCloseUp) OnCloseUp(this);
}
void TCustomdxBarSubItem::DoDetaching() {
  if (OnDetaching) OnDetaching(this);
}
void TCustomdxBarSubItem::DoPopup() {
  if (OnPopup) OnPopup(this);
}

// ---- container items -------------------------------------------------------------------------------------------

RTL_PUBLISHED(TdxBarContainerItem) {
  using C = TdxBarContainerItem;
  prop("ItemLinks", &C::ItemLinks, &C::SetItemLinks);
  event("OnGetData", [](C& c) { return c.OnGetData; }, [](C& c, const TNotifyEvent& e) { c.OnGetData = e; });
}

void TCustomdxBarContainerItem::BeforeDestruction() {
  if (FStale) ClearChanged();
  TCustomdxBarSubItem::BeforeDestruction();
}

// Once OnGetData has been fired, changes are no longer announced: the handler itself edits the
// contents while the lines are being collected, and announcing that would ask for an update in the
// middle of one.
void TCustomdxBarContainerItem::ContentsChanged() {
  if (FDataSupplied || dxBarResetting() || IsLoading() || IsDestroying()) return;
  VisibleChanged();
}

// Stale lines are cleared even when AFire is false; only the event depends on it. FDataSupplied is
// set before the handler runs so that its own edits stay quiet. After an exception the flag is
// dropped and the caller still goes on to build its lines.
void TCustomdxBarContainerItem::GetData(TdxBarItemLink*, bool AFire) {
  if (FStale) ClearChanged();
  if (!AFire || !OnGetData.Assigned()) return;
  FDataSupplied = true;
  try {
    OnGetData(this);
  } catch (...) {
    // The lines come from what is there; the failure is the application's to show.
    FDataSupplied = false;
    if (Application) Application->HandleException(this);
  }
}

int32_t TCustomdxBarContainerItem::AddListedItemLinks(TdxBarItemLinks*, int32_t, TdxBarItemLink* ASelf, bool AFire) {
  GetData(ASelf, AFire);
  return 0;
}

void TCustomdxBarContainerItem::RemoveListedItemLinks(TdxBarItemLinks* ALinks, int32_t APosition, int32_t ACount) {
  // Deleting moves the later links down, so the position stays the same: position 2 with count 3
  // removes the links that were at 2, 3 and 4. The loop ends early if the list is shorter than
  // expected.
  for (int32_t i = 0; i < ACount && APosition >= 0 && APosition < ALinks->Count(); ++i) ALinks->Delete(APosition);
}

int32_t TdxBarContainerItem::AddListedItemLinks(TdxBarItemLinks* ALinks, int32_t APosition, TdxBarItemLink* ASelf,
                                                bool AFire) {
  GetData(ASelf, AFire);
  TdxBarItemLinks* own = ItemLinks();
  // Copying a list into itself would only double its links, so the item adds nothing to its own
  // list.
  if (!own || ALinks == own) return 0;
  // The available links are taken first: adding to ALinks must not change what is copied.
  std::vector<TdxBarItemLink*> sources;
  for (int32_t i = 0; i < own->AvailableItemCount(); ++i) sources.push_back(own->AvailableItems(i));
  int32_t n = 0;
  for (TdxBarItemLink* source : sources) {
    TdxBarItemLink* link = ALinks->Add();
    link->Assign(source);
    link->SetOriginalItemLink(ASelf);
    // Add creates the link first and SetIndex then moves it into place: with APosition 3, two
    // sources end up at 3 and 4, in their own order.
    link->SetIndex(APosition + n);
    if (n == 0 && StartsGroup()) link->SetBeginGroup(true);
    if (ASelf) link->CopyUsageFrom(ASelf);
    ++n;
  }
  return n;
}

bool TdxBarContainerItem::HasVisibleItems() const {
  TdxBarItemLinks* own = ItemLinks();
  if (!own || own->Count() == 0) return false;
  bool anyItem = false;
  for (int32_t i = 0; i < own->Count(); ++i) {
    TdxBarItem* item = own->Items(i)->Item();
    if (!item) continue;
    anyItem = true;
    if (item->IsActuallyVisible()) return true;
  }
  // Links without an item do not count as hidden: a list made up only of such links is reported as
  // visible, while an empty list is not.
  return !anyItem;
}

// ---- list items --------------------------------------------------------------------------------------------------

RTL_PUBLISHED(TdxBarListItem) {
  using C = TdxBarListItem;
  prop("ItemIndex", &C::ItemIndex, &C::SetItemIndex).Default(-1);
  prop("Items", &C::Items, [](C& c, TStringList* v) { c.SetItems(v); });
  prop("ShowCheck", &C::ShowCheck, &C::SetShowCheck).Default(false);
  prop("ShowNumbers", &C::ShowNumbers, &C::SetShowNumbers).Default(true);
  event("OnGetData", [](C& c) { return c.OnGetData; }, [](C& c, const TNotifyEvent& e) { c.OnGetData = e; });
}

TdxBarListItem::TdxBarListItem(TComponent* AOwner) : TCustomdxBarContainerItem(AOwner) {}

void TdxBarListItem::AfterConstruction() {
  TCustomdxBarContainerItem::AfterConstruction();
  FItems = New<TStringList>();
  FItems->SetOnChange(TNotifyEvent(this, &TdxBarListItem::ItemsChanged));
}

void TdxBarListItem::BeforeDestruction() {
  // The buttons go first, while the item is still whole. The strings go last, after their handler
  // is taken off, so that freeing them cannot call back into an item being destroyed.
  FreeButtons();
  TCustomdxBarContainerItem::BeforeDestruction();
  if (FItems) {
    FItems->SetOnChange(TNotifyEvent());
    FItems->Free();
    FItems = nullptr;
  }
}

void TdxBarListItem::SetItems(TStrings* Value) { FItems->Assign(Value); }

void TdxBarListItem::ItemsChanged(TObject*) {
  // Lines filled in by OnGetData are not announced, for the same reason as in ContentsChanged.
  if (!DataSupplied()) VisibleChanged();
}

void TdxBarListItem::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomdxBarContainerItem::Notification(AComponent, Operation);
  if (Operation == opRemove)
    FButtons.erase(std::remove(FButtons.begin(), FButtons.end(), AComponent), FButtons.end());
}

void TdxBarListItem::FreeButtons() {
  while (!FButtons.empty()) {
    TdxBarButton* b = FButtons.back();
    // The button leaves the vector before it is freed, because Free calls Notification, which
    // erases from the same vector.
    FButtons.pop_back();
    b->Free();
  }
}

// Converts the line index into a count that skips "-" separators. For the lines A, -, B an
// ItemIndex of 2 counts two real lines and gives 1. An index outside the lines gives -1.
int32_t TdxBarListItem::DataIndex() const {
  if (FItemIndex < 0 || FItemIndex >= FItems->Count()) return -1;
  int32_t n = 0;
  for (int32_t i = 0; i <= FItemIndex; ++i)
    if (FItems->Strings(i) != "-") ++n;
  return n - 1;
}

// The reverse of DataIndex: for A, -, B a value of 1 skips the separator and sets ItemIndex to 2.
// A value that matches no line sets it to Count, here 3, which DataIndex reads back as -1.
void TdxBarListItem::SetDataIndex(int32_t Value) {
  if (FItems->Count() == 0) {
    FItemIndex = -1;
    return;
  }
  int32_t n = 0;
  for (int32_t i = 0; i < FItems->Count(); ++i) {
    if (FItems->Strings(i) == "-") continue;
    if (n++ == Value) {
      FItemIndex = i;
      return;
    }
  }
  FItemIndex = FItems->Count();
}

// Makes one button per real line on the first call and reuses the buttons on later calls until
// they are freed, so several menus can link to the same ones. Here i counts all lines and n only
// the real ones; n is also the button's place in FButtons.
int32_t TdxBarListItem::AddListedItemLinks(TdxBarItemLinks* ALinks, int32_t APosition, TdxBarItemLink* ASelf, bool AFire) {
  GetData(ASelf, AFire);
  const bool existed = !FButtons.empty();
  TComponent* owner = BarManager() && BarManager()->OwnerForm() ? static_cast<TComponent*>(BarManager()->OwnerForm()) : Owner();
  int32_t n = 0;
  bool groupNext = false;
  for (int32_t i = 0; i < FItems->Count(); ++i) {
    const String line = FItems->Strings(i);
    if (line == "-") {
      // A separator makes no link but opens a group at the next real line, so several in a row act
      // as one and one at the end has no effect.
      groupNext = true;
      continue;
    }
    if (!existed) {
      auto* button = New<TdxBarButton>(owner);
      // The buttons belong to the form: one the form frees first leaves the list.
      button->FreeNotification(this);
      FButtons.push_back(button);
      // The action is assigned first, so that the caption, handler and enabled state set below
      // replace those it brings.
      button->SetAction(Action());
      if (FShowCheck && i == FItemIndex) {
        button->SetButtonStyle(bsChecked);
        button->SetDown(true);
      }
      String caption;
      if (FShowNumbers) {
        caption = "&";
        // The first nine lines get the digits 1 to 9 and the next ones letters: n = 8 gives "&9 "
        // and n = 9 gives "&A ". The ampersand makes the character the line's accelerator.
        caption += n < 9 ? IntToStr(n + 1) : String(1, static_cast<char>('A' + (n - 9)));
        caption += " ";
      }
      button->SetCaption(caption + GetDisplayText(line));
      // The tag holds the line's index with separators counted, so ButtonClick can store it in
      // FItemIndex unchanged.
      button->SetTag(i);
      button->OnClick = TNotifyEvent(this, &TdxBarListItem::ButtonClick);
      button->SetEnabled(Enabled());
    }
    if (n >= static_cast<int32_t>(FButtons.size())) break;  // the list grew since the buttons were made
    TdxBarItemLink* link = ALinks->Add();
    link->SetOriginalItemLink(ASelf);
    link->SetItem(FButtons[static_cast<size_t>(n)]);
    link->SetIndex(APosition + n);
    if (n == 0 || groupNext) link->SetBeginGroup(true);
    if (ASelf) link->CopyUsageFrom(ASelf);
    groupNext = false;
    ++n;
  }
  return n;
}

void TdxBarListItem::ClearChanged() {
  // Buttons still linked from a menu must not be freed under it. The first button stands for them
  // all, since each pass links the buttons in order from the first.
  if (!FButtons.empty() && FButtons.front()->LinkCount() == 0) FreeButtons();
  TCustomdxBarContainerItem::ClearChanged();
}

bool TdxBarListItem::HasContents() const { return TCustomdxBarContainerItem::HasContents() || FItems->Count() > 0; }

void TdxBarListItem::ButtonClick(TObject* Sender) {
  // The index is stored before Click, so a click handler can read from ItemIndex which line was
  // chosen.
  if (auto* button = dynamic_cast<TdxBarButton*>(Sender)) FItemIndex = static_cast<int32_t>(button->Tag());
  Click();
}

void TdxBarListItem::Click() {
  // A click on the list item's own control (a tool bar opening its lines) is no choice of a line.
  if (FindActiveLink()) return;
  TCustomdxBarContainerItem::Click();
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TdxBarButton)
RTL_DEFINE_CLASS(TCustomdxBarSubItem)
RTL_DEFINE_CLASS(TdxBarSubItem)
RTL_DEFINE_CLASS(TCustomdxBarContainerItem)
RTL_DEFINE_CLASS(TdxBarListItem)
RTL_DEFINE_CLASS(TdxBarContainerItem)

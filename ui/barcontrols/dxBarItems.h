#pragma once
// The bar items of the program's bars: push buttons (plain, checked within a group, or with a drop-down
// menu) and sub-items, whose links open a menu.
//
// A group of checked buttons is the manager's, not one bar's: buttons with ButtonStyle bsChecked and the
// same GroupIndex exclude each other wherever they are linked, and AllowAllUp is shared by the group.

#include <cstdint>
#include <vector>

#include "ui/bars/dxBar.h"

class TCanvas;

enum TdxBarButtonStyle : uint8_t { bsDefault, bsChecked, bsDropDown };
RTL_ENUM(TdxBarButtonStyle, bsDefault, bsChecked, bsDropDown)

using TdxBarPaintSubMenuBarEvent = Event<TObject*, TCanvas*, RECT>;

class TdxBarButton : public TdxBarItem {
  RTL_CLASS(TdxBarButton, TdxBarItem)
  RTL_PUBLISHED_DECL
public:
  explicit TdxBarButton(TComponent* AOwner);

  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value);
  TdxBarButtonStyle ButtonStyle() const { return FButtonStyle; }
  void SetButtonStyle(TdxBarButtonStyle Value);
  bool CloseSubMenuOnClick() const { return FCloseSubMenuOnClick; }
  void SetCloseSubMenuOnClick(bool Value) { FCloseSubMenuOnClick = Value; }
  bool Down() const { return FDown; }
  void SetDown(bool Value);
  bool DropDownEnabled() const { return FDropDownEnabled; }
  void SetDropDownEnabled(bool Value);
  TdxBarPopupMenu* DropDownMenu() const { return FDropDownMenu; }
  void SetDropDownMenu(TdxBarPopupMenu* Value);
  int32_t GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int32_t Value);
  bool Lowered() const { return FLowered; }
  void SetLowered(bool Value);
  TdxBarPaintStyle PaintStyle() const { return FPaintStyle; }
  void SetPaintStyle(TdxBarPaintStyle Value);

  virtual void ButtonStyleChanged();
  virtual void DownChanged();
  virtual void DropDownEnabledChanged();
  virtual void PaintStyleChanged();
  // Shows DropDownMenu at (X, Y) for one of the button's controls.
  virtual void DropDown(TdxBarItemControl* AControl, int32_t X, int32_t Y, bool AByMouse);

  void DirectClick() override;
  bool HasAccelerator(TdxBarItemLink* ALink) override;
  TdxBarItemLinks* DropDownLinks() const override;
  TdxBarPaintStyle GetPaintStyle() const override { return FPaintStyle; }
  bool GetActionChecked(bool& AChecked) const override {
    AChecked = FDown;
    return true;
  }
  void SetActionChecked(bool AChecked) override { SetDown(AChecked); }

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  bool IsDownStored() const;
  // Releases the button whatever its group says (its style or group changed under it).
  void Release();
  TdxBarButton* FindPressedPartner() const;
  bool AnotherOfGroupDown() const;

  bool FAllowAllUp = false;
  TdxBarButtonStyle FButtonStyle = bsDefault;
  bool FCloseSubMenuOnClick = true;
  bool FDown = false;
  bool FDropDownEnabled = true;
  TdxBarPopupMenu* FDropDownMenu = nullptr;
  int32_t FGroupIndex = 0;
  bool FLowered = false;
  TdxBarPaintStyle FPaintStyle = TdxBarPaintStyle::psStandard;
};

class TCustomdxBarSubItem : public TdxBarItem {
  RTL_CLASS(TCustomdxBarSubItem, TdxBarItem)
  RTL_PUBLISHED_DECL
public:
  explicit TCustomdxBarSubItem(TComponent* AOwner);
  void AfterConstruction() override;
  void BeforeDestruction() override;

  int32_t BarSize() const { return FBarSize; }
  void SetBarSize(int32_t Value);
  bool Detachable() const { return FDetachable; }
  void SetDetachable(bool Value) { FDetachable = Value; }
  int32_t DetachingBar() const;
  void SetDetachingBar(int32_t Value);
  TdxBarItemLinks* ItemLinks() const { return FItemLinks; }
  void SetItemLinks(TdxBarItemLinks* Value);
  bool ShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool Value);

  TNotifyEvent OnCloseUp;
  TNotifyEvent OnDetaching;
  TdxBarPaintSubMenuBarEvent OnPaintBar;
  TNotifyEvent OnPopup;

  virtual void DoPaintBar(TCanvas* ACanvas, const RECT& R);
  virtual void DoCloseUp();
  virtual void DoDetaching();
  virtual void DoPopup();

  void BarManagerChanged() override;
  bool IsClickable() const override { return false; }
  void BarNotification(TdxBar* ABar) override;
  TdxBarItemLinks* SubItemLinks() const override { return FItemLinks; }

private:
  int32_t FBarSize = 0;
  bool FDetachable = false;
  TdxBar* FDetachingBar = nullptr;
  TdxBarItemLinks* FItemLinks = nullptr;
  bool FShowCaption = true;
};

class TdxBarSubItem : public TCustomdxBarSubItem {
  RTL_CLASS(TdxBarSubItem, TCustomdxBarSubItem)
  RTL_PUBLISHED_DECL
public:
  explicit TdxBarSubItem(TComponent* AOwner) : TCustomdxBarSubItem(AOwner) {}

  bool AllowCustomizing() const { return FAllowCustomizing; }
  void SetAllowCustomizing(bool Value) { FAllowCustomizing = Value; }
  // Set on the sub-items the quick-customize popups build: their links may not be customized.
  bool IsQuickCustomizingItem() const { return FQuickCustomizing; }
  void SetQuickCustomizingItem(bool Value) { FQuickCustomizing = Value; }
  bool AreLinksCustomizable() const override { return !FQuickCustomizing; }

private:
  bool FAllowCustomizing = true;
  bool FQuickCustomizing = false;
};

// A sub-item whose lines are poured into the menu that shows its link, in the link's place, instead of
// opening a menu of their own (on a tool bar it opens its menu as a sub-item does). OnGetData may fill it
// just before its lines are shown.
class TCustomdxBarContainerItem : public TCustomdxBarSubItem {
  RTL_CLASS(TCustomdxBarContainerItem, TCustomdxBarSubItem)
public:
  explicit TCustomdxBarContainerItem(TComponent* AOwner) : TCustomdxBarSubItem(AOwner) {}
  void BeforeDestruction() override;

  TNotifyEvent OnGetData;

  // Inserts the container's lines into ALinks from APosition on (ASelf: the container's own link there;
  // AFire: OnGetData runs first) and answers how many it inserted.
  virtual int32_t AddListedItemLinks(TdxBarItemLinks* ALinks, int32_t APosition, TdxBarItemLink* ASelf, bool AFire);
  // Takes the ACount lines inserted at APosition out of ALinks again.
  virtual void RemoveListedItemLinks(TdxBarItemLinks* ALinks, int32_t APosition, int32_t ACount);
  virtual void ClearChanged() { FStale = false; }
  // The first inserted line begins a group.
  virtual bool StartsGroup() const { return true; }
  bool HasContents() const override { return OnGetData.Assigned(); }
  // The menu that showed the lines is gone: content made for it may be thrown away.
  void MarkStale() { FStale = true; }
  bool DataSupplied() const { return FDataSupplied; }

protected:
  void GetData(TdxBarItemLink* ALink, bool AFire);

private:
  bool FDataSupplied = false;
  bool FStale = false;
};

// A list of strings shown as numbered lines of generated buttons; a "-" line makes the next line begin a
// group. A click on a line makes it the current one (ItemIndex) and clicks the list item.
class TdxBarListItem : public TCustomdxBarContainerItem {
  RTL_CLASS(TdxBarListItem, TCustomdxBarContainerItem)
  RTL_PUBLISHED_DECL
public:
  explicit TdxBarListItem(TComponent* AOwner);
  void AfterConstruction() override;
  void BeforeDestruction() override;

  int32_t ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int32_t Value) { FItemIndex = Value; }
  TStringList* Items() const { return FItems; }
  void SetItems(TStrings* Value);
  bool ShowCheck() const { return FShowCheck; }
  void SetShowCheck(bool Value) { FShowCheck = Value; }
  bool ShowNumbers() const { return FShowNumbers; }
  void SetShowNumbers(bool Value) { FShowNumbers = Value; }
  // The position of the current line among the lines that are not "-" (-1 when none is current).
  int32_t DataIndex() const;
  void SetDataIndex(int32_t Value);
  int32_t GeneratedButtonCount() const { return static_cast<int32_t>(FButtons.size()); }
  TdxBarButton* GeneratedButtons(int32_t Index) const { return FButtons[static_cast<size_t>(Index)]; }

  virtual String GetDisplayText(const String& AText) { return AText; }
  int32_t AddListedItemLinks(TdxBarItemLinks* ALinks, int32_t APosition, TdxBarItemLink* ASelf, bool AFire) override;
  void ClearChanged() override;
  bool HasContents() const override;
  void Click() override;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void ItemsChanged(TObject* Sender);
  void ButtonClick(TObject* Sender);
  void FreeButtons();
  int32_t FItemIndex = -1;
  TStringList* FItems = nullptr;
  std::vector<TdxBarButton*> FButtons;
  bool FShowCheck = false;
  bool FShowNumbers = true;
};

// A container of links of other items: the menu that shows it shows copies of its available links.
class TdxBarContainerItem : public TCustomdxBarContainerItem {
  RTL_CLASS(TdxBarContainerItem, TCustomdxBarContainerItem)
  RTL_PUBLISHED_DECL
public:
  explicit TdxBarContainerItem(TComponent* AOwner) : TCustomdxBarContainerItem(AOwner) {}
  int32_t AddListedItemLinks(TdxBarItemLinks* ALinks, int32_t APosition, TdxBarItemLink* ASelf, bool AFire) override;
  virtual bool HasVisibleItems() const;
  bool HasContents() const override { return TCustomdxBarContainerItem::HasContents() || HasVisibleItems(); }
};

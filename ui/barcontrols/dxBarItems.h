#pragma once
// The bar items of the program's bars: push buttons (plain, checked within a group, or with a drop-down
// menu) and sub-items, whose links open a menu.
//
// A group of checked buttons is the manager's, not one bar's: buttons with ButtonStyle bsChecked and the
// same GroupIndex exclude each other wherever they are linked, and AllowAllUp is shared by the group.

#include <cstdint>
#include <vector>

#include "forms/StdCtrls.h"
#include "ui/bars/dxBar.h"

class TCanvas;

enum TdxBarButtonStyle : uint8_t { bsDefault, bsChecked, bsDropDown };
RTL_ENUM(TdxBarButtonStyle, bsDefault, bsChecked, bsDropDown)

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
  // The item's links changed: menus that show it rebuild (not while OnGetData fills it, nor while a bar is
  // reset).
  void ContentsChanged() override;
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

// ---- items that edit a text ------------------------------------------------------------------------------------

// An item whose controls edit a text in place: a real edit window shows over the control while it is
// being edited and routes keys, focus and the mouse back into the bar.
class TdxBarWindowItem : public TdxBarItem {
  RTL_CLASS(TdxBarWindowItem, TdxBarItem)
public:
  explicit TdxBarWindowItem(TComponent* AOwner) : TdxBarItem(AOwner) {}

  const String& Text() const { return FText; }
  virtual void SetText(const String& Value);
  // The first shown window control of the item's links starts editing (its tool bar enters menu mode).
  virtual void FocusEditor();
  // The text as it stands: the inner text of a control being edited, else Text.
  String CurrentText() const;
  bool NoEditor() const { return FNoEditor; }
  bool IsClickable() const override { return false; }

  TNotifyEvent OnChange, OnCurChange, OnEnter, OnExit;
  TKeyEvent OnKeyDown, OnKeyUp;
  TKeyPressEvent OnKeyPress;

  virtual void Change();
  virtual void CurChange();
  virtual void DoEnter();
  virtual void DoExit();
  virtual void KeyDown(uint16_t& AKey, TShiftState AShift);
  virtual void KeyUp(uint16_t& AKey, TShiftState AShift);
  virtual void KeyPress(char32_t& AKey);

protected:
  bool FNoEditor = false;

private:
  String FText;
};

class TdxBarEdit : public TdxBarWindowItem {
  RTL_CLASS(TdxBarEdit, TdxBarWindowItem)
  RTL_PUBLISHED_DECL
public:
  explicit TdxBarEdit(TComponent* AOwner) : TdxBarWindowItem(AOwner) {}
  int32_t MaxLength() const { return FMaxLength; }
  void SetMaxLength(int32_t Value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  bool ShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool Value);
  int32_t Width() const { return FWidth; }
  void SetWidth(int32_t Value);
  int32_t GetLinkWidth() const override { return FWidth; }
  bool HasAccelerator(TdxBarItemLink* ALink) override;
  // The text part of a control (R inside its frame) on the canvas its painter prepared (DrawEditText).
  virtual void DrawInterior(TdxBarItemControl* AControl, TCanvas* ACanvas, const RECT& R);
  virtual void WidthChanged();

private:
  int32_t FMaxLength = 0;
  bool FReadOnly = false;
  bool FShowCaption = false;
  int32_t FWidth = 100;
};

class TdxBarItemControl;
using TdxBarCheckKeyForDropDownWindowEvent = Event<TObject*, uint16_t, TShiftState, bool&>;
using TdxBarGetDropDownWindowEvent = Event<TObject*, HWND&>;

// An edit with a drop-down window below it.
class TCustomdxBarCombo : public TdxBarEdit {
  RTL_CLASS(TCustomdxBarCombo, TdxBarEdit)
  RTL_PUBLISHED_DECL
public:
  explicit TCustomdxBarCombo(TComponent* AOwner) : TdxBarEdit(AOwner) {}
  bool ShowEditor() const { return !FNoEditor; }
  void SetShowEditor(bool Value);
  TdxBarCheckKeyForDropDownWindowEvent OnCheckKeyForDropDownWindow;
  TNotifyEvent OnCloseUp, OnDropDown;
  TdxBarGetDropDownWindowEvent OnGetDropDownWindow;

  // Whether a key typed while the drop-down is open goes to the drop-down window.
  virtual bool CheckKeyForDropDownWindow(uint16_t AKey, TShiftState AShift);
  virtual HWND GetDropDownWindow();
  virtual void PrepareDropDownWindow(TdxBarItemControl*) {}
  // Shows the drop-down window at (X, Y) on the screen, kept on the work area (AControlRect: the control on
  // the screen; AAside: open beside it rather than below).
  virtual void DropDown(TdxBarItemControl* AControl, int32_t X, int32_t Y, const RECT& AControlRect, bool AAside);
  virtual void CloseUp();
  virtual void AfterDropDown() {}
};

class TdxBarDropDownListBox;
using TdxBarDrawItemEvent = Event<TObject*, int32_t, RECT, TOwnerDrawState>;
using TdxBarMeasureItemEvent = Event<TObject*, int32_t, int32_t&>;

// A combo whose drop-down is an owner-drawn list of its Items.
class TdxBarCustomCombo : public TCustomdxBarCombo {
  RTL_CLASS(TdxBarCustomCombo, TCustomdxBarCombo)
public:
  explicit TdxBarCustomCombo(TComponent* AOwner);
  void AfterConstruction() override;
  void BeforeDestruction() override;

  int32_t DropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(int32_t Value) { FDropDownCount = Value; }
  int32_t DropDownWidth() const { return FDropDownWidth; }
  void SetDropDownWidth(int32_t Value) { FDropDownWidth = Value; }
  int32_t ItemHeight() const { return FItemHeight; }
  void SetItemHeight(int32_t Value) { FItemHeight = Value; }
  int32_t ItemIndex() const { return FItemIndex; }
  virtual void SetItemIndex(int32_t Value);
  TStringList* Items() const { return FItems; }
  void SetItems(TStrings* Value);
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  TdxBarDropDownListBox* ListBox() const { return FListBox; }
  TdxBarDrawItemEvent OnDrawItem;
  TdxBarMeasureItemEvent OnMeasureItem;

  // The line AText is a prefix of (upper-cased), else the line sharing the longest beginning with it; -1
  // when none shares even the first character and for an empty text.
  int32_t FindPrefixLine(const String& AText) const;

  void SetText(const String& Value) override;
  void DrawInterior(TdxBarItemControl* AControl, TCanvas* ACanvas, const RECT& R) override;
  bool CheckKeyForDropDownWindow(uint16_t AKey, TShiftState AShift) override;
  HWND GetDropDownWindow() override;
  void PrepareDropDownWindow(TdxBarItemControl* AControl) override;
  void DropDown(TdxBarItemControl* AControl, int32_t X, int32_t Y, const RECT& AControlRect, bool AAside) override;
  void CloseUp() override;
  void CurChange() override;
  void AfterDropDown() override;

  virtual void DrawItem(TCanvas* ACanvas, int32_t AIndex, const RECT& R, TOwnerDrawState AState);
  virtual TCanvas* GetListCanvas();
  virtual int32_t CalcDropDownWidth(TdxBarItemControl* AControl);
  virtual int32_t MeasureItemHeight(int32_t AIndex);
  virtual int32_t MeasureItemWidth(int32_t AIndex);

private:
  void ItemsChanged(TObject* Sender);
  int32_t FDropDownCount = 8;
  int32_t FDropDownWidth = 0;
  bool FDrawingInEdit = false;
  int32_t FItemHeight = 0;
  int32_t FItemIndex = -1;
  TStringList* FItems = nullptr;
  TdxBarDropDownListBox* FListBox = nullptr;
  bool FSorted = false;
  TCanvas* FEditCanvas = nullptr;
};

class TdxBarCombo : public TdxBarCustomCombo {
  RTL_CLASS(TdxBarCombo, TdxBarCustomCombo)
  RTL_PUBLISHED_DECL
public:
  explicit TdxBarCombo(TComponent* AOwner) : TdxBarCustomCombo(AOwner) {}
};

// The list that drops from a combo item: a top-level owner-drawn list box that never takes the focus from
// the bars; it follows the mouse and chooses on the button release.
class TdxBarDropDownListBox : public TCustomListBox {
  RTL_CLASS(TdxBarDropDownListBox, TCustomListBox)
public:
  explicit TdxBarDropDownListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}
  TdxBarCustomCombo* Combo = nullptr;
  // Set when the list opened with the button still down: the first release is no choice.
  bool PressedOutside = false;
  // The painter of the combo's bar style, which draws the list's frame.
  const TdxBarItemControlPainter* Painter() const;
  void WndProc(TMessage& Message) override;

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DrawItem(int32_t AIndex, RECT ARect, TOwnerDrawState AState) override;
  void MeasureItem(int32_t AIndex, int32_t& AHeight) override;

private:
  // The combo's control shows the selected line.
  void ShowLine();
  void PaintLines();
};

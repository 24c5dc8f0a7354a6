#pragma once
// The table views' customization windows: the quick customization drop-down (a check list of the view's
// items whose checks show and hide them) and the customization form, a small tool window over the grid
// whose page lists the hidden items; a line dragged out of it starts the grid's own item drag, so the item
// lands where it is dropped in the view. The view kinds supply the form's page caption and the drawing and
// drag source of its lines.
#include <cstdint>

#include "forms/Forms.h"
#include "ui/base/cxLookAndFeelPainters.h"
#include "ui/editors-more/cxListBox.h"
#include "ui/editors/cxContainer.h"

class TcxCheckListBox;
class TcxCustomGrid;
class TcxCustomGridHitTest;
class TcxCustomGridTableController;
class TcxCustomGridTableItem;
class TcxCustomGridTableView;
class TcxCustomGridView;
class TcxGridSite;
class TcxPageControl;
class TcxTabSheet;
class TcxTimer;

// ---- popups -------------------------------------------------------------------------------------------------------

// Posted to a grid popup: drop down now (PostPopup).
constexpr UINT CM_GRIDPOPUPDROPDOWN = 0x8170;

// The element that opened a grid popup (the indicator's header cell, a filter button).
class IcxCustomGridPopupOwner {
public:
  // Whether the popup closes when it loses this owner while shown.
  virtual bool ClosePopupWhenNilOwner() = 0;
  // The owner's bounds in the view's (site's) coordinates.
  virtual RECT GetOwnerBounds() = 0;
  virtual void PopupClosed() = 0;

protected:
  ~IcxCustomGridPopupOwner() = default;
};

// A drop-down window of a view: it belongs to the view's site and opens under its owner's bounds. It never
// runs a message loop of its own: the grid's messages keep flowing while it is up.
class TcxCustomGridPopup : public TcxCustomPopupWindow {
  RTL_CLASS(TcxCustomGridPopup, TcxCustomPopupWindow)
public:
  using VirtualCtorArg = TcxCustomGridView*;
  explicit TcxCustomGridPopup(TcxCustomGridView* AGridView);
  void AfterConstruction() override;

  TcxCustomGridView* GridView() const { return FGridView; }
  IcxCustomGridPopupOwner* Owner() const { return FOwner; }
  void SetOwner(IcxCustomGridPopupOwner* Value);

  virtual RECT CalculateOwnerBounds();
  // Shows the popup under its owner (the mouse capture released first).
  virtual void Popup();
  using TcxCustomPopupWindow::Popup;
  // Shows it once the message in hand is handled: a press that opens it goes on to focus the site,
  // which would close a popup shown at once.
  void PostPopup();
  void WndProc(TMessage& Message) override;

  // The first step of showing: the grid's font and the owner's bounds; the kinds fill and size their lists.
  void TakeOwnerFont() override;
  void DoClosed() override;

protected:
  TcxCustomGrid* Grid() const;

private:
  TcxCustomGridView* FGridView;
  IcxCustomGridPopupOwner* FOwner = nullptr;
};

// The quick customization drop-down: one check line per entry; a check click is handed to ItemClicked.
class TcxCustomGridCustomizationPopup : public TcxCustomGridPopup {
  RTL_CLASS(TcxCustomGridCustomizationPopup, TcxCustomGridPopup)
public:
  using TcxCustomGridPopup::TcxCustomGridPopup;
  void AfterConstruction() override;

  TcxCheckListBox* CheckListBox() const { return FCheckListBox; }
  virtual void InitItems() = 0;
  // Lines shown without scrolling (0: all).
  virtual int32_t GetDropDownCount() { return 0; }
  virtual void AdjustSize();
  virtual void ItemClicked(int32_t AIndex, bool AChecked) { (void)AIndex, (void)AChecked; }
  virtual TcxCheckListBox* CreateCheckListBox();

  void TakeOwnerFont() override;
  void DoClosed() override;

private:
  void CheckClicked(TObject* Sender, int32_t AIndex, TcxCheckBoxState APrevState, TcxCheckBoxState ANewState);
  void ListKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  TcxCheckListBox* FCheckListBox = nullptr;
};

// A check line per item of the view that is not Hidden, checked while the item is visible.
class TcxCustomGridItemsCustomizationPopup : public TcxCustomGridCustomizationPopup {
  RTL_CLASS(TcxCustomGridItemsCustomizationPopup, TcxCustomGridCustomizationPopup)
public:
  using TcxCustomGridCustomizationPopup::TcxCustomGridCustomizationPopup;
  TcxCustomGridTableView* GridView() const;
  void InitItems() override;
  int32_t GetDropDownCount() override;
  void ItemClicked(int32_t AIndex, bool AChecked) override;
  virtual void SetItemChecked(TcxCustomGridTableItem* AItem, bool AChecked);
};

// ---- the customization form ----------------------------------------------------------------------------------------

class TcxCustomGridTableItemsListBox;

// The inner list of the items list box: it remembers a left press on a line (index and point, -1 when
// none) until the mouse leaves the drag threshold and the line's drag starts in the grid.
class TcxCustomGridTableItemsInnerListBox : public TcxInnerListBox {
  RTL_CLASS(TcxCustomGridTableItemsInnerListBox, TcxInnerListBox)
public:
  using TcxInnerListBox::TcxInnerListBox;
  int32_t DragAndDropItemIndex() const { return FDragAndDropItemIndex; }
  TcxCustomGridTableItemsListBox* ItemsListBox() const;
  // A single border when the look-and-feel's borders are thicker than a pixel; otherwise none, and a
  // one-pixel sunken frame drawn in the non-client area instead.
  bool HasThinFrame() const { return FThinFrame; }
  void UpdateBorder();

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void ControlWndProc(TMessage& Message) override;

private:
  void StartItemDrag(POINT P);
  void PaintThinFrame();
  int32_t FDragAndDropItemIndex = -1;
  bool FThinFrame = false;
  POINT FMouseDownPos{};
};

// The form's list of items: sorted, one owner-drawn line of fixed height per item.
class TcxCustomGridTableItemsListBox : public TcxListBox {
  RTL_CLASS(TcxCustomGridTableItemsListBox, TcxListBox)
public:
  explicit TcxCustomGridTableItemsListBox(TComponent* AOwner) : TcxListBox(AOwner) {}
  void AfterConstruction() override;

  TcxCustomGridTableView* GridView() const { return FGridView; }
  void SetGridView(TcxCustomGridTableView* Value) { FGridView = Value; }
  TcxCustomGridTableItem* ItemOf(int32_t AIndex);
  int32_t IndexOfItem(TcxCustomGridTableItem* AItem);

  TClass GetInnerListBoxClass() const override { return TcxCustomGridTableItemsInnerListBox::StaticClass(); }
  virtual int32_t GetItemHeight() = 0;
  // The hit test a drag of the selected line starts with (its drag-and-drop class makes the drag object).
  virtual TcxCustomGridHitTest* GetDragAndDropHitTest() = 0;
  virtual void DrawItem(TcxCanvas* ACanvas, const RECT& R, bool ASelected, int32_t AIndex) = 0;
  virtual void RefreshItemHeight();
  // One line per item that may be moved and is neither Hidden nor visible.
  virtual void RefreshItems();
  // Paints line AIndex into ACanvas at R as the list shows it, not selected (the drag picture).
  void PaintItemTo(TcxCanvas* ACanvas, const RECT& R, int32_t AIndex);

protected:
  void LookAndFeelChanged(TcxLookAndFeel* Sender, TcxLookAndFeelValues AChangedValues) override;

private:
  TcxCustomGridTableView* FGridView = nullptr;
};

using TcxCustomGridTableItemsListBoxClass = TClass;

// The tool window over the grid while the table controller is customizing. Built in code; it belongs to
// the grid's site, so it stays above the grid, and a 100 ms check hides it while the program is minimised
// and ends customizing when the view or its site is gone from the screen.
class TcxCustomGridTableCustomizationForm : public TForm {
  RTL_CLASS(TcxCustomGridTableCustomizationForm, TForm)
public:
  using VirtualCtorArg = TcxCustomGridTableController*;
  explicit TcxCustomGridTableCustomizationForm(TcxCustomGridTableController* AController);
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TcxCustomGridTableController* Controller() const { return FController; }
  TcxCustomGridTableView* GridView() const;
  TcxPageControl* PageControl() const { return FPageControl; }
  TcxTabSheet* ItemsPage() const { return FItemsPage; }
  TcxCustomGridTableItemsListBox* ItemsListBox() const { return FItemsListBox; }
  int32_t Offset() const { return FOffset; }
  int32_t SecondOffset() const { return FSecondOffset; }
  bool TimerRunning() const { return FTimer != nullptr; }

  virtual void CalculateConsts();
  virtual void CreateControls();
  virtual RECT GetItemsListBoxBounds();
  virtual TcxCustomGridTableItemsListBoxClass GetItemsListBoxClass() = 0;
  virtual String GetItemsPageCaption() = 0;
  virtual bool GetItemsPageVisible();
  virtual RECT GetContentBounds();
  virtual RECT GetPageControlBounds();
  virtual void InitPageControl();
  virtual void RefreshData();
  // Makes the items page the active one when its tab shows (an item drag starts).
  void ActivateItemsPage();

protected:
  void CreateParams(TCreateParams& Params) override;
  void DoShow() override;
  void DoClose(TCloseAction& Action) override;

private:
  void TimerTick(TObject* Sender);
  TcxCustomGridTableController* FController;
  TcxPageControl* FPageControl = nullptr;
  TcxTabSheet* FItemsPage = nullptr;
  TcxCustomGridTableItemsListBox* FItemsListBox = nullptr;
  TcxTimer* FTimer = nullptr;
  int32_t FOffset = 0;
  int32_t FSecondOffset = 0;
};

// The form's caption.
inline constexpr const char* scxGridCustomizationFormCaption = "Настройка";

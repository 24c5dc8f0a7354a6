#pragma once
// The table view's customization: the form's page of hidden columns, whose lines look like column headers
// and are dragged back into the header or the group-by box by the header moving object, and the check
// popup of the indicator's header cell that shows and hides columns.
#include <cstdint>

#include "ui/grid/cxGridCustomization.h"

class TcxGridColumn;
class TcxGridTableView;

// Header-like lines: each item drawn by the look-and-feel painter as a header face, pressed when selected.
class TcxGridTableItemsListBox : public TcxCustomGridTableItemsListBox {
  RTL_CLASS(TcxGridTableItemsListBox, TcxCustomGridTableItemsListBox)
public:
  using TcxCustomGridTableItemsListBox::TcxCustomGridTableItemsListBox;
  void AfterConstruction() override;
  int32_t GetItemHeight() override;
  void DrawItem(TcxCanvas* ACanvas, const RECT& R, bool ASelected, int32_t AIndex) override;
  // The line background handler: true when it drew the background.
  virtual bool DrawItemBackground(TcxCanvas* ACanvas, const RECT& R) { (void)ACanvas, (void)R; return false; }
  virtual bool GetItemEndEllipsis() { return false; }
};

// The view's hidden columns that can be moved.
class TcxGridTableColumnsListBox : public TcxGridTableItemsListBox {
  RTL_CLASS(TcxGridTableColumnsListBox, TcxGridTableItemsListBox)
public:
  using TcxGridTableItemsListBox::TcxGridTableItemsListBox;
  TcxGridTableView* GridView() const;
  bool DrawItemBackground(TcxCanvas* ACanvas, const RECT& R) override;
  bool GetItemEndEllipsis() override;
  TcxCustomGridHitTest* GetDragAndDropHitTest() override;
  // The line height, then the list of hidden columns anew.
  void RefreshItemHeight() override;
};

class TcxGridTableCustomizationForm : public TcxCustomGridTableCustomizationForm {
  RTL_CLASS(TcxGridTableCustomizationForm, TcxCustomGridTableCustomizationForm)
public:
  using TcxCustomGridTableCustomizationForm::TcxCustomGridTableCustomizationForm;
  TcxCustomGridTableItemsListBoxClass GetItemsListBoxClass() override { return TcxGridTableColumnsListBox::StaticClass(); }
  String GetItemsPageCaption() override;
};

class TcxGridIndicatorHeaderItemViewInfo;

// The indicator's header cell as the popup's owner: the popup drops down under the cell, stays open when
// the cell goes with a recalculation, and the cell shows normal again once the popup closes.
class TcxGridIndicatorHeaderPopupOwner : public IcxCustomGridPopupOwner {
public:
  TcxGridIndicatorHeaderItemViewInfo* Cell = nullptr;
  bool ClosePopupWhenNilOwner() override { return false; }
  RECT GetOwnerBounds() override;
  void PopupClosed() override;
};

// Checking a column shows it, unchecking hides it; either way the view reports the column's new place.
class TcxGridColumnsCustomizationPopup : public TcxCustomGridItemsCustomizationPopup {
  RTL_CLASS(TcxGridColumnsCustomizationPopup, TcxCustomGridItemsCustomizationPopup)
public:
  using TcxCustomGridItemsCustomizationPopup::TcxCustomGridItemsCustomizationPopup;
  void SetItemChecked(TcxCustomGridTableItem* AItem, bool AChecked) override;
  // Ties the popup to the indicator's header cell (nil: to none).
  void TieTo(TcxGridIndicatorHeaderItemViewInfo* ACell);
  TcxGridIndicatorHeaderItemViewInfo* TiedCell() const { return FHeaderOwner.Cell; }

private:
  TcxGridIndicatorHeaderPopupOwner FHeaderOwner;
};

// The caption of the form's page of columns.
inline constexpr const char* scxGridCustomizationFormColumnsPageCaption = "Столбцы";

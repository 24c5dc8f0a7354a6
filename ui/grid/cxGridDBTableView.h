#pragma once
// The table view over a dataset ("DB Table"): its columns are bound to dataset fields by name and its data
// controller reads a TDataSource, in grid mode (a window of the dataset's rows) or with every row loaded.

#include <cstdint>

#include "rtl/Units.h"
#include "ui/grid/cxGridDBDataDefinitions.h"
#include "ui/grid/cxGridTableView.h"

class TcxGridDBTableView;

class TcxGridDBColumn : public TcxGridColumn {
  RTL_CLASS(TcxGridDBColumn, TcxGridColumn)
  RTL_PUBLISHED_DECL
public:
  using TcxGridColumn::TcxGridColumn;
  TcxGridItemDBDataBinding* DataBinding() const {
    return static_cast<TcxGridItemDBDataBinding*>(TcxGridColumn::DataBinding());
  }
  void SetDataBinding(TcxGridItemDBDataBinding* Value) { TcxGridColumn::SetDataBinding(Value); }
};

// A footer or group-footer summary of a DB table view, shown under Column. Stored layouts know it by the
// name of its column.
class TcxGridDBTableSummaryItem : public TcxDBDataSummaryItem {
  RTL_CLASS(TcxGridDBTableSummaryItem, TcxDBDataSummaryItem)
  RTL_PUBLISHED_DECL
public:
  using TcxDBDataSummaryItem::TcxDBDataSummaryItem;
  TcxGridDBColumn* Column() const { return dynamic_cast<TcxGridDBColumn*>(ItemLink()); }
  void SetColumn(TcxGridDBColumn* Value) { SetItemLink(Value); }

  // ---- stored layouts ----
  String GetStoredObjectName() { return String(); }
  bool GetStoredProperties(TStrings* AProperties);
  void GetStoredPropertyValue(const String& AName, Variant& AValue);
  void SetStoredPropertyValue(const String& AName, const Variant& AValue);
  // Not reference counted: the collection owns it.
  int32_t AddRef() { return -1; }
  int32_t Release() { return -1; }

private:
  TcxCustomGridTableView* GridView();
};

class TcxGridDBTableView : public TcxGridTableView {
  RTL_CLASS(TcxGridDBTableView, TcxGridTableView)
  RTL_PUBLISHED_DECL
public:
  explicit TcxGridDBTableView(TComponent* AOwner) : TcxGridTableView(AOwner) {}

  TcxGridDBColumn* Columns(int32_t Index) const { return static_cast<TcxGridDBColumn*>(Items(Index)); }
  TcxGridDBColumn* CreateColumn() { return static_cast<TcxGridDBColumn*>(CreateItem()); }
  // The column bound to AFieldName (case-insensitive), or nil.
  TcxGridDBColumn* GetColumnByFieldName(const String& AFieldName) const;
  TcxGridDBDataController* DataController() const {
    return static_cast<TcxGridDBDataController*>(TcxGridTableView::DataController());
  }
  TcxGridDBDataController* GetDBDataController() const { return DataController(); }
  void SetDBDataController(TcxGridDBDataController* Value) { DataController()->Assign(Value); }

  TClass GetDataControllerClass() override { return TcxGridDBDataController::StaticClass(); }
  TClass GetItemClass() override { return TcxGridDBColumn::StaticClass(); }
  // The DB table view's own layout (cxGridDBTableView.cpp).
  TClass GetViewInfoClass() override;
  TCollectionItemClass GetSummaryItemClass() override;
};

// Registers the DB table view as the view kind "DB Table" and its classes for form streaming.
extern const TUnit cxGridDBTableViewUnit;

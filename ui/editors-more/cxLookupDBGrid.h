#pragma once
// The lookup grid bound to a dataset: a dataset-bound data controller with key fields, one column per
// dataset field (FieldName), default captions and widths from the fields, and the scroll bar of grid mode
// (one row more above and below the loaded window while the dataset has more there).

#include <cstdint>

#include "ui/data/cxDBData.h"
#include "ui/editors-more/cxDBEdit.h"
#include "ui/editors-more/cxLookupGrid.h"

class TDataSource;
class TField;
class TcxCustomLookupDBGrid;

// The dataset-bound controller of a lookup grid, owned by the grid: it does not move the dataset with the
// focused row (no sync mode, no insert synchronisation); the item of an index is the column of that index;
// a move of the dataset refreshes the grid's scroll bar.
class TcxLookupGridDBDataController : public TcxDBDataController {
  RTL_CLASS(TcxLookupGridDBDataController, TcxDBDataController)
  RTL_PUBLISHED_DECL
public:
  using VirtualCtorArg = TComponent*;
  explicit TcxLookupGridDBDataController(TComponent* AOwner) : TcxDBDataController(AOwner) {}
  void AfterConstruction() override;
  TcxCustomLookupDBGrid* Grid() const;
  TObject* GetItem(int32_t AIndex) override;

protected:
  void DataSetPositionChanged() override;
};

// The defaults of a DB column: those of its field (Part of the DB editors' binding), with a display
// format defined when the data controller stores display texts for the column.
class TcxLookupDBGridDefaultValuesProvider : public TcxCustomDBEditDefaultValuesProvider {
  RTL_CLASS(TcxLookupDBGridDefaultValuesProvider, TcxCustomDBEditDefaultValuesProvider)
public:
  using TcxCustomDBEditDefaultValuesProvider::TcxCustomDBEditDefaultValuesProvider;
  bool HasDisplayFormat(bool) override {
    return TcxLookupGridDefaultValuesProvider::IsColumnTextStored(dynamic_cast<TcxLookupGridColumn*>(Owner()));
  }
};

class TcxLookupDBGridColumn : public TcxLookupGridColumn {
  RTL_CLASS(TcxLookupDBGridColumn, TcxLookupGridColumn)
  RTL_PUBLISHED_DECL
public:
  using TcxLookupGridColumn::TcxLookupGridColumn;
  void Assign(TPersistent* Source) override;
  TClass GetDefaultValuesProviderClass() const override { return TcxLookupDBGridDefaultValuesProvider::StaticClass(); }
  // The default item of the column's field (the lookup, currency or field-type item).
  TcxEditRepositoryItem* GetDefaultRepositoryItem() override;
  // The field's display name, else its name.
  String GetDefaultCaption() override;
  // "0" in the column font times the field's display width plus 4, at least the caption's width when the
  // header shows, not below MinWidth; 64 without a field.
  int32_t GetDefaultWidth() override;

  String FieldName();
  void SetFieldName(const String& Value);
  TField* Field();
};

class TcxLookupDBGridColumns : public TcxLookupGridColumns {
  RTL_CLASS(TcxLookupDBGridColumns, TcxLookupGridColumns)
public:
  using TcxLookupGridColumns::TcxLookupGridColumns;
  TcxLookupDBGridColumn* Items(int32_t AIndex) const {
    return static_cast<TcxLookupDBGridColumn*>(TCollection::Items(AIndex));
  }
  TcxLookupDBGridColumn* Add() { return static_cast<TcxLookupDBGridColumn*>(TCollection::Add()); }
  // The first column showing the field (case-insensitive), else nil.
  TcxLookupDBGridColumn* ColumnByFieldName(const String& AFieldName);
};

class TcxCustomLookupDBGrid : public TcxCustomLookupGrid {
  RTL_CLASS(TcxCustomLookupDBGrid, TcxCustomLookupGrid)
public:
  using TcxCustomLookupGrid::TcxCustomLookupGrid;

  TClass GetColumnClass() override { return TcxLookupDBGridColumn::StaticClass(); }
  TcxCustomDataController* NewDataController() override;
  // Every column's provider takes its column's field first.
  void DataChanged() override;
  int32_t GetRowsBeforeWindow() override;
  int32_t GetRowsAfterWindow() override;
  void Scroll(TScrollBarKind AKind, TScrollCode ACode, int32_t& APos) override;
  void ComputeScrollBarsData() override;
  // Inside the update bracket, one new column per name.
  virtual void CreateColumnsFromFieldNames(const std::vector<String>& ANames);
  // Clears the columns and makes one per ";"-separated name.
  void SetFieldNames(const String& ANames);

  TcxDBDataController* DBDataController() const;
  TcxLookupDBGridColumns* Columns() const { return static_cast<TcxLookupDBGridColumns*>(TcxCustomLookupGrid::Columns()); }
  void SetColumns(TcxLookupDBGridColumns* Value) { TcxCustomLookupGrid::SetColumns(Value); }
  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* Value);
  String KeyFieldNames() const;
  void SetKeyFieldNames(const String& Value);

  TcxLookupGridColumnsClass GetColumnsClass() const override;

private:
  bool InDBGridMode() const;
};

class TcxLookupDBGrid : public TcxCustomLookupDBGrid {
  RTL_CLASS(TcxLookupDBGrid, TcxCustomLookupDBGrid)
  RTL_PUBLISHED_DECL
public:
  using VirtualCtorArg = TComponent*;
  using TcxCustomLookupDBGrid::TcxCustomLookupDBGrid;
};

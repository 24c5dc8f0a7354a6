#pragma once
// The lookup grid bound to a dataset: a dataset-bound data controller with key fields, one column per
// dataset field (FieldName), default captions and widths from the fields, and the scroll bar of grid mode
// (one row more above and below the loaded window while the dataset has more there).

#include <cstdint>

#include "ui/editors-more/cxLookupGrid.h"

class TcxDBDataController;
class TDataSource;
class TField;

class TcxLookupDBGridColumn : public TcxLookupGridColumn {
  RTL_CLASS(TcxLookupDBGridColumn, TcxLookupGridColumn)
public:
  using TcxLookupGridColumn::TcxLookupGridColumn;
  void Assign(TPersistent* Source) override;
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
  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* Value);
  String KeyFieldNames() const;
  void SetKeyFieldNames(const String& Value);

protected:
  TcxLookupGridColumns* NewColumns() override;

private:
  bool InDBGridMode() const;
};

class TcxLookupDBGrid : public TcxCustomLookupDBGrid {
  RTL_CLASS(TcxLookupDBGrid, TcxCustomLookupDBGrid)
public:
  using VirtualCtorArg = TComponent*;
  using TcxCustomLookupDBGrid::TcxCustomLookupDBGrid;
};

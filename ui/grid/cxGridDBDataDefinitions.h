#pragma once
// The grid's dataset-bound data controller, the binding of a grid item to a dataset field by name, and the
// defaults an item's editor takes from that field.
//
// TcxGridDBDataController asks its view the same questions as the unbound grid controller (through the
// view's IcxGridDataOwner), and adds what a dataset brings: the grid-mode window sized to the rows the
// view shows, record-number scrolling (the vertical scroll bar stands for the dataset's record numbers in
// grid mode) and the design operation that makes one column per dataset field.

#include <cstdint>

#include "rtl/Units.h"
#include "ui/data/cxDBData.h"
#include "ui/grid/detail/GridDataControllerView.h"
#include "ui/grid/cxGridDataController.h"

class TField;
class TcxCustomGridTableView;

extern template class TcxGridDataControllerGlue<TcxDBDataController>;

class TcxGridDBDataController : public TcxGridDataControllerGlue<TcxDBDataController> {
  RTL_CLASS(TcxGridDBDataController, TcxGridDataControllerGlue<TcxDBDataController>)
  RTL_PUBLISHED_DECL
public:
  using VirtualCtorArg = TComponent*;
  explicit TcxGridDBDataController(TComponent* AOwner) : TcxGridDataControllerGlue<TcxDBDataController>(AOwner) {}

  // ---- published ----
  TcxDBDataFilterCriteria* GetFilter() const { return Filter(); }
  void SetFilter(TcxDBDataFilterCriteria* Value);

  // True in grid mode over a sequenced dataset when the view lets its scroll bar stand for record numbers.
  bool UsesRecNoScrolling();

  // ---- the data controller's questions, answered by the view ----
  // A dataset field asks for its control: the view starts editing the item.
  void GetItemFlag150(int32_t AItemIndex, bool& AResult) override;
  bool GetFlag82() override;

  // ---- dataset-bound hooks ----
  // The rows that fit in the view when its layout knows them, else the base's 100.
  int32_t GetDefaultBufferCount() override;
  void DataSetPositionChanged() override;

  // ---- IcxGridDataControllerInfo ----
  void CheckGridModeBufferCount() override;
  bool DoScroll(bool AForward) override;
  bool DoScrollPage(bool AForward) override;
  TClass GetItemDataBindingClass() override;
  TClass GetItemDefaultValuesProviderClass() override;
  bool GetNavigatorIsBOF() override;
  bool GetNavigatorIsEOF() override;
  int32_t GetScrollBarPos() override;
  int32_t GetScrollBarRecordCount() override;
  bool SetScrollBarPos(int32_t Value) override;

  // ---- IcxGridDataControllerDesign ----
  void AssignData(TcxCustomDataController* ADataController) override { (void)ADataController; }
  // One column per dataset field, named after the view and the field, visible as the field is.
  void CreateAllItems() override;
  void DeleteAllItems() override;
  void GetFakeComponentLinks(TList* AList) override;
  bool IsDataAvailable() override { return GetDataSet() != nullptr; }
  bool IsDataSetBound() override { return true; }

private:
  TcxCustomGridTableView* TableView() const;
  // The number of rows the view shows now (0 when its layout does not know).
  int32_t VisibleRowCount() const;
  int32_t FLastScrollBarPos = -1;
};

// A grid item's link to the dataset field of its name.
class TcxGridItemDBDataBinding : public TcxGridItemDataBinding {
  RTL_CLASS(TcxGridItemDBDataBinding, TcxGridItemDataBinding)
  RTL_PUBLISHED_DECL
public:
  using TcxGridItemDataBinding::TcxGridItemDataBinding;
  void Assign(TPersistent* Source) override;

  TcxGridDBDataController* DBDataController() const;
  String FieldName() const;
  // A new name drops the remembered filter values and rebinds the item.
  void SetFieldName(const String& Value);
  // The dataset field bound to the item (nil while the dataset is closed or has no such field).
  TField* Field() const;

  TcxValueTypeClass GetDefaultValueTypeClass() override { return nullptr; }
  String GetFilterFieldName() override;
  void Init() override;
  bool IsValueTypeStored() override { return FieldName().empty(); }
  String GetDefaultCaption() override;
  TcxEditRepositoryItem* GetDefaultRepositoryItem() override;
  int32_t GetDefaultWidth() override;
  TcxFilterCriteriaItem* AddToFilter(TcxFilterCriteriaItemList* AParent, TcxFilterOperatorKind AOperatorKind,
                                     const Variant& AValue, const String& ADisplayText, bool AReplace) override;
};

// Registers the binding with the class registry (the grid's DB table view unit needs it).
extern const TUnit cxGridDBDataDefinitionsUnit;

#pragma once
// The custom filter dialog: one item filtered by one or two conditions joined by AND or OR, each value typed
// in an editor like the item's own.
#include "forms/Forms.h"
#include "ui/data/cxDataStorage.h"
#include "ui/grid/cxFilterControlUtils.h"

class TBevel;
class TLabel;
class TcxButton;
class TcxComboBox;
class TcxCustomEdit;
class TcxCustomEditProperties;
class TcxFilterCriteria;
class TcxLookAndFeel;
class TcxRadioButton;

class TcxFilterDialog : public TForm {
  RTL_CLASS(TcxFilterDialog, TForm)
public:
  // Built in code: no form resource is read.
  explicit TcxFilterDialog(TComponent* AOwner) : TForm(AOwner, 0) {}
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // Fills the dialog for an item of ACriteria; false when the item's editor kind has no filter helper.
  bool Initialize(TcxFilterCriteria* ACriteria, TObject* AItemLink, TcxCustomEditProperties* AProperties,
                  const String& ACaption, TcxValueTypeClass AValueTypeClass, TcxLookAndFeel* ALookAndFeel);
  // Writes the two lines into the criteria (after OK).
  void ApplyChanges();

  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void cbOperator1Click(TObject* Sender);
  void cbOperator2PropertiesChange(TObject* Sender);
  void UpdateWildcardChars(TcxCustomEdit* AEditor);
  void UpdateWildcardLabels();
  // The operator of a line (0 for none or the empty line).
  TcxFilterEditOperator LineOperator(TcxComboBox* ACombo);

  TLabel* lblTitle = nullptr;
  TLabel* lblColumnCaption = nullptr;
  TBevel* bvlLine = nullptr;
  TcxComboBox* cbOperator1 = nullptr;
  TLabel* lblEdit1PlaceHolder = nullptr;
  TcxRadioButton* rbAnd = nullptr;
  TcxRadioButton* rbOr = nullptr;
  TcxComboBox* cbOperator2 = nullptr;
  TLabel* lblEdit2PlaceHolder = nullptr;
  TLabel* lblSingle = nullptr;
  TLabel* lblSeries = nullptr;
  TcxButton* btnOK = nullptr;
  TcxButton* btnCancel = nullptr;
  TcxCustomEdit* Edit1 = nullptr;
  TcxCustomEdit* Edit2 = nullptr;

private:
  void ShowCondition(TcxComboBox* ACombo, TcxCustomEdit* AEdit, TObject* ACondition);
  void CheckValue(TcxComboBox* ACombo, TcxCustomEdit* AEditor, Variant& AValue);
  void AddLine(TcxFilterCriteria* ACriteria, void* AParent, TcxFilterEditOperator AOperator, const Variant& AValue,
               const String& AText);
  TcxFilterCriteria* FCriteria = nullptr;
  TObject* FItemLink = nullptr;
  TcxFilterEditHelperClass FHelper = nullptr;
  TcxCustomEditProperties* FProperties = nullptr;
  TcxValueTypeClass FValueTypeClass = nullptr;
  Variant FValue1, FValue2;
  String FText1, FText2;
};

// Shows the dialog for one item; true when the user confirmed with OK (the criteria are then changed).
bool ShowFilterDialog(TcxFilterCriteria* ACriteria, TObject* AItemLink, TcxCustomEditProperties* AProperties,
                      const String& ACaption, TcxValueTypeClass AValueTypeClass, TcxLookAndFeel* ALookAndFeel = nullptr);
// True when the criteria cannot be shown in the custom filter dialog.
bool IsFilterControlDialogNeeded(TcxFilterCriteria* ACriteria);

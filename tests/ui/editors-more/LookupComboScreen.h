// A lookup combo box on the headless screen over an in-memory list: the fixture the lookup combo box's
// tests share. A test fills List (fields and rows) before MakeCombo binds the combo to it.
#pragma once

#include <initializer_list>

#include "EditorScreen.h"
#include "db/DB.h"
#include "memdata/dxmdaset.h"
#include "ui/editors-more/cxLookupComboBox.h"

class LookupComboScreenTest : public EditorScreenTest {
protected:
  explicit LookupComboScreenTest(std::initializer_list<const TUnit*> AUnits) : EditorScreenTest(AUnits) {}
  void SetUp() override {
    EditorScreenTest::SetUp();
    List = New<TdxMemData>(Form);
  }
  // The combo at the form's top left, listing List by the key "ID" and AListFieldNames.
  void MakeCombo(const char* AListFieldNames, int32_t AWidth) {
    Source = New<TDataSource>(Form);
    Source->SetDataSet(List);
    Combo = New<TcxLookupComboBox>(Form);
    Combo->SetParent(Form);
    Combo->SetBounds(10, 10, AWidth, 21);
    P()->SetListSource(Source);
    P()->SetKeyFieldNames("ID");
    P()->SetListFieldNames(AListFieldNames);
  }
  TcxLookupComboBoxProperties* P() const { return Combo->Properties(); }
  TcxLookupDBGrid* Grid() const { return P()->Grid(); }
  // Focuses the combo and opens its list, as a user does.
  void Open() {
    Combo->SetFocus();
    Idle();
    Combo->DropDown();
    Idle();
  }
  TdxMemData* List = nullptr;
  TDataSource* Source = nullptr;
  TcxLookupComboBox* Combo = nullptr;
};

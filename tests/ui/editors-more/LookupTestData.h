// The lookup editors' tests list a small table of cities: ID (1, 2, …), CODE and NAME.
#pragma once

#include <array>
#include <vector>

#include "db/DB.h"
#include "rtl/System.h"

template <class F>
F* AddDataSetField(TDataSet* AData, const char* AName, int32_t ASize = 0) {
  F* field = New<F>(AData);
  field->SetFieldName(AName);
  if (ASize) field->SetSize(ASize);
  field->SetDataSet(AData);
  return field;
}

// Gives AData the fields ID, CODE and NAME, opens it, appends the rows (code, name) numbered from 1 and
// goes back to the first.
inline void FillCityTable(TDataSet* AData, const std::vector<std::array<const char*, 2>>& ARows) {
  AddDataSetField<TIntegerField>(AData, "ID");
  AddDataSetField<TStringField>(AData, "CODE", 8);
  AddDataSetField<TStringField>(AData, "NAME", 40);
  AData->Open();
  int id = 1;
  for (const auto& row : ARows) {
    AData->Append();
    AData->FieldByName("ID")->SetAsInteger(id++);
    AData->FieldByName("CODE")->SetAsString(row[0]);
    AData->FieldByName("NAME")->SetAsString(row[1]);
    AData->Post();
  }
  AData->First();
}

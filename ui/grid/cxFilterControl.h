#pragma once
// The contract between a filter control (and the filter dialogs) and the component whose filter it edits:
// the list of items a condition may name, the criteria, and each item's caption, field name, editor and
// value type. The grid's table views implement it over their filterable items.
#include <cstdint>

#include "rtl/GUID.h"
#include "rtl/System.h"
#include "rtl/Variants.h"
#include "ui/data/cxDataStorage.h"

class TcxCustomEditProperties;
class TcxFilterCriteria;

class IcxFilterControl {
public:
  static constexpr TGUID IID = MakeGUID("{B9890E09-5400-428D-8F72-1FF8FD15937C}");
  virtual String GetCaption(int32_t AIndex) = 0;
  // 0 leaves a filter control with nothing to offer.
  virtual int32_t GetCount() = 0;
  virtual TcxFilterCriteria* GetCriteria() = 0;
  // The value under which conditions refer to the item (the grid's views answer the item's ID).
  virtual Variant GetItemLink(int32_t AIndex) = 0;
  virtual String GetFieldName(int32_t AIndex) = 0;
  virtual TcxCustomEditProperties* GetProperties(int32_t AIndex) = 0;
  virtual TcxValueTypeClass GetValueType(int32_t AIndex) = 0;

protected:
  ~IcxFilterControl() = default;
};

#pragma once
// The character test of a dataset field, which the editors bound to a field (and the lookup editors, for
// their list field) ask before they take a typed character.

#include "db/DB.h"
#include "rtl/FormatSettings.h"

namespace cx_editors_more_detail {

// The numeric kinds take digits and signs (and the float kinds a decimal separator and an exponent), so
// no letter of any script; every other kind takes anything.
inline bool FieldAcceptsChar(TField* AField, char32_t AChar) {
  if (dynamic_cast<TIntegerField*>(AField) || dynamic_cast<TLargeintField*>(AField))
    return (AChar >= '0' && AChar <= '9') || AChar == '+' || AChar == '-';
  if (dynamic_cast<TFloatField*>(AField) || dynamic_cast<TBCDField*>(AField))
    return (AChar >= '0' && AChar <= '9') || AChar == '+' || AChar == '-' || AChar == 'E' || AChar == 'e' ||
           AChar == static_cast<unsigned char>(FormatSettings().DecimalSeparator);
  return true;
}

}  // namespace cx_editors_more_detail

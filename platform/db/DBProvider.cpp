/*
 * Finds a dataset's provider interface by a runtime cast and supplies default answers for datasets
 * with none of their own: the key field list and the wrapping of a failure.
 */
#include "db/DBProvider.h"

IProviderSupport* GetProviderSupport(TDataSet* dataSet) { return dynamic_cast<IProviderSupport*>(dataSet); }

// Keeps field order: flagged fields ID and LINE give "ID;LINE"; no dataset gives an empty string.
String PSDefaultKeyFields(TDataSet* dataSet) {
  String keys;
  if (!dataSet) return keys;
  for (int32_t i = 0; i < dataSet->FieldCount(); ++i) {
    TField* field = dataSet->Fields()->Fields(i);
    if (!field->ProviderFlags().Contains(pfInKey)) continue;
    if (!keys.empty()) keys += ';';
    keys += field->FieldName();
  }
  return keys;
}

EUpdateError PSDefaultUpdateException(const Exception& error, const EUpdateError* previous) {
  // An update error keeps its own codes and previous is ignored; another exception gets code 0.
  if (const auto* update = dynamic_cast<const EUpdateError*>(&error))
    return EUpdateError(update->Message(), update->Context(), update->ErrorCode(), update->PreviousError());
  return EUpdateError(error.Message(), String(), 0, previous ? previous->ErrorCode() : 0);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(EUpdateError)

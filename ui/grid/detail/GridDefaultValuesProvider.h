#pragma once
// The provider of the editor defaults of an unbound grid item. Only the data controllers' sources make it:
// declared apart, the grid's headers need not see the editors' header.

#include "ui/editors/cxEdit.h"
#include "ui/grid/cxGridDataController.h"

// The defaults an item's editor takes from its data: a display format counts as defined when the data
// controller keeps display texts for the item, when a currency value may count as one and the item is of
// the currency type, or when the item has an OnGetDataText handler.
class TcxGridDefaultValuesProvider : public TcxCustomEditDefaultValuesProvider {
  RTL_CLASS(TcxGridDefaultValuesProvider, TcxCustomEditDefaultValuesProvider)
public:
  using TcxCustomEditDefaultValuesProvider::TcxCustomEditDefaultValuesProvider;
  TcxGridItemDataBinding* DataBinding() const;
  bool HasDisplayFormat(bool AIsCurrencyValueAccepted) override;
  // The rule above for the item of ABinding; the DB provider shares it.
  static bool ItemHasDisplayFormat(TcxGridItemDataBinding* ABinding, bool AIsCurrencyValueAccepted);
};

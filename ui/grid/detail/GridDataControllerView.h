#pragma once
// What both grid data controllers (the unbound one and the dataset-bound one) ask their view: they derive
// from different data controllers, so the answers live here once.

#include <cstdint>

#include "rtl/Utf8.h"
#include "ui/data/cxCustomData.h"

class TcxCustomGridView;
class IcxGridDataOwner;
class IcxGridDataItem;

namespace cx_grid_dc {

bool CanSelectRow(IcxGridDataOwner* AOwner, int32_t ARow);
// The first visible child level of the view's level; -1 without one or while the grid goes.
int32_t DefaultActiveRelationIndex(TcxCustomGridView* AView);
int32_t ItemID(TObject* AItem);
// The view's summary classes; nil: the data controller's own.
TCollectionItemClass SummaryItemClass(IcxGridDataOwner* AOwner);
TCollectionItemClass SummaryGroupItemLinkClass(IcxGridDataOwner* AOwner);
TObject* CreateDetailLinkObject(TcxCustomDataRelation* ARelation, int32_t ARecordIndex);
TcxCustomDataController* DetailDataControllerByLinkObject(TObject* ALinkObject);
// The item and its binding drop what belonged to the old value type.
void ValueTypeClassChanged(IcxGridDataItem* AItem);
// The item's editor properties make the text from the value when they edit values; else the stored text.
// The item's OnGetDataText has the last word.
String PropertiesDisplayText(TcxCustomDataController* ADataController, IcxGridDataItem* AItem, int32_t ARecordIndex,
                             int32_t AItemIndex, bool& AHandled);
void ItemDataText(IcxGridDataItem* AItem, int32_t ARecordIndex, String& AText);

template <class F>
String DisplayText(TcxCustomDataController* ADataController, IcxGridDataItem* AItem, int32_t ARecordIndex,
                   int32_t AItemIndex, F AInheritedText) {
  bool handled = false;
  String text = PropertiesDisplayText(ADataController, AItem, ARecordIndex, AItemIndex, handled);
  if (!handled) text = AInheritedText();
  ItemDataText(AItem, ARecordIndex, text);
  return text;
}

}  // namespace cx_grid_dc

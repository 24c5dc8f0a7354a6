#pragma once
// The editor framework's process-wide state: one object of the cxEdit unit, made at its start and freed at
// its finish, shared here by the unit's sources. Paths that may run after the finish (properties or a style
// controller freed later with their form) read it through EditState.Get() and find nothing to undo.

#include <vector>

#include "rtl/Units.h"
#include "ui/editors/cxEdit.h"

namespace cx_edit_detail {

struct TcxEditState {
  HCURSOR MouseWheelCursor = nullptr;
  TcxEditStyleController* StyleController = nullptr;
  // While the global controller is being made or freed, its own styles (and the listeners falling back
  // from it) must not ask for it again.
  bool StyleControllerBusy = false;
  TcxEditRepository* DefaultRepository = nullptr;         // made on first use
  TcxRegisteredClasses* RegisteredProperties = nullptr;   // made on first use
  std::vector<TcxCustomEditProperties*> PropertiesInstances;  // every live properties object
};

extern TUnitState<TcxEditState> EditState;

// The unit's finish in parts, in this order: the repository's and the registry's, then the style
// controller's (their sources keep them).
void FinishRepository();
void FinishStyleController();

}  // namespace cx_edit_detail

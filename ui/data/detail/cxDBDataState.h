#pragma once
// The dataset-bound controller's process-wide state: one object of the cxDBData unit, shared by the unit's
// sources. Providers that outlive the unit (their controllers freed after its finish) find it gone and have
// nothing to leave.

#include <vector>

#include "rtl/Units.h"
#include "ui/data/cxDBData.h"

namespace cxdata {

struct TcxDBDataState {
  TcxDBAdapterList* DetailAdapters = nullptr;
  // Every live dataset provider (main thread only).
  std::vector<TcxDBDataProvider*> Providers;
};

extern TUnitState<TcxDBDataState> DBDataState;

}  // namespace cxdata

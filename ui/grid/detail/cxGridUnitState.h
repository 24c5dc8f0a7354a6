#pragma once
// The grid unit's process-wide state: one object made at the unit's start and freed at its finish, shared
// here by the grid's sources, so that a finished unit leaves nothing behind and a restarted one starts clean.

#include <cstdint>

#include "rtl/Units.h"
#include "ui/base/cxClasses.h"
#include "ui/grid/cxGridCustomViewController.h"

class TCustomImageList;

namespace cx_grid_detail {

// The bounds the last filter builder dialog closed with; -1 while none closed.
struct TRememberedBounds {
  int32_t Left = -1, Top = -1, Width = -1, Height = -1;
};

struct TcxGridUnitState {
  TcxRegisteredClasses RegisteredViews{true};
  TGridHitTests HitTests;
  HCURSOR SelectRowCursor = nullptr;
  TCustomImageList* NavigatorDefaultImages = nullptr;  // made on first use
  TRememberedBounds FilterBuilderBounds;
};

extern TUnitState<TcxGridUnitState> GridUnitState;

}  // namespace cx_grid_detail

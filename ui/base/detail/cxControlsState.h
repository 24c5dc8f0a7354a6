#pragma once
// The control base's process-wide state: one object of the cxControls unit, made at its start and freed at
// its finish, shared here by the unit's sources. Paths that may run after the finish (a control or timer
// that outlives the unit going away) read it through ControlsState.Get() and find nothing to undo.

#include <vector>

#include "rtl/Units.h"
#include "ui/base/cxControls.h"

class TcxTimerWindow;

namespace cx_detail {

class TMouseTrackingTimer;

struct TcxControlsState {
  TcxTimerWindow* TimerWindow = nullptr;  // made with the first running timer
  std::vector<TMouseTrackingTimer*> TrackingList;
  HHOOK TrackingWakeHook = nullptr;  // while an entry rests: wakes it at the next mouse message
  int32_t HourglassCount = 0;
  TCursor SavedCursor = crDefault;
  TcxSettingsController* SettingsController = nullptr;  // made with the first control
  TBitmap* AnchorBitmaps[3] = {};                        // made on first use
  TDragObject* CurrentDragObject = nullptr;
  HCURSOR Cursors[cxCursorCount] = {};  // the handles the unit gave Screen.Cursors
};

extern TUnitState<TcxControlsState> ControlsState;

// The cursors' share of the start and the finish (cxControlsCursors.cpp).
void RegisterControlsCursors();
void UnregisterControlsCursors();

}  // namespace cx_detail

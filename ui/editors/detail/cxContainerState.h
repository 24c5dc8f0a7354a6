#pragma once
// The container unit's process-wide state: one object, made at the unit's start and freed at its finish,
// shared here by the unit's sources. Paths that may run after the finish (a popup or a style freed later)
// read it through ContainerState.Get() and find nothing to undo.

#include <vector>

#include "rtl/Units.h"
#include "ui/editors/cxContainer.h"

namespace cx_container_detail {

struct TcxContainerState {
  TcxCanvas* ScreenCanvas = nullptr;
  TcxStyleController* DefaultStyleController = nullptr;
  // The shown popups, in the order they opened (the last is on top).
  std::vector<TcxCustomPopupWindow*> ShownPopups;
  HHOOK CallWndProcHook = nullptr;
  HHOOK GetMessageHook = nullptr;
  HHOOK MouseHook = nullptr;
  // While the mouse hook closes a popup, the owner form's deactivation that follows is not painted.
  bool NCActivateSuppression = false;
  // The window procedure put aside for one suppressed message.
  HWND SuppressedWnd = nullptr;
  LONG_PTR SavedWndProc = 0;
};

extern TUnitState<TcxContainerState> ContainerState;

// The shown popups, or null when the unit is not started.
inline std::vector<TcxCustomPopupWindow*>* ShownPopups() {
  TcxContainerState* st = ContainerState.Get();
  return st ? &st->ShownPopups : nullptr;
}

// The popups' share of the start and the finish (cxContainerPopup.cpp).
void InstallPopupHooks();
void RemovePopupHooks();

}  // namespace cx_container_detail

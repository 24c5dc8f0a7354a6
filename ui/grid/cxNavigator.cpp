// The list of navigator hosts a data source tells to refresh.
#include "ui/grid/cxNavigator.h"

#include <algorithm>

void TcxNavigatorControlNotifier::AddNavigator(IcxNavigatorOwner* ANavigator) {
  if (ANavigator && std::find(FNavigators.begin(), FNavigators.end(), ANavigator) == FNavigators.end())
    FNavigators.push_back(ANavigator);
}

void TcxNavigatorControlNotifier::RemoveNavigator(IcxNavigatorOwner* ANavigator) {
  FNavigators.erase(std::remove(FNavigators.begin(), FNavigators.end(), ANavigator), FNavigators.end());
}

void TcxNavigatorControlNotifier::RefreshNavigatorButtons() {
  // A copy: a host that refreshes may unregister itself or another host; only those still listed hear it.
  const std::vector<IcxNavigatorOwner*> navigators = FNavigators;
  for (IcxNavigatorOwner* navigator : navigators)
    if (std::find(FNavigators.begin(), FNavigators.end(), navigator) != FNavigators.end()) navigator->RefreshStates();
}

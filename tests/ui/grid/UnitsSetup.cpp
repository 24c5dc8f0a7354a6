// The units of the grid tests: the grid with the units it needs, started by each case once its window system
// is up.
#include "UnitsEnvironment.h"
#include "ui/grid/cxGridCommon.h"
#include "ui/grid/cxFilterControlUtils.h"
#include "ui/grid/cxFilterShellComboBoxHelper.h"
#include "ui/grid/cxGridDBTableView.h"
#include "ui/grid/cxGridFilterPopup.h"

namespace {
[[maybe_unused]] ::testing::Environment* const gUnits =
    ::testing::AddGlobalTestEnvironment(new units_test::UnitsEnvironment({&cxGridUnit, &cxGridDBTableViewUnit, &cxFilterControlUtilsUnit,
                                                                                  &cxFilterShellComboBoxHelperUnit,
                                                                                  &cxGridFilterPopupUnit}));
}  // namespace

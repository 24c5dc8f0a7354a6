// The units of these tests: dxBarItemsUnit (with the units it needs), started by each case once the headless
// backend is up.
#include "UnitsEnvironment.h"
#include "ui/barcontrols/dxBarItems.h"

namespace {
[[maybe_unused]] ::testing::Environment* const gUnits =
    ::testing::AddGlobalTestEnvironment(new units_test::UnitsEnvironment({&dxBarItemsUnit}));
}  // namespace

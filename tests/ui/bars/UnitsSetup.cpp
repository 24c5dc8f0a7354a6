// The units of these tests: dxBarUnit (with the units it needs), started by each case once the headless
// backend is up.
#include "UnitsEnvironment.h"
#include "ui/bars/dxBar.h"

namespace {
[[maybe_unused]] ::testing::Environment* const gUnits =
    ::testing::AddGlobalTestEnvironment(new units_test::UnitsEnvironment({&dxBarUnit}));
}  // namespace

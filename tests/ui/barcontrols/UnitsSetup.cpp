// The units of these tests: dxBarControlsUnit (with the units it needs), started by each case once the headless
// backend is up.
#include "UnitsEnvironment.h"
#include "ui/barcontrols/dxBarControls.h"

namespace {
[[maybe_unused]] ::testing::Environment* const gUnits =
    ::testing::AddGlobalTestEnvironment(new units_test::UnitsEnvironment({&dxBarControlsUnit}));
}  // namespace

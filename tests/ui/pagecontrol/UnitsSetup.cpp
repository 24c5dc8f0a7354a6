// The units of the page control tests: the whole folder (with the folders it needs), started by each case
// on its window system.
#include "UnitsEnvironment.h"
#include "ui/pagecontrol/cxPageControlLibrary.h"

namespace {
[[maybe_unused]] ::testing::Environment* const gUnits =
    ::testing::AddGlobalTestEnvironment(new units_test::UnitsEnvironment({&cxPageControlLibraryUnit}));
}  // namespace

// The units of the ui/base tests: the whole folder, started by each case on its window system.
#include "UnitsEnvironment.h"
#include "ui/base/cxBaseLibrary.h"

namespace {
[[maybe_unused]] ::testing::Environment* const gUnits =
    ::testing::AddGlobalTestEnvironment(new units_test::UnitsEnvironment({&cxBaseLibraryUnit}));
}  // namespace

// The units of the shell tests: the whole folder, started by each case on its window system.
#include "UnitsEnvironment.h"
#include "ui/shell/cxShellLibrary.h"

namespace {
[[maybe_unused]] ::testing::Environment* const gUnits =
    ::testing::AddGlobalTestEnvironment(new units_test::UnitsEnvironment({&cxShellLibraryUnit}));
}  // namespace

// The units of the form-state storage tests: the whole folder, started by each case on its window system.
#include "UnitsEnvironment.h"
#include "ui/propstorage/PropStorageLibrary.h"

namespace {
[[maybe_unused]] ::testing::Environment* const gUnits =
    ::testing::AddGlobalTestEnvironment(new units_test::UnitsEnvironment({&PropStorageLibraryUnit}));
}  // namespace

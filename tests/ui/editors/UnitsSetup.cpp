// The units of the editor framework tests: the whole folder (with the folders it needs), started by each
// case on its window system.
#include "UnitsEnvironment.h"
#include "ui/editors/cxEditorsLibrary.h"

namespace {
[[maybe_unused]] ::testing::Environment* const gUnits =
    ::testing::AddGlobalTestEnvironment(new units_test::UnitsEnvironment({&cxEditorsLibraryUnit}));
}  // namespace

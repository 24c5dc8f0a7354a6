// The units of the X11 tests: the editor library (with the folders it needs), started by each case once
// the X11 backend is installed.
#include "UnitsEnvironment.h"
#include "ui/editors/cxEditorsLibrary.h"

namespace {
[[maybe_unused]] ::testing::Environment* const gUnits =
    ::testing::AddGlobalTestEnvironment(new units_test::UnitsEnvironment({&cxEditorsLibraryUnit}));
}  // namespace

// The units of the data controller tests: they make no windows, so they run for the whole run.
#include "UnitsEnvironment.h"
#include "ui/data/cxDataLibrary.h"

namespace {
[[maybe_unused]] ::testing::Environment* const gUnits = ::testing::AddGlobalTestEnvironment(
    new units_test::UnitsEnvironment({&cxDataLibraryUnit}, units_test::TUnitsLife::WholeRun));
}  // namespace

// The units of the HTML label tests, started by each case on its window system.
#include "UnitsEnvironment.h"
#include "ui/htmlabel/HTMLabel.h"

namespace {
[[maybe_unused]] ::testing::Environment* const gUnits =
    ::testing::AddGlobalTestEnvironment(new units_test::UnitsEnvironment({&HTMLabelUnit}));
}  // namespace

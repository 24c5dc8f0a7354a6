// Process-wide settings of the grid tests that open SQL datasets on the embedded engine.
#include "EngineTestEnvironment.h"

namespace {
[[maybe_unused]] ::testing::Environment* const gMonitorEnvironment =
    ::testing::AddGlobalTestEnvironment(new scratch::EngineTestEnvironment("VORN.TEST.UIGRID."));
}  // namespace

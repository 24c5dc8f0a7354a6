// The units of the forms tests: every case with a window system starts them (FormsTest).
#include "UnitsEnvironment.h"
#include "forms/Forms.h"
#include "forms/LoginDialog.h"

namespace {
[[maybe_unused]] ::testing::Environment* const gUnits =
    ::testing::AddGlobalTestEnvironment(new units_test::UnitsEnvironment({&FormsUnit, &LoginDialogUnit}));
}  // namespace

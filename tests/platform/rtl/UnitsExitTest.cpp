// A process that returns without finishing its units: the units' state is left alone to the end, and
// the process-wide lists a state's destructor would still reach (format-settings and clock listeners)
// outlive every static destructor. The process exits with status 0 and no sanitizer report.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ExitChild.h"
#include "rtl/Clock.h"
#include "rtl/FormatSettings.h"
#include "rtl/Units.h"

namespace {

// A unit whose state listens to the format settings and the clock, as the editors' format controller
// does, and stops listening when it goes.
struct TListeningState {
  TListeningState() {
    FormatId = AddFormatSettingsListener([this] { ++Heard; });
    ClockId = AddClockListener([this] { ++Heard; });
  }
  ~TListeningState() {
    RemoveFormatSettingsListener(FormatId);
    RemoveClockListener(ClockId);
  }
  int32_t FormatId = 0;
  int32_t ClockId = 0;
  int Heard = 0;
};

TUnitState<TListeningState> gListening;

void StartListening() { gListening.Create(); }
void FinishListening() { gListening.Free(); }

constinit const TUnit ListeningUnit{"Listening", {}, &StartListening, &FinishListening};

// The child: starts the unit, lets it hear a change and leaves the process without finishing it.
TEST(UnitsExitChild, ReturnsWithUnitsStarted) {
  if (!exit_child::InChild()) GTEST_SKIP() << "runs in a process of its own";
  StartUnits({&ListeningUnit});
  SetFormatSettings(TFormatSettings::English());
  NotifyClockChanged();
  if (gListening->Heard != 2) std::exit(3);
  std::exit(0);
}

TEST(UnitsExit, AProcessThatReturnsWithUnitsStartedExitsCleanly) {
  if (exit_child::InChild()) GTEST_SKIP();
  exit_child::ExpectCleanExit(exit_child::Run("UnitsExitChild.ReturnsWithUnitsStarted"));
}

TEST(UnitsExit, AFinishedUnitFreesItsStateAndARestartedOneStartsClean) {
  if (exit_child::InChild()) GTEST_SKIP();
  StartUnits({&ListeningUnit});
  ASSERT_TRUE(gListening.Exists());
  SetFormatSettings(TFormatSettings::Russian());
  EXPECT_EQ(gListening->Heard, 1);
  FinishUnits();
  EXPECT_FALSE(gListening.Exists());
  SetFormatSettings(TFormatSettings::Russian());  // no listener left behind
  StartUnits({&ListeningUnit});
  EXPECT_EQ(gListening->Heard, 0);
  FinishUnits();
}

}  // namespace

#pragma once
// The units a test executable uses, started and finished in one place.
//
// Each executable names its units once, in one of its sources:
//
//   [[maybe_unused]] ::testing::Environment* const gUnits = ::testing::AddGlobalTestEnvironment(
//       new units_test::UnitsEnvironment({&cxEditorsLibraryUnit}));
//
// Units that make windows, cursors, brushes or hooks belong to one window system: a case that brings a
// window system up calls StartCaseUnits() once it is up and FinishCaseUnits() before it goes down, so every
// case starts from freshly started units and leaves nothing behind. An executable whose units need no
// window system asks for the whole run instead (TUnitsLife::WholeRun): they start before the first case
// and finish after the last. Either way, nothing may be left started when the run ends.
//
// Finishing a case's units frees the application's forms first, as the program frees its own forms before
// it finishes the units: the case's controls do not live on into the units' finish.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "rtl/SysUtils.h"
#include "rtl/Units.h"
#if __has_include("forms/Forms.h")
#include "forms/Forms.h"
#define VORN_UNITS_TEST_FORMS 1
#endif

namespace units_test {

enum class TUnitsLife { PerCase, WholeRun };

class UnitsEnvironment : public ::testing::Environment {
public:
  explicit UnitsEnvironment(std::initializer_list<const TUnit*> units, TUnitsLife life = TUnitsLife::PerCase)
      : FLife(life) {
    Units() = units;
  }

  void SetUp() override {
    if (FLife == TUnitsLife::WholeRun) StartListed();
  }
  void TearDown() override {
    if (FLife == TUnitsLife::PerCase && !StartedUnits().empty())
      ADD_FAILURE() << "a case left " << StartedUnits().size() << " units started";
    Finish();
  }

  // The executable's units, for one case (the window system must be up).
  static void StartCaseUnits() { StartListed(); }
  // Other units than the executable's, for a case that needs fewer or more of them.
  static void StartCaseUnits(std::initializer_list<const TUnit*> units) { StartUnits(units); }
  // Every started unit, in the reverse order of starting; a Finish that raises fails the case.
  static void FinishCaseUnits() { Finish(); }

private:
  static std::vector<const TUnit*>& Units() {
    static std::vector<const TUnit*> units;
    return units;
  }
  static void StartListed() {
    for (const TUnit* unit : Units()) StartUnits({unit});
  }
  static void Finish() {
    try {
#ifdef VORN_UNITS_TEST_FORMS
      if (Application) Application->DestroyComponents();
#endif
      FinishUnits();
    } catch (const Exception& e) {
      ADD_FAILURE() << "finishing the units raised: " << e.Message();
    }
  }

  TUnitsLife FLife;
};

inline void StartCaseUnits() { UnitsEnvironment::StartCaseUnits(); }
inline void StartCaseUnits(std::initializer_list<const TUnit*> units) { UnitsEnvironment::StartCaseUnits(units); }
inline void FinishCaseUnits() { UnitsEnvironment::FinishCaseUnits(); }

}  // namespace units_test

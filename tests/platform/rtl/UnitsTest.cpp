/*
 * Checks the order in which units start and finish, the state object a unit owns, and the two
 * scope guards. The unit tests share one log string to which the start and finish procedures
 * append a sign and a letter, so one string comparison covers both order and run count. Started
 * units outlast a single test, which is why the fixture finishes them before and after each one.
 * The guards are checked by counting runs of their closing code.
 */
#include <gtest/gtest.h>

#include <string>

#include "rtl/EndOnExit.h"
#include "rtl/ScopeExit.h"
#include "rtl/System.h"
#include "rtl/Units.h"

namespace {
std::string gUnitLog;
bool gUnitFailStart = false;

void LogStartA() { gUnitLog += "+A"; }
void LogFinishA() { gUnitLog += "-A"; }
void LogStartB() { gUnitLog += "+B"; }
void LogFinishB() { gUnitLog += "-B"; }
void LogStartC() {
  if (gUnitFailStart) throw Exception("C cannot start");
  gUnitLog += "+C";
}
void LogFinishC() { gUnitLog += "-C"; }
void ThrowingFinish() {
  gUnitLog += "-T";
  throw Exception("finish failed");
}

// The two cycle units point at each other, so one name is needed before its definition; a const
// object can only be declared ahead with extern.
extern const TUnit UnitA, UnitB, UnitC, UnitD, UnitCycle1, UnitCycle2, UnitT;
constinit const TUnit UnitA{"A", {}, &LogStartA, &LogFinishA};
constinit const TUnit UnitB{"B", {&UnitA}, &LogStartB, &LogFinishB};
constinit const TUnit UnitC{"C", {&UnitB, &UnitA}, &LogStartC, &LogFinishC};
// D has no procedures and so leaves no trace in the log; only UnitStarted and StartedUnits can
// show that it started.
constinit const TUnit UnitD{"D", {&UnitC}, nullptr, nullptr};
constinit const TUnit UnitCycle1{"Cycle1", {&UnitCycle2}, &LogStartA, nullptr};
constinit const TUnit UnitCycle2{"Cycle2", {&UnitCycle1}, &LogStartB, nullptr};
constinit const TUnit UnitT{"T", {&UnitA}, nullptr, &ThrowingFinish};

class UnitsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Finishing comes before the clear because finish procedures write to the log themselves.
    FinishUnits();
    gUnitLog.clear();
    gUnitFailStart = false;
  }
  void TearDown() override {
    gUnitFailStart = false;
    // ThrowingFinish may still be pending if a test stopped early, and its exception must not fail
    // the teardown.
    try {
      FinishUnits();
    } catch (...) {
    }
  }
};
}  // namespace

TEST_F(UnitsTest, NeedsStartFirstEachOnceAndFinishInReverse) {
  // D needs C, C needs B and A, and B needs A, so the order is A, B, C, D; B, named again in the
  // list, is already started and is passed over.
  StartUnits({&UnitD, &UnitB});
  EXPECT_EQ(gUnitLog, "+A+B+C");
  EXPECT_TRUE(UnitStarted(UnitD));
  // Asserted rather than expected, since back() on an empty list would be undefined.
  ASSERT_EQ(StartedUnits().size(), 4u);
  EXPECT_EQ(StartedUnits().back(), &UnitD);
  FinishUnits();
  EXPECT_EQ(gUnitLog, "+A+B+C-C-B-A");
  EXPECT_FALSE(UnitStarted(UnitA));
  // A finished set starts again from the beginning.
  StartUnits({&UnitB});
  EXPECT_EQ(gUnitLog, "+A+B+C-C-B-A+A+B");
}

TEST_F(UnitsTest, AFailingStartLeavesItsNeedsStartedAndItselfNot) {
  gUnitFailStart = true;
  EXPECT_THROW(StartUnits({&UnitD}), Exception);
  EXPECT_EQ(gUnitLog, "+A+B");
  EXPECT_FALSE(UnitStarted(UnitC));
  EXPECT_FALSE(UnitStarted(UnitD));
  gUnitFailStart = false;
  StartUnits({&UnitD});  // the retry starts only what is missing
  EXPECT_EQ(gUnitLog, "+A+B+C");
  FinishUnits();
  EXPECT_EQ(gUnitLog, "+A+B+C-C-B-A");
}

TEST_F(UnitsTest, ACircularNeedIsRefusedBeforeAnythingOfTheCycleStarts) {
  // Cycle1 needs Cycle2, which needs Cycle1 again; the empty log shows that neither start
  // procedure ran.
  EXPECT_THROW(StartUnits({&UnitCycle1}), EInvalidOperation);
  EXPECT_EQ(gUnitLog, "");
  EXPECT_TRUE(StartedUnits().empty());
}

TEST_F(UnitsTest, AFailingFinishStillFinishesTheRestAndReportsTheFirstError) {
  // The start order is A, T, B, so finishing runs B, T, A; the -A after -T shows that the
  // exception did not stop the loop.
  StartUnits({&UnitT, &UnitB});
  EXPECT_THROW(FinishUnits(), Exception);
  EXPECT_EQ(gUnitLog, "+A+B-B-T-A");
  EXPECT_TRUE(StartedUnits().empty());
}

TEST(UnitStateTest, MadeAndFreedByItsOwner) {
  struct TCounter {
    int Value = 0;
  };
  static TUnitState<TCounter> state;
  EXPECT_FALSE(state.Exists());
  state.Create().Value = 3;
  EXPECT_EQ(state->Value, 3);
  state.Free();
  EXPECT_EQ(state.Get(), nullptr);
}

TEST(ScopeExitTest, RunsOnReturnAndOnExceptionUnlessDismissed) {
  int runs = 0;
  {
    ScopeExit guard([&] { ++runs; });
  }
  EXPECT_EQ(runs, 1);
  try {
    ScopeExit guard([&] { ++runs; });
    throw Exception("x");
  } catch (const Exception&) {
  }
  EXPECT_EQ(runs, 2);
  {
    ScopeExit guard([&] { ++runs; });
    guard.Dismiss();
  }
  EXPECT_EQ(runs, 2);
}

TEST(EndOnExitTest, ClosingFailureReachesCallerOnlyOnNormalExit) {
  int ends = 0;
  // Normal exit: the closing half runs once and its failure goes on to the caller.
  try {
    EndOnExit end([&] {
      ++ends;
      throw Exception("end");
    });
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "end");
  }
  EXPECT_EQ(ends, 1);
  // Failure inside the bracket: the closing half still runs, and the first failure is the one that arrives.
  try {
    EndOnExit end([&] {
      ++ends;
      throw Exception("end");
    });
    throw Exception("body");
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "body");
  }
  EXPECT_EQ(ends, 2);
  // A bracket opened while another exception unwinds (inside a destructor) still reports its own failure.
  struct TClosesInDestructor {
    int& Ends;
    bool Reported = false;
    ~TClosesInDestructor() {
      try {
        EndOnExit end([&] {
          ++Ends;
          throw Exception("end");
        });
      } catch (const Exception&) {
        Reported = true;
      }
      EXPECT_TRUE(Reported);
    }
  };
  try {
    // Destroyed while "body" unwinds, so its bracket opens with an exception already in flight.
    // The destructor has to catch "end" itself, because an exception leaving it would terminate
    // the process.
    TClosesInDestructor closes{ends};
    throw Exception("body");
  } catch (const Exception&) {
  }
  EXPECT_EQ(ends, 3);
}

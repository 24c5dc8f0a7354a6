// The end of the embedded engine at program exit, and the lock folder a user's embedded engine works in.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "TestDb.h"
#include "dbaccess/FIBErrors.h"
#include "dbaccess/IB_Intf.h"
#include "rtl/Files.h"

namespace {

constexpr int kSignalReason = -5;  // the client library's reason code for a shutdown on a signal

// The engine cannot run again once shut down, so the shutdown runs in a process of its own: the
// "threadsafe" death test style starts this executable anew for it.
void ShutDownThenAttach(const String& db) {
  CreateTestDatabase(db, 3);
  const bool ok = ShutdownClientLibraries();
  int code = ok ? 0 : 1;
  try {
    CountRows(db);
    code = 2;  // the engine still answered
  } catch (const EFIBError&) {
  }
  std::_Exit(code);
}

TEST(EngineShutdownDeathTest, StopsTheEngineOfTheLoadedClient) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir dir;
  EXPECT_EXIT(ShutDownThenAttach(dir.File("s.fdb")), ::testing::ExitedWithCode(0), "");
}

// Exits with 0 when the engine still answers after looking every 50 ms for `seconds`, 1 when it stopped,
// 2 when the first attach failed.
[[noreturn]] void ExitByWhetherTheEngineAnswers(const String& db, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  do {
    try {
      CountRows(db);
    } catch (const EFIBError&) {
      std::_Exit(1);
    }
    ::usleep(50 * 1000);
  } while (std::chrono::steady_clock::now() < end);
  std::_Exit(0);
}

void CreateOrExit(const String& db) {
  try {
    CreateTestDatabase(db, 3);
  } catch (const EFIBError&) {
    std::_Exit(2);
  }
}

// The shutdown the client library starts when it hears SIGINT or SIGTERM: the library's own signal thread
// calls it with the reason "signal". It is called here directly: on a loaded machine the library was seen to
// lose a signal raised soon after its first attach for good (its signal thread then waits on while nothing
// reaches it, however often the signal comes), so a test through a real signal could not tell the refusal
// from a lost signal.
void SignalShutdownThenAttach(const String& db, bool refuse) {
  if (refuse) RefuseEngineShutdownOnSignals();
  CreateOrExit(db);
  const bool stopped = GetClientLibraryByName(DefaultClientLibraryName)->fb_shutdown(0u, kSignalReason) == 0;
  if (stopped == refuse) std::_Exit(3);  // the shutdown's own answer must agree with the refusal
  ExitByWhetherTheEngineAnswers(db, refuse ? 3 : 240);
}

// A real SIGINT or SIGTERM on a process that refuses the library's shutdown for signals: the library's
// handler takes the signal (the process goes on) and the engine still answers.
[[maybe_unused]] void RaiseThenAttach(const String& db, int signal) {
  // The test runner may have started us with the signal blocked or ignored (a shell's background job
  // ignores SIGINT); the library's handler must see it, or the test would prove nothing.
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  struct sigaction current {};
  if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) ::signal(signal, SIG_DFL);
  RefuseEngineShutdownOnSignals();
  CreateOrExit(db);
  ::raise(signal);
  ExitByWhetherTheEngineAnswers(db, 3);
}

TEST(EngineShutdownDeathTest, TheLibrarysShutdownForASignalStopsTheEngineUnlessRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir dir;
  EXPECT_EXIT(SignalShutdownThenAttach(dir.File("s.fdb"), false), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(SignalShutdownThenAttach(dir.File("r.fdb"), true), ::testing::ExitedWithCode(0), "");
}

#if !defined(__SANITIZE_THREAD__)  // the thread sanitizer holds the library's handler back
TEST(EngineShutdownDeathTest, ASignalLeavesTheEngineOfARefusingProcessAnswering) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    EXPECT_EXIT(RaiseThenAttach(dir.File("r.fdb"), signal), ::testing::ExitedWithCode(0), "");
  }
}
#endif

TEST(EngineShutdownDeathTest, TheRefusalKeepsTheProgramsOwnShutdown) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir dir;
  EXPECT_EXIT(
      {
        RefuseEngineShutdownOnSignals();
        ShutDownThenAttach(dir.File("s.fdb"));
      },
      ::testing::ExitedWithCode(0), "");
}

// FIREBIRD_LOCK set back to its value (or unset) at the end of a test.
class LockVariable {
public:
  LockVariable() : FHad(getenv("FIREBIRD_LOCK") != nullptr), FOld(FHad ? getenv("FIREBIRD_LOCK") : "") {}
  ~LockVariable() {
    if (FHad) setenv("FIREBIRD_LOCK", FOld.c_str(), 1);
    else unsetenv("FIREBIRD_LOCK");
    if (FHadRuntime) setenv("XDG_RUNTIME_DIR", FOldRuntime.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    if (FHadTemp) setenv("TMPDIR", FOldTemp.c_str(), 1);
    else unsetenv("TMPDIR");
  }

private:
  bool FHad;
  String FOld;
  bool FHadRuntime = getenv("XDG_RUNTIME_DIR") != nullptr;
  String FOldRuntime = FHadRuntime ? getenv("XDG_RUNTIME_DIR") : "";
  bool FHadTemp = getenv("TMPDIR") != nullptr;
  String FOldTemp = FHadTemp ? getenv("TMPDIR") : "";
};

TEST(EmbeddedLockFolder, KeepsAGivenFolderElseMakesAPrivateOne) {
  LockVariable restore;
  TempDir dir;
  setenv("FIREBIRD_LOCK", "/somewhere/given", 1);
  EXPECT_EQ(PrepareEmbeddedLockFolder(), "/somewhere/given");

  unsetenv("FIREBIRD_LOCK");
  setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
  const String made = PrepareEmbeddedLockFolder();
  EXPECT_EQ(made, dir.File("firebird"));
  EXPECT_EQ(GetEnvironmentVariable("FIREBIRD_LOCK"), made);
  struct stat st {};
  ASSERT_EQ(lstat(made.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(EmbeddedLockFolder, NeverTakesALinkOrAFolderOthersMayRead) {
  LockVariable restore;
  TempDir dir, outside, temp;
  setenv("TMPDIR", temp.Path().c_str(), 1);  // the fallback is made here, not in the system's folder
  struct Case {
    const char* name;
    void (*make)(const String& path, const String& outside);
  } cases[] = {
      {"a link to a folder", [](const String& p, const String& o) { ASSERT_EQ(symlink(o.c_str(), p.c_str()), 0); }},
      {"a folder others may read", [](const String& p, const String&) { mkdir(p.c_str(), 0755); chmod(p.c_str(), 0755); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const String runtime = dir.File("run" + std::to_string(n++));
    mkdir(runtime.c_str(), 0700);
    c.make(runtime + "/firebird", outside.Path());
    unsetenv("FIREBIRD_LOCK");
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const String used = PrepareEmbeddedLockFolder();
    EXPECT_NE(used, runtime + "/firebird");
    EXPECT_EQ(used, temp.Path() + "/firebird-" + std::to_string(geteuid()));
  }
}

}  // namespace

// The desktop's opener started without waiting for it (its late failure handed over), and the program
// block's guard: an error nothing handled still finishes the units and ends with a message and a status.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "AppSupport.h"
#include "app/VORN.h"
#include "forms/Forms.h"
#include "rtl/Files.h"
#include "rtl/Units.h"
#include "winapi/Headless.h"

namespace apptest {
namespace {

// PATH pointed at a folder of stand-in openers for one test.
class FakeOpeners : public ::testing::Test {
protected:
  void SetUp() override {
    FSavedPath = GetEnvironmentVariable("PATH");
    setenv("PATH", Bin.Path().c_str(), 1);
  }
  void TearDown() override { setenv("PATH", FSavedPath.c_str(), 1); }

  void Opener(const String& script) {
    const String path = Bin.File("xdg-open");
    std::ofstream(path) << "#!/bin/sh\n" << script << "\n";
    chmod(path.c_str(), 0755);
  }
  // Waits up to a minute (a loaded machine runs the opener late) for the opener's failure to be reported.
  bool WaitForFailure() {
    std::unique_lock<std::mutex> lock(FLock);
    return FReady.wait_for(lock, std::chrono::seconds(60), [&] { return FFailed; });
  }
  void ResetFailure() {
    std::lock_guard<std::mutex> lock(FLock);
    FFailed = false;
  }
  std::function<void()> Notify() {
    return [this] {
      std::lock_guard<std::mutex> lock(FLock);
      FFailed = true;
      FReady.notify_all();
    };
  }

  scratch::Folder Bin{"vorn-app-openers"};
  scratch::Folder Out{"vorn-app-opened"};

private:
  String FSavedPath;
  std::mutex FLock;
  std::condition_variable FReady;
  bool FFailed = false;
};

TEST_F(FakeOpeners, TheOpenerIsNotWaitedFor) {
  // An opener that runs its program in its own place until the test lets it end (or for two minutes),
  // then leaves a mark: the open must return while it still runs, however slow the machine.
  Opener("printf '%s' \"$1\" > '" + Out.File("target") + "'; i=0; while [ ! -e '" + Out.File("release") +
         "' ] && [ $i -lt 2400 ]; do /bin/sleep 0.05; i=$((i + 1)); done; : > '" + Out.File("finished") + "'");
  const String target = Out.File("справка с пробелом \"и кавычками\".html");
  EXPECT_EQ(OpenWithDesktop(target, Notify()), "");
  EXPECT_FALSE(FileExists(Out.File("finished"))) << "the open waited for the opener to end";
  // The target reaches it as one argument, untouched by any shell.
  for (int i = 0; i < 1200 && FileBytes(Out.File("target")).empty(); ++i) usleep(50 * 1000);
  EXPECT_EQ(FileBytes(Out.File("target")), target);
  std::ofstream(Out.File("release")).flush();
  for (int i = 0; i < 1200 && !FileExists(Out.File("finished")); ++i) usleep(50 * 1000);
  EXPECT_TRUE(FileExists(Out.File("finished"))) << "the opener did not end once released";
  EXPECT_EQ(TakeDesktopOpenFailure(), "");
}

TEST_F(FakeOpeners, ALateFailureIsHandedOver) {
  Opener("/bin/sleep 0.3; exit 4");
  EXPECT_EQ(OpenWithDesktop("https://vorn.example.org/", Notify()), "");
  ASSERT_TRUE(WaitForFailure());
  EXPECT_EQ(TakeDesktopOpenFailure(), "Не удалось открыть https://vorn.example.org/");
  EXPECT_EQ(TakeDesktopOpenFailure(), "");
  // The opener's own statuses are named.
  ResetFailure();
  Opener("exit 3");
  EXPECT_EQ(OpenWithDesktop("/help.html", Notify()), "");
  ASSERT_TRUE(WaitForFailure());
  EXPECT_EQ(TakeDesktopOpenFailure(), "Не удалось открыть /help.html (нет программы, которая его открывает)");
}

TEST_F(FakeOpeners, WithoutAnOpenerTheMessageSaysSo) {
  EXPECT_EQ(OpenWithDesktop("/help.html"), "Не удалось открыть /help.html (нет программы xdg-open)");
}

TEST(ProgramGuard, AnErrorStillFinishesTheUnitsAndEndsWithAMessageAndAStatus) {
  headless::Init(800, 600);
  struct Case {
    const char* name;
    std::function<int()> program;
    int code;
    const char* message;  // on the standard error, "" for none
  } cases[] = {
      {"normal end", [] { return 0; }, 0, ""},
      {"status of the program", [] { return ExitNoOwnDatabase; }, ExitNoOwnDatabase, ""},
      {"library error",
       []() -> int {
         New<TForm>(Application, 0)->Show();
         throw Exception("окно не создано");
       },
       ExitFailure, "Vorn: программа остановлена из-за ошибки: окно не создано\n"},
      {"anything else",
       []() -> int { throw 42; }, ExitFailure, "Vorn: программа остановлена из-за ошибки: неизвестная ошибка\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    bool ran = false;
    const int code = RunProgramGuarded([&] {
      ran = true;
      EXPECT_TRUE(UnitStarted(VornUnit));
      EXPECT_NE(Application, nullptr);
      return c.program();
    });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ran);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(err, c.message);
    EXPECT_TRUE(StartedUnits().empty());
    EXPECT_EQ(Application, nullptr);
  }
  headless::Shutdown();
}

// The engine asks on the controlling terminal for the next file of a backup that ends short and waits for
// an answer: a program started from a terminal gives it up. Checked in a child process that gets a
// pseudo-terminal as its controlling terminal, as the session's leader (a terminal window that runs the
// program itself) and as a member of the session (a shell's job); each must survive giving it up.
TEST(ProcessSetUp, AProgramStartedFromATerminalLetsGoOfIt) {
  for (const bool leader : {true, false}) {
    SCOPED_TRACE(leader ? "session leader" : "member of the session");
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const String slave = ptsname(master);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Only system calls here: the child of a threaded process.
      if (setsid() < 0) _exit(10);
      const int fd = open(slave.c_str(), O_RDWR);  // the session's first terminal becomes its controlling one
      if (fd < 0) _exit(11);
      const int before = open("/dev/tty", O_RDWR);
      if (before < 0) _exit(12);
      close(before);
      auto check = [] {
        LetGoOfTerminal();
        const int after = open("/dev/tty", O_RDWR);
        _exit(after < 0 ? 0 : 13);
      };
      if (leader) check();
      const pid_t member = fork();
      if (member < 0) _exit(14);
      if (member == 0) check();
      int status = 0;
      if (waitpid(member, &status, 0) != member) _exit(15);
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 16);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(master);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

}  // namespace
}  // namespace apptest

// The window stays alive while the engine works without a word: a validation whose server holds each
// of its answers, and an attach to a server that accepts and then says nothing. The server's side (a
// relay to the test's own server, or a silent listener) holds its answer until the window has painted on
// a request made meanwhile from another thread (as the X server asks for a repaint when something
// uncovers the window): only a window whose thread handles its messages while the engine waits paints
// then, however busy the machine.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "AppSupport.h"
#include "app/VORN.h"
#include "dbaccess/pZAZServices.h"
#include "forms/Dialogs.h"
#include "forms/Forms.h"
#include "rtl/Files.h"
#include "winapi/Headless.h"
#include "winapi/UxTheme.h"

namespace apptest {
namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr UINT WM_ASKPAINT = WM_APP + 7;

// How long the server's side waits for the paint it asked for before it takes the window for frozen: a
// window that handles its messages paints within a fraction of that on a loaded machine.
constexpr std::chrono::seconds kPaintLimit{30};

// A control that counts its paints and invalidates itself when asked by message.
class TPaintCounter : public TCustomControl {
  RTL_CLASS(TPaintCounter, TCustomControl)
public:
  using TCustomControl::TCustomControl;
  enum TAnswer { aPainted, aRunEnded, aNone };
  // From another thread: asks the control (its window handle) for a paint and waits for a paint made
  // after the request. Once the run has ended the window's thread need not handle its messages, and the
  // wait ends too; aNone: no paint came within the limit while the run went on.
  TAnswer AskAndWaitForPaint(HWND handle, const std::atomic<bool>& running) {
    std::unique_lock<std::mutex> lock(FLock);
    const uint64_t before = FPaints;
    PostMessage(handle, WM_ASKPAINT, 0, 0);
    const auto limit = SteadyClock::now() + kPaintLimit;
    while (FPaints == before) {
      if (!running) return aRunEnded;
      if (SteadyClock::now() >= limit) return aNone;
      // The run's end is not signalled here: looked at a few times a second.
      FPainted.wait_for(lock, std::chrono::milliseconds(200));
    }
    return aPainted;
  }
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_ASKPAINT) {
      Invalidate();
      return;
    }
    TCustomControl::WndProc(m);
  }

protected:
  void Paint() override {
    {
      std::lock_guard<std::mutex> lock(FLock);
      ++FPaints;
    }
    FPainted.notify_all();
    HDC dc = Canvas()->Handle();
    RECT all{0, 0, Width(), Height()};
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
  }

private:
  std::mutex FLock;
  std::condition_variable FPainted;
  uint64_t FPaints = 0;
};
RTL_DEFINE_CLASS(TPaintCounter)

// What the server's side saw: the answers (or the silence) it held until a paint, and those for which no
// paint came. After the first miss it holds nothing more (a frozen window would keep every answer for
// the whole limit); outside the run it holds nothing.
struct TPaintWaits {
  // Called on the server's side before an answer goes out.
  void Hold(TPaintCounter* counter, HWND handle) {
    if (Missed > 0 || !Running) return;
    switch (counter->AskAndWaitForPaint(handle, Running)) {
      case TPaintCounter::aPainted: ++Held; break;
      case TPaintCounter::aNone: ++Missed; break;
      case TPaintCounter::aRunEnded: break;
    }
  }
  std::atomic<bool> Running{false};
  std::atomic<int> Held{0};
  std::atomic<int> Missed{0};
};

// The window's standard parts on real dialogs; the run's start and end noted.
class TimedWindow : public TMainWindowDialogs {
public:
  TMainPage VisiblePage() override { return mpReport; }
  void ShowPage(TMainPage) override {}
  void RunStateChanged(bool running) override {
    (running ? Start : End) = SteadyClock::now();
    if (Waits) Waits->Running = running;
  }
  void ProjectsChanged(const TProjectsView&) override {}
  void BackupsChanged(bool) override {}
  void FileListChanged() override {}
  void ShowMessageText(const String& text) override { Messages.push_back(text); }
  SteadyClock::time_point Start, End;
  std::vector<String> Messages;
  TPaintWaits* Waits = nullptr;
};

// A TCP relay on the loopback interface to the test's own server that holds every answer of the server
// until hold() returns: the engine waits for the server meanwhile, whatever the speed of this machine.
class THoldingRelay {
public:
  THoldingRelay(int serverPort, std::function<void()> hold) : FServerPort(serverPort), FHold(std::move(hold)) {
    FListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
    socklen_t len = sizeof a;
    bind(FListener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(FListener, 8);
    getsockname(FListener, reinterpret_cast<sockaddr*>(&a), &len);
    FPort = ntohs(a.sin_port);
    FAcceptor = std::thread([this] { Accept(); });
  }
  ~THoldingRelay() {
    FStopping = true;
    shutdown(FListener, SHUT_RDWR);
    close(FListener);
    FAcceptor.join();
    {
      std::lock_guard<std::mutex> lock(FLock);
      for (int fd : FSockets) shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& t : FPumps) t.join();
    for (int fd : FSockets) close(fd);
  }
  int Port() const { return FPort; }

private:
  static sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    return a;
  }
  void Accept() {
    for (;;) {
      const int client = accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0 || FStopping) {
        if (client >= 0) close(client);
        return;
      }
      const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a = Loopback(FServerPort);
      if (connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(server);
        close(client);
        continue;
      }
      std::lock_guard<std::mutex> lock(FLock);
      FSockets.push_back(client);
      FSockets.push_back(server);
      FPumps.emplace_back([client, server] { Pump(client, server, nullptr); });
      FPumps.emplace_back([this, client, server] { Pump(server, client, &FHold); });
    }
  }
  // Passes what arrives on from to to, each piece once hold returned; an end on either side ends both.
  static void Pump(int from, int to, const std::function<void()>* hold) {
    char buffer[65536];
    for (;;) {
      const ssize_t n = recv(from, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      if (hold) (*hold)();
      ssize_t sent = 0;
      while (sent < n) {
        const ssize_t k = send(to, buffer + sent, static_cast<size_t>(n - sent), MSG_NOSIGNAL);
        if (k <= 0) break;
        sent += k;
      }
      if (sent < n) break;
    }
    shutdown(to, SHUT_WR);
  }

  int FServerPort;
  std::function<void()> FHold;
  int FListener = -1;
  int FPort = 0;
  std::atomic<bool> FStopping{false};
  std::thread FAcceptor;
  std::mutex FLock;
  std::vector<int> FSockets;
  std::vector<std::thread> FPumps;
};

class AliveWindow : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    ClockInstalled.reset();
    headless::Init(1024, 768);
    ClockInstalled = std::make_unique<TClockInstaller>(Clock);
    StartUnits({&VornUnit});
    InstallDialogs();
    Application->SetTitle("Vorn");
    Form = New<TForm>(Application, 0);
    Form->SetBounds(40, 40, 640, 480);
    Counter = New<TPaintCounter>(Form);
    Counter->SetParent(Form);
    Counter->SetAlign(alClient);
    Form->Show();
    headless::RunUntilIdle();
    CounterHandle = Counter->Handle();
  }
  void TearDown() override {
    if (Module) Module->Free();
    Module = nullptr;
    Form->Free();
    Form = nullptr;
    winapi::SetThemeActive(false);
    if (Application) Application->DestroyComponents();
    AppTest::TearDown();
    headless::Shutdown();
  }

  // The server's side holds its answer until the window painted.
  void HoldUntilPainted() { Waits.Hold(Counter, CounterHandle); }

  // Every answer held was met by a paint, and some were held while the run went on.
  void ExpectPaintedWhileTheEngineWaited(const char* what) {
    EXPECT_EQ(Waits.Missed.load(), 0) << what << ": the window did not paint within " << kPaintLimit.count()
                                      << " s while the engine waited for the server (" << Waits.Held.load()
                                      << " answers held before)";
    EXPECT_GT(Waits.Held.load(), 0) << what << ": no answer was held";
    EXPECT_TRUE(Timed.Start.time_since_epoch().count() != 0 && Timed.End > Timed.Start) << what << ": no run";
  }

  void OpenOn(const String& folder) {
    OpenModule();
    Timed.Waits = &Waits;
    Module->SetWindow(&Timed);
    AddLocalProject("Большая", folder, BackupsFolder);
  }

  TForm* Form = nullptr;
  TPaintCounter* Counter = nullptr;
  HWND CounterHandle = nullptr;
  TimedWindow Timed;
  TPaintWaits Waits;
};

TEST_F(AliveWindow, RepaintsWhileAValidationWaitsForEachAnswerOfTheServer) {
  const char* port = getenv("VORN_FB_SERVER_PORT");
  const char* password = getenv("VORN_FB_SERVER_PASSWORD");
  if (!port || !*port) GTEST_SKIP() << "no loopback server in this environment";
  MakeSampleDatabase(DatabasesFolder + "/a.gdb", 2000);
  MakeSampleDatabase(DatabasesFolder + "/b.gdb", 2000);
  chmod(DatabasesFolder.c_str(), 0777);
  for (const char* f : {"a.gdb", "b.gdb"}) chmod((DatabasesFolder + "/" + f).c_str(), 0666);
  THoldingRelay relay(atoi(port), [this] { HoldUntilPainted(); });
  OpenOn(DatabasesFolder);
  Module->qProjects->Edit();
  Module->qProjects->FieldByName("ISREMOTE")->SetAsString("T");
  Module->qProjects->FieldByName("PROTOCOL")->SetAsInteger(3);
  Module->qProjects->FieldByName("SERVERNAME")->SetAsString("127.0.0.1/" + IntToStr(relay.Port()));
  Module->qProjects->FieldByName("RMFOLDER")->SetAsString(DatabasesFolder);
  Module->qProjects->FieldByName("OPTIONSDB")->SetAsString(String("user_name=SYSDBA\r\npassword=") + password);
  Module->qProjects->Post();
  Module->qProjects->First();
  Module->ValidateDatabases(0);
  EXPECT_TRUE(Timed.Messages.empty());
  EXPECT_NE(ReportText().find("Проверка завершена!"), String::npos) << ReportText();
  ExpectPaintedWhileTheEngineWaited("validation");
}

TEST_F(AliveWindow, RepaintsWhileAServerKeepsTheAttachWaiting) {
  // A server that accepts the connection and says nothing while the window paints five times on request,
  // then hangs up.
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  std::thread silent([this, listener] {
    const int c = accept(listener, nullptr, nullptr);
    for (int i = 0; i < 5; ++i) HoldUntilPainted();
    if (c >= 0) close(c);
  });
  MakeSampleDatabase(DatabasesFolder + "/a.gdb", 10);
  OpenOn(DatabasesFolder);
  Module->qProjects->Edit();
  Module->qProjects->FieldByName("ISREMOTE")->SetAsString("T");
  Module->qProjects->FieldByName("PROTOCOL")->SetAsInteger(3);
  Module->qProjects->FieldByName("SERVERNAME")->SetAsString("127.0.0.1/" + IntToStr(ntohs(a.sin_port)));
  Module->qProjects->FieldByName("RMFOLDER")->SetAsString(DatabasesFolder);
  Module->qProjects->Post();
  Module->qProjects->First();
  Module->ValidateDatabases(0);
  silent.join();
  close(listener);
  EXPECT_NE(ReportText().find("Проверка завершена с ошибками! Не удалось проверить файлы:"), String::npos) << ReportText();
  EXPECT_EQ(Waits.Held.load() + Waits.Missed.load(), 5);
  ExpectPaintedWhileTheEngineWaited("attach");
}

}  // namespace
}  // namespace apptest

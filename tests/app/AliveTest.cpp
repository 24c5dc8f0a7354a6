// The window stays alive while the engine works without a word: a validation the server answers slowly,
// and an attach to a server that accepts and then says nothing, each with the window's paint messages
// counted while it runs (another thread asks for a repaint every 20 ms, as the X server does when
// something covers the window; only a thread that handles its messages paints).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <chrono>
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

// A control that notes the moment of each paint and invalidates itself when asked by message.
class TPaintCounter : public TCustomControl {
  RTL_CLASS(TPaintCounter, TCustomControl)
public:
  using TCustomControl::TCustomControl;
  std::vector<SteadyClock::time_point> Paints;
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_ASKPAINT) {
      Invalidate();
      return;
    }
    TCustomControl::WndProc(m);
  }

protected:
  void Paint() override {
    Paints.push_back(SteadyClock::now());
    HDC dc = Canvas()->Handle();
    RECT all{0, 0, Width(), Height()};
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
  }
};
RTL_DEFINE_CLASS(TPaintCounter)

// The window's standard parts on real dialogs; the run's start and end noted.
class TimedWindow : public TMainWindowDialogs {
public:
  TMainPage VisiblePage() override { return mpReport; }
  void ShowPage(TMainPage) override {}
  void RunStateChanged(bool running) override { (running ? Start : End) = SteadyClock::now(); }
  void ProjectsChanged(const TProjectsView&) override {}
  void BackupsChanged(bool) override {}
  void FileListChanged() override {}
  void ShowMessageText(const String& text) override { Messages.push_back(text); }
  SteadyClock::time_point Start, End;
  std::vector<String> Messages;
};

// A TCP relay on the loopback interface to the test's own server that holds every answer of the server
// for a while before passing it on: the server's work looks slow from here, a validation silent for
// seconds, whatever the speed of this machine. (A database whose validation takes a second on its own
// needs some millions of rows here, and many more on a fast machine: minutes to make.)
class TSlowRelay {
public:
  TSlowRelay(int serverPort, std::chrono::milliseconds delay) : FServerPort(serverPort), FDelay(delay) {
    FListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
    socklen_t len = sizeof a;
    bind(FListener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(FListener, 8);
    getsockname(FListener, reinterpret_cast<sockaddr*>(&a), &len);
    FPort = ntohs(a.sin_port);
    FAcceptor = std::thread([this] { Accept(); });
  }
  ~TSlowRelay() {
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
      FPumps.emplace_back([this, client, server] { Pump(client, server, std::chrono::milliseconds(0)); });
      FPumps.emplace_back([this, client, server] { Pump(server, client, FDelay); });
    }
  }
  // Passes what arrives on from to to, each piece after the delay; an end on either side ends both.
  static void Pump(int from, int to, std::chrono::milliseconds delay) {
    char buffer[65536];
    for (;;) {
      const ssize_t n = recv(from, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      std::this_thread::sleep_for(delay);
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
  std::chrono::milliseconds FDelay;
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
  }
  void TearDown() override {
    StopAsking();
    if (Module) Module->Free();
    Module = nullptr;
    Form->Free();
    Form = nullptr;
    winapi::SetThemeActive(false);
    if (Application) Application->DestroyComponents();
    AppTest::TearDown();
    headless::Shutdown();
  }

  // Another thread asks the control for a repaint every 20 ms.
  void StartAsking() {
    FAsking = true;
    HWND h = Counter->Handle();
    FAsker = std::thread([this, h] {
      while (FAsking) {
        PostMessage(h, WM_ASKPAINT, 0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  void StopAsking() {
    FAsking = false;
    if (FAsker.joinable()) FAsker.join();
  }

  // The longest stretch of the run without a paint, and the paints during the run.
  void ExpectPaintsThroughout(const char* what) {
    const double run = std::chrono::duration<double>(Timed.End - Timed.Start).count();
    std::vector<SteadyClock::time_point> during;
    for (const auto& t : Counter->Paints)
      if (t >= Timed.Start && t <= Timed.End) during.push_back(t);
    double longest = 0;
    SteadyClock::time_point last = Timed.Start;
    for (const auto& t : during) {
      longest = std::max(longest, std::chrono::duration<double>(t - last).count());
      last = t;
    }
    longest = std::max(longest, std::chrono::duration<double>(Timed.End - last).count());
    EXPECT_GT(run, 1.0) << what << ": the stretch was too short to tell";
    EXPECT_LT(longest, 0.5) << what << ": " << during.size() << " paints in " << run << " s";
    EXPECT_GE(static_cast<double>(during.size()), run / 0.25) << what << ": " << during.size() << " paints in " << run << " s";
  }

  void OpenOn(const String& folder) {
    OpenModule();
    Module->SetWindow(&Timed);
    AddLocalProject("Большая", folder, BackupsFolder);
  }

  TForm* Form = nullptr;
  TPaintCounter* Counter = nullptr;
  TimedWindow Timed;
  std::atomic<bool> FAsking{false};
  std::thread FAsker;
};

TEST_F(AliveWindow, RepaintsWhileAValidationSaysNothingForSeconds) {
  const char* port = getenv("VORN_FB_SERVER_PORT");
  const char* password = getenv("VORN_FB_SERVER_PASSWORD");
  if (!port || !*port) GTEST_SKIP() << "no loopback server in this environment";
  MakeSampleDatabase(DatabasesFolder + "/a.gdb", 2000);
  MakeSampleDatabase(DatabasesFolder + "/b.gdb", 2000);
  chmod(DatabasesFolder.c_str(), 0777);
  for (const char* f : {"a.gdb", "b.gdb"}) chmod((DatabasesFolder + "/" + f).c_str(), 0666);
  TSlowRelay relay(atoi(port), std::chrono::milliseconds(300));
  OpenOn(DatabasesFolder);
  Module->qProjects->Edit();
  Module->qProjects->FieldByName("ISREMOTE")->SetAsString("T");
  Module->qProjects->FieldByName("PROTOCOL")->SetAsInteger(3);
  Module->qProjects->FieldByName("SERVERNAME")->SetAsString("127.0.0.1/" + IntToStr(relay.Port()));
  Module->qProjects->FieldByName("RMFOLDER")->SetAsString(DatabasesFolder);
  Module->qProjects->FieldByName("OPTIONSDB")->SetAsString(String("user_name=SYSDBA\r\npassword=") + password);
  Module->qProjects->Post();
  Module->qProjects->First();
  StartAsking();
  Module->ValidateDatabases(0);
  StopAsking();
  EXPECT_TRUE(Timed.Messages.empty());
  EXPECT_NE(ReportText().find("Проверка завершена!"), String::npos) << ReportText();
  ExpectPaintsThroughout("validation");
}

TEST_F(AliveWindow, RepaintsWhileAServerKeepsTheAttachWaiting) {
  // A server that accepts the connection and says nothing for two seconds, then hangs up.
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  std::thread silent([listener] {
    const int c = accept(listener, nullptr, nullptr);
    std::this_thread::sleep_for(std::chrono::seconds(2));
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
  StartAsking();
  Module->ValidateDatabases(0);
  StopAsking();
  silent.join();
  close(listener);
  EXPECT_NE(ReportText().find("Проверка завершена с ошибками! Не удалось проверить файлы:"), String::npos) << ReportText();
  ExpectPaintsThroughout("attach");
}

}  // namespace
}  // namespace apptest

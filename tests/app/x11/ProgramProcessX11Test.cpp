// The program as a desktop starts and ends it: the built `vorn` executable in a process of its own on the
// X server, from a program folder of the test's own (a copy of the executable beside a fresh db.gdb; the
// user's home, data, settings and the engine's lock folder all point into the test's scratch folder, so
// the user's real files are never touched). The user logs in with the keyboard; the window is closed the
// way a window manager closes it (WM_PROTOCOLS with WM_DELETE_WINDOW). Without a display the program
// says so and ends with status 2.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "AppSupport.h"
#include "Artifacts.h"
#include "DesktopPeer.h"
#include "ScratchDatabase.h"
#include "ScratchFolder.h"
#include "X11Peer.h"
#include "app/VORN.h"
#include "app/fileNames.h"
#include "app/madeFiles.h"
#include "dbaccess/pZAZServices.h"
#include "rtl/Files.h"
#include "rtl/ScopeExit.h"

extern char** environ;

namespace apptest {
namespace {

constexpr unsigned long XkReturn = 0xFF0D, XkF1 = 0xFFBE, XkF5 = 0xFFC2, XkF6 = 0xFFC3, XkF10 = 0xFFC7;
// Where "Резервировать все БД" is on the backup page of a window of the design size: from the window's
// left edge, and up from its bottom edge.
constexpr int kBackupAllX = 110, kBackupAllFromBottom = 45;
constexpr const char* LoginTitle = "Вход в программу";

using Clock = std::chrono::steady_clock;

// Every process whose executable is `exe`, and every process that has a file open under one of `paths`.
std::vector<std::string> ProcessesHolding(const std::string& exe, const std::vector<std::string>& paths) {
  std::vector<std::string> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  while (dirent* e = readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    const std::string base = std::string("/proc/") + e->d_name;
    std::error_code ec;
    const std::string runs = std::filesystem::read_symlink(base + "/exe", ec).string();
    if (!ec && runs == exe) found.push_back(std::string(e->d_name) + " runs " + exe);
    // A process may end while it is looked at: every step tolerates that.
    std::error_code walk;
    for (std::filesystem::directory_iterator fd(base + "/fd", walk), end; !walk && fd != end; fd.increment(walk)) {
      std::error_code ignored;
      const std::string target = std::filesystem::read_symlink(fd->path(), ignored).string();
      for (const std::string& p : paths)
        if (!ignored && target.compare(0, p.size(), p) == 0) found.push_back(std::string(e->d_name) + " holds " + target);
    }
  }
  closedir(proc);
  return found;
}

// Opens the program's database on this process's engine (refused while another process holds it), writes
// to the options row and counts the rows.
int64_t OptionsRowsAfterAWrite(const String& path) {
  TFIBDatabase* db = New<TFIBDatabase>(nullptr);
  TFIBTransaction* tr = New<TFIBTransaction>(nullptr);
  TFIBQuery* q = New<TFIBQuery>(nullptr);
  int64_t rows = -1;
  try {
    scratch::Configure(db, path, 1);
    tr->SetDefaultDatabase(db);
    db->Open();
    tr->StartTransaction();
    scratch::Exec(db, tr, "UPDATE OPTIONS SET EXTENSION = EXTENSION");
    q->SetDatabase(db);
    q->SetTransaction(tr);
    q->SQL()->SetText("SELECT COUNT(*) FROM OPTIONS");
    q->ExecQuery();
    rows = q->Fields(0)->GetAsVariant().AsInt64();
    q->CloseCursor();
    tr->Commit();
  } catch (const Exception& e) {
    ADD_FAILURE() << e.Message();
  }
  q->Free();
  if (tr->InTransaction()) tr->Rollback();
  tr->Free();
  db->Close();
  db->Free();
  return rows;
}

// The prefix of this process's scratch folders, which carries its id: a test process killed midway (at its
// time limit, say) leaves its folder, with the program's copy and database in it, and the next one to start
// removes the folders whose process has ended.
const char* OwnScratchPrefix() {
  static const std::string prefix = [] {
    const std::string mine = "vorn-process-" + std::to_string(getpid());
    const char* tmp = std::getenv("TMPDIR");
    std::error_code ec;
    for (std::filesystem::directory_iterator e(tmp && *tmp ? tmp : "/tmp", ec), end; !ec && e != end; e.increment(ec)) {
      const std::string name = e->path().filename().string();
      const std::string tag = "vorn-process-";
      if (name.compare(0, tag.size(), tag) != 0) continue;
      const size_t digits = name.find_first_not_of("0123456789", tag.size());
      if (digits == tag.size() || digits == std::string::npos || name[digits] != '-' || digits - tag.size() > 9) continue;
      const pid_t owner = static_cast<pid_t>(std::stol(name.substr(tag.size(), digits - tag.size())));
      if (owner == getpid() || kill(owner, 0) == 0 || errno != ESRCH) continue;
      std::error_code ignored;
      std::filesystem::remove_all(e->path(), ignored);
    }
    return mine;
  }();
  return prefix.c_str();
}

class ProgramProcess : public ::testing::Test {
protected:
  void SetUp() override {
    const char* display = std::getenv("VORN_X11_DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X server for the tests (VORN_X11_DISPLAY is not set)";
    Display = display;
    desktop_ = std::make_unique<desktop::Desktop>(display);
    peer_ = std::make_unique<x11peer::Peer>(display);
    ASSERT_TRUE(desktop_->Ok() && peer_->Ok());
    ProgramFolder = std::filesystem::canonical(Root.Path().c_str()).string() + "/program";
    for (const char* f : {"program", "home", "config", "data", "registry"}) ForceDirectories(Root.File(f));
    LockFolder = std::filesystem::canonical(Root.Path().c_str()).string() + "/lock";
    ASSERT_EQ(mkdir(LockFolder.c_str(), 0700), 0);
    // The executable as the build made it, copied beside a fresh database of its own (a link would lead
    // the program back to the build's folder and its db.gdb).
    Executable = ProgramFolder + "/vorn";
    std::error_code ec;
    std::filesystem::copy_file(VORN_PROGRAM_PATH, Executable, ec);
    ASSERT_FALSE(ec) << "cannot copy " << VORN_PROGRAM_PATH << ": " << ec.message();
    std::filesystem::permissions(Executable, std::filesystem::perms::owner_all);
    ASSERT_TRUE(CopyFile(TemplateOwnDatabase(), ProgramFolder + "/db.gdb", true));
    // The engine and the libraries below it keep a few blocks for the process's life; the program's own
    // leaks still fail the run.
    Suppressions = Root.File("lsan.supp");
    std::ofstream(Suppressions) << "leak:libicuuc.so\nleak:libicui18n.so\nleak:libfbclient.so\nleak:libEngine12.so\n"
                                   "leak:libfontconfig.so\n";
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

  // The environment of the program: the test's own, with the user's folders, the settings, the engine's
  // locks and the display pointed where the test says.
  std::vector<std::string> Environment(const char* display) const {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const size_t eq = entry.find('=');
      if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    // The kept reports go to the home's own state folder.
    for (const char* drop : {"DISPLAY", "XDG_RUNTIME_DIR", "WAYLAND_DISPLAY", "XDG_STATE_HOME"}) env.erase(drop);
    if (display) env["DISPLAY"] = display;
    env["HOME"] = Root.File("home");
    env["XDG_CONFIG_HOME"] = Root.File("config");
    env["XDG_DATA_HOME"] = Root.File("data");
    env["VORN_REGISTRY_DIR"] = Root.File("registry");
    env["FIREBIRD_LOCK"] = LockFolder;
    env["LSAN_OPTIONS"] = "use_tls=0:suppressions=" + Suppressions;
    for (const auto& [name, value] : ExtraEnvironment) env[name] = value;
    std::vector<std::string> list;
    for (const auto& [name, value] : env) list.push_back(name + "=" + value);
    return list;
  }

  // Starts the program; its standard output and error go to a log of this start.
  void Start(const char* display) {
    std::vector<std::string> env = Environment(display);
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string program = Executable;
    char* argv[] = {program.data(), nullptr};
    Log = Root.File("vorn-" + std::to_string(++starts_) + ".log");
    // Started with the session's signals blocked, as some launchers and job runners start their children:
    // the program must unblock what it handles.
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&blocked, signal);
    // The program ends with the test however the test ends (killed at its time limit, crashed): the kernel
    // kills it once this process has gone, so that it does not stay on the shared display holding its
    // folder. Between the fork and the exec only what is safe in a forked child of a threaded process.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
      if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
      const int in = open("/dev/null", O_RDONLY), out = open(Log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(127);
      if (in > 2) close(in);
      if (out > 2) close(out);
      sigprocmask(SIG_SETMASK, &blocked, nullptr);
      execve(program.c_str(), argv, envp.data());
      _exit(127);
    }
    ASSERT_GT(pid, 0) << std::strerror(errno);
    pid_ = pid;
  }

  // The exit status once the program ended by itself (-1 after a signal); the program is killed and the
  // test fails when it does not end in time.
  int WaitForExit(int seconds = 120) {
    const auto due = Clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    for (;;) {
      const pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) break;
      if (Clock::now() > due) {
        // What the user would see: the windows still up and the screen (while there is one).
        std::string seen = "; no display";
        if (desktop_ && peer_) {
          std::string shown;
          for (const desktop::TopWindow& w : Windows()) shown += " \"" + w.Title + "\"";
          const std::string picture = "x11-process-not-ended-" + std::to_string(starts_) + ".png";
          x11peer::SavePng(ArtifactPath(picture), peer_->Grab(0, 0, 1280, 800), 1280, 800);
          seen = "; windows:" + shown + "; screen in " + picture;
        }
        ADD_FAILURE() << "the program did not end within " << seconds << " s" << seen;
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Waits until `ready` holds while the program runs; false when it ended first or the time ran out.
  bool WaitUntil(const char* what, const std::function<bool()>& ready, int seconds = 120) {
    const auto due = Clock::now() + std::chrono::seconds(seconds);
    while (!ready()) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        ADD_FAILURE() << "the program ended (status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1)
                      << ") while waiting for: " << what << "\n" << FileBytes(Log);
        return false;
      }
      if (Clock::now() > due) {
        ADD_FAILURE() << "waited " << seconds << " s in vain for: " << what;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }

  std::vector<desktop::TopWindow> Windows() { return desktop_->Windows("vorn"); }
  bool Shown(const std::string& title) {
    for (const desktop::TopWindow& w : Windows())
      if (w.Title == title) return true;
    return false;
  }
  unsigned long MainWindow() {
    for (const desktop::TopWindow& w : Windows())
      if (w.Title == ProductTitle) return w.Id;
    return 0;
  }

  // Starts the program (`whileStarting` runs right after) and answers the login with Enter (the first
  // password is empty); true once the login is gone.
  bool StartAndAcceptTheLogin(const std::function<void()>& whileStarting = nullptr) {
    Start(Display.c_str());
    if (HasFatalFailure()) return false;
    if (whileStarting) whileStarting();
    if (!WaitUntil("the login dialog", [&] { return Shown(LoginTitle) && MainWindow() != 0; })) return false;
    // Enter once the dialog has the keyboard, as a user presses it when the dialog shows it is active. The
    // main window is built by then (its window is listed), and the dialog takes the key: one Enter, never a
    // second (which would reach the main window).
    bool pressed = false;
    return WaitUntil("the login accepted", [&] {
      unsigned long login = 0;
      for (const desktop::TopWindow& w : Windows())
        if (w.Title == LoginTitle) login = w.Id;
      if (!login) return true;
      if (!pressed && desktop_->Focused() == login) {
        peer_->Key(XkReturn, true);
        peer_->Key(XkReturn, false);
        pressed = true;
      }
      return false;
    });
  }

  // Starts the program and logs in (StartAndAcceptTheLogin); true once the main window is alone on the
  // screen.
  bool StartAndLogIn(const std::function<void()>& whileStarting = nullptr) {
    if (!StartAndAcceptTheLogin(whileStarting)) return false;
    // Nothing else came up, and the main window is there: it is alone and has the keyboard (a message would
    // be a window of its own, and would hold the keyboard; a login the manager has not let go of yet is
    // still listed, and still has it).
    std::vector<desktop::TopWindow> shown;
    unsigned long focused = 0;
    const bool alone = WaitUntil("the main window alone, with the keyboard", [&] {
      shown = Windows();
      focused = desktop_->Focused();
      return shown.size() == 1 && shown[0].Title == ProductTitle && focused == shown[0].Id;
    }, 60);
    if (!alone) {
      std::string listed;
      for (const desktop::TopWindow& w : shown) listed += " \"" + w.Title + "\" (" + std::to_string(w.Id) + ")";
      ADD_FAILURE() << "windows:" << listed << "; the keyboard at " << focused;
    }
    return alone;
  }

  // One session: start, log in, then the main window closed by the window manager's request (made of the
  // running window manager when `manager` is given: _NET_CLOSE_WINDOW, its close button's request). The
  // exit status.
  int Session(x11peer::WmPeer* manager = nullptr, const std::function<void()>& whileStarting = nullptr) {
    if (!StartAndLogIn(whileStarting)) return -2;
    const unsigned long main = MainWindow();
    if (manager)
      manager->Close(main);
    else
      EXPECT_TRUE(desktop_->RequestClose(main)) << "the main window takes no part in WM_DELETE_WINDOW";
    return WaitForExit();
  }

  // The login dialog reaches the screen with its controls painted before the main window is built beneath
  // it (a long while in which the program's loop does not run): grabbed from the moment the manager shows
  // it, it is painted while the main window is not there yet.
  void ExpectLoginPaintedBeforeTheMainWindow(x11peer::WmPeer& manager) {
    // The program's thread of windows runs at a lower priority than this test, which looks at the screen
    // from outside: in the test's small setup the main window is built within a tenth of a second, and on a
    // busy machine a look every 50 ms would miss the login between its first picture and the main window.
    // The order of the two is the program's own whatever its speed.
    EXPECT_EQ(setpriority(PRIO_PROCESS, static_cast<id_t>(pid_), 5), 0) << std::strerror(errno);
    bool mainFirst = false;
    // The last look at the login, and what was seen of it: a failure shows it.
    std::vector<uint32_t> last;
    x11peer::Area lastArea;
    std::string seen = "no window with the login's title";
    EXPECT_TRUE(WaitUntil("the login painted", [&] {
      if (MainWindow() != 0) {
        mainFirst = true;
        return true;
      }
      const unsigned long login = manager.Find(LoginTitle);
      x11peer::Area a;
      if (!login) return false;
      if (manager.WmState(login) != 1) {
        seen = "the login not in the normal state yet";
        return false;
      }
      if (!manager.WindowArea(login, a) || a.width < 40 || a.height < 40) {
        seen = "the login without its area";
        return false;
      }
      const std::vector<uint32_t> px = peer_->Grab(a.x, a.y, a.width, a.height);
      last = px;
      lastArea = a;
      seen = "the login on the screen with one colour nearly everywhere";
      // Its controls drawn: a good part of it is not the colour of its background.
      std::map<uint32_t, size_t> colours;
      size_t most = 0;
      for (uint32_t p : px) most = std::max(most, ++colours[p & 0xFFFFFF]);
      if (px.size() - most < px.size() / 20) return false;
      x11peer::SavePng(ArtifactPath("x11-process-login-first-paint.png"), px, a.width, a.height);
      return true;
    }, 60));
    if (mainFirst && !last.empty())
      x11peer::SavePng(ArtifactPath("x11-process-login-before-main.png"), last, lastArea.width, lastArea.height);
    EXPECT_FALSE(mainFirst) << "the main window was built while the login showed nothing but its background; last seen: "
                            << seen << (last.empty() ? "" : " (x11-process-login-before-main.png)");
  }

  bool StartABackupOfFourDatabases(const std::string& backups);
  // The main window as the desktop lists it (Id 0 when it is not there).
  desktop::TopWindow MainTop() {
    for (const desktop::TopWindow& w : Windows())
      if (w.Title == ProductTitle) return w;
    return desktop::TopWindow{};
  }
  // A page by its key (F5 the backup page, F6 the restore page), once the main window has the keyboard;
  // true once a place of the page (x from the window's left edge, fromBottom up from its bottom edge)
  // changed on the screen, with the page's picture in the artifacts.
  bool ShowPage(unsigned long key, int x, int fromBottom, const std::string& picture) {
    const desktop::TopWindow main = MainTop();
    if (main.Id == 0) return false;
    if (!WaitUntil("the main window has the keyboard", [&] { return desktop_->Focused() == main.Id; }, 30)) return false;
    auto area = [&] { return peer_->Grab(main.X + x - 40, main.Y + main.Height - fromBottom - 8, 80, 16); };
    const std::vector<uint32_t> before = area();
    peer_->Key(key, true);
    peer_->Key(key, false);
    const bool shown = WaitUntil("the page painted", [&] { return area() != before; }, 60);
    x11peer::SavePng(ArtifactPath(picture), peer_->Grab(main.X, main.Y, main.Width, main.Height), main.Width, main.Height);
    return shown;
  }
  void ClickAt(int x, int fromBottom) {
    const desktop::TopWindow main = MainTop();
    peer_->Click(main.X + x, main.Y + main.Height - fromBottom);
  }
  void ClickAtTop(int x, int y) {
    const desktop::TopWindow main = MainTop();
    peer_->Click(main.X + x, main.Y + y);
  }
  void Tap(unsigned long key) {
    peer_->Key(key, true);
    peer_->Key(key, false);
  }
  // Starts the program and logs in; then answers the count boxes the start shows: a question by "Да" (the
  // keyboard's way there: Shift+Tab from "Нет", which has it, and Space), a message by Return, their titles
  // in titles. True once the main window is alone with the keyboard.
  bool StartAndAnswer(int count, std::vector<std::string>* titles = nullptr);
  void ExpectWhatWasBackedUpRecorded(const std::string& backups);

  // The window state the program stored ("" when none).
  std::string Settings() { return FileBytes(Root.File("registry/HKEY_CURRENT_USER.reg")); }
  // Whether the program's record of the files it makes holds path as made: the file under path is the one
  // the record names. False while the record is being replaced (it cannot be read then) or lacks it.
  bool RecordedAsMade(const std::string& path) {
    std::vector<TMadeFile> files;
    try {
      files = DecodeMadeFiles(FileBytes(Root.File("home/.local/state/vorn/made-files")));
    } catch (const Exception&) {
      return false;
    }
    const TMadeFile* entry = FindMadeFile(files, path);
    struct stat st {};
    return entry && entry->Made() && ::lstat(path.c_str(), &st) == 0 &&
           entry->Identity == TFileIdentity{st.st_dev, st.st_ino};
  }

  scratch::Folder Root{OwnScratchPrefix()};
  std::string Display, ProgramFolder, LockFolder, Executable, Suppressions, Log;
  // Set for the program on top of the test's own environment.
  std::map<std::string, std::string> ExtraEnvironment;
  std::unique_ptr<desktop::Desktop> desktop_;
  std::unique_ptr<x11peer::Peer> peer_;
  pid_t pid_ = -1;
  int starts_ = 0;
};

TEST_F(ProgramProcess, ClosedByTheWindowManagerAfterTheLoginItEndsWithStatusZero) {
  EXPECT_EQ(Session(), 0) << FileBytes(Log);
  EXPECT_TRUE(Windows().empty());
  // The close saved the window state, with the page the login opened (the projects page).
  const std::string settings = FileBytes(Root.File("registry/HKEY_CURRENT_USER.reg"));
  EXPECT_NE(settings.find("\"Pellwick\" \"Vorn\""), std::string::npos) << settings;
}

TEST_F(ProgramProcess, UnderAWindowManagerClosedByItsFrameAfterTheLoginItEndsWithStatusZero) {
  x11peer::PrivateXServer server(1280, 800, true);
  if (server.Display().empty()) GTEST_SKIP() << "no Xvfb with openbox of the test's own could be started";
  Display = server.Display();
  desktop_ = std::make_unique<desktop::Desktop>(Display.c_str());
  peer_ = std::make_unique<x11peer::Peer>(Display.c_str());
  x11peer::WmPeer manager(Display.c_str());
  ASSERT_TRUE(desktop_->Ok() && peer_->Ok() && manager.Ok());
  EXPECT_EQ(Session(&manager, [&] { ExpectLoginPaintedBeforeTheMainWindow(manager); }), 0) << FileBytes(Log);
  EXPECT_TRUE(Windows().empty());
  const std::string settings = FileBytes(Root.File("registry/HKEY_CURRENT_USER.reg"));
  EXPECT_NE(settings.find("\"Pellwick\" \"Vorn\""), std::string::npos) << settings;
  // The connections go before their server.
  desktop_.reset();
  peer_.reset();
}

// Under metacity, where a start under load once took a second Return for the main window: the login
// answered by Return twice in a row, as fast as keys go. The first logs in; the second is typed for the
// dialog, and the main window, which shows with "Добавить" focused, takes it for no command: no project is
// added and stored.
TEST_F(ProgramProcess, UnderMetacityAReturnTypedTwiceForTheLoginAddsNoProject) {
  x11peer::PrivateXServer server(1280, 800, "metacity");
  if (server.Display().empty()) {
    if (!x11peer::PrivateXServer::Installed("metacity")) GTEST_SKIP() << "Xvfb or metacity is not installed";
    FAIL() << "no Xvfb with metacity of the test's own: " << server.Error();
  }
  // The program and the connections end before the server does (see ProgramUnderManagers).
  ScopeExit beforeTheServer([&] {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    desktop_.reset();
    peer_.reset();
  });
  Display = server.Display();
  desktop_ = std::make_unique<desktop::Desktop>(Display.c_str());
  peer_ = std::make_unique<x11peer::Peer>(Display.c_str());
  ASSERT_TRUE(desktop_->Ok() && peer_->Ok());
  Start(Display.c_str());
  ASSERT_FALSE(HasFatalFailure());
  auto login = [&] {
    for (const desktop::TopWindow& w : Windows())
      if (w.Title == LoginTitle) return w.Id;
    return 0ul;
  };
  ASSERT_TRUE(WaitUntil("the login dialog with the keyboard",
                        [&] { return MainWindow() != 0 && login() != 0 && desktop_->Focused() == login(); }))
      << FileBytes(Log);
  for (int i = 0; i < 2; ++i) {
    peer_->Key(XkReturn, true);
    peer_->Key(XkReturn, false);
  }
  ASSERT_TRUE(WaitUntil("the main window alone, with the keyboard", [&] {
    const std::vector<desktop::TopWindow> shown = Windows();
    return shown.size() == 1 && shown[0].Title == ProductTitle && desktop_->Focused() == shown[0].Id;
  }, 60)) << FileBytes(Log);
  // "Выход" by its key: it is handled after whatever the second Return did (a close the manager asks would
  // go before the keys that wait).
  peer_->Key(XkF10, true);
  peer_->Key(XkF10, false);
  EXPECT_EQ(WaitForExit(), 0) << FileBytes(Log);
  EXPECT_EQ(DatabaseValue(ProgramFolder + "/db.gdb", "SELECT COUNT(*) FROM PROJECTS", 1).AsInteger(), 0)
      << "the second Return pressed \"Добавить\"";
}

// The program under each of two window managers as a user meets it, the second taking over from the
// first: the main window sized down to its least size, maximised and brought back (by a pager's request
// and by double clicks on its title), maximised again and closed; started again under the other manager,
// it comes up maximised from the state kept, with the normal place it had, and comes back to it; the other
// manager replaced by the first under the running program, the password dialog (made, and once shown,
// under the other) opened twice, at its designed client each time, and the main window's client kept. What the manager is told of the window's sizes stays
// the same while it is maximised, whatever frame it gives a maximised window.
class ProgramUnderManagers : public ProgramProcess, public ::testing::WithParamInterface<const char*> {
protected:
  bool HasState(unsigned long w, const char* state) {
    const std::vector<std::string> states = manager_->State(w);
    return std::find(states.begin(), states.end(), state) != states.end();
  }
  bool Maximised(unsigned long w) { return HasState(w, "MAXIMIZED_VERT") && HasState(w, "MAXIMIZED_HORZ"); }
  bool Restored(unsigned long w) { return !HasState(w, "MAXIMIZED_VERT") && !HasState(w, "MAXIMIZED_HORZ"); }
  x11peer::Area AreaOf(unsigned long w) {
    x11peer::Area a;
    manager_->WindowArea(w, a);
    return a;
  }
  std::string Describe(unsigned long w) {
    const x11peer::Area a = AreaOf(w);
    std::string states;
    for (const std::string& st : manager_->State(w)) states += " " + st;
    return std::to_string(a.x) + "," + std::to_string(a.y) + " " + std::to_string(a.width) + "x" +
           std::to_string(a.height) + " [" + states + " ]";
  }
  // A double click in the middle of the window's title bar (what its frame does with one: it maximises or
  // restores the window).
  void DoubleClickTitle(unsigned long w) {
    x11peer::Area frame;
    int l = 0, t = 0, r = 0, b = 0;
    ASSERT_TRUE(manager_->FrameArea(w, frame) && manager_->FrameExtents(w, l, t, r, b) && t > 0);
    // A hand's double click, not one instant: the second click 60 ms after the first on the server's
    // clock, which the manager's double-click time is measured on (a sleep here would stretch with the
    // load on this process).
    desktop_->DoubleClick(frame.x + frame.width / 2, frame.y + t / 2, 60);
  }
  void Shot(const std::string& name, unsigned long w) {
    x11peer::Area a;
    if (manager_->FrameArea(w, a))
      x11peer::SavePng(ArtifactPath(name), peer_->Grab(a.x, a.y, a.width, a.height), a.width, a.height);
  }
  // The password dialog by the keyboard: the menu bar by Alt, "Программа" down to its second line. The
  // main window has the keyboard first (a manager that has just taken over may have given it to none).
  unsigned long OpenPassword(unsigned long main) {
    if (desktop_->Focused() != main) {
      manager_->Activate(main);
      if (!WaitUntil("the main window has the keyboard", [&] { return desktop_->Focused() == main; }, 10)) return 0;
    }
    auto tap = [&](unsigned long key) {
      peer_->Key(key, true);
      peer_->Key(key, false);
      peer_->Sync();
    };
    // Alt and Down open the first menu (the keys reach the program in their order); the second Down moves
    // to the second line once the menu is shown, and Enter chooses it once the menu shows the move.
    tap(0xFFE9);
    tap(0xFF54);
    // What the screen showed when a wait was in vain: the program's pop-up windows, the window with the
    // keyboard, and the screen's picture.
    auto seen = [&](const char* what) {
      std::string popups;
      for (const desktop::TopWindow& p : desktop_->Popups("vorn"))
        popups += " " + std::to_string(p.Width) + "x" + std::to_string(p.Height) + "+" + std::to_string(p.X) + "+" +
                  std::to_string(p.Y);
      std::string managers = GetParam();
      std::replace(managers.begin(), managers.end(), '>', '-');
      const std::string picture =
          "x11-process-" + managers + "-" + std::string(what) + "-" + std::to_string(starts_) + ".png";
      x11peer::SavePng(ArtifactPath(picture), peer_->Grab(0, 0, 1280, 800), 1280, 800);
      ADD_FAILURE() << what << ": pop-ups" << (popups.empty() ? " none" : popups) << "; the keyboard's window 0x"
                    << std::hex << desktop_->Focused() << " (main 0x" << main << std::dec << "); screen in " << picture;
    };
    std::vector<desktop::TopWindow> menus;
    if (!WaitUntil("the menu open", [&] { return !(menus = desktop_->Popups("vorn")).empty(); }, 30)) {
      seen("no-menu");
      return 0;
    }
    // The menu is the largest of them: the others are the strips of its shadow, in a stacking order of the
    // manager's. The strips may be on the screen before the menu is (the menu shows once its first picture is
    // ready, and theirs is quicker to make): the largest is looked for again until it is painted.
    auto largest = [](const std::vector<desktop::TopWindow>& popups) {
      return *std::max_element(popups.begin(), popups.end(), [](const auto& a, const auto& b) {
        return static_cast<long>(a.Width) * a.Height < static_cast<long>(b.Width) * b.Height;
      });
    };
    desktop::TopWindow menu = largest(menus);
    // Painted: a good part of it is not the colour of its background (its lines drawn).
    std::vector<uint32_t> first;
    if (!WaitUntil("the menu painted", [&] {
          if (!(menus = desktop_->Popups("vorn")).empty()) menu = largest(menus);
          first = peer_->Grab(menu.X, menu.Y, menu.Width, menu.Height);
          std::map<uint32_t, size_t> colours;
          size_t most = 0;
          for (uint32_t p : first) most = std::max(most, ++colours[p & 0xFFFFFF]);
          return !first.empty() && first.size() - most >= first.size() / 20;
        }, 30)) {
      seen(("menu-" + std::to_string(menu.Width) + "x" + std::to_string(menu.Height) + "-unpainted").c_str());
      return 0;
    }
    tap(0xFF54);
    if (!WaitUntil("the menu's second line chosen",
                   [&] { return peer_->Grab(menu.X, menu.Y, menu.Width, menu.Height) != first; }, 30))
      return 0;
    tap(XkReturn);
    unsigned long dialog = 0;
    WaitUntil("the password dialog", [&] {
      dialog = manager_->Find(PasswordTitle);
      int l = 0, t = 0, r = 0, b = 0;
      return dialog && manager_->FrameExtents(dialog, l, t, r, b) && manager_->WmState(dialog) == 1;
    }, 30);
    return dialog;
  }
  static constexpr const char* PasswordTitle = "Смена пароля для входа";
  std::unique_ptr<x11peer::WmPeer> manager_;
};

TEST_P(ProgramUnderManagers, AWindowMaximisedFromItsLeastSizeComesBackAndItsStateMovesToTheOtherManager) {
  const std::string managers = GetParam();
  const std::string first = managers.substr(0, managers.find('>')), other = managers.substr(managers.find('>') + 1);
  x11peer::PrivateXServer server(1280, 800, first);
  if (server.Display().empty()) {
    if (!x11peer::PrivateXServer::Installed(first) || !x11peer::PrivateXServer::Installed(other))
      GTEST_SKIP() << "Xvfb, " << first << " or " << other << " is not installed";
    FAIL() << "no Xvfb with " << first << " of the test's own: " << server.Error();
  }
  // However the case ends, the program and every connection to this server end before the server does: a
  // connection whose server has gone ends the whole test process as it closes (Xlib's way with a lost
  // display), and the cases after this one would never run.
  ScopeExit beforeTheServer([&] {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    manager_.reset();
    desktop_.reset();
    peer_.reset();
  });
  Display = server.Display();
  desktop_ = std::make_unique<desktop::Desktop>(Display.c_str());
  peer_ = std::make_unique<x11peer::Peer>(Display.c_str());
  manager_ = std::make_unique<x11peer::WmPeer>(Display.c_str());
  ASSERT_TRUE(desktop_->Ok() && peer_->Ok() && manager_->Ok());

  // ---- under the first manager ----
  ASSERT_TRUE(StartAndLogIn()) << FileBytes(Log);
  unsigned long main = MainWindow();
  int minW = 0, minH = 0, maxW = 0, maxH = 0;
  ASSERT_TRUE(manager_->SizeHints(main, minW, minH, maxW, maxH) && minW > 0 && minH > 0);
  // Sized down as far as the manager lets it go.
  manager_->MoveResize(main, 40, 30, 200, 150);
  ASSERT_TRUE(WaitUntil("the least size", [&] {
    const x11peer::Area a = AreaOf(main);
    return a.width == minW && a.height == minH;
  }, 30)) << Describe(main);
  const x11peer::Area least = AreaOf(main);
  for (const char* way : {"a pager's request", "double clicks on the title"}) {
    SCOPED_TRACE(way);
    if (way[0] == 'a')
      manager_->Maximize(main, true);
    else
      DoubleClickTitle(main);
    ASSERT_TRUE(WaitUntil("maximised", [&] { return Maximised(main) && AreaOf(main).width > least.width + 200; }, 30))
        << Describe(main);
    Shot("x11-process-" + first + "-maximised.png", main);
    // The least size the manager is told stays that of the normal state, and the geometry given with it is
    // never the maximised one.
    int w = 0, h = 0, mw = 0, mh = 0;
    EXPECT_TRUE(manager_->SizeHints(main, w, h, mw, mh));
    EXPECT_EQ(w, minW);
    EXPECT_EQ(h, minH);
    x11peer::Area hinted;
    EXPECT_TRUE(manager_->HintedGeometry(main, hinted));
    EXPECT_GE(hinted.width, minW);
    EXPECT_GE(hinted.height, minH);
    EXPECT_LT(hinted.width, AreaOf(main).width - 200);
    if (way[0] == 'a')
      manager_->Maximize(main, false);
    else
      DoubleClickTitle(main);
    ASSERT_TRUE(WaitUntil("restored", [&] {
      const x11peer::Area a = AreaOf(main);
      return Restored(main) && a.width == least.width && a.height == least.height;
    }, 30)) << Describe(main);
  }
  // Maximised again and closed so: the state kept is the maximised one over the least size, at the place
  // the frame has now.
  x11peer::Area corner;
  ASSERT_TRUE(manager_->FrameArea(main, corner));
  manager_->Maximize(main, true);
  ASSERT_TRUE(WaitUntil("maximised again", [&] { return Maximised(main); }, 30)) << Describe(main);
  manager_->Close(main);
  ASSERT_EQ(WaitForExit(), 0) << FileBytes(Log);

  // ---- the other manager, and the state kept under the first ----
  ASSERT_TRUE(server.ReplaceManager(other)) << other << " did not take over: " << server.Error();
  ASSERT_TRUE(StartAndLogIn()) << FileBytes(Log);
  main = MainWindow();
  // What was kept tells a state lost at the close from one the manager did not take up.
  ASSERT_TRUE(WaitUntil("maximised from the state kept", [&] { return Maximised(main); }, 30))
      << Describe(main) << "\nkept: " << Settings() << "\nlog: " << FileBytes(Log);
  ASSERT_TRUE(manager_->SizeHints(main, minW, minH, maxW, maxH));
  x11peer::Area hinted;
  EXPECT_TRUE(manager_->HintedGeometry(main, hinted));
  EXPECT_GE(hinted.width, minW);
  EXPECT_GE(hinted.height, minH);
  EXPECT_LT(hinted.width, 1000) << "the maximised size given as the normal one";
  manager_->Maximize(main, false);
  ASSERT_TRUE(WaitUntil("restored to the normal place", [&] {
    const x11peer::Area a = AreaOf(main);
    return Restored(main) && a.width >= minW && a.height >= minH && a.width < 1000;
  }, 30)) << Describe(main);
  // Its frame's corner is the one kept (a manager that took the window maximised must not place its normal
  // geometry with the maximised frame).
  EXPECT_TRUE(WaitUntil("the frame at the corner kept", [&] {
    x11peer::Area f;
    return manager_->FrameArea(main, f) && f.x == corner.x && f.y == corner.y;
  }, 10)) << Describe(main) << "; kept " << corner.x << "," << corner.y << "\nkept: " << Settings();
  Shot("x11-process-" + other + "-restored.png", main);

  // ---- the first manager takes over under the running program ----
  // The password dialog shown once under the other manager, and twice after the first took over.
  for (int round = 0; round <= 2; ++round) {
    SCOPED_TRACE("opening " + std::to_string(round));
    if (round == 1) {
      const x11peer::Area before = AreaOf(main);
      ASSERT_TRUE(server.ReplaceManager(first)) << first << " did not take over: " << server.Error();
      ASSERT_TRUE(WaitUntil("framed again", [&] {
        int l = 0, t = 0, r = 0, b = 0;
        return manager_->FrameExtents(main, l, t, r, b) && manager_->WmState(main) == 1;
      }, 30));
      // What the main window shows of itself stays as it was under the new frame, or grows to the least size
      // the new manager is told (the form's least size is one of the whole window, frame included).
      EXPECT_TRUE(WaitUntil("the main window's client kept", [&] {
        int w = 0, h = 0, mw = 0, mh = 0;
        const x11peer::Area a = AreaOf(main);
        return manager_->SizeHints(main, w, h, mw, mh) && a.width == std::max(before.width, w) &&
               a.height == std::max(before.height, h);
      }, 10)) << Describe(main) << " after " << before.width << "x" << before.height << [&] {
        int w = 0, h = 0, mw = 0, mh = 0;
        manager_->SizeHints(main, w, h, mw, mh);
        return "; least size hinted " + std::to_string(w) + "x" + std::to_string(h);
      }();
    }
    const unsigned long dialog = OpenPassword(main);
    ASSERT_NE(dialog, 0u);
    const x11peer::Area a = AreaOf(dialog);
    EXPECT_EQ(a.width, 297);
    EXPECT_EQ(a.height, 137);
    Shot("x11-process-" + (round ? first : other) + "-password-" + std::to_string(round) + ".png", dialog);
    // Escape once the dialog has the keyboard, as a user sees it: a key typed while the manager moves the
    // focus (metacity holds it on a window of its own meanwhile) reaches no program.
    ASSERT_TRUE(WaitUntil("the dialog has the keyboard", [&] { return desktop_->Focused() == dialog; }, 30))
        << Describe(dialog);
    peer_->Key(0xFF1B, true);
    peer_->Key(0xFF1B, false);
    ASSERT_TRUE(WaitUntil("the dialog closed", [&] { return !Shown(PasswordTitle); }, 30));
  }
  manager_->Close(main);
  EXPECT_EQ(WaitForExit(), 0) << FileBytes(Log);
}

// The first manager, then the one that takes over from it (and is replaced by the first in turn).
INSTANTIATE_TEST_SUITE_P(Managers, ProgramUnderManagers,
                         ::testing::Values("openbox>xfwm4", "xfwm4>openbox", "xfwm4>metacity", "openbox>metacity",
                                           "metacity>icewm"));

TEST_F(ProgramProcess, WithoutADisplayItSaysSoAndEndsWithStatusTwo) {
  for (const char* display : {static_cast<const char*>(nullptr), ":" "4321"}) {
    Start(display);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(WaitForExit(), ExitNoDisplay) << (display ? display : "no DISPLAY");
    EXPECT_EQ(FileBytes(Log), std::string(NoDisplayMessage) + "\n") << (display ? display : "no DISPLAY");
  }
  EXPECT_FALSE(FileExists(Root.File("registry/HKEY_CURRENT_USER.reg"))) << "nothing was started";
}

// ---- the units the program's forms need ----------------------------------------------------------------

// What the sources say about units and classes: each folder's units (by the names they start under), each
// class's home folder (where its metaclass is defined, else where it is declared) and its parent.
struct TSourceIndex {
  std::map<std::string, std::vector<std::string>> UnitsOfFolder;
  std::map<std::string, std::string> HomeOf, ParentOf;
};

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The identifier at `at` (after blanks), without a namespace qualifier.
std::string NameAt(const std::string& text, size_t at) {
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  size_t end = at;
  while (end < text.size() && (IsNameChar(text[end]) || text[end] == ':')) ++end;
  std::string name = text.substr(at, end - at);
  const size_t colons = name.rfind("::");
  return colons == std::string::npos ? name : name.substr(colons + 2);
}

// The text without its comments: what a comment says about a unit or a class (an example) declares none.
std::string WithoutComments(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, 2, "//") == 0) {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (text.compare(i, 2, "/*") == 0) {
      const size_t end = text.find("*/", i + 2);
      i = end == std::string::npos ? text.size() : end + 2;
    } else if (text[i] == '"' || text[i] == '\'') {
      // A string's text is kept (a unit's name is one); a "//" inside it, or a quote in a character, is
      // no comment and no string.
      const char quote = text[i];
      const size_t start = i++;
      while (i < text.size() && text[i] != quote && text[i] != '\n') i += text[i] == '\\' ? 2 : 1;
      if (i < text.size()) ++i;
      out.append(text, start, std::min(i, text.size()) - start);
    } else {
      out += text[i++];
    }
  }
  return out;
}

TSourceIndex IndexSources(const std::string& root) {
  TSourceIndex index;
  std::map<std::string, std::string> declaredIn;
  for (const char* top : {"platform", "ui", "dbaccess", "datasets", "memdata", "app"}) {
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator e(root + "/" + top, ec), end; !ec && e != end; e.increment(ec)) {
      const std::string ext = e->path().extension().string();
      if (ext != ".h" && ext != ".cpp") continue;
      const std::string folder = std::filesystem::relative(e->path().parent_path(), root).string();
      const std::string text = WithoutComments(FileBytes(e->path().string()));
      for (size_t at = text.find("RTL_CLASS("); at != std::string::npos; at = text.find("RTL_CLASS(", at + 1)) {
        if (at > 0 && IsNameChar(text[at - 1])) continue;
        const std::string self = NameAt(text, at + 10);
        const size_t comma = text.find(',', at);
        if (self.empty() || comma == std::string::npos) continue;
        index.ParentOf.emplace(self, NameAt(text, comma + 1));
        declaredIn.emplace(self, folder);
      }
      for (size_t at = text.find("RTL_DEFINE_CLASS("); at != std::string::npos; at = text.find("RTL_DEFINE_CLASS(", at + 1))
        if (at == 0 || !IsNameChar(text[at - 1])) index.HomeOf[NameAt(text, at + 17)] = folder;
      if (ext != ".cpp") continue;
      // constinit const TUnit cxGridUnit{"cxGrid", {...}, ...}
      for (size_t at = text.find("TUnit"); at != std::string::npos; at = text.find("TUnit", at + 1)) {
        if ((at > 0 && IsNameChar(text[at - 1])) || (at + 5 < text.size() && IsNameChar(text[at + 5]))) continue;
        size_t i = at + 5;
        const std::string object = NameAt(text, i);
        if (object.empty()) continue;
        i = text.find(object, i) + object.size();
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i >= text.size() || text[i] != '{') continue;
        ++i;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i >= text.size() || text[i] != '"') continue;
        const size_t close = text.find('"', i + 1);
        if (close != std::string::npos) index.UnitsOfFolder[folder].push_back(text.substr(i + 1, close - i - 1));
      }
    }
  }
  for (const auto& [cls, folder] : declaredIn) index.HomeOf.emplace(cls, folder);
  return index;
}

// The classes the program's forms name: the class of every component, and every class a property names
// (an editor's properties class).
std::set<std::string> ClassesOfTheForms(const std::string& root) {
  std::set<std::string> classes;
  std::error_code ec;
  for (std::filesystem::directory_iterator e(root + "/app", ec), end; !ec && e != end; e.increment(ec)) {
    if (e->path().extension() != ".dfm") continue;
    std::istringstream lines(FileBytes(e->path().string()));
    for (std::string line; std::getline(lines, line);) {
      const size_t first = line.find_first_not_of(' ');
      if (first == std::string::npos) continue;
      for (const char* word : {"object ", "inherited ", "inline "})
        if (line.compare(first, std::strlen(word), word) == 0 && line.find(':') != std::string::npos)
          classes.insert(NameAt(line, line.find(':') + 1));
      const size_t named = line.find("ClassName = '");
      if (named != std::string::npos) classes.insert(NameAt(line, named + 13));
    }
  }
  classes.erase(std::string());
  return classes;
}

// The program, started as a process, has started every unit of every library (source folder) that holds
// a class its forms name or an ancestor of one: a library's units set up what its classes rely on (their
// registries, the drop-downs of the grid's filter buttons, the editors of the filter's values). The
// program writes the names of the units its start started where VORN_STARTED_UNITS says.
TEST_F(ProgramProcess, EveryUnitOfTheLibrariesOfTheClassesItsFormsNameIsStarted) {
  const std::string root = VORN_SOURCE_ROOT;
  const TSourceIndex index = IndexSources(root);
  const std::set<std::string> classes = ClassesOfTheForms(root);
  // The index reads what it must: the forms name the grid's classes, whose folder holds the grid's units.
  ASSERT_TRUE(classes.count("TcxGridDBTableView")) << "the forms' classes were not read";
  ASSERT_EQ(index.HomeOf.count("TcxGridDBTableView") ? index.HomeOf.at("TcxGridDBTableView") : "", "ui/grid");
  ASSERT_TRUE(index.UnitsOfFolder.count("ui/grid") && index.UnitsOfFolder.at("ui/grid").size() >= 2);
  // Each unit needed, with a class of the forms that brings its folder in.
  std::map<std::string, std::string> needed;
  for (const std::string& cls : classes) {
    EXPECT_TRUE(index.HomeOf.count(cls)) << "no source defines " << cls << ", which the forms name";
    std::set<std::string> seen;
    for (std::string c = cls; index.HomeOf.count(c) && seen.insert(c).second;
         c = index.ParentOf.count(c) ? index.ParentOf.at(c) : std::string()) {
      const auto units = index.UnitsOfFolder.find(index.HomeOf.at(c));
      if (units == index.UnitsOfFolder.end()) continue;
      for (const std::string& unit : units->second)
        needed.emplace(unit, cls + (c == cls ? "" : " (through " + c + ")") + " of " + units->first);
    }
  }

  const std::string list = Root.File("started-units");
  ExtraEnvironment["VORN_STARTED_UNITS"] = list;
  Start(Display.c_str());
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitUntil("the list of the units started", [&] { return FileExists(list); }));
  std::set<std::string> started;
  std::istringstream names(FileBytes(list));
  for (std::string name; std::getline(names, name);) started.insert(name);
  ASSERT_TRUE(WaitUntil("the login dialog", [&] { return Shown(LoginTitle); }));
  ASSERT_EQ(kill(pid_, SIGTERM), 0);
  EXPECT_EQ(WaitForExit(), 0) << FileBytes(Log);

  EXPECT_TRUE(started.count("VORN")) << FileBytes(list);
  for (const auto& [unit, why] : needed)
    EXPECT_TRUE(started.count(unit)) << "the unit " << unit << " is not started by the program, though its forms name "
                                     << why;
}

TEST_F(ProgramProcess, TwentyStartsAndQuitsLeaveNoProcessAndNoLockBehind) {
  const std::vector<std::string> held = {LockFolder, ProgramFolder + "/db.gdb"};
  for (int round = 0; round < 20; ++round) {
    ASSERT_EQ(Session(), 0) << "start " << round + 1 << "\n" << FileBytes(Log);
    const std::vector<std::string> left = ProcessesHolding(Executable, held);
    ASSERT_TRUE(left.empty()) << "start " << round + 1 << ": " << left.front();
    ASSERT_TRUE(Windows().empty()) << "start " << round + 1;
  }
  // The engine gave the database up: this process opens it, writes to it and reads the options row.
  EXPECT_EQ(OptionsRowsAfterAWrite(ProgramFolder + "/db.gdb"), 1);
}

TEST_F(ProgramProcess, ASignalOfTheSessionClosesTheIdleProgramAsItsWindowsCloseDoes) {
  // A logout, systemctl, kill and timeout send SIGTERM; a terminal SIGINT or SIGHUP.
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    std::filesystem::remove(Root.File("registry/HKEY_CURRENT_USER.reg"));
    ASSERT_TRUE(StartAndLogIn()) << FileBytes(Log);
    ASSERT_EQ(kill(pid_, signal), 0);
    EXPECT_EQ(WaitForExit(), 0) << FileBytes(Log);
    EXPECT_TRUE(Windows().empty());
    // The close saved the window state, with the page the login opened.
    EXPECT_NE(Settings().find("\"Pellwick\" \"Vorn\""), std::string::npos) << Settings();
    // Nothing went on with an engine that was shut down under the program.
    EXPECT_EQ(FileBytes(Log).find("shutdown"), std::string::npos) << FileBytes(Log);
    EXPECT_EQ(FileBytes(Log).find("invalid transaction handle"), std::string::npos) << FileBytes(Log);
  }
  // While the login dialog waits for the password (a modal dialog of its own): the same.
  std::filesystem::remove(Root.File("registry/HKEY_CURRENT_USER.reg"));
  Start(Display.c_str());
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitUntil("the login dialog", [&] { return Shown(LoginTitle) && MainWindow() != 0; }));
  ASSERT_EQ(kill(pid_, SIGTERM), 0);
  EXPECT_EQ(WaitForExit(), 0) << FileBytes(Log);
  EXPECT_TRUE(Windows().empty());
  EXPECT_NE(Settings().find("\"Pellwick\" \"Vorn\""), std::string::npos) << Settings();
  // The engine gave the database up: this process opens it, writes to it and reads the options row.
  EXPECT_EQ(OptionsRowsAfterAWrite(ProgramFolder + "/db.gdb"), 1);
}

// The .gbk files of the program's backup folders, by folder.
std::map<std::string, std::vector<std::string>> BackupFiles(const std::string& root) {
  std::map<std::string, std::vector<std::string>> found;
  std::error_code ec;
  for (std::filesystem::directory_iterator d(root, ec), end; !ec && d != end; d.increment(ec)) {
    if (!d->is_directory()) continue;
    std::vector<std::string>& files = found[d->path().filename().string()];
    std::error_code inner;
    for (std::filesystem::directory_iterator f(d->path(), inner), fend; !inner && f != fend; f.increment(inner))
      files.push_back(f->path().filename().string());
    std::sort(files.begin(), files.end());
  }
  return found;
}

TEST_F(ProgramProcess, ASignalWhileAStartUpMessageWaitsEndsTheProgram) {
  // The program's own database is damaged: the start says so in a message of its own, before the main
  // window is the program's (after it the program would go on, unable to check a password). The signal ends
  // the program as a close does.
  std::ofstream(ProgramFolder + "/db.gdb", std::ios::binary | std::ios::trunc) << std::string(16384, 'x');
  Start(Display.c_str());
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitUntil("the message about the program's database", [&] { return Shown(ProductTitle); }));
  ASSERT_EQ(kill(pid_, SIGTERM), 0);
  EXPECT_EQ(WaitForExit(60), 0) << FileBytes(Log);
  EXPECT_TRUE(Windows().empty());
}

// A backup of four databases of some 40 MB each (so that each backup takes a while) started in the
// program's window, under `backups`; true once its first file appeared.
bool ProgramProcess::StartABackupOfFourDatabases(const std::string& backups) {
  // Four databases of some 40 MB each, so that each backup takes a while.
  const std::string databases = Root.File("databases");
  ForceDirectories(databases);
  ForceDirectories(backups);
  const std::string first = databases + "/a.gdb";
  scratch::CreateDatabase(first);
  ExecOnDatabase(first, "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(4000))");
  ExecOnDatabase(first,
                 "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 10000) DO BEGIN "
                 "INSERT INTO T VALUES (:I, LPAD(:I, 4000, 'x')); I = I + 1; END END");
  for (const char* name : {"b.gdb", "c.gdb", "d.gdb"}) EXPECT_TRUE(CopyFile(first, databases + "/" + name, true));
  const String own = ProgramFolder + "/db.gdb";
  ExecOnDatabase(own, "UPDATE OPTIONS SET EXTENSION = '*.gdb'", 1);
  ExecOnDatabase(own,
                 "INSERT INTO PROJECTS (ID, NAME, RSFOLDER, BKFOLDER, ISREMOTE, OPTIONSDB) VALUES (GEN_ID(PROJECTS_ID, "
                 "1), 'Склад', '" + databases + "', '" + backups + "', 'F', 'user_name=SYSDBA')",
                 1);
  if (!StartAndLogIn()) return false;
  // The backup page by its key (the main window has the keyboard: StartAndLogIn waited for it), then
  // "Резервировать все БД" clicked once the page shows it: the page's buttons sit at its bottom left, below
  // the lists, the path box and the button row's own margin.
  const desktop::TopWindow main = [&] {
    for (const desktop::TopWindow& w : Windows())
      if (w.Title == ProductTitle) return w;
    return desktop::TopWindow{};
  }();
  EXPECT_NE(main.Id, 0u);
  const int buttonX = main.X + kBackupAllX, buttonY = main.Y + main.Height - kBackupAllFromBottom;
  // The button's place on the page shown before (the projects page shows no such button there).
  auto buttonArea = [&] { return peer_->Grab(buttonX - 40, buttonY - 8, 80, 16); };
  const std::vector<uint32_t> before = buttonArea();
  peer_->Key(XkF5, true);
  peer_->Key(XkF5, false);
  const bool shown = WaitUntil("the backup page painted (its button's place changed)", [&] { return buttonArea() != before; }, 60);
  x11peer::SavePng(ArtifactPath("x11-process-backup-page.png"), peer_->Grab(main.X, main.Y, main.Width, main.Height),
                   main.Width, main.Height);
  if (!shown) return false;
  peer_->Click(buttonX, buttonY);
  const bool started = WaitUntil("the first backup file", [&] {
    for (const auto& [folder, files] : BackupFiles(backups))
      if (!files.empty()) return true;
    return false;
  });
  EXPECT_TRUE(started) << "the click at the button did not start the backup; the page is in x11-process-backup-page.png";
  return started;
}

// The run ended between files: what it backed up is whole and recorded, its report kept.
void ProgramProcess::ExpectWhatWasBackedUpRecorded(const std::string& backups) {
  const String own = ProgramFolder + "/db.gdb";
  const auto folders = BackupFiles(backups);
  ASSERT_EQ(folders.size(), 1u);
  const std::vector<std::string>& files = folders.begin()->second;
  // The end came while the first file was backed up, and each backup takes far longer than the
  // request's way to the run: the run stopped before the last file.
  EXPECT_GE(files.size(), 1u);
  EXPECT_LT(files.size(), 4u);
  for (const std::string& f : files) EXPECT_EQ(f.size() > 4 ? f.substr(f.size() - 4) : f, ".gbk") << f;
  EXPECT_EQ(DatabaseValue(own, "SELECT COUNT(*) FROM BACKUPS", 1).AsInteger(), 1);
  // The window closed right after the run; the run's report is kept in the user's state folder.
  std::vector<std::string> kept;
  std::error_code ec;
  for (std::filesystem::directory_iterator d(Root.File("home/.local/state/vorn"), ec), end; !ec && d != end; d.increment(ec))
    if (d->path().extension() == ".txt") kept.push_back(d->path().string());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_NE(FileBytes(kept[0]).find("Работа остановлена из-за завершения программы, остальные файлы не обработаны."),
            std::string::npos)
      << FileBytes(kept[0]);
  // Each backup restores in full.
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    const String restored = Root.File("restored-" + f + ".gdb");
    auto* restore = New<TpZAZRestoreService>(nullptr);
    restore->SetLoginPrompt(false);
    restore->SetVerbose(true);
    restore->Params()->Add("user_name=SYSDBA");
    restore->BackupFile()->Add(backups + "/" + folders.begin()->first + "/" + f);
    restore->DatabaseName()->Add(restored);
    restore->SetActive(true);
    EXPECT_NO_THROW(restore->ServiceStart());
    restore->SetActive(false);
    restore->Free();
    EXPECT_EQ(DatabaseValue(restored, "SELECT COUNT(*) FROM T").AsInteger(), 10000);
  }
}

bool ProgramProcess::StartAndAnswer(int count, std::vector<std::string>* titles) {
  if (!StartAndAcceptTheLogin()) return false;
  // Each box the start shows (it shows them once the login is gone), answered once it has the keyboard;
  // the main window alone at the end.
  for (int answered = 1; answered <= count; ++answered) {
    std::vector<desktop::TopWindow> shown;
    unsigned long box = 0;
    if (!WaitUntil("a box of the start with the keyboard", [&] {
          shown = Windows();
          box = desktop_->Focused();
          return box != 0 && box != MainWindow() &&
                 std::any_of(shown.begin(), shown.end(), [&](const desktop::TopWindow& w) { return w.Id == box; });
        }, 120))
      return false;
    std::string title;
    for (const desktop::TopWindow& w : shown)
      if (w.Id == box) title = w.Title;
    if (titles) titles->push_back(title);
    x11peer::SavePng(ArtifactPath("x11-process-start-box-" + std::to_string(starts_) + "-" + std::to_string(answered) + ".png"),
                     peer_->Grab(0, 0, 1280, 800), 1280, 800);
    if (title == "Подтверждение") {
      peer_->Key(0xFFE1, true);  // Shift+Tab: from "Нет" to "Да"
      Tap(0xFF09);
      peer_->Key(0xFFE1, false);
      Tap(0x20);
    } else {
      Tap(XkReturn);
    }
    if (!WaitUntil("the box answered", [&] {
          for (const desktop::TopWindow& w : Windows())
            if (w.Id == box) return false;
          return true;
        }, 30))
      return false;
  }
  return WaitUntil("the main window alone, with the keyboard", [&] {
    const std::vector<desktop::TopWindow> shown = Windows();
    return shown.size() == 1 && shown[0].Title == ProductTitle && desktop_->Focused() == shown[0].Id;
  }, 60);
}

// The names of a folder of the program's hidden forms (".vorn-…") and the files under a folder tree that
// runs leave under temporary names (".part", ".restoring").
std::vector<std::string> HiddenNamesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator d(folder, ec), end; !ec && d != end; d.increment(ec))
    if (d->path().filename().string().rfind(".vorn-", 0) == 0) names.push_back(d->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
std::vector<std::string> TemporaryFilesUnder(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator d(folder, ec), end; !ec && d != end; d.increment(ec)) {
    const std::string name = d->path().filename().string();
    auto ends = [&](const std::string& e) { return name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0; };
    if (ends(".part") || ends(".restoring") || name.rfind(".vorn-", 0) == 0) found.push_back(d->path().string());
  }
  return found;
}
int64_t SizeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}
// Whether a run has let a dated backup folder go: its lock is free (taken and given back at once).
bool LetGo(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (fd >= 0) ::close(fd);
  return free;
}
// Every file under a folder with its size, for a failure's message.
std::string FilesUnder(const std::string& folder) {
  std::string listed;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator d(folder, ec), end; !ec && d != end; d.increment(ec))
    listed += "\n  " + NameText(d->path().string()) + " " + std::to_string(SizeOf(d->path().string()));
  return listed;
}

// Where the restore page's first file row checks its box and where "Восстановить БД из резервной копии" is,
// in a window of the design size: from the window's left and top edges for the row, from its left and
// bottom edges for the button.
constexpr int kFirstBackupFileCheckX = 332, kFirstBackupFileCheckY = 98, kRestoreX = 128, kRestoreFromBottom = 30;

// A database folder and a backup root named outside UTF-8: the server writes the backup under a hidden name
// of the UTF-8 folder above the root, and the restored database under one above the database folder. The
// program is killed (SIGKILL) while the server writes each; started again, it names what was left and, once
// the start's question is answered "Да" and the next run on the database has been, nothing of its names is
// left anywhere, and the database restores whole.
TEST_F(ProgramProcess, KilledMidBackupAndMidRestoreThroughFoldersOutsideUtf8ItLeavesNothingOnceStartedAgain) {
  const std::string dbsAbove = Root.File("dbs"), arcAbove = Root.File("arc");
  const std::string dbs = dbsAbove + "/базы \xCF\xE0", arc = arcAbove + "/копии \xCF\xE0";
  for (const std::string& f : {dbsAbove, arcAbove, dbs, arc}) ASSERT_TRUE(ForceDirectories(f)) << f;
  // Some 120 MB of text that the backup's run-length coding does not shrink, so that the server writes a
  // while; made where the engine takes the path, then moved.
  const std::string made = dbsAbove + "/made.gdb", db = dbs + "/a.gdb";
  scratch::CreateDatabase(made);
  ExecOnDatabase(made, "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(4000))");
  ExecOnDatabase(made,
                 "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 30000) DO BEGIN "
                 "INSERT INTO T VALUES (:I, LPAD(:I, 4000, UUID_TO_CHAR(GEN_UUID()))); I = I + 1; END END");
  ASSERT_EQ(::rename(made.c_str(), db.c_str()), 0);
  const String own = ProgramFolder + "/db.gdb";
  ExecOnDatabase(own, "UPDATE OPTIONS SET EXTENSION = '*.gdb'", 1);
  ExecOnDatabase(own,
                 "INSERT INTO PROJECTS (ID, NAME, RSFOLDER, BKFOLDER, ISREMOTE, OPTIONSDB) VALUES (GEN_ID(PROJECTS_ID, "
                 "1), 'Склад', '" + NameText(dbs) + "', '" + NameText(arc) + "', 'F', 'user_name=SYSDBA')",
                 1);
  auto kill9 = [&] {
    ASSERT_EQ(kill(pid_, SIGKILL), 0);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  };
  // The backup's file above the root, well under way, under its name in the dated folder as well, which
  // the program's record holds as made (the program took in that the server made it).
  auto backupWriting = [&] {
    for (const std::string& name : HiddenNamesIn(arcAbove))
      if (SizeOf(arcAbove + "/" + name) >= 1024 * 1024) {
        for (const std::string& f : TemporaryFilesUnder(arc))
          if (f.size() > 9 && f.compare(f.size() - 9, 9, ".gbk.part") == 0 && RecordedAsMade(f)) return true;
      }
    return false;
  };

  // ---- killed mid-backup ----
  ASSERT_TRUE(StartAndLogIn()) << FileBytes(Log);
  ASSERT_TRUE(ShowPage(XkF5, kBackupAllX, kBackupAllFromBottom, "x11-process-outside-utf8-backup-page.png"));
  ClickAt(kBackupAllX, kBackupAllFromBottom);
  ASSERT_TRUE(WaitUntil("the backup written above the root", backupWriting)) << FileBytes(Log) << FilesUnder(arcAbove);
  kill9();
  const std::vector<std::string> leftByBackup = HiddenNamesIn(arcAbove);
  ASSERT_EQ(leftByBackup.size(), 1u);
  // Started again: the start names the second name the database had for the server (it goes with the next
  // run on the database), then the backup's files, and asks; "Да".
  std::vector<std::string> boxes;
  ASSERT_TRUE(StartAndAnswer(2, &boxes)) << FileBytes(Log);
  EXPECT_EQ(boxes, (std::vector<std::string>{ProductTitle, "Подтверждение"}));
  // The program removes them once the question is closed, which the window manager may have seen (and given
  // the main window the keyboard) before the program's removals ran: they are gone within a bound.
  EXPECT_TRUE(WaitUntil("the cut backup's files removed", [&] {
    return HiddenNamesIn(arcAbove).empty() && TemporaryFilesUnder(arc).empty();
  }, 60)) << leftByBackup[0] << FilesUnder(arcAbove) << "\n" << FileBytes(Log);

  // ---- a whole backup, then killed mid-restore ----
  ASSERT_TRUE(ShowPage(XkF5, kBackupAllX, kBackupAllFromBottom, "x11-process-outside-utf8-backup-again.png"));
  ClickAt(kBackupAllX, kBackupAllFromBottom);
  // The run is over once its backup is there and it let its dated folder's lock go.
  ASSERT_TRUE(WaitUntil("the backup made", [&] {
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator d(arc, ec), end; !ec && d != end; d.increment(ec)) {
      if (d->path().filename() != "a.gdb.gbk") continue;
      return LetGo(d->path().parent_path().string()) && HiddenNamesIn(arcAbove).empty();
    }
    return false;
  })) << FileBytes(Log);
  ASSERT_TRUE(ShowPage(XkF6, kRestoreX, kRestoreFromBottom, "x11-process-outside-utf8-restore-page.png"));
  ClickAtTop(kFirstBackupFileCheckX, kFirstBackupFileCheckY);
  ClickAt(kRestoreX, kRestoreFromBottom);
  // Killed once the server said it created the file above, and the program took it in (the file has the
  // restore's own name beside the database, which the program's record holds as made), while the server
  // still writes it. A program killed before it took it in knows less of the files, and asks.
  ASSERT_TRUE(WaitUntil("the restored database written above its folder", [&] {
    for (const std::string& name : HiddenNamesIn(dbsAbove))
      if (name.size() > 10 && name.compare(name.size() - 10, 10, ".restoring") == 0 &&
          SizeOf(dbsAbove + "/" + name) >= 1024 * 1024 && RecordedAsMade(db + ".restoring"))
        return true;
    return false;
  })) << FileBytes(Log) << FilesUnder(dbsAbove);
  kill9();
  const std::vector<std::string> leftByRestore = HiddenNamesIn(dbsAbove);
  ASSERT_FALSE(leftByRestore.empty());
  // Started again: the start names what is left (the name above, the restore's own name beside the
  // database, its temporary side copy), which the next restore of the database takes before it restores.
  boxes.clear();
  ASSERT_TRUE(StartAndAnswer(1, &boxes)) << FileBytes(Log);
  EXPECT_EQ(boxes, std::vector<std::string>{ProductTitle});
  ASSERT_TRUE(ShowPage(XkF6, kRestoreX, kRestoreFromBottom, "x11-process-outside-utf8-restore-again.png"));
  ClickAtTop(kFirstBackupFileCheckX, kFirstBackupFileCheckY);
  ClickAt(kRestoreX, kRestoreFromBottom);
  ASSERT_TRUE(WaitUntil("the restore done", [&] {
    return SizeOf(db + "~") > 0 && TemporaryFilesUnder(dbs).empty() && HiddenNamesIn(dbsAbove).empty();
  })) << FileBytes(Log);
  // Closed as a logout closes it: the run may still be ending (its last lines, the engine let go of), and
  // the program ends once it did.
  ASSERT_EQ(kill(pid_, SIGTERM), 0);
  EXPECT_EQ(WaitForExit(), 0) << FileBytes(Log);
  // Nothing of the program's names anywhere, and the database restored whole.
  for (const std::string& folder : {dbsAbove, arcAbove}) {
    EXPECT_TRUE(HiddenNamesIn(folder).empty()) << folder << ": " << HiddenNamesIn(folder)[0];
    EXPECT_TRUE(TemporaryFilesUnder(folder).empty()) << TemporaryFilesUnder(folder)[0];
  }
  const String count = dbsAbove + "/count.gdb";
  ASSERT_EQ(::link(db.c_str(), count.c_str()), 0);
  EXPECT_EQ(DatabaseValue(count, "SELECT COUNT(*) FROM T").AsInteger(), 30000);
  ::unlink(count.c_str());
}

// Where the database folder's editor and "Сохранить изменения" are on the projects page of a window of the
// design size: the editor from the window's left and top edges (left of its button), the button from its
// left and bottom edges.
constexpr int kDatabaseFolderX = 508, kDatabaseFolderY = 124, kSaveProjectX = 552, kSaveProjectFromBottom = 28;

// Two folders side by side whose names differ only by a blank at the end ("X " and "X"), each with a
// database. The program's earlier versions read a text without the blanks it ends in: a folder stored with
// one would make their runs work with its twin. Typed with the blank, the folder is refused with a message
// as Return hands it over; typed without, it is saved as typed, and the backup takes that folder's database
// and nothing of its twin's.
TEST_F(ProgramProcess, AFolderTypedWithABlankAtItsEndIsRefusedAndTheBackupNeverTakesItsTwin) {
  const std::string databases = Root.File("databases"), twin = databases + "/X", blank = twin + " ";
  const std::string backups = Root.File("backups");
  for (const std::string& f : {twin, blank, backups}) ASSERT_TRUE(ForceDirectories(f)) << f;
  MakeSampleDatabase(twin + "/a.gdb", 30);
  MakeSampleDatabase(blank + "/b.gdb", 20);
  const String own = ProgramFolder + "/db.gdb";
  ExecOnDatabase(own, "UPDATE OPTIONS SET EXTENSION = '*.gdb'", 1);
  ExecOnDatabase(own,
                 "INSERT INTO PROJECTS (ID, NAME, BKFOLDER, ISREMOTE, OPTIONSDB) VALUES (GEN_ID(PROJECTS_ID, 1), "
                 "'Склад', '" + backups + "', 'F', 'user_name=SYSDBA')",
                 1);
  // A window other than the main one with the keyboard: a message of the program.
  auto box = [&] {
    const unsigned long focused = desktop_->Focused();
    if (focused == 0 || focused == MainWindow()) return 0ul;
    for (const desktop::TopWindow& w : Windows())
      if (w.Id == focused) return focused;
    return 0ul;
  };
  ASSERT_TRUE(StartAndLogIn()) << FileBytes(Log);
  // The projects page is the first a new user sees: the folder typed into its editor, then Return.
  ClickAtTop(kDatabaseFolderX, kDatabaseFolderY);
  peer_->Type(blank.c_str());
  Tap(XkReturn);
  const bool refused = WaitUntil("a message refusing the folder", [&] { return box() != 0; }, 60);
  const desktop::TopWindow main = MainTop();
  x11peer::SavePng(ArtifactPath("x11-process-folder-ending-in-a-blank.png"), peer_->Grab(0, 0, 1280, 800), 1280, 800);
  ASSERT_TRUE(refused) << "the folder was taken as typed; the screen is in x11-process-folder-ending-in-a-blank.png";
  Tap(XkReturn);
  ASSERT_TRUE(WaitUntil("the message answered", [&] { return box() == 0 && desktop_->Focused() == main.Id; }, 30));
  // The blank taken off the end, and the folder handed over again: no message this time.
  ClickAtTop(kDatabaseFolderX, kDatabaseFolderY);
  Tap(0xFF57);  // End
  Tap(0xFF08);  // BackSpace
  Tap(XkReturn);
  ClickAt(kSaveProjectX, kSaveProjectFromBottom);
  ASSERT_TRUE(ShowPage(XkF5, kBackupAllX, kBackupAllFromBottom, "x11-process-twin-backup-page.png"));
  EXPECT_EQ(box(), 0ul);
  ClickAt(kBackupAllX, kBackupAllFromBottom);
  // The run is over once its backup is there and it let its dated folder's lock go.
  ASSERT_TRUE(WaitUntil("the backup made", [&] {
    for (const auto& [folder, files] : BackupFiles(backups))
      if (std::find(files.begin(), files.end(), "a.gdb.gbk") != files.end()) return LetGo(backups + "/" + folder);
    return false;
  })) << FileBytes(Log) << FilesUnder(backups);
  ASSERT_EQ(kill(pid_, SIGTERM), 0);
  EXPECT_EQ(WaitForExit(), 0) << FileBytes(Log);
  EXPECT_EQ(VarToStr(DatabaseValue(own, "SELECT RSFOLDER FROM PROJECTS", 1)), twin);
  const auto folders = BackupFiles(backups);
  ASSERT_EQ(folders.size(), 1u) << FilesUnder(backups);
  EXPECT_EQ(folders.begin()->second, std::vector<std::string>{"a.gdb.gbk"}) << FilesUnder(backups);
}

// Runs a script through isql-fb on the embedded engine, as another tool writes a database; "" when it
// went through, else what the tool said.
std::string WrittenByIsql(const std::string& database, const std::string& sql, const std::string& scratchFolder) {
  const std::string script = scratchFolder + "/isql-script.sql", said = scratchFolder + "/isql-output.txt";
  std::ofstream(script) << sql;
  const std::string command = "isql-fb -q -bail -ch UTF8 -user SYSDBA -i '" + script + "' '" + database + "' > '" + said + "' 2>&1";
  const int status = std::system(command.c_str());
  return status == 0 ? std::string() : "isql-fb ended with " + std::to_string(status) + ": " + FileBytes(said);
}

// Every file under a folder by its path there, with a digest of its bytes.
std::map<std::string, size_t> FolderDigest(const std::string& folder) {
  std::map<std::string, size_t> files;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator d(folder, ec), end; !ec && d != end; d.increment(ec))
    files[d->path().lexically_relative(folder).string()] =
        d->is_regular_file() ? std::hash<std::string>{}(FileBytes(d->path().string())) : 0;
  return files;
}

// A project row stored by another tool (isql-fb) whose database folder, backup folder and path on the server
// end in a blank, beside the twin folders without it, which hold a database and a backup of their own (the
// folders of the row hold theirs too). The program reads the row as stored: a backup and a restore of the
// project are refused, each with a message, and no file of either pair of folders changes. Through the
// private server when there is one (a network project), else on the embedded engine.
TEST_F(ProgramProcess, ARowStoredWithPathsEndingInABlankNeverRunsOnTheTwinFolders) {
  const std::string twins = Root.File("twins");
  const std::string databases = twins + "/sp", backups = twins + "/arc";
  const std::string stamp = "11-12-2026-06-00-00";
  for (const std::string& f : {databases, databases + " ", backups + "/" + stamp, backups + " /" + stamp})
    ASSERT_TRUE(ForceDirectories(f)) << f;
  MakeSampleDatabase(databases + "/real.fdb", 30);
  MakeSampleDatabase(databases + " /real.fdb", 20);
  {
    auto* backup = New<TpZAZBackupService>(nullptr);
    ScopeExit freeBackup([&] { backup->Free(); });
    backup->SetLoginPrompt(false);
    backup->Params()->Add("user_name=SYSDBA");
    backup->SetDatabaseName(databases + "/real.fdb");
    backup->BackupFile()->Add(backups + "/" + stamp + "/real.fdb.gbk");
    backup->SetActive(true);
    ASSERT_NO_THROW(backup->ServiceStart());
    backup->SetActive(false);
  }
  ASSERT_TRUE(CopyFile(backups + "/" + stamp + "/real.fdb.gbk", backups + " /" + stamp + "/real.fdb.gbk", true));
  const char* server = std::getenv("VORN_FB_SERVER");
  const char* password = std::getenv("VORN_FB_SERVER_PASSWORD");
  const bool remote = server && *server;
  const std::string options = remote ? "'user_name=SYSDBA' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'password=" +
                                           std::string(password ? password : "") + "'"
                                     : "'user_name=SYSDBA'";
  const std::string own = ProgramFolder + "/db.gdb";
  ASSERT_EQ(WrittenByIsql(own,
                          "UPDATE OPTIONS SET EXTENSION = '*.fdb';\n"
                          "INSERT INTO PROJECTS (ID, NAME, RSFOLDER, BKFOLDER, RMFOLDER, ISREMOTE, PROTOCOL, SERVERNAME, "
                          "OPTIONSDB) VALUES (GEN_ID(PROJECTS_ID, 1), 'Twin', '" + databases + " ', '" + backups + " ', '" +
                              databases + " ', '" + (remote ? "T" : "F") + "', 3, '" + (remote ? server : "") + "', " +
                              options + ");\n"
                          "INSERT INTO BACKUPS (ID, BKDATE, IDPROJECT) VALUES (GEN_ID(BACKUPS_ID, 1), "
                          "'2026-12-11 06:00:00', GEN_ID(PROJECTS_ID, 0));\n"
                          "COMMIT;\n",
                          Root.Path()),
            "");
  const auto before = FolderDigest(twins);
  ASSERT_EQ(before.size(), 10u);  // sp, "sp ", arc, "arc ", the two dated folders and their four files
  // A window other than the main one with the keyboard: a message of the program.
  auto box = [&] {
    const unsigned long focused = desktop_->Focused();
    if (focused == 0 || focused == MainWindow()) return 0ul;
    for (const desktop::TopWindow& w : Windows())
      if (w.Id == focused) return focused;
    return 0ul;
  };
  // A message, or a run that went on and wrote (a backup folder, a side copy): whichever comes first.
  auto refused = [&](const char* what, const std::string& picture) {
    const bool came = WaitUntil(what, [&] { return box() != 0 || FolderDigest(twins) != before; }, 120);
    x11peer::SavePng(ArtifactPath(picture), peer_->Grab(0, 0, 1280, 800), 1280, 800);
    if (!came) return false;
    EXPECT_NE(box(), 0ul) << "the run went on; the screen is in " << picture << FilesUnder(twins);
    if (box() == 0) return false;
    Tap(XkReturn);
    const unsigned long main = MainWindow();
    return WaitUntil("the message answered", [&] { return box() == 0 && desktop_->Focused() == main; }, 30);
  };
  ASSERT_TRUE(StartAndLogIn()) << FileBytes(Log);
  ASSERT_TRUE(ShowPage(XkF5, kBackupAllX, kBackupAllFromBottom, "x11-process-stored-blank-backup-page.png"));
  ClickAt(kBackupAllX, kBackupAllFromBottom);
  ASSERT_TRUE(refused("the backup refused", "x11-process-stored-blank-backup-refused.png")) << FileBytes(Log);
  ASSERT_TRUE(ShowPage(XkF6, kRestoreX, kRestoreFromBottom, "x11-process-stored-blank-restore-page.png"));
  ClickAtTop(kFirstBackupFileCheckX, kFirstBackupFileCheckY);
  ClickAt(kRestoreX, kRestoreFromBottom);
  ASSERT_TRUE(refused("the restore refused", "x11-process-stored-blank-restore-refused.png")) << FileBytes(Log);
  ASSERT_EQ(kill(pid_, SIGTERM), 0);
  EXPECT_EQ(WaitForExit(), 0) << FileBytes(Log);
  EXPECT_EQ(FolderDigest(twins), before) << FilesUnder(twins);
  EXPECT_EQ(DatabaseValue(own, "SELECT COUNT(*) FROM BACKUPS", 1).AsInteger(), 1);
  EXPECT_EQ(VarToStr(DatabaseValue(own, "SELECT RSFOLDER FROM PROJECTS", 1)), databases + " ");
}

TEST_F(ProgramProcess, SigtermDuringABackupOfSeveralFilesEndsTheRunBetweenFilesAndRecordsWhatWasBackedUp) {
  const std::string backups = Root.File("backups");
  ASSERT_TRUE(StartABackupOfFourDatabases(backups));
  ASSERT_EQ(kill(pid_, SIGTERM), 0);
  EXPECT_EQ(WaitForExit(), 0) << FileBytes(Log);
  EXPECT_TRUE(Windows().empty());
  EXPECT_NE(Settings().find("\"Pellwick\" \"Vorn\""), std::string::npos) << Settings();
  ExpectWhatWasBackedUpRecorded(backups);
}

TEST_F(ProgramProcess, ADisplayLostDuringABackupEndsTheRunBetweenFilesAndRecordsWhatWasBackedUp) {
  const std::string backups = Root.File("backups");
  ASSERT_TRUE(StartABackupOfFourDatabases(backups));
  // The X server closes the program's connection: for the program the display is gone.
  desktop_->KillClient(MainWindow());
  EXPECT_EQ(WaitForExit(), 0) << FileBytes(Log);
  EXPECT_TRUE(Windows().empty());
  ExpectWhatWasBackedUpRecorded(backups);
}

// The X server ends (killed, as a crash ends it) under the program and its window manager: the program
// ends as it does with its main window alone (exit status 0, the window state stored) whatever modal window
// waits for an answer then: the login, a message box of the main window, a message box or a question of a
// run (which waits for the answer, and the program for the run's end; a question unanswered changes
// nothing).
struct DisplayEndCase {
  const char* name;
  // Brings the modal window up (nothing for the main window alone); true once it is there with the keyboard.
  bool (*open)(class ProgramDisplayEnds&);
  // The backups the program's list holds before and after.
  int backups = 0;
};
void PrintTo(const DisplayEndCase& c, std::ostream* out) { *out << c.name; }

class ProgramDisplayEnds : public ProgramProcess, public ::testing::WithParamInterface<DisplayEndCase> {
public:
  // A window of the program titled `title`, other than the main window, has the keyboard.
  bool ABoxHasTheKeyboard(const char* what, const std::string& title) {
    return WaitUntil(what, [&] {
      const unsigned long focused = desktop_->Focused();
      if (!focused) return false;
      for (const desktop::TopWindow& w : Windows())
        if (w.Id == focused) return w.Id != MainWindow() && w.Title == title;
      return false;
    }, 60);
  }
  bool Tap(unsigned long key) {
    peer_->Key(key, true);
    peer_->Key(key, false);
    peer_->Sync();
    return true;
  }
  bool LogIn() { return StartAndLogIn(); }
  // "Резервировать все БД" on a project whose folder for backups is not there: the run says so in a
  // message box, and waits for its answer.
  bool BackupIntoAMissingFolder() {
    const std::string databases = Root.File("databases");
    ForceDirectories(databases);
    ExecOnDatabase(ProgramFolder + "/db.gdb",
                   "INSERT INTO PROJECTS (ID, NAME, RSFOLDER, BKFOLDER, ISREMOTE, OPTIONSDB) VALUES (GEN_ID(PROJECTS_ID, "
                   "1), 'Склад', '" + databases + "', '" + Root.File("no-backups") + "', 'F', 'user_name=SYSDBA')",
                   1);
    if (!StartAndLogIn() || !ShowPage(XkF5, kBackupAllX, kBackupAllFromBottom, "x11-process-display-ends-backup.png"))
      return false;
    ClickAt(kBackupAllX, kBackupAllFromBottom);
    return ABoxHasTheKeyboard("the message of the backup", ProductTitle);
  }
  // "Восстановить" for a backup whose dated folder is gone: the run asks whether to take the backup off
  // the list, and waits for the answer.
  bool RestoreFromAGoneFolder() {
    const std::string databases = Root.File("databases"), backups = Root.File("backups");
    ForceDirectories(databases);
    ForceDirectories(backups);
    const String own = ProgramFolder + "/db.gdb";
    ExecOnDatabase(own,
                   "INSERT INTO PROJECTS (ID, NAME, RSFOLDER, BKFOLDER, ISREMOTE, OPTIONSDB) VALUES (GEN_ID(PROJECTS_ID, "
                   "1), 'Склад', '" + databases + "', '" + backups + "', 'F', 'user_name=SYSDBA')",
                   1);
    ExecOnDatabase(own,
                   "INSERT INTO BACKUPS (ID, BKDATE, IDPROJECT) VALUES (GEN_ID(BACKUPS_ID, 1), '2026-12-11 10:20:30', "
                   "(SELECT MIN(ID) FROM PROJECTS))",
                   1);
    if (!StartAndLogIn() || !ShowPage(XkF6, kRestoreX, kRestoreFromBottom, "x11-process-display-ends-restore.png"))
      return false;
    ClickAt(kRestoreX, kRestoreFromBottom);
    return ABoxHasTheKeyboard("the question of the restore", "Подтверждение");
  }
  bool StartToTheLogin() {
    Start(Display.c_str());
    return !HasFatalFailure() && ABoxHasTheKeyboard("the login with the keyboard", LoginTitle);
  }
};

TEST_P(ProgramDisplayEnds, TheXServerKilledUnderXfwm4EndsTheProgramWithStatusZeroAndItsWindowStateStored) {
  auto server = std::make_unique<x11peer::PrivateXServer>(1280, 800, "xfwm4");
  if (server->Display().empty()) {
    if (!x11peer::PrivateXServer::Installed("xfwm4")) GTEST_SKIP() << "Xvfb or xfwm4 is not installed";
    FAIL() << "no Xvfb with xfwm4 of the test's own: " << server->Error();
  }
  ScopeExit beforeTheServer([&] {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    desktop_.reset();
    peer_.reset();
  });
  Display = server->Display();
  desktop_ = std::make_unique<desktop::Desktop>(Display.c_str());
  peer_ = std::make_unique<x11peer::Peer>(Display.c_str());
  ASSERT_TRUE(desktop_->Ok() && peer_->Ok());
  ASSERT_TRUE(GetParam().open(*this)) << FileBytes(Log);
  // This process's connections go first, then the server.
  desktop_.reset();
  peer_.reset();
  server->KillServer();
  EXPECT_EQ(WaitForExit(), 0) << FileBytes(Log);
  // The main window's state stored as it is with the main window alone.
  EXPECT_NE(Settings().find("\"Pellwick\" \"Vorn\" \"TfmMain\""), std::string::npos) << Settings();
  EXPECT_EQ(DatabaseValue(ProgramFolder + "/db.gdb", "SELECT COUNT(*) FROM BACKUPS", 1).AsInteger(),
            GetParam().backups);
}

const DisplayEndCase kDisplayEndCases[] = {
    {"MainWindowAlone", [](ProgramDisplayEnds& t) { return t.LogIn(); }},
    {"Login", [](ProgramDisplayEnds& t) { return t.StartToTheLogin(); }},
    // Help's page is not beside this copy of the program: the failure to open it says so in a message box.
    {"MessageBox",
     [](ProgramDisplayEnds& t) {
       return t.LogIn() && t.Tap(XkF1) && t.ABoxHasTheKeyboard("the message box", ProductTitle);
     }},
    {"MessageBoxOfARun", [](ProgramDisplayEnds& t) { return t.BackupIntoAMissingFolder(); }},
    // Unanswered, the question takes nothing off the list.
    {"QuestionOfARun", [](ProgramDisplayEnds& t) { return t.RestoreFromAGoneFolder(); }, 1},
};

INSTANTIATE_TEST_SUITE_P(Modal, ProgramDisplayEnds, ::testing::ValuesIn(kDisplayEndCases),
                         [](const ::testing::TestParamInfo<DisplayEndCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace apptest

// The program as a user meets it, on the headless backend with real messages: started and quit, the login
// dialog answered right and wrong, the tool bar's buttons and the function keys, a run that keeps the
// window from closing and fills the report page, the window state kept for the next start, and the
// dialogs of the "Программа" and "Помощь" menus. Pictures of each window go to the artifacts folder.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <vector>
#include <functional>
#include <mutex>
#include <string>

#include "Artifacts.h"
#include "AppSupport.h"
#include "CaretCheck.h"
#include "app/VORN.h"
#include "app/about.h"
#include "app/bkOptions.h"
#include "app/login.h"
#include "app/mainForm.h"
#include "app/password.h"
#include "forms/Clipbrd.h"
#include "forms/Dialogs.h"
#include "forms/ExtCtrls.h"
#include "forms/Graphics.h"
#include "forms/StdCtrls.h"
#include "rtl/Files.h"
#include "rtl/Registry.h"
#include "rtl/ScopeExit.h"
#include "rtl/Utf8.h"
#include "rtl/Variants.h"
#include "ui/barcontrols/dxBarControls.h"
#include "ui/barcontrols/dxBarItems.h"
#include "ui/bars/dxBar.h"
#include "ui/bars/dxBarCommon.h"
#include "ui/editors-more/cxDBEdit.h"
#include "ui/editors-more/cxDBLabel.h"
#include "ui/editors-more/cxGroupBox.h"
#include "ui/editors-more/cxLabel.h"
#include "ui/base/cxControls.h"
#include "ui/editors-more/cxMemo.h"
#include "ui/editors/cxButtons.h"
#include "ui/editors/cxTextEdit.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridCustomTableView.h"
#include "ui/grid/cxGridCustomViewInfo.h"
#include "ui/grid/cxGridDBTableView.h"
#include "ui/grid/cxGridFilterPopup.h"
#include "ui/grid/cxGridTableHeaders.h"
#include "ui/grid/cxGridTableRows.h"
#include "ui/grid/cxGridTableViewInfo.h"
#include "ui/pagecontrol/cxPC.h"
#include "winapi/Headless.h"


namespace apptest {
namespace {

using Step = std::function<void()>;

class Program : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(CopyFile(TemplateOwnDatabase(), ProgramFolder + "/db.gdb", true));
    ConfigFolder = Root.File("config");
    ForceDirectories(ConfigFolder);
    SetRegistryRoot(ConfigFolder);
  }
  void TearDown() override {
    SetRegistryRoot("");
    AppTest::TearDown();
  }

  // One start of the program on a fresh window system: the steps answer whatever waits for input, in
  // order (the login dialog first); the last one should close the main window.
  // `started` runs once the units are up, before the program block.
  int Run(const std::vector<Step>& steps, const Step& started = nullptr) {
    headless::Init(1024, 768);
    StartProgramUnits();
    if (started) started();
    for (const Step& s : steps) headless::WhenIdle(s);
    int code = -1;
    try {
      code = RunProgram(ProgramFolder);
    } catch (const Exception& e) {
      ADD_FAILURE() << "the program raised: " << e.Message();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the program raised: " << e.what();
    }
    LeftSteps = headless::PendingIdleSteps();
    FinishProgramUnits();
    headless::Shutdown();
    return code;
  }

  static HWND Active() { return headless::ActiveWindow(); }
  // The text of the message box that is up.
  static String MessageText() {
    TCustomForm* box = Screen ? Screen->ActiveForm() : nullptr;
    auto* label = box ? dynamic_cast<TLabel*>(box->FindComponent("Message")) : nullptr;
    return label ? label->Caption() : String("(no message box)");
  }
  static String Caption(HWND w) {
    char text[256] = {};
    GetWindowText(w, text, sizeof text);
    return text;
  }
  static void Login(const char* password) {
    ASSERT_NE(fmLogin, nullptr);
    ASSERT_TRUE(fmLogin->Visible());
    headless::TypeInto(fmLogin->edPassword->InnerControl()->Handle(), password);
    headless::RunUntilIdle();
    headless::ClickWindow(fmLogin->cxButton2->Handle());
  }
  static void CloseMain() { PostMessage(fmMain->Handle(), WM_CLOSE, 0, 0); }
  static void Picture(HWND w, const char* name) {
    headless::RunUntilIdle();
    EXPECT_TRUE(headless::SavePng(w, ArtifactPath(name).c_str())) << name;
  }
  static String DownPage() {
    String s;
    for (TdxBarButton* b : {fmMain->bbProjects, fmMain->bbValidate, fmMain->bbBackup, fmMain->bbRestore, fmMain->bbReport})
      s += b->Down() ? '1' : '0';
    return s;
  }
  // A backup of the sample project, its folder holding one backup file.
  void AddSampleBackup() {
    ExecOwn("INSERT INTO BACKUPS (ID, BKDATE, IDPROJECT) SELECT GEN_ID(BACKUPS_ID, 1), '2026-12-11 10:20:30', ID FROM PROJECTS");
    const String folder = BackupFolderOf(BackupsFolder, EncodeDate(2026, 12, 11) + EncodeTime(10, 20, 30, 0));
    ForceDirectories(folder);
    std::ofstream(folder + "/a.gdb.gbk") << "x";
  }
  void AddSampleProject() {
    MakeSampleDatabase(DatabasesFolder + "/a.gdb", 20);
    ExecOwn("UPDATE OPTIONS SET EXTENSION = '*.gdb'");
    ExecOwn("INSERT INTO PROJECTS (ID, NAME, RSFOLDER, BKFOLDER, ISREMOTE, OPTIONSDB) VALUES (GEN_ID(PROJECTS_ID, 1), "
            "'Склад', '" + DatabasesFolder + "', '" + BackupsFolder + "', 'F', 'user_name=SYSDBA')");
  }

  String ConfigFolder;
  int LeftSteps = 0;
};

// A line typed at the end of the project's connection options, as a user types it.
void TypeOptionsLine(const char* line) {
  fmMain->cxDBMemo->SetFocus();
  headless::KeyDown(VK_CONTROL);
  headless::KeyPress(VK_END);
  headless::KeyUp(VK_CONTROL);
  headless::KeyPress(VK_RETURN);
  headless::TypeText(line);
  headless::RunUntilIdle();
}

TEST_F(Program, StartsAndQuitsTwentyTimesInOneProcess) {
  for (int round = 0; round < 20; ++round) {
    bool loggedIn = false;
    const int code = Run({[] { Login(""); },
                          [&] {
                            loggedIn = fmMain->bbProjects->Enabled();
                            CloseMain();
                          }});
    ASSERT_EQ(code, 0) << round;
    EXPECT_TRUE(loggedIn) << round;
    EXPECT_EQ(LeftSteps, 0) << round;
    EXPECT_EQ(fmMain, nullptr);
    EXPECT_EQ(fmLogin, nullptr);
    EXPECT_TRUE(StartedUnits().empty()) << round;
  }
}

TEST_F(Program, WithoutItsDatabaseTheProgramSaysSoAndEnds) {
  ASSERT_TRUE(DeleteFile(ProgramFolder + "/db.gdb"));
  // Nor can the user's own be made: the user's data folder is taken by a file.
  scratch::Folder home("vorn-app-no-data");
  std::ofstream(home.File("vorn")) << "a file, not a folder";
  TScopedDataHome data(home.Path());
  String message;
  bool busyPointer = true, loginBusy = false;
  const int code = Run({[&] {
    message = MessageText();
    // Found while the main window is built beneath the busy login: the message has the normal pointer.
    busyPointer = headless::CurrentCursor() == LoadCursor(nullptr, IDC_WAIT);
    loginBusy = fmLogin && fmLogin->Working();
    headless::ClickButton(Active(), "OK");
  }});
  EXPECT_EQ(code, ExitNoOwnDatabase);
  EXPECT_EQ(message, "Не найдена база данных DB.GDB! Программа будет закрыта.");
  EXPECT_TRUE(loginBusy);
  EXPECT_FALSE(busyPointer);
  EXPECT_EQ(LeftSteps, 0);
}

TEST_F(Program, LoginRefusesAWrongPasswordAndOpensTheStoredPageOnTheRightOne) {
  ExecOwn("UPDATE OPTIONS SET PASS = 'Секрет'");
  String refused;
  bool stillOpen = false, enabledBefore = true, emptied = false;
  String page;
  int loginShown = 0;
  const int code = Run({[&] {
                          enabledBefore = fmMain->bbProjects->Enabled();
                          Picture(fmLogin->Handle(), "app-login.png");
                          Login("секрет");  // another letter case
                        },
                        [&] {
                          refused = MessageText();
                          headless::ClickButton(Active(), "OK");
                        },
                        [&] {
                          // The refused entry is gone from the field, which has the keyboard: the next try
                          // is typed anew.
                          stillOpen = fmLogin->Visible();
                          emptied = fmLogin->edPassword->Text().empty() &&
                                    GetFocus() == fmLogin->edPassword->InnerControl()->Handle();
                          headless::TypeText("Секрет");
                          headless::RunUntilIdle();
                          headless::KeyPress(VK_RETURN);
                        },
                        [&] {
                          loginShown = fmLogin->Visible() ? 1 : 0;
                          page = DownPage();
                          EXPECT_EQ(fmMain->pcAll->ActivePage(), fmMain->tsProjects);
                          EXPECT_EQ(fmMain->bbLogin->Visible(), ivNever);
                          EXPECT_TRUE(fmMain->bbOptions->Enabled());
                          EXPECT_TRUE(fmMain->bbPassword->Enabled());
                          Picture(fmMain->Handle(), "app-main-projects.png");
                          CloseMain();
                        }});
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(enabledBefore);
  EXPECT_EQ(refused, WrongPasswordMessage);
  EXPECT_TRUE(stillOpen);
  EXPECT_TRUE(emptied);
  EXPECT_EQ(loginShown, 0);
  EXPECT_EQ(page, "10000");  // no stored page code: the projects page
  EXPECT_EQ(LeftSteps, 0);
}

POINT MenuPoint(TdxBarItemLinks* links, TdxBarItem* item);

// A cancelled login leaves the commands off; "Ввести пароль для входа" of the "Программа" menu shows the
// dialog again with its field empty (what was typed before the cancel is gone), the keyboard and the
// caret there, and the login works from it.
TEST_F(Program, CancellingTheLoginLeavesTheCommandsDisabled) {
  ExecOwn("UPDATE OPTIONS SET PASS = 'Секрет'");
  bool enabled = true, enabledAfter = false;
  TMainPage page = mpReport;
  String reopened;
  const int code = Run({[] {
                          headless::TypeText("Секр");
                          headless::RunUntilIdle();
                          headless::ClickWindow(fmLogin->cxButton1->Handle());
                        },
                        [&] {
                          enabled = fmMain->bbBackup->Enabled() || fmMain->bbOptions->Enabled();
                          page = fmMain->VisiblePage();
                          // F5 does nothing before the login.
                          headless::KeyPress(VK_F5);
                        },
                        [&] {
                          EXPECT_EQ(fmMain->VisiblePage(), mpClean);
                          EXPECT_EQ(fmMain->bbLogin->Visible(), ivAlways);
                          TdxBarItemLinks* mainMenu = fmMain->dxBarManager->Bars()->Items(0)->ItemLinks();
                          const POINT m = MenuPoint(mainMenu, fmMain->bbProgram);
                          headless::Click(m.x, m.y);
                          headless::RunUntilIdle();
                          const POINT i = MenuPoint(fmMain->bbProgram->ItemLinks(), fmMain->bbLogin);
                          headless::Click(i.x, i.y);
                        },
                        [&] {
                          const HWND password = fmLogin->edPassword->InnerControl()->Handle();
                          reopened = String(Active() == fmLogin->Handle() ? "active" : "not active") + " [" +
                                     fmLogin->edPassword->Text() + "]" +
                                     (GetFocus() == password ? " focused" : " not focused");
                          EXPECT_TRUE(caret_check::ShowsCaret(password));
                          Picture(fmLogin->Handle(), "app-login-reopened.png");
                          headless::TypeText("Секрет");
                          headless::RunUntilIdle();
                          headless::KeyPress(VK_RETURN);
                        },
                        [&] {
                          enabledAfter = !fmLogin->Visible() && fmMain->bbBackup->Enabled();
                          CloseMain();
                        }});
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(enabled);
  EXPECT_EQ(page, mpClean);
  EXPECT_EQ(reopened, "active [] focused");
  EXPECT_TRUE(enabledAfter);
  EXPECT_EQ(LeftSteps, 0);
}

// Whether a window shows painted content: its client area is no longer all of one colour, the one a new
// window starts with.
bool ShowsPaintedContent(HWND window) {
  RECT r{};
  if (!window || !IsWindowVisible(window) || !GetClientRect(window, &r)) return false;
  const uint32_t first = headless::Pixel(window, 0, 0);
  for (int y = 0; y < r.bottom; ++y)
    for (int x = 0; x < r.right; ++x)
      if (headless::Pixel(window, x, y) != first) return true;
  return false;
}

// The login dialog is the first window, painted before the main window is built (which takes the longest
// part of the start); the main window then shows beneath it, disabled and its owner, as under the dialog
// it shows itself, and takes the keyboard once the dialog closes.
TEST_F(Program, TheLoginIsTheFirstWindowAndTheMainWindowIsBuiltBeneathIt) {
  struct Activation {
    String form;
    bool mainBuilt = false;
    bool loginPainted = false;
  };
  std::vector<Activation> activations;
  bool loginActive = false, focusInPassword = false, mainShown = false, mainEnabled = true, loginOwned = false,
       loginAbove = false, mainActiveAfter = false, mainEnabledAfter = false;
  const int code = Run(
      {[&] {
         loginActive = Active() == fmLogin->Handle();
         focusInPassword = GetFocus() == fmLogin->edPassword->InnerControl()->Handle();
         mainShown = fmMain->Visible() && IsWindowVisible(fmMain->Handle());
         mainEnabled = IsWindowEnabled(fmMain->Handle());
         loginOwned = reinterpret_cast<HWND>(GetWindowLongPtr(fmLogin->Handle(), GWLP_HWNDPARENT)) == fmMain->Handle();
         for (HWND w = GetWindow(fmLogin->Handle(), GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT))
           if (w == fmMain->Handle()) loginAbove = true;
         Login("");
       },
       [&] {
         mainActiveAfter = Active() == fmMain->Handle();
         mainEnabledAfter = IsWindowEnabled(fmMain->Handle()) && fmMain->bbProjects->Enabled();
         CloseMain();
       }},
      [&] {
        Screen->OnActiveFormChange = [&](TObject*) {
          TCustomForm* form = Screen->ActiveForm();
          activations.push_back({form ? form->Name() : String("(none)"), fmMain != nullptr,
                                 fmLogin && ShowsPaintedContent(fmLogin->Handle())});
        };
      });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(LeftSteps, 0);
  ASSERT_FALSE(activations.empty());
  EXPECT_EQ(activations.front().form, "fmLogin");
  EXPECT_FALSE(activations.front().mainBuilt) << "the main window was built before the login showed";
  const auto built = std::find_if(activations.begin(), activations.end(), [](const Activation& a) { return a.mainBuilt; });
  ASSERT_NE(built, activations.end());
  EXPECT_TRUE(built->loginPainted) << "the main window was built before the login was painted";
  EXPECT_TRUE(loginActive);
  EXPECT_TRUE(focusInPassword);
  EXPECT_TRUE(mainShown);
  EXPECT_FALSE(mainEnabled);
  EXPECT_TRUE(loginOwned);
  EXPECT_TRUE(loginAbove);
  EXPECT_TRUE(mainActiveAfter);
  EXPECT_TRUE(mainEnabledAfter);
}

// Holds the engine's start (BeforeEngineStarts) until the test lets it go: the login meets an engine that
// is not up, however long the window takes to get there on a busy machine. The limit only ends a run whose
// login never waits.
class EngineHold {
public:
  void Wait() {
    std::unique_lock<std::mutex> lock(FLock);
    FLetGo.wait_for(lock, std::chrono::minutes(2), [this] { return FReleased; });
  }
  void Release() {
    {
      std::lock_guard<std::mutex> lock(FLock);
      FReleased = true;
    }
    FLetGo.notify_all();
  }
  bool Released() {
    std::lock_guard<std::mutex> lock(FLock);
    return FReleased;
  }

private:
  std::mutex FLock;
  std::condition_variable FLetGo;
  bool FReleased = false;
};

// A login that has to wait for the engine (a busy machine starts it slowly) shows that it works: the busy
// pointer, its buttons disabled, its password field disabled (no caret, no focus frame: it takes nothing
// meanwhile), and in place of its prompt the line that says what it waits for. What is
// typed and clicked meanwhile answers nothing: a second Return, a letter and a click on "Отмена" neither
// cancel the login nor reach the main window, whose "Добавить" has the focus once it shows.
TEST_F(Program, ALoginThatWaitsForTheEngineShowsItAndWhatIsTypedMeanwhileAnswersNothing) {
  EngineHold hold;
  ScopeExit noHold([] {
    BeforeEngineStarts() = nullptr;
    LoginWaitSeam() = nullptr;
  });
  bool held = false, working = false, busyPointer = false, buttonsOff = false, lineShown = false, fieldOff = false;
  bool loggedIn = false, pointerBack = false, dialogReady = false, addFocused = false;
  String line;
  int projects = -1, waits = 0;
  std::function<void()> afterLogin;
  afterLogin = [&] {
    // The login goes on once the engine is up.
    if (fmLogin->Visible() && ++waits < 2400) {
      usleep(25 * 1000);
      headless::WhenIdle(afterLogin);
      return;
    }
    headless::RunUntilIdle();
    loggedIn = !fmLogin->Visible() && Active() == fmMain->Handle() && fmMain->bbProjects->Enabled();
    pointerBack = headless::CurrentCursor() != LoadCursor(nullptr, IDC_WAIT) && Screen->Cursor() == crDefault;
    dialogReady = fmLogin->cxButton1->Enabled() && fmLogin->cxButton2->Enabled() && fmLogin->lbPassword->Visible() &&
                  fmLogin->edPassword->Enabled() && !fmLogin->lbWait->Visible() && !fmLogin->Working();
    addFocused = GetFocus() == fmMain->btProjectAdd->Handle();
    projects = fmMain->Module()->qProjects->RecordCount();
    CloseMain();
  };
  const int code = Run(
      {[&] {
         held = fmMain && fmMain->Module()->EngineStarting();
         headless::KeyPress(VK_RETURN);  // the empty password of a new database
       },
       afterLogin},
      [&] {
        // The engine starts once the login has been seen waiting for it.
        BeforeEngineStarts() = [&] { hold.Wait(); };
        // While the login waits for the engine, once.
        LoginWaitSeam() = [&] {
          if (hold.Released()) return;
          working = fmLogin->Working();
          busyPointer = headless::CurrentCursor() == LoadCursor(nullptr, IDC_WAIT);
          buttonsOff = !fmLogin->cxButton1->Enabled() && !fmLogin->cxButton2->Enabled();
          const HWND focus = GetFocus(), field = fmLogin->edPassword->Handle();
          fieldOff = !fmLogin->edPassword->Enabled() && !IsWindowEnabled(field) && focus != field && !IsChild(field, focus);
          lineShown = fmLogin->lbWait->Visible() && !fmLogin->lbPassword->Visible();
          line = fmLogin->lbWait->Caption();
          EXPECT_TRUE(headless::SavePng(fmLogin->Handle(), ArtifactPath("app-login-waits.png").c_str()));
          headless::KeyPress(VK_RETURN);
          headless::TypeText("x");
          headless::ClickWindow(fmLogin->cxButton1->Handle());
          hold.Release();
        };
      });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(LeftSteps, 0);
  EXPECT_TRUE(held) << "the engine was up before the login";
  EXPECT_TRUE(working);
  EXPECT_TRUE(busyPointer);
  EXPECT_TRUE(buttonsOff);
  EXPECT_TRUE(fieldOff) << "the password field looked ready for keys that are dropped";
  EXPECT_TRUE(lineShown);
  EXPECT_EQ(line, "Ожидание запуска сервера БД…");
  EXPECT_TRUE(loggedIn) << "the login did not go through";
  EXPECT_TRUE(pointerBack);
  EXPECT_TRUE(dialogReady);
  EXPECT_TRUE(addFocused);
  EXPECT_EQ(projects, 0) << "a key typed during the login pressed \"Добавить\"";
  EXPECT_EQ(OwnValue("SELECT COUNT(*) FROM PROJECTS").AsInteger(), 0);
}

// The password typed before the login waits for the engine is the one it checks: the field, disabled while
// the dialog works and given the keyboard again afterwards, keeps what was typed in it.
TEST_F(Program, APasswordTypedBeforeTheLoginWaitsForTheEngineIsTheOneChecked) {
  ExecOwn("UPDATE OPTIONS SET PASS = 'Секрет'");
  EngineHold hold;
  ScopeExit noHold([] {
    BeforeEngineStarts() = nullptr;
    LoginWaitSeam() = nullptr;
  });
  bool held = false, waited = false, loggedIn = false;
  String refused = "(none)";
  int waits = 0;
  std::function<void()> afterLogin;
  afterLogin = [&] {
    if (fmLogin->Visible() && fmLogin->Working() && ++waits < 2400) {
      usleep(25 * 1000);
      headless::WhenIdle(afterLogin);
      return;
    }
    headless::RunUntilIdle();
    if (fmLogin->Visible()) {
      refused = MessageText();
      headless::KeyPress(VK_RETURN);
      headless::RunUntilIdle();
    }
    loggedIn = !fmLogin->Visible() && fmMain->bbProjects->Enabled();
    CloseMain();
  };
  const int code = Run(
      {[&] {
         held = fmMain && fmMain->Module()->EngineStarting();
         headless::TypeInto(fmLogin->edPassword->InnerControl()->Handle(), "Секрет");
         headless::RunUntilIdle();
         headless::KeyPress(VK_RETURN);
       },
       afterLogin},
      [&] {
        // The engine starts once the login has been seen waiting for it.
        BeforeEngineStarts() = [&] { hold.Wait(); };
        LoginWaitSeam() = [&] {
          waited = true;
          hold.Release();
        };
      });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(LeftSteps, 0);
  EXPECT_TRUE(held) << "the engine was up before the login";
  EXPECT_TRUE(waited);
  EXPECT_EQ(refused, "(none)");
  EXPECT_TRUE(loggedIn);
}

// A Return typed twice for the login, at the start or from the menu after a cancelled one: the first
// answers it, the second is no command of the main window that comes next ("Добавить" has its focus).
TEST_F(Program, AReturnTypedTwiceForTheLoginNeverPressesAButtonOfTheMainWindow) {
  for (const bool fromMenu : {false, true}) {
    SCOPED_TRACE(fromMenu ? "the menu's login" : "the login of the start");
    bool loggedIn = false, addFocused = false;
    int projects = -1, waits = 0;
    std::function<void()> twice;
    twice = [&] {
      TdmMain* module = fmMain ? fmMain->Module() : nullptr;
      // The program's database open: the login answers at once.
      if (!(module && module->OwnDatabaseOpen()) && ++waits < 2400) {
        usleep(25 * 1000);
        headless::WhenIdle(twice);
        return;
      }
      headless::KeyPress(VK_RETURN);
      headless::KeyPress(VK_RETURN);
      headless::WhenIdle([&] {
        headless::RunUntilIdle();
        loggedIn = !fmLogin->Visible() && fmMain->bbProjects->Enabled();
        addFocused = GetFocus() == fmMain->btProjectAdd->Handle();
        projects = fmMain->Module()->qProjects->RecordCount();
        CloseMain();
      });
    };
    std::vector<Step> steps;
    if (fromMenu) {
      steps.push_back([] { headless::ClickWindow(fmLogin->cxButton1->Handle()); });
      steps.push_back([] { fmMain->bbLoginClick(fmMain->bbLogin); });
    }
    steps.push_back(twice);
    EXPECT_EQ(Run(steps), 0);
    EXPECT_EQ(LeftSteps, 0);
    EXPECT_TRUE(loggedIn);
    EXPECT_TRUE(addFocused);
    EXPECT_EQ(projects, 0);
    EXPECT_EQ(OwnValue("SELECT COUNT(*) FROM PROJECTS").AsInteger(), 0);
  }
}

// What the start has to say (here: the file a cut-off backup of the program left, which it offers to
// remove) waits for the login: no box comes up while the login dialog is up, also once the program's
// database is open, so that no key typed for the login answers it. Once the login closed, the question
// comes, with "Нет" as its default: a Return keeps the file.
TEST_F(Program, NoStartUpBoxComesBeforeTheLoginAndItsQuestionKeepsTheFileOnAReturn) {
  const String folder = ProgramFolder + "/bk/10-12-2026-05-00-00", partial = folder + "/a.gdb.gbk.part";
  ASSERT_TRUE(ForceDirectories(folder));
  std::ofstream(partial, std::ios::binary) << "part of a backup";
  SetMadeFilesFolder(KeptReportFolder(ProgramFolder));
  ASSERT_TRUE(ForceDirectories(MadeFilesFolder()));
  RecordLeftover(mfPartialBackup, partial);
  String beforeLogin, question, defaults, report;
  bool loggedInWhenAsked = false;
  int waits = 0;
  std::function<void()> waitForDatabase;
  waitForDatabase = [&] {
    TdmMain* module = fmMain ? fmMain->Module() : nullptr;
    // The program's database opens once the engine is up: whatever the start has to say would come then.
    if (!(module && module->OwnDatabaseOpen()) && ++waits < 2400) {
      usleep(25 * 1000);
      headless::WhenIdle(waitForDatabase);
      return;
    }
    if (Active() != fmLogin->Handle()) {
      beforeLogin = MessageText();
      headless::ClickButton(Active(), "Нет");
      headless::WhenIdle(waitForDatabase);
      return;
    }
    ASSERT_TRUE(module && module->OwnDatabaseOpen()) << "the program's database did not open";
    headless::KeyPress(VK_RETURN);  // the login, with the empty password of a new database
    headless::WhenIdle([&] {
      question = MessageText();
      loggedInWhenAsked = !fmLogin->Visible() && fmMain->bbProjects->Enabled();
      TCustomForm* box = Screen->ActiveForm();
      for (int32_t i = 0; box && i < box->ComponentCount(); ++i)
        if (auto* b = dynamic_cast<TButton*>(box->Components(i)); b && b->Default() && b->HandleAllocated() &&
                                                                   GetFocus() == b->Handle())
          defaults += b->Caption();
      headless::KeyPress(VK_RETURN);
      headless::WhenIdle([&] {
        report = fmMain->meReport->Lines()->Text();
        CloseMain();
      });
    });
  };
  const int code = Run({waitForDatabase});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(LeftSteps, 0);
  EXPECT_EQ(beforeLogin, "") << "a box came up before the login";
  EXPECT_NE(question.find("\r\n" + partial + "\r\n"), String::npos) << question;
  EXPECT_NE(question.find("Удалить их?"), String::npos) << question;
  EXPECT_TRUE(loggedInWhenAsked);
  EXPECT_EQ(defaults, "&Нет");
  EXPECT_EQ(FileBytes(partial), "part of a backup");
  EXPECT_NE(report.find("Найдены файлы резервных копий, запись которых не была завершена"), String::npos) << report;
  EXPECT_EQ(report.find("Удален файл"), String::npos) << report;
}

// A db.gdb that cannot be opened is said once the login dialog closed (here: cancelled), not while it is
// up: the user's keys for the dialog reach the dialog.
TEST_F(Program, ADatabaseThatDoesNotOpenIsSaidOnceTheLoginClosed) {
  std::ofstream(ProgramFolder + "/db.gdb", std::ios::binary | std::ios::trunc) << String(65536, 'Z');
  String beforeLogin, afterLogin;
  int waits = 0;
  std::function<void()> waitForDatabase;
  waitForDatabase = [&] {
    TdmMain* module = fmMain ? fmMain->Module() : nullptr;
    // The opening is over once the engine is up and has refused the file.
    if (!(module && !module->OwnDatabaseFailure().empty()) && ++waits < 2400) {
      usleep(25 * 1000);
      headless::WhenIdle(waitForDatabase);
      return;
    }
    if (Active() != fmLogin->Handle()) {
      beforeLogin = MessageText();
      headless::ClickButton(Active(), "OK");
      headless::WhenIdle(waitForDatabase);
      return;
    }
    ASSERT_TRUE(module && !module->OwnDatabaseFailure().empty()) << "the program's database was never tried";
    headless::ClickWindow(fmLogin->cxButton1->Handle());  // "Отмена"
    headless::WhenIdle([&] {
      afterLogin = MessageText();
      headless::ClickButton(Active(), "OK");
      headless::WhenIdle([] { CloseMain(); });
    });
  };
  const int code = Run({waitForDatabase});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(LeftSteps, 0);
  EXPECT_EQ(beforeLogin, "") << "a box came up before the login";
  EXPECT_EQ(afterLogin.rfind("Не удается открыть базу данных программы ", 0), 0u) << afterLogin;
}

// Every field the user types into shows where the typing goes: the login's password, a folder of the
// project clicked in the middle of its path, and the report.
TEST_F(Program, TheFieldsShowTheCaretWhereTypingGoes) {
  AddSampleProject();
  bool passwordShown = false, folderShown = false, reportShown = false;
  POINT folderCaret{};
  int folderEnd = 0;
  const int code = Run({[&] {
                          const HWND password = fmLogin->edPassword->InnerControl()->Handle();
                          headless::TypeText("abc");
                          headless::RunUntilIdle();
                          passwordShown = caret_check::ShowsCaret(password);
                          Picture(fmLogin->Handle(), "app-login-caret.png");
                          Login("");
                        },
                        [] { headless::KeyPress(VK_F2); },
                        [&] {
                          const HWND folder = fmMain->edDBRSFolder->InnerControl()->Handle();
                          RECT r{};
                          GetClientRect(folder, &r);
                          headless::ClickAt(folder, r.right - 4, r.bottom / 2);
                          headless::RunUntilIdle();
                          EXPECT_EQ(fmMain->edDBRSFolder->Text(), DatabasesFolder);
                          // where the path's last character lies, or the field's right edge for a longer path
                          const LRESULT chars = SendMessage(folder, EM_LINELENGTH, 0, 0);
                          const LRESULT last = SendMessage(folder, EM_POSFROMCHAR, static_cast<WPARAM>(chars - 1), 0);
                          folderEnd = std::min<int>(static_cast<int>(static_cast<short>(LOWORD(last))), r.right);
                          headless::AdvanceClock(1000);  // two clicks, not a double click
                          headless::ClickAt(folder, folderEnd / 2, r.bottom / 2);
                          headless::RunUntilIdle();
                          GetCaretPos(&folderCaret);
                          folderShown = GetFocus() == folder && caret_check::ShowsCaret(folder);
                          Picture(fmMain->Handle(), "app-projects-folder-caret.png");
                          headless::KeyPress(VK_F8);
                        },
                        [&] {
                          const HWND report = fmMain->meReport->InnerControl()->Handle();
                          headless::ClickWindow(report);
                          headless::RunUntilIdle();
                          reportShown = GetFocus() == report && caret_check::ShowsCaret(report);
                          CloseMain();
                        }});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(LeftSteps, 0);
  EXPECT_TRUE(passwordShown);
  EXPECT_TRUE(folderShown);
  EXPECT_GT(folderCaret.x, folderEnd / 4);
  EXPECT_LT(folderCaret.x, folderEnd * 3 / 4);
  EXPECT_TRUE(reportShown);
}

TEST_F(Program, FunctionKeysAndToolbarButtonsRunThePageCommands) {
  AddSampleProject();
  std::vector<std::pair<TMainPage, String>> seen;
  auto note = [&] { seen.emplace_back(fmMain->VisiblePage(), DownPage()); };
  const int code = Run({[] { Login(""); },
                        [] { headless::KeyPress(VK_F5); },
                        [&] {
                          note();
                          EXPECT_EQ(fmMain->gbBackup->Caption(), " Резервирование БД ");
                          EXPECT_EQ(fmMain->pcBkVal->ActivePage(), fmMain->tsBkControl);
                          Picture(fmMain->Handle(), "app-main-backup.png");
                          headless::KeyPress(VK_F7);
                        },
                        [&] {
                          note();
                          EXPECT_EQ(fmMain->gbBackup->Caption(), " Проверка БД ");
                          EXPECT_EQ(fmMain->pcBkVal->ActivePage(), fmMain->tsValControl);
                          EXPECT_EQ(fmMain->pcAll->Tag(), pcValidatePage);
                          headless::KeyPress(VK_F6);
                        },
                        [&] {
                          note();
                          Picture(fmMain->Handle(), "app-main-restore.png");
                          headless::KeyPress(VK_F2);
                        },
                        [&] {
                          note();
                          const POINT p = ToolbarPoint(fmMain->bbReport);
                          headless::AdvanceClock(1000);
                          headless::Click(p.x, p.y);
                        },
                        [&] {
                          note();
                          EXPECT_EQ(fmMain->pcAll->Tag(), pcReportPage);
                          const POINT p = ToolbarPoint(fmMain->bbBackup);
                          headless::AdvanceClock(1000);
                          headless::Click(p.x, p.y);
                        },
                        [&] {
                          note();
                          CloseMain();
                        }});
  EXPECT_EQ(code, 0);
  const std::vector<std::pair<TMainPage, String>> expected{{mpBackup, "00100"},   {mpBackup, "01000"},
                                                           {mpRestore, "00010"},  {mpProjects, "10000"},
                                                           {mpReport, "00001"},   {mpBackup, "00100"}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(LeftSteps, 0);
}

TEST_F(Program, ARunFillsTheReportAndTheWindowWaitsForItToClose) {
  AddSampleProject();
  bool closedDuringRun = true;
  std::vector<String> report;
  const int code = Run({[] { Login(""); },
                        [] { headless::KeyPress(VK_F5); },
                        [&] {
                          // The close request waits in the queue; the run handles it while it goes on.
                          // Two requests: the second one refused says nothing more.
                          CloseMain();
                          CloseMain();
                          fmMain->btBackupAllClick(fmMain->btBackupAll);
                          closedDuringRun = !IsWindowVisible(fmMain->Handle());
                          for (int32_t i = 0; i < fmMain->meReport->Lines()->Count(); ++i)
                            report.push_back(fmMain->meReport->Lines()->Strings(i));
                          EXPECT_EQ(fmMain->VisiblePage(), mpReport);
                          Picture(fmMain->Handle(), "app-main-report.png");
                        },
                        [] { CloseMain(); }});
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(closedDuringRun);
  // The refusal says why in the report, once, while the run goes on (no box holds the run meanwhile).
  // (The memo's rows are what it shows: the long line may be wrapped into several.)
  String shown;
  for (const String& row : report) shown += row + "|";
  const String start = String(CloseRefusalText).substr(0, String(CloseRefusalText).find(','));
  const size_t at = shown.find(start);
  ASSERT_NE(at, String::npos) << shown;
  EXPECT_EQ(shown.find(start, at + 1), String::npos) << shown;
  EXPECT_LT(at, shown.find("Резервирование успешно завершено!"));
  // The run's own lines around it are whole.
  const auto first = std::find_if(report.begin(), report.end(), [&](const String& r) { return r.rfind(start, 0) == 0; });
  const auto last = std::find_if(first, report.end(), [](const String& r) { return r.find("снова.") != String::npos; });
  ASSERT_NE(last, report.end());
  report.erase(first, last + 1);
  ASSERT_GT(report.size(), 6u);
  EXPECT_EQ(report[1], "Будет производиться резервирование БД");
  EXPECT_EQ(report[report.size() - 3], "Резервирование успешно завершено!");
  EXPECT_EQ(OwnValue("SELECT COUNT(*) FROM BACKUPS").AsInteger(), 1);
}

TEST_F(Program, TheWindowStateAndThePageAreKeptForTheNextStart) {
  AddSampleProject();
  const int first = Run({[] { Login(""); },
                         [] { headless::KeyPress(VK_F7); },
                         [] {
                           fmMain->SetBounds(50, 40, 700, 520);
                           CloseMain();
                         }});
  ASSERT_EQ(first, 0);
  RECT bounds{};
  TMainPage page = mpClean;
  String down;
  const int second = Run({[] { Login(""); },
                          [&] {
                            GetWindowRect(fmMain->Handle(), &bounds);
                            page = fmMain->VisiblePage();
                            down = DownPage();
                            CloseMain();
                          }});
  ASSERT_EQ(second, 0);
  EXPECT_EQ(bounds.left, 50);
  EXPECT_EQ(bounds.top, 40);
  EXPECT_EQ(bounds.right - bounds.left, 700);
  EXPECT_EQ(bounds.bottom - bounds.top, 520);
  EXPECT_EQ(page, mpBackup);
  EXPECT_EQ(down, "01000");  // the validation command, not the backup one
}

TEST_F(Program, ThePasswordAndAboutDialogs) {
  String message, refused;
  // What an opening of the password dialog shows: the three fields' texts and whether the first has the
  // keyboard.
  std::vector<String> openings;
  auto Opening = [] {
    String seen;
    for (TcxTextEdit* e : {fmPassword->edOldPass, fmPassword->edNewPass, fmPassword->edNewPassConfirm})
      seen += "[" + e->Text() + "]";
    return seen + (GetFocus() == fmPassword->edOldPass->InnerControl()->Handle() ? " first" : " elsewhere");
  };
  const int code = Run({[] { Login(""); },
                        [] { fmMain->bbPasswordClick(fmMain->bbPassword); },
                        [&] {
                          EXPECT_EQ(Caption(Active()), "Смена пароля для входа");
                          headless::TypeInto(fmPassword->edNewPass->InnerControl()->Handle(), "новый");
                          headless::RunUntilIdle();
                          headless::TypeInto(fmPassword->edNewPassConfirm->InnerControl()->Handle(), "новый");
                          headless::RunUntilIdle();
                          EXPECT_EQ(fmPassword->edNewPass->Text(), "новый");
                          EXPECT_EQ(fmPassword->edNewPassConfirm->Text(), "новый");
                          Picture(fmPassword->Handle(), "app-password.png");
                          headless::ClickWindow(fmPassword->cxButton1->Handle());
                        },
                        [&] {
                          message = MessageText();
                          headless::ClickButton(Active(), "OK");
                        },
                        // Opened again, the dialog has forgotten the change: empty fields, the keyboard in the
                        // first, and OK at once is refused.
                        [] { fmMain->bbPasswordClick(fmMain->bbPassword); },
                        [&] {
                          openings.push_back(Opening());
                          headless::ClickWindow(fmPassword->cxButton1->Handle());
                        },
                        [&] {
                          refused = MessageText();
                          headless::ClickButton(Active(), "OK");
                        },
                        // Text typed and cancelled with Escape is gone at the next opening too.
                        [] {
                          headless::TypeText("старый");
                          headless::TypeInto(fmPassword->edNewPass->InnerControl()->Handle(), "другой");
                          headless::RunUntilIdle();
                          headless::KeyPress(VK_ESCAPE);
                        },
                        [] { fmMain->bbPasswordClick(fmMain->bbPassword); },
                        [&] {
                          openings.push_back(Opening());
                          headless::KeyPress(VK_ESCAPE);
                        },
                        [] { fmMain->bbAboutClick(fmMain->bbAbout); },
                        [&] {
                          EXPECT_EQ(Caption(Active()), "О программе");
                          Picture(fmAbout->Handle(), "app-about.png");
                          headless::ClickWindow(fmAbout->cxButton1->Handle());
                        },
                        [] { CloseMain(); }});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(message, "Пароль успешно изменен!");
  EXPECT_EQ(refused, "Неверно указан старый пароль!");
  EXPECT_EQ(openings, (std::vector<String>{"[][][] first", "[][][] first"}));
  EXPECT_EQ(OwnValue("SELECT PASS FROM OPTIONS").AsString(), "новый");
  EXPECT_EQ(LeftSteps, 0);
}

// The masks shown, changed and stored; masks longer than their column are refused with the field named and
// the dialog kept, nothing stored.
TEST_F(Program, TheOptionsDialogKeepsTheMasks) {
  ExecOwn("UPDATE OPTIONS SET EXTENSION = '*.gdb'");
  String shown, refusal;
  bool keptOpen = false;
  String tooLong;
  for (int i = 0; i < 40; ++i) tooLong += "*.база" + IntToStr(i % 10) + "; ";  // 360 characters
  auto form = [] { return dynamic_cast<TfmOptions*>(Screen->ActiveForm()); };
  const int code = Run({[] { Login(""); },
                        [] { fmMain->bbOptionsClick(fmMain->bbOptions); },
                        [&] {
                          EXPECT_EQ(Caption(Active()), "Настройки");
                          ASSERT_NE(form(), nullptr);
                          shown = form()->edExtension->Text();
                          headless::TypeInto(form()->edExtension->InnerControl()->Handle(), tooLong.c_str());
                          headless::RunUntilIdle();
                          headless::ClickWindow(form()->btOK->Handle());
                        },
                        [&] {
                          refusal = MessageText();
                          Picture(Active(), "app-options-refused.png");
                          headless::ClickButton(Active(), "OK");
                        },
                        [&] {
                          ASSERT_NE(form(), nullptr);
                          keptOpen = Caption(Active()) == "Настройки" && form()->edExtension->Text() == tooLong &&
                                     fmMain->Module()->qOptions->State() == dsBrowse;
                          headless::TypeInto(form()->edExtension->InnerControl()->Handle(), "*.fdb; *.gdb");
                          headless::RunUntilIdle();
                          Picture(form()->Handle(), "app-options.png");
                          headless::ClickWindow(form()->btOK->Handle());
                        },
                        [] { CloseMain(); }});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(shown, "*.gdb");
  EXPECT_EQ(refusal, "Поле «Расширения БД» длиннее 255 символов (в нем 360): сократите список масок. Настройки не сохранены.");
  EXPECT_TRUE(keptOpen);
  EXPECT_EQ(OwnValue("SELECT EXTENSION FROM OPTIONS").AsString(), "*.fdb; *.gdb");
  EXPECT_EQ(LeftSteps, 0);
}

TEST_F(Program, TheReportIsSavedThroughTheSaveDialog) {
  const String file = Root.File("отчет");
  const int code = Run({[] { Login(""); },
                        [] {
                          fmMain->bbReportClick(fmMain->bbReport);
                          fmMain->Module()->Report().Add("первая строка");
                          fmMain->Module()->Report().Add("вторая\rстрока");
                          fmMain->Module()->Report().Flush();
                          headless::ClickWindow(fmMain->btSaveReport->Handle());
                        },
                        [&] {
                          EXPECT_EQ(Caption(Active()), "Сохранить как");
                          headless::TypeInto(headless::FindChildById(Active(), idDlgFileName), file.c_str());
                          headless::RunUntilIdle();
                          headless::ClickButton(Active(), "Сохранить");
                        },
                        [] { CloseMain(); }});
  EXPECT_EQ(code, 0);
  // The default extension is added; each line ends with CR LF, a lone CR too.
  EXPECT_EQ(FileBytes(file + ".txt"), "первая строка\r\nвторая\r\nстрока\r\n");
  EXPECT_EQ(LeftSteps, 0);
}

TEST_F(Program, TheLoginComesOnceWhateverTheActivation) {
  int shownAgain = 0;
  const int code = Run({[] {
                          // Another program takes the activation while the dialog is up, then ours again.
                          headless::SwitchToOtherApplication();
                          headless::RunUntilIdle();
                          SetActiveWindow(fmMain->Handle());
                          headless::RunUntilIdle();
                          SetActiveWindow(fmLogin->Handle());
                          headless::RunUntilIdle();
                          Login("");
                        },
                        [&] {
                          headless::SwitchToOtherApplication();
                          headless::RunUntilIdle();
                          SetActiveWindow(fmMain->Handle());
                          headless::RunUntilIdle();
                          shownAgain = fmLogin->Visible() ? 1 : 0;
                          CloseMain();
                        }});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(shownAgain, 0);
  EXPECT_EQ(LeftSteps, 0);
}

POINT CentreOf(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// A new user's road on the projects page: no project (editors off), add one, name it, pick its backup
// folder, make it a network project (the check box posts at once and the network fields appear), save;
// the next start shows it as saved.
TEST_F(Program, TheProjectPageEditsAProjectThroughItsEditors) {
  const String otherBackups = Root.File("другой архив");
  ForceDirectories(otherBackups);
  TpZAZDataSet* projects = nullptr;
  String refusal;
  const int code = Run({[] { Login(""); },
                        [&] {
                          ASSERT_EQ(fmMain->VisiblePage(), mpProjects);
                          projects = fmMain->Module()->qProjects;
                          for (TControl* c : std::initializer_list<TControl*>{
                                   fmMain->edDBName, fmMain->edDBRSFolder, fmMain->edDBBKFolder, fmMain->cxDBMemo,
                                   fmMain->cbRemote, fmMain->edServername, fmMain->edRmPath})
                            EXPECT_FALSE(c->Enabled()) << c->Name();
                          EXPECT_FALSE(fmMain->btProjectDel->Visible());
                          Picture(fmMain->Handle(), "app-projects-empty.png");
                          headless::ClickWindow(fmMain->btProjectAdd->Handle());
                        },
                        [&] {
                          EXPECT_TRUE(fmMain->edDBName->Enabled());
                          EXPECT_TRUE(fmMain->edDBName->IsEditFocused());
                          EXPECT_EQ(fmMain->edDBName->Text(), "Новый проект");
                          EXPECT_EQ(fmMain->cxDBMemo->Text(), "user_name=SYSDBA\r\npassword=plumtrove");
                          EXPECT_FALSE(fmMain->edServername->Visible());
                          EXPECT_EQ(VarToStr(fmMain->cbRemote->Properties()->ValueChecked()), "T");
                          EXPECT_TRUE(fmMain->cbRemote->Properties()->ImmediatePost());
                          // A new project is local: its empty flag shows an empty box, as stored rows with no
                          // flag do, not the grayed check.
                          EXPECT_TRUE(projects->FieldByName("ISREMOTE")->IsNull());
                          {
                            auto* vi = static_cast<TcxCustomCheckBoxViewInfo*>(fmMain->cbRemote->EditViewInfo());
                            RECT inside = vi->CheckBoxRect;
                            InflateRect(&inside, -3, -3);
                            int32_t marks = 0;
                            for (int32_t y = inside.top; y < inside.bottom; ++y)
                              for (int32_t x = inside.left; x < inside.right; ++x) {
                                const uint32_t c = headless::Pixel(fmMain->cbRemote->Handle(), x, y);
                                marks += (c & 0xFF) < 0xA0 && ((c >> 8) & 0xFF) < 0xA0 && ((c >> 16) & 0xFF) < 0xA0;
                              }
                            EXPECT_FALSE(IsRectEmpty(&inside));
                            EXPECT_EQ(marks, 0) << "no check drawn for the empty flag";
                          }
                          fmMain->edDBName->SelectAll();
                          headless::TypeText("Склад");
                          headless::KeyPress(VK_RETURN);
                        },
                        [&] {
                          // Enter confirms the value into the row, which waits in edit state.
                          EXPECT_EQ(projects->State(), dsEdit);
                          EXPECT_EQ(projects->FieldByName("NAME")->AsString(), "Склад");
                          TcxDBButtonEdit* e = fmMain->edDBBKFolder;
                          const POINT p = CentreOf(e->EditViewInfo()->Button(0)->Bounds);
                          headless::ClickAt(e->Handle(), p.x, p.y);
                        },
                        [&] {
                          HWND dialog = Active();
                          // The title is the text above the folder tree.
                          bool titled = false;
                          if (TCustomForm* form = Screen->ActiveForm())
                            for (int32_t i = 0; i < form->ComponentCount(); ++i)
                              if (auto* l = dynamic_cast<TLabel*>(form->Components(i)))
                                titled = titled || l->Caption() == "Директория для архивных копий";
                          EXPECT_TRUE(titled);
                          Picture(dialog, "app-projects-folder-picker.png");
                          headless::TypeInto(headless::FindChildById(dialog, idDlgFolderEdit), otherBackups.c_str());
                          headless::ClickButton(dialog, "OK");
                        },
                        [&] {
                          EXPECT_EQ(fmMain->edDBBKFolder->Text(), otherBackups);
                          EXPECT_EQ(projects->FieldByName("BKFOLDER")->AsString(), otherBackups);
                          auto* vi = static_cast<TcxCustomCheckBoxViewInfo*>(fmMain->cbRemote->EditViewInfo());
                          const POINT p = CentreOf(vi->CheckBoxRect);
                          headless::ClickAt(fmMain->cbRemote->Handle(), p.x, p.y);
                        },
                        [&] {
                          // The check box posted the row at once (not committed) and the network fields came.
                          EXPECT_EQ(projects->State(), dsBrowse);
                          EXPECT_EQ(projects->FieldByName("ISREMOTE")->AsString(), "T");
                          EXPECT_EQ(projects->FieldByName("NAME")->AsString(), "Склад");
                          for (TControl* c : std::initializer_list<TControl*>{fmMain->lbServername, fmMain->edServername,
                                                                              fmMain->lbProtocol, fmMain->lbRmPath,
                                                                              fmMain->edRmPath})
                            EXPECT_TRUE(c->Visible()) << c->Name();
                          EXPECT_EQ(fmMain->pnPName->Caption(), "Склад");
                          fmMain->edServername->SetFocus();
                          headless::TypeText("db.example.org");
                          headless::KeyPress(VK_RETURN);
                        },
                        [&] {
                          // The protocol: no choice yet; the keyboard walks the items, each posted at once.
                          TcxDBImageComboBox* protocol = fmMain->cbProtocol;
                          EXPECT_TRUE(protocol->Visible());
                          EXPECT_TRUE(VarIsNull(protocol->EditValue()));
                          const char* const descriptions[] = {"", "Novell SPX", "NetBEUI", "TCP/IP"};
                          ASSERT_EQ(protocol->Properties()->Items()->Count(), 4);
                          for (int32_t i = 0; i < 4; ++i) {
                            TcxImageComboBoxItem* item = protocol->Properties()->Items()->Items(i);
                            EXPECT_EQ(item->Description(), descriptions[i]);
                            EXPECT_EQ(item->Value().AsInteger(), i);
                          }
                          // The description reads from the left although the integer field aligns to the right.
                          EXPECT_EQ(projects->FieldByName("PROTOCOL")->Alignment(), taRightJustify);
                          EXPECT_EQ(protocol->ActiveProperties()->Alignment()->Horz(), taLeftJustify);
                          protocol->SetFocus();
                          for (int32_t i = 0; i < 4 && protocol->ItemIndex() != 3; ++i) headless::KeyPress(VK_DOWN);
                        },
                        [&] {
                          EXPECT_EQ(fmMain->cbProtocol->Text(), "TCP/IP");
                          EXPECT_EQ(projects->State(), dsBrowse);
                          EXPECT_EQ(projects->FieldByName("PROTOCOL")->AsInteger(), 3);
                          Picture(fmMain->Handle(), "app-projects-page.png");
                          // A line of the connection options the service would not take: "Сохранить
                          // изменения" says which one and stores nothing.
                          TypeOptionsLine("useruser_name=SYSDBA");
                          headless::ClickWindow(fmMain->cxButton1->Handle());
                        },
                        [&] {
                          refusal = MessageText();
                          Picture(Active(), "app-projects-options-refused.png");
                          headless::ClickButton(Active(), "OK");
                        },
                        [&] {
                          EXPECT_EQ(projects->State(), dsEdit);
                          EXPECT_EQ(VarToStr(OwnValue("SELECT OPTIONSDB FROM PROJECTS")), "user_name=SYSDBA\r\npassword=plumtrove");
                          // Mended, it is saved.
                          fmMain->cxDBMemo->SetFocus();
                          headless::KeyDown(VK_SHIFT);
                          headless::KeyPress(VK_HOME);
                          headless::KeyUp(VK_SHIFT);
                          headless::KeyPress(VK_BACK);
                          headless::KeyPress(VK_BACK);
                          headless::RunUntilIdle();
                          headless::ClickWindow(fmMain->cxButton1->Handle());
                        },
                        [&] {
                          EXPECT_EQ(projects->State(), dsBrowse);
                          CloseMain();
                        }});
  EXPECT_EQ(refusal, "В поле «Дополнительные настройки» строка 3 «useruser_name=SYSDBA»: неизвестный параметр "
                     "«useruser_name».\r\nДопустимы строки user_name=имя пользователя, password=пароль и "
                     "sql_role_name=роль.\r\nИзменения проекта не сохранены.");
  EXPECT_EQ(VarToStr(OwnValue("SELECT OPTIONSDB FROM PROJECTS")), "user_name=SYSDBA\r\npassword=plumtrove");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(LeftSteps, 0);
  EXPECT_EQ(VarToStr(OwnValue("SELECT NAME FROM PROJECTS")), "Склад");
  EXPECT_EQ(VarToStr(OwnValue("SELECT BKFOLDER FROM PROJECTS")), otherBackups);
  EXPECT_EQ(VarToStr(OwnValue("SELECT ISREMOTE FROM PROJECTS")), "T") << "one character, not padded";
  EXPECT_EQ(VarToStr(OwnValue("SELECT SERVERNAME FROM PROJECTS")), "db.example.org");
  EXPECT_EQ(VarToStr(OwnValue("SELECT PROTOCOL FROM PROJECTS")), "3");

  // The next start reads the saved project back into the editors.
  const int again = Run({[] { Login(""); },
                         [&] {
                           EXPECT_EQ(fmMain->edDBName->Text(), "Склад");
                           EXPECT_EQ(fmMain->edDBBKFolder->Text(), otherBackups);
                           EXPECT_EQ(fmMain->edServername->Text(), "db.example.org");
                           EXPECT_EQ(fmMain->cbRemote->State(), cbsChecked);
                           EXPECT_EQ(fmMain->cbProtocol->Text(), "TCP/IP");
                           EXPECT_EQ(fmMain->cbProtocol->EditValue().AsInteger(), 3);
                           EXPECT_TRUE(fmMain->edDBName->Enabled());
                           CloseMain();
                         }});
  EXPECT_EQ(again, 0);
}

// Two folders side by side whose names differ only by a blank at the end ("X " and "X"), each with a
// database. The program's earlier versions read a text without the blanks it ends in, so a path stored
// with one would make their runs work with the other folder's database. Typed in the database folder and
// in the path on the server, such a path is refused in Russian as the editor hands it over, and nothing
// is stored; typed without the blank, it is stored as typed and the backup takes the database of that
// folder.
TEST_F(Program, APathEndingInABlankIsRefusedBeforeItIsStoredAndTheTwinFolderIsNeverTaken) {
  const String twin = DatabasesFolder + "/X", blank = twin + " ";
  ASSERT_TRUE(ForceDirectories(twin));
  ASSERT_TRUE(ForceDirectories(blank));
  MakeSampleDatabase(twin + "/a.gdb", 30);
  MakeSampleDatabase(blank + "/b.gdb", 20);
  ExecOwn("UPDATE OPTIONS SET EXTENSION = '*.gdb'");
  ExecOwn("INSERT INTO PROJECTS (ID, NAME, BKFOLDER, ISREMOTE, PROTOCOL, SERVERNAME, OPTIONSDB) VALUES (GEN_ID(PROJECTS_ID, "
          "1), 'Склад', '" + BackupsFolder + "', 'T', 3, 'localhost', 'user_name=SYSDBA')");
  TpZAZDataSet* projects = nullptr;
  std::vector<String> refusals;
  // The text typed, then Return, which hands it to the field.
  auto type = [](TcxCustomEdit* editor, const String& text) {
    editor->SetFocus();
    headless::TypeText(text.c_str());
    headless::KeyPress(VK_RETURN);
  };
  auto answer = [&] {
    refusals.push_back(MessageText());
    headless::ClickButton(Active(), "OK");
  };
  auto dropTheBlank = [](TcxCustomEdit* editor) {
    editor->SetFocus();
    headless::KeyPress(VK_END);
    headless::KeyPress(VK_BACK);
    headless::KeyPress(VK_RETURN);
    headless::RunUntilIdle();
  };
  const int code = Run({[] { Login(""); },
                        [&] {
                          ASSERT_EQ(fmMain->VisiblePage(), mpProjects);
                          projects = fmMain->Module()->qProjects;
                          type(fmMain->edDBRSFolder, blank);
                        },
                        answer,
                        [&] {
                          EXPECT_TRUE(projects->FieldByName("RSFOLDER")->IsNull());
                          dropTheBlank(fmMain->edDBRSFolder);
                          EXPECT_EQ(projects->FieldByName("RSFOLDER")->AsString(), twin);
                          // The path on the server of a network project.
                          ASSERT_TRUE(fmMain->edRmPath->Visible());
                          type(fmMain->edRmPath, blank);
                        },
                        answer,
                        [&] {
                          EXPECT_TRUE(projects->FieldByName("RMFOLDER")->IsNull());
                          dropTheBlank(fmMain->edRmPath);
                          projects->FieldByName("ISREMOTE")->SetAsString("F");
                          headless::ClickWindow(fmMain->cxButton1->Handle());
                        },
                        [&] {
                          EXPECT_EQ(projects->State(), dsBrowse);
                          headless::KeyPress(VK_F5);
                        },
                        [&] {
                          fmMain->btBackupAllClick(fmMain->btBackupAll);
                          CloseMain();
                        }});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(LeftSteps, 0);
  const String why = "оканчивается пробелом: прежние версии программы читают текст без пробелов в конце и работали бы "
                     "с другой папкой (без пробела в имени). Уберите пробел в конце пути; папку, имя которой "
                     "оканчивается пробелом, переименуйте.\r\nИзменения проекта не сохранены.";
  EXPECT_EQ(refusals, (std::vector<String>{"Поле «Директория с БД» " + why, "Поле «Путь до БД на сервере» " + why}));
  EXPECT_EQ(VarToStr(OwnValue("SELECT RSFOLDER FROM PROJECTS")), twin);
  EXPECT_EQ(VarToStr(OwnValue("SELECT RMFOLDER FROM PROJECTS")), twin);
  // The backup took the database of the folder typed (a.gdb), and nothing of its twin's (b.gdb).
  std::vector<std::string> backedUp;
  for (const auto& e : std::filesystem::recursive_directory_iterator(BackupsFolder))
    if (e.is_regular_file()) backedUp.push_back(e.path().filename().string());
  EXPECT_EQ(backedUp, std::vector<std::string>{"a.gdb.gbk"});
}

// A folder ending in a blank typed, and "Сохранить изменения" clicked at once: the editor hands the text
// over as the click takes the focus, and the refusal is said once (the click does not hand it over again).
TEST_F(Program, OneClickOfSaveWithAFolderEndingInABlankSaysTheRefusalOnce) {
  AddSampleProject();
  const String blank = DatabasesFolder + "/X ";
  std::vector<String> boxes;
  auto answerAnyBox = [&] {
    if (MessageText() == "(no message box)") return;
    boxes.push_back(MessageText());
    headless::ClickButton(Active(), "OK");
  };
  const int code = Run({[] { Login(""); },
                        [&] {
                          ASSERT_EQ(fmMain->VisiblePage(), mpProjects);
                          fmMain->edDBRSFolder->SetFocus();
                          headless::KeyDown(VK_CONTROL);
                          headless::KeyPress('A');
                          headless::KeyUp(VK_CONTROL);
                          headless::TypeText(blank.c_str());
                          headless::RunUntilIdle();
                          headless::ClickWindow(fmMain->cxButton1->Handle());
                        },
                        answerAnyBox, answerAnyBox, answerAnyBox,
                        [&] {
                          EXPECT_EQ(VarToStr(OwnValue("SELECT RSFOLDER FROM PROJECTS")), DatabasesFolder);
                          // Mended, the next click saves it.
                          fmMain->edDBRSFolder->SetFocus();
                          headless::KeyPress(VK_END);
                          headless::KeyPress(VK_BACK);
                          headless::RunUntilIdle();
                          headless::ClickWindow(fmMain->cxButton1->Handle());
                        },
                        answerAnyBox,
                        [&] {
                          EXPECT_EQ(fmMain->Module()->qProjects->State(), dsBrowse);
                          CloseMain();
                        }});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(LeftSteps, 0);
  ASSERT_EQ(boxes.size(), 1u) << (boxes.size() > 1 ? boxes[1] : String());
  EXPECT_EQ(boxes[0].rfind("Поле «Директория с БД» оканчивается пробелом: ", 0), 0u) << boxes[0];
  EXPECT_EQ(VarToStr(OwnValue("SELECT RSFOLDER FROM PROJECTS")), DatabasesFolder + "/X");
}

// A paste longer than its field can hold goes into the editor whole, and the field's refusal names the
// whole length: the connection options' memo and the name's editor used to keep what fit of the paste (the
// field's size in bytes) and drop the rest without a word.
TEST_F(Program, APasteLongerThanItsFieldIsRefusedWithItsWholeLengthNeverCut) {
  AddSampleProject();
  const String options = "user_name=" + String(100000, 'x');
  const String name(2000, 'N');
  std::vector<String> boxes;
  auto answerAnyBox = [&] {
    if (MessageText() == "(no message box)") return;
    boxes.push_back(MessageText());
    headless::ClickButton(Active(), "OK");
  };
  // The text on the clipboard pasted over the editor's whole text, then "Сохранить изменения".
  auto pasteAndSave = [](TWinControl* editor, const String& text) {
    Clipboard()->SetAsText(text);
    editor->SetFocus();
    headless::KeyDown(VK_CONTROL);
    headless::KeyPress('A');
    headless::KeyPress('V');
    headless::KeyUp(VK_CONTROL);
    headless::RunUntilIdle();
    headless::ClickWindow(fmMain->cxButton1->Handle());
  };
  const int code = Run({[] { Login(""); },
                        [&] {
                          ASSERT_EQ(fmMain->VisiblePage(), mpProjects);
                          pasteAndSave(fmMain->cxDBMemo, options);
                        },
                        answerAnyBox, answerAnyBox,
                        [&] {
                          EXPECT_EQ(Utf8Length(fmMain->cxDBMemo->Text()), Utf8Length(options));
                          pasteAndSave(fmMain->cxDBMemo, "user_name=SYSDBA");
                        },
                        answerAnyBox,
                        [&] { pasteAndSave(fmMain->edDBName, name); },
                        answerAnyBox, answerAnyBox,
                        [&] {
                          EXPECT_EQ(fmMain->edDBName->Text(), name);
                          pasteAndSave(fmMain->edDBName, "Склад");
                        },
                        answerAnyBox,
                        [&] {
                          EXPECT_EQ(fmMain->Module()->qProjects->State(), dsBrowse);
                          Clipboard()->Clear();  // the clipboard's text goes with the case
                          CloseMain();
                        }});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(LeftSteps, 0);
  EXPECT_EQ(boxes, (std::vector<String>{"Поле «Дополнительные настройки» длиннее 512 символов (в нем " +
                                            IntToStr(Utf8Length(options)) + ").\r\nИзменения проекта не сохранены.",
                                        "Поле «Наименование проекта» длиннее 255 символов (в нем 2000).\r\nИзменения проекта "
                                        "не сохранены."}));
  EXPECT_EQ(VarToStr(OwnValue("SELECT OPTIONSDB FROM PROJECTS")), "user_name=SYSDBA");
  EXPECT_EQ(VarToStr(OwnValue("SELECT NAME FROM PROJECTS")), "Склад");
}

// An edit of the project the close cannot save, at the session's end: no one is there to answer a message
// box (a logout waits for the program to end, a lost display shows nothing), so the message is kept for the
// next start and the program ends. A session's end that comes while the close's message waits for an
// answer ends the wait and the program.
TEST_F(Program, AtTheSessionsEndAnEditTheCloseCannotSaveIsKeptForTheNextStartAndTheProgramEnds) {
  AddSampleProject();
  for (const bool boxFirst : {false, true}) {
    SCOPED_TRACE(boxFirst ? "the session ends while the close's message waits" : "the session ends the window");
    std::filesystem::remove_all(StateHome.c_str());
    String shown;
    std::vector<Step> steps{[] { Login(""); },
                            [] {
                              ASSERT_EQ(fmMain->VisiblePage(), mpProjects);
                              // Options the program refuses to store, left in the editor unsaved.
                              TypeOptionsLine("useruser_name=SYSDBA");
                              EXPECT_EQ(fmMain->Module()->qProjects->State(), dsEdit);
                            }};
    if (boxFirst) {
      steps.push_back([] { CloseMain(); });
      steps.push_back([&] {
        shown = MessageText();
        EndProgramForLostDisplay();
      });
    } else {
      steps.push_back([] {
        RequestSessionEnd(SIGTERM);
        CloseMain();
      });
    }
    // A message box that came all the same would wait here for an answer: these answer it, and count it.
    int unanswerable = 0;
    for (int i = 0; i < 2; ++i)
      steps.push_back([&] {
        ++unanswerable;
        headless::ClickButton(Active(), "OK");
      });
    const int code = Run(steps);
    RequestSessionEnd(0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(unanswerable, 0) << "a message box waited for an answer at the session's end";
    EXPECT_EQ(LeftSteps, 2);
    if (boxFirst) {
      EXPECT_NE(shown.find("Изменения проекта не сохранены"), String::npos) << shown;
    }
    EXPECT_EQ(VarToStr(OwnValue("SELECT OPTIONSDB FROM PROJECTS")), "user_name=SYSDBA");
    if (boxFirst) continue;
    // The report with the message is kept, and the next start names it.
    std::vector<std::string> kept;
    std::error_code ec;
    for (std::filesystem::directory_iterator d(std::string(StateHome) + "/vorn", ec), end; !ec && d != end; d.increment(ec))
      if (d->path().extension() == ".txt") kept.push_back(d->path().string());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(FileBytes(kept[0]).find("Изменения проекта не сохранены"), std::string::npos) << FileBytes(kept[0]);
    String told;
    EXPECT_EQ(Run({[] { Login(""); },
                   [&] {
                     told = MessageText();
                     headless::ClickButton(Active(), "OK");
                   },
                   [] { CloseMain(); }}),
              0);
    EXPECT_NE(told.find("отчет о ней сохранен в файле"), String::npos) << told;
  }
}

// The one-character flag of a local project reads "F" from the UTF8 database (not "F" padded to four bytes), so
// the network check box shows it unchecked rather than as an unknown value, and the server fields stay hidden.
TEST_F(Program, ALocalProjectShowsItsNetworkBoxUnchecked) {
  AddSampleProject();
  const int code = Run({[] { Login(""); },
                        [&] {
                          EXPECT_EQ(fmMain->Module()->qProjects->FieldByName("ISREMOTE")->AsString(), "F");
                          EXPECT_EQ(fmMain->cbRemote->State(), cbsUnchecked);
                          EXPECT_FALSE(fmMain->edServername->Visible());
                          EXPECT_FALSE(fmMain->edRmPath->Visible());
                          CloseMain();
                        }});
  EXPECT_EQ(code, 0);
}

// ---- the grids ------------------------------------------------------------------------------------------------------

// The texts of a column down the grid's rows.
std::vector<String> ColumnTexts(TcxGridDBColumn* AColumn) {
  std::vector<String> r;
  TcxCustomDataController* dc = AColumn->GridView()->DataController();
  for (int32_t row = 0; row < dc->GetRowCount(); ++row)
    r.push_back(dc->GetDisplayText(dc->GetRowInfo(row).RecordIndex, AColumn->Index()));
  return r;
}

// Clicks the check box of a file grid's row: the row and the check column take the focus, the pooled check
// box opens for the cell and takes the click.
void ClickCheckOfRow(TcxGridDBColumn* ACheck, int32_t ARow) {
  auto* controller = static_cast<TcxCustomGridTableController*>(ACheck->GridView()->Controller());
  // A click on the cell gives the grid the keyboard first: editors open only there.
  ACheck->GridView()->Site()->SetFocus();
  controller->SetFocusedRecordIndex(ARow);
  ACheck->SetFocused(true);
  controller->EditingController()->ShowEdit(ACheck);
  TcxCustomEdit* edit = controller->EditingController()->Edit();
  ASSERT_NE(edit, nullptr);
  edit->SetBounds(0, 0, 20, 18);
  headless::RunUntilIdle();
  headless::ClickAt(edit->Handle(), 9, 9);
  headless::RunUntilIdle();
}

TEST_F(Program, TheGridsListTheProjectsTheirDatabaseFilesAndTheBackups) {
  AddSampleProject();
  MakeSampleDatabase(DatabasesFolder + "/b.gdb", 5);
  // A name in another encoding shows as the report writes it, not as boxes.
  MakeSampleDatabase(DatabasesFolder + "/c.gdb", 5);
  ASSERT_EQ(::rename((DatabasesFolder + "/c.gdb").c_str(), (DatabasesFolder + "/c\xFF.gdb").c_str()), 0);
  ExecOwn("INSERT INTO PROJECTS (ID, NAME, ISREMOTE) VALUES (GEN_ID(PROJECTS_ID, 1), 'Юг', 'F')");
  std::vector<String> projects, files1, files, backupNames, backupFiles;
  String backupDate;
  bool checkPosted = false;
  int strayBorderPixels = 0;
  const int code = Run({[] { Login(""); },
                        [] { headless::KeyPress(VK_F2); },
                        [&] {
                          projects = ColumnTexts(fmMain->gProjectsTNAME);
                          files1 = ColumnTexts(fmMain->gDbFiles1Tfilename);
                          EXPECT_FALSE(fmMain->gProjectsT->OptionsView()->Header());
                          Picture(fmMain->Handle(), "app-main-projects-grids.png");
                          headless::KeyPress(VK_F5);
                        },
                        [&] {
                          files = ColumnTexts(fmMain->gDbFilesTfilename);
                          EXPECT_EQ(ColumnTexts(fmMain->gBkProjectsTname).size(), 2u);
                          // Check "b.gdb" (the second row by name) and back up the checked files only.
                          ClickCheckOfRow(fmMain->gDbFilesTcheck, 1);
                          TDataSet* list = fmMain->Module()->mdDbFiles;
                          checkPosted = list->State() == dsBrowse;
                          Picture(fmMain->Handle(), "app-main-backup-grids.png");
                          fmMain->btBackupAllClick(fmMain->btBackupSel);
                        },
                        [] { headless::KeyPress(VK_F6); },
                        [&] {
                          backupNames = ColumnTexts(fmMain->gBackupTNAME);
                          if (!ColumnTexts(fmMain->gBackupTBKDATE).empty()) backupDate = ColumnTexts(fmMain->gBackupTBKDATE)[0];
                          backupFiles = ColumnTexts(fmMain->gBkFilesTfilename);
                          // The backup page's box caption sat where this grid's top border is: after the switch
                          // the border is one even line, with nothing of the page shown before.
                          const HWND grid = fmMain->gBackup->Handle();
                          for (int x = 1; x < fmMain->gBackup->ClientWidth() - 1; ++x)
                            if (headless::Pixel(grid, x, 0) != headless::Pixel(grid, 1, 0)) ++strayBorderPixels;
                          Picture(fmMain->Handle(), "app-main-restore-grids.png");
                          CloseMain();
                        }});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(projects.size(), 2u);
  EXPECT_TRUE(std::find(projects.begin(), projects.end(), String("Склад")) != projects.end());
  EXPECT_EQ(files1, (std::vector<String>{"a.gdb", "b.gdb", "c\\xFF.gdb"})) << "sorted by name";
  EXPECT_EQ(files, (std::vector<String>{"a.gdb", "b.gdb", "c\\xFF.gdb"}));
  EXPECT_TRUE(checkPosted) << "the check posts at once";
  EXPECT_EQ(backupNames, (std::vector<String>{"Склад"}));
  ASSERT_EQ(backupDate.size(), 19u) << backupDate;
  EXPECT_EQ(backupDate[2], '.');
  EXPECT_EQ(backupDate[13], ':');
  EXPECT_EQ(backupFiles, (std::vector<String>{"b.gdb.gbk"})) << "only the checked file was backed up";
  EXPECT_EQ(strayBorderPixels, 0) << "the backup page shows through the restore grid's border";
}

TEST_F(Program, ARunTakesTheFilesInTheOrderTheFileGridShowsThem) {
  // Names whose order by bytes differs from their order with letter case ignored, and from the order of
  // the list's own rows.
  for (const char* name : {"a.gdb", "B.gdb", "в.gdb", "Г.gdb"}) MakeSampleDatabase(DatabasesFolder + "/" + name, 5);
  ExecOwn("UPDATE OPTIONS SET EXTENSION = '*.gdb'");
  ExecOwn("INSERT INTO PROJECTS (ID, NAME, RSFOLDER, BKFOLDER, ISREMOTE, OPTIONSDB) VALUES (GEN_ID(PROJECTS_ID, 1), "
          "'Склад', '" + DatabasesFolder + "', '" + BackupsFolder + "', 'F', 'user_name=SYSDBA')");
  std::vector<String> shown, handled;
  const int code = Run({[] { Login(""); },
                        [] { headless::KeyPress(VK_F7); },
                        [&] {
                          shown = ColumnTexts(fmMain->gDbFilesTfilename);
                          fmMain->btValidateFullClick(fmMain->btValidateFull);
                          for (int32_t i = 0; i < fmMain->meReport->Lines()->Count(); ++i) {
                            const String line = fmMain->meReport->Lines()->Strings(i);
                            const String head = "Будет обрабатываться ";
                            if (line.rfind(head, 0) == 0) handled.push_back(ExtractFileName(line.substr(head.size())));
                          }
                          CloseMain();
                        }});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(shown.size(), 4u);
  EXPECT_EQ(handled, shown);
}

// Clicks the header of a grid column where no filter button sits: the grid sorts by the column, the other
// way round when it was sorted by it already.
void ClickHeaderOf(TcxGridDBColumn* AColumn) {
  auto* info = static_cast<TcxGridTableViewInfo*>(AColumn->GridView()->ViewInfo());
  TcxGridHeaderViewInfo* header = info->HeaderViewInfo();
  for (int32_t i = 0; i < header->Count(); ++i) {
    if (header->Items(i)->Column() != AColumn) continue;
    const RECT r = header->Items(i)->Bounds();
    headless::ClickAt(AColumn->GridView()->Site()->Handle(), r.left + 8, (r.top + r.bottom) / 2);
  }
  headless::RunUntilIdle();
}

// The file names of the report's lines that hold `head`, in the report's order; the blanks at the end of
// each line (the server's lines end with one), then `tail`, are cut off first.
std::vector<String> ReportedFiles(const String& head, const String& tail = String()) {
  std::vector<String> names;
  for (int32_t i = 0; i < fmMain->meReport->Lines()->Count(); ++i) {
    String line = fmMain->meReport->Lines()->Strings(i);
    const size_t at = line.find(head);
    if (at == String::npos) continue;
    line = line.substr(at + head.size());
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!tail.empty() && line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
      line.resize(line.size() - tail.size());
    names.push_back(ExtractFileName(line));
  }
  return names;
}

// The user turns the file grids round by a click on their header: the backup and the restore that follow
// take the files in the new order, so their reports read as the grids do.
TEST_F(Program, AfterAHeaderClickTheRunsTakeTheFilesInTheGridsNewOrder) {
  for (const char* name : {"a.gdb", "B.gdb", "в.gdb"}) MakeSampleDatabase(DatabasesFolder + "/" + name, 5);
  ExecOwn("UPDATE OPTIONS SET EXTENSION = '*.gdb'");
  ExecOwn("INSERT INTO PROJECTS (ID, NAME, RSFOLDER, BKFOLDER, ISREMOTE, OPTIONSDB) VALUES (GEN_ID(PROJECTS_ID, 1), "
          "'Склад', '" + DatabasesFolder + "', '" + BackupsFolder + "', 'F', 'user_name=SYSDBA')");
  std::vector<String> firstShown, shownBackup, backedUp, shownRestore, restored;
  TcxDataSortOrder backupOrder = soNone, restoreOrder = soNone;
  const int code = Run({[] { Login(""); },
                        [] { headless::KeyPress(VK_F5); },
                        [&] {
                          firstShown = ColumnTexts(fmMain->gDbFilesTfilename);
                          ClickHeaderOf(fmMain->gDbFilesTfilename);
                          backupOrder = fmMain->gDbFilesTfilename->SortOrder();
                          shownBackup = ColumnTexts(fmMain->gDbFilesTfilename);
                          fmMain->btBackupAllClick(fmMain->btBackupAll);
                          backedUp = ReportedFiles("readied database ", " for backup");
                        },
                        [] { headless::KeyPress(VK_F6); },
                        [&] {
                          ClickHeaderOf(fmMain->gBkFilesTfilename);
                          restoreOrder = fmMain->gBkFilesTfilename->SortOrder();
                          shownRestore = ColumnTexts(fmMain->gBkFilesTfilename);
                          for (int32_t row = 0; row < static_cast<int32_t>(shownRestore.size()); ++row)
                            ClickCheckOfRow(fmMain->gBkFilesTcheck, row);
                          fmMain->btBkResClick(fmMain->btBkRes);
                          restored = ReportedFiles("Файл БД : ");
                          CloseMain();
                        }});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(firstShown, (std::vector<String>{"B.gdb", "a.gdb", "в.gdb"})) << "by name, byte by byte";
  EXPECT_EQ(backupOrder, soDescending);
  EXPECT_EQ(shownBackup, (std::vector<String>{"в.gdb", "a.gdb", "B.gdb"}));
  EXPECT_EQ(backedUp, shownBackup);
  EXPECT_EQ(restoreOrder, soDescending);
  ASSERT_EQ(shownRestore, (std::vector<String>{"в.gdb.gbk", "a.gdb.gbk", "B.gdb.gbk"}));
  EXPECT_EQ(restored, (std::vector<String>{"в.gdb", "a.gdb", "B.gdb"}));
}

// Opens the filter drop-down of a grid column by a click on its header's filter button; the drop-down, or
// null (and a failure) when none opened.
TcxGridFilterPopup* OpenFilterDropDown(TcxGridDBColumn* AColumn) {
  auto* info = static_cast<TcxGridTableViewInfo*>(AColumn->GridView()->ViewInfo());
  TcxGridHeaderViewInfo* header = info->HeaderViewInfo();
  for (int32_t i = 0; i < header->Count(); ++i) {
    if (header->Items(i)->Column() != AColumn || !header->Items(i)->FilterButton()) continue;
    const RECT r = header->Items(i)->FilterButton()->Bounds();
    headless::ClickAt(AColumn->GridView()->Site()->Handle(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    headless::RunUntilIdle();
  }
  auto* controller = static_cast<TcxCustomGridTableController*>(AColumn->GridView()->Controller());
  if (controller->HasFilterPopup() && controller->FilterPopup()->Visible()) return controller->FilterPopup();
  ADD_FAILURE() << "the filter button of " << AColumn->Caption() << " opened no drop-down";
  return nullptr;
}

// Filters a grid column by one of its values: the drop-down opened by its button, the value's line clicked.
void FilterByValue(TcxGridDBColumn* AColumn, const char* AValue) {
  TcxGridFilterPopup* popup = OpenFilterDropDown(AColumn);
  if (!popup) return;
  TStrings* items = popup->ListBox()->Items();
  for (int32_t i = 0; i < items->Count(); ++i) {
    if (items->Strings(i) != AValue) continue;
    TcxCustomInnerListBox* inner = popup->ListBox()->InnerListBox();
    const RECT r = inner->ItemRect(i);
    const POINT p = inner->ClientToScreen(POINT{r.left + 5, (r.top + r.bottom) / 2});
    headless::Click(p.x, p.y);
    headless::RunUntilIdle();
    return;
  }
  ADD_FAILURE() << "no line " << AValue << " in the drop-down of " << AColumn->Caption();
}

// Checks the file of that name in a file grid (ClickCheckOfRow on the row that shows it).
void CheckFileOf(TcxGridDBColumn* ACheck, TcxGridDBColumn* ANames, const char* AName) {
  TcxCustomDataController* dc = ANames->GridView()->DataController();
  for (int32_t row = 0; row < dc->GetRowCount(); ++row)
    if (VarToStr(dc->GetValue(dc->GetRowInfo(row).RecordIndex, ANames->Index())) == AName) return ClickCheckOfRow(ACheck, row);
  ADD_FAILURE() << "no file " << AName << " shown";
}

// The backup files under the backup root, by name.
std::vector<String> BackupFilesUnder(const String& root) {
  std::vector<String> names;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator e(root.c_str(), ec), end; !ec && e != end; e.increment(ec))
    if (e->path().extension() == ".gbk") names.push_back(e->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A filter chosen in a file grid's drop-down hides rows of the list, not of the runs: each run takes the
// checked files (every file for "all") the grid hides too, as it walks the list itself. Before it does,
// it asks with the number of files it takes and the names the filter hides; "Нет" runs nothing. A run that
// takes nothing hidden asks nothing.
TEST_F(Program, ARunTakesTheCheckedFilesAFilterHidesOnceAskedWithTheirCount) {
  for (const char* name : {"a.gdb", "b.gdb", "c.gdb"}) MakeSampleDatabase(DatabasesFolder + "/" + name, 5);
  ExecOwn("UPDATE OPTIONS SET EXTENSION = '*.gdb'");
  ExecOwn("INSERT INTO PROJECTS (ID, NAME, RSFOLDER, BKFOLDER, ISREMOTE, OPTIONSDB) VALUES (GEN_ID(PROJECTS_ID, 1), "
          "'Склад', '" + DatabasesFolder + "', '" + BackupsFolder + "', 'F', 'user_name=SYSDBA')");
  std::vector<String> questions;
  auto answer = [&questions](const char* button) {
    return [&questions, button] {
      const String text = MessageText();
      if (text.find("Продолжить?") == String::npos) {
        ADD_FAILURE() << "no question of the run but: " << text;
        if (!headless::ClickButton(Active(), "OK")) headless::ClickButton(Active(), "Нет");
        return;
      }
      questions.push_back(text);
      headless::ClickButton(Active(), button);
    };
  };
  // The files a run handled since the mark.
  size_t mark = 0;
  auto since = [&mark](const String& head) {
    const std::vector<String> all = ReportedFiles(head);
    return std::vector<String>(all.begin() + static_cast<ptrdiff_t>(std::min(mark, all.size())), all.end());
  };
  std::vector<String> shownBackup, afterNo, afterYes, validated, restoredShown, restored;
  int32_t reportBeforeRepair = 0, reportAfterRepair = 0;
  size_t questionsBeforeShown = 0;
  const int code = Run({[] { Login(""); },
                        [] { headless::KeyPress(VK_F5); },
                        [&] {
                          CheckFileOf(fmMain->gDbFilesTcheck, fmMain->gDbFilesTfilename, "b.gdb");
                          CheckFileOf(fmMain->gDbFilesTcheck, fmMain->gDbFilesTfilename, "c.gdb");
                          FilterByValue(fmMain->gDbFilesTfilename, "a.gdb");
                          shownBackup = ColumnTexts(fmMain->gDbFilesTfilename);
                          fmMain->btBackupAllClick(fmMain->btBackupSel);
                        },
                        answer("Нет"),
                        [&] {
                          afterNo = BackupFilesUnder(BackupsFolder);
                          fmMain->btBackupAllClick(fmMain->btBackupSel);
                        },
                        answer("Да"),
                        [&] {
                          afterYes = BackupFilesUnder(BackupsFolder);
                          // The validation runs take the same list (which a page command would fill anew,
                          // unchecked), shown by the same grid, filtered still.
                          reportBeforeRepair = fmMain->meReport->Lines()->Count();
                          fmMain->btValidateFullClick(fmMain->cxButton4);
                        },
                        answer("Нет"),
                        [&] {
                          reportAfterRepair = fmMain->meReport->Lines()->Count();
                          mark = ReportedFiles("Будет обрабатываться ").size();
                          fmMain->btValidateFullClick(fmMain->btValidateFull);
                        },
                        answer("Да"),
                        [&] {
                          validated = since("Будет обрабатываться ");
                          headless::KeyPress(VK_F6);
                        },
                        [&] {
                          // The filter hides files, but none the run takes: nothing to ask.
                          CheckFileOf(fmMain->gBkFilesTcheck, fmMain->gBkFilesTfilename, "b.gdb.gbk");
                          FilterByValue(fmMain->gBkFilesTfilename, "b.gdb.gbk");
                          questionsBeforeShown = questions.size();
                          mark = ReportedFiles("Файл БД : ").size();
                          fmMain->btBkResClick(fmMain->btBkRes);
                          restoredShown = since("Файл БД : ");
                          headless::KeyPress(VK_F6);
                        },
                        [&] {
                          // The list is filled anew, unchecked; the grid keeps its filter.
                          FilterByValue(fmMain->gBkFilesTfilename, "(Все)");
                          CheckFileOf(fmMain->gBkFilesTcheck, fmMain->gBkFilesTfilename, "b.gdb.gbk");
                          CheckFileOf(fmMain->gBkFilesTcheck, fmMain->gBkFilesTfilename, "c.gdb.gbk");
                          FilterByValue(fmMain->gBkFilesTfilename, "b.gdb.gbk");
                          mark = ReportedFiles("Файл БД : ").size();
                          fmMain->btBkResClick(fmMain->btBkRes);
                        },
                        answer("Да"),
                        [&] {
                          restored = since("Файл БД : ");
                          CloseMain();
                        }});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(LeftSteps, 0);
  EXPECT_EQ(shownBackup, std::vector<String>{"a.gdb"});
  ASSERT_EQ(questions.size(), 5u);
  const String backupQuestion =
      "Будет производиться резервирование БД: 2.\r\nФильтр списка файлов скрывает из них 2:\r\nb.gdb\r\nc.gdb\r\n"
      "Продолжить?";
  EXPECT_EQ(questions[0], backupQuestion);
  EXPECT_TRUE(afterNo.empty()) << "\"Нет\" backed up nothing";
  EXPECT_EQ(questions[1], backupQuestion);
  EXPECT_EQ(afterYes, (std::vector<String>{"b.gdb.gbk", "c.gdb.gbk"}));
  EXPECT_EQ(questions[2],
            "Будет производиться исправление БД: 2.\r\nФильтр списка файлов скрывает из них 2:\r\nb.gdb\r\nc.gdb\r\n"
            "Продолжить?");
  EXPECT_EQ(reportAfterRepair, reportBeforeRepair) << "\"Нет\" wrote nothing into the report";
  EXPECT_EQ(questions[3],
            "Будет производиться проверка БД: 3.\r\nФильтр списка файлов скрывает из них 2:\r\nb.gdb\r\nc.gdb\r\n"
            "Продолжить?");
  EXPECT_EQ(validated, (std::vector<String>{"a.gdb", "b.gdb", "c.gdb"}));
  EXPECT_EQ(questionsBeforeShown, 4u);
  EXPECT_EQ(restoredShown, std::vector<String>{"b.gdb"});
  EXPECT_EQ(questions[4],
            "Будет производиться восстановление БД: 2.\r\nФильтр списка файлов скрывает из них 1:\r\nc.gdb.gbk\r\n"
            "Продолжить?");
  EXPECT_EQ(restored, (std::vector<String>{"b.gdb", "c.gdb"}));
}

// The question before a run that takes what a filter hides: the run's opening words with the number of
// files, the hidden backup a restore takes them from, and at most three hidden names (as the program shows
// a name: a byte outside UTF-8 escaped, a line break written out) with the number of the rest.
TEST(FilterHiddenRunQuestion, SaysTheCountAndAFewOfTheHiddenNames) {
  struct Case {
    TRunKind Kind;
    size_t Files;
    std::vector<String> Hidden;
    String BackupDate;
    String Expected;
  };
  const Case cases[] = {
      {rkBackup, 7, {"a.gdb", "b.gdb", "c.gdb", "d.gdb", "e.gdb"}, "",
       "Будет производиться резервирование БД: 7.\r\nФильтр списка файлов скрывает из них 5:\r\na.gdb\r\nb.gdb\r\n"
       "c.gdb\r\n…и еще 2\r\nПродолжить?"},
      {rkValidation, 1, {"x\xFF\ny.gdb"}, "",
       "Будет производиться проверка БД: 1.\r\nФильтр списка файлов скрывает из них 1:\r\nx\\xFF\\x0Ay.gdb\r\nПродолжить?"},
      {rkRepair, 3, {"c.gdb", "d.gdb", "e.gdb"}, "",
       "Будет производиться исправление БД: 3.\r\nФильтр списка файлов скрывает из них 3:\r\nc.gdb\r\nd.gdb\r\ne.gdb\r\n"
       "Продолжить?"},
      {rkRestore, 2, {}, "01.12.2026 10:00:00",
       "Будет производиться восстановление БД: 2.\r\nРезервную копию БД от 01.12.2026 10:00:00, из которой будет "
       "производиться восстановление, скрывает фильтр списка резервных копий.\r\nПродолжить?"},
  };
  for (const Case& c : cases) EXPECT_EQ(FilterHiddenRunQuestion(c.Kind, c.Files, c.Hidden, c.BackupDate), c.Expected);
}

// Every run shows the report page from the page it was started on, and the page bar follows: "Отчет" is
// the button down, not the run's own page, after a backup, a validation, a repair and a restore alike. The
// next start opens the report page the same way.
TEST_F(Program, EveryRunLightsTheReportButtonOfThePageBar) {
  AddSampleProject();
  String report;
  std::vector<std::pair<TMainPage, String>> seen;
  auto note = [&] { seen.emplace_back(fmMain->VisiblePage(), DownPage()); };
  const int code = Run({[] { Login(""); },
                        [] { headless::KeyPress(VK_F5); },
                        [&] {
                          note();
                          fmMain->btBackupAllClick(fmMain->btBackupAll);
                          note();
                          headless::KeyPress(VK_F7);
                        },
                        [&] {
                          note();
                          fmMain->btValidateFullClick(fmMain->btValidateFull);
                          note();
                          headless::KeyPress(VK_F7);
                        },
                        [&] {
                          ClickCheckOfRow(fmMain->gDbFilesTcheck, 0);
                          fmMain->btValidateFullClick(fmMain->cxButton4);
                          note();
                          headless::KeyPress(VK_F6);
                        },
                        [&] {
                          note();
                          ClickCheckOfRow(fmMain->gBkFilesTcheck, 0);
                          fmMain->btBkResClick(fmMain->btBkRes);
                          note();
                          report = fmMain->meReport->Lines()->Text();
                          CloseMain();
                        }});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(LeftSteps, 0);
  for (const char* done : {"Резервирование успешно завершено!", "Проверка завершена!", "Исправление завершено!",
                           "Восстановление успешно завершено!"})
    EXPECT_NE(report.find(done), String::npos) << done << "\n" << report;
  const std::vector<std::pair<TMainPage, String>> expected{
      {mpBackup, "00100"}, {mpReport, "00001"},   // backup
      {mpBackup, "01000"}, {mpReport, "00001"},   // validation
      {mpReport, "00001"},                        // repair
      {mpRestore, "00010"}, {mpReport, "00001"},  // restore
  };
  EXPECT_EQ(seen, expected);
  const int second = Run({[] { Login(""); },
                          [&] {
                            note();
                            CloseMain();
                          }});
  EXPECT_EQ(second, 0);
  EXPECT_EQ(seen.back(), (std::pair<TMainPage, String>{mpReport, "00001"}));
  EXPECT_EQ(OwnValue("SELECT COUNT(*) FROM BACKUPS").AsInteger(), 1);
}

TEST_F(Program, TheBackupPageShowsTheDatabaseFolderOfTheCurrentProject) {
  AddSampleProject();
  const String otherFolder = Root.File("другие базы");
  ForceDirectories(otherFolder);
  ExecOwn("INSERT INTO PROJECTS (ID, NAME, RSFOLDER, ISREMOTE) VALUES (GEN_ID(PROJECTS_ID, 1), 'Юг', '" + otherFolder +
          "', 'F')");
  String caption, first, firstField, second, secondField;
  bool aligned = false;
  const int code = Run({[] { Login(""); },
                        [] { headless::KeyPress(VK_F5); },
                        [&] {
                          TDataSet* projects = fmMain->Module()->qProjects;
                          caption = fmMain->gbBkDBPath->Caption();
                          first = fmMain->lbBkDBPath->Caption();
                          firstField = projects->FieldByName("RSFOLDER")->AsString();
                          // The box sits under both lists, inside the page's frame.
                          aligned = fmMain->gbBkDBPath->Top() >= fmMain->pnDbFiles->Top() + fmMain->pnDbFiles->Height() &&
                                    fmMain->gbBkDBPath->Top() + fmMain->gbBkDBPath->Height() <= fmMain->pcBkVal->Top() &&
                                    fmMain->lbBkDBPath->Parent() == fmMain->gbBkDBPath;
                          Picture(fmMain->Handle(), "app-backup-db-path.png");
                          projects->Next();
                          if (projects->Eof()) projects->First();
                        },
                        [&] {
                          second = fmMain->lbBkDBPath->Caption();
                          secondField = fmMain->Module()->qProjects->FieldByName("RSFOLDER")->AsString();
                          CloseMain();
                        }});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(caption, " Путь до БД ");
  EXPECT_TRUE(aligned);
  EXPECT_EQ(first, firstField);
  EXPECT_EQ(second, secondField);
  EXPECT_NE(first, second) << "the label follows the current project";
  EXPECT_TRUE((first == DatabasesFolder && second == otherFolder) || (first == otherFolder && second == DatabasesFolder))
      << first << " / " << second;
}

TEST_F(Program, TheRestorePageShowsTheFoldersOfTheChosenBackup) {
  AddSampleProject();
  ExecOwn("INSERT INTO BACKUPS (ID, BKDATE, IDPROJECT) VALUES (GEN_ID(BACKUPS_ID, 1), '2026-12-11 10:20:30', "
          "(SELECT MIN(ID) FROM PROJECTS))");
  String caption, titles, backupFolder, restoreFolder;
  const int code = Run({[] { Login(""); },
                        [] { headless::KeyPress(VK_F6); },
                        [&] {
                          caption = fmMain->gbBkCurrent->Caption();
                          titles = fmMain->lbBackupBkFolderTitle->Caption() + "|" + fmMain->lbBackupRsFolderTitle->Caption();
                          backupFolder = fmMain->lbBackupBkFolder->Caption();
                          restoreFolder = fmMain->lbBackupRsFolder->Caption();
                          Picture(fmMain->Handle(), "app-restore-folders.png");
                          CloseMain();
                        }});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(caption, " Текущие файлы базы данных и файла восстановления ");
  EXPECT_EQ(titles, "Директория с архивными копиями БД:|Директория для восстановления БД:");
  EXPECT_EQ(backupFolder, BackupsFolder);
  EXPECT_EQ(restoreFolder, DatabasesFolder);
}


// ---- what the pages show -------------------------------------------------------------------------------------------

// A colour of the window system as a pixel reads (0x00RRGGBB).
uint32_t PixelOf(TColor color) {
  const COLORREF c = ColorToRGB(color);
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The cell of a grid row in its site's client coordinates (empty when the row is not shown).
RECT CellRect(TcxGridDBColumn* AColumn, int32_t ARow) {
  auto* info = static_cast<TcxCustomGridTableViewInfo*>(AColumn->GridView()->ViewInfo());
  TcxCustomGridRecordViewInfo* record = ARow >= 0 ? info->RecordsViewInfo()->Items(ARow) : nullptr;
  TcxCustomGridCellViewInfo* cell = record ? record->GetCellViewInfoByItem(AColumn) : nullptr;
  return cell ? cell->Bounds() : RECT{};
}

// The row of a grid whose cell in the column shows the text.
int32_t GridRowOf(TcxGridDBColumn* AColumn, const String& AText) {
  const std::vector<String> texts = ColumnTexts(AColumn);
  const auto it = std::find(texts.begin(), texts.end(), AText);
  return it == texts.end() ? -1 : static_cast<int32_t>(it - texts.begin());
}

// The pixel near the right end of a row's cell, away from its text.
uint32_t RowPixel(TcxGridDBColumn* AColumn, const String& AText) {
  headless::RunUntilIdle();
  const RECT r = CellRect(AColumn, GridRowOf(AColumn, AText));
  if (IsRectEmpty(&r)) {
    ADD_FAILURE() << "no row " << AText;
    return 0;
  }
  return headless::Pixel(AColumn->GridView()->Site()->Handle(), r.right - 4, r.top + 3);
}

void ClickRow(TcxGridDBColumn* AColumn, const String& AText) {
  const RECT r = CellRect(AColumn, GridRowOf(AColumn, AText));
  ASSERT_FALSE(IsRectEmpty(&r)) << AText;
  headless::ClickAt(AColumn->GridView()->Site()->Handle(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  headless::AdvanceClock(1000);  // no double click with the next one
  headless::RunUntilIdle();
}

// The current project (and the chosen backup) shows in every list that picks it: in the inactive colour
// while the list has no focus, in the selection colour once it has, right after a click; the other rows as
// content.
TEST_F(Program, TheCurrentProjectIsHighlightedInTheListsThatPickIt) {
  AddSampleProject();
  const String otherFolder = Root.File("другие базы");
  ForceDirectories(otherFolder);
  ExecOwn("INSERT INTO PROJECTS (ID, NAME, RSFOLDER, BKFOLDER, ISREMOTE) VALUES (GEN_ID(PROJECTS_ID, 1), 'Юг', '" +
          otherFolder + "', '" + BackupsFolder + "', 'F')");
  ExecOwn("INSERT INTO BACKUPS (ID, BKDATE, IDPROJECT) SELECT GEN_ID(BACKUPS_ID, 1), '2026-12-11 10:20:30', ID FROM PROJECTS "
          "WHERE NAME = 'Склад'");
  ExecOwn("INSERT INTO BACKUPS (ID, BKDATE, IDPROJECT) SELECT GEN_ID(BACKUPS_ID, 1), '2026-12-10 10:20:30', ID FROM PROJECTS "
          "WHERE NAME = 'Юг'");
  struct Case {
    int key;
    const char* page;
    TcxGridDBColumn* TfmMain::*column;
    TcxGrid* TfmMain::*otherGrid;  // takes the focus away
    const char* first;              // current when the page opens
    const char* second;
  };
  const Case cases[] = {{VK_F5, "backup", &TfmMain::gBkProjectsTname, &TfmMain::gDbFiles, "Склад", "Юг"},
                        {VK_F7, "validation", &TfmMain::gBkProjectsTname, &TfmMain::gDbFiles, "Склад", "Юг"},
                        {VK_F6, "restore", &TfmMain::gBackupTNAME, &TfmMain::gBkFiles, "Склад", "Юг"}};
  std::vector<Step> steps{[] { Login(""); }};
  for (const Case& c : cases)
    steps.push_back([&, c] {
      SCOPED_TRACE(c.page);
      // The system's colours, once the window system is up.
      const uint32_t selection = PixelOf(clHighlight), inactive = PixelOf(clBtnFace), content = PixelOf(clWindow);
      headless::KeyPress(c.key);
      headless::RunUntilIdle();
      TcxGridDBColumn* column = fmMain->*c.column;
      // The page's first control may have taken the focus: the current row shows as the list's focus says.
      const bool focusedAtOnce = column->GridView()->Site()->Focused();
      EXPECT_EQ(RowPixel(column, c.first), focusedAtOnce ? selection : inactive) << "the current row as the page opens";
      EXPECT_EQ(RowPixel(column, c.second), content);
      ClickRow(column, c.second);
      EXPECT_TRUE(column->GridView()->Site()->Focused());
      EXPECT_EQ(RowPixel(column, c.second), selection) << "right after the click";
      EXPECT_EQ(RowPixel(column, c.first), content);
      Picture(fmMain->Handle(), (std::string("app-current-row-") + c.page + ".png").c_str());
      TcxGrid* other = fmMain->*c.otherGrid;
      headless::ClickAt(other->Handle(), other->Width() / 2, other->Height() - 4);
      headless::RunUntilIdle();
      EXPECT_FALSE(column->GridView()->Site()->Focused());
      EXPECT_EQ(RowPixel(column, c.second), inactive) << "after the focus left the list";
      // Back to the first one for the next page.
      ClickRow(column, c.first);
    });
  steps.push_back([] { CloseMain(); });
  EXPECT_EQ(Run(steps), 0);
  EXPECT_EQ(LeftSteps, 0);
}

// A control's rectangle in the main window's client coordinates.
RECT FormRect(TControl* AControl) {
  RECT r{0, 0, AControl->Width(), AControl->Height()};
  const POINT p = fmMain->ScreenToClient(AControl->ClientToScreen(POINT{0, 0}));
  OffsetRect(&r, p.x, p.y);
  return r;
}

// Grown by 300 x 200 pixels, every page keeps its layout: the lists and the report follow the window's
// size, the buttons keep their corner, the rest stays where it was.
TEST_F(Program, ThePagesFollowTheWindowsSize) {
  AddSampleProject();
  constexpr int dx = 300, dy = 200;  // within the test's screen
  struct Case {
    int key;  // the page command
    const char* control;
    int left, top, right, bottom;  // how far each edge moves, in units of the growth
  };
  const Case cases[] = {
      {VK_F2, "pnProjectsList", 0, 0, 0, 1},    {VK_F2, "btProjectAdd", 0, 1, 0, 1},
      {VK_F2, "btProjectDel", 0, 1, 0, 1},      {VK_F2, "pnPName", 0, 0, 1, 0},
      {VK_F2, "pnProjectEditors", 0, 0, 1, 0},  {VK_F2, "edDBName", 0, 0, 1, 0},
      {VK_F2, "cxDBMemo", 0, 0, 1, 0},          {VK_F2, "lbOptions", 0, 0, 0, 0},
      {VK_F2, "pnProjectFiles", 0, 0, 1, 1},    {VK_F2, "cxButton1", 1, 1, 1, 1},
      {VK_F5, "gbBackup", 0, 0, 1, 1},          {VK_F5, "pnBkProjects", 0, 0, 0, 1},
      {VK_F5, "pnDbFiles", 0, 0, 1, 1},         {VK_F5, "gbBkDBPath", 0, 1, 1, 1},
      {VK_F5, "lbBkDBPath", 0, 1, 1, 1},        {VK_F5, "btBackupAll", 0, 1, 0, 1},
      {VK_F5, "btBackupSel", 0, 1, 0, 1},       {VK_F7, "cxButton4", 0, 1, 0, 1},
      {VK_F6, "gbRestore", 0, 0, 1, 1},         {VK_F6, "pnBackups", 0, 0, 0, 1},
      {VK_F6, "pnBkFiles", 0, 0, 1, 1},         {VK_F6, "gbBkCurrent", 0, 1, 1, 1},
      {VK_F6, "lbBackupRsFolder", 0, 1, 1, 1},  {VK_F6, "btBkRes", 0, 1, 0, 1},
      {VK_F6, "btBkDel", 0, 1, 0, 1},           {VK_F2, "pcAll", 0, 0, 1, 1},
  };
  std::vector<RECT> before, after;
  auto measure = [&](std::vector<RECT>& into) {
    for (const Case& c : cases) {
      headless::KeyPress(c.key);
      headless::RunUntilIdle();
      auto* control = dynamic_cast<TControl*>(fmMain->FindComponent(c.control));
      EXPECT_NE(control, nullptr) << c.control;
      into.push_back(control ? FormRect(control) : RECT{});
    }
  };
  const int code = Run({[] { Login(""); },
                        [&] {
                          EXPECT_EQ(fmMain->ClientWidth(), 640);
                          EXPECT_EQ(fmMain->ClientHeight(), 480);
                          measure(before);
                          fmMain->SetBounds(0, 0, fmMain->Width() + dx, fmMain->Height() + dy);
                          headless::RunUntilIdle();
                          measure(after);
                          headless::KeyPress(VK_F5);
                          headless::RunUntilIdle();
                          Picture(fmMain->Handle(), "app-backup-page-grown.png");
                          CloseMain();
                        }});
  EXPECT_EQ(code, 0);
  ASSERT_EQ(after.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(after[i].left - before[i].left, c.left * dx) << c.control;
    EXPECT_EQ(after[i].top - before[i].top, c.top * dy) << c.control;
    EXPECT_EQ(after[i].right - before[i].right, c.right * dx) << c.control;
    EXPECT_EQ(after[i].bottom - before[i].bottom, c.bottom * dy) << c.control;
  }
}

// A long project name: the title band over the editors shows the name's start and ends it in an ellipsis
// (centred, it lost both ends), and the name's field, scrolled to the name's end, shows the name from its
// start once the window is wide enough for all of it.
TEST_F(Program, ALongProjectNameShowsItsStartInTheTitleAndInAWiderField) {
  const String name = "Длинный путь: архив отдела учёта предприятия за много лет работы";
  ExecOwn("INSERT INTO PROJECTS (ID, NAME, ISREMOTE, OPTIONSDB) VALUES (GEN_ID(PROJECTS_ID, 1), '" + name +
          "', 'F', 'user_name=SYSDBA')");
  String caption;
  bool inked = false, startShown = false;
  LRESULT scrolled = -1, grown = -1;
  const int code = Run({[] { Login(""); },
                        [&] {
                          ASSERT_EQ(fmMain->VisiblePage(), mpProjects);
                          TPanel* title = fmMain->pnPName;
                          caption = title->Caption();
                          // The band's left half as shown, and as shown by a band that puts its caption at
                          // the left: the same when the caption keeps its start.
                          auto leftHalf = [&] {
                            std::vector<uint32_t> px;
                            for (int y = 1; y < title->Height() - 1; ++y)
                              for (int x = 1; x < title->Width() / 2; ++x) px.push_back(headless::Pixel(title->Handle(), x, y));
                            return px;
                          };
                          const std::vector<uint32_t> shown = leftHalf();
                          inked = std::count(shown.begin(), shown.end(), PixelOf(title->Color())) < static_cast<long>(shown.size());
                          title->SetAlignment(taLeftJustify);
                          headless::RunUntilIdle();
                          startShown = leftHalf() == shown;
                          title->SetAlignment(taCenter);
                          fmMain->edDBName->SetFocus();
                          headless::RunUntilIdle();
                          headless::KeyPress(VK_END);
                          headless::RunUntilIdle();
                          HWND field = fmMain->edDBName->InnerControl()->Handle();
                          scrolled = SendMessage(field, EM_GETFIRSTVISIBLELINE, 0, 0);
                          fmMain->SetBounds(0, 0, fmMain->Width() + 340, fmMain->Height());
                          headless::RunUntilIdle();
                          grown = SendMessage(field, EM_GETFIRSTVISIBLELINE, 0, 0);
                          Picture(fmMain->Handle(), "app-projects-long-name.png");
                          CloseMain();
                        }});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(caption, name);  // the caption is the name; only its painting is shortened
  EXPECT_TRUE(inked) << "the band shows no caption";
  EXPECT_TRUE(startShown) << "the band does not show the name's start";
  EXPECT_GT(scrolled, 0) << "the name fits the narrow field: the case shows nothing";
  EXPECT_EQ(grown, 0) << "the wider field keeps the name's start hidden";
}

// The pixels of a control and what lies on it.
std::vector<uint32_t> ControlPixels(TControl* AControl) {
  headless::RunUntilIdle();
  std::vector<uint32_t> px;
  auto* win = dynamic_cast<TWinControl*>(AControl);
  if (!win) return px;
  for (int y = 0; y < AControl->Height(); ++y)
    for (int x = 0; x < AControl->Width(); ++x) px.push_back(headless::Pixel(win->Handle(), x, y));
  return px;
}

// Tab walks the controls of each page; each one that takes the focus shows it (its pixels change), and
// nothing is a stop that shows no focus (page controls without tabs, boxes, labels).
TEST_F(Program, EveryTabStopOfThePagesShowsItsFocus) {
  AddSampleProject();
  AddSampleBackup();
  struct Case {
    int key;
    const char* page;
    const char* start;  // focused first
    std::vector<const char*> stops;  // in Tab order, from the start; then the start again
  };
  const std::vector<Case> cases = {
      {VK_F2, "projects", "btProjectAdd", {"btProjectAdd", "btProjectDel", "edDBName", "edDBRSFolder", "edDBBKFolder",
                                           "cxDBMemo", "cbRemote", "gDbFiles1", "cxButton1", "gProjects"}},
      {VK_F5, "backup", "btBackupAll", {"btBackupAll", "btBackupSel", "gBkProjects", "gDbFiles"}},
      {VK_F7, "validation", "btValidateFull", {"btValidateFull", "btValidateSel", "cxButton4", "gBkProjects", "gDbFiles"}},
      {VK_F6, "restore", "btBkRes", {"btBkRes", "btBkDel", "gBackup", "gBkFiles"}},
      {0, "report", "btSaveReport", {"btSaveReport", "meReport"}},
  };
  // The control that has the focus, named by the page's control it lies in.
  auto focusedName = [] {
    TWinControl* c = Screen->ActiveControl();
    for (; c; c = c->Parent())
      for (const char* n : {"gProjects", "btProjectAdd", "btProjectDel", "edDBName", "edDBRSFolder", "edDBBKFolder",
                            "cxDBMemo", "cbRemote", "gDbFiles1", "cxButton1", "btBackupAll", "btBackupSel", "btValidateFull", "btValidateSel", "cxButton4", "btBkRes",
                            "btBkDel", "btSaveReport", "meReport", "gBkProjects", "gDbFiles", "gBackup", "gBkFiles"})
        if (c->Name() == n) return String(n);
    return String(Screen->ActiveControl() ? Screen->ActiveControl()->ClassName() + String(" ") + Screen->ActiveControl()->Name()
                                          : String("nothing"));
  };
  std::vector<std::vector<String>> walked(cases.size());
  std::vector<std::vector<String>> invisible(cases.size());
  const int code = Run({[] { Login(""); },
                        [&] {
                          for (size_t i = 0; i < cases.size(); ++i) {
                            const Case& c = cases[i];
                            if (c.key)
                              headless::KeyPress(c.key);
                            else
                              fmMain->bbReportClick(fmMain->bbReport);
                            headless::RunUntilIdle();
                            if (auto* start = dynamic_cast<TWinControl*>(fmMain->FindComponent(c.start))) start->SetFocus();
                            headless::RunUntilIdle();
                            // Around the page until the focus is back at the start (or clearly lost).
                            for (size_t step = 0; step < 12; ++step) {
                              const String name = focusedName();
                              walked[i].push_back(name);
                              if (step > 0 && name == c.start) break;
                              auto* control = dynamic_cast<TWinControl*>(fmMain->FindComponent(name));
                              const std::vector<uint32_t> focused = control ? ControlPixels(control) : std::vector<uint32_t>{};
                              headless::KeyPress(VK_TAB);
                              Application->ProcessMessages();  // the form's dialog keys
                              // A memo shows its focus by its caret alone, which this backend does not draw.
                              if (control && !dynamic_cast<TcxMemo*>(control) && focusedName() != name &&
                                  ControlPixels(control) == focused) {
                                invisible[i].push_back(name);
                                Picture(fmMain->Handle(), ("app-tab-no-focus-" + name + ".png").c_str());
                              }
                            }
                          }
                          CloseMain();
                        }});
  EXPECT_EQ(code, 0);
  for (size_t i = 0; i < cases.size(); ++i) {
    std::vector<String> expected(cases[i].stops.begin(), cases[i].stops.end());
    expected.push_back(cases[i].stops.front());
    EXPECT_EQ(walked[i], expected) << cases[i].page;
    EXPECT_TRUE(invisible[i].empty()) << cases[i].page << ": " << invisible[i].front();
  }
}

// A project whose folder holds no database: its empty file list is a Tab stop like the others and shows its
// focus (a dotted frame just inside the list's rows area), which goes again with the next Tab.
TEST_F(Program, AnEmptyFileListShowsItsFocusWhenTabbedTo) {
  ExecOwn("UPDATE OPTIONS SET EXTENSION = '*.gdb'");
  ExecOwn("INSERT INTO PROJECTS (ID, NAME, RSFOLDER, BKFOLDER, ISREMOTE, OPTIONSDB) VALUES (GEN_ID(PROJECTS_ID, 1), "
          "'Пусто', '" + DatabasesFolder + "', '" + BackupsFolder + "', 'F', 'user_name=SYSDBA')");
  int records = -1;
  bool reached = false, left = false;
  std::vector<uint32_t> before, focused, after;
  RECT frame{};
  int gridWidth = 1;
  const int code = Run({[] { Login(""); },
                        [&] {
                          headless::KeyPress(VK_F2);
                          headless::RunUntilIdle();
                          records = fmMain->gDbFiles1T->DataController()->GetRecordCount();
                          fmMain->cbRemote->SetFocus();
                          headless::RunUntilIdle();
                          gridWidth = fmMain->gDbFiles1->Width();
                          before = ControlPixels(fmMain->gDbFiles1);
                          headless::KeyPress(VK_TAB);
                          Application->ProcessMessages();  // the form's dialog keys
                          reached = fmMain->gDbFiles1->HasFocus();
                          focused = ControlPixels(fmMain->gDbFiles1);
                          // The frame in the grid's own coordinates.
                          auto* info = static_cast<TcxGridTableViewInfo*>(fmMain->gDbFiles1T->ViewInfo());
                          frame = info->RowsClientBounds();
                          InflateRect(&frame, -1, -1);
                          const POINT site = fmMain->gDbFiles1T->Site()->ClientToScreen(POINT{0, 0});
                          const POINT grid = fmMain->gDbFiles1->ClientToScreen(POINT{0, 0});
                          OffsetRect(&frame, site.x - grid.x, site.y - grid.y);
                          headless::KeyPress(VK_TAB);
                          Application->ProcessMessages();
                          left = !fmMain->gDbFiles1->HasFocus();
                          after = ControlPixels(fmMain->gDbFiles1);
                          Picture(fmMain->Handle(), "app-projects-empty-file-list-tabbed.png");
                          CloseMain();
                        }});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(records, 0);
  EXPECT_TRUE(reached);
  EXPECT_TRUE(left);
  ASSERT_EQ(before.size(), focused.size());
  // Every pixel that the focus changed lies on the frame, and every other pixel of the frame's edges did.
  EXPECT_NE(focused, before) << "the Tab changed nothing on the screen";
  int onFrame = 0, offFrame = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i] == focused[i]) continue;
    const int x = static_cast<int>(i) % gridWidth, y = static_cast<int>(i) / gridWidth;
    const bool edge = ((y == frame.top || y == frame.bottom - 1) && x >= frame.left && x < frame.right) ||
                      ((x == frame.left || x == frame.right - 1) && y >= frame.top && y < frame.bottom);
    (edge ? onFrame : offFrame)++;
  }
  EXPECT_EQ(offFrame, 0);
  EXPECT_GE(onFrame, (frame.right - frame.left) + (frame.bottom - frame.top) - 4);
  EXPECT_EQ(after, before) << "the frame stays after the focus left";
}

// The restore page's backup list scrolled to its end stays at its end when the window is maximised: the rows
// above come into view and the list is filled down to its last backup (it kept its top row before, leaving
// most of the list empty).
TEST_F(Program, BackupListAtItsEndStaysFilledWhenTheWindowIsMaximised) {
  AddSampleProject();
  ExecOwn("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 301) DO BEGIN "
          "INSERT INTO BACKUPS (ID, BKDATE, IDPROJECT) SELECT GEN_ID(BACKUPS_ID, 1), "
          "DATEADD(:I MINUTE TO TIMESTAMP '2026-01-01 10:00:00'), ID FROM PROJECTS; I = I + 1; END END");
  int records = 0, topBefore = -1, topAfter = -1, fully = 0, lastShown = -1, roomLeft = -1, rowHeight = 0;
  const int code = Run({[] { Login(""); },
                        [&] {
                          headless::KeyPress(VK_F6);
                          headless::RunUntilIdle();
                          fmMain->gBackup->SetFocus();
                          headless::RunUntilIdle();
                          headless::KeyDown(VK_CONTROL);
                          headless::KeyPress(VK_END);
                          headless::KeyUp(VK_CONTROL);
                          headless::RunUntilIdle();
                          auto* controller = static_cast<TcxCustomGridTableController*>(fmMain->gBackupT->Controller());
                          records = fmMain->gBackupT->ViewData()->RecordCount();
                          topBefore = controller->TopRecordIndex();
                          fmMain->SetWindowState(wsMaximized);
                          headless::RunUntilIdle();
                          topAfter = controller->TopRecordIndex();
                          auto* info = static_cast<TcxGridTableViewInfo*>(fmMain->gBackupT->ViewInfo());
                          const RECT area = info->RowsClientBounds();
                          TcxGridRowsViewInfo* rows = info->RowsViewInfo();
                          rowHeight = rows->DataRowHeight();
                          fully = rowHeight > 0 ? (area.bottom - area.top) / rowHeight : 0;
                          if (rows->Count() > 0) {
                            TcxCustomGridRecordViewInfo* last = rows->Items(rows->Count() - 1);
                            lastShown = last->GridRecord()->Index();
                            roomLeft = area.bottom - last->Bounds().bottom;
                          }
                          Picture(fmMain->Handle(), "app-restore-maximised-at-end.png");
                          fmMain->SetWindowState(wsNormal);
                          headless::RunUntilIdle();
                          CloseMain();
                        }});
  EXPECT_EQ(code, 0);
  ASSERT_EQ(records, 301);
  EXPECT_GT(topBefore, 0);
  EXPECT_GT(fully, records - topBefore) << "the window grew enough to show more rows";
  EXPECT_EQ(topAfter, records - fully);
  EXPECT_EQ(lastShown, records - 1);
  EXPECT_GE(roomLeft, 0);
  EXPECT_LT(roomLeft, rowHeight);
}

// The page control is ultra-flat by its own setting; every group box of the pages is the suite's group box
// and draws the same frame: the backup page's title box beside its " Путь до БД " box, the restore page's
// " Восстановление БД " box (holding the page's lists, folders and buttons) beside its folders' box, the
// report's box.
TEST_F(Program, ThePagesShareOneLook) {
  AddSampleProject();
  struct Box {
    int key;
    const char* name;
  };
  const Box boxes[] = {{VK_F5, "gbBackup"}, {VK_F5, "gbBkDBPath"}, {VK_F6, "gbRestore"}, {VK_F6, "gbBkCurrent"}, {0, "gbReport"}};
  std::vector<std::pair<uint32_t, uint32_t>> frames;  // the left and the bottom frame line, half way along
  std::vector<TcxEditBorderStyle> borders;
  String restoreCaption;
  std::vector<String> inRestoreBox;
  const int code = Run({[] { Login(""); },
                        [&] {
                          EXPECT_TRUE(fmMain->pcAll->LookAndFeel()->AssignedValues().Contains(lfvKind));
                          EXPECT_EQ(fmMain->pcAll->LookAndFeel()->Kind(), lfUltraFlat);
                          for (const Box& b : boxes) {
                            if (b.key)
                              headless::KeyPress(b.key);
                            else
                              fmMain->bbReportClick(fmMain->bbReport);
                            headless::RunUntilIdle();
                            auto* box = dynamic_cast<TcxGroupBox*>(fmMain->FindComponent(b.name));
                            if (!box) {
                              ADD_FAILURE() << b.name << " is not the suite's group box";
                              continue;
                            }
                            borders.push_back(box->EditViewInfo()->EditBorderStyle);
                            frames.emplace_back(headless::Pixel(box->Handle(), 0, box->Height() / 2),
                                                headless::Pixel(box->Handle(), box->Width() / 2, box->Height() - 1));
                          }
                          restoreCaption = fmMain->gbRestore->Caption();
                          for (TControl* c : std::initializer_list<TControl*>{fmMain->pnBackups, fmMain->pnBkFiles,
                                                                              fmMain->gbBkCurrent, fmMain->btBkRes,
                                                                              fmMain->btBkDel})
                            if (c->Parent() == fmMain->gbRestore) inRestoreBox.push_back(c->Name());
                          CloseMain();
                        }});
  EXPECT_EQ(code, 0);
  ASSERT_EQ(frames.size(), std::size(boxes));
  for (size_t i = 1; i < frames.size(); ++i) {
    EXPECT_EQ(borders[i], borders[0]) << boxes[i].name;
    EXPECT_EQ(frames[i], frames[0]) << boxes[i].name;
  }
  EXPECT_EQ(restoreCaption, " Восстановление БД ");
  EXPECT_EQ(inRestoreBox, (std::vector<String>{"pnBackups", "pnBkFiles", "gbBkCurrent", "btBkRes", "btBkDel"}));
}

// A memo laid out while its page was hidden shows its scroll bar once the page is shown, with its arrows,
// over the strip its window keeps for it: the project's options memo and the empty report.
TEST_F(Program, TheMemosShowTheirScrollBarsOnceTheirPageIsShown) {
  AddSampleProject();
  struct Shown {
    String name;
    bool visible = false;
    RECT bar{}, strip{};  // screen rectangles: the suite's bar and the strip of the memo's window
  };
  std::vector<Shown> shown;
  auto look = [&](TcxCustomMemo* m) {
    Shown s{m->Name()};
    TcxControlScrollBar* bar = m->VScrollBar();
    s.visible = bar && bar->Visible() && bar->HandleAllocated();
    if (s.visible) GetWindowRect(bar->Handle(), &s.bar);
    SCROLLBARINFO info{};
    info.cbSize = sizeof info;
    GetScrollBarInfo(m->InnerControl()->Handle(), OBJID_VSCROLL, &info);
    s.strip = info.rcScrollBar;
    shown.push_back(s);
  };
  const int code = Run({[] { Login(""); },
                        [&] {
                          headless::KeyPress(VK_F2);
                          headless::RunUntilIdle();
                          look(fmMain->cxDBMemo);
                          Picture(fmMain->Handle(), "app-projects-options-memo.png");
                          fmMain->bbReportClick(fmMain->bbReport);
                          headless::RunUntilIdle();
                          look(fmMain->meReport);
                          Picture(fmMain->Handle(), "app-report-empty.png");
                          CloseMain();
                        }});
  EXPECT_EQ(code, 0);
  ASSERT_EQ(shown.size(), 2u);
  for (const Shown& s : shown) {
    EXPECT_TRUE(s.visible) << s.name;
    EXPECT_TRUE(EqualRect(&s.bar, &s.strip)) << s.name << ": bar " << s.bar.left << "," << s.bar.top << " " << s.bar.right
                                             << "," << s.bar.bottom << " strip " << s.strip.left << "," << s.strip.top
                                             << " " << s.strip.right << "," << s.strip.bottom;
  }
}

// ---- runs and dialogs, the current project, the keyboard -----------------------------------------------------

// The screen point of a main menu's item (the menu open) or of the menu itself on the main menu bar.
POINT MenuPoint(TdxBarItemLinks* links, TdxBarItem* item) {
  for (int32_t i = 0; i < links->Count(); ++i) {
    TdxBarItemLink* link = links->Items(i);
    if (link->Item() != item) continue;
    TCustomdxBarControl* bar = link->GetBarControl();
    if (!bar) break;
    const RECT r = link->ItemRect();
    return bar->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  ADD_FAILURE() << "no shown link of " << item->Name();
  return POINT{-1, -1};
}

// The control on a page that has the focus, by the name of the page's control it lies in.
String FocusedPageControl() {
  for (TWinControl* c = Screen->ActiveControl(); c; c = c->Parent())
    for (const char* n : {"gProjects", "btProjectAdd", "btProjectDel", "edDBName", "edDBRSFolder", "edDBBKFolder", "cxDBMemo",
                          "cbRemote", "gDbFiles1", "cxButton1", "btBackupAll", "btBackupSel", "btValidateFull",
                          "btValidateSel", "cxButton4", "btBkRes", "btBkDel", "btSaveReport", "meReport", "gBkProjects",
                          "gDbFiles", "gBackup", "gBkFiles"})
      if (c->Name() == n) return n;
  return Screen->ActiveControl() ? "other: " + Screen->ActiveControl()->ClassName() : String("nothing");
}

// During a backup of five databases the user tries every command that opens a window of its own: the
// "Программа" menu's "Настройки" and "Смена пароля для входа", the "Помощь" menu's "О программе", and the
// two folder pickers of the projects page (F2 works during a run). Each is disabled: nothing opens, the run
// goes on to its next files and ends as usual; afterwards every one works again.
TEST_F(Program, TheCommandsThatOpenAWindowAreOffDuringARunWhichGoesOn) {
  AddSampleProject();
  for (const char* name : {"b", "c", "d", "e"}) MakeSampleDatabase(DatabasesFolder + "/" + name + ".gdb", 2000);
  struct Seen {
    bool running = false;
    std::vector<String> enabled;  // commands found enabled during the run
    std::vector<String> opened;   // windows that came up during the run
    int filesStarted = -1;        // when the last attempt was made
    TMainPage pageForPickers = mpClean;
  } seen;
  std::vector<String> enabledAfter;
  String report;
  scratch::Folder noOpener{"vorn-app-no-opener"};
  auto filesStarted = [] {
    const String text = VarToStr(fmMain->meReport->EditValue());
    int n = 0;
    for (size_t at = text.find("readied database"); at != String::npos; at = text.find("readied database", at + 1)) ++n;
    return n;
  };
  // A window that comes up is noted and closed (its modal loop waits for this step).
  auto attempt = [&](const char* what, const std::function<void()>& act) {
    headless::WhenIdle([&seen, what] {
      seen.opened.push_back(what);
      if (TCustomForm* f = Screen->ActiveForm(); f && f != fmMain) f->SetModalResult(mrCancel);
    });
    act();
    headless::RunUntilIdle();
    headless::ClearIdleSteps();
    if (TCustomForm* f = Screen->ActiveForm(); f && f != fmMain) seen.opened.push_back(String(what) + " (still up)");
  };
  bool tried = false;
  const int code = Run({[] { Login(""); },
                        [] { headless::KeyPress(VK_F5); },
                        [&] {
                          // The first message the run handles makes every attempt.
                          Application->OnMessage = [&](MSG&, bool&) {
                            if (tried || !fmMain->Module()->Running()) return;
                            tried = true;
                            seen.running = true;
                            for (TdxBarItem* item : std::initializer_list<TdxBarItem*>{
                                     fmMain->bbOptions, fmMain->bbPassword, fmMain->bbAbout})
                              if (item->Enabled()) seen.enabled.push_back(item->Name());
                            TdxBarItemLinks* mainMenu = fmMain->dxBarManager->Bars()->Items(0)->ItemLinks();
                            for (auto [menu, item] : {std::pair<TdxBarSubItem*, TdxBarItem*>{fmMain->bbProgram, fmMain->bbOptions},
                                                      {fmMain->bbProgram, fmMain->bbPassword},
                                                      {fmMain->bbHelp, fmMain->bbAbout}}) {
                              const POINT m = MenuPoint(mainMenu, menu);
                              headless::Click(m.x, m.y);
                              headless::RunUntilIdle();
                              const POINT i = MenuPoint(menu->ItemLinks(), item);
                              attempt(item->Caption().c_str(), [i] { headless::Click(i.x, i.y); });
                              headless::KeyPress(VK_ESCAPE);
                              headless::KeyPress(VK_ESCAPE);
                              headless::RunUntilIdle();
                            }
                            // Help and the home page stay at hand; with no opener their failure would be a
                            // box: it goes into the report instead.
                            const String path = GetEnvironmentVariable("PATH");
                            setenv("PATH", noOpener.Path().c_str(), 1);
                            for (TdxBarItem* item : std::initializer_list<TdxBarItem*>{fmMain->bbHelpExec, fmMain->bbWeb}) {
                              headless::Click(MenuPoint(mainMenu, fmMain->bbHelp).x, MenuPoint(mainMenu, fmMain->bbHelp).y);
                              headless::RunUntilIdle();
                              const POINT i = MenuPoint(fmMain->bbHelp->ItemLinks(), item);
                              attempt(item->Caption().c_str(), [i] { headless::Click(i.x, i.y); });
                              headless::KeyPress(VK_ESCAPE);
                              headless::KeyPress(VK_ESCAPE);
                              headless::RunUntilIdle();
                            }
                            attempt("F1", [] { headless::KeyPress(VK_F1); });
                            setenv("PATH", path.c_str(), 1);
                            // The filter dialog and the filter builder of the grids, as their drop-down's
                            // custom item and the filter box's button open them.
                            attempt("filter dialog", [] { fmMain->gDbFilesT->Filtering()->RunCustomizeDialog(fmMain->gDbFilesTfilename); });
                            attempt("filter builder", [] { fmMain->gBackupT->Filtering()->RunCustomizeDialog(nullptr); });
                            headless::KeyPress(VK_F2);
                            headless::RunUntilIdle();
                            seen.pageForPickers = fmMain->VisiblePage();
                            for (TcxDBButtonEdit* picker : {fmMain->edDBRSFolder, fmMain->edDBBKFolder}) {
                              if (picker->Properties()->Buttons()->Items(0)->Enabled()) seen.enabled.push_back(picker->Name());
                              const POINT p = CentreOf(picker->EditViewInfo()->Button(0)->Bounds);
                              attempt(picker->Name().c_str(), [picker, p] { headless::ClickAt(picker->Handle(), p.x, p.y); });
                            }
                            seen.filesStarted = filesStarted();
                          };
                          fmMain->btBackupAllClick(fmMain->btBackupAll);
                          Application->OnMessage = nullptr;
                          report = VarToStr(fmMain->meReport->EditValue());
                          for (TdxBarItem* item : std::initializer_list<TdxBarItem*>{
                                   fmMain->bbOptions, fmMain->bbPassword, fmMain->bbAbout})
                            if (item->Enabled()) enabledAfter.push_back(item->Name());
                          for (TcxDBButtonEdit* picker : {fmMain->edDBRSFolder, fmMain->edDBBKFolder})
                            if (picker->Properties()->Buttons()->Items(0)->Enabled()) enabledAfter.push_back(picker->Name());
                          // Queued only now: the attempts above answer a window that comes up with steps of
                          // their own and drop what they did not use.
                          headless::WhenIdle([] { fmMain->bbAbout->Click(); });
                          headless::WhenIdle([] {
                            // After the run the box opens again.
                            EXPECT_EQ(Caption(Active()), "О программе");
                            headless::ClickWindow(fmAbout->cxButton1->Handle());
                          });
                          headless::WhenIdle([] { CloseMain(); });
                        }});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(LeftSteps, 0);
  ASSERT_TRUE(seen.running) << "the run handled no message";
  EXPECT_TRUE(seen.enabled.empty()) << seen.enabled.front();
  EXPECT_TRUE(seen.opened.empty()) << seen.opened.front();
  EXPECT_EQ(seen.pageForPickers, mpProjects);
  // The run went on to its next files after the last attempt and ended as usual.
  EXPECT_LT(seen.filesStarted, 5);
  int started = 0;
  for (size_t at = report.find("readied database"); at != String::npos; at = report.find("readied database", at + 1)) ++started;
  EXPECT_EQ(started, 5);
  EXPECT_NE(report.find("Резервирование успешно завершено!"), String::npos);
  int openFailures = 0;
  for (size_t at = report.find("(нет программы xdg-open)"); at != String::npos; at = report.find("(нет программы xdg-open)", at + 1))
    ++openFailures;
  EXPECT_EQ(openFailures, 3) << "help, the home page and F1, said in the report";
  EXPECT_EQ(enabledAfter, (std::vector<String>{"bbOptions", "bbPassword", "bbAbout", "edDBRSFolder", "edDBBKFolder"}));
}

// A project chosen by a click stays the current one through every page command until another is chosen;
// the projects page shows it (its name, and a network project's server fields), the lists are its own.
TEST_F(Program, TheChosenProjectStaysCurrentAcrossPageSwitches) {
  AddSampleProject();
  const String south = Root.File("юг");
  ForceDirectories(south);
  MakeSampleDatabase(south + "/юг.gdb", 5);
  ExecOwn("INSERT INTO PROJECTS (ID, NAME, RSFOLDER, BKFOLDER, ISREMOTE, SERVERNAME, PROTOCOL, RMFOLDER, OPTIONSDB) VALUES "
          "(GEN_ID(PROJECTS_ID, 1), 'Юг', '" + south + "', '" + BackupsFolder + "', 'T', 'localhost', 3, '" + south +
          "', 'user_name=SYSDBA')");
  struct Visit {
    int key;
    TMainPage page;
  };
  const Visit visits[] = {{VK_F7, mpBackup}, {VK_F2, mpProjects}, {VK_F6, mpRestore}, {VK_F5, mpBackup},
                          {VK_F8, mpReport}, {VK_F7, mpBackup},   {VK_F2, mpProjects}};
  std::vector<String> current, files, panel;
  std::vector<bool> serverShown;
  std::vector<Step> steps{[] { Login(""); },
                          [] { headless::KeyPress(VK_F5); },
                          [] {
                            ASSERT_EQ(fmMain->Module()->qProjects->FieldByName("NAME")->AsString(), "Склад");
                            ClickRow(fmMain->gBkProjectsTname, "Юг");
                          }};
  for (const Visit& v : visits)
    steps.push_back([&, v] {
      headless::KeyPress(v.key);
      headless::RunUntilIdle();
      EXPECT_EQ(fmMain->VisiblePage(), v.page);
      current.push_back(fmMain->Module()->qProjects->FieldByName("NAME")->AsString());
      if (v.page == mpBackup) {
        const std::vector<String> names = ColumnTexts(fmMain->gDbFilesTfilename);
        files.push_back(names.empty() ? String() : names.front());
        // The list shows the chosen project as its current row.
        EXPECT_NE(RowPixel(fmMain->gBkProjectsTname, "Юг"), PixelOf(clWindow));
        EXPECT_EQ(RowPixel(fmMain->gBkProjectsTname, "Склад"), PixelOf(clWindow));
      }
      if (v.page == mpProjects) {
        panel.push_back(fmMain->pnPName->Caption());
        serverShown.push_back(fmMain->edServername->Visible() && fmMain->cbProtocol->Visible() && fmMain->edRmPath->Visible());
      }
    });
  // A change left in edit state is posted by the next page command, which keeps the project current.
  String renamed;
  TDataSetState stateAfter = dsInactive;
  steps.push_back([&] {
    TDataSet* projects = fmMain->Module()->qProjects;
    projects->Edit();
    projects->FieldByName("NAME")->SetAsString("Юг-2");
    headless::KeyPress(VK_F5);
    headless::RunUntilIdle();
    stateAfter = projects->State();
    renamed = projects->FieldByName("NAME")->AsString();
  });
  steps.push_back([] { CloseMain(); });
  EXPECT_EQ(Run(steps), 0);
  EXPECT_EQ(LeftSteps, 0);
  EXPECT_EQ(stateAfter, dsBrowse);
  EXPECT_EQ(renamed, "Юг-2");
  EXPECT_EQ(current, std::vector<String>(std::size(visits), "Юг"));
  EXPECT_EQ(files, std::vector<String>(3, "юг.gdb"));
  EXPECT_EQ(panel, std::vector<String>(2, "Юг"));
  EXPECT_EQ(serverShown, std::vector<bool>(2, true));
}

// After the login the projects page shows the current project at once: its name over the editors and, for
// a network project, the server fields; also when the login opened another page and F2 came later.
TEST_F(Program, AfterTheLoginTheProjectsPageShowsTheCurrentProject) {
  ExecOwn("INSERT INTO PROJECTS (ID, NAME, ISREMOTE, SERVERNAME, PROTOCOL, RMFOLDER, OPTIONSDB) VALUES "
          "(GEN_ID(PROJECTS_ID, 1), 'Архив', 'T', 'db.example.org', 3, '/srv/db', 'user_name=SYSDBA')");
  struct Shown {
    String name;
    bool server = false;
  };
  auto look = [](Shown& into) {
    into.name = fmMain->pnPName->Caption();
    into.server = true;
    for (TControl* c : std::initializer_list<TControl*>{fmMain->lbServername, fmMain->edServername, fmMain->lbProtocol,
                                                        fmMain->cbProtocol, fmMain->lbRmPath, fmMain->edRmPath})
      into.server = into.server && c->Visible();
  };
  Shown atLogin, afterF2;
  ASSERT_EQ(Run({[] { Login(""); },
                 [&] {
                   ASSERT_EQ(fmMain->VisiblePage(), mpProjects);
                   look(atLogin);
                   Picture(fmMain->Handle(), "app-projects-after-login.png");
                   headless::KeyPress(VK_F5);
                 },
                 [] { CloseMain(); }}),
            0);
  // The next start opens the backup page (the page left last); F2 then.
  ASSERT_EQ(Run({[] { Login(""); },
                 [] {
                   EXPECT_EQ(fmMain->VisiblePage(), mpBackup);
                   headless::KeyPress(VK_F2);
                 },
                 [&] {
                   look(afterF2);
                   CloseMain();
                 }}),
            0);
  EXPECT_EQ(atLogin.name, "Архив");
  EXPECT_TRUE(atLogin.server);
  EXPECT_EQ(afterF2.name, "Архив");
  EXPECT_TRUE(afterF2.server);
}

// Every page by its key (F2, F5, F7, F6, F8), each with its first control focused and showing the focus; after
// a run the report's button has it, and Space there opens the save dialog.
TEST_F(Program, EveryPageByKeyboardWithItsFirstControlFocused) {
  AddSampleProject();
  ExecOwn("INSERT INTO BACKUPS (ID, BKDATE, IDPROJECT) SELECT GEN_ID(BACKUPS_ID, 1), '2026-12-11 10:20:30', ID FROM PROJECTS");
  struct Case {
    int key;
    TMainPage page;
    const char* first;
    TcxGridDBColumn* TfmMain::*list;  // null: a button
  };
  const Case cases[] = {{VK_F2, mpProjects, "gProjects", &TfmMain::gProjectsTNAME},
                        {VK_F5, mpBackup, "gBkProjects", &TfmMain::gBkProjectsTname},
                        {VK_F7, mpBackup, "gBkProjects", &TfmMain::gBkProjectsTname},
                        {VK_F6, mpRestore, "gBackup", &TfmMain::gBackupTNAME},
                        {VK_F8, mpReport, "btSaveReport", nullptr}};
  std::vector<String> focused, shows;
  String afterRun, dialog;
  bool menuOpened = false;
  const int code = Run({[] { Login(""); },
                        [&] {
                          const uint32_t selection = PixelOf(clHighlight);
                          for (const Case& c : cases) {
                            headless::KeyPress(c.key);
                            headless::RunUntilIdle();
                            EXPECT_EQ(fmMain->VisiblePage(), c.page) << c.first;
                            focused.push_back(FocusedPageControl());
                            // The page as the key left it, its first control with the focus.
                            Picture(fmMain->Handle(), (std::string("app-keyboard-") + c.first + ".png").c_str());
                            if (c.list) {
                              // The current row in the selection colour: the list shows that it has the focus.
                              if (RowPixel(fmMain->*c.list, "Склад") == selection) shows.push_back(c.first);
                            } else {
                              const std::vector<uint32_t> withFocus = ControlPixels(fmMain->btSaveReport);
                              fmMain->meReport->SetFocus();
                              if (ControlPixels(fmMain->btSaveReport) != withFocus) shows.push_back(c.first);
                            }
                          }
                          // The menus by Alt: Down opens "Программа".
                          headless::KeyPress(VK_MENU);
                          headless::KeyPress(VK_DOWN);
                          headless::RunUntilIdle();
                          menuOpened = GetActiveBarControl() != nullptr;
                          headless::KeyPress(VK_ESCAPE);
                          headless::KeyPress(VK_ESCAPE);
                          headless::RunUntilIdle();
                          headless::KeyPress(VK_F5);
                          headless::RunUntilIdle();
                          fmMain->btBackupAll->SetFocus();
                          headless::KeyPress(VK_SPACE);  // the run, from the keyboard too
                        },
                        [&] {
                          afterRun = FocusedPageControl();
                          Picture(fmMain->Handle(), "app-keyboard-after-run.png");
                          headless::KeyPress(VK_SPACE);
                        },
                        [&] {
                          dialog = Caption(Active());
                          headless::ClickButton(Active(), "Отмена");
                        },
                        [] { CloseMain(); }});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(LeftSteps, 0);
  EXPECT_EQ(focused, (std::vector<String>{"gProjects", "gBkProjects", "gBkProjects", "gBackup", "btSaveReport"}));
  EXPECT_EQ(shows, focused);
  EXPECT_TRUE(menuOpened);
  EXPECT_EQ(afterRun, "btSaveReport");
  EXPECT_EQ(dialog, "Сохранить как");
  EXPECT_EQ(OwnValue("SELECT COUNT(*) FROM BACKUPS").AsInteger(), 2) << "the run came from Space on its button";
}

// During a run "Выход" is refused. F10, its shortcut and the menu key at once, and Alt+F4 leave no menu mode
// behind the refusal: the page keys work at once, during the run and after it.
TEST_F(Program, ARefusedExitLeavesNoMenuModeAndThePageKeysWork) {
  AddSampleProject();
  for (const char* name : {"b", "c", "d"}) MakeSampleDatabase(DatabasesFolder + "/" + name + ".gdb", 2000);
  std::vector<String> seen;
  auto note = [&](const char* after) {
    headless::RunUntilIdle();
    const bool menuMode = fmMain->dxBarManager->MenuModeBar() != nullptr || GetActiveBarControl() != nullptr;
    seen.push_back(String(after) + (menuMode ? ": menu mode" : ": keys") + " page " + std::to_string(fmMain->VisiblePage()));
  };
  bool tried = false, running = false;
  const int code = Run({[] { Login(""); },
                        [] { headless::KeyPress(VK_F5); },
                        [&] {
                          Application->OnMessage = [&](MSG&, bool&) {
                            if (tried || !fmMain->Module()->Running()) return;
                            tried = true;
                            running = true;
                            headless::KeyPress(VK_F10);
                            note("F10");
                            headless::KeyPress(VK_F2);
                            note("F2");
                            headless::KeyDown(VK_MENU);
                            headless::KeyPress(VK_F4);
                            headless::KeyUp(VK_MENU);
                            note("Alt+F4");
                            headless::KeyPress(VK_F10);
                            note("F10");
                            running = fmMain->Module()->Running();
                          };
                          fmMain->btBackupAllClick(fmMain->btBackupAll);
                          Application->OnMessage = nullptr;
                          note("run");
                          headless::KeyPress(VK_F6);
                          note("F6");
                          headless::KeyPress(VK_F5);
                          note("F5");
                          CloseMain();
                        }});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(LeftSteps, 0);
  EXPECT_TRUE(running) << "the keys came after the run";
  const std::string projects = std::to_string(mpProjects), report = std::to_string(mpReport);
  EXPECT_EQ(seen, (std::vector<String>{"F10: keys page " + report, "F2: keys page " + projects,
                                       "Alt+F4: keys page " + projects, "F10: keys page " + projects,
                                       "run: keys page " + report, "F6: keys page " + std::to_string(mpRestore),
                                       "F5: keys page " + std::to_string(mpBackup)}));
}

// A new project's name typed, a click into "Директория с БД" and its path typed at once, faster than the
// program handles them (a busy machine): the path goes into the clicked editor, the name stays the name; the
// same for the backup folder's editor after it.
TEST_F(Program, TheKeysAfterAClickOnTheProjectsEditorsGoIntoTheClickedEditor) {
  String name, databases, backups;
  const int code = Run({[] { Login(""); },
                        [] { headless::ClickWindow(fmMain->btProjectAdd->Handle()); },
                        [&] {
                          ASSERT_TRUE(fmMain->edDBName->IsEditFocused());
                          fmMain->edDBName->SelectAll();
                          auto clickInto = [](TcxCustomEdit* e) {
                            const POINT p = e->ClientToScreen(POINT{20, e->Height() / 2});
                            headless::Click(p.x, p.y);
                          };
                          headless::TypeText("Sklad");
                          clickInto(fmMain->edDBRSFolder);
                          headless::TypeText("/srv/db");
                          clickInto(fmMain->edDBBKFolder);
                          headless::TypeText("/srv/bk");
                          headless::RunUntilIdle();
                          name = fmMain->edDBName->Text();
                          databases = fmMain->edDBRSFolder->Text();
                          backups = fmMain->edDBBKFolder->Text();
                          CloseMain();
                        },
                        [] {
                          // The close asks whether to keep the new project.
                          if (Screen->ActiveForm() != fmMain) headless::KeyPress(VK_ESCAPE);
                        }});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(name, "Sklad");
  EXPECT_EQ(databases, "/srv/db");
  EXPECT_EQ(backups, "/srv/bk");
}

// After the login with no project yet the projects page's first control has the focus and shows it.
TEST_F(Program, AfterTheLoginWithNoProjectTheFirstControlShowsTheFocus) {
  String focused;
  bool shows = false;
  const int code = Run({[] { Login(""); },
                        [&] {
                          headless::RunUntilIdle();
                          EXPECT_EQ(fmMain->VisiblePage(), mpProjects);
                          focused = FocusedPageControl();
                          Picture(fmMain->Handle(), "app-first-login-focus.png");
                          if (auto* control = dynamic_cast<TWinControl*>(fmMain->FindComponent(focused))) {
                            const std::vector<uint32_t> withFocus = ControlPixels(control);
                            ::SetFocus(fmMain->Handle());
                            shows = ControlPixels(control) != withFocus;
                          }
                          CloseMain();
                        }});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(focused, "btProjectAdd");
  EXPECT_TRUE(shows) << focused;
}

// A run refused before it starts (nothing marked, no database folder) says why on the page the user is on.
TEST_F(Program, ARefusedRunStaysOnThePageItWasAskedFrom) {
  AddSampleProject();
  ExecOwn("INSERT INTO PROJECTS (ID, NAME, RSFOLDER, BKFOLDER, ISREMOTE, OPTIONSDB) VALUES (GEN_ID(PROJECTS_ID, 1), 'Юг', '" +
          Root.File("нет такой") + "', '" + BackupsFolder + "', 'F', 'user_name=SYSDBA')");
  struct Refusal {
    String message;
    TMainPage page = mpClean;
  };
  std::vector<Refusal> refusals;
  auto note = [&] {
    refusals.push_back({MessageText(), fmMain->VisiblePage()});
    headless::ClickButton(Active(), "OK");
  };
  const int code = Run({[] { Login(""); },
                        [] { headless::KeyPress(VK_F5); },
                        [] { headless::ClickWindow(fmMain->btBackupSel->Handle()); },
                        note,
                        [] { headless::KeyPress(VK_F7); },
                        [] { headless::ClickWindow(fmMain->btValidateSel->Handle()); },
                        note,
                        [] { ClickRow(fmMain->gBkProjectsTname, "Юг"); },
                        [] { headless::ClickWindow(fmMain->btValidateFull->Handle()); },
                        note,
                        [] { headless::KeyPress(VK_F5); },
                        [] { headless::ClickWindow(fmMain->btBackupAll->Handle()); },
                        note,
                        [] { CloseMain(); }});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(LeftSteps, 0);
  ASSERT_EQ(refusals.size(), 4u);
  const char* const messages[] = {"Не отмечено ни одной БД для резервирования!", "Не отмечено ни одной БД для проверки!",
                                  "Не найдена директория с БД!", "Не найдена директория с БД!"};
  for (size_t i = 0; i < refusals.size(); ++i) {
    EXPECT_EQ(refusals[i].message, messages[i]);
    EXPECT_EQ(refusals[i].page, mpBackup) << messages[i];
  }
}

// The refusal of a backup whose database paths are too long for a backup: the paths are broken into lines
// so that the box fits the screen, and nothing of them is lost.
TEST_F(Program, TheLongPathRefusalFitsTheScreen) {
  String folder = Root.File("базы");
  for (int i = 0; i < 4; ++i) folder += "/" + String(40, char('a' + i)) + "_каталог";
  ASSERT_TRUE(ForceDirectories(folder));
  std::ofstream(folder + "/длинное имя базы данных.gdb") << "";
  ExecOwn("UPDATE OPTIONS SET EXTENSION = '*.gdb'");
  ExecOwn("INSERT INTO PROJECTS (ID, NAME, RSFOLDER, BKFOLDER, ISREMOTE, OPTIONSDB) VALUES (GEN_ID(PROJECTS_ID, 1), 'Длинный', '" +
          folder + "', '" + BackupsFolder + "', 'F', 'user_name=SYSDBA')");
  const String path = folder + "/длинное имя базы данных.gdb";
  ASSERT_GT(path.size(), 255u);
  String shown;
  RECT box{}, screen{0, 0, 0, 0};
  const int code = Run({[] { Login(""); },
                        [] { headless::KeyPress(VK_F5); },
                        [] { headless::ClickWindow(fmMain->btBackupAll->Handle()); },
                        [&] {
                          shown = MessageText();
                          GetWindowRect(Active(), &box);
                          screen = RECT{0, 0, Screen->Width(), Screen->Height()};
                          Picture(Active(), "app-long-path-refusal.png");
                          headless::ClickButton(Active(), "OK");
                        },
                        [] { CloseMain(); }});
  EXPECT_EQ(code, 0);
  EXPECT_GE(box.left, screen.left);
  EXPECT_LE(box.right, screen.right);
  EXPECT_LE(box.right - box.left, screen.right / 2 + 100) << "as wide as a box of words";
  String joined;
  for (char ch : shown)
    if (ch != '\r' && ch != '\n') joined += ch;
  EXPECT_NE(joined.find(path), String::npos) << shown;
  EXPECT_GT(std::count(shown.begin(), shown.end(), '\n'), 3);
}

TEST(LongWords, AreBrokenAfterASlashIntoLinesOfTheLimit) {
  struct Case {
    String text;
    size_t limit;
    String expected;
  } cases[] = {
      {"короткий текст без длинных слов", 10, "короткий текст без длинных слов"},
      {"путь: /aa/bbb/cc/dddd конец", 8, "путь: /aa/bbb/\r\ncc/dddd конец"},
      {"/абвгд/еёжзи/клмноп", 7, "/абвгд/\r\nеёжзи/\r\nклмноп"},
      {"xxxxxxxxxxxxxxxxxxxx", 8, "xxxxxxxx\r\nxxxxxxxx\r\nxxxx"},
      {"строка\r\n/очень/длинный/путь\r\nещё", 9, "строка\r\n/очень/\r\nдлинный/\r\nпуть\r\nещё"},
      {"", 5, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(WrapLongWords(c.text, c.limit), c.expected) << c.text;
}

// Grown by 300 x 250 pixels: a report that was at its end still shows its last line at the bottom, and
// the check columns of the file lists keep their width while the name columns take the extra width.
TEST_F(Program, AGrowingWindowKeepsTheReportAtItsEndAndTheCheckColumnsNarrow) {
  AddSampleProject();
  AddSampleBackup();
  auto width = [](TcxGridDBColumn* column) {
    headless::RunUntilIdle();
    const RECT r = CellRect(column, 0);
    return r.right - r.left;
  };
  // The memo's lines, the lines it shows, and its first shown line as the edit itself has it (its scroll
  // bar's position is clamped by the bar and may say otherwise).
  auto scroll = [] {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    const HWND edit = fmMain->meReport->InnerControl()->Handle();
    GetScrollInfo(edit, SB_VERT, &si);
    si.nPos = static_cast<int>(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0));
    return si;
  };
  struct Widths {
    int check = 0, name = 0, bkCheck = 0, bkName = 0;
  } before, after;
  SCROLLINFO atEnd{}, grown{}, grownAgain{};
  const int code = Run({[] { Login(""); },
                        [&] {
                          headless::KeyPress(VK_F5);
                          before.check = width(fmMain->gDbFilesTcheck);
                          before.name = width(fmMain->gDbFilesTfilename);
                          headless::KeyPress(VK_F6);
                          before.bkCheck = width(fmMain->gBkFilesTcheck);
                          before.bkName = width(fmMain->gBkFilesTfilename);
                          headless::KeyPress(VK_F8);
                          for (int i = 0; i < 200; ++i) fmMain->Module()->Report().Add("строка отчета " + IntToStr(i));
                          fmMain->Module()->Report().Flush();
                          headless::RunUntilIdle();
                          atEnd = scroll();
                          // Grown while another page shows, as a user does after a run.
                          headless::KeyPress(VK_F2);
                          headless::RunUntilIdle();
                          fmMain->SetBounds(0, 0, fmMain->Width() + 300, fmMain->Height() + 250);
                          headless::RunUntilIdle();
                          headless::KeyPress(VK_F8);
                          headless::RunUntilIdle();
                          grown = scroll();
                          Picture(fmMain->Handle(), "app-report-grown.png");
                          // And once more while it shows.
                          fmMain->SetBounds(0, 0, fmMain->Width(), fmMain->Height() + 100);
                          headless::RunUntilIdle();
                          grownAgain = scroll();
                          headless::KeyPress(VK_F5);
                          after.check = width(fmMain->gDbFilesTcheck);
                          after.name = width(fmMain->gDbFilesTfilename);
                          Picture(fmMain->Handle(), "app-backup-page-check-column.png");
                          headless::KeyPress(VK_F6);
                          after.bkCheck = width(fmMain->gBkFilesTcheck);
                          after.bkName = width(fmMain->gBkFilesTfilename);
                          CloseMain();
                        }});
  EXPECT_EQ(code, 0);
  // At its end before: the last line at the bottom.
  ASSERT_GT(atEnd.nPage, 0u);
  EXPECT_EQ(atEnd.nPos + static_cast<int>(atEnd.nPage), atEnd.nMax + 1);
  // Grown: more lines shown, the last one still at the bottom, no empty space under it.
  EXPECT_GT(grown.nPage, atEnd.nPage);
  EXPECT_EQ(grown.nMax, atEnd.nMax);
  EXPECT_EQ(grown.nPos + static_cast<int>(grown.nPage), grown.nMax + 1);
  EXPECT_GT(grownAgain.nPage, grown.nPage);
  EXPECT_EQ(grownAgain.nPos + static_cast<int>(grownAgain.nPage), grownAgain.nMax + 1);
  EXPECT_GT(before.check, 0);
  EXPECT_EQ(after.check, before.check);
  EXPECT_EQ(after.bkCheck, before.bkCheck);
  EXPECT_EQ(after.name - before.name, 300);
  EXPECT_EQ(after.bkName - before.bkName, 300);
}

// "Сохранить отчет" offers a dated name in the user's home; the next time, the folder it saved to last.
TEST_F(Program, TheSaveDialogOpensWhereTheReportWasSavedLastWithADatedName) {
  const String home = Root.File("дом");
  const String elsewhere = Root.File("отчеты");
  ForceDirectories(home);
  ForceDirectories(elsewhere);
  const String savedHome = GetEnvironmentVariable("HOME");
  setenv("HOME", home.c_str(), 1);
  std::vector<String> offered;
  auto save = [&](const String& typed) {
    return [&, typed] {
      EXPECT_EQ(Caption(Active()), "Сохранить как");
      HWND name = headless::FindChildById(Active(), idDlgFileName);
      char text[512] = {};
      GetWindowText(name, text, sizeof text);
      offered.push_back(text);
      if (!typed.empty()) {
        headless::TypeInto(name, typed.c_str());
        headless::RunUntilIdle();
      }
      headless::ClickButton(Active(), "Сохранить");
    };
  };
  auto click = [] { headless::ClickWindow(fmMain->btSaveReport->Handle()); };
  const int code = Run({[] { Login(""); },
                        [] {
                          headless::KeyPress(VK_F8);
                          fmMain->Module()->Report().Add("строка");
                          fmMain->Module()->Report().Flush();
                          headless::ClickWindow(fmMain->btSaveReport->Handle());
                        },
                        save(""), click, save(elsewhere + "/первый.txt"), click, save(""), [] { CloseMain(); }});
  setenv("HOME", savedHome.c_str(), 1);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(LeftSteps, 0);
  ASSERT_EQ(offered.size(), 3u);
  auto dated = [](const String& name) {
    // "Отчет-dd-mm-yyyy-hh-nn-ss.txt"
    const String prefix = "Отчет-";
    if (name.rfind(prefix, 0) != 0 || name.size() != prefix.size() + 23) return false;
    const String stamp = name.substr(prefix.size(), 19);
    for (size_t i = 0; i < stamp.size(); ++i)
      if ((i == 2 || i == 5 || i == 10 || i == 13 || i == 16) ? stamp[i] != '-' : !std::isdigit(static_cast<unsigned char>(stamp[i])))
        return false;
    return name.substr(prefix.size() + 19) == ".txt";
  };
  for (const String& name : offered) EXPECT_TRUE(dated(name)) << name;
  // The first save went to the home folder, the third to the folder of the second.
  EXPECT_TRUE(FileExists(IncludeTrailingPathDelimiter(home) + offered[0]));
  EXPECT_EQ(FileBytes(elsewhere + "/первый.txt"), "строка\r\n");
  EXPECT_TRUE(FileExists(IncludeTrailingPathDelimiter(elsewhere) + offered[2]));
}
}  // namespace
}  // namespace apptest

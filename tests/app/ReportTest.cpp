// The report: throttled appends, the run protocol's frame, saving it as UTF-8 with CR LF, the report memo
// on the headless backend taking a long run, and the window's standard dialogs.
#include "Artifacts.h"
#include "AppSupport.h"
#include "app/VORN.h"
#include "dbaccess/FIBErrors.h"
#include "dbaccess/pZAZServices.h"
#include "forms/Dialogs.h"
#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "rtl/Files.h"
#include "rtl/Streams.h"
#include "ui/editors-more/cxMemo.h"
#include "winapi/Headless.h"
#include "winapi/UxTheme.h"

namespace apptest {
namespace {

// A window that counts the updates the report asks for.
using CountingWindow = TTestWindow;

// Shared state of the throttling and run protocol tests. The clock stands at 11.12.2026 6:00:00
// and moves when a test advances it, so the hand-over counts come out the same on each run. Report
// is declared last and therefore destroyed first, while the string list and the window whose
// addresses SetUp gives it still exist.
class ReportTest : public ::testing::Test {
protected:
  TScopedTestClock Clock{EncodeDate(2026, 12, 11) + EncodeTime(6, 0, 0, 0)};
  TStringList Lines;
  CountingWindow Window;
  TReport Report;
  void SetUp() override {
    Report.SetLines(&Lines);
    Report.SetWindow(&Window);
  }
};

TEST_F(ReportTest, LinesAreHandedOverAtMostEveryIntervalAndOnFlush) {
  Report.Add("первая");  // after a quiet spell: at once
  EXPECT_EQ(Lines.Count(), 1);
  EXPECT_EQ(Window.Updates, 1);
  // The clock has not moved since "первая" went through, so these 100 lines wait in the queue that
  // Pending() counts and leave the list untouched.
  for (int i = 0; i < 100; ++i) Report.Add("строка " + IntToStr(i));
  EXPECT_EQ(Lines.Count(), 1);
  EXPECT_EQ(Report.Pending(), 100u);
  Clock.Advance(TReport::ThrottleInterval - 1);
  Report.Add("ещё");
  EXPECT_EQ(Lines.Count(), 1);
  Clock.Advance(1);
  // The interval is now complete, so this Add hands over the 101 waiting lines together with its
  // own: 1 + 102 = 103 lines for a single window update. Finding this text at index 102 shows that
  // the order of arrival is kept.
  Report.Add("последняя");
  EXPECT_EQ(Lines.Count(), 103);
  EXPECT_EQ(Lines.Strings(102), "последняя");
  EXPECT_EQ(Window.Updates, 2);
  // The clock stands still again, so this text waits until Flush, which does not look at the
  // interval. Its lone CRs do not split it here, the count grows by one; they become line ends
  // when the report is saved.
  Report.Add("a\r\rb\r");  // one text, as it is
  Report.Flush();
  EXPECT_EQ(Lines.Count(), 104);
  EXPECT_EQ(Lines.Strings(103), "a\r\rb\r");
  EXPECT_EQ(Window.Updates, 3);
}

TEST_F(ReportTest, TenThousandLinesOfAMinuteCostAFewHundredUpdates) {
  // Output lines a millisecond apart, as a large backup writes them.
  for (int i = 0; i < 10000; ++i) {
    Report.Add("gbak: writing data for table T" + IntToStr(i));
    Clock.Advance(1);
  }
  Report.Flush();
  EXPECT_EQ(Lines.Count(), 10000);
  // The loop covers 10,000 ms of test time, so about 10,000 / ThrottleInterval hand-overs are due:
  // an interval of 500 ms gives 20 and allows 18 to 22. The slack of two covers the first line,
  // which goes at once, the final Flush and the rounding of the division.
  EXPECT_LE(Window.Updates, 10000 / static_cast<int>(TReport::ThrottleInterval) + 2);
  EXPECT_GE(Window.Updates, 10000 / static_cast<int>(TReport::ThrottleInterval) - 2);
}

TEST_F(ReportTest, WhileTheEngineWorksTheWindowStaysAliveAndTheMemoTakesLinesAFewTimesASecond) {
  Report.Add("первая");
  ASSERT_EQ(Lines.Count(), 1);
  // Twenty lines a second for ten seconds; the run keeps the window alive at its own pace meanwhile.
  int handOvers = 0;
  // Hand-overs are detected from outside, by the list having grown between two passes. The Flush
  // after the loop is not counted among them.
  int32_t seen = Lines.Count();
  // Taken after "первая" so that its own update stays out of the minimum of 200 checked below.
  const int updatesBefore = Window.Updates;
  for (int i = 0; i < 200; ++i) {
    Clock.Advance(TReport::AliveInterval);
    Report.Add("gbak: строка " + IntToStr(i));
    // Updates the window even in passes where the throttle holds the lines back. Add alone would
    // give one update per hand-over, far fewer than the 200 asked for below.
    Report.KeepAlive();
    if (Lines.Count() != seen) {
      ++handOvers;
      seen = Lines.Count();
    }
  }
  Report.Flush();
  EXPECT_EQ(Lines.Count(), 201);
  EXPECT_EQ(Lines.Strings(200), "gbak: строка 199");
  // At most one hand-over per interval, whatever the line rate; the window handled its messages each time.
  EXPECT_LE(handOvers, 200 * static_cast<int>(TReport::AliveInterval) / static_cast<int>(TReport::ThrottleInterval) + 1);
  EXPECT_GE(Window.Updates - updatesBefore, 200);
  EXPECT_LE(TReport::ThrottleInterval, 500u) << "the memo still follows the run";
  EXPECT_GE(TReport::ThrottleInterval, 200u) << "a few times a second";
  // Quiet: KeepAlive hands nothing over and still lets the window update.
  const int updates = Window.Updates;
  // The queue is empty after Flush and the clock has not moved since the last pass, yet one more
  // update is expected: KeepAlive does not wait for AliveInterval by itself, its caller keeps the
  // pace.
  Report.KeepAlive();
  EXPECT_EQ(Lines.Count(), 201);
  EXPECT_EQ(Window.Updates, updates + 1);
}

TEST_F(ReportTest, TheRunProtocolFrame) {
  // `expected` holds what stands between the two stamp lines, which the loop adds. A success is
  // one line straight after the blank; a failure is a heading, a blank, the file names and a
  // closing blank.
  struct Case {
    TRunKind kind;
    std::vector<String> failed;
    std::vector<String> expected;
  } cases[] = {
      {rkBackup, {}, {"Будет производиться резервирование БД", "", "Резервирование успешно завершено!"}},
      {rkRestore,
       {"a.gdb", "b.gdb"},
       {"Будет производиться восстановление БД", "", "Восстановление завершено с ошибками! Не восстановлены файлы:", "",
        "a.gdb", "b.gdb", ""}},
      {rkValidation,
       {"x.gdb"},
       {"Будет производиться проверка БД", "", "Проверка завершена с ошибками! Не найдены файлы:", "", "x.gdb", ""}},
      {rkRepair, {}, {"Будет производиться исправление БД", "", "Исправление завершено!"}},
  };
  for (const Case& c : cases) {
    Lines.Clear();
    TRunProtocol protocol(Report, c.kind);
    protocol.Begin();
    for (const String& f : c.failed) protocol.Failed(f);
    protocol.Result();
    // Lines is read below without a Flush. As the clock stands still, lines may be waiting in the
    // report at this point, so End must hand them over itself for the closing stamp to be in the
    // list.
    protocol.End();
    std::vector<String> expected = {"============== 11.12.2026 6:00:00 =============="};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    expected.push_back("============== 11.12.2026 6:00:00 ==============");
    expected.push_back("");
    std::vector<String> got;
    for (int32_t i = 0; i < Lines.Count(); ++i) got.push_back(Lines.Strings(i));
    EXPECT_EQ(got, expected) << c.kind;
  }
  // An error names the file and adds the message line; a new run starts with an empty failure list.
  Lines.Clear();
  TRunProtocol protocol(Report, rkBackup);
  protocol.Begin();
  protocol.Error("a.gdb", Exception("нет доступа"));
  protocol.NotDone("b.gdb");
  // For a backup, the file of an error and the file not done share one failure list, in call
  // order, each name closed by a CR. Validation and repair sort them differently, as the next test
  // shows.
  EXPECT_EQ(protocol.FailureList(), "a.gdb\rb.gdb\r");
  protocol.Begin();
  EXPECT_FALSE(protocol.HasFailures());
  Report.Flush();
  // Index 3 follows the stamp, the opening and the blank line. The second Begin adds its lines
  // behind it, so the index still holds.
  EXPECT_EQ(Lines.Strings(3), "Произошла ошибка : нет доступа");
}

TEST_F(ReportTest, ValidationKeepsFilesNotFoundNotHandledAndDamagedApart) {
  for (TRunKind kind : {rkValidation, rkRepair}) {
    Lines.Clear();
    TRunProtocol protocol(Report, kind);
    protocol.Begin();
    protocol.Failed("нет.gdb");
    // Error does two things: it writes the message line during the run, which is why that line
    // stands ahead of the result headings, and it keeps the file name for the "not handled" list.
    // NotDone adds to the same list without a message.
    protocol.Error("сбой.gdb", Exception("нет связи"));
    protocol.NotDone("не открывается.gdb");
    protocol.Damaged("повреждена.gdb");
    protocol.Damaged("вторая.gdb");
    protocol.Result();
    protocol.End();
    const bool v = kind == rkValidation;
    // Each list that has files gets its own heading, a blank, the names and another blank, in a
    // fixed order: not found, not handled, damaged. Validation and repair differ in the wording
    // alone.
    const std::vector<String> expected = {
        "============== 11.12.2026 6:00:00 ==============",
        v ? "Будет производиться проверка БД" : "Будет производиться исправление БД",
        "",
        "Произошла ошибка : нет связи",
        v ? "Проверка завершена с ошибками! Не найдены файлы:" : "Исправление завершено с ошибками! Не найдены файлы:",
        "",
        "нет.gdb",
        "",
        v ? "Проверка завершена с ошибками! Не удалось проверить файлы:"
          : "Исправление завершено с ошибками! Не удалось исправить файлы:",
        "",
        "сбой.gdb",
        "не открывается.gdb",
        "",
        v ? "Проверка завершена! Найдены ошибки в файлах:" : "Исправление завершено! Найдены ошибки в файлах:",
        "",
        "повреждена.gdb",
        "вторая.gdb",
        "",
        "============== 11.12.2026 6:00:00 ==============",
        "",
    };
    std::vector<String> got;
    for (int32_t i = 0; i < Lines.Count(); ++i) got.push_back(Lines.Strings(i));
    EXPECT_EQ(got, expected) << kind;
    // For these two kinds FailureList holds just the files given to Failed; the other three calls
    // leave it as it is.
    EXPECT_EQ(protocol.FailureList(), "нет.gdb\r");
  }
}

// Each case throws the way the data layer does and compares what ErrorText makes of it. Three
// outcomes are covered: the message alone, tidied into one line; a Russian text in place of the
// English one; and a Russian text followed by the server's words, joined by " : " or by a line
// break.
TEST(ErrorTexts, NoComponentPathNoGluedSentencesAndTheKnownFailuresInRussian) {
  struct Case {
    const char* name;
    std::function<void()> raise;
    String expected;
  } cases[] = {
      {"plain", [] { throw Exception("нет доступа"); }, "нет доступа"},
      {"server error behind a component path",
       [] {
         // A named component inside a named owner gives the exception a path to put before its
         // message; the expected text must hold neither name.
         TComponent* owner = New<TComponent>(nullptr);
         owner->SetName("dmMain");
         TComponent* service = New<TComponent>(owner);
         service->SetName("BackupService");
         EFIBInterBaseError e(-902, "Firebird error.", "I/O error during \"open\" operation for file \"/x.gdb\".\r\n\tError while trying to open file.\r\n", service);
         // Freeing the owner frees the service it owns too. The exception was built while both
         // lived and is thrown when both are gone, so its text must not depend on them any more.
         owner->Free();
         throw e;
       },
       "I/O error during \"open\" operation for file \"/x.gdb\". Error while trying to open file."},
      {"client error behind a component path",
       [] {
         TComponent* service = New<TComponent>(nullptr);
         service->SetName("ValidationService");
         EFIBClientError e(69, "Start Parameters missing or incorrect", service);
         service->Free();
         throw e;
       },
       "Start Parameters missing or incorrect"},
      {"cut restore", [] { throw EpZAZServiceIncomplete(2, "the restore did not complete: the backup file may be damaged or cut short"); },
       "Восстановление не завершено: файл резервной копии может быть поврежден или обрезан."},
      {"cut backup", [] { throw EpZAZServiceIncomplete(1, "the backup did not complete"); },
       "Резервирование не завершено: БД может быть повреждена или файл резервной копии записан не полностью."},
      // The engine's words that reach a user when the engine or the connection went away: Russian first.
      {"connection shutdown",
       [] {
         // The second element of the status vector carries the engine's error code. It is set
         // before the throw, as a failed client call leaves it, because the Russian part may be
         // chosen by that code.
         StatusVector()[1] = 335544856;
         throw EFIBInterBaseError(-902, "", "connection shutdown.\r\n", nullptr);
       },
       "Соединение с БД закрыто: программа или сервер БД завершает работу : connection shutdown."},
      {"invalid transaction handle",
       [] {
         StatusVector()[1] = 335544332;
         throw EFIBInterBaseError(-901, "", "invalid transaction handle (expecting explicit transaction start)\r\n", nullptr);
       },
       "Соединение с БД прервано : invalid transaction handle (expecting explicit transaction start)"},
      {"database shutdown",
       [] {
         StatusVector()[1] = 335544528;
         throw EFIBInterBaseError(-902, "", "database /x.gdb shutdown\r\n", nullptr);
       },
       "БД выключена (shutdown) и не принимает подключений : database /x.gdb shutdown"},
      {"connection lost",
       [] {
         StatusVector()[1] = 335544741;
         throw EFIBInterBaseError(-902, "", "connection lost to database\r\n", nullptr);
       },
       "Связь с сервером БД потеряна : connection lost to database"},
      // The server's common failures in its own words, whatever their codes: Russian first, the server's
      // text on a line of its own.
      {"disk full",
       [] {
         StatusVector()[1] = 336330835;
         throw EFIBInterBaseError(-901, "", "free disk space exhausted. Exiting before completion due to errors.\r\n", nullptr);
       },
       "Нет свободного места на диске: файл записан не полностью.\r\n"
       "free disk space exhausted. Exiting before completion due to errors."},
      {"write failed for lack of space",
       [] {
         // The expected text shows the tidying: the breaks between the server's lines become
         // single blanks, the dash opening a continuation line goes, and so does the break at the
         // end.
         StatusVector()[1] = 335544344;
         throw EFIBInterBaseError(-902, "", "I/O error during \"write\" operation for file \"/bk/x.gbk\"\r\n-Error while trying to write to file\r\n-No space left on device\r\n", nullptr);
       },
       "Нет свободного места на диске: файл записан не полностью.\r\n"
       "I/O error during \"write\" operation for file \"/bk/x.gbk\" Error while trying to write to file No space left on device"},
      {"connection read failed",
       [] {
         StatusVector()[1] = 335544726;
         throw EFIBInterBaseError(-902, "", "Error reading data from the connection.\r\n", nullptr);
       },
       "Связь с сервером БД потеряна.\r\nError reading data from the connection."},
      {"backup file not opened",
       [] {
         StatusVector()[1] = 336330774;
         throw EFIBInterBaseError(-901, "", "cannot open backup file /bk/01-01-2026-00-00-00/x.gdb.gbk\r\n", nullptr);
       },
       "Не удается открыть файл резервной копии.\r\ncannot open backup file /bk/01-01-2026-00-00-00/x.gdb.gbk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatusVector()[1] = 0;  // no code of an earlier call of this thread
    try {
      c.raise();
      // Without this a case whose lambda returned normally would pass unnoticed, as the comparison
      // stands in the handler.
      ADD_FAILURE() << "nothing raised";
    } catch (const Exception& e) {
      EXPECT_EQ(ErrorText(e), c.expected);
    }
  }
}

// A CR, an LF and a CR LF inside an item each count as one line end, and the item then gets its
// own. The fourth item ends with a CR, so it leaves a blank line behind "б.gdb"; the six items
// come to twelve lines in the file.
TEST(SaveReport, WritesUtf8WithCrLfAndLoneBreaksBecomeLineEnds) {
  scratch::Folder dir("vorn-app-report");
  TStringList lines;
  for (const char* l : {"============== 11.12.2026 6:00:00 ==============", "Будет производиться резервирование БД", "",
                        "Резервирование завершено с ошибками! Не удалось резервировать:\r\ra.gdb\rб.gdb\r",
                        "lf\nalone", "crlf\r\ninside"})
    lines.Add(l);
  const String file = dir.File("отчёт.txt");
  // The temporary stream is closed at the end of this statement, so the old content is on disk
  // before the save has to replace it.
  std::ofstream(file) << "older and longer content that must go";
  SaveReportToFile(&lines, file);
  EXPECT_EQ(FileBytes(file),
            "============== 11.12.2026 6:00:00 ==============\r\nБудет производиться резервирование БД\r\n\r\n"
            "Резервирование завершено с ошибками! Не удалось резервировать:\r\n\r\na.gdb\r\nб.gdb\r\n\r\n"
            "lf\r\nalone\r\ncrlf\r\ninside\r\n");
  // An empty report still creates the file, with no bytes in it: not even a line end.
  TStringList empty;
  SaveReportToFile(&empty, dir.File("empty.txt"));
  EXPECT_TRUE(FileExists(dir.File("empty.txt")));
  EXPECT_EQ(FileBytes(dir.File("empty.txt")), "");
  // A file that cannot be written: the stream error, saying in Russian what and why; nothing else changed.
  EXPECT_THROW(SaveReportToFile(&lines, dir.File("нет/отчёт.txt")), EFCreateError);
  EXPECT_EQ(lines.Count(), 6);
  // A plain file under the name that the second path below uses as a folder. The three paths thus
  // fail for three different reasons: a missing folder, a file in the folder's place, and a folder
  // where the file should go.
  std::ofstream(dir.File("файл")) << "a file, not a folder";
  struct Refused {
    String path;
    String message;
  } refused[] = {
      {dir.File("нет/отчёт.txt"),
       "Не удается создать файл " + dir.File("нет/отчёт.txt") + " : директория не найдена"},
      {dir.File("файл/отчёт.txt"),
       "Не удается создать файл " + dir.File("файл/отчёт.txt") + " : часть пути не является директорией"},
      {dir.Path(), "Не удается создать файл " + dir.Path() + " : это директория"},
  };
  for (const Refused& r : refused) {
    try {
      SaveReportToFile(&lines, r.path);
      ADD_FAILURE() << "saved to " << r.path;
    } catch (const EFCreateError& e) {
      EXPECT_EQ(e.Message(), r.message);
    }
  }
}

// The run texts as a Russian reader searches a saved report for them: no Latin letter mixed into the
// Russian words (a Latin "c" before "ошибками" looks the same and is never found), and the verbs spelt
// right.
TEST(SaveReport, TheRunTextsAreFoundByTheirRussianWords) {
  for (TRunKind kind : {rkBackup, rkRestore, rkValidation, rkRepair}) {
    const TRunTexts& t = RunTexts(kind);
    for (const char* text : {t.Opening, t.Success, t.Failure, t.NotDone, t.Damaged, t.NothingAll, t.NothingMarked}) {
      // A run kind need not have all seven texts; the ones it lacks are null.
      if (!text) continue;
      // Comparing single bytes is enough: in UTF-8 each byte of a Cyrillic letter is 0x80 or
      // above, so none can fall in the ranges A-Z or a-z.
      for (const char* c = text; *c; ++c)
        EXPECT_FALSE((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z')) << "a Latin letter in \"" << text << "\"";
    }
    EXPECT_EQ(String(t.Opening).rfind("Будет производиться ", 0), 0u) << t.Opening;
  }
  scratch::Folder dir("vorn-app-report");
  TStringList lines;
  // No window is set: the report takes lines and hands them over without one.
  TReport report;
  report.SetLines(&lines);
  for (TRunKind kind : {rkBackup, rkRestore, rkValidation, rkRepair}) {
    TRunProtocol protocol(report, kind);
    protocol.Begin();
    protocol.Failed("a.gdb");
    protocol.Result();
    protocol.End();
  }
  const String file = dir.File("отчёт.txt");
  SaveReportToFile(&lines, file);
  const std::string saved = FileBytes(file);
  auto count = [&](const std::string& words) {
    int n = 0;
    for (size_t at = saved.find(words); at != std::string::npos; at = saved.find(words, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("Будет производиться "), 4) << saved;
  // Backup, restore and repair are neuter nouns in Russian and take "завершено"; validation
  // ("Проверка") is feminine and takes "завершена", hence three and one out of four failed runs.
  EXPECT_EQ(count("завершено с ошибками"), 3) << saved;
  EXPECT_EQ(count("завершена с ошибками"), 1) << saved;
  EXPECT_EQ(count("Исправление завершено с ошибками! Не найдены файлы:"), 1) << saved;
}

// Blanks and tabs go from the end of each line as written, also before a break inside an item,
// while those at the start stay. An item of a single blank becomes an empty line and is not
// dropped, so the six items give seven lines.
TEST(SaveReport, LinesGoWithoutTheBlanksAtTheirEnds) {
  scratch::Folder dir("vorn-app-report");
  TStringList lines;
  for (const char* l : {"gbak:writing domains ", "  indented stays  ", "tab\t", "Ошибка : текст \r\nдальше \t ", " ", ""})
    lines.Add(l);
  const String file = dir.File("отчёт.txt");
  SaveReportToFile(&lines, file);
  EXPECT_EQ(FileBytes(file), "gbak:writing domains\r\n  indented stays\r\ntab\r\nОшибка : текст\r\nдальше\r\n\r\n\r\n");
}

// ---- the report memo and the dialogs on the headless backend ---------------------------------------------------

class HeadlessReport : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    // The backend brings a clock of its own; the test's goes back on top of it.
    ClockInstalled.reset();
    headless::Init(1024, 768);
    // The reset above must come first: a bare assignment would construct the new installer and
    // only then destroy the old one, whose destructor would run with the new one already in place.
    ClockInstalled = std::make_unique<TClockInstaller>(Clock);
    StartUnits({&VornUnit});
    InstallDialogs();
    Application->SetTitle("Vorn");
    Form = New<TForm>(Application, 0);
    Form->SetBounds(40, 40, 640, 480);
    Memo = New<TcxMemo>(Form);
    Memo->SetParent(Form);
    Memo->SetAlign(alClient);
    Memo->Properties()->SetScrollBars(ssVertical);
    Form->Show();
    // Lets the messages of the first showing be handled, so that a test starts with a window
    // already laid out and painted.
    headless::RunUntilIdle();
  }
  // The order matters: the module goes before the form, because its report may hold the lines of
  // the memo that the form owns, and the backend goes last, after everything that has windows.
  // Most tests here open no module, hence the check.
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

  // The window's standard parts on real dialogs; the rest recorded.
  class DialogWindow : public TMainWindowDialogs {
  public:
    // A fixed answer, as there are no real pages here. With the overrides below doing nothing, the
    // message box, the question, the beep and the update during a run are the base class's own,
    // and those are what the tests exercise.
    TMainPage VisiblePage() override { return mpReport; }
    void ShowPage(TMainPage) override {}
    void RunStateChanged(bool) override {}
    void ProjectsChanged(const TProjectsView&) override {}
    void BackupsChanged(bool) override {}
    void FileListChanged() override {}
  };

  TForm* Form = nullptr;
  TcxMemo* Memo = nullptr;
  // A member of the fixture, so it outlives the module that is given its address: TearDown frees
  // the module before the fixture is destroyed.
  DialogWindow Dialogs;
};

TEST_F(HeadlessReport, ABackupRunFillsTheMemoAndTheWindowAnswersBetweenLines) {
  MakeSampleDatabase(DatabasesFolder + "/a.gdb", 2000);
  MakeSampleDatabase(DatabasesFolder + "/б в.gdb", 10);
  OpenModule();
  Module->SetWindow(&Dialogs);
  Module->Report().SetLines(Memo->Lines());
  AddLocalProject("Склад", DatabasesFolder, BackupsFolder);
  const int beeps = headless::BeepCount();
  Module->BackupDatabases(0);
  // One beep for the whole run, although the folder holds two databases.
  EXPECT_EQ(headless::BeepCount(), beeps + 1);
  const String text = VarToStr(Memo->EditValue());
  EXPECT_EQ(text.rfind("============== 11.12.2026 6:00:00 ==============\r\nБудет производиться резервирование БД\r\n\r\n", 0), 0u)
      << text;
  EXPECT_NE(text.find("Резервирование успешно завершено!\r\n============== 11.12.2026 6:00:00 ==============\r\n\r\n"),
            String::npos);
  // Saved from the memo: the same text, CR LF throughout, without the blank the server ends its lines with.
  String trimmed;
  int blankEnded = 0;
  for (size_t start = 0; start < text.size();) {
    // The walk counts on the memo's text ending with CR LF, so that a break is found for the last
    // line too and `start` then lands exactly on the end of the text.
    const size_t end = text.find("\r\n", start);
    String line = text.substr(start, end - start);
    if (!line.empty() && line.back() == ' ') ++blankEnded;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    trimmed += line + "\r\n";
    start = end + 2;
  }
  // Guards the comparison below: if no line ended with a blank, it would say nothing about
  // trimming.
  EXPECT_GT(blankEnded, 0) << "the server's lines end with a blank";
  const String file = Root.File("отчёт.txt");
  SaveReportToFile(Memo->Lines(), file);
  EXPECT_EQ(FileBytes(file), std::string(trimmed));
  headless::RunUntilIdle();
  headless::SavePng(Form->Handle(), ArtifactPath("AppReportAfterBackup.png").c_str());
}

TEST_F(HeadlessReport, TheSavedReportKeepsTheLinesAsAppendedNotAsWrapped) {
  String longLine = "gbak: ";
  for (int i = 0; i < 60; ++i) longLine += "слово" + IntToStr(i) + " ";
  Memo->Lines()->Add("первая");
  Memo->Lines()->Add(longLine);
  Memo->Lines()->Add("последняя");
  headless::RunUntilIdle();
  // The memo counts rows as shown, not items as added. Unless the long line really wraps, the test
  // proves nothing, so it stops here; once it wraps, saving row by row would put line ends into
  // the middle of it.
  ASSERT_GT(Memo->Lines()->Count(), 3);  // the long line shows on several rows
  const String file = Root.File("отчёт.txt");
  SaveReportToFile(Memo->Lines(), file);
  // The line's last blank goes, as every line's does.
  EXPECT_EQ(FileBytes(file), "первая\r\n" + longLine.substr(0, longLine.size() - 1) + "\r\nпоследняя\r\n");
}

TEST_F(HeadlessReport, TheStandardDialogsShowTheTextsAndTakeTheAnswer) {
  String shown;
  // The dialog is modal and does not return until answered, so the answer is queued beforehand. It
  // runs once the dialog's own message loop is idle, reads the label while the box still exists,
  // then clicks.
  headless::WhenIdle([&] {
    shown = static_cast<TLabel*>(Screen->ActiveForm()->FindComponent("Message"))->Caption();
    headless::ClickButton(headless::ActiveWindow(), "OK");
  });
  Dialogs.ShowMessageText("Не найден путь до резервных копий БД!");
  EXPECT_EQ(shown, "Не найден путь до резервных копий БД!");
  for (const char* button : {"Да", "Нет"}) {
    // Capturing `button` by reference is sound because the step runs inside ConfirmYesNo, within
    // the same pass of the loop.
    headless::WhenIdle([&] {
      shown = static_cast<TLabel*>(Screen->ActiveForm()->FindComponent("Message"))->Caption();
      headless::ClickButton(headless::ActiveWindow(), button);
    });
    EXPECT_EQ(Dialogs.ConfirmYesNo("Удалить проект Склад?"), String(button) == "Да") << button;
    EXPECT_EQ(shown, "Удалить проект Склад?");
  }
  const int beeps = headless::BeepCount();
  Dialogs.Beep();
  EXPECT_EQ(headless::BeepCount(), beeps + 1);
  // Handling the waiting messages paints what changed.
  Memo->Lines()->Add("строка");
  // The added line leaves something to paint. GetUpdateRect returns zero once a window has no area
  // waiting for repainting, so the check fails if the paint messages were left in the queue.
  Dialogs.UpdateDuringRun();
  EXPECT_FALSE(GetUpdateRect(Form->Handle(), nullptr, FALSE));
}

// Every question of the program asks whether to delete or replace something: its default button is
// "Нет" and has the keyboard, so that a Return typed for another window (queued before the box came up)
// or pressed on the box keeps what "Да" would delete.
TEST_F(HeadlessReport, AQuestionsDefaultIsNoSoAReturnKeepsWhatYesWouldDelete) {
  // `defaults` collects the captions of all default buttons, so a second one would show up in the
  // comparison instead of hiding behind the first.
  String defaults, focused;
  headless::WhenIdle([&] {
    TCustomForm* box = Screen->ActiveForm();
    for (int32_t i = 0; box && i < box->ComponentCount(); ++i)
      if (auto* b = dynamic_cast<TButton*>(box->Components(i))) {
        if (b->Default()) defaults += b->Caption();
        // HandleAllocated is asked first because reading Handle creates the window if there is
        // none yet.
        if (b->HandleAllocated() && GetFocus() == b->Handle()) focused = b->Caption();
      }
    headless::KeyPress(VK_RETURN);
  });
  EXPECT_FALSE(Dialogs.ConfirmYesNo("Удалить их?"));
  // The caption keeps the ampersand that marks the access key, while ClickButton finds the button
  // without it.
  EXPECT_EQ(defaults, "&Нет");
  EXPECT_EQ(focused, "&Нет");
  EXPECT_EQ(headless::PendingIdleSteps(), 0);
  // A Return typed before the box came up answers it the same way; "Да" is clicked only if it did not.
  headless::KeyPress(VK_RETURN);
  // This step also keeps the test from hanging: if the early Return were lost, the click on "Да"
  // would close the box and the result would be true.
  headless::WhenIdle([] { headless::ClickButton(headless::ActiveWindow(), "Да"); });
  EXPECT_FALSE(Dialogs.ConfirmYesNo("Удалить резервную копию БД от 11.12.2026 6:00:00?"));
  // One step still waiting means that the box was answered before it ever became idle, that is, by
  // the Return queued ahead of it.
  EXPECT_EQ(headless::PendingIdleSteps(), 1) << "the Return did not reach the question";
  // The unused click must go, or it would answer the next question in place of the step queued for
  // it.
  headless::ClearIdleSteps();
  // "Да" is still there for the user who means it.
  headless::WhenIdle([] { headless::ClickButton(headless::ActiveWindow(), "Да"); });
  EXPECT_TRUE(Dialogs.ConfirmYesNo("Удалить их?"));
}

}  // namespace
}  // namespace apptest

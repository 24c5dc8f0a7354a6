// Databases, dated folders and backup roots whose paths hold "=": backed up, validated and restored like
// every other file, on the embedded engine and through the loopback server.
#include <sys/stat.h>
#include <unistd.h>

#include "AppSupport.h"
#include "app/fileNames.h"
#include "rtl/Files.h"

namespace apptest {
namespace {

// A database folder named "year=2024" holding "a=b.fdb" and a plain name, backed up under a root named
// "root=1".
class EqualsNames : public AppTest {
protected:
  void SetUp() override {
    // The base fixture comes first because the paths below are built from its DatabasesFolder and
    // BackupsFolder.
    AppTest::SetUp();
    Folder = DatabasesFolder + "/year=2024";
    // Inside this class Root is the String declared below, which hides the scratch folder of the
    // same name in AppTest.
    Root = BackupsFolder + "/root=1";
    ASSERT_TRUE(ForceDirectories(Folder));
    ASSERT_TRUE(ForceDirectories(Root));
    // The two row counts differ (30 and 20), so a restore that mixed up the two files would show
    // in the counts checked at the end.
    MakeSampleDatabase(Folder + "/a=b.fdb", 30);
    MakeSampleDatabase(Folder + "/plain.fdb", 20);
    OpenModule();
    AddLocalProject("Равно", Folder, Root);
  }
  // The dated folder is named from the fixture's manual clock: 11 December 2026, 06:00:00 gives
  // 11-12-2026-06-00-00. It holds only while no test here advances the clock before the backup.
  String BackupFolder() const { return Root + "/11-12-2026-06-00-00"; }
  // Turns the local project that SetUp added into a network one over the same folder. The caller
  // must first check that VORN_FB_SERVER is set, since its value is used here as it is.
  void MakeRemote() {
    const char* server = getenv("VORN_FB_SERVER");
    const char* password = getenv("VORN_FB_SERVER_PASSWORD");
    // The server's own process opens the databases and writes beside them, possibly as another
    // user, so the folders and files are opened to everyone.
    for (const String& d : {DatabasesFolder, Folder, BackupsFolder, Root}) chmod(d.c_str(), 0777);
    for (const char* n : {"a=b.fdb", "plain.fdb"}) chmod((Folder + "/" + n).c_str(), 0666);
    Module->qProjects->Edit();
    Module->qProjects->FieldByName("ISREMOTE")->SetAsString("T");
    Module->qProjects->FieldByName("PROTOCOL")->SetAsInteger(3);
    Module->qProjects->FieldByName("SERVERNAME")->SetAsString(server);
    Module->qProjects->FieldByName("RMFOLDER")->SetAsString(Folder);
    Module->qProjects->FieldByName("OPTIONSDB")->SetAsString(String("user_name=SYSDBA\r\npassword=") + password);
    Module->qProjects->Post();
  }
  void BackupValidateRestore() {
    // Tag 0 means every listed file, so nothing has to be checked in the list first.
    Module->FillFileList(Folder, "*.fdb");
    Module->BackupDatabases(0);
    EXPECT_TRUE(Window.Messages.empty());
    EXPECT_TRUE(ReportHas("Резервирование успешно завершено!")) << ReportText();
    // gbak's closing line appears once per database, hence 2.
    EXPECT_EQ(CountLinesStartingWith("gbak:closing file, committing, and finishing"), 2) << ReportText();
    EXPECT_EQ(CountLinesStartingWith("Произошла ошибка"), 0) << ReportText();
    for (const char* n : {"a=b.fdb", "plain.fdb"}) EXPECT_GT(FileSize(BackupFolder() + "/" + n + ".gbk"), 0) << n;

    // The report is emptied before each run, so the lines found afterwards belong to that run
    // alone.
    Lines->Clear();
    Module->ValidateDatabases(0);
    EXPECT_TRUE(ReportHas("Проверка завершена!")) << ReportText();
    EXPECT_EQ(CountLinesStartingWith("Произошла ошибка"), 0) << ReportText();

    // A row added after the backup: the restore brings back the backup's rows, the side copy keeps it.
    ExecOnDatabase(Folder + "/a=b.fdb", "INSERT INTO T VALUES (100000, 'после копии')");
    Lines->Clear();
    Window.Page = mpRestore;
    Module->qBackups->First();
    CheckFiles({"a=b.fdb.gbk", "plain.fdb.gbk"});
    Module->RestoreDatabases();
    EXPECT_TRUE(Window.Messages.empty());
    EXPECT_TRUE(ReportHas("Восстановление успешно завершено!")) << ReportText();
    EXPECT_EQ(CountLinesStartingWith("gbak:finishing, closing, and going home"), 2) << ReportText();
    EXPECT_TRUE(ReportHas("Файл архива : " + BackupFolder() + "/a=b.fdb.gbk")) << ReportText();
    EXPECT_TRUE(ReportHas("Файл БД : " + Folder + "/a=b.fdb")) << ReportText();
    // The backup held 30 rows and one was added later: the restored file is back at 30, while the
    // side copy has 30 + 1 = 31.
    EXPECT_EQ(CountSampleRows(Folder + "/a=b.fdb"), 30);
    EXPECT_EQ(CountSampleRows(Folder + "/a=b.fdb~"), 31);
    EXPECT_EQ(CountSampleRows(Folder + "/plain.fdb"), 20);
  }
  String Folder, Root;
};

TEST_F(EqualsNames, AreBackedUpValidatedAndRestoredOnTheEmbeddedEngine) { BackupValidateRestore(); }

TEST_F(EqualsNames, AreBackedUpValidatedAndRestoredThroughTheServer) {
  // An unset and an empty variable both skip the case, before MakeRemote reads it.
  if (!getenv("VORN_FB_SERVER") || !*getenv("VORN_FB_SERVER")) GTEST_SKIP() << "no loopback server in this environment";
  MakeRemote();
  BackupValidateRestore();
}

}  // namespace
}  // namespace apptest

// The service components against real Firebird: embedded, and through the loopback server the test
// command starts.
#include <gtest/gtest.h>

#include <ibase.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <vector>

#include "TestDb.h"
#include "dbaccess/FIBErrors.h"
#include "dbaccess/pZAZBackupFileCheck.h"
#include "dbaccess/pZAZServices.h"
#include "rtl/StringLists.h"

namespace {
// Services are held by a freeing pointer: a test that fails half way (an assertion, an exception from the
// engine) still frees the service it made.
template <class T>
FreeingPtr<T> EmbeddedService() {
  FreeingPtr<T> svc(New<T>(nullptr));
  svc->SetLoginPrompt(false);
  svc->Params()->Add("user_name=SYSDBA");
  return svc;
}

struct Output {
  std::vector<String> lines;
  TServiceGetTextNotify Handler() {
    return [this](TObject*, const String& text) { lines.push_back(text); };
  }
  bool Has(const String& part) const {
    for (const String& l : lines)
      if (l.find(part) != String::npos) return true;
    return false;
  }
};

void Backup(const String& db, const String& gbk, Output* out) {
  auto svc = EmbeddedService<TpZAZBackupService>();
  svc->SetDatabaseName(db);
  svc->BackupFile()->Add(gbk);
  svc->SetVerbose(out != nullptr);
  if (out) svc->SetOnTextNotify(out->Handler());
  svc->SetActive(true);
  svc->ServiceStart();
  svc->SetActive(false);
}

// send: the backup file is read here and sent to the service as its input.
// nameWhole (with send): a file checked whole is read by the service under its name; named tells which
// way the last restore went.
void Restore(const String& gbk, const String& db, TRestoreOptions options, Output* out,
             const TestServer* server = nullptr, bool send = false, bool nameWhole = false, bool* named = nullptr) {
  auto svc = EmbeddedService<TpZAZRestoreService>();
  svc->SetNameWholeBackupFile(nameWhole);
  if (server) {
    svc->SetProtocol(TCP);
    svc->SetServerName(server->Server);
    svc->Params()->Add("password=" + server->Password);
  }
  svc->SetSendBackupFile(send);
  svc->BackupFile()->Add(gbk);
  svc->DatabaseName()->Add(db);
  svc->SetOptions(options);
  svc->SetVerbose(true);
  if (out) svc->SetOnTextNotify(out->Handler());
  svc->Attach();
  struct Tell {
    TpZAZRestoreService* Svc;
    bool* Named;
    ~Tell() {
      if (Named) *Named = Svc->BackupFileNamed();
    }
  } tell{svc.get(), named};
  svc->ServiceStart();
  svc->Detach();
}
}  // namespace

TEST(ServiceRun, VerboseBackupAndRestoreKeepTheRows) {
  TempDir dir;
  String db = dir.File("source.fdb"), gbk = dir.File("source.gbk"), restored = dir.File("restored.fdb");
  CreateTestDatabase(db, 2500);
  Output backupOut;
  Backup(db, gbk, &backupOut);
  ASSERT_GE(backupOut.lines.size(), 10u);
  EXPECT_EQ(backupOut.lines.back(), "");
  EXPECT_TRUE(backupOut.Has("gbak:")) << backupOut.lines.front();
  struct stat st {};
  ASSERT_EQ(stat(gbk.c_str(), &st), 0);
  EXPECT_GT(st.st_size, 0);

  Output restoreOut;
  Restore(gbk, restored, {CreateNewDB}, &restoreOut);
  EXPECT_GE(restoreOut.lines.size(), 10u);
  int64_t sumA = 0, sumB = 0;
  EXPECT_EQ(CountRows(db, &sumA), 2500);
  EXPECT_EQ(CountRows(restored, &sumB), 2500);
  EXPECT_EQ(sumA, sumB);
}

namespace {
// The process's standard input replaced by a pipe whose writing end stays open, as under a terminal
// nobody answers: a read from it waits until Release closes that end.
class OpenStandardInput {
public:
  OpenStandardInput() {
    int fds[2];
    if (pipe(fds) != 0) throw Exception("pipe failed");
    FSaved = dup(0);
    dup2(fds[0], 0);
    close(fds[0]);
    FWriter = fds[1];
    fstat(0, &FPipe);
  }
  ~OpenStandardInput() {
    Release();
    if (FSaved >= 0) {
      dup2(FSaved, 0);
      close(FSaved);
    } else {
      close(0);
    }
    clearerr(stdin);
  }
  void Release() {
    if (FWriter >= 0) close(FWriter);
    FWriter = -1;
  }
  // Whether descriptor 0 is still this pipe.
  bool InPlace() const {
    struct stat st {};
    return fstat(0, &st) == 0 && st.st_ino == FPipe.st_ino && st.st_dev == FPipe.st_dev;
  }

private:
  int FSaved = -1;
  int FWriter = -1;
  struct stat FPipe {};
};

// The restore of a backup file cut to `keep` of its bytes, run on a thread with a time limit while
// standard input waits; returns the error message ("" when it reported success).
String RestoreCutBackup(const String& gbk, const String& cut, size_t keep, const String& db, Output* out,
                        const TestServer* server = nullptr, bool send = false, bool nameWhole = false,
                        bool* named = nullptr) {
  std::filesystem::copy_file(gbk, cut, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::resize_file(cut, keep);
  OpenStandardInput input;
  auto run = std::async(std::launch::async, [&]() -> String {
    try {
      Restore(cut, db, {CreateNewDB}, out, server, send, nameWhole, named);
    } catch (const EFIBError& e) {
      return e.Message();
    }
    return String();
  });
  if (run.wait_for(std::chrono::seconds(60)) == std::future_status::timeout) {
    ADD_FAILURE() << "the restore waits on standard input";
    input.Release();  // end of file lets it go on
  }
  String message = run.get();
  EXPECT_TRUE(input.InPlace()) << "standard input was not given back";
  return message;
}

const char* const kRestoreIncomplete = "the restore did not complete: the backup file may be damaged or cut short";
}  // namespace

namespace {
// The length of a backup file without the zero bytes that fill its last block: a cut inside them
// loses nothing.
size_t ContentLength(const String& gbk) {
  std::ifstream in(gbk, std::ios::binary);
  String bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t n = bytes.size();
  while (n > 0 && bytes[n - 1] == '\0') --n;
  return n;
}
}  // namespace

TEST(ServiceRun, RestoreOfACutBackupFailsAndNeverWaitsOnInput) {
  TempDir dir;
  String db = dir.File("source.fdb"), gbk = dir.File("source.gbk");
  CreateTestDatabase(db, 3000);
  Backup(db, gbk, nullptr);
  const size_t content = ContentLength(gbk);
  struct Case {
    const char* name;
    size_t keep;
  } cases[] = {{"half", content / 2},
               {"90%", content * 9 / 10},
               {"99.9%", content * 999 / 1000},
               {"all but the last byte", content - 1}};
  int n = 0;
  // The engine reads the file by its name, or this process sends it as the service's input.
  for (bool send : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(String(c.name) + (send ? ", sent" : ", by name"));
      Output out;
      String restored = dir.File("cut" + std::to_string(n++) + ".fdb");
      EXPECT_EQ(RestoreCutBackup(gbk, dir.File("cut.gbk"), c.keep, restored, &out, nullptr, send), kRestoreIncomplete);
      EXPECT_FALSE(out.Has("going home"));
    }
    // Without only the filling of the last block the whole backup is still there, and restores.
    Output out;
    const String whole = dir.File(send ? "whole-sent.fdb" : "whole.fdb");
    EXPECT_EQ(RestoreCutBackup(gbk, dir.File("whole.gbk"), content, whole, &out, nullptr, send), "");
    EXPECT_TRUE(out.Has("gbak:finishing, closing, and going home"));
    EXPECT_EQ(CountRows(whole), 3000);
  }
}

// A server that reads a backup file itself asks for the next volume when the file ends early, on its
// own descriptors 0 and 1 (a daemon's: its listening socket and one of its lock files), and was seen
// refusing the next attaches with that prompt's words in its error. A restore through a server sends
// the backup file as the service's input instead: the cut file fails the restore, and the server goes
// on serving at once, round after round.
TEST(ServiceRun, LoopbackServerRestoreOfACutBackupFails) {
  TestServer server = LoopbackServer();
  if (server.Server.empty()) GTEST_SKIP() << "no loopback server in this environment";
  TempDir dir;
  String db = dir.File("source.fdb"), gbk = dir.File("source.gbk");
  CreateTestDatabase(server.Server + ":" + db, 200, "SYSDBA", server.Password);
  Backup(db, gbk, nullptr);
  const size_t cut = ContentLength(gbk) * 9 / 10;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Output out;
    EXPECT_EQ(RestoreCutBackup(gbk, dir.File("cut.gbk"), cut, dir.File("cut" + std::to_string(round) + ".fdb"), &out,
                               &server, true),
              kRestoreIncomplete);
    EXPECT_FALSE(out.Has("going home"));
    // At once: an attach, a backup and a restore through the same server.
    EXPECT_EQ(CountRows(server.Server + ":" + db, nullptr, server.Password), 200);
    const String again = dir.File("again.gbk"), restored = dir.File("restored" + std::to_string(round) + ".fdb");
    FreeingPtr<TpZAZBackupService> backup(New<TpZAZBackupService>(nullptr));
    backup->SetLoginPrompt(false);
    backup->SetProtocol(TCP);
    backup->SetServerName(server.Server);
    backup->Params()->Add("user_name=SYSDBA");
    backup->Params()->Add("password=" + server.Password);
    backup->SetDatabaseName(db);
    backup->BackupFile()->Add(again);
    backup->SetVerbose(true);
    ASSERT_NO_THROW({
      backup->Attach();
      backup->ServiceStart();
      backup->Detach();
    });
    Output restoreOut;
    ASSERT_NO_THROW(Restore(again, restored, {CreateNewDB}, &restoreOut, &server, true));
    EXPECT_TRUE(restoreOut.Has("going home"));
  }
  // The server never asked for a next volume: its prompt would have gone to its descriptor 1, one of
  // its lock files (or its log, when it keeps its standard descriptors).
  if (const char* root = std::getenv("VORN_FB_SERVER_ROOT"); root && *root) {
    std::vector<std::filesystem::path> files{std::filesystem::path(root) / "server.log"};
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(root) / "lock", ec))
      if (entry.is_regular_file() && !entry.is_symlink()) files.push_back(entry.path());
    for (const auto& file : files) {
      std::ifstream in(file, std::ios::binary);
      const String bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(bytes.find("Press return to reopen"), String::npos) << file;
    }
  }
}

namespace {
// Where a backup file's records end (the check's end record), from the check itself.
size_t RecordsEnd(const String& gbk) {
  const int fd = ::open(gbk.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  ::fstat(fd, &st);
  const TBackupFileCheck check = CheckBackupFile(fd, st.st_size);
  ::close(fd);
  EXPECT_EQ(check.Verdict, bfWhole) << check.Reason;
  return static_cast<size_t>(check.End);
}
}  // namespace

// A restore that may name a whole backup file has the service read it under its name, and sends a cut one
// (which then fails as every cut file does), embedded and through the server.
TEST(ServiceRun, AWholeBackupFileIsNamedAndACutOneSent) {
  TestServer server = LoopbackServer();
  TempDir dir;
  std::filesystem::permissions(dir.Path(), std::filesystem::perms::all);  // the server writes here
  const String db = dir.File("source.fdb"), gbk = dir.File("source.gbk");
  CreateTestDatabase(db, 3000);
  Backup(db, gbk, nullptr);
  const size_t end = RecordsEnd(gbk);
  int n = 0;
  for (const TestServer* through : std::vector<const TestServer*>{nullptr, &server}) {
    if (through && through->Server.empty()) continue;
    SCOPED_TRACE(through ? "through the server" : "embedded");
    bool named = false;
    Output out;
    const String restored = dir.File("whole" + std::to_string(n++) + ".fdb");
    ASSERT_NO_THROW(Restore(gbk, restored, {CreateNewDB}, &out, through, true, true, &named));
    EXPECT_TRUE(named);
    EXPECT_TRUE(out.Has("gbak:finishing, closing, and going home"));
    EXPECT_EQ(CountRows(through ? through->Server + ":" + restored : restored, nullptr, through ? through->Password : String()), 3000);
    for (size_t keep : {end / 2, end - 1}) {
      SCOPED_TRACE("cut to " + std::to_string(keep));
      Output cutOut;
      EXPECT_EQ(RestoreCutBackup(gbk, dir.File("cut.gbk"), keep, dir.File("cut" + std::to_string(n++) + ".fdb"), &cutOut,
                                 through, true, true, &named),
                kRestoreIncomplete);
      EXPECT_FALSE(named);
      EXPECT_FALSE(cutOut.Has("going home"));
    }
    // Only the writer's filling after the end record is gone: still whole, still named.
    Output tailOut;
    EXPECT_EQ(RestoreCutBackup(gbk, dir.File("tail.gbk"), end, dir.File("tail" + std::to_string(n++) + ".fdb"), &tailOut,
                               through, true, true, &named),
              "");
    EXPECT_TRUE(named);
    // A whole file under a name the engine does not take (not UTF-8) is sent.
    const String odd = dir.File("x\xFF.gbk");
    std::filesystem::copy_file(gbk, odd, std::filesystem::copy_options::overwrite_existing);
    Output oddOut;
    ASSERT_NO_THROW(Restore(odd, dir.File("odd" + std::to_string(n++) + ".fdb"), {CreateNewDB}, &oddOut, through, true,
                            true, &named));
    EXPECT_FALSE(named);
    EXPECT_TRUE(oddOut.Has("gbak:finishing, closing, and going home"));
  }
}

// The file the service reads under its name must stay the file checked until the restore has ended: a
// file written to meanwhile fails the run, however the restore went.
TEST(ServiceRun, ABackupFileChangedWhileTheServiceReadsItFailsTheRestore) {
  TempDir dir;
  const String db = dir.File("source.fdb"), gbk = dir.File("source.gbk");
  CreateTestDatabase(db, 3000);
  Backup(db, gbk, nullptr);
  auto svc = EmbeddedService<TpZAZRestoreService>();
  svc->SetSendBackupFile(true);
  svc->SetNameWholeBackupFile(true);
  svc->BackupFile()->Add(gbk);
  svc->DatabaseName()->Add(dir.File("restored.fdb"));
  svc->SetVerbose(true);
  bool touched = false;
  svc->SetOnTextNotify([&](TObject*, const String& line) {
    if (touched || line.find("restoring") == String::npos) return;
    touched = true;
    std::ofstream(gbk, std::ios::binary | std::ios::app) << "x";
  });
  svc->Attach();
  String error;
  try {
    svc->ServiceStart();
  } catch (const EFIBError& e) {
    error = e.Message();
  }
  EXPECT_TRUE(touched);
  EXPECT_TRUE(svc->BackupFileNamed());
  EXPECT_NE(error.find("changed while the restore read it"), String::npos) << error;
}

// As the program restores through a server: each cut backup file is sent and fails, each whole one is
// named; the server never asks for a next volume and goes on serving at once.
TEST(ServiceRun, LoopbackServerRestoreNamingWholeFilesNeverAsks) {
  TestServer server = LoopbackServer();
  if (server.Server.empty()) GTEST_SKIP() << "no loopback server in this environment";
  TempDir dir;
  std::filesystem::permissions(dir.Path(), std::filesystem::perms::all);
  String db = dir.File("source.fdb"), gbk = dir.File("source.gbk");
  CreateTestDatabase(server.Server + ":" + db, 2000, "SYSDBA", server.Password);
  Backup(db, gbk, nullptr);
  const size_t end = RecordsEnd(gbk);
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    bool named = true;
    Output out;
    EXPECT_EQ(RestoreCutBackup(gbk, dir.File("cut.gbk"), end - 1 - static_cast<size_t>(round) * (end / 11),
                               dir.File("cut" + std::to_string(round) + ".fdb"), &out, &server, true, true, &named),
              kRestoreIncomplete);
    EXPECT_FALSE(named);
    Output restoreOut;
    const String restored = dir.File("restored" + std::to_string(round) + ".fdb");
    ASSERT_NO_THROW(Restore(gbk, restored, {CreateNewDB}, &restoreOut, &server, true, true, &named));
    EXPECT_TRUE(named);
    EXPECT_EQ(CountRows(server.Server + ":" + restored, nullptr, server.Password), 2000);
  }
  if (const char* root = std::getenv("VORN_FB_SERVER_ROOT"); root && *root) {
    std::vector<std::filesystem::path> files{std::filesystem::path(root) / "server.log"};
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(root) / "lock", ec))
      if (entry.is_regular_file() && !entry.is_symlink()) files.push_back(entry.path());
    for (const auto& file : files) {
      std::ifstream in(file, std::ios::binary);
      const String bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(bytes.find("Press return to reopen"), String::npos) << file;
    }
  }
}

TEST(ServiceRun, RestoreOverAnExistingDatabaseNeedsReplace) {
  TempDir dir;
  String db = dir.File("a.fdb"), gbk = dir.File("a.gbk");
  CreateTestDatabase(db, 10);
  Backup(db, gbk, nullptr);
  try {
    Restore(gbk, db, {CreateNewDB}, nullptr);
    ADD_FAILURE() << "restored over an existing database";
  } catch (const EFIBInterBaseError& e) {
    EXPECT_EQ(e.IBErrorCode(), 336330766) << e.Message();
  }
  Restore(gbk, db, {Replace}, nullptr);
  EXPECT_EQ(CountRows(db), 10);
}

TEST(ServiceRun, BackupOfAMissingFileGivesTheServersError) {
  TempDir dir;
  try {
    Backup(dir.File("missing.fdb"), dir.File("x.gbk"), nullptr);
    ADD_FAILURE() << "backed up a missing file";
  } catch (const EFIBInterBaseError& e) {
    EXPECT_NE(e.IBMessage().find("missing.fdb"), String::npos) << e.Message();
  }
}

TEST(ServiceRun, RestoreOfADamagedBackupFails) {
  TempDir dir;
  String gbk = dir.File("junk.gbk");
  std::ofstream(gbk) << String(4096, 'x');
  Output out;
  try {
    Restore(gbk, dir.File("r.fdb"), {CreateNewDB}, &out);
    ADD_FAILURE() << "restored garbage";
  } catch (const EFIBInterBaseError& e) {
    EXPECT_NE(e.IBErrorCode(), 0) << e.Message();
  }
}

TEST(ServiceRun, ValidationOfACleanDatabaseSucceedsSilently) {
  TempDir dir;
  String db = dir.File("v.fdb");
  CreateTestDatabase(db, 100);
  struct Case {
    TValidateOptions options;
  } cases[] = {{{ValidateDB, ValidateFull}}, {{ValidateDB, CheckDB}}, {{SweepDB}}};
  for (const Case& c : cases) {
    auto svc = EmbeddedService<TpZAZValidationService>();
    Output out;
    svc->SetOnTextNotify(out.Handler());
    svc->SetDatabaseName(db);
    svc->SetOptions(c.options);
    svc->Attach();
    EXPECT_NO_THROW(svc->ServiceStart());
    EXPECT_EQ(out.lines, std::vector<String>{""});
  }
}

TEST(ServiceRun, ValidationOfAMissingFileFailsAtStart) {
  TempDir dir;
  auto svc = EmbeddedService<TpZAZValidationService>();
  svc->SetDatabaseName(dir.File("missing.fdb"));
  svc->SetOptions({ValidateDB});
  svc->Attach();
  EXPECT_THROW(svc->ServiceStart(), EFIBInterBaseError);
  EXPECT_FALSE(svc->Active());
}

TEST(ServiceRun, IncompatibleRepairOptionsAreRefusedByTheServer) {
  TempDir dir;
  String db = dir.File("m.fdb");
  CreateTestDatabase(db, 1);
  auto svc = EmbeddedService<TpZAZValidationService>();
  svc->SetDatabaseName(db);
  svc->SetOptions({MendDB, ValidateDB});
  svc->Attach();
  try {
    svc->ServiceStart();
    ADD_FAILURE();
  } catch (const EFIBInterBaseError& e) {
    EXPECT_EQ(e.IBErrorCode(), 335740932) << e.Message();
  }
}

TEST(ServiceRun, LoopbackServerBackupAndWrongPassword) {
  TestServer server = LoopbackServer();
  if (server.Server.empty()) GTEST_SKIP() << "no loopback server in this environment";
  TempDir dir;
  String db = dir.File("remote.fdb"), gbk = dir.File("remote.gbk");
  CreateTestDatabase(server.Server + ":" + db, 300, "SYSDBA", server.Password);

  FreeingPtr<TpZAZBackupService> svc(New<TpZAZBackupService>(nullptr));
  svc->SetLoginPrompt(false);
  svc->SetProtocol(TCP);
  svc->SetServerName(server.Server);
  svc->Params()->Add("user_name=SYSDBA");
  svc->Params()->Add("password=" + server.Password);
  svc->SetDatabaseName(db);
  svc->BackupFile()->Add(gbk);
  svc->SetVerbose(true);
  Output out;
  svc->SetOnTextNotify(out.Handler());
  svc->Attach();
  svc->ServiceStart();
  svc->Detach();
  EXPECT_GE(out.lines.size(), 10u);
  struct stat st {};
  EXPECT_EQ(stat(gbk.c_str(), &st), 0);

  svc->Params()->SetValues("password", "wrong-" + server.Password);
  try {
    svc->Attach();
    ADD_FAILURE() << "attached with a wrong password";
  } catch (const EFIBInterBaseError& e) {
    EXPECT_EQ(e.IBErrorCode(), 335544472) << e.Message();
    EXPECT_FALSE(svc->Active());
  }
}

TEST(ServiceRun, DamagedDatabaseFileGivesTheServersError) {
  TempDir dir;
  String junk = dir.File("junk.fdb");
  std::ofstream(junk, std::ios::binary) << String(65536, '\x5A');
  try {
    Backup(junk, dir.File("junk.gbk"), nullptr);
    ADD_FAILURE() << "backed up garbage";
  } catch (const EFIBInterBaseError& e) {
    EXPECT_EQ(e.IBErrorCode(), isc_bad_db_format) << e.Message();
    EXPECT_NE(e.IBMessage().find("junk.fdb"), String::npos) << e.Message();
  }
}

TEST(ServiceRun, ValidationReportsDamagedDataPages) {
  TempDir dir;
  String db = dir.File("damaged.fdb");
  CreateTestDatabase(db, 20000);
  {
    // Zero pages in the middle of the file, where the rows live.
    std::fstream f(db, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(0, std::ios::end);
    auto size = static_cast<std::streamoff>(f.tellg());
    String garbage(8192 * 4, '\0');
    f.seekp(size / 2 / 8192 * 8192);
    f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
  }
  auto svc = EmbeddedService<TpZAZValidationService>();
  svc->SetDatabaseName(db);
  svc->SetOptions({ValidateDB, ValidateFull});
  svc->Attach();
  try {
    svc->ServiceStart();
    ADD_FAILURE() << "a damaged database validated clean";
  } catch (const EFIBInterBaseError& e) {
    EXPECT_EQ(e.IBErrorCode(), 335740952) << e.Message();
    EXPECT_NE(e.IBMessage().find("Summary of validation errors"), String::npos) << e.Message();
  }
}

#include "AppSupport.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "EngineTestEnvironment.h"
#include "app/fileNames.h"
#include "app/mainForm.h"
#include "app/VORN.h"
#include "dbaccess/ZAZQuery.h"
#include "forms/Forms.h"
#include "rtl/Files.h"
#include "rtl/NamedObjects.h"
#include "ui/barcontrols/dxBarControls.h"
#include "ui/barcontrols/dxBarItems.h"
#include "ui/bars/dxBar.h"
#include "winapi/Headless.h"

extern char** environ;

namespace apptest {

namespace {

// The process set-up the program makes (the locale, so that file names in any script reach the engine).
// The user's own data folder is never looked at. Each case starts the units it uses.
class ProgramEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    PrepareProcessEnvironment();
    FDataHome = std::make_unique<scratch::Folder>("vorn-app-xdg");
    setenv("XDG_DATA_HOME", FDataHome->Path().c_str(), 1);
  }
  void TearDown() override {
    FDataHome.reset();
  }

private:
  std::unique_ptr<scratch::Folder> FDataHome;
};

[[maybe_unused]] ::testing::Environment* const gEngineEnvironment =
    ::testing::AddGlobalTestEnvironment(new scratch::EngineTestEnvironment("VORN.APP.TEST."));
[[maybe_unused]] ::testing::Environment* const gProgramEnvironment =
    ::testing::AddGlobalTestEnvironment(new ProgramEnvironment);

// A connection of its own to a database, dialect and character set as given.
template <class F>
auto WithConnection(const String& path, int dialect, F&& work) {
  TFIBDatabase* db = New<TFIBDatabase>(nullptr);
  TFIBTransaction* tr = New<TFIBTransaction>(nullptr);
  struct Closer {
    TFIBDatabase* DB;
    TFIBTransaction* TR;
    ~Closer() {
      if (TR->InTransaction()) TR->Commit();
      TR->Free();
      DB->Close();
      DB->Free();
    }
  } closer{db, tr};
  scratch::Configure(db, path, dialect);
  tr->SetDefaultDatabase(db);
  db->Open();
  tr->StartTransaction();
  return work(db, tr);
}

Variant FirstValue(TFIBDatabase* db, TFIBTransaction* tr, const String& sql) {
  TFIBQuery* q = New<TFIBQuery>(nullptr);
  struct Freer {
    TFIBQuery* Q;
    ~Freer() { Q->Free(); }
  } freer{q};
  q->SetDatabase(db);
  q->SetTransaction(tr);
  q->SQL()->SetText(sql);
  q->ExecQuery();
  return q->Eof() ? Variant::Null() : q->Fields(0)->GetAsVariant();
}

}  // namespace

bool ProtectFromDeletion(const String& file, bool protect) {
  if (geteuid() != 0) return chmod(ExtractFileDir(file).c_str(), protect ? 0500 : 0700) == 0;
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = protect ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return ok;
}

namespace {

// Whether the process holds an exclusive file lock on the file (as the engine does on an open database),
// read from the kernel's lock table without taking a lock here.
bool ProcessLocksFile(int pid, const String& file) {
  struct stat st {};
  if (stat(file.c_str(), &st) != 0) return false;
  std::ifstream locks("/proc/locks");
  std::string kind, mode, access, device;
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number;
    long lockPid = 0;
    if (!(fields >> number >> kind >> mode >> access >> lockPid >> device)) continue;
    if (kind != "FLOCK" || lockPid != pid) continue;
    const size_t colon = device.rfind(':');
    if (colon != std::string::npos && std::stoull(device.substr(colon + 1)) == st.st_ino) return true;
  }
  return false;
}

}  // namespace

THoldingProcess::THoldingProcess(const String& database) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string tool = "isql-fb", quiet = "-q", user = "-user", sysdba = "SYSDBA", path = database;
  char* argv[] = {tool.data(), quiet.data(), user.data(), sysdba.data(), path.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "isql-fb", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[0]);
  if (spawned != 0) {
    close(pipeFds[1]);
    return;
  }
  FPid = pid;
  FInput = pipeFds[1];
  for (int i = 0; i < 600 && !FAttached; ++i) {
    FAttached = ProcessLocksFile(FPid, database);
    if (!FAttached) usleep(100 * 1000);
  }
}

THoldingProcess::~THoldingProcess() {
  if (FInput >= 0) close(FInput);  // end of input: the tool detaches and ends
  if (FPid > 0) {
    int status = 0;
    waitpid(FPid, &status, 0);
  }
}

bool ProtectFolderFromNewFiles(const String& folder, bool protect) {
  if (geteuid() != 0) return chmod(folder.c_str(), protect ? 0500 : 0700) == 0;
  return ProtectFromDeletion(folder, protect);
}

bool ProtectFromWriting(const String& file, bool protect) {
  if (geteuid() != 0) return chmod(file.c_str(), protect ? 0400 : 0600) == 0;
  return ProtectFromDeletion(file, protect);
}

void MakeSampleDatabase(const String& path, int32_t rows) {
  scratch::CreateDatabase(path);
  WithConnection(path, 3, [&](TFIBDatabase* db, TFIBTransaction* tr) {
    scratch::Exec(db, tr, "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40))");
    tr->Commit();
    tr->StartTransaction();
    scratch::Exec(db, tr,
                  "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + IntToStr(rows) +
                      ") DO BEGIN INSERT INTO T VALUES (:I, 'строка ' || :I); I = I + 1; END END");
    return 0;
  });
}

int64_t CountSampleRows(const String& path, int64_t* idSum) {
  return WithConnection(path, 3, [&](TFIBDatabase* db, TFIBTransaction* tr) {
    if (idSum) {
      const Variant sum = FirstValue(db, tr, "SELECT SUM(ID) FROM T");
      *idSum = VarIsNull(sum) ? 0 : sum.AsInt64();
    }
    return FirstValue(db, tr, "SELECT COUNT(*) FROM T").AsInt64();
  });
}

void ExecOnDatabase(const String& path, const String& sql, int dialect) {
  WithConnection(path, dialect, [&](TFIBDatabase* db, TFIBTransaction* tr) {
    scratch::Exec(db, tr, sql);
    return 0;
  });
}

Variant DatabaseValue(const String& path, const String& sql, int dialect) {
  return WithConnection(path, dialect, [&](TFIBDatabase* db, TFIBTransaction* tr) { return FirstValue(db, tr, sql); });
}

void AppTest::ExecOwn(const String& sql) { ExecOnDatabase(ProgramFolder + "/db.gdb", sql, 1); }

Variant AppTest::OwnValue(const String& sql) { return DatabaseValue(ProgramFolder + "/db.gdb", sql, 1); }

namespace {

// The template made by an earlier process of this very executable (a CTest entry runs a few tests each), kept
// beside it under a name of the executable's own name, size and time, so that a rebuilt one makes its own and
// the other test executables of the folder keep theirs: empty when there is none or the folder cannot be
// written.
String SharedTemplateOwnDatabase() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  struct stat st {};
  if (error || ::stat(exe.c_str(), &st) != 0) return String();
  const std::filesystem::path folder = exe.parent_path();
  const String prefix = "own-db-template-" + exe.filename().string() + "-";
  const String name = prefix + std::to_string(st.st_size) + "-" + std::to_string(st.st_mtim.tv_sec) + "." +
                      std::to_string(st.st_mtim.tv_nsec) + ".gdb";
  const String path = (folder / name).string();
  if (::access(path.c_str(), R_OK) == 0) return path;
  // Made under a name of its own and renamed whole: a process that finds the name finds a whole database.
  String made = (folder / (prefix + "XXXXXX")).string();
  if (!::mkdtemp(made.data())) return String();
  const String file = made + "/db.gdb";
  CreateOwnDatabase(file);
  const bool moved = ::rename(file.c_str(), path.c_str()) == 0;
  std::filesystem::remove_all(made, error);
  if (!moved) return String();
  // The templates of earlier builds of this executable go; the prefix holds the executable's name and a '-'
  // after it, so another executable's templates (app_tests beside app-x11_tests) are never taken for them.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const String other = entry.path().filename().string();
    if (other != name && other.rfind(prefix, 0) == 0 && other.size() > 4 && other.substr(other.size() - 4) == ".gdb" &&
        other.find_first_not_of("0123456789-.", prefix.size()) == other.size() - 3)
      std::filesystem::remove(entry.path(), error);
  }
  return path;
}

}  // namespace

const String& TemplateOwnDatabase() {
  // Made on first use by the first process of this executable that needs it, and kept for the next ones;
  // else made for this process alone and removed when it ends. A kept one that has gone while this process
  // ran (the executable rebuilt under it, the folder cleaned) is replaced by one of this process's own.
  static std::unique_ptr<scratch::Folder> folder;
  static String path = SharedTemplateOwnDatabase();
  if (path.empty() || (!folder && ::access(path.c_str(), R_OK) != 0)) {
    folder = std::make_unique<scratch::Folder>("vorn-app-template");
    path = folder->File("db.gdb");
    CreateOwnDatabase(path);
  }
  return path;
}

void AppTest::SetUp() {
  std::error_code noFolder;
  SavedWorkingFolder = std::filesystem::current_path(noFolder).string();
  StartUnits({&mainUnit});
  ClockInstalled = std::make_unique<TClockInstaller>(Clock);
  ProgramFolder = Root.File("программа");
  DatabasesFolder = Root.File("базы данных");
  BackupsFolder = Root.File("архив");
  for (const String& f : {ProgramFolder, DatabasesFolder, BackupsFolder}) ForceDirectories(f);
  // The reports kept of stopped runs go into the case's own folder.
  StateHome = Root.File("state");
  if (const char* saved = std::getenv("XDG_STATE_HOME")) SavedStateHome = saved;
  setenv("XDG_STATE_HOME", StateHome.c_str(), 1);
  Lines = new TStringList();
}

void AppTest::TearDown() {
  if (Module) Module->Free();
  Module = nullptr;
  SetMadeFilesFolder(String());
  delete Lines;
  ClockInstalled.reset();
  FinishUnits();
  // The next case of the process (a program started as a process of its own, say) finds the variable as
  // it was, not naming this case's folder, which is gone.
  if (SavedStateHome)
    setenv("XDG_STATE_HOME", SavedStateHome->c_str(), 1);
  else
    unsetenv("XDG_STATE_HOME");
  if (!SavedWorkingFolder.empty() && chdir(SavedWorkingFolder.c_str()) != 0)
    ADD_FAILURE() << "could not go back to " << SavedWorkingFolder;
}

void AppTest::OpenModule(bool withDatabase) {
  if (withDatabase) {
    ASSERT_TRUE(CopyFile(TemplateOwnDatabase(), ProgramFolder + "/db.gdb", true));
    ForceDirectories(ProgramFolder + "/bk");
  }
  Module = New<TdmMain>(nullptr);
  Module->SetWindow(&Window);
  Module->Report().SetLines(Lines);
  Module->OpenOwnDatabase(ProgramFolder);
}


int32_t AppTest::AddLocalProject(const String& name, const String& rsFolder, const String& bkFolder) {
  Module->AddProject();
  Module->qProjects->Edit();
  Module->qProjects->FieldByName("NAME")->SetAsString(name);
  Module->qProjects->FieldByName("RSFOLDER")->SetAsString(rsFolder);
  Module->qProjects->FieldByName("BKFOLDER")->SetAsString(bkFolder);
  Module->qProjects->FieldByName("ISREMOTE")->SetAsString("F");
  Module->SaveProject();
  return Module->qProjects->FieldByName("ID")->AsInteger();
}

String AppTest::ReportText() const {
  String text;
  for (int32_t i = 0; i < Lines->Count(); ++i) text += Lines->Strings(i) + "\r\n";
  return text;
}

std::vector<String> AppTest::ReportLines() const {
  std::vector<String> lines;
  for (int32_t i = 0; i < Lines->Count(); ++i) lines.push_back(Lines->Strings(i));
  return lines;
}

bool AppTest::ReportHas(const String& line) const {
  const std::vector<String> lines = ReportLines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool AppTest::ReportHasList(const String& head, const std::vector<String>& names) const {
  std::vector<String> expected{head, ""};
  expected.insert(expected.end(), names.begin(), names.end());
  expected.push_back("");
  const std::vector<String> lines = ReportLines();
  return std::search(lines.begin(), lines.end(), expected.begin(), expected.end()) != lines.end();
}

int AppTest::CountLinesStartingWith(const String& prefix) const {
  int n = 0;
  for (const String& l : ReportLines()) n += l.rfind(prefix, 0) == 0;
  return n;
}

std::vector<String> AppTest::FileList() {
  std::vector<String> names;
  TdxMemData* md = Module->mdDbFiles;
  if (!md->Active()) return names;
  md->First();
  for (; !md->Eof(); md->Next()) names.push_back(md->FieldByName("filename")->AsString());
  md->First();
  return names;
}

void AppTest::CheckFiles(std::initializer_list<const char*> names) {
  TdxMemData* md = Module->mdDbFiles;
  for (const char* name : names) {
    ASSERT_TRUE(md->Locate("filename", Variant(String(name)), TLocateOptions{})) << name;
    md->Edit();
    md->FieldByName("check")->SetAsBoolean(true);
    md->Post();
  }
}

TFileIdentity IdentityOfPath(const String& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return TFileIdentity{};
  return TFileIdentity{st.st_dev, st.st_ino};
}

void MakersGone() {
  const String path = JoinPath(MadeFilesFolder(), "made-files");
  std::vector<TMadeFile> files = DecodeMadeFiles(FileBytes(path));
  for (TMadeFile& f : files) {
    // The process id a name holds is its maker's (any other entry is not the program's); where the name
    // holds none, a process id no process has (above the kernel's limit). Of this boot, with a start no
    // process has.
    const String name = ExtractFileName(f.Path);
    pid_t pid = 0;
    if (f.Kind == mfEngineName || (f.Kind == mfPartialBackup && IsEngineNameForm(name))) pid = EngineNamePid(name);
    else if (f.Kind == mfSideCopy && !IsTemporarySideCopy(name, pid)) pid = 0;
    f.Maker = TMakerStamp{pid > 0 ? pid : 0x7FFFFFF0, 0, ThisProcessStamp().Boot};
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << EncodeMadeFiles(files);
}

void RecordLeftover(TMadeFileKind kind, const String& path, const TFileIdentity& restored) {
  ASSERT_FALSE(MadeFilesFolder().empty());
  ASSERT_TRUE(RecordExistingFile(kind, path, IdentityOfPath(path))) << path;
  // Its maker the process its name holds, if any, before the record is changed again.
  MakersGone();
  if (!(restored == TFileIdentity{})) {
    ASSERT_TRUE(SetRestoredOf(path, restored));
  }
}

TSecondCopy::TSecondCopy(const String& role, const String& programFolder, const String& databases,
                         const String& backups, const String& state, const String& log,
                         const std::vector<std::string>& environment, const std::vector<std::string>& launcher)
    : FLog(log) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
  // The end the copy writes into goes to its descriptor 3: kept away from 3 here, so that the copy's
  // duplicate is a new descriptor (one that the exec keeps).
  const int writeEnd = fcntl(pipeFds[1], F_DUPFD_CLOEXEC, 10);
  close(pipeFds[1]);
  pipeFds[1] = writeEnd;
  if (writeEnd < 0) {
    close(pipeFds[0]);
    return;
  }
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const bool replaced = std::any_of(environment.begin(), environment.end(), [&](const std::string& given) {
      const size_t eq = given.find('=');
      return eq != std::string::npos && entry.compare(0, eq + 1, given, 0, eq + 1) == 0;
    });
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), environment.begin(), environment.end());
  // The copy takes the embedded engine's shared locks in a folder of its own: the cases end copies as a
  // kill -9 does, and a copy killed while it held one of them would stop every other engine of the machine
  // that shares the folder (in a process id namespace of its own, the engine cannot even tell that its
  // holder is gone). Its databases stay its own while it runs: the engine holds each file it opens for
  // itself, whatever folder its locks are in.
  if (std::none_of(environment.begin(), environment.end(), [](const std::string& given) {
        return given.rfind("FIREBIRD_LOCK=", 0) == 0;
      })) {
    const std::string own = std::string(log) + ".engine-locks";
    mkdir(own.c_str(), 0700);
    env.erase(std::remove_if(env.begin(), env.end(), [](const std::string& e) { return e.rfind("FIREBIRD_LOCK=", 0) == 0; }),
              env.end());
    env.push_back("FIREBIRD_LOCK=" + own);
  }
  // The copy's own scratch folders (its case's and its process's) go beside its log, in the case's folder
  // that the case removes: a copy ended by a kill never removes them itself.
  {
    const std::string own = std::string(log) + ".tmp";
    mkdir(own.c_str(), 0700);
    env.erase(std::remove_if(env.begin(), env.end(), [](const std::string& e) { return e.rfind("TMPDIR=", 0) == 0; }),
              env.end());
    env.push_back("TMPDIR=" + own);
  }
  env.push_back(std::string(RoleVariable) + "=" + role);
  env.push_back("VORN_SECOND_COPY_PROGRAM=" + programFolder);
  env.push_back("VORN_SECOND_COPY_DATABASES=" + databases);
  env.push_back("VORN_SECOND_COPY_BACKUPS=" + backups);
  env.push_back("VORN_SECOND_COPY_STATE=" + state);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string exe = "/proc/self/exe", filter = "--gtest_filter=SecondCopy.ActsWhenAsked";
  std::vector<std::string> args = launcher;
  if (!launcher.empty()) {
    // The launcher runs this executable by its own path (its /proc/self/exe is the launcher).
    std::error_code ec;
    exe = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  }
  args.push_back(exe);
  args.push_back(filter);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (!launcher.empty()) exe = launcher[0];
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], StoppedFd);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int spawned = launcher.empty() ? posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data())
                                       : posix_spawnp(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (spawned != 0) {
    close(pipeFds[0]);
    return;
  }
  FPid = pid;
  FStopped = pipeFds[0];
}

TSecondCopy::~TSecondCopy() {
  Kill();
  if (FStopped >= 0) close(FStopped);
}

bool TSecondCopy::WaitStopped(int seconds) {
  if (FStopped < 0) return false;
  pollfd p{FStopped, POLLIN, 0};
  if (poll(&p, 1, seconds * 1000) != 1) return false;
  char c = 0;
  return read(FStopped, &c, 1) == 1;  // end of input: the copy ended without getting there
}

void TSecondCopy::Kill() {
  if (FPid <= 0) return;
  kill(FPid, SIGKILL);
  int status = 0;
  waitpid(FPid, &status, 0);
  // What its engine environment would have removed at its end.
  const String channel = "VORN.APP.TEST." + IntToStr(static_cast<int64_t>(FPid));
  TNamedSharedMemory::Unlink(channel + ".SharedMem");
  TNamedMutex::Unlink(channel + ".Mutex");
  for (const char* e : {".WriteEvent", ".WriteFinishedEvent", ".ReadEvent", ".ReadFinishedEvent"})
    TNamedEvent::Unlink(channel + e);
  FPid = -1;
}

std::string TSecondCopy::Output() const { return FileBytes(FLog); }

POINT ToolbarPoint(TdxBarButton* item) {
  TdxBar* bar = fmMain->dxBarManager->Bars()->Items(1);
  for (int32_t i = 0; i < bar->ItemLinks()->Count(); ++i) {
    TdxBarItemLink* link = bar->ItemLinks()->Items(i);
    if (link->Item() != item) continue;
    const RECT r = link->ItemRect();
    return bar->GetControl()->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  ADD_FAILURE() << "no link of " << item->Name();
  return POINT{0, 0};
}

}  // namespace apptest

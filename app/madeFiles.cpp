// The record of the files the program made (madeFiles.h): the stamp of a process, the record's bytes and
// its file in the program's state folder.
#include "app/madeFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>

#include "app/fileNames.h"
#include "rtl/Files.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"

namespace {

// ---- the process that made a file ----------------------------------------------------------------------

// A small system file read whole: at most limit bytes ("" when it cannot be read).
std::string ReadSmallFile(const char* path, size_t limit) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::string();
  std::string text(limit, '\0');
  size_t got = 0;
  while (got < limit) {
    const ssize_t n = ::read(fd, text.data() + got, limit - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  text.resize(got);
  return text;
}

uint64_t Fnv64(const std::string& bytes) {
  uint64_t h = 14695981039346656037ull;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

uint64_t BootHash() {
  static const uint64_t boot = [] {
    const std::string id = ReadSmallFile("/proc/sys/kernel/random/boot_id", 64);
    return id.empty() ? uint64_t{1} : Fnv64(id);
  }();
  return boot;
}

// The machine: its id, else its name.
const std::string& MachineId() {
  static const std::string machine = [] {
    std::string id = ReadSmallFile("/etc/machine-id", 64);
    if (id.empty()) id = ReadSmallFile("/var/lib/dbus/machine-id", 64);
    if (id.empty()) {
      struct utsname names {};
      if (::uname(&names) == 0) id = names.nodename;
    }
    return id;
  }();
  return machine;
}

uint64_t NonZero(uint64_t h) { return h == 0 ? uint64_t{1} : h; }

// Never 0 (that stands for an entry of an older form).
uint64_t MachineHash() {
  static const uint64_t machine = NonZero(Fnv64("machine\n" + MachineId()));
  return machine;
}

// Where a process id means something: the machine and the process id namespace this process sees. Never
// 0 (that stands for an entry of the oldest form).
uint64_t HostHash() {
  static const uint64_t host = [] {
    std::string id = MachineId();
    char space[64] = {};
    const ssize_t n = ::readlink("/proc/self/ns/pid", space, sizeof space - 1);
    if (n > 0) id += "\n" + std::string(space, static_cast<size_t>(n));
    return NonZero(Fnv64(id));
  }();
  return host;
}

// The start of a process (field 22 of /proc/<pid>/stat, after the command in parentheses, which may hold
// blanks and parentheses itself); 0 when the process is not there.
uint64_t ProcessStart(int32_t pid) {
  if (pid <= 0) return 0;
  const String path = "/proc/" + IntToStr(static_cast<int64_t>(pid)) + "/stat";
  const std::string stat = ReadSmallFile(path.c_str(), 4096);
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  size_t at = close + 1;
  // Fields 3 to 22: the start is the twentieth after the parenthesis.
  for (int field = 3; field < 22; ++field) {
    at = stat.find(' ', at + 1);
    if (at == std::string::npos) return 0;
  }
  uint64_t start = 0;
  size_t digits = 0;
  for (size_t i = at + 1; i < stat.size() && stat[i] >= '0' && stat[i] <= '9' && digits < 19; ++i, ++digits)
    start = start * 10 + static_cast<uint64_t>(stat[i] - '0');
  return digits == 0 ? 0 : start;
}

// ---- the record's bytes ------------------------------------------------------------------------------------

// The form written now, and the older ones, which are still read (a record kept by an earlier version).
constexpr char kMagic[8] = {'V', 'O', 'R', 'N', 'M', 'F', '3', '\n'};
constexpr char kHostMagic[8] = {'V', 'O', 'R', 'N', 'M', 'F', '2', '\n'};
constexpr char kOlderMagic[8] = {'V', 'O', 'R', 'N', 'M', 'F', '1', '\n'};
// kind, pid, start, boot, host, machine, identity (device, inode), restored (device, inode), path length,
// the length of the path of the file a second name stands for
constexpr size_t kEntryFixed = 1 + 4 + 8 * 8 + 4 + 4;
// The form before: no machine.
constexpr size_t kHostEntryFixed = 1 + 4 + 8 * 7 + 4 + 4;
// The oldest form: no host, no second name's file.
constexpr size_t kOlderEntryFixed = 1 + 4 + 8 * 6 + 4;
// The longest record: every entry with the longest paths.
constexpr size_t kRecordLimit = sizeof kMagic + 4 + MadeFilesLimit * (kEntryFixed + 2 * MadeFilePathLimit);

void Put(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

class TRecordReader {
public:
  explicit TRecordReader(const std::string& bytes) : FBytes(bytes) {}
  size_t Left() const { return FBytes.size() - FAt; }
  uint64_t Get(int bytes) {
    if (Left() < static_cast<size_t>(bytes)) Damaged();
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(static_cast<unsigned char>(FBytes[FAt + i])) << (8 * i);
    FAt += static_cast<size_t>(bytes);
    return v;
  }
  std::string Take(size_t length) {
    if (Left() < length) Damaged();
    std::string s = FBytes.substr(FAt, length);
    FAt += length;
    return s;
  }
  [[noreturn]] static void Damaged() { throw Exception("Запись о файлах, созданных программой, повреждена"); }

private:
  const std::string& FBytes;
  size_t FAt = 0;
};

// ---- the record's file ---------------------------------------------------------------------------------------

String& RecordFolder() {
  static String folder;
  return folder;
}

constexpr const char* kRecordName = "made-files";

String RecordPath() { return JoinPath(RecordFolder(), kRecordName); }
String LockPath() { return JoinPath(RecordFolder(), String(kRecordName) + ".lock"); }

// ---- the lock a maker holds while it lives ----------------------------------------------------------------

// Each process that records a file of its own holds, for as long as it lives, the lock (flock) of a file of
// its own beside the record, named by its stamp. A copy of the program in another process id namespace (a
// container) of this machine cannot be looked at by its process id; but every process of one running kernel
// takes such locks in the kernel's one table, and the copies that share the record share this folder: while
// the file's lock is held, its maker lives, and once it is free, its maker is gone, however it ended. The
// file is made locked (under a name of its own first, then linked under its stamp's), so that the file under
// the stamp's name is never free while its maker lives.
String MakersFolder() { return JoinPath(RecordFolder(), String(kRecordName) + ".makers"); }

String MakerHex(uint64_t v) {
  static const char digits[] = "0123456789abcdef";
  String s(16, '0');
  for (int i = 15; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = digits[v & 15];
  return s;
}

String MakerLockName(const TMakerStamp& maker) {
  return MakerHex(maker.Boot) + "-" + MakerHex(maker.Host) + "-" + IntToStr(static_cast<int64_t>(maker.Pid)) + "-" +
         IntToStr(static_cast<int64_t>(maker.Start));
}

// The maker locks this process holds: a folder of the record and the open file whose lock it keeps.
struct THeldMakerLocks {
  std::mutex Lock;
  std::vector<std::pair<String, int>> Held;
};

THeldMakerLocks& HeldMakerLocks() {
  static THeldMakerLocks held;
  return held;
}

// Takes this process's lock in the record's folder, once; called under the record's lock, as the cleaning
// of the gone makers' files is. False when it cannot be made: the entries are written all the same, and a
// copy in another namespace cannot tell whether this one lives (the safe side: its files stay).
bool HoldMakerLock() {
  THeldMakerLocks& held = HeldMakerLocks();
  std::lock_guard<std::mutex> guard(held.Lock);
  const String folder = MakersFolder();
  const String name = MakerLockName(ThisProcessStamp());
  const String path = JoinPath(folder, name), fresh = JoinPath(folder, "." + name + ".new");
  for (auto it = held.Held.begin(); it != held.Held.end(); ++it) {
    if (it->first != folder) continue;
    // Still the file under its name (the folder may have been deleted and made anew since).
    struct stat heldState {}, named {};
    if (::fstat(it->second, &heldState) == 0 && ::lstat(path.c_str(), &named) == 0 &&
        heldState.st_dev == named.st_dev && heldState.st_ino == named.st_ino)
      return true;
    ::close(it->second);
    held.Held.erase(it);
    break;
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  ::unlink(fresh.c_str());
  const int fd = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
  if (fd < 0) return false;
  // Locked before it takes its name, which it takes in one step: a file of a process of the same stamp that
  // is gone (a namespace made anew whose first process reads as the same start) is replaced, never left
  // free under the name of one that lives.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || std::rename(fresh.c_str(), path.c_str()) != 0) {
    ::close(fd);
    ::unlink(fresh.c_str());
    return false;
  }
  held.Held.emplace_back(folder, fd);
  return true;
}

// Whether the maker of another namespace of this running kernel lives, by its lock: unknown when it has no
// file (a version of the program that took none made the entry, or the file could not be made).
TMakerState LockedMakerState(const TMakerStamp& maker) {
  if (RecordFolder().empty()) return msUnknown;
  const String path = JoinPath(MakersFolder(), MakerLockName(maker));
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return msUnknown;
  struct stat st {};
  int result = -1, error = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // Shared: two copies that look at once never take each other for the maker.
    do result = ::flock(fd, LOCK_SH | LOCK_NB);
    while (result != 0 && errno == EINTR);
    error = errno;
  }
  ::close(fd);
  if (result == 0) return msGone;
  return error == EWOULDBLOCK ? msRunning : msUnknown;
}

// The files of the makers that are gone and that no entry of the record names any more go (called under
// the record's lock, after a change).
void DropGoneMakersLocks(const std::vector<TMadeFile>& files) {
  const int dirFd = ::open(MakersFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (dirFd < 0) return;
  ScopeExit closeFolder([&] { ::close(dirFd); });
  std::vector<String> names;
  if (DIR* dir = ::fdopendir(::dup(dirFd))) {
    while (dirent* e = ::readdir(dir)) {
      const String name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  const String own = MakerLockName(ThisProcessStamp());
  for (const String& name : names) {
    if (name == own) continue;
    if (std::any_of(files.begin(), files.end(), [&](const TMadeFile& f) { return MakerLockName(f.Maker) == name; }))
      continue;
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) continue;
    struct stat st {};
    // Removed while its lock is held here: nobody holds it, so its maker is gone.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlinkat(dirFd, name.c_str(), 0);
    ::close(fd);
  }
}

// What the lock file says of the record: nothing yet (no record was ever kept here, or one of a program
// that removed it when it was empty), "kept" (a record is kept from now on, so one that is gone was
// deleted), or "lost" (it was deleted once: files made before are not in it).
constexpr const char* kKeptMark = "kept\n";
constexpr const char* kLostMark = "lost\n";

std::string ReadMark() {
  const int fd = ::open(LockPath().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::string();
  char buffer[16];
  ssize_t n = -1;
  do n = ::read(fd, buffer, sizeof buffer);
  while (n < 0 && errno == EINTR);
  ::close(fd);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// ---- what went wrong with the record, said once ---------------------------------------------------------

enum TTroubleKind : uint8_t { tkNone, tkRead, tkLost, tkWrite };

struct TTrouble {
  std::mutex Lock;
  TTroubleKind Kind = tkNone;
  String Text;
  bool Said = false;
};

TTrouble& Trouble() {
  static TTrouble trouble;
  return trouble;
}

const char* const kLeftoversUnknown =
    "программа не знает, какие из оставшихся файлов временных копий БД, восстановления БД и незавершенных "
    "резервных копий создала она: ни одного из них она не удаляет, не называет ненужным и не предлагает удалить";

void SetTrouble(TTroubleKind kind, const String& text) {
  TTrouble& t = Trouble();
  std::lock_guard<std::mutex> lock(t.Lock);
  // What cannot be read says more than what cannot be written after it; a deleted record is said before
  // anything else replaces it.
  if (t.Kind == tkLost && !t.Said && kind != tkLost) return;
  if (t.Kind == tkRead && kind == tkWrite) return;
  if (t.Kind == kind && t.Text == text) return;
  t.Kind = kind;
  t.Text = text;
  t.Said = false;
}

// The record worked (read, or read and written): a trouble of that kind is over. A deleted record is over
// only once it has been said.
void TroubleOver(bool written) {
  TTrouble& t = Trouble();
  std::lock_guard<std::mutex> lock(t.Lock);
  if (t.Kind == tkNone || (t.Kind == tkLost && !t.Said) || (t.Kind == tkWrite && !written)) return;
  t.Kind = tkNone;
  t.Text.clear();
  t.Said = false;
}

void UnreadableTrouble(const String& reason) {
  SetTrouble(tkRead, "Запись о файлах, созданных программой, не читается : " + NameText(RecordPath()) + " : " + reason +
                         ". Пока это так, " + kLeftoversUnknown +
                         "; восстановление БД, под именем файла восстановления которой есть файл, не выполняется. "
                         "Программа не заменяет эту запись, пока не может ее прочитать: исправьте или удалите этот "
                         "файл.");
}

void LostTrouble() {
  SetTrouble(tkLost, "Запись о файлах, созданных программой, удалена : " + NameText(RecordPath()) +
                         ". Файлы, которые программа создала до этого и которые остались, ей больше не известны: " +
                         kLeftoversUnknown + ".");
}

void UnwritableTrouble(const String& reason) {
  SetTrouble(tkWrite, "Запись о файлах, созданных программой, не удается сохранить : " + NameText(RecordPath()) + " : " + reason +
                          ". Файлы, которые программа создает сейчас (временные копии БД, файлы восстановления БД, "
                          "незавершенные резервные копии), не будут ей известны, если ее работа прервется: такие "
                          "файлы она не удаляет, не называет ненужными и не предлагает удалить.");
}

// The record's own lock: held for the few moments of one change. Taken at once or not at all with
// wait false.
class TRecordLock {
public:
  explicit TRecordLock(bool wait = true) {
    FFd = ::open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    if (FFd < 0) {
      FError = ErrnoText(errno);
      return;
    }
    struct stat st {};
    if (::fstat(FFd, &st) != 0 || !S_ISREG(st.st_mode)) {
      FError = NameText(LockPath()) + " не является файлом";
      Drop();
      return;
    }
    // Another copy holds it for a moment only; one that holds it for seconds is stuck, and the change
    // is given up rather than waited for.
    for (int attempt = 0; attempt < (wait ? 300 : 1); ++attempt) {
      if (::flock(FFd, LOCK_EX | LOCK_NB) == 0) {
        FLocked = true;
        return;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) break;
      if (wait) ::usleep(10 * 1000);
    }
    FError = "запись занята другой копией программы";
    Drop();
  }
  ~TRecordLock() { Drop(); }
  TRecordLock(const TRecordLock&) = delete;
  TRecordLock& operator=(const TRecordLock&) = delete;
  bool Locked() const { return FLocked; }
  const String& Error() const { return FError; }
  void Mark(const char* mark) {
    // Best effort: without the mark, a record deleted later reads as one never kept.
    if (::ftruncate(FFd, 0) != 0) return;
    [[maybe_unused]] const ssize_t written = ::pwrite(FFd, mark, std::strlen(mark), 0);
  }

private:
  void Drop() {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
    FLocked = false;
  }
  int FFd = -1;
  bool FLocked = false;
  String FError;
};

enum TReadOutcome : uint8_t {
  roRead,        // read
  roNone,        // there is none, and none was kept here before
  roLost,        // there is none, though one was kept here: it was deleted
  roUnreadable,  // it is there and cannot be read: Reason says why
};

struct TRecordRead {
  TReadOutcome Outcome = roNone;
  std::vector<TMadeFile> Files;
  String Reason;
  bool OlderForm = false;
};

// Whether an entry can be one the program wrote: a process id it can have, and for a name that holds the
// process id of its maker (a second name, a temporary side copy), the name's form with that id. A record
// put together by hand or by another program may hold any other; such an entry says nothing of a file.
bool PossibleEntry(const TMadeFile& f) {
  if (f.Maker.Pid <= 0) return false;
  const String name = ExtractFileName(f.Path);
  pid_t pid = 0;
  switch (f.Kind) {
    case mfEngineName:
      return EngineNamePid(name) == f.Maker.Pid;
    case mfSideCopy:
      return IsTemporarySideCopy(name, pid) && pid == f.Maker.Pid;
    case mfPartialBackup:
      // A backup the server wrote under a name of the second names' form (in the folder above a dated
      // folder whose path is not UTF-8) holds its maker's id as they do.
      return !IsEngineNameForm(name) || EngineNamePid(name) == f.Maker.Pid;
    default:
      return true;
  }
}

// Drops the entries the program never writes: impossible ones, and every entry of a name the record holds
// more than once (the program keeps one entry a name, so none of them is its own).
void DropImpossibleEntries(std::vector<TMadeFile>& files) {
  std::vector<String> paths;
  paths.reserve(files.size());
  for (const TMadeFile& f : files) paths.push_back(f.Path);
  std::sort(paths.begin(), paths.end());
  std::vector<String> twice;
  for (size_t i = 1; i < paths.size(); ++i)
    if (paths[i] == paths[i - 1] && (twice.empty() || twice.back() != paths[i])) twice.push_back(paths[i]);
  files.erase(std::remove_if(files.begin(), files.end(),
                             [&](const TMadeFile& f) {
                               return !PossibleEntry(f) || std::binary_search(twice.begin(), twice.end(), f.Path);
                             }),
              files.end());
}

TRecordRead ReadRecordFile() {
  TRecordRead r;
  const String path = RecordPath();
  auto unreadable = [&](const String& reason) {
    r.Outcome = roUnreadable;
    r.Reason = reason;
    return r;
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT) {
      const std::string mark = ReadMark();
      r.Outcome = mark == kKeptMark || mark == kLostMark ? roLost : roNone;
      return r;
    }
    if (error == ELOOP) return unreadable("под этим именем символическая ссылка, а не файл записи");
    return unreadable(ErrnoText(error));
  }
  ScopeExit closeFile([&] { ::close(fd); });
  struct stat st {};
  if (::fstat(fd, &st) != 0) return unreadable(ErrnoText(errno));
  if (S_ISDIR(st.st_mode)) return unreadable("под этим именем директория, а не файл записи");
  if (!S_ISREG(st.st_mode)) return unreadable("под этим именем не обычный файл");
  if (static_cast<uint64_t>(st.st_size) > kRecordLimit) return unreadable("файл записи слишком велик");
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return unreadable(ErrnoText(errno));
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  try {
    r.Files = DecodeMadeFiles(bytes, &r.OlderForm);
  } catch (const Exception&) {
    return unreadable("запись повреждена");
  }
  // Entries the program never writes are not taken for its own, and a change of the record drops them.
  DropImpossibleEntries(r.Files);
  r.Outcome = roRead;
  return r;
}

// The name a writer gives the record while it writes it: the record's name, ".", its process id, ".tmp".
String TemporaryRecordName(pid_t pid) { return String(kRecordName) + "." + IntToStr(static_cast<int64_t>(pid)) + ".tmp"; }

// The process id of a temporary record's name (TemporaryRecordName); 0 for any other name.
pid_t TemporaryRecordPid(const String& name) {
  const String head = String(kRecordName) + ".", tail = ".tmp";
  if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
      name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
    return 0;
  int64_t pid = 0;
  for (size_t i = head.size(); i < name.size() - tail.size(); ++i) {
    if (name[i] < '0' || name[i] > '9' || (i == head.size() && name[i] == '0')) return 0;
    pid = pid * 10 + (name[i] - '0');
    if (pid > INT32_MAX) return 0;
  }
  return static_cast<pid_t>(pid);
}

// Written whole under a temporary name and renamed over the record; an empty record is kept too (its
// absence later says that it was deleted). False with error saying why.
bool WriteRecordFile(const std::vector<TMadeFile>& files, String& error) {
  const String path = RecordPath();
  const std::string bytes = EncodeMadeFiles(files);
  const String temporary = JoinPath(RecordFolder(), TemporaryRecordName(::getpid()));
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
  if (fd < 0) {
    error = ErrnoText(errno);
    return false;
  }
  int failure = 0;
  for (size_t done = 0; done < bytes.size() && failure == 0;) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) done += static_cast<size_t>(n);
    else if (n < 0 && errno == EINTR) continue;
    else failure = n < 0 ? errno : EIO;
  }
  // On the disk before it takes the record's name: a crash of the system leaves the old record or the
  // new one, never a part.
  if (failure == 0 && ::fsync(fd) != 0) failure = errno;
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) failure = errno;
  if (failure != 0) {
    ::unlink(temporary.c_str());
    error = ErrnoText(failure);
    return false;
  }
  return true;
}

// Reads the record, lets change alter it and writes it back, under the record's lock. An entry whose
// process is gone and whose file is gone is dropped on the way: nothing is left to tell of it. A record
// that cannot be read is left as it is.
bool ChangeRecord(const std::function<bool(std::vector<TMadeFile>&)>& change) {
  if (RecordFolder().empty()) return false;
  if (!DirectoryExists(RecordFolder())) {
    if (!ForceDirectories(RecordFolder())) {
      UnwritableTrouble("не удается создать директорию " + NameText(RecordFolder()));
      return false;
    }
    ::chmod(RecordFolder().c_str(), 0700);  // the user's own
  }
  TRecordLock lock;
  if (!lock.Locked()) {
    UnwritableTrouble(lock.Error());
    return false;
  }
  TRecordRead read = ReadRecordFile();
  if (read.Outcome == roUnreadable) {
    UnreadableTrouble(read.Reason);
    return false;
  }
  if (read.Outcome == roLost) LostTrouble();
  std::vector<TMadeFile>& files = read.Files;
  if (!change(files)) return false;
  // A maker of another machine or namespace is not known to be gone; its entry goes with its file all the
  // same (a file it makes after that is unknown, which is the safe side), or the record would keep it
  // for ever.
  files.erase(std::remove_if(files.begin(), files.end(),
                             [](const TMadeFile& f) {
                               struct stat st {};
                               return ::lstat(f.Path.c_str(), &st) != 0 && errno == ENOENT &&
                                      (!MakerAlive(f.Maker) || (f.Maker.Host != 0 && f.Maker.Host != HostHash()));
                             }),
              files.end());
  String error;
  if (!WriteRecordFile(files, error)) {
    UnwritableTrouble(error);
    return false;
  }
  DropGoneMakersLocks(files);
  if (read.Outcome == roLost) lock.Mark(kLostMark);
  else if (ReadMark().empty()) lock.Mark(kKeptMark);
  TroubleOver(true);
  return true;
}

// A path an entry can hold: the reader refuses any other, and one such entry would make the whole record
// unreadable.
bool Recordable(const String& path) {
  return !path.empty() && path[0] == '/' && path.size() <= MadeFilePathLimit && path.find('\0') == String::npos;
}

TMadeFile* FindEntry(std::vector<TMadeFile>& files, const String& path) {
  for (TMadeFile& f : files)
    if (f.Path == path) return &f;
  return nullptr;
}

}  // namespace

String MakerLockPath(const TMakerStamp& maker) {
  return RecordFolder().empty() ? String() : JoinPath(MakersFolder(), MakerLockName(maker));
}

TMakerStamp ThisProcessStamp() {
  TMakerStamp stamp;
  stamp.Pid = static_cast<int32_t>(getpid());
  stamp.Start = ProcessStart(stamp.Pid);
  stamp.Boot = BootHash();
  stamp.Host = HostHash();
  stamp.Machine = MachineHash();
  return stamp;
}

TMakerState MakerState(const TMakerStamp& maker) {
  if (maker.Pid <= 0) return msGone;
  if (maker.Host != 0 && maker.Host != HostHash()) {
    // Its process id is not one of the processes seen from here. A process of this machine that ran in a
    // boot that has ended is gone with it (every namespace of a machine shares its boot); one of this
    // running kernel (the boot is the kernel's, whatever the namespace) lives while it holds its lock.
    if (maker.Machine != 0 && maker.Machine == MachineHash() && maker.Boot != BootHash()) return msGone;
    if (maker.Boot == BootHash()) return LockedMakerState(maker);
    return msUnknown;
  }
  if (maker.Start == 0 || maker.Boot != BootHash()) return msGone;
  return ProcessStart(maker.Pid) == maker.Start ? msRunning : msGone;
}

bool MakerOfThisNamespace(const TMakerStamp& maker) { return maker.Host == 0 || maker.Host == HostHash(); }

bool MakerAlive(const TMakerStamp& maker) { return MakerState(maker) != msGone; }

std::string EncodeMadeFiles(const std::vector<TMadeFile>& files) {
  std::string out(kMagic, sizeof kMagic);
  Put(out, files.size(), 4);
  for (const TMadeFile& f : files) {
    Put(out, f.Kind, 1);
    Put(out, static_cast<uint32_t>(f.Maker.Pid), 4);
    Put(out, f.Maker.Start, 8);
    Put(out, f.Maker.Boot, 8);
    Put(out, f.Maker.Host, 8);
    Put(out, f.Maker.Machine, 8);
    Put(out, static_cast<uint64_t>(f.Identity.Device), 8);
    Put(out, static_cast<uint64_t>(f.Identity.Inode), 8);
    Put(out, static_cast<uint64_t>(f.Restored.Device), 8);
    Put(out, static_cast<uint64_t>(f.Restored.Inode), 8);
    Put(out, f.Path.size(), 4);
    out += f.Path;
    Put(out, f.Of.size(), 4);
    out += f.Of;
  }
  return out;
}

std::vector<TMadeFile> DecodeMadeFiles(const std::string& bytes, bool* olderForm) {
  TRecordReader in(bytes);
  const std::string magic = in.Take(sizeof kMagic);
  const bool older = magic == std::string(kOlderMagic, sizeof kOlderMagic);
  const bool hostForm = magic == std::string(kHostMagic, sizeof kHostMagic);
  if (!older && !hostForm && magic != std::string(kMagic, sizeof kMagic)) TRecordReader::Damaged();
  if (olderForm) *olderForm = older;
  const uint64_t count = in.Get(4);
  // Every entry takes its fixed part at least: a count the bytes cannot hold is refused before anything
  // is reserved for it.
  const size_t fixed = older ? kOlderEntryFixed : hostForm ? kHostEntryFixed : kEntryFixed;
  if (count > MadeFilesLimit || count * fixed > in.Left()) TRecordReader::Damaged();
  std::vector<TMadeFile> files;
  files.reserve(static_cast<size_t>(count));
  for (uint64_t i = 0; i < count; ++i) {
    TMadeFile f;
    const uint64_t kind = in.Get(1);
    if (kind < mfSideCopy || kind > (older ? mfPartialBackup : mfEngineName)) TRecordReader::Damaged();
    f.Kind = static_cast<TMadeFileKind>(kind);
    f.Maker.Pid = static_cast<int32_t>(in.Get(4));
    f.Maker.Start = in.Get(8);
    f.Maker.Boot = in.Get(8);
    if (!older) f.Maker.Host = in.Get(8);
    if (!older && !hostForm) f.Maker.Machine = in.Get(8);
    f.Identity.Device = static_cast<dev_t>(in.Get(8));
    f.Identity.Inode = static_cast<ino_t>(in.Get(8));
    f.Restored.Device = static_cast<dev_t>(in.Get(8));
    f.Restored.Inode = static_cast<ino_t>(in.Get(8));
    const uint64_t length = in.Get(4);
    if (length == 0 || length > MadeFilePathLimit || length > in.Left()) TRecordReader::Damaged();
    f.Path = in.Take(static_cast<size_t>(length));
    if (f.Path.find('\0') != String::npos || f.Path[0] != '/') TRecordReader::Damaged();
    if (!older) {
      const uint64_t ofLength = in.Get(4);
      if (ofLength > MadeFilePathLimit || ofLength > in.Left()) TRecordReader::Damaged();
      f.Of = in.Take(static_cast<size_t>(ofLength));
      if (!f.Of.empty() && (f.Of.find('\0') != String::npos || f.Of[0] != '/')) TRecordReader::Damaged();
    }
    files.push_back(std::move(f));
  }
  if (in.Left() != 0) TRecordReader::Damaged();
  return files;
}

void SetMadeFilesFolder(const String& folder) {
  RecordFolder() = folder;
  {
    // What was wrong with another record is not this one's.
    TTrouble& t = Trouble();
    std::lock_guard<std::mutex> lock(t.Lock);
    t.Kind = tkNone;
    t.Text.clear();
    t.Said = false;
  }
  RemoveLeftTemporaryRecords();
}

void RemoveLeftTemporaryRecords() {
  if (RecordFolder().empty()) return;
  const int dirFd = ::open(RecordFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (dirFd < 0) return;
  ScopeExit closeFolder([&] { ::close(dirFd); });
  std::vector<std::pair<String, pid_t>> left;
  if (DIR* dir = ::fdopendir(::dup(dirFd))) {
    while (dirent* e = ::readdir(dir))
      if (const pid_t pid = TemporaryRecordPid(e->d_name); pid > 0) left.emplace_back(e->d_name, pid);
    ::closedir(dir);
  }
  if (left.empty()) return;
  // Every writer writes its temporary record while it holds the record's lock: held here, no such file is
  // being written. Not waited for: a copy that holds it now works on, and the next start looks again.
  TRecordLock lock(false);
  if (!lock.Locked()) return;
  for (const auto& [name, pid] : left) {
    // Only a writer that is gone left it: this process writes none now, and another that runs keeps its
    // name until it ends (its id taken again by another process meanwhile, the file waits for that one).
    if (pid != ::getpid() && ProcessRuns(pid)) continue;
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
      continue;
    ::unlinkat(dirFd, name.c_str(), 0);
  }
}
const String& MadeFilesFolder() { return RecordFolder(); }

bool RecordMadeFile(TMadeFileKind kind, const String& path, const String& of) {
  if (!Recordable(path) || (!of.empty() && !Recordable(of))) return false;
  return ChangeRecord([&](std::vector<TMadeFile>& files) {
    TMadeFile* f = FindEntry(files, path);
    if (f) {
      // An earlier entry of the name: its file still there is not this one's to take over.
      struct stat st {};
      if (::lstat(path.c_str(), &st) == 0 || errno != ENOENT || MakerAlive(f->Maker)) return false;
    } else {
      if (files.size() >= MadeFilesLimit) return false;
      f = &files.emplace_back();
    }
    *f = TMadeFile{};
    f->Kind = kind;
    f->Path = path;
    f->Of = of;
    f->Maker = ThisProcessStamp();
    HoldMakerLock();
    return true;
  });
}

bool RecordExistingFile(TMadeFileKind kind, const String& path, const TFileIdentity& identity) {
  if (!Recordable(path)) return false;
  return ChangeRecord([&](std::vector<TMadeFile>& files) {
    TMadeFile* f = FindEntry(files, path);
    if (!f) {
      if (files.size() >= MadeFilesLimit) return false;
      files.emplace_back();
      f = &files.back();
    }
    *f = TMadeFile{};
    f->Kind = kind;
    f->Path = path;
    f->Maker = ThisProcessStamp();
    f->Identity = identity;
    HoldMakerLock();
    return true;
  });
}

bool ConfirmMadeFile(const String& path, const TFileIdentity& identity) {
  return ChangeRecord([&](std::vector<TMadeFile>& files) {
    TMadeFile* f = FindEntry(files, path);
    if (!f) return false;
    f->Identity = identity;
    return true;
  });
}

bool SetRestoredOf(const String& sideCopy, const TFileIdentity& restored) {
  return ChangeRecord([&](std::vector<TMadeFile>& files) {
    TMadeFile* f = FindEntry(files, sideCopy);
    if (!f) return false;
    f->Restored = restored;
    return true;
  });
}

bool ForgetMadeFile(const String& path) {
  return ChangeRecord([&](std::vector<TMadeFile>& files) {
    const auto end = std::remove_if(files.begin(), files.end(), [&](const TMadeFile& f) { return f.Path == path; });
    if (end == files.end()) return false;
    files.erase(end, files.end());
    return true;
  });
}

TMadeFilesRecord ReadMadeFileRecord() {
  TMadeFilesRecord record;
  if (RecordFolder().empty()) return record;
  TRecordRead read = ReadRecordFile();
  switch (read.Outcome) {
    case roRead:
      record.Files = std::move(read.Files);
      record.Complete = ReadMark() != kLostMark;
      TroubleOver(false);
      break;
    case roNone:
      TroubleOver(false);
      break;
    case roLost:
      record.Complete = false;
      LostTrouble();
      break;
    case roUnreadable:
      record.Complete = false;
      UnreadableTrouble(read.Reason);
      break;
  }
  record.SecondNamesComplete = record.Complete && !read.OlderForm;
  return record;
}

std::vector<TMadeFile> ReadMadeFiles() { return ReadMadeFileRecord().Files; }

String TakeMadeFilesTrouble() {
  TTrouble& t = Trouble();
  std::lock_guard<std::mutex> lock(t.Lock);
  if (t.Kind == tkNone || t.Said) return String();
  t.Said = true;
  return t.Text;
}

const TMadeFile* FindMadeFile(const std::vector<TMadeFile>& files, const String& path) {
  for (const TMadeFile& f : files)
    if (f.Path == path) return &f;
  return nullptr;
}

const TMadeFile* FindMadeFileOf(const std::vector<TMadeFile>& files, const String& path) {
  if (const TMadeFile* f = FindMadeFile(files, path)) return f;
  auto folderOf = [](const String& p, TFileIdentity& id) {
    const String dir = ExtractFileDir(p);
    struct stat st {};
    if (dir.empty() || ::stat(dir.c_str(), &st) != 0) return false;
    id = TFileIdentity{st.st_dev, st.st_ino};
    return true;
  };
  TFileIdentity folder;
  if (!folderOf(path, folder)) return nullptr;
  const String name = ExtractFileName(path);
  for (const TMadeFile& f : files) {
    TFileIdentity other;
    if (ExtractFileName(f.Path) == name && folderOf(f.Path, other) && other == folder) return &f;
  }
  return nullptr;
}

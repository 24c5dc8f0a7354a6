// Paths, names and the file operations of the runs: joining, listing by masks, the backup stamp, the side
// copy of a database file and the deletion of a backup's folder tree.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>
#include <thread>

#include "app/mainPaths.h"
#include "app/backupLock.h"
#include "app/fileNames.h"
#include "app/madeFiles.h"
#include "db/DB.h"
#include "dbaccess/pZAZServices.h"
#include "rtl/DateTime.h"
#include "rtl/Files.h"
#include "rtl/ScopeExit.h"
#include "rtl/StringLists.h"
#include "rtl/SysUtils.h"

String JoinPath(const String& folder, const String& name) {
  if (folder.empty()) throw Exception("Не указана директория для файла " + NameText(name) + "!");
  const char last = folder.back();
  if (last == '/' || last == '\\') return folder + name;
  const bool windowsStyle = folder.find('\\') != String::npos && folder.find('/') == String::npos;
  return folder + (windowsStyle ? '\\' : '/') + name;
}

String BackupStamp(TDateTime moment) { return FormatDateTime("dd-mm-yyyy-hh-nn-ss", moment); }

String BackupFolderOf(const String& root, TDateTime moment) { return JoinPath(root, BackupStamp(moment)); }

String DatabaseNameOfBackup(const String& backupFileName) {
  return backupFileName.size() > 4 ? backupFileName.substr(0, backupFileName.size() - 4) : String();
}

bool IsRemoteText(const String& text) {
  if (text.empty()) return false;
  const char c = text[0];
  return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

std::vector<String> ListFilesByMasks(const String& folder, const String& masks) {
  std::vector<String> names;
  if (folder.empty() || !DirectoryExists(folder) || SplitMaskList(masks).empty()) return names;
  TStringList sorted;
  sorted.SetSorted(true);
  sorted.SetDuplicates(dupAccept);
  const String prefix = IncludeTrailingPathDelimiter(folder);
  TSearchRec f;
  if (FindFirst(prefix + "*", 0, f) == 0) {
    ScopeExit close([&] { FindClose(f); });
    do {
      // Only what leads to a regular file: the engine is never handed a link loop or a link to nothing.
      if ((f.Attr & (faDirectory | faHidden | faSysFile)) == 0 && MatchesMaskList(f.Name, masks) &&
          RegularFileProblem(prefix + f.Name).empty())
        sorted.Add(f.Name);
    } while (FindNext(f) == 0);
  }
  for (int32_t i = 0; i < sorted.Count(); ++i) names.push_back(sorted.Strings(i));
  return names;
}

String RegularFileProblem(const String& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "Не найден файл БД : " + NameText(path);
  if (::stat(path.c_str(), &st) != 0) return "Ссылка не ведет к файлу БД : " + NameText(path);
  if (!S_ISREG(st.st_mode)) return "Не является файлом БД : " + NameText(path);
  return String();
}

// ---- the system's reasons --------------------------------------------------------------------------------

String ErrnoText(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return "нет прав доступа";
    case ENOENT:
      return "файл не найден";
    case EXDEV:
      return "файлы лежат в разных файловых системах";
    case EROFS:
      return "файловая система только для чтения";
    case ENOSPC:
      return "нет места на диске";
    case EDQUOT:
      return "превышена дисковая квота";
    case EBUSY:
      return "файл занят";
    case EEXIST:
      return "файл с этим именем уже есть";
    case EIO:
      return "ошибка ввода-вывода";
    case EFBIG:
      return "файл слишком велик для этой файловой системы";
    case ENAMETOOLONG:
      return "слишком длинное имя файла";
    case ENOTDIR:
      return "часть пути не является директорией";
    case EISDIR:
      return "это директория";
    case ELOOP:
      return "ссылки в пути ведут по кругу";
    case EMFILE:
    case ENFILE:
      return "открыто слишком много файлов";
    case ENOMEM:
      return "недостаточно памяти";
    case EINVAL:
    case EOPNOTSUPP:
      return "файловая система не поддерживает эту операцию";
    default:
      // The system's own words after the program's, for the reasons met seldom.
      return "системная ошибка " + IntToStr(static_cast<int64_t>(error)) + " (" + std::strerror(error) + ")";
  }
}

namespace {

// What a name holds that is no regular file, in the report's words.
String FileKindText(mode_t mode) {
  if (S_ISFIFO(mode)) return "именованный канал (fifo)";
  if (S_ISSOCK(mode)) return "сокет";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "устройство";
  if (S_ISDIR(mode)) return "директория";
  if (S_ISLNK(mode)) return "символическая ссылка";
  return "не обычный файл";
}

}  // namespace

// ---- the tests' seams ------------------------------------------------------------------------------------

TFileSystemSeams& FileSystemSeams() {
  static TFileSystemSeams seams;
  return seams;
}

// ---- what a run made, on the disk ---------------------------------------------------------------------------

namespace {

// fsync or fdatasync of an open descriptor, retried when a signal cut it short; 0 or the errno.
int WaitForDisk(int fd, bool dataOnly, const String& path) {
  if (const auto& fault = FileSystemSeams().SyncError)
    if (const int failure = fault(path); failure != 0) return failure;
  while ((dataOnly ? ::fdatasync(fd) : ::fsync(fd)) != 0)
    if (errno != EINTR) return errno;
  return 0;
}

// WaitForDisk, where a file system that knows no such wait (EINVAL, EOPNOTSUPP: some network and user
// space file systems, for a folder above all) gives no more than its writes do: nothing failed then.
int SyncDescriptor(int fd, bool dataOnly, const String& path) {
  if (const int failure = WaitForDisk(fd, dataOnly, path); failure != 0 && failure != EINVAL && failure != EOPNOTSUPP)
    return failure;
  if (const auto& synced = FileSystemSeams().Synced) synced(path);
  return 0;
}

}  // namespace

int SyncFileData(const String& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return errno;
  ScopeExit closeFile([&] { ::close(fd); });
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  return SyncDescriptor(fd, true, path);
}

int SyncFolder(const String& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
  if (fd < 0) return errno;
  ScopeExit closeFolder([&] { ::close(fd); });
  return SyncDescriptor(fd, false, folder);
}

namespace {
// How often a followed file's new pages are handed to the disk: the server writes some tens of megabytes
// a second, so what is left for the end is a few megabytes.
constexpr auto kWriteBehindInterval = std::chrono::milliseconds(200);
}  // namespace

bool TWriteBehind::Follow(const String& path, const TFileIdentity& identity) {
  if (Following()) return true;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !(TFileIdentity{st.st_dev, st.st_ino} == identity)) {
    ::close(fd);
    return false;
  }
  FFile = fd;
  FStopping = false;
  try {
    FThread = std::thread([this] {
      std::unique_lock<std::mutex> lock(FLock);
      while (!FWake.wait_for(lock, kWriteBehindInterval, [this] { return FStopping; })) {
        lock.unlock();
        WriteOut();
        lock.lock();
      }
    });
  } catch (const std::system_error&) {
    // no thread to be had: the file is written out when the run makes it durable
  }
  return true;
}

void TWriteBehind::WriteOut() {
  // Hands the file's dirty pages to the disk and returns (a full queue may hold it a moment).
  ::sync_file_range(FFile, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void TWriteBehind::Stop(bool writeOutRest) {
  if (!Following()) return;
  {
    std::lock_guard<std::mutex> lock(FLock);
    FStopping = true;
  }
  FWake.notify_all();
  if (FThread.joinable()) FThread.join();
  // What the server wrote last is on its way while the run checks what it made.
  if (writeOutRest) WriteOut();
  ::close(FFile);
  FFile = -1;
}

namespace {

// renameat2 with flags, refused as a file system that does not know them refuses it when the tests ask.
int RenameWithFlags(const String& from, const String& to, unsigned flags) {
  if (FileSystemSeams().RenameFlagsRefused) {
    errno = EINVAL;
    return -1;
  }
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
}

// The identity of what path names (a link itself, not what it leads to); false with errno set.
bool IdentityOf(const String& path, TFileIdentity& id) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  id = TFileIdentity{st.st_dev, st.st_ino};
  return true;
}

}  // namespace

// ---- the side copy ------------------------------------------------------------------------------------------

namespace {

// The part of a temporary side copy's name after the database's name: "~." + process id + "." + number.
String SideCopySuffix(unsigned number) {
  return "~." + IntToStr(static_cast<int64_t>(getpid())) + "." + IntToStr(static_cast<int64_t>(number));
}

// Whether link refused a file it could copy: another file system, none of hard links, too many links, a
// file of another user the system protects from links.
bool LinkRefused(int error) {
  return error == EPERM || error == EXDEV || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}

// Copies the open file in (described by src) into a new file target, created here and never over
// another: 0 when done; EEXIST when the name is taken (nothing made); otherwise the errno, with what was
// made deleted.
int CopyIntoNewFile(int in, const struct stat& src, const String& target) {
  const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, src.st_mode & 07777);
  if (out < 0) return errno;
  int failure = 0;
  // The kernel copies within itself where it can; plain reads and writes where it cannot.
  bool kernelCopy = true;
  off_t copied = 0;
  while (copied < src.st_size && kernelCopy) {
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(src.st_size - copied), 0);
    if (n > 0) {
      copied += n;
    } else if (n == 0) {
      break;  // the file ended early (it shrank meanwhile)
    } else if (errno == EINTR) {
      continue;
    } else if (copied == 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
      kernelCopy = false;
    } else {
      failure = errno;
      break;
    }
  }
  if (!kernelCopy) {
    std::vector<char> buffer(1 << 20);
    for (;;) {
      const ssize_t n = ::read(in, buffer.data(), buffer.size());
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        failure = errno;
        break;
      }
      for (ssize_t done = 0; done < n && failure == 0;) {
        const ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
        if (w >= 0) done += w;
        else if (errno != EINTR) failure = errno;
      }
      if (failure != 0) break;
    }
  }
  if (failure == 0) {
    ::fchmod(out, src.st_mode & 07777);  // the umask took bits off at the creation
    // The database's times: a copy of a database that stays as it was is told from one that was changed.
    const timespec times[2] = {src.st_atim, src.st_mtim};
    ::futimens(out, times);
  }
  if (::close(out) != 0 && failure == 0) failure = errno;
  if (failure != 0) ::unlink(target.c_str());  // made by this call
  return failure;
}

}  // namespace

String MakeSideCopy(const String& file, String& error, TFileIdentity* source, TFileIdentity* made) {
  static std::atomic<unsigned> counter{0};
  error.clear();
  auto fail = [&](int reason) {
    error = "Не удается создать копию файла " + NameText(file + "~") + " : " +
            (reason != 0 ? ErrnoText(reason) : String("файл не скопирован"));
    return String();
  };
  // A name another file has is skipped: that file is not this copy's to replace or delete.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const String temporary = file + SideCopySuffix(counter++);
    struct stat taken {};
    if (::lstat(temporary.c_str(), &taken) == 0) continue;
    // Recorded before it is made: a program killed from here on leaves a file the next start knows.
    const bool recorded = RecordMadeFile(mfSideCopy, temporary);
    if (!recorded && !MadeFilesFolder().empty() && ::lstat(temporary.c_str(), &taken) == 0) continue;
    auto forget = [&] {
      if (recorded) ForgetMadeFile(temporary);
    };
    // A second link to the file the name leads to (through a link to it as well).
    const bool linked = !FileSystemSeams().HardLinksRefused &&
                        ::linkat(AT_FDCWD, file.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0;
    if (linked) {
      struct stat st {};
      if (::lstat(temporary.c_str(), &st) != 0) {
        const int reason = errno;
        forget();
        return fail(reason);
      }
      const TFileIdentity id{st.st_dev, st.st_ino};
      if (!S_ISREG(st.st_mode)) {
        // The name led to something that is no file (a named pipe put there meanwhile): not copied.
        String ignored;
        RemoveIfSame(temporary, id, ignored);
        forget();
        error = "Не удается создать копию файла " + NameText(file + "~") + " : " + NameText(file) + " не является файлом";
        return String();
      }
      if (recorded) ConfirmMadeFile(temporary, id);
      if (source) *source = id;
      if (made) *made = id;
      return temporary;
    }
    const int linkError = FileSystemSeams().HardLinksRefused ? EPERM : errno;
    if (linkError == EEXIST) {
      forget();
      continue;
    }
    if (!LinkRefused(linkError)) {
      forget();
      return fail(linkError);
    }
    // No link here: a copy of the file, whose identity is that of the file read. Opened without waiting
    // (a named pipe put under the name would hold the run for ever) and copied only when it is a file.
    const int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (in < 0) {
      const int reason = errno;
      forget();
      return fail(reason);
    }
    ScopeExit closeSource([&] { ::close(in); });
    struct stat src {};
    if (::fstat(in, &src) != 0) {
      const int reason = errno;
      forget();
      return fail(reason);
    }
    if (!S_ISREG(src.st_mode)) {
      forget();
      error = "Не удается создать копию файла " + NameText(file + "~") + " : " + NameText(file) + " не является файлом";
      return String();
    }
    const int copied = CopyIntoNewFile(in, src, temporary);
    if (copied == EEXIST) {
      forget();
      continue;
    }
    if (copied != 0) {
      forget();
      return fail(copied);
    }
    struct stat out {};
    if (::lstat(temporary.c_str(), &out) == 0) {
      const TFileIdentity id{out.st_dev, out.st_ino};
      if (recorded) ConfirmMadeFile(temporary, id);
      if (made) *made = id;
    }
    if (source) *source = TFileIdentity{src.st_dev, src.st_ino};
    return temporary;
  }
  return fail(EEXIST);
}

namespace {

// The older side copy a kept one replaces, held open while its name goes: the file system frees its
// blocks when the last reference to it goes, which for a database of gigabytes takes seconds. It is let
// go on a thread of its own, so the restore's result does not wait for it; a program that ends first has
// the system close it. -1 when there is no such file (none, a link, not a regular file, a file with
// other names that stays anyway).
int HoldOlderSideCopy(const String& target) {
  struct stat named {};
  if (::lstat(target.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_nlink != 1) return -1;
  const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return -1;
  struct stat held {};
  if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || held.st_dev != named.st_dev ||
      held.st_ino != named.st_ino) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void LetGoOfOlderSideCopy(int fd, const String& target) {
  if (fd < 0) return;
  auto release = [fd, target, letGo = FileSystemSeams().OlderSideCopyLetGo] {
    if (letGo) letGo(target);
    ::close(fd);
  };
  try {
    std::thread(release).detach();
  } catch (const std::system_error&) {
    release();  // no thread to be had: freed here, as a rename over it would
  }
}

}  // namespace

bool KeepSideCopy(const String& copy, const String& file, String& error) {
  error.clear();
  const String target = file + "~";
  const int older = HoldOlderSideCopy(target);
  // Renamed over the older copy: it is replaced whole, and a link put there is replaced, not written
  // through.
  if (std::rename(copy.c_str(), target.c_str()) != 0) {
    error = "Не удается переименовать " + NameText(copy) + " в " + NameText(target) + " : " + ErrnoText(errno);
    if (older >= 0) ::close(older);
    return false;
  }
  LetGoOfOlderSideCopy(older, target);
  // Two names of one file: the rename leaves both, and the temporary one is not needed.
  TFileIdentity a, b;
  if (IdentityOf(copy, a) && IdentityOf(target, b) && a == b) {
    String ignored;
    RemoveIfSame(copy, a, ignored);
  }
  ForgetMadeFile(copy);
  return true;
}

bool RemoveIfSame(const String& path, const TFileIdentity& identity, String& error) {
  static std::atomic<unsigned> counter{0};
  error.clear();
  TFileIdentity now;
  if (!IdentityOf(path, now)) {
    if (errno == ENOENT) return true;
    error = "Не удается прочитать свойства файла " + NameText(path) + " : " + ErrnoText(errno);
    return false;
  }
  if (!(now == identity)) {
    error = "под именем " + NameText(path) + " теперь другой файл, он не удален";
    return false;
  }
  // Moved aside in one step, then looked at where nobody else puts files: what is removed is the file
  // that was looked at. A file that took the name between the look and the move goes back.
  const String aside = path + ".removing." + IntToStr(static_cast<int64_t>(getpid())) + "." +
                       IntToStr(static_cast<int64_t>(counter++));
  if (RenameWithFlags(path, aside, RENAME_NOREPLACE) != 0) {
    const int moveError = errno;
    if (moveError == ENOENT) return true;
    if (moveError != EINVAL && moveError != ENOSYS) {
      error = "Не удается удалить файл " + NameText(path) + " : " + ErrnoText(moveError);
      return false;
    }
    // The file system cannot rename without replacing: the look just before the removal has to do.
    if (IdentityOf(path, now) && !(now == identity)) {
      error = "под именем " + NameText(path) + " теперь другой файл, он не удален";
      return false;
    }
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      error = "Не удается удалить файл " + NameText(path) + " : " + ErrnoText(errno);
      return false;
    }
    return true;
  }
  if (IdentityOf(aside, now) && now == identity) {
    if (::unlink(aside.c_str()) != 0) {
      error = "Не удается удалить файл " + NameText(aside) + " : " + ErrnoText(errno);
      return false;
    }
    return true;
  }
  if (RenameWithFlags(aside, path, RENAME_NOREPLACE) != 0) {
    error = "под именем " + NameText(path) + " появился другой файл, он сохранен под именем " + NameText(aside);
    return false;
  }
  error = "под именем " + NameText(path) + " теперь другой файл, он не удален";
  return false;
}

String PartialBackupFile(const String& backupFile) { return EngineFileName(backupFile + ".part"); }

bool ProcessRuns(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

// ---- a restore's lock on a database ---------------------------------------------------------------------

namespace {

uint64_t NameHash(const String& name, uint64_t seed) {
  uint64_t h = seed;
  for (const char c : name) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

String Hex64(uint64_t v) {
  static const char digits[] = "0123456789abcdef";
  String s(16, '0');
  for (int i = 15; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = digits[v & 15];
  return s;
}

// The lock's name for a file name in a folder: the folder's identity (whatever path leads to it) and the
// name's bytes, hashed twice (the socket's name is short).
bool LockNameOf(const String& path, String& name, int& error) {
  const String folder = ExtractFileDir(path);
  struct stat st {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0) {
    error = errno;
    return false;
  }
  const String file = ExtractFileName(path);
  name = "vorn-restore:" + Hex64(static_cast<uint64_t>(st.st_dev)) + ":" + Hex64(static_cast<uint64_t>(st.st_ino)) +
         ":" + Hex64(NameHash(file, 14695981039346656037ull)) + Hex64(NameHash(file, 0x9E3779B97F4A7C15ull));
  return true;
}

}  // namespace

String TRestoreLock::Take(const String& database) {
  Release();
  std::vector<String> names;
  String name;
  int error = 0;
  if (!LockNameOf(database, name, error))
    return "Не удается заблокировать БД для восстановления : " + NameText(database) + " : " + ErrnoText(error);
  names.push_back(name);
  // A link under the database's name: the file it leads to is what the restore replaces.
  struct stat st {};
  if (::lstat(database.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(database.c_str(), nullptr)) {
      const String target = real;
      std::free(real);
      if (LockNameOf(target, name, error) && name != names.front()) names.push_back(name);
    }
  }
  for (const String& n : names) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      const int reason = errno;
      Release();
      return "Не удается заблокировать БД для восстановления : " + NameText(database) + " : " + ErrnoText(reason);
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract name: it starts with a zero byte and names no file.
    std::memcpy(address.sun_path + 1, n.data(), std::min(n.size(), sizeof address.sun_path - 1));
    const socklen_t length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + std::min(n.size(), sizeof address.sun_path - 1));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
      const int reason = errno;
      ::close(fd);
      Release();
      if (reason == EADDRINUSE)
        return "БД уже восстанавливается (другой копией программы), это восстановление не начато, ничего не "
               "изменено : " + NameText(database);
      return "Не удается заблокировать БД для восстановления : " + NameText(database) + " : " + ErrnoText(reason);
    }
    FSockets.push_back(fd);
  }
  return String();
}

void TRestoreLock::Release() {
  for (const int fd : FSockets) ::close(fd);
  FSockets.clear();
}

// ---- the dated folder of a backup ---------------------------------------------------------------------------

void ShareLikeItsRoot(const String& folder) {
  const String path = ExcludeTrailingPathDelimiter(folder);
  const String root = ExtractFileDir(path);
  const String name = ExtractFileName(path);
  if (root.empty() || name.empty()) return;
  // The root as the user chose it (a link to it is the user's own choice); the folder inside it only as
  // what is under its name, never through a link, and only when it is the user's own.
  const int rootFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) return;
  ScopeExit closeRoot([&] { ::close(rootFd); });
  const int fd = ::openat(rootFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  ScopeExit closeFolder([&] { ::close(fd); });
  struct stat rootState {}, state {};
  if (::fstat(rootFd, &rootState) != 0 || ::fstat(fd, &state) != 0) return;
  if (!S_ISDIR(state.st_mode) || state.st_uid != ::geteuid()) return;
  if (state.st_gid != rootState.st_gid && ::fchown(fd, static_cast<uid_t>(-1), rootState.st_gid) != 0) return;
  const mode_t mode = state.st_mode & 07777;
  const mode_t wanted = mode | (rootState.st_mode & (S_IRWXG | S_ISGID));
  if (wanted != mode) ::fchmod(fd, wanted);
}

// ---- putting a restored database in place -------------------------------------------------------------

// The engine makes this file: a database's name that is not UTF-8 gives one the engine takes.
String RestoreWorkFile(const String& database) { return EngineFileName(database + ".restoring"); }

bool IsRestoreEngineName(const String& name, const String& databaseName) {
  const String end = ".restoring";
  auto endsWith = [&](const String& s) { return s.size() > end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0; };
  return IsEngineNameForm(name) && endsWith(name) && !endsWith(databaseName);
}

int RenameByLink(const String& from, const String& to) {
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return 0;
  }
  const int linkError = errno;
  if (linkError == EEXIST) return EEXIST;
  // No hard links here (or not for this file): the name is looked for once more; what appears between
  // the look and the rename is the one case left open on such a file system.
  if (linkError == EPERM || linkError == EOPNOTSUPP || linkError == ENOSYS || linkError == EMLINK) {
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }
  return linkError;
}

int RenameNoReplace(const String& from, const String& to) {
  if (RenameWithFlags(from, to, RENAME_NOREPLACE) == 0) return 0;
  const int error = errno;
  // NFS, some FUSE mounts and other file systems do not know the flag.
  if (error == EINVAL || error == ENOSYS) return RenameByLink(from, to);
  return error;
}

// ---- what an unfinished restore left ------------------------------------------------------------------

bool HeldByAnEngine(const String& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  const bool held = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) != 0 &&
                    errno == EWOULDBLOCK;
  ::close(fd);  // lets the lock go, if it was taken
  return held;
}

bool IsTemporarySideCopy(const String& name, pid_t& pid) {
  const size_t tilde = name.rfind("~.");
  if (tilde == String::npos || tilde == 0) return false;
  const String rest = name.substr(tilde + 2);
  const size_t dot = rest.find('.');
  if (dot == String::npos || dot == 0 || dot > 9 || dot + 1 == rest.size()) return false;
  for (size_t i = 0; i < rest.size(); ++i)
    if (i != dot && (rest[i] < '0' || rest[i] > '9')) return false;
  pid = static_cast<pid_t>(std::strtol(rest.substr(0, dot).c_str(), nullptr, 10));
  return true;
}

bool HasDatabaseHeader(const String& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  unsigned char header[20] = {};
  const bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::pread(fd, header, sizeof header, 0) == sizeof header;
  ::close(fd);
  if (!read || header[0] != 1) return false;
  // After the page's own 16 bytes: the page size and the structure's version, in the machine's order.
  const unsigned pageSize = header[16] | (header[17] << 8);
  const unsigned ods = header[18] | (header[19] << 8);
  return (pageSize == 1024 || pageSize == 2048 || pageSize == 4096 || pageSize == 8192 || pageSize == 16384 ||
          pageSize == 32768) &&
         (ods & 0x8000) != 0;
}

namespace {

// Where a name leads in the end, told by device and inode, never by the text of a path (through a second
// mount of the same file system, a bind mount of the folder say, a link reaches a file by a path of its
// own): the file, and the last directory entry on the way (its folder and its name), every link resolved.
// A link that reaches a file through the entry of another name of the same file (a second hard link)
// does not depend on this one.
struct TEntry {
  TFileIdentity File;
  TFileIdentity Folder;
  String Name;
  bool Through(const TEntry& other) const { return File == other.File && Folder == other.Folder && Name == other.Name; }
};

// The entry a name leads to; false when it leads nowhere.
bool FinalEntryOf(const String& path, TEntry& entry) {
  struct stat file {}, folder {};
  if (::stat(path.c_str(), &file) != 0) return false;
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return false;
  const String resolved = real;
  std::free(real);
  const size_t slash = resolved.rfind('/');
  if (slash == String::npos) return false;
  const String dir = slash == 0 ? String("/") : resolved.substr(0, slash);
  if (::stat(dir.c_str(), &folder) != 0) return false;
  entry = TEntry{{file.st_dev, file.st_ino}, {folder.st_dev, folder.st_ino}, resolved.substr(slash + 1)};
  return true;
}

// The entry of a file by its own name (not following a link there); false when nothing is there.
bool OwnEntryOf(const String& path, TEntry& entry) {
  struct stat file {}, folder {};
  const String dir = ExtractFileDir(path);
  if (::lstat(path.c_str(), &file) != 0 || ::stat(dir.empty() ? "." : dir.c_str(), &folder) != 0) return false;
  entry = TEntry{{file.st_dev, file.st_ino}, {folder.st_dev, folder.st_ino}, ExtractFileName(path)};
  return true;
}

// The symbolic links of a folder, each with the entry it leads to.
struct TFolderLink {
  String Path;
  TEntry Target;
};
using TFolderLinks = std::vector<TFolderLink>;
TFolderLinks FolderLinks(const String& folder) {
  TFolderLinks links;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return links;
  while (dirent* e = ::readdir(dir)) {
    const String path = JoinPath(folder, e->d_name);
    struct stat st {};
    TEntry target;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && FinalEntryOf(path, target))
      links.push_back({path, target});
  }
  ::closedir(dir);
  std::sort(links.begin(), links.end(), [](const TFolderLink& a, const TFolderLink& b) { return a.Path < b.Path; });
  return links;
}

// A name of the database's folder that leads to the file under entry through that very entry (so that
// without it the name would lead nowhere): the database's own name first, then the folder's other links;
// "" when none does. With anyWay, the database's own name counts when it leads to the same file by any
// way at all (its own file included).
String NameLeadingTo(const TFolderLinks& links, const TEntry& entry, const String& database, bool anyWay) {
  if (anyWay) {
    struct stat own {};
    if (::stat(database.c_str(), &own) == 0 && TFileIdentity{own.st_dev, own.st_ino} == entry.File) return database;
  }
  String found;
  for (const TFolderLink& link : links) {
    if (!link.Target.Through(entry)) continue;
    if (link.Path == database) return link.Path;
    if (found.empty()) found = link.Path;
  }
  return found;
}

// What a file that a link leads to is, in the program's words: never deletable.
String LinkedFileMeaning(const String& link, const String& database) {
  if (link == database)
    return "имя БД " + NameText(database) + " — ссылка на этот файл: это и есть файл БД, не удаляйте его";
  return "на этот файл ведет ссылка " + NameText(link) + ": не удаляйте его, пока она на него ведет";
}

// Whether the file under path is the one a restore of the program cut off before the server said it made it
// had the server write under a name of its own (a restore engine name of an entry not yet confirmed), and
// may go on the user's word: still that file (looked at as identity), no other name of it anywhere (the
// server makes it anew, under this one name), and no engine holds it.
bool CutRestoreEngineFileGoes(const String& path, const TFileIdentity& identity) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && TFileIdentity{st.st_dev, st.st_ino} == identity &&
         st.st_nlink == 1 && !HeldByAnEngine(path);
}

// What a name a restore of the program gave the engine's file in the folder above its database's folder
// (IsRestoreEngineName) is, told from the database's names as they are now. A name another name of the
// file keeps goes with the next run on the database; the file's last name never goes but on the user's
// word, and only while the server had not said it made the file (the restore cut off early).
TUnfinishedRestoreFile DescribeRestoreEngineName(const String& path, const String& database, const TMadeFile& entry,
                                                 bool known, const struct stat& name, const TFolderLinks& links,
                                                 const TEntry& own) {
  TUnfinishedRestoreFile f{path, String(), false, true};
  f.SecondName = true;
  const String given = "временное имя, под которым сервер БД создавал восстановленную БД " + NameText(database) +
                       " (путь к директории БД не в кодировке UTF-8), а восстановление было прервано";
  const String later = " (программа удалит его сама при следующей работе с этой БД)";
  auto same = [&](const String& other, bool follow) {
    struct stat st {};
    return (follow ? ::stat(other.c_str(), &st) : ::lstat(other.c_str(), &st)) == 0 && S_ISREG(st.st_mode) &&
           st.st_dev == name.st_dev && st.st_ino == name.st_ino;
  };
  const String work = RestoreWorkFile(database);
  if (!entry.Made()) {
    // Cut off before the server said it created its file: what is known of it.
    f.Known = false;
    f.Meaning = "файл восстановления БД " + NameText(database) + " под временным именем (путь к директории БД не в "
                "кодировке UTF-8): восстановление было прервано, когда сервер БД начинал записывать этот файл (" +
                IntToStr(static_cast<int64_t>(name.st_size)) + " байт), и сервер не успел сообщить, что создал его. "
                "Скорее всего, это незавершенная восстановленная БД; файл БД ею не изменен";
    f.Identity = TFileIdentity{name.st_dev, name.st_ino};
    f.Offered = CutRestoreEngineFileGoes(path, f.Identity);
    if (!f.Offered) {
      f.Known = true;
      f.Meaning += "; у этого файла есть и другие имена, или он открыт другой программой: программа его не трогает";
    }
  } else if (!known) {
    f.Known = false;
    f.Meaning = "файл с временным именем, под которым программа восстанавливала БД " + NameText(database) +
                ", но это не тот файл, что создал сервер БД: что в нем, программа не знает, и она его не трогает";
  } else if (same(work, false)) {
    f.Meaning = given + "; это тот же файл, что и " + NameText(work) + ": это имя можно удалить" + later;
    f.Deletable = true;
  } else if (same(database, true)) {
    f.Meaning = given + "; это тот же файл, что и файл БД (восстановленная БД заняла его место): это имя можно удалить" + later;
    f.Deletable = true;
  } else if (same(database + "~", false)) {
    f.Meaning = given + "; это тот же файл, что и копия " + NameText(database + "~") + ": это имя можно удалить" + later;
    f.Deletable = true;
  } else if (name.st_nlink == 1 && !HeldByAnEngine(path) && HasDatabaseHeader(path) &&
             !TookDatabasesPlace(ReadMadeFileRecord(), entry.Identity)) {
    // The restore's own name beside the database went first (on the start's word, or the user deleted
    // it): this is the file's last name, and the record holds the file as what the server made for that
    // restore (a database, as the server makes it), which never took the database's place.
    f.Meaning = given + "; других имен у этого файла нет: это восстановленная БД, которая не заняла место файла БД " +
                NameText(database) + ", файл БД ею не изменен: этот файл можно удалить" + later;
    f.Deletable = true;
    f.Offered = true;
  } else {
    f.Meaning = given + "; других имен этого файла программа не знает: что в нем теперь, она не знает, не удаляйте "
                "его, не проверив";
  }
  // A name that can go is removed on the user's word when it is offered, or when the restore's own name
  // that keeps its file is (UnfinishedRestoreLeftovers).
  if (f.Deletable) {
    f.Identity = TFileIdentity{name.st_dev, name.st_ino};
    f.Database = database;
  }
  if (const String link = NameLeadingTo(links, own, database, false); !link.empty()) {
    f.Meaning += "; " + LinkedFileMeaning(link, database);
    f.Deletable = false;
    f.Offered = false;
    f.GoesWithOffered = false;
    f.Known = true;
  }
  if (f.Offered) f.Meaning += "; программа удалит его, если вы согласитесь";
  return f;
}

// What a leftover side copy the program made is, told from its database as it is now.
TUnfinishedRestoreFile DescribeSideCopy(const String& path, const String& database, bool restoringLeft,
                                        const TMadeFile& entry) {
  TUnfinishedRestoreFile f{path, String(), false, true};
  struct stat copy {}, db {};
  if (::lstat(path.c_str(), &copy) != 0) return f;
  f.EarlierState = true;  // unless what follows finds otherwise
  if (::stat(database.c_str(), &db) != 0) {
    f.Meaning = "копия БД " + NameText(database) + " до восстановления, а файла БД нет: это единственное прежнее состояние БД, "
                "не удаляйте этот файл (его можно переименовать в " + NameText(database) + ")";
    return f;
  }
  const TFileIdentity now{db.st_dev, db.st_ino};
  if (now == TFileIdentity{copy.st_dev, copy.st_ino}) {
    // A second name of the file, unless a link reaches the file through this very name (the caller looks).
    f.Meaning = "второе имя самого файла БД " + NameText(database) + " (не копия): БД не изменена, это имя можно удалить";
    f.Deletable = true;
    f.EarlierState = false;
    return f;
  }
  if (db.st_size == copy.st_size && db.st_mtim.tv_sec == copy.st_mtim.tv_sec &&
      db.st_mtim.tv_nsec == copy.st_mtim.tv_nsec) {
    f.Meaning = "копия БД " + NameText(database) + ", а БД с тех пор не изменена: этот файл можно удалить";
    f.Deletable = true;
    f.EarlierState = false;
    return f;
  }
  // The same file as the side copy under its usual name (a later restore kept its copy of the same file).
  struct stat kept {};
  if (::lstat((database + "~").c_str(), &kept) == 0 && S_ISREG(kept.st_mode) && kept.st_dev == copy.st_dev &&
      kept.st_ino == copy.st_ino) {
    f.Meaning = "второе имя копии " + NameText(database + "~") + " (тот же файл): это имя можно удалить, прежнее состояние БД "
                "хранит " + NameText(database + "~");
    f.Deletable = true;
    f.EarlierState = false;
    return f;
  }
  // What is under the database's name now: the restored file that took its place (the record knows
  // it), or a file that took the name otherwise.
  const bool restored = !(entry.Restored == TFileIdentity{}) && entry.Restored == now;
  if (restoringLeft)
    f.Meaning = "копия БД " + NameText(database) + " до восстановления; восстановление прервано до замены файла БД, но "
                "файл БД с тех пор изменен: копия может быть единственным прежним состоянием БД, не удаляйте ее";
  else if (restored)
    f.Meaning = "копия БД " + NameText(database) + " до восстановления, а файл БД заменен восстановленной БД: это "
                "единственное прежнее состояние БД, не удаляйте этот файл";
  else
    f.Meaning = "копия БД " + NameText(database) + ", какой она была в начале восстановления, а под именем БД теперь другой "
                "файл: копия может быть единственным прежним состоянием БД, не удаляйте ее";
  // The usual name of a side copy is offered only while it is free: a later restore's copy may hold it.
  if (!restoringLeft && ::lstat((database + "~").c_str(), &kept) != 0 && errno == ENOENT)
    f.Meaning += " (его можно переименовать в " + NameText(database + "~") + ")";
  return f;
}

// The file a side copy or a restored file of folder was made for.
String DatabaseOfSideCopy(const String& folder, const String& name) { return JoinPath(folder, name.substr(0, name.rfind("~."))); }

constexpr const char* kRestoring = ".restoring";

bool IsRestoredFileName(const String& name) {
  const size_t n = std::strlen(kRestoring);
  return name.size() > n && name.compare(name.size() - n, n, kRestoring) == 0;
}

// The database a restored file of that path was written for, by its own name: the engine got a name that
// is not UTF-8 in EngineFileName's spelling.
String DatabaseOfRestoredFile(const String& path) {
  const String database = path.substr(0, path.size() - std::strlen(kRestoring));
  const String real = FileNameOfEngineName(path);
  return IsRestoredFileName(real) ? real.substr(0, real.size() - std::strlen(kRestoring)) : database;
}

// What a second name a killed run of the program left is, told from its database as it is now.
TUnfinishedRestoreFile DescribeSecondName(const String& path, const String& database, const struct stat& name) {
  TUnfinishedRestoreFile f{path, String(), false, true};
  f.SecondName = true;
  const String given = "которое программа давала ему для сервера БД, а ее работа была прервана";
  struct stat db {}, kept {};
  const bool dbThere = ::stat(database.c_str(), &db) == 0;
  if (dbThere && db.st_dev == name.st_dev && db.st_ino == name.st_ino) {
    f.Meaning = "второе имя файла БД " + NameText(database) + ", " + given +
                ": БД не изменена, это имя можно удалить (программа удалит его сама при следующей работе с этой БД)";
    f.Deletable = true;
    return f;
  }
  if (::lstat((database + "~").c_str(), &kept) == 0 && S_ISREG(kept.st_mode) && kept.st_dev == name.st_dev &&
      kept.st_ino == name.st_ino) {
    f.Meaning = "второе имя прежнего файла БД " + NameText(database) + ", " + given + "; это тот же файл, что и копия " +
                NameText(database + "~") + ": это имя можно удалить, прежнее состояние БД хранит " + NameText(database + "~") +
                " (программа удалит его сама при следующей работе с этой БД)";
    f.Deletable = true;
    return f;
  }
  f.EarlierState = true;
  const String now = dbThere ? "под именем БД теперь другой файл" : "файла БД нет";
  if (name.st_nlink < 2)
    f.Meaning = "единственное имя прежнего файла БД " + NameText(database) + " (второе имя, " + given + "), а " + now +
                ": это может быть единственное прежнее состояние БД, не удаляйте этот файл (его можно переименовать)";
  else
    f.Meaning = "прежний файл БД " + NameText(database) + " под вторым именем, " + given + "; " + now +
                ", а других имен этого файла программа не знает: не удаляйте его, не проверив, что хранят они";
  return f;
}

// A character of UTF-8 text starts at a byte that is no continuation byte.
bool StartsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// A line of at most limit characters: a longer one keeps its start and its end (where a message's verdict
// stands) with "…" between them.
String CutLine(const String& line, size_t limit) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < line.size(); ++i) {
    if (!StartsCharacter(line[i])) continue;
    starts.push_back(i);
    // A byte of a name written as "\xHH" (NameText) is never cut apart.
    if (line[i] == '\\' && i + 3 < line.size() && line[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(line[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(line[i + 3])))
      i += 3;
  }
  if (starts.size() <= limit || limit < 3) return line;
  const size_t head = limit * 2 / 3, tail = limit - head - 1;
  return line.substr(0, starts[head]) + "…" + line.substr(starts[starts.size() - tail]);
}

// Whether the database's own name leads to the file of that identity.
bool IsDatabasesOwnFile(const String& database, const TFileIdentity& id) {
  struct stat db {};
  return ::stat(database.c_str(), &db) == 0 && TFileIdentity{db.st_dev, db.st_ino} == id;
}

// Removes the temporary side copy under path that a restore of the program which is over left of database,
// while it is the database's own file under a second name: the record's entry of it is such a copy of a
// process that is gone (its identity the file's, or not yet recorded), the file under the name is that one
// (and the one looked at, when given), the database's own name leads to it, and no link of the folder
// leads to it through this name. "" when removed; otherwise why not, in the report's words.
String RemoveLeftSideCopy(const String& path, const String& database, const TMadeFile* entry, const TFileIdentity* looked) {
  if (!entry || entry->Kind != mfSideCopy || MakerAlive(entry->Maker))
    return "программа больше не считает его копией файла БД, оставшейся от прерванного восстановления";
  TFileIdentity id;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "под его именем больше нет этого файла";
  id = TFileIdentity{st.st_dev, st.st_ino};
  if ((entry->Made() && !(entry->Identity == id)) || (looked && !(*looked == id)))
    return "под его именем теперь другой файл";
  if (!IsDatabasesOwnFile(database, id)) return "это больше не второе имя файла БД " + NameText(database);
  if (const String link = LinkLeadingTo(path, database); !link.empty()) return "на него ведет ссылка " + NameText(link);
  if (const auto& before = FileSystemSeams().BeforeLeftoverRemoved) before(path);
  String error;
  if (!RemoveIfSame(path, id, error)) return error;
  ForgetMadeFile(entry->Path);
  return String();
}

}  // namespace

std::vector<String> RemoveLeftSideCopiesOf(const String& database) {
  std::vector<String> removed;
  const String folder = ExtractFileDir(database), name = ExtractFileName(database);
  struct stat st {};
  if (folder.empty() || name.empty() || ::stat(folder.c_str(), &st) != 0) return removed;
  const TFileIdentity folderId{st.st_dev, st.st_ino};
  const TMadeFilesRecord record = ReadMadeFileRecord();
  for (const TMadeFile& entry : record.Files) {
    const String copy = ExtractFileName(entry.Path);
    pid_t pid = 0;
    if (entry.Kind != mfSideCopy || !IsTemporarySideCopy(copy, pid) || copy.substr(0, copy.rfind("~.")) != name) continue;
    // In the database's folder, whatever path to it the record names it by.
    const String dir = ExtractFileDir(entry.Path);
    if (dir.empty() || ::stat(dir.c_str(), &st) != 0 || !(TFileIdentity{st.st_dev, st.st_ino} == folderId)) continue;
    const String path = JoinPath(folder, copy);
    if (RemoveLeftSideCopy(path, database, &entry, nullptr).empty()) removed.push_back(path);
  }
  return removed;
}

std::vector<TUnfinishedRestoreFile> UnfinishedRestoreLeftovers(const String& folder) {
  std::vector<TUnfinishedRestoreFile> found;
  if (folder.empty()) return found;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return found;
  struct stat folderState {};
  if (::fstat(::dirfd(dir), &folderState) != 0) {
    ::closedir(dir);
    return found;
  }
  const TFileIdentity folderId{folderState.st_dev, folderState.st_ino};
  const TMadeFilesRecord record = ReadMadeFileRecord();
  struct TCandidate {
    String Path;
    String Database;
    const TMadeFile* Entry;  // the record's entry of the name, if any
    bool Known;              // the file under the name is the one the program made
    TFileIdentity Identity;
    TEntry Own;
  };
  std::vector<TCandidate> restoredFiles, copies;
  std::vector<std::pair<TCandidate, struct stat>> secondNames;
  while (dirent* e = ::readdir(dir)) {
    const String name = e->d_name;
    pid_t pid = 0;
    if (!IsRestoredFileName(name) && !IsEngineNameForm(name) && !IsTemporarySideCopy(name, pid)) continue;
    const String path = JoinPath(folder, name);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const TFileIdentity id{st.st_dev, st.st_ino};
    // Whatever path to this folder the run that made it named it by.
    const TMadeFile* entry = FindMadeFileOf(record.Files, path);
    // A file whose maker still runs belongs to a run that goes on.
    if (entry && MakerAlive(entry->Maker)) continue;
    const TEntry own{id, folderId, name};
    // A name of the second names' form is a restored file only as the record holds it (the restore of a
    // database whose own name has that form); any other is told by the second names' rules below: one the
    // record does not hold is not the program's, and no restore ever needs that name (the program picks a
    // free one of that form, and records it first).
    if (IsRestoredFileName(name) &&
        (!IsEngineNameForm(name) || (entry && (entry->Kind == mfRestoredFile || entry->Kind == mfKeptOther)))) {
      if (HeldByAnEngine(path)) continue;
      // Only the file the engine is known to have made: its identity was recorded once it was there.
      const bool known = entry && entry->Made() && entry->Identity == id;
      restoredFiles.push_back({path, DatabaseOfRestoredFile(path), entry, known, id, own});
    } else if (IsEngineNameForm(name)) {
      // Only an entry the program could have made: the second name of a database of this folder whose own
      // name is outside UTF-8 (a damaged record names no other file as one).
      auto ofThisFolder = [&](const String& of) {
        struct stat dir {};
        const String ofName = ExtractFileName(of);
        return !ofName.empty() && !IsUtf8(ofName) && !IsEngineNameForm(ofName) &&
               ::stat(ExtractFileDir(of).c_str(), &dir) == 0 && TFileIdentity{dir.st_dev, dir.st_ino} == folderId;
      };
      // A copy of the program of this boot whose process id the name holds still runs: its run goes on,
      // whatever the record says of its maker. The id of a maker of another namespace names no process here
      // (its lock said whether it lives).
      const pid_t pid = EngineNamePid(name);
      if (entry && entry->Maker.Boot == ThisProcessStamp().Boot && MakerOfThisNamespace(entry->Maker) &&
          (pid == getpid() || ProcessRuns(pid)))
        continue;
      const bool recorded = entry && entry->Kind == mfEngineName && !entry->Of.empty() && ofThisFolder(entry->Of);
      // A name of that form the record does not hold is not the program's (a user may well give a file
      // such a name): named only while the record cannot tell, and never while its process runs.
      if (!recorded && (record.SecondNamesComplete || EngineNamePid(name) == getpid() || ProcessRuns(EngineNamePid(name))))
        continue;
      const String database = recorded ? JoinPath(folder, ExtractFileName(entry->Of)) : String();
      // The file recorded; or, cut off before the record had it, the database's own file (the name was
      // made as a link to it).
      struct stat db {};
      const bool known = recorded && (entry->Made() ? entry->Identity == id
                                                    : ::stat(database.c_str(), &db) == 0 && db.st_dev == st.st_dev &&
                                                          db.st_ino == st.st_ino);
      secondNames.push_back({{path, database, entry, known, id, own}, st});
    } else if (IsTemporarySideCopy(name, pid)) {
      // A file the record does not know, of a process that runs (another user's copy, say): a restore
      // that goes on.
      if (!entry && (pid == getpid() || ProcessRuns(pid))) continue;
      const bool known = entry && entry->Kind == mfSideCopy && (!entry->Made() || entry->Identity == id);
      copies.push_back({path, DatabaseOfSideCopy(folder, name), entry, known, id, own});
    }
  }
  ::closedir(dir);
  // A folder whose path is not UTF-8 has the engine's names of its files in the folder above whose path is
  // (EngineFolderOf): the second names of its databases and the files its restores had the server write.
  // That folder is a user's: only a name the record holds as the program's, for a database of this folder,
  // is named there, however unsure the record is of the rest.
  std::vector<std::pair<TCandidate, struct stat>> restoreNames;
  if (const String above = EngineFolderOf(folder); !above.empty() && above != folder) {
    struct stat aboveState {};
    DIR* up = ::stat(above.c_str(), &aboveState) == 0 ? ::opendir(above.c_str()) : nullptr;
    while (dirent* e = up ? ::readdir(up) : nullptr) {
      const String name = e->d_name;
      if (!IsEngineNameForm(name)) continue;
      const String path = JoinPath(above, name);
      struct stat st {}, ofFolder {};
      if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      const TMadeFile* entry = FindMadeFileOf(record.Files, path);
      if (!entry || entry->Kind != mfEngineName || entry->Of.empty() || MakerAlive(entry->Maker)) continue;
      const String ofName = ExtractFileName(entry->Of);
      if (ofName.empty() || IsUtf8(entry->Of) || IsEngineNameForm(ofName) ||
          ::stat(ExtractFileDir(entry->Of).c_str(), &ofFolder) != 0 ||
          !(TFileIdentity{ofFolder.st_dev, ofFolder.st_ino} == folderId))
        continue;
      const pid_t pid = EngineNamePid(name);
      if (entry->Maker.Boot == ThisProcessStamp().Boot && MakerOfThisNamespace(entry->Maker) &&
          (pid == getpid() || ProcessRuns(pid)))
        continue;
      const TFileIdentity id{st.st_dev, st.st_ino};
      const String database = JoinPath(folder, ofName);
      const TEntry own{id, {aboveState.st_dev, aboveState.st_ino}, name};
      if (IsRestoreEngineName(name, ofName)) {
        restoreNames.push_back({{path, database, entry, entry->Made() && entry->Identity == id, id, own}, st});
        continue;
      }
      struct stat db {};
      const bool known = entry->Made() ? entry->Identity == id
                                       : ::stat(database.c_str(), &db) == 0 && db.st_dev == st.st_dev && db.st_ino == st.st_ino;
      secondNames.push_back({{path, database, entry, known, id, own}, st});
    }
    if (up) ::closedir(up);
  }
  const TFolderLinks links = FolderLinks(folder);
  // A file the record does not name: the program did not make it, or, while the record cannot tell (it
  // cannot be read, or was deleted once), the program does not know whether it did.
  auto unknown = [&](const String& path, const String& kind, const String& after) {
    TUnfinishedRestoreFile f{path, String(), false, false};
    f.Unsure = !record.Complete;
    f.Meaning = kind + (f.Unsure ? "; создала ли его программа, она не знает (запись о созданных ею файлах не читается "
                                   "или была удалена): что в нем, она не знает, и она его не трогает"
                                 : ", но программа его не создавала: что в нем, она не знает, и она его не трогает") +
                after;
    return f;
  };
  for (const TCandidate& c : copies) {
    TUnfinishedRestoreFile f;
    if (!c.Known) {
      f = unknown(c.Path, "файл с именем временной копии БД " + NameText(c.Database), String());
    } else {
      // A restored file left beside the database (one the program made): the restore stopped before the
      // swap (unless that name holds this copy's own file, as after the exchange).
      const bool restoringLeft = std::any_of(restoredFiles.begin(), restoredFiles.end(), [&](const TCandidate& r) {
        return r.Database == c.Database && r.Known && r.Entry->Kind == mfRestoredFile && !(r.Identity == c.Identity);
      });
      f = DescribeSideCopy(c.Path, c.Database, restoringLeft, c.Entry ? *c.Entry : TMadeFile{});
    }
    if (const String link = NameLeadingTo(links, c.Own, c.Database, false); !link.empty()) {
      f.Meaning = f.Known ? LinkedFileMeaning(link, c.Database) : f.Meaning + "; " + LinkedFileMeaning(link, c.Database);
      f.Deletable = false;
      f.EarlierState = false;
    } else if (f.Known && f.Deletable && IsDatabasesOwnFile(c.Database, c.Identity)) {
      // The database's own file under a second name: nothing goes with the name, and the program takes it
      // away itself.
      f.GoesWithOffered = true;
      f.Identity = c.Identity;
      f.Meaning += " (программа удалит его сама при следующей работе с этой БД)";
    }
    found.push_back(f);
  }
  for (const TCandidate& r : restoredFiles) {
    TUnfinishedRestoreFile f{r.Path, String(), true, true};
    // A restore stopped between the swap and its end leaves the database's earlier file under this name,
    // as the side copy holds it.
    String sameAs;
    for (const TCandidate& c : copies)
      if (c.Database == r.Database && c.Known && c.Identity == r.Identity) sameAs = c.Path;
    const String notRestored = "; пока он здесь, эта БД не восстанавливается";
    if (r.Known && r.Entry->Kind == mfKeptOther) {
      f.Meaning = "файл, который занял имя БД " + NameText(r.Database) + " во время восстановления: программа не смогла вернуть "
                  "его на место и сохранила под этим именем; это не ее файл, не удаляйте его, не проверив, что в нем";
      f.Deletable = false;
    } else if (!sameAs.empty() && r.Entry && r.Entry->Kind == mfRestoredFile) {
      f.Meaning = "прежний файл БД " + NameText(r.Database) + ", тот же файл, что и " + NameText(sameAs) +
                  ": это имя можно удалить, прежнее состояние БД хранит " + NameText(sameAs);
    } else if (r.Known && r.Entry->Kind == mfRestoredFile) {
      f.Meaning = "восстановленная БД, которая не заняла место файла БД " + NameText(r.Database) +
                  " (восстановление прервано): файл БД ею не изменен, этот файл можно удалить";
    } else if (r.Entry && r.Entry->Kind == mfRestoredFile && !r.Entry->Made()) {
      // Cut off before the engine was known to have made its file. What is known: the restore found the
      // name free once it had recorded it (or it would not have started), so the file appeared after that;
      // and the database is as that restore found it (it takes the database's place only at its end).
      struct stat st {};
      const int64_t size = ::lstat(r.Path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
      f = TUnfinishedRestoreFile{r.Path,
                                 "файл восстановления БД " + NameText(r.Database) + ", которое было прервано (программа "
                                     "была закрыта или остановлена), когда сервер БД начинал записывать этот файл: в "
                                     "начале восстановления этого имени не было, файл (" + IntToStr(size) +
                                     " байт) появился после, а сервер не успел сообщить, что создал его. Скорее всего, "
                                     "это незавершенная восстановленная БД; файл БД этим восстановлением не изменен" +
                                     notRestored,
                                 false, false};
      f.Offered = true;
      f.Identity = r.Identity;
    } else {
      f = unknown(r.Path, "файл с именем файла восстановления БД " + NameText(r.Database), notRestored);
    }
    if (const String name = NameLeadingTo(links, r.Own, r.Database, true); !name.empty()) {
      f.Meaning = f.Known ? LinkedFileMeaning(name, r.Database) : f.Meaning + "; " + LinkedFileMeaning(name, r.Database);
      f.Deletable = false;
      f.Offered = false;
    }
    if (f.Offered) f.Meaning += "; программа удалит его, если вы согласитесь";
    found.push_back(f);
  }
  for (const auto& [c, st] : secondNames) {
    TUnfinishedRestoreFile f;
    if (c.Known) {
      f = DescribeSecondName(c.Path, c.Database, st);
    } else if (!c.Database.empty()) {
      f = unknown(c.Path, "файл с именем второго имени, которое программа давала файлу БД " + NameText(c.Database), String());
    } else {
      // Named only while the record cannot tell (see above).
      f = TUnfinishedRestoreFile{c.Path,
                                 "файл с именем, какое программа дает вторым именам файлов БД; создала ли его программа, "
                                 "она не знает (запись о созданных ею файлах не читается, была удалена или сделана "
                                 "прежней версией программы, которая вторых имен не записывала): что в нем, она не "
                                 "знает, и она его не трогает",
                                 false, false};
      f.Unsure = true;
    }
    f.SecondName = true;
    if (const String link = c.Database.empty() ? String() : NameLeadingTo(links, c.Own, c.Database, false); !link.empty()) {
      f.Meaning = f.Known ? LinkedFileMeaning(link, c.Database) : f.Meaning + "; " + LinkedFileMeaning(link, c.Database);
      f.Deletable = false;
      f.EarlierState = false;
    }
    found.push_back(f);
  }
  for (const auto& [c, st] : restoreNames) {
    TUnfinishedRestoreFile f = DescribeRestoreEngineName(c.Path, c.Database, *c.Entry, c.Known, st, links, c.Own);
    // The restore's own name beside the database, offered, is the same file: on "Да" this name goes with
    // it (it would be that file's last name, kept for good).
    f.GoesWithOffered = f.Deletable && !f.Offered && std::any_of(found.begin(), found.end(), [&](const TUnfinishedRestoreFile& g) {
                          return g.Offered && g.Identity == f.Identity && IsRestoredFileName(ExtractFileName(g.Path));
                        });
    found.push_back(f);
  }
  std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.Path < y.Path; });
  return found;
}

String CutRestoresQuestion(const std::vector<TUnfinishedRestoreFile>& files, size_t shown) {
  std::vector<String> offered;
  bool asked = false;
  for (const TUnfinishedRestoreFile& f : files) {
    asked = asked || f.Offered;
    if (f.Offered || f.GoesWithOffered) offered.push_back(NameText(f.Path));
  }
  if (!asked) return String();
  return UnfinishedRestoresText(files, shown) + "\r\n\r\n" +
         (offered.size() == files.size() ? String("Удалить их?")
                                         : "Удалить эти файлы прерванного восстановления?" + BoundedLines(offered, shown));
}

String RemoveCutRestoreFile(const TUnfinishedRestoreFile& file) {
  // As it was looked at: the record still says that a restore of the program that is over was to write
  // the file under this name and never said it made it, and no engine has it open.
  const TMadeFilesRecord record = ReadMadeFileRecord();
  const TMadeFile* entry = FindMadeFileOf(record.Files, file.Path);
  if ((file.Offered || file.GoesWithOffered) && !file.Database.empty() && IsEngineNameForm(ExtractFileName(file.Path)) &&
      entry && entry->Made()) {
    // The name a restore gave the server's file, which went on to be made: it goes as the next run on
    // the database would take it (another name keeps the file, or it is the last name of a restored file
    // that never took the database's place), and only as the file looked at.
    if (RemoveLeftRestoreEngineName(file.Path, file.Database, file.Identity)) return String();
    return "Файл " + NameText(file.Path) + " не удален: это уже не тот файл, у него появились другие имена, или он "
           "открыт другой программой";
  }
  if (file.GoesWithOffered) {
    const String database = DatabaseOfSideCopy(ExtractFileDir(file.Path), ExtractFileName(file.Path));
    const String refusal = RemoveLeftSideCopy(file.Path, database, entry, &file.Identity);
    return refusal.empty() ? String() : "Файл " + NameText(file.Path) + " не удален: " + refusal;
  }
  if (file.Offered && IsEngineNameForm(ExtractFileName(file.Path))) {
    // The file a restore cut off early had the server write in the folder above its database's.
    if (!entry || entry->Kind != mfEngineName || entry->Made() || MakerAlive(entry->Maker) ||
        !IsRestoreEngineName(ExtractFileName(file.Path), ExtractFileName(entry->Of)))
      return "Файл " + NameText(file.Path) + " не удален: программа больше не считает его файлом прерванного восстановления";
    if (!CutRestoreEngineFileGoes(file.Path, file.Identity))
      return "Файл " + NameText(file.Path) + " не удален: это уже не тот файл, у него появились другие имена, или он "
             "открыт другой программой";
    String error;
    if (!RemoveIfSame(file.Path, file.Identity, error)) return "Файл " + NameText(file.Path) + " не удален : " + error;
    ForgetMadeFile(entry->Path);
    return String();
  }
  if (!file.Offered || !entry || entry->Kind != mfRestoredFile || entry->Made() || MakerAlive(entry->Maker))
    return "Файл " + NameText(file.Path) + " не удален: программа больше не считает его файлом прерванного восстановления";
  if (HeldByAnEngine(file.Path)) return "Файл " + NameText(file.Path) + " не удален: он открыт другой программой";
  TEntry own;
  const String database = DatabaseOfRestoredFile(file.Path);
  if (OwnEntryOf(file.Path, own) && !NameLeadingTo(FolderLinks(ExtractFileDir(file.Path)), own, database, true).empty())
    return "Файл " + NameText(file.Path) + " не удален: на него ведет имя БД " + NameText(database) + " или ссылка";
  String error;
  if (!RemoveIfSame(file.Path, file.Identity, error)) return "Файл " + NameText(file.Path) + " не удален : " + error;
  ForgetMadeFile(entry->Path);
  return String();
}

std::vector<String> UnfinishedRestoreFiles(const String& folder) {
  std::vector<String> paths;
  for (const TUnfinishedRestoreFile& f : UnfinishedRestoreLeftovers(folder)) paths.push_back(f.Path);
  return paths;
}

String BoundedLines(const std::vector<String>& lines, size_t shown, size_t limit) {
  String text;
  const size_t n = std::min(shown, lines.size());
  for (size_t i = 0; i < n; ++i) text += "\r\n" + (shown == SIZE_MAX ? lines[i] : CutLine(lines[i], limit));
  if (n < lines.size())
    text += "\r\n…и еще " + IntToStr(static_cast<int64_t>(lines.size() - n)) + " (весь список — на странице «Отчет»)";
  return text;
}

String UnfinishedRestoresText(const std::vector<TUnfinishedRestoreFile>& files, size_t shown) {
  if (files.empty()) return String();
  auto all = [&](auto&& pred) { return std::all_of(files.begin(), files.end(), pred); };
  auto any = [&](auto&& pred) { return std::any_of(files.begin(), files.end(), pred); };
  String text;
  const bool secondNames = any([](const TUnfinishedRestoreFile& f) { return f.SecondName; });
  const bool restoreFiles = any([](const TUnfinishedRestoreFile& f) { return !f.SecondName; });
  // The names the program gives the files of the list.
  const String kinds = !secondNames ? "файлам восстановления БД"
                       : restoreFiles ? "файлам восстановления БД и временным вторым именам файлов БД"
                                      : "временным вторым именам файлов БД";
  if (any([](const TUnfinishedRestoreFile& f) { return f.Known || f.Offered; })) {
    if (any([](const TUnfinishedRestoreFile& f) { return f.Known && f.SecondName; }))
      text = "Найдены файлы, оставшиеся от прерванной работы программы с БД (резервирования, проверки или "
             "восстановления: программа была закрыта или остановлена, или копия БД до восстановления не получила "
             "свое имя)";
    else
      text = "Найдены файлы незавершенного восстановления БД (восстановление было прервано: программа была "
             "закрыта или остановлена, или копия БД до восстановления не получила свое имя)";
    if (all([](const TUnfinishedRestoreFile& f) { return f.Deletable; })) {
      text += ". Они не нужны, их можно удалить:";
    } else {
      if (any([](const TUnfinishedRestoreFile& f) { return f.Known && f.EarlierState; }))
        text += ". Среди них есть единственные копии прежнего состояния БД, не удаляйте их";
      if (any([](const TUnfinishedRestoreFile& f) { return f.Known && !f.Deletable && !f.EarlierState; }))
        text += ". Среди них есть файлы, которые нельзя удалять (что с каждым, сказано после его имени)";
      if (any([](const TUnfinishedRestoreFile& f) { return f.Offered; }))
        text += ". Среди них есть файлы прерванного восстановления, о которых сервер БД не успел сообщить, что создал "
                "их: программа удалит их, если вы согласитесь";
      if (any([](const TUnfinishedRestoreFile& f) { return !f.Known && !f.Unsure && !f.Offered; }))
        text += ". Среди них есть файлы, которых программа не создавала: она их не трогает";
      if (any([](const TUnfinishedRestoreFile& f) { return f.Unsure; }))
        text += ". Среди них есть файлы, о которых программа не знает, создавала ли она их: она их не трогает";
      text += ":";
    }
  } else if (any([](const TUnfinishedRestoreFile& f) { return f.Unsure; })) {
    text = "Найдены файлы с такими именами, какие программа дает " + kinds + "; создала ли их программа, "
           "она не знает: она их не трогает и не знает, что в них:";
  } else {
    text = "Найдены файлы с такими именами, какие программа дает " + kinds + ", но программа их не "
           "создавала: она их не трогает и не знает, что в них:";
  }
  std::vector<const TUnfinishedRestoreFile*> order;
  for (const TUnfinishedRestoreFile& f : files) order.push_back(&f);
  // A message box that cannot show every file shows first what must not be lost, then what the program
  // does not know, then what can go.
  if (shown < files.size()) {
    auto rank = [](const TUnfinishedRestoreFile* f) {
      return f->EarlierState ? 0 : f->Deletable ? 3 : f->Known ? 1 : 2;
    };
    std::stable_sort(order.begin(), order.end(), [&](auto* x, auto* y) { return rank(x) < rank(y); });
  }
  std::vector<String> lines;
  for (const TUnfinishedRestoreFile* f : order) lines.push_back(NameText(f->Path) + " — " + f->Meaning);
  return text + BoundedLines(lines, shown, 600);
}

String ClearRestoreWorkFile(const String& work, const String& database, bool& removed) {
  removed = false;
  struct stat st {};
  if (::lstat(work.c_str(), &st) != 0) {
    if (errno == ENOENT) return String();
    return "Не удается прочитать свойства файла " + NameText(work) + " : " + ErrnoText(errno);
  }
  const String notStarted = ": восстановление этой БД не начато, ничего не изменено";
  if (!S_ISREG(st.st_mode)) return "Под именем " + NameText(work) + " находится " + FileKindText(st.st_mode) + notStarted;
  const TFileIdentity id{st.st_dev, st.st_ino};
  const TMadeFilesRecord record = ReadMadeFileRecord();
  const TMadeFile* entry = FindMadeFileOf(record.Files, work);
  // A restored file a restore of the program left, as the engine made it: its identity was recorded once
  // the engine had made it (a file under the name before that may be another program's, which the engine
  // refused to replace).
  bool ours = entry && entry->Kind == mfRestoredFile && !MakerAlive(entry->Maker) && entry->Made() && entry->Identity == id;
  // After the exchange: the database's earlier file, which a side copy the program made holds as well.
  if (!ours && entry && entry->Kind == mfRestoredFile && !MakerAlive(entry->Maker)) {
    for (const TMadeFile& f : record.Files) {
      TFileIdentity copyId;
      if (f.Kind == mfSideCopy && f.Identity == id && IdentityOf(f.Path, copyId) && copyId == id &&
          DatabaseOfSideCopy(ExtractFileDir(f.Path), ExtractFileName(f.Path)) == database)
        ours = true;
    }
  }
  if (!ours) {
    const String advice = ". Если этот файл не нужен, удалите или переименуйте его";
    if (entry && entry->Kind == mfRestoredFile && !entry->Made() && !MakerAlive(entry->Maker))
      return "Под именем " + NameText(work) + " остался файл прерванного восстановления этой БД: он появился, когда "
             "восстановление уже шло, и сервер БД не успел сообщить, что создал его, поэтому программа не удаляет его "
             "сама (при запуске она предлагает удалить его)" + notStarted + advice;
    if (!record.Complete && !entry)
      return "Под именем " + NameText(work) + " есть файл, о котором программа не знает, создавала ли она его (запись о "
             "созданных ею файлах не читается или была удалена)" + notStarted + advice;
    return "Под именем " + NameText(work) + " есть файл, которого программа не создавала или который еще нужен" + notStarted + advice;
  }
  if (HeldByAnEngine(work)) return "Файл " + NameText(work) + " открыт другой программой" + notStarted;
  // Never a file a name of the database leads to, whatever path that name takes.
  TEntry own;
  if (!OwnEntryOf(work, own)) return "Не удается прочитать свойства файла " + NameText(work) + " : " + ErrnoText(errno) + notStarted;
  if (!(own.File == id)) return "Под именем " + NameText(work) + " теперь другой файл" + notStarted;
  if (const String name = NameLeadingTo(FolderLinks(ExtractFileDir(work)), own, database, true); !name.empty())
    return "На файл " + NameText(work) + " ведет ссылка " + NameText(name) + notStarted;
  String error;
  if (!RemoveIfSame(work, id, error))
    return "Не удается удалить файл " + NameText(work) + ", оставленный прерванным восстановлением : " + error + notStarted;
  ForgetMadeFile(work);
  removed = true;
  return String();
}

String LinkLeadingTo(const String& path, const String& database) {
  TEntry own;
  if (!OwnEntryOf(path, own)) return String();
  return NameLeadingTo(FolderLinks(ExtractFileDir(database)), own, database, false);
}

String BackupStillWritten(const String& folder) {
  struct stat folderState {};
  if (::stat(folder.c_str(), &folderState) != 0) return String();
  const TFileIdentity folderId{folderState.st_dev, folderState.st_ino};
  const std::vector<TMadeFile> record = ReadMadeFiles();
  const String later = ". Удалите резервную копию, когда резервирование закончится.";
  // Where every writer takes the folder's lock in one table (a local file system), the lock says whether a
  // run writes into the folder, whatever namespace or boot a writer the record names ran in.
  TBackupFolderLock look;
  const TBackupFolderLock::TState lock = look.TakeForDeleting(folder);
  look.Release();
  const bool nobodyWrites = lock == TBackupFolderLock::blFree && FolderLocksShared(folder);
  timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // A backup file that a copy of the program writes here, or is about to (the server has not made it yet),
  // by whatever path to this folder it named the file.
  struct TWriter {
    const TMadeFile* Entry;
    bool Seen;   // its process runs (not only may run)
    bool There;  // a file is under its name
  };
  std::vector<TWriter> writers;
  for (const TMadeFile& f : record) {
    if (f.Kind != mfPartialBackup) continue;
    const TMakerState state = MakerState(f.Maker);
    if (state == msGone) continue;
    const String dir = ExtractFileDir(f.Path);
    struct stat st {};
    if (dir.empty() || ::stat(dir.c_str(), &st) != 0 || !(TFileIdentity{st.st_dev, st.st_ino} == folderId)) continue;
    const String path = JoinPath(folder, ExtractFileName(f.Path));
    const bool there = ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                       (!f.Made() || TFileIdentity{st.st_dev, st.st_ino} == f.Identity);
    if (state == msUnknown) {
      // A writer that cannot be looked at from here: the lock speaks for it where it can; elsewhere its file,
      // or, before the file is made, a folder that changed a moment ago.
      if (nobodyWrites) continue;
      if (!there && (f.Made() || now.tv_sec - folderState.st_mtim.tv_sec >= kPartialBackupQuiet)) continue;
    }
    writers.push_back({&f, state == msRunning, there});
  }
  std::sort(writers.begin(), writers.end(), [](const TWriter& a, const TWriter& b) {
    return a.Seen != b.Seen ? a.Seen : a.Entry->Path < b.Entry->Path;
  });
  if (!writers.empty()) {
    const TWriter& w = writers[0];
    const String name = NameText(ExtractFileName(w.Entry->Path));
    const String pid = IntToStr(static_cast<int64_t>(w.Entry->Maker.Pid));
    if (w.Seen)
      return "Резервная копия не удалена: в директории " + NameText(folder) + " еще записывается файл " + name +
             " (резервирование идет в другой копии программы, процесс " + pid +
             (MakerOfThisNamespace(w.Entry->Maker) ? String() : String(" в другом контейнере этого компьютера")) + ")" +
             later;
    // It may never end: the user is told how to end it once that copy is known to be gone.
    return "Резервная копия не удалена: в директории " + NameText(folder) + (w.There ? " еще записывается файл " : " начинается запись файла ") +
           name + " (резервирование идет в копии программы на другом компьютере или в другом контейнере, процесс " + pid +
           " там; работает ли она, отсюда не видно, а блокировки этой директории ее не показывают)" + later +
           (w.There ? " Если оно уже не идет (та копия программы закрыта или остановлена, или ее компьютер выключен), "
                      "удалите файл " + name + " сами: после этого резервную копию можно будет удалить."
                    : " Если оно уже не идет, повторите удаление через минуту.");
  }
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return String();
  std::vector<String> names;
  while (dirent* e = ::readdir(dir)) {
    const String name = e->d_name;
    const String end = PartialBackupFile(".gbk");
    if (name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0) names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  for (const String& name : names) {
    const String path = JoinPath(folder, name);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // A file of a writer of the program that is gone.
    if (FindMadeFileOf(record, path)) continue;
    // A file the record does not know (another user's copy of the program, or a record that cannot be
    // read): one written to a moment ago may still be written.
    if (now.tv_sec - st.st_mtim.tv_sec < kPartialBackupQuiet)
      return "Резервная копия не удалена: в директории " + NameText(folder) + " есть файл " + NameText(name) +
             ", который изменялся меньше минуты назад, а кто его записывает, программа не знает (в ее записи о "
             "созданных файлах его нет): возможно, резервирование еще идет в другой копии программы" + later;
  }
  return String();
}

TReplaceResult ReplaceDatabaseFile(const String& restored, const String& database, const TFileIdentity* seen,
                                   String& error) {
  error.clear();
  if (const auto& beforeReplace = FileSystemSeams().BeforeReplace) beforeReplace(database);
  TFileIdentity restoredId;
  if (!IdentityOf(restored, restoredId)) {
    error = "Не удается прочитать свойства файла " + NameText(restored) + " : " + ErrnoText(errno);
    return rrFailed;
  }
  // What takes the database's place is on the disk first: the swap's new names may reach the disk before
  // the file's data otherwise, and a crash would leave the database's name on a file of nothing.
  if (const int failed = SyncFileData(restored); failed != 0) {
    error = "Восстановленную БД " + NameText(restored) + " не удается записать на диск : " + ErrnoText(failed);
    return rrFailed;
  }
  const String appeared = "за время восстановления появился файл " + NameText(database) + ", он не заменен";
  // The name leads to a file the run did not see: it stays, and the restored file goes (only while it
  // still is the one restored).
  auto refuse = [&] {
    if (error.empty()) error = appeared;
    String ignored;
    RemoveIfSame(restored, restoredId, ignored);
    return rrRefused;
  };
  const auto& beforeSwap = FileSystemSeams().BeforeSwap;
  struct stat st {};
  if (::lstat(database.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      error = "Не удается прочитать свойства файла " + NameText(database) + " : " + ErrnoText(errno);
      return rrFailed;
    }
    // No database (none at the start, or the one seen went away meanwhile: nothing of it is lost, its side
    // copy holds it): the restored file becomes it, never over a file that appeared meanwhile.
    if (beforeSwap) beforeSwap(database);
    const int failed = RenameNoReplace(restored, database);
    if (failed == EEXIST) return refuse();
    if (failed != 0) {
      error = "Не удается переименовать " + NameText(restored) + " в " + NameText(database) + " : " + ErrnoText(failed);
      return rrFailed;
    }
    return rrReplaced;
  }
  if (!seen) return refuse();  // there was no database at the start
  // The file a link leads to is replaced, the link stays.
  char* real = ::realpath(database.c_str(), nullptr);
  if (!real) {
    error = RegularFileProblem(database);
    if (error.empty()) error = "Не удается найти файл " + NameText(database) + " : " + ErrnoText(errno);
    return rrFailed;
  }
  const String target = real;
  std::free(real);
  // Opened without waiting and without following a link put there meanwhile: a named pipe under the name
  // would otherwise hold the run until another program writes into it.
  const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ELOOP) return refuse();  // a link took the file's name
    error = "Не удается открыть файл " + NameText(target) + " : " + ErrnoText(errno);
    return rrFailed;
  }
  ScopeExit closeDatabase([&] { ::close(fd); });
  if (::fstat(fd, &st) != 0) {
    error = "Не удается прочитать свойства файла " + NameText(target) + " : " + ErrnoText(errno);
    return rrFailed;
  }
  if (!S_ISREG(st.st_mode)) {
    error = "за время восстановления под именем " + NameText(database) + " появился не файл БД, а " + FileKindText(st.st_mode) +
            ", он не заменен";
    return refuse();
  }
  if (!(TFileIdentity{st.st_dev, st.st_ino} == *seen)) return refuse();
  // An engine that has the database open holds this lock for as long as it keeps the file. One that
  // has just let go (the last connection closed a moment ago) may still be closing it: a second's
  // patience before the database counts as in use.
  bool locked = false;
  for (int attempt = 0; attempt < 20 && !locked; ++attempt) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      locked = true;
    } else if (errno == EWOULDBLOCK || errno == EINTR) {
      ::usleep(50 * 1000);
    } else {
      error = "Не удается заблокировать файл " + NameText(target) + " : " + ErrnoText(errno);
      return rrFailed;
    }
  }
  if (!locked) return rrInUse;
  ::chmod(restored.c_str(), st.st_mode & 07777);  // as the database seen was; best effort
  if (beforeSwap) beforeSwap(database);
  // The exchange leaves no moment in which another file could take the name unseen: what came out is
  // looked at, and goes back when it is not the file seen.
  if (RenameWithFlags(restored, target, RENAME_EXCHANGE) == 0) {
    TFileIdentity out;
    if (IdentityOf(restored, out) && out == *seen) {
      String ignored;
      RemoveIfSame(restored, *seen, ignored);  // the database's earlier file: its side copy holds it
      return rrReplaced;
    }
    const int backError = FileSystemSeams().ExchangeBackError;
    if (backError == 0 && RenameWithFlags(restored, target, RENAME_EXCHANGE) == 0) return refuse();
    error = appeared + ": вернуть его на место не удалось (" + ErrnoText(backError != 0 ? backError : errno) +
            "), он сохранен под именем " + NameText(restored) + ", а восстановленная БД записана в " + NameText(target);
    return rrReplacedKeptOther;
  }
  const int exchangeError = errno;
  if (exchangeError != EINVAL && exchangeError != ENOSYS) {
    error = "Не удается переименовать " + NameText(restored) + " в " + NameText(target) + " : " + ErrnoText(exchangeError);
    return rrFailed;
  }
  // The file system cannot exchange (some FUSE mounts, NFS): the name is looked at just before the rename;
  // a file that takes it between the two is the one case left open there.
  TFileIdentity now;
  if (!IdentityOf(target, now) || !(now == *seen)) return refuse();
  if (::rename(restored.c_str(), target.c_str()) != 0) {
    error = "Не удается переименовать " + NameText(restored) + " в " + NameText(target) + " : " + ErrnoText(errno);
    return rrFailed;
  }
  return rrReplaced;
}

// ---- deleting a folder tree -------------------------------------------------------------------------------

namespace {

// The names in an open folder, read to the end before anything is deleted.
bool FolderEntries(int dirFd, std::vector<String>& names) {
  const int fd = ::dup(dirFd);
  if (fd < 0) return false;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return false;
  }
  while (dirent* e = ::readdir(dir)) {
    const String name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return true;
}

// Empties the open folder dirFd (shown as path): files and links are unlinked, folders emptied the same
// way and removed. Every step works relative to an open folder, so nothing is reached through a link.
bool DeleteFolderEntries(int dirFd, const String& path, String& message) {
  std::vector<String> names;
  if (!FolderEntries(dirFd, names)) {
    message = "Не могу открыть каталог: " + NameText(path);
    return false;
  }
  for (const String& name : names) {
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // gone meanwhile
      message = "Не могу удалить файл: " + NameText(name);
      return false;
    }
    if (S_ISDIR(st.st_mode)) {
      const String subPath = path + "/" + name;
      const int sub = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) {
        message = "Не могу открыть каталог: " + NameText(subPath);
        return false;
      }
      const bool emptied = DeleteFolderEntries(sub, subPath, message);
      ::close(sub);
      if (!emptied) return false;
      if (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0) {
        message = "Не могу удалить каталог: " + NameText(subPath);
        return false;
      }
    } else if (::unlinkat(dirFd, name.c_str(), 0) != 0) {
      message = "Не могу удалить файл: " + NameText(name);
      return false;
    }
  }
  return true;
}

}  // namespace

bool DeleteFolderTree(const String& path, String& message) {
  message.clear();
  const String folder = path.size() > 1 ? ExcludeTrailingPathDelimiter(path) : path;
  struct stat st {};
  if (::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (::unlink(folder.c_str()) == 0) return true;
    message = "Не могу удалить файл: " + NameText(ExtractFileName(folder));
    return false;
  }
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    message = "Не могу открыть каталог: " + NameText(path);
    return false;
  }
  const bool emptied = DeleteFolderEntries(fd, folder, message);
  ::close(fd);
  if (!emptied) return false;
  if (::rmdir(folder.c_str()) != 0) {
    message = "Не могу удалить каталог: " + NameText(path);
    return false;
  }
  return true;
}

// Paths, names and the file operations of the runs: joining, listing by masks, the backup stamp, the side
// copy of a database file and the deletion of a backup's folder tree.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/mainPaths.h"
#include "db/DB.h"
#include "dbaccess/pZAZServices.h"
#include "rtl/DateTime.h"
#include "rtl/Files.h"
#include "rtl/ScopeExit.h"
#include "rtl/StringLists.h"
#include "rtl/SysUtils.h"

String JoinPath(const String& folder, const String& name) {
  if (folder.empty()) throw Exception("Не указана директория для файла " + name + "!");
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
  if (::lstat(path.c_str(), &st) != 0) return "Не найден файл БД : " + path;
  if (::stat(path.c_str(), &st) != 0) return "Ссылка не ведет к файлу БД : " + path;
  if (!S_ISREG(st.st_mode)) return "Не является файлом БД : " + path;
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

// ---- the side copy ------------------------------------------------------------------------------------------

namespace {

// The part of a temporary side copy's name after the database's name: "~." + process id + "." + number.
String SideCopySuffix(unsigned number) {
  return "~." + IntToStr(static_cast<int64_t>(getpid())) + "." + IntToStr(static_cast<int64_t>(number));
}

}  // namespace

String MakeSideCopy(const String& file, String& error) {
  static std::atomic<unsigned> counter{0};
  error.clear();
  const String temporary = file + SideCopySuffix(counter++);
  errno = 0;
  if (!CopyFile(file, temporary, true)) {
    const int reason = errno;
    ::unlink(temporary.c_str());
    error = "Не удается создать копию файла " + file + "~ : " +
            (reason != 0 ? ErrnoText(reason) : String("файл не скопирован"));
    return String();
  }
  return temporary;
}

bool KeepSideCopy(const String& copy, const String& file, String& error) {
  error.clear();
  const String target = file + "~";
  // Renamed over the older copy: it is replaced whole, and a link put there is replaced, not written
  // through.
  if (std::rename(copy.c_str(), target.c_str()) != 0) {
    error = "Не удается переименовать " + copy + " в " + target + " : " + ErrnoText(errno);
    return false;
  }
  return true;
}

// ---- putting a restored database in place -------------------------------------------------------------

String RestoreWorkFile(const String& database) { return database + ".restoring"; }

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
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int error = errno;
  // NFS and some other file systems do not know the flag.
  if (error == EINVAL || error == ENOSYS) return RenameByLink(from, to);
  return error;
}

// ---- what an unfinished restore left ------------------------------------------------------------------

namespace {

// Whether name ends with a temporary side copy's suffix ("~." digits "." digits); pid is set to the
// process that made it.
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

// Whether a database engine holds the file open (its lock on the file).
bool HeldByAnEngine(const String& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // lets the lock go, if it was taken
  return held;
}

}  // namespace

std::vector<String> UnfinishedRestoreFiles(const String& folder) {
  std::vector<String> found;
  if (folder.empty()) return found;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return found;
  static const String restoring = ".restoring";
  while (dirent* e = ::readdir(dir)) {
    const String name = e->d_name;
    const String path = JoinPath(folder, name);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    pid_t pid = 0;
    if (name.size() > restoring.size() &&
        name.compare(name.size() - restoring.size(), restoring.size(), restoring) == 0) {
      if (!HeldByAnEngine(path)) found.push_back(path);
    } else if (IsTemporarySideCopy(name, pid)) {
      if (pid == getpid() || (pid > 0 && ::kill(pid, 0) == 0)) continue;  // its restore goes on
      found.push_back(path);
    }
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end());
  return found;
}

TReplaceResult ReplaceDatabaseFile(const String& restored, const String& database, String& error) {
  error.clear();
  struct stat st {};
  if (::lstat(database.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      error = "Не удается прочитать свойства файла " + database + " : " + ErrnoText(errno);
      return rrFailed;
    }
    // No database: the restored file becomes it, unless one appeared meanwhile.
    if (const int failed = RenameNoReplace(restored, database); failed != 0) {
      error = "Не удается переименовать " + restored + " в " + database + " : " + ErrnoText(failed);
      return rrFailed;
    }
    return rrReplaced;
  }
  // The file a link leads to is replaced, the link stays.
  char* real = ::realpath(database.c_str(), nullptr);
  if (!real) {
    error = RegularFileProblem(database);
    if (error.empty()) error = "Не удается найти файл " + database + " : " + ErrnoText(errno);
    return rrFailed;
  }
  const String target = real;
  std::free(real);
  const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = "Не удается открыть файл " + target + " : " + ErrnoText(errno);
    return rrFailed;
  }
  ScopeExit closeDatabase([&] { ::close(fd); });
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
      error = "Не удается заблокировать файл " + target + " : " + ErrnoText(errno);
      return rrFailed;
    }
  }
  if (!locked) return rrInUse;
  if (::fstat(fd, &st) == 0) ::chmod(restored.c_str(), st.st_mode & 07777);  // as the database was; best effort
  if (::rename(restored.c_str(), target.c_str()) != 0) {
    error = "Не удается переименовать " + restored + " в " + target + " : " + ErrnoText(errno);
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
    message = "Не могу открыть каталог: " + path;
    return false;
  }
  for (const String& name : names) {
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // gone meanwhile
      message = "Не могу удалить файл: " + name;
      return false;
    }
    if (S_ISDIR(st.st_mode)) {
      const String subPath = path + "/" + name;
      const int sub = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) {
        message = "Не могу открыть каталог: " + subPath;
        return false;
      }
      const bool emptied = DeleteFolderEntries(sub, subPath, message);
      ::close(sub);
      if (!emptied) return false;
      if (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0) {
        message = "Не могу удалить каталог: " + subPath;
        return false;
      }
    } else if (::unlinkat(dirFd, name.c_str(), 0) != 0) {
      message = "Не могу удалить файл: " + name;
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
    message = "Не могу удалить файл: " + ExtractFileName(folder);
    return false;
  }
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    message = "Не могу открыть каталог: " + path;
    return false;
  }
  const bool emptied = DeleteFolderEntries(fd, folder, message);
  ::close(fd);
  if (!emptied) return false;
  if (::rmdir(folder.c_str()) != 0) {
    message = "Не могу удалить каталог: " + path;
    return false;
  }
  return true;
}

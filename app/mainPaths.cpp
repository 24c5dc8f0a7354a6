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

// ---- the tests' seams ------------------------------------------------------------------------------------

TFileSystemSeams& FileSystemSeams() {
  static TFileSystemSeams seams;
  return seams;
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

String MakeSideCopy(const String& file, String& error, TFileIdentity* source) {
  static std::atomic<unsigned> counter{0};
  error.clear();
  auto fail = [&](int reason) {
    error = "Не удается создать копию файла " + file + "~ : " +
            (reason != 0 ? ErrnoText(reason) : String("файл не скопирован"));
    return String();
  };
  // A name another file has is skipped: that file is not this copy's to replace or delete.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const String temporary = file + SideCopySuffix(counter++);
    // A second link to the file the name leads to (through a link to it as well).
    const bool linked = !FileSystemSeams().HardLinksRefused &&
                        ::linkat(AT_FDCWD, file.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0;
    if (linked) {
      TFileIdentity id;
      if (!IdentityOf(temporary, id)) {
        const int reason = errno;
        ::unlink(temporary.c_str());
        return fail(reason);
      }
      if (source) *source = id;
      return temporary;
    }
    const int linkError = FileSystemSeams().HardLinksRefused ? EPERM : errno;
    if (linkError == EEXIST) continue;
    if (!LinkRefused(linkError)) return fail(linkError);
    // No link here: a copy of the file, whose identity is that of the file read.
    const int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (in < 0) return fail(errno);
    ScopeExit closeSource([&] { ::close(in); });
    struct stat src {};
    if (::fstat(in, &src) != 0) return fail(errno);
    if (!S_ISREG(src.st_mode)) return fail(EINVAL);
    const int copied = CopyIntoNewFile(in, src, temporary);
    if (copied == EEXIST) continue;
    if (copied != 0) return fail(copied);
    if (source) *source = TFileIdentity{src.st_dev, src.st_ino};
    return temporary;
  }
  return fail(EEXIST);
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
  // Two names of one file: the rename leaves both, and the temporary one is not needed.
  TFileIdentity a, b;
  if (IdentityOf(copy, a) && IdentityOf(target, b) && a == b) ::unlink(copy.c_str());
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
  if (RenameWithFlags(from, to, RENAME_NOREPLACE) == 0) return 0;
  const int error = errno;
  // NFS, some FUSE mounts and other file systems do not know the flag.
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

// What a leftover side copy is, told from its database as it is now.
TUnfinishedRestoreFile DescribeSideCopy(const String& path, const String& database, bool restoringLeft) {
  TUnfinishedRestoreFile f{path, String(), false};
  struct stat copy {}, db {};
  if (::lstat(path.c_str(), &copy) != 0) return f;
  if (::stat(database.c_str(), &db) != 0) {
    f.Meaning = "копия БД " + database + " до восстановления, а файла БД нет: это единственное прежнее состояние БД, "
                "не удаляйте этот файл (его можно переименовать в " + database + ")";
    return f;
  }
  if (db.st_dev == copy.st_dev && db.st_ino == copy.st_ino) {
    f.Meaning = "второе имя самого файла БД " + database + " (не копия): БД не изменена, это имя можно удалить";
    f.Deletable = true;
    return f;
  }
  if (db.st_size == copy.st_size && db.st_mtim.tv_sec == copy.st_mtim.tv_sec &&
      db.st_mtim.tv_nsec == copy.st_mtim.tv_nsec) {
    f.Meaning = "копия БД " + database + ", а БД с тех пор не изменена: этот файл можно удалить";
    f.Deletable = true;
    return f;
  }
  f.Meaning = restoringLeft
                  ? "копия БД " + database + " до восстановления; восстановление прервано до замены файла БД, но "
                    "файл БД с тех пор изменен: копия может быть единственным прежним состоянием БД, не удаляйте ее"
                  : "копия БД " + database + " до восстановления, а файл БД заменен восстановленной БД: это "
                    "единственное прежнее состояние БД, не удаляйте этот файл";
  // The usual name of a side copy is offered only while it is free: a later restore's copy may hold it.
  struct stat kept {};
  if (!restoringLeft && ::lstat((database + "~").c_str(), &kept) != 0 && errno == ENOENT)
    f.Meaning += " (его можно переименовать в " + database + "~)";
  return f;
}

}  // namespace

std::vector<TUnfinishedRestoreFile> UnfinishedRestoreLeftovers(const String& folder) {
  std::vector<TUnfinishedRestoreFile> found;
  if (folder.empty()) return found;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return found;
  static const String restoring = ".restoring";
  std::vector<std::pair<String, String>> restoredFiles, copies;  // path and database
  while (dirent* e = ::readdir(dir)) {
    const String name = e->d_name;
    const String path = JoinPath(folder, name);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    pid_t pid = 0;
    if (name.size() > restoring.size() &&
        name.compare(name.size() - restoring.size(), restoring.size(), restoring) == 0) {
      if (!HeldByAnEngine(path)) restoredFiles.emplace_back(path, path.substr(0, path.size() - restoring.size()));
    } else if (IsTemporarySideCopy(name, pid)) {
      if (pid == getpid() || (pid > 0 && ::kill(pid, 0) == 0)) continue;  // its restore goes on
      copies.emplace_back(path, JoinPath(folder, name.substr(0, name.rfind("~."))));
    }
  }
  ::closedir(dir);
  for (const auto& [path, database] : copies) {
    // A restored file left beside the database: the restore stopped before the swap (unless that name holds
    // this copy's own file, as after the exchange).
    TFileIdentity copyId, restoredId;
    const bool known = IdentityOf(path, copyId);
    const bool restoringLeft = std::any_of(restoredFiles.begin(), restoredFiles.end(), [&](const auto& r) {
      return r.second == database && !(known && IdentityOf(r.first, restoredId) && restoredId == copyId);
    });
    found.push_back(DescribeSideCopy(path, database, restoringLeft));
  }
  for (const auto& [path, database] : restoredFiles) {
    TUnfinishedRestoreFile f{path, String(), true};
    // A restore stopped between the swap and its end leaves the database's earlier file under this name,
    // as the side copy holds it.
    TFileIdentity id, copyId;
    String sameAs;
    if (IdentityOf(path, id))
      for (const auto& [copy, copyDatabase] : copies)
        if (copyDatabase == database && IdentityOf(copy, copyId) && copyId == id) sameAs = copy;
    f.Meaning = sameAs.empty() ? "восстановленная БД, которая не заняла место файла БД " + database +
                                     " (восстановление прервано): файл БД ею не изменен, этот файл можно удалить"
                               : "прежний файл БД " + database + ", тот же файл, что и " + sameAs +
                                     ": это имя можно удалить, прежнее состояние БД хранит " + sameAs;
    found.push_back(f);
  }
  std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.Path < y.Path; });
  return found;
}

std::vector<String> UnfinishedRestoreFiles(const String& folder) {
  std::vector<String> paths;
  for (const TUnfinishedRestoreFile& f : UnfinishedRestoreLeftovers(folder)) paths.push_back(f.Path);
  return paths;
}

String UnfinishedRestoresText(const std::vector<TUnfinishedRestoreFile>& files) {
  if (files.empty()) return String();
  const bool allDeletable =
      std::all_of(files.begin(), files.end(), [](const TUnfinishedRestoreFile& f) { return f.Deletable; });
  String text = "Найдены файлы незавершенного восстановления БД (восстановление было прервано: программа была "
                "закрыта или остановлена, или копия БД до восстановления не получила свое имя)";
  text += allDeletable ? String(". Они не нужны, их можно удалить:")
                       : String(". Среди них есть единственные копии прежнего состояния БД, не удаляйте их:");
  for (const TUnfinishedRestoreFile& f : files) text += "\r\n" + f.Path + " — " + f.Meaning;
  return text;
}

TReplaceResult ReplaceDatabaseFile(const String& restored, const String& database, const TFileIdentity* seen,
                                   String& error) {
  error.clear();
  TFileIdentity restoredId;
  if (!IdentityOf(restored, restoredId)) {
    error = "Не удается прочитать свойства файла " + restored + " : " + ErrnoText(errno);
    return rrFailed;
  }
  const String appeared = "за время восстановления появился файл " + database + ", он не заменен";
  // The name leads to a file the run did not see: it stays, and the restored file goes (only while it
  // still is the one restored).
  auto refuse = [&] {
    error = appeared;
    TFileIdentity id;
    if (IdentityOf(restored, id) && id == restoredId) ::unlink(restored.c_str());
    return rrRefused;
  };
  const auto& beforeSwap = FileSystemSeams().BeforeSwap;
  struct stat st {};
  if (::lstat(database.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      error = "Не удается прочитать свойства файла " + database + " : " + ErrnoText(errno);
      return rrFailed;
    }
    // No database (none at the start, or the one seen went away meanwhile: nothing of it is lost, its side
    // copy holds it): the restored file becomes it, never over a file that appeared meanwhile.
    if (beforeSwap) beforeSwap(database);
    const int failed = RenameNoReplace(restored, database);
    if (failed == EEXIST) return refuse();
    if (failed != 0) {
      error = "Не удается переименовать " + restored + " в " + database + " : " + ErrnoText(failed);
      return rrFailed;
    }
    return rrReplaced;
  }
  if (!seen) return refuse();  // there was no database at the start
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
  if (::fstat(fd, &st) != 0) {
    error = "Не удается прочитать свойства файла " + target + " : " + ErrnoText(errno);
    return rrFailed;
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
      error = "Не удается заблокировать файл " + target + " : " + ErrnoText(errno);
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
      ::unlink(restored.c_str());  // the database's earlier file: its side copy holds it
      return rrReplaced;
    }
    if (RenameWithFlags(restored, target, RENAME_EXCHANGE) == 0) return refuse();
    const int backError = errno;
    error = appeared + ": вернуть его на место не удалось (" + ErrnoText(backError) + "), он сохранен под именем " +
            restored + ", а восстановленная БД записана в " + target;
    return rrRefused;
  }
  const int exchangeError = errno;
  if (exchangeError != EINVAL && exchangeError != ENOSYS) {
    error = "Не удается переименовать " + restored + " в " + target + " : " + ErrnoText(exchangeError);
    return rrFailed;
  }
  // The file system cannot exchange (some FUSE mounts, NFS): the name is looked at just before the rename;
  // a file that takes it between the two is the one case left open there.
  TFileIdentity now;
  if (!IdentityOf(target, now) || !(now == *seen)) return refuse();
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

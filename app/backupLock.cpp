// The lock of a backup run on its dated folder.
#include "app/backupLock.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/fileNames.h"
#include "app/mainPaths.h"
#include "rtl/Files.h"
#include "rtl/SysUtils.h"

namespace {

// A file system that knows no flock on a folder (a network one maps it onto record locks, which a folder
// opened for reading cannot take) answers with one of these: nothing can be told there.
bool FolderLocksUnknown(int error) {
  return error == EBADF || error == ENOLCK || error == EOPNOTSUPP || error == EINVAL || error == ENOSYS;
}

// How long the run waits for a look at its new folder to end: a deleter that looks holds the shared lock
// only for its deletion, and only of a folder of the same name.
constexpr int kWriterLockAttempts = 40;
constexpr useconds_t kWriterLockPause = 50 * 1000;

// The process that holds a flock on the file (device and inode) for access ("WRITE": exclusively, "READ":
// shared), as the kernel's lock table names it; 0 when none is named (another pid namespace, a table that
// cannot be read).
pid_t FlockHolder(dev_t device, ino_t inode, const char* wanted) {
  std::FILE* table = std::fopen("/proc/locks", "re");
  if (!table) return 0;
  pid_t sameInode = 0, sameFile = 0;
  char line[256];
  while (std::fgets(line, sizeof line, table)) {
    // "1: FLOCK  ADVISORY  WRITE 1234 08:02:131090 0 EOF"; a waiter's line has "->" after the number.
    char kind[16] = {}, mode[16] = {}, access[16] = {};
    long pid = 0;
    unsigned major = 0, minor = 0;
    unsigned long long ino = 0;
    const char* fields = std::strchr(line, ':');
    if (!fields || std::strstr(line, "->")) continue;
    if (std::sscanf(fields + 1, "%15s %15s %15s %ld %x:%x:%llu", kind, mode, access, &pid, &major, &minor, &ino) != 7)
      continue;
    if (std::strcmp(kind, "FLOCK") != 0 || std::strcmp(access, wanted) != 0 || pid <= 0 || ino != inode) continue;
    if (major == ::major(device) && minor == ::minor(device)) sameFile = static_cast<pid_t>(pid);
    else if (sameInode == 0) sameInode = static_cast<pid_t>(pid);
  }
  std::fclose(table);
  // Some file systems show the lock under a device of their own: the inode alone names it then.
  return sameFile != 0 ? sameFile : sameInode;
}

}  // namespace

String TBackupFolderLock::TakeForWriting(const String& folder) {
  Release();
  const String path = folder.size() > 1 ? ExcludeTrailingPathDelimiter(folder) : folder;
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return "Не удается открыть директорию резервной копии " + NameText(path) + " : " + ErrnoText(errno);
  for (int attempt = 0;; ++attempt) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    const int error = errno;
    if (error == EINTR) continue;
    if (FolderLocksUnknown(error)) {
      // No lock here: the run goes on, and the others judge by the record and by the files' times.
      ::close(fd);
      return String();
    }
    if (error != EWOULDBLOCK || attempt + 1 >= kWriterLockAttempts) {
      ::close(fd);
      return error == EWOULDBLOCK
                 ? "Директорию резервной копии " + NameText(path) + " держит другая программа: резервирование в нее не начато"
                 : "Не удается заблокировать директорию резервной копии " + NameText(path) + " : " + ErrnoText(error);
    }
    if (const auto& waiting = FileSystemSeams().WaitingForLock) waiting(path);
    ::usleep(kWriterLockPause);
  }
  // Still the folder the run made under that name: a deletion of a folder of the same name may have
  // taken it in between.
  struct stat held {}, named {};
  if (::fstat(fd, &held) != 0 || ::lstat(path.c_str(), &named) != 0 || !S_ISDIR(named.st_mode) ||
      held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
    ::close(fd);
    return "Директория резервной копии " + NameText(path) + " удалена или заменена другой программой: резервирование в нее не начато";
  }
  FFd = fd;
  return String();
}

TBackupFolderLock::TState TBackupFolderLock::TakeForDeleting(const String& folder) {
  Release();
  const String path = folder.size() > 1 ? ExcludeTrailingPathDelimiter(folder) : folder;
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // Nothing there, a link (which the deletion removes without entering) or no folder: no run's folder.
    // A folder this user may not read cannot be told (nor emptied by this user).
    return errno == ENOENT || errno == ELOOP || errno == ENOTDIR ? blFree : blUnknown;
  }
  for (;;) {
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
      FFd = fd;
      return blFree;
    }
    const int error = errno;
    if (error == EINTR) continue;
    if (error == EWOULDBLOCK) {
      struct stat st {};
      if (::fstat(fd, &st) == 0) FWriter = FlockHolder(st.st_dev, st.st_ino, "WRITE");
    }
    ::close(fd);
    return error == EWOULDBLOCK ? blWritten : blUnknown;
  }
}

String TBackupFolderLock::TakeFilesFromReaders(const String& folder) {
  for (const int fd : FFiles) ::close(fd);
  FFiles.clear();
  FNames.clear();
  FAside.clear();
  const String path = folder.size() > 1 ? ExcludeTrailingPathDelimiter(folder) : folder;
  FFolder = path;
  const int dirFd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dirFd < 0) return String();  // nothing there to read; the deletion says what it finds
  std::vector<String> names;
  if (DIR* dir = ::fdopendir(::dup(dirFd))) {
    while (dirent* e = ::readdir(dir)) {
      const String name = e->d_name;
      // What a restore reads: the backup files the restore page lists.
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".gbk") == 0) names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  String refusal;
  for (const String& name : names) {
    // Opened without waiting (a named pipe under the name would hold the deletion), through a link too: a
    // restore reads the file the link leads to.
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      continue;
    }
    int result = 0;
    do result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0) {
      FFiles.push_back(fd);
      FNames.push_back(name);
      continue;
    }
    const int error = errno;
    const pid_t reader = error == EWOULDBLOCK ? FlockHolder(st.st_dev, st.st_ino, "READ") : 0;
    ::close(fd);
    if (error != EWOULDBLOCK) continue;  // cannot be told here
    refusal = "Резервная копия не удалена: из нее идет восстановление БД в другой копии программы" +
              (reader > 0 ? " (процесс " + IntToStr(static_cast<int64_t>(reader)) + ")" : String()) +
              ", она читает файл " + NameText(name) + " в директории " + NameText(path) +
              ". Удалите резервную копию, когда восстановление закончится.";
    break;
  }
  ::close(dirFd);
  if (!refusal.empty()) {
    for (const int fd : FFiles) ::close(fd);
    FFiles.clear();
    FNames.clear();
  }
  return refusal;
}

bool TBackupFolderLock::MoveFilesOutOfReach(String& message) {
  message.clear();
  static std::atomic<unsigned> counter{0};
  for (const String& name : FNames) {
    const String from = JoinPath(FFolder, name);
    int error = EEXIST;
    String aside;
    // A hidden name that does not end in ".gbk": no restore lists or reads it. One another file has is
    // never taken.
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
      aside = JoinPath(FFolder, ".deleting-" + IntToStr(static_cast<int64_t>(::getpid())) + "-" +
                                    IntToStr(static_cast<int64_t>(counter++)));
      error = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
      if (error == EINVAL || error == ENOSYS) {
        // The file system does not know the flag (NFS, some FUSE mounts): the name is looked for first.
        struct stat st {};
        if (::lstat(aside.c_str(), &st) == 0) error = EEXIST;
        else error = std::rename(from.c_str(), aside.c_str()) == 0 ? 0 : errno;
      }
    }
    if (error == ENOENT) continue;  // gone meanwhile: nothing of it to delete
    if (error != 0) {
      message = "Не могу удалить файл: " + NameText(name);
      PutFilesBack();
      return false;
    }
    FAside.emplace_back(aside, from);
  }
  // Out of reach: let go before anything is unlinked.
  for (const int fd : FFiles) ::close(fd);
  FFiles.clear();
  FNames.clear();
  return true;
}

void TBackupFolderLock::PutFilesBack() {
  for (auto it = FAside.rbegin(); it != FAside.rend(); ++it) {
    const auto& [aside, name] = *it;
    struct stat st {};
    if (::lstat(aside.c_str(), &st) != 0 || ::lstat(name.c_str(), &st) == 0) continue;
    if (::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) != 0 &&
        (errno == EINVAL || errno == ENOSYS))
      std::rename(aside.c_str(), name.c_str());
  }
  FAside.clear();
}

void TBackupFolderLock::Release() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  FWriter = 0;
  for (const int fd : FFiles) ::close(fd);
  FFiles.clear();
  FNames.clear();
  FAside.clear();
}

// ---- a restore's hold on the backup file it reads ------------------------------------------------------

String TBackupFileRead::Take(const String& file) {
  Release();
  // A deleter holds the files only for its deletion: one that looked and gave up lets go at once, one that
  // deletes leaves no file behind.
  for (int attempt = 0;; ++attempt) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
      if (attempt == 0) return String();  // the restore says itself what it cannot read
      return "Файл архива " + NameText(file) + " удален или заменен другой программой: восстановление из него не начато";
    }
    struct stat held {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      ::close(fd);
      return String();
    }
    int result = 0;
    do result = ::flock(fd, LOCK_SH | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
      const int error = errno;
      ::close(fd);
      if (error != EWOULDBLOCK) return String();  // no such locks here: the restore goes on without one
      if (attempt + 1 >= kWriterLockAttempts)
        return "Резервную копию удаляет другая копия программы: восстановление из файла архива " + NameText(file) +
               " не начато";
      if (const auto& waiting = FileSystemSeams().WaitingForLock) waiting(file);
      ::usleep(kWriterLockPause);
      continue;
    }
    // Still the file under the name: a deletion may have taken it between the open and the lock.
    struct stat named {};
    if (::stat(file.c_str(), &named) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
      ::close(fd);
      return "Файл архива " + NameText(file) + " удален или заменен другой программой: восстановление из него не начато";
    }
    FFd = fd;
    return String();
  }
}

void TBackupFileRead::Release() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
}

// ---- where the folder's lock is the authority ------------------------------------------------------------

bool FolderLocksShared(const String& folder) {
  if (FileSystemSeams().FolderLocksPerClient) return false;
  struct statfs fs {};
  if (::statfs(folder.c_str(), &fs) != 0) return false;
  switch (static_cast<uint64_t>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case F2FS_SUPER_MAGIC:
    case REISERFS_SUPER_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
    case NILFS_SUPER_MAGIC:
    case 0x482bULL:  // hfs+
    case MSDOS_SUPER_MAGIC:
    case EXFAT_SUPER_MAGIC:
    case 0x3153464aULL:  // jfs
    case 0x2fc12fc1ULL:  // zfs
    case 0xca451a4eULL:  // bcachefs
    case 0x5346544eULL:  // ntfs
    case 0x7366746eULL:  // ntfs3
      return true;
    default:
      return false;
  }
}

String BackupFolderWrittenText(const String& folder, pid_t writer) {
  return "Резервная копия не удалена: резервирование в директорию " + NameText(folder) +
         " еще идет в работающей копии программы" +
         (writer > 0 ? " (процесс " + IntToStr(static_cast<int64_t>(writer)) + ")" : String()) +
         ", даже если ее файлы давно не изменялись. Удалите резервную копию, когда резервирование закончится.";
}

bool BackupFolderWritten(const String& folder) {
  TBackupFolderLock look;
  return look.TakeForDeleting(folder) == TBackupFolderLock::blWritten;
}

// The lock of a backup run on its dated folder.
#include "app/backupLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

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

// The process that holds a flock on the file (device and inode) exclusively, as the kernel's lock table
// names it; 0 when none is named (another pid namespace, a table that cannot be read).
pid_t ExclusiveFlockHolder(dev_t device, ino_t inode) {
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
    if (std::strcmp(kind, "FLOCK") != 0 || std::strcmp(access, "WRITE") != 0 || pid <= 0 || ino != inode) continue;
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
      if (::fstat(fd, &st) == 0) FWriter = ExclusiveFlockHolder(st.st_dev, st.st_ino);
    }
    ::close(fd);
    return error == EWOULDBLOCK ? blWritten : blUnknown;
  }
}

void TBackupFolderLock::Release() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  FWriter = 0;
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

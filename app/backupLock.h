#pragma once
// The lock a backup run keeps on its dated folder, from the moment it made the folder until the run
// ends, so that any copy of the program (another install with a home folder of its own, another user of
// this computer) tells a backup that is still written from one whose writer is gone, however long the
// writer has been quiet: a stalled server, a process stopped, a network that holds the output back. The
// time of a file's last change tells nothing of that.
//
// It is the kernel's advisory lock of the folder itself (flock on a descriptor of the folder): the run
// holds it exclusively; a copy that wants to delete or name what is in the folder asks for it shared,
// without waiting. Anyone who may read the folder can test it, nobody can take it from the run, it lives
// in no file of its own (nothing to leave behind, nothing another install could remove), and it goes
// with the run's process, however that ends. Whatever writes the backup files (the embedded engine in the
// run's own process, a server of another account) plays no part in it: the lock says whether the run
// that asked for the files still runs.
//
// Where the folder's file system knows no such locks (some network file systems), the run goes on
// without one and the look says it cannot tell: the callers fall back to the record of made files and to
// the time of the last change. On a local file system every writer, in whatever process id namespace
// (container) of the machine, takes the lock in the kernel's one table, and the lock is the authority
// on whether a run writes there; on a network share a client may keep its locks to itself, and a run of
// another machine is not seen in them.
//
// A restore holds the backup file it reads the same way, shared (TBackupFileRead); a deleter takes every
// backup file of the folder exclusively before it deletes anything, so that no copy of the program
// deletes a backup that another one restores from.

#include <sys/types.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "rtl/System.h"

class TBackupFolderLock {
public:
  enum TState : uint8_t {
    blFree,     // no run writes into the folder (a look holds the shared lock until Release)
    blWritten,  // a run that goes on holds the folder
    blUnknown   // the lock cannot be tested there (no access, a file system without such locks, no folder)
  };

  TBackupFolderLock() = default;
  ~TBackupFolderLock() { Release(); }
  TBackupFolderLock(const TBackupFolderLock&) = delete;
  TBackupFolderLock& operator=(const TBackupFolderLock&) = delete;

  // The run's side: the exclusive lock on the folder it has just made, taken before anything is written
  // into it. "" when it is held, and also when the file system has no such locks (Held() is false then).
  // Otherwise the refusal of the run, in the words of a message: the folder under that name is no longer
  // the one made, or another program keeps the lock for longer than a look takes.
  String TakeForWriting(const String& folder);
  // A deleter's side: whether a run writes into the folder, without waiting. While nothing does, the
  // shared lock is held until Release (or the object's end): no run can take the folder meanwhile.
  // A name that is a symbolic link, or no folder at all, is blFree: nothing under it is a run's folder
  // (a deletion removes the link, not what it leads to).
  TState TakeForDeleting(const String& folder);
  // A deleter's side, once no run writes into the folder: the locks of the folder's files (every regular
  // file, and the file a link there leads to) taken exclusively without waiting, and held until Release,
  // so that no restore starts reading one meanwhile. "" when no restore reads any of them (a file the
  // user may not read, or a file system without such locks, cannot be told and does not hold the
  // deletion); otherwise the refusal of the deletion in the words of a message, naming the file and,
  // when the kernel's lock table names it, the process that reads it.
  String TakeFilesFromReaders(const String& folder);
  // A deleter's side, once it holds the files and is about to delete them: each file it holds is moved,
  // inside its folder, to a hidden name that no restore reads, and only then let go. A restore that waited
  // for one finds its name gone and does not start; and the deletion unlinks files that nothing of the
  // program holds open (a FUSE or NFS mount keeps a file that is unlinked while open under a hidden name of
  // its own, ".fuse_hidden…" or ".nfs…", and the folder could not be removed until it is closed). False
  // with message ("Не могу удалить файл: " and its name) when a file could not be moved; what was moved
  // goes back then.
  bool MoveFilesOutOfReach(String& message);
  // Puts the files moved aside that are still there back under their names (never over another file): for
  // a deletion that stopped before it removed them.
  void PutFilesBack();
  void Release();
  bool Held() const { return FFd >= 0; }
  // The process that holds the folder, when the look found it written and the kernel's lock table names
  // it (0 otherwise).
  pid_t Writer() const { return FWriter; }

private:
  int FFd = -1;
  pid_t FWriter = 0;
  std::vector<int> FFiles;
  std::vector<String> FNames;  // the names of the files held, in the folder FFolder
  String FFolder;
  std::vector<std::pair<String, String>> FAside;  // a file moved aside: its hidden name and its own
};

// A restore's hold on the backup file it reads, from before the engine is given the file until the
// restore of that file ends: its lock shared, so that several restores read one backup at once and no
// copy of the program deletes the backup meanwhile.
class TBackupFileRead {
public:
  TBackupFileRead() = default;
  ~TBackupFileRead() { Release(); }
  TBackupFileRead(const TBackupFileRead&) = delete;
  TBackupFileRead& operator=(const TBackupFileRead&) = delete;
  // "" when held, and also when the file system has no such locks (Held() is false then); otherwise the
  // refusal of the restore in the report's words: another copy of the program deletes the backup, or the
  // file under the name is not the one opened.
  String Take(const String& file);
  void Release();
  bool Held() const { return FFd >= 0; }

private:
  int FFd = -1;
};

// Whether every writer into the folder takes its lock in one table, whatever process id namespace of the
// machine it runs in: a local file system. A network share (or a file system of a kind not known here)
// may keep a client's locks to itself.
bool FolderLocksShared(const String& folder);

// The refusal to delete a backup whose folder a run still holds, naming its process when known.
String BackupFolderWrittenText(const String& folder, pid_t writer);
// Whether a run that goes on holds the folder (a look that lets the lock go at once).
bool BackupFolderWritten(const String& folder);

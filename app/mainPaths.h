#pragma once
// The program's pure path and file helpers: joining a folder and a name, the backup stamp and folder, the
// database a backup file was made of, listing a folder by masks, the side copy of a database and the
// deletion of a backup's folder tree. They touch no dataset and no window. Every message they return names
// its files as NameText (fileNames.h) shows them: ready for the report or a message box as it is.

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "rtl/DateTime.h"
#include "rtl/System.h"

// A folder and a name joined with one separator unless the folder ends with one. The separator is the
// one the folder's text uses: "\" when it holds a backslash and no slash (a path on a server that runs
// Windows), else "/". An empty folder raises Exception (the per-file handler reports it): a name alone
// would be taken relative to the program's current folder.
String JoinPath(const String& folder, const String& name);
// The backup stamp "dd-mm-yyyy-hh-nn-ss" of a run's moment.
String BackupStamp(TDateTime moment);
// The folder of the backup made at moment under root: root and the stamp joined with a separator.
String BackupFolderOf(const String& root, TDateTime moment);
// The database file a listed backup file was made of: its name without the last four characters (the
// ".gbk" the backup run appended); empty for four characters or fewer.
String DatabaseNameOfBackup(const String& backupFileName);
// ISREMOTE read as a boolean: true when its first character is "T", "t", "Y" or "y".
bool IsRemoteText(const String& text);
// The names of the files of a folder that match any of the ";"-separated masks and lead to a regular file
// (a link to one included; a link to nothing, a link loop, a folder or a hidden name left out), sorted as
// the hidden file list box sorts them (letter case ignored). No masks, no files.
std::vector<String> ListFilesByMasks(const String& folder, const String& masks);

// "" when path leads (through any links) to a regular file; otherwise the report's sentence on what is
// there instead: nothing, a link that leads nowhere (or in a loop), or something that is no file.
String RegularFileProblem(const String& path);

// The longest database path the engine records in a backup (its length is one byte): a backup of a
// database under a longer path cannot be restored.
inline constexpr size_t EnginePathLimit = 255;

// The file a restore writes before it takes the database's place: the database's path and ".restoring"
// (the engine makes it, so a last part that is not UTF-8 is written as EngineFileName writes it).
String RestoreWorkFile(const String& database);
// Whether a name of the second names' form (fileNames.h) is the one a restore gave the engine for the
// file it writes, in the folder above a database folder whose path is not UTF-8 (".vorn-<process>-<n>"
// and ".restoring"), not a second name of the database named databaseName (which takes the database's
// extension: a database named "x.restoring" gives its second names that one as well).
bool IsRestoreEngineName(const String& name, const String& databaseName);

// What a name leads to at one moment: the device and the inode of the file.
struct TFileIdentity {
  dev_t Device = 0;
  ino_t Inode = 0;
  bool operator==(const TFileIdentity&) const = default;
};

enum TReplaceResult : uint8_t {
  rrReplaced,  // the restored file is in place
  rrInUse,     // the database is open in a database engine: nothing was changed
  rrFailed,    // nothing was changed; error says why
  rrRefused,   // the name leads to a file the run did not see: it stays, the restored file is deleted
  // The restored file is in place, but the file that had taken the database's name meanwhile (and came
  // out of the exchange) could not be put back: it is kept under the restored file's name; error says so.
  rrReplacedKeptOther
};
// Puts the restored file in the place of database (of the file a link there leads to), with the
// permission bits of the database the run saw. It replaces only that file: seen is its identity as the
// run found it at its start, or null when there was no database then. A file that took the name
// meanwhile is never replaced (rrRefused: "за время восстановления появился файл …, он не заменен"), and
// what is not a regular file (a named pipe, a device) is never opened for a look: nothing here waits on
// another program's file. No database at the start: a rename that never replaces. A database: the two
// files are exchanged in one step and what came out is checked; a file that is not the one seen goes back
// at once. Where the file system cannot exchange, the name is checked just before a plain rename. While
// a database engine holds the database open (its file lock, taken by the embedded engine and by a server
// on this computer) nothing is changed; the lock is held here across the swap, so no engine opens the old
// file meanwhile. The restored file's data is on the disk before anything is swapped (SyncFileData; a
// file that cannot be put there is rrFailed and replaces nothing); its new names are the caller's to
// sync (SyncFolder).
TReplaceResult ReplaceDatabaseFile(const String& restored, const String& database, const TFileIdentity* seen,
                                   String& error);

// The tests' way into the file operations of a restore: calls before a restored file takes a database's
// place (given the database's path), around the engine's making of the restored file, the refusals of file systems that do not know a kernel call (the
// rename with flags answered EINVAL as on some FUSE mounts, hard links answered EPERM), and an exchange
// back that fails.
struct TFileSystemSeams {
  // Before the database's name is looked at for the swap, and just before the swap itself.
  std::function<void(const String& database)> BeforeReplace;
  std::function<void(const String& database)> BeforeSwap;
  // After the restore found the name of its restored file free, just before the engine makes the file;
  // and once the engine said it made it (on the thread that reads the engine's output), given that name.
  std::function<void(const String& work)> BeforeEngineCreates;
  std::function<void(const String& work)> EngineCreated;
  bool RenameFlagsRefused = false;
  bool HardLinksRefused = false;
  // Not 0: the exchange that would put a file that took the database's name back fails with this errno.
  int ExchangeBackError = 0;
  // After the program looked at a name a killed run of it left and found it its own, just before it
  // removes it (given the name's path).
  std::function<void(const String& path)> BeforeLeftoverRemoved;
  // Every folder is taken for one on a network share whose clients keep their locks to themselves
  // (FolderLocksShared, backupLock.h).
  bool FolderLocksPerClient = false;
  // Each time a run finds the lock it needs held by another copy of the program (its new folder by a
  // look, the backup file a restore reads by a deletion), just before it pauses to try again (given the
  // folder's or the file's path).
  std::function<void(const String& path)> WaitingForLock;
  // On the thread that lets go of the older side copy a kept one replaced, just before its blocks are
  // freed (given the side copy's name).
  std::function<void(const String& sideCopy)> OlderSideCopyLetGo;
  // Given the path of a file whose data or of a folder whose names are put on the disk (SyncFileData,
  // SyncFolder): not 0, the system's wait answers this errno instead of waiting. Synced: after each that
  // succeeded, given the file's or the folder's path.
  std::function<int(const String& path)> SyncError;
  std::function<void(const String& path)> Synced;
};
TFileSystemSeams& FileSystemSeams();

// What a run says it made is on the disk before it says so: the data of the file under path (a regular
// file, not followed through a link) and what is needed to read it back, waited for. 0, or the errno.
int SyncFileData(const String& path);
// The names a folder holds (a file renamed, made or removed in it) on the disk, waited for. 0, or the errno.
int SyncFolder(const String& folder);

// A file the database server writes for a run (a restored database, a backup), written out to the disk
// while the server makes it, on a thread of its own, a few times a second: the system would otherwise
// keep it in memory for minutes, and the run would wait for all of it at its end (SyncFileData), or leave
// it to be written while the next run works. Nothing waits for the disk here.
class TWriteBehind {
public:
  TWriteBehind() = default;
  // Lets go of the file without writing out what is left (a run that failed removes it).
  ~TWriteBehind() { Stop(false); }
  TWriteBehind(const TWriteBehind&) = delete;
  TWriteBehind& operator=(const TWriteBehind&) = delete;
  // Follows the regular file under path (opened without following a link) while it is the file identity
  // names; false when it is not. A second call while a file is followed does nothing.
  bool Follow(const String& path, const TFileIdentity& identity);
  bool Following() const { return FFile >= 0; }
  // Starts writing out what the file holds that is not on the disk yet (SyncFileData then waits for less),
  // and lets go of it.
  void Stop() { Stop(true); }

private:
  void Stop(bool writeOutRest);
  void WriteOut();
  int FFile = -1;
  std::thread FThread;
  std::mutex FLock;
  std::condition_variable FWake;
  bool FStopping = false;
};

// Deletes a folder tree by its path, never changing the process's current folder and never following a
// symbolic link: a link (to a file or a folder, inside the tree or the tree's own path) is removed, not
// entered. On the first failure it stops, sets message ("Не могу открыть каталог: " with the path, "Не могу
// удалить файл: " with the name, or "Не могу удалить каталог: " with the path of an emptied folder that
// stays) and returns false.
bool DeleteFolderTree(const String& path, String& message);

// The side copy of a database made before a restore, under a temporary name beside it (file + "~." +
// the process id + "." + a number; a name another file already has is skipped, never replaced), recorded
// as the program's before it is made (madeFiles.h). It is a second hard link to the database where the
// file system allows it: the restore writes a new file and renames it over the database, so the old file
// lives on under this name at no cost, exactly as it was replaced. Where a link is refused (another file system, no hard links, a foreign file) the database is
// copied, with its permission bits and times. The copy takes the place of file + "~" only once the
// restore it guards succeeded (KeepSideCopy): a restore that fails or is refused drops it, and an older
// side copy stays as it was. Returns the temporary copy's path, and in source the identity of the file it
// holds, and in made the identity of the copy itself; "" when the copy could not be made, with error
// saying why (the system's reason in Russian). Only a regular file is copied or linked.
String MakeSideCopy(const String& file, String& error, TFileIdentity* source = nullptr, TFileIdentity* made = nullptr);
// Puts a copy MakeSideCopy made in the place of file + "~", replacing an older side copy (a link there is
// replaced, not written through; the older file's blocks are freed on a thread of their own, not waited
// for); false with error saying why when it could not.
bool KeepSideCopy(const String& copy, const String& file, String& error);

// Removes the file under path only while it is the file identity names: the name is moved aside in one
// step and the file looked at there, and anything else that took the name goes back. True when it was
// removed or nothing is under the name; false with error saying why (and where another file was left).
bool RemoveIfSame(const String& path, const TFileIdentity& identity, String& error);

// The name a restore writes its file under must be free: "" when it is, or when what is there is a
// restored file the program left earlier (a restore that was cut off; removed here, and removed says so).
// Otherwise the refusal of the database's restore, in the report's words: nothing is touched then,
// neither the file under the name nor the database (a file the program never made or does not know to
// have made, a file still in use, a file that a name of the database's folder leads to, or something that
// is no regular file). Files are told apart by device and inode, never by the text of their paths.
String ClearRestoreWorkFile(const String& work, const String& database, bool& removed);

// A link of the database's folder (the database's own name first) that leads to the file under path
// through that name, whatever path the link takes to it (told by the device and inode of the file and of
// its folder, never by the text of a path); "" when none does. Such a name is never removed: the link
// would lead nowhere, and where the name is the file's only one, the file would be lost.
String LinkLeadingTo(const String& path, const String& database);

// Why a backup's folder is not to be deleted now, in the words of a message: a backup file in it is still
// written under its temporary name (or is about to be), by a process of the program that runs (the record
// of made files says which, whatever path to the folder it names the file by: folders are told apart by
// device and inode), or, when the record does not know the file, one written to less than
// kPartialBackupQuiet seconds ago. "" when nothing is written there. A writer the record names that
// cannot be looked at from here (another process id namespace, another machine) writes while the
// folder's lock says so where that lock is the authority (FolderLocksShared, backupLock.h); elsewhere
// while its file is there (or, before the file is made, while the folder changed a moment ago), and the
// message says how to end that when the writer is gone for good.
String BackupStillWritten(const String& folder);
inline constexpr int64_t kPartialBackupQuiet = 60;

// A restore's lock on one database: taken before the restore touches anything and held until it is done
// with the database. While it is held, a second restore of the same database (its folder and name, and
// the file a link under its name leads to) by any copy of the program on this computer, of any user, is
// refused. It is an abstract local socket bound to a name made of the database's folder's identity and
// its name: it leaves no file behind and goes with the process, however that ends.
class TRestoreLock {
public:
  TRestoreLock() = default;
  ~TRestoreLock() { Release(); }
  TRestoreLock(const TRestoreLock&) = delete;
  TRestoreLock& operator=(const TRestoreLock&) = delete;
  // "" when taken; otherwise the refusal in the report's words (nothing is held then).
  String Take(const String& database);
  void Release();
  bool Held() const { return !FSockets.empty(); }

private:
  std::vector<int> FSockets;
};

// The name a backup file is written under until its run's end line arrived: the backup file's path and
// ".part" (out of the "*.gbk" the restore page lists); the server makes it, so a last part that is not
// UTF-8 is written as EngineFileName writes it.
String PartialBackupFile(const String& backupFile);

// A dated folder made inside a backup root that a server of another account writes into (say
// root:firebird 2775) must be as open to that account as the root: it gets the root's group and the
// root's group bits (set-group-id and group write among them) on top of what the program's umask gave it.
// The folder is changed through a descriptor opened without following a link, and only when it is the
// user's own: a link or another's folder put under its name stays as it is. What cannot be changed (a
// group the user is no member of) stays as it is; the server then says it cannot open the file.
void ShareLikeItsRoot(const String& folder);

// Whether name ends with a temporary side copy's suffix ("~." digits "." digits, MakeSideCopy); pid is set
// to the process id it holds, that of the process that made it.
bool IsTemporarySideCopy(const String& name, pid_t& pid);

// Whether a process runs (also one of another user, which the program may not signal).
bool ProcessRuns(pid_t pid);

// The system's reason for a failed file operation (an errno value) in the program's language.
String ErrnoText(int error);

// Renames from to to unless something is already there (to is never replaced): 0 when renamed, else the
// errno (EEXIST when to exists). Where the file system refuses the kernel's rename without replacing
// (NFS and others answer EINVAL), RenameByLink does the work.
int RenameNoReplace(const String& from, const String& to);
// The same without that kernel call: a hard link at to, then from unlinked; where the file system has no
// hard links either, to is looked for once more and from renamed to it.
int RenameByLink(const String& from, const String& to);

// What an unfinished restore left in a database folder: files "<db>.restoring" (a restored database that
// never took its database's place; <db> is the database's own name, also where the engine got its name
// in EngineFileName's spelling) and the side copies such a restore made under a temporary name; and the
// hidden second names (fileNames.h) that a run cut off left, those the record holds (any other name of
// that form is the user's, and is not named, unless the record cannot tell). A file
// a database engine holds open, and a file of a process that still runs, belong to a restore that goes on
// and are left out. The files the program made (the record of madeFiles.h) are told from what is on disk:
// a copy that is the database's own file (a second link) or a copy of it as it still is can go; a copy of
// a database that was replaced or changed since, or that is no longer there, may be the only earlier state
// of that database and is never called deletable; nor is a file that a link in its folder (the
// database's own name among them) leads to. A file of such a name the program never made is described as
// that (or, while the record cannot tell, as a file the program does not know whether it made), and
// nothing more is said of it.
struct TUnfinishedRestoreFile {
  String Path;
  String Meaning;  // what the file is, in the program's words (its names as NameText shows them)
  bool Deletable = false;
  bool Known = true;          // made by the program
  bool EarlierState = false;  // may be the only earlier state of its database
  bool Unsure = false;        // not known to be the program's, nor known not to be
  bool SecondName = false;    // of the form of the program's second names
  // A file under the name of a restored file that appeared while a restore of the program that was cut
  // off worked, before the server said it made it: most likely its unfinished restored database, which
  // the program removes on the user's word (RemoveCutRestoreFile), the file as it was looked at here.
  bool Offered = false;
  // A temporary side copy such a restore made that is the database's own file under a second name (so
  // nothing goes with the name): removed with the offered files on the user's word, and otherwise by the
  // next run on its database (RemoveLeftSideCopiesOf). Identity is the file as looked at here.
  bool GoesWithOffered = false;
  TFileIdentity Identity{};
  // The name a restore gave the server's file in the folder above its database's (IsRestoreEngineName):
  // that database. Such a name that can go is offered or goes with the offered files as well.
  String Database = String();
};
// Sorted by path.
std::vector<TUnfinishedRestoreFile> UnfinishedRestoreLeftovers(const String& folder);
// The question the start-up asks when some of them are offered: the message's text (with shown as there)
// and the question of their removal.
String CutRestoresQuestion(const std::vector<TUnfinishedRestoreFile>& files, size_t shown);
// Removes an offered file on the user's word: only while it is the file looked at, the record still says
// what it said of it and no database engine holds it; and a file that goes with them while it is still
// the database's own file under a second name. "" when removed; otherwise why not, in the report's words.
String RemoveCutRestoreFile(const TUnfinishedRestoreFile& file);
// Removes the temporary side copies of database that restores of the program which are over left and that
// are the database's own file under a second name (a restore cut off before it replaced the database
// leaves its copy so): each only while the record holds it as such a copy of a process that is gone, the
// file under its name is the one recorded, the database's own name leads to that file, and no link of the
// folder leads to it through this name. Every run on the database calls it before it works on it.
// Returns the paths removed.
std::vector<String> RemoveLeftSideCopiesOf(const String& database);
// Whether a database engine holds the file open (its lock on the file). Opened without waiting and without
// following a link: only a regular file is looked at.
bool HeldByAnEngine(const String& path);
// Whether the regular file under path (not followed through a link) begins with a database's header page
// as the engine writes it: page type 1, a page size the engine uses, an on-disk structure version of this
// engine's family. A file the program was told the server made as a database is one.
bool HasDatabaseHeader(const String& path);
// Their paths alone.
std::vector<String> UnfinishedRestoreFiles(const String& folder);
// The start-up message that names them, each with what it is; "" when there are none. With shown, the
// message box's text: the first files of most concern (earlier states of databases first), at most shown
// of them, each cut to a few lines, then how many more there are and that the report lists them all.
String UnfinishedRestoresText(const std::vector<TUnfinishedRestoreFile>& files, size_t shown = SIZE_MAX);

// A list for a message box: at most shown of the lines, each cut to at most limit characters (the middle
// of a long one left out), then how many more the report names. All of them when shown is SIZE_MAX.
String BoundedLines(const std::vector<String>& lines, size_t shown, size_t limit = 240);
// How many lines of a list a start-up message box shows.
inline constexpr size_t MessageListShown = 3;

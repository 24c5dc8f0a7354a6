#pragma once
// The record of the files the program makes beside a user's database or in a backup folder, which a
// program that is killed would leave behind: the temporary side copy of a database, the file a restore
// writes before it takes the database's place, a file that took a database's name during a restore and
// was kept under the restore's name, a backup file written under its temporary name, and the hidden
// second name a database whose name is not UTF-8 gets for the engine (fileNames.h). Each is
// recorded before it is made and forgotten once the program removed it or gave it its final name, so
// that a later start (of this or of any other copy of the program of the same user) tells the files the
// program made from files of the same names it never made, and a restore removes only what the program
// made.
//
// The record is one small file in the program's state folder (the folder of the kept reports,
// $XDG_STATE_HOME/vorn): it outlives a killed program, every copy of the program of the user finds it
// whatever database of its own it uses, and nothing is added to the folders of the user's databases. It
// is replaced whole (written under a temporary name and renamed over the old one) while a lock file of
// its own is held: a writer that is killed leaves the previous record, and two copies never lose each
// other's entries. A record that cannot be read or written leaves the files unknown, which is the safe
// side: an unknown file is never removed and never called deletable. A record that cannot be read (a
// damaged file, a folder under its name, no access) is never replaced: its entries would be lost. Once
// kept, the record stays (empty when nothing is pending), and its lock file says so: a record that is
// gone afterwards was deleted, and the files made before that are no longer known to be the program's,
// nor known not to be.

#include <cstdint>
#include <vector>

#include "app/mainPaths.h"

enum TMadeFileKind : uint8_t {
  mfSideCopy = 1,       // the side copy of a database under its temporary name
  mfRestoredFile = 2,   // the file a restore writes beside the database ("<db>.restoring")
  mfKeptOther = 3,      // a file that took the database's name during a restore, kept under the restore's name
  mfPartialBackup = 4,  // a backup file while the server writes it ("<name>.gbk.part")
  mfEngineName = 5,     // a second hard link of a database for the engine (".vorn-<pid>-<n>.<ext>")
};

// The process that made a file: its id, its start (clock ticks after the boot) and the boot (a hash of
// the kernel's boot id), so that a process id used again by another process is not taken for it; where
// its id means something (a hash of the machine's id and of the process id namespace; 0 in the entries
// of a record of the oldest form, which did not keep it); and the machine alone (a hash of its id; 0 in
// the entries of the older forms), which tells a process of another namespace of this machine that ran
// in a boot that has ended from one of another machine.
struct TMakerStamp {
  int32_t Pid = 0;
  uint64_t Start = 0;
  uint64_t Boot = 0;
  uint64_t Host = 0;
  uint64_t Machine = 0;
  bool operator==(const TMakerStamp&) const = default;
};
TMakerStamp ThisProcessStamp();

enum TMakerState : uint8_t {
  msRunning,  // it runs
  msGone,     // it is gone: its process ended, or the boot it ran in did
  // It cannot be looked at from here: a process of another machine that shares the record through a
  // shared folder (or of a boot of this machine that the older forms of the record cannot tell from one),
  // or one of another process id namespace (a container) of this boot that holds no maker's lock (a
  // version of the program that took none).
  msUnknown
};
// A process of this one's namespace is looked at by its id and start. One of another namespace of the
// running kernel is looked at by the lock it holds while it lives: every process that records a file holds
// the lock (flock) of a file of its own beside the record (MakerLockPath), which every namespace of one
// kernel takes in the kernel's one table.
TMakerState MakerState(const TMakerStamp& maker);
// The file whose lock the maker holds while it lives ("" while no record's folder is set).
String MakerLockPath(const TMakerStamp& maker);
// Whether the maker's process id names a process seen from here: it ran in this process id namespace (or
// the oldest form of the record, which did not say, made the entry).
bool MakerOfThisNamespace(const TMakerStamp& maker);
// Whether the process of the stamp may still run: a process that cannot be looked at from here counts
// as running, so that nothing it makes is taken for a leftover.
bool MakerAlive(const TMakerStamp& maker);

struct TMadeFile {
  TMadeFileKind Kind = mfSideCopy;
  String Path;
  TMakerStamp Maker;
  TFileIdentity Identity;  // {0, 0} while the file is being made
  TFileIdentity Restored;  // a side copy: the restored file that took its database's place
  String Of;               // a second name: the path of the database it is a second name of
  bool Made() const { return !(Identity == TFileIdentity{}); }
};

// The folder of the record ("" records nothing). The program sets it when it has found its own database,
// and the temporary records that writers killed while they wrote left there go (RemoveLeftTemporaryRecords).
void SetMadeFilesFolder(const String& folder);
// Removes the temporary records ("made-files.<pid>.tmp") of the folder whose writers are gone: regular files
// of this user, under the record's lock (not waited for: when another copy holds it, nothing goes).
void RemoveLeftTemporaryRecords();
const String& MadeFilesFolder();

// Records a file this process is about to make under path (of: the database a second name stands for).
// False when it could not be recorded, or when the record holds a file under that name already that is
// still there (the name is not free).
bool RecordMadeFile(TMadeFileKind kind, const String& path, const String& of = String());
// The identity of the file made (when known), and for a side copy the restored file that took its
// database's place.
bool ConfirmMadeFile(const String& path, const TFileIdentity& identity);
bool SetRestoredOf(const String& sideCopy, const TFileIdentity& restored);
// Records a file under path as what it is now (kind and identity), made by this process.
bool RecordExistingFile(TMadeFileKind kind, const String& path, const TFileIdentity& identity);
// Forgets the entry of path (of any maker).
bool ForgetMadeFile(const String& path);
// The record's entries (none when there is no record or it cannot be read). Entries the program never
// writes are left out, and dropped when the record is changed: a maker with no process id (0 or
// negative), a second name or a temporary side copy whose name holds a process id other than its maker's,
// and every entry of a name the record holds more than once.
std::vector<TMadeFile> ReadMadeFiles();
// The record as far as it is known: its entries, and whether a file of the program's names that is not
// among them was never made by the program. That is not known while the record cannot be read, nor ever
// after it was lost (deleted), since the files made before are not in it.
struct TMadeFilesRecord {
  std::vector<TMadeFile> Files;
  bool Complete = true;
  // Whether a second name of the program's form that is not among the entries was never made by the
  // program: not known either from a record of the older form, which did not keep second names.
  bool SecondNamesComplete = true;
};
TMadeFilesRecord ReadMadeFileRecord();
// The report's sentence on a record that cannot be read (or was deleted) or written, with what that means
// for the files the program leaves; "" when there is nothing to say. Each trouble is said once: the
// next call returns "" until the record has worked again and fails anew.
String TakeMadeFilesTrouble();
// The entry of path in files, null when there is none.
const TMadeFile* FindMadeFile(const std::vector<TMadeFile>& files, const String& path);
// The entry of the name path, whatever path an entry names it by (through a link to its folder, or a second
// mount of it): the entry of path by its text, else one of the same name in the same folder, the folders
// told apart by device and inode. Null when there is none.
const TMadeFile* FindMadeFileOf(const std::vector<TMadeFile>& files, const String& path);

// The record's bytes, and the reader of them: damaged bytes raise Exception, in bounded time and memory.
// The reader takes the older forms too (the oldest without the makers' hosts and the second names, the
// one after it without the makers' machines); olderForm says whether it read the oldest, which knew no
// second names.
std::string EncodeMadeFiles(const std::vector<TMadeFile>& files);
std::vector<TMadeFile> DecodeMadeFiles(const std::string& bytes, bool* olderForm = nullptr);
// More entries than any record needs: a longer record is refused (and an entry that would pass it).
inline constexpr uint32_t MadeFilesLimit = 1024;
// The longest path an entry holds (the system's own limit).
inline constexpr uint32_t MadeFilePathLimit = 4096;

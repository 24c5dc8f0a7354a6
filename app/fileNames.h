#pragma once
// File names as the program shows them and as it hands them to the database engine. A name on disk is a
// string of bytes: it need not be UTF-8 (a name in another encoding, as files copied from other systems
// often are) and may hold control characters.

#include <sys/types.h>

#include <vector>

#include "app/madeFiles.h"
#include "rtl/System.h"

// Whether text is valid UTF-8 (no overlong form, no surrogate, nothing above U+10FFFF, no cut sequence).
bool IsUtf8(const String& text);

// A file's name or path as every message and report line shows it: the runtime's FileNameText
// (rtl/Files.h), the text the shell views and the folder picker show for it too. So "x" FF ".fdb" reads
// x\xFF.fdb and "x" FE ".fdb" reads x\xFE.fdb.
String NameText(const String& name);
// A folder of a project (its database folder, backup folder, the server's path) as its field stores and
// shows it: the folder's bytes in NameText's spelling, which is valid UTF-8 on one line whatever the
// folder's name (the program's database takes only UTF-8 text). A folder whose name is UTF-8 without a
// control character or a backslash that reads as "\xHH" is stored as it is.
String FolderFieldText(const String& folder);
// The folder a folder field's stored text stands for: what a text in NameText's spelling reads back to
// (FileNameFromText), so that a path typed in that spelling reaches the bytes it shows. A text that is not
// in that spelling (a control character, an escape NameText would not write: "\xfe", "\x41") was stored
// before, in the folder's own bytes, and stands for itself.
String FolderOfFieldText(const String& stored);

// The path of a network project's databases on its server (RMFOLDER) as its field stores it. That path is
// the server's text, not a name of this computer: what the user types is stored and used as it is (a
// Windows server's D:\xbase\sklad.fdb holds a backslash before "xba" that is no escape). The one
// exception keeps it reading back as typed: a text that ServerPathOfFieldText would take for the one
// spelling of names (a "\x5C" before "x" and two hexadecimal digits, or an escape of a control character)
// is stored in that spelling, which reads back to it.
String ServerPathFieldText(const String& path);
// The server's path a stored RMFOLDER stands for. A project stored while the field took the one spelling
// of names (FolderFieldText) holds a text in exactly that spelling: it reads as it read then wherever
// that gave a path the server could take (UTF-8). Everything else is the text itself: what was typed, in
// a project stored before that spelling or after it, and a spelling whose bytes are not UTF-8, which
// could only have come from a path typed with a backslash before "x" and two hexadecimal digits (the
// escape turned into a byte that no run could give the server).
String ServerPathOfFieldText(const String& stored);

// A path on a network project's server as every message and report line shows it: the server's text as
// typed (a backslash is the server's separator there, never the start of an escape, so D:\xbase\sklad.fdb
// reads as it is); only a byte outside UTF-8 and a control character are written "\xHH", so that nothing
// reaches a message or the report raw.
String ServerPathText(const String& path);

// The names of a list, each as NameText shows it.
std::vector<String> NameTexts(const std::vector<String>& names);

// A line for the report: valid UTF-8, every byte that is not part of valid UTF-8 written as NameText
// writes it. Line breaks and the rest stay (a server's output line may name a file in its own bytes).
String Utf8Line(const String& text);

// The name under which the engine makes a file whose path's last part is not valid UTF-8 (the engine
// takes only UTF-8 names): each byte that is not part of valid UTF-8, and each "%", written as "%" and two
// upper-case hexadecimal digits. A last part that is UTF-8 and holds no "%" stays as it is. So no two names
// of a folder give the same name: "x" FF ".fdb" gives x%FF.fdb, a file really named x%FF.fdb gives
// x%25FF.fdb.
String EngineFileName(const String& path);
// The name EngineFileName made path of: path itself when it is not such a name (its last part holds no
// "%", or is not what EngineFileName writes for any name).
String FileNameOfEngineName(const String& path);
// A line of the server's output (or a text of its error) as the report shows it: wherever it names a path
// the program gave the engine (one of enginePaths, in EngineFileName's spelling or as it is), the path
// that stands for is written as NameText writes it, so that the server's lines name a file as the
// program's own lines do (a name with control characters too). One pass: the longest path given at a
// place is replaced there, and no text that replaced one is read again. A control character left
// elsewhere in the line (C0, DEL and C1, but a tab and the line ends) is written "\xHH" as well, so that
// nothing the server writes reaches the report raw. Nothing else changes: a "%" the server writes for any
// other reason stays.
String ServerLineText(const String& line, const std::vector<String>& enginePaths);
// The same for paths given under another name (a second name in another folder): each Given path is shown
// as NameText shows File.
struct TEnginePath {
  String Given;
  String File;
  // File is a path on a network project's server, shown as ServerPathText shows it.
  bool OnServer = false;
};
String ServerLineTextOf(const String& line, const std::vector<TEnginePath>& enginePaths);

// Whether name has the form of the program's second names (".vorn-", digits, "-").
bool IsEngineNameForm(const String& name);
// The process id such a name holds (that of the process that made it); 0 when it holds none.
pid_t EngineNamePid(const String& name);

// A name the database engine can open an existing file of folder by. The engine (embedded or a server)
// takes only UTF-8 file names, and it follows a symbolic link to the name it leads to: a name that is
// not UTF-8 is given a second hard link with a name of its own (".vorn-<process>-<number>" and the
// name's extension, hidden from the file lists) for as long as the object lives, and removed with it
// only while it is that file. The second name is recorded as the program's (madeFiles.h) before it is
// made, so that one a killed run leaves is named at the next start; and the second names of the folder
// that killed runs of the program left (the record holds them) are removed first, each only while it is
// the file recorded and the database's own name still leads to it. A name the record does not hold is
// never removed, whatever its form. Name() is the name to join to the folder the engine sees; Problem()
// says, in the report's words and naming the file, why no such name could be made (Name() is then empty).
//
// A folder whose own path is not UTF-8 (folderByItsPath: the engine of this computer reaches the file by
// the folder's path) has the second name made in the nearest folder above it whose path is UTF-8, on the
// same file system (EngineFolderOf), for every name of it; Path() is then the path to give the engine.
class TEngineName {
public:
  TEngineName(const String& folder, const String& name, bool folderByItsPath = false);
  ~TEngineName();
  TEngineName(const TEngineName&) = delete;
  TEngineName& operator=(const TEngineName&) = delete;

  const String& Name() const { return FName; }
  // The path the engine of this computer opens the file by (the folder's, or the second name's).
  const String& Path() const { return FPath; }
  const String& Problem() const { return FProblem; }
  // For the report, when a second name was made: the file's own name and the one the server's lines
  // will show for it (empty otherwise).
  const String& Note() const { return FNote; }

private:
  String FName;
  String FPath;
  String FProblem;
  String FNote;
  String FLink;  // the second name's path, "" when none was made
  bool FRecorded = false;
  dev_t FDevice = 0;
  ino_t FInode = 0;
};

// The folder in which the engine (which takes only UTF-8 paths) reaches the files of folder by hard links:
// folder itself when its path is UTF-8, else the nearest folder above it whose path is, on the same file
// system; "" when there is none (or folder is not there).
String EngineFolderOf(const String& folder);

// A free path in folder of the program's second names' form (".vorn-<process>-<number>" and extension), for
// a file the engine makes there; "" when none is free.
String NewEngineName(const String& folder, const String& extension);

// Removes the second names that runs of the program which are over left in folder: only what the record
// of made files holds, while it is the file recorded, and only while the database's own name leads to
// the same file and no link of the folder leads to it through that name (nothing goes with the name).
// A record's entry is taken only for a name of the program's own form made in the database's folder (or
// in its EngineFolderOf) for a path outside UTF-8, recorded with its identity: never the database's own name or a user's file
// that a damaged record names, nor the name of a copy of the program that runs (its process id, in the
// name, is a running process of this boot).
void RemoveLeftEngineNames(const String& folder);
// The same for the second names of one database, which every run on the database removes before it
// works on it, whatever became of the database since: such a name goes while it is the file recorded
// and that file stays under the database's own name or under its side copy's ("~"), the only names a
// file of the database that a restore replaced keeps. The name a restore gave the engine's file in the
// folder above (IsRestoreEngineName) goes as well while the restore's own name beside the database
// ("<db>.restoring") keeps that file. A name that is the last of a file goes never. Returns the paths
// removed.
// The name a restore gave the engine's file goes also when it is that file's last name: the restore's own
// name went first (removed on the start's word, or by the user), and the file never took the database's
// place (TookDatabasesPlace).
std::vector<String> RemoveLeftEngineNamesOf(const String& database);
// The same for the one name under path that a restore gave the engine's file of database
// (IsRestoreEngineName), on the user's word at the start: only while the record holds it with the identity
// looked at then. True when removed.
bool RemoveLeftRestoreEngineName(const String& path, const String& database, const TFileIdentity& looked);
// Whether the record holds the restored file of that identity as one that took its database's place (the
// entry of the side copy of that restore names it so): such a file was the database, and its last name
// never goes but by the user's hand.
bool TookDatabasesPlace(const TMadeFilesRecord& record, const TFileIdentity& file);

#pragma once
// File names as the program shows them and as it hands them to the database engine. A name on disk is a
// string of bytes: it need not be UTF-8 (a name in another encoding, as files copied from other systems
// often are) and may hold control characters.

#include <sys/types.h>

#include <vector>

#include "rtl/System.h"

// Whether text is valid UTF-8 (no overlong form, no surrogate, nothing above U+10FFFF, no cut sequence).
bool IsUtf8(const String& text);

// A file's name or path as every message and report line shows it: exact, and valid UTF-8 on one line.
// Each byte that is not part of valid UTF-8, each control character (C0, DEL and C1) and a backslash that
// would read as the start of such an escape is written as "\x" and two upper-case hexadecimal digits; the
// rest stays as it is. So "x" FF ".fdb" reads x\xFF.fdb and "x" FE ".fdb" reads x\xFE.fdb.
String NameText(const String& name);
// The names of a list, each as NameText shows it.
std::vector<String> NameTexts(const std::vector<String>& names);

// A line for the report: valid UTF-8, every byte that is not part of valid UTF-8 written as NameText
// writes it. Line breaks and the rest stay (a server's output line may name a file in its own bytes).
String Utf8Line(const String& text);

// The name under which the engine makes a file whose path's last part is not valid UTF-8 (the engine
// takes only UTF-8 names): each byte that is not part of valid UTF-8 written as "%" and two upper-case
// hexadecimal digits. Any other path is returned as it is.
String EngineFileName(const String& path);

// A name the database engine can open an existing file of folder by. The engine (embedded or a server)
// takes only UTF-8 file names, and it follows a symbolic link to the name it leads to: a name that is
// not UTF-8 is given a second hard link with a name of its own (".vorn-<process>-<number>" and the
// name's extension, hidden from the file lists) for as long as the object lives, and removed with it
// only while it is that file. Name() is the name to join to the folder the engine sees; Problem() says,
// in the report's words and naming the file, why no such name could be made (Name() is then empty).
class TEngineName {
public:
  TEngineName(const String& folder, const String& name);
  ~TEngineName();
  TEngineName(const TEngineName&) = delete;
  TEngineName& operator=(const TEngineName&) = delete;

  const String& Name() const { return FName; }
  const String& Problem() const { return FProblem; }
  // For the report, when a second name was made: the file's own name and the one the server's lines
  // will show for it (empty otherwise).
  const String& Note() const { return FNote; }

private:
  String FName;
  String FProblem;
  String FNote;
  String FLink;  // the second name's path, "" when none was made
  dev_t FDevice = 0;
  ino_t FInode = 0;
};

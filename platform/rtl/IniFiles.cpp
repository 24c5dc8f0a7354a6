/*
 * Holds an ini file as an ordered list of sections, each an ordered list of entries, searched
 * linearly by case-folded name. The typed reads and writes of the base class all go through the
 * virtual ReadString and WriteString, so a descendant only supplies text access. The in-memory
 * class works on the list alone until UpdateFile; TIniFile first reloads the list if the file's
 * stat data changed, and after each write or deletion saves the whole file. Comment lines are not
 * held in the list, so a saved file has none.
 */
#include "rtl/IniFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>

#include "rtl/DateTime.h"
#include "rtl/Files.h"
#include "rtl/FormatSettings.h"
#include "rtl/StringLists.h"
#include "rtl/SysUtils.h"

namespace rtl_detail {

// One line of a section. Without "=" the whole line is in Key, and such an entry is skipped by key
// lookups but still written back.
struct IniEntry {
  String Key;
  String Value;
  bool HasValue = true;  // a line without "=" is kept as it is
};

struct IniSection {
  String Name;
  std::vector<IniEntry> Entries;
};

// The parsed content together with what is known of the file it came from.
struct IniData {
  std::vector<IniSection> Sections;
  // Set once a load or save has been done, even if the load found no file. With a zero Stat it
  // means the file was looked for and was not there.
  bool Known = false;
  // The file's identity, size and time at the last load or save, which TIniFile::Reload compares
  // with the disk.
  struct stat Stat {};

  // The pointer goes into the vector, so adding or erasing a section makes it invalid.
  IniSection* Find(const String& name) {
    const String folded = FoldNameCase(name);
    for (IniSection& s : Sections)
      if (FoldNameCase(s.Name) == folded) return &s;
    return nullptr;
  }
  // When a key is repeated in a section, the first one counts.
  static IniEntry* FindEntry(IniSection& s, const String& key) {
    const String folded = FoldNameCase(key);
    for (IniEntry& e : s.Entries)
      if (e.HasValue && FoldNameCase(e.Key) == folded) return &e;
    return nullptr;
  }
};

}  // namespace rtl_detail

using rtl_detail::IniData;
using rtl_detail::IniEntry;
using rtl_detail::IniSection;

namespace {

// Replaces the sections but leaves Stat and Known alone. A section name that comes again continues
// the earlier section: "[A]", "x=1", "[B]", "[a]", "y=2" gives A with x and y, and an empty B.
void ParseLines(const std::vector<String>& lines, IniData& data) {
  data.Sections.clear();
  IniSection* current = nullptr;
  for (const String& raw : lines) {
    const String line = Trim(raw);
    if (line.empty() || line[0] == ';') continue;
    // Both brackets must match, so the line has at least two characters and size() - 2 cannot
    // wrap.
    if (line.front() == '[' && line.back() == ']') {
      const String name = Trim(line.substr(1, line.size() - 2));
      current = data.Find(name);
      if (!current) {
        data.Sections.push_back(IniSection{name, {}});
        // Taken anew after push_back, which may have moved the sections.
        current = &data.Sections.back();
      }
      continue;
    }
    if (!current) continue;  // lines before the first section belong to none
    IniEntry e;
    // Only the first "=" splits: "path=a=b" gives key "path" and value "a=b".
    const size_t eq = line.find('=');
    if (eq == String::npos) {
      e.Key = line;
      e.HasValue = false;
    } else {
      e.Key = Trim(line.substr(0, eq));
      e.Value = Trim(line.substr(eq + 1));
    }
    current->Entries.push_back(std::move(e));
  }
}

// The reverse of ParseLines. The empty line after each section is skipped again on reading, so it
// does not pile up over repeated saves.
std::vector<String> ToLines(const IniData& data) {
  std::vector<String> lines;
  for (const IniSection& s : data.Sections) {
    lines.push_back("[" + s.Name + "]");
    for (const IniEntry& e : s.Entries) lines.push_back(e.HasValue ? e.Key + "=" + e.Value : e.Key);
    lines.push_back(String());
  }
  return lines;
}

// A file that cannot be opened is no error: it leaves an empty list and a zero Stat, and the first
// save creates it.
void LoadFile(const String& fileName, IniData& data) {
  data.Sections.clear();
  data.Known = true;
  data.Stat = {};
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return;
  std::vector<String> lines;
  String line;
  while (std::getline(in, line)) {
    // The file is read in binary mode, so lines ending in CR LF still carry the CR here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  // With the UTF-8 byte order mark left on, the first line would not start with "[", and the keys
  // under that header would be dropped as belonging to no section.
  if (lines.size() > 0 && lines[0].compare(0, 3, "\xEF\xBB\xBF") == 0) lines[0].erase(0, 3);
  ParseLines(lines, data);
  ::stat(fileName.c_str(), &data.Stat);
}

void SaveFile(const String& fileName, IniData& data) {
  String text;
  for (const String& l : ToLines(data)) text += l + "\n";
  // Written beside the file and renamed over it, so a reader never sees half a file.
  static std::atomic<uint32_t> counter{0};
  // The process id and the counter keep the names of concurrent saves apart. The same directory
  // keeps the rename within one file system, as rename requires.
  const String temp = fileName + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(++counter);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) RaiseLastOSError();
  bool ok = true;
  for (size_t done = 0; ok && done < text.size();) {
    // write may take only part of the text, so the loop goes on from done; an interrupted call is
    // repeated.
    const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) ok = false;
    else done += static_cast<size_t>(w);
  }
  // Saved now, because close and unlink may overwrite errno.
  int err = ok ? 0 : errno;
  // close can report a delayed write error, and then the old file must not be replaced.
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(temp.c_str(), fileName.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    // EIO stands in when the failing call left no error code.
    RaiseLastOSError(err ? err : EIO);
  }
  ::stat(fileName.c_str(), &data.Stat);
  // Stat now describes the file just written, so the next Reload does not read our own change
  // back.
  data.Known = true;
}

// Accepts an optional sign, then decimal digits or hexadecimal after "0x" or "$". The whole
// trimmed text must be used up, so "12a" fails; on failure out is left as it was.
bool ParseInt(const String& text, int32_t& out) {
  String s = Trim(text);
  int base = 10;
  size_t start = 0;
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    start = 1;
  }
  // At least one character must follow the prefix. A bare "0x" is tried as decimal and fails at
  // the "x".
  if (s.size() > start + 2 && s[start] == '0' && (s[start + 1] == 'x' || s[start + 1] == 'X')) {
    base = 16;
    start += 2;
  } else if (s.size() > start + 1 && s[start] == '$') {
    base = 16;
    start += 1;
  }
  if (start >= s.size()) return false;
  // 64 bits wide, so "-2147483648" can be read as a positive number and then negated, and values
  // out of range are seen below.
  int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data() + start, s.data() + s.size(), v, base);
  if (ec != std::errc() || p != s.data() + s.size()) return false;
  if (negative) v = -v;
  // Hexadecimal may give the 32-bit pattern of a negative number: "0xFFFFFFFF" reads as -1, while
  // decimal "4294967295" is rejected.
  if (base == 16 && v > INT32_MAX && v <= static_cast<int64_t>(UINT32_MAX)) v = static_cast<int32_t>(static_cast<uint32_t>(v));
  if (v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}

}  // namespace

// --- TCustomIniFile --------------------------------------------------------------------------------

int32_t TCustomIniFile::ReadInteger(const String& section, const String& ident, int32_t defaultValue) {
  int32_t v;
  // A missing key arrives as empty text, which ParseInt refuses, so it gives the default just as
  // unreadable text does.
  return ParseInt(ReadString(section, ident, String()), v) ? v : defaultValue;
}

void TCustomIniFile::WriteInteger(const String& section, const String& ident, int32_t value) {
  WriteString(section, ident, std::to_string(value));
}

bool TCustomIniFile::ReadBool(const String& section, const String& ident, bool defaultValue) {
  // Words such as "true" are not integers and give the default.
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const String& section, const String& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

double TCustomIniFile::ReadFloat(const String& section, const String& ident, double defaultValue) {
  const String s = ReadString(section, ident, String());
  double v;
  return !s.empty() && TryStrToFloat(s, v) ? v : defaultValue;
}

void TCustomIniFile::WriteFloat(const String& section, const String& ident, double value) {
  WriteString(section, ident, FloatToStr(value));
}

TDateTime TCustomIniFile::ReadDateTime(const String& section, const String& ident, TDateTime defaultValue) {
  const String s = ReadString(section, ident, String());
  // Empty text covers both a missing key and a key with nothing after "=".
  return s.empty() ? defaultValue : StrToDateTimeDef(s, defaultValue);
}

void TCustomIniFile::WriteDateTime(const String& section, const String& ident, TDateTime value) {
  WriteString(section, ident, DateTimeToStr(value));
}

TDateTime TCustomIniFile::ReadDate(const String& section, const String& ident, TDateTime defaultValue) {
  const String s = ReadString(section, ident, String());
  return s.empty() ? defaultValue : StrToDateDef(s, defaultValue);
}

void TCustomIniFile::WriteDate(const String& section, const String& ident, TDateTime value) {
  WriteString(section, ident, DateToStr(value));
}

TDateTime TCustomIniFile::ReadTime(const String& section, const String& ident, TDateTime defaultValue) {
  const String s = ReadString(section, ident, String());
  return s.empty() ? defaultValue : StrToTimeDef(s, defaultValue);
}

void TCustomIniFile::WriteTime(const String& section, const String& ident, TDateTime value) {
  WriteString(section, ident, TimeToStr(value));
}

namespace {
// BeginUpdate and EndUpdate must pair up, hence the second EndUpdate on the exception path.
void FillStrings(TStrings* strings, const std::vector<String>& lines) {
  strings->BeginUpdate();
  try {
    strings->Clear();
    for (const String& l : lines) strings->Add(l);
  } catch (...) {
    strings->EndUpdate();
    throw;
  }
  strings->EndUpdate();
}
std::vector<String> FromStrings(TStrings* strings) {
  std::vector<String> lines;
  for (int32_t i = 0; i < strings->Count(); ++i) lines.push_back(strings->Strings(i));
  return lines;
}
}  // namespace

void TCustomIniFile::ReadSection(const String& section, TStrings* strings) {
  std::vector<String> v;
  // Calls the virtual overload, so a TIniFile reloads first. The caller's list is cleared only
  // after this has succeeded.
  ReadSection(section, v);
  FillStrings(strings, v);
}

void TCustomIniFile::ReadSections(TStrings* strings) {
  std::vector<String> v;
  ReadSections(v);
  FillStrings(strings, v);
}

void TCustomIniFile::ReadSectionValues(const String& section, TStrings* strings) {
  std::vector<String> v;
  ReadSectionValues(section, v);
  FillStrings(strings, v);
}

// ReadSection gives only entries with "=", so a section holding nothing but other lines counts as
// not existing.
bool TCustomIniFile::SectionExists(const String& section) {
  std::vector<String> idents;
  ReadSection(section, idents);
  return !idents.empty();
}

bool TCustomIniFile::ValueExists(const String& section, const String& ident) {
  std::vector<String> idents;
  ReadSection(section, idents);
  for (const String& i : idents)
    if (SameFileName(i, ident)) return true;
  return false;
}

// --- TMemIniFile -----------------------------------------------------------------------------------

TMemIniFile::TMemIniFile(const String& fileName) : TCustomIniFile(fileName), FData(std::make_unique<IniData>()) {
  LoadFile(fileName, *FData);
}

// Defined here because unique_ptr needs the complete IniData to delete it, and the header only
// declares that type.
TMemIniFile::~TMemIniFile() = default;

String TMemIniFile::ReadString(const String& section, const String& ident, const String& defaultValue) {
  IniSection* s = FData->Find(section);
  IniEntry* e = s ? IniData::FindEntry(*s, ident) : nullptr;
  // A key that is present with an empty value gives the empty text, not the default.
  return e ? e->Value : defaultValue;
}

// An existing key keeps its position and spelling, and only its value changes. A new key goes to
// the end of its section, a new section to the end of the list.
void TMemIniFile::WriteString(const String& section, const String& ident, const String& value) {
  IniSection* s = FData->Find(section);
  if (!s) {
    FData->Sections.push_back(IniSection{section, {}});
    s = &FData->Sections.back();
  }
  if (IniEntry* e = IniData::FindEntry(*s, ident))
    e->Value = value;
  else
    s->Entries.push_back(IniEntry{ident, value, true});
}

void TMemIniFile::ReadSection(const String& section, std::vector<String>& idents) {
  idents.clear();
  if (IniSection* s = FData->Find(section))
    for (const IniEntry& e : s->Entries)
      if (e.HasValue) idents.push_back(e.Key);
}

void TMemIniFile::ReadSections(std::vector<String>& sections) {
  sections.clear();
  for (const IniSection& s : FData->Sections) sections.push_back(s.Name);
}

// Includes the lines without "=", so it may give more lines than ReadSection gives keys.
void TMemIniFile::ReadSectionValues(const String& section, std::vector<String>& lines) {
  lines.clear();
  if (IniSection* s = FData->Find(section))
    for (const IniEntry& e : s->Entries) lines.push_back(e.HasValue ? e.Key + "=" + e.Value : e.Key);
}

void TMemIniFile::EraseSection(const String& section) {
  const String folded = FoldNameCase(section);
  auto& v = FData->Sections;
  for (auto it = v.begin(); it != v.end(); ++it)
    if (FoldNameCase(it->Name) == folded) {
      v.erase(it);
      // Must leave at once, since erase made the iterator invalid. One match is enough: loading
      // and WriteString keep a single section per name.
      return;
    }
}

void TMemIniFile::DeleteKey(const String& section, const String& ident) {
  IniSection* s = FData->Find(section);
  if (!s) return;
  const String folded = FoldNameCase(ident);
  for (auto it = s->Entries.begin(); it != s->Entries.end(); ++it)
    if (it->HasValue && FoldNameCase(it->Key) == folded) {
      s->Entries.erase(it);
      return;
    }
}

void TMemIniFile::UpdateFile() { SaveFile(FFileName, *FData); }

// Empties the memory only; the file stays as it is until the next save.
void TMemIniFile::Clear() { FData->Sections.clear(); }

void TMemIniFile::GetStrings(std::vector<String>& lines) { lines = ToLines(*FData); }

void TMemIniFile::SetStrings(const std::vector<String>& lines) { ParseLines(lines, *FData); }

void TMemIniFile::GetStrings(TStrings* lines) { FillStrings(lines, ToLines(*FData)); }

void TMemIniFile::SetStrings(TStrings* lines) { ParseLines(FromStrings(lines), *FData); }

// Without reload the sections in memory stay, and UpdateFile writes them under the new name. The
// old file is not touched.
void TMemIniFile::Rename(const String& fileName, bool reload) {
  FFileName = fileName;
  if (reload) LoadFile(fileName, *FData);
}

// --- TIniFile --------------------------------------------------------------------------------------

void TIniFile::Reload() {
  struct stat st;
  const bool exists = ::stat(FFileName.c_str(), &st) == 0;
  const struct stat& old = FData->Stat;
  // A save through SaveFile puts a new file in place by rename, so the inode normally differs even
  // if size and time happen to match.
  if (exists && old.st_ino == st.st_ino && old.st_dev == st.st_dev && old.st_size == st.st_size &&
      old.st_mtim.tv_sec == st.st_mtim.tv_sec && old.st_mtim.tv_nsec == st.st_mtim.tv_nsec)
    return;
  // The file was missing at the last look and still is, so there is nothing to load.
  if (!exists && old.st_ino == 0 && FData->Known) return;
  LoadFile(FFileName, *FData);
}

String TIniFile::ReadString(const String& section, const String& ident, const String& defaultValue) {
  Reload();
  // The qualified name calls the in-memory version; a plain call would recurse into this override.
  return TMemIniFile::ReadString(section, ident, defaultValue);
}

void TIniFile::WriteString(const String& section, const String& ident, const String& value) {
  // Reloading first matters because UpdateFile writes the whole list: from an old copy, it would
  // undo what another process has saved since.
  Reload();
  TMemIniFile::WriteString(section, ident, value);
  UpdateFile();
}

void TIniFile::ReadSection(const String& section, std::vector<String>& idents) {
  Reload();
  TMemIniFile::ReadSection(section, idents);
}

void TIniFile::ReadSections(std::vector<String>& sections) {
  Reload();
  TMemIniFile::ReadSections(sections);
}

void TIniFile::ReadSectionValues(const String& section, std::vector<String>& lines) {
  Reload();
  TMemIniFile::ReadSectionValues(section, lines);
}

void TIniFile::EraseSection(const String& section) {
  Reload();
  TMemIniFile::EraseSection(section);
  // Saves even when no section matched, which creates the file if it was missing.
  UpdateFile();
}

void TIniFile::DeleteKey(const String& section, const String& ident) {
  Reload();
  TMemIniFile::DeleteKey(section, ident);
  // As in EraseSection, the file is written whether or not the key was found.
  UpdateFile();
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TCustomIniFile)
RTL_DEFINE_CLASS(TMemIniFile)
RTL_DEFINE_CLASS(TIniFile)

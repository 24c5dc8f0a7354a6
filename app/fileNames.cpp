// File names as the program shows them and as it hands them to the database engine.
#include "app/fileNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "app/madeFiles.h"
#include "app/mainPaths.h"
#include "rtl/Files.h"
#include "rtl/Utf8.h"

namespace {

// The length of the well-formed UTF-8 sequence that starts at text[i], 0 when none does: the runtime's one
// decoder reads an invalid byte as a unit of its own that stands for U+FFFD (a real U+FFFD takes three).
size_t Utf8SequenceAt(const String& text, size_t i) {
  size_t length = 0;
  const char32_t cp = Utf8CodePointAt(text, i, &length);
  return cp == 0xFFFD && length == 1 ? 0 : length;
}

void AppendEscape(String& out, unsigned char b, char mark) {
  static const char digits[] = "0123456789ABCDEF";
  out += mark;
  if (mark == '\\') out += 'x';
  out += digits[b >> 4];
  out += digits[b & 0x0F];
}

// Where the last part of a path starts: after its last separator (the one the path uses, as JoinPath
// chooses it).
size_t LastPartStart(const String& path) {
  const char separator = path.find('/') == String::npos && path.find('\\') != String::npos ? '\\' : '/';
  const size_t at = path.rfind(separator);
  return at == String::npos ? 0 : at + 1;
}

std::atomic<unsigned> gEngineNameCounter{0};

constexpr const char* kEngineNamePrefix = ".vorn-";

}  // namespace

bool IsUtf8(const String& text) { return Utf8IsValid(text); }

String NameText(const String& name) { return FileNameText(name); }

String EngineFolderOf(const String& folder) {
  if (IsUtf8(folder)) return folder;
  struct stat own {};
  if (::stat(folder.c_str(), &own) != 0) return String();
  // The nearest folder above it whose path is UTF-8, on the same file system: a hard link there reaches a
  // file of the folder.
  for (String up = ExcludeTrailingPathDelimiter(folder);;) {
    const String parent = ExtractFileDir(up);
    if (parent.empty() || parent == up) return String();
    up = parent;
    if (!IsUtf8(up)) continue;
    struct stat st {};
    return ::stat(up.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == own.st_dev ? up : String();
  }
}

String NewEngineName(const String& folder, const String& extension) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const String path = JoinPath(folder, String(kEngineNamePrefix) + std::to_string(::getpid()) + "-" +
                                             std::to_string(gEngineNameCounter.fetch_add(1) + 1) + extension);
    struct stat taken {};
    if (::lstat(path.c_str(), &taken) != 0 && errno == ENOENT) return path;
  }
  return String();
}

String FolderFieldText(const String& folder) { return FileNameText(folder); }

String FolderOfFieldText(const String& stored) {
  const String folder = FileNameFromText(stored);
  return FileNameText(folder) == stored ? folder : stored;
}

String ServerPathOfFieldText(const String& stored) {
  if (stored.find("\\x") == String::npos) return stored;
  const String path = FileNameFromText(stored);
  return path != stored && IsUtf8(path) && FileNameText(path) == stored ? path : stored;
}

String ServerPathFieldText(const String& path) {
  // A text the database cannot hold is refused there, as it is.
  if (!IsUtf8(path) || ServerPathOfFieldText(path) == path) return path;
  return FileNameText(path);
}

String ServerPathText(const String& path) {
  String out;
  out.reserve(path.size() + 16);
  for (size_t i = 0; i < path.size();) {
    const size_t n = Utf8SequenceAt(path, i);
    const auto c = static_cast<unsigned char>(path[i]);
    const auto next = i + 1 < path.size() ? static_cast<unsigned char>(path[i + 1]) : 0;
    if (n == 0 || c < 0x20 || c == 0x7F || (c == 0xC2 && next >= 0x80 && next < 0xA0)) {
      // A byte outside UTF-8, or a control character (C0, DEL, each byte of a C1 one).
      for (size_t k = 0; k < std::max<size_t>(n, 1); ++k) AppendEscape(out, static_cast<unsigned char>(path[i + k]), '\\');
      i += std::max<size_t>(n, 1);
      continue;
    }
    out.append(path, i, n);
    i += n;
  }
  return out;
}

std::vector<String> NameTexts(const std::vector<String>& names) {
  std::vector<String> shown;
  shown.reserve(names.size());
  for (const String& name : names) shown.push_back(NameText(name));
  return shown;
}

String Utf8Line(const String& text) {
  if (IsUtf8(text)) return text;
  String out;
  out.reserve(text.size() + 16);
  for (size_t i = 0; i < text.size();) {
    const size_t n = Utf8SequenceAt(text, i);
    if (n == 0) {
      AppendEscape(out, static_cast<unsigned char>(text[i]), '\\');
      ++i;
    } else {
      out.append(text, i, n);
      i += n;
    }
  }
  return out;
}

String EngineFileName(const String& path) {
  const size_t start = LastPartStart(path);
  // "%" is written as well wherever anything is: a name that holds "%HH" itself never reads as another's.
  if (path.find('%', start) == String::npos && IsUtf8(path.substr(start))) return path;
  String out = path.substr(0, start);
  for (size_t i = start; i < path.size();) {
    const size_t n = Utf8SequenceAt(path, i);
    if (n == 0 || path[i] == '%') {
      AppendEscape(out, static_cast<unsigned char>(path[i]), '%');
      ++i;
    } else {
      out.append(path, i, n);
      i += n;
    }
  }
  return out;
}

String FileNameOfEngineName(const String& path) {
  const size_t start = LastPartStart(path);
  if (path.find('%', start) == String::npos) return path;
  auto digit = [](char c) { return c >= 'A' && c <= 'F' ? c - 'A' + 10 : c - '0'; };
  auto upperHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
  String name = path.substr(0, start);
  for (size_t i = start; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size() && upperHex(path[i + 1]) && upperHex(path[i + 2])) {
      name += static_cast<char>(digit(path[i + 1]) * 16 + digit(path[i + 2]));
      i += 2;
    } else {
      name += path[i];
    }
  }
  // Only what EngineFileName writes reads back: anything else is a name of its own (one an earlier
  // version gave a name with "%", say).
  return EngineFileName(name) == path ? name : path;
}

String ServerLineText(const String& line, const std::vector<String>& enginePaths) {
  std::vector<TEnginePath> paths;
  for (const String& given : enginePaths) paths.push_back({given, FileNameOfEngineName(given)});
  return ServerLineTextOf(line, paths);
}

String ServerLineTextOf(const String& line, const std::vector<TEnginePath>& enginePaths) {
  // Each path given with the text the program shows for it, where the two differ.
  std::vector<std::pair<String, String>> names;
  for (const TEnginePath& path : enginePaths) {
    if (path.Given.empty()) continue;
    String shown = path.OnServer ? ServerPathText(path.File) : NameText(path.File);
    if (shown != path.Given) names.emplace_back(path.Given, std::move(shown));
  }
  // One pass from the start: at each place the longest path given there is replaced, and what replaced it
  // is never read again (a text shown for one file may hold another's spelling).
  String text;
  text.reserve(line.size() + 16);
  for (size_t i = 0; i < line.size();) {
    const std::pair<String, String>* found = nullptr;
    for (const auto& name : names)
      if ((!found || name.first.size() > found->first.size()) && line.compare(i, name.first.size(), name.first) == 0)
        found = &name;
    if (found) {
      text += found->second;
      i += found->first.size();
      continue;
    }
    // A control character the server wrote of its own (or in a name it was not given by the program) is
    // written as a name's is: only a tab and the line ends stay.
    const auto c = static_cast<unsigned char>(line[i]);
    const auto next = i + 1 < line.size() ? static_cast<unsigned char>(line[i + 1]) : 0;
    if (c == 0xC2 && next >= 0x80 && next < 0xA0) {  // a C1 control character, in its two bytes
      AppendEscape(text, c, '\\');
      AppendEscape(text, next, '\\');
      i += 2;
      continue;
    }
    if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F)
      AppendEscape(text, c, '\\');
    else
      text += line[i];
    ++i;
  }
  return text;
}

bool IsEngineNameForm(const String& name) {
  const size_t prefix = std::char_traits<char>::length(kEngineNamePrefix);
  if (name.compare(0, prefix, kEngineNamePrefix) != 0) return false;
  size_t i = prefix;
  while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
  return i > prefix && i < name.size() && name[i] == '-';
}

pid_t EngineNamePid(const String& name) {
  if (!IsEngineNameForm(name)) return 0;
  const size_t prefix = std::char_traits<char>::length(kEngineNamePrefix);
  int64_t pid = 0;
  for (size_t i = prefix; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
    pid = pid * 10 + (name[i] - '0');
    if (pid > INT32_MAX) return 0;
  }
  return static_cast<pid_t>(pid);
}

namespace {

bool FolderIdentity(const String& folder, TFileIdentity& id) {
  struct stat st {};
  if (folder.empty() || ::stat(folder.c_str(), &st) != 0) return false;
  id = TFileIdentity{st.st_dev, st.st_ino};
  return true;
}

// The second names of the folder (identity folderId) that runs of the program which are over left, of the
// database named database (any when empty), and whether their files stay under another name when the
// name goes: removes those that can go (only the one under `only`, as looked at, when given).
std::vector<String> RemoveLeftSecondNames(const String& folder, const String& database, bool sideCopyKeeps,
                                          const String& only = String(), const TFileIdentity* looked = nullptr) {
  std::vector<String> removed;
  TFileIdentity folderId, engineFolderId;
  if (!FolderIdentity(folder, folderId)) return removed;
  const String engineFolder = EngineFolderOf(folder);
  if (!FolderIdentity(engineFolder, engineFolderId)) engineFolderId = folderId;
  const TMadeFilesRecord record = ReadMadeFileRecord();
  const TMakerStamp self = ThisProcessStamp();
  for (const TMadeFile& entry : record.Files) {
    if (entry.Kind != mfEngineName || !entry.Made() || entry.Of.empty() || MakerAlive(entry.Maker)) continue;
    // Only what the program makes: a name of its form, for a database whose own name the engine does not
    // take, both in this folder (whatever path the record names it by). A damaged record that names
    // another file (the database itself, a user's notes) names nothing here.
    const String name = ExtractFileName(entry.Path), of = ExtractFileName(entry.Of);
    if (!IsEngineNameForm(name) || of.empty() || IsUtf8(entry.Of) || IsEngineNameForm(of)) continue;
    if (!database.empty() && of != ExtractFileName(database)) continue;
    // The second name is in the database's folder, or, for a folder whose path is not UTF-8, in the folder
    // the engine reaches its files from (EngineFolderOf).
    TFileIdentity id;
    if (!FolderIdentity(ExtractFileDir(entry.Of), id) || !(id == folderId) ||
        !FolderIdentity(ExtractFileDir(entry.Path), id) || !(id == folderId || id == engineFolderId))
      continue;
    // A copy of the program of this boot whose process id the name holds still runs: the name may be its
    // own, whatever the record says of its maker. The id of a maker of another namespace names no process
    // here (its lock said whether it lives).
    const pid_t pid = EngineNamePid(name);
    if (entry.Maker.Boot == self.Boot && MakerOfThisNamespace(entry.Maker) && (pid == ::getpid() || ProcessRuns(pid)))
      continue;
    const String path = JoinPath(id == folderId ? folder : engineFolder, name);
    if (!only.empty() && (path != only || !looked || !(*looked == entry.Identity))) continue;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !(TFileIdentity{st.st_dev, st.st_ino} == entry.Identity))
      continue;
    const nlink_t links = st.st_nlink;
    // The file stays: the database's own name (in this folder) still leads to it, or, for the database a
    // run works on, its side copy is the same file (a restore replaced the database since), or, for the
    // name a restore gave the engine's file, the restore's own name beside the database keeps that file.
    const String own = JoinPath(folder, of);
    auto keeps = [&](const String& other) {
      return ::lstat(other.c_str(), &st) == 0 && S_ISREG(st.st_mode) && TFileIdentity{st.st_dev, st.st_ino} == entry.Identity;
    };
    const bool ownKeeps = ::stat(own.c_str(), &st) == 0 && TFileIdentity{st.st_dev, st.st_ino} == entry.Identity;
    const bool copyKeeps = sideCopyKeeps && keeps(own + "~");
    const bool workKeeps = sideCopyKeeps && IsRestoreEngineName(name, of) && keeps(RestoreWorkFile(own));
    // The file the server made for a restore that was cut off before it took the database's place, once
    // this name is its last (the restore's own name beside the database went first: on the start's word,
    // or the user deleted it): a restored copy of a backup that stays, no state of the database. The record
    // holds it as that restore's, by its identity, and it is a database as the server makes it: a damaged
    // record that names a user's file up there (of that name's form) never has it removed.
    const bool restoreLeft = sideCopyKeeps && IsRestoreEngineName(name, of) && links == 1 && !HeldByAnEngine(path) &&
                             HasDatabaseHeader(path) && !TookDatabasesPlace(record, entry.Identity);
    if (!ownKeeps && !copyKeeps && !workKeeps && !restoreLeft) continue;
    // Nothing goes with the name: no link of the folder leads to the file through it.
    if (!LinkLeadingTo(path, own).empty()) continue;
    if (const auto& before = FileSystemSeams().BeforeLeftoverRemoved) before(path);
    String ignored;
    if (RemoveIfSame(path, entry.Identity, ignored)) {
      ForgetMadeFile(entry.Path);
      removed.push_back(path);
    }
  }
  return removed;
}

}  // namespace

bool TookDatabasesPlace(const TMadeFilesRecord& record, const TFileIdentity& file) {
  return std::any_of(record.Files.begin(), record.Files.end(),
                     [&](const TMadeFile& e) { return e.Kind == mfSideCopy && e.Restored == file; });
}

void RemoveLeftEngineNames(const String& folder) { RemoveLeftSecondNames(folder, String(), false); }

std::vector<String> RemoveLeftEngineNamesOf(const String& database) {
  const String name = ExtractFileName(database);
  // Only a path outside UTF-8 ever had one.
  if (name.empty() || IsUtf8(database)) return {};
  return RemoveLeftSecondNames(ExtractFileDir(database), database, true);
}

bool RemoveLeftRestoreEngineName(const String& path, const String& database, const TFileIdentity& looked) {
  if (ExtractFileName(database).empty() || IsUtf8(database)) return false;
  return !RemoveLeftSecondNames(ExtractFileDir(database), database, true, path, &looked).empty();
}

TEngineName::TEngineName(const String& folder, const String& name, bool folderByItsPath) {
  const String path = JoinPath(folder, name);
  if (folderByItsPath ? IsUtf8(path) : IsUtf8(name)) {
    FName = name;
    FPath = path;
    return;
  }
  // The engine reaches the folder by its own path, which must be UTF-8: the second name goes into the
  // folder above it that is (on the same file system); a server reaches it by a path of its own.
  const String linkFolder = folderByItsPath ? EngineFolderOf(folder) : folder;
  auto refuse = [&](int error) {
    FProblem = String(IsUtf8(name) ? "Путь к файлу " : "Имя файла ") + NameText(path) +
               " не в кодировке UTF-8, а сервер БД принимает только такие имена; дать файлу временное второе "
               "имя в директории " + NameText(linkFolder.empty() ? folder : linkFolder) + " не удалось : " +
               (linkFolder.empty() ? String("выше по пути на том же диске нет директории с именем в кодировке UTF-8")
                                   : ErrnoText(error));
  };
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    refuse(errno);
    return;
  }
  if (linkFolder.empty()) {
    refuse(EXDEV);
    return;
  }
  RemoveLeftEngineNames(folder);
  // The extension stays: the engine does not need it, a person who finds the name does.
  String extension;
  if (const size_t dot = name.rfind('.'); dot != String::npos && dot > 0) {
    extension = name.substr(dot);
    if (!IsUtf8(extension) || extension.find('/') != String::npos) extension.clear();
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const String alias = String(kEngineNamePrefix) + std::to_string(::getpid()) + "-" +
                         std::to_string(gEngineNameCounter.fetch_add(1) + 1) + extension;
    const String link = JoinPath(linkFolder, alias);
    struct stat taken {};
    if (::lstat(link.c_str(), &taken) == 0) continue;  // another file's name: never taken over
    // Recorded before it is made: a run killed from here on leaves a name the next start knows.
    const bool recorded = RecordMadeFile(mfEngineName, link, path);
    if (!recorded && !MadeFilesFolder().empty() && ::lstat(link.c_str(), &taken) == 0) continue;
    // The file a link under the name leads to gets the second name, not the link.
    if (::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, link.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      const int error = errno;
      if (recorded) ForgetMadeFile(link);
      if (error == EEXIST) continue;
      refuse(error);
      return;
    }
    struct stat made {};
    const bool there = ::lstat(link.c_str(), &made) == 0;
    FLink = link;
    FRecorded = recorded;
    FDevice = made.st_dev;
    FInode = made.st_ino;
    if (recorded && there) ConfirmMadeFile(link, TFileIdentity{made.st_dev, made.st_ino});
    if (!there || made.st_dev != st.st_dev || made.st_ino != st.st_ino) {
      // Not the file looked at (it was replaced meanwhile): the name is not used.
      refuse(ESTALE);
      return;
    }
    FName = alias;
    FPath = link;
    FNote = String(IsUtf8(name) ? "Путь к файлу " : "Имя файла ") + NameText(path) +
            " не в кодировке UTF-8: сервер БД получает этот файл под временным вторым именем " + NameText(link);
    return;
  }
  refuse(EEXIST);
}

TEngineName::~TEngineName() {
  if (FLink.empty()) return;
  const TFileIdentity made{FDevice, FInode};
  String ignored;
  const bool removed = RemoveIfSame(FLink, made, ignored);
  if (!FRecorded) return;
  // Forgotten once the name no longer holds the file made: a name the removal could not take away stays
  // recorded, and the next start names it.
  struct stat st {};
  if (removed || ::lstat(FLink.c_str(), &st) != 0 || !(TFileIdentity{st.st_dev, st.st_ino} == made)) ForgetMadeFile(FLink);
}

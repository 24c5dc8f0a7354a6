/*
 * Keeps a tree of named keys and typed values per root key in memory and mirrors it in a text
 * file. A TRegistry holds just a root, a path and flags; each call looks up the shared Store for
 * that root, locks it, refreshes the tree if the file changed, and walks the path from the top
 * again. Changes take the file lock first, then the Store's mutex, then Refresh, edit and Save.
 * Readers take the mutex alone, because the rename in Save shows them a whole old or a whole new
 * file. Typed reads and writes all go through ReadRaw and WriteRaw.
 */
#include "rtl/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "rtl/Files.h"
#include "rtl/StringLists.h"

// File format, one line each:
//   VORN-REGISTRY 1                        first line
//   key "Software" "Pellwick" "Vorn"       a key by its path from the root ("key" alone is the root)
//   value "Name" string "text"             a value of the last key: string, expand, integer (decimal),
//                                          binary or unknown (hexadecimal bytes)
// Quoted texts escape \ " and control characters (\n \r \t \xHH).

namespace {

// ParseInto compares only this prefix, so a file that starts otherwise is read as an empty tree.
const char* const kSignature = "VORN-REGISTRY 1";

// Data holds the bytes as they lie in memory: an integer is its 4 bytes in the machine's order, a
// double its 8. The text file spells integers in decimal instead.
struct RegValue {
  String Name;
  TRegDataType Type = rdUnknown;
  std::vector<uint8_t> Data;  // text without its terminating zero
};

// A key owns its subkeys, so erasing one from the map frees everything below it. Values stay in a
// vector to keep their order of creation.
struct RegKey {
  String Name;
  std::map<String, std::unique_ptr<RegKey>> Subkeys;  // by folded name
  std::vector<RegValue> Values;

  RegKey* Find(const String& name) const {
    auto it = Subkeys.find(FoldNameCase(name));
    return it == Subkeys.end() ? nullptr : it->second.get();
  }
  // The spelling of the first creation stays: after "Software", asking for "SOFTWARE" finds the
  // same slot and Name remains "Software".
  RegKey* FindOrCreate(const String& name) {
    auto& slot = Subkeys[FoldNameCase(name)];
    if (!slot) {
      slot = std::make_unique<RegKey>();
      slot->Name = name;
    }
    return slot.get();
  }
  // The pointer goes into the Values vector, so adding or erasing a value makes it invalid. The
  // search is linear and folds each name as it goes.
  RegValue* FindValue(const String& name) {
    const String folded = FoldNameCase(name);
    for (RegValue& v : Values)
      if (FoldNameCase(v.Name) == folded) return &v;
    return nullptr;
  }
};

std::vector<String> SplitPath(const String& path) {
  std::vector<String> parts;
  size_t start = 0;
  // The loop runs one step past the end, so that the last part is closed as if a backslash
  // followed. "\A\\B\" gives "A" and "B", since a part is kept only when i is beyond start.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\') {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

String JoinPath(const std::vector<String>& parts) {
  String r;
  for (const String& p : parts) {
    if (!r.empty()) r += '\\';
    r += p;
  }
  return r;
}

// --- text form -------------------------------------------------------------------------------------

String Quote(const String& s) {
  static const char hex[] = "0123456789ABCDEF";
  String r = "\"";
  for (char c : s) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and would be
    // taken for control characters.
    const auto u = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      r += '\\';
      r += c;
    } else if (c == '\n') {
      r += "\\n";
    } else if (c == '\r') {
      r += "\\r";
    } else if (c == '\t') {
      r += "\\t";
    } else if (u < 0x20 || u == 0x7F) {
      r += "\\x";
      r += hex[u >> 4];
      r += hex[u & 15];
    } else {
      r += c;
    }
  }
  return r + "\"";
}

String HexBytes(const std::vector<uint8_t>& data) {
  static const char hex[] = "0123456789ABCDEF";
  String r;
  for (uint8_t b : data) {
    r += hex[b >> 4];
    r += hex[b & 15];
  }
  // Empty data is written as "-", because a value line must have four tokens to be accepted by
  // ParseInto. Bytes 1F 00 give "1F00".
  return r.empty() ? String("-") : r;
}

// Returns 0 to 15, or -1 for any other character, which callers test before combining two digits.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Splits a line into bare words and quoted texts; false when a quote is malformed.
bool Tokenize(const String& line, std::vector<String>& out) {
  size_t i = 0;
  while (i < line.size()) {
    // A carriage return counts as a blank, so lines ending in CR LF read the same.
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
    } else if (line[i] == '"') {
      String t;
      ++i;
      for (;;) {
        // Running out of line before the closing quote rejects the whole line.
        if (i >= line.size()) return false;
        char c = line[i++];
        if (c == '"') break;
        if (c != '\\') {
          t += c;
          continue;
        }
        if (i >= line.size()) return false;
        c = line[i++];
        if (c == 'n') t += '\n';
        else if (c == 'r') t += '\r';
        else if (c == 't') t += '\t';
        else if (c == 'x') {
          // Both digits must still be on the line: \x41 gives "A", while \x4 followed by the
          // closing quote is refused.
          if (i + 1 >= line.size() || HexDigit(line[i]) < 0 || HexDigit(line[i + 1]) < 0) return false;
          t += static_cast<char>(HexDigit(line[i]) * 16 + HexDigit(line[i + 1]));
          i += 2;
        } else t += c;
      }
      // An empty quoted text still makes a token, so empty names and empty strings keep their
      // place in the line.
      out.push_back(std::move(t));
    } else {
      const size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
      out.push_back(line.substr(start, i - start));
    }
  }
  return true;
}

// Writes this key, its values, then its subkeys depth first. The path vector is shared by the
// whole recursion and is the same on return as on entry. A key without values still gets its line,
// which is what keeps it in the file.
void WriteKey(const RegKey& key, std::vector<String>& path, String& out) {
  out += "key";
  for (const String& p : path) out += " " + Quote(p);
  out += "\n";
  for (const RegValue& v : key.Values) {
    out += "value " + Quote(v.Name) + " ";
    switch (v.Type) {
      case rdString:
      case rdExpandString:
        out += (v.Type == rdString ? "string " : "expand ") + Quote(String(v.Data.begin(), v.Data.end()));
        break;
      case rdInteger: {
        // Starting from zero and copying at most 4 bytes keeps the copy within both n and Data,
        // whatever the length of the data.
        int32_t n = 0;
        std::memcpy(&n, v.Data.data(), std::min<size_t>(4, v.Data.size()));
        out += "integer " + std::to_string(n);
        break;
      }
      case rdBinary:
        out += "binary " + HexBytes(v.Data);
        break;
      case rdUnknown:
        out += "unknown " + HexBytes(v.Data);
        break;
    }
    out += "\n";
  }
  for (const auto& [folded, sub] : key.Subkeys) {
    path.push_back(sub->Name);
    WriteKey(*sub, path, out);
    path.pop_back();
  }
}

// Adds to the tree it is given, so Refresh hands it an empty one. Lines that cannot be split, and
// values of an unknown kind, are skipped without stopping the rest.
void ParseInto(const String& text, RegKey& root) {
  // pos always stands on the line break before the next line, at first the one that ends the
  // signature. A file with no line break gives npos and the loop does not run.
  size_t pos = text.find('\n');
  if (text.compare(0, std::strlen(kSignature), kSignature) != 0) return;
  RegKey* current = &root;
  while (pos != String::npos && pos < text.size()) {
    const size_t end = text.find('\n', pos + 1);
    const String line = text.substr(pos + 1, end == String::npos ? String::npos : end - pos - 1);
    pos = end;
    std::vector<String> t;
    if (!Tokenize(line, t) || t.empty()) continue;
    if (t[0] == "key") {
      // Each key line names its full path, so the walk begins at the root again; levels not seen
      // before are created on the way. "key" alone leaves current at the root.
      current = &root;
      for (size_t i = 1; i < t.size(); ++i) current = current->FindOrCreate(t[i]);
    } else if (t[0] == "value" && t.size() == 4) {
      RegValue v;
      v.Name = t[1];
      const String& kind = t[2];
      const String& data = t[3];
      if (kind == "string" || kind == "expand") {
        v.Type = kind == "string" ? rdString : rdExpandString;
        v.Data.assign(data.begin(), data.end());
      } else if (kind == "integer") {
        v.Type = rdInteger;
        const int32_t n = static_cast<int32_t>(std::strtol(data.c_str(), nullptr, 10));
        v.Data.resize(4);
        // Puts the number back into the same byte form that WriteInteger passes to WriteRaw, so
        // that a later comparison of the bytes matches.
        std::memcpy(v.Data.data(), &n, 4);
      } else if (kind == "binary" || kind == "unknown") {
        v.Type = kind == "binary" ? rdBinary : rdUnknown;
        // Takes two digits at a time: "1F00" gives 1F and 00. A single digit left over is dropped,
        // and the first character that is no hex digit ends the data.
        for (size_t i = 0; data != "-" && i + 1 < data.size(); i += 2) {
          const int hi = HexDigit(data[i]), lo = HexDigit(data[i + 1]);
          if (hi < 0 || lo < 0) break;
          v.Data.push_back(static_cast<uint8_t>(hi * 16 + lo));
        }
      } else {
        continue;
      }
      // When a name occurs twice in one key, ignoring case, the later line wins but keeps the
      // earlier one's position.
      if (RegValue* old = current->FindValue(v.Name))
        *old = std::move(v);
      else
        current->Values.push_back(std::move(v));
    }
  }
}

// --- the shared store of one file ------------------------------------------------------------------

std::atomic<rtl_detail::RegistryWriteHook> gWriteHook{nullptr};
// Together with the process number it gives each Save a temporary name of its own.
std::atomic<uint32_t> gTempCounter{0};

// Mutex guards Root, Known and Stat. File is set once, before StoreFor hands the Store out, and
// does not change after that.
struct Store {
  std::mutex Mutex;
  String File;
  RegKey Root;
  bool Known = false;  // whether Stat describes the file that Root was read from
  struct stat Stat {};

  // A file renamed into place has another inode as a rule, so a change shows even when size and
  // time happen to match.
  static bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
  }

  // Reads the file again when it changed (or vanished) since we read or wrote it.
  void Refresh() {
    // The caller must hold Mutex. A reread replaces Root, so every RegKey or RegValue pointer
    // taken earlier is dangling; callers look their key up after this call, not before.
    struct stat st;
    const bool exists = ::stat(File.c_str(), &st) == 0;
    if (Known && exists && SameFile(st, Stat)) return;
    // An inode of 0 in Stat stands for "there was no file last time", so a file that is still
    // absent needs no new work.
    if (Known && !exists && Stat.st_ino == 0) return;
    Root = RegKey();
    Known = true;
    // Clearing Stat before the early returns records an absent file. If the file exists but cannot
    // be opened, the zeros do not match it, and the next access tries again.
    Stat = {};
    if (!exists) return;
    const int fd = ::open(File.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    String text;
    char buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    ::fstat(fd, &Stat);
    ::close(fd);
    ParseInto(text, Root);
  }

  // Writes the whole tree to a new file and renames it over the old one; false on any failure, after
  // which the tree is read again from what the file still holds.
  bool Save() {
    // The caller must hold the file lock and Mutex, and must have refreshed before its change;
    // otherwise the rewrite would drop what another process stored in between.
    String text = String(kSignature) + "\n";
    std::vector<String> path;
    WriteKey(Root, path, text);
    const String dir = ExtractFileDir(File);
    // The temporary file lies in the same folder as the real one, because rename replaces a file
    // atomically only within one file system.
    const String temp = File + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(++gTempCounter);
    bool ok = ForceDirectories(dir);
    // O_EXCL refuses a name that already exists, and mode 0600 lets only the owner read or write
    // the settings.
    int fd = ok ? ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600) : -1;
    ok = fd >= 0;
    // write may take only part of the text, so done moves on by what was accepted; a call
    // interrupted by a signal is repeated from the same place.
    for (size_t done = 0; ok && done < text.size();) {
      const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) ok = false;
      else done += static_cast<size_t>(w);
    }
    // The contents have to be on disk before the rename. In the other order a crash could leave
    // the real name on a file whose data never arrived.
    if (ok && ::fsync(fd) != 0) ok = false;
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (ok) {
      if (auto hook = gWriteHook.load()) hook(temp);
      ok = ::rename(temp.c_str(), File.c_str()) == 0;
    }
    if (!ok) {
      ::unlink(temp.c_str());
      // The tree in memory already has the change that did not reach the disk. Clearing Known
      // makes the next Refresh discard it.
      Known = false;
      return false;
    }
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      ::fsync(dfd);  // makes the rename itself durable
      ::close(dfd);
    }
    // Remembers the file just written, so that our own change is not taken for a foreign one and
    // parsed again.
    if (::stat(File.c_str(), &Stat) != 0) Known = false;
    return true;
  }
};

// Serialises changes between processes: read, change and rewrite happen under one lock.
class FileLock {
public:
  // The lock is on a separate ".lock" file, because Save replaces the registry file itself and a
  // lock on the old inode would not hold back those who open the new one. flock belongs to the
  // opened descriptor, so it also keeps out other threads here, and a thread that made a second
  // FileLock for the same file would wait for itself forever.
  explicit FileLock(const String& file) {
    ForceDirectories(ExtractFileDir(file));
    FFd = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (FFd >= 0)
      while (::flock(FFd, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~FileLock() {
    // Closing the descriptor releases the lock; the lock file stays for the next user.
    if (FFd >= 0) ::close(FFd);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

private:
  int FFd = -1;
};

// Also guards the map in Stores(). It is released before a Store's own Mutex is taken, so the two
// are not held together.
std::mutex gStoresMutex;
String gRoot;  // guarded by gStoresMutex

std::map<String, std::shared_ptr<Store>>& Stores() {
  // Allocated once and not deleted, so that code running during program exit can still use it.
  // Callers hold gStoresMutex.
  static auto* stores = new std::map<String, std::shared_ptr<Store>>();
  return *stores;
}

// Reads the environment at each call. With neither XDG_CONFIG_HOME nor HOME set, the result is
// "/tmp/.config/vorn".
String DefaultRoot() {
  // Lets a test run a whole program against a registry of its own.
  const String forced = GetEnvironmentVariable("VORN_REGISTRY_DIR");
  if (!forced.empty()) return ExcludeTrailingPathDelimiter(forced);
  String base = GetEnvironmentVariable("XDG_CONFIG_HOME");
  if (base.empty()) {
    const String home = GetEnvironmentVariable("HOME");
    base = (home.empty() ? String("/tmp") : home) + "/.config";
  }
  return ExcludeTrailingPathDelimiter(base) + "/vorn";
}

// Gives null for a root key without a name. Stores are found by file path, so a new registry
// folder leads to a new Store while the former one stays in the map. With the folder "/tmp/t",
// HKEY_CURRENT_USER leads to "/tmp/t/HKEY_CURRENT_USER.reg".
std::shared_ptr<Store> StoreFor(HKEY root) {
  const String name = RootKeyName(root);
  if (name.empty()) return nullptr;
  std::lock_guard<std::mutex> lock(gStoresMutex);
  // gRoot is read directly, since RegistryRoot would lock gStoresMutex a second time.
  const String file = (gRoot.empty() ? DefaultRoot() : gRoot) + "/" + name + ".reg";
  auto& slot = Stores()[file];
  if (!slot) {
    slot = std::make_shared<Store>();
    slot->File = file;
  }
  return slot;
}

// An empty path gives the root itself. The result is good only while the Store's mutex is held and
// until its next Refresh.
RegKey* FindKey(RegKey& root, const String& path) {
  RegKey* k = &root;
  for (const String& part : SplitPath(path)) {
    k = k->Find(part);
    if (!k) return nullptr;
  }
  return k;
}

[[noreturn]] void ReadError(const String& name) { throw ERegistryException("Invalid data type for '" + name + "'"); }
[[noreturn]] void GetError(const String& name) { throw ERegistryException("Failed to get data for '" + name + "'"); }
[[noreturn]] void SetError(const String& name) { throw ERegistryException("Failed to set data for '" + name + "'"); }

}  // namespace

void rtl_detail::SetRegistryWriteHook(RegistryWriteHook hook) { gWriteHook = hook; }

// Objects that have a key open are affected too: they look up their Store at each call, so the
// next one goes to the new folder, with the same path.
void SetRegistryRoot(const String& path) {
  std::lock_guard<std::mutex> lock(gStoresMutex);
  gRoot = ExcludeTrailingPathDelimiter(path);
}

String RegistryRoot() {
  std::lock_guard<std::mutex> lock(gStoresMutex);
  return gRoot.empty() ? DefaultRoot() : gRoot;
}

// The name doubles as the file name in StoreFor, so changing one here would lose sight of the
// existing file.
String RootKeyName(HKEY key) {
  switch (key) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS: return "HKEY_USERS";
    case HKEY_PERFORMANCE_DATA: return "HKEY_PERFORMANCE_DATA";
    case HKEY_CURRENT_CONFIG: return "HKEY_CURRENT_CONFIG";
    case HKEY_DYN_DATA: return "HKEY_DYN_DATA";
    default: return String();
  }
}

// ---------------------------------------------------------------------------------------------------

TRegistry::TRegistry() = default;
TRegistry::~TRegistry() = default;

void TRegistry::SetRootKey(HKEY v) {
  // The current path belongs to the old root, so it is dropped before the root changes.
  CloseKey();
  FRootKey = v;
}

// With "Software\Vorn" open, "Forms\" becomes "Software\Vorn\Forms", "\Forms" becomes "Forms", and
// an empty key means the open key itself. Going through SplitPath and JoinPath removes the empty
// parts.
String TRegistry::AbsolutePath(const String& key) const {
  if (!key.empty() && key[0] == '\\') return JoinPath(SplitPath(key));
  if (FKeyOpen) return JoinPath(SplitPath(FCurrentPath + "\\" + key));
  return JoinPath(SplitPath(key));
}

// The object's own fields are set last, so on any false return the key that was open before stays
// open.
bool TRegistry::OpenKey(const String& key, bool canCreate) {
  const String path = AbsolutePath(key);
  auto store = StoreFor(FRootKey);
  if (!store) return false;
  std::unique_ptr<FileLock> fileLock;
  // The file lock is needed only when the call may write, and it has to come before the mutex, as
  // in the other changing methods.
  if (canCreate) fileLock = std::make_unique<FileLock>(store->File);
  std::lock_guard<std::mutex> lock(store->Mutex);
  store->Refresh();
  if (!FindKey(store->Root, path)) {
    if (!canCreate) return false;
    RegKey* k = &store->Root;
    for (const String& part : SplitPath(path)) k = k->FindOrCreate(part);
    if (!store->Save()) return false;
  }
  FCurrentPath = path;
  FKeyOpen = true;
  FReadOnly = false;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const String& key) {
  if (!OpenKey(key, false)) return false;
  // Set after OpenKey, which clears the flag on success.
  FReadOnly = true;
  return true;
}

void TRegistry::CloseKey() {
  FKeyOpen = false;
  FReadOnly = false;
  FCurrentPath.clear();
}

bool TRegistry::CreateKey(const String& key) {
  const String path = AbsolutePath(key);
  auto store = StoreFor(FRootKey);
  bool ok = false;
  if (store) {
    FileLock fileLock(store->File);
    std::lock_guard<std::mutex> lock(store->Mutex);
    store->Refresh();
    RegKey* k = &store->Root;
    bool added = false;
    for (const String& part : SplitPath(path)) {
      // Must look before FindOrCreate, after which the part would always be found. For "A\B" with
      // only "A" present, added turns true at "B"; when the whole path exists, nothing is saved.
      added = added || !k->Find(part);
      k = k->FindOrCreate(part);
    }
    ok = !added || store->Save();
  }
  if (!ok) throw ERegistryException("Failed to create key " + key);
  return true;
}

bool TRegistry::DeleteKey(const String& key) {
  std::vector<String> parts = SplitPath(AbsolutePath(key));
  auto store = StoreFor(FRootKey);
  // No parts means the root, which cannot be deleted. An empty key while one is open resolves to
  // the open key and deletes that.
  if (!store || parts.empty()) return false;
  FileLock fileLock(store->File);
  std::lock_guard<std::mutex> lock(store->Mutex);
  store->Refresh();
  const String last = parts.back();
  parts.pop_back();
  RegKey* parent = FindKey(store->Root, JoinPath(parts));
  // The parent's map owns the key, so this one erase takes the whole subtree. An object that has
  // it open keeps its path; its later lookups find nothing.
  if (!parent || !parent->Subkeys.erase(FoldNameCase(last))) return false;
  return store->Save();
}

bool TRegistry::KeyExists(const String& key) {
  const String path = AbsolutePath(key);
  auto store = StoreFor(FRootKey);
  if (!store) return false;
  std::lock_guard<std::mutex> lock(store->Mutex);
  store->Refresh();
  return FindKey(store->Root, path) != nullptr;
}

bool TRegistry::HasSubKeys() { return !GetKeyNames().empty(); }

// The names are copied under the lock, so the list is a snapshot. With no key open, or with the
// open key deleted meanwhile, it is empty.
std::vector<String> TRegistry::GetKeyNames() {
  std::vector<String> names;
  auto store = StoreFor(FRootKey);
  if (!FKeyOpen || !store) return names;
  std::lock_guard<std::mutex> lock(store->Mutex);
  store->Refresh();
  if (RegKey* k = FindKey(store->Root, FCurrentPath))
    for (const auto& [folded, sub] : k->Subkeys) names.push_back(sub->Name);
  return names;
}

std::vector<String> TRegistry::GetValueNames() {
  std::vector<String> names;
  auto store = StoreFor(FRootKey);
  if (!FKeyOpen || !store) return names;
  std::lock_guard<std::mutex> lock(store->Mutex);
  store->Refresh();
  if (RegKey* k = FindKey(store->Root, FCurrentPath))
    for (const RegValue& v : k->Values) names.push_back(v.Name);
  return names;
}

namespace {
// The names are collected before this is called, so no registry lock is held while the list reacts
// to its changes. EndUpdate runs on both ways out to balance BeginUpdate.
void FillStrings(TStrings* strings, const std::vector<String>& names) {
  strings->BeginUpdate();
  try {
    strings->Clear();
    for (const String& n : names) strings->Add(n);
  } catch (...) {
    strings->EndUpdate();
    throw;
  }
  strings->EndUpdate();
}
}  // namespace

void TRegistry::GetKeyNames(TStrings* strings) { FillStrings(strings, GetKeyNames()); }
void TRegistry::GetValueNames(TStrings* strings) { FillStrings(strings, GetValueNames()); }

bool TRegistry::GetDataInfo(const String& name, TRegDataInfo& info) {
  info = TRegDataInfo();
  auto store = StoreFor(FRootKey);
  if (!FKeyOpen || !store) return false;
  std::lock_guard<std::mutex> lock(store->Mutex);
  store->Refresh();
  RegKey* k = FindKey(store->Root, FCurrentPath);
  RegValue* v = k ? k->FindValue(name) : nullptr;
  if (!v) return false;
  info.RegData = v->Type;
  // Data leaves out the terminating zero, so it is counted here: "abc" has 3 bytes stored and a
  // DataSize of 4.
  info.DataSize = static_cast<int32_t>(v->Data.size()) + ((v->Type == rdString || v->Type == rdExpandString) ? 1 : 0);
  return true;
}

bool TRegistry::ValueExists(const String& name) {
  TRegDataInfo info;
  return GetDataInfo(name, info);
}

// A missing value also gives rdUnknown; ValueExists tells it from a stored value of that type.
TRegDataType TRegistry::GetDataType(const String& name) {
  TRegDataInfo info;
  return GetDataInfo(name, info) ? info.RegData : rdUnknown;
}

int32_t TRegistry::GetDataSize(const String& name) {
  TRegDataInfo info;
  return GetDataInfo(name, info) ? info.DataSize : -1;
}

bool TRegistry::DeleteValue(const String& name) {
  auto store = StoreFor(FRootKey);
  if (!FKeyOpen || FReadOnly || !store) return false;
  FileLock fileLock(store->File);
  std::lock_guard<std::mutex> lock(store->Mutex);
  store->Refresh();
  RegKey* k = FindKey(store->Root, FCurrentPath);
  RegValue* v = k ? k->FindValue(name) : nullptr;
  if (!v) return false;
  // v points into the vector, so its distance from the first element is its index.
  k->Values.erase(k->Values.begin() + (v - k->Values.data()));
  return store->Save();
}

bool TRegistry::RenameValue(const String& oldName, const String& newName) {
  auto store = StoreFor(FRootKey);
  if (!FKeyOpen || FReadOnly || !store) return false;
  FileLock fileLock(store->File);
  std::lock_guard<std::mutex> lock(store->Mutex);
  store->Refresh();
  RegKey* k = FindKey(store->Root, FCurrentPath);
  RegValue* v = k ? k->FindValue(oldName) : nullptr;
  // A change of letter case alone, "size" to "Size", finds the value itself under the new name and
  // is let through; a different value with that name stops the rename.
  if (!v || (FoldNameCase(oldName) != FoldNameCase(newName) && k->FindValue(newName))) return false;
  v->Name = newName;
  return store->Save();
}

// --- typed access ----------------------------------------------------------------------------------

void TRegistry::ReadRaw(const String& name, TRegDataType, std::vector<uint8_t>& data, bool& found) {
  found = false;
  auto store = StoreFor(FRootKey);
  if (!FKeyOpen || !store) return;
  std::lock_guard<std::mutex> lock(store->Mutex);
  store->Refresh();
  RegKey* k = FindKey(store->Root, FCurrentPath);
  RegValue* v = k ? k->FindValue(name) : nullptr;
  if (!v) return;
  found = true;
  data = v->Data;
}

void TRegistry::WriteRaw(const String& name, TRegDataType type, const void* data, size_t size) {
  auto store = StoreFor(FRootKey);
  if (!FKeyOpen || FReadOnly || !store) SetError(name);
  FileLock fileLock(store->File);
  std::lock_guard<std::mutex> lock(store->Mutex);
  store->Refresh();
  RegKey* k = FindKey(store->Root, FCurrentPath);
  if (!k) SetError(name);  // deleted meanwhile through another object
  RegValue* v = k->FindValue(name);
  const auto* bytes = static_cast<const uint8_t*>(data);
  // The file read just now under the lock holds the value as it is written: nothing to write again (a
  // window's stored state, the same at most closes, would rewrite and flush the whole file per value).
  if (v && v->Type == type && v->Data.size() == size && std::equal(bytes, bytes + size, v->Data.begin())) return;
  if (!v) {
    k->Values.emplace_back();
    // The pointer is taken after the vector has grown, since growing may move the values.
    v = &k->Values.back();
    v->Name = name;
  }
  v->Type = type;
  v->Data.assign(bytes, bytes + size);
  if (!store->Save()) SetError(name);
}

// Reads a value of a fixed size and type: missing or larger than asked for fails to read; another type
// or size is the wrong type.
void TRegistry::ReadFixed(const String& name, void* out, size_t size, TRegDataType type) {
  TRegDataInfo info;
  std::vector<uint8_t> data;
  bool found;
  ReadRaw(name, type, data, found);
  if (!found || !GetDataInfo(name, info)) GetError(name);
  if (static_cast<size_t>(info.DataSize) > size) GetError(name);
  if (info.RegData != type || data.size() != size) ReadError(name);
  std::memcpy(out, data.data(), size);
}

// The lookup and the read lock separately; if the value vanishes in between, data stays empty and
// so does the result. An expand string comes back as stored, its variables not replaced.
String TRegistry::ReadString(const String& name) {
  TRegDataInfo info;
  if (!GetDataInfo(name, info)) return String();
  if (info.RegData != rdString && info.RegData != rdExpandString) ReadError(name);
  std::vector<uint8_t> data;
  bool found;
  ReadRaw(name, rdString, data, found);
  return String(data.begin(), data.end());
}

int32_t TRegistry::ReadInteger(const String& name) {
  int32_t v;
  ReadFixed(name, &v, sizeof v, rdInteger);
  return v;
}

bool TRegistry::ReadBool(const String& name) { return ReadInteger(name) != 0; }

double TRegistry::ReadFloat(const String& name) {
  double v;
  ReadFixed(name, &v, sizeof v, rdBinary);
  return v;
}

Currency TRegistry::ReadCurrency(const String& name) {
  int64_t v;
  ReadFixed(name, &v, sizeof v, rdBinary);
  // The 8 bytes are the scaled integer inside Currency, not a double, so ReadFloat on such a value
  // gives a different number.
  return Currency::FromScaled(v);
}

TDateTime TRegistry::ReadDateTime(const String& name) {
  double v;
  ReadFixed(name, &v, sizeof v, rdBinary);
  return v;
}

// The whole date-time comes back, with nothing cut off; ReadTime does the same.
TDateTime TRegistry::ReadDate(const String& name) { return ReadDateTime(name); }
TDateTime TRegistry::ReadTime(const String& name) { return ReadDateTime(name); }

int32_t TRegistry::ReadBinaryData(const String& name, void* buffer, int32_t bufSize) {
  TRegDataInfo info;
  // A missing value gives 0, the same as a stored value without bytes.
  if (!GetDataInfo(name, info)) return 0;
  if ((info.RegData != rdBinary && info.RegData != rdUnknown) || info.DataSize > bufSize) ReadError(name);
  std::vector<uint8_t> data;
  bool found;
  ReadRaw(name, info.RegData, data, found);
  // Checked again because the value may have been deleted or have grown since GetDataInfo released
  // the lock.
  if (!found || data.size() > static_cast<size_t>(bufSize)) GetError(name);
  // With no bytes to copy the buffer is not touched, so it may be null then.
  if (!data.empty()) std::memcpy(buffer, data.data(), data.size());
  return static_cast<int32_t>(data.size());
}

std::vector<uint8_t> TRegistry::ReadBinaryData(const String& name) {
  TRegDataInfo info;
  if (!GetDataInfo(name, info)) return {};
  if (info.RegData != rdBinary && info.RegData != rdUnknown) ReadError(name);
  std::vector<uint8_t> data;
  bool found;
  ReadRaw(name, info.RegData, data, found);
  return data;
}

void TRegistry::WriteString(const String& name, const String& value) {
  // Passes the length without a terminating zero, in line with how Data is kept; zeros inside the
  // text are stored as well.
  WriteRaw(name, rdString, value.data(), value.size());
}
void TRegistry::WriteExpandString(const String& name, const String& value) {
  WriteRaw(name, rdExpandString, value.data(), value.size());
}
void TRegistry::WriteInteger(const String& name, int32_t value) { WriteRaw(name, rdInteger, &value, sizeof value); }
// Stored as an integer, so ReadInteger reads it too, and ReadBool takes any number but 0 as true.
void TRegistry::WriteBool(const String& name, bool value) { WriteInteger(name, value ? 1 : 0); }
void TRegistry::WriteFloat(const String& name, double value) { WriteRaw(name, rdBinary, &value, sizeof value); }
void TRegistry::WriteCurrency(const String& name, Currency value) {
  WriteRaw(name, rdBinary, &value.Value, sizeof value.Value);
}
void TRegistry::WriteDateTime(const String& name, TDateTime value) { WriteRaw(name, rdBinary, &value, sizeof value); }
void TRegistry::WriteDate(const String& name, TDateTime value) { WriteDateTime(name, value); }
void TRegistry::WriteTime(const String& name, TDateTime value) { WriteDateTime(name, value); }
void TRegistry::WriteBinaryData(const String& name, const void* buffer, int32_t bufSize) {
  // Caught before the cast, which would turn -1 into the largest size_t.
  if (bufSize < 0) SetError(name);
  WriteRaw(name, rdBinary, buffer, static_cast<size_t>(bufSize));
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(ERegistryException)
RTL_DEFINE_CLASS(TRegistry)

// Item identifier lists, the file-system folder object, item records, detail columns and change tracking.
#include "ui/shell/cxShellCommon.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>
#include <time.h>

#include "rtl/DateTime.h"
#include "rtl/Files.h"
#include "rtl/ScopeExit.h"
#include "ui/shell/detail/ShellUnitState.h"

// ---- item identifier lists ---------------------------------------------------------------------------------

namespace {

// Reads the two-byte length that opens an item. It is copied out because items follow each other
// at whatever offset the names leave, so the address may be odd. The length includes its own two
// bytes; 0 marks the end of the list.
USHORT ItemCb(const BYTE* p) {
  USHORT cb;
  std::memcpy(&cb, p, sizeof(cb));
  return cb;
}

// Every list built here comes from this allocation, so each is freed with FreePidl. A size of 0
// gives just the terminator, which is the list of the root; nullptr means that memory ran out.
LPITEMIDLIST AllocPidl(const void* bytes, size_t size) {
  // size counts the items; the terminator is added here.
  auto* p = static_cast<BYTE*>(CoTaskMemAlloc(size + sizeof(USHORT)));
  if (!p) return nullptr;
  if (size) std::memcpy(p, bytes, size);
  std::memset(p + size, 0, sizeof(USHORT));
  return reinterpret_cast<LPITEMIDLIST>(p);
}

// The one test of what may be stored as an item: no empty name, no "." or "..", no slash and no
// zero byte. The length limit keeps name plus prefix within a USHORT, so the longest name is 65533
// bytes. PathToPidl, CreateItemPidl and ReadPidl rely on it, so a list they make turns into a path
// without climbing out of its folder.
bool ValidComponent(const char* p, size_t n) {
  if (n == 0 || n + sizeof(USHORT) > 0xFFFF) return false;
  if ((n == 1 && p[0] == '.') || (n == 2 && p[0] == '.' && p[1] == '.')) return false;
  return std::memchr(p, '/', n) == nullptr && std::memchr(p, '\0', n) == nullptr;
}

// Writes the length, then the name without a closing zero: "usr" becomes a length of 5 and three
// bytes. The cast does not check the range, so callers pass the name through ValidComponent first.
void AppendItem(std::string& out, const char* p, size_t n) {
  auto cb = static_cast<USHORT>(n + sizeof(USHORT));
  out.append(reinterpret_cast<const char*>(&cb), sizeof(cb));
  out.append(p, n);
}

}  // namespace

// Returns a pointer into the same list, not a copy, so it must not be freed. After the last item
// it points at the terminator, and nullptr comes only when called on the terminator itself; loops
// therefore have to test for a zero length as well.
LPITEMIDLIST GetNextItemId(LPCITEMIDLIST pidl) {
  if (!pidl) return nullptr;
  const auto* b = reinterpret_cast<const BYTE*>(pidl);
  USHORT cb = ItemCb(b);
  if (cb == 0) return nullptr;
  return reinterpret_cast<LPITEMIDLIST>(const_cast<BYTE*>(b + cb));
}

// Bytes of the items without the terminator: "/usr/bin" gives 5 + 5 = 10. Code that copies the
// whole list has to add sizeof(USHORT). The item limit ends the walk in a list whose terminator is
// missing.
uint32_t GetPidlSize(LPCITEMIDLIST pidl) {
  if (!pidl) return 0;
  const auto* b = reinterpret_cast<const BYTE*>(pidl);
  uint32_t size = 0;
  for (int32_t i = 0; i <= cxMaxPidlItems; ++i) {
    USHORT cb = ItemCb(b + size);
    if (cb == 0) break;
    size += cb;
  }
  return size;
}

// Returns 0 for null and for the root's list, and -1 when no terminator is found within
// cxMaxPidlItems items, so a negative result means a list that should not be used.
int32_t GetPidlItemCount(LPCITEMIDLIST pidl) {
  if (!pidl) return 0;
  const auto* b = reinterpret_cast<const BYTE*>(pidl);
  for (int32_t n = 0; n <= cxMaxPidlItems; ++n) {
    USHORT cb = ItemCb(b);
    if (cb == 0) return n;
    b += cb;
  }
  return -1;
}

// Points into the list given. For an empty list that is its terminator, not nullptr, which lets
// GetParentPidl and GetDisplayNameOf use the result without a special case.
LPITEMIDLIST GetLastItemId(LPCITEMIDLIST pidl) {
  if (!pidl) return nullptr;
  auto* last = const_cast<LPITEMIDLIST>(pidl);
  for (LPITEMIDLIST p = last; p && ItemCb(reinterpret_cast<BYTE*>(p)) != 0; p = GetNextItemId(p)) last = p;
  return last;
}

LPITEMIDLIST CopyPidl(LPCITEMIDLIST pidl) {
  if (!pidl) return nullptr;
  return AllocPidl(pidl, GetPidlSize(pidl));
}

// Unlike CopyPidl, gives nullptr for an empty list, since there is no first item to copy. The
// result belongs to the caller.
LPITEMIDLIST CopyFirstItemId(LPCITEMIDLIST pidl) {
  if (!pidl) return nullptr;
  USHORT cb = ItemCb(reinterpret_cast<const BYTE*>(pidl));
  if (cb == 0) return nullptr;
  return AllocPidl(pidl, cb);
}

// Keeps the bytes in front of the last item: for "/usr/bin" the last item starts at offset 5, so
// the copy holds "usr" alone. The parent of a one-item list is the empty list, and the empty list
// is its own parent.
LPITEMIDLIST GetParentPidl(LPCITEMIDLIST pidl) {
  if (!pidl) return nullptr;
  LPITEMIDLIST last = GetLastItemId(pidl);
  size_t size = static_cast<size_t>(reinterpret_cast<const BYTE*>(last) - reinterpret_cast<const BYTE*>(pidl));
  return AllocPidl(pidl, size);
}

LPITEMIDLIST CreateEmptyPidl() { return AllocPidl(nullptr, 0); }

// Always a new list, even when one side is null, so the caller frees it in each case. The first
// list's terminator is left out; otherwise the joined list would end after its first part.
LPITEMIDLIST ConcatPidls(LPCITEMIDLIST a, LPCITEMIDLIST b) {
  if (!a && !b) return nullptr;
  if (!a) return CopyPidl(b);
  if (!b) return CopyPidl(a);
  uint32_t sa = GetPidlSize(a), sb = GetPidlSize(b);
  std::string bytes(reinterpret_cast<const char*>(a), sa);
  bytes.append(reinterpret_cast<const char*>(b), sb);
  return AllocPidl(bytes.data(), bytes.size());
}

// Compares bytes, so names differing only in case are different items. Two null lists are the
// same; null and the empty list are not.
bool IsSamePidl(LPCITEMIDLIST a, LPCITEMIDLIST b) {
  if (a == b) return true;
  if (!a || !b) return false;
  uint32_t sa = GetPidlSize(a);
  return sa == GetPidlSize(b) && std::memcmp(a, b, sa) == 0;
}

// True for any ancestor, not just the direct one, and also for a list compared with itself. A
// caller that needs a strict ancestor has to rule out equality with IsSamePidl.
bool IsParentPidl(LPCITEMIDLIST parent, LPCITEMIDLIST child) {
  if (!parent || !child) return false;
  uint32_t sp = GetPidlSize(parent);
  if (sp == 0) return true;
  // Compared item by item, so that "/ab" is not taken for a parent of "/abc".
  const auto* p = reinterpret_cast<const BYTE*>(parent);
  const auto* c = reinterpret_cast<const BYTE*>(child);
  for (;;) {
    USHORT cp = ItemCb(p);
    if (cp == 0) return true;
    // When the child ends first its length reads 0, which differs from the parent's, so the loop
    // stops here before it can step past the child's terminator.
    USHORT cc = ItemCb(c);
    if (cc != cp || std::memcmp(p, c, cp) != 0) return false;
    p += cp;
    c += cc;
  }
}

void FreePidl(LPITEMIDLIST pidl) {
  if (pidl) CoTaskMemFree(pidl);
}

// Gives the raw bytes of the path, not display text. The empty list gives "/", while null or an
// item without a name gives an empty string, so an empty result means there is no path.
std::string PidlToPath(LPCITEMIDLIST pidl) {
  if (!pidl) return std::string();
  std::string out;
  const auto* b = reinterpret_cast<const BYTE*>(pidl);
  for (int32_t i = 0; i <= cxMaxPidlItems; ++i) {
    USHORT cb = ItemCb(b);
    if (cb == 0) break;
    if (cb <= sizeof(USHORT)) return std::string();
    out += '/';
    out.append(reinterpret_cast<const char*>(b + sizeof(USHORT)), cb - sizeof(USHORT));
    b += cb;
  }
  return out.empty() ? std::string("/") : out;
}

// Accepts absolute paths only. Repeated and trailing slashes vanish, so "/usr//bin/" and
// "/usr/bin" give the same list, and "/" gives the empty one. A ".." is refused, not resolved,
// because the file system is not consulted here and a link could make the textual parent the wrong
// one.
LPITEMIDLIST PathToPidl(const std::string& path) {
  if (path.empty() || path[0] != '/') return nullptr;
  std::string bytes;
  size_t i = 0;
  int32_t items = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    size_t end = path.find('/', i);
    if (end == std::string::npos) end = path.size();
    // Nothing is left after the slashes were skipped: the path was "/" or ended in a slash.
    if (end == i) break;
    const char* p = path.data() + i;
    size_t n = end - i;
    if (n == 1 && p[0] == '.') {
      // "/a/./b" names "/a/b"
    } else if (!ValidComponent(p, n) || ++items > cxMaxPidlItems) {
      return nullptr;
    } else {
      AppendItem(bytes, p, n);
    }
    i = end;
  }
  return AllocPidl(bytes.data(), bytes.size());
}

LPITEMIDLIST CreateItemPidl(const std::string& name) {
  if (!ValidComponent(name.data(), name.size())) return nullptr;
  std::string bytes;
  AppendItem(bytes, name.data(), name.size());
  return AllocPidl(bytes.data(), bytes.size());
}

// The name of the first item only, as raw bytes. For a longer list pass GetLastItemId(pidl) to get
// the name of the item it leads to.
std::string PidlItemName(LPCITEMIDLIST pidl) {
  if (!pidl) return std::string();
  const auto* b = reinterpret_cast<const BYTE*>(pidl);
  USHORT cb = ItemCb(b);
  if (cb <= sizeof(USHORT)) return std::string();
  return std::string(reinterpret_cast<const char*>(b + sizeof(USHORT)), cb - sizeof(USHORT));
}

// Rebuilds a list from stored bytes, the counterpart of PidlBytes. Each length is checked before
// it is used, and the terminator must be the last two bytes. With "usr" stored in 7 bytes, the
// length 5 fits, at becomes 5, and the 2 bytes left hold the terminator. Damage raises
// EcxShellError instead of returning nullptr.
LPITEMIDLIST ReadPidl(const void* data, size_t size) {
  if (!data && size) throw EcxShellError("Damaged item identifier: no bytes");
  const auto* b = static_cast<const BYTE*>(data);
  size_t at = 0;
  for (int32_t items = 0;; ++items) {
    // at never exceeds size, because an item longer than the rest is refused below; the unsigned
    // subtraction therefore cannot wrap. A null pointer with size 0 ends here too, before any byte
    // is read.
    if (size - at < sizeof(USHORT)) throw EcxShellError("Damaged item identifier: no terminator");
    USHORT cb = ItemCb(b + at);
    if (cb == 0) {
      if (at + sizeof(USHORT) != size) throw EcxShellError("Damaged item identifier: bytes after the terminator");
      return AllocPidl(b, at);
    }
    if (items >= cxMaxPidlItems) throw EcxShellError("Damaged item identifier: too many items");
    if (cb <= sizeof(USHORT) || cb > size - at)
      throw EcxShellError("Damaged item identifier: an item's length runs past the end");
    if (!ValidComponent(reinterpret_cast<const char*>(b + at + sizeof(USHORT)), cb - sizeof(USHORT)))
      throw EcxShellError("Damaged item identifier: an item is not a file name");
    at += cb;
  }
}

// The terminator is included because ReadPidl refuses bytes that lack it.
std::string PidlBytes(LPCITEMIDLIST pidl) {
  if (!pidl) return std::string();
  return std::string(reinterpret_cast<const char*>(pidl), GetPidlSize(pidl) + sizeof(USHORT));
}

String cxShellNameToText(const std::string& bytes) { return FileNameText(bytes); }

// ---- the folder object ------------------------------------------------------------------------------------

namespace {

// Looks just for the two directory entries "." and ".."; a name such as "..a" is an ordinary,
// hidden one.
bool IsDotName(const char* name) { return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)); }

bool IsHiddenName(const std::string& name) { return !name.empty() && name[0] == '.'; }

// A mounted volume under the places where removable media appear.
bool IsRemovableMount(const std::string& path, const struct stat& st) {
  static const char* const kMediaRoots[] = {"/media/", "/run/media/", "/mnt/"};
  bool under = false;
  // The prefixes end in a slash, so "/media" itself is not under a media root while "/media/disk"
  // is.
  for (const char* r : kMediaRoots) under = under || path.compare(0, std::strlen(r), r) == 0;
  if (!under) return false;
  std::string parent = path.substr(0, path.find_last_of('/'));
  struct stat pst {};
  if (stat(parent.empty() ? "/" : parent.c_str(), &pst) != 0) return false;
  // A mounted volume has another device number than the folder it is mounted in. A plain folder
  // below /mnt shares its parent's number and is not taken for a drive.
  return pst.st_dev != st.st_dev;
}

// The root already ends in a slash; without the special case its children would become "//name",
// and paths compared as text would no longer match.
std::string JoinPath(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace

TcxShellEnumerator::TcxShellEnumerator(void* dir, DWORD flags, std::string path)
    : FDir(dir), FFlags(flags), FPath(std::move(path)) {}

// The enumerator owns the directory stream that EnumObjects opened, so the stream lives exactly as
// long as the enumerator.
TcxShellEnumerator::~TcxShellEnumerator() { closedir(static_cast<DIR*>(FDir)); }

// Returns the next entry that passes the flags as a one-item list owned by the caller, or nullptr
// at the end. Entries come in the order the file system gives them; sorting is left to the caller.
LPITEMIDLIST TcxShellEnumerator::Next() {
  for (;;) {
    dirent* e = readdir(static_cast<DIR*>(FDir));
    if (!e) return nullptr;
    if (IsDotName(e->d_name)) continue;
    std::string name = e->d_name;
    if (IsHiddenName(name) && !(FFlags & SHCONTF_INCLUDEHIDDEN)) continue;
    bool folder = e->d_type == DT_DIR;
    // Some file systems report no type, and a link reports only that it is a link, so both are
    // resolved with stat. A link to a folder thus counts as a folder, and a broken link as a file.
    // Other entries cost no extra call.
    if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      struct stat st {};
      folder = stat(JoinPath(FPath, name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    if (folder ? !(FFlags & SHCONTF_FOLDERS) : !(FFlags & SHCONTF_NONFOLDERS)) continue;
    LPITEMIDLIST item = CreateItemPidl(name);
    // Remembers the kind found for the entry about to be returned, so that it need not be looked
    // up again.
    FLastFolder = folder;
    if (item) return item;
  }
}

// Takes ownership of the list, so callers pass a fresh one or a copy. The path is worked out once
// here, and nothing checks that it exists; Bind does that.
TcxShellFolder::TcxShellFolder(LPITEMIDLIST absPidl) : FPidl(absPidl), FPath(PidlToPath(absPidl)) {}

TcxShellFolderRef TcxShellFolder::Desktop() { return std::make_shared<TcxShellFolder>(CreateEmptyPidl()); }

// Returns null unless the list names an existing folder; stat follows links, so a link to a folder
// binds as well. The list is copied and stays the caller's.
TcxShellFolderRef TcxShellFolder::Bind(LPCITEMIDLIST absPidl) {
  if (!absPidl) return nullptr;
  std::string path = PidlToPath(absPidl);
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  return std::make_shared<TcxShellFolder>(CopyPidl(absPidl));
}

std::string TcxShellFolder::ItemPath(LPCITEMIDLIST itemPidl) const { return JoinPath(FPath, PidlItemName(itemPidl)); }

// Null when the folder cannot be opened, for instance when it is gone or may not be read. Callers
// must tell this from an enumerator that yields no items.
std::unique_ptr<TcxShellEnumerator> TcxShellFolder::EnumObjects(DWORD flags) const {
  DIR* d = opendir(FPath.c_str());
  if (!d) return nullptr;
  return std::make_unique<TcxShellEnumerator>(d, flags, FPath);
}

// Reads the item's state from disk at each call; nothing is cached. The result is false, with
// attributes at 0, when the list is empty or the entry does not exist. lstat comes first so that a
// link is recognised, then stat finds what it leads to.
bool TcxShellFolder::GetAttributesOf(LPCITEMIDLIST itemPidl, DWORD mask, DWORD& attributes) const {
  attributes = 0;
  std::string name = PidlItemName(itemPidl);
  if (name.empty()) return false;
  std::string path = JoinPath(FPath, name);
  struct stat lst {};
  if (lstat(path.c_str(), &lst) != 0) return false;
  struct stat st = lst;
  const bool link = S_ISLNK(lst.st_mode);
  const bool resolved = !link || stat(path.c_str(), &st) == 0;  // a broken link stays a link to nothing
  const bool folder = resolved && S_ISDIR(st.st_mode);
  DWORD a = SFGAO_FILESYSTEM;
  if (folder) a |= SFGAO_FOLDER;
  if (link) a |= SFGAO_LINK;
  if (IsHiddenName(name)) a |= SFGAO_HIDDEN;
  // From here on each bit needs further system calls and is worked out only when the mask names
  // it. A mask of 0 therefore means the cheap bits alone: file system, folder, link and hidden.
  if ((mask & SFGAO_REMOVABLE) && folder && IsRemovableMount(path, st)) a |= SFGAO_REMOVABLE;
  // Renaming changes the entry in the containing folder, so it is that folder's write permission
  // that counts, not the item's.
  if ((mask & SFGAO_CANRENAME) && access(FPath.c_str(), W_OK) == 0) a |= SFGAO_CANRENAME;
  if ((mask & SFGAO_DROPTARGET) && folder && access(path.c_str(), W_OK) == 0) a |= SFGAO_DROPTARGET;
  if ((mask & SFGAO_HASSUBFOLDER) && folder) {
    if (DIR* d = opendir(path.c_str())) {
      // Stops at the first subfolder, so a folder with many entries is read to the end only when
      // it has none.
      while (dirent* e = readdir(d)) {
        if (IsDotName(e->d_name)) continue;
        bool sub = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
          struct stat sst {};
          sub = stat(JoinPath(path, e->d_name).c_str(), &sst) == 0 && S_ISDIR(sst.st_mode);
        }
        if (sub) {
          a |= SFGAO_HASSUBFOLDER;
          break;
        }
      }
      closedir(d);
    }
  }
  attributes = mask ? (a & mask) : a;
  return true;
}

// With SHGDN_FORPARSING the result is the path's raw bytes, fit for file calls; otherwise it is
// text for display. An empty list stands for this folder itself.
String TcxShellFolder::GetDisplayNameOf(LPCITEMIDLIST itemPidl, DWORD flags) const {
  if (!itemPidl) return String();
  if (flags & SHGDN_FORPARSING) return GetPidlSize(itemPidl) == 0 ? FPath : ItemPath(itemPidl);
  if (GetPidlSize(itemPidl) == 0) {
    // The folder's own name; the desktop is "/".
    std::string last = PidlItemName(GetLastItemId(FPidl.Get()));
    return last.empty() ? String("/") : cxShellNameToText(last);
  }
  return cxShellNameToText(PidlItemName(itemPidl));
}

// Upper-cased display text, so that sorting ignores case.
std::string TcxShellFolder::SortKey(const std::string& name) { return AnsiUpperCase(cxShellNameToText(name)); }

// Names equal but for case are ordered by their bytes: "A" and "a" share a key, then "A" (65)
// comes before "a" (97). Without this step two different files would compare as equal. Only the
// first item of each list is looked at.
int32_t TcxShellFolder::CompareIDs(LPCITEMIDLIST a, LPCITEMIDLIST b) const {
  std::string na = PidlItemName(a), nb = PidlItemName(b);
  int32_t r = SortKey(na).compare(SortKey(nb));
  if (r == 0) r = na.compare(nb);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// Renames within this folder. On success newPidl, when given, receives a one-item list that the
// caller frees; on failure it is null. A name that ValidComponent refuses, such as one with a
// slash, fails before the disk is touched.
bool TcxShellFolder::SetNameOf(LPCITEMIDLIST itemPidl, const std::string& newName, LPITEMIDLIST* newPidl) const {
  if (newPidl) *newPidl = nullptr;
  // The name as the views show it: a label left as it was keeps the item's bytes.
  const std::string name = FileNameFromText(newName);
  TcxPidlHolder item(CreateItemPidl(name));
  if (!item.Get()) return false;
  const std::string from = ItemPath(itemPidl), to = JoinPath(FPath, name);
  // An unchanged name succeeds without a rename, which would otherwise be refused because the
  // target exists, being the item itself.
  if (from == to) {
    if (newPidl) *newPidl = item.Release();
    return true;
  }
  // A name already taken, also one taken a moment ago, is refused: never replaced.
  if (!cxShellRenameNoReplace(from, to)) return false;
  if (newPidl) *newPidl = item.Release();
  return true;
}

TcxShellFolderRef TcxShellFolder::BindToObject(LPCITEMIDLIST itemPidl) const {
  TcxPidlHolder abs(ConcatPidls(FPidl.Get(), itemPidl));
  return Bind(abs.Get());
}

String GetDisplayName(const TcxShellFolder* folder, LPCITEMIDLIST pidl) {
  return folder ? folder->GetDisplayNameOf(pidl, SHGDN_INFOLDER) : String();
}

// Decides whether the item can be expanded under the given enumeration flags. folder must be the
// one that contains the last item of fullPidl, since the attributes are looked up by that item's
// name in it.
bool HasSubFolders(const TcxShellFolder* folder, LPCITEMIDLIST fullPidl, DWORD enumFlags) {
  if (!folder || !fullPidl) return false;
  LPCITEMIDLIST last = GetLastItemId(fullPidl);
  DWORD attrs = 0;
  if (!folder->GetAttributesOf(last, SFGAO_FOLDER, attrs) || !(attrs & SFGAO_FOLDER)) return false;
  if (!(enumFlags & SHCONTF_NONFOLDERS)) {
    // The result can be ignored: GetAttributesOf clears attrs before it can fail, so a folder
    // removed in the meantime reads as having no subfolders.
    folder->GetAttributesOf(last, SFGAO_HASSUBFOLDER, attrs);
    return (attrs & SFGAO_HASSUBFOLDER) != 0;
  }
  // Any entry the enumeration would show: stop at the first.
  std::string path = PidlToPath(fullPidl);
  TcxShellFolder probe(PathToPidl(path));
  auto e = probe.EnumObjects(enumFlags);
  if (!e) return false;
  TcxPidlHolder first(e->Next());
  return first.Get() != nullptr;
}

// ---- icons and type names -----------------------------------------------------------------------------------

namespace {

struct TypeRow {
  const char* Ext;
  const char* Type;
  TcxShellIcon Icon;
};
const TypeRow kTypeRows[] = {
    {"txt", "Text Document", cxsiText},        {"log", "Log File", cxsiText},
    {"ini", "Configuration Settings", cxsiText}, {"conf", "Configuration File", cxsiText},
    {"md", "Markdown Document", cxsiText},     {"csv", "CSV Document", cxsiText},
    {"xml", "XML Document", cxsiText},         {"html", "HTML Document", cxsiText},
    {"htm", "HTML Document", cxsiText},        {"pdf", "PDF Document", cxsiText},
    {"sql", "SQL Script", cxsiText},           {"c", "C Source", cxsiText},
    {"cpp", "C++ Source", cxsiText},           {"h", "C Header", cxsiText},
    {"sh", "Shell Script", cxsiExecutable},    {"png", "PNG Image", cxsiImage},
    {"jpg", "JPEG Image", cxsiImage},          {"jpeg", "JPEG Image", cxsiImage},
    {"gif", "GIF Image", cxsiImage},           {"bmp", "Bitmap Image", cxsiImage},
    {"svg", "SVG Image", cxsiImage},           {"ico", "Icon", cxsiImage},
    {"zip", "ZIP Archive", cxsiArchive},       {"gz", "Gzip Archive", cxsiArchive},
    {"tgz", "Tar Archive", cxsiArchive},       {"tar", "Tar Archive", cxsiArchive},
    {"xz", "XZ Archive", cxsiArchive},         {"bz2", "Bzip2 Archive", cxsiArchive},
    {"7z", "7-Zip Archive", cxsiArchive},      {"deb", "Debian Package", cxsiArchive},
    {"fdb", "Firebird Database", cxsiDatabase}, {"gdb", "Firebird Database", cxsiDatabase},
    {"fbk", "Firebird Backup", cxsiDatabase},  {"gbk", "Firebird Backup", cxsiDatabase},
    {"so", "Shared Library", cxsiFile},        {"desktop", "Desktop Entry", cxsiExecutable},
};

// The part after the last dot in lower case, ASCII letters only: "a.tar.GZ" gives "gz". A leading
// dot starts a hidden name and not an extension, so ".profile" gives nothing, nor does a name
// ending in a dot.
std::string Extension(const std::string& name) {
  size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return std::string();
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext;
}

// Rows are compared with the lower-cased extension, so an extension added to the table must be in
// lower case or it will never match.
const TypeRow* FindTypeRow(const std::string& name) {
  std::string ext = Extension(name);
  if (ext.empty()) return nullptr;
  for (const TypeRow& r : kTypeRows)
    if (ext == r.Ext) return &r;
  return nullptr;
}

}  // namespace

// A known extension wins over the execute permission: a text file marked executable keeps the text
// icon.
TcxShellIcon cxShellFileIcon(const std::string& name, bool executable) {
  if (const TypeRow* r = FindTypeRow(name)) return r->Icon;
  return executable ? cxsiExecutable : cxsiFile;
}

// An extension without a row names itself: "data.xyz" becomes "XYZ File".
String cxShellTypeName(const std::string& name, bool isFolder) {
  if (isFolder) return "File Folder";
  if (const TypeRow* r = FindTypeRow(name)) return r->Type;
  std::string ext = Extension(name);
  if (ext.empty()) return "File";
  String upper = cxShellNameToText(ext);
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return upper + " File";
}

namespace {

// The byte size in kilobytes, rounded up in whole numbers (a double would lose the last kilobyte of very
// large files), its digits grouped by three from the right.
std::string GroupedKilobytes(uint64_t size) {
  // Rounding by the remainder avoids adding 1023 first, which could overflow near the top of the
  // range. 1500 bytes give 1 + 1 = 2, and 0 bytes give 0.
  const uint64_t kb = size / 1024 + (size % 1024 != 0 ? 1 : 0);
  std::string digits = std::to_string(kb), grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A space goes in wherever the digits still to come are a multiple of three: for 1234567 that
    // is before i = 1 and i = 4, giving "1 234 567".
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ' ';
    grouped += digits[i];
  }
  return grouped;
}

}  // namespace

String cxShellKilobytesText(uint64_t size) { return GroupedKilobytes(size) + " " + cxSKilobytes; }

String cxShellSizeText(uint64_t size) {
  // The number laid from the right onto "### ### ###" (the leading form of the mask "!### ### ### KB;0;*",
  // blank places shown as spaces). A number longer than the mask keeps all its digits instead of losing
  // the leading ones: a file of a terabyte or more shows its true size.
  std::string grouped = GroupedKilobytes(size);
  const size_t width = 11;  // "### ### ###"
  // Pads to a fixed width so that numbers line up: 1500 bytes become ten spaces and "2". One
  // terabyte (2^40 bytes) is "1 073 741 824", 13 characters, and is left as it is.
  if (grouped.size() < width) grouped.insert(0, width - grouped.size(), ' ');
  return grouped + " KB";
}

// ---- one item -----------------------------------------------------------------------------------------------

TcxShellItemInfo::TcxShellItemInfo(const TcxShellFolder* folder, bool placeholder, LPCITEMIDLIST pidl,
                                   LPCITEMIDLIST parentPidl) {
  Details = new TStringList();
  ItemPidl = CopyPidl(pidl);
  // A placeholder gets a blank name and a plain file icon without asking the folder anything;
  // InitBasic is left for FetchInfo.
  if (placeholder) {
    DisplayName = " ";
    IconIndex = cxsiFile;
    OpenIconIndex = cxsiFile;
  } else {
    InitBasic(folder, pidl);
  }
  InfoFetched = false;
  FFetching = false;
  FullPidl = ConcatPidls(parentPidl, pidl);
}

TcxShellItemInfo::~TcxShellItemInfo() {
  FreePidl(FullPidl);
  FreePidl(ItemPidl);
  delete Details;
}

// exchange returns the earlier value, so of several threads calling at once just one gets true.
// That one has to call EndFetching, or the item could never be fetched again.
bool TcxShellItemInfo::TryStartFetching() { return !FFetching.exchange(true); }
void TcxShellItemInfo::EndFetching() { FFetching = false; }
bool TcxShellItemInfo::Fetching() const { return FFetching; }

// The quick part of the record: kind, name and standard icons. It runs once per record, so a later
// call keeps the values first found.
void TcxShellItemInfo::InitBasic(const TcxShellFolder* folder, LPCITEMIDLIST pidl) {
  if (Initialized) return;
  DWORD attrs = 0;
  if (folder && folder->GetAttributesOf(pidl, SFGAO_FOLDER, attrs)) {
    IsFolder = (attrs & SFGAO_FOLDER) != 0;
  } else {
    IsFolder = false;
    IsFileSystem = false;
    IsDropTarget = true;
    CanRename = true;
  }
  // A first guess that spares reading the folder; UpdateHasChildren replaces it with the real
  // answer.
  HasChildren = IsFolder;
  DisplayName = GetDisplayName(folder, pidl);
  IconIndex = IsFolder ? cxsiFolder : cxsiFile;
  OpenIconIndex = IsFolder ? cxsiFolderOpen : cxsiFile;
  Initialized = true;
}

// The slower part: attributes and the final icon. It does nothing when the data is there or
// another thread is fetching, so on return InfoFetched may still be false.
void TcxShellItemInfo::FetchInfo(const TcxShellFolder* folder, LPCITEMIDLIST parentPidl) {
  if (InfoFetched || !ItemPidl || !TryStartFetching()) return;
  // Releases the fetching mark on every way out, including the early returns below.
  ScopeExit done([&] { EndFetching(); });
  if (InfoFetched) return;  // finished by the other thread between the two tests
  (void)parentPidl;  // the folder knows its own path
  InitBasic(folder, ItemPidl);
  if (!folder) return;
  DWORD attrs = 0;
  if (folder->GetAttributesOf(ItemPidl, 0, attrs)) IsFileSystem = (attrs & SFGAO_FILESYSTEM) != 0;
  if (folder->GetAttributesOf(ItemPidl, SFGAO_HIDDEN | SFGAO_SHARE | SFGAO_LINK | SFGAO_REMOVABLE, attrs)) {
    IsHidden = (attrs & SFGAO_HIDDEN) != 0;
    IsShare = (attrs & SFGAO_SHARE) != 0;
    IsLink = (attrs & SFGAO_LINK) != 0;
    IsRemovable = (attrs & SFGAO_REMOVABLE) != 0;
  }
  if (folder->GetAttributesOf(ItemPidl, SFGAO_DROPTARGET | SFGAO_CANRENAME, attrs)) {
    IsDropTarget = (attrs & SFGAO_DROPTARGET) != 0;
    CanRename = (attrs & SFGAO_CANRENAME) != 0;
  }
  const std::string path = folder->ItemPath(ItemPidl);
  struct stat st {};
  if (IsFolder) {
    IconIndex = IsRemovable ? cxsiDrive : cxsiFolder;
    OpenIconIndex = IsRemovable ? cxsiDrive : cxsiFolderOpen;
  } else {
    // Stays the broken-link icon when stat fails, that is, when the target cannot be reached.
    int32_t icon = cxsiBrokenLink;
    if (stat(path.c_str(), &st) == 0)
      icon = cxShellFileIcon(PidlItemName(ItemPidl), (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0);
    IconIndex = icon;
    OpenIconIndex = icon;
  }
  // Set last, after all fields are filled. With no folder the method returned earlier, so a later
  // call can try again.
  InfoFetched = true;
}

void TcxShellItemInfo::UpdateHasChildren(const TcxShellFolder* folder, DWORD enumFlags) {
  HasChildren = HasSubFolders(folder, FullPidl, enumFlags);
}

// Gives the record a new identity, for instance after a rename. Both lists are replaced, the
// details dropped and the information fetched afresh. newPidl must not be the record's own
// ItemPidl, which is freed before the copy is made; null leaves everything unchanged.
void TcxShellItemInfo::SetPidl(const TcxShellFolder* folder, LPCITEMIDLIST parentPidl, LPCITEMIDLIST newPidl) {
  if (!newPidl) return;
  FreePidl(ItemPidl);
  ItemPidl = CopyPidl(newPidl);
  FreePidl(FullPidl);
  FullPidl = ConcatPidls(parentPidl, newPidl);
  DisplayName = GetDisplayName(folder, newPidl);
  DetailsReady = false;
  Details->Clear();
  InfoFetched = false;
  FetchInfo(folder, parentPidl);
}

// A link takes precedence over a share, as only one overlay can be shown.
int32_t TcxShellItemInfo::OverlayIndex() const { return IsLink ? 1 : IsShare ? 0 : -1; }

namespace {

TDateTime UnixTimeToLocalDateTime(time_t t) {
  struct tm lt {};
  if (!localtime_r(&t, &lt)) return -1.0;
  TDateTime d = 0, tm = 0;
  if (!TryEncodeDate(static_cast<uint16_t>(lt.tm_year + 1900), static_cast<uint16_t>(lt.tm_mon + 1),
                     static_cast<uint16_t>(lt.tm_mday), d) ||
      !TryEncodeTime(static_cast<uint16_t>(lt.tm_hour), static_cast<uint16_t>(lt.tm_min),
                     static_cast<uint16_t>(std::min(lt.tm_sec, 59)), 0, tm))
    return -1.0;
  // In a TDateTime the fraction is the time of day whatever the sign, so before day 0 it is
  // subtracted: day -1 at 06:00 is -1.25, not -0.75.
  return d >= 0 ? d + tm : d - tm;
}

}  // namespace

void TcxShellItemInfo::FillDetails(HWND wnd, const TcxShellFolder* folder, const TcxShellDetails* details) {
  (void)wnd;
  DetailsReady = false;
  Details->Clear();
  // An item that yields no details is marked ready too, so readiness means that the attempt is
  // over, not that Details holds texts.
  ScopeExit ready([&] { DetailsReady = true; });
  if (!folder || !details || !IsFileSystem) return;
  bool wanted = false;
  // The name column has ID 0 and its text comes from DisplayName; the disk is read only if some
  // other column exists.
  for (int32_t i = 0; i < details->Count(); ++i) wanted = wanted || details->Items(i).ID != 0;
  if (!wanted) return;
  const std::string path = folder->ItemPath(ItemPidl);
  struct stat st {};
  // A link shows what it points to; a broken one shows the link itself.
  if (stat(path.c_str(), &st) != 0 && lstat(path.c_str(), &st) != 0) return;
  const bool dir = S_ISDIR(st.st_mode);
  // A folder shows no size (its entry's size says nothing of what it holds): the column stays empty.
  Details->Add(dir ? String() : cxShellSizeText(static_cast<uint64_t>(st.st_size)));
  // Size, type and date are added in the order of the column IDs 1 to 3 in TcxShellDetails::Load;
  // the two have to be changed together.
  Details->Add(cxShellTypeName(PidlItemName(ItemPidl), dir));
  TDateTime modified = UnixTimeToLocalDateTime(st.st_mtime);
  Details->Add(modified == -1.0 ? String() : DateTimeToStr(modified));
}

// ---- detail columns -----------------------------------------------------------------------------------------

TcxDetailItem& TcxShellDetails::Add() {
  FItems.emplace_back();
  return FItems.back();
}

// Replaces the columns. Widths are in characters times charWidth: at 8 pixels the name column is
// 25 * 8 = 200. Outside the file system only the name remains.
void TcxShellDetails::Load(int32_t charWidth, const TcxShellFolder* folder, bool isFileSystem) {
  (void)folder;
  Clear();
  auto add = [&](const char* text, int32_t chars, int32_t id, TAlignment alignment) {
    TcxDetailItem& d = Add();
    d.Text = text;
    d.Width = chars * charWidth;
    d.ID = id;
    d.Alignment = alignment;
  };
  add("Name", 25, 0, taLeftJustify);
  if (isFileSystem) {
    add("Size", 10, 1, taRightJustify);
    add("Type", 10, 2, taLeftJustify);
    add("Modified", 14, 3, taLeftJustify);
  }
}

// ---- change tracking ------------------------------------------------------------------------------------------

namespace cx_shell_detail {

TcxShellWatcher::TcxShellWatcher() {
  FNotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  FWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // The thread starts last, when both descriptors are ready, because Run polls them at once.
  if (FNotify >= 0 && FWake >= 0) FThread = std::thread([this] { Run(); });
}

TcxShellWatcher::~TcxShellWatcher() {
  // The order matters: wake the thread, wait for it, then close. Closing first would leave the
  // thread polling descriptors that are gone or already reused.
  if (FThread.joinable()) {
    uint64_t one = 1;
    ssize_t r = write(FWake, &one, sizeof(one));
    (void)r;
    FThread.join();
  }
  if (FNotify >= 0) close(FNotify);
  if (FWake >= 0) close(FWake);
}

// Returns an ID for Remove, or 0 when the folder cannot be watched; real IDs start at 1.
int32_t TcxShellWatcher::Add(const std::string& path, HWND wnd, UINT message) {
  if (FNotify < 0) return 0;
  const uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_CLOSE_WRITE |
                        IN_DELETE_SELF | IN_MOVE_SELF;
  // Held over both the kernel call and the entry in the map. Otherwise a Remove in between could
  // drop the kernel watch that this registration is about to share, as inotify gives one
  // descriptor per folder.
  std::lock_guard<std::mutex> lock(FMutex);
  int wd = inotify_add_watch(FNotify, path.c_str(), mask);
  if (wd < 0) return 0;
  int32_t id = ++FLastID;
  FWatches[id] = Watch{wd, wnd, message};
  return id;
}

void TcxShellWatcher::Remove(int32_t id) {
  std::lock_guard<std::mutex> lock(FMutex);
  auto it = FWatches.find(id);
  if (it == FWatches.end()) return;
  int wd = it->second.Wd;
  FWatches.erase(it);
  // One kernel watch serves every registration of the same folder.
  for (const auto& w : FWatches)
    if (w.second.Wd == wd) return;
  inotify_rm_watch(FNotify, wd);
}

// The thread's loop: it sleeps until the kernel reports changes or the destructor writes to FWake.
// It touches no view itself but posts messages, so the refresh runs in the window's own thread.
void TcxShellWatcher::Run() {
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    pollfd fds[2] = {{FNotify, POLLIN, 0}, {FWake, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    ssize_t n = read(FNotify, buffer, sizeof(buffer));
    // The descriptor does not block, so a read may come back with nothing; the loop then waits
    // again.
    if (n <= 0) continue;
    std::vector<int> changed;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      inotify_event ev;
      std::memcpy(&ev, buffer + at, sizeof(ev));
      if (std::find(changed.begin(), changed.end(), ev.wd) == changed.end()) changed.push_back(ev.wd);
      // Records vary in length, as a file name of ev.len bytes follows each header.
      at += static_cast<ssize_t>(sizeof(inotify_event) + ev.len);
    }
    // One message per registration and batch: a burst of changes refreshes a view once.
    std::lock_guard<std::mutex> lock(FMutex);
    for (const auto& w : FWatches)
      if (std::find(changed.begin(), changed.end(), w.second.Wd) != changed.end())
        PostMessage(w.second.Wnd, w.second.Message, 0, 0);
  }
}

}  // namespace cx_shell_detail

// Makes reg watch the folder, dropping what it watched before. The same folder again changes
// nothing, not even the window or message; to change those, unregister first. A null list just
// ends the watching.
void RegisterChangeNotification(LPCITEMIDLIST pidl, HWND wnd, UINT message, TcxShellChangeNotification& reg) {
  if (reg.WatchedPidl && IsSamePidl(reg.WatchedPidl, pidl)) return;
  UnregisterChangeNotification(reg);
  if (!pidl) return;
  reg.WatchedPidl = CopyPidl(pidl);
  auto* state = cx_shell_detail::ShellState();
  if (state) reg.ID = state->Watcher().Add(PidlToPath(pidl), wnd, message);
}

// Can be called repeatedly: ID and list are reset, and an ID of 0 means there is nothing to
// remove.
void UnregisterChangeNotification(TcxShellChangeNotification& reg) {
  if (reg.ID != 0) {
    if (auto* state = cx_shell_detail::ShellState()) state->Watcher().Remove(reg.ID);
    reg.ID = 0;
  }
  FreePidl(reg.WatchedPidl);
  reg.WatchedPidl = nullptr;
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(EcxShellError)

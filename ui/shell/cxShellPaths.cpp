// Path resolution and the special-folder table.
#include <sys/stat.h>

#include <cstdlib>

#include "rtl/Files.h"
#include "ui/shell/cxShellListView.h"

// A folder needs cxsvfFolders, anything else needs cxsvfNonFolders, and a hidden item needs
// cxsvfHidden on top of its kind. With flags 3 (folders and non-folders) a hidden folder fails on
// the first test; with flags 4 alone nothing passes.
bool IsVisible(TcxShellViewFlags viewFlags, DWORD a) {
  return (!(a & SFGAO_HIDDEN) || (viewFlags & cxsvfHidden)) && ((a & SFGAO_FOLDER) || (viewFlags & cxsvfNonFolders)) &&
         (!(a & SFGAO_FOLDER) || (viewFlags & cxsvfFolders));
}

// Must keep agreeing with IsVisible: ParseInFolder checks an exact name with that function, but
// relies on these enumeration flags alone when it searches with case ignored.
DWORD cxShellViewFlagsToEnumFlags(TcxShellViewFlags f) {
  return ((f & cxsvfNonFolders) ? SHCONTF_NONFOLDERS : 0) | ((f & cxsvfFolders) ? SHCONTF_FOLDERS : 0) |
         ((f & cxsvfHidden) ? SHCONTF_INCLUDEHIDDEN : 0);
}

namespace {

// The marker must end the text or be followed by "/", so a marker with more characters glued to it
// does not count. Case is ignored, so the GUID may be typed in lower case.
bool StartsWithMarker(const std::string& path, const char* marker) {
  const size_t n = std::char_traits<char>::length(marker);
  return path.size() >= n && AnsiCompareText(path.substr(0, n), marker) == 0 && (path.size() == n || path[n] == '/');
}

// Empty parts are dropped, so doubled, leading and trailing separators do no harm: "a//b/" gives
// "a" and "b", while "/" and "" give no parts at all.
std::vector<std::string> SplitParts(const std::string& text) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= text.size()) {
    size_t end = text.find('/', i);
    if (end == std::string::npos) end = text.size();
    if (end > i) parts.push_back(text.substr(i, end - i));
    i = end + 1;
  }
  return parts;
}

// Walks parts from the folder of start: each part must name a visible item, every part but the last a
// folder. Nil when one does not.
LPITEMIDLIST WalkParts(LPCITEMIDLIST start, const std::vector<std::string>& parts, TcxShellViewFlags viewFlags) {
  TcxPidlHolder current(CopyPidl(start));
  for (size_t i = 0; i < parts.size(); ++i) {
    // Binding comes before "." and ".." are looked at, so "file/.." fails when the current item
    // cannot be bound as a folder.
    TcxShellFolderRef folder = TcxShellFolder::Bind(current.Get());
    if (!folder) return nullptr;
    // "." stays, ".." climbs (never above the desktop).
    if (parts[i] == ".") continue;
    if (parts[i] == "..") {
      current.Reset(GetParentPidl(current.Get()));
      continue;
    }
    // Folders are let through for every part but the last, so a caller asking for non-folders only
    // can still reach a file inside a folder. Hidden items get no such help: a hidden folder along
    // the way needs cxsvfHidden.
    LPITEMIDLIST next = ParseInFolder(folder.get(), parts[i], viewFlags | (i + 1 < parts.size() ? cxsvfFolders : 0));
    if (!next) return nullptr;
    current.Reset(next);
  }
  return current.Release();
}

}  // namespace

// The caller's string is rewritten in place. With HOME "/home/u", "~/Music/" becomes
// "/home/u/Music".
TcxShellPathKind ClassifyPath(std::string& path, const std::string& currentPath, bool allowRelative) {
  if (path.empty()) return spkInvalid;
  if (path == "~" || path.compare(0, 2, "~/") == 0) {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return spkInvalid;
    path = std::string(home) + path.substr(1);
  }
  // The size test keeps "/" itself from becoming empty, which would break the path[0] test below.
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  // Both markers also begin with "::{", so they must be tested before the general shell path.
  if (StartsWithMarker(path, cxShellDesktopNamesMarker)) return spkDesktopNames;
  if (StartsWithMarker(path, cxShellRootNamesMarker)) return spkRootNames;
  if (path.compare(0, 3, "::{") == 0) return spkShell;
  if (path[0] == '/') return spkAbsolute;
  if (allowRelative && !currentPath.empty() && currentPath[0] == '/') {
    // A current folder of "/" is replaced by an empty prefix, giving "/name" rather than "//name".
    path = (currentPath == "/" ? std::string() : currentPath) + "/" + path;
    return spkAbsolute;
  }
  return spkRelative;
}

String GetPidlDisplayPath(LPCITEMIDLIST pidl, bool fullPath) {
  if (!pidl) return String();
  if (fullPath) return cxShellNameToText(PidlToPath(pidl));
  // The desktop's list has no last item, so an empty name here stands for "/".
  std::string last = PidlItemName(GetLastItemId(pidl));
  return last.empty() ? String("/") : cxShellNameToText(last);
}

LPITEMIDLIST ParseInFolder(const TcxShellFolder* folder, const std::string& name, TcxShellViewFlags viewFlags) {
  if (!folder || name.empty() || name.find('/') != std::string::npos) return nullptr;
  // The exact name first: file names are case sensitive here. A name as the views show it (a byte outside
  // UTF-8 written "\x" and two digits) reaches the bytes it stands for.
  const std::string bytes = FileNameFromText(name);
  for (const std::string& exact : {name, bytes}) {
    TcxPidlHolder item(CreateItemPidl(exact));
    if (!item.Get()) continue;
    DWORD a = 0;
    // An exact name that exists settles the answer: if it is not visible the result is nil, and no
    // item differing only in case is offered instead.
    if (folder->GetAttributesOf(item.Get(), SFGAO_FOLDER | SFGAO_HIDDEN, a))
      return IsVisible(viewFlags, a) ? ConcatPidls(folder->AbsPidl(), item.Get()) : nullptr;
    // When decoding changed nothing, the second pass would only repeat the first lookup.
    if (bytes == name) break;
  }
  auto e = folder->EnumObjects(cxShellViewFlagsToEnumFlags(viewFlags));
  if (!e) return nullptr;
  const String wanted = cxShellNameToText(bytes);
  while (LPITEMIDLIST p = e->Next()) {
    TcxPidlHolder hold(p);
    // The first match in enumeration order wins when several names differ only in case.
    if (AnsiCompareText(folder->GetDisplayNameOf(p, SHGDN_INFOLDER), wanted) == 0)
      return ConcatPidls(folder->AbsPidl(), p);
  }
  return nullptr;
}

LPITEMIDLIST ResolveNamePath(const std::string& path, TcxCustomShellRoot* root, TcxShellViewFlags viewFlags) {
  const bool fromDesktop = StartsWithMarker(path, cxShellDesktopNamesMarker);
  if (!fromDesktop && !StartsWithMarker(path, cxShellRootNamesMarker)) return nullptr;
  // The desktop is the empty list, so that marker works without a root; the root marker needs one.
  TcxPidlHolder start(fromDesktop ? CreateEmptyPidl() : CopyPidl(root ? root->RootPidl() : nullptr));
  if (!start.Get()) return nullptr;
  // Either marker is 40 characters long, and the character after it is "/", so the names begin at
  // 41. A bare marker leaves no parts and resolves to the starting folder itself.
  const std::string rest = path.size() > 40 ? path.substr(41) : std::string();
  return WalkParts(start.Get(), SplitParts(rest), viewFlags);
}

// The caller owns the returned list. Empty text gives a copy of the root's list, and nil means
// that nothing matched or that the root check refused it.
LPITEMIDLIST ResolvePath(const std::string& text, TcxCustomShellRoot* root, TcxShellViewFlags viewFlags,
                         bool mustBeBelowRoot) {
  if (!root) return nullptr;
  root->CheckRootIfIdle();
  if (!root->RootPidl()) return nullptr;
  if (text.empty()) return CopyPidl(root->RootPidl());
  std::string path = text;
  TcxPidlHolder result;
  // Relative names stay relative here, because they are walked from the root's list rather than
  // joined to its path as text.
  switch (ClassifyPath(path, root->GetPath(), false)) {
    case spkRelative: {
      result.Reset(WalkParts(root->RootPidl(), SplitParts(path), viewFlags));
      // A single name not found under the root may still be a special folder's display name,
      // wherever that folder lies. The first visible row with that name wins, and the root check
      // below still applies to it.
      if (!result.Get() && path.find('/') == std::string::npos)
        for (const auto& row : cxShellSpecialFolders())
          if (row.SpecialPidl && AnsiCompareText(row.Name, cxShellNameToText(path)) == 0 &&
              IsVisible(viewFlags, row.Attributes)) {
            result.Reset(CopyPidl(row.SpecialPidl));
            break;
          }
      break;
    }
    case spkDesktopNames:
    case spkRootNames: result.Reset(ResolveNamePath(path, root, viewFlags)); break;
    case spkAbsolute: {
      TcxPidlHolder desktop(CreateEmptyPidl());
      // Folders are added to the flags, so an absolute path may end in a folder even when the
      // caller asked for non-folders only.
      result.Reset(WalkParts(desktop.Get(), SplitParts(path), viewFlags | cxsvfFolders));
      break;
    }
    default: break;  // shell paths other than the two name paths, and invalid text
  }
  if (result.Get() && mustBeBelowRoot && !IsParentPidl(root->RootPidl(), result.Get())) return nullptr;
  return result.Release();
}

// ---- the special-folder table -----------------------------------------------------------------------------

namespace {

struct SpecialFolderTable {
  std::vector<TcxShellSpecialFolderInfoTableItem> Rows;
  // Each row owns its SpecialPidl as a plain pointer, so code that keeps a list beyond the table's
  // life must copy it, as ResolvePath does.
  ~SpecialFolderTable() {
    for (auto& r : Rows) FreePidl(r.SpecialPidl);
  }
};
TUnitState<SpecialFolderTable> gSpecialFolders;

void FillSpecialFolders() {
  SpecialFolderTable& t = gSpecialFolders.Create();
  // Sized up front so that the CSIDL is the row index; skipped folders leave an empty row with a
  // nil SpecialPidl, which readers must test for.
  t.Rows.resize(35);
  for (int32_t csidl = 0; csidl <= 34; ++csidl) {
    const std::string path = cxSpecialFolderPath(csidl);
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    TcxShellSpecialFolderInfoTableItem& row = t.Rows[static_cast<size_t>(csidl)];
    row.SpecialPidl = PathToPidl(path);
    if (!row.SpecialPidl) continue;
    row.Name = GetPidlDisplayPath(row.SpecialPidl, false);
    row.NameUpper = AnsiUpperCase(row.Name);
    row.PathUpper = AnsiUpperCase(cxShellNameToText(path));
    row.Attributes = SFGAO_FOLDER;
    const std::string last = PidlItemName(GetLastItemId(row.SpecialPidl));
    // Hidden follows the dot-name convention and looks at the last name only: "/home/u/.cache" is
    // marked hidden, "/home/u/.cache/x" is not.
    if (!last.empty() && last[0] == '.') row.Attributes |= SFGAO_HIDDEN;
  }
}

}  // namespace

// Outside the unit's lifetime callers get an empty vector, so check the size before indexing by
// CSIDL.
const std::vector<TcxShellSpecialFolderInfoTableItem>& cxShellSpecialFolders() {
  static const std::vector<TcxShellSpecialFolderInfoTableItem> kNone;
  return gSpecialFolders.Exists() ? gSpecialFolders->Rows : kNone;
}

constinit const TUnit cxShellListViewUnit{"cxShellListView", {&cxShellCommonUnit}, &FillSpecialFolders,
                                          [] { gSpecialFolders.Free(); }};

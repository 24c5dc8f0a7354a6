// Roots (special folders and typed paths), options, drag settings, the drop source, the built-in icons and
// the unit's start and finish.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "forms/Controls.h"
#include "forms/Forms.h"
#include "rtl/ScopeExit.h"
#include "rtl/TypInfo.h"
#include "ui/shell/cxShellCommon.h"
#include "ui/shell/detail/ShellUnitState.h"

// ---- special folders ----------------------------------------------------------------------------------------

int32_t cxBrowseFolderCSIDL(TcxBrowseFolder value) {
  // Indexed directly by the enum's value, so the entries must stand in the order of
  // TcxBrowseFolder's members. The -1 for bfCustomPath has no case in cxSpecialFolderPath and
  // would come back as an empty path.
  static const int32_t kCSIDL[] = {
      -1,  // bfCustomPath
      7,   // bfAltStartup: the same folder as bfStartUp
      10, 25, 46, 31, 23, 22, 24, 45, 3, 0, 16, 17, 6, 20, 34, 13, 39,
      18,  // bfNetHood
      40, 38, 2, 8, 11, 7, 21, 4};
  // Catches an enum member added without an entry, but not two entries in the wrong order.
  static_assert(std::size(kCSIDL) == bfPrinters + 1);
  return kCSIDL[value];
}

// Returns the last usable entry for the key, or an empty string. With home "/home/u", the line
// XDG_MUSIC_DIR="$HOME/Music" loses its quotes, then its first five characters, and gives
// "/home/u/Music".
std::string cxReadUserDirsEntry(const std::string& text, const std::string& key, const std::string& home) {
  // The file is a handful of short lines; anything much larger is not one.
  if (text.size() > 64 * 1024) throw EcxShellError("The user directories file is too large");
  std::string found;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A last line without a newline ends at the text's size; the next position then lies past it
    // and the loop stops.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    size_t p = line.find_first_not_of(" \t");
    if (p == std::string::npos || line[p] == '#') continue;
    // The equals sign must follow the key at once, so a longer key that merely begins with this
    // one does not match.
    if (line.compare(p, key.size(), key) != 0 || p + key.size() >= line.size() || line[p + key.size()] != '=')
      continue;
    std::string value = line.substr(p + key.size() + 1);
    if (value.size() < 2 || value.front() != '"') continue;
    size_t close = value.find('"', 1);
    if (close == std::string::npos) continue;
    value = value.substr(1, close - 1);
    // The name must end after its five characters: "$HOMEWORK/x" is not expanded, and the next
    // check drops it because it does not begin with a slash.
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
      value = home + value.substr(5);
    if (value.empty() || value[0] != '/') continue;  // only absolute folders count
    // The search goes on, so a later valid line replaces this one, while a later malformed line
    // leaves it in place.
    found = value;
  }
  return found;
}

namespace {

// An unset, empty or relative value gives the fallback, so callers can join folder names to an
// absolute path.
std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && v[0] == '/' ? std::string(v) : fallback;
}

std::string HomeFolder() { return EnvOr("HOME", "/"); }

std::string UserDir(const char* key, const char* fallback) {
  const std::string home = HomeFolder();
  const std::string file = EnvOr("XDG_CONFIG_HOME", home + "/.config") + "/user-dirs.dirs";
  std::string text;
  if (FILE* f = std::fopen(file.c_str(), "rb")) {
    char buf[4096];
    // The size is tested before each append, so reading goes at most one chunk past the limit.
    // After 16 full chunks the text holds exactly 65536 bytes, which still passes, and a 17th
    // takes it over. An oversized file is thus refused by the parser instead of being read as if
    // it ended at the limit.
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0 && text.size() <= 64 * 1024) text.append(buf, n);
    std::fclose(f);
  }
  std::string value;
  try {
    value = cxReadUserDirsEntry(text, key, home);
  } catch (const EcxShellError&) {
    value.clear();  // a damaged file: the defaults apply
  }
  return value.empty() ? home + "/" + fallback : value;
}

}  // namespace

// Only builds the path, from the environment as it is at each call; whether the folder exists is
// left for CheckRoot to test. An empty result means there is no counterpart here.
std::string cxSpecialFolderPath(int32_t csidl) {
  const std::string home = HomeFolder();
  const std::string data = EnvOr("XDG_DATA_HOME", home + "/.local/share");
  const std::string config = EnvOr("XDG_CONFIG_HOME", home + "/.config");
  switch (csidl) {
    case 0:   // the desktop
    case 17:  // the drives: both are the file system's root here
      return "/";
    case 16: return UserDir("XDG_DESKTOP_DIR", "Desktop");
    case 40: return home;
    case 13: return UserDir("XDG_MUSIC_DIR", "Music");
    case 39: return UserDir("XDG_PICTURES_DIR", "Pictures");
    case 21: return UserDir("XDG_TEMPLATES_DIR", "Templates");
    case 46: return UserDir("XDG_PUBLICSHARE_DIR", "Public");
    case 2:
    case 11: return data + "/applications";
    case 22:
    case 23: return "/usr/share/applications";
    case 7: return config + "/autostart";
    case 24: return "/etc/xdg/autostart";
    case 10: return data + "/Trash/files";
    case 20: return data + "/fonts";
    case 38: return "/opt";
    default: return std::string();  // no such folder on this system
  }
}

// ---- roots -----------------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxCustomShellRoot) {
  prop("BrowseFolder", &TcxCustomShellRoot::BrowseFolder, &TcxCustomShellRoot::SetBrowseFolder).Default(bfDesktop);
  prop("CustomPath", &TcxCustomShellRoot::CustomPath, &TcxCustomShellRoot::SetCustomPath);
}

TcxCustomShellRoot::TcxCustomShellRoot(TPersistent* AOwner, HWND AParentWindow)
    : FOwner(AOwner), FParentWindow(AParentWindow) {}

TcxCustomShellRoot::~TcxCustomShellRoot() { Clear(); }

// The list pointer must become null, not just be freed: GetPath and CheckRootIfIdle take null to
// mean that the root is not resolved.
void TcxCustomShellRoot::Clear() {
  FIsValid = false;
  FFolderInterface.reset();
  FreePidl(FRootPidl);
  FRootPidl = nullptr;
}

// Turns the browse folder or custom path into an id list and a bound folder, then tells the owner.
// The old root is dropped first, so a failure leaves an invalid root, not a stale one. Failures
// reach the caller only from within Change; elsewhere the owner just learns of the invalid root
// through RootUpdated.
void TcxCustomShellRoot::CheckRoot() {
  // The flag stays set while RootUpdated runs, so an owner that looks up nodes from there cannot
  // start a second resolution inside the first.
  if (FUpdating) return;
  TcxShellFolderRef desktop = TcxShellFolder::Desktop();
  Clear();
  FUpdating = true;
  ScopeExit updating([&] { FUpdating = false; });
  TcxPidlHolder pidl;
  try {
    if (FBrowseFolder != bfCustomPath) {
      const std::string path = cxSpecialFolderPath(cxBrowseFolderCSIDL(FBrowseFolder));
      struct stat st {};
      if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw Exception("The special folder does not exist on this system");
      pidl.Reset(PathToPidl(path));
    } else if (!FCustomPath.empty()) {
      struct stat st {};
      pidl.Reset(PathToPidl(FCustomPath));
      if (!pidl.Get() || stat(FCustomPath.c_str(), &st) != 0)
        throw Exception("The path \"" + FCustomPath + "\" does not exist");
    }
    // An empty custom path is no error: the root stays cleared and the owner is not called.
    if (!pidl.Get() && FBrowseFolder != bfDesktop) return;
  } catch (const Exception& e) {
    // Inside Change the exception must get out, since that is what makes Change put the old
    // settings back.
    if (FUpdateDepth > 0) throw Exception(e.Message());
    RootUpdated();
    return;
  }
  // The desktop is the top of the namespace: it has an empty list and no parent to ask for
  // attributes, so its fields are set directly.
  if (FBrowseFolder == bfDesktop) {
    FFolderInterface = desktop;
    FRootPidl = CreateEmptyPidl();
    FIsValid = true;
    FAttributes = SFGAO_FILESYSTEM;
    RootUpdated();
  } else {
    SetRootPidl(pidl.Get());
  }
}

// Makes any folder the root without touching FBrowseFolder or FCustomPath and without firing
// OnFolderChanged. The tree comes here when it navigates to a folder outside its root.
void TcxCustomShellRoot::SetRootPidl(LPCITEMIDLIST pidl) {
  if (!pidl) return;
  TcxPidlHolder copy(CopyPidl(pidl));  // pidl may be our own
  Clear();
  if (TcxShellFolderRef folder = TcxShellFolder::Bind(copy.Get()); folder && GetPidlSize(copy.Get()) != 0) {
    FFolderInterface = folder;
    DWORD attrs = 0;
    // A folder's attributes are known to its parent, which is asked about the last id of the list;
    // without a parent or an answer they are 0.
    TcxShellFolderRef parent = TcxShellFolder::Bind(TcxPidlHolder(GetParentPidl(copy.Get())).Get());
    FAttributes = parent && parent->GetAttributesOf(GetLastItemId(copy.Get()), 0, attrs) ? attrs : 0;
  } else {
    FFolderInterface = TcxShellFolder::Desktop();
    FAttributes = SFGAO_FILESYSTEM;
  }
  FRootPidl = copy.Release();
  FIsValid = true;
  // Must come last: the owner reads the new root from here, and the tree loads nothing unless the
  // root is already valid.
  RootUpdated();
}

String TcxCustomShellRoot::GetPath() const { return FRootPidl ? PidlToPath(FRootPidl) : String(); }

void TcxCustomShellRoot::CheckRootIfIdle() {
  // Only a root not resolved yet: resolving again tells the owner, which rebuilds its whole view (a tree
  // looking up one node would lose every node, and the list it was asked about).
  if (FUpdateDepth == 0 && !FRootPidl) CheckRoot();
}

// Runs a settings change as a transaction: if resolving the new root throws, both settings return
// to their old values, the old root is resolved again and the exception goes on to the caller.
// OnFolderChanged fires only after success.
template <class F>
void TcxCustomShellRoot::Change(F&& apply) {
  const TcxBrowseFolder oldFolder = FBrowseFolder;
  const String oldPath = FCustomPath;
  ++FUpdateDepth;
  try {
    apply();
    --FUpdateDepth;
  } catch (...) {
    // Lowered before the old root is resolved again: if that folder is gone too, an outermost
    // Change gets an invalid root from CheckRoot instead of a second exception that would hide the
    // first.
    --FUpdateDepth;
    FBrowseFolder = oldFolder;
    FCustomPath = oldPath;
    CheckRoot();
    throw;
  }
  DoFolderChanged();
}

void TcxCustomShellRoot::SetBrowseFolder(TcxBrowseFolder value) {
  Change([&] {
    if (value != FBrowseFolder) {
      FBrowseFolder = value;
      CheckRoot();
    } else if (!FRootPidl) {
      // The same value again resolves only a root that is still missing, which spares the owner a
      // rebuild.
      CheckRoot();
    }
  });
}

void TcxCustomShellRoot::SetCustomPath(const String& value) {
  Change([&] {
    // Stored whatever the browse folder is, but resolved only under bfCustomPath; otherwise a path
    // that does not exist goes unnoticed until it is used.
    FCustomPath = value;
    if (FBrowseFolder == bfCustomPath) CheckRoot();
  });
}

void TcxCustomShellRoot::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TcxCustomShellRoot*>(Source);
  if (!src) {
    inherited::Assign(Source);
    return;
  }
  // Both settings change in one step, so the root is resolved once, one event fires, and a failure
  // restores the pair together.
  Change([&] {
    FBrowseFolder = src->FBrowseFolder;
    FCustomPath = src->FCustomPath;
    CheckRoot();
  });
}

// Takes over the root of a linked control. While the flag is set DoFolderChanged stays silent, so
// two linked controls do not send the same change back and forth.
void TcxCustomShellRoot::AssignFromLinked(TcxCustomShellRoot* source) {
  if (FInLinkedAssign) return;
  FInLinkedAssign = true;
  ScopeExit linked([&] { FInLinkedAssign = false; });
  Assign(source);
}

void TcxCustomShellRoot::DoFolderChanged() {
  if (!FInLinkedAssign && OnFolderChanged) OnFolderChanged(this);
}

// ---- options and drag settings ------------------------------------------------------------------------------

RTL_PUBLISHED(TcxShellOptions) {
  prop("ContextMenus", &TcxShellOptions::ContextMenus, &TcxShellOptions::SetContextMenus).Default(true);
  prop("ShowFolders", &TcxShellOptions::ShowFolders, &TcxShellOptions::SetShowFolders).Default(true);
  prop("ShowToolTip", &TcxShellOptions::ShowToolTip, &TcxShellOptions::SetShowToolTip).Default(true);
  prop("ShowNonFolders", &TcxShellOptions::ShowNonFolders, &TcxShellOptions::SetShowNonFolders).Default(true);
  prop("ShowHidden", &TcxShellOptions::ShowHidden, &TcxShellOptions::SetShowHidden).Default(false);
  prop("TrackShellChanges", &TcxShellOptions::TrackShellChanges, &TcxShellOptions::SetTrackShellChanges)
      .Default(true);
}

TcxShellOptions::TcxShellOptions(TWinControl* AOwner) : FOwner(AOwner) {}

// The message is sent, not posted, so the owner has handled the new options by the time the setter
// returns. Without a window nothing is sent.
void TcxShellOptions::NotifyOwner() {
  if (FOwner && FOwner->HandleAllocated()) SendMessage(FOwner->Handle(), SHM_OPTIONSCHANGED, 0, 0);
}

void TcxShellOptions::SetShowFolders(bool v) {
  FShowFolders = v;
  NotifyOwner();
}

void TcxShellOptions::SetShowNonFolders(bool v) {
  FShowNonFolders = v;
  NotifyOwner();
}

void TcxShellOptions::SetShowHidden(bool v) {
  FShowHidden = v;
  NotifyOwner();
}

void TcxShellOptions::SetShowToolTip(bool v) {
  // Unlike the setters above, this one ignores an unchanged value and uses an event: the tree only
  // has to change its window styles, not read its folders again.
  if (v == FShowToolTip) return;
  FShowToolTip = v;
  if (OnShowToolTipChanged) OnShowToolTipChanged(this);
}

// The tree's producers also call this off the main thread when they look for subfolders, which is
// why the three flags are read through atomics. With folders and non-folders on and hidden off,
// the result is SHCONTF_FOLDERS | SHCONTF_NONFOLDERS.
DWORD TcxShellOptions::EnumFlags() const {
  return (FShowFolders ? SHCONTF_FOLDERS : 0) | (FShowNonFolders ? SHCONTF_NONFOLDERS : 0) |
         (FShowHidden ? SHCONTF_INCLUDEHIDDEN : 0);
}

void TcxShellOptions::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TcxShellOptions*>(Source);
  if (!src) {
    inherited::Assign(Source);
    return;
  }
  // The fields are written directly, not through their setters, so the owner reloads once at the
  // end and not once for each option.
  FContextMenus = src->FContextMenus;
  FShowFolders = src->FShowFolders.load();
  FShowHidden = src->FShowHidden.load();
  FShowNonFolders = src->FShowNonFolders.load();
  SetShowToolTip(src->FShowToolTip);
  FTrackShellChanges = src->FTrackShellChanges;
  NotifyOwner();
}

RTL_PUBLISHED(TcxDragDropSettings) {
  prop("AllowDragObjects", &TcxDragDropSettings::AllowDragObjects, &TcxDragDropSettings::SetAllowDragObjects)
      .Default(true);
  prop("DefaultDropEffect", &TcxDragDropSettings::DefaultDropEffect, &TcxDragDropSettings::SetDefaultDropEffect)
      .Default(deMove);
  prop("DropEffect", &TcxDragDropSettings::DropEffect, &TcxDragDropSettings::SetDropEffect)
      .Default(TcxDropEffectSet{deCopy, deMove, deLink});
  prop("Scroll", &TcxDragDropSettings::Scroll, &TcxDragDropSettings::SetScroll).Stored(false);
}

void TcxDragDropSettings::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TcxDragDropSettings*>(Source);
  if (!src) {
    inherited::Assign(Source);
    return;
  }
  FAllowDragObjects = src->FAllowDragObjects;
  FDefaultDropEffect = src->FDefaultDropEffect;
  FDropEffect = src->FDropEffect;
  FScroll = src->FScroll;
}

namespace {
// Indexed by TcxDropEffect, so the order must stay copy, move, link.
constexpr DWORD kEffectValues[] = {DROPEFFECT_COPY, DROPEFFECT_MOVE, DROPEFFECT_LINK};
}

DWORD TcxDragDropSettings::DefaultDropEffectValue() const { return kEffectValues[FDefaultDropEffect]; }

// The effects a drag offers to its target. A set of deCopy and deLink gives DROPEFFECT_COPY |
// DROPEFFECT_LINK; an empty set gives 0, which allows no drop.
DWORD TcxDragDropSettings::DropEffectMask() const {
  DWORD mask = 0;
  for (TcxDropEffect e : {deCopy, deMove, deLink})
    if (FDropEffect.Contains(e)) mask |= kEffectValues[e];
  return mask;
}

// Escape wins over the buttons. The drag lasts while either button is down, so the drop comes only
// once both are up.
HRESULT TcxDropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState) {
  if (escapePressed) return DRAGDROP_S_CANCEL;
  if (keyState & (MK_LBUTTON | MK_RBUTTON)) return S_OK;
  return DRAGDROP_S_DROP;
}

HRESULT TcxDropSource::GiveFeedback(DWORD) { return DRAGDROP_S_USEDEFAULTCURSORS; }

// ---- the built-in icons -------------------------------------------------------------------------------------

namespace {

// One icon drawn on a 16-unit grid, scaled to the list's size; magenta is the transparent colour.
class IconPainter {
public:
  IconPainter(std::vector<uint32_t>& strip, int stripWidth, int size, int index)
      : FStrip(strip), FWidth(stripWidth), FSize(size), FLeft(index * size) {}
  void Rect(int x0, int y0, int x1, int y1, uint32_t rgb) {  // grid units, inclusive-exclusive
    // Whole pixels for each grid unit, so the size must be a multiple of 16: 16 gives 1 and 32
    // gives 2. Nothing is clipped, and a coordinate past 16 would paint into the next icon's cell.
    // In cell 3 at size 32, grid column 2 starts at pixel 96 + 4 = 100.
    const int s = FSize / 16;
    for (int y = y0 * s; y < y1 * s; ++y)
      for (int x = x0 * s; x < x1 * s; ++x) FStrip[static_cast<size_t>(y * FWidth + FLeft + x)] = rgb;
  }
  void Frame(int x0, int y0, int x1, int y1, uint32_t fill, uint32_t edge) {
    // The fill goes over the edge colour one unit in on each side, which leaves a border one unit
    // thick.
    Rect(x0, y0, x1, y1, edge);
    Rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill);
  }

private:
  std::vector<uint32_t>& FStrip;
  int FWidth, FSize, FLeft;
};

// Must stay the same colour as the mask in MakeImages. Red and blue are equal in it, so it reads
// alike in the pixels' byte order and in a COLORREF's.
constexpr uint32_t kMagenta = 0xFF00FF;

// The icon number is also the picture's place in the strip, and so the image index that nodes use.
// A number without a case of its own gets the plain page.
void PaintIcon(IconPainter& p, int icon) {
  auto page = [&] {
    p.Frame(3, 1, 13, 15, 0xFFFFFF, 0x606060);
    // Cuts the page's top right corner back to transparent; the next two strokes draw the fold
    // along the cut, so they must come after it.
    p.Rect(10, 1, 13, 4, kMagenta);
    p.Rect(10, 1, 11, 4, 0x606060);
    p.Rect(10, 3, 13, 4, 0x606060);
  };
  switch (icon) {
    case cxsiFolder:
      p.Frame(1, 3, 7, 6, 0xE8C040, 0x906010);
      p.Frame(1, 5, 15, 14, 0xF0D060, 0x906010);
      break;
    case cxsiFolderOpen:
      p.Frame(1, 3, 7, 6, 0xE8C040, 0x906010);
      p.Frame(1, 5, 14, 14, 0xD8B040, 0x906010);
      p.Frame(3, 8, 16, 14, 0xF8E080, 0x906010);
      break;
    case cxsiText:
      page();
      for (int y = 5; y < 13; y += 2) p.Rect(5, y, 11, y + 1, 0x4060A0);
      break;
    case cxsiImage:
      page();
      p.Rect(5, 6, 11, 10, 0x60A0E0);
      p.Rect(5, 10, 11, 13, 0x40A040);
      break;
    case cxsiArchive:
      page();
      p.Rect(7, 1, 9, 15, 0x8B5A2B);
      break;
    case cxsiExecutable:
      p.Frame(1, 3, 15, 13, 0xE0E0E0, 0x404040);
      p.Rect(2, 4, 14, 6, 0x2050C0);
      break;
    case cxsiDatabase:
      p.Frame(3, 2, 13, 14, 0xA0B8D8, 0x304870);
      p.Rect(4, 5, 12, 6, 0x304870);
      p.Rect(4, 9, 12, 10, 0x304870);
      break;
    case cxsiBrokenLink:
      page();
      // Draws two diagonals that cross: the first step fills columns 5 and 10 of row 6, the last
      // columns 10 and 5 of row 11.
      for (int k = 0; k < 6; ++k) {
        p.Rect(5 + k, 6 + k, 6 + k, 7 + k, 0xD02020);
        p.Rect(10 - k, 6 + k, 11 - k, 7 + k, 0xD02020);
      }
      break;
    case cxsiDrive:
      p.Frame(1, 5, 15, 12, 0xC8C8C8, 0x404040);
      p.Rect(11, 9, 13, 10, 0x20C020);
      break;
    // The overlays lie on the bottom left of the icon's picture, which starts two to three units in:
    // never on the cell's edge (where the list's border may be).
    case cxsiCount:  // the share overlay: a blue hand
      p.Rect(2, 11, 8, 16, 0x2050C0);
      break;
    case cxsiCount + 1:  // the link overlay: an arrow in a white box
      p.Frame(2, 9, 9, 16, 0xFFFFFF, 0x000000);
      p.Rect(4, 11, 7, 12, 0x000000);
      p.Rect(6, 11, 7, 14, 0x000000);
      p.Rect(4, 13, 5, 14, 0x000000);
      break;
    default:
      page();
      break;
  }
}

HIMAGELIST MakeImages(int size) {
  const int count = cxsiCount + 2;
  // Starts all magenta, so whatever PaintIcon leaves untouched becomes transparent.
  std::vector<uint32_t> strip(static_cast<size_t>(size * count * size), kMagenta);
  for (int i = 0; i < count; ++i) {
    IconPainter p(strip, size * count, size, i);
    PaintIcon(p, i);
  }
  HBITMAP bmp = CreateBitmap(size * count, size, 1, 32, strip.data());
  HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, count, 4);
  // The list cuts the strip into cells of its own width, so one call adds all the pictures in
  // order. It keeps copies, and the bitmap can be deleted right after.
  ImageList_AddMasked(list, bmp, RGB(255, 0, 255));
  DeleteObject(bmp);
  // The last two pictures are registered as overlays, which are then chosen by overlay number and
  // not by image index.
  ImageList_SetOverlayImage(list, cxsiCount, cxShellOverlayShare);
  ImageList_SetOverlayImage(list, cxsiCount + 1, cxShellOverlayLink);
  return list;
}

}  // namespace

// Made on first use and kept in the unit's state, which destroys the list at the end, so callers
// must not. Returns null when there is no state. No lock is taken, so first calls must not overlap
// on two threads.
HIMAGELIST cxShellSmallImages() {
  auto* s = cx_shell_detail::ShellState();
  if (!s) return nullptr;
  if (!s->SmallImages) s->SmallImages = MakeImages(16);
  return s->SmallImages;
}

HIMAGELIST cxShellLargeImages() {
  auto* s = cx_shell_detail::ShellState();
  if (!s) return nullptr;
  if (!s->LargeImages) s->LargeImages = MakeImages(32);
  return s->LargeImages;
}

// ---- the unit ---------------------------------------------------------------------------------------------------

namespace cx_shell_detail {

namespace {
TUnitState<TcxShellUnitState> gShellState;
}

TcxShellUnitState::~TcxShellUnitState() {
  FWatcher.reset();  // joins the watcher's thread
  if (SmallImages) ImageList_Destroy(SmallImages);
  if (LargeImages) ImageList_Destroy(LargeImages);
}

// The lock makes threads that ask at the same moment share a single watcher. The reference holds
// until the state is destroyed.
TcxShellWatcher& TcxShellUnitState::Watcher() {
  std::lock_guard<std::mutex> lock(FWatcherMutex);
  if (!FWatcher) FWatcher = std::make_unique<TcxShellWatcher>();
  return *FWatcher;
}

TcxShellUnitState* ShellState() { return gShellState.Get(); }

}  // namespace cx_shell_detail

// Needs the unit's state to exist, as there is no null result here: call it only between the
// unit's start and finish.
std::mutex& cxShellSortMutex() { return cx_shell_detail::ShellState()->SortMutex; }

// Being constinit, the record is ready before any dynamic initialisation runs; the state itself
// lives only from the first lambda to the second.
constinit const TUnit cxShellCommonUnit{
    "cxShellCommon", {&FormsUnit}, [] { cx_shell_detail::gShellState.Create(); },
    [] { cx_shell_detail::gShellState.Free(); }};

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomShellRoot)
RTL_DEFINE_CLASS(TcxShellOptions)
RTL_DEFINE_CLASS(TcxDragDropSettings)

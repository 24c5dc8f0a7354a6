#pragma once
// The common ground of the shell browsing controls: item identifier lists (PIDLs), the folder object the
// controls enumerate, one item's record with its attributes, icons and detail texts, the detail columns,
// change tracking, the root of a control's view, its options and its drag settings.
//
// The "shell namespace" here is the file system. The desktop is the empty list and stands for "/"; each
// item of a list is one path component: a 16-bit byte count (counting itself) followed by the component's
// bytes exactly as the file system has them (any bytes but "/" and NUL, so a name that is not UTF-8 keeps
// every byte). Lists are allocated with CoTaskMemAlloc and freed with FreePidl. Special folders map to the
// XDG user directories.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "forms/Controls.h"
#include "rtl/Classes.h"
#include "rtl/Events.h"
#include "rtl/StringLists.h"
#include "rtl/SysUtils.h"
#include "rtl/UITypes.h"
#include "rtl/Units.h"
#include "winapi/DragDrop.h"
#include "winapi/ShlObj.h"
#include "winapi/Windows.h"

// ---- item identifier lists ---------------------------------------------------------------------------------

// The most items a list may hold: a path of PATH_MAX bytes has at most this many components.
inline constexpr int32_t cxMaxPidlItems = 2048;

LPITEMIDLIST GetNextItemId(LPCITEMIDLIST pidl);
uint32_t GetPidlSize(LPCITEMIDLIST pidl);
// -1 when no terminator is met within cxMaxPidlItems items.
int32_t GetPidlItemCount(LPCITEMIDLIST pidl);
LPITEMIDLIST GetLastItemId(LPCITEMIDLIST pidl);
LPITEMIDLIST CopyPidl(LPCITEMIDLIST pidl);
LPITEMIDLIST CopyFirstItemId(LPCITEMIDLIST pidl);
LPITEMIDLIST GetParentPidl(LPCITEMIDLIST pidl);
LPITEMIDLIST CreateEmptyPidl();
LPITEMIDLIST ConcatPidls(LPCITEMIDLIST a, LPCITEMIDLIST b);
bool IsSamePidl(LPCITEMIDLIST a, LPCITEMIDLIST b);
bool IsParentPidl(LPCITEMIDLIST parent, LPCITEMIDLIST child);
void FreePidl(LPITEMIDLIST pidl);
// The path of an absolute list ("/" for the desktop), of any length; empty for nil.
std::string PidlToPath(LPCITEMIDLIST pidl);
// The absolute list of an absolute path (repeated and trailing separators ignored); nil for a relative
// path or a component too long for one item.
LPITEMIDLIST PathToPidl(const std::string& path);
// A one-item list of a file name (nil for an empty name, one holding "/" or NUL, "." or "..").
LPITEMIDLIST CreateItemPidl(const std::string& name);
// The bytes of a single item's name (the first item of the list).
std::string PidlItemName(LPCITEMIDLIST pidl);

// Reads a list received as bytes (a message, a stream): checks that every count lies within the bytes,
// that no item is empty or holds a separator, that the terminator comes within cxMaxPidlItems items, and
// returns a new list; raises EcxShellError for damaged bytes.
LPITEMIDLIST ReadPidl(const void* data, size_t size);
// The bytes of a list including its terminator (empty for nil).
std::string PidlBytes(LPCITEMIDLIST pidl);

class EcxShellError : public Exception {
  RTL_CLASS(EcxShellError, Exception)
public:
  using Exception::Exception;
};

// Owns one list; frees it on every path.
class TcxPidlHolder {
public:
  explicit TcxPidlHolder(LPITEMIDLIST pidl = nullptr) : FPidl(pidl) {}
  ~TcxPidlHolder() { FreePidl(FPidl); }
  TcxPidlHolder(const TcxPidlHolder&) = delete;
  TcxPidlHolder& operator=(const TcxPidlHolder&) = delete;
  TcxPidlHolder(TcxPidlHolder&& other) noexcept : FPidl(other.Release()) {}
  TcxPidlHolder& operator=(TcxPidlHolder&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  LPITEMIDLIST Get() const { return FPidl; }
  LPITEMIDLIST Release() {
    LPITEMIDLIST p = FPidl;
    FPidl = nullptr;
    return p;
  }
  void Reset(LPITEMIDLIST pidl = nullptr) {
    if (pidl != FPidl) FreePidl(FPidl);
    FPidl = pidl;
  }

private:
  LPITEMIDLIST FPidl;
};

// A file name as text: the runtime's FileNameText (rtl/Files.h), the one text the program shows for a name
// anywhere: UTF-8 names as they are, any other byte and a control character as "\x" and two hexadecimal
// digits (the views keep the bytes, and a name typed in that text reads back to them).
String cxShellNameToText(const std::string& bytes);

// ---- the folder object ------------------------------------------------------------------------------------

class TcxShellFolder;
using TcxShellFolderRef = std::shared_ptr<TcxShellFolder>;

// Walks a folder's entries one at a time (a folder of 100,000 entries is never held twice).
class TcxShellEnumerator {
public:
  TcxShellEnumerator(void* dir, DWORD flags, std::string path);
  ~TcxShellEnumerator();
  TcxShellEnumerator(const TcxShellEnumerator&) = delete;
  TcxShellEnumerator& operator=(const TcxShellEnumerator&) = delete;
  // The next entry as a new one-item list, nil at the end.
  LPITEMIDLIST Next();
  // Whether the entry Next gave last is a folder (a link to one counts).
  bool LastIsFolder() const { return FLastFolder; }

private:
  void* FDir;
  DWORD FFlags;
  std::string FPath;
  bool FLastFolder = false;
};

// One folder of the namespace, by its absolute list; shared by the controls that show it.
class TcxShellFolder {
public:
  // The desktop ("/").
  static TcxShellFolderRef Desktop();
  // The folder of an absolute list; nil when the path is not a folder (a link to a folder is one).
  static TcxShellFolderRef Bind(LPCITEMIDLIST absPidl);

  LPCITEMIDLIST AbsPidl() const { return FPidl.Get(); }
  const std::string& Path() const { return FPath; }
  // The path of an item of this folder.
  std::string ItemPath(LPCITEMIDLIST itemPidl) const;

  // Nil when the folder cannot be read (no permission, gone).
  std::unique_ptr<TcxShellEnumerator> EnumObjects(DWORD flags) const;
  // The SFGAO_ bits of the item among those of mask; false when the item is gone.
  bool GetAttributesOf(LPCITEMIDLIST itemPidl, DWORD mask, DWORD& attributes) const;
  // SHGDN_INFOLDER: the name as text; SHGDN_FORPARSING: the item's full path (bytes as they are).
  String GetDisplayNameOf(LPCITEMIDLIST itemPidl, DWORD flags) const;
  // Order of two items: their sort keys, then the names byte by byte; 0 only for equal bytes.
  int32_t CompareIDs(LPCITEMIDLIST a, LPCITEMIDLIST b) const;
  // A name as text, upper-cased: compared byte by byte, keys order names ignoring case.
  static std::string SortKey(const std::string& name);
  // Renames the item to newName, given as the views show names (cxShellNameToText, read back to bytes),
  // never replacing an entry of the new name (cxShellRenameNoReplace); the new one-item list in newPidl.
  // False when refused.
  bool SetNameOf(LPCITEMIDLIST itemPidl, const std::string& newName, LPITEMIDLIST* newPidl) const;
  // The child folder for an item of this folder; nil when it is not a folder.
  TcxShellFolderRef BindToObject(LPCITEMIDLIST itemPidl) const;

  explicit TcxShellFolder(LPITEMIDLIST absPidl);  // takes the list

private:
  TcxPidlHolder FPidl;
  std::string FPath;
};

// A folder given as a path: HasSubFolders and details ask the file system directly.
bool HasSubFolders(const TcxShellFolder* folder, LPCITEMIDLIST fullPidl, DWORD enumFlags);
String GetDisplayName(const TcxShellFolder* folder, LPCITEMIDLIST pidl);

// ---- icons and type names -----------------------------------------------------------------------------------

// The built-in icon set: an index into cxShellSmallImages() / cxShellLargeImages().
enum TcxShellIcon : int32_t {
  cxsiFile,
  cxsiFolder,
  cxsiFolderOpen,
  cxsiText,
  cxsiImage,
  cxsiArchive,
  cxsiExecutable,
  cxsiDatabase,
  cxsiBrokenLink,
  cxsiDrive,
  cxsiCount
};
// The overlay images (drawn as state overlays 1 and 2): the share hand and the link arrow.
inline constexpr int32_t cxShellOverlayShare = 1;
inline constexpr int32_t cxShellOverlayLink = 2;

// The icon of a file by its name (folders take cxsiFolder / cxsiFolderOpen).
TcxShellIcon cxShellFileIcon(const std::string& name, bool executable);
// The type name of an item: "File Folder" for folders, else by its extension.
String cxShellTypeName(const std::string& name, bool isFolder);
// The image lists of the built-in set (16 and 32 pixels), made at unit start.
HIMAGELIST cxShellSmallImages();
HIMAGELIST cxShellLargeImages();

// The size detail: the byte size in kilobytes rounded up, through the mask "!### ### ### KB;0;*".
String cxShellSizeText(uint64_t size);
// The same size in the program's own texts (a transfer's progress, an item's info tip): the kilobytes
// grouped by three and the program's unit, "4 096 КБ".
String cxShellKilobytesText(uint64_t size);

// ---- one item -----------------------------------------------------------------------------------------------

class TcxShellDetails;

class TcxShellItemInfo {
public:
  TcxShellItemInfo(const TcxShellFolder* folder, bool placeholder, LPCITEMIDLIST pidl, LPCITEMIDLIST parentPidl);
  ~TcxShellItemInfo();
  TcxShellItemInfo(const TcxShellItemInfo&) = delete;
  TcxShellItemInfo& operator=(const TcxShellItemInfo&) = delete;

  void InitBasic(const TcxShellFolder* folder, LPCITEMIDLIST pidl);
  void FetchInfo(const TcxShellFolder* folder, LPCITEMIDLIST parentPidl);
  void UpdateHasChildren(const TcxShellFolder* folder, DWORD enumFlags);
  void SetPidl(const TcxShellFolder* folder, LPCITEMIDLIST parentPidl, LPCITEMIDLIST newPidl);
  void FillDetails(HWND wnd, const TcxShellFolder* folder, const TcxShellDetails* details);
  // The overlay: 1 for a link, 0 for a share, else -1.
  int32_t OverlayIndex() const;

  // The fields a fetch fills are atomic: the item-info thread writes them while the main thread paints.
  std::atomic<bool> CanRename{false};
  TStringList* Details = nullptr;
  std::atomic<bool> HasChildren{false};
  std::atomic<int32_t> IconIndex{0};
  bool Initialized = false;
  std::atomic<bool> IsDropTarget{false};
  std::atomic<bool> IsFileSystem{false};
  bool IsFolder = false;
  std::atomic<bool> IsHidden{false};
  std::atomic<bool> IsLink{false};
  std::atomic<bool> IsRemovable{false};
  std::atomic<bool> IsShare{false};
  LPITEMIDLIST FullPidl = nullptr;
  String DisplayName;
  std::atomic<int32_t> OpenIconIndex{0};
  LPITEMIDLIST ItemPidl = nullptr;
  std::atomic<bool> InfoFetched{false};
  // Details holds the texts FillDetails made; until then (and while it runs) nobody else reads Details.
  std::atomic<bool> DetailsReady{false};
  // Read and set as one step by whichever thread fetches first.
  bool TryStartFetching();
  void EndFetching();
  bool Fetching() const;

private:
  std::atomic<bool> FFetching{false};
};

// ---- detail columns -----------------------------------------------------------------------------------------

struct TcxDetailItem {
  String Text;
  int32_t Width = 0;
  TAlignment Alignment = taLeftJustify;
  int32_t ID = 0;
};

class TcxShellDetails {
public:
  TcxDetailItem& Add();
  void Clear() { FItems.clear(); }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  const TcxDetailItem& Items(int32_t i) const { return FItems.at(static_cast<size_t>(i)); }
  void Load(int32_t charWidth, const TcxShellFolder* folder, bool isFileSystem);

private:
  std::vector<TcxDetailItem> FItems;
};

// ---- change tracking ------------------------------------------------------------------------------------------

// A folder watched for changes: a message (WParam and LParam 0) is posted to the window once for each batch
// of changes in it (entries made, removed, renamed, changed).
struct TcxShellChangeNotification {
  int32_t ID = 0;
  LPITEMIDLIST WatchedPidl = nullptr;
};
void RegisterChangeNotification(LPCITEMIDLIST pidl, HWND wnd, UINT message, TcxShellChangeNotification& reg);
void UnregisterChangeNotification(TcxShellChangeNotification& reg);

// ---- roots -----------------------------------------------------------------------------------------------------

enum TcxBrowseFolder : uint8_t {
  bfCustomPath,
  bfAltStartup,
  bfBitBucket,
  bfCommonDesktopDirectory,
  bfCommonDocuments,
  bfCommonFavorites,
  bfCommonPrograms,
  bfCommonStartMenu,
  bfCommonStartup,
  bfCommonTemplates,
  bfControls,
  bfDesktop,
  bfDesktopDirectory,
  bfDrives,
  bfFavorites,
  bfFonts,
  bfHistory,
  bfMyMusic,
  bfMyPictures,
  bfNetHood,
  bfProfile,
  bfProgramFiles,
  bfPrograms,
  bfRecent,
  bfStartMenu,
  bfStartUp,
  bfTemplates,
  bfPrinters
};
RTL_ENUM(TcxBrowseFolder, bfCustomPath, bfAltStartup, bfBitBucket, bfCommonDesktopDirectory, bfCommonDocuments,
         bfCommonFavorites, bfCommonPrograms, bfCommonStartMenu, bfCommonStartup, bfCommonTemplates, bfControls,
         bfDesktop, bfDesktopDirectory, bfDrives, bfFavorites, bfFonts, bfHistory, bfMyMusic, bfMyPictures, bfNetHood,
         bfProfile, bfProgramFiles, bfPrograms, bfRecent, bfStartMenu, bfStartUp, bfTemplates, bfPrinters)

// The platform's number of a special folder (CSIDL) for each value; -1 for bfCustomPath.
int32_t cxBrowseFolderCSIDL(TcxBrowseFolder value);
// The folder of a CSIDL on this system: XDG user directories, the file system root for the desktop and the
// drives; empty when the system has no such folder.
std::string cxSpecialFolderPath(int32_t csidl);
// Reads the XDG user-directories file text ("XDG_MUSIC_DIR=\"$HOME/Music\"" lines) for the one key asked;
// empty when absent. Lines are bounded; damaged text gives an empty answer or raises EcxShellError.
std::string cxReadUserDirsEntry(const std::string& text, const std::string& key, const std::string& home);

class TcxCustomShellRoot : public TPersistent {
  RTL_CLASS(TcxCustomShellRoot, TPersistent)
  RTL_PUBLISHED_DECL
public:
  TcxCustomShellRoot(TPersistent* AOwner, HWND AParentWindow);
  ~TcxCustomShellRoot() override;

  void Assign(TPersistent* Source) override;
  virtual void CheckRoot();
  virtual void RootUpdated() = 0;

  TcxBrowseFolder BrowseFolder() const { return FBrowseFolder; }
  void SetBrowseFolder(TcxBrowseFolder value);
  const String& CustomPath() const { return FCustomPath; }
  void SetCustomPath(const String& value);

  LPCITEMIDLIST RootPidl() const { return FRootPidl; }
  const TcxShellFolderRef& FolderInterface() const { return FFolderInterface; }
  bool IsValid() const { return FIsValid; }
  DWORD Attributes() const { return FAttributes; }
  TPersistent* Owner() const { return FOwner; }
  String GetPath() const;
  void CheckRootIfIdle();
  void SetRootPidl(LPCITEMIDLIST pidl);
  void AssignFromLinked(TcxCustomShellRoot* source);
  void DoFolderChanged();

  TNotifyEvent OnFolderChanged;

private:
  template <class F>
  void Change(F&& apply);
  void Clear();

  DWORD FAttributes = 0;
  TcxBrowseFolder FBrowseFolder = bfDesktop;
  String FCustomPath;
  bool FUpdating = false;
  TPersistent* FOwner;
  HWND FParentWindow;
  LPITEMIDLIST FRootPidl = nullptr;
  int32_t FUpdateDepth = 0;
  TcxShellFolderRef FFolderInterface;
  bool FInLinkedAssign = false;
  bool FIsValid = false;
};

// ---- options and drag settings ----------------------------------------------------------------------------

inline constexpr UINT SHM_ITEMCOUNT = 0xB13B;
inline constexpr UINT SHM_ITEMUPDATED = 0xB13C;
inline constexpr UINT SHM_ITEMREMOVED = 0xB13E;
inline constexpr UINT SHM_ITEMADDED = 0xB13F;
inline constexpr UINT SHM_OPTIONSCHANGED = 0xB140;
inline constexpr UINT SHM_REFRESHFOLDER = 0xB141;
inline constexpr UINT SHM_NAVIGATE = 0xB142;
inline constexpr UINT SHM_SYNCROOT = 0xB143;
inline constexpr UINT SHM_REBUILDTREE = 0xB144;
inline constexpr UINT SHM_SELECTPIDL = 0xB145;

class TcxShellOptions : public TPersistent {
  RTL_CLASS(TcxShellOptions, TPersistent)
  RTL_PUBLISHED_DECL
public:
  using VirtualCtorArg = TWinControl*;
  explicit TcxShellOptions(TWinControl* AOwner);
  void Assign(TPersistent* Source) override;

  bool ContextMenus() const { return FContextMenus; }
  void SetContextMenus(bool v) { FContextMenus = v; }
  bool ShowFolders() const { return FShowFolders; }
  void SetShowFolders(bool v);
  bool ShowToolTip() const { return FShowToolTip; }
  void SetShowToolTip(bool v);
  bool ShowNonFolders() const { return FShowNonFolders; }
  void SetShowNonFolders(bool v);
  bool ShowHidden() const { return FShowHidden; }
  void SetShowHidden(bool v);
  bool TrackShellChanges() const { return FTrackShellChanges; }
  void SetTrackShellChanges(bool v) { FTrackShellChanges = v; }
  TWinControl* Owner() const { return FOwner; }
  DWORD EnumFlags() const;

  TNotifyEvent OnShowToolTipChanged;

protected:
  void NotifyOwner();

private:
  bool FContextMenus = true;
  TWinControl* FOwner;
  // What to list is read by the item-info thread too (EnumFlags) while the main thread may change it.
  std::atomic<bool> FShowFolders{true};
  bool FShowToolTip = true;
  std::atomic<bool> FShowNonFolders{true};
  std::atomic<bool> FShowHidden{false};
  bool FTrackShellChanges = true;
};

enum TcxDropEffect : uint8_t { deCopy, deMove, deLink };
RTL_ENUM(TcxDropEffect, deCopy, deMove, deLink)
using TcxDropEffectSet = Set<TcxDropEffect>;

class TcxDragDropSettings : public TPersistent {
  RTL_CLASS(TcxDragDropSettings, TPersistent)
  RTL_PUBLISHED_DECL
public:
  TcxDragDropSettings() = default;
  void Assign(TPersistent* Source) override;
  bool AllowDragObjects() const { return FAllowDragObjects; }
  void SetAllowDragObjects(bool v) { FAllowDragObjects = v; }
  TcxDropEffect DefaultDropEffect() const { return FDefaultDropEffect; }
  void SetDefaultDropEffect(TcxDropEffect v) { FDefaultDropEffect = v; }
  TcxDropEffectSet DropEffect() const { return FDropEffect; }
  void SetDropEffect(TcxDropEffectSet v) { FDropEffect = v; }
  // Whether a drag over the view scrolls it when it comes near its top or bottom edge.
  bool Scroll() const { return FScroll; }
  void SetScroll(bool v) { FScroll = v; }
  DWORD DefaultDropEffectValue() const;
  DWORD DropEffectMask() const;

private:
  bool FAllowDragObjects = true;
  TcxDropEffect FDefaultDropEffect = deMove;
  TcxDropEffectSet FDropEffect{deCopy, deMove, deLink};
  bool FScroll = false;
};

// The drop source of a drag the controls start: its answers to the drag loop.
class TcxDropSource : public IDropSource {
public:
  explicit TcxDropSource(TWinControl* AOwner) : FOwner(AOwner) {}
  HRESULT QueryContinueDrag(BOOL escapePressed, DWORD keyState) override;
  HRESULT GiveFeedback(DWORD effect) override;
  TWinControl* Owner() const { return FOwner; }

private:
  TWinControl* FOwner;
};

// ---- what the controls do to files -------------------------------------------------------------------------------

// The texts the shell controls show.
inline constexpr char cxSNewFolderName[] = "Новая папка";
inline constexpr char cxSCannotOpen[] = "Не удалось открыть \"%s\": %s";
inline constexpr char cxSNoDesktopOpener[] = "не найдена программа xdg-open (пакет xdg-utils)";
inline constexpr char cxSCannotTrash[] = "Не удалось переместить в корзину: %s";
inline constexpr char cxSCannotDrop[] = "Не удалось перенести файлы: %s";
inline constexpr char cxSCannotMakeFolder[] = "Не удалось создать папку: %s";
inline constexpr char cxSMenuOpen[] = "&Открыть";
inline constexpr char cxSMenuCopy[] = "&Копировать";
inline constexpr char cxSMenuRename[] = "Переи&меновать";
inline constexpr char cxSMenuTrash[] = "&Удалить в корзину";
inline constexpr char cxSMenuNewFolder[] = "Создать &папку";
// The menu of a drop with the right button, and the window of a transfer that takes its time.
inline constexpr char cxSDropMenuMove[] = "&Переместить сюда";
inline constexpr char cxSDropMenuCopy[] = "&Копировать сюда";
inline constexpr char cxSDropMenuLink[] = "&Создать ссылку здесь";
inline constexpr char cxSDropMenuCancel[] = "&Отмена";
inline constexpr char cxSTransferCopying[] = "Копирование файлов";
inline constexpr char cxSTransferMoving[] = "Перемещение файлов";
inline constexpr char cxSTransferDone[] = "Скопировано %s из %s";
inline constexpr char cxSKilobytes[] = "КБ";
inline constexpr char cxSTransferCancel[] = "Отмена";
// The info tip of an item.
inline constexpr char cxSInfoTipType[] = "Тип: ";
inline constexpr char cxSInfoTipSize[] = "Размер: ";
inline constexpr char cxSInfoTipModified[] = "Дата изменения: ";

// rename(2) that never replaces what the target names (renameat2 with RENAME_NOREPLACE): false with errno
// EEXIST when the name is taken. Only a file system that does not know the flag (EINVAL) gets the plain
// rename after a check that the name is free.
bool cxShellRenameNoReplace(const std::string& from, const std::string& to);

// What a transfer has done so far and the user's wish to stop it, shared between the thread that
// transfers and the one that shows it.
struct TcxShellTransferProgress {
  std::atomic<uint64_t> Total{0};  // bytes to copy, as far as known yet (a move that renames copies none)
  std::atomic<uint64_t> Done{0};   // bytes copied
  std::atomic<bool> Cancel{false};
  // Posted WM_NULL (at most every tenth of a second) while the transfer goes on; 0: nobody listens.
  std::atomic<DWORD> NotifyThread{0};
};

// Moves, copies or links (DROPEFFECT_MOVE, _COPY, _LINK) the files and folders into the folder. Each path
// is taken as it names an item: repeated and trailing "/" and "." parts are dropped first. A name already
// taken there gets a free one ("name (2).ext"), and one taken by somebody else between that choice and the
// copy gets the next: nothing is ever overwritten. A move within one file system renames; to another it
// copies the whole and then removes, of the original, exactly what it copied (an entry changed or added
// meanwhile stays). A copy that fails or is cancelled half way removes what it made itself and nothing
// else; the original of a move stays whole. Links are copied as links, never followed; a folder never goes
// into itself. Moving an item into the folder it is in does nothing. With a progress, the bytes copied are
// counted there and a cancel stops at the next block (the items not reached are left alone). False with
// one line of reasons per item that failed (the others are done); a cancel is no reason.
bool cxShellTransferFiles(const std::vector<std::string>& paths, const std::string& folder, DWORD effect,
                          std::string& error, TcxShellTransferProgress* progress = nullptr);
// The same on a thread of its own: meanwhile this (the GUI) thread handles its messages, and a transfer that
// takes longer than a moment shows its progress in a window with a button that cancels it. Only one runs
// at a time (false with EBUSY's reason while another does). cancelled: the user stopped it.
bool cxShellTransferInBackground(const std::vector<std::string>& paths, const std::string& folder, DWORD effect,
                                 std::string& error, bool& cancelled);
// Whether a transfer runs in the background now (the views take no drop meanwhile).
bool cxShellTransferRunning();
// Moves the item to the trash in the freedesktop.org trash layout: the home trash ($XDG_DATA_HOME/Trash,
// else ~/.local/share/Trash) for items on its file system, else the trash of the item's file system's top
// directory ($top/.Trash/$uid when $top/.Trash is a sticky folder, else $top/.Trash-$uid). The record
// info/<entry>.trashinfo (Path= percent-encoded, DeletionDate= local time) is made first, then the item is
// renamed into files/<entry>; the entry is the item's name, shortened when the record's name would be too
// long (Path= keeps the real one); a folder's size is noted in the trash's directorysizes. A link is
// moved, never followed, and no trash folder may be a link. Never unlinks: false with the reason when the
// item cannot be trashed.
bool cxShellMoveToTrash(const std::string& path, std::string& error);
// The item (an absolute path whose folder has no links) into the trash of the top directory top.
bool cxShellMoveToTopDirTrash(const std::string& item, const std::string& top, std::string& error);
std::string cxShellHomeTrash();
// Makes a new folder ("Новая папка", else "Новая папка (2)"...) in the folder: its name, or empty with the
// reason.
std::string cxShellNewFolder(const std::string& folder, std::string& error);
// The files on the clipboard: as "text/uri-list" and as text (one path a line).
void cxShellCopyToClipboard(const std::vector<std::string>& paths);

// The verbs of the context menu the controls show for their items (the platform's popup menu): Open (the
// default), Copy (the items' file URIs on the clipboard), Rename (the control's label edit), Move to
// Trash, and New Folder (in the folder the items are in).
enum TcxShellVerb : uint8_t { svNone, svOpen, svCopy, svRename, svTrash, svNewFolder };
// Shows the menu at the screen point for the items of the folder (none: the folder's own menu, New Folder
// alone) and answers the verb chosen, svNone when dismissed. The menu runs a loop of its own: the caller
// holds no lock across it. Rename is offered for one item that can be renamed; Move to Trash and New
// Folder where the folder can be written.
TcxShellVerb ShowShellContextMenu(HWND ownerWnd, const TcxShellFolder* folder, const std::vector<LPITEMIDLIST>& pidls,
                                  POINT screenPoint, bool canRename);
// Runs the file verbs Open (each file with the desktop's handler), Copy and Move to Trash on the items
// (absolute paths); raises EcxShellError with the reason when one of them failed (the others are done).
void cxShellRunFileVerb(TcxShellVerb verb, const std::vector<std::string>& paths);

// The effect a drop of files on a folder performs: the keys' (Ctrl copy, Ctrl+Shift link, Shift move),
// else the settings' default, among those the settings and the source allow (the first allowed of default,
// move, copy, link when the wanted one is not); DROPEFFECT_NONE when none is.
DWORD cxShellDropEffect(const TcxDragDropSettings* settings, DWORD keyState, DWORD allowed);

// The drop target of a shell view: files dropped on the folder under the pointer go there (moved, copied
// or linked by the keys and the settings; a drag with the right button asks on the drop which of the
// effects allowed, as the desktop's file managers do), on a thread of their own with the progress shown
// when it takes its time. The view answers where that folder is.
class TcxShellViewDropTarget : public IDropTarget {
public:
  // The folder (an absolute path) under the screen point that takes drops, the view highlighting what
  // stands for it; false when nothing there takes them.
  std::function<bool(POINT, std::string&)> FolderAt;
  std::function<void()> ClearHighlight;
  // With Settings->Scroll: a drag near the view's top or bottom edge scrolls it a line that way.
  std::function<void(POINT)> ScrollNear;
  // After the files went into the folder.
  std::function<void(const std::string&)> Dropped;
  TcxDragDropSettings* Settings = nullptr;

  HRESULT DragEnter(IDataObject* data, DWORD keyState, POINT pt, DWORD* effect) override;
  HRESULT DragOver(DWORD keyState, POINT pt, DWORD* effect) override;
  HRESULT DragLeave() override;
  HRESULT Drop(IDataObject* data, DWORD keyState, POINT pt, DWORD* effect) override;
  // A drag is over the view.
  bool Active() const { return FData != nullptr; }

private:
  DWORD Decide(POINT pt, DWORD keyState, DWORD allowed);
  IDataObject* FData = nullptr;
  std::vector<std::string> FDragged;  // known while the data's bytes are at hand (drags of this program)
  std::string FFolder;
  DWORD FKeys = 0;                  // of the last step: the drop itself comes with the button up
  DWORD FMask = DROPEFFECT_NONE;    // the effects the folder under the pointer takes
};

// Scrolls the view a line up or down when the screen point lies within `line` pixels of the top of its
// rows (`top` pixels down the client) or of its bottom edge (a drag that wants to reach what is out of view).
void cxShellScrollNearEdge(TWinControl* view, POINT screen, int line, int top = 0);

// Opens a file with the desktop's handler; false with the reason when it could not be started.
using TcxShellExecuteHandler = bool (*)(const std::string& path, String& error);
// The handler cxShellExecute uses (xdg-open, started and reaped aside, unless replaced); returns the
// previous one.
TcxShellExecuteHandler cxSetShellExecuteHandler(TcxShellExecuteHandler handler);
// Starts the handler on the file without waiting for it; raises EcxShellError ("Не удалось открыть ...")
// when it could not be started (a missing xdg-open says so).
void cxShellExecute(const std::string& path);

// ---- the unit ---------------------------------------------------------------------------------------------------

extern const TUnit cxShellCommonUnit;
// The mutex every sort of items runs under (the comparison reads one shared folder).
std::mutex& cxShellSortMutex();

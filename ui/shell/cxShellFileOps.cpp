// What the shell controls do to files on the user's behalf: drops (move, copy, link), the trash, new
// folders, the clipboard's list of files, opening with the desktop's handler. Nothing here overwrites or
// unlinks a file the user did not ask to lose.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include "forms/Forms.h"
#include "forms/Menus.h"
#include "rtl/Processes.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "ui/shell/cxShellCommon.h"
#include "winapi/DragDrop.h"

namespace {

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string Reason(const std::string& what, int error) { return what + ": " + std::strerror(error); }

// The name for a file in folder that nobody has yet: the name itself, else "stem (2).ext", "stem (3).ext"...
bool FreeName(const std::string& folder, const std::string& name, std::string& out) {
  struct stat st {};
  if (lstat(Join(folder, name).c_str(), &st) != 0 && errno == ENOENT) {
    out = name;
    return true;
  }
  const size_t dot = name.find_last_of('.');
  const bool ext = dot != std::string::npos && dot > 0;
  const std::string stem = ext ? name.substr(0, dot) : name, tail = ext ? name.substr(dot) : std::string();
  for (int n = 2; n < 10000; ++n) {
    const std::string candidate = stem + " (" + std::to_string(n) + ")" + tail;
    if (lstat(Join(folder, candidate).c_str(), &st) != 0 && errno == ENOENT) {
      out = candidate;
      return true;
    }
  }
  return false;
}

// rename(2) that never replaces what the target names.
bool RenameNoReplace(const std::string& from, const std::string& to) {
  return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

bool CopyTree(const std::string& from, const std::string& to, std::string& error);

bool CopyRegular(const std::string& from, const std::string& to, const struct stat& st, std::string& error) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) {
    error = Reason(from, errno);
    return false;
  }
  ScopeExit closeIn([&] { close(in); });
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (out < 0) {
    error = Reason(to, errno);
    return false;
  }
  bool ok = true;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = Reason(from, errno);
      ok = false;
      break;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        error = Reason(to, errno);
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  if (ok) {
    fchmod(out, st.st_mode & 07777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out, times);
  }
  if (close(out) != 0 && ok) {
    error = Reason(to, errno);
    ok = false;
  }
  if (!ok) unlink(to.c_str());  // a part copy of ours, never the user's file
  return ok;
}

bool CopyTree(const std::string& from, const std::string& to, std::string& error) {
  struct stat st {};
  if (lstat(from.c_str(), &st) != 0) {
    error = Reason(from, errno);
    return false;
  }
  if (S_ISLNK(st.st_mode)) {  // a link is copied as a link, never followed
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = readlink(from.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<size_t>(n) >= target.size()) {
      error = Reason(from, n < 0 ? errno : ENAMETOOLONG);
      return false;
    }
    target.resize(static_cast<size_t>(n));
    if (symlink(target.c_str(), to.c_str()) != 0) {
      error = Reason(to, errno);
      return false;
    }
    return true;
  }
  if (S_ISREG(st.st_mode)) return CopyRegular(from, to, st, error);
  if (!S_ISDIR(st.st_mode)) {
    error = Reason(from, ENOTSUP);  // devices, pipes and sockets are not copied
    return false;
  }
  if (mkdir(to.c_str(), 0700) != 0) {
    error = Reason(to, errno);
    return false;
  }
  DIR* d = opendir(from.c_str());
  if (!d) {
    error = Reason(from, errno);
    return false;
  }
  bool ok = true;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!CopyTree(Join(from, name), Join(to, name), error)) {
      ok = false;
      break;
    }
  }
  closedir(d);
  chmod(to.c_str(), st.st_mode & 07777);
  return ok;
}

bool RemoveTree(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0;
  DIR* d = opendir(path.c_str());
  if (!d) return false;
  bool ok = true;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    ok = RemoveTree(Join(path, name)) && ok;
  }
  closedir(d);
  return rmdir(path.c_str()) == 0 && ok;
}

// The folder with every link in its path resolved.
bool RealFolder(const std::string& folder, std::string& out) {
  char buffer[PATH_MAX];
  if (!realpath(folder.c_str(), buffer)) return false;
  out = buffer;
  return true;
}

}  // namespace

// ---- drops ----------------------------------------------------------------------------------------------------

bool cxShellTransferFiles(const std::vector<std::string>& paths, const std::string& folder, DWORD effect,
                          std::string& error) {
  std::string target;
  if (!RealFolder(folder, target)) {
    error = Reason(folder, errno);
    return false;
  }
  bool ok = true;
  for (const std::string& path : paths) {
    struct stat st {};
    if (path.empty() || path[0] != '/' || lstat(path.c_str(), &st) != 0) {
      error = Reason(path, path.empty() || path[0] != '/' ? EINVAL : errno);
      ok = false;
      continue;
    }
    std::string parent;
    if (!RealFolder(DirName(path), parent)) {
      error = Reason(path, errno);
      ok = false;
      continue;
    }
    const std::string source = Join(parent, BaseName(path));
    if (effect == DROPEFFECT_MOVE && parent == target) continue;  // already there
    // A folder never goes into itself or below itself.
    if (S_ISDIR(st.st_mode) && (target == source || target.compare(0, source.size() + 1, source + "/") == 0)) {
      error = Reason(path, EINVAL);
      ok = false;
      continue;
    }
    std::string name;
    if (!FreeName(target, BaseName(source), name)) {
      error = Reason(Join(target, BaseName(source)), EEXIST);
      ok = false;
      continue;
    }
    const std::string dest = Join(target, name);
    if (effect == DROPEFFECT_LINK) {
      if (symlink(source.c_str(), dest.c_str()) != 0) {
        error = Reason(dest, errno);
        ok = false;
      }
    } else if (effect == DROPEFFECT_MOVE) {
      if (RenameNoReplace(source, dest)) continue;
      if (errno != EXDEV) {
        error = Reason(source, errno);
        ok = false;
        continue;
      }
      // Another file system: copied whole first, and the original removed only once the copy is complete.
      if (!CopyTree(source, dest, error)) {
        RemoveTree(dest);
        ok = false;
        continue;
      }
      if (!RemoveTree(source)) {
        error = Reason(source, errno);
        ok = false;
      }
    } else if (effect == DROPEFFECT_COPY) {
      if (!CopyTree(source, dest, error)) {
        RemoveTree(dest);
        ok = false;
      }
    } else {
      error = Reason(path, EINVAL);
      ok = false;
    }
  }
  return ok;
}

// ---- the trash ------------------------------------------------------------------------------------------------

namespace {

// A folder of the trash: made (0700) when missing; refused when it is a link or not a folder.
bool TrashFolder(const std::string& path, std::string& error) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT || mkdir(path.c_str(), 0700) != 0 || lstat(path.c_str(), &st) != 0) {
      error = Reason(path, errno);
      return false;
    }
  }
  if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)) {
    error = Reason(path, ENOTDIR);
    return false;
  }
  return true;
}

bool MakeFolders(const std::string& path, std::string& error) {
  std::string at;
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i != path.size() && path[i] != '/') continue;
    at = path.substr(0, i);
    struct stat st {};
    if (stat(at.c_str(), &st) == 0) continue;
    if (mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) {
      error = Reason(at, errno);
      return false;
    }
  }
  return true;
}

String DeletionDate() {
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// Puts the item (an absolute path whose folder has no links in it) into the trash folder: its record
// (info/<name>.trashinfo, made first and exclusively, which reserves the name) and the item itself
// (files/<name>, moved by rename(2), never copied and never followed). infoPath is the Path= value
// before escaping.
bool TrashInto(const std::string& trash, const std::string& item, const std::string& infoPath, std::string& error) {
  const std::string files = Join(trash, "files"), info = Join(trash, "info");
  if (!TrashFolder(trash, error) || !TrashFolder(files, error) || !TrashFolder(info, error)) return false;
  const std::string name = BaseName(item);
  const String record = "[Trash Info]\nPath=" + PercentEncodedPath(infoPath) + "\nDeletionDate=" + DeletionDate() + "\n";
  for (int n = 1; n < 10000; ++n) {
    const std::string candidate = n == 1 ? name : name + "." + std::to_string(n);
    const std::string infoFile = Join(info, candidate + ".trashinfo");
    const int fd = open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      error = Reason(infoFile, errno);
      return false;
    }
    bool written = true;
    for (size_t done = 0; done < record.size() && written;) {
      const ssize_t w = write(fd, record.data() + done, record.size() - done);
      if (w < 0 && errno == EINTR) continue;
      written = w > 0;
      if (written) done += static_cast<size_t>(w);
    }
    written = close(fd) == 0 && written;
    if (!written) {
      error = Reason(infoFile, errno);
      unlink(infoFile.c_str());
      return false;
    }
    if (RenameNoReplace(item, Join(files, candidate))) return true;
    const int why = errno;
    unlink(infoFile.c_str());
    if (why == EEXIST) continue;  // a file of that name without its record: the next name
    error = Reason(item, why);
    return false;
  }
  error = Reason(item, EEXIST);
  return false;
}

// The top directory of the file system an item lies on: its folder's highest ancestor on the same device.
std::string TopDirectory(const std::string& folder) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) return std::string();
  std::string top = folder;
  while (top != "/") {
    const std::string up = DirName(top);
    struct stat ust {};
    if (stat(up.c_str(), &ust) != 0 || ust.st_dev != st.st_dev) break;
    top = up;
  }
  return top;
}

}  // namespace

std::string cxShellHomeTrash() {
  const char* data = getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return Join(data, "Trash");
  const char* home = getenv("HOME");
  return Join(Join(home && *home ? home : "/", ".local/share"), "Trash");
}

bool cxShellMoveToTopDirTrash(const std::string& item, const std::string& top, std::string& error) {
  const std::string uid = std::to_string(getuid());
  const std::string relative =
      item.compare(0, top.size() + 1, top == "/" ? "/" : top + "/") == 0 ? item.substr(top == "/" ? 1 : top.size() + 1)
                                                                          : item;
  // $top/.Trash/$uid when $top/.Trash is a real folder with the sticky bit (made by an administrator);
  // else $top/.Trash-$uid, made here when missing. Neither may be a link.
  struct stat st {};
  const std::string shared = Join(top, ".Trash");
  if (lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
    std::string ignored;
    if (TrashInto(Join(shared, uid), item, relative, ignored)) return true;
  }
  return TrashInto(Join(top, ".Trash-" + uid), item, relative, error);
}

bool cxShellMoveToTrash(const std::string& path, std::string& error) {
  struct stat st {};
  if (path.empty() || path[0] != '/' || lstat(path.c_str(), &st) != 0) {
    error = Reason(path, path.empty() || path[0] != '/' ? EINVAL : errno);
    return false;
  }
  // The item itself is never followed: only its folder's path is resolved.
  std::string folder;
  if (!RealFolder(DirName(path), folder)) {
    error = Reason(path, errno);
    return false;
  }
  const std::string item = Join(folder, BaseName(path));
  const std::string home = cxShellHomeTrash();
  struct stat folderSt {}, homeSt {};
  const bool homeReady = MakeFolders(home, error) && stat(home.c_str(), &homeSt) == 0;
  if (stat(folder.c_str(), &folderSt) != 0) {
    error = Reason(folder, errno);
    return false;
  }
  if (homeReady && homeSt.st_dev == folderSt.st_dev) return TrashInto(home, item, item, error);
  const std::string top = TopDirectory(folder);
  if (top.empty()) {
    error = Reason(folder, errno);
    return false;
  }
  return cxShellMoveToTopDirTrash(item, top, error);
}

// ---- new folders, the clipboard, opening -----------------------------------------------------------------------

std::string cxShellNewFolder(const std::string& folder, std::string& error) {
  for (int n = 1; n < 10000; ++n) {
    const std::string name = n == 1 ? std::string(cxSNewFolderName) : std::string(cxSNewFolderName) + " (" + std::to_string(n) + ")";
    if (mkdir(Join(folder, name).c_str(), 0777) == 0) return name;
    if (errno != EEXIST) {
      error = Reason(Join(folder, name), errno);
      return std::string();
    }
  }
  error = Reason(folder, EEXIST);
  return std::string();
}

void cxShellCopyToClipboard(const std::vector<std::string>& paths) {
  if (paths.empty() || !OpenClipboard(nullptr)) return;
  ScopeExit done([] { CloseClipboard(); });
  EmptyClipboard();
  auto put = [](UINT format, const std::string& bytes) {
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
    if (!g) return;
    std::memcpy(GlobalLock(g), bytes.c_str(), bytes.size() + 1);
    GlobalUnlock(g);
    SetClipboardData(format, g);
  };
  put(RegisterClipboardFormat(CFSTR_URILIST), FileUrisFromPaths(paths));
  std::string text;
  for (const std::string& p : paths) text += (text.empty() ? "" : "\n") + p;
  put(CF_TEXT, text);
}

namespace {

bool OpenWithXdg(const std::string& path, String& error) {
  if (StartDetachedProgram("xdg-open", {path}, error)) return true;
  if (error == std::strerror(ENOENT)) error = cxSNoDesktopOpener;
  return false;
}

TcxShellExecuteHandler gShellExecute = &OpenWithXdg;

}  // namespace

TcxShellExecuteHandler cxSetShellExecuteHandler(TcxShellExecuteHandler handler) {
  TcxShellExecuteHandler old = gShellExecute;
  gShellExecute = handler ? handler : &OpenWithXdg;
  return old;
}

void cxShellExecute(const std::string& path) {
  String reason;
  if (!gShellExecute(path, reason)) throw EcxShellError(Format(cxSCannotOpen, {String(path), reason}));
}

// ---- the context menu ---------------------------------------------------------------------------------------------

TcxShellVerb ShowShellContextMenu(HWND ownerWnd, const TcxShellFolder* folder, const std::vector<LPITEMIDLIST>& pidls,
                                  POINT screenPoint, bool canRename) {
  (void)ownerWnd;  // the platform's popup menu is placed by the point alone
  if (!folder) return svNone;
  TcxShellVerb chosen = svNone;
  TPopupMenu* menu = New<TPopupMenu>(nullptr);
  ScopeExit free([&] { menu->Free(); });
  auto add = [&](const char* caption, TcxShellVerb verb, bool enabled) {
    TMenuItem* item = New<TMenuItem>(menu);
    item->SetCaption(caption);
    item->SetEnabled(enabled);
    if (verb != svNone) item->OnClick = [&chosen, verb](TObject*) { chosen = verb; };
    menu->Items()->Add(item);
    return item;
  };
  const bool writable = access(folder->Path().c_str(), W_OK) == 0;
  if (!pidls.empty()) {
    add(cxSMenuOpen, svOpen, true)->SetDefault(true);
    add(cLineCaption.c_str(), svNone, true);
    add(cxSMenuCopy, svCopy, true);
    add(cLineCaption.c_str(), svNone, true);
    add(cxSMenuRename, svRename, pidls.size() == 1 && canRename);
    add(cxSMenuTrash, svTrash, writable);
    add(cLineCaption.c_str(), svNone, true);
  }
  add(cxSMenuNewFolder, svNewFolder, writable);
  menu->Popup(screenPoint.x, screenPoint.y);
  return chosen;
}

void cxShellRunFileVerb(TcxShellVerb verb, const std::vector<std::string>& paths) {
  switch (verb) {
    case svOpen:
      for (const std::string& p : paths) cxShellExecute(p);
      break;
    case svCopy: cxShellCopyToClipboard(paths); break;
    case svTrash: {
      std::string error, reason;
      for (const std::string& p : paths)
        if (!cxShellMoveToTrash(p, reason)) error = reason;
      if (!error.empty()) throw EcxShellError(Format(cxSCannotTrash, {String(error)}));
      break;
    }
    default: break;
  }
}

// ---- dropping on the views ------------------------------------------------------------------------------------------

DWORD cxShellDropEffect(const TcxDragDropSettings* settings, DWORD keyState, DWORD allowed) {
  if (!settings) return DROPEFFECT_NONE;
  const DWORD mask = settings->DropEffectMask() & allowed;
  DWORD want = settings->DefaultDropEffectValue();
  if ((keyState & MK_CONTROL) && (keyState & MK_SHIFT))
    want = DROPEFFECT_LINK;
  else if (keyState & MK_CONTROL)
    want = DROPEFFECT_COPY;
  else if (keyState & MK_SHIFT)
    want = DROPEFFECT_MOVE;
  if (want & mask) return want;
  for (DWORD e : {settings->DefaultDropEffectValue(), DROPEFFECT_MOVE, DROPEFFECT_COPY, DROPEFFECT_LINK})
    if (e & mask) return e;
  return DROPEFFECT_NONE;
}

DWORD TcxShellViewDropTarget::Decide(POINT pt, DWORD keyState, DWORD allowed) {
  FFolder.clear();
  if (!FData || !FData->HasFormat(CFSTR_URILIST) || !FolderAt || !FolderAt(pt, FFolder)) {
    if (ClearHighlight) ClearHighlight();
    FFolder.clear();
    return DROPEFFECT_NONE;
  }
  // A folder of the drag itself, or one below it, takes none of it; nor does a move into the folder the
  // items are in already.
  bool home = !FDragged.empty();
  for (const std::string& p : FDragged) {
    if (FFolder == p || FFolder.compare(0, p.size() + 1, p + "/") == 0) return DROPEFFECT_NONE;
    home = home && DirName(p) == FFolder;
  }
  const DWORD effect = cxShellDropEffect(Settings, keyState, allowed);
  return home && effect == DROPEFFECT_MOVE ? DROPEFFECT_NONE : effect;
}

HRESULT TcxShellViewDropTarget::DragEnter(IDataObject* data, DWORD keyState, POINT pt, DWORD* effect) {
  FData = data;
  FDragged.clear();
  std::string bytes;
  if (data && data->GetData(CFSTR_URILIST, bytes)) FDragged = PathsFromFileUris(bytes);
  *effect = Decide(pt, keyState, *effect);
  return S_OK;
}

HRESULT TcxShellViewDropTarget::DragOver(DWORD keyState, POINT pt, DWORD* effect) {
  *effect = Decide(pt, keyState, *effect);
  return S_OK;
}

HRESULT TcxShellViewDropTarget::DragLeave() {
  FData = nullptr;
  FDragged.clear();
  FFolder.clear();
  if (ClearHighlight) ClearHighlight();
  return S_OK;
}

HRESULT TcxShellViewDropTarget::Drop(IDataObject* data, DWORD keyState, POINT pt, DWORD* effect) {
  FData = data;
  const DWORD chosen = Decide(pt, keyState, *effect);
  const std::string folder = FFolder;
  std::string bytes;
  const bool have = data && data->GetData(CFSTR_URILIST, bytes);
  DragLeave();
  *effect = DROPEFFECT_NONE;
  if (chosen == DROPEFFECT_NONE || !have) return S_OK;
  std::string error;
  const bool ok = cxShellTransferFiles(PathsFromFileUris(bytes), folder, chosen, error);
  *effect = chosen;
  if (Dropped) Dropped(folder);
  if (!ok && Application) {
    EcxShellError e(Format(cxSCannotDrop, {String(error)}));
    Application->ShowException(&e);
  }
  return S_OK;
}

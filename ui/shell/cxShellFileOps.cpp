// What the shell controls do to files on the user's behalf: drops (move, copy, link), the trash, new
// folders, the clipboard's list of files, opening with the desktop's handler. Nothing here overwrites or
// unlinks a file the user did not ask to lose.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

#include "forms/ExtCtrls.h"
#include "forms/Forms.h"
#include "forms/Menus.h"
#include "forms/StdCtrls.h"
#include "rtl/Processes.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "ui/shell/cxShellCommon.h"
#include "ui/shell/detail/ShellFileOps.h"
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
// (a choice only: somebody may take the name before it is used, which the callers find out by EEXIST).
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

// A path as a drop names an item: repeated and trailing "/" and "." parts dropped ("/a/b/" and "/a/./b" are
// "/a/b"). False for a path that is not absolute, that names the root, or whose last part is "..".
bool ItemPathOf(const std::string& in, std::string& out) {
  out.clear();
  if (in.empty() || in[0] != '/') return false;
  for (size_t i = 0; i < in.size();) {
    while (i < in.size() && in[i] == '/') ++i;
    size_t end = in.find('/', i);
    if (end == std::string::npos) end = in.size();
    if (end > i && !(end - i == 1 && in[i] == '.')) out += "/" + in.substr(i, end - i);
    i = end;
  }
  return !out.empty() && BaseName(out) != "..";
}

// What is on disk at a path, to find it again unchanged (or not).
struct EntryId {
  std::string Path;
  dev_t Dev = 0;
  ino_t Ino = 0;
  bool Folder = false;
};

bool IdOf(const std::string& path, EntryId& id) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return false;
  id = EntryId{path, st.st_dev, st.st_ino, S_ISDIR(st.st_mode) != 0};
  return true;
}

bool StillThere(const EntryId& id) {
  struct stat st {};
  return lstat(id.Path.c_str(), &st) == 0 && st.st_dev == id.Dev && st.st_ino == id.Ino;
}

// One item's copy: what it made (in the order made), what of the source it copied whole (entries after
// their contents), and why it stopped.
struct CopyWork {
  std::vector<EntryId> Made;
  std::vector<EntryId> Copied;
  TcxShellTransferProgress* Progress = nullptr;
  std::chrono::steady_clock::time_point LastNotice{};
  int Errno = 0;
  bool Cancelled = false;
  std::string Error;

  bool Fail(const std::string& path, int error) {
    Errno = error;
    Error = Reason(path, error);
    return false;
  }
  bool CancelAsked() {
    if (Progress && Progress->Cancel) Cancelled = true;
    return Cancelled;
  }
  void Count(uint64_t bytes) {
    if (!Progress) return;
    const uint64_t done = Progress->Done += bytes;
    if (cx_shell_detail::FileOpsSeams().BlockCopied) cx_shell_detail::FileOpsSeams().BlockCopied(done);
    Notice(false);
  }
  void Notice(bool now) {
    if (!Progress || !Progress->NotifyThread) return;
    const auto t = std::chrono::steady_clock::now();
    if (!now && t - LastNotice < std::chrono::milliseconds(100)) return;
    LastNotice = t;
    PostThreadMessage(Progress->NotifyThread, WM_NULL, 0, 0);
  }
};

// Takes back what a copy made, newest first, each only while it is still the entry made (a folder only
// when empty): what somebody else put there meanwhile stays.
void TakeBack(const CopyWork& work) {
  for (auto it = work.Made.rbegin(); it != work.Made.rend(); ++it) {
    if (!StillThere(*it)) continue;
    if (it->Folder)
      rmdir(it->Path.c_str());
    else
      unlink(it->Path.c_str());
  }
}

// Removes of a moved item's source exactly what was copied, each entry only while it is the one copied (a
// folder only once empty); false with the reasons of what stays.
bool RemoveCopied(const CopyWork& work, std::string& error) {
  bool ok = true;
  for (const EntryId& e : work.Copied) {
    const bool same = StillThere(e);
    if (same && (e.Folder ? rmdir(e.Path.c_str()) : unlink(e.Path.c_str())) == 0) continue;
    ok = false;
    // g++ 12 takes the string copy inlined here for one of 2^63 bytes or more (-O2 and above): a false report.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    error += (error.empty() ? "" : "\n") + (same ? Reason(e.Path, errno) : e.Path + ": changed while it was moved");
#pragma GCC diagnostic pop
  }
  return ok;
}

// The bytes a copy of the item writes (regular files, links and folders not followed).
uint64_t BytesOf(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return 0;
  if (S_ISREG(st.st_mode)) return static_cast<uint64_t>(st.st_size);
  if (!S_ISDIR(st.st_mode)) return 0;
  uint64_t total = 0;
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") total += BytesOf(Join(path, name));
    }
    closedir(d);
  }
  return total;
}

bool CopyRegular(const std::string& from, const std::string& to, const struct stat& st, CopyWork& work) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) return work.Fail(from, errno);
  ScopeExit closeIn([&] { close(in); });
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (out < 0) return work.Fail(to, errno);
  {
    struct stat made {};
    fstat(out, &made);
    work.Made.push_back(EntryId{to, made.st_dev, made.st_ino, false});
  }
  bool ok = true;
  static constexpr size_t kBlock = 65536;
  std::unique_ptr<char[]> buffer(new char[kBlock]);
  for (;;) {
    if (work.CancelAsked()) {
      ok = false;
      break;
    }
    const ssize_t n = read(in, buffer.get(), kBlock);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = work.Fail(from, errno);
      break;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(out, buffer.get() + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        ok = work.Fail(to, errno);
        break;
      }
      done += w;
    }
    if (!ok) break;
    work.Count(static_cast<uint64_t>(n));
  }
  if (ok) {
    fchmod(out, st.st_mode & 07777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out, times);
  }
  if (close(out) != 0 && ok) ok = work.Fail(to, errno);
  return ok;
}

// Copies the item to a new entry `to` (never replacing one) and records what it made and copied.
bool CopyTree(const std::string& from, const std::string& to, CopyWork& work) {
  if (work.CancelAsked()) return false;
  struct stat st {};
  if (lstat(from.c_str(), &st) != 0) return work.Fail(from, errno);
  const EntryId source{from, st.st_dev, st.st_ino, S_ISDIR(st.st_mode) != 0};
  if (S_ISLNK(st.st_mode)) {  // a link is copied as a link, never followed
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = readlink(from.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<size_t>(n) >= target.size()) return work.Fail(from, n < 0 ? errno : ENAMETOOLONG);
    target.resize(static_cast<size_t>(n));
    if (symlink(target.c_str(), to.c_str()) != 0) return work.Fail(to, errno);
    EntryId made;
    if (IdOf(to, made)) work.Made.push_back(made);
    work.Copied.push_back(source);
    return true;
  }
  if (S_ISREG(st.st_mode)) {
    if (!CopyRegular(from, to, st, work)) return false;
    work.Copied.push_back(source);
    return true;
  }
  if (!S_ISDIR(st.st_mode)) return work.Fail(from, ENOTSUP);  // devices, pipes and sockets are not copied
  if (mkdir(to.c_str(), 0700) != 0) return work.Fail(to, errno);
  EntryId made;
  if (IdOf(to, made)) work.Made.push_back(made);
  DIR* d = opendir(from.c_str());
  if (!d) return work.Fail(from, errno);
  bool ok = true;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!CopyTree(Join(from, name), Join(to, name), work)) {
      ok = false;
      break;
    }
  }
  closedir(d);
  chmod(to.c_str(), st.st_mode & 07777);
  if (ok) work.Copied.push_back(source);
  return ok;
}

// The folder with every link in its path resolved.
bool RealFolder(const std::string& folder, std::string& out) {
  char buffer[PATH_MAX];
  if (!realpath(folder.c_str(), buffer)) return false;
  out = buffer;
  return true;
}

// The item a path names (ItemPathOf), as it is on disk (st, never followed) and with every link of its
// folder resolved (item, in folder); false with the reason when there is none.
bool ResolveItem(const std::string& path, std::string& item, std::string& folder, struct stat& st, std::string& error) {
  std::string named;
  if (!ItemPathOf(path, named)) {
    error = Reason(path, EINVAL);
    return false;
  }
  if (lstat(named.c_str(), &st) != 0 || !RealFolder(DirName(named), folder)) {
    error = Reason(named, errno);
    return false;
  }
  item = Join(folder, BaseName(named));
  return true;
}

// Writes all the bytes; false with errno set when the file system refuses.
bool WriteAll(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

// One item of a transfer into target (its real path). True when done; false with the reason (none for a
// cancel) otherwise.
bool TransferItem(const std::string& path, const std::string& target, DWORD effect, TcxShellTransferProgress* progress,
                  std::string& error, bool& cancelled) {
  std::string source, parent;
  struct stat st {};
  if (!ResolveItem(path, source, parent, st, error)) return false;
  // A folder never goes into itself or below itself (a move into the folder it is in is no move at all).
  if (S_ISDIR(st.st_mode) && (target == source || target.compare(0, source.size() + 1, source + "/") == 0)) {
    error = Reason(source, EINVAL);
    return false;
  }
  if (effect == DROPEFFECT_MOVE && parent == target) return true;  // already there
  if (effect != DROPEFFECT_MOVE && effect != DROPEFFECT_COPY && effect != DROPEFFECT_LINK) {
    error = Reason(source, EINVAL);
    return false;
  }
  bool counted = false;  // the item's bytes are in the progress's total
  if (progress && effect == DROPEFFECT_COPY) {
    progress->Total += BytesOf(source);
    counted = true;
  }
  // A name taken by somebody else between its choice and its use: the next free one.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name;
    if (!FreeName(target, BaseName(source), name)) break;
    const std::string dest = Join(target, name);
    if (cx_shell_detail::FileOpsSeams().NameChosen) cx_shell_detail::FileOpsSeams().NameChosen(dest);
    if (effect == DROPEFFECT_LINK) {
      if (symlink(source.c_str(), dest.c_str()) == 0) return true;
      if (errno == EEXIST) continue;
      error = Reason(dest, errno);
      return false;
    }
    if (effect == DROPEFFECT_MOVE) {
      if (cxShellRenameNoReplace(source, dest)) return true;
      if (errno == EEXIST) continue;
      if (errno != EXDEV) {
        error = Reason(source, errno);
        return false;
      }
      // Another file system: copied whole first; of the original, what was copied goes only then.
      if (progress && !counted) {
        progress->Total += BytesOf(source);
        counted = true;
      }
    }
    CopyWork work;
    work.Progress = progress;
    if (CopyTree(source, dest, work)) {
      if (effect == DROPEFFECT_MOVE) return RemoveCopied(work, error);
      return true;
    }
    TakeBack(work);
    if (work.Cancelled) {
      cancelled = true;
      return false;
    }
    if (work.Made.empty() && work.Errno == EEXIST) continue;  // the name was taken meanwhile
    error = work.Error;
    return false;
  }
  error = Reason(Join(target, BaseName(source)), EEXIST);
  return false;
}

}  // namespace

namespace cx_shell_detail {

TcxShellFileOpsSeams& FileOpsSeams() {
  static TcxShellFileOpsSeams seams;
  return seams;
}

}  // namespace cx_shell_detail

bool cxShellRenameNoReplace(const std::string& from, const std::string& to) {
  const auto& seam = cx_shell_detail::FileOpsSeams().RenameNoReplace;
  const int r = seam ? seam(from, to) : renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (r == 0) return true;
  if (errno != EINVAL) return false;
  // The file system does not know the flag: the name is checked first (a small window stays open).
  struct stat st {};
  if (lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return rename(from.c_str(), to.c_str()) == 0;
}

// ---- drops ----------------------------------------------------------------------------------------------------

bool cxShellTransferFiles(const std::vector<std::string>& paths, const std::string& folder, DWORD effect,
                          std::string& error, TcxShellTransferProgress* progress) {
  error.clear();
  std::string target;
  if (!RealFolder(folder, target)) {
    error = Reason(folder, errno);
    return false;
  }
  bool ok = true, cancelled = false;
  for (const std::string& path : paths) {
    if (progress && progress->Cancel) break;
    std::string reason;
    if (!TransferItem(path, target, effect, progress, reason, cancelled)) {
      if (cancelled) break;
      ok = false;
      error += (error.empty() ? "" : "\n") + reason;
    }
  }
  return ok && !cancelled;
}

namespace {

std::atomic<bool> gTransferRunning{false};

// The window of a transfer that takes its time: what it does, how far it is, and the button that stops it.
class TcxTransferWindow {
public:
  TcxTransferWindow(DWORD effect, TcxShellTransferProgress& progress) : FProgress(progress) {
    FForm = New<TForm>(nullptr, 0);
    FForm->SetBorderStyle(bsDialog);
    FForm->SetPosition(poScreenCenter);
    FForm->SetCaption(effect == DROPEFFECT_MOVE ? cxSTransferMoving : cxSTransferCopying);
    FForm->SetClientWidth(360);
    FForm->SetClientHeight(96);
    FText = New<TLabel>(FForm);
    FText->SetParent(FForm);
    FText->SetBounds(12, 12, 336, 16);
    FBar = New<TPaintBox>(FForm);
    FBar->SetParent(FForm);
    FBar->SetBounds(12, 34, 336, 14);
    FBar->OnPaint = [this](TObject*) { PaintBar(); };
    FCancel = New<TButton>(FForm);
    FCancel->SetParent(FForm);
    FCancel->SetCaption(cxSTransferCancel);
    FCancel->SetCancel(true);
    FCancel->SetBounds(273, 60, 75, 25);
    FCancel->OnClick = [this](TObject*) { FProgress.Cancel = true; };
    FForm->OnCloseQuery = [this](TObject*, bool& canClose) {
      FProgress.Cancel = true;  // closing the window stops the transfer; the window goes with it
      canClose = false;
    };
    Update();
    FForm->Show();
  }
  ~TcxTransferWindow() { FForm->Free(); }
  bool Holds(HWND h) const { return h && FForm->HandleAllocated() && (h == FForm->Handle() || IsChild(FForm->Handle(), h)); }
  TcxTransferWindow(const TcxTransferWindow&) = delete;
  TcxTransferWindow& operator=(const TcxTransferWindow&) = delete;

  // Shows what changed since the last time (nothing is repainted for nothing).
  void Update() {
    const uint64_t done = FProgress.Done, total = std::max<uint64_t>(FProgress.Total, done);
    if (done != FShownDone || total != FShownTotal) {
      FShownDone = done;
      FShownTotal = total;
      FText->SetCaption(Format(cxSTransferDone, {cxShellKilobytesText(done), cxShellKilobytesText(total)}));
      FBar->Invalidate();
    }
    if (FCancel->Enabled() == FProgress.Cancel) FCancel->SetEnabled(!FProgress.Cancel);
  }

private:
  void PaintBar() {
    TCanvas* c = FBar->Canvas();
    const RECT r{0, 0, FBar->Width(), FBar->Height()};
    c->Brush()->SetColor(clBtnShadow);
    c->FrameRect(r);
    const uint64_t done = FProgress.Done, total = std::max<uint64_t>(FProgress.Total, done);
    const int inner = FBar->Width() - 2;
    const int filled = total ? static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * inner) : 0;
    c->Brush()->SetColor(clHighlight);
    c->FillRect(RECT{1, 1, 1 + filled, FBar->Height() - 1});
    c->Brush()->SetColor(clWindow);
    c->FillRect(RECT{1 + filled, 1, FBar->Width() - 1, FBar->Height() - 1});
  }

  TcxShellTransferProgress& FProgress;
  uint64_t FShownDone = ~uint64_t{0}, FShownTotal = ~uint64_t{0};
  TForm* FForm = nullptr;
  TLabel* FText = nullptr;
  TPaintBox* FBar = nullptr;
  TButton* FCancel = nullptr;
};

}  // namespace

bool cxShellTransferRunning() { return gTransferRunning; }

bool cxShellTransferInBackground(const std::vector<std::string>& paths, const std::string& folder, DWORD effect,
                                 std::string& error, bool& cancelled) {
  cancelled = false;
  error.clear();
  if (gTransferRunning.exchange(true)) {
    error = Reason(folder, EBUSY);
    return false;
  }
  ScopeExit running([] { gTransferRunning = false; });
  TcxShellTransferProgress progress;
  progress.NotifyThread = GetCurrentThreadId();
  std::mutex lock;
  bool done = false, ok = false;
  std::string reason;
  std::thread worker([&] {
    const bool result = cxShellTransferFiles(paths, folder, effect, reason, &progress);
    std::lock_guard<std::mutex> hold(lock);
    ok = result;
    done = true;
    PostThreadMessage(progress.NotifyThread, WM_NULL, 0, 0);
  });
  // The work uses this frame: whatever ends the waiting here, the thread is waited for.
  ScopeExit join([&] {
    progress.Cancel = true;
    worker.join();
  });
  // A transfer that is over in a moment shows no window.
  const auto windowAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  std::unique_ptr<TcxTransferWindow> window;
  bool quit = false;
  int quitCode = 0;
  for (;;) {
    {
      std::lock_guard<std::mutex> hold(lock);
      if (done) break;
    }
    MSG msg{};
    if (!GetMessage(&msg, nullptr, 0, 0)) {
      // The program ends: the transfer stops, and the quit goes on to the program's loop.
      quit = true;
      quitCode = static_cast<int>(msg.wParam);
      progress.Cancel = true;
      break;
    }
    // Escape in the progress window stops the transfer as its button does.
    if (window && msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE && window->Holds(msg.hwnd)) progress.Cancel = true;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    if (!window && std::chrono::steady_clock::now() >= windowAt) window = std::make_unique<TcxTransferWindow>(effect, progress);
    if (window) window->Update();
  }
  join.Dismiss();
  worker.join();
  window.reset();
  if (quit) PostQuitMessage(quitCode);
  cancelled = progress.Cancel && !quit;
  error = reason;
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

}  // namespace

namespace cx_shell_detail {

// The name of the trash's entry for an item called name, the n-th tried: the name itself, then "name.2",
// "name.3"... A name too long for its record (info/<entry>.trashinfo within nameMax bytes) is shortened in
// its stem, keeping a short extension and cutting only between UTF-8 characters; the record's Path= keeps
// the real name.
std::string TrashEntryName(const std::string& name, int n, size_t nameMax) {
  static constexpr size_t kRecordSuffix = sizeof(".trashinfo") - 1;
  const std::string suffix = n == 1 ? std::string() : "." + std::to_string(n);
  const size_t room = nameMax > kRecordSuffix + suffix.size() ? nameMax - kRecordSuffix - suffix.size() : 1;
  if (name.size() <= room) return name + suffix;
  const size_t dot = name.find_last_of('.');
  std::string ext = dot != std::string::npos && dot > 0 && name.size() - dot <= 16 ? name.substr(dot) : std::string();
  if (ext.size() >= room / 2) ext.clear();
  size_t cut = room - ext.size();
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut) + ext + suffix;
}

// The trash's cache of its folders' sizes after one folder more: the lines there (a line for the same
// entry name replaced) and "size mtime percent-encoded-name". Lines that are not three fields go.
std::string DirectorySizesWith(const std::string& text, uint64_t size, time_t mtime, const std::string& entry) {
  const std::string encoded = PercentEncodedPath(entry);
  std::string out;
  size_t at = 0;
  size_t lines = 0;
  while (at < text.size() && lines < 1000000) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    ++lines;
    const size_t first = line.find(' ');
    const size_t second = first == std::string::npos ? std::string::npos : line.find(' ', first + 1);
    if (second == std::string::npos || second + 1 >= line.size() || line.find(' ', second + 1) != std::string::npos)
      continue;
    if (line.compare(second + 1, std::string::npos, encoded) == 0) continue;
    out += line + "\n";
  }
  out += std::to_string(size) + " " + std::to_string(static_cast<long long>(mtime)) + " " + encoded + "\n";
  return out;
}

}  // namespace cx_shell_detail

namespace {

// Notes a trashed folder's size in the trash's directorysizes (written aside and renamed over the old
// one, so that a reader never meets half a file). A cache: a failure costs nothing but the note.
void NoteDirectorySize(const std::string& trash, const std::string& entry, const std::string& infoFile) {
  struct stat info {};
  if (stat(infoFile.c_str(), &info) != 0) return;
  const uint64_t size = BytesOf(Join(Join(trash, "files"), entry));
  const std::string path = Join(trash, "directorysizes");
  std::string text;
  if (const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW); fd >= 0) {
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0 && text.size() < (64u << 20);)
      text.append(buffer, static_cast<size_t>(n));
    close(fd);
  }
  const std::string bytes = cx_shell_detail::DirectorySizesWith(text, size, info.st_mtime, entry);
  std::string aside = Join(trash, "directorysizes.XXXXXX");
  const int fd = mkostemp(aside.data(), O_CLOEXEC);
  if (fd < 0) return;
  bool written = WriteAll(fd, bytes);
  written = close(fd) == 0 && written;
  if (!written || rename(aside.c_str(), path.c_str()) != 0) unlink(aside.c_str());
}

// Puts the item (an absolute path whose folder has no links in it) into the trash folder: its record
// (info/<entry>.trashinfo, made first and exclusively, which reserves the name) and the item itself
// (files/<entry>, moved by rename(2), never copied and never followed); a folder's size is noted in
// directorysizes. infoPath is the Path= value before escaping.
bool TrashInto(const std::string& trash, const std::string& item, const std::string& infoPath, std::string& error) {
  const std::string files = Join(trash, "files"), info = Join(trash, "info");
  if (!TrashFolder(trash, error) || !TrashFolder(files, error) || !TrashFolder(info, error)) return false;
  const std::string name = BaseName(item);
  const long limit = pathconf(info.c_str(), _PC_NAME_MAX);
  const size_t nameMax = limit > 0 ? static_cast<size_t>(limit) : NAME_MAX;
  const String record = "[Trash Info]\nPath=" + PercentEncodedPath(infoPath) + "\nDeletionDate=" + DeletionDate() + "\n";
  for (int n = 1; n < 10000; ++n) {
    const std::string candidate = cx_shell_detail::TrashEntryName(name, n, nameMax);
    const std::string infoFile = Join(info, candidate + ".trashinfo");
    const int fd = open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      error = Reason(infoFile, errno);
      return false;
    }
    bool written = WriteAll(fd, record);
    written = close(fd) == 0 && written;
    if (!written) {
      error = Reason(infoFile, errno);
      unlink(infoFile.c_str());
      return false;
    }
    if (cxShellRenameNoReplace(item, Join(files, candidate))) {
      struct stat st {};
      if (lstat(Join(files, candidate).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) NoteDirectorySize(trash, candidate, infoFile);
      return true;
    }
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
  // The item itself is never followed: only its folder's path is resolved.
  std::string item, folder;
  struct stat st {};
  if (!ResolveItem(path, item, folder, st, error)) return false;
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
      // Every item that could not be moved is named, one a line.
      std::string error, reason;
      for (const std::string& p : paths)
        if (!cxShellMoveToTrash(p, reason)) error += (error.empty() ? "" : "\n") + reason;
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

// A view scrolled a line up or down when the screen point lies within a line of its top or bottom edge.
void cxShellScrollNearEdge(TWinControl* view, POINT screen, int line, int top) {
  if (!view || !view->HandleAllocated()) return;
  const POINT p = view->ScreenToClient(screen);
  if (p.x < 0 || p.x >= view->ClientWidth()) return;
  if (p.y >= top && p.y < top + line)
    ::SendMessage(view->Handle(), WM_VSCROLL, SB_LINEUP, 0);
  else if (p.y < view->ClientHeight() && p.y >= view->ClientHeight() - line)
    ::SendMessage(view->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
}

namespace {

// The menu of a drop with the right button: the effects allowed (move, copy, link), the one the keys would
// choose as its default, and Cancel; the effect chosen, DROPEFFECT_NONE when cancelled or dismissed.
DWORD AskDropEffect(POINT screen, DWORD allowed, DWORD byDefault) {
  DWORD chosen = DROPEFFECT_NONE;
  TPopupMenu* menu = New<TPopupMenu>(nullptr);
  ScopeExit free([&] { menu->Free(); });
  auto add = [&](const char* caption, DWORD effect) {
    TMenuItem* item = New<TMenuItem>(menu);
    item->SetCaption(caption);
    if (effect != DROPEFFECT_NONE) {
      item->SetDefault(effect == byDefault);
      item->OnClick = [&chosen, effect](TObject*) { chosen = effect; };
    }
    menu->Items()->Add(item);
  };
  if (allowed & DROPEFFECT_MOVE) add(cxSDropMenuMove, DROPEFFECT_MOVE);
  if (allowed & DROPEFFECT_COPY) add(cxSDropMenuCopy, DROPEFFECT_COPY);
  if (allowed & DROPEFFECT_LINK) add(cxSDropMenuLink, DROPEFFECT_LINK);
  add(cLineCaption.c_str(), DROPEFFECT_NONE);
  add(cxSDropMenuCancel, DROPEFFECT_NONE);
  menu->Popup(screen.x, screen.y);
  return chosen;
}

}  // namespace

DWORD TcxShellViewDropTarget::Decide(POINT pt, DWORD keyState, DWORD allowed) {
  FFolder.clear();
  FMask = DROPEFFECT_NONE;
  if (!FData || !FData->HasFormat(CFSTR_URILIST) || !FolderAt || !FolderAt(pt, FFolder) || cxShellTransferRunning()) {
    if (ClearHighlight) ClearHighlight();
    FFolder.clear();
    return DROPEFFECT_NONE;
  }
  // A folder of the drag itself, or one below it, takes none of it; nor does a move into the folder the
  // items are in already (a drag with the right button offers the other effects there).
  bool home = !FDragged.empty();
  for (const std::string& p : FDragged) {
    if (FFolder == p || FFolder.compare(0, p.size() + 1, p + "/") == 0) return DROPEFFECT_NONE;
    home = home && DirName(p) == FFolder;
  }
  const bool ask = (keyState & MK_RBUTTON) != 0;
  if (ask && home) allowed &= ~DROPEFFECT_MOVE;
  FMask = Settings ? Settings->DropEffectMask() & allowed : DROPEFFECT_NONE;
  const DWORD effect = cxShellDropEffect(Settings, keyState, allowed);
  if (home && effect == DROPEFFECT_MOVE) FMask = DROPEFFECT_NONE;
  return FMask == DROPEFFECT_NONE ? DROPEFFECT_NONE : effect;
}

HRESULT TcxShellViewDropTarget::DragEnter(IDataObject* data, DWORD keyState, POINT pt, DWORD* effect) {
  FData = data;
  FDragged.clear();
  FKeys = keyState;
  std::string bytes;
  if (data && data->GetData(CFSTR_URILIST, bytes))
    for (const std::string& p : PathsFromFileUris(bytes)) {
      std::string item;
      if (ItemPathOf(p, item)) FDragged.push_back(item);
    }
  *effect = Decide(pt, keyState, *effect);
  return S_OK;
}

HRESULT TcxShellViewDropTarget::DragOver(DWORD keyState, POINT pt, DWORD* effect) {
  FKeys = keyState;
  if (Settings && Settings->Scroll() && ScrollNear && FData) ScrollNear(pt);
  *effect = Decide(pt, keyState, *effect);
  return S_OK;
}

HRESULT TcxShellViewDropTarget::DragLeave() {
  FData = nullptr;
  FDragged.clear();
  FFolder.clear();
  FKeys = 0;
  FMask = DROPEFFECT_NONE;
  if (ClearHighlight) ClearHighlight();
  return S_OK;
}

HRESULT TcxShellViewDropTarget::Drop(IDataObject* data, DWORD keyState, POINT pt, DWORD* effect) {
  FData = data;
  // The button is up by now: whether the right one carried the drag is known from the last step.
  const DWORD keys = keyState | (FKeys & MK_RBUTTON);
  DWORD chosen = Decide(pt, keys, *effect);
  const DWORD mask = FMask;
  const std::string folder = FFolder;
  std::string bytes;
  const bool have = data && data->GetData(CFSTR_URILIST, bytes);
  *effect = DROPEFFECT_NONE;
  // A drop with the right button asks what to do, the target still highlighted.
  if (chosen != DROPEFFECT_NONE && have && (keys & MK_RBUTTON)) chosen = AskDropEffect(pt, mask, chosen);
  DragLeave();
  if (chosen == DROPEFFECT_NONE || !have) return S_OK;
  std::string error;
  bool cancelled = false;
  const bool ok = cxShellTransferInBackground(PathsFromFileUris(bytes), folder, chosen, error, cancelled);
  *effect = cancelled ? DROPEFFECT_NONE : chosen;
  if (Dropped) Dropped(folder);
  if (!ok && !cancelled && Application) {
    EcxShellError e(Format(cxSCannotDrop, {String(error)}));
    Application->ShowException(&e);
  }
  return S_OK;
}

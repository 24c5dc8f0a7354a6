// Drag and drop: the registered targets, the drag loop, another program's drag over our windows, and the
// text of a list of files.

#include "winapi/DragDrop.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>

#include "winapi/Backend.h"
#include "winapi/Messages.h"
#include "winapi/detail/DragDrop.h"
#include "winapi/detail/ForeignText.h"

namespace {

constexpr char kTargetProp[] = "VornDropTarget";
constexpr char kLoopClass[] = "VornDragLoop";

IDropTarget* TargetOf(HWND h) { return h ? static_cast<IDropTarget*>(GetProp(h, kTargetProp)) : nullptr; }

// The window with a registered target at the point: the window there or the nearest of its parents that
// has one; only enabled windows take drops.
HWND TargetWindowAt(POINT pt) {
  for (HWND h = WindowFromPoint(pt); h; h = GetAncestor(h, GA_PARENT)) {
    if (!IsWindowEnabled(h)) return nullptr;
    if (TargetOf(h)) return h;
  }
  return nullptr;
}

DWORD CurrentKeyState() {
  DWORD keys = 0;
  if (GetKeyState(VK_LBUTTON) < 0) keys |= MK_LBUTTON;
  if (GetKeyState(VK_RBUTTON) < 0) keys |= MK_RBUTTON;
  if (GetKeyState(VK_MBUTTON) < 0) keys |= MK_MBUTTON;
  if (GetKeyState(VK_SHIFT) < 0) keys |= MK_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) keys |= MK_CONTROL;
  if (GetKeyState(VK_MENU) < 0) keys |= MK_ALT;
  return keys;
}

// The registered target under the pointer during one drag: entered once, asked at each step, left when
// the pointer leaves it. A target whose window went away in one of its own calls is forgotten without
// further calls.
class TargetTracker {
public:
  DWORD Over(IDataObject* data, POINT pt, DWORD keys, DWORD allowed) {
    HWND h = TargetWindowAt(pt);
    if (h != FWnd) {
      Leave();
      if (!h) return DROPEFFECT_NONE;
      FWnd = h;
      DWORD e = allowed;
      FEffect = SUCCEEDED(TargetOf(h)->DragEnter(data, keys, pt, &e)) ? e & allowed : DROPEFFECT_NONE;
      return Current();
    }
    if (!Live()) return DROPEFFECT_NONE;
    DWORD e = allowed;
    FEffect = SUCCEEDED(TargetOf(FWnd)->DragOver(keys, pt, &e)) ? e & allowed : DROPEFFECT_NONE;
    return Current();
  }
  void Leave() {
    HWND h = FWnd;
    FWnd = nullptr;
    FEffect = DROPEFFECT_NONE;
    if (h && IsWindow(h) && TargetOf(h)) TargetOf(h)->DragLeave();
  }
  // The drop on the target entered last (DragLeave instead when its answer was none).
  DWORD Drop(IDataObject* data, POINT pt, DWORD keys, DWORD allowed) {
    if (!Live() || FEffect == DROPEFFECT_NONE) {
      Leave();
      return DROPEFFECT_NONE;
    }
    HWND h = FWnd;
    FWnd = nullptr;
    DWORD e = allowed;
    const bool ok = SUCCEEDED(TargetOf(h)->Drop(data, keys, pt, &e));
    FEffect = DROPEFFECT_NONE;
    return ok ? e & allowed : DROPEFFECT_NONE;
  }
  bool Active() const { return FWnd != nullptr; }

private:
  bool Live() const { return FWnd && IsWindow(FWnd) && TargetOf(FWnd); }
  DWORD Current() const { return Live() ? FEffect : DROPEFFECT_NONE; }
  HWND FWnd = nullptr;
  DWORD FEffect = DROPEFFECT_NONE;
};

struct DragLoopState {
  bool Running = false;
  HWND Window = nullptr;
};
DragLoopState gLoop;

// Another program's drag over our windows: its formats, its data once dropped, and the target it is over.
class ExternalDataObject : public IDataObject {
public:
  std::vector<std::string> Formats() const override { return FFormats; }
  bool GetData(const std::string& format, std::string& bytes) const override {
    if (!FHasBytes || format != FFormat) return false;
    bytes = FBytes;
    return true;
  }
  std::vector<std::string> FFormats;
  std::string FFormat, FBytes;
  bool FHasBytes = false;
};

struct ExternalDrag {
  bool Active = false;
  ExternalDataObject Data;
  TargetTracker Tracker;
  POINT Last{0, 0};
  DWORD Allowed = DROPEFFECT_NONE;
  DWORD Keys = MK_LBUTTON;
};
ExternalDrag gExternal;

LRESULT DragLoopProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProc(h, msg, wp, lp); }

// Work a backend hands to the message loop: run by the posted message of a window of our own.
constexpr char kPostClass[] = "VornDragDropPost";
constexpr UINT kRunPosted = WM_APP + 0x3D0;
std::deque<std::function<void()>> gPosted;
HWND gPostWindow = nullptr;

LRESULT PostProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg != kRunPosted) return DefWindowProc(h, msg, wp, lp);
  if (gPosted.empty()) return 0;
  std::function<void()> fn = std::move(gPosted.front());
  gPosted.pop_front();
  fn();
  return 0;
}

bool IsMouseMessage(UINT m) {
  return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}
bool IsKeyMessage(UINT m) { return m >= WM_KEYFIRST && m <= WM_KEYLAST; }

}  // namespace

bool IDataObject::HasFormat(const std::string& format) const {
  const std::vector<std::string> f = Formats();
  return std::find(f.begin(), f.end(), format) != f.end();
}

void TMemoryDataObject::SetData(const std::string& format, std::string bytes) {
  for (auto& [f, b] : FData)
    if (f == format) {
      b = std::move(bytes);
      return;
    }
  FData.emplace_back(format, std::move(bytes));
}

std::vector<std::string> TMemoryDataObject::Formats() const {
  std::vector<std::string> out;
  for (const auto& [f, b] : FData) out.push_back(f);
  return out;
}

bool TMemoryDataObject::GetData(const std::string& format, std::string& bytes) const {
  for (const auto& [f, b] : FData)
    if (f == format) {
      bytes = b;
      return true;
    }
  return false;
}

HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target) {
  if (!IsWindow(hwnd)) return DRAGDROP_E_INVALIDHWND;
  if (!target) return E_INVALIDARG;
  if (TargetOf(hwnd)) return DRAGDROP_E_ALREADYREGISTERED;
  SetProp(hwnd, kTargetProp, static_cast<HANDLE>(target));
  return S_OK;
}

HRESULT RevokeDragDrop(HWND hwnd) {
  if (!IsWindow(hwnd)) return DRAGDROP_E_INVALIDHWND;
  if (!TargetOf(hwnd)) return DRAGDROP_E_NOTREGISTERED;
  RemoveProp(hwnd, kTargetProp);
  return S_OK;
}

bool IsInDragLoop() { return gLoop.Running; }

HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect) {
  if (!data || !source || !effect) return E_INVALIDARG;
  *effect = DROPEFFECT_NONE;
  if (gLoop.Running) return E_UNEXPECTED;
  WNDCLASS wc{};
  wc.lpfnWndProc = DragLoopProc;
  wc.lpszClassName = kLoopClass;
  RegisterClass(&wc);  // once per window manager; a second registration fails harmlessly
  HWND loop = CreateWindowEx(0, kLoopClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!loop) return E_UNEXPECTED;
  gLoop = DragLoopState{true, loop};
  SetCapture(loop);

  winapi::Backend* backend = winapi::GetBackend();
  TargetTracker inside;
  uint64_t foreign = 0;
  DWORD current = DROPEFFECT_NONE;
  HRESULT result = DRAGDROP_S_CANCEL;
  bool quit = false;
  WPARAM quitCode = 0;
  auto leaveAll = [&] {
    inside.Leave();
    if (foreign && backend) backend->ForeignDragLeave(foreign);
    foreign = 0;
  };
  // One step of the loop: ask the source, then whoever is under the pointer.
  // The pointer where the last message taken saw it (the cursor may be further on already).
  const DWORD start = GetMessagePos();
  POINT pt{static_cast<SHORT>(LOWORD(start)), static_cast<SHORT>(HIWORD(start))};
  auto step = [&](bool escape) -> bool {
    const DWORD keys = CurrentKeyState();
    const HRESULT go = source->QueryContinueDrag(escape ? TRUE : FALSE, keys);
    if (go == DRAGDROP_S_CANCEL) {
      leaveAll();
      return false;
    }
    if (go == DRAGDROP_S_DROP) {
      // The pointer is free again before the drop: a target may ask (a menu) or show its progress.
      if (GetCapture() == loop) ReleaseCapture();
      if (foreign && backend) {
        const uint64_t w = foreign;
        foreign = 0;
        if (current != DROPEFFECT_NONE)
          *effect = backend->ForeignDrop(w, data) & okEffects;
        else
          backend->ForeignDragLeave(w);
      } else {
        *effect = inside.Drop(data, pt, keys, okEffects);
      }
      result = *effect != DROPEFFECT_NONE ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
      return false;
    }
    const uint64_t w = backend ? backend->ForeignDropWindowAt(pt) : 0;
    if (w != foreign && foreign && backend) backend->ForeignDragLeave(foreign);
    if (w) {
      inside.Leave();
      foreign = w;
      current = backend->ForeignDragOver(w, data, pt, keys, okEffects) & okEffects;
    } else {
      foreign = 0;
      current = inside.Over(data, pt, keys, okEffects);
    }
    if (source->GiveFeedback(current) == DRAGDROP_S_USEDEFAULTCURSORS)
      SetCursor(LoadCursor(nullptr, current == DROPEFFECT_NONE ? IDC_NO : IDC_ARROW));
    return true;
  };

  bool going = step(false);
  while (going) {
    MSG msg{};
    if (!GetMessage(&msg, nullptr, 0, 0)) {
      quit = true;  // the program ends: the drag with it, and the quit goes on to the program's loop
      quitCode = msg.wParam;
      leaveAll();
      break;
    }
    // The pointer, the buttons and the keys are the loop's own, read at the step they bring about; so is
    // a backend's news of another program's answer (WM_NULL to the loop's window). Everything else is
    // dispatched as usual.
    bool escape = false;
    bool input = true;
    if (IsKeyMessage(msg.message))
      escape = msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE;
    else if (IsMouseMessage(msg.message))
      pt = msg.pt;
    else if (!(msg.hwnd == loop && msg.message == WM_NULL))
      input = false;
    if (!input) DispatchMessage(&msg);
    if (!IsWindow(loop)) {  // torn down under us (the window manager was reset)
      leaveAll();
      break;
    }
    if (input) going = step(escape);
  }
  if (GetCapture() == loop) ReleaseCapture();
  if (IsWindow(loop)) DestroyWindow(loop);
  gLoop = DragLoopState{};
  if (quit) PostQuitMessage(static_cast<int>(quitCode));
  if (result != DRAGDROP_S_DROP) *effect = DROPEFFECT_NONE;
  return result;
}

// ---- another program's drag over our windows ----------------------------------------------------------------

namespace winapi::detail {

HWND DragLoopWindow() { return gLoop.Running ? gLoop.Window : nullptr; }

void PostToMessageLoop(std::function<void()> fn) {
  if (!gPostWindow || !IsWindow(gPostWindow)) {
    WNDCLASS wc{};
    wc.lpfnWndProc = PostProc;
    wc.lpszClassName = kPostClass;
    RegisterClass(&wc);
    gPostWindow = CreateWindowEx(0, kPostClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    gPosted.clear();  // work posted to a window that is gone went with it
    if (!gPostWindow) return;
  }
  gPosted.push_back(std::move(fn));
  PostMessage(gPostWindow, kRunPosted, 0, 0);
}

DWORD ProposedEffect(DWORD keys, DWORD allowed) {
  DWORD want = DROPEFFECT_COPY;
  if ((keys & MK_CONTROL) && (keys & MK_SHIFT))
    want = DROPEFFECT_LINK;
  else if (keys & MK_SHIFT)
    want = DROPEFFECT_MOVE;
  if (want & allowed) return want;
  for (DWORD e : {DROPEFFECT_COPY, DROPEFFECT_MOVE, DROPEFFECT_LINK})
    if (e & allowed) return e;
  return DROPEFFECT_NONE;
}

void ResetDragDrop() {
  gPosted.clear();
  gPostWindow = nullptr;  // the window manager's windows are gone
  gExternal.Active = false;
  gExternal.Data = ExternalDataObject{};
  gExternal.Tracker = TargetTracker{};
}

void ExternalDragEnter(std::vector<std::string> formats) {
  if (gExternal.Active) ExternalDragLeave();
  gExternal.Active = true;
  gExternal.Data = ExternalDataObject{};
  gExternal.Data.FFormats = std::move(formats);
}

DWORD ExternalDragPosition(POINT screen, DWORD allowed, bool ask) {
  if (!gExternal.Active) return DROPEFFECT_NONE;
  gExternal.Last = screen;
  gExternal.Allowed = allowed;
  // A drag that asks on the drop reaches the targets as a drag with the right button does.
  gExternal.Keys = ask ? MK_RBUTTON : MK_LBUTTON;
  return gExternal.Tracker.Over(&gExternal.Data, screen, gExternal.Keys, allowed);
}

void ExternalDragLeave() {
  if (!gExternal.Active) return;
  gExternal.Tracker.Leave();
  gExternal.Active = false;
  gExternal.Data = ExternalDataObject{};
}

bool ExternalDragActive() { return gExternal.Active; }

std::string ExternalDragPreferredFormat() {
  if (!gExternal.Active || gExternal.Data.FFormats.empty()) return std::string();
  for (const std::string& f : gExternal.Data.FFormats)
    if (f == CFSTR_URILIST) return f;
  return gExternal.Data.FFormats.front();
}

DWORD ExternalDrop(const std::string& format, std::string bytes) {
  if (!gExternal.Active) return DROPEFFECT_NONE;
  gExternal.Data.FFormat = format;
  // Dropped text becomes the program's text as it comes in, as a paste's does.
  switch (PlainTextFormat(format)) {
    case PlainText::kUtf8: bytes = TextFromOtherProgram(bytes); break;
    case PlainText::kLatin1: bytes = Latin1TextFromOtherProgram(bytes.data(), bytes.size()); break;
    case PlainText::kNone: break;
  }
  gExternal.Data.FBytes = std::move(bytes);
  gExternal.Data.FHasBytes = true;
  // The button is up by the drop; whether the drag asks stays known.
  const DWORD effect = gExternal.Tracker.Drop(&gExternal.Data, gExternal.Last, gExternal.Keys & MK_RBUTTON, gExternal.Allowed);
  gExternal.Active = false;
  gExternal.Data = ExternalDataObject{};
  return effect;
}

}  // namespace winapi::detail

// ---- the text of a list of files -----------------------------------------------------------------------------

namespace {

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// This machine's host name, as file URIs of its own files may name it (empty when it has none).
std::string LocalHostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return std::string();
  return name;
}

// The path of one URI line; false when the line is not a local file URI or is damaged.
bool PathOfFileUri(const char* p, size_t n, const std::string& localHost, std::string& path) {
  constexpr size_t kSchemeLen = 7;  // "file://", whose scheme ignores case
  if (n < kSchemeLen || strncasecmp(p, "file://", kSchemeLen) != 0) return false;
  size_t at = kSchemeLen;
  // The host: empty, "localhost" or this machine's own name is this machine; any other host's files are
  // not here. Host names ignore case.
  const char* slash = static_cast<const char*>(std::memchr(p + at, '/', n - at));
  if (!slash) return false;
  const size_t hostLen = static_cast<size_t>(slash - (p + at));
  auto hostIs = [&](const std::string& name) {
    return !name.empty() && hostLen == name.size() && strncasecmp(p + at, name.data(), hostLen) == 0;
  };
  if (hostLen != 0 && !hostIs("localhost") && !hostIs(localHost)) return false;
  at += hostLen;
  path.clear();
  while (at < n) {
    const char c = p[at];
    if (c == '?' || c == '#') return false;  // a query or a fragment names no file
    if (c == '%') {
      if (n - at < 3) return false;
      const int hi = HexValue(p[at + 1]), lo = HexValue(p[at + 2]);
      if (hi < 0 || lo < 0) return false;
      const char byte = static_cast<char>(hi * 16 + lo);
      if (byte == '\0') return false;
      path.push_back(byte);
      at += 3;
    } else {
      if (c == '\0') return false;
      path.push_back(c);
      ++at;
    }
    if (path.size() > MaxUriPathBytes) return false;
  }
  return !path.empty() && path[0] == '/';
}

}  // namespace

std::string PercentEncodedPath(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (Unreserved(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::string FileUrisFromPaths(const std::vector<std::string>& paths) {
  std::string out;
  for (const std::string& path : paths) out += "file://" + PercentEncodedPath(path) + "\r\n";
  return out;
}

std::vector<std::string> PathsFromFileUris(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  std::string path;
  const std::string localHost = LocalHostName();
  while (at < text.size() && out.size() < MaxUriListItems) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    size_t len = end - at;
    if (len > 0 && text[at + len - 1] == '\r') --len;
    if (len > 0 && text[at] != '#' && PathOfFileUri(text.data() + at, len, localHost, path)) out.push_back(path);
    at = end + 1;
  }
  return out;
}

#pragma once
// Drag and drop of data between windows: inside the program through the drop targets its windows
// register, and with other programs through the backend (the X11 backend speaks XDND; the headless driver
// plays the other program in tests, see winapi/Headless.h).
//
// The data travels in named formats (MIME types). Files travel as "text/uri-list": one file URI a line,
// each line ended by CR LF, every byte outside the unreserved set percent-encoded.
//
// DoDragDrop runs a loop on the GUI thread until the source says drop (normally the button is released)
// or cancel (Escape): the mouse and the keys are the loop's own while it runs; other messages (paint,
// timers, posts) are dispatched as usual. Over a window whose own or whose parent's drop target is
// registered, that target is asked: DragEnter when the pointer comes over it, DragOver at each later step,
// DragLeave when the pointer leaves it or the drag is cancelled, Drop on the drop (only when its last
// answer was an effect other than none; otherwise DragLeave). Over another program's window the backend
// asks that program the same questions in its own protocol. Key states are the MK_ bits of the mouse
// buttons and of Ctrl, Shift and Alt.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "winapi/UxTheme.h"  // HRESULT and its codes
#include "winapi/Windows.h"

constexpr DWORD DROPEFFECT_NONE = 0;
constexpr DWORD DROPEFFECT_COPY = 1;
constexpr DWORD DROPEFFECT_MOVE = 2;
constexpr DWORD DROPEFFECT_LINK = 4;

constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
constexpr HRESULT DRAGDROP_S_DROP = 0x00040100;
constexpr HRESULT DRAGDROP_S_CANCEL = 0x00040101;
constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;
constexpr HRESULT DRAGDROP_E_NOTREGISTERED = static_cast<HRESULT>(0x80040100);
constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = static_cast<HRESULT>(0x80040101);
constexpr HRESULT DRAGDROP_E_INVALIDHWND = static_cast<HRESULT>(0x80040102);

constexpr WPARAM MK_ALT = 0x0020;

// The format of a list of files.
inline constexpr char CFSTR_URILIST[] = "text/uri-list";

// What a drag carries.
class IDataObject {
public:
  virtual ~IDataObject() = default;
  // The formats offered, the preferred first.
  virtual std::vector<std::string> Formats() const = 0;
  // The bytes of a format; false when it is not offered or its bytes are not at hand.
  virtual bool GetData(const std::string& format, std::string& bytes) const = 0;
  bool HasFormat(const std::string& format) const;
};

// A data object that holds the bytes of its formats.
class TMemoryDataObject : public IDataObject {
public:
  TMemoryDataObject() = default;
  TMemoryDataObject(const std::string& format, std::string bytes) { SetData(format, std::move(bytes)); }
  void SetData(const std::string& format, std::string bytes);
  std::vector<std::string> Formats() const override;
  bool GetData(const std::string& format, std::string& bytes) const override;

private:
  std::vector<std::pair<std::string, std::string>> FData;
};

class IDropSource {
public:
  virtual ~IDropSource() = default;
  // S_OK to go on, DRAGDROP_S_DROP to drop, DRAGDROP_S_CANCEL to give up.
  virtual HRESULT QueryContinueDrag(BOOL escapePressed, DWORD keyState) = 0;
  // DRAGDROP_S_USEDEFAULTCURSORS: the loop shows the cursor of the effect (no-drop for none).
  virtual HRESULT GiveFeedback(DWORD effect) = 0;
};

// The effect arguments carry in the effects the source allows and carry out the effect the target
// would perform (DROPEFFECT_NONE: it takes nothing here). Points are screen coordinates.
class IDropTarget {
public:
  virtual ~IDropTarget() = default;
  virtual HRESULT DragEnter(IDataObject* data, DWORD keyState, POINT pt, DWORD* effect) = 0;
  virtual HRESULT DragOver(DWORD keyState, POINT pt, DWORD* effect) = 0;
  virtual HRESULT DragLeave() = 0;
  virtual HRESULT Drop(IDataObject* data, DWORD keyState, POINT pt, DWORD* effect) = 0;
};

// The target is not owned: revoke it before it goes. A destroyed window's registration is dropped with it.
HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target);
HRESULT RevokeDragDrop(HWND hwnd);
// The drag loop (one at a time): DRAGDROP_S_DROP with the effect performed, or DRAGDROP_S_CANCEL with
// DROPEFFECT_NONE.
HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect);
// Whether the drag loop runs.
bool IsInDragLoop();

// A path with every byte outside the unreserved set and "/" percent-encoded (as file URIs and the trash's
// records want it).
std::string PercentEncodedPath(const std::string& path);
// "text/uri-list" of absolute paths (file URIs of the local host, empty host).
std::string FileUrisFromPaths(const std::vector<std::string>& paths);
// The local paths of the file URIs in a "text/uri-list" text (lines ended by CR LF or LF); a URI names
// this machine with an empty host, "localhost" or this machine's own host name. Comments, other schemes,
// other hosts, escapes that are not two hex digits, NUL bytes and paths that are not
// absolute are passed over; so is anything past the limits: at most MaxUriListItems paths, each of at
// most MaxUriPathBytes bytes.
inline constexpr size_t MaxUriListItems = 100000;
inline constexpr size_t MaxUriPathBytes = 4096;
std::vector<std::string> PathsFromFileUris(const std::string& text);

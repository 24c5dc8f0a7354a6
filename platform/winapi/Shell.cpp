// Item identifier lists of file-system folders and the folder browser's entry point.

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "winapi/ShlObj.h"

namespace {
// Builds, measures and decodes item lists that hold one path component per item, and passes folder
// browsing on to an installed handler. Until SetBrowseForFolderHandler has run, browsing returns
// null. The lists created here come from CoTaskMemAlloc and belong to the caller.
std::atomic<BrowseForFolderHandler> gBrowse{nullptr};

PIDLIST_ABSOLUTE EmptyList() {
  // Only the terminating zero count: two bytes, fewer than the struct that names them.
  void* p = CoTaskMemAlloc(sizeof(USHORT));
  if (p) std::memset(p, 0, sizeof(USHORT));
  return static_cast<PIDLIST_ABSOLUTE>(p);
}
}  // namespace

// A request for 0 bytes still allocates one, since malloc(0) may return null and look like a
// failure.
LPVOID CoTaskMemAlloc(size_t size) { return std::malloc(size ? size : 1); }
void CoTaskMemFree(LPVOID p) { std::free(p); }
void ILFree(PIDLIST_ABSOLUTE pidl) { CoTaskMemFree(pidl); }

void SetBrowseForFolderHandler(BrowseForFolderHandler handler) { gBrowse = handler; }

PIDLIST_ABSOLUTE SHBrowseForFolder(BROWSEINFO* bi) {
  BrowseForFolderHandler h = gBrowse;
  if (!h || !bi || (bi->ulFlags & BIF_BROWSEFORCOMPUTER)) return nullptr;
  return h(bi);
}

// Adds up the counts until the zero one: "/a/b" has two items of 3 bytes and the 2-byte end, so 8.
UINT ILGetSize(PCIDLIST_ABSOLUTE pidl) {
  if (!pidl) return 0;
  const auto* b = reinterpret_cast<const BYTE*>(pidl);
  UINT size = 0;
  for (;;) {
    USHORT cb;
    // Items may have odd lengths, so a count can sit at an unaligned address and is copied out.
    std::memcpy(&cb, b + size, sizeof(cb));
    if (cb == 0) return size + sizeof(USHORT);
    size += cb;
  }
}

PIDLIST_ABSOLUTE ILCreateFromPath(LPCSTR path) {
  if (!path || path[0] != '/') return nullptr;
  std::string bytes;
  const char* p = path;
  while (*p) {
    while (*p == '/') ++p;
    const char* end = std::strchr(p, '/');
    size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
    if (n == 0) break;
    // The count includes its own two bytes and must fit 16 bits, so a component can have at most
    // 65533 bytes.
    if (n + sizeof(USHORT) > 0xFFFF) return nullptr;
    auto cb = static_cast<USHORT>(n + sizeof(USHORT));
    bytes.append(reinterpret_cast<const char*>(&cb), sizeof(cb));
    bytes.append(p, n);
    p += n;
  }
  bytes.append(2, '\0');
  auto* out = static_cast<PIDLIST_ABSOLUTE>(CoTaskMemAlloc(bytes.size()));
  if (out) std::memcpy(out, bytes.data(), bytes.size());
  return out;
}

BOOL SHGetPathFromIDList(PCIDLIST_ABSOLUTE pidl, LPSTR path) {
  if (!pidl || !path) return FALSE;
  std::string out;
  const auto* b = reinterpret_cast<const BYTE*>(pidl);
  for (;;) {
    USHORT cb;
    std::memcpy(&cb, b, sizeof(cb));
    if (cb == 0) break;
    // An item without name bytes is refused; a count of 1 would also make the length below wrap
    // round.
    if (cb <= sizeof(USHORT)) return FALSE;
    out += '/';
    out.append(reinterpret_cast<const char*>(b + sizeof(USHORT)), cb - sizeof(USHORT));
    b += cb;
  }
  if (out.empty()) out.push_back('/');
  // The terminating zero needs room too, so 259 bytes is the longest path that fits.
  if (out.size() >= static_cast<size_t>(MAX_PATH)) {
    path[0] = '\0';
    return FALSE;
  }
  std::memcpy(path, out.c_str(), out.size() + 1);
  return TRUE;
}

HRESULT SHGetSpecialFolderLocation(HWND owner, int folder, PIDLIST_ABSOLUTE* pidl) {
  (void)owner;
  if (!pidl) return E_INVALIDARG;
  *pidl = nullptr;
  if (folder != CSIDL_DESKTOP && folder != CSIDL_DRIVES) return E_FAIL;
  *pidl = EmptyList();
  return *pidl ? S_OK : E_FAIL;
}

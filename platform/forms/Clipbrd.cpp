/*
 * Moves text, bitmaps and whole graphics between the program and the Windows clipboard through one
 * shared object. Reads and writes bracket their work with Open and Close, whose counter lets a
 * caller hold the clipboard open across several calls. A graphic is written as a flattened 32-bit
 * bitmap and, unless it is a TBitmap, also as a stream headed by its class name; a picture is read
 * from that stream first, with the bitmap as the fallback. Blocks handed to SetClipboardData pass
 * to the system, and blocks from GetClipboardData are read but not freed.
 */
#include "forms/Clipbrd.h"

#include <cstring>

#include <algorithm>
#include <vector>

#include "rtl/ScopeExit.h"
#include "rtl/Streams.h"

UINT CF_PICTURE() {
  static UINT format = 0;
  if (!format) format = RegisterClipboardFormat("Vorn Picture");
  return format;
}

TClipboard* Clipboard() {
  static TClipboard* clipboard = New<TClipboard>();
  return clipboard;
}

void TClipboard::Open() {
  // Only the first level opens the system clipboard. The count rises after that has succeeded, so
  // an Open that throws must not be paired with a Close.
  if (FOpenCount == 0 && !OpenClipboard(nullptr)) throw Exception("Cannot open clipboard");
  ++FOpenCount;
}

void TClipboard::Close() {
  if (FOpenCount == 0) return;
  if (--FOpenCount == 0) CloseClipboard();
}

void TClipboard::Clear() {
  Open();
  EmptyClipboard();
  Close();
}

bool TClipboard::HasFormat(UINT format) { return IsClipboardFormatAvailable(format) != FALSE; }

String TClipboard::AsText() {
  Open();
  ScopeExit close([this] { Close(); });
  String text;
  if (auto block = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT))) {
    if (auto* p = static_cast<const char*>(GlobalLock(block))) {
      text.assign(p, strnlen(p, GlobalSize(block)));
      GlobalUnlock(block);
    }
  }
  return text;
}

void TClipboard::SetAsText(const String& AText) {
  Open();
  ScopeExit close([this] { Close(); });
  // The extra byte is the terminator, so "abc" takes 4 bytes. The block is filled before
  // EmptyClipboard runs, so running out of memory leaves the old contents in place.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, AText.size() + 1);
  auto* p = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
  if (!p) {
    if (block) GlobalFree(block);
    throw EOutOfResources("Out of system resources");
  }
  std::memcpy(p, AText.c_str(), AText.size() + 1);
  GlobalUnlock(block);
  EmptyClipboard();
  SetClipboardData(CF_TEXT, block);
}

namespace {

HBITMAP ClipBitmapFromGraphic(TGraphic* g) {
  TBitmap* flat = New<TBitmap>();
  HBITMAP result = nullptr;
  try {
    flat->Assign(g);
    int32_t w = flat->Width(), h = flat->Height();
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    // A negative height makes the section top-down, so row y of the picture is row y in memory. At
    // 32 bits a row is exactly w * 4 bytes, with no padding to skip.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    result = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!result) throw EOutOfResources("Out of system resources");
    for (int32_t y = 0; y < h; ++y)
      std::memcpy(static_cast<uint32_t*>(bits) + static_cast<size_t>(y) * w, flat->ScanLine(y),
                  static_cast<size_t>(w) * sizeof(uint32_t));
  } catch (...) {
    flat->Free();
    throw;
  }
  flat->Free();
  return result;
}

// The picture stream of CF_PICTURE: a one-byte name length, the class name, the graphic's bytes.
HGLOBAL ClipPictureFromGraphic(TGraphic* g) {
  TMemoryStream* s = New<TMemoryStream>();
  HGLOBAL result = nullptr;
  try {
    String name = g->ClassName();
    // The length has to fit the single byte, so a longer name is cut at 255.
    uint8_t n = static_cast<uint8_t>(std::min<size_t>(name.size(), 255));
    s->WriteBuffer(&n, 1);
    s->WriteBuffer(name.data(), n);
    g->SaveToStream(s);
    result = GlobalAlloc(GMEM_MOVEABLE, static_cast<size_t>(s->Size()));
    std::memcpy(GlobalLock(result), s->Memory(), static_cast<size_t>(s->Size()));
    GlobalUnlock(result);
  } catch (...) {
    s->Free();
    throw;
  }
  s->Free();
  return result;
}

bool ReadClipBitmap(TBitmap* dest) {
  HBITMAP h = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
  if (!h) return false;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  // With a zero bit count and no buffer this call only fills in the header, which gives the size.
  // The second call then fetches the same bitmap as top-down 32-bit rows.
  if (!GetDIBits(nullptr, h, 0, 0, nullptr, &bi, DIB_RGB_COLORS)) return false;
  int32_t w = bi.bmiHeader.biWidth, hgt = bi.bmiHeader.biHeight < 0 ? -bi.bmiHeader.biHeight : bi.bmiHeader.biHeight;
  if (w <= 0 || hgt <= 0) return false;
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * hgt);
  bi.bmiHeader.biHeight = -hgt;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  if (GetDIBits(nullptr, h, 0, static_cast<UINT>(hgt), pixels.data(), &bi, DIB_RGB_COLORS) != hgt) return false;
  TBitmap* tmp = New<TBitmap>();
  try {
    tmp->SetSize(w, hgt);
    for (int32_t y = 0; y < hgt; ++y)
      std::memcpy(tmp->ScanLine(y), pixels.data() + static_cast<size_t>(y) * w, static_cast<size_t>(w) * 4);
    dest->Assign(tmp);
  } catch (...) {
    tmp->Free();
    throw;
  }
  tmp->Free();
  return true;
}

// The graphic of a CF_PICTURE block; null when the block is damaged or names no registered class.
TGraphic* ReadClipPicture() {
  HANDLE h = GetClipboardData(CF_PICTURE());
  if (!h) return nullptr;
  size_t size = GlobalSize(h);
  auto* p = static_cast<const uint8_t*>(GlobalLock(h));
  TGraphic* g = nullptr;
  // The name must lie inside the block: a length byte of 7 needs at least 8 bytes in all.
  if (p && size >= 1 && size_t(p[0]) + 1 <= size) {
    String name(reinterpret_cast<const char*>(p + 1), p[0]);
    if (TGraphicClass cls = TPicture::FindGraphicClass(name)) {
      TMemoryStream* s = New<TMemoryStream>();
      g = CreateAs<TGraphic>(cls);
      try {
        s->WriteBuffer(p + 1 + p[0], static_cast<int32_t>(size - 1 - p[0]));
        s->SetPosition(0);
        g->LoadFromStream(s);
      } catch (...) {
        // A stream the class cannot read gives null instead of an exception, and AssignTo then
        // tries the bitmap.
        FreeAndNil(g);
      }
      s->Free();
    }
  }
  GlobalUnlock(h);
  return g;
}

}  // namespace

void TClipboard::Assign(TPersistent* source) {
  TGraphic* g = nullptr;
  if (auto* pic = dynamic_cast<TPicture*>(source))
    g = pic->Graphic();
  else if (auto* gr = dynamic_cast<TGraphic*>(source))
    g = gr;
  else if (source) {
    inherited::Assign(source);
    return;
  }
  Open();
  try {
    EmptyClipboard();
    // A picture without a graphic, or with an empty one, leaves the clipboard just emptied.
    if (g && !g->Empty()) {
      SetClipboardData(CF_BITMAP, ClipBitmapFromGraphic(g));
      if (!dynamic_cast<TBitmap*>(g)) SetClipboardData(CF_PICTURE(), ClipPictureFromGraphic(g));
    }
  } catch (...) {
    Close();
    throw;
  }
  Close();
}

void TClipboard::AssignTo(TPersistent* dest) {
  auto* pic = dynamic_cast<TPicture*>(dest);
  auto* bmp = dynamic_cast<TBitmap*>(dest);
  if (!pic && !bmp) {
    inherited::AssignTo(dest);
    return;
  }
  Open();
  try {
    bool done = false;
    if (pic) {
      if (TGraphic* g = ReadClipPicture()) {
        try {
          // SetGraphic leaves g with us: it is freed below whether the call succeeds or throws.
          pic->SetGraphic(g);
        } catch (...) {
          g->Free();
          throw;
        }
        g->Free();
        done = true;
      } else {
        // Read aside first, so that a failure leaves the picture as it was.
        TBitmap* tmp = New<TBitmap>();
        try {
          done = ReadClipBitmap(tmp);
          if (done) pic->SetGraphic(tmp);
        } catch (...) {
          tmp->Free();
          throw;
        }
        tmp->Free();
      }
    } else {
      done = ReadClipBitmap(bmp);
    }
    if (!done) throw EInvalidGraphic("The clipboard holds no picture");
  } catch (...) {
    Close();
    throw;
  }
  Close();
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TClipboard)

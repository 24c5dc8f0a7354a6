// Icons: icon files with several images, the image nearest to the wanted size picked for drawing.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include "forms/Graphics.h"
#include "forms/PngImage.h"
#include "forms/detail/Dib.h"

using forms_detail::Le16;
using forms_detail::Le32;

namespace {
const char kIconError[] = "Icon image is not valid";

// The size is tested first, so memcmp does not read past the end of data shorter than the eight
// signature bytes.
bool IsPng(const String& data) { return data.size() >= 8 && std::memcmp(data.data(), "\x89PNG\r\n\x1a\n", 8) == 0; }

// The pixels and mask of an icon image, whichever way it is stored.
void DecodeIconImage(const String& data, forms_detail::TDibImage& out) {
  if (IsPng(data)) {
    ReadPngPixels(data.data(), data.size(), out.Width, out.Height, out.Pixels);
    out.HasAlpha = true;
    out.Mask.resize(out.Pixels.size());
    // A PNG brings no mask, so one is derived: only fully clear pixels are masked. 0x00FFFFFF
    // gives 1, while the half-clear 0x80FF0000 gives 0 and is left to its alpha.
    for (size_t k = 0; k < out.Pixels.size(); ++k) out.Mask[k] = (out.Pixels[k] >> 24) == 0;
    return;
  }
  forms_detail::DecodeDib(reinterpret_cast<const uint8_t*>(data.data()), data.size(), 0, true, kIconError, out);
}

// Creates a 32-bit bitmap and hands back a pointer to its pixels. The caller owns the bitmap; the
// pixels belong to it and are gone once it is deleted.
HBITMAP NewDib(int32_t w, int32_t h, uint32_t** bits) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  // The negative height stores the top row first, so pixel (x, y) is at bits[y * w + x] and
  // callers can fill the bitmap with one running index.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* p = nullptr;
  HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
  if (!b) throw EOutOfResources("Out of system resources");
  *bits = static_cast<uint32_t*>(p);
  return b;
}
}  // namespace

TIcon::TIcon() { FTransparent = true; }

TIcon::~TIcon() { FreeHandle(); }

void TIcon::FreeHandle() {
  if (FHandle) DestroyIcon(FHandle);
  FHandle = nullptr;
}

void TIcon::Assign(TPersistent* source) {
  if (auto* icon = dynamic_cast<TIcon*>(source)) {
    if (icon == this) return;
    FreeHandle();
    // Only the images and the wanted size are copied, not the handle. Each icon builds its own on
    // demand, as both would otherwise destroy the same one.
    FImages = icon->FImages;
    FRequestedWidth = icon->FRequestedWidth;
    FRequestedHeight = icon->FRequestedHeight;
    Changed();
    return;
  }
  if (!source) {
    FreeHandle();
    FImages.clear();
    Changed();
    return;
  }
  inherited::Assign(source);
}

bool TIcon::Empty() const { return FImages.empty(); }

// Returns the index of the image to use, or -1 without images. A wanted width or height of zero or
// less falls back to the system's icon size.
int32_t TIcon::PickImage() const {
  if (FImages.empty()) return -1;
  int32_t wantW = FRequestedWidth > 0 ? FRequestedWidth : GetSystemMetrics(SM_CXICON);
  int32_t wantH = FRequestedHeight > 0 ? FRequestedHeight : GetSystemMetrics(SM_CYICON);
  // Nearest size first; among equals the richer colours, then the larger image (shrinking looks better).
  int32_t best = 0;
  auto key = [&](const TIconImage& im) {
    // Tuples compare from left to right, and the distance is negated so that nearer is greater.
    // With 24x24 wanted, 16x16 and 32x32 both score -16; at equal BitCount the width decides for
    // 32x32.
    return std::make_tuple(-(std::abs(im.Width - wantW) + std::abs(im.Height - wantH)), im.BitCount, im.Width);
  };
  for (int32_t i = 1; i < ImageCount(); ++i)
    if (key(FImages[static_cast<size_t>(i)]) > key(FImages[static_cast<size_t>(best)])) best = i;
  return best;
}

// The width of the picked image, not the wanted one: with 24 wanted and only a 32 pixel image
// stored, this is 32.
int32_t TIcon::Width() const {
  int32_t i = PickImage();
  return i < 0 ? 0 : FImages[static_cast<size_t>(i)].Width;
}

int32_t TIcon::Height() const {
  int32_t i = PickImage();
  return i < 0 ? 0 : FImages[static_cast<size_t>(i)].Height;
}

SIZE TIcon::ImageSize(int32_t index) const {
  if (index < 0 || index >= ImageCount()) throw EInvalidGraphic("Icon image index out of range");
  return SIZE{FImages[static_cast<size_t>(index)].Width, FImages[static_cast<size_t>(index)].Height};
}

void TIcon::SetSize(int32_t w, int32_t h) {
  if (w == FRequestedWidth && h == FRequestedHeight) return;
  FRequestedWidth = w;
  FRequestedHeight = h;
  // Another image may now be the nearest, so the handle is dropped and the next call of Handle
  // picks again.
  FreeHandle();
  Changed();
}

// Builds a new system icon from one stored image; the caller owns the result.
HICON TIcon::MakeHandle(const TIconImage& image) {
  forms_detail::TDibImage dib;
  DecodeIconImage(image.Data, dib);
  uint32_t *color = nullptr, *mask = nullptr;
  HBITMAP hc = NewDib(dib.Width, dib.Height, &color);
  HBITMAP hm = nullptr;
  try {
    hm = NewDib(dib.Width, dib.Height, &mask);
  } catch (...) {
    // The first bitmap has no owner object, so it must be deleted by hand if the second cannot be
    // made.
    DeleteObject(hc);
    throw;
  }
  for (size_t k = 0; k < dib.Pixels.size(); ++k) {
    // Without alpha of its own the image is drawn through its mask, so no alpha byte may remain.
    color[k] = dib.HasAlpha ? dib.Pixels[k] : dib.Pixels[k] & 0x00FFFFFFu;
    // White in the mask keeps the background, black lets the colour bitmap show.
    mask[k] = dib.Mask[k] ? 0x00FFFFFFu : 0;
  }
  ICONINFO info{TRUE, 0, 0, hm, hc};
  HICON icon = CreateIconIndirect(&info);
  // CreateIconIndirect copies both bitmaps, so they are deleted here whether or not it succeeded,
  // before the throw below.
  DeleteObject(hc);
  DeleteObject(hm);
  if (!icon) throw EOutOfResources("Out of system resources");
  return icon;
}

// Made on first use and cached until FreeHandle; null when there are no images. The icon keeps
// ownership, so callers must not destroy it.
HICON TIcon::Handle() {
  if (!FHandle) {
    int32_t i = PickImage();
    if (i >= 0) FHandle = MakeHandle(FImages[static_cast<size_t>(i)]);
  }
  return FHandle;
}

// Takes over the handle and rebuilds the image list from it as a single image, so the icon can
// still be saved or resized. Members change only after the conversion, so a throw before that
// leaves the icon as it was. Null empties it.
void TIcon::SetHandle(HICON value) {
  std::vector<TIconImage> images;
  if (value) {
    ICONINFO info{};
    if (!GetIconInfo(value, &info)) throw EInvalidGraphic(kIconError);
    // A monochrome icon has no colour bitmap: its mask is twice as high, the image (XOR) below the AND mask.
    const bool mono = info.hbmColor == nullptr;
    BITMAP bm{};
    GetObject(mono ? info.hbmMask : info.hbmColor, sizeof(bm), &bm);
    int32_t w = bm.bmWidth, h = mono ? bm.bmHeight / 2 : bm.bmHeight;
    std::vector<uint32_t> argb(static_cast<size_t>(w) * h);
    // Rows of a one-bit bitmap are padded to 16 bits here: a width of 16 takes 2 bytes, 17 takes 4
    // and 48 takes 6.
    size_t rb = static_cast<size_t>((w + 15) / 16 * 2);
    std::vector<uint8_t> maskBits(rb * static_cast<size_t>(mono ? 2 * h : h));
    if (!mono) GetBitmapBits(info.hbmColor, static_cast<LONG>(argb.size() * 4), argb.data());
    GetBitmapBits(info.hbmMask, static_cast<LONG>(maskBits.size()), maskBits.data());
    // The leftmost pixel is the highest bit of its byte: x = 10 is read from byte 1, bit 5. Adding
    // h to y skips the AND half.
    if (mono)
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
          if ((maskBits[(y + h) * rb + x / 8] >> (7 - x % 8)) & 1) argb[static_cast<size_t>(y) * w + x] = 0x00FFFFFFu;
    // GetIconInfo made these bitmaps for the caller, so they are deleted once their bits are read.
    if (info.hbmColor) DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    std::vector<uint8_t> mask(argb.size());
    // One pixel with a nonzero alpha byte is enough for the whole image to count as having alpha
    // and keep its values.
    bool anyAlpha = std::any_of(argb.begin(), argb.end(), [](uint32_t p) { return (p >> 24) != 0; });
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        size_t k = static_cast<size_t>(y) * w + x;
        mask[k] = (maskBits[y * rb + x / 8] >> (7 - x % 8)) & 1;
        // An image without alpha becomes opaque where the mask shows it, clear elsewhere.
        if (!anyAlpha) argb[k] = mask[k] ? 0 : (argb[k] | 0xFF000000u);
      }
    images.push_back(TIconImage{w, h, 32, forms_detail::EncodeIconDib(argb.data(), mask.data(), w, h)});
  }
  FreeHandle();
  FImages = std::move(images);
  FHandle = value;
  Changed();
}

// Gives the handle, made now if needed, to the caller, who must destroy it. The images stay, so a
// later Handle builds a new one.
HICON TIcon::ReleaseHandle() {
  HICON h = Handle();
  FHandle = nullptr;
  return h;
}

void TIcon::Draw(TCanvas* canvas, const RECT& rect) {
  if (Empty()) return;
  DrawIconEx(canvas->Handle(), rect.left, rect.top, Handle(), rect.right - rect.left, rect.bottom - rect.top, 0, nullptr,
             DI_NORMAL);
}

void TIcon::LoadFromStream(TStream* stream) {
  String data = forms_detail::ReadRest(stream);
  const auto* p = reinterpret_cast<const uint8_t*>(data.data());
  if (data.size() < 6 || Le16(p) != 0 || Le16(p + 2) != 1) throw EInvalidGraphic(kIconError);
  size_t count = Le16(p + 4);
  // The directory must fit whole: 6 bytes of header and 16 for each entry, so two images need at
  // least 38 bytes.
  if (count == 0 || data.size() < 6 + 16 * count) throw EInvalidGraphic(kIconError);
  std::vector<TIconImage> images;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = p + 6 + 16 * i;
    uint32_t bytes = Le32(e + 8), offset = Le32(e + 12);
    // The offset is checked first so that the subtraction cannot wrap. With 100 bytes of data and
    // offset 90, a length of 20 exceeds the 10 left and is refused.
    if (offset > data.size() || bytes > data.size() - offset || bytes < 12) throw EInvalidGraphic(kIconError);
    TIconImage image;
    image.Data = data.substr(offset, bytes);
    // The sizes come from the image itself; the directory's bytes cannot say 256 and are often wrong.
    forms_detail::TDibImage dib;
    DecodeIconImage(image.Data, dib);
    image.Width = dib.Width;
    image.Height = dib.Height;
    image.BitCount = IsPng(image.Data) ? 32 : Le16(reinterpret_cast<const uint8_t*>(image.Data.data()) + 14);
    images.push_back(std::move(image));
  }
  // Reached only when every entry has decoded, so a bad file throws with the old images and handle
  // still in place.
  FreeHandle();
  FImages = std::move(images);
  Changed();
}

void TIcon::SaveToStream(TStream* stream) {
  // Nothing is written for an empty icon, not even a header; LoadFromStream refuses a count of
  // zero.
  if (FImages.empty()) return;
  String out;
  forms_detail::PutLe16(out, 0);
  forms_detail::PutLe16(out, 1);
  forms_detail::PutLe16(out, static_cast<uint16_t>(FImages.size()));
  // Image data starts right after the directory, at 38 for two images, and each further offset
  // adds the size of the image before.
  uint32_t offset = static_cast<uint32_t>(6 + 16 * FImages.size());
  for (auto& im : FImages) {
    // The field is one byte, so 256 and above are written as 0.
    out.push_back(static_cast<char>(im.Width >= 256 ? 0 : im.Width));
    out.push_back(static_cast<char>(im.Height >= 256 ? 0 : im.Height));
    // The number of colours, 16 for 4 bits; deeper images get 0, as 256 no longer fits the byte.
    out.push_back(static_cast<char>(im.BitCount <= 4 ? 1 << im.BitCount : 0));
    out.push_back('\0');
    forms_detail::PutLe16(out, 1);
    forms_detail::PutLe16(out, static_cast<uint16_t>(im.BitCount));
    forms_detail::PutLe32(out, static_cast<uint32_t>(im.Data.size()));
    forms_detail::PutLe32(out, offset);
    offset += static_cast<uint32_t>(im.Data.size());
  }
  // The data must follow in the same order as the entries, since the offsets were summed that way.
  for (auto& im : FImages) out += im.Data;
  stream->WriteBuffer(out.data(), static_cast<int32_t>(out.size()));
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TIcon)

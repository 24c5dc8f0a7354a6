/*
 * Keeps an image's bytes in FData and decodes them into the TPicture that gets drawn. The loading
 * methods replace FData, forget the frame count and call LoadPicture; Assign and SetFrame go
 * through the same step to rebuild FPicture. For a GIF that step leaves out the frames before
 * FFrame, so the decoder meets the chosen one first. Saving writes FData and not the decoded
 * picture, so it gives back what was loaded. The cache finds pictures by address, while the
 * container's items each own one picture and are searched by name.
 */
#include "ui/htmlabel/PictureContainer.h"

#include <memory>

#include "rtl/Files.h"
#include "rtl/Resources.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"

namespace {

// The cast matters where char is signed: 0xF9 would otherwise read as a negative number and never
// equal the marker.
uint8_t Byte(const String& s, size_t i) { return static_cast<uint8_t>(s[i]); }
// Low byte first, as GIF stores its numbers: the bytes 0x40 0x01 give 0x0140 = 320. The caller
// must make sure that i + 1 is inside the string.
int32_t Word16(const String& s, size_t i) { return Byte(s, i) | (Byte(s, i + 1) << 8); }

// A graphic control extension (0x21 0xF9 0x04) whose image descriptor (0x2C) follows 8 bytes on.
bool IsFrameStart(const String& s, size_t i) {
  // The length test comes first and covers the furthest byte looked at, i + 8.
  return i + 8 < s.size() && Byte(s, i) == 0x21 && Byte(s, i + 1) == 0xF9 && Byte(s, i + 2) == 0x04 &&
         Byte(s, i + 8) == 0x2C;
}

// Reads the rest of a stream into a string; the length is checked against what the stream holds.
String ReadRest(TStream* stream) {
  const int64_t left = stream->Size() - stream->Position();
  if (left <= 0) return String();
  // ReadBuffer takes a 32-bit count, so a longer rest is refused before the cast could cut it
  // short.
  if (left > INT32_MAX) throw EHTMLPictureError("Could not load image");
  String data(static_cast<size_t>(left), '\0');
  stream->ReadBuffer(data.data(), static_cast<int32_t>(left));
  return data;
}

}  // namespace

// ---- THTMLPicture ------------------------------------------------------------------------------------

THTMLPicture::~THTMLPicture() { ReleasePicture(); }

void THTMLPicture::ReleasePicture() {
  if (FPicture) FPicture->Free();
  // Cleared so that a later call, such as the destructor's after a failed load, does not free the
  // picture twice.
  FPicture = nullptr;
}

TGraphic* THTMLPicture::Graphic() const { return FPicture ? FPicture->Graphic() : nullptr; }

void THTMLPicture::Assign(TPersistent* source) {
  FEmpty = true;
  ReleasePicture();
  FFrameCount = -1;
  // The copy starts at the first frame, whichever frame the source shows.
  FFrame = 1;
  if (!source) {
    FData.clear();
    return;
  }
  if (auto* p = dynamic_cast<THTMLPicture*>(source)) {
    FData = p->FData;
    if (!FData.empty()) {
      try {
        LoadPicture();
        // Set after LoadPicture has returned, so bytes that fail to decode leave FEmpty true from
        // above.
        FEmpty = false;
      } catch (const Exception&) {
        ReleasePicture();  // bytes that do not decode give an empty picture, as a failed file load does
      }
    }
    Changed();
    return;
  }
  inherited::Assign(source);
}

// Builds the stream the decoder reads (for a GIF: without the frames before the chosen one) and decodes it.
void THTMLPicture::LoadPicture() {
  ReleasePicture();
  FFrameXPos = FFrameYPos = FFrameXSize = FFrameYSize = 0;
  // Zeroed on each load, or a bitmap loaded after a GIF would still report the GIF's screen size
  // in GetFullWidth and GetFullHeight.
  FLogicalWidth = FLogicalHeight = 0;
  String stream;
  // Ten bytes are needed because the screen height is read from bytes 8 and 9. A GIF in which no
  // frame start is found is handed to the decoder whole.
  if (HasGIFSignature() && FData.size() >= 10 && CountFrames() >= 1) {
    FLogicalWidth = Word16(FData, 6);
    FLogicalHeight = Word16(FData, 8);
    stream.reserve(FData.size());
    int32_t reached = 0;
    for (size_t i = 0; i < FData.size(); ++i) {
      if (IsFrameStart(FData, i)) {
        ++reached;
        // The last number read takes up bytes i + 15 and i + 16, hence the bound.
        if (reached == FFrame && i + 16 < FData.size()) {
          FFrameXPos = Word16(FData, i + 9);
          FFrameYPos = Word16(FData, i + 11);
          FFrameXSize = Word16(FData, i + 13);
          FFrameYSize = Word16(FData, i + 15);
        }
      }
      // Keeps what precedes the first frame, then everything from the chosen frame on. With FFrame
      // = 3 the header is copied while reached is 0, the bytes are dropped while it is 1 or 2, and
      // copying resumes at 3.
      if (reached == 0 || reached >= FFrame) stream.push_back(FData[i]);
    }
  } else {
    stream = FData;
  }
  TStringStream in(std::move(stream));
  // TPicture is given back through Free, so the holder needs its own deleter; it frees the picture
  // on both throws below. FPicture stays null until decoding has succeeded.
  std::unique_ptr<TPicture, void (*)(TPicture*)> picture(New<TPicture>(), [](TPicture* p) { p->Free(); });
  try {
    picture->LoadFromStream(&in);
  } catch (const Exception&) {
    throw EHTMLPictureError("Could not load image. Invalid format");
  }
  if (!picture->Graphic()) throw EHTMLPictureError("Could not load image");
  FPicture = picture.release();
}

int32_t THTMLPicture::Width() const {
  TGraphic* g = Graphic();
  return g ? g->Width() : 0;
}

int32_t THTMLPicture::Height() const {
  TGraphic* g = Graphic();
  return g ? g->Height() : 0;
}

void THTMLPicture::Draw(TCanvas* canvas, const RECT& rect) {
  TGraphic* g = Graphic();
  if (FEmpty || !g) return;
  if (FStretch)
    canvas->StretchDraw(rect, g);
  else
    canvas->Draw(rect.left, rect.top, g);
}

void THTMLPicture::LoadFromFile(const String& fileName) {
  try {
    TMemoryStream file;
    file.LoadFromFile(fileName);
    // ReadRest starts at the current position, so the stream must stand at its beginning to give
    // the whole file.
    file.SetPosition(0);
    FData = ReadRest(&file);
    FFrameCount = -1;  // a new file: its frames are counted anew
    FEmpty = false;
    LoadPicture();
    Changed();
  } catch (const Exception&) {
    FEmpty = true;
    ReleasePicture();
  }
}

// If ReadRest throws, the old data and picture are still in place. If decoding throws, the new
// bytes stay in FData, but FPicture is already null because LoadPicture releases it first. FFrame
// is kept, so the frame chosen earlier applies to the new data.
void THTMLPicture::LoadFromStream(TStream* stream) {
  if (!stream) return;
  FData = ReadRest(stream);
  FFrameCount = -1;
  FEmpty = false;
  try {
    LoadPicture();
  } catch (...) {
    FEmpty = true;
    throw;
  }
  Changed();
}

// Works like LoadFromStream but does not call Changed. The bytes carry no length of their own, so
// the picture's data must reach to the end of the stream.
void THTMLPicture::ReadData(TStream* stream) {
  if (!stream) return;
  FData = ReadRest(stream);
  FFrameCount = -1;
  FEmpty = false;
  try {
    LoadPicture();
  } catch (...) {
    FEmpty = true;
    throw;
  }
}

void THTMLPicture::SaveToStream(TStream* stream) {
  // The cast to 32 bits holds because ReadRest never lets more than INT32_MAX bytes into FData.
  if (stream && !FData.empty()) stream->WriteBuffer(FData.data(), static_cast<int32_t>(FData.size()));
}

void THTMLPicture::WriteData(TStream* stream) { SaveToStream(stream); }

void THTMLPicture::LoadFromResourceName(const String& name) {
  if (!FormResourceExists(name)) return;
  TStringStream s(FormResourceData(name));
  LoadFromStream(&s);
}

void THTMLPicture::LoadFromAddress(const String& url) {
  const String upper = UpperCase(url);
  if (upper.rfind("RES://", 0) == 0) {
    FID = url;
    const String rest = url.substr(6);
    if (!rest.empty()) LoadFromResourceName(rest);
    return;
  }
  if (upper.rfind("FILE://", 0) == 0) {
    // Stored before loading, so the cache finds the picture under this address even when the file
    // could not be loaded.
    FID = url;
    LoadFromFile(url.substr(7));
    return;
  }
  if (!FAsynch) {
    FRequestedAddress = url;
    FID = url;
    return;
  }
  // Other addresses would be downloaded; no download takes place, so the picture stays empty and the
  // first address is the one remembered.
  if (!FDownloading) {
    FRequestedAddress = url;
    FDownloading = true;
  }
}

bool THTMLPicture::HasGIFSignature() const { return FData.size() > 4 && FData.compare(0, 4, "GIF8") == 0; }

int32_t THTMLPicture::CountFrames() {
  // LoadPicture asks for the count on every frame change, so the scan of all bytes is done once
  // per data. Code that replaces FData must set FFrameCount back to -1.
  if (FFrameCount >= 0) return FFrameCount;
  if (!HasGIFSignature()) return -1;
  int32_t n = 0;
  for (size_t i = 0; i < FData.size(); ++i)
    if (IsFrameStart(FData, i)) ++n;
  FFrameCount = n;
  return n;
}

int32_t THTMLPicture::GetFullWidth() const {
  if (!FPicture) return 0;
  // A 20 pixel wide frame on a 100 pixel wide GIF screen gives 100. Other formats leave
  // FLogicalWidth at 0 and give the graphic's own width.
  return FLogicalWidth > 0 ? FLogicalWidth : Width();
}

int32_t THTMLPicture::GetFullHeight() const {
  if (!FPicture) return 0;
  return FLogicalHeight > 0 ? FLogicalHeight : Height();
}

void THTMLPicture::SetFrame(int32_t v) {
  FFrame = v;
  // Without data the number is just stored, and the next load from a stream or file uses it. With
  // data the picture is decoded again; if that throws, OnFrameChange is not raised.
  if (FData.empty()) return;
  LoadPicture();
  if (OnFrameChange) OnFrameChange(this);
}

// ---- THTMLPictureCache -------------------------------------------------------------------------------

THTMLPicture* THTMLPictureCache::NewPicture() {
  auto* p = New<THTMLPicture>();
  // The new picture has no address yet; LookUpPicture can find it once LoadFromAddress has set its
  // ID.
  Add(p);
  return p;
}

THTMLPicture* THTMLPictureCache::LookUpPicture(const String& url) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (PictureAt(i)->ID() == url) return PictureAt(i);
  return nullptr;
}

void THTMLPictureCache::FreePictures() {
  for (int32_t i = 0; i < Count(); ++i) PictureAt(i)->Free();
  // Empties the list so that it keeps no pointers to freed pictures. Pointers obtained earlier
  // from LookUpPicture or NewPicture are invalid from here on.
  Clear();
}

// ---- TPictureItem, TPictureCollection, TPictureContainer -------------------------------------------------

// A form holds a picture's settings and, as its "Data", the image file's own bytes. No picture is ever
// downloaded, so the download events are kept and never raised.
RTL_PUBLISHED(THTMLPicture) {
  prop("Stretch", &THTMLPicture::Stretch, &THTMLPicture::SetStretch).Default(false);
  prop("Frame", &THTMLPicture::Frame, &THTMLPicture::SetFrame).Default(1);
  event("OnFrameChange", &THTMLPicture::OnFrameChange, &THTMLPicture::OnFrameChange);
  event("OnDownLoadProgress", &THTMLPicture::OnDownLoadProgress, &THTMLPicture::OnDownLoadProgress);
  event("OnDownLoadCancel", &THTMLPicture::OnDownLoadCancel, &THTMLPicture::OnDownLoadCancel);
  event("OnDownLoadComplete", &THTMLPicture::OnDownLoadComplete, &THTMLPicture::OnDownLoadComplete);
  event("OnDownLoadError", &THTMLPicture::OnDownLoadError, &THTMLPicture::OnDownLoadError);
}

RTL_PUBLISHED(TPictureItem) {
  prop("Picture", &TPictureItem::Picture, &TPictureItem::SetPicture);
  prop("Name", &TPictureItem::Name, &TPictureItem::SetName);
  prop("Tag", &TPictureItem::Tag, &TPictureItem::SetTag).Default(0);
}

RTL_PUBLISHED(TPictureContainer) { prop("Items", &TPictureContainer::Items, &TPictureContainer::SetItems); }

// The item makes its picture once and frees it in its destructor. SetPicture and Assign copy into
// this object, so the pointer from Picture stays the same for the item's life.
TPictureItem::TPictureItem(TCollection* collection) : TCollectionItem(collection), FPicture(New<THTMLPicture>()) {}

TPictureItem::~TPictureItem() { FPicture->Free(); }

void TPictureItem::Assign(TPersistent* source) {
  if (auto* item = dynamic_cast<TPictureItem*>(source)) {
    FPicture->Assign(item->FPicture);
    FName = item->FName;
    FTag = item->FTag;
    return;
  }
  inherited::Assign(source);
}

// Passing the item class makes the collection create TPictureItem objects, which the casts in Add
// and Items rely on.
TPictureCollection::TPictureCollection(TPictureContainer* owner)
    : TCollection(TPictureItem::StaticClass()), FOwner(owner) {}

TPersistent* TPictureCollection::GetOwner() { return FOwner; }

TPictureContainer::TPictureContainer(TComponent* AOwner)
    : TComponent(AOwner), FItems(New<TPictureCollection>(this)) {}

TPictureContainer::~TPictureContainer() { FItems->Free(); }

// The item still owns the picture returned, so the caller must not free it.
THTMLPicture* TPictureContainer::LookUpPicture(const String& name) const {
  for (int32_t i = 0; i < FItems->Count(); ++i)
    if (AnsiSameText(FItems->Items(i)->Name(), name)) return FItems->Items(i)->Picture();
  return nullptr;
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(EHTMLPictureError)
RTL_DEFINE_CLASS(THTMLPicture)
RTL_DEFINE_CLASS(THTMLPictureCache)
RTL_DEFINE_CLASS(TPictureItem)
RTL_DEFINE_CLASS(TPictureCollection)
RTL_DEFINE_CLASS(TPictureContainer)

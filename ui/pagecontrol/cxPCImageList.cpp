// The tab image list: follows the control's Images, draws for the painters and keeps turned copies of the
// images for vertical captions.

#include <memory>

#include "rtl/SysUtils.h"
#include "ui/base/cxClasses.h"
#include "ui/pagecontrol/cxPC.h"
#include "ui/pagecontrol/cxPCPainters.h"

namespace {

// Hears the destruction of the base image list.
class TcxPCImageListNotifier : public TComponent {
  RTL_CLASS(TcxPCImageListNotifier, TComponent)
public:
  explicit TcxPCImageListNotifier(TComponent* AOwner) : TComponent(AOwner) {}
  TNotifyEvent OnFreed;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    // The removed component is passed on as the Sender, because a removal heard here need not be
    // the base image list's; BaseImagesFreed compares it before acting.
    if (Operation == opRemove && OnFreed.Assigned()) OnFreed(AComponent);
  }
};
RTL_DEFINE_CLASS(TcxPCImageListNotifier)

}  // namespace

TcxPCImageList::TcxPCImageList(TcxCustomTabControl* AOwner) : FOwner(AOwner) {
  FChangeLink = New<TChangeLink>();
  FChangeLink->OnChange = TNotifyEvent(this, &TcxPCImageList::Changed);
  // Created without an owner, so the destructor has to free it.
  auto* notifier = New<TcxPCImageListNotifier>(nullptr);
  notifier->OnFreed = TNotifyEvent(this, &TcxPCImageList::BaseImagesFreed);
  FFreeNotifier = notifier;
}

TcxPCImageList::~TcxPCImageList() {
  // Both registrations are withdrawn while the link and the notifier still exist, so the image
  // list is not left holding pointers to freed objects.
  if (FBaseImages) {
    FBaseImages->UnRegisterChanges(FChangeLink);
    FBaseImages->RemoveFreeNotification(FFreeNotifier);
  }
  FreeAndNil(FFreeNotifier);
  FreeAndNil(FChangeLink);
  FreeRotatedImages();
}

void TcxPCImageList::SetBaseImages(TCustomImageList* Value) {
  if (Value == FBaseImages) return;
  if (FBaseImages) {
    FBaseImages->UnRegisterChanges(FChangeLink);
    FBaseImages->RemoveFreeNotification(FFreeNotifier);
  }
  FBaseImages = Value;
  if (FBaseImages) {
    FBaseImages->RegisterChanges(FChangeLink);
    FBaseImages->FreeNotification(FFreeNotifier);
  }
  // A change of list, including one to null, also drops the turned copies, since Changed rebuilds
  // them before it tells the listener.
  Changed(this);
}

// The list is already being destroyed, so nothing is unregistered from it. The pointer is cleared
// before Changed runs, because RebuildRotatedImages would otherwise ask the dying list for its
// count.
void TcxPCImageList::BaseImagesFreed(TObject* Sender) {
  if (Sender == FBaseImages) {
    FBaseImages = nullptr;
    Changed(this);
  }
}

void TcxPCImageList::SetRotation(uint8_t Value) {
  FRotation = Value;
  Changed(this);
}

SIZE TcxPCImageList::GetSize() const {
  if (!FBaseImages || FBaseImages->Width() <= 0 || FBaseImages->Height() <= 0) return SIZE{0, 0};
  return SIZE{FBaseImages->Width(), FBaseImages->Height()};
}

SIZE TcxPCImageList::GetRotatedSize() const {
  SIZE s = GetSize();
  // Any turn other than 0 swaps the sides: a 16x24 image takes up 24x16.
  if (FRotation != 0) std::swap(s.cx, s.cy);
  return s;
}

void TcxPCImageList::FreeRotatedImages() {
  for (auto& e : FRotatedImages)
    if (e.Bitmap) FreeAndNil(e.Bitmap);
  FRotatedImages.clear();
}

// Makes one bitmap per image but draws none of them; Draw fills an entry when that image is first
// asked for. Without a turn or without images the cache stays empty.
void TcxPCImageList::RebuildRotatedImages() {
  FreeRotatedImages();
  if (FRotation == 0 || !FBaseImages || FBaseImages->Count() <= 0) return;
  FRotatedImages.resize(static_cast<size_t>(FBaseImages->Count()));
  for (auto& e : FRotatedImages) e.Bitmap = New<TBitmap>();
}

void TcxPCImageList::Changed(TObject* Sender) {
  (void)Sender;
  RebuildRotatedImages();
  if (OnChange.Assigned()) OnChange(this);
}

void TcxPCImageList::Draw(TcxCanvas* ACanvas, int32_t X, int32_t Y, int32_t AIndex, bool AEnabled,
                          TColor ABackgroundColor) {
  const int32_t count = FBaseImages ? FBaseImages->Count() : 0;
  if (count <= 0) throw Exception("TcxPCImageList.Draw: " + TranslateString("BaseImages не задан"));
  // With three images an index of 3 fails here, and the message gives the range 0 to 2.
  if (AIndex < 0 || AIndex >= count)
    throw Exception("TcxPCImageList.Draw: " +
                    Format(TranslateString("Индекс (%d) должен быть между 0 и %d"), {AIndex, count - 1}));
  const bool native = FOwner && FOwner->Painter() && FOwner->Painter()->IsNativePainting();
  const int32_t w = FBaseImages->Width(), h = FBaseImages->Height();
  if (FRotation != 0 && static_cast<size_t>(AIndex) < FRotatedImages.size()) {
    TcxPCImageListRotatedImagesElement& e = FRotatedImages[static_cast<size_t>(AIndex)];
    if (!e.Valid || e.BackgroundColor != ABackgroundColor) {
      // The size is set again on a refill because the previous turn may have left the bitmap with
      // its sides swapped, while the image is drawn upright first and turned afterwards.
      e.Bitmap->SetSize(w, h);
      e.Bitmap->Canvas()->Brush()->SetColor(ABackgroundColor);
      e.Bitmap->Canvas()->FillRect(RECT{0, 0, w, h});
      e.Bitmap->SetTransparent(native);
      FBaseImages->Draw(e.Bitmap->Canvas(), 0, 0, AIndex, AEnabled);
      TcxCanvas::RotateBitmap(e.Bitmap, FRotation, false);
      e.BackgroundColor = ABackgroundColor;
      e.Valid = true;
    }
    ACanvas->Draw(X, Y, e.Bitmap);
    return;
  }
  if (native) {
    FBaseImages->Draw(ACanvas->Canvas(), X, Y, AIndex, AEnabled);
    return;
  }
  std::unique_ptr<TBitmap> b(New<TBitmap>());
  b->SetSize(w, h);
  b->Canvas()->Brush()->Assign(ACanvas->Brush());
  b->Canvas()->Font()->Assign(ACanvas->Font());
  b->Canvas()->Pen()->Assign(ACanvas->Pen());
  // The brush just copied from the canvas may have another style, and FillRect would then not lay
  // down a plain background.
  b->Canvas()->Brush()->SetStyle(bsSolid);
  b->Canvas()->Brush()->SetColor(ABackgroundColor);
  b->Canvas()->FillRect(RECT{0, 0, w, h});
  FBaseImages->Draw(b->Canvas(), 0, 0, AIndex, AEnabled);
  ACanvas->Draw(X, Y, b.get());
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxPCImageList)

/*
 * Edits a picture whose value is a string of the graphic's own stream bytes, or null when there is
 * no picture. An assigned value is decoded into the control's picture, whose change event drives
 * layout, scroll bars and, for changes other than loading, notification. View data copies the
 * settings into a view info that does the drawing; it borrows the control's picture, or gets one
 * of its own where there is no control. Keys and the built-in menu share the same clipboard and
 * file actions. The unit's state must exist before properties are constructed, since their default
 * graphic class comes from it.
 */
#include "ui/editors-more/cxImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "forms/Clipbrd.h"
#include "forms/ExtDlgs.h"
#include "forms/Forms.h"
#include "forms/GifImg.h"
#include "forms/Jpeg.h"
#include "forms/PngImage.h"
#include "rtl/EndOnExit.h"
#include "rtl/Filer.h"
#include "rtl/ScopeExit.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "rtl/Utf8.h"
#include "ui/base/cxClasses.h"
#include "ui/base/cxGraphics.h"
#include "ui/editors/cxEditConsts.h"

namespace {

// The unit's state: the graphic-class registry (made on first use) and the shared menu images.
struct TImageState {
  // The order counts: the first entry is the default graphic class, and a search by name stops at
  // the first match.
  std::vector<TGraphicClass> GraphicClasses;
  // Made by the first call of MenuImages and freed in FinishImage. Popup menus are handed this
  // list but do not own it.
  TImageList* MenuImages = nullptr;
};
TUnitState<TImageState> ImageState;

// Resource strings of the built-in menu (translated on every showing).
const char* const cxSMenuItemCaptionCut = "Вырезать";
const char* const cxSMenuItemCaptionCopy = "Копировать";
const char* const cxSMenuItemCaptionPaste = "Вставить";
const char* const cxSMenuItemCaptionDelete = "Удалить";
const char* const cxSMenuItemCaptionLoad = "Загрузить...";
const char* const cxSMenuItemCaptionSave = "Сохранить как...";

// The six 16 x 16 menu pictures, drawn once: the fuchsia background is the mask colour. The image list
// takes clDefault as a colour of its own, so the bitmap's transparent colour (its bottom-left pixel) is
// handed over instead.
TBitmap* MakeMenuGlyph(int32_t AIndex) {
  // The caller owns the returned bitmap and frees it. The drawings leave column 0 untouched, so
  // the bottom-left pixel (0, 15) stays fuchsia and TransparentColor yields the mask colour. A new
  // drawing has to keep that pixel free.
  TBitmap* b = New<TBitmap>();
  b->SetSize(16, 16);
  TCanvas* c = b->Canvas();
  c->Brush()->SetColor(clFuchsia);
  c->FillRect(RECT{0, 0, 16, 16});
  // The right and bottom edges of a RECT are not painted, so RECT{4, 1, 5, 2} is the single pixel
  // (4, 1).
  auto fill = [&](TColor AColor, RECT R) {
    c->Brush()->SetColor(AColor);
    c->FillRect(R);
  };
  TcxCanvas frameCanvas(c);
  switch (AIndex) {
    case 0:  // cut: two blades and two rings
      // Each blade moves one column for two rows, since i / 2 drops the remainder. The left one
      // runs from column 4 to 8 and the right one from 11 to 7, so they cross near the bottom,
      // just above the rings.
      for (int32_t i = 0; i < 9; ++i) {
        fill(clGray, RECT{4 + i / 2, 1 + i, 5 + i / 2, 2 + i});
        fill(clGray, RECT{11 - i / 2, 1 + i, 12 - i / 2, 2 + i});
      }
      frameCanvas.FrameRect(RECT{2, 10, 7, 15}, clNavy);
      frameCanvas.FrameRect(RECT{9, 10, 14, 15}, clNavy);
      break;
    case 1:  // copy: two sheets
      fill(clWhite, RECT{1, 1, 10, 12});
      frameCanvas.FrameRect(RECT{1, 1, 10, 12}, clNavy);
      fill(clWhite, RECT{6, 4, 15, 15});
      frameCanvas.FrameRect(RECT{6, 4, 15, 15}, clNavy);
      break;
    case 2:  // paste: a board with a sheet
      fill(clOlive, RECT{1, 2, 12, 15});
      frameCanvas.FrameRect(RECT{1, 2, 12, 15}, clMaroon);
      fill(clGray, RECT{4, 1, 9, 4});
      fill(clWhite, RECT{7, 7, 15, 15});
      frameCanvas.FrameRect(RECT{7, 7, 15, 15}, clNavy);
      break;
    case 3:  // delete: a red cross
      // Ten overlapping 2 x 2 squares form each diagonal. The first goes from (3, 3) to (12, 12),
      // the second starts at (12, 3) and ends at (3, 12).
      for (int32_t i = 0; i < 10; ++i) {
        fill(clRed, RECT{3 + i, 3 + i, 5 + i, 5 + i});
        fill(clRed, RECT{12 - i, 3 + i, 14 - i, 5 + i});
      }
      break;
    case 4:  // load: an open folder
      fill(clYellow, RECT{1, 4, 14, 14});
      frameCanvas.FrameRect(RECT{1, 4, 14, 14}, clOlive);
      fill(clOlive, RECT{1, 3, 6, 4});
      break;
    default:  // save: a disk
      fill(clNavy, RECT{1, 1, 15, 15});
      fill(clWhite, RECT{4, 2, 12, 7});
      fill(clSilver, RECT{5, 10, 11, 15});
      break;
  }
  return b;
}

// Builds the shared list on first use. A picture's position equals its glyph number, and
// UpdateEditPopupMenu uses the menu tags 0 to 5 as image indexes, so the order of the cases in
// MakeMenuGlyph must match those tags.
TImageList* MenuImages() {
  TImageList*& images = ImageState->MenuImages;
  if (!images) {
    images = New<TImageList>(nullptr);
    for (int32_t i = 0; i < 6; ++i) {
      TBitmap* glyph = MakeMenuGlyph(i);
      // The list takes its picture size from the first glyph, and this has to happen before that
      // glyph is added.
      if (i == 0) {
        images->SetWidth(glyph->Width());
        images->SetHeight(glyph->Height());
      }
      images->AddMasked(glyph, glyph->TransparentColor());
      glyph->Free();
    }
  }
  return images;
}

// The 8-byte header some stores put in front of the graphic data: 1, 0x0100, the length of the rest.
bool HasValueHeader(const String& S) {
  // The tests below read bytes 0 to 7, so a shorter string must be turned away first.
  if (S.size() < 8) return false;
  // Numbers are put together byte by byte, low byte first, so the result does not depend on the
  // machine's byte order or on alignment. The cast to uint8_t keeps bytes from 0x80 up from
  // turning negative.
  auto u16 = [&](size_t i) {
    return static_cast<uint16_t>(static_cast<uint8_t>(S[i]) | (static_cast<uint8_t>(S[i + 1]) << 8));
  };
  uint32_t len = 0;
  for (size_t i = 0; i < 4; ++i) len |= static_cast<uint32_t>(static_cast<uint8_t>(S[4 + i])) << (8 * i);
  // All three parts must agree, which makes it unlikely that plain graphic data is taken for a
  // header. A value of 108 bytes has a header if it starts with 01 00 00 01 64 00 00 00, as 0x64
  // is 100 and 108 - 8 is 100. A length read as negative cannot match.
  return u16(0) == 1 && u16(2) == 0x0100 && static_cast<int64_t>(static_cast<int32_t>(len)) ==
                                                 static_cast<int64_t>(S.size()) - 8;
}

// Treats a missing picture object, a picture without a graphic and a graphic without content
// alike, so callers can pass what they have without a null test of their own.
bool IsPictureEmpty(TPicture* APicture) {
  return !APicture || !APicture->Graphic() || APicture->Graphic()->Empty();
}

}  // namespace

// ---- graphic classes and the value format -----------------------------------------------------------------

std::vector<TGraphicClass>& GetGraphicClassList() {
  // Returns the live list, so entries a caller adds stay in it. The standard classes are filled in
  // only while the list is empty; a list that was emptied is filled again on the next call.
  std::vector<TGraphicClass>& list = ImageState->GraphicClasses;
  if (list.empty()) {
    // No metafile class exists on this platform; the two formats it adds (PNG, GIF) follow the JPEG.
    for (TGraphicClass cls : {TBitmap::StaticClass(), TIcon::StaticClass(), TJPEGImage::StaticClass(),
                              TPngImage::StaticClass(), TGIFImage::StaticClass()})
      if (std::find(list.begin(), list.end(), cls) == list.end()) list.push_back(cls);
  }
  return list;
}

// Compares class names without regard to case. Null means that the name is not in the list, and
// SetGraphicClassName then keeps the class it has.
TGraphicClass FindGraphicClassByName(const String& AName) {
  for (TGraphicClass cls : GetGraphicClassList())
    if (SameText(cls->ClassName(), AName)) return cls;
  return nullptr;
}

TGraphicClass GetDefaultGraphicClass() {
  auto& list = GetGraphicClassList();
  return list.empty() ? nullptr : list.front();
}

// Decodes a value into the picture and returns false when there were bytes that could not be read.
// The picture is left empty in that case, so the caller must keep the value itself if it still
// needs the bytes, as AssignEditValue does.
bool TryLoadPictureFromValue(TPicture* APicture, TGraphicClass AGraphicClass, const Variant& AValue) {
  // A value that is not a string counts as no picture and as success. AssignEditValue therefore
  // judges such values on its own.
  if (!VarIsStr(AValue)) {
    APicture->Assign(nullptr);
    return true;
  }
  String s = VarToStr(AValue);
  if (s.size() < 8) {
    APicture->Assign(nullptr);
    // A short value is empty by the format's rules; only a non-empty one is data we failed to read.
    return s.empty();
  }
  // The header is optional: with one, decoding starts at byte 8, without one at byte 0.
  size_t start = HasValueHeader(s) ? 8 : 0;
  TMemoryStream* stream = New<TMemoryStream>();
  bool ok = true;
  try {
    stream->WriteBuffer(s.data() + start, static_cast<int32_t>(s.size() - start));
    stream->SetPosition(0);
    // Reached when the value was a header and nothing else, with a stated length of 0. That is a
    // valid empty picture, not a failure.
    if (stream->Size() == 0) {
      APicture->Assign(nullptr);
    } else if (AGraphicClass) {
      TGraphic* graphic = CreateAs<TGraphic>(AGraphicClass);
      // The temporary graphic is freed on each way out of this block, including a LoadFromStream
      // that throws on bad data.
      EndOnExit free([&] { graphic->Free(); });
      graphic->LoadFromStream(stream);
      APicture->SetGraphic(graphic);
    } else {
      // Without a class there is nothing to tell the format by, so the data is read as a bitmap.
      APicture->Bitmap()->LoadFromStream(stream);
    }
  } catch (Exception&) {
    // Broken data is an expected case here, so the exception becomes the result. Running out of
    // memory is caught as well, since damaged size fields can ask for far too much.
    ok = false;
  } catch (std::bad_alloc&) {
    ok = false;
  }
  // A load that failed half way may have left something in the picture, so it is emptied before
  // the failure is reported.
  if (!ok) APicture->Assign(nullptr);
  stream->Free();
  return ok;
}

// For drawing and measuring, where an unreadable value is simply shown as empty and the result has
// no use.
void LoadPictureFromValue(TPicture* APicture, TGraphicClass AGraphicClass, const Variant& AValue) {
  TryLoadPictureFromValue(APicture, AGraphicClass, AValue);
}

// Writes the graphic's stream data without the 8-byte header. A value that was loaded with one is
// therefore saved without it, and loading accepts both forms.
String SavePictureToString(TPicture* APicture) {
  if (IsPictureEmpty(APicture)) return String();
  TMemoryStream* stream = New<TMemoryStream>();
  ScopeExit free([&] { stream->Free(); });
  APicture->Graphic()->SaveToStream(stream);
  // The length is given explicitly because picture data contains zero bytes, which would otherwise
  // end the string.
  return String(static_cast<const char*>(stream->Memory()), static_cast<size_t>(stream->Size()));
}

// A zero width or height has no aspect: the quotient would divide by zero, so the rectangle stays.
RECT FitRectToAspect(const RECT& R, int32_t AWidth, int32_t AHeight) {
  int32_t w = R.right - R.left, h = R.bottom - R.top;
  if (w <= 0 || h <= 0 || AWidth <= 0 || AHeight <= 0) return R;
  RECT result{R.left, R.top, R.left, R.top};
  // If the rectangle is relatively wider than the picture, the height is used in full and the
  // width follows; otherwise the other way round. A 50 x 50 picture in 200 x 100 compares 2.0 with
  // 1.0 and becomes 100 x 100. The result starts at the top-left corner of R; centring is left to
  // PictureRect.
  if (static_cast<double>(w) / h >= static_cast<double>(AWidth) / AHeight) {
    // Multiplies in 64 bits before dividing: two large 32-bit sides could overflow, and dividing
    // first would lose the fraction.
    result.right = R.left + static_cast<int32_t>(static_cast<int64_t>(h) * AWidth / AHeight);
    result.bottom = R.bottom;
  } else {
    result.right = R.right;
    result.bottom = R.top + static_cast<int32_t>(static_cast<int64_t>(w) * AHeight / AWidth);
  }
  return result;
}

namespace {
void StartImage() {
  ImageState.Create();
  RegisterImageEditor();
}
void FinishImage() {
  // The list is freed before the state, because the state holds a bare pointer that nothing could
  // reach afterwards.
  FreeAndNil(ImageState->MenuImages);
  ImageState.Free();
}
}  // namespace

constinit const TUnit cxImageUnit{"cxImage", {&cxEditUnit}, &StartImage, &FinishImage};

void RegisterImageEditor() {
  GetRegisteredEditProperties()->Register(TcxImageProperties::StaticClass(), cxSEditRepositoryImageItem);
}

// ---- TcxPopupMenuLayout -------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxPopupMenuLayout) {
  prop("MenuItems", &TcxPopupMenuLayout::MenuItems, &TcxPopupMenuLayout::SetMenuItems)
      .Default(TcxPopupMenuItems{pmiCut, pmiCopy, pmiPaste, pmiDelete, pmiLoad, pmiSave});
  prop("CustomMenuItemCaption", &TcxPopupMenuLayout::CustomMenuItemCaption,
       &TcxPopupMenuLayout::SetCustomMenuItemCaption);
  prop("CustomMenuItemGlyph", &TcxPopupMenuLayout::CustomMenuItemGlyph,
       &TcxPopupMenuLayout::SetCustomMenuItemGlyph)
      .Stored(&TcxPopupMenuLayout::HasCustomMenuItemGlyph);
}

// The glyph belongs to the layout. It is null until somebody sets it or asks for it.
TcxPopupMenuLayout::~TcxPopupMenuLayout() { FreeAndNil(FCustomMenuItemGlyph); }

void TcxPopupMenuLayout::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TcxPopupMenuLayout*>(Source)) {
    FMenuItems = source->FMenuItems;
    FCustomMenuItemCaption = source->FCustomMenuItemCaption;
    // Looks at the source's field first. Calling its getter straight away would create an empty
    // bitmap in a source that has no glyph.
    SetCustomMenuItemGlyph(source->FCustomMenuItemGlyph ? source->CustomMenuItemGlyph() : nullptr);
    return;
  }
  inherited::Assign(Source);
}

// Creates the bitmap on demand, so the result is not null, but asking has a side effect. Code that
// only wants to know whether a glyph exists should call HasCustomMenuItemGlyph, as
// UpdateEditPopupMenu does.
TBitmap* TcxPopupMenuLayout::CustomMenuItemGlyph() {
  if (!FCustomMenuItemGlyph) FCustomMenuItemGlyph = New<TBitmap>();
  return FCustomMenuItemGlyph;
}

// Null removes the glyph. Another bitmap is assigned into the layout's own one, so the caller
// keeps ownership of Value.
void TcxPopupMenuLayout::SetCustomMenuItemGlyph(TBitmap* Value) {
  if (!Value) {
    FreeAndNil(FCustomMenuItemGlyph);
    return;
  }
  CustomMenuItemGlyph()->Assign(Value);
}

// ---- TcxCustomImageProperties -------------------------------------------------------------------------------

RTL_PUBLISHED(TcxCustomImageProperties) {}

RTL_PUBLISHED(TcxImageProperties) {
  prop("Caption", &TcxImageProperties::Caption, &TcxImageProperties::SetCaption);
  prop("Center", &TcxImageProperties::Center, &TcxImageProperties::SetCenter).Default(true);
  prop("CustomFilter", &TcxImageProperties::CustomFilter, &TcxImageProperties::SetCustomFilter);
  prop("GraphicClassName", &TcxImageProperties::GraphicClassName, &TcxImageProperties::SetGraphicClassName)
      .Stored(&TcxImageProperties::IsGraphicClassNameStored);
  prop("GraphicTransparency", &TcxImageProperties::GraphicTransparency,
       &TcxImageProperties::SetGraphicTransparency)
      .Default(gtDefault);
  prop("PopupMenuLayout", &TcxImageProperties::PopupMenuLayout, &TcxImageProperties::SetPopupMenuLayout);
  prop("ShowFocusRect", &TcxImageProperties::ShowFocusRect, &TcxImageProperties::SetShowFocusRect).Default(true);
  prop("Stretch", &TcxImageProperties::Stretch, &TcxImageProperties::SetStretch).Default(false);
  event("OnAssignPicture", &TcxImageProperties::OnAssignPicture, &TcxImageProperties::OnAssignPicture);
  event("OnCustomClick", &TcxImageProperties::OnCustomClick, &TcxImageProperties::OnCustomClick);
  event("OnGetGraphicClass", &TcxImageProperties::OnGetGraphicClass, &TcxImageProperties::OnGetGraphicClass);
}

// Starts with the default graphic class, not with none. This is why a cleared class name needs its
// own mark in form data.
TcxCustomImageProperties::TcxCustomImageProperties(TPersistent* AOwner)
    : TcxCustomEditProperties(AOwner),
      FGraphicClass(::GetDefaultGraphicClass()),
      FPopupMenuLayout(New<TcxPopupMenuLayout>()) {
  RegisterImageEditor();
}

TcxCustomImageProperties::~TcxCustomImageProperties() { FreeAndNil(FPopupMenuLayout); }

void TcxCustomImageProperties::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxCustomImageProperties*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  BeginUpdate();
  // The setters below may each report a change; the bracket groups them, and the guard ends the
  // update if one of them throws.
  EndOnExit update([&] { EndUpdate(true); });
  inherited::Assign(Source);
  SetCaption(source->FCaption);
  SetCenter(source->FCenter);
  // Set directly, without Changed: the filter is read when a file dialog opens and has no effect
  // on how the editor looks.
  FCustomFilter = source->FCustomFilter;
  SetGraphicClass(source->FGraphicClass);
  SetGraphicTransparency(source->FGraphicTransparency);
  // Copies the contents and not the pointer, since each properties object frees its own layout in
  // its destructor.
  FPopupMenuLayout->Assign(source->FPopupMenuLayout);
  SetShowFocusRect(source->FShowFocusRect);
  SetStretch(source->FStretch);
  OnAssignPicture = source->OnAssignPicture;
  OnCustomClick = source->OnCustomClick;
  OnGetGraphicClass = source->OnGetGraphicClass;
}

TClass TcxCustomImageProperties::GetContainerClass() const { return TcxImage::StaticClass(); }

TcxCustomEditViewDataClass TcxCustomImageProperties::GetViewDataClass() const {
  return TcxCustomEditViewDataClass::Of<TcxImageViewData>();
}

TClass TcxCustomImageProperties::GetViewInfoClass() const { return TcxImageViewInfo::StaticClass(); }

// A picture has no text of its own, so a value that is not null is represented by the caption and
// a null value by an empty string.
WideString TcxCustomImageProperties::GetDisplayText(const Variant& AEditValue, bool, bool) {
  if (VarIsNull(AEditValue)) return WideString();
  return Utf8ToUtf16(FCaption);
}

// There is no text to check here. The method instead gives OnAssignPicture its chance to change
// the picture just before the value is taken.
void TcxCustomImageProperties::CheckDisplayValue(Variant&, String&, IcxEditValidationSite* AEdit, bool&) {
  auto* edit = dynamic_cast<TcxCustomImage*>(AEdit);
  if (!edit) return;
  // The guards run in reverse order on the way out: the modified state comes back first, then
  // value changes are unlocked. A handler that throws leaves neither of them hanging.
  edit->LockEditValueChanging(true);
  EndOnExit unlock([&] { edit->LockEditValueChanging(false); });
  edit->DoOnAssignPicture();
  // The modified flag is put aside and cleared for the DoEditing call, then restored, so this
  // check does not itself alter whether the editor counts as modified.
  edit->SaveModified();
  EndOnExit modified([&] { edit->RestoreModified(); });
  edit->SetModified(false);
  edit->DoEditing();
}

TGraphicClass TcxCustomImageProperties::GetDefaultGraphicClass() const { return ::GetDefaultGraphicClass(); }

TGraphicClass TcxCustomImageProperties::GetGraphicClass(TObject* AItem, int32_t ARecordIndex,
                                                        bool APastingFromClipboard) {
  TGraphicClass result = FGraphicClass;
  // A fixed class wins and the event is not asked. Without one, the event starts from TBitmap for
  // a paste and from null for a load, and may put another class in place. A result that is still
  // null makes loading fall back to a bitmap.
  if (!result) {
    result = APastingFromClipboard ? TBitmap::StaticClass() : nullptr;
    if (OnGetGraphicClass) OnGetGraphicClass(AItem, ARecordIndex, APastingFromClipboard, result);
  }
  return result;
}

void TcxCustomImageProperties::SetCaption(const String& Value) {
  if (FCaption == Value) return;
  FCaption = Value;
  Changed();
}

void TcxCustomImageProperties::SetCenter(bool Value) {
  if (FCenter == Value) return;
  FCenter = Value;
  Changed();
}

void TcxCustomImageProperties::SetGraphicClass(TGraphicClass Value) {
  if (FGraphicClass == Value) return;
  FGraphicClass = Value;
  Changed();
}

String TcxCustomImageProperties::GraphicClassName() const {
  return FGraphicClass ? String(FGraphicClass->ClassName()) : String();
}

// An empty name selects "no fixed class", which lets OnGetGraphicClass decide for each value. An
// unknown name is ignored and the present class stays.
void TcxCustomImageProperties::SetGraphicClassName(const String& Value) {
  if (Value.empty()) {
    SetGraphicClass(nullptr);
    return;
  }
  if (TGraphicClass cls = FindGraphicClassByName(Value)) SetGraphicClass(cls);
}

void TcxCustomImageProperties::SetGraphicTransparency(TcxImageTransparency Value) {
  if (FGraphicTransparency == Value) return;
  FGraphicTransparency = Value;
  Changed();
}

void TcxCustomImageProperties::SetShowFocusRect(bool Value) {
  if (FShowFocusRect == Value) return;
  FShowFocusRect = Value;
  Changed();
}

void TcxCustomImageProperties::SetStretch(bool Value) {
  if (FStretch == Value) return;
  FStretch = Value;
  Changed();
}

// The default class is not "none", so an empty class name needs a mark of its own in form data.
void TcxCustomImageProperties::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  Filer->DefineProperty("IsGraphicClassNameEmpty",
                        TReaderProc(this, &TcxCustomImageProperties::ReadIsGraphicClassNameEmpty),
                        TWriterProc(this, &TcxCustomImageProperties::WriteIsGraphicClassNameEmpty),
                        FGraphicClass == nullptr);
}

void TcxCustomImageProperties::ReadIsGraphicClassNameEmpty(TReader* Reader) {
  // The value has to be read to move the reader past it. Its content does not matter, because the
  // mark is written only when the name is empty.
  Reader->ReadBoolean();
  SetGraphicClassName(String());
}

void TcxCustomImageProperties::WriteIsGraphicClassNameEmpty(TWriter* Writer) { Writer->WriteBoolean(true); }

// ---- TcxImageViewInfo -----------------------------------------------------------------------------------------

TcxImageViewInfo::~TcxImageViewInfo() {
  // A borrowed picture belongs to the control and must not be freed here. FreePicture is set where
  // SetDrawTextFromValue creates a picture for this view info.
  if (FreePicture) FreeAndNil(Picture);
  FreeAndNil(TempBitmap);
}

// Draw shows the caption in exactly this case: there is nothing to paint as a picture and there is
// a caption.
bool TcxImageViewInfo::PaintsText() const { return IsPictureEmpty(Picture) && !Caption.empty(); }

void TcxImageViewInfo::Assign(TObject* Source) {
  inherited::Assign(Source);
  if (auto* source = dynamic_cast<TcxImageViewInfo*>(Source)) {
    ShowFocusRect = source->ShowFocusRect;
    TopLeft = source->TopLeft;
    Caption = source->Caption;
    Center = source->Center;
    Stretch = source->Stretch;
    FullClientRect = source->FullClientRect;
    HScrollBarShown = source->HScrollBarShown;
    VScrollBarShown = source->VScrollBarShown;
    // A view info with a picture of its own keeps it; overwriting the pointer would lose the
    // object it has to free. Otherwise the source's picture is borrowed.
    if (!FreePicture) Picture = source->Picture;
  }
}

// Works out where the picture goes inside C. The result may reach beyond C when an unstretched
// picture is larger than the client area, and Draw clips it.
RECT TcxImageViewInfo::PictureRect(const RECT& C) const {
  int32_t pw = Picture ? Picture->Width() : 0, ph = Picture ? Picture->Height() : 0;
  int32_t cw = C.right - C.left, ch = C.bottom - C.top;
  RECT t{};
  if (Stretch) {
    t = FitRectToAspect(C, pw, ph);
    // FitRectToAspect leaves the spare room at the right or bottom, and half of it is moved to the
    // other side. A 100 x 100 result in a 200 x 100 client moves right by 50 and down by 0.
    if (Center) OffsetRect(&t, (cw - (t.right - t.left)) / 2, (ch - (t.bottom - t.top)) / 2);
  } else {
    // Natural size. Centred pictures ignore the scroll position, while others are shifted by it:
    // with TopLeft.x at 30, the picture starts 30 pixels left of the client area.
    t = RECT{C.left, C.top, C.left + pw, C.top + ph};
    if (Center)
      OffsetRect(&t, (cw - pw) / 2, (ch - ph) / 2);
    else
      OffsetRect(&t, -TopLeft.x, -TopLeft.y);
  }
  return t;
}

// A solid black frame one pixel wide along the inside of R.
void TcxImageViewInfo::DrawFocusFrame(TcxCanvas* ACanvas, const RECT& R) {
  ACanvas->Brush()->SetColor(clBlack);
  ACanvas->FillRect(RECT{R.left, R.top, R.left + 1, R.bottom});
  ACanvas->FillRect(RECT{R.right - 1, R.top, R.right, R.bottom});
  ACanvas->FillRect(RECT{R.left, R.top, R.right, R.top + 1});
  ACanvas->FillRect(RECT{R.left, R.bottom - 1, R.right, R.bottom});
}

void TcxImageViewInfo::Draw(TcxCanvas* ACanvas) {
  RECT c = ClientRect;
  // Without a picture the inherited drawing paints the background, and the caption and focus frame
  // go on top of it. PictureRect is not needed here.
  if (IsPictureEmpty(Picture)) {
    inherited::Draw(ACanvas);
    if (!Caption.empty()) {
      // A clear brush lets the background show between the letters. It is set back to solid
      // afterwards for whatever is drawn next on the same canvas.
      ACanvas->Brush()->SetStyle(bsClear);
      if (Font) ACanvas->Font()->Assign(Font);
      ACanvas->Font()->SetColor(TextColor);
      ACanvas->DrawText(Caption, c, tfSingleLine | tfAlignHCenter | tfAlignVCenter);
      ACanvas->Brush()->SetStyle(bsSolid);
    }
    if (ShowFocusRect) DrawFocusFrame(ACanvas, c);
    return;
  }
  RECT t = PictureRect(c);

  // The border area and the buttons, with the client area left to the picture.
  TcxRegion* saved = ACanvas->GetClipRegion();
  // The client area is cut out while the border and buttons are drawn, so that the picture is not
  // painted over a freshly filled background, which would flicker.
  ACanvas->ExcludeFromClip(c);
  PaintEditButtons(ACanvas, false);
  ACanvas->SetClipRegion(saved, rcmCopy);

  RECT clip = c;
  if (ShowFocusRect) {
    DrawFocusFrame(ACanvas, c);
    // The picture is kept one pixel inside, so that it does not cover the frame just drawn.
    InflateRect(&clip, -1, -1);
  }
  saved = ACanvas->GetClipRegion();
  ACanvas->IntersectClip(clip);
  // Stays in force until the method ends, because the filling around the picture at the bottom
  // needs the same clip.
  EndOnExit restore([&] { ACanvas->SetClipRegion(saved, rcmCopy); });
  TGraphic* graphic = Picture->Graphic();
  // Direct drawing is enough when the editor is transparent, where the surroundings are meant to
  // show through, or when the graphic covers its whole rectangle anyway.
  if (Transparent || !graphic->Transparent()) {
    ACanvas->Canvas()->StretchDraw(t, graphic);
  } else {
    // A transparent graphic is flattened onto the background first, so that what shows through it
    // is the editor's colour and not whatever was painted there before.
    try {
      // The bitmap is kept for later paints and freed by the destructor. It has the picture's
      // natural size, and the stretching is done in one step when it is copied to the canvas.
      if (!TempBitmap) TempBitmap = New<TBitmap>();
      TempBitmap->SetSize(Picture->Width(), Picture->Height());
      TempBitmap->Canvas()->Brush()->SetColor(BackgroundColor);
      TempBitmap->Canvas()->FillRect(RECT{0, 0, Picture->Width(), Picture->Height()});
      TempBitmap->Canvas()->Draw(0, 0, graphic);
      ACanvas->Canvas()->StretchDraw(t, TempBitmap);
    } catch (EOutOfResources&) {
      // Without resources for the bitmap, the background is filled on the canvas itself and the
      // transparent graphic drawn over it. That needs no extra memory but paints the area twice.
      ACanvas->Brush()->SetColor(BackgroundColor);
      ACanvas->FillRect(c);
      ACanvas->Canvas()->StretchDraw(t, graphic);
    }
  }
  RECT covered{};
  IntersectRect(&covered, &t, &c);
  // If the picture does not cover the client area, the rest is filled with the background. The
  // picture's rectangle is excluded first, or the fill would wipe it out. A transparent editor
  // leaves the rest as it is.
  if (!EqualRect(&covered, &c) && !Transparent) {
    ACanvas->ExcludeFromClip(t);
    ACanvas->Brush()->SetColor(BackgroundColor);
    ACanvas->FillRect(c);
  }
}

// ---- TcxImageViewData -----------------------------------------------------------------------------------------

void TcxImageViewData::CalculateEditRects(TcxCanvas* ACanvas, const RECT& ABounds, bool AIsMouseEvent,
                                          TcxCustomEditViewInfo* AViewInfo, TShiftState AShift,
                                          TMouseButton AButton, POINT AMousePos) {
  inherited::CalculateEditRects(ACanvas, ABounds, AIsMouseEvent, AViewInfo, AShift, AButton, AMousePos);
  // With empty bounds there is nothing to lay out, and the view info keeps the settings from its
  // last calculation.
  if (IsRectEmpty(&ABounds)) return;
  auto* vi = dynamic_cast<TcxImageViewInfo*>(AViewInfo);
  auto* properties = dynamic_cast<TcxCustomImageProperties*>(Properties);
  if (!vi || !properties) return;
  vi->Caption = properties->Caption();
  vi->Center = properties->Center();
  vi->Stretch = properties->Stretch();
  // The frame needs three things: the property, the focus, and a row that is not shown as
  // selected.
  vi->ShowFocusRect = properties->ShowFocusRect() && vi->Focused && !IsRowSelected;
  // Centred and stretched pictures do not scroll, so an offset left from an earlier setting is
  // cleared.
  if (vi->Center || vi->Stretch) vi->TopLeft = POINT{0, 0};
  // The scroll bars of a stand-alone editor take strips of the client area.
  vi->FullClientRect = vi->ClientRect;
  // Cleared first and set again below for the bars that are visible now. RefreshScrollBars
  // compares these flags with the bars to see whether this layout is out of date.
  vi->HScrollBarShown = vi->VScrollBarShown = false;
  if (auto* image = dynamic_cast<TcxCustomImage*>(Edit); image && !IsInplace) {
    if (image->HScrollBar() && image->HScrollBar()->Visible()) {
      vi->HScrollBarShown = true;
      // The rectangle is not allowed to turn inside out: a client 10 high with a bar of 16 ends
      // with height 0 and not -6.
      vi->ClientRect.bottom = std::max(vi->ClientRect.top, vi->ClientRect.bottom - image->HScrollBar()->Height());
    }
    if (image->VScrollBar() && image->VScrollBar()->Visible()) {
      vi->VScrollBarShown = true;
      vi->ClientRect.right = std::max(vi->ClientRect.left, vi->ClientRect.right - image->VScrollBar()->Width());
    }
    // The inherited calculation set the text rectangle for the full client area, so it has to
    // follow the reduced one.
    vi->TextRect = vi->ClientRect;
  }
}

void TcxImageViewData::SetDrawTextFromValue(TcxCanvas*, const Variant& AEditValue,
                                            TcxCustomEditViewInfo* AViewInfo) {
  auto* vi = dynamic_cast<TcxImageViewInfo*>(AViewInfo);
  auto* properties = dynamic_cast<TcxCustomImageProperties*>(Properties);
  if (!vi || !properties) return;
  if (!VarIsStr(AEditValue)) {
    // The picture object is emptied but kept, so the next value drawn with this view info can use
    // it again.
    if (vi->Picture) vi->Picture->Assign(nullptr);
    return;
  }
  // A view info without a control gets its picture here, at the first value that holds data.
  // FreePicture marks it for the destructor.
  if (!vi->Picture) {
    vi->Picture = New<TPicture>();
    vi->FreePicture = true;
  }
  LoadPictureFromValue(vi->Picture, properties->GetGraphicClass(InplaceItem, RecordIndex, false), AEditValue);
  // The graphic was just loaded and has its own transparency, so the property must be applied
  // after each load. With gtDefault the graphic's own setting stays.
  if (properties->GraphicTransparency() != gtDefault && !IsPictureEmpty(vi->Picture))
    vi->Picture->Graphic()->SetTransparent(properties->GraphicTransparency() == gtTransparent);
}

void TcxImageViewData::MeasureContentPart(TcxCanvas* ACanvas, const Variant& AEditValue, SIZE& ASize,
                                          const TcxEditSizeProperties& ASizeRequest) {
  auto* properties = static_cast<TcxCustomImageProperties*>(Properties);
  if (IsInplace) {
    // An active in-place editor already has its size from the cell, so the content is that size
    // without the borders and the picture is not decoded.
    if (Edit) {
      RECT extent{};
      GetClientExtent(extent);
      ASize = SIZE{Edit->Width() - (extent.left + extent.right), Edit->Height() - (extent.top + extent.bottom)};
      return;
    }
    // Starting size for a value that is not a string and has no caption to measure.
    ASize = SIZE{0, properties->DefaultContentHeight()};
    if (VarIsStr(AEditValue)) {
      TPicture* picture = New<TPicture>();
      EndOnExit free([&] { picture->Free(); });
      LoadPictureFromValue(picture, properties->GetGraphicClass(InplaceItem, RecordIndex, false), AEditValue);
      ASize = SIZE{picture->Width(), picture->Height()};
      // Scales the height to the requested width. A 200 x 100 picture asked for at width 50 gives
      // 50 x 25. Halves go to the even number in the default rounding mode: 200 x 50 at width 50
      // is 12.5 and gives 12. The width test avoids a division by zero for an unreadable picture.
      if (properties->Stretch() && ASizeRequest.Width > 0 && picture->Width() > 0)
        ASize = SIZE{ASizeRequest.Width,
                     static_cast<int32_t>(std::nearbyint(static_cast<double>(picture->Height()) *
                                                         ASizeRequest.Width / picture->Width()))};
    } else if (!properties->Caption().empty() && ACanvas) {
      ACanvas->Font()->Assign(Style->GetVisibleFont());
      ACanvas->TextExtent(properties->Caption(), ASize);
    }
    return;
  }
  auto* image = dynamic_cast<TcxCustomImage*>(Edit);
  // A stand-alone editor measures the picture it holds and ignores the value passed in. An empty
  // picture gives no size, which is why CanAutoSize refuses it at design time.
  ASize = image ? SIZE{image->Picture()->Width(), image->Picture()->Height()} : SIZE{0, 0};
}

// ---- TcxCustomImage -------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxCustomImage) {}

RTL_PUBLISHED(TcxImage) {
  prop("AutoSize", &TcxImage::AutoSize, &TcxImage::SetAutoSize).Default(false);
  prop("Picture", &TcxImage::Picture, &TcxImage::SetPicture);
  prop("Properties", &TcxImage::Properties, &TcxImage::SetProperties);
  prop("Style", &TcxImage::Style, &TcxImage::SetStyle);
  prop("StyleDisabled", &TcxImage::StyleDisabled, &TcxImage::SetStyleDisabled);
  prop("StyleFocused", &TcxImage::StyleFocused, &TcxImage::SetStyleFocused);
  prop("StyleHot", &TcxImage::StyleHot, &TcxImage::SetStyleHot);
  event("OnEditing", &TcxImage::OnEditing, &TcxImage::OnEditing);
  event("OnGetGraphicClass", &TcxImage::OnGetGraphicClass, &TcxImage::OnGetGraphicClass);
  prop("DragKind", &TcxImage::DragKind, &TcxImage::SetDragKind).Default(dkDrag);
  event("OnEndDock", &TcxImage::OnEndDock, &TcxImage::OnEndDock);
  event("OnStartDock", &TcxImage::OnStartDock, &TcxImage::OnStartDock);
}

TcxCustomImage::TcxCustomImage(TComponent* AOwner) : TcxCustomEdit(AOwner) {}

TcxCustomImage::~TcxCustomImage() {
  // The list with the custom glyph was created with the menu as its owner and goes with it.
  FreeAndNil(FEditPopupMenu);
  // The view info outlives this destructor body, so the borrowed pointer is taken away before the
  // picture is freed.
  if (auto* vi = dynamic_cast<TcxImageViewInfo*>(ViewInfo()); vi && !vi->FreePicture) vi->Picture = nullptr;
  FreeAndNil(FPicture);
}

void TcxCustomImage::InitializeEdit() {
  inherited::InitializeEdit();
  SetAutoSize(false);
  SetWidth(140);
  SetHeight(100);
  FClipboardFormat = CF_PICTURE();
  FPicture = New<TPicture>();
  // From here on a change to the picture, whether by a user action or by code, arrives in
  // PictureChanged.
  FPicture->OnChange = TNotifyEvent(this, &TcxCustomImage::PictureChanged);
  if (auto* vi = dynamic_cast<TcxImageViewInfo*>(ViewInfo())) vi->Picture = FPicture;
}

void TcxCustomImage::InitializeViewData(TcxCustomEditViewData* AViewData) {
  inherited::InitializeViewData(AViewData);
  // A view info made again (another properties class) learns the picture anew.
  if (auto* vi = dynamic_cast<TcxImageViewInfo*>(ViewInfo()); vi && !vi->FreePicture) vi->Picture = FPicture;
}

// Bytes that could not be decoded come back exactly as they were assigned, although the picture is
// empty. Otherwise an empty picture is null, and a filled one is encoded anew on each call.
Variant TcxCustomImage::GetEditValue() {
  if (FHoldsUndecodableValue) return FUndecodableValue;
  if (IsPictureEmpty(FPicture)) return Null();
  return Variant(SavePictureToString(FPicture));
}

void TcxCustomImage::AssignEditValue(const Variant& Value) {
  // Tells PictureChanged that the change comes from loading: it then sends no change notification
  // and does not discard the undecodable bytes. The guard resets the flag even if the loading
  // throws.
  FInternalChanging = true;
  ScopeExit restore([&] { FInternalChanging = false; });
  bool readable = true;
  if (VarIsStr(Value)) {
    readable = TryLoadPictureFromValue(FPicture, GetGraphicClass(false), Value);
  } else {
    FPicture->Assign(nullptr);
    // Null and unassigned values are ordinary empty pictures. Another type, such as a number,
    // cannot be shown and is kept in the same way as unreadable bytes.
    readable = VarIsNull(Value) || VarIsEmpty(Value);
  }
  // Bytes we cannot show are kept as they came, so that a post without a user change stores them back
  // unchanged instead of erasing them.
  FHoldsUndecodableValue = !readable;
  // Set after the picture was changed, and for a readable value reset, so that bytes from an
  // earlier value cannot come back through GetEditValue.
  FUndecodableValue = readable ? Variant() : Value;
  // Loading is not an edit, so the editor ends up unmodified whatever the picture's change event
  // did.
  SetModified(false);
}

void TcxCustomImage::PropertiesChanged(TObject* Sender) {
  // Properties can report changes while there is no picture yet or while the editor is going away.
  // Both would make the calls below work on missing objects.
  if (!FPicture || IsEditDestroying()) return;
  // The null sender means that no picture was changed. PictureChanged then applies the
  // transparency and the layout again but keeps undecodable bytes.
  PictureChanged(nullptr);
  RefreshScrollBars();
  inherited::PropertiesChanged(Sender);
}

// At design time an empty picture would shrink the control to almost nothing and make it hard to
// grab, so it keeps its size there.
bool TcxCustomImage::CanAutoSize() { return !(IsPictureEmpty(FPicture) && IsDesigning()); }

void TcxCustomImage::PictureChanged(TObject* Sender) {
  // A change made by the user (anything but loading the edit value) replaces undecodable bytes.
  if (Sender && !FInternalChanging) {
    // From now on GetEditValue reports the picture itself, so that clearing or replacing it really
    // changes the stored value.
    FHoldsUndecodableValue = false;
    FUndecodableValue = Variant();
  }
  {
    // Events are held back until the end of this block, so handlers run when transparency, layout
    // and the modified state have been settled.
    LockChangeEvents(true, true);
    EndOnExit unlock([&] { LockChangeEvents(false, true); });
    TcxCustomImageProperties* properties = ActiveProperties();
    if (properties->GraphicTransparency() != gtDefault) {
      // Changing the transparency can raise the picture's own change event. The handler is
      // unhooked meanwhile, or this method would call itself again.
      TNotifyEvent saved = FPicture->OnChange;
      FPicture->OnChange = TNotifyEvent();
      ScopeExit restore([&] { FPicture->OnChange = saved; });
      if (!IsPictureEmpty(FPicture))
        FPicture->Graphic()->SetTransparent(properties->GraphicTransparency() == gtTransparent);
    }
    if (!IsLoading()) {
      // A new picture starts at its top-left corner, since an old offset could lie outside a
      // smaller one. While a form is loading, this and the layout are skipped.
      ResetScrollPosition();
      AdjustLayout();
    }
    if (!FInternalChanging) {
      // WithKeyboardAction sets this flag around keys and menu commands, which is how a change by
      // the user is told from one made in code.
      if (KeyboardAction()) SetModifiedAfterEnter(true);
      NotifyChange();
      RecalculateAtCursor();
    }
    // With ImmediatePost the value is posted at once, but only if posting is allowed and
    // validation passes.
    if (properties->ImmediatePost() && CanPostEditValue() && DoValidateEdit(true)) PostEditValue(false);
  }
  RefreshScrollBars();
}

// Runs the handler of the editor's own properties and then that of the repository item, so both
// may adjust the picture.
void TcxCustomImage::DoOnAssignPicture() {
  if (auto* own = Properties(); own->OnAssignPicture) own->OnAssignPicture(this, FPicture);
  if (RepositoryItem()) {
    auto* repo = static_cast<TcxCustomImageProperties*>(RepositoryItem()->Properties());
    if (repo->OnAssignPicture) repo->OnAssignPicture(this, FPicture);
  }
}

// Looks at the clipboard formats and reads no data. The class is taken from the properties without
// asking OnGetGraphicClass, which PasteFromClipboard does later.
bool TcxCustomImage::CanPasteFromClipboard() {
  TGraphicClass cls = ActiveProperties()->GraphicClass();
  TClipboard* clipboard = Clipboard();
  // A JPEG editor takes a plain bitmap too, because PasteFromClipboard compresses it.
  if (cls == TBitmap::StaticClass() || cls == TJPEGImage::StaticClass()) return clipboard->HasFormat(CF_BITMAP);
  // Icons cannot be pasted. The menu disables cut and copy for them as well.
  if (cls == TIcon::StaticClass()) return false;
  if (!cls) return clipboard->HasFormat(CF_PICTURE());
  return clipboard->HasFormat(FClipboardFormat);
}

void TcxCustomImage::CustomClick() {
  if (Properties()->OnCustomClick) Properties()->OnCustomClick(this);
  if (RepositoryItem()) {
    auto* repo = static_cast<TcxCustomImageProperties*>(RepositoryItem()->Properties());
    if (repo->OnCustomClick) repo->OnCustomClick(this);
  }
}

// In a container, the properties' event is asked with the item and record. A stand-alone editor
// has neither and asks its own OnGetGraphicClass, with the same starting values.
TGraphicClass TcxCustomImage::GetGraphicClass(bool APastingFromClipboard) {
  TcxCustomImageProperties* properties = ActiveProperties();
  if (IsInplace()) return properties->GetGraphicClass(FInplaceItem, FInplaceRecordIndex, APastingFromClipboard);
  TGraphicClass result = properties->GraphicClass();
  if (!result) {
    result = APastingFromClipboard ? TBitmap::StaticClass() : nullptr;
    if (OnGetGraphicClass) OnGetGraphicClass(this, APastingFromClipboard, result);
  }
  return result;
}

// ---- scrolling ------------------------------------------------------------------------------------------------

void TcxCustomImage::ComputeScrollBarsData() {
  RECT content = ContentRect();
  TcxCustomImageProperties* properties = ActiveProperties();
  // In these cases there is nothing to scroll: the picture is fitted or centred, the editor takes
  // the picture's size, or there is no room or no picture. No bar information is set then.
  if (IsInplace() || IsRectEmpty(&content) || AutoSize() || properties->Center() || properties->Stretch() ||
      IsPictureEmpty(FPicture))
    return;
  // Positions are pixels of the picture. A 300 pixel wide picture in a content width of 140 has
  // the range 0 to 299 and a page of 140, so the last useful position is 160.
  SetScrollBarInfo(sbHorizontal, 0, FPicture->Width() - 1, 8, content.right - content.left,
                   ImageViewInfo()->TopLeft.x, true, true);
  SetScrollBarInfo(sbVertical, 0, FPicture->Height() - 1, 8, content.bottom - content.top,
                   ImageViewInfo()->TopLeft.y, true, true);
  UpdateViewPosition();
}

void TcxCustomImage::Scroll(TScrollBarKind AKind, TScrollCode ACode, int32_t& APos) {
  if (ACode == scLineUp)
    APos -= 8;
  else if (ACode == scLineDown)
    APos += 8;
  TcxControlScrollBar* bar = AKind == sbHorizontal ? HScrollBar() : VScrollBar();
  if (!bar) return;
  int32_t extent = AKind == sbHorizontal ? FPicture->Width() : FPicture->Height();
  // Stops where the picture's far edge meets the edge of the view. With 300 pixels and a page of
  // 140 the limit is 160, so a step of 8 from 156 gives 164 and is cut to 160.
  APos = std::min(APos, extent - bar->PageSize());
  bar->SetPosition(APos);
  // Reads the position back, so that the caller and the view get the value the bar accepted and
  // not the one requested.
  APos = bar->Position();
  UpdateViewPosition();
}

void TcxCustomImage::UpdateViewPosition() {
  if (!HandleAllocated()) return;
  TcxImageViewInfo* vi = ImageViewInfo();
  if (!vi) return;
  // A hidden or missing bar counts as position 0, so the picture returns to its origin when a bar
  // goes away.
  vi->TopLeft = POINT{HScrollBar() && HScrollBar()->Visible() ? HScrollBar()->Position() : 0,
                      VScrollBar() && VScrollBar()->Visible() ? VScrollBar()->Position() : 0};
  UpdateStateAtCursor();
  RECT r = ClientRect();
  ::InvalidateRect(Handle(), &r, FALSE);
}

void TcxCustomImage::ResetScrollPosition() {
  if (HScrollBar()) HScrollBar()->SetPosition(0);
  if (VScrollBar()) VScrollBar()->SetPosition(0);
  UpdateViewPosition();
}

// Gives the area left for the picture with the bars as they are now. It starts from the full
// client rectangle, because ClientRect has already lost the strips of the last layout and a bar
// would be subtracted twice.
void TcxCustomImage::GetContentRect(RECT& R) {
  TcxImageViewInfo* vi = ImageViewInfo();
  if (!vi) {
    R = RECT{};
    return;
  }
  R = vi->FullClientRect;
  // Before the first layout the full rectangle is still empty, and the plain client rectangle
  // takes its place.
  if (IsRectEmpty(&R)) R = vi->ClientRect;
  if (HScrollBar() && HScrollBar()->Visible()) R.bottom = std::max(R.top, R.bottom - HScrollBar()->Height());
  if (VScrollBar() && VScrollBar()->Visible()) R.right = std::max(R.left, R.right - VScrollBar()->Width());
}

// The flags in the view info tell which bars the last layout counted on. The layout is repeated
// only when they differ from the bars now visible, so a refresh without such a change stays cheap.
void TcxCustomImage::RefreshScrollBars() {
  inherited::RefreshScrollBars();
  // Bars that came or went change the client area: lay the editor out again for the new one.
  if (TcxImageViewInfo* vi = ImageViewInfo();
      vi && HScrollBar() && (vi->HScrollBarShown != HScrollBar()->Visible() ||
                             vi->VScrollBarShown != VScrollBar()->Visible())) {
    AdjustLayout();
    if (HandleAllocated()) Invalidate();
  }
  UpdateViewPosition();
}

// ---- clipboard and files ----------------------------------------------------------------------------------

void TcxCustomImage::ClearEditValue() {
  // DoEditing has to agree first, so a read-only editor or a refusing handler keeps the picture.
  // The change event then does the notification.
  if (DoEditing()) FPicture->SetGraphic(nullptr);
}

void TcxCustomImage::CopyToClipboard() {
  // Copying asks for no permission, because it changes nothing.
  if (FPicture->Graphic()) Clipboard()->Assign(FPicture);
}

// The copy must come first, as clearing removes the graphic. If editing is refused, the cut still
// leaves a copy on the clipboard.
void TcxCustomImage::CutToClipboard() {
  CopyToClipboard();
  ClearEditValue();
}

void TcxCustomImage::PasteFromClipboard() {
  // The formats are tested before DoEditing, so a clipboard with nothing usable does not put the
  // editor into the editing state.
  if (!CanPasteFromClipboard() || !DoEditing()) return;
  TClipboard* clipboard = Clipboard();
  // Without a plain bitmap on the clipboard, the picture reads the clipboard itself and chooses
  // from the formats it knows.
  if (!clipboard->HasFormat(CF_BITMAP)) {
    FPicture->Assign(clipboard);
  } else if (GetGraphicClass(true) == TJPEGImage::StaticClass()) {
    TJPEGImage* jpeg = New<TJPEGImage>();
    EndOnExit free([&] { jpeg->Free(); });
    // The clipboard holds pixels, not JPEG data: they go into the JPEG's own bitmap, and
    // JPEGNeeded compresses them before the graphic is handed to the picture.
    jpeg->NewBitmap();
    jpeg->Bitmap()->Assign(clipboard);
    jpeg->JPEGNeeded();
    FPicture->SetGraphic(jpeg);
  } else {
    // Read aside first: a failed read leaves the picture as it was.
    TBitmap* bitmap = New<TBitmap>();
    EndOnExit free([&] { bitmap->Free(); });
    bitmap->Assign(clipboard);
    FPicture->Bitmap()->Assign(bitmap);
  }
}

void TcxCustomImage::LoadFromFile() {
  // Checked before the dialog opens, so the user does not choose a file that could not be loaded.
  if (!CanModify()) return;
  TOpenPictureDialog* dialog = New<TOpenPictureDialog>(nullptr);
  EndOnExit free([&] { dialog->Free(); });
  TcxCustomImageProperties* properties = ActiveProperties();
  if (!properties->CustomFilter().empty())
    dialog->SetFilter(properties->CustomFilter());
  else
    dialog->SetFilter(GraphicFilter(properties->GraphicClass() ? properties->GraphicClass()
                                                                : TGraphic::StaticClass()));
  bool chosen = false;
  {
    // The flag makes Focused return true while the dialog has the real focus. The old value is
    // saved and put back, also when the dialog throws.
    ScopeExit restore([&, saved = std::exchange(FIsDialogShowing, true)] { FIsDialogShowing = saved; });
    chosen = dialog->Execute();
  }
  // Editing starts only after a file was chosen, so a cancelled dialog leaves the editor
  // untouched.
  if (chosen && DoEditing()) FPicture->LoadFromFile(dialog->FileName());
}

void TcxCustomImage::SaveToFile() {
  if (!FPicture->Graphic()) return;
  TSavePictureDialog* dialog = New<TSavePictureDialog>(Application);
  EndOnExit free([&] { dialog->Free(); });
  TcxCustomImageProperties* properties = ActiveProperties();
  // Filter and extension follow the class of the graphic actually held, which can differ from the
  // class set in the properties.
  TGraphicClass cls = FPicture->Graphic()->ClassType();
  dialog->SetFilter(!properties->CustomFilter().empty() ? properties->CustomFilter() : GraphicFilter(cls));
  dialog->SetDefaultExt(GraphicExtension(cls));
  bool chosen = false;
  {
    ScopeExit restore([&, saved = std::exchange(FIsDialogShowing, true)] { FIsDialogShowing = saved; });
    chosen = dialog->Execute();
  }
  if (chosen) FPicture->SaveToFile(dialog->FileName());
}

// While a file dialog is open the editor still counts as focused, so code that asks does not treat
// the dialog as the user leaving the editor.
bool TcxCustomImage::Focused() { return FIsDialogShowing || inherited::Focused(); }

// ---- keys and the built-in menu ---------------------------------------------------------------------------

template <class F>
void TcxCustomImage::WithKeyboardAction(F&& AStep) {
  // Marks changes made inside the step as coming from the user; PictureChanged reads the mark. It
  // is set to false at the end and not to its former value, so these calls should not be nested.
  SetKeyboardAction(true);
  EndOnExit restore([&] { SetKeyboardAction(false); });
  AStep();
}

void TcxCustomImage::KeyDown(uint16_t& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  // Taken after the inherited handling, so a key that was used up there and set to 0 starts
  // nothing here.
  uint16_t key = Key;
  WithKeyboardAction([&] {
    // Shift is tested before Ctrl, so Insert with both held down pastes.
    if (key == VK_INSERT && Shift.Contains(ssShift))
      PasteFromClipboard();
    else if (key == VK_INSERT && Shift.Contains(ssCtrl))
      CopyToClipboard();
    else if (key == VK_DELETE && Shift.Contains(ssShift))
      CutToClipboard();
  });
}

void TcxCustomImage::KeyPress(char32_t& Key) {
  inherited::KeyPress(Key);
  char32_t key = Key;
  WithKeyboardAction([&] {
    // Ctrl with a letter arrives as the letter's place in the alphabet: C is 3, V is 22 and X is
    // 24.
    if (key == 3)
      CopyToClipboard();
    else if (key == 22)
      PasteFromClipboard();
    else if (key == 24)
      CutToClipboard();
  });
}

void TcxCustomImage::DoContextPopup(POINT MousePos, bool& Handled) {
  // A menu assigned to the control takes precedence, and with no items selected in the layout
  // there is nothing of our own to show.
  if (PopupMenu() || ActiveProperties()->PopupMenuLayout()->MenuItems().Empty()) {
    inherited::DoContextPopup(MousePos, Handled);
    return;
  }
  Handled = true;
  // A request from the keyboard comes with (-1, -1) and no mouse position, so the menu opens near
  // the top-left corner of the editor.
  POINT p = (MousePos.x == -1 && MousePos.y == -1) ? POINT{10, 10} : MousePos;
  UpdateEditPopupMenu();
  p = ClientToScreen(p);
  FEditPopupMenu->Popup(p.x, p.y);
}

// Creates the menu once and brings it up to date on each showing: captions, visibility, pictures
// and enabled state depend on settings that may have changed since.
void TcxCustomImage::UpdateEditPopupMenu() {
  static const char* const captions[] = {cxSMenuItemCaptionCut,    cxSMenuItemCaptionCopy, cxSMenuItemCaptionPaste,
                                         cxSMenuItemCaptionDelete, "-",                    cxSMenuItemCaptionLoad,
                                         cxSMenuItemCaptionSave,   "-",                    ""};
  // The tag is the number DoMenuItemAction acts on. It parts from the item's position after the
  // first separator: Load is item 5 with tag 4. Separators have -1, which does nothing.
  static const int32_t tags[] = {0, 1, 2, 3, -1, 4, 5, -1, 6};
  if (!FEditPopupMenu) {
    FEditPopupMenu = New<TPopupMenu>(nullptr);
    FEditPopupMenu->SetImages(MenuImages());
    for (int32_t i = 0; i < 9; ++i) {
      TMenuItem* item = New<TMenuItem>(FEditPopupMenu);
      item->SetCaption(captions[i]);
      item->SetTag(tags[i]);
      // Tags 0 to 5 are also picture numbers. The custom item, tag 6, gets its picture further
      // down.
      if (tags[i] >= 0 && tags[i] < 6) item->SetImageIndex(tags[i]);
      item->OnClick = TNotifyEvent(this, &TcxCustomImage::MenuItemClick);
      FEditPopupMenu->Items()->Add(item);
    }
  }
  TMenuItem* items = FEditPopupMenu->Items();
  // Positions 4 and 7 are the separators and 8 is the custom item, whose caption comes from the
  // layout and is not translated here.
  for (int32_t i : {0, 1, 2, 3, 5, 6}) items->Items(i)->SetCaption(TranslateString(captions[i]));

  TcxCustomImageProperties* properties = ActiveProperties();
  TcxPopupMenuLayout* layout = properties->PopupMenuLayout();
  TcxPopupMenuItems shown = layout->MenuItems();
  // One entry for each item position. Those at 4 and 7 are fillers to keep the positions aligned,
  // and the loop below does not read them.
  static const TcxPopupMenuItem kinds[] = {pmiCut, pmiCopy, pmiPaste, pmiDelete, pmiCut, pmiLoad, pmiSave, pmiCut,
                                           pmiCustom};
  for (int32_t i : {0, 1, 2, 3, 5, 6, 8}) items->Items(i)->SetVisible(shown.Contains(kinds[i]));
  // A separator is shown only if an item of the group after it is visible, so the menu does not
  // end with a line.
  items->Items(4)->SetVisible(items->Items(5)->Visible() || items->Items(6)->Visible());
  items->Items(7)->SetVisible(items->Items(8)->Visible());
  items->Items(8)->SetCaption(layout->CustomMenuItemCaption());
  // Menu items draw from the menu's image list only: a custom glyph goes into a list of the editor's own,
  // after copies of the six shared pictures, transparent by its bottom-left colour.
  if (layout->HasCustomMenuItemGlyph() && !layout->CustomMenuItemGlyph()->Empty()) {
    // The menu owns this list, so it is freed together with the menu. It is filled anew each time
    // because the glyph may have been changed in place.
    if (!FCustomMenuImages) FCustomMenuImages = New<TImageList>(FEditPopupMenu);
    FCustomMenuImages->BeginUpdate();
    FCustomMenuImages->Clear();
    for (int32_t i = 0; i < 6; ++i) {
      TBitmap* glyph = MakeMenuGlyph(i);
      FCustomMenuImages->AddMasked(glyph, glyph->TransparentColor());
      glyph->Free();
    }
    TBitmap* custom = layout->CustomMenuItemGlyph();
    FCustomMenuImages->AddMasked(custom, custom->TransparentColor());
    FCustomMenuImages->EndUpdate();
    FEditPopupMenu->SetImages(FCustomMenuImages);
    // The six shared pictures take the indexes 0 to 5, so the custom glyph is number 6.
    items->Items(8)->SetImageIndex(6);
  } else {
    // Back to the shared list, in case an earlier showing used the list with a custom glyph that
    // has since been removed.
    FEditPopupMenu->SetImages(MenuImages());
    items->Items(8)->SetImageIndex(-1);
  }

  bool empty = IsPictureEmpty(FPicture);
  bool canModify = CanModify();
  bool notIcon = properties->GraphicClass() != TIcon::StaticClass();
  // Cut needs permission to change, something to copy, and a class that can go to the clipboard.
  // Delete below does without the last condition, so an icon can still be removed.
  items->Items(0)->SetEnabled(canModify && !empty && notIcon);
  items->Items(1)->SetEnabled(!empty && notIcon);
  items->Items(2)->SetEnabled(canModify && CanPasteFromClipboard());
  items->Items(3)->SetEnabled(!empty && canModify);
  items->Items(5)->SetEnabled(canModify);
  // Saving does not change the editor, so it is offered in a read-only editor too.
  items->Items(6)->SetEnabled(!empty);
  items->Items(8)->SetEnabled(true);
}

void TcxCustomImage::MenuItemClick(TObject* Sender) {
  // The tag carries the command, so one handler serves the whole menu and captions can be
  // translated freely.
  if (auto* item = dynamic_cast<TMenuItem*>(Sender)) DoMenuItemAction(static_cast<int32_t>(item->Tag()));
}

// Runs as a keyboard action, so a change made from the menu marks the editor just as one made with
// a key. A tag without a case, such as a separator's -1, is ignored.
void TcxCustomImage::DoMenuItemAction(int32_t ATag) {
  WithKeyboardAction([&] {
    switch (ATag) {
      case 0: CutToClipboard(); break;
      case 1: CopyToClipboard(); break;
      case 2: PasteFromClipboard(); break;
      case 3: ClearEditValue(); break;
      case 4: LoadFromFile(); break;
      case 5: SaveToFile(); break;
      case 6: CustomClick(); break;
      default: break;
    }
  });
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxPopupMenuLayout)
RTL_DEFINE_CLASS(TcxCustomImageProperties)
RTL_DEFINE_CLASS(TcxImageProperties)
RTL_DEFINE_CLASS(TcxImageViewInfo)
RTL_DEFINE_CLASS(TcxImageViewData)
RTL_DEFINE_CLASS(TcxCustomImage)
RTL_DEFINE_CLASS(TcxImage)

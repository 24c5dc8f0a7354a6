/*
 * Draws a stored blob as an icon, a word or the first line of a text, and edits texts and pictures
 * in a popup; other data has no popup control here. The properties settle which kind of data the
 * editor holds, and the view data, the view info and the editor's text all take their cue from
 * that kind and the paint style. On an opening request the editor builds a memo or an image with
 * its buttons and lends the control to the properties as their popup control. Keys and buttons
 * give the popup window a modal result, and the closing handler decides from it whether the
 * popup's value becomes the editor's. The popup's controls are then destroyed, so a later opening
 * starts from fresh ones. The icon list is shared by all editors and lives from unit start to unit
 * finish.
 */
#include "ui/editors-more/cxBlobEdit.h"

#include <algorithm>
#include <utility>

#include "forms/Forms.h"
#include "rtl/ClassRegistry.h"
#include "rtl/EndOnExit.h"
#include "rtl/ScopeExit.h"
#include "rtl/Filer.h"
#include "rtl/Math.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "rtl/Utf8.h"
#include "ui/base/cxClasses.h"
#include "ui/base/cxGraphics.h"
#include "ui/editors/cxButtons.h"
#include "ui/editors/cxEditConsts.h"
#include "ui/editors/cxEditTextUtils.h"

namespace {

// Resource strings of the blob editor (translated on every use).
const char* const cxSBlobMemo = "(ТЕКСТ)";
// Case carries the meaning: the lower-case word stands for a blank value, the upper-case one above
// for a value with data. The picture words follow the same rule.
const char* const cxSBlobMemoEmpty = "(текст)";
const char* const cxSBlobPicture = "(РИСУНОК)";
const char* const cxSBlobPictureEmpty = "(рисунок)";
const char* const cxSBlobOle = "OLE";
const char* const cxSBlobBlob = "BLOB";
const char* const cxSBlobButtonOK = "ОК";
const char* const cxSBlobButtonCancel = "Отмена";
const char* const cxSBlobButtonClose = "Закрыть";

// The unit's state: the icons.
struct TBlobEditState {
  // Filled by cxBlobEditImages on first use and freed by FinishBlobEdit.
  TImageList* Images = nullptr;
};
TUnitState<TBlobEditState> BlobEditState;

// The order is a contract: pairs of "no data" then "data", so a name's index is twice the kind
// plus one for data. BlobMakeIcon decodes the index the same way, and GetImageIndex steps from a
// null icon to its data icon by adding one.
const char* const kBlobIconNames[] = {"CXBMBLOB_BLOB_NULL", "CXBMBLOB_BLOB", "CXBMBLOB_MEMO_NULL", "CXBMBLOB_MEMO",
                                      "CXBMBLOB_PICT_NULL", "CXBMBLOB_PICT", "CXBMBLOB_OLE_NULL", "CXBMBLOB_OLE"};

// The 16 x 16 icons, drawn once on an olive ground (the list's mask colour). A kind's "no data" icon is
// the outline of its "with data" icon.
TBitmap* BlobMakeIcon(int32_t AIndex) {
  // The caller owns the bitmap and frees it, as cxBlobEditImages does.
  TBitmap* b = New<TBitmap>();
  b->SetSize(16, 16);
  TCanvas* c = b->Canvas();
  c->Brush()->SetColor(clOlive);
  c->FillRect(RECT{0, 0, 16, 16});
  auto fill = [&](TColor AColor, RECT R) {
    c->Brush()->SetColor(AColor);
    c->FillRect(R);
  };
  TcxCanvas frameCanvas(c);
  // Index 5, for example, gives kind 5 / 2 = 2 (picture) and, being odd, the icon with data.
  const bool data = AIndex % 2 == 1;
  const TColor ink = data ? clBlack : clGray;
  switch (AIndex / 2) {
    case 0:  // raw data: a box of bits
      if (data) fill(clWhite, RECT{2, 3, 14, 13});
      frameCanvas.FrameRect(RECT{2, 3, 14, 13}, ink);
      // Two rows of four cells, every other one lit: x 0 and 2 in the upper row, 1 and 3 in the
      // lower. Cell (1, 1) becomes the bar from x 6 to 7 and y 8 to 10.
      if (data)
        for (int32_t y = 0; y < 2; ++y)
          for (int32_t x = 0; x < 4; ++x)
            if ((x + y) % 2 == 0) fill(clNavy, RECT{4 + x * 2, 6 + y * 2, 5 + x * 2, 8 + y * 2});
      break;
    case 1:  // text: a sheet with lines
      if (data) fill(clWhite, RECT{3, 1, 13, 15});
      frameCanvas.FrameRect(RECT{3, 1, 13, 15}, ink);
      // Lines at y 4, 6, 8, 10 and 12; the last ends at x 9 instead of 11, like the short last
      // line of a paragraph.
      if (data)
        for (int32_t y = 4; y < 13; y += 2) fill(clBlack, RECT{5, y, y == 12 ? 9 : 11, y + 1});
      break;
    case 2:  // picture: a frame with a sun and a hill
      if (data) fill(clAqua, RECT{1, 2, 15, 14});
      frameCanvas.FrameRect(RECT{1, 2, 15, 14}, ink);
      if (data) {
        fill(clYellow, RECT{10, 4, 13, 7});
        // The hill is stacked from the bottom, a pixel narrower on both sides per row: row 12
        // spans x 2 to 14, and the top row 7 spans x 7 to 9, just below the sun's rows.
        for (int32_t i = 0; i < 6; ++i) fill(clGreen, RECT{2 + i, 12 - i, 14 - i, 13 - i});
      }
      break;
    default:  // embedded object: a sheet with a ring
      if (data) fill(clWhite, RECT{2, 2, 14, 14});
      frameCanvas.FrameRect(RECT{2, 2, 14, 14}, ink);
      frameCanvas.FrameRect(RECT{5, 5, 11, 11}, data ? clRed : clGray);
      break;
  }
  return b;
}

// An update bracket on properties that never fires Changed: the settings an opening gives them are
// the popup's, not a change the editors sharing them should hear of.
template <class F>
void BlobWithoutChanged(TcxCustomEditProperties* AProperties, F&& AStep) {
  AProperties->BeginUpdate();
  EndOnExit update([&] { AProperties->EndUpdate(false); });
  AStep();
}

}  // namespace

// ---- icons and texts -------------------------------------------------------------------------------------------

TBitmap* cxBlobEditCreateIconBitmap(const String& AResourceName) {
  // Makes a new bitmap on each call, owned by the caller; an unknown name gives nullptr.
  for (int32_t i = 0; i < 8; ++i)
    if (AResourceName == kBlobIconNames[i]) return BlobMakeIcon(i);
  return nullptr;
}

// Builds the shared list on the first call and returns the same one afterwards. Callers must not
// free it. An icon's place in the list is its place in kBlobIconNames.
TCustomImageList* cxBlobEditImages() {
  TImageList*& images = BlobEditState->Images;
  if (!images) {
    images = New<TImageList>(nullptr);
    for (int32_t i = 0; i < 8; ++i) {
      TBitmap* icon = cxBlobEditCreateIconBitmap(kBlobIconNames[i]);
      // The list takes its size from the first icon, and must have it before that icon is added.
      if (i == 0) {
        images->SetWidth(icon->Width());
        images->SetHeight(icon->Height());
      }
      images->AddMasked(icon, clOlive);
      icon->Free();
    }
  }
  return images;
}

// Blank means null, unassigned or an empty string. A text of spaces or the number 0 counts as
// data.
bool cxBlobValueIsBlank(const Variant& AValue) {
  if (VarIsNull(AValue) || VarIsEmpty(AValue)) return true;
  return VarIsStr(AValue) && VarToStr(AValue).empty();
}

// The one place that turns a value into the shown word, used by the editor, the view data and the
// properties, so that they agree. Icon style has no text at all. An unresolved, OLE or raw kind
// gives an empty text in the other styles too.
String cxBlobEditValueText(TcxBlobEditKind AKind, TcxBlobPaintStyle AStyle, const Variant& AValue) {
  if (AStyle == bpsIcon) return String();
  const bool blank = cxBlobValueIsBlank(AValue);
  // A memo in text style shows its own first line, so a null value shows nothing here instead of
  // the "no text" word. A picture in text style has no text of its own and falls through to the
  // words below.
  if (AStyle == bpsText && AKind == bekMemo) {
    if (VarIsNull(AValue) || VarIsEmpty(AValue)) return String();
    String text = VarToStr(AValue);
    CutToFirstLine(text, 0);
    return text;
  }
  switch (AKind) {
    case bekMemo: return TranslateString(blank ? cxSBlobMemoEmpty : cxSBlobMemo);
    case bekPict: return TranslateString(blank ? cxSBlobPictureEmpty : cxSBlobPicture);
    default: return String();
  }
}

namespace {
// The state must exist before the icons are made, because the list's pointer is kept in it.
void StartBlobEdit() {
  BlobEditState.Create();
  GetRegisteredEditProperties()->Register(TcxBlobEditProperties::StaticClass(), cxSEditRepositoryBlobItem);
  RegisterClasses({TcxBlobEdit::StaticClass()});
  cxBlobEditImages();
}
// Undoes StartBlobEdit from the outside in: the image list is freed while the state that holds its
// pointer still exists.
void FinishBlobEdit() {
  UnRegisterClasses({TcxBlobEdit::StaticClass()});
  FreeAndNil(BlobEditState->Images);
  BlobEditState.Free();
}
}  // namespace

// The popup, memo and image units are named here because this editor builds on the first and hosts
// controls of the other two.
constinit const TUnit cxBlobEditUnit{"cxBlobEdit", {&cxPopupEditUnit, &cxMemoUnit, &cxImageUnit}, &StartBlobEdit,
                                     &FinishBlobEdit};

// ---- TcxCustomBlobEditProperties ------------------------------------------------------------------------------

RTL_PUBLISHED(TcxCustomBlobEditProperties) {}

// A Default states which value counts as the default but sets nothing. It has to stay equal to the
// value a new properties object starts with, so change the two together.
RTL_PUBLISHED(TcxBlobEditProperties) {
  prop("AlwaysSaveData", &TcxBlobEditProperties::AlwaysSaveData, &TcxBlobEditProperties::SetAlwaysSaveData)
      .Default(true);
  prop("BlobEditKind", &TcxBlobEditProperties::BlobEditKind, &TcxBlobEditProperties::SetBlobEditKind)
      .Default(bekAuto);
  prop("BlobPaintStyle", &TcxBlobEditProperties::BlobPaintStyle, &TcxBlobEditProperties::SetBlobPaintStyle)
      .Default(bpsIcon);
  prop("ImmediatePost", &TcxBlobEditProperties::ImmediatePost, &TcxBlobEditProperties::SetImmediatePost)
      .Default(false);
  prop("MemoAutoReplace", &TcxBlobEditProperties::MemoAutoReplace, &TcxBlobEditProperties::SetMemoAutoReplace)
      .Default(false);
  prop("MemoCharCase", &TcxBlobEditProperties::MemoCharCase, &TcxBlobEditProperties::SetMemoCharCase)
      .Default(ecNormal);
  prop("MemoMaxLength", &TcxBlobEditProperties::MemoMaxLength, &TcxBlobEditProperties::SetMemoMaxLength)
      .Default(0);
  prop("MemoOEMConvert", &TcxBlobEditProperties::MemoOEMConvert, &TcxBlobEditProperties::SetMemoOEMConvert)
      .Default(false);
  prop("MemoScrollBars", &TcxBlobEditProperties::MemoScrollBars, &TcxBlobEditProperties::SetMemoScrollBars)
      .Default(ssNone);
  prop("MemoWantReturns", &TcxBlobEditProperties::MemoWantReturns, &TcxBlobEditProperties::SetMemoWantReturns)
      .Default(true);
  prop("MemoWantTabs", &TcxBlobEditProperties::MemoWantTabs, &TcxBlobEditProperties::SetMemoWantTabs)
      .Default(true);
  prop("MemoWordWrap", &TcxBlobEditProperties::MemoWordWrap, &TcxBlobEditProperties::SetMemoWordWrap)
      .Default(true);
  prop("PictureAutoSize", &TcxBlobEditProperties::PictureAutoSize, &TcxBlobEditProperties::SetPictureAutoSize)
      .Default(true);
  prop("PictureFilter", &TcxBlobEditProperties::PictureFilter, &TcxBlobEditProperties::SetPictureFilter);
  // A cleared class has an empty name, which is recorded by a separate flag in DefineProperties
  // rather than through this property.
  prop("PictureGraphicClassName", &TcxBlobEditProperties::PictureGraphicClassName,
       &TcxBlobEditProperties::SetPictureGraphicClassName)
      .Stored(&TcxBlobEditProperties::IsPictureGraphicClassNameStored);
  prop("PictureTransparency", &TcxBlobEditProperties::PictureTransparency,
       &TcxBlobEditProperties::SetPictureTransparency)
      .Default(gtDefault);
  prop("ReadOnly", &TcxBlobEditProperties::ReadOnly, &TcxBlobEditProperties::SetReadOnly)
      .Stored(&TcxBlobEditProperties::IsReadOnlyStored);
  prop("ShowExPopupItems", &TcxBlobEditProperties::ShowExPopupItems, &TcxBlobEditProperties::SetShowExPopupItems)
      .Default(true);
  prop("ShowPicturePopup", &TcxBlobEditProperties::ShowPicturePopup, &TcxBlobEditProperties::SetShowPicturePopup)
      .Default(true);
  event("OnAssignPicture", &TcxBlobEditProperties::OnAssignPicture, &TcxBlobEditProperties::OnAssignPicture);
  event("OnButtonClick", &TcxBlobEditProperties::OnButtonClick, &TcxBlobEditProperties::OnButtonClick);
  event("OnChange", &TcxBlobEditProperties::OnChange, &TcxBlobEditProperties::OnChange);
  event("OnEditValueChanged", &TcxBlobEditProperties::OnEditValueChanged,
        &TcxBlobEditProperties::OnEditValueChanged);
  event("OnGetGraphicClass", &TcxBlobEditProperties::OnGetGraphicClass, &TcxBlobEditProperties::OnGetGraphicClass);
}

// Starting from the default class means GetGraphicClass answers without asking OnGetGraphicClass;
// the event gets its turn once the class has been cleared.
TcxCustomBlobEditProperties::TcxCustomBlobEditProperties(TPersistent* AOwner)
    : TcxCustomPopupEditProperties(AOwner), FPictureGraphicClass(::GetDefaultGraphicClass()) {}

// Gives the popup its starting limits inside a bracket that ends without a change notice, as
// nothing about a newly made object has changed. The minimum width holds until CreatePopupControls
// works out one from the buttons.
void TcxCustomBlobEditProperties::AfterConstruction() {
  inherited::AfterConstruction();
  BeginUpdate();
  SetImmediatePopup(true);
  SetPopupMinWidth(160);
  SetPopupMinHeight(140);
  EndUpdate(false);
}

TGraphicClass TcxCustomBlobEditProperties::GetDefaultGraphicClass() const { return ::GetDefaultGraphicClass(); }

void TcxCustomBlobEditProperties::SetBlobEditKind(TcxBlobEditKind Value) {
  if (FBlobEditKind == Value) return;
  FBlobEditKind = Value;
  // The first button shows a down arrow where there is a popup to drop, for a memo or a picture,
  // and an ellipsis for the other kinds, bekAuto included. Properties without buttons skip this.
  if (Buttons()->Count() > 0)
    Buttons()->Items(0)->SetKind(Value == bekMemo || Value == bekPict ? bkDown : bkEllipsis);
  Changed();
}

void TcxCustomBlobEditProperties::SetBlobPaintStyle(TcxBlobPaintStyle Value) {
  if (FBlobPaintStyle == Value) return;
  FBlobPaintStyle = Value;
  Changed();
}

// A stand-alone editor's provider answers blob kind 3 (text), so it works as a memo.
TcxBlobEditKind TcxCustomBlobEditProperties::ResolvedBlobEditKind() {
  // A kind that is already settled wins and the provider is not asked. This also makes later calls
  // cheap, since the answer found below is stored in the same field.
  if (FBlobEditKind != bekAuto) return FBlobEditKind;
  IcxEditDefaultValuesProvider* provider = DefaultValuesProvider();
  TcxBlobEditKind kind = bekBlob;
  if (provider) {
    // With no data to judge by, the answer stays open: bekAuto is returned and not stored, so the
    // next call asks again.
    if (!provider->IsDataAvailable()) return bekAuto;
    switch (provider->GetDefaultBlobKind()) {
      case 2: kind = bekPict; break;
      case 3: kind = bekMemo; break;
      case 4: kind = bekOle; break;
      default: kind = bekBlob; break;
    }
  }
  // Stores the answer, after which the field no longer reads bekAuto. Going through the setter
  // also gives the first button the right kind, and the quiet bracket keeps painting or sizing
  // code that calls this from setting off a change notice.
  BlobWithoutChanged(this, [&] { SetBlobEditKind(kind); });
  return FBlobEditKind;
}

String TcxCustomBlobEditProperties::PictureGraphicClassName() const {
  return FPictureGraphicClass ? String(FPictureGraphicClass->ClassName()) : String();
}

// An empty name clears the class. A name that no known class bears leaves the present class as it
// is.
void TcxCustomBlobEditProperties::SetPictureGraphicClassName(const String& Value) {
  if (Value.empty()) {
    FPictureGraphicClass = nullptr;
    return;
  }
  if (TGraphicClass cls = FindGraphicClassByName(Value)) FPictureGraphicClass = cls;
}

void TcxCustomBlobEditProperties::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  // The flag is written just when there is no class, so its presence alone tells a cleared class
  // from one that was left at its default.
  Filer->DefineProperty("IsPictureGraphicClassNameEmpty",
                        TReaderProc(this, &TcxCustomBlobEditProperties::ReadIsPictureGraphicClassNameEmpty),
                        TWriterProc(this, &TcxCustomBlobEditProperties::WriteIsPictureGraphicClassNameEmpty),
                        FPictureGraphicClass == nullptr);
}

void TcxCustomBlobEditProperties::ReadIsPictureGraphicClassNameEmpty(TReader* Reader) {
  // The value is not used, but it has to be read to move the reader past it; otherwise the next
  // property would be read from the wrong place.
  Reader->ReadBoolean();
  FPictureGraphicClass = nullptr;
}

void TcxCustomBlobEditProperties::WriteIsPictureGraphicClassNameEmpty(TWriter* Writer) {
  Writer->WriteBoolean(true);
}

// Copies from another blob editor's properties; a source of a different type is left to the
// inherited code. The bracket gathers the setters' changes into one notice at its end.
void TcxCustomBlobEditProperties::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxCustomBlobEditProperties*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  BeginUpdate();
  EndOnExit update([&] { EndUpdate(); });
  inherited::Assign(Source);
  SetAlwaysSaveData(source->AlwaysSaveData());
  SetBlobEditKind(source->BlobEditKind());
  SetBlobPaintStyle(source->BlobPaintStyle());
  SetMemoAutoReplace(source->MemoAutoReplace());
  SetMemoCharCase(source->MemoCharCase());
  SetMemoMaxLength(source->MemoMaxLength());
  SetMemoOEMConvert(source->MemoOEMConvert());
  SetMemoScrollBars(source->MemoScrollBars());
  SetMemoWantReturns(source->MemoWantReturns());
  SetMemoWantTabs(source->MemoWantTabs());
  SetMemoWordWrap(source->MemoWordWrap());
  SetPictureAutoSize(source->PictureAutoSize());
  SetPictureFilter(source->PictureFilter());
  SetPictureGraphicClass(source->PictureGraphicClass());
  SetPictureTransparency(source->PictureTransparency());
  SetShowExPopupItems(source->ShowExPopupItems());
  SetShowPicturePopup(source->ShowPicturePopup());
  OnAssignPicture = source->OnAssignPicture;
  OnGetGraphicClass = source->OnGetGraphicClass;
}

TClass TcxCustomBlobEditProperties::GetContainerClass() const { return TcxCustomBlobEdit::StaticClass(); }

// The properties choose the helper classes. GetImageIndex, the text and the sizes come from this
// view data, and the drawing from the view info named below.
TcxCustomEditViewDataClass TcxCustomBlobEditProperties::GetViewDataClass() const {
  return TcxCustomEditViewDataClass::Of<TcxBlobEditViewData>();
}

// CalculateEditRects casts the view info without a check, so a descendant that overrides this must
// still return a class derived from TcxBlobEditViewInfo.
TClass TcxCustomBlobEditProperties::GetViewInfoClass() const { return TcxBlobEditViewInfo::StaticClass(); }

TClass TcxCustomBlobEditProperties::GetPopupWindowClass() { return TcxBlobEditPopupWindow::StaticClass(); }

// Only two strings in a memo shown as text are really compared. Anything else counts as different,
// so two equal pictures, or two equal texts behind an icon, give false.
bool TcxCustomBlobEditProperties::AreEditValuesEqual(const Variant& AEditValue1, const Variant& AEditValue2) {
  if (FBlobPaintStyle == bpsText && ResolvedBlobEditKind() == bekMemo && VarIsStr(AEditValue1) &&
      VarIsStr(AEditValue2))
    return VarToStr(AEditValue1) == VarToStr(AEditValue2);
  return false;
}

int32_t TcxCustomBlobEditProperties::GetEditValueSource(bool) const {
  // The const is cast away because finding the kind may store it and change the first button. A
  // memo without a provider gives 1; with a provider it does so only if that one holds no blob
  // data.
  auto* self = const_cast<TcxCustomBlobEditProperties*>(this);
  IcxEditDefaultValuesProvider* provider = DefaultValuesProvider();
  if (self->ResolvedBlobEditKind() == bekMemo && (!provider || !provider->IsBlobData())) return 1;
  return 0;
}

// Null and unassigned values give an empty text, but an empty string goes on to the switch. A full
// text is asked for regardless of the paint style: an icon-style memo then gives its whole text,
// and otherwise nothing.
WideString TcxCustomBlobEditProperties::GetDisplayText(const Variant& AEditValue, bool AFullText, bool) {
  if (VarIsNull(AEditValue) || VarIsEmpty(AEditValue)) return WideString();
  switch (ResolvedBlobEditKind()) {
    case bekMemo:
      if (AFullText) return Utf8ToUtf16(VarToStr(AEditValue));
      return Utf8ToUtf16(cxBlobEditValueText(bekMemo, FBlobPaintStyle, AEditValue));
    case bekPict: return Utf8ToUtf16(TranslateString(cxSBlobPicture));
    case bekOle: return Utf8ToUtf16(TranslateString(cxSBlobOle));
    default: return Utf8ToUtf16(TranslateString(cxSBlobBlob));
  }
}

// ---- view data and view info ------------------------------------------------------------------------------------

void TcxBlobEditViewInfo::Assign(TObject* Source) {
  inherited::Assign(Source);
  if (auto* source = dynamic_cast<TcxBlobEditViewInfo*>(Source)) {
    IconRect = source->IconRect;
    ImageIndex = source->ImageIndex;
  }
}

// The icon's rectangle is this class's own, so it has to move here; without this the icon would
// stay behind when the rest of the editor is shifted.
void TcxBlobEditViewInfo::OffsetRects(int32_t DX, int32_t DY) {
  inherited::OffsetRects(DX, DY);
  OffsetRect(&IconRect, DX, DY);
}

void TcxBlobEditViewInfo::PaintBackground(TcxCanvas* ACanvas) {
  if (!ACanvas->RectVisible(Bounds)) return;
  // The text path paints the background, the buttons, the text and the focus frame; with an icon the
  // text is empty and the icon goes over that background.
  inherited::PaintBackground(ACanvas);
  // Index -1 marks a value shown as text, for which the inherited painting has already done
  // everything.
  if (ImageIndex < 0 || IsRectEmpty(&IconRect)) return;
  TcxRegion* saved = ACanvas->GetClipRegion();
  EndOnExit restore([&] { ACanvas->SetClipRegion(saved, rcmCopy); });
  // The icon is centred even when it does not fit. In a client area 10 pixels high a 16-pixel icon
  // starts 3 pixels above it, and without the clip it would paint over the border or a neighbour.
  // The old clip region comes back when this method is left.
  ACanvas->IntersectClip(ClientRect);
  cxBlobEditImages()->Draw(ACanvas->Canvas(), IconRect.left, IconRect.top, ImageIndex, Enabled);
}

// Returns -1 when the style shows text, which the other methods read as "no icon". Otherwise it
// picks the kind's null icon and steps to the one after it if there is data. A kind still
// unresolved gets the raw data icon.
int32_t TcxBlobEditViewData::GetImageIndex(const Variant& AEditValue) {
  TcxCustomBlobEditProperties* p = BlobProperties();
  if (p->BlobPaintStyle() != bpsIcon) return -1;
  int32_t index;
  switch (p->ResolvedBlobEditKind()) {
    case bekMemo: index = cxBlobIconMemoNull; break;
    case bekPict: index = cxBlobIconPictNull; break;
    case bekOle: index = cxBlobIconOleNull; break;
    default: index = cxBlobIconBlobNull; break;
  }
  return cxBlobValueIsBlank(AEditValue) ? index : index + 1;
}

void TcxBlobEditViewData::EditValueToDisplayText(const Variant& AEditValue, String& AText) {
  TcxCustomBlobEditProperties* p = BlobProperties();
  AText = cxBlobEditValueText(p->ResolvedBlobEditKind(), p->BlobPaintStyle(), AEditValue);
}

uint32_t TcxBlobEditViewData::GetDrawTextFlags() {
  // One vertically centred line; a stand-alone editor ends a text that does not fit in "...".
  uint32_t flags = TOF_SINGLELINE | TOF_CENTER_VERT;
  if (!IsInplace) flags |= TOF_END_ELLIPSIS;
  return flags;
}

void TcxBlobEditViewData::CalculateEditRects(TcxCanvas* ACanvas, const RECT& ABounds, bool AIsMouseEvent,
                                             TcxCustomEditViewInfo* AViewInfo, TShiftState AShift,
                                             TMouseButton AButton, POINT AMousePos) {
  // Has to come first: the icon is centred in the client rectangle worked out there.
  inherited::CalculateEditRects(ACanvas, ABounds, AIsMouseEvent, AViewInfo, AShift, AButton, AMousePos);
  auto* viewInfo = static_cast<TcxBlobEditViewInfo*>(AViewInfo);
  // With a live editor its present value counts; without one, the value put into the view data
  // does.
  viewInfo->ImageIndex = GetImageIndex(Edit ? Edit->EditValue() : Value);
  // Cleared before the early return, so that view info reused after a switch from icons to text
  // keeps no old icon rectangle.
  viewInfo->IconRect = RECT{};
  if (viewInfo->ImageIndex < 0) return;
  viewInfo->SetText(String());
  TCustomImageList* images = cxBlobEditImages();
  const RECT& c = viewInfo->ClientRect;
  int32_t w = images->Width(), h = images->Height();
  // In a client area from 0 to 100, a 16-pixel icon gets left = (100 - 16) / 2 = 42 and ends at
  // 58.
  int32_t left = c.left + (c.right - c.left - w) / 2, top = c.top + (c.bottom - c.top - h) / 2;
  viewInfo->IconRect = RECT{left, top, left + w, top + h};
}

void TcxBlobEditViewData::GetValueContentSize(TcxCanvas* ACanvas, const Variant& AEditValue, SIZE& ASize,
                                              const TcxEditSizeProperties& ASizeRequest) {
  // In icon style the icon's width is added to the inherited size, while the height only grows to
  // the icon's when it is smaller: a height of 13 becomes 16, one of 20 stays.
  inherited::GetValueContentSize(ACanvas, AEditValue, ASize, ASizeRequest);
  if (GetImageIndex(AEditValue) < 0) return;
  TCustomImageList* images = cxBlobEditImages();
  ASize.cx += images->Width();
  ASize.cy = std::max<int32_t>(ASize.cy, images->Height());
}

// ---- the popup controls -------------------------------------------------------------------------------------------

namespace {

// The popup result of a key pressed in the popup control, or mrNone for a key the control keeps.
TModalResult BlobPopupKeyResult(TcxCustomBlobEdit* AEdit, uint16_t AKey, TShiftState AShift, bool AEnterCloses) {
  const bool alt = AShift.Contains(ssAlt);
  // The keys that merely shut the popup again (F4, Alt+Up, Alt+Down) state neither yes nor no, so
  // AlwaysSaveData decides for them. Escape and a closing Enter are explicit and ignore it.
  const TModalResult keep = AEdit->ActiveProperties()->AlwaysSaveData() ? mrOk : mrCancel;
  // Alt+F4 is kept out of this, because on Windows it is the command to close a window.
  if ((AKey == VK_F4 && !alt) || (alt && (AKey == VK_UP || AKey == VK_DOWN))) return keep;
  if (AKey == VK_ESCAPE) return mrCancel;
  if (AKey == VK_RETURN && AEnterCloses) return mrOk;
  return mrNone;
}

}  // namespace

void TcxPopupMemo::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (FBlobEdit) {
    auto* p = FBlobEdit->ActiveProperties();
    // Ctrl+Enter closes the popup in any case. Plain Enter does so only if the memo does not want
    // it for new lines.
    bool enterCloses = Shift.Contains(ssCtrl) || !p->MemoWantReturns();
    TModalResult r = BlobPopupKeyResult(FBlobEdit, Key, Shift, enterCloses);
    if (r != mrNone) {
      // The zeroed key and the return keep the inherited handler from also acting on it, for
      // example by putting a line break into the text being accepted.
      Key = 0;
      FBlobEdit->ClosePopupWithResult(r);
      return;
    }
  }
  inherited::KeyDown(Key, Shift);
}

void TcxPopupImage::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (FBlobEdit) {
    // A picture has no use for Enter, so Enter always closes with OK here.
    TModalResult r = BlobPopupKeyResult(FBlobEdit, Key, Shift, true);
    if (r != mrNone) {
      Key = 0;
      FBlobEdit->ClosePopupWithResult(r);
      return;
    }
  }
  inherited::KeyDown(Key, Shift);
}

// Handles a typed character passed on to the popup. The special case needs an open memo that can
// be edited and has MemoAutoReplace set; pictures and other memos get the inherited treatment.
void TcxBlobEditPopupWindow::ForwardChar(uint16_t AChar) {
  auto* edit = dynamic_cast<TcxCustomBlobEdit*>(OwnerControl());
  TcxPopupMemo* memo = edit ? edit->PopupMemo() : nullptr;
  if (memo && edit->ActiveProperties()->MemoAutoReplace() && !memo->ActiveProperties()->ReadOnly()) {
    // The typed character replaces the whole text, as typing over a selected text would.
    memo->InnerEdit()->SetEditValue(Variant(Utf8FromCodePoint(AChar)));
    // The text was set by code and not by keys, so what follows typing is done by hand: the memo
    // is marked as modified and the editor is told, which enables OK. Without a mark of change,
    // PopupWindowClosed would not take the text.
    memo->SetModifiedAfterEnter(true);
    edit->PopupControlChanged(memo);
    // Puts the caret behind the new character, so that further typing goes on from there.
    if (IcxInnerMemo* inner = memo->InnerMemo()) inner->SetCaretPos(POINT{1, 0});
    return;
  }
  inherited::ForwardChar(AChar);
}

// The buttons are placed by coordinates, not by alignment, so they have to be placed again at each
// new size.
void TcxBlobEditPopupWindow::Resize() {
  inherited::Resize();
  if (auto* edit = dynamic_cast<TcxCustomBlobEdit*>(OwnerControl())) edit->PositionPopupButtons();
}

// ---- TcxCustomBlobEdit -----------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxBlobEdit) {
  prop("Properties", &TcxBlobEdit::Properties, &TcxBlobEdit::SetProperties);
  prop("Style", &TcxBlobEdit::Style, &TcxBlobEdit::SetStyle);
  prop("StyleDisabled", &TcxBlobEdit::StyleDisabled, &TcxBlobEdit::SetStyleDisabled);
  prop("StyleFocused", &TcxBlobEdit::StyleFocused, &TcxBlobEdit::SetStyleFocused);
  prop("StyleHot", &TcxBlobEdit::StyleHot, &TcxBlobEdit::SetStyleHot);
  event("OnEditing", &TcxBlobEdit::OnEditing, &TcxBlobEdit::OnEditing);
}

TcxCustomBlobEdit::TcxCustomBlobEdit(TComponent* AOwner) : TcxCustomPopupEdit(AOwner) {}

TcxCustomBlobEdit::~TcxCustomBlobEdit() = default;

void TcxCustomBlobEdit::BeforeDestruction() {
  // An editor going away takes nothing from its popup: the popup is hidden without its closing handlers,
  // and its control and buttons go before the popup edit gives back what it hosts.
  if (TcxCustomEditPopupWindow* w = PopupWindow(); w && HasPopupWindow()) {
    w->OnClosed = TNotifyEvent();
    w->SetModalResult(mrCancel);
    w->CloseUp(false);
  }
  DestroyPopupControls();
  inherited::BeforeDestruction();
}

void TcxCustomBlobEdit::WndProc(TMessage& Message) {
  inherited::WndProc(Message);
  // A popup whose show request was dropped never closes: its controls go once the popup edit has found
  // the hosted one left behind and given it back.
  if (Message.Msg == CM_POPUPEDITCHECKHOSTED && FPopupControl && !HasPopupWindow() && !HostedControl())
    DestroyPopupControls();
}

void TcxCustomBlobEdit::DropDown() {
  // A new request may build new controls. DoInitPopup sets the flag, so if it runs again for the
  // same request it keeps the ones already made.
  FPopupControlsMade = false;
  inherited::DropDown();
}

void TcxCustomBlobEdit::InitializeEdit() {
  inherited::InitializeEdit();
  TControlStyle style = ControlStyle();
  // With csSetCaption a control takes its component name as its caption. For this editor a text
  // written at design time becomes the value, so the name would end up as data.
  style.Exclude(csSetCaption);
  SetControlStyle(style);
  SetTabStop(true);
  // The popup closes on the result its buttons and keys give it, which its own loop watches for.
  if (PopupWindow()) PopupWindow()->SetIsModal(true);
}

// The common test for whether the popup may edit. CreatePopupControls uses it to choose between a
// read-only popup with Close and one with OK and Cancel.
bool TcxCustomBlobEdit::CanChangeValue() {
  return !ActiveProperties()->ReadOnly() && DataBinding()->IsDataAvailable() && CanModify();
}

// The class set in the properties wins outright. Without one, pasting starts from a bitmap and
// other uses from nullptr, and the event may replace either; with no handler the result can
// therefore be nullptr.
TGraphicClass TcxCustomBlobEdit::GetGraphicClass(bool APastingFromClipboard) {
  TcxCustomBlobEditProperties* p = ActiveProperties();
  if (TGraphicClass cls = p->PictureGraphicClass()) return cls;
  TGraphicClass cls = APastingFromClipboard ? TBitmap::StaticClass() : nullptr;
  if (p->OnGetGraphicClass) p->OnGetGraphicClass(nullptr, -1, APastingFromClipboard, cls);
  return cls;
}

void TcxCustomBlobEdit::PopupImageGetGraphicClass(TObject*, bool APastingFromClipboard, TGraphicClass& AGraphicClass) {
  AGraphicClass = GetGraphicClass(APastingFromClipboard);
}

// Asked again at the moment of editing, since the answer may have changed after the popup was
// built.
void TcxCustomBlobEdit::PopupControlEditing(TObject*, bool& CanEdit) { CanEdit = CanChangeValue(); }

void TcxCustomBlobEdit::PopupControlChanged(TObject*) {
  // Remembers the change for PopupWindowClosed. A read-only popup has no OK button, hence the test
  // below.
  FPopupModified = true;
  if (FOKButton) {
    FOKButton->SetEnabled(true);
    FOKButton->SetDefault(true);
  }
}

// The button has no owner, so DestroyPopupControls must free it. It still needs a size and a
// parent, which CreatePopupControls gives once both captions have been measured.
TcxButton* TcxCustomBlobEdit::CreatePopupButton(const String& ACaption, TModalResult AResult) {
  TcxButton* button = New<TcxButton>(nullptr);
  button->SetCaption(ACaption);
  button->SetModalResult(AResult);
  button->Font()->Assign(Style()->GetVisibleFont());
  return button;
}

// Builds the control for the present value, then the buttons, then the popup's limits from the
// buttons' size. It starts by removing any earlier set, so two sets never exist together.
void TcxCustomBlobEdit::CreatePopupControls() {
  DestroyPopupControls();
  TcxCustomBlobEditProperties* p = ActiveProperties();
  const TcxBlobEditKind kind = p->ResolvedBlobEditKind();
  // Other kinds leave FPopupControl null, and CanDropDown then refuses to open.
  if (kind != bekMemo && kind != bekPict) return;
  const bool canChange = CanChangeValue();
  FPopupModified = false;

  if (kind == bekMemo) {
    TcxPopupMemo* memo = New<TcxPopupMemo>(nullptr);
    FPopupControl = memo;
    memo->SetBlobEdit(this);
    memo->Style()->SetBorderStyle(cbsNone);
    TcxCustomMemoProperties* mp = memo->Properties();
    mp->BeginUpdate();
    mp->SetCharCase(p->MemoCharCase());
    mp->SetImeMode(p->ImeMode());
    mp->SetImeName(p->ImeName());
    mp->SetMaxLength(p->MemoMaxLength());
    mp->SetOEMConvert(p->MemoOEMConvert());
    mp->SetScrollBars(p->MemoScrollBars());
    mp->SetWantReturns(p->MemoWantReturns());
    mp->SetWantTabs(p->MemoWantTabs());
    mp->SetWordWrap(p->MemoWordWrap());
    mp->SetReadOnly(!canChange);
    mp->EndUpdate();
    memo->SetParent(PopupWindow());
    memo->SetEditValue(EditValue());
    memo->Style()->SetFont(Style()->GetVisibleFont());
    memo->Style()->SetColor(Style()->Color());
    if (TcxLookAndFeel* lf = PopupControlsLookAndFeel()) memo->Style()->LookAndFeel()->SetMaster(lf);
    // The control is lent to the properties, which other editors may share; DestroyPopupControls
    // takes it back. A memo has no natural size, so automatic sizing is off here, while a picture
    // follows PictureAutoSize.
    BlobWithoutChanged(p, [&] {
      p->SetPopupSysPanelStyle(true);
      p->SetPopupAutoSize(false);
      p->SetPopupControl(memo);
    });
  } else {
    TcxPopupImage* image = New<TcxPopupImage>(nullptr);
    FPopupControl = image;
    image->SetBlobEdit(this);
    image->Style()->SetBorderStyle(cbsNone);
    TcxCustomImageProperties* ip = image->Properties();
    ip->BeginUpdate();
    ip->SetShowFocusRect(false);
    ip->SetStretch(true);
    ip->SetCustomFilter(p->PictureFilter());
    ip->SetGraphicTransparency(p->PictureTransparency());
    // The menu is narrowed in two steps: without ShowPicturePopup it has no items at all; with it
    // but without ShowExPopupItems it loses just Load and Save.
    TcxPopupMenuItems items = ip->PopupMenuLayout()->MenuItems();
    if (!p->ShowPicturePopup())
      items = TcxPopupMenuItems{};
    else if (!p->ShowExPopupItems())
      items = items - TcxPopupMenuItems{pmiLoad, pmiSave};
    ip->PopupMenuLayout()->SetMenuItems(items);
    ip->SetReadOnly(!canChange);
    ip->SetGraphicClass(p->PictureGraphicClass());
    ip->EndUpdate();
    image->OnGetGraphicClass =
        TcxImageEditGraphicClassEvent(this, &TcxCustomBlobEdit::PopupImageGetGraphicClass);
    if (TcxLookAndFeel* lf = PopupControlsLookAndFeel()) image->Style()->LookAndFeel()->SetMaster(lf);
    image->SetParent(PopupWindow());
    image->SetEditValue(EditValue());
    BlobWithoutChanged(p, [&] {
      p->SetPopupSysPanelStyle(true);
      p->SetPopupControl(image);
      p->SetPopupAutoSize(p->PictureAutoSize());
    });
  }
  // Attached after the value has been loaded, so that loading does not count as a change by the
  // user and OK stays disabled.
  FPopupControl->Properties()->OnChange = TNotifyEvent(this, &TcxCustomBlobEdit::PopupControlChanged);
  FPopupControl->OnEditing = TcxEditEditingEvent(this, &TcxCustomBlobEdit::PopupControlEditing);

  // Close (read-only) or Cancel, and OK when the value can change; OK waits for a change.
  FCancelButton = CreatePopupButton(TranslateString(canChange ? cxSBlobButtonCancel : cxSBlobButtonClose), mrCancel);
  FCancelButton->SetCancel(true);
  // A one-pixel bitmap serves only as a canvas to measure text in the button font; nothing is
  // drawn on it.
  TBitmap* measure = New<TBitmap>();
  {
    ScopeExit free([&] { measure->Free(); });
    measure->SetSize(1, 1);
    measure->Canvas()->Font()->Assign(FCancelButton->Font());
    // The button's height follows the font at 20 to 13: a text height of 13 gives 20, and 16 gives
    // 25 after rounding.
    FButtonHeight = MulDiv(measure->Canvas()->TextHeight("Wg"), 20, 13);
    // Two extra digits leave room around the caption. With an OK button the wider of the two
    // captions sets the width of both.
    FButtonWidth = measure->Canvas()->TextWidth(FCancelButton->Caption() + "00");
    if (canChange) {
      FOKButton = CreatePopupButton(TranslateString(cxSBlobButtonOK), mrOk);
      FOKButton->SetEnabled(false);
      FButtonWidth = std::max(FButtonWidth, measure->Canvas()->TextWidth(FOKButton->Caption() + "00"));
    }
  }
  const int32_t h = FButtonHeight;
  for (TcxButton* b : {FCancelButton, FOKButton})
    if (b) {
      // Only the size matters here; PositionPopupButtons sets the place once the popup's layout is
      // known.
      b->SetBounds(0, 0, FButtonWidth, h);
      b->SetParent(PopupWindow());
    }
  PopupWindow()->ViewInfo()->MinSysPanelHeight = h + h / 3;
  // With a height of 20 and a width of 60, two buttons need 2 * (6 + 60) = 132. Adding a scroll
  // bar of 17 and half a height makes a minimum popup width of 159, so the buttons cannot be
  // squeezed out of the panel.
  const int32_t buttons = FOKButton ? 2 * (h / 3 + FButtonWidth) : h / 3 + FButtonWidth;
  BlobWithoutChanged(p, [&] { p->SetPopupMinWidth(buttons + GetSystemMetrics(SM_CXVSCROLL) + h / 2); });
}

// May be called with nothing built, or twice in a row: the steps test what exists, and the freed
// pointers are set to null.
void TcxCustomBlobEdit::DestroyPopupControls() {
  // Shared properties may by now hold another editor's popup control, so the reference is cleared
  // only if it is this editor's own. It has to go before the control is freed, or the properties
  // would point at a dead object.
  if (TcxCustomBlobEditProperties* p = ActiveProperties(); p && p->PopupControl() && p->PopupControl() == FPopupControl)
    BlobWithoutChanged(p, [&] { p->SetPopupControl(nullptr); });
  FreeAndNil(FOKButton);
  FreeAndNil(FCancelButton);
  if (FPopupControl) {
    // The handlers go first, so that a change raised while the control is being torn down does not
    // reach the editor.
    FPopupControl->Properties()->OnChange = TNotifyEvent();
    FPopupControl->OnEditing = TcxEditEditingEvent();
    FreeAndNil(FPopupControl);
  }
  // Zero takes back the height reserved for the buttons; PositionPopupButtons reads it as "use the
  // panel's own height".
  if (PopupWindow()) PopupWindow()->ViewInfo()->MinSysPanelHeight = 0;
}

// There must be a control to show, so DoInitPopup has to have run before this can agree.
bool TcxCustomBlobEdit::CanDropDown() { return FPopupControl != nullptr && inherited::CanDropDown(); }

void TcxCustomBlobEdit::DoInitPopup() {
  // One set of controls per opening request; a request while the popup is up keeps the controls the user
  // is working in.
  if (!HasPopupWindow() && !FPopupControlsMade) {
    CreatePopupControls();
    FPopupControlsMade = true;
  }
  inherited::DoInitPopup();
}

TWinControl* TcxCustomBlobEdit::GetPopupFocusedControl() { return FPopupControl; }

// A picture with automatic size asks for its own size plus 4 pixels each way: 200 x 100 becomes
// 204 x 104. Otherwise the control's present size is used, or zero when there is none.
void TcxCustomBlobEdit::CalculatePopupSize(SIZE& ASize) {
  if (TcxPopupImage* image = PopupImage(); image && ActiveProperties()->PictureAutoSize()) {
    ASize = SIZE{image->Picture()->Width() + 4, image->Picture()->Height() + 4};
    return;
  }
  ASize = FPopupControl ? SIZE{FPopupControl->Width(), FPopupControl->Height()} : SIZE{0, 0};
}

void TcxCustomBlobEdit::PreparePopup() {
  // The blob popup closes through its own buttons, so its panel has no close button.
  if (FCancelButton) Style()->SetPopupCloseButton(false);
  inherited::PreparePopup();
  if (FCancelButton) PositionPopupButtons();
}

void TcxCustomBlobEdit::SetupPopupWindow() {
  // The close button is switched off after the inherited setup, so that this setting is the one
  // that lasts.
  inherited::SetupPopupWindow();
  if (FCancelButton) PopupWindow()->SetCloseButton(false);
}

// Places Cancel (or Close) at the right end of the popup's bottom or top panel and OK to its left.
// The size grip's corner decides which edge the panel is on and how much room the right end has.
// It does nothing while there is no window or no button, so callers need not check.
void TcxCustomBlobEdit::PositionPopupButtons() {
  TcxCustomEditPopupWindow* w = PopupWindow();
  if (!w || !FCancelButton) return;
  // The grip and panel rectangles read below must belong to the window's present size.
  w->CalculateViewInfo();
  TcxCustomEditPopupWindowViewInfo* vi = w->ViewInfo();
  const int32_t h = FButtonHeight;
  const bool top = vi->SizeGripCorner == cxGripTopLeft || vi->SizeGripCorner == cxGripTopRight;
  const bool right = vi->SizeGripCorner == cxGripTopRight || vi->SizeGripCorner == cxGripBottomRight;
  const RECT& g = vi->SizeGripRect;
  const bool grip = !IsRectEmpty(&g);
  // The right edge of Cancel. With a height of 20 and a grip on the right starting at 285 it is
  // 285 - 3 = 282. With a grip on the left that starts at 2, in a window 300 wide, it is 300 -
  // max(6, 2) = 294.
  int32_t cancelRight;
  if (grip && right)
    cancelRight = g.left - h / 6;
  else if (grip)
    cancelRight = w->Width() - std::max<int32_t>(2 * (h / 6), g.left);
  else
    // Without a grip the panel's right end is the sizing region's.
    cancelRight = vi->SizingRegionBounds.right - h / 6;
  // The band the buttons are centred in: the panel's height from its outer edge.
  const int32_t band = vi->MinSysPanelHeight > 0 ? vi->MinSysPanelHeight : vi->SysPanelHeight;
  // The grip is taken to lie 2 pixels inside the panel's outer edge, so the band is measured from
  // there: down from a top grip, up from a bottom one.
  int32_t bandTop;
  if (grip)
    bandTop = top ? g.top - 2 : g.bottom + 2 - band;
  else
    bandTop = top ? vi->SizingRegionBounds.top : vi->SizingRegionBounds.bottom - band;
  // A band of 26 and buttons of 20 leave 3 pixels above and below.
  const int32_t buttonTop = bandTop + (band - h) / 2;
  FCancelButton->SetBounds(cancelRight - FButtonWidth, buttonTop, FButtonWidth, h);
  // The gap is a third of the height. With Cancel's right edge at 300, a width of 60 and a height
  // of 20, Cancel spans 240 to 300 and OK 174 to 234.
  if (FOKButton) FOKButton->SetBounds(cancelRight - FButtonWidth - h / 3 - FButtonWidth, buttonTop, FButtonWidth, h);
}

void TcxCustomBlobEdit::PopupWindowShowed(TObject* Sender) {
  inherited::PopupWindowShowed(Sender);
  PositionPopupButtons();
}

// Only sets the result; the popup's own loop notices it and closes. The key handlers can therefore
// call this from inside the control that is about to go. Without an open popup it does nothing.
void TcxCustomBlobEdit::ClosePopupWithResult(TModalResult AResult) {
  TcxCustomEditPopupWindow* w = PopupWindow();
  if (!w || !HasPopupWindow()) return;
  w->SetModalResult(AResult);
}

// Makes the popup's value the editor's. It reads the live controls, so it must run before
// DestroyPopupControls. A memo always yields a string, even if the editor held null before.
void TcxCustomBlobEdit::TakePopupValue() {
  Variant value;
  if (TcxPopupMemo* memo = PopupMemo()) {
    value = Variant(VarToStr(memo->InnerEdit()->GetEditValue()));
  } else if (TcxPopupImage* image = PopupImage()) {
    value = image->EditValue();
    // Remembers the class of the graphic along with its value; an empty picture leaves the earlier
    // class in place.
    if (TGraphic* g = image->Picture()->Graphic()) FGraphicClass = static_cast<TGraphicClass>(g->ClassType());
  } else {
    return;
  }
  // Must be compared before the next line overwrites the old value. The modified mark and the
  // redraw follow in either case, but the change events fire only for a real difference.
  bool changed = !VarEqualsExact(FEditValue, value);
  FEditValue = value;
  SetModifiedAfterEnter(true);
  RefreshDisplayFromEditValue();
  if (changed) {
    NotifyEditValueChanged();
    NotifyChange();
  }
  // The picture event does not depend on a difference in value. The editor's own handler runs
  // first, then that of the repository item, if there is one.
  if (TcxPopupImage* image = PopupImage()) {
    if (Properties()->OnAssignPicture) Properties()->OnAssignPicture(this, image->Picture());
    if (RepositoryItem())
      if (auto* rp = dynamic_cast<TcxCustomBlobEditProperties*>(RepositoryItem()->Properties());
          rp && rp->OnAssignPicture)
        rp->OnAssignPicture(this, image->Picture());
  }
}

// Decides what becomes of the popup's value, then removes the controls. Change events are held
// back around the whole step.
void TcxCustomBlobEdit::PopupWindowClosed(TObject* Sender) {
  cx_edit_detail::TAliveLink alive(this);
  WithEditChangeEventsLocked([&] {
    const TModalResult result = PopupWindow()->ModalResult();
    inherited::PopupWindowClosed(Sender);
    // Handlers run by the inherited code may destroy the editor. From then on no member may be
    // touched, which is why this is tested again after the locked part.
    if (!alive) return;
    // Either sign is enough: the change handler has run, or the control itself says it was
    // modified.
    const bool modified = FPopupModified || (FPopupControl && FPopupControl->ModifiedAfterEnter());
    // OK always accepts and Cancel never does. Any other result, such as a popup closed without a
    // choice, is accepted only with AlwaysSaveData.
    const bool accept = result == mrOk || (result != mrCancel && ActiveProperties()->AlwaysSaveData());
    // DoEditing comes last in the test, so permission to edit is asked only when there is a change
    // to keep. A refusal drops the change.
    if (FPopupControl && modified && accept && DoEditing()) {
      TakePopupValue();
      if (ActiveProperties()->ImmediatePost() && CanPostEditValue() && DoValidateEdit(true)) PostEditValue(false);
    }
  });
  if (!alive) return;
  // Done only now because the value was read from these controls above.
  DestroyPopupControls();
  RecalculateAtCursor();
}

// ---- text access and display ----------------------------------------------------------------------------------

void TcxCustomBlobEdit::GetDisplayText(String& Text) {
  TcxCustomBlobEditProperties* p = ActiveProperties();
  Text = cxBlobEditValueText(p->ResolvedBlobEditKind(), p->BlobPaintStyle(), EditValue());
}

// At design time the value is given as it is. At run time only a memo has a text, and while its
// popup is open this is the text being typed, which may yet be cancelled.
String TcxCustomBlobEdit::ReadText() {
  if (IsDesigning()) return VarToStr(EditValue());
  if (ActiveProperties()->ResolvedBlobEditKind() != bekMemo) return String();
  if (TcxPopupMemo* memo = PopupMemo()) return VarToStr(memo->InnerEdit()->GetEditValue());
  Variant v = EditValue();
  return VarIsStr(v) ? VarToStr(v) : String();
}

// Returns false for a kind without text, leaving the value alone.
bool TcxCustomBlobEdit::WriteText(const String& AText) {
  if (!IsDesigning() && ActiveProperties()->ResolvedBlobEditKind() != bekMemo) return false;
  SetEditingText(AText);
  return true;
}

// With the memo open the text goes there, and reaches the editor's value only if the popup is
// accepted. Otherwise it becomes the value at once.
void TcxCustomBlobEdit::SetEditingText(const String& AText) {
  if (!IsDesigning() && ActiveProperties()->ResolvedBlobEditKind() != bekMemo) return;
  if (TcxPopupMemo* memo = PopupMemo())
    memo->SetEditingText(AText);
  else
    SetEditValue(Variant(AText));
}

// The inner edit never shows a blob: a picture's bytes or a long text have no place in a one-line edit.
void TcxCustomBlobEdit::SetInnerEditDisplayValue(const Variant&) {}

// The shown text is a word such as "(ТЕКСТ)" or nothing: validation must never make it the value (nor hand
// it to a data binding), so the value stays what the popup or the program gave.
void TcxCustomBlobEdit::ApplyDisplayValue(const Variant&) {}

// Ignores the shown text and answers with the present value, so turning the display back into a
// value cannot alter it.
void TcxCustomBlobEdit::DisplayToEditValue(const Variant&, Variant& AEditValue) { AEditValue = EditValue(); }

// Called after the value has changed: refreshes what is drawn, works out the layout again, as the
// icon may differ, and repaints. A dying editor skips this.
void TcxCustomBlobEdit::RefreshDisplayFromEditValue() {
  if (IsEditDestroying()) return;
  UpdateDrawValue();
  RecalculateAtCursor();
  Invalidate();
}

void TcxCustomBlobEdit::InitializeViewData(TcxCustomEditViewData* AViewData) {
  inherited::InitializeViewData(AViewData);
  // Gives the view data the value that CalculateEditRects falls back on when it has no editor to
  // ask.
  if (auto* data = dynamic_cast<TcxBlobEditViewData*>(AViewData)) data->Value = EditValue();
}

// An open popup takes over just the graphic class or the input method settings. Other settings
// were copied when the popup was built and show at the next opening.
void TcxCustomBlobEdit::PropertiesChanged(TObject* Sender) {
  if (!IsEditDestroying()) {
    if (TcxPopupImage* image = PopupImage()) image->Properties()->SetGraphicClass(ActiveProperties()->PictureGraphicClass());
    if (TcxPopupMemo* memo = PopupMemo()) {
      memo->Properties()->SetImeMode(ActiveProperties()->ImeMode());
      memo->Properties()->SetImeName(ActiveProperties()->ImeName());
    }
  }
  inherited::PropertiesChanged(Sender);
}

void TcxCustomBlobEdit::FontChanged() {
  inherited::FontChanged();
  FollowStyleInPopup();
}

// A font change and a style change both end in the same step, which copies the full state and so
// does no harm when run twice.
void TcxCustomBlobEdit::StyleChanged(TObject* Sender) {
  inherited::StyleChanged(Sender);
  FollowStyleInPopup();
}

// While the popup is open its memo takes the editor's colour and font, and the buttons its font.
void TcxCustomBlobEdit::FollowStyleInPopup() {
  // Without a popup there is nothing to follow; the next one takes the style when it is built.
  if (IsEditDestroying() || !FPopupControl) return;
  TFont* font = Style()->GetVisibleFont();
  if (TcxPopupMemo* memo = PopupMemo()) {
    // Compared first, so that an unchanged colour does not set off another style change in the
    // memo.
    if (memo->Style()->Color() != Style()->Color()) memo->Style()->SetColor(Style()->Color());
    memo->Style()->SetFont(font);
  }
  for (TcxButton* b : {FOKButton, FCancelButton})
    if (b) b->Font()->Assign(font);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomBlobEditProperties)
RTL_DEFINE_CLASS(TcxBlobEditProperties)
RTL_DEFINE_CLASS(TcxBlobEditViewInfo)
RTL_DEFINE_CLASS(TcxBlobEditViewData)
RTL_DEFINE_CLASS(TcxPopupMemo)
RTL_DEFINE_CLASS(TcxPopupImage)
RTL_DEFINE_CLASS(TcxBlobEditPopupWindow)
RTL_DEFINE_CLASS(TcxCustomBlobEdit)
RTL_DEFINE_CLASS(TcxBlobEdit)

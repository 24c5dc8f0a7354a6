/*
 * Wraps a common controls image list that is created only when first needed and thrown away when
 * size or masking changes. Editing methods go through Handle, which creates the list, while
 * counting and drawing only look at an existing one. Edits end in Change, which tells the
 * registered links and then the list's own OnChange, or just remembers the change while an update
 * is open. Lists and links point at each other without owning, so whichever dies first must detach
 * itself from the other.
 */
#include "forms/ImgList.h"

#include <algorithm>

#include "rtl/TypInfo.h"

// The defaults repeat the initial values of the fields in the class, so the two must be changed
// together.
RTL_PUBLISHED(TCustomImageList) {
  prop("Width", &TCustomImageList::Width, &TCustomImageList::SetWidth).Default(16);
  prop("Height", &TCustomImageList::Height, &TCustomImageList::SetHeight).Default(16);
  prop("Masked", &TCustomImageList::Masked, &TCustomImageList::SetMasked).Default(true);
  prop("BkColor", &TCustomImageList::BkColor, &TCustomImageList::SetBkColor)
      .Type(TypeInfoAlias("TColor", TypeInfo<int32_t>()))
      .Default(clNone);
  prop("DrawingStyle", &TCustomImageList::DrawingStyle, &TCustomImageList::SetDrawingStyle).Default(dsNormal);
  event("OnChange", &TCustomImageList::OnChange, &TCustomImageList::OnChange);
}

TChangeLink::~TChangeLink() {
  if (FSender) FSender->UnRegisterChanges(this);
}

void TChangeLink::Change() {
  if (OnChange) OnChange(FSender);
}

TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner) {}
TCustomImageList::~TCustomImageList() = default;

void TCustomImageList::BeforeDestruction() {
  // Links may outlive the list. Without this their destructors would call UnRegisterChanges on a
  // freed object.
  for (TChangeLink* l : FClients) l->SetSender(nullptr);
  FClients.clear();
  FreeHandle();
  inherited::BeforeDestruction();
}

void TCustomImageList::FreeHandle() {
  if (FHandle) ImageList_Destroy(FHandle);
  FHandle = nullptr;
}

HIMAGELIST TCustomImageList::Handle() {
  if (!FHandle) {
    // Starts with room for 4 pictures and grows by 4.
    FHandle = ImageList_Create(FWidth, FHeight, ILC_COLOR32 | (FMasked ? ILC_MASK : 0), 4, 4);
    if (!FHandle) throw EInvalidOperation("Failed to create the image list");
    ImageList_SetBkColor(FHandle, FBkColor == clNone ? CLR_NONE : ColorToRGB(FBkColor));
  }
  return FHandle;
}

// Does not create the list: without a handle there are no pictures, so the index checks in Replace
// and Delete refuse everything.
int32_t TCustomImageList::Count() { return FHandle ? ImageList_GetImageCount(FHandle) : 0; }

// A size or mask change starts over with an empty list, as the platform's image list does. A size is kept
// within a window's (ClampWindowSize), whoever sets it: the controls add and multiply it into their layout,
// and a stored size at the limits of its type cannot make that arithmetic wrap.
void TCustomImageList::SetWidth(int32_t v) {
  v = ClampWindowSize(v);
  // Compared after clamping, so setting the size already in use keeps the pictures.
  if (v == FWidth) return;
  FWidth = v;
  FreeHandle();
  Change();
}
void TCustomImageList::SetHeight(int32_t v) {
  v = ClampWindowSize(v);
  if (v == FHeight) return;
  FHeight = v;
  FreeHandle();
  Change();
}
void TCustomImageList::SetMasked(bool v) {
  if (v == FMasked) return;
  FMasked = v;
  FreeHandle();
  Change();
}
void TCustomImageList::SetBkColor(TColor v) {
  // Kept in the field even without a handle; Handle applies it when it creates the list.
  FBkColor = v;
  if (FHandle) ImageList_SetBkColor(FHandle, v == clNone ? CLR_NONE : ColorToRGB(v));
  Change();
}

// Returns -1 if the platform refuses the picture; Change is called in either case. The bitmaps are
// copied, so the caller keeps its own.
int32_t TCustomImageList::Add(TBitmap* image, TBitmap* mask) {
  int32_t r = ImageList_Add(Handle(), image ? image->Handle() : nullptr, mask ? mask->Handle() : nullptr);
  Change();
  return r;
}

int32_t TCustomImageList::AddMasked(TBitmap* image, TColor maskColor) {
  int32_t r = ImageList_AddMasked(Handle(), image->Handle(), ColorToRGB(maskColor));
  Change();
  return r;
}

void TCustomImageList::Replace(int32_t index, TBitmap* image, TBitmap* mask) {
  if (index < 0 || index >= Count()) throw EInvalidOperation("Invalid image index");
  ImageList_Replace(Handle(), index, image ? image->Handle() : nullptr, mask ? mask->Handle() : nullptr);
  Change();
}

void TCustomImageList::Delete(int32_t index) {
  if (index < 0 || index >= Count()) throw EInvalidOperation("Invalid image index");
  ImageList_Remove(Handle(), index);
  Change();
}

void TCustomImageList::Clear() {
  if (FHandle) ImageList_RemoveAll(FHandle);
  Change();
}

void TCustomImageList::Draw(TCanvas* canvas, int32_t x, int32_t y, int32_t index, bool enabled) {
  Draw(canvas->Handle(), x, y, index, enabled);
}

void TCustomImageList::Draw(HDC dc, int32_t x, int32_t y, int32_t index, bool enabled) {
  if (!FHandle || index < 0 || index >= Count()) return;
  // Indexed by TDrawingStyle, so the order must match that enum: dsNormal is 2 and gives
  // ILD_NORMAL.
  static const UINT styles[] = {ILD_FOCUS, ILD_SELECTED, ILD_NORMAL, ILD_TRANSPARENT};
  UINT style = styles[FDrawingStyle];
  if (!enabled) {
    // A disabled picture is drawn saturated (greyed), as the platform shows disabled glyphs.
    IMAGELISTDRAWPARAMS p{};
    p.cbSize = sizeof(p);
    p.himl = FHandle;
    p.i = index;
    p.hdcDst = dc;
    p.x = x;
    p.y = y;
    p.rgbBk = CLR_NONE;
    p.rgbFg = CLR_DEFAULT;
    p.fStyle = ILD_TRANSPARENT;
    p.fState = ILS_SATURATE;
    ImageList_DrawIndirect(&p);
    return;
  }
  ImageList_Draw(FHandle, index, dc, x, y, style);
}

bool TCustomImageList::Overlay(int32_t imageIndex, int32_t overlay) {
  // The platform counts overlays from 1, callers here from 0: overlay 0 is passed as 1.
  return ImageList_SetOverlayImage(Handle(), imageIndex, overlay + 1) != FALSE;
}

void TCustomImageList::RegisterChanges(TChangeLink* link) {
  link->SetSender(this);
  // A link registered twice is stored once and so is told once for each change.
  if (std::find(FClients.begin(), FClients.end(), link) == FClients.end()) FClients.push_back(link);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* link) {
  FClients.erase(std::remove(FClients.begin(), FClients.end(), link), FClients.end());
  link->SetSender(nullptr);
}

void TCustomImageList::EndUpdate() {
  // Only the outermost EndUpdate announces, and only if something changed; a call without an open
  // update does nothing. The count is already zero when Change runs, so it notifies instead of
  // deferring again.
  if (FUpdateCount > 0 && --FUpdateCount == 0 && FChanged) {
    FChanged = false;
    Change();
  }
}

void TCustomImageList::Change() {
  if (FUpdateCount > 0) {
    FChanged = true;
    return;
  }
  // Walks a copy, because a handler may register or unregister links and so alter FClients during
  // the loop.
  for (TChangeLink* l : std::vector<TChangeLink*>(FClients)) l->Change();
  if (OnChange) OnChange(this);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TChangeLink)
RTL_DEFINE_CLASS(TCustomImageList)
RTL_DEFINE_CLASS(TImageList)

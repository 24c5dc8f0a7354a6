// The image combo box.

#include "ui/editors-more/cxImageComboBox.h"

#include <algorithm>

#include "forms/ImgList.h"
#include "rtl/ClassRegistry.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "rtl/Utf8.h"
#include "ui/base/cxClasses.h"
#include "ui/base/cxGraphics.h"
#include "ui/base/cxVariants.h"
#include "ui/editors/cxEditConsts.h"

namespace {

// The kind is registered by its properties class under the repository caption, while the control
// class goes to the class registry separately.
void StartImageComboBox() {
  GetRegisteredEditProperties()->Register(TcxImageComboBoxProperties::StaticClass(),
                                          cxSEditRepositoryImageComboBoxItem);
  RegisterClasses({TcxImageComboBox::StaticClass()});
}

void FinishImageComboBox() { UnRegisterClasses({TcxImageComboBox::StaticClass()}); }

// Exactly the same value: same type and same contents (Null only equals Null).
bool ImageComboSameValue(const Variant& A, const Variant& B) {
  // The type test comes first, so the integer 1 and the string "1" count as different and
  // assigning one over the other is a real change. Null and Empty also differ here, because their
  // type codes differ.
  if (VarType(A) != VarType(B)) return false;
  // Both types are equal at this point, so looking at A alone is enough, and values without
  // contents never reach the content comparison.
  if (VarIsNull(A) || VarIsEmpty(A)) return true;
  return VarEqualsExact(A, B);
}

// Creator function paired with the metaclass in GetLookupDataClass, so the caller can make the
// lookup data for its own edit.
IcxTextEditLookupData* ImageComboCreateLookupData(TcxCustomTextEdit* AEdit) {
  return New<TcxImageComboBoxLookupData>(AEdit);
}

// FindLookupText folds both sides through this one function; folding only one of them would make
// matches depend on the case typed.
String ImageComboUpper(const String& AText) { return AnsiUpperCase(AText); }

// Item heights are measured on a memory device context of their own: the list box's canvas may be asked
// for one before its window paints and would keep a window DC nobody releases.
class TImageComboMeasureCanvas {
public:
  // FDC is declared before FCanvas and therefore exists when the body hands it to the canvas. The
  // font is copied in, so measuring leaves the list box's own font and canvas alone.
  explicit TImageComboMeasureCanvas(TFont* AFont) : FDC(CreateCompatibleDC(nullptr)) {
    FCanvas.SetHandle(FDC);
    FCanvas.Font()->Assign(AFont);
  }
  // The canvas is destroyed only after this body has run, so it has to let go of the handle first;
  // otherwise it would still refer to a deleted device context.
  ~TImageComboMeasureCanvas() {
    FCanvas.SetHandle(nullptr);
    DeleteDC(FDC);
  }
  // A copy would hold the same device context and delete it a second time.
  TImageComboMeasureCanvas(const TImageComboMeasureCanvas&) = delete;
  TImageComboMeasureCanvas& operator=(const TImageComboMeasureCanvas&) = delete;
  TCanvas* Canvas() { return &FCanvas; }

private:
  HDC FDC;
  TCanvas FCanvas;
};

}  // namespace

constinit const TUnit cxImageComboBoxUnit{"cxImageComboBox", {&cxComboBoxUnit}, &StartImageComboBox, &FinishImageComboBox};

// ---- items -----------------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxImageComboBoxItem) {
  prop("Description", &TcxImageComboBoxItem::Description, &TcxImageComboBoxItem::SetDescription);
  // A value equal to the declared default is left out when the form is streamed, so the default
  // has to agree with what a newly made item starts with.
  prop("ImageIndex", &TcxImageComboBoxItem::ImageIndex, &TcxImageComboBoxItem::SetImageIndex).Default(-1);
  prop("Tag", &TcxImageComboBoxItem::Tag, &TcxImageComboBoxItem::SetTag)
      .NoDefault()
      .Stored(&TcxImageComboBoxItem::IsTagStored);
  // Without a default to compare with, the stored test decides: an item whose value is Null or
  // Empty writes no Value at all.
  prop("Value", &TcxImageComboBoxItem::Value, &TcxImageComboBoxItem::SetValue)
      .Stored(&TcxImageComboBoxItem::IsValueStored);
}

TcxImageComboBoxItem::TcxImageComboBoxItem(TCollection* ACollection) : TCollectionItem(ACollection) {}

// Copies the fields directly instead of through the setters, so the collection hears of one change
// and not of up to four, each of which would rebuild the lookup texts. A source of another class
// is left to the inherited method.
void TcxImageComboBoxItem::Assign(TPersistent* Source) {
  if (auto* item = dynamic_cast<TcxImageComboBoxItem*>(Source)) {
    FDescription = item->FDescription;
    FImageIndex = item->FImageIndex;
    FTag = item->FTag;
    FValue = item->FValue;
    Changed(false);
    return;
  }
  inherited::Assign(Source);
}

void TcxImageComboBoxItem::SetDescription(const String& Value) {
  if (FDescription == Value) return;
  FDescription = Value;
  Changed(false);
}

void TcxImageComboBoxItem::SetImageIndex(int32_t Value) {
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  Changed(false);
}

void TcxImageComboBoxItem::SetTag(int32_t Value) {
  if (FTag == Value) return;
  FTag = Value;
  Changed(false);
}

// Compares exactly, including the type, so that replacing 1 by "1" is stored and reported although
// both may look the same on screen.
void TcxImageComboBoxItem::SetValue(const Variant& Value) {
  if (ImageComboSameValue(FValue, Value)) return;
  FValue = Value;
  Changed(false);
}

bool TcxImageComboBoxItem::IsValueStored() const { return !VarIsNull(FValue) && !VarIsEmpty(FValue); }

TcxImageComboBoxItems::TcxImageComboBoxItems(TPersistent* AOwner)
    : TOwnedCollection(AOwner, TcxImageComboBoxItem::StaticClass()) {}

// Gives nullptr when the collection belongs to something other than image combo box properties;
// Update and Added both test for that.
TcxCustomImageComboBoxProperties* TcxImageComboBoxItems::Properties() {
  return dynamic_cast<TcxCustomImageComboBoxProperties*>(GetOwner());
}

// The changed item is ignored: whichever one it was, ItemsChanged rebuilds the whole list of
// lookup texts.
void TcxImageComboBoxItems::Update(TCollectionItem*) {
  if (TcxCustomImageComboBoxProperties* properties = Properties()) properties->ItemsChanged();
}

// The inherited part runs first; the image index is set afterwards through the setter, which
// reports the change like any other edit.
void TcxImageComboBoxItems::Added(TCollectionItem*& AItem) {
  inherited::Added(AItem);
  auto* item = dynamic_cast<TcxImageComboBoxItem*>(AItem);
  TcxCustomImageComboBoxProperties* properties = Properties();
  if (!item || !properties) return;
  // A new item takes the image at its own position when the list has one for it.
  TCustomImageList* images = properties->Images();
  // Count() includes the new item, so the test guarantees an image for the last position. With 5
  // images, the fifth item appended gets image 4, while a sixth (5 >= 6 fails) keeps the index it
  // had.
  if (images && images->Count() >= Count()) item->SetImageIndex(item->Index());
}

// ---- properties ------------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxImageComboBoxProperties) {
  using P = TcxImageComboBoxProperties;
  prop("Alignment", &P::GetAlignment, &P::SetAlignment).Stored(&P::IsAlignmentStored);
  prop("AssignedValues", &P::AssignedValues, &P::SetAssignedValues);
  prop("DefaultDescription", &P::DefaultDescription, &P::SetDefaultDescription);
  // As with the item's ImageIndex, -1 stands for no image: the drawing code skips any index below
  // 0 or past the end of the list.
  prop("DefaultImageIndex", &P::DefaultImageIndex, &P::SetDefaultImageIndex).Default(-1);
  prop("DropDownRows", &P::DropDownRows, &P::SetDropDownRows).Default(8);
  prop("ImageAlign", &P::ImageAlign, &P::SetImageAlign).Default(TcxImageAlign::iaLeft);
  prop("Images", &P::Images, &P::SetImages);
  prop("ImmediateDropDown", &P::ImmediateDropDown, &P::SetImmediateDropDown).Default(true);
  prop("ImmediatePost", &P::ImmediatePost, &P::SetImmediatePost).Default(false);
  prop("ImmediateUpdateText", &P::ImmediateUpdateText, &P::SetImmediateUpdateText).Default(false);
  prop("Items", &P::Items, &P::SetItems);
  prop("LargeImages", &P::LargeImages, &P::SetLargeImages);
  prop("MultiLineText", &P::MultiLineText, &P::SetMultiLineText).Default(false);
  prop("PostPopupValueOnTab", &P::PostPopupValueOnTab, &P::SetPostPopupValueOnTab).Default(false);
  prop("ReadOnly", &P::GetReadOnly, &P::SetReadOnly).NoDefault().Stored(&P::IsReadOnlyStored);
  prop("Revertable", &P::Revertable, &P::SetRevertable).Default(false);
  prop("ShowDescriptions", &P::ShowDescriptions, &P::SetShowDescriptions).Default(true);
  prop("ValidateOnEnter", &P::ValidateOnEnter, &P::SetValidateOnEnter).Default(true);
  event("OnButtonClick", &P::OnButtonClick, &P::OnButtonClick);
  event("OnChange", &P::OnChange, &P::OnChange);
  event("OnCloseUp", &P::OnCloseUp, &P::OnCloseUp);
  event("OnEditValueChanged", &P::OnEditValueChanged, &P::OnEditValueChanged);
  event("OnInitPopup", &P::OnInitPopup, &P::OnInitPopup);
  event("OnPopup", &P::OnPopup, &P::OnPopup);
  event("OnValidate", &P::OnValidate, &P::OnValidate);
  prop("ImeMode", &P::ImeMode, &P::SetImeMode).Default(imDontCare);
  prop("ImeName", &P::ImeName, &P::SetImeName);
  prop("ButtonGlyph", &P::ButtonGlyph, &P::SetButtonGlyph);
  event("OnCloseQuery", &P::OnCloseQuery, &P::OnCloseQuery);
}

// Sets up the two ways an image list reports back: the change links lead to ImageListChanged when
// its pictures change, and the notificator leads to ComponentFreeNotification when the component
// goes away. Each list has its own link, so one component can serve as both lists.
TcxCustomImageComboBoxProperties::TcxCustomImageComboBoxProperties(TPersistent* AOwner)
    : TcxCustomComboBoxProperties(AOwner) {
  FItems = New<TcxImageComboBoxItems>(this);
  FImagesLink = New<TChangeLink>();
  FImagesLink->OnChange = TNotifyEvent(this, &TcxCustomImageComboBoxProperties::ImageListChanged);
  FLargeImagesLink = New<TChangeLink>();
  FLargeImagesLink->OnChange = TNotifyEvent(this, &TcxCustomImageComboBoxProperties::ImageListChanged);
  FImagesNotificator = New<TcxFreeNotificator>(nullptr);
  FImagesNotificator->OnComponentRemoved =
      Event<TComponent*>(this, &TcxCustomImageComboBoxProperties::ComponentFreeNotification);
}

// The list style is set once the inherited parts (the buttons) exist.
void TcxCustomImageComboBoxProperties::AfterConstruction() {
  inherited::AfterConstruction();
  SetDropDownListStyle(lsFixedList);
  SetFixedListSelection(true);
}

TcxCustomImageComboBoxProperties::~TcxCustomImageComboBoxProperties() {
  // The image lists belong to others and may live on, so they are told to drop the links before
  // the links are freed below.
  if (FImages) FImages->UnRegisterChanges(FImagesLink);
  if (FLargeImages) FLargeImages->UnRegisterChanges(FLargeImagesLink);
  FreeAndNil(FImagesNotificator);
  FreeAndNil(FImagesLink);
  FreeAndNil(FLargeImagesLink);
  FreeAndNil(FItems);
}

void TcxCustomImageComboBoxProperties::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TcxCustomImageComboBoxProperties*>(Source)) {
    // Every setter below reports a change of its own; the update bracket holds them together, and
    // the scope guard closes it on an exception too.
    BeginUpdate();
    ScopeExit end([this] { EndUpdate(); });
    inherited::Assign(Source);
    SetDefaultDescription(source->FDefaultDescription);
    SetDefaultImageIndex(source->FDefaultImageIndex);
    SetImageAlign(source->FImageAlign);
    // The image lists are shared with the source, not copied; the setter registers this object's
    // own link with them. The items further down are copied into the existing collection.
    SetImages(source->FImages);
    SetLargeImages(source->FLargeImages);
    SetItems(source->FItems);
    SetMultiLineText(source->FMultiLineText);
    SetShowDescriptions(source->FShowDescriptions);
    return;
  }
  inherited::Assign(Source);
}

void TcxCustomImageComboBoxProperties::ComponentFreeNotification(TComponent* AComponent) {
  inherited::ComponentFreeNotification(AComponent);
  if (AComponent == nullptr) return;
  // Two separate tests, because the same component may be in use as both lists and then both
  // references have to go. Passing through the setters also unregisters the change links and
  // reports the change.
  if (AComponent == FImages) SetImages(nullptr);
  if (AComponent == FLargeImages) SetLargeImages(nullptr);
}

TcxCustomEditViewDataClass TcxCustomImageComboBoxProperties::GetViewDataClass() const {
  return TcxCustomEditViewDataClass::Of<TcxImageComboBoxViewData>();
}

TClass TcxCustomImageComboBoxProperties::GetContainerClass() const { return TcxImageComboBox::StaticClass(); }

TClass TcxCustomImageComboBoxProperties::GetViewInfoClass() const { return TcxImageComboBoxViewInfo::StaticClass(); }

// Pairs the metaclass with its creator, which is how the text edit core comes to use lookup data
// that finds the current item by value.
TcxTextEditLookupDataClass TcxCustomImageComboBoxProperties::GetLookupDataClass() {
  return TcxTextEditLookupDataClass{TcxImageComboBoxLookupData::StaticClass(), &ImageComboCreateLookupData};
}

// Searches in collection order and returns the first match, so with duplicate values the later
// items can't be reached this way. A nullptr result makes the callers fall back to the default
// description and image.
TcxImageComboBoxItem* TcxCustomImageComboBoxProperties::FindItemByValue(const Variant& AValue) const {
  for (int32_t i = 0, n = FItems->Count(); i < n; ++i) {
    TcxImageComboBoxItem* item = FItems->Items(i);
    if (VariantValuesEqualEx(item->Value(), AValue)) return item;
  }
  return nullptr;
}

// Decides what is shown for an item, or for a value without one (AItem is nullptr). Hidden
// descriptions give an empty text even where the default description would apply; the image index
// isn't affected by that setting.
void TcxCustomImageComboBoxProperties::GetDescriptionAndImage(TcxImageComboBoxItem* AItem, String& ADescription,
                                                             int32_t& AImageIndex) const {
  if (!FShowDescriptions)
    ADescription.clear();
  else
    ADescription = AItem ? AItem->Description() : FDefaultDescription;
  AImageIndex = AItem ? AItem->ImageIndex() : FDefaultImageIndex;
}

// Compares what the user would see, not the values. If neither 7 nor 9 has an item, both resolve
// to the default description and image and count as equal. Image indexes matter only while Images
// is set, since otherwise no image tells the two apart.
bool TcxCustomImageComboBoxProperties::AreEditValuesEqual(const Variant& AEditValue1, const Variant& AEditValue2) {
  String d1, d2;
  int32_t i1 = -1, i2 = -1;
  GetDescriptionAndImage(FindItemByValue(AEditValue1), d1, i1);
  GetDescriptionAndImage(FindItemByValue(AEditValue2), d2, i2);
  return d1 == d2 && (!FImages || i1 == i2);
}

// Goes through ConvertToDisplayValue and so returns the description even while ShowDescriptions is
// off. Both flags are ignored, as the text is the same in place and stand-alone.
WideString TcxCustomImageComboBoxProperties::GetDisplayText(const Variant& AEditValue, bool, bool) {
  Variant display;
  ConvertToDisplayValue(AEditValue, display, false);
  return Utf8ToUtf16(VarToStr(display));
}

uint32_t TcxCustomImageComboBoxProperties::GetSupportedOperations() {
  // The two numbers differ only by 16, so a visible button adds that one bit. The 32 added below
  // is in neither of them: 396 becomes 428 and 412 becomes 444 when descriptions are shown.
  uint32_t result = Buttons()->VisibleCount() > 0 ? 412 : 396;
  if (FShowDescriptions) result |= 32;
  return result;
}

// A value that matches no item is still accepted; it is displayed with the default description and
// image.
bool TcxCustomImageComboBoxProperties::IsEditValueValidAsIs(const Variant&, bool) { return true; }

// Yields the plain description whatever ShowDescriptions says; the hiding is done in
// GetDescriptionAndImage and in the view data.
void TcxCustomImageComboBoxProperties::ConvertToDisplayValue(const Variant& AEditValue, Variant& ADisplayValue,
                                                             bool) {
  TcxImageComboBoxItem* item = FindItemByValue(AEditValue);
  ADisplayValue = Variant(item ? item->Description() : FDefaultDescription);
}

// Needs the whole description to match, apart from case; a prefix isn't enough. While descriptions
// are hidden no text is found, because the user has nothing to type against.
bool TcxCustomImageComboBoxProperties::FindLookupText(const String& AText) {
  if (!FShowDescriptions) return false;
  const String upper = ImageComboUpper(AText);
  for (int32_t i = 0, n = FItems->Count(); i < n; ++i)
    if (ImageComboUpper(FItems->Items(i)->Description()) == upper) return true;
  return false;
}

void TcxCustomImageComboBoxProperties::ItemsChanged() {
  // The lookup texts are the descriptions: typing and the list's strings read them.
  TStringList* texts = LookupItems();
  // Clearing and refilling inside one update keeps listeners of the string list from seeing it
  // empty or half filled.
  texts->BeginUpdate();
  {
    ScopeExit end([texts] { texts->EndUpdate(); });
    texts->Clear();
    // Texts are added in collection order, so position i in the list is item i. The lookup code
    // relies on this when it uses an item's Index() as the list index.
    for (int32_t i = 0, n = FItems->Count(); i < n; ++i) texts->Add(FItems->Items(i)->Description());
  }
  // Runs after the inner scope has closed, so the string list is complete and out of its update
  // when the editors react.
  Changed();
}

void TcxCustomImageComboBoxProperties::SetDefaultDescription(const String& Value) {
  if (FDefaultDescription == Value) return;
  FDefaultDescription = Value;
  Changed();
}

void TcxCustomImageComboBoxProperties::SetDefaultImageIndex(int32_t Value) {
  if (FDefaultImageIndex == Value) return;
  FDefaultImageIndex = Value;
  Changed();
}

void TcxCustomImageComboBoxProperties::SetImageAlign(TcxImageAlign Value) {
  if (FImageAlign == Value) return;
  FImageAlign = Value;
  Changed();
}

// AField is a reference to FImages or FLargeImages itself, so assigning to it sets the property.
// The old list is detached completely before the new one is attached, and setting the same list
// again does nothing, which avoids a second registration of the link.
void TcxCustomImageComboBoxProperties::SetImageList(TCustomImageList*& AField, TChangeLink* ALink,
                                                    TCustomImageList* Value) {
  if (AField == Value) return;
  if (AField) {
    AField->UnRegisterChanges(ALink);
    // AField is one of the two fields, so this is false exactly when both hold the same list. The
    // free notification then stays, because the other property still needs it.
    if (AField != FImages || AField != FLargeImages) FImagesNotificator->RemoveFreeNotification(AField);
  }
  AField = Value;
  if (AField) {
    AField->RegisterChanges(ALink);
    FImagesNotificator->FreeNotification(AField);
  }
  // The other list may be the same component: keep watching it.
  if (FImages) FImagesNotificator->FreeNotification(FImages);
  if (FLargeImages) FImagesNotificator->FreeNotification(FLargeImages);
  Changed();
}

void TcxCustomImageComboBoxProperties::SetImages(TCustomImageList* Value) {
  SetImageList(FImages, FImagesLink, Value);
}

void TcxCustomImageComboBoxProperties::SetLargeImages(TCustomImageList* Value) {
  SetImageList(FLargeImages, FLargeImagesLink, Value);
}

// Copies the contents into the existing collection, so pointers to FItems stay valid for the life
// of the properties. A null source and the collection itself are ignored.
void TcxCustomImageComboBoxProperties::SetItems(TcxImageComboBoxItems* Value) {
  if (Value && Value != FItems) FItems->Assign(Value);
}

void TcxCustomImageComboBoxProperties::SetMultiLineText(bool Value) {
  if (FMultiLineText == Value) return;
  FMultiLineText = Value;
  Changed();
}

void TcxCustomImageComboBoxProperties::SetShowDescriptions(bool Value) {
  if (FShowDescriptions == Value) return;
  FShowDescriptions = Value;
  Changed();
}

// Changed pictures affect size and painting but not the descriptions, so the lookup texts aren't
// rebuilt here.
void TcxCustomImageComboBoxProperties::ImageListChanged(TObject*) { Changed(); }

// ---- lookup data and list --------------------------------------------------------------------------------------

namespace {

// Gives nullptr when there are no active properties of this kind; the callers then behave as for
// an empty list.
TcxCustomImageComboBoxProperties* ImageComboLookupProperties(TcxCustomTextEditLookupData* AData) {
  return dynamic_cast<TcxCustomImageComboBoxProperties*>(AData->ActiveProperties());
}

}  // namespace

// An index out of range, such as the -1 for no selection, gives an empty text. The description is
// read from the item directly, so it is returned even while ShowDescriptions is off.
String TcxImageComboBoxLookupData::GetItem(int32_t AIndex) {
  TcxCustomImageComboBoxProperties* properties = ImageComboLookupProperties(this);
  if (!properties || AIndex < 0 || AIndex >= properties->Items()->Count()) return String();
  return properties->Items()->Items(AIndex)->Description();
}

int32_t TcxImageComboBoxLookupData::GetItemCount() {
  TcxCustomImageComboBoxProperties* properties = ImageComboLookupProperties(this);
  return properties ? properties->Items()->Count() : 0;
}

TClass TcxImageComboBoxLookupData::GetListBoxClass() { return TcxImageComboBoxListBox::StaticClass(); }

void TcxImageComboBoxLookupData::DoTextChanged() {
  // The current item follows the value, not the text: two items may share a description.
  TcxCustomImageComboBoxProperties* properties = ImageComboLookupProperties(this);
  TcxCustomTextEdit* edit = Edit();
  // Stays -1 when the value has no item, which leaves the list without a selection instead of
  // keeping the previous one.
  int32_t index = -1;
  if (properties && edit)
    if (TcxImageComboBoxItem* item = properties->FindItemByValue(edit->EditValue())) index = item->Index();
  SetItemIndex(index);
}

TcxCustomImageComboBoxProperties* TcxImageComboBoxListBox::ImageProperties() {
  TcxCustomComboBox* combo = ComboBox();
  return combo ? dynamic_cast<TcxCustomImageComboBoxProperties*>(combo->ActiveProperties()) : nullptr;
}

// The drop-down list prefers the large images and falls back to the normal ones; the edit area
// uses Images alone. Measuring and drawing of the rows both ask here, so they agree on the size.
TCustomImageList* TcxImageComboBoxListBox::ListImages() {
  TcxCustomImageComboBoxProperties* properties = ImageProperties();
  if (!properties) return nullptr;
  return properties->LargeImages() ? properties->LargeImages() : properties->Images();
}

int32_t TcxImageComboBoxListBox::GetItemHeight(int32_t AIndex) {
  TCustomImageList* images = ListImages();
  TcxCustomImageComboBoxProperties* properties = ImageProperties();
  TImageComboMeasureCanvas measure(Font());
  TCanvas* canvas = measure.Canvas();
  // One pixel above and below the image. With 16 pixel images a row is at least 18 high.
  const int32_t imageNeed = images ? images->Height() + 2 : 0;
  // Leaves the width for the text after the margin and the image cell: a client width of 120 with
  // 16 pixel images gives 120 - 2 - 20 = 98.
  const int32_t width = ClientWidth() - 2 - (images ? images->Width() + 4 : 0);
  if (properties && properties->MultiLineText() && AIndex >= 0 && width > 0) {
    // DT_CALCRECT draws nothing: it wraps the text at the given width and extends the rectangle's
    // bottom to the height needed. The wrapping flags correspond to the ones DoDrawItem uses for
    // multi-line text; if they drifted apart, rows could cut off their last line.
    RECT r{0, 0, width, 0};
    const String text = GetItemText(AIndex);
    ::DrawText(canvas->Handle(), text.c_str(), static_cast<int>(text.size()), &r,
               DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    return std::max(imageNeed, static_cast<int32_t>(r.bottom - r.top) + 2);
  }
  // Single-line height, also used for a negative index or when no width is left for text. The
  // sample has a capital and a descender, so the height doesn't depend on the item's text.
  return std::max(canvas->TextHeight("Wg") + 2, imageNeed);
}

int32_t TcxImageComboBoxListBox::GetItemWidth(int32_t AIndex) {
  TCustomImageList* images = ListImages();
  TImageComboMeasureCanvas measure(Font());
  // The 8 is the 4 extra pixels of the image cell plus 4 around the text. A 60 pixel text beside a
  // 16 pixel image needs 84, without images 64.
  return measure.Canvas()->TextWidth(GetItemText(AIndex)) + (images ? images->Width() + 8 : 4);
}

// The width at which no description is cut off. It returns 0 without properties, which changes
// nothing for CalculatePopupSize, as that takes the larger of the two widths.
int32_t TcxImageComboBoxListBox::PreferredWidth() {
  TcxCustomImageComboBoxProperties* properties = ImageProperties();
  if (!properties) return 0;
  int32_t widest = 0;
  const int32_t count = properties->Items()->Count();
  for (int32_t i = 0; i < count; ++i) widest = std::max(widest, GetItemWidth(i));
  if (count == 0) widest = ListImages() ? ListImages()->Width() + 8 : 4;
  // More items than visible rows bring a scroll bar that takes its strip from the text: with 8
  // rows the ninth item adds its width.
  if (count > properties->DropDownRows()) widest += GetSystemMetrics(SM_CXVSCROLL);
  return widest;
}

bool TcxImageComboBoxListBox::DoDrawItem(int32_t AIndex, const RECT& ARect, TOwnerDrawState AState) {
  // The inherited method gets the first chance; true means the row is already painted and must not
  // be painted over.
  if (inherited::DoDrawItem(AIndex, ARect, AState)) return true;
  TcxCustomImageComboBoxProperties* properties = ImageProperties();
  if (!properties || AIndex < 0 || AIndex >= properties->Items()->Count()) return false;
  TcxImageComboBoxItem* item = properties->Items()->Items(AIndex);
  TCustomImageList* images = ListImages();
  FCanvas->FillRect(ARect);
  RECT text = ARect;
  text.left += 2;
  if (images) {
    // The image takes a cell 4 pixels wider than itself. In a row from 0 to 120 with 16 pixel
    // images, left alignment puts the image in 0..20 and the text in 20..120; right alignment puts
    // the image in 100..120 and the text in 2..100.
    const int32_t cell = images->Width() + 4;
    RECT image = ARect;
    if (properties->ImageAlign() == TcxImageAlign::iaRight) {
      image.left = image.right - cell;
      text.right = image.left;
    } else {
      image.right = image.left + cell;
      text.left = image.right;
    }
    const int32_t index = item->ImageIndex();
    // An index without an image leaves the cell blank, but the text keeps its place, so all rows
    // stay aligned.
    if (index >= 0 && index < images->Count()) {
      const int32_t y = image.top + (image.bottom - image.top - images->Height()) / 2;
      images->Draw(FCanvas->Canvas(), image.left + 1, y, index, Enabled());
    }
  }
  // A clear brush lets the text be drawn over the filled row without a background box of its own.
  // It is set back to solid afterwards because the next row's FillRect needs a solid brush.
  FCanvas->Brush()->SetStyle(bsClear);
  const uint32_t flags = properties->MultiLineText() ? (tfWordBreak | tfExpandTabs)
                                                     : (tfSingleLine | tfAlignVCenter);
  FCanvas->DrawText(item->Description(), text, flags | tfAlignLeft);
  FCanvas->Brush()->SetStyle(bsSolid);
  return true;
}

// ---- view data and view info -----------------------------------------------------------------------------------

void TcxImageComboBoxViewInfo::PaintBackground(TcxCanvas* ACanvas) {
  if (!ACanvas->RectVisible(Bounds)) return;
  // Without a valid image nothing is excluded, and the inherited painting covers the image area as
  // well.
  if (Images && ImageIndex >= 0 && ImageIndex < Images->Count()) {
    TcxRegion* saved = ACanvas->GetClipRegion();
    {
      // The clip region is restored when this block ends, before the image area is excluded. Were
      // the exclusion made inside the block, the restore would undo it and the background would be
      // painted over the image.
      ScopeExit restore([&] { ACanvas->SetClipRegion(saved, rcmCopy); });
      // An image larger than the editor is cut off at the border instead of being drawn outside
      // it.
      ACanvas->IntersectClip(BorderRect);
      if (!Transparent) {
        ACanvas->Brush()->SetColor(BackgroundColor);
        ACanvas->FillRect(ImageRect);
      }
      Images->Draw(ACanvas->Canvas(), ImageRect.left, ImageRect.top, ImageIndex, Enabled);
    }
    // The text painting must not cover the image.
    ACanvas->ExcludeFromClip(ImageRect);
  }
  inherited::PaintBackground(ACanvas);
}

void TcxImageComboBoxViewInfo::OffsetRects(int32_t DX, int32_t DY) {
  inherited::OffsetRects(DX, DY);
  // ImageRect uses the same coordinates as the inherited rectangles; left behind, the image would
  // be painted at the old position.
  OffsetRect(&ImageRect, DX, DY);
}

void TcxImageComboBoxViewData::CalculateEditRects(TcxCanvas* ACanvas, const RECT& ABounds, bool AIsMouseEvent,
                                                  TcxCustomEditViewInfo* AViewInfo, TShiftState AShift,
                                                  TMouseButton AButton, POINT AMousePos) {
  // The inherited calculation has to come first, because the client and text rectangles it sets
  // are what the image is cut out of below.
  inherited::CalculateEditRects(ACanvas, ABounds, AIsMouseEvent, AViewInfo, AShift, AButton, AMousePos);
  auto* viewInfo = dynamic_cast<TcxImageComboBoxViewInfo*>(AViewInfo);
  if (!viewInfo) return;
  TcxCustomImageComboBoxProperties* properties = ImageProperties();
  viewInfo->ImageAlign = properties->ImageAlign();
  viewInfo->Images = properties->Images();
  viewInfo->ShowDescriptions = properties->ShowDescriptions();
  RECT area = viewInfo->ClientRect;
  viewInfo->ImageRect = RECT{};
  if (TCustomImageList* images = viewInfo->Images) {
    const int32_t w = images->Width(), h = images->Height();
    RECT& image = viewInfo->ImageRect;
    // Example with a client area of 0..100 and a 16 pixel wide image. Hidden descriptions centre
    // the image at 42..58 and leave the area whole; right alignment gives image 82..98 and text
    // area 0..80; left alignment gives image 2..18 and text area 20..100.
    if (!viewInfo->ShowDescriptions) {
      image.left = area.left + (area.right - area.left - w) / 2;
    } else if (viewInfo->ImageAlign == TcxImageAlign::iaRight) {
      image.left = area.right - 2 - w;
      area.right = image.left - 2;
    } else {
      image.left = area.left + 2;
      area.left += w + 4;
    }
    image.right = image.left + w;
    // Centres the image vertically. One taller than the area gets a top above it, and the clipping
    // in PaintBackground cuts the excess.
    image.top = area.top + (area.bottom - area.top - h) / 2;
    image.bottom = image.top + h;
  }
  // A stand-alone editor gives up the image strip from its client rectangle, and the text is inset
  // by a further 2 pixels at the sides and 1 above and below.
  if (!IsInplace) {
    viewInfo->ClientRect = area;
    viewInfo->TextOutRect = area;
    InflateRect(&viewInfo->TextOutRect, -2, -1);
    viewInfo->DrawSelectionBar = false;
    viewInfo->InvalidateTextOut();
  } else if (viewInfo->Images) {
    // In place, the inherited text rectangle is only narrowed where it would reach into the image;
    // its own margins and the client rectangle stay as they were.
    viewInfo->TextOutRect.left = std::max(viewInfo->TextOutRect.left, area.left);
    viewInfo->TextOutRect.right = std::min(viewInfo->TextOutRect.right, area.right);
    viewInfo->InvalidateTextOut();
  }
  if (!viewInfo->ShowDescriptions) viewInfo->Text.clear();
}

void TcxImageComboBoxViewData::PrepareDrawText(const Variant& AEditValue, TcxCustomTextEditViewInfo* AViewInfo) {
  inherited::PrepareDrawText(AEditValue, AViewInfo);
  auto* viewInfo = dynamic_cast<TcxImageComboBoxViewInfo*>(AViewInfo);
  if (!viewInfo) return;
  TcxCustomImageComboBoxProperties* properties = ImageProperties();
  TcxImageComboBoxItem* item = nullptr;
  // With a live image combo box the current item decides, so that of several items with equal
  // values the selected one is shown. The search by value is used when the index is out of range,
  // and AEditValue counts only when there is no such editor, as when painting a value without a
  // control.
  if (auto* combo = dynamic_cast<TcxCustomImageComboBox*>(Edit)) {
    const int32_t index = combo->CurrentItemIndex();
    item = index >= 0 && index < properties->Items()->Count() ? properties->Items()->Items(index)
                                                              : properties->FindItemByValue(combo->EditValue());
  } else {
    item = properties->FindItemByValue(AEditValue);
  }
  String text;
  int32_t imageIndex = -1;
  properties->GetDescriptionAndImage(item, text, imageIndex);
  // Replaces the text the inherited method prepared, so hidden descriptions and the default
  // description take effect here; the cached text layout is then invalidated.
  viewInfo->Text = text;
  viewInfo->ImageIndex = imageIndex;
  viewInfo->InvalidateTextOut();
}

void TcxImageComboBoxViewData::CalculateButtonsMinSize(TcxCanvas* ACanvas, bool AIsInplace,
                                                       TcxCustomEditViewInfo* AViewInfo, SIZE& AFrameSize,
                                                       SIZE& AMinContentSize) {
  inherited::CalculateButtonsMinSize(ACanvas, AIsInplace, AViewInfo, AFrameSize, AMinContentSize);
  // Keeps the editor at least as tall as its image, even when the font and the buttons would need
  // less.
  if (TCustomImageList* images = ImageProperties()->Images())
    AMinContentSize.cy = std::max(AMinContentSize.cy, images->Height());
}

void TcxImageComboBoxViewData::GetValueContentSize(TcxCanvas* ACanvas, const Variant& AEditValue, SIZE& ASize,
                                                   const TcxEditSizeProperties& ASizeRequest) {
  inherited::GetValueContentSize(ACanvas, AEditValue, ASize, ASizeRequest);
  TCustomImageList* images = ImageProperties()->Images();
  // Adds room for the image and its gaps, so a content width of 60 becomes 81 with 16 pixel images
  // and 61 without any. The height grows only when the image is taller than the text.
  ASize.cx += images ? images->Width() + 5 : 1;
  if (images) ASize.cy = std::max(ASize.cy, images->Height());
}

// ---- the editor ------------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxImageComboBox) {
  prop("AutoSize", &TcxImageComboBox::AutoSize, &TcxImageComboBox::SetAutoSize).Default(true);
  prop("BeepOnEnter", &TcxImageComboBox::BeepOnEnter, &TcxImageComboBox::SetBeepOnEnter).Default(true);
  // Written to the stream every time, whatever the value is.
  prop("EditValue", &TcxImageComboBox::EditValue, &TcxImageComboBox::SetEditValue).Stored(true);
  prop("Properties", &TcxImageComboBox::Properties, &TcxImageComboBox::SetProperties);
  prop("Style", &TcxImageComboBox::Style, &TcxImageComboBox::SetStyle);
  prop("StyleDisabled", &TcxImageComboBox::StyleDisabled, &TcxImageComboBox::SetStyleDisabled);
  prop("StyleFocused", &TcxImageComboBox::StyleFocused, &TcxImageComboBox::SetStyleFocused);
  prop("StyleHot", &TcxImageComboBox::StyleHot, &TcxImageComboBox::SetStyleHot);
  event("OnEditing", &TcxImageComboBox::OnEditing, &TcxImageComboBox::OnEditing);
  prop("DragKind", &TcxImageComboBox::DragKind, &TcxImageComboBox::SetDragKind).Default(dkDrag);
  prop("ImeMode", &TcxImageComboBox::ImeMode, &TcxImageComboBox::SetImeMode).Default(imDontCare);
  prop("ImeName", &TcxImageComboBox::ImeName, &TcxImageComboBox::SetImeName);
}

// Turns the lookup data's key, which is an item position or Null, into a plain index; -1 means no
// lookup data or no current item.
int32_t TcxCustomImageComboBox::CurrentItemIndex() {
  TcxComboBoxLookupData* lookup = LookupData();
  if (!lookup) return -1;
  Variant key = lookup->GetCurrentIndex();
  return VarIsNull(key) || VarIsEmpty(key) ? -1 : key.AsInteger();
}

// The reverse step, from item position to that item's value. A missing or out-of-range position
// gives Null instead of failing.
Variant TcxCustomImageComboBox::LookupKeyToEditValue(const Variant& AKey) {
  const int32_t index = VarIsNull(AKey) || VarIsEmpty(AKey) ? -1 : AKey.AsInteger();
  TcxCustomImageComboBoxProperties* properties = ActiveProperties();
  if (index < 0 || index >= properties->Items()->Count()) return Null();
  return properties->Items()->Items(index)->Value();
}

// The display text is deliberately unused: descriptions may repeat, so only the current item tells
// which value is meant.
void TcxCustomImageComboBox::DisplayToEditValue(const Variant&, Variant& AEditValue) {
  AEditValue = LookupData() ? LookupKeyToEditValue(LookupData()->GetCurrentIndex()) : Null();
}

void TcxCustomImageComboBox::RefreshDisplayFromEditValue() {
  // The current item is found by the value first, so that the text shown and the list's selection come
  // from the same item even when descriptions repeat. A new current item is a click for OnClick.
  if (TcxComboBoxLookupData* lookup = LookupData()) {
    // Handlers called below may destroy this editor; the link tells whether it still exists before
    // any member is touched again.
    cx_edit_detail::TAliveLink alive(this);
    const Variant before = lookup->GetCurrentIndex();
    // Saved here and restored at the end, so that bringing the display up to date doesn't alter
    // whether the user is considered to have modified the value.
    SaveModified();
    {
      // Clicks are held back while the lookup data moves to the new item, so that only the one
      // raised below is reported. The guard skips the unlock if the editor has been destroyed
      // meanwhile.
      LockClick(true);
      ScopeExit unlock([&] { if (alive) LockClick(false); });
      lookup->TextChanged();
    }
    // Compares the position before and after: moving from item 2 to item 3 is a click, while
    // refreshing the same item is none.
    if (alive && !VarEqualsExact(before, lookup->GetCurrentIndex())) Click();
    if (!alive) return;
    RestoreModified();
  }
  inherited::RefreshDisplayFromEditValue();
}

void TcxCustomImageComboBox::CalculatePopupSize(SIZE& ASize) {
  inherited::CalculatePopupSize(ASize);
  // Multi-line descriptions wrap to the width there is, so only single-line lists are widened. The
  // width is raised to the preferred one and never reduced.
  if (ActiveProperties()->MultiLineText()) return;
  TcxComboBoxLookupData* lookup = LookupData();
  if (auto* list = lookup ? dynamic_cast<TcxImageComboBoxListBox*>(lookup->ComboList()) : nullptr)
    ASize.cx = std::max<int32_t>(ASize.cx, list->PreferredWidth());
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxImageComboBoxItem)
RTL_DEFINE_CLASS(TcxImageComboBoxItems)
RTL_DEFINE_CLASS(TcxCustomImageComboBoxProperties)
RTL_DEFINE_CLASS(TcxImageComboBoxProperties)
RTL_DEFINE_CLASS(TcxImageComboBoxLookupData)
RTL_DEFINE_CLASS(TcxImageComboBoxListBox)
RTL_DEFINE_CLASS(TcxImageComboBoxViewInfo)
RTL_DEFINE_CLASS(TcxImageComboBoxViewData)
RTL_DEFINE_CLASS(TcxCustomImageComboBox)
RTL_DEFINE_CLASS(TcxImageComboBox)

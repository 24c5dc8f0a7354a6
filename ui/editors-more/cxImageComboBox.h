#pragma once
// The image combo box: a fixed-list drop-down editor whose items pair a stored value with an image of an
// image list and a description. The closed editor shows the image and description of the item whose value
// equals the edit value (DefaultDescription and DefaultImageIndex when none does); the list shows every
// item with its image. Choosing an item makes a copy of its value the edit value.

#include <cstdint>

#include "rtl/Collections.h"
#include "rtl/Units.h"
#include "ui/editors/cxComboBox.h"

class TCustomImageList;
class TChangeLink;
class TcxFreeNotificator;
class TcxCustomImageComboBoxProperties;

// Scoped: the bar items' TdxBarItemAlign already has iaLeft and iaRight, and the program uses both.
enum class TcxImageAlign : uint8_t { iaLeft, iaRight };
RTL_ENUM(TcxImageAlign, iaLeft, iaRight)

class TcxImageComboBoxItem : public TCollectionItem {
  RTL_CLASS(TcxImageComboBoxItem, TCollectionItem)
  RTL_PUBLISHED_DECL
public:
  explicit TcxImageComboBoxItem(TCollection* ACollection);
  void Assign(TPersistent* Source) override;

  String Description() const { return FDescription; }
  void SetDescription(const String& Value);
  int32_t ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int32_t Value);
  int32_t Tag() const { return FTag; }
  void SetTag(int32_t Value);
  bool IsTagStored() const { return FTag != 0; }
  Variant Value() const { return FValue; }
  void SetValue(const Variant& Value);
  bool IsValueStored() const;

private:
  String FDescription;
  int32_t FImageIndex = -1;
  int32_t FTag = 0;
  Variant FValue;
};

// The items of the properties; every change of an item reaches the properties' Changed.
class TcxImageComboBoxItems : public TOwnedCollection {
  RTL_CLASS(TcxImageComboBoxItems, TOwnedCollection)
public:
  using VirtualCtorArg = TPersistent*;
  explicit TcxImageComboBoxItems(TPersistent* AOwner);

  TcxImageComboBoxItem* Add() { return static_cast<TcxImageComboBoxItem*>(TCollection::Add()); }
  TcxImageComboBoxItem* Items(int32_t AIndex) const {
    return static_cast<TcxImageComboBoxItem*>(TCollection::Items(AIndex));
  }

protected:
  void Update(TCollectionItem* AItem) override;
  void Added(TCollectionItem*& AItem) override;

private:
  TcxCustomImageComboBoxProperties* Properties();
};

class TcxCustomImageComboBoxProperties : public TcxCustomComboBoxProperties {
  RTL_CLASS(TcxCustomImageComboBoxProperties, TcxCustomComboBoxProperties)
public:
  explicit TcxCustomImageComboBoxProperties(TPersistent* AOwner);
  void AfterConstruction() override;
  ~TcxCustomImageComboBoxProperties() override;
  void Assign(TPersistent* Source) override;

  void ComponentFreeNotification(TComponent* AComponent) override;
  uint8_t GetDisplayFormatOptions() const override { return 0; }
  TcxCustomEditViewDataClass GetViewDataClass() const override;
  TClass GetContainerClass() const override;
  TClass GetViewInfoClass() const override;
  TcxTextEditLookupDataClass GetLookupDataClass() override;
  bool AreEditValuesEqual(const Variant& AEditValue1, const Variant& AEditValue2) override;
  WideString GetDisplayText(const Variant& AEditValue, bool AFullText = false, bool AIsInplace = true) override;
  uint32_t GetSupportedOperations() override;
  bool IsEditValueValidAsIs(const Variant& AEditValue, bool AEditFocused) override;
  void ConvertToDisplayValue(const Variant& AEditValue, Variant& ADisplayValue, bool AEditFocused) override;
  int32_t GetEditValueSource(bool AEditFocused) const override {
    (void)AEditFocused;
    return 0;
  }
  bool FindLookupText(const String& AText) override;

  // The first item, in collection order, whose value equals AValue (a Boolean against another non-Null
  // value compares as text); nil when none does.
  TcxImageComboBoxItem* FindItemByValue(const Variant& AValue) const;
  // What the editor shows for an item (nil: no item matched).
  void GetDescriptionAndImage(TcxImageComboBoxItem* AItem, String& ADescription, int32_t& AImageIndex) const;

  String DefaultDescription() const { return FDefaultDescription; }
  void SetDefaultDescription(const String& Value);
  int32_t DefaultImageIndex() const { return FDefaultImageIndex; }
  void SetDefaultImageIndex(int32_t Value);
  TcxImageAlign ImageAlign() const { return FImageAlign; }
  void SetImageAlign(TcxImageAlign Value);
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  TCustomImageList* LargeImages() const { return FLargeImages; }
  void SetLargeImages(TCustomImageList* Value);
  TcxImageComboBoxItems* Items() const { return FItems; }
  void SetItems(TcxImageComboBoxItems* Value);
  bool MultiLineText() const { return FMultiLineText; }
  void SetMultiLineText(bool Value);
  bool ShowDescriptions() const { return FShowDescriptions; }
  void SetShowDescriptions(bool Value);

  // The items changed: the lookup texts follow the descriptions.
  void ItemsChanged();

private:
  void ImageListChanged(TObject* Sender);
  void SetImageList(TCustomImageList*& AField, TChangeLink* ALink, TCustomImageList* Value);

  String FDefaultDescription;
  int32_t FDefaultImageIndex = -1;
  TcxImageAlign FImageAlign = TcxImageAlign::iaLeft;
  TCustomImageList* FImages = nullptr;
  TCustomImageList* FLargeImages = nullptr;
  TChangeLink* FImagesLink = nullptr;
  TChangeLink* FLargeImagesLink = nullptr;
  TcxFreeNotificator* FImagesNotificator = nullptr;
  TcxImageComboBoxItems* FItems = nullptr;
  bool FMultiLineText = false;
  bool FShowDescriptions = true;
};

class TcxImageComboBoxProperties : public TcxCustomImageComboBoxProperties {
  RTL_CLASS(TcxImageComboBoxProperties, TcxCustomImageComboBoxProperties)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomImageComboBoxProperties::TcxCustomImageComboBoxProperties;
};

// ---- the list ----------------------------------------------------------------------------------------------

class TcxImageComboBoxLookupData : public TcxComboBoxLookupData {
  RTL_CLASS(TcxImageComboBoxLookupData, TcxComboBoxLookupData)
public:
  using TcxComboBoxLookupData::TcxComboBoxLookupData;
  String GetItem(int32_t AIndex) override;
  int32_t GetItemCount() override;
  TClass GetListBoxClass() override;
  void DoTextChanged() override;
};

class TcxImageComboBoxListBox : public TcxComboBoxListBox {
  RTL_CLASS(TcxImageComboBoxListBox, TcxComboBoxListBox)
public:
  using VirtualCtorArg = TComponent*;
  using TcxComboBoxListBox::TcxComboBoxListBox;
  bool DoDrawItem(int32_t AIndex, const RECT& ARect, TOwnerDrawState AState) override;
  int32_t GetItemHeight(int32_t AIndex) override;
  int32_t GetItemWidth(int32_t AIndex) override;

  // The list shows LargeImages when they are set, else Images.
  TCustomImageList* ListImages();
  // Image width + 8 (4 without images) plus the widest description, plus a scroll bar when the items
  // exceed the rows.
  int32_t PreferredWidth();

private:
  TcxCustomImageComboBoxProperties* ImageProperties();
};

// ---- view data and view info -------------------------------------------------------------------------------

class TcxImageComboBoxViewInfo : public TcxCustomTextEditViewInfo {
  RTL_CLASS(TcxImageComboBoxViewInfo, TcxCustomTextEditViewInfo)
public:
  void PaintBackground(TcxCanvas* ACanvas) override;
  void OffsetRects(int32_t DX, int32_t DY) override;

  RECT ImageRect{};
  TCustomImageList* Images = nullptr;
  int32_t ImageIndex = -1;
  TcxImageAlign ImageAlign = TcxImageAlign::iaLeft;
  bool ShowDescriptions = true;
};

class TcxImageComboBoxViewData : public TcxCustomDropDownEditViewData {
  RTL_CLASS(TcxImageComboBoxViewData, TcxCustomDropDownEditViewData)
public:
  using TcxCustomDropDownEditViewData::TcxCustomDropDownEditViewData;
  void CalculateEditRects(TcxCanvas* ACanvas, const RECT& ABounds, bool AIsMouseEvent,
                          TcxCustomEditViewInfo* AViewInfo, TShiftState AShift, TMouseButton AButton,
                          POINT AMousePos) override;
  void CalculateButtonsMinSize(TcxCanvas* ACanvas, bool AIsInplace, TcxCustomEditViewInfo* AViewInfo,
                               SIZE& AFrameSize, SIZE& AMinContentSize) override;
  void GetValueContentSize(TcxCanvas* ACanvas, const Variant& AEditValue, SIZE& ASize,
                           const TcxEditSizeProperties& ASizeRequest) override;
  void PrepareDrawText(const Variant& AEditValue, TcxCustomTextEditViewInfo* AViewInfo) override;
  TcxCustomImageComboBoxProperties* ImageProperties() const {
    return static_cast<TcxCustomImageComboBoxProperties*>(Properties);
  }
};

// ---- the editor --------------------------------------------------------------------------------------------

class TcxCustomImageComboBox : public TcxCustomComboBox {
  RTL_CLASS(TcxCustomImageComboBox, TcxCustomComboBox)
public:
  using TcxCustomComboBox::TcxCustomComboBox;

  bool IsValidChar(char32_t AChar) override { return AChar >= 32; }
  void RefreshDisplayFromEditValue() override;
  void DisplayToEditValue(const Variant& ADisplayValue, Variant& AEditValue) override;
  Variant LookupKeyToEditValue(const Variant& AKey) override;
  void CalculatePopupSize(SIZE& ASize) override;
  TClass GetPropertiesClass() const override { return TcxCustomImageComboBoxProperties::StaticClass(); }

  TcxCustomImageComboBoxProperties* ActiveProperties() {
    return static_cast<TcxCustomImageComboBoxProperties*>(GetActiveProperties());
  }
  TcxCustomImageComboBoxProperties* Properties() const {
    return static_cast<TcxCustomImageComboBoxProperties*>(TcxCustomEdit::Properties());
  }
  // The item index the lookup data holds as current (-1: none).
  int32_t CurrentItemIndex();
};

class TcxImageComboBox : public TcxCustomImageComboBox {
  RTL_CLASS(TcxImageComboBox, TcxCustomImageComboBox)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomImageComboBox::TcxCustomImageComboBox;
  TClass GetPropertiesClass() const override { return TcxImageComboBoxProperties::StaticClass(); }
  TcxImageComboBoxProperties* Properties() const {
    return static_cast<TcxImageComboBoxProperties*>(TcxCustomEdit::Properties());
  }
  void SetProperties(TcxImageComboBoxProperties* Value) { TcxCustomEdit::SetProperties(Value); }
};

// Registers the image combo box kind and its classes for form streaming.
extern const TUnit cxImageComboBoxUnit;

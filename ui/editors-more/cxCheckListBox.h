#pragma once
// The check list box: a list of entries, each with a three-state check and a text, whose check states are
// kept in one edit value in any of the four check-state formats. The entries' texts double as the captions
// of the caption format and as the sort keys; a disabled entry never toggles.

#include <cstdint>

#include "forms/ImgList.h"
#include "rtl/Collections.h"
#include "rtl/StringLists.h"
#include "ui/data/cxDataUtils.h"
#include "ui/editors-more/cxCheckBox.h"
#include "ui/editors-more/cxListBox.h"
#include "ui/editors/cxContainer.h"
#include "ui/editors/cxInnerListBox.h"

class TcxCustomCheckListBox;
class TcxCustomInnerCheckListBox;
class TcxCheckListBoxItems;

using TcxClickCheckEvent = Event<TObject*, int32_t, TcxCheckBoxState, TcxCheckBoxState>;
using TcxCheckStatesToEditValueEvent = Event<TObject*, const TcxCheckStates&, Variant&>;
using TcxEditValueToCheckStatesEvent = Event<TObject*, const Variant&, TcxCheckStates&>;

class TcxCheckListBoxItem : public TCollectionItem {
  RTL_CLASS(TcxCheckListBoxItem, TCollectionItem)
  RTL_PUBLISHED_DECL
public:
  explicit TcxCheckListBoxItem(TCollection* ACollection) : TCollectionItem(ACollection) {}
  void Assign(TPersistent* Source) override;
  String GetDisplayName() override;

  const String& Text() const { return FText; }
  void SetText(const String& Value);
  TcxCheckBoxState State() const { return FState; }
  void SetState(TcxCheckBoxState Value);
  bool Checked() const { return FState == cbsChecked; }
  void SetChecked(bool Value) { SetState(Value ? cbsChecked : cbsUnchecked); }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  int32_t ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int32_t Value);
  int32_t Tag() const { return FTag; }
  void SetTag(int32_t Value) { FTag = Value; }
  // The owner's own object attached to the entry; not stored.
  TObject* ItemObject() const { return FItemObject; }
  void SetItemObject(TObject* Value) { FItemObject = Value; }

private:
  TcxCheckListBoxItems* Items() const;
  TcxCustomInnerCheckListBox* ListBox() const;

  String FText;
  TcxCheckBoxState FState = cbsUnchecked;
  bool FEnabled = true;
  int32_t FImageIndex = -1;
  int32_t FTag = 0;
  TObject* FItemObject = nullptr;
};

class TcxCheckListBoxItems : public TOwnedCollection, public IcxCheckCaptionList {
  RTL_CLASS(TcxCheckListBoxItems, TOwnedCollection)
  RTL_INTERFACES(IcxCheckCaptionList)
public:
  explicit TcxCheckListBoxItems(TcxCustomInnerCheckListBox* AOwner);
  TcxCheckListBoxItem* GetItem(int32_t AIndex) const {
    return static_cast<TcxCheckListBoxItem*>(TCollection::Items(AIndex));
  }
  TcxCheckListBoxItem* operator[](int32_t AIndex) const { return GetItem(AIndex); }
  // Refuses a 65th entry while the integer format keeps the states (raising, nothing added).
  TcxCheckListBoxItem* Add();
  // The first entry whose text equals AText ignoring case, else -1.
  int32_t IndexOf(const String& AText);
  // A lock of its own besides the update bracket: while taken, state changes do not re-encode the value.
  // Released with ANotify, the last release reports a general change.
  void Lock(bool ALock, bool ANotify = false);
  bool Locked() const { return FLockCount > 0; }

  // ---- IcxCheckCaptionList (lives as long as its list box) ----
  String GetCaption(int32_t AIndex) override { return GetItem(AIndex)->Text(); }
  int32_t GetCount() override { return Count(); }
  int32_t QueryInterface(const TGUID& iid, void** obj) override;
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }

  TcxCustomInnerCheckListBox* ListBox() const { return FListBox; }

protected:
  void Update(TCollectionItem* AItem) override;

private:
  TcxCustomInnerCheckListBox* FListBox;
  int32_t FLockCount = 0;
};

class TcxCustomInnerCheckListBox : public TcxCustomInnerListBox {
  RTL_CLASS(TcxCustomInnerCheckListBox, TcxCustomInnerListBox)
public:
  explicit TcxCustomInnerCheckListBox(TComponent* AOwner);
  ~TcxCustomInnerCheckListBox() override;
  void AfterConstruction() override;

  // ---- new virtual operations ----
  virtual int32_t GetCheckAreaWidth();
  virtual int32_t GetItemHeight();
  virtual void InvalidateClient();
  virtual void InvalidateItem(int32_t AIndex);
  virtual void DoClickCheck(int32_t AIndex, TcxCheckBoxState APrevState, TcxCheckBoxState ANewState);

  // The check of the entry in AItemRect; empty without checks. APainting widens it by the frame the
  // glyph is painted with.
  RECT GetCheckRect(const RECT& AItemRect, bool APainting);
  // The entry whose check is under the point, else -1.
  int32_t GetCheckAt(int32_t X, int32_t Y);
  // The next state of an enabled entry (unchecked, [grayed,] checked), reported through OnClickCheck.
  void ToggleItemState(int32_t AIndex);
  void UpdateEditValueFromItems();
  void ApplyEditValueToItems();
  // Sends the entry height to the window.
  void UpdateItemHeight();
  // Keeps the window's strings as many as the entries and repaints (one entry, or all for nil).
  void SyncStrings(TcxCheckListBoxItem* AChanged);

  TcxCustomCheckListBox* CheckListBox() const;
  TcxCheckListBoxItems* CheckItems() const { return FCheckItems; }
  bool AllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
  bool AllowDblClickToggle() const { return FAllowDblClickToggle; }
  void SetAllowDblClickToggle(bool Value) { FAllowDblClickToggle = Value; }
  TBitmap* Glyph();
  void SetGlyph(TBitmap* Value);
  bool HasGlyph() const { return FGlyph && !FGlyph->Empty(); }
  int32_t GlyphCount() const { return FGlyphCount; }
  void SetGlyphCount(int32_t Value);
  int32_t HotCheck() const { return FHotCheckIndex; }
  int32_t PushedCheck() const { return FPushedCheckIndex; }

  TcxClickCheckEvent OnClickCheck;

protected:
  void CreateWnd() override;
  void DrawItem(int32_t index, RECT rect, TOwnerDrawState state) override;
  void KeyPress(char32_t& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void DblClick() override;
  void ControlWndProc(TMessage& Message) override;
  void MouseLeave(TControl* AControl) override;

private:
  bool HasCustomGlyph() const { return FGlyph && FGlyphCount > 0; }
  bool IsNative();
  // 2 - the look-and-feel border width, or 0 with a custom glyph or the native look.
  int32_t CheckFrame();
  SIZE CheckSize();
  bool CanToggle();
  void DrawCheck(const RECT& AItemRect, TcxCheckBoxState AState, TcxEditCheckState AVisual);
  void SetHotAndPushed(int32_t AHot, int32_t APushed);
  void UpdateHotCheck(bool AKeepHot, int32_t X, int32_t Y);
  void InvalidateCheck(int32_t AIndex);
  void GlyphChanged(TObject* Sender);
  // Paints one entry with the focus rectangle round its text part only (not the platform's round the row).
  void DrawItemMessage(TMessage& Message);

  TcxCheckListBoxItems* FCheckItems = nullptr;
  TBitmap* FGlyph = nullptr;
  int32_t FGlyphCount = 6;
  bool FAllowGrayed = false;
  bool FAllowDblClickToggle = true;
  int32_t FPressedCheckIndex = -1;
  int32_t FHotCheckIndex = -1;
  int32_t FPushedCheckIndex = -1;
};

class TcxCustomCheckListBox : public TcxContainer {
  RTL_CLASS(TcxCustomCheckListBox, TcxContainer)
public:
  explicit TcxCustomCheckListBox(TComponent* AOwner) : TcxContainer(AOwner) {}
  ~TcxCustomCheckListBox() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  void WndProc(TMessage& Message) override;
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;

  void DataChange() override;
  void AdjustLayout() override;
  void UpdateData() override;
  void FontChanged() override;

  // ---- new virtual operations ----
  virtual TcxListBoxDataBindingClass GetDataBindingClass() const;
  virtual void DoEditValueChanged();
  virtual TClass GetInnerCheckListBoxClass() const { return TcxCustomInnerCheckListBox::StaticClass(); }
  virtual void SetEditValue(const Variant& Value);
  virtual bool IsNumericEditValue(const Variant& AValue, bool AAllowEmpty);
  virtual int32_t GetHeightForItemCount(int32_t ACount);
  virtual int32_t GetItemWidth(int32_t AIndex);

  int32_t GetMaxItemWidth();
  // AHeight adjusted to whole entries when IntegralHeight applies.
  int32_t GetIntegralHeight(int32_t AHeight);
  void Clear() { FInnerCheckListBox->CheckItems()->Clear(); }
  void SortItems();

  TcxCustomInnerCheckListBox* InnerCheckListBox() const { return FInnerCheckListBox; }
  TcxCustomDataBinding* DataBinding() const { return FDataBinding; }
  TcxCheckListBoxItems* Items() const { return FInnerCheckListBox->CheckItems(); }
  void SetItems(TcxCheckListBoxItems* Value);
  const Variant& EditValue() const { return FEditValue; }
  TcxCheckStatesValueFormat EditValueFormat() const { return FEditValueFormat; }
  // Raises EcxEditError (nothing changed) when the entries do not fit the new format.
  void SetEditValueFormat(TcxCheckStatesValueFormat Value);
  bool EditValueDerivedFromStates() const { return FEditValueDerived; }
  bool ShowChecks() const { return FShowChecks; }
  void SetShowChecks(bool Value);
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  bool IntegralHeight() const { return FIntegralHeight; }
  void SetIntegralHeight(bool Value);
  int32_t ScrollWidth() const { return FScrollWidth; }
  void SetScrollWidth(int32_t Value);
  int32_t TabWidth() const { return FTabWidth; }
  void SetTabWidth(int32_t Value);
  int32_t ItemIndex() { return FInnerCheckListBox->ItemIndex(); }
  void SetItemIndex(int32_t Value) { FInnerCheckListBox->SetItemIndex(Value); }
  bool AllowGrayed() const { return FInnerCheckListBox->AllowGrayed(); }
  void SetAllowGrayed(bool Value) { FInnerCheckListBox->SetAllowGrayed(Value); }
  bool AllowDblClickToggle() const { return FInnerCheckListBox->AllowDblClickToggle(); }
  void SetAllowDblClickToggle(bool Value) { FInnerCheckListBox->SetAllowDblClickToggle(Value); }
  // Typed letters search the entries by their whole prefix (the inner list box's own setting).
  bool AutoComplete() const { return FInnerCheckListBox->AutoComplete(); }
  void SetAutoComplete(bool Value) { FInnerCheckListBox->SetAutoComplete(Value); }
  int32_t Columns() const { return FInnerCheckListBox->Columns(); }
  void SetColumns(int32_t Value);
  // A picture of GlyphCount check cells in place of the painted checks; nil goes back to the painted ones.
  TBitmap* Glyph() const { return FInnerCheckListBox->Glyph(); }
  void SetGlyph(TBitmap* Value) { FInnerCheckListBox->SetGlyph(Value); }
  bool HasGlyph() const { return FInnerCheckListBox->HasGlyph(); }
  int32_t GlyphCount() const { return FInnerCheckListBox->GlyphCount(); }
  void SetGlyphCount(int32_t Value) { FInnerCheckListBox->SetGlyphCount(Value); }
  // Kept in the inner list box, which reports this control as the sender.
  TcxClickCheckEvent OnClickCheck() const { return FInnerCheckListBox->OnClickCheck; }
  void SetOnClickCheck(const TcxClickCheckEvent& Value) { FInnerCheckListBox->OnClickCheck = Value; }
  // The inner list box's drawing events: OnDrawItem follows the painting of each entry; OnMeasureItem is
  // kept for forms only, as the entries are as high as their checks and pictures need.
  TDrawItemEvent OnDrawItem() const { return FInnerCheckListBox->OnDrawItem; }
  void SetOnDrawItem(const TDrawItemEvent& Value) { FInnerCheckListBox->OnDrawItem = Value; }
  TMeasureItemEvent OnMeasureItem() const { return FInnerCheckListBox->OnMeasureItem; }
  void SetOnMeasureItem(const TMeasureItemEvent& Value) { FInnerCheckListBox->OnMeasureItem = Value; }
  // The pictures of the entries (their ImageIndex), shown before the checks; a change of the list or of its
  // pictures lays the entries out again.
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* Value);

  TcxCheckStatesToEditValueEvent OnCheckStatesToEditValue;
  TcxEditValueToCheckStatesEvent OnEditValueToCheckStates;
  TNotifyEvent OnEditValueChanged;

protected:
  void Loaded() override;
  void DoExit() override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char32_t& Key) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  friend class TcxCustomInnerCheckListBox;
  void ImagesChanged(TObject* Sender);
  void BindingDataChange(int32_t, int32_t) { DataChange(); }
  void BindingNotify(int32_t, int32_t) {}
  void BindingUpdateData(int32_t, int32_t) { UpdateData(); }
  // Stores a value computed from the states (the derived flag set).
  void StoreDerivedEditValue(const Variant& Value);

  TcxCustomInnerCheckListBox* FInnerCheckListBox = nullptr;
  TcxCustomDataBinding* FDataBinding = nullptr;
  TStringList* FSortingList = nullptr;
  TCustomImageList* FImages = nullptr;
  TChangeLink* FImagesChangeLink = nullptr;
  Variant FEditValue;
  TcxCheckStatesValueFormat FEditValueFormat = cvfInteger;
  bool FEditValueDerived = false;
  bool FShowChecks = true;
  bool FSorted = false;
  bool FIntegralHeight = false;
  bool FIsExitProcessing = false;
  int32_t FScrollWidth = 0;
  int32_t FTabWidth = 0;
};

class TcxCheckListBox : public TcxCustomCheckListBox {
  RTL_CLASS(TcxCheckListBox, TcxCustomCheckListBox)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomCheckListBox::TcxCustomCheckListBox;
};

// Registers the class for form streaming.
extern const TUnit cxCheckListBoxUnit;

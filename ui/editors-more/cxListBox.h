#pragma once
// The suite's list box: a container that paints the border, the scroll bars and the styles around a native
// list box window that keeps and draws the items. A data binding decides which item shows as selected and
// receives the selected text; the plain binding stores nothing. The grid's filter and MRU lists and the
// customization form's item lists derive from it, bringing their own drawing and inner list box class.

#include <cstdint>

#include "forms/StdCtrls.h"
#include "rtl/Units.h"
#include "ui/data/cxDataUtils.h"
#include "ui/editors/cxContainer.h"
#include "ui/editors/cxInnerListBox.h"

class TcxListBox;

using TcxListBoxDrawItemEvent = Event<TcxListBox*, TcxCanvas*, int32_t, RECT, TOwnerDrawState>;
using TcxListBoxMeasureItemEvent = Event<TWinControl*, int32_t, int32_t&>;
// A binding class reference: the binding's constructor takes the owner and a kind, so the reference carries
// a maker of that very class.
using TcxListBoxDataBindingClass = TcxCustomDataBinding* (*)(TPersistent* AOwner);

// The native list box inside a TcxListBox. Until the binding allows changes it keeps the selection still:
// a press only focuses it, and clicks are not passed on.
class TcxInnerListBox : public TcxCustomInnerListBox {
  RTL_CLASS(TcxInnerListBox, TcxCustomInnerListBox)
public:
  explicit TcxInnerListBox(TComponent* AOwner) : TcxCustomInnerListBox(AOwner) {}
  void Click() override;

protected:
  void CreateWnd() override;
  void DrawItem(int32_t index, RECT rect, TOwnerDrawState state) override;
  void ControlWndProc(TMessage& Message) override;

private:
  TcxListBox* ListBox() const;
};

class TcxListBox : public TcxContainer {
  RTL_CLASS(TcxListBox, TcxContainer)
  RTL_PUBLISHED_DECL
public:
  explicit TcxListBox(TComponent* AOwner) : TcxContainer(AOwner) {}
  ~TcxListBox() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  void WndProc(TMessage& Message) override;
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;

  // ---- the container's operations ----
  void DataChange() override;
  void AdjustLayout() override;
  void UpdateData() override;
  void FontChanged() override;

  // ---- new virtual operations ----
  // Fires OnDrawItem; false when there is no handler, so that the native drawing runs.
  virtual bool DoDrawItem(TcxCanvas* ACanvas, int32_t AIndex, const RECT& ARect, TOwnerDrawState AState);
  virtual TcxListBoxDataBindingClass GetDataBindingClass() const;
  virtual TClass GetInnerListBoxClass() const { return TcxInnerListBox::StaticClass(); }

  // AHeight adjusted to whole rows when IntegralHeight applies; otherwise AHeight.
  int32_t GetIntegralHeight(int32_t AHeight);

  // A point in the container's coordinates.
  int32_t ItemAtPos(POINT APos, bool AExisting);
  // An item's rectangle in the container's coordinates.
  RECT ItemRect(int32_t AIndex);
  void Clear() { FInnerListBox->Clear(); }
  int32_t ItemIndex() { return FInnerListBox->ItemIndex(); }
  void SetItemIndex(int32_t Value) { FInnerListBox->SetItemIndex(Value); }
  int32_t Count() { return FInnerListBox->Count(); }
  // The rows of a virtual list (lbVirtual, lbVirtualOwnerDraw); other lists count their items.
  void SetCount(int32_t Value) { FInnerListBox->SetCount(Value); }

  TcxCustomInnerListBox* InnerListBox() const { return FInnerListBox; }
  TcxCustomDataBinding* DataBinding() const { return FDataBinding; }
  TStrings* Items() const { return FInnerListBox->Items(); }
  // Copies AValue and shows the binding's value again.
  void SetItems(TStrings* AValue);
  // Typed letters search the items by their whole prefix (the inner list box's own setting).
  bool AutoComplete() const { return FInnerListBox->AutoComplete(); }
  void SetAutoComplete(bool Value) { FInnerListBox->SetAutoComplete(Value); }
  int32_t Columns() const { return FInnerListBox->Columns(); }
  void SetColumns(int32_t Value);
  bool ExtendedSelect() const { return FInnerListBox->ExtendedSelect(); }
  void SetExtendedSelect(bool Value) { FInnerListBox->SetExtendedSelect(Value); }
  bool IntegralHeight() const { return FIntegralHeight; }
  void SetIntegralHeight(bool Value);
  int32_t ItemHeight() { return FInnerListBox->ItemHeight(); }
  void SetItemHeight(int32_t Value);
  TListBoxStyle ListStyle() const { return FInnerListBox->Style(); }
  void SetListStyle(TListBoxStyle Value);
  bool MultiSelect() const { return FInnerListBox->MultiSelect(); }
  void SetMultiSelect(bool Value) { FInnerListBox->SetMultiSelect(Value); }
  // The width the items need; a narrower list shows a horizontal scroll bar.
  int32_t ScrollWidth() const { return FScrollWidth; }
  void SetScrollWidth(int32_t Value);
  bool Sorted() const { return FInnerListBox->Sorted(); }
  void SetSorted(bool Value) { FInnerListBox->SetSorted(Value); }
  // Tab stops of the items' texts (the inner list box's own setting).
  int32_t TabWidth() const { return FInnerListBox->TabWidth(); }
  void SetTabWidth(int32_t Value) { FInnerListBox->SetTabWidth(Value); }
  // Handed to the inner list box as its measuring handler, with this list box as the sender.
  void SetOnMeasureItem(const TcxListBoxMeasureItemEvent& Value);
  const TcxListBoxMeasureItemEvent& OnMeasureItem() const { return FOnMeasureItem; }

  // A virtual list's questions, asked by the inner list box (the sender): an item's text, its object, the
  // index of a text.
  void SetOnData(const TLBGetDataEvent& Value) { FInnerListBox->OnData = Value; }
  void SetOnDataFind(const TLBFindDataEvent& Value) { FInnerListBox->OnDataFind = Value; }
  void SetOnDataObject(const TLBGetDataObjectEvent& Value) { FInnerListBox->OnDataObject = Value; }

  TcxListBoxDrawItemEvent OnDrawItem;

protected:
  void DoExit() override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char32_t& Key) override;

  TcxCustomInnerListBox* FInnerListBox = nullptr;
  TcxCustomDataBinding* FDataBinding = nullptr;

private:
  void BindingDataChange(int32_t, int32_t) { DataChange(); }
  void BindingNotify(int32_t, int32_t) {}
  void BindingUpdateData(int32_t, int32_t) { UpdateData(); }
  void InnerMeasureItem(TWinControl* Control, int32_t Index, int32_t& Height);
  // The height of row AIndex as the native list lays it out.
  int32_t RowHeight(int32_t AIndex);

  TcxListBoxMeasureItemEvent FOnMeasureItem;
  bool FIntegralHeight = false;
  int32_t FScrollWidth = 0;
  bool FIsExitProcessing = false;
};

// Registers the class for form streaming.
extern const TUnit cxListBoxUnit;

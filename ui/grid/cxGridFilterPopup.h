#pragma once
// The table views' filter drop-downs: the column's list of values to filter by (opened by a header's filter
// button) and the filter box's list of recently used filters. Both are grid popups holding one owner-drawn
// list: the line under the mouse is selected, a release or Enter picks it, Esc closes.
#include <cstdint>

#include "rtl/Units.h"
#include "ui/grid/cxGridCustomization.h"

class TcxCustomGridTableView;
class TcxDataFilterValueList;
class TcxGridColumnHeaderFilterButtonViewInfo;
class TcxGridFilterDropDownButtonViewInfo;
class TcxGridPopupListBox;
class TStringList;

// The owner of a column's filter drop-down: it names the item whose values are listed.
class IcxGridFilterPopupOwner : public IcxCustomGridPopupOwner {
public:
  virtual TcxCustomGridTableItem* GetItem() = 0;

protected:
  ~IcxGridFilterPopupOwner() = default;
};

using TcxGridPopupListBoxSelectEvent = Event<TcxCustomGridPopup*, TcxGridPopupListBox*, int32_t>;

// The list of a grid popup: fixed-height owner-drawn lines sized to their texts.
class TcxGridPopupListBox : public TcxListBox {
  RTL_CLASS(TcxGridPopupListBox, TcxListBox)
public:
  explicit TcxGridPopupListBox(TcxCustomGridPopup* APopup);
  void AfterConstruction() override;
  TClass GetInnerListBoxClass() const override;

  TcxCustomGridPopup* Popup() const { return FPopup; }
  virtual int32_t GetItemHeight();
  // Closes the popup and hands AIndex to OnSelect (nothing for -1).
  virtual void ItemClicked(int32_t AIndex);
  virtual void DrawItemContent(TcxCanvas* ACanvas, int32_t AIndex, TOwnerDrawState AState, const RECT& R);
  virtual int32_t GetDropDownCount(TStrings* AEntries);
  virtual void InitStyle();
  // Line height, then the client size for AEntries (the list's own lines when nil).
  virtual void AdjustBounds(TStrings* AEntries = nullptr);

  int32_t TextOffsetVert() const { return FTextOffsetVert; }
  void SetTextOffsetVert(int32_t Value) { FTextOffsetVert = Value; }
  int32_t MaxDropDownCount() const { return FMaxDropDownCount; }
  void SetMaxDropDownCount(int32_t Value) { FMaxDropDownCount = Value; }
  int32_t FixedWidth() const { return FFixedWidth; }
  void SetFixedWidth(int32_t Value) { FFixedWidth = Value; }
  int32_t MinWidth() const { return FMinWidth; }
  void SetMinWidth(int32_t Value) { FMinWidth = Value; }
  TcxGridPopupListBoxSelectEvent OnSelect;

  static constexpr int32_t TextOffsetHorz = 2;

private:
  TcxCustomGridPopup* FPopup;
  int32_t FTextOffsetVert = 0;
  int32_t FMaxDropDownCount = 0;
  int32_t FFixedWidth = 0;
  int32_t FMinWidth = 0;
};

// The column drop-down's list: a separator entry is two lines in the button-shadow colour.
class TcxGridFilterPopupListBox : public TcxGridPopupListBox {
  RTL_CLASS(TcxGridFilterPopupListBox, TcxGridPopupListBox)
public:
  using TcxGridPopupListBox::TcxGridPopupListBox;
  void DrawItemContent(TcxCanvas* ACanvas, int32_t AIndex, TOwnerDrawState AState, const RECT& R) override;
  bool IsSeparator(int32_t AIndex);
};

// A column's filter drop-down: "(Все)", "(Выбор...)", blanks and non-blanks where they apply, the distinct
// values and, below a separator, the values picked lately. Its right edge lies at the header cell's.
class TcxGridFilterPopup : public TcxCustomGridPopup {
  RTL_CLASS(TcxGridFilterPopup, TcxCustomGridPopup)
public:
  using TcxCustomGridPopup::TcxCustomGridPopup;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TcxCustomGridTableView* GridView() const;
  TcxGridFilterPopupListBox* ListBox() const { return FListBox; }
  TcxDataFilterValueList* ValueList() const { return FValueList; }
  TStrings* Strings() const;
  IcxGridFilterPopupOwner* FilterOwner() const { return dynamic_cast<IcxGridFilterPopupOwner*>(Owner()); }
  TcxCustomGridTableItem* Item();

  virtual void InitItems();
  virtual void AdjustListBox();
  virtual void ApplyFilter(int32_t AIndex);
  virtual int32_t GetSelectedIndex();

  void TakeOwnerFont() override;
  void DoClosed() override;

  // The header's filter button as this popup's owner (the button is not an interface of its own).
  void SetOwnerButton(TcxGridColumnHeaderFilterButtonViewInfo* AButton);
  TcxGridColumnHeaderFilterButtonViewInfo* OwnerButton() const;

private:
  void ListSelect(TcxCustomGridPopup*, TcxGridPopupListBox*, int32_t AIndex) { ApplyFilter(AIndex); }
  TStringList* FStrings = nullptr;
  TcxDataFilterValueList* FValueList = nullptr;
  TcxGridFilterPopupListBox* FListBox = nullptr;
  class TButtonOwner;
  TButtonOwner* FButtonOwner = nullptr;
};

// The filter box's drop-down: one line per recently used filter; picking one makes it the view's filter.
class TcxGridFilterMRUItemsPopup : public TcxCustomGridPopup {
  RTL_CLASS(TcxGridFilterMRUItemsPopup, TcxCustomGridPopup)
public:
  using TcxCustomGridPopup::TcxCustomGridPopup;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TcxCustomGridTableView* GridView() const;
  TcxGridPopupListBox* ListBox() const { return FListBox; }
  virtual void InitItems();
  virtual void ApplyItem(int32_t AIndex);
  // Where the texts start inside the list, so that the owner can line them up with the filter text.
  virtual int32_t GetTextOffset() { return 2; }

  void TakeOwnerFont() override;
  void DoClosed() override;

  void SetOwnerButton(TcxGridFilterDropDownButtonViewInfo* AButton);
  TcxGridFilterDropDownButtonViewInfo* OwnerButton() const;

private:
  void ListSelect(TcxCustomGridPopup*, TcxGridPopupListBox*, int32_t AIndex) { ApplyItem(AIndex); }
  TcxGridPopupListBox* FListBox = nullptr;
  class TButtonOwner;
  TButtonOwner* FButtonOwner = nullptr;
};

// Starts the column filter drop-down: the header's filter buttons open it from then on.
extern const TUnit cxGridFilterPopupUnit;

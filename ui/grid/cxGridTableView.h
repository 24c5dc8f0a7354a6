#pragma once
// The rows-and-columns view ("Table"): its columns, options, preview, styles, rows and view data. The
// layout and painting classes (view infos, painters, the rows-view controller) are in
// cxGridTableViewInfo.h.
#include <cstdint>

#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridCustomTableView.h"

class TcxCanvas;
class TcxCustomGridIndicatorItemViewInfo;
class TcxGridColumnHeaderViewInfo;
class TcxGridTableCellViewInfo;
class TcxGridTableView;
class TcxGridColumn;
class TcxGridLevel;

enum TcxGridGroupFootersMode : uint8_t { gfInvisible, gfVisibleWhenExpanded, gfAlwaysVisible };
enum TcxGridGroupRowStyle : uint8_t { grsStandard, grsOffice11 };
enum TcxGridPreviewPlace : uint8_t { ppBottom, ppTop };
RTL_ENUM(TcxGridGroupFootersMode, gfInvisible, gfVisibleWhenExpanded, gfAlwaysVisible)
RTL_ENUM(TcxGridGroupRowStyle, grsStandard, grsOffice11)
RTL_ENUM(TcxGridPreviewPlace, ppBottom, ppTop)

inline constexpr const char* scxGridNewItemRowInfoText = "Щелкните здесь, чтобы добавить запись";
inline constexpr const char* scxGridColumnsCustomization = "Columns customization";

// ---- columns -------------------------------------------------------------------------------------------------------

class TcxGridColumnOptions : public TcxCustomGridTableItemOptions {
  RTL_CLASS(TcxGridColumnOptions, TcxCustomGridTableItemOptions)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomGridTableItemOptions::TcxCustomGridTableItemOptions;
  void Assign(TPersistent* Source) override;
  bool CellMerging() const { return FCellMerging; }
  void SetCellMerging(bool Value);
  bool HorzSizing() const { return FHorzSizing; }
  void SetHorzSizing(bool Value);

private:
  bool FCellMerging = false;
  bool FHorzSizing = true;
};

class TcxCustomGridRow;
using TcxGridGetHeaderStyleEvent = Event<TcxGridTableView*, TcxGridColumn*, TcxStyle*&>;
using TcxGridGetFooterStyleExEvent = Event<TcxGridTableView*, TcxCustomGridRow*, TcxGridColumn*, int32_t, TcxStyle*&>;
using TcxGridGetGroupStyleEvent = Event<TcxGridTableView*, TcxCustomGridRecord*, int32_t, TcxStyle*&>;

// The row and group level of a footer cell whose style is asked for (no row: the view's footer).
class TcxGridRowFooterPos : public TObject {
  RTL_CLASS(TcxGridRowFooterPos, TObject)
public:
  TcxGridRowFooterPos(TcxCustomGridRow* ARow, int32_t AFooterGroupLevel) : Row(ARow), FooterGroupLevel(AFooterGroupLevel) {}
  TcxCustomGridRow* Row;
  int32_t FooterGroupLevel;
};

class TcxGridColumnStyles : public TcxCustomGridTableItemStyles {
  RTL_CLASS(TcxGridColumnStyles, TcxCustomGridTableItemStyles)
  RTL_PUBLISHED_DECL
public:
  static constexpr int32_t csFooter = 1;
  static constexpr int32_t csHeader = 2;
  using TcxCustomGridTableItemStyles::TcxCustomGridTableItemStyles;
  void Assign(TPersistent* Source) override;
  void GetDefaultParams(int32_t Index, TObject* AData, TcxViewParamsRec& AParams) override;
  // Column event, column slot, then the view's chain for the same part.
  virtual void ResolveFooterParams(TcxCustomGridRow* ARow, int32_t AFooterGroupLevel, TcxViewParamsRec& AParams);
  virtual void ResolveHeaderParams(TcxViewParamsRec& AParams);
  TcxGridGetCellStyleEvent OnGetFooterStyle;
  TcxGridGetFooterStyleExEvent OnGetFooterStyleEx;
  TcxGridGetHeaderStyleEvent OnGetHeaderStyle;
  TcxStyle* Footer() { return dynamic_cast<TcxStyle*>(GetStyleAt(csFooter)); }
  void SetFooter(TcxStyle* Value) { SetStyleAt(csFooter, Value); }
  TcxStyle* Header() { return dynamic_cast<TcxStyle*>(GetStyleAt(csHeader)); }
  void SetHeader(TcxStyle* Value) { SetStyleAt(csHeader, Value); }
};

// A column's windows onto the summary items of the view's data controller that are bound to it: the
// footer, the group footers and the group rows. Nothing of it is kept in the form (the summary collections
// are); an item appears when a value is first given and goes when its kind and format are both empty.
class TcxGridColumnSummary : public TcxCustomGridTableItemCustomOptions {
  RTL_CLASS(TcxGridColumnSummary, TcxCustomGridTableItemCustomOptions)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomGridTableItemCustomOptions::TcxCustomGridTableItemCustomOptions;
  void Assign(TPersistent* Source) override;
  TcxSummaryKind FooterKind() const { return GetKind(spkFooter); }
  void SetFooterKind(TcxSummaryKind Value) { SetKind(spkFooter, Value); }
  String FooterFormat() const { return GetFormat(spkFooter); }
  void SetFooterFormat(const String& Value) { SetFormat(spkFooter, Value); }
  TcxSummaryKind GroupFooterKind() const { return GetKind(spkGroupFooter); }
  void SetGroupFooterKind(TcxSummaryKind Value) { SetKind(spkGroupFooter, Value); }
  String GroupFooterFormat() const { return GetFormat(spkGroupFooter); }
  void SetGroupFooterFormat(const String& Value) { SetFormat(spkGroupFooter, Value); }
  TcxSummaryKind GroupKind() const { return GetKind(spkGroup); }
  void SetGroupKind(TcxSummaryKind Value) { SetKind(spkGroup, Value); }
  String GroupFormat() const { return GetFormat(spkGroup); }
  void SetGroupFormat(const String& Value) { SetFormat(spkGroup, Value); }

private:
  // Where a summary of the column shows.
  enum TPlace : uint8_t { spkFooter, spkGroupFooter, spkGroup };
  TcxDataSummaryItems* SummaryItemsAt(TPlace APlace) const;
  static TcxSummaryPosition PositionAt(TPlace APlace) { return APlace == spkGroup ? spGroup : spFooter; }
  TcxSummaryKind GetKind(TPlace APlace) const;
  void SetKind(TPlace APlace, TcxSummaryKind Value);
  String GetFormat(TPlace APlace) const;
  void SetFormat(TPlace APlace, const String& Value);
};

using TcxGridColumnCustomDrawHeaderEvent = Event<TcxGridTableView*, TcxCanvas*, TcxGridColumnHeaderViewInfo*, bool&>;
using TcxGridTableCellCustomDrawEvent = Event<TcxGridTableView*, TcxCanvas*, TcxGridTableCellViewInfo*, bool&>;
using TcxGridIndicatorCellCustomDrawEvent =
    Event<TcxGridTableView*, TcxCanvas*, TcxCustomGridIndicatorItemViewInfo*, bool&>;
using TcxGridColumnCompareValuesEvent =
    Event<TcxGridColumn*, TcxCustomEditProperties*, const Variant&, TcxCustomEditProperties*, const Variant&, bool&>;

class TcxGridColumn : public TcxCustomGridTableItem {
  RTL_CLASS(TcxGridColumn, TcxCustomGridTableItem)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomGridTableItem::TcxCustomGridTableItem;
  void BeforeDestruction() override;
  void Assign(TPersistent* Source) override;
  void CreateSubClasses() override;
  void DestroySubClasses() override;

  // The default is the editor's alignment for the column's data (its binding's default values provider).
  TAlignment FooterAlignmentHorz() const;
  void SetFooterAlignmentHorz(TAlignment Value);
  bool IsFooterAlignmentHorzStored() const;
  TBitmap* HeaderGlyph() const { return FHeaderGlyph; }
  void SetHeaderGlyph(TBitmap* Value);
  TAlignment HeaderGlyphAlignmentHorz() const { return FHeaderGlyphAlignmentHorz; }
  void SetHeaderGlyphAlignmentHorz(TAlignment Value);
  TcxAlignmentVert HeaderGlyphAlignmentVert() const { return FHeaderGlyphAlignmentVert; }
  void SetHeaderGlyphAlignmentVert(TcxAlignmentVert Value);
  TcxGridColumnSummary* Summary() const { return FSummary; }
  void SetSummary(TcxGridColumnSummary* Value) { FSummary->Assign(Value); }
  virtual TClass GetSummaryClass() { return TcxGridColumnSummary::StaticClass(); }

  TcxGridTableView* GridView() const;
  TcxGridColumnOptions* Options() const { return static_cast<TcxGridColumnOptions*>(TcxCustomGridTableItem::Options()); }
  void SetOptions(TcxGridColumnOptions* Value) { Options()->Assign(Value); }
  TcxGridColumnStyles* Styles() const { return static_cast<TcxGridColumnStyles*>(TcxCustomGridTableItem::Styles()); }
  void SetStyles(TcxGridColumnStyles* Value) { Styles()->Assign(Value); }
  // Cell multi-selection: the column's cells in the selected rows are selected; the controller keeps the
  // list of selected columns.
  bool Selected() const { return FSelected; }
  void SetSelected(bool Value);
  // Focusing the column makes it the only selected column and the start of a Shift range of columns.
  void MakeFocused() override;
  bool IsPreview() const;
  void SetIsPreview(bool Value);
  TNotifyEvent OnHeaderClick;
  TcxGridColumnCompareValuesEvent OnCompareValuesForCellMerging;
  TcxGridColumnCustomDrawHeaderEvent OnCustomDrawFooterCell;
  TcxGridColumnCustomDrawHeaderEvent OnCustomDrawHeader;

  bool UsesCellMerging();
  bool HidesOnGrouping();
  // With ColumnAutoWidth, every column shown in the header takes the width it is shown with as its Width
  // (so that a forced width keeps the others as they look).
  virtual void StoreDisplayedWidths();
  void ForceWidth(int32_t Value) override;
  // Where the column lies in the one line of headers, and the cell edges its cells have there.
  bool IsLeftmost();
  bool IsRightmost();
  bool HasLeftCellEdge();
  bool HasRightCellEdge() { return IsRightmost(); }
  bool HasBottomCellEdge() { return true; }
  virtual void FireHeaderClick();
  // The header and footer painters ask the column first and the view only when the column left ADone unset.
  virtual void FireCustomDrawHeader(TcxCanvas* ACanvas, TcxGridColumnHeaderViewInfo* AViewInfo, bool& ADone);
  virtual void FireCustomDrawFooterCell(TcxCanvas* ACanvas, TcxGridColumnHeaderViewInfo* AViewInfo, bool& ADone);
  // Two cells merge when they share one properties object that finds both values equal for display; the
  // event has the last word.
  bool CompareValuesForCellMerging(TcxCustomEditProperties* AProperties1, const Variant& AValue1,
                                   TcxCustomEditProperties* AProperties2, const Variant& AValue2);

  bool GetVisible() override;
  bool GetHidden() override;
  bool IsVisibleStored() override;
  bool IsHiddenStored() override;
  bool IsVisibleInView() override;
  bool CanEdit() override;
  bool HasFixedWidth() override { return !Options()->HorzSizing(); }
  // Also while a width forced on this column or one right of it keeps it as it is (auto width).
  bool HasFixedWidthNow() override;
  bool CanHorzSize() override;
  // The widest cell content, and no narrower than what the column's header and footer cells need.
  int32_t CalculateBestFitWidth() override;
  TClass GetOptionsClass() override { return TcxGridColumnOptions::StaticClass(); }
  TClass GetStylesClass() override { return TcxGridColumnStyles::StaticClass(); }
  bool GetStoredProperties(TStrings* AProperties) override;
  void GetStoredPropertyValue(const String& AName, Variant& AValue) override;
  void SetStoredPropertyValue(const String& AName, const Variant& AValue) override;

private:
  void HeaderGlyphChanged(TObject* Sender);
  bool FSelected = false;
  TAlignment FFooterAlignmentHorz = taLeftJustify;
  bool FIsFooterAlignmentHorzAssigned = false;
  TBitmap* FHeaderGlyph = nullptr;
  TAlignment FHeaderGlyphAlignmentHorz = taLeftJustify;
  TcxAlignmentVert FHeaderGlyphAlignmentVert = vaCenter;
  TcxGridColumnSummary* FSummary = nullptr;
};

// ---- summary items -------------------------------------------------------------------------------------------------

// A summary item or group link bound to a column. In a layout store it is an object with an empty name and
// one property, "Column": the column's stored name (or empty text).
template <class TBase>
class TcxGridColumnSummaryBinding : public TBase {
public:
  using TBase::TBase;
  TcxGridColumn* Column() const;
  void SetColumn(TcxGridColumn* Value) { this->SetItemLink(Value); }
  String GetStoredObjectName() { return String(); }
  bool GetStoredProperties(TStrings* AProperties);
  void GetStoredPropertyValue(const String& AName, Variant& AValue);
  void SetStoredPropertyValue(const String& AName, const Variant& AValue);
};

// The view's footer and group summary items.
class TcxGridTableSummaryItem : public TcxGridColumnSummaryBinding<TcxDataSummaryItem> {
  RTL_CLASS(TcxGridTableSummaryItem, TcxDataSummaryItem)
  RTL_PUBLISHED_DECL
public:
  using TcxGridColumnSummaryBinding<TcxDataSummaryItem>::TcxGridColumnSummaryBinding;
};

// A grouping column that a group summary set applies to.
class TcxGridTableSummaryGroupItemLink : public TcxGridColumnSummaryBinding<TcxDataSummaryGroupItemLink> {
  RTL_CLASS(TcxGridTableSummaryGroupItemLink, TcxDataSummaryGroupItemLink)
  RTL_PUBLISHED_DECL
public:
  using TcxGridColumnSummaryBinding<TcxDataSummaryGroupItemLink>::TcxGridColumnSummaryBinding;
};

// ---- options -------------------------------------------------------------------------------------------------------

class TcxGridTableOptionsBehavior : public TcxCustomGridTableOptionsBehavior {
  RTL_CLASS(TcxGridTableOptionsBehavior, TcxCustomGridTableOptionsBehavior)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomGridTableOptionsBehavior::TcxCustomGridTableOptionsBehavior;
  void Assign(TPersistent* Source) override;
  bool ColumnHeaderHints() const { return FColumnHeaderHints; }
  void SetColumnHeaderHints(bool Value);
  bool CopyPreviewToClipboard() const { return FCopyPreviewToClipboard; }
  void SetCopyPreviewToClipboard(bool Value);
  bool ExpandMasterRowOnDblClick() const { return FExpandMasterRowOnDblClick; }
  void SetExpandMasterRowOnDblClick(bool Value);

private:
  bool FColumnHeaderHints = true;
  bool FCopyPreviewToClipboard = true;
  bool FExpandMasterRowOnDblClick = true;
};

class TcxGridTableOptionsCustomize : public TcxCustomGridTableOptionsCustomize {
  RTL_CLASS(TcxGridTableOptionsCustomize, TcxCustomGridTableOptionsCustomize)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomGridTableOptionsCustomize::TcxCustomGridTableOptionsCustomize;
  void Assign(TPersistent* Source) override;
  bool ColumnHidingOnGrouping() const { return FColumnHidingOnGrouping; }
  void SetColumnHidingOnGrouping(bool Value);
  bool ColumnHorzSizing() const { return FColumnHorzSizing; }
  void SetColumnHorzSizing(bool Value);
  bool DataRowSizing() const { return FDataRowSizing; }
  void SetDataRowSizing(bool Value);
  bool GroupBySorting() const { return FGroupBySorting; }
  void SetGroupBySorting(bool Value);
  bool GroupRowSizing() const { return FGroupRowSizing; }
  void SetGroupRowSizing(bool Value);

private:
  bool FColumnHidingOnGrouping = true;
  bool FColumnHorzSizing = true;
  bool FDataRowSizing = false;
  bool FGroupBySorting = false;
  bool FGroupRowSizing = false;
};

// The rows-and-columns view's data options: the inherited ones, with their defaults.
class TcxGridTableOptionsData : public TcxCustomGridTableOptionsData {
  RTL_CLASS(TcxGridTableOptionsData, TcxCustomGridTableOptionsData)
public:
  using TcxCustomGridTableOptionsData::TcxCustomGridTableOptionsData;
};

class TcxGridTableOptionsSelection : public TcxCustomGridTableOptionsSelection {
  RTL_CLASS(TcxGridTableOptionsSelection, TcxCustomGridTableOptionsSelection)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomGridTableOptionsSelection::TcxCustomGridTableOptionsSelection;
  void Assign(TPersistent* Source) override;
  bool CellMultiSelect() const { return FCellMultiSelect; }
  void SetCellMultiSelect(bool Value);
  bool IsCellSelectStored() { return !FCellMultiSelect && !CellSelect(); }
  bool IsInvertSelectStored() override { return !FCellMultiSelect && inherited::IsInvertSelectStored(); }
  bool IsMultiSelectStored() override { return !FCellMultiSelect && inherited::IsMultiSelectStored(); }
  void SetCellSelect(bool Value) override;
  void SetInvertSelect(bool Value) override;
  void SetMultiSelect(bool Value) override;

private:
  bool FCellMultiSelect = false;
};

class TcxGridTableOptionsView : public TcxCustomGridTableOptionsView {
  RTL_CLASS(TcxGridTableOptionsView, TcxCustomGridTableOptionsView)
  RTL_PUBLISHED_DECL
public:
  explicit TcxGridTableOptionsView(TcxCustomGridView* AGridView);
  void Assign(TPersistent* Source) override;
  TcxGridTableView* TableView() const;
  void ItemCaptionAutoHeightChanged() override { Changed(vcLayout); }

#define CX_TABLE_VIEW_BOOLS(X)                                                                                      \
  X(ColumnAutoWidth, false, vcSize) X(ExpandButtonsForEmptyDetails, true, vcLayout) X(Footer, false, vcSize)        \
  X(FooterAutoHeight, false, vcSize) X(GroupByBox, true, vcSize) X(Header, true, vcSize) X(Indicator, false, vcSize)
#define CX_DECLARE_TABLE_VIEW_BOOL(Name, Default, Kind) \
  bool Name() const { return F##Name; }                 \
  void Set##Name(bool Value);
  CX_TABLE_VIEW_BOOLS(CX_DECLARE_TABLE_VIEW_BOOL)
#undef CX_DECLARE_TABLE_VIEW_BOOL
  int32_t DataRowHeight() const { return FDataRowHeight; }
  void SetDataRowHeight(int32_t Value);
  TColor GridLineColor() const { return FGridLineColor; }
  void SetGridLineColor(TColor Value);
  TcxGridLines GridLines() const { return FGridLines; }
  void SetGridLines(TcxGridLines Value);
  TcxGridGroupFootersMode GroupFooters() const { return FGroupFooters; }
  void SetGroupFooters(TcxGridGroupFootersMode Value);
  int32_t GroupRowHeight() const { return FGroupRowHeight; }
  void SetGroupRowHeight(int32_t Value);
  TcxGridGroupRowStyle GroupRowStyle() const { return FGroupRowStyle; }
  void SetGroupRowStyle(TcxGridGroupRowStyle Value);
  int32_t HeaderHeight() const { return FHeaderHeight; }
  void SetHeaderHeight(int32_t Value);
  int32_t IndicatorWidth() const { return FIndicatorWidth; }
  void SetIndicatorWidth(int32_t Value);
  bool NewItemRow() const { return FNewItemRow; }
  void SetNewItemRow(bool Value);
  String NewItemRowInfoText() const { return FNewItemRowInfoText; }
  void SetNewItemRowInfoText(const String& Value);
  bool IsNewItemRowInfoTextStored() const { return FNewItemRowInfoText != FDefaultNewItemRowInfoText; }
  TColor NewItemRowSeparatorColor() const { return FNewItemRowSeparatorColor; }
  void SetNewItemRowSeparatorColor(TColor Value);
  int32_t NewItemRowSeparatorWidth() const { return FNewItemRowSeparatorWidth; }
  void SetNewItemRowSeparatorWidth(int32_t Value);
  TColor RowSeparatorColor() const { return FRowSeparatorColor; }
  void SetRowSeparatorColor(TColor Value);
  int32_t RowSeparatorWidth() const { return FRowSeparatorWidth; }
  void SetRowSeparatorWidth(int32_t Value);
  TColor GetGridLineColor();
  TColor GetNewItemRowSeparatorColor();
  TColor GetRowSeparatorColor();
  // Positive heights below the rows' minimum are raised to it (the rows' view infos measure it; 0 until then).
  int32_t CheckDataRowHeight(int32_t AValue);
  int32_t CheckGroupRowHeight(int32_t AValue);

private:
#define CX_TABLE_VIEW_BOOL_FIELD(Name, Default, Kind) bool F##Name = Default;
  CX_TABLE_VIEW_BOOLS(CX_TABLE_VIEW_BOOL_FIELD)
#undef CX_TABLE_VIEW_BOOL_FIELD
  int32_t FDataRowHeight = 0;
  TColor FGridLineColor = clDefault;
  TcxGridLines FGridLines = glBoth;
  TcxGridGroupFootersMode FGroupFooters = gfInvisible;
  int32_t FGroupRowHeight = 0;
  TcxGridGroupRowStyle FGroupRowStyle = grsStandard;
  int32_t FHeaderHeight = 0;
  int32_t FIndicatorWidth = 12;
  bool FNewItemRow = false;
  String FNewItemRowInfoText;
  String FDefaultNewItemRowInfoText;
  TColor FNewItemRowSeparatorColor = clDefault;
  int32_t FNewItemRowSeparatorWidth = 6;
  TColor FRowSeparatorColor = clDefault;
  int32_t FRowSeparatorWidth = 0;
};

class TcxGridPreview : public TcxCustomGridOptions {
  RTL_CLASS(TcxGridPreview, TcxCustomGridOptions)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomGridOptions::TcxCustomGridOptions;
  void Assign(TPersistent* Source) override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  TcxGridTableView* TableView() const;
  bool Active() const { return FVisible && FColumn; }
  bool AutoHeight() const { return FAutoHeight; }
  void SetAutoHeight(bool Value);
  TcxGridColumn* Column() const { return FColumn; }
  void SetColumn(TcxGridColumn* Value);
  int32_t LeftIndent() const { return FLeftIndent; }
  void SetLeftIndent(int32_t Value);
  int32_t MaxLineCount() const { return FMaxLineCount; }
  void SetMaxLineCount(int32_t Value);
  TcxGridPreviewPlace Place() const { return FPlace; }
  void SetPlace(TcxGridPreviewPlace Value);
  int32_t RightIndent() const { return FRightIndent; }
  void SetRightIndent(int32_t Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  void PropertyChanged() { Changed(FVisible ? vcSize : vcProperty); }

private:
  bool FAutoHeight = true;
  TcxGridColumn* FColumn = nullptr;
  int32_t FLeftIndent = 20;
  int32_t FMaxLineCount = 3;
  TcxGridPreviewPlace FPlace = ppBottom;
  int32_t FRightIndent = 5;
  bool FVisible = false;
};

class TcxGridTableViewStyles : public TcxCustomGridTableViewStyles {
  RTL_CLASS(TcxGridTableViewStyles, TcxCustomGridTableViewStyles)
  RTL_PUBLISHED_DECL
public:
  static constexpr int32_t vsFooter = 8;
  static constexpr int32_t vsGroup = 9;
  static constexpr int32_t vsGroupByBox = 10;
  static constexpr int32_t vsHeader = 11;
  static constexpr int32_t vsNewItemRowInfoText = 12;
  static constexpr int32_t vsIndicator = 13;
  static constexpr int32_t vsPreview = 14;
  using TcxCustomGridTableViewStyles::TcxCustomGridTableViewStyles;
  void Assign(TPersistent* Source) override;
  void GetDefaultParams(int32_t Index, TObject* AData, TcxViewParamsRec& AParams) override;
  // The view's event, then its slot (or its sheet's), then the painter's colours.
  virtual void ResolveFooterParams(TcxCustomGridRow* ARow, TcxGridColumn* AColumn, int32_t AFooterGroupLevel,
                                   TcxViewParamsRec& AParams);
  virtual void ResolveGroupParams(TcxCustomGridRecord* ARecord, int32_t ALevel, TcxViewParamsRec& AParams);
  virtual void ResolveHeaderParams(TcxGridColumn* AColumn, TcxViewParamsRec& AParams);
  virtual void ResolvePreviewParams(TcxCustomGridRecord* ARecord, TcxCustomGridTableItem* AItem, TcxViewParamsRec& AParams);
  // Group rows take the group's parameters; the preview column the preview's.
  void GetRecordContentParams(TcxCustomGridRecord* ARecord, TcxCustomGridTableItem* AItem, TcxViewParamsRec& AParams) override;
  void GetContentParams(TcxCustomGridRecord* ARecord, TcxCustomGridTableItem* AItem, TcxViewParamsRec& AParams) override;
  // A different handler is stored and the view told (kind property), so that its clones take it too.
  TcxGridGetCellStyleEvent OnGetFooterStyle() const { return FOnGetFooterStyle; }
  void SetOnGetFooterStyle(TcxGridGetCellStyleEvent Value);
  TcxGridGetFooterStyleExEvent OnGetFooterStyleEx() const { return FOnGetFooterStyleEx; }
  void SetOnGetFooterStyleEx(TcxGridGetFooterStyleExEvent Value);
  TcxGridGetGroupStyleEvent OnGetGroupStyle() const { return FOnGetGroupStyle; }
  void SetOnGetGroupStyle(TcxGridGetGroupStyleEvent Value);
  TcxGridGetHeaderStyleEvent OnGetHeaderStyle() const { return FOnGetHeaderStyle; }
  void SetOnGetHeaderStyle(TcxGridGetHeaderStyleEvent Value);
  TcxGridGetCellStyleEvent OnGetPreviewStyle() const { return FOnGetPreviewStyle; }
  void SetOnGetPreviewStyle(TcxGridGetCellStyleEvent Value);
  CX_TABLE_VIEW_STYLE(Footer, vsFooter)
  CX_TABLE_VIEW_STYLE(Group, vsGroup)
  CX_TABLE_VIEW_STYLE(GroupByBox, vsGroupByBox)
  CX_TABLE_VIEW_STYLE(Header, vsHeader)
  CX_TABLE_VIEW_STYLE(NewItemRowInfoText, vsNewItemRowInfoText)
  CX_TABLE_VIEW_STYLE(Indicator, vsIndicator)
  CX_TABLE_VIEW_STYLE(Preview, vsPreview)

private:
  template <class E>
  void SetStyleEvent(E& AField, const E& AValue);
  TcxGridGetCellStyleEvent FOnGetFooterStyle;
  TcxGridGetFooterStyleExEvent FOnGetFooterStyleEx;
  TcxGridGetGroupStyleEvent FOnGetGroupStyle;
  TcxGridGetHeaderStyleEvent FOnGetHeaderStyle;
  TcxGridGetCellStyleEvent FOnGetPreviewStyle;
};

// Only table view styles objects take it as their style sheet.
class TcxGridTableViewStyleSheet : public TcxCustomStyleSheet {
  RTL_CLASS(TcxGridTableViewStyleSheet, TcxCustomStyleSheet)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomStyleSheet::TcxCustomStyleSheet;
  TClass GetStylesObjectClass() const override { return TcxGridTableViewStyles::StaticClass(); }
  TcxGridTableViewStyles* Styles() const { return static_cast<TcxGridTableViewStyles*>(StylesObject()); }
  void SetStyles(TcxGridTableViewStyles* Value) { SetStylesObject(Value); }
};

// The bitmaps of the table's parts; an empty one paints with the bitmap of the matching style slot.
class TcxGridTableBackgroundBitmaps : public TcxCustomGridTableBackgroundBitmaps {
  RTL_CLASS(TcxGridTableBackgroundBitmaps, TcxCustomGridTableBackgroundBitmaps)
  RTL_PUBLISHED_DECL
public:
  static constexpr int32_t bbFooter = 3;
  static constexpr int32_t bbHeader = 4;
  static constexpr int32_t bbGroup = 5;
  static constexpr int32_t bbGroupByBox = 6;
  static constexpr int32_t bbIndicator = 7;
  static constexpr int32_t bbPreview = 8;
  using TcxCustomGridTableBackgroundBitmaps::TcxCustomGridTableBackgroundBitmaps;
  void Assign(TPersistent* Source) override;
  int32_t GetStyleIndex(int32_t Index) override;
#define CX_TABLE_BITMAP(Name)                                       \
  TBitmap* Name() { return GetValue(bb##Name); }                    \
  void Set##Name(TBitmap* Value) { SetValue(bb##Name, Value); }     \
  bool Is##Name##Stored() const { return IsValueStored(bb##Name); }
  CX_TABLE_BITMAP(Footer)
  CX_TABLE_BITMAP(Header)
  CX_TABLE_BITMAP(Group)
  CX_TABLE_BITMAP(GroupByBox)
  CX_TABLE_BITMAP(Indicator)
  CX_TABLE_BITMAP(Preview)
#undef CX_TABLE_BITMAP
};

// Publishes the filtering settings a table view shows; the item MRU settings are named after columns.
class TcxGridTableFiltering : public TcxCustomGridTableFiltering {
  RTL_CLASS(TcxGridTableFiltering, TcxCustomGridTableFiltering)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomGridTableFiltering::TcxCustomGridTableFiltering;
};

// ---- rows and view data --------------------------------------------------------------------------------------------

class TcxCustomGridRow : public TcxCustomGridRecord {
  RTL_CLASS(TcxCustomGridRow, TcxCustomGridRecord)
public:
  using TcxCustomGridRecord::TcxCustomGridRecord;
  TcxGridTableView* GridView() const;
  void KeyDown(uint16_t& AKey, TShiftState AShift) override;
  virtual bool CanExpandOnDblClick() { return GetExpandable(); }
  TcxCustomGridViewInfoCacheItemClass GetViewInfoCacheItemClass() override;
  // The rows' view infos come with the table's layout.
  TClass GetViewInfoClass() override { return nullptr; }
};

class TcxGridDataRow : public TcxCustomGridRow {
  RTL_CLASS(TcxGridDataRow, TcxCustomGridRow)
public:
  using TcxCustomGridRow::TcxCustomGridRow;
  bool GetHasCells() override { return true; }
  bool GetIsData() override { return true; }
  // The detail (relation) index the row's details show; a hidden detail level gives way to the first
  // visible one. Setting it rebuilds the row's details site.
  int32_t ActiveDetailIndex();
  void SetActiveDetailIndex(int32_t Value);
  TcxGridLevel* ActiveDetailLevel();
  TcxCustomGridView* ActiveDetailGridView();
  // The view that shows the record's detail of relation AIndex (made on first use).
  TcxCustomGridView* DetailGridViews(int32_t AIndex);
  int32_t DetailGridViewCount();
  // Expanded, and the detail of the active index exists already.
  bool DetailGridViewExists();
};

class TcxGridMasterDataRow : public TcxGridDataRow {
  RTL_CLASS(TcxGridMasterDataRow, TcxGridDataRow)
public:
  using TcxGridDataRow::TcxGridDataRow;
  void DoCollapse(bool ARecursive) override;
  void DoExpand(bool ARecursive) override;
  bool GetExpandable() override;
  bool GetExpanded() override;
  void KeyDown(uint16_t& AKey, TShiftState AShift) override;
  bool CanExpandOnDblClick() override;
  bool HasChildren();
  // Into the open details: their new-item record, else their first record that can be focused.
  TcxCustomGridRecord* GetFirstFocusableChild() override;
  // Backwards into the open details: their last record that can be focused (with ARecursive, inside that
  // record's own open details), else their new-item record.
  TcxCustomGridRecord* GetLastFocusableChild(bool ARecursive) override;

private:
  // The detail views of this record's existing detail controllers learn whether they are shown now.
  void UpdateDetailSitesVisibility();
  // The open details' view when it is a table view.
  TcxCustomGridTableView* ActiveDetailTableView();
};

// A drag resting on a master row's detail tab shows that detail in the row after the grid's wait. The row is
// kept by its view and row index: row objects may be made anew while the drag waits.
class TcxGridDragOpenInfoMasterDataRowTab : public TcxGridDragOpenInfoTab {
  RTL_CLASS(TcxGridDragOpenInfoMasterDataRowTab, TcxGridDragOpenInfoTab)
public:
  TcxGridDragOpenInfoMasterDataRowTab(TcxGridLevel* ALevel, TcxGridMasterDataRow* AGridRow);
  ~TcxGridDragOpenInfoMasterDataRowTab() override;
  // The row now at the kept place (nil once the view is gone).
  TcxGridMasterDataRow* GridRow() const;
  bool IsSameInfo(TcxCustomGridDragOpenInfo* AInfo) override;
  // The row's details show the tab's level.
  void Run() override;

private:
  TcxGridListenerLink* FViewLink;
  int32_t FRowIndex;
  int32_t FRecordIndex;
};

class TcxGridGroupRow : public TcxCustomGridRow {
  RTL_CLASS(TcxGridGroupRow, TcxCustomGridRow)
public:
  using TcxCustomGridRow::TcxCustomGridRow;
  void DoCollapse(bool ARecursive) override;
  void DoExpand(bool ARecursive) override;
  bool GetExpandable() override;
  bool GetExpanded() override { return RowInfo().Expanded; }
  bool GetCanFocusCells() override { return false; }
  bool GetIsData() override;
  void SetDisplayText(int32_t AIndex, const String& Value) override { (void)AIndex, (void)Value; }
  void SetValue(int32_t AIndex, const Variant& Value) override { (void)AIndex, (void)Value; }
  TcxGridColumn* GroupedColumn();
  // "%s : %s": the grouped column's caption and the row's text, then the group summary when there is one.
  String DisplayCaption();
};

class TcxGridViewData : public TcxCustomGridTableViewData {
  RTL_CLASS(TcxGridViewData, TcxCustomGridTableViewData)
public:
  using TcxCustomGridTableViewData::TcxCustomGridTableViewData;
  TcxGridTableView* GridView() const;
  TcxCustomGridRecordClass GetRecordClass(const TcxRowInfo& ARowInfo) override;
  TcxCustomGridRecordClass GetNewItemRecordClass() override;
  bool HasNewItemRecord() override;
};

// ---- the table view ------------------------------------------------------------------------------------------------

using TcxGridColumnEvent = Event<TcxGridTableView*, TcxGridColumn*>;

class TcxGridTableView : public TcxCustomGridTableView {
  RTL_CLASS(TcxGridTableView, TcxCustomGridTableView)
  RTL_PUBLISHED_DECL
public:
  explicit TcxGridTableView(TComponent* AOwner) : TcxCustomGridTableView(AOwner) {}

  TcxGridColumn* Columns(int32_t Index) const { return static_cast<TcxGridColumn*>(Items(Index)); }
  int32_t ColumnCount() const { return ItemCount(); }
  TcxGridColumn* VisibleColumns(int32_t Index) const { return static_cast<TcxGridColumn*>(VisibleItems(Index)); }
  int32_t VisibleColumnCount() const { return VisibleItemCount(); }
  TcxGridColumn* CreateColumn() { return static_cast<TcxGridColumn*>(CreateItem()); }
  TcxGridColumn* GroupedColumns(int32_t Index) const;
  int32_t GroupedColumnCount() const;

  TcxGridTableOptionsBehavior* OptionsBehavior() const;
  void SetOptionsBehavior(TcxGridTableOptionsBehavior* Value) { OptionsBehavior()->Assign(Value); }
  TcxGridTableOptionsCustomize* OptionsCustomize() const;
  void SetOptionsCustomize(TcxGridTableOptionsCustomize* Value) { OptionsCustomize()->Assign(Value); }
  TcxCustomGridTableOptionsData* GetOptionsData() const { return OptionsData(); }
  void SetOptionsData(TcxCustomGridTableOptionsData* Value) { OptionsData()->Assign(Value); }
  TcxGridTableOptionsSelection* OptionsSelection() const;
  void SetOptionsSelection(TcxGridTableOptionsSelection* Value) { OptionsSelection()->Assign(Value); }
  TcxGridTableOptionsView* OptionsView() const;
  void SetOptionsView(TcxGridTableOptionsView* Value) { OptionsView()->Assign(Value); }
  TcxGridTableViewStyles* Styles() const;
  void SetStyles(TcxGridTableViewStyles* Value) { Styles()->Assign(Value); }
  TcxGridTableBackgroundBitmaps* GetBackgroundBitmaps() const {
    return static_cast<TcxGridTableBackgroundBitmaps*>(BackgroundBitmaps());
  }
  void SetBackgroundBitmaps(TcxGridTableBackgroundBitmaps* Value) { BackgroundBitmaps()->Assign(Value); }
  TcxGridTableFiltering* GetFiltering() const { return static_cast<TcxGridTableFiltering*>(Filtering()); }
  void SetFiltering(TcxGridTableFiltering* Value) { Filtering()->Assign(Value); }
  TcxGridPreview* Preview() const { return FPreview; }
  void SetPreview(TcxGridPreview* Value) { FPreview->Assign(Value); }
  TcxGridDataController* GetDataController() const { return static_cast<TcxGridDataController*>(DataController()); }
  void SetDataController(TcxGridDataController* Value) { DataController()->Assign(Value); }

  TcxGridColumnEvent OnColumnHeaderClick;
  TcxGridColumnEvent OnColumnPosChanged;
  TcxGridColumnEvent OnColumnSizeChanged;
  TcxGridColumnCustomDrawHeaderEvent OnCustomDrawColumnHeader;
  TcxGridColumnCustomDrawHeaderEvent OnCustomDrawFooterCell;
  TcxGridTableCellCustomDrawEvent OnCustomDrawGroupCell;
  TcxGridIndicatorCellCustomDrawEvent OnCustomDrawIndicatorCell;
  TNotifyEvent OnLeftPosChanged;

  virtual bool AllowsCellMerging();
  // Rows of one height besides: no closing grid line under the last row, no preview, no grouping, no details.
  bool AllowsRecNoScrolling() override;
  // A master view never moves its picture: the details open under its rows are views of their own, laid
  // out and painted by themselves.
  bool CanOffset(int32_t ARecordCountDelta) override;
  bool HasCellMergingColumns();
  virtual void FireColumnHeaderClick(TcxGridColumn* AColumn);
  virtual void FireColumnPosChanged(TcxGridColumn* AColumn);
  virtual void FireColumnSizeChanged(TcxGridColumn* AColumn);
  virtual void FireLeftPosChanged();
  virtual void FireCustomDrawColumnHeader(TcxCanvas* ACanvas, TcxGridColumnHeaderViewInfo* AViewInfo, bool& ADone);
  virtual void FireCustomDrawFooterCell(TcxCanvas* ACanvas, TcxGridColumnHeaderViewInfo* AViewInfo, bool& ADone);
  virtual void FireCustomDrawGroupCell(TcxCanvas* ACanvas, TcxGridTableCellViewInfo* AViewInfo, bool& ADone);
  virtual void FireCustomDrawIndicatorCell(TcxCanvas* ACanvas, TcxCustomGridIndicatorItemViewInfo* AViewInfo,
                                           bool& ADone);
  virtual TClass GetPreviewClass();

  // ---- the base views' steps ----
  TClass GetItemClass() override;
  TClass GetControllerClass() override;
  TClass GetPainterClass() override;
  TClass GetViewDataClass() override;
  TClass GetViewInfoClass() override;
  TClass GetViewInfoCacheClass() override;
  TClass GetBackgroundBitmapsClass() override;
  TClass GetFilteringClass() override;
  TClass GetOptionsBehaviorClass() override;
  TClass GetOptionsCustomizeClass() override;
  TClass GetOptionsDataClass() override;
  TClass GetOptionsSelectionClass() override;
  TClass GetOptionsViewClass() override;
  TClass GetStylesClass() override;
  bool HasSummaryClasses() override { return true; }
  TCollectionItemClass GetSummaryItemClass() override { return TcxGridTableSummaryItem::StaticClass(); }
  TCollectionItemClass GetSummaryGroupItemLinkClass() override {
    return TcxGridTableSummaryGroupItemLink::StaticClass();
  }
  void CreateOptions() override;
  void DestroyOptions() override;
  void AssignProperties(TcxCustomGridView* ASource) override;
  void ItemVisibilityChanged(TcxCustomGridTableItem* AItem, bool AValue) override;
  void GetItemsForClipboard(std::vector<TcxCustomGridTableItem*>& AList, bool AAllRecords) override;
  bool IsCellSelectable(TcxCustomGridRecord* ARecord, TcxCustomGridTableItem* AItem, bool AUseViewInfoState,
                        TcxCustomGridCellViewInfo* ACellViewInfo) override;
  bool ListStoredProperties(TStrings* ANames) override;
  void ReadStoredValue(const String& AName, Variant& AValue) override;
  void WriteStoredValue(const String& AName, const Variant& AValue) override;
  void AssignLayout(TcxCustomGridView* ALayoutView) override;
  void GetLayoutCustomizationText(String& AText) override { AText = scxGridColumnsCustomization; }
  bool HasLayoutCustomization() override { return true; }
  // Opens the customization form.
  void ShowLayoutCustomization() override;
  bool ChangesAffectSize() override;
  // A detail view is shown while its master record's row is laid out with its details open on the
  // detail's level.
  bool CanShowDetail(TcxCustomGridView* ADetailView) override;
  bool IsMasterView() const;

private:
  TcxGridPreview* FPreview = nullptr;
};

// The table view's own controller (header clicks, arrows, column moving); see cxGridTableViewInfo.h.
class TcxGridTableController;

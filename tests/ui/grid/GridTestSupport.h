/*
 * Declares the classes that plug a test view into the grid. The view names its painter, view data,
 * view info and cache classes through the Get...Class methods, and its typed accessors rely on the
 * grid having made exactly those. It is also the owner the data controller asks about items, focus
 * and filtering, and it answers mostly from plain public fields that a test sets or reads. Cells
 * and records follow the same pattern: flags decide how they behave, counters tell what was
 * called. The fixture's mouse helpers run the message queue after each step, so a check can follow
 * directly.
 */
#pragma once
// The grid tests' pieces: a minimal view (a list of its records' first values, one 20-pixel cell per row)
// built on the grid's spine with the grid data controller, its items, records and cells, and a fixture with
// a headless form and the grid unit started.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "forms/Forms.h"
#include "UnitsEnvironment.h"
#include "rtl/Units.h"
#include "ui/base/cxControls.h"
#include "ui/base/cxLookAndFeelPainters.h"
#include "ui/base/cxLookAndFeels.h"
#include "ui/base/dxThemeManager.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridCells.h"
#include "ui/grid/cxGridCustomView.h"
#include "ui/grid/cxGridCustomViewController.h"
#include "ui/grid/cxGridCustomViewInfo.h"
#include "ui/grid/cxGridDataController.h"
#include "ui/grid/cxGridLevel.h"
#include "ui/grid/cxGridRecords.h"
#include "winapi/Headless.h"

namespace grid_test {

// Items and the view name each other, so one of them has to be announced before it is defined.
class TTestView;

// Gives a colour as 0xRRGGBB, the form in which pixels are compared. System colours are resolved
// first; a COLORREF keeps red in its low byte, so pure red 0x0000FF comes out as 0xFF0000.
inline uint32_t Rgb(TColor c) {
  COLORREF v = ColorToRGB(c);
  return (uint32_t(GetRValue(v)) << 16) | (uint32_t(GetGValue(v)) << 8) | uint32_t(GetBValue(v));
}

// "(left,top,right,bottom)": rectangles compared as texts read plainly in a failure.
inline std::string RectText(const RECT& R) {
  return "(" + std::to_string(R.left) + "," + std::to_string(R.top) + "," + std::to_string(R.right) + "," +
         std::to_string(R.bottom) + ")";
}

// ---- items ---------------------------------------------------------------------------------------------------

class TTestItem : public TComponent, public IcxGridDataItem {
  RTL_CLASS(TTestItem, TComponent)
public:
  explicit TTestItem(TComponent* AOwner) : TComponent(AOwner) {}
  void BeforeDestruction() override;
  // Joins AView: a field in its data controller, then a data binding of the controller's class.
  void Setup(TTestView* AView, int32_t AID);

  // Null until Setup has run; owned by the item and freed in BeforeDestruction.
  TcxGridItemDataBinding* Binding = nullptr;
  TTestView* View = nullptr;
  int32_t ID = 0;
  String ItemCaption;
  bool Visible = true;
  bool FilterMRU = true;
  // Handed out as it is by GetProperties and not freed by the item; whoever sets it keeps it
  // alive.
  TcxCustomEditProperties* Properties = nullptr;
  // While this is empty, HasDataTextHandler answers false and DoGetDataText leaves the text it was
  // given untouched.
  std::function<void(int32_t, String&)> OnGetDataText;
  // Counts calls of ValueTypeClassChanged; DataChanges below does the same for BindingDataChanged.
  // Neither is ever reset, so a test compares with an earlier reading.
  int ValueTypeChanges = 0;
  int DataChanges = 0;

  int32_t GetID() override { return ID; }
  String GetCaption() override { return ItemCaption; }
  TcxCustomGridView* GetGridView() override;
  TcxGridItemDataBinding* GetDataBinding() override { return Binding; }
  TcxCustomEditProperties* GetProperties() override { return Properties; }
  void DoGetDataText(int32_t ARecordIndex, String& AText) override {
    if (OnGetDataText) OnGetDataText(ARecordIndex, AText);
  }
  bool HasDataTextHandler() override { return static_cast<bool>(OnGetDataText); }
  // Takes no side: the caller's default decides how the item sorts.
  bool GetSortByDisplayText(bool ADefault) override { return ADefault; }
  void ValueTypeClassChanged() override { ++ValueTypeChanges; }
  void BindingDataChanged() override { ++DataChanges; }
  void DoGetFilterDisplayText(const Variant&, String&) override {}
  void DoGetFilterValues(TcxDataFilterValueList*) override {}
  bool GetFilteringMRUItemsList() override { return FilterMRU; }
  bool GetVisible() override { return Visible; }
};

// ---- cells, records, handlers --------------------------------------------------------------------------------------

class TTestCellHitTest : public TcxCustomGridViewHitTest {
  RTL_CLASS(TTestCellHitTest, TcxCustomGridViewHitTest)
public:
  // A number of the tests' own, so that a hit on a cell can be told from other hit tests by its
  // code.
  static constexpr int32_t Code = 300;
  int32_t GetHitTestCode() const override { return Code; }
  TCursor GetCursor() const override { return crcxGridSelectRow; }
};

// A cell whose answers to the mouse and hint questions are public flags. As made, it handles the
// mouse, captures it when pressed, does not keep the pressed state and has no hint; a test changes
// that in OnCellMade.
class TTestCell : public TcxCustomGridViewCellViewInfo {
  RTL_CLASS(TTestCell, TcxCustomGridViewCellViewInfo)
public:
  TTestCell(TcxCustomGridViewInfo* AViewInfo, const String& AText) : TcxCustomGridViewCellViewInfo(AViewInfo), CellText(AText) {}
  String CellText;
  bool Handles = true;
  bool KeepsPressed = false;
  bool Captures = true;
  bool Hint = false;
  int Clicks = 0;
  // Replaced by the client width in TTestViewInfo::Calculate just before OnCellMade runs, so the
  // 100 holds for a cell made by other means.
  int32_t Width = 100;

  // Has to agree with TTestViewInfo::RowHeight, which places the rows; change both together.
  int32_t CalculateHeight() override { return 20; }
  int32_t CalculateWidth() override { return Width; }
  TClass GetHitTestClass() override { return TTestCellHitTest::StaticClass(); }
  void GetText(String& AText) override { AText = CellText; }
  void GetViewParams(TcxViewParamsRec& AParams) override;
  bool HandlesMouse() override { return Handles; }
  bool KeepsPressedState() override { return KeepsPressed; }
  bool CapturesMouseWhenPressed() override { return Captures; }
  bool HasHint() override { return Hint; }
  // One line at the bottom, one pixel wide, in a system colour that GridTest::SetUp fixes at (128,
  // 128, 128).
  TcxBorders GetBorders() override { return TcxBorders{bBottom}; }
  int32_t GetBorderWidth(TcxBorder) override { return 1; }
  TColor GetBorderColor(TcxBorder) override { return clBtnShadow; }
  void Click() override { ++Clicks; }
};

class TTestRecord : public TcxCustomGridRecord {
  RTL_CLASS(TTestRecord, TcxCustomGridRecord)
public:
  using TcxCustomGridRecord::TcxCustomGridRecord;
  bool Expandable = false;
  bool Expanded = false;
  bool GetExpandable() override { return Expandable; }
  bool GetExpanded() override { return Expanded; }
  // Just flips the flag: whether the record is Expandable is not looked at, nor is the argument.
  void DoExpand(bool) override { Expanded = true; }
  void DoCollapse(bool) override { Expanded = false; }
  bool GetHasCells() override { return true; }
  TcxCustomGridViewInfoCacheItemClass GetViewInfoCacheItemClass() override {
    // The plain base class, while the view's own cache asks for TTestCacheItem; the Unassigned
    // counter belongs to items made by that cache.
    return TcxCustomGridViewInfoCacheItemClass::Of<TcxCustomGridViewInfoCacheItem>();
  }
  TClass GetViewInfoClass() override { return TTestCell::StaticClass(); }
};

class TTestViewData : public TcxCustomGridTableViewData {
  RTL_CLASS(TTestViewData, TcxCustomGridTableViewData)
public:
  using TcxCustomGridTableViewData::TcxCustomGridTableViewData;
  // One record class whatever the row info says, so a group row would become a TTestRecord as
  // well.
  TcxCustomGridRecordClass GetRecordClass(const TcxRowInfo&) override { return TcxCustomGridRecordClass::Of<TTestRecord>(); }
};

class TTestCacheItem : public TcxCustomGridViewInfoCacheItem {
  RTL_CLASS(TTestCacheItem, TcxCustomGridViewInfoCacheItem)
public:
  using TcxCustomGridViewInfoCacheItem::TcxCustomGridViewInfoCacheItem;
  int Unassigned = 0;
  // Counts the call in place of the inherited work, which is not run.
  void UnassignValues(bool) override { ++Unassigned; }
};

class TTestViewInfoCache : public TcxCustomGridViewInfoCache {
  RTL_CLASS(TTestViewInfoCache, TcxCustomGridViewInfoCache)
public:
  using TcxCustomGridViewInfoCache::TcxCustomGridViewInfoCache;
  TcxCustomGridViewInfoCacheItemClass GetItemClass(int32_t) override {
    return TcxCustomGridViewInfoCacheItemClass::Of<TTestCacheItem>();
  }
};

// One cell per row, 20 pixels high, showing the row's value of the first item.
class TTestViewInfo : public TcxCustomGridViewInfo {
  RTL_CLASS(TTestViewInfo, TcxCustomGridViewInfo)
public:
  using TcxCustomGridViewInfo::TcxCustomGridViewInfo;
  static constexpr int32_t RowHeight = 20;
  // Owned here and rebuilt on each layout; fetch a cell again after anything that may lay the view
  // out.
  std::vector<TTestCell*> Cells;
  // Number of layouts run so far, for tests that check whether a change caused one.
  int Calculations = 0;
  // Makes each new cell (flags of the state-machine tests).
  std::function<void(TTestCell*)> OnCellMade;
  void DestroyViewInfos(bool AIsRecreating) override;
  void Calculate() override;
  TcxCustomGridHitTest* GetHitTest(POINT P) override;
  void GetSiteHeight(SIZE AMaxSize, int32_t& AHeight, bool& AFullyVisible) override;
};

class TTestPainter : public TcxCustomGridPainter {
  RTL_CLASS(TTestPainter, TcxCustomGridPainter)
public:
  using TcxCustomGridPainter::TcxCustomGridPainter;
  int Paints = 0;
  void PaintContent() override;
};

// ---- the view --------------------------------------------------------------------------------------------------

class TTestView : public TcxCustomGridView, public IcxGridDataOwner {
  RTL_CLASS(TTestView, TcxCustomGridView)
  RTL_PUBLISHED_DECL
public:
  explicit TTestView(TComponent* AOwner) : TcxCustomGridView(AOwner) {}
  void BeforeDestruction() override;

  // ---- published ----
  // The items' value types, comma separated; setting makes the items anew.
  String ValueTypes() const { return FValueTypes; }
  void SetValueTypes(const String& Value);
  // The cast holds because GetDataControllerClass names TcxGridDataController. The setter below
  // assigns into the existing controller and does not replace it.
  TcxGridDataController* GetDataController() const { return static_cast<TcxGridDataController*>(DataController()); }
  void SetDataController(TcxGridDataController* Value) { DataController()->Assign(Value); }
  // A plain value of the view that pattern and clones keep equal.
  int32_t Marker() const { return FMarker; }
  void SetMarker(int32_t Value);

  // Owned by the view: SetValueTypes makes them and FreeItems releases them, so a kept pointer
  // ends with the next change of ValueTypes.
  std::vector<TTestItem*> Items;
  std::set<int32_t> ShownDetails;  // master records whose details the view shows
  bool FilterMRUItemsList = true;
  int32_t FilterMRUItemsListCount = 5;
  // A row index, -1 for no focused row; SetFocusedRecord with null puts it back to -1.
  int32_t FocusedRowIndex = -1;
  // Counts the changes applied by ApplyDataChange, while LayoutNotifications counts those queued
  // by UpdateFromDataController. The two may differ, as applying is a separate step.
  int DataChanges = 0;
  int LayoutNotifications = 0;

  // These casts rest on the class methods below; a subclass that names another view info, painter
  // or view data class must derive it from the test one.
  TTestViewInfo* TestViewInfo() const { return static_cast<TTestViewInfo*>(ViewInfo()); }
  TTestPainter* TestPainter() const { return static_cast<TTestPainter*>(Painter()); }
  TTestViewData* TestViewData() const { return static_cast<TTestViewData*>(ViewData()); }

  // ---- the view ----
  TClass GetControllerClass() override { return TcxCustomGridController::StaticClass(); }
  TClass GetDataControllerClass() override { return TcxGridDataController::StaticClass(); }
  TClass GetPainterClass() override { return TTestPainter::StaticClass(); }
  TClass GetViewDataClass() override { return TTestViewData::StaticClass(); }
  TClass GetViewInfoClass() override { return TTestViewInfo::StaticClass(); }
  TClass GetViewInfoCacheClass() override { return TTestViewInfoCache::StaticClass(); }
  bool CanShowDetail(TcxCustomGridView* ADetailView) override {
    // The detail view knows which master record it belongs to, so a test shows the details of
    // record 2 by putting 2 into ShownDetails.
    return ShownDetails.count(ADetailView->MasterRecordIndex()) != 0;
  }
  void AssignProperties(TcxCustomGridView* ASource) override;
  void UpdateFromDataController(TcxUpdateControlInfo* AInfo) override;

  // ---- IcxGridDataOwner ----
  int32_t GetItemCount() override { return static_cast<int32_t>(Items.size()); }
  // An index outside the list throws; a negative one becomes a huge size_t and throws too.
  TObject* GetItem(int32_t AIndex) override { return Items.at(static_cast<size_t>(AIndex)); }
  int32_t IndexOfItem(TObject* AItem) override;
  bool CanSelectRecord(int32_t) override { return true; }
  TCollectionItemClass GetSummaryItemClass() override { return nullptr; }
  TCollectionItemClass GetSummaryGroupItemLinkClass() override { return nullptr; }
  void FilterChanged() override {}
  void UpdateEditingValue() override {}
  bool IsFirstRecordFocused() override { return FocusedRowIndex == 0; }
  bool IsLastRecordFocused() override { return FocusedRowIndex == DataController()->GetRowCount() - 1; }
  bool GetFilterMRUItemsList() override { return FilterMRUItemsList; }
  int32_t GetFilterMRUItemsListCount() override { return FilterMRUItemsListCount; }
  // Both conditions count: the record at the focused index is drawn as focused only while the view
  // itself has the focus.
  bool DrawRecordFocused(TcxCustomGridRecord* ARecord) override { return ARecord->Index() == FocusedRowIndex && Focused(); }
  bool DrawRecordSelected(TcxCustomGridRecord* ARecord) override { return ARecord->GetSelected(); }
  bool CanFocusRecord(int32_t) override { return true; }
  TcxCustomGridRecord* GetFocusedRecord() override { return TestViewData()->RecordAt(FocusedRowIndex); }
  void SetFocusedRecord(TcxCustomGridRecord* ARecord) override { FocusedRowIndex = ARecord ? ARecord->Index() : -1; }
  void MakeRecordVisible(TcxCustomGridRecord*) override {}
  void ChangeRecordSelection(TcxCustomGridRecord*, bool) override {}
  void MakeFocusedRecordVisible() override {}
  bool HasFocusedItem() override { return !Items.empty(); }
  // No editor is opened: the call is counted and reported as a success, and keys that would start
  // one are collected in EditKeys.
  bool StartFocusedItemEditing() override { ++EditStarts; return true; }
  void StartFocusedItemEditingByKey(char32_t AKey) override { EditKeys.push_back(AKey); }
  void ApplyDataChange() override;
  TcxCustomGridCellViewInfo* FindRecordViewInfo(TcxCustomGridRecord* ARecord) override;
  bool GetRecordRepaintBounds(TcxCustomGridCellViewInfo* ARecordViewInfo, TObject*, RECT& R) override {
    // The whole cell is to be repainted, whichever item was passed.
    R = ARecordViewInfo->Bounds();
    return true;
  }
  int EditStarts = 0;
  std::vector<char32_t> EditKeys;

private:
  void FreeItems();
  String FValueTypes;
  int32_t FMarker = 0;
};

// ---- the fixture ------------------------------------------------------------------------------------------------

class GridTest : public ::testing::Test {
protected:
  // A derived fixture calls this before its own set-up, since Form does not exist earlier, and
  // calls TearDown after its own clean-up.
  void SetUp() override;
  void TearDown() override;

  TcxGrid* MakeGrid(int32_t AWidth = 300, int32_t AHeight = 200);
  TTestView* MakeView(TcxCustomGrid* AGrid);
  // A level under AParent (a grid for a top level, or a level) showing AView.
  TcxGridLevel* AddLevel(TComponent* AParent, TcxCustomGridView* AView);
  // Fills the first item of AView with the texts.
  static void Fill(TTestView* AView, const std::vector<String>& ATexts);

  static void Idle() { headless::RunUntilIdle(); }
  static void Advance(uint32_t ms) {
    // The clock moves first, so that timers which have become due are seen when the queue runs.
    headless::AdvanceClock(ms);
    headless::RunUntilIdle();
  }
  static void MoveTo(TControl* c, int x, int y) {
    // Callers give client coordinates of c, while the injected mouse works in screen coordinates.
    POINT p = c->ClientToScreen(POINT{x, y});
    headless::MouseMove(p.x, p.y);
    Idle();
  }
  // Moves to (x, y) of c's client area and presses and releases the left button there, letting the queue run
  // after each step (headless::ClickAt injects all three at once).
  static void ClickAt(TControl* c, int x, int y) {
    MoveTo(c, x, y);
    headless::MouseDown(VK_LBUTTON);
    Idle();
    headless::MouseUp(VK_LBUTTON);
    Idle();
  }

  // Owner of the grids, views and levels the helpers make; TearDown frees it and sets it back to
  // null.
  TForm* Form = nullptr;
};

}  // namespace grid_test

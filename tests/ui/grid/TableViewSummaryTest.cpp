// The table view's summaries: the column's windows onto the data controller's summary items, the summary
// item classes bound to columns, their place in forms and in a layout store; the column's footer alignment,
// header glyph and custom-draw events; the table's background bitmaps and style sheet.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "GridTestSupport.h"
#include "rtl/Filer.h"
#include "rtl/StringLists.h"
#include "ui/data/cxCustomData.h"
#include "ui/grid/cxGridTableView.h"

namespace grid_test {
namespace {

// A root that streams the components it owns that have no parent (the view; the view streams its columns).
class TSummaryTestRoot : public TComponent {
  RTL_CLASS(TSummaryTestRoot, TComponent)
public:
  using TComponent::TComponent;
  // A component in the Components list is owned by this object, so the owner test holds only when
  // Root is this very object. Streaming with another root would pass nothing from here.
  void GetChildren(TGetChildProc Proc, TComponent* Root) override {
    for (int32_t i = 0; i < ComponentCount(); ++i)
      if (!Components(i)->HasParent() && Components(i)->Owner() == Root) Proc(Components(i));
  }
};
RTL_DEFINE_CLASS(TSummaryTestRoot)

class TableViewSummaryTest : public GridTest {
protected:
  void SetUp() override {
    GridTest::SetUp();
    // The root has no owner, so TearDown must free it. It owns the view, which goes with it, as do
    // the repositories and the loose column that some tests create on it.
    Root = New<TSummaryTestRoot>(nullptr);
    View = MakeTableView(Root);
  }
  void TearDown() override {
    // The root goes before the base tear-down, so the view is destroyed while what the base
    // fixture set up still stands.
    FreeAndNil(Root);
    GridTest::TearDown();
  }
  // A view with a text column "Name" and an integer column "Size" holding 2, 10, 1, 5.
  static TcxGridTableView* MakeTableView(TComponent* AOwner) {
    auto* view = New<TcxGridTableView>(AOwner);
    view->SetName("View");
    for (const char* name : {"Name", "Size"}) {
      TcxGridColumn* column = view->CreateColumn();
      // This gives "ColumnName" and "ColumnSize". The names are part of the expected results: the
      // form text, the list of stored children and the stored column references all use them.
      column->SetName(String("Column") + name);
      column->SetCaption(name);
    }
    return view;
  }
  // The four records are put in here and not by MakeTableView, so a test that skips this call
  // works on a view without records. The value type is set before the values so that the sizes are
  // held as integers; their sum is 2 + 10 + 1 + 5 = 18.
  void FillSizes() {
    View->Columns(1)->DataBinding()->SetValueType("TcxIntegerValueType");
    TcxCustomDataController* dc = View->DataController();
    const std::vector<int32_t> sizes = {2, 10, 1, 5};
    dc->SetRecordCount(static_cast<int32_t>(sizes.size()));
    for (size_t r = 0; r < sizes.size(); ++r) {
      dc->SetValue(static_cast<int32_t>(r), 0, Variant(String("n") + IntToStr(static_cast<int32_t>(r))));
      dc->SetValue(static_cast<int32_t>(r), 1, Variant(sizes[r]));
    }
  }
  // The summary items live here, in the data controller. A column's Summary() reads and writes the
  // same items, so tests set a value through one side and check it through the other.
  TcxDataSummary* Summary() const { return View->DataController()->Summary(); }

  TComponent* Root = nullptr;
  TcxGridTableView* View = nullptr;
};

TEST_F(TableViewSummaryTest, SummaryItemsOfATableViewAreBoundToColumns) {
  // The item classes are checked first because the static_casts further down, here and in other
  // tests, rely on them without a check at run time.
  EXPECT_EQ(Summary()->FooterSummaryItems()->ItemClass(), TcxGridTableSummaryItem::StaticClass());
  EXPECT_EQ(Summary()->DefaultGroupSummaryItems()->ItemClass(), TcxGridTableSummaryItem::StaticClass());
  TcxDataSummaryGroup* group = Summary()->SummaryGroups()->Add();
  EXPECT_EQ(group->Links()->ItemClass(), TcxGridTableSummaryGroupItemLink::StaticClass());
  auto* link = static_cast<TcxGridTableSummaryGroupItemLink*>(group->Links()->Add());
  link->SetColumn(View->Columns(0));
  EXPECT_EQ(link->Column(), View->Columns(0));
  auto* item = static_cast<TcxGridTableSummaryItem*>(Summary()->FooterSummaryItems()->Add());
  item->SetColumn(View->Columns(1));
  EXPECT_EQ(item->Column(), View->Columns(1));
  // An item refers to its column but does not own it, nor the column the item. Freeing the column
  // must therefore clear the reference, or the item would be left pointing at a dead object.
  View->Columns(1)->Free();
  ASSERT_EQ(Summary()->FooterSummaryItems()->Count(), 1);
  EXPECT_EQ(item->Column(), nullptr) << "the item stays and lets go of the freed column";
}

TEST_F(TableViewSummaryTest, ColumnSummaryCreatesAndFreesItemsByPlace) {
  FillSizes();
  TcxGridColumn* size = View->Columns(1);
  TcxGridColumnSummary* summary = size->Summary();
  EXPECT_EQ(summary->FooterKind(), skNone);
  EXPECT_EQ(summary->FooterFormat(), "");
  // Both calls write what was just read. They must not leave an empty item behind, which would
  // show up as a count of 1.
  summary->SetFooterKind(skNone);
  summary->SetFooterFormat("");
  EXPECT_EQ(Summary()->FooterSummaryItems()->Count(), 0) << "empty values create nothing";

  // The first value that is not empty creates the item and binds it to the column; reading the
  // kind back then goes through that item.
  summary->SetFooterKind(skSum);
  ASSERT_EQ(Summary()->FooterSummaryItems()->Count(), 1);
  auto* footer = static_cast<TcxGridTableSummaryItem*>(Summary()->FooterSummaryItems()->Items(0));
  EXPECT_EQ(footer->Column(), size);
  EXPECT_EQ(footer->Kind(), skSum);
  EXPECT_EQ(Summary()->GetFooterSummaryValue(0).AsInteger(), 18);
  EXPECT_EQ(summary->FooterKind(), skSum);

  // The group row and the group footer are separate places with an item each, so these two calls
  // make two items. The footer one has a format and no kind, which is why GroupFooterKind still
  // reads skNone below.
  summary->SetGroupKind(skCount);
  summary->SetGroupFooterFormat("max %s");
  TcxDataSummaryItems* groupItems = Summary()->DefaultGroupSummaryItems();
  ASSERT_EQ(groupItems->Count(), 2);
  EXPECT_EQ(groupItems->Items(0)->Position(), spGroup);
  EXPECT_EQ(groupItems->Items(1)->Position(), spFooter);
  EXPECT_EQ(summary->GroupKind(), skCount);
  EXPECT_EQ(summary->GroupFooterFormat(), "max %s");
  EXPECT_EQ(summary->GroupFooterKind(), skNone);
  EXPECT_EQ(View->Columns(0)->Summary()->GroupKind(), skNone) << "another column has none";

  // Another column takes the same summaries.
  View->Columns(0)->Summary()->Assign(summary);
  EXPECT_EQ(View->Columns(0)->Summary()->FooterKind(), skSum);
  EXPECT_EQ(View->Columns(0)->Summary()->GroupFooterFormat(), "max %s");
  // Assign makes items for the other column and does not move the existing ones: two footer items
  // now, one for each column, and four group items.
  EXPECT_EQ(Summary()->FooterSummaryItems()->Count(), 2);

  // The footer item held a kind and no format, so clearing the kind empties it and it is removed:
  // two become one.
  summary->SetFooterKind(skNone);
  EXPECT_EQ(Summary()->FooterSummaryItems()->Count(), 1) << "no kind and no format: the item goes";
  // The group footer item held only a format and the group item only a kind, so one call empties
  // each of them, and the group items go from four to two.
  summary->SetGroupFooterFormat("");
  summary->SetGroupKind(skNone);
  EXPECT_EQ(groupItems->Count(), 2) << "only the other column's group summaries remain";
}

TEST_F(TableViewSummaryTest, ColumnSummaryOutsideAViewDoesNothing) {
  // Made with New and not with CreateColumn, the column belongs to no view and has no data
  // controller to put an item in. The write is dropped, and the fixture's view, which has the same
  // owner, must not receive it either.
  auto* loose = New<TcxGridColumn>(Root);
  loose->Summary()->SetFooterKind(skSum);
  EXPECT_EQ(loose->Summary()->FooterKind(), skNone);
  EXPECT_EQ(Summary()->FooterSummaryItems()->Count(), 0);
}

TEST_F(TableViewSummaryTest, SummariesAndColumnSettingsSurviveAForm) {
  TcxGridColumn* size = View->Columns(1);
  // The values set here differ from what a new view has, so that finding them in the copy shows
  // they were really written and read.
  size->Summary()->SetFooterKind(skMax);
  size->Summary()->SetGroupFormat("(%s)");
  auto* link = static_cast<TcxGridTableSummaryGroupItemLink*>(Summary()->SummaryGroups()->Add()->Links()->Add());
  link->SetColumn(View->Columns(0));
  size->SetFooterAlignmentHorz(taCenter);
  size->SetHeaderGlyphAlignmentVert(vaBottom);
  size->HeaderGlyph()->SetSize(4, 3);
  View->GetBackgroundBitmaps()->Header()->SetSize(2, 2);

  const String text = ComponentToText(Root);
  // The kind is written with the summary item, and the item names its column. A column therefore
  // needs no copy of its own: after reading, it finds the kind again through the item bound to it.
  EXPECT_EQ(text.find("FooterKind"), String::npos) << "the column's summary windows are not stored";
  EXPECT_NE(text.find("Column = ColumnSize"), String::npos) << text;

  // The copy is a second root without an owner, released by the smart pointer, so original and
  // copy exist side by side and the column references can be told apart.
  std::unique_ptr<TComponent, FreeDeleter> copy(New<TSummaryTestRoot>(nullptr));
  TStringStream stream(ComponentToBinary(Root));
  ReadComponentFromStream(&stream, copy.get());
  auto* view = dynamic_cast<TcxGridTableView*>(copy->FindComponent("View"));
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->ColumnCount(), 2);
  TcxGridColumn* sizeCopy = view->Columns(1);
  EXPECT_EQ(sizeCopy->Name(), "ColumnSize");
  // The form holds no FooterKind, so this value can only come from a summary item that was read
  // back and bound to the copied column.
  EXPECT_EQ(sizeCopy->Summary()->FooterKind(), skMax);
  EXPECT_EQ(sizeCopy->Summary()->GroupFormat(), "(%s)");
  TcxDataSummary* summary = view->DataController()->Summary();
  ASSERT_EQ(summary->SummaryGroups()->Count(), 1);
  ASSERT_EQ(summary->SummaryGroups()->Items(0)->Links()->Count(), 1);
  // The link must lead to the column of the copy, not to the one of the original view, although
  // both have the same name.
  EXPECT_EQ(static_cast<TcxGridTableSummaryGroupItemLink*>(summary->SummaryGroups()->Items(0)->Links()->Items(0))->Column(),
            view->Columns(0));
  EXPECT_EQ(sizeCopy->FooterAlignmentHorz(), taCenter);
  EXPECT_EQ(sizeCopy->HeaderGlyphAlignmentVert(), vaBottom);
  EXPECT_EQ(sizeCopy->HeaderGlyph()->Width(), 4);
  EXPECT_EQ(view->GetBackgroundBitmaps()->Header()->Width(), 2);
  // A bitmap that was not touched stays empty, so the header's picture has not ended up in another
  // slot.
  EXPECT_TRUE(view->GetBackgroundBitmaps()->Footer()->Empty());
}

TEST_F(TableViewSummaryTest, LayoutStoreChildrenWithTheSummariesSwitch) {
  // One object of each sort is made: a footer item, a default group item, and a summary group with
  // a link and an item of its own. The list below is expected to name all five after the two
  // columns.
  View->Columns(1)->Summary()->SetFooterKind(skSum);
  View->Columns(0)->Summary()->SetGroupKind(skCount);
  TcxDataSummaryGroup* group = Summary()->SummaryGroups()->Add();
  static_cast<TcxGridTableSummaryGroupItemLink*>(group->Links()->Add())->SetColumn(View->Columns(0));
  static_cast<TcxGridTableSummaryItem*>(group->SummaryItems()->Add())->SetColumn(View->Columns(1));

  TStringList children;
  View->ListStoredChildren(&children);
  EXPECT_EQ(children.CommaText(), "ColumnName,ColumnSize") << "the switch is off";
  View->SetStoreSummaries(true);
  children.Clear();
  View->ListStoredChildren(&children);
  // The order is part of the expectation: columns, footer items, default group items, then the
  // group followed by its items and its links. The lookup by position further down depends on it.
  EXPECT_EQ(children.CommaText(),
            "ColumnName,ColumnSize,FooterSummaryItem0,DefaultGroupSummaryItem0,SummaryGroup0,SummaryGroup0_Item0,"
            "SummaryGroup0_Link0");

  // Each summary object keeps its column by the column's stored name.
  auto* footer = static_cast<TcxGridTableSummaryItem*>(children.Objects(2));
  TStringList names;
  footer->GetStoredProperties(&names);
  EXPECT_EQ(names.CommaText(), "Column");
  // The item gives no name itself; the numbered names in the list come from the view.
  EXPECT_EQ(footer->GetStoredObjectName(), "");
  Variant value;
  footer->GetStoredPropertyValue("Column", value);
  EXPECT_EQ(value.AsString(), "ColumnSize");
  // With this switch on, the column is stored by its ID instead of its name: "1" for ColumnSize,
  // whose ID equals its index here. Writing follows the same switch, so "0" binds the item to the
  // first column, and an empty text unbinds it.
  View->SetStoresChildrenByID(true);
  footer->GetStoredPropertyValue("Column", value);
  EXPECT_EQ(value.AsString(), "1");
  footer->SetStoredPropertyValue("Column", Variant(String("0")));
  EXPECT_EQ(footer->Column(), View->Columns(0));
  footer->SetStoredPropertyValue("Column", Variant(String("")));
  EXPECT_EQ(footer->Column(), nullptr);
  View->SetStoresChildrenByID(false);

  // Making children back.
  std::vector<TObject*> initialised;
  // The event needs an object and a method, so a small local class collects the objects it is
  // handed. The list lives outside it and must be set before the first child is made.
  struct TInit : TObject {
    std::vector<TObject*>* List = nullptr;
    void Run(TcxCustomGridTableView*, TObject* AObject) { List->push_back(AObject); }
  } init;
  init.List = &initialised;
  View->SetOnInitStoredObject(TcxGridInitStoredObjectEvent(&init, &TInit::Run));
  // The footer items and the groups are cleared, but not the default group items, so
  // DefaultGroupSummaryItem3 is made beside the one already there.
  Summary()->FooterSummaryItems()->Clear();
  Summary()->SummaryGroups()->Clear();
  struct TCase {
    const char* Name;
    bool Made;
  };
  // The order matters: SummaryGroup0 has to exist before its item and its link can be made, and
  // SummaryGroup1_Item0 fails because there is no group 1. The number need not be the next free
  // one, as DefaultGroupSummaryItem3 shows. A missing number, a letter in its place or an unknown
  // prefix gives null.
  const TCase cases[] = {{"FooterSummaryItem0", true}, {"DefaultGroupSummaryItem3", true}, {"SummaryGroup0", true},
                         {"SummaryGroup0_Item0", true}, {"SummaryGroup0_Link0", true}, {"SummaryGroup1_Item0", false},
                         {"SummaryGroupX", false},        {"SummaryGroup", false},     {"Unknown0", false}};
  for (const TCase& c : cases) EXPECT_EQ(View->MakeStoredChild(c.Name, "") != nullptr, c.Made) << c.Name;
  EXPECT_EQ(Summary()->FooterSummaryItems()->Count(), 1);
  ASSERT_EQ(Summary()->SummaryGroups()->Count(), 1);
  EXPECT_EQ(Summary()->SummaryGroups()->Items(0)->SummaryItems()->Count(), 1);
  EXPECT_EQ(Summary()->SummaryGroups()->Items(0)->Links()->Count(), 1);
  // Five of the nine cases make an object, and the handler must have run for those alone.
  EXPECT_EQ(initialised.size(), 5u) << "each made object is handed to OnInitStoredObject";
  View->SetStoreSummaries(false);
  // The switch governs making as well as listing: with it off, even a well-formed name gives null.
  EXPECT_EQ(View->MakeStoredChild("FooterSummaryItem1", ""), nullptr);
}

TEST_F(TableViewSummaryTest, FooterAlignmentFollowsTheEditorDefaultUntilAssigned) {
  TcxGridColumn* size = View->Columns(1);
  // No alignment has been assigned and the column has no editor properties set, so it reads left
  // and has nothing to store.
  EXPECT_EQ(size->FooterAlignmentHorz(), taLeftJustify);
  EXPECT_FALSE(size->IsFooterAlignmentHorzStored());
  // Assigning the value the column already reads must not count as an assignment, or the footer
  // would stop following the editor's default.
  size->SetFooterAlignmentHorz(taLeftJustify);
  EXPECT_FALSE(size->IsFooterAlignmentHorzStored()) << "the value it already reads";
  size->SetFooterAlignmentHorz(taRightJustify);
  EXPECT_TRUE(size->IsFooterAlignmentHorzStored());
  auto* other = View->CreateColumn();
  // The copy takes over an assigned alignment; a column that had merely followed its own default
  // would read left here.
  other->Assign(size);
  EXPECT_EQ(other->FooterAlignmentHorz(), taRightJustify);
}

// ---- custom-draw events --------------------------------------------------------------------------------------------

struct TDrawLog : TObject {
  // One entry for each handler call, in the order of the calls. The test compares the whole list,
  // so a missing, doubled or misplaced call shows.
  std::vector<String> Calls;
  // This is what the column header handler hands back. It stays false in the test, so a true
  // result cannot come from that handler.
  bool ColumnDone = false;
  void ColumnHeader(TcxGridTableView*, TcxCanvas*, TcxGridColumnHeaderViewInfo*, bool& ADone) {
    Calls.push_back("column header");
    ADone = ColumnDone;
  }
  void ViewHeader(TcxGridTableView*, TcxCanvas*, TcxGridColumnHeaderViewInfo*, bool& ADone) {
    Calls.push_back("view header");
    ADone = true;
  }
  // The flag is left unnamed here and in the group and indicator handlers: they record the call
  // and leave the result as it was.
  void ColumnFooter(TcxGridTableView*, TcxCanvas*, TcxGridColumnHeaderViewInfo*, bool&) { Calls.push_back("column footer"); }
  void Cell(TcxCustomGridTableView*, TcxCanvas*, TcxGridTableDataCellViewInfo*, bool& ADone) {
    Calls.push_back("cell");
    ADone = true;
  }
  void Group(TcxGridTableView*, TcxCanvas*, TcxGridTableCellViewInfo*, bool&) { Calls.push_back("group"); }
  void Indicator(TcxGridTableView*, TcxCanvas*, TcxCustomGridIndicatorItemViewInfo*, bool&) { Calls.push_back("indicator"); }
};

TEST_F(TableViewSummaryTest, CustomDrawEventsFireWhereAssignedAndCopyWithTheView) {
  TDrawLog log;
  TcxGridColumn* column = View->Columns(0);
  bool done = false;
  // Null can stand for the canvas and the cell because the handlers of TDrawLog do not look at
  // them; only the routing of the events is tested.
  column->FireCustomDrawHeader(nullptr, nullptr, done);
  View->FireCustomDrawColumnHeader(nullptr, nullptr, done);
  View->FireCustomDrawGroupCell(nullptr, nullptr, done);
  View->FireCustomDrawIndicatorCell(nullptr, nullptr, done);
  View->DoCustomDrawCell(nullptr, nullptr, done);
  column->DoCustomDrawCell(nullptr, nullptr, done);
  EXPECT_FALSE(done) << "nothing assigned: nothing done";

  // The column's and the view's header events have the same type, yet each Fire call has to reach
  // its own handler alone: the list shows "column header" once and "view header" once.
  column->OnCustomDrawHeader = TcxGridColumnCustomDrawHeaderEvent(&log, &TDrawLog::ColumnHeader);
  column->OnCustomDrawFooterCell = TcxGridColumnCustomDrawHeaderEvent(&log, &TDrawLog::ColumnFooter);
  View->OnCustomDrawColumnHeader = TcxGridColumnCustomDrawHeaderEvent(&log, &TDrawLog::ViewHeader);
  View->OnCustomDrawGroupCell = TcxGridTableCellCustomDrawEvent(&log, &TDrawLog::Group);
  View->OnCustomDrawIndicatorCell = TcxGridIndicatorCellCustomDrawEvent(&log, &TDrawLog::Indicator);
  View->SetOnCustomDrawCell(TcxGridTableDataCellCustomDrawEvent(&log, &TDrawLog::Cell));
  column->FireCustomDrawHeader(nullptr, nullptr, done);
  column->FireCustomDrawFooterCell(nullptr, nullptr, done);
  View->FireCustomDrawColumnHeader(nullptr, nullptr, done);
  View->FireCustomDrawGroupCell(nullptr, nullptr, done);
  View->FireCustomDrawIndicatorCell(nullptr, nullptr, done);
  View->DoCustomDrawCell(nullptr, nullptr, done);
  // The flag is passed through all six calls without being reset. The view header handler sets it,
  // the group and indicator handlers leave it alone, and the cell handler sets it again.
  EXPECT_TRUE(done);
  EXPECT_EQ(log.Calls, (std::vector<String>{"column header", "column footer", "view header", "group", "indicator", "cell"}));

  // A clone of the view and a copy of the column take the handlers.
  std::unique_ptr<TcxGridTableView, FreeDeleter> clone(New<TcxGridTableView>(nullptr));
  // The clone starts without columns, so Columns(0) below exists only because Assign brings the
  // columns over together with their handlers.
  clone->Assign(View);
  EXPECT_TRUE(clone->OnCustomDrawGroupCell.Assigned());
  EXPECT_TRUE(clone->OnCustomDrawCell().Assigned());
  EXPECT_TRUE(clone->Columns(0)->OnCustomDrawHeader.Assigned());
}

TEST_F(TableViewSummaryTest, CellMergingComparesThroughOneSharedPropertiesObject) {
  TcxGridColumn* column = View->Columns(0);
  column->SetPropertiesClassName("TcxTextEditProperties");
  TcxCustomEditProperties* props = column->Properties();
  ASSERT_NE(props, nullptr);
  // Without a handler, two cells merge only if both their properties objects and their values
  // agree: "a" with "a" does, "a" with "b" does not, and "a" with "a" fails when one side has null
  // properties.
  EXPECT_TRUE(column->CompareValuesForCellMerging(props, Variant(String("a")), props, Variant(String("a"))));
  EXPECT_FALSE(column->CompareValuesForCellMerging(props, Variant(String("a")), props, Variant(String("b"))));
  EXPECT_FALSE(column->CompareValuesForCellMerging(props, Variant(String("a")), nullptr, Variant(String("a"))));
  struct TAllEqual : TObject {
    void Run(TcxGridColumn*, TcxCustomEditProperties*, const Variant&, TcxCustomEditProperties*, const Variant&, bool& A) {
      A = true;
    }
  } allEqual;
  // The handler has the last word: the pair "a" and "b", refused above, is now accepted because
  // the handler sets the result to true.
  column->OnCompareValuesForCellMerging = TcxGridColumnCompareValuesEvent(&allEqual, &TAllEqual::Run);
  EXPECT_TRUE(column->CompareValuesForCellMerging(props, Variant(String("a")), props, Variant(String("b"))));
}

// ---- bitmaps and style sheets -------------------------------------------------------------------------------------

TEST_F(TableViewSummaryTest, BackgroundBitmapsFallBackToTheirStyleSlots) {
  auto* bitmaps = View->GetBackgroundBitmaps();
  struct TCase {
    int32_t Bitmap;
    int32_t Slot;
  };
  // The last two rows give the bitmap index as a plain number and expect slots of
  // TcxCustomGridTableViewStyles, the styles class of the more general view.
  const TCase cases[] = {{TcxGridTableBackgroundBitmaps::bbFooter, TcxGridTableViewStyles::vsFooter},
                         {TcxGridTableBackgroundBitmaps::bbHeader, TcxGridTableViewStyles::vsHeader},
                         {TcxGridTableBackgroundBitmaps::bbGroup, TcxGridTableViewStyles::vsGroup},
                         {TcxGridTableBackgroundBitmaps::bbGroupByBox, TcxGridTableViewStyles::vsGroupByBox},
                         {TcxGridTableBackgroundBitmaps::bbIndicator, TcxGridTableViewStyles::vsIndicator},
                         {TcxGridTableBackgroundBitmaps::bbPreview, TcxGridTableViewStyles::vsPreview},
                         {1, TcxCustomGridTableViewStyles::vsContent},
                         {2, TcxCustomGridTableViewStyles::vsFilterBox}};
  for (const TCase& c : cases) EXPECT_EQ(bitmaps->GetStyleIndex(c.Bitmap), c.Slot) << c.Bitmap;

  auto* repository = New<TcxStyleRepository>(Root);
  auto* style = static_cast<TcxStyle*>(repository->CreateStyle(TcxStyle::StaticClass()));
  std::unique_ptr<TBitmap, FreeDeleter> picture(New<TBitmap>());
  // The style's picture is 5 wide and the header's own will be 2, so the width alone tells which
  // of them was chosen.
  picture->SetSize(5, 5);
  style->SetBitmap(picture.get());
  View->Styles()->SetHeader(style);
  TBitmap* effective = bitmaps->GetEffectiveBitmap(TcxGridTableBackgroundBitmaps::bbHeader);
  ASSERT_NE(effective, nullptr) << "an empty header bitmap paints with the header style's";
  EXPECT_EQ(effective->Width(), 5);
  // Once the header bitmap has a size it is no longer empty and takes precedence over the style's.
  // The pointers are compared, so an equal copy would not do.
  bitmaps->Header()->SetSize(2, 2);
  EXPECT_EQ(bitmaps->GetEffectiveBitmap(TcxGridTableBackgroundBitmaps::bbHeader), bitmaps->Header());
}

TEST_F(TableViewSummaryTest, TableStyleSheetServesOnlyTableViewStyles) {
  auto* repository = New<TcxStyleRepository>(Root);
  auto* sheet = static_cast<TcxGridTableViewStyleSheet*>(repository->CreateStyleSheet(TcxGridTableViewStyleSheet::StaticClass()));
  ASSERT_NE(sheet->Styles(), nullptr);
  // The sheet creates its styles object itself, and that object must be of the table view's styles
  // class or a descendant of it.
  EXPECT_TRUE(sheet->Styles()->InheritsFrom(TcxGridTableViewStyles::StaticClass()));
  View->Styles()->SetStyleSheet(sheet);
  EXPECT_EQ(View->Styles()->StyleSheet(), sheet);
  // Reading a form finds classes by name, so the sheet's class has to be registered under this
  // one.
  EXPECT_NE(GetClass("TcxGridTableViewStyleSheet"), nullptr) << "forms can name it";
}

}  // namespace
}  // namespace grid_test

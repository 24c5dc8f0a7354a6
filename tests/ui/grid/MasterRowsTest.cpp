// Master rows over two in-memory datasets: the expand button column, expanding by mouse and keys, the
// details site with the detail view of the master record and its frame; group rows by the numeric pad.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "Artifacts.h"
#include "GridTestSupport.h"
#include "memdata/dxmdaset.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridDBTableView.h"
#include "ui/grid/cxGridMasterDataRow.h"
#include "ui/grid/cxGridTableDragAndDrop.h"
#include "ui/grid/cxGridTableView.h"
#include "ui/grid/cxGridTableViewInfo.h"
#include "ui/grid/cxStyles.h"

namespace grid_test {
namespace {

class MasterRowsTest : public GridTest {
protected:
  void SetUp() override {
    GridTest::SetUp();
    Masters = NewData({{"ID", 0}, {"NAME", 20}});
    for (int i = 1; i <= 4; ++i) Append(Masters, {std::to_string(i), "master" + std::to_string(i)});
    Details = NewData({{"ID", 0}, {"MID", 0}, {"TXT", 20}});
    // Ordered by the master key: master 1 has three details, master 2 one, master 3 none, master 4 two.
    int id = 1;
    for (int mid : {1, 1, 1, 2, 4, 4}) {
      Append(Details, {std::to_string(id), std::to_string(mid), "d" + std::to_string(mid) + "." + std::to_string(id)});
      ++id;
    }
    Grid = MakeGrid(420, 400);
    Master = NewView(Masters, {"ID", "NAME"});
    Master->DataController()->SetKeyFieldNames("ID");
    Top = AddLevel(Grid, Master);
    Detail = NewView(Details, {"ID", "TXT"});
    Detail->DataController()->SetKeyFieldNames("ID");
    Detail->DataController()->SetMasterKeyFieldNames("ID");
    Detail->DataController()->SetDetailKeyFieldNames("MID");
    Child = AddLevel(Top, Detail);
    Child->SetCaption("Details");
    Idle();
    // Linking the detail level synchronises with the detail dataset's current record (master 4 opens):
    // the tests start from closed rows.
    Master->DataController()->CollapseDetails();
    Idle();
  }

  TdxMemData* NewData(std::vector<std::pair<const char*, int>> AFields) {
    auto* data = New<TdxMemData>(Form);
    for (auto [name, size] : AFields) {
      TField* f = size ? static_cast<TField*>(New<TStringField>(data)) : static_cast<TField*>(New<TIntegerField>(data));
      f->SetFieldName(name);
      if (size) f->SetSize(size);
      f->SetDataSet(data);
    }
    data->Open();
    return data;
  }
  // Values for the fields after the record-number field, in field order.
  static void Append(TdxMemData* AData, std::vector<std::string> AValues) {
    AData->Append();
    const int32_t first = AData->Fields()->Count() - static_cast<int32_t>(AValues.size());
    for (size_t i = 0; i < AValues.size(); ++i) AData->Fields()->Fields(first + static_cast<int32_t>(i))->SetAsString(AValues[i]);
    AData->Post();
  }
  TcxGridDBTableView* NewView(TdxMemData* AData, std::vector<const char*> AFields) {
    auto* source = New<TDataSource>(Form);
    source->SetDataSet(AData);
    auto* view = New<TcxGridDBTableView>(Form);
    view->SetParentComponent(Grid);
    for (const char* name : AFields) view->CreateColumn()->DataBinding()->SetFieldName(name);
    view->DataController()->SetDataSource(source);
    return view;
  }

  TcxGridTableViewInfo* Info() { return static_cast<TcxGridTableViewInfo*>(Master->ViewInfo()); }
  TcxGridMasterDataRowViewInfo* Row(int32_t AIndex) {
    return dynamic_cast<TcxGridMasterDataRowViewInfo*>(Info()->RowsViewInfo()->Items(AIndex));
  }
  TcxGridMasterDataRow* Record(int32_t AIndex) {
    return dynamic_cast<TcxGridMasterDataRow*>(Master->ViewData()->GetRecord(AIndex));
  }
  // The detail view of master row AIndex (nil while it has none).
  TcxGridDBTableView* DetailOf(int32_t AIndex) {
    return dynamic_cast<TcxGridDBTableView*>(Record(AIndex)->ActiveDetailGridView());
  }
  POINT Screen(TWinControl* AControl, POINT P) { return AControl->ClientToScreen(P); }
  void ClickAt(TWinControl* AControl, POINT P) {
    const POINT s = Screen(AControl, P);
    headless::Click(s.x, s.y);
    Idle();
  }
  static POINT Center(const RECT& R) { return POINT{(R.left + R.right) / 2, (R.top + R.bottom) / 2}; }
  static int32_t Height(const RECT& R) { return R.bottom - R.top; }
  uint32_t Pixel(int32_t X, int32_t Y) {
    UpdateWindow(Master->Site()->Handle());
    Idle();
    return headless::Pixel(Master->Site()->Handle(), X, Y);
  }

  TdxMemData* Masters = nullptr;
  TdxMemData* Details = nullptr;
  TcxGrid* Grid = nullptr;
  TcxGridDBTableView* Master = nullptr;
  TcxGridDBTableView* Detail = nullptr;
  TcxGridLevel* Top = nullptr;
  TcxGridLevel* Child = nullptr;
};

TEST_F(MasterRowsTest, ACollapsedMasterRowIsADataRowWithAnExpandButtonColumn) {
  ASSERT_EQ(Master->ViewData()->RecordCount(), 4);
  TcxGridMasterDataRowViewInfo* row = Row(0);
  ASSERT_NE(row, nullptr) << "rows of a master view are master rows";
  const int32_t indent = Info()->LevelIndent();
  const RECT button = row->ExpandButtonCellViewInfo()->Bounds();
  EXPECT_EQ(button.left, row->Bounds().left);
  EXPECT_EQ(button.right - button.left, indent);
  EXPECT_EQ(Height(button), row->DataHeight());
  EXPECT_EQ(row->Cells(0)->Bounds().left, button.right) << "the first cell starts right of the button column";
  EXPECT_EQ(Height(row->Bounds()), Info()->RowsViewInfo()->DataRowHeight()) << "no details while collapsed";
  // Master 3 has no details: without ExpandButtonsForEmptyDetails it has no button.
  EXPECT_TRUE(Record(0)->GetExpandable());
  Master->OptionsView()->SetExpandButtonsForEmptyDetails(false);
  Idle();
  EXPECT_TRUE(Record(0)->GetExpandable());
  EXPECT_FALSE(Record(2)->GetExpandable());
  EXPECT_EQ(Info()->GetHitTest(Center(Row(2)->ExpandButtonCellViewInfo()->Bounds()))->GetHitTestCode(), htRecord);
  EXPECT_EQ(Info()->GetHitTest(Center(Row(0)->ExpandButtonRect()))->GetHitTestCode(), htExpandButton);
}

// The horizontal extent of what is drawn over a cell's background (its content, less a pixel all round).
struct MasterCellInk {
  int32_t Left = INT32_MAX, Right = INT32_MIN;
  bool Empty() const { return Right < Left; }
};
MasterCellInk MasterCellInkOf(HWND AWindow, TcxCustomGridCellViewInfo* ACell) {
  RECT r = ACell->ContentBounds();
  InflateRect(&r, -1, -1);
  const uint32_t paper = headless::Pixel(AWindow, r.left, r.top);
  MasterCellInk span;
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x)
      if (headless::Pixel(AWindow, x, y) != paper) {
        span.Left = std::min(span.Left, x);
        span.Right = std::max(span.Right, x);
      }
  return span;
}

TEST_F(MasterRowsTest, TextsStartAtTheLeftAndNumbersEndAtTheRightInMasterAndDetailRows) {
  ClickAt(Master->Site(), Center(Row(0)->ExpandButtonRect()));
  TcxGridDBTableView* detail = DetailOf(0);
  ASSERT_NE(detail, nullptr);
  UpdateWindow(Master->Site()->Handle());
  UpdateWindow(detail->Site()->Handle());
  Idle();
  // The ID field is an integer field (right-aligned by default), the texts are string fields: each column
  // keeps its own alignment although the two share the default editor of their field type.
  auto check = [](HWND AWindow, TcxGridDataRowViewInfo* ARow, const char* AWhat) {
    SCOPED_TRACE(AWhat);
    ASSERT_NE(ARow, nullptr);
    TcxGridDataCellViewInfo* number = ARow->Cells(0);
    TcxGridDataCellViewInfo* text = ARow->Cells(1);
    const MasterCellInk n = MasterCellInkOf(AWindow, number), t = MasterCellInkOf(AWindow, text);
    ASSERT_FALSE(n.Empty());
    ASSERT_FALSE(t.Empty()) << "the text is drawn";
    const RECT nc = number->ContentBounds(), tc = text->ContentBounds();
    EXPECT_GE(n.Right, nc.right - 5) << "the number ends at the right";
    EXPECT_GT(n.Left, (nc.left + nc.right) / 2);
    EXPECT_LE(t.Left, tc.left + 5) << "the text starts at the left";
    EXPECT_LT(t.Right, (tc.left + tc.right) / 2 + 20);
  };
  check(Master->Site()->Handle(), Row(1), "master row");
  check(Master->Site()->Handle(), Row(3), "last master row");
  // A row laid out again on its own (its cells are not made anew) keeps them so.
  Row(1)->Recalculate();
  InvalidateRect(Master->Site()->Handle(), &Row(1)->Bounds(), FALSE);
  UpdateWindow(Master->Site()->Handle());
  Idle();
  check(Master->Site()->Handle(), Row(1), "master row laid out again");
  auto* detailInfo = static_cast<TcxGridTableViewInfo*>(detail->ViewInfo());
  check(detail->Site()->Handle(), detailInfo->RowsViewInfo()->DataRows(1), "detail row");
  check(detail->Site()->Handle(), detailInfo->RowsViewInfo()->DataRows(2), "last detail row");
}

TEST_F(MasterRowsTest, ClickingTheExpandButtonShowsTheDetailViewOfThatMasterInAFramedSite) {
  const int32_t rowHeight = Height(Row(1)->Bounds());
  ClickAt(Master->Site(), Center(Row(0)->ExpandButtonRect()));
  ASSERT_TRUE(Record(0)->GetExpanded());
  for (int32_t i = 1; i < 4; ++i) EXPECT_FALSE(Record(i)->GetExpanded()) << i;
  TcxGridDBTableView* detail = DetailOf(0);
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->PatternGridView(), Detail);
  EXPECT_EQ(detail->DataController()->GetRowCount(), 3) << "the details of master 1 only";
  TcxGridMasterDataRowViewInfo* row = Row(0);
  TcxGridDetailsSiteViewInfo* site = row->DetailsSiteViewInfo();
  const RECT siteBounds = site->Bounds();
  // The site lies right of the button column under the cells and takes the rows' width less that column.
  EXPECT_EQ(siteBounds.left, row->ExpandButtonCellViewInfo()->Bounds().right);
  EXPECT_EQ(siteBounds.top, row->Bounds().top + row->DataHeight());
  EXPECT_EQ(row->DataHeight(), rowHeight);
  const RECT client = Info()->RowsClientBounds();
  EXPECT_EQ(siteBounds.right, client.right);
  EXPECT_EQ(Height(row->Bounds()), rowHeight + Height(siteBounds));
  EXPECT_EQ(Row(1)->Bounds().top, row->Bounds().bottom) << "the next row moves down under the details";
  // The detail's window is a child of the master's site, inside the one-pixel frame.
  ASSERT_EQ(detail->Site()->Parent(), Master->Site());
  EXPECT_TRUE(detail->Site()->Visible());
  EXPECT_EQ(Child->Options()->DetailFrameWidth(), 1);
  const RECT inner = detail->Site()->BoundsRect();
  EXPECT_EQ(inner.left, siteBounds.left + 1);
  EXPECT_EQ(inner.top, siteBounds.top + 1);
  EXPECT_EQ(inner.right, siteBounds.right - 1);
  EXPECT_EQ(inner.bottom, siteBounds.bottom - 1);
  // The detail fits: its header and three rows, no more.
  auto* detailInfo = static_cast<TcxGridTableViewInfo*>(detail->ViewInfo());
  EXPECT_TRUE(site->FullyVisible());
  EXPECT_EQ(detailInfo->RowsViewInfo()->VisibleCount(), 3);
  EXPECT_EQ(Rgb(Child->Options()->GetDetailFrameColor()), Pixel(siteBounds.left, siteBounds.top + 5))
      << "the frame's left edge";
  EXPECT_TRUE(headless::SavePng(Grid->Handle(), ArtifactPath("master-row-expanded.png").c_str()));

  // A second click collapses the row: the detail's window leaves and the row is a data row again.
  ClickAt(Master->Site(), Center(Row(0)->ExpandButtonRect()));
  EXPECT_FALSE(Record(0)->GetExpanded());
  EXPECT_EQ(detail->Site()->Parent(), nullptr);
  EXPECT_EQ(Height(Row(0)->Bounds()), rowHeight);
}

// An empty detail (master 3 has none) shows the focus frame inside its rows area only while it is the
// grid's focused view: not while the focus is on its master.
TEST_F(MasterRowsTest, AnEmptyDetailFramesItsRowsOnlyWhileItHasTheFocus) {
  ClickAt(Master->Site(), Center(Row(2)->ExpandButtonRect()));
  ASSERT_TRUE(Record(2)->GetExpanded());
  TcxGridDBTableView* detail = DetailOf(2);
  ASSERT_NE(detail, nullptr);
  auto* detailInfo = static_cast<TcxGridTableViewInfo*>(detail->ViewInfo());
  ASSERT_TRUE(detailInfo->IsRecordsAreaEmpty());
  // The pixels of the frame's top edge that differ from the detail's background.
  auto dots = [&] {
    HWND site = detail->Site()->Handle();
    UpdateWindow(Master->Site()->Handle());
    UpdateWindow(site);
    Idle();
    const RECT area = detailInfo->RowsClientBounds();
    const uint32_t background = Rgb(detail->LookAndFeelPainter()->DefaultContentColor());
    int n = 0;
    for (int32_t x = area.left + 1; x < area.right - 1; ++x) n += headless::Pixel(site, x, area.top + 1) != background;
    return n;
  };
  const RECT area = detailInfo->RowsClientBounds();
  const int32_t width = area.right - area.left - 2;
  ASSERT_TRUE(Grid->HasFocus());
  ASSERT_TRUE(Master->Focused());
  EXPECT_EQ(dots(), 0) << "the master has the focus";
  detail->SetFocused(true);
  Idle();
  ASSERT_TRUE(detail->Focused());
  EXPECT_GE(dots(), width / 2 - 1) << "the detail has the focus";
  Master->SetFocused(true);
  Idle();
  EXPECT_EQ(dots(), 0) << "back on the master";
}

TEST_F(MasterRowsTest, AStyleEventSetOnTheDetailLevelsViewReachesTheDetailsAlreadyOpen) {
  Record(0)->SetExpanded(true);
  Idle();
  TcxGridDBTableView* open = DetailOf(0);
  ASSERT_NE(open, nullptr);
  ASSERT_NE(open, Detail) << "the open detail is a clone of the level's view";
  auto* yellow = static_cast<TcxStyle*>(New<TcxStyleRepository>(Form)->CreateStyle(TcxStyle::StaticClass()));
  yellow->SetColor(clYellow);
  std::vector<TcxGridTableView*> asked;
  const TcxGridGetHeaderStyleEvent handler([&](TcxGridTableView* AView, TcxGridColumn*, TcxStyle*& AStyle) {
    asked.push_back(AView);
    AStyle = yellow;
  });
  Detail->Styles()->SetOnGetHeaderStyle(handler);
  Idle();
  EXPECT_TRUE(open->Styles()->OnGetHeaderStyle() == handler);
  // The open detail's headers take the handler's style (the change is of kind property: the picture
  // follows at the detail's next layout).
  TcxViewParamsRec params;
  open->Columns(0)->Styles()->ResolveHeaderParams(params);
  EXPECT_EQ(params.Color, clYellow);
  EXPECT_NE(std::find(asked.begin(), asked.end(), open), asked.end()) << "asked for the open detail";
  open->InvalidateLayout(true);
  Idle();
  UpdateWindow(open->Site()->Handle());
  Idle();
  auto* info = static_cast<TcxGridTableViewInfo*>(open->ViewInfo());
  ASSERT_GT(info->HeaderViewInfo()->Count(), 0);
  const RECT header = info->HeaderViewInfo()->Items(0)->Bounds();
  int32_t yellowPixels = 0;
  for (int32_t y = header.top; y < header.bottom; ++y)
    for (int32_t x = header.left; x < header.right; ++x)
      yellowPixels += headless::Pixel(open->Site()->Handle(), x, y) == Rgb(clYellow);
  EXPECT_GT(yellowPixels, (header.right - header.left) * (header.bottom - header.top) / 2);
  // Taken off the level's view, it goes from the open detail too.
  Detail->Styles()->SetOnGetHeaderStyle(TcxGridGetHeaderStyleEvent());
  Idle();
  EXPECT_FALSE(open->Styles()->OnGetHeaderStyle().Assigned());
}

TEST_F(MasterRowsTest, AMasterViewNeverMovesItsPictureOnAScrollButLaysItselfOutAgain) {
  // Low enough that the rows and the open detail do not all fit.
  Grid->SetBounds(Grid->Left(), Grid->Top(), Grid->Width(), 120);
  ASSERT_TRUE(Record(1)->GetExpandable());
  Record(1)->SetExpanded(true);
  Idle();
  ASSERT_NE(DetailOf(1), nullptr);
  // The details under the rows are views of their own: a scroll of the master lays it out and paints it.
  EXPECT_FALSE(Master->CanOffset(1));
  EXPECT_FALSE(Master->CanOffset(-1));
  auto* controller = static_cast<TcxCustomGridTableController*>(Master->Controller());
  controller->SetTopRecordIndex(1);
  Idle();
  ASSERT_EQ(controller->TopRecordIndex(), 1);
  TcxGridMasterDataRowViewInfo* top = Row(0);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->GridRecord(), Record(1));
  EXPECT_EQ(top->Bounds().top, Info()->RowsViewInfo()->Bounds().top);
  EXPECT_TRUE(top->DetailsSiteVisible());
  const RECT site = top->DetailsSiteViewInfo()->Bounds();
  EXPECT_GE(site.top, top->Bounds().top + top->DataHeight()) << "the detail under its master's cells";
  EXPECT_LE(site.bottom, top->Bounds().bottom);
  // The detail's window went along with its site, and the picture shows the frame there.
  ASSERT_NE(DetailOf(1), nullptr);
  EXPECT_EQ(DetailOf(1)->Site()->Top(), site.top + 1);
  EXPECT_EQ(Rgb(Child->Options()->GetDetailFrameColor()), Pixel(site.left, site.top + 5)) << "the frame's left edge";
  // Without a visible child level the view is no master, and its picture may move again; the open
  // detail's view and every record's detail state go (nothing of them is left behind).
  ASSERT_EQ(Detail->CloneCount(), 1);
  Child->SetVisible(false);
  Idle();
  EXPECT_EQ(Detail->CloneCount(), 0) << "the detail view of the open master is freed";
  ASSERT_GT(Info()->RowsViewInfo()->Count(), 0);
  EXPECT_EQ(Height(Info()->RowsViewInfo()->Items(0)->Bounds()), Info()->RowsViewInfo()->DataRowHeight())
      << "no details under the row";
  controller->SetTopRecordIndex(0);
  Idle();
  EXPECT_EQ(controller->TopRecordIndex(), 0);
  EXPECT_TRUE(Master->CanOffset(1));
}

TEST_F(MasterRowsTest, PlusAndMinusOnTheFocusedMasterRowOpenAndCloseItsDetails) {
  Master->SetFocused(true);
  Master->Site()->SetFocus();
  Record(3)->Focus();
  Idle();
  headless::KeyPress(VK_ADD);
  Idle();
  ASSERT_TRUE(Record(3)->GetExpanded());
  ASSERT_NE(DetailOf(3), nullptr);
  EXPECT_EQ(DetailOf(3)->DataController()->GetRowCount(), 2);
  EXPECT_EQ(Master->Controller()->FocusedRecordIndex(), 3) << "the key is consumed";
  headless::KeyPress(VK_SUBTRACT);
  Idle();
  EXPECT_FALSE(Record(3)->GetExpanded());
}

TEST_F(MasterRowsTest, TwoExpandedMastersEachShowTheirOwnDetailsStackedDownTheRows) {
  Record(0)->Expand(false);
  Record(1)->Expand(false);
  Idle();
  TcxGridDBTableView* first = DetailOf(0);
  TcxGridDBTableView* second = DetailOf(1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->DataController()->GetRowCount(), 3);
  EXPECT_EQ(second->DataController()->GetRowCount(), 1);
  EXPECT_LT(Height(Row(1)->DetailsSiteViewInfo()->Bounds()), Height(Row(0)->DetailsSiteViewInfo()->Bounds()))
      << "one detail row takes less height than three";
  EXPECT_EQ(second->Site()->Top(), Row(1)->DetailsSiteViewInfo()->Bounds().top + 1);
  EXPECT_GT(second->Site()->Top(), first->Site()->BoundsRect().bottom);
}

// ---- the tab strip of a master row's details site ------------------------------------------------------------

class MasterRowTabsTest : public MasterRowsTest {
protected:
  void SetUp() override {
    MasterRowsTest::SetUp();
    Notes = NewData({{"ID", 0}, {"MID", 0}, {"NOTE", 20}});
    Append(Notes, {"1", "1", "first note"});
    Append(Notes, {"2", "2", "second note"});
    NotesView = NewView(Notes, {"NOTE"});
    NotesView->DataController()->SetKeyFieldNames("ID");
    NotesView->DataController()->SetMasterKeyFieldNames("ID");
    NotesView->DataController()->SetDetailKeyFieldNames("MID");
    NotesLevel = AddLevel(Top, NotesView);
    NotesLevel->SetCaption("Notes with a longer caption");
    Top->Options()->SetDetailTabsPosition(dtpTop);
    Idle();
    Master->DataController()->CollapseDetails();
    Idle();
  }
  TdxMemData* Notes = nullptr;
  TcxGridDBTableView* NotesView = nullptr;
  TcxGridLevel* NotesLevel = nullptr;
};

TEST_F(MasterRowTabsTest, TopTabsSitAboveTheDetailAndAClickOnAnotherTabShowsItsLevel) {
  Record(0)->Expand(false);
  Idle();
  TcxGridDetailsSiteViewInfo* site = Row(0)->DetailsSiteViewInfo();
  TcxCustomGridDetailsSiteTabsViewInfo* tabs = site->TabsViewInfo();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->Count(), 2);
  EXPECT_FALSE(tabs->IsVertical());
  TcxCustomGridDetailsSiteTabViewInfo* first = tabs->Tabs(0);
  TcxCustomGridDetailsSiteTabViewInfo* second = tabs->Tabs(1);
  EXPECT_TRUE(first->IsActive());
  EXPECT_EQ(first->Text(), String("Details"));
  // The strip: the taller tab + 5 + the active tab offset 2; the tabs start 2 px in, the active one at the
  // strip's edge (less its frame), the inactive one 2 px lower and 2 px shorter.
  const int32_t frame = first->GetBorderWidth(bLeft);
  EXPECT_EQ(tabs->Height(), std::max(first->CalculateHeight(), second->CalculateHeight()) + 5 + 2);
  EXPECT_EQ(tabs->Bounds().top, site->Bounds().top);
  EXPECT_EQ(first->Bounds().left, site->Bounds().left + 2 - frame);
  EXPECT_EQ(first->Bounds().top, site->Bounds().top + 2);
  EXPECT_EQ(second->Bounds().left, first->Bounds().right);
  EXPECT_EQ(second->Bounds().top, first->Bounds().top + 2);
  EXPECT_EQ(Height(second->Bounds()), Height(first->Bounds()) - 2);
  EXPECT_GT(second->Bounds().right - second->Bounds().left, first->Bounds().right - first->Bounds().left)
      << "the longer caption makes the wider tab";
  // The detail view lies under the strip inside the frame.
  TcxGridDBTableView* detail = DetailOf(0);
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->Site()->Top(), tabs->Bounds().bottom + 1);
  EXPECT_TRUE(headless::SavePng(Grid->Handle(), ArtifactPath("master-row-tabs.png").c_str()));

  // A click on the second tab shows the notes of master 1 instead.
  ClickAt(Master->Site(), Center(second->Bounds()));
  EXPECT_EQ(Record(0)->ActiveDetailIndex(), 1);
  TcxGridDBTableView* notes = DetailOf(0);
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->PatternGridView(), NotesView);
  EXPECT_EQ(notes->DataController()->GetRowCount(), 1);
  EXPECT_EQ(notes->Site()->Parent(), Master->Site());
  EXPECT_EQ(detail->Site()->Parent(), nullptr) << "the details of the other level leave";
  EXPECT_TRUE(Row(0)->DetailsSiteViewInfo()->TabsViewInfo()->Tabs(1)->IsActive());
  EXPECT_TRUE(headless::SavePng(Grid->Handle(), ArtifactPath("master-row-tabs-second.png").c_str()));
}

TEST_F(MasterRowTabsTest, LeftTabsMakeAColumnAsWideAsTheWidestCaptionAndKeepTheSiteAsTallAsTheTabs) {
  Top->Options()->SetDetailTabsPosition(dtpLeft);
  Idle();
  Record(2)->Expand(false);  // master 3 has no details: an empty detail view
  Idle();
  TcxGridDetailsSiteViewInfo* site = Row(2)->DetailsSiteViewInfo();
  TcxCustomGridDetailsSiteTabsViewInfo* tabs = site->TabsViewInfo();
  ASSERT_NE(tabs, nullptr);
  EXPECT_TRUE(tabs->IsVertical());
  const int32_t widest = std::max(tabs->Tabs(0)->CalculateWidth(), tabs->Tabs(1)->CalculateWidth());
  EXPECT_EQ(tabs->Width(), widest + 5 + 3);
  EXPECT_EQ(tabs->Width(), tabs->Tabs(1)->TextWidth() + 4 + 10 + 2 * tabs->Tabs(1)->GetBorderWidth(bLeft) + 5 + 3);
  EXPECT_GE(Height(site->Bounds()), tabs->Height());
  TcxGridDBTableView* detail = DetailOf(2);
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->Site()->Left(), tabs->Bounds().right + 1);
  EXPECT_TRUE(headless::SavePng(Grid->Handle(), ArtifactPath("master-row-left-tabs.png").c_str()));
}

// The numeric pad's * (with Ctrl or without) on a master row expands its details and every row in them: in the
// detail of each tab, not only in the one the row shows, so that another tab opens expanded as well.
TEST_F(MasterRowTabsTest, StarExpandsTheRowsOfTheDetailsOfEveryTab) {
  Detail->CreateColumn()->DataBinding()->SetFieldName("MID");
  Detail->Columns(2)->SetGroupIndex(0);
  NotesView->Columns(0)->SetGroupIndex(0);
  Idle();
  struct Case {
    int32_t Row;
    bool Ctrl;
    int32_t DetailRows, NoteRows;  // a group row over the master's details, over its note
  };
  for (const Case c : {Case{0, false, 4, 2}, Case{1, true, 2, 2}}) {
    SCOPED_TRACE(std::string(c.Ctrl ? "Ctrl+*" : "*") + " on master " + std::to_string(c.Row + 1));
    Master->SetFocused(true);
    Master->Site()->SetFocus();
    Record(c.Row)->Focus();
    Idle();
    ASSERT_FALSE(Record(c.Row)->GetExpanded());
    if (c.Ctrl) headless::KeyDown(VK_CONTROL);
    headless::KeyPress(VK_MULTIPLY);
    if (c.Ctrl) headless::KeyUp(VK_CONTROL);
    Idle();
    ASSERT_TRUE(Record(c.Row)->GetExpanded());
    EXPECT_EQ(Master->Controller()->FocusedRecordIndex(), c.Row) << "the key is consumed";
    // The tab shown: its group row is open.
    auto* details = dynamic_cast<TcxGridDBTableView*>(Record(c.Row)->DetailGridViews(0));
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->ViewData()->RecordCount(), c.DetailRows) << "the details' group row stays collapsed";
    // The other tab too.
    auto* notes = dynamic_cast<TcxGridDBTableView*>(Record(c.Row)->DetailGridViews(1));
    ASSERT_NE(notes, nullptr) << "the notes tab has no detail view";
    EXPECT_EQ(notes->ViewData()->RecordCount(), c.NoteRows) << "the notes' group row stays collapsed";
    // Chosen, the notes tab shows that same view, expanded.
    ClickAt(Master->Site(), Center(Row(c.Row)->DetailsSiteViewInfo()->TabsViewInfo()->Tabs(1)->Bounds()));
    ASSERT_EQ(Record(c.Row)->ActiveDetailIndex(), 1);
    EXPECT_EQ(DetailOf(c.Row), notes);
    EXPECT_EQ(notes->ViewData()->RecordCount(), c.NoteRows);
    EXPECT_TRUE(notes->ViewData()->GetRecord(0)->GetExpanded());
  }
}

// ---- the grid's own tabs ---------------------------------------------------------------------------------------

TEST_F(GridTest, RootTabsOnTopSwitchTheGridsViewsByClick) {
  TcxGrid* grid = MakeGrid(400, 300);
  TcxGridLevel* levels[2];
  TcxGridTableView* views[2];
  for (int i = 0; i < 2; ++i) {
    views[i] = New<TcxGridTableView>(Form);
    views[i]->SetParentComponent(grid);
    views[i]->CreateColumn()->SetCaption("Column");
    levels[i] = AddLevel(grid, views[i]);
    levels[i]->SetCaption(i == 0 ? "Projects" : "Backups");
  }
  grid->RootLevelOptions()->SetDetailTabsPosition(dtpTop);
  Idle();
  TcxCustomGridDetailsSiteViewInfo* site = grid->ViewInfo()->DetailsSiteViewInfo();
  TcxCustomGridDetailsSiteTabsViewInfo* tabs = site->TabsViewInfo();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->Count(), 2);
  EXPECT_EQ(tabs->Height(), std::max(tabs->Tabs(0)->CalculateHeight(), tabs->Tabs(1)->CalculateHeight()) + 5 + 2);
  EXPECT_EQ(grid->ActiveLevel(), levels[0]);
  // The root site has no frame: the view lies right under the strip.
  EXPECT_EQ(views[0]->Site()->Top(), tabs->Bounds().bottom);
  const RECT second = tabs->Tabs(1)->Bounds();
  const POINT p = grid->ClientToScreen(POINT{(second.left + second.right) / 2, (second.top + second.bottom) / 2});
  headless::Click(p.x, p.y);
  Idle();
  EXPECT_EQ(grid->ActiveLevel(), levels[1]);
  EXPECT_EQ(grid->ActiveView(), views[1]);
  EXPECT_TRUE(grid->ViewInfo()->DetailsSiteViewInfo()->TabsViewInfo()->Tabs(1)->IsActive());
  EXPECT_TRUE(headless::SavePng(grid->Handle(), ArtifactPath("grid-root-tabs.png").c_str()));
}

// ---- group rows by the numeric pad ---------------------------------------------------------------------------

class GroupRowKeysTest : public GridTest {
protected:
  void SetUp() override {
    GridTest::SetUp();
    Grid = MakeGrid(400, 300);
    View = New<TcxGridTableView>(Form);
    View->SetParentComponent(Grid);
    for (const char* caption : {"Name", "City", "Kind"}) View->CreateColumn()->SetCaption(caption);
    AddLevel(Grid, View);
    static const char* const kCities[] = {"Oslo", "Riga"};
    TcxCustomDataController* dc = View->DataController();
    dc->SetRecordCount(8);
    for (int32_t r = 0; r < 8; ++r) {
      dc->SetValue(r, 0, String("name") + std::to_string(r));
      dc->SetValue(r, 1, String(kCities[r % 2]));
      dc->SetValue(r, 2, String(r < 4 ? "a" : "b"));
    }
    View->Columns(1)->SetGroupIndex(0);
    View->Columns(2)->SetGroupIndex(1);
    View->SetFocused(true);
    View->Site()->SetFocus();
    Idle();
  }
  TcxCustomGridRecord* Record(int32_t AIndex) { return View->ViewData()->GetRecord(AIndex); }
  void Press(int AKey) {
    headless::KeyPress(AKey);
    Idle();
  }
  TcxGrid* Grid = nullptr;
  TcxGridTableView* View = nullptr;
};

TEST_F(GroupRowKeysTest, NumpadPlusMinusAndStarExpandCollapseAndExpandAllLevels) {
  ASSERT_EQ(View->ViewData()->RecordCount(), 2) << "two collapsed city groups";
  Record(0)->Focus();
  Idle();
  Press(VK_ADD);
  ASSERT_TRUE(Record(0)->GetExpanded());
  EXPECT_EQ(View->ViewData()->RecordCount(), 4) << "Oslo's two kind groups, still collapsed";
  EXPECT_FALSE(Record(1)->GetExpanded());
  Press(VK_SUBTRACT);
  EXPECT_FALSE(Record(0)->GetExpanded());
  EXPECT_EQ(View->ViewData()->RecordCount(), 2);
  Press(VK_MULTIPLY);
  EXPECT_TRUE(Record(0)->GetExpanded());
  EXPECT_TRUE(Record(1)->GetExpanded()) << "* opens the inner groups too";
  EXPECT_EQ(View->ViewData()->RecordCount(), 8) << "Oslo, a, 2 rows, b, 2 rows, Riga";
  EXPECT_EQ(View->Controller()->FocusedRecordIndex(), 0) << "the keys do not move the focus";
}

// ---- sizing a row by its edge in the indicator -----------------------------------------------------------------

TEST_F(GroupRowKeysTest, DraggingARowsEdgeInTheIndicatorSetsTheDataRowHeightNeverBelowTheMinimum) {
  for (int32_t i = 1; i < 3; ++i) View->Columns(i)->SetGroupIndex(-1);
  View->OptionsView()->SetIndicator(true);
  Idle();
  auto* info = static_cast<TcxGridTableViewInfo*>(View->ViewInfo());
  TcxGridDataRowViewInfo* row = info->RowsViewInfo()->DataRows(1);
  ASSERT_NE(row, nullptr);
  const RECT indicator = row->IndicatorItem()->Bounds();
  const int32_t x = (indicator.left + indicator.right) / 2;
  const int32_t edge = row->Bounds().bottom;
  auto code = [&](int32_t y) { return info->GetHitTest(POINT{x, y})->GetHitTestCode(); };
  EXPECT_NE(code(edge - 3), htRowSizingEdge) << "sizing needs DataRowSizing";
  View->OptionsCustomize()->SetDataRowSizing(true);
  Idle();
  row = info->RowsViewInfo()->DataRows(1);
  const int32_t height = row->GetHeight();
  const int32_t cells = row->CellsAreaBounds().bottom - row->CellsAreaBounds().top;
  // The band runs from 4 pixels above to 4 pixels below the row's bottom line.
  EXPECT_EQ(code(edge - 5), htRowIndicator);
  EXPECT_EQ(code(edge - 4), htRowSizingEdge);
  EXPECT_EQ(code(edge + 3), htRowSizingEdge);
  EXPECT_EQ(code(edge + 4), htRowIndicator);
  const struct {
    int32_t Dy;
    int32_t Height;
  } kCases[] = {{12, height + 12}, {-200, height}};  // the default is the rows' minimum
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Dy);
    Advance(1000);
    row = info->RowsViewInfo()->DataRows(1);
    const int32_t bottom = row->Bounds().bottom;
    MoveTo(View->Site(), x, bottom - 1);
    headless::MouseDown(VK_LBUTTON);
    Idle();
    MoveTo(View->Site(), x, bottom - 1 + c.Dy);
    auto* sizing = dynamic_cast<TcxGridRowSizingObject*>(View->Site()->DragAndDropObject());
    ASSERT_NE(sizing, nullptr);
    EXPECT_EQ(sizing->GetCurrentSize(), c.Height);
    EXPECT_EQ(Screen->Cursor(), crcxGridVertSize);
    const RECT mark = sizing->GetVertSizingMarkBounds();
    EXPECT_EQ(mark.bottom, row->Bounds().top + c.Height);
    EXPECT_EQ(mark.bottom - mark.top, 1);
    headless::MouseUp(VK_LBUTTON);
    Idle();
    EXPECT_EQ(View->OptionsView()->DataRowHeight(), c.Height - (height - cells)) << "the cells' part is stored";
    EXPECT_GE(View->OptionsView()->DataRowHeight(), 1);
    EXPECT_EQ(info->RowsViewInfo()->DataRows(1)->GetHeight(), c.Height);
  }
}

}  // namespace
}  // namespace grid_test

// Integers of a stored grid form that become positions, counts or sizes (a column's group and sort index,
// widths, heights, line counts, offsets, drop-down counts of the views, columns, levels and summaries):
// each at -2, a valid value then -1000, and INT32_MAX, then random sets of them together; the form loads,
// shows its rows grouped and sorted, lays out, paints and takes keys without harm. The stored-property
// values a layout store hands the columns (index, sort and group index, width, alignment, sort order) go
// through the same values.
#include <gtest/gtest.h>

#include "GridTestSupport.h"
#include "StoredIntegerSweep.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridDBTableView.h"
#include "ui/grid/cxGridTableView.h"

namespace grid_test {
namespace {

// Two root levels (so the detail tabs show): an unbound table view, grouped by city and sorted by size,
// with a footer, group footers, summaries of every kind of place, a preview, an indicator, the new-item
// row and the navigator; and a DB table view without a dataset.
constexpr const char* kGridForm = R"(object SweepForm: TSweepForm
  Left = 20
  Top = 20
  Width = 480
  Height = 340
  object Grid: TcxGrid
    Left = 4
    Top = 4
    Width = 440
    Height = 300
    RootLevelOptions.DetailTabsPosition = dtpTop
    object View: TcxGridTableView
      DataController.Summary.DefaultGroupSummaryItems = <
        item
          Kind = skCount
          Column = ViewSize
        end>
      DataController.Summary.FooterSummaryItems = <
        item
          Kind = skSum
          Column = ViewSize
        end>
      DataController.Summary.SummaryGroups = <
        item
          Links = <
            item
              Column = ViewName
            end>
          SummaryItems = <
            item
              Kind = skMax
              Column = ViewSize
            end>
        end>
      OptionsBehavior.IncSearch = True
      OptionsView.Footer = True
      OptionsView.GroupFooters = gfAlwaysVisible
      OptionsView.Indicator = True
      OptionsView.NewItemRow = True
      OptionsView.Navigator = True
      Preview.Column = ViewCity
      Preview.Visible = True
      object ViewName: TcxGridColumn
        Caption = 'Name'
        Width = 120
      end
      object ViewSize: TcxGridColumn
        Caption = 'Size'
        DataBinding.ValueType = 'TcxIntegerValueType'
        SortIndex = 0
        SortOrder = soAscending
        Width = 60
      end
      object ViewCity: TcxGridColumn
        Caption = 'City'
        GroupIndex = 0
      end
    end
    object DBView: TcxGridDBTableView
      object DBViewID: TcxGridDBColumn
        DataBinding.FieldName = 'ID'
      end
      object DBViewNAME: TcxGridDBColumn
        DataBinding.FieldName = 'NAME'
        SortIndex = 0
        SortOrder = soDescending
      end
    end
    object Level: TcxGridLevel
      Caption = 'Rows'
      GridView = View
    end
    object DBLevel: TcxGridLevel
      Caption = 'Table'
      GridView = DBView
    end
  end
end
)";

void FillRows(TcxGridTableView* AView) {
  TcxCustomDataController* dc = AView->DataController();
  const char* const cities[] = {"Oslo", "Riga", "Bergen"};
  dc->BeginUpdate();
  dc->SetRecordCount(9);
  for (int32_t r = 0; r < 9; ++r) {
    dc->SetValue(r, 0, Variant(String("name") + IntToStr(r)));
    dc->SetValue(r, 1, Variant((r * 7) % 11));
    dc->SetValue(r, 2, Variant(String(cities[r % 3])));
  }
  dc->EndUpdate();
}

// What the form shows when it holds rows: every group open, the focus moved by keys.
void Exercise(TComponent* AForm) {
  auto* view = dynamic_cast<TcxGridTableView*>(AForm->FindComponent("View"));
  auto* grid = dynamic_cast<TcxGrid*>(AForm->FindComponent("Grid"));
  if (!view || !grid) return;
  FillRows(view);
  view->DataController()->Groups()->FullExpand();
  headless::RunUntilIdle();
  if (grid->CanFocus()) grid->SetFocus();
  for (int vk : {VK_DOWN, VK_NEXT, VK_END, VK_RIGHT, VK_HOME}) {
    headless::KeyPress(vk);
    headless::RunUntilIdle();
  }
}

// Group and sort indexes read back as positions among the view's items (or -1).
void CheckIndexes(TComponent* AForm, const String& AWhat) {
  for (const char* name : {"View", "DBView"}) {
    auto* view = dynamic_cast<TcxGridTableView*>(AForm->FindComponent(name));
    if (!view) continue;
    for (int32_t i = 0; i < view->ColumnCount(); ++i) {
      TcxGridColumn* c = view->Columns(i);
      EXPECT_TRUE(c->GroupIndex() >= -1 && c->GroupIndex() < view->ColumnCount()) << AWhat << ": " << c->GroupIndex();
      EXPECT_TRUE(c->SortIndex() >= -1 && c->SortIndex() < view->ColumnCount()) << AWhat << ": " << c->SortIndex();
      EXPECT_GE(c->Width(), 0) << AWhat;
    }
  }
}

class GridStoredIntegersTest : public GridTest {};

TEST_F(GridStoredIntegersTest, ExtremeValuesOfEveryObjectOfAGridForm) {
  intsweep::TRunner run;
  run.Text = kGridForm;
  run.Idle = [] { Idle(); };
  run.Exercise = &Exercise;
  run.Check = &CheckIndexes;
  run.Run();
  // The sweep reached the columns' positions and the views' sizes.
  EXPECT_TRUE(run.Tried("ViewCity", "GroupIndex"));
  EXPECT_TRUE(run.Tried("ViewSize", "SortIndex"));
  EXPECT_TRUE(run.Tried("ViewName", "Width"));
  EXPECT_TRUE(run.Tried("View", "OptionsView.IndicatorWidth"));
  EXPECT_TRUE(run.Tried("View", "Preview.MaxLineCount"));
  EXPECT_TRUE(run.Tried("Level", "MaxDetailHeight"));
}

// The case the faults came from: positions recorded while the items load, outside the item range.
TEST_F(GridStoredIntegersTest, GroupAndSortIndexesOutsideTheItemsWhileLoading) {
  TcxGrid* grid = MakeGrid(400, 300);
  auto* view = New<TcxGridTableView>(Form);
  view->SetParentComponent(grid);
  for (int i = 0; i < 3; ++i) view->CreateColumn();
  view->Columns(1)->DataBinding()->SetValueType("TcxIntegerValueType");
  AddLevel(grid, view);
  FillRows(view);
  struct Case {
    std::vector<int32_t> Group, Sort;  // per column, written in column order while loading
    std::vector<int32_t> Grouped;      // the grouped columns afterwards, in grouping order
    std::vector<int32_t> Sorted;       // the sorted columns that are not grouped, in sorting order
  };
  const int32_t kMax = std::numeric_limits<int32_t>::max();
  const Case cases[] = {
      {{-2, -1, -1}, {-1, -1, -1}, {}, {}},
      {{-1000, -1, 0}, {-1, -1, -1}, {2}, {}},
      {{kMax, -1, -1}, {-1, kMax, -1}, {0}, {1}},
      {{kMax, -1, 0}, {-1, -1, -1}, {2, 0}, {}},
      {{1, 0, -1}, {-1, -1, -1}, {1, 0}, {}},
      {{-1, -1, -1}, {kMax - 1, kMax, -1}, {}, {0, 1}},
      // A negative sort index is applied at once, as outside loading (to the front); the others after
      // loading, in position order, each kept inside the sorted items.
      {{-1, -1, -1}, {-1000, 5, 3}, {}, {0, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Group) + " " + ::testing::PrintToString(c.Sort));
    view->DataController()->Groups()->ClearGrouping();
    view->DataController()->ClearSorting(false);
    view->BeginItemsLoading();
    for (int32_t i = 0; i < 3; ++i) {
      if (c.Sort[static_cast<size_t>(i)] != -1) view->Columns(i)->SetSortOrder(soAscending);
      view->Columns(i)->SetGroupIndex(c.Group[static_cast<size_t>(i)]);
      view->Columns(i)->SetSortIndex(c.Sort[static_cast<size_t>(i)]);
    }
    view->EndItemsLoading();
    Idle();
    std::vector<int32_t> grouped;
    for (int32_t i = 0; i < view->GroupedColumnCount(); ++i) grouped.push_back(view->GroupedColumns(i)->Index());
    EXPECT_EQ(grouped, c.Grouped);
    std::vector<int32_t> sorted;
    TcxCustomDataController* dc = view->DataController();
    for (int32_t i = 0; i < dc->GetSortingItemCount(); ++i)
      if (view->Columns(dc->GetSortingItemIndex(i))->GroupIndex() == -1) sorted.push_back(dc->GetSortingItemIndex(i));
    EXPECT_EQ(sorted, c.Sorted);
    for (int32_t i = 0; i < 3; ++i) {
      EXPECT_LT(view->Columns(i)->GroupIndex(), 3);
      EXPECT_LT(view->Columns(i)->SortIndex(), 3);
    }
    Form->Repaint();
    Idle();
  }
}

// A layout store hands a column its stored values as variants: the same extremes, each alone and after
// a valid one, leave the column in the view's range.
TEST_F(GridStoredIntegersTest, StoredPropertyValuesOfAColumn) {
  TcxGrid* grid = MakeGrid(400, 300);
  auto* view = New<TcxGridTableView>(Form);
  view->SetParentComponent(grid);
  for (int i = 0; i < 3; ++i) view->CreateColumn()->SetSortOrder(soNone);
  view->Columns(1)->DataBinding()->SetValueType("TcxIntegerValueType");
  view->OptionsView()->SetFooter(true);
  AddLevel(grid, view);
  FillRows(view);
  const int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    const char* Name;
    int32_t Valid;
  };
  const Case names[] = {{"Index", 1}, {"SortIndex", 0}, {"GroupIndex", 0}, {"Width", 80}, {"AlignmentHorz", 1},
                        {"SortOrder", 1}};
  for (const Case& n : names) {
    for (const std::vector<int32_t>& values :
         {std::vector<int32_t>{-2}, std::vector<int32_t>{n.Valid, -1000}, std::vector<int32_t>{kMax}}) {
      SCOPED_TRACE(String(n.Name) + " " + ::testing::PrintToString(values));
      TcxGridColumn* column = view->Columns(2);
      column->SetSortOrder(soAscending);
      for (int32_t v : values) column->SetStoredPropertyValue(n.Name, Variant(v));
      Idle();
      Form->Repaint();
      Idle();
      for (int32_t i = 0; i < view->ColumnCount(); ++i) {
        TcxGridColumn* c = view->Columns(i);
        EXPECT_EQ(c->Index(), i);
        EXPECT_TRUE(c->GroupIndex() >= -1 && c->GroupIndex() < 3) << c->GroupIndex();
        EXPECT_TRUE(c->SortIndex() >= -1 && c->SortIndex() < 3) << c->SortIndex();
        EXPECT_TRUE(c->SortOrder() >= soNone && c->SortOrder() <= soDescending);
        Variant alignment;
        c->GetStoredPropertyValue("AlignmentHorz", alignment);
        EXPECT_TRUE(alignment.AsInteger() >= taLeftJustify && alignment.AsInteger() <= taCenter);
      }
      view->DataController()->Groups()->ClearGrouping();
      view->DataController()->ClearSorting(false);
    }
  }
}

}  // namespace
}  // namespace grid_test

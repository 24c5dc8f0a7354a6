// On the real X server: a column header dragged into the group-by box by synthetic pointer input groups the
// view; a click on a master row's expand button opens its details under the row. Screenshots are kept as PNG
// artifacts.

#include "Artifacts.h"
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "GridTestSupport.h"
#include "X11FormsFixture.h"
#include "X11Peer.h"
#include "X11Steps.h"
#include "ui/grid/cxGridMasterDataRow.h"
#include "ui/grid/cxGridTableView.h"
#include "ui/grid/cxGridTableViewInfo.h"

namespace {

using MasterRowsX11Test = x11steps::FormsFixture;

// Each test builds a form with a grid and hands RunSteps a list of steps, each with a name, a
// condition and an action. From the second step on, a condition looks for the result of the action
// before it, so the order of the steps matters. The last action takes the screenshot into a pixel
// vector that the test checks is not empty before the final expectations. The pointers in this
// struct are plain ones, and each test ends by freeing the form.
struct TX11Grid {
  TForm* Form = nullptr;
  TcxGrid* Grid = nullptr;
  TcxGridTableView* View = nullptr;
  TcxGridLevel* Level = nullptr;
};

// The form is the constructor argument of the grid, the view and the level, which makes it their
// owner. The view and the level are then attached to the grid, and the level is given its view
// last, when both exist.
TX11Grid MakeX11Grid(const char* ACaption) {
  TX11Grid g;
  g.Form = New<TForm>(Application, 0);
  g.Form->SetCaption(ACaption);
  g.Form->SetBounds(100, 80, 520, 420);
  g.Grid = New<TcxGrid>(g.Form);
  g.Grid->SetParent(g.Form);
  g.Grid->SetBounds(8, 8, 500, 370);
  g.View = New<TcxGridTableView>(g.Form);
  g.View->SetParentComponent(g.Grid);
  g.Level = New<TcxGridLevel>(g.Form);
  g.Level->SetParentComponent(g.Grid);
  g.Level->SetGridView(g.View);
  return g;
}

// A prefix's index is its column number, and the value ends in the record number modulo that
// column number plus 2. With {"base", "/srv/"}, record 5 gets "base1" (5 % 2) and "/srv/2" (5 %
// 3). Values therefore repeat, which gives grouping something to collect.
void Fill(TcxGridTableView* AView, int32_t ACount, const std::vector<std::string>& APrefixes) {
  TcxCustomDataController* dc = AView->DataController();
  dc->BeginUpdate();
  // The count comes first, because the values below are addressed by record number.
  dc->SetRecordCount(ACount);
  for (int32_t r = 0; r < ACount; ++r)
    for (size_t c = 0; c < APrefixes.size(); ++c)
      dc->SetValue(r, static_cast<int32_t>(c), Variant(String(APrefixes[c] + std::to_string(r % (c + 2)))));
  dc->EndUpdate();
}

// The pixels go out through APixels so that the caller can tell whether the step ran. A PNG that
// cannot be saved fails the test without stopping it.
void Shoot(x11peer::Peer* APeer, TForm* AForm, const std::string& APath, std::vector<uint32_t>& APixels) {
  const RECT area = x11steps::ShownArea(AForm->Handle());
  APixels = APeer->Grab(area.left, area.top, area.right - area.left, area.bottom - area.top);
  EXPECT_TRUE(x11peer::SavePng(APath, APixels, area.right - area.left, area.bottom - area.top)) << APath;
  std::printf("screenshot: %s\n", APath.c_str());
}

TEST_F(MasterRowsX11Test, AHeaderDraggedIntoTheGroupByBoxGroupsTheView) {
  TX11Grid g = MakeX11Grid("Group by drag");
  for (const char* caption : {"File", "Folder"}) g.View->CreateColumn()->SetCaption(caption);
  g.View->Columns(0)->SetWidth(160);
  g.View->Columns(1)->SetWidth(160);
  Fill(g.View, 12, {"base", "/srv/"});
  g.Form->Show();
  // The view info is asked for at each use, so no step keeps a pointer from an earlier layout.
  auto info = [&] { return static_cast<TcxGridTableViewInfo*>(g.View->ViewInfo()); };
  // Takes the centre of a rectangle in the site's client coordinates to the screen coordinates
  // that the pointer input uses.
  auto screen = [&](const RECT& b) { return g.View->Site()->ClientToScreen(POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2}); };
  std::vector<uint32_t> pixels;
  std::vector<x11steps::Step> steps;
  // The null check has to come before Count(), and two items are needed because the action drags
  // Items(1), the "Folder" header.
  steps.push_back({"header shown", [&] { return info()->HeaderViewInfo() && info()->HeaderViewInfo()->Count() == 2; },
                   [&] {
                     // Both ends are worked out before the button goes down, so the path does not
                     // depend on what the drag changes.
                     const POINT from = screen(info()->HeaderViewInfo()->Items(1)->Bounds());
                     const POINT to = screen(info()->GroupByBoxViewInfo()->Bounds());
                     peer_->Move(from.x, from.y);
                     // The moves below multiply before dividing by 6, as i / 6 alone would be 0 in
                     // integers until the last step. For a distance of -90 pixels each move adds
                     // -15, and the sixth lands exactly 40 pixels left of the box's centre.
                     peer_->Press();
                     // A few steps, as a hand moves: past the drag threshold, then over the box.
                     for (int i = 1; i <= 6; ++i)
                       peer_->Move(from.x + (to.x - 40 - from.x) * i / 6, from.y + (to.y - from.y) * i / 6);
                     peer_->Release();
                   }});
  // Group index 0 is the first grouping level.
  steps.push_back({"grouped by Folder", [&] { return g.View->Columns(1)->GroupIndex() == 0; },
                   [&] {
                     g.View->DataController()->Groups()->FullExpand();
                   }});
  steps.push_back({"group rows shown",
                   [&] {
                     // Count() guards Items(0), and the cast tells a group row from a data row.
                     return info()->RowsViewInfo()->Count() > 0 &&
                            dynamic_cast<TcxGridGroupRowViewInfo*>(info()->RowsViewInfo()->Items(0)) != nullptr;
                   },
                   [&] { Shoot(peer_.get(), g.Form, ArtifactPath("x11-group-by-drag.png"), pixels); }});
  x11steps::RunSteps(steps);
  // Only the last step's action fills the pixels, so an empty vector means that the steps did not
  // get that far.
  ASSERT_FALSE(pixels.empty());
  EXPECT_FALSE(g.View->Columns(1)->Visible()) << "a grouped column leaves the header";
  EXPECT_EQ(g.View->GroupedColumnCount(), 1);
  g.Form->Free();
}

TEST_F(MasterRowsX11Test, AClickOnAMasterRowsExpandButtonShowsItsDetails) {
  TX11Grid g = MakeX11Grid("Master rows");
  g.View->CreateColumn()->SetCaption("Project");
  g.View->Columns(0)->SetWidth(200);
  Fill(g.View, 4, {"project"});
  auto* pattern = New<TcxGridTableView>(g.Form);
  pattern->SetParentComponent(g.Grid);
  pattern->CreateColumn()->SetCaption("Backup");
  pattern->Columns(0)->SetWidth(180);
  auto* child = New<TcxGridLevel>(g.Form);
  child->SetParentComponent(g.Level);
  // The parent is the first level and not the grid, which makes this a detail level beneath the
  // master rows.
  child->SetGridView(pattern);
  child->SetCaption("Backups");
  g.Level->Options()->SetDetailTabsPosition(dtpTop);
  g.Form->Show();
  auto info = [&] { return static_cast<TcxGridTableViewInfo*>(g.View->ViewInfo()); };
  // Gives null when the row is not a master row, which the conditions below use as a test before
  // the row is used.
  auto row = [&](int32_t i) { return dynamic_cast<TcxGridMasterDataRowViewInfo*>(info()->RowsViewInfo()->Items(i)); };
  auto record = [&] { return static_cast<TcxGridMasterDataRow*>(g.View->ViewData()->GetRecord(1)); };
  std::vector<uint32_t> pixels;
  std::vector<x11steps::Step> steps;
  steps.push_back({"master rows shown", [&] { return info()->RowsViewInfo() && info()->RowsViewInfo()->Count() >= 4 && row(1); },
                   [&] {
                     const RECT b = row(1)->ExpandButtonRect();
                     const POINT p = g.View->Site()->ClientToScreen(POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2});
                     peer_->Click(p.x, p.y);
                   }});
  // The view is checked as well as the expanded state, since the action fills it straight away.
  steps.push_back({"expanded", [&] { return record()->GetExpanded() && record()->ActiveDetailGridView(); },
                   [&] {
                     // An unbound detail starts empty: its rows are typed in here.
                     auto* detail = static_cast<TcxGridTableView*>(record()->ActiveDetailGridView());
                     Fill(detail, 3, {"backup"});
                   }});
  steps.push_back({"details laid out",
                   [&] {
                     // The rows went into the record's own active detail view, so that view is
                     // checked here and not the pattern. Its site must sit inside the master's
                     // site, and its handle must be allocated before it is passed to
                     // IsWindowVisible. The details must also reach below the data part of the
                     // row.
                     auto* detail = static_cast<TcxGridTableView*>(record()->ActiveDetailGridView());
                     return detail->Site()->Parent() == g.View->Site() && detail->Site()->HandleAllocated() &&
                            IsWindowVisible(detail->Site()->Handle()) && row(1) &&
                            row(1)->DetailsSiteViewInfo()->Bounds().bottom > row(1)->DataHeight();
                   },
                   [&] { Shoot(peer_.get(), g.Form, ArtifactPath("x11-master-row-expanded.png"), pixels); }});
  x11steps::RunSteps(steps);
  ASSERT_FALSE(pixels.empty());
  // The next row starts exactly where the expanded one ends, with no gap or overlap.
  EXPECT_EQ(row(2)->Bounds().top, row(1)->Bounds().bottom);
  g.Form->Free();
}

}  // namespace

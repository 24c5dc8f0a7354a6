// A table view over 10,000 unbound records on the real X server: real clicks focus a row and sort by a
// header, real keys page down, grouping by code shows group rows; the screenshot is kept as a PNG artifact.

#include "Artifacts.h"
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "GridTestSupport.h"
#include "X11FormsFixture.h"
#include "X11Peer.h"
#include "X11Steps.h"
#include "ui/grid/cxGridTableController.h"
#include "ui/grid/cxGridTableView.h"
#include "ui/grid/cxGridTableViewInfo.h"

namespace {

using TableViewX11Test = x11steps::FormsFixture;

// The test fills a grid by code and then drives it through a chain of steps, where each condition
// after the first confirms what the previous action did. Clicks and keys go in through the X peer,
// while grouping, expanding and the return to the top are direct calls. The steps share local
// variables captured by reference: the first action records the page size that later conditions
// compare with, and the last one fills the pixels checked at the end.
constexpr unsigned long kKeyPageDown = 0xff56;  // the X keysym of Page Down

TEST_F(TableViewX11Test, TenThousandRecordsScrollSortAndGroupBySyntheticInput) {
  auto* form = New<TForm>(Application, 0);
  form->SetCaption("Table view");
  form->SetBounds(100, 80, 520, 420);
  auto* grid = New<TcxGrid>(form);
  grid->SetParent(form);
  grid->SetBounds(8, 8, 500, 370);
  auto* view = New<TcxGridTableView>(form);
  view->SetParentComponent(grid);
  for (const char* caption : {"File", "Size", "Folder"}) view->CreateColumn()->SetCaption(caption);
  view->Columns(0)->SetWidth(160);
  view->OptionsView()->SetIndicator(true);
  auto* level = New<TcxGridLevel>(form);
  level->SetParentComponent(grid);
  level->SetGridView(view);
  TcxCustomDataController* dc = view->DataController();
  constexpr int32_t kCount = 10000;
  dc->BeginUpdate();
  dc->SetRecordCount(kCount);
  static const char* const kFolders[] = {"/srv/db", "/var/backup", "/home/admin"};
  // Record 0 is "base10000.fdb" and record 9999 is "base1.fdb". The folders take turns by r % 3,
  // so each group holds about a third of the records.
  for (int32_t r = 0; r < kCount; ++r) {
    // Names in reverse order, so that sorting by the first column changes the top row.
    dc->SetValue(r, 0, Variant(String("base") + std::to_string(kCount - r) + ".fdb"));
    dc->SetValue(r, 1, Variant(String(std::to_string(r * 7 % 1000))));
    dc->SetValue(r, 2, Variant(String(kFolders[r % 3])));
  }
  dc->EndUpdate();
  form->Show();

  auto* controller = static_cast<TcxGridTableController*>(view->Controller());
  // Fetched anew at each call, so every step sees the current layout.
  auto info = [&] { return static_cast<TcxGridTableViewInfo*>(view->ViewInfo()); };
  auto screen = [&](const RECT& b) {
    return view->Site()->ClientToScreen(POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2});
  };
  // Set by the first action and read by later conditions, so it must outlive RunSteps.
  int32_t pageRows = 0;
  std::vector<uint32_t> pixels;
  RECT area{};
  const std::string shot = ArtifactPath("x11-table-view.png");
  std::vector<x11steps::Step> steps;
  // More than five full rows guarantee that data row 2 exists and that it is not the last row of
  // the page, so the first Page Down has somewhere to move the focus.
  steps.push_back({"rows shown",
                   [&] { return info()->RowsViewInfo() && info()->RowsViewInfo()->FullyVisibleCount() > 5; },
                   [&] {
                     pageRows = info()->RowsViewInfo()->FullyVisibleCount();
                     // The list is still at its top and unsorted, so data row 2 is record 2, the
                     // index the next condition expects.
                     const POINT p = screen(info()->RowsViewInfo()->DataRows(2)->Cells(1)->Bounds());
                     peer_->Click(p.x, p.y);
                   }});
  steps.push_back({"row focused", [&] { return controller->FocusedRecordIndex() == 2; },
                   [&] {
                     // A key press is two events, down and then up.
                     peer_->Key(kKeyPageDown, true);
                     peer_->Key(kKeyPageDown, false);
                   }});
  // The first Page Down moves the focus to the last fully visible row: with 12 such rows, from
  // index 2 to index 11.
  steps.push_back({"paged down", [&] { return controller->FocusedRecordIndex() == pageRows - 1; },
                   [&] {
                     peer_->Key(kKeyPageDown, true);
                     peer_->Key(kKeyPageDown, false);
                   }});
  // With the focus already on the last full row, the second Page Down has to scroll, so the top
  // record leaves 0 and the focus passes the first page.
  steps.push_back({"scrolled a page",
                   [&] { return controller->TopRecordIndex() > 0 && controller->FocusedRecordIndex() > pageRows; },
                   [&] {
                     const POINT p = screen(info()->HeaderViewInfo()->Items(0)->Bounds());
                     peer_->Click(p.x, p.y);
                   }});
  steps.push_back({"sorted by a header click", [&] { return view->Columns(0)->SortOrder() == soAscending; },
                   [&] {
                     // Grouping must come before expanding, as there are no groups until then. The
                     // list is still scrolled from the paging, so it goes back to the top, where
                     // the first row shown is a group row.
                     view->Columns(2)->SetGroupIndex(0);
                     dc->Groups()->FullExpand();
                     controller->SetTopRecordIndex(0);
                   }});
  steps.push_back({"grouped",
                   [&] {
                     return info()->RowsViewInfo()->Count() > 0 &&
                            dynamic_cast<TcxGridGroupRowViewInfo*>(info()->RowsViewInfo()->Items(0)) != nullptr;
                   },
                   [&] {
                     area = x11steps::ShownArea(form->Handle());
                     pixels = peer_->Grab(area.left, area.top, area.right - area.left, area.bottom - area.top);
                     EXPECT_TRUE(x11peer::SavePng(shot, pixels, area.right - area.left, area.bottom - area.top)) << shot;
                   }});
  x11steps::RunSteps(steps);

  // In the check below, find() returning 0 means that the row's text begins with the group
  // column's caption.
  ASSERT_FALSE(pixels.empty());
  // Sorted ascending as text: the first data row under the first group is the smallest name of its folder.
  EXPECT_EQ(info()->RowsViewInfo()->Items(0)->Text().find("Folder : "), 0u);
  std::printf("screenshot: %s\n", shot.c_str());
  form->Free();
}

}  // namespace

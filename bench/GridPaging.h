#pragma once
// The frame of the grid benchmarks that page through a table view.
#include "ui/grid/cxGridTableController.h"
#include "ui/grid/cxGridTableView.h"
#include "winapi/Headless.h"

namespace gridbench {

// One frame: a page on (back once the end is reached), the new layout and a full repaint. Answers whether the
// top record moved (a run of frames may end where it began: paging down and back up).
inline bool PageFrame(TcxGridTableView* AView, bool& ADown) {
  auto* controller = static_cast<TcxGridTableController*>(AView->Controller());
  const int32_t before = controller->TopRecordIndex();
  if (ADown)
    controller->ShowNextPage();
  else
    controller->ShowPrevPage();
  if (controller->TopRecordIndex() == before) {
    ADown = !ADown;
    if (ADown)
      controller->ShowNextPage();
    else
      controller->ShowPrevPage();
  }
  headless::RunUntilIdle();
  HWND site = AView->Site()->Handle();
  InvalidateRect(site, nullptr, FALSE);
  UpdateWindow(site);
  return controller->TopRecordIndex() != before;
}

}  // namespace gridbench

// The tool bar window's layout: where its items go in rows, and the sizes it needs for a docking style.
//
// Along is the direction items follow each other (x for a horizontal window, y for one docked left or
// right), across the other one. Floating windows are horizontal and wrap; docked ones wrap when their bar is
// multi-line. A docked window with a mark keeps 11 pixels at the end of its row for it.

#include <algorithm>

#include "forms/Forms.h"
#include "rtl/Math.h"
#include "rtl/ScopeExit.h"
#include "ui/barcontrols/dxBarControls.h"
#include "ui/barcontrols/dxBarMDIMerge.h"

namespace {

constexpr int32_t kMarkAllowance = 11;

// Tests the style passed in, not the window's own, because sizes are also asked for styles the
// window does not have at the moment.
bool IsVerticalStyle(TdxBarDockingStyle AStyle) { return AStyle == dsLeft || AStyle == dsRight; }

int32_t AlongOf(const RECT& R, bool AVertical) { return AVertical ? R.bottom - R.top : R.right - R.left; }

// Shows every link while a measure runs and puts the shown count back afterwards.
class TShownCountScope {
public:
  // A count of -1 stands for every link shown. Scopes nest: an inner one saves the -1 set by the
  // outer one, so the real count returns when the outermost scope ends.
  explicit TShownCountScope(TdxBarItemLinks* ALinks) : FLinks(ALinks), FSaved(ALinks ? ALinks->RecentItemCount() : -1) {
    if (FLinks && FSaved != -1) FLinks->SetRecentItemCount(-1);
  }
  ~TShownCountScope() {
    // Compared with the current count, because CalcRowSize may have changed it within the scope.
    if (FLinks && FLinks->RecentItemCount() != FSaved) FLinks->SetRecentItemCount(FSaved);
  }
  TShownCountScope(const TShownCountScope&) = delete;
  TShownCountScope& operator=(const TShownCountScope&) = delete;

private:
  TdxBarItemLinks* FLinks;
  int32_t FSaved;
};

// Creates the control on first use. The result can still be null, and callers skip such links.
TdxBarItemControl* ControlOf(TdxBarItemLink* ALink) {
  if (!ALink->Control()) ALink->CreateControl();
  return ALink->Control();
}

}  // namespace

// Here cx is the length along the row and cy the size across it, for vertical windows too. A
// maximized MDI child needs three buttons with a gap of 2 before the third, so a width of 16 gives
// 50; otherwise there is one button.
SIZE TdxBarControl::CaptionButtonArea(bool AVertical) {
  if (!HasCaptionButtons()) return SIZE{0, 0};
  const bool system = GetMaximizedMDIChild(BarManager()) != nullptr;
  const int32_t w = FCaptionButtonWidth, h = FCaptionButtonHeight;
  if (AVertical) return SIZE{system ? 3 * h + 2 : h, w};
  return SIZE{system ? 3 * w + 2 : w, h};
}

int32_t TdxBarControl::MarkAllowance(TdxBarDockingStyle AStyle) {
  return IsDocked(AStyle) && HasMark() ? kMarkAllowance : 0;
}

// ---- placement ---------------------------------------------------------------------------------------------------

void TdxBarControl::CalcItemRects() {
  if (!FItemLinks) return;
  // Rectangles are cleared before anything else, so links not reached below, or all of them when
  // there is no handle, stay empty.
  FItemLinks->ClearItemRects();
  if (!HandleAllocated()) return;
  const bool vertical = IsVertical(), wraps = Wraps();
  const RECT client = ClientRect();
  const int32_t clientAlong = vertical ? client.bottom : client.right;
  const int32_t clientAcross = vertical ? client.right : client.bottom;
  const SIZE area = CaptionButtonArea(vertical);
  const bool captionButtons = HasCaptionButtons();
  int32_t rowLength, rowThickness;
  if (wraps) {
    // When wrapping, the caption buttons matter to the last row alone, so their room is not taken
    // from each row here. The thickness starts at 0 and grows with the items.
    rowLength = clientAlong - MarkAllowance(FDockingStyle);
    rowThickness = 0;
  } else {
    // A single row shares its length with the mark and the caption buttons, and its thickness is
    // the whole client size across.
    rowLength = clientAlong - (HasMark() ? kMarkAllowance : 0) - (captionButtons ? area.cx : 0);
    rowThickness = clientAcross;
  }
  const int32_t separatorSize = GetSeparatorSize();
  const int32_t available = FItemLinks->AvailableItemCount();
  // Alignment is honoured for the last available link alone; the others are placed as left
  // aligned.
  TdxBarItemLink* lastAvailable = available > 0 ? FItemLinks->AvailableItems(available - 1) : nullptr;
  const int32_t n = FItemLinks->VisibleItemCount();
  int32_t position = 0, acrossOffset = 0, rowStart = 0, placed = 0;
  TdxBarItemLink* last = nullptr;

  // A finished row of a wrapping window: its items centred across in the row's thickness.
  auto finishRow = [&](int32_t AFrom, int32_t ATo, int32_t AThickness) {
    // Runs once the row's thickness is known, since a taller item may follow a lower one. In a row
    // 24 thick an item 18 high moves down by 3. Vertical rows grow leftwards from the right edge,
    // so there the shift is negative. The final thickness also replaces the partial one stored
    // during placement.
    for (int32_t k = AFrom; k < ATo; ++k) {
      TdxBarItemLink* link = FItemLinks->VisibleItems(k);
      RECT r = link->ItemRect();
      if (IsRectEmpty(&r)) continue;
      if (vertical)
        OffsetRect(&r, -(AThickness - (r.right - r.left)) / 2, 0);
      else
        OffsetRect(&r, 0, (AThickness - (r.bottom - r.top)) / 2);
      link->SetItemRect(r);
      link->SetRowHeight(AThickness);
    }
  };

  for (int32_t i = 0; i < n; ++i) {
    TdxBarItemLink* link = FItemLinks->VisibleItems(i);
    TdxBarItemControl* control = ControlOf(link);
    if (!control) continue;
    control->EndsRow = false;
    const int32_t w = control->GetLayoutWidth(), h = control->GetLayoutHeight();
    const int32_t along = vertical ? h : w, across = vertical ? w : h;
    // A separator is dropped at the start of a row, where there is nothing to part the group from.
    int32_t separator = link->GetBeginGroup() && position > 0 ? separatorSize : 0;
    // A row ends when the next item would overflow, or where WrapItems has marked the control.
    // With a row length of 100, a position of 80, a separator of 6 and an item of 20 need 106 and
    // break. An item longer than the whole row is still placed if it comes first.
    const bool newRow =
        (position > 0 && position + separator + along > rowLength) || (wraps && control->StartsRow && last);
    if (newRow) {
      if (!wraps) break;  // a single row shows what fits; the rest keep empty rectangles
      last->Control()->EndsRow = true;
      finishRow(rowStart, i, rowThickness);
      // The separator that would have stood between the two items becomes a gap between their
      // rows, and is then cleared so that the new row starts at 0.
      acrossOffset += rowThickness + separator;
      position = separator = rowThickness = 0;
      rowStart = i;
    }
    RECT r;
    // Wrapped vertical rows are columns counted from the right edge; wrapped horizontal ones count
    // from the top. Single rows are centred across straight away, because their thickness is
    // already known.
    if (wraps && vertical)
      r = RECT{client.right - acrossOffset - w, position + separator, client.right - acrossOffset, position + separator + h};
    else if (wraps)
      r = RECT{position + separator, acrossOffset, position + separator + w, acrossOffset + h};
    else if (vertical)
      r = RECT{(rowThickness - w) / 2, position + separator, (rowThickness - w) / 2 + w, position + separator + h};
    else
      r = RECT{position + separator, (rowThickness - h) / 2, position + separator + w, (rowThickness - h) / 2 + h};
    bool aligned = false;
    const TdxBarItemAlign align = link == lastAvailable ? control->GetAlign() : iaLeft;
    if (align != iaLeft) {
      LONG& farEdge = vertical ? r.bottom : r.right;
      LONG& nearEdge = vertical ? r.top : r.left;
      // The aligned item stops short of the caption buttons if they still fit behind it in this
      // row.
      if (wraps && captionButtons && farEdge + area.cx <= rowLength) rowLength -= area.cx;
      switch (align) {
        case iaCenter: {
          // Half of the free length goes before the item: a row of 200 and a far edge at 80 shift
          // it by 60.
          const int32_t shift = (rowLength - farEdge) / 2;
          nearEdge += shift;
          farEdge += shift;
          break;
        }
        case iaRight: {
          const int32_t shift = rowLength - farEdge;
          nearEdge += shift;
          farEdge += shift;
          break;
        }
        default:
          // Other alignments stretch the item to the end of the row, and the maximum keeps it from
          // shrinking.
          farEdge = std::max<LONG>(farEdge, rowLength);
          break;
      }
      aligned = true;
      // The row now counts as full, so a following item of any length overflows it.
      position = rowLength;
      if (i != n - 1) Truncated = true;
    }
    link->SetItemRect(r);
    link->SetRowHeight(rowThickness);
    if (!aligned) position += separator + along;
    if (wraps) rowThickness = std::max(rowThickness, across);
    last = link;
    placed = i + 1;
  }
  if (last) last->Control()->EndsRow = true;
  // Ends at the last link placed; a single row needs no such pass, as it was centred during
  // placement.
  if (wraps) finishRow(rowStart, placed, rowThickness);
}

// Breaks the links into rows no longer than AMaxLength, and keeps groups whole where they fit.
// ASize comes in as the minimum size and goes out as the size needed. The breaks are left in
// StartsRow, which CalcItemRects follows when it places the items.
void TdxBarControl::WrapItems(TdxBarDockingStyle AStyle, int32_t AMaxLength, SIZE& ASize) {
  if (!FItemLinks) return;
  const bool vertical = IsVerticalStyle(AStyle);
  LONG& sizeAlong = vertical ? ASize.cy : ASize.cx;
  LONG& sizeAcross = vertical ? ASize.cx : ASize.cy;
  // The limit never falls below the minimum length, so asking for too little still gives a usable
  // row.
  int32_t limit = std::max<int32_t>(AMaxLength, sizeAlong);
  if (IsDocked(AStyle) && HasMark()) limit -= kMarkAllowance;
  const int32_t separatorSize = GetSeparatorSize();
  const int32_t n = FItemLinks->VisibleItemCount();
  int32_t position = 0, rowThickness = 0, widest = 0, totalAcross = 0;
  int32_t groupStart = -1, groupPosition = 0, groupThickness = 0;
  bool retry = false, mayJoinGroups = true;
  // Each link is walked at most twice per row (once more when its group moves down): the guard only stops
  // a walk that could not end.
  for (int32_t i = 0, guard = 0; i < n && guard <= 4 * n + 8; ++guard) {
    TdxBarItemLink* link = FItemLinks->VisibleItems(i);
    TdxBarItemControl* control = ControlOf(link);
    if (!control) {
      ++i;
      continue;
    }
    const int32_t along = vertical ? control->GetLayoutHeight() : control->GetLayoutWidth();
    const int32_t across = vertical ? control->GetLayoutWidth() : control->GetLayoutHeight();
    const int32_t separator = link->GetBeginGroup() && position > 0 ? separatorSize : 0;
    if (separator > 0) {
      // Remembers the row as it was before this group, so the walk can return to this point if the
      // group does not fit.
      groupStart = i;
      groupPosition = position;
      groupThickness = rowThickness;
    }
    // The last condition covers a group that had to be split over rows: the next group then starts
    // on a row of its own instead of joining the remainder.
    const bool rowBreak = (position > 0 && position + separator + along > limit) || retry ||
                          (separator > 0 && !mayJoinGroups);
    if (rowBreak) {
      control->StartsRow = true;
      mayJoinGroups = false;
      // With a limit of 100 and a separator of 6, links of 40 and 30 followed by a group of 20 and
      // 20 reach 96 and then 116. The walk returns to the group's first link at position 70,
      // breaks there, and the new row ends at 40. The early StartsRow mark on the second link is
      // cleared on the way.
      if (groupStart >= 0 && !retry) {
        // The whole group moves to the next row: walk again from its start.
        i = groupStart;
        position = groupPosition;
        rowThickness = groupThickness;
        mayJoinGroups = true;
        retry = true;
        continue;
      }
      // This is the second visit to the group's first link. Forgetting the start means that a
      // group too long for one row is now split at the overflowing link instead of being moved
      // again.
      if (groupStart >= 0) {
        groupStart = -1;
        mayJoinGroups = true;
        retry = false;
      }
      totalAcross += separator + rowThickness;
      widest = std::max(widest, position);
      rowThickness = 0;
      position = along;
    } else {
      control->StartsRow = false;
      position += separator + along;
    }
    rowThickness = std::max(rowThickness, across);
    ++i;
  }
  // Without links the minimum thickness passed in stays.
  if (n > 0) sizeAcross = totalAcross + rowThickness;
  widest = std::max(widest, position);
  if (HasCaptionButtons()) {
    const SIZE area = CaptionButtonArea(vertical);
    // The caption buttons go behind the last row if they fit, otherwise they add a row of their
    // own.
    if (position + area.cx <= limit) {
      widest = std::max<int32_t>(widest, position + area.cx);
    } else {
      sizeAcross += area.cy;
      widest = std::max<int32_t>(widest, area.cx);
    }
  }
  sizeAlong = std::max<int32_t>(sizeAlong, widest);
  CalcItemRects();
}

// ---- minimum and content sizes --------------------------------------------------------------------------------

int32_t TdxBarControl::CalcMinWidth(TdxBarDockingStyle AStyle) {
  // The narrowest useful window. A vertical or wrapping one must hold its widest item, while a
  // single horizontal row needs just its first item and the caption buttons, since the rest may be
  // cut off.
  const bool vertical = IsVerticalStyle(AStyle), wraps = AStyle == dsNone || (FBar && FBar->MultiLine());
  TdxBarManager* manager = BarManager();
  const SIZE area = CaptionButtonArea(vertical);
  // The area is given along and across the row, so for a vertical window its width is cy.
  const int32_t areaWidth = vertical ? area.cy : area.cx;
  int32_t w = 0;
  if (vertical || wraps) {
    bool any = false;
    for (int32_t i = 0; FItemLinks && i < FItemLinks->AvailableItemCount(); ++i)
      if (TdxBarItemControl* c = ControlOf(FItemLinks->AvailableItems(i))) {
        w = std::max(w, c->GetLayoutWidth());
        any = true;
      }
    // An empty bar is given the size of one standard button.
    if (!any) w = manager->ButtonWidth();
    w = std::max(w, areaWidth);
  } else {
    TdxBarItemControl* first = FItemLinks && FItemLinks->VisibleItemCount() > 0 ? ControlOf(FItemLinks->VisibleItems(0)) : nullptr;
    w = (first ? first->GetLayoutWidth() : manager->ButtonWidth()) + areaWidth;
  }
  if (!vertical && IsDocked(AStyle) && HasMark()) w += kMarkAllowance;
  return w;
}

// Mirrors CalcMinWidth with the axes exchanged: here it is the single vertical row that gets by
// with its first item.
int32_t TdxBarControl::CalcMinHeight(TdxBarDockingStyle AStyle) {
  const bool vertical = IsVerticalStyle(AStyle), wraps = AStyle == dsNone || (FBar && FBar->MultiLine());
  TdxBarManager* manager = BarManager();
  const SIZE area = CaptionButtonArea(vertical);
  const int32_t areaHeight = vertical ? area.cx : area.cy;
  int32_t h = 0;
  if (!vertical || wraps) {
    bool any = false;
    for (int32_t i = 0; FItemLinks && i < FItemLinks->AvailableItemCount(); ++i)
      if (TdxBarItemControl* c = ControlOf(FItemLinks->AvailableItems(i))) {
        h = std::max(h, c->GetLayoutHeight());
        any = true;
      }
    if (!any) h = manager->ButtonHeight();
    h = std::max(h, areaHeight);
  } else {
    TdxBarItemControl* first = FItemLinks && FItemLinks->VisibleItemCount() > 0 ? ControlOf(FItemLinks->VisibleItems(0)) : nullptr;
    h = (first ? first->GetLayoutHeight() : manager->ButtonHeight()) + areaHeight;
  }
  if (vertical && IsDocked(AStyle) && HasMark()) h += kMarkAllowance;
  return h;
}

// The width at which nothing has to wrap or be cut off. The horizontal case adds the items up:
// widths of 23, 23 and 50 with one separator of 6 give 102, and 113 with a mark on a docked bar. A
// single vertical row takes its widest item instead.
int32_t TdxBarControl::CalcContentWidth(TdxBarDockingStyle AStyle) {
  TShownCountScope shown(FItemLinks);
  const bool vertical = IsVerticalStyle(AStyle), wraps = AStyle == dsNone || (FBar && FBar->MultiLine());
  const SIZE area = CaptionButtonArea(vertical);
  int32_t w = 0;
  if (!vertical || wraps) {
    const int32_t separatorSize = GetSeparatorSize();
    for (int32_t i = 0; FItemLinks && i < FItemLinks->VisibleItemCount(); ++i) {
      TdxBarItemLink* link = FItemLinks->VisibleItems(i);
      if (TdxBarItemControl* c = ControlOf(link)) w += (link->GetBeginGroup() ? separatorSize : 0) + c->GetLayoutWidth();
    }
    w += vertical ? area.cy : area.cx;
    if (!vertical && IsDocked(AStyle) && HasMark()) w += kMarkAllowance;
  } else {
    for (int32_t i = 0; FItemLinks && i < FItemLinks->AvailableItemCount(); ++i)
      if (TdxBarItemControl* c = ControlOf(FItemLinks->AvailableItems(i))) w = std::max(w, c->GetLayoutWidth());
    w = std::max<int32_t>(w, area.cy);
  }
  // The minimum covers a bar without items, whose sum would be 0.
  return std::max(w, CalcMinWidth(AStyle));
}

// The counterpart of CalcContentWidth for height: a sum for vertical or wrapping windows, the
// highest item for a single horizontal row.
int32_t TdxBarControl::CalcContentHeight(TdxBarDockingStyle AStyle) {
  TShownCountScope shown(FItemLinks);
  const bool vertical = IsVerticalStyle(AStyle), wraps = AStyle == dsNone || (FBar && FBar->MultiLine());
  const SIZE area = CaptionButtonArea(vertical);
  int32_t h = 0;
  if (vertical || wraps) {
    const int32_t separatorSize = GetSeparatorSize();
    for (int32_t i = 0; FItemLinks && i < FItemLinks->VisibleItemCount(); ++i) {
      TdxBarItemLink* link = FItemLinks->VisibleItems(i);
      if (TdxBarItemControl* c = ControlOf(link)) h += (link->GetBeginGroup() ? separatorSize : 0) + c->GetLayoutHeight();
    }
    h += vertical ? area.cx : area.cy;
    if (vertical && IsDocked(AStyle) && HasMark()) h += kMarkAllowance;
  } else {
    for (int32_t i = 0; FItemLinks && i < FItemLinks->AvailableItemCount(); ++i)
      if (TdxBarItemControl* c = ControlOf(FItemLinks->AvailableItems(i))) h = std::max(h, c->GetLayoutHeight());
    h = std::max<int32_t>(h, area.cy);
  }
  return std::max(h, CalcMinHeight(AStyle));
}

// ---- sizes for a length ---------------------------------------------------------------------------------------

void TdxBarControl::MeasureRow(bool AVertical, int32_t AFill, int32_t& ALength, int32_t& AThickness) {
  // Adds up links until the next one would pass AFill, and reports the length and thickness of
  // those taken. The first is taken whatever its length: three links of 40 with a fill of 100 give
  // 80, a single one of 150 gives 150.
  ALength = AThickness = 0;
  const int32_t separatorSize = GetSeparatorSize();
  for (int32_t i = 0; FItemLinks && i < FItemLinks->VisibleItemCount(); ++i) {
    TdxBarItemLink* link = FItemLinks->VisibleItems(i);
    TdxBarItemControl* c = ControlOf(link);
    if (!c) continue;
    const int32_t along = AVertical ? c->GetLayoutHeight() : c->GetLayoutWidth();
    const int32_t next = ALength + (link->GetBeginGroup() && i > 0 ? separatorSize : 0) + along;
    if (i > 0 && next > AFill) break;
    ALength = next;
    AThickness = std::max(AThickness, AVertical ? c->GetLayoutWidth() : c->GetLayoutHeight());
  }
}

// A single row (a docked window that does not wrap) laid out for a length along: the links that fit, or in
// recent-items mode the most used links that fit.
SIZE TdxBarControl::CalcRowSize(TdxBarDockingStyle AStyle, int32_t ALength) {
  const bool vertical = IsVerticalStyle(AStyle);
  SIZE size{CalcMinWidth(AStyle), CalcMinHeight(AStyle)};
  LONG& sizeAlong = vertical ? size.cy : size.cx;
  LONG& sizeAcross = vertical ? size.cx : size.cy;
  const SIZE area = CaptionButtonArea(vertical);
  const int32_t mark = HasMark() ? kMarkAllowance : 0;
  // What is left for items once the caption buttons and the mark have their room.
  const int32_t fill = std::max<int32_t>(ALength, sizeAlong) - area.cx - mark;
  if (!FItemLinks || FItemLinks->AvailableItemCount() == 0) return size;
  int32_t length = 0, thickness = 0;
  if (!FItemLinks->IsRecentItemsMode() || BarManager()->IsDesigning()) {
    MeasureRow(vertical, fill, length, thickness);
  } else {
    // The shown count grows from one link while the row still fits.
    const int32_t available = FItemLinks->AvailableItemCount();
    int32_t best = -1;
    for (int32_t count = 1; count <= available; ++count) {
      // The full count is written as -1, the value that stands for every link.
      FItemLinks->SetRecentItemCount(count == available ? -1 : count);
      int32_t l = 0, t = 0;
      // Measured without a limit, because the question is whether the whole shown set fits, not
      // how much of it does.
      MeasureRow(vertical, INT32_MAX, l, t);
      // The first count that fails ends the search, but one link is accepted even if it is too
      // long. With five links of 30 and a fill of 100, counts 1 to 3 reach 90, the fourth needs
      // 120, and best stays 3.
      if (l > fill && count > 1) break;
      best = count;
      length = l;
      thickness = t;
    }
    FItemLinks->SetRecentItemCount(best == available ? -1 : best);
  }
  sizeAlong = std::max<int32_t>(sizeAlong, length + mark);
  // The thickness of the links actually measured replaces the minimum, which also counted links
  // that are not shown.
  sizeAcross = thickness;
  if (HasCaptionButtons()) {
    sizeAlong += area.cx;
    sizeAcross = std::max<LONG>(sizeAcross, area.cy);
  }
  return size;
}

// Gives the size the window needs when its width is fixed. Horizontal styles use the width as the
// row length, a single vertical row ignores it, and a wrapping vertical window has to search.
SIZE TdxBarControl::CalcSizeForWidth(TdxBarDockingStyle AStyle, int32_t AWidth) {
  SIZE size{0, 0};
  {
    TShownCountScope shown(FItemLinks);
    const bool vertical = IsVerticalStyle(AStyle), wraps = AStyle == dsNone || (FBar && FBar->MultiLine());
    if (wraps && vertical) {
      // WrapItems works from a length, here the height, so the search starts with one full column
      // and asks for one pixel less at a time. Each result is the height really used, so a step
      // can skip many pixels. It ends when the width is reached or the height stops shrinking.
      // CalcSizeForHeight wraps directly for vertical styles, so the two methods do not call each
      // other endlessly.
      size = CalcSizeForHeight(AStyle, CalcContentHeight(AStyle));
      while (size.cx < AWidth) {
        const SIZE next = CalcSizeForHeight(AStyle, size.cy - 1);
        if (next.cy == size.cy) break;
        size = next;
      }
    } else if (wraps) {
      size = SIZE{CalcMinWidth(AStyle), CalcMinHeight(AStyle)};
      WrapItems(AStyle, AWidth, size);
    } else if (vertical) {
      size = SIZE{CalcMinWidth(AStyle), CalcContentHeight(AStyle)};
    } else {
      size = CalcRowSize(AStyle, AWidth);
    }
  }
  // Placed again after the scope has put the shown count back, since measuring left rectangles for
  // the full set of links.
  CalcItemRects();
  return size;
}

// The same as CalcSizeForWidth with the axes exchanged: here the wrapping horizontal window is the
// one that searches, by narrowing its width until the height is reached.
SIZE TdxBarControl::CalcSizeForHeight(TdxBarDockingStyle AStyle, int32_t AHeight) {
  SIZE size{0, 0};
  {
    TShownCountScope shown(FItemLinks);
    const bool vertical = IsVerticalStyle(AStyle), wraps = AStyle == dsNone || (FBar && FBar->MultiLine());
    if (wraps && !vertical) {
      size = CalcSizeForWidth(AStyle, CalcContentWidth(AStyle));
      while (size.cy < AHeight) {
        const SIZE next = CalcSizeForWidth(AStyle, size.cx - 1);
        if (next.cx == size.cx) break;
        size = next;
      }
    } else if (wraps) {
      size = SIZE{CalcMinWidth(AStyle), CalcMinHeight(AStyle)};
      WrapItems(AStyle, AHeight, size);
    } else if (!vertical) {
      size = SIZE{CalcContentWidth(AStyle), CalcMinHeight(AStyle)};
    } else {
      size = CalcRowSize(AStyle, AHeight);
    }
  }
  CalcItemRects();
  return size;
}

// The window size for a style, with the extra width and height of the frame added to the item
// area.
SIZE TdxBarControl::CalcSize(TdxBarDockingStyle AStyle) {
  if (!FBar) return TCustomdxBarControl::CalcSize(AStyle);
  SIZE size{0, 0};
  {
    TShownCountScope shown(FItemLinks);
    const int32_t extraW = FBar->GetExtraWidth(AStyle), extraH = FBar->GetExtraHeight(AStyle);
    TdxDockControl* dock = FDockControl ? FDockControl : BarManager()->Bars()->DockControls(AStyle);
    switch (AStyle) {
      case dsNone: {
        // A bar that never floated has no float width yet: it floats in one row.
        const int32_t width = FBar->FloatClientWidth() > 0 ? FBar->FloatClientWidth() : CalcContentWidth(dsNone);
        size = CalcSizeForWidth(dsNone, width);
        size.cx += extraW;
        size.cy += extraH;
        break;
      }
      case dsLeft:
      case dsRight: {
        // A whole-row bar fills its dock: the frame's share is taken off before measuring, and the
        // dock's full length is returned whatever the items needed.
        const int32_t h = FBar->WholeRow() && dock ? dock->ClientHeight() - extraH : CalcContentHeight(AStyle);
        size = CalcSizeForHeight(AStyle, h);
        size.cx += extraW;
        size.cy = FBar->WholeRow() && dock ? dock->ClientHeight() : size.cy + extraH;
        break;
      }
      default: {
        const int32_t w = FBar->WholeRow() && dock ? dock->ClientWidth() - extraW : CalcContentWidth(AStyle);
        size = CalcSizeForWidth(AStyle, w);
        size.cx = FBar->WholeRow() && dock ? dock->ClientWidth() : size.cx + extraW;
        size.cy += extraH;
        break;
      }
    }
  }
  CalcItemRects();
  return size;
}

// ---- caption buttons, grab point and grip ------------------------------------------------------------------------

RECT TdxBarControl::GetCaptionButtonRect(int32_t AIndex) {
  if (!HandleAllocated()) return RECT{};
  const bool vertical = IsVertical();
  const RECT client = ClientRect();
  const int32_t rowLength = AlongOf(client, vertical) - MarkAllowance(FDockingStyle);
  const int32_t acrossSize = vertical ? client.right : client.bottom;
  const int32_t buttonAlong = vertical ? FCaptionButtonHeight : FCaptionButtonWidth;
  const int32_t buttonAcross = vertical ? FCaptionButtonWidth : FCaptionButtonHeight;
  int32_t across = (acrossSize - buttonAcross) / 2;
  if (Wraps()) {
    // A wrapping window puts the buttons in a strip at the far side, which is the room WrapItems
    // adds for them when the last row is full.
    across = acrossSize - buttonAcross;
    const int32_t n = FItemLinks ? FItemLinks->VisibleItemCount() : 0;
    if (n == 0) {
      across = (acrossSize - buttonAcross) / 2;
    } else {
      // The last row: the buttons move into it when one of its items reaches their strip.
      TdxBarItemLink* last = FItemLinks->VisibleItems(n - 1);
      const RECT r = last->ItemRect();
      // Undoes the centring done by finishRow to find where the last row begins. For a vertical
      // window that is the distance from the right edge.
      const int32_t rowTop = vertical ? acrossSize - r.right - (last->RowHeight() - (r.right - r.left)) / 2
                                      : r.top - (last->RowHeight() - (r.bottom - r.top)) / 2;
      // With 48 across and buttons of 16 the strip starts at 32. A last row from 24 to 48 reaches
      // into it, so the buttons are centred in that row at 28.
      if (!IsRectEmpty(&r) && rowTop + last->RowHeight() > across)
        across = rowTop + (last->RowHeight() - buttonAcross) / 2;
    }
  }
  int32_t along;
  if (GetMaximizedMDIChild(BarManager())) {
    // With buttons of 16 and a row length of 200 the three start at 150, 166 and 184, the last one
    // after the gap of 2, and end exactly at 200.
    along = rowLength - CaptionButtonArea(vertical).cx + AIndex * buttonAlong + (AIndex == 2 ? 2 : 0);
  } else {
    along = rowLength - buttonAlong;
  }
  RECT r{along, across, along + buttonAlong, across + buttonAcross};
  // Across is counted from the right edge in a vertical window: a button from 4 to 20 in a width
  // of 30 ends up between x 10 and 26.
  if (vertical) r = RECT{acrossSize - r.bottom, r.left, acrossSize - r.top, r.right};
  return r;
}

POINT TdxBarControl::GetDragGrabPoint(TdxBarDockingStyle AStyle) {
  // Dragged along the dock it started in, the bar keeps the place where it was grabbed: the window may be
  // truncated there, and its full size would move that place away from the pointer.
  if (AStyle != dsNone && FBar) {
    TdxBars* bars = BarManager()->Bars();
    if (bars->DraggedControl() == this && AStyle == bars->DragStartStyle()) {
      const POINT offset = bars->DragOffset(), grab = bars->DragGrabPoint();
      return AStyle == dsLeft || AStyle == dsRight ? POINT{-offset.x, grab.y} : POINT{grab.x, -offset.y};
    }
  }
  // Without a recorded drag size there is nothing to scale by, and MulDiv would return -1 for a
  // zero divisor.
  if (FDragWidth <= 0 || FDragHeight <= 0) return POINT{0, 0};
  const SIZE size = CalcSize(AStyle);
  // The grab point keeps its proportion in the new size: grabbed at 50 of 100, a bar 300 wide is
  // held at 150.
  return POINT{MulDiv(size.cx, FDragGrabX, FDragWidth), MulDiv(size.cy, FDragGrabY, FDragHeight)};
}

RECT TdxBarControl::GetDragGripRect() {
  if (FDockingStyle == dsNone || !FBar || FBar->BorderStyle() != bbsSingle) return RECT{};
  // The rectangle ends at 0 on the side where CalcNonClientSize leaves room for the grip, the top
  // of a vertical bar or the left of a horizontal one. The 100 pixels are simply more than is
  // needed.
  return IsVertical() ? RECT{-100, -100, 100, 0} : RECT{-100, -100, 0, 100};
}

// Snaps the dragged rectangle to a size the wrapped items really take, with the edge opposite the
// dragged one kept in place.
void TdxBarControl::Sizing(UINT AEdge, RECT& R) {
  const int32_t extraW = FBar->GetExtraWidth(dsNone), extraH = FBar->GetExtraHeight(dsNone);
  switch (AEdge) {
    case WMSZ_LEFT:
    case WMSZ_RIGHT: {
      // Dragged from the left to a width of 200 with 8 extra, the items get 192. If they take 180,
      // the left edge is put 188 from the right one, and the bottom follows the new height.
      const SIZE s = CalcSizeForWidth(dsNone, R.right - R.left - extraW);
      if (AEdge == WMSZ_LEFT)
        R.left = R.right - (s.cx + extraW);
      else
        R.right = R.left + s.cx + extraW;
      R.bottom = R.top + s.cy + extraH;
      break;
    }
    case WMSZ_TOP:
    case WMSZ_BOTTOM: {
      const SIZE s = CalcSizeForHeight(dsNone, R.bottom - R.top - extraH);
      R.right = R.left + s.cx + extraW;
      if (AEdge == WMSZ_TOP)
        R.top = R.bottom - (s.cy + extraH);
      else
        R.bottom = R.top + s.cy + extraH;
      break;
    }
    default:
      // Corners do not size the bar.
      GetWindowRect(Handle(), &R);
      break;
  }
  // Moves the whole rectangle down without changing its size: a top of -20 shifts it by 5.
  if (R.top < -15) OffsetRect(&R, 0, -15 - R.top);
}

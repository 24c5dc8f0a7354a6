// The tool bar window: its window, painting, keyboard menu mode and input.

#include <algorithm>

#include "forms/Forms.h"
#include "winapi/WinText.h"
#include "rtl/Assert.h"
#include "rtl/ScopeExit.h"
#include "ui/barcontrols/detail/dxBarControlsState.h"
#include "ui/barcontrols/dxBarControls.h"
#include "ui/barcontrols/dxBarItemControls.h"
#include "ui/barcontrols/dxBarMDIMerge.h"
#include "ui/barcontrols/dxBarQuickCustomize.h"
#include "ui/bars/dxBarCommon.h"
#include "ui/base/cxClasses.h"
#include "ui/base/dxOffice11.h"

using dxbarcontrols_detail::BarControlsState;
using dxbarcontrols_detail::BarControlsStateOrNull;

// Runs the tool bar's window, docked in a dock control or floating as a popup owned by the form.
// Rebuild makes the item controls from the links, fits the window and places the items; Paint
// draws them and fills what remains. Mouse and key handlers share the selected control, FActive
// and FMenusDropped, which together form the keyboard menu mode entered by EnterMenuMode and left
// by ExitMenuMode. Selecting, closing or deactivating can free the window, so callers test
// IsBarControlAlive before touching members again. WndProc routes the messages, either answering
// them itself or passing them to the base class.
const char* const sdxBarMoreButtons = "Еще кнопки";

namespace {

// Identifies the timer among those of this window: SetMarkState starts it, StopMarkTimer kills it,
// and WM_TIMER hands other ids to the base class.
constexpr UINT_PTR kMarkTimerId = 1;

// The 16-bit halves are signed, because a captured mouse also reports points left of or above the
// client area: a low word of 0xFFFB has to become -5, not 65531.
POINT ToolbarMessagePoint(const TMessage& Message) {
  return POINT{static_cast<int16_t>(LOWORD(Message.LParam)), static_cast<int16_t>(HIWORD(Message.LParam))};
}

bool IsButtonControl(TdxBarItemControl* AControl) { return dynamic_cast<TdxBarButtonControl*>(AControl) != nullptr; }
bool IsSubItemControl(TdxBarItemControl* AControl) { return dynamic_cast<TdxBarSubItemControl*>(AControl) != nullptr; }

}  // namespace

// ---- the window ----------------------------------------------------------------------------------------------------

void TdxBarControl::BeforeDestruction() {
  // StopMarkTimer kills the timer only while the window handle exists, so it comes before the base
  // class's part of the destruction.
  StopMarkTimer();
  QuickMarkStateChanged(this, 0);
  TCustomdxBarControl::BeforeDestruction();
  // The rotated font belongs to this object, unlike the canvas font, so it is deleted here.
  // Clearing the field keeps a later UpdateRotatedFont from deleting the same handle twice.
  if (FRotatedFont) DeleteObject(FRotatedFont);
  FRotatedFont = nullptr;
}

void TdxBarControl::SetBar(TdxBar* ABar) {
  TCustomdxBarControl::SetBar(ABar);
  FHasCaption = true;
}

// Gives the dock control's form while docked and the manager's form otherwise. The result can be
// null, so callers test it, and often its handle too, before use.
TCustomForm* TdxBarControl::GetOwnerForm() {
  if (FDockingStyle != dsNone && FDockControl) return FDockControl->GetOwnerForm();
  return BarManager()->OwnerForm();
}

bool TdxBarControl::Wraps() const { return FDockingStyle == dsNone || (FBar && FBar->MultiLine()); }

void TdxBarControl::CreateParams(TCreateParams& Params) {
  TCustomdxBarControl::CreateParams(Params);
  // A docked bar becomes a child window only when it has a Parent. Without one it takes the popup
  // branch, even if its docking style says docked.
  if (FDockingStyle != dsNone && Parent()) {
    Params.Style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    Params.WndParent = Parent()->Handle();
  } else {
    Params.Style = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER | WS_SYSMENU | WS_THICKFRAME;
    TCustomForm* form = GetOwnerForm();
    // For a WS_POPUP window this is the owner, not a parent: Windows keeps the bar above the form
    // and destroys it together with the form.
    Params.WndParent = form ? form->Handle() : nullptr;
  }
  Params.ExStyle = 0;
  // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive at all, and both the docking toggle and
  // the quick repeat of a press on the mark depend on that message.
  Params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
}

void TdxBarControl::CreateWnd() {
  TCustomdxBarControl::CreateWnd();
  if (FBar) SetWindowText(Handle(), FBar->Caption().c_str());
  SendMessage(Handle(), WM_NCACTIVATE, 1, 0);
}

void TdxBarControl::UpdateMetrics() {
  TCustomdxBarControl::UpdateMetrics();
  FCaptionButtonWidth = GetSystemMetrics(SM_CXMENUSIZE) - 2;
  FCaptionButtonHeight = GetSystemMetrics(SM_CYMENUSIZE) - 4;
}

// Compares links rather than controls, since the available links include ones that may have no
// control at the moment. A null control or an empty list gives false.
bool TdxBarControl::IsLastItemControl(TdxBarItemControl* AControl) {
  if (!FItemLinks || FItemLinks->AvailableItemCount() == 0 || !AControl) return false;
  return FItemLinks->AvailableItems(FItemLinks->AvailableItemCount() - 1) == AControl->Link();
}

bool TdxBarControl::AllowsItemCustomizing() {
  return TCustomdxBarControl::AllowsItemCustomizing() || (FBar && FBar->AllowCustomizing());
}

int32_t TdxBarControl::GetSeparatorSize() { return GetPainter()->GetToolbarSeparatorSize(this, !IsVertical()); }

HFONT TdxBarControl::GetFontHandle() {
  if (FBar && FBar->UseOwnFont() && FBar->FontHandle()) return FBar->FontHandle();
  return TCustomdxBarControl::GetFontHandle();
}

// An empty rectangle means the item has no place and is returned unstretched, because callers test
// for it. For an item from 5 to 25 in a row 30 high, extra is 10, so the result runs from 0 to 30.
// With an odd extra, such as 9, 4 pixels go before the item and 5 after it.
RECT TdxBarControl::GetItemRect(TdxBarItemControl* AControl) {
  if (!AControl || !AControl->Link()) return RECT{};
  RECT r = AControl->Link()->ItemRect();
  if (IsRectEmpty(&r)) return r;
  // Stretched across the whole row, centred on the item.
  const int32_t row = AControl->Link()->RowHeight();
  if (IsVertical()) {
    const int32_t extra = row - (r.right - r.left);
    if (extra > 0) {
      r.left -= extra / 2;
      r.right = r.left + row;
    }
  } else {
    const int32_t extra = row - (r.bottom - r.top);
    if (extra > 0) {
      r.top -= extra / 2;
      r.bottom = r.top + row;
    }
  }
  return r;
}

// The caller receives a new region and has to delete it. The separator part comes from
// SeparatorRect, which Paint writes, so the region matches what was last drawn there.
HRGN TdxBarControl::CreateItemRegion(TdxBarItemControl* AControl) {
  const RECT r = GetItemRect(AControl);
  HRGN region = CreateRectRgnIndirect(&r);
  if (AControl && !IsRectEmpty(&AControl->SeparatorRect)) {
    HRGN separator = CreateRectRgnIndirect(&AControl->SeparatorRect);
    CombineRgn(region, region, separator, RGN_OR);
    DeleteObject(separator);
  }
  return region;
}

HBRUSH TdxBarControl::GetBkBrush() { return GetPainter()->GetToolbarBkBrush(this); }

TdxBarItemControl* TdxBarControl::GetItemControlAtPos(POINT P, bool& ABeyondItem, bool& AVertical,
                                                      bool& ANearerStart) {
  TdxBarItemControl* found = TCustomdxBarControl::GetItemControlAtPos(P, ABeyondItem, AVertical, ANearerStart);
  const RECT client = ClientRect();
  if (found || !PtInRect(&client, P) || !FItemLinks) return found;
  ABeyondItem = false;
  ANearerStart = false;
  const bool vertical = IsVertical();
  const int32_t along = vertical ? P.y : P.x, across = vertical ? P.x : P.y;
  auto inRow = [&](const RECT& r) { return vertical ? across >= r.left && across < r.right : across >= r.top && across < r.bottom; };
  // The row the point lies in: its band across is the one of the control that ends it.
  TdxBarItemControl* rowEnd = nullptr;
  // The first visible control that is customizable, ends a row and has the point inside its band
  // decides the row. If none does, the point belongs to no row and the result is null.
  for (int32_t i = 0; i < FItemLinks->VisibleItemCount() && !rowEnd; ++i) {
    TdxBarItemControl* control = FItemLinks->VisibleItems(i)->Control();
    if (control && control->IsCustomizable() && control->EndsRow && inRow(GetItemRect(control))) rowEnd = control;
  }
  if (!rowEnd) return nullptr;
  const RECT endRect = GetItemRect(rowEnd);
  // At or past the start of the row's last control, that control is returned with ANearerStart
  // false, so the empty space behind the row counts as its far side.
  if (along >= (vertical ? endRect.top : endRect.left)) return rowEnd;
  ANearerStart = true;
  const TdxBarItemAlign align = rowEnd->GetAlign();
  // In front of a centred or right-aligned last control the gap is counted as that control's
  // start, without looking for a nearer neighbour.
  if (align == iaCenter || align == iaRight) return rowEnd;
  // Before the row's last control on no item (a control a drop may not land on, or the space beside a
  // shorter one): the control of this row nearest the point, so that a drop lands in the row under it.
  TdxBarItemControl* nearest = rowEnd;
  // The search starts with the distance to the last control and accepts only smaller ones. With
  // the point at 70, the last control starting at 100 and another item covering 20 to 60, best
  // begins at 30, the item gives 70 - 60 + 1 = 11 and wins, and ANearerStart turns false because
  // the point lies behind it.
  int32_t best = (vertical ? endRect.top : endRect.left) - along;
  for (int32_t i = 0; i < FItemLinks->VisibleItemCount(); ++i) {
    TdxBarItemControl* control = FItemLinks->VisibleItems(i)->Control();
    if (!control || control == rowEnd || !control->IsCustomizable()) continue;
    const RECT r = GetItemRect(control);
    if (IsRectEmpty(&r) || !inRow(r)) continue;
    const int32_t start = vertical ? r.top : r.left, end = vertical ? r.bottom : r.right;
    const int32_t distance = along < start ? start - along : along - end + 1;
    if (distance < best) {
      best = distance;
      nearest = control;
      ANearerStart = along < start;
    }
  }
  return nearest;
}

bool TdxBarControl::HasMark() {
  if (!FBar || !FBar->ShowMark()) return false;
  return Truncated || (GetPainter()->IsQuickCustomizingSupported() && FBar->AllowQuickCustomizing());
}

// True means that the pointer counts as not having moved, which makes BarMouseMove skip the
// highlighting of the mark and the close button.
bool TdxBarControl::IsSameMousePos(POINT AClientPoint) {
  if (TCustomdxBarControl::IsSameMousePos(AClientPoint)) return true;
  if (FDockingStyle == dsNone) return false;
  // A docked bar does not track the pointer while its form is not the active one.
  TCustomForm* form = GetOwnerForm();
  if (!form || !form->HandleAllocated()) return false;
  // For an MDI main form the active state of the whole application decides. For other forms the
  // active window has to be the form itself or one of its child windows.
  if (form->FormStyle() == fsMDIForm) return Application && !Application->Active();
  HWND active = GetActiveWindow();
  return active != form->Handle() && !IsChildWindowOf(active, form->Handle());
}

void TdxBarControl::RepaintItem(TdxBarItemControl* AControl) {
  TCustomdxBarControl::RepaintItem(AControl);
  if (!AControl || !AControl->Link() || BarManager()->UpdateLock() || !HandleAllocated()) return;
  const RECT r = GetItemRect(AControl);
  if (IsRectEmpty(&r)) return;
  InvalidateRect(Handle(), &r, FALSE);
  // Outside a rearrangement of the selection the item is drawn at once.
  if (!RepaintingSelection()) UpdateWindow(Handle());
}

void TdxBarControl::SetDockingStyle(TdxBarDockingStyle AStyle) {
  // Truncated describes the layout under the old docking style, and HasMark reads it, so it is
  // cleared before the base class switches to the new style.
  if (AStyle != FDockingStyle) Truncated = false;
  TCustomdxBarControl::SetDockingStyle(AStyle);
}

void TdxBarControl::UpdateFont() {
  if (FBar) SetFont(FBar->Font());
}

void TdxBarControl::UpdateAlphaBlend() {
  if (!HandleAllocated()) return;
  // 255 is fully opaque. The bar's own alpha value applies only while it floats and is not the
  // quick-customize bar, so docking it restores full opacity.
  const uint8_t alpha = FDockingStyle == dsNone && FBar && !IsQuickCustomizeBar() ? FBar->AlphaBlendValue() : 255;
  SetLayeredAlpha(Handle(), alpha);
}

void TdxBarControl::UpdateRotatedFont() {
  if (FRotatedFont) DeleteObject(FRotatedFont);
  FRotatedFont = nullptr;
  if (!IsRotatedVerticalToolbar(this)) return;
  LOGFONT lf = Font()->LogFont();
  // The unit is a tenth of a degree, so -900 turns the text 90 degrees clockwise and it reads from
  // top to bottom. Only TrueType fonts are asked for, because raster fonts cannot be rotated.
  // Paint prefers this font over the canvas font whenever it exists.
  lf.lfEscapement = -900;
  lf.lfOrientation = -900;
  lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  FRotatedFont = CreateFontIndirect(&lf);
}

// While the close button is hot (state 1), a hit on the frame does not count as leaving the
// window. WM_NCHITTEST then keeps the leave tracking that BarMouseMove started, and BarMouseLeave
// can later reset the button.
bool TdxBarControl::IsNonClientHit(LRESULT AHitTest) { return AHitTest != HTCLIENT && FCloseButtonState != 1; }

void TdxBarControl::PainterChanged() {
  UpdateOpaque();
  UpdateMetrics();
  if (FDockingStyle != dsNone) {
    RebuildAndRepaint();
  } else if (HandleAllocated() && IsWindowVisible(Handle())) {
    // A visible floating bar is hidden while its frame and size change, so the steps in between do
    // not show. SW_SHOWNA brings it back without activating it.
    ShowWindow(Handle(), SW_HIDE);
    RebuildAndRepaint();
    ShowWindow(Handle(), SW_SHOWNA);
  }
}

void TdxBarControl::UpdateFrame() {
  // SWP_FRAMECHANGED makes Windows send WM_NCCALCSIZE, where CalcNonClientSize measures the frame
  // again. Position, size and order stay as they are.
  if (HandleAllocated())
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void TdxBarControl::UpdateCaption() {
  if (!HandleAllocated() || !FBar) return;
  SetWindowText(Handle(), FBar->Caption().c_str());
  SendMessage(Handle(), WM_NCPAINT, 1, 0);
}

void TdxBarControl::RebuildAndRepaint() {
  UpdateDoubleBuffered();
  // The frame is renewed before Rebuild, because Rebuild fits a floating bar by its client width
  // and would otherwise work with the old frame's measure.
  UpdateFrame();
  Rebuild();
}

void TdxBarControl::Rebuild() {
  if (FDestroying || !HandleAllocated() || BarManager()->UpdateLock()) return;
  // While customizing, the selection living in this window is dropped and taken up again by its link.
  TdxBarItemLink* selectedLink = nullptr;
  // DestroyItemControls is about to take the selected control away, while its link stays in the
  // list. The link is therefore remembered, and at the end it leads to the newly made control.
  if (IsCustomizing()) {
    if (TdxBarItemControl* selection = BarManager()->SelectedControl(); selection && selection->Parent() == this)
      selectedLink = selection->Link();
    SelectControl(nullptr);
    if (!IsBarControlAlive(this)) return;
  }
  DestroyItemControls();
  CreateItemControls();
  if (FDockingStyle != dsNone && FDockControl) {
    FDockControl->UpdateLayout();
  } else if (FDockingStyle == dsNone) {
    // A floating bar keeps its present client width as the wish and takes the size its items need
    // for it. The change is marked as internal, so that WM_WINDOWPOSCHANGING does not push the
    // window about and WM_WINDOWPOSCHANGED does not store the position as if the user had moved
    // it.
    const SIZE size = CalcSizeForWidth(dsNone, ClientWidth());
    if (size.cx != ClientWidth() || size.cy != ClientHeight()) {
      BeginInternalChange();
      ScopeExit end([&] { EndInternalChange(); });
      SetClientWidth(size.cx);
      SetClientHeight(size.cy);
    }
  }
  CalcItemRects();
  Invalidate();
  if (IsDoubleBufferNeeded()) SendMessage(Handle(), WM_NCPAINT, 1, 0);
  // The link is selected again only if it is still available on this bar, received a control and
  // customizing is still on.
  if (selectedLink && FItemLinks && FItemLinks->IndexOfAvailable(selectedLink) >= 0 && selectedLink->Control() &&
      IsCustomizing())
    SelectControl(selectedLink->Control());
}

// ---- background and painting --------------------------------------------------------------------------------

void TdxBarControl::DrawBackground(HDC DC, const RECT& R, bool AClientCoords, TColor AColor, HBRUSH ABrush) {
  // The order of choice is the bar's own picture, then the painter's background for a bar that
  // fills a whole bottom row when the manager has no bar picture, then the base class for the
  // default colour, and last the bar's plain colour.
  TBitmap* own = FBar ? FBar->BackgroundBitmap() : nullptr;
  // The origin is kept in window coordinates, so that a picture runs on without a seam between the
  // frame and the client area, which are painted with different coordinates.
  RECT origin = R;
  if (AClientCoords) {
    const POINT offset = GetClientOffset();
    OffsetRect(&origin, offset.x, offset.y);
  }
  if (own && !own->Empty()) {
    FillRectOrBitmap(DC, R, origin, own, AColor, ABrush);
  } else if (FBar && FBar->IsBottomWholeRow() && BarManager()->Backgrounds()->Bar()->Empty()) {
    // The painter needs the whole window's rectangle in the coordinates of DC. With a client
    // offset of (3, 20) it starts at (-3, -20) for client painting. The clip to R keeps the
    // drawing inside the part that was asked for.
    RECT window{0, 0, Width(), Height()};
    if (AClientCoords) {
      const POINT offset = GetClientOffset();
      OffsetRect(&window, -offset.x, -offset.y);
    }
    bool hadRegion = false;
    HRGN saved = SaveCurrentClipRegion(DC, hadRegion);
    AddClipRect(DC, R);
    GetPainter()->DrawToolbarBackground(this, DC, AColor, ABrush, window, origin);
    RestoreSavedClipRegion(DC, saved, hadRegion);
  } else if (!FBar || FBar->Color() == clDefault) {
    TCustomdxBarControl::DrawBackground(DC, R, AClientCoords, AColor, ABrush);
  } else {
    FillRectWithColor(DC, R, FBar->Color());
  }
}

bool TdxBarControl::HasBackgroundBitmap() {
  return TCustomdxBarControl::HasBackgroundBitmap() || (FBar && !FBar->BackgroundBitmap()->Empty()) ||
         !BarManager()->Backgrounds()->Bar()->Empty();
}

bool TdxBarControl::IsDoubleBufferNeeded() {
  return (FBar && (FBar->Color() != clDefault || !FBar->BackgroundBitmap()->Empty())) ||
         !BarManager()->Backgrounds()->Bar()->Empty() || TCustomdxBarControl::IsDoubleBufferNeeded();
}

POINT TdxBarControl::GetClientOffset() {
  if (!HandleAllocated()) return POINT{0, 0};
  POINT client{0, 0};
  ::ClientToScreen(Handle(), &client);
  RECT window;
  GetWindowRect(Handle(), &window);
  return POINT{client.x - window.left, client.y - window.top};
}

RECT TdxBarControl::GetMarkRect() { return GetPainter()->GetMarkRect(this); }

void TdxBarControl::DrawItem(HDC DC, TdxBarItemControl* AControl) {
  const RECT r = GetItemRect(AControl);
  if (IsRectEmpty(&r)) return;
  bool hadRegion = false;
  HRGN saved = SaveCurrentClipRegion(DC, hadRegion);
  // The clip keeps a control from drawing over its neighbours, and the earlier clip region is put
  // back afterwards because the same DC serves the next item.
  AddClipRect(DC, r);
  AControl->Draw(r, AControl->PaintType());
  DrawCustomizingFrame(AControl);
  RestoreSavedClipRegion(DC, saved, hadRegion);
}

void TdxBarControl::Paint() {
  TCustomForm* form = GetOwnerForm();
  if (FDestroying || !FItemLinks || (form && form->HandleAllocated() && !IsWindowVisible(form->Handle()))) return;
  CalcItemRects();
  HDC dc = Canvas()->Handle();
  HGDIOBJ oldFont = SelectObject(dc, FRotatedFont ? FRotatedFont : Canvas()->Font()->Handle());
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  FCachedBkBrush = GetBkBrush();
  const RECT client = ClientRect();
  // Starts as the whole client area. Each item, separator, caption button and the mark is cut out
  // once drawn, and the final fill covers just the remainder, so finished parts are not painted
  // over and do not flicker.
  HRGN rest = CreateRectRgnIndirect(&client);
  const bool vertical = IsVertical();
  const int32_t sepSize = GetSeparatorSize();
  const int32_t markAllowance = FDockingStyle != dsNone && HasMark() ? 11 : 0;
  TdxBarItemControlPainterClass painter = GetPainter();
  for (int32_t i = 0; i < FItemLinks->VisibleItemCount(); ++i) {
    TdxBarItemLink* link = FItemLinks->VisibleItems(i);
    TdxBarItemControl* control = link->Control();
    if (!control) continue;
    // Cleared before the tests below, so that an item which lost its place or no longer begins a
    // group does not keep an old separator area.
    control->SeparatorRect = RECT{};
    const RECT item = link->ItemRect();
    if (IsRectEmpty(&item)) continue;
    DrawItem(dc, control);
    ExcludeRectFromRegion(rest, GetItemRect(control));
    if (!link->GetBeginGroup()) continue;
    const int32_t row = link->RowHeight();
    RECT sep;
    bool lineAcross;  // the separator line runs horizontally
    if (!vertical) {
      // The link's rectangle is centred in its row, so half of the difference leads back to the
      // row's top: an item from 5 to 25 in a row of 30 gives 5 - (30 - 20) / 2 = 0.
      const int32_t rowTop = item.top - (row - (item.bottom - item.top)) / 2;
      // A group that starts a later row gets a horizontal line above the row, across the bar up to
      // the mark's allowance. Other groups get a vertical line to the left of their item, as high
      // as the row.
      if (item.left == 0 && item.top > 0) {
        sep = RECT{0, rowTop - sepSize, client.right - markAllowance, rowTop};
        lineAcross = true;
      } else {
        sep = RECT{item.left - sepSize, rowTop, item.left, rowTop + row};
        lineAcross = false;
      }
    } else {
      const int32_t colLeft = item.left - (row - (item.right - item.left)) / 2;
      // On a vertical bar the roles are swapped: inside a column the line lies across it above the
      // item, and a group at the top of a column gets a line down the column's right side.
      if (item.top > 0) {
        sep = RECT{colLeft, item.top - sepSize, colLeft + row, item.top};
        lineAcross = true;
      } else {
        const int32_t right = item.right + (row - (item.right - item.left)) / 2;
        sep = RECT{right, 0, right + sepSize, client.bottom - markAllowance};
        lineAcross = false;
      }
    }
    control->SeparatorRect = sep;
    ExcludeRectFromRegion(rest, sep);
    painter->DrawSeparator(this, dc, lineAcross, FCachedBkBrush, sep);
  }
  if (HasCaptionButtons()) {
    auto& S = BarControlsState();
    // The buttons are numbered 0 to 2. Without a maximized MDI child there is nothing to minimize
    // or restore, so only number 2, the close button, is drawn.
    const int32_t first = GetMaximizedMDIChild(BarManager()) ? 0 : 2;
    for (int32_t i = first; i <= 2; ++i) {
      DrawCaptionButton(i, S.CaptionButtonHot && S.HotCaptionButton == i,
                        S.CaptionButtonPressed && S.PressedCaptionButton == i);
      ExcludeRectFromRegion(rest, GetCaptionButtonRect(i));
    }
  }
  if (FDockingStyle != dsNone && HasMark()) {
    const RECT mark = painter->GetMarkArea(this);
    painter->DrawMark(this, dc, FCachedBkBrush, mark);
    ExcludeRectFromRegion(rest, mark);
  }
  FillNonClientArea(dc, rest, true, FCachedBkBrush);
  DeleteObject(rest);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
}

void TdxBarControl::DrawCaptionButton(int32_t AIndex, bool AHot, bool APressed) {
  if (!HandleAllocated()) return;
  // Draws straight onto the window instead of the canvas of Paint, so that the mouse handlers can
  // change a button's look at once without invalidating anything.
  HDC dc = GetDC(Handle());
  GetPainter()->DrawMDIButton(this, AIndex, GetCaptionButtonRect(AIndex), dc, APressed, AHot);
  ReleaseDC(Handle(), dc);
}

// ---- the mark -------------------------------------------------------------------------------------------------------

void TdxBarControl::SetMarkState(uint8_t AState) {
  // State 0 is the resting look, 1 is set with the pointer on the mark and 2 by pressing it.
  // Customizing and repeated states end here, so the sound, the timer and the hint follow real
  // changes only.
  if (IsCustomizing() || AState == FMarkState) return;
  FMarkState = AState;
  StopMarkTimer();
  QuickMarkStateChanged(this, AState);
  if (AState == 2) {
    PlayMenuSound(0);
  } else if (AState == 1 && FDockingStyle == dsNone && HandleAllocated()) {
    // A floating bar checks the pointer every 50 milliseconds while the mark is hot, and
    // MarkTimerTick returns it to state 0 once the pointer has left or the window is hidden.
    FMarkTimer = SetTimer(Handle(), kMarkTimerId, 50, nullptr) != 0;
  }
  if (AState == 1) {
    SetHint(TranslateString(sdxBarMoreButtons));
    BarManager()->UpdateHint(true, TranslateString(sdxBarMoreButtons));
  }
  // With a control still selected the hint is left alone, because it may already be the one of
  // that control.
  if (AState == 0 && !FSelectedControl) {
    SetHint(String());
    BarManager()->UpdateHint(false, String());
  }
  GetPainter()->InvalidateMark(this);
}

void TdxBarControl::StopMarkTimer() {
  if (FMarkTimer && HandleAllocated()) KillTimer(Handle(), kMarkTimerId);
  FMarkTimer = false;
}

void TdxBarControl::MarkTimerTick() {
  POINT p;
  GetCursorPos(&p);
  p = ScreenToClient(p);
  const RECT mark = GetMarkRect();
  if (HandleAllocated() && IsWindowVisible(Handle()) && PtInRect(&mark, p)) return;
  StopMarkTimer();
  if (FMarkState == 1) SetMarkState(0);
}

// ---- menu mode --------------------------------------------------------------------------------------------------

void TdxBarControl::EnterMenuMode(TdxBarItemControl* AControl) {
  POINT cursor;
  GetCursorPos(&cursor);
  // Another bar window under the pointer would react to its pending leave message while this bar
  // takes over, so its tracking is cancelled first.
  if (HWND under = FindDeepestWindowAtPoint(cursor); under && under != Handle())
    if (auto* other = dynamic_cast<TCustomdxBarControl*>(FindControl(under)))
      CancelMouseLeaveTracking(other->Handle());
  TCustomForm* form = GetOwnerForm();
  if (form) form->SendCancelMode(this);
  // Remembered before the selection and the activation below can move the focus; ExitMenuMode
  // gives it back.
  FSavedFocus = GetFocus();
  if (!IsCustomizing() && form && form->HandleAllocated())
    SetWindowPos(form->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // Without a given control, the search starts at the first selectable link and takes the first
  // visible link from there on that has a control. If none is found, menu mode starts with no
  // selection.
  if (!AControl && FItemLinks)
    if (TdxBarItemLink* first = FItemLinks->GetFirstSelectableLink())
      for (int32_t i = FItemLinks->IndexOfVisible(first); i >= 0 && i < FItemLinks->VisibleItemCount(); ++i)
        if (TdxBarItemControl* c = FItemLinks->VisibleItems(i)->Control()) {
          AControl = c;
          break;
        }
  SelectControl(AControl);
  if (!IsBarControlAlive(this)) return;
  SetActive(true);
  BarManager()->SetMenuModeBar(this);
  // Menu mode: the manager's menu-mode bar is an active window of the chain.
  VORN_ASSERT(FActive && GetActiveBarControl() != nullptr);
}

void TdxBarControl::ExitMenuMode() {
  TdxBarManager* manager = BarManager();
  // This guard also ends the mutual calls with SetActive: the manager's menu-mode bar is cleared
  // next, so when SetActive(false) below calls back here, the call returns at once.
  if (manager->MenuModeBar() != this) return;
  manager->SetMenuModeBar(nullptr);
  SelectControl(nullptr);
  SetActive(false);
  VORN_ASSERT(manager->MenuModeBar() != this && (!IsBarControlAlive(this) || !FActive));
  // The bar window under the pointer takes it up again where it is.
  POINT cursor;
  GetCursorPos(&cursor);
  if (HWND under = FindDeepestWindowAtPoint(cursor))
    if (auto* other = dynamic_cast<TCustomdxBarControl*>(FindControl(under))) {
      // No real client point matches (-1, -1) in normal use, so the posted move counts as a new
      // position and the window highlights what lies under a resting pointer.
      other->SetLastMousePos(POINT{-1, -1});
      POINT p = cursor;
      ::ScreenToClient(under, &p);
      PostMessage(under, WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
    }
  TCustomForm* form = GetOwnerForm();
  // The focus goes back only if the application and the form are still active and the old window
  // is visible; otherwise leaving the menu would pull the focus away from where the user has gone.
  if (Application && Application->Active() && form && form->Active() && FSavedFocus && IsWindowVisible(FSavedFocus))
    ::SetFocus(FSavedFocus);
}

void TdxBarControl::SetActive(bool AValue) {
  if (!AValue) {
    if (IsCustomizing()) SelectControlAndOpen(nullptr);
    // The open menu is closed while the control is still selected, because ExitMenuMode drops the
    // selection that leads to it.
    if (FActive && FSelectedControl && FSelectedControl->DroppedDown()) FSelectedControl->Deactivate(true);
    FMenusDropped = false;
    if (!IsCustomizing()) ExitMenuMode();
  }
  TCustomdxBarControl::SetActive(AValue);
  // Needed for the customizing case, in which the call above was skipped. Otherwise the menu-mode
  // bar has been cleared already and the call does nothing.
  if (IsBarControlAlive(this) && !AValue) ExitMenuMode();
}

void TdxBarControl::ChangeSelectedControl(TdxBarItemControl* AControl) {
  // The comparison needs the old selection, so the timer is started before the base class replaces
  // it.
  if (AControl != FSelectedControl) StartQuickTimerFor(this, AControl);
  TCustomdxBarControl::ChangeSelectedControl(AControl);
}

void TdxBarControl::SelectControl(TdxBarItemControl* AControl) {
  TCustomdxBarControl::SelectControl(AControl);
  // The base class may free the window or end with another selection, so the control is prepared
  // only if it really became the selected one, is not active yet and the bar is not being
  // customized.
  if (!IsBarControlAlive(this) || !AControl || FSelectedControl != AControl || AControl->IsActive() ||
      IsCustomizing())
    return;
  if (IsSubItemControl(AControl))
    AControl->PrepareClick(false);
  else
    AControl->Activate(false);
}

void TdxBarControl::CloseAll() {
  ExitMenuMode();
  if (IsBarControlAlive(this)) TCustomdxBarControl::CloseAll();
}

// ---- input ----------------------------------------------------------------------------------------------------------

bool TdxBarControl::HasCaptionButtons() {
  // Only the main menu bar shows these buttons, either for a maximized MDI child or when the
  // manager asks for a close button.
  return FBar && FBar->IsMainMenu() && (GetMaximizedMDIChild(BarManager()) || BarManager()->ShowCloseButton());
}

// Returns 0 for minimize, 1 for restore and 2 for close, the order of the command table in
// BarLButtonUp, or -1 when no button is hit.
int32_t TdxBarControl::CaptionButtonAt(POINT P) {
  if (!HasCaptionButtons()) return -1;
  const int32_t first = GetMaximizedMDIChild(BarManager()) ? 0 : 2;
  for (int32_t i = first; i <= 2; ++i) {
    const RECT r = GetCaptionButtonRect(i);
    if (PtInRect(&r, P)) return i;
  }
  return -1;
}

// ---- edit sizing -----------------------------------------------------------------------------------------------------

namespace {

// Edit sizing works on the selected edit control of a bar being customized. The callers ask again
// at each step, so sizing stops by itself when the selection or the mode changes.
TdxBarEditControl* SizableEdit(TCustomdxBarControl* ABar) {
  return ABar->IsCustomizing() ? dynamic_cast<TdxBarEditControl*>(ABar->SelectedControl()) : nullptr;
}

}  // namespace

void TdxBarControl::UpdateEditSizing(POINT P) {
  FEditSizing = false;
  TdxBarEditControl* edit = SizableEdit(this);
  if (!edit || !edit->Link()) return;
  const RECT r = edit->Link()->ItemRect();
  if (P.y < r.top || P.y >= r.bottom) return;
  constexpr int32_t kEdge = 7;
  // For an edit from 100 to 200, the points 100 to 106 take the left edge and 193 to 199 the right
  // one. In an edit narrower than 14 pixels the zones overlap and the left edge wins.
  if (P.x >= r.left && P.x < r.left + kEdge) {
    FEditSizing = true;
    FEditSizingRightEdge = false;
  } else if (P.x >= r.right - kEdge && P.x < r.right) {
    FEditSizing = true;
    FEditSizingRightEdge = true;
  }
}

void TdxBarControl::InvertEditSizingFrame(int32_t AWidth) {
  TdxBarEditControl* edit = SizableEdit(this);
  if (!edit || !edit->Link() || AWidth <= 0) return;
  const RECT link = edit->Link()->ItemRect();
  // The width covers the edit part only, so the caption part is added: 80 with a caption of 30
  // gives a frame of 110. The frame hangs on the side opposite to the dragged edge, which stays in
  // place.
  const int32_t span = AWidth + edit->CaptionPartWidth();
  RECT r = FEditSizingRightEdge ? RECT{link.left, link.top, link.left + span, link.bottom}
                                : RECT{link.right - span, link.top, link.right, link.bottom};
  const POINT origin = ClientToScreen(POINT{0, 0});
  OffsetRect(&r, origin.x, origin.y);
  // Four bars two pixels thick, inverted on the screen.
  HDC dc = GetDC(nullptr);
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  PatBlt(dc, r.left, r.top, w, 2, DSTINVERT);
  PatBlt(dc, r.left, r.bottom - 2, w, 2, DSTINVERT);
  // The upright bars leave out two pixels at both ends, because a corner inverted twice would look
  // untouched. For the same reason a second call with the same width removes the frame again.
  PatBlt(dc, r.left, r.top + 2, 2, h - 4, DSTINVERT);
  PatBlt(dc, r.right - 2, r.top + 2, 2, h - 4, DSTINVERT);
  ReleaseDC(nullptr, dc);
}

void TdxBarControl::EditSizingMove(POINT P) {
  TdxBarEditControl* edit = SizableEdit(this);
  if (!edit || !edit->Link()) return;
  const RECT link = edit->Link()->ItemRect();
  // The reverse of the frame's calculation: dragging the right edge of an edit at 100 to 210 with
  // a caption of 30 gives 210 - 100 - 30 = 80. EnsureMinItemWidth then adjusts the value before it
  // is compared.
  int32_t width = (FEditSizingRightEdge ? P.x - link.left : link.right - P.x) - edit->CaptionPartWidth();
  EnsureMinItemWidth(width);
  if (width == FEditSizingWidth) return;
  // A stored width of 0 means that no frame is on the screen. Otherwise the old frame has to be
  // inverted away with its old width before the new width is stored.
  if (FEditSizingWidth > 0)
    InvertEditSizingFrame(FEditSizingWidth);
  else
    edit->Repaint();  // without the customizing frame under the sizing frame
  FEditSizingWidth = width;
  InvertEditSizingFrame(FEditSizingWidth);
}

void TdxBarControl::EndEditSizing(bool ACommit) {
  const int32_t width = FEditSizingWidth;
  if (width > 0) InvertEditSizingFrame(width);
  // Set to 0 before anything else happens, so that the WM_CAPTURECHANGED caused by releasing the
  // mouse finds no sizing left to cancel.
  FEditSizingWidth = 0;
  TdxBarEditControl* edit = SizableEdit(this);
  if (!edit || !edit->Link()) return;
  if (ACommit && width > 0 && width != edit->Link()->GetWidth())
    edit->Link()->SetUserWidth(width);
  else
    edit->Repaint();
}

void TdxBarControl::BarLButtonDown(TMessage& Message) {
  if (FIgnoreNextClick) return;
  TdxBarManager* manager = BarManager();
  TCustomForm* form = GetOwnerForm();
  if (!manager->HideFloatingBarsWhenInactive() && FDockingStyle == dsNone && !IsQuickCustomizeBar() && form &&
      form->HandleAllocated())
    SetActiveWindow(form->Handle());
  const POINT p = ToolbarMessagePoint(Message);
  const RECT client = ClientRect();
  TdxBarItemControl* control = PtInRect(&client, p) ? GetItemControlAt(p) : nullptr;
  const bool counts =
      control && ((control->GetEnabled() && control->IsSelectable()) || manager->IsDesigning());
  if (counts) {
    if (IsCustomizing()) {
      if (!FActive) EnterMenuMode(control);
    } else {
      // Taken before the branches below change FMenusDropped, because a second press on the same
      // item has to know whether menus were dropped by the first.
      const bool wasDropped = FMenusDropped;
      if (FActive && FSelectedControl != control) {
        FMenusDropped = false;
        SelectControl(control);
      } else if (!FActive) {
        // The three cases are a press on another item, which moves the selection; a press on an
        // inactive bar, which enters menu mode; and a repeated press on the active item, which
        // leaves menu mode again if menus were dropped and the item is no button.
        EnterMenuMode(control);
      } else if (!IsButtonControl(control) && wasDropped) {
        ExitMenuMode();
      }
      if (!IsBarControlAlive(this)) return;
      if (FActive && !control->IsWindowControl()) FMenusDropped = true;
    }
  } else if (FActive) {
    SetActive(false);
  }
  if (!IsBarControlAlive(this)) return;
  // A press on an edge of the edit starts sizing. The capture brings the moves and the release
  // here even outside the window, and the base class does not see the press.
  if (FEditSizing) {
    SetCapture(Handle());
    return;
  }
  TCustomdxBarControl::BarLButtonDown(Message);
  if (!IsBarControlAlive(this)) return;
  if (!IsCustomizing()) {
    const int32_t button = CaptionButtonAt(p);
    if (button >= 0) {
      auto& S = BarControlsState();
      S.CaptionButtonPressed = S.CaptionButtonHot = true;
      S.PressedCaptionButton = S.HotCaptionButton = button;
      DrawCaptionButton(button, true, true);
      SetCapture(Handle());
      return;
    }
  }
  if (FLastHitTest == HTCAPTION) {
    // The bars' drag loop takes the bar from here: it needs the point of the window the pointer holds.
    POINT screen = ClientToScreen(p);
    RECT window;
    GetWindowRect(Handle(), &window);
    FDragGrabX = screen.x - window.left;
    FDragGrabY = screen.y - window.top;
    FDragWidth = window.right - window.left;
    FDragHeight = window.bottom - window.top;
    if (!IsCustomizing() && FBar && !BarManager()->IsDesigning()) BarManager()->Bars()->DragBar(this);
    return;
  }
  const RECT mark = GetMarkRect();
  if (GetPainter()->IsQuickCustomizingSupported() && HasMark() && PtInRect(&mark, p)) {
    // A press on the mark toggles it: from any other state to 2, and from 2 back to 1, because the
    // pointer is still on it.
    SetMarkState(FMarkState != 2 ? 2 : 1);
    return;
  }
  // A press outside the client area can also arrive as a client message. It is passed on as a
  // frame press with the last hit test, and in screen coordinates, as that message expects.
  if (!IsCustomizing() && !PtInRect(&client, p)) {
    const POINT screen = ClientToScreen(p);
    SendMessage(Handle(), WM_NCLBUTTONDOWN, static_cast<WPARAM>(FLastHitTest),
                MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
  }
}

void TdxBarControl::BarLButtonUp(TMessage& Message) {
  FIgnoreNextClick = false;
  if (FEditSizing && GetCapture() == Handle()) {
    // Releasing the capture would erase the frame without a width: the width is taken first.
    EndEditSizing(true);
    if (IsBarControlAlive(this) && GetCapture() == Handle()) ReleaseCapture();
    return;
  }
  auto& S = BarControlsState();
  if (HasCaptionButtons() && S.CaptionButtonPressed) {
    const int32_t pressed = S.PressedCaptionButton;
    ReleaseCapture();
    S.CaptionButtonPressed = S.CaptionButtonHot = false;
    DrawCaptionButton(pressed, false, false);
    // The command runs only if the button is released over the one that was pressed, so the user
    // can cancel by dragging off it.
    if (CaptionButtonAt(ToolbarMessagePoint(Message)) == pressed) {
      static const WPARAM kCommands[] = {SC_MINIMIZE, SC_RESTORE, SC_CLOSE};
      if (HWND child = GetMaximizedMDIChild(BarManager()))
        SendMessage(child, WM_SYSCOMMAND, kCommands[pressed], 0);
      else
        BarManager()->DoCloseButtonClick();
    }
  }
  if (!IsBarControlAlive(this)) return;
  TCustomdxBarControl::BarLButtonUp(Message);
}

void TdxBarControl::BarMouseMove(TMessage& Message) {
  const POINT p = ToolbarMessagePoint(Message);
  auto& S = BarControlsState();
  if (HasCaptionButtons()) {
    // While a button is held, only its own look follows the pointer, and the rest of the bar does
    // not react to the move.
    if (S.CaptionButtonPressed) {
      const bool hot = CaptionButtonAt(p) == S.PressedCaptionButton;
      if (hot != S.CaptionButtonHot) {
        S.CaptionButtonHot = hot;
        DrawCaptionButton(S.PressedCaptionButton, hot, true);
      }
      return;
    }
    const int32_t hotButton = CaptionButtonAt(p);
    const bool hot = hotButton >= 0;
    if (hot != S.CaptionButtonHot || (hot && hotButton != S.HotCaptionButton)) {
      // The old button is read before the shared state is overwritten, so that moving from one
      // button straight to the next redraws both.
      const int32_t old = S.CaptionButtonHot ? S.HotCaptionButton : -1;
      S.CaptionButtonHot = hot;
      S.HotCaptionButton = hotButton;
      if (old >= 0) DrawCaptionButton(old, false, false);
      if (hot) DrawCaptionButton(hotButton, true, false);
    }
  }
  if (FEditSizing && IsCustomizing() && GetCapture() == Handle()) {
    EditSizingMove(p);
    return;
  }
  // Resetting the mark waits until the base class has handled the move: SetMarkState(0) clears the
  // hint only if no control is selected, and the move may just have selected one.
  bool resetMark = false;
  if (!IsSameMousePos(p) && !GetActiveBarControl()) {
    TdxBarItemControlPainterClass painter = GetPainter();
    if (painter->IsQuickCustomizingSupported() && HasMark() && FMarkState != 2) {
      const RECT mark = GetMarkRect();
      if (PtInRect(&mark, p))
        SetMarkState(1);
      else
        resetMark = true;
    }
    if (FDockingStyle == dsNone && FBar && FBar->CanClose() && painter->AllowsFloatingDragByCaption()) {
      const RECT close = GetCloseButtonRect();
      if (PtInRect(&close, p)) {
        // Without leave tracking a pointer that goes straight out of the window would leave the
        // close button hot, since BarMouseLeave is what resets it.
        if (!IsMouseLeaveTracked(Handle())) StartMouseLeaveTracking(Handle());
        SetCloseButtonState(1);
      } else {
        SetCloseButtonState(0);
      }
    }
  }
  TCustomdxBarControl::BarMouseMove(Message);
  if (resetMark && IsBarControlAlive(this)) SetMarkState(0);
}

void TdxBarControl::BarMouseLeave(TMessage& Message) {
  // In menu mode the selection stays when the pointer leaves, because the keyboard may go on from
  // it. Only a selected button is repainted.
  if (FActive) {
    if (FSelectedControl && IsButtonControl(FSelectedControl)) FSelectedControl->Repaint();
    return;
  }
  TCustomdxBarControl::BarMouseLeave(Message);
  if (!IsBarControlAlive(this)) return;
  SetCloseButtonState(0);
  auto& S = BarControlsState();
  if (HasCaptionButtons() && S.CaptionButtonHot && !S.CaptionButtonPressed) {
    S.CaptionButtonHot = false;
    DrawCaptionButton(S.HotCaptionButton, false, false);
  }
}

void TdxBarControl::BarLButtonDblClk(TMessage& Message) {
  const POINT p = ToolbarMessagePoint(Message);
  const RECT mark = GetMarkRect();
  // Windows sends the second press of a double click as this message instead of a button-down, so
  // the mark is toggled here as well; otherwise every other quick click on it would be lost.
  if (GetPainter()->IsQuickCustomizingSupported() && HasMark() && PtInRect(&mark, p)) {
    SetMarkState(FMarkState != 2 ? 2 : 1);
  }
  TCustomdxBarControl::BarLButtonDblClk(Message);
}

void TdxBarControl::BarRButtonDown(TMessage& Message) {
  if (GetCapture() == Handle()) ReleaseCapture();
  if (IsCustomizing()) {
    SetActive(false);
    TCustomdxBarControl::BarRButtonDown(Message);
    return;
  }
  TCustomdxBarControl::BarRButtonDown(Message);
  if (!IsBarControlAlive(this)) return;
  // Shown last, after the base class has handled the press and the window is known to be alive.
  ShowBarToolbarsPopupAt(BarManager(), ClientToScreen(ToolbarMessagePoint(Message)));
}

void TdxBarControl::BarKeyDown(TMessage& Message) {
  // Open windows further down the chain get the key first, and the bar handles it itself only if
  // none of them took it.
  if (GetActiveBarControl() && ForwardKey(static_cast<uint16_t>(Message.WParam))) return;
  TCustomdxBarControl::BarKeyDown(Message);
  if (!IsBarControlAlive(this) || !GetActiveBarControl()) return;
  // Read after the base class has run, so a key that it cleared in the message is not handled a
  // second time.
  const uint16_t key = static_cast<uint16_t>(Message.WParam);
  TdxBarItemControl* selection = FSelectedControl;
  switch (key) {
    case VK_RETURN:
    case VK_UP:
    case VK_DOWN:
      if (!selection) return;
      // Enter, Up and Down all open a sub-item. On other items only Enter clicks, and the arrows
      // do nothing.
      if (IsSubItemControl(selection)) {
        if (selection->GetEnabled()) FMenusDropped = true;
        selection->PerformClick(false);
      } else if (key == VK_RETURN) {
        selection->PerformClick(false);
      }
      return;
    case VK_ESCAPE:
      Message.WParam = 0;
      CloseAll();
      return;
    default: return;
  }
}

// ---- messages -------------------------------------------------------------------------------------------------------

void TdxBarControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE:
      Message.Result = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS;
      return;
    case WM_NCCALCSIZE: {
      if (!FBar) break;
      RECT* r = reinterpret_cast<RECT*>(Message.LParam);
      // The same rectangle carries the window's bounds in and the client area out, so the bounds
      // are copied before the base class overwrites them. For either form of the message the
      // rectangle is the first thing LParam points to.
      const RECT window = *r;
      TCustomdxBarControl::WndProc(Message);
      CalcNonClientSize(window, *r);
      return;
    }
    case WM_NCHITTEST:
      if (!FBar) break;
      Message.Result = HitTest(POINT{static_cast<int16_t>(LOWORD(Message.LParam)),
                                     static_cast<int16_t>(HIWORD(Message.LParam))});
      if (IsNonClientHit(Message.Result) && HandleAllocated()) CancelMouseLeaveTracking(Handle());
      return;
    case WM_NCPAINT:
      TCustomdxBarControl::WndProc(Message);
      PaintNonClient();
      return;
    case WM_NCLBUTTONDOWN: {
      // A press on the frame closes open menus first. That can free the bar, hence the test before
      // the drag starts.
      CloseAll();
      if (!IsBarControlAlive(this)) return;
      if (Message.WParam == HTCAPTION && FBar && !BarManager()->IsDesigning()) {
        // The floating caption: the bars' drag loop moves the bar, docking it where it is let go.
        const POINT screen{static_cast<int16_t>(LOWORD(Message.LParam)), static_cast<int16_t>(HIWORD(Message.LParam))};
        RECT window;
        GetWindowRect(Handle(), &window);
        FDragGrabX = screen.x - window.left;
        FDragGrabY = screen.y - window.top;
        FDragWidth = window.right - window.left;
        FDragHeight = window.bottom - window.top;
        BarManager()->Bars()->DragBar(this);
        return;
      }
      if (Message.WParam != HTCLOSE) break;
      CloseButtonLoop();
      return;
    }
    case WM_GETMINMAXINFO: {
      TCustomdxBarControl::WndProc(Message);
      auto* info = reinterpret_cast<MINMAXINFO*>(Message.LParam);
      // Without these limits Windows would force its own minimum size for framed windows, which is
      // wider than a floating bar with few buttons.
      info->ptMinTrackSize = POINT{10, 10};
      info->ptMaxTrackSize = info->ptMaxSize = info->ptMaxPosition = POINT{30000, 30000};
      return;
    }
    case WM_WINDOWPOSCHANGING:
      TCustomdxBarControl::WndProc(Message);
      if (FDockingStyle == dsNone && !IsInternalChange())
        KeepOnScreen(*reinterpret_cast<WINDOWPOS*>(Message.LParam));
      return;
    case WM_WINDOWPOSCHANGED:
      TCustomdxBarControl::WndProc(Message);
      if (!IsInternalChange() && !FDestroying && !ComponentState().Contains(csDestroying)) StorePosition();
      if (TdxBarQuickControl* quick = ActiveQuickControl(); quick && quick->OwnerToolbar() == this) quick->MarkMoved();
      return;
    case WM_SIZING:
      TCustomdxBarControl::WndProc(Message);
      if (FDockingStyle == dsNone) {
        Sizing(static_cast<UINT>(Message.WParam), *reinterpret_cast<RECT*>(Message.LParam));
        // TRUE tells Windows that the sizing rectangle was changed here and has to be used.
        Message.Result = 1;
      }
      return;
    case WM_SIZE:
      if (ComponentState().Contains(csDestroying)) return;
      break;
    case WM_SETCURSOR: {
      // The message also comes up from child windows, such as an edit inside the bar, and their
      // cursor is left to the base class.
      if (reinterpret_cast<HWND>(Message.WParam) != Handle()) break;
      POINT p;
      GetCursorPos(&p);
      p = ScreenToClient(p);
      // While the mouse is captured the edge in use must not change, or a drag of the right edge
      // could turn into one of the left edge halfway.
      if (!GetCapture()) UpdateEditSizing(p);
      if (static_cast<int16_t>(LOWORD(Message.LParam)) != HTCLIENT) break;
      if (FEditSizing) {
        ::SetCursor(Screen ? Screen->Cursors(crdxBarEditSizing) : LoadCursor(nullptr, IDC_SIZEWE));
        Message.Result = 1;
        return;
      }
      if (FBar && !FDragging && FBar->IsDockable()) {
        const RECT grip = GetDragGripRect();
        if (PtInRect(&grip, p)) {
          ::SetCursor(Screen ? Screen->Cursors(crSizeAll) : LoadCursor(nullptr, IDC_SIZEALL));
          Message.Result = 1;
          return;
        }
      }
      break;
    }
    case WM_CAPTURECHANGED:
      // Losing the mouse while sizing an edit takes the frame away; the width stays.
      if (FEditSizingWidth > 0) EndEditSizing(false);
      break;
    case WM_MOUSEACTIVATE:
      TCustomdxBarControl::WndProc(Message);
      if (FDockingStyle == dsNone && !FActive && HandleAllocated())
        SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      return;
    case WM_CANCELMODE: {
      auto& S = BarControlsState();
      if (S.CaptionButtonPressed || S.CaptionButtonHot) {
        if (GetCapture() == Handle()) ReleaseCapture();
        // Both indices are copied before the flags are cleared, and the two buttons are redrawn
        // separately if the pointer had moved from the pressed one to another.
        const int32_t hot = S.HotCaptionButton, pressed = S.PressedCaptionButton;
        S.CaptionButtonPressed = S.CaptionButtonHot = false;
        if (hot >= 0) DrawCaptionButton(hot, false, false);
        if (pressed >= 0 && pressed != hot) DrawCaptionButton(pressed, false, false);
      }
      break;
    }
    case WM_SETFOCUS:
      return;
    case WM_TIMER:
      if (Message.WParam == kMarkTimerId) {
        MarkTimerTick();
        return;
      }
      break;
    case WM_DESTROY:
      // The handle is still valid in WM_DESTROY, which StopMarkTimer needs to kill the timer.
      StopMarkTimer();
      break;
    case WM_LBUTTONDBLCLK:
      if (FLastHitTest == HTCAPTION && FBar && !BarManager()->IsDesigning()) {
        // The window goes away on the way: nothing touches it afterwards.
        ToggleDocking();
        return;
      }
      break;
    case CM_FONTCHANGED: {
      // The canvas font, the rotated font and the metrics have to follow the new font before
      // Rebuild measures the items with them. An internal change skips the rebuild.
      Canvas()->Font()->Assign(Font());
      UpdateRotatedFont();
      UpdateMetrics();
      if (!IsInternalChange()) {
        SelectControlAndOpen(nullptr);
        Rebuild();
      }
      // Goes straight to TCustomControl, passing over the bar base class's own handling of the
      // message.
      TCustomControl::WndProc(Message);
      return;
    }
    default:
      break;
  }
  TCustomdxBarControl::WndProc(Message);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TdxBarControl)

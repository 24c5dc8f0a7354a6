// The filter control's layout, hit testing, scrolling and painting.

#include <algorithm>

#include "rtl/Math.h"
#include "rtl/ScopeExit.h"
#include "ui/base/cxGraphics.h"
#include "ui/base/cxLookAndFeelPainters.h"
#include "ui/editors-more/cxExtEditUtils.h"
#include "ui/editors-more/cxSpinEdit.h"
#include "ui/editors/cxComboBox.h"
#include "ui/editors/cxDropDownEdit.h"
#include "ui/editors/cxEdit.h"
#include "ui/grid/cxFilterControl.h"
#include "winapi/WinGdi.h"
#include "winapi/Windows.h"

namespace {

int32_t FilterRectWidth(const RECT& R) { return R.right - R.left; }
int32_t FilterRectHeight(const RECT& R) { return R.bottom - R.top; }
// A rect whose edges are reversed also counts as empty, so a right of 10 with a left of 20 gives
// true.
bool FilterRectEmpty(const RECT& R) { return R.right <= R.left || R.bottom <= R.top; }

// A value is shown as the filter row's own editor shows it: the properties' default-values provider (the
// item's field defaults) is taken off while the value's picture is made, with the properties' change
// notifications held.
class TcxFilterValueProviderDetached {
public:
  // Keeps a bare pointer to the properties, which must outlive the guard.
  explicit TcxFilterValueProviderDetached(TcxCustomEditProperties* AProperties)
      : FProperties(AProperties), FProvider(AProperties->DefaultValuesProvider()) {
    // The hold starts before the provider is taken off, so that both the removal here and the
    // return in the destructor fall inside one BeginUpdate and EndUpdate pair.
    FProperties->BeginUpdate();
    if (FProvider) FProperties->SetDefaultValuesProvider(nullptr);
  }
  ~TcxFilterValueProviderDetached() {
    // Runs on an exception too, so properties shared with other users get their provider back even
    // when making the picture fails.
    if (FProvider) FProperties->SetDefaultValuesProvider(FProvider);
    FProperties->EndUpdate(false);
  }
  // A copy would put the provider back and call EndUpdate a second time, which would unbalance the
  // hold.
  TcxFilterValueProviderDetached(const TcxFilterValueProviderDetached&) = delete;
  TcxFilterValueProviderDetached& operator=(const TcxFilterValueProviderDetached&) = delete;

private:
  TcxCustomEditProperties* FProperties;
  IcxEditDefaultValuesProvider* FProvider;
};

}  // namespace

// ---- conditions --------------------------------------------------------------------------------------------------

void TcxConditionViewInfo::Calculate(const RECT& ARowRect) {
  // The base goes first because the item's rect starts from ButtonRect; each later part then
  // starts 8 pixels right of the part before it.
  TcxCustomRowViewInfo::Calculate(ARowRect);
  TcxCustomFilterControl* control = Control();
  ItemRect = TextRect(ButtonRect.right + 8, control->FontItem(), ItemCaption);
  OperatorRect = TextRect(ItemRect.right + 8, control->FontCondition(), OperatorText);
  CalculateValues();
}

// Walks the values from left to right, measuring and then placing one before going on to the next,
// because the x of a value depends on the widths of those before it.
void TcxConditionViewInfo::CalculateValues() {
  // Emptied first, so that an operator without a list has no add button to hit, and MeasureWidth
  // then ends at the last value instead.
  AddValueRect = RECT{};
  TcxCustomFilterControl* control = Control();
  TcxFilterControlViewInfo* viewInfo = control->ViewInfo();
  if (!HasValues()) {
    // Old rects would still answer hit tests at places where nothing is drawn any more.
    for (TcxValueInfo& v : Values) v.ValueRect = RECT{};
    return;
  }
  const bool inList = Operator == fcoInList || Operator == fcoNotInList;
  // Relies on between, not between, in list and not in list being numbered 11 to 14 without a gap.
  const bool range = Operator >= fcoBetween && Operator <= fcoNotInList;
  int32_t x = OperatorRect.right + 8;
  if (inList) x += viewInfo->TextWidth(control->FontValue(), "(");
  const TcxFilterControlHitTestInfo& hot = control->HotInfo();
  const TcxFilterControlHitTestInfo& focused = control->FocusedInfo();
  const bool hotTracking = control->IsHotTrackingAllowed();
  for (int32_t i = 0; i < static_cast<int32_t>(Values.size()); ++i) {
    TcxValueInfo& v = Values[static_cast<size_t>(i)];
    const String text = ValueDisplayText(i);
    // A value is active when it is under the mouse and no editing is going on, or when it has the
    // focus and the control has the focus inside. Without hot tracking no value is active.
    v.Active = hotTracking && ((hot.Row == this && hot.HitTest == fhtValue && hot.ValueIndex == i &&
                                control->EditingState() == fesNone) ||
                               (control->HasFocusInside() && focused.Row == this && focused.HitTest == fhtValue &&
                                focused.ValueIndex == i));
    // Leaves the chosen properties and the shown value in FValueProperties and FValueShown, where
    // PlaceValueViewInfo picks them up. No other value may be measured between the two calls.
    SIZE size = CalculateValueViewInfo(v, text);
    int32_t width = size.cx;
    // An active value is widened to at least MinValueWidth, so the values to its right move when
    // it becomes active.
    if (v.Active) width = std::max(width, viewInfo->MinValueWidth);
    // Keeps the value inside its row: with a row of 30 pixels, a picture 34 high is cut to 28.
    const int32_t height = std::min<int32_t>(size.cy, FilterRectHeight(RowRect) - 2);
    const int32_t top = CenterTop(height);
    v.ValueRect = RECT{x, top, x + width, top + height};
    PlaceValueViewInfo(v);
    // Operators 11 to 14 leave room for the separator: a value 50 wide and a separator 10 wide put
    // the next value 68 pixels further on. Otherwise the step is the width plus 4.
    x += range ? width + viewInfo->TextWidth(control->FontValue(), Separator) + 8 : width + 4;
  }
  if (inList && !Values.empty()) {
    // The width of \")0\" holds the closing bracket that DrawRow paints plus one digit's width as
    // a gap before the add button.
    const int32_t left = Values.back().ValueRect.right + viewInfo->TextWidth(control->FontValue(), ")0");
    const int32_t height = FilterRectHeight(RowRect) - 4;
    const int32_t top = CenterTop(height);
    AddValueRect = RECT{left, top, left + viewInfo->TextWidth(control->FontValue(), "000"), top + height};
    AddValueState = viewInfo->ButtonStateOf(this, fhtAddValue);
  }
}

// Picks how the value is shown, sets up the shared value style for it and returns the size its
// picture needs. The picture itself is made later by PlaceValueViewInfo, once the position is
// known.
SIZE TcxConditionViewInfo::CalculateValueViewInfo(TcxValueInfo& AValue, const String& AText) {
  TcxCustomFilterControl* control = Control();
  TcxFilterControlViewInfo* viewInfo = control->ViewInfo();
  TcxCanvas* canvas = viewInfo->Canvas();
  // A Null value shows the null text in the plain text look; another value through the condition's own
  // editor, as the text the helper keeps for it or as the value itself.
  const bool isNull = VarIsNull(AValue.Value);
  TcxCustomEditProperties* properties = isNull || !Properties ? control->GetDefaultProperties() : Properties;
  FValueShown = isNull || (Helper && Helper->DisplaysValueText()) || !Properties ? Variant(AText) : AValue.Value;
  FValueProperties = properties;
  TcxCustomEditStyle* style = control->ValueEditStyle();
  // The style object belongs to the control and serves every value, so font, colors and button
  // look are set anew for each one; PlaceValueViewInfo reads the same settings.
  style->SetFont(control->FontValue());
  style->SetTextColor(control->FontValue()->Color());
  style->SetButtonTransparency(AValue.Active ? ebtNone : ebtHideInactive);
  style->SetColor(AValue.Active ? clWindow : control->Color());
  // Drops the old picture now, since PlaceValueViewInfo makes none when there is no view data, and
  // DrawRow then falls back to plain text.
  AValue.PaintViewInfo.reset();
  SIZE size{0, 0};
  // Reads FValueProperties and FValueShown at the time of the call, so the second run in the
  // handler below works with the replaced pair.
  auto measure = [&] {
    TcxFilterValueProviderDetached detached(FValueProperties);
    TcxCustomEditViewData* data = FValueProperties->CreateViewData(style, true);
    if (!data) return;
    // Declared after the provider guard and so run before it: the view data is gone by the time
    // the provider is put back.
    ScopeExit freeData([data] { data->Free(); });
    data->Enabled = viewInfo->Enabled;
    data->GetEditSize(canvas, FValueShown, size, nullptr, TcxEditSizeProperties{});
  };
  try {
    measure();
  } catch (const Exception&) {
    // A value the editor cannot show (of another type) shows as its text.
    FValueProperties = control->GetDefaultProperties();
    // The failed attempt has already unwound and restored its provider when the replacement is
    // made. An exception from this second attempt is not caught here and goes to the caller.
    FValueShown = Variant(AText);
    measure();
  }
  // Without view data, or with an empty answer, the size comes from the text plus a margin: a text
  // of 40 by 13 gives 46 by 17.
  if (size.cx <= 0 || size.cy <= 0) {
    const SIZE text = viewInfo->TextExtent(control->FontValue(), AText);
    size = SIZE{text.cx + 6, text.cy + 4};
  }
  return size;
}

// Builds the picture for the rect already stored in ValueRect, from what CalculateValueViewInfo
// left behind for this same value.
void TcxConditionViewInfo::PlaceValueViewInfo(TcxValueInfo& AValue) {
  TcxCustomFilterControl* control = Control();
  TcxCanvas* canvas = control->ViewInfo()->Canvas();
  TcxCustomEditProperties* properties = FValueProperties;
  TcxFilterValueProviderDetached detached(properties);
  TcxCustomEditViewData* data = properties->CreateViewData(control->ValueEditStyle(), true);
  if (!data) return;
  ScopeExit freeData([data] { data->Free(); });
  data->Enabled = control->ViewInfo()->Enabled;
  auto* info = CreateAs<TcxCustomEditViewInfo>(properties->GetViewInfoClass());
  // The shared pointer takes the object over at once and releases it through Free, so an exception
  // in the steps below does not leak it.
  AValue.PaintViewInfo = std::shared_ptr<TcxCustomEditViewInfo>(info, [](TcxCustomEditViewInfo* AInfo) { AInfo->Free(); });
  SetEditViewInfoValue(data, canvas, FValueShown, info);
  data->CalculateEditRects(canvas, AValue.ValueRect, false, info, TShiftState{}, mbLeft, POINT{-1, -1});
  // Only drop-down and spin editors keep their buttons in a filter row.
  if (!dynamic_cast<TcxCustomDropDownEditProperties*>(properties) && !dynamic_cast<TcxCustomSpinEditProperties*>(properties))
    info->SetButtonCount(0);
}

// The values' share is the span from the operator's right edge to the end of the last value or of
// the add button: 200 to 320 adds 120, gaps and brackets included.
int32_t TcxConditionViewInfo::MeasureWidth() {
  int32_t values = 0;
  if (HasValues() && !Values.empty())
    values = (FilterRectEmpty(AddValueRect) ? Values.back().ValueRect.right : AddValueRect.right) - OperatorRect.right;
  return TcxCustomRowViewInfo::MeasureWidth() + FilterRectWidth(ItemRect) + FilterRectWidth(OperatorRect) + values;
}

void TcxConditionViewInfo::GetHitTestInfo(const POINT& P, TcxFilterControlHitTestInfo& AInfo) {
  TcxCustomRowViewInfo::GetHitTestInfo(P, AInfo);
  // A part that the base has already recognized keeps its hit; the condition's own parts are tried
  // only when there is none.
  if (AInfo.HitTest != fhtNone) return;
  if (PtInRect(&ItemRect, P)) {
    AInfo.HitTest = fhtItem;
  } else if (PtInRect(&OperatorRect, P)) {
    AInfo.HitTest = fhtOperator;
  } else if (PtInRect(&AddValueRect, P)) {
    AInfo.HitTest = fhtAddValue;
  } else {
    // A point on a gap, bracket or separator matches no value, so the hit stays fhtNone and
    // ValueIndex is not set.
    for (int32_t i = 0; i < static_cast<int32_t>(Values.size()); ++i)
      if (PtInRect(&Values[static_cast<size_t>(i)].ValueRect, P)) {
        AInfo.HitTest = fhtValue;
        AInfo.ValueIndex = i;
        return;
      }
  }
}

// ---- view info ---------------------------------------------------------------------------------------------------

TcxFilterControlViewInfo::TcxFilterControlViewInfo(TcxCustomFilterControl* AControl) : FControl(AControl) {
  FBitmap = New<TBitmap>();
  // One pixel is enough to measure text with; Calculate gives the bitmap its real size.
  FBitmap->SetSize(1, 1);
  FCanvas = New<TcxCanvas>(FBitmap->Canvas());
}

TcxFilterControlViewInfo::~TcxFilterControlViewInfo() {
  // The canvas wraps the bitmap's canvas, so it has to go before the bitmap.
  FreeAndNil(FCanvas);
  FreeAndNil(FBitmap);
}

// Measures on the off-screen canvas and leaves AFont set there, so drawing code has to assign its
// own font afterwards.
SIZE TcxFilterControlViewInfo::TextExtent(TFont* AFont, const String& AText) {
  FCanvas->Font()->Assign(AFont);
  SIZE size{0, 0};
  FCanvas->TextExtent(AText, size);
  return size;
}

// The order of the tests is the precedence: disabled beats focused, and focused beats hot.
TcxButtonState TcxFilterControlViewInfo::ButtonStateOf(TcxCustomRowViewInfo* ARow, TcxFilterControlHitTest AKind) {
  if (!Enabled) return cxbsDisabled;
  const TcxFilterControlHitTestInfo& focused = FControl->FocusedInfo();
  const TcxFilterControlHitTestInfo& hot = FControl->HotInfo();
  // The add condition button belongs to no row, so its row is not compared and callers pass
  // nullptr.
  const bool anyRow = AKind == fhtAddCondition;
  if ((anyRow || focused.Row == ARow) && focused.HitTest == AKind) return cxbsDefault;
  if (FControl->IsHotTrackingAllowed() && (anyRow || hot.Row == ARow) && hot.HitTest == AKind) return cxbsHot;
  return cxbsNormal;
}

// Lays out every row, also those scrolled out of sight, then the add condition button beneath the
// last row, and finally the focus rect. Has to run again whenever the size, the scroll position or
// the rows change.
void TcxFilterControlViewInfo::Calculate() {
  FBitmap->SetSize(std::max(1, FControl->Width()), std::max(1, FControl->Height()));
  // Set before the rows are calculated, because their button states and value pictures read it.
  Enabled = FControl->HasItems() && FControl->Enabled();
  TFont* fonts[4] = {FControl->Font(), FControl->FontBoolOperator(), FControl->FontItem(), FControl->FontCondition()};
  RowHeight = 0;
  for (TFont* font : fonts) RowHeight = std::max(RowHeight, TextExtent(font, "Qq").cy);
  MinValueWidth = 12 * TextWidth(FControl->Font(), "0");
  const int32_t editorHeight = TextExtent(FControl->FontValue(), "Yy").cy + 6;
  // One and a half times the tallest text or value editor: 20 pixels give a row of 30.
  RowHeight = MulDiv(std::max(RowHeight, editorHeight), 3, 2);
  const RECT content = FControl->ContentRect();
  RECT r{content.left - FControl->LeftPos(), content.top, content.right, content.top + RowHeight};
  // The first row starts above the content when scrolled: with TopRow 3 and rows of 30 it lies 90
  // pixels higher, which puts row 3 at the content's top.
  OffsetRect(&r, 0, -FControl->TopRow() * RowHeight);
  MaxRowWidth = 0;
  for (int32_t i = 0; i < FControl->RowCount(); ++i) {
    TcxCustomRowViewInfo* row = FControl->Rows(i);
    row->Calculate(r);
    MaxRowWidth = std::max(MaxRowWidth, row->MeasureWidth());
    OffsetRect(&r, 0, RowHeight);
  }
  // Needs at least one row. After the loop r stands one row below the last, which is where the
  // button goes.
  TcxCustomRowViewInfo* last = FControl->Rows(FControl->RowCount() - 1);
  const int32_t left = r.left + last->Indent + 4;
  const int32_t width = TextWidth(FControl->Font(), AddConditionCaption + "00");
  const int32_t height = RowHeight - 4;
  // Centers the button in its row: a row of 30 gives a height of 26 and 2 pixels above and below.
  const int32_t top = r.top + (RowHeight - height) / 2;
  AddConditionRect = RECT{left, top, left + width, top + height};
  MaxRowWidth = std::max(MaxRowWidth, width + last->Indent + 4);
  ButtonState = ButtonStateOf(nullptr, fhtAddCondition);
  // Comes last because it copies rects that the rows and values have only just received.
  CalculateFocusRect();
}

void TcxFilterControlViewInfo::CalculateFocusRect() {
  FocusRect = RECT{};
  // With no items to filter by, the focus is shown around the whole content, inset by 2 pixels.
  if (!FControl->HasItems()) {
    FocusRect = FControl->ContentRect();
    InflateRect(&FocusRect, -2, -2);
    return;
  }
  const TcxFilterControlHitTestInfo& focused = FControl->FocusedInfo();
  // Both casts give nullptr for a missing row or one of the other kind, so a hit test that does
  // not suit the row leaves the rect empty.
  auto* group = dynamic_cast<TcxGroupViewInfo*>(focused.Row);
  auto* condition = dynamic_cast<TcxConditionViewInfo*>(focused.Row);
  switch (focused.HitTest) {
    case fhtBoolOperator:
      if (group) FocusRect = group->BoolOperatorRect;
      break;
    case fhtItem:
      if (condition) FocusRect = condition->ItemRect;
      break;
    case fhtOperator:
      if (condition) FocusRect = condition->OperatorRect;
      break;
    case fhtValue:
      // The index is checked against the current values, so one left from a longer list gives no
      // focus rect.
      if (condition && focused.ValueIndex >= 0 && focused.ValueIndex < static_cast<int32_t>(condition->Values.size()))
        FocusRect = condition->Values[static_cast<size_t>(focused.ValueIndex)].ValueRect;
      break;
    // The other targets get no focus rect of this kind; for buttons, ButtonStateOf shows the focus
    // through the button state.
    default: return;
  }
  // An empty rect must stay empty: grown by 1 it would become -1, -1, 1, 1 and Paint would draw
  // it.
  if (!FilterRectEmpty(FocusRect)) InflateRect(&FocusRect, 1, 1);
}

void TcxFilterControlViewInfo::GetHitTestInfo(TShiftState AShift, const POINT& P, TcxFilterControlHitTestInfo& AInfo) {
  AInfo = TcxFilterControlHitTestInfo{};
  AInfo.Mouse = P;
  AInfo.Shift = AShift;
  // Outside every row the answer still names the focused row, or the root without one, while
  // HitTest keeps its default.
  AInfo.Row = FControl->FocusedInfo().Row ? FControl->FocusedInfo().Row : FControl->Root();
  const RECT content = FControl->ContentRect();
  if (!PtInRect(&content, P)) return;
  if (PtInRect(&AddConditionRect, P)) {
    AInfo.HitTest = fhtAddCondition;
    return;
  }
  // Rows above TopRow are scrolled out, so they are not searched.
  for (int32_t i = FControl->TopRow(); i < FControl->RowCount(); ++i) {
    TcxCustomRowViewInfo* row = FControl->Rows(i);
    if (!PtInRect(&row->RowRect, P)) continue;
    AInfo.Row = row;
    row->GetHitTestInfo(P, AInfo);
    return;
  }
}

// Recalculates one row in its present place. MaxRowWidth, FocusRect and the scroll bars are left
// as they are; LayoutChanged brings those up to date.
void TcxFilterControlViewInfo::InvalidateRow(TcxCustomRowViewInfo* ARow) {
  ARow->Calculate(ARow->RowRect);
  if (FControl->HandleAllocated()) FControl->InvalidateRect(ARow->RowRect, false);
}

void TcxFilterControlViewInfo::UpdateAddConditionState() {
  const TcxButtonState state = ButtonStateOf(nullptr, fhtAddCondition);
  // Repaints only on a real change of state, so repeated calls with the same state cost no
  // painting.
  if (state == ButtonState) return;
  ButtonState = state;
  if (FControl->HandleAllocated()) FControl->InvalidateRect(AddConditionRect, true);
}

// ---- painting ----------------------------------------------------------------------------------------------------

void TcxFilterControlViewInfo::DrawText(TcxCanvas* ACanvas, int32_t X, int32_t Y, TFont* AFont, const String& AText) {
  ACanvas->Font()->Assign(AFont);
  ACanvas->Brush()->SetStyle(bsClear);
  // Disabled text looks engraved: a light copy one pixel down and right, then the dark text over
  // it.
  if (!Enabled) {
    ACanvas->Font()->SetColor(clBtnHighlight);
    ACanvas->Canvas()->TextOut(X + 1, Y + 1, AText);
    ACanvas->Font()->SetColor(clBtnShadow);
  }
  ACanvas->Canvas()->TextOut(X, Y, AText);
  // The canvas is shared by the whole painting, so the clear brush must not stay on for later
  // fills.
  ACanvas->Brush()->SetStyle(bsSolid);
}

void TcxFilterControlViewInfo::DrawLevelLines(TcxCanvas* ACanvas, TcxCustomRowViewInfo* ARow) {
  TcxGroupViewInfo* parent = ARow->Parent();
  if (parent == nullptr) return;
  // The row's own half button width is used for its ancestors too, which puts each line at the
  // middle of a button only when all buttons are equally wide.
  const int32_t half = FilterRectWidth(ARow->ButtonRect) / 2;
  const int32_t x = parent->ButtonRect.left + half;
  const int32_t middle = ARow->RowRect.top + FilterRectHeight(ARow->RowRect) / 2;
  const TColor dark = ColorToRGB(cl3DDkShadow);
  // Dotted lines: every other pixel, as a one-pixel checkerboard draws them.
  auto dotV = [&](int32_t ax, int32_t y1, int32_t y2) {
    // The parity comes from the control's coordinates, not from the start of the line, so the dots
    // run on evenly from one row to the next: at x 16, the even y are drawn.
    for (int32_t y = y1; y < y2; ++y)
      if (((ax ^ y) & 1) == 0) ACanvas->SetPixel(ax, y, dark);
  };
  auto dotH = [&](int32_t x1, int32_t x2, int32_t y) {
    for (int32_t ax = x1; ax < x2; ++ax)
      if (((ax ^ y) & 1) == 0) ACanvas->SetPixel(ax, y, dark);
  };
  dotV(x, ARow->RowRect.top, middle);
  // The last child's line ends at its middle, forming a corner; with a later sibling it goes on to
  // the row's bottom.
  if (!ARow->IsLast()) dotV(x, middle, ARow->RowRect.bottom);
  dotH(x, ARow->ButtonRect.left - 3, middle);
  // Each ancestor that has later siblings needs its line carried through this row, otherwise there
  // would be a gap between it and the next sibling. The root has no siblings and ends the walk.
  for (TcxCustomRowViewInfo* ancestor = parent; ancestor->Parent(); ancestor = ancestor->Parent())
    if (!ancestor->IsLast())
      dotV(ancestor->Parent()->ButtonRect.left + half, ARow->RowRect.top, ARow->RowRect.bottom);
}

void TcxFilterControlViewInfo::DrawRow(TcxCanvas* ACanvas, TcxCustomRowViewInfo* ARow) {
  TcxCustomLookAndFeelPainterClass painter = FControl->GetPainter();
  ACanvas->SetBrushColor(FControl->Color());
  ACanvas->FillRect(ARow->RowRect);
  ACanvas->Font()->Assign(FControl->Font());
  painter->PaintButton(ACanvas, ARow->ButtonRect, ARow->ButtonText, ARow->ButtonState);
  if (auto* group = dynamic_cast<TcxGroupViewInfo*>(ARow)) {
    DrawText(ACanvas, group->CaptionRect.left, group->CaptionRect.top + 1, FControl->Font(), group->Caption);
    DrawText(ACanvas, group->BoolOperatorRect.left + 1, group->BoolOperatorRect.top + 1, FControl->FontBoolOperator(),
             TcxCustomFilterControl::BoolOperatorText(group->BoolOperator));
  } else if (auto* condition = dynamic_cast<TcxConditionViewInfo*>(ARow)) {
    DrawText(ACanvas, condition->ItemRect.left + 1, condition->ItemRect.top + 1, FControl->FontItem(),
             condition->ItemCaption);
    DrawText(ACanvas, condition->OperatorRect.left + 1, condition->OperatorRect.top + 1, FControl->FontCondition(),
             condition->OperatorText);
    if (condition->HasValues()) {
      const bool inList = condition->Operator == fcoInList || condition->Operator == fcoNotInList;
      const bool between = condition->Operator == fcoBetween || condition->Operator == fcoNotBetween;
      const size_t count = condition->Values.size();
      for (size_t i = 0; i < count; ++i) {
        const TcxValueInfo& v = condition->Values[i];
        // The value's editor picture paints itself; the active value gets a frame around it.
        if (v.PaintViewInfo) {
          v.PaintViewInfo->Draw(ACanvas);
        } else {
          DrawText(ACanvas, v.ValueRect.left + 3, v.ValueRect.top + 2, FControl->FontValue(),
                   condition->ValueDisplayText(static_cast<int32_t>(i)));
        }
        // Drawn after the picture, which would otherwise cover the frame.
        if (v.Active) ACanvas->FrameRect(v.ValueRect, clBtnShadow);
        // Separators stand only between neighbours, so three values get two.
        if (i + 1 < count) {
          if (between)
            DrawText(ACanvas, v.ValueRect.right + 4, v.ValueRect.top + 1, FControl->FontCondition(), condition->Separator);
          else if (inList)
            DrawText(ACanvas, v.ValueRect.right + 2, v.ValueRect.top + 1, FControl->FontValue(), condition->Separator);
        }
      }
      if (inList && count > 0) {
        DrawText(ACanvas, condition->OperatorRect.right + 4, condition->OperatorRect.top, FControl->FontValue(), "(");
        const RECT& last = condition->Values.back().ValueRect;
        DrawText(ACanvas, last.right + 3, last.top + 1, FControl->FontValue(), ")");
        // DrawText has left the value font on the canvas; the button's caption uses the control's
        // font.
        ACanvas->Font()->Assign(FControl->Font());
        painter->PaintButton(ACanvas, condition->AddValueRect, "+", condition->AddValueState);
      }
    }
  }
  // The lines come after the row's background fill, which would wipe them out.
  if (FControl->ShowLevelLines() && ARow->Level() > 0) DrawLevelLines(ACanvas, ARow);
}

// Everything is painted into the off-screen bitmap and copied to the screen in one step, so the
// partly drawn stages are never seen.
void TcxFilterControlViewInfo::Paint(TCanvas* ACanvas) {
  // A size change that has had no layout yet is caught here, because both the bitmap and the rects
  // depend on the size.
  if (FBitmap->Width() != FControl->Width() || FBitmap->Height() != FControl->Height()) Calculate();
  TcxCanvas* canvas = FCanvas;
  const RECT content = FControl->ContentRect();
  canvas->SetBrushColor(FControl->Color());
  canvas->FillRect(content);
  for (int32_t i = FControl->TopRow(); i < FControl->RowCount(); ++i) {
    TcxCustomRowViewInfo* row = FControl->Rows(i);
    DrawRow(canvas, row);
    // Rows are ordered from top to bottom, so all after this one lie below the content as well.
    if (row->RowRect.top > content.bottom) break;
  }
  canvas->Font()->Assign(FControl->Font());
  FControl->GetPainter()->PaintButton(canvas, AddConditionRect, AddConditionCaption, ButtonState);
  if (!FilterRectEmpty(FocusRect) && FControl->HasFocusInside()) {
    canvas->Font()->SetColor(clBlack);
    canvas->SetBrushColor(clWhite);
    canvas->DrawFocusRect(FocusRect);
  }
  // Rows are not clipped to the content here, so the border is painted over whatever runs past it.
  FControl->GetPainter()->PaintControlBorder(canvas, FControl->ControlRect());
  const RECT all{0, 0, FControl->Width(), FControl->Height()};
  ACanvas->CopyRect(all, FBitmap->Canvas(), all);
}

// ---- the control's layout and scrolling --------------------------------------------------------------------------

void TcxCustomFilterControl::EndUpdate() {
  // A surplus call does not take the count below 0. Of nested updates only the outermost end leads
  // to a layout.
  if (FLockCount > 0) --FLockCount;
  if (FLockCount == 0) LayoutChanged();
}

void TcxCustomFilterControl::LayoutChanged() {
  // A call made while a layout is running is dropped, so the scroll bar refresh below cannot start
  // another one.
  if (FLockCount > 0 || FInLayoutChanged || FViewInfo == nullptr) return;
  if (IsDestroying() || ComponentState().Contains(csLoading) || !HandleAllocated()) return;
  if (FCombo && FCombo->DroppedDown()) return;
  FInLayoutChanged = true;
  // Clears the flag even when the calculation throws; left set, it would block every later layout.
  ScopeExit done([&] { FInLayoutChanged = false; });
  FViewInfo->Calculate();
  const RECT content = ContentRect();
  // Scrolls back while a whole row would fit below the add button. With rows of 30, a content
  // bottom of 300 and the button ending at 230, TopRow drops by 2 and the button ends at 290. Each
  // step recalculates because the condition reads the new rect.
  while (FTopRow > 0 && content.bottom - FViewInfo->AddConditionRect.bottom >= FViewInfo->RowHeight + 2) {
    --FTopRow;
    FViewInfo->Calculate();
  }
  // The unused space on the right: a content right of 400, LeftPos 100 and a widest row of 450
  // give 48, so LeftPos becomes 52.
  const int32_t gap = content.right + FLeftPos - FViewInfo->MaxRowWidth - 2;
  if (FLeftPos > 0 && gap > 0) {
    FLeftPos = std::max(0, FLeftPos - gap);
    FViewInfo->Calculate();
  }
  RefreshScrollBars();
  Invalidate();
}

void TcxCustomFilterControl::ComputeScrollBarsData() {
  // RowHeight is a divisor below, so nothing is reported until a layout has set it.
  if (FViewInfo == nullptr || FViewInfo->RowHeight == 0) return;
  const RECT content = ContentRect();
  // The vertical bar counts in rows and the horizontal one in pixels. Its page matches that of
  // Scroll: 300 pixels of content with rows of 30 give 9.
  SetScrollBarInfo(sbVertical, 0, RowCount() - 1, 1, (content.bottom - content.top) / FViewInfo->RowHeight - 1, FTopRow,
                   true, true);
  SetScrollBarInfo(sbHorizontal, 0, FViewInfo->MaxRowWidth, 1, content.right - content.left, FLeftPos, true, true);
}

void TcxCustomFilterControl::Scroll(TScrollBarKind AKind, TScrollCode ACode, int32_t& APos) {
  const RECT content = ContentRect();
  if (FViewInfo->RowHeight == 0) return;
  if (AKind == sbVertical) {
    // One less than the rows that fit, so a row from the previous page stays in view.
    const int32_t page = (content.bottom - content.top) / FViewInfo->RowHeight - 1;
    switch (ACode) {
      case scLineUp: SetTopRow(FTopRow - 1); break;
      case scLineDown: SetTopRow(FTopRow + 1); break;
      case scPageUp: SetTopRow(FTopRow - page); break;
      case scPageDown: SetTopRow(FTopRow + page); break;
      case scTrack: SetTopRow(APos); break;
      default: break;
    }
    // Hands back the position actually reached, which the setter may have limited, so that the
    // caller does not keep the requested one.
    APos = FTopRow;
  } else {
    const int32_t page = content.right - content.left;
    switch (ACode) {
      case scLineUp: SetLeftPos(FLeftPos - 8); break;
      case scLineDown: SetLeftPos(FLeftPos + 8); break;
      case scPageUp: SetLeftPos(FLeftPos - page); break;
      case scPageDown: SetLeftPos(FLeftPos + page); break;
      case scTrack: SetLeftPos(APos); break;
      default: break;
    }
    APos = FLeftPos;
  }
}

void TcxCustomFilterControl::SetTopRow(int32_t AValue) {
  const RECT content = ContentRect();
  const int32_t visible = FViewInfo->RowHeight > 0 ? (content.bottom - content.top) / FViewInfo->RowHeight : 0;
  // The extra 1 leaves a place for the add condition button: with 10 rows and 4 visible the limit
  // is 7, showing rows 7 to 9 and the button. When everything fits, the limit is raised to 0.
  AValue = std::max(0, std::min(AValue, RowCount() - visible + 1));
  if (AValue == FTopRow) return;
  FTopRow = AValue;
  LayoutChanged();
}

void TcxCustomFilterControl::SetLeftPos(int32_t AValue) {
  const RECT content = ContentRect();
  // A widest row of 500 in a content of 400 allows up to 101; rows that fit give a negative limit,
  // which becomes 0.
  AValue = std::max(0, std::min(AValue, FViewInfo->MaxRowWidth - (content.right - content.left) + 1));
  if (AValue == FLeftPos) return;
  FLeftPos = AValue;
  LayoutChanged();
}

// Scrolls vertically first and then horizontally. It sets the two positions directly rather than
// through their setters, so the full layout runs once, at the end.
void TcxCustomFilterControl::MakeFocusedVisible() {
  if (!HandleAllocated() || FViewInfo->RowHeight == 0) return;
  const RECT content = ContentRect();
  TcxCustomRowViewInfo* row = FFocused.Row ? FFocused.Row : FRoot;
  const int32_t index = std::max(0, IndexOfRow(row));
  if (index < FTopRow) {
    FTopRow = index;
  } else {
    // Uses the rects of the last calculation, so the rows must have been laid out since they last
    // changed.
    int32_t bottom = FFocused.HitTest == fhtAddCondition ? FViewInfo->AddConditionRect.bottom : row->RowRect.bottom;
    while (content.bottom < bottom && FTopRow < RowCount()) {
      ++FTopRow;
      // Follows the shift by arithmetic instead of a new layout: a bottom of 380 in a content
      // ending at 300, with rows of 30, takes three steps to 290.
      bottom -= FViewInfo->RowHeight;
    }
  }
  // Refreshes the rects for the new TopRow before the focused part's rect is read below.
  FViewInfo->Calculate();
  RECT r{};
  auto* group = dynamic_cast<TcxGroupViewInfo*>(row);
  auto* condition = dynamic_cast<TcxConditionViewInfo*>(row);
  switch (FFocused.HitTest) {
    case fhtButton:
      r = row->ButtonRect;
      if (row == FRoot) r.left -= 4;
      break;
    case fhtBoolOperator:
      if (group) r = group->BoolOperatorRect;
      break;
    case fhtItem:
      if (condition) r = condition->ItemRect;
      break;
    case fhtOperator:
      if (condition) r = condition->OperatorRect;
      break;
    case fhtValue:
      if (condition && FFocused.ValueIndex >= 0 && FFocused.ValueIndex < static_cast<int32_t>(condition->Values.size()))
        r = condition->Values[static_cast<size_t>(FFocused.ValueIndex)].ValueRect;
      break;
    case fhtAddCondition: r = FViewInfo->AddConditionRect; break;
    case fhtAddValue:
      if (condition) r = condition->AddValueRect;
      break;
    default: break;
  }
  if (!FilterRectEmpty(r)) {
    int32_t shift = 0;
    // Brings the right edge to 2 pixels inside the content: a part ending at 430 with a content
    // right of 400 shifts by 32.
    if (r.right >= content.right) shift = r.right - (content.right - 2);
    // The left edge wins over the right one, so a part wider than the content shows its beginning.
    if (r.left - shift < content.left) shift = r.left - content.left;
    FLeftPos = std::max(0, FLeftPos + shift);
  }
  LayoutChanged();
}

void TcxCustomFilterControl::Paint() {
  if (FViewInfo == nullptr) return;
  FViewInfo->Paint(Canvas());
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxFilterControlViewInfo)

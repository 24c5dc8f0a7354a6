// The filter box of the table views: the band, its four buttons and their painters.

#include "ui/grid/cxGridFilterBox.h"

#include <algorithm>

#include "rtl/Math.h"
#include "rtl/ObjLinks.h"
#include "rtl/ScopeExit.h"
#include "ui/base/cxClasses.h"
#include "ui/base/cxLookAndFeelPainters.h"
#include "ui/data/cxCustomData.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridCustomTableView.h"
#include "ui/grid/cxGridFilterPopup.h"
#include "ui/grid/cxGridRecords.h"

// ---- the band ----------------------------------------------------------------------------------------------------

TcxGridFilterViewInfo::TcxGridFilterViewInfo(TcxCustomGridTableViewInfo* AGridViewInfo)
    : TcxCustomGridPartViewInfo(AGridViewInfo) {}

// The buttons are built here and not in the constructor because their own constructors reach back
// through the container to this band for TableViewInfo(), so the band has to be constructed first.
void TcxGridFilterViewInfo::AfterConstruction() {
  TcxCustomGridPartViewInfo::AfterConstruction();
  FButtonsViewInfo = New<TcxGridFilterButtonsViewInfo>(this);
}

void TcxGridFilterViewInfo::BeforeDestruction() {
  // Must be set before the buttons are freed: GetTextAreaBounds asks the container for its button
  // widths, and StateChanged skips its text repaint once this flag is up.
  FDestroying = true;
  FreeAndNil(FButtonsViewInfo);
  TcxCustomGridPartViewInfo::BeforeDestruction();
}

// Looked up through the view on every call and not cached, so the band holds no pointer that has
// to be kept in step with the data controller.
TcxDataFilterCriteria* TcxGridFilterViewInfo::Filter() const {
  return TableViewInfo()->GridView()->DataController()->Filter();
}

TcxCustomGridTableFiltering* TcxGridFilterViewInfo::Filtering() const { return TableViewInfo()->GridView()->Filtering(); }

// Any position other than fpTop puts the band at the bottom.
int32_t TcxGridFilterViewInfo::GetAlignment() { return Filtering()->Position() == fpTop ? paTop : paBottom; }

// Modes other than fvNever and fvAlways tie the band to the filter: it shows while there are
// criteria. The test is IsEmpty and not Active, so switching a filter off with the check box does
// not by itself decide whether the band shows.
bool TcxGridFilterViewInfo::GetVisible() {
  switch (Filtering()->Visible()) {
    case fvNever: return false;
    case fvAlways: return true;
    default: return !Filter()->IsEmpty();
  }
}

// The taller of text and buttons wins. With a text height of 13 and a tallest button of 17, the
// text asks for 23 and the buttons for 17 + 8 = 25, so the band is 25 high.
int32_t TcxGridFilterViewInfo::CalculateHeight() {
  // TextHeight depends on the font, which comes from the view parameters, so these are resolved
  // before measuring.
  EnsureParamsCalculated();
  return std::max(TextHeight() + 10, FButtonsViewInfo->GetHeight());
}

// The band spans the view's client width whatever the length of the filter text.
int32_t TcxGridFilterViewInfo::CalculateWidth() {
  const RECT& base = TableViewInfo()->BaseClientBounds();
  return base.right - base.left;
}

void TcxGridFilterViewInfo::Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  // The band's own bounds come first: GetButtonsCalculationBounds returns Bounds(), and the
  // drop-down button places itself by the band's text bounds.
  TcxCustomGridPartViewInfo::Calculate(ALeft, ATop, AWidth, AHeight);
  RECT r;
  GetButtonsCalculationBounds(r);
  FButtonsViewInfo->Calculate(r);
}

TBitmap* TcxGridFilterViewInfo::GetBackgroundBitmap() {
  // A view whose background bitmaps are not of the table kind has no filter box bitmap, so the
  // cast may fail and the result is null.
  auto* bitmaps = dynamic_cast<TcxCustomGridTableBackgroundBitmaps*>(TableViewInfo()->GridView()->BackgroundBitmaps());
  return bitmaps ? bitmaps->GetEffectiveBitmap(TcxCustomGridTableBackgroundBitmaps::bbFilterBox) : nullptr;
}

void TcxGridFilterViewInfo::GetViewParams(TcxViewParamsRec& AParams) {
  TableViewInfo()->GridView()->Styles()->ResolveViewParams(TcxCustomGridTableViewStyles::vsFilterBox, nullptr,
                                                            nullptr, AParams);
}

void TcxGridFilterViewInfo::GetText(String& AText) {
  AText = Filter()->GetFilterCaption();
  // An empty caption is replaced by a "filter is empty" text, which matters with fvAlways, where
  // the band stays up without any criteria.
  if (AText.empty()) AText = TranslateString("<Фильтр пуст>");
}

void TcxGridFilterViewInfo::GetTextAreaBounds(RECT& R) {
  TcxCustomGridPartViewInfo::GetTextAreaBounds(R);
  // Space is reserved on both sides for the visible buttons, using the same gaps as
  // TcxGridFilterButtonsViewInfo::Calculate. If the two drift apart, the text runs under the
  // buttons or leaves a hole. The final 3 pixels on either side are extra breathing room.
  R.left += FButtonsViewInfo->GetWidth(false);
  R.right -= FButtonsViewInfo->GetWidth(true);
  InflateRect(&R, -3, 0);
}

// The text reacts to the mouse under the same condition that shows the drop-down button, since
// pressing it does nothing but open that button's list.
bool TcxGridFilterViewInfo::HandlesMouse() { return Filtering()->HasVisibleMRUItems(); }

// Narrows the inherited test to the text rectangle, so the empty part of the band neither lights
// up the text nor counts as a press on it.
bool TcxGridFilterViewInfo::IsHitTestOf(TcxCustomGridHitTest* AHitTest) {
  if (!TcxCustomGridPartViewInfo::IsHitTestOf(AHitTest)) return false;
  RECT text;
  GetTextBounds(text);
  const POINT p = AHitTest->Pos();
  return PtInRect(&text, p) != 0;
}

TClass TcxGridFilterViewInfo::GetHitTestClass() { return TcxGridFilterHitTest::StaticClass(); }

TcxCustomGridCellPainterClass TcxGridFilterViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridFilterPainter>();
}

TcxCustomGridHitTest* TcxGridFilterViewInfo::GetHitTest(POINT P) {
  // Buttons lie inside the band's bounds, so they are asked first; otherwise the band would claim
  // the points that belong to them.
  if (TcxCustomGridHitTest* hitTest = FButtonsViewInfo->GetHitTest(P)) return hitTest;
  return TcxCustomGridPartViewInfo::GetHitTest(P);
}

void TcxGridFilterViewInfo::StateChanged() {
  // The text is a second handle of the drop-down: only the text repaints, and a press opens the list.
  if (!FDestroying) {
    RECT text;
    GetTextBounds(text);
    TableViewInfo()->GridView()->InvalidateRect(text);
  }
  TcxCustomGridPartViewInfo::StateChanged();
  // A press on the text is handed on to the drop-down button, whose own StateChanged opens the
  // list. When the list closes, the button's BeforeStateChange returns the band to normal; that
  // second pass through here finds no pressed state, so the two do not chase each other.
  if (State() == gcsPressed)
    if (TcxGridFilterDropDownButtonViewInfo* dropDown = FButtonsViewInfo->DropDownButtonViewInfo())
      if (dropDown->GetVisible()) dropDown->SetState(gcsPressed);
}

// ---- the buttons -------------------------------------------------------------------------------------------------

void TcxGridFilterButtonsViewInfo::AfterConstruction() {
  TObject::AfterConstruction();
  // CreateItems is virtual, and a call from the constructor would not reach a descendant's
  // override; here it does. DestroyItems is called from BeforeDestruction for the same reason.
  CreateItems();
}

void TcxGridFilterButtonsViewInfo::BeforeDestruction() {
  DestroyItems();
  TObject::BeforeDestruction();
}

// The container takes ownership: DestroyItems frees whatever was added. The order of adding is
// also the order of layout, hit testing and painting.
void TcxGridFilterButtonsViewInfo::AddItem(TcxCustomGridFilterButtonViewInfo* AItem) { FItems.push_back(AItem); }

void TcxGridFilterButtonsViewInfo::CreateItems() {
  // Order decides the places. Close and activate fill the left side from the edge inwards;
  // customize takes the right edge and the drop-down button lands to the left of it.
  AddItem(New<TcxGridFilterCloseButtonViewInfo>(this));
  AddItem(New<TcxGridFilterActivateButtonViewInfo>(this));
  AddItem(New<TcxGridFilterCustomizeButtonViewInfo>(this));
  auto* dropDown = New<TcxGridFilterDropDownButtonViewInfo>(this);
  AddItem(dropDown);
  // A second, typed pointer to an item that FItems already owns, kept so that the band can reach
  // this button without searching.
  FDropDownButton = dropDown;
}

void TcxGridFilterButtonsViewInfo::DestroyItems() {
  // Items go in reverse order of creation. The drop-down button is freed here as part of the list,
  // so its extra pointer is just cleared afterwards.
  for (size_t i = FItems.size(); i-- > 0;) FItems[i]->Free();
  FItems.clear();
  FDropDownButton = nullptr;
}

// Tallest visible button plus 8, which leaves 4 pixels above and below once Calculate centres it.
// With no visible button the result is 0 and not 8, so the text alone sets the band's height.
int32_t TcxGridFilterButtonsViewInfo::GetHeight() {
  int32_t result = 0;
  bool any = false;
  for (TcxCustomGridFilterButtonViewInfo* item : FItems)
    if (item->GetVisible()) {
      any = true;
      result = std::max(result, item->CalculateHeight());
    }
  return any ? result + 8 : 0;
}

// Width taken by the visible buttons of one side: a 4 pixel gap after each and one more at the
// edge. Two left buttons of 13 and 15 give 17 + 19 + 4 = 40, the very point Calculate reaches: 4
// to 17, 21 to 36, next free position 40. A side without visible buttons takes 0.
int32_t TcxGridFilterButtonsViewInfo::GetWidth(bool ARightAligned) {
  int32_t result = 0;
  bool any = false;
  for (TcxCustomGridFilterButtonViewInfo* item : FItems)
    if (item->GetVisible() && item->IsRightAligned() == ARightAligned) {
      any = true;
      result += item->CalculateWidth() + 4;
    }
  return any ? result + 4 : 0;
}

// Places the buttons from both edges towards the middle, with leftPos and rightPos as the next
// free positions.
void TcxGridFilterButtonsViewInfo::Calculate(const RECT& R) {
  int32_t leftPos = R.left + 4;
  int32_t rightPos = R.right - 4;
  for (TcxCustomGridFilterButtonViewInfo* item : FItems) {
    if (!item->GetVisible()) {
      // A hidden button gets an empty rectangle, so no bounds from an earlier layout linger, and
      // it uses up no space on its side.
      item->Calculate(0, 0, 0, 0);
      continue;
    }
    const int32_t width = item->CalculateWidth();
    const int32_t height = item->CalculateHeight();
    const int32_t left = item->IsRightAligned() ? rightPos - width : leftPos;
    // Centres the button vertically: with top 100, bottom 125 and height 13, (225 - 13) / 2 = 106,
    // which leaves 6 pixels above and 6 below.
    const int32_t top = MulDiv(R.top + R.bottom - height, 1, 2);
    item->Calculate(left, top, width, height);
    // The next position is read back from the item's real bounds and not from the left passed in,
    // because the drop-down button may move itself further left in its own Calculate.
    if (item->IsRightAligned())
      rightPos = item->Bounds().left - 4;
    else
      leftPos = item->Bounds().right + 4;
  }
}

// Hidden buttons are skipped and the first one that answers wins; null tells the band to test
// itself.
TcxCustomGridHitTest* TcxGridFilterButtonsViewInfo::GetHitTest(POINT P) {
  for (TcxCustomGridFilterButtonViewInfo* item : FItems)
    if (item->GetVisible())
      if (TcxCustomGridHitTest* hitTest = item->GetHitTest(P)) return hitTest;
  return nullptr;
}

// The container must already know its band, because the base class gets its table view info
// through it.
TcxCustomGridFilterButtonViewInfo::TcxCustomGridFilterButtonViewInfo(TcxGridFilterButtonsViewInfo* AButtonsViewInfo)
    : TcxCustomGridViewCellViewInfo(AButtonsViewInfo->FilterViewInfo()->TableViewInfo()),
      FButtonsViewInfo(AButtonsViewInfo) {}

// Close.
bool TcxGridFilterCloseButtonViewInfo::IsButtonVisible() { return !Filter()->IsEmpty(); }
int32_t TcxGridFilterCloseButtonViewInfo::CalculateHeight() { return LookAndFeelPainter()->SmallCloseButtonExtent().y; }
int32_t TcxGridFilterCloseButtonViewInfo::CalculateWidth() { return LookAndFeelPainter()->SmallCloseButtonExtent().x; }
// Drops the criteria themselves, unlike the activate button, which flips the Active flag and
// leaves them in place for switching back on.
void TcxGridFilterCloseButtonViewInfo::Click() { Filter()->Clear(); }
TClass TcxGridFilterCloseButtonViewInfo::GetHitTestClass() { return TcxGridFilterCloseButtonHitTest::StaticClass(); }
TcxCustomGridCellPainterClass TcxGridFilterCloseButtonViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridFilterCloseButtonPainter>();
}

// Activate.
bool TcxGridFilterActivateButtonViewInfo::IsButtonVisible() { return !Filter()->IsEmpty(); }
int32_t TcxGridFilterActivateButtonViewInfo::CalculateHeight() { return LookAndFeelPainter()->CheckBoxExtent().y; }
int32_t TcxGridFilterActivateButtonViewInfo::CalculateWidth() { return LookAndFeelPainter()->CheckBoxExtent().x; }
void TcxGridFilterActivateButtonViewInfo::Click() { Filter()->SetActive(!Filter()->Active()); }
TClass TcxGridFilterActivateButtonViewInfo::GetHitTestClass() { return TcxGridFilterActivateButtonHitTest::StaticClass(); }
TcxCustomGridCellPainterClass TcxGridFilterActivateButtonViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridFilterActivateButtonPainter>();
}

// Customize.
bool TcxGridFilterCustomizeButtonViewInfo::IsButtonVisible() {
  return ButtonsViewInfo()->FilterViewInfo()->Filtering()->CustomizeDialog();
}

void TcxGridFilterCustomizeButtonViewInfo::GetText(String& AText) { AText = TranslateString("Настроить..."); }

// Colours follow the button's state through the look-and-feel painter, while the font is taken
// from the band so that the caption matches the filter text.
void TcxGridFilterCustomizeButtonViewInfo::GetViewParams(TcxViewParamsRec& AParams) {
  AParams.Color = LookAndFeelPainter()->ButtonFaceColor(ButtonState());
  AParams.TextColor = LookAndFeelPainter()->ButtonGlyphColor(ButtonState());
  TcxViewParamsRec box;
  ButtonsViewInfo()->FilterViewInfo()->GetViewParams(box);
  AParams.Font = box.Font;
}

int32_t TcxGridFilterCustomizeButtonViewInfo::CalculateHeight() {
  EnsureParamsCalculated();
  // Measured with the normal state's frame whatever the current state, so the button does not
  // change size under the mouse. With a frame of 1, a text height of 13 and a caption offset of 1
  // the height is 2 + 13 + 4 + 2 = 21. CalculateWidth follows the same sum with the text width.
  const int32_t frame = LookAndFeelPainter()->ButtonFrameWidth(cxbsNormal);
  return 2 * frame + TextHeight() + 4 + 2 * LookAndFeelPainter()->ButtonCaptionOffset();
}

int32_t TcxGridFilterCustomizeButtonViewInfo::CalculateWidth() {
  EnsureParamsCalculated();
  const int32_t frame = LookAndFeelPainter()->ButtonFrameWidth(cxbsNormal);
  return 2 * frame + TextWidth() + 4 + 2 * LookAndFeelPainter()->ButtonCaptionOffset();
}

void TcxGridFilterCustomizeButtonViewInfo::Click() {
  ButtonsViewInfo()->FilterViewInfo()->Filtering()->RunCustomizeDialog(nullptr);
}

TClass TcxGridFilterCustomizeButtonViewInfo::GetHitTestClass() {
  return TcxGridFilterCustomizeButtonHitTest::StaticClass();
}

TcxCustomGridCellPainterClass TcxGridFilterCustomizeButtonViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridFilterCustomizeButtonPainter>();
}

// Drop-down.
bool TcxGridFilterDropDownButtonViewInfo::IsButtonVisible() {
  return ButtonsViewInfo()->FilterViewInfo()->Filtering()->HasVisibleMRUItems();
}

int32_t TcxGridFilterDropDownButtonViewInfo::CalculateHeight() { return LookAndFeelPainter()->SmallCloseButtonExtent().y; }
int32_t TcxGridFilterDropDownButtonViewInfo::CalculateWidth() { return LookAndFeelPainter()->SmallCloseButtonExtent().x; }

void TcxGridFilterDropDownButtonViewInfo::Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  // The arrow follows the end of the filter text, never further right than its place.
  RECT text;
  ButtonsViewInfo()->FilterViewInfo()->GetTextBounds(text);
  // With a place at 300, a text ending at 120 pulls the arrow to 129, while one ending at 295
  // would give 304 and leaves it at 300. The width test keeps the empty rectangle of a hidden
  // button untouched.
  if (AWidth > 0) ALeft = std::min(ALeft, text.right + 9);
  TcxCustomGridFilterButtonViewInfo::Calculate(ALeft, ATop, AWidth, AHeight);
}

// Leaving the pressed state releases the band as well. The band keeps its pressed state by itself,
// so without this the filter text would stay pressed and underlined after the list closes.
void TcxGridFilterDropDownButtonViewInfo::BeforeStateChange() {
  if (State() == gcsPressed) ButtonsViewInfo()->FilterViewInfo()->SetState(gcsNormal);
}

void TcxGridFilterDropDownButtonViewInfo::StateChanged() {
  TcxCustomGridFilterButtonViewInfo::StateChanged();
  // The single way to the list: a press on the arrow and a press on the text both arrive here as
  // this button's pressed state.
  if (State() == gcsPressed) DropDown();
}

void TcxGridFilterDropDownButtonViewInfo::PopupClosed() { SetState(gcsNormal); }

void TcxGridFilterDropDownButtonViewInfo::DropDown() {
  auto* controller = dynamic_cast<TcxCustomGridTableController*>(GridView()->Controller());
  // Without a table controller there is no list that could close later and reset the button, so it
  // is returned to normal at once.
  if (!controller) return PopupClosed();
  TcxGridFilterMRUItemsPopup* popup = controller->FilterMRUItemsPopup();
  // The popup has to know its button before it is shown, because the list is tied to this button
  // and its closing returns the button to normal.
  popup->SetOwnerButton(this);
  // Shown once the press is handled: the site takes the focus after the press, which would close it.
  popup->PostPopup();
}

TClass TcxGridFilterDropDownButtonViewInfo::GetHitTestClass() {
  return TcxGridFilterDropDownButtonHitTest::StaticClass();
}

TcxCustomGridCellPainterClass TcxGridFilterDropDownButtonViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridFilterDropDownButtonPainter>();
}

// ---- painters ----------------------------------------------------------------------------------------------------

void TcxGridFilterCloseButtonPainter::PaintContent() {
  // The cast is unchecked: it relies on this painter being chosen by a filter button's
  // GetPainterClass. The other button painters rely on the same pairing.
  auto* info = static_cast<TcxCustomGridFilterButtonViewInfo*>(ViewInfo());
  info->LookAndFeelPainter()->PaintSmallCloseButton(Canvas(), info->Bounds(), info->ButtonState());
}

void TcxGridFilterActivateButtonPainter::PaintContent() {
  auto* info = static_cast<TcxCustomGridFilterButtonViewInfo*>(ViewInfo());
  info->LookAndFeelPainter()->PaintFilterCheckBox(Canvas(), info->Bounds(), info->ButtonState(),
                                                  info->Filter()->Active() ? cbsChecked : cbsUnchecked);
}

void TcxGridFilterDropDownButtonPainter::PaintContent() {
  auto* info = static_cast<TcxCustomGridFilterButtonViewInfo*>(ViewInfo());
  info->LookAndFeelPainter()->PaintFilterDropDownButton(Canvas(), info->Bounds(), info->ButtonState(), false);
}

void TcxGridFilterCustomizeButtonPainter::PaintContent() {
  auto* info = static_cast<TcxCustomGridFilterButtonViewInfo*>(ViewInfo());
  String text;
  info->GetText(text);
  info->EnsureParamsCalculated();
  // The canvas font is set before PaintButton, so the caption is drawn in the font that
  // CalculateWidth measured. A null font leaves the canvas font as it is.
  if (info->Params().Font) Canvas()->Font()->Assign(info->Params().Font);
  info->LookAndFeelPainter()->PaintButton(Canvas(), info->Bounds(), text, info->ButtonState(), true);
}

// The buttons are painted after the band's own content, so its background does not cover them.
void TcxGridFilterPainter::PaintContent() {
  TcxCustomGridPartPainter::PaintContent();
  DrawButtons();
}

// Underlines the text like a link while it is hot or pressed. FUnderlineAdded records whether the
// underline was added here, so that AfterDrawText does not strip one that belongs to the font's
// own style.
void TcxGridFilterPainter::BeforeDrawText() {
  const TcxGridCellState state = ViewInfo()->State();
  FUnderlineAdded = false;
  if ((state == gcsHot || state == gcsPressed) && !Canvas()->Font()->Style().Contains(fsUnderline)) {
    TFontStyles style = Canvas()->Font()->Style();
    style.Include(fsUnderline);
    Canvas()->Font()->SetStyle(style);
    FUnderlineAdded = true;
  }
}

void TcxGridFilterPainter::AfterDrawText() {
  // Has to pair with BeforeDrawText: the canvas font is shared with later drawing, so an underline
  // added for the text must not stay on it.
  if (!FUnderlineAdded) return;
  TFontStyles style = Canvas()->Font()->Style();
  style.Exclude(fsUnderline);
  Canvas()->Font()->SetStyle(style);
  FUnderlineAdded = false;
}

void TcxGridFilterPainter::DrawButtons() {
  auto* info = static_cast<TcxGridFilterViewInfo*>(ViewInfo());
  TcxGridFilterButtonsViewInfo* buttons = info->ButtonsViewInfo();
  // Buttons are painted through their own view infos, which pick the painter; hidden ones are
  // skipped, as in layout and hit testing.
  for (int32_t i = 0; i < buttons->Count(); ++i)
    if (buttons->Items(i)->GetVisible()) buttons->Items(i)->Paint(Canvas());
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxGridFilterHitTest)
RTL_DEFINE_CLASS(TcxGridFilterActivateButtonHitTest)
RTL_DEFINE_CLASS(TcxGridFilterCloseButtonHitTest)
RTL_DEFINE_CLASS(TcxGridFilterViewInfo)
RTL_DEFINE_CLASS(TcxGridFilterButtonsViewInfo)
RTL_DEFINE_CLASS(TcxCustomGridFilterButtonViewInfo)
RTL_DEFINE_CLASS(TcxGridFilterCloseButtonViewInfo)
RTL_DEFINE_CLASS(TcxGridFilterActivateButtonViewInfo)
RTL_DEFINE_CLASS(TcxGridFilterCustomizeButtonViewInfo)
RTL_DEFINE_CLASS(TcxGridFilterDropDownButtonViewInfo)
RTL_DEFINE_CLASS(TcxCustomGridFilterButtonPainter)
RTL_DEFINE_CLASS(TcxGridFilterCloseButtonPainter)
RTL_DEFINE_CLASS(TcxGridFilterActivateButtonPainter)
RTL_DEFINE_CLASS(TcxGridFilterDropDownButtonPainter)
RTL_DEFINE_CLASS(TcxGridFilterCustomizeButtonPainter)
RTL_DEFINE_CLASS(TcxGridFilterPainter)

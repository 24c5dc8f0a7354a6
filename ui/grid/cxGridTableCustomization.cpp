// The table view's customization classes and the table controller's choice of them.
#include "ui/grid/cxGridTableCustomization.h"

#include "ui/base/cxClasses.h"
#include "ui/base/cxGraphics.h"
#include "ui/base/cxLookAndFeelPainters.h"
#include "ui/grid/cxGridCommon.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridTableController.h"
#include "ui/grid/cxGridTableView.h"
#include "ui/grid/cxGridTableViewInfo.h"

// ---- TcxGridTableItemsListBox ---------------------------------------------------------------------------------------

void TcxGridTableItemsListBox::AfterConstruction() {
  inherited::AfterConstruction();
  GetStyle()->SetColor(clBtnFace);
}

// The height is two header frames, the font's height and 4 pixels: a frame of 2 and a font height
// of 13 give 2 * 2 + 13 + 4 = 21. DrawItem takes the same frame off the text rectangle at top and
// bottom, so 17 pixels stay for the 13 of the text. A change to one method needs the same change
// in the other.
int32_t TcxGridTableItemsListBox::GetItemHeight() {
  TcxCustomLookAndFeelPainterClass painter = GridView()->LookAndFeelPainter();
  TcxScreenCanvas canvas;
  return 2 * painter->HeaderFrameWidth() + canvas.FontHeight(Font()) + 4;
}

void TcxGridTableItemsListBox::DrawItem(TcxCanvas* ACanvas, const RECT& R, bool ASelected, int32_t AIndex) {
  TcxCustomLookAndFeelPainterClass painter = GridView()->LookAndFeelPainter();
  ACanvas->Font()->SetColor(clBtnText);
  RECT text = R;
  const int32_t frame = painter->HeaderFrameWidth();
  // The frame comes off all four sides, the further 2 pixels only left and right, since
  // GetItemHeight has already left room above and below the text.
  InflateRect(&text, -frame, -frame);
  InflateRect(&text, -2, 0);
  // The background goes through a callback to the virtual DrawItemBackground, so a derived list
  // can put its own picture under the caption; a false result tells the painter that nothing was
  // drawn. A selected line is painted hot here and gets the pressed look on top afterwards.
  painter->PaintHeader(ACanvas, R, text, TcxBorders(), cxBordersAll, ASelected ? cxbsHot : cxbsNormal, taLeftJustify,
                       vaCenter, false, GetItemEndEllipsis(), Items()->Strings(AIndex), ACanvas->Font(), clBtnText,
                       clBtnFace, TcxDrawBackgroundEvent([this](TcxCanvas* C, const RECT& B) { return DrawItemBackground(C, B); }));
  if (ASelected) painter->PaintHeaderPressed(ACanvas, R);
}

// ---- TcxGridTableColumnsListBox -------------------------------------------------------------------------------------

TcxGridTableView* TcxGridTableColumnsListBox::GridView() const {
  return static_cast<TcxGridTableView*>(TcxCustomGridTableItemsListBox::GridView());
}

bool TcxGridTableColumnsListBox::DrawItemBackground(TcxCanvas* ACanvas, const RECT& R) {
  // The header's background picture, as the header cells draw it.
  TBitmap* bitmap = GridView()->BackgroundBitmaps()->GetEffectiveBitmap(TcxGridTableBackgroundBitmaps::bbHeader);
  // No bitmap and an empty one count alike: false reports the background as not drawn.
  if (!bitmap || bitmap->Empty()) return false;
  ACanvas->FillRect(R, bitmap);
  return true;
}

bool TcxGridTableColumnsListBox::GetItemEndEllipsis() { return GridView()->OptionsView()->ItemCaptionEndEllipsis(); }

// Describes the selected line as if a column header had been hit. The container kind set here is
// what TcxGridColumnHeaderMovingObject::Init later reads as the drag's source, and the column
// becomes its moved item. Without a selected column the result is null.
TcxCustomGridHitTest* TcxGridTableColumnsListBox::GetDragAndDropHitTest() {
  auto* column = dynamic_cast<TcxGridColumn*>(ItemOf(ItemIndex()));
  if (!column) return nullptr;
  // The point (-1, -1) and the null view info say that no header cell lies behind this hit. The
  // cast needs GetGridHitTest to return an instance of the class passed in.
  auto* hitTest = static_cast<TcxGridColumnHeaderHitTest*>(GetGridHitTest(TcxGridColumnHeaderHitTest::StaticClass(), POINT{-1, -1}));
  hitTest->SetGridView(GridView());
  hitTest->SetViewInfo(nullptr);
  hitTest->SetColumn(column);
  hitTest->SetColumnContainerKind(ccCustomizationForm);
  return hitTest;
}

void TcxGridTableColumnsListBox::RefreshItemHeight() {
  inherited::RefreshItemHeight();
  RefreshItems();
}

// ---- TcxGridTableCustomizationForm, TcxGridColumnsCustomizationPopup ------------------------------------------------

String TcxGridTableCustomizationForm::GetItemsPageCaption() {
  return TranslateString(scxGridCustomizationFormColumnsPageCaption);
}

void TcxGridColumnsCustomizationPopup::SetItemChecked(TcxCustomGridTableItem* AItem, bool AChecked) {
  // The inherited call shows or hides the column first, so that the event below reports the place
  // the column has afterwards.
  inherited::SetItemChecked(AItem, AChecked);
  if (auto* column = dynamic_cast<TcxGridColumn*>(AItem))
    static_cast<TcxGridTableView*>(GridView())->FireColumnPosChanged(column);
}

void TcxGridColumnsCustomizationPopup::TieTo(TcxGridIndicatorHeaderItemViewInfo* ACell) {
  // The cell is stored before the owner is set, because the owner answers GetOwnerBounds from it.
  // With null both links are cut, and TiedCell reports null.
  FHeaderOwner.Cell = ACell;
  SetOwner(ACell ? &FHeaderOwner : nullptr);
}

RECT TcxGridIndicatorHeaderPopupOwner::GetOwnerBounds() { return Cell ? Cell->Bounds() : RECT{}; }

void TcxGridIndicatorHeaderPopupOwner::PopupClosed() {
  // The cell may have been destroyed while the popup was open; BeforeDestruction has then left
  // null here.
  if (Cell) Cell->SetState(gcsNormal);
}

// ---- the indicator's header cell and the popup --------------------------------------------------------------------

bool TcxGridIndicatorHeaderItemViewInfo::SupportsQuickCustomization() {
  return static_cast<TcxGridTableView*>(GridView())->OptionsCustomize()->ItemsQuickCustomization();
}

// Null when the controller's popup is of a class not derived from
// TcxGridColumnsCustomizationPopup, so callers test the result.
TcxGridColumnsCustomizationPopup* TcxGridIndicatorHeaderItemViewInfo::GetDropDownWindow() {
  auto* controller = static_cast<TcxCustomGridTableController*>(GridView()->Controller());
  return dynamic_cast<TcxGridColumnsCustomizationPopup*>(controller->ItemsCustomizationPopup());
}

bool TcxGridIndicatorHeaderItemViewInfo::IsDropDownWindowVisible() {
  auto* controller = static_cast<TcxCustomGridTableController*>(GridView()->Controller());
  return controller->IsItemsCustomizationPopupVisible();
}

void TcxGridIndicatorHeaderItemViewInfo::PrepareDropDownWindow() {
  TcxGridColumnsCustomizationPopup* popup = GetDropDownWindow();
  if (popup && popup->TiedCell() != this) popup->TieTo(this);
}

void TcxGridIndicatorHeaderItemViewInfo::AfterConstruction() {
  inherited::AfterConstruction();
  // A cell made while the popup is up and tied to none (the layout was calculated anew) takes it over.
  if (!IsDropDownWindowVisible()) return;
  TcxGridColumnsCustomizationPopup* popup = GetDropDownWindow();
  // Only an untied popup is taken over; one tied to another cell stays with that cell. The pressed
  // state set below lasts until PopupClosed sets it back to normal.
  if (popup && !popup->TiedCell()) {
    popup->TieTo(this);
    SetState(gcsPressed);
  }
}

void TcxGridIndicatorHeaderItemViewInfo::BeforeDestruction() {
  // The popup holds a plain pointer to its cell, so this cell has to be untied before it goes, or
  // GetOwnerBounds and PopupClosed would reach a destroyed object. The untied popup is what
  // AfterConstruction of the next cell looks for.
  auto* controller = static_cast<TcxCustomGridTableController*>(GridView()->Controller());
  if (controller && controller->HasItemsCustomizationPopup())
    if (auto* popup = dynamic_cast<TcxGridColumnsCustomizationPopup*>(controller->ItemsCustomizationPopup());
        popup && popup->TiedCell() == this)
      popup->TieTo(nullptr);
  inherited::BeforeDestruction();
}

bool TcxGridIndicatorHeaderItemViewInfo::MouseDown(TcxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) {
  // Read before the inherited handling, which may change it: a press that began with the popup up
  // does not post it again, even if it has closed by then.
  const bool shown = IsDropDownWindowVisible();
  if (!inherited::MouseDown(AHitTest, AButton, AShift)) return false;
  if (!shown && SupportsQuickCustomization()) {
    // The popup is tied to this cell before it is posted, so that it has an owner to take its
    // place from.
    PrepareDropDownWindow();
    if (TcxGridColumnsCustomizationPopup* popup = GetDropDownWindow()) popup->PostPopup();
  }
  return true;
}

void TcxGridTableView::ShowLayoutCustomization() {
  // While customizing is on, TcxGridColumnHeaderMovingObject::CanRemove lets a movable header be
  // put away even if ItemHiding is off.
  static_cast<TcxCustomGridTableController*>(Controller())->SetCustomizing(true);
}

// ---- the table controller's customization classes -------------------------------------------------------------------

TClass TcxGridTableController::GetCustomizationFormClass() { return TcxGridTableCustomizationForm::StaticClass(); }

TClass TcxGridTableController::GetItemsCustomizationPopupClass() {
  // A replacement class has to derive from this one, or GetDropDownWindow of the indicator's cell
  // finds no popup.
  return TcxGridColumnsCustomizationPopup::StaticClass();
}

void TcxGridTableController::CalculateCustomizationFormBoundsRect(RECT& ABounds) {
  inherited::CalculateCustomizationFormBoundsRect(ABounds);
  auto* info = dynamic_cast<TcxGridTableViewInfo*>(GridView()->ViewInfo());
  if (!info || !info->HeaderViewInfo() || !Site()) return;
  const int32_t headerTop = Site()->ClientToScreen(POINT{0, info->HeaderViewInfo()->Bounds().top}).y;
  // The form is only moved down, with its size kept: a form top of 250 and a header top of 300 on
  // screen move it by 50. Without a header or a site the inherited bounds stand.
  if (ABounds.top < headerTop) OffsetRect(&ABounds, 0, headerTop - ABounds.top);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxGridTableItemsListBox)
RTL_DEFINE_CLASS(TcxGridTableColumnsListBox)
RTL_DEFINE_CLASS(TcxGridTableCustomizationForm)
RTL_DEFINE_CLASS(TcxGridColumnsCustomizationPopup)
RTL_DEFINE_CLASS(TcxGridIndicatorHeaderItemViewInfo)

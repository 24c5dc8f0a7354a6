// The customization windows of the table views and the table controller's side of them: opening and
// closing the customization form, its placement, the hit test over it, and the quick customization popup.
#include "ui/grid/cxGridCustomization.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "ui/base/cxClasses.h"
#include "ui/base/cxControls.h"
#include "ui/base/cxGraphics.h"
#include "ui/editors-more/cxCheckListBox.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridCommon.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridCustomTableView.h"
#include "ui/grid/cxGridCustomViewInfo.h"
#include "ui/grid/cxGridRecords.h"
#include "ui/pagecontrol/cxPC.h"

namespace {

// The height of "Qq" in AFont.
int32_t CustomizationTextHeight(TFont* AFont) {
  // Measured on a canvas of its own, so the form needs no window yet: CalculateConsts asks for
  // this height while the form is still being set up.
  TcxScreenCanvas canvas;
  return canvas.FontHeight(AFont);
}

// The program counts as minimised while its main form is.
bool CustomizationAppMinimized() {
  // Without an application, a main form or a window for it, the program counts as not minimised,
  // and the timer goes on to its other checks.
  TCustomForm* main = Application ? Application->MainForm() : nullptr;
  return main && main->HandleAllocated() && IsIconic(main->Handle());
}

}  // namespace

// ---- TcxCustomGridPopup ----------------------------------------------------------------------------------------------

TcxCustomGridPopup::TcxCustomGridPopup(TcxCustomGridView* AGridView)
    : TcxCustomPopupWindow(AGridView->Site()), FGridView(AGridView) {}

void TcxCustomGridPopup::AfterConstruction() {
  inherited::AfterConstruction();
  SetIsModal(false);
}

TcxCustomGrid* TcxCustomGridPopup::Grid() const { return FGridView->Control(); }

// The new owner is stored before the popup closes, so DoClosed already finds no owner and the old
// one gets no PopupClosed call. Only clearing the owner can close the popup; changing from one
// owner to another leaves it open.
void TcxCustomGridPopup::SetOwner(IcxCustomGridPopupOwner* Value) {
  if (FOwner == Value) return;
  IcxCustomGridPopupOwner* old = std::exchange(FOwner, Value);
  if (!Value && old && Visible() && old->ClosePopupWhenNilOwner()) CloseUp(false);
}

RECT TcxCustomGridPopup::CalculateOwnerBounds() { return FOwner ? FOwner->GetOwnerBounds() : RECT{}; }

// Any window of this thread that holds the mouse capture loses it first. The first control in tab
// order is then handed to the other Popup overload.
void TcxCustomGridPopup::Popup() {
  ReleaseCapture();
  // A hint of the element under the mouse would lie over the list.
  if (TcxCustomGridController* controller = FGridView->Controller()) controller->HideHint();
  Popup(FindNextControl(nullptr, true, true, false));
}

void TcxCustomGridPopup::PostPopup() {
  // A message can only be posted to an existing window, so the handle is made first. The popup
  // then opens from the message loop, after the current handler has returned.
  HandleNeeded();
  PostMessage(Handle(), CM_GRIDPOPUPDROPDOWN, 0, 0);
}

void TcxCustomGridPopup::WndProc(TMessage& Message) {
  if (Message.Msg == CM_GRIDPOPUPDROPDOWN) {
    // The state is checked when the message arrives, not when it was posted. Two posts open the
    // popup once, and a post whose owner has been cleared meanwhile does nothing.
    if (!Visible() && FOwner) Popup();
    return;
  }
  inherited::WndProc(Message);
}

// The owner has to be set before this runs, because the anchor bounds come from it; without an
// owner they are an empty rectangle.
void TcxCustomGridPopup::TakeOwnerFont() {
  if (TcxCustomGrid* grid = Grid()) Font()->Assign(grid->Font());
  SetAnchorParent(FGridView->Site());
  SetAnchorBounds(CalculateOwnerBounds());
}

void TcxCustomGridPopup::DoClosed() {
  // Closing may free the popup, so the link is tested before any field is read. The owner is read
  // only after the inherited call, so one that was cleared during the closing is not called.
  TObjectLink<TcxCustomGridPopup> alive(this);
  inherited::DoClosed();
  if (alive && FOwner) FOwner->PopupClosed();
}

// ---- TcxCustomGridCustomizationPopup ---------------------------------------------------------------------------------

void TcxCustomGridCustomizationPopup::AfterConstruction() {
  inherited::AfterConstruction();
  FCheckListBox = CreateCheckListBox();
  FCheckListBox->SetParent(this);
  // The list follows the grid's look and feel; a view without a grid leaves it with its own.
  if (TcxCustomGrid* grid = Grid()) FCheckListBox->GetStyle()->LookAndFeel()->SetMaster(grid->LookAndFeel());
  FCheckListBox->GetStyle()->SetBorderStyle(cbsNone);
  FCheckListBox->GetStyle()->SetHotTrack(false);
  FCheckListBox->SetParentFont(true);
  // The states string has no limit on the entry count (the integer format stops at 64 entries).
  FCheckListBox->SetEditValueFormat(cvfStatesString);
  FCheckListBox->InnerCheckListBox()->OnClickCheck =
      TcxClickCheckEvent(this, &TcxCustomGridCustomizationPopup::CheckClicked);
  FCheckListBox->InnerCheckListBox()->OnKeyDown = TKeyEvent(this, &TcxCustomGridCustomizationPopup::ListKeyDown);
}

TcxCheckListBox* TcxCustomGridCustomizationPopup::CreateCheckListBox() { return New<TcxCheckListBox>(this); }

// The order matters: the inherited call sets the font, which the list takes over as its parent's,
// InitItems fills in the lines, and AdjustSize then measures those lines.
void TcxCustomGridCustomizationPopup::TakeOwnerFont() {
  inherited::TakeOwnerFont();
  SetPopupBorderStyle(pbsSingle);
  InitItems();
  AdjustSize();
}

// The list is made just large enough for its lines, up to the drop-down count; a count of zero or
// less means no limit. With 30 lines and a count of 12 it shows 12 and is widened by a scroll bar;
// with 5 lines and the same count it shows 5 and needs none.
void TcxCustomGridCustomizationPopup::AdjustSize() {
  const int32_t lines = FCheckListBox->Items()->Count();
  int32_t count = GetDropDownCount();
  if (count <= 0 || count > lines) count = lines;
  int32_t width = FCheckListBox->GetMaxItemWidth();
  if (count < lines) width += GetSystemMetrics(SM_CXVSCROLL);
  FCheckListBox->SetBounds(0, 0, width, FCheckListBox->GetHeightForItemCount(count));
}

void TcxCustomGridCustomizationPopup::CheckClicked(TObject*, int32_t AIndex, TcxCheckBoxState, TcxCheckBoxState ANewState) {
  // Only cbsChecked counts as ticked; any other state is passed on as unticked.
  ItemClicked(AIndex, ANewState == cbsChecked);
}

void TcxCustomGridCustomizationPopup::ListKeyDown(TObject*, uint16_t& Key, TShiftState) {
  if (Key != VK_ESCAPE) return;
  // The key is zeroed so that nothing after this handler acts on Escape as well.
  Key = 0;
  CloseUp(false);
}

void TcxCustomGridCustomizationPopup::DoClosed() {
  TObjectLink<TcxCustomGridCustomizationPopup> alive(this);
  inherited::DoClosed();
  // The lines refer to the view's items. Emptying the list keeps a closed popup from referring to
  // items that may be gone by the next opening, when InitItems fills it again.
  if (alive) FCheckListBox->Clear();
}

// ---- TcxCustomGridItemsCustomizationPopup ----------------------------------------------------------------------------

TcxCustomGridTableView* TcxCustomGridItemsCustomizationPopup::GridView() const {
  // The cast holds because ItemsCustomizationPopup makes the popup with the table controller's own
  // view.
  return static_cast<TcxCustomGridTableView*>(TcxCustomGridPopup::GridView());
}

void TcxCustomGridItemsCustomizationPopup::InitItems() {
  TcxCheckListBoxItems* items = CheckListBox()->Items();
  items->BeginUpdate();
  // Updating ends on every way out of the method, an exception included; otherwise the list would
  // stay locked.
  ScopeExit endUpdate([&] { items->EndUpdate(); });
  items->Clear();
  TcxCustomGridTableView* view = GridView();
  for (int32_t i = 0; i < view->ItemCount(); ++i) {
    TcxCustomGridTableItem* item = view->Items(i);
    if (!item->IsVisibleForCustomization()) continue;
    TcxCheckListBoxItem* line = items->Add();
    line->SetText(item->Caption());
    line->SetItemObject(item);
    line->SetChecked(item->Visible());
  }
}

int32_t TcxCustomGridItemsCustomizationPopup::GetDropDownCount() {
  return GridView()->OptionsCustomize()->ItemsQuickCustomizationMaxDropDownCount();
}

// A tick changes the item's visibility at once, while the popup is still open. An index out of
// range or a line without a table item is ignored.
void TcxCustomGridItemsCustomizationPopup::ItemClicked(int32_t AIndex, bool AChecked) {
  TcxCheckListBoxItems* items = CheckListBox()->Items();
  if (AIndex < 0 || AIndex >= items->Count()) return;
  if (auto* item = dynamic_cast<TcxCustomGridTableItem*>(items->GetItem(AIndex)->ItemObject())) SetItemChecked(item, AChecked);
}

void TcxCustomGridItemsCustomizationPopup::SetItemChecked(TcxCustomGridTableItem* AItem, bool AChecked) {
  AItem->SetVisible(AChecked);
}

// ---- TcxCustomGridTableItemsInnerListBox ----------------------------------------------------------------------------

TcxCustomGridTableItemsListBox* TcxCustomGridTableItemsInnerListBox::ItemsListBox() const {
  // Null when the container is of another class; the callers in this class test for that before
  // using it.
  return dynamic_cast<TcxCustomGridTableItemsListBox*>(Container());
}

void TcxCustomGridTableItemsInnerListBox::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // The lines are as wide as the list: a horizontal resize draws them anew.
  Params.WindowClass.style |= CS_HREDRAW;
}

void TcxCustomGridTableItemsInnerListBox::CreateWnd() {
  inherited::CreateWnd();
  UpdateBorder();
  // A window made before the grid view is set skips this step. The form calls RefreshItemHeight
  // once its list is set up, and a window made again later takes the height from here.
  if (TcxCustomGridTableItemsListBox* box = ItemsListBox(); box && box->GridView()) box->RefreshItemHeight();
}

void TcxCustomGridTableItemsInnerListBox::UpdateBorder() {
  TcxCustomGridTableItemsListBox* box = ItemsListBox();
  if (!box || !box->GridView()) return;
  // A painter border wider than one pixel gives the list the native border. With a width of 1 or 0
  // the window has no border of its own, and PaintThinFrame draws a one-pixel edge instead.
  const bool thick = box->GridView()->LookAndFeelPainter()->ControlBorderWidth() > 1;
  const bool thin = !thick;
  SetBorderStyle(thick ? bsSingle : bsNone);
  if (thin == FThinFrame) return;
  // The flag has to change before SetWindowPos: SWP_FRAMECHANGED makes Windows send WM_NCCALCSIZE,
  // whose handler reads it to decide whether the frame's pixel comes off the client area.
  FThinFrame = thin;
  if (HandleAllocated())
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void TcxCustomGridTableItemsInnerListBox::PaintThinFrame() {
  // The frame lies outside the client area, so it needs the window's DC. That DC starts at the
  // window's own corner, which is why the screen rectangle is moved: (200,100)-(320,300) becomes
  // (0,0)-(120,200).
  HDC dc = GetWindowDC(Handle());
  RECT r{};
  GetWindowRect(Handle(), &r);
  OffsetRect(&r, -r.left, -r.top);
  // A sunken outer edge: shadow above and left, highlight below and right.
  HBRUSH shadow = GetSysColorBrush(COLOR_BTNSHADOW), light = GetSysColorBrush(COLOR_BTNHIGHLIGHT);
  const RECT top{r.left, r.top, r.right, r.top + 1}, left{r.left, r.top, r.left + 1, r.bottom};
  const RECT bottom{r.left, r.bottom - 1, r.right, r.bottom}, right{r.right - 1, r.top, r.right, r.bottom};
  // The strips overlap at the corners and the later one wins, so the light strips take the top
  // right and bottom left pixels and only the top left stays in shadow.
  FillRect(dc, &top, shadow);
  FillRect(dc, &left, shadow);
  FillRect(dc, &bottom, light);
  FillRect(dc, &right, light);
  ReleaseDC(Handle(), dc);
}

void TcxCustomGridTableItemsInnerListBox::StartItemDrag(POINT P) {
  TcxCustomGridTableItemsListBox* box = ItemsListBox();
  // The remembered line is cleared before anything else, so even a drag that comes to nothing is
  // not tried again at the next mouse move.
  const int32_t index = std::exchange(FDragAndDropItemIndex, -1);
  if (!box || !box->GridView() || index < 0 || index >= Items()->Count()) return;
  // The pressed line is made the selected one before the list box is asked for its hit test.
  SetItemIndex(index);
  TcxCustomGridHitTest* hitTest = box->GetDragAndDropHitTest();
  TClass objectClass = hitTest ? hitTest->GetDragAndDropObjectClass() : nullptr;
  TcxGridSite* site = box->GridView()->Site();
  if (!objectClass || !site) return;
  // The drag runs on the grid's site, not in this list. The list gives up its capture, and the
  // press point is turned into site coordinates by way of the screen.
  if (MouseCapture()) SetMouseCapture(false);
  const POINT sitePoint = site->ScreenToClient(ClientToScreen(P));
  // A drag still open on the site is ended as not accepted. The class must be set before the drag
  // object is asked for, and the object gets its hit test before the drag starts.
  site->FinishDragAndDrop(false);
  site->SetDragAndDropObjectClass(objectClass);
  if (auto* object = dynamic_cast<TcxCustomGridDragAndDropObject*>(site->DragAndDropObject()))
    object->Init(sitePoint, hitTest);
  site->StartDragAndDrop(sitePoint);
}

void TcxCustomGridTableItemsInnerListBox::ControlWndProc(TMessage& Message) {
  switch (Message.Msg) {
    // Whether WParam is true or false, LParam points at a rectangle first, so one cast serves both
    // forms of the message. A window of 120 by 200 is left with 118 by 198 before the inherited
    // handling goes on.
    case WM_NCCALCSIZE:
      // The frame's pixel comes off the window before the list lays out its client and scroll bars.
      if (FThinFrame)
        if (auto* r = reinterpret_cast<RECT*>(Message.LParam)) InflateRect(r, -1, -1);
      break;
    case WM_PAINT:
    case WM_NCPAINT: {
      // The frame also after the client's painting: a window made anew may not be sent WM_NCPAINT.
      TObjectLink<TcxCustomGridTableItemsInnerListBox> alive(this);
      // The inherited handling runs first because the frame goes on top of its painting. The link
      // covers the case that the list is freed meanwhile.
      inherited::ControlWndProc(Message);
      if (alive && FThinFrame && HandleAllocated()) PaintThinFrame();
      return;
    }
    case WM_LBUTTONDOWN: {
      // The press selects the line and is remembered; the native list's own tracking is not wanted.
      if (!Focused() && CanFocus()) SetFocus();
      const POINT p{static_cast<int16_t>(LOWORD(Message.LParam)), static_cast<int16_t>(HIWORD(Message.LParam))};
      const int32_t index = ItemAtPos(p, true);
      if (index != -1) SetItemIndex(index);
      // A press beside the lines stores -1: the selection stays as it is, the mouse is not
      // captured and no drag can follow.
      FDragAndDropItemIndex = index;
      FMouseDownPos = p;
      if (index != -1) SetMouseCapture(true);
      Message.Result = 0;
      return;
    }
    case WM_MOUSEMOVE:
      if (FDragAndDropItemIndex != -1) {
        // While the mouse is captured, positions left of or above the list are negative. The
        // 16-bit cast keeps the sign: a low word of 65531 is read as -5.
        const POINT p{static_cast<int16_t>(LOWORD(Message.LParam)), static_cast<int16_t>(HIWORD(Message.LParam))};
        const int32_t threshold = std::max(1, GetSystemMetrics(SM_CXDRAG));
        const bool far = std::abs(p.x - FMouseDownPos.x) >= threshold || std::abs(p.y - FMouseDownPos.y) >= threshold;
        // The drag starts once the mouse has gone the threshold on either axis, or as soon as it
        // leaves the pressed line. With a threshold of 4 and a press at (10,10), (13,10) still
        // waits and (14,10) starts, while a move of one pixel onto the next line starts at once.
        if (far || ItemAtPos(p, true) != FDragAndDropItemIndex) {
          TObjectLink<TcxCustomGridTableItemsInnerListBox> alive(this);
          // The drag begins at the press point, not where the mouse is now. The list may be freed
          // during the call, hence the test after it.
          StartItemDrag(FMouseDownPos);
          if (!alive) return;
        }
        Message.Result = 0;
        return;
      }
      break;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
      // A button release or a cancelled mode forgets the press before the capture goes, and the
      // message still reaches the inherited handling.
      FDragAndDropItemIndex = -1;
      if (MouseCapture()) SetMouseCapture(false);
      break;
    case WM_KEYDOWN:
      // The press gave this list the focus, so Escape arrives here even though the drag runs on
      // the site. It cancels that drag; with no drag under way the key is handled as usual.
      if (Message.WParam == VK_ESCAPE)
        if (TcxCustomGridTableItemsListBox* box = ItemsListBox(); box && box->GridView() && box->GridView()->Site() &&
                                                                box->GridView()->Site()->DragAndDropState() != ddIdle) {
          box->GridView()->Site()->FinishDragAndDrop(false);
          Message.Result = 0;
          return;
        }
      break;
    default:
      break;
  }
  inherited::ControlWndProc(Message);
}

// ---- TcxCustomGridTableItemsListBox ---------------------------------------------------------------------------------

void TcxCustomGridTableItemsListBox::AfterConstruction() {
  inherited::AfterConstruction();
  GetStyle()->SetBorderStyle(cbsNone);
  GetStyle()->SetHotTrack(false);
  GetStyle()->SetTransparentBorder(false);
  for (TcxContainerStyle* style : {GetStyleFocused(), GetStyleHot()})
    if (style) style->SetHotTrack(false);
  SetParentFont(true);
  // Fixed owner drawing means one height for all lines, which RefreshItemHeight sets.
  SetListStyle(lbOwnerDrawFixed);
  // Sorting puts the lines in caption order rather than the view's order, so an item's line has to
  // be searched for with IndexOfItem.
  SetSorted(true);
  OnDrawItem = TcxListBoxDrawItemEvent([this](TcxListBox*, TcxCanvas* ACanvas, int32_t AIndex, RECT R, TOwnerDrawState AState) {
    // Windows can ask for index -1 to be drawn when a list is empty, so the range is tested first.
    if (AIndex < 0 || AIndex >= Count()) return;
    DrawItem(ACanvas, R, AState.Contains(odSelected), AIndex);
    if (AState.Contains(odFocused)) ACanvas->DrawFocusRect(R);
  });
}

void TcxCustomGridTableItemsListBox::LookAndFeelChanged(TcxLookAndFeel* Sender, TcxLookAndFeelValues AChangedValues) {
  inherited::LookAndFeelChanged(Sender, AChangedValues);
  // Until the grid view and the window exist there is nothing to adjust; CreateWnd does the same
  // two steps when the window is made.
  if (!FGridView || !InnerListBox() || !InnerListBox()->HandleAllocated()) return;
  if (auto* inner = dynamic_cast<TcxCustomGridTableItemsInnerListBox*>(InnerListBox())) inner->UpdateBorder();
  RefreshItemHeight();
}

TcxCustomGridTableItem* TcxCustomGridTableItemsListBox::ItemOf(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= Count()) return nullptr;
  // The cast relies on the lines being added with table items as their objects, as RefreshItems
  // does. An index of -1, meaning no selection, has already returned null.
  return static_cast<TcxCustomGridTableItem*>(Items()->Objects(AIndex));
}

int32_t TcxCustomGridTableItemsListBox::IndexOfItem(TcxCustomGridTableItem* AItem) {
  for (int32_t i = 0; i < Count(); ++i)
    if (ItemOf(i) == AItem) return i;
  return -1;
}

void TcxCustomGridTableItemsListBox::RefreshItemHeight() { SetItemHeight(GetItemHeight()); }

void TcxCustomGridTableItemsListBox::RefreshItems() {
  if (!FGridView) return;
  TStrings* items = Items();
  // The selection is kept as an item, not as an index, because refilling and sorting move the
  // lines. The pointer is only compared afterwards, never followed. An item no longer listed gives
  // -1, which leaves nothing selected.
  TcxCustomGridTableItem* selected = ItemOf(ItemIndex());
  items->BeginUpdate();
  {
    ScopeExit endUpdate([&] { items->EndUpdate(); });
    items->Clear();
    for (int32_t i = 0; i < FGridView->ItemCount(); ++i) {
      TcxCustomGridTableItem* item = FGridView->Items(i);
      // Listed are the items the user could bring into the view: movable, not Hidden and not
      // visible at present.
      if (item->CanMove() && !item->Hidden() && !item->Visible()) items->AddObject(item->GetCustomizationCaption(), item);
    }
  }
  if (selected) SetItemIndex(IndexOfItem(selected));
}

void TcxCustomGridTableItemsListBox::PaintItemTo(TcxCanvas* ACanvas, const RECT& R, int32_t AIndex) {
  // Font and background are set here because the canvas may be any canvas, not one the list has
  // prepared. The line is drawn as unselected whatever its state in the list.
  ACanvas->SetFont(Font());
  ACanvas->Brush()->SetColor(GetStyle()->Color());
  ACanvas->FillRect(R);
  DrawItem(ACanvas, R, false, AIndex);
}

// ---- TcxCustomGridTableCustomizationForm ----------------------------------------------------------------------------

TcxCustomGridTableCustomizationForm::TcxCustomGridTableCustomizationForm(TcxCustomGridTableController* AController)
    : TForm(nullptr, 0), FController(AController) {}

TcxCustomGridTableView* TcxCustomGridTableCustomizationForm::GridView() const { return FController->GridView(); }

void TcxCustomGridTableCustomizationForm::AfterConstruction() {
  inherited::AfterConstruction();
  SetCaption(TranslateString(scxGridCustomizationFormCaption));
  SetBorderStyle(bsSizeToolWin);
  // The font comes first: CalculateConsts derives the offsets from its height, and CreateControls
  // places the page control by them.
  if (TcxCustomGrid* grid = GridView()->Control()) Font()->Assign(grid->Font());
  CalculateConsts();
  CreateControls();
}

void TcxCustomGridTableCustomizationForm::BeforeDestruction() {
  // The timer goes first so that no tick reaches a form being taken apart. The controller is told
  // next and drops its pointer, unless it has already done so because it is freeing the form
  // itself.
  FreeAndNil(FTimer);
  FController->CustomizationFormDestroying(this);
  inherited::BeforeDestruction();
}

void TcxCustomGridTableCustomizationForm::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // A popup owned by the grid's site: it stays above the grid and goes with it.
  Params.Style = (Params.Style & ~WS_CHILD) | WS_POPUP;
  TcxGridSite* site = GridView()->Site();
  Params.WndParent = site && site->HandleAllocated() ? site->Handle() : nullptr;
}

void TcxCustomGridTableCustomizationForm::CalculateConsts() {
  // Integer division: a text height of 13 gives offsets of 2 and 4, a height of 20 gives 3 and 6.
  FOffset = CustomizationTextHeight(Font()) / 6;
  FSecondOffset = 2 * FOffset;
}

RECT TcxCustomGridTableCustomizationForm::GetContentBounds() { return ClientRect(); }

RECT TcxCustomGridTableCustomizationForm::GetPageControlBounds() {
  RECT r = GetContentBounds();
  InflateRect(&r, -FOffset, -FOffset);
  return r;
}

RECT TcxCustomGridTableCustomizationForm::GetItemsListBoxBounds() { return FItemsPage ? FItemsPage->ClientRect() : RECT{}; }

bool TcxCustomGridTableCustomizationForm::GetItemsPageVisible() { return GridView()->OptionsCustomize()->ItemMoving(); }

void TcxCustomGridTableCustomizationForm::CreateControls() {
  FPageControl = New<TcxPageControl>(this);
  const RECT r = GetPageControlBounds();
  FPageControl->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
  FPageControl->SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});
  FPageControl->SetFocusable(false);
  FPageControl->SetHotTrack(true);
  if (TcxCustomGrid* grid = GridView()->Control()) FPageControl->LookAndFeel()->SetMaster(grid->LookAndFeel());
  FPageControl->SetParent(this);
  // This makes the items page, which the list box below needs both for its bounds and as its
  // parent.
  InitPageControl();
  FItemsListBox = CreateAs<TcxCustomGridTableItemsListBox>(GetItemsListBoxClass(), this);
  // The grid view is set before the look and feel, because LookAndFeelChanged does no work of its
  // own without one.
  FItemsListBox->SetGridView(GridView());
  if (TcxCustomGrid* grid = GridView()->Control()) FItemsListBox->GetStyle()->LookAndFeel()->SetMaster(grid->LookAndFeel());
  const RECT box = GetItemsListBoxBounds();
  FItemsListBox->SetBounds(box.left, box.top, box.right - box.left, box.bottom - box.top);
  FItemsListBox->SetAlign(alClient);
  FItemsListBox->SetParent(FItemsPage);
  FItemsListBox->RefreshItemHeight();
}

void TcxCustomGridTableCustomizationForm::InitPageControl() {
  FItemsPage = New<TcxTabSheet>(this);
  FItemsPage->SetCaption(GetItemsPageCaption());
  // The tab is hidden when the view does not let items be moved; ActivateItemsPage then leaves the
  // active page alone.
  FItemsPage->SetTabVisible(GetItemsPageVisible());
  FItemsPage->SetPageControl(FPageControl);
}

void TcxCustomGridTableCustomizationForm::ActivateItemsPage() {
  if (FItemsPage && FItemsPage->TabVisible()) FPageControl->SetActivePage(FItemsPage);
}

void TcxCustomGridTableCustomizationForm::RefreshData() {
  if (FItemsListBox) FItemsListBox->RefreshItemHeight();
}

void TcxCustomGridTableCustomizationForm::DoShow() {
  inherited::DoShow();
  if (!FTimer) {
    // The timer has no owner, so DoClose and BeforeDestruction free it themselves. Showing the
    // form again keeps the one already running.
    FTimer = New<TcxTimer>(nullptr);
    FTimer->SetInterval(100);
    FTimer->SetOnTimer(TNotifyEvent(this, &TcxCustomGridTableCustomizationForm::TimerTick));
  }
}

void TcxCustomGridTableCustomizationForm::DoClose(TCloseAction& Action) {
  inherited::DoClose(Action);
  FreeAndNil(FTimer);
  // Set after the inherited call, so it overrides whatever was chosen there: a closed form is
  // freed, and BeforeDestruction then tells the controller.
  Action = caFree;
}

void TcxCustomGridTableCustomizationForm::TimerTick(TObject*) {
  // Hidden and shown again at the window only: showing the form itself would activate it.
  if (CustomizationAppMinimized()) {
    // Only the window is hidden; the form's own Visible stays true. The last line of the tick
    // relies on that to tell a window hidden here from a form that is not meant to be shown.
    // Customizing stays on meanwhile.
    if (HandleAllocated() && IsWindowVisible(Handle())) ShowWindow(Handle(), SW_HIDE);
    return;
  }
  TcxCustomGridTableView* view = GridView();
  TcxGridSite* site = view->Site();
  // IsWindowVisible is also false when a parent of the site is hidden, so putting the grid on a
  // hidden page ends the customizing too.
  if (!view->IsVisible() || !site || !site->HandleAllocated() || !IsWindowVisible(site->Handle())) {
    // Frees this form (and the timer running this tick).
    FController->SetCustomizing(false);
    return;
  }
  if (Visible() && HandleAllocated() && !IsWindowVisible(Handle())) ShowWindow(Handle(), SW_SHOWNOACTIVATE);
}

// ---- the table controller's customization ----------------------------------------------------------------------------

TClass TcxCustomGridTableController::GetCustomizationFormClass() {
  return TcxCustomGridTableCustomizationForm::StaticClass();
}

TClass TcxCustomGridTableController::GetItemsCustomizationPopupClass() {
  return TcxCustomGridItemsCustomizationPopup::StaticClass();
}

TcxCustomGridItemsCustomizationPopup* TcxCustomGridTableController::ItemsCustomizationPopup() {
  // Made on first use and kept until DestroyCustomizationWindows.
  if (!FItemsCustomizationPopup)
    FItemsCustomizationPopup = CreateAs<TcxCustomGridItemsCustomizationPopup>(GetItemsCustomizationPopupClass(), GridView());
  return FItemsCustomizationPopup;
}

bool TcxCustomGridTableController::IsItemsCustomizationPopupVisible() const {
  // The field is read directly, because asking through ItemsCustomizationPopup would make a popup
  // just to report that it is not visible.
  return FItemsCustomizationPopup && FItemsCustomizationPopup->Visible();
}

void TcxCustomGridTableController::SetCustomizing(bool Value) {
  if (Value == Customizing()) return;
  TcxCustomGridTableView* view = GridView();
  if (Value) {
    if (view->IsPattern()) return;
    // The form is stored before it is shown, because ShowCustomizationForm works on the field.
    FCustomizationForm = CreateAs<TcxCustomGridTableCustomizationForm>(GetCustomizationFormClass(), this);
    ShowCustomizationForm();
  } else {
    // The field is cleared before the form is freed. CustomizationFormDestroying, called during
    // the freeing, then finds another value and returns, so the change is announced once, at the
    // end of this method.
    TcxCustomGridTableCustomizationForm* form = std::exchange(FCustomizationForm, nullptr);
    form->Free();
  }
  CustomizingChanged();
}

void TcxCustomGridTableController::ShowCustomizationForm() {
  if (!FCustomizationForm) return;
  TcxGridSite* site = Site();
  RECT r{};
  if (site) {
    const RECT client = site->ClientRect();
    const POINT corner = site->ClientToScreen(POINT{client.right, client.bottom});
    // The form starts 180 wide and 300 high in the bottom right corner of the site. A corner at
    // (800,600) on the screen gives (620,300)-(800,600). CalculateCustomizationFormBoundsRect can
    // still change the rectangle before it is used.
    r = RECT{corner.x - 180, corner.y - 300, corner.x, corner.y};
  }
  CalculateCustomizationFormBoundsRect(r);
  FCustomizationForm->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
  FCustomizationForm->Show();
}

void TcxCustomGridTableController::CustomizationFormDestroying(TcxCustomGridTableCustomizationForm* AForm) {
  // Only a form that goes by itself, such as one the user closed, still matches the field here,
  // and its end is announced from this method. A form freed by SetCustomizing has been cleared
  // already.
  if (FCustomizationForm != AForm) return;
  FCustomizationForm = nullptr;
  CustomizingChanged();
}

// Called once the field has its new value, so receivers get the form on opening and null on
// closing. The view's event is raised even without a grid.
void TcxCustomGridTableController::CustomizingChanged() {
  TcxCustomGridTableView* view = GridView();
  if (TcxCustomGrid* grid = view->Control()) {
    grid->Invalidate();
    grid->NotifyReceivers(gnkCustomization, FCustomizationForm);
  }
  if (view->OnCustomization()) view->OnCustomization()(view);
}

TcxCustomGridHitTest* TcxCustomGridTableController::GetCustomizationFormHitTest(POINT P) {
  if (!FCustomizationForm || !FCustomizationForm->HandleAllocated() || !IsWindowVisible(FCustomizationForm->Handle()) || !Site())
    return nullptr;
  RECT bounds{};
  GetWindowRect(FCustomizationForm->Handle(), &bounds);
  // P is in site coordinates and the window rectangle in screen coordinates, so the point is
  // converted before the test. The right and bottom edges do not count as inside.
  const POINT screen = Site()->ClientToScreen(P);
  if (!PtInRect(&bounds, screen)) return nullptr;
  auto* hitTest = static_cast<TcxGridCustomizationFormHitTest*>(GetGridHitTest(TcxGridCustomizationFormHitTest::StaticClass(), P));
  hitTest->SetGridView(GridView());
  // The form belongs to no element of the view's layout, so the hit test gets the view but no view
  // info.
  hitTest->SetViewInfo(nullptr);
  return hitTest;
}

void TcxCustomGridTableController::DestroyCustomizationWindows() {
  // Closing the form goes through SetCustomizing, so receivers still hear of it. The popup is
  // simply freed, and a later request would make a new one.
  SetCustomizing(false);
  FreeAndNil(FItemsCustomizationPopup);
}

void TcxCustomGridTableView::RefreshCustomizationForm() {
  // A view being destroyed returns before its controller is asked for.
  if (IsDestroying()) return;
  auto* controller = dynamic_cast<TcxCustomGridTableController*>(Controller());
  if (controller && controller->CustomizationForm()) controller->CustomizationForm()->RefreshData();
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomGridPopup)
RTL_DEFINE_CLASS(TcxCustomGridCustomizationPopup)
RTL_DEFINE_CLASS(TcxCustomGridItemsCustomizationPopup)
RTL_DEFINE_CLASS(TcxCustomGridTableItemsInnerListBox)
RTL_DEFINE_CLASS(TcxCustomGridTableItemsListBox)
RTL_DEFINE_CLASS(TcxCustomGridTableCustomizationForm)

// The filter drop-downs of the table views and the table controller's side of them.
#include "ui/grid/cxGridFilterPopup.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "rtl/ObjLinks.h"
#include "rtl/ScopeExit.h"
#include "rtl/StringLists.h"
#include "rtl/Units.h"
#include "ui/base/cxClasses.h"
#include "ui/base/cxGraphics.h"
#include "ui/data/cxCustomData.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridCommon.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridCustomTableView.h"
#include "ui/grid/cxGridDataController.h"
#include "ui/grid/cxGridFilterBox.h"
#include "ui/grid/cxGridTableHeaders.h"

// The inner list of a grid popup list: it follows the mouse with its selection and picks on release or
// Enter instead of the native list's press-and-track selection.
class TcxGridPopupInnerListBox : public TcxInnerListBox {
  RTL_CLASS(TcxGridPopupInnerListBox, TcxInnerListBox)
public:
  using TcxInnerListBox::TcxInnerListBox;

protected:
  // Mouse moves, presses, releases, Enter and Esc are answered here without reaching the native
  // list, while other messages pass through to the inherited procedure.
  void ControlWndProc(TMessage& Message) override;

private:
  // Null when the container is of another class; ControlWndProc then leaves each message to the
  // inherited procedure.
  TcxGridPopupListBox* PopupList() const { return dynamic_cast<TcxGridPopupListBox*>(Container()); }
};
RTL_DEFINE_CLASS(TcxGridPopupInnerListBox)

namespace {

// The unit's state: the filter drop-downs alive. A button going away looks for the one tied to it here (by
// then its column and view may be half gone, so they cannot be asked).
struct TFilterPopupState {
  // Holds both kinds of drop-down, not owned. A popup adds itself in AfterConstruction and takes
  // itself out in BeforeDestruction.
  std::vector<TcxCustomGridPopup*> LivePopups;
};
constinit TUnitState<TFilterPopupState> FilterPopupState;

// Null while the unit is not started: popups and buttons may be freed after its finish.
std::vector<TcxCustomGridPopup*>* LiveFilterPopups() {
  TFilterPopupState* state = FilterPopupState.Get();
  return state ? &state->LivePopups : nullptr;
}

// Ties APopup to AButton through its button owner AOwner (nil: lets the tied button go). Another button
// taking over makes the one before let go first (its popup closes and it repaints).
template <class TOwner, class TButton>
void TieFilterPopupButton(TcxCustomGridPopup* APopup, TOwner* AOwner, TButton* AButton) {
  // The old button must still be in AOwner->Button while SetOwner(nullptr) runs, because the
  // owner's ClosePopupWhenNilOwner and PopupClosed forward to it. Tying the same button again
  // skips this step.
  if (APopup->Owner() == AOwner && AOwner->Button != AButton) APopup->SetOwner(nullptr);
  AOwner->Button = AButton;
  // With a nil button the popup is left without this owner, so the owner's methods, which use
  // Button unchecked, are not called through it.
  if (AButton) APopup->SetOwner(AOwner);
}

// The halves of LParam are signed 16-bit coordinates, as the mouse may be left of or above the
// window. A low word of 0xFFFB has to read as -5; without the cast it would be 65531.
POINT FilterPopupMessagePoint(const TMessage& Message) {
  return POINT{static_cast<int16_t>(LOWORD(Message.LParam)), static_cast<int16_t>(HIWORD(Message.LParam))};
}

}  // namespace

void TcxGridPopupInnerListBox::ControlWndProc(TMessage& Message) {
  TcxGridPopupListBox* list = PopupList();
  if (!list) return inherited::ControlWndProc(Message);
  switch (Message.Msg) {
    case WM_MOUSEMOVE: {
      // ItemAtPos gives -1 where there is no line, and the selection then stays on the last line
      // the mouse was over.
      const int32_t index = ItemAtPos(FilterPopupMessagePoint(Message), true);
      // Moves within one line change nothing, so the index is set just when the mouse enters
      // another line.
      if (index != -1 && index != ItemIndex()) SetItemIndex(index);
      Message.Result = 0;
      return;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Nothing is chosen until the button is let go.
      if (!Focused() && CanFocus()) SetFocus();
      // The press ends here: the native list would start its own selection tracking on it.
      Message.Result = 0;
      return;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      // The line under the mouse at the release counts, whichever line was pressed. A release off
      // the lines passes -1, which ItemClicked ignores, so the popup stays open. After the call no
      // member is touched, since closing or the select handler may have freed the list.
      list->ItemClicked(ItemAtPos(FilterPopupMessagePoint(Message), true));
      Message.Result = 0;
      return;
    case WM_KEYDOWN:
      if (Message.WParam == VK_RETURN) {
        // With nothing selected ItemIndex is -1 and the popup stays open, but Enter is still used
        // up.
        list->ItemClicked(ItemIndex());
        Message.Result = 0;
        return;
      }
      if (Message.WParam == VK_ESCAPE) {
        // Esc closes without going through ItemClicked, so OnSelect is not fired.
        list->Popup()->CloseUp(false);
        Message.Result = 0;
        return;
      }
      // Other keys, the arrows among them, go on to the native list, which moves the selection
      // itself.
      break;
    default:
      break;
  }
  inherited::ControlWndProc(Message);
}

// ---- TcxGridPopupListBox ---------------------------------------------------------------------------------------------

TcxGridPopupListBox::TcxGridPopupListBox(TcxCustomGridPopup* APopup) : TcxListBox(APopup), FPopup(APopup) {}

// Puts the inner list defined above, with its own window procedure, in place of the standard one.
TClass TcxGridPopupListBox::GetInnerListBoxClass() const { return TcxGridPopupInnerListBox::StaticClass(); }

// The style is set here and not in the constructor, where a virtual call such as InitStyle would
// not reach the override of a derived class.
void TcxGridPopupListBox::AfterConstruction() {
  inherited::AfterConstruction();
  InitStyle();
  // Lines of one height are a condition of AdjustBounds, which multiplies a single line height by
  // the number of lines.
  SetListStyle(lbOwnerDrawFixed);
  // The handler goes through the virtual DrawItemContent, so a derived list replaces the content
  // and keeps the range check and focus frame. The check matters because Windows can ask to draw
  // item -1 in an empty list. The frame comes last, or the content's fill would cover it.
  OnDrawItem = TcxListBoxDrawItemEvent([this](TcxListBox*, TcxCanvas* ACanvas, int32_t AIndex, RECT R, TOwnerDrawState AState) {
    if (AIndex < 0 || AIndex >= Count()) return;
    DrawItemContent(ACanvas, AIndex, AState, R);
    if (AState.Contains(odFocused)) ACanvas->DrawFocusRect(R);
  });
}

void TcxGridPopupListBox::InitStyle() {
  // Following the grid's look and feel as master keeps the list in step with the grid; without a
  // grid the list keeps its own.
  if (TcxCustomGrid* grid = FPopup->GridView()->Control()) GetStyle()->LookAndFeel()->SetMaster(grid->LookAndFeel());
  GetStyle()->SetBorderStyle(cbsNone);
  GetStyle()->SetHotTrack(false);
  GetStyle()->SetTransparentBorder(false);
  // The list takes the popup's font, the one GetItemHeight and AdjustBounds measure with, so that
  // font has to be set before the list is sized.
  SetParentFont(true);
}

// The vertical offset counts twice, above and below the text: a font height of 13 with an offset
// of 2 gives lines of 17.
int32_t TcxGridPopupListBox::GetItemHeight() {
  TcxScreenCanvas canvas;
  return canvas.FontHeight(Font()) + 2 * FTextOffsetVert;
}

void TcxGridPopupListBox::ItemClicked(int32_t AIndex) {
  if (AIndex == -1) return;
  // Closing runs code that may free the list, so OnSelect is reached through the link. The popup
  // closes first, and DoClosed in both popups empties the lines; a handler must therefore look
  // AIndex up in its own data, as ApplyFilter does in the value list and ApplyItem in the recent
  // filters.
  TObjectLink<TcxGridPopupListBox> alive(this);
  FPopup->CloseUp(false);
  if (alive && OnSelect.Assigned()) OnSelect(FPopup, this, AIndex);
}

void TcxGridPopupListBox::DrawItemContent(TcxCanvas* ACanvas, int32_t AIndex, TOwnerDrawState AState, const RECT& R) {
  (void)AState;
  ACanvas->FillRect(R);
  // For R {0, 17, 100, 34} and a vertical offset of 2 the text goes into {2, 19, 100, 32}.
  RECT text{R.left + TextOffsetHorz, R.top + FTextOffsetVert, R.right, R.bottom - FTextOffsetVert};
  // A clear brush keeps the text from painting its own background over the fill; it is set back to
  // solid afterwards because the next FillRect needs it.
  ACanvas->Brush()->SetStyle(bsClear);
  ACanvas->DrawText(Items()->Strings(AIndex), text, tfAlignLeft | tfAlignVCenter | tfSingleLine);
  ACanvas->Brush()->SetStyle(bsSolid);
}

int32_t TcxGridPopupListBox::GetDropDownCount(TStrings* AEntries) {
  const int32_t count = AEntries->Count();
  // A limit of 0 or less means no limit: 20 entries give 8 lines with a limit of 8, and 20 with a
  // limit of 0.
  return FMaxDropDownCount > 0 ? std::min(count, FMaxDropDownCount) : count;
}

// Sizes the list to its lines. With no fixed width, 20 entries whose widest text is 90, a limit of
// 8, a scroll bar of 17 and lines of 17 give a width of 90 + 4 + 17 = 111 and a height of 8 * 17 =
// 136.
void TcxGridPopupListBox::AdjustBounds(TStrings* AEntries) {
  if (!AEntries) AEntries = Items();
  const int32_t lineHeight = GetItemHeight();
  SetItemHeight(lineHeight);
  const int32_t lines = GetDropDownCount(AEntries);
  int32_t width = FFixedWidth;
  if (width <= 0) {
    TcxScreenCanvas canvas;
    canvas.SetFont(Font());
    width = 0;
    // The loop measures every entry, also those below the drop-down limit, since they can be
    // scrolled into view.
    for (int32_t i = 0; i < AEntries->Count(); ++i) width = std::max(width, canvas.TextWidth(AEntries->Strings(i)));
    width += 4;
    // The scroll bar takes room from the text just when some entries do not fit in the drop-down.
    if (lines < AEntries->Count()) width += GetSystemMetrics(SM_CXVSCROLL);
  }
  // The minimum outranks a fixed width too: fixed 80 with a minimum of 148 gives 148.
  width = std::max(width, FMinWidth);
  // An empty list still gets the height of one line.
  SetBounds(0, 0, width, std::max(lines, 1) * lineHeight);
}

// ---- TcxGridFilterPopupListBox -------------------------------------------------------------------------------------

bool TcxGridFilterPopupListBox::IsSeparator(int32_t AIndex) {
  // The cast is unchecked, so this list may only be created for a TcxGridFilterPopup, as that
  // class does in AfterConstruction.
  auto* popup = static_cast<TcxGridFilterPopup*>(Popup());
  TcxDataFilterValueList* values = popup->ValueList();
  // A line and its value share one index, because InitItems fills texts and values together and
  // AdjustListBox copies the texts in order. Without a value list no line is a separator.
  return values && AIndex >= 0 && AIndex < values->Count() && values->GetItem(AIndex).ItemKind == fviMRUSeparator;
}

void TcxGridFilterPopupListBox::DrawItemContent(TcxCanvas* ACanvas, int32_t AIndex, TOwnerDrawState AState, const RECT& R) {
  if (!IsSeparator(AIndex)) return inherited::DrawItemContent(ACanvas, AIndex, AState, R);
  // The separator is not a choice: it keeps the window colour whatever its state.
  ACanvas->Brush()->SetColor(GetStyle()->Color());
  ACanvas->FillRect(R);
  // Two lines one pixel high with a one-pixel gap around the middle: for top 34 and bottom 51, y
  // is 85 / 2 - 1 = 41, so rows 41 and 43 are painted.
  const int32_t y = (R.top + R.bottom) / 2 - 1;
  for (const int32_t line : {y, y + 2}) {
    const RECT r{R.left, line, R.right, line + 1};
    ACanvas->Brush()->SetColor(clBtnShadow);
    ACanvas->FillRect(r);
  }
}

// ---- TcxGridFilterPopup ------------------------------------------------------------------------------------------------

// The header's filter button as the drop-down's owner.
class TcxGridFilterPopup::TButtonOwner final : public IcxGridFilterPopupOwner {
public:
  // The methods below use Button unchecked. TieFilterPopupButton keeps that valid by taking this
  // object off the popup before Button becomes null.
  TcxGridColumnHeaderFilterButtonViewInfo* Button = nullptr;
  bool ClosePopupWhenNilOwner() override { return Button->ClosePopupWhenNilOwner(); }
  RECT GetOwnerBounds() override {
    RECT r{};
    Button->GetOwnerBounds(r);
    return r;
  }
  void PopupClosed() override { Button->PopupClosed(); }
  TcxCustomGridTableItem* GetItem() override { return Button->GetItem(); }
};

void TcxGridFilterPopup::AfterConstruction() {
  inherited::AfterConstruction();
  FButtonOwner = new TButtonOwner;
  // The list is sized before the window fits itself around it: a form that scrolled meanwhile would keep
  // scroll bars over the list.
  SetAutoScroll(false);
  FStrings = New<TStringList>();
  SetHorzAlignment(phaRight);
  FListBox = New<TcxGridFilterPopupListBox>(this);
  FListBox->SetParent(this);
  FListBox->OnSelect = TcxGridPopupListBoxSelectEvent(this, &TcxGridFilterPopup::ListSelect);
  if (auto* live = LiveFilterPopups()) live->push_back(this);
}

// The popup leaves the live list first, so a button destroyed meanwhile no longer finds it.
// SetOwner(nullptr) must come before FButtonOwner is deleted, as letting go may still call into
// that object.
void TcxGridFilterPopup::BeforeDestruction() {
  if (auto* live = LiveFilterPopups()) std::erase(*live, this);
  SetOwner(nullptr);
  FreeAndNil(FValueList);
  FreeAndNil(FStrings);
  delete std::exchange(FButtonOwner, nullptr);
  inherited::BeforeDestruction();
}

TcxCustomGridTableView* TcxGridFilterPopup::GridView() const {
  // The cast relies on the popup having been created for a table view, as the controller's
  // FilterPopup does.
  return static_cast<TcxCustomGridTableView*>(TcxCustomGridPopup::GridView());
}

TStrings* TcxGridFilterPopup::Strings() const { return FStrings; }

// Null without an owner, and also for an owner that is not an IcxGridFilterPopupOwner; the methods
// that use the item check for it.
TcxCustomGridTableItem* TcxGridFilterPopup::Item() {
  IcxGridFilterPopupOwner* owner = FilterOwner();
  return owner ? owner->GetItem() : nullptr;
}

void TcxGridFilterPopup::SetOwnerButton(TcxGridColumnHeaderFilterButtonViewInfo* AButton) {
  TieFilterPopupButton(this, FButtonOwner, AButton);
}

TcxGridColumnHeaderFilterButtonViewInfo* TcxGridFilterPopup::OwnerButton() const {
  return Owner() == FButtonOwner ? FButtonOwner->Button : nullptr;
}

// Prepares the content as well as the font. Font and border come first, because the line height is
// measured with the font and the minimum width is reduced by the borders.
void TcxGridFilterPopup::TakeOwnerFont() {
  inherited::TakeOwnerFont();
  SetPopupBorderStyle(pbsSingle);
  // Gathering the values reads every record.
  const TCursor saved = Screen ? Screen->Cursor() : crDefault;
  if (Screen) Screen->SetCursor(crHourGlass);
  // The guard brings the old cursor back also when reading the values throws.
  ScopeExit restore([&] {
    if (Screen) Screen->SetCursor(saved);
  });
  InitItems();
  AdjustListBox();
}

void TcxGridFilterPopup::InitItems() {
  // The old list goes first, so with no item to list FValueList stays null, which IsSeparator,
  // GetSelectedIndex and ApplyFilter take as nothing to choose from.
  FreeAndNil(FValueList);
  FStrings->Clear();
  TcxCustomGridTableItem* item = Item();
  if (!item || !item->DataBinding()) return;
  FValueList = GridView()->DataController()->Filter()->CreateValueList();
  // Texts and values are filled by one call and must keep matching indexes, since a picked line is
  // later looked up in FValueList by its number.
  item->DataBinding()->GetFilterStrings(FStrings, FValueList);
}

void TcxGridFilterPopup::AdjustListBox() {
  TcxCustomGridTableFiltering* filtering = GridView()->Filtering();
  FListBox->SetMaxDropDownCount(filtering->MaxDropDownCount());
  FListBox->SetFixedWidth(filtering->DropDownWidth());
  const RECT owner = CalculateOwnerBounds();
  // The popup with its borders is at least as wide as its owner: an owner from 100 to 250 and
  // borders of 2 give a minimum of 148.
  FListBox->SetMinWidth(owner.right - owner.left - GetHorzBordersWidth());
  FListBox->Items()->Assign(FStrings);
  // Limits, widths and lines have to be in place before the bounds are computed from them; the
  // selection follows once the lines exist.
  FListBox->AdjustBounds();
  FListBox->SetItemIndex(GetSelectedIndex());
}

// Finds the filter's condition for this item and the entry that stands for it; -1, so no selected
// line, when the item has no condition.
int32_t TcxGridFilterPopup::GetSelectedIndex() {
  TcxCustomGridTableItem* item = Item();
  if (!item || !FValueList) return -1;
  TcxFilterCriteriaItem* condition = GridView()->DataController()->Filter()->FindItemByItemLink(item);
  return condition ? FValueList->GetIndexByCriteriaItem(condition) : -1;
}

// Runs from OnSelect after the popup has closed, so the owner and the value list must outlive the
// close.
void TcxGridFilterPopup::ApplyFilter(int32_t AIndex) {
  TcxCustomGridTableItem* item = Item();
  if (!item || !FValueList || AIndex < 0 || AIndex >= FValueList->Count()) return;
  // The entry is copied: a dialog or an event below may fill the list anew.
  const TcxFilterValueItem entry = FValueList->GetItem(AIndex);
  // A click on the separator has closed the popup by now but changes no filter.
  if (entry.ItemKind == fviMRUSeparator) return;
  TcxCustomGridTableView* view = GridView();
  TcxDataFilterCriteria* filter = view->DataController()->Filter();
  TcxGridItemDataBinding* binding = item->DataBinding();
  {
    filter->BeginUpdate();
    // The changes below reach the filter as one update, ended on an exception too. The block ends
    // before AddFilterToMRUItems, which thus sees the finished filter.
    ScopeExit endUpdate([&] { filter->EndUpdate(); });
    // This depends on the order in which the kinds are declared: those after fviCustom switch the
    // filter on before their condition is set.
    if (entry.ItemKind > fviCustom) filter->SetActive(true);
    switch (entry.ItemKind) {
      case fviAll:
        item->SetFiltered(false);
        break;
      case fviCustom:
        view->Filtering()->RunCustomizeDialog(item);
        break;
      case fviBlanks:
        binding->AddToFilter(nullptr, foEqual, entry.ItemValue, TranslateString("пусто"), true);
        break;
      case fviNonBlanks:
        binding->AddToFilter(nullptr, foNotEqual, entry.ItemValue, TranslateString("пусто"), true);
        break;
      case fviUser:
        item->DoUserFiltering(entry.ItemValue, entry.EntryText);
        break;
      default:
        binding->AddToFilter(nullptr, foEqual, entry.ItemValue, entry.EntryText, true);
        // Just a picked value is remembered for the column; the other kinds do not reach this
        // branch.
        binding->FilterMRUValueItems()->Add(entry.ItemValue, entry.EntryText);
        break;
    }
  }
  if (entry.ItemKind != fviCustom && entry.ItemKind != fviUser) view->Filtering()->AddFilterToMRUItems();
}

void TcxGridFilterPopup::DoClosed() {
  // The inherited call may free the popup, hence the link. Only the visible lines are cleared:
  // FValueList stays until the next InitItems, because ApplyFilter runs after the close and still
  // reads it.
  TObjectLink<TcxGridFilterPopup> alive(this);
  inherited::DoClosed();
  if (alive) FListBox->Clear();
}

// ---- TcxGridFilterMRUItemsPopup ----------------------------------------------------------------------------------------

// The filter box's drop-down button as the popup's owner: the listed texts start under the filter text.
class TcxGridFilterMRUItemsPopup::TButtonOwner final : public IcxCustomGridPopupOwner {
public:
  TcxGridFilterMRUItemsPopup* Popup = nullptr;
  TcxGridFilterDropDownButtonViewInfo* Button = nullptr;
  bool ClosePopupWhenNilOwner() override { return true; }
  RECT GetOwnerBounds() override {
    RECT r = Button->Bounds();
    RECT text{};
    Button->ButtonsViewInfo()->FilterViewInfo()->GetTextBounds(text);
    // Moves the left edge so that the texts line up: with the filter text at 60, a client offset
    // of 1 and a text offset of 2 the popup starts at 57, and its lines at 57 + 1 + 2 = 60.
    // GetTextOffset therefore has to match the list's TextOffsetHorz.
    r.left = text.left - (Popup->GetClientOffset(bLeft) + Popup->GetTextOffset());
    return r;
  }
  void PopupClosed() override { Button->PopupClosed(); }
};

void TcxGridFilterMRUItemsPopup::AfterConstruction() {
  inherited::AfterConstruction();
  FButtonOwner = new TButtonOwner;
  FButtonOwner->Popup = this;
  SetAutoScroll(false);
  FListBox = New<TcxGridPopupListBox>(this);
  FListBox->SetParent(this);
  FListBox->SetTextOffsetVert(2);
  FListBox->OnSelect = TcxGridPopupListBoxSelectEvent(this, &TcxGridFilterMRUItemsPopup::ListSelect);
  if (auto* live = LiveFilterPopups()) live->push_back(this);
}

void TcxGridFilterMRUItemsPopup::BeforeDestruction() {
  if (auto* live = LiveFilterPopups()) std::erase(*live, this);
  // Let go while FButtonOwner still exists, since the popup may call it on the way.
  SetOwner(nullptr);
  delete std::exchange(FButtonOwner, nullptr);
  inherited::BeforeDestruction();
}

TcxCustomGridTableView* TcxGridFilterMRUItemsPopup::GridView() const {
  return static_cast<TcxCustomGridTableView*>(TcxCustomGridPopup::GridView());
}

void TcxGridFilterMRUItemsPopup::SetOwnerButton(TcxGridFilterDropDownButtonViewInfo* AButton) {
  TieFilterPopupButton(this, FButtonOwner, AButton);
}

TcxGridFilterDropDownButtonViewInfo* TcxGridFilterMRUItemsPopup::OwnerButton() const {
  return Owner() == FButtonOwner ? FButtonOwner->Button : nullptr;
}

void TcxGridFilterMRUItemsPopup::TakeOwnerFont() {
  SetPopupBorderStyle(pbsSingle);
  inherited::TakeOwnerFont();
  TcxCustomGridTableFiltering* filtering = GridView()->Filtering();
  FListBox->SetMaxDropDownCount(filtering->MRUItemsListDropDownCount());
  const RECT owner = CalculateOwnerBounds();
  FListBox->SetMinWidth(owner.right - owner.left - GetHorzBordersWidth());
  // The lines must be there before AdjustBounds, which measures them; no fixed width is set, so
  // the texts decide.
  InitItems();
  FListBox->AdjustBounds();
}

// Line numbers equal the indexes of the visible recent filters, and ApplyItem relies on that to
// find the picked one.
void TcxGridFilterMRUItemsPopup::InitItems() {
  TStrings* lines = FListBox->Items();
  lines->BeginUpdate();
  ScopeExit endUpdate([&] { lines->EndUpdate(); });
  lines->Clear();
  TcxGridFilterMRUItems* items = GridView()->Filtering()->MRUItems();
  for (int32_t i = 0; i < items->VisibleCount(); ++i)
    lines->AddObject(items->VisibleItems(i)->Filter()->GetFilterCaption(), items->VisibleItems(i));
}

void TcxGridFilterMRUItemsPopup::ApplyItem(int32_t AIndex) {
  TcxCustomGridTableFiltering* filtering = GridView()->Filtering();
  TcxGridFilterMRUItems* items = filtering->MRUItems();
  if (AIndex < 0 || AIndex >= items->VisibleCount()) return;
  TcxDataFilterCriteria* filter = GridView()->DataController()->Filter();
  {
    filter->BeginUpdate();
    // Conditions and the active flag change as one update, which ends before the filter is entered
    // among the recent ones.
    ScopeExit unlock([&] { filter->EndUpdate(); });
    filter->AssignItems(items->VisibleItems(AIndex)->Filter());
    filter->SetActive(true);
  }
  filtering->AddFilterToMRUItems();
}

// Unties the popup from this button before the button goes, or the owner object would keep a
// dangling pointer.
void TcxGridFilterDropDownButtonViewInfo::BeforeDestruction() {
  if (auto* live = LiveFilterPopups())
    for (TcxCustomGridPopup* popup : *live)
      if (auto* mruPopup = dynamic_cast<TcxGridFilterMRUItemsPopup*>(popup); mruPopup && mruPopup->OwnerButton() == this)
        mruPopup->SetOwnerButton(nullptr);
  inherited::BeforeDestruction();
}

void TcxGridFilterMRUItemsPopup::DoClosed() {
  TObjectLink<TcxGridFilterMRUItemsPopup> alive(this);
  inherited::DoClosed();
  if (alive) FListBox->Clear();
}

// ---- the table controller's filter popups ------------------------------------------------------------------------------

TClass TcxCustomGridTableController::GetFilterPopupClass() { return TcxGridFilterPopup::StaticClass(); }
// An override has to return a descendant of TcxGridFilterMRUItemsPopup, the type the controller
// creates it as.
TClass TcxCustomGridTableController::GetFilterMRUItemsPopupClass() { return TcxGridFilterMRUItemsPopup::StaticClass(); }

// Created at the first request and then reused for each column's button; DestroyFilterPopups nils
// the pointer, so a later request would create a new one.
TcxGridFilterPopup* TcxCustomGridTableController::FilterPopup() {
  if (!FFilterPopup) FFilterPopup = CreateAs<TcxGridFilterPopup>(GetFilterPopupClass(), GridView());
  return FFilterPopup;
}

TcxGridFilterMRUItemsPopup* TcxCustomGridTableController::FilterMRUItemsPopup() {
  if (!FFilterMRUItemsPopup)
    FFilterMRUItemsPopup = CreateAs<TcxGridFilterMRUItemsPopup>(GetFilterMRUItemsPopupClass(), GridView());
  return FFilterMRUItemsPopup;
}

void TcxCustomGridTableController::DestroyFilterPopups() {
  FreeAndNil(FFilterPopup);
  FreeAndNil(FFilterMRUItemsPopup);
}

// ---- the header's filter buttons -----------------------------------------------------------------------------------

namespace {

void FilterButtonDropDown(TcxGridColumnHeaderFilterButtonViewInfo* AButton) {
  TcxCustomGridTableView* view = AButton->ColumnHeaderViewInfo()->GridView();
  // With no view or controller nothing will open, so the button is told at once that its drop-down
  // is closed.
  if (!view || !view->Controller()) return AButton->PopupClosed();
  TcxGridFilterPopup* popup = view->Controller()->FilterPopup();
  // The tie must precede the showing, because the popup takes its bounds and the item to list from
  // the button.
  popup->SetOwnerButton(AButton);
  // Shown after the press is handled: the site takes the focus after the press, which would close it.
  popup->PostPopup();
}

// Has to be called while the button is still usable: untying can call its PopupClosed.
void FilterButtonDestroying(TcxGridColumnHeaderFilterButtonViewInfo* AButton) {
  auto* live = LiveFilterPopups();
  if (!live) return;
  for (TcxCustomGridPopup* popup : *live)
    if (auto* filterPopup = dynamic_cast<TcxGridFilterPopup*>(popup); filterPopup && filterPopup->OwnerButton() == AButton)
      filterPopup->SetOwnerButton(nullptr);
}

void StartGridFilterPopup() {
  FilterPopupState.Create();
  GridFilterPopupHooks().DropDown = &FilterButtonDropDown;
  GridFilterPopupHooks().ButtonDestroying = &FilterButtonDestroying;
}

void FinishGridFilterPopup() {
  // The hooks go before the state, so that no button opens a drop-down through this unit once the
  // live list is gone.
  GridFilterPopupHooks() = TcxGridFilterPopupHooks();
  FilterPopupState.Free();
}

}  // namespace

constinit const TUnit cxGridFilterPopupUnit{"cxGridFilterPopup", {&cxGridUnit}, &StartGridFilterPopup,
                                            &FinishGridFilterPopup};

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxGridPopupListBox)
RTL_DEFINE_CLASS(TcxGridFilterPopupListBox)
RTL_DEFINE_CLASS(TcxGridFilterPopup)
RTL_DEFINE_CLASS(TcxGridFilterMRUItemsPopup)

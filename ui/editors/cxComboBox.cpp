// The combo box: its properties, the list in its popup, the popup's size rules and the editor.

#include "ui/editors/cxComboBox.h"

#include <algorithm>
#include <utility>

#include "rtl/ClassRegistry.h"
#include "rtl/EndOnExit.h"
#include "rtl/TypInfo.h"
#include "rtl/ObjLinks.h"
#include "rtl/ScopeExit.h"
#include "ui/base/cxControls.h"
#include "ui/editors/cxEditConsts.h"
#include "winapi/Messages.h"

namespace {

// The combo box's lookup data, made for an editor by the text editor when its properties name the class.
IcxTextEditLookupData* ComboBoxCreateLookupData(TcxCustomTextEdit* AEdit) { return New<TcxComboBoxLookupData>(AEdit); }

// A canvas on a memory device context in the list's font. Items are measured while the list's window is
// being made and torn down, when a device context of the window itself would outlive it.
class TcxComboBoxMeasureCanvas {
public:
  // The members are built in their declared order: the device context first, then the base canvas,
  // then the suite canvas that holds a pointer to it. FDC and FBase must therefore stay declared
  // above FCanvas. The memory context is compatible with the screen, so text is measured in screen
  // pixels.
  explicit TcxComboBoxMeasureCanvas(TFont* AFont) : FDC(CreateCompatibleDC(nullptr)), FCanvas(&FBase) {
    FBase.SetHandle(FDC);
    FBase.Font()->Assign(AFont);
  }
  // The base canvas lets go of the handle before the context is deleted. The canvases are
  // destroyed only after this body has run, so otherwise they would still hold a dead handle at
  // that point.
  ~TcxComboBoxMeasureCanvas() {
    FBase.SetHandle(nullptr);
    DeleteDC(FDC);
  }
  // A copy would delete the same device context a second time, and its FCanvas would still point
  // into the object it was copied from.
  TcxComboBoxMeasureCanvas(const TcxComboBoxMeasureCanvas&) = delete;
  TcxComboBoxMeasureCanvas& operator=(const TcxComboBoxMeasureCanvas&) = delete;
  TcxCanvas* Canvas() { return &FCanvas; }
  TCanvas* Base() { return &FBase; }

private:
  HDC FDC;
  TCanvas FBase;
  TcxCanvas FCanvas;
};

// The lookup data gives its current item as a variant key. Null and empty both mean that no item
// is current and become -1, so two readings can be compared as plain integers.
int32_t ComboBoxIndexOf(const Variant& AKey) {
  return VarIsNull(AKey) || VarIsEmpty(AKey) ? -1 : AKey.AsInteger();
}

}  // namespace

// ---- properties ---------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxComboBoxProperties) {
  prop("Alignment", &TcxComboBoxProperties::GetAlignment, &TcxComboBoxProperties::SetAlignment)
      .Stored(&TcxComboBoxProperties::IsAlignmentStored);
  prop("AssignedValues", &TcxComboBoxProperties::AssignedValues, &TcxComboBoxProperties::SetAssignedValues);
  prop("CaseInsensitive", &TcxComboBoxProperties::CaseInsensitive, &TcxComboBoxProperties::SetCaseInsensitive)
      .Default(true);
  prop("CharCase", &TcxComboBoxProperties::CharCase, &TcxComboBoxProperties::SetCharCase).Default(ecNormal);
  prop("DropDownAutoWidth", &TcxComboBoxProperties::DropDownAutoWidth, &TcxComboBoxProperties::SetDropDownAutoWidth)
      .Default(true);
  prop("DropDownListStyle", &TcxComboBoxProperties::DropDownListStyle, &TcxComboBoxProperties::SetDropDownListStyle)
      .Default(lsEditList);
  prop("DropDownRows", &TcxComboBoxProperties::DropDownRows, &TcxComboBoxProperties::SetDropDownRows).Default(8);
  prop("DropDownSizeable", &TcxComboBoxProperties::DropDownSizeable, &TcxComboBoxProperties::SetDropDownSizeable)
      .Default(false);
  prop("DropDownWidth", &TcxComboBoxProperties::DropDownWidth, &TcxComboBoxProperties::SetDropDownWidth).Default(0);
  prop("ImmediateDropDown", &TcxComboBoxProperties::ImmediateDropDown, &TcxComboBoxProperties::SetImmediateDropDown)
      .Default(true);
  prop("ImmediatePost", &TcxComboBoxProperties::ImmediatePost, &TcxComboBoxProperties::SetImmediatePost)
      .Default(false);
  prop("ItemHeight", &TcxComboBoxProperties::ItemHeight, &TcxComboBoxProperties::SetItemHeight).Default(0);
  prop("Items", &TcxComboBoxProperties::Items, &TcxComboBoxProperties::SetItems);
  // No fixed default is declared, so IsMaxLengthStored alone decides whether the value is written.
  // ReadOnly below works in the same way.
  prop("MaxLength", &TcxComboBoxProperties::MaxLength, &TcxComboBoxProperties::SetMaxLength)
      .NoDefault()
      .Stored(&TcxComboBoxProperties::IsMaxLengthStored);
  prop("PopupAlignment", &TcxComboBoxProperties::PopupAlignment, &TcxComboBoxProperties::SetPopupAlignment)
      .Default(taLeftJustify);
  prop("PostPopupValueOnTab", &TcxComboBoxProperties::PostPopupValueOnTab,
       &TcxComboBoxProperties::SetPostPopupValueOnTab)
      .Default(false);
  prop("ReadOnly", &TcxComboBoxProperties::GetReadOnly, &TcxComboBoxProperties::SetReadOnly)
      .NoDefault()
      .Stored(&TcxComboBoxProperties::IsReadOnlyStored);
  prop("Revertable", &TcxComboBoxProperties::Revertable, &TcxComboBoxProperties::SetRevertable).Default(false);
  prop("Sorted", &TcxComboBoxProperties::Sorted, &TcxComboBoxProperties::SetSorted).Default(false);
  event("OnChange", &TcxComboBoxProperties::OnChange, &TcxComboBoxProperties::OnChange);
  event("OnCloseUp", &TcxComboBoxProperties::OnCloseUp, &TcxComboBoxProperties::OnCloseUp);
  event("OnEditValueChanged", &TcxComboBoxProperties::OnEditValueChanged,
        &TcxComboBoxProperties::OnEditValueChanged);
  event("OnInitPopup", &TcxComboBoxProperties::OnInitPopup, &TcxComboBoxProperties::OnInitPopup);
  event("OnNewLookupDisplayText", &TcxComboBoxProperties::OnNewLookupDisplayText,
        &TcxComboBoxProperties::OnNewLookupDisplayText);
  event("OnPopup", &TcxComboBoxProperties::OnPopup, &TcxComboBoxProperties::OnPopup);
  event("OnValidate", &TcxComboBoxProperties::OnValidate, &TcxComboBoxProperties::OnValidate);
  // The drop-down and text settings the combo box shares with the editors it stands on.
  using P = TcxComboBoxProperties;
  prop("ButtonGlyph", &P::ButtonGlyph, &P::SetButtonGlyph);
  prop("HideSelection", &P::HideSelection, &P::SetHideSelection).Default(true);
  prop("IgnoreMaskBlank", &P::IgnoreMaskBlank, &P::SetIgnoreMaskBlank).Default(false);
  prop("ImeMode", &P::ImeMode, &P::SetImeMode).Default(imDontCare);
  prop("ImeName", &P::ImeName, &P::SetImeName);
  prop("ImmediateUpdateText", &P::ImmediateUpdateText, &P::SetImmediateUpdateText).Default(false);
  prop("MaskKind", &P::MaskKind, &P::SetMaskKind).Default(emkStandard);
  prop("EditMask", &P::EditMask, &P::SetEditMask);
  prop("OEMConvert", &P::OEMConvert, &P::SetOEMConvert).Default(false);
  event("OnDrawItem", &P::OnDrawItem, &P::OnDrawItem);
  event("OnMeasureItem", &P::OnMeasureItem, &P::OnMeasureItem);
}

TcxCustomComboBoxProperties::TcxCustomComboBoxProperties(TPersistent* AOwner)
    : TcxCustomDropDownEditProperties(AOwner) {}

// Properties of another class go wholly to the inherited method. For a combo source, the update
// bracket gathers the change notices of the inherited part and of the setters below into one
// batch, and EndUpdate also runs when a setter throws.
void TcxCustomComboBoxProperties::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxCustomComboBoxProperties*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  BeginUpdate();
  EndOnExit update([&] { EndUpdate(); });
  inherited::Assign(Source);
  // The setters skip values that are already equal, so assigning identical settings raises no
  // change notice here. The two item events are copied directly and raise none by themselves.
  SetDropDownListStyle(source->DropDownListStyle());
  SetDropDownRows(source->DropDownRows());
  SetItemHeight(source->ItemHeight());
  SetRevertable(source->Revertable());
  OnDrawItem = source->OnDrawItem;
  OnMeasureItem = source->OnMeasureItem;
}

TClass TcxCustomComboBoxProperties::GetContainerClass() const { return TcxComboBox::StaticClass(); }

TClass TcxCustomComboBoxProperties::GetViewInfoClass() const { return TcxCustomComboBoxViewInfo::StaticClass(); }

TcxCustomEditViewDataClass TcxCustomComboBoxProperties::GetViewDataClass() const {
  return TcxCustomEditViewDataClass::Of<TcxCustomComboBoxViewData>();
}

// The class and its factory function travel together: the class identifies the lookup data, and
// the function makes an instance for a given editor.
TcxTextEditLookupDataClass TcxCustomComboBoxProperties::GetLookupDataClass() {
  return TcxTextEditLookupDataClass{TcxComboBoxLookupData::StaticClass(), &ComboBoxCreateLookupData};
}

TClass TcxCustomComboBoxProperties::GetPopupWindowClass() { return TcxComboBoxPopupWindow::StaticClass(); }

// Translates the list style into the style the text editor works with. Styles other than the two
// fixed-list ones become esEdit. InnerEditChanged relies on this: with esEdit, typed text is
// looked up only while the popup exists.
TcxEditEditingStyle TcxCustomComboBoxProperties::GetEditingStyle() {
  switch (FDropDownListStyle) {
    case lsEditFixedList: return esEditList;
    case lsFixedList: return esFixedList;
    default: return esEdit;
  }
}

void TcxCustomComboBoxProperties::SetDropDownListStyle(TcxEditDropDownListStyle Value) {
  if (Value == FDropDownListStyle) return;
  FDropDownListStyle = Value;
  Changed();
}

// Zero and negative counts are ignored and the old value stays, so a row count set here is at
// least 1.
void TcxCustomComboBoxProperties::SetDropDownRows(int32_t Value) {
  if (Value <= 0 || Value == FDropDownRows) return;
  FDropDownRows = Value;
  Changed();
}

// A fixed height is a window size: at most MaxWindowCoord, so that rows of the list add up within 32 bits.
void TcxCustomComboBoxProperties::SetItemHeight(int32_t Value) {
  // The value is cut before it is compared, so setting the same oversized height twice raises only
  // one change notice. Only the upper end is limited; GetItemHeight takes just values above zero
  // as a fixed height and measures the text for the rest.
  Value = std::min<int32_t>(Value, MaxWindowCoord);
  if (Value == FItemHeight) return;
  FItemHeight = Value;
  Changed();
}

// ---- the lookup data ----------------------------------------------------------------------------------------

TClass TcxComboBoxLookupData::GetListBoxClass() { return TcxComboBoxListBox::StaticClass(); }

// Null while there is no list, or when the list is of another class. Callers have to check for it.
TcxComboBoxListBox* TcxComboBoxLookupData::ComboList() const { return dynamic_cast<TcxComboBoxListBox*>(List()); }

void TcxComboBoxLookupData::TakeListSelection(TObject* Sender) {
  inherited::TakeListSelection(Sender);
  // A selection set by code must not be moved at once by hot tracking under a resting pointer.
  TcxComboBoxListBox* list = ComboList();
  // HandlingMouse is true while the list's WndProc works on a mouse message, so a selection made
  // with the pointer leaves the lock alone. The lock set here is taken off again by the list's
  // next MouseMove.
  if (list && !list->HandlingMouse())
    if (auto* combo = dynamic_cast<TcxCustomComboBox*>(Edit())) combo->SetListMouseMoveLock(true);
}

// Computes the size at which the list shows its rows without cutting them. With 20 items of height
// 16, 8 rows and a widest text of 150, the height is 8 * 16 = 128 and the width is 150 + 4 = 154
// plus the vertical scroll bar, since 20 items exceed 8 rows. With 5 items the height is 5 * 16 =
// 80 and no bar is added.
SIZE TcxComboBoxLookupData::GetListPreferredSize(int32_t AMaxHeight, int32_t AMaxWidth) {
  (void)AMaxHeight;
  SIZE size{0, 0};
  TcxComboBoxListBox* list = ComboList();
  if (!list) return size;
  const int32_t count = GetItemCount();
  const int32_t rows = GetDropDownRowCount();
  size.cy = list->GetHeightForItems(std::min(rows, count));
  int32_t width = 0;
  // Every item is measured, not just the rows that will show, because scrolling can bring a wider
  // one into view. The time this takes grows with the number of items.
  for (int32_t i = 0; i < count; ++i) width = std::max(width, list->GetItemWidth(i));
  width += 4;
  list->SetScrollWidth(0);
  // The scroll extent is the width of the items without the vertical bar. CanResizeList later
  // compares it with the usable width to tell whether a horizontal bar is needed.
  list->SetScrollWidth(width);
  size.cx = width;
  if (count > rows) size.cx += GetSystemMetrics(SM_CXVSCROLL);
  // A limit of zero or less means no limit. When the list will be narrower than it wants, the
  // horizontal bar takes space at the bottom, so the height grows by that bar to keep the last row
  // visible.
  if (AMaxWidth > 0 && AMaxWidth < size.cx) size.cy += GetSystemMetrics(SM_CYHSCROLL);
  return size;
}

// Replaces the wanted size with one that ends on a whole row and gives the result back through
// ASize. With rows of 16 and a wanted height of 40, the loop tries 0, 16, 32 and 48. If the list
// is 32 high now, it is being enlarged and snaps back to 32; if it is 64 high, it is being shrunk
// and stays at 48.
bool TcxComboBoxLookupData::CanResizeList(SIZE& ASize, int32_t AAvailableHeight) {
  TcxComboBoxListBox* list = ComboList();
  if (!list) return true;
  if (ASize.cx == list->Width() && ASize.cy == list->Height()) return true;
  const int32_t count = GetItemCount();
  const int32_t vBar = GetSystemMetrics(SM_CXVSCROLL);
  const int32_t hBar = GetSystemMetrics(SM_CYHSCROLL);
  const bool enlarging = ASize.cy >= list->Height();
  // Zero or less stands for unlimited room, so a caller with a real limit must pass at least 1.
  const bool limited = AAvailableHeight > 0;
  // The list's height for the first AShown items, with a horizontal bar when the items are wider.
  auto candidateFor = [&](int32_t AShown, int32_t ASum) {
    // The vertical bar takes width only while some items are hidden. With a width of 100, a bar of
    // 17 and items 90 wide, a partial list has 83 usable and needs the horizontal bar, while the
    // full list has 100 and does not. The candidate must therefore be worked out anew after each
    // row.
    int32_t usable = ASize.cx - (AShown < count ? vBar : 0);
    return ASum + (usable < list->ScrollWidth() ? hBar : 0);
  };
  int32_t shown = 0, sum = 0;
  int32_t candidate = candidateFor(0, 0);
  while (true) {
    // An exact fit that also respects the available room needs no snapping.
    if (candidate == ASize.cy && (!limited || candidate <= AAvailableHeight)) break;
    bool overAvailable = limited && candidate > AAvailableHeight;
    if (candidate > ASize.cy || overAvailable) {
      // Enlarging (or no room) snaps down to whole rows; shrinking keeps the row the pointer is in.
      if ((overAvailable || enlarging) && shown > 0) {
        // The count goes down first, because item number shown is then the one added last and its
        // height is the one to take off. One step back is enough: the loop went on only because
        // the candidate before it was within both limits.
        --shown;
        sum -= list->GetItemHeight(shown);
        candidate = candidateFor(shown, sum);
      }
      break;
    }
    // All items already fit, so the list stops at their total height and leaves no blank space
    // under the last one.
    if (shown == count) break;
    sum += list->GetItemHeight(shown);
    ++shown;
    candidate = candidateFor(shown, sum);
  }
  ASize.cy = candidate;
  // While rows are hidden the list needs at least the width of its vertical bar. The next test
  // applies the same minimum when the height includes a horizontal bar.
  if (shown < count) ASize.cx = std::max<int32_t>(ASize.cx, vBar);
  if (candidate > sum) ASize.cx = std::max<int32_t>(ASize.cx, vBar);
  return true;
}

// ---- the list box -------------------------------------------------------------------------------------------

TcxComboBoxListBox::TcxComboBoxListBox(TComponent* AOwner) : TcxCustomEditListBox(AOwner) {}

// Null when neither owner nor parent is an edit popup, or when the popup belongs to another kind
// of editor. The methods of the list that use it handle that case.
TcxCustomComboBox* TcxComboBoxListBox::ComboBox() const {
  // The lookup data makes the list with the popup as its owner; the popup knows its editor.
  auto* popup = dynamic_cast<TcxCustomEditPopupWindow*>(Owner());
  if (!popup) popup = dynamic_cast<TcxCustomEditPopupWindow*>(Parent());
  return popup ? dynamic_cast<TcxCustomComboBox*>(popup->OwnerControl()) : nullptr;
}

void TcxComboBoxListBox::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // The list shows whole rows by its own sizing and scrolls sideways when an item is wider than it.
  Params.Style |= WS_HSCROLL | LBS_NOINTEGRALHEIGHT;
}

void TcxComboBoxListBox::CreateWnd() {
  inherited::CreateWnd();
  // The scroll extent belongs to the native window and is lost when that window is made again, for
  // instance by CheckItemHeightMode. The value kept in FScrollWidth is sent to the new window
  // here.
  if (FScrollWidth > 0) SendMessage(Handle(), LB_SETHORIZONTALEXTENT, FScrollWidth, 0);
}

// The value is kept even when there is no window yet; CreateWnd sends it later.
void TcxComboBoxListBox::SetScrollWidth(int32_t Value) {
  FScrollWidth = Value;
  if (HandleAllocated()) SendMessage(Handle(), LB_SETHORIZONTALEXTENT, Value, 0);
}

String TcxComboBoxListBox::GetItemText(int32_t AIndex) {
  TcxCustomComboBox* combo = ComboBox();
  TcxComboBoxLookupData* lookup = combo ? combo->LookupData() : nullptr;
  return lookup ? lookup->GetItem(AIndex) : inherited::GetItemText(AIndex);
}

// A fixed height above zero wins over the text height, and a measuring handler may then change
// either one. With no fixed height and a text row of 13, a handler that sets 20 gives 20; without
// a handler the result is 13. A negative index asks for the standard height and does not reach the
// handler.
int32_t TcxComboBoxListBox::GetItemHeight(int32_t AIndex) {
  TcxCustomComboBox* combo = ComboBox();
  int32_t fixed = combo ? combo->ActiveProperties()->ItemHeight() : 0;
  TcxComboBoxMeasureCanvas measure(Font());
  // The standard height is a text row: the same measure as the edit list box's.
  int32_t height = fixed > 0 ? fixed : measure.Base()->TextHeight("Wg");
  if (AIndex >= 0 && combo && combo->HasMeasureItemHandler()) combo->DoMeasureItem(AIndex, measure.Canvas(), height);
  return ClampWindowSize(height);
}

// This is the bare text width. The small allowance around it is added once, in
// GetListPreferredSize.
int32_t TcxComboBoxListBox::GetItemWidth(int32_t AIndex) {
  TcxComboBoxMeasureCanvas measure(Font());
  return measure.Base()->TextWidth(GetItemText(AIndex));
}

// The sum is kept in 64 bits and the loop ends once it reaches MaxWindowCoord, so a long list with
// tall rows can neither overflow nor cost more measuring than needed.
int32_t TcxComboBoxListBox::GetHeightForItems(int32_t ACount) {
  int64_t height = 0;
  for (int32_t i = 0; i < ACount && height < MaxWindowCoord; ++i) height += GetItemHeight(i);
  return ClampWindowSize(height);
}

// The native list gets its row heights from the same method that sizes the popup. If the two
// differed, the popup would no longer end on a whole row.
void TcxComboBoxListBox::MeasureItem(int32_t AIndex, int32_t& AHeight) { AHeight = GetItemHeight(AIndex); }

// Decides whether the native list must be made again. The first check asks for it only when a
// measuring handler is assigned. Later checks ask for it whenever there is a handler, since its
// answers may have changed, and also when a handler was removed or the fixed height differs. Going
// from 0 to 20 without a handler recreates the window; staying at 20 does not.
void TcxComboBoxListBox::CheckItemHeightMode() {
  TcxCustomComboBox* combo = ComboBox();
  if (!combo) return;
  const bool assigned = combo->HasMeasureItemHandler();
  const int32_t fixed = combo->ActiveProperties()->ItemHeight();
  // Heights are measured when items are added: a new measuring rule needs the items measured again.
  bool recreate = FChecked ? assigned || assigned != FMeasureItemAssigned || fixed != FCheckedItemHeight : assigned;
  FChecked = true;
  FMeasureItemAssigned = assigned;
  FCheckedItemHeight = fixed;
  if (recreate && HandleAllocated()) RecreateWindow();
}

// False reports that no handler drew the item.
bool TcxComboBoxListBox::DoDrawItem(int32_t AIndex, const RECT& ARect, TOwnerDrawState AState) {
  TcxCustomComboBox* combo = ComboBox();
  if (!combo || !combo->HasDrawItemHandler()) return false;
  return combo->DoDrawItem(FCanvas, AIndex, ARect, AState);
}

void TcxComboBoxListBox::WndProc(TMessage& Message) {
  // The list picks items with the mouse itself: the native press would take the keyboard focus from the
  // editor, whose popup closes when its text loses the focus.
  switch (Message.Msg) {
    // A double click is treated as another press, so a quick second click also starts tracking and
    // chooses an item on release.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!HandleAllocated()) break;
      // The earlier value of the flag is put back instead of a plain false, so a mouse message
      // handled inside another one does not end the outer one's mark too early.
      ScopeExit mouse([&, saved = std::exchange(FHandlingMouse, true)] { FHandlingMouse = saved; });
      POINT p{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
      // A press outside the items changes no selection but still starts tracking, so the pointer
      // can be dragged onto an item afterwards.
      int32_t index = ItemAtPos(p, true);
      if (index >= 0 && index != ItemIndex()) SetItemIndex(index);
      FTracking = true;
      // With the capture, the moves and the release reach the list even when the pointer has left
      // it.
      SetCapture(Handle());
      Message.Result = 0;
      return;
    }
    case WM_MOUSEMOVE:
      // While tracking, the selection follows the pointer and the message ends here. Moves without
      // a press go on to the general mouse branch below.
      if (FTracking) {
        ScopeExit mouse([&, saved = std::exchange(FHandlingMouse, true)] { FHandlingMouse = saved; });
        POINT p{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
        int32_t index = ItemAtPos(p, true);
        if (index >= 0 && index != ItemIndex()) SetItemIndex(index);
        Message.Result = 0;
        return;
      }
      break;
    case WM_LBUTTONUP:
      if (FTracking) {
        // Tracking ends before the choice is made: ChooseItemAt releases the capture, which sends
        // WM_CAPTURECHANGED back into this method, and it may close the popup.
        FTracking = false;
        ChooseItemAt(POINT{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
        Message.Result = 0;
        return;
      }
      break;
    case WM_CAPTURECHANGED:
      // Another window can take the capture in the middle of a press. Without this reset, later
      // moves with no button down would go on changing the selection.
      FTracking = false;
      break;
    default:
      break;
  }
  // The remaining mouse messages are marked as well, so a selection that the base class makes from
  // one of them is not taken by TakeListSelection for one set by code.
  if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST) {
    ScopeExit mouse([&, saved = std::exchange(FHandlingMouse, true)] { FHandlingMouse = saved; });
    inherited::WndProc(Message);
    return;
  }
  inherited::WndProc(Message);
}

// Ends a press: gives the capture back, selects the item under the pointer and closes the popup.
// Released outside the items, the press chooses nothing and the popup stays open.
void TcxComboBoxListBox::ChooseItemAt(POINT P) {
  cx_edit_detail::TAliveLink alive(this);
  if (GetCapture() == Handle()) ReleaseCapture();
  int32_t index = ItemAtPos(P, true);
  if (!alive || index < 0) return;
  {
    ScopeExit mouse([&, saved = std::exchange(FHandlingMouse, true)] { FHandlingMouse = saved; });
    // Releasing on the item that is already selected, the usual case after tracking, skips this
    // step but still closes the popup below.
    if (index != ItemIndex()) SetItemIndex(index);
  }
  if (TcxCustomComboBox* combo = alive ? ComboBox() : nullptr) combo->ClosePopup(true);
}

void TcxComboBoxListBox::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TcxCustomComboBox* combo = ComboBox();
  if (combo && combo->ListMouseMoveLock()) {
    // The first move after the selection was set by code (or the list opened under the pointer) is not
    // the user pointing at an item.
    combo->SetListMouseMoveLock(false);
    // This goes past the direct base class, so its reaction to the pointer is left out for this
    // one move. The lock is already off, so the next move takes the normal path.
    TcxCustomInnerListBox::MouseMove(Shift, X, Y);
    return;
  }
  inherited::MouseMove(Shift, X, Y);
}

// ---- the popup window ---------------------------------------------------------------------------------------

void TcxComboBoxPopupWindow::CalculateComboSize() {
  TcxCustomEditPopupWindowViewInfo* vi = ViewInfo();
  vi->SizeGripCorner = cxGripBottomRight;
  RECT e;
  // The rectangle holds the thickness of the frame on each side, not a position, which is why its
  // sides are added to the content size.
  vi->GetClientExtent(e);
  SIZE m, c;
  GetMinSize(m);
  CalculateContentSize(c);
  auto* edit = dynamic_cast<TcxCustomDropDownEdit*>(OwnerControl());
  const bool resized = edit && edit->PopupSizeChanged();
  const bool sizeable = Sizeable();
  const bool autoWidth = PopupAutoSize();
  const int32_t editorWidth = OwnerControl() ? OwnerControl()->Width() : 0;
  int32_t w;
  // A width from the user's resizing or a fixed width comes first, then the automatic width, then
  // the editor's own. In automatic mode with a frame of 1 on each side, content of 120 under an
  // editor of 150 gives 150, and content of 200 gives 202.
  if ((resized && sizeable) || (!autoWidth && PopupWidth() > 0))
    w = PopupWidth();
  else if (autoWidth)
    w = std::max<int32_t>(e.left + e.right + c.cx, editorWidth);
  else
    w = editorWidth;
  if (sizeable) w = std::max(w, MinWidth());
  int32_t h;
  // A given height counts only when the popup is sizeable or its width is not automatic. Otherwise
  // the height follows the rows in the list.
  if (((resized && sizeable) || PopupHeight() != 0) && (sizeable || !autoWidth))
    h = PopupHeight();
  else
    h = e.top + e.bottom + c.cy;
  if (sizeable) h = std::max(h, MinHeight());
  // Only the size changes here. The minimum from GetMinSize holds for every popup, sizeable or
  // not, and PreparePopup works out the position afterwards.
  SetBounds(Left(), Top(), std::max<int32_t>(w, m.cx), std::max<int32_t>(h, m.cy));
}

bool TcxComboBoxPopupWindow::CanResize(int32_t& NewWidth, int32_t& NewHeight) {
  if (!inherited::CanResize(NewWidth, NewHeight)) return false;
  auto* combo = dynamic_cast<TcxCustomComboBox*>(OwnerControl());
  TcxComboBoxLookupData* lookup = combo ? combo->LookupData() : nullptr;
  if (!lookup || !lookup->ComboList()) return true;
  RECT e;
  ViewInfo()->GetClientExtent(e);
  // The list works in content sizes, so the frame is taken off here and put back below. With a
  // frame of 2 above and below and rows of 16, enlarging to 104 offers the list 100; it settles on
  // 96, and the popup becomes 100 high.
  SIZE content{NewWidth - e.left - e.right, NewHeight - e.top - e.bottom};
  // The room on the popup's side of the editor, inside the work area, is the most the list may take.
  int32_t available = std::max<int32_t>(GetAvailableHeight() - e.top - e.bottom, 1);
  // The room passed on is at least 1, because CanResizeList reads zero or less as no limit.
  if (!lookup->CanResizeList(content, available)) return false;
  SIZE m;
  GetMinSize(m);
  // The popup's minimum wins over the whole-row size, so a very small popup may not end exactly on
  // a row.
  NewWidth = std::max<int32_t>(e.left + e.right + content.cx, m.cx);
  NewHeight = std::max<int32_t>(e.top + e.bottom + content.cy, m.cy);
  return true;
}

// ---- view data and view info --------------------------------------------------------------------------------

TcxCustomComboBoxViewInfo::TcxCustomComboBoxViewInfo() {
  OnDrawOwner = TcxTextEditOwnerDrawEvent(this, &TcxCustomComboBoxViewInfo::DrawItemOwner);
}

// Paints the item in the editor's text area through the item handlers. The index, the editor and
// the properties it uses are filled in by PrepareDrawText, which must have run before.
void TcxCustomComboBoxViewInfo::DrawItemOwner(TcxCanvas* ACanvas, const RECT& ARect) {
  if (ItemIndex < 0) return;
  // Font and colours are set before the handler is called, so a handler that draws only text
  // already has the right look for a highlighted or a normal value.
  if (Font) ACanvas->Font()->Assign(Font);
  if (DrawSelectionBar) {
    ACanvas->Brush()->SetColor(clHighlight);
    ACanvas->Font()->SetColor(clHighlightText);
  } else {
    ACanvas->Brush()->SetColor(BackgroundColor);
    ACanvas->Font()->SetColor(TextColor);
  }
  TOwnerDrawState state = Focused ? TOwnerDrawState{odSelected, odFocused, odComboBoxEdit} : TOwnerDrawState{odComboBoxEdit};
  // With an editor, DoDrawItem reaches the handlers of both its own and its repository properties.
  // Without one, the handler is called with a null sender, so it must not count on getting an
  // editor.
  if (Edit) {
    Edit->DoDrawItem(ACanvas, ItemIndex, ARect, state);
  } else if (auto* properties = dynamic_cast<TcxCustomComboBoxProperties*>(EditProperties)) {
    if (properties->OnDrawItem) properties->OnDrawItem(nullptr, ACanvas, ItemIndex, ARect, state);
  }
}

void TcxCustomComboBoxViewData::PrepareDrawText(const Variant& AEditValue, TcxCustomTextEditViewInfo* AViewInfo) {
  inherited::PrepareDrawText(AEditValue, AViewInfo);
  auto* viewInfo = dynamic_cast<TcxCustomComboBoxViewInfo*>(AViewInfo);
  if (!viewInfo) return;
  auto* combo = dynamic_cast<TcxCustomComboBox*>(Edit);
  TcxCustomComboBoxProperties* properties = ComboProperties();
  viewInfo->Edit = combo;
  viewInfo->EditProperties = properties;
  int32_t index = -1;
  // Only a fixed list is drawn by item; in the other styles the text is shown as ordinary text.
  // With items Red and Green, the value Green painted without an editor gives index 1, and a text
  // that is not in the list gives -1.
  if (properties->DropDownListStyle() == lsFixedList) {
    if (combo) {
      if (combo->HasDrawItemHandler()) index = combo->ItemIndex();
    } else if (properties->OnDrawItem) {
      // A value painted without an editor (a grid cell): the item with that text.
      index = properties->Items()->IndexOf(VarToStr(AEditValue));
    }
  }
  viewInfo->ItemIndex = index;
  // An index of -1 switches owner drawing off, and the value is painted as plain text.
  viewInfo->IsOwnerDrawing = index != -1;
}

// ---- the inner edit -----------------------------------------------------------------------------------------

void TcxCustomComboBoxInnerEdit::WndProc(TMessage& Message) {
  // Releasing the mouse in the text is no click: clicks come from choosing items.
  if (Message.Msg == WM_LBUTTONUP) SetControlState(ControlState() - csClicked);
  // The flag has to be gone before the base class sees the release, since that is where a control
  // still marked as clicked raises its click.
  inherited::WndProc(Message);
}

// ---- the editor ---------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxComboBox) {
  prop("AutoSize", &TcxComboBox::AutoSize, &TcxComboBox::SetAutoSize).Default(true);
  // Published by every text editor a form holds.
  prop("DragKind", &TcxComboBox::DragKind, &TcxComboBox::SetDragKind).Default(dkDrag);
  prop("ImeMode", &TcxComboBox::ImeMode, &TcxComboBox::SetImeMode).Default(imDontCare);
  prop("ImeName", &TcxComboBox::ImeName, &TcxComboBox::SetImeName);
  prop("BeepOnEnter", &TcxComboBox::BeepOnEnter, &TcxComboBox::SetBeepOnEnter).Default(true);
  prop("Properties", &TcxComboBox::Properties, &TcxComboBox::SetProperties);
  prop("Style", &TcxComboBox::Style, &TcxComboBox::SetStyle);
  prop("StyleDisabled", &TcxComboBox::StyleDisabled, &TcxComboBox::SetStyleDisabled);
  prop("StyleFocused", &TcxComboBox::StyleFocused, &TcxComboBox::SetStyleFocused);
  prop("StyleHot", &TcxComboBox::StyleHot, &TcxComboBox::SetStyleHot);
  prop("Text", &TcxComboBox::Text, &TcxComboBox::SetText).Stored(false);
  event("OnEditing", &TcxComboBox::OnEditing, &TcxComboBox::OnEditing);
}

TcxCustomComboBox::TcxCustomComboBox(TComponent* AOwner) : TcxCustomDropDownEdit(AOwner) {}

void TcxCustomComboBox::InitializeEdit() {
  // The inherited set-up runs first, so a style it assigns cannot bring csClickEvents back.
  inherited::InitializeEdit();
  // Click comes from choosing an item only.
  SetControlStyle(ControlStyle() - csClickEvents);
}

// Null when the editor has no repository item or the item holds properties of another class. The
// handler checks and calls below treat that as having no second set of handlers.
TcxCustomComboBoxProperties* TcxCustomComboBox::RepositoryComboProperties() {
  return dynamic_cast<TcxCustomComboBoxProperties*>(GetRepositoryItemProperties());
}

int32_t TcxCustomComboBox::ItemIndex() const {
  TcxComboBoxLookupData* lookup = LookupData();
  return lookup ? lookup->CurrentKey() : -1;
}

void TcxCustomComboBox::SetItemIndex(int32_t Value) { SelectLookupItem(Value); }

// An in-place editor with a sizeable popup keeps the height in its own edit data, so only that
// editor is reset. In the other cases the height lives in the active properties.
void TcxCustomComboBox::ResetPopupHeight() {
  TcxCustomDropDownEditData* data = DropDownEditData();
  if (IsInplace() && ActiveProperties()->DropDownSizeable() && data)
    data->Height = 0;
  else
    ActiveProperties()->SetPopupHeight(0);
}

bool TcxCustomComboBox::HasDrawItemHandler() {
  TcxCustomComboBoxProperties* repository = RepositoryComboProperties();
  return Properties()->OnDrawItem || (repository && repository->OnDrawItem);
}

bool TcxCustomComboBox::HasMeasureItemHandler() {
  TcxCustomComboBoxProperties* repository = RepositoryComboProperties();
  return Properties()->OnMeasureItem || (repository && repository->OnMeasureItem);
}

// Both handlers run when both are assigned, the editor's own first and the repository's after it,
// so the second paints over the first. The result tells whether either of them ran.
bool TcxCustomComboBox::DoDrawItem(TcxCanvas* ACanvas, int32_t AIndex, const RECT& ARect, TOwnerDrawState AState) {
  bool drawn = false;
  cx_edit_detail::TAliveLink alive(this);
  if (Properties()->OnDrawItem) {
    Properties()->OnDrawItem(this, ACanvas, AIndex, ARect, AState);
    drawn = true;
  }
  // The first handler is user code and may destroy the editor, so nothing of it may be touched
  // before this check.
  if (!alive) return drawn;
  TcxCustomComboBoxProperties* repository = RepositoryComboProperties();
  if (repository && repository->OnDrawItem) {
    repository->OnDrawItem(this, ACanvas, AIndex, ARect, AState);
    drawn = true;
  }
  return drawn;
}

// The height passes through both handlers in turn, and the second sees what the first left. If the
// first sets 20 and the second adds 4, the row is 24 high.
void TcxCustomComboBox::DoMeasureItem(int32_t AIndex, TcxCanvas* ACanvas, int32_t& AHeight) {
  if (Properties()->OnMeasureItem) Properties()->OnMeasureItem(this, AIndex, ACanvas, AHeight);
  TcxCustomComboBoxProperties* repository = RepositoryComboProperties();
  if (repository && repository->OnMeasureItem) repository->OnMeasureItem(this, AIndex, ACanvas, AHeight);
}

// An empty list does not open.
bool TcxCustomComboBox::CanDropDown() {
  TcxComboBoxLookupData* lookup = LookupData();
  return lookup && lookup->GetItemCount() > 0;
}

void TcxCustomComboBox::CalculatePopupSize(SIZE& ASize) {
  ASize = SIZE{0, 0};
  TcxCustomEditPopupWindow* popup = PopupWindow();
  TcxComboBoxLookupData* lookup = LookupData();
  if (!popup || !lookup) return;
  RECT e;
  popup->ViewInfo()->GetClientExtent(e);
  const RECT r = popup->GetPopupOwnerBounds();
  // The work area is looked up once for the top and once for the bottom of the editor, because the
  // two may lie on different monitors.
  const RECT workTop = GetMonitorWorkAreaAtPoint(POINT{r.left, r.top});
  const RECT workBottom = GetMonitorWorkAreaAtPoint(POINT{r.left, r.bottom});
  int32_t above = r.top - workTop.top - e.top - e.bottom + (popup->Shadow() ? cxEditPopupShadowWidth : 0);
  int32_t below = workBottom.bottom - r.bottom - e.top - e.bottom;
  const int32_t maxHeight = std::max(above, below);
  TcxCustomComboBoxProperties* properties = ActiveProperties();
  // A sizeable or automatic popup may grow to the width of the work area, a fixed one to its set
  // width, and any other to the width of the editor. The preferred size uses this limit only to
  // decide whether to reserve height for a horizontal bar.
  int32_t maxWidth;
  if (properties->DropDownSizeable() || properties->DropDownAutoWidth())
    maxWidth = workTop.right - workTop.left - e.left - e.right;
  else if (properties->DropDownWidth() > 0)
    maxWidth = properties->DropDownWidth() - e.left - e.right;
  else
    maxWidth = r.right - r.left - e.left - e.right;
  ASize = lookup->GetListPreferredSize(maxHeight, maxWidth);
}

void TcxCustomComboBox::SetupPopupWindow() {
  inherited::SetupPopupWindow();
  // A sizeable list shows the system panel with its grip and close button.
  PopupWindow()->SetSysPanelStyle(ActiveProperties()->DropDownSizeable());
  TcxComboBoxLookupData* lookup = LookupData();
  if (TcxComboBoxListBox* list = lookup ? lookup->ComboList() : nullptr)
    list->LookAndFeel()->SetMaster(PopupControlsLookAndFeel());
}

void TcxCustomComboBox::PreparePopup() {
  inherited::PreparePopup();
  // A popup of another class keeps the size and place it got from the generic preparation.
  auto* popup = dynamic_cast<TcxComboBoxPopupWindow*>(PopupWindow());
  if (!popup) return;
  // The generic preparation sized the popup by the drop-down rule; the list's own rule (rows, at least the
  // editor's width, a size the user gave it) replaces it, also for an open popup prepared again.
  popup->CalculateComboSize();
  // The steps depend on each other: the position is worked out from the new size, the bounds are
  // set from that position, and content and window shape are fitted to the final bounds.
  POINT p{popup->Left(), popup->Top()};
  popup->ComputePopupPosition(p);
  popup->CalculatePosition(p);
  popup->SetBounds(p.x, p.y, popup->Width(), popup->Height());
  popup->UpdateContent();
  popup->ApplyWindowShape();
}

void TcxCustomComboBox::Activate(TcxCustomEditData*& AEditData) {
  cx_edit_detail::TAliveLink alive(this);
  inherited::Activate(AEditData);
  // An editor activated in a cell finds the item of the text it starts with.
  if (alive)
    if (IcxTextEditLookupData* lookup = GetLookupDataIntf()) lookup->TextChanged();
}

void TcxCustomComboBox::PopupWindowShowed(TObject* Sender) {
  cx_edit_detail::TAliveLink alive(this);
  inherited::PopupWindowShowed(Sender);
  if (!alive) return;
  TcxComboBoxLookupData* lookup = LookupData();
  if (!lookup) return;
  // The list may have been filled or recreated since the current item last changed, so its
  // selection is brought in line with that item when the popup shows.
  lookup->SyncListIndex();
  POINT p{};
  GetCursorPos(&p);
  // A list that opens under the pointer does not take the pointer's first move as pointing at an item.
  FListMouseMoveLock = lookup->IsPointOverList(p);
}

void TcxCustomComboBox::InnerEditChanged(TObject* Sender) {
  cx_edit_detail::TAliveLink alive(this);
  IcxTextEditLookupData* lookup = GetLookupDataIntf();
  // The index from before the change is compared at the end. Moving from item 2 to item 3 raises
  // one Click, while a text change that stays on the same item raises none.
  const int32_t before = lookup ? ComboBoxIndexOf(lookup->GetCurrentIndex()) : -1;
  {
    LockClick(true);
    // Clicks are held back during the change, so the steps in between raise none of their own. The
    // lock is also released when an exception passes through, but only while the editor still
    // exists.
    ScopeExit unlock([&] {
      if (alive) LockClick(false);
    });
    inherited::InnerEditChanged(Sender);
    // The two locks mark text changes that are not to be looked up. Without this test, text
    // written by the lookup itself could start another search.
    if (alive && lookup && !FTextChangeLock && !LookupTextChangeLock()) {
      TcxEditEditingStyle style = ActiveProperties()->GetEditingStyle();
      // In the free-text style with no popup window the list is not searched at all.
      if (HasPopupWindow() || style == esEditList || style == esFixedList) lookup->TextChanged();
    }
  }
  if (!alive) return;
  if (lookup && before != ComboBoxIndexOf(lookup->GetCurrentIndex())) Click();
}

void TcxCustomComboBox::DblClick() {
  cx_edit_detail::TAliveLink alive(this);
  inherited::DblClick();
  // Stepping through the items by double click needs the Revertable setting and is left out while
  // the popup is open, where the list does the choosing.
  if (!alive || HasPopupWindow() || !ActiveProperties()->Revertable()) return;
  TcxComboBoxLookupData* lookup = LookupData();
  if (!lookup || lookup->GetItemCount() == 0) return;
  // Change events are locked while the item moves, and the scrolling mark is taken back when the
  // block ends, provided the editor still exists.
  WithEditChangeEventsLocked([&] {
    SetLookupItemsScrolling(true);
    EndOnExit restore([&] { if (alive) SetLookupItemsScrolling(false); });
    const int32_t before = lookup->CurrentKey();
    // Each double click steps to the next item, from the last back to the first.
    lookup->Navigate(lnNext, true);
    // The value is posted at once only when the item really changed. With a single item the step
    // leads back to the same one and nothing is posted. Validation comes last, so it does not run
    // when posting is out of the question.
    if (alive && before != lookup->CurrentKey() && ActiveProperties()->ImmediatePost() && CanPostEditValue() &&
        DoValidateEdit(false))
      PostEditValue();
  });
}

void TcxCustomComboBox::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  cx_edit_detail::TAliveLink alive(this);
  inherited::MouseMove(Shift, X, Y);
  // The editor holds the capture only while a press that began on it lasts, so plain movement over
  // it does nothing here.
  if (!alive || !HasPopupWindow() || !HandleAllocated() || GetCapture() != Handle()) return;
  // A press on the drop-down button that moves on into the open list carries on as a press in the list.
  TcxComboBoxLookupData* lookup = LookupData();
  TcxComboBoxListBox* list = lookup ? lookup->ComboList() : nullptr;
  TcxCustomEditPopupWindow* popup = PopupWindow();
  if (!list || !list->HandleAllocated() || !popup->HandleAllocated()) return;
  POINT screen = ClientToScreen(POINT{X, Y});
  RECT client = popup->ViewInfo()->ClientRect;
  POINT inPopup = popup->ScreenToClient(screen);
  // The pointer must be inside the popup's client area and over the list itself; the frame and
  // other parts of the popup do not start a press.
  if (!PtInRect(&client, inPopup) || !lookup->IsPointOverList(screen)) return;
  // The list's WndProc reads the point in its own client coordinates, so it is converted from the
  // screen position.
  POINT p = list->ScreenToClient(screen);
  // The list answers this press by selecting the item and taking the capture. Later moves then go
  // straight to the list and the capture test above fails, so the press is handed over only once.
  SendMessage(list->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
}

// ---- registration -------------------------------------------------------------------------------------------

namespace {
void StartComboBox() {
  // Registering the properties with a display name makes the combo box available as an edit
  // repository item. The class registration lets a form create the editor by its class name.
  GetRegisteredEditProperties()->Register(TcxComboBoxProperties::StaticClass(), cxSEditRepositoryComboBoxItem);
  RegisterClasses({TcxComboBox::StaticClass()});
}
void FinishComboBox() { UnRegisterClasses({TcxComboBox::StaticClass()}); }
}  // namespace

// The descriptor is initialised at compile time, so it can be used whatever the order in which the
// sources' static objects are set up. It names the drop-down editor and the edit list box, whose
// classes this one builds on.
constinit const TUnit cxComboBoxUnit{"cxComboBox", {&cxDropDownEditUnit, &cxEditListBoxUnit}, &StartComboBox,
                                     &FinishComboBox};

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomComboBoxProperties)
RTL_DEFINE_CLASS(TcxComboBoxProperties)
RTL_DEFINE_CLASS(TcxComboBoxLookupData)
RTL_DEFINE_CLASS(TcxComboBoxListBox)
RTL_DEFINE_CLASS(TcxComboBoxPopupWindow)
RTL_DEFINE_CLASS(TcxCustomComboBoxViewInfo)
RTL_DEFINE_CLASS(TcxCustomComboBoxViewData)
RTL_DEFINE_CLASS(TcxCustomComboBoxInnerEdit)
RTL_DEFINE_CLASS(TcxCustomComboBox)
RTL_DEFINE_CLASS(TcxComboBox)

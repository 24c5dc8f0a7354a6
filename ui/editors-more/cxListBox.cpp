// The list box container: the binding picks the selected item and takes the selected text; list box
// messages sent to the container reach the native list; with IntegralHeight the height snaps to whole rows.

#include "ui/editors-more/cxListBox.h"

#include "rtl/ClassRegistry.h"
#include "rtl/ScopeExit.h"
#include "rtl/TypInfo.h"
#include "ui/editors-more/detail/cxListControls.h"
#include "ui/editors-more/detail/cxMeasureCanvas.h"
#include "ui/editors/cxEdit.h"
#include "winapi/Messages.h"
#include "winapi/WinCtrls.h"

namespace {

// LBN_SELCHANGE in the high word of WM_COMMAND.
constexpr UINT cxListSelChange = 1;

// Matches the factory signature that GetDataBindingClass() hands out, so AfterConstruction can
// make the binding through a function pointer.
TcxCustomDataBinding* MakePlainListBinding(TPersistent* AOwner) { return New<TcxDataBinding>(AOwner, 0); }

// The eight virtual keys from VK_PRIOR (0x21) to VK_DOWN (0x28) are contiguous: page up and down,
// end, home and the four arrows. VK_SPACE (0x20) falls just outside the range.
bool IsListNavigationKey(uint16_t AKey) { return AKey >= VK_PRIOR && AKey <= VK_DOWN; }

}  // namespace

// ---- TcxInnerListBox -----------------------------------------------------------------------------------------

TcxListBox* TcxInnerListBox::ListBox() const { return dynamic_cast<TcxListBox*>(Container()); }

// The scroll bars are matched to the native list's state, so its window has to exist first.
void TcxInnerListBox::CreateWnd() {
  inherited::CreateWnd();
  UpdateScrollBars();
}

// Drops the click when the binding refuses changes; a list with no TcxListBox around it always
// passes it on.
void TcxInnerListBox::Click() {
  TcxListBox* box = ListBox();
  if (!box || box->DataBinding()->CanModify()) inherited::Click();
}

// The container's OnDrawItem goes first; DoDrawItem returns true only when a handler is assigned,
// and then the default drawing is skipped entirely.
void TcxInnerListBox::DrawItem(int32_t index, RECT rect, TOwnerDrawState state) {
  TcxListBox* box = ListBox();
  if (box && box->DoDrawItem(cxCanvas(), index, rect, state)) return;
  inherited::DrawItem(index, rect, state);
}

// Catches the left press before the native list sees it, because the native list moves its
// selection as part of handling that message.
void TcxInnerListBox::ControlWndProc(TMessage& Message) {
  TcxListBox* box = ListBox();
  if (Message.Msg == WM_LBUTTONDOWN && box && !box->DataBinding()->CanModify()) {
    // The selection stays; the press still focuses the list and reaches the mouse-down handler.
    if (!Focused()) SetFocus();
    // The coordinates are signed 16-bit values, so a low word of 0xFFFF must become -1, not 65535.
    const int32_t x = static_cast<int16_t>(LOWORD(Message.LParam)), y = static_cast<int16_t>(HIWORD(Message.LParam));
    TShiftState shift{ssLeft};
    if (Message.WParam & MK_SHIFT) shift += ssShift;
    if (Message.WParam & MK_CONTROL) shift += ssCtrl;
    MouseDown(mbLeft, shift, x, y);
    // Returning here keeps the press from the native list; passing it on would change the
    // selection and run the mouse-down handling again.
    return;
  }
  inherited::ControlWndProc(Message);
}

// ---- TcxListBox ----------------------------------------------------------------------------------------------

// Items come after the list's style and sorting, so that a form's items land in a list that already sorts
// and measures as stored.
RTL_PUBLISHED(TcxListBox) {
  using C = TcxListBox;
  prop("AutoComplete", &C::AutoComplete, &C::SetAutoComplete).Default(true);
  prop("Columns", &C::Columns, &C::SetColumns).Default(0);
  prop("ExtendedSelect", &C::ExtendedSelect, &C::SetExtendedSelect).Default(true);
  prop("IntegralHeight", &C::IntegralHeight, &C::SetIntegralHeight).Default(false);
  prop("ItemHeight", &C::ItemHeight, &C::SetItemHeight);
  prop("ListStyle", &C::ListStyle, &C::SetListStyle).Default(lbStandard);
  prop("MultiSelect", &C::MultiSelect, &C::SetMultiSelect).Default(false);
  prop("ScrollWidth", &C::ScrollWidth, &C::SetScrollWidth).Default(0);
  prop("Sorted", &C::Sorted, &C::SetSorted).Default(false);
  prop("Items", &C::Items, &C::SetItems);
  prop("Style", &C::GetStyle, &C::SetStyle);
  prop("StyleDisabled", &C::GetStyleDisabled, &C::SetStyleDisabled);
  prop("StyleFocused", &C::GetStyleFocused, &C::SetStyleFocused);
  prop("StyleHot", &C::GetStyleHot, &C::SetStyleHot);
  prop("TabWidth", &C::TabWidth, &C::SetTabWidth).Default(0);
  event("OnData", [](C& c) { return c.InnerListBox()->OnData; }, &C::SetOnData);
  event("OnDataFind", [](C& c) { return c.InnerListBox()->OnDataFind; }, &C::SetOnDataFind);
  event("OnDataObject", [](C& c) { return c.InnerListBox()->OnDataObject; }, &C::SetOnDataObject);
  event("OnDrawItem", &C::OnDrawItem, &C::OnDrawItem);
  event("OnMeasureItem", &C::OnMeasureItem, &C::SetOnMeasureItem);
  // The platform's settings the list box offers; the input-method settings go on to the inner list box,
  // which follows the container's reading order as its parent.
  prop("BiDiMode", &C::BiDiMode, &C::SetBiDiMode).Stored(&C::IsBiDiModeStored);
  prop("ParentBiDiMode", &C::ParentBiDiMode, &C::SetParentBiDiMode).Default(true);
  prop("DragKind", &C::DragKind, &C::SetDragKind).Default(dkDrag);
  prop("ImeMode", &C::ImeMode, [](C& c, TImeMode v) {
    c.SetImeMode(v);
    c.InnerListBox()->SetImeMode(v);
  }).Default(imDontCare);
  prop("ImeName", &C::ImeName, [](C& c, const TImeName& v) {
    c.SetImeName(v);
    c.InnerListBox()->SetImeName(v);
  });
  event("OnEndDock", &C::OnEndDock, &C::OnEndDock);
  event("OnStartDock", &C::OnStartDock, &C::OnStartDock);
}

void TcxListBox::AfterConstruction() {
  inherited::AfterConstruction();
  FDataBinding = GetDataBindingClass()(this);
  FDataBinding->OnNotify1 = TcxDataBindingNotifyEvent(this, &TcxListBox::BindingDataChange);
  FDataBinding->OnNotify2 = TcxDataBindingNotifyEvent(this, &TcxListBox::BindingNotify);
  FDataBinding->OnNotify3 = TcxDataBindingNotifyEvent(this, &TcxListBox::BindingUpdateData);
  FInnerListBox = CreateAs<TcxCustomInnerListBox>(GetInnerListBoxClass(), this);
  FInnerListBox->SetBorderStyle(bsNone);
  FInnerListBox->SetParent(this);
  // ListBox() finds its way back to this control through the container, so the read-only checks
  // and the owner drawing depend on this link.
  FInnerListBox->SetContainer(this);
  SetInnerControl(FInnerListBox);
  FInnerListBox->LookAndFeel()->SetMaster(GetStyle()->LookAndFeel());
  SetBounds(Left(), Top(), 121, 97);
}

// The inner list goes first and its pointer is cleared, which is what the null checks in
// DataChange, UpdateData, FontChanged and AdjustLayout rely on during teardown. The binding lives
// on until the destructor.
void TcxListBox::BeforeDestruction() {
  FreeAndNil(FInnerListBox);
  inherited::BeforeDestruction();
}

TcxListBox::~TcxListBox() { FreeAndNil(FDataBinding); }

TcxListBoxDataBindingClass TcxListBox::GetDataBindingClass() const { return &MakePlainListBinding; }

void TcxListBox::WndProc(TMessage& Message) {
  if (ForwardListBoxMessage(FInnerListBox, Message)) return;
  inherited::WndProc(Message);
  // The list reports a new selection to its parent in the high word of WParam: 0x00010005 carries
  // code 1 from control 5. The pointer is tested again because the inherited handler has already
  // run by now.
  if (Message.Msg == WM_COMMAND && HIWORD(Message.WParam) == cxListSelChange && FInnerListBox)
    FInnerListBox->UpdateScrollBars();
}

// Carries the stored value to the selection by matching text. A value that is not among the items
// gives index -1 and so clears the selection, as does a binding with no data.
void TcxListBox::DataChange() {
  if (!FDataBinding || !FInnerListBox) return;
  if (FDataBinding->IsDataAvailable()) {
    Variant value;
    FDataBinding->GetStoredValue(1, Focused(), value);
    SetItemIndex(Items()->IndexOf(VarToStr(value)));
  } else {
    SetItemIndex(-1);
  }
}

// The reverse of DataChange: stores the selected item's text, or an empty string when nothing is
// selected. Since only text is stored, two items with equal text cannot be told apart later.
void TcxListBox::UpdateData() {
  if (!FDataBinding || !FInnerListBox) return;
  const int32_t index = ItemIndex();
  FDataBinding->StoreValue(1, Variant(index < 0 ? String() : Items()->Strings(index)));
}

void TcxListBox::SetItems(TStrings* AValue) {
  Items()->Assign(AValue);
  // The new items may hold the bound value at another index or not at all, so the selection is
  // looked up again.
  DataChange();
}

void TcxListBox::SetColumns(int32_t Value) {
  FInnerListBox->SetColumns(Value);
  FInnerListBox->UpdateScrollBars();
}

// Switching this on snaps the current height at once; switching it off leaves the snapped height
// as it is.
void TcxListBox::SetIntegralHeight(bool Value) {
  if (FIntegralHeight == Value) return;
  FIntegralHeight = Value;
  AdjustLayout();
}

void TcxListBox::SetItemHeight(int32_t Value) {
  FInnerListBox->SetItemHeight(Value);
  AdjustLayout();
}

void TcxListBox::SetListStyle(TListBoxStyle Value) {
  FInnerListBox->SetStyle(Value);
  AdjustLayout();
}

void TcxListBox::SetScrollWidth(int32_t Value) {
  // Clamped before the comparison, so setting -5 on a list whose width is 0 counts as no change.
  if (Value < 0) Value = 0;
  if (FScrollWidth == Value) return;
  FScrollWidth = Value;
  if (FInnerListBox->HandleAllocated())
    ::SendMessage(FInnerListBox->Handle(), LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(Value), 0);
  // The scroll width decides whether GetIntegralHeight reserves room for a horizontal scroll bar.
  AdjustLayout();
}

// The inner list gets a handler only while the container has one; InnerMeasureItem then relays the
// call with the container as sender.
void TcxListBox::SetOnMeasureItem(const TcxListBoxMeasureItemEvent& Value) {
  FOnMeasureItem = Value;
  FInnerListBox->OnMeasureItem =
      Value.Assigned() ? TMeasureItemEvent(this, &TcxListBox::InnerMeasureItem) : TMeasureItemEvent();
}

void TcxListBox::InnerMeasureItem(TWinControl*, int32_t Index, int32_t& Height) {
  if (FOnMeasureItem.Assigned()) FOnMeasureItem(this, Index, Height);
}

bool TcxListBox::DoDrawItem(TcxCanvas* ACanvas, int32_t AIndex, const RECT& ARect, TOwnerDrawState AState) {
  if (!OnDrawItem.Assigned()) return false;
  OnDrawItem(this, ACanvas, AIndex, ARect, AState);
  return true;
}

int32_t TcxListBox::ItemAtPos(POINT APos, bool AExisting) {
  // Turns container coordinates into the inner list's: with the list at (2, 2), the point (10, 20)
  // becomes (8, 18). ItemRect applies the opposite shift.
  APos.x -= FInnerListBox->Left();
  APos.y -= FInnerListBox->Top();
  return FInnerListBox->ItemAtPos(APos, AExisting);
}

RECT TcxListBox::ItemRect(int32_t AIndex) {
  RECT r = FInnerListBox->ItemRect(AIndex);
  OffsetRect(&r, FInnerListBox->Left(), FInnerListBox->Top());
  return r;
}

// ---- focus and keys --------------------------------------------------------------------------------------------

void TcxListBox::DoExit() {
  if (IsDestroying()) return;
  // The inherited exit is passed as a callback, so the helper controls when it runs in relation to
  // the binding's work.
  ExitThroughBinding(this, FDataBinding, FIsExitProcessing, [this] { inherited::DoExit(); });
}

void TcxListBox::KeyDown(uint16_t& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  // Navigation keys would move the selection, so they are cancelled when the binding refuses
  // changes. This comes after the inherited call, so key handlers still see the key.
  if (Key != 0 && IsListNavigationKey(Key) && !FDataBinding->CanModify()) Key = 0;
}

void TcxListBox::KeyPress(char32_t& Key) {
  inherited::KeyPress(Key);
  // Typed characters can make the list jump to a matching item, so 'a' (97) is cancelled when
  // changes are refused. Control characters stay below 32, which lets Escape (27) reach the reset
  // below even then.
  if (Key >= 32 && !FDataBinding->CanModify()) Key = 0;
  if (Key == 27) FDataBinding->Reset();
}

void TcxListBox::FontChanged() {
  inherited::FontChanged();
  if (!FInnerListBox) return;
  AdjustLayout();
  // The native list measures its rows from the font when its window is made.
  if (FInnerListBox->HandleAllocated()) FInnerListBox->RecreateWnd();
}

// ---- integral height -------------------------------------------------------------------------------------------

int32_t TcxListBox::RowHeight(int32_t AIndex) {
  switch (FInnerListBox->Style()) {
    case lbOwnerDrawFixed:
    case lbVirtual:
    case lbVirtualOwnerDraw:
      // Every row of a fixed or virtual list is ItemHeight high (a virtual list's window draws no text).
      return FInnerListBox->ItemHeight();
    case lbOwnerDrawVariable: {
      int32_t height = FInnerListBox->ItemHeight();
      // The handler starts from the standard height and may change it. It is never asked about a
      // row past the last item; such rows keep the standard height.
      if (FOnMeasureItem.Assigned() && AIndex < Count()) FOnMeasureItem(this, AIndex, height);
      return height;
    }
    default: {
      if (FInnerListBox->HandleAllocated()) return FInnerListBox->ItemHeight();
      // With no window to ask, the height is estimated from the font, using one tall letter and
      // one with a descender.
      TcxMeasureCanvas measure(Font());
      return measure.Canvas()->TextHeight("Wg");
    }
  }
}

// Finds the height of whole rows plus borders that fits in AHeight. With borders of 1 + 1, rows of
// 13 and no scroll width, a request of 97 adds up 15, 28 and so on to 93; the next sum, 106, is
// too much, so 93 is returned.
int32_t TcxListBox::GetIntegralHeight(int32_t AHeight) {
  if (!FIntegralHeight || !FInnerListBox || ComponentState().Contains(csLoading) || IsCreating()) return AHeight;
  // With these alignments the parent dictates the height, so it is taken as given; top and bottom
  // alignment still snap.
  if (Align() == alLeft || Align() == alRight || Align() == alClient) return AHeight;
  RECT border{};
  GetBorderExtent(border);
  const int32_t count = Count();
  int32_t height = border.top + border.bottom;
  // Stays -1 when not even one row fits; the result is then the borders alone.
  int32_t fitted = -1;
  // Rows past the last item count too (at the standard height), so an empty or short list still snaps.
  for (int32_t i = 0; height < AHeight && i < 0x10000; ++i) {
    const int32_t row = RowHeight(i);
    // A row without height would never bring the sum closer to AHeight, and the loop would run on
    // to its limit.
    if (row <= 0) break;
    height += row;
    int32_t width = Width() - border.left - border.right;
    // While items remain below the rows counted so far, a vertical scroll bar takes part of the
    // width. With 10 items, the full width is available from i = 9 on.
    if (i + 1 < count) width -= GetSystemMetrics(SM_CXVSCROLL);
    // Adds a horizontal scroll bar when the rows are narrower than the scroll width plus 4: at a
    // scroll width of 200, a width of 190 needs the bar and 204 does not. A scroll width of 0
    // needs none unless the width is negative.
    const int32_t candidate =
        height + (width < FScrollWidth + (FScrollWidth > 0 ? 4 : 0) ? GetSystemMetrics(SM_CYHSCROLL) : 0);
    // A height that already fits exactly is kept: 93 in the example above comes back as 93.
    if (candidate == AHeight) return candidate;
    if (candidate > AHeight) break;
    fitted = candidate;
  }
  return fitted >= 0 ? fitted : border.top + border.bottom;
}

void TcxListBox::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  inherited::SetBounds(ALeft, ATop, AWidth, GetIntegralHeight(AHeight));
}

void TcxListBox::AdjustLayout() {
  if (FIntegralHeight && FInnerListBox) {
    const int32_t height = GetIntegralHeight(Height());
    // Calls the inherited SetBounds because the height is already snapped, and only when it
    // differs, so a layout caused by this resize finds nothing left to correct.
    if (height != Height()) inherited::SetBounds(Left(), Top(), Width(), height);
  }
  if (!FInnerListBox) {
    inherited::AdjustLayout();
    return;
  }
  const RECT before = FInnerListBox->BoundsRect();
  inherited::AdjustLayout();
  const RECT after = FInnerListBox->BoundsRect();
  if (FInnerListBox->HandleAllocated() && !EqualRect(&before, &after)) {
    // The list moved under the mouse: moves queued for its old place would hit the wrong row.
    MSG msg;
    // Removes only mouse moves, and only those queued for the inner list's window; clicks and keys
    // stay in the queue.
    while (PeekMessage(&msg, FInnerListBox->Handle(), WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {
    }
  }
}

namespace {
// Registering makes the class available by name, as form streaming requires; FinishListBox takes
// it out again.
void StartListBox() { RegisterClasses({TcxListBox::StaticClass()}); }
void FinishListBox() { UnRegisterClasses({TcxListBox::StaticClass()}); }
}  // namespace

// Constant initialization makes the unit record complete before any dynamic initializer runs, so
// it can be referred to regardless of initialization order between sources.
constinit const TUnit cxListBoxUnit{"cxListBox", {}, &StartListBox, &FinishListBox};

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxInnerListBox)
RTL_DEFINE_CLASS(TcxListBox)

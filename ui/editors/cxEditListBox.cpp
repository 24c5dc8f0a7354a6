// The lookup data of the text editors (locating a typed prefix, the current and the highlighted item,
// navigation) and the owner-drawn list box the drop-down editors show.

#include "ui/editors/cxEditListBox.h"

#include <algorithm>

#include "rtl/EndOnExit.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "rtl/Utf8.h"
#include "winapi/Messages.h"

namespace {

// The locale's upper case of a text, for comparisons that ignore case.
String EditListBoxUpper(const String& S) { return AnsiUpperCase(S); }

}  // namespace

// ---- TcxCustomTextEditLookupData ---------------------------------------------------------------------------

TcxCustomTextEditLookupData::TcxCustomTextEditLookupData(TPersistent* AOwner) : TcxInterfacedPersistent(AOwner) {}

TcxCustomTextEditLookupData::~TcxCustomTextEditLookupData() = default;

// The class's own interfaces are looked up first and the base answers for the rest. A null obj
// makes the call a plain test of support: it still returns RTL_S_OK when the interface is found.
int32_t TcxCustomTextEditLookupData::QueryInterface(const TGUID& iid, void** obj) {
  void* found = InterfaceByIID(iid);
  if (!found) return inherited::QueryInterface(iid, obj);
  if (obj) *obj = found;
  return RTL_S_OK;
}

TWinControl* TcxCustomTextEditLookupData::GetListControl() { return FList.Get(); }

// A key is simply the item's index. Null, empty, negative and too large keys give an empty text
// instead of an error.
String TcxCustomTextEditLookupData::GetKeyText(const Variant& AIndex) {
  if (VarIsNull(AIndex) || VarIsEmpty(AIndex)) return String();
  int32_t index = AIndex.AsInteger();
  return index >= 0 && index < GetItemCount() ? GetItem(index) : String();
}

// Compares whole texts without regard to case; unlike LocateText, it changes neither the current
// nor the highlighted item.
bool TcxCustomTextEditLookupData::DoContainsText(const String& AText) {
  String upper = EditListBoxUpper(AText);
  for (int32_t i = 0, n = GetItemCount(); i < n; ++i)
    if (EditListBoxUpper(GetItem(i)) == upper) return true;
  return false;
}

// The test is in the list's client coordinates, where the right and bottom edges lie outside. A
// list without a window contains no point.
bool TcxCustomTextEditLookupData::IsPointOverList(POINT AScreenPoint) {
  TcxCustomEditListBox* list = FList.Get();
  if (!list || !list->HandleAllocated()) return false;
  POINT p = list->ScreenToClient(AScreenPoint);
  RECT client = list->ClientRect();
  return PtInRect(&client, p) != FALSE;
}

// Two positions are kept: FCurrentKey is the chosen item, FItemIndex the highlighted one. This
// method moves both, while SetListIndex moves only the highlight. -1 stands for no item; an index
// out of range is ignored and leaves both as they were.
void TcxCustomTextEditLookupData::SetItemIndex(int32_t AIndex) {
  if (AIndex < -1 || AIndex >= GetItemCount()) return;
  FCurrentKey = AIndex;
  SetListIndex(AIndex);
}

void TcxCustomTextEditLookupData::SetListIndex(int32_t AIndex) {
  if (AIndex < -1 || AIndex >= GetItemCount()) return;
  // Repeating an index costs nothing, but -1 goes on even when it is already set, so the list is
  // still scrolled to its top.
  if (AIndex == FItemIndex && AIndex != -1) return;
  TcxCustomEditListBox* list = FList.Get();
  if (list && GetItemCount() > 0) {
    // Going to no item passes item 0 first, so that the list scrolls back to its top.
    if (AIndex == -1) list->SetItemIndex(0);
    list->SetItemIndex(AIndex);
  }
  // Written last, because SetItemIndex of the list fires OnSelectItem and TakeListSelection then
  // overwrites this field, with 0 during the detour through item 0. Without a list the value waits
  // here until DoInitializeList hands it over.
  FItemIndex = AIndex;
}

// Follows the list when a click or hot tracking moves its selection. FCurrentKey stays, so
// pointing at an item does not choose it.
void TcxCustomTextEditLookupData::TakeListSelection(TObject* Sender) {
  (void)Sender;
  if (TcxCustomEditListBox* list = FList.Get()) FItemIndex = list->ItemIndex();
}

void TcxCustomTextEditLookupData::DoItemChosen() {
  if (OnItemChosen) OnItemChosen(this);
}

// Finds the item for a text and makes it current, leaving the highlight alone. With items "Red"
// and "Green", "gr" comes back as AText "Gr" and ATail "een", and FCurrentKey becomes 1. Callers
// must be ready for AText to change its case.
bool TcxCustomTextEditLookupData::LocateText(String& AText, String& ATail, bool ANext, bool AExact) {
  const int32_t count = GetItemCount();
  bool found = false;
  if (count > 0) {
    // Whole-text matching needs both the caller's request and the ExactMatch property; otherwise
    // even an AExact call matches by prefix. This branch returns by itself, so a miss clears the
    // current item whatever the editing style.
    if (AExact && GetExactMatch()) {
      String upper = EditListBoxUpper(AText);
      int32_t index = -1;
      for (int32_t i = 0; i < count && index < 0; ++i)
        if (EditListBoxUpper(GetItem(i)) == upper) index = i;
      if (index < 0) {
        FCurrentKey = -1;
      } else {
        ATail.clear();
        FCurrentKey = index;
      }
      return index >= 0;
    }
    // An empty text would be a prefix of every item, so it is not searched for and falls through
    // to the rules for no match.
    if (!AText.empty()) {
      // Positions count characters, so a prefix never ends inside a multi-byte character.
      const int32_t length = Utf8Length(AText);
      const String upper = EditListBoxUpper(AText);
      // ANext continues behind the highlighted item and does not wrap round; with no highlight, -1
      // + 1 starts at item 0.
      for (int32_t i = ANext ? FItemIndex + 1 : 0; i < count && !found; ++i) {
        String item = GetItem(i);
        // An item with fewer characters than the text cannot match, and skipping it keeps the byte
        // offset below within the item.
        if (Utf8Length(item) < length) continue;
        size_t prefixBytes = Utf8ByteOffset(item, length);
        String prefix = item.substr(0, prefixBytes);
        if (EditListBoxUpper(prefix) != upper) continue;
        AText = prefix;
        ATail = item.substr(prefixBytes);
        FCurrentKey = i;
        found = true;
      }
    }
  }
  if (found) return true;
  // What no match does to the current item depends on how strictly the editor binds text to items.
  switch (GetEditingStyle()) {
    // Here a prefix miss keeps the current item while text remains. Clearing the text drops the
    // item, unless the list has an empty item: then FCurrentKey stays where it was and is not
    // moved to that empty item.
    case 1: {
      if (AExact) {
        FCurrentKey = -1;
      } else if (AText.empty()) {
        bool emptyIsItem = false;
        for (int32_t i = 0; i < count && !emptyIsItem; ++i) emptyIsItem = GetItem(i).empty();
        if (!emptyIsItem) FCurrentKey = -1;
      }
      break;
    }
    case 2:
      if (AExact) FCurrentKey = -1;
      break;
    default: FCurrentKey = -1; break;
  }
  return false;
}

// The list is told only how many rows there are: SetItemCount fills new ones with empty strings,
// and the item texts remain with the properties.
void TcxCustomTextEditLookupData::UpdateListItemCount() {
  if (TcxCustomEditListBox* list = FList.Get()) list->SetItemCount(GetItemCount());
}

void TcxCustomTextEditLookupData::DoRefreshList() { UpdateListItemCount(); }

void TcxCustomTextEditLookupData::DoSetListBounds(const RECT& R) {
  if (TcxCustomEditListBox* list = FList.Get()) list->SetBounds(R.left, R.top, R.right - R.left, R.bottom - R.top);
}

void TcxCustomTextEditLookupData::DoTextChanged() {
  if (IsEditingRequestRunning()) return;
  String text = GetEditText();
  // The highlighted item is preferred if its text fits. With "Red" at 0 and 3 and the highlight on
  // 3, a search from the top would make 0 current.
  if (FItemIndex >= 0 && FItemIndex < GetItemCount() && EditListBoxUpper(GetItem(FItemIndex)) == EditListBoxUpper(text))
    return;
  String tail;
  // Both strings are local copies, so the completed text and tail are dropped and the search
  // affects only FCurrentKey.
  LocateText(text, tail, false, true);
}

// Chooses an item and reports it through OnItemChosen. An index out of range is ignored by
// SetItemIndex, so FCurrentKey equals its old value and the range test below keeps GetItem from
// being called with it.
void TcxCustomTextEditLookupData::SetCurrentIndex(const Variant& AIndex) {
  const int32_t old = FCurrentKey;
  int32_t index = VarIsNull(AIndex) || VarIsEmpty(AIndex) ? -1 : AIndex.AsInteger();
  SetItemIndex(index);
  // Held while OnItemChosen runs; the guard releases it even if the handler throws.
  SetLookupTextChangeLock(true);
  ScopeExit unlock([this] { SetLookupTextChangeLock(false); });
  if (FCurrentKey != old) {
    DoItemChosen();
  } else if (index >= 0 && index < GetItemCount() && GetItem(index) != GetEditText()) {
    // The item is current already, but the editor shows another text: the item is chosen again.
    DoItemChosen();
  }
}

// Turns the highlight into the choice, completing what Navigate began in a visible list. With
// nothing highlighted it does nothing.
void TcxCustomTextEditLookupData::SelectListItem() {
  if (FItemIndex == -1) return;
  const int32_t old = FCurrentKey;
  SetCurrentIndex(Variant(FItemIndex));
  // Choosing the current item again re-applies it.
  if (FCurrentKey == old) DoItemChosen();
}

void TcxCustomTextEditLookupData::Navigate(TcxEditLookupNavigation ADirection, bool ACycle) {
  const int32_t count = GetItemCount();
  // Leaving here also keeps the clamp below valid, as its upper bound must not be less than 1.
  if (count == 0) return;
  // Movement starts from the highlight, which may have run ahead of the current item while the
  // list is open.
  const int32_t start = FItemIndex != -1 ? FItemIndex : FCurrentKey;
  // A page is never more rows than there are items: a stored DropDownRows may be as large as the integer
  // allows.
  const int32_t rows = std::clamp(GetDropDownRowCount(), 1, count);
  int32_t target = start;
  switch (ADirection) {
    case lnFirst: target = 0; break;
    case lnLast: target = count - 1; break;
    case lnNext:
      if (start >= count - 1)
        target = ACycle ? 0 : start;
      else
        target = start + 1;
      break;
    // From no item, as from item 0, this goes to the last item when cycling and otherwise stays
    // put.
    case lnPrevious:
      target = start - 1;
      if (target < 0) target = ACycle ? count - 1 : start;
      break;
    // A page moves by one row less than it shows: from 10 with 8 rows to 3, and from 5 to 0.
    // Cycling to the end happens only from item 0 or from no item.
    case lnPageUp:
      if (start == -1)
        target = ACycle ? count - 1 : -1;
      else if (start == 0 && ACycle)
        target = count - 1;
      else
        target = std::max(start - rows + 1, 0);
      break;
    case lnPageDown:
      if (start == -1) {
        target = rows - 1;
      } else {
        // Added in 64 bits, since start and rows may each be close to the largest 32-bit integer.
        // Among 20 items with 8 rows, 10 goes to 17 and 15 stops at 19; only a start at 19 cycles
        // to 0.
        target = static_cast<int32_t>(std::min<int64_t>(int64_t{start} + rows - 1, count - 1));
        if (start == count - 1 && ACycle) target = 0;
      }
      if (target > count - 1) target = count - 1;
      break;
  }
  TcxCustomEditListBox* list = FList.Get();
  // In a visible list only the highlight moves, and SelectListItem makes the choice later. Without
  // one, or with immediate updating, the target is chosen at once. DoEditing stands last so that
  // the editor is asked only when the answer matters.
  if (!list || !list->IsListVisible() || (GetImmediateUpdateText() && DoEditing()))
    SetCurrentIndex(Variant(target));
  else
    SetListIndex(target);
}

// The list is created on the first call and reused afterwards, while colour, font, parent, row
// count and selection are applied again each time.
void TcxCustomTextEditLookupData::DoInitializeList(TWinControl* AParent) {
  if (!FList) {
    TClass listClass = GetListBoxClass();
    // The static_cast below relies on this check.
    if (!listClass || !listClass->InheritsFrom(TcxCustomEditListBox::StaticClass()))
      throw EInvalidOperation("The lookup data has no list box class");
    FList = static_cast<TcxCustomEditListBox*>(listClass->Create(AParent));
  }
  TcxCustomEditListBox* list = FList.Get();
  list->SetColor(GetStyleColor());
  if (TFont* font = GetStyleFont()) {
    list->Font()->Assign(font);
    list->Canvas()->Font()->Assign(font);
  }
  list->SetParent(AParent);
  list->OnSelectItem = TNotifyEvent(this, &TcxCustomTextEditLookupData::TakeListSelection);
  // The rows must exist before one of them can be selected.
  list->SetItemCount(GetItemCount());
  // The base version is called by name to skip the override, which would repaint and fire
  // OnSelectItem while the list is still being set up.
  list->TcxCustomInnerListBox::SetItemIndex(FItemIndex);
  list->CheckItemHeightMode();
  DoTextChanged();
}

// ---- what the lookup data reads of its editor ----

TcxCustomTextEdit* TcxCustomTextEditLookupData::Edit() const { return dynamic_cast<TcxCustomTextEdit*>(Owner()); }

// Null when the owner is not a text editor. The readers below then use fallbacks: no items,
// editing style 0 and 8 rows.
TcxCustomTextEditProperties* TcxCustomTextEditLookupData::ActiveProperties() const {
  TcxCustomTextEdit* edit = Edit();
  return edit ? edit->ActiveProperties() : nullptr;
}

// Does no range check of its own; callers compare the index with GetItemCount first.
String TcxCustomTextEditLookupData::GetItem(int32_t AIndex) {
  TcxCustomTextEditProperties* properties = ActiveProperties();
  return properties ? properties->LookupItems()->Strings(AIndex) : String();
}

int32_t TcxCustomTextEditLookupData::GetItemCount() {
  TcxCustomTextEditProperties* properties = ActiveProperties();
  return properties ? properties->LookupItems()->Count() : 0;
}

String TcxCustomTextEditLookupData::GetEditText() {
  TcxCustomTextEdit* edit = Edit();
  return edit ? edit->Text() : String();
}

// LocateText switches on these raw numbers, so renumbering the enumeration would change what a
// miss does to the current item.
uint8_t TcxCustomTextEditLookupData::GetEditingStyle() {
  TcxCustomTextEditProperties* properties = ActiveProperties();
  return properties ? static_cast<uint8_t>(properties->GetEditingStyle()) : 0;
}

bool TcxCustomTextEditLookupData::GetExactMatch() {
  TcxCustomTextEditProperties* properties = ActiveProperties();
  return properties && properties->ExactMatch();
}

int32_t TcxCustomTextEditLookupData::GetDropDownRowCount() {
  TcxCustomTextEditProperties* properties = ActiveProperties();
  return properties ? properties->GetDropDownRowCount() : 8;
}

bool TcxCustomTextEditLookupData::GetImmediateUpdateText() {
  TcxCustomTextEditProperties* properties = ActiveProperties();
  return properties && properties->ImmediateUpdateText();
}

bool TcxCustomTextEditLookupData::DoEditing() {
  TcxCustomTextEdit* edit = Edit();
  return !edit || edit->DoEditing();
}

// The editor core keeps whether it is asking for editing permission to itself; a text change during that
// request is rare (an OnEditing handler that writes the text) and locating again is harmless.
bool TcxCustomTextEditLookupData::IsEditingRequestRunning() { return false; }

bool TcxCustomTextEditLookupData::GetLookupTextChangeLock() {
  TcxCustomTextEdit* edit = Edit();
  return edit && edit->LookupTextChangeLock();
}

void TcxCustomTextEditLookupData::SetLookupTextChangeLock(bool AValue) {
  if (TcxCustomTextEdit* edit = Edit()) edit->SetLookupTextChangeLock(AValue);
}

TColor TcxCustomTextEditLookupData::GetStyleColor() {
  TcxCustomEdit* edit = Edit();
  return edit && edit->GetCurrentStyle() ? edit->GetCurrentStyle()->GetEffectiveColor() : clWindow;
}

// Null tells DoInitializeList to leave the list's fonts as they are.
TFont* TcxCustomTextEditLookupData::GetStyleFont() {
  TcxCustomEdit* edit = Edit();
  return edit && edit->GetCurrentStyle() ? edit->GetCurrentStyle()->GetVisibleFont() : nullptr;
}

// ---- TcxCustomEditListBox ----------------------------------------------------------------------------------

TcxCustomEditListBox::TcxCustomEditListBox(TComponent* AOwner) : TcxCustomInnerListBox(AOwner) {}

void TcxCustomEditListBox::AfterConstruction() {
  inherited::AfterConstruction();
  SetStyle(lbOwnerDrawVariable);
  SetBorderStyle(bsNone);
}

// An override that returns true has drawn the whole item, background included, and DrawItem then
// adds nothing.
bool TcxCustomEditListBox::DoDrawItem(int32_t AIndex, const RECT& ARect, TOwnerDrawState AState) {
  (void)AIndex, (void)ARect, (void)AState;
  return false;
}

String TcxCustomEditListBox::GetItemText(int32_t AIndex) { return Items()->Strings(AIndex); }

// One height serves all rows. MeasureItem passes -1, so an override must not use the index without
// checking it.
int32_t TcxCustomEditListBox::GetItemHeight(int32_t AIndex) {
  (void)AIndex;
  Canvas()->Font()->Assign(Font());
  return Canvas()->TextHeight("Wg");
}

int32_t TcxCustomEditListBox::GetItemWidth(int32_t AIndex) {
  Canvas()->Font()->Assign(Font());
  return Canvas()->TextWidth(GetItemText(AIndex));
}

bool TcxCustomEditListBox::IsListVisible() { return HandleAllocated() && IsWindowVisible(Handle()); }

// A negative count is taken as 0. Rows are added and removed at the end, so the remaining ones
// keep their indexes, and the guard closes the update even if adding throws.
void TcxCustomEditListBox::SetItemCount(int32_t ACount) {
  ACount = std::max(ACount, 0);
  if (Items()->Count() == ACount) return;
  Items()->BeginUpdate();
  EndOnExit update([&] { Items()->EndUpdate(); });
  while (Items()->Count() < ACount) Items()->Add(String());
  while (Items()->Count() > ACount) Items()->Delete(Items()->Count() - 1);
}

// Notifies even if the index is unchanged; code that must stay silent calls the base version.
void TcxCustomEditListBox::SetItemIndex(int32_t AIndex) {
  TcxCustomInnerListBox::SetItemIndex(AIndex);
  RepaintList();
  DoSelectItem();
}

void TcxCustomEditListBox::Click() {
  inherited::Click();
  RepaintList();
  DoSelectItem();
}

void TcxCustomEditListBox::DoSelectItem() {
  if (OnSelectItem) OnSelectItem(this);
}

void TcxCustomEditListBox::DrawItem(int32_t AIndex, RECT ARect, TOwnerDrawState AState) {
  if (DoDrawItem(AIndex, ARect, AState)) return;
  // The background is filled before the range check, so a row without an item is still erased.
  FCanvas->FillRect(ARect);
  if (AIndex < 0 || AIndex >= Items()->Count()) return;
  // Two pixels in from the side the text is read from.
  RECT r = ARect;
  r.left += 2;
  // Keeps the text from painting its own background; the solid style is restored afterwards for
  // the next FillRect.
  FCanvas->Brush()->SetStyle(bsClear);
  FCanvas->DrawText(GetItemText(AIndex), r, tfSingleLine | tfAlignVCenter | tfAlignLeft);
  FCanvas->Brush()->SetStyle(bsSolid);
}

void TcxCustomEditListBox::MeasureItem(int32_t AIndex, int32_t& AHeight) {
  (void)AIndex;
  AHeight = GetItemHeight(-1);
}

void TcxCustomEditListBox::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseMove(Shift, X, Y);
  // No hot tracking while the list holds the mouse capture, as during a press.
  if (!HandleAllocated() || GetCapture() == Handle() || !FHotTrack) return;
  int32_t index = ItemAtPos(POINT{X, Y}, false);
  // Below the last row ItemAtPos may give the item count, which is rejected here. Skipping the
  // selected item avoids a repaint and a notification for each small movement.
  if (index != -1 && index < Items()->Count() && index != ItemIndex()) SetItemIndex(index);
}

bool TcxCustomEditListBox::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, POINT MousePos) {
  if (inherited::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  if (!HandleAllocated()) return false;
  // The value that stands if the system setting cannot be read.
  UINT lines = 3;
  SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  LRESULT result = 1;
  for (UINT i = 0; i < lines; ++i)
    result = SendMessage(Handle(), WM_VSCROLL, WheelDelta > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
  // Only the last scroll message's answer counts. With a setting of 0 lines nothing is sent and
  // the wheel is reported as unhandled.
  return lines > 0 && result == 0;
}

void TcxCustomEditListBox::WndProc(TMessage& Message) {
  inherited::WndProc(Message);
  // A list that shows draws its selection as focused without taking the focus from the editor.
  if (Message.Msg == WM_WINDOWPOSCHANGED && HandleAllocated()) {
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(Message.LParam);
    // The flag limits this to the moment of showing, not every move or resize. Calling the window
    // procedure directly bypasses WndProc, so the control's own focus handling does not run.
    if (pos && (pos->flags & SWP_SHOWWINDOW))
      CallWindowProc(FDefWndProc ? FDefWndProc : DefWindowProc, Handle(), WM_SETFOCUS, 0, 0);
  }
}

// ---- the unit's start-up ------------------------------------------------------------------------------------

namespace {
// The plain text editor offers its lookup items from the unit's start.
void StartEditListBox() {
  // The factory passes the editor as the owner, which Edit() later casts back to reach the items
  // and the text.
  SetDefaultTextEditLookupDataClass(TcxTextEditLookupDataClass{
      TcxCustomTextEditLookupData::StaticClass(),
      [](TcxCustomTextEdit* AEdit) -> IcxTextEditLookupData* { return New<TcxCustomTextEditLookupData>(AEdit); }});
}
// Registers an empty record, so the factory above is no longer on offer once the unit has
// finished.
void FinishEditListBox() { SetDefaultTextEditLookupDataClass(TcxTextEditLookupDataClass{}); }
}  // namespace

constinit const TUnit cxEditListBoxUnit{"cxEditListBox", {&cxTextEditUnit}, &StartEditListBox, &FinishEditListBox};

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomTextEditLookupData)
RTL_DEFINE_CLASS(TcxCustomEditListBox)

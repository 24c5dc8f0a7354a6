// The check list box: entries with three-state checks kept in one edit value, toggled by mouse, double click
// and Space, painted with the shared check glyph, sorted by the locale's case-insensitive order.

#include "ui/editors-more/cxCheckListBox.h"

#include <algorithm>

#include "rtl/ClassRegistry.h"
#include "rtl/ScopeExit.h"
#include "rtl/TypInfo.h"
#include "rtl/SysUtils.h"
#include "ui/editors-more/detail/cxListControls.h"
#include "ui/base/dxThemeManager.h"
#include "ui/editors-more/cxExtEditUtils.h"
#include "ui/editors-more/detail/cxMeasureCanvas.h"
#include "ui/editors/cxEdit.h"
#include "ui/editors/cxEditPaintUtils.h"
#include "winapi/Messages.h"
#include "winapi/WinCtrls.h"

namespace {


// The binding made here is of exactly the class that BindingSuppliesData rules out, so a box that
// uses it keeps its value itself and does no exchange in DataChange and UpdateData.
TcxCustomDataBinding* MakePlainCheckListBinding(TPersistent* AOwner) {
  return New<TcxCustomDataBinding>(AOwner, 0);
}

// Looks without a case of their own, the standard look among them, fall to the 3D border.
TcxEditBorderStyle CheckBorderStyleOf(TcxLookAndFeelKind AKind) {
  switch (AKind) {
    case lfFlat: return ebsFlat;
    case lfUltraFlat: return ebsUltraFlat;
    case lfOffice11: return ebsOffice11;
    default: return ebs3D;
  }
}

// The plain bindings supply no data: the check list keeps its own value under them.
bool BindingSuppliesData(TcxCustomDataBinding* ABinding) {
  // The exact classes are compared, not their descendants: a class derived from either plain
  // binding counts as supplying data. A null binding counts as supplying none.
  return ABinding && ABinding->ClassType() != TcxCustomDataBinding::StaticClass() &&
         ABinding->ClassType() != TcxDataBinding::StaticClass();
}

}  // namespace

// ---- TcxCheckListBoxItem ---------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxCheckListBoxItem) {
  using I = TcxCheckListBoxItem;
  prop("Enabled", &I::Enabled, &I::SetEnabled).Default(true);
  prop("ImageIndex", &I::ImageIndex, &I::SetImageIndex).Default(-1);
  prop("State", &I::State, &I::SetState).Default(cbsUnchecked);
  prop("Tag", &I::Tag, &I::SetTag).Default(0);
  prop("Text", &I::Text, &I::SetText);
}

// The cast is unchecked, so an entry must live in a TcxCheckListBoxItems or in no collection at
// all; in the latter case the result is null.
TcxCheckListBoxItems* TcxCheckListBoxItem::Items() const { return static_cast<TcxCheckListBoxItems*>(Collection()); }

// Null for an entry outside a collection. The setters below rely on this to work on a loose entry
// without a list to repaint or a value to recompute.
TcxCustomInnerCheckListBox* TcxCheckListBoxItem::ListBox() const {
  return Items() ? Items()->ListBox() : nullptr;
}

// Copying goes through the setters, so the target's own rules apply: a grayed source entry arrives
// unchecked when the target box uses the integer format. A source of another class is left to the
// base class.
void TcxCheckListBoxItem::Assign(TPersistent* Source) {
  if (auto* item = dynamic_cast<TcxCheckListBoxItem*>(Source)) {
    SetText(item->Text());
    SetEnabled(item->Enabled());
    SetImageIndex(item->ImageIndex());
    SetItemObject(item->ItemObject());
    SetState(item->State());
    SetTag(item->Tag());
    return;
  }
  inherited::Assign(Source);
}

String TcxCheckListBoxItem::GetDisplayName() { return FText.empty() ? inherited::GetDisplayName() : FText; }

// In a sorted box a new text can move the entry, so the box is sorted at once. Inside BeginUpdate
// and EndUpdate this is skipped, because the closing Update with no single entry sorts the whole
// list once.
void TcxCheckListBoxItem::SetText(const String& Value) {
  if (FText == Value) return;
  FText = Value;
  TcxCustomInnerCheckListBox* list = ListBox();
  if (Items() && Items()->UpdateCount() == 0 && list) {
    if (TcxCustomCheckListBox* box = list->CheckListBox(); box && box->Sorted()) box->SortItems();
  }
  // False reports this one entry rather than the whole collection; it reaches Update, which copies
  // the text to the window's strings and repaints the row.
  Changed(false);
}

// Changes the state, repaints the row and, unless the collection is locked, rebuilds the edit
// value from all entries. The grayed state is replaced before the comparison, so graying an
// unchecked entry under the integer format counts as no change.
void TcxCheckListBoxItem::SetState(TcxCheckBoxState Value) {
  TcxCustomInnerCheckListBox* list = ListBox();
  TcxCustomCheckListBox* box = list ? list->CheckListBox() : nullptr;
  // The integer format keeps one bit per entry: there is no grayed state to keep.
  if (Value == cbsGrayed && box && box->EditValueFormat() == cvfInteger) Value = cbsUnchecked;
  if (FState == Value) return;
  FState = Value;
  if (!list) return;
  list->InvalidateItem(Index());
  // While locked, the caller is writing a whole set of states, usually from the edit value.
  // Recomputing here would replace that value with a half-applied one and mark it as derived.
  if (!Items()->Locked()) list->UpdateEditValueFromItems();
}

void TcxCheckListBoxItem::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  Changed(false);
}

void TcxCheckListBoxItem::SetImageIndex(int32_t Value) {
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  Changed(false);
}

// ---- TcxCheckListBoxItems --------------------------------------------------------------------------------------

TcxCheckListBoxItems::TcxCheckListBoxItems(TcxCustomInnerCheckListBox* AOwner)
    : TOwnedCollection(AOwner, TcxCheckListBoxItem::StaticClass()), FListBox(AOwner) {}

// A failed lookup stores null in obj and returns the error code. A null obj is allowed and merely
// asks whether the interface is there.
int32_t TcxCheckListBoxItems::QueryInterface(const TGUID& iid, void** obj) {
  void* found = InterfaceByIID(iid);
  if (obj) *obj = found;
  return found ? RTL_S_OK : RTL_E_NOINTERFACE;
}

TcxCheckListBoxItem* TcxCheckListBoxItems::Add() {
  // Capacity is checked for the count after the addition, and before the entry exists, so a
  // refusal leaves the collection as it was.
  if (TcxCustomCheckListBox* box = FListBox ? FListBox->CheckListBox() : nullptr)
    CheckStatesFormatFits(box->EditValueFormat(), Count() + 1);
  return static_cast<TcxCheckListBoxItem*>(TCollection::Add());
}

// Compares upper-cased texts, so case is ignored; among duplicates the first wins, and -1 means no
// match. DataChange hands that -1 on as the selection, which clears it.
int32_t TcxCheckListBoxItems::IndexOf(const String& AText) {
  const String key = AnsiUpperCase(AText);
  for (int32_t i = 0; i < Count(); ++i)
    if (AnsiUpperCase(GetItem(i)->Text()) == key) return i;
  return -1;
}

// Locks nest: after two calls with true and one with false the count is 1 and SetState still
// leaves the edit value alone. An unlock without a matching lock is ignored, and a notification is
// sent just when the last lock goes.
void TcxCheckListBoxItems::Lock(bool ALock, bool ANotify) {
  if (ALock) {
    ++FLockCount;
    return;
  }
  if (FLockCount <= 0) return;
  --FLockCount;
  if (ANotify && FLockCount == 0) Changed();
}

// Runs after a change to one entry, or with null after a change to the collection as a whole. The
// order matters: strings first, then sorting, then the value, since the value depends on the
// entries' final positions.
void TcxCheckListBoxItems::Update(TCollectionItem* AItem) {
  inherited::Update(AItem);
  TcxCustomCheckListBox* box = FListBox ? FListBox->CheckListBox() : nullptr;
  // The inner list gets its container late in the box's construction; until then, and during
  // destruction, there is no box to keep in step.
  if (!box || FListBox->IsDestroying()) return;
  auto* item = static_cast<TcxCheckListBoxItem*>(AItem);
  FListBox->SyncStrings(item);
  // SortItems clears the Sorted flag while it works, so the Update that its own EndUpdate causes
  // does not sort again.
  if (!item && box->Sorted()) box->SortItems();
  // The side that was set last is the source. If the value came from the states, it is rebuilt
  // from them; if it was assigned, it is applied again, so entries added after the assignment
  // still receive their checks.
  if (box->EditValueDerivedFromStates())
    FListBox->UpdateEditValueFromItems();
  else
    FListBox->ApplyEditValueToItems();
}

// ---- TcxCustomInnerCheckListBox: entries, states and values ---------------------------------------------------

TcxCustomInnerCheckListBox::TcxCustomInnerCheckListBox(TComponent* AOwner) : TcxCustomInnerListBox(AOwner) {}

// The entries are created here, after the base construction, which is why methods that can run
// earlier test FCheckItems for null. The fixed owner-draw style gives all rows one height and
// sends their painting to DrawItem.
void TcxCustomInnerCheckListBox::AfterConstruction() {
  inherited::AfterConstruction();
  FCheckItems = New<TcxCheckListBoxItems>(this);
  SetStyle(lbOwnerDrawFixed);
}

TcxCustomInnerCheckListBox::~TcxCustomInnerCheckListBox() {
  FreeAndNil(FCheckItems);
  FreeAndNil(FGlyph);
}

// Null until the container is set, or when the container is of another class. Callers must cope
// with null, and fall back to showing checks and no pictures.
TcxCustomCheckListBox* TcxCustomInnerCheckListBox::CheckListBox() const {
  return dynamic_cast<TcxCustomCheckListBox*>(Container());
}

// The row height message needs a window handle, so strings and height are brought up to date again
// whenever the window is created.
void TcxCustomInnerCheckListBox::CreateWnd() {
  inherited::CreateWnd();
  SyncStrings(nullptr);
  UpdateItemHeight();
}

// Makes the window's strings match the entries in number and text. With 5 strings and 3 entries,
// the last two strings are deleted and the remaining three compared. AChanged does not narrow this
// work; it just limits the repaint to one row.
void TcxCustomInnerCheckListBox::SyncStrings(TcxCheckListBoxItem* AChanged) {
  if (!FCheckItems) return;
  TStrings* strings = Items();
  const int32_t count = FCheckItems->Count();
  // The window's strings mirror the entries' texts, so that the list's own typed search finds them.
  strings->BeginUpdate();
  {
    // The inner block closes the update even if a string operation throws, and does so before the
    // repaint is requested below.
    ScopeExit done([strings] { strings->EndUpdate(); });
    while (strings->Count() > count) strings->Delete(strings->Count() - 1);
    while (strings->Count() < count) strings->Add(String());
    // Equal strings are left alone, so a change to one text costs one write to the window.
    for (int32_t i = 0; i < count; ++i)
      if (strings->Strings(i) != FCheckItems->GetItem(i)->Text()) strings->SetStrings(i, FCheckItems->GetItem(i)->Text());
  }
  if (AChanged)
    InvalidateItem(AChanged->Index());
  else
    InvalidateClient();
}

// Collects the states in entry order and turns them into the edit value. An assigned handler
// replaces the built-in encoding together with its capacity check; if it sets nothing, the value
// stays an empty variant. The result is stored as derived, without being applied back to the
// entries.
void TcxCustomInnerCheckListBox::UpdateEditValueFromItems() {
  TcxCustomCheckListBox* box = CheckListBox();
  if (!box || !FCheckItems) return;
  TcxCheckStates states(static_cast<size_t>(FCheckItems->Count()));
  for (int32_t i = 0; i < FCheckItems->Count(); ++i) states[static_cast<size_t>(i)] = FCheckItems->GetItem(i)->State();
  Variant value;
  if (box->OnCheckStatesToEditValue.Assigned()) {
    box->OnCheckStatesToEditValue(box, states, value);
  } else {
    CheckStatesFormatFits(box->EditValueFormat(), FCheckItems->Count());
    value = EncodeCheckStates(states, FCheckItems, box->EditValueFormat());
  }
  box->StoreDerivedEditValue(value);
}

// The opposite direction: decodes the edit value and writes the states into the entries. The
// states start unchecked, so any entry the decoding says nothing about loses its check.
void TcxCustomInnerCheckListBox::ApplyEditValueToItems() {
  TcxCustomCheckListBox* box = CheckListBox();
  if (!box || !FCheckItems) return;
  TcxCheckStates states(static_cast<size_t>(FCheckItems->Count()), cbsUnchecked);
  if (box->OnEditValueToCheckStates.Assigned())
    box->OnEditValueToCheckStates(box, box->EditValue(), states);
  else
    DecodeCheckStates(box->EditValue(), FCheckItems, box->EditValueFormat(), states);
  // Without the lock each SetState would rebuild the edit value from a half-written list. The
  // guard releases the lock when the method ends, also through an exception.
  FCheckItems->Lock(true);
  ScopeExit unlock([this] { FCheckItems->Lock(false); });
  // Both bounds are needed because a handler may resize the states: with 5 entries and 3 states
  // returned, the last two entries keep the state they had.
  for (int32_t i = 0; i < FCheckItems->Count() && i < static_cast<int32_t>(states.size()); ++i)
    FCheckItems->GetItem(i)->SetState(states[static_cast<size_t>(i)]);
}

// The binding can veto a toggle, and it is asked while the box has the focus. Without a box, a
// focus or a binding the toggle goes ahead.
bool TcxCustomInnerCheckListBox::CanToggle() {
  TcxCustomCheckListBox* box = CheckListBox();
  return !(box && box->Focused() && box->DataBinding() && !box->DataBinding()->CanModify());
}

// Common path of mouse, double click and Space, so the checks on index, enabled state and binding
// sit here. With grayed allowed the cycle is unchecked, grayed, checked, unchecked; otherwise, and
// always in the integer format, it is unchecked, checked, unchecked.
void TcxCustomInnerCheckListBox::ToggleItemState(int32_t AIndex) {
  if (!FCheckItems || AIndex < 0 || AIndex >= FCheckItems->Count()) return;
  TcxCheckListBoxItem* item = FCheckItems->GetItem(AIndex);
  if (!item->Enabled() || !CanToggle()) return;
  TcxCustomCheckListBox* box = CheckListBox();
  const bool integer = box && box->EditValueFormat() == cvfInteger;
  const TcxCheckBoxState previous = item->State();
  // A grayed entry matches neither branch below and so becomes checked.
  TcxCheckBoxState next = cbsChecked;
  if (previous == cbsUnchecked)
    next = FAllowGrayed && !integer ? cbsGrayed : cbsChecked;
  else if (previous == cbsChecked)
    next = cbsUnchecked;
  // SetState updates the edit value, and with it fires OnEditValueChanged, before OnClickCheck is
  // called. The state is read back from the entry, so the handler gets what was really kept.
  item->SetState(next);
  DoClickCheck(AIndex, previous, item->State());
}

// The outer box is reported as the sender when there is one, since that is the control whose event
// the application assigned.
void TcxCustomInnerCheckListBox::DoClickCheck(int32_t AIndex, TcxCheckBoxState APrevState, TcxCheckBoxState ANewState) {
  if (OnClickCheck.Assigned()) OnClickCheck(CheckListBox() ? static_cast<TObject*>(CheckListBox()) : this, AIndex, APrevState, ANewState);
}

// ---- metrics ---------------------------------------------------------------------------------------------------

TBitmap* TcxCustomInnerCheckListBox::Glyph() {
  // The bitmap is made on first request, so it can exist and still be empty; the measuring and
  // painting code therefore tests for emptiness too. Its change event keeps the row height in step
  // when the picture is edited in place.
  if (!FGlyph) {
    FGlyph = New<TBitmap>();
    FGlyph->OnChange = TNotifyEvent(this, &TcxCustomInnerCheckListBox::GlyphChanged);
  }
  return FGlyph;
}

void TcxCustomInnerCheckListBox::SetGlyph(TBitmap* Value) {
  // With the bitmap gone there is no change event left to update the row height, so this path does
  // it directly. The other path copies into the list's own bitmap and is updated through
  // GlyphChanged.
  if (!Value) {
    FreeAndNil(FGlyph);
    UpdateItemHeight();
    return;
  }
  Glyph()->Assign(Value);
}

void TcxCustomInnerCheckListBox::GlyphChanged(TObject*) { UpdateItemHeight(); }

void TcxCustomInnerCheckListBox::SetGlyphCount(int32_t Value) {
  // Negative counts are ignored. Zero is accepted, and makes CheckFrame treat the glyph as if
  // there were none.
  if (Value < 0 || FGlyphCount == Value) return;
  FGlyphCount = Value;
  if (FGlyph) UpdateItemHeight();
}

// Both must hold: the look asks for the native style, and the system's theme can supply the button
// part.
bool TcxCustomInnerCheckListBox::IsNative() {
  return LookAndFeel() && LookAndFeel()->NativeStyle() && IsNativeThemePartAvailable(true, totButton);
}

// Width of the margin that GetCheckGlyphSize includes around the check itself. A custom glyph or a
// native check has none; otherwise a look with a border 1 wide gives 2 - 1 = 1, and one 2 wide
// gives 0.
int32_t TcxCustomInnerCheckListBox::CheckFrame() {
  if ((FGlyph && !FGlyph->Empty() && FGlyphCount > 0) || IsNative()) return 0;
  return 2 - GetLookAndFeelKindBorderWidth(LookAndFeel() ? LookAndFeel()->Kind() : lfStandard);
}

// Size of the check without its frame, used for layout and hit testing. If the glyph measures 13
// by 13 and the frame is 1, the result is 11 by 11; GetCheckRect adds the frame back for painting.
SIZE TcxCustomInnerCheckListBox::CheckSize() {
  SIZE size{0, 0};
  TBitmap* glyph = FGlyph && !FGlyph->Empty() ? FGlyph : nullptr;
  GetCheckGlyphSize(cxCanvas(), IsNative(), glyph, size, FGlyphCount);
  const int32_t frame = CheckFrame();
  size.cx -= 2 * frame;
  size.cy -= 2 * frame;
  return size;
}

// The tallest part decides: a text 13 high, a check 11 high and pictures 16 high give max(13, 11 +
// 2, 16 + 2) = 18. The sample text has a capital and a descender, so it covers the full line.
int32_t TcxCustomInnerCheckListBox::GetItemHeight() {
  TcxMeasureCanvas measure(Font());
  int32_t height = measure.Canvas()->TextHeight("Zg");
  TcxCustomCheckListBox* box = CheckListBox();
  if (!box || box->ShowChecks()) height = std::max(height, static_cast<int32_t>(CheckSize().cy) + 2);
  if (TCustomImageList* images = box ? box->Images() : nullptr) height = std::max(height, images->Height() + 2);
  return height;
}

// Width kept free before the text. A check 11 wide and pictures 16 wide give 11 + 3 + 16 + 2 = 32;
// pictures alone give 16 + 2 + 1 = 19, the extra 1 being the left margin otherwise contained in
// the check's 3. It must agree with the offsets in GetCheckRect and DrawItem.
int32_t TcxCustomInnerCheckListBox::GetCheckAreaWidth() {
  TcxCustomCheckListBox* box = CheckListBox();
  const bool checks = !box || box->ShowChecks();
  int32_t width = checks ? CheckSize().cx + 3 : 0;
  if (TCustomImageList* images = box ? box->Images() : nullptr) width += images->Width() + 2 + (checks ? 0 : 1);
  return width;
}

// Called whenever font, glyph, pictures or check visibility change. The list box must be told the
// height by message, with index 0 because a fixed owner-draw list has one height for all rows.
// Scroll bars follow, since the number of visible rows may differ.
void TcxCustomInnerCheckListBox::UpdateItemHeight() {
  const int32_t height = GetItemHeight();
  SetItemHeight(height);
  if (HandleAllocated()) ::SendMessage(Handle(), LB_SETITEMHEIGHT, 0, height);
  UpdateScrollBars();
  InvalidateClient();
}

void TcxCustomInnerCheckListBox::InvalidateClient() {
  if (HandleAllocated()) ::InvalidateRect(Handle(), nullptr, TRUE);
}

void TcxCustomInnerCheckListBox::InvalidateItem(int32_t AIndex) {
  // The bound is the window's string count, as ItemRect asks the window. An index of -1, meaning
  // no entry, ends here.
  if (!HandleAllocated() || AIndex < 0 || AIndex >= Items()->Count()) return;
  const RECT r = ItemRect(AIndex);
  ::InvalidateRect(Handle(), &r, TRUE);
}

void TcxCustomInnerCheckListBox::InvalidateCheck(int32_t AIndex) {
  if (!HandleAllocated() || AIndex < 0 || AIndex >= Items()->Count()) return;
  // The painting rectangle is used so that the frame around the check is repainted along with it.
  RECT r = GetCheckRect(ItemRect(AIndex), true);
  ::InvalidateRect(Handle(), &r, TRUE);
}

// Places the check inside a row. For a row from 0 to 18, a check of 11 by 11 and pictures 16 wide,
// it spans 3 to 14 vertically and 19 to 30 horizontally. APainting widens it by the frame; hit
// testing leaves the frame out.
RECT TcxCustomInnerCheckListBox::GetCheckRect(const RECT& AItemRect, bool APainting) {
  TcxCustomCheckListBox* box = CheckListBox();
  // Hidden checks yield an empty rectangle, which contains no point, so GetCheckAt finds nothing
  // to press.
  if (box && !box->ShowChecks()) return RECT{0, 0, 0, 0};
  const SIZE size = CheckSize();
  RECT r;
  r.top = AItemRect.top + (AItemRect.bottom - AItemRect.top - size.cy) / 2;
  r.bottom = r.top + size.cy;
  r.left = AItemRect.left + 1;
  // The picture of the entry comes first.
  if (TCustomImageList* images = box ? box->Images() : nullptr) r.left += images->Width() + 2;
  r.right = r.left + size.cx;
  if (APainting) InflateRect(&r, CheckFrame(), CheckFrame());
  return r;
}

// Index of the entry whose check lies under the point, or -1 for the text, the picture or the
// space below the last row.
int32_t TcxCustomInnerCheckListBox::GetCheckAt(int32_t X, int32_t Y) {
  const int32_t index = ItemAtPos(POINT{X, Y}, true);
  if (index < 0 || !FCheckItems || index >= FCheckItems->Count()) return -1;
  const RECT r = GetCheckRect(ItemRect(index), false);
  return PtInRect(&r, POINT{X, Y}) ? index : -1;
}

// ---- painting --------------------------------------------------------------------------------------------------

void TcxCustomInnerCheckListBox::DrawCheck(const RECT& AItemRect, TcxCheckBoxState AState, TcxEditCheckState AVisual) {
  if (AItemRect.top < 0) return;
  const TcxLookAndFeelKind kind = LookAndFeel() ? LookAndFeel()->Kind() : lfStandard;
  TcxEditBorderStyle border = CheckBorderStyleOf(kind);
  // A flat check gains a raised border while the mouse is over it or pressing it.
  if (border == ebsFlat && (AVisual == ecsHot || AVisual == ecsPressed)) border = ebs3D;
  TBitmap* glyph = FGlyph && !FGlyph->Empty() ? FGlyph : nullptr;
  PaintCheckGlyph(cxCanvas(), GetCheckRect(AItemRect, true), AState, AVisual, glyph, FGlyphCount, border, IsNative(),
                  clBtnText, Color(), false, ComponentState().Contains(csDesigning), false, true, nssGrayedChecked);
}

// Paints a row in layers: the check area in the list's colour, picture, check, then the text part
// with its own background, and last the application's handler on top. The selection colour covers
// the text part alone, since the check area is filled separately.
void TcxCustomInnerCheckListBox::DrawItem(int32_t index, RECT rect, TOwnerDrawState state) {
  TcxCustomCheckListBox* box = CheckListBox();
  // The window may ask for a row that has no entry behind it, so the index is tested against the
  // entries and not just the strings.
  if (!box || Items()->Count() == 0 || index < 0 || index >= FCheckItems->Count()) return;
  TcxCheckListBoxItem* item = FCheckItems->GetItem(index);
  // Left to right only: the platform has no right-to-left reading order.
  const int32_t area = GetCheckAreaWidth();
  RECT checkArea = rect, text = rect;
  checkArea.right = rect.left + area;
  text.left += area;
  TcxCanvas* canvas = cxCanvas();
  TcxContainerStyle* style = box->GetActiveStyle();
  canvas->Font()->Assign(style ? style->GetVisibleFont() : Font());
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(checkArea);
  const bool enabled = box->Enabled() && item->Enabled();
  TCustomImageList* images = box->Images();
  // An entry without a valid picture index gets no picture, but the space stays reserved in the
  // area width, so all texts start at the same column.
  if (images && item->ImageIndex() >= 0 && item->ImageIndex() < images->Count()) {
    // The picture at the leading side of the check area, centred vertically, on the list's colour.
    const int32_t top = rect.top + (rect.bottom - rect.top - images->Height()) / 2;
    const RECT picture{rect.left + 1, top, rect.left + 1 + images->Width(), top + images->Height()};
    DrawImageListGlyph(canvas, images, item->ImageIndex(), picture, Color(), enabled);
  }
  if (box->ShowChecks()) {
    // Disabled outranks hot, and hot outranks pressed. A pressed check still shows as pressed
    // because SetHotAndPushed is given -1 as the hot index while the button is down on a check.
    TcxEditCheckState visual = ecsNormal;
    if (!enabled)
      visual = ecsDisabled;
    else if (index == FHotCheckIndex)
      visual = ecsHot;
    else if (index == FPushedCheckIndex)
      visual = ecsPressed;
    DrawCheck(rect, item->State(), visual);
  }
  const bool selected = state.Contains(odSelected) && !ComponentState().Contains(csDesigning);
  TColor background = style ? style->GetColor() : Color();
  TColor foreground = style ? style->GetTextColor() : Font()->Color();
  // The selection colours win over the disabled style, so a selected disabled entry shows the
  // highlight text colour.
  if (selected) {
    background = clHighlight;
    foreground = clHighlightText;
  } else if (!enabled && box->GetStyleDisabled()) {
    foreground = box->GetStyleDisabled()->GetTextColor();
  }
  canvas->Brush()->SetColor(background);
  canvas->FillRect(text);
  canvas->Font()->SetColor(foreground);
  RECT textRect = text;
  textRect.left += 2;
  UINT flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
  DRAWTEXTPARAMS params{};
  params.cbSize = sizeof(params);
  // A tab width of 0 leaves tabs unexpanded. The length is counted in average character widths,
  // not in pixels.
  if (box->TabWidth() > 0) {
    flags |= DT_EXPANDTABS | DT_TABSTOP;
    params.iTabLength = box->TabWidth();
  }
  // The canvas selects its font into the device context only when it measures or writes; the text below
  // is drawn straight on the context, so measuring it first makes the font current.
  const String caption = item->Text();
  if (!caption.empty() && Canvas()->TextWidth(caption) > 0) {
    ::SetBkMode(Canvas()->Handle(), TRANSPARENT);
    ::SetTextColor(Canvas()->Handle(), ColorToRGB(foreground));
    // DrawTextEx takes a writable rectangle and buffer, so it is given copies.
    RECT drawRect = textRect;
    String buffer = caption;
    ::DrawTextEx(Canvas()->Handle(), buffer.data(), static_cast<int>(buffer.size()), &drawRect, flags, &params);
  }
  // The focus frame is drawn by XOR, and a second frame over the same pixels would erase it.
  // DrawItemMessage therefore removes the focus flag from the platform's request.
  if (selected && Focused()) ::DrawFocusRect(Canvas()->Handle(), &text);
  // The handler gets the text rectangle extended to the left by the row height plus 2: with a row
  // 18 high and text starting at 32, its rectangle starts at 12.
  if (OnDrawItem.Assigned()) {
    RECT r = text;
    r.left -= (r.bottom - r.top) + 2;
    OnDrawItem(this, index, r, state);
  }
}

// ---- mouse and keys --------------------------------------------------------------------------------------------

void TcxCustomInnerCheckListBox::SetHotAndPushed(int32_t AHot, int32_t APushed) {
  // Returning early when nothing changed avoids a repaint on each mouse move within the same
  // check.
  if (AHot == FHotCheckIndex && APushed == FPushedCheckIndex) return;
  const int32_t oldHot = FHotCheckIndex, oldPushed = FPushedCheckIndex;
  FHotCheckIndex = AHot;
  FPushedCheckIndex = APushed;
  // Both the old and the new checks need repainting. Indexes of -1 are dropped by InvalidateCheck,
  // and a repeated index merely invalidates the same area twice.
  for (int32_t index : {oldHot, oldPushed, AHot, APushed}) InvalidateCheck(index);
}

// With no check held down, the hot check follows the mouse, unless AKeepHot freezes it. While one
// is held, nothing is hot and the held check looks pressed just while the mouse is over it: press
// check 2, move to check 3 and no check looks pressed; move back and 2 does again.
void TcxCustomInnerCheckListBox::UpdateHotCheck(bool AKeepHot, int32_t X, int32_t Y) {
  const int32_t under = GetCheckAt(X, Y);
  if (FPressedCheckIndex < 0)
    SetHotAndPushed(AKeepHot ? FHotCheckIndex : under, FPushedCheckIndex);
  else
    SetHotAndPushed(-1, under == FPressedCheckIndex ? FPressedCheckIndex : -1);
}

void TcxCustomInnerCheckListBox::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft) {
    TcxCustomCheckListBox* box = CheckListBox();
    const int32_t under = GetCheckAt(X, Y);
    // With automatic dragging the toggle happens on the press; MouseUp leaves that mode out, so a
    // click still toggles once.
    if (box && box->DragMode() == dmAutomatic && under >= 0 && FCheckItems->GetItem(under)->Enabled())
      ToggleItemState(under);
    // Two indexes are kept apart: the pressed one remembers where the button went down, the pushed
    // one tells which check is drawn as pressed now. A press beside the checks stores -1 in both.
    FPressedCheckIndex = under;
    SetHotAndPushed(-1, FPressedCheckIndex);
  }
  inherited::MouseDown(Button, Shift, X, Y);
}

void TcxCustomInnerCheckListBox::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TcxCustomCheckListBox* box = CheckListBox();
  // Once an automatic drag has taken the mouse capture away, the release may not arrive here, so
  // the held check is let go at the next move.
  if (box && box->DragMode() == dmAutomatic && FPressedCheckIndex >= 0 && GetCapture() != Handle()) {
    FPressedCheckIndex = -1;
    SetHotAndPushed(FHotCheckIndex, -1);
  }
  UpdateHotCheck(!Shift.Empty(), X, Y);
  inherited::MouseMove(Shift, X, Y);
}

// Toggles when the button comes up over the check it went down on; releasing elsewhere cancels the
// click. The test reads FPushedCheckIndex, so the toggle must come before the indexes are cleared.
void TcxCustomInnerCheckListBox::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TcxCustomCheckListBox* box = CheckListBox();
  const int32_t under = GetCheckAt(X, Y);
  if (Button == mbLeft && box && box->DragMode() != dmAutomatic && under >= 0 && under == FPushedCheckIndex &&
      FCheckItems->GetItem(under)->Enabled())
    ToggleItemState(under);
  FPressedCheckIndex = -1;
  // A check turns hot again only if no button or modifier key is still down.
  SetHotAndPushed(Shift.Empty() ? GetCheckAt(X, Y) : -1, -1);
  inherited::MouseUp(Button, Shift, X, Y);
}

void TcxCustomInnerCheckListBox::DblClick() {
  inherited::DblClick();
  // The same guards as in ToggleItemState are needed here, because the entry is looked up before
  // that method is called.
  const int32_t index = ItemIndex();
  if (!FAllowDblClickToggle || index < 0 || !FCheckItems || index >= FCheckItems->Count()) return;
  if (!FCheckItems->GetItem(index)->Enabled()) return;
  POINT p{};
  ::GetCursorPos(&p);
  p = ScreenToClient(p);
  // A double click on the check has already been handled by the mouse methods, so toggling here
  // too would count it once more. The event carries no coordinates, hence the cursor position is
  // asked for.
  if (GetCheckAt(p.x, p.y) != index) ToggleItemState(index);
}

void TcxCustomInnerCheckListBox::KeyPress(char32_t& Key) {
  // With no entry selected the index is -1, which ToggleItemState ignores. The base class still
  // receives the key.
  if (Key == U' ') ToggleItemState(ItemIndex());
  inherited::KeyPress(Key);
}

// FPressedCheckIndex is kept, so if the mouse returns with the button still down, the held check
// looks pressed again.
void TcxCustomInnerCheckListBox::MouseLeave(TControl* AControl) {
  SetHotAndPushed(-1, -1);
  inherited::MouseLeave(AControl);
}

void TcxCustomInnerCheckListBox::DrawItemMessage(TMessage& Message) {
  // The platform would frame the whole row of the focused entry, check and picture included; the entry's
  // own drawing frames its text part instead.
  DRAWITEMSTRUCT item = *reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam);
  item.itemState &= ~static_cast<UINT>(ODS_FOCUS);
  // The message points at the local copy just for the inherited call; the guard puts the original
  // pointer back before the copy goes out of scope. Calling the inherited method directly also
  // keeps the message from coming back to ControlWndProc below.
  const LPARAM original = Message.LParam;
  Message.LParam = reinterpret_cast<LPARAM>(&item);
  ScopeExit restore([&] { Message.LParam = original; });
  inherited::ControlWndProc(Message);
}

void TcxCustomInnerCheckListBox::ControlWndProc(TMessage& Message) {
  if (Message.Msg == CN_DRAWITEM && Message.LParam) {
    DrawItemMessage(Message);
    return;
  }
  inherited::ControlWndProc(Message);
  // Scrolling moves rows under a resting mouse without a mouse move, so the hot check is worked
  // out again, after the base class has scrolled.
  if (Message.Msg == WM_HSCROLL || Message.Msg == WM_VSCROLL || Message.Msg == WM_MOUSEWHEEL) {
    POINT p{};
    ::GetCursorPos(&p);
    p = ScreenToClient(p);
    UpdateHotCheck(false, p.x, p.y);
  }
}

// ---- TcxCustomCheckListBox -------------------------------------------------------------------------------------

TcxListBoxDataBindingClass TcxCustomCheckListBox::GetDataBindingClass() const { return &MakePlainCheckListBinding; }

// Builds the parts in order of need: value and binding first, then the inner list, which the
// binding is given as its control. From SetContainer on, CheckListBox() of the inner list finds
// this box; the entries' changes before that have no effect on the value.
void TcxCustomCheckListBox::AfterConstruction() {
  inherited::AfterConstruction();
  FEditValue = Variant(static_cast<int64_t>(0));
  FDataBinding = GetDataBindingClass()(this);
  FDataBinding->OnNotify1 = TcxDataBindingNotifyEvent(this, &TcxCustomCheckListBox::BindingDataChange);
  FDataBinding->OnNotify2 = TcxDataBindingNotifyEvent(this, &TcxCustomCheckListBox::BindingNotify);
  FDataBinding->OnNotify3 = TcxDataBindingNotifyEvent(this, &TcxCustomCheckListBox::BindingUpdateData);
  FSortingList = New<TStringList>();
  FImagesChangeLink = New<TChangeLink>();
  FImagesChangeLink->OnChange = TNotifyEvent(this, &TcxCustomCheckListBox::ImagesChanged);
  FInnerCheckListBox = CreateAs<TcxCustomInnerCheckListBox>(GetInnerCheckListBoxClass(), this);
  FInnerCheckListBox->SetBorderStyle(bsNone);
  FInnerCheckListBox->SetParent(this);
  FInnerCheckListBox->SetContainer(this);
  FDataBinding->SetControl(FInnerCheckListBox);
  SetInnerControl(FInnerCheckListBox);
  // The inner list takes its look from this box's style, so a change of the style's look also
  // reaches the checks.
  FInnerCheckListBox->LookAndFeel()->SetMaster(GetStyle()->LookAndFeel());
  SetBounds(Left(), Top(), 121, 97);
}

void TcxCustomCheckListBox::BeforeDestruction() {
  // The pictures are released while the change link still exists, since SetImages unregisters that
  // link and the destructor frees it.
  SetImages(nullptr);
  FreeAndNil(FInnerCheckListBox);
  inherited::BeforeDestruction();
}

// By now the inner list is gone, so the binding it was attached to can be freed.
TcxCustomCheckListBox::~TcxCustomCheckListBox() {
  FreeAndNil(FImagesChangeLink);
  FreeAndNil(FSortingList);
  FreeAndNil(FDataBinding);
}

// The picture list is not owned. The change link reports edits to it, and the free notification
// lets Notification drop the pointer if the list is destroyed first.
void TcxCustomCheckListBox::SetImages(TCustomImageList* Value) {
  if (Value == FImages) return;
  if (FImages) {
    FImages->UnRegisterChanges(FImagesChangeLink);
    FImages->RemoveFreeNotification(this);
  }
  FImages = Value;
  if (FImages) {
    FImages->RegisterChanges(FImagesChangeLink);
    FImages->FreeNotification(this);
  }
  // Pictures take part in both row height and check area, so a new list means measuring again.
  ImagesChanged(nullptr);
}

void TcxCustomCheckListBox::ImagesChanged(TObject*) {
  // SetImages also runs from BeforeDestruction, when there is no use in measuring rows.
  if (FInnerCheckListBox && !IsDestroying()) FInnerCheckListBox->UpdateItemHeight();
}

void TcxCustomCheckListBox::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FImages) SetImages(nullptr);
}

void TcxCustomCheckListBox::Loaded() {
  inherited::Loaded();
  FDataBinding->Reset();
  // Recreating the window runs the inner list's CreateWnd, which fills in the strings and row
  // height from the loaded settings.
  if (FInnerCheckListBox->HandleAllocated()) FInnerCheckListBox->RecreateWnd();
}

void TcxCustomCheckListBox::WndProc(TMessage& Message) {
  // A message that the helper reports as forwarded to the inner list is not handled a second time
  // by the container.
  if (ForwardListBoxMessage(FInnerCheckListBox, Message)) return;
  inherited::WndProc(Message);
}

void TcxCustomCheckListBox::SetItems(TcxCheckListBoxItems* Value) {
  // Assign replaces the contents, so the new count alone is checked, and before the old entries
  // are lost.
  if (Value) CheckStatesFormatFits(FEditValueFormat, Value->Count());
  Items()->Assign(Value);
  // With a data-supplying binding the stored value or text is read again, because it has to be
  // matched against the new entries.
  DataChange();
}

// Takes a value computed from the states. It is marked as derived, so later changes to the entries
// rebuild it, and it is not applied back to them. The comparison is made before the old value is
// overwritten.
void TcxCustomCheckListBox::StoreDerivedEditValue(const Variant& Value) {
  const bool changed = !VarEqualsExact(FEditValue, Value);
  FEditValue = Value;
  FEditValueDerived = true;
  if (changed && OnEditValueChanged.Assigned()) DoEditValueChanged();
}

void TcxCustomCheckListBox::DoEditValueChanged() {
  if (OnEditValueChanged.Assigned()) OnEditValueChanged(this);
}

// Takes a value from outside, which then rules over the entries: clearing the derived flag makes
// later additions or moves apply it again. It is kept as given even if the entries cannot show all
// of it. The event comes last, so a handler sees states that match the value.
void TcxCustomCheckListBox::SetEditValue(const Variant& Value) {
  FEditValueDerived = false;
  const bool notify = OnEditValueChanged.Assigned() && !VarEqualsExact(FEditValue, Value);
  FEditValue = Value;
  FInnerCheckListBox->ApplyEditValueToItems();
  if (notify) DoEditValueChanged();
}

void TcxCustomCheckListBox::SetEditValueFormat(TcxCheckStatesValueFormat Value) {
  if (FEditValueFormat == Value) return;
  // Refused before anything changes: the integer format would drop the checks past its capacity.
  CheckStatesFormatFits(Value, Items()->Count());
  FEditValueFormat = Value;
  // A derived value keeps the states and is encoded anew. An assigned value stays as it is and is
  // decoded by the new format, which can change the states.
  if (FEditValueDerived) {
    // The integer format has no grayed state, so grayed entries are unchecked first. The lock
    // holds back a recomputation per entry; the single one below covers them all.
    if (Value == cvfInteger) {
      Items()->Lock(true);
      ScopeExit unlock([this] { Items()->Lock(false); });
      for (int32_t i = 0; i < Items()->Count(); ++i)
        if (Items()->GetItem(i)->State() == cbsGrayed) Items()->GetItem(i)->SetState(cbsUnchecked);
    }
    FInnerCheckListBox->UpdateEditValueFromItems();
  } else {
    FInnerCheckListBox->ApplyEditValueToItems();
  }
}

// Whether null and empty pass is up to the caller. Text passes if it reads as a number, so "12"
// does and "abc" does not.
bool TcxCustomCheckListBox::IsNumericEditValue(const Variant& AValue, bool AAllowEmpty) {
  if (VarIsNull(AValue) || VarIsEmpty(AValue)) return AAllowEmpty;
  if (VarIsNumeric(AValue) || VarIsType(AValue, VarFMTBcd())) return true;
  if (VarIsStr(AValue)) {
    const String text = VarToStr(AValue);
    return IsIntegerText(text) || IsFloatText(text);
  }
  return false;
}

void TcxCustomCheckListBox::SetShowChecks(bool Value) {
  if (FShowChecks == Value) return;
  FShowChecks = Value;
  FInnerCheckListBox->UpdateItemHeight();
  // What is exchanged with the binding depends on this setting: the edit value with checks, the
  // selected entry's text without them.
  FDataBinding->Reset();
}

void TcxCustomCheckListBox::SetSorted(bool Value) {
  if (FSorted == Value) return;
  FSorted = Value;
  // Turning sorting off keeps the present order; the unsorted order is not remembered.
  if (FSorted) SortItems();
}

// Sorts a helper list of texts with their entries attached, then moves the entries to match.
// Moving entries leads back to Update, which would sort again, so the flag is lowered during the
// work and restored on every way out.
void TcxCustomCheckListBox::SortItems() {
  const bool sorted = FSorted;
  FSorted = false;
  ScopeExit restore([this, sorted] { FSorted = sorted; });
  TcxCheckListBoxItems* items = Items();
  while (FSortingList->Count() > items->Count()) FSortingList->Delete(FSortingList->Count() - 1);
  // The helper list is kept between calls. Entry pointers left from the last sort are all
  // overwritten or trimmed before any is read, so entries deleted meanwhile do no harm.
  for (int32_t i = 0; i < items->Count(); ++i) {
    if (i < FSortingList->Count()) {
      FSortingList->SetStrings(i, items->GetItem(i)->Text());
      FSortingList->SetObjects(i, items->GetItem(i));
    } else {
      FSortingList->AddObject(items->GetItem(i)->Text(), items->GetItem(i));
    }
  }
  FSortingList->Sort();
  items->BeginUpdate();
  {
    ScopeExit done([items] { items->EndUpdate(); });
    // Filling positions from 0 upwards leaves those already placed untouched. For C, A, B: A goes
    // to 0, giving A, C, B; B goes to 1, giving A, B, C; C is then in place. The closing EndUpdate
    // brings strings and value in line with the new order.
    for (int32_t i = 0; i < FSortingList->Count(); ++i)
      static_cast<TcxCheckListBoxItem*>(FSortingList->Objects(i))->SetIndex(i);
  }
  FInnerCheckListBox->InvalidateClient();
}

void TcxCustomCheckListBox::SetIntegralHeight(bool Value) {
  if (FIntegralHeight == Value) return;
  FIntegralHeight = Value;
  AdjustLayout();
}

void TcxCustomCheckListBox::SetScrollWidth(int32_t Value) {
  // Negative widths become 0. The layout is adjusted because a horizontal scroll bar takes part in
  // the integral height.
  FScrollWidth = std::max(Value, 0);
  if (FInnerCheckListBox->HandleAllocated())
    ::SendMessage(FInnerCheckListBox->Handle(), LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(FScrollWidth), 0);
  AdjustLayout();
}

void TcxCustomCheckListBox::SetColumns(int32_t Value) {
  FInnerCheckListBox->SetColumns(Value);
  FInnerCheckListBox->UpdateScrollBars();
}

void TcxCustomCheckListBox::SetTabWidth(int32_t Value) {
  FTabWidth = std::max(Value, 0);
  FInnerCheckListBox->InvalidateClient();
}

// ---- sizes -----------------------------------------------------------------------------------------------------

int32_t TcxCustomCheckListBox::GetItemWidth(int32_t AIndex) {
  // Width needed to show an entry in full: borders of 2 and 2, a check area of 32 and a text of 40
  // give 4 + 32 + 40 + 3 = 79. An index out of range measures as an empty text.
  RECT border{};
  GetBorderExtent(border);
  TcxMeasureCanvas measure(Font());
  TCanvas* canvas = measure.Canvas();
  const String text = AIndex >= 0 && AIndex < Items()->Count() ? Items()->GetItem(AIndex)->Text() : String();
  return border.left + border.right + FInnerCheckListBox->GetCheckAreaWidth() + canvas->TextWidth(text) + 3;
}

int32_t TcxCustomCheckListBox::GetMaxItemWidth() {
  // As in GetItemWidth, but with the widest text; an empty list yields the width of the borders,
  // the check area and the margin.
  RECT border{};
  GetBorderExtent(border);
  TcxMeasureCanvas measure(Font());
  TCanvas* canvas = measure.Canvas();
  int32_t widest = 0;
  for (int32_t i = 0; i < Items()->Count(); ++i) widest = std::max(widest, canvas->TextWidth(Items()->GetItem(i)->Text()));
  return border.left + border.right + FInnerCheckListBox->GetCheckAreaWidth() + 3 + widest;
}

int32_t TcxCustomCheckListBox::GetHeightForItemCount(int32_t ACount) {
  RECT border{};
  GetBorderExtent(border);
  return ACount * FInnerCheckListBox->GetItemHeight() + border.top + border.bottom;
}

// Rounds a height down to whole rows, with one row as the minimum. With borders of 2 and 2, rows
// of 18 and no scroll bars, 97 becomes 4 + 5 * 18 = 94, as six rows would need 112.
int32_t TcxCustomCheckListBox::GetIntegralHeight(int32_t AHeight) {
  // While loading or creating, rows and entries are not final, so the height passes unchanged. The
  // same goes for the alignments below, where the parent dictates the height.
  if (!FIntegralHeight || !FInnerCheckListBox || ComponentState().Contains(csLoading) || IsCreating()) return AHeight;
  if (Align() == alLeft || Align() == alRight || Align() == alClient) return AHeight;
  RECT border{};
  GetBorderExtent(border);
  const int32_t row = FInnerCheckListBox->GetItemHeight();
  if (row <= 0) return AHeight;
  const int32_t count = Items()->Count();
  // Outer height for k rows. If there are more entries than k, the vertical bar narrows the list,
  // and that can bring on the horizontal bar: an inner width of 117 fits a scroll width of 110
  // plus 4, but less a bar of 17 it is 100, and the horizontal bar's height is added.
  auto candidate = [&](int32_t k) {
    int32_t width = Width() - border.left - border.right;
    if (count > k) width -= GetSystemMetrics(SM_CXVSCROLL);
    const bool hbar = width < FScrollWidth + (FScrollWidth > 0 ? 4 : 0);
    return border.top + border.bottom + k * row + (hbar ? GetSystemMetrics(SM_CYHSCROLL) : 0);
  };
  int32_t best = candidate(1);
  for (int32_t k = 2; k < 0x10000; ++k) {
    const int32_t next = candidate(k);
    if (next > AHeight) break;
    best = next;
  }
  return best;
}

void TcxCustomCheckListBox::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  inherited::SetBounds(ALeft, ATop, AWidth, GetIntegralHeight(AHeight));
}

void TcxCustomCheckListBox::AdjustLayout() {
  // The height is already rounded here, so the base SetBounds is called directly rather than
  // rounding it again through the override.
  if (FIntegralHeight && FInnerCheckListBox) {
    const int32_t height = GetIntegralHeight(Height());
    if (height != Height()) inherited::SetBounds(Left(), Top(), Width(), height);
  }
  inherited::AdjustLayout();
}

void TcxCustomCheckListBox::FontChanged() {
  inherited::FontChanged();
  // The font can change during construction, before the inner list exists.
  if (!FInnerCheckListBox) return;
  FInnerCheckListBox->UpdateItemHeight();
  AdjustLayout();
}

// ---- binding, focus and keys -----------------------------------------------------------------------------------

void TcxCustomCheckListBox::DataChange() {
  // Plain bindings have nothing to deliver, and reading from them would overwrite the value the
  // box keeps itself.
  if (!BindingSuppliesData(FDataBinding) || !FInnerCheckListBox) return;
  Variant value;
  // With checks the stored value becomes the edit value. Without them it is taken as a text and
  // the entry with that text is selected; no data, or no matching entry, clears the selection.
  if (FShowChecks) {
    FDataBinding->GetStoredValue(0, Focused(), value);
    SetEditValue(value);
  } else if (FDataBinding->IsDataAvailable()) {
    FDataBinding->GetStoredValue(1, Focused(), value);
    SetItemIndex(Items()->IndexOf(VarToStr(value)));
  } else {
    SetItemIndex(-1);
  }
}

// Mirror of DataChange: stores the edit value, or without checks the text of the selected entry,
// which is an empty string when none is selected.
void TcxCustomCheckListBox::UpdateData() {
  if (!BindingSuppliesData(FDataBinding) || !FInnerCheckListBox) return;
  if (FShowChecks) {
    FDataBinding->StoreValue(0, FEditValue);
  } else {
    const int32_t index = ItemIndex();
    FDataBinding->StoreValue(1, Variant(index >= 0 && index < Items()->Count() ? Items()->GetItem(index)->Text() : String()));
  }
}

void TcxCustomCheckListBox::DoExit() {
  if (IsDestroying()) return;
  // The base class's exit handling is passed along as a callback, so that it runs under the
  // control of the binding's helper.
  ExitThroughBinding(this, FDataBinding, FIsExitProcessing, [this] { inherited::DoExit(); });
}

void TcxCustomCheckListBox::KeyDown(uint16_t& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  if (Key == VK_ESCAPE) FDataBinding->Reset();
  // Without checks the selection itself is the data, so the keys that move it, from Page Up
  // through the arrows, are swallowed when the binding refuses changes. With checks, moving the
  // selection alters no data.
  if (!FShowChecks && !FDataBinding->CanModify() && Key >= VK_PRIOR && Key <= VK_DOWN) Key = 0;
}

void TcxCustomCheckListBox::KeyPress(char32_t& Key) {
  inherited::KeyPress(Key);
  // Printable characters would move the selection through the list's typed search, so they are
  // held back under the same condition.
  if (!FShowChecks && !FDataBinding->CanModify() && Key >= 32) Key = 0;
}

// ---- TcxCheckListBox -------------------------------------------------------------------------------------------

// The format comes before the entries: an entry's state is read into the format already in force (the
// integer format keeps no grayed state), and the integer format's capacity is checked against it.
RTL_PUBLISHED(TcxCheckListBox) {
  using C = TcxCheckListBox;
  prop("AllowDblClickToggle", &C::AllowDblClickToggle, &C::SetAllowDblClickToggle).Default(true);
  prop("AllowGrayed", &C::AllowGrayed, &C::SetAllowGrayed).Default(false);
  prop("AutoComplete", &C::AutoComplete, &C::SetAutoComplete).Default(true);
  prop("Columns", &C::Columns, &C::SetColumns).Default(0);
  prop("EditValueFormat", &C::EditValueFormat, &C::SetEditValueFormat).Default(cvfInteger);
  // Not streamed, because the entries' own states are, and the value is derived from them again on
  // loading.
  prop("EditValue", &C::EditValue, &C::SetEditValue).Stored(false);
  prop("Glyph", &C::Glyph, &C::SetGlyph).Stored(&C::HasGlyph);
  prop("GlyphCount", &C::GlyphCount, &C::SetGlyphCount).Default(6);
  prop("Images", &C::Images, &C::SetImages);
  prop("IntegralHeight", &C::IntegralHeight, &C::SetIntegralHeight).Default(false);
  prop("Items", &C::Items, &C::SetItems);
  prop("ScrollWidth", &C::ScrollWidth, &C::SetScrollWidth).Default(0);
  prop("ShowChecks", &C::ShowChecks, &C::SetShowChecks).Default(true);
  prop("Sorted", &C::Sorted, &C::SetSorted).Default(false);
  prop("Style", &C::GetStyle, &C::SetStyle);
  prop("StyleDisabled", &C::GetStyleDisabled, &C::SetStyleDisabled);
  prop("StyleFocused", &C::GetStyleFocused, &C::SetStyleFocused);
  prop("StyleHot", &C::GetStyleHot, &C::SetStyleHot);
  prop("TabWidth", &C::TabWidth, &C::SetTabWidth).Default(0);
  event("OnCheckStatesToEditValue", &C::OnCheckStatesToEditValue, &C::OnCheckStatesToEditValue);
  event("OnClickCheck", &C::OnClickCheck, &C::SetOnClickCheck);
  event("OnDrawItem", &C::OnDrawItem, &C::SetOnDrawItem);
  event("OnEditValueChanged", &C::OnEditValueChanged, &C::OnEditValueChanged);
  event("OnEditValueToCheckStates", &C::OnEditValueToCheckStates, &C::OnEditValueToCheckStates);
  event("OnMeasureItem", &C::OnMeasureItem, &C::SetOnMeasureItem);
  // The platform's settings the check list box offers; the input-method settings go on to the inner list
  // box, which follows the container's reading order as its parent.
  prop("BiDiMode", &C::BiDiMode, &C::SetBiDiMode).Stored(&C::IsBiDiModeStored);
  prop("ParentBiDiMode", &C::ParentBiDiMode, &C::SetParentBiDiMode).Default(true);
  prop("DragKind", &C::DragKind, &C::SetDragKind).Default(dkDrag);
  // Set on both controls: the inner list box is the one that receives the typing.
  prop("ImeMode", &C::ImeMode, [](C& c, TImeMode v) {
    c.SetImeMode(v);
    c.InnerCheckListBox()->SetImeMode(v);
  }).Default(imDontCare);
  prop("ImeName", &C::ImeName, [](C& c, const TImeName& v) {
    c.SetImeName(v);
    c.InnerCheckListBox()->SetImeName(v);
  });
  event("OnEndDock", &C::OnEndDock, &C::OnEndDock);
  event("OnStartDock", &C::OnStartDock, &C::OnStartDock);
}

namespace {
// Registering lets a form stream create the control by its class name; the finish step takes the
// registration back.
void StartCheckListBox() { RegisterClasses({TcxCheckListBox::StaticClass()}); }
void FinishCheckListBox() { UnRegisterClasses({TcxCheckListBox::StaticClass()}); }
}  // namespace

// Being constinit, the record is ready before any dynamic initialisation runs, so it does not
// depend on the order in which sources are initialised.
constinit const TUnit cxCheckListBoxUnit{"cxCheckListBox", {}, &StartCheckListBox, &FinishCheckListBox};

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCheckListBoxItem)
RTL_DEFINE_CLASS(TcxCheckListBoxItems)
RTL_DEFINE_CLASS(TcxCustomInnerCheckListBox)
RTL_DEFINE_CLASS(TcxCustomCheckListBox)
RTL_DEFINE_CLASS(TcxCheckListBox)

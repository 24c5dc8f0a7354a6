/*
 * Keeps a check state and an enabled flag for the list's items in FStates, a vector indexed like
 * the items, and draws a box in a column left of each item. The vector grows lazily: reads past
 * its end answer unchecked and enabled, and writers call Ensure first. The insert, delete and move
 * hooks shift the vector along with the items, or states would end up beside the wrong ones. Space
 * and presses on the box go through ToggleClickCheck, which reports the change; SetState called
 * from code reports nothing.
 */
#include "forms/CheckLst.h"

#include <algorithm>

#include "rtl/ClassRegistry.h"
#include "rtl/TypInfo.h"
#include "winapi/WinGdi.h"

RTL_PUBLISHED(TCheckListBox) {
  prop("AllowGrayed", &TCheckListBox::AllowGrayed, &TCheckListBox::SetAllowGrayed).Default(false);
  event("OnClickCheck", &TCheckListBox::OnClickCheck, &TCheckListBox::OnClickCheck);
}

RTL_MESSAGE(TCheckListBox, WM_LBUTTONDOWN, WMLButtonDown);
RTL_MESSAGE(TCheckListBox, WM_LBUTTONDBLCLK, WMLButtonDblClk);

TCheckListBox::TCheckListBox(TComponent* AOwner) : TCustomListBox(AOwner) { FStyle = lbOwnerDrawFixed; }

int32_t TCheckListBox::CheckWidth() { return 16; }

void TCheckListBox::CreateParams(TCreateParams& p) {
  // The items are always drawn here (box first); a variable style still measures through OnMeasureItem.
  if (FStyle == lbStandard) FStyle = lbOwnerDrawFixed;
  inherited::CreateParams(p);
}

void TCheckListBox::MeasureItem(int32_t index, int32_t& height) {
  inherited::MeasureItem(index, height);
  height = std::max(height, CheckWidth());
}

// Makes index writable by growing the vector to index + 1: with 2 entries, index 5 gives 6. New
// entries start unchecked and enabled.
void TCheckListBox::Ensure(int32_t index) {
  if (index >= 0 && static_cast<size_t>(index) >= FStates.size()) FStates.resize(static_cast<size_t>(index) + 1);
}

TCheckBoxState TCheckListBox::State(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= FStates.size()) return cbUnchecked;
  return FStates[static_cast<size_t>(index)].state;
}

bool TCheckListBox::ItemEnabled(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= FStates.size()) return true;
  return FStates[static_cast<size_t>(index)].enabled;
}

void TCheckListBox::SetState(int32_t index, TCheckBoxState v) {
  if (index < 0 || index >= FItems->Count()) TStrings::Error("List index out of bounds (%d)", index);
  Ensure(index);
  if (FStates[static_cast<size_t>(index)].state == v) return;
  FStates[static_cast<size_t>(index)].state = v;
  InvalidateItem(index);
}

void TCheckListBox::SetItemEnabled(int32_t index, bool v) {
  if (index < 0 || index >= FItems->Count()) TStrings::Error("List index out of bounds (%d)", index);
  Ensure(index);
  FStates[static_cast<size_t>(index)].enabled = v;
  InvalidateItem(index);
}

void TCheckListBox::InvalidateItem(int32_t index) {
  if (!HandleAllocated()) return;
  RECT r = ItemRect(index);
  ::InvalidateRect(FHandle, &r, FALSE);
}

void TCheckListBox::ItemInserted(int32_t index) {
  if (index < 0) return;
  // Insert needs a position within the vector, so a short one is padded first: with 2 entries and
  // an item inserted at 5, three defaults are added and the new entry becomes number 5.
  if (static_cast<size_t>(index) > FStates.size()) FStates.resize(static_cast<size_t>(index));
  FStates.insert(FStates.begin() + index, ItemState{});
}

void TCheckListBox::ItemDeleted(int32_t index) {
  if (index >= 0 && static_cast<size_t>(index) < FStates.size()) FStates.erase(FStates.begin() + index);
}

// newIndex[i] is where the item at i now stands, so {2, 0, 1} sends the state of item 0 to slot 2.
// A fresh vector keeps states not yet moved from being overwritten.
void TCheckListBox::ItemsMoved(const std::vector<int32_t>& newIndex) {
  std::vector<ItemState> moved(newIndex.size());
  for (size_t i = 0; i < newIndex.size() && i < FStates.size(); ++i)
    if (newIndex[i] >= 0 && static_cast<size_t>(newIndex[i]) < moved.size()) moved[static_cast<size_t>(newIndex[i])] = FStates[i];
  FStates = std::move(moved);
}

// Packs one item into a number: the state in the low byte, 0x100 set when disabled. SetItemExtra
// unpacks the same layout, so the two must change together.
uint32_t TCheckListBox::ItemExtra(int32_t index) {
  return static_cast<uint32_t>(State(index)) | (ItemEnabled(index) ? 0u : 0x100u);
}

void TCheckListBox::SetItemExtra(int32_t index, uint32_t extra) {
  Ensure(index);
  FStates[static_cast<size_t>(index)] = ItemState{static_cast<TCheckBoxState>(extra & 0xFF), (extra & 0x100u) == 0};
}

void TCheckListBox::DrawItem(int32_t index, RECT rect, TOwnerDrawState state) {
  // The box sits on the list's own colour, outside the selection highlight.
  RECT box{rect.left, rect.top, rect.left + CheckWidth(), rect.bottom};
  TColor brush = FCanvas->Brush()->Color();
  FCanvas->Brush()->SetColor(Color());
  FCanvas->FillRect(box);
  FCanvas->Brush()->SetColor(brush);
  // Centres the 13-pixel glyph in the row: for a row from 40 to 56 the top is 40 + (16 - 13) / 2 =
  // 41.
  RECT glyph{box.left + 2, box.top + (box.bottom - box.top - 13) / 2, 0, 0};
  glyph.right = glyph.left + 13;
  glyph.bottom = glyph.top + 13;
  UINT flags = DFCS_BUTTONCHECK;
  if (State(index) == cbChecked) flags |= DFCS_CHECKED;
  // The three-state box is a different button kind, so grayed replaces the flags; the inactive
  // flag has to be added after this.
  if (State(index) == cbGrayed) flags = DFCS_BUTTON3STATE | DFCS_CHECKED;
  if (!ItemEnabled(index) || !Enabled()) flags |= DFCS_INACTIVE;
  ::DrawFrameControl(FCanvas->Handle(), &glyph, DFC_BUTTON, flags);
  rect.left += CheckWidth();
  inherited::DrawItem(index, rect, state);
}

void TCheckListBox::ClickCheck() {
  if (OnClickCheck) OnClickCheck(this);
}

// With AllowGrayed the cycle is unchecked, grayed, checked, unchecked. An item already grayed goes
// to checked even when AllowGrayed is off. A disabled item or an index of -1 changes nothing and
// raises no event.
void TCheckListBox::ToggleClickCheck(int32_t index) {
  if (index < 0 || index >= FItems->Count() || !ItemEnabled(index)) return;
  switch (State(index)) {
    case cbUnchecked: SetState(index, FAllowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(index, cbUnchecked); break;
    case cbGrayed: SetState(index, cbChecked); break;
  }
  ClickCheck();
}

void TCheckListBox::KeyPress(char32_t& key) {
  inherited::KeyPress(key);
  if (key == U' ') {
    ToggleClickCheck(ItemIndex());
    key = 0;
  }
}

void TCheckListBox::WMLButtonDown(TMessage& m) {
  // The press selects the item first; a press on its box also toggles it.
  POINT p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
  // Hit-tested before the inherited handler runs, so the item toggled is the one under the pointer
  // at the press.
  int32_t index = ItemAtPos(p, true);
  inherited::WMLButtonDown(m);
  if (index >= 0 && p.x < CheckWidth()) ToggleClickCheck(index);
}

void TCheckListBox::WMLButtonDblClk(TMessage& m) {
  POINT p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
  int32_t index = ItemAtPos(p, true);
  inherited::WMLButtonDblClk(m);
  // The second press of a double click on the box counts as another toggle.
  if (index >= 0 && p.x < CheckWidth()) ToggleClickCheck(index);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TCheckListBox)

// The masked editor: its mask modes, properties and control. In the regular-expression modes the automaton
// always stands after the head (the text before the caret); the tail (the text after it) must still fit
// whenever the head changes. What lives where:
//   modes            TcxMaskEditCustomMode, the standard mode, the regular-expression modes (plain and extended)
//   properties       TcxCustomMaskEditProperties
//   the edit         TcxCustomMaskEdit: keys, clipboard and selection, mouse, text and values

#include "ui/editors/cxMaskEdit.h"

#include <algorithm>
#include <utility>

#include "forms/Clipbrd.h"
#include "rtl/ClassRegistry.h"
#include "rtl/EndOnExit.h"
#include "rtl/ScopeExit.h"
#include "rtl/TypInfo.h"
#include "rtl/Utf8.h"
#include "ui/base/cxClasses.h"
#include "ui/base/cxControls.h"
#include "ui/editors/cxEditConsts.h"

// ---- TcxMaskEditCustomMode ------------------------------------------------------------------------------------

TcxMaskEditCustomMode::TcxMaskEditCustomMode(TcxCustomMaskEdit* AEdit, TcxCustomMaskEditProperties* AProperties)
    : FEdit(AEdit), FProperties(AProperties) {}

// Gives null both for a mode created without an editor, as the properties do for probing a mask
// and for display, and while the editor is being destroyed. Methods that reach for the editor
// therefore test the result first.
TcxCustomMaskEdit* TcxMaskEditCustomMode::Edit() const {
  return FEdit && !FEdit->ComponentState().Contains(csDestroying) ? FEdit : nullptr;
}

TcxCustomMaskEditProperties* TcxMaskEditCustomMode::GetActiveProperties() {
  if (TcxCustomMaskEdit* edit = Edit()) return edit->ActiveProperties();
  return FProperties;
}

String TcxMaskEditCustomMode::EditText() {
  TcxCustomMaskEdit* edit = Edit();
  return edit ? edit->InnerText() : String();
}

// Positions are compared with Utf8Length and with the head's size, so they count characters, not
// bytes. Without an inner edit the answer is 0.
int32_t TcxMaskEditCustomMode::SelStart() {
  TcxCustomMaskEdit* edit = Edit();
  IcxInnerTextEdit* inner = edit ? edit->GetInnerTextEdit() : nullptr;
  return inner ? inner->GetSelStart() : 0;
}

int32_t TcxMaskEditCustomMode::SelLength() {
  TcxCustomMaskEdit* edit = Edit();
  IcxInnerTextEdit* inner = edit ? edit->GetInnerTextEdit() : nullptr;
  return inner ? inner->GetSelLength() : 0;
}

// Straight to the inner edit: going through the editor would call AdjustCursorPosition again.
void TcxMaskEditCustomMode::SetSelection(int32_t AStart, int32_t ALength) {
  TcxCustomMaskEdit* edit = Edit();
  IcxInnerTextEdit* inner = edit ? edit->GetInnerTextEdit() : nullptr;
  if (!inner) return;
  // Negative values become 0; no upper limit is applied here.
  inner->SetSelStart(std::max(AStart, 0));
  inner->SetSelLength(std::max(ALength, 0));
}

bool TcxMaskEditCustomMode::ShiftHeld() {
  TcxCustomMaskEdit* edit = Edit();
  return edit && edit->ShiftHeld();
}

void TcxMaskEditCustomMode::Beep() {
  if (GetActiveProperties()->BeepOnError()) MessageBeep(0);
}

// Once the user has changed the text, the text itself is put through the mask, so typing that is
// not yet in the edit value survives. Otherwise the text is built again from the edit value by the
// properties' own conversion.
void TcxMaskEditCustomMode::UpdateEditValue() {
  TcxCustomMaskEdit* edit = Edit();
  if (!edit) return;
  String text;
  if (edit->ModifiedAfterEnter()) {
    text = GetFormattedText(edit->InnerText());
  } else {
    Variant display;
    GetActiveProperties()->ConvertToDisplayValue(edit->EditValue(), display, edit->IsEditFocused());
    text = VarToStr(display);
  }
  edit->SetInnerText(text);
}

// ---- TcxMaskEditStandardMode ----------------------------------------------------------------------------------

bool TcxMaskEditStandardMode::IsLiteralAt(int32_t APosition) const {
  if (APosition < 0 || APosition >= FMaskObject.Count()) return false;
  return dynamic_cast<const TcxStandardMaskLiteralItem*>(FMaskObject.Item(APosition)) != nullptr;
}

bool TcxMaskEditStandardMode::IsPlaceAt(int32_t APosition) const {
  return APosition >= 0 && APosition < FMaskObject.Count() && !IsLiteralAt(APosition);
}

void TcxMaskEditStandardMode::CompileMask(const String& AMask) {
  // The mask is kept as given even when it is blank and an empty one is compiled in its place,
  // because PropertiesChanged and DisplayMode compare Mask() with the property to see whether
  // anything changed.
  FMask = AMask;
  FMaskObject.SetMask(TcxCustomMaskEditProperties::IsMaskBlank(AMask) ? String() : AMask);
  if (!HasEdit()) FNeedUpdateEditValue = true;
}

void TcxMaskEditStandardMode::ApplyPendingEditValue() {
  if (!FNeedUpdateEditValue) return;
  // Cleared before the value is set, so a nested call finds nothing pending.
  FNeedUpdateEditValue = false;
  if (TcxCustomMaskEdit* edit = Edit()) edit->SetEditValue(Variant(FMaskObject.GetEmptyText()));
}

void TcxMaskEditStandardMode::UpdateEditValue() {
  TcxMaskEditCustomMode::UpdateEditValue();
  AdjustCursorPosition();
}

String TcxMaskEditStandardMode::GetFormattedText(const String& AText) {
  String text = AText;
  FMaskObject.Format(text, true);
  return text;
}

// A mask with no items returns the text unchanged. Otherwise a copy is first brought into the
// mask's form and only then freed of its blanks.
String TcxMaskEditStandardMode::GetDisplayTextWithoutBlanks(const String& AText) {
  String text = AText;
  if (FMaskObject.Count() > 0) {
    FMaskObject.Format(text, GetActiveProperties()->CharCase() == ecNormal);
    FMaskObject.StripBlanks(text);
  }
  return text;
}

// An incomplete text passes only with IgnoreMaskBlank, and then only if nothing was entered: it
// equals the formatted empty string or the mask's empty text, or has no characters. A half-filled
// text still fails. IsComplete gets a copy, so the comparisons below see the text as it came in.
bool TcxMaskEditStandardMode::IsTextValid(const String& AText) {
  String text = AText;
  if (FMaskObject.IsComplete(text)) return true;
  if (!GetActiveProperties()->IgnoreMaskBlank()) return false;
  return AText == GetFormattedText(String()) || AText == FMaskObject.GetEmptyText() || AText.empty();
}

// Keeps the character at the caret selected, so that typing overwrites it. In a text of 10
// characters a caret at 3 becomes the selection 3 with length 1, while a caret at 10 stays a plain
// caret. An existing selection is left alone, so callers collapse it first when they want the
// single character.
void TcxMaskEditStandardMode::AdjustCursorPosition() {
  TcxCustomMaskEdit* edit = Edit();
  if (!edit || !edit->HandleAllocated() || !edit->IsMasked()) return;
  if (SelLength() != 0) return;
  int32_t start = SelStart();
  if (start < Utf8Length(EditText())) SetSelection(start, 1);
}

bool TcxMaskEditStandardMode::IsCursorAtMaskStart() {
  // Counts the literals the mask begins with. With one leading literal, firstPlace is 1, and a
  // one-character selection at 1 already counts as the start.
  int32_t firstPlace = 0;
  while (firstPlace < Length() && IsLiteralAt(firstPlace)) ++firstPlace;
  TcxCustomMaskEdit* edit = Edit();
  if (SelStart() <= firstPlace && SelLength() <= 1) return true;
  return edit && edit->GetCaretCharIndex() == SelStart();
}

bool TcxMaskEditStandardMode::IsCursorAtMaskEnd() { return SelStart() == Utf8Length(EditText()); }

// Overwrites the place at the caret and keeps the text's length. It returns false on every path,
// because the mode writes the character itself and the editor must not pass the key on as well.
bool TcxMaskEditStandardMode::PressSymbol(char32_t& AChar) {
  TcxCustomMaskEdit* edit = Edit();
  if (!edit) return false;
  int32_t length = Utf8Length(EditText());
  int32_t position = SelStart();
  if (length == 0 || position >= length || position >= Length()) return false;
  // On a literal the character goes to the next place. In "__/__" with the caret at 2, PressRight
  // moves to 3 and the call repeats there. Shift is switched off for the move, because PressRight
  // leaves the movement to the inner edit while it is held. If the caret did not move, there is no
  // place left and the repetition ends.
  if (IsLiteralAt(position)) {
    if (SelLength() > 1) PressDelete();
    bool shift = edit->ShiftHeld();
    edit->SetShiftHeld(false);
    PressRight();
    edit->SetShiftHeld(shift);
    if (SelStart() != position) return PressSymbol(AChar);
    return false;
  }
  // Checks run on a copy, so a refused character leaves AChar as typed. The second check receives
  // the position counted from 1.
  char32_t c = AChar;
  if (!FMaskObject.Item(position)->Check(c)) return false;
  if (!edit->GetFlag233(c, position + 1)) return false;
  if (c == 0) {
    Beep();
    return false;
  }
  // A longer selection is blanked first, then only its first character is selected again.
  // SetSelText thus replaces exactly one character, and the literals behind it keep their
  // positions.
  if (SelLength() > 1) PressDelete();
  SetSelection(position, 1);
  if (IcxInnerTextEdit* inner = edit->GetInnerTextEdit()) inner->SetSelText(Utf8FromCodePoint(c));
  SetSelection(position, 1);
  PressRight();
  return false;
}

// Deleting puts the blank character into the selected places and leaves literals alone, so the
// text never gets shorter. With "_" as the blank, selecting 3 characters from 1 in "12/34" gives
// "1_/_4". The result is always false: nothing is left for the inner edit to delete.
bool TcxMaskEditStandardMode::PressDelete() {
  TcxCustomMaskEdit* edit = Edit();
  IcxInnerTextEdit* inner = edit ? edit->GetInnerTextEdit() : nullptr;
  if (!inner) return false;
  int32_t start = SelStart(), length = SelLength();
  std::u32string text = Utf8ToCodePoints(EditText());
  int32_t end = std::min<int32_t>(start + length, static_cast<int32_t>(text.size()));
  if (end <= start) return false;
  std::u32string part = text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
  bool changed = false;
  for (int32_t i = start; i < end; ++i)
    if (IsPlaceAt(i) && part[static_cast<size_t>(i - start)] != GetBlankChar()) {
      part[static_cast<size_t>(i - start)] = GetBlankChar();
      changed = true;
    }
  // A selection that holds only blanks and literals writes nothing, so the inner edit sees no
  // change.
  if (changed) {
    SetSelection(start, end - start);
    inner->SetSelText(Utf8FromCodePoints(part));
  }
  // The selection has to be collapsed first, since AdjustCursorPosition does nothing while
  // something is selected.
  SetSelection(start, 0);
  AdjustCursorPosition();
  return false;
}

// With at most one character selected, the caret first moves to the previous place, which is then
// blanked. In "12/3_" with the caret at 3, PressLeft skips the literal at 2 and stops at 1, giving
// "1_/3_". A longer selection is blanked where it stands.
bool TcxMaskEditStandardMode::PressBackspace() {
  if (SelLength() <= 1) PressLeft();
  return PressDelete();
}

// False means the mode has moved the caret itself; true leaves the movement to the inner edit, as
// happens with Shift, where the native selection has to grow.
bool TcxMaskEditStandardMode::PressLeft() {
  TcxCustomMaskEdit* edit = Edit();
  if (!edit) return false;
  int32_t start = SelStart(), length = SelLength();
  if (edit->ShiftHeld()) {
    // The single selected character only marks the caret. Collapsing to its right edge makes that
    // the fixed end, so the character stays inside the growing selection.
    if (length == 1) {
      SetSelection(start + 1, 0);
      edit->PostKeyToInner(VK_LEFT);
      edit->PostKeyToInner(VK_LEFT);
    }
    return true;
  }
  int32_t position = start;
  // A longer selection collapses to its first place. Otherwise the search goes back over literals:
  // in "12/34" from 3 it passes 2 and stops at 1. When only literals lie before the caret, the
  // position does not change.
  if (length >= 2) {
    while (position < Length() && IsLiteralAt(position)) ++position;
  } else {
    int32_t p = start - 1;
    while (p >= 0 && IsLiteralAt(p)) --p;
    if (p >= 0) position = p;
  }
  SetSelection(position, 0);
  AdjustCursorPosition();
  return false;
}

bool TcxMaskEditStandardMode::PressRight() {
  TcxCustomMaskEdit* edit = Edit();
  if (!edit) return false;
  int32_t start = SelStart(), length = SelLength();
  int32_t textLength = Utf8Length(EditText());
  if (edit->ShiftHeld()) {
    if (length == 1 && start == edit->GetCaretCharIndex()) SetSelection(start, 0);
    return true;
  }
  int32_t position = start;
  // Moves to the next place, or behind the last character when there is none. In "12/34" the caret
  // goes from 1 to 3, and from 4 to 5, the end of the text.
  if (length <= 1) {
    int32_t p = start + 1;
    while (p < textLength && IsLiteralAt(p)) ++p;
    if (p <= textLength) position = p;
  } else if (start + length >= textLength) {
    position = textLength;
  } else {
    // Collapses to the last selected character that is no literal: the selection 0 with length 3
    // in "12/34" first looks at 2, a literal, and settles on 1.
    position = start + length - 1;
    while (position > start && IsLiteralAt(position)) --position;
  }
  SetSelection(position, 0);
  AdjustCursorPosition();
  return false;
}

bool TcxMaskEditStandardMode::PressHome() {
  if (ShiftHeld()) return true;
  SetSelection(0, 0);
  if (IsLiteralAt(0))
    PressRight();
  else
    AdjustCursorPosition();
  return false;
}

bool TcxMaskEditStandardMode::PressEnd() {
  if (ShiftHeld()) return true;
  // Stays a plain caret behind the last character, which is the position IsCursorAtMaskEnd tests
  // for.
  SetSelection(Utf8Length(EditText()), 0);
  return false;
}

// Selects as many characters as will be inserted, so that the insertion replaces them instead of
// pushing the rest of the text along: 3 characters pasted at 2 replace positions 2 to 4. The
// clipboard length must be set before this call.
void TcxMaskEditStandardMode::BeforeTextInsertion() {
  FCaretBeforePaste = SelStart();
  SetSelection(FCaretBeforePaste, FClipboardTextLength);
}

void TcxMaskEditStandardMode::AfterPasting() {
  // The caret goes behind the inserted text but not past the last character. In a text of 5,
  // inserting 4 at 3 gives min(7, 4) = 4. For an empty text last is -1, and the outer max turns
  // that into 0.
  int32_t last = Utf8Length(EditText()) - 1;
  int32_t position = std::max(std::min(FCaretBeforePaste + FClipboardTextLength, last), 0);
  SetSelection(position, 0);
  if (IsLiteralAt(position))
    PressRight();
  else
    AdjustCursorPosition();
}

// ---- TcxMaskEditRegExprMode -------------------------------------------------------------------------------------

TcxMaskEditRegExprMode::TcxMaskEditRegExprMode(TcxCustomMaskEdit* AEdit, TcxCustomMaskEditProperties* AProperties)
    : TcxMaskEditCustomMode(AEdit, AProperties) {
  FRegExpr.SetCaseInsensitive(GetActiveProperties()->CaseInsensitive());
}

// Head, tail and cut selection belong to the former expression and are dropped. With head and tail
// both empty, the next key makes Synchronize read them anew from the text. An expression that does
// not compile leaves the automaton cleared and throws, which SetEditMask relies on to refuse a
// mask.
void TcxMaskEditRegExprMode::CompileMask(const String& AMask) {
  FMask = AMask;
  FHead.clear();
  FTail.clear();
  FSelection.clear();
  if (TcxCustomMaskEditProperties::IsMaskBlank(AMask)) {
    FRegExpr.Clear();
    return;
  }
  try {
    FRegExpr.Compile(AMask);
  } catch (const EcxRegExprError& e) {
    String message = TranslateString(cxSMaskEditRegExprError);
    // The errors are held by reference inside FRegExpr, so the message is put together before
    // Clear.
    const TcxRegExprErrors& errors = FRegExpr.Errors();
    for (int32_t i = 0; i < errors.Count(); ++i) message += "\r\n" + errors.Item(i).Formatted();
    FRegExpr.Clear();
    throw EcxMaskEditError(message);
  }
}

// Rebuilds the model from the text shown: everything goes to the tail, the automaton returns to
// its start, and the first ACount characters are fed to it. For "12:30" and 2 the head becomes
// "12" and the tail ":30". A count beyond the text is cut to its length.
void TcxMaskEditRegExprMode::SyncTo(int32_t ACount) {
  FHead.clear();
  FTail = Utf8ToCodePoints(EditText());
  FSelection.clear();
  if (!Compiled()) return;
  FRegExpr.Reset();
  TailToHead(std::min<int32_t>(ACount, static_cast<int32_t>(FTail.size())));
}

// Takes back one automaton step for each character moved, so the steps taken and the head's length
// stay equal.
void TcxMaskEditRegExprMode::HeadToTail(int32_t ACount) {
  for (int32_t i = 0; i < ACount && !FHead.empty(); ++i) {
    if (Compiled()) FRegExpr.Prev();
    FTail.insert(FTail.begin(), FHead.back());
    FHead.pop_back();
  }
}

void TcxMaskEditRegExprMode::TailToHead(int32_t ACount) {
  for (int32_t i = 0; i < ACount && !FTail.empty(); ++i) {
    // Next gets a copy because it may change its argument, as PressSymbol expects. The head must
    // hold the character the editor shows.
    char32_t c = FTail.front();
    if (Compiled()) FRegExpr.Next(c);
    FHead.push_back(FTail.front());
    FTail.erase(FTail.begin());
  }
}

// Rebuilds the model only when FMouseAction marks it as out of step, or when it is empty although
// there is text. Code that moves the caret or changes the text without updating head and tail has
// to set that flag, or the next key works at the wrong position.
void TcxMaskEditRegExprMode::Synchronize() {
  TcxCustomMaskEdit* edit = Edit();
  if (!edit) return;
  String text = EditText();
  if (!(FMouseAction || (FHead.empty() && FTail.empty() && !text.empty()))) return;
  FMouseAction = false;
  SyncTo(edit->GetCaretCharIndex());
}

// Cuts the selection out of the model only; the inner edit's text is changed by the key that is
// passed on or posted afterwards. The automaton stands at one end of the selection, and which end
// decides whether the cut comes from the tail or from the head.
void TcxMaskEditRegExprMode::DeleteSelection() {
  FSelection.clear();
  int32_t start = SelStart(), length = SelLength();
  if (length <= 0) return;
  int32_t head = static_cast<int32_t>(FHead.size());
  if (start != head && start + length != head) {
    // The model lost the caret (a programmatic selection): stand at the selection's start.
    SyncTo(start);
    head = static_cast<int32_t>(FHead.size());
  }
  // The caret is at the selection's start, so the cut comes off the tail and the automaton need
  // not move.
  if (start == head) {
    length = std::min<int32_t>(length, static_cast<int32_t>(FTail.size()));
    FSelection = FTail.substr(0, static_cast<size_t>(length));
    FTail.erase(0, static_cast<size_t>(length));
    FSelectionAtStart = true;
  } else {
    // The caret is at the selection's end. With head "abcd" and the selection 2 with length 2,
    // "cd" is cut off and two steps are taken back. FSelectionAtStart records the side for
    // RestoreSelection.
    length = std::min(length, head);
    FSelection = FHead.substr(static_cast<size_t>(head - length));
    FHead.erase(static_cast<size_t>(head - length));
    if (Compiled())
      for (int32_t i = 0; i < length; ++i) FRegExpr.Prev();
    FSelectionAtStart = false;
  }
}

// Undoes DeleteSelection after a refused character. Text cut from the tail goes back to its front;
// text cut from the head is fed through the automaton again, so that it once more stands after the
// head.
void TcxMaskEditRegExprMode::RestoreSelection() {
  if (FSelectionAtStart) {
    FTail.insert(0, FSelection);
  } else {
    for (char32_t c : FSelection) {
      char32_t d = c;
      if (Compiled()) FRegExpr.Next(d);
      FHead.push_back(c);
    }
  }
  FSelection.clear();
}

// A trial run: the tail is fed until a character is refused, and the accepted steps are then taken
// back, so the automaton ends where it began. For a tail "30" of which only "3" is accepted, one
// step is undone and the answer is false. Whether the expression is complete at the end plays no
// part.
bool TcxMaskEditRegExprMode::CheckTail() {
  if (!Compiled()) return true;
  int32_t fed = 0;
  bool fits = true;
  for (char32_t c : FTail) {
    char32_t d = c;
    if (!FRegExpr.Next(d)) {
      fits = false;
      break;
    }
    ++fed;
  }
  for (int32_t i = 0; i < fed; ++i) FRegExpr.Prev();
  return fits;
}

// Empties the tail in the model and cuts the same stretch, from the end of the selection on, out
// of the inner edit. The selection is put back afterwards. With "12:30" and the caret at 2, "12"
// remains.
void TcxMaskEditRegExprMode::DropTail() {
  FTail.clear();
  TcxCustomMaskEdit* edit = Edit();
  IcxInnerTextEdit* inner = edit ? edit->GetInnerTextEdit() : nullptr;
  if (!inner) return;
  int32_t start = SelStart(), length = SelLength();
  int32_t from = start + length;
  int32_t textLength = Utf8Length(EditText());
  if (from >= textLength) return;
  SetSelection(from, textLength - from);
  inner->SetSelText(String());
  SetSelection(start, length);
}

// True lets the inner edit insert the character and replace the selection itself, after the model
// has already taken both into account. False means the key was refused or has been carried out
// here.
bool TcxMaskEditRegExprMode::PressSymbol(char32_t& AChar) {
  if (!Compiled()) return true;
  Synchronize();
  bool hadSelection = SelLength() > 0;
  DeleteSelection();
  char32_t c = AChar;
  if (!FRegExpr.Next(c)) {
    RestoreSelection();
    Beep();
    return false;
  }
  // Hands back the character in the form the automaton accepted, so the inner edit shows the same
  // one the head holds.
  AChar = c;
  FHead.push_back(c);
  if (CheckTail()) return true;
  // What follows the caret would no longer fit: the character goes in and the rest is dropped.
  TcxCustomMaskEdit* edit = Edit();
  if (hadSelection && edit) {
    edit->PostKeyToInner(VK_DELETE);
    Beep();
  }
  // The character is posted before the tail is dropped, because DropTail cuts from the inner
  // edit's caret, which has to stand behind the new character by then.
  if (edit) edit->PostCharToInner(c);
  DropTail();
  return false;
}

bool TcxMaskEditRegExprMode::PressBackspace() {
  if (!Compiled()) return true;
  Synchronize();
  TcxCustomMaskEdit* edit = Edit();
  // If the tail still fits behind the cut, the key passes and the inner edit deletes its own
  // selection. If not, the deletion is posted here so that the tail can be dropped after it, and
  // the key is consumed.
  if (SelLength() > 0) {
    DeleteSelection();
    if (CheckTail()) return true;
    if (edit) edit->PostCharToInner(8);
    DropTail();
    Beep();
    return false;
  }
  if (FHead.empty()) return true;
  // The model gives up the character before the caret, while the inner edit deletes it only when
  // the key passes. A tail that no longer fits can be dropped before that, as it lies behind the
  // caret.
  FRegExpr.Prev();
  FHead.pop_back();
  if (!CheckTail()) DropTail();
  return true;
}

bool TcxMaskEditRegExprMode::PressDelete() {
  if (!Compiled()) return true;
  Synchronize();
  TcxCustomMaskEdit* edit = Edit();
  if (SelLength() > 0) {
    DeleteSelection();
    if (CheckTail()) return true;
    if (edit) edit->PostKeyToInner(VK_DELETE);
    DropTail();
    Beep();
    return false;
  }
  if (FTail.empty()) return true;
  FTail.erase(FTail.begin());
  if (!CheckTail()) {
    // Everything after the caret goes; the key then has nothing left to delete.
    DropTail();
  }
  return true;
}

// Reset replaces taking the steps back one by one. The key passes, so the inner edit moves its own
// caret.
bool TcxMaskEditRegExprMode::PressHome() {
  if (!Compiled()) return true;
  Synchronize();
  FTail = FHead + FTail;
  FHead.clear();
  FRegExpr.Reset();
  return true;
}

bool TcxMaskEditRegExprMode::PressEnd() {
  if (!Compiled()) return true;
  Synchronize();
  TailToHead(static_cast<int32_t>(FTail.size()));
  return true;
}

// The flag forces a new look at the text, since the mouse has moved the caret without the model's
// knowledge. PressEnd then puts the whole text into the head.
void TcxMaskEditRegExprMode::HandleDblClick() {
  if (!Compiled()) return;
  FMouseAction = true;
  PressEnd();
}

bool TcxMaskEditRegExprMode::PressLeft() {
  if (!Compiled()) return true;
  Synchronize();
  int32_t length = SelLength();
  TcxCustomMaskEdit* edit = Edit();
  // Without Shift the inner edit collapses the selection to its start. If the caret stood at its
  // end, the head has to give back the whole selection: with the selection 2 of length 3, the head
  // shrinks from 5 to 2. If the caret stood at the start, the model is already right.
  if (length > 0 && !ShiftHeld()) {
    int32_t start = SelStart();
    if (edit && edit->GetCaretCharIndex() == start + length) HeadToTail(length);
    return true;
  }
  HeadToTail(1);
  return true;
}

bool TcxMaskEditRegExprMode::PressRight() {
  if (!Compiled()) return true;
  Synchronize();
  int32_t length = SelLength();
  TcxCustomMaskEdit* edit = Edit();
  if (length > 0 && !ShiftHeld()) {
    int32_t start = SelStart();
    // The mirror of PressLeft: the selection collapses to its end, so a caret at its start has to
    // travel over the whole length.
    if (edit && edit->GetCaretCharIndex() == start) TailToHead(length);
    return true;
  }
  TailToHead(1);
  return true;
}

// Works on an engine of its own, so the live automaton keeps its place after the head. With
// IgnoreMaskBlank it is enough that no character is refused; otherwise the expression must also be
// complete. For an expression of two digits, "1" passes only in the first case.
bool TcxMaskEditRegExprMode::MatchesWholeText(const String& AText) {
  TcxRegExpr engine;
  engine.SetCaseInsensitive(GetActiveProperties()->CaseInsensitive());
  try {
    engine.Compile(FRegExpr.GetSource());
  } catch (const EcxRegExprError&) {
    return false;
  }
  for (char32_t c : Utf8ToCodePoints(AText))
    if (!engine.Next(c)) return false;
  return GetActiveProperties()->IgnoreMaskBlank() || engine.Accepting();
}

bool TcxMaskEditRegExprMode::IsTextValid(const String& AText) {
  // Empty text is valid here whatever the expression demands.
  if (AText.empty()) return true;
  if (!Compiled()) return false;
  return MatchesWholeText(AText);
}

String TcxMaskEditRegExprMode::GetFormattedText(const String& AText) {
  if (!Compiled()) return AText;
  FRegExpr.Reset();
  String text = FRegExpr.NextText(AText);
  // The automaton no longer stands after the head: the next key re-synchronises.
  FRegExpr.Reset();
  FHead.clear();
  FTail.clear();
  FMouseAction = true;
  return text;
}

void TcxMaskEditRegExprMode::TextAssigned(const String& AText) {
  if (!Compiled()) return;
  FSelection.clear();
  // During an insertion the caret position is known: 3 characters inserted at 2 put the automaton
  // after 5. The length is reset at once, so a further assignment takes the ordinary route below.
  if (FClipboardTextLength > 0) {
    int32_t count = FPasteStart + FClipboardTextLength;
    FClipboardTextLength = 0;
    FHead.clear();
    FTail = Utf8ToCodePoints(AText);
    FRegExpr.Reset();
    TailToHead(count);
    return;
  }
  FHead.clear();
  FTail = Utf8ToCodePoints(AText);
  FRegExpr.Reset();
  // Where the caret stands in the new text is the inner edit's business: look at it on the next key.
  FMouseAction = true;
}

void TcxMaskEditRegExprMode::UpdateEditValue() {
  TcxMaskEditCustomMode::UpdateEditValue();
  if (!Compiled()) return;
  String text = EditText();
  // The caret goes to the end and the head takes the whole text, so model and editor agree and the
  // flag can be cleared.
  SetSelection(Utf8Length(text), 0);
  FRegExpr.Reset();
  FHead = Utf8ToCodePoints(text);
  FRegExpr.NextText(text);
  FTail.clear();
  FMouseAction = false;
}

// ---- TcxMaskEditRegExprExMode -----------------------------------------------------------------------------------

TcxMaskEditRegExprExMode::TcxMaskEditRegExprExMode(TcxCustomMaskEdit* AEdit, TcxCustomMaskEditProperties* AProperties)
    : TcxMaskEditRegExprMode(AEdit, AProperties) {
  // The engine reports the literals it adds or takes back through these two events, and the code
  // below reads them from FInserted and FRemoved. Clear empties both, so it has to run before a
  // step whose report is wanted and after the report has been read; otherwise literals of an
  // earlier step would be counted again.
  FRegExpr.OnAutoInsert = Event<char32_t>(this, &TcxMaskEditRegExprExMode::AutoInsert);
  FRegExpr.OnAutoRemove = Event<>(this, &TcxMaskEditRegExprExMode::AutoRemove);
  FRegExpr.SetUpdatesEnabled(true);
}

void TcxMaskEditRegExprExMode::CompileMask(const String& AMask) {
  // Cleared first, so that FInserted afterwards holds only what compiling reported: the literals
  // the expression starts with.
  Clear();
  TcxMaskEditRegExprMode::CompileMask(AMask);
  FBlankLiterals = Utf8FromCodePoints(FInserted);
  if (!HasEdit()) FNeedUpdateEditValue = true;
}

void TcxMaskEditRegExprExMode::ApplyPendingEditValue() {
  if (!FNeedUpdateEditValue) return;
  FNeedUpdateEditValue = false;
  if (TcxCustomMaskEdit* edit = Edit()) edit->SetEditValue(Variant(FBlankLiterals));
}

// Switching the insertion off and on makes the engine report the literals due at its present
// position. The result is a copy, because FInserted is cleared again before returning.
std::u32string TcxMaskEditRegExprExMode::ToggleInsertion() {
  Clear();
  FRegExpr.SetUpdateOn(false);
  FRegExpr.SetUpdateOn(true);
  std::u32string inserted = FInserted;
  Clear();
  return inserted;
}

// Compiles the source on a separate engine to learn the literals the expression starts with,
// leaving the live automaton where it is. The insertion is switched on before compiling, so those
// literals are reported. An expression that does not compile gives an empty string.
String TcxMaskEditRegExprExMode::GetBlankText() {
  if (!Compiled()) return String();
  TcxRegExpr engine;
  String literals;
  engine.OnAutoInsert = [&literals](char32_t c) { literals += Utf8FromCodePoint(c); };
  engine.SetCaseInsensitive(GetActiveProperties()->CaseInsensitive());
  engine.SetUpdateOn(true);
  try {
    engine.Compile(FRegExpr.GetSource());
  } catch (const EcxRegExprError&) {
    return String();
  }
  return literals;
}

int32_t TcxMaskEditRegExprExMode::LeadingLength() { return Utf8Length(GetBlankText()); }

String TcxMaskEditRegExprExMode::GetFormattedText(const String& AText) {
  if (!Compiled()) return AText;
  // The insertion is off while the text is fed, since the text already carries its literals and
  // they would otherwise come twice. Switching it on at the end adds those that follow: with two
  // digits, a colon and two digits, "12" becomes "12:".
  FRegExpr.SetUpdateOn(false);
  FRegExpr.Reset();
  String text = FRegExpr.NextText(AText);
  Clear();
  FRegExpr.SetUpdateOn(true);
  text += Utf8FromCodePoints(FInserted);
  Clear();
  FRegExpr.Reset();
  FHead.clear();
  FTail.clear();
  FMouseAction = true;
  return text;
}

// A text of just the leading literals counts as not filled in and is valid. An empty text has no
// exemption of its own: it passes only if there are no leading literals or if the expression
// accepts it.
bool TcxMaskEditRegExprExMode::IsTextValid(const String& AText) {
  if (!Compiled()) return false;
  if (AText == GetBlankText()) return true;
  return MatchesWholeText(AText);
}

void TcxMaskEditRegExprExMode::TextAssigned(const String& AText) {
  if (!Compiled()) return;
  FSelection.clear();
  FRegExpr.SetUpdateOn(false);
  FRegExpr.Reset();
  FRegExpr.NextText(AText);
  Clear();
  FRegExpr.SetUpdateOn(true);
  // Without an editor the model simply stays at the end of the text. With one, Synchronize places
  // it at the inner edit's caret straight away.
  FHead = Utf8ToCodePoints(AText) + FInserted;
  FTail.clear();
  Clear();
  FMouseAction = true;
  if (HasEdit()) Synchronize();
}

// Forward steps carry the literals the engine inserts after a character; a step that passes the
// selection start is taken back, so the caret never stands inside a run of literals.
void TcxMaskEditRegExprExMode::Synchronize() {
  TcxCustomMaskEdit* edit = Edit();
  if (!edit || !Compiled()) return;
  String text = EditText();
  if (!(FMouseAction || (FHead.empty() && FTail.empty() && !text.empty()))) return;
  FMouseAction = false;
  int32_t start = SelStart(), length = SelLength();
  FHead.clear();
  FTail = Utf8ToCodePoints(text);
  FSelection.clear();
  FRegExpr.Reset();
  // If the text begins with the leading literals, they enter the head in one piece, because the
  // engine has already inserted them. If not, the engine returns to its start and the text is fed
  // from its first character.
  std::u32string leading = ToggleInsertion();
  if (FTail.compare(0, leading.size(), leading) == 0) {
    FHead = leading;
    FTail.erase(0, leading.size());
  } else {
    FRegExpr.Reset();
  }
  // Moves one character and the literals the engine adds after it, but only as far as they really
  // stand in the text. It returns false at the end of the tail or on a refused character, and that
  // ends the loops below.
  auto stepForward = [&]() -> bool {
    if (FTail.empty()) return false;
    Clear();
    char32_t c = FTail.front();
    if (!FRegExpr.Next(c)) {
      Clear();
      return false;
    }
    FHead.push_back(FTail.front());
    FTail.erase(FTail.begin());
    std::u32string inserted = FInserted;
    Clear();
    size_t carried = 0;
    while (carried < inserted.size() && !FTail.empty() && FTail.front() == inserted[carried]) {
      FHead.push_back(FTail.front());
      FTail.erase(FTail.begin());
      ++carried;
    }
    return true;
  };
  while (static_cast<int32_t>(FHead.size()) < start) {
    size_t before = FHead.size();
    if (!stepForward()) break;
    // Take "12:30" with the caret at 2 and no leading literals: "1" brings the head to 1, then "2"
    // carries the colon along and brings it to 3. That passes 2, so the step is undone and the
    // caret goes to 1.
    if (static_cast<int32_t>(FHead.size()) > start && static_cast<int32_t>(before) >= static_cast<int32_t>(leading.size())) {
      // Overshot into a run of literals: step back over the character and its literals.
      Clear();
      FRegExpr.Prev();
      std::u32string back = FHead.substr(before);
      FHead.erase(before);
      FTail.insert(0, back);
      Clear();
      break;
    }
  }
  int32_t head = static_cast<int32_t>(FHead.size());
  // With a selection the steps go on to its end, and its borders move to positions where the
  // automaton can stand. In "12:30" the selection 0 with length 2 becomes 0 with length 3, taking
  // in the colon.
  if (length > 0) {
    int32_t selectionStart = std::min(start, head);
    while (static_cast<int32_t>(FHead.size()) < start + length)
      if (!stepForward()) break;
    SetSelection(selectionStart, static_cast<int32_t>(FHead.size()) - selectionStart);
    // The automaton stands at the selection's end: the caret goes there too.
  } else if (head != start) {
    SetSelection(head, 0);
  }
}

// Takes the leading literals out of the selection, or moves a caret standing before or among them
// behind them. With 2 such literals the selection 0 with length 5 becomes 2 with length 3. A
// selection that lay wholly inside them ends with length 0, which the deleting keys answer with a
// beep.
void TcxMaskEditRegExprExMode::SkipLeadingLiterals() {
  int32_t leading = LeadingLength();
  if (leading == 0) return;
  int32_t start = SelStart(), length = SelLength();
  if (start >= leading) return;
  int32_t end = std::max(start + length, leading);
  FMouseAction = true;
  SetSelection(leading, end - leading);
  Synchronize();
}

void TcxMaskEditRegExprExMode::PostText(const std::u32string& AText) {
  TcxCustomMaskEdit* edit = Edit();
  if (!edit) return;
  for (char32_t c : AText) edit->PostCharToInner(c);
}

// Writes behind the last character and then restores the selection, so the user's caret does not
// move.
void TcxMaskEditRegExprExMode::AppendLiterals(const std::u32string& ALiterals) {
  if (ALiterals.empty()) return;
  int32_t start = SelStart(), length = SelLength();
  SetSelection(Utf8Length(EditText()), 0);
  PostText(ALiterals);
  SetSelection(start, length);
}

// Settles what follows the caret once the head has changed. The tail is tried with the insertion
// off, as it carries its own literals. If it fits, literals still due at its end are added to the
// model and to the editor; if not, it is dropped from both. The automaton ends after the head
// again.
void TcxMaskEditRegExprExMode::FeedTail() {
  FRegExpr.SetUpdateOn(false);
  int32_t fed = 0;
  bool fits = true;
  for (char32_t c : FTail) {
    char32_t d = c;
    if (!FRegExpr.Next(d)) {
      fits = false;
      break;
    }
    ++fed;
  }
  if (fits) {
    Clear();
    FRegExpr.SetUpdateOn(true);
    std::u32string literals = FInserted;
    Clear();
    FTail += literals;
    AppendLiterals(literals);
    // With the updates disabled, one step back undoes one character, so each added literal needs
    // its own. A tail "30" with one literal added takes three steps.
    FRegExpr.SetUpdatesEnabled(false);
    for (size_t i = 0; i < static_cast<size_t>(fed) + literals.size(); ++i) FRegExpr.Prev();
  } else {
    for (int32_t i = 0; i < fed; ++i) FRegExpr.Prev();
    DropTail();
  }
  // Back at the head's end, whose literals are already in the head: switching on inserts nothing more.
  Clear();
  FRegExpr.SetUpdateOn(true);
  Clear();
}

void TcxMaskEditRegExprExMode::RefillOrDropTail() { FeedTail(); }

// With a compiled expression the result is always false: character and literals are posted to the
// inner edit from here, in step with the model. A caret before the leading literals is first moved
// behind them.
bool TcxMaskEditRegExprExMode::PressSymbol(char32_t& AChar) {
  char32_t typed = AChar;
  AChar = 0;  // the mode shows what is to appear itself
  if (!Compiled()) {
    AChar = typed;
    return true;
  }
  Synchronize();
  SkipLeadingLiterals();
  Clear();
  TcxCustomMaskEdit* edit = Edit();
  // Only a selection this key cuts may come back on refusal; one left from an earlier deletion would
  // put text into the model that the editor no longer shows.
  FSelection.clear();
  bool hadSelection = SelLength() > 0;
  if (hadSelection) {
    // The insertion is off during the cut, because DeleteSelection takes back one step for each
    // character, literals included.
    FRegExpr.SetUpdateOn(false);
    DeleteSelection();
    ToggleInsertionAfterCut();
  }
  Clear();
  char32_t c = typed;
  if (!FRegExpr.Next(c)) {
    Clear();
    // The selection goes back with the insertion off as well, since it still contains its own
    // literals.
    FRegExpr.SetUpdateOn(false);
    RestoreSelection();
    FRegExpr.SetUpdateOn(true);
    Clear();
    Beep();
    return false;
  }
  // Typing "2" after "1" where a colon must follow makes the head "12:" and posts both characters.
  // If there was a selection, the first posted character replaces it in the inner edit.
  std::u32string literals = FInserted;
  Clear();
  FHead.push_back(c);
  FHead += literals;
  if (edit) {
    edit->PostCharToInner(c);
    PostText(literals);
  }
  FeedTail();
  return false;
}

// Switches the insertion on again after a cut. If the engine then inserts literals, neither the
// head nor the editor has them, so the engine steps back with the updates disabled before the
// insertion is switched on once more.
bool TcxMaskEditRegExprExMode::ToggleInsertionAfterCut() {
  Clear();
  FRegExpr.SetUpdateOn(true);
  bool inserted = !FInserted.empty();
  Clear();
  if (inserted) {
    FRegExpr.SetUpdatesEnabled(false);
    FRegExpr.Prev();
    FRegExpr.SetUpdateOn(true);
    Clear();
  }
  return inserted;
}

bool TcxMaskEditRegExprExMode::PressBackspace() {
  if (!Compiled()) return true;
  Synchronize();
  Clear();
  TcxCustomMaskEdit* edit = Edit();
  if (SelLength() > 0) {
    SkipLeadingLiterals();
    if (SelLength() == 0) {
      Beep();
      return false;
    }
    // The whole cut happens in the model first. A single posted backspace is then enough, as it
    // deletes the inner edit's entire selection.
    FRegExpr.SetUpdateOn(false);
    DeleteSelection();
    ToggleInsertionAfterCut();
    if (edit) edit->PostCharToInner(8);
    FeedTail();
    return false;
  }
  // The literals the expression starts with cannot be deleted.
  int32_t leading = LeadingLength();
  if (static_cast<int32_t>(FHead.size()) <= leading) {
    Beep();
    return false;
  }
  Clear();
  // One step back removes the last character and the literals behind it. For "12:" FRemoved is 1,
  // so count is 2, the head becomes "1" and two backspaces are posted. The limit to the head's
  // size keeps the erase within the string.
  FRegExpr.Prev();
  int32_t count = std::min<int32_t>(FRemoved + 1, static_cast<int32_t>(FHead.size()));
  Clear();
  FHead.erase(FHead.size() - static_cast<size_t>(count));
  if (edit)
    for (int32_t i = 0; i < count; ++i) edit->PostCharToInner(8);
  FeedTail();
  return false;
}

bool TcxMaskEditRegExprExMode::PressDelete() {
  if (!Compiled()) return true;
  Synchronize();
  Clear();
  TcxCustomMaskEdit* edit = Edit();
  int32_t leading = LeadingLength();
  if (SelLength() > 0) {
    SkipLeadingLiterals();
    if (SelLength() == 0) {
      Beep();
      return false;
    }
    FRegExpr.SetUpdateOn(false);
    DeleteSelection();
    ToggleInsertionAfterCut();
    if (edit) edit->PostKeyToInner(VK_DELETE);
    FeedTail();
    return false;
  }
  if (SelStart() < leading) {
    // The literals the expression starts with cannot be deleted.
    Beep();
    return false;
  }
  if (FTail.empty()) return false;
  Clear();
  char32_t c = FTail.front();
  int32_t count = 1;
  // A trial step shows how many literals belong to the next character, and is then taken back.
  // With head "1" and tail "2:30", "2" brings the colon with it, so two characters go and "30" is
  // left for FeedTail to test. A refused character counts alone.
  if (FRegExpr.Next(c)) {
    count += static_cast<int32_t>(FInserted.size());
    Clear();
    FRegExpr.Prev();
  }
  Clear();
  count = std::min<int32_t>(count, static_cast<int32_t>(FTail.size()));
  FTail.erase(0, static_cast<size_t>(count));
  if (edit)
    for (int32_t i = 0; i < count; ++i) edit->PostKeyToInner(VK_DELETE);
  FeedTail();
  return false;
}

// The caret may stand before the leading literals here; SkipLeadingLiterals moves it behind them
// when a character is typed.
bool TcxMaskEditRegExprExMode::PressHome() { return TcxMaskEditRegExprMode::PressHome(); }

bool TcxMaskEditRegExprExMode::PressEnd() {
  if (!Compiled()) return true;
  Synchronize();
  // The tail contains its literals already, so it is fed with the insertion off, and only what is
  // due after the last character is then asked for.
  FRegExpr.SetUpdateOn(false);
  TailToHead(static_cast<int32_t>(FTail.size()));
  Clear();
  FRegExpr.SetUpdateOn(true);
  std::u32string literals = FInserted;
  Clear();
  // Literals the text still lacks at its end are shown, so that text and automaton agree.
  FHead += literals;
  AppendLiterals(literals);
  return true;
}

void TcxMaskEditRegExprExMode::HandleDblClick() {
  if (!Compiled()) return;
  FMouseAction = true;
  PressEnd();
}

bool TcxMaskEditRegExprExMode::PressLeft() {
  if (!Compiled()) return true;
  Synchronize();
  Clear();
  TcxCustomMaskEdit* edit = Edit();
  int32_t length = SelLength();
  if (length > 0 && !ShiftHeld()) {
    if (edit && edit->GetCaretCharIndex() == SelStart() + length) {
      // The base method takes one step back for each character, which matches the engine only
      // while the insertion is off.
      FRegExpr.SetUpdateOn(false);
      TcxMaskEditRegExprMode::PressLeft();
      ToggleInsertionAfterCut();
    }
    return true;
  }
  if (FHead.empty()) return true;
  int32_t caret = static_cast<int32_t>(FHead.size());
  Clear();
  // The caret passes a character together with its literals. In "12:" from 3, one literal is
  // reported, so one extra key is posted. The key itself passes as well, and the caret arrives at
  // 1, where the head "1" ends.
  FRegExpr.Prev();
  int32_t count = FRemoved;
  Clear();
  FTail.insert(FTail.begin(), FHead.back());
  FHead.pop_back();
  if (FRegExpr.IsStart() && count + 1 >= caret) count = static_cast<int32_t>(FHead.size());
  for (int32_t i = 0; i < count && !FHead.empty(); ++i) {
    FTail.insert(FTail.begin(), FHead.back());
    FHead.pop_back();
    if (edit) edit->PostKeyToInner(VK_LEFT);
  }
  return true;
}

bool TcxMaskEditRegExprExMode::PressRight() {
  if (!Compiled()) return true;
  Synchronize();
  Clear();
  TcxCustomMaskEdit* edit = Edit();
  int32_t length = SelLength();
  if (length > 0 && !ShiftHeld()) {
    if (edit && edit->GetCaretCharIndex() == SelStart()) {
      FRegExpr.SetUpdateOn(false);
      TcxMaskEditRegExprMode::PressRight();
      Clear();
      FRegExpr.SetUpdateOn(true);
      Clear();
    }
    return true;
  }
  if (FTail.empty()) return true;
  char32_t c = FTail.front();
  FRegExpr.Next(c);
  FHead.push_back(FTail.front());
  FTail.erase(FTail.begin());
  std::u32string inserted = FInserted;
  Clear();
  // One further key for each literal behind the character: with head "1" and tail "2:30" the head
  // becomes "12:", one key is posted and the passing key makes the second move, from 1 to 3.
  for (size_t i = 0; i < inserted.size() && !FTail.empty(); ++i) {
    FHead.push_back(FTail.front());
    FTail.erase(FTail.begin());
    if (edit) edit->PostKeyToInner(VK_RIGHT);
  }
  return true;
}

// ---- TcxCustomMaskEditProperties ------------------------------------------------------------------------------

RTL_PUBLISHED(TcxMaskEditProperties) {
  prop("AlwaysShowBlanksAndLiterals", &TcxMaskEditProperties::AlwaysShowBlanksAndLiterals,
       &TcxMaskEditProperties::SetAlwaysShowBlanksAndLiterals)
      .Default(false);
  prop("AssignedValues", &TcxMaskEditProperties::AssignedValues, &TcxMaskEditProperties::SetAssignedValues);
  prop("CaseInsensitive", &TcxMaskEditProperties::CaseInsensitive, &TcxMaskEditProperties::SetCaseInsensitive)
      .Default(true);
  prop("CharCase", &TcxMaskEditProperties::CharCase, &TcxMaskEditProperties::SetCharCase).Default(ecNormal);
  prop("EchoMode", &TcxMaskEditProperties::EchoMode, &TcxMaskEditProperties::SetEchoMode).Default(eemNormal);
  prop("HideSelection", &TcxMaskEditProperties::HideSelection, &TcxMaskEditProperties::SetHideSelection)
      .Default(true);
  prop("IgnoreMaskBlank", &TcxMaskEditProperties::IgnoreMaskBlank, &TcxMaskEditProperties::SetIgnoreMaskBlank)
      .Default(false);
  prop("ImeMode", &TcxMaskEditProperties::ImeMode, &TcxMaskEditProperties::SetImeMode).Default(imDontCare);
  prop("ImeName", &TcxMaskEditProperties::ImeName, &TcxMaskEditProperties::SetImeName);
  prop("LookupItems", &TcxMaskEditProperties::LookupItems, &TcxMaskEditProperties::SetLookupItems);
  prop("LookupItemsSorted", &TcxMaskEditProperties::LookupItemsSorted, &TcxMaskEditProperties::SetLookupItemsSorted)
      .Default(false);
  prop("MaskKind", &TcxMaskEditProperties::MaskKind, &TcxMaskEditProperties::SetMaskKind).Default(emkStandard);
  // SetEditMask tries a mask under the kind in force, so when settings are read back the kind has
  // to come before the mask.
  prop("EditMask", &TcxMaskEditProperties::EditMask, &TcxMaskEditProperties::SetEditMask);
  prop("MaxLength", &TcxMaskEditProperties::MaxLength, &TcxMaskEditProperties::SetMaxLength)
      .NoDefault()
      .Stored(&TcxMaskEditProperties::IsMaxLengthStored);
  prop("OEMConvert", &TcxMaskEditProperties::OEMConvert, &TcxMaskEditProperties::SetOEMConvert).Default(false);
  prop("PasswordChar", &TcxMaskEditProperties::PasswordChar, &TcxMaskEditProperties::SetPasswordChar)
      .Default(char(0));
  prop("ValidateOnEnter", &TcxMaskEditProperties::ValidateOnEnter, &TcxMaskEditProperties::SetValidateOnEnter)
      .Default(true);
  event("OnNewLookupDisplayText", &TcxMaskEditProperties::OnNewLookupDisplayText,
        &TcxMaskEditProperties::OnNewLookupDisplayText);
}

TcxCustomMaskEditProperties::TcxCustomMaskEditProperties(TPersistent* AOwner) : TcxCustomTextEditProperties(AOwner) {}

void TcxCustomMaskEditProperties::AfterConstruction() {
  inherited::AfterConstruction();
  // Agrees with the default published for this property.
  SetValidateOnEnter(true);
}

TcxCustomMaskEditProperties::~TcxCustomMaskEditProperties() {
  if (FDisplayMode) FDisplayMode->Free();
}

// The test for having no mask: an empty string, or one made only of zero bytes, tabs, line feeds,
// form feeds, carriage returns and spaces.
bool TcxCustomMaskEditProperties::IsMaskBlank(const String& AMask) {
  for (unsigned char c : AMask)
    if (c != 0 && c != 9 && c != 10 && c != 12 && c != 13 && c != 32) return false;
  return true;
}

TcxMaskEditModeClass TcxCustomMaskEditProperties::GetModeClass(TcxEditMaskKind AKind) {
  switch (AKind) {
    case emkRegExpr: return TcxMaskEditModeClass::Of<TcxMaskEditRegExprMode>();
    case emkRegExprEx: return TcxMaskEditModeClass::Of<TcxMaskEditRegExprExMode>();
    default: return TcxMaskEditModeClass::Of<TcxMaskEditStandardMode>();
  }
}

// A standard mask left blank falls back on the one the default values provider offers. The result
// can therefore differ from FEditMask, which is why Assign copies the field and not this value.
String TcxCustomMaskEditProperties::GetEditMask() {
  if (FMaskKind == emkStandard && IsMaskBlank(FEditMask))
    if (IcxEditDefaultValuesProvider* provider = DefaultValuesProvider()) return provider->GetDefaultEditMask();
  return FEditMask;
}

void TcxCustomMaskEditProperties::SetEditMask(const String& Value) {
  if (Value == GetEditMask()) {
    // Value may equal the provider's mask and not the stored one. It is then kept as the
    // properties' own, without a notification, since the mask in effect stays the same.
    FEditMask = Value;
    return;
  }
  // A mask that does not compile changes nothing.
  {
    // The probe has no editor and lives only for this test. If CompileMask throws, the probe is
    // still freed and FEditMask has not been touched.
    TcxMaskEditCustomMode* probe = GetModeClass(FMaskKind).Create(nullptr, this);
    ScopeExit free([&] { probe->Free(); });
    probe->CompileMask(Value);
  }
  FEditMask = Value;
  Changed();
}

void TcxCustomMaskEditProperties::SetMaskKind(TcxEditMaskKind Value) {
  if (FMaskKind == Value) return;
  FMaskKind = Value;
  Changed();
}

void TcxCustomMaskEditProperties::SetAlwaysShowBlanksAndLiterals(bool Value) {
  if (FAlwaysShowBlanksAndLiterals == Value) return;
  FAlwaysShowBlanksAndLiterals = Value;
  Changed();
}

// A fixed upper or lower case goes together with ignoring case, so false is not accepted while
// CharCase is not normal. SetCharCase keeps the same rule from its side.
void TcxCustomMaskEditProperties::SetCaseInsensitive(bool Value) {
  if (CharCase() != ecNormal) Value = true;
  FCaseInsensitive = Value;
  Changed();
}

void TcxCustomMaskEditProperties::SetIgnoreMaskBlank(bool Value) {
  if (FIgnoreMaskBlank == Value) return;
  FIgnoreMaskBlank = Value;
  Changed();
}

void TcxCustomMaskEditProperties::SetCharCase(TEditCharCase Value) {
  // Set before the inherited call, so listeners told of the new case already find the matching
  // flag.
  if (Value != ecNormal) FCaseInsensitive = true;
  inherited::SetCharCase(Value);
}

void TcxCustomMaskEditProperties::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxCustomMaskEditProperties*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  // The fields are copied directly, so the mask is not tried under a kind that does not belong to
  // it, and the update bracket holds back notifications until the whole set is consistent.
  BeginUpdate();
  EndOnExit update([&] { EndUpdate(); });
  inherited::Assign(Source);
  FMaskKind = source->FMaskKind;
  FEditMask = source->FEditMask;
  FCaseInsensitive = source->FCaseInsensitive;
  FIgnoreMaskBlank = source->FIgnoreMaskBlank;
  FAlwaysShowBlanksAndLiterals = source->FAlwaysShowBlanksAndLiterals;
  Changed();
}

TClass TcxCustomMaskEditProperties::GetContainerClass() const { return TcxMaskEdit::StaticClass(); }

uint8_t TcxCustomMaskEditProperties::GetDisplayFormatOptions() const {
  if (const_cast<TcxCustomMaskEditProperties*>(this)->IsMasked()) return 0;
  return inherited::GetDisplayFormatOptions();
}

bool TcxCustomMaskEditProperties::IsEditValueValidAsIs(const Variant& AEditValue, bool AEditFocused) {
  if (IsMasked()) return true;
  return inherited::IsEditValueValidAsIs(AEditValue, AEditFocused);
}

bool TcxCustomMaskEditProperties::UsesLookupData() { return !IsMasked() && inherited::UsesLookupData(); }

void TcxCustomMaskEditProperties::TextSettingChanged() {
  // A mask rules out a maximum length, so that is set back to 0. The flag stops the recursion, as
  // SetMaxLength may lead back here; it is cleared only after EndUpdate, so that a notification
  // sent from there is covered too.
  if (IsMasked() && !FTextSettingChanging && MaxLength() != 0) {
    FTextSettingChanging = true;
    BeginUpdate();
    EndOnExit update([&] {
      EndUpdate();
      FTextSettingChanging = false;
    });
    SetMaxLength(0);
  }
  inherited::TextSettingChanged();
}

void TcxCustomMaskEditProperties::FormatChanged() {
  if (FDisplayMode) {
    FDisplayMode->Free();
    FDisplayMode = nullptr;
  }
  inherited::FormatChanged();
}

// Keeps one mode without an editor for converting and checking, and builds it again when the
// kind's class or the mask differs. The result belongs to the properties and lasts until the next
// rebuild or FormatChanged.
TcxMaskEditCustomMode* TcxCustomMaskEditProperties::DisplayMode(const String& AMask) {
  TcxMaskEditModeClass modeClass = GetModeClass(FMaskKind);
  if (!FDisplayMode || FDisplayMode->ClassType() != modeClass.Class || FDisplayMode->Mask() != AMask) {
    if (FDisplayMode) FDisplayMode->Free();
    FDisplayMode = nullptr;
    TcxMaskEditCustomMode* mode = modeClass.Create(nullptr, this);
    // Frees the new mode if the mask does not compile. FDisplayMode is already null by then, so no
    // pointer to the old mode remains.
    ScopeExit free([&] { mode->Free(); });
    mode->CompileMask(AMask);
    free.Dismiss();
    FDisplayMode = mode;
  }
  // Ignoring case is not part of the comparison above, so it is set again at each call.
  if (auto* regExpr = dynamic_cast<TcxMaskEditRegExprMode*>(FDisplayMode)) regExpr->SetCaseInsensitive(FCaseInsensitive);
  return FDisplayMode;
}

void TcxCustomMaskEditProperties::ConvertToDisplayValue(const Variant& AEditValue, Variant& ADisplayValue,
                                                        bool AEditFocused) {
  if (!IsMasked() || (!AEditFocused && HasDataDisplayFormat(false))) {
    inherited::ConvertToDisplayValue(AEditValue, ADisplayValue, AEditFocused);
    return;
  }
  String text = VarIsNull(AEditValue) || VarIsEmpty(AEditValue) ? String() : VarToStr(AEditValue);
  TcxMaskEditCustomMode* mode = DisplayMode(GetEditMask());
  // Blanks and literals appear in full while the editor has the focus, for the expression kinds,
  // and on request; otherwise the blanks are taken out. TcxCustomMaskEdit::DisplayTextFor follows
  // the same rule, and the two must change together.
  if (AEditFocused || FMaskKind != emkStandard || FAlwaysShowBlanksAndLiterals)
    text = mode->GetFormattedText(text);
  else
    text = mode->GetDisplayTextWithoutBlanks(text);
  ADisplayValue = Variant(text);
}

void TcxCustomMaskEditProperties::CheckDisplayValue(Variant& ADisplayValue, String& AErrorText,
                                                    IcxEditValidationSite* AEdit, bool& AError) {
  if (!AError && IsMasked()) {
    TcxMaskEditCustomMode* mode = nullptr;
    if (auto* edit = AEdit ? dynamic_cast<TcxCustomMaskEdit*>(AEdit->GetValidationSender()) : nullptr)
      mode = edit->Mode();
    // The editor's own mode is used only if it was compiled from the mask now in effect. Other
    // validation senders, and an editor whose mode is behind, are checked with the display mode.
    if (!mode || mode->Mask() != GetEditMask()) mode = DisplayMode(GetEditMask());
    if (!mode->IsTextValid(VarToStr(ADisplayValue))) {
      AError = true;
      AErrorText = TranslateString(cxSMaskEditInvalidEditValue);
    }
  }
  inherited::CheckDisplayValue(ADisplayValue, AErrorText, AEdit, AError);
}

// ---- TcxCustomMaskEdit -------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxMaskEdit) {
  prop("AutoSize", &TcxMaskEdit::AutoSize, &TcxMaskEdit::SetAutoSize).Default(true);
  // Published by every text editor a form holds.
  prop("DragKind", &TcxMaskEdit::DragKind, &TcxMaskEdit::SetDragKind).Default(dkDrag);
  prop("ImeMode", &TcxMaskEdit::ImeMode, &TcxMaskEdit::SetImeMode).Default(imDontCare);
  prop("ImeName", &TcxMaskEdit::ImeName, &TcxMaskEdit::SetImeName);
  prop("BeepOnEnter", &TcxMaskEdit::BeepOnEnter, &TcxMaskEdit::SetBeepOnEnter).Default(true);
  prop("Properties", &TcxMaskEdit::Properties, &TcxMaskEdit::SetProperties);
  prop("Style", &TcxMaskEdit::Style, &TcxMaskEdit::SetStyle);
  prop("StyleDisabled", &TcxMaskEdit::StyleDisabled, &TcxMaskEdit::SetStyleDisabled);
  prop("StyleFocused", &TcxMaskEdit::StyleFocused, &TcxMaskEdit::SetStyleFocused);
  prop("StyleHot", &TcxMaskEdit::StyleHot, &TcxMaskEdit::SetStyleHot);
  prop("Text", &TcxMaskEdit::Text, &TcxMaskEdit::SetText).Stored(false);
  event("OnEditing", &TcxMaskEdit::OnEditing, &TcxMaskEdit::OnEditing);
}

TcxCustomMaskEdit::TcxCustomMaskEdit(TComponent* AOwner) : TcxCustomTextEdit(AOwner) {}

void TcxCustomMaskEdit::InitializeEdit() {
  inherited::InitializeEdit();
  RecreateMode(emkStandard);
}

void TcxCustomMaskEdit::BeforeDestruction() {
  // The mode holds a pointer to this editor, so it goes first. The null lets methods called during
  // the rest of the teardown take their branch without a mode.
  if (FMode) {
    FMode->Free();
    FMode = nullptr;
  }
  inherited::BeforeDestruction();
}

// Leaves the new mode without a compiled mask; PropertiesChanged does that right after. Settings
// the mode keeps copies of are handed over here.
void TcxCustomMaskEdit::RecreateMode(TcxEditMaskKind AKind) {
  if (FMode) {
    FMode->Free();
    FMode = nullptr;
  }
  FMode = ActiveProperties()->GetModeClass(AKind).Create(this, ActiveProperties());
  FMode->SetCharCase(ActiveProperties()->CharCase());
  FMode->SetEchoMode(ActiveProperties()->EchoMode());
  if (auto* regExpr = dynamic_cast<TcxMaskEditRegExprMode*>(FMode))
    regExpr->SetCaseInsensitive(ActiveProperties()->CaseInsensitive());
  ActiveProperties()->SetEmptyString(FMode->GetBlankText());
}

String TcxCustomMaskEdit::InnerText() {
  IcxInnerTextEdit* inner = GetInnerTextEdit();
  return inner ? VarToStr(inner->GetEditValue()) : String();
}

void TcxCustomMaskEdit::SetInnerText(const String& AText) {
  IcxInnerTextEdit* inner = GetInnerTextEdit();
  if (!inner || InnerText() == AText) return;
  ++FPostingKeys;
  ScopeExit unlock([&] { --FPostingKeys; });
  inner->SetEditValue(Variant(AText));
}

// The message is sent, not queued: when this returns, the inner edit has already acted, and
// callers count on its new text and caret. While the counter is raised, the key handlers ignore
// what comes back, so a posted key is not fed to the mode a second time. A handler may free the
// editor meanwhile, hence the link before the counter is lowered.
void TcxCustomMaskEdit::PostKeyToInner(uint16_t AKey) {
  TWinControl* inner = InnerControl();
  if (!inner || !inner->HandleAllocated()) return;
  ++FPostingKeys;
  TObjectLink<TcxCustomMaskEdit> alive(this);
  EndOnExit unlock([&] { if (alive) --FPostingKeys; });
  ::SendMessage(inner->Handle(), WM_KEYDOWN, AKey, 0);
}

void TcxCustomMaskEdit::PostCharToInner(char32_t AChar) {
  TWinControl* inner = InnerControl();
  if (!inner || !inner->HandleAllocated()) return;
  ++FPostingKeys;
  TObjectLink<TcxCustomMaskEdit> alive(this);
  EndOnExit unlock([&] { if (alive) --FPostingKeys; });
  ::SendMessage(inner->Handle(), WM_CHAR, static_cast<WPARAM>(AChar), 0);
}

// ---- keys -----------------------------------------------------------------------------------------------------

void TcxCustomMaskEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (IsPostingKeys()) return;
  inherited::KeyDown(Key, Shift);
}

void TcxCustomMaskEdit::KeyPress(char32_t& Key) {
  if (IsPostingKeys()) return;
  inherited::KeyPress(Key);
}

void TcxCustomMaskEdit::KeyUp(uint16_t& Key, TShiftState Shift) {
  if (IsPostingKeys()) return;
  inherited::KeyUp(Key, Shift);
}

// Lets the mode decide first. A mode's false means that it has carried the key out or refused it,
// and the key is cleared; on true the inherited handling and the inner edit go on with it.
void TcxCustomMaskEdit::DoEditKeyDown(uint16_t& Key, TShiftState Shift) {
  if (!FMode || !IsMasked()) {
    inherited::DoEditKeyDown(Key, Shift);
    return;
  }
  TObjectLink<TcxCustomMaskEdit> alive(this);
  if (!CanProcessKeyDown(Key, Shift)) {
    if (!alive) return;
    DoAfterKeyDown(Key, Shift);
    Key = 0;
    return;
  }
  if (!alive) return;
  if (Key == VK_TAB) {
    inherited::DoEditKeyDown(Key, Shift);
    return;
  }
  // Stored before the mode is called, because its movement methods ask the editor for it.
  FShiftHeld = Shift.Contains(ssShift);
  bool pass = true;
  bool ctrl = Shift.Contains(ssCtrl);
  switch (Key) {
    case VK_UP:
    case VK_DOWN:
      // Without a popup window these keys have no use in a single line and are consumed after
      // DoAfterKeyDown.
      if (!HasPopupWindow()) {
        DoAfterKeyDown(Key, Shift);
        Key = 0;
        return;
      }
      break;
    case VK_LEFT:
      if (ctrl) {
        // With Ctrl the arrow works like Home: the inner edit is sent that key and the mode moves
        // its model to match.
        PostKeyToInner(VK_HOME);
        pass = FMode->PressHome();
      } else {
        // Read before PressLeft, which may move the caret: only a key pressed when already at the
        // start is reported on.
        bool atStart = FMode->IsCursorAtMaskStart();
        pass = FMode->PressLeft();
        if (!pass && atStart) DoAfterKeyDown(Key, Shift);
      }
      break;
    case VK_RIGHT:
      if (ctrl) {
        PostKeyToInner(VK_END);
        pass = FMode->PressEnd();
      } else {
        bool atEnd = FMode->IsCursorAtMaskEnd();
        pass = FMode->PressRight();
        if (!pass && atEnd) DoAfterKeyDown(Key, Shift);
      }
      break;
    case VK_DELETE:
      // Shift+Delete without a selection works as backspace. With one, the key goes on to the
      // inherited handling.
      if (FShiftHeld) {
        if (SelLength() == 0) pass = FMode->PressBackspace();
      } else {
        pass = FMode->PressDelete();
      }
      break;
    case VK_HOME: pass = FMode->PressHome(); break;
    case VK_END: pass = FMode->PressEnd(); break;
    default: break;
  }
  if (!alive) return;
  if (!pass) {
    Key = 0;
    return;
  }
  inherited::DoEditKeyDown(Key, Shift);
}

void TcxCustomMaskEdit::DoEditKeyPress(char32_t& Key) {
  if (!FMode || !IsMasked()) {
    inherited::DoEditKeyPress(Key);
    return;
  }
  if (Key == U'\t' || Key == 27) {
    Key = 0;
    return;
  }
  TObjectLink<TcxCustomMaskEdit> alive(this);
  if (!CanProcessKeyPress(Key)) {
    if (alive) Key = 0;
    return;
  }
  if (!alive || Key == U'\r') return;
  // The characters that Ctrl+C, Ctrl+V and Ctrl+X produce are commands and must not reach the mask
  // as input.
  if (Key == 3 || Key == 22 || Key == 24) {
    inherited::DoEditKeyPress(Key);
    return;
  }
  bool pass = Key == 8 ? FMode->PressBackspace() : FMode->PressSymbol(Key);
  if (alive && !pass) Key = 0;
}

// ---- clipboard and selection ------------------------------------------------------------------------------------

void TcxCustomMaskEdit::SetSelText(const String& Value) {
  if (!FMode || !IsMasked()) {
    inherited::SetSelText(Value);
    return;
  }
  TObjectLink<TcxCustomMaskEdit> alive(this);
  // Length and start are set before BeforeTextInsertion, which may use the length to select the
  // stretch to be overwritten, and before the text arrives, when TextAssigned uses both to find
  // the caret. The length returns to 0 at the end, so later assignments are not taken for an
  // insertion.
  FMode->SetClipboardTextLength(Utf8Length(Value));
  FMode->SetPasteStart(SelStart());
  FMode->BeforeTextInsertion();
  inherited::SetSelText(Value);
  if (!alive || !FMode) return;
  FMode->AfterPasting();
  FMode->SetClipboardTextLength(0);
}

void TcxCustomMaskEdit::PasteFromClipboard() {
  if (!FMode || !IsMasked()) {
    inherited::PasteFromClipboard();
    return;
  }
  if (!GetInnerTextEdit() || !Clipboard()->HasFormat(CF_TEXT)) return;
  SetSelText(Clipboard()->AsText());
}

void TcxCustomMaskEdit::CutToClipboard() {
  if (!FMode || !IsMasked()) {
    inherited::CutToClipboard();
    return;
  }
  if (SelLength() == 0) return;
  CopyToClipboard();
  // The standard mode blanks the places itself and returns false. An expression mode may only have
  // cut its model and return true, in which case the inner edit still has to delete.
  if (FMode->PressDelete()) PostKeyToInner(VK_DELETE);
}

void TcxCustomMaskEdit::SetSelStart(int32_t Value) {
  inherited::SetSelStart(Value);
  if (FMode && IsMasked()) FMode->AdjustCursorPosition();
}

void TcxCustomMaskEdit::SetSelLength(int32_t Value) {
  inherited::SetSelLength(Value);
  // In the standard mode a length of 0 before the end of the text turns into a one-character
  // selection again.
  if (FMode && IsMasked()) FMode->AdjustCursorPosition();
}

// ---- mouse ----------------------------------------------------------------------------------------------------------

void TcxCustomMaskEdit::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TObjectLink<TcxCustomMaskEdit> alive(this);
  inherited::MouseDown(Button, Shift, X, Y);
  if (alive && Button == mbLeft && FMode && IsMasked()) FMode->AdjustCursorPosition();
}

void TcxCustomMaskEdit::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TObjectLink<TcxCustomMaskEdit> alive(this);
  inherited::MouseMove(Shift, X, Y);
  if (!alive || !Shift.Contains(ssLeft) || !FMode || !IsMasked()) return;
  // For this one call the mode sees Shift as held, since a drag extends the selection; the former
  // state is put back afterwards.
  bool saved = std::exchange(FShiftHeld, true);
  FMode->AdjustCursorPosition();
  FShiftHeld = saved;
}

void TcxCustomMaskEdit::DblClick() {
  TObjectLink<TcxCustomMaskEdit> alive(this);
  inherited::DblClick();
  if (alive && FMode && IsMasked()) FMode->HandleDblClick();
}

void TcxCustomMaskEdit::DoEnter() {
  TObjectLink<TcxCustomMaskEdit> alive(this);
  inherited::DoEnter();
  // Selecting the whole text on entry leaves an expression mode in the same situation as a double
  // click, so the same call brings its model to the end.
  if (alive && FMode && IsMasked() && ActiveProperties()->AutoSelect()) FMode->HandleDblClick();
}

// ---- text and values ------------------------------------------------------------------------------------------------

String TcxCustomMaskEdit::ReadText() {
  String text = inherited::ReadText();
  if (!FMode || !IsMasked()) return text;
  return FMode->GetDisplayTextWithoutBlanks(text);
}

bool TcxCustomMaskEdit::WriteText(const String& AText) {
  if (!FMode || !IsMasked()) return inherited::WriteText(AText);
  ApplyEditValue(Variant(AText));
  return true;
}

String TcxCustomMaskEdit::GetEditText() {
  const Variant value = EditValue();
  return VarIsNull(value) || VarIsEmpty(value) ? String() : VarToStr(value);
}

void TcxCustomMaskEdit::PutEditText(const String& AText) {
  Variant value(AText);
  // Without the focus, a standard mask formats the text first and then takes the blanks out, so a
  // value set by code gets the same shape as a typed one.
  if (FMode && IsMasked() && !IsEditFocused() && FMode->GetMaskKind() == emkStandard)
    DisplayToEditValue(Variant(FMode->GetFormattedText(AText)), value);
  SetEditValue(value);
}

// Needs a mode and does not test for one; ApplyDisplayValue has done so before calling.
String TcxCustomMaskEdit::DisplayTextFor(const String& AText) {
  if (IsEditFocused() || FMode->GetMaskKind() != emkStandard || ActiveProperties()->AlwaysShowBlanksAndLiterals())
    return FMode->GetFormattedText(AText);
  return FMode->GetDisplayTextWithoutBlanks(AText);
}

void TcxCustomMaskEdit::ApplyDisplayValue(const Variant& ADisplayValue) {
  if (!FMode || !IsMasked() || IsLoadingComponent(this)) {
    inherited::ApplyDisplayValue(ADisplayValue);
    return;
  }
  String text = DisplayTextFor(VarToStr(ADisplayValue));
  TObjectLink<TcxCustomMaskEdit> alive(this);
  inherited::ApplyDisplayValue(Variant(text));
  // Told only after the inner edit has the text, because the mode may read text and caret back
  // from it.
  if (alive && FMode) FMode->TextAssigned(text);
}

void TcxCustomMaskEdit::SetInnerEditDisplayValue(const Variant& Value) {
  ++FPostingKeys;
  ScopeExit unlock([&] { --FPostingKeys; });
  inherited::SetInnerEditDisplayValue(Value);
}

void TcxCustomMaskEdit::DisplayToEditValue(const Variant& ADisplayValue, Variant& AEditValue) {
  if (!FMode || !IsMasked()) {
    inherited::DisplayToEditValue(ADisplayValue, AEditValue);
    return;
  }
  AEditValue = Variant(FMode->GetDisplayTextWithoutBlanks(VarToStr(ADisplayValue)));
}

void TcxCustomMaskEdit::RefreshDisplayFromEditValue() {
  TObjectLink<TcxCustomMaskEdit> alive(this);
  inherited::RefreshDisplayFromEditValue();
  if (alive && FMode && IsMasked()) FMode->TextAssigned(InnerText());
}

void TcxCustomMaskEdit::InnerEditChanged(TObject* Sender) {
  // Updated before the inherited call, so that change handlers already find the new text.
  if (FMode && IsMasked()) FMaskedText = FMode->GetDisplayTextWithoutBlanks(InnerText());
  inherited::InnerEditChanged(Sender);
}

void TcxCustomMaskEdit::Loaded() {
  // Comes first because ApplyDisplayValue passes text through unformatted while the component is
  // loading. The text read from the form is then put through the mask.
  inherited::Loaded();
  ApplyLoadedText();
}

void TcxCustomMaskEdit::ApplyLoadedText() {
  if (!FMode || !IsMasked()) return;
  String text = InnerText();
  if (!text.empty()) ApplyDisplayValue(Variant(text));
}

// The regional separators are resolved when a mask compiles: a format change compiles it again.
void TcxCustomMaskEdit::FormatChanged() {
  if (FMode) {
    TcxCustomMaskEditProperties* properties = ActiveProperties();
    FMode->CompileMask(properties->GetEditMask());
    properties->SetEmptyString(FMode->GetBlankText());
  }
  inherited::FormatChanged();
}

// Brings the mode in line with the properties: first the kind, then the mask, then the character
// case. A call that arrives while this one is running gets only the inherited part.
void TcxCustomMaskEdit::PropertiesChanged(TObject* Sender) {
  if (!DataBinding() || IsEditDestroying() || !FMode || FPropertiesChanging) {
    inherited::PropertiesChanged(Sender);
    return;
  }
  TcxCustomMaskEditProperties* properties = ActiveProperties();
  TObjectLink<TcxCustomMaskEdit> alive(this);
  bool kindChanged = false, maskChanged = false, caseChanged = false;
  {
    FPropertiesChanging = true;
    ScopeExit changing([&] {
      if (alive) FPropertiesChanging = false;
    });
    {
      // The steps below write to the properties themselves; the lock keeps that from notifying
      // again. It is released before the inherited call.
      properties->LockChanged(true);
      ScopeExit unlock([&] { properties->LockChanged(false); });
      String mask = properties->GetEditMask();
      bool cleared = false;
      if (FMode->GetMaskKind() != properties->MaskKind()) {
        bool standardBefore = FMode->GetMaskKind() == emkStandard;
        // Going from standard "00/00" to an expression kind with the mask untouched leaves no
        // mask. If "\d+" was set along with the kind, it differs from the old mode's mask and is
        // kept: the property is blanked for the moment, the new mode starts empty, and the next
        // block compiles "\d+" and stores it back. Between the two expression kinds the mask
        // stays.
        if (standardBefore != (properties->MaskKind() == emkStandard)) {
          // A mask of one family means nothing to the other; only a mask set together with the kind stays.
          if (mask == FMode->Mask()) mask = String();
          properties->StoreEditMask(String());
          cleared = true;
        }
        RecreateMode(properties->MaskKind());
        String effective = properties->GetEditMask();
        FMode->CompileMask(effective);
        if (!TcxCustomMaskEditProperties::IsMaskBlank(effective)) FMode->UpdateEditValue();
        kindChanged = true;
      }
      if (mask != FMode->Mask()) {
        properties->SetMaxLength(0);
        FMode->CompileMask(mask);
        if (cleared) properties->StoreEditMask(mask);
        if (!TcxCustomMaskEditProperties::IsMaskBlank(mask)) {
          FMode->UpdateEditValue();
        } else if (FMode->GetMaskKind() == emkStandard && SelLength() == 1) {
          if (IcxInnerTextEdit* inner = GetInnerTextEdit()) inner->SetSelLength(0);
        }
        properties->SetEmptyString(FMode->GetBlankText());
        maskChanged = true;
      }
      // The mode's copy holds the former case, so it may be overwritten only after this
      // comparison.
      if (properties->CharCase() != FMode->CharCase()) {
        if (properties->CharCase() == ecNormal) {
          if (IcxInnerTextEdit* inner = GetInnerTextEdit()) inner->SetCharCase(ecNormal);
          if (IsMasked()) FMode->UpdateEditValue();
        }
        caseChanged = true;
      }
      FMode->SetCharCase(properties->CharCase());
      FMode->SetEchoMode(properties->EchoMode());
      if ((!InnerEdit() || !VarIsNull(EditValue())) && IsMasked()) FMode->ApplyPendingEditValue();
      if (auto* regExpr = dynamic_cast<TcxMaskEditRegExprMode*>(FMode))
        regExpr->SetCaseInsensitive(properties->CaseInsensitive());
    }
    inherited::PropertiesChanged(Sender);
  }
  if (!alive) return;
  if ((kindChanged || maskChanged || caseChanged) && FMode && IsMasked())
    FMaskedText = FMode->GetDisplayTextWithoutBlanks(InnerText());
}

namespace {
void StartMaskEdit() {
  GetRegisteredEditProperties()->Register(TcxMaskEditProperties::StaticClass(), cxSEditRepositoryMaskItem);
  RegisterClasses({TcxMaskEdit::StaticClass()});
}
void FinishMaskEdit() { UnRegisterClasses({TcxMaskEdit::StaticClass()}); }
}  // namespace

// Lists the text editor's unit as the one this unit builds on.
constinit const TUnit cxMaskEditUnit{"cxMaskEdit", {&cxTextEditUnit}, &StartMaskEdit, &FinishMaskEdit};

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(EcxMaskEditError)
RTL_DEFINE_CLASS(TcxMaskEditCustomMode)
RTL_DEFINE_CLASS(TcxMaskEditStandardMode)
RTL_DEFINE_CLASS(TcxMaskEditRegExprMode)
RTL_DEFINE_CLASS(TcxMaskEditRegExprExMode)
RTL_DEFINE_CLASS(TcxCustomMaskEditProperties)
RTL_DEFINE_CLASS(TcxMaskEditProperties)
RTL_DEFINE_CLASS(TcxCustomMaskEdit)
RTL_DEFINE_CLASS(TcxMaskEdit)

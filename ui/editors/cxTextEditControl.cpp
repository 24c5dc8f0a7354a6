// The text editor control: text, display value and edit value in step, the insertion routine that pasted
// and programmatic text passes through, clipboard, keys, and the switch between the live inner edit and the
// painted text. Also the parts of the settings and the view that ask the editor.

#include <algorithm>
#include <utility>

#include "forms/Clipbrd.h"
#include "rtl/ClassRegistry.h"
#include "rtl/DateTime.h"
#include "rtl/EndOnExit.h"
#include "rtl/ObjLinks.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "rtl/Utf8.h"
#include "ui/editors/cxEditConsts.h"
#include "ui/editors/cxTextEdit.h"
#include "winapi/WinCtrls.h"

namespace {

// The first ACount characters of AText.
String TextEditLeft(const String& AText, int32_t ACount) {
  // ACount is in characters and the result is cut in bytes, so Utf8ByteOffset translates first: 2
  // characters of a Cyrillic word are 4 bytes. A negative count gives an empty text.
  return AText.substr(0, Utf8ByteOffset(AText, std::max(ACount, 0)));
}

// AText from character AStart on.
String TextEditFrom(const String& AText, int32_t AStart) {
  // AStart is a character position too, raised to 0 when negative. An offset at or past the last
  // byte yields an empty string, so callers may pass selection start plus length without checking
  // it against the text.
  size_t offset = Utf8ByteOffset(AText, std::max(AStart, 0));
  return offset >= AText.size() ? String() : AText.substr(offset);
}

}  // namespace

// ---- the parts of the settings and the view that ask the editor ---------------------------------------------

TClass TcxCustomTextEditProperties::GetContainerClass() const { return TcxTextEdit::StaticClass(); }

// Bounds are compared on the edit value, not on the text: the editor, when there is one, converts
// the display value first. Without an editor the display value itself is tested.
void TcxCustomTextEditProperties::ValidateValueBounds(Variant& ADisplayValue, String& AErrorText, bool& AError,
                                                      TcxCustomEdit* AEdit) {
  Variant value = ADisplayValue;
  if (AEdit) AEdit->DisplayToEditValue(ADisplayValue, value);
  // A value that is neither a number nor a date has nothing to compare, so it passes here without
  // an error. Dates go on and are compared through their numeric form.
  if (!VarIsNumeric(value) && VarType(value) != varDate) return;
  double v = value.AsDouble();
  // Each bound counts only when it is set, and both are inclusive: with 1 and 10 set, 10 passes
  // and 10.5 is an error. AError is only ever raised here, so an error already reported by the
  // caller stays.
  if ((HasValueBound(0) && v < MinValue()) || (HasValueBound(1) && v > MaxValue())) {
    AError = true;
    AErrorText = GetOutOfBoundsErrorText();
  }
}

// Runs the bounds check ahead of the inherited check, which receives whatever error state and text
// the bounds left behind. AEdit may be null; the value is then checked without conversion by an
// editor.
void TcxCustomTextEditProperties::CheckDisplayValue(Variant& ADisplayValue, String& AErrorText,
                                                    IcxEditValidationSite* AEdit, bool& AError) {
  if (SupportsValueBounds() && HasValueBounds()) {
    TcxCustomEdit* edit = AEdit ? dynamic_cast<TcxCustomEdit*>(AEdit->GetValidationSender()) : nullptr;
    ValidateValueBounds(ADisplayValue, AErrorText, AError, edit);
  }
  inherited::CheckDisplayValue(ADisplayValue, AErrorText, AEdit, AError);
}

// Picks the format for the text while it is edited. The first source that applies wins: the
// assigned edit format, a data format that has no pattern, the provider's default edit format,
// then the display format, assigned or default. The outputs are reset first, so callers need not
// initialise them.
void TcxCustomTextEditProperties::ResolveEditFormat(bool& AIsCurrency, bool& AFormatFromData, String& AFormat,
                                                    TcxCustomEdit* AEdit) {
  AIsCurrency = false;
  AFormatFromData = false;
  AFormat.clear();
  if (AssignedValues()->EditFormat()) {
    AFormat = FEditFormat;
    return;
  }
  IcxEditDefaultValuesProvider* provider = DefaultValuesProvider();
  // A provider that formats without a pattern has no format string to hand over, so only the flag
  // is set and AFormat stays empty. An in-place editor skips this and goes on to the pattern-based
  // sources below.
  if ((!AEdit || !AEdit->IsInplace()) && provider && provider->HasDisplayFormatWithoutPattern()) {
    AFormatFromData = true;
    return;
  }
  if (provider) {
    String format = provider->GetDefaultEditFormat();
    if (!format.empty()) {
      AFormat = format;
      return;
    }
  }
  if (AssignedValues()->DisplayFormat()) {
    AFormat = DisplayFormat();
  } else if (provider) {
    AFormat = provider->GetDefaultDisplayFormat();
    // The currency flag is the last resort: the provider has no default display format, and the
    // options do not contain cxEditDisplayFormatWhileEditing.
    if (AFormat.empty() && !(GetDisplayFormatOptions() & cxEditDisplayFormatWhileEditing))
      AIsCurrency = provider->IsCurrencyData();
  }
  // A format taken from the display side is dropped again unless the settings ask for it during
  // editing. The two returns above for edit formats bypass this line, so an edit format is kept
  // either way.
  if (!FUseDisplayFormatWhenEditing) AFormat.clear();
}

bool TcxCustomTextEditViewData::IsInnerEditUsed() { return Edit && Edit->NeedsInnerEdit(); }

// With an editor attached its real focus decides; without one, as when only a cell is painted, the
// stored Focused field is used.
bool TcxCustomTextEditViewData::IsFocusedForText() { return Edit ? Edit->IsEditFocused() : Focused; }

bool TcxCustomTextEditViewData::IsPopupWindowOpen() { return Edit && Edit->HasPopupWindow(); }

// ---- TcxCustomTextEdit: life ----------------------------------------------------------------------------------

TcxCustomTextEdit::TcxCustomTextEdit(TComponent* AOwner) : TcxCustomEdit(AOwner) {}

TClass TcxCustomTextEdit::GetInnerEditClass() const { return TcxCustomInnerTextEdit::StaticClass(); }

// Sets the state the rest of the class relies on. The lookup object is optional: settings without
// a lookup class leave FLookupData null, which is why the methods that use it test it first.
void TcxCustomTextEdit::InitializeEdit() {
  inherited::InitializeEdit();
  FBeepOnEnter = true;
  FFindSelection = false;
  if (TWinControl* inner = InnerControl()) inner->SetColor(clWindow);
  SetBounds(Left(), Top(), 121, 21);
  TcxTextEditLookupDataClass lookupClass = ActiveProperties()->GetLookupDataClass();
  if (lookupClass) {
    FLookupData = lookupClass.Create(this);
    // An item chosen in the lookup comes back through ApplyLookupSelection, which turns it into
    // the edit value.
    if (FLookupData) FLookupData->SetOnItemChosen(TNotifyEvent(this, &TcxCustomTextEdit::ApplyLookupSelection));
  }
  GetFormatController()->AddListener(this);
  // Remembers that the listener is registered, so that BeforeDestruction and the destructor
  // together remove it once.
  FFormatListening = true;
}

// Takes the editor off the format listeners before anything is torn down, since FormatChanged
// works on the properties and the display value.
void TcxCustomTextEdit::BeforeDestruction() {
  if (FFormatListening) RemoveFormatChangeListener(this);
  FFormatListening = false;
  if (FLookupData) {
    TObject* lookup = FLookupData->GetInstance();
    // The field is cleared before the object is freed, so code that runs during Free finds no
    // lookup data instead of a half-destroyed one.
    FLookupData = nullptr;
    if (lookup) lookup->Free();
  }
  inherited::BeforeDestruction();
}

TcxCustomTextEdit::~TcxCustomTextEdit() {
  // Takes effect only when BeforeDestruction has not already removed the listener and cleared the
  // flag.
  if (FFormatListening) RemoveFormatChangeListener(this);
}

void TcxCustomTextEdit::Loaded() {
  inherited::Loaded();
  RecalculateAtCursor();
}

// The inherited activation can run handlers that destroy the editor, hence the link that is tested
// before any member is touched. The caret goes to the start first; AutoSelect then extends the
// selection over the whole text.
void TcxCustomTextEdit::Activate(TcxCustomEditData*& AEditData) {
  TObjectLink<TcxCustomTextEdit> alive(this);
  inherited::Activate(AEditData);
  if (!alive || !HandleAllocated()) return;
  SetSelStart(0);
  if (ActiveProperties()->AutoSelect()) SelectAll();
}

IcxInnerTextEdit* TcxCustomTextEdit::GetInnerTextEdit() const { return dynamic_cast<IcxInnerTextEdit*>(InnerEdit()); }

TcxCustomInnerTextEdit* TcxCustomTextEdit::InnerTextEditControl() const {
  return dynamic_cast<TcxCustomInnerTextEdit*>(InnerControl());
}

bool TcxCustomTextEdit::SupportsEditing() { return ActiveProperties()->GetEditingStyle() != esNoEdit; }

// ---- text, display value and edit value ----------------------------------------------------------------------

void TcxCustomTextEdit::GetDisplayText(String& Text) {
  // The display text is read from the inner edit each time and not cached here, so there is one
  // source for it. Without an inner edit it is empty.
  Text = InnerEdit() ? VarToStr(InnerEdit()->GetEditValue()) : String();
}

String TcxCustomTextEdit::ReadText() { return DisplayText(); }

// Writing goes through TrySetDisplayText, so the properties can normalise or refuse the text;
// false means that the old text is still there.
bool TcxCustomTextEdit::WriteText(const String& AText) { return TrySetDisplayText(AText); }

String TcxCustomTextEdit::GetText() const { return const_cast<TcxCustomTextEdit*>(this)->ReadText(); }

void TcxCustomTextEdit::SetTextBuf(const String& Value) { WriteText(Value); }

// In this class the edit value is the display value, unchanged. RefreshEditValueFromDisplay,
// LookupKeyToEditValue and the bounds check all convert through this method, so a different
// conversion belongs here.
void TcxCustomTextEdit::DisplayToEditValue(const Variant& ADisplayValue, Variant& AEditValue) {
  AEditValue = ADisplayValue;
}

void TcxCustomTextEdit::SetInnerEditDisplayValue(const Variant& Value) {
  if (InnerEdit()) InnerEdit()->SetEditValue(Value);
}

// Sets the text and, for programmatic changes, brings the edit value into step at once. During a
// keyboard action it stops after the text: the edit value is left alone and the modified state is
// not cleared.
void TcxCustomTextEdit::ApplyDisplayValue(const Variant& ADisplayValue) {
  DataBinding()->SetDisplayValue(ADisplayValue);
  if (KeyboardAction()) return;
  UpdateLookupFromText();
  RefreshEditValueFromDisplay();
  SetModified(false);
}

// A typed text that is no lookup item is announced before it becomes the value.
void TcxCustomTextEdit::ApplyDisplayValueLocked(const Variant& ADisplayValue) {
  // The find mark is kept over the inherited call and written back to the field directly, which
  // avoids the repaint that SetFindSelection would cause.
  bool findSelection = FFindSelection;
  TcxCustomTextEditProperties* properties = ActiveProperties();
  if (properties->GetEditingStyle() == esEdit && FLookupData && properties->UsesLookupData()) {
    String text = VarToStr(ADisplayValue);
    if (!FLookupData->ContainsText(text)) DoOnNewLookupDisplayText(text);
  }
  inherited::ApplyDisplayValueLocked(ADisplayValue);
  FFindSelection = findSelection;
}

// NormalizeEditValue may rewrite the value, and the rewritten one is applied. DoEditing, which can
// veto the edit, is asked only for keyboard actions and only once the text is known to be
// acceptable, so a rejected text does not start an edit.
bool TcxCustomTextEdit::TrySetDisplayText(const String& AText) {
  Variant value{AText};
  if (!ActiveProperties()->NormalizeEditValue(value, IsEditFocused())) return false;
  if (KeyboardAction() && !DoEditing()) return false;
  ApplyDisplayValue(value);
  return true;
}

// Recomputes the edit value from the text. The comparison with the old value must come before
// FEditValue is overwritten, and the notifications after it, so that handlers read the new value.
void TcxCustomTextEdit::RefreshEditValueFromDisplay() {
  TcxCustomEditProperties* properties = GetActiveProperties();
  bool canCompare = properties->CanCompareEditValues();
  Variant old = FEditValue;
  Variant value;
  DisplayToEditValue(Variant(DisplayText()), value);
  // When the properties cannot compare values, changed stays false: the new value is stored but
  // nobody is notified.
  bool changed = canCompare && !VarEqualsExact(old, value);
  FEditValue = value;
  if (KeyboardAction())
    SetModifiedAfterEnter(true);
  else
    SetModified(false);
  if (!changed) return;
  NotifyEditValueChanged();
  // Properties that fire their own change event are left to do so; notifying here as well would
  // report the same change twice.
  if (!properties->FiresOwnChangeEvent()) NotifyChange();
}

// The opposite direction to RefreshEditValueFromDisplay: builds the text from FEditValue. It must
// not look like an edit by the user, so the modified state is saved and restored around it.
void TcxCustomTextEdit::RefreshDisplayFromEditValue() {
  TcxCustomTextEditProperties* properties = ActiveProperties();
  Variant display;
  if (properties->NeedsDisplayValueValidation()) {
    // Validation gets a copy, because it takes the value by reference and could otherwise alter
    // FEditValue.
    Variant value = FEditValue;
    if (properties->IsEditValueValid(value, IsEditFocused())) {
      EditValueToDisplayValue(FEditValue, display);
    } else if (IsEditFocused()) {
      // An invalid value shows as the empty display value while the editor is focused; without
      // focus its raw text is shown, so that the user can see what is stored.
      display = properties->GetEmptyDisplayValue();
    } else {
      try {
        display = VarType(FEditValue) == varDate ? Variant(DateTimeToStr(VarToDateTime(FEditValue)))
                                                 : Variant(VarToStr(FEditValue));
      } catch (const EVariantError&) {
        // A value that cannot be converted to text at all is shown as empty instead of letting the
        // exception escape from a refresh.
        display = Variant(String());
      }
    }
  } else {
    EditValueToDisplayValue(FEditValue, display);
  }
  TObjectLink<TcxCustomTextEdit> alive(this);
  {
    SaveModified();
    // The capture saves the old flag and raises it in one step. While it is set, InnerEditChanged
    // does not insert thousand separators into the text being written. If the editor was destroyed
    // meanwhile, nothing is restored.
    ScopeExit restore([&, synchronizing = std::exchange(FIsDisplayValueSynchronizing, true)] {
      if (!alive) return;
      FIsDisplayValueSynchronizing = synchronizing;
      RestoreModified();
    });
    DataBinding()->SetDisplayValue(display);
  }
  if (!alive) return;
  UpdateLookupFromText();
  UpdateDrawValue();
}

// Runs for each change of the inner edit, with the editor's change events locked until the block
// ends, so that a rewrite of the text by the separator step falls under the same lock.
void TcxCustomTextEdit::InnerEditChanged(TObject* Sender) {
  TObjectLink<TcxCustomTextEdit> alive(this);
  WithEditChangeEventsLocked([&] {
    inherited::InnerEditChanged(Sender);
    if (!alive) return;
    TWinControl* inner = InnerControl();
    // When the inner edit is not what the user sees, the painted copy of the text has to follow
    // the change.
    if (!NeedsInnerEdit() || !inner || !inner->Visible()) UpdateDrawValue();
    TcxCustomTextEditProperties* properties = ActiveProperties();
    // Separators are inserted only for changes made in a focused editor whose settings support
    // bounds and use separators. Text written by RefreshDisplayFromEditValue is excluded through
    // the synchronizing flag.
    if (IsEditFocused() && !FIsDisplayValueSynchronizing && properties->SupportsValueBounds() &&
        properties->IsThousandSeparatorUsed())
      InsertThousandSeparatorsKeepingCaret();
  });
}

// Regroups the digits while the user types and keeps the caret next to the same digit. It replaces
// the whole text, so the caret has to be computed anew.
void TcxCustomTextEdit::InsertThousandSeparatorsKeepingCaret() {
  IcxInnerTextEdit* inner = GetInnerTextEdit();
  if (!inner) return;
  String text = DisplayText();
  String separated = InsertThousandSeparators(text);
  if (separated == text) return;
  double number = 0;
  // Text that is not a number yet, such as a lone minus sign, is left as typed.
  if (!TryStrToFloat(Trim(RemoveThousandSeparators(separated)), number)) return;
  std::u32string separator = Utf8ToCodePoints(FormatSettings().ThousandSeparator);
  auto isSeparatorAt = [&](const std::u32string& s, size_t i) {
    // An empty separator must never match: it would compare equal everywhere, and the loops below,
    // which advance by its length, would not end.
    return !separator.empty() && s.compare(i, separator.size(), separator) == 0;
  };
  // Characters other than separators before the caret, counted in the old text and found in the new one.
  std::u32string oldText = Utf8ToCodePoints(text);
  // The caret is limited to the text, as it serves as the end of the scan over oldText.
  size_t caret = static_cast<size_t>(std::clamp<int32_t>(inner->GetSelStart(), 0, static_cast<int32_t>(oldText.size())));
  int32_t count = 0;
  for (size_t i = 0; i < caret;) {
    if (isSeparatorAt(oldText, i)) {
      i += separator.size();
      continue;
    }
    ++count;
    ++i;
  }
  std::u32string newText = Utf8ToCodePoints(separated);
  size_t position = 0;
  // Walks the new text until as many ordinary characters have been passed as stood before the
  // caret. If "1234" becomes "1,234", a caret after the 2 has count 2: 1 is passed, the comma
  // skipped, 2 passed, and the position is 3. The loop ends as soon as the count is reached, so a
  // separator that follows stays to the right of the caret.
  for (int32_t seen = 0; position < newText.size() && seen < count;) {
    if (isSeparatorAt(newText, position)) {
      position += separator.size();
      continue;
    }
    ++seen;
    ++position;
  }
  TObjectLink<TcxCustomTextEdit> alive(this);
  {
    // The flag keeps the change caused by the next assignment from entering this method again
    // through InnerEditChanged.
    ScopeExit restore([&, synchronizing = std::exchange(FIsDisplayValueSynchronizing, true)] {
      if (alive) FIsDisplayValueSynchronizing = synchronizing;
    });
    inner->SetEditValue(Variant(separated));
  }
  if (!alive) return;
  inner->SetSelStart(static_cast<int32_t>(position));
  inner->SetSelLength(0);
}

// Called through the listener registered in InitializeEdit. The edit value stays the same; only
// its text is rebuilt with the new formats.
void TcxCustomTextEdit::FormatChanged() {
  ActiveProperties()->Changed();
  RefreshDisplayFromEditValue();
}

void TcxCustomTextEdit::ClampValueAtDesignTime() {
  TcxCustomTextEditProperties* properties = ActiveProperties();
  // Equal or reversed bounds do not form a range, so clamping is skipped for them.
  if (DataBinding()->IsInDesignMode() && properties->SupportsValueBounds() && InnerEdit() &&
      properties->MaxValue() > properties->MinValue())
    ClampToValueBounds();
}

// Brings the text back in line with changed properties. List styles must show an acceptable text;
// the other styles only refresh the display value, and not when the user has already changed it.
void TcxCustomTextEdit::RevalidateDisplayText() {
  if (!InnerEdit()) return;
  TcxCustomTextEditProperties* properties = ActiveProperties();
  TcxEditEditingStyle style = properties->GetEditingStyle();
  if (style == esEditList || style == esFixedList) {
    // An untouched in-place editor or one bound to data has an authoritative edit value, so the
    // text is rebuilt from it. Otherwise the text itself is tested.
    if ((!ModifiedAfterEnter() && IsInplace()) || IsBoundToData()) {
      RefreshDisplayFromEditValue();
      return;
    }
    Variant value{DisplayText()};
    // Only the verdict is used here; a rewritten value is not put back into the text.
    if (properties->NormalizeEditValue(value, IsEditFocused())) return;
    {
      SaveModified();
      ScopeExit restore([&] { RestoreModified(); });
      DataBinding()->SetDisplayValue(properties->GetEmptyDisplayValue());
    }
    // After the text was replaced by the empty display value the edit value follows, unless the
    // user has changes pending; those are not overwritten by a change of settings.
    if (!ModifiedAfterEnter()) RefreshEditValueFromDisplay();
  } else if (!ModifiedAfterEnter()) {
    DataBinding()->UpdateDisplayValue();
  }
}

void TcxCustomTextEdit::PropertiesChanged(TObject* Sender) {
  // Properties can report changes while the editor is still being built or is being destroyed.
  // Only the inherited part runs then.
  if (!DataBinding() || IsEditDestroying()) {
    inherited::PropertiesChanged(Sender);
    return;
  }
  TcxCustomTextEditProperties* properties = ActiveProperties();
  IcxInnerTextEdit* inner = GetInnerTextEdit();
  if (inner) inner->SetAlignment(properties->Alignment()->Horz());
  if (FLookupData) {
    FLookupData->RefreshList();
    // The lock is held while DoEditKeyPress completes a typed text, so that the lookup does not
    // react to a text that is only half put together.
    if (!FLookupTextChangeLock) FLookupData->TextChanged();
  }
  if (inner && !NeedsInnerEdit()) UpdateDrawValue();
  if (inner) {
    // The editor's own input-method settings mirror its properties'; the inner edit gets them as well.
    SetImeMode(properties->ImeMode());
    SetImeName(properties->ImeName());
    inner->SetAlignment(properties->Alignment()->Horz());
    // Automatic selection by the inner edit is turned off for in-place editors.
    inner->SetAutoSelect(properties->AutoSelect() && !IsInplace());
    inner->SetCharCase(properties->CharCase());
    inner->SetEchoMode(properties->EchoMode());
    inner->SetHideSelection(properties->HideSelection());
    inner->SetMaxLength(properties->MaxLength());
    inner->SetImeMode(properties->ImeMode());
    inner->SetImeName(properties->ImeName());
    inner->SetOEMConvert(properties->OEMConvert());
    inner->SetPasswordChar(properties->PasswordChar());
    ClampValueAtDesignTime();
    // While a value is being posted the text is not revalidated, as that could replace the very
    // text being posted.
    if (!IsPosting()) RevalidateDisplayText();
    UpdateDrawValue();
  }
  inherited::PropertiesChanged(Sender);
  if (TWinControl* control = InnerControl()) control->Invalidate();
}

// ---- painted text and the inner edit's place ------------------------------------------------------------------

bool TcxCustomTextEdit::NeedsInnerEdit() {
  // Decides between the live inner edit and painted text. The inner edit is used for the two
  // typing styles, outside the designer, when the editor is active or its text is left-justified.
  // Centred or right-justified text is therefore painted until the editor becomes active.
  // Clipping, double buffering and repainting all follow this answer.
  TcxEditEditingStyle style = ActiveProperties()->GetEditingStyle();
  if (style != esEdit && style != esEditList) return false;
  if (!InnerEdit() || IsDesigning()) return false;
  return IsActiveControl() || ActiveProperties()->Alignment()->Horz() == taLeftJustify;
}

// Rebuilds the painted text and its selection. It is called after changes of text, find mark or
// properties, and does nothing before the view info and data binding exist.
void TcxCustomTextEdit::UpdateDrawValue() {
  TcxCustomTextEditViewInfo* viewInfo = TextViewInfo();
  if (!viewInfo || !DataBinding() || IsEditDestroying()) return;
  TcxCustomEditViewData* data = CreateViewData();
  if (!data) return;
  {
    // The view data is a temporary helper and is freed at the end of this block, before the view
    // info is used further.
    ScopeExit free([&] { data->Free(); });
    InitializeViewData(data);
    if (auto* textData = dynamic_cast<TcxCustomTextEditViewData*>(data))
      textData->PrepareDrawText(Variant(DisplayText()), viewInfo);
  }
  // Without a window the text has been prepared, but there is no state to update and nothing to
  // invalidate.
  if (!HandleAllocated()) return;
  UpdateStateAtCursor();
  // Fetched again, because UpdateStateAtCursor has run since the pointer was taken.
  viewInfo = TextViewInfo();
  // The completed part of a list editor's text is painted selected.
  viewInfo->SelStart = 0;
  viewInfo->SelLength = 0;
  TcxEditEditingStyle style = viewInfo->EditingStyle;
  IcxInnerTextEdit* inner = GetInnerTextEdit();
  if (style == esFixedList && FFindSelection &&
      ActiveProperties()->FixedListSelection() && inner) {
    if (viewInfo->DrawSelectionBar) {
      viewInfo->SelStart = 0;
      // The bar covers the typed part, the rest of the branch below covers the completed tail.
      // With "Lo" typed and "London" found, the inner edit has "ndon" selected: the bar gets start
      // 0 and length 6 - 4 = 2, the other branch start 2 and length 4. The two colours change
      // places to match.
      viewInfo->SelLength = Utf8Length(viewInfo->Text) - inner->GetSelLength();
      viewInfo->SelTextColor = clHighlight;
      viewInfo->SelBackgroundColor = clHighlightText;
    } else {
      viewInfo->SelStart = inner->GetSelStart();
      viewInfo->SelLength = inner->GetSelLength();
      viewInfo->SelTextColor = clHighlightText;
      viewInfo->SelBackgroundColor = clHighlight;
    }
  }
  ::InvalidateRect(Handle(), nullptr, FALSE);
}

void TcxCustomTextEdit::AdjustInnerEditPosition(int32_t AvailableHeight) {
  TWinControl* inner = InnerControl();
  // Moving the inner edit and aligning controls can lead back here; the flag ends such a nested
  // call at once.
  if (FIsPositionAdjusting || !inner || !InnerEdit()) return;
  bool saved = std::exchange(FIsPositionAdjusting, true);
  ScopeExit restore([&] { FIsPositionAdjusting = saved; });
  TcxCustomEditViewInfo* viewInfo = EditViewInfo();
  RECT client = viewInfo->ClientRect;
  bool nativeInplace = IsInplace() && viewInfo->NativeStyle;
  int32_t top = client.top + 1;
  switch (ActiveProperties()->Alignment()->Vert()) {
    case taBottomJustify:
      // For a client area from 0 to 21 and a height of 13, bottom alignment gives 21 - 13 + 1 = 9
      // and centring gives 8 / 2 + 1 = 5. A native in-place editor adds 1 to the numerator or to
      // the result.
      top = client.bottom - AvailableHeight + 1 + (nativeInplace ? 1 : 0);
      // In a cell lower than the text the computed top would lie above the cell. It is held at the
      // first inner line, so the overflow is cut at the bottom and not at the top.
      if (IsInplace()) top = std::max<int32_t>(top, client.top + 1);
      break;
    case taVCenter:
      top = client.top + (client.bottom - client.top - AvailableHeight + (nativeInplace ? 1 : 0)) / 2 + 1;
      if (IsInplace()) top = std::max<int32_t>(top, client.top + 1);
      break;
    default:
      break;
  }
  RECT bounds{client.left + 1, top, client.right, top + AvailableHeight};
  RECT current = inner->BoundsRect();
  // Bounds are set only when they differ, which avoids needless moves and repaints.
  if (!EqualRect(&bounds, &current)) inner->SetBoundsRect(bounds);
  RECT area = client;
  if (IsInplace()) InflateRect(&area, 0, -1);
  AlignControls(inner, area);
}

void TcxCustomTextEdit::ClipControlRect(const RECT& ABounds, TControl* AControl,
                                        TcxContainerInnerControlBounds& AClip) {
  if (AControl && AControl == InnerControl() && !NeedsInnerEdit()) {
    // Hidden by clipping: the painted text shows instead.
    AClip.IsEmpty = false;
    // IsEmpty is false although the rectangle has no area: the clip counts as given, and it leaves
    // nothing of the inner edit visible.
    AClip.Rect = RECT{0, 0, 0, 0};
    return;
  }
  inherited::ClipControlRect(ABounds, AControl, AClip);
  TcxCustomTextEditViewInfo* viewInfo = TextViewInfo();
  TcxEditEditingStyle style = ActiveProperties()->GetEditingStyle();
  // A native combo box with a typing style keeps one pixel free at the right and at the bottom of
  // the inner edit.
  if (!AClip.IsEmpty && !IsInplace() && viewInfo && viewInfo->NativeStyle && viewInfo->ComboBoxStyle &&
      (style == esEdit || style == esEditList)) {
    AClip.Rect.right -= 1;
    AClip.Rect.bottom -= 1;
  }
}

void TcxCustomTextEdit::UpdateInnerEditStyle() {
  TWinControl* inner = InnerControl();
  if (!inner || !InnerEdit() || IsCreating()) return;
  // The bounds are locked because a new font could otherwise make the inner edit resize itself.
  // The guards run in reverse order: the font is freed first, then the bounds are unlocked.
  InnerEdit()->LockBounds(true);
  EndOnExit unlock([&] { InnerEdit()->LockBounds(false); });
  TcxCustomEditViewInfo* viewInfo = EditViewInfo();
  inner->SetColor(viewInfo->BackgroundColor);
  TFont* font = New<TFont>();
  EndOnExit free([&] { font->Free(); });
  // The colour is set on a temporary copy, so the style's own font is not changed.
  font->Assign(GetCurrentStyle()->GetVisibleFont());
  font->SetColor(viewInfo->TextColor);
  inner->SetFont(font);
}

bool TcxCustomTextEdit::RefreshContainer(POINT P, uint8_t AButton, TShiftState AShift, bool AIsMouseEvent) {
  if (!HandleAllocated() || IsEditDestroying()) return false;
  TObjectLink<TcxCustomTextEdit> alive(this);
  bool changed = inherited::RefreshContainer(P, AButton, AShift, AIsMouseEvent);
  if (!alive) return changed;
  // The inner edit takes its colours and font from the view info, so it is restyled only when the
  // refresh changed something.
  if (changed) UpdateInnerEditStyle();
  // The editor is double buffered when it paints the text itself, and not while the live inner
  // edit shows it.
  SetDoubleBuffered(!NeedsInnerEdit());
  return changed;
}

void TcxCustomTextEdit::GetSizeRequest(TcxEditSizeProperties& ASizeProperties) {
  if (TextViewInfo()) {
    ASizeProperties.MaxLineCount = 1;
    ASizeProperties.Width = -1;
    return;
  }
  inherited::GetSizeRequest(ASizeProperties);
}

// ---- selection --------------------------------------------------------------------------------------------------

int32_t TcxCustomTextEdit::SelStart() {
  TcxEditEditingStyle style = ActiveProperties()->GetEditingStyle();
  IcxInnerTextEdit* inner = GetInnerTextEdit();
  // A fixed list without a find mark has no selection of its own to report, whatever the inner
  // edit holds, and neither has a style without editing.
  if (!inner || style == esNoEdit || (style == esFixedList && !FFindSelection)) return 0;
  return inner->GetSelStart();
}

int32_t TcxCustomTextEdit::SelLength() {
  TcxEditEditingStyle style = ActiveProperties()->GetEditingStyle();
  IcxInnerTextEdit* inner = GetInnerTextEdit();
  // Follows the same cases as SelStart. CutToClipboard relies on this: where 0 is reported there
  // is nothing to cut.
  if (!inner || style == esNoEdit || (style == esFixedList && !FFindSelection)) return 0;
  return inner->GetSelLength();
}

String TcxCustomTextEdit::SelText() {
  IcxInnerTextEdit* inner = GetInnerTextEdit();
  return inner ? inner->GetSelText() : String();
}

void TcxCustomTextEdit::SetSelStart(int32_t Value) {
  if (IcxInnerTextEdit* inner = GetInnerTextEdit()) inner->SetSelStart(Value);
}

void TcxCustomTextEdit::SetSelLength(int32_t Value) {
  if (IcxInnerTextEdit* inner = GetInnerTextEdit()) inner->SetSelLength(Value);
}

// The start goes first, since the length is counted from the start in force.
void TcxCustomTextEdit::SetSelection(int32_t ASelStart, int32_t ASelLength) {
  SetSelStart(ASelStart);
  SetSelLength(ASelLength);
}

void TcxCustomTextEdit::SelectAll() {
  if (IcxInnerTextEdit* inner = GetInnerTextEdit()) inner->SelectAll();
}

void TcxCustomTextEdit::SetFindSelection(bool Value) {
  // Ignored without a window, and when nothing changes, so repeated calls from the key handlers do
  // not repaint.
  if (!HandleAllocated() || FFindSelection == Value) return;
  FFindSelection = Value;
  UpdateStateAtCursor();
  UpdateDrawValue();
}

// Finds the character at the caret by its horizontal position, through a binary search over the
// characters' positions in the inner edit.
int32_t TcxCustomTextEdit::GetCaretCharIndex() {
  TcxCustomInnerTextEdit* inner = InnerTextEditControl();
  if (!inner || !inner->HandleAllocated()) return 0;
  HWND wnd = inner->Handle();
  POINT caret{};
  GetCaretPos(&caret);
  auto xOf = [&](int32_t AIndex) {
    LRESULT r = ::SendMessage(wnd, EM_POSFROMCHAR, static_cast<WPARAM>(AIndex), 0);
    // The position comes back in the low word as a signed 16-bit number; characters scrolled out
    // to the left have negative positions, which the cast to int16_t preserves.
    return static_cast<int32_t>(static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(r))));
  };
  int32_t length = Utf8Length(DisplayText());
  int32_t low = 0, high = std::max(length - 1, 0);
  // Stops when low and high are neighbours, or at once for very short texts, so both candidates
  // are compared exactly afterwards.
  while (high - low > 1) {
    int32_t middle = (low + high) / 2;
    if (xOf(middle) <= caret.x)
      low = middle;
    else
      high = middle;
  }
  if (xOf(low) == caret.x) return low;
  // A caret behind the last character matches no character's position. For "abc" the search ends
  // with low 1 and high 2, neither matches, and the result is 3.
  return xOf(high) == caret.x ? high : high + 1;
}

// ---- text insertion ----------------------------------------------------------------------------------------------

// Caret positions and the maximum length count characters: a Cyrillic letter counts once although it takes
// two bytes.
bool TcxCustomTextEdit::PrepareTextInsertion(const String& AText, String& ANewText, int32_t& ANewCaretPos) {
  // Works out the text and caret that an insertion would produce, without applying them.
  // SetSelText applies the result; the keyboard forms of cut and paste only use the answer as
  // permission and let the native edit do the work. On refusal the text stays empty.
  ANewText.clear();
  ANewCaretPos = 0;
  TcxCustomTextEditProperties* properties = ActiveProperties();
  TcxEditEditingStyle style = properties->GetEditingStyle();
  bool keyboard = KeyboardAction();
  if (keyboard && style == esNoEdit) return false;
  // These styles cannot take a text in the middle, so the whole text is selected and replaced.
  if (style == esFixedList || style == esNoEdit) SelectAll();
  String text = DisplayText();
  IcxInnerTextEdit* inner = GetInnerTextEdit();
  int32_t selStart = inner ? inner->GetSelStart() : 0;
  int32_t selLength = inner ? inner->GetSelLength() : 0;
  String before = TextEditLeft(text, selStart);
  String after = TextEditFrom(text, selStart + selLength);
  int32_t maxLength = properties->MaxLength();
  String newText;
  // The limit is enforced here only for keyboard actions in the free typing style. With a maximum
  // of 5, "abcd" and the caret at 2, inserting "XY" gives "abXY", caret 4, and then "abXYc": the
  // end of the old text gives way to the insertion.
  if (keyboard && style == esEdit && maxLength > 0) {
    newText = before + AText;
    if (Utf8Length(newText) > maxLength) newText = TextEditLeft(newText, maxLength);
    ANewCaretPos = Utf8Length(newText);
    // A text that was already longer than the limit would be cut before the caret. Such an
    // insertion is refused instead of shortening what stands in front of it.
    if (ANewCaretPos < selStart) return false;
    newText += after;
    if (Utf8Length(newText) > maxLength) newText = TextEditLeft(newText, maxLength);
  } else {
    newText = style == esFixedList ? AText : before + AText + after;
    // Here the length is not limited. The caret ends behind the inserted text: start 2 and 3
    // inserted characters give 5. In a fixed list the insertion is the whole text, so it counts
    // from 0.
    ANewCaretPos = (style == esFixedList ? 0 : selStart) + Utf8Length(AText);
  }
  Variant value{newText};
  if (!properties->NormalizeEditValue(value, IsEditFocused())) return false;
  // The veto of DoEditing is asked last, when the new text is known to be acceptable.
  if (keyboard && !DoEditing()) return false;
  ANewText = VarToStr(value);
  return true;
}

void TcxCustomTextEdit::SetSelText(const String& Value) {
  String newText;
  int32_t caret = 0;
  if (!PrepareTextInsertion(Value, newText, caret)) return;
  TObjectLink<TcxCustomTextEdit> alive(this);
  ApplyDisplayValue(Variant(newText));
  if (!alive) return;
  // The caret is set after the text, because the position refers to the new text. The link is
  // tested first, as applying the value can run handlers that destroy the editor.
  SetSelStart(caret);
  SetSelLength(0);
}

void TcxCustomTextEdit::ClearSelection() {
  IcxInnerTextEdit* inner = GetInnerTextEdit();
  if (!inner || inner->GetSelLength() == 0) return;
  int32_t start = inner->GetSelStart();
  String text = DisplayText();
  // Joins what lies before and behind the selection: "abcdef" with start 2 and length 3 becomes
  // "abf", and the caret returns to 2. A refused text leaves both text and selection alone.
  String rest = TextEditLeft(text, start) + TextEditFrom(text, start + inner->GetSelLength());
  TObjectLink<TcxCustomTextEdit> alive(this);
  if (TrySetDisplayText(rest) && alive) {
    SetSelStart(start);
    SetSelLength(0);
  }
}

void TcxCustomTextEdit::SetEditingText(const String& AText) {
  if (!DoEditing()) return;
  SetText(AText);
  // The mark comes after the text, because ApplyDisplayValue ends with SetModified(false) outside
  // a keyboard action.
  SetModifiedAfterEnter(true);
}

// There is no undo history: Undo is the value as it was on entering.
void TcxCustomTextEdit::Undo() { Reset(); }

// ---- clipboard -----------------------------------------------------------------------------------------------------

void TcxCustomTextEdit::CopyToClipboard() {
  TcxEditEditingStyle style = ActiveProperties()->GetEditingStyle();
  // In these styles a copy means the whole text, whatever was selected before.
  if (style == esFixedList || style == esNoEdit) SelectAll();
  IcxInnerTextEdit* inner = GetInnerTextEdit();
  if (inner && inner->GetSelLength() > 0) inner->CopyToClipboard();
}

void TcxCustomTextEdit::CutToClipboard() {
  IcxInnerTextEdit* inner = GetInnerTextEdit();
  if (!inner || SelLength() == 0) return;
  if (KeyboardAction()) {
    String newText;
    int32_t caret = 0;
    // The prepared text and caret are discarded: the call checks that the text without the
    // selection is acceptable and that editing is allowed. The native WM_CUT then copies and
    // removes in one go.
    if (PrepareTextInsertion(String(), newText, caret)) inner->CallDefWndProc(WM_CUT, 0, 0);
    return;
  }
  // The copy has to come first, since SetSelText removes the selection.
  inner->CopyToClipboard();
  SetSelText(String());
}

void TcxCustomTextEdit::PasteFromClipboard() {
  IcxInnerTextEdit* inner = GetInnerTextEdit();
  if (!inner || !Clipboard()->HasFormat(CF_TEXT)) return;
  String text = Clipboard()->AsText();
  if (KeyboardAction()) {
    String newText;
    int32_t caret = 0;
    // As with cutting, the native edit does the insertion once the check has passed. A
    // programmatic paste goes through SetSelText and takes the prepared text.
    if (PrepareTextInsertion(text, newText, caret)) inner->CallDefWndProc(WM_PASTE, 0, 0);
    return;
  }
  SetSelText(text);
}

// ---- keys -----------------------------------------------------------------------------------------------------------

bool TcxCustomTextEdit::IsValidChar(char32_t AChar) {
  if (inherited::IsValidChar(AChar)) return true;
  // ValidChars is indexed by character code, so codes from 256 up are kept away from it; for them
  // the inherited answer is final.
  return AChar < 256 && ActiveProperties()->ValidChars().test(static_cast<size_t>(AChar));
}

// Navigation keys count as modifying when they would step through the lookup items, because that
// changes the value. With the popup window open they move inside it, and Alt with Up or Down is
// not a step either.
bool TcxCustomTextEdit::IsModifyingKey(uint16_t Key, TShiftState Shift) {
  if (inherited::IsModifyingKey(Key, Shift) || Key == VK_DELETE) return true;
  if (!FLookupData || !ActiveProperties()->UsesLookupData() || FLookupData->IsEmpty() || !CanLookupNow(false))
    return false;
  if (Key == VK_PRIOR || Key == VK_NEXT) return !HasPopupWindow();
  if (Key == VK_UP || Key == VK_DOWN) return !HasPopupWindow() && !Shift.Contains(ssAlt);
  return false;
}

// Backspace (8), Ctrl+V (22) and Ctrl+X (24) change the text, as does each printable character
// from the space on. Other control codes, such as Ctrl+C (3), do not.
bool TcxCustomTextEdit::IsModifyingChar(char32_t Key) { return Key == 8 || Key == 22 || Key == 24 || Key >= 32; }

void TcxCustomTextEdit::KeyPress(char32_t& Key) {
  if (Key == 27 && FPopupJustClosed && !HasPopupWindow()) FPopupJustClosed = false;
  bool saved = KeyboardAction();
  // Everything the inherited handling triggers counts as typed by the user: texts are then put to
  // DoEditing and the edit value is not synchronised at once. The previous state returns
  // afterwards, so nested calls keep theirs.
  SetKeyboardAction(true);
  TObjectLink<TcxCustomTextEdit> alive(this);
  EndOnExit restore([&] { if (alive) SetKeyboardAction(saved); });
  inherited::KeyPress(Key);
}

// Key set to 0 means that the key is used up. The inner edit is told up front that the key is
// consumed, and this is taken back at the end only if Key is still set.
void TcxCustomTextEdit::DoEditKeyDown(uint16_t& Key, TShiftState Shift) {
  TObjectLink<TcxCustomTextEdit> alive(this);
  TcxCustomTextEditProperties* properties = ActiveProperties();
  TcxEditEditingStyle style = properties->GetEditingStyle();
  if (style == esFixedList && (Key == VK_LEFT || Key == VK_RIGHT || Key == VK_DELETE)) {
    // A fixed list has no caret to move and nothing to delete, so these keys only end the find
    // mark. DoAfterKeyDown is called by hand because the key goes no further.
    SetFindSelection(false);
    DoAfterKeyDown(Key, Shift);
    Key = 0;
    return;
  }
  IcxInnerTextEdit* inner = GetInnerTextEdit();
  bool findSelectionBefore = FFindSelection;
  uint16_t original = Key;
  if (inner) inner->SetKeyConsumed(true);
  inherited::DoEditKeyDown(Key, Shift);
  if (!alive) return;
  // Fetched again, since the inherited handler may have run code that changed the inner edit.
  inner = GetInnerTextEdit();
  if (original == VK_RETURN && findSelectionBefore) SelectAll();
  if (Key >= VK_PRIOR && Key <= VK_DELETE) {
    if (Key == VK_LEFT || Key == VK_RIGHT) {
      // An arrow without Shift collapses the selection to one of its ends: start 2 and length 3
      // put the caret at 5 for Right and at 2 for Left. The key is used up, otherwise the native
      // edit would move the caret one character further.
      if (!Shift.Contains(ssShift) && inner && inner->GetSelLength() > 0) {
        int32_t start = inner->GetSelStart();
        int32_t caret = Key == VK_RIGHT ? start + inner->GetSelLength() : start;
        inner->SetSelStart(caret);
        inner->SetSelLength(0);
        Key = 0;
      }
      SetFindSelection(false);
    } else if (Key == VK_DELETE) {
      // An editor restricted to list items does not let Delete remove characters, as the remainder
      // might be no item.
      if (style == esEditList) {
        DoAfterKeyDown(Key, Shift);
        Key = 0;
      } else {
        SetFindSelection(false);
      }
    } else if (Key < VK_INSERT) {
      // Home and End step through the items only in a fixed list; in the typing styles they belong
      // to the caret.
      bool lookupKey = Key == VK_PRIOR || Key == VK_NEXT || Key == VK_UP || Key == VK_DOWN ||
                       (style == esFixedList && (Key == VK_HOME || Key == VK_END));
      if (lookupKey && FLookupData && properties->UsesLookupData() && CanLookupNow(false) && !FLookupData->IsEmpty()) {
        WithEditChangeEventsLocked([&] {
          FLookupItemsScrolling = true;
          ScopeExit scrolled([&] { FLookupItemsScrolling = false; });
          // The index is remembered to tell a real step from a key that had no effect, such as
          // Down on the last item.
          Variant before = FLookupData->GetCurrentIndex();
          {
            // Clicks raised during the navigation are held back; a single one follows below if the
            // item has changed.
            LockClick(true);
            ScopeExit unlock([&] { LockClick(false); });
            bool ctrl = Shift.Contains(ssCtrl);
            switch (Key) {
              case VK_PRIOR: FLookupData->Navigate(ctrl ? lnFirst : lnPageUp, false); break;
              case VK_NEXT: FLookupData->Navigate(ctrl ? lnLast : lnPageDown, false); break;
              case VK_END: FLookupData->Navigate(lnLast, false); break;
              case VK_HOME: FLookupData->Navigate(lnFirst, false); break;
              case VK_UP: FLookupData->Navigate(lnPrevious, false); break;
              default: FLookupData->Navigate(lnNext, false); break;
            }
          }
          if (!VarEqualsExact(before, FLookupData->GetCurrentIndex())) {
            SetModifiedAfterEnter(true);
            Click();
            // With ImmediatePost the step is posted at once, provided posting is possible and the
            // value passes validation.
            if (CanPostEditValue() && properties->ImmediatePost() && DoValidateEdit(true)) PostEditValue(false);
          }
        });
        if (!alive) return;
        // The key is used up even when the item did not change, so that the inner edit does not
        // move its caret.
        Key = 0;
      } else if (Key != VK_HOME && Key != VK_END && Key != 0 && !(inner && inner->GetMultiLine())) {
        DoAfterKeyDown(Key, Shift);
        Key = 0;
      }
    }
  }
  if (Key == VK_END && style != esFixedList && (!inner || inner->GetSelLength() == 0)) SetFindSelection(false);
  if (Key != 0 && inner) inner->SetKeyConsumed(false);
}

// Typing into an editor with lookup items completes the typed text to the first item it starts, the rest
// shown selected; in the list styles a character that completes nothing is refused.
void TcxCustomTextEdit::DoEditKeyPress(char32_t& Key) {
  IcxInnerTextEdit* inner = GetInnerTextEdit();
  // The same protocol as in DoEditKeyDown: consumed until the end shows that the character is
  // still wanted.
  if (inner) inner->SetKeyConsumed(true);
  TObjectLink<TcxCustomTextEdit> alive(this);
  inherited::DoEditKeyPress(Key);
  if (!alive) return;
  TcxCustomTextEditProperties* properties = ActiveProperties();
  bool lookup = FLookupData && properties->UsesLookupData() && inner;
  bool found = false;
  if (Key != 0 && lookup) {
    FLookupTextChangeLock = false;
    bool savedKeyboardAction = KeyboardAction();
    // As a keyboard action the texts set during the completion leave the edit value for later.
    SetKeyboardAction(true);
    Variant before = FLookupData->GetCurrentIndex();
    LockClick(true);
    {
      // The click of a changed item may raise: it reaches the caller on a normal way out.
      EndOnExit finish([&] {
        if (!alive) return;
        // The lock and the keyboard state are undone before Click, so the handler runs in the
        // normal state and its click is not held back.
        LockClick(false);
        SetKeyboardAction(savedKeyboardAction);
        if (FLookupData && !VarEqualsExact(before, FLookupData->GetCurrentIndex())) {
          SetModifiedAfterEnter(true);
          Click();
        }
      });
      TcxEditEditingStyle style = properties->GetEditingStyle();
      bool fixedList = properties->FixedListSelection();
      // Without FixedListSelection there is no typed prefix to shorten, so Backspace just ends the
      // find mark.
      if (style == esFixedList && !fixedList && Key == 8) {
        Key = 0;
        SetFindSelection(false);
      }
      if (Key == 8) {
        String text = DisplayText();
        if (style == esEditList && !text.empty() && !FFindSelection) {
          int32_t start = inner->GetSelStart();
          // Backspace in a list editor first selects everything behind the caret, so that the text
          // splits into a prefix and a completed tail as after typing.
          inner->SetSelLength(Utf8Length(text) - start);
          SetFindSelection(true);
        }
        if (FFindSelection) {
          // The prefix before the selection loses its last character and is searched again:
          // "London" with the selection from 3 gives "Lon", then "Lo". In characters, not bytes,
          // so a Cyrillic letter goes as a whole.
          String prefix = TextEditLeft(text, inner->GetSelStart());
          int32_t length = Utf8Length(prefix);
          prefix = TextEditLeft(prefix, std::max(length - 1, 0));
          bool savedLock = std::exchange(FLookupTextChangeLock, true);
          found = FindAndComplete(prefix);
          FLookupTextChangeLock = savedLock;
        }
        // A fixed list never passes Backspace on, whether or not an item was found.
        if (style == esFixedList) Key = 0;
      } else if (Key >= 32) {
        String text = DisplayText();
        int32_t selStart = inner->GetSelStart(), selLength = inner->GetSelLength();
        bool atEnd = selLength == 0 && selStart == Utf8Length(text);
        // In the free style typing in the middle of the text is left alone; completion needs the
        // caret at the end, a selection or a find mark. The list styles search for each character.
        if (style == esEditList || style == esFixedList || atEnd || FFindSelection || selLength > 0) {
          bool findSelectionBefore = FFindSelection;
          bool savedLock = std::exchange(FLookupTextChangeLock, true);
          String typed = Utf8FromCodePoint(Key);
          String search;
          // A selection is replaced by the typed character: "Lo" with "ndon" selected and "n"
          // typed searches for "Lon". Without one the character goes in at the caret, while a
          // fixed list appends it to its text or starts anew.
          if (selLength > 0)
            search = TextEditLeft(text, selStart) + typed;
          else if (style != esFixedList)
            search = TextEditLeft(text, selStart) + typed + TextEditFrom(text, selStart);
          else if (FFindSelection)
            search = text + typed;
          else
            search = typed;
          // With the item fully typed there is no tail left. The longer text is tried first, then
          // the character alone as the start of a new search.
          if (style == esFixedList && selLength == 0 && FFindSelection) {
            found = FindAndComplete(search);
            if (!found) search = typed;
          }
          if (!found) found = FindAndComplete(search);
          // Without FixedListSelection a failed search starts over with the character just typed.
          if (!found && style == esFixedList && !fixedList) {
            search = typed;
            found = FindAndComplete(search);
          }
          FLookupTextChangeLock = savedLock;
          if ((style == esEditList || style == esFixedList) && !found) {
            Key = 0;
            // The failed search has cleared the find mark in FindAndComplete; it is set again here
            // because the shown text is still the last match.
            if (style == esEditList && !DisplayText().empty()) SetFindSelection(true);
            if (style == esFixedList && fixedList && findSelectionBefore) SetFindSelection(true);
          }
        }
      }
    }
    if (!alive) return;
    // FindAndComplete has already put the character into the text, so the inner edit must not
    // insert it a second time.
    if (found) Key = 0;
  }
  if (Key != 0 && inner) inner->SetKeyConsumed(false);
}

// Looks for an item that starts with APrefix and shows it with the rest selected. APrefix is
// replaced by the text that Locate returns, but only on success, so a caller can go on with its
// own text after a failure.
bool TcxCustomTextEdit::FindAndComplete(String& APrefix) {
  if (!FLookupData) return false;
  TcxCustomTextEditProperties* properties = ActiveProperties();
  String search = APrefix;
  String tail;
  bool found = FLookupData->Locate(search, tail, false);
  if (found) APrefix = search;
  SetFindSelection(found);
  if (APrefix.empty()) {
    // An emptied prefix also empties the text, except in a fixed list, which keeps showing its
    // item.
    if (properties->GetEditingStyle() != esFixedList) DataBinding()->SetDisplayValue(properties->GetEmptyDisplayValue());
    SetFindSelection(false);
  }
  if (found) {
    // Writes through the data binding and not through ApplyDisplayValue, which outside a keyboard
    // action would drop the find mark just set. "Lo" with the tail "ndon" shows "London", with
    // start 2 and length 4 selected.
    DataBinding()->SetDisplayValue(Variant(APrefix + tail));
    SetSelStart(Utf8Length(APrefix));
    SetSelLength(Utf8Length(tail));
  }
  UpdateDrawValue();
  return found;
}

// ---- the inner edit's window procedure while hooked ----------------------------------------------------------------

void TcxCustomTextEdit::InnerEditWindowProc(TMessage& Message) {
  if (Message.Msg == WM_SETFOCUS) {
    // Focusing while activated by a key: the text is selected, the native caret comes after unhooking.
    IcxInnerTextEdit* inner = GetInnerTextEdit();
    if (inner && inner->GetAutoSelect()) SelectAll();
    Message.Result = 0;
    return;
  }
  inherited::InnerEditWindowProc(Message);
}

void TcxCustomTextEdit::UnhookInnerEditWindowProc() {
  inherited::UnhookInnerEditWindowProc();
  TcxCustomInnerTextEdit* inner = InnerTextEditControl();
  // Only an inner edit that really has the focus gets the message that was held back while hooked;
  // it creates the native caret.
  if (!inner || !inner->HandleAllocated() || GetFocus() != inner->Handle() || IsEditDestroying()) return;
  bool autoSelect = inner->AutoSelect();
  // The text has been selected during the hooked phase. Automatic selection is off for the
  // repeated message, so that a selection changed since then is kept.
  inner->SetAutoSelect(false);
  TObjectLink<TcxCustomInnerTextEdit> alive(inner);
  EndOnExit restore([&] { if (alive) inner->SetAutoSelect(autoSelect); });
  ::SendMessage(inner->Handle(), WM_SETFOCUS, 0, 0);
}

// ---- lookup ----------------------------------------------------------------------------------------------------------

void TcxCustomTextEdit::DoOnNewLookupDisplayText(const String& AText) {
  // Both the editor's own properties and those of the repository item are asked, the own ones
  // first, and both handlers run if both are set.
  if (auto* own = dynamic_cast<TcxCustomTextEditProperties*>(TcxCustomEdit::Properties()))
    if (own->OnNewLookupDisplayText) own->OnNewLookupDisplayText(this, AText);
  if (auto* item = dynamic_cast<TcxCustomTextEditProperties*>(GetRepositoryItemProperties()))
    if (item->OnNewLookupDisplayText) item->OnNewLookupDisplayText(this, AText);
}

void TcxCustomTextEdit::ApplyLookupSelection(TObject*) {
  if (!FLookupData) return;
  Variant value = LookupKeyToEditValue(FLookupData->GetCurrentIndex());
  bool differs = !VarEqualsExact(value, FEditValue);
  // DoEditing is asked only if the value would change; choosing the current item again is applied
  // without it.
  if (differs && !DoEditing()) return;
  TObjectLink<TcxCustomTextEdit> alive(this);
  {
    // ApplyEditValue may alter the modified state. It is put back, and the edit is then marked
    // explicitly, only if the value differs.
    SaveModified();
    ScopeExit restore([&] {
      if (alive) RestoreModified();
    });
    ApplyEditValue(value);
  }
  if (!alive) return;
  if (differs) SetModifiedAfterEnter(true);
  SelectAll();
  UpdateStateAtCursor();
}

Variant TcxCustomTextEdit::LookupKeyToEditValue(const Variant& AKey) {
  Variant value;
  // Without lookup data the key's text is empty, and the result is the edit value that belongs to
  // an empty text.
  DisplayToEditValue(Variant(FLookupData ? FLookupData->GetKeyText(AKey) : String()), value);
  return value;
}

void TcxCustomTextEdit::UpdateLookupFromText() {
  // Its whole effect is to end the find mark, since a text set from outside is no longer the
  // result of a search.
  if (ActiveProperties()->UsesLookupData()) SetFindSelection(false);
}

int32_t TcxCustomTextEdit::GetItemIndex() const {
  if (!FLookupData) return -1;
  const Variant index = FLookupData->GetCurrentIndex();
  // A null or empty index means that no item is current, reported as -1 just like missing lookup
  // data.
  return VarIsNull(index) || VarIsEmpty(index) ? -1 : index.AsInteger();
}

void TcxCustomTextEdit::SelectLookupItem(int32_t AIndex) {
  if (!FLookupData) return;
  Variant before = FLookupData->GetCurrentIndex();
  TObjectLink<TcxCustomTextEdit> alive(this);
  {
    // Holds back clicks from the index and value changes, so that the caller sees one click at the
    // end, and only if the item changed.
    LockClick(true);
    ScopeExit unlock([&] {
      if (alive) LockClick(false);
    });
    FLookupData->SetCurrentIndex(Variant(AIndex));
    // The index is read back from the lookup, which may not have accepted AIndex.
    Variant value = LookupKeyToEditValue(FLookupData->GetCurrentIndex());
    if (!VarEqualsExact(value, FEditValue)) SetEditValue(value);
  }
  if (!alive) return;
  if (!VarEqualsExact(before, FLookupData->GetCurrentIndex())) {
    // Selecting by index is programmatic and does not count as an edit by the user.
    SetModified(false);
    Click();
  }
}

// ---- messages of the editor itself ------------------------------------------------------------------------------------

void TcxCustomTextEdit::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETTEXT:
      WMGetText(Message);
      return;
    case WM_GETTEXTLENGTH:
      WMGetTextLength(Message);
      return;
    case WM_SETTEXT:
      // While WMSetText is writing, a nested WM_SETTEXT goes to the inherited handling; entering
      // WMSetText again would set the text a second time.
      if (FInternalTextSetting) break;
      WMSetText(Message);
      return;
    case WM_CLEAR:
      WMClear(Message);
      return;
    default:
      break;
  }
  inherited::WndProc(Message);
}

// The buffer counts bytes; the copy never splits a character.
void TcxCustomTextEdit::WMGetText(TMessage& Message) {
  Message.Result = 0;
  if (IsEditDestroying()) return;
  auto* buffer = reinterpret_cast<char*>(Message.LParam);
  size_t size = static_cast<size_t>(Message.WParam);
  if (!buffer || size == 0) return;
  String text = ReadText();
  // One byte is kept for the terminator. With a buffer of 4 bytes and three Cyrillic letters (6
  // bytes) the count starts at 3, which is inside the second letter, and drops to 2: one letter is
  // copied and 2 is returned.
  size_t count = std::min(text.size(), size - 1);
  while (count > 0 && count < text.size() && !Utf8IsBoundary(text, count)) --count;
  std::copy_n(text.data(), count, buffer);
  buffer[count] = '\0';
  Message.Result = static_cast<LRESULT>(count);
}

void TcxCustomTextEdit::WMGetTextLength(TMessage& Message) {
  // In bytes and without the terminator, matching what WMGetText copies; a caller adds 1 for its
  // buffer.
  Message.Result = IsEditDestroying() ? 0 : static_cast<LRESULT>(ReadText().size());
}

void TcxCustomTextEdit::WMSetText(TMessage& Message) {
  const char* text = reinterpret_cast<const char*>(Message.LParam);
  bool saved = std::exchange(FInternalTextSetting, true);
  TObjectLink<TcxCustomTextEdit> alive(this);
  ScopeExit restore([&] { if (alive) FInternalTextSetting = saved; });
  // A null pointer is taken as an empty text. The result tells whether the properties accepted the
  // text.
  Message.Result = WriteText(text ? String(text) : String()) ? 1 : 0;
}

void TcxCustomTextEdit::WMClear(TMessage& Message) {
  Message.Result = 0;
  if (ActiveProperties()->ReadOnly() || !DataBinding()->IsDataAvailable()) return;
  bool saved = KeyboardAction();
  // Clearing by message counts as a user's edit, so DoEditing can refuse it.
  SetKeyboardAction(true);
  TObjectLink<TcxCustomTextEdit> alive(this);
  EndOnExit restore([&] { if (alive) SetKeyboardAction(saved); });
  ClearSelection();
}

void TcxCustomTextEdit::DoEnter() {
  TObjectLink<TcxCustomTextEdit> alive(this);
  inherited::DoEnter();
  // The inner edit is focused with its own AutoSelect held off (so that a click is not undone); the
  // editor selects for the keyboard entries instead. A press of the left button is a click, and so is one
  // of the right button (its menu acts on the selection the editor had).
  if (!alive || IsInplace() || IsEditDestroying() || !ActiveProperties()->AutoSelect()) return;
  // GetKeyState sets the high bit for a pressed key, which makes the result negative.
  if (GetKeyState(VK_LBUTTON) < 0 || GetKeyState(VK_RBUTTON) < 0) return;
  SelectAll();
}

void TcxCustomTextEdit::DoExit() {
  TObjectLink<TcxCustomTextEdit> alive(this);
  inherited::DoExit();
  // A search does not survive leaving the editor; the next entry starts without a find mark.
  if (alive) SetFindSelection(false);
}

// ---- TcxTextEdit ---------------------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxTextEdit) {
  prop("AutoSize", &TcxTextEdit::AutoSize, &TcxTextEdit::SetAutoSize).Default(true);
  // A property equal to its default is left out when a form is saved, so the default has to agree
  // with what InitializeEdit sets: FBeepOnEnter starts as true.
  prop("BeepOnEnter", &TcxTextEdit::BeepOnEnter, &TcxTextEdit::SetBeepOnEnter).Default(true);
  prop("Properties", &TcxTextEdit::Properties, &TcxTextEdit::SetProperties);
  prop("Style", &TcxTextEdit::Style, &TcxTextEdit::SetStyle);
  prop("StyleDisabled", &TcxTextEdit::StyleDisabled, &TcxTextEdit::SetStyleDisabled);
  prop("StyleFocused", &TcxTextEdit::StyleFocused, &TcxTextEdit::SetStyleFocused);
  prop("StyleHot", &TcxTextEdit::StyleHot, &TcxTextEdit::SetStyleHot);
  // Text is not saved with the form.
  prop("Text", &TcxTextEdit::Text, &TcxTextEdit::SetText).Stored(false);
  prop("DragKind", &TcxTextEdit::DragKind, &TcxTextEdit::SetDragKind).Default(dkDrag);
  prop("ImeMode", &TcxTextEdit::ImeMode, &TcxTextEdit::SetImeMode).Default(imDontCare);
  prop("ImeName", &TcxTextEdit::ImeName, &TcxTextEdit::SetImeName);
  event("OnEditing", &TcxTextEdit::OnEditing, &TcxTextEdit::OnEditing);
}



// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomTextEdit)
RTL_DEFINE_CLASS(TcxTextEdit)

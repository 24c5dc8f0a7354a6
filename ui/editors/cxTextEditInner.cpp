// The inner edit of the text editors and its helper: the native single-line edit the user types into.
// The inner-control glue routes its keys, mouse, focus and clipboard messages to the owning editor; what
// is the single-line edit's own is here: Enter and Esc that would only beep, the after-key event for a key
// the native control ignored, characters from the input method, margins and the dialog code.

#include <utility>

#include "rtl/ObjLinks.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "rtl/Utf8.h"
#include "ui/editors/cxTextEdit.h"
#include "winapi/WinCtrls.h"

namespace {

// The input-method character message. This platform has no input method, but a host may deliver a
// composed character this way; it arrives as one character message per code point.
constexpr UINT kTextEditImeCharMessage = 0x0286;

// Left margin 0, right margin 1 pixel: the editor's border already gives the text its room.
constexpr WPARAM kTextEditMarginFlags = 3;  // EC_LEFTMARGIN | EC_RIGHTMARGIN
// EM_SETMARGINS takes the left margin in the low word and the right one in the high word, so
// 0x10000 is left 0 and right 1.
constexpr LPARAM kTextEditMargins = 0x10000;

}  // namespace

// ---- TcxCustomInnerTextEditHelper ---------------------------------------------------------------------------

TcxCustomInnerTextEditHelper::TcxCustomInnerTextEditHelper(TcxCustomInnerTextEdit* AEdit) : THelperBase(AEdit) {}

// Turns the value into text (Null becomes empty text) and hands it to the edit. At run time this
// method raises no OnChange itself; it does so only in the designer, and only when the text really
// differs.
void TcxCustomInnerTextEditHelper::SetEditValue(const Variant& Value) {
  String text = VarToStr(Value);
  // The old text has to be read before SetText; read afterwards it would equal the new one and the
  // comparison below could not see a change.
  String old = FEdit->Text();
  FEdit->SetText(text);
  // A designer gets no change notification from the native control, so the change is reported here.
  if (FEdit->ComponentState().Contains(csDesigning) && old != text && FEdit->OnChange) FEdit->OnChange(FEdit);
}

TAlignment TcxCustomInnerTextEditHelper::GetAlignment() { return FEdit->Alignment(); }
bool TcxCustomInnerTextEditHelper::GetAutoSelect() { return FEdit->AutoSelect(); }
TcxEditEchoMode TcxCustomInnerTextEditHelper::GetEchoMode() { return FEdit->EchoMode(); }

char TcxCustomInnerTextEditHelper::GetImeLastChar() {
  return FEdit->ImeCharCount() == 2 ? static_cast<char>(FEdit->ImeLastChar()) : 0;
}

TImeMode TcxCustomInnerTextEditHelper::GetImeMode() { return FEdit->ImeMode(); }
TImeName TcxCustomInnerTextEditHelper::GetImeName() { return FEdit->ImeName(); }
char TcxCustomInnerTextEditHelper::GetPasswordChar() { return FEdit->EditPasswordChar(); }

int32_t TcxCustomInnerTextEditHelper::GetSelLength() {
  // While an input-method character is pending, the selection saved before that character is
  // answered, because the native one may already have moved. Without a window the answer is 0.
  if (FEdit->ImeCharCount() > 0) return SavedSelLength;
  return FEdit->HandleAllocated() ? FEdit->NativeSelLength() : 0;
}

int32_t TcxCustomInnerTextEditHelper::GetSelStart() {
  if (FEdit->ImeCharCount() > 0) return SavedSelStart;
  return FEdit->HandleAllocated() ? FEdit->NativeSelStart() : 0;
}

void TcxCustomInnerTextEditHelper::SetAlignment(TAlignment Value) {
  TcxCustomTextEdit* edit = FEdit->Container();
  // An editor that wants left alignment while editing overrides the requested value. An edit whose
  // owner is no text editor has no Container and takes the value as given.
  if (edit && edit->ActiveProperties()->UseLeftAlignmentOnEditing()) Value = taLeftJustify;
  FEdit->SetAlignment(Value);
}

void TcxCustomInnerTextEditHelper::SetAutoSelect(bool Value) { FEdit->SetAutoSelect(Value); }
void TcxCustomInnerTextEditHelper::SetEchoMode(TcxEditEchoMode Value) { FEdit->SetEchoMode(Value); }
void TcxCustomInnerTextEditHelper::SetImeMode(TImeMode Value) { FEdit->SetImeMode(Value); }
void TcxCustomInnerTextEditHelper::SetImeName(const TImeName& Value) { FEdit->SetImeName(Value); }
void TcxCustomInnerTextEditHelper::SetPasswordChar(char Value) { FEdit->SetEditPasswordChar(Value); }

// Without a window the value is dropped, not remembered. While an input-method character is
// pending it goes to the saved selection, which WMCharRouted may put back into the native control
// afterwards.
void TcxCustomInnerTextEditHelper::SetSelLength(int32_t Value) {
  if (!FEdit->HandleAllocated()) return;
  if (FEdit->ImeCharCount() > 0)
    SavedSelLength = Value;
  else
    FEdit->TCustomEdit::SetSelLength(Value);
}

void TcxCustomInnerTextEditHelper::SetSelStart(int32_t Value) {
  if (!FEdit->HandleAllocated()) return;
  if (FEdit->ImeCharCount() > 0)
    SavedSelStart = Value;
  else
    FEdit->TCustomEdit::SetSelStart(Value);
}

// ---- TcxCustomInnerTextEdit ---------------------------------------------------------------------------------

TcxCustomInnerTextEdit::TcxCustomInnerTextEdit(TComponent* AOwner) : inherited(AOwner) {}

void TcxCustomInnerTextEdit::AfterConstruction() {
  // FHelper is assigned only after the base's AfterConstruction, and FIsCreating stays true until
  // the defaults below are in place.
  FIsCreating = true;
  inherited::AfterConstruction();
  FHelper = New<TcxCustomInnerTextEditHelper>(this);
  SetControlStyle(ControlStyle() + csDoubleClicks);
  SetParentColor(true);
  SetParentFont(false);
  // The fields are set directly, not through the setters, so no window is recreated and no
  // password character is applied during construction.
  FEchoMode = eemNormal;
  FAlignment = taLeftJustify;
  FIsCreating = false;
}

TcxCustomInnerTextEditHelper* TcxCustomInnerTextEdit::Helper() const {
  // The static cast holds because AfterConstruction puts an object of exactly this class into
  // FHelper.
  return static_cast<TcxCustomInnerTextEditHelper*>(FHelper);
}

IcxInnerTextEdit* TcxCustomInnerTextEdit::InnerTextEdit() const { return Helper(); }

// Null when the owner is not a text editor; the methods below test for that before they use the
// result.
TcxCustomTextEdit* TcxCustomInnerTextEdit::Container() const { return dynamic_cast<TcxCustomTextEdit*>(Owner()); }

void TcxCustomInnerTextEdit::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  // The alignment is a window style that CreateParams reads, so an existing window must be made
  // anew. Without one the field simply waits for the first creation.
  if (HandleAllocated()) RecreateWnd();
}

void TcxCustomInnerTextEdit::SetEchoMode(TcxEditEchoMode Value) {
  if (FEchoMode == Value) return;
  FEchoMode = Value;
  ApplyPasswordChar();
}

void TcxCustomInnerTextEdit::SetEditPasswordChar(char Value) {
  if (FPasswordChar == Value) return;
  FPasswordChar = Value;
  // In the other echo modes the character is only remembered; SetEchoMode applies it when the mode
  // becomes eemPassword.
  if (FEchoMode == eemPassword) ApplyPasswordChar();
}

void TcxCustomInnerTextEdit::ApplyPasswordChar() {
  char32_t c = 0;
  // The cast through unsigned char keeps a character above 127 from being sign-extended: 0x95
  // stays 0x95 instead of becoming 0xFFFFFF95. With no character set, '*' is used; outside
  // eemPassword the 0 passed on turns masking off.
  if (FEchoMode == eemPassword) c = FPasswordChar ? static_cast<char32_t>(static_cast<unsigned char>(FPasswordChar)) : U'*';
  TCustomEdit::SetPasswordChar(c);
}

void TcxCustomInnerTextEdit::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  if (FAlignment == taRightJustify) Params.Style |= ES_RIGHT;
  if (FAlignment == taCenter) Params.Style |= ES_CENTER;
  // The frame styles are removed after the base has filled in its own, so whatever border it asked
  // for is gone and only the editor's is seen.
  Params.Style &= ~(WS_BORDER | WS_DLGFRAME | WS_THICKFRAME);
  Params.Style |= ES_AUTOHSCROLL;
  Params.ExStyle &= ~WS_EX_CLIENTEDGE;
}

void TcxCustomInnerTextEdit::CreateWnd() {
  inherited::CreateWnd();
  // Margins belong to the window and are lost with it, so each new window, such as the one
  // SetAlignment causes, needs them again.
  SetMargins();
}

void TcxCustomInnerTextEdit::SetMargins() {
  if (HandleAllocated()) ::SendMessage(Handle(), EM_SETMARGINS, kTextEditMarginFlags, kTextEditMargins);
}

// ---- keys ----

void TcxCustomInnerTextEdit::FilterChar(char32_t& Key) {
  TcxCustomTextEdit* edit = Container();
  // A key set to 0 here never reaches the native control. In a standalone editor with BeepOnEnter
  // off, Enter is swallowed, while Esc passes unless a popup has just closed; an in-place editor
  // swallows both.
  if (edit && (Key == U'\r' || Key == 27) &&
      (edit->IsInplace() || edit->PopupJustClosed() || (Key == U'\r' && !edit->BeepOnEnter()))) {
    // The flag is cleared together with the swallowed key, so one popup closing accounts for one
    // Enter or Esc and not for the next.
    edit->SetPopupJustClosed(false);
    Key = 0;
  }
}

void TcxCustomInnerTextEdit::SaveState(TcxCustomInnerTextEditPrevState& AState) {
  // Without a window there is no selection to read; the false flag makes IsStateChanged answer
  // true later.
  AState.IsPrevTextSaved = HandleAllocated();
  if (!AState.IsPrevTextSaved) return;
  AState.PrevText = Text();
  AState.PrevSelStart = NativeSelStart();
  AState.PrevSelLength = NativeSelLength();
}

bool TcxCustomInnerTextEdit::IsStateChanged(const TcxCustomInnerTextEditPrevState& AState) {
  // An unknown state counts as changed, so WMKeyDownRouted does not report a key as ignored when
  // the window was missing before or after it.
  if (!HandleAllocated() || !AState.IsPrevTextSaved) return true;
  // The text is compared without regard to case: a key that only turns "a" into "A" and leaves the
  // selection where it was counts as no change.
  return NativeSelStart() != AState.PrevSelStart || NativeSelLength() != AState.PrevSelLength ||
         AnsiUpperCase(Text()) != AnsiUpperCase(AState.PrevText);
}

void TcxCustomInnerTextEdit::WMKeyDownRouted(TMessage& Message) {
  TcxCustomTextEdit* edit = Container();
  // With the popup open, keys the properties claim for the lookup go to the list's window instead
  // of the edit. They end here even when there is no list window to receive them.
  if (edit && edit->HasPopupWindow() &&
      edit->ActiveProperties()->IsSpecialLookupChar(static_cast<char32_t>(Message.WParam))) {
    if (IcxTextEditLookupData* lookup = edit->GetLookupDataIntf())
      if (TWinControl* list = lookup->GetListControl(); list && list->HandleAllocated())
        ::SendMessage(list->Handle(), WM_KEYDOWN, Message.WParam, Message.LParam);
    return;
  }
  TcxCustomInnerTextEditPrevState state;
  SaveState(state);
  // The flag is reset before the dispatch, so its value afterwards speaks of this key and not of
  // an earlier one.
  SetKeyConsumed(false);
  // A key handler may free the edit, so the link is checked before any member is touched again.
  TObjectLink<TcxCustomInnerTextEdit> alive(this);
  inherited::ControlWndProc(Message);
  if (!alive || !edit) return;
  // A key the native control ignored (Left at the start of the text) may still be of use to a host.
  if (!KeyConsumed() && !IsStateChanged(state)) {
    // The key is read from the message after the dispatch; one that was set to 0 on the way raises
    // no event.
    uint16_t key = static_cast<uint16_t>(Message.WParam);
    if (key != 0) edit->DoAfterKeyDown(key, KeyDataToShiftState(Message.LParam));
  }
}

void TcxCustomInnerTextEdit::WMCharRouted(TMessage& Message) {
  TcxCustomInnerTextEditPrevState state;
  SaveState(state);
  SetKeyConsumed(false);
  TObjectLink<TcxCustomInnerTextEdit> alive(this);
  inherited::ControlWndProc(Message);
  if (!alive) return;
  TcxCustomTextEdit* edit = Container();
  if (FImeCharCount > 0) {
    --FImeCharCount;
    // When the last pending character is done and the editor has a find selection, the selection
    // saved before it is restored. The start goes first, because in the VCL setting it collapses
    // the selection.
    if (FImeCharCount == 0 && edit && edit->FindSelection() && HandleAllocated()) {
      TCustomEdit::SetSelStart(Helper()->SavedSelStart);
      TCustomEdit::SetSelLength(Helper()->SavedSelLength);
    }
  }
  if (!edit) return;
  edit->SetLookupTextChangeLock(false);
  // A character that changed the text or the selection ends the find selection, unless its
  // handling marked it as consumed.
  if (!KeyConsumed() && IsStateChanged(state)) edit->SetFindSelection(false);
}

void TcxCustomInnerTextEdit::ControlWndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_KEYDOWN:
      WMKeyDownRouted(Message);
      return;
    case WM_CHAR:
      WMCharRouted(Message);
      return;
    case kTextEditImeCharMessage: {
      uint32_t c = static_cast<uint32_t>(Message.WParam);
      // The count and the saved selection are set before the character is sent, since the helper's
      // getters answer from them while it is processed. WMCharRouted counts it down again.
      FImeCharCount = 1;
      FImeLastChar = static_cast<uint8_t>(c & 0xFF);
      Helper()->SavedSelStart = HandleAllocated() ? NativeSelStart() : 0;
      Helper()->SavedSelLength = HandleAllocated() ? NativeSelLength() : 0;
      // SendMessage is synchronous: WMCharRouted runs to its end inside this call. Afterwards only
      // the message is touched, so the edit may be gone by then.
      if (HandleAllocated()) ::SendMessage(Handle(), WM_CHAR, Message.WParam, Message.LParam);
      Message.Result = 0;
      return;
    }
    // The editor paints the border and the background.
    case WM_ERASEBKGND:
      // A nonzero result tells Windows that the background is already erased.
      Message.Result = 1;
      return;
    case WM_NCPAINT:
      Message.Result = 0;
      return;
    case WM_SIZE:
      inherited::ControlWndProc(Message);
      SetMargins();
      return;
    case WM_GETDLGCODE: {
      inherited::ControlWndProc(Message);
      TcxCustomTextEdit* edit = Container();
      // Asks the dialog manager to leave keys such as Enter, Esc and Tab to the edit, where an
      // in-place editor or an open popup needs them. It is added after the inherited call, which
      // sets the result first.
      if (edit && (edit->IsInplace() || edit->HasPopupWindow())) Message.Result |= DLGC_WANTALLKEYS;
      return;
    }
    default:
      break;
  }
  inherited::ControlWndProc(Message);
}

// ---- the editor's side -----------------------------------------------------------------------------------

void TcxCustomTextEdit::InnerClipboardMessage(TMessage& Message, bool AInnerReadOnly) {
  Message.Result = 0;
  // The clipboard work counts as a keyboard action while it runs. The old flag returns on each way
  // out, exceptions included, unless a handler has freed the editor.
  bool saved = KeyboardAction();
  SetKeyboardAction(true);
  TObjectLink<TcxCustomTextEdit> alive(this);
  ScopeExit restore([&] {
    if (alive) SetKeyboardAction(saved);
  });
  switch (Message.Msg) {
    case WM_CUT:
      // Cutting from a read-only edit still copies the selection, while paste and clear do nothing
      // there.
      if (AInnerReadOnly)
        CopyToClipboard();
      else
        CutToClipboard();
      break;
    case WM_PASTE:
      if (!AInnerReadOnly) PasteFromClipboard();
      break;
    case WM_CLEAR:
      if (!AInnerReadOnly) ClearSelection();
      break;
    default:
      break;
  }
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomInnerTextEdit)
RTL_DEFINE_CLASS(TcxCustomInnerTextEditHelper)

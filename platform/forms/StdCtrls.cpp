// The standard controls. What lives where:
//   TCustomEdit, TMemoStrings and TCustomMemo
//   TButton, TCheckBox, TLabel, TGroupBox, TRadioButton
//   owner drawing (shared by the list box and the combo box)
//   TListBoxStrings and TCustomListBox, TComboBoxStrings and TCustomComboBox
#include "forms/StdCtrls.h"

#include "forms/Buttons.h"
#include "forms/CheckLst.h"
#include "forms/FileCtrl.h"
#include "forms/Menus.h"

#include <algorithm>

#include "rtl/ClassRegistry.h"
#include "rtl/Clock.h"
#include "rtl/ObjLinks.h"
#include "rtl/TypInfo.h"
#include "rtl/Utf8.h"

// A prop line ties a property name to its getter and setter and may name a default. That default
// has to agree with what a new control really holds: TabStop is true here because the constructor
// sets FTabStop to true. Change the two together.
RTL_PUBLISHED(TCustomEdit) {
  prop("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength).Default(0);
  prop("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly).Default(false);
  prop("CharCase", &TCustomEdit::CharCase, &TCustomEdit::SetCharCase).Default(ecNormal);
  prop("BorderStyle", &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle).Default(bsSingle);
  prop("AutoSelect", &TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect).Default(true);
  prop("HideSelection", &TCustomEdit::HideSelection, &TCustomEdit::SetHideSelection).Default(true);
  prop("OEMConvert", &TCustomEdit::OEMConvert, &TCustomEdit::SetOEMConvert).Default(false);
  prop("TabStop", &TCustomEdit::TabStop, &TCustomEdit::SetTabStop).Default(true);
  event("OnChange", &TCustomEdit::OnChange, &TCustomEdit::OnChange);
}

RTL_PUBLISHED(TCustomMemo) {
  prop("Lines", &TCustomMemo::Lines, &TCustomMemo::SetLines);
  prop("ScrollBars", &TCustomMemo::ScrollBars, &TCustomMemo::SetScrollBars).Default(ssNone);
  prop("WordWrap", &TCustomMemo::WordWrap, &TCustomMemo::SetWordWrap).Default(true);
  prop("WantReturns", &TCustomMemo::WantReturns, &TCustomMemo::SetWantReturns).Default(true);
  prop("WantTabs", &TCustomMemo::WantTabs, &TCustomMemo::SetWantTabs).Default(false);
  prop("Alignment", &TCustomMemo::Alignment, &TCustomMemo::SetAlignment).Default(taLeftJustify);
}

RTL_PUBLISHED(TButton) {
  prop("Default", &TButton::Default, &TButton::SetDefault).Default(false);
  prop("Cancel", &TButton::Cancel, &TButton::SetCancel).Default(false);
  prop("ModalResult", &TButton::ModalResult, &TButton::SetModalResult).Default(0);
  prop("TabStop", &TButton::TabStop, &TButton::SetTabStop).Default(true);
}

RTL_PUBLISHED(TCheckBox) {
  prop("AllowGrayed", &TCheckBox::AllowGrayed, &TCheckBox::SetAllowGrayed).Default(false);
  prop("Checked", &TCheckBox::Checked, &TCheckBox::SetChecked).Default(false);
  prop("State", &TCheckBox::State, &TCheckBox::SetState).Default(cbUnchecked);
  prop("TabStop", &TCheckBox::TabStop, &TCheckBox::SetTabStop).Default(true);
}

// TabStop defaults to false here, unlike the button and the check box: the constructor clears it,
// and SetChecked turns it on for the button that is checked.
RTL_PUBLISHED(TRadioButton) {
  prop("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked).Default(false);
  prop("TabStop", &TRadioButton::TabStop, &TRadioButton::SetTabStop).Default(false);
}

RTL_PUBLISHED(TCustomListBox) {
  prop("Items", &TCustomListBox::Items, &TCustomListBox::SetItems);
  prop("MultiSelect", &TCustomListBox::MultiSelect, &TCustomListBox::SetMultiSelect).Default(false);
  prop("ExtendedSelect", &TCustomListBox::ExtendedSelect, &TCustomListBox::SetExtendedSelect).Default(true);
  prop("Sorted", &TCustomListBox::Sorted, &TCustomListBox::SetSorted).Default(false);
  prop("Style", &TCustomListBox::Style, &TCustomListBox::SetStyle).Default(lbStandard);
  prop("ItemHeight", &TCustomListBox::ItemHeight, &TCustomListBox::SetItemHeight);
  prop("ItemIndex", &TCustomListBox::ItemIndex, &TCustomListBox::SetItemIndex).Default(-1);
  prop("Columns", &TCustomListBox::Columns, &TCustomListBox::SetColumns).Default(0);
  prop("IntegralHeight", &TCustomListBox::IntegralHeight, &TCustomListBox::SetIntegralHeight).Default(false);
  prop("BorderStyle", &TCustomListBox::BorderStyle, &TCustomListBox::SetBorderStyle).Default(bsSingle);
  prop("TabStop", &TCustomListBox::TabStop, &TCustomListBox::SetTabStop).Default(true);
  // Count is stored only for a virtual list, the one kind whose count is set directly. For the
  // others SetCount does nothing, and the count follows from Items.
  prop("Count", &TCustomListBox::Count, &TCustomListBox::SetCount).Stored(&TCustomListBox::IsVirtual);
  prop("AutoComplete", &TCustomListBox::AutoComplete, &TCustomListBox::SetAutoComplete).Default(true);
  prop("TabWidth", &TCustomListBox::TabWidth, &TCustomListBox::SetTabWidth).Default(0);
  event("OnDrawItem", &TCustomListBox::OnDrawItem, &TCustomListBox::OnDrawItem);
  event("OnMeasureItem", &TCustomListBox::OnMeasureItem, &TCustomListBox::OnMeasureItem);
  event("OnData", &TCustomListBox::OnData, &TCustomListBox::OnData);
  event("OnDataFind", &TCustomListBox::OnDataFind, &TCustomListBox::OnDataFind);
  event("OnDataObject", &TCustomListBox::OnDataObject, &TCustomListBox::OnDataObject);
}

RTL_PUBLISHED(TCustomComboBox) {
  prop("Style", &TCustomComboBox::Style, &TCustomComboBox::SetStyle).Default(csDropDown);
  prop("Items", &TCustomComboBox::Items, &TCustomComboBox::SetItems);
  prop("ItemIndex", &TCustomComboBox::ItemIndex, &TCustomComboBox::SetItemIndex).Default(-1);
  prop("Sorted", &TCustomComboBox::Sorted, &TCustomComboBox::SetSorted).Default(false);
  prop("DropDownCount", &TCustomComboBox::DropDownCount, &TCustomComboBox::SetDropDownCount).Default(8);
  prop("CharCase", &TCustomComboBox::CharCase, &TCustomComboBox::SetCharCase).Default(ecNormal);
  prop("MaxLength", &TCustomComboBox::MaxLength, &TCustomComboBox::SetMaxLength).Default(0);
  prop("ItemHeight", &TCustomComboBox::ItemHeight, &TCustomComboBox::SetItemHeight);
  prop("TabStop", &TCustomComboBox::TabStop, &TCustomComboBox::SetTabStop).Default(true);
  event("OnChange", &TCustomComboBox::OnChange, &TCustomComboBox::OnChange);
  event("OnSelect", &TCustomComboBox::OnSelect, &TCustomComboBox::OnSelect);
  event("OnDropDown", &TCustomComboBox::OnDropDown, &TCustomComboBox::OnDropDown);
  event("OnCloseUp", &TCustomComboBox::OnCloseUp, &TCustomComboBox::OnCloseUp);
  event("OnDrawItem", &TCustomComboBox::OnDrawItem, &TCustomComboBox::OnDrawItem);
  event("OnMeasureItem", &TCustomComboBox::OnMeasureItem, &TCustomComboBox::OnMeasureItem);
}

RTL_PUBLISHED(TLabel) {
  prop("Alignment", &TLabel::Alignment, &TLabel::SetAlignment).Default(taLeftJustify);
  prop("AutoSize", &TLabel::AutoSize, &TLabel::SetAutoSize).Default(true);
  prop("WordWrap", &TLabel::WordWrap, &TLabel::SetWordWrap).Default(false);
  prop("Transparent", &TLabel::Transparent, &TLabel::SetTransparent).Default(false);
  prop("ShowAccelChar", &TLabel::ShowAccelChar, &TLabel::SetShowAccelChar).Default(true);
  prop("FocusControl", &TLabel::FocusControl, &TLabel::SetFocusControl);
}

// Binds messages to the methods that handle them. The CN_ messages are notifications a child
// window sends to its parent, handed back to the control they concern, so a control reacts to its
// own window's clicks and changes.
RTL_MESSAGE(TCustomEdit, CN_COMMAND, CNCommand);
RTL_MESSAGE(TCustomEdit, WM_CONTEXTMENU, WMContextMenu);
RTL_MESSAGE(TCustomMemo, WM_GETDLGCODE, WMGetDlgCode);
RTL_MESSAGE(TButton, CN_COMMAND, CNCommand);
RTL_MESSAGE(TButton, CM_DIALOGKEY, CMDialogKey);
RTL_MESSAGE(TCheckBox, CN_COMMAND, CNCommand);
RTL_MESSAGE(TButton, CM_DIALOGCHAR, CMDialogChar);
RTL_MESSAGE(TCheckBox, CM_DIALOGCHAR, CMDialogChar);
RTL_MESSAGE(TRadioButton, CN_COMMAND, CNCommand);
RTL_MESSAGE(TRadioButton, CM_DIALOGCHAR, CMDialogChar);
RTL_MESSAGE(TRadioButton, WM_SETFOCUS, WMSetFocus);
RTL_MESSAGE(TCustomListBox, CN_COMMAND, CNCommand);
RTL_MESSAGE(TCustomListBox, CN_DRAWITEM, CNDrawItem);
RTL_MESSAGE(TCustomListBox, CN_MEASUREITEM, CNMeasureItem);
RTL_MESSAGE(TCustomListBox, WM_NCCREATE, WMNCCreate);
RTL_MESSAGE(TCustomListBox, WM_SIZE, WMSize);
RTL_MESSAGE(TCustomComboBox, CN_COMMAND, CNCommand);
RTL_MESSAGE(TCustomComboBox, CN_DRAWITEM, CNDrawItem);
RTL_MESSAGE(TCustomComboBox, CN_MEASUREITEM, CNMeasureItem);
RTL_MESSAGE(TCustomComboBox, WM_NCCREATE, WMNCCreate);
RTL_MESSAGE(TLabel, CM_TEXTCHANGED, CMTextChanged);
RTL_MESSAGE(TLabel, CM_FONTCHANGED, CMFontChanged);
RTL_MESSAGE(TLabel, CM_DIALOGCHAR, CMDialogChar);
RTL_MESSAGE(TGroupBox, CM_TEXTCHANGED, CMTextChanged);
RTL_MESSAGE(TGroupBox, CM_DIALOGCHAR, CMDialogChar);

namespace {

// The characters [start, start + len) of s, counted as the edit control counts its positions (an invalid
// byte is one character).
String CodePointSlice(const String& s, int32_t start, int32_t len) {
  // Both ends are turned from character counts into byte offsets. In "Да!" the slice at 1 of
  // length 1 covers bytes 2 to 4, as each of these Cyrillic letters takes two bytes.
  size_t a = Utf8ByteOffset(s, start), b = Utf8ByteOffset(s, start + len);
  return s.substr(a, b - a);
}

}  // namespace

// Finds the first single ampersand and compares the character after it with the key, ignoring
// case; later ampersands are not looked at. A doubled ampersand is a literal one and is stepped
// over: in "A && &B" the pair at 2 and 3 is skipped and the one at 5 yields B. An ampersand at the
// very end marks nothing, because the loop stops one byte before the end.
bool IsAccel(char32_t key, const String& caption) {
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    return UnicodeToUpper(Utf8CodePointAt(caption, i + 1)) == UnicodeToUpper(key);
  }
  return false;
}

// ---- TCustomEdit ----------------------------------------------------------------------------------

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  // csFixedHeight suits a single-line field; the memo constructor takes it out again.
  FControlStyle = TControlStyle{csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight};
  FWidth = 121;
  FHeight = 21;
  FTabStop = true;
  FColor = clWindow;
  FParentColor = false;
}

// Turns the stored properties into window styles. It runs for each window made, so a setter that
// cannot change a live window only stores its value and calls RecreateWnd. ES_AUTOHSCROLL is set
// for all edits here; a wrapping memo removes it afterwards in its own CreateParams.
void TCustomEdit::CreateParams(TCreateParams& p) {
  inherited::CreateParams(p);
  CreateSubClass(p, "EDIT");
  p.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL;
  // The single border of an edit is the sunken 3-D client edge, as the window system draws its edits.
  if (FBorderStyle == bsSingle) p.ExStyle |= WS_EX_CLIENTEDGE;
  if (FReadOnly) p.Style |= ES_READONLY;
  if (FPasswordChar) p.Style |= ES_PASSWORD;
  if (FCharCase == ecUpperCase) p.Style |= ES_UPPERCASE;
  if (FCharCase == ecLowerCase) p.Style |= ES_LOWERCASE;
  if (!FHideSelection) p.Style |= ES_NOHIDESEL;
  if (FOEMConvert) p.Style |= ES_OEMCONVERT;
}

// The case style is swapped on the live window, without making a new one. Both bits are cleared
// first, so going from upper to lower case cannot leave the two set together.
void TCustomEdit::SetCharCase(TEditCharCase v) {
  if (FCharCase == v) return;
  FCharCase = v;
  if (HandleAllocated()) {
    DWORD st = static_cast<DWORD>(GetWindowLong(FHandle, GWL_STYLE)) & ~(ES_UPPERCASE | ES_LOWERCASE);
    if (v == ecUpperCase) st |= ES_UPPERCASE;
    if (v == ecLowerCase) st |= ES_LOWERCASE;
    SetWindowLong(FHandle, GWL_STYLE, static_cast<LONG>(st));
  }
  // The text already there takes the new case too.
  if (v != ecNormal) {
    String t = Text();
    String c = v == ecUpperCase ? Utf8UpperCase(t) : Utf8LowerCase(t);
    // Text that already has the right case is not set again, which spares a needless replacement
    // of the window's text.
    if (c != t) SetText(c);
  }
}

// The border is an extended style given at creation, hence the new window; without a window the
// stored value waits for CreateParams.
void TCustomEdit::SetBorderStyle(TBorderStyle v) {
  if (FBorderStyle == v) return;
  FBorderStyle = v;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomEdit::SetHideSelection(bool v) {
  if (FHideSelection == v) return;
  FHideSelection = v;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomEdit::SetOEMConvert(bool v) {
  if (FOEMConvert == v) return;
  FOEMConvert = v;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomEdit::ClearSelection() { ::SendMessage(Handle(), WM_CLEAR, 0, 0); }
void TCustomEdit::CopyToClipboard() { ::SendMessage(Handle(), WM_COPY, 0, 0); }
void TCustomEdit::CutToClipboard() { ::SendMessage(Handle(), WM_CUT, 0, 0); }
void TCustomEdit::PasteFromClipboard() { ::SendMessage(Handle(), WM_PASTE, 0, 0); }
// The undo history belongs to the window, so without one the answer is simply false, and ClearUndo
// has nothing to empty.
bool TCustomEdit::CanUndo() { return HandleAllocated() && ::SendMessage(FHandle, EM_CANUNDO, 0, 0) != 0; }
void TCustomEdit::Undo() { ::SendMessage(Handle(), WM_UNDO, 0, 0); }
void TCustomEdit::ClearUndo() {
  if (HandleAllocated()) ::SendMessage(FHandle, EM_EMPTYUNDOBUFFER, 0, 0);
}

// Selects the whole text when the focus arrives by keyboard or from code. GetKeyState is negative
// while a button is held down, so the tests for >= 0 mean that neither mouse button is pressed.
void TCustomEdit::DoEnter() {
  // Entering by mouse keeps the caret where the click puts it (a right click keeps the selection too, for
  // the menu it opens); a memo never selects itself.
  if (FAutoSelect && !FControlState.Contains(csLButtonDown) && HandleAllocated() &&
      (GetWindowLong(FHandle, GWL_STYLE) & ES_MULTILINE) == 0 && GetKeyState(VK_LBUTTON) >= 0 &&
      GetKeyState(VK_RBUTTON) >= 0)
    SelectAll();
  // The inherited part comes last, so whatever it calls finds the text already selected.
  inherited::DoEnter();
}

// Gives a new window the state that lives in the window rather than in a style: the length limit,
// the masking character and the modified mark. The mark goes last, with the value DestroyWnd
// saved, so recreation does not make the field look edited or unedited. A limit of 0 leaves the
// window at its own maximum.
void TCustomEdit::CreateWnd() {
  inherited::CreateWnd();
  ::SendMessage(FHandle, EM_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
  if (FPasswordChar) ::SendMessage(FHandle, EM_SETPASSWORDCHAR, static_cast<WPARAM>(FPasswordChar), 0);
  ::SendMessage(FHandle, EM_SETMODIFY, FModified ? TRUE : FALSE, 0);
}

// The text and the modified mark must be read before the inherited call destroys the window that
// holds them. CreateWnd puts the mark back.
void TCustomEdit::DestroyWnd() {
  if (FHandle) {
    FText = Text();
    FModified = ::SendMessage(FHandle, EM_GETMODIFY, 0, 0) != 0;
  }
  inherited::DestroyWnd();
}

void TCustomEdit::SetMaxLength(int32_t v) {
  FMaxLength = std::max(v, 0);
  if (HandleAllocated()) ::SendMessage(FHandle, EM_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
}

// Read-only can be switched on a live window by message, so no recreation is needed; the stored
// flag serves CreateParams for the next window.
void TCustomEdit::SetReadOnly(bool v) {
  FReadOnly = v;
  if (HandleAllocated()) ::SendMessage(FHandle, EM_SETREADONLY, v ? TRUE : FALSE, 0);
}

void TCustomEdit::SetPasswordChar(char32_t v) {
  if (FPasswordChar == v) return;
  FPasswordChar = v;
  // The whole field is repainted too, so text already on screen changes between plain and masked.
  if (HandleAllocated()) {
    ::SendMessage(FHandle, EM_SETPASSWORDCHAR, static_cast<WPARAM>(v), 0);
    ::InvalidateRect(FHandle, nullptr, TRUE);
  }
}

// The selection ends are fetched through pointers because the packed result of EM_GETSEL has only
// 16 bits for each end. Positions count characters, not bytes.
int32_t TCustomEdit::SelStart() {
  DWORD a = 0, b = 0;
  ::SendMessage(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  return static_cast<int32_t>(a);
}

// Sets both ends to v, which collapses the selection. Callers therefore set SelStart first and
// SelLength after it: 3 and then 4 selects positions 3 up to 7.
void TCustomEdit::SetSelStart(int32_t v) { ::SendMessage(Handle(), EM_SETSEL, static_cast<WPARAM>(v), v); }

int32_t TCustomEdit::SelLength() {
  DWORD a = 0, b = 0;
  ::SendMessage(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  return static_cast<int32_t>(b - a);
}

// Keeps the start and moves only the end. Reading the start first matters, since EM_SETSEL takes
// both ends at once.
void TCustomEdit::SetSelLength(int32_t v) {
  int32_t start = SelStart();
  ::SendMessage(Handle(), EM_SETSEL, static_cast<WPARAM>(start), start + v);
}

// The window answers in characters while Text() is UTF-8, so the slice goes through CodePointSlice
// rather than a plain substr.
String TCustomEdit::SelText() {
  DWORD a = 0, b = 0;
  ::SendMessage(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  return CodePointSlice(Text(), static_cast<int32_t>(a), static_cast<int32_t>(b - a));
}

// Replaces the selection, or inserts at the caret when nothing is selected. The zero wParam means
// the replacement cannot be undone.
void TCustomEdit::SetSelText(const String& v) {
  ::SendMessage(Handle(), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(v.c_str()));
}

// With a window the window's own mark is the truth, as typing sets it there; FModified counts only
// while there is no window.
bool TCustomEdit::Modified() {
  if (!HandleAllocated()) return FModified;
  return ::SendMessage(FHandle, EM_GETMODIFY, 0, 0) != 0;
}

void TCustomEdit::SetModified(bool v) {
  FModified = v;
  if (HandleAllocated()) ::SendMessage(FHandle, EM_SETMODIFY, v ? TRUE : FALSE, 0);
}

// Start 0 with end -1 is the edit window's way of saying the whole text.
void TCustomEdit::SelectAll() { ::SendMessage(Handle(), EM_SETSEL, 0, -1); }

// Decides who answers a context menu request, in order: an earlier handler, the focus check,
// TakeContextMenu, the default handling for places outside the text, HostContextPopup, and finally
// the built-in edit menu. Handlers run on the way may free the field or destroy its window, so
// alive and HandleAllocated() are tested again after each of those calls.
void TCustomEdit::WMContextMenu(TMessage& m) {
  if (m.Result != 0) return;
  TObjectLink<TCustomEdit> alive(this);
  POINT screen{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
  // A request from the keyboard carries -1, -1 instead of a mouse position, so it skips the tests
  // on where the click fell.
  const bool keyboard = screen.x == -1 && screen.y == -1;
  // A right click in the text gave the field the keyboard as the button went down (the field's window
  // takes it then, as for the left button). A field that could not take it (the one that has it refused
  // to let it go) opens no menu: whatever menu opened would act on a field that shows neither the caret
  // nor its selection.
  if (!keyboard && HandleAllocated() && !ComponentState().Contains(csDesigning) && GetFocus() != Handle()) {
    RECT area = ClientRect();
    if (PtInRect(&area, ScreenToClient(screen))) {
      // Marking the message as handled stops it here, so nothing further opens a menu for it.
      m.Result = 1;
      return;
    }
  }
  if (TakeContextMenu(m) || !alive) return;
  if (!HandleAllocated()) return;
  RECT client = ClientRect();
  // Outside the text (a memo's scroll bar) and at design time the request goes on as before.
  if (ComponentState().Contains(csDesigning) || (!keyboard && !PtInRect(&client, ScreenToClient(screen)))) {
    DefaultHandler(m);
    return;
  }
  // Set before the menu is shown, because the field may be gone when the calls below return.
  m.Result = 1;
  if (HostContextPopup(screen) || !alive || !HandleAllocated()) return;
  if (keyboard) {
    // Under the caret when it is in view, else at the top left of the field.
    POINT p{0, 0};
    POINT caret{};
    // The caret counts only when this field has the focus, as GetCaretPos reports the one caret of
    // the thread's focused window.
    if (GetFocus() == Handle() && GetCaretPos(&caret) && PtInRect(&client, caret)) {
      TEXTMETRIC tm{};
      HDC dc = GetDC(Handle());
      // The metrics must be those of the field's own font, so it is selected into the DC first. A
      // null font means the window draws with the system font, which a fresh DC already has.
      auto font = reinterpret_cast<HGDIOBJ>(::SendMessage(Handle(), WM_GETFONT, 0, 0));
      HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
      GetTextMetrics(dc, &tm);
      if (old) SelectObject(dc, old);
      ReleaseDC(Handle(), dc);
      // The menu opens one text line below the caret, but not below the field: with the caret at y
      // 3 and a height of 13 it opens at 16, or at client.bottom if that is less.
      p = POINT{caret.x, std::min<LONG>(caret.y + tm.tmHeight, client.bottom)};
    }
    screen = ClientToScreen(p);
  }
  PopupEditMenu(screen);
}

// Builds the menu from a snapshot of the window's state: read-only, masking, selection, undo and
// clipboard decide which entries are enabled. The entries act by sending plain edit messages to
// the field.
void TCustomEdit::PopupEditMenu(POINT screen) {
  const HWND h = Handle();
  const bool readOnly = (GetWindowLong(h, GWL_STYLE) & ES_READONLY) != 0;
  const bool password = ::SendMessage(h, EM_GETPASSWORDCHAR, 0, 0) != 0;
  DWORD selStart = 0, selEnd = 0;
  ::SendMessage(h, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart), reinterpret_cast<LPARAM>(&selEnd));
  const bool selected = selStart != selEnd;
  // Counted in characters so that it can be compared with the selection ends, which are characters
  // as well.
  const auto length = static_cast<DWORD>(Utf8Length(Text()));
  const bool canUndo = ::SendMessage(h, EM_CANUNDO, 0, 0) != 0;
  const bool canPaste = IsClipboardFormatAvailable(CF_TEXT) != 0;

  // Declared before the menu's guard and so destroyed after it: the click handlers refer to alive,
  // which must outlast the menu that holds them.
  TObjectLink<TCustomEdit> alive(this);
  TPopupMenu* menu = New<TPopupMenu>(nullptr);
  // Frees the menu on each way out of the method, an exception included. The items are created
  // with the menu as their owner.
  struct FreeMenu {
    TPopupMenu* Menu;
    ~FreeMenu() { Menu->Free(); }
  } freeMenu{menu};
  auto add = [&](const char* caption, bool enabled, UINT msg, WPARAM wp, LPARAM lp) {
    auto* item = New<TMenuItem>(menu);
    item->SetCaption(caption);
    item->SetEnabled(enabled);
    item->OnClick = [&alive, msg, wp, lp](TObject*) {
      // The field is looked up again at the moment of the click, since it may have been freed or
      // have lost its window while the menu was open.
      if (alive && alive->HandleAllocated()) ::SendMessage(alive->Handle(), msg, wp, lp);
    };
    menu->Items()->Add(item);
  };
  auto line = [&] {
    auto* item = New<TMenuItem>(menu);
    item->SetCaption(cLineCaption);
    menu->Items()->Add(item);
  };
  add("Отменить", canUndo && !readOnly, WM_UNDO, 0, 0);
  line();
  // A masked field offers neither cut nor copy, which would put its text on the clipboard;
  // deleting and pasting stay possible.
  add("Вырезать", selected && !readOnly && !password, WM_CUT, 0, 0);
  add("Копировать", selected && !password, WM_COPY, 0, 0);
  add("Вставить", canPaste && !readOnly, WM_PASTE, 0, 0);
  add("Удалить", selected && !readOnly, WM_CLEAR, 0, 0);
  line();
  // Enabled only when there is text and it is not wholly selected: with 5 characters, a selection
  // of 0 to 3 enables it and one of 0 to 5 does not.
  add("Выделить все", length > 0 && !(std::min(selStart, selEnd) == 0 && std::max(selStart, selEnd) >= length), EM_SETSEL,
      0, static_cast<LPARAM>(-1));
  menu->SetPopupComponent(this);
  menu->Popup(screen.x, screen.y);
}

void TCustomEdit::CNCommand(TMessage& m) {
  // The notification code is in the high word. While the window is being recreated its text is put
  // back, which is no edit by the user, so FRecreating holds OnChange back.
  if (HIWORD(static_cast<uintptr_t>(m.WParam)) == EN_CHANGE && !FRecreating) Change();
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

// ---- TMemoStrings ---------------------------------------------------------------------------------

int32_t TMemoStrings::GetCount() {
  HWND h = FMemo->Handle();
  // The window reports at least one line even when empty, so an empty memo comes out as 0 after
  // the step below. "a" followed by a line break is two window lines and counts as 1. In a
  // wrapping memo these are the lines as displayed, not the paragraphs.
  int32_t n = static_cast<int32_t>(::SendMessage(h, EM_GETLINECOUNT, 0, 0));
  // The empty line after a final line break is no line of its own.
  if (n > 0 && ::SendMessage(h, EM_LINELENGTH, static_cast<WPARAM>(::SendMessage(h, EM_LINEINDEX, n - 1, 0)), 0) == 0)
    --n;
  return n;
}

String TMemoStrings::Get(int32_t index) {
  HWND h = FMemo->Handle();
  LRESULT start = ::SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(index), 0);
  // EM_LINEINDEX answers -1 past the last line, so an index too large gives an empty string and no
  // error.
  if (start < 0) return String();
  // EM_LINELENGTH counts characters; a UTF-8 character takes at most 4 bytes.
  size_t room = static_cast<size_t>(::SendMessage(h, EM_LINELENGTH, static_cast<WPARAM>(start), 0)) * 4 + 2;
  room = std::max<size_t>(room, sizeof(WORD));
  // EM_GETLINE reads the buffer's size from its first WORD before overwriting it, and writes no
  // terminator. The buffer therefore starts with its size, capped at what a WORD can hold, and is
  // cut to the returned length afterwards. A line of 10 characters gets 10 * 4 + 2 = 42 bytes.
  String buf(room, '\0');
  *reinterpret_cast<WORD*>(buf.data()) = static_cast<WORD>(std::min<size_t>(room, 0xFFFF));
  LRESULT n = ::SendMessage(h, EM_GETLINE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buf.data()));
  buf.resize(static_cast<size_t>(std::max<LRESULT>(n, 0)));
  return buf;
}

void TMemoStrings::Clear() { FMemo->Clear(); }

// Selects the line together with its line break, up to the start of the next line, and replaces it
// with nothing.
void TMemoStrings::Delete(int32_t index) {
  HWND h = FMemo->Handle();
  LRESULT start = ::SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(index), 0);
  if (start < 0) return;
  LRESULT next = ::SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(index + 1), 0);
  if (next < 0) next = start + ::SendMessage(h, EM_LINELENGTH, static_cast<WPARAM>(start), 0);
  ::SendMessage(h, EM_SETSEL, static_cast<WPARAM>(start), next);
  ::SendMessage(h, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(""));
}

// Puts the text and a line break at the start of line index, pushing that line down. An index at
// or past the count appends, however large it is; a negative one is ignored.
void TMemoStrings::Insert(int32_t index, const String& s) {
  if (index < 0) return;
  HWND h = FMemo->Handle();
  LRESULT pos = 0;
  String line = s + "\r\n";
  if (index < GetCount()) {
    pos = ::SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(index), 0);
  } else {
    // Past the last line: append, starting a new line when the text does not end with one.
    LRESULT last = ::SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(::SendMessage(h, EM_GETLINECOUNT, 0, 0) - 1), 0);
    LRESULT lastLength = ::SendMessage(h, EM_LINELENGTH, static_cast<WPARAM>(last), 0);
    pos = last + lastLength;
    // If the text is "a" without a final break, adding "b" at its end writes a break, "b" and a
    // break, so that "b" does not join the "a". If the final window line is empty, the new text
    // can start right there.
    if (lastLength > 0) line = "\r\n" + line;
  }
  ::SendMessage(h, EM_SETSEL, static_cast<WPARAM>(pos), pos);
  ::SendMessage(h, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

String TMemoStrings::GetTextStr() { return FMemo->Text(); }

void TMemoStrings::SetTextStr(const String& value) {
  // Any line break becomes CR LF, the edit window's own.
  String t;
  t.reserve(value.size());
  // A CR swallows the LF right after it, so a CR LF pair gives one break and not two, while a lone
  // CR or LF gives one each. CR, LF, LF therefore becomes two breaks.
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '\r') {
      t += "\r\n";
      if (i + 1 < value.size() && value[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      t += "\r\n";
    } else {
      t += c;
    }
  }
  FMemo->SetText(t);
}

// ---- TCustomMemo ----------------------------------------------------------------------------------

TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomEdit(AOwner), FLines(New<TMemoStrings>(this)) {
  // A memo can take any height, unlike the single-line field its base class sets up.
  FControlStyle.Exclude(csFixedHeight);
  FWidth = 185;
  FHeight = 89;
}

// The memo made FLines and owns it. The object holds no text of its own, only a way to the memo's
// window, so nothing needs saving here.
TCustomMemo::~TCustomMemo() { FreeAndNil(FLines); }

void TCustomMemo::CreateParams(TCreateParams& p) {
  inherited::CreateParams(p);
  p.Style |= ES_MULTILINE;
  static const DWORD aligns[] = {ES_LEFT, ES_RIGHT, ES_CENTER};
  // The table is indexed by the alignment value, so its order (left, right, centre) must follow
  // that of TAlignment.
  p.Style |= aligns[FAlignment];
  // Without ES_AUTOHSCROLL the edit window wraps long lines at its right edge.
  if (FWordWrap && FScrollBars != ssHorizontal && FScrollBars != ssBoth) p.Style &= ~ES_AUTOHSCROLL;
  // A horizontal scroll bar wins over word wrap: with it the long lines stay whole even if
  // FWordWrap is true, for otherwise there would be nothing to scroll.
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) p.Style |= WS_HSCROLL;
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) p.Style |= WS_VSCROLL;
  if (FWantReturns) p.Style |= ES_WANTRETURN;
}

void TCustomMemo::SetScrollBars(TScrollStyle v) {
  if (FScrollBars == v) return;
  FScrollBars = v;
  if (HandleAllocated()) RecreateWnd();
}

// Starts from the window's own answer and then corrects the bits for Enter and Tab. Without
// DLGC_WANTALLKEYS the Enter key is left to the form, where a default button can take it;
// DLGC_WANTTAB decides whether Tab is typed or moves the focus.
void TCustomMemo::WMGetDlgCode(TMessage& m) {
  DefaultHandler(m);
  if (!FWantReturns) m.Result &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS);
  if (FWantTabs)
    m.Result |= DLGC_WANTTAB;
  else
    m.Result &= ~static_cast<LRESULT>(DLGC_WANTTAB);
}

// A paste, a cut or another replacement of the selection that leaves fewer lines than the memo was scrolled
// past shows as much of the text as the memo holds, as a single-line field does after a change: from the
// first line when it all fits (two lines pasted over a long text scrolled to its end are not the second
// alone above empty rows), else down to the last line on the bottom row. Scrolled to the top and back down
// to where it was, the window stops where its text ends; the caret, in view before, stays so.
void TCustomMemo::DefaultHandler(TMessage& m) {
  const bool replaces = m.Msg == WM_PASTE || m.Msg == EM_REPLACESEL || m.Msg == WM_CUT || m.Msg == WM_CLEAR ||
                        m.Msg == WM_UNDO || m.Msg == EM_UNDO;
  if (!replaces || !FHandle) return inherited::DefaultHandler(m);
  // Counted before the message is handled, as only a drop in the number of lines calls for
  // scrolling.
  const LRESULT lines = ::SendMessage(FHandle, EM_GETLINECOUNT, 0, 0);
  inherited::DefaultHandler(m);
  // Lines only added (a report appending) leave the rows filled as they were.
  if (!FHandle || ::SendMessage(FHandle, EM_GETLINECOUNT, 0, 0) >= lines) return;
  const LRESULT first = ::SendMessage(FHandle, EM_GETFIRSTVISIBLELINE, 0, 0);
  // Already at the first line, so there is nothing above that could be brought into view.
  if (first <= 0) return;
  ::SendMessage(FHandle, EM_LINESCROLL, 0, -first);
  ::SendMessage(FHandle, EM_LINESCROLL, 0, first);
}

// The inherited call comes first, so a key handler still sees Enter; only then is it dropped for a
// memo that does not take returns.
void TCustomMemo::KeyPress(char32_t& key) {
  inherited::KeyPress(key);
  if (key == U'\r' && !FWantReturns) key = 0;
}

// Wrapping depends on ES_AUTOHSCROLL, which an edit window takes into account only at creation, so
// a live window is made anew.
void TCustomMemo::SetWordWrap(bool v) {
  if (FWordWrap == v) return;
  FWordWrap = v;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomMemo::SetAlignment(TAlignment v) {
  if (FAlignment == v) return;
  FAlignment = v;
  if (HandleAllocated()) RecreateWnd();
}

POINT TCustomMemo::CaretPos() {
  DWORD a = 0, b = 0;
  ::SendMessage(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  // The caret is the moving end; EM_GETSEL cannot tell which one, the end is the platform's answer.
  LONG line = static_cast<LONG>(::SendMessage(FHandle, EM_LINEFROMCHAR, b, 0));
  LONG start = static_cast<LONG>(::SendMessage(FHandle, EM_LINEINDEX, static_cast<WPARAM>(line), 0));
  // x is the column in characters from the start of the line, y the line: with the selection end
  // at 12 on a line starting at 10, x is 2.
  return POINT{static_cast<LONG>(b) - start, line};
}

// The inverse of CaretPos. The selection collapses at the new place, which is then scrolled into
// view; a line that does not exist leaves the caret where it is.
void TCustomMemo::SetCaretPos(POINT p) {
  LRESULT start = ::SendMessage(Handle(), EM_LINEINDEX, static_cast<WPARAM>(p.y), 0);
  if (start < 0) return;
  LRESULT pos = start + p.x;
  ::SendMessage(FHandle, EM_SETSEL, static_cast<WPARAM>(pos), pos);
  ::SendMessage(FHandle, EM_SCROLLCARET, 0, 0);
}

// ---- TButton --------------------------------------------------------------------------------------

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
  // csClickEvents is not in the set: a click reaches Click() through the window's BN_CLICKED
  // notification in CNCommand.
  FControlStyle = TControlStyle{csSetCaption, csDoubleClicks};
  FWidth = 75;
  FHeight = 25;
  FTabStop = true;
}

void TButton::CreateParams(TCreateParams& p) {
  inherited::CreateParams(p);
  CreateSubClass(p, "BUTTON");
  p.Style |= FDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void TButton::SetDefault(bool v) {
  if (FDefault == v) return;
  FDefault = v;
  // The default look can be changed on a live button; the last argument asks for an immediate
  // redraw.
  if (HandleAllocated()) ::SendMessage(FHandle, BM_SETSTYLE, v ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

// The form gets its modal result before the inherited click, so code run by that click can still
// change it, for example to keep a dialog open. A button whose result is mrNone leaves the form's
// value alone.
void TButton::Click() {
  if (TCustomForm* form = GetParentForm(this); form && FModalResult != mrNone) form->SetModalResult(FModalResult);
  inherited::Click();
}

void TButton::CNCommand(TMessage& m) {
  if (HIWORD(static_cast<uintptr_t>(m.WParam)) == BN_CLICKED) Click();
}

void TButton::CMDialogKey(TMessage& m) {
  // Enter goes to the default button unless another button has the focus (it takes Enter itself).
  bool enter = m.WParam == VK_RETURN && FDefault;
  if (enter) {
    TCustomForm* form = GetParentForm(this);
    TWinControl* active = form ? form->ActiveControl() : nullptr;
    // InheritsFrom covers the classes derived from TButton too. If the focused control is this
    // very button, it remains the one to answer Enter.
    if (active && active != this && active->InheritsFrom(TButton::StaticClass())) enter = false;
  }
  // With Alt or Ctrl held down the key means something else, and a hidden or disabled button must
  // not react. Escape needs no check of the focused control, so the Cancel button answers it from
  // anywhere on the form.
  if ((enter || (m.WParam == VK_ESCAPE && FCancel)) && GetKeyState(VK_MENU) >= 0 && GetKeyState(VK_CONTROL) >= 0 &&
      Showing() && Enabled()) {
    Click();
    m.Result = 1;
    return;
  }
  inherited::CMDialogKey(m);
}

// An accelerator clicks the button without moving the focus to it. The result is set only on a
// match, so otherwise the message remains unhandled.
void TButton::CMDialogChar(TMessage& m) {
  if (IsAccel(static_cast<char32_t>(m.WParam), Caption()) && CanFocus()) {
    Click();
    m.Result = 1;
  }
}

// ---- TCheckBox ------------------------------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner) {
  FControlStyle = TControlStyle{csSetCaption, csDoubleClicks};
  FWidth = 97;
  FHeight = 17;
  FTabStop = true;
}

void TCheckBox::CreateParams(TCreateParams& p) {
  inherited::CreateParams(p);
  CreateSubClass(p, "BUTTON");
  // The control keeps the state itself, so the window must not toggle on its own.
  p.Style |= BS_3STATE;
}

// A new window starts unchecked, so the stored state is sent to it. The cast relies on
// TCheckBoxState having the values of the platform's check states: 0 unchecked, 1 checked, 2
// grayed. SetState relies on the same.
void TCheckBox::CreateWnd() {
  inherited::CreateWnd();
  ::SendMessage(FHandle, BM_SETCHECK, static_cast<WPARAM>(FState), 0);
}

// The one place where the state changes, whether by mouse, accelerator or code. The new state is
// stored before Click(), so a click handler reads it, and the test for equality ends any repeat
// when the handler sets the same state again. Loading a form does not count as a click.
void TCheckBox::SetState(TCheckBoxState v) {
  if (FState == v) return;
  FState = v;
  if (HandleAllocated()) ::SendMessage(FHandle, BM_SETCHECK, static_cast<WPARAM>(v), 0);
  if (!ComponentState().Contains(csLoading)) Click();
}

// With AllowGrayed the order is unchecked, grayed, checked and back to unchecked; without it the
// box alternates between unchecked and checked. A grayed box becomes checked in either case.
void TCheckBox::Toggle() {
  switch (FState) {
    case cbUnchecked: SetState(FAllowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
  }
}

// Click() is not called here, because Toggle ends in SetState, which does it; calling it here too
// would run the handlers twice.
void TCheckBox::CNCommand(TMessage& m) {
  if (HIWORD(static_cast<uintptr_t>(m.WParam)) == BN_CLICKED) Toggle();
}

void TCheckBox::CMDialogChar(TMessage& m) {
  if (IsAccel(static_cast<char32_t>(m.WParam), Caption()) && CanFocus()) {
    SetFocus();
    // The focus may be refused, for instance when the control that has it will not let go. The box
    // then stays as it is, though the key counts as used.
    if (Focused()) Toggle();
    m.Result = 1;
  }
}

// ---- TLabel ---------------------------------------------------------------------------------------

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  FControlStyle = TControlStyle{csSetCaption, csReplicatable};
  FWidth = 65;
  FHeight = 17;
}

// Paint and AdjustBounds share these flags, so the size measured is the size of what is drawn. The
// table follows the order of TAlignment. Without word wrap the text is a single line, in which
// line breaks have no effect.
UINT TLabel::DrawFlags() const {
  static const UINT aligns[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
  UINT flags = DT_EXPANDTABS | aligns[FAlignment];
  flags |= FWordWrap ? DT_WORDBREAK : DT_SINGLELINE;
  if (!FShowAccelChar) flags |= DT_NOPREFIX;
  return flags;
}

void TLabel::Paint() {
  RECT r = ClientRect();
  // An opaque label fills its background itself; a transparent one leaves whatever is already
  // there.
  if (!FTransparent) {
    FCanvas->Brush()->SetColor(Color());
    FCanvas->Brush()->SetStyle(bsSolid);
    FCanvas->FillRect(r);
  }
  String text = Caption();
  if (text.empty()) return;
  FCanvas->Font()->Assign(Font());
  // This must come after the font is assigned, which would otherwise bring the normal colour back.
  if (!Enabled()) FCanvas->Font()->SetColor(clGrayText);
  // A clear brush keeps the text from painting a background box behind its letters.
  FCanvas->Brush()->SetStyle(bsClear);
  FCanvas->TextExtent(text);  // selects the font into the DC
  ::DrawText(FCanvas->Handle(), text.c_str(), -1, &r, DrawFlags());
}

void TLabel::AdjustBounds() {
  // While a form loads, the caption, font and width arrive one by one, so measuring waits for
  // Loaded.
  if (!FAutoSize || ComponentState().Contains(csLoading)) return;
  // A memory DC is enough for measuring, so this works before the label is on any window.
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, Font()->Handle());
  String text = Caption();
  // With word wrap the present width is the limit and only the height is computed. Without it
  // DT_CALCRECT widens the rectangle to the text.
  RECT r{0, 0, FWordWrap ? FWidth : 0, 0};
  // An empty caption still takes one line's height.
  ::DrawText(dc, text.empty() ? " " : text.c_str(), -1, &r, DrawFlags() | DT_CALCRECT);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  int32_t w = FWordWrap ? FWidth : r.right - r.left, h = r.bottom - r.top;
  int32_t left = FLeft;
  // The edge or centre the text is aligned to stays in place. At left 100 and width 65, shrinking
  // to 40 moves a right-aligned label to 125, so its right edge stays at 165, and a centred one to
  // 100 + 25 / 2 = 112.
  if (!FWordWrap && FAlignment == taRightJustify) left = FLeft + FWidth - w;
  if (!FWordWrap && FAlignment == taCenter) left = FLeft + (FWidth - w) / 2;
  SetBounds(left, FTop, w, h);
}

void TLabel::SetAlignment(TAlignment v) {
  if (FAlignment == v) return;
  FAlignment = v;
  // Alignment does not change the size of the text, so a repaint is enough.
  Invalidate();
}
void TLabel::SetAutoSize(bool v) {
  if (FAutoSize == v) return;
  FAutoSize = v;
  // Turning it off changes nothing on screen: AdjustBounds returns at once and the label keeps its
  // last size.
  AdjustBounds();
}
void TLabel::SetWordWrap(bool v) {
  if (FWordWrap == v) return;
  FWordWrap = v;
  AdjustBounds();
  Invalidate();
}
// csOpaque must be the reverse of FTransparent, since Paint covers the whole rectangle only when
// the label is not transparent.
void TLabel::SetTransparent(bool v) {
  if (FTransparent == v) return;
  FTransparent = v;
  if (v)
    FControlStyle.Exclude(csOpaque);
  else
    FControlStyle.Include(csOpaque);
  Invalidate();
}
void TLabel::SetShowAccelChar(bool v) {
  if (FShowAccelChar == v) return;
  FShowAccelChar = v;
  AdjustBounds();
  Invalidate();
}
// Asks v to report its destruction, so that Notification can drop the pointer. A control set
// earlier may still report its own end; the comparison there ignores it.
void TLabel::SetFocusControl(TWinControl* v) {
  FFocusControl = v;
  if (v) v->FreeNotification(this);
}

void TLabel::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  // Without this the pointer would dangle, and the next accelerator would use a destroyed control.
  if (operation == opRemove && component == FFocusControl) FFocusControl = nullptr;
}

void TLabel::Loaded() {
  inherited::Loaded();
  // Makes up for the calls skipped during loading, now that caption, font and width are all known.
  AdjustBounds();
}

void TLabel::CMTextChanged(TMessage&) {
  Invalidate();
  AdjustBounds();
}

void TLabel::CMFontChanged(TMessage& m) {
  inherited::CMFontChanged(m);
  AdjustBounds();
}

// A label cannot take the focus itself, so its accelerator hands it to FocusControl. With
// ShowAccelChar off an ampersand is shown as plain text and marks no key.
void TLabel::CMDialogChar(TMessage& m) {
  if (FFocusControl && Enabled() && FShowAccelChar && IsAccel(static_cast<char32_t>(m.WParam), Caption()) &&
      FFocusControl->CanFocus()) {
    FFocusControl->SetFocus();
    m.Result = 1;
  }
}

// ---- TGroupBox ------------------------------------------------------------------------------------

TGroupBox::TGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  // csOpaque holds because PaintGroupFrame fills the whole client area before it draws.
  FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque,
                                csDoubleClicks, csReplicatable};
  FWidth = 185;
  FHeight = 105;
  FColor = clBtnFace;
}

// Leaves room for the caption line at the top and one pixel on each side. With a text height of
// 13, the rectangle 0, 0, 185, 105 becomes 1, 14, 184, 104.
void AdjustGroupClientRect(TFont* font, RECT& rect) {
  TEXTMETRIC tm{};
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, font->Handle());
  ::GetTextMetrics(dc, &tm);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  rect.top += tm.tmHeight;
  InflateRect(&rect, -1, -1);
}

// The order matters: background, then frame, then a filled gap that wipes the frame where the
// caption goes, and the text last. The caption's position is counted from 0, 0, so r is expected
// to start there, as ClientRect() does.
void PaintGroupFrame(TCanvas* canvas, RECT r, TColor color, TFont* font, const String& caption) {
  canvas->Brush()->SetColor(color);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->FillRect(r);
  canvas->Font()->Assign(font);
  // An empty caption is measured as "0", because the text height is needed even then to place the
  // top of the frame.
  SIZE ext = canvas->TextExtent(caption.empty() ? String("0") : caption);
  RECT frame = r;
  // The top edge runs through the middle of the caption line.
  frame.top += ext.cy / 2;
  DrawEdge(canvas->Handle(), &frame, EDGE_ETCHED, BF_RECT);
  if (caption.empty()) return;
  // The gap is 4 pixels wider than the text, and the inset below splits that into 2 on each side.
  // For a text 40 wide the gap runs from 8 to 52 and the text from 10 to 50.
  RECT tr{8, 0, 8 + ext.cx + 4, ext.cy};
  canvas->FillRect(tr);
  canvas->Brush()->SetStyle(bsClear);
  InflateRect(&tr, -2, 0);
  ::DrawText(canvas->Handle(), caption.c_str(), -1, &tr, DT_LEFT | DT_SINGLELINE);
}

void TGroupBox::AdjustClientRect(RECT& rect) { AdjustGroupClientRect(Font(), rect); }

void TGroupBox::Paint() { PaintGroupFrame(FCanvas, ClientRect(), Color(), Font(), Caption()); }

void TGroupBox::CMDialogChar(TMessage& m) {
  // The group's accelerator enters the group at its first control; otherwise the children may answer.
  if (IsAccel(static_cast<char32_t>(m.WParam), Caption()) && CanFocus()) {
    SelectFirst();
    m.Result = 1;
    return;
  }
  inherited::CMDialogChar(m);
}

void TGroupBox::CMTextChanged(TMessage&) {
  Invalidate();
  Realign();
}

// ---- TRadioButton ---------------------------------------------------------------------------------

TRadioButton::TRadioButton(TComponent* AOwner) : TWinControl(AOwner) {
  FControlStyle = TControlStyle{csSetCaption, csDoubleClicks};
  FWidth = 113;
  FHeight = 17;
  FTabStop = false;  // only the checked button of a group is a tab stop
}

void TRadioButton::CreateParams(TCreateParams& p) {
  inherited::CreateParams(p);
  CreateSubClass(p, "BUTTON");
  // The control keeps the state and clears its siblings itself.
  p.Style |= BS_RADIOBUTTON;
}

void TRadioButton::CreateWnd() {
  // The inherited call makes the window, which then gets the stored check mark; Click() is not
  // involved, so recreation runs no handlers.
  inherited::CreateWnd();
  ::SendMessage(FHandle, BM_SETCHECK, FChecked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Radio buttons with the same parent form a group. Checking B while A is checked stores B's state
// and tab stop first, then calls A.SetChecked(false), which clears A's mark and tab stop and
// returns at the test for !v. So only B goes on to Click(), and a button that is merely cleared
// runs no handler.
void TRadioButton::SetChecked(bool v) {
  if (FChecked == v) return;
  FChecked = v;
  SetTabStop(v);
  if (HandleAllocated()) ::SendMessage(FHandle, BM_SETCHECK, v ? BST_CHECKED : BST_UNCHECKED, 0);
  if (!v) return;
  if (FParent)
    for (int32_t i = 0; i < FParent->ControlCount(); ++i)
      if (auto* r = dynamic_cast<TRadioButton*>(FParent->Controls(i)); r && r != this) r->SetChecked(false);
  if (!ComponentState().Contains(csLoading)) Click();
}

void TRadioButton::CNCommand(TMessage& m) {
  WORD code = HIWORD(static_cast<uintptr_t>(m.WParam));
  // A click on a button already checked ends at the equality test in SetChecked, so it runs no
  // click handler.
  if (code == BN_CLICKED) SetChecked(true);
  if (code == BN_DOUBLECLICKED) DblClick();
}

// The arrow keys are read as they are at this moment: a negative GetKeyState means the key is
// down. Arriving by Tab or from code leaves the check mark as it is.
void TRadioButton::WMSetFocus(TMessage& m) {
  inherited::WMSetFocus(m);
  // Arriving by an arrow key (they move within the group) checks the button.
  bool arrow = GetKeyState(VK_UP) < 0 || GetKeyState(VK_DOWN) < 0 || GetKeyState(VK_LEFT) < 0 || GetKeyState(VK_RIGHT) < 0;
  if (!FChecked && arrow) SetChecked(true);
}

void TRadioButton::CMDialogChar(TMessage& m) {
  if (IsAccel(static_cast<char32_t>(m.WParam), Caption()) && CanFocus()) {
    SetFocus();
    // As with the check box, the state changes only if the focus really came here.
    if (Focused()) SetChecked(true);
    m.Result = 1;
  }
}

// ---- owner drawing --------------------------------------------------------------------------------

TOwnerDrawState OwnerDrawStateOf(UINT s) {
  // Translates the platform's item flags one by one into the set that drawing handlers get; flags
  // not listed here are dropped.
  TOwnerDrawState r;
  if (s & ODS_SELECTED) r.Include(odSelected);
  if (s & ODS_GRAYED) r.Include(odGrayed);
  if (s & ODS_DISABLED) r.Include(odDisabled);
  if (s & ODS_CHECKED) r.Include(odChecked);
  if (s & ODS_FOCUS) r.Include(odFocused);
  if (s & ODS_DEFAULT) r.Include(odDefault);
  if (s & ODS_COMBOBOXEDIT) r.Include(odComboBoxEdit);
  return r;
}

namespace {

LONG_PTR NextControlId() {
  // One counter serves list and combo boxes, so their windows do not share an id. It is raised
  // before use: the first id given out is 0x7001.
  static LONG_PTR id = 0x7000;
  return ++id;
}

// The default look of an item of a list or combo box: the field filled, the text at its left.
void DrawItemText(TCanvas* canvas, TStrings* items, int32_t index, RECT rect) {
  canvas->FillRect(rect);
  // An index past the end leaves just the filled field. The colours come from the brush and font
  // that PaintOwnerDrawn has set.
  if (index < items->Count()) {
    canvas->Brush()->SetStyle(bsClear);
    canvas->TextOut(rect.left + 2, rect.top, items->Strings(index));
  }
}

// Paints one owner-drawn item on canvas, the platform's way: the selection colours first, the item (or,
// for index -1, an empty field), then the focus rectangle unless a handler drew the item itself.
template <class Draw>
void PaintOwnerDrawn(TCanvas* canvas, TWinControl* control, const DRAWITEMSTRUCT& d, bool handlerAssigned,
                     Draw draw) {
  TOwnerDrawState state = OwnerDrawStateOf(d.itemState);
  // The canvas borrows the DC of this one message and lets go of it at the end; the DC is the
  // window system's and is not valid afterwards.
  canvas->SetHandle(d.hDC);
  canvas->Font()->Assign(control->Font());
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(control->Color());
  // An empty field comes as item id 0xFFFFFFFF, which the cast turns into -1.
  int32_t index = static_cast<int32_t>(d.itemID);
  if (index >= 0 && state.Contains(odSelected)) {
    canvas->Brush()->SetColor(clHighlight);
    canvas->Font()->SetColor(clHighlightText);
  }
  if (index >= 0)
    draw(index, d.rcItem, state);
  else
    canvas->FillRect(d.rcItem);
  // DrawFocusRect inverts pixels, so drawing it twice would erase it. A handler is therefore left
  // to draw its own.
  if (state.Contains(odFocused) && !handlerAssigned) canvas->DrawFocusRect(d.rcItem);
  canvas->SetHandle(nullptr);
}

}  // namespace

// ---- TListBoxStrings ------------------------------------------------------------------------------

int32_t TListBoxStrings::GetCount() {
  // A list's items live in one of two places: in the window while there is one, else in
  // FSaveItems. A virtual list has no items at all, only a count, which is kept in FSaveCount
  // while there is no window. The other methods here choose the same way.
  if (FListBox->IsVirtual() && !FListBox->HandleAllocated()) return FListBox->FSaveCount;
  if (!FListBox->HandleAllocated()) return FListBox->FSaveItems->Count();
  return static_cast<int32_t>(::SendMessage(FListBox->Handle(), LB_GETCOUNT, 0, 0));
}

String TListBoxStrings::Get(int32_t index) {
  if (FListBox->IsVirtual()) return FListBox->DoGetData(index);
  if (!FListBox->HandleAllocated()) return FListBox->FSaveItems->Strings(index);
  HWND h = FListBox->Handle();
  LRESULT n = ::SendMessage(h, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  // The code below depends on Error not returning, since n is used as a length. One byte is added
  // for the terminator the window writes, and the string is then cut to the length really copied.
  if (n == LB_ERR) Error("List index out of bounds (%d)", index);
  String s(static_cast<size_t>(n) + 1, '\0');
  n = ::SendMessage(h, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<size_t>(std::max<LRESULT>(n, 0)));
  return s;
}

TObject* TListBoxStrings::GetObject(int32_t index) {
  if (FListBox->IsVirtual()) return FListBox->DoGetDataObject(index);
  if (!FListBox->HandleAllocated()) return FListBox->FSaveItems->Objects(index);
  LRESULT d = ::SendMessage(FListBox->Handle(), LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  if (d == LB_ERR) Error("List index out of bounds (%d)", index);
  return reinterpret_cast<TObject*>(d);
}

void TListBoxStrings::PutObject(int32_t index, TObject* obj) {
  if (!FListBox->HandleAllocated()) return FListBox->FSaveItems->SetObjects(index, obj);
  ::SendMessage(FListBox->Handle(), LB_SETITEMDATA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(obj));
}

// A list box has no message to change an item's text, so the item is deleted and inserted again.
// Object, extra value and selection are read first, because the deletion loses them. InsertObject
// puts the item at the given index, and in a live window LB_INSERTSTRING does no sorting, so a
// sorted list keeps it there as well.
void TListBoxStrings::Put(int32_t index, const String& s) {
  int32_t selected = FListBox->ItemIndex();
  TObject* obj = GetObject(index);
  uint32_t extra = FListBox->ItemExtra(index);
  Delete(index);
  InsertObject(index, s, obj);
  FListBox->SetItemExtra(index, extra);
  if (selected == index) FListBox->SetItemIndex(index);
}

int32_t TListBoxStrings::Add(const String& s) { return AddObject(s, nullptr); }

int32_t TListBoxStrings::AddObject(const String& s, TObject* obj) {
  // A virtual list keeps no items of its own: its count says how many there are.
  if (FListBox->IsVirtual()) return -1;
  if (!FListBox->HandleAllocated()) {
    int32_t i = FListBox->FSaveItems->AddObject(s, obj);
    FListBox->ItemInserted(i);
    return i;
  }
  HWND h = FListBox->Handle();
  // The returned index is where the item really went; in a sorting window that need not be the
  // end, so the object and ItemInserted both use it.
  LRESULT i = ::SendMessage(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
  // Covers both failure results of the list box, the general error (-1) and lack of space (-2).
  if (i < 0) throw EOutOfResources("Not enough storage to add a list item");
  ::SendMessage(h, LB_SETITEMDATA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(obj));
  FListBox->ItemInserted(static_cast<int32_t>(i));
  return static_cast<int32_t>(i);
}

void TListBoxStrings::Insert(int32_t index, const String& s) { InsertObject(index, s, nullptr); }

void TListBoxStrings::InsertObject(int32_t index, const String& s, TObject* obj) {
  if (FListBox->IsVirtual()) return;
  if (!FListBox->HandleAllocated()) {
    FListBox->FSaveItems->InsertObject(index, s, obj);
    FListBox->ItemInserted(index);
    return;
  }
  // Checked here because LB_INSERTSTRING takes -1 as a request to append and would not refuse it.
  // An index equal to the count is allowed and appends.
  if (index < 0 || index > GetCount()) Error("List index out of bounds (%d)", index);
  HWND h = FListBox->Handle();
  LRESULT i = ::SendMessage(h, LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.c_str()));
  if (i < 0) throw EOutOfResources("Not enough storage to add a list item");
  ::SendMessage(h, LB_SETITEMDATA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(obj));
  FListBox->ItemInserted(static_cast<int32_t>(i));
}

// ItemDeleted comes after the removal itself, so what the list box keeps beside its items stays in
// step with them. This relies on Error not returning for a bad index.
void TListBoxStrings::Delete(int32_t index) {
  if (FListBox->IsVirtual()) return;
  if (!FListBox->HandleAllocated()) {
    FListBox->FSaveItems->Delete(index);
  } else if (::SendMessage(FListBox->Handle(), LB_DELETESTRING, static_cast<WPARAM>(index), 0) == LB_ERR) {
    Error("List index out of bounds (%d)", index);
  }
  FListBox->ItemDeleted(index);
}

void TListBoxStrings::Clear() {
  if (FListBox->IsVirtual()) {
    FListBox->SetCount(0);
    return;
  }
  if (!FListBox->HandleAllocated())
    FListBox->FSaveItems->Clear();
  else
    ::SendMessage(FListBox->Handle(), LB_RESETCONTENT, 0, 0);
  FListBox->ItemsCleared();
}

int32_t TListBoxStrings::IndexOf(const String& s) {
  if (FListBox->IsVirtual()) return FListBox->DoFindData(s);
  if (!FListBox->HandleAllocated()) return FListBox->FSaveItems->IndexOf(s);
  // Starting from -1 searches the whole list. The comparison is of whole strings and ignores case,
  // and the window's error value is -1, the usual answer for not found.
  return static_cast<int32_t>(::SendMessage(FListBox->Handle(), LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                            reinterpret_cast<LPARAM>(s.c_str())));
}

// Swaps by replacing each item in place. As an insertion follows each deletion at the same index,
// the other items keep their positions. Everything is read before the first change.
void TListBoxStrings::Exchange(int32_t a, int32_t b) {
  if (a == b) return;
  String sa = Get(a), sb = Get(b);
  TObject *oa = GetObject(a), *ob = GetObject(b);
  uint32_t xa = FListBox->ItemExtra(a), xb = FListBox->ItemExtra(b);
  // -2 stands for no selection to carry over: it equals no index, not even the -1 of an empty
  // selection, so the last line then does nothing. Otherwise the selection follows its item from a
  // to b or back.
  int32_t sel = FListBox->HandleAllocated() && !FListBox->MultiSelect() ? FListBox->ItemIndex() : -2;
  Delete(a);
  InsertObject(a, sb, ob);
  FListBox->SetItemExtra(a, xb);
  Delete(b);
  InsertObject(b, sa, oa);
  FListBox->SetItemExtra(b, xa);
  if (sel == a || sel == b) FListBox->SetItemIndex(sel == a ? b : a);
}

// to is the index after the removal: in A, B, C, D, moving 0 to 2 first leaves B, C, D and then
// gives B, C, A, D.
void TListBoxStrings::Move(int32_t cur, int32_t to) {
  if (cur == to) return;
  String s = Get(cur);
  TObject* o = GetObject(cur);
  uint32_t x = FListBox->ItemExtra(cur);
  Delete(cur);
  InsertObject(to, s, o);
  FListBox->SetItemExtra(to, x);
}

// Drawing is off during a batch of changes, so the list must be repainted once when it ends.
void TListBoxStrings::SetUpdateState(bool updating) {
  if (FListBox->HandleAllocated()) {
    ::SendMessage(FListBox->Handle(), WM_SETREDRAW, updating ? FALSE : TRUE, 0);
    if (!updating) FListBox->Invalidate();
  }
}

// ---- TCustomListBox -------------------------------------------------------------------------------

TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TWinControl(AOwner), FItems(New<TListBoxStrings>(this)), FSaveItems(New<TStringList>()) {
  FControlStyle = TControlStyle{csSetCaption, csDoubleClicks};
  FWidth = 121;
  FHeight = 97;
  FTabStop = true;
  FColor = clWindow;
  FParentColor = false;
  // The canvas has no DC of its own between messages; PaintOwnerDrawn lends it one for the item
  // being drawn.
  auto* canvas = New<TControlCanvas>();
  canvas->SetControl(this);
  FCanvas = canvas;
}

TCustomListBox::~TCustomListBox() {
  FreeAndNil(FCanvas);
  // FItems goes before FSaveItems, the store it reads from and writes to.
  FreeAndNil(FItems);
  FreeAndNil(FSaveItems);
}

void TCustomListBox::CreateParams(TCreateParams& p) {
  inherited::CreateParams(p);
  CreateSubClass(p, "LISTBOX");
  // A virtual list's window keeps a count only, and every item is drawn by the control.
  p.Style |= LBS_NOTIFY | WS_VSCROLL | (IsVirtual() ? LBS_NODATA : LBS_HASSTRINGS);
  if (FBorderStyle == bsSingle) p.Style |= WS_BORDER;
  // A virtual list cannot be sorted by its window, which holds no strings to compare; the order is
  // up to whoever answers OnData.
  if (FSorted && !IsVirtual()) p.Style |= LBS_SORT;
  if (FMultiSelect) p.Style |= FExtendedSelect ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
  // A window without data can draw nothing by itself, so a virtual list is owner-drawn with one
  // height for all items.
  if (FStyle == lbOwnerDrawFixed || IsVirtual()) p.Style |= LBS_OWNERDRAWFIXED;
  if (FStyle == lbOwnerDrawVariable) p.Style |= LBS_OWNERDRAWVARIABLE;
  if (!FIntegralHeight) p.Style |= LBS_NOINTEGRALHEIGHT;
  if (FColumns > 0) p.Style |= LBS_MULTICOLUMN;
  if (FTabWidth > 0) p.Style |= LBS_USETABSTOPS;
  // With these class styles a change of size would repaint the whole list; without them only the
  // uncovered part is drawn.
  p.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TCustomListBox::WMNCCreate(TMessage& m) {
  // A window id of its own lets the parent send the measuring of items back to this control.
  if (FHandle) SetWindowLongPtr(FHandle, GWLP_ID, NextControlId());
  // The id has to be in place before the default handling carries the creation on: the window can
  // ask for item heights while it is being created, and WM_MEASUREITEM names the control by id and
  // not by window handle.
  DefaultHandler(m);
}

// Rebuilds the window's contents from what DestroyWnd or earlier window-less calls left in the
// FSave fields, and then empties those fields, as the window is the store from now on.
void TCustomListBox::CreateWnd() {
  inherited::CreateWnd();
  if (FStyle == lbOwnerDrawFixed || IsVirtual()) ::SendMessage(FHandle, LB_SETITEMHEIGHT, 0, FItemHeight);
  if (IsVirtual()) ::SendMessage(FHandle, LB_SETCOUNT, static_cast<WPARAM>(FSaveCount), 0);
  if (FSaveItems->Count() > 0 && !IsVirtual()) {
    // A sorting window may put the items elsewhere: the selection follows its item, not its index.
    std::vector<LRESULT> placed;
    // placed[i] is the present index of saved item i. With sorting, "c", "a", "b" go in as
    // follows: c at 0 gives [0]; a at 0 pushes c on, giving [1, 0]; b at 1 pushes c again, giving
    // [2, 0, 1].
    for (int32_t i = 0; i < FSaveItems->Count(); ++i) {
      // Adding lets a sorting window choose the place; inserting at -1 appends and keeps the saved
      // order.
      LRESULT k = ::SendMessage(FHandle, FSorted ? LB_ADDSTRING : LB_INSERTSTRING, static_cast<WPARAM>(-1),
                                reinterpret_cast<LPARAM>(FSaveItems->Strings(i).c_str()));
      ::SendMessage(FHandle, LB_SETITEMDATA, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(FSaveItems->Objects(i)));
      for (LRESULT& p : placed)
        if (p >= k) ++p;
      placed.push_back(k);
    }
    for (size_t i = 0; i < placed.size(); ++i)
      if (i < FSaveSelected.size() && FSaveSelected[i] && FMultiSelect) ::SendMessage(FHandle, LB_SETSEL, TRUE, placed[i]);
    // The saved index referred to the old order and is translated to the new one before it is
    // selected below.
    if (FSaveItemIndex >= 0 && static_cast<size_t>(FSaveItemIndex) < placed.size())
      FSaveItemIndex = static_cast<int32_t>(placed[static_cast<size_t>(FSaveItemIndex)]);
    FSaveItems->Clear();
    // ItemsMoved gets, for each old index, the new one, so data kept beside the items can follow
    // them. It is called only if at least one item changed place.
    std::vector<int32_t> moved(placed.begin(), placed.end());
    bool same = true;
    for (size_t i = 0; i < moved.size(); ++i) same = same && moved[i] == static_cast<int32_t>(i);
    if (!same) ItemsMoved(moved);
  }
  FSaveSelected.clear();
  if (!FMultiSelect && FSaveItemIndex >= 0) ::SendMessage(FHandle, LB_SETCURSEL, static_cast<WPARAM>(FSaveItemIndex), 0);
  // The client width is known only now that the window exists.
  if (FColumns > 0) ::SendMessage(FHandle, LB_SETCOLUMNWIDTH, static_cast<WPARAM>(ClientWidth() / FColumns), 0);
  if (FTabWidth > 0) ::SendMessage(FHandle, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&FTabWidth));
  // Done after the selection is set, because selecting an item scrolls it into view and would undo
  // this position.
  if (FSaveTopIndex > 0) ::SendMessage(FHandle, LB_SETTOPINDEX, static_cast<WPARAM>(FSaveTopIndex), 0);
  // Reset so that these old values are not applied again to a later window.
  FSaveItemIndex = -1;
  FSaveTopIndex = 0;
}

// Saves the contents before the inherited call destroys the window. The order is needed because
// FItems reads from the window as long as there is one and from FSaveItems afterwards.
void TCustomListBox::DestroyWnd() {
  if (FHandle && IsVirtual()) {
    // For a virtual list the count is enough, since its items are asked for again when they are
    // drawn.
    FSaveCount = static_cast<int32_t>(::SendMessage(FHandle, LB_GETCOUNT, 0, 0));
    FSaveItemIndex = FMultiSelect ? -1 : ItemIndex();
    FSaveTopIndex = static_cast<int32_t>(::SendMessage(FHandle, LB_GETTOPINDEX, 0, 0));
  } else if (FHandle) {
    int32_t n = static_cast<int32_t>(::SendMessage(FHandle, LB_GETCOUNT, 0, 0));
    FSaveItems->Clear();
    FSaveSelected.assign(static_cast<size_t>(std::max(n, 0)), false);
    for (int32_t i = 0; i < n; ++i) {
      FSaveItems->AddObject(FItems->Strings(i), FItems->Objects(i));
      // Tested with > 0 because the error result is negative and must not count as selected.
      FSaveSelected[static_cast<size_t>(i)] = ::SendMessage(FHandle, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0;
    }
    // A multi-selection list has no single selected item; its selection is kept item by item in
    // FSaveSelected.
    FSaveItemIndex = FMultiSelect ? -1 : ItemIndex();
    FSaveTopIndex = static_cast<int32_t>(::SendMessage(FHandle, LB_GETTOPINDEX, 0, 0));
  }
  inherited::DestroyWnd();
}

void TCustomListBox::Loaded() {
  inherited::Loaded();
  // SetSorted does not sort while a form loads, so the items are put in order here, once they have
  // all arrived.
  if (FSorted) FSaveItems->Sort();
}

int32_t TCustomListBox::ItemIndex() {
  if (!HandleAllocated()) return FSaveItemIndex;
  // A multi-selection list answers its caret item (the one with the focus rectangle).
  if (FMultiSelect) return static_cast<int32_t>(::SendMessage(FHandle, LB_GETCARETINDEX, 0, 0));
  return static_cast<int32_t>(::SendMessage(FHandle, LB_GETCURSEL, 0, 0));
}

// In a multi-selection list this moves only the caret item and selects nothing; use SetSelected
// for that. Without a window the index is just remembered for CreateWnd.
void TCustomListBox::SetItemIndex(int32_t v) {
  if (!HandleAllocated()) {
    FSaveItemIndex = v;
    return;
  }
  // A negative v must not reach Selected, which raises an error for an index that does not exist.
  if (ItemIndex() == v && (v < 0 || Selected(v))) return;
  if (FMultiSelect)
    ::SendMessage(FHandle, LB_SETCARETINDEX, static_cast<WPARAM>(v), FALSE);
  else
    ::SendMessage(FHandle, LB_SETCURSEL, static_cast<WPARAM>(v), 0);
}

bool TCustomListBox::Selected(int32_t index) {
  LRESULT r = ::SendMessage(Handle(), LB_GETSEL, static_cast<WPARAM>(index), 0);
  if (r == LB_ERR) TStrings::Error("List index out of bounds (%d)", index);
  return r != 0;
}

// A single-selection list has no message to switch one item on or off, so this works through the
// selected index. Deselecting an item that is not the selected one does nothing there.
void TCustomListBox::SetSelected(int32_t index, bool v) {
  if (FMultiSelect) {
    if (::SendMessage(Handle(), LB_SETSEL, v ? TRUE : FALSE, index) == LB_ERR)
      TStrings::Error("List index out of bounds (%d)", index);
  } else if (v) {
    SetItemIndex(index);
  } else if (ItemIndex() == index) {
    SetItemIndex(-1);
  }
}

int32_t TCustomListBox::SelCount() {
  // LB_GETSELCOUNT works for multi-selection lists only, so for the others the count follows from
  // the selected index.
  if (!FMultiSelect) return ItemIndex() >= 0 ? 1 : 0;
  return static_cast<int32_t>(::SendMessage(Handle(), LB_GETSELCOUNT, 0, 0));
}

void TCustomListBox::SelectAll() {
  // Item -1 means all items. A single-selection list ignores the call.
  if (FMultiSelect) ::SendMessage(Handle(), LB_SETSEL, TRUE, -1);
}

void TCustomListBox::ClearSelection() {
  if (FMultiSelect)
    ::SendMessage(Handle(), LB_SETSEL, FALSE, -1);
  else
    SetItemIndex(-1);
}

void TCustomListBox::SetMultiSelect(bool v) {
  if (FMultiSelect == v) return;
  FMultiSelect = v;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomListBox::SetExtendedSelect(bool v) {
  if (FExtendedSelect == v) return;
  FExtendedSelect = v;
  if (HandleAllocated()) RecreateWnd();
}

// Turning sorting off keeps the present order, since the new window then takes the items in as
// saved. During loading the sorting is left to Loaded.
void TCustomListBox::SetSorted(bool v) {
  if (FSorted == v) return;
  FSorted = v;
  if (HandleAllocated())
    RecreateWnd();  // the new window sorts the items as they go in
  else if (v && !ComponentState().Contains(csLoading))
    FSaveItems->Sort();
}

void TCustomListBox::SetStyle(TListBoxStyle v) {
  if (FStyle == v) return;
  FStyle = v;
  if (HandleAllocated()) RecreateWnd();
}

int32_t TCustomListBox::Count() { return FItems->Count(); }

// Negative counts become 0. LB_SETCOUNT is meant for windows without data, hence the test for a
// virtual list first.
void TCustomListBox::SetCount(int32_t v) {
  if (!IsVirtual()) return;
  v = std::max(v, 0);
  if (!HandleAllocated()) {
    FSaveCount = v;
    return;
  }
  ::SendMessage(FHandle, LB_SETCOUNT, static_cast<WPARAM>(v), 0);
}

// The three Do methods stand in for stored items in a virtual list. Without a handler they answer
// an empty string, a null object and -1 for not found.
String TCustomListBox::DoGetData(int32_t index) {
  String data;
  if (OnData) OnData(this, index, data);
  return data;
}

TObject* TCustomListBox::DoGetDataObject(int32_t index) {
  TObject* object = nullptr;
  if (OnDataObject) OnDataObject(this, index, object);
  return object;
}

int32_t TCustomListBox::DoFindData(const String& data) {
  int32_t index = -1;
  if (OnDataFind) OnDataFind(this, data, index);
  return index;
}

// In the standard style the window derives the height from its font, so it is asked; in the
// owner-drawn styles the height is ours to say.
int32_t TCustomListBox::ItemHeight() {
  if (HandleAllocated() && FStyle == lbStandard)
    return static_cast<int32_t>(::SendMessage(FHandle, LB_GETITEMHEIGHT, 0, 0));
  return FItemHeight;
}

void TCustomListBox::SetItemHeight(int32_t v) {
  if (v <= 0) return;
  v = ClampWindowSize(v);
  if (FItemHeight == v) return;
  FItemHeight = v;
  // A variable-height list gets its heights item by item through CNMeasureItem, so no single
  // height is sent to it.
  if (HandleAllocated() && (FStyle == lbOwnerDrawFixed || IsVirtual())) {
    ::SendMessage(FHandle, LB_SETITEMHEIGHT, 0, v);
    Invalidate();
  }
}

int32_t TCustomListBox::TopIndex() {
  if (!HandleAllocated()) return FSaveTopIndex;
  return static_cast<int32_t>(::SendMessage(FHandle, LB_GETTOPINDEX, 0, 0));
}

void TCustomListBox::SetTopIndex(int32_t v) {
  if (!HandleAllocated()) {
    FSaveTopIndex = v;
    return;
  }
  ::SendMessage(FHandle, LB_SETTOPINDEX, static_cast<WPARAM>(v), 0);
}

void TCustomListBox::SetColumns(int32_t v) {
  v = ClampWindowSize(v);
  if (FColumns == v) return;
  // Having columns at all is a style given at creation, so a new window is needed only when
  // crossing between none and some. Going from 2 to 3 columns just changes their width.
  bool recreate = (FColumns == 0) != (v == 0);
  FColumns = v;
  if (HandleAllocated() && recreate) RecreateWnd();
  if (HandleAllocated() && v > 0) ::SendMessage(FHandle, LB_SETCOLUMNWIDTH, static_cast<WPARAM>(ClientWidth() / v), 0);
}

void TCustomListBox::WMSize(TMessage& m) {
  inherited::WMSize(m);
  // Columns share the width.
  if (FColumns > 0 && HandleAllocated())
    ::SendMessage(FHandle, LB_SETCOLUMNWIDTH, static_cast<WPARAM>(ClientWidth() / FColumns), 0);
}

void TCustomListBox::SetTabWidth(int32_t v) {
  v = std::max<int32_t>(v, 0);
  if (FTabWidth == v) return;
  // The same split as for columns: only the step between 0 and a positive width changes a style;
  // other changes are sent to the live window, where a single tab stop sets the distance between
  // all of them.
  const bool restyle = (FTabWidth > 0) != (v > 0);
  FTabWidth = v;
  if (!HandleAllocated()) return;
  if (restyle)
    RecreateWnd();
  else
    ::SendMessage(FHandle, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&FTabWidth));
}

void TCustomListBox::SetIntegralHeight(bool v) {
  if (FIntegralHeight == v) return;
  FIntegralHeight = v;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomListBox::SetBorderStyle(TBorderStyle v) {
  if (FBorderStyle == v) return;
  FBorderStyle = v;
  if (HandleAllocated()) RecreateWnd();
}

// Finds items by the letters typed. Letters that follow one another quickly build a prefix: b and
// then r look for "br", while after a pause r starts anew. Control characters and Delete are left
// alone.
void TCustomListBox::KeyPress(char32_t& key) {
  TObjectLink<TCustomListBox> alive(this);
  inherited::KeyPress(key);  // the OnKeyPress handler may free the list box
  if (!alive || !FAutoComplete || key < 32 || key == 127) return;
  // A pause longer than a typist's between two letters starts a new prefix.
  constexpr uint32_t kTypingPause = 500;
  const uint32_t now = GetTickCount();
  // The subtraction is unsigned, so it holds when the tick counter wraps: from 0xFFFFFF00 to 0x10
  // is 0x110, or 272 ms, and the prefix goes on.
  if (now - FLastTypedTime >= kTypingPause) FTypedPrefix.clear();
  // A space starts no prefix: it stays the key of the control (a check list toggles its item with it).
  if (key == U' ' && FTypedPrefix.empty()) return;
  FLastTypedTime = now;
  FTypedPrefix += Utf8FromCodePoint(key);
  int32_t index = -1;
  if (IsVirtual())
    index = DoFindData(FTypedPrefix);
  else if (HandleAllocated())
    index = static_cast<int32_t>(
        ::SendMessage(FHandle, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(FTypedPrefix.c_str())));
  // The window's own one-letter search must not move the selection on.
  key = 0;
  // No match leaves the selection as it is, yet the key is already used up and stays in the
  // prefix.
  if (index < 0 || index == ItemIndex()) return;
  // In a multi-selection list SetItemIndex moves just the caret, so the found item has to be
  // selected separately.
  if (FMultiSelect) {
    ClearSelection();
    SetSelected(index, true);
  }
  SetItemIndex(index);
  // Selecting by message sends no notification back, so the click is raised here. It comes last,
  // as nothing of the control is used after the handlers have run.
  Click();
}

// existing decides what a point below the last item means: -1 when a real item is wanted, or the
// item count, which suits a place to insert. A point outside the client area is -1 in either case.
int32_t TCustomListBox::ItemAtPos(POINT pos, bool existing) {
  RECT c = ClientRect();
  if (!PtInRect(&c, pos)) return -1;
  LRESULT r = ::SendMessage(Handle(), LB_ITEMFROMPOINT, 0, MAKELPARAM(static_cast<WORD>(pos.x), static_cast<WORD>(pos.y)));
  int32_t index = LOWORD(r);
  // The high word of the answer tells that the point lies on no item; the low word then holds only
  // the nearest one.
  bool outside = HIWORD(r) != 0;
  if (outside) return existing ? -1 : FItems->Count();
  return index;
}

RECT TCustomListBox::ItemRect(int32_t index) {
  RECT r{0, 0, 0, 0};
  int32_t count = FItems->Count();
  if (index == 0 || index < count) {
    ::SendMessage(Handle(), LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
  } else if (index == count) {
    ::SendMessage(Handle(), LB_GETITEMRECT, static_cast<WPARAM>(index - 1), reinterpret_cast<LPARAM>(&r));
    // For an index equal to the count the answer is the place just after the last item: with the
    // last at top 26 and bottom 39, it is 39 to 52. A larger index gives an empty rectangle.
    OffsetRect(&r, 0, r.bottom - r.top);
  }
  return r;
}

void TCustomListBox::CNCommand(TMessage& m) {
  switch (HIWORD(static_cast<uintptr_t>(m.WParam))) {
    case LBN_SELCHANGE: SelChange(); break;
    case LBN_DBLCLK: DblClick(); break;
    default: break;
  }
}

// An assigned handler replaces the default drawing altogether. It finds FCanvas already set to the
// item's DC and colours.
void TCustomListBox::DrawItem(int32_t index, RECT rect, TOwnerDrawState state) {
  if (OnDrawItem)
    OnDrawItem(this, index, rect, state);
  else
    DrawItemText(FCanvas, FItems, index, rect);
}

// height comes in holding ItemHeight and keeps it when there is no handler.
void TCustomListBox::MeasureItem(int32_t index, int32_t& height) {
  if (OnMeasureItem) OnMeasureItem(this, index, height);
}

void TCustomListBox::CNDrawItem(TMessage& m) {
  const auto& d = *reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
  // Whether a handler is assigned is passed on, since that decides who draws the focus rectangle.
  PaintOwnerDrawn(FCanvas, this, d, OnDrawItem.Assigned(),
                  [this](int32_t i, RECT r, TOwnerDrawState s) { DrawItem(i, r, s); });
  m.Result = 1;
}

void TCustomListBox::CNMeasureItem(TMessage& m) {
  auto& mi = *reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
  int32_t h = FItemHeight;
  // Only the variable style asks for each item; with a common height the stored value serves. The
  // result is raised to at least 1, so a handler cannot give an item no height.
  if (FStyle == lbOwnerDrawVariable) MeasureItem(static_cast<int32_t>(mi.itemID), h);
  mi.itemHeight = static_cast<UINT>(std::max(h, 1));
  m.Result = 1;
}

// ---- TComboBoxStrings -----------------------------------------------------------------------------

int32_t TComboBoxStrings::GetCount() {
  // As in the list box, items live in the window while there is one and in FSaveItems otherwise,
  // so each method here has two branches.
  if (!FCombo->HandleAllocated()) return FCombo->FSaveItems->Count();
  return static_cast<int32_t>(::SendMessage(FCombo->Handle(), CB_GETCOUNT, 0, 0));
}

String TComboBoxStrings::Get(int32_t index) {
  if (!FCombo->HandleAllocated()) return FCombo->FSaveItems->Strings(index);
  HWND h = FCombo->Handle();
  LRESULT n = ::SendMessage(h, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  // As in the list box, this relies on Error not returning, for n is used as a length next.
  if (n == CB_ERR) Error("List index out of bounds (%d)", index);
  String s(static_cast<size_t>(n) + 1, '\0');
  n = ::SendMessage(h, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<size_t>(std::max<LRESULT>(n, 0)));
  return s;
}

TObject* TComboBoxStrings::GetObject(int32_t index) {
  if (!FCombo->HandleAllocated()) return FCombo->FSaveItems->Objects(index);
  LRESULT d = ::SendMessage(FCombo->Handle(), CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  if (d == CB_ERR) Error("List index out of bounds (%d)", index);
  return reinterpret_cast<TObject*>(d);
}

void TComboBoxStrings::PutObject(int32_t index, TObject* obj) {
  if (!FCombo->HandleAllocated()) return FCombo->FSaveItems->SetObjects(index, obj);
  ::SendMessage(FCombo->Handle(), CB_SETITEMDATA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(obj));
}

int32_t TComboBoxStrings::Add(const String& s) { return AddObject(s, nullptr); }

int32_t TComboBoxStrings::AddObject(const String& s, TObject* obj) {
  if (!FCombo->HandleAllocated()) return FCombo->FSaveItems->AddObject(s, obj);
  HWND h = FCombo->Handle();
  // A sorting window chooses the place, so the object is attached at the returned index and the
  // caller gets that index.
  LRESULT i = ::SendMessage(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
  if (i < 0) throw EOutOfResources("Not enough storage to add a list item");
  ::SendMessage(h, CB_SETITEMDATA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(obj));
  return static_cast<int32_t>(i);
}

void TComboBoxStrings::Insert(int32_t index, const String& s) { InsertObject(index, s, nullptr); }

void TComboBoxStrings::InsertObject(int32_t index, const String& s, TObject* obj) {
  if (!FCombo->HandleAllocated()) return FCombo->FSaveItems->InsertObject(index, s, obj);
  // CB_INSERTSTRING would take -1 as a request to append, so the range is checked first.
  if (index < 0 || index > GetCount()) Error("List index out of bounds (%d)", index);
  HWND h = FCombo->Handle();
  LRESULT i = ::SendMessage(h, CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.c_str()));
  if (i < 0) throw EOutOfResources("Not enough storage to add a list item");
  ::SendMessage(h, CB_SETITEMDATA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(obj));
}

void TComboBoxStrings::Delete(int32_t index) {
  if (!FCombo->HandleAllocated()) return FCombo->FSaveItems->Delete(index);
  if (::SendMessage(FCombo->Handle(), CB_DELETESTRING, static_cast<WPARAM>(index), 0) == CB_ERR)
    Error("List index out of bounds (%d)", index);
}

void TComboBoxStrings::Clear() {
  if (!FCombo->HandleAllocated()) return FCombo->FSaveItems->Clear();
  // The edit part keeps its text: only the list is emptied.
  String text = FCombo->Text();
  ::SendMessage(FCombo->Handle(), CB_RESETCONTENT, 0, 0);
  // A plain drop-down list has no edit part: its text is the selected item, which is gone, so
  // there is nothing to put back.
  if (FCombo->Style() != csDropDownList) ::SetWindowText(FCombo->Handle(), text.c_str());
}

int32_t TComboBoxStrings::IndexOf(const String& s) {
  if (!FCombo->HandleAllocated()) return FCombo->FSaveItems->IndexOf(s);
  // Searches the whole list for an equal string, ignoring case; the error value is -1 and serves
  // as not found.
  return static_cast<int32_t>(::SendMessage(FCombo->Handle(), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                            reinterpret_cast<LPARAM>(s.c_str())));
}

// ---- TCustomComboBox ------------------------------------------------------------------------------

TCustomComboBox::TCustomComboBox(TComponent* AOwner)
    : TWinControl(AOwner), FItems(New<TComboBoxStrings>(this)), FSaveItems(New<TStringList>()) {
  // The height of the closed field is fixed, except in the simple style, for which SetStyle
  // removes the flag.
  FControlStyle = TControlStyle{csSetCaption, csDoubleClicks, csFixedHeight};
  FWidth = 145;
  FHeight = 21;
  FTabStop = true;
  FColor = clWindow;
  FParentColor = false;
  auto* canvas = New<TControlCanvas>();
  canvas->SetControl(this);
  FCanvas = canvas;
}

TCustomComboBox::~TCustomComboBox() {
  FreeAndNil(FCanvas);
  FreeAndNil(FItems);
  FreeAndNil(FSaveItems);
}

void TCustomComboBox::CreateParams(TCreateParams& p) {
  inherited::CreateParams(p);
  CreateSubClass(p, "COMBOBOX");
  // Indexed by the style value, so the order must follow TComboBoxStyle. Both owner-drawn kinds
  // are drop-down lists without an edit part.
  static const DWORD kinds[] = {CBS_DROPDOWN, CBS_SIMPLE, CBS_DROPDOWNLIST, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED,
                                CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE};
  p.Style |= kinds[FStyle] | CBS_AUTOHSCROLL | CBS_HASSTRINGS | WS_VSCROLL;
  if (FSorted) p.Style |= CBS_SORT;
  if (FCharCase == ecUpperCase) p.Style |= CBS_UPPERCASE;
  if (FCharCase == ecLowerCase) p.Style |= CBS_LOWERCASE;
  // The window's height at creation is the height of the field and the dropped list together.
  if (FStyle != csSimple) p.Height = FHeight + FItemHeight * std::max(FDropDownCount, 1) + 2;
}

void TCustomComboBox::WMNCCreate(TMessage& m) {
  if (FHandle) SetWindowLongPtr(FHandle, GWLP_ID, NextControlId());
  // The new id must be set first, for the same reason as in the list box: measuring requests can
  // come during creation and carry only the id.
  DefaultHandler(m);
}

// Moves the saved items into the new window, tracking where sorting puts them as the list box
// does, and then restores either the selection or the typed text.
void TCustomComboBox::CreateWnd() {
  String text = FText;
  inherited::CreateWnd();
  if (FMaxLength > 0) ::SendMessage(FHandle, CB_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
  // Index 0 addresses the items of the dropped list; the field itself would be -1.
  if (FStyle == csOwnerDrawFixed) ::SendMessage(FHandle, CB_SETITEMHEIGHT, 0, FItemHeight);
  std::vector<LRESULT> placed;
  for (int32_t i = 0; i < FSaveItems->Count(); ++i) {
    LRESULT k = ::SendMessage(FHandle, FSorted ? CB_ADDSTRING : CB_INSERTSTRING, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>(FSaveItems->Strings(i).c_str()));
    ::SendMessage(FHandle, CB_SETITEMDATA, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(FSaveItems->Objects(i)));
    for (LRESULT& p : placed)
      if (p >= k) ++p;
    placed.push_back(k);
  }
  if (FSaveItemIndex >= 0 && static_cast<size_t>(FSaveItemIndex) < placed.size())
    FSaveItemIndex = static_cast<int32_t>(placed[static_cast<size_t>(FSaveItemIndex)]);
  FSaveItems->Clear();
  // Selecting an item fills the field by itself. The saved text is needed only when nothing is
  // selected, and only in the styles whose field can hold free text.
  if (FSaveItemIndex >= 0)
    ::SendMessage(FHandle, CB_SETCURSEL, static_cast<WPARAM>(FSaveItemIndex), 0);
  else if (FStyle == csDropDown || FStyle == csSimple)
    ::SetWindowText(FHandle, text.c_str());
  FSaveItemIndex = -1;
}

void TCustomComboBox::DestroyWnd() {
  // Text, items and selection are read while the window still holds them. FItems would read from
  // FSaveItems once the window is gone, so this cannot move below the inherited call.
  if (FHandle) {
    FText = Text();
    int32_t n = FItems->Count();
    FSaveItems->Clear();
    for (int32_t i = 0; i < n; ++i) FSaveItems->AddObject(FItems->Strings(i), FItems->Objects(i));
    FSaveItemIndex = ItemIndex();
  }
  inherited::DestroyWnd();
}

void TCustomComboBox::Loaded() {
  inherited::Loaded();
  // Makes up for the sorting that SetSorted skips during loading.
  if (FSorted) FSaveItems->Sort();
}

int32_t TCustomComboBox::ItemIndex() {
  if (!HandleAllocated()) return FSaveItemIndex;
  return static_cast<int32_t>(::SendMessage(FHandle, CB_GETCURSEL, 0, 0));
}

void TCustomComboBox::SetItemIndex(int32_t v) {
  if (!HandleAllocated()) {
    FSaveItemIndex = v;
    // Without a window nothing fills the field, so FText is set to the item's text here. An index
    // that does not exist yet, as during loading, leaves FText alone.
    if (v >= 0 && v < FSaveItems->Count()) FText = FSaveItems->Strings(v);
    return;
  }
  if (ItemIndex() == v) return;
  ::SendMessage(FHandle, CB_SETCURSEL, static_cast<WPARAM>(v), 0);
}

void TCustomComboBox::SetStyle(TComboBoxStyle v) {
  if (FStyle == v) return;
  FStyle = v;
  // A simple combo box shows its list all the time, so its height may be changed freely; the other
  // styles have a field of fixed height.
  if (v == csSimple) FControlStyle.Exclude(csFixedHeight);
  else FControlStyle.Include(csFixedHeight);
  if (HandleAllocated()) RecreateWnd();
}

void TCustomComboBox::SetSorted(bool v) {
  if (FSorted == v) return;
  FSorted = v;
  if (HandleAllocated())
    RecreateWnd();
  else if (v && !ComponentState().Contains(csLoading))
    FSaveItems->Sort();
}

// At most MaxWindowCoord items, so that the dropped height (items times item height) stays within 32 bits.
void TCustomComboBox::SetDropDownCount(int32_t v) {
  // At least one item. The dropped height is part of the window's height at creation, which is why
  // a change needs a new window: a field of 21 and 8 items of 16 give 21 + 128 + 2 = 151.
  v = std::max(ClampWindowSize(v), 1);
  if (FDropDownCount == v) return;
  FDropDownCount = v;
  // While the list is open the window is left alone, as recreating it would close the list; the
  // new count then waits for the next window.
  if (HandleAllocated() && !DroppedDown()) RecreateWnd();
}

void TCustomComboBox::SetCharCase(TEditCharCase v) {
  if (FCharCase == v) return;
  FCharCase = v;
  // Unlike the plain edit, the combo box gets its case style only through a new window. The text
  // is changed afterwards, except in a drop-down list, whose text is one of its items.
  if (HandleAllocated()) RecreateWnd();
  if (v != ecNormal && FStyle != csDropDownList) {
    String t = Text();
    String c = v == ecUpperCase ? Utf8UpperCase(t) : Utf8LowerCase(t);
    if (c != t) SetText(c);
  }
}

void TCustomComboBox::SetMaxLength(int32_t v) {
  FMaxLength = std::max(v, 0);
  if (HandleAllocated()) ::SendMessage(FHandle, CB_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
}

void TCustomComboBox::SetItemHeight(int32_t v) {
  if (v <= 0) return;
  v = ClampWindowSize(v);
  if (FItemHeight == v) return;
  FItemHeight = v;
  // Recreation sends the new height from CreateWnd and works out the dropped height again. Other
  // styles just keep the value.
  if (HandleAllocated() && FStyle == csOwnerDrawFixed) RecreateWnd();
}

bool TCustomComboBox::DroppedDown() {
  return HandleAllocated() && ::SendMessage(FHandle, CB_GETDROPPEDSTATE, 0, 0) != 0;
}

void TCustomComboBox::SetDroppedDown(bool v) { ::SendMessage(Handle(), CB_SHOWDROPDOWN, v ? TRUE : FALSE, 0); }

int32_t TCustomComboBox::SelStart() {
  DWORD a = 0, b = 0;
  ::SendMessage(Handle(), CB_GETEDITSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  return static_cast<int32_t>(a);
}

// Both ends go into one 32-bit value as 16-bit words. As in the edit, setting the start collapses
// the selection, so the length has to be set after it.
void TCustomComboBox::SetSelStart(int32_t v) {
  ::SendMessage(Handle(), CB_SETEDITSEL, 0, MAKELPARAM(static_cast<WORD>(v), static_cast<WORD>(v)));
}

int32_t TCustomComboBox::SelLength() {
  DWORD a = 0, b = 0;
  ::SendMessage(Handle(), CB_GETEDITSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  return static_cast<int32_t>(b - a);
}

void TCustomComboBox::SetSelLength(int32_t v) {
  int32_t start = SelStart();
  ::SendMessage(Handle(), CB_SETEDITSEL, 0, MAKELPARAM(static_cast<WORD>(start), static_cast<WORD>(start + v)));
}

// An end of 0xFFFF is -1 as a 16-bit word and means the end of the text.
void TCustomComboBox::SelectAll() { ::SendMessage(Handle(), CB_SETEDITSEL, 0, MAKELPARAM(0, 0xFFFF)); }

// Clearing the items keeps the text of the field, so it has to be emptied separately.
void TCustomComboBox::Clear() {
  FItems->Clear();
  SetText(String());
}

void TCustomComboBox::Change() {
  if (OnChange) OnChange(this);
}
// OnChange serves as the fallback: a choice from the list reaches it only when no OnSelect handler
// is assigned.
void TCustomComboBox::Select() {
  if (OnSelect)
    OnSelect(this);
  else
    Change();
}
void TCustomComboBox::DropDown() {
  if (OnDropDown) OnDropDown(this);
}
void TCustomComboBox::CloseUp() {
  if (OnCloseUp) OnCloseUp(this);
}

void TCustomComboBox::CNCommand(TMessage& m) {
  switch (HIWORD(static_cast<uintptr_t>(m.WParam))) {
    case CBN_DBLCLK: DblClick(); break;
    // Typing in the field is reported here. A choice from the list comes as CBN_SELCHANGE and goes
    // through Select instead.
    case CBN_EDITCHANGE: Change(); break;
    case CBN_DROPDOWN: DropDown(); break;
    case CBN_CLOSEUP: CloseUp(); break;
    case CBN_SELCHANGE:
      // The edit part shows the chosen item before the handlers run.
      if (FStyle != csDropDownList && ItemIndex() >= 0) {
        String t = FItems->Strings(ItemIndex());
        // The text is written only if it differs, which avoids needless changes to the field.
        if (Text() != t) ::SetWindowText(FHandle, t.c_str());
      }
      // The click handlers run before OnSelect or OnChange, and both find the new text and index
      // in place.
      Click();
      Select();
      break;
    default: break;
  }
}

void TCustomComboBox::DrawItem(int32_t index, RECT rect, TOwnerDrawState state) {
  if (OnDrawItem)
    OnDrawItem(this, index, rect, state);
  else
    DrawItemText(FCanvas, FItems, index, rect);
}

void TCustomComboBox::MeasureItem(int32_t index, int32_t& height) {
  if (OnMeasureItem) OnMeasureItem(this, index, height);
}

void TCustomComboBox::CNDrawItem(TMessage& m) {
  const auto& d = *reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
  // The empty field of a combo box is drawn through here as well; its item id of -1 makes
  // PaintOwnerDrawn fill the background and skip DrawItem.
  PaintOwnerDrawn(FCanvas, this, d, OnDrawItem.Assigned(),
                  [this](int32_t i, RECT r, TOwnerDrawState s) { DrawItem(i, r, s); });
  m.Result = 1;
}

void TCustomComboBox::CNMeasureItem(TMessage& m) {
  auto& mi = *reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
  int32_t h = FItemHeight;
  // In the variable style the window also asks for the height of the field itself, with item id
  // -1, so an OnMeasureItem handler has to expect that index.
  if (FStyle == csOwnerDrawVariable) MeasureItem(static_cast<int32_t>(mi.itemID), h);
  mi.itemHeight = static_cast<UINT>(std::max(h, 1));
  m.Result = 1;
}

namespace {
// The list is built on the first call and not at program start, so it does not depend on the order
// in which static objects are set up. Registering and unregistering share it and so cannot drift
// apart. It also names controls implemented in other sources, such as TCheckListBox and TBitBtn.
const std::initializer_list<TClass>& StdControlsClasses() {
  static const std::initializer_list<TClass> classes{
      TEdit::StaticClass(),     TMemo::StaticClass(),       TButton::StaticClass(),      TCheckBox::StaticClass(),
      TLabel::StaticClass(),    TGroupBox::StaticClass(),   TRadioButton::StaticClass(), TListBox::StaticClass(),
      TComboBox::StaticClass(), TCheckListBox::StaticClass(), TBitBtn::StaticClass(),    TSpeedButton::StaticClass(),
      TFileListBox::StaticClass(), TRadioGroup::StaticClass()};
  return classes;
}
}  // namespace

void RegisterStdControls() { RegisterClasses(StdControlsClasses()); }
void UnRegisterStdControls() { UnRegisterClasses(StdControlsClasses()); }

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TCustomEdit)
RTL_DEFINE_CLASS(TEdit)
RTL_DEFINE_CLASS(TMemoStrings)
RTL_DEFINE_CLASS(TCustomMemo)
RTL_DEFINE_CLASS(TMemo)
RTL_DEFINE_CLASS(TButton)
RTL_DEFINE_CLASS(TCheckBox)
RTL_DEFINE_CLASS(TLabel)
RTL_DEFINE_CLASS(TGroupBox)
RTL_DEFINE_CLASS(TRadioButton)
RTL_DEFINE_CLASS(TListBoxStrings)
RTL_DEFINE_CLASS(TCustomListBox)
RTL_DEFINE_CLASS(TListBox)
RTL_DEFINE_CLASS(TComboBoxStrings)
RTL_DEFINE_CLASS(TCustomComboBox)
RTL_DEFINE_CLASS(TComboBox)

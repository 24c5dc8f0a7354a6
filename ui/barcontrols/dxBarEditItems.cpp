// Edit and combo items and their controls: the text is painted like the rest of the bar until the user
// reaches the control; then a real edit window shows over the edit area and takes the keyboard. Its
// window procedure is ours first: Enter and Tab commit, Escape cancels, losing the focus closes the menus,
// and a combo's keys open, browse and close its drop-down list.

#include <algorithm>

#include "forms/Forms.h"
#include "forms/Graphics.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "rtl/Utf8.h"
#include "ui/barcontrols/dxBarControls.h"
#include "ui/barcontrols/dxBarItemControls.h"
#include "ui/barcontrols/dxBarItems.h"
#include "ui/bars/dxBarCommon.h"
#include "winapi/WinText.h"

namespace {

// Gives edit and combo items their text, their painting and a real EDIT window that is laid over
// the bar during editing. The item holds the committed text and the window the typed one; Enter,
// Tab or, if the manager always saves, leaving the control carries it over. SetFocused(true)
// creates, places and fills the window, SetFocused(false) hides it and gives the focus back.
// Window messages enter at InnerProc and pass through the InnerWndProc overrides from the most
// derived class down, then to the window's former procedure. A combo's list box belongs to the
// item, while each control keeps its own line index until it is committed.
const char* const kInnerControlProp = "dxBarWinControl";

bool InMenuWindow(TdxBarItemControl* AControl) { return AControl->Parent() && AControl->Parent()->IsMenuLike(); }

// The control of the link now active among the item's links, when it is a window control.
TdxBarWinControl* ActiveWinControl(const TdxBarItem* AItem) {
  TdxBarItemLink* link = AItem ? AItem->FindActiveLink() : nullptr;
  return link ? dynamic_cast<TdxBarWinControl*>(link->Control()) : nullptr;
}

// The high bit is the key's down state; the mask drops the toggle state in the low bit.
bool KeyHeld(int AKey) { return (GetKeyState(AKey) & 0x8000) != 0; }

}  // namespace

// ---- TdxBarWindowItem --------------------------------------------------------------------------------------------

void TdxBarWindowItem::SetText(const String& Value) {
  // Equal text ends here, which also stops a change handler that writes the same text back from
  // recursing.
  if (FText == Value) return;
  FText = Value;
  RepaintControls();
  Change();
  // Painted once more after Change, so whatever the handler altered shows as well.
  RepaintControls();
}

// What the user sees: the typed text while the active control has a window, otherwise the
// committed text. TdxBarEdit's DrawInterior paints from it, so painting follows typing that is not
// committed yet.
String TdxBarWindowItem::CurrentText() const {
  if (TdxBarWinControl* control = ActiveWinControl(this); control && control->InnerHandle())
    return control->GetInnerText();
  return FText;
}

// Takes the first link whose control is a window control on a bar window that exists and is
// visible. When no link qualifies, nothing happens.
void TdxBarWindowItem::FocusEditor() {
  for (int32_t i = 0; i < LinkCount(); ++i) {
    TdxBarItemLink* link = Links(i);
    auto* control = dynamic_cast<TdxBarWinControl*>(link->Control());
    if (!control || !control->Parent()->HandleAllocated() || !IsWindowVisible(control->Parent()->Handle())) continue;
    // Only a tool bar enters menu mode; a control in a menu window is already within an open chain.
    if (auto* toolbar = dynamic_cast<TdxBarControl*>(control->Parent()))
      toolbar->EnterMenuMode(control);
    else
      control->Parent()->SelectControl(control);
    control->PerformClick(false);
    return;
  }
}

// Silent while the form loads: a text read from the form is not a change.
void TdxBarWindowItem::Change() {
  if (!IsLoading() && OnChange) OnChange(this);
}
// Reports text that is still being typed or browsed, whereas Change reports the committed one.
void TdxBarWindowItem::CurChange() {
  if (OnCurChange) OnCurChange(this);
}
void TdxBarWindowItem::DoEnter() {
  if (OnEnter) OnEnter(this);
}
void TdxBarWindowItem::DoExit() {
  if (OnExit) OnExit(this);
}
// The handler gets the key by reference: setting it to 0 makes InnerWndProc swallow the message,
// another value replaces the key.
void TdxBarWindowItem::KeyDown(uint16_t& AKey, TShiftState AShift) {
  if (OnKeyDown) OnKeyDown(this, AKey, AShift);
}
void TdxBarWindowItem::KeyUp(uint16_t& AKey, TShiftState AShift) {
  if (OnKeyUp) OnKeyUp(this, AKey, AShift);
}
void TdxBarWindowItem::KeyPress(char32_t& AKey) {
  if (OnKeyPress) OnKeyPress(this, AKey);
}

// ---- TdxBarEdit --------------------------------------------------------------------------------------------------

RTL_PUBLISHED(TdxBarEdit) {
  using C = TdxBarEdit;
  prop("MaxLength", &C::MaxLength, &C::SetMaxLength).Default(0);
  prop("ReadOnly", &C::ReadOnly, &C::SetReadOnly).Default(false);
  prop("ShowCaption", &C::ShowCaption, &C::SetShowCaption).Default(false);
  prop("Text", [](C& c) { return c.Text(); }, [](C& c, const String& v) { c.SetText(v); });
  prop("Width", &C::Width, &C::SetWidth).Default(100);
  prop("Glyph", &C::Glyph, &C::SetGlyph);
  prop<int32_t>("ImageIndex", &C::ImageIndex, [](C& c, int32_t v) { c.SetImageIndex(v); }).Default(-1);
  // Clicked only where the edit cannot be typed in: on a tool bar turned on its side.
  event("OnClick", [](C& c) { return c.OnClick; }, [](C& c, const TNotifyEvent& e) { c.OnClick = e; });
}

void TdxBarEdit::SetMaxLength(int32_t Value) {
  // Negative values become 0, which EM_LIMITTEXT takes as the edit's own maximum. Windows that
  // exist are told at once; one made later gets the limit in CreateInnerWindow.
  FMaxLength = std::max(0, Value);
  for (int32_t i = 0; i < LinkCount(); ++i)
    if (auto* c = dynamic_cast<TdxBarWinControl*>(Links(i)->Control()); c && c->InnerHandle())
      SendMessage(c->InnerHandle(), EM_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
}

void TdxBarEdit::SetShowCaption(bool Value) {
  if (FShowCaption == Value) return;
  FShowCaption = Value;
  WidthChanged();
}

void TdxBarEdit::SetWidth(int32_t Value) {
  // 20 is also the edit part that GetMinWidth reserves: SetWidth(5) stores 20.
  Value = std::max(20, Value);
  if (FWidth == Value) return;
  FWidth = Value;
  WidthChanged();
}

// A link whose user set a width of its own does not follow the item's, so it is passed over.
void TdxBarEdit::WidthChanged() {
  for (int32_t i = 0; i < LinkCount(); ++i)
    if (TdxBarItemLink* link = Links(i); link->Control() && !link->UserDefine().Contains(udWidth))
      link->Control()->WidthChanged();
}

// On a bar the caption shows only with ShowCaption, and a letter nobody can see underlined must
// not act as an accelerator. In a menu the caption is always drawn, so there the key counts.
bool TdxBarEdit::HasAccelerator(TdxBarItemLink* ALink) {
  if (!TdxBarWindowItem::HasAccelerator(ALink)) return false;
  return FShowCaption || !(ALink && ALink->GetLinks() && dynamic_cast<TdxBar*>(ALink->GetLinks()->Owner()));
}

void TdxBarEdit::DrawInterior(TdxBarItemControl* AControl, TCanvas* ACanvas, const RECT& R) {
  AControl->GetPainter()->DrawEditInterior(AControl, ACanvas, R, CurrentText());
}

// ---- TCustomdxBarCombo ---------------------------------------------------------------------------------------------

void TCustomdxBarCombo::SetShowEditor(bool Value) {
  // The flag is stored inverted: being equal to !Value means ShowEditor already has this value.
  if (FNoEditor == !Value) return;
  FNoEditor = !Value;
  RepaintControls();
}

// By default an open window gets every key but Tab, Enter and Escape, which end the editing; the
// event may decide otherwise for any key.
bool TCustomdxBarCombo::CheckKeyForDropDownWindow(uint16_t AKey, TShiftState AShift) {
  bool accept = AKey != VK_TAB && AKey != VK_RETURN && AKey != VK_ESCAPE;
  if (OnCheckKeyForDropDownWindow) OnCheckKeyForDropDownWindow(this, AKey, AShift, accept);
  return accept;
}

// The base class has no window of its own. Without a handler this is null, and DropDown stops
// after firing OnDropDown.
HWND TCustomdxBarCombo::GetDropDownWindow() {
  HWND window = nullptr;
  if (OnGetDropDownWindow) OnGetDropDownWindow(this, window);
  return window;
}

// X, Y is the screen point where the window's top left corner should go, and AControlRect is the
// control on the screen. AAside opens it beside the control, otherwise it opens below.
void TCustomdxBarCombo::DropDown(TdxBarItemControl* AControl, int32_t X, int32_t Y, const RECT& AControlRect,
                                 bool AAside) {
  if (OnDropDown) OnDropDown(this);
  HWND window = GetDropDownWindow();
  if (!window) return;
  // Comes before the measuring, because preparing may resize the window.
  PrepareDropDownWindow(AControl);
  RECT wr{};
  GetWindowRect(window, &wr);
  const int32_t w = wr.right - wr.left, h = wr.bottom - wr.top;
  const RECT work = GetWorkAreaAtPoint(POINT{X, Y});
  const int32_t controlWidth = AControlRect.right - AControlRect.left;
  const int32_t controlHeight = AControlRect.bottom - AControlRect.top;
  if (AAside) {
    // Flips to the left side when the window sticks out and there is more room there. Work area 0
    // to 1000, control 800 to 900, X = 900, w = 200: 1100 > 1000 and 100 < 800, so X = 900 - 200 -
    // 100 = 600 and the window ends at the control's left edge.
    if (X + w > work.right && work.right - X < AControlRect.left - work.left) X = X - w - controlWidth;
    if (Y + h > work.bottom) Y = work.bottom - h;
  } else {
    // Below the control, the window is pushed left to fit and may move above. Work area 0 to 1000,
    // control height 30, Y = 900, h = 200: 1100 > 1000 and 100 < 870, so Y = 900 - 30 - 200 = 670
    // and the window ends at the control's top, 870.
    if (X + w > work.right) X = work.right - w;
    // Above the control when it does not fit below and there is more room above.
    if (Y + h > work.bottom && work.bottom - Y < Y - controlHeight - work.top) Y = Y - controlHeight - h;
  }
  // Clamped last, so a window larger than the work area still shows its top left corner.
  X = std::max<int32_t>(X, work.left);
  Y = std::max<int32_t>(Y, work.top);
  // Moved first and shown afterwards, both without activation: the keyboard must stay in the edit
  // window, whose loss of focus closes the menus.
  SetWindowPos(window, nullptr, X, Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
  AfterDropDown();
}

// The window is only hidden, so the next drop-down can use it again.
void TCustomdxBarCombo::CloseUp() {
  if (HWND window = GetDropDownWindow()) ShowWindow(window, SW_HIDE);
  if (OnCloseUp) OnCloseUp(this);
}

RTL_PUBLISHED(TCustomdxBarCombo) {
  using C = TCustomdxBarCombo;
  prop("ShowEditor", &C::ShowEditor, &C::SetShowEditor).Default(true);
  event("OnCheckKeyForDropDownWindow", &C::OnCheckKeyForDropDownWindow, &C::OnCheckKeyForDropDownWindow);
  event("OnCloseUp", &C::OnCloseUp, &C::OnCloseUp);
  event("OnDropDown", &C::OnDropDown, &C::OnDropDown);
  event("OnGetDropDownWindow", &C::OnGetDropDownWindow, &C::OnGetDropDownWindow);
}

// ---- TdxBarCustomCombo ---------------------------------------------------------------------------------------------

RTL_PUBLISHED(TdxBarCombo) {
  using C = TdxBarCombo;
  prop("DropDownCount", &C::DropDownCount, &C::SetDropDownCount).Default(8);
  prop("DropDownWidth", &C::DropDownWidth, &C::SetDropDownWidth).Default(0);
  prop("ItemHeight", &C::ItemHeight, &C::SetItemHeight).Default(0);
  prop("Items", &C::Items, [](C& c, TStringList* v) { c.SetItems(v); });
  prop("Sorted", &C::Sorted, &C::SetSorted).Default(false);
  // SetItemIndex turns an index past the last line into -1, so Items has to be filled before
  // ItemIndex is set.
  prop("ItemIndex", &C::ItemIndex, [](C& c, int32_t v) { c.SetItemIndex(v); }).Default(-1);
}

TdxBarCustomCombo::TdxBarCustomCombo(TComponent* AOwner) : TCustomdxBarCombo(AOwner) {}

void TdxBarCustomCombo::AfterConstruction() {
  TCustomdxBarCombo::AfterConstruction();
  FItems = New<TStringList>();
  // From now on any change to the lines reaches ItemsChanged, which checks the item index against
  // them.
  FItems->SetOnChange(TNotifyEvent(this, &TdxBarCustomCombo::ItemsChanged));
  // Made without an owner, so BeforeDestruction has to free it. The variable owner-drawn style
  // lets OnMeasureItem give each line its own height.
  FListBox = New<TdxBarDropDownListBox>(nullptr);
  FListBox->Combo = this;
  FListBox->SetVisible(false);
  FListBox->SetStyle(lbOwnerDrawVariable);
}

void TdxBarCustomCombo::BeforeDestruction() {
  TCustomdxBarCombo::BeforeDestruction();
  FreeAndNil(FListBox);
  if (FItems) {
    // The notification is cut before the lines are freed, or ItemsChanged could run on an item
    // already being destroyed.
    FItems->SetOnChange(TNotifyEvent());
    FreeAndNil(FItems);
  }
}

void TdxBarCustomCombo::SetItems(TStrings* Value) { FItems->Assign(Value); }

void TdxBarCustomCombo::SetSorted(bool Value) {
  FSorted = Value;
  FItems->SetSorted(Value);
  // Sorting moves the lines, so the index is looked up again from the text.
  SetItemIndex(FItems->IndexOf(Text()));
}

// Only an index that fell off the end is reset: index 4 with 3 lines left gives 4 > 2 and becomes
// -1. Any other change just repaints.
void TdxBarCustomCombo::ItemsChanged(TObject*) {
  if (FItemIndex > FItems->Count() - 1)
    SetItemIndex(-1);
  else
    RepaintControls();
}

// Any value outside the lines means no line, -1, with an empty text. If the text differs, SetText
// does the painting and fires Change. If it is the same, SetText would stop early, so both are
// done here and choosing the same line again still notifies.
void TdxBarCustomCombo::SetItemIndex(int32_t Value) {
  if (Value < 0 || Value > FItems->Count() - 1) Value = -1;
  FItemIndex = Value;
  const String text = Value < 0 ? String() : FItems->Strings(Value);
  if (text != Text()) {
    // Calls the inherited method on purpose: for -1 the class's own SetText would search for the
    // empty text and could settle on an empty line.
    TCustomdxBarCombo::SetText(text);
    return;
  }
  RepaintControls();
  Change();
  RepaintControls();
}

void TdxBarCustomCombo::SetText(const String& Value) {
  if (FItemIndex == -1 || FItemIndex >= FItems->Count() || FItems->Strings(FItemIndex) != Value)
    FItemIndex = FItems->IndexOf(Value);
  TCustomdxBarCombo::SetText(Value);
}

// Ignores case. The first line starting with the whole text wins at once, otherwise the one
// sharing the longest beginning, the earlier one on a tie. With "apple", "car", "cable": "cab"
// gives 2, while "cat" shares two letters with both "car" and "cable" and gives 1. Returns -1 for
// an empty text or when nothing is shared.
int32_t TdxBarCustomCombo::FindPrefixLine(const String& AText) const {
  if (AText.empty()) return -1;
  const String text = AnsiUpperCase(AText);
  int32_t best = -1;
  size_t bestLength = 0;
  for (int32_t i = 0; i < FItems->Count(); ++i) {
    const String line = AnsiUpperCase(FItems->Strings(i));
    if (line.compare(0, text.size(), text) == 0 && line.size() >= text.size()) return i;
    // The shared leading part counts whole characters: two letters that differ only in their last byte
    // share nothing.
    size_t n = 0, shared = 0;
    while (n < line.size() && n < text.size()) {
      // Comparing the lengths first keeps n at the start of a character in both strings.
      const size_t length = Utf8UnitLength(line, n);
      if (Utf8UnitLength(text, n) != length || line.compare(n, length, text, n, length) != 0) break;
      n += length;
      ++shared;
    }
    if (shared > bestLength) {
      bestLength = shared;
      best = i;
    }
  }
  return best;
}

// Only plain arrow and page keys browse the open list. Everything else stays with the edit, so the
// user can go on typing while the list is down.
bool TdxBarCustomCombo::CheckKeyForDropDownWindow(uint16_t AKey, TShiftState AShift) {
  if (!AShift.Empty()) return false;
  return AKey == VK_PRIOR || AKey == VK_NEXT || AKey == VK_UP || AKey == VK_DOWN;
}

// A window supplied by the event takes precedence over the built-in list.
HWND TdxBarCustomCombo::GetDropDownWindow() {
  HWND window = TCustomdxBarCombo::GetDropDownWindow();
  return window ? window : (FListBox ? FListBox->Handle() : nullptr);
}

// FEditCanvas is set only while DrawInterior runs, so measuring then uses the canvas being painted
// and at other times the list's own.
TCanvas* TdxBarCustomCombo::GetListCanvas() { return FEditCanvas ? FEditCanvas : FListBox->Canvas(); }

// A fixed ItemHeight goes before the font's height, and OnMeasureItem has the last word over both.
int32_t TdxBarCustomCombo::MeasureItemHeight(int32_t AIndex) {
  int32_t h = FItemHeight > 0 ? FItemHeight : GetListCanvas()->TextHeight("Qq");
  if (OnMeasureItem) OnMeasureItem(this, AIndex, h);
  return h;
}

int32_t TdxBarCustomCombo::MeasureItemWidth(int32_t AIndex) {
  return GetListCanvas()->TextWidth(FItems->Strings(AIndex)) + 2;
}

// A positive DropDownWidth is final. Otherwise the list starts from the width of the control's
// edit part and grows to its widest line.
int32_t TdxBarCustomCombo::CalcDropDownWidth(TdxBarItemControl* AControl) {
  if (FDropDownWidth > 0) return FDropDownWidth;
  int32_t w = FDropDownWidth;
  if (auto* edit = dynamic_cast<TdxBarEditControl*>(AControl))
    w = edit->Link()->GetWidth() - edit->CaptionPartWidth() - 4;
  const bool scrolls = FItems->Count() > FDropDownCount;
  const int32_t scrollWidth = GetSystemMetrics(SM_CXVSCROLL);
  if (scrolls) w -= scrollWidth;
  for (int32_t i = 0; i < FItems->Count(); ++i) w = std::max(w, MeasureItemWidth(i));
  return w + 2 * FListBox->Painter()->GetDropDownListFrameSize() + (scrolls ? scrollWidth : 0);
}

void TdxBarCustomCombo::PrepareDropDownWindow(TdxBarItemControl* AControl) {
  if (TdxBarManager* manager = BarManager(); manager && manager->OwnerForm() && !FListBox->HandleAllocated())
    FListBox->SetParentWindow(nullptr);
  // The list speaks in the bar's font.
  if (AControl && AControl->Parent()) FListBox->Font()->Assign(AControl->Parent()->Font());
  // The canvas gets the font before any line is measured, since heights and widths come from it.
  FListBox->Canvas()->Font()->Assign(FListBox->Font());
  FListBox->Items()->Assign(FItems);
  // The list has no parent to answer its measuring messages, so each height is set by hand once
  // the lines are in.
  for (int32_t i = 0; i < FItems->Count(); ++i)
    SendMessage(FListBox->Handle(), LB_SETITEMHEIGHT, static_cast<WPARAM>(i), MeasureItemHeight(i));
  // Line heights read from a form may be any integer: the list is never taller than a window can be.
  int64_t h = 2 * FListBox->Painter()->GetDropDownListFrameSize();
  // At most DropDownCount lines make up the height: 20 lines of 16 with a count of 8 add 128 to
  // the frame, and a shorter list shrinks to its lines.
  for (int32_t i = 0; i < std::min(FItems->Count(), FDropDownCount); ++i) h += MeasureItemHeight(i);
  // Sets the size only; the caller reads it back from the window and works out the position.
  SetWindowPos(FListBox->Handle(), nullptr, 0, 0, CalcDropDownWidth(AControl), static_cast<int32_t>(std::min<int64_t>(h, 32767)),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TdxBarCustomCombo::DropDown(TdxBarItemControl* AControl, int32_t X, int32_t Y, const RECT& AControlRect,
                                 bool AAside) {
  TCustomdxBarCombo::DropDown(AControl, X, Y, AControlRect, AAside);
  // Puts the list on the line that matches the text. Needed only when the built-in list is the one
  // showing, as a handler may have supplied another window.
  if (FListBox->HandleAllocated() && IsWindowVisible(FListBox->Handle())) CurChange();
}

void TdxBarCustomCombo::CloseUp() {
  TCustomdxBarCombo::CloseUp();
  // The capture taken in AfterDropDown must go with the list, or the hidden window would keep
  // receiving the mouse.
  if (FListBox->HandleAllocated() && GetCapture() == FListBox->Handle()) ReleaseCapture();
  FListBox->PressedOutside = false;
}

void TdxBarCustomCombo::AfterDropDown() {
  const bool down = KeyHeld(GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON);
  // With the opening press still held, the list takes the mouse, so the user can drag into it and
  // release on a line. PressedOutside remembers that the press began elsewhere.
  if (down) SetCapture(FListBox->Handle());
  FListBox->PressedOutside = down;
}

// Brings the control's local line in step with the typed text, then the open list with that line.
// The item's own index stays as it is until the text is committed.
void TdxBarCustomCombo::CurChange() {
  TCustomdxBarCombo::CurChange();
  TdxBarItemLink* link = FindActiveLink();
  auto* control = link ? dynamic_cast<TdxBarComboControl*>(link->Control()) : nullptr;
  if (!control) return;
  const String text = control->GetInnerText();
  int32_t index = control->LocalItemIndex();
  // The current line is kept while it matches exactly, so the right one of several equal lines
  // survives; otherwise the best prefix match is taken.
  if (!(index >= 0 && index < FItems->Count() && FItems->Strings(index) == text)) index = FindPrefixLine(text);
  // Passing false leaves the typed text alone; only the index moves.
  control->SetLocalItemIndex(index, false);
  if (!control->DroppedDown() || !FListBox->HandleAllocated()) return;
  // A line equal to the text apart from case is selected. A mere prefix match is scrolled to the
  // top without a selection, because the text is not that line.
  if (index >= 0 && AnsiCompareText(FItems->Strings(index), text) == 0) {
    FListBox->SetItemIndex(index);
  } else {
    FListBox->SetItemIndex(-1);
    if (index >= 0) FListBox->SetTopIndex(index);
  }
}

void TdxBarCustomCombo::DrawInterior(TdxBarItemControl* AControl, TCanvas* ACanvas, const RECT& R) {
  auto* combo = dynamic_cast<TdxBarComboControl*>(AControl);
  // The line of the editing control while it is edited, else the item's.
  const int32_t index = combo && combo->IsEditing() ? combo->LocalItemIndex() : FItemIndex;
  // Tells DrawItem and the measuring methods that they work for the edit part. The guard resets
  // both members even when a draw handler throws.
  FDrawingInEdit = true;
  FEditCanvas = ACanvas;
  ScopeExit done([&] {
    FDrawingInEdit = false;
    FEditCanvas = nullptr;
  });
  DrawItem(ACanvas, index, R, TOwnerDrawState{});
}

void TdxBarCustomCombo::DrawItem(TCanvas* ACanvas, int32_t AIndex, const RECT& R, TOwnerDrawState AState) {
  // A handler replaces the whole drawing of the line; only the focus rectangle below is still
  // added.
  if (OnDrawItem) {
    OnDrawItem(this, AIndex, R, AState);
  } else {
    // An index without a line shows the item's own text in the edit part and nothing in the list.
    const String s = AIndex >= 0 && AIndex < FItems->Count() ? FItems->Strings(AIndex) : (FDrawingInEdit ? Text() : String());
    HDC dc = ACanvas->Handle();
    // The edit part keeps the bar's font its painter selected; the list draws in its canvas's font.
    HGDIOBJ oldFont = FDrawingInEdit ? nullptr : SelectObject(dc, ACanvas->Font()->Handle());
    FListBox->Painter()->DrawComboLine(ACanvas, R, s, FDrawingInEdit);
    if (oldFont) SelectObject(dc, oldFont);
  }
  if (AState.Contains(odFocused)) ACanvas->DrawFocusRect(R);
}

// ---- the drop-down list --------------------------------------------------------------------------------------------

void TdxBarDropDownListBox::CreateParams(TCreateParams& Params) {
  TCustomListBox::CreateParams(Params);
  // A popup rather than a child window, so the list can reach beyond the edges of the bar and the
  // form.
  Params.Style = (Params.Style & ~static_cast<DWORD>(WS_CHILD)) | WS_POPUP | WS_VSCROLL;
  // The frame is the bar style's (WM_NCCALCSIZE, WM_NCPAINT), not the list's own edge.
  Params.Style &= ~static_cast<DWORD>(WS_BORDER);
  Params.ExStyle = (Params.ExStyle & ~static_cast<DWORD>(WS_EX_CLIENTEDGE)) | WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
  // Lets the system keep the covered part of the screen, which saves repainting the windows
  // beneath when the list closes.
  Params.WindowClass.style |= CS_SAVEBITS;
  // With no parent to ask for sizes and drawing, PrepareDropDownWindow sets the line heights and
  // PaintLines paints the lines.
  Params.WndParent = nullptr;
}

void TdxBarDropDownListBox::CreateWnd() {
  TCustomListBox::CreateWnd();
  // Drawn as focused without taking the focus from the edit.
  TMessage m{WM_SETFOCUS, 0, 0, 0};
  TCustomListBox::WndProc(m);
}

void TdxBarDropDownListBox::DrawItem(int32_t AIndex, RECT ARect, TOwnerDrawState AState) {
  if (!Combo) return;
  // Set before the combo is called, so a draw handler finds the line's colours already on the
  // canvas.
  Canvas()->Font()->SetColor(AState.Contains(odSelected) ? static_cast<TColor>(GetSysColor(COLOR_HIGHLIGHTTEXT))
                                                         : clWindowText);
  Canvas()->Brush()->SetColor(AState.Contains(odSelected) ? static_cast<TColor>(GetSysColor(COLOR_HIGHLIGHT))
                                                          : clWindow);
  Combo->DrawItem(Canvas(), AIndex, ARect, AState);
}

void TdxBarDropDownListBox::MeasureItem(int32_t AIndex, int32_t& AHeight) {
  if (Combo) AHeight = Combo->MeasureItemHeight(AIndex);
}

// Falls back to the base painter without a combo, a manager or a manager's painter, so callers can
// use the result unchecked.
const TdxBarItemControlPainter* TdxBarDropDownListBox::Painter() const {
  TdxBarManager* manager = Combo ? Combo->BarManager() : nullptr;
  return manager && manager->PainterClass() ? manager->PainterClass() : TdxBarItemControlPainter::Instance();
}

void TdxBarDropDownListBox::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_NCCALCSIZE: {
      TCustomListBox::WndProc(Message);
      // Cuts the painter's frame width from each side, as room for WM_NCPAINT. With a frame of 1,
      // an area of 100 by 80 becomes 98 by 78. The rectangle stands first at LParam for both
      // values of WParam, so the one cast fits either.
      const int32_t border = Painter()->GetDropDownListFrameSize();
      if (auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam))
        InflateRect(&params->rgrc[0], -border, -border);
      return;
    }
    case WM_NCPAINT: {
      TCustomListBox::WndProc(Message);  // the scroll bar
      HDC dc = GetWindowDC(Handle());
      Painter()->DrawDropDownListFrame(dc, RECT{0, 0, Width(), Height()});
      ReleaseDC(Handle(), dc);
      return;
    }
    case WM_ERASEBKGND:
      // Claims the background is erased: PaintLines covers the lines and the rest below them, and
      // erasing first would only flicker.
      Message.Result = 1;
      return;
    case WM_PAINT:
      PaintLines();
      Message.Result = 0;
      return;
    case WM_MOUSEMOVE: {
      // The casts keep the sign, which is needed while the list has the capture and the cursor is
      // left of or above it: 0xFFFB is -5, not 65531.
      const POINT p{static_cast<int16_t>(LOWORD(Message.LParam)), static_cast<int16_t>(HIWORD(Message.LParam))};
      RECT client = ClientRect();
      // The cursor arrives with the button still held from outside. A press is made up at this
      // point, so the list box starts tracking as if it had been pressed here.
      if (PressedOutside && GetCapture() == Handle() && PtInRect(&client, p)) {
        PressedOutside = false;
        TMessage down{WM_LBUTTONDOWN, MK_LBUTTON, Message.LParam, 0};
        TCustomListBox::WndProc(down);
      }
      TCustomListBox::WndProc(Message);
      if (PtInRect(&client, p)) {
        // The high word is nonzero when the point is outside the client area, and the low word is
        // the nearest line. The count check covers an empty list, and comparing with the current
        // index avoids selecting the same line at every move.
        const LRESULT hit = SendMessage(Handle(), LB_ITEMFROMPOINT, 0, Message.LParam);
        if (HIWORD(hit) == 0 && static_cast<int32_t>(LOWORD(hit)) < Items()->Count() &&
            ItemIndex() != static_cast<int32_t>(LOWORD(hit)))
          SetItemIndex(static_cast<int32_t>(LOWORD(hit)));
      }
      return;
    }
    case WM_LBUTTONUP: {
      // Released without having entered the list: just the capture ends and the list stays open
      // for a choice. Giving up the capture sends WM_CAPTURECHANGED, which clears the flag.
      if (PressedOutside) {
        if (GetCapture() == Handle()) ReleaseCapture();
        return;
      }
      TCustomListBox::WndProc(Message);
      // Line and combo are read before CloseAll takes the menus down. The item gets its line last,
      // so the choice wins over typed text that leaving the editor may have saved.
      const int32_t index = ItemIndex();
      TdxBarCustomCombo* combo = Combo;
      if (!combo) return;
      if (TdxBarItemLink* link = combo->FindActiveLink()) link->GetSourceLink()->MarkUsed(true);
      if (TCustomdxBarControl* active = GetActiveBarControl(); active && active->BarManager() == combo->BarManager())
        active->CloseAll();
      if (index >= 0) combo->SetItemIndex(index);
      return;
    }
    case WM_CAPTURECHANGED:
      TCustomListBox::WndProc(Message);
      // Whoever took the capture, the drag from outside is over and a later move must not make up
      // a press.
      PressedOutside = false;
      return;
    case WM_KEYDOWN:
      // The first key into a list without a selection selects the top line it shows.
      if (ItemIndex() < 0 && Items()->Count() > 0) {
        SetItemIndex(TopIndex());
        ShowLine();
        return;
      }
      break;
    default:
      break;
  }
  TCustomListBox::WndProc(Message);
  // The list box has moved its selection by now, and ShowLine carries it into the edit. Mouse
  // moves return earlier, so hovering leaves the text alone.
  if (Message.Msg == WM_KEYDOWN || Message.Msg == WM_LBUTTONDOWN) ShowLine();
}

// A list without a parent has nobody to ask for its owner-drawn lines: it draws them itself.
void TdxBarDropDownListBox::PaintLines() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(Handle(), &ps);
  // Without EndPaint the window would stay invalid and WM_PAINT would keep coming, so it is
  // guarded against a throwing draw handler.
  ScopeExit end([&] { EndPaint(Handle(), &ps); });
  const RECT client = ClientRect();
  TCanvas canvas;
  canvas.SetHandle(dc);
  // Guards run in reverse order: the canvas lets go of the device context before EndPaint takes it
  // back.
  ScopeExit release([&] { canvas.SetHandle(nullptr); });
  canvas.Font()->Assign(Font());
  int32_t bottom = client.top;
  const int32_t selected = ItemIndex();
  // Starts at the first line in view and stops once the client area is full, so a long list costs
  // no more than the lines it shows.
  for (int32_t i = std::max(0, TopIndex()); i < Items()->Count() && bottom < client.bottom; ++i) {
    RECT r{};
    SendMessage(Handle(), LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    if (r.bottom <= r.top) break;
    TOwnerDrawState state;
    if (i == selected) state.Include(odSelected);
    const bool on = i == selected;
    canvas.Font()->SetColor(on ? static_cast<TColor>(GetSysColor(COLOR_HIGHLIGHTTEXT)) : clWindowText);
    canvas.Brush()->SetColor(on ? static_cast<TColor>(GetSysColor(COLOR_HIGHLIGHT)) : clWindow);
    // Set on the device context as well as on the canvas, for drawing that goes straight to the
    // context.
    SetTextColor(dc, GetSysColor(on ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    if (Combo) Combo->DrawItem(&canvas, i, r, state);
    bottom = r.bottom;
  }
  // Fills what the lines left uncovered, since WM_ERASEBKGND painted nothing.
  if (bottom < client.bottom) {
    RECT rest{client.left, bottom, client.right, client.bottom};
    FillRect(dc, &rest, GetSysColorBrush(COLOR_WINDOW));
  }
}

// Shows the selected line's text in the edit, which CurChange deliberately does not. Without a
// selection the text is left as it is.
void TdxBarDropDownListBox::ShowLine() {
  if (TdxBarItemLink* link = Combo ? Combo->FindActiveLink() : nullptr)
    if (auto* control = dynamic_cast<TdxBarComboControl*>(link->Control()); control && ItemIndex() >= 0)
      control->SetLocalItemIndex(ItemIndex(), true);
}

// ---- TdxBarWinControl ----------------------------------------------------------------------------------------------

TdxBarWinControl::TdxBarWinControl(TdxBarItemLink* ALink) : TdxBarItemControl(ALink) { SetWindowControl(true); }

void TdxBarWinControl::AfterConstruction() { TdxBarItemControl::AfterConstruction(); }

void TdxBarWinControl::BeforeDestruction() {
  // Goes first, while the item and the parent that leaving the editor needs can still be reached.
  DestroyInnerWindow();
  TdxBarItemControl::BeforeDestruction();
}

void TdxBarWinControl::HookInnerWindow() {
  if (!FInnerHandle) return;
  // The property leads InnerProc from the window to its control, so it must be in place before the
  // procedure is exchanged. The former procedure is kept for CallPrevious and for unhooking.
  SetProp(FInnerHandle, kInnerControlProp, reinterpret_cast<HANDLE>(this));
  FPrevWndProc = SetWindowLongPtr(FInnerHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TdxBarWinControl::InnerProc));
}

void TdxBarWinControl::DestroyInnerWindow() {
  if (!FInnerHandle) return;
  // Must come before the handle is cleared, because leaving the editor still reads the typed text
  // from the window.
  if (FEditing) SetFocused(false);
  HWND handle = FInnerHandle;
  FInnerHandle = nullptr;
  if (!IsWindow(handle)) return;
  // Unhooked before it is destroyed, so WM_DESTROY goes to the window's own procedure and not
  // through InnerWndProc again.
  SetWindowLongPtr(handle, GWLP_WNDPROC, FPrevWndProc);
  RemoveProp(handle, kInnerControlProp);
  DestroyWindow(handle);
}

LRESULT TdxBarWinControl::InnerProc(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam) {
  auto* control = reinterpret_cast<TdxBarWinControl*>(GetProp(AWnd, kInnerControlProp));
  // Without the property there is no control to serve the message, so the default procedure
  // answers it.
  if (!control) return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
  TMessage m{AMsg, AWParam, ALParam, 0};
  control->InnerWndProc(m);
  return m.Result;
}

void TdxBarWinControl::CallPrevious(TMessage& Message) {
  if (!FInnerHandle || !FPrevWndProc) return;
  Message.Result = CallWindowProc(reinterpret_cast<WNDPROC>(FPrevWndProc), FInnerHandle, Message.Msg,
                                  Message.WParam, Message.LParam);
}

// Characters already queued for a key handled here would otherwise still reach the edit, to be
// typed or to beep.
void TdxBarWinControl::RemovePendingChars() {
  MSG msg;
  while (FInnerHandle && PeekMessage(&msg, FInnerHandle, WM_CHAR, WM_CHAR, PM_REMOVE)) {
  }
}

String TdxBarWinControl::GetInnerText() {
  if (!FInnerHandle) return String();
  // The length first: the whole text, not a fixed buffer's worth.
  const int length = GetWindowTextLength(FInnerHandle);
  if (length <= 0) return String();
  // One byte more than the length, for the terminator. The text may come out shorter than
  // announced, so it is cut to what was really copied.
  String text(static_cast<size_t>(length) + 1, '\0');
  const int got = GetWindowText(FInnerHandle, text.data(), length + 1);
  text.resize(static_cast<size_t>(std::clamp(got, 0, length)));
  return text;
}

void TdxBarWinControl::SetInnerText(const String& AValue) {
  if (!FInnerHandle) return;
  // Restores the former value rather than false: TdxBarEditControl::SetInnerText has the flag set
  // around this call and still needs it afterwards.
  const bool old = FSettingText;
  FSettingText = true;
  ScopeExit done([&] { FSettingText = old; });
  SetWindowText(FInnerHandle, AValue.c_str());
}

// Drawing is where the edit area becomes known, so a visible window follows the layout from here.
void TdxBarWinControl::RecordEditRect(const RECT& R) {
  FEditRect = R;
  if (!FInnerHandle || !IsWindowVisible(FInnerHandle)) return;
  const RECT inner = InnerRect();
  RECT now{};
  GetWindowRect(FInnerHandle, &now);
  // The window's place is known in screen coordinates and the wanted one in the bar's, hence the
  // conversion. The window moves only when something differs, so ordinary repainting leaves it in
  // peace.
  const POINT tl = Parent()->ClientToScreen(POINT{inner.left, inner.top});
  if (now.left != tl.x || now.top != tl.y || now.right - now.left != inner.right - inner.left ||
      now.bottom - now.top != inner.bottom - inner.top) {
    SetWindowPos(FInnerHandle, nullptr, inner.left, inner.top, inner.right - inner.left, inner.bottom - inner.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    GetPainter()->SetEditMargins(FInnerHandle);
  }
}

RECT TdxBarWinControl::InnerRect() {
  if (!GetEnabled()) return RECT{};
  RECT r = FEditRect;
  // Without an editor the window has no width: it still takes the keyboard, but shows nothing.
  if (auto* item = dynamic_cast<TdxBarWindowItem*>(Item()); item && item->NoEditor()) r.right = r.left;
  return r;
}

void TdxBarWinControl::SetFocused(bool AValue) {
  // A repeated call is harmless, and FEditing tells the message handling whether the window is in
  // use or on its way out.
  if (AValue == FEditing) return;
  auto* item = dynamic_cast<TdxBarWindowItem*>(Item());
  TCustomdxBarControl* parent = Parent();
  TdxBarManager* manager = parent->BarManager();
  if (AValue) {
    // Made on first use and then kept hidden between uses. If it cannot be made, the control
    // simply does not enter editing.
    if (!FInnerHandle) CreateInnerWindow();
    if (!FInnerHandle) return;
    FFocusBefore = GetFocus();
    // A missing or hidden window cannot take the focus back later, so the manager's form stands in
    // for it.
    if (!FFocusBefore || !IsWindowVisible(FFocusBefore))
      FFocusBefore = manager->OwnerForm() && manager->OwnerForm()->HandleAllocated() ? manager->OwnerForm()->Handle() : nullptr;
    SendMessage(FInnerHandle, WM_SETFONT, reinterpret_cast<WPARAM>(parent->GetFontHandle()), 0);
    if (!IsActive()) Activate(false);
    // Set before the window shows, so from here on DrawTextPart leaves the text to the window.
    FEditing = true;
    const RECT r = InnerRect();
    SetWindowPos(FInnerHandle, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    GetPainter()->SetEditMargins(FInnerHandle);
    // The window is reused and may still hold what was typed last time; starting from the item's
    // text discards what Escape cancelled.
    SetInnerText(item ? item->Text() : String());
    ::SetFocus(FInnerHandle);
    return;
  }
  // Cleared first: a nested call with false then returns at once, and the WM_KILLFOCUS caused by
  // hiding is not handled as a loss during editing.
  FEditing = false;
  // Read before hiding and before the focus moves, as either sends messages that could end the
  // window.
  const String typed = GetInnerText();
  if (FInnerHandle) ShowWindow(FInnerHandle, SW_HIDE);
  if (FFocusBefore && IsWindow(FFocusBefore) && IsWindowVisible(FFocusBefore))
    ::SetFocus(FFocusBefore);
  else if (TCustomForm* form = manager->OwnerForm(); form && form->HandleAllocated() && IsWindowVisible(form->Handle()))
    ::SetFocus(form->Handle());
  FFocusBefore = nullptr;
  // A plain Escape held down means cancel, so the text is not saved. With Ctrl or Alt it is a
  // system key for leaving the window, and the text is kept.
  if (item && manager->AlwaysSaveText() && (!KeyHeld(VK_ESCAPE) || KeyHeld(VK_CONTROL) || KeyHeld(VK_MENU)))
    item->SetText(typed);
  // Moving the focus and the item's change handler run other code, so the bar is checked before it
  // is painted.
  if (IsBarControlAlive(parent)) Repaint();
}

bool TdxBarWinControl::IsClickable() { return IsRotatedVerticalToolbar(Parent()); }

void TdxBarWinControl::PrepareClick(bool) { SetFocused(true); }

void TdxBarWinControl::Deactivate(bool AByMouse) {
  SetFocused(false);
  TdxBarItemControl::Deactivate(AByMouse);
}

// A case that returns has swallowed its message; one that breaks passes it on to the former
// procedure, with the key a handler may have put in its place.
void TdxBarWinControl::InnerWndProc(TMessage& Message) {
  auto* item = dynamic_cast<TdxBarWindowItem*>(Item());
  TCustomdxBarControl* parent = Parent();
  switch (Message.Msg) {
    case WM_SETFOCUS:
      if (item) item->DoEnter();
      break;
    case WM_KILLFOCUS: {
      if (item) item->DoExit();
      HWND to = reinterpret_cast<HWND>(Message.WParam);
      // Still editing, so the focus was taken by something other than SetFocused, and the menus
      // close. The former procedure runs first, because closing may take this window away.
      if (FEditing) {
        CallPrevious(Message);
        if (IsBarControlAlive(parent)) parent->CloseAll();
        return;
      }
      // On a tool bar, focus that goes to the bar itself or to one of its direct children stays
      // within the bar and closes nothing.
      if (!parent->IsMenuLike() && to != parent->Handle() && !(to && GetParent(to) == parent->Handle())) {
        CallPrevious(Message);
        RemovePendingChars();
        if (IsBarControlAlive(parent)) parent->CloseAll();
        return;
      }
      break;
    }
    case WM_KEYDOWN:
    case WM_KEYUP: {
      if (!item) break;
      uint16_t key = static_cast<uint16_t>(Message.WParam);
      const TShiftState shift = KeyDataToShiftState(Message.LParam);
      if (Message.Msg == WM_KEYDOWN)
        item->KeyDown(key, shift);
      else
        item->KeyUp(key, shift);
      if (key == 0) return;
      Message.WParam = key;
      if (Message.Msg == WM_KEYUP) break;
      switch (key) {
        case VK_TAB:
          RemovePendingChars();
          // Tab is left to the bar's own key handling.
          SendMessage(parent->Handle(), WM_KEYDOWN, VK_TAB, Message.LParam);
          return;
        case VK_RETURN:
        case VK_ESCAPE: {
          // Both keys give up the selection first. Escape then selects the control again without a
          // click, so it does not go back to editing; Enter closes the whole chain.
          parent->SelectControl(nullptr);
          RemovePendingChars();
          if (!IsBarControlAlive(parent)) return;
          if (key == VK_ESCAPE)
            parent->ChangeSelectedControl(this);
          else
            parent->CloseAll();
          return;
        }
        default:
          break;
      }
      break;
    }
    case WM_CHAR: {
      if (!item) break;
      char32_t ch = static_cast<char32_t>(Message.WParam);
      item->KeyPress(ch);
      if (ch == 0) return;
      // Enter, Tab and Escape are handled on key down: their characters only beep in a one-line edit.
      if (ch == '\r' || ch == '\t' || ch == 27) return;
      Message.WParam = ch;
      break;
    }
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      // Keeps the balance of system key presses and releases. A release whose press this window
      // has not seen, for instance one begun before it had the keyboard, is swallowed.
      if (Message.Msg == WM_SYSKEYDOWN) {
        ++FSysKeyCount;
      } else if (FSysKeyCount > 0) {
        --FSysKeyCount;
      } else {
        return;
      }
      // Alt is not down, as at its own release or on F10: the count starts afresh and the menus
      // close.
      if (!KeyHeld(VK_MENU)) {
        FSysKeyCount = 0;
        if (IsBarControlAlive(parent)) parent->CloseAll();
        return;
      }
      if (Message.Msg == WM_SYSKEYDOWN && Message.WParam == VK_MENU) return;
      break;
    case WM_RBUTTONDOWN: {
      // The right click belongs to the bar. Its point is relative to the edit window, so it is
      // converted to the bar's coordinates first.
      POINT p{static_cast<int16_t>(LOWORD(Message.LParam)), static_cast<int16_t>(HIWORD(Message.LParam))};
      MapWindowPoints(FInnerHandle, parent->Handle(), &p, 1);
      SendMessage(parent->Handle(), WM_RBUTTONDOWN, Message.WParam, MAKELPARAM(p.x, p.y));
      return;
    }
    case WM_DESTROY: {
      // Reached when the window goes without DestroyInnerWindow, which unhooks beforehand, for
      // instance together with its parent. FInnerHandle is cleared only at the end, because
      // CallPrevious does nothing without it.
      FEditing = false;
      HWND handle = FInnerHandle;
      CallPrevious(Message);
      if (handle) {
        SetWindowLongPtr(handle, GWLP_WNDPROC, FPrevWndProc);
        RemoveProp(handle, kInnerControlProp);
      }
      FInnerHandle = nullptr;
      return;
    }
    default:
      // Without the capture, a mouse message whose point lies outside the edit but within the
      // item's rectangle is dropped. The wheel is left out because its point is given in screen
      // coordinates.
      if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSEWHEEL && GetCapture() != FInnerHandle &&
          Message.Msg != WM_MOUSEWHEEL) {
        POINT p{static_cast<int16_t>(LOWORD(Message.LParam)), static_cast<int16_t>(HIWORD(Message.LParam))};
        RECT client{};
        GetClientRect(FInnerHandle, &client);
        if (!PtInRect(&client, p)) {
          MapWindowPoints(FInnerHandle, parent->Handle(), &p, 1);
          const RECT r = parent->GetItemRect(this);
          if (PtInRect(&r, p)) return;
        }
      }
      break;
  }
  CallPrevious(Message);
}

// ---- TdxBarEditControl ---------------------------------------------------------------------------------------------

TdxBarEdit* TdxBarEditControl::Edit() const { return dynamic_cast<TdxBarEdit*>(Item()); }

void TdxBarEditControl::CreateInnerWindow() {
  TCustomdxBarControl* parent = Parent();
  if (!parent || !parent->HandleAllocated()) return;
  // A child of the bar's window; the size of 100 by 100 does not matter, since SetFocused places
  // the window before showing it.
  const DWORD style = static_cast<DWORD>(GetPainter()->GetEditStyle()) | WS_CHILD;
  FInnerHandle = CreateWindowEx(0, "EDIT", "", style, 0, 0, 100, 100, parent->Handle(), nullptr, nullptr, nullptr);
  if (!FInnerHandle) return;
  if (TdxBarEdit* edit = Edit()) {
    // Text and limit are set before the hook is in place, so their messages do not pass through
    // InnerWndProc.
    SetInnerText(edit->Text());
    SendMessage(FInnerHandle, EM_LIMITTEXT, static_cast<WPARAM>(edit->MaxLength()), 0);
  }
  HookInnerWindow();
}

void TdxBarEditControl::WidthChanged() {
  if (Parent()) Parent()->Rebuild();
}

void TdxBarEditControl::SetFocused(bool AValue) {
  // A window that already exists gets its read-only state before it is shown. One that the
  // inherited call creates can only get it afterwards, hence the same message twice.
  if (AValue && !IsEditing() && FInnerHandle)
    if (TdxBarEdit* edit = Edit())
      SendMessage(FInnerHandle, EM_SETREADONLY, edit->ReadOnly() || edit->NoEditor() ? 1 : 0, 0);
  const bool created = !FInnerHandle;
  TdxBarWinControl::SetFocused(AValue);
  if (AValue && created && FInnerHandle)
    if (TdxBarEdit* edit = Edit())
      SendMessage(FInnerHandle, EM_SETREADONLY, edit->ReadOnly() || edit->NoEditor() ? 1 : 0, 0);
}

void TdxBarEditControl::SetInnerText(const String& AValue) {
  if (!FInnerHandle) return;
  const bool changed = GetInnerText() != AValue;
  // The painter may report the change as typing would; the control's own writing is no typing.
  const bool old = FSettingText;
  FSettingText = true;
  ScopeExit done([&] { FSettingText = old; });
  TdxBarWinControl::SetInnerText(AValue);
  if (FInnerHandle) GetPainter()->SelectEditText(FInnerHandle, changed);
}

void TdxBarEditControl::PrepareClick(bool AByMouse) {
  TdxBarWinControl::PrepareClick(AByMouse);
  // 0 to -1 selects the whole text, so the first character typed replaces it.
  if (FInnerHandle) SendMessage(FInnerHandle, EM_SETSEL, 0, -1);
}

void TdxBarEditControl::InnerWndProc(TMessage& Message) {
  if (Message.Msg == WM_KEYDOWN && (Message.WParam == VK_RETURN || Message.WParam == VK_TAB)) {
    if (TdxBarEdit* edit = Edit()) {
      if (Message.WParam == VK_RETURN && Link()) Link()->GetSourceLink()->MarkUsed(true);
      // The text is committed before the base class sees the key and ends the editing. The change
      // handler may hide or destroy the window, and then there is nothing left for the key to do.
      HWND inner = FInnerHandle;
      edit->SetText(GetInnerText());
      if (!inner || !IsWindow(inner) || !IsWindowVisible(inner)) return;
    }
  } else if (Message.Msg == WM_COMMAND && HIWORD(Message.WParam) == EN_CHANGE && !FSettingText) {
    // The flag filters out the control's own writing, so only the user's typing is reported.
    if (TdxBarEdit* edit = Edit()) edit->CurChange();
  }
  TdxBarWinControl::InnerWndProc(Message);
}

bool TdxBarEditControl::ShowsEditCaption() {
  TdxBarEdit* edit = Edit();
  return InMenuWindow(this) || (edit && edit->ShowCaption());
}

int32_t TdxBarEditControl::CaptionPartWidth() {
  if (!ShowsEditCaption()) return 0;
  TCustomdxBarControl* parent = Parent();
  // The marks of accelerator letters take no room on the screen: "&Find" is measured as "Find".
  // The painter turns the text width into the width of the whole caption part.
  const String caption = RemoveAmpersands(GetCaption());
  HDC dc = parent->Canvas()->Handle();
  HGDIOBJ old = SelectObject(dc, parent->GetFontHandle());
  SIZE size{};
  GetTextExtentPoint32(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
  SelectObject(dc, old);
  return GetPainter()->GetEditCaptionWidth(this, size.cx);
}

int32_t TdxBarEditControl::GetHeight() {
  int32_t h = Parent()->EditHeight();
  // A caption needs the height of a text line of the bar, even where the edit itself is lower.
  if (ShowsEditCaption()) h = std::max(h, Parent()->LineHeight());
  return h;
}

int32_t TdxBarEditControl::GetWidth() { return CaptionPartWidth() + (Link() ? Link()->GetWidth() : 100); }
int32_t TdxBarEditControl::GetMinWidth() { return CaptionPartWidth() + 20; }
bool TdxBarEditControl::IsHighlighted() { return IsSelectedControl() && !Parent()->IsCustomizing(); }

void TdxBarEditControl::Draw(const RECT& R, int32_t) {
  if (IsRectEmpty(&R)) return;
  HDC dc = Parent()->Canvas()->Handle();
  RECT r = R;
  const bool hot = IsHighlighted();
  if (ShowsEditCaption()) {
    HGDIOBJ old = SelectObject(dc, Parent()->GetFontHandle());
    GetPainter()->DrawEditCaption(this, dc, r, GetCaption(), hot);
    SelectObject(dc, old);
  }
  GetPainter()->DrawEditFrame(this, dc, r, hot);
  // The inner window is laid over this area, so an edit has to be drawn once before its place is
  // known. A disabled edit records nothing.
  if (GetEnabled()) RecordEditRect(r);
  DrawTextPart(dc, r);
}

// While editing, the window shows the text and nothing is painted beneath it. AAlways is for a
// combo without an editor, whose window has no width to show anything.
void TdxBarEditControl::DrawTextPart(HDC DC, const RECT& R, bool AAlways) {
  if (IsEditing() && GetEnabled() && !AAlways) return;
  if (Edit()) GetPainter()->DrawEditText(this, DC, R);
}

void TdxBarEditControl::DrawInterior(TCanvas* ACanvas, const RECT& R) {
  if (TdxBarEdit* edit = Edit()) edit->DrawInterior(this, ACanvas, R);
}

// ---- TCustomdxBarComboControl --------------------------------------------------------------------------------------

TCustomdxBarCombo* TCustomdxBarComboControl::Combo() const { return dynamic_cast<TCustomdxBarCombo*>(Item()); }

HWND TCustomdxBarComboControl::DropDownWindow() const {
  TCustomdxBarCombo* combo = Combo();
  // Null while the list is closed, even though the window may exist and be hidden.
  return combo && FDroppedDown ? combo->GetDropDownWindow() : nullptr;
}

RECT TCustomdxBarComboControl::InnerRect() {
  RECT r = TdxBarWinControl::InnerRect();
  // Keeps the window off the button: right edge 200, button from 183 and a gap of 1 give 182.
  // Before the first drawing the button is empty and nothing is cut off.
  if (!IsRectEmpty(&r) && r.right > FButtonRect.left && FButtonRect.right > FButtonRect.left)
    r.right = std::max(r.left, FButtonRect.left - GetPainter()->GetComboButtonGap());
  return r;
}

void TCustomdxBarComboControl::SetDroppedDown(bool AValue) {
  TCustomdxBarCombo* combo = Combo();
  if (!combo || FDroppedDown == AValue || combo->ReadOnly()) return;
  // Changed before the repaint and CloseUp, so the button is drawn in its new state and a nested
  // call with the same value returns at once.
  FDroppedDown = AValue;
  Repaint();
  if (!AValue) {
    combo->CloseUp();
    return;
  }
  TCustomdxBarControl* parent = Parent();
  const RECT item = parent->GetItemRect(this);
  const bool aside = InMenuWindow(this) || IsVerticalToolbar(parent);
  // Aside, the list hangs on the item's top right corner; below, it starts under the edit part,
  // past the caption.
  POINT anchor = aside ? POINT{item.right, item.top} : POINT{item.left + CaptionPartWidth(), item.bottom};
  anchor = parent->ClientToScreen(anchor);
  const POINT tl = parent->ClientToScreen(POINT{item.left, item.top});
  const RECT onScreen{tl.x, tl.y, tl.x + item.right - item.left, tl.y + item.bottom - item.top};
  combo->DropDown(this, anchor.x, anchor.y, onScreen, aside);
}

void TCustomdxBarComboControl::PrepareClick(bool AByMouse) {
  // Taken before the inherited call, which moves the focus and may change it. The press then
  // toggles the state the user saw when pressing.
  const bool wasDropped = FDroppedDown;
  TdxBarEditControl::PrepareClick(AByMouse);
  if (!AByMouse) return;
  // A press on the button (on the whole edit part without an editor) opens or closes the list.
  POINT p{};
  GetCursorPos(&p);
  p = Parent()->ScreenToClient(p);
  TCustomdxBarCombo* combo = Combo();
  RECT area = combo && combo->NoEditor() ? EditRect() : FButtonRect;
  if (combo && combo->NoEditor()) area.right = std::max(area.right, FButtonRect.right);
  if (PtInRect(&area, p)) SetDroppedDown(!wasDropped);
}

void TCustomdxBarComboControl::Deactivate(bool AByMouse) {
  // The list goes before the editor is left, while the control is still the one being edited.
  SetDroppedDown(false);
  TdxBarEditControl::Deactivate(AByMouse);
}

void TCustomdxBarComboControl::InnerWndProc(TMessage& Message) {
  TCustomdxBarCombo* combo = Combo();
  if (combo && Message.Msg == WM_KEYDOWN) {
    const uint16_t key = static_cast<uint16_t>(Message.WParam);
    if (key == VK_F4) {
      SetDroppedDown(!FDroppedDown);
      return;
    }
    // Keys the combo accepts go to the drop-down window instead of the edit, although the edit
    // keeps the focus.
    if (FDroppedDown && combo->CheckKeyForDropDownWindow(key, KeyDataToShiftState(Message.LParam))) {
      if (HWND window = combo->GetDropDownWindow()) SendMessage(window, Message.Msg, Message.WParam, Message.LParam);
      return;
    }
  } else if (combo && Message.Msg == WM_SYSKEYDOWN && (Message.WParam == VK_UP || Message.WParam == VK_DOWN)) {
    // Alt with an arrow key opens and closes the list, as in an ordinary combo box.
    SetDroppedDown(!FDroppedDown);
    return;
  }
  // Handle and message are copied, because the inherited handling may destroy the window. After
  // that nothing more is recorded.
  HWND inner = FInnerHandle;
  const UINT msg = Message.Msg;
  TdxBarEditControl::InnerWndProc(Message);
  if (!inner || !IsWindow(inner) || !IsWindowVisible(inner)) return;
  if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) FDroppedAtMouseDown = FDroppedDown;
}

void TCustomdxBarComboControl::Draw(const RECT& R, int32_t APaintType) {
  if (IsRectEmpty(&R)) return;
  HDC dc = Parent()->Canvas()->Handle();
  RECT r = R;
  const bool hot = IsHighlighted();
  if (ShowsEditCaption()) {
    HGDIOBJ old = SelectObject(dc, Parent()->GetFontHandle());
    GetPainter()->DrawEditCaption(this, dc, r, GetCaption(), hot);
    SelectObject(dc, old);
  }
  GetPainter()->DrawEditFrame(this, dc, r, hot);
  RECT button = r;
  // The button takes the right end but does not start before the edit part, however narrow that
  // is.
  button.left = std::max(r.left, r.right - Parent()->DropDownButtonWidth());
  // Has to be recorded before RecordEditRect below, since InnerRect reads it to keep the window
  // off the button. PrepareClick tests presses against it too.
  FButtonRect = button;
  RECT text = r;
  text.right = std::max(text.left, button.left - GetPainter()->GetComboButtonGap());
  if (GetEnabled()) RecordEditRect(r);
  // A combo without an editor paints its text also while "editing".
  TCustomdxBarCombo* combo = Combo();
  DrawTextPart(dc, text, combo && combo->NoEditor());
  GetPainter()->DrawDropDownButton(this, dc, button, hot, FDroppedDown, GetEnabled());
  (void)APaintType;
}

void TCustomdxBarComboControl::GetColors(const TdxBarPaintFlags& AFlags, int32_t& ATextColor, HBRUSH& ABrush) {
  GetPainter()->GetDropDownButtonColors(this, AFlags.Kind, GetEnabled(), AFlags.Hot, FDroppedDown, ABrush, ATextColor);
}

// ---- TdxBarComboControl --------------------------------------------------------------------------------------------

TdxBarCustomCombo* TdxBarComboControl::List() const { return dynamic_cast<TdxBarCustomCombo*>(Item()); }

// The line chosen during editing; the item's index does not follow until the choice is committed.
// An index without a line changes only the field and leaves the text standing.
void TdxBarComboControl::SetLocalItemIndex(int32_t AValue, bool AShowText) {
  FLocalItemIndex = AValue;
  TdxBarCustomCombo* list = List();
  if (AShowText && list && AValue >= 0 && AValue < list->Items()->Count()) {
    SetInnerText(list->Items()->Strings(AValue));
    if (FInnerHandle) SendMessage(FInnerHandle, EM_SETSEL, 0, -1);
  }
}

void TdxBarComboControl::SetFocused(bool AValue) {
  // Starts from the item's line, and before the inherited call, as the drawing during editing
  // already asks for the local index.
  if (AValue && !IsEditing())
    if (TdxBarCustomCombo* list = List()) FLocalItemIndex = list->ItemIndex();
  TCustomdxBarComboControl::SetFocused(AValue);
  if (AValue && IsEditing())
    if (TdxBarCustomCombo* list = List(); list && FLocalItemIndex >= 0 && FLocalItemIndex < list->Items()->Count())
      SetLocalItemIndex(FLocalItemIndex, true);
}

void TdxBarComboControl::InnerWndProc(TMessage& Message) {
  TdxBarCustomCombo* list = List();
  if (list && Message.Msg == WM_KEYDOWN) {
    const uint16_t key = static_cast<uint16_t>(Message.WParam);
    const TShiftState shift = KeyDataToShiftState(Message.LParam);
    if (key == VK_RETURN || key == VK_TAB) {
      const int32_t index = FLocalItemIndex;
      // Commits by index while the text is still that line's, so the chosen one of several equal
      // lines stays chosen. Any other text is committed by the inherited handling, which has only
      // the text to go by.
      if (index >= 0 && index < list->Items()->Count() && list->Items()->Strings(index) == GetInnerText()) {
        HWND inner = FInnerHandle;
        list->SetItemIndex(index);
        // The change handler may have closed the menus; the inherited handling needs a window that
        // still stands.
        if (!inner || !IsWindow(inner) || !IsWindowVisible(inner)) return;
      }
    } else if ((key == VK_UP || key == VK_DOWN) && shift.Empty() && !DroppedDown()) {
      const int32_t next = std::clamp(FLocalItemIndex + (key == VK_DOWN ? 1 : -1), 0, list->Items()->Count() - 1);
      if (list->Items()->Count() > 0) SetLocalItemIndex(next, true);
      return;
    }
  } else if (list && Message.Msg == WM_MOUSEWHEEL) {
    // The wheel's distance is the signed high word: positive is a turn away from the user, which
    // means up.
    const bool down = static_cast<int16_t>(HIWORD(Message.WParam)) <= 0;
    if (DroppedDown()) {
      // An open list is only scrolled, and the chosen line stays.
      SendMessage(list->ListBox()->Handle(), WM_VSCROLL, down ? SB_LINEDOWN : SB_LINEUP, 0);
    } else if (list->Items()->Count() > 0) {
      // With the list closed the wheel steps through the lines and stops at both ends: from 2,
      // down gives 3; from no line (-1), down gives 0 and up is clamped from -2 to 0 as well.
      SetLocalItemIndex(std::clamp(FLocalItemIndex + (down ? 1 : -1), 0, list->Items()->Count() - 1), true);
    }
    return;
  }
  TCustomdxBarComboControl::InnerWndProc(Message);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TdxBarWinControl)
RTL_DEFINE_CLASS(TdxBarEditControl)
RTL_DEFINE_CLASS(TCustomdxBarComboControl)
RTL_DEFINE_CLASS(TdxBarComboControl)
RTL_DEFINE_CLASS(TdxBarWindowItem)
RTL_DEFINE_CLASS(TdxBarEdit)
RTL_DEFINE_CLASS(TCustomdxBarCombo)
RTL_DEFINE_CLASS(TdxBarCustomCombo)
RTL_DEFINE_CLASS(TdxBarCombo)
RTL_DEFINE_CLASS(TdxBarDropDownListBox)

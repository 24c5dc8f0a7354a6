// The customizing form, built in code: a row of tabs over three pages (toolbars, commands, options) and
// the close and help buttons below them.

#include "ui/barcontrols/dxBarCustForm.h"

#include <algorithm>

#include "forms/Buttons.h"
#include "forms/CheckLst.h"
#include "forms/ExtCtrls.h"
#include "rtl/Lists.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "ui/barcontrols/detail/dxBarControlsState.h"
#include "ui/barcontrols/dxBarCustomizingPopup.h"
#include "ui/barcontrols/dxBarItems.h"
#include "ui/barcontrols/dxBarNameEd.h"
#include "ui/barcontrols/dxBarPopupMenuEd.h"
#include "ui/bars/dxBarCommon.h"
#include "ui/base/cxClasses.h"

// Builds and runs the dialog in which a bar manager's toolbars, commands and options are
// customized. ShowCustomizingForm creates and frees the single form; the other unit-level
// functions forward a change to it and do nothing when none is open. The constructor fixes the
// page width first, then fills the pages from the manager. User input goes straight to the manager
// through its setters, and the Refresh methods read the result back into the controls. The form
// pointer, the closing flag and the list of disabled windows are shared state, and
// BeforeDestruction puts them back however the form goes away.
const char* const sdxBarConfirmDeleteToolbar = "Are you sure you want to delete the '%s' toolbar?";

namespace {

const char* const kCustFormCaption = "Настроить";
const char* const kCustFormClose = "Закрыть";
// The order matters: tab i shows the panel at position i of the array in SelectPage, and the two
// design-time captions follow as tabs 3 and 4.
const char* const kCustFormPages[3] = {" Панели инструментов ", " Команды ", " Настройка "};
// The design-time pages keep the texts of the form's resource.
const char* const kCustFormDesignPages[2] = {" All Commands ", " Groups "};
const char* const kCustFormToolbars = "Панели инструментов:";
const char* const kCustFormBarNew = "Создать...";
const char* const kCustFormBarRename = "Переименовать...";
const char* const kCustFormBarDelete = "Удалить";
const char* const kCustFormBarReset = "Сбросить...";
const char* const kCustFormCategories = "Категории:";
const char* const kCustFormCommands = "Команды:";
const char* const kCustFormDescription = "Описание  ";
const char* const kCustFormOther = "Другие  ";
const char* const kCustFormPersonalized = "Сокращенные меню и панели инструментов  ";
const char* const kCustFormRecentFirst = "Показывать сначала часто испозуемые команды";
const char* const kCustFormFullAfterDelay = "Показывать полные меню после задержки";
const char* const kCustFormResetUsage = "Сброс";
const char* const kCustFormLargeIcons = "Крупные значки";
const char* const kCustFormHint1 = "Отображать подсказки для кнопок";
const char* const kCustFormHint2 = "Включить в подсказки сочетания клавиш";
const char* const kCustFormAnimation = "Анимация меню:";
// The order must follow TdxBarMenuAnimations, because the combo box's index is cast to that
// enumeration in OptionClicked and back in RefreshOptions.
const char* const kCustFormAnimations[5] = {"(нет)", "Случайно", "Развертывание", "Соскальзывание", "Угасание"};
const char* const kCustFormNewToolbarBase = "Пользовательская ";

// The sizes depend on each other: the page of 352 has a margin of 6 on both sides, 6 + 352 + 6 =
// 364. Pages end at 30 + 244 = 274, above the bottom buttons placed at 286.
constexpr int32_t kCustFormClientWidth = 364;
constexpr int32_t kCustFormClientHeight = 318;
constexpr int32_t kCustPageLeft = 6, kCustPageTop = 30, kCustPageWidth = 352, kCustPageHeight = 244;
constexpr int32_t kCommandLineHeight = 22;
// The form's client width round pages of a width.
constexpr int32_t ClientWidthFor(int32_t APageWidth) { return APageWidth + kCustFormClientWidth - kCustPageWidth; }

// The form, the closing flag and the disabled windows live in the bar controls unit's state.
struct TCustFormGlobals {
  // References, so a copy of this struct still reads and writes the shared state itself.
  TdxBarCustomizingForm*& Form;
  bool& Closing;
  std::vector<HWND>& Disabled;
};
TCustFormGlobals CustGlobals() {
  dxbarcontrols_detail::TBarControlsState& S = dxbarcontrols_detail::BarControlsState();
  return TCustFormGlobals{S.CustomizingForm, S.CustomizingFormClosing, S.CustomizingDisabled};
}

// AParent becomes both owner and parent. The ownership is what lets BuildCommandsPage find a
// heading's label again by name with FindComponent on the page.
template <class T>
T* Place(TWinControl* AParent, const char* AName, int32_t X, int32_t Y, int32_t W, int32_t H) {
  T* control = New<T>(AParent);
  control->SetName(AName);
  control->SetBounds(X, Y, W, H);
  control->SetParent(AParent);
  return control;
}

// The size of 10 by 14 is only a start: with automatic sizing on, the caption sets the real width,
// which PlaceHeading and BuildOptionsPanel read straight afterwards to place what stands beside
// the label.
TLabel* PlaceLabel(TWinControl* AParent, const char* AName, const char* AText, int32_t X, int32_t Y) {
  auto* label = Place<TLabel>(AParent, AName, X, Y, 10, 14);
  label->SetAutoSize(true);
  label->SetCaption(TranslateString(AText));
  return label;
}

TButton* PlaceButton(TWinControl* AParent, const char* AName, const char* AText, int32_t X, int32_t Y, int32_t W) {
  auto* button = Place<TButton>(AParent, AName, X, Y, W, 23);
  button->SetCaption(TranslateString(AText));
  return button;
}

// The box reaches to 8 short of the parent's right edge, so the parent must have its final width
// by now. In a panel of 352 a box at 16 gets 352 - 16 - 8 = 328.
TCheckBox* PlaceCheck(TWinControl* AParent, const char* AName, const char* AText, int32_t X, int32_t Y) {
  auto* box = Place<TCheckBox>(AParent, AName, X, Y, AParent->Width() - X - 8, 18);
  box->SetCaption(TranslateString(AText));
  return box;
}

// A group heading: the label, and a line from its right edge to the page's right edge.
TLabel* PlaceHeading(TWinControl* AParent, const char* AName, const char* AText, int32_t Y) {
  TLabel* label = PlaceLabel(AParent, AName, AText, 8, Y);
  // For a label 90 wide the line starts at 8 + 90 = 98 and, on a page of 352, is 352 - 8 - 98 =
  // 246 long.
  const int32_t left = label->Left() + label->Width();
  auto* bevel = Place<TBevel>(AParent, (String(AName) + "Bevel").c_str(), left, Y + 7, AParent->Width() - 8 - left, 2);
  bevel->SetShape(bsTopLine);
  return label;
}

// Measures on the screen's device context, so no control needs a window yet and the form's
// constructor can call it. The previous font is selected back before the context is released,
// since the font handle belongs to AFont and must not stay selected.
int32_t TextWidthIn(TFont* AFont, const String& AText) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, AFont->Handle());
  SIZE size{};
  GetTextExtentPoint32(dc, AText.c_str(), static_cast<int>(AText.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size.cx;
}

}  // namespace

// ---- the command list ---------------------------------------------------------------------------------------------

TCommandsListBox::TCommandsListBox(TComponent* AOwner) : TListBox(AOwner) {
  SetStyle(lbOwnerDrawFixed);
  SetItemHeight(kCommandLineHeight);
}

// Callers pass ItemIndex() unchecked: -1 for no selection gives null, as does an index past the
// end or a line whose object is not a bar item.
TdxBarItem* TCommandsListBox::ItemAt(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= Items()->Count()) return nullptr;
  return dynamic_cast<TdxBarItem*>(Items()->Objects(AIndex));
}

// A line drawn on request of the list box (the focus frame is the painter's, drawn when the list paints).
void TCommandsListBox::DrawItem(int32_t AIndex, RECT ARect, TOwnerDrawState AState) {
  DrawLine(AIndex, ARect, AState.Contains(odSelected), false);
}

void TCommandsListBox::WndProc(TMessage& Message) {
  // The list paints its lines itself so that the area below the last one and the focused line's frame are
  // the painter's; erasing would only paint what the lines cover anyway.
  if (Message.Msg == WM_PAINT) {
    // A sender may hand over its own device context in WParam; then the whole client area is
    // painted into it. Otherwise BeginPaint and EndPaint are required, because they validate the
    // update region and Windows would keep sending WM_PAINT without them.
    if (HDC dc = reinterpret_cast<HDC>(Message.WParam)) {
      PaintLines(dc, ClientRect());
    } else {
      PAINTSTRUCT ps;
      dc = BeginPaint(Handle(), &ps);
      PaintLines(dc, ps.rcPaint);
      EndPaint(Handle(), &ps);
    }
    Message.Result = 0;
    return;
  }
  if (Message.Msg == WM_ERASEBKGND) {
    Message.Result = 1;
    return;
  }
  if (Message.Msg == WM_MOUSEACTIVATE) {
    // The line under the pointer is selected before the focus arrives, so that focusing does not pick the
    // first line on the way to the one clicked.
    POINT p{};
    GetCursorPos(&p);
    const int32_t index = ItemAtPos(ScreenToClient(p), true);
    if (index >= 0 && ItemIndex() != index) SetItemIndex(index);
    TListBox::WndProc(Message);
    return;
  }
  if (Message.Msg == WM_SETFOCUS) {
    TListBox::WndProc(Message);
    // Checked after the inherited handling, which may have run handlers. A list reached by
    // keyboard thus starts with a current line, while an empty list stays at -1.
    if (HandleAllocated() && ItemIndex() < 0 && Items()->Count() > 0) SetItemIndex(0);
    return;
  }
  auto* form = dynamic_cast<TdxBarCustomizingForm*>(GetParentForm(this));
  // True only inside a customizing form and with a manager set, so the branches below that test it
  // use form and BarManager without further checks.
  const bool designing = form && BarManager && BarManager->IsDesigning();
  if (Message.Msg == WM_RBUTTONDOWN) {
    // A right press selects the line under it; while designing the command menu opens there.
    const POINT p{static_cast<int16_t>(LOWORD(Message.LParam)), static_cast<int16_t>(HIWORD(Message.LParam))};
    const int32_t index = ItemAtPos(p, true);
    TListBox::WndProc(Message);
    // The inherited handling can run handlers that take the window away; the steps below need it.
    if (!HandleAllocated()) return;
    if (index >= 0 && ItemIndex() != index) {
      SetItemIndex(index);
      // Selecting a line from code brings no click notification from a Windows list box, so the
      // handler is called by hand to bring the description and the designer up to date.
      if (OnClick) OnClick(this);
    }
    if (designing && form->CommandsPopupMenu) {
      const POINT screen = ClientToScreen(p);
      form->CommandsPopupMenu->Popup(screen.x, screen.y);
    }
    return;
  }
  // Design keys are offered to the form first. A key it takes is not passed on to the list; with
  // any other key, the test fails and the list handles it as usual.
  if (Message.Msg == WM_KEYDOWN && designing && form->CommandsKey(static_cast<uint16_t>(Message.WParam))) {
    Message.Result = 0;
    return;
  }
  if (Message.Msg == WM_LBUTTONDBLCLK && designing) {
    // The designer opens the command's default event handler.
    TListBox::WndProc(Message);
    if (TdxBarItem* item = ItemAt(ItemIndex())) BarManager->DesignerEditEvent(item);
    return;
  }
  if (Message.Msg == WM_LBUTTONDOWN) {
    const POINT p{static_cast<int16_t>(LOWORD(Message.LParam)), static_cast<int16_t>(HIWORD(Message.LParam))};
    const int32_t index = ItemAtPos(p, true);
    TListBox::WndProc(Message);
    // A press below the last line ends here: there is nothing to select or drag.
    if (index < 0 || !HandleAllocated()) return;
    if (ItemIndex() != index) SetItemIndex(index);
    if (OnClick) OnClick(this);
    // Read after OnClick and through the range check of ItemAt, so a list that the handler has
    // changed yields the item now on that line, or null.
    TdxBarItem* item = ItemAt(index);
    // DragDetect waits until the button is released or the pointer leaves the small drag rectangle
    // around the press, so a plain click returns false and starts no drag. By then the line is
    // already selected and its description shown.
    if (item && BarManager && DragDetect(Handle(), p)) {
      // The list box may still hold the mouse capture from the press; it is given up before
      // DragItem takes over the mouse.
      if (GetCapture() == Handle()) ReleaseCapture();
      BarManager->DragItem(item, nullptr);
    }
    return;
  }
  TListBox::WndProc(Message);
}

// ---- the tabs -----------------------------------------------------------------------------------------------------

TdxBarCustomizingTabs::TdxBarCustomizingTabs(TComponent* AOwner) : TCustomControl(AOwner) {}

// The right edge of the last tab, including the margin of 2 before the first one. The constructor
// uses it to widen the pages at design time.
int32_t TdxBarCustomizingTabs::TabsWidth() {
  return Captions.empty() ? 0 : static_cast<int32_t>(TabRect(static_cast<int32_t>(Captions.size()) - 1).right);
}

// Tabs lie side by side from x = 2, each as wide as its text plus 12. Texts of 40 and 60 give tabs
// from 2 to 54 and from 54 to 126. Nothing is cached, so a changed caption or font counts at once
// for both painting and hit testing. An index out of range gives an empty rectangle.
RECT TdxBarCustomizingTabs::TabRect(int32_t AIndex) {
  int32_t x = 2;
  for (int32_t i = 0; i < static_cast<int32_t>(Captions.size()); ++i) {
    const int32_t w = TextWidthIn(Font(), Captions[static_cast<size_t>(i)]) + 12;
    if (i == AIndex) return RECT{x, 2, x + w, ClientHeight()};
    x += w;
  }
  return RECT{};
}

void TdxBarCustomizingTabs::SetTabIndex(int32_t AValue) {
  // The test for an unchanged index also ends the loop with SelectPage: OnChange calls SelectPage,
  // which sets the tab index only if it differs. FTabIndex is therefore assigned before OnChange
  // runs.
  if (AValue < 0 || AValue >= static_cast<int32_t>(Captions.size()) || AValue == FTabIndex) return;
  FTabIndex = AValue;
  Invalidate();
  if (OnChange) OnChange(this);
}

void TdxBarCustomizingTabs::Paint() {
  HDC dc = Canvas()->Handle();
  RECT all = ClientRect();
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ oldFont = SelectObject(dc, Font()->Handle());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  // The line under the tabs, broken under the selected one.
  RECT base{0, all.bottom - 1, all.right, all.bottom};
  FillRect(dc, &base, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
  for (int32_t i = 0; i < static_cast<int32_t>(Captions.size()); ++i) {
    RECT r = TabRect(i);
    const bool current = i == FTabIndex;
    // The other tabs start 2 lower and stop 1 short of the bottom, which leaves the base line
    // visible under them; the selected tab covers the full height and looks raised in front.
    if (!current) r.top += 2;
    RECT frame{r.left, r.top, r.right, current ? r.bottom : r.bottom - 1};
    DrawEdge(dc, &frame, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
    if (current) {
      // The gap wipes the base line between the side edges of the selected tab. A tab from 2 to 54
      // in a control 24 high clears x from 3 to 52 in row 23 and keeps the ends of its edges.
      RECT gap{r.left + 1, r.bottom - 1, r.right - 2, r.bottom};
      FillRect(dc, &gap, GetSysColorBrush(COLOR_BTNFACE));
    }
    const String& text = Captions[static_cast<size_t>(i)];
    DrawText(dc, text.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
  }
  // The font belongs to the control, so it must not stay selected in the device context after
  // painting.
  SelectObject(dc, oldFont);
}

void TdxBarCustomizingTabs::WndProc(TMessage& Message) {
  if (Message.Msg == WM_LBUTTONDOWN) {
    const POINT p{static_cast<int16_t>(LOWORD(Message.LParam)), static_cast<int16_t>(HIWORD(Message.LParam))};
    for (int32_t i = 0; i < static_cast<int32_t>(Captions.size()); ++i) {
      const RECT r = TabRect(i);
      if (PtInRect(&r, p)) {
        SetTabIndex(i);
        break;
      }
    }
  }
  TCustomControl::WndProc(Message);
}

// ---- the form -----------------------------------------------------------------------------------------------------

TdxBarCustomizingForm::TdxBarCustomizingForm(TComponent* AOwner, TdxBarManager* AManager)
    : TForm(AOwner, 0), FBarManager(AManager), FPageWidth(kCustPageWidth) {
  SetName("dxBarCustomizingForm");
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetPosition(poScreenCenter);
  // Set before the pages are built, because BuildOptionsPanel measures its texts in the form's
  // font to size the button and the combo boxes.
  Font()->SetName(AManager->Font()->Name());
  Font()->SetCharset(AManager->Font()->Charset());
  SetCaption(TranslateString(kCustFormCaption));
  Tabs = Place<TdxBarCustomizingTabs>(this, "PageControl", kCustPageLeft, 6, kCustPageWidth, kCustPageTop - 6);
  for (const char* page : kCustFormPages) Tabs->Captions.push_back(TranslateString(page));
  Tabs->OnChange = TNotifyEvent([this](TObject*) { SelectPage(Tabs->TabIndex()); });
  // The pages of all commands and of the groups exist while the manager is designed; the form widens until
  // their tabs fit whole beside the others.
  if (AManager->IsDesigning()) {
    for (const char* page : kCustFormDesignPages) Tabs->Captions.push_back(TranslateString(page));
    // Settled before any page is placed, as the pages, their contents and the form's client width
    // all derive from it. Tabs ending at 420 give pages of 424 and a client width of 436; tabs
    // ending at 300 leave the page at 352.
    FPageWidth = std::max(kCustPageWidth, Tabs->TabsWidth() + 4);
    Tabs->SetWidth(FPageWidth);
  }
  TabSheet1 = Place<TPanel>(this, "TabSheet1", kCustPageLeft, kCustPageTop, FPageWidth, kCustPageHeight);
  TabSheet2 = Place<TPanel>(this, "TabSheet2", kCustPageLeft, kCustPageTop, FPageWidth, kCustPageHeight);
  TabSheet3 = Place<TPanel>(this, "TabSheet3", kCustPageLeft, kCustPageTop, FPageWidth, kCustPageHeight);
  if (AManager->IsDesigning()) {
    TabSheet4 = Place<TPanel>(this, "TabSheet4", kCustPageLeft, kCustPageTop, FPageWidth, kCustPageHeight);
    TabSheet5 = Place<TPanel>(this, "TabSheet5", kCustPageLeft, kCustPageTop, FPageWidth, kCustPageHeight);
  }
  for (TPanel* page : {TabSheet1, TabSheet2, TabSheet3, TabSheet4, TabSheet5}) {
    // The last two pages are made only while designing.
    if (!page) continue;
    page->SetBevelOuter(bvNone);
    page->SetColor(clBtnFace);
    page->SetCaption(String());
  }
  BuildToolbarsPage();
  BuildCommandsPage();
  BuildOptionsPage();
  if (AManager->IsDesigning()) {
    BuildDesignPopups();
    BuildAllCommandsPage();
    BuildGroupsPage();
  }
  // The close button keeps to the right; its width follows its text.
  const String close = TranslateString(kCustFormClose);
  // The ampersand marks the access key and is not drawn, so it is left out of the measurement. A
  // text 51 wide gives a button of 100, placed at 364 - 6 - 100 = 258 on the form of normal width.
  const int32_t closeWidth = TextWidthIn(AManager->Font(), RemoveAmpersands(close)) + 49;
  BClose = PlaceButton(this, "BClose", kCustFormClose, ClientWidthFor(FPageWidth) - 6 - closeWidth, 286, closeWidth);
  // Cancel and Default together make both Esc and Enter close the form.
  BClose->SetCancel(true);
  BClose->SetDefault(true);
  BClose->OnClick = TNotifyEvent([this](TObject*) { Close(); });
  BHelp = Place<TBitBtn>(this, "BHelp", 6, 286, 23, 23);
  BHelp->SetCaption(String());
  BHelp->OnClick = TNotifyEvent([this](TObject*) { HelpClicked(); });
  RefreshHelpButton();
  // Closing frees the form instead of hiding it, so closing by the button or the title bar also
  // passes through BeforeDestruction, which cleans up the shared state.
  OnClose = TCloseEvent([](TObject*, TCloseAction& Action) { Action = caFree; });
  // All pages lie in the same rectangle; this leaves only the first one visible.
  SelectPage(0);
}

void TdxBarCustomizingForm::AfterConstruction() {
  TForm::AfterConstruction();
  // The form takes its default size while it is made: its own size follows.
  SetClientWidth(ClientWidthFor(FPageWidth));
  SetClientHeight(kCustFormClientHeight);
}

void TdxBarCustomizingForm::CreateParams(TCreateParams& Params) {
  TForm::CreateParams(Params);
  // Owned by the manager's form, so that it stays above it.
  if (TCustomForm* owner = FBarManager->OwnerForm(); owner && owner->HandleAllocated()) Params.WndParent = owner->Handle();
}

void TdxBarCustomizingForm::BeforeDestruction() {
  TCustFormGlobals G = CustGlobals();
  // A form that is not the registered one must leave the shared state alone.
  if (G.Form == this) {
    // Two routes lead here. When ShowCustomizingForm frees the form the flag is already set, and
    // the manager is not told again. When the user closes the form it is clear: it is set now, so
    // a hide request coming back out of SetCustomizing returns at once instead of freeing the form
    // a second time.
    const bool wasClosing = G.Closing;
    G.Closing = true;
    ScopeExit restore([&] { G.Closing = wasClosing; });
    // Cleared before the manager and its handlers are called, so the unit-level refresh functions
    // find no form from here on and do not touch one that is going away.
    G.Form = nullptr;
    // The windows are enabled while this form's window still exists, so that Windows can pass the
    // activation to one of them. A window may have been destroyed in the meantime, hence the
    // IsWindow test.
    for (HWND w : G.Disabled)
      if (IsWindow(w)) EnableWindow(w, TRUE);
    G.Disabled.clear();
    if (!wasClosing) FBarManager->SetCustomizing(false);
    if (FBarManager->OnHideCustomizingForm) FBarManager->OnHideCustomizingForm(FBarManager);
  }
  TForm::BeforeDestruction();
}

void TdxBarCustomizingForm::WndProc(TMessage& Message) {
  if (Message.Msg == WM_ACTIVATE && !ComponentState().Contains(csDestroying)) {
    // The manager's form keeps its caption active while the customizing form is. While customizing that
    // form is disabled: only its caption learns of it (the platform's default activation would give the
    // disabled form the focus, and with it the activation).
    TCustomForm* owner = FBarManager->OwnerForm();
    // LParam names the window on the other side of the change. If that is the manager's form
    // itself, Windows sends it its own activation message, and nothing is passed on.
    if (owner && owner->HandleAllocated() && reinterpret_cast<HWND>(Message.LParam) != owner->Handle()) {
      if (IsWindowEnabled(owner->Handle()))
        SendMessage(owner->Handle(), WM_ACTIVATE, Message.WParam, reinterpret_cast<LPARAM>(Handle()));
      else
        SendMessage(owner->Handle(), WM_NCACTIVATE, LOWORD(Message.WParam) != WA_INACTIVE, 0);
    }
    TForm::WndProc(Message);
    // Coming back, the form shows its page again (unless a customizing popup of a link is open).
    if (LOWORD(Message.WParam) != WA_INACTIVE && !ComponentState().Contains(csDestroying) && !ActiveCustomizingPopup())
      SelectPage(Tabs->TabIndex());
    return;
  }
  // The wheel message goes on to the inherited handling only when no unfocused list lies under the
  // pointer.
  if (Message.Msg == CM_MOUSEWHEEL && ScrollListUnderCursor(Message)) return;
  TForm::WndProc(Message);
}

// The wheel over a list that does not have the focus scrolls that list, a line at a time as the system
// says; over anything else it goes where the focus is.
bool TdxBarCustomizingForm::ScrollListUnderCursor(TMessage& Message) {
  POINT cursor{};
  GetCursorPos(&cursor);
  HWND under = WindowFromPoint(cursor);
  auto* list = dynamic_cast<TCustomListBox*>(FindControl(under));
  // A list that has the focus is left to the normal handling, which scrolls it anyway. A window
  // that belongs to no list box gives null and takes the same way out.
  if (!list || list == ActiveControl() || !list->HandleAllocated()) return false;
  // The value 3 stays in force if the system setting cannot be read.
  UINT lines = 3;
  SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  const int delta = GET_WHEEL_DELTA_WPARAM(Message.WParam);
  const WPARAM code = delta > 0 ? SB_LINEUP : SB_LINEDOWN;
  for (UINT i = 0; i < lines; ++i) SendMessage(list->Handle(), WM_VSCROLL, code, 0);
  Message.Result = 1;
  return true;
}

// The button is made in any case and only hidden when the manager wants none, so the constructor
// and later changes to the manager share this one path.
void TdxBarCustomizingForm::RefreshHelpButton() {
  BHelp->Glyph()->Assign(FBarManager->HelpButtonGlyph());
  BHelp->SetVisible(FBarManager->ShowHelpButton());
}

void TdxBarCustomizingForm::HelpClicked() {
  if (FBarManager->IsDesigning()) return;
  // The manager's help handler may destroy this form. The link then turns null, and no member may
  // be touched after that, FBarManager included.
  TObjectLink<TdxBarCustomizingForm> alive(this);
  FBarManager->DoHelpButtonClick();
  if (!alive) return;
  // A help context of 0 means that there is none, and no help is opened.
  if (const int32_t context = FBarManager->HelpContext(); context != 0 && Application)
    Application->HelpCommand(HELP_CONTEXT, context);
}

// The flags come from a change of the owner's window position. A plain move or resize carries
// neither the show nor the hide flag and leaves this form as it is.
void TdxBarCustomizingForm::FollowOwnerVisibility(const WINDOWPOS& APosition) {
  if (!HandleAllocated()) return;
  if (APosition.flags & SWP_SHOWWINDOW)
    ShowWindow(Handle(), SW_SHOW);
  else if (APosition.flags & SWP_HIDEWINDOW)
    ShowWindow(Handle(), SW_HIDE);
}

void TdxBarCustomizingForm::SelectPage(int32_t AIndex) {
  // The position in the array is the tab index. The design pages are null at run time and are
  // skipped below.
  TPanel* pages[5] = {TabSheet1, TabSheet2, TabSheet3, TabSheet4, TabSheet5};
  for (int32_t i = 0; i < 5; ++i)
    if (pages[i]) pages[i]->SetVisible(i == AIndex);
  if (Tabs->TabIndex() != AIndex) Tabs->SetTabIndex(AIndex);
}

// ---- toolbars page ------------------------------------------------------------------------------------------------

void TdxBarCustomizingForm::BuildToolbarsPage() {
  // A wider page widens the list; the buttons keep to the right.
  const int32_t extra = FPageWidth - kCustPageWidth;
  LabelToobars = PlaceLabel(TabSheet1, "LabelToobars", kCustFormToolbars, 8, 8);
  BarsListBox = Place<TCheckListBox>(TabSheet1, "BarsListBox", 8, 26, 214 + extra, 208);
  LabelToobars->SetFocusControl(BarsListBox);
  BarsListBox->OnClickCheck = TNotifyEvent([this](TObject*) { BarCheckClicked(); });
  BarsListBox->OnClick = TNotifyEvent([this](TObject*) { RefreshBarButtons(); });
  BBarNew = PlaceButton(TabSheet1, "BBarNew", kCustFormBarNew, 232 + extra, 26, 112);
  BBarRename = PlaceButton(TabSheet1, "BBarRename", kCustFormBarRename, 232 + extra, 56, 112);
  BBarDelete = PlaceButton(TabSheet1, "BBarDelete", kCustFormBarDelete, 232 + extra, 86, 112);
  BBarReset = PlaceButton(TabSheet1, "BBarReset", kCustFormBarReset, 232 + extra, 116, 112);
  // Reset belongs to run time: the designer never shows the button, and otherwise the manager
  // decides.
  BBarReset->SetVisible(!FBarManager->IsDesigning() && FBarManager->CanReset());
  BBarNew->OnClick = TNotifyEvent([this](TObject*) { BarNewClick(); });
  BBarRename->OnClick = TNotifyEvent([this](TObject*) { BarRenameClick(); });
  BBarDelete->OnClick = TNotifyEvent([this](TObject*) { BarDeleteClick(); });
  BBarReset->OnClick = TNotifyEvent([this](TObject*) { BarResetClick(); });
  TdxBars* bars = FBarManager->Bars();
  int32_t firstVisible = -1;
  for (int32_t i = 0; i < bars->Count(); ++i) {
    TdxBar* bar = bars->Items(i);
    // The designer lists hidden toolbars too; the user does not get to see them. Line numbers can
    // therefore differ from indexes in the manager's Bars.
    if (!FBarManager->IsDesigning() && bar->Hidden()) continue;
    AddBarLine(bar);
    // This is a line number, not a toolbar index: if toolbar 0 is hidden and toolbar 1 visible,
    // the value at run time is 0.
    if (firstVisible < 0 && bar->Visible()) firstVisible = static_cast<int32_t>(FLineBars.size()) - 1;
  }
  if (firstVisible >= 0) BarsListBox->SetItemIndex(firstVisible);
  RefreshBarButtons();
}

// Keeps the rule that FLineBars[i] is the toolbar shown on line i. Both lists grow at the end here
// and lose the same position in RemoveBar; whoever adds, removes or moves lines must change both.
void TdxBarCustomizingForm::AddBarLine(TdxBar* ABar) {
  FLineBars.push_back(ABar);
  const int32_t line = BarsListBox->Items()->Add(ABar->Caption());
  BarsListBox->SetChecked(line, ABar->Visible());
}

// Gives null for -1, so the handlers can pass the list's ItemIndex() without checking that a line
// is selected.
TdxBar* TdxBarCustomizingForm::BarOfLine(int32_t AIndex) {
  return AIndex >= 0 && AIndex < static_cast<int32_t>(FLineBars.size()) ? FLineBars[static_cast<size_t>(AIndex)] : nullptr;
}

void TdxBarCustomizingForm::RefreshBarButtons() {
  TdxBar* bar = BarOfLine(BarsListBox->ItemIndex());
  const bool designing = FBarManager->IsDesigning();
  // At run time, toolbars that were loaded from the form can be neither renamed nor deleted, which
  // leaves those the user added. Deleting also needs CanClose there. With no line selected, all
  // three buttons are disabled.
  const bool rename = bar && (designing || !bar->IsLoadedFromForm());
  BBarRename->SetEnabled(rename);
  BBarDelete->SetEnabled(rename && (designing || bar->CanClose()));
  BBarReset->SetEnabled(bar && bar->CanReset());
}

void TdxBarCustomizingForm::BarCheckClicked() {
  const int32_t line = BarsListBox->ItemIndex();
  TdxBar* bar = BarOfLine(line);
  if (!bar) return;
  // The check mark has already changed when this runs. A toolbar that may not be closed gets its
  // mark back from its actual visibility, with a beep as the answer.
  if (!bar->CanClose()) {
    BarsListBox->SetChecked(line, bar->Visible());
    MessageBeep(0);
    return;
  }
  bar->SetVisible(BarsListBox->Checked(line));
  // The mark is read back from the toolbar, so the list shows the state it really has even if the
  // change did not take effect.
  BarsListBox->SetChecked(line, bar->Visible());
}

void TdxBarCustomizingForm::RefreshBar(TdxBar* ABar) {
  const auto it = std::find(FLineBars.begin(), FLineBars.end(), ABar);
  // A toolbar without a line, such as one hidden at run time, is ignored.
  if (it == FLineBars.end()) return;
  const int32_t line = static_cast<int32_t>(it - FLineBars.begin());
  if (BarsListBox->Items()->Strings(line) != ABar->Caption()) BarsListBox->Items()->SetStrings(line, ABar->Caption());
  BarsListBox->SetChecked(line, ABar->Visible());
  RefreshBarButtons();
}

void TdxBarCustomizingForm::RemoveBar(TdxBar* ABar) {
  // Only the pointer is compared and ABar itself is not read, so this also works for a toolbar
  // that is being destroyed. A second call for the same toolbar finds nothing and returns.
  const auto it = std::find(FLineBars.begin(), FLineBars.end(), ABar);
  if (it == FLineBars.end()) return;
  const int32_t line = static_cast<int32_t>(it - FLineBars.begin());
  FLineBars.erase(it);
  BarsListBox->Items()->Delete(line);
  const int32_t count = BarsListBox->Items()->Count();
  if (count > 0) BarsListBox->SetItemIndex(std::min(line, count - 1));
  RefreshBarButtons();
}

void TdxBarCustomizingForm::BarNewClick() {
  String name = FBarManager->Bars()->MakeUniqueName(TranslateString(kCustFormNewToolbarBase));
  // The name is settled before the toolbar is created, so cancelling leaves nothing to undo.
  if (!EditBarName(name, dxBarNameKindToolbar, dxBarNameModeAdd, nullptr, FBarManager)) return;
  TdxBar* bar = FBarManager->Bars()->Add();
  bar->SetCaption(name);
  // Floating beside the form: left of it, or right of it when the left side is off the work area.
  RECT form{};
  GetWindowRect(Handle(), &form);
  const RECT work = GetWorkAreaAtPoint(POINT{form.left, form.top});
  // With the form's left edge at 400 the toolbar goes to 350. With the edge at 30 on a work area
  // starting at 0 it would land at -20, so it goes 10 past the form's right edge instead.
  int32_t left = form.left - 50;
  if (left < work.left) left = form.right + 10;
  int32_t top = form.top;
  if (top < work.top) top = work.top + 10;
  bar->SetFloatLeft(left);
  bar->SetFloatTop(top);
  bar->SetDockingStyle(dsNone);
  // Shown only after its position and floating state are set, so it does not appear elsewhere
  // first. AddBarLine comes after this because it copies the caption and the visibility as they
  // are at that moment.
  bar->SetVisible(true);
  AddBarLine(bar);
  BarsListBox->SetItemIndex(static_cast<int32_t>(FLineBars.size()) - 1);
  RefreshBarButtons();
}

void TdxBarCustomizingForm::BarRenameClick() {
  const int32_t line = BarsListBox->ItemIndex();
  TdxBar* bar = BarOfLine(line);
  if (!bar) return;
  String name = bar->Caption();
  if (!EditBarName(name, dxBarNameKindToolbar, 1, bar, FBarManager)) return;
  bar->SetCaption(name);
  // FLineBars needs no change here, as it holds the toolbar's pointer and not its name.
  BarsListBox->Items()->SetStrings(line, name);
}

void TdxBarCustomizingForm::BarDeleteClick() {
  const int32_t line = BarsListBox->ItemIndex();
  TdxBar* bar = BarOfLine(line);
  if (!bar) return;
  const String title = Application ? Application->Title() : String();
  const String text = Format(TranslateString(sdxBarConfirmDeleteToolbar), {BarsListBox->Items()->Strings(line)});
  if (MessageBox(nullptr, text.c_str(), title.c_str(), MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) return;
  // The line and its pointer go first, while the toolbar still exists, so no entry of FLineBars
  // outlives it. A later removal request for the same toolbar then finds no line.
  RemoveBar(bar);
  bar->SetIndex(FBarManager->Bars()->Count() - 1);
  bar->Free();
}

void TdxBarCustomizingForm::BarResetClick() {
  if (TdxBar* bar = BarOfLine(BarsListBox->ItemIndex())) bar->ConfirmAndReset();
}

// ---- commands page ------------------------------------------------------------------------------------------------

void TdxBarCustomizingForm::BuildCommandsPage() {
  // A wider page shares its extra width between the two lists (at design time the category list's label
  // has its edit button beside it).
  const int32_t extra = FPageWidth - kCustPageWidth, categoriesExtra = extra / 2;
  LabelCategories = PlaceLabel(TabSheet2, "LabelCategories", kCustFormCategories, 8, 8);
  LabelCommands = PlaceLabel(TabSheet2, "LabelCommands", kCustFormCommands, 136 + categoriesExtra, 8);
  LCategories = Place<TListBox>(TabSheet2, "LCategories", 8, 26, 120 + categoriesExtra, 158);
  // The two lists split the extra width without losing a pixel to rounding: an extra of 73 gives
  // 36 to the categories and 37 to the commands. The right edge always ends 8 short of the page's.
  LCommands = Place<TCommandsListBox>(TabSheet2, "LCommands", 136 + categoriesExtra, 26, 208 + extra - categoriesExtra, 158);
  LCommands->BarManager = FBarManager;
  LCommands->SetColor(FBarManager->GetEffectiveStyle() == bmsFlat ? clWindow : clBtnFace);
  LabelCommands->SetFocusControl(LCommands);
  PlaceHeading(TabSheet2, "LabelDescription", kCustFormDescription, 192);
  LabelDescription = dynamic_cast<TLabel*>(TabSheet2->FindComponent("LabelDescription"));
  DescriptionLabel = Place<TLabel>(TabSheet2, "DescriptionLabel", 16, 210, 328 + extra, 30);
  DescriptionLabel->SetAutoSize(false);
  DescriptionLabel->SetWordWrap(true);
  DescriptionLabel->SetCaption(String());
  TStrings* categories = FBarManager->Categories();
  for (int32_t i = 0; i < categories->Count(); ++i)
    if (FBarManager->IsDesigning() || FBarManager->GetCategoryVisible(i)) LCategories->Items()->Add(categories->Strings(i));
  LCategories->OnClick = TNotifyEvent([this](TObject*) { LoadCommands(); });
  if (FBarManager->IsDesigning()) {
    // Designed: a right click opens the category commands, Insert and Delete insert and delete, and a
    // line dragged along the list takes its category along.
    LCategories->OnMouseDown = TMouseEvent([this](TObject*, TMouseButton AButton, TShiftState, int32_t X, int32_t Y) {
      const int32_t line = LCategories->ItemAtPos(POINT{X, Y}, true);
      if (AButton == mbLeft) {
        // A press below the last line stores -1, which keeps the mouse-move handler from starting
        // a drag.
        FDraggingCategory = line;
        return;
      }
      if (AButton != mbRight) return;
      // A right press does not move the selection of a Windows list box by itself, and the menu
      // should act on the line under the pointer. The commands are reloaded to match the new line.
      if (line >= 0 && LCategories->ItemIndex() != line) {
        LCategories->SetItemIndex(line);
        LoadCommands();
      }
      const POINT p = LCategories->ClientToScreen(POINT{X, Y});
      if (CategoriesPopupMenu) CategoriesPopupMenu->Popup(p.x, p.y);
    });
    LCategories->OnMouseMove = TMouseMoveEvent([this](TObject*, TShiftState AShift, int32_t X, int32_t Y) {
      // The button state is tested too, so a release that this list never heard of does not leave
      // the category stuck to the pointer.
      if (FDraggingCategory < 0 || !AShift.Contains(ssLeft)) return;
      const int32_t target = LCategories->ItemAtPos(POINT{X, Y}, true);
      if (target < 0 || target == FDraggingCategory) return;
      CategoryMove(FDraggingCategory, target);
      FDraggingCategory = target;
    });
    LCategories->OnMouseUp = TMouseEvent([this](TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
      FDraggingCategory = -1;
    });
    LCategories->OnKeyDown = TKeyEvent([this](TObject*, uint16_t& AKey, TShiftState) {
      // Setting the key to 0 marks it as handled, so the list does not act on it as well.
      if (CategoriesKey(AKey)) AKey = 0;
    });
  }
  LCommands->OnClick = TNotifyEvent([this](TObject*) { CommandClicked(); });
  // Selected before LoadCommands, which fills the command list from the category list's current
  // line.
  if (LCategories->Items()->Count() > 0) LCategories->SetItemIndex(0);
  LoadCommands();
}

void TdxBarCustomizingForm::LoadCommands() {
  // Cleared before the category is looked up, so having no category selected leaves an empty list
  // and no description instead of stale ones.
  LCommands->Items()->Clear();
  DescriptionLabel->SetCaption(String());
  const int32_t category = FBarManager->GetVisibleCategoryIndex(LCategories->ItemIndex());
  if (category < 0) return;
  TList items;
  FBarManager->GetVisibleItemsOfCategory(category, &items);
  for (int32_t i = 0; i < items.Count(); ++i) {
    auto* item = static_cast<TdxBarItem*>(items.Items(i));
    // Each line carries the pointer of its item, which ItemAt casts back. The list does not own
    // the items, so it has to be reloaded when they change, as ItemsChanged does.
    LCommands->Items()->AddObject(item->Caption(), item);
  }
}

void TdxBarCustomizingForm::CommandClicked() {
  FBarManager->SetSelectedControl(nullptr);
  TdxBarItem* item = LCommands->ItemAt(LCommands->ItemIndex());
  DescriptionLabel->SetCaption(item ? item->Description() : String());
  // FSelecting is set while the selection comes from code. Without this test, a selection made
  // through SelectItem would be reported to the designer as if the user had clicked.
  if (item && !FSelecting) FBarManager->DesignerSelect(item);
}

// Searches the lines for the category, the reverse of GetVisibleCategoryIndex. It gives -1 for a
// category that has no line.
int32_t TdxBarCustomizingForm::CategoryLine(int32_t ACategory) {
  for (int32_t line = 0; line < LCategories->Items()->Count(); ++line)
    if (FBarManager->GetVisibleCategoryIndex(line) == ACategory) return line;
  return -1;
}

// Repaints the list and reads the description again without reloading the lines, so the selection
// and the scroll position stay as they are.
void TdxBarCustomizingForm::RefreshCommands() {
  if (LCommands->HandleAllocated()) LCommands->Invalidate();
  // The selection is read again without the designer hearing of it.
  const bool selecting = FSelecting;
  // On leaving, the former value is put back and not simply false, so a call nested inside another
  // guarded one does not lift the outer guard.
  FSelecting = true;
  ScopeExit done([&] { FSelecting = selecting; });
  TdxBarItem* item = LCommands->ItemAt(LCommands->ItemIndex());
  DescriptionLabel->SetCaption(item ? item->Description() : String());
  RefreshAllCommands();
}

// The style decides the list's colour and which of the two options panels is shown, so both are
// brought up to date together.
void TdxBarCustomizingForm::RefreshStyle() {
  LCommands->SetColor(FBarManager->GetEffectiveStyle() == bmsFlat ? clWindow : clBtnFace);
  RefreshOptions();
  RefreshCommands();
}

void TdxBarCustomizingForm::SelectItem(TdxBarItem* AItem, bool AReload) {
  // An item that this manager does not hold is ignored; the form shows the commands of one manager
  // only.
  if (!AItem || FBarManager->IndexOfItem(AItem) < 0) return;
  const bool selecting = FSelecting;
  FSelecting = true;
  ScopeExit done([&] { FSelecting = selecting; });
  const int32_t line = CategoryLine(AItem->Category());
  if (line < 0) return;
  // AReload forces the list to be filled again even when the right category is already showing,
  // for instance after its contents have changed.
  if (AReload || LCategories->ItemIndex() != line) {
    LCategories->SetItemIndex(line);
    LoadCommands();
  }
  const int32_t index = LCommands->Items()->IndexOfObject(AItem);
  // An item missing from the visible items of its category has no line; the category is then shown
  // without a change of command. Otherwise CommandClicked is called by hand to fill in the
  // description, with FSelecting keeping the designer out of it.
  if (index >= 0) {
    LCommands->SetItemIndex(index);
    CommandClicked();
  }
}

void TdxBarCustomizingForm::ItemsChanged() {
  if (FDeletingCommands) return;
  const int32_t index = LCommands->ItemIndex();
  LoadCommands();
  const int32_t count = LCommands->Items()->Count();
  if (index >= 0 && count > 0) LCommands->SetItemIndex(std::min(index, count - 1));
  RefreshAllCommands();
}

void TdxBarCustomizingForm::ItemCategoryChanged(TdxBarItem* AItem) {
  if (!AItem || FDeletingCommands) return;
  const bool listed = LCommands->Items()->IndexOfObject(AItem) >= 0;
  // Two cases need a reload: the item is listed and may have left the category shown, or it has
  // just come into that category. A move between two other categories changes nothing on screen.
  if (listed || FBarManager->GetVisibleCategoryIndex(LCategories->ItemIndex()) == AItem->Category()) LoadCommands();
}

// Returns the category under the pointer during a drag, or -1. AOverList tells the two kinds of -1
// apart: it is true over the empty area below the lines and false outside the list. The selected
// line serves as the drop mark, so the commands are not reloaded while it moves.
int32_t TdxBarCustomizingForm::CategoryDragOver(POINT AScreenPoint, TdxBarItem* AItem, bool& AOverList) {
  AOverList = false;
  if (!LCategories->HandleAllocated() || !LCategories->Showing()) return -1;
  RECT r{};
  GetWindowRect(LCategories->Handle(), &r);
  // The line of the item's own category, to which the mark returns whenever the pointer is over no
  // line.
  const int32_t own = AItem ? CategoryLine(AItem->Category()) : -1;
  if (!PtInRect(&r, AScreenPoint)) {
    if (own >= 0 && LCategories->ItemIndex() != own) LCategories->SetItemIndex(own);
    return -1;
  }
  AOverList = true;
  const int32_t line = LCategories->ItemAtPos(LCategories->ScreenToClient(AScreenPoint), true);
  if (line < 0) {
    if (own >= 0 && LCategories->ItemIndex() != own) LCategories->SetItemIndex(own);
    return -1;
  }
  if (LCategories->ItemIndex() != line) LCategories->SetItemIndex(line);
  return FBarManager->GetVisibleCategoryIndex(line);
}

// ---- options page -------------------------------------------------------------------------------------------------

TPanel* TdxBarCustomizingForm::BuildOptionsPanel(bool AEnhanced) {
  // Called once for each panel, with different control names and different members to store them
  // in. Both get the icon, hint and animation options; the enhanced panel puts the menu options
  // above them.
  auto* panel = Place<TPanel>(TabSheet3, AEnhanced ? "EnhancedOptionsPanel" : "StandardOptionsPanel", 0, 0,
                              FPageWidth, kCustPageHeight);
  panel->SetBevelOuter(bvNone);
  panel->SetColor(clBtnFace);
  panel->SetCaption(String());
  int32_t y = 8;
  if (AEnhanced) {
    Label3 = PlaceHeading(panel, "Label3", kCustFormPersonalized, y);
    CBMenusShowRecentItemsFirst = PlaceCheck(panel, "CBMenusShowRecentItemsFirst", kCustFormRecentFirst, 16, y + 20);
    // Indented because it depends on the option above: RefreshOptions enables it only while
    // recently used items are shown first.
    CBShowFullMenusAfterDelay = PlaceCheck(panel, "CBShowFullMenusAfterDelay", kCustFormFullAfterDelay, 32, y + 42);
    const String reset = TranslateString(kCustFormResetUsage);
    BResetUsageData = PlaceButton(panel, "BResetUsageData", kCustFormResetUsage, 16, y + 66,
                                  TextWidthIn(Font(), RemoveAmpersands(reset)) + 17);
    BResetUsageData->OnClick = TNotifyEvent([this](TObject*) { FBarManager->ResetUsageData(); });
    y += 100;
    Label2 = PlaceHeading(panel, "Label2", kCustFormOther, y);
    // The shared options start at y = 8 in the standard panel and at 8 + 100 + 20 = 128 in the
    // enhanced one, which puts the combo box at 78 and at 198.
    y += 20;
  }
  TCheckBox* large = PlaceCheck(panel, AEnhanced ? "CBLargeIconsEx" : "CBLargeIcons", kCustFormLargeIcons, 16, y);
  TCheckBox* hint1 = PlaceCheck(panel, AEnhanced ? "CBHint1Ex" : "CBHint1", kCustFormHint1, 16, y + 22);
  TCheckBox* hint2 = PlaceCheck(panel, AEnhanced ? "CBHint2Ex" : "CBHint2", kCustFormHint2, 32, y + 44);
  TLabel* label = PlaceLabel(panel, AEnhanced ? "Label1" : "LabelMenuAnimations", kCustFormAnimation, 16, y + 74);
  int32_t widest = 0;
  // The combo box is sized by its longest translated text, so no entry is cut off: a longest text
  // of 80 gives a width of 134. It starts 10 after its label but not before 120; a label from 16
  // that is 90 wide would give 116, so 120 is used.
  for (const char* text : kCustFormAnimations) widest = std::max(widest, TextWidthIn(Font(), TranslateString(text)));
  auto* combo = Place<TComboBox>(panel, AEnhanced ? "ComboBoxMenuAnimationsEx" : "ComboBoxMenuAnimations",
                                 std::max<int32_t>(label->Left() + label->Width() + 10, 120), y + 70, widest + 54, 21);
  combo->SetStyle(csDropDownList);
  for (const char* text : kCustFormAnimations) combo->Items()->Add(TranslateString(text));
  // All option controls share one handler, which tells them apart by the sender.
  for (TCheckBox* box : {large, hint1, hint2}) box->OnClick = TNotifyEvent([this](TObject* S) { OptionClicked(S); });
  combo->OnChange = TNotifyEvent([this](TObject* S) { OptionClicked(S); });
  if (AEnhanced) {
    CBLargeIconsEx = large;
    CBHint1Ex = hint1;
    CBHint2Ex = hint2;
    ComboBoxMenuAnimationsEx = combo;
    for (TCheckBox* box : {CBMenusShowRecentItemsFirst, CBShowFullMenusAfterDelay})
      box->OnClick = TNotifyEvent([this](TObject* S) { OptionClicked(S); });
  } else {
    CBLargeIcons = large;
    CBHint1 = hint1;
    CBHint2 = hint2;
    ComboBoxMenuAnimations = combo;
    LabelMenuAnimations = label;
  }
  if (AEnhanced) Label1 = label;
  return panel;
}

void TdxBarCustomizingForm::BuildOptionsPage() {
  // Both panels are made at once, so a change of style only switches which one is visible.
  // RefreshOptions writes to the controls of both and must not run before the two exist.
  StandardOptionsPanel = BuildOptionsPanel(false);
  EnhancedOptionsPanel = BuildOptionsPanel(true);
  RefreshOptions();
}

void TdxBarCustomizingForm::RefreshOptions() {
  // Setting a check box from code can raise its click event. While this flag is set OptionClicked
  // returns at once, so filling the controls does not write back to the manager.
  FRefreshingOptions = true;
  ScopeExit done([&] { FRefreshingOptions = false; });
  const bool standard = FBarManager->GetEffectiveStyle() == bmsStandard;
  StandardOptionsPanel->SetVisible(standard);
  EnhancedOptionsPanel->SetVisible(!standard);
  CBMenusShowRecentItemsFirst->SetChecked(FBarManager->MenusShowRecentItemsFirst());
  CBShowFullMenusAfterDelay->SetChecked(FBarManager->ShowFullMenusAfterDelay());
  CBShowFullMenusAfterDelay->SetEnabled(FBarManager->MenusShowRecentItemsFirst());
  for (TCheckBox* box : {CBLargeIcons, CBLargeIconsEx}) box->SetChecked(FBarManager->LargeIcons());
  for (TCheckBox* box : {CBHint1, CBHint1Ex}) box->SetChecked(FBarManager->ShowHint());
  for (TCheckBox* box : {CBHint2, CBHint2Ex}) box->SetChecked(FBarManager->ShowShortCutInHint());
  CBHint2Ex->SetEnabled(FBarManager->ShowHint());
  for (TComboBox* combo : {ComboBoxMenuAnimations, ComboBoxMenuAnimationsEx})
    combo->SetItemIndex(static_cast<int32_t>(FBarManager->MenuAnimations()));
}

// Writes the one changed setting to the manager and then reads all of them back. That keeps the
// twin controls of the two panels alike and updates the dependent ones: a click on CBHint1Ex also
// changes CBHint1 and enables or disables CBHint2Ex.
void TdxBarCustomizingForm::OptionClicked(TObject* ASender) {
  if (FRefreshingOptions) return;
  if (ASender == CBMenusShowRecentItemsFirst) {
    FBarManager->SetMenusShowRecentItemsFirst(CBMenusShowRecentItemsFirst->Checked());
  } else if (ASender == CBShowFullMenusAfterDelay) {
    FBarManager->SetShowFullMenusAfterDelay(CBShowFullMenusAfterDelay->Checked());
  } else if (ASender == CBLargeIcons || ASender == CBLargeIconsEx) {
    FBarManager->SetLargeIcons(static_cast<TCheckBox*>(ASender)->Checked());
  } else if (ASender == CBHint1 || ASender == CBHint1Ex) {
    FBarManager->SetShowHint(static_cast<TCheckBox*>(ASender)->Checked());
  } else if (ASender == CBHint2 || ASender == CBHint2Ex) {
    FBarManager->SetShowShortCutInHint(static_cast<TCheckBox*>(ASender)->Checked());
  } else if (ASender == ComboBoxMenuAnimations || ASender == ComboBoxMenuAnimationsEx) {
    const int32_t index = static_cast<TComboBox*>(ASender)->ItemIndex();
    // An index of -1 means that no entry is selected and is ignored; the upper bound keeps the
    // cast inside the enumeration.
    if (index >= 0 && index <= static_cast<int32_t>(maFade))
      FBarManager->SetMenuAnimations(static_cast<TdxBarMenuAnimations>(index));
  }
  RefreshOptions();
}

// ---- unit-level operations ----------------------------------------------------------------------------------------

TdxBarCustomizingForm* GetCustomizingForm() {
  // Uses the lookup that may return null, so asking for the form is possible even when the shared
  // state does not exist.
  dxbarcontrols_detail::TBarControlsState* S = dxbarcontrols_detail::BarControlsStateOrNull();
  return S ? S->CustomizingForm : nullptr;
}

void ShowCustomizingForm(TdxBarManager* AManager, bool AShow) {
  TCustFormGlobals G = CustGlobals();
  if (AShow) {
    // There is one form for all managers: while it is open, a request to show it is ignored,
    // whichever manager asks.
    if (G.Form || !AManager) return;
    if (AManager->OnShowCustomizingForm) AManager->OnShowCustomizingForm(AManager);
    // The forms with bar managers wait while the user customizes (their bars take the mouse through the
    // bar hooks).
    for (int32_t i = 0; i < BarManagerCount(); ++i) {
      TCustomForm* form = BarManagers(i)->OwnerForm();
      // Windows that are disabled already are not recorded, so BeforeDestruction does not enable a
      // window that something else had disabled.
      if (!form || !form->HandleAllocated() || !IsWindowEnabled(form->Handle())) continue;
      // Several managers may have the same owner form; its window is to be recorded once only.
      if (std::find(G.Disabled.begin(), G.Disabled.end(), form->Handle()) != G.Disabled.end()) continue;
      EnableWindow(form->Handle(), FALSE);
      G.Disabled.push_back(form->Handle());
    }
    // The shared pointer is set only after the constructor has finished, so refresh calls arriving
    // while the pages are being built find no form.
    G.Form = New<TdxBarCustomizingForm>(Application, AManager);
    G.Form->Show();
    return;
  }
  // Nothing to do without a form, or when it is already on its way out; the second test stops a
  // nested hide request from freeing it twice.
  if (!G.Form || G.Closing) return;
  // Tells BeforeDestruction that the request came from here, so it does not call SetCustomizing
  // again. The form pointer is cleared there as well.
  G.Closing = true;
  ScopeExit done([&] { G.Closing = false; });
  G.Form->Free();
  // The sub-menu editor serves customizing only.
  if (TdxBarSubMenuEditor* editor = GetSubMenuEditor()) editor->Free();
}

void RefreshCustomizingForm() {
  if (TdxBarCustomizingForm* form = GetCustomizingForm()) form->RefreshStyle();
}

void RefreshCustomizingHelpButton() {
  if (TdxBarCustomizingForm* form = GetCustomizingForm()) form->RefreshHelpButton();
}

void RefreshCustomizingOptions() {
  if (TdxBarCustomizingForm* form = GetCustomizingForm()) form->RefreshOptions();
}

void RefreshCustomizingCommands() {
  if (TdxBarCustomizingForm* form = GetCustomizingForm()) form->RefreshCommands();
}

void SelectItemInCustomizingForm(TdxBarItem* AItem, bool AReload) {
  if (TdxBarCustomizingForm* form = GetCustomizingForm()) form->SelectItem(AItem, AReload);
}

void ItemsChangedInCustomizingForm() {
  if (TdxBarCustomizingForm* form = GetCustomizingForm()) form->ItemsChanged();
}

void ItemCategoryChangedInCustomizingForm(TdxBarItem* AItem) {
  if (TdxBarCustomizingForm* form = GetCustomizingForm()) form->ItemCategoryChanged(AItem);
}

void FollowOwnerVisibility(const WINDOWPOS& APosition) {
  if (TdxBarCustomizingForm* form = GetCustomizingForm()) form->FollowOwnerVisibility(APosition);
}

void RemoveBarFromCustomizingForm(TdxBar* ABar) {
  if (TdxBarCustomizingForm* form = GetCustomizingForm()) form->RemoveBar(ABar);
}

// Unlike a removal, this reads the caption and visibility of ABar, so the toolbar must still be
// intact.
void RefreshBarInCustomizingForm(TdxBar* ABar) {
  if (TdxBarCustomizingForm* form = GetCustomizingForm()) form->RefreshBar(ABar);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TCommandsListBox)
RTL_DEFINE_CLASS(TdxBarCustomizingTabs)
RTL_DEFINE_CLASS(TdxBarCustomizingForm)

// The customizing form while its manager is designed: the commands page's edit buttons with their popup
// menus (adding, inserting, renaming, hiding and deleting categories; adding, deleting, moving commands and
// opening a sub-item's menu editor), the page of all commands and the page of bar groups. A design
// environment's form designer is where the bars tell what the user selects, deletes and opens; this system
// has none, and the manager keeps what it was told (its designer stand-in).

#include "ui/barcontrols/dxBarCustForm.h"

#include <algorithm>
#include <cstring>

#include "forms/Buttons.h"
#include "forms/ExtCtrls.h"
#include "forms/Menus.h"
#include "rtl/Lists.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "ui/barcontrols/dxBarAddGroupItemsEd.h"
#include "ui/barcontrols/dxBarItemEd.h"
#include "ui/barcontrols/dxBarItems.h"
#include "ui/barcontrols/dxBarNameEd.h"
#include "ui/barcontrols/dxBarPopupMenuEd.h"
#include "ui/bars/dxBarCommon.h"
#include "ui/base/cxClasses.h"

// Builds the design-time parts of the customizing form and carries out their commands on the
// manager being designed. A click, a popup menu entry or a key reaches a handler that turns the
// selected list line into the manager's category, item or group, changes the manager, and then
// brings the list boxes into line with it. The lines of the command and group lists carry the
// objects they stand for, so selections are found again by object after a refill. The popup menus
// belong to a small manager of the form's own and read the current selection each time they open.
// The panels and the two lists of the commands page must exist before the Build methods run, as
// these place their controls on them and measure from them.
const char* const sdxBarConfirmDeleteCategory = "Are you sure you want to delete the '%s' category?";
const char* const sdxBarConfirmClearCommands = "Are you sure you want to delete all commands in the '%s' category?";

namespace {

const char* const kEditButtonCaption = "... изменть";
const char* const kCategoriesAdd = "Добавить...";
const char* const kCategoriesInsert = "Insert...";
const char* const kCategoriesRename = "Переименовать...";
const char* const kCategoriesVisible = "Видимый";
const char* const kCategoriesDelete = "Удалить";
// The order has to match the values of TdxBarItemVisible: the combo's index is cast to that type
// when the user picks a line, and the type is cast back to an index when the menu opens.
const char* const kCategoriesItemsVisible[3] = {"Never", "InCustomizing", "Always"};
const char* const kCommandsAdd = "Добавить...";
const char* const kCommandsDelete = "Удалить";
const char* const kCommandsClear = "Очистить";
const char* const kCommandsMoveUp = "Сместить вверх";
const char* const kCommandsMoveDown = "Сместить вниз";
const char* const kCommandsSubMenuEditor = "SubMenu Editor...";
const char* const kShowCommandsWithShortCut = "Show commands that may have a shortcut";
const char* const kGroupBaseName = "dxBarGroup";

// The parent is also the owner, so the control goes when its parent does. Name and bounds are set
// before the parent, so the control joins the page already in its final place.
template <class T>
T* PlaceOn(TWinControl* AParent, const char* AName, int32_t X, int32_t Y, int32_t W, int32_t H) {
  T* control = New<T>(AParent);
  control->SetName(AName);
  control->SetBounds(X, Y, W, H);
  control->SetParent(AParent);
  return control;
}

TButton* PlaceDesignButton(TWinControl* AParent, const char* AName, const char* AText, int32_t X, int32_t Y,
                           int32_t W) {
  auto* button = PlaceOn<TButton>(AParent, AName, X, Y, W, 23);
  button->SetCaption(TranslateString(AText));
  return button;
}

// Measures with whatever font is selected into the DC, so the caller selects the right one first.
// If the call fails, the zeroed size gives a width of 0.
int32_t TextWidthOn(HDC DC, const String& AText) {
  SIZE size{};
  GetTextExtentPoint32(DC, AText.c_str(), static_cast<int>(AText.size()), &size);
  return size.cx;
}

// Borrows the screen DC, so it works before any window of the form exists. The old font goes back
// into the DC before the release, since the font selected here belongs to AFont.
int32_t TextHeightOf(TFont* AFont, const char* AText) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, AFont->Handle());
  SIZE size{};
  GetTextExtentPoint32(dc, AText, static_cast<int>(std::strlen(AText)), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size.cy;
}

// Callers go on only when the answer equals IDOK, so Cancel, closing the box or a box that could
// not be shown all leave the data as it was.
int32_t AskOkCancel(const String& AText) {
  const String title = Application ? Application->Title() : String();
  return MessageBox(nullptr, AText.c_str(), title.c_str(), MB_OKCANCEL | MB_ICONEXCLAMATION);
}

// Whether the item's class publishes a shortcut (the all-commands page lists those only, when asked).
bool HasShortCutProperty(TdxBarItem* AItem) { return GetPropInfo(AItem->ClassType(), "ShortCut") != nullptr; }

// The owner and the manager are separate: the owner, here the form, governs the button's lifetime,
// while the manager is the one whose menus can show it.
TdxBarButton* MenuButton(TComponent* AOwner, TdxBarManager* AManager, const char* AName, const char* ACaption) {
  auto* button = New<TdxBarButton>(AOwner);
  button->SetName(AName);
  button->SetBarManager(AManager);
  button->SetCaption(TranslateString(ACaption));
  return button;
}

}  // namespace

// ---- the drop-down button --------------------------------------------------------------------------------------

TCheckableButton::TCheckableButton(TComponent* AOwner) : TGraphicControl(AOwner) {
  // Without this the base class would capture the mouse for the button on a left press, while
  // MouseDown opens a menu within that same press.
  TControlStyle style = ControlStyle();
  style.Exclude(csCaptureMouse);
  SetControlStyle(style);
}

// Changes only the look. Opening the menu is left to MouseDown, so MenuClosed can raise the button
// through here without side effects.
void TCheckableButton::SetDown(bool AValue) {
  if (FDown == AValue) return;
  FDown = AValue;
  Invalidate();
}

// The free notification lets the button forget a menu that is destroyed first. The button also
// takes over the menu's OnCloseUp, so a handler set on the menu earlier is replaced; code that
// needs to know of the closing has to hook in elsewhere.
void TCheckableButton::SetDropDownMenu(TdxBarPopupMenu* AValue) {
  if (FDropDownMenu == AValue) return;
  if (FDropDownMenu) FDropDownMenu->RemoveFreeNotification(this);
  FDropDownMenu = AValue;
  if (FDropDownMenu) {
    FDropDownMenu->FreeNotification(this);
    FDropDownMenu->OnCloseUp = TNotifyEvent([this](TObject*) { MenuClosed(); });
  }
}

// Once the pointer is cleared, MouseDown finds no menu and a press does nothing, instead of
// reaching a destroyed component.
void TCheckableButton::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDropDownMenu) FDropDownMenu = nullptr;
}

void TCheckableButton::MenuClosed() {
  // The press that closed the menu on the button itself must not open it again.
  POINT cursor{};
  // The cursor is brought into the parent's client coordinates because BoundsRect is given in
  // them. A button at 100, 5 that is 66 wide and 18 high covers x 100 to 165 and y 5 to 22;
  // PtInRect leaves out the right and bottom edges, 166 and 23.
  GetCursorPos(&cursor);
  const RECT own = BoundsRect();
  POINT p = cursor;
  if (Parent() && Parent()->HandleAllocated()) p = Parent()->ScreenToClient(cursor);
  // Assigned on each closing, so the answer from an earlier closing never lingers. It becomes true
  // only while the primary button is held over this control; a menu closed by a key or by a press
  // elsewhere leaves the next press free to open it.
  FIgnorePress = IsPrimaryMouseButtonDown() && PtInRect(&own, p);
  SetDown(false);
}

void TCheckableButton::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  // The flag swallows exactly one left press, the one MenuClosed saw under way, and the following
  // press opens the menu as usual.
  if (FIgnorePress) {
    FIgnorePress = false;
    return;
  }
  if (FDown || !FDropDownMenu || !Parent() || !Parent()->HandleAllocated()) return;
  SetDown(true);
  // Paints the pressed look at once, before the menu is shown, instead of waiting for the next
  // paint message.
  Update();
  // Left and Top are relative to the parent, so the parent does the conversion. For a button at
  // 100, 5 with height 18 the point is 100, 23 in the parent, the button's lower left corner.
  const POINT below = Parent()->ClientToScreen(POINT{Left(), Top() + Height()});
  // Code that runs while the menu is up may free this button. The link tells whether it still
  // exists, and it has to be tested before any member is touched after PopupEx.
  TObjectLink<TCheckableButton> alive(this);
  FDropDownMenu->PopupEx(below.x, below.y, nullptr, true, Height(), 0);
  // A menu that could not show leaves the button up.
  if (alive && FDropDownMenu && !FDropDownMenu->IsShowing()) SetDown(false);
}

// Follows the mouse for the hot look and repaints only when the state really changes. The message
// goes on to the base class in either case.
void TCheckableButton::WndProc(TMessage& Message) {
  if (Message.Msg == CM_MOUSEENTER || Message.Msg == CM_MOUSELEAVE) {
    const bool hot = Message.Msg == CM_MOUSEENTER;
    if (hot != FHot) {
      FHot = hot;
      Invalidate();
    }
  }
  TGraphicControl::WndProc(Message);
}

// The frame has three states: sunken while down, raised while the mouse is over the button in the
// active form, and none otherwise. Down wins over hot, so an open menu keeps its button sunken
// even after the mouse has moved off it.
void TCheckableButton::Paint() {
  HDC dc = Canvas()->Handle();
  RECT r = ClientRect();
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  TCustomForm* form = GetParentForm(this);
  const bool hot = FHot && form && form->Active();
  if (hot || FDown) {
    RECT edge = r;
    DrawEdge(dc, &edge, FDown ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  }
  HGDIOBJ oldFont = SelectObject(dc, Font()->Handle());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  RECT text = r;
  // The caption moves one pixel right and down with the sunken frame, so that the button seems to
  // be pushed in.
  if (FDown) OffsetRect(&text, 1, 1);
  const String caption = Caption();
  DrawText(dc, caption.c_str(), -1, &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  SelectObject(dc, oldFont);
}

// ---- the all-commands list ------------------------------------------------------------------------------------

TdxBarAllCommandsListBox::TdxBarAllCommandsListBox(TComponent* AOwner) : TListBox(AOwner) {
  // Owner drawing is what makes the list call DrawItem, and the fixed kind gives all lines the one
  // height set in BuildAllCommandsPage.
  SetStyle(lbOwnerDrawFixed);
}

void TdxBarAllCommandsListBox::DrawItem(int32_t AIndex, RECT ARect, TOwnerDrawState AState) {
  auto* item = dynamic_cast<TdxBarItem*>(Items()->Objects(AIndex));
  HDC dc = Canvas()->Handle();
  const bool selected = AState.Contains(odSelected);
  // The background is filled before the item is checked, so a line without an item still comes out
  // blank and not with stale pixels.
  FillRect(dc, &ARect, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  if (!item) return;
  // The list's own font: the columns were measured with it.
  HGDIOBJ oldFont = SelectObject(dc, Font()->Handle());
  ScopeExit restoreFont([&] { SelectObject(dc, oldFont); });
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  // Name, caption and shortcut, the columns parted by lines.
  const int32_t first = ARect.left + NameWidth + 10, second = ARect.left + NameWidth + CaptionWidth + 20;
  const String texts[3] = {item->Name(), item->Caption(), item->ShortCut() ? ShortCutToText(item->ShortCut()) : String()};
  // With the line starting at 0, a NameWidth of 80 and a CaptionWidth of 120, the dividers stand
  // at 90 and 220. The name then gets 2 to 88, the caption 93 to 218, and the shortcut runs from
  // 223 to the right edge, so the widest name and caption fit uncut.
  const int32_t lefts[3] = {ARect.left + 2, first + 3, second + 3};
  const int32_t rights[3] = {first - 2, second - 2, ARect.right};
  for (int i = 0; i < 3; ++i) {
    RECT cell{lefts[i], ARect.top, rights[i], ARect.bottom};
    DrawText(dc, texts[i].c_str(), -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_BTNSHADOW));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  for (int32_t x : {first, second}) {
    MoveToEx(dc, x, ARect.top, nullptr);
    LineTo(dc, x, ARect.bottom);
  }
  // The old pen must be back in the DC before the new one is deleted, because GDI does not delete
  // a pen that is still selected.
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

// ---- building the design-time parts ----------------------------------------------------------------------------

void TdxBarCustomizingForm::BuildDesignPopups() {
  // The popup menus are bar menus of a manager of the form's own, in the customized manager's look.
  BarManager1 = New<TdxBarManager>(this);
  BarManager1->SetName("BarManager1");
  BarManager1->Font()->Assign(FBarManager->Font());
  BarManager1->SetStyle(FBarManager->Style());
  BarManager1->SetLookAndFeel(FBarManager->LookAndFeel());
  BarManager1->SetCanCustomize(false);
  CategoriesAdd = MenuButton(this, BarManager1, "CategoriesAdd", kCategoriesAdd);
  CategoriesInsert = MenuButton(this, BarManager1, "CategoriesInsert", kCategoriesInsert);
  CategoriesRename = MenuButton(this, BarManager1, "CategoriesRename", kCategoriesRename);
  CategoriesVisible = MenuButton(this, BarManager1, "CategoriesVisible", kCategoriesVisible);
  // The checked style lets the entry show a state; UpdateCategoriesPopup sets it from the selected
  // category's visibility before the menu is seen.
  CategoriesVisible->SetButtonStyle(bsChecked);
  CategoriesItemsVisible = New<TdxBarCombo>(this);
  CategoriesItemsVisible->SetName("CategoriesItemsVisible");
  CategoriesItemsVisible->SetBarManager(BarManager1);
  for (const char* text : kCategoriesItemsVisible) CategoriesItemsVisible->Items()->Add(text);
  CategoriesDelete = MenuButton(this, BarManager1, "CategoriesDelete", kCategoriesDelete);
  CommandsAdd = MenuButton(this, BarManager1, "CommandsAdd", kCommandsAdd);
  CommandsDelete = MenuButton(this, BarManager1, "CommandsDelete", kCommandsDelete);
  CommandsClear = MenuButton(this, BarManager1, "CommandsClear", kCommandsClear);
  CommandsMoveUp = MenuButton(this, BarManager1, "CommandsMoveUp", kCommandsMoveUp);
  CommandsMoveDown = MenuButton(this, BarManager1, "CommandsMoveDown", kCommandsMoveDown);
  CommandsSubMenuEditor = MenuButton(this, BarManager1, "CommandsSubMenuEditor", kCommandsSubMenuEditor);

  // The handlers capture the form, which is also the owner of these buttons, so they do not
  // outlive what they call.
  CategoriesAdd->OnClick = TNotifyEvent([this](TObject*) { CategoryAdd(false); });
  CategoriesInsert->OnClick = TNotifyEvent([this](TObject*) { CategoryAdd(true); });
  CategoriesRename->OnClick = TNotifyEvent([this](TObject*) { CategoryRename(); });
  CategoriesVisible->OnClick = TNotifyEvent([this](TObject*) { CategoryToggleVisible(); });
  CategoriesItemsVisible->OnChange = TNotifyEvent([this](TObject*) {
    const int32_t index = CategoriesItemsVisible->ItemIndex();
    // An index of -1, when the combo has no line chosen, is ignored, and the upper limit keeps the
    // cast within the enumeration.
    if (index >= 0 && index <= static_cast<int32_t>(ivAlways)) CategorySetItemsVisible(static_cast<TdxBarItemVisible>(index));
  });
  CategoriesDelete->OnClick = TNotifyEvent([this](TObject*) { CategoryDelete(); });
  CommandsAdd->OnClick = TNotifyEvent([this](TObject*) { CommandAdd(); });
  CommandsDelete->OnClick = TNotifyEvent([this](TObject*) { CommandDelete(); });
  CommandsClear->OnClick = TNotifyEvent([this](TObject*) { CommandsClearAll(); });
  CommandsMoveUp->OnClick = TNotifyEvent([this](TObject*) { CommandMove(true); });
  CommandsMoveDown->OnClick = TNotifyEvent([this](TObject*) { CommandMove(false); });
  CommandsSubMenuEditor->OnClick = TNotifyEvent([this](TObject*) { CommandSubMenuEditor(); });

  CategoriesPopupMenu = New<TdxBarPopupMenu>(this);
  CategoriesPopupMenu->SetName("CategoriesPopupMenu");
  CategoriesPopupMenu->SetBarManager(BarManager1);
  TdxBarItemLinks* links = CategoriesPopupMenu->ItemLinks();
  links->AddItem(CategoriesAdd);
  links->AddItem(CategoriesInsert);
  links->AddItem(CategoriesRename);
  links->AddItem(CategoriesVisible, true);
  links->AddItem(CategoriesItemsVisible);
  links->AddItem(CategoriesDelete, true);
  // The entries are enabled here, at the moment of opening, so changing the selection in the lists
  // needs no update of the menu.
  CategoriesPopupMenu->OnPopup = TNotifyEvent([this](TObject*) { UpdateCategoriesPopup(); });

  CommandsPopupMenu = New<TdxBarPopupMenu>(this);
  CommandsPopupMenu->SetName("CommandsPopupMenu");
  CommandsPopupMenu->SetBarManager(BarManager1);
  links = CommandsPopupMenu->ItemLinks();
  links->AddItem(CommandsAdd);
  links->AddItem(CommandsDelete);
  links->AddItem(CommandsClear);
  links->AddItem(CommandsMoveUp, true);
  links->AddItem(CommandsMoveDown);
  links->AddItem(CommandsSubMenuEditor, true);
  CommandsPopupMenu->OnPopup = TNotifyEvent([this](TObject*) { UpdateCommandsPopup(); });

  // The two edit buttons stand right of the lists' labels, at the lists' right edges.
  const String caption = TranslateString(kEditButtonCaption);
  HDC dc = GetDC(nullptr);
  HGDIOBJ oldFont = SelectObject(dc, Font()->Handle());
  // Six pixels of room on either side of the caption, but never narrower than 66: a text of 40
  // gives 52 and so 66, a text of 80 gives 92. A longer translation thus widens both buttons.
  const int32_t width = std::max<int32_t>(66, TextWidthOn(dc, caption) + 12);
  SelectObject(dc, oldFont);
  ReleaseDC(nullptr, dc);
  // Counting back from the list's right edge aligns the button with it: a list at 8 that is 150
  // wide ends at 158, so a button of 66 starts at 92.
  CategoriesPopupButton = PlaceOn<TCheckableButton>(TabSheet2, "CategoriesPopupButtonPlace",
                                                    LCategories->Left() + LCategories->Width() - width, 5, width, 18);
  CategoriesPopupButton->SetCaption(caption);
  CategoriesPopupButton->SetDropDownMenu(CategoriesPopupMenu);
  CommandsPopupButton = PlaceOn<TCheckableButton>(TabSheet2, "CommandsPopupButtonPlace",
                                                  LCommands->Left() + LCommands->Width() - width, 5, width, 18);
  CommandsPopupButton->SetCaption(caption);
  CommandsPopupButton->SetDropDownMenu(CommandsPopupMenu);
}

void TdxBarCustomizingForm::BuildAllCommandsPage() {
  LAllCommands = PlaceOn<TdxBarAllCommandsListBox>(TabSheet4, "LAllCommands", 8, 8, PageWidth() - 16, 200);
  LAllCommands->SetItemHeight(TextHeightOf(Font(), "Qq") + 2);
  CBShowCommandsWithShortCut = PlaceOn<TCheckBox>(TabSheet4, "CBShowCommandsWithShortCut", 8, 216, PageWidth() - 16, 18);
  CBShowCommandsWithShortCut->SetCaption(TranslateString(kShowCommandsWithShortCut));
  // Set before OnClick is attached, so ticking the box cannot start a refresh from here; the call
  // at the end of the method fills the list once.
  CBShowCommandsWithShortCut->SetChecked(true);
  CBShowCommandsWithShortCut->OnClick = TNotifyEvent([this](TObject*) { RefreshAllCommands(); });
  RefreshAllCommands();
}

void TdxBarCustomizingForm::BuildGroupsPage() {
  const int32_t lineHeight = TextHeightOf(Font(), "Qq") + 2;
  // Two lists side by side, sharing the page's width with the column of the move buttons.
  const int32_t listWidth = (PageWidth() - 52) / 2, itemsLeft = 16 + listWidth;
  // For a page width of 400 each list is 174 wide: the groups take 8 to 182, the members 190 to
  // 364, and the 24 wide move buttons 370 to 394. The 52 taken off the page width covers the
  // margins, the gaps and that button column.
  lbGroups = PlaceOn<TListBox>(TabSheet5, "lbGroups", 8, 8, listWidth, 196);
  lbGroupItems = PlaceOn<TListBox>(TabSheet5, "lbGroupItems", itemsLeft, 8, listWidth, 196);
  // Several members can be deleted or moved at once, so GroupItemDelete and GroupMove ask each
  // line whether it is selected and do not use ItemIndex.
  lbGroupItems->SetMultiSelect(true);
  for (TListBox* list : {lbGroups, lbGroupItems}) {
    list->SetStyle(lbOwnerDrawFixed);
    list->SetItemHeight(lineHeight);
    // Groups show in bold, items in the plain font.
    list->OnDrawItem = TDrawItemEvent([list](TWinControl*, int32_t AIndex, RECT ARect, TOwnerDrawState AState) {
      TCanvas* canvas = list->Canvas();
      const bool selected = AState.Contains(odSelected);
      canvas->Brush()->SetColor(selected ? clHighlight : clWindow);
      canvas->FillRect(ARect);
      // The canvas keeps its font from one line to the next. Starting from the list's font each
      // time stops the bold of a group from spreading to the plain items drawn after it.
      canvas->Font()->Assign(list->Font());
      canvas->Font()->SetColor(selected ? clHighlightText : clWindowText);
      if (dynamic_cast<TdxBarGroup*>(list->Items()->Objects(AIndex))) canvas->Font()->SetStyle(TFontStyles{fsBold});
      canvas->Brush()->SetStyle(bsClear);
      canvas->TextOut(ARect.left + 2, ARect.top + 1, list->Items()->Strings(AIndex));
    });
    // Pressing a move button takes the focus away from the list, so the list last entered is
    // remembered here for GroupMove to know what to move.
    list->OnEnter = TNotifyEvent([this, list](TObject*) { FActiveGroupList = list; });
    // The buttons are created only after this loop. The handler reads the button members when a
    // key arrives, not when it is set up, so it finds them in place by then.
    list->OnKeyDown = TKeyEvent([this, list](TObject*, uint16_t& AKey, TShiftState) {
      // Insert and Delete press the list's add and delete buttons.
      if (AKey == VK_INSERT) {
        (list == lbGroups ? btnGroupAdd : btnGroupItemAdd)->Click();
        // A zeroed key tells the control that the press has been dealt with, so the list does not
        // handle it as well.
        AKey = 0;
      } else if (AKey == VK_DELETE) {
        (list == lbGroups ? btnGroupDelete : btnGroupItemDelete)->Click();
        AKey = 0;
      }
    });
  }
  // A new group line means other members, so the second list is refilled before the designer is
  // told which group is selected.
  lbGroups->OnClick = TNotifyEvent([this](TObject*) {
    FActiveGroupList = lbGroups;
    RefreshGroupItems();
    if (TdxBarGroup* group = SelectedGroup()) FBarManager->DesignerSelect(group);
  });
  btnGroupAdd = PlaceDesignButton(TabSheet5, "btnGroupAdd", "Add", 8, 212, 72);
  btnGroupDelete = PlaceDesignButton(TabSheet5, "btnGroupDelete", "Delete", 8 + listWidth - 72, 212, 72);
  btnGroupItemAdd = PlaceDesignButton(TabSheet5, "btnGroupItemAdd", "Add...", itemsLeft, 212, 72);
  btnGroupItemDelete = PlaceDesignButton(TabSheet5, "btnGroupItemDelete", "Delete", itemsLeft + listWidth - 72, 212, 72);
  btnMoveUp = PlaceDesignButton(TabSheet5, "btnMoveUp", "Up", itemsLeft + listWidth + 6, 60, 24);
  btnMoveDown = PlaceDesignButton(TabSheet5, "btnMoveDown", "Dn", itemsLeft + listWidth + 6, 90, 24);
  btnGroupAdd->OnClick = TNotifyEvent([this](TObject*) { GroupAdd(); });
  btnGroupDelete->OnClick = TNotifyEvent([this](TObject*) { GroupDelete(); });
  btnGroupItemAdd->OnClick = TNotifyEvent([this](TObject*) { GroupItemAdd(); });
  btnGroupItemDelete->OnClick = TNotifyEvent([this](TObject*) { GroupItemDelete(); });
  btnMoveUp->OnClick = TNotifyEvent([this](TObject*) { GroupMove(true); });
  btnMoveDown->OnClick = TNotifyEvent([this](TObject*) { GroupMove(false); });
  // Until the user enters the member list, the move buttons act on the groups.
  FActiveGroupList = lbGroups;
  RefreshGroups();
}

// ---- categories ----------------------------------------------------------------------------------------------------

void TdxBarCustomizingForm::CategoryAdd(bool AInsert) {
  TStrings* categories = FBarManager->Categories();
  const int32_t line = LCategories->ItemIndex();
  if (AInsert && line < 0) return;
  String name;
  // The mode argument tells the name editor what is being done: 0 adds, 1 inserts and 2, in
  // CategoryRename, renames. When it answers false nothing has been changed yet, so returning is
  // enough.
  if (!EditBarName(name, dxBarNameKindCategory, AInsert ? 1 : 0, nullptr, FBarManager)) return;
  const int32_t index = AInsert ? FBarManager->GetVisibleCategoryIndex(line) : categories->Count();
  if (AInsert)
    categories->Insert(index, name);
  else
    categories->Add(name);
  LCategories->Items()->Insert(AInsert ? line : LCategories->Items()->Count(), name);
  // The new line is already counted, so for an added category the last line is Count - 1.
  // LoadCommands then shows the commands of the category selected here.
  LCategories->SetItemIndex(AInsert ? line : LCategories->Items()->Count() - 1);
  LoadCommands();
  FBarManager->Modified();
}

void TdxBarCustomizingForm::CategoryRename() {
  const int32_t line = LCategories->ItemIndex();
  const int32_t category = FBarManager->GetVisibleCategoryIndex(line);
  if (category < 0) return;
  String name = FBarManager->Categories()->Strings(category);
  if (!EditBarName(name, dxBarNameKindCategory, 2, nullptr, FBarManager)) return;
  FBarManager->Categories()->SetStrings(category, name);
  LCategories->Items()->SetStrings(line, name);
  // Makes sure the renamed line is the selected one, whatever replacing its text did to the
  // selection.
  LCategories->SetItemIndex(line);
  FBarManager->Modified();
}

// Nothing on the form needs a refresh here, because the check mark is read again from the manager
// when the menu next opens.
void TdxBarCustomizingForm::CategoryToggleVisible() {
  const int32_t category = FBarManager->GetVisibleCategoryIndex(LCategories->ItemIndex());
  if (category >= 0) FBarManager->SetCategoryVisible(category, !FBarManager->GetCategoryVisible(category));
}

void TdxBarCustomizingForm::CategorySetItemsVisible(TdxBarItemVisible AValue) {
  const int32_t category = FBarManager->GetVisibleCategoryIndex(LCategories->ItemIndex());
  if (category >= 0) FBarManager->SetCategoryItemsVisible(category, AValue);
}

void TdxBarCustomizingForm::CategoryDelete() {
  TStrings* categories = FBarManager->Categories();
  const int32_t line = LCategories->ItemIndex();
  const int32_t category = FBarManager->GetVisibleCategoryIndex(line);
  // The menu disables its entry under the same conditions, but the Delete key comes here directly
  // through CategoriesKey, so the last category has to be protected here too.
  if (category < 0 || categories->Count() <= 1) return;
  if (AskOkCancel(Format(TranslateString(sdxBarConfirmDeleteCategory), {categories->Strings(category)})) != IDOK) return;
  {
    // The category's items go with it; the list is loaded once afterwards.
    FDeletingCommands = true;
    ScopeExit done([&] { FDeletingCommands = false; });
    // The lines hold pointers to items that are about to be freed, so the list is emptied before
    // the category is deleted.
    LCommands->Items()->Clear();
    categories->Delete(category);
  }
  LCategories->Items()->Delete(line);
  const int32_t count = LCategories->Items()->Count();
  if (count > 0) LCategories->SetItemIndex(std::min(line, count - 1));
  LoadCommands();
  RefreshAllCommands();
  FBarManager->Modified();
}

void TdxBarCustomizingForm::CategoryMove(int32_t ALine, int32_t ATarget) {
  const int32_t count = LCategories->Items()->Count();
  // A move onto the same line ends here as well, so it does not mark the manager as modified.
  if (ALine < 0 || ATarget < 0 || ALine >= count || ATarget >= count || ALine == ATarget) return;
  FBarManager->Categories()->Move(FBarManager->GetVisibleCategoryIndex(ALine), FBarManager->GetVisibleCategoryIndex(ATarget));
  LCategories->Items()->Move(ALine, ATarget);
  LCategories->SetItemIndex(ATarget);
  FBarManager->Modified();
}

void TdxBarCustomizingForm::UpdateCategoriesPopup() {
  const int32_t category = FBarManager->GetVisibleCategoryIndex(LCategories->ItemIndex());
  const bool selected = category >= 0;
  CategoriesInsert->SetEnabled(selected);
  CategoriesRename->SetEnabled(selected);
  CategoriesVisible->SetEnabled(selected);
  CategoriesVisible->SetDown(selected && FBarManager->GetCategoryVisible(category));
  CategoriesItemsVisible->SetEnabled(selected);
  // Read only for a valid category. Without a selection the combo keeps its old index, but it has
  // just been disabled.
  if (selected) CategoriesItemsVisible->SetItemIndex(static_cast<int32_t>(FBarManager->GetCategoryItemsVisible(category)));
  CategoriesDelete->SetEnabled(selected && FBarManager->Categories()->Count() > 1);
}

// Returns true when the key has been used up. Outside design time it always answers false, so
// categories cannot be edited by key then.
bool TdxBarCustomizingForm::CategoriesKey(uint16_t AKey) {
  if (!FBarManager->IsDesigning()) return false;
  if (AKey == VK_INSERT) {
    // With a line selected, Insert puts the new category before it; with none selected it adds one
    // at the end, where CategoryAdd(true) would simply return.
    CategoryAdd(LCategories->ItemIndex() >= 0);
    return true;
  }
  if (AKey == VK_DELETE) {
    CategoryDelete();
    return true;
  }
  return false;
}

// ---- commands ------------------------------------------------------------------------------------------------------

void TdxBarCustomizingForm::CommandAdd() {
  const int32_t category = FBarManager->GetVisibleCategoryIndex(LCategories->ItemIndex());
  TdxBarItem* item = AddBarItem(FBarManager, category);
  if (!item) return;
  // The reload is asked for explicitly: the item usually lands in the category already shown,
  // whose list was loaded before the item existed.
  SelectItem(item, true);
  // The designer made the component: it selects it too.
  FBarManager->DesignerSelect(item);
}

void TdxBarCustomizingForm::CommandDelete() {
  TdxBarItem* item = LCommands->ItemAt(LCommands->ItemIndex());
  if (!item) return;
  // The designer deletes the component; the list follows (ItemsChanged).
  item->Free();
  FBarManager->Modified();
}

void TdxBarCustomizingForm::CommandsClearAll() {
  const int32_t category = FBarManager->GetVisibleCategoryIndex(LCategories->ItemIndex());
  if (category < 0 || LCommands->Items()->Count() == 0) return;
  const String text = Format(TranslateString(sdxBarConfirmClearCommands), {FBarManager->Categories()->Strings(category)});
  if (AskOkCancel(text) != IDOK) return;
  // The whole list is gathered first, as links that turn empty when their object dies. Neither a
  // change to the list box nor an item freed along with another one can then lead to a dead
  // pointer.
  std::vector<TObjectLink<TdxBarItem>> doomed;
  for (int32_t i = 0; i < LCommands->Items()->Count(); ++i) doomed.emplace_back(LCommands->ItemAt(i));
  {
    FDeletingCommands = true;
    ScopeExit done([&] { FDeletingCommands = false; });
    // Freeing an item may free others (the links of a sub-item): each is looked up again.
    for (TObjectLink<TdxBarItem>& item : doomed)
      if (TdxBarItem* target = item.Get()) target->Free();
  }
  // Runs after the block has cleared FDeletingCommands, so this is the single load that the flag
  // held back while the items were being freed.
  LoadCommands();
  RefreshAllCommands();
  FBarManager->Modified();
}

void TdxBarCustomizingForm::CommandMove(bool AUp) {
  const int32_t line = LCommands->ItemIndex();
  const int32_t other = AUp ? line - 1 : line + 1;
  if (line < 0 || other < 0 || other >= LCommands->Items()->Count()) return;
  TdxBarItem* item = LCommands->ItemAt(line);
  TdxBarItem* neighbour = LCommands->ItemAt(other);
  if (!item || !neighbour) return;
  // Neighbours in the list need not be neighbours in the manager, where items of other categories
  // may lie between them. If the two are items 2 and 7, those two swap places and 3 to 6 stay put.
  FBarManager->ExchangeItems(FBarManager->IndexOfItem(item), FBarManager->IndexOfItem(neighbour));
  LCommands->Items()->Exchange(line, other);
  // The selection follows the moved command, so repeating the key or the menu entry carries the
  // same one further.
  LCommands->SetItemIndex(other);
  // The page of all commands lists the items in the manager's order, which has just changed.
  RefreshAllCommands();
}

void TdxBarCustomizingForm::CommandSubMenuEditor() {
  TdxBarItem* item = LCommands->ItemAt(LCommands->ItemIndex());
  // Only items that have links of their own can be opened; for the others, and with no selection,
  // the command does nothing.
  if (TdxBarItemLinks* links = item ? item->SubItemLinks() : nullptr) OpenSubMenuEditor(links);
}

void TdxBarCustomizingForm::UpdateCommandsPopup() {
  const int32_t category = FBarManager->GetVisibleCategoryIndex(LCategories->ItemIndex());
  const int32_t line = LCommands->ItemIndex();
  TdxBarItem* item = LCommands->ItemAt(line);
  CommandsAdd->SetEnabled(category >= 0);
  CommandsDelete->SetEnabled(item != nullptr);
  CommandsClear->SetEnabled(LCommands->Items()->Count() > 0);
  // Of three lines the first can only move down, the last only up, and the middle one both ways.
  // CommandMove checks the same limits, since the Ctrl key combinations do not pass through this
  // menu.
  CommandsMoveUp->SetEnabled(item && line > 0);
  CommandsMoveDown->SetEnabled(item && line < LCommands->Items()->Count() - 1);
  CommandsSubMenuEditor->SetEnabled(item && item->SubItemLinks() != nullptr);
}

bool TdxBarCustomizingForm::CommandsKey(uint16_t AKey) {
  if (!FBarManager->IsDesigning()) return false;
  // GetKeyState reports a held key in its top bit, which makes the value negative.
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  if (AKey == VK_INSERT && !ctrl) {
    CommandAdd();
    return true;
  }
  if (AKey == VK_DELETE && !ctrl) {
    CommandDelete();
    return true;
  }
  // Arrow keys without Ctrl fall through to false and so stay free for moving through the list.
  // With Ctrl the key counts as used even if the command is already at the end and cannot move.
  if (ctrl && (AKey == VK_UP || AKey == VK_DOWN)) {
    CommandMove(AKey == VK_UP);
    return true;
  }
  return false;
}

// ---- all commands --------------------------------------------------------------------------------------------------

void TdxBarCustomizingForm::RefreshAllCommands() {
  if (!LAllCommands) return;
  TdxBarItem* selected = dynamic_cast<TdxBarItem*>(
      LAllCommands->ItemIndex() >= 0 ? LAllCommands->Items()->Objects(LAllCommands->ItemIndex()) : nullptr);
  const bool withShortCut = CBShowCommandsWithShortCut->Checked();
  LAllCommands->Items()->BeginUpdate();
  LAllCommands->Items()->Clear();
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, LAllCommands->Font()->Handle());
  int32_t names = 0, captions = 0, shortCuts = 0;
  for (int32_t i = 0; i < FBarManager->GetItemCount(); ++i) {
    TdxBarItem* item = FBarManager->GetItem(i);
    // Items without a category are left out. The check box filters by class, not by value: a
    // command whose class publishes a ShortCut property is listed even when no shortcut is
    // assigned.
    if (item->Category() < 0 || (withShortCut && !HasShortCutProperty(item))) continue;
    LAllCommands->Items()->AddObject(item->Name(), item);
    // The widths are measured in the list's font, the one DrawItem selects, and tell it where to
    // put the dividers.
    names = std::max(names, TextWidthOn(dc, item->Name()));
    captions = std::max(captions, TextWidthOn(dc, item->Caption()));
    if (item->ShortCut()) shortCuts = std::max(shortCuts, TextWidthOn(dc, ShortCutToText(item->ShortCut())));
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  LAllCommands->Items()->EndUpdate();
  LAllCommands->NameWidth = names;
  LAllCommands->CaptionWidth = captions;
  LAllCommands->ShortCutWidth = shortCuts;
  // The extent lets the list scroll sideways to the end of the shortcuts. With widths 80, 120 and
  // 50 the shortcut text starts at 223 and ends by 273, within the extent of 280. Without a window
  // there is nothing to send the message to.
  if (LAllCommands->HandleAllocated())
    SendMessage(LAllCommands->Handle(), LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(names + captions + shortCuts + 30), 0);
  // The selected item may have been filtered out; IndexOfObject then gives -1 and no line is
  // selected.
  if (selected) LAllCommands->SetItemIndex(LAllCommands->Items()->IndexOfObject(selected));
  // New widths shift the columns of all lines, including those whose own text is unchanged.
  LAllCommands->Invalidate();
}

// ---- groups --------------------------------------------------------------------------------------------------------

TdxBarGroup* TdxBarCustomizingForm::SelectedGroup() {
  if (!lbGroups) return nullptr;
  const int32_t line = lbGroups->ItemIndex();
  return line >= 0 ? dynamic_cast<TdxBarGroup*>(lbGroups->Items()->Objects(line)) : nullptr;
}

void TdxBarCustomizingForm::RefreshGroups() {
  if (!lbGroups) return;
  TObjectLink<TdxBarGroup> selected(SelectedGroup());
  const int32_t oldLine = lbGroups->ItemIndex();
  lbGroups->Items()->Clear();
  for (int32_t i = 0; i < FBarManager->GroupCount(); ++i) {
    TdxBarGroup* group = FBarManager->Groups(i);
    // A group that is being destroyed may still be among the manager's groups, and it must not get
    // a line that would outlast it.
    if (group->ComponentState().Contains(csDestroying)) continue;
    lbGroups->Items()->AddObject(group->Name(), group);
  }
  int32_t line = selected ? lbGroups->Items()->IndexOfObject(selected.Get()) : -1;
  // When the selected group is gone, the old line number is kept as far as possible: 3 becomes 1
  // if two groups are left, and -1 becomes 0. The count is checked first because clamp needs an
  // upper bound that is not below the lower one.
  if (line < 0 && lbGroups->Items()->Count() > 0) line = std::clamp<int32_t>(oldLine, 0, lbGroups->Items()->Count() - 1);
  lbGroups->SetItemIndex(line);
  RefreshGroupItems();
}

void TdxBarCustomizingForm::RefreshGroupItems() {
  // The flag stops a refresh that is triggered while the list is being filled from clearing it
  // half way through. The ScopeExit below resets it on the early return as well.
  if (!lbGroupItems || FGroupItemsLoading) return;
  FGroupItemsLoading = true;
  ScopeExit done([&] { FGroupItemsLoading = false; });
  lbGroupItems->Items()->Clear();
  TdxBarGroup* group = SelectedGroup();
  if (!group) return;
  for (int32_t i = 0; i < group->MemberCount(); ++i) {
    TComponent* member = group->Members(i);
    if (!member || member->ComponentState().Contains(csDestroying)) continue;
    auto* item = dynamic_cast<TdxBarItem*>(member);
    // Commands appear under their caption, and other members, such as nested groups, under their
    // component name.
    lbGroupItems->Items()->AddObject(item ? item->Caption() : member->Name(), member);
  }
}

void TdxBarCustomizingForm::GroupAdd() {
  TdxBarGroup* group = FBarManager->AddGroup();
  // Named before RefreshGroups, which copies the name into the new line.
  group->SetName(FBarManager->DesignerUniqueName(kGroupBaseName));
  RefreshGroups();
  lbGroups->SetItemIndex(lbGroups->Items()->IndexOfObject(group));
  // RefreshGroups filled the member list for the selection it had kept. Selecting a line from code
  // does not raise the list's click, so the members of the new group are loaded explicitly.
  RefreshGroupItems();
  FBarManager->DesignerSelect(group);
  FBarManager->Modified();
}

void TdxBarCustomizingForm::GroupDelete() {
  TdxBarGroup* group = SelectedGroup();
  if (!group) return;
  // Taken before the group is freed, as the refill afterwards no longer has a line for it.
  const int32_t line = lbGroups->ItemIndex();
  group->Free();
  RefreshGroups();
  // The neighbour takes the selection.
  const int32_t count = lbGroups->Items()->Count();
  if (count > 0) lbGroups->SetItemIndex(std::min(line, count - 1));
  RefreshGroupItems();
  FBarManager->Modified();
}

void TdxBarCustomizingForm::GroupItemAdd() {
  TdxBarGroup* group = SelectedGroup();
  if (!group) return;
  TList chosen;
  // The dialog only collects its choice in the list. Membership changes below, so a refusal leaves
  // the group untouched.
  if (!AddGroupMembers(group, &chosen)) return;
  for (int32_t i = 0; i < chosen.Count(); ++i)
    if (auto* member = static_cast<TComponent*>(chosen.Items(i))) group->AddMember(member);
  RefreshGroupItems();
  FBarManager->Modified();
}

void TdxBarCustomizingForm::GroupItemDelete() {
  TdxBarGroup* group = SelectedGroup();
  if (!group) return;
  // Gathered before the first removal, so the line numbers stay valid even if the list is refilled
  // while members are being removed.
  std::vector<TComponent*> doomed;
  for (int32_t i = 0; i < lbGroupItems->Items()->Count(); ++i)
    if (lbGroupItems->Selected(i)) doomed.push_back(dynamic_cast<TComponent*>(lbGroupItems->Items()->Objects(i)));
  for (TComponent* member : doomed) group->RemoveMember(member);
  RefreshGroupItems();
  FBarManager->Modified();
}

void TdxBarCustomizingForm::GroupMove(bool AUp) {
  TdxBarGroup* group = SelectedGroup();
  if (!group) return;
  if (FActiveGroupList != lbGroupItems) {
    const int32_t index = group->Index();
    const int32_t target = AUp ? index - 1 : index + 1;
    if (target < 0 || target >= FBarManager->GroupCount()) return;
    group->SetIndex(target);
    RefreshGroups();
    lbGroups->SetItemIndex(lbGroups->Items()->IndexOfObject(group));
  } else {
    // The selected members move one place together, in their order.
    std::vector<TComponent*> moving;
    for (int32_t i = 0; i < lbGroupItems->Items()->Count(); ++i)
      if (lbGroupItems->Selected(i)) moving.push_back(dynamic_cast<TComponent*>(lbGroupItems->Items()->Objects(i)));
    if (moving.empty()) return;
    // Moving down starts with the lowest member, so that none steps over another selected one.
    // With B and C selected in A B C D, moving C and then B gives A D B C; starting with B would
    // swap the two back and forth and end at A B C D.
    if (!AUp) std::reverse(moving.begin(), moving.end());
    for (TComponent* member : moving) {
      const int32_t index = group->IndexOfMember(member);
      const int32_t target = AUp ? index - 1 : index + 1;
      // The member nearest the edge comes first, so a block already at the edge stops before
      // anything has moved: with A and C selected in A B C D, Up ends at A and C stays where it
      // is.
      if (index < 0 || target < 0 || target >= group->MemberCount()) return;
      group->MoveMember(index, target);
    }
    RefreshGroupItems();
    // The refill dropped the selection, so the moved members are selected again by object, and the
    // next press moves the same set.
    for (int32_t i = 0; i < lbGroupItems->Items()->Count(); ++i)
      lbGroupItems->SetSelected(i, std::find(moving.begin(), moving.end(), lbGroupItems->Items()->Objects(i)) != moving.end());
  }
  FBarManager->Modified();
}

// ---- unit-level operations ---------------------------------------------------------------------------------------

void RefreshCustomizingAllCommands() {
  // The form can be open without its design-time pages; the form's own refresh methods then return
  // as soon as they find their list box null.
  if (TdxBarCustomizingForm* form = GetCustomizingForm()) form->RefreshAllCommands();
}

void RefreshCustomizingGroups() {
  if (TdxBarCustomizingForm* form = GetCustomizingForm()) form->RefreshGroups();
}

void RefreshCustomizingGroupItems() {
  if (TdxBarCustomizingForm* form = GetCustomizingForm()) form->RefreshGroupItems();
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TCheckableButton)
RTL_DEFINE_CLASS(TdxBarAllCommandsListBox)

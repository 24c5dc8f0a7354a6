/*
 * Keeps the tree of menu items and draws and tracks the menus itself, with its own windows and
 * message loop. Each menu owns a hidden root item; a change anywhere in the tree climbs to that
 * root, which passes it to the menu. TrackBar and Popup each set up one tracking loop, which opens
 * a window per submenu level, reads keys and mouse, and records the chosen item. That item's Click
 * runs after the loop has closed its windows, so a handler may open another menu or dialog.
 */
#include "forms/Menus.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "forms/ActnList.h"
#include "forms/Forms.h"
#include "forms/ImgList.h"
#include "winapi/CommCtrl.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "rtl/Utf8.h"

RTL_PUBLISHED(TMenuItem) {
  prop("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption);
  // The alias publishes the property under its own type name, as the stored value is a plain
  // 16-bit number.
  prop("ShortCut", &TMenuItem::ShortCut, &TMenuItem::SetShortCut).Type(TypeInfoAlias("TShortCut", TypeInfo<uint16_t>())).Default(0);
  prop("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked).Default(false);
  prop("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled).Default(true);
  prop("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible).Default(true);
  prop("RadioItem", &TMenuItem::RadioItem, &TMenuItem::SetRadioItem).Default(false);
  prop("AutoCheck", &TMenuItem::AutoCheck, &TMenuItem::SetAutoCheck).Default(false);
  prop("GroupIndex", &TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex).Default(0);
  prop("Default", &TMenuItem::Default, &TMenuItem::SetDefault).Default(false);
  prop("Hint", &TMenuItem::Hint, &TMenuItem::SetHint);
  prop("ImageIndex", &TMenuItem::ImageIndex, &TMenuItem::SetImageIndex).Default(-1);
  prop("Action", &TMenuItem::Action, &TMenuItem::SetAction);
  event("OnClick", &TMenuItem::OnClick, &TMenuItem::OnClick);
}

RTL_PUBLISHED(TMainMenu) {
  prop("Images", &TMainMenu::Images, &TMainMenu::SetImages);
}

RTL_PUBLISHED(TPopupMenu) {
  prop("Images", &TPopupMenu::Images, &TPopupMenu::SetImages);
  prop("AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup).Default(true);
  prop("Alignment", &TPopupMenu::Alignment, &TPopupMenu::SetAlignment).Default(paLeft);
  event("OnPopup", &TPopupMenu::OnPopup, &TPopupMenu::OnPopup);
}

// ===================================================================================================
// Shortcuts and hotkeys

TShortCut ShortCut(uint16_t key, TShiftState shift) {
  // The key must fit the low byte, since the bits above it hold the modifiers. A larger key gives
  // 0, which means no shortcut.
  if (key & 0xFF00) return 0;
  TShortCut r = key;
  if (shift.Contains(ssShift)) r |= scShift;
  if (shift.Contains(ssCtrl)) r |= scCtrl;
  if (shift.Contains(ssAlt)) r |= scAlt;
  return r;
}

// The reverse of ShortCut: the low byte is the key and the modifier bits become set members.
void ShortCutToKey(TShortCut sc, uint16_t& key, TShiftState& shift) {
  key = sc & 0xFF;
  shift = {};
  if (sc & scShift) shift.Include(ssShift);
  if (sc & scCtrl) shift.Include(ssCtrl);
  if (sc & scAlt) shift.Include(ssAlt);
}

namespace {
struct KeyName {
  uint16_t Key;
  const char* Name;
};
// Keys whose names cannot be worked out from their codes. TextToShortCut reads shortcuts back
// through the same table, so a name must not appear twice.
const KeyName kKeyNames[] = {
    {VK_BACK, "BkSp"}, {VK_TAB, "Tab"}, {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"}, {VK_SPACE, "Space"},
    {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"}, {VK_END, "End"}, {VK_HOME, "Home"}, {VK_LEFT, "Left"},
    {VK_UP, "Up"}, {VK_RIGHT, "Right"}, {VK_DOWN, "Down"}, {VK_INSERT, "Ins"}, {VK_DELETE, "Del"}};

// Returns an empty text for a key without a name, which callers use as the test for an unusable
// key.
String KeyText(uint16_t key) {
  // Windows key codes of digits and capital letters equal their ASCII codes.
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return String(1, static_cast<char>(key));
  // Covers F1 to F24: VK_F1 + 4 gives F5.
  if (key >= VK_F1 && key <= VK_F1 + 23) return "F" + std::to_string(key - VK_F1 + 1);
  for (const auto& k : kKeyNames)
    if (k.Key == key) return k.Name;
  return String();
}
}  // namespace

// Modifiers come out in a fixed order, so Ctrl, Shift and S give "Shift+Ctrl+S". Modifiers without
// a named key give an empty text.
String ShortCutToText(TShortCut sc) {
  String name = KeyText(sc & 0xFF);
  if (name.empty()) return String();
  String r;
  if (sc & scShift) r += "Shift+";
  if (sc & scCtrl) r += "Ctrl+";
  if (sc & scAlt) r += "Alt+";
  return r + name;
}

// Reads modifiers in any order and letter case, then one key name. "ctrl+shift+s" loses "ctrl+"
// and "shift+" in turn and leaves "s". A missing or unknown key name gives 0, even after valid
// modifiers.
TShortCut TextToShortCut(const String& text) {
  String t = text;
  TShortCut mods = 0;
  for (;;) {
    String up = AnsiUpperCase(t);
    if (up.rfind("SHIFT+", 0) == 0) { mods |= scShift; t = t.substr(6); }
    else if (up.rfind("CTRL+", 0) == 0) { mods |= scCtrl; t = t.substr(5); }
    else if (up.rfind("ALT+", 0) == 0) { mods |= scAlt; t = t.substr(4); }
    else break;
  }
  if (t.empty()) return 0;
  // Finds the key by naming each code and comparing, so whatever ShortCutToText writes can be read
  // back. The search starts at 8, VK_BACK, the lowest code with a name.
  for (uint16_t key = 8; key < 255; ++key)
    if (!KeyText(key).empty() && SameText(KeyText(key), t)) return mods | key;
  return 0;
}

// Removes the hotkey marks as they would vanish on screen: "&File" gives "File" and "A && B" gives
// "A & B". A single mark at the end is dropped.
String StripHotkey(const String& text) {
  String r;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        r += '&';
        ++i;
      }
      continue;
    }
    r += text[i];
  }
  return r;
}

// Returns the upper-case character after the first single '&', or 0 if there is none. "Save &&
// &Exit" skips the pair and gives 'E'.
char32_t GetHotkey(const String& text) {
  // Stops one byte early so that i + 1 is valid; a mark at the very end therefore names no hotkey.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    // Decodes a whole UTF-8 character, so letters outside ASCII work too. Searching by byte for
    // '&' is sound because UTF-8 does not use ASCII bytes inside longer characters.
    return UnicodeToUpper(Utf8CodePointAt(text, i + 1));
  }
  return 0;
}

// ===================================================================================================
// TMenuItem

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}
TMenuItem::~TMenuItem() { FreeAndNil(FActionLink); }

// Freeing a child runs this method for it, and it removes itself from its parent's list; that is
// what shortens FItems and ends the loop. The item then leaves its own parent, so no list keeps a
// dead pointer.
void TMenuItem::BeforeDestruction() {
  while (!FItems.empty()) FItems.back()->Free();
  if (FParent) FParent->Remove(this);
  inherited::BeforeDestruction();
}

// An item that is not in a menu has nobody to tell, so it can be set up freely before it is added.
void TMenuItem::Changed() {
  if (TMenu* m = GetParentMenu()) m->MenuChanged();
}

// Like the setters below, it ignores an unchanged value, which spares the menu a needless update.
void TMenuItem::SetCaption(const String& v) {
  if (FCaption == v) return;
  FCaption = v;
  Changed();
}
void TMenuItem::SetShortCut(TShortCut v) {
  if (FShortCut == v) return;
  FShortCut = v;
  Changed();
}
void TMenuItem::SetEnabled(bool v) {
  if (FEnabled == v) return;
  FEnabled = v;
  Changed();
}
void TMenuItem::SetVisible(bool v) {
  if (FVisible == v) return;
  FVisible = v;
  Changed();
}
void TMenuItem::SetDefault(bool v) {
  if (FDefault == v) return;
  FDefault = v;
  Changed();
}
void TMenuItem::SetImageIndex(int32_t v) {
  if (FImageIndex == v) return;
  FImageIndex = v;
  Changed();
}

// The other radio items have their flags cleared directly and not through this setter, so the
// whole switch reports a single change.
void TMenuItem::SetChecked(bool v) {
  if (FChecked == v) return;
  FChecked = v;
  // Checking a radio item unchecks the others of its group.
  if (v && FRadioItem && FParent)
    for (TMenuItem* i : FParent->FItems)
      if (i != this && i->FRadioItem && i->FGroupIndex == FGroupIndex) i->FChecked = false;
  Changed();
}

int32_t TMenuItem::MenuIndex() const { return FParent ? FParent->IndexOf(const_cast<TMenuItem*>(this)) : -1; }

// The index counts positions after the item has been taken out. With A, B, C, moving A to 2 first
// leaves B, C and then gives B, C, A. Values outside the range are clamped.
void TMenuItem::SetMenuIndex(int32_t v) {
  if (!FParent) return;
  TMenuItem* p = FParent;
  auto& l = p->FItems;
  l.erase(std::find(l.begin(), l.end(), this));
  v = std::clamp<int32_t>(v, 0, static_cast<int32_t>(l.size()));
  l.insert(l.begin() + v, this);
  Changed();
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

// The item must not have a parent yet, which keeps it in one list at a time. An index equal to
// Count appends.
void TMenuItem::Insert(int32_t index, TMenuItem* item) {
  if (item->FParent) throw EMenuError("Menu inserted twice");
  if (index < 0 || index > Count()) throw EMenuError("Menu index out of range");
  FItems.insert(FItems.begin() + index, item);
  item->FParent = this;
  Changed();
}

void TMenuItem::Delete(int32_t index) {
  if (index < 0 || index >= Count()) throw EMenuError("Menu index out of range");
  // Deleting detaches the item without freeing it. The parent pointer is cleared while the item
  // can still be reached by index.
  FItems[static_cast<size_t>(index)]->FParent = nullptr;
  FItems.erase(FItems.begin() + index);
  Changed();
}

void TMenuItem::Remove(TMenuItem* item) {
  int32_t i = IndexOf(item);
  if (i < 0) throw EMenuError("Sub-menu is not in menu");
  Delete(i);
}

// Unlike Delete, this destroys the items. Each one takes itself out of FItems as it goes.
void TMenuItem::Clear() {
  while (!FItems.empty()) FItems.back()->Free();
}

int32_t TMenuItem::IndexOf(TMenuItem* item) const {
  auto it = std::find(FItems.begin(), FItems.end(), item);
  return it == FItems.end() ? -1 : static_cast<int32_t>(it - FItems.begin());
}

// Looks at direct children only and returns the first match. Hotkey marks are removed on both
// sides, so "Open" finds "&Open".
TMenuItem* TMenuItem::Find(const String& caption) {
  String want = StripHotkey(caption);
  for (TMenuItem* i : FItems)
    if (AnsiCompareText(StripHotkey(i->FCaption), want) == 0) return i;
  return nullptr;
}

TMenu* TMenuItem::GetParentMenu() const {
  // Only the root item has FMenu set, so the search has to climb to the top; a detached tree ends
  // in null.
  const TMenuItem* i = this;
  while (i->FParent) i = i->FParent;
  return i->FMenu;
}

// Runs the item's own OnClick if it differs from the action's handler, otherwise the action, and
// without an action whatever OnClick holds. A disabled item does nothing.
void TMenuItem::Click() {
  if (!FEnabled) return;
  TBasicAction* action = Action();
  if (OnClick && action && OnClick != action->OnExecute()) {
    // The check mark changes before the handler runs, so the handler sees the new state. The path
    // through the action link does not apply FAutoCheck.
    if (FAutoCheck) SetChecked(!FChecked);
    OnClick(this);
  } else if (action) {
    FActionLink->Execute(this);
  } else {
    if (FAutoCheck) SetChecked(!FChecked);
    if (OnClick) OnClick(this);
  }
}

TBasicAction* TMenuItem::Action() const { return FActionLink ? FActionLink->Action() : nullptr; }

void TMenuItem::SetAction(TBasicAction* v) {
  if (!v) {
    FreeAndNil(FActionLink);
    return;
  }
  // The link is made once and then reused when another action is set; passing null removes it.
  if (!FActionLink) FActionLink = New<TMenuActionLink>(this);
  FActionLink->SetAction(v);
  static_cast<TMenuActionLink*>(FActionLink)->AssignFromAction();
  // Asks the action to announce its own destruction to this item.
  v->FreeNotification(this);
}

void TMenuItem::ActionFreed() {
  FreeAndNil(FActionLink);
}

void TMenuItem::GetChildren(TGetChildProc proc, TComponent* root) {
  // Passes on only the items owned by root, so an item created with another owner is left out.
  for (TMenuItem* i : FItems)
    if (i->Owner() == root) proc(i);
}

TComponent* TMenuItem::GetParentComponent() const {
  // Top-level items name the menu as their parent, because the root item between them is an
  // internal detail. SetParentComponent makes the same step in the other direction.
  if (FParent && FParent->FMenu) return FParent->FMenu;
  return FParent;
}

void TMenuItem::SetParentComponent(TComponent* value) {
  // Must come first, as Insert refuses an item that still has a parent. A null value, or one that
  // is neither menu nor item, leaves the item detached.
  if (FParent) FParent->Remove(this);
  if (auto* m = dynamic_cast<TMenu*>(value))
    m->Items()->Add(this);
  else if (auto* i = dynamic_cast<TMenuItem*>(value))
    i->Add(this);
}

// ===================================================================================================
// TMenu

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner) {
  // The root has no owner, so the menu has to free it itself in BeforeDestruction.
  FItems = New<TMenuItem>(nullptr);
  FItems->FMenu = this;
}

TMenu::~TMenu() = default;

void TMenu::BeforeDestruction() {
  // The items go without telling a menu that is going too.
  FItems->FMenu = nullptr;
  FItems->Free();
  // TMainMenu::BarItems tests this null and returns an empty list for a menu that is going away.
  FItems = nullptr;
  inherited::BeforeDestruction();
}

void TMenu::GetChildren(TGetChildProc proc, TComponent* root) { FItems->GetChildren(proc, root); }

// The menu does not own the list. It asks to be told when the list is destroyed, and Notification
// then clears the pointer.
void TMenu::SetImages(TCustomImageList* v) {
  FImages = v;
  if (v) v->FreeNotification(this);
  MenuChanged();
}

void TMenu::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation == opRemove && component == FImages) FImages = nullptr;
}

// Searches depth first. A hidden item hides its whole branch, while a disabled one is skipped
// itself but its sub-items are still searched.
static TMenuItem* FindShortCut(TMenuItem* item, TShortCut sc) {
  for (int32_t i = 0; i < item->Count(); ++i) {
    TMenuItem* c = item->Items(i);
    if (!c->Visible()) continue;
    if (c->ShortCut() == sc && c->Enabled()) return c;
    if (TMenuItem* r = FindShortCut(c, sc)) return r;
  }
  return nullptr;
}

// 0 is also the value of items without a shortcut, so searching for it would match the first of
// those.
TMenuItem* TMenu::FindItem(TShortCut sc) { return sc ? FindShortCut(FItems, sc) : nullptr; }

bool TMenu::IsShortCut(TMessage& m) {
  uint16_t key = static_cast<uint16_t>(m.WParam);
  TShiftState shift = KeyDataToShiftState(m.LParam);
  // A modifier pressed alone is not a shortcut; it counts through the shift state of the key that
  // follows.
  if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU) return false;
  TMenuItem* item = FindItem(ShortCut(key, shift));
  if (!item) return false;
  item->Click();
  return true;
}


// ===================================================================================================
// Menu windows and the menu loop

namespace {

// The menu font and its bold form (for default items), for one layout or one painting.
class TMenuFonts {
public:
  // The bold copy is made when a default item first needs it. Its handle belongs to this object,
  // so it must be deselected from a device context before the object goes.
  HFONT Get(bool bold) {
    TFont* base = Screen ? Screen->MenuFont() : nullptr;
    if (!base) return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    if (!bold) return base->Handle();
    if (!FBold) {
      FBold = std::make_unique<TFont>();
      FBold->Assign(base);
      FBold->SetStyle(TFontStyles{fsBold});
    }
    return FBold->Handle();
  }

private:
  std::unique_ptr<TFont> FBold;
};

// Measures with the font currently selected into dc, so the caller must select the item's font
// first.
int32_t TextWidth(HDC dc, const String& text) {
  SIZE sz{0, 0};
  if (!text.empty()) GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &sz);
  return sz.cx;
}

void Fill(HDC dc, const RECT& r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

void DrawCheck(HDC dc, const RECT& box, bool radio, COLORREF color) {
  // Both marks are drawn around the centre of the box, so they suit any row height.
  int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  if (radio) {
    HBRUSH b = CreateSolidBrush(color);
    HPEN p = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ ob = SelectObject(dc, b), op = SelectObject(dc, p);
    // Ellipse leaves out the right and bottom edges, so -3 and +4 give a dot 7 pixels wide around
    // the centre.
    Ellipse(dc, cx - 3, cy - 3, cx + 4, cy + 4);
    // The old brush and pen go back first, because GDI objects must not be deleted while selected.
    SelectObject(dc, ob);
    SelectObject(dc, op);
    DeleteObject(b);
    DeleteObject(p);
    return;
  }
  HPEN p = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ op = SelectObject(dc, p);
  // Three copies of the same line, each one pixel lower, make the tick three pixels thick.
  for (int d = 0; d < 3; ++d) {
    POINT pts[3] = {{cx - 4, cy - 1 + d}, {cx - 2, cy + 1 + d}, {cx + 3, cy - 4 + d}};
    Polyline(dc, pts, 3);
  }
  SelectObject(dc, op);
  DeleteObject(p);
}

void DrawArrow(HDC dc, int x, int cy, COLORREF color) {
  HPEN p = CreatePen(PS_SOLID, 1, color);
  HBRUSH b = CreateSolidBrush(color);
  HGDIOBJ op = SelectObject(dc, p), ob = SelectObject(dc, b);
  POINT pts[3] = {{x, cy - 4}, {x + 4, cy}, {x, cy + 4}};
  Polygon(dc, pts, 3);
  SelectObject(dc, op);
  SelectObject(dc, ob);
  DeleteObject(p);
  DeleteObject(b);
}

// Hidden items need no test here, as the lists this is used on come from VisibleItems.
bool Selectable(const TMenuItem* item) { return !item->IsLine() && item->Enabled(); }

// Highlights, rectangles and bar positions index this filtered list and not the parent's own
// items, so the two must not be mixed up once an item is hidden.
std::vector<TMenuItem*> VisibleItems(const TMenuItem* parent) {
  std::vector<TMenuItem*> r;
  for (int32_t i = 0; i < parent->Count(); ++i)
    if (parent->Items(i)->Visible()) r.push_back(parent->Items(i));
  return r;
}

// One open popup window: the visible sub-items of Parent laid out in a column.
struct TMenuLevel {
  TMenuItem* Parent = nullptr;
  TMenu* Menu = nullptr;
  // Taken when the window opens and matched one to one with Rects. An item hidden later stays in
  // the list until the level is closed.
  std::vector<TMenuItem*> Items;
  std::vector<RECT> Rects;  // client coordinates
  HWND Window = nullptr;
  // Index into Items, or -1 when nothing is highlighted.
  int32_t Highlight = -1;
  int32_t TextLeft = 24, ShortCutRight = 0;

  // Takes a screen point and returns an item's index, -1 inside the window but on no item, or -2
  // outside it. Mouse relies on the difference: -1 still stops the search at this level.
  int32_t ItemAt(POINT screen) const {
    RECT wr;
    GetWindowRect(Window, &wr);
    if (!PtInRect(&wr, screen)) return -2;
    POINT p = screen;
    ScreenToClient(Window, &p);
    for (size_t i = 0; i < Rects.size(); ++i)
      if (PtInRect(&Rects[i], p)) return static_cast<int32_t>(i);
    return -1;
  }
  void Paint(HDC dc) const;
};

// Draws the whole column each time from the current state of the items, so a change of highlight
// needs no more than an invalidated window.
void TMenuLevel::Paint(HDC dc) const {
  RECT cr;
  GetClientRect(Window, &cr);
  Fill(dc, cr, GetSysColor(COLOR_MENU));
  SetBkMode(dc, TRANSPARENT);
  TCustomImageList* images = Menu ? Menu->Images() : nullptr;
  TMenuFonts fonts;
  for (size_t i = 0; i < Items.size(); ++i) {
    TMenuItem* item = Items[i];
    RECT r = Rects[i];
    if (item->IsLine()) {
      // A separator is a dark line with a light one below it. For a row from 10 to 16, y is 12, so
      // the lines are drawn at 12 and 13.
      int y = (r.top + r.bottom) / 2 - 1;
      Fill(dc, RECT{r.left + 2, y, r.right - 2, y + 1}, GetSysColor(COLOR_BTNSHADOW));
      Fill(dc, RECT{r.left + 2, y + 1, r.right - 2, y + 2}, GetSysColor(COLOR_BTNHIGHLIGHT));
      continue;
    }
    bool hot = static_cast<int32_t>(i) == Highlight;
    if (hot) Fill(dc, r, GetSysColor(COLOR_HIGHLIGHT));
    COLORREF text = !item->Enabled() ? GetSysColor(COLOR_GRAYTEXT)
                    : hot            ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                     : GetSysColor(COLOR_MENUTEXT);
    // A column 20 pixels wide for the image or the mark; the text starts to its right, at
    // TextLeft.
    RECT box{r.left + 2, r.top, r.left + 22, r.bottom};
    bool drewImage = false;
    if (images && item->ImageIndex() >= 0 && item->ImageIndex() < images->Count()) {
      // Centres the image in the box: one 16 pixels wide starts 2 pixels in.
      int x = box.left + (20 - images->Width()) / 2, y = r.top + (r.bottom - r.top - images->Height()) / 2;
      if (item->Enabled())
        ImageList_Draw(images->Handle(), item->ImageIndex(), dc, x, y, ILD_TRANSPARENT);
      else
        images->Draw(dc, x, y, item->ImageIndex(), false);  // greyed like its text
      drewImage = true;
      // The image takes the place of the tick or dot, so a checked item gets a frame around it
      // instead.
      if (item->Checked()) {
        HBRUSH frame = CreateSolidBrush(text);
        FrameRect(dc, &box, frame);
        DeleteObject(frame);
      }
    }
    if (item->Checked() && !drewImage) DrawCheck(dc, box, item->RadioItem(), text);
    SetTextColor(dc, text);
    HGDIOBJ old = SelectObject(dc, fonts.Get(item->Default()));
    // The last 18 pixels stay free for the submenu arrow. The caption keeps its '&', which
    // DrawText turns into the underline.
    RECT tr{r.left + TextLeft, r.top, r.right - 18, r.bottom};
    ::DrawText(dc, item->Caption().c_str(), -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (item->ShortCut()) {
      String sc = ShortCutToText(item->ShortCut());
      RECT sr{r.left + TextLeft, r.top, ShortCutRight, r.bottom};
      ::DrawText(dc, sc.c_str(), -1, &sr, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // Must be done before fonts is destroyed, since the bold font belongs to it.
    SelectObject(dc, old);
    if (item->Count() > 0) DrawArrow(dc, r.right - 12, (r.top + r.bottom) / 2, text);
  }
}

LRESULT MenuWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    // The pointer is null before Open stores it and after CloseFrom clears it; the paint is then
    // just acknowledged.
    if (auto* level = reinterpret_cast<TMenuLevel*>(GetWindowLongPtr(hwnd, GWLP_USERDATA))) level->Paint(dc);
    EndPaint(hwnd, &ps);
    return 0;
  }
  // Claims the erasing is done, because Paint fills the whole client area; a separate erase would
  // flicker.
  if (msg == WM_ERASEBKGND) return 1;
  // A click on the menu must not take the activation away from the form that opened it.
  if (msg == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  return DefWindowProc(hwnd, msg, wp, lp);
}

const char* const kMenuClass = "TPopupMenuWindow";

void RegisterMenuClass() {
  WNDCLASS wc{};
  // The class is registered once; later calls find it and return.
  if (GetClassInfo(nullptr, kMenuClass, &wc)) return;
  wc = WNDCLASS{};
  wc.style = CS_SAVEBITS;
  wc.lpfnWndProc = MenuWndProc;
  wc.lpszClassName = kMenuClass;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  RegisterClass(&wc);
}

}  // namespace

// Tracks a menu: a popup menu's column, or a form's bar with the popup of its selected item, and the
// chain of submenus opened from there. Keys and the mouse are read in a loop of its own while the
// application idles as usual; the chosen item's Click runs once every menu window is gone.
class TMenuLoop {
public:
  TMenu* Menu = nullptr;
  TPopupMenu* Popup = nullptr;
  TMainMenu* Bar = nullptr;
  HWND Owner = nullptr;        // hears WM_INITMENUPOPUP
  HWND CaptureWnd = nullptr;   // holds the mouse while the loop runs
  // Outermost level first. The levels are held by pointer so that their addresses stay fixed while
  // the vector grows, as each window keeps the address of its level.
  std::vector<std::unique_ptr<TMenuLevel>> Levels;
  bool Done = false;
  // Only recorded while the loop runs; TrackBar or Popup clicks it afterwards.
  TMenuItem* Chosen = nullptr;
  int32_t BarIndex = -1;
  bool Dropped = false;  // the bar's selection shows its popup, and moving along the bar keeps it so
  std::vector<TMenuItem*> BarItems;

  // The loop being run, or null. TrackBar and Popup refuse to start a second one, and the
  // OpenLevel functions read their answers from it.
  static TMenuLoop* Current;

  ~TMenuLoop() { CloseAll(); }

  // Closes the given level and all deeper ones, innermost first.
  void CloseFrom(size_t level) {
    while (Levels.size() > level) {
      if (Levels.back()->Window) {
        // Cleared before the window is destroyed, so that a message sent on the way does not reach
        // a level about to be deleted.
        SetWindowLongPtr(Levels.back()->Window, GWLP_USERDATA, 0);
        DestroyWindow(Levels.back()->Window);
      }
      Levels.pop_back();
    }
  }
  void CloseAll() { CloseFrom(0); }

  // Lets the parent item prepare its sub-items (its OnClick, the owner's WM_INITMENUPOPUP), then shows
  // them in a column at x, y. Where it does not fit on the screen, the column ends at flipX instead of
  // starting there (left of it; right of it when aligned to the right of x), and ends at flipY instead
  // of starting at y (above it); a flip of -1 pushes the column back onto the screen instead.
  bool Open(TMenuItem* parent, int32_t x, int32_t y, int32_t flipX, int32_t flipY, TPopupAlignment alignment) {
    // The root stands for the menu itself and has no opening event; Popup has already called
    // OnPopup for it.
    if (parent != Menu->Items()) {
      if (parent->OnClick) parent->OnClick(parent);
      if (Owner)
        SendMessage(Owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(parent),
                    MAKELPARAM(static_cast<WORD>(std::max<int32_t>(parent->MenuIndex(), 0)), 0));
    }
    auto level = std::make_unique<TMenuLevel>();
    level->Parent = parent;
    level->Menu = Menu;
    // Collected after the handlers above have run, since they may add, hide or rename items.
    level->Items = VisibleItems(parent);
    // With nothing to show, no window is made and no level is added, so callers must not use
    // Levels.back() after false.
    if (level->Items.empty()) return false;
    HDC dc = GetDC(nullptr);
    int32_t captionW = 0, shortCutW = 0, y0 = 1;
    TCustomImageList* images = Menu->Images();
    int32_t rowH = TMenu::ItemHeight;
    TMenuFonts fonts;
    if (images) rowH = std::max<int32_t>(rowH, images->Height() + 4);
    for (TMenuItem* item : level->Items) {
      // Each caption is measured in the font it will be painted in, as bold text is wider.
      HGDIOBJ old = SelectObject(dc, fonts.Get(item->Default()));
      captionW = std::max(captionW, TextWidth(dc, StripHotkey(item->Caption())));
      if (item->ShortCut()) shortCutW = std::max(shortCutW, TextWidth(dc, ShortCutToText(item->ShortCut())));
      SelectObject(dc, old);
      int32_t h = item->IsLine() ? TMenu::LineHeight : rowH;
      // The right edge stays 0 until all the items are measured and the column's width is known.
      level->Rects.push_back(RECT{1, y0, 0, y0 + h});
      y0 += h;
    }
    ReleaseDC(nullptr, dc);
    // Image column, widest caption, gap and widest shortcut, then room for the arrow. A caption of
    // 80 and a shortcut of 40 give 24 + 80 + 64 + 22 = 190, a window 192 wide and shortcuts ending
    // at 173.
    int32_t w = level->TextLeft + captionW + (shortCutW ? 24 + shortCutW : 0) + 22;
    w = std::max<int32_t>(w, 100);
    for (RECT& r : level->Rects) r.right = w + 1;
    level->ShortCutRight = w + 1 - 18;
    int32_t width = w + 2, height = y0 + 1;
    if (alignment == paRight) x -= width;
    else if (alignment == paCenter) x -= width / 2;
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // Example: on a screen 1920 wide, a left-aligned column 192 wide at x 1900 does not fit. A
    // flipX of 1700 moves it to 1508, and a flipX of -1 to 1728.
    if (x + width > work.right) x = flipX >= 0 && alignment == paLeft ? flipX - width : work.right - width;
    else if (x < work.left && flipX >= 0 && alignment == paRight) x = flipX;
    if (y + height > work.bottom) y = flipY >= 0 ? flipY - height : work.bottom - height;
    // The left limit is applied last, so a column wider than the screen still shows its left side,
    // where the captions begin.
    x = std::max<int32_t>(std::min<int32_t>(x, work.right - width), work.left);
    y = std::max<int32_t>(y, work.top);
    RegisterMenuClass();
    level->Window = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kMenuClass, "", WS_POPUP | WS_BORDER, x, y, width,
                                   height, nullptr, nullptr, nullptr, nullptr);
    // The address remains valid after the move below, because moving the unique_ptr does not move
    // the level.
    SetWindowLongPtr(level->Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(level.get()));
    // Shown without being activated, so the form keeps the focus; the keys reach the menu because
    // Run takes them from the queue.
    ShowWindow(level->Window, SW_SHOWNOACTIVATE);
    Levels.push_back(std::move(level));
    return true;
  }

  void Highlight(TMenuLevel& l, int32_t i) {
    if (l.Highlight == i) return;
    l.Highlight = i;
    InvalidateRect(l.Window, nullptr, TRUE);
  }
  void HighlightFirst(TMenuLevel& l) {
    for (size_t i = 0; i < l.Items.size(); ++i)
      if (Selectable(l.Items[i])) {
        Highlight(l, static_cast<int32_t>(i));
        return;
      }
  }
  // Steps to the next selectable item and wraps: of 3 items, down from 2 gives (2 + 1 + 3) % 3 =
  // 0. Without a highlight it starts at the first or last item. At most n steps are tried, so a
  // column with nothing selectable does not loop forever.
  void Move(TMenuLevel& l, int32_t dir) {
    int32_t n = static_cast<int32_t>(l.Items.size());
    int32_t i = l.Highlight;
    for (int32_t step = 0; step < n; ++step) {
      i = i < 0 ? (dir > 0 ? 0 : n - 1) : (i + dir + n) % n;
      if (Selectable(l.Items[static_cast<size_t>(i)])) {
        Highlight(l, i);
        return;
      }
    }
  }
  // Opens the submenu of level's highlighted item, when it has one.
  bool OpenSub(size_t levelIndex, bool byKeyboard) {
    TMenuLevel& l = *Levels[levelIndex];
    if (l.Highlight < 0) return false;
    TMenuItem* item = l.Items[static_cast<size_t>(l.Highlight)];
    if (!Selectable(item) || item->Count() == 0) return false;
    // The submenu is already open. Opening it again on each mouse move would flicker and run the
    // parent's OnClick every time.
    if (Levels.size() > levelIndex + 1 && Levels[levelIndex + 1]->Parent == item) return true;
    CloseFrom(levelIndex + 1);
    RECT wr;
    GetWindowRect(l.Window, &wr);
    const RECT& ir = l.Rects[static_cast<size_t>(l.Highlight)];
    // The submenu overlaps its parent by 3 pixels. The flip position is the parent's left edge
    // plus 3, which keeps the same overlap on the other side.
    if (!Open(item, wr.right - 3, wr.top + ir.top - 2, wr.left + 3, -1, paLeft)) return false;
    if (byKeyboard) HighlightFirst(*Levels.back());
    return true;
  }
  // Ends the loop with this item as the result; the click itself comes later. Separators and
  // disabled items are ignored, and the menu stays open.
  void Choose(TMenuItem* item) {
    if (!Selectable(item)) return;
    Chosen = item;
    Done = true;
  }

  // ---- the bar ----
  void RedrawBar() {
    if (!Bar) return;
    // PaintBar reads its highlight from the menu and not from the loop, so the index is copied
    // over before the repaint.
    Bar->FBarHighlight = BarIndex;
    if (TCustomForm* f = Bar->WindowForm(); f && f->HandleAllocated()) f->PaintMenuBar();
  }
  RECT BarScreenRect() const {
    TCustomForm* f = Bar->WindowForm();
    RECT r = f->MenuBarRect();
    RECT wr;
    GetWindowRect(f->Handle(), &wr);
    // The bar's rectangle is relative to the window's outer corner, because the bar lies outside
    // the client area.
    OffsetRect(&r, wr.left, wr.top);
    return r;
  }
  // Selects bar item i; drop shows its popup (or, for an item without sub-items, choose chooses it).
  void SelectBar(int32_t i, bool drop, bool choose, bool byKeyboard) {
    // Old popups go first and the bar is redrawn next, so the new selection already shows while
    // the item's handlers run in Open.
    CloseAll();
    BarIndex = i;
    Dropped = drop;
    RedrawBar();
    if (i < 0 || !drop) return;
    TMenuItem* item = BarItems[static_cast<size_t>(i)];
    if (item->Count() == 0) {
      // Moving along the bar passes false for choose, so an item without sub-items is selected but
      // not run.
      if (choose) Choose(item);
      return;
    }
    if (!item->Enabled()) return;
    RECT br = BarScreenRect();
    RECT ir = Bar->BarItemRects()[static_cast<size_t>(i)];
    if (Open(item, br.left + ir.left, br.top + ir.bottom, -1, -1, paLeft) && byKeyboard) HighlightFirst(*Levels.back());
  }
  void MoveBar(int32_t dir) {
    int32_t n = static_cast<int32_t>(BarItems.size());
    if (n == 0) return;
    // Wraps at both ends: with 4 items, left from 0 gives (0 - 1 + 4) % 4 = 3. The current Dropped
    // state is handed on, so an open bar stays open.
    int32_t i = BarIndex < 0 ? 0 : (BarIndex + dir + n) % n;
    SelectBar(i, Dropped, false, true);
  }
  int32_t BarItemAtScreen(POINT p) const {
    // -2 means off the bar altogether, while BarItemAt gives -1 for the empty part of it. A press
    // ends the menu in the first case only.
    if (!Bar) return -2;
    RECT br = BarScreenRect();
    if (!PtInRect(&br, p)) return -2;
    return Bar->BarItemAt(POINT{p.x - br.left, p.y - br.top});
  }

  // ---- input ----
  void Key(const MSG& msg) {
    // Keys go to the deepest open popup, or to the bar when none is open.
    TMenuLevel* d = Levels.empty() ? nullptr : Levels.back().get();
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
      switch (msg.wParam) {
        case VK_DOWN:
        case VK_UP:
          if (d) Move(*d, msg.wParam == VK_DOWN ? 1 : -1);
          else if (Bar && BarIndex >= 0) SelectBar(BarIndex, true, false, true);
          break;
        case VK_RIGHT:
          // Right first tries to open a submenu; if the item has none, it moves to the next bar
          // item.
          if (d && OpenSub(Levels.size() - 1, true)) break;
          if (Bar) MoveBar(1);
          break;
        case VK_LEFT:
          // Left closes a submenu first. At the outermost level it moves along the bar, and in a
          // popup menu it ends the tracking.
          if (Levels.size() > 1) CloseFrom(Levels.size() - 1);
          else if (Bar) MoveBar(-1);
          else Done = true;
          break;
        case VK_RETURN:
        case VK_SPACE:
          if (d) {
            // An item whose submenu opens is not chosen; Choose is for the case where OpenSub
            // reports that there is none.
            if (d->Highlight >= 0 && !OpenSub(Levels.size() - 1, true)) Choose(d->Items[static_cast<size_t>(d->Highlight)]);
          } else if (Bar && BarIndex >= 0) {
            SelectBar(BarIndex, true, true, true);
          }
          break;
        case VK_ESCAPE:
          // Escape goes back one step at a time: a submenu, then the bar's popup with the bar item
          // still selected, then the whole menu.
          if (Levels.size() > 1) {
            CloseFrom(Levels.size() - 1);
          } else if (Bar && Dropped) {
            CloseAll();
            Dropped = false;
          } else {
            Done = true;
          }
          break;
        case VK_MENU:
        case VK_F10: Done = true; break;
        // Produces the character message that comes back through Run as WM_CHAR, where hotkeys are
        // matched.
        default: TranslateMessage(&msg); break;
      }
    } else if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) {
      // GetHotkey returns upper case, so the typed character is raised too and the match ignores
      // case.
      char32_t key = UnicodeToUpper(static_cast<char32_t>(msg.wParam));
      if (d) {
        // The first selectable item with this hotkey wins; it opens its submenu or is chosen at
        // once.
        for (size_t i = 0; i < d->Items.size(); ++i)
          if (Selectable(d->Items[i]) && GetHotkey(d->Items[i]->Caption()) == key) {
            Highlight(*d, static_cast<int32_t>(i));
            if (!OpenSub(Levels.size() - 1, true)) Choose(d->Items[i]);
            return;
          }
      } else if (Bar) {
        int32_t i = Bar->FindBarHotkey(key);
        if (i >= 0) SelectBar(i, true, true, true);
      }
    }
  }

  void Mouse(const MSG& msg) {
    POINT p = msg.pt;
    // The deepest level under the mouse.
    int32_t levelIndex = -1, item = -2;
    // Innermost level first, because a submenu overlaps its parent and must win there. The
    // decrement inside the condition lets the unsigned index reach 0 without wrapping.
    for (size_t l = Levels.size(); l-- > 0;) {
      item = Levels[l]->ItemAt(p);
      if (item != -2) {
        levelIndex = static_cast<int32_t>(l);
        break;
      }
    }
    int32_t barItem = levelIndex < 0 ? BarItemAtScreen(p) : -2;
    switch (msg.message) {
      case WM_MOUSEMOVE:
        if (levelIndex >= 0 && item >= 0) {
          TMenuLevel& l = *Levels[static_cast<size_t>(levelIndex)];
          // Moving to another item closes the submenus of the old one, even when the new item
          // cannot be highlighted.
          if (l.Highlight != item) CloseFrom(static_cast<size_t>(levelIndex) + 1);
          if (Selectable(l.Items[static_cast<size_t>(item)])) {
            Highlight(l, item);
            OpenSub(static_cast<size_t>(levelIndex), false);
          }
        } else if (barItem >= 0 && barItem != BarIndex && Dropped) {
          // Choose is false, so passing over a bar item without sub-items does not run it.
          SelectBar(barItem, true, false, false);
        }
        break;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
        // A press on a popup does nothing yet; the release chooses, so one can press, drag and let
        // go on an item.
        if (levelIndex >= 0) break;
        if (barItem >= 0) {
          // Pressing the bar item whose popup is open closes the menu.
          if (barItem == BarIndex && Dropped) Done = true;
          else SelectBar(barItem, true, true, false);
        } else if (barItem == -2) {
          Done = true;
        }
        break;
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
        // A release off the items is ignored, so the one that follows the opening click does not
        // close the menu.
        if (levelIndex >= 0 && item >= 0) {
          TMenuLevel& l = *Levels[static_cast<size_t>(levelIndex)];
          TMenuItem* it = l.Items[static_cast<size_t>(item)];
          if (!Selectable(it)) break;
          Highlight(l, item);
          if (!OpenSub(static_cast<size_t>(levelIndex), false)) Choose(it);
        }
        break;
      default: break;
    }
  }

  void Run() {
    // With the capture, presses outside the menu windows also come here and can end the menu.
    SetCapture(CaptureWnd);
    TMenuLoop* outer = Current;
    Current = this;
    try {
      while (!Done) {
        MSG msg;
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
          // An empty queue gives the application its idle time, so its background work goes on
          // while a menu is open.
          if (Application) Application->Idle(msg);
          else WaitMessage();
          if (Application && Application->Terminated()) Done = true;
          continue;
        }
        if (msg.message == WM_QUIT) {
          // The quit message was taken from the queue here, so it is posted again for the
          // application's own loop.
          PostQuitMessage(static_cast<int>(msg.wParam));
          break;
        }
        if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
          Key(msg);
          continue;
        }
        if ((msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
            (msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCMBUTTONDBLCLK)) {
          MSG m = msg;
          // Shifts the message from the non-client range to the matching client one:
          // WM_NCLBUTTONDOWN 0xA1 + 0x160 = 0x201, WM_LBUTTONDOWN. Mouse goes by msg.pt, which is
          // in screen coordinates for both kinds.
          if (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK) m.message += WM_MOUSEMOVE - WM_NCMOUSEMOVE;
          Mouse(m);
          continue;
        }
        DispatchMessage(&msg);
        // If handling a message moved the capture elsewhere, for example to a new window, the menu
        // gives way and ends.
        if (GetCapture() != CaptureWnd) Done = true;
      }
    } catch (...) {
      Finish(outer);
      throw;
    }
    Finish(outer);
  }
  // Runs after normal and failed tracking alike. Current is restored first, the capture is
  // released only if it is still ours, and the redraw with index -1 removes the highlight from the
  // bar.
  void Finish(TMenuLoop* outer) {
    Current = outer;
    CloseAll();
    if (GetCapture() == CaptureWnd) ReleaseCapture();
    BarIndex = -1;
    RedrawBar();
  }
};

TMenuLoop* TMenuLoop::Current = nullptr;

// This and the three functions below describe the menu being tracked. With no loop, or a level out
// of range, they answer 0, null or -1.
int32_t TMenu::OpenLevelCount() { return TMenuLoop::Current ? static_cast<int32_t>(TMenuLoop::Current->Levels.size()) : 0; }
HWND TMenu::OpenLevelWindow(int32_t level) {
  return level >= 0 && level < OpenLevelCount() ? TMenuLoop::Current->Levels[static_cast<size_t>(level)]->Window : nullptr;
}
TMenuItem* TMenu::OpenLevelItem(int32_t level) {
  return level >= 0 && level < OpenLevelCount() ? TMenuLoop::Current->Levels[static_cast<size_t>(level)]->Parent : nullptr;
}
int32_t TMenu::OpenLevelHighlight(int32_t level) {
  return level >= 0 && level < OpenLevelCount() ? TMenuLoop::Current->Levels[static_cast<size_t>(level)]->Highlight : -1;
}

// ===================================================================================================
// TMainMenu

void TMainMenu::MenuChanged() {
  // While the menu is being destroyed the form is not asked to lay out a bar whose items are
  // going.
  if (ComponentState().Contains(csDestroying)) return;
  if (FWindowForm) FWindowForm->MenuBarChanged();
}

std::vector<TMenuItem*> TMainMenu::BarItems() const { return FItems ? VisibleItems(FItems) : std::vector<TMenuItem*>{}; }

// Rectangles lie side by side from x = 0, relative to the bar's corner, in the order of BarItems.
// Each is the caption's width without its mark, plus 14 pixels of padding.
std::vector<RECT> TMainMenu::BarItemRects() const {
  std::vector<RECT> r;
  HDC dc = GetDC(nullptr);
  TMenuFonts fonts;
  HGDIOBJ old = SelectObject(dc, fonts.Get(false));
  int32_t x = 0;
  for (TMenuItem* item : BarItems()) {
    int32_t w = TextWidth(dc, StripHotkey(item->Caption())) + 14;
    r.push_back(RECT{x, 0, x + w, BarHeight()});
    x += w;
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return r;
}

int32_t TMainMenu::BarItemAt(POINT p) const {
  std::vector<RECT> rects = BarItemRects();
  for (size_t i = 0; i < rects.size(); ++i)
    if (PtInRect(&rects[i], p)) return static_cast<int32_t>(i);
  return -1;
}

// Disabled items are passed over, so a later enabled one with the same hotkey can still be found.
int32_t TMainMenu::FindBarHotkey(char32_t key) const {
  std::vector<TMenuItem*> items = BarItems();
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i]->Enabled() && GetHotkey(items[i]->Caption()) == key) return static_cast<int32_t>(i);
  return -1;
}

void TMainMenu::PaintBar(HDC dc, const RECT& bar) const {
  Fill(dc, bar, GetSysColor(COLOR_MENU));
  SetBkMode(dc, TRANSPARENT);
  TMenuFonts fonts;
  HGDIOBJ old = SelectObject(dc, fonts.Get(false));
  std::vector<TMenuItem*> items = BarItems();
  std::vector<RECT> rects = BarItemRects();
  for (size_t i = 0; i < items.size(); ++i) {
    RECT r = rects[i];
    OffsetRect(&r, bar.left, bar.top);
    // Items lie from left to right, so once one starts beyond the bar's edge the rest do too. One
    // that starts inside is cut at the edge.
    if (r.left >= bar.right) break;
    r.right = std::min(r.right, bar.right);
    bool hot = static_cast<int32_t>(i) == FBarHighlight;
    if (hot) Fill(dc, r, GetSysColor(COLOR_HIGHLIGHT));
    SetTextColor(dc, !items[i]->Enabled() ? GetSysColor(COLOR_GRAYTEXT)
                     : hot                ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                          : GetSysColor(COLOR_MENUTEXT));
    ::DrawText(dc, items[i]->Caption().c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  SelectObject(dc, old);
}

void TMainMenu::TrackBar(int32_t index, bool dropDown, bool byKeyboard) {
  // Only one menu is tracked at a time, so a handler called during tracking cannot start a second
  // loop here.
  if (!FWindowForm || !FWindowForm->HandleAllocated() || TMenuLoop::Current) return;
  TMenuLoop loop;
  loop.Menu = this;
  loop.Bar = this;
  loop.Owner = FWindowForm->Handle();
  loop.CaptureWnd = FWindowForm->Handle();
  // A snapshot for the whole loop: bar indexes refer to it even if an item handler changes the
  // visible items.
  loop.BarItems = BarItems();
  if (loop.BarItems.empty()) return;
  index = std::clamp<int32_t>(index, 0, static_cast<int32_t>(loop.BarItems.size()) - 1);
  SendMessage(loop.Owner, WM_INITMENU, 0, 0);
  loop.SelectBar(index, dropDown, true, byKeyboard);
  // SelectBar may already have chosen an item without sub-items, and then there is nothing to
  // track. Current was found null above, so null is what Finish restores.
  if (!loop.Done) loop.Run();
  else loop.Finish(nullptr);
  // Current has been restored and the windows are closed, so the handler may open menus of its
  // own.
  if (loop.Chosen) loop.Chosen->Click();
}

// ===================================================================================================
// TPopupMenu

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

namespace {
// The popup menu being tracked, or null; PopupWindow and HighlightedIndex answer for that menu
// alone.
TPopupMenu* gActivePopup = nullptr;
}

TPopupMenu* TPopupMenu::ActivePopup() { return gActivePopup; }

HWND TPopupMenu::PopupWindow() const { return gActivePopup == this ? OpenLevelWindow(0) : nullptr; }
int32_t TPopupMenu::HighlightedIndex() const { return gActivePopup == this ? OpenLevelHighlight(0) : -1; }

void TPopupMenu::Popup(int32_t x, int32_t y) {
  FPopupPoint = POINT{x, y};
  // Runs before the items are read, so the handler can still add, hide or rename them. It also
  // runs when the next line then gives up because another menu is open.
  if (OnPopup) OnPopup(this);
  if (TMenuLoop::Current) return;
  TMenuLoop loop;
  loop.Menu = this;
  loop.Popup = this;
  // Without a parent form that has a window, Owner stays null and no WM_INITMENUPOPUP is sent.
  if (auto* c = dynamic_cast<TControl*>(FPopupComponent))
    if (TCustomForm* f = GetParentForm(c); f && f->HandleAllocated()) loop.Owner = f->Handle();
  // Near the screen's right or bottom edge the menu opens to the left of or above the point, never under
  // the pointer that opened it.
  if (!loop.Open(Items(), x, y, x, y, FAlignment)) return;
  // The first popup window holds the mouse, as there is no bar here; Open has just succeeded, so
  // front() exists.
  loop.CaptureWnd = loop.Levels.front()->Window;
  // Saved and put back on both ways out, so an exception does not leave this menu marked as
  // active.
  TPopupMenu* outer = gActivePopup;
  gActivePopup = this;
  try {
    loop.Run();
  } catch (...) {
    gActivePopup = outer;
    throw;
  }
  gActivePopup = outer;
  if (loop.Chosen) loop.Chosen->Click();
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(EMenuError)
RTL_DEFINE_CLASS(TMenuItem)
RTL_DEFINE_CLASS(TMenu)
RTL_DEFINE_CLASS(TMainMenu)
RTL_DEFINE_CLASS(TPopupMenu)

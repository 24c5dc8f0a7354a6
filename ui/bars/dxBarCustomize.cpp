// Customizing mode of a manager and the customizing drag of items: while the customizing form is open (or
// at design time) bar windows show every link, a press on an item selects it, and dragging it moves or
// copies its link to another place, another bar or off the bar. The drag runs its own message loop under
// the owner form's capture and shows where a drop lands with an inverted insertion mark.

#include <vector>

#include "forms/Forms.h"
#include "rtl/ScopeExit.h"
#include "ui/bars/dxBar.h"
#include "ui/bars/dxBarCommon.h"
#include "ui/bars/detail/dxBarState.h"

namespace {

constexpr TCursor kCursorDrag = 1041;
constexpr TCursor kCursorDragCopy = 1042;
constexpr TCursor kCursorNoDrop = 1043;
// How far a link must be dragged along its bar on its own place before the drop changes its group mark.
constexpr int32_t kGroupMoveThreshold = 3;

std::vector<TCustomdxBarControl*> WindowsOfManager(TdxBarManager* AManager) {
  std::vector<TCustomdxBarControl*> result;
  for (int32_t i = 0; i < BarControlCount(); ++i)
    if (TCustomdxBarControl* c = BarControls(i); c && c->BarManager() == AManager) result.push_back(c);
  return result;
}

bool CustomizeCtrlDown() { return GetKeyState(VK_CONTROL) < 0; }

// The bar window under a screen point (the window itself or one of its child windows), or nullptr.
TCustomdxBarControl* BarWindowAt(POINT AScreen) {
  for (HWND w = FindDeepestWindowAtPoint(AScreen); w; w = GetParent(w))
    if (auto* bar = dynamic_cast<TCustomdxBarControl*>(FindControl(w))) return bar;
  return nullptr;
}

// Whether dropping here changes the position of the dragged link (ABeyond and ANearer are the placement
// flags of the target window's hit test).
bool DropMovesLink(TdxBarItemLink* ADragged, TdxBarItemControl* AControl, bool ABeyond, bool ANearer, bool ACopy) {
  if (!AControl) return false;
  if (!ADragged || ACopy) return true;
  TdxBarItemLink* target = AControl->Link();
  if (target == ADragged) return ABeyond && ANearer;
  TdxBarItemLinks* links = ADragged->GetLinks();
  if (target && links && target->GetLinks() == links) {
    const int32_t t = links->IndexOfVisible(target), d = links->IndexOfVisible(ADragged);
    if (t >= 0 && d >= 0) {
      if (t == d - 1 && !ADragged->BeginGroup() && !ABeyond && !ANearer) return false;
      if (t == d + 1 && ((ABeyond && ANearer) || (ANearer && !target->BeginGroup()))) return false;
    }
  }
  return true;
}

// The control a mark at the start or end edge is drawn on, as the flags say; AEnd tells which edge.
TdxBarItemControl* MarkedControl(TdxBarItemControl* AControl, bool ABeyond, bool ANearer, bool& AEnd) {
  TdxBarItemLink* link = AControl->Link();
  TdxBarItemLinks* links = link ? link->GetLinks() : nullptr;
  const int32_t index = links ? links->IndexOfVisible(link) : -1;
  auto shown = [&](int32_t i) -> TdxBarItemControl* {
    return links && i >= 0 && i < links->VisibleItemCount() ? links->VisibleItems(i)->Control() : nullptr;
  };
  if (ABeyond && ANearer) {
    AEnd = true;
    TdxBarItemControl* previous = shown(index - 1);
    if (previous) return previous;
    AEnd = false;
    return AControl;
  }
  if (ABeyond || ANearer) {
    AEnd = false;
    return AControl;
  }
  TdxBarItemControl* next = shown(index + 1);
  if (!next || AControl->EndsRow || next->Link()->GetBeginGroup()) {
    AEnd = true;
    return AControl;
  }
  AEnd = false;
  return next;
}

}  // namespace

void SetBarCustomizingHooks(const TdxBarCustomizingHooks& AHooks) { dxbar_detail::BarState().CustomizingHooks = AHooks; }
void SetBarMDIHooks(const TdxBarMDIHooks& AHooks) { dxbar_detail::BarState().MDIHooks = AHooks; }

const TdxBarCustomizingHooks& BarCustomizingHooks() {
  static const TdxBarCustomizingHooks none{};
  dxbar_detail::TBarUnitState* s = dxbar_detail::BarStateOrNull();
  return s ? s->CustomizingHooks : none;
}

TCustomForm* GetBarCustomizingForm() {
  dxbar_detail::TBarUnitState* s = dxbar_detail::BarStateOrNull();
  return s && s->CustomizingHooks.CustomizingForm ? s->CustomizingHooks.CustomizingForm() : nullptr;
}

HWND GetSubMenuEditorWindow() {
  dxbar_detail::TBarUnitState* s = dxbar_detail::BarStateOrNull();
  return s && s->CustomizingHooks.SubMenuEditorWindow ? s->CustomizingHooks.SubMenuEditorWindow() : nullptr;
}

void ShowBarToolbarsPopupAt(TdxBarManager* AManager, POINT AScreenPoint) {
  dxbar_detail::TBarUnitState* s = dxbar_detail::BarStateOrNull();
  if (s && s->CustomizingHooks.ShowToolbarsPopupAt) s->CustomizingHooks.ShowToolbarsPopupAt(AManager, AScreenPoint);
}

void ShowBarCustomizingPopupAt(TdxBarManager* AManager, TdxBarItemLink* ALink, TdxBarItemLinks* ALinks,
                               POINT AScreenPoint) {
  dxbar_detail::TBarUnitState* s = dxbar_detail::BarStateOrNull();
  if (s && s->CustomizingHooks.ShowCustomizingPopupAt)
    s->CustomizingHooks.ShowCustomizingPopupAt(AManager, ALink, ALinks, AScreenPoint);
}

void DrawInsertMark(TdxBarItemControl* AControl, bool ABeyondItem, bool AVertical, bool ANearerStart) {
  if (!AControl || !AControl->Parent() || !AControl->Parent()->HandleAllocated()) return;
  bool atEnd = false;
  TdxBarItemControl* control = MarkedControl(AControl, ABeyondItem, ANearerStart, atEnd);
  TCustomdxBarControl* window = control->Parent();
  if (!window || !window->HandleAllocated()) return;
  const RECT r = window->GetItemRect(control);
  HDC dc = GetDC(window->Handle());
  const int oldMode = SetROP2(dc, R2_NOT);
  auto line = [dc](int x1, int y1, int x2, int y2) {
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
  };
  if (AVertical) {
    const int y = atEnd ? r.bottom - 6 : r.top;
    line(r.left, y, r.left, y + 6);
    line(r.left + 1, y + 1, r.left + 1, y + 5);
    line(r.left + 2, y + 2, r.right - 2, y + 2);
    line(r.left + 2, y + 3, r.right - 2, y + 3);
    line(r.right - 2, y + 1, r.right - 2, y + 5);
    line(r.right - 1, y, r.right - 1, y + 6);
  } else {
    const int x = atEnd ? r.right - 6 : r.left;
    line(x, r.top, x + 6, r.top);
    line(x + 1, r.top + 1, x + 5, r.top + 1);
    line(x + 2, r.top + 2, x + 2, r.bottom - 2);
    line(x + 3, r.top + 2, x + 3, r.bottom - 2);
    line(x + 1, r.bottom - 2, x + 5, r.bottom - 2);
    line(x, r.bottom - 1, x + 6, r.bottom - 1);
  }
  (void)oldMode;
  SetROP2(dc, R2_COPYPEN);
  ReleaseDC(window->Handle(), dc);
}

void TdxBarManager::SetCustomizing(bool Value) {
  if (Value == FIsCustomizing || (Value && GetBarCustomizingForm())) return;
  if (TCustomdxBarControl* active = GetActiveBarControl()) active->CloseAll();
  for (TCustomdxBarControl* c : WindowsOfManager(this))
    if (IsBarControlAlive(c)) c->CloseAll();
  SetSelectedControl(nullptr);
  FIsCustomizing = Value;
  // Customizing shows links that are hidden otherwise (rarely used ones, those of hidden items).
  for (int32_t i = 0; i < FBars->Count(); ++i) FBars->Items(i)->ItemLinks()->RebuildLists();
  for (TdxBarItem* item : FItems)
    if (TdxBarItemLinks* links = item->SubItemLinks()) links->RebuildLists();
  for (TdxBarPopupMenu* menu : FPopupMenus)
    if (menu->ItemLinks()) menu->ItemLinks()->RebuildLists();
  if (dxbar_detail::TBarUnitState* s = dxbar_detail::BarStateOrNull();
      s && s->CustomizingHooks.ShowCustomizingForm)
    s->CustomizingHooks.ShowCustomizingForm(this, Value);
  for (TCustomdxBarControl* c : WindowsOfManager(this))
    if (IsBarControlAlive(c) && c->HandleAllocated()) c->Rebuild();
}

namespace {

// The state of one customizing drag.
struct TItemDragLoop {
  TdxBarManager* Manager = nullptr;
  TdxBarItem* Item = nullptr;
  TdxBarItemLink* Link = nullptr;
  TCustomdxBarControl* Target = nullptr;
  TdxBarItemControl* Control = nullptr;
  bool Beyond = false, Vertical = false, Nearer = false;
  bool Moved = false, Dropped = false, Copy = false;
  // At design time a command dragged from the customizing form's list may be dropped on a category of its
  // list instead: the category's index (-1: none under the pointer).
  bool CategoryDrop = false;
  int32_t Category = -1;
  // The mark now on the screen and the arguments it was drawn with.
  bool MarkShown = false;
  TdxBarItemControl* MarkControl = nullptr;
  bool MarkBeyond = false, MarkVertical = false, MarkNearer = false;

  // The sub-menu editor opens its menu when an item is dragged over it, as it does when it is activated.
  static void NoteSubMenuEditor(POINT AScreen) {
    HWND editor = GetSubMenuEditorWindow();
    if (!editor) return;
    HWND under = FindDeepestWindowAtPoint(AScreen);
    if (under && (under == editor || IsChild(editor, under))) SendMessage(editor, CM_ACTIVATE, 0, 0);
  }

  void EraseMark() {
    if (!MarkShown) return;
    MarkShown = false;
    if (MarkControl && MarkControl->Parent() && IsBarControlAlive(MarkControl->Parent()))
      DrawInsertMark(MarkControl, MarkBeyond, MarkVertical, MarkNearer);
  }

  // Over the category list of the customizing form (design time, a command from its list): the line under
  // the pointer is chosen and nothing else happens for this move.
  bool MoveOverCategories(POINT AScreen) {
    const TdxBarCustomizingHooks& hooks = BarCustomizingHooks();
    if (Link || !Manager->IsDesigning() || !hooks.CategoryDragOver || !GetBarCustomizingForm()) return false;
    bool overList = false;
    const int32_t category = hooks.CategoryDragOver(AScreen, Item, overList);
    CategoryDrop = overList && category >= 0;
    Category = CategoryDrop ? category : -1;
    if (!overList) return false;
    EraseMark();
    Target = nullptr;
    Control = nullptr;
    Screen->SetCursor(CategoryDrop ? kCursorDrag : kCursorNoDrop);
    return true;
  }

  void Move(POINT AScreen, bool ACtrlChanged) {
    Moved = true;
    if (MoveOverCategories(AScreen)) return;
    NoteSubMenuEditor(AScreen);
    const bool copy = CustomizeCtrlDown();
    TCustomdxBarControl* target = BarWindowAt(AScreen);
    if (target && target->BarManager() != Manager) target = nullptr;
    if (target && !target->IsCustomizing()) target = nullptr;
    if (target && !Manager->IsDesigning() && !target->AllowsItemCustomizing()) target = nullptr;
    bool beyond = false, vertical = false, nearer = false;
    TdxBarItemControl* control = nullptr;
    POINT client{};
    if (target) {
      client = target->ScreenToClient(AScreen);
      control = target->GetItemControlAtPos(client, beyond, vertical, nearer);
    }
    const bool empty = !target || !target->ItemLinks() || target->ItemLinks()->VisibleItemCount() == 0;
    TCursor cursor = kCursorDrag;
    if (!target || (!control && !empty))
      cursor = kCursorNoDrop;
    else if (copy || !Link)
      cursor = kCursorDragCopy;
    Screen->SetCursor(cursor);
    const bool changed = control != Control || beyond != Beyond || nearer != Nearer || vertical != Vertical ||
                         copy != Copy || ACtrlChanged || target != Target;
    Target = target;
    Control = control;
    Beyond = beyond;
    Vertical = vertical;
    Nearer = nearer;
    Copy = copy;
    if (changed) {
      EraseMark();
      if (control && target->SelectedControl() != control) {
        target->SelectControlAndOpen(control);
        if (!IsBarControlAlive(target)) {
          Target = nullptr;
          Control = nullptr;
          return;
        }
      }
      if (control && DropMovesLink(Link, control, beyond, nearer, copy)) {
        DrawInsertMark(control, beyond, vertical, nearer);
        MarkShown = true;
        MarkControl = control;
        MarkBeyond = beyond;
        MarkVertical = vertical;
        MarkNearer = nearer;
      }
    }
    if (target && target->IsMenuLike() && target->HandleAllocated())
      SendMessage(target->Handle(), WM_MOUSEMOVE, 0,
                  MAKELPARAM(static_cast<WORD>(client.x), static_cast<WORD>(client.y)));
    if (Target && !IsBarControlAlive(Target)) {
      Target = nullptr;
      Control = nullptr;
    }
  }
};

}  // namespace

void TdxBarManager::DragItem(TdxBarItem* AItem, TdxBarItemLink* ALink) {
  if (!AItem || FItemDragging) return;
  FDraggingItem = AItem;
  FDraggingItemLink = ALink;
  FItemDragging = true;
  POINT cursor{};
  GetCursorPos(&cursor);
  FDragGrabOffset = POINT{0, 0};
  if (TCustomdxBarControl* window = ALink ? ALink->GetBarControl() : nullptr; window && window->HandleAllocated()) {
    // The point held is where the press was (the drag starts only once the pointer left the drag rectangle).
    const POINT p = window->HasItemDragStart() ? window->ItemDragStart() : window->ScreenToClient(cursor);
    const RECT r = ALink->ItemRect();
    FDragGrabOffset = POINT{p.x - r.left, p.y - r.top};
  }
  const TCursor savedCursor = Screen->Cursor();
  TItemDragLoop loop;
  loop.Manager = this;
  loop.Item = AItem;
  loop.Link = ALink;
  loop.Copy = CustomizeCtrlDown();
  TWinControl* owner = GetDragOwnerWindow();
  {
    ScopeExit finish([&] {
      loop.EraseMark();
      if (owner && owner->HandleAllocated() && GetCapture() == owner->Handle()) ReleaseCapture();
      Screen->SetCursor(savedCursor);
      FItemDragging = false;
    });
    if (!owner || !owner->HandleAllocated()) return;
    SetCapture(owner->Handle());
    // The drag begins with the pointer already away from the press: that place counts as the first move.
    loop.Move(cursor, false);
    MSG msg;
    while (GetCapture() == owner->Handle()) {
      const int got = GetMessage(&msg, nullptr, 0, 0);
      if (got == -1) break;
      if (got == 0) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      bool ctrlChanged = false;
      if ((msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) && msg.wParam == VK_CONTROL) {
        // Ctrl switches between moving and copying at once, without a move of the pointer.
        ctrlChanged = CustomizeCtrlDown() != loop.Copy;
        GetCursorPos(&msg.pt);
        msg.message = WM_MOUSEMOVE;
        msg.hwnd = nullptr;
        msg.lParam = MAKELPARAM(static_cast<WORD>(msg.pt.x), static_cast<WORD>(msg.pt.y));
      }
      if ((msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) && msg.wParam == VK_ESCAPE) break;
      if (msg.message == WM_LBUTTONUP) {
        loop.Dropped = true;
        break;
      }
      if (msg.message == WM_MOUSEMOVE) {
        POINT p{static_cast<int16_t>(LOWORD(msg.lParam)), static_cast<int16_t>(HIWORD(msg.lParam))};
        if (msg.hwnd) ClientToScreen(msg.hwnd, &p);
        loop.Move(p, ctrlChanged);
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  ScopeExit forget([&] {
    FDraggingItem = nullptr;
    TdxBarItemLink* link = FDraggingItemLink;
    FDraggingItemLink = nullptr;
    if (link && link->Control()) link->Control()->Repaint();
  });
  if (!loop.Moved || !loop.Dropped) return;
  if (loop.CategoryDrop) {
    // The item joins the category: in the item list it moves behind the category's last item.
    if (loop.Category != AItem->Category() && loop.Category < FCategories->Count()) {
      const int32_t current = IndexOfItem(AItem);
      int32_t last = -1;
      for (int32_t i = 0; i < GetItemCount(); ++i)
        if (FItems[static_cast<size_t>(i)] != AItem && FItems[static_cast<size_t>(i)]->Category() == loop.Category) last = i;
      const int32_t target = last < 0 ? GetItemCount() - 1 : (current < last ? last : last + 1);
      if (current >= 0) MoveItem(current, target);
      AItem->SetCategory(loop.Category);
    }
    return;
  }
  if (loop.Target && !IsBarControlAlive(loop.Target)) loop.Target = nullptr;
  TCustomdxBarControl* target = loop.Target;
  TdxBarItemControl* control = target ? loop.Control : nullptr;
  const bool copy = loop.Copy;
  if (!target) {
    // Dropped on nothing: a moved link goes away.
    if (ALink && !copy) {
      ALink->Free();
      FDraggingItemLink = nullptr;
      Modified();
    }
    if (TdxBarItemControl* selected = FSelectedControl) {
      TCustomdxBarControl* window = selected->Parent();
      SetSelectedControl(nullptr);
      if (window && IsBarControlAlive(window)) {
        window->ClearSelection();
        window->Rebuild();
      }
    }
    return;
  }
  const bool beyond = loop.Beyond, nearer = loop.Nearer;
  const bool ownPlace = ALink && control && control->Link() == ALink;
  const bool changes = !control || !ALink || (!ownPlace && DropMovesLink(ALink, control, beyond, nearer, copy)) ||
                       copy || (beyond && nearer);
  TdxBarItemLinks* links = target->ItemLinks();
  if (changes) {
    const RECT client = target->ClientRect();
    GetCursorPos(&cursor);
    const POINT p = target->ScreenToClient(cursor);
    if (!links || !(control || (PtInRect(&client, p) && links->Count() == 0))) {
      SetSelectedControl(nullptr);
      target->ClearSelection();
      return;
    }
    TdxBarItemLink* newLink = links->Add();
    TObjectLink<TdxBarItemLink> guard(newLink);
    if (ALink) newLink->Assign(ALink);
    newLink->SetItem(AItem);
    if (control && control->Link()) {
      TdxBarItemLink* under = control->Link();
      int32_t index = under->Index();
      if (!beyond && !nearer) ++index;
      newLink->SetIndex(index);
      if (beyond) newLink->SetBeginGroup(under->BeginGroup());
    }
    if (ALink && !copy) {
      ALink->Free();
      FDraggingItemLink = nullptr;
    }
    if (!IsBarControlAlive(target) || !guard.Get()) return;
    target->Rebuild();
    if (!IsBarControlAlive(target) || !guard.Get()) return;
    TdxBarItemControl* made = newLink->Control();
    if (made) target->SelectControl(made);
    Modified();
    // A menu chain open from another tool bar is handed to the tool bar that took the drop: the chain
    // closes and the target goes on with the new control selected.
    TCustomdxBarControl* active = GetActiveBarControl();
    if (active && made && !target->IsMenuLike() && IsBarControlAlive(target)) {
      TCustomdxBarControl* root = active;
      while (root->ParentBarControl() && IsBarControlAlive(root->ParentBarControl())) root = root->ParentBarControl();
      if (root != target) {
        active->CloseAll();
        if (IsBarControlAlive(target) && guard.Get() && newLink->Control()) target->EnterMenuMode(newLink->Control());
      }
    }
    return;
  }
  if (ownPlace) {
    // Dropped on its own place: a drag along the bar past the threshold sets (towards the end) or clears
    // (towards the start) the link's group mark.
    GetCursorPos(&cursor);
    const POINT p = target->ScreenToClient(cursor);
    const RECT r = ALink->ItemRect();
    const bool vertical = target->IsMenuLike() || IsVerticalToolbar(target);
    const int32_t shift = vertical ? p.y - r.top - FDragGrabOffset.y : p.x - r.left - FDragGrabOffset.x;
    if (shift > kGroupMoveThreshold || shift < -kGroupMoveThreshold) {
      const bool begin = shift > 0;
      if (ALink->BeginGroup() != begin) {
        ALink->SetBeginGroup(begin);
        Modified();
        return;
      }
    }
    if (ALink->Control()) target->SelectControl(ALink->Control());
  }
}

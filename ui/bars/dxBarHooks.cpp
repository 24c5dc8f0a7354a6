// The thread hooks of the bar managers and what a manager does with its form's messages.
//
// Bar windows never take the keyboard focus, so the keys of the thread are watched from outside: Alt alone
// and F10 put the main menu into menu mode, shortcuts reach their items from any focused control of the
// form, and the keys of an open menu go to the menu window. Clicks outside an open menu close it. Every
// message of a manager's owner form passes the manager first (activation, system commands, display
// changes).

#include <algorithm>

#include "forms/Forms.h"
#include "forms/Menus.h"
#include "rtl/ScopeExit.h"
#include "ui/bars/detail/dxBarState.h"
#include "ui/bars/dxBar.h"
#include "ui/bars/dxBarCommon.h"

using dxbar_detail::BarStateOrNull;
using dxbar_detail::TBarUnitState;

namespace {

// The key state that goes with the key being handled (the queue's, not the device's: keys typed ahead
// must not see the modifiers of later keys).
bool HookKeyDown(int AKey) { return GetKeyState(AKey) < 0; }

TShiftState HookShiftState() {
  TShiftState s;
  if (HookKeyDown(VK_SHIFT)) s.Include(ssShift);
  if (HookKeyDown(VK_MENU)) s.Include(ssAlt);
  if (HookKeyDown(VK_CONTROL)) s.Include(ssCtrl);
  return s;
}

bool AnyKeyDown() {
  BYTE keys[256] = {};
  if (!GetKeyboardState(keys)) return false;
  for (int i = 1; i < 256; ++i)
    if (keys[i] & 0x80) return true;
  return false;
}

// The first control up from a window (the window itself, or a parent window that belongs to a control).
TWinControl* HookControlOf(HWND AWindow) {
  for (HWND w = AWindow; w; w = GetParent(w))
    if (TWinControl* c = FindControl(w)) return c;
  return nullptr;
}

TCustomForm* HookFormOf(TWinControl* AControl) {
  if (!AControl) return nullptr;
  if (auto* form = dynamic_cast<TCustomForm*>(AControl)) return form;
  return GetParentForm(AControl);
}

TCustomForm* MainFormOfApplication() { return Application ? Application->MainForm() : nullptr; }

bool IsWindowOfBar(TdxBar* ABar) {
  TCustomdxBarControl* w = ABar->GetControl();
  return w && w->HandleAllocated() && IsWindowVisible(w->Handle());
}

// The managers that see a key: M (the active form's, or its parent form's) and M2 (the one whose bars
// take shortcuts: for an MDI child or a form without bars the main form's).
void ChooseManagers(TdxBarManager*& M, TdxBarManager*& M2) {
  M = M2 = nullptr;
  HWND active = GetActiveWindow();
  auto* form = dynamic_cast<TCustomForm*>(FindControl(active));
  if (!form || !IsWindowEnabled(active) || form->ComponentState().Contains(csDesigning)) return;
  // A multiple-document frame hands the keys to its active child: the child's bars see them first for
  // accelerators, the frame's (the main form's) first for shortcuts.
  if (form->FormStyle() == fsMDIForm)
    if (TdxBarManager* frame = FindBarManager(form))
      if (HWND child = frame->GetActiveMDIChild(); child && IsWindow(child))
        if (auto* childForm = dynamic_cast<TCustomForm*>(FindControl(child))) {
          form = childForm;
          active = child;
        }
  M = FindBarManager(form);
  if (!M && !form->FormState().Contains(fsModal))
    if (HWND parent = GetParent(active))
      if (auto* parentForm = dynamic_cast<TCustomForm*>(FindControl(parent))) M = FindBarManager(parentForm);
  M2 = M;
  TCustomForm* mainForm = MainFormOfApplication();
  TdxBarManager* mainManager = mainForm && mainForm != form ? FindBarManager(mainForm) : nullptr;
  if (form->FormStyle() == fsMDIChild) {
    M2 = mainManager;
  } else if (!M && (form->FormStyle() == fsNormal || form->FormStyle() == fsStayOnTop) && mainManager &&
             mainManager->AllowCallFromAnotherForm() && mainForm->HandleAllocated() && IsWindowEnabled(mainForm->Handle())) {
    M2 = mainManager;
  }
  if (!M) M = M2;
}

bool ManagerTakesShortCut(TdxBarManager* AManager, TShortCut AShortCut) {
  TdxBar* mainMenu = AManager->MainMenuBar();
  if (mainMenu && mainMenu->HandleShortCut(AShortCut)) return true;
  TdxBars* bars = AManager->Bars();
  for (int32_t i = 0; i < bars->Count(); ++i) {
    TdxBar* bar = bars->Items(i);
    if (bar == mainMenu || !bar->Visible() || !IsWindowOfBar(bar)) continue;
    if (bar->HandleShortCut(AShortCut)) return true;
  }
  return false;
}

TdxBarItemLink* FindAcceleratorOf(TdxBarManager* AManager, uint16_t AKey, TShiftState AShift) {
  TdxBar* mainMenu = AManager->MainMenuBar();
  if (mainMenu)
    if (TdxBarItemLink* l = mainMenu->ItemLinks()->FindAcceleratedLink(AKey, AShift, nullptr)) return l;
  TdxBars* bars = AManager->Bars();
  for (int32_t i = 0; i < bars->Count(); ++i) {
    TdxBar* bar = bars->Items(i);
    if (bar == mainMenu || !bar->Visible() || !IsWindowOfBar(bar)) continue;
    if (TdxBarItemLink* l = bar->ItemLinks()->FindAcceleratedLink(AKey, AShift, nullptr)) return l;
  }
  return nullptr;
}

// A key-down of any key but Alt: the focused control's popup menus, then the bars' shortcuts, then (with
// Alt held) the captions' accelerators.
bool DispatchShortCut(uint16_t AKey, TShiftState AShift, TdxBarManager* M, TdxBarManager* M2) {
  TShortCut shortCut = AKey;
  if (AShift.Contains(ssShift)) shortCut |= scShift;
  if (AShift.Contains(ssCtrl)) shortCut |= scCtrl;
  if (AShift.Contains(ssAlt)) shortCut |= scAlt;
  TWinControl* focused = HookControlOf(GetFocus());
  if (TdxBarManager* own = FindBarManager(HookFormOf(focused)))
    if (own->PopupMenuLinks()->ProcessShortCut(focused, shortCut)) return true;
  if (ManagerTakesShortCut(M2, shortCut)) return true;
  if (M && M != M2 && ManagerTakesShortCut(M, shortCut)) return true;
  if (!AShift.Contains(ssAlt)) return false;
  TShiftState plain = AShift;
  plain.Exclude(ssAlt);
  TdxBarItemLink* link = M ? FindAcceleratorOf(M, AKey, plain) : nullptr;
  if (!link && M2 && M2 != M) link = FindAcceleratorOf(M2, AKey, plain);
  if (!link || !link->Item() || !link->Item()->GetEnabled() || !link->Control()) return false;
  TdxBarItemControl* control = link->Control();
  TCustomdxBarControl* window = control->Parent();
  auto* links = static_cast<TdxBarItemLinks*>(link->Collection());
  TdxBarItemLink* other = links->FindAcceleratedLink(AKey, plain, link);
  const bool unique = !other || other == link;
  if (!unique || (!control->ClosesMenusOnClick() && !control->HasSubMenu())) {
    window->EnterMenuMode(control);
    return true;
  }
  if (control->HasSubMenu()) {
    // A unique sub-item opens its menu at once: the bar enters menu mode on it and takes Enter.
    window->EnterMenuMode(control);
    if (IsBarControlAlive(window) && window->HandleAllocated() && window->SelectedControl() == control)
      SendMessage(window->Handle(), WM_KEYDOWN, VK_RETURN, 0);
    return true;
  }
  control->PerformClick(false);
  return true;
}

bool HandleHookKey(TBarUnitState& S, uint16_t AKey, LPARAM AData) {
  const bool up = (static_cast<uint32_t>(AData) & 0x80000000u) != 0;
  if (S.KeyboardBlocked) return true;
  if (S.KeySwallowed && up && AKey == S.SwallowedKey) {
    S.KeySwallowed = false;
    return true;
  }
  if (TCustomdxBarControl* active = GetActiveBarControl(); active && active->HandleAllocated()) {
    if (!active->IsCustomizing()) {
      TdxBarItemControl* selected = active->SelectedControl();
      // An edit being edited takes its keys itself (its window routes the ones the bar needs).
      if (!(selected && selected->IsEditing())) {
        if (!up) {
          S.KeySwallowed = true;
          S.SwallowedKey = AKey;
        }
        SendMessage(active->Handle(), up ? WM_KEYUP : WM_KEYDOWN, AKey, AData);
        if (auto* again = BarStateOrNull(); again && (GetActiveBarControl() || !HookKeyDown(AKey))) again->KeySwallowed = false;
        return true;
      }
    } else if (AKey == VK_ESCAPE && GetCapture() == active->Handle()) {
      ReleaseCapture();
      return true;
    }
  }
  if (GetCapture()) return false;
  const TShiftState shift = HookShiftState();
  if ((up && AKey == VK_APPS) || (!up && AKey == VK_F10 && shift == TShiftState{ssShift})) {
    HWND focus = GetFocus();
    TWinControl* control = HookControlOf(focus);
    if (TdxBarManager* m = FindBarManager(HookFormOf(control)))
      if (m->PopupMenuLinks()->ShowPopup(control, focus, POINT{-1, -1})) return true;
  }
  TdxBarManager *M = nullptr, *M2 = nullptr;
  ChooseManagers(M, M2);
  if (!M2 || M2->IsCustomizing() || M2->MenuModeBar()) return false;
  if (!up) {
    if (AKey == VK_MENU) {
      S.AltAlone = true;
      return false;
    }
    S.AltAlone = false;
    // Set before the dispatch: a command that handles messages meanwhile (a run's window refusing to
    // close) may see the key's own release before it returns.
    S.ShortCutKey = AKey;
    const bool taken = DispatchShortCut(AKey, shift, M, M2);
    if (auto* again = BarStateOrNull(); again && !taken && again->ShortCutKey == AKey) again->ShortCutKey = 0;
    return taken;
  }
  const bool shortCutKey = S.ShortCutKey == AKey;
  if (shortCutKey) S.ShortCutKey = 0;
  bool handled = false;
  TdxBar* mainMenu = M2->MainMenuBar();
  TCustomdxBarControl* window = mainMenu ? mainMenu->GetControl() : nullptr;
  if (window && window->HandleAllocated()) {
    const bool altAlone = AKey == VK_MENU && S.AltAlone && !AnyKeyDown();
    const bool f10 = M2->UseF10ForMenu() && AKey == VK_F10 && shift.Empty() && !shortCutKey;
    if (altAlone || f10) {
      window->EnterMenuMode(nullptr);
      handled = true;
    }
  }
  if (auto* again = BarStateOrNull()) again->AltAlone = false;
  return handled;
}

// ---- mouse ----------------------------------------------------------------------------------------------------

bool IsButtonDownMessage(WPARAM AMsg) {
  switch (AMsg) {
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN: case WM_NCMBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK: case WM_NCRBUTTONDBLCLK: case WM_NCMBUTTONDBLCLK:
      return true;
    default:
      return false;
  }
}

TCustomdxBarControl* BarControlOfWindow(HWND AWindow) {
  return dynamic_cast<TCustomdxBarControl*>(FindControl(AWindow));
}

// The window, or its parent, is a window of the open chain.
bool BelongsToActiveChain(HWND AWindow) {
  for (TCustomdxBarControl* w = GetActiveBarControl(); w && IsBarControlAlive(w); w = w->NextActive()) {
    if (!w->HandleAllocated()) continue;
    if (AWindow == w->Handle() || (AWindow && GetParent(AWindow) == w->Handle())) return true;
    // A menu that hangs from no bar window (a button's drop-down menu, a popup menu) starts a chain of
    // its own: the window active below it (the tool bar of the button) is outside, and a press there
    // closes the menu first.
    if (w->IsMenuLike() && !w->ParentBarControl()) break;
  }
  // The open drop-down list of the combo selected in the active window.
  if (TCustomdxBarControl* active = GetActiveBarControl(); active && IsBarControlAlive(active))
    if (TdxBarItemControl* selected = active->SelectedControl(); selected && selected->DroppedDown())
      if (HWND list = selected->DropDownWindow(); list && AWindow && (AWindow == list || GetParent(AWindow) == list))
        return true;
  // The windows a menu was opened from (a tool bar in menu mode is in the chain only while active).
  for (TCustomdxBarControl* w = GetActiveBarControl(); w && IsBarControlAlive(w); w = w->ParentBarControl())
    if (w->HandleAllocated() && AWindow == w->Handle()) return true;
  return false;
}

bool ItemControlUnder(HWND AWindow, POINT AScreen) {
  TCustomdxBarControl* bar = BarControlOfWindow(AWindow);
  if (!bar || !bar->HandleAllocated()) return false;
  return bar->GetItemControlAt(bar->ScreenToClient(AScreen)) != nullptr;
}

// A menu is growing in its animation now (one at a time in the process).
bool AnyMenuAnimating() {
  for (int32_t i = 0; i < BarControlCount(); ++i)
    if (BarControls(i)->IsAnimating()) return true;
  return false;
}

// The quick-customize bar, open and not in menu mode, closes on any press, release or wheel outside it;
// only a left or middle press on the mark it dropped from leaves it to the tool bar (which closes it itself).
void CloseQuickBarFromOutside(WPARAM AMsg, const MOUSEHOOKSTRUCT& AInfo) {
  if (AMsg == WM_MOUSEMOVE || AMsg == WM_NCMOUSEMOVE) return;
  const bool button = (AMsg >= WM_LBUTTONDOWN && AMsg <= WM_MOUSEWHEEL) || (AMsg >= WM_NCLBUTTONDOWN && AMsg <= WM_NCMBUTTONDBLCLK);
  if (!button) return;
  TCustomdxBarControl* quick = nullptr;
  for (int32_t i = 0; i < BarControlCount() && !quick; ++i)
    if (TCustomdxBarControl* c = BarControls(i); c->IsQuickCustomizeBar() && !c->IsDestroying()) quick = c;
  if (!quick || quick->Active()) return;
  TCustomdxBarControl* over = BarControlOfWindow(AInfo.hwnd);
  if (over == quick) return;
  const RECT mark = quick->OwnerRect();
  if (over && over == quick->GetAnchorControl() && PtInRect(&mark, AInfo.pt) && AMsg != WM_RBUTTONDOWN) return;
  quick->CloseAll();
}

// The manager whose customizing form is open (not one customized at design time), or nullptr.
TdxBarManager* RunTimeCustomizingManager() {
  if (!GetBarCustomizingForm()) return nullptr;
  auto* S = BarStateOrNull();
  if (!S) return nullptr;
  for (TdxBarManager* m : S->Managers)
    if (m->IsCustomizing() && !m->IsDesigning()) return m;
  return nullptr;
}

// Customizing the bars of a multiple-document child: the mouse over the child on its frame belongs to
// the child (as a press on a disabled window does).
void RedirectToCustomizedChild(WPARAM& AMsg, MOUSEHOOKSTRUCT& AInfo) {
  TdxBarManager* manager = RunTimeCustomizingManager();
  TCustomForm* child = manager ? manager->OwnerForm() : nullptr;
  if (!child || child->FormStyle() != fsMDIChild || !child->HandleAllocated() || IsIconic(child->Handle()) ||
      !IsWindowVisible(child->Handle()))
    return;
  auto* frame = dynamic_cast<TCustomForm*>(FindControl(FindTopForm(AInfo.hwnd)));
  if (!frame || frame == child || frame->FormStyle() != fsMDIForm) return;
  RECT r{};
  GetWindowRect(child->Handle(), &r);
  if (!PtInRect(&r, AInfo.pt)) return;
  if (AMsg >= WM_MOUSEMOVE && AMsg <= WM_MBUTTONDBLCLK) AMsg = AMsg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
  AInfo.hwnd = child->Handle();
  AInfo.wHitTestCode = static_cast<UINT>(HTERROR);
}

// A press on a disabled form (the customizing form disables the forms with bars) while its bars are
// customized: the bar window under the mouse takes it. Answers the bar window, with the record made its.
TCustomdxBarControl* CustomizedBarOfDisabledForm(WPARAM AMsg, MOUSEHOOKSTRUCT& AInfo) {
  if (static_cast<LRESULT>(static_cast<int32_t>(AInfo.wHitTestCode)) != HTERROR) return nullptr;
  auto* form = dynamic_cast<TCustomForm*>(FindControl(AInfo.hwnd));
  if (!form) return nullptr;
  TdxBarManager* manager = FindBarManager(form);
  if (!manager || !manager->IsCustomizing()) manager = RunTimeCustomizingManager();
  if (!manager || !manager->IsCustomizing()) return nullptr;
  // The customizing form (or the sub-menu editor beside it) must be the active window.
  TCustomForm* customizing = GetBarCustomizingForm();
  HWND active = GetActiveWindow();
  if (!customizing || !customizing->HandleAllocated() || !active ||
      (active != customizing->Handle() && active != GetSubMenuEditorWindow()))
    return nullptr;
  TCustomdxBarControl* target = nullptr;
  TdxBars* bars = manager->Bars();
  for (int32_t i = 0; i < bars->Count() && !target; ++i) {
    TCustomdxBarControl* w = bars->Items(i)->GetControl();
    if (!w || !w->HandleAllocated() || !IsWindowVisible(w->Handle())) continue;
    RECT r{};
    GetWindowRect(w->Handle(), &r);
    if (PtInRect(&r, AInfo.pt)) target = w;
  }
  if (!target) return nullptr;
  AInfo.hwnd = target->Handle();
  const LRESULT hit = SendMessage(target->Handle(), WM_NCHITTEST, 0,
                                  MAKELPARAM(static_cast<WORD>(AInfo.pt.x), static_cast<WORD>(AInfo.pt.y)));
  AInfo.wHitTestCode = static_cast<UINT>(hit);
  if (!IsBarControlAlive(target) || !target->HandleAllocated()) return nullptr;
  SendMessage(target->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(target->Handle()),
              MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(AMsg)));
  return IsBarControlAlive(target) && target->HandleAllocated() ? target : nullptr;
}

// Sends the bar window the message the disabled form would have had: a client message at the client
// point (a non-client one where the window's hit test says so), with the buttons and keys held now.
void PassToCustomizedBar(TCustomdxBarControl* ABar, WPARAM AMsg, const MOUSEHOOKSTRUCT& AInfo) {
  UINT msg = static_cast<UINT>(AMsg);
  if (msg >= WM_NCMOUSEMOVE && msg <= WM_NCMBUTTONDBLCLK) msg = msg - WM_NCMOUSEMOVE + WM_MOUSEMOVE;
  const LRESULT hit = static_cast<int32_t>(AInfo.wHitTestCode);
  if (hit != HTCLIENT && hit != HTERROR && hit != HTNOWHERE) {
    SendMessage(ABar->Handle(), msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE, static_cast<WPARAM>(hit),
                MAKELPARAM(static_cast<WORD>(AInfo.pt.x), static_cast<WORD>(AInfo.pt.y)));
  } else {
    WPARAM keys = 0;
    if (GetKeyState(VK_CONTROL) < 0) keys |= MK_CONTROL;
    if (IsPrimaryMouseButtonDown()) keys |= MK_LBUTTON;
    if (GetKeyState(VK_MBUTTON) < 0) keys |= MK_MBUTTON;
    if (IsSecondaryMouseButtonDown()) keys |= MK_RBUTTON;
    if (GetKeyState(VK_SHIFT) < 0) keys |= MK_SHIFT;
    const POINT p = ABar->ScreenToClient(AInfo.pt);
    SendMessage(ABar->Handle(), msg, keys, MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
  }
  // The customizing window stays in front (the sub-menu editor when it was the active one).
  if (msg != WM_MOUSEMOVE) {
    HWND editor = GetSubMenuEditorWindow();
    if (editor && GetActiveWindow() == editor)
      SetForegroundWindow(editor);
    else if (TCustomForm* customizing = GetBarCustomizingForm(); customizing && customizing->HandleAllocated())
      SetForegroundWindow(customizing->Handle());
  }
}

bool HandleHookMouse(WPARAM AMsg, MOUSEHOOKSTRUCT& AInfo) {
  auto* S = BarStateOrNull();
  if (!S || S->InMouseHook) return false;
  S->InMouseHook = true;
  ScopeExit leave([] {
    if (auto* s = BarStateOrNull()) s->InMouseHook = false;
  });
  RedirectToCustomizedChild(AMsg, AInfo);
  TObjectLink<TCustomdxBarControl> customized(CustomizedBarOfDisabledForm(AMsg, AInfo));
  bool swallow = false;
  CloseQuickBarFromOutside(AMsg, AInfo);
  if (GetActiveBarControl()) {
    if (AMsg == WM_RBUTTONUP || AMsg == WM_NCRBUTTONUP || AMsg == WM_MBUTTONUP || AMsg == WM_NCMBUTTONUP) {
      if (!ItemControlUnder(AInfo.hwnd, AInfo.pt) && !BelongsToActiveChain(AInfo.hwnd)) return true;
    }
    TCustomdxBarControl* active = nullptr;
    {
      for (int guard = 0; guard < 64 && (active = GetActiveBarControl()); ++guard) {
        WPARAM msg = AMsg;
        // A release on another bar closes the open menus as a press there would; not while a menu is
        // still growing: the release of the press that opened it may come after the pointer left its bar.
        if ((msg == WM_LBUTTONUP || msg == WM_NCLBUTTONUP) && !ItemControlUnder(AInfo.hwnd, AInfo.pt) &&
            !AnyMenuAnimating()) {
          TCustomdxBarControl* over = BarControlOfWindow(AInfo.hwnd);
          // The release of the press on a tool bar's mark that opened its quick bar is no click outside it.
          const RECT mark = active->OwnerRect();
          const bool onItsMark = active->IsQuickCustomizeBar() && over && over == active->GetAnchorControl() &&
                                 PtInRect(&mark, AInfo.pt);
          if (over && !onItsMark && !over->IsCustomizing() && (!over->IsMenuLike() || over->ParentBarControl()) &&
              !BelongsToActiveChain(AInfo.hwnd))
            msg = WM_LBUTTONDOWN;
        }
        if (!IsButtonDownMessage(msg) || BelongsToActiveChain(AInfo.hwnd)) break;
        TCustomdxBarControl* head = active;
        while (head->ParentBarControl() && IsBarControlAlive(head->ParentBarControl())) head = head->ParentBarControl();
        active->CloseAll();
        if (IsBarControlAlive(head) && head->Active()) head->CloseAll();
      }
      if (AInfo.hwnd && (!IsWindow(AInfo.hwnd) || !IsWindowVisible(AInfo.hwnd))) swallow = true;
    }
  }
  // What follows may run a loop of its own (a popup menu, a drag): the mouse messages of that loop pass
  // the hook as any others do.
  if (!swallow && !customized && (AMsg == WM_RBUTTONUP || AMsg == WM_NCRBUTTONUP)) {
    TWinControl* control = HookControlOf(AInfo.hwnd);
    if (control && control->Enabled() && !dynamic_cast<TCustomdxBarControl*>(control))
      if (TdxBarManager* m = FindBarManager(HookFormOf(control))) {
        S->InMouseHook = false;
        if (m->PopupMenuLinks()->ShowPopup(control, AInfo.hwnd, AInfo.pt)) swallow = true;
      }
  }
  if (TCustomdxBarControl* bar = customized.Get(); bar && bar->HandleAllocated()) {
    S->InMouseHook = false;
    PassToCustomizedBar(bar, AMsg, AInfo);
    return true;
  }
  return swallow;
}

// A menu being dragged off as a tool bar, and an item being dragged while customizing, run their own loops
// over the input.
bool AnyManagerDetaching(const dxbar_detail::TBarUnitState& S) {
  for (TdxBarManager* m : S.Managers)
    if (m->Detaching() || m->IsDraggingItem()) return true;
  return false;
}

LRESULT BarMouseHookProc(int ACode, WPARAM AWParam, LPARAM ALParam) {
  auto* S = BarStateOrNull();
  if (!S) return 0;
  HHOOK self = S->MouseHook;
  LRESULT result = 0;
  if (ACode >= 0 && ALParam && !AnyManagerDetaching(*S)) result = HandleHookMouse(AWParam, *reinterpret_cast<MOUSEHOOKSTRUCT*>(ALParam)) ? 1 : 0;
  const LRESULT next = CallNextHookEx(self, ACode, AWParam, ALParam);
  return result ? result : next;
}

// ---- form messages -------------------------------------------------------------------------------------------

// Whether some manager's popup menu shows now.
bool AnyPopupMenuShowing(const TBarUnitState& S) {
  for (TdxBarManager* m : S.Managers)
    for (int32_t i = 0; i < m->PopupMenuCount(); ++i)
      if (m->PopupMenus(i)->IsShowing()) return true;
  return false;
}

// The program's main form is a multiple-document frame and the message is for it: the children's floating
// bars follow the frame's activation, and the customizing form learns that the frame moved.
void HandleMDIFrameMessage(const TBarUnitState& S, const CWPSTRUCT& AMsg) {
  TCustomForm* main = MainFormOfApplication();
  if (!main || main->FormStyle() != fsMDIForm || !main->HandleAllocated() || AMsg.hwnd != main->Handle()) return;
  if (AnyPopupMenuShowing(S)) return;
  if (AMsg.message == WM_ACTIVATE) {
    const bool active = LOWORD(AMsg.wParam) != WA_INACTIVE;
    TdxBarManager* frame = FindBarManager(main);
    HWND child = frame ? frame->GetActiveMDIChild() : nullptr;
    for (TdxBarManager* m : std::vector<TdxBarManager*>(S.Managers)) {
      TCustomForm* form = m->OwnerForm();
      if (!form || form->FormStyle() != fsMDIChild) continue;
      if (active && !(form->HandleAllocated() && form->Handle() == child)) continue;
      m->ShowFloatingBars(active, false, reinterpret_cast<HWND>(AMsg.lParam));
    }
  } else if (AMsg.message == WM_WINDOWPOSCHANGED && AMsg.lParam) {
    if (const TdxBarCustomizingHooks& hooks = BarCustomizingHooks(); hooks.FollowOwnerVisibility && GetBarCustomizingForm())
      hooks.FollowOwnerVisibility(*reinterpret_cast<const WINDOWPOS*>(AMsg.lParam));
  }
}

LRESULT BarCallWndProcHookProc(int ACode, WPARAM AWParam, LPARAM ALParam) {
  auto* S = BarStateOrNull();
  if (!S) return 0;
  HHOOK self = S->CallWndProcHook;
  if (ACode >= 0 && ALParam && !S->InCallWndProcHook) {
    const auto* m = reinterpret_cast<const CWPSTRUCT*>(ALParam);
    S->InCallWndProcHook = true;
    ScopeExit leave([] {
      if (auto* s = BarStateOrNull()) s->InCallWndProcHook = false;
    });
    auto* form = dynamic_cast<TCustomForm*>(FindControl(m->hwnd));
    // Help asked for in an open menu (F1 goes to the menu window) is help for the form of the menu's
    // manager.
    TdxBarManager* helpManager = nullptr;
    if (m->message == WM_HELP)
      if (TCustomdxBarControl* active = GetActiveBarControl(); active && IsBarControlAlive(active))
        if (TdxBarManager* owner = active->BarManager(); owner && HookFormOf(HookControlOf(m->hwnd)) != owner->OwnerForm())
          helpManager = owner;
    if (helpManager) {
      try {
        helpManager->HandleFormMessage(m->message, m->wParam, m->lParam);
      } catch (...) {
        // A hook has nobody to report to; the window still gets its message.
      }
    } else if (TdxBarManager* manager = FindBarManager(form)) {
      try {
        manager->HandleFormMessage(m->message, m->wParam, m->lParam);
      } catch (...) {
        // A hook has nobody to report to; the form still gets its message.
      }
    } else if (m->message == WM_ACTIVATE) {
      auto* bar = dynamic_cast<TCustomdxBarControl*>(FindControl(m->hwnd));
      HWND parent = GetParent(m->hwnd);
      auto* parentForm = parent ? dynamic_cast<TCustomForm*>(FindControl(parent)) : nullptr;
      if (!(bar && (bar->IsMenuLike() || bar->IsQuickCustomizeBar())) && parentForm && parentForm->Visible())
        if (TdxBarManager* other = FindBarManager(parentForm)) other->HandleFormMessage(m->message, m->wParam, m->lParam);
    }
    try {
      HandleMDIFrameMessage(*S, *m);
    } catch (...) {
      // As above: the frame still gets its message.
    }
  }
  const LRESULT next = CallNextHookEx(self, ACode, AWParam, ALParam);
  // A child of a multiple-document frame was activated (also moved or sized: maximised, restored) or is
  // going: the frame's menu merging follows the active child.
  if (ACode >= 0 && ALParam) {
    const auto* m = reinterpret_cast<const CWPSTRUCT*>(ALParam);
    if (m->message == WM_CHILDACTIVATE || m->message == WM_MDIACTIVATE || m->message == WM_DESTROY)
      if (auto* s = BarStateOrNull(); s && s->MDIHooks.ChildWindowMessage) s->MDIHooks.ChildWindowMessage(m->hwnd, m->message);
  }
  return next;
}

}  // namespace

LRESULT BarKeyboardHookProc(int ACode, WPARAM AWParam, LPARAM ALParam) {
  auto* S = BarStateOrNull();
  if (!S) return 0;
  HHOOK self = S->KeyboardHook;
  const bool direct = S->DirectCall;
  LRESULT result = 0;
  // Only a key taken off the queue counts: a peek that leaves it there sees it again when it is taken.
  if (ACode == HC_ACTION && AWParam != VK_PROCESSKEY && !AnyManagerDetaching(*S)) {
    try {
      result = HandleHookKey(*S, static_cast<uint16_t>(AWParam), ALParam) ? 1 : 0;
    } catch (...) {
      result = 0;  // a hook has nobody to report to: the key goes on to the application
    }
  }
  if (direct) return result;
  const LRESULT next = CallNextHookEx(self, ACode, AWParam, ALParam);
  return result ? result : next;
}

void InstallHooks() {
  auto* S = BarStateOrNull();
  if (!S) return;
  const DWORD thread = GetCurrentThreadId();
  if (!S->KeyboardHook) S->KeyboardHook = SetWindowsHookEx(WH_KEYBOARD, &BarKeyboardHookProc, nullptr, thread);
  if (!S->MouseHook) S->MouseHook = SetWindowsHookEx(WH_MOUSE, &BarMouseHookProc, nullptr, thread);
  if (!S->CallWndProcHook) S->CallWndProcHook = SetWindowsHookEx(WH_CALLWNDPROC, &BarCallWndProcHookProc, nullptr, thread);
}

void RemoveHooks() {
  auto* S = BarStateOrNull();
  if (!S) return;
  for (HHOOK* h : {&S->CallWndProcHook, &S->MouseHook, &S->KeyboardHook}) {
    if (*h) UnhookWindowsHookEx(*h);
    *h = nullptr;
  }
  S->AltAlone = S->KeySwallowed = false;
  S->ShortCutKey = 0;
  FreeBarHintWindow();
}

bool HooksInstalled() {
  auto* S = BarStateOrNull();
  return S && S->KeyboardHook && S->MouseHook && S->CallWndProcHook;
}

void SetKeyboardBlocked(bool AValue) {
  if (auto* S = BarStateOrNull()) S->KeyboardBlocked = AValue;
}

void SetHookDirectCall(bool AValue) {
  if (auto* S = BarStateOrNull()) S->DirectCall = AValue;
}

TdxBarManager* FindBarManager(TCustomForm* AForm) {
  auto* S = BarStateOrNull();
  if (!S || !AForm) return nullptr;
  for (TdxBarManager* m : S->Managers)
    if (m->OwnerForm() == AForm) return m;
  return nullptr;
}

HWND FindTopForm(HWND AWindow) {
  for (HWND w = AWindow; w; w = GetParent(w))
    if (dynamic_cast<TCustomForm*>(FindControl(w))) return w;
  return AWindow;
}

// ---- TdxBarManager: the owner form's messages -------------------------------------------------------------------

void TdxBarManager::HandleFormMessage(UINT Msg, WPARAM WParam, LPARAM LParam) {
  TCustomForm* form = OwnerForm();
  if (!form) return;
  if (form->ComponentState().Contains(csDestroying) || IsBeingDestroyed()) {
    // The form's window goes with the form, before the components it owns: the user's layout is stored
    // once, here, while the bars and items are all still there.
    if (Msg == WM_DESTROY && !IsDesigning()) {
      if (StoreInRegistry()) SaveToRegistry(RegistryPath());
      if (StoreInIniFile()) SaveToIniFile(IniFileName());
    }
    return;
  }
  switch (Msg) {
    case WM_ACTIVATE: {
      if (LOWORD(WParam) == WA_INACTIVE)
        if (auto* bar = BarControlOfWindow(reinterpret_cast<HWND>(LParam)); bar && bar->BarManager() == this) return;
      FFormActive = LOWORD(WParam) != WA_INACTIVE;
      const bool wasInFloatingBars = FInShowFloatingBars;
      ShowFloatingBars(FFormActive, false, reinterpret_cast<HWND>(LParam));
      // The customizing form disabled the form: activating the form activates the customizing form's
      // caption instead.
      if (FFormActive && !wasInFloatingBars && IsCustomizing() && form->HandleAllocated() && !IsWindowEnabled(form->Handle()))
        if (TCustomForm* customizing = GetBarCustomizingForm(); customizing && customizing->HandleAllocated())
          SendMessage(customizing->Handle(), WM_ACTIVATE, WParam, reinterpret_cast<LPARAM>(form->Handle()));
      break;
    }
    case WM_SYSCOLORCHANGE:
      RefreshScreenDepth();
      RecreateCheckeredBrush();
      RecalcColors();
      for (int32_t i = 0; i < Bars()->Count(); ++i)
        if (TCustomdxBarControl* w = Bars()->Items(i)->GetControl(); w && Bars()->Items(i)->DockingStyle() == dsNone)
          w->RefreshShadow();
      // A multiple-document frame passes the change on to its children's managers.
      if (form->FormStyle() == fsMDIForm)
        if (auto* S = BarStateOrNull())
          for (TdxBarManager* m : std::vector<TdxBarManager*>(S->Managers))
            if (m != this && m->OwnerForm() && m->OwnerForm()->FormStyle() == fsMDIChild)
              m->HandleFormMessage(Msg, WParam, LParam);
      break;
    case WM_WININICHANGE:
      if (WParam == SPI_SETNONCLIENTMETRICS) TakeSystemFont();
      if (WParam == SPI_SETWORKAREA) KeepFloatingBarsOnScreen();
      break;
    case WM_DISPLAYCHANGE:
      KeepFloatingBarsOnScreen();
      break;
    case WM_ACTIVATEAPP:
      if (!WParam) {
        ShowFloatingBars(false, false, nullptr);
        if (TdxBarItemControl* selected = SelectedControl(); selected && selected->Parent() && selected->Parent()->HandleAllocated())
          SendMessage(selected->Parent()->Handle(), WM_MOUSELEAVE, 0, 0);
        ClearSelectedControl();
      }
      break;
    case WM_WINDOWPOSCHANGING:
      if (LParam && (reinterpret_cast<const WINDOWPOS*>(LParam)->flags & SWP_HIDEWINDOW)) ShowFloatingBars(false, true, nullptr);
      break;
    case WM_WINDOWPOSCHANGED:
      if (LParam && IsCustomizing() && GetBarCustomizingForm()) {
        const auto& position = *reinterpret_cast<const WINDOWPOS*>(LParam);
        // The customizing form shows and hides with the form whose bars it customizes, and so does the
        // sub-menu editor.
        if (const TdxBarCustomizingHooks& hooks = BarCustomizingHooks(); hooks.FollowOwnerVisibility)
          hooks.FollowOwnerVisibility(position);
        if (HWND editor = GetSubMenuEditorWindow()) {
          if (position.flags & SWP_SHOWWINDOW)
            ShowWindow(editor, SW_SHOWNA);
          else if (position.flags & SWP_HIDEWINDOW)
            ShowWindow(editor, SW_HIDE);
        }
      }
      break;
    case WM_HELP:
      if (!IsDesigning() && LParam && reinterpret_cast<const HELPINFO*>(LParam)->iContextType == HELPINFO_WINDOW)
        ShowItemHelp(*reinterpret_cast<const HELPINFO*>(LParam));
      break;
    case WM_MDIACTIVATE:
      // A child whose activation changes: its floating bars follow (shown for the child activated).
      if (form->FormStyle() == fsMDIChild)
        ShowFloatingBars(form->HandleAllocated() && reinterpret_cast<HWND>(LParam) == form->Handle(), false, nullptr);
      break;
    case WM_SYSCOMMAND: {
      const WPARAM command = WParam & 0xFFF0;
      // Closing a form that is being designed closes its open menus first.
      if (command == SC_CLOSE && IsDesigning())
        if (TCustomdxBarControl* active = GetActiveBarControl(); active && active->BarManager() == this) active->CloseAll();
      if (command == SC_MINIMIZE || command == SC_CLOSE || command == SC_MAXIMIZE || command == SC_RESTORE) {
        const bool hide = command == SC_MINIMIZE || command == SC_CLOSE;
        for (int32_t i = 0; i < Bars()->Count(); ++i) {
          TdxBar* bar = Bars()->Items(i);
          TCustomdxBarControl* w = bar->GetControl();
          if (bar->DockingStyle() != dsNone || !bar->Visible() || !w || !w->HandleAllocated()) continue;
          ShowWindow(w->Handle(), hide ? SW_HIDE : SW_SHOWNOACTIVATE);
          if (!hide) UpdateWindow(w->Handle());
        }
      }
      break;
    }
    default:
      break;
  }
}

void TdxBarManager::ShowFloatingBars(bool Active, bool HideOnly, HWND OtherWindow) {
  if (FInShowFloatingBars) return;
  FInShowFloatingBars = true;
  ScopeExit leave([this] { FInShowFloatingBars = false; });
  TCustomForm* form = OwnerForm();
  auto floating = [this](auto&& AStep) {
    for (int32_t i = 0; i < Bars()->Count(); ++i) {
      TdxBar* bar = Bars()->Items(i);
      TCustomdxBarControl* w = bar->GetControl();
      if (bar->DockingStyle() == dsNone && w && w->HandleAllocated()) AStep(bar, w);
    }
  };
  if (!HideFloatingBarsWhenInactive() && !FFormActive) floating([](TdxBar*, TCustomdxBarControl* w) { w->UpdateFrame(); });
  if (Active) {
    if (HideOnly || (form && form->HandleAllocated() && IsIconic(form->Handle()))) return;
    floating([](TdxBar* bar, TCustomdxBarControl* w) {
      if (bar->Visible()) ShowWindow(w->Handle(), SW_SHOWNOACTIVATE);
    });
    return;
  }
  if (OtherWindow && form && form->HandleAllocated() && GetParent(OtherWindow) == form->Handle()) return;
  TCustomForm* customizing = IsCustomizing() ? GetBarCustomizingForm() : nullptr;
  HWND customizingWindow = customizing && customizing->HandleAllocated() ? customizing->Handle() : nullptr;
  if (TCustomdxBarControl* active = GetActiveBarControl(); active && IsBarControlAlive(active)) {
    // The deactivation concerns the open chain when it is this manager's, when this manager's customizing
    // form is not the window activated, or when a child's menu is open on this frame (unless an edit of it
    // is being edited).
    bool concerns = active->BarManager() == this || (customizingWindow && OtherWindow != customizingWindow);
    if (!concerns && form && form->FormStyle() == fsMDIForm)
      if (TCustomForm* activeForm = active->BarManager()->OwnerForm(); activeForm && activeForm->FormStyle() == fsMDIChild) {
        TdxBarItemControl* selected = active->SelectedControl();
        concerns = !(selected && selected->IsEditing());
      }
    if (concerns) active->CloseAll();
  }
  if (!HideFloatingBarsWhenInactive()) return;
  if (OtherWindow) {
    DWORD process = 0;
    GetWindowThreadProcessId(OtherWindow, &process);
    const bool ours = process == GetCurrentProcessId();
    const bool isForm = dynamic_cast<TCustomForm*>(FindControl(OtherWindow)) != nullptr;
    if (ours && (!isForm || (customizingWindow && OtherWindow == customizingWindow))) return;
  }
  floating([](TdxBar*, TCustomdxBarControl* w) {
    SetWindowPos(w->Handle(), nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  });
  if (form && form->HandleAllocated()) SendMessage(form->Handle(), WM_NCACTIVATE, 0, 0);
}

void TdxBarManager::ShowItemHelp(const HELPINFO& AInfo) {
  TCustomForm* form = OwnerForm();
  const bool popup = form && form->BorderIcons().Contains(biHelp);
  int32_t context = 0;
  bool found = false;
  POINT point{};
  if (TCustomdxBarControl* active = GetActiveBarControl(); active && IsBarControlAlive(active)) {
    // The selected item of the innermost menu, else the item each menu was opened from, up the chain.
    TCustomdxBarControl* window = active;
    TdxBarItemControl* control = active->SelectedControl();
    for (int guard = 0; guard < 64; ++guard) {
      if (control && control->Item() && control->Item()->HelpContext() != 0) {
        found = true;
        context = control->Item()->HelpContext();
        RECT r = window->GetItemRect(control);
        point = window->ClientToScreen(POINT{(r.left + r.right) / 2, r.bottom});
        break;
      }
      TCustomdxBarControl* parent = window->ParentBarControl();
      if (!parent || !IsBarControlAlive(parent)) break;
      window = parent;
      control = parent->SelectedControl();
    }
    if (!found) {
      // No item of the chain has a help context; the platform's windows carry none either: the menus
      // close and no help is shown.
      CloseActiveMenus();
      return;
    }
  } else {
    // The item under the help point of the bar window the message names.
    TCustomdxBarControl* bar = BarControlOfWindow(static_cast<HWND>(AInfo.hItemHandle));
    if (!bar || bar->BarManager() != this || !bar->HandleAllocated()) return;
    TdxBarItemControl* control = bar->GetItemControlAt(bar->ScreenToClient(AInfo.MousePos));
    if (!control || !control->Item() || control->Item()->HelpContext() == 0) return;
    context = control->Item()->HelpContext();
    RECT r = bar->GetItemRect(control);
    point = bar->ClientToScreen(POINT{(r.left + r.right) / 2, r.bottom});
  }
  CloseActiveMenus();
  if (!Application) return;
  if (popup) {
    Application->HelpCommand(HELP_SETPOPUP_POS, reinterpret_cast<intptr_t>(&point));
    Application->HelpCommand(HELP_CONTEXTPOPUP, context);
  } else {
    Application->HelpCommand(HELP_CONTEXT, context);
  }
}

void TdxBarManager::KeepFloatingBarsOnScreen() {
  TCustomForm* form = OwnerForm();
  if (!form) return;
  const RECT formRect = form->BoundsRect();
  const RECT work = GetWorkAreaAtPoint(POINT{(formRect.left + formRect.right) / 2, (formRect.top + formRect.bottom) / 2});
  for (int32_t i = 0; i < Bars()->Count(); ++i) {
    TdxBar* bar = Bars()->Items(i);
    if (bar->DockingStyle() != dsNone) continue;
    TCustomdxBarControl* w = bar->GetControl();
    RECT r;
    if (w && w->HandleAllocated()) {
      GetWindowRect(w->Handle(), &r);
    } else {
      r.left = bar->FloatLeft();
      r.top = bar->FloatTop();
      r.right = r.left + bar->FloatClientWidth() + bar->GetExtraWidth(dsNone);
      r.bottom = r.top + bar->FloatClientHeight() + bar->GetExtraHeight(dsNone);
    }
    const int32_t width = r.right - r.left, height = r.bottom - r.top;
    int32_t left = r.left, top = r.top;
    if (top + height > work.bottom) top = work.bottom - height;
    if (top < work.top) top = work.top;
    if (left + width > work.right) left = work.right - width;
    if (left < work.left) left = work.left;
    if (left == r.left && top == r.top) continue;
    if (w && w->HandleAllocated()) {
      SetWindowPos(w->Handle(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
      bar->SetFloatLeft(left);
      bar->SetFloatTop(top);
    }
  }
}

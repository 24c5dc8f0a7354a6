// The popup window of the drop-down editors and the thread hooks that close shown popups: a popup that
// never takes the focus gets no deactivation, so clicks, application switches and the owner's going away
// are watched on the whole thread's traffic.

#include <algorithm>
#include <memory>
#include <utility>

#include "rtl/Assert.h"
#include "rtl/EndOnExit.h"
#include "rtl/ObjLinks.h"
#include "rtl/ScopeExit.h"
#include "ui/editors/cxContainer.h"
#include "ui/editors/detail/cxContainerState.h"
#include "winapi/Messages.h"

using cx_container_detail::ContainerState;
using cx_container_detail::ShownPopups;

namespace {

// Order matters here. Popup appends, so the back of the list is the popup shown last, and
// GetMessageHook, the WM_SHOWWINDOW rule and Deactivate all count on that. The state is
// dereferenced unchecked; code that may run without it calls ShownPopups and tests for null.
std::vector<TcxCustomPopupWindow*>& ShownList() { return ContainerState->ShownPopups; }

// Compares pointers without touching the popup, so it may be asked about one that has been freed
// meanwhile. Loops over a copied list rely on this before they use an entry.
bool InShownList(TcxCustomPopupWindow* APopup) {
  std::vector<TcxCustomPopupWindow*>* list = ShownPopups();
  return list && std::find(list->begin(), list->end(), APopup) != list->end();
}

void RemoveFromShownList(TcxCustomPopupWindow* APopup) {
  if (std::vector<TcxCustomPopupWindow*>* list = ShownPopups())
    list->erase(std::remove(list->begin(), list->end(), APopup), list->end());
}

// Null for a control that is not windowed or whose window does not exist yet. HandleAllocated is
// asked before Handle, so a mere lookup does not make a window.
HWND WindowOf(TControl* AControl) {
  auto* w = dynamic_cast<TWinControl*>(AControl);
  return w && w->HandleAllocated() ? w->Handle() : nullptr;
}

// A null control counts as destroying, so callers need no separate null test before they reach the
// owner's form.
bool IsControlDestroying(TControl* AControl) {
  return !AControl || AControl->ComponentState().Contains(csDestroying);
}

// Wnd is AParent's window or one of its descendants.
bool IsWindowOrDescendant(HWND AParent, HWND AWnd) { return AParent && AWnd && (AParent == AWnd || IsChild(AParent, AWnd)); }

// The popup is the application's active form (it keeps that while another application is active).
bool IsActivePopupForm(TcxCustomPopupWindow* APopup) {
  if (!APopup->HandleAllocated()) return false;
  return GetActiveWindow() == APopup->Handle() || (Screen && Screen->ActiveForm() == APopup);
}

// Answers the one message it stands in for with 1, unhandled, after putting the saved procedure back.
LRESULT SuppressingWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  (void)msg, (void)wParam, (void)lParam;
  cx_container_detail::TcxContainerState* st = ContainerState.Get();
  if (st && hwnd == st->SuppressedWnd && st->SavedWndProc) {
    SetWindowLongPtr(hwnd, GWLP_WNDPROC, st->SavedWndProc);
    st->SavedWndProc = 0;
    st->SuppressedWnd = nullptr;
  }
  // Nonzero from WM_NCACTIVATE lets the activation change go ahead. The default procedure, which
  // would redraw the title bar as inactive, is skipped, so the form keeps its active look while
  // its popup is up.
  return 1;
}

// A WH_CALLWNDPROC hook sees a sent message before the window does but cannot stop it. The window
// procedure is therefore swapped while the hook runs, and the message lands in SuppressingWndProc.
void SuppressNextMessage(HWND AWnd) {
  cx_container_detail::TcxContainerState& st = *ContainerState;
  // Swapping twice on one window would also save SuppressingWndProc as the window's own procedure
  // and lose the real one.
  if (st.SavedWndProc) return;  // one message at a time: the one about to be delivered
  st.SavedWndProc = GetWindowLongPtr(AWnd, GWLP_WNDPROC);
  st.SuppressedWnd = AWnd;
  SetWindowLongPtr(AWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SuppressingWndProc));
}

// Closing a popup runs handlers that may change the list, so each case below walks a copy, leaves
// its loop after closing, or starts again from the beginning.
void CallWndProcRules(const CWPSTRUCT& cwp) {
  std::vector<TcxCustomPopupWindow*>& list = ShownList();
  HWND wnd = cwp.hwnd;
  switch (cwp.message) {
    case WM_DESTROY:
      for (TcxCustomPopupWindow* p : std::vector<TcxCustomPopupWindow*>(list)) {
        if (p->IsDestroying()) continue;
        if (WindowOf(p) == wnd) {
          p->Close();
          break;
        }
      }
      break;
    case WM_CLOSE:
      for (TcxCustomPopupWindow* p : std::vector<TcxCustomPopupWindow*>(list)) {
        if (p->IsDestroying() || !InShownList(p)) continue;
        if (WindowOf(p) == wnd) {
          TObjectLink<TcxCustomPopupWindow> alive(p);
          p->Close();
          // The close is passed on to the owner's form only if the popup really went: a refused
          // close leaves it in the list, and its handlers may have freed it.
          if (alive && !InShownList(p) && p->TakesFocus() && !IsControlDestroying(p->OwnerControl()))
            if (TCustomForm* form = GetParentForm(p->OwnerControl()))
              if (form->HandleAllocated()) SendMessage(form->Handle(), WM_CLOSE, 0, 0);
          break;
        }
        // A popup without the focus goes when the window being closed is its owner's form, or when
        // that form is missing or has no window.
        if (!p->TakesFocus() && !IsControlDestroying(p->OwnerControl())) {
          TCustomForm* form = GetParentForm(p->OwnerControl());
          if (!form || !form->HandleAllocated() || form->Handle() == wnd) p->CloseUp(false);
          break;
        }
      }
      break;
    case WM_SHOWWINDOW:
      // A zero wParam means that the window is being hidden.
      if (cwp.wParam != 0) break;
      for (size_t i = list.size(); i-- > 0;) {
        TcxCustomPopupWindow* p = list[i];
        if (p->IsDestroying()) continue;
        if (WindowOf(p->OwnerControl()) == wnd) {
          // Takes the popup whose owner is being hidden together with those shown after it, and
          // closes them newest first. With A, B, C listed and B's owner hidden, i is 1, C closes,
          // then B, and A stays. The list is asked again before each close because closing C may
          // already have taken B along.
          std::vector<TcxCustomPopupWindow*> toClose(list.begin() + static_cast<ptrdiff_t>(i), list.end());
          for (auto it = toClose.rbegin(); it != toClose.rend(); ++it)
            if (InShownList(*it)) (*it)->CloseUp(false);
          break;
        }
      }
      break;
    case WM_WINDOWPOSCHANGED:
      // CloseUp erases from the list being iterated, which invalidates the iterator; hence the
      // break and a fresh pass until one closes nothing.
      for (bool again = true; again;) {
        again = false;
        for (TcxCustomPopupWindow* p : list) {
          if (p->IsDestroying() || !p->HandleAllocated() || IsControlDestroying(p->OwnerControl())) continue;
          HWND owner = WindowOf(p->OwnerControl());
          // IsWindowVisible is also false when a parent of the owner is hidden, although the
          // owner's own visible style is still set.
          if (owner && owner == wnd && !IsWindowVisible(owner)) {
            p->CloseUp(false);
            again = true;
            break;
          }
        }
      }
      break;
    case WM_ACTIVATEAPP:
      if (cwp.wParam != 0) break;
      for (bool again = true; again;) {
        again = false;
        for (TcxCustomPopupWindow* p : list) {
          // Posted rather than sent: the call hook sees sent messages only, so this one escapes
          // the WM_NCACTIVATE rule below and the title bar does turn inactive.
          if (TCustomForm* form = GetParentForm(p->OwnerControl()))
            if (form->HandleAllocated()) PostMessage(form->Handle(), WM_NCACTIVATE, FALSE, 0);
          // The active popup that holds the focus survives a switch to another application and is
          // there when the user returns.
          if (p->TakesFocus() && IsActivePopupForm(p)) continue;
          // Read before closing, because the closing handlers may free the popup.
          TControl* owner = p->OwnerControl();
          p->CloseUp(false);
          if (auto* container = dynamic_cast<TcxContainer*>(owner)) container->FocusChanged();
          again = true;
          break;
        }
      }
      break;
    case WM_NCACTIVATE: {
      if (cwp.wParam != 0) break;
      // True while MouseRules closes a popup because of a click, and then it covers whichever
      // window is losing its active title bar. Otherwise only a form that owns a shown popup is
      // covered.
      bool suppress = ContainerState->NCActivateSuppression;
      if (!suppress)
        for (TcxCustomPopupWindow* p : list) {
          if (p->IsDestroying()) continue;
          TCustomForm* form = GetParentForm(p->OwnerControl());
          if (form && form->HandleAllocated() && form->Handle() == wnd) {
            suppress = true;
            break;
          }
        }
      if (suppress) SuppressNextMessage(wnd);
      break;
    }
    default:
      break;
  }
}

LRESULT CallWndProcHook(int ACode, WPARAM wParam, LPARAM lParam) {
  if (ACode == HC_ACTION && ShownPopups() && !ShownPopups()->empty()) {
    // An exception must not unwind through the system code that called the hook. It is reported
    // here, and the hook chain still continues.
    try {
      CallWndProcRules(*reinterpret_cast<CWPSTRUCT*>(lParam));
    } catch (...) {
      if (Application) Application->HandleException(nullptr);
    }
  }
  return CallNextHookEx(ContainerState->CallWndProcHook, ACode, wParam, lParam);
}

LRESULT GetMessageHook(int ACode, WPARAM wParam, LPARAM lParam) {
  // Without PM_REMOVE the message was only peeked at and stays in the queue, so it is judged when
  // it is actually taken out.
  if (ACode == HC_ACTION && (wParam & PM_REMOVE) && ShownPopups() && !ShownPopups()->empty()) {
    MSG* msg = reinterpret_cast<MSG*>(lParam);
    if (msg->message == WM_SYSKEYDOWN) {
      // The popup shown last decides. Alt+Down passes, since IsPopupKey accepts VK_DOWN; other Alt
      // keys become WM_NULL, which windows ignore. A modal popup with the focus is exempt because
      // ModalLoop filters its own Alt keys.
      TcxCustomPopupWindow* top = ShownPopups()->back();
      if (!(top->TakesFocus() && top->IsModal()) && !top->IsPopupKey(static_cast<uint16_t>(msg->wParam)))
        msg->message = WM_NULL;
    }
  }
  return CallNextHookEx(ContainerState->GetMessageHook, ACode, wParam, lParam);
}

// The owner's rectangle on the screen, as the popup keeps it.
RECT OwnerScreenBounds(TcxCustomPopupWindow* APopup) {
  // The anchor is kept in the parent's client coordinates. If the parent's client origin is at
  // (300,200) on the screen, an anchor of (10,20)-(110,40) moves by (300,200) to
  // (310,220)-(410,240). Without a parent the rectangle is used as it stands.
  RECT r = APopup->AnchorBounds();
  if (TControl* parent = APopup->AnchorParent()) {
    POINT tl = parent->ClientToScreen(POINT{r.left, r.top});
    OffsetRect(&r, tl.x - r.left, tl.y - r.top);
  }
  return r;
}

// Closes the popups a left click outside them leaves behind; true when the click must be swallowed.
bool MouseRules(UINT AMsg, HWND AWnd, POINT APoint) {
  std::vector<TcxCustomPopupWindow*>& list = ShownList();
  bool discard = false;
  // The index advances only past popups that stay. After a close the scan restarts at 0, since
  // handlers may have removed or added entries anywhere.
  for (size_t i = 0; i < list.size();) {
    TcxCustomPopupWindow* p = list[i];
    // A focus-capturing popup that is not active closes by its deactivation instead.
    if (p->TakesFocus() && !IsActivePopupForm(p)) {
      ++i;
      continue;
    }
    // A click in the popup, or in another popup opened from a control on it, does not close it.
    if ((p->HandleAllocated() && AWnd == p->Handle()) || IsWindowInsidePopup(p, AWnd)) {
      ++i;
      continue;
    }
    TControl* owner = p->OwnerControl();
    TCustomForm* ownerForm = GetParentForm(owner);
    auto* ownerPopup = dynamic_cast<TcxCustomPopupWindow*>(ownerForm);
    // The second test closes nested popups in turn. Say A holds an editor that owns B, and the
    // click hits the main form: A closes first, the scan restarts, and B goes because its owner's
    // form A is no longer shown.
    if (IsWindowOnControlForm(owner, AWnd) || (ownerPopup && !IsPopupWindowShown(ownerPopup))) {
      HWND ownerWnd = WindowOf(owner);
      // Window, bounds and hit test are taken before the close, which may free both the popup and
      // its owner.
      RECT ownerBounds = OwnerScreenBounds(p);
      bool onOwner = IsWindowOrDescendant(ownerWnd, AWnd) && (AMsg == WM_LBUTTONDOWN || AMsg == WM_LBUTTONDBLCLK) &&
                     PtInRect(&ownerBounds, APoint);
      TObjectLink<TControl> ownerAlive(owner);
      {
        bool& suppression = ContainerState->NCActivateSuppression;
        // Hiding the popup can send WM_NCACTIVATE to forms, and the flag makes CallWndProcRules
        // suppress it. The former value is put back, even after an exception, so nested closes do
        // not clear it early.
        const bool suppressed = std::exchange(suppression, true);
        ScopeExit restore([&] { suppression = suppressed; });
        p->CloseUpByHook();
      }
      // If closing freed or hid the owner, the click aimed at it is swallowed. Clicks outside the
      // client area never count as on the owner, so they are passed on.
      if (onOwner && (!ownerAlive || IsControlDestroying(owner) || !owner->Visible())) discard = true;
      i = 0;
      continue;
    }
    ++i;
  }
  return discard;
}

LRESULT MouseHook(int ACode, WPARAM wParam, LPARAM lParam) {
  if (ACode == HC_ACTION && ShownPopups() && !ShownPopups()->empty()) {
    UINT msg = static_cast<UINT>(wParam);
    if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_NCLBUTTONDOWN || msg == WM_NCLBUTTONDBLCLK) {
      auto* mh = reinterpret_cast<MOUSEHOOKSTRUCT*>(lParam);
      bool discard = false;
      try {
        discard = MouseRules(msg, mh->hwnd, mh->pt);
      } catch (...) {
        if (Application) Application->HandleException(nullptr);
      }
      // A nonzero result makes the system drop the mouse message. The next hook is deliberately
      // not called for it.
      if (discard) return 1;
    }
  }
  return CallNextHookEx(ContainerState->MouseHook, ACode, wParam, lParam);
}

}  // namespace

// ---- the unit's life ---------------------------------------------------------------------------------------

void cx_container_detail::InstallPopupHooks() {
  TcxContainerState& st = *ContainerState;
  // A second set would chain every hook twice and leave the first set installed for ever.
  VORN_ASSERT(!st.CallWndProcHook && !st.GetMessageHook && !st.MouseHook);
  // The hooks watch this one thread, so installation has to happen on the thread that shows the
  // popups. The null module handle is allowed because the procedures belong to this process.
  DWORD thread = GetCurrentThreadId();
  st.CallWndProcHook = SetWindowsHookEx(WH_CALLWNDPROC, &CallWndProcHook, nullptr, thread);
  st.GetMessageHook = SetWindowsHookEx(WH_GETMESSAGE, &GetMessageHook, nullptr, thread);
  st.MouseHook = SetWindowsHookEx(WH_MOUSE, &MouseHook, nullptr, thread);
}

// Uses Get so that it can be asked when the state does not exist; the answer is then false. A
// partial set counts as not installed.
bool cxPopupHooksInstalled() {
  cx_container_detail::TcxContainerState* st = ContainerState.Get();
  return st && st->CallWndProcHook && st->GetMessageHook && st->MouseHook;
}

// A window whose next message was to be suppressed gets its own procedure back.
void cx_container_detail::RemovePopupHooks() {
  TcxContainerState& st = *ContainerState;
  if (st.MouseHook) UnhookWindowsHookEx(st.MouseHook);
  if (st.GetMessageHook) UnhookWindowsHookEx(st.GetMessageHook);
  if (st.CallWndProcHook) UnhookWindowsHookEx(st.CallWndProcHook);
  st.MouseHook = st.GetMessageHook = st.CallWndProcHook = nullptr;
  // The window may have been destroyed since the swap, hence IsWindow. The hooks are removed
  // first, so no new swap can start after this one is undone.
  if (st.SavedWndProc && IsWindow(st.SuppressedWnd)) SetWindowLongPtr(st.SuppressedWnd, GWLP_WNDPROC, st.SavedWndProc);
  st.SavedWndProc = 0;
  st.SuppressedWnd = nullptr;
  st.ShownPopups.clear();
}

// This is the live list, not a copy. Take a copy before a loop that may close or show popups.
const std::vector<TcxCustomPopupWindow*>& cxShownPopups() { return ShownList(); }

bool IsPopupWindowShown(TCustomForm* AForm) {
  auto* p = dynamic_cast<TcxCustomPopupWindow*>(AForm);
  return p && InShownList(p);
}

// Posted, so the popup closes later from the message loop and not inside the caller's own code.
// WndProc does the closing on CM_CLOSEPOPUPWINDOW.
void PostCloseUp(TcxCustomPopupWindow* APopup) {
  if (APopup && APopup->HandleAllocated()) PostMessage(APopup->Handle(), CM_CLOSEPOPUPWINDOW, 0, 0);
}

namespace {
// Follows the control tree as well as the window tree, and so finds a control whose window lies
// outside its parent control's window.
bool IsWindowInsideControl(TWinControl* AControl, HWND AWnd) {
  for (int32_t i = 0; i < AControl->ControlCount(); ++i) {
    auto* child = dynamic_cast<TWinControl*>(AControl->Controls(i));
    if (!child || !child->HandleAllocated()) continue;
    if (child->Handle() == AWnd || IsChild(child->Handle(), AWnd) || IsWindowInsideControl(child, AWnd)) return true;
  }
  return false;
}
}  // namespace

bool IsWindowInsidePopup(TCustomForm* APopup, HWND AWnd) {
  // The popup's own window answers false; callers that want it included compare the handle
  // themselves.
  if (!APopup || !AWnd || !APopup->HandleAllocated() || APopup->Handle() == AWnd) return false;
  if (IsChild(APopup->Handle(), AWnd)) return true;
  if (IsWindowInsideControl(APopup, AWnd)) return true;
  // A window in a popup opened from this one counts as inside, to any depth: if A owns B and B
  // owns C, a window in C is inside A.
  if (dynamic_cast<TcxCustomPopupWindow*>(APopup) && ShownPopups())
    for (TcxCustomPopupWindow* other : std::vector<TcxCustomPopupWindow*>(*ShownPopups())) {
      if (other == APopup || GetParentForm(other->OwnerControl()) != APopup) continue;
      if ((other->HandleAllocated() && other->Handle() == AWnd) || IsWindowInsidePopup(other, AWnd)) return true;
    }
  return false;
}

bool IsWindowOnControlForm(TControl* AControl, HWND AWnd) {
  if (!AControl) return false;
  TCustomForm* form = GetParentForm(AControl);
  if (!form || !form->HandleAllocated()) return false;
  if (form->Handle() == AWnd || IsWindowInsidePopup(form, AWnd)) return true;
  // A form with no parent control but a child window style is embedded in a window that is not one
  // of the runtime's controls. The root window around it then counts as the control's form too.
  if (!form->Parent() && (GetWindowLong(form->Handle(), GWL_STYLE) & WS_CHILD)) {
    HWND top = GetAncestor(form->Handle(), GA_ROOT);
    return top == AWnd || IsChild(top, AWnd);
  }
  return false;
}

// ---- TcxCustomPopupWindow ------------------------------------------------------------------------------------

TcxCustomPopupWindow::TcxCustomPopupWindow(TControl* AOwnerControl)
    : TcxPopupWindow(nullptr), FOwnerControl(AOwnerControl) {}

void TcxCustomPopupWindow::AfterConstruction() {
  inherited::AfterConstruction();
  SetFormStyle(fsNormal);
  SetVisible(false);
  FStyle = GetStyleClass().Create(this, false, cssNormal, nullptr);
  FStyle->OnChanged = TNotifyEvent(this, &TcxCustomPopupWindow::StyleChanged);
  FViewInfo = CreateAs<TcxContainerViewInfo>(GetViewInfoClass());
  FTakesFocus = true;
  SetKeyPreview(true);
  FIsModal = true;
  // Asks the owner to report its destruction, upon which Notification clears FOwnerControl. Later
  // code can therefore treat a null owner as gone.
  if (FOwnerControl) FOwnerControl->FreeNotification(this);
  if (FOwnerControl) {
    SetAnchorBounds(FOwnerControl->BoundsRect());
    SetAnchorParent(FOwnerControl->Parent());
  }
}

void TcxCustomPopupWindow::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Two separate tests, because one component may be both the focused control and the owner.
  if (AComponent == FFocusedControl) FFocusedControl = nullptr;
  if (AComponent == FOwnerControl) FOwnerControl = nullptr;
}

void TcxCustomPopupWindow::BeforeDestruction() {
  // Leaves the list before anything is torn down, so the hooks cannot pick a dying popup.
  RemoveFromShownList(this);
  if (FOwnerControl) FOwnerControl->RemoveFreeNotification(this);
  if (FFocusedControl) FFocusedControl->RemoveFreeNotification(this);
  inherited::BeforeDestruction();
}

TcxCustomPopupWindow::~TcxCustomPopupWindow() {
  RemoveFromShownList(this);
  FreeAndNil(FViewInfo);
  if (FStyle) {
    // Detached first, so that the style cannot call StyleChanged on a half-destroyed popup while
    // it is being freed.
    FStyle->OnChanged = TNotifyEvent();
    FreeAndNil(FStyle);
  }
}

void TcxCustomPopupWindow::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  TCustomForm* ownerForm = GetParentForm(FOwnerControl);
  if (FTakesFocus) {
    if (ownerForm && ownerForm->HandleAllocated()) Params.WndParent = ownerForm->Handle();
    Params.Style &= ~WS_CHILD;
    Params.Style |= WS_POPUP;
    // With FTopMostAsOwner set, the window is topmost if the owner's form is, or if there is no
    // form window to compare with.
    if (FTopMostAsOwner &&
        (!ownerForm || !ownerForm->HandleAllocated() ||
         (GetWindowLong(ownerForm->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST)))
      Params.ExStyle |= WS_EX_TOPMOST;
  } else {
    // Replaces the inherited style altogether. A WS_CHILD window cannot be created without a
    // parent, so the owner's window is used, or failing that its form's; CreateWnd detaches it
    // afterwards.
    Params.Style = WS_CHILD;
    Params.ExStyle |= WS_EX_TOOLWINDOW;
    if (!Params.WndParent) Params.WndParent = WindowOf(FOwnerControl);
    if (!Params.WndParent && ownerForm && ownerForm->HandleAllocated()) Params.WndParent = ownerForm->Handle();
  }
  Params.Style |= WS_CLIPCHILDREN;
}

void TcxCustomPopupWindow::CreateWnd() {
  inherited::CreateWnd();
  // Detached, the window floats over the desktop without ever becoming active.
  if (!FTakesFocus && HandleAllocated()) ::SetParent(Handle(), nullptr);
}

void TcxCustomPopupWindow::CreateHandle() {
  // The hooks treat a popup whose window is being made as shown.
  bool listed = InShownList(this);
  if (!listed) ShownList().push_back(this);
  EndOnExit restore([&] { if (!listed) RemoveFromShownList(this); });
  inherited::CreateHandle();
}

// VK_PRIOR to VK_DOWN is 0x21 to 0x28: Page Up, Page Down, End, Home and the four arrows.
bool TcxCustomPopupWindow::IsPopupKey(uint16_t AKey) { return (AKey >= VK_PRIOR && AKey <= VK_DOWN) || AKey == VK_F4; }

void TcxCustomPopupWindow::DoClosed() {
  if (OnClosed) OnClosed(this);
}
void TcxCustomPopupWindow::DoClosing() {
  if (OnClosing) OnClosing(this);
}
void TcxCustomPopupWindow::DoShowed() {
  if (OnShowed) OnShowed(this);
}

void TcxCustomPopupWindow::CalculatePosition(POINT& P) {
  if (!CanShrinkToWorkArea()) return;
  RECT r = GetMonitorWorkAreaAtPoint(P);
  // Cuts the popup to the work area instead of moving it whole. With a work area of 1000 by 700
  // from the origin, a 300 by 200 popup at (-50,600) becomes 250 wide at x 0, and 100 high because
  // only 100 remain below 600.
  int32_t w = Width(), h = Height();
  if (P.x < r.left) {
    w -= r.left - P.x;
    P.x = r.left;
  }
  if (P.y < r.top) {
    h -= r.top - P.y;
    P.y = r.top;
  }
  w = std::min<int32_t>(w, r.right - P.x);
  h = std::min<int32_t>(h, r.bottom - P.y);
  SetWidth(w);
  SetHeight(h);
  // Constraints may have refused the height asked for; a popup at the top edge then moves down by it.
  if (Height() != h && P.y == r.top) P.y += h - Height();
}

void TcxCustomPopupWindow::Popup(TWinControl* AFocusedControl) {
  if (InShownList(this)) return;
  // Only the hooks close a popup that never takes the focus: without them it would stay on the screen.
  VORN_ASSERT(cxPopupHooksInstalled());
  // Event handlers and focus changes below may free the popup, so the link is tested after such
  // calls before a member is touched again.
  TObjectLink<TcxCustomPopupWindow> alive(this);
  // The owner may have moved or changed parent since construction, so the anchor is read afresh.
  if (FOwnerControl) {
    SetAnchorBounds(FOwnerControl->BoundsRect());
    SetAnchorParent(FOwnerControl->Parent());
  }
  // The order counts: the font affects the size, and the position is worked out from the size.
  TakeOwnerFont();
  FitSizeToControls();
  POINT p{Left(), Top()};
  ComputePopupPosition(p);
  CalculatePosition(p);

  // Listed before the window appears, so that the hooks already watch it and CreateHandle finds it
  // listed and leaves it there.
  ShownList().push_back(this);
  if (OnShowing) OnShowing(this);
  if (!alive) return;

  SetBounds(p.x, p.y, Width(), Height());
  Show();
  if (!alive) return;

  if (FTakesFocus) {
    // A control that cannot take the focus or is no tab stop is passed over for the first one in
    // tab order, and failing that the popup itself is focused.
    if (AFocusedControl && AFocusedControl->CanFocus() && AFocusedControl->TabStop())
      FFocusedControl = AFocusedControl;
    else
      FFocusedControl = FindNextControl(nullptr, true, true, false);
    if (!FFocusedControl) FFocusedControl = this;
  } else {
    FFocusedControl = AFocusedControl;
  }
  if (FFocusedControl && FFocusedControl != this) FFocusedControl->FreeNotification(this);
  // Without its own focus, a popup leaves the keyboard where it is when there is nothing to focus.
  if (FFocusedControl)
    FFocusedControl->SetFocus();
  else if (FTakesFocus)
    SetFocus();
  if (!alive) return;

  TCustomForm* ownerForm = GetParentForm(FOwnerControl);
  bool topMost = !ownerForm || !ownerForm->HandleAllocated() ||
                 (GetWindowLong(ownerForm->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  if (!FTakesFocus && !topMost && Screen) {
    // A floating list stays above every visible stay-on-top form, or it would open beneath one.
    for (int32_t i = 0; i < Screen->FormCount(); ++i) {
      TCustomForm* f = Screen->Forms(i);
      if (f != this && f->FormStyle() == fsStayOnTop && f->Visible()) topMost = true;
    }
  }
  if (HandleAllocated())
    SetWindowPos(Handle(), topMost ? HWND_TOPMOST : HWND_TOP, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // A result left from an earlier showing would make ModalLoop close the popup on its first pass.
  SetModalResult(mrNone);
  DoShowed();
  // For a modal popup that takes the focus, Popup returns only once the loop has ended.
  if (alive && FTakesFocus && FIsModal) ModalLoop();
}

void TcxCustomPopupWindow::ModalLoop() {
  // On the heap: the optimiser otherwise takes the link's registration for a dangling local address.
  auto link = std::make_unique<TObjectLink<TcxCustomPopupWindow>>(this);
  TObjectLink<TcxCustomPopupWindow>& alive = *link;
  // CloseUp hides the popup, which ends the loop; so do its destruction and the application's
  // termination.
  while (alive && Visible() && Application && !Application->Terminated()) {
    MSG m;
    // Alt+Enter, Alt and Alt+Space do nothing while the popup is up.
    if (PeekMessage(&m, nullptr, WM_SYSKEYDOWN, WM_SYSKEYDOWN, PM_NOREMOVE) &&
        (m.wParam == VK_RETURN || m.wParam == VK_MENU || m.wParam == VK_SPACE))
      PeekMessage(&m, nullptr, WM_SYSKEYDOWN, WM_SYSKEYDOWN, PM_REMOVE);
    // If CloseQuery refuses, CloseUp sets the result back to mrNone and the loop carries on.
    if (ModalResult() != mrNone) CloseUp(true);
    if (!alive || !Visible()) break;
    Application->HandleMessage();
  }
}

void TcxCustomPopupWindow::CloseUp(bool AAskCloseQuery) {
  if (!InShownList(this)) return;
  TObjectLink<TcxCustomPopupWindow> alive(this);
  if (AAskCloseQuery && !CloseQuery()) {
    if (alive) SetModalResult(mrNone);
    return;
  }
  if (!alive) return;
  // Leaving the list before the handlers run makes a nested CloseUp return at its first line, and
  // the hooks no longer see this popup.
  RemoveFromShownList(this);
  DoClosing();
  if (!alive) return;
  if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
  Hide();
  if (!alive) return;
  DoClosed();
  if (!alive) return;
  // Otherwise a hidden window would go on receiving the mouse.
  HWND capture = GetCapture();
  if (capture && HandleAllocated() && (capture == Handle() || IsChild(Handle(), capture))) ReleaseCapture();
}

void TcxCustomPopupWindow::CloseUpByHook() {
  // The popup's closing handlers may free it: the flag goes back only on a popup that still exists.
  // The link on the heap, as in ModalLoop: the optimiser takes a stack link for a dangling local address.
  auto alive = std::make_unique<TObjectLink<TcxCustomPopupWindow>>(this);
  // While the flag is set Deactivate returns at once, so hiding this window does not set off a
  // second round of closing among the other popups.
  const bool closing = std::exchange(FClosingByHook, true);
  ScopeExit restore([&] {
    if (*alive) FClosingByHook = closing;
  });
  CloseUp(false);
}

void TcxCustomPopupWindow::VisibilityChanged() {
  if (Visible()) return;
  TCustomForm* form = GetParentForm(FOwnerControl);
  auto* owner = dynamic_cast<TWinControl*>(FOwnerControl);
  if (!form || !owner || !form->HandleAllocated()) return;
  // The focus is handed to the owner only when it has fallen back to the bare form; if the user
  // has already moved to another control, it stays there.
  if (GetFocus() == form->Handle() && owner->CanFocus() && !form->ComponentState().Contains(csDesigning))
    owner->SetFocus();
}

bool TcxCustomPopupWindow::Focused() {
  if (!InShownList(this) || !FTakesFocus || !HandleAllocated()) return false;
  HWND focus = GetFocus();
  return focus == Handle() || IsWindowInsidePopup(this, focus);
}

void TcxCustomPopupWindow::Deactivate() {
  if (FClosingByHook || !ShownPopups() || ShownPopups()->empty()) return;
  TObjectLink<TcxCustomPopupWindow> alive(this);
  HWND active = GetActiveWindow();
  std::vector<TcxCustomPopupWindow*> snapshot(*ShownPopups());
  // Works from the newest popup down. With A, B, C shown and B becoming active, C closes, then B
  // is met and the walk ends with A and B open.
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
    TcxCustomPopupWindow* p = *it;
    if (!InShownList(p)) continue;
    // The popups below the active one, this one included, stay open.
    if (p->HandleAllocated() && p->Handle() == active) return;
    // A disabled popup is passed over; a window is typically disabled while a modal dialog is open
    // above it.
    if (p->HandleAllocated() && IsWindowEnabled(p->Handle())) p->CloseUp(false);
  }
  // Reached when no shown popup is the active window. It matters if the loop passed over this
  // popup; if it is already closed, CloseUp does nothing.
  if (alive && ShownPopups() && !ShownPopups()->empty()) CloseUp(false);
}

void TcxCustomPopupWindow::KeyDown(uint16_t& Key, TShiftState Shift) {
  // The first Escape during a mouse capture only ends the capture, and the key is zeroed so that
  // nothing else acts on it. The next Escape takes the inherited path.
  if (Key == VK_ESCAPE && InShownList(this) && HandleAllocated()) {
    HWND capture = GetCapture();
    if (capture && (capture == Handle() || IsChild(Handle(), capture))) {
      ReleaseCapture();
      Key = 0;
      return;
    }
  }
  inherited::KeyDown(Key, Shift);
}

void TcxCustomPopupWindow::PaintWindow(HDC DC) {
  // The view info paints the popup; a popup that laid out nothing fills its client area.
  if (IsRectEmpty(&FViewInfo->Bounds)) {
    RECT r{0, 0, Width(), Height()};
    FViewInfo->Bounds = FViewInfo->BorderRect = FViewInfo->ClientRect = r;
    FViewInfo->BorderStyle = cbsNone;
    FViewInfo->SetBackgroundColor(FStyle->Color());
  }
  TCanvas canvas;
  canvas.SetHandle(DC);
  {
    TcxCanvas cx(&canvas);
    FViewInfo->Draw(&cx);
  }
  // The device context belongs to the caller, so it is detached before the canvas is destroyed.
  canvas.SetHandle(nullptr);
  inherited::PaintWindow(DC);
}

// Window styles are set in CreateParams, so a changed setting needs a new window. CloseUp must
// come before Popup, which returns at once for a listed popup. If the popup is modal, the setter
// that led here does not return until it closes again.
void TcxCustomPopupWindow::ReshowAfterWindowChange() {
  if (HandleAllocated()) RecreateWnd();
  if (InShownList(this)) {
    TWinControl* focused = FFocusedControl;
    CloseUp(false);
    Popup(focused);
  }
}

void TcxCustomPopupWindow::SetCaptureFocus(bool Value) {
  if (FTakesFocus == Value) return;
  FTakesFocus = Value;
  ReshowAfterWindowChange();
}

void TcxCustomPopupWindow::SetTopMostAsOwner(bool Value) {
  if (FTopMostAsOwner == Value) return;
  FTopMostAsOwner = Value;
  ReshowAfterWindowChange();
}

void TcxCustomPopupWindow::WndProc(TMessage& Message) {
  // On the heap, as in ModalLoop: the optimiser takes a stack link for a dangling local address.
  auto link = std::make_unique<TObjectLink<TcxCustomPopupWindow>>(this);
  TObjectLink<TcxCustomPopupWindow>& alive = *link;
  switch (Message.Msg) {
    case WM_ACTIVATEAPP:
      // The hooks decide what an application switch closes.
      if (HandleAllocated()) Message.Result = DefWindowProc(Handle(), Message.Msg, Message.WParam, Message.LParam);
      return;
    case WM_ERASEBKGND:
      if (GetFlag74()) break;
      // Reports the background as erased, since PaintWindow covers the client area; erasing first
      // would flicker.
      Message.Result = 1;
      return;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: {
      inherited::WndProc(Message);
      if (!alive) return;
      // LParam carries the child control that the mouse entered or left; null stands for the popup
      // itself.
      auto* control = reinterpret_cast<TControl*>(Message.LParam);
      if (!control) control = this;
      if (Message.Msg == CM_MOUSEENTER)
        MouseEnter(control);
      else
        MouseLeave(control);
      return;
    }
    case CM_CLOSEPOPUPWINDOW: {
      {
        // As in CloseUpByHook, the flag keeps Deactivate out of the way and is put back only if
        // the popup survives.
        const bool closing = std::exchange(FClosingByHook, true);
        ScopeExit restore([&] {
          if (alive) FClosingByHook = closing;
        });
        CloseUp(false);
      }
      if (!alive) return;
      if (HWND owner = WindowOf(FOwnerControl)) SendMessage(owner, WM_SETFOCUS, 0, 0);
      return;
    }
    case CM_SHOWPOPUPWINDOW:
      Popup(FFocusedControl);
      return;
    case WM_ACTIVATE:
      inherited::WndProc(Message);
      // The form hears of its deactivation only when the focus moves to a control of another form; a
      // popup must close also when the newly active window has no control to focus.
      // An application switch (no window of ours becomes active) is left to the hooks.
      if (alive && LOWORD(Message.WParam) == WA_INACTIVE && Message.LParam != 0 && FTakesFocus) Deactivate();
      return;
    default:
      break;
  }
  inherited::WndProc(Message);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomPopupWindow)

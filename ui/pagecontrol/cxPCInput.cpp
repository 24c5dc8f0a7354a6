// Mouse and keyboard of the tab control: hot tracking, clicks, the navigator with its auto-repeat, the wheel,
// arrow keys and accelerators, and the go-to-page menu.

#include "rtl/EndOnExit.h"
#include <algorithm>

#include "ui/pagecontrol/cxPC.h"
#include "ui/pagecontrol/cxPCPainters.h"

namespace {

// The longer first wait keeps a short click on a scroll button to a single step; RepeatTimerTick
// switches to the shorter interval from its first tick.
constexpr int32_t kFirstRepeatDelay = 300;
constexpr int32_t kRepeatInterval = 150;

}  // namespace

// ---- hot tracking -------------------------------------------------------------------------------------------

// Moves one of the hot, pressed or focused marks to another visible tab; both tabs repaint.
void TcxCustomTabControl::MoveTabMark(int32_t& AMark, int32_t VisibleIndex, TcxPCTabPropertyChanged AKind) {
  if (VisibleIndex == AMark) return;
  const int32_t old = AMark;
  AMark = VisibleIndex;
  // The old index may point past the end when tabs have gone since it was set, so it is checked;
  // with 3 tabs left, an old mark of 4 is dropped without a repaint.
  if (old != -1 && old < VisibleTabCount()) FTabs->TabChanged(old, AKind);
  if (VisibleIndex != -1) FTabs->TabChanged(VisibleIndex, AKind);
}

void TcxCustomTabControl::SetHotTab(int32_t VisibleIndex) {
  MoveTabMark(FHotTabVisibleIndex, VisibleIndex, tpcHotTrack);
}

void TcxCustomTabControl::SetPressedTab(int32_t VisibleIndex) {
  MoveTabMark(FPressedTabVisibleIndex, VisibleIndex, tpcPressed);
}

void TcxCustomTabControl::SetFocusedTab(int32_t VisibleIndex) {
  MoveTabMark(FFocusedTabVisibleIndex, VisibleIndex, tpcTracking);
}

void TcxCustomTabControl::SetNavigatorButtonState(TcxPCNavigatorButton AButton, TcxPCNavigatorButtonState AState) {
  const TcxPCNavigatorButtonState old = FNavigatorButtonStates[AButton];
  if (old == AState) return;
  FNavigatorButtonStates[AButton] = AState;
  if (FPainter) FPainter->RepaintNavigatorButton(AButton, old);
}

// Works out afresh which button or tab lies under the cursor and moves the hot marks there. The
// position comes from the system, not from a mouse message, so callers without coordinates, such
// as GoDialogTabChosen, can use it too. At most one button or tab ends up hot, since tabs are
// looked up only when no shown navigator button is hit.
void TcxCustomTabControl::UpdateHotTrack(TShiftState Shift) {
  if (IsLoadingOrDestroying() || IsDesigning() || !HandleAllocated() || FGoDialogOpen || !FPainter) return;
  const bool applies = FHotTrack || FPainter->IsNativePainting();
  TcxPCNavigatorButtons hotButtons;
  int32_t hotTab = -1;
  // A held left button leaves both results empty, so hot marks vanish during a press and can come
  // back with the call in MouseUp.
  if (applies && Enabled() && !Shift.Contains(ssLeft)) {
    POINT p;
    GetCursorPos(&p);
    p = ScreenToClient(p);
    TcxPCNavigatorButton button;
    if (!FNavigatorButtons.Empty() && FPainter->GetNavigatorButtonAt(p.x, p.y, button) &&
        FNavigatorButtons.Contains(button)) {
      const TcxPCNavigatorButtonState state = FNavigatorButtonStates[button];
      if (state != nbsPressed && state != nbsDisabled) hotButtons.Include(button);
    } else if (!FHideTabs) {
      const int32_t vi = TabAtPos(p.x, p.y);
      if (vi != -1 && FTabs->VisibleTabs(vi)->Enabled()) hotTab = vi;
    }
  }
  // Old hot buttons are cooled first, and only if still nbsHotTrack, so a button that has since
  // become pressed or disabled keeps that state. Both loops compare with the previous set, which
  // is why it is replaced last.
  if (hotButtons != FHotNavigatorButtons) {
    for (int b = nbTopLeft; b <= nbGoDialog; ++b) {
      const auto button = static_cast<TcxPCNavigatorButton>(b);
      if (FHotNavigatorButtons.Contains(button) && !hotButtons.Contains(button) &&
          FNavigatorButtonStates[button] == nbsHotTrack)
        SetNavigatorButtonState(button, nbsNormal);
    }
    for (int b = nbTopLeft; b <= nbGoDialog; ++b) {
      const auto button = static_cast<TcxPCNavigatorButton>(b);
      if (hotButtons.Contains(button) && !FHotNavigatorButtons.Contains(button))
        SetNavigatorButtonState(button, nbsHotTrack);
    }
    FHotNavigatorButtons = hotButtons;
  }
  SetHotTab(hotTab);
}

void TcxCustomTabControl::UpdateNavigatorButtonStates() {
  if (!FNavigatorButtons.Contains(nbTopLeft) && !FNavigatorButtons.Contains(nbBottomRight)) return;
  for (TcxPCNavigatorButton button : {nbTopLeft, nbBottomRight}) {
    if (!FNavigatorButtons.Contains(button)) continue;
    const TcxPCNavigatorButtonState old = FNavigatorButtonStates[button];
    TcxPCNavigatorButtonState state = CanScroll(button) ? (old == nbsDisabled ? nbsNormal : old) : nbsDisabled;
    if (state == old) continue;
    // Emptying the pressed set also ends the auto-repeat: RepeatTimerTick stops its timer once it
    // finds no scroll button in the set.
    if (state == nbsDisabled) {
      FHotNavigatorButtons = TcxPCNavigatorButtons{};
      FPressedNavigatorButtons = TcxPCNavigatorButtons{};
    }
    SetNavigatorButtonState(button, state);
    UpdateHotTrack(GetShiftState());
  }
}

// ---- mouse ----------------------------------------------------------------------------------------------------

void TcxCustomTabControl::DoTabClick(int32_t VisibleIndex, TShiftState Shift) {
  TcxTab* tab = FTabs->VisibleTabs(VisibleIndex);
  if (FMultiSelect && FPainter->PainterClass() && FPainter->PainterClass()->AllowsMultiSelect() &&
      Shift.Contains(ssCtrl)) {
    // Ctrl-click on the current tab asks for no current tab at all; on another tab it flips that
    // tab's selected flag instead of switching to it.
    if (tab->Index() == FTabIndex)
      SetTabIndex(-1);
    else
      tab->SetSelected(!tab->Selected());
    return;
  }
  SetTabIndex(tab->Index());
}

void TcxCustomTabControl::TabClick(int32_t VisibleIndex, TShiftState Shift) {
  // Button-like tabs are only marked as pressed here; the click itself waits for MouseUp over the
  // same tab. In the designer the click takes effect at once.
  if (FPainter->PainterClass() && FPainter->PainterClass()->PressesTabsLikeButtons() && !IsDesigning()) {
    SetPressedTab(VisibleIndex);
    return;
  }
  DoTabClick(VisibleIndex, Shift);
}

void TcxCustomTabControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TcxControl::MouseDown(Button, Shift, X, Y);
  if (!FPainter) return;
  if (!IsDesigning() && (FHideTabs || Button != mbLeft)) return;
  TObjectLink<TcxCustomTabControl> alive(this);
  UpdateHotTrack(Shift);
  TcxPCNavigatorButton button;
  if (!FNavigatorButtons.Empty() && FPainter->GetNavigatorButtonAt(X, Y, button) && FNavigatorButtons.Contains(button)) {
    const TcxPCNavigatorButtonState state = FNavigatorButtonStates[button];
    if (state == nbsPressed || state == nbsDisabled) return;
    FPressedNavigatorButtons = TcxPCNavigatorButtons{button};
    SetNavigatorButtonState(button, nbsPressed);
    if (button != nbGoDialog) {
      ScrollTabs(button);
      // The control may have been destroyed during the scroll, so no member may be touched until
      // the link has been asked.
      if (!alive.Get()) return;
      // A scroll that reached the end may have disabled the button and emptied the pressed set;
      // the timer is then not started.
      if (FPressedNavigatorButtons.Contains(button)) {
        if (!FRepeatTimer) {
          FRepeatTimer = New<TcxTimer>(this);
          FRepeatTimer->SetOnTimer(TNotifyEvent(this, &TcxCustomTabControl::RepeatTimerTick));
        }
        // Switching off and on again starts the wait anew, even if the timer is still running from
        // an earlier press.
        FRepeatTimer->SetEnabled(false);
        FRepeatTimer->SetInterval(kFirstRepeatDelay);
        FRepeatTimer->SetEnabled(true);
      }
    }
    return;
  }
  const int32_t vi = TabAtPos(X, Y);
  if (vi == -1) return;
  if (FTabs->VisibleTabs(vi)->RealEnabled() || IsDesigning()) TabClick(vi, Shift);
}

void TcxCustomTabControl::RepeatTimerTick(TObject* Sender) {
  (void)Sender;
  FRepeatTimer->SetInterval(kRepeatInterval);
  for (TcxPCNavigatorButton button : {nbTopLeft, nbBottomRight})
    if (FPressedNavigatorButtons.Contains(button)) {
      ScrollTabs(button);
      // Returning here leaves the timer on for the next step. The last line is reached only when
      // neither scroll button is held any more.
      if (FPressedNavigatorButtons.Contains(button)) return;
    }
  FRepeatTimer->SetEnabled(false);
}

void TcxCustomTabControl::StopRepeatTimer() {
  if (FRepeatTimer) FRepeatTimer->SetEnabled(false);
}

void TcxCustomTabControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TcxControl::MouseMove(Shift, X, Y);
  if (FHideTabs || FGoDialogOpen || !FPainter) return;
  for (int b = nbTopLeft; b <= nbGoDialog; ++b) {
    const auto button = static_cast<TcxPCNavigatorButton>(b);
    if (!FPressedNavigatorButtons.Contains(button)) continue;
    TcxPCNavigatorButton under;
    if (FPainter->GetNavigatorButtonAt(X, Y, under) && under == button) continue;
    // Sliding off a pressed button cancels the press; sliding back does not renew it, that takes a
    // new MouseDown.
    StopRepeatTimer();
    FPressedNavigatorButtons = TcxPCNavigatorButtons{};
    SetNavigatorButtonState(button, nbsNormal);
  }
  if (FPressedTabVisibleIndex != -1 && TabAtPos(X, Y) != FPressedTabVisibleIndex) SetPressedTab(-1);
  UpdateHotTrack(Shift);
}

void TcxCustomTabControl::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TcxControl::MouseUp(Button, Shift, X, Y);
  if (FHideTabs || Button != mbLeft || FGoDialogOpen || !FPainter) return;
  TObjectLink<TcxCustomTabControl> alive(this);
  TcxPCNavigatorButton button;
  if (!FNavigatorButtons.Empty() && FPainter->GetNavigatorButtonAt(X, Y, button) && FNavigatorButtons.Contains(button)) {
    StopRepeatTimer();
    if (FNavigatorButtonStates[button] == nbsDisabled) return;
    // The menu opens on release, and only if the go button is the one being held. Nothing follows
    // the call, as the control may be gone when the menu closes.
    if (button == nbGoDialog && FPressedNavigatorButtons == TcxPCNavigatorButtons{nbGoDialog} && !IsDesigning()) {
      OpenGoDialog();
      return;
    }
    if (FPressedNavigatorButtons.Contains(button)) {
      FPressedNavigatorButtons.Exclude(button);
      SetNavigatorButtonState(button, nbsNormal);
      UpdateHotTrack(Shift);
    }
    return;
  }
  // A press released outside the navigator ends there.
  for (int b = nbTopLeft; b <= nbGoDialog; ++b) {
    const auto pressed = static_cast<TcxPCNavigatorButton>(b);
    if (FPressedNavigatorButtons.Contains(pressed)) {
      StopRepeatTimer();
      FPressedNavigatorButtons.Exclude(pressed);
      SetNavigatorButtonState(pressed, nbsNormal);
    }
  }
  const int32_t vi = TabAtPos(X, Y);
  if (vi != -1 && (FTabs->VisibleTabs(vi)->RealEnabled() || IsDesigning())) {
    if (FPainter->PainterClass() && FPainter->PainterClass()->PressesTabsLikeButtons() &&
        vi == FPressedTabVisibleIndex && !IsDesigning()) {
      SetPressedTab(-1);
      DoTabClick(vi, Shift);
      if (!alive.Get()) return;
    }
  }
  if (FPressedTabVisibleIndex != -1) SetPressedTab(-1);
  UpdateHotTrack(Shift);
}

void TcxCustomTabControl::MouseLeave(TControl* AControl) {
  TcxControl::MouseLeave(AControl);
  if (!FGoDialogOpen) UpdateHotTrack(TShiftState{});
}

bool TcxCustomTabControl::DoMouseWheelDown(TShiftState Shift, POINT MousePos) {
  if (TcxControl::DoMouseWheelDown(Shift, MousePos)) return true;
  if (FMultiLine || FHideTabs || FFirstVisibleTab < 0 || FFirstVisibleTab >= VisibleTabCount() || FRowCount == 0)
    return false;
  POINT p = ScreenToClient(MousePos);
  RECT r = GetTabFullRect(FFirstVisibleTab);
  // Only the direction across the strip is tested, so the wheel also works beside the last tab.
  // For a horizontal strip whose first tab spans y from 0 to 24, y = 23 scrolls and y = 24 does
  // not.
  const bool inBand = IsVerticalStrip() ? (p.x >= r.left && p.x < r.right) : (p.y >= r.top && p.y < r.bottom);
  if (!inBand) return false;
  ScrollTabs(nbBottomRight);
  return true;
}

bool TcxCustomTabControl::DoMouseWheelUp(TShiftState Shift, POINT MousePos) {
  if (TcxControl::DoMouseWheelUp(Shift, MousePos)) return true;
  if (FMultiLine || FHideTabs || FFirstVisibleTab < 0 || FFirstVisibleTab >= VisibleTabCount() || FRowCount == 0)
    return false;
  POINT p = ScreenToClient(MousePos);
  RECT r = GetTabFullRect(FFirstVisibleTab);
  const bool inBand = IsVerticalStrip() ? (p.x >= r.left && p.x < r.right) : (p.y >= r.top && p.y < r.bottom);
  if (!inBand) return false;
  ScrollTabs(nbTopLeft);
  return true;
}

bool TcxCustomTabControl::AllowDesignHitTest(int32_t X, int32_t Y, TShiftState AShift) {
  bool result = TcxControl::AllowDesignHitTest(X, Y, AShift);
  if (!FPainter) return result;
  TcxPCNavigatorButton button;
  if (!FNavigatorButtons.Empty() && FPainter->GetNavigatorButtonAt(X, Y, button) && FNavigatorButtons.Contains(button))
    return result || button != nbGoDialog;
  const int32_t vi = TabAtPos(X, Y);
  // A tab other than the main one takes the click at design time, so it can be switched to; on the
  // main tab the inherited answer stands.
  if (vi != -1 && vi != FMainTabVisibleIndex) return true;
  return result;
}

// ---- keyboard -------------------------------------------------------------------------------------------------

void TcxCustomTabControl::KeyDown(uint16_t& Key, TShiftState Shift) {
  TcxControl::KeyDown(Key, Shift);
  if (Key == 0) return;
  if (HandleTabKey(Key, Shift)) Key = 0;
}

bool TcxCustomTabControl::HandleTabKey(uint16_t& Key, TShiftState Shift) {
  (void)Shift;
  // The modifiers are cut down to Shift, Alt and Ctrl, so that a held mouse button cannot upset
  // the exact comparisons below.
  const TShiftState state = GetShiftState() * TShiftState{ssShift, ssAlt, ssCtrl};
  const int32_t count = VisibleTabCount();
  if (FHideTabs || count == 0 || !FPainter) return false;
  if (state == TShiftState{ssAlt} || state == TShiftState{ssAlt, ssShift}) return false;

  const bool reversed = IsReversedRows();
  int32_t step = 0;
  bool wrap = false, jump = false;
  switch (Key) {
    case VK_TAB:
      if (!state.Contains(ssCtrl)) return false;
      step = state.Contains(ssShift) ? -1 : 1;
      wrap = true;
      break;
    case VK_LEFT:
    case VK_UP:
      step = reversed ? 1 : -1;
      break;
    case VK_RIGHT:
    case VK_DOWN:
      step = reversed ? -1 : 1;
      break;
    case VK_HOME:
      // On reversed rows Home starts at the far end: with 5 tabs it begins at 4 and walks down to
      // the first enabled one.
      step = reversed ? -1 : 1;
      jump = true;
      break;
    case VK_END:
      step = reversed ? 1 : -1;
      jump = true;
      break;
    case VK_RETURN:
    case VK_SPACE:
      if (FFocusedTabVisibleIndex == -1 || FFocusedTabVisibleIndex >= count) return false;
      SetTabIndex(FTabs->VisibleTabs(FFocusedTabVisibleIndex)->Index());
      return true;
    default:
      return false;
  }

  int32_t start;
  if (jump) {
    start = step > 0 ? 0 : count - 1;
  } else {
    const int32_t from = FFocusedTabVisibleIndex != -1 ? FFocusedTabVisibleIndex : FMainTabVisibleIndex;
    if (from == -1)
      start = step > 0 ? 0 : count - 1;
    else
      start = from + step;
  }
  // Running off the end counts as handled for the arrows, and the selection stays. Ctrl+Tab goes
  // round: with 4 tabs and the last one current, start becomes 4 and then 0.
  if (start < 0 || start >= count) {
    if (!wrap) return true;
    start = start < 0 ? count - 1 : 0;
  }
  int32_t found = -1;
  // Disabled tabs are skipped in the direction of travel; n limits the walk to one round, which
  // would otherwise never end when wrapping over tabs that are all disabled.
  for (int32_t i = start, n = 0; n < count; ++n) {
    if (FTabs->VisibleTabs(i)->RealEnabled()) {
      found = i;
      break;
    }
    i += step;
    if (i < 0 || i >= count) {
      if (!wrap) break;
      i = i < 0 ? count - 1 : 0;
    }
  }
  if (found == -1) return true;
  // For button-like tabs the arrows, Home and End move just the focus mark, and Enter or Space
  // selects later. Ctrl+Tab selects at once in either style.
  if (FPainter->PainterClass() && FPainter->PainterClass()->PressesTabsLikeButtons() && Key != VK_TAB) {
    SetFocusedTab(found);
    if (!FMultiLine) {
      MakeTabVisible(found);
      RequestLayout();
    }
  } else if (FTabs->VisibleTabs(found)->Index() != FTabIndex) {
    SetTabIndex(FTabs->VisibleTabs(found)->Index());
  }
  return true;
}

// Tabs are tried in index order, so of two captions with the same accelerator the first visible,
// enabled one wins.
bool TcxCustomTabControl::HandleDialogChar(TMessage& m) {
  const char32_t ch = static_cast<char32_t>(m.WParam);
  for (int32_t i = 0; i < FTabs->Count(); ++i) {
    TcxTab* tab = FTabs->Tabs(i);
    if (IsAccel(ch, tab->Caption()) && tab->Visible() && tab->RealEnabled()) {
      SetTabIndex(i);
      m.Result = 1;
      return true;
    }
  }
  return false;
}

// ---- go-to-page menu ------------------------------------------------------------------------------------------

void TcxCustomTabControl::OpenGoDialog() {
  if (!FGoDialog) return;
  FGoDialogOpen = true;
  TObjectLink<TcxCustomTabControl> alive(this);
  // However the popup is left, this guard resets the open flag and the pressed button, unless the
  // control has been destroyed meanwhile. The link is declared first so that it still exists when
  // the guard runs.
  EndOnExit restore([&] { if (alive.Get()) GoDialogTabChosen(-1); });
  FGoDialog->Popup(FOptions.Contains(pcoSort));
}

// Ends the menu state; -1 means no tab was chosen. A further call with -1 after a choice finds the
// button already released and leaves the selection alone.
void TcxCustomTabControl::GoDialogTabChosen(int32_t ATabIndex) {
  FGoDialogOpen = false;
  if (FPressedNavigatorButtons.Contains(nbGoDialog) || FNavigatorButtonStates[nbGoDialog] == nbsPressed) {
    FPressedNavigatorButtons = TcxPCNavigatorButtons{};
    if (FNavigatorButtonStates[nbGoDialog] == nbsPressed) SetNavigatorButtonState(nbGoDialog, nbsNormal);
  }
  if (ATabIndex != -1) SetTabIndex(ATabIndex);
  UpdateHotTrack(GetShiftState());
}

TcxPCGoDialog::TcxPCGoDialog(TComponent* AOwner) : TPopupMenu(AOwner) {}

void TcxPCGoDialog::Popup(bool ASort) {
  auto* control = dynamic_cast<TcxCustomTabControl*>(Owner());
  if (!control) return;
  TStringList list;
  for (int32_t vi = 0; vi < control->VisibleTabCount(); ++vi) {
    TcxTab* tab = control->Tabs()->VisibleTabs(vi);
    if (!tab->RealEnabled()) continue;
    // The tab's own index rides along in the object slot, so sorting by caption keeps each pair
    // together. It is a plain number stored as a pointer and must not be dereferenced.
    list.AddObject(TcxCustomTabControl::RemoveAccelChars(tab->Caption()),
                   reinterpret_cast<TObject*>(static_cast<intptr_t>(tab->Index())));
  }
  if (ASort) list.Sort();
  Items()->Clear();
  for (int32_t i = 0; i < list.Count(); ++i) {
    TMenuItem* item = New<TMenuItem>(this);
    item->SetCaption(list.Strings(i));
    item->SetTag(reinterpret_cast<intptr_t>(list.Objects(i)));
    item->OnClick = TNotifyEvent(this, &TcxPCGoDialog::ItemClick);
    Items()->Add(item);
  }
  // Without a painter the rectangle stays zero and the menu opens at the client area's top left
  // corner; otherwise it opens at the button's lower left corner.
  RECT r{0, 0, 0, 0};
  if (control->Painter()) control->Painter()->GetGoDialogButtonBounds(r);
  POINT p = control->ClientToScreen(POINT{r.left, r.bottom});
  TPopupMenu::Popup(p.x, p.y);
}

// The tag holds the tab index put there by Popup, not the item's position in the menu, which can
// differ once the list is sorted or disabled tabs are left out.
void TcxPCGoDialog::ItemClick(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (item && OnSelect.Assigned()) OnSelect(static_cast<int32_t>(item->Tag()));
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxPCGoDialog)

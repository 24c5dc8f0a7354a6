// The quick-customize bar, its sub-item and the check entries of its menu.

#include "ui/barcontrols/dxBarQuickCustomize.h"

#include <algorithm>

#include "forms/Forms.h"
#include "rtl/ScopeExit.h"
#include "ui/barcontrols/detail/dxBarControlsState.h"
#include "ui/barcontrols/dxBarToolbarsPopup.h"
#include "ui/bars/dxBarCommon.h"
#include "ui/base/cxClasses.h"

using dxbarcontrols_detail::BarControlsState;
using dxbarcontrols_detail::BarControlsStateOrNull;

const char* const sdxBarAddRemoveButtons = "Добавить или удалить кнопки";
const char* const sdxBarResetToolbar = "Сбросить панель инструментов";

namespace {

constexpr UINT kQuickTimerElapse = 200;

void StopQuickTimerOf(dxbarcontrols_detail::TBarControlsState& S) {
  if (S.QuickTimer) KillTimer(nullptr, S.QuickTimer);
  S.QuickTimer = 0;
}

// Closes the quick bar when the manager's selection has left it. An error on the way is the application's
// to report: it goes to the application's handler instead of vanishing in the timer.
void QuickTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  dxbarcontrols_detail::TBarControlsState* S = BarControlsStateOrNull();
  if (!S) return;
  StopQuickTimerOf(*S);
  TdxBarQuickControl* quick = S->QuickControl;
  if (!quick) return;
  try {
    TdxBarItemControl* selected = quick->BarManager()->SelectedControl();
    TCustomdxBarControl* top = selected && selected->Parent() ? GetRootToolbarControl(selected->Parent()) : nullptr;
    // The tool bar the pointer left may clear the selection after the quick bar took it: a pointer resting
    // on the quick bar keeps it too, and so does the keyboard while nothing else is lit (the pointer may
    // still rest on the mark that opened it).
    if (top != quick && !quick->IsUnderCursor() && !(quick->Active() && !selected))
      quick->OwnerToolbar()->SetMarkState(0);
  } catch (...) {
    if (Application) Application->HandleException(quick);
  }
}

// Frees the quick bar, then its carrier bar: the manager's handler of the bar's deletion may fail, and the
// quick bar must be gone whole by then.
void FreeQuickControl(TdxBarQuickControl* AQuick) {
  TdxBar* carrier = AQuick->ReleaseCarrierBar();
  AQuick->Free();
  if (carrier) carrier->Free();
}

}  // namespace

// ---- process-wide -----------------------------------------------------------------------------------------------

TdxBarQuickControl* ActiveQuickControl() {
  dxbarcontrols_detail::TBarControlsState* S = BarControlsStateOrNull();
  return S ? S->QuickControl : nullptr;
}

void StartQuickTimerFor(TCustomdxBarControl* ABar, TdxBarItemControl* AControl) {
  TdxBarQuickControl* quick = ActiveQuickControl();
  if (!quick) return;
  // A quick bar in menu mode keeps its own selection to itself; a line lit on another bar (the pointer on
  // the tool bar's buttons) closes it all the same.
  if (quick->Active() && (!AControl || GetRootBarControl(ABar) == quick)) return;
  StartQuickTimer();
}

void StartQuickTimer() {
  auto& S = BarControlsState();
  if (!S.QuickTimer) S.QuickTimer = SetTimer(nullptr, 0, kQuickTimerElapse, &QuickTimerProc);
}

bool QuickTimerRunning() {
  dxbarcontrols_detail::TBarControlsState* S = BarControlsStateOrNull();
  return S && S->QuickTimer != 0;
}

void QuickMarkStateChanged(TdxBarControl* AToolbar, uint8_t AState) {
  TdxBarQuickControl* quick = ActiveQuickControl();
  if (AState == 2) {
    TdxBarQuickControl* made = TdxBarQuickControl::CreateQuickControl(AToolbar->BarManager(), AToolbar);
    RECT mark = AToolbar->GetMarkRect();
    const POINT tl = AToolbar->ClientToScreen(POINT{mark.left, mark.top});
    OffsetRect(&mark, tl.x - mark.left, tl.y - mark.top);
    made->PlaceQuickControl(mark);
    if (IsBarControlAlive(made)) made->TakeKeyboard();
    return;
  }
  if (quick && quick->OwnerToolbar() == AToolbar) FreeQuickControl(quick);
}

// ---- the sub-item and the entries ---------------------------------------------------------------------------------

void TdxBarQuickSubItem::DoPopup() {
  if (FQuickControl && IsBarControlAlive(FQuickControl)) FQuickControl->BuildQuickMenu();
  TdxBarSubItem::DoPopup();
}

int32_t TdxBarQuickCustExtButtonControl::CheckAreaWidth() {
  int32_t h = Parent() ? Parent()->LineHeight() : 0;
  GetPainter()->AdjustMenuItemHeight(h);
  return h;
}

int32_t TdxBarQuickCustExtButtonControl::GetWidth() { return TdxBarButtonControl::GetWidth() + CheckAreaWidth(); }

void TdxBarQuickCustExtButtonControl::Draw(const RECT& R, int32_t APaintType) {
  TCustomdxBarControl* parent = Parent();
  TdxBarItemControlPainterClass painter = GetPainter();
  HDC dc = parent->Canvas()->Handle();
  const bool hot = IsSelectedControl() && GetEnabled();
  const bool checked = IsChecked();
  // The check area at the left: the style's cell, the tick of a visible button in it; then the line as any
  // menu line; then the style marks a checked box.
  RECT line = R;
  line.bottom = std::min<int32_t>(R.bottom, R.top + CheckAreaWidth());
  RECT box = line;
  int32_t right = R.left;
  painter->DrawQuickItemGlyphCell(this, dc, hot, right, box);
  const RECT cell{line.left, line.top, right, line.bottom};
  HBRUSH brush = hot ? painter->GetHighlightBrush(parent) : parent->CachedBkBrush();
  painter->DrawCheckGlyph(this, dc, box, brush, false, dxBarPaintMenu, hot, checked, false);
  RECT rest = R;
  rest.left = right;
  TdxBarButtonControl::Draw(rest, APaintType);
  painter->DrawQuickItemCheck(this, dc, checked, cell, box);
}

TdxBarItemLink* TdxBarQuickCustItemControl::SourceLink() {
  TObject* data = Link() ? Link()->Data() : nullptr;
  return dynamic_cast<TdxBarItemLink*>(data);
}

String TdxBarQuickCustItemControl::GetCaption() {
  TdxBarItemLink* source = SourceLink();
  return source ? source->GetCaption() : TdxBarButtonControl::GetCaption();
}

TBitmap* TdxBarQuickCustItemControl::GetGlyph() {
  TdxBarItemLink* source = SourceLink();
  return source ? source->GetGlyph() : TdxBarButtonControl::GetGlyph();
}

int32_t TdxBarQuickCustItemControl::GetImageIndex() {
  TdxBarItemLink* source = SourceLink();
  return source && source->Item() ? source->Item()->ImageIndex() : TdxBarButtonControl::GetImageIndex();
}

String TdxBarQuickCustItemControl::GetHint() {
  TdxBarItemLink* source = SourceLink();
  return source && source->Item() ? source->Item()->Hint() : TdxBarButtonControl::GetHint();
}

TShortCut TdxBarQuickCustItemControl::GetShortCut() {
  TdxBarItemLink* source = SourceLink();
  return source && source->Item() ? source->Item()->ShortCut() : TdxBarButtonControl::GetShortCut();
}

bool TdxBarQuickCustItemControl::IsChecked() {
  TdxBarItemLink* source = SourceLink();
  return source && source->Visible();
}

void TdxBarQuickCustItemControl::Click(bool AByMouse) {
  TdxBarItemLink* link = Link();
  TCustomdxBarControl* parent = Parent();
  TdxBarButtonControl::Click(AByMouse);
  if (!IsBarControlAlive(parent) || !parent->OwnsControl(this)) return;
  if (TdxBarItemLink* source = dynamic_cast<TdxBarItemLink*>(link->Data())) source->SetVisible(!source->Visible());
  if (IsBarControlAlive(parent) && parent->OwnsControl(this)) Repaint();
}

// ---- the quick bar --------------------------------------------------------------------------------------------------

TdxBarQuickControl* TdxBarQuickControl::CreateQuickControl(TdxBarManager* AManager, TdxBarControl* AOwnerToolbar) {
  auto& S = BarControlsState();
  if (S.QuickControl) FreeQuickControl(S.QuickControl);
  FreeUnusedTemporaryItems();
  auto* quick = New<TdxBarQuickControl>(AManager);
  S.QuickControl = quick;
  ScopeExit failed([&] { quick->Free(); });
  quick->FOwnerToolbar = AOwnerToolbar;
  TdxBar* owner = AOwnerToolbar->Bar();

  TdxBar* carrier = AManager->Bars()->Add();
  quick->FCarrierBar = carrier;
  carrier->SetAllowQuickCustomizing(false);
  carrier->SetHidden(true);
  if (owner) {
    carrier->SetFont(owner->Font());
    carrier->SetUseOwnFont(owner->UseOwnFont());
  }

  auto* sub = New<TdxBarQuickSubItem>(AManager->OwnerForm());
  AddTemporaryItem(sub);
  quick->FSubItem = sub;
  sub->FreeNotification(quick);
  sub->SetQuickControl(quick);
  sub->SetQuickCustomizingItem(true);
  sub->SetCaption(TranslateString(sdxBarAddRemoveButtons));
  sub->SetEnabled(owner && owner->AllowQuickCustomizing());

  // The buttons that have no room on the tool bar.
  if (TdxBarItemLinks* links = AOwnerToolbar->ItemLinks())
    for (int32_t i = 0; i < links->AvailableItemCount(); ++i) {
      TdxBarItemLink* source = links->AvailableItems(i);
      const RECT r = source->ItemRect();
      if (source->GetVisibleIndex() >= 0 && source->Control() && !IsRectEmpty(&r)) continue;
      TdxBarItemLink* copy = carrier->ItemLinks()->Add();
      copy->Assign(source);
      copy->SetData(source);
    }
  carrier->ItemLinks()->AddItem(sub, true);
  // The links are complete before the window takes them: it makes their controls once.
  quick->SetBar(carrier);
  quick->SetHasCaption(false);
  quick->SetItemLinks(carrier->ItemLinks());
  carrier->ItemLinks()->SetBarControl(quick);
  quick->CreateItemControls();
  failed.Dismiss();
  return quick;
}

void TdxBarQuickControl::PlaceQuickControl(const RECT& AMarkRect) {
  TdxBarManager* manager = BarManager();
  // Making the window sets its font, which makes the controls again: measure after that.
  HandleNeeded();
  const SIZE natural = CalcSizeForWidth(dsNone, CalcContentWidth(dsNone));
  const int32_t width = natural.cx + 2 * manager->GetFloatingFrameWidth();
  const int32_t height = natural.cy + 2 * manager->GetFloatingFrameHeight();
  const bool vertical = FOwnerToolbar->IsVertical();
  POINT p;
  if (vertical)
    p = POINT{AMarkRect.right, AMarkRect.top};
  else if (FOwnerToolbar->DockingStyle() != dsNone || !GetPainter()->IsQuickPopupAligned())
    p = POINT{AMarkRect.right - width, AMarkRect.bottom};
  else
    p = POINT{AMarkRect.left, AMarkRect.bottom};
  const RECT work = GetWorkAreaAtPoint(p);
  if (vertical) {
    if (p.x + width > work.right) p.x = AMarkRect.left - width;
    if (p.y < work.top) p.y = work.top;
    if (p.y + height > work.bottom) p.y = work.bottom - height;
  } else {
    p.x = std::max<int32_t>(work.left, std::min<int32_t>(p.x, work.right - width));
    if (p.y + height > work.bottom) p.y = AMarkRect.top - height;
  }
  SetOwnerRect(AMarkRect);
  SetAnchorControl(FOwnerToolbar);
  // A floating window is laid out where its bar floats.
  FCarrierBar->SetFloatLeft(p.x);
  FCarrierBar->SetFloatTop(p.y);
  SetBounds(p.x, p.y, width, height);
  FPlaced = true;
  SetWindowPos(Handle(), HWND_TOP, p.x, p.y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  RefreshShadow();
}

bool TdxBarQuickControl::OpensSubMenuLeftOf(TdxBarItemControl* AControl) {
  if (!AControl || !FSubItem || AControl->Item() != FSubItem || !HandleAllocated()) return false;
  RECT line = GetItemRect(AControl);
  const POINT tl = ClientToScreen(POINT{line.left, line.top});
  OffsetRect(&line, tl.x - line.left, tl.y - line.top);
  // Once the menu has opened its side is known; the bar does not move while it is shown.
  if (TCustomdxBarControl* menu = FSubItem->ItemLinks()->BarControl();
      menu && IsBarControlAlive(menu) && menu->HandleAllocated() && IsWindowVisible(menu->Handle())) {
    RECT shown;
    GetWindowRect(menu->Handle(), &shown);
    FMenuSideKnown = true;
    FMenuOpensLeft = shown.left < line.left;
  }
  if (FMenuSideKnown) return FMenuOpensLeft;
  // Before that, as the menu will do: it goes left when it does not fit on the right and the left has more
  // room. A menu of these lines is about as wide as the line itself.
  const RECT work = GetWorkAreaAtPoint(POINT{line.right, line.top});
  const int32_t roomRight = work.right - line.right, roomLeft = line.left - work.left;
  return roomRight < roomLeft && roomRight < line.right - line.left;
}

void TdxBarQuickControl::MarkMoved() {
  if (!FOwnerToolbar || !FOwnerToolbar->HandleAllocated()) return;
  RECT mark = FOwnerToolbar->GetMarkRect();
  const POINT tl = FOwnerToolbar->ClientToScreen(POINT{mark.left, mark.top});
  OffsetRect(&mark, tl.x - mark.left, tl.y - mark.top);
  SetOwnerRect(mark);
  RefreshShadow();
  if (HandleAllocated()) SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void TdxBarQuickControl::BuildQuickMenu() {
  FreeUnusedTemporaryItems();
  if (!FSubItem || !FOwnerToolbar) return;
  TdxBarItemLinks* menu = FSubItem->ItemLinks();
  menu->Clear();
  TdxBarManager* manager = BarManager();
  if (!FCheckItem) {
    FCheckItem = New<TdxBarQuickCustItem>(manager->OwnerForm());
    FCheckItem->FreeNotification(this);
  }
  if (TdxBarItemLinks* links = FOwnerToolbar->ItemLinks())
    for (int32_t i = 0; i < links->Count(); ++i) {
      TdxBarItemLink* source = links->Items(i);
      if (source->Control() && !source->Control()->IsCustomizable()) continue;
      TdxBarItemLink* entry = menu->AddItem(FCheckItem);
      entry->SetData(source);
    }
  TdxBar* owner = FOwnerToolbar->Bar();
  const bool canReset = manager->CanReset() && owner && owner->CanReset();
  if (canReset) {
    auto* reset = New<TdxBarQuickCustExtButton>(manager->OwnerForm());
    AddTemporaryItem(reset);
    reset->SetCaption(TranslateString(sdxBarResetToolbar));
    reset->OnClick = TNotifyEvent([owner](TObject*) { owner->ConfirmAndReset(); });
    menu->AddItem(reset, true);
  }
  // The way from the menu into the customizing form; it opens the group of the menu's commands unless the
  // reset entry already did.
  AddCustomizeEntry(manager, menu, !canReset, TdxBarQuickCustExtButton::StaticClass());
}

void TdxBarQuickControl::Notification(TComponent* AComponent, TOperation Operation) {
  TdxBarControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FSubItem) FSubItem = nullptr;
  if (AComponent == FCheckItem) FCheckItem = nullptr;
}

void TdxBarQuickControl::BeforeDestruction() {
  if (dxbarcontrols_detail::TBarControlsState* S = BarControlsStateOrNull()) {
    StopQuickTimerOf(*S);
    if (S->QuickControl == this) S->QuickControl = nullptr;
  }
  TdxBarControl::BeforeDestruction();
  DestroyItemControls();
  if (FSubItem) FSubItem->SetQuickControl(nullptr);
  if (TdxBar* carrier = ReleaseCarrierBar()) carrier->Free();
  if (FCheckItem) FCheckItem->Free();
  FCheckItem = nullptr;
}

TdxBar* TdxBarQuickControl::ReleaseCarrierBar() {
  TdxBar* carrier = FCarrierBar;
  if (!carrier) return nullptr;
  // The "add or remove buttons" menu hangs from this window: it goes first, or it would outlive its parent.
  if (TCustomdxBarControl* menu = ChildMenu(); menu && IsBarControlAlive(menu)) {
    SetChildMenu(nullptr);
    menu->Free();
  }
  DestroyItemControls();
  // A carrier without its links is being freed itself (the bars go with their manager, the program closing
  // with the bar open), and its links are freeing this window: it is not handed back to be freed again.
  TdxBarItemLinks* links = carrier->ItemLinks();
  if (links) links->SetBarControl(nullptr);
  FCarrierBar = nullptr;
  SetBar(nullptr);
  SetItemLinks(nullptr);
  return links ? carrier : nullptr;
}

void TdxBarQuickControl::CreateParams(TCreateParams& Params) {
  TdxBarControl::CreateParams(Params);
  Params.Style = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  if (FOwnerToolbar) {
    TCustomForm* form = FOwnerToolbar->GetOwnerForm();
    Params.WndParent = form ? form->Handle() : nullptr;
  }
}

void TdxBarQuickControl::BarRButtonDown(TMessage& Message) { TCustomControl::WndProc(Message); }

HBRUSH TdxBarQuickControl::GetBkBrush() { return GetPainter()->GetQuickControlBrush(this); }

void TdxBarQuickControl::CloseAll() {
  const bool wasActive = FActive;
  TdxBarControl* owner = FOwnerToolbar;
  TdxBarControl::CloseAll();
  if (!owner || !IsBarControlAlive(owner)) return;
  if (wasActive && (GetKeyState(VK_LBUTTON) & 0x8000)) {
    // The press that closes the chain is on the mark: it must not drop the bar again.
    POINT p;
    GetCursorPos(&p);
    const RECT mark = owner->GetMarkRect();
    if (PtInRect(&mark, owner->ScreenToClient(p))) owner->SetIgnoreNextClick(true);
  }
  owner->SetMarkState(0);
}

void TdxBarQuickControl::TakeKeyboard() {
  if (IsCustomizing() || !HandleAllocated()) return;
  EnterMenuMode(nullptr);
  if (!IsBarControlAlive(this)) return;
  SelectControl(nullptr);
}

void TdxBarQuickControl::BarKeyDown(TMessage& Message) {
  const uint16_t key = static_cast<uint16_t>(Message.WParam);
  if (!SelectedControl() && GetActiveBarControl() && ItemLinks() &&
      (key == VK_DOWN || key == VK_UP || key == VK_LEFT || key == VK_RIGHT || key == VK_TAB || key == VK_HOME ||
       key == VK_END)) {
    // The first key lights the first line (the last, going back), and does no more.
    TdxBarItemLink* link = nullptr;
    if (key == VK_UP || key == VK_END || key == VK_LEFT) {
      for (int32_t i = ItemLinks()->VisibleItemCount() - 1; i >= 0 && !link; --i)
        if (ItemLinks()->VisibleItems(i)->Control()) link = ItemLinks()->VisibleItems(i);
    } else {
      link = ItemLinks()->GetFirstSelectableLink();
    }
    if (link && link->Control()) {
      SelectControl(link->Control());
      return;
    }
  }
  TdxBarControl::BarKeyDown(Message);
}

void TdxBarQuickControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_NCHITTEST: {
      // The bar cannot be moved or sized: whatever is not its client area is border.
      const POINT p = ScreenToClient(POINT{static_cast<int16_t>(LOWORD(Message.LParam)),
                                           static_cast<int16_t>(HIWORD(Message.LParam))});
      const RECT client{0, 0, ClientWidth(), ClientHeight()};
      Message.Result = PtInRect(&client, p) ? HTCLIENT : HTBORDER;
      return;
    }
    case WM_NCPAINT:
      TdxBarControl::WndProc(Message);
      // Where the bar meets the open mark its frame stays open, so that the two read as one shape.
      if (HandleAllocated()) {
        HDC dc = GetWindowDC(Handle());
        GetPainter()->FillBarJoint(this, dc);
        ReleaseDC(Handle(), dc);
      }
      return;
    case WM_SHOWWINDOW:
      TdxBarControl::WndProc(Message);
      if (Message.WParam == 0 && FPlaced && !FDestroying && !ComponentState().Contains(csDestroying) && FOwnerToolbar &&
          IsBarControlAlive(FOwnerToolbar))
        FOwnerToolbar->SetMarkState(0);
      return;
    default:
      TdxBarControl::WndProc(Message);
  }
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TdxBarQuickSubItem)
RTL_DEFINE_CLASS(TdxBarQuickCustItem)
RTL_DEFINE_CLASS(TdxBarQuickCustExtButton)
RTL_DEFINE_CLASS(TdxBarQuickCustExtButtonControl)
RTL_DEFINE_CLASS(TdxBarQuickCustItemControl)
RTL_DEFINE_CLASS(TdxBarQuickControl)

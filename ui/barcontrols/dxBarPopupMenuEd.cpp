// The sub-menu editor.

#include "ui/barcontrols/dxBarPopupMenuEd.h"

#include "ui/barcontrols/detail/dxBarControlsState.h"
#include "ui/barcontrols/dxBarCustForm.h"
#include "ui/barcontrols/dxBarSubMenu.h"
#include "ui/bars/dxBarCommon.h"
#include "ui/base/cxClasses.h"

const char* const sdxBarSubMenuEditorCaption = "Sub-menu Editor";

namespace {

// The commands page of the customizing form.
constexpr int32_t kCustFormCommandsPage = 1;

TdxBarSubMenuEditor*& SubMenuEditorGlobal() { return dxbarcontrols_detail::BarControlsState().SubMenuEditor; }

}  // namespace

TdxBarSubMenuEditor::TdxBarSubMenuEditor(TComponent* AOwner) : TForm(AOwner, 0) {
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetPosition(poScreenCenter);
  if (TCustomForm* custom = GetBarCustomizingForm()) Font()->Assign(custom->Font());
  SetCaption(TranslateString(sdxBarSubMenuEditorCaption));
}

void TdxBarSubMenuEditor::BeforeDestruction() {
  CloseMenu();
  if (FLinksOwner) FLinksOwner->RemoveFreeNotification(this);
  FLinksOwner = nullptr;
  FItemLinks = nullptr;
  if (dxbarcontrols_detail::TBarControlsState* s = dxbarcontrols_detail::BarControlsStateOrNull();
      s && s->SubMenuEditor == this)
    s->SubMenuEditor = nullptr;
  TForm::BeforeDestruction();
}

void TdxBarSubMenuEditor::CreateParams(TCreateParams& Params) {
  TForm::CreateParams(Params);
  // Beside the customizing form, above the window both belong to.
  HWND owner = nullptr;
  if (TCustomForm* custom = GetBarCustomizingForm(); custom && custom->HandleAllocated())
    owner = GetWindow(custom->Handle(), GW_OWNER);
  if (!owner && FItemLinks && FItemLinks->BarManager())
    if (TCustomForm* form = FItemLinks->BarManager()->OwnerForm(); form && form->HandleAllocated()) owner = form->Handle();
  if (owner) Params.WndParent = owner;
}

TCustomdxBarControl* TdxBarSubMenuEditor::MenuWindow() const {
  TCustomdxBarControl* menu = FItemLinks ? FItemLinks->BarControl() : nullptr;
  return menu && IsBarControlAlive(menu) ? menu : nullptr;
}

void TdxBarSubMenuEditor::SetItemLinks(TdxBarItemLinks* AValue) {
  if (AValue == FItemLinks) return;
  CloseMenu();
  if (FLinksOwner) FLinksOwner->RemoveFreeNotification(this);
  FItemLinks = AValue;
  FLinksOwner = AValue ? dynamic_cast<TComponent*>(AValue->Owner()) : nullptr;
  if (FLinksOwner) FLinksOwner->FreeNotification(this);
  if (!AValue) {
    if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
    Release();
  }
}

void TdxBarSubMenuEditor::Notification(TComponent* AComponent, TOperation Operation) {
  TForm::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent && AComponent == FLinksOwner) {
    // The owner may have freed its links (and their menu window) already: they are not touched again.
    FLinksOwner = nullptr;  // the free notification is gone with it
    FItemLinks = nullptr;
    if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
    Release();
  }
}

void TdxBarSubMenuEditor::ShowMenu() {
  if (!FItemLinks || MenuWindow() || !HandleAllocated()) return;
  // While an item is dragged over the editor, a menu that may not take it stays closed.
  if (TdxBarManager* manager = FItemLinks->BarManager();
      manager && manager->IsDraggingItem() && !CanLinkItem(FItemLinks->Owner(), manager->DraggingItem()))
    return;
  TCustomdxBarControl* menu = FItemLinks->CreateBarControl();
  if (!menu) return;
  menu->SetBounds(Left(), Top() + Height(), menu->Width(), menu->Height());
  // The menu hangs from the editor as from an item of that height.
  if (auto* sub = dynamic_cast<TdxBarSubMenuControl*>(menu)) sub->FlipHeight = Height();
  menu->ShowAnimated();
  if (!IsBarControlAlive(menu) || !menu->HandleAllocated()) return;
  FMenuWidth = menu->Width();
  SetWidth(FMenuWidth);
}

void TdxBarSubMenuEditor::CloseMenu() {
  TCustomdxBarControl* menu = MenuWindow();
  if (!menu) return;
  if (auto* sub = dynamic_cast<TdxBarSubMenuControl*>(menu))
    sub->DestroySafely();
  else
    menu->Free();
}

void TdxBarSubMenuEditor::PlaceMenu() {
  TCustomdxBarControl* menu = MenuWindow();
  if (!menu || !menu->HandleAllocated() || !HandleAllocated()) return;
  RECT r{};
  GetWindowRect(Handle(), &r);
  SetWindowPos(menu->Handle(), nullptr, r.left, r.bottom, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  menu->RefreshShadow();
}

void TdxBarSubMenuEditor::Activate() {
  TForm::Activate();
  ShowMenu();
}

void TdxBarSubMenuEditor::DoClose(TCloseAction& Action) {
  TForm::DoClose(Action);
  Action = caFree;
}

void TdxBarSubMenuEditor::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETMINMAXINFO: {
      TForm::WndProc(Message);
      // Neither taller nor shorter than its caption bar, and as wide as its menu.
      auto* info = reinterpret_cast<MINMAXINFO*>(Message.LParam);
      if (!info) return;
      info->ptMinTrackSize.y = info->ptMaxTrackSize.y = Height();
      if (FMenuWidth > 0) info->ptMinTrackSize.x = info->ptMaxTrackSize.x = FMenuWidth;
      return;
    }
    case WM_MOVE:
      TForm::WndProc(Message);
      PlaceMenu();
      return;
    case WM_NCLBUTTONDOWN:
      if (Message.WParam == static_cast<WPARAM>(HTCLOSE)) {
        // The menu goes first, so that it does not outlive the editor by a moment on the screen.
        CloseMenu();
      } else if (HandleAllocated()) {
        SetActiveWindow(Handle());
        ShowMenu();
      }
      TForm::WndProc(Message);
      return;
    case WM_DESTROY:
      CloseMenu();
      FMenuWidth = 0;
      break;
    default:
      break;
  }
  TForm::WndProc(Message);
}

TdxBarSubMenuEditor* GetSubMenuEditor() {
  dxbarcontrols_detail::TBarControlsState* s = dxbarcontrols_detail::BarControlsStateOrNull();
  return s ? s->SubMenuEditor : nullptr;
}

void OpenSubMenuEditor(TdxBarItemLinks* ALinks) {
  if (!ALinks) return;
  if (TdxBarManager* manager = ALinks->BarManager()) {
    manager->SetCustomizing(true);
    if (manager->IsCustomizing())
      if (TdxBarCustomizingForm* custom = GetCustomizingForm()) custom->SelectPage(kCustFormCommandsPage);
  }
  TdxBarSubMenuEditor*& editor = SubMenuEditorGlobal();
  if (!editor) editor = New<TdxBarSubMenuEditor>(Application);
  editor->SetItemLinks(ALinks);
  // Only the caption bar shows: the menu hangs below it.
  editor->HandleNeeded();
  editor->SetClientHeight(0);
  if (Application) Application->ProcessMessages();
  if (TdxBarSubMenuEditor* shown = GetSubMenuEditor(); shown && shown->ItemLinks() == ALinks) {
    shown->Show();
    shown->ShowMenu();
  }
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TdxBarSubMenuEditor)

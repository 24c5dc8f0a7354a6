// The filter builder dialog, built in code with the bounds of its original form.

#include "ui/grid/cxFilterControlDialog.h"

#include "forms/Dialogs.h"
#include "forms/ExtCtrls.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "ui/base/cxClasses.h"
#include "ui/base/cxLookAndFeels.h"
#include "ui/editors/cxButtons.h"
#include "ui/grid/cxFilterControl.h"
#include "ui/grid/detail/cxGridUnitState.h"

namespace {

using cx_grid_detail::TRememberedBounds;

// The bounds the last builder dialog closed with, kept by the grid unit until its finish. A dialog shown
// without the unit remembers nothing.
TRememberedBounds RememberedBounds() {
  // Get can yield null, in which case the caller receives default bounds instead of an error.
  // RememberBounds makes the same check and drops the write, so neither helper needs the unit
  // state to exist.
  const cx_grid_detail::TcxGridUnitState* state = cx_grid_detail::GridUnitState.Get();
  return state ? state->FilterBuilderBounds : TRememberedBounds{};
}

void RememberBounds(const TRememberedBounds& ABounds) {
  if (cx_grid_detail::TcxGridUnitState* state = cx_grid_detail::GridUnitState.Get()) state->FilterBuilderBounds = ABounds;
}

// The panel passed in is both owner and parent, so the button lives and dies with it. Top 8 and
// height 23 are shared by all the buttons; in the 38 high bottom panel that leaves 7 below them
// (38 - 8 - 23).
TcxButton* MakeButton(TWinControl* AParent, int32_t ALeft, int32_t AWidth, int32_t ATabOrder) {
  TcxButton* button = New<TcxButton>(AParent);
  button->SetParent(AParent);
  button->SetBounds(ALeft, 8, AWidth, 23);
  button->SetTabOrder(ATabOrder);
  return button;
}

}  // namespace

void TfmFilterControlDialog::GetRememberedBounds(int32_t& ALeft, int32_t& ATop, int32_t& AWidth, int32_t& AHeight) {
  const TRememberedBounds bounds = RememberedBounds();
  ALeft = bounds.Left;
  ATop = bounds.Top;
  AWidth = bounds.Width;
  AHeight = bounds.Height;
}

// Stores default bounds over the remembered ones, so the next dialog opens as if none had been
// closed before.
void TfmFilterControlDialog::ForgetBounds() { RememberBounds(TRememberedBounds{}); }

// Builds the controls without captions; InitializeDialog supplies those and the starting position.
// FilterControl is still null here and has to be assigned by the caller before InitializeDialog
// runs.
void TfmFilterControlDialog::AfterConstruction() {
  TForm::AfterConstruction();
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetPosition(poDefaultPosOnly);
  // This size holds unless InitializeDialog finds a remembered one.
  SetBounds(Left(), Top(), 526, 363);
  Constraints()->SetMinWidth(520);
  Constraints()->SetMinHeight(165);
  pnlBottom = New<TPanel>(this);
  pnlBottom->SetParent(this);
  pnlBottom->SetAlign(alBottom);
  pnlBottom->SetHeight(38);
  pnlBottom->SetBevelOuter(bvNone);
  btOpen = MakeButton(pnlBottom, 6, 74, 0);
  btOpen->SetHint("Open|Opens an existing filter");
  btOpen->OnClick = TNotifyEvent(this, &TfmFilterControlDialog::acOpenExecute);
  // Open ends at 6 + 74 = 80, so starting at 85 leaves a gap of 5.
  btSave = MakeButton(pnlBottom, 85, 76, 1);
  btSave->SetHint("Save As|Saves the active filter with a new name");
  btSave->OnClick = TNotifyEvent(this, &TfmFilterControlDialog::acSaveExecute);
  pnlBottomRight = New<TPanel>(this);
  pnlBottomRight->SetParent(pnlBottom);
  pnlBottomRight->SetAlign(alRight);
  // The three buttons inside end at 167 + 75 = 242, which leaves a margin of 6 on the right, the
  // same as the left margin before Open. Changing a button's width means adjusting this number
  // too.
  pnlBottomRight->SetWidth(248);
  pnlBottomRight->SetBevelOuter(bvNone);
  // OK has no modal result of its own: it closes only once the filter applied (an incomplete tree is refused).
  btOk = MakeButton(pnlBottomRight, 7, 74, 0);
  btOk->OnClick = TNotifyEvent(this, &TfmFilterControlDialog::acOkExecute);
  btCancel = MakeButton(pnlBottomRight, 88, 75, 1);
  btCancel->SetCancel(true);
  // Cancel closes the modal dialog through this result alone and needs no click handler.
  btCancel->SetModalResult(mrCancel);
  btApply = MakeButton(pnlBottomRight, 167, 75, 2);
  btApply->OnClick = TNotifyEvent(this, &TfmFilterControlDialog::acApplyExecute);
  OpenDialog = New<TOpenDialog>(this);
  SaveDialog = New<TSaveDialog>(this);
  SaveDialog->SetOptions(TOpenOptions{ofOverwritePrompt, ofHideReadOnly, ofEnableSizing});
  OnClose = TCloseEvent(this, &TfmFilterControlDialog::FormClose);
}

// Needs the buttons from AfterConstruction, and reaches the filter control only if that was
// assigned before the call. A null look and feel leaves the controls as they are.
void TfmFilterControlDialog::ApplyLookAndFeel(TcxLookAndFeel* ALookAndFeel) {
  if (ALookAndFeel == nullptr) return;
  for (TcxButton* button : {btOk, btCancel, btApply, btOpen, btSave}) button->LookAndFeel()->Assign(ALookAndFeel);
  if (FilterControl) FilterControl->LookAndFeel()->Assign(ALookAndFeel);
}

void TfmFilterControlDialog::SetFileCaption(const String& AFileName) {
  // The save dialog's name moves together with the caption, so the next save proposes the file
  // last opened or saved.
  SaveDialog->SetFileName(AFileName);
  SetCaption(Format("%s - [%s]", {TranslateString("Конструктор фильтра"), AFileName}));
}

// Call this after FilterControl is assigned: the control is given its parent and alignment here,
// and a control assigned later would not be shown.
void TfmFilterControlDialog::InitializeDialog(const String& AInitialDir) {
  SetFileCaption(TranslateString("untitled.flt"));
  OpenDialog->SetInitialDir(AInitialDir);
  OpenDialog->SetTitle(TranslateString("Открыть существующий фильтр"));
  OpenDialog->SetDefaultExt("flt");
  OpenDialog->SetFilter(TranslateString("Фильтры (*.flt)|*.flt"));
  SaveDialog->SetInitialDir(AInitialDir);
  SaveDialog->SetTitle(TranslateString("Сохранить активный фильтр в файл"));
  // The extension and filter are read back from the open dialog, so its settings must be made
  // first.
  SaveDialog->SetDefaultExt(OpenDialog->DefaultExt());
  SaveDialog->SetFilter(OpenDialog->Filter());
  btSave->SetCaption(TranslateString("Сохранить..."));
  btOpen->SetCaption(TranslateString("Открыть..."));
  btApply->SetCaption(TranslateString("Применить"));
  btOk->SetCaption(TranslateString("ОК"));
  btCancel->SetCaption(TranslateString("Отмена"));
  if (FilterControl) {
    FilterControl->SetParent(this);
    FilterControl->SetAlign(alClient);
  }
  // Key preview lets the form see keys before the focused control does; without it HandleKeyPress
  // would miss Escape typed in a child.
  SetKeyPreview(true);
  OnKeyPress = TKeyPressEvent(this, &TfmFilterControlDialog::HandleKeyPress);
  const TRememberedBounds bounds = RememberedBounds();
  // A -1 in either coordinate means no position is remembered. Other negative values, such as -200
  // on a monitor left of the primary one, are restored.
  if (bounds.Left == -1 || bounds.Top == -1) {
    SetPosition(poScreenCenter);
  } else {
    // The form was built with poDefaultPosOnly, which leaves the placement to the system;
    // poDesigned makes the Left and Top set next count.
    SetPosition(poDesigned);
    SetLeft(bounds.Left);
    SetTop(bounds.Top);
  }
  // Size is tested apart from position, so a value of zero or less keeps the size from
  // AfterConstruction.
  if (bounds.Width > 0) SetWidth(bounds.Width);
  if (bounds.Height > 0) SetHeight(bounds.Height);
}

// Escape (27) closes the dialog. Zeroing Key keeps the character from going on to the focused
// control.
void TfmFilterControlDialog::HandleKeyPress(TObject*, char32_t& Key) {
  if (Key == 27) {
    Key = 0;
    Close();
  }
}

void TfmFilterControlDialog::acApplyExecute(TObject*) { FilterControl->ApplyFilter(); }

void TfmFilterControlDialog::acOkExecute(TObject*) {
  // The order matters: if ApplyFilter throws, the modal result is never set and the dialog remains
  // open.
  FilterControl->ApplyFilter();
  SetModalResult(mrOk);
}

void TfmFilterControlDialog::OpenFile(const String& AFileName) {
  // The caption changes only after the load returns, so a load that throws leaves the previous
  // name in place. SaveFile keeps the same order.
  FilterControl->LoadFromFile(AFileName);
  SetFileCaption(AFileName);
}

void TfmFilterControlDialog::SaveFile(const String& AFileName) {
  FilterControl->SaveToFile(AFileName);
  SetFileCaption(AFileName);
}

void TfmFilterControlDialog::acOpenExecute(TObject*) {
  // Opening starts with an empty name, while acSaveExecute leaves the current one as its proposal.
  OpenDialog->SetFileName(String());
  if (OpenDialog->Execute()) OpenFile(OpenDialog->FileName());
}

void TfmFilterControlDialog::acSaveExecute(TObject*) {
  if (SaveDialog->Execute()) SaveFile(SaveDialog->FileName());
}

void TfmFilterControlDialog::btCancelClick(TObject*) { SetModalResult(mrCancel); }

// The close action is left untouched. Nothing is freed here, because ExecuteFilterControlDialog
// frees the dialog after reading its result.
void TfmFilterControlDialog::FormClose(TObject*, TCloseAction&) {
  RememberBounds(TRememberedBounds{Left(), Top(), Width(), Height()});
}

bool ExecuteFilterControlDialog(TClass AFilterControlClass, TComponent* ALinkComponent, TcxLookAndFeel* ALookAndFeel,
                                TNotifyEvent AOnApplyFilter, TNotifyEvent AOnShow, TColor AColor,
                                const String& AInitialDir) {
  auto* dialog = New<TfmFilterControlDialog>(Application);
  TcxCustomFilterControl* control = nullptr;
  // Set up before the control is created, so the dialog is freed even if creation throws; control
  // is still null then and is skipped. The control was created without an owner and is freed
  // first, while its parent still exists.
  ScopeExit freeAll([&] {
    if (control) control->Free();
    dialog->Free();
  });
  control = CreateAs<TcxCustomFilterControl>(AFilterControlClass, nullptr);
  dialog->FilterControl = control;
  dialog->ApplyLookAndFeel(ALookAndFeel);
  // Only a control that implements the link interface receives the component; another class runs
  // unlinked, without an error.
  if (auto* target = dynamic_cast<IcxFilterControlLinkTarget*>(control)) target->SetLinkComponent(ALinkComponent);
  // clDefault stands for no colour given and keeps the control's own.
  if (AColor != clDefault) control->SetColor(AColor);
  control->OnApplyFilter = AOnApplyFilter;
  dialog->InitializeDialog(AInitialDir);
  dialog->OnShow = AOnShow;
  // The comparison is finished before freeAll runs, so the result is read from a live dialog.
  return dialog->ShowModal() == mrOk;
}

bool ShowFilterControlDialog(TComponent* ALinkComponent, TcxLookAndFeel* ALookAndFeel, TNotifyEvent AOnApplyFilter,
                             TNotifyEvent AOnShow, TColor AColor, const String& AInitialDir) {
  return ExecuteFilterControlDialog(TcxFilterControl::StaticClass(), ALinkComponent, ALookAndFeel, AOnApplyFilter,
                                    AOnShow, AColor, AInitialDir);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TfmFilterControlDialog)

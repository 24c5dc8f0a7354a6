// The name editor of tool bars and categories.

#include "ui/barcontrols/dxBarNameEd.h"

#include "forms/StdCtrls.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "ui/bars/dxBarCommon.h"
#include "ui/base/cxClasses.h"

// The single %s receives the refused name through Format in OKClick, after translation, so a
// translated text has to keep that one placeholder.
const char* const sdxBarToolbarExists = "A toolbar named '%s' already exists. Type another name.";
const char* const sdxBarEditorOK = "ОК";
const char* const sdxBarEditorCancel = "Отмена";

namespace {

// Indexed as [FKind][mode], tool bars first. Tool bars have two modes, so their third entry
// repeats the rename caption and a mode of 2 still finds a text.
const char* const kNameEdCaptions[2][3] = {
    {"Добавить панель инструментов", "Переименовать панель инструментов", "Переименовать панель инструментов"},
    {"Добавить категорию", "Вставить категорию", "переименовать категорию"}};
const char* const kNameEdLabels[2] = {"Название панели инструментов:", "Название категории:"};

}  // namespace

TdxBarNameEd::TdxBarNameEd(TComponent* AOwner, int32_t AKind, int32_t AMode, TdxBar* ABar, TdxBarManager* AManager)
    : TForm(AOwner, 0), FKind(AKind == dxBarNameKindCategory ? 1 : 0), FBarManager(AManager), FBar(ABar) {
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{});
  // Not a stay-on-top window: the refusal's message box must come above it (the modal dialog is above
  // the customizing form anyway).
  SetPosition(poScreenCenter);
  if (TCustomForm* custom = GetBarCustomizingForm()) Font()->Assign(custom->Font());
  // Keeps the index inside the caption table: -1 becomes 0 and 5 becomes 2.
  const int32_t mode = AMode < 0 ? 0 : (AMode > 2 ? 2 : AMode);
  SetCaption(TranslateString(kNameEdCaptions[FKind][mode]));
  SetClientWidth(290);
  SetClientHeight(96);
  LName = New<TLabel>(this);
  LName->SetName("LName");
  LName->SetBounds(10, 10, 270, 16);
  LName->SetCaption(TranslateString(kNameEdLabels[FKind]));
  LName->SetParent(this);
  EName = New<TEdit>(this);
  EName->SetName("EName");
  EName->SetBounds(10, 28, 270, 21);
  EName->SetParent(this);
  EName->OnChange = TNotifyEvent([this](TObject*) { NameChanged(); });
  LName->SetFocusControl(EName);
  BOK = New<TButton>(this);
  BOK->SetName("BOK");
  BOK->SetBounds(124, 62, 75, 25);
  BOK->SetCaption(TranslateString(sdxBarEditorOK));
  BOK->SetDefault(true);
  BOK->SetParent(this);
  BOK->OnClick = TNotifyEvent([this](TObject*) { OKClick(); });
  BCancel = New<TButton>(this);
  BCancel->SetName("BCancel");
  BCancel->SetBounds(205, 62, 75, 25);
  BCancel->SetCaption(TranslateString(sdxBarEditorCancel));
  BCancel->SetCancel(true);
  // Cancel closes the dialog through its modal result. The OK button gets none, because OKClick
  // must be able to refuse the name and leave the dialog open.
  BCancel->SetModalResult(mrCancel);
  BCancel->SetParent(this);
  SetActiveControl(EName);
}

void TdxBarNameEd::NameChanged() { BOK->SetEnabled(!EName->Text().empty()); }

void TdxBarNameEd::OKClick() {
  const String name = EName->Text();
  if (name.empty()) return;
  // Duplicates are looked for among tool bars only; a category name, or a call without a manager,
  // is accepted as it is.
  if (FKind == 0 && FBarManager) {
    TdxBars* bars = FBarManager->Bars();
    for (int32_t i = 0; i < bars->Count(); ++i) {
      TdxBar* bar = bars->Items(i);
      // The bar being renamed is skipped, so confirming its unchanged name is no clash.
      if (bar == FBar || bar->Caption() != name) continue;
      const String title = Application ? Application->Title() : String();
      const String text = Format(TranslateString(sdxBarToolbarExists), {name});
      MessageBox(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
      return;
    }
  }
  SetModalResult(mrOk);
}

bool EditBarName(String& AText, int32_t AKind, int32_t AMode, TdxBar* ABar, TdxBarManager* AManager) {
  auto* editor = New<TdxBarNameEd>(Application, AKind, AMode, ABar, AManager);
  ScopeExit free([&] { editor->Free(); });
  editor->EName->SetText(AText);
  // Sets the starting state of OK from AText itself, so an empty name begins with the button
  // disabled whether or not SetText raises the change event.
  editor->BOK->SetEnabled(!AText.empty());
  if (editor->ShowModal() != mrOk) return false;
  // The caller's string is written after mrOk, while the editor still exists; a cancelled dialog
  // leaves it untouched.
  AText = editor->EName->Text();
  return true;
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TdxBarNameEd)

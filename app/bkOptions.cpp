#include "app/bkOptions.h"

#include "app/dmMain.h"
#include "app/owndb/OwnDatabase.h"
#include "datasets/pZAZDataSet.h"
#include "db/DB.h"
#include "dbaccess/pZAZDatabase.h"
#include "forms/Dialogs.h"
#include "forms/StdCtrls.h"
#include "rtl/ScopeExit.h"
#include "rtl/TypInfo.h"
#include "rtl/Utf8.h"
#include "ui/editors/cxButtons.h"
#include "ui/editors/cxTextEdit.h"

String ReadDatabaseExtensions(TdmMain* data) { return data->qOptions->FieldByName("EXTENSION")->AsString(); }

String DatabaseExtensionsProblem(const String& extensions) {
  if (const int32_t length = Utf8Length(extensions); length > owndb::ExtensionsLength)
    return "Поле «Расширения БД» длиннее " + IntToStr(owndb::ExtensionsLength) + " символов (в нем " +
           IntToStr(length) + "): сократите список масок. Настройки не сохранены.";
  return String();
}

void SaveDatabaseExtensions(TdmMain* data, const String& extensions) {
  TpZAZDataSet* options = data->qOptions;
  options->Edit();
  try {
    options->FieldByName("EXTENSION")->SetAsString(extensions);
    options->Post();
  } catch (...) {
    if (options->State() == dsEdit) options->Cancel();
    throw;
  }
  data->Transaction->CommitRetaining();
}

// ---- the dialog ---------------------------------------------------------------------------------------------

RTL_PUBLISHED(TfmOptions) {
  using T = TfmOptions;
  field("Label1", &T::Label1);
  field("edExtension", &T::edExtension);
  field("btOK", &T::btOK);
  field("btCancel", &T::btCancel);
  method("btOKClick", &T::btOKClick);
  method("btCancelClick", &T::btCancelClick);
}

void TfmOptions::btOKClick(TObject*) {
  if (Module) {
    const String extensions = edExtension->Text();
    String problem = DatabaseExtensionsProblem(extensions);
    if (problem.empty()) {
      try {
        SaveDatabaseExtensions(Module, extensions);
      } catch (const Exception& e) {
        problem = "Не удалось сохранить настройки в базе данных программы.\r\n" + ErrorText(e);
      }
    }
    if (!problem.empty()) {
      // The dialog stays, the masks in their field to be mended.
      ShowMessage(problem);
      if (edExtension->CanFocus()) edExtension->SetFocus();
      return;
    }
  }
  SetTag(1);
  SetModalResult(mrOk);
}

void TfmOptions::btCancelClick(TObject*) {
  SetTag(0);
  SetModalResult(mrCancel);
}

void ShowOptionsDialog(TdmMain* data) {
  auto* form = New<TfmOptions>(Application);
  ScopeExit freeForm([&] { form->Free(); });
  form->Module = data;
  if (data) form->edExtension->SetText(ReadDatabaseExtensions(data));
  form->ShowModal();
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TfmOptions)

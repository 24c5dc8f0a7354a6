#include "app/bkOptions.h"

#include "app/dmMain.h"
#include "datasets/pZAZDataSet.h"
#include "db/DB.h"
#include "dbaccess/pZAZDatabase.h"
#include "forms/StdCtrls.h"
#include "rtl/ScopeExit.h"
#include "rtl/TypInfo.h"
#include "ui/editors/cxButtons.h"
#include "ui/editors/cxTextEdit.h"

String ReadDatabaseExtensions(TdmMain* data) { return data->qOptions->FieldByName("EXTENSION")->AsString(); }

void SaveDatabaseExtensions(TdmMain* data, const String& extensions) {
  data->qOptions->Edit();
  data->qOptions->FieldByName("EXTENSION")->SetAsString(extensions);
  data->qOptions->Post();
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
  // A failing post raises to the platform's message; the dialog stays open and the row in edit state.
  if (Module) SaveDatabaseExtensions(Module, edExtension->Text());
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

/*
 * Moves the database file masks between the options row and a modal form. On OK the text is
 * checked against the column first, and only a text that passes is edited into the row, posted and
 * committed. A failure of the save travels as an exception to the click handler, which shows its
 * message and leaves the form open.
 */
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

String DatabaseExtensionsProblem(const String& extensions, TdmMain* data) {
  // Without a module the empty map makes OwnColumnOf fall back on the built-in length and
  // character set, so the check needs no open database.
  const TOwnColumn column = OwnColumnOf(data ? data->OwnColumns() : TOwnColumns{}, "OPTIONS", "EXTENSION");
  if (const String problem = OwnTextProblem("Расширения БД", extensions, column); !problem.empty())
    return problem + (OwnTextLength(extensions, column) > column.Length ? ": сократите список масок." : ".") +
           " Настройки не сохранены.";
  return String();
}

void SaveDatabaseExtensions(TdmMain* data, const String& extensions) {
  TpZAZDataSet* options = data->qOptions;
  // The field holds as many characters as the column and would cut a longer text without a word.
  if (Utf8Length(extensions) > options->FieldByName("EXTENSION")->Size()) {
    // The field's size and the column's length come from different sources, so the check may find
    // nothing to name; the general sentence then stands in and the text is still refused.
    const String problem = DatabaseExtensionsProblem(extensions, data);
    throw Exception(problem.empty() ? String("Поле «Расширения БД» длиннее, чем может хранить база данных программы. "
                                             "Настройки не сохранены.")
                                    : problem);
  }
  try {
    options->Edit();
    options->FieldByName("EXTENSION")->SetAsString(extensions);
    options->Post();
    data->Transaction->CommitRetaining();
  } catch (const Exception& e) {
    // A refused post has normally been cancelled by OwnDataSetWriteError already; this covers a
    // failure that leaves the row in edit state, such as one raised while the field is set.
    if (options->State() == dsEdit) options->Cancel();
    throw Exception(OwnDatabaseWriteMessage("Настройки не сохранены", e));
  }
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
  // With no module there is nowhere to store the masks, and OK just closes the form.
  if (Module) {
    const String extensions = edExtension->Text();
    String problem = DatabaseExtensionsProblem(extensions, Module);
    if (problem.empty()) {
      try {
        SaveDatabaseExtensions(Module, extensions);
      } catch (const Exception& e) {
        problem = e.Message();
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
  // Frees the form also when reading the masks or showing it raises.
  ScopeExit freeForm([&] { form->Free(); });
  form->Module = data;
  if (data) form->edExtension->SetText(ReadDatabaseExtensions(data));
  form->ShowModal();
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TfmOptions)

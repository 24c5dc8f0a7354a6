// notes [--check]
//
// The in-memory dataset with editors bound to its fields and a bar menu: "Запись" → "Добавить" starts a
// new row, the editors take its title and count, "Сохранить" posts it, "Выход" ends the program.
//
// With --check it does what a user would do (the menu's "Добавить", a title and a count typed into the
// editors, the menu's "Сохранить"), looks for the new row by its title and exits non-zero when it is
// not there as typed.

#include <cstdio>
#include <cstring>

#include "db/DB.h"
#include "forms/Dialogs.h"
#include "forms/Forms.h"
#include "memdata/dxmdaset.h"
#include "rtl/Units.h"
#include "ui/barcontrols/dxBarControls.h"
#include "ui/barcontrols/dxBarItems.h"
#include "ui/bars/dxBar.h"
#include "ui/editors-more/cxDBEdit.h"
#include "ui/editors-more/cxEditorsMoreLibrary.h"
#include "winapi/X11Backend.h"

namespace {

struct NotesForm {
  TForm* Form;
  TdxMemData* Notes;
  TcxDBTextEdit* Title;
  TcxDBTextEdit* Count;
  TdxBarButton* Add;
  TdxBarButton* Save;

  NotesForm() {
    Form = New<TForm>(Application, 0);
    Form->SetCaption("Заметки");
    Form->SetBounds(100, 100, 360, 180);
    Form->OnClose = TCloseEvent([](TObject*, TCloseAction&) { Application->Terminate(); });

    // The dataset's fields, made in code as a form file would list them; owned by the form.
    Notes = New<TdxMemData>(Form);
    AddField<TStringField>("TITLE", 60);
    AddField<TIntegerField>("COUNT");
    Notes->Open();
    auto* source = New<TDataSource>(Form);
    source->SetDataSet(Notes);

    Title = NewEdit(source, "TITLE", 40);
    Count = NewEdit(source, "COUNT", 70);

    // The menu: a bar manager on the form, its items, and a main-menu bar that links them.
    auto* bars = New<TdxBarManager>(Form);
    auto* record = New<TdxBarSubItem>(Form);
    record->SetCaption("&Запись");
    Add = NewButton("&Добавить", [this] { Notes->Append(); });
    Save = NewButton("&Сохранить", [this] {
      if (dsEditModes.Contains(Notes->State())) Notes->Post();
    });
    TdxBarButton* quit = NewButton("&Выход", [this] { Form->Close(); });
    record->ItemLinks()->AddItem(Add);
    record->ItemLinks()->AddItem(Save);
    record->ItemLinks()->AddItem(quit, true);  // a separator before it
    TdxBar* menu = bars->Bars()->Add();
    menu->SetCaption("Меню");
    menu->SetIsMainMenu(true);
    menu->ItemLinks()->AddItem(record);
    menu->SetDockingStyle(dsTop);
    menu->SetVisible(true);
  }

  template <class F>
  void AddField(const char* name, int32_t size = 0) {
    F* field = New<F>(Notes);
    field->SetFieldName(name);
    if (size) field->SetSize(size);
    field->SetDataSet(Notes);
  }
  TcxDBTextEdit* NewEdit(TDataSource* source, const char* field, int top) {
    auto* edit = New<TcxDBTextEdit>(Form);
    edit->SetParent(Form);
    edit->SetBounds(10, top, 200, 21);
    edit->DataBinding()->SetDataSource(source);
    edit->DataBinding()->SetDataField(field);
    return edit;
  }
  TdxBarButton* NewButton(const char* caption, std::function<void()> action) {
    auto* button = New<TdxBarButton>(Form);
    button->SetCaption(caption);
    button->OnClick = TNotifyEvent([action](TObject*) { action(); });
    return button;
  }
};

// What a user does: "Добавить", a value typed into each editor, "Сохранить"; then the row is looked for.
bool AddAndFind(NotesForm& form) {
  const String title = "Купить хлеб";
  form.Add->Click();
  for (auto [edit, text] : {std::pair{form.Title, title}, std::pair{form.Count, String("3")}}) {
    edit->SetFocus();
    edit->SetEditValue(Variant(text));
    edit->PostEditValue();  // as leaving the editor does
  }
  form.Save->Click();
  Application->ProcessMessages();
  form.Notes->First();
  const bool found = form.Notes->Locate("TITLE", Variant(title), {});
  const int32_t count = found ? form.Notes->FieldByName("COUNT")->AsInteger() : -1;
  std::printf("rows: %d; the new row %s, its count %d\n", form.Notes->RecordCount(), found ? "found" : "not found",
              count);
  return found && count == 3 && form.Notes->RecordCount() == 1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc == 2 && std::strcmp(argv[1], "--check") == 0;
  if (argc > 2 || (argc == 2 && !check)) {
    std::fprintf(stderr, "usage: notes [--check]\n");
    return 2;
  }
  if (!winapi::InstallX11Backend()) {
    std::fprintf(stderr, "notes: cannot open the X display (DISPLAY)\n");
    return 2;
  }
  int status = 0;
  try {
    InstallDialogs();
    StartUnits({&cxEditorsMoreLibraryUnit, &dxBarControlsUnit});
    Application->Initialize();
    NotesForm form;
    form.Form->Show();
    if (check) {
      Application->ProcessMessages();
      status = AddAndFind(form) ? 0 : 1;
    } else {
      Application->Run();
    }
  } catch (const Exception& e) {
    std::fprintf(stderr, "notes: %s\n", e.Message().c_str());
    status = 1;
  }
  if (Application) Application->DestroyComponents();
  FinishUnits();
  winapi::UninstallX11Backend();
  return status;
}

/*
 * Asks for a database login in a modal form that is built from a form text kept as a string. The
 * unit's start routine registers the form class and that text under the class name, and has to run
 * before the dialog can be created. The text's object names are tied to the class's fields by the
 * published table, and its OnCreate leads to FormCreate. The dialog function then fills the boxes,
 * shows the form and copies the answers out on OK.
 */
#include "forms/LoginDialog.h"

#include "rtl/ClassRegistry.h"
#include "rtl/Resources.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "rtl/Utf8.h"

namespace {

// Object and handler names here must match the published table below, or the form's pointers are
// not filled in. ModalResult 1 on the OK button is what ShowModal returns as mrOk.
const char* const kLoginDialogForm = R"(object frmDIZIVOdoviVoz: TfrmDIZIVOdoviVoz
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  Caption = 'Database login'
  ClientWidth = 293
  ClientHeight = 222
  Position = poScreenCenter
  ActiveControl = EdPassword
  OnCreate = FormCreate
  object Bevel1: TBevel
    Left = 8
    Top = 8
    Width = 277
    Height = 57
  end
  object Bevel2: TBevel
    Left = 8
    Top = 72
    Width = 277
    Height = 105
  end
  object Label1: TLabel
    Left = 16
    Top = 16
    Caption = 'Database:'
  end
  object lbDBName: TLabel
    Left = 16
    Top = 38
    Width = 263
    Height = 16
    AutoSize = False
  end
  object Label2: TLabel
    Left = 16
    Top = 86
    Caption = '&User name'
    FocusControl = EdUserName
  end
  object Label3: TLabel
    Left = 16
    Top = 116
    Caption = '&Password'
    FocusControl = EdPassword
  end
  object Label4: TLabel
    Left = 16
    Top = 146
    Caption = 'Rol&e'
    FocusControl = EdRole
  end
  object EdUserName: TEdit
    Left = 104
    Top = 82
    Width = 169
    Height = 21
    TabOrder = 0
  end
  object EdPassword: TEdit
    Left = 104
    Top = 112
    Width = 169
    Height = 21
    TabOrder = 1
  end
  object EdRole: TEdit
    Left = 104
    Top = 142
    Width = 169
    Height = 21
    TabOrder = 2
  end
  object Button1: TButton
    Left = 124
    Top = 188
    Width = 75
    Height = 25
    Caption = '&OK'
    Default = True
    ModalResult = 1
    TabOrder = 3
  end
  object Button2: TButton
    Left = 210
    Top = 188
    Width = 75
    Height = 25
    Cancel = True
    Caption = '&Cancel'
    ModalResult = 2
    TabOrder = 4
  end
end
)";

// Both registrations are needed: the class creates the object, and the text, found by the class
// name, describes its contents.
void StartLoginDialog() {
  RegisterClass(TfrmDIZIVOdoviVoz::StaticClass());
  RegisterFormResource("TfrmDIZIVOdoviVoz", kLoginDialogForm);
}

// Undoes the start routine in reverse order.
void FinishLoginDialog() {
  UnregisterFormResource("TfrmDIZIVOdoviVoz");
  UnRegisterClass(TfrmDIZIVOdoviVoz::StaticClass());
}

}  // namespace

// Names FormsUnit as the unit this one depends on. constinit has the record built at compile time,
// so its use does not depend on the order in which source files are initialised.
constinit const TUnit LoginDialogUnit{"LoginDialog", {&FormsUnit}, &StartLoginDialog, &FinishLoginDialog};

// Links the names used in the form text to members. A new control needs a field in the class, a
// line here and an object in the text.
RTL_PUBLISHED(TfrmDIZIVOdoviVoz) {
  using T = TfrmDIZIVOdoviVoz;
  field("Bevel1", &T::Bevel1);
  field("Bevel2", &T::Bevel2);
  field("Label1", &T::Label1);
  field("lbDBName", &T::lbDBName);
  field("Label2", &T::Label2);
  field("Label3", &T::Label3);
  field("Label4", &T::Label4);
  field("EdUserName", &T::EdUserName);
  field("EdPassword", &T::EdPassword);
  field("EdRole", &T::EdRole);
  field("Button1", &T::Button1);
  field("Button2", &T::Button2);
  method("FormCreate", &T::FormCreate);
}

void TfrmDIZIVOdoviVoz::FormCreate(TObject*) {
  SetCaption("Database login");
  Label1->SetCaption("Database:");
  Label1->Font()->SetStyle(TFontStyles{fsBold});
  Label2->SetCaption("&User name");
  Label3->SetCaption("&Password");
  Label4->SetCaption("Rol&e");
  Button1->SetCaption("&OK");
  Button2->SetCaption("&Cancel");
  // The form text sets no mask, so without this line the password would be readable as it is
  // typed.
  EdPassword->SetPasswordChar(U'*');
}

String LoginDialogDatabaseText(const String& databaseName) {
  // Counted in characters, not bytes nor UTF-16 halves, so that a name is never cut inside a character.
  const int32_t length = Utf8Length(databaseName);
  // Example: a 60-character name keeps characters 0 to 9 and, from 60 - 33 = 27, characters 27 to
  // 59. With the three dots that makes 46 characters.
  if (length <= 45) return databaseName;
  return databaseName.substr(0, Utf8ByteOffset(databaseName, 10)) + "..." +
         databaseName.substr(Utf8ByteOffset(databaseName, length - 33));
}

// User name and role are offered as given, while the password box is left as the form made it. The
// form is freed on each way out, including an exception.
bool ZAZLoginDialog(const String& databaseName, String& userName, String& password, String& roleName) {
  auto* form = New<TfrmDIZIVOdoviVoz>(Application);
  bool ok = false;
  try {
    form->lbDBName->SetCaption(LoginDialogDatabaseText(databaseName));
    form->EdUserName->SetText(userName);
    form->EdRole->SetText(roleName);
    ok = form->ShowModal() == mrOk;
    // The references are written on OK alone, and before the form that holds the boxes is freed.
    if (ok) {
      userName = form->EdUserName->Text();
      password = form->EdPassword->Text();
      roleName = form->EdRole->Text();
    }
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TfrmDIZIVOdoviVoz)

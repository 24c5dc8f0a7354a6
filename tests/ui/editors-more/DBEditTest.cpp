// The DB editors over an in-memory dataset on the headless screen: values read and written per value
// source, the empty text into a field that holds no text, refusals (read-only field, AutoEdit off),
// copying bindings across editor kinds, the check box posting at once, the mouse events the editors
// publish, and a picture.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Artifacts.h"
#include "EditorScreen.h"
#include "db/DB.h"
#include "memdata/dxmdaset.h"
#include "rtl/Filer.h"
#include "rtl/TypInfo.h"
#include "ui/editors-more/cxCheckBox.h"
#include "ui/editors-more/cxDBEdit.h"
#include "winapi/Headless.h"

namespace {

// Puts a two-row in-memory dataset behind one data source, binds editors to its fields and checks
// both directions: what a field shows in its editor, and what typing puts into the field. Typed
// text waits in the editor until focus leaves it or the dataset posts; it then goes into the
// edited record, and Data->Post() stores the row. Tests that use TypeInto must call MakeOther
// first, because TypeInto moves the focus to Other. The dataset, the source and most editors get
// Form as their owner, so the fixture has no teardown of its own.
class DBEditTest : public EditorScreenTest {
protected:
  DBEditTest() : EditorScreenTest({&cxDBEditUnit}) {}
  // The order matters: the fields are created while the dataset is closed, rows can be appended
  // only once it is open, and the source is attached last, so no editor sees a half-built dataset.
  void SetUp() override {
    EditorScreenTest::SetUp();
    Data = New<TdxMemData>(Form);
    AddField<TStringField>("NAME", 40);
    AddField<TIntegerField>("QTY");
    AddField<TStringField>("FLAG", 1);
    AddField<TMemoField>("NOTE");
    Data->Open();
    AddRow("Первый", 5, "T", "строка 1\r\nстрока 2");
    AddRow("Второй", 7, "F", "");
    // Appending leaves the cursor on the second row. Going back makes every test start on
    // "Первый", 5, "T".
    Data->First();
    Source = New<TDataSource>(Form);
    Source->SetDataSet(Data);
  }
  // Creates a persistent field and joins it to the dataset last, once its name and size are set. A
  // size of 0 keeps the default of the field type. The dataset must be closed, which is why a test
  // that adds more fields closes it first.
  template <class F>
  F* AddField(const char* AName, int32_t ASize = 0) {
    F* field = New<F>(Data);
    field->SetFieldName(AName);
    if (ASize) field->SetSize(ASize);
    field->SetDataSet(Data);
    return field;
  }
  // Needs an open dataset. The new row stays current after the post, and callers either rely on
  // that or move the cursor themselves.
  void AddRow(const char* AName, int32_t AQty, const char* AFlag, const char* ANote) {
    Data->Append();
    Data->FieldByName("NAME")->SetAsString(AName);
    Data->FieldByName("QTY")->SetAsInteger(AQty);
    Data->FieldByName("FLAG")->SetAsString(AFlag);
    Data->FieldByName("NOTE")->SetAsString(ANote);
    Data->Post();
  }
  // Binds the field name first and the data source second, so the editor already shows the current
  // row when this returns. Editors made here belong to Form, and a test may make several on the
  // same field.
  template <class E>
  E* Make(const char* AField, int ATop, int AWidth = 200, int AHeight = 21) {
    E* edit = New<E>(Form);
    edit->SetParent(Form);
    edit->SetBounds(10, ATop, AWidth, AHeight);
    edit->DataBinding()->SetDataField(AField);
    edit->DataBinding()->SetDataSource(Source);
    Idle();
    return edit;
  }
  // Focus, select everything, type, and leave for another control (which posts the value to the field).
  void TypeInto(TcxCustomEdit* AEdit, const char* AText) {
    AEdit->SetFocus();
    Idle();
    AEdit->SelectAll();
    // Typing an empty string would send no key at all and leave the selected text in place, so an
    // empty value is entered by deleting the selection.
    if (*AText)
      headless::TypeText(AText);
    else
      headless::KeyPress(VK_DELETE);
    Idle();
    // Losing the focus moves the text into the field, but the dataset stays in edit state; callers
    // post or cancel it themselves. Other is null until MakeOther has run.
    Other->SetFocus();
    Idle();
  }
  // Makes a text editor with no data binding, so giving it the focus takes the focus from a bound
  // editor without touching the dataset.
  void MakeOther() {
    Other = New<TcxTextEdit>(Form);
    Other->SetParent(Form);
    Other->SetBounds(10, 260, 100, 21);
    Idle();
  }
  TdxMemData* Data = nullptr;
  TDataSource* Source = nullptr;
  TcxTextEdit* Other = nullptr;
};

// Runs four editors on one data source, two of them on the same NAME field, first reading along
// with the cursor and then writing back one at a time.
TEST_F(DBEditTest, EditorsFollowTheRecordAndWriteBackPerValueSource) {
  MakeOther();
  auto* name = Make<TcxDBTextEdit>("NAME", 10);        // value source 1 (the field's text)
  auto* qty = Make<TcxDBButtonEdit>("QTY", 40);        // value source 1 on an integer field
  auto* memo = Make<TcxDBMemo>("NAME", 70, 200, 40);   // value source 1 on a string field
  auto* note = Make<TcxDBMemo>("NOTE", 120, 200, 40);  // value source 0 (the value) on a memo field
  EXPECT_EQ(VarToStr(name->EditValue()), "Первый");
  EXPECT_EQ(VarToStr(qty->EditValue()), "5");
  EXPECT_EQ(VarToStr(memo->EditValue()), "Первый");
  EXPECT_EQ(VarToStr(note->EditValue()), "строка 1\r\nстрока 2");
  EXPECT_EQ(name->ActiveProperties()->GetEditValueSource(false), 1);
  EXPECT_EQ(memo->ActiveProperties()->GetEditValueSource(true), 1);
  EXPECT_EQ(note->ActiveProperties()->GetEditValueSource(true), 0);
  Data->Next();
  EXPECT_EQ(VarToStr(name->EditValue()), "Второй");
  EXPECT_EQ(VarToStr(qty->EditValue()), "7");

  struct Case {
    TcxCustomEdit* Edit;
    const char* Field;
    const char* Typed;
    const char* Stored;
  };
  // The cases run in order on the second row. NAME is written twice: the text editor stores
  // "Третий", and the memo then replaces it with "Четвёртый".
  const Case cases[] = {{name, "NAME", "Третий", "Третий"},
                        {qty, "QTY", "42", "42"},
                        {memo, "NAME", "Четвёртый", "Четвёртый"},
                        {note, "NOTE", "новая", "новая"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Field);
    TypeInto(c.Edit, c.Typed);
    // Leaving the editor has written the field but not the row, so the value read on the next line
    // comes from the record still being edited.
    EXPECT_EQ(Data->State(), dsEdit);
    EXPECT_EQ(Data->FieldByName(c.Field)->AsString(), c.Stored);
    Data->Post();
    // Stepping off the row and back makes the checks below read the stored row, and makes the
    // editor load its value again, instead of both repeating what was just typed.
    Data->First();
    Data->Next();
    EXPECT_EQ(Data->FieldByName(c.Field)->AsString(), c.Stored);
    EXPECT_EQ(VarToStr(c.Edit->EditValue()), c.Stored);
  }
}

// The focus stays in the editor throughout, so only the post itself can fetch the typed text. The
// first key puts the dataset into edit state while the field still holds "Первый".
TEST_F(DBEditTest, PendingValueIsWrittenWhenTheDatasetPosts) {
  MakeOther();
  auto* name = Make<TcxDBTextEdit>("NAME", 10);
  name->SetFocus();
  Idle();
  name->SelectAll();
  headless::TypeText("Ждёт");
  Idle();
  EXPECT_EQ(Data->State(), dsEdit);
  EXPECT_EQ(Data->FieldByName("NAME")->AsString(), "Первый");  // still only in the editor
  Data->Post();
  EXPECT_EQ(Data->FieldByName("NAME")->AsString(), "Ждёт");
  EXPECT_FALSE(name->DataBinding()->GetModified());
}

TEST_F(DBEditTest, ANumberFieldsEditorTakesDigitsButNoLetterOfAnyScript) {
  // Characters past ASCII are letters too: the number field refuses them as it refuses Latin ones, and a
  // text field takes them all.
  auto* qty = Make<TcxDBTextEdit>("QTY", 10);
  auto* name = Make<TcxDBTextEdit>("NAME", 40);
  // The binding returns its provider under a general type; the cast reaches IsValidChar, so the
  // rule is checked both at its source and through the editor.
  auto* provider = static_cast<TcxCustomDBEditDefaultValuesProvider*>(qty->DataBinding()->DefaultValuesProviderObject());
  // The characters are whole code points, so the emoji is tested as one character and not as a
  // pair of UTF-16 halves.
  for (char32_t c : {U'ж', U'Ж', U'é', U'\U0001F600', U'a'}) {
    EXPECT_FALSE(provider->IsValidChar(c)) << static_cast<uint32_t>(c);
    EXPECT_FALSE(qty->IsValidChar(c)) << static_cast<uint32_t>(c);
    EXPECT_TRUE(name->IsValidChar(c)) << static_cast<uint32_t>(c);
  }
  qty->SetFocus();
  Idle();
  qty->SelectAll();
  // Five characters are typed and the three in the middle are refused, which leaves "42". A
  // refused key must not stop the keys after it or clear the digits before it.
  headless::TypeText("4ж\U0001F600é2");
  Idle();
  EXPECT_EQ(qty->DisplayText(), "42");
  Data->Post();
  EXPECT_EQ(Data->FieldByName("QTY")->AsInteger(), 42);
}

TEST_F(DBEditTest, EmptyTextIsNullForFieldsThatHoldNoText) {
  MakeOther();
  auto* qty = Make<TcxDBTextEdit>("QTY", 10);
  // Value source 1: the field parses the empty text itself.
  TypeInto(qty, "");
  EXPECT_TRUE(Data->FieldByName("QTY")->IsNull());
  // Drops the Null that was just written, so the check box below starts from the stored 5 and the
  // dataset is back out of edit state.
  Data->Cancel();
  // Value source 0 (a check box's value): the empty string is Null, never a conversion error.
  auto* box = Make<TcxDBCheckBox>("QTY", 70, 150);
  EXPECT_EQ(box->ActiveProperties()->GetEditValueSource(true), 0);
  EXPECT_EQ(Data->FieldByName("QTY")->AsInteger(), 5);
  // Writes through the binding directly, without the mouse or keyboard. The call has to bring the
  // dataset into edit state itself, since the cancel above ended the previous edit.
  box->DataBinding()->SetStoredValue(Variant(String()));
  EXPECT_EQ(Data->State(), dsEdit);
  EXPECT_TRUE(Data->FieldByName("QTY")->IsNull());
  auto* flag = Make<TcxDBCheckBox>("NAME", 100, 150);
  flag->DataBinding()->SetStoredValue(Variant(String()));
  EXPECT_EQ(Data->FieldByName("NAME")->AsString(), "");
}

// Tries the two refusals one after the other. The read-only flag is lifted before AutoEdit is
// switched off, so each refused typing has a single cause.
TEST_F(DBEditTest, ReadOnlyFieldAndAutoEditOffRefuseTyping) {
  MakeOther();
  auto* name = Make<TcxDBTextEdit>("NAME", 10);
  Data->FieldByName("NAME")->SetReadOnly(true);
  // The test tells the binding about the changed field flag itself, and does so again when the
  // flag is taken back, before it relies on the new state.
  name->DataBinding()->FieldPropertiesChanged();
  EXPECT_TRUE(name->DataBinding()->GetDefaultValuesProvider()->GetDefaultReadOnly());
  EXPECT_FALSE(name->DataBinding()->PostData());
  TypeInto(name, "Нельзя");
  // The refused typing must leave no trace: the dataset never enters edit state, and both the
  // field and the editor keep the old value.
  EXPECT_EQ(Data->State(), dsBrowse);
  EXPECT_EQ(Data->FieldByName("NAME")->AsString(), "Первый");
  EXPECT_EQ(VarToStr(name->EditValue()), "Первый");

  Data->FieldByName("NAME")->SetReadOnly(false);
  name->DataBinding()->FieldPropertiesChanged();
  Source->SetAutoEdit(false);
  EXPECT_FALSE(name->DataBinding()->CanModify());
  TypeInto(name, "Тоже нельзя");
  EXPECT_EQ(Data->State(), dsBrowse);
  EXPECT_EQ(Data->FieldByName("NAME")->AsString(), "Первый");
  // Once the application puts the dataset into edit, the same editor may change the field.
  Data->Edit();
  EXPECT_TRUE(name->DataBinding()->CanModify());
  TypeInto(name, "Можно");
  EXPECT_EQ(Data->FieldByName("NAME")->AsString(), "Можно");
}

TEST_F(DBEditTest, BindingsCopyAcrossEditorKindsButNotFromUnboundEditors) {
  auto* name = Make<TcxDBTextEdit>("NAME", 10);
  auto* box = Make<TcxDBCheckBox>("FLAG", 40);
  auto* copy = New<TcxDBCheckBox>(Form);
  copy->SetParent(Form);
  copy->SetDataBinding(box->DataBinding());
  EXPECT_EQ(copy->DataBinding()->DataField(), "FLAG");
  EXPECT_EQ(copy->DataBinding()->DataSource(), Source);
  auto* text = New<TcxDBTextEdit>(Form);
  text->SetParent(Form);
  // The copy carries the field name and the data source together, so the text editor shows the
  // current row's "T" without any further setup.
  text->DataBinding()->Assign(box->DataBinding());  // a check box's binding into a text editor's
  EXPECT_EQ(text->DataBinding()->DataField(), "FLAG");
  EXPECT_EQ(VarToStr(text->EditValue()), "T");
  copy->DataBinding()->Assign(name->DataBinding());
  EXPECT_EQ(copy->DataBinding()->DataField(), "NAME");
  auto* plain = New<TcxTextEdit>(Form);
  // The binding of a plain text editor has no field or source to copy. The assignment throws, and
  // the target must keep the binding it had.
  EXPECT_THROW(text->DataBinding()->Assign(plain->DataBinding()), Exception);
  EXPECT_EQ(text->DataBinding()->DataField(), "FLAG");
}

TEST_F(DBEditTest, FieldLookupAndNoData) {
  auto* unbound = New<TcxDBTextEdit>(Form);
  unbound->SetName("edUnbound");
  unbound->SetParent(Form);
  Idle();
  EXPECT_EQ(unbound->Text(), "");
  auto* box = New<TcxDBCheckBox>(Form);
  box->SetParent(Form);
  Idle();
  EXPECT_TRUE(VarIsNull(box->EditValue()));
  // With no data the value is Null, which is neither the checked nor the unchecked value, so the
  // box shows its third state.
  EXPECT_EQ(box->State(), cbsGrayed);

  auto* name = Make<TcxDBTextEdit>("NAME", 10);
  // Caught by hand because the message is checked as well as the throw: it must name the field
  // that was looked for.
  try {
    name->DataBinding()->SetDataField("MISSING");
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("Field 'MISSING' not found"), std::string::npos) << e.Message();
  }
  // After the failed lookup the binding must not keep pointing at the field it had before.
  EXPECT_EQ(name->DataBinding()->Field(), nullptr);
  name->DataBinding()->SetDataField("name");  // another letter case resolves again
  ASSERT_NE(name->DataBinding()->Field(), nullptr);
  EXPECT_EQ(VarToStr(name->EditValue()), "Первый");
  // The message result is the data link's address passed as an integer, so it is cast back before
  // being compared with the binding's own link.
  EXPECT_EQ(reinterpret_cast<TDataLink*>(name->Perform(CM_GETDATALINK, 0, 0)), name->DataBinding()->DataLink());
  Data->Close();
  EXPECT_TRUE(VarIsNull(name->EditValue()));
  EXPECT_EQ(name->Text(), "");
}

TEST_F(DBEditTest, ChangeOfAnotherFieldDoesNotRefreshTheEditor) {
  auto* name = Make<TcxDBTextEdit>("NAME", 10);
  int changes = 0;
  struct TCounter : TObject {
    int* Count;
    void Changed(TObject*) { ++*Count; }
  } counter;
  // Counts change events on the NAME editor. Setting QTY in the same record must leave the count
  // at 0, and setting NAME must raise it by exactly one.
  counter.Count = &changes;
  name->Properties()->OnEditValueChanged = TNotifyEvent(&counter, &TCounter::Changed);
  Data->Edit();
  Data->FieldByName("QTY")->SetAsInteger(9);
  EXPECT_EQ(changes, 0);
  Data->FieldByName("NAME")->SetAsString("Другое");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(VarToStr(name->EditValue()), "Другое");
  // Cancelling brings back the stored value, and the editor must follow it although nobody typed.
  Data->Cancel();
  EXPECT_EQ(VarToStr(name->EditValue()), "Первый");
}

TEST_F(DBEditTest, CheckBoxPostsAtOnceWithImmediatePost) {
  auto* box = Make<TcxDBCheckBox>("FLAG", 10, 150);
  box->Properties()->SetValueChecked(Variant(String("T")));
  box->Properties()->SetValueUnchecked(Variant(String("F")));
  // The second row holds "F", so the first click has to turn it into "T".
  Data->Next();
  EXPECT_EQ(box->State(), cbsUnchecked);
  box->Properties()->SetImmediatePost(true);
  auto* vi = static_cast<TcxCustomCheckBoxViewInfo*>(box->EditViewInfo());
  // The middle of the box is taken from the view info, so the click does not depend on the margins
  // or the size of the check mark. The same point is used again for the second click.
  const int x = (vi->CheckBoxRect.left + vi->CheckBoxRect.right) / 2;
  const int y = (vi->CheckBoxRect.top + vi->CheckBoxRect.bottom) / 2;
  headless::ClickAt(box->Handle(), x, y);
  Idle();
  EXPECT_EQ(Data->State(), dsBrowse);
  EXPECT_EQ(Data->FieldByName("FLAG")->AsString(), "T");
  EXPECT_EQ(box->State(), cbsChecked);
  // Leaves the row and comes back, which shows that "T" was stored in the row and not merely left
  // in the edited record.
  Data->First();
  Data->Next();
  EXPECT_EQ(Data->FieldByName("FLAG")->AsString(), "T");

  // Without ImmediatePost the change waits in the edited record until the dataset posts.
  box->Properties()->SetImmediatePost(false);
  headless::ClickAt(box->Handle(), x, y);
  Idle();
  EXPECT_EQ(Data->State(), dsEdit);
  EXPECT_EQ(box->State(), cbsUnchecked);
  Data->Post();
  EXPECT_EQ(Data->FieldByName("FLAG")->AsString(), "F");
}

// Toggling the first row's "T" writes "F" and posts at once. When the post is refused, the
// exception reaches the caller and the record stays in edit state with "F", so the change can be
// corrected or cancelled.
TEST_F(DBEditTest, FailedImmediatePostKeepsTheEdit) {
  auto* box = Make<TcxDBCheckBox>("FLAG", 10, 150);
  box->Properties()->SetValueChecked(Variant(String("T")));
  box->Properties()->SetValueUnchecked(Variant(String("F")));
  box->Properties()->SetImmediatePost(true);
  struct TRefuse : TObject {
    void BeforePost(TDataSet*) { throw Exception("refused"); }
  } refuse;
  Data->BeforePost = TDataSetNotifyEvent(&refuse, &TRefuse::BeforePost);
  EXPECT_THROW(box->Toggle(), Exception);
  EXPECT_EQ(Data->State(), dsEdit);
  EXPECT_EQ(Data->FieldByName("FLAG")->AsString(), "F");
  // The handler points at a local object while the dataset lives on in the fixture, so it is
  // detached before the test ends.
  Data->BeforePost = TDataSetNotifyEvent();
  Data->Cancel();
}

TEST_F(DBEditTest, DefaultsComeFromTheBoundField) {
  // Fields can join only a closed dataset, so it is closed here and opened again once the new
  // fields and limits are set.
  Data->Close();
  auto* price = AddField<TFloatField>("PRICE");
  price->SetMaxValue(1.23456789);
  // The precision counts significant digits and also rounds the limit offered to the editor:
  // 1.23456789 with precision 3 gives 1.23, not 1.235.
  price->SetPrecision(3);
  auto* sum = AddField<TFloatField>("SUM");
  sum->SetCurrency(true);
  auto* qty = static_cast<TIntegerField*>(Data->FieldByName("QTY"));
  qty->SetMaxValue(100);
  struct TText : TObject {
    void GetText(TField*, String& AText, bool) { AText = "x"; }
  } text;
  Data->Open();
  // Makes a new text editor on the given field and returns its provider. Earlier editors stay
  // alive on Form, so reassigning p leaves nothing dangling.
  auto provider = [&](const char* AField) {
    auto* edit = Make<TcxDBTextEdit>(AField, 10);
    return static_cast<TcxCustomDBEditDefaultValuesProvider*>(edit->DataBinding()->DefaultValuesProviderObject());
  };
  TcxCustomDBEditDefaultValuesProvider* p = provider("PRICE");
  EXPECT_DOUBLE_EQ(p->GetDefaultMaxValue(), 1.23);
  EXPECT_EQ(p->GetDefaultPrecision(), 3);
  EXPECT_TRUE(p->GetDefaultIsFloatValue());
  EXPECT_FALSE(p->HasDisplayFormat(true));
  p = provider("SUM");
  EXPECT_TRUE(p->IsCurrencyData());
  EXPECT_TRUE(p->HasDisplayFormat(true));   // currency counts
  EXPECT_FALSE(p->HasDisplayFormat(false));
  p = provider("QTY");
  EXPECT_DOUBLE_EQ(p->GetDefaultMaxValue(), 100);
  EXPECT_EQ(p->GetDefaultAlignment(), taRightJustify);
  EXPECT_FALSE(p->IsValidChar('a'));
  EXPECT_TRUE(p->IsValidChar('7'));
  p = provider("NAME");
  EXPECT_EQ(p->GetDefaultMaxLength(), 40);
  EXPECT_TRUE(p->IsValidChar('a'));
  EXPECT_FALSE(p->HasDisplayFormat(true));
  Data->FieldByName("NAME")->OnGetText = TFieldGetTextEvent(&text, &TText::GetText);
  EXPECT_TRUE(p->HasDisplayFormat(true));  // a text handler counts as a display format
  EXPECT_TRUE(p->HasDisplayFormatWithoutPattern());
  Data->FieldByName("NAME")->OnGetText = TFieldGetTextEvent();
  p = provider("NOTE");
  EXPECT_TRUE(p->IsBlobData());
  EXPECT_EQ(p->GetDefaultBlobKind(), 3);
  EXPECT_TRUE(p->GetDefaultCanModify());
  // Without an open dataset there is no data and nothing may be changed.
  Data->Close();
  EXPECT_FALSE(p->IsDataAvailable());
  EXPECT_FALSE(p->GetDefaultCanModify());
  EXPECT_EQ(p->GetDefaultBlobKind(), 0);
  // Being bound and having data are separate answers: closing the dataset takes away the data, but
  // the editor remains bound to its field.
  EXPECT_TRUE(p->IsDataBound());
}

TEST_F(DBEditTest, EditorAndDataSourceMayGoInEitherOrder) {
  auto* name = Make<TcxDBTextEdit>("NAME", 10);
  auto* box = Make<TcxDBCheckBox>("FLAG", 40);
  name->Free();  // the data source stays and keeps working
  Data->Edit();
  Data->FieldByName("NAME")->SetAsString("После");
  Data->Post();
  // Two editors were linked to the source. Freeing one must remove its link, which leaves only the
  // check box's; the edit and post above have already run without the freed editor.
  EXPECT_EQ(Source->DataLinkCount(), 1);
  Source->Free();  // the editor stays, without data
  Idle();
  EXPECT_EQ(box->DataBinding()->DataSource(), nullptr);
  EXPECT_EQ(box->DataBinding()->Field(), nullptr);
  EXPECT_TRUE(VarIsNull(box->EditValue()));
  // The source has been freed by hand, so the fixture's pointer is cleared to keep it from
  // dangling.
  Source = nullptr;
}

TEST_F(DBEditTest, TheFieldNameAndTheCheckValuesGoThroughTheFormText) {
  auto* box = Make<TcxDBCheckBox>("FLAG", 10);
  box->SetName("cbFlag");
  box->Properties()->SetValueChecked(Variant(String("T")));
  box->Properties()->SetImmediatePost(true);
  const String written = ComponentToText(box);
  EXPECT_NE(written.find("DataBinding.DataField = 'FLAG'"), String::npos) << written;
  EXPECT_NE(written.find("Properties.ImmediatePost = True"), String::npos) << written;
  // The text names the field but no data source, so the binding is loaded incomplete and finds its
  // field only when the source is set further down.
  const String text =
      "object cbCopy: TcxDBCheckBox\r\n"
      "  Caption = 'Сетевая БД'\r\n"
      "  DataBinding.DataField = 'FLAG'\r\n"
      "  Properties.ImmediatePost = True\r\n"
      "  Properties.ValueChecked = 'T'\r\n"
      "  Properties.ValueUnchecked = 'F'\r\n"
      "end\r\n";
  auto* copy = New<TcxDBCheckBox>(Form);
  ReadComponentFromText(text, copy);
  copy->SetParent(Form);
  copy->DataBinding()->SetDataSource(Source);
  Idle();
  EXPECT_EQ(copy->DataBinding()->DataField(), "FLAG");
  EXPECT_EQ(VarToStr(copy->Properties()->ValueChecked()), "T");
  EXPECT_EQ(VarToStr(copy->Properties()->ValueUnchecked()), "F");
  EXPECT_TRUE(copy->Properties()->ImmediatePost());
  EXPECT_EQ(copy->State(), cbsChecked);  // the first row holds 'T'
}

TEST_F(DBEditTest, PictureOfTheDBEditors) {
  MakeOther();
  auto* name = Make<TcxDBTextEdit>("NAME", 10);
  auto* qty = Make<TcxDBButtonEdit>("QTY", 40);
  auto* note = Make<TcxDBMemo>("NOTE", 70, 200, 50);
  auto* box = Make<TcxDBCheckBox>("FLAG", 130, 150);
  box->SetCaption("Сетевая БД");
  box->Properties()->SetValueChecked(Variant(String("T")));
  box->Properties()->SetValueUnchecked(Variant(String("F")));
  auto* disabled = Make<TcxDBTextEdit>("NAME", 160);
  disabled->SetEnabled(false);
  name->SetFocus();
  Idle();
  // The point lies 8 pixels in from the right edge, over the button, so the picture shows it hot.
  // The mouse is moved in screen coordinates, hence the conversion.
  POINT hot = qty->ClientToScreen(POINT{qty->Width() - 8, 10});
  headless::MouseMove(hot.x, hot.y);
  Idle();
  EXPECT_EQ(box->State(), cbsChecked);
  EXPECT_EQ(VarToStr(note->EditValue()), "строка 1\r\nстрока 2");
  const std::string path = ArtifactPath("db-editors.png");
  // The picture is not compared with anything. The test checks only that it can be saved, and that
  // the editors hold the expected values beforehand.
  EXPECT_TRUE(headless::SavePng(Form->Handle(), path.c_str()));
}

}  // namespace

// Follows one combo through the ways its item can change: moving the record, a key on the closed
// combo, a value set in the dataset, and a choice in the open list.
TEST_F(DBEditTest, ImageComboBoxReadsChoosesAndPostsItemValues) {
  auto* combo = Make<TcxDBImageComboBox>("QTY", 10, 150);
  TcxImageComboBoxProperties* p = combo->Properties();
  // The position in this table is the item index: 5 is item 0, 7 is item 1 and 9 is item 2.
  const struct {
    int32_t value;
    const char* description;
  } items[] = {{5, "пять"}, {7, "семь"}, {9, "девять"}};
  for (const auto& it : items) {
    TcxImageComboBoxItem* item = p->Items()->Add();
    item->SetValue(Variant(it.value));
    item->SetDescription(it.description);
  }
  p->SetDefaultDescription("?");
  p->SetImmediatePost(true);
  p->SetRevertable(true);
  Idle();
  EXPECT_EQ(combo->Text(), "пять");
  Data->Next();
  Idle();
  EXPECT_EQ(combo->Text(), "семь");
  EXPECT_EQ(combo->ItemIndex(), 1);

  // The keyboard moves to the next item; the choice is posted at once.
  MakeOther();
  combo->SetFocus();
  Idle();
  // From item 1 the key moves to item 2, so QTY goes from 7 to 9. The dataset is back in browse
  // state although the focus has not left the combo.
  headless::KeyPress(VK_DOWN);
  Idle();
  EXPECT_EQ(Data->State(), dsBrowse);
  EXPECT_EQ(Data->FieldByName("QTY")->AsInteger(), 9);
  EXPECT_EQ(combo->Text(), "девять");
  Other->SetFocus();
  Idle();
  Data->First();
  Data->Next();
  Idle();
  EXPECT_EQ(Data->FieldByName("QTY")->AsInteger(), 9);
  EXPECT_EQ(combo->Text(), "девять");

  // A value no item holds, and Null, show the default description and no item.
  Data->Edit();
  Data->FieldByName("QTY")->SetAsInteger(42);
  Data->Post();
  Idle();
  EXPECT_EQ(combo->Text(), "?");
  EXPECT_EQ(combo->ItemIndex(), -1);
  Data->Edit();
  Data->FieldByName("QTY")->Clear();
  Data->Post();
  Idle();
  EXPECT_EQ(combo->Text(), "?");
  EXPECT_TRUE(VarIsNull(combo->EditValue()));

  // The list: opened, moved to the first item and chosen with Enter.
  combo->SetFocus();
  Idle();
  combo->DropDown();
  Idle();
  // Stops the test if the list did not open, because the keys below would then act on the closed
  // combo and the later checks would mislead.
  ASSERT_TRUE(combo->DroppedDown());
  headless::KeyPress(VK_HOME);
  headless::KeyPress(VK_RETURN);
  Idle();
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->ItemIndex(), 0);
  EXPECT_EQ(Data->FieldByName("QTY")->AsInteger(), 5);
  // Chosen in the list, the value is posted as a keyboard step posts it.
  EXPECT_EQ(Data->State(), dsBrowse);
  Data->First();
  Data->Next();
  EXPECT_EQ(Data->FieldByName("QTY")->AsInteger(), 5);

  // Data-aware actions find the combo's data link.
  EXPECT_EQ(reinterpret_cast<TDataLink*>(combo->Perform(CM_GETDATALINK, 0, 0)), combo->DataBinding()->DataLink());
}

// Needs no form or dataset: it asks the published property information of each class, where a null
// result means the class does not publish that event.
TEST(DBEditorsPublishedTest, MouseEnterAndLeaveArePublishedWhereTheEditorsOfferThem) {
  struct Case {
    TClass Class;
    bool Published;
  };
  const Case cases[] = {{TcxDBTextEdit::StaticClass(), true},
                        {TcxDBMemo::StaticClass(), true},
                        {TcxDBButtonEdit::StaticClass(), true},
                        {TcxDBCheckBox::StaticClass(), true},
                        {TcxDBImageComboBox::StaticClass(), false},
                        {TcxCheckBox::StaticClass(), true}};
  for (const Case& c : cases) {
    EXPECT_EQ(GetPropInfo(c.Class, "OnMouseEnter") != nullptr, c.Published) << c.Class->ClassName();
    EXPECT_EQ(GetPropInfo(c.Class, "OnMouseLeave") != nullptr, c.Published) << c.Class->ClassName();
  }
}

TEST_F(DBEditTest, MouseEnterAndLeaveReachAHandlerSetThroughTheForm) {
  auto* memo = Make<TcxDBMemo>("NOTE", 10, 200, 60);
  // On the memo's border: the editor itself, not its inner edit.
  EXPECT_EQ(HearMouseEnterAndLeave(memo, POINT{1, 1}), (std::vector<std::string>{"enter", "leave"}));
}

namespace {

// Joins n copies of a string, because one character here may take several bytes and cannot be
// repeated as a single char. With n of 0 the result is empty.
String Repeated(const String& s, int n) {
  String out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

// A text field's Size counts characters: a field of Size 20 gives its editor 20 as the length, the editor
// takes 20 typed characters of any width and no 21st, and the field keeps all 20.
TEST_F(DBEditTest, ATextFieldOfSizeTwentyTakesTwentyTypedCharactersOfAnyWidth) {
  // The size is changed while the dataset is closed. The row added after reopening stays current,
  // and the test types into that row.
  Data->Close();
  static_cast<TStringField*>(Data->FieldByName("NAME"))->SetSize(20);
  Data->Open();
  AddRow("x", 1, "T", "");
  auto* name = Make<TcxDBTextEdit>("NAME", 10);
  MakeOther();
  EXPECT_EQ(name->ActiveProperties()->MaxLength(), 20);
  for (const char* c : {"Ж", "\U0001F600", "z"}) {
    SCOPED_TRACE(c);
    name->SetFocus();
    Idle();
    // Each pass replaces the 20 characters of the previous one. Without the selection the text
    // would already be full and the new characters would be refused.
    name->SelectAll();
    headless::TypeText(Repeated(c, 21).c_str());
    Idle();
    // The limit counts characters and not bytes: in UTF-8, 20 of "Ж" take 40 bytes and 20 of the
    // emoji take 80, yet each time only the 21st is refused.
    EXPECT_EQ(name->Text(), Repeated(c, 20));
    Other->SetFocus();
    Idle();
    // Checked once in the edited record and again after the post, so a cut at either step would
    // show.
    EXPECT_EQ(Data->FieldByName("NAME")->AsString(), Repeated(c, 20));
    Data->Post();
    EXPECT_EQ(Data->FieldByName("NAME")->AsString(), Repeated(c, 20));
  }
}

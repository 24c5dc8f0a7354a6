// Names a class publishes because it publishes those of another (the text editor's, its properties'), and
// assigned-value sets published beside the values they tell of: a form whose text sets one of them loads,
// and the value reaches the control (or the object it holds). One form per name, read from its text as a
// stored form is.

#include <gtest/gtest.h>

#include <string>

#include "EditorScreen.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Filer.h"
#include "rtl/TypInfo.h"
#include "rtl/Variants.h"
#include "ui/editors-more/cxEditRepositoryItems.h"
#include "ui/editors-more/cxEditorsMoreLibrary.h"
#include "ui/editors/cxButtons.h"

namespace inherited_names_test {

class TInheritedNamesForm : public TForm {
  RTL_CLASS(TInheritedNamesForm, TForm)
public:
  using TForm::TForm;
};
RTL_DEFINE_CLASS_INLINE(TInheritedNamesForm)

struct TCase {
  const char* Class;
  const char* Line;      // the lines the form's text carries for the editor
  const char* Path;      // the property it sets: a name, or "Properties." and a name
  const char* Expected;  // the value read back, as text
};

const TCase kCases[] = {
    // The currency editor's properties publish those of a text editor.
    {"TcxCurrencyEdit", "Properties.EchoMode = eemPassword", "Properties.EchoMode", "eemPassword"},
    {"TcxCurrencyEdit", "Properties.HideSelection = False", "Properties.HideSelection", "False"},
    {"TcxCurrencyEdit", "Properties.PasswordChar = '#'", "Properties.PasswordChar", "35"},
    {"TcxCurrencyEdit", "Properties.UseDisplayFormatWhenEditing = True", "Properties.UseDisplayFormatWhenEditing",
     "True"},
    // Editors that publish what the text editor publishes. An editor's input-method settings mirror those
    // of its properties, which the form sets too.
    {"TcxMaskEdit", "DragKind = dkDock", "DragKind", "dkDock"},
    {"TcxMaskEdit", "ImeMode = imOpen\n    Properties.ImeMode = imOpen", "ImeMode", "imOpen"},
    {"TcxMaskEdit", "ImeName = 'Hangul'\n    Properties.ImeName = 'Hangul'", "ImeName", "Hangul"},
    {"TcxComboBox", "DragKind = dkDock", "DragKind", "dkDock"},
    {"TcxComboBox", "ImeMode = imOpen\n    Properties.ImeMode = imOpen", "ImeMode", "imOpen"},
    {"TcxComboBox", "ImeName = 'Hangul'\n    Properties.ImeName = 'Hangul'", "ImeName", "Hangul"},
    {"TcxPopupEdit", "DragKind = dkDock", "DragKind", "dkDock"},
    {"TcxPopupEdit", "ImeMode = imOpen\n    Properties.ImeMode = imOpen", "ImeMode", "imOpen"},
    {"TcxPopupEdit", "ImeName = 'Hangul'\n    Properties.ImeName = 'Hangul'", "ImeName", "Hangul"},
    {"TcxSpinEdit", "DragKind = dkDock", "DragKind", "dkDock"},
    {"TcxSpinEdit", "ImeMode = imOpen\n    Properties.ImeMode = imOpen", "ImeMode", "imOpen"},
    {"TcxSpinEdit", "ImeName = 'Hangul'\n    Properties.ImeName = 'Hangul'", "ImeName", "Hangul"},
    {"TcxTimeEdit", "DragKind = dkDock", "DragKind", "dkDock"},
    {"TcxTimeEdit", "ImeMode = imOpen\n    Properties.ImeMode = imOpen", "ImeMode", "imOpen"},
    {"TcxTimeEdit", "ImeName = 'Hangul'\n    Properties.ImeName = 'Hangul'", "ImeName", "Hangul"},
    {"TcxTimeEdit", "BeepOnEnter = False", "BeepOnEnter", "False"},
    {"TcxDateEdit", "DragKind = dkDock", "DragKind", "dkDock"},
    {"TcxMRUEdit", "DragKind = dkDock", "DragKind", "dkDock"},
    {"TcxMRUEdit", "ImeMode = imOpen\n    Properties.ImeMode = imOpen", "ImeMode", "imOpen"},
    {"TcxMRUEdit", "ImeName = 'Hangul'\n    Properties.ImeName = 'Hangul'", "ImeName", "Hangul"},
    // Sets published beside the values they tell of, never stored.
    {"TcxGroupBox", "LookAndFeel.AssignedValues = [lfvKind]", "LookAndFeel.AssignedValues", "[lfvKind]"},
    // Outside the designer the button's set follows the colours the form stores.
    {"TcxButton", "Colors.AssignedColors = [cxbsHot]\n    Colors.Hot = 255", "Colors.AssignedColors", "[cxbsHot]"},
};

class InheritedNamesFormTest : public EditorScreenTest {
protected:
  InheritedNamesFormTest() : EditorScreenTest({&cxEditorsMoreLibraryUnit}) {}
  void SetUp() override {
    EditorScreenTest::SetUp();
    // The button is no editor kind: its registration for form streaming is left to the program.
    RegisterClasses({TInheritedNamesForm::StaticClass(), TcxButton::StaticClass()});
  }
  void TearDown() override {
    UnRegisterClasses({TInheritedNamesForm::StaticClass(), TcxButton::StaticClass()});
    EditorScreenTest::TearDown();
  }

  // The value at a path such as "Properties.EchoMode", as text (an ordinal's number, an enumeration's name).
  static String ValueAt(TObject* AObject, const String& APath) {
    String path = APath;
    for (size_t dot = path.find('.'); dot != String::npos; dot = path.find('.')) {
      AObject = GetObjectProp(AObject, path.substr(0, dot));
      if (!AObject) return "(nil)";
      path = path.substr(dot + 1);
    }
    if (const TPropInfo* info = GetPropInfo(AObject, path); info && info->Kind() == tkSet)
      return GetSetProp(AObject, info, true);
    return VarToStr(GetPropValue(AObject, path));
  }
};

TEST_F(InheritedNamesFormTest, AFormSettingTheNameLoadsAndTheValueArrives) {
  for (const TCase& c : kCases) {
    SCOPED_TRACE(std::string(c.Class) + ": " + c.Line);
    const String text = String("object Names: TInheritedNamesForm\n"
                               "  Left = 40\n  Top = 40\n  Width = 300\n  Height = 200\n"
                               "  object Control: ") +
                        c.Class + "\n    Left = 10\n    Top = 10\n    Width = 120\n    " + c.Line +
                        "\n  end\nend\n";
    auto* form = New<TInheritedNamesForm>(nullptr, 0);
    try {
      ReadComponentFromText(text, form);
    } catch (const Exception& e) {
      ADD_FAILURE() << "the form did not load: " << e.Message();
      form->Free();
      continue;
    }
    TComponent* control = form->FindComponent("Control");
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->ClassName(), c.Class);
    EXPECT_EQ(ValueAt(control, c.Path), c.Expected);
    form->Show();
    Idle();
    form->Free();
  }
}

// A repository item publishes the slot a form's designer groups the properties' events under; a form that
// names a handler for it loads, and the slot holds the handler (which nothing calls).
class TRepositoryNamesForm : public TForm {
  RTL_CLASS(TRepositoryNamesForm, TForm)
  RTL_PUBLISHED_DECL
public:
  using TForm::TForm;
  void ItemPropertiesEvents(TObject*) { ++Calls; }
  int Calls = 0;
};
RTL_DEFINE_CLASS_INLINE(TRepositoryNamesForm)
}  // namespace inherited_names_test
RTL_PUBLISHED(inherited_names_test::TRepositoryNamesForm) {
  method("ItemPropertiesEvents", &inherited_names_test::TRepositoryNamesForm::ItemPropertiesEvents);
}
namespace inherited_names_test {

TEST_F(InheritedNamesFormTest, ARepositoryItemTakesTheSlotOfItsPropertiesEvents) {
  // The repository itself is no class of the library's registration; a program that streams one registers it.
  RegisterClasses({TRepositoryNamesForm::StaticClass(), TcxEditRepository::StaticClass()});
  auto* form = New<TRepositoryNamesForm>(nullptr, 0);
  try {
    ReadComponentFromText("object Names: TRepositoryNamesForm\n"
                          "  Left = 40\n  Top = 40\n  Width = 300\n  Height = 200\n"
                          "  object Repository: TcxEditRepository\n"
                          "    object Item: TcxEditRepositoryTextItem\n"
                          "      PropertiesEvents = ItemPropertiesEvents\n"
                          "      Properties.MaxLength = 7\n"
                          "    end\n"
                          "  end\n"
                          "end\n",
                          form);
  } catch (const Exception& e) {
    ADD_FAILURE() << "the form did not load: " << e.Message();
  }
  auto* item = dynamic_cast<TcxEditRepositoryTextItem*>(form->FindComponent("Item"));
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->PropertiesEvents.Assigned());
  EXPECT_EQ(item->Properties()->MaxLength(), 7);
  EXPECT_EQ(form->Calls, 0);
  form->Free();
  UnRegisterClasses({TRepositoryNamesForm::StaticClass(), TcxEditRepository::StaticClass()});
}

}  // namespace inherited_names_test

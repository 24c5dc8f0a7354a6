// Form round trips of the names the editors publish for docking, input-method settings, reading order,
// the three-dimensional look, the look-and-feel, the parent's background and the mouse coming and going.
// For each editor class a form holds one editor with every such name set; the form is written by the
// streaming system, read into a new form (the text written again is the same, each value reads back equal,
// each event is bound to the new form's handler of the same name), and the read editor then behaves as its
// settings say: the input-method settings reach its inner edit, a docking drag by the mouse is reported
// through OnStartDock and OnEndDock, and OnMouseEnter and OnMouseLeave hear the mouse.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EditorScreen.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Filer.h"
#include "rtl/Variants.h"
#include "ui/editors-more/cxButtonEdit.h"
#include "ui/editors-more/cxCalc.h"
#include "ui/editors-more/cxCheckBox.h"
#include "ui/editors-more/cxCheckListBox.h"
#include "ui/editors-more/cxCurrencyEdit.h"
#include "ui/editors-more/cxDBEdit.h"
#include "ui/editors-more/cxDBLabel.h"
#include "ui/editors-more/cxGroupBox.h"
#include "ui/editors-more/cxHyperLinkEdit.h"
#include "ui/editors-more/cxImage.h"
#include "ui/editors-more/cxImageComboBox.h"
#include "ui/editors-more/cxLabel.h"
#include "ui/editors-more/cxListBox.h"
#include "ui/editors-more/cxLookupComboBox.h"
#include "ui/editors-more/cxMemo.h"
#include "ui/editors-more/cxRadioGroup.h"
#include "winapi/Headless.h"

namespace published_names_test {

// The form the editors are streamed with; its handlers write what they hear.
class TNamesForm : public TForm {
  RTL_CLASS(TNamesForm, TForm)
  RTL_PUBLISHED_DECL
public:
  using TForm::TForm;
  std::vector<std::string> Heard;
  static std::string NameOf(TObject* AObject) {
    auto* c = dynamic_cast<TComponent*>(AObject);
    return c ? std::string(c->Name()) : "none";
  }
  void StartDock(TObject* Sender, TDragDockObject*&) { Heard.push_back("start dock " + NameOf(Sender)); }
  void EndDock(TObject* Sender, TObject* Target, int32_t, int32_t) {
    Heard.push_back("end dock " + NameOf(Sender) + " on " + NameOf(Target));
  }
  void StartDrag(TObject* Sender, TDragObject*&) { Heard.push_back("start drag " + NameOf(Sender)); }
  void MouseEnter(TObject* Sender, TControl*) { Heard.push_back("enter " + NameOf(Sender)); }
  void MouseLeave(TObject* Sender, TControl*) { Heard.push_back("leave " + NameOf(Sender)); }
};
RTL_DEFINE_CLASS(TNamesForm)

}  // namespace published_names_test

using published_names_test::TNamesForm;

RTL_PUBLISHED(TNamesForm) {
  method("StartDock", &TNamesForm::StartDock);
  method("EndDock", &TNamesForm::EndDock);
  method("MouseEnter", &TNamesForm::MouseEnter);
  method("MouseLeave", &TNamesForm::MouseLeave);
}

namespace published_names_test {

// A stored value of a name that is not its default, and the line the form's text carries for it.
struct TValue {
  const char* Name;
  Variant Value;
  const char* Line;
};
const TValue kValues[] = {
    {"DragKind", Variant("dkDock"), "DragKind = dkDock"},
    {"ImeMode", Variant("imOpen"), "ImeMode = imOpen"},
    {"ImeName", Variant("Hangul"), "ImeName = 'Hangul'"},
    {"BiDiMode", Variant("bdRightToLeft"), "BiDiMode = bdRightToLeft"},
    {"ParentBiDiMode", Variant(false), "ParentBiDiMode = False"},
    {"ParentBackground", Variant(false), "ParentBackground = False"},
    {"EditValue", Variant(12.5), "EditValue = 12.5"},
    {"Ctl3D", Variant(false), "Ctl3D = False"},
    {"ParentCtl3D", Variant(false), "ParentCtl3D = False"},
};
// The events and the form's handler each is bound to.
struct THandler {
  const char* Event;
  const char* Method;
};
const THandler kHandlers[] = {{"OnStartDock", "StartDock"},
                              {"OnEndDock", "EndDock"},
                              {"OnMouseEnter", "MouseEnter"},
                              {"OnMouseLeave", "MouseLeave"}};

struct TCase {
  TClass Class;
  std::vector<const char*> Names;
  // Where the docking drag grips the control (a group's frame, not one of its buttons).
  POINT Grip{6, 6};
};

class PublishedNamesFormTest : public EditorScreenTest {
protected:
  PublishedNamesFormTest()
      : EditorScreenTest({&cxButtonEditUnit, &cxCalcUnit, &cxCheckBoxUnit, &cxCheckListBoxUnit, &cxCurrencyEditUnit,
                          &cxDBEditUnit, &cxDBLabelUnit, &cxGroupBoxUnit, &cxHyperLinkEditUnit, &cxImageUnit,
                          &cxImageComboBoxUnit, &cxLabelUnit, &cxListBoxUnit, &cxLookupComboBoxUnit, &cxMemoUnit,
                          &cxRadioGroupUnit}) {}
  void SetUp() override {
    EditorScreenTest::SetUp();
    // The image editor's unit leaves its registration for form streaming to the program.
    RegisterClasses({TNamesForm::StaticClass(), TcxImage::StaticClass()});
  }
  void TearDown() override {
    if (Read) Read->Free();
    if (Written) Written->Free();
    UnRegisterClasses({TNamesForm::StaticClass(), TcxImage::StaticClass()});
    EditorScreenTest::TearDown();
  }

  static bool Has(const std::vector<const char*>& ANames, const char* AName) {
    for (const char* n : ANames)
      if (String(n) == AName) return true;
    return false;
  }

  // The written form: one editor named "Control" with every name of the case set, dragged automatically.
  TControl* Build(const TCase& c) {
    Written = New<TNamesForm>(Application, 0);
    Written->SetName("Names");
    Written->SetBounds(40, 40, 420, 340);
    // The scroll ranges a form computes for itself while it is read, and a memo's caption (its text, which
    // its Lines give back with a line break), would otherwise differ when written again: neither is what
    // these cases look at.
    Written->SetAutoScroll(false);
    auto* control = CreateAs<TControl>(c.Class, Written);
    control->SetName("Control");
    if (dynamic_cast<TcxCustomMemo*>(control)) control->SetCaption("");
    control->SetParent(Written);
    control->SetBounds(20, 20, 160, 60);
    control->SetDragMode(dmAutomatic);
    for (const TValue& v : kValues) {
      if (!Has(c.Names, v.Name)) continue;
      SetPropValue(control, v.Name, v.Value);
      // A text editor's own input-method settings mirror those of its properties: both carry the value.
      if (String(v.Name).starts_with("Ime"))
        if (TObject* properties = IsPublishedProp(control, "Properties") ? GetObjectProp(control, "Properties") : nullptr)
          if (IsPublishedProp(properties, v.Name)) SetPropValue(properties, v.Name, v.Value);
    }
    for (const THandler& h : kHandlers)
      if (Has(c.Names, h.Event)) SetMethodProp(control, h.Event, FindMethod(Written, h.Method));
    if (Has(c.Names, "LookAndFeel")) SetPropValue(GetObjectProp(control, "LookAndFeel"), "Kind", Variant("lfFlat"));
    return control;
  }

  // Writes the form and reads it into a new one, shown; the text written again must not differ.
  TControl* RoundTrip(const TCase& c, String& AText) {
    AText = ComponentToText(Written);
    Read = New<TNamesForm>(nullptr, 0);
    ReadComponentFromText(AText, Read);
    EXPECT_EQ(ComponentToText(Read), AText) << c.Class->ClassName();
    Read->SetBounds(40, 40, 420, 340);
    Read->Show();
    Idle();
    return dynamic_cast<TControl*>(Read->FindComponent("Control"));
  }

  // Presses the left button inside the control at AAt and releases it 40 pixels further right and down.
  void DragByMouse(TControl* AControl, POINT AAt) {
    const POINT from = AControl->ClientToScreen(AAt);
    headless::MouseMove(from.x, from.y);
    headless::MouseDown();
    headless::MouseMove(from.x + 20, from.y + 20);
    headless::MouseMove(from.x + 40, from.y + 40);
    Idle();
    headless::MouseUp();
    Idle();
  }

  // The mouse comes to AInside (a client point) and goes away; the program's idle step reports it.
  static void MouseInAndOut(TControl* AControl, POINT AInside) {
    const POINT inside = AControl->ClientToScreen(AInside);
    Application->OnIdle = [](TObject*, bool& done) { done = false; };
    headless::MouseMove(inside.x, inside.y);
    Idle();
    Application->Idle(MSG{});
    headless::MouseMove(inside.x, inside.y + 250);
    Idle();
    Application->Idle(MSG{});
    Application->OnIdle = nullptr;
  }

  TNamesForm* Written = nullptr;
  TNamesForm* Read = nullptr;
};

const std::vector<const char*> kDock{"DragKind", "OnStartDock", "OnEndDock"};
const std::vector<const char*> kIme{"ImeMode", "ImeName"};

std::vector<const char*> Join(std::initializer_list<std::vector<const char*>> AParts) {
  std::vector<const char*> all;
  for (const auto& p : AParts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST_F(PublishedNamesFormTest, EveryEditorKeepsItsNamesThroughAFormAndActsOnThem) {
  const std::vector<const char*> bidi{"BiDiMode", "ParentBiDiMode"};
  const std::vector<const char*> enterLeave{"OnMouseEnter", "OnMouseLeave"};
  const std::vector<const char*> ctl3D{"Ctl3D", "ParentCtl3D"};
  const TCase cases[] = {
      {TcxImage::StaticClass(), kDock},
      {TcxButtonEdit::StaticClass(), Join({kDock, kIme})},
      {TcxCalcEdit::StaticClass(), Join({kDock, kIme, bidi, {"EditValue"}})},
      {TcxMemo::StaticClass(), Join({{"DragKind"}, kIme})},
      {TcxDBTextEdit::StaticClass(), Join({kDock, kIme})},
      {TcxDBButtonEdit::StaticClass(), Join({kDock, kIme})},
      {TcxDBMemo::StaticClass(), Join({kDock, kIme})},
      {TcxDBCheckBox::StaticClass(), Join({kDock, {"ParentBackground"}})},
      {TcxDBImageComboBox::StaticClass(), Join({{"DragKind"}, kIme})},
      {TcxCheckBox::StaticClass(), Join({kDock, {"ParentBackground"}})},
      {TcxListBox::StaticClass(), Join({kDock, kIme, bidi})},
      {TcxCheckListBox::StaticClass(), Join({kDock, kIme, bidi})},
      {TcxGroupBox::StaticClass(), Join({kDock, bidi, ctl3D, {"LookAndFeel", "ParentBackground"}}), POINT{2, 2}},
      {TcxRadioGroup::StaticClass(), Join({kDock, bidi, ctl3D, {"ParentBackground"}}), POINT{2, 2}},
      {TcxLookupComboBox::StaticClass(), Join({{"DragKind"}, kIme})},
      {TcxLabel::StaticClass(), Join({kDock, enterLeave})},
      {TcxDBLabel::StaticClass(), Join({kDock, kIme, enterLeave})},
      {TcxCurrencyEdit::StaticClass(), Join({{"DragKind"}, kIme, bidi})},
      {TcxHyperLinkEdit::StaticClass(), Join({{"DragKind"}, kIme, bidi})},
      {TcxImageComboBox::StaticClass(), Join({{"DragKind"}, kIme})},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Class->ClassName());
    TControl* written = Build(c);
    String text;
    TControl* control = RoundTrip(c, text);
    ASSERT_NE(control, nullptr);

    // Values equal, events bound to the new form's handlers.
    for (const TValue& v : kValues) {
      if (!Has(c.Names, v.Name)) continue;
      EXPECT_NE(text.find(v.Line), String::npos) << v.Line << "\n" << text;
      EXPECT_EQ(VarToStr(GetPropValue(control, v.Name)), VarToStr(GetPropValue(written, v.Name))) << v.Name;
      EXPECT_EQ(VarToStr(GetPropValue(control, v.Name)), VarToStr(v.Value)) << v.Name;
    }
    for (const THandler& h : kHandlers) {
      if (!Has(c.Names, h.Event)) continue;
      EXPECT_NE(text.find(String(h.Event) + " = " + h.Method), String::npos) << h.Event << "\n" << text;
      EXPECT_TRUE(GetMethodProp(control, h.Event) == FindMethod(Read, h.Method)) << h.Event;
    }

    // The input-method settings reach the inner edit; the drag kind reaches the inner control.
    if (auto* edit = dynamic_cast<TcxCustomTextEdit*>(control); edit && Has(c.Names, "ImeMode")) {
      ASSERT_NE(edit->GetInnerTextEdit(), nullptr);
      EXPECT_EQ(edit->GetInnerTextEdit()->GetImeMode(), imOpen);
      EXPECT_EQ(edit->GetInnerTextEdit()->GetImeName(), "Hangul");
    }
    // A list box's inner list box takes them too, and follows the container's reading order.
    if (auto* list = dynamic_cast<TcxListBox*>(control)) {
      EXPECT_EQ(list->InnerListBox()->ImeMode(), imOpen);
      EXPECT_EQ(list->InnerListBox()->ImeName(), "Hangul");
      EXPECT_EQ(list->InnerListBox()->BiDiMode(), bdRightToLeft);
    }
    if (auto* list = dynamic_cast<TcxCheckListBox*>(control)) {
      EXPECT_EQ(list->InnerCheckListBox()->ImeMode(), imOpen);
      EXPECT_EQ(list->InnerCheckListBox()->ImeName(), "Hangul");
      EXPECT_EQ(list->InnerCheckListBox()->BiDiMode(), bdRightToLeft);
    }
    if (Has(c.Names, "LookAndFeel")) {
      EXPECT_NE(text.find("LookAndFeel.Kind = lfFlat"), String::npos) << text;
      auto* lookAndFeel = dynamic_cast<TcxLookAndFeel*>(GetObjectProp(control, "LookAndFeel"));
      ASSERT_NE(lookAndFeel, nullptr);
      EXPECT_EQ(lookAndFeel->Kind(), lfFlat);
      EXPECT_TRUE(lookAndFeel->AssignedValues().Contains(lfvKind));
    }
    if (auto* container = dynamic_cast<TcxContainer*>(control); container && container->InnerControl()) {
      EXPECT_EQ(container->InnerControl()->DragKind(), dkDock);
    }

    // A docking drag by the mouse: reported by the docking events, never as an ordinary drag. Where the
    // class does not publish them, the handlers are set in code.
    if (!Has(c.Names, "OnStartDock")) {
      control->OnStartDock = TStartDockEvent(Read, &TNamesForm::StartDock);
      control->OnEndDock = TEndDragEvent(Read, &TNamesForm::EndDock);
    }
    control->OnStartDrag = TStartDragEvent(Read, &TNamesForm::StartDrag);
    Read->Heard.clear();
    // The label takes no mouse capture, so the mouse never starts its drag itself: the program does.
    if (dynamic_cast<TcxCustomLabel*>(control)) control->BeginDrag(false);
    DragByMouse(control, c.Grip);
    EXPECT_EQ(Read->Heard, (std::vector<std::string>{"start dock Control", "end dock Control on none"}));
    EXPECT_EQ(control->Parent(), Read);
    EXPECT_EQ(control->Left(), 20);
    EXPECT_EQ(control->Top(), 20);

    if (Has(c.Names, "OnMouseEnter")) {
      Read->Heard.clear();
      MouseInAndOut(control, POINT{2, 2});
      EXPECT_EQ(Read->Heard, (std::vector<std::string>{"enter Control", "leave Control"}));
    }

    Read->Free();
    Read = nullptr;
    Written->Free();
    Written = nullptr;
    Idle();
  }
}

// A drop-down editor hands its reading order to its popup window, made before or after the change.
TEST_F(PublishedNamesFormTest, CalcEditGivesItsReadingOrderToItsPopup) {
  auto* calc = New<TcxCalcEdit>(Form);
  calc->SetParent(Form);
  ASSERT_NE(calc->PopupWindow(), nullptr);
  EXPECT_EQ(calc->PopupWindow()->BiDiMode(), bdLeftToRight);
  calc->SetBiDiMode(bdRightToLeft);
  EXPECT_EQ(calc->PopupWindow()->BiDiMode(), bdRightToLeft);
  // A parent's mode reaches the editor that follows it, and from there the popup.
  auto* other = New<TcxCalcEdit>(Form);
  other->SetParent(Form);
  Form->SetBiDiMode(bdRightToLeftReadingOnly);
  EXPECT_EQ(other->BiDiMode(), bdRightToLeftReadingOnly);
  EXPECT_EQ(other->PopupWindow()->BiDiMode(), bdRightToLeftReadingOnly);
  EXPECT_EQ(calc->BiDiMode(), bdRightToLeft);
}

// A docking drag that starts while the editor's popup is open closes the popup first.
TEST_F(PublishedNamesFormTest, DockingDragClosesAnOpenPopupFirst) {
  auto* calc = New<TcxCalcEdit>(Form);
  calc->SetParent(Form);
  calc->SetBounds(20, 20, 160, 21);
  calc->SetDragKind(dkDock);
  Idle();
  calc->SetFocus();
  calc->SetDroppedDown(true);
  Idle();
  ASSERT_TRUE(calc->HasPopupWindow());
  int starts = 0;
  calc->OnStartDock = [&](TObject*, TDragDockObject*&) {
    ++starts;
    EXPECT_FALSE(calc->HasPopupWindow());
  };
  calc->BeginDrag(true);
  Idle();
  EXPECT_EQ(starts, 1);
  EXPECT_FALSE(calc->HasPopupWindow());
  CancelDrag();
  Idle();
}

}  // namespace published_names_test

namespace published_names_test {

// A stand-alone check box shows its parent's background unless told otherwise: a form that leaves the
// setting alone stores nothing for it and reads back with it on.
TEST_F(PublishedNamesFormTest, CheckBoxesTakeTheParentBackgroundByDefault) {
  for (TClass cls : {TcxCheckBox::StaticClass(), TcxDBCheckBox::StaticClass()}) {
    SCOPED_TRACE(cls->ClassName());
    Written = New<TNamesForm>(Application, 0);
    Written->SetName("Names");
    auto* box = CreateAs<TcxCustomCheckBox>(cls, Written);
    box->SetName("Box");
    box->SetParent(Written);
    EXPECT_TRUE(box->ParentBackground());
    const String text = ComponentToText(Written);
    EXPECT_EQ(text.find("ParentBackground"), String::npos) << text;
    Read = New<TNamesForm>(nullptr, 0);
    ReadComponentFromText(text, Read);
    auto* read = dynamic_cast<TcxCustomCheckBox*>(Read->FindComponent("Box"));
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->ParentBackground());
    Read->Free();
    Read = nullptr;
    Written->Free();
    Written = nullptr;
  }
}

}  // namespace published_names_test

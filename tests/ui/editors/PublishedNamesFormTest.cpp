// Form round trips of the text editor's docking and input-method names and of the push button's reading
// order and events. Each form is written by the streaming system and read into a new form (the text
// written again is the same, each value reads back equal, each event is bound to the new form's handler
// of the same name); the read control then acts on them: the text editor hands its input-method settings
// to its inner edit and is dragged as a docking drag, the button's events fire from real mouse messages.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "UnitsEnvironment.h"
#include "forms/Forms.h"
#include "forms/Menus.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Filer.h"
#include "rtl/TypInfo.h"
#include "rtl/Variants.h"
#include "ui/editors/cxButtons.h"
#include "ui/editors/cxTextEdit.h"
#include "winapi/Headless.h"

namespace editors_names_test {

class TEditorsNamesForm : public TForm {
  RTL_CLASS(TEditorsNamesForm, TForm)
  RTL_PUBLISHED_DECL
public:
  using TForm::TForm;
  std::vector<std::string> Heard;
  void DropDownMenuPopup(TObject*, TPopupMenu*&, bool& AHandled) {
    Heard.push_back("menu popup");
    AHandled = true;  // no menu loop
  }
  void GetDrawParams(TObject*, TcxButtonState AState, TColor& AColor, TFont*) {
    if (AState == cxbsHot) {
      Heard.push_back("draw hot");
      AColor = TColor(0x00FF00);
    }
  }
};
RTL_DEFINE_CLASS(TEditorsNamesForm)

}  // namespace editors_names_test

using editors_names_test::TEditorsNamesForm;

RTL_PUBLISHED(TEditorsNamesForm) {
  method("DropDownMenuPopup", &TEditorsNamesForm::DropDownMenuPopup);
  method("GetDrawParams", &TEditorsNamesForm::GetDrawParams);
}

namespace editors_names_test {

class EditorsNamesFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    headless::Init(800, 600);
    units_test::StartCaseUnits();
    units_test::StartCaseUnits({&cxTextEditUnit});
    // The button's unit leaves its registration for form streaming to the program.
    RegisterClasses({TEditorsNamesForm::StaticClass(), TcxButton::StaticClass(), TPopupMenu::StaticClass()});
    Written = New<TEditorsNamesForm>(Application, 0);
    Written->SetName("Names");
    Written->SetBounds(40, 40, 420, 300);
  }
  void TearDown() override {
    if (Read) Read->Free();
    Written->Free();
    UnRegisterClasses({TEditorsNamesForm::StaticClass(), TcxButton::StaticClass(), TPopupMenu::StaticClass()});
    units_test::FinishCaseUnits();
    headless::Shutdown();
  }
  static void Idle() {
    Application->ProcessMessages();
    headless::RunUntilIdle();
  }
  // Writes the form, reads it into a new one and shows it; the text written again must not differ.
  String RoundTrip() {
    const String text = ComponentToText(Written);
    Read = New<TEditorsNamesForm>(nullptr, 0);
    ReadComponentFromText(text, Read);
    EXPECT_EQ(ComponentToText(Read), text);
    Read->Show();
    Idle();
    return text;
  }
  static bool Has(const String& AText, const char* ALine) { return AText.find(ALine) != String::npos; }

  TEditorsNamesForm* Written = nullptr;
  TEditorsNamesForm* Read = nullptr;
};

TEST_F(EditorsNamesFormTest, TextEditKeepsDockingAndInputMethodNames) {
  auto* edit = New<TcxTextEdit>(Written);
  edit->SetName("Edit");
  edit->SetParent(Written);
  edit->SetBounds(20, 20, 160, 21);
  edit->SetDragMode(dmAutomatic);
  edit->SetDragKind(dkDock);
  // The editor's own settings mirror those of its properties.
  edit->Properties()->SetImeMode(imHanguel);
  edit->Properties()->SetImeName("Hangul");
  EXPECT_EQ(edit->ImeMode(), imHanguel);
  EXPECT_EQ(edit->ImeName(), "Hangul");

  const String text = RoundTrip();
  for (const char* line : {"DragKind = dkDock", "ImeMode = imHanguel", "ImeName = 'Hangul'",
                           "Properties.ImeMode = imHanguel", "Properties.ImeName = 'Hangul'"})
    EXPECT_TRUE(Has(text, line)) << line << "\n" << text;
  auto* read = dynamic_cast<TcxTextEdit*>(Read->FindComponent("Edit"));
  ASSERT_NE(read, nullptr);
  for (const char* name : {"DragKind", "ImeMode", "ImeName"})
    EXPECT_EQ(GetPropValue(read, name), GetPropValue(edit, name)) << name;
  ASSERT_NE(read->GetInnerTextEdit(), nullptr);
  EXPECT_EQ(read->GetInnerTextEdit()->GetImeMode(), imHanguel);
  EXPECT_EQ(read->GetInnerTextEdit()->GetImeName(), "Hangul");
  EXPECT_EQ(read->InnerControl()->DragKind(), dkDock);

  // A press on the text and a move: a docking drag, not an ordinary one.
  std::vector<std::string> heard;
  read->OnStartDock = [&](TObject*, TDragDockObject*&) { heard.push_back("start dock"); };
  read->OnEndDock = [&](TObject*, TObject* ATarget, int32_t, int32_t) {
    heard.push_back(ATarget ? "end dock on a target" : "end dock");
  };
  read->OnStartDrag = [&](TObject*, TDragObject*&) { heard.push_back("start drag"); };
  const POINT from = read->ClientToScreen(POINT{8, 8});
  headless::MouseMove(from.x, from.y);
  headless::MouseDown();
  headless::MouseMove(from.x + 30, from.y + 30);
  Idle();
  headless::MouseUp();
  Idle();
  EXPECT_EQ(heard, (std::vector<std::string>{"start dock", "end dock"}));
  EXPECT_EQ(read->Left(), 20);

  // Changing the properties later carries the editor's settings along.
  read->Properties()->SetImeMode(imClose);
  EXPECT_EQ(read->ImeMode(), imClose);
  EXPECT_EQ(read->GetInnerTextEdit()->GetImeMode(), imClose);
}

TEST_F(EditorsNamesFormTest, ButtonKeepsReadingOrderAndItsEventsFireFromTheMouse) {
  auto* menu = New<TPopupMenu>(Written);
  menu->SetName("Menu");
  auto* button = New<TcxButton>(Written);
  button->SetName("Button");
  button->SetParent(Written);
  button->SetBounds(20, 20, 120, 30);
  button->SetCaption("Go");
  button->LookAndFeel()->SetKind(lfUltraFlat);
  button->SetKind(cxbkDropDown);
  button->SetDropDownMenu(menu);
  button->SetBiDiMode(bdRightToLeft);
  SetMethodProp(button, "OnDropDownMenuPopup", FindMethod(Written, "DropDownMenuPopup"));
  SetMethodProp(button, "OnGetDrawParams", FindMethod(Written, "GetDrawParams"));

  const String text = RoundTrip();
  for (const char* line : {"BiDiMode = bdRightToLeft", "ParentBiDiMode = False",
                           "OnDropDownMenuPopup = DropDownMenuPopup", "OnGetDrawParams = GetDrawParams"})
    EXPECT_TRUE(Has(text, line)) << line << "\n" << text;
  auto* read = dynamic_cast<TcxButton*>(Read->FindComponent("Button"));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->BiDiMode(), bdRightToLeft);
  EXPECT_FALSE(read->ParentBiDiMode());
  EXPECT_TRUE(GetMethodProp(read, "OnDropDownMenuPopup") == FindMethod(Read, "DropDownMenuPopup"));
  EXPECT_TRUE(GetMethodProp(read, "OnGetDrawParams") == FindMethod(Read, "GetDrawParams"));

  // The mouse over the button paints it hot, through the form's handler.
  const POINT over = read->ClientToScreen(POINT{60, 15});
  headless::MouseMove(over.x, over.y);
  Idle();
  EXPECT_EQ(read->PaintedState(), cxbsHot);
  ASSERT_FALSE(Read->Heard.empty());
  EXPECT_EQ(Read->Heard.back(), "draw hot");
  // A click asks the form's handler before the menu opens.
  Read->Heard.clear();
  headless::MouseDown();
  Idle();
  headless::MouseUp();
  Idle();
  EXPECT_EQ(std::count(Read->Heard.begin(), Read->Heard.end(), "menu popup"), 1);

  // A button left to follow its parent writes neither name.
  auto* plain = New<TcxButton>(Written);
  plain->SetName("Plain");
  plain->SetParent(Written);
  Written->SetBiDiMode(bdRightToLeftNoAlign);
  EXPECT_EQ(plain->BiDiMode(), bdRightToLeftNoAlign);
  const String again = ComponentToText(Written);
  const size_t at = again.find("object Plain");
  ASSERT_NE(at, String::npos);
  const String plainText = again.substr(at, again.find("end", at) - at);
  EXPECT_FALSE(Has(plainText, "BiDiMode")) << plainText;
}

}  // namespace editors_names_test

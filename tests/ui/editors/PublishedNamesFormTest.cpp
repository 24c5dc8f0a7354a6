// Form round trips of the text editor's docking and input-method names and of the push button's reading
// order and events. Each form is written by the streaming system and read into a new form (the text
// written again is the same, each value reads back equal, each event is bound to the new form's handler
// of the same name); the read control then acts on them: the text editor hands its input-method settings
// to its inner edit and is dragged as a docking drag, the button's events fire from real mouse messages;
// the combo box keeps the settings of the editors it stands on and its owner-drawing events, which fire
// when its list drops down, and an editor's OnFocusChanged hears the focus come and go.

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
#include "ui/editors/cxComboBox.h"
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
  void DrawItem(TcxCustomComboBox*, TcxCanvas* ACanvas, int32_t AIndex, const RECT& ARect, TOwnerDrawState) {
    Heard.push_back("draw " + std::to_string(AIndex));
    ACanvas->FillRect(ARect);
  }
  void MeasureItem(TcxCustomComboBox*, int32_t AIndex, TcxCanvas*, int32_t& AHeight) {
    Heard.push_back("measure " + std::to_string(AIndex));
    AHeight = 17;
  }
  void FocusChanged(TObject* Sender) {
    auto* control = dynamic_cast<TWinControl*>(Sender);
    Heard.push_back(control && control->Focused() ? "focus in" : "focus out");
  }
};
RTL_DEFINE_CLASS(TEditorsNamesForm)

}  // namespace editors_names_test

using editors_names_test::TEditorsNamesForm;

RTL_PUBLISHED(TEditorsNamesForm) {
  method("DropDownMenuPopup", &TEditorsNamesForm::DropDownMenuPopup);
  method("GetDrawParams", &TEditorsNamesForm::GetDrawParams);
  method("DrawItem", &TEditorsNamesForm::DrawItem);
  method("MeasureItem", &TEditorsNamesForm::MeasureItem);
  method("FocusChanged", &TEditorsNamesForm::FocusChanged);
}

namespace editors_names_test {

class EditorsNamesFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    headless::Init(800, 600);
    units_test::StartCaseUnits();
    units_test::StartCaseUnits({&cxTextEditUnit, &cxComboBoxUnit});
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

// The combo box's properties keep the settings of the editors it stands on and its owner-drawing events;
// the editor keeps OnFocusChanged. Read back, the list is measured and drawn by the form's handlers when it
// drops down, and the focus coming and going is heard.
TEST_F(EditorsNamesFormTest, ComboBoxKeepsItsInheritedSettingsAndOwnerDrawingEvents) {
  auto* combo = New<TcxComboBox>(Written);
  combo->SetName("Combo");
  combo->SetParent(Written);
  combo->SetBounds(20, 20, 160, 21);
  auto* other = New<TcxTextEdit>(Written);
  other->SetName("Other");
  other->SetParent(Written);
  other->SetBounds(20, 80, 160, 21);
  TcxComboBoxProperties* p = combo->Properties();
  for (const char* item : {"Один", "Два", "Три"}) p->Items()->Add(item);
  auto* glyph = New<TBitmap>();
  glyph->SetSize(8, 6);
  glyph->Canvas()->Brush()->SetColor(clRed);
  glyph->Canvas()->FillRect(RECT{0, 0, 8, 6});
  p->SetButtonGlyph(glyph);
  glyph->Free();
  struct TValue {
    const char* Name;
    Variant Value;
    const char* Line;
  };
  const TValue values[] = {
      {"HideSelection", Variant(false), "Properties.HideSelection = False"},
      {"IgnoreMaskBlank", Variant(true), "Properties.IgnoreMaskBlank = True"},
      {"ImeMode", Variant("imOpen"), "Properties.ImeMode = imOpen"},
      {"ImeName", Variant("Hangul"), "Properties.ImeName = 'Hangul'"},
      {"ImmediateUpdateText", Variant(true), "Properties.ImmediateUpdateText = True"},
      {"MaskKind", Variant("emkRegExpr"), "Properties.MaskKind = emkRegExpr"},
      {"EditMask", Variant(".*"), "Properties.EditMask = '.*'"},
      {"OEMConvert", Variant(true), "Properties.OEMConvert = True"},
  };
  for (const TValue& v : values) SetPropValue(p, v.Name, v.Value);
  SetMethodProp(p, "OnDrawItem", FindMethod(Written, "DrawItem"));
  SetMethodProp(p, "OnMeasureItem", FindMethod(Written, "MeasureItem"));
  SetMethodProp(combo, "OnFocusChanged", FindMethod(Written, "FocusChanged"));

  const String text = RoundTrip();
  for (const TValue& v : values) EXPECT_TRUE(Has(text, v.Line)) << v.Line << "\n" << text;
  for (const char* line : {"Properties.ButtonGlyph.Data = {", "Properties.OnDrawItem = DrawItem",
                           "Properties.OnMeasureItem = MeasureItem", "OnFocusChanged = FocusChanged"})
    EXPECT_TRUE(Has(text, line)) << line << "\n" << text;
  auto* read = dynamic_cast<TcxComboBox*>(Read->FindComponent("Combo"));
  ASSERT_NE(read, nullptr);
  TcxComboBoxProperties* rp = read->Properties();
  for (const TValue& v : values) EXPECT_EQ(VarToStr(GetPropValue(rp, v.Name)), VarToStr(GetPropValue(p, v.Name))) << v.Name;
  ASSERT_NE(rp->ButtonGlyph(), nullptr);
  EXPECT_EQ(rp->ButtonGlyph()->Width(), 8);
  EXPECT_EQ(rp->ButtonGlyph()->Height(), 6);
  EXPECT_EQ(rp->Buttons()->Items(rp->DropDownButtonIndex())->Kind(), bkGlyph);
  EXPECT_TRUE(GetMethodProp(rp, "OnDrawItem") == FindMethod(Read, "DrawItem"));
  EXPECT_TRUE(GetMethodProp(rp, "OnMeasureItem") == FindMethod(Read, "MeasureItem"));
  EXPECT_TRUE(GetMethodProp(read, "OnFocusChanged") == FindMethod(Read, "FocusChanged"));

  // The focus comes to the combo box from the other editor (the form gave it the first control).
  auto* readOther = dynamic_cast<TcxTextEdit*>(Read->FindComponent("Other"));
  ASSERT_NE(readOther, nullptr);
  readOther->SetFocus();
  Idle();
  Read->Heard.clear();
  read->SetFocus();
  Idle();
  EXPECT_EQ(Read->Heard, std::vector<std::string>{"focus in"});
  // Its list drops down measured and drawn by the form's handlers.
  Read->Heard.clear();
  headless::KeyPress(VK_F4);
  Idle();
  ASSERT_TRUE(read->HasPopupWindow());
  for (const char* heard : {"measure 0", "draw 0", "draw 2"})
    EXPECT_NE(std::find(Read->Heard.begin(), Read->Heard.end(), heard), Read->Heard.end()) << heard;
  EXPECT_EQ(read->LookupData()->ComboList()->ItemRect(1).bottom - read->LookupData()->ComboList()->ItemRect(1).top, 17);
  headless::KeyPress(VK_ESCAPE);
  Idle();
  Read->Heard.clear();
  readOther->SetFocus();
  Idle();
  EXPECT_EQ(Read->Heard, std::vector<std::string>{"focus out"});
}

}  // namespace editors_names_test

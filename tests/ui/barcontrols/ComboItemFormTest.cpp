// The combo item's own settings and events through a form: ShowEditor and the four drop-down events are
// written by the streaming system and read into a new form (the text written again is the same, the value
// reads back equal, each event is bound to the new form's handler of the same name); on a tool bar of the
// read form the events then fire from real mouse and key messages.

#include "BarControlsSupport.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Filer.h"
#include "rtl/TypInfo.h"

using namespace barcontrols_test;

namespace combo_form_test {

class TComboNamesForm : public TForm {
  RTL_CLASS(TComboNamesForm, TForm)
  RTL_PUBLISHED_DECL
public:
  using TForm::TForm;
  std::vector<std::string> Heard;
  HWND DropWindow = nullptr;
  void CheckKey(TObject*, uint16_t AKey, TShiftState, bool& AAccept) {
    Heard.push_back("check key " + std::to_string(AKey));
    AAccept = false;  // the key stays with the edit
  }
  void CloseUp(TObject*) { Heard.push_back("close up"); }
  void DropDown(TObject*) { Heard.push_back("drop down"); }
  void GetDropDownWindow(TObject*, HWND& AWindow) { AWindow = DropWindow; }
};
RTL_DEFINE_CLASS(TComboNamesForm)

}  // namespace combo_form_test

using combo_form_test::TComboNamesForm;

RTL_PUBLISHED(TComboNamesForm) {
  method("CheckKey", &TComboNamesForm::CheckKey);
  method("CloseUp", &TComboNamesForm::CloseUp);
  method("DropDown", &TComboNamesForm::DropDown);
  method("GetDropDownWindow", &TComboNamesForm::GetDropDownWindow);
}

namespace combo_form_test {

class ComboItemFormTest : public ToolbarTest {
protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    RegisterClass(TComboNamesForm::StaticClass());
  }
  void TearDown() override {
    if (Read) Read->Free();
    if (Written) Written->Free();
    if (DropWindow) DestroyWindow(DropWindow);
    Idle();
    UnRegisterClass(TComboNamesForm::StaticClass());
    ToolbarTest::TearDown();
  }
  TComboNamesForm* Written = nullptr;
  TComboNamesForm* Read = nullptr;
  HWND DropWindow = nullptr;
};

TEST_F(ComboItemFormTest, ShowEditorAndTheDropDownEventsGoThroughAFormAndFire) {
  Written = New<TComboNamesForm>(Application, 0);
  Written->SetName("ComboNames");
  Written->SetBounds(20, 20, 640, 300);
  auto* manager = New<TdxBarManager>(Written);
  manager->SetName("Bars");
  manager->SetStyle(bmsFlat);
  auto* combo = New<TCustomdxBarCombo>(Written);
  combo->SetName("cbCustom");
  combo->SetCategory(0);
  combo->SetCaption("Custom");
  combo->SetWidth(120);
  combo->SetShowEditor(false);
  const struct {
    const char* Event;
    const char* Method;
  } handlers[] = {{"OnCheckKeyForDropDownWindow", "CheckKey"},
                  {"OnCloseUp", "CloseUp"},
                  {"OnDropDown", "DropDown"},
                  {"OnGetDropDownWindow", "GetDropDownWindow"}};
  for (const auto& h : handlers) SetMethodProp(combo, h.Event, FindMethod(Written, h.Method));

  const String text = ComponentToText(Written);
  for (const char* line : {"ShowEditor = False", "OnCheckKeyForDropDownWindow = CheckKey", "OnCloseUp = CloseUp",
                           "OnDropDown = DropDown", "OnGetDropDownWindow = GetDropDownWindow"})
    EXPECT_NE(text.find(line), String::npos) << line << "\n" << text;
  // The written form goes first: the form read takes its name, not the next free one.
  Written->Free();
  Written = nullptr;
  Read = New<TComboNamesForm>(nullptr, 0);
  ReadComponentFromText(text, Read);
  EXPECT_EQ(ComponentToText(Read), text);
  auto* read = dynamic_cast<TCustomdxBarCombo*>(Read->FindComponent("cbCustom"));
  ASSERT_NE(read, nullptr);
  EXPECT_FALSE(read->ShowEditor());
  EXPECT_EQ(GetPropValue(read, "ShowEditor").AsBoolean(), false);
  for (const auto& h : handlers) EXPECT_TRUE(GetMethodProp(read, h.Event) == FindMethod(Read, h.Method)) << h.Event;

  // On a tool bar of the read form, with a window of the application's to drop down.
  DropWindow = CreateWindowEx(WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP | WS_BORDER, 0, 0, 120, 80, nullptr, nullptr,
                              nullptr, nullptr);
  Read->DropWindow = DropWindow;
  Read->Show();
  Idle();
  auto* readManager = dynamic_cast<TdxBarManager*>(Read->FindComponent("Bars"));
  ASSERT_NE(readManager, nullptr);
  TdxBar* bar = readManager->Bars()->Add();
  bar->SetCaption("Combos");
  bar->ItemLinks()->AddItem(read);
  bar->SetDockingStyle(dsTop);
  bar->SetVisible(true);
  Idle();
  auto* control = dynamic_cast<TCustomdxBarComboControl*>(bar->ItemLinks()->Items(0)->Control());
  ASSERT_NE(control, nullptr);

  // Without an editor a click on the edit part drops the window down.
  const RECT r = bar->ItemLinks()->Items(0)->ItemRect();
  const POINT at = dynamic_cast<TdxBarControl*>(bar->GetControl())->ClientToScreen(POINT{r.right - 30, (r.top + r.bottom) / 2});
  headless::Click(at.x, at.y);
  Idle();
  ASSERT_TRUE(control->DroppedDown());
  EXPECT_TRUE(IsWindowVisible(DropWindow));
  ASSERT_FALSE(Read->Heard.empty());
  EXPECT_EQ(Read->Heard.front(), "drop down");
  // A key typed while it is down is offered to the window first.
  Read->Heard.clear();
  headless::KeyPress('A');
  Idle();
  EXPECT_NE(std::find(Read->Heard.begin(), Read->Heard.end(), "check key " + std::to_string('A')), Read->Heard.end());
  // F4 closes it.
  Read->Heard.clear();
  headless::KeyPress(VK_F4);
  Idle();
  EXPECT_FALSE(control->DroppedDown());
  EXPECT_FALSE(IsWindowVisible(DropWindow));
  EXPECT_EQ(Read->Heard, std::vector<std::string>{"close up"});
  headless::KeyPress(VK_ESCAPE);
  headless::KeyPress(VK_ESCAPE);
  Idle();
}

}  // namespace combo_form_test

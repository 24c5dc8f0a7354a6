// The edit item's glyph, image index and click event through a form: written by the streaming system and
// read into a new form (the text written again is the same, the values read back equal, the event is bound
// to the new form's handler of the same name). Clicked from the keyboard (its accelerator, then Enter) on a
// tool bar turned on its side, the item fires the event; on a tool bar lying flat the click only starts
// editing.

#include "BarControlsSupport.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Filer.h"
#include "rtl/TypInfo.h"

using namespace barcontrols_test;

namespace edit_form_test {

class TEditNamesForm : public TForm {
  RTL_CLASS(TEditNamesForm, TForm)
  RTL_PUBLISHED_DECL
public:
  using TForm::TForm;
  int Clicks = 0;
  void EditClick(TObject*) { ++Clicks; }
};
RTL_DEFINE_CLASS(TEditNamesForm)

}  // namespace edit_form_test

using edit_form_test::TEditNamesForm;

RTL_PUBLISHED(TEditNamesForm) { method("EditClick", &TEditNamesForm::EditClick); }

namespace edit_form_test {

class EditItemFormTest : public ToolbarTest {
protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    RegisterClass(TEditNamesForm::StaticClass());
  }
  void TearDown() override {
    if (Read) Read->Free();
    if (Written) Written->Free();
    Idle();
    UnRegisterClass(TEditNamesForm::StaticClass());
    ToolbarTest::TearDown();
  }
  // Shows the item alone on a new bar of the read form's manager, docked at ADock.
  TdxBar* ShowOn(TdxBarItem* AItem, TdxBarDockingStyle ADock) {
    auto* manager = dynamic_cast<TdxBarManager*>(Read->FindComponent("Bars"));
    EXPECT_NE(manager, nullptr);
    TdxBar* bar = manager->Bars()->Add();
    bar->SetCaption("Edits");
    bar->ItemLinks()->AddItem(AItem);
    bar->SetDockingStyle(ADock);
    bar->SetVisible(true);
    Idle();
    return bar;
  }
  TEditNamesForm* Written = nullptr;
  TEditNamesForm* Read = nullptr;
};

TEST_F(EditItemFormTest, GlyphImageIndexAndClickGoThroughAFormAndTheClickFiresOnASidewaysBar) {
  Written = New<TEditNamesForm>(Application, 0);
  Written->SetName("EditNames");
  Written->SetBounds(20, 20, 640, 300);
  auto* manager = New<TdxBarManager>(Written);
  manager->SetName("Bars");
  manager->SetStyle(bmsFlat);
  auto* edit = New<TdxBarEdit>(Written);
  edit->SetName("edName");
  edit->SetCategory(0);
  edit->SetCaption("&Name");
  edit->SetShowCaption(true);
  edit->SetWidth(120);
  auto* glyph = New<TBitmap>();
  glyph->SetSize(16, 16);
  glyph->Canvas()->Brush()->SetColor(clRed);
  glyph->Canvas()->FillRect(RECT{0, 0, 16, 16});
  edit->SetGlyph(glyph);
  glyph->Free();
  edit->SetImageIndex(2);
  SetMethodProp(edit, "OnClick", FindMethod(Written, "EditClick"));

  const String text = ComponentToText(Written);
  for (const char* line : {"Glyph.Data = {", "ImageIndex = 2", "OnClick = EditClick"})
    EXPECT_NE(text.find(line), String::npos) << line << "\n" << text;
  Written->Free();
  Written = nullptr;
  Read = New<TEditNamesForm>(nullptr, 0);
  ReadComponentFromText(text, Read);
  EXPECT_EQ(ComponentToText(Read), text);
  auto* read = dynamic_cast<TdxBarEdit*>(Read->FindComponent("edName"));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->ImageIndex(), 2);
  EXPECT_EQ(GetPropValue(read, "ImageIndex").AsInteger(), 2);
  ASSERT_NE(read->Glyph(), nullptr);
  EXPECT_EQ(read->Glyph()->Width(), 16);
  EXPECT_EQ(read->Glyph()->Height(), 16);
  EXPECT_TRUE(GetMethodProp(read, "OnClick") == FindMethod(Read, "EditClick"));

  Read->Show();
  Idle();
  // The item's accelerator selects it on its bar (Alt+N) and Enter clicks it. Lying flat, the click starts
  // editing: no click of the item.
  auto pressAcceleratorAndEnter = [] {
    headless::KeyDown(VK_MENU);
    headless::KeyPress('N');
    headless::KeyUp(VK_MENU);
    Idle();
    headless::KeyPress(VK_RETURN);
    Idle();
  };
  TdxBar* flat = ShowOn(read, dsTop);
  pressAcceleratorAndEnter();
  auto* control = dynamic_cast<TdxBarWinControl*>(flat->ItemLinks()->Items(0)->Control());
  ASSERT_NE(control, nullptr);
  EXPECT_TRUE(control->IsEditing());
  EXPECT_EQ(Read->Clicks, 0);
  headless::KeyPress(VK_ESCAPE);
  headless::KeyPress(VK_ESCAPE);
  Idle();
  flat->SetVisible(false);
  Idle();
  // On its side, the click is the item's.
  TdxBar* side = ShowOn(read, dsLeft);
  ASSERT_TRUE(side->RotateWhenVertical());
  pressAcceleratorAndEnter();
  EXPECT_EQ(Read->Clicks, 1);
  headless::KeyPress(VK_ESCAPE);
  headless::KeyPress(VK_ESCAPE);
  Idle();
}

}  // namespace edit_form_test

// The painted scroll bar through a form: its look-and-feel, its change and scroll events and the platform's
// settings it offers (Ctl3D, DragKind and the docking events) are written by the streaming system and read
// into a new form (the text written again is the same, each value reads back equal, each event is bound to
// the new form's handler of the same name); the read bar then raises its events from real mouse messages.

#include <string>
#include <vector>

#include "cxControlSupport.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Filer.h"
#include "rtl/TypInfo.h"
#include "ui/base/cxScrollBar.h"

namespace scroll_bar_form_test {

// The form the bar is streamed with; its handlers write what they hear.
class TBarForm : public TForm {
  RTL_CLASS(TBarForm, TForm)
  RTL_PUBLISHED_DECL
public:
  using TForm::TForm;
  std::vector<std::string> Heard;
  void BarChange(TObject*) { Heard.push_back("change"); }
  void BarScroll(TObject*, TScrollCode ACode, int32_t& APos) {
    Heard.push_back("scroll " + std::to_string(static_cast<int>(ACode)) + " to " + std::to_string(APos));
  }
  void StartDock(TObject*, TDragDockObject*&) { Heard.push_back("start dock"); }
  void EndDock(TObject*, TObject* ATarget, int32_t, int32_t) {
    Heard.push_back(ATarget ? "end dock on a target" : "end dock");
  }
};
RTL_DEFINE_CLASS(TBarForm)

}  // namespace scroll_bar_form_test

using scroll_bar_form_test::TBarForm;

RTL_PUBLISHED(TBarForm) {
  method("BarChange", &TBarForm::BarChange);
  method("BarScroll", &TBarForm::BarScroll);
  method("StartDock", &TBarForm::StartDock);
  method("EndDock", &TBarForm::EndDock);
}

namespace scroll_bar_form_test {

using namespace uibase_test;

class ScrollBarFormTest : public ControlTest {
protected:
  void SetUp() override {
    ControlTest::SetUp();
    RegisterClasses({TBarForm::StaticClass(), TcxScrollBar::StaticClass()});
  }
  void TearDown() override {
    if (Read) Read->Free();
    if (Written) Written->Free();
    UnRegisterClasses({TBarForm::StaticClass(), TcxScrollBar::StaticClass()});
    ControlTest::TearDown();
  }
  TBarForm* Written = nullptr;
  TBarForm* Read = nullptr;
};

TEST_F(ScrollBarFormTest, ItsNamesGoThroughAFormAndItsEventsFire) {
  Written = New<TBarForm>(Application, 0);
  Written->SetName("BarForm");
  Written->SetAutoScroll(false);
  auto* bar = New<TcxScrollBar>(Written);
  bar->SetName("Bar");
  bar->SetParent(Written);
  bar->SetBounds(20, 20, 200, GetSystemMetrics(SM_CYHSCROLL));
  bar->SetScrollParams(0, 50, 10, 0);
  bar->LookAndFeel()->SetKind(lfFlat);
  bar->SetCtl3D(false);
  bar->SetDragKind(dkDock);
  const struct {
    const char* Event;
    const char* Method;
  } handlers[] = {{"OnChange", "BarChange"}, {"OnScroll", "BarScroll"}, {"OnStartDock", "StartDock"},
                  {"OnEndDock", "EndDock"}};
  for (const auto& h : handlers) SetMethodProp(bar, h.Event, FindMethod(Written, h.Method));

  const String text = ComponentToText(Written);
  for (const char* line : {"LookAndFeel.Kind = lfFlat", "Ctl3D = False", "ParentCtl3D = False", "DragKind = dkDock",
                           "OnChange = BarChange", "OnScroll = BarScroll", "OnStartDock = StartDock",
                           "OnEndDock = EndDock"})
    EXPECT_NE(text.find(line), String::npos) << line << "\n" << text;
  Read = New<TBarForm>(nullptr, 0);
  ReadComponentFromText(text, Read);
  EXPECT_EQ(ComponentToText(Read), text);
  auto* read = dynamic_cast<TcxScrollBar*>(Read->FindComponent("Bar"));
  ASSERT_NE(read, nullptr);
  for (const char* name : {"Ctl3D", "ParentCtl3D", "DragKind", "Position", "Max"})
    EXPECT_EQ(VarToStr(GetPropValue(read, name)), VarToStr(GetPropValue(bar, name))) << name;
  EXPECT_EQ(read->LookAndFeel()->Kind(), lfFlat);
  EXPECT_TRUE(read->LookAndFeel()->AssignedValues().Contains(lfvKind));
  EXPECT_FALSE(read->Ctl3D());
  EXPECT_FALSE(read->ParentCtl3D());
  EXPECT_EQ(read->DragKind(), dkDock);
  for (const auto& h : handlers) EXPECT_TRUE(GetMethodProp(read, h.Event) == FindMethod(Read, h.Method)) << h.Event;

  // A click on the second arrow scrolls one step: OnScroll, OnChange, and the end of the scroll.
  Read->SetBounds(40, 40, 300, 120);
  Read->Show();
  Idle();
  Read->Heard.clear();
  Press(read, read->Width() - 3, read->Height() / 2);
  Release();
  EXPECT_EQ(read->Position(), 11);
  const std::vector<std::string> scrolled{"scroll " + std::to_string(static_cast<int>(scLineDown)) + " to 11", "change",
                                          "scroll " + std::to_string(static_cast<int>(scEndScroll)) + " to 11"};
  EXPECT_EQ(Read->Heard, scrolled);

  // Dragged automatically, the bar is dragged to dock: reported by the docking events, not scrolled.
  read->SetDragMode(dmAutomatic);
  Read->Heard.clear();
  Press(read, read->Width() / 2, read->Height() / 2);
  MoveTo(read, read->Width() / 2 + 20, read->Height() / 2 + 20);
  MoveTo(read, read->Width() / 2 + 40, read->Height() / 2 + 40);
  Release();
  EXPECT_EQ(Read->Heard, (std::vector<std::string>{"start dock", "end dock"}));
  EXPECT_EQ(read->Position(), 11);
  EXPECT_EQ(read->Left(), 20);
}

// A bar that follows its parent takes the parent's look; the stored form carries neither setting then.
TEST_F(ScrollBarFormTest, Ctl3DFollowsTheParentAndIsNotStoredThen) {
  Written = New<TBarForm>(Application, 0);
  Written->SetName("BarForm");
  auto* bar = New<TcxScrollBar>(Written);
  bar->SetName("Bar");
  bar->SetParent(Written);
  Written->SetCtl3D(false);
  EXPECT_FALSE(bar->Ctl3D());
  EXPECT_TRUE(bar->ParentCtl3D());
  const String text = ComponentToText(Written);
  const size_t barAt = text.find("object Bar");
  ASSERT_NE(barAt, String::npos) << text;
  EXPECT_EQ(text.find("Ctl3D", barAt), String::npos) << text;
}

}  // namespace scroll_bar_form_test

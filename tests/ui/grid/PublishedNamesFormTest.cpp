// Form round trips of the platform's names the grid and the filter control publish: the bevelled border
// and border width, the drag kind and the docking events, the help settings, and the mouse coming and
// going. For each class a form holds one control with every such name set; the form is written by the
// streaming system, read into a new form (the text written again is the same, each value reads back equal,
// each event is bound to the new form's handler of the same name), and the read control then raises its
// events from real mouse messages: a docking drag by the mouse is reported through OnStartDock and
// OnEndDock, and OnMouseEnter and OnMouseLeave hear the mouse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GridTestSupport.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Filer.h"
#include "rtl/TypInfo.h"
#include "rtl/Variants.h"
#include "ui/grid/cxFilterControl.h"

namespace grid_names_test {

class TGridNamesForm : public TForm {
  RTL_CLASS(TGridNamesForm, TForm)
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
  void MouseEnter(TObject* Sender, TControl*) { Heard.push_back("enter " + NameOf(Sender)); }
  void MouseLeave(TObject* Sender, TControl*) { Heard.push_back("leave " + NameOf(Sender)); }
};
RTL_DEFINE_CLASS(TGridNamesForm)

}  // namespace grid_names_test

using grid_names_test::TGridNamesForm;

RTL_PUBLISHED(TGridNamesForm) {
  method("StartDock", &TGridNamesForm::StartDock);
  method("EndDock", &TGridNamesForm::EndDock);
  method("MouseEnter", &TGridNamesForm::MouseEnter);
  method("MouseLeave", &TGridNamesForm::MouseLeave);
}

namespace grid_names_test {

// A stored value that is not the default, and the line the form's text carries for it.
struct TValue {
  const char* Name;
  const char* Value;  // a set in brackets, else the value as a form writes it
  const char* Line;
};
struct THandler {
  const char* Event;
  const char* Method;
};
struct TCase {
  TClass Class;
  std::vector<TValue> Values;
  std::vector<THandler> Handlers;
};

const TValue kDragKind{"DragKind", "dkDock", "DragKind = dkDock"};
const THandler kStartDock{"OnStartDock", "StartDock"};
const THandler kEndDock{"OnEndDock", "EndDock"};

class GridNamesFormTest : public grid_test::GridTest {
protected:
  void SetUp() override {
    GridTest::SetUp();
    RegisterClasses({TGridNamesForm::StaticClass(), TcxGrid::StaticClass(), TcxFilterControl::StaticClass()});
  }
  void TearDown() override {
    if (Read) Read->Free();
    if (Written) Written->Free();
    UnRegisterClasses({TGridNamesForm::StaticClass(), TcxGrid::StaticClass(), TcxFilterControl::StaticClass()});
    GridTest::TearDown();
  }
  TGridNamesForm* Written = nullptr;
  TGridNamesForm* Read = nullptr;
};

TEST_F(GridNamesFormTest, EveryControlKeepsItsNamesThroughAFormAndActsOnThem) {
  const TCase cases[] = {
      {TcxGrid::StaticClass(),
       {{"BevelEdges", "[beLeft,beTop]", "BevelEdges = [beLeft, beTop]"},
        {"BevelInner", "bvLowered", "BevelInner = bvLowered"},
        {"BevelOuter", "bvRaised", "BevelOuter = bvRaised"},
        {"BevelKind", "bkFlat", "BevelKind = bkFlat"},
        {"BevelWidth", "3", "BevelWidth = 3"},
        {"BorderWidth", "4", "BorderWidth = 4"},
        kDragKind},
       {kStartDock, kEndDock, {"OnMouseEnter", "MouseEnter"}, {"OnMouseLeave", "MouseLeave"}}},
      {TcxFilterControl::StaticClass(),
       {kDragKind,
        {"HelpContext", "77", "HelpContext = 77"},
        {"HelpKeyword", "Фильтр", "HelpKeyword = "},
        {"HelpType", "htKeyword", "HelpType = htKeyword"}},
       {kStartDock, kEndDock}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Class->ClassName());
    Written = New<TGridNamesForm>(Application, 0);
    Written->SetName("Names");
    Written->SetAutoScroll(false);
    auto* control = CreateAs<TControl>(c.Class, Written);
    control->SetName("Control");
    control->SetParent(Written);
    control->SetBounds(20, 20, 200, 120);
    control->SetDragMode(dmAutomatic);
    for (const TValue& v : c.Values) {
      if (v.Value[0] == '[')
        SetSetProp(control, v.Name, v.Value);
      else
        SetPropValue(control, v.Name, Variant(String(v.Value)));
    }
    for (const THandler& h : c.Handlers) SetMethodProp(control, h.Event, FindMethod(Written, h.Method));

    const String text = ComponentToText(Written);
    Read = New<TGridNamesForm>(nullptr, 0);
    ReadComponentFromText(text, Read);
    EXPECT_EQ(ComponentToText(Read), text);
    auto* read = dynamic_cast<TControl*>(Read->FindComponent("Control"));
    ASSERT_NE(read, nullptr);
    for (const TValue& v : c.Values) {
      EXPECT_NE(text.find(v.Line), String::npos) << v.Line << "\n" << text;
      EXPECT_EQ(VarToStr(GetPropValue(read, v.Name)), VarToStr(GetPropValue(control, v.Name))) << v.Name;
      if (v.Value[0] != '[') {
        EXPECT_EQ(VarToStr(GetPropValue(read, v.Name)), String(v.Value)) << v.Name;
      }
    }
    for (const THandler& h : c.Handlers) {
      EXPECT_NE(text.find(String(h.Event) + " = " + h.Method), String::npos) << h.Event << "\n" << text;
      EXPECT_TRUE(GetMethodProp(read, h.Event) == FindMethod(Read, h.Method)) << h.Event;
    }

    Read->SetBounds(40, 40, 400, 300);
    Read->Show();
    Idle();
    // The mouse comes and goes (the program's idle step reports it).
    if (IsPublishedProp(read, "OnMouseEnter") && GetMethodProp(read, "OnMouseEnter").Code.Assigned()) {
      Read->Heard.clear();
      Application->OnIdle = [](TObject*, bool& done) { done = false; };
      MoveTo(read, 30, 30);
      Application->Idle(MSG{});
      MoveTo(read, 30, 250);
      Application->Idle(MSG{});
      Application->OnIdle = nullptr;
      EXPECT_EQ(Read->Heard, (std::vector<std::string>{"enter Control", "leave Control"}));
    }
    // A docking drag by the mouse, reported by the docking events; the control stays where it was.
    Read->Heard.clear();
    MoveTo(read, 6, 6);
    // The drag runs a loop of its own: the moves are queued with the press.
    const POINT from = read->ClientToScreen(POINT{6, 6});
    headless::MouseDown(VK_LBUTTON);
    headless::MouseMove(from.x + 20, from.y + 20);
    headless::MouseMove(from.x + 40, from.y + 40);
    Idle();
    headless::MouseUp(VK_LBUTTON);
    Idle();
    EXPECT_EQ(Read->Heard, (std::vector<std::string>{"start dock Control", "end dock Control on none"}));
    EXPECT_EQ(read->Left(), 20);
    EXPECT_EQ(read->Top(), 20);

    Read->Free();
    Read = nullptr;
    Written->Free();
    Written = nullptr;
    Idle();
  }
}

// Values out of the platform's ranges are kept within them.
TEST_F(GridNamesFormTest, GridBevelAndBorderWidthsStayInTheirRanges) {
  TcxGrid* grid = MakeGrid();
  EXPECT_EQ(grid->BevelWidth(), 1);
  EXPECT_EQ(grid->BorderWidth(), 0);
  EXPECT_EQ(grid->BevelEdges(), (TBevelEdges{beLeft, beTop, beRight, beBottom}));
  grid->SetBevelWidth(0);
  grid->SetBorderWidth(-5);
  EXPECT_EQ(grid->BevelWidth(), 1);
  EXPECT_EQ(grid->BorderWidth(), 0);
}

}  // namespace grid_names_test

// The inner-control glue, pinned once for each native control it stands on: the single-line edit of a
// text editor, the multi-line edit of a memo and the list box of a list container. Every case drives the
// real message path on the headless backend: the focus moving in and out, the mouse coming over and
// leaving, presses, moves, releases, clicks and the wheel arriving at the container in its own
// coordinates, and a container freed by its own handler while its inner control is still handing it input.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UnitsEnvironment.h"
#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "rtl/ObjLinks.h"
#include "rtl/SysUtils.h"
#include "ui/editors-more/cxMemo.h"
#include "ui/editors/cxContainer.h"
#include "ui/editors/cxEdit.h"
#include "ui/editors/cxInnerListBox.h"
#include "ui/editors/cxTextEdit.h"
#include "winapi/Headless.h"
#include "winapi/UxTheme.h"

namespace {

// A container that hosts an inner list box on its client rectangle, as the list editors do.
class TGlueListContainer : public TcxContainer {
  RTL_CLASS(TGlueListContainer, TcxContainer)
public:
  using TcxContainer::TcxContainer;
  void AfterConstruction() override {
    inherited::AfterConstruction();
    auto* list = New<TcxCustomInnerListBox>(this);
    list->SetContainer(this);
    list->SetParent(this);
    SetInnerControl(list);
    for (int i = 0; i < 4; ++i) list->Items()->Add("Item " + IntToStr(i));
  }
};
RTL_DEFINE_CLASS(TGlueListContainer)

struct GlueHost {
  const char* Name;
  TcxContainer* (*Make)(TForm* AForm);
};

const GlueHost kGlueHosts[] = {
    {"TextEdit", [](TForm* AForm) -> TcxContainer* { return New<TcxTextEdit>(AForm); }},
    {"Memo", [](TForm* AForm) -> TcxContainer* { return New<TcxMemo>(AForm); }},
    {"ListBox",
     [](TForm* AForm) -> TcxContainer* {
       auto* box = New<TGlueListContainer>(AForm);
       box->GetStyle()->SetBorderStyle(cbsSingle);
       return box;
     }},
};

class InnerControlGlueTest : public ::testing::TestWithParam<GlueHost> {
protected:
  void SetUp() override {
    headless::Init(800, 600);
    units_test::StartCaseUnits();
    Form = New<TForm>(Application, 0);
    Form->SetBounds(50, 50, 400, 300);
    Form->Show();
    Other = New<TEdit>(Form);
    Other->SetParent(Form);
    Other->SetBounds(10, 250, 100, 21);
    headless::MouseMove(0, 0);
    Make();
  }
  void TearDown() override {
    units_test::FinishCaseUnits();
    winapi::SetThemeActive(false);
    headless::Shutdown();
  }
  void Make() {
    Container = GetParam().Make(Form);
    Container->SetParent(Form);
    Container->SetBounds(20, 20, 200, 120);
    Idle();
    Inner = Container->InnerControl();
    ASSERT_NE(Inner, nullptr);
    ASSERT_TRUE(Inner->HandleAllocated());
  }
  static void Idle() { headless::RunUntilIdle(); }
  static void MoveTo(TControl* AControl, int X, int Y) {
    POINT p = AControl->ClientToScreen(POINT{X, Y});
    headless::MouseMove(p.x, p.y);
    Idle();
  }
  // Where a point of the inner control lies in the container.
  String InContainer(int X, int Y) const { return IntToStr(X + Inner->Left()) + "," + IntToStr(Y + Inner->Top()); }
  bool Hot() const { return Container->ViewInfo()->ContainerState.Contains(csHotTrack); }
  bool Active() const { return Container->ViewInfo()->ContainerState.Contains(csActive); }

  TForm* Form = nullptr;
  TEdit* Other = nullptr;
  TcxContainer* Container = nullptr;
  TWinControl* Inner = nullptr;
  std::vector<std::string> Log;
};

TEST_P(InnerControlGlueTest, TheFocusInsideMakesTheContainerFocusedAndLeavingMakesItNormalAgain) {
  Inner->SetFocus();
  Idle();
  ASSERT_EQ(GetFocus(), Inner->Handle());
  EXPECT_TRUE(Container->Focused());
  EXPECT_TRUE(Active());
  Other->SetFocus();
  Idle();
  EXPECT_FALSE(Container->Focused());
  EXPECT_FALSE(Active());
  // Back again through the container: the inner control takes the focus in its place.
  Container->SetFocus();
  Idle();
  EXPECT_EQ(GetFocus(), Inner->Handle());
  EXPECT_TRUE(Active());
}

TEST_P(InnerControlGlueTest, TheMouseOverTheInnerControlMakesTheContainerHotUntilItLeaves) {
  ASSERT_FALSE(Hot());
  MoveTo(Inner, 6, 6);
  MoveTo(Inner, 8, 7);
  EXPECT_TRUE(Hot());
  // Leaving the inner control for the form: the leave notification refreshes the container.
  MoveTo(Form, 380, 200);
  headless::AdvanceClock(100);
  Idle();
  EXPECT_FALSE(Hot());
}

TEST_P(InnerControlGlueTest, PressMoveReleaseAndClickReachTheContainerInItsCoordinates) {
  Container->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int32_t X, int32_t Y) {
    Log.push_back("down " + IntToStr(X) + "," + IntToStr(Y) + (Container->InnerControlMouseDown() ? " inner" : ""));
  };
  Container->OnMouseMove = [this](TObject*, TShiftState, int32_t X, int32_t Y) {
    Log.push_back("move " + IntToStr(X) + "," + IntToStr(Y));
  };
  Container->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int32_t X, int32_t Y) {
    Log.push_back("up " + IntToStr(X) + "," + IntToStr(Y));
  };
  Container->OnClick = [this](TObject*) { Log.push_back("click"); };
  MoveTo(Inner, 9, 5);
  headless::MouseDown();
  Idle();
  headless::MouseUp();
  Idle();
  // The platform's order: the click comes before the release that made it.
  const std::vector<std::string> expected = {"move " + InContainer(9, 5), "down " + InContainer(9, 5) + " inner",
                                             "click", "up " + InContainer(9, 5)};
  EXPECT_EQ(Log, expected);
  EXPECT_FALSE(Container->InnerControlMouseDown());
}

TEST_P(InnerControlGlueTest, TheWheelReachesTheContainerOnce) {
  int wheels = 0;
  Container->OnMouseWheel = [&wheels](TObject*, TShiftState, int32_t, POINT, bool& Handled) {
    ++wheels;
    Handled = true;
  };
  Inner->SetFocus();
  MoveTo(Inner, 6, 6);
  headless::Wheel(-WHEEL_DELTA);
  Idle();
  EXPECT_EQ(wheels, 1);
}

// Input that reaches the container through the inner control, and the container's event it fires.
struct GlueFreeCase {
  const char* Event;
  void (*Install)(TcxContainer* AContainer);
  void (*Input)(TWinControl* AInner);
};

void GlueClickInner(TWinControl* AInner) {
  POINT p = AInner->ClientToScreen(POINT{7, 5});
  headless::MouseMove(p.x, p.y);
  headless::MouseDown();
  headless::RunUntilIdle();
  headless::MouseUp();
  headless::RunUntilIdle();
}

void GlueTypeInner(TWinControl* AInner) {
  AInner->SetFocus();
  headless::RunUntilIdle();
  headless::KeyPress('A');
  headless::RunUntilIdle();
}

const GlueFreeCase kGlueFreeCases[] = {
    {"OnMouseDown",
     [](TcxContainer* C) { C->OnMouseDown = [C](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { C->Free(); }; },
     GlueClickInner},
    {"OnMouseUp",
     [](TcxContainer* C) { C->OnMouseUp = [C](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { C->Free(); }; },
     GlueClickInner},
    {"OnClick", [](TcxContainer* C) { C->OnClick = [C](TObject*) { C->Free(); }; }, GlueClickInner},
    {"OnKeyDown", [](TcxContainer* C) { C->OnKeyDown = [C](TObject*, uint16_t&, TShiftState) { C->Free(); }; },
     GlueTypeInner},
    {"OnKeyPress", [](TcxContainer* C) { C->OnKeyPress = [C](TObject*, char32_t&) { C->Free(); }; }, GlueTypeInner},
    {"OnKeyUp", [](TcxContainer* C) { C->OnKeyUp = [C](TObject*, uint16_t&, TShiftState) { C->Free(); }; },
     GlueTypeInner},
};

TEST_P(InnerControlGlueTest, AContainerFreedByItsOwnHandlerIsNotTouchedAgain) {
  for (const GlueFreeCase& c : kGlueFreeCases) {
    SCOPED_TRACE(c.Event);
    TObjectLink<TcxContainer> container(Container);
    TObjectLink<TWinControl> inner(Inner);
    c.Install(Container);
    c.Input(Inner);
    EXPECT_FALSE(container.Assigned());
    EXPECT_FALSE(inner.Assigned());
    // The form goes on working: the next input lands elsewhere.
    Other->SetFocus();
    headless::KeyPress('B');
    Idle();
    EXPECT_EQ(Other->Text(), "b");
    Other->SetText("");
    Make();
  }
}

INSTANTIATE_TEST_SUITE_P(EachBase, InnerControlGlueTest, ::testing::ValuesIn(kGlueHosts),
                         [](const ::testing::TestParamInfo<GlueHost>& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace

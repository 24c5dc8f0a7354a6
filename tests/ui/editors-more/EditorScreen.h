#pragma once
// A form on the headless screen for editor tests, with the units the test names started and the editor
// framework's process-wide state finished afterwards.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "UnitsEnvironment.h"
#include "forms/Forms.h"
#include "rtl/FormatSettings.h"
#include "rtl/TypInfo.h"
#include "rtl/Units.h"
#include "ui/base/cxControls.h"
#include "ui/base/cxLookAndFeels.h"
#include "ui/base/dxThemeManager.h"
#include "ui/editors/cxContainer.h"
#include "ui/editors/cxEdit.h"
#include "ui/editors/cxEditPaintUtils.h"
#include "winapi/Headless.h"

class EditorScreenTest : public ::testing::Test {
protected:
  explicit EditorScreenTest(std::initializer_list<const TUnit*> AUnits = {}) : FUnits(AUnits) {}
  void SetUp() override {
    headless::Init(800, 600);
    SetFormatSettings(TFormatSettings::Russian());
    units_test::StartCaseUnits();
    for (const TUnit* unit : FUnits) units_test::StartCaseUnits({unit});
    Form = New<TForm>(Application, 0);
    Form->SetBounds(40, 40, 400, 300);
    Form->Show();
    Idle();
  }
  void TearDown() override {
    units_test::FinishCaseUnits();
    headless::Shutdown();
  }
  static void Idle() {
    Application->ProcessMessages();
    headless::RunUntilIdle();
  }
  TForm* Form = nullptr;

private:
  std::vector<const TUnit*> FUnits;
};

// What the control's published OnMouseEnter and OnMouseLeave (set by name, as a form file sets them)
// hear while the mouse comes to AInside (a client point) and goes away again.
inline std::vector<std::string> HearMouseEnterAndLeave(TControl* AControl, POINT AInside) {
  std::vector<std::string> heard;
  struct Listener : TObject {
    std::vector<std::string>* Heard = nullptr;
    void Enter(TObject*, TControl*) { Heard->push_back("enter"); }
    void Leave(TObject*, TControl*) { Heard->push_back("leave"); }
  } listener;
  listener.Heard = &heard;
  using TEnterLeave = Event<TObject*, TControl*>;
  SetMethodProp(AControl, "OnMouseEnter", TEnterLeave(&listener, &Listener::Enter).ToMethod());
  SetMethodProp(AControl, "OnMouseLeave", TEnterLeave(&listener, &Listener::Leave).ToMethod());
  const POINT inside = AControl->ClientToScreen(AInside);
  // The program's idle step tells controls that the mouse came or went (and, told it is not done, does
  // not wait for a message).
  Application->OnIdle = [](TObject*, bool& done) { done = false; };
  headless::MouseMove(inside.x, inside.y);
  Application->ProcessMessages();
  headless::RunUntilIdle();
  Application->Idle(MSG{});
  headless::MouseMove(inside.x, inside.y + 200);
  Application->ProcessMessages();
  headless::RunUntilIdle();
  Application->Idle(MSG{});
  Application->OnIdle = nullptr;
  SetMethodProp(AControl, "OnMouseEnter", TMethod{});
  SetMethodProp(AControl, "OnMouseLeave", TMethod{});
  return heard;
}

#pragma once
// A form on the headless screen for editor tests, with the units the test names started and the editor
// framework's process-wide state finished afterwards.

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "UnitsEnvironment.h"
#include "forms/Forms.h"
#include "rtl/FormatSettings.h"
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

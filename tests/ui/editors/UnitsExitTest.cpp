// A program that returns without finishing the editors' units, while text editors listen to the format
// controller (which listens to the process's format settings and clock): it exits with status 0 and no
// sanitizer report, its format state left alone to the end instead of freed after the listener lists.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ExitChild.h"
#include "UnitsEnvironment.h"
#include "forms/Forms.h"
#include "rtl/FormatSettings.h"
#include "ui/editors/cxFormats.h"
#include "ui/editors/cxTextEdit.h"
#include "winapi/Headless.h"

namespace {

TEST(EditorsExitChild, ReturnsWithEditorsListeningToTheFormats) {
  if (!exit_child::InChild()) GTEST_SKIP() << "runs in a process of its own";
  headless::Init(640, 480);
  units_test::StartCaseUnits();
  TForm* form = New<TForm>(Application, 0);
  form->SetBounds(10, 10, 300, 200);
  auto* edit = New<TcxTextEdit>(form);
  edit->SetParent(form);
  edit->SetBounds(10, 10, 200, 21);
  form->Show();
  headless::RunUntilIdle();
  SetFormatSettings(TFormatSettings::English());  // the listeners hear a change
  headless::RunUntilIdle();
  std::exit(GetFormatController() ? 0 : 3);
}

TEST(EditorsExit, AProgramThatReturnsWithItsUnitsStartedExitsCleanly) {
  if (exit_child::InChild()) GTEST_SKIP();
  exit_child::ExpectCleanExit(exit_child::Run("EditorsExitChild.ReturnsWithEditorsListeningToTheFormats"));
}

}  // namespace

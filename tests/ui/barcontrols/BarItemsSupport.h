/*
 * Gives each test a fresh headless desktop and a shown form that owns the managers and items the
 * helpers make. A derived fixture calls this SetUp before its own steps, because the helpers need
 * Form, and this TearDown after them.
 */
#pragma once
// A headless form with the bar unit and the bar items started.

#include <gtest/gtest.h>

#include "UnitsEnvironment.h"

#include "forms/Dialogs.h"
#include "forms/Forms.h"
#include "rtl/ClassRegistry.h"
#include "ui/barcontrols/dxBarControls.h"
#include "ui/barcontrols/dxBarItems.h"
#include "ui/bars/dxBar.h"
#include "ui/bars/dxBarCommon.h"
#include "ui/base/cxControls.h"
#include "ui/base/cxLookAndFeelPainters.h"
#include "ui/base/cxLookAndFeels.h"
#include "ui/base/dxThemeManager.h"
#include "winapi/Headless.h"

namespace baritems_test {

class BarItemsTest : public ::testing::Test {
protected:
  void SetUp() override {
    headless::Init(1000, 700);
    InstallDialogs();
    units_test::StartCaseUnits();
    Form = New<TForm>(Application, 0);
    Form->SetName("fmItems");
    Form->Show();
    headless::RunUntilIdle();
  }
  // Reverses SetUp: the units finish while the headless backend still runs, and the backend goes
  // last.
  void TearDown() override {
    units_test::FinishCaseUnits();
    headless::Shutdown();
  }
  TdxBarManager* MakeManager() { return New<TdxBarManager>(Form); }
  // Makes a plain button unless another class is named, as in Make<TdxBarEdit>("eName", "Name").
  template <class T = TdxBarButton>
  T* Make(const char* AName, const char* ACaption = "") {
    T* item = New<T>(Form);
    item->SetName(AName);
    item->SetCategory(0);
    item->SetCaption(ACaption);
    return item;
  }
  TForm* Form = nullptr;
};

}  // namespace baritems_test

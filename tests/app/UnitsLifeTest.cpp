// The whole suite's units: every library the program uses, with the grid and the bars, started, used and
// finished twice in one process. A finished suite leaves no registered class, form resource, application,
// screen or popup hook behind, and a second start works as the first.
#include "AppSupport.h"
#include "app/VORN.h"
#include "app/dmMain.h"
#include "forms/Forms.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Resources.h"
#include "rtl/Units.h"
#include "ui/barcontrols/dxBarControls.h"
#include "ui/barcontrols/dxBarItems.h"
#include "ui/bars/dxBar.h"
#include "ui/editors-more/cxMemo.h"
#include "ui/editors/cxContainer.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxFilterControlUtils.h"
#include "ui/grid/cxFilterShellComboBoxHelper.h"
#include "ui/grid/cxGridCommon.h"
#include "ui/shell/cxShellComboBox.h"
#include "winapi/Headless.h"

namespace apptest {
namespace {

void StartWholeSuite() { StartUnits({&VornUnit, &cxGridUnit, &dxBarControlsUnit}); }

void ExpectNothingLeft() {
  EXPECT_TRUE(StartedUnits().empty());
  for (const char* name : {"TdmMain", "TcxTextEdit", "TcxMemo", "TcxGrid", "TcxGridLevel", "TdxBarManager", "TdxBarButton",
                           "TcxShellComboBox"})
    EXPECT_EQ(GetClass(name), nullptr) << name;
  EXPECT_FALSE(FormResourceExists("TdmMain"));
  EXPECT_EQ(Application, nullptr);
  EXPECT_EQ(Screen, nullptr);
  EXPECT_FALSE(cxPopupHooksInstalled());
}

void UseWholeSuite() {
  ASSERT_NE(Application, nullptr);
  ASSERT_NE(Screen, nullptr);
  for (const char* name : {"TdmMain", "TcxTextEdit", "TcxMemo", "TcxGrid", "TcxGridLevel", "TdxBarManager", "TdxBarButton",
                           "TcxShellComboBox"})
    EXPECT_NE(GetClass(name), nullptr) << name;
  EXPECT_TRUE(FormResourceExists("TdmMain"));
  EXPECT_TRUE(cxPopupHooksInstalled());
  // The shell combo box: an editor kind, and the filter's editor of path values.
  EXPECT_GE(GetRegisteredEditProperties()->IndexOfClass(TcxShellComboBoxProperties::StaticClass()), 0);
  EXPECT_EQ(GetFilterEditsController()->FindHelper(TcxShellComboBoxProperties::StaticClass()),
            TcxFilterShellComboBoxHelper::StaticClass());
  auto* form = New<TForm>(Application, 0);
  form->SetBounds(10, 10, 500, 400);
  auto* memo = New<TcxMemo>(form);
  memo->SetParent(form);
  memo->SetBounds(0, 0, 200, 100);
  auto* grid = New<TcxGrid>(form);
  grid->SetParent(form);
  grid->SetBounds(0, 110, 300, 200);
  auto* manager = New<TdxBarManager>(form);
  TdxBar* bar = manager->Bars()->Add();
  auto* button = New<TdxBarButton>(form);
  button->SetCaption("Проекты");
  bar->ItemLinks()->AddItem(button);
  bar->SetDockingStyle(dsTop);
  bar->SetVisible(true);
  form->Show();
  headless::RunUntilIdle();
  EXPECT_TRUE(memo->HandleAllocated());
  EXPECT_TRUE(grid->HandleAllocated());
}

TEST(UnitsLife, TheWholeSuiteFinishesCleanAndStartsAgain) {
  headless::Init(1024, 768);
  ExpectNothingLeft();
  for (int round = 0; round < 2; ++round) {
    StartWholeSuite();
    UseWholeSuite();
    // The program frees its forms, then finishes its units.
    Application->DestroyComponents();
    FinishUnits();
    ExpectNothingLeft();
  }
  headless::Shutdown();
}

// Every name the class registry holds, with the whole suite started, makes an object of that very class
// through the class's virtual constructor: each class's metaclass is defined, once, in its home source,
// and an alias leads to the class registered under its own name.
TEST(RegisteredClasses, EachNameMakesAnObjectOfItsClass) {
  headless::Init(1024, 768);
  StartWholeSuite();
  const std::vector<String> names = RegisteredClassNames();
  EXPECT_GT(names.size(), 200u);
  // Components are made on a form, as the streamer makes them (some insist on a form as their owner).
  // Bar items join their form's bar manager; a bar manager wants to be its form's only one.
  auto* form = New<TForm>(Application, 0);
  New<TdxBarManager>(form);
  auto* managerForm = New<TForm>(Application, 0);
  int made = 0;
  for (const String& name : names) {
    TClass cls = FindClass(name);
    EXPECT_EQ(GetClass(cls->ClassName()), cls) << name;
    if (!cls->HasFactory()) continue;
    TObject* obj = nullptr;
    try {
      TComponent* owner = cls->InheritsFrom(TdxBarManager::StaticClass()) ? managerForm : form;
      obj = cls->Create(cls->InheritsFrom(TComponent::StaticClass()) ? owner : nullptr);
    } catch (const Exception& e) {
      ADD_FAILURE() << name << ": " << e.Message();
      continue;
    }
    ASSERT_NE(obj, nullptr) << name;
    EXPECT_EQ(obj->ClassType(), cls) << name;
    EXPECT_EQ(obj->ClassName(), cls->ClassName()) << name;
    obj->Free();
    ++made;
  }
  EXPECT_GT(made, 150);
  managerForm->Free();
  form->Free();
  FinishUnits();
  headless::Shutdown();
}

}  // namespace
}  // namespace apptest

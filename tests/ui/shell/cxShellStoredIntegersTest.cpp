// Integers of a stored form with the shell controls that become positions, counts or sizes (the tree's
// indent and change delay, the combo box's drop-down width, the controls' own geometry and styles):
// each at -2, a valid value then -1000, and INT32_MAX, then random sets of them together; the form
// loads, lists a folder in the tree, walks it by keys, drops the combo box's tree down and paints
// without harm. (The shell list view has no class a form can name: it is made in code only.)
#include <gtest/gtest.h>

#include "ShellSupport.h"
#include "StoredIntegerSweep.h"
#include "ui/shell/cxShellComboBox.h"
#include "ui/shell/cxShellTreeView.h"

namespace shell_test {
namespace {

constexpr const char* kShellForm = R"(object SweepForm: TSweepForm
  Left = 20
  Top = 20
  Width = 480
  Height = 340
  object Combo: TcxShellComboBox
    Left = 4
    Top = 4
    Width = 300
    Height = 21
    Properties.DropDownWidth = 280
    Properties.Root.BrowseFolder = bfCustomPath
    Properties.Root.CustomPath = '%ROOT%'
    ShellTreeView = Tree
  end
  object Tree: TcxShellTreeView
    Left = 4
    Top = 30
    Width = 150
    Height = 250
    Indent = 19
    Root.BrowseFolder = bfCustomPath
    Root.CustomPath = '%ROOT%'
  end
end
)";

class ShellStoredIntegersTest : public ShellTest {};

TEST_F(ShellStoredIntegersTest, ExtremeValuesOfEveryObjectOfAShellForm) {
  T.Dir("docs");
  T.Dir("docs/inner");
  T.File("docs/a.txt", 10);
  T.File("b.gdb", 20);
  String text = kShellForm;
  for (size_t at; (at = text.find("%ROOT%")) != String::npos;) text.replace(at, 6, T.Root());
  intsweep::TRunner run;
  run.Text = text;
  run.Idle = [] { headless::RunUntilIdle(); };
  // Fewer random forms than elsewhere: each lists the folder again.
  run.SeededForms = 60;
  run.Exercise = [](TComponent* AForm) {
    if (auto* tree = dynamic_cast<TWinControl*>(AForm->FindComponent("Tree")); tree && tree->CanFocus()) {
      tree->SetFocus();
      for (int vk : {VK_DOWN, VK_END, VK_HOME}) {
        headless::KeyPress(vk);
        headless::RunUntilIdle();
      }
    }
    if (auto* combo = dynamic_cast<TcxShellComboBox*>(AForm->FindComponent("Combo")); combo && combo->CanFocus()) {
      combo->SetFocus();
      combo->SetDroppedDown(true);
      headless::RunUntilIdle();
      headless::KeyPress(VK_ESCAPE);
      headless::RunUntilIdle();
    }
  };
  run.Run();
  EXPECT_TRUE(run.Tried("Tree", "Indent"));
  EXPECT_TRUE(run.Tried("Tree", "ChangeDelay"));
  EXPECT_TRUE(run.Tried("Combo", "Properties.DropDownWidth"));
}

}  // namespace
}  // namespace shell_test

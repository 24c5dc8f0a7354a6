// The caret of the edit and combo items on a tool bar: their real inner edit shows it where typing goes
// while the item is edited, and none of it stays on the bar when editing ends.

#include "BarControlsSupport.h"
#include "CaretCheck.h"

using namespace barcontrols_test;

namespace {

class BarEditCaretTest : public ToolbarTest {
protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    Edit = Make<TdxBarEdit>("eFolder", "Folder");
    Edit->SetWidth(160);
    Combo = Make<TdxBarCombo>("cbBase", "Base");
    Combo->SetWidth(160);
    for (const char* line : {"main", "archive"}) Combo->Items()->Add(line);
    Bar = Toolbar("Edits", {Edit, Combo, Button("bbGo", "Go")});
    Idle();
  }
  TdxBarEdit* Edit = nullptr;
  TdxBarCombo* Combo = nullptr;
  TdxBar* Bar = nullptr;
};

TEST_F(BarEditCaretTest, EditAndComboItemsShowTheCaretWhileEdited) {
  struct Case {
    const char* what;
    int index;
    const char* typed;
  } cases[] = {{"edit item", 0, "/srv/backups"}, {"combo item", 1, "archived"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const POINT p = Centre(Bar, c.index);
    headless::Click(p.x - 10, p.y);
    Idle();
    auto* control = dynamic_cast<TdxBarWinControl*>(Control(Bar, c.index));
    ASSERT_TRUE(control && control->IsEditing());
    HWND inner = control->InnerHandle();
    caret_check::WalkTyping(inner, c.typed, [] { Idle(); });
    headless::KeyPress(VK_ESCAPE);
    Idle();
    EXPECT_FALSE(control->IsEditing());
    EXPECT_TRUE(caret_check::ShowsNoCaret(Window(Bar)->Handle())) << "editing ended";
  }
}

}  // namespace

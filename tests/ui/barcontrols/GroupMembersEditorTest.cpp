// The group-member editor: its lines (other groups, the items of each category), picking lines with the
// mouse, and what OK and Cancel hand back.

#include <gtest/gtest.h>

#include "BarControlsSupport.h"
#include "rtl/Lists.h"
#include "rtl/ScopeExit.h"
#include "ui/barcontrols/dxBarAddGroupItemsEd.h"

namespace {

using barcontrols_test::ToolbarTest;

// Drives the group-member editor while AddGroupMembers has it open. That call returns only once
// the editor has been closed, so a test queues its mouse and probe steps with WhenIdle first, then
// makes the call. The steps find the window through Editor(), act on it and copy what they see
// into locals, which are checked after the call.
class GroupMembersEditorTest : public ToolbarTest {
protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    Manager->Categories()->Add("File");
    Cut = Button("bbCut", "Cut");
    Copy = Button("bbCopy", "Copy");
    Open = Button("bbOpen", "Open");
    // Cut and Copy stay in category 0 and Open moves to category 1, "File", so the editor has two
    // category headers to show.
    Open->SetCategory(1);
    Edited = MakeGroup("grEdit");
    // Copy is a member from the start, which gives the drawing test a member line and makes the
    // starting count 1.
    Edited->AddMember(Copy);
  }
  // The form becomes the group's owner, and setting the manager is what ties the group to the bars
  // under test.
  TdxBarGroup* MakeGroup(const char* AName) {
    auto* group = New<TdxBarGroup>(Form);
    group->SetName(AName);
    group->SetBarManager(Manager);
    return group;
  }
  // Searches the application's components from the newest back and takes the first visible editor;
  // null when none is open.
  static TfrmAddGroupItems* Editor() {
    for (int32_t i = Application->ComponentCount(); i-- > 0;)
      if (auto* ed = dynamic_cast<TfrmAddGroupItems*>(Application->Components(i)); ed && ed->Visible()) return ed;
    return nullptr;
  }
  // Copies the captions into strings of its own, so they can still be compared after the editor
  // has closed.
  static std::vector<std::string> Lines(TCustomListBox* AList) {
    std::vector<std::string> lines;
    for (int32_t i = 0; i < AList->Items()->Count(); ++i) lines.push_back(AList->Items()->Strings(i).c_str());
    return lines;
  }
  // Picks a line with the mouse, Ctrl held: the list selects extended, where a plain click would replace
  // the selection and a click with Ctrl toggles its line.
  static void Pick(TfrmAddGroupItems* AEditor, const char* AText) {
    // Moves the clock on by a second, beyond the usual double-click time, so that successive picks
    // stay separate clicks.
    headless::AdvanceClock(1000);
    headless::KeyDown(VK_CONTROL);
    EXPECT_TRUE(headless::ClickListBoxItem(AEditor->lbGroupItems->Handle(), AText)) << AText;
    // Ctrl must come up again here, or it would still be held during the steps that follow.
    headless::KeyUp(VK_CONTROL);
  }
  TdxBarButton* Cut = nullptr;
  TdxBarButton* Copy = nullptr;
  TdxBarButton* Open = nullptr;
  TdxBarGroup* Edited = nullptr;
};

TEST_F(GroupMembersEditorTest, ListsOtherGroupsAndItemsAndHandsBackThePickedLinesOnOK) {
  TdxBarGroup* other = MakeGroup("grOther");
  std::vector<std::string> lines;
  std::string caption;
  int32_t lineHeight = 0, textHeight = 0;
  uint32_t belowLines = 0;
  headless::WhenIdle([&] {
    TfrmAddGroupItems* ed = Editor();
    ASSERT_NE(ed, nullptr);
    caption = ed->Caption().c_str();
    lines = Lines(ed->lbGroupItems);
    lineHeight = ed->lbGroupItems->ItemRect(1).bottom - ed->lbGroupItems->ItemRect(1).top;
    // The canvas has to carry the list's own font before measuring, or the text height would not
    // match the lines.
    ed->lbGroupItems->Canvas()->Font()->Assign(ed->lbGroupItems->Font());
    textHeight = ed->lbGroupItems->Canvas()->TextHeight("Qq");
    Pick(ed, "grOther");
  });
  headless::WhenIdle([&] { Pick(Editor(), "Cut"); });
  headless::WhenIdle([&] {
    TfrmAddGroupItems* ed = Editor();
    // A header is picked on purpose, to see what it adds to the result.
    Pick(ed, "~File");
  });
  headless::WhenIdle([&] {
    TfrmAddGroupItems* ed = Editor();
    ed->lbGroupItems->Repaint();
    const RECT last = ed->lbGroupItems->ItemRect(ed->lbGroupItems->Items()->Count() - 1);
    // Five pixels under the last line, where no item is drawn and only the list's background
    // shows.
    belowLines = headless::Pixel(ed->lbGroupItems->Handle(), 5, last.bottom + 5);
    EXPECT_TRUE(headless::ClickButton(ed->Handle(), "ОК"));
  });
  auto* list = New<TList>();
  ScopeExit freeList([&] { list->Free(); });
  EXPECT_TRUE(AddGroupMembers(Edited, list));
  // Drops steps that never ran; they hold references to this test's locals.
  headless::ClearIdleSteps();
  EXPECT_EQ(caption, "Add Group Items");
  // The edited group itself is not offered, while Copy is listed although it is already a member.
  EXPECT_EQ(lines, (std::vector<std::string>{"~< Groups >", "grOther", "~" + std::string(Manager->Categories()->Strings(0).c_str()),
                                             "Cut", "Copy", "~File", "Open"}));
  EXPECT_EQ(lineHeight, textHeight + 2);
  EXPECT_EQ(belowLines, 0xFFFFFFu);  // the window colour
  // The picked lines in list order; the header contributes an empty entry.
  ASSERT_EQ(list->Count(), 3);
  EXPECT_EQ(list->Items(0), static_cast<TObject*>(other));
  EXPECT_EQ(list->Items(1), static_cast<TObject*>(Cut));
  EXPECT_EQ(list->Items(2), nullptr);
  // The header's empty entry is skipped, so Copy plus grOther and Cut makes three members.
  for (int32_t i = 0; i < list->Count(); ++i)
    if (auto* member = static_cast<TComponent*>(list->Items(i))) Edited->AddMember(member);
  EXPECT_EQ(Edited->MemberCount(), 3);
  EXPECT_GE(Edited->IndexOfMember(Cut), 0);
  EXPECT_GE(Edited->IndexOfMember(other), 0);
}

// Headers on the button face, member lines faint on the window colour, items split by a divider in the
// window-text colour (the highlight-text colour on a selected line).
TEST_F(GroupMembersEditorTest, DrawsHeadersMembersAndDividers) {
  struct Probe {
    const char* what;
    const char* line;
    bool middle;  // at the divider, else near the right edge of the line
    uint32_t expected;
  };
  const Probe probes[] = {
      {"header", "~File", false, 0xD4D0C8u},         // clBtnFace
      {"item divider", "Open", true, 0x000000u},     // clWindowText
      {"item background", "Open", false, 0xFFFFFFu},  // clWindow
      {"selected divider", "Cut", true, 0xFFFFFFu},  // clHighlightText
      {"selected background", "Cut", false, 0x0A246Au},  // clHighlight
      {"member background", "Copy", false, 0xFFFFFFu},
  };
  std::vector<uint32_t> seen;
  int32_t faintPixels = 0, darkPixels = 0;
  // Selects Cut in an earlier step, so that the probes find one selected line.
  headless::WhenIdle([&] { Pick(Editor(), "Cut"); });
  headless::WhenIdle([&] {
    TfrmAddGroupItems* ed = Editor();
    TdxBarGroupItemsListBox* list = ed->lbGroupItems;
    list->Repaint();
    for (const Probe& probe : probes) {
      const RECT r = list->ItemRect(list->Items()->IndexOf(probe.line));
      // For a line from 0 to 200 this probes x = 100 at the divider or x = 198 near the right
      // edge, clear of the caption.
      const int32_t x = probe.middle ? (r.left + r.right) / 2 : r.right - 2;
      seen.push_back(headless::Pixel(list->Handle(), x, (r.top + r.bottom) / 2));
    }
    // The caption of a member is written in the button face colour.
    const RECT copy = list->ItemRect(list->Items()->IndexOf("Copy"));
    for (int32_t y = copy.top; y < copy.bottom; ++y)
      for (int32_t x = copy.left; x < (copy.left + copy.right) / 2 - 1; ++x) {
        const uint32_t c = headless::Pixel(list->Handle(), x, y);
        faintPixels += c == 0xD4D0C8u;
        darkPixels += c == 0x000000u;
      }
    EXPECT_TRUE(headless::SavePng(ed->Handle(), Artifact("barcontrols-group-members.png").c_str()));
    EXPECT_TRUE(headless::ClickButton(ed->Handle(), "Отмена"));
  });
  auto* members = New<TList>();
  ScopeExit freeMembers([&] { members->Free(); });
  EXPECT_FALSE(AddGroupMembers(Edited, members));
  headless::ClearIdleSteps();
  // Must hold before the loop, which indexes both sequences together.
  ASSERT_EQ(seen.size(), std::size(probes));
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], probes[i].expected) << probes[i].what;
  EXPECT_GT(faintPixels, 0);
  EXPECT_EQ(darkPixels, 0);
}

// No second group is made here, so there is nothing to list under a groups header and the first
// line belongs to a category.
TEST_F(GroupMembersEditorTest, CancelHandsBackNothingAndASingleGroupHasNoGroupLines) {
  std::vector<std::string> lines;
  headless::WhenIdle([&] {
    TfrmAddGroupItems* ed = Editor();
    ASSERT_NE(ed, nullptr);
    lines = Lines(ed->lbGroupItems);
    Pick(ed, "Open");
    EXPECT_TRUE(headless::ClickButton(ed->Handle(), "Отмена"));
  });
  auto* list = New<TList>();
  ScopeExit freeList([&] { list->Free(); });
  EXPECT_FALSE(AddGroupMembers(Edited, list));
  headless::ClearIdleSteps();
  // Stops the test on an empty list, where front() and back() would be undefined.
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.front(), "~< Groups >");
  EXPECT_EQ(lines.back(), "Open");
  // Open was picked before cancelling, so an empty list shows that the pick was discarded.
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(Edited->MemberCount(), 1);
}

}  // namespace

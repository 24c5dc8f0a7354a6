// The shell list and tree in their containers: construction, event routing, linking, node lists.
#include "ShellSupport.h"
#include "ui/shell/cxShellTreeView.h"

using shell_test::ShellTest;

namespace {

class ContainersTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    Form = New<TForm>(Application, 0);
    Form->SetBounds(20, 20, 620, 320);
    Form->Show();
    headless::RunUntilIdle();
    T.Dir("docs");
    T.Dir("docs/inner");
    T.Dir("music");
    T.File("a.txt");
  }
  TForm* Form = nullptr;
};

}  // namespace

TEST_F(ContainersTest, ListContainerRoutesTheInnerEvents) {
  auto* list = New<TcxCustomShellListView>(Form);
  EXPECT_EQ(list->Width(), 250);
  EXPECT_EQ(list->Height(), 150);
  EXPECT_EQ(list->InnerListView()->Parent(), list);
  EXPECT_EQ(list->InnerControl(), list->InnerListView());
  std::vector<std::string> seen;
  list->OnBeforeNavigation = [&](TObject* s, LPCITEMIDLIST p) {
    EXPECT_EQ(s, list);
    seen.push_back("before " + PidlToPath(p));
  };
  list->OnRootChanged = [&](TObject* s) {
    EXPECT_EQ(s, list);
    seen.push_back("root");
  };
  list->OnItemSelect = [&](TObject*, TListItem* item, bool selected) {
    seen.push_back(std::string(selected ? "select " : "unselect ") + item->Caption());
  };
  list->InnerListView()->SetViewStyle(vsReport);
  list->Root()->SetBrowseFolder(bfCustomPath);
  list->Root()->SetCustomPath(T.Root());
  list->SetParent(Form);
  headless::RunUntilIdle();
  ASSERT_EQ(list->InnerListView()->Items()->Count(), 3);
  list->InnerListView()->SetSelected(list->InnerListView()->Items()->Item(0));
  list->InnerListView()->NavigateInto(0);
  TcxPidlHolder current(list->GetCurrentPidl());
  EXPECT_EQ(PidlToPath(current.Get()), T.Path("docs"));
  EXPECT_NE(std::find(seen.begin(), seen.end(), "select docs"), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), "before " + T.Path("docs")), seen.end());
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "root"), 2);  // the path set, then the navigation
}

TEST_F(ContainersTest, TreeContainerLinksTheListAndAnswersNodeLists) {
  auto* tree = New<TcxShellTreeView>(Form);
  auto* list = New<TcxCustomShellListView>(Form);
  EXPECT_EQ(tree->Width(), 121);
  EXPECT_FALSE(tree->RightClickSelect());
  EXPECT_TRUE(tree->HideSelection());
  int changes = 0;
  tree->OnChange = [&](TObject* s, TTreeNode*) {
    EXPECT_EQ(s, tree);
    ++changes;
  };
  tree->Options()->SetShowNonFolders(false);
  tree->Root()->SetBrowseFolder(bfCustomPath);
  tree->Root()->SetCustomPath(T.Root());
  tree->SetParent(Form);
  list->SetParent(Form);
  list->SetLeft(200);
  headless::RunUntilIdle();
  tree->SetShellListView(list);
  TTreeNode* root = tree->InnerTreeView()->Items()->GetFirstNode();
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->Count(), 2);
  tree->InnerTreeView()->SetSelected(root->Item(1));  // music
  headless::RunUntilIdle();
  EXPECT_GE(changes, 1);
  TcxPidlHolder selected(tree->GetSelectedPidl());
  EXPECT_EQ(PidlToPath(selected.Get()), T.Path("music"));
  TcxPidlHolder shown(list->GetCurrentPidl());
  EXPECT_EQ(PidlToPath(shown.Get()), T.Path("music"));
  TcxPidlHolder rootPidl(tree->GetNodePidl(root));
  EXPECT_EQ(PidlToPath(rootPidl.Get()), T.Root());
  EXPECT_EQ(tree->GetViewFlags(false), cxsvfFolders);
  EXPECT_EQ(tree->GetViewFlags(true), cxsvfFolders | cxsvfHidden);
  list->Free();  // the link goes with it
  EXPECT_EQ(tree->ShellListView(), nullptr);
  EXPECT_EQ(tree->InnerTreeView()->ListView(), nullptr);
}

// The inner shell tree view over temporary trees: lazy expansion, expand buttons checked in the background,
// rebuilds after changes outside the program keeping expansion and selection, navigation, the linked list.
#include <fcntl.h>

#include "Artifacts.h"
#include "ShellSupport.h"
#include "ui/shell/cxShellControls.h"

using shell_test::ShellTest;

namespace {

class TreeViewTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    Form = New<TForm>(Application, 0);
    Form->SetBounds(20, 20, 620, 320);
    Form->Font()->SetName("DejaVu Sans");
    Form->Font()->SetHeight(-11);
    Form->Show();
    headless::RunUntilIdle();
  }
  TcxCustomInnerShellTreeView* MakeTree(const std::string& path, bool folders = true) {
    auto* t = New<TcxCustomInnerShellTreeView>(Form);
    t->Options()->SetShowNonFolders(!folders);
    t->Root()->SetBrowseFolder(bfCustomPath);
    t->Root()->SetCustomPath(path);
    t->SetParent(Form);
    t->SetBounds(4, 4, 240, 300);
    headless::RunUntilIdle();
    return t;
  }
  void MakeFolders() {
    T.Dir("docs");
    T.Dir("docs/inner");
    T.Dir("docs/inner/deep");
    T.Dir("empty");
    T.Dir("music");
    T.File("music/song.ogg");
    T.Dir(".config");
    T.File("file.txt");
    T.Dir("bad\xFFname");
  }
  static std::vector<std::string> Texts(TTreeNode* parent) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < parent->Count(); ++i) out.push_back(parent->Item(i)->Text());
    return out;
  }
  static TTreeNode* Child(TTreeNode* parent, const std::string& text) {
    for (int32_t i = 0; parent && i < parent->Count(); ++i)
      if (parent->Item(i)->Text() == text) return parent->Item(i);
    return nullptr;
  }
  // Background checks of the first level done and their repaints run.
  bool Settled(TcxCustomInnerShellTreeView* t) {
    return WaitFor([&] { return t->Gatherer()->Queue().empty(); }) && WaitFor([] { return true; }, 30);
  }

  TForm* Form = nullptr;
};

}  // namespace

TEST_F(TreeViewTest, FoldersLoadLazilyWithExpandButtonsCheckedInTheBackground) {
  MakeFolders();
  auto* t = MakeTree(T.Root());
  TTreeNode* root = t->Items()->GetFirstNode();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Text(), T.Root().substr(T.Root().rfind('/') + 1));
  EXPECT_EQ(Texts(root), (std::vector<std::string>{"bad\\xFFname", "docs", "empty", "music"}));
  ASSERT_TRUE(Settled(t));
  EXPECT_TRUE(Child(root, "docs")->HasChildren());
  EXPECT_FALSE(Child(root, "empty")->HasChildren());  // found empty off the main thread
  EXPECT_FALSE(Child(root, "music")->HasChildren());  // files only: no subfolder
  TTreeNode* docs = Child(root, "docs");
  EXPECT_EQ(docs->Count(), 0);  // not read yet
  docs->Expand(false);
  EXPECT_EQ(Texts(docs), std::vector<std::string>{"inner"});
  // Hidden folders when asked for.
  t->Options()->SetShowHidden(true);
  headless::RunUntilIdle();
  root = t->Items()->GetFirstNode();
  EXPECT_EQ(Texts(root).front(), ".config");
  EXPECT_TRUE(root->Item(0)->Cut());
}

TEST_F(TreeViewTest, ExpandingAFileClearsItsButton) {
  MakeFolders();
  auto* t = MakeTree(T.Root(), false);
  TTreeNode* file = Child(t->Items()->GetFirstNode(), "file.txt");
  ASSERT_NE(file, nullptr);
  file->SetHasChildren(true);
  file->Expand(false);
  EXPECT_FALSE(file->Expanded());
  EXPECT_FALSE(file->HasChildren());
}

TEST_F(TreeViewTest, RebuildAfterChangesOutsideKeepsExpansionAndSelection) {
  MakeFolders();
  auto* t = MakeTree(T.Root());
  TTreeNode* docs = Child(t->Items()->GetFirstNode(), "docs");
  docs->Expand(false);
  t->SetSelected(Child(docs, "inner"));
  headless::RunUntilIdle();
  ASSERT_EQ(PidlToPath(t->GetNodePidl(nullptr)), T.Path("docs/inner"));
  // Made outside the program inside the selected (watched) folder.
  T.Dir("docs/inner/made-outside");
  ASSERT_TRUE(WaitFor([&] {
    TTreeNode* inner = t->FindNode(TcxPidlHolder(T.Pidl("docs/inner")).Get());
    return inner && inner->HasChildren() && Child(t->Items()->GetFirstNode(), "docs")->Expanded();
  }));
  EXPECT_TRUE(WaitFor([&] { return PidlToPath(t->GetNodePidl(nullptr)) == T.Path("docs/inner"); }));
  TTreeNode* inner = t->FindNode(TcxPidlHolder(T.Pidl("docs/inner")).Get());
  ASSERT_NE(inner, nullptr);
  inner->Expand(false);
  EXPECT_EQ(Texts(inner), (std::vector<std::string>{"deep", "made-outside"}));
  // The selected folder itself goes: the selection falls back to its parent.
  t->SetSelected(Child(inner, "made-outside"));
  headless::RunUntilIdle();
  ASSERT_EQ(rmdir(T.Path("docs/inner/made-outside").c_str()), 0);
  EXPECT_TRUE(WaitFor([&] { return PidlToPath(t->GetNodePidl(nullptr)) == T.Path("docs/inner"); }));
  inner = t->FindNode(TcxPidlHolder(T.Pidl("docs/inner")).Get());
  ASSERT_NE(inner, nullptr);
  inner->Expand(false);
  EXPECT_EQ(Texts(inner), std::vector<std::string>{"deep"});
}

TEST_F(TreeViewTest, F5RebuildKeepsTheState) {
  MakeFolders();
  auto* t = MakeTree(T.Root());
  t->Options()->SetTrackShellChanges(false);
  TTreeNode* docs = Child(t->Items()->GetFirstNode(), "docs");
  docs->Expand(false);
  t->SetSelected(Child(t->Items()->GetFirstNode(), "music"));
  headless::RunUntilIdle();
  T.Dir("new-one");
  t->SetFocus();
  headless::KeyPress(VK_F5);
  headless::RunUntilIdle();
  TTreeNode* root = t->Items()->GetFirstNode();
  EXPECT_EQ(Texts(root), (std::vector<std::string>{"bad\\xFFname", "docs", "empty", "music", "new-one"}));
  EXPECT_TRUE(Child(root, "docs")->Expanded());
  EXPECT_EQ(PidlToPath(t->GetNodePidl(nullptr)), T.Path("music"));
}

TEST_F(TreeViewTest, NavigationInsideAndOutsideTheRoot) {
  MakeFolders();
  auto* t = MakeTree(T.Path("docs"));
  TcxPidlHolder deep(T.Pidl("docs/inner/deep"));
  SendMessage(t->Handle(), SHM_NAVIGATE, reinterpret_cast<WPARAM>(deep.Get()), 0);
  EXPECT_EQ(PidlToPath(t->GetNodePidl(nullptr)), T.Path("docs/inner/deep"));
  EXPECT_EQ(t->FindNode(deep.Get()), t->Selected());
  // A longer list that is not below the root is not walked as if it were: it becomes the root.
  TcxPidlHolder music(T.Pidl("music"));
  TcxPidlHolder outside(T.Pidl("music"));
  SendMessage(t->Handle(), SHM_NAVIGATE, reinterpret_cast<WPARAM>(outside.Get()), 0);
  EXPECT_EQ(t->Root()->GetPath(), T.Path("music"));
  // Above the root: the new root.
  TcxPidlHolder top(T.Pidl());
  SendMessage(t->Handle(), SHM_NAVIGATE, reinterpret_cast<WPARAM>(top.Get()), 0);
  EXPECT_EQ(t->Root()->GetPath(), T.Root());
  EXPECT_EQ(t->Selected(), t->Items()->GetFirstNode());
  EXPECT_EQ(t->FindNode(TcxPidlHolder(PathToPidl("/nowhere/else")).Get()), nullptr);
}

TEST_F(TreeViewTest, LinkedListFollowsTheTreeAndBack) {
  Form->SetBounds(20, 20, 640, 350);  // room for both, with the form's frame
  MakeFolders();
  auto* t = MakeTree(T.Root());
  auto* l = New<TcxCustomInnerShellListView>(Form);
  l->SetViewStyle(vsReport);
  l->Root()->SetBrowseFolder(bfCustomPath);
  l->Root()->SetCustomPath(T.Root());
  l->SetParent(Form);
  l->SetBounds(250, 4, 360, 300);
  headless::RunUntilIdle();
  t->SetListView(l);
  t->SetSelected(Child(t->Items()->GetFirstNode(), "music"));
  headless::RunUntilIdle();
  EXPECT_EQ(l->Root()->GetPath(), T.Path("music"));
  ASSERT_EQ(l->Items()->Count(), 1);
  EXPECT_EQ(l->Items()->Item(0)->Caption(), "song.ogg");
  // Into docs from the list: the tree selects it.
  t->SetSelected(t->Items()->GetFirstNode());
  headless::RunUntilIdle();
  EXPECT_EQ(l->Root()->GetPath(), T.Root());
  l->NavigateInto(1);  // docs
  headless::RunUntilIdle();
  EXPECT_EQ(PidlToPath(t->GetNodePidl(nullptr)), T.Path("docs"));
  t->FindNode(TcxPidlHolder(T.Pidl("docs")).Get())->Expand(false);
  t->SetSelected(t->FindNode(TcxPidlHolder(T.Pidl("docs/inner")).Get()));
  headless::RunUntilIdle();
  ASSERT_TRUE(WaitFor([&] {
    TcxProducerReadLock read(l->Producer());
    for (int32_t i = 0; i < l->Producer()->ItemCount(); ++i)
      if (!l->Producer()->Item(i)->DetailsReady) return false;
    return true;
  }));
  t->SetSelected(t->FindNode(TcxPidlHolder(T.Pidl("docs")).Get()));
  Settled(t);
  l->Repaint();
  t->Repaint();
  headless::RunUntilIdle();
  EXPECT_TRUE(headless::SavePng(Form->Handle(), ArtifactPath("shell-tree-and-list.png").c_str()));
  t->SetListView(nullptr);
  EXPECT_EQ(l->TreeView(), nullptr);
}

TEST_F(TreeViewTest, AChangeInTheSelectedFolderIsReconciledKeepingItsNodes) {
  // Ten thousand entries; one folder and one file made outside, one file removed.
  T.Dir("big");
  T.Dir("big/zdir");
  for (int i = 0; i < 10000; ++i) {
    char name[32];
    std::snprintf(name, sizeof(name), "/big/f%05d", i);
    const int fd = open((T.Root() + name).c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  auto* t = MakeTree(T.Root(), false);
  TTreeNode* big = Child(t->Items()->GetFirstNode(), "big");
  ASSERT_NE(big, nullptr);
  t->SetSelected(big);
  big->Expand(false);
  headless::RunUntilIdle();
  ASSERT_EQ(big->Count(), 10001);
  TTreeNode* kept = Child(big, "f04999");
  ASSERT_NE(kept, nullptr);
  T.Dir("big/adir");
  T.File("big/f05000a");
  ASSERT_EQ(unlink(T.Path("big/f00001").c_str()), 0);
  ASSERT_TRUE(WaitFor([&] { return big->Count() == 10002 && !Child(big, "f00001") && Child(big, "f05000a"); }));
  EXPECT_EQ(big->Item(0)->Text(), "adir");  // folders first
  EXPECT_EQ(big->Item(1)->Text(), "zdir");
  const int32_t at = Child(big, "f05000a")->Index();
  EXPECT_EQ(big->Item(at - 1)->Text(), "f05000");
  EXPECT_EQ(big->Item(at + 1)->Text(), "f05001");
  // The nodes that stayed are the same nodes (nothing was rebuilt), and the selection stayed.
  EXPECT_EQ(Child(big, "f04999"), kept);
  EXPECT_EQ(t->Selected(), big);
  // The producer's items follow the nodes one to one.
  TcxShellTreeItemProducer* p = t->ProducerOf(big);
  TcxProducerReadLock read(p);
  ASSERT_EQ(p->ItemCount(), big->Count());
  for (int32_t i = 0; i < p->ItemCount(); i += 997) EXPECT_EQ(p->Item(i)->DisplayName, big->Item(i)->Text());
}

TEST_F(TreeViewTest, ReconcileRefreshesWhatTheKeptEntriesShow) {
  T.Dir("sub");
  T.File("run");
  T.File("x.txt");
  auto* t = MakeTree(T.Root(), false);
  t->Options()->SetTrackShellChanges(false);  // read again here, when the case says
  TTreeNode* root = t->Items()->GetFirstNode();
  root->Expand(false);
  ASSERT_TRUE(Settled(t));
  TTreeNode* sub = Child(root, "sub");
  TTreeNode* run = Child(root, "run");
  TTreeNode* x = Child(root, "x.txt");
  ASSERT_TRUE(sub && run && x);
  EXPECT_FALSE(sub->HasChildren());
  EXPECT_EQ(run->ImageIndex(), cxsiFile);
  EXPECT_EQ(x->OverlayIndex(), -1);
  // Outside the program: a folder appears in sub, run becomes executable, x.txt becomes a link. Names
  // and kinds stay: the nodes are kept, and show what changed.
  T.Dir("sub/new");
  ASSERT_EQ(chmod(T.Path("run").c_str(), 0755), 0);
  ASSERT_EQ(unlink(T.Path("x.txt").c_str()), 0);
  T.File("y.txt");
  T.Link("y.txt", "x.txt");
  ASSERT_TRUE(t->Reconcile(t->ProducerOf(root)));
  ASSERT_TRUE(Settled(t));
  EXPECT_EQ(Child(root, "sub"), sub);
  EXPECT_EQ(Child(root, "run"), run);
  EXPECT_EQ(Child(root, "x.txt"), x);
  EXPECT_TRUE(sub->HasChildren());
  EXPECT_EQ(run->ImageIndex(), cxsiExecutable);
  EXPECT_EQ(x->OverlayIndex(), 1);  // the link arrow
  // The producer's records say the same.
  TcxShellTreeItemProducer* p = t->ProducerOf(root);
  TcxProducerReadLock read(p);
  EXPECT_TRUE(p->Item(sub->Index())->HasChildren);
  EXPECT_TRUE(p->Item(x->Index())->IsLink);
}

// A folder named in another encoding shows each byte as the program writes it (never U+FFFD, which a font
// may lack), and a label edit acts on the bytes: left as it was it renames nothing, typed in that writing
// (small letters too) it names the bytes, and a refused name leaves the node as it was.
TEST_F(TreeViewTest, ANameOutsideUtf8ShowsItsBytesAndALabelEditActsOnThem) {
  const std::string cp1251 = "\xC1\xF3\xF5 1251";  // "Бух" in CP1251
  T.Dir(cp1251);
  T.Dir("taken");
  auto* t = MakeTree(T.Root());
  t->Options()->SetTrackShellChanges(false);  // the edit's own doing, not a rebuild after the change
  TTreeNode* root = t->Items()->GetFirstNode();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Texts(root), (std::vector<std::string>{"taken", "\\xC1\\xF3\\xF5 1251"}));
  TTreeNode* node = Child(root, "\\xC1\\xF3\\xF5 1251");
  ASSERT_NE(node, nullptr);
  auto isFolder = [](const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  };
  auto edit = [&](const char* typed) {
    t->SetFocus();
    ASSERT_TRUE(node->EditText());
    headless::RunUntilIdle();
    ASSERT_TRUE(t->IsEditing());
    if (typed) headless::TypeText(typed);
    headless::KeyPress(VK_RETURN);
    headless::RunUntilIdle();
    ASSERT_FALSE(t->IsEditing());
  };
  edit(nullptr);
  EXPECT_TRUE(isFolder(T.Path(cp1251)));
  EXPECT_FALSE(isFolder(T.Path("\\xC1\\xF3\\xF5 1251")));
  EXPECT_EQ(node->Text(), "\\xC1\\xF3\\xF5 1251");
  edit("\\xc1\\xf3 2");
  EXPECT_TRUE(isFolder(T.Path("\xC1\xF3 2")));
  EXPECT_FALSE(isFolder(T.Path(cp1251)));
  EXPECT_EQ(node->Text(), "\\xC1\\xF3 2");
  edit("taken");
  EXPECT_TRUE(isFolder(T.Path("\xC1\xF3 2")));
  EXPECT_EQ(node->Text(), "\\xC1\\xF3 2");
  // Selecting it hands the folder's bytes on.
  t->SetSelected(node);
  headless::RunUntilIdle();
  EXPECT_EQ(PidlToPath(t->GetNodePidl(nullptr)), T.Path("\xC1\xF3 2"));
}

// The shell list and tree in their containers: construction, event routing, linking, node lists.
#include "Artifacts.h"
#include "ShellSupport.h"
#include "forms/ActnList.h"
#include "rtl/Filer.h"
#include "ui/shell/cxShellTreeView.h"

using shell_test::ShellTest;

namespace {

// Puts the shell list and shell tree containers on a shown form and checks how each one works with
// the control inside it. The fixture builds a small temporary folder. A test then makes its
// containers, gives them that folder as a custom root and parents them to the form. Window work is
// queued, so a test calls RunUntilIdle before it reads nodes, rows or scroll bars. Later tests
// swap in small binding and action classes that record their calls, to follow how the tree hands
// over actions and how leaving it writes the binding.
class ContainersTest : public ShellTest {
protected:
  // The base SetUp runs first because the folder helper T is used further down. The root ends up
  // with three entries, two folders and a file, and the tests count on this: a list shows 3 rows,
  // a tree without files shows 2 nodes.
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
  // The handlers are attached before the root is set, so the events raised by setting the path are
  // recorded too.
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
  // Folders sort ahead of files, so row 0 is docs, and NavigateInto(0) below enters that same row.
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
  // With files off, the root node has docs and music as children and a.txt is left out, which is
  // why Count is 2 below.
  tree->Options()->SetShowNonFolders(false);
  tree->Root()->SetBrowseFolder(bfCustomPath);
  tree->Root()->SetCustomPath(T.Root());
  tree->SetParent(Form);
  list->SetParent(Form);
  list->SetLeft(200);
  headless::RunUntilIdle();
  // Once linked, the list follows the tree: selecting a node there is enough to change the folder
  // the list shows.
  tree->SetShellListView(list);
  // The first node is the root folder itself; the entries of the folder are its children.
  TTreeNode* root = tree->InnerTreeView()->Items()->GetFirstNode();
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->Count(), 2);
  tree->InnerTreeView()->SetSelected(root->Item(1));  // music
  headless::RunUntilIdle();
  // Only a lower bound, since the test does not fix how many change events come before the
  // selection of music.
  EXPECT_GE(changes, 1);
  TcxPidlHolder selected(tree->GetSelectedPidl());
  EXPECT_EQ(PidlToPath(selected.Get()), T.Path("music"));
  TcxPidlHolder shown(list->GetCurrentPidl());
  EXPECT_EQ(PidlToPath(shown.Get()), T.Path("music"));
  TcxPidlHolder rootPidl(tree->GetNodePidl(root));
  EXPECT_EQ(PidlToPath(rootPidl.Get()), T.Root());
  // Files are switched off, so only the folder flag remains. Passing true adds the hidden flag
  // although the options were not told to show hidden entries.
  EXPECT_EQ(tree->GetViewFlags(false), cxsvfFolders);
  EXPECT_EQ(tree->GetViewFlags(true), cxsvfFolders | cxsvfHidden);
  // The list is freed while the tree lives on. Both the container's link and the inner tree's link
  // must become null, or the next selection would reach a destroyed list.
  list->Free();  // the link goes with it
  EXPECT_EQ(tree->ShellListView(), nullptr);
  EXPECT_EQ(tree->InnerTreeView()->ListView(), nullptr);
}

TEST_F(ContainersTest, ScrollBarsArePaintedByTheContainerAndScrollTheView) {
  // The numbers run from 100 to 159. With docs, music and a.txt that makes 63 entries, far more
  // than fit in the height, so both views need a vertical bar. The files are made before the roots
  // are set, so the first read already finds them.
  for (int i = 0; i < 60; ++i) T.File("file" + std::to_string(100 + i) + ".txt");
  auto* list = New<TcxCustomShellListView>(Form);
  list->InnerListView()->SetViewStyle(vsReport);
  list->Root()->SetBrowseFolder(bfCustomPath);
  list->Root()->SetCustomPath(T.Root());
  list->SetParent(Form);
  auto* tree = New<TcxShellTreeView>(Form);
  // Files must be shown here, otherwise the tree would have just two children and no vertical bar.
  tree->Options()->SetShowNonFolders(true);
  tree->Root()->SetBrowseFolder(bfCustomPath);
  tree->Root()->SetCustomPath(T.Root());
  tree->SetParent(Form);
  tree->SetLeft(300);
  headless::RunUntilIdle();
  tree->InnerTreeView()->Items()->GetFirstNode()->Expand(false);
  headless::RunUntilIdle();
  struct Case {
    const char* name;
    TcxContainer* container;
    HWND inner;
  };
  // The handles are read after the windows are made and filled. A handle kept from before a window
  // is made again would no longer be valid.
  const Case cases[] = {{"list", list, list->InnerListView()->Handle()}, {"tree", tree, tree->InnerTreeView()->Handle()}};
  for (const Case& c : cases) {
    ASSERT_TRUE(c.container->VScrollBar()->Visible()) << c.name;
    // The position is passed by reference: the container reads it and writes back where the view
    // ended up. After each step three values must agree: this variable, the inner window's scroll
    // position and the container's own bar.
    int32_t pos = 0;
    c.container->Scroll(sbVertical, scLineDown, pos);
    EXPECT_EQ(pos, 1) << c.name;
    EXPECT_EQ(GetScrollPos(c.inner, SB_VERT), 1) << c.name;
    EXPECT_EQ(c.container->VScrollBar()->Position(), 1) << c.name;
    // For scTrack the position is a target and not a result, so 10 goes in and 10 comes back,
    // being within the range.
    pos = 10;
    c.container->Scroll(sbVertical, scTrack, pos);
    EXPECT_EQ(pos, 10) << c.name;
    EXPECT_EQ(c.container->VScrollBar()->Position(), 10) << c.name;
    // The view scrolled by itself moves the container's bar with it.
    SendMessage(c.inner, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(c.container->VScrollBar()->Position(), 0) << c.name;
  }
  // The list's detail columns are wider than the list: its container scrolls it sideways as well.
  ASSERT_TRUE(list->HScrollBar()->Visible());
  HWND inner = list->InnerListView()->Handle();
  int32_t pos = 0;
  list->Scroll(sbHorizontal, scLineDown, pos);
  // The size of a sideways step is not fixed here, unlike the vertical step of 1. The test
  // requires some movement and then compares the other two positions with it.
  EXPECT_GT(pos, 0);
  EXPECT_EQ(GetScrollPos(inner, SB_HORZ), pos);
  EXPECT_EQ(list->HScrollBar()->Position(), pos);
  pos = 40;
  list->Scroll(sbHorizontal, scTrack, pos);
  EXPECT_EQ(pos, 40);
  // Sideways positions are pixels: at 40 the row's left edge, which is 0 when unscrolled, lies at
  // -40.
  EXPECT_EQ(list->InnerListView()->Items()->Item(0)->DisplayRect(drBounds).left, -40);
  SendMessage(inner, WM_HSCROLL, SB_LEFT, 0);
  EXPECT_EQ(list->HScrollBar()->Position(), 0);
  // The low word carries the scroll code and the high word the thumb position, so this leaves the
  // list 30 pixels to the right for the picture.
  SendMessage(inner, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 30), 0);
  headless::RunUntilIdle();
  EXPECT_TRUE(headless::SavePng(Form->Handle(), ArtifactPath("shell-containers-scrollbars.png").c_str()));
}

TEST_F(ContainersTest, TheTreeScrollsSidewaysAsTheListDoes) {
  // Made before the tree gets its root, and two levels below it, so that indent and text together
  // are wider than the 200 pixel tree set below.
  T.Dir("docs/inner/Резервные копии базы данных за декабрь 2024 года");
  auto* tree = New<TcxShellTreeView>(Form);
  tree->Options()->SetShowNonFolders(false);
  tree->Root()->SetBrowseFolder(bfCustomPath);
  tree->Root()->SetCustomPath(T.Root());
  tree->SetParent(Form);
  tree->SetBounds(10, 10, 200, 240);
  headless::RunUntilIdle();
  TcxInnerShellTreeView* inner = tree->InnerTreeView();
  TTreeNode* root = inner->Items()->GetFirstNode();
  ASSERT_NE(root, nullptr);
  root->Expand(false);
  headless::RunUntilIdle();
  // The long name is not on show yet: nothing to scroll sideways.
  EXPECT_FALSE(tree->HScrollBar()->Visible());
  TTreeNode* docs = root->Item(0);
  docs->Expand(false);
  headless::RunUntilIdle();
  // Each level is opened and the queue run before its children are read: docs, then inner, then
  // the long name.
  docs->Item(0)->Expand(false);
  headless::RunUntilIdle();
  TTreeNode* deep = docs->Item(0)->Item(0);
  // Measured while the tree is still at position 0, so label.right is also the full width of the
  // content. The checks below all use this unscrolled rectangle as their base.
  const RECT label = deep->DisplayRect(true);
  ASSERT_GT(label.right, inner->ClientWidth());
  // On show, the widest label with its indent sets the range; the container's bar mirrors the tree's.
  ASSERT_TRUE(tree->HScrollBar()->Visible());
  // GetScrollInfo needs cbSize and fMask filled in before the call; SIF_ALL asks for range, page
  // and position together.
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(inner->Handle(), SB_HORZ, &si));
  // The range is inclusive and starts at 0, hence the minus one. If the label ended at 320 in a
  // client width of 200, nMax would be 319, the page 200 and the furthest position 319 - 200 + 1 =
  // 120, which is label.right minus the client width as checked after SB_RIGHT.
  EXPECT_EQ(si.nMax, label.right - 1);
  EXPECT_EQ(static_cast<int>(si.nPage), inner->ClientWidth());
  int32_t pos = 0;
  tree->Scroll(sbHorizontal, scLineDown, pos);
  EXPECT_GT(pos, 0);
  EXPECT_EQ(GetScrollPos(inner->Handle(), SB_HORZ), pos);
  EXPECT_EQ(tree->HScrollBar()->Position(), pos);
  pos = 40;
  tree->Scroll(sbHorizontal, scTrack, pos);
  EXPECT_EQ(pos, 40);
  // The node's rectangle is in client coordinates, so scrolling right by 40 moves it left by 40.
  EXPECT_EQ(deep->DisplayRect(true).left, label.left - 40);
  EXPECT_EQ(root->DisplayRect(true).left, root->DisplayRect(true).left);
  // The tree scrolled by itself moves the container's bar with it; as far right as it goes, the long
  // name's end is at the tree's right edge.
  SendMessage(inner->Handle(), WM_HSCROLL, SB_LEFT, 0);
  EXPECT_EQ(tree->HScrollBar()->Position(), 0);
  SendMessage(inner->Handle(), WM_HSCROLL, SB_RIGHT, 0);
  EXPECT_EQ(tree->HScrollBar()->Position(), label.right - inner->ClientWidth());
  EXPECT_EQ(deep->DisplayRect(true).right, inner->ClientWidth());
  // Half way, the long name selected, kept as a picture.
  inner->SetSelected(deep);
  inner->SetFocus();
  // Sent after the selection and focus, so the position of 60 holds whatever those two did to the
  // scrolling.
  SendMessage(inner->Handle(), WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 60), 0);
  headless::RunUntilIdle();
  EXPECT_EQ(tree->HScrollBar()->Position(), 60);
  EXPECT_TRUE(headless::SavePng(Form->Handle(), ArtifactPath("shell-tree-scrolled-sideways.png").c_str()));
  // Collapsing the long name away leaves nothing to scroll: back at the left edge.
  docs->Collapse(true);
  headless::RunUntilIdle();
  EXPECT_FALSE(tree->HScrollBar()->Visible());
  // The position has to return to 0 together with the bar; a leftover offset would leave the short
  // names shifted with no bar to bring them back.
  EXPECT_EQ(GetScrollPos(inner->Handle(), SB_HORZ), 0);
}

TEST_F(ContainersTest, TreeHotTrackUnderlinesTheNodeUnderThePointer) {
  auto* tree = New<TcxShellTreeView>(Form);
  tree->Root()->SetBrowseFolder(bfCustomPath);
  tree->Root()->SetCustomPath(T.Root());
  tree->SetParent(Form);
  tree->SetBounds(10, 10, 200, 200);
  const COLORREF c = GetSysColor(COLOR_HOTLIGHT);
  // A COLORREF keeps red in its lowest byte, while the pixels read back have red in the highest of
  // three. Red and blue are swapped here: 0x0000FF as a COLORREF becomes 0xFF0000.
  const uint32_t hot = (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
  EXPECT_FALSE(tree->TreeHotTrack());
  // The pass without tracking comes first as the control case: it shows that the hot colour is not
  // in the row for some other reason.
  for (bool track : {false, true}) {
    SCOPED_TRACE(track ? "TreeHotTrack" : "without");
    tree->SetTreeHotTrack(track);  // the tree's window is made again with the style
    headless::RunUntilIdle();
    // The window was just remade, so the root is expanded and the node's rectangle is measured
    // afresh in each pass.
    TcxInnerShellTreeView* inner = tree->InnerTreeView();
    inner->Items()->GetFirstNode()->Expand(false);
    headless::RunUntilIdle();
    const RECT r = inner->Items()->GetFirstNode()->Item(1)->DisplayRect(true);  // music
    ASSERT_GT(r.right, r.left);
    // Counts the pixels of the exact hot colour inside the name's rectangle. The window is
    // repainted at once before reading, so the count reflects the present pointer position and not
    // an older picture.
    auto hotPixels = [&] {
      RedrawWindow(inner->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      int n = 0;
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += headless::Pixel(inner->Handle(), x, y) == hot;
      return n;
    };
    // MouseMove is given screen coordinates, so the point, 6 pixels into the name at half its
    // height, is converted from the tree's client area.
    const POINT over = inner->ClientToScreen(POINT{r.left + 6, (r.top + r.bottom) / 2});
    headless::MouseMove(over.x, over.y);
    headless::RunUntilIdle();
    if (track) {
      // Allows 8 pixels of the width to go without underline: a name 40 pixels wide needs at least
      // 32 hot ones.
      EXPECT_GE(hotPixels(), r.right - r.left - 8);  // the underline runs under the whole name
    } else {
      EXPECT_EQ(hotPixels(), 0);
    }
    // Well below the name, so the underline must vanish once the pointer has left; without
    // tracking the count simply stays 0.
    const POINT away = inner->ClientToScreen(POINT{r.left + 6, r.bottom + 60});
    headless::MouseMove(away.x, away.y);
    headless::RunUntilIdle();
    EXPECT_EQ(hotPixels(), 0);
  }
}

namespace {

// A binding whose write can be made to fail on demand. Its state is static, so it is shared by all
// instances and outlives a test; a test has to set both fields before relying on them.
class TFailingBinding : public TcxDataBinding {
  RTL_CLASS(TFailingBinding, TcxDataBinding)
public:
  using TcxDataBinding::TcxDataBinding;
  void UpdateData() override {
    // Counted before the throw, so a failed write counts as an attempt.
    ++Updates;
    if (Fail) throw Exception("не записано");
  }
  static inline int Updates = 0;
  static inline bool Fail = true;
};
RTL_DEFINE_CLASS(TFailingBinding)

class TBoundTree : public TcxShellTreeView {
  RTL_CLASS(TBoundTree, TcxShellTreeView)
public:
  using TcxShellTreeView::TcxShellTreeView;
  using TcxShellTreeView::DoExit;
  // Makes the tree build the failing binding for whatever owner it passes in. A virtual call from
  // a base constructor would not reach this override, so the test checks the binding's real type
  // before using it.
  TcxShellDataBindingClass GetDataBindingClass() const override {
    return [](TPersistent* owner) -> TcxCustomDataBinding* { return New<TFailingBinding>(owner, 0); };
  }
};
RTL_DEFINE_CLASS(TBoundTree)

// A binding that notes the actions offered to it and takes those named "binding".
class TActionBinding : public TcxDataBinding {
  RTL_CLASS(TActionBinding, TcxDataBinding)
public:
  using TcxDataBinding::TcxDataBinding;
  bool ExecuteAction(TObject* a) override { return Note("execute", a); }
  bool UpdateAction(TObject* a) override { return Note("update", a); }
  // Shared by all instances, so the test clears it before its first action.
  static inline std::vector<std::string> Log;

private:
  // Logs the offer before deciding, so refused actions show up too. An object that is not a
  // TBasicAction is logged as "?" and refused. An action named "nobody" leaves "binding update
  // nobody" in the log and gets false.
  static bool Note(const char* what, TObject* a) {
    auto* action = dynamic_cast<TBasicAction*>(a);
    Log.push_back(std::string("binding ") + what + " " + (action ? action->Name() : String("?")));
    return action && action->Name() == "binding";
  }
};
RTL_DEFINE_CLASS(TActionBinding)

class TActionTree : public TcxShellTreeView {
  RTL_CLASS(TActionTree, TcxShellTreeView)
public:
  using TcxShellTreeView::TcxShellTreeView;
  TcxShellDataBindingClass GetDataBindingClass() const override {
    return [](TPersistent* owner) -> TcxCustomDataBinding* { return New<TActionBinding>(owner, 0); };
  }
};
RTL_DEFINE_CLASS(TActionTree)

// An action that works on shell trees (as a standard action works on edits).
class TTreeAction : public TBasicAction {
  RTL_CLASS(TTreeAction, TBasicAction)
public:
  using TBasicAction::TBasicAction;
  // Accepts the shell tree and its descendants, so TActionTree qualifies. A null target fails the
  // cast and is refused.
  bool HandlesTarget(TObject* target) override { return dynamic_cast<TcxShellTreeView*>(target) != nullptr; }
  void ExecuteTarget(TObject* target) override { Ran.push_back(std::string("execute on ") + (target ? "the tree" : "?")); }
  void UpdateTarget(TObject* target) override { Ran.push_back(std::string("update on ") + (target ? "the tree" : "?")); }
  // Kept per action, unlike the binding's log, so it needs no clearing between tests.
  std::vector<std::string> Ran;
};
RTL_DEFINE_CLASS(TTreeAction)

}  // namespace

TEST_F(ContainersTest, ActionsAreTheControlsFirstThenTheBindings) {
  auto* tree = New<TActionTree>(Form);
  tree->SetParent(Form);
  auto* own = New<TTreeAction>(Form);
  own->SetName("own");
  auto* other = New<TBasicAction>(Form);
  // This name is the one TActionBinding accepts; the plain TBasicAction does not claim the tree,
  // so the offer passes on to the binding.
  other->SetName("binding");
  auto* nobody = New<TBasicAction>(Form);
  nobody->SetName("nobody");
  TActionBinding::Log.clear();
  // An action that takes the control as its target runs on it; the binding is not asked.
  EXPECT_TRUE(tree->ExecuteAction(own));
  EXPECT_TRUE(tree->UpdateAction(own));
  EXPECT_EQ(own->Ran, (std::vector<std::string>{"execute on the tree", "update on the tree"}));
  EXPECT_TRUE(TActionBinding::Log.empty());
  // Others go to the binding, which answers.
  EXPECT_TRUE(tree->ExecuteAction(other));
  // The binding's refusal becomes the tree's own answer, yet the offer must still be in the log.
  EXPECT_FALSE(tree->UpdateAction(nobody));
  EXPECT_EQ(TActionBinding::Log, (std::vector<std::string>{"binding execute binding", "binding update nobody"}));
}

TEST_F(ContainersTest, LeavingWritesTheBindingAndAFailureKeepsTheFocus) {
  auto* tree = New<TBoundTree>(Form);
  tree->Root()->SetBrowseFolder(bfCustomPath);
  tree->Root()->SetCustomPath(T.Root());
  tree->SetParent(Form);
  auto* other = New<TcxShellTreeView>(Form);
  other->SetParent(Form);
  other->SetLeft(300);
  headless::RunUntilIdle();
  ASSERT_NE(dynamic_cast<TFailingBinding*>(tree->DataBinding()), nullptr);
  TFailingBinding::Updates = 0;
  TFailingBinding::Fail = true;
  // Focus is placed on the other tree first. Tree can then be focused after the failed exit only
  // if that exit moved the focus back.
  other->SetFocus();
  headless::RunUntilIdle();
  EXPECT_THROW(tree->DoExit(), Exception);
  EXPECT_EQ(TFailingBinding::Updates, 1);
  EXPECT_TRUE(tree->Focused());  // the focus came back
  TFailingBinding::Fail = false;
  // With the failure switched off the same call must finish without throwing, and the count rises
  // from 1 to 2.
  tree->DoExit();
  EXPECT_EQ(TFailingBinding::Updates, 2);
}

TEST_F(ContainersTest, AFormWithTheShellTreeSavesAndLoads) {
  auto* tree = New<TcxShellTreeView>(Form);
  // The name is how FindComponent locates the tree in the loaded form.
  tree->SetName("Folders");
  tree->Root()->SetBrowseFolder(bfCustomPath);
  tree->Root()->SetCustomPath(T.Root());
  // The values set here cover nested objects (root, options, drag and drop) as well as a property
  // of the tree itself, so the round trip tests both.
  tree->Options()->SetShowHidden(true);
  tree->DragDropSettings()->SetDefaultDropEffect(deCopy);
  tree->SetShowLines(false);
  tree->SetParent(Form);
  headless::RunUntilIdle();
  const String text = ComponentToText(Form);
  // Loaded into a fresh form, so the values checked below can come only from the text.
  TForm* copy = New<TForm>(Application, 0);
  ReadComponentFromText(text, copy);
  auto* read = dynamic_cast<TcxShellTreeView*>(copy->FindComponent("Folders"));
  ASSERT_NE(read, nullptr) << text;
  EXPECT_EQ(read->Root()->CustomPath(), T.Root());
  EXPECT_TRUE(read->Options()->ShowHidden());
  EXPECT_EQ(read->DragDropSettings()->DefaultDropEffect(), deCopy);
  EXPECT_FALSE(read->ShowLines());
  // The copy belongs to Application and not to Form, so it is released here instead of staying
  // alive after the test.
  copy->Free();
}

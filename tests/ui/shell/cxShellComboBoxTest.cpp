// The shell combo box: stored values relative to the root or full, display texts by focus, typed text,
// links, registration, and the popup tree open.
#include "Artifacts.h"
#include "ShellSupport.h"
#include "ui/shell/cxShellComboBox.h"

using shell_test::ShellTest;

namespace {

class ComboBoxTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    Form = New<TForm>(Application, 0);
    Form->SetBounds(20, 20, 400, 300);
    Form->Font()->SetName("DejaVu Sans");
    Form->Font()->SetHeight(-11);
    Form->Show();
    headless::RunUntilIdle();
    T.Dir("docs");
    T.Dir("docs/inner");
    T.Dir("music");
    T.File("docs/a.txt");
    Combo = New<TcxShellComboBox>(Form);
    Combo->SetParent(Form);
    Combo->SetBounds(10, 10, 260, 21);
    Combo->Properties()->Root()->SetBrowseFolder(bfCustomPath);
    Combo->Properties()->Root()->SetCustomPath(T.Root());
    headless::RunUntilIdle();
  }
  String Value() { return VarToStr(Combo->EditValue()); }
  void SetFrom(const std::string& rel) {
    TcxPidlHolder p(T.Pidl(rel));
    Combo->SetValueFromPidl(p.Get());
  }
  String Typed(const String& text) {
    Variant v;
    Combo->DisplayToEditValue(Variant(text), v);
    return VarToStr(v);
  }
  TForm* Form = nullptr;
  TcxShellComboBox* Combo = nullptr;
};

}  // namespace

TEST_F(ComboBoxTest, StoredValues) {
  SetFrom("");
  EXPECT_EQ(Value(), "");  // the root itself
  SetFrom("docs/inner");
  EXPECT_EQ(Value(), "docs/inner");
  SetFrom("docs/a.txt");
  EXPECT_EQ(Value(), "docs/a.txt");
  Combo->Properties()->SetStoreRelativePath(false);
  SetFrom("docs/inner");
  EXPECT_EQ(Value(), T.Path("docs/inner"));
  SetFrom("");
  EXPECT_EQ(Value(), T.Root());
  // Typed text: a path below the root, a name relative to the root, or kept as typed.
  Combo->Properties()->SetStoreRelativePath(true);
  EXPECT_EQ(Typed(T.Path("music")), "music");
  EXPECT_EQ(Typed("docs/inner/"), "docs/inner");
  EXPECT_EQ(Typed("DOCS"), "docs");
  EXPECT_EQ(Typed("nowhere"), "nowhere");
  EXPECT_EQ(Typed("/usr"), "/usr");  // outside the root: as typed
  EXPECT_EQ(Typed(""), "");
}

TEST_F(ComboBoxTest, DisplayByShowFullPathAndFocus) {
  TcxCustomShellComboBoxProperties* p = Combo->Properties();
  TcxPidlHolder inner(T.Pidl("docs/inner"));
  EXPECT_EQ(p->DisplayTextOf(inner.Get(), true), "inner");
  p->SetShowFullPath(sfpAlways);
  EXPECT_EQ(p->DisplayTextOf(inner.Get(), true), T.Path("docs/inner"));
  p->SetShowFullPath(sfpNotFocused);
  EXPECT_EQ(p->DisplayTextOf(inner.Get(), true), "inner");
  EXPECT_EQ(p->DisplayTextOf(inner.Get(), false), T.Path("docs/inner"));
  Variant shown;
  p->SetShowFullPath(sfpNever);
  p->ConvertToDisplayValue(Variant(String("docs/inner")), shown, true);
  EXPECT_EQ(VarToStr(shown), "inner");
  p->ConvertToDisplayValue(Variant(String("no/such")), shown, true);
  EXPECT_EQ(VarToStr(shown), "no/such");
  p->ConvertToDisplayValue(Variant(String()), shown, true);
  EXPECT_EQ(VarToStr(shown), T.Root().substr(T.Root().rfind('/') + 1));
}

TEST_F(ComboBoxTest, NavigationFromLinkedViewsStaysBelowTheRoot) {
  TcxPidlHolder music(T.Pidl("music"));
  SendMessage(Combo->Handle(), SHM_NAVIGATE, reinterpret_cast<WPARAM>(music.Get()), 0);
  EXPECT_EQ(Value(), "music");
  TcxPidlHolder outside(PathToPidl("/usr"));
  SendMessage(Combo->Handle(), SHM_NAVIGATE, reinterpret_cast<WPARAM>(outside.Get()), 0);
  EXPECT_EQ(Value(), "music");
}

TEST_F(ComboBoxTest, LinkedListFollowsAndIsFollowed) {
  auto* list = New<TcxCustomShellListView>(Form);
  list->Root()->SetBrowseFolder(bfCustomPath);
  list->Root()->SetCustomPath(T.Root());
  list->SetParent(Form);
  list->SetTop(60);
  headless::RunUntilIdle();
  Combo->SetShellListView(list);
  SetFrom("music");
  TcxPidlHolder shown(list->GetCurrentPidl());
  EXPECT_EQ(PidlToPath(shown.Get()), T.Path("music"));
  list->InnerListView()->BrowseParent();  // the list's navigation reaches the combo box
  list->InnerListView()->NavigateInto(0);  // docs
  headless::RunUntilIdle();
  EXPECT_EQ(Value(), "docs");
  list->Free();
  EXPECT_EQ(Combo->ShellListView(), nullptr);
}

TEST_F(ComboBoxTest, RegisteredAsAnEditorKind) {
  TcxRegisteredClasses* r = GetRegisteredEditProperties();
  const int32_t i = r->IndexOfClass(TcxShellComboBoxProperties::StaticClass());
  ASSERT_GE(i, 0);
  EXPECT_EQ(r->Descriptions(i), "ShellComboBox|Represents a combo box with a dropdown shell tree view");
  EXPECT_EQ(TcxShellComboBoxProperties(nullptr).GetContainerClass(), TcxShellComboBox::StaticClass());
}

TEST_F(ComboBoxTest, PopupShowsTheTreeAndChoosingStoresTheFolder) {
  SetFrom("docs");
  headless::RunUntilIdle();
  auto* vi = dynamic_cast<TcxShellComboBoxViewInfo*>(Combo->ViewInfo());
  ASSERT_NE(vi, nullptr);
  EXPECT_EQ(vi->IconIndex, cxsiFolder);
  EXPECT_TRUE(headless::SavePng(Form->Handle(), ArtifactPath("shell-combo-edit.png").c_str()));
  Combo->SetFocus();
  headless::RunUntilIdle();
  EXPECT_TRUE(headless::SavePng(Form->Handle(), ArtifactPath("shell-combo-edit-focused.png").c_str()));
  Combo->DropDown();
  headless::RunUntilIdle();
  ASSERT_TRUE(Combo->DroppedDown());
  TcxCustomInnerShellTreeView* tree = Combo->PopupTree();
  TTreeNode* root = tree->Items()->GetFirstNode();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Count(), 2);  // folders only
  EXPECT_TRUE(root->Expanded());
  EXPECT_EQ(PidlToPath(tree->GetNodePidl(nullptr)), T.Path("docs"));  // opened on the value
  EXPECT_EQ(Value(), "docs");                                          // which opening did not change
  headless::RunUntilIdle();
  EXPECT_TRUE(headless::SavePng(Combo->PopupWindow()->Handle(), ArtifactPath("shell-combo-popup.png").c_str()));
  tree->SetSelected(root->Item(1));  // music
  headless::RunUntilIdle();
  EXPECT_EQ(Value(), "music");
}

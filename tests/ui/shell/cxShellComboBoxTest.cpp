// The shell combo box: stored values relative to the root or full, display texts by focus, typed text,
// links, registration, and the popup tree open.
#include "Artifacts.h"
#include "ShellSupport.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Filer.h"
#include "rtl/Files.h"
#include "rtl/TypInfo.h"
#include "rtl/Variants.h"
#include "ui/shell/cxShellComboBox.h"

using shell_test::ShellTest;

namespace {

// The tests share one set-up: a shown form and a combo box whose custom root is the temporary tree
// with docs, docs/inner, docs/a.txt and music, so expected values are paths relative to T.Root().
// SetFrom puts an entry in as an item identifier list, Value reads the stored value back as text,
// and Typed converts text to a value in a local variant. Further controls are created on the same
// form, and where one control tells another of a change, the test runs the message loop until idle
// before it looks at the result.
class ComboBoxTest : public ShellTest {
protected:
  // The entries exist before the root is set, so the combo box never sees a half-built tree. The
  // last idle run lets work queued by the change of root finish before the test body starts.
  void SetUp() override {
    ShellTest::SetUp();
    Form = New<TForm>(Application, 0);
    Form->SetBounds(20, 20, 400, 300);
    Form->Font()->SetName("DejaVu Sans");
    // A negative height is the character height in pixels without internal leading, so the text
    // does not depend on the screen's resolution.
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
    // Two settings make the root: the kind says that a custom path counts, and the path says which
    // one.
    Combo->Properties()->Root()->SetBrowseFolder(bfCustomPath);
    Combo->Properties()->Root()->SetCustomPath(T.Root());
    headless::RunUntilIdle();
  }
  String Value() { return VarToStr(Combo->EditValue()); }
  // An empty rel stands for the root itself. The holder has the list only until the method
  // returns, so the combo box cannot count on the pointer afterwards.
  void SetFrom(const std::string& rel) {
    TcxPidlHolder p(T.Pidl(rel));
    Combo->SetValueFromPidl(p.Get());
  }
  // Only the conversion is checked: its result lands in v, not in Value(). An empty variant reads
  // as "" here.
  String Typed(const String& text) {
    Variant v;
    Combo->DisplayToEditValue(Variant(text), v);
    return VarToStr(v);
  }
  TForm* Form = nullptr;
  TcxShellComboBox* Combo = nullptr;
};

}  // namespace

// The same entries are set in both modes, so "docs/inner" is first stored as it stands and then as
// the full path. The root is "" when relative and T.Root() when full.
TEST_F(ComboBoxTest, StoredValues) {
  SetFrom("");
  EXPECT_EQ(Value(), "");  // the root itself
  SetFrom("docs/inner");
  EXPECT_EQ(Value(), "docs/inner");
  // A file is accepted as a value just as a folder is.
  SetFrom("docs/a.txt");
  EXPECT_EQ(Value(), "docs/a.txt");
  Combo->Properties()->SetStoreRelativePath(false);
  // The value is set again after the switch, so the check does not depend on what happens to a
  // value stored earlier.
  SetFrom("docs/inner");
  EXPECT_EQ(Value(), T.Path("docs/inner"));
  SetFrom("");
  EXPECT_EQ(Value(), T.Root());
  // Typed text: a path below the root, a name relative to the root, or kept as typed.
  Combo->Properties()->SetStoreRelativePath(true);
  EXPECT_EQ(Typed(T.Path("music")), "music");
  // The separator at the end is dropped, so both ways of typing a folder give one stored value.
  EXPECT_EQ(Typed("docs/inner/"), "docs/inner");
  // Case is ignored when the name is looked up, and the stored value takes the spelling on the
  // disk.
  EXPECT_EQ(Typed("DOCS"), "docs");
  // Text that names nothing is kept, not replaced by the root or by an empty value.
  EXPECT_EQ(Typed("nowhere"), "nowhere");
  EXPECT_EQ(Typed("/usr"), "/usr");  // outside the root: as typed
  EXPECT_EQ(Typed(""), "");
}

// The second argument of DisplayTextOf tells whether the editor has the focus. It matters for
// sfpNotFocused: true gives "inner" and false gives the full path.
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
  // A value that leads to no entry is shown whole, not cut to its last part "such".
  EXPECT_EQ(VarToStr(shown), "no/such");
  p->ConvertToDisplayValue(Variant(String()), shown, true);
  // The root is stored as "" but shown by its folder's own name, the part after the last
  // separator: for "/tmp/x" rfind gives 4 and substr(5) gives "x".
  EXPECT_EQ(VarToStr(shown), T.Root().substr(T.Root().rfind('/') + 1));
}

// A folder named in another encoding shows each byte as the program writes it, the stored value keeps its
// bytes, and the text shown (or typed the same way) reads back to the folder.
TEST_F(ComboBoxTest, ANameOutsideUtf8ShowsItsBytesAndItsTextReadsBackToIt) {
  // None of the three bytes can stand in UTF-8 here: C1 and F5 never occur in it, and F3 needs a
  // continuation byte after it, which F5 is not. So each must be shown as an escape.
  const std::string cp1251 = "\xC1\xF3\xF5 1251";  // "Бух" in CP1251
  T.Dir(cp1251);
  T.Dir(cp1251 + "/inner");
  TcxCustomShellComboBoxProperties* p = Combo->Properties();
  TcxPidlHolder folder(T.Pidl(cp1251)), inner(T.Pidl(cp1251 + "/inner"));
  // Each of the three bytes becomes four characters, so the name of 8 bytes is shown as 17
  // characters.
  EXPECT_EQ(p->DisplayTextOf(folder.Get(), true), "\\xC1\\xF3\\xF5 1251");
  SetFrom(cp1251 + "/inner");
  // The stored value must stay in raw bytes, because the escaped writing is not the name on the
  // disk.
  EXPECT_EQ(Value(), cp1251 + "/inner");
  Variant shown;
  p->ConvertToDisplayValue(Variant(String(cp1251)), shown, true);
  EXPECT_EQ(VarToStr(shown), "\\xC1\\xF3\\xF5 1251");
  p->SetShowFullPath(sfpAlways);
  const String full = p->DisplayTextOf(inner.Get(), true);
  // The full path is compared with FileNameText, so the combo box and the program's other texts
  // write the same name alike.
  EXPECT_EQ(full, FileNameText(T.Path(cp1251 + "/inner")));
  // What the box shows, and what a person types in that writing, stands for the folder's bytes.
  EXPECT_EQ(Typed(full), cp1251 + "/inner");
  EXPECT_EQ(Typed("\\xC1\\xF3\\xF5 1251"), cp1251);
  // Hex digits may be small letters, and "INNER" finds "inner". The result again has the bytes on
  // the disk.
  EXPECT_EQ(Typed("\\xc1\\xf3\\xf5 1251/INNER"), cp1251 + "/inner");
}

TEST_F(ComboBoxTest, NavigationFromLinkedViewsStaysBelowTheRoot) {
  TcxPidlHolder music(T.Pidl("music"));
  // The list travels as a pointer in wParam. SendMessage returns only after the message is
  // handled, so the holder outlives its use and no idle run is needed.
  SendMessage(Combo->Handle(), SHM_NAVIGATE, reinterpret_cast<WPARAM>(music.Get()), 0);
  EXPECT_EQ(Value(), "music");
  TcxPidlHolder outside(PathToPidl("/usr"));
  SendMessage(Combo->Handle(), SHM_NAVIGATE, reinterpret_cast<WPARAM>(outside.Get()), 0);
  // The folder outside the root is ignored: the value stays at the last accepted folder and is not
  // cleared.
  EXPECT_EQ(Value(), "music");
}

TEST_F(ComboBoxTest, LinkedListFollowsAndIsFollowed) {
  auto* list = New<TcxCustomShellListView>(Form);
  list->Root()->SetBrowseFolder(bfCustomPath);
  list->Root()->SetCustomPath(T.Root());
  list->SetParent(Form);
  list->SetTop(60);
  headless::RunUntilIdle();
  // The link is made once the list has a parent and the same root as the combo box, so both can
  // show the same folders.
  Combo->SetShellListView(list);
  SetFrom("music");
  // The list view hands out a list that the caller must free, hence the holder.
  TcxPidlHolder shown(list->GetCurrentPidl());
  EXPECT_EQ(PidlToPath(shown.Get()), T.Path("music"));
  // The list stands on music, so the step up leads to the root, whose first row is docs.
  list->InnerListView()->BrowseParent();  // the list's navigation reaches the combo box
  list->InnerListView()->NavigateInto(0);  // docs
  headless::RunUntilIdle();
  EXPECT_EQ(Value(), "docs");
  list->Free();
  // The combo box must drop its link when the list is freed, or it would keep a pointer to a
  // destroyed control.
  EXPECT_EQ(Combo->ShellListView(), nullptr);
}

TEST_F(ComboBoxTest, RegisteredAsAnEditorKind) {
  TcxRegisteredClasses* r = GetRegisteredEditProperties();
  const int32_t i = r->IndexOfClass(TcxShellComboBoxProperties::StaticClass());
  // The index is used on the next line, so a class that is not registered has to end the test
  // here.
  ASSERT_GE(i, 0);
  // The description has two parts divided by a bar: the short name and the explanation.
  EXPECT_EQ(r->Descriptions(i), "ShellComboBox|Represents a combo box with a dropdown shell tree view");
  EXPECT_EQ(TcxShellComboBoxProperties(nullptr).GetContainerClass(), TcxShellComboBox::StaticClass());
}

// The test follows one popup through opening, cancelling and accepting. The text and the stored
// value are checked apart, since a selection in the tree changes the text at once and the value
// only on acceptance.
TEST_F(ComboBoxTest, PopupShowsTheTreeAndOnlyAnAcceptedChoiceIsStored) {
  SetFrom("docs");
  headless::RunUntilIdle();
  auto* vi = dynamic_cast<TcxShellComboBoxViewInfo*>(Combo->ViewInfo());
  ASSERT_NE(vi, nullptr);
  EXPECT_EQ(vi->IconIndex, cxsiFolder);
  // Only the saving of the picture is checked here, not its pixels.
  EXPECT_TRUE(headless::SavePng(Form->Handle(), ArtifactPath("shell-combo-edit.png").c_str()));
  Combo->SetFocus();
  headless::RunUntilIdle();
  EXPECT_TRUE(headless::SavePng(Form->Handle(), ArtifactPath("shell-combo-edit-focused.png").c_str()));
  Combo->DropDown();
  headless::RunUntilIdle();
  // What follows reads the popup's tree and window, so it makes sense only with the popup open.
  ASSERT_TRUE(Combo->DroppedDown());
  TcxPopupShellTreeView* tree = Combo->PopupTree();
  TTreeNode* root = tree->Items()->GetFirstNode();
  ASSERT_NE(root, nullptr);
  // Count covers direct children: docs and music. docs/inner lies one level deeper and is not
  // counted.
  EXPECT_EQ(root->Count(), 2);  // folders only
  EXPECT_TRUE(root->Expanded());
  EXPECT_EQ(PidlToPath(tree->GetNodePidl(nullptr)), T.Path("docs"));  // opened on the value
  EXPECT_EQ(Value(), "docs");                                          // which opening did not change
  headless::RunUntilIdle();
  EXPECT_TRUE(headless::SavePng(Combo->PopupWindow()->Handle(), ArtifactPath("shell-combo-popup.png").c_str()));
  // The popup's system panel with its size grip, in the colour of the editor's style.
  EXPECT_TRUE(Combo->PopupWindow()->SysPanelStyle());
  // The popup takes its colour from the editor's style, so a change of style has to reach both.
  EXPECT_EQ(Combo->PopupWindow()->Color(), Combo->Style()->Color());
  // Moving in the tree shows the node; Esc closes and the old path comes back.
  tree->SetSelected(root->Item(1));  // music
  headless::RunUntilIdle();
  // The text already follows the selected node, while the value checked next is still the old one.
  EXPECT_EQ(Combo->Text(), "music");
  EXPECT_EQ(Value(), "docs");
  headless::KeyPress(VK_ESCAPE);
  headless::RunUntilIdle();
  EXPECT_FALSE(Combo->DroppedDown());
  EXPECT_EQ(Value(), "docs");
  // The cancel has to undo the text as well. If only the value were kept, the box would show
  // "music" over a stored "docs".
  EXPECT_EQ(Combo->Text(), "docs");
  EXPECT_EQ(vi->IconIndex, cxsiFolder);
  // Enter accepts the node.
  Combo->DropDown();
  headless::RunUntilIdle();
  ASSERT_TRUE(Combo->DroppedDown());
  // The node is asked for again, not reached through root from the first opening, which would
  // dangle if the tree had been filled anew.
  tree->SetSelected(tree->Items()->GetFirstNode()->Item(1));
  headless::KeyPress(VK_RETURN);
  headless::RunUntilIdle();
  EXPECT_FALSE(Combo->DroppedDown());
  EXPECT_EQ(Value(), "music");
  EXPECT_EQ(Combo->Text(), "music");
  // Accepting in the popup counts as an edit by the user, so the editor reports itself modified.
  EXPECT_TRUE(Combo->ModifiedAfterEnter());
}

TEST_F(ComboBoxTest, PopupKeysCloseWithoutAcceptingAndAClickOnANodeAccepts) {
  SetFrom("docs");
  Combo->SetFocus();
  headless::RunUntilIdle();
  // The name goes into the failure messages, since the cases run through the same checks.
  struct Case {
    const char* name;
    std::function<void()> keys;
  };
  const Case cases[] = {
      {"F4", [] { headless::KeyPress(VK_F4); }},
      {"Alt+Up", [] {
         // Alt has to be down while the arrow key is pressed, and released afterwards, or it would
         // still be held in the next case.
         headless::KeyDown(VK_MENU);
         headless::KeyPress(VK_UP);
         headless::KeyUp(VK_MENU);
       }},
      {"Alt+Down", [] {
         headless::KeyDown(VK_MENU);
         headless::KeyPress(VK_DOWN);
         headless::KeyUp(VK_MENU);
       }},
  };
  for (const Case& c : cases) {
    Combo->DropDown();
    headless::RunUntilIdle();
    ASSERT_TRUE(Combo->DroppedDown()) << c.name;
    // Music is selected before each key. Without that the value would be "docs" whether or not the
    // key accepted the selection.
    Combo->PopupTree()->SetSelected(Combo->PopupTree()->Items()->GetFirstNode()->Item(1));
    c.keys();
    headless::RunUntilIdle();
    EXPECT_FALSE(Combo->DroppedDown()) << c.name;
    // This is also the start of the next round: a case that stored "music" would spoil those after
    // it.
    EXPECT_EQ(Value(), "docs") << c.name;
    EXPECT_EQ(Combo->Text(), "docs") << c.name;
  }
  // A click on a node's label chooses it.
  Combo->DropDown();
  headless::RunUntilIdle();
  TcxPopupShellTreeView* tree = Combo->PopupTree();
  TTreeNode* music = tree->Items()->GetFirstNode()->Item(1);
  // With true the rectangle covers only the node's label, and the click goes to its middle: edges
  // at 40 and 80 give x = 60.
  const RECT r = music->DisplayRect(true);
  headless::ClickAt(tree->Handle(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  headless::RunUntilIdle();
  // The click alone closes the popup and stores the folder; no Enter is needed.
  EXPECT_FALSE(Combo->DroppedDown());
  EXPECT_EQ(Value(), "music");
}

TEST_F(ComboBoxTest, LinkedTreeFollowsAndIsFollowedAndRootsStayInStep) {
  auto* tree = New<TcxShellTreeView>(Form);
  tree->Root()->SetBrowseFolder(bfCustomPath);
  tree->Root()->SetCustomPath(T.Root());
  tree->SetParent(Form);
  tree->SetBounds(10, 60, 200, 200);
  headless::RunUntilIdle();
  Combo->SetShellTreeView(tree);
  // The link has two ends: the combo box knows the tree, and the inner tree knows the combo box.
  EXPECT_EQ(tree->InnerTreeView()->ComboBox(), Combo);
  SetFrom("docs/inner");
  TcxPidlHolder selected(tree->GetSelectedPidl());
  // The tree has to reach a node below docs, so setting the value selects at depth, not just among
  // the root's children.
  EXPECT_EQ(PidlToPath(selected.Get()), T.Path("docs/inner"));
  // The tree's choice reaches the combo box.
  TTreeNode* music = tree->InnerTreeView()->Items()->GetFirstNode()->Item(1);
  tree->InnerTreeView()->SetSelected(music);
  headless::RunUntilIdle();
  // The value follows a selection made in the tree by code, with no click and no popup.
  EXPECT_EQ(Value(), "music");
  // A new root of the combo box goes to the tree.
  Combo->Properties()->Root()->SetCustomPath(T.Path("docs"));
  headless::RunUntilIdle();
  // The root goes from the combo box to the tree, so that relative values mean the same folder in
  // both.
  EXPECT_EQ(tree->Root()->GetPath(), T.Path("docs"));
  tree->Free();
  // As with the list view, the freed tree must take itself out of the combo box.
  EXPECT_EQ(Combo->ShellTreeView(), nullptr);
}

TEST_F(ComboBoxTest, IncrementalSearchOffersTheVisibleNodes) {
  auto* lookup = dynamic_cast<TcxShellComboBoxLookupData*>(Combo->LookupDataObject());
  ASSERT_NE(lookup, nullptr);
  Combo->DropDown();
  headless::RunUntilIdle();
  // The popup's tree has nodes by now, so the zero comes from the option and not from an empty
  // tree.
  EXPECT_EQ(lookup->GetItemCount(), 0);  // without IncrementalSearch: none
  Combo->ClosePopup(false);
  Combo->Properties()->SetIncrementalSearch(true);
  // The popup was closed before the option changed and is opened again here, so the next count
  // belongs to a popup opened with the search on.
  Combo->DropDown();
  headless::RunUntilIdle();
  // The root takes index 0, so docs is 1 and music is 2. docs/inner is not among the items.
  ASSERT_EQ(lookup->GetItemCount(), 3);  // the root, docs, music
  EXPECT_EQ(lookup->GetItem(1), "docs");
  EXPECT_EQ(lookup->GetItem(2), "music");
  // Choosing an item of the lookup stores its folder.
  lookup->SetCurrentIndex(Variant(2));
  // The index counts the same items as GetItem: 2 is music. The value is stored while the popup is
  // still open.
  EXPECT_EQ(Value(), "music");
  Combo->ClosePopup(false);
  headless::RunUntilIdle();
}

// With FastSearch the text is worked out from the stored string alone. "no/such/place" shows
// "place" although it does not exist, while the ordinary conversion shows a missing path whole.
TEST_F(ComboBoxTest, FastSearchShowsTheLastPartWithoutAskingTheFileSystem) {
  TcxCustomShellComboBoxProperties* p = Combo->Properties();
  p->SetFastSearch(true);
  Variant shown;
  p->ConvertToDisplayValue(Variant(String("docs/inner")), shown, true);
  EXPECT_EQ(VarToStr(shown), "inner");
  p->ConvertToDisplayValue(Variant(String("no/such/place")), shown, true);
  EXPECT_EQ(VarToStr(shown), "place");
  p->ConvertToDisplayValue(Variant(String()), shown, true);
  // The conversion leaves an empty value empty in this mode; the root's name comes from
  // FastDisplayText.
  EXPECT_EQ(VarToStr(shown), "");
  EXPECT_EQ(p->FastDisplayText(Variant(String())), T.Root().substr(T.Root().rfind('/') + 1));
  SetFrom("docs");
  headless::RunUntilIdle();
  auto* vi = dynamic_cast<TcxShellComboBoxViewInfo*>(Combo->ViewInfo());
  // In this mode the box has no icon, not even for docs, which does exist.
  EXPECT_EQ(vi->IconIndex, -1);
}

TEST_F(ComboBoxTest, AFormWithAShellComboBoxSavesAndLoads) {
  // The name is needed twice: in the text's object line and for FindComponent in the copy.
  Combo->SetName("Folder");
  TcxCustomShellComboBoxProperties* p = Combo->Properties();
  // Relative storing is turned off and the search on, both away from what a new combo box has, so
  // the copy can have these settings only from the text.
  p->SetStoreRelativePath(false);
  p->SetShowFullPath(sfpAlways);
  p->SetIncrementalSearch(true);
  p->SetTreeViewOptions(TcxPopupShellTreeViewOptions{tvoShowButtons, tvoRightClickSelect});
  p->SetViewOptions(TcxShellComboBoxViewOptions{scvoShowFiles});
  SetFrom("docs/inner");
  const String text = ComponentToText(Form);
  EXPECT_NE(text.find("object Folder: TcxShellComboBox"), String::npos) << text;
  EXPECT_NE(text.find("Root.BrowseFolder = bfCustomPath"), String::npos) << text;
  TForm* copy = New<TForm>(Application, 0);
  // The copy is a bare form with no combo box of its own, so the reader has to create one from the
  // class name in the text.
  ReadComponentFromText(text, copy);
  auto* read = dynamic_cast<TcxShellComboBox*>(copy->FindComponent("Folder"));
  ASSERT_NE(read, nullptr);
  TcxCustomShellComboBoxProperties* q = read->Properties();
  EXPECT_EQ(q->Root()->BrowseFolder(), bfCustomPath);
  EXPECT_EQ(q->Root()->CustomPath(), T.Root());
  EXPECT_FALSE(q->StoreRelativePath());
  EXPECT_EQ(q->ShowFullPath(), sfpAlways);
  EXPECT_TRUE(q->IncrementalSearch());
  // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(q->TreeViewOptions(), (TcxPopupShellTreeViewOptions{tvoShowButtons, tvoRightClickSelect}));
  EXPECT_EQ(q->ViewOptions(), TcxShellComboBoxViewOptions{scvoShowFiles});
  // The value is saved too, and as a full path, because relative storing was off when it was set.
  EXPECT_EQ(VarToStr(read->EditValue()), T.Path("docs/inner"));
  copy->Free();
}

namespace {

// A binding whose field has no data (a dataset-bound editor on an empty dataset).
class TNoDataProvider : public TcxCustomEditDefaultValuesProvider {
  RTL_CLASS(TNoDataProvider, TcxCustomEditDefaultValuesProvider)
public:
  using TcxCustomEditDefaultValuesProvider::TcxCustomEditDefaultValuesProvider;
  // This answer is what the whole chain is for: the combo box names the binding class, the binding
  // names this provider, and the provider says there is no data.
  bool IsDataAvailable() override { return false; }
};
RTL_DEFINE_CLASS(TNoDataProvider)
class TNoDataBinding : public TcxEditDataBinding {
  RTL_CLASS(TNoDataBinding, TcxEditDataBinding)
public:
  using TcxEditDataBinding::TcxEditDataBinding;
  // The binding asks for its provider by class, so overriding the class is enough to swap the
  // provider.
  TClass GetDefaultValuesProviderClass() const override { return TNoDataProvider::StaticClass(); }
};
RTL_DEFINE_CLASS(TNoDataBinding)
class TUnboundShellCombo : public TcxShellComboBox {
  RTL_CLASS(TUnboundShellCombo, TcxShellComboBox)
public:
  using TcxShellComboBox::TcxShellComboBox;
  // The editor picks its binding by class in the same way, which leaves the rest of the shell
  // combo box as it is.
  TClass GetDataBindingClass() const override { return TNoDataBinding::StaticClass(); }
};
RTL_DEFINE_CLASS(TUnboundShellCombo)

}  // namespace

TEST_F(ComboBoxTest, AFieldWithoutDataShowsNoIconAndChangesNoValue) {
  auto* c = New<TUnboundShellCombo>(Form);
  c->SetParent(Form);
  c->SetBounds(10, 40, 260, 21);
  c->Properties()->Root()->SetBrowseFolder(bfCustomPath);
  c->Properties()->Root()->SetCustomPath(T.Root());
  headless::RunUntilIdle();
  // This guards the test itself: if the overridden classes were not used, the checks below would
  // run on an ordinary combo box.
  ASSERT_FALSE(c->DataBinding()->IsDataAvailable());
  auto* vi = dynamic_cast<TcxShellComboBoxViewInfo*>(c->ViewInfo());
  ASSERT_NE(vi, nullptr);
  EXPECT_EQ(vi->IconIndex, -1);
  // The variant starts with a text of its own, so a conversion that left it untouched would be
  // noticed.
  Variant value = Variant(String("before"));
  c->DisplayToEditValue(Variant(String("docs")), value);
  // Null, unassigned and empty text all pass as "no value"; "docs" and "before" do not.
  EXPECT_TRUE(VarIsNull(value) || VarIsEmpty(value) || VarToStr(value).empty());
}

namespace {

// The form a shell combo box is streamed with; its handlers write what they hear.
class TShellNamesForm : public TForm {
  RTL_CLASS(TShellNamesForm, TForm)
  RTL_PUBLISHED_DECL
public:
  using TForm::TForm;
  // Events are kept in the order they come, so a comparison of the whole vector also catches
  // repeated or swapped ones.
  std::vector<std::string> Heard;
  void StartDock(TObject*, TDragDockObject*&) { Heard.push_back("start dock"); }
  // The target is null when the drag ends over no docking place, and the two outcomes get
  // different words.
  void EndDock(TObject*, TObject* ATarget, int32_t, int32_t) {
    Heard.push_back(ATarget ? "end dock on a target" : "end dock");
  }
  void MouseEnter(TObject*, TControl*) { Heard.push_back("enter"); }
  void MouseLeave(TObject*, TControl*) { Heard.push_back("leave"); }
};
RTL_DEFINE_CLASS(TShellNamesForm)

}  // namespace

RTL_PUBLISHED(TShellNamesForm) {
  // The handlers are published under their names, because FindMethod and the form's text know a
  // handler only by its name.
  method("StartDock", &TShellNamesForm::StartDock);
  method("EndDock", &TShellNamesForm::EndDock);
  method("MouseEnter", &TShellNamesForm::MouseEnter);
  method("MouseLeave", &TShellNamesForm::MouseLeave);
}

// Docking, input-method and mouse enter/leave names go through a form and back; the read combo box passes
// its input-method settings to its inner edit, reports a docking drag by the mouse and hears the mouse
// come and go.
TEST_F(ComboBoxTest, DockingInputMethodAndMouseNamesGoThroughAForm) {
  // Registration lets the class be found by name; the matching call at the end of the test takes
  // it out again.
  RegisterClass(TShellNamesForm::StaticClass());
  auto* written = New<TShellNamesForm>(Application, 0);
  written->SetName("ShellNames");
  written->SetBounds(40, 40, 400, 300);
  auto* combo = New<TcxShellComboBox>(written);
  combo->SetName("Folder");
  combo->SetParent(written);
  combo->SetBounds(20, 20, 260, 21);
  combo->Properties()->Root()->SetBrowseFolder(bfCustomPath);
  combo->Properties()->Root()->SetCustomPath(T.Root());
  {
    TcxPidlHolder docs(T.Pidl("docs"));
    combo->SetValueFromPidl(docs.Get());
  }
  // Automatic mode with the docking kind lets a mouse press and a move start a docking drag with
  // no code in the form. The last part of the test relies on it.
  combo->SetDragMode(dmAutomatic);
  combo->SetDragKind(dkDock);
  combo->Properties()->SetImeMode(imOpen);
  combo->Properties()->SetImeName("Hangul");
  // One table serves for setting the events and for checking them after reading, so the two cannot
  // drift apart.
  const struct {
    const char* Event;
    const char* Method;
  } handlers[] = {{"OnStartDock", "StartDock"},
                  {"OnEndDock", "EndDock"},
                  {"OnMouseEnter", "MouseEnter"},
                  {"OnMouseLeave", "MouseLeave"}};
  for (const auto& h : handlers) SetMethodProp(combo, h.Event, FindMethod(written, h.Method));

  const String text = ComponentToText(written);
  for (const char* line : {"DragKind = dkDock", "ImeMode = imOpen", "ImeName = 'Hangul'",
                           "OnStartDock = StartDock", "OnEndDock = EndDock", "OnMouseEnter = MouseEnter",
                           "OnMouseLeave = MouseLeave"})
    EXPECT_NE(text.find(line), String::npos) << line << "\n" << text;
  auto* read = New<TShellNamesForm>(nullptr, 0);
  ReadComponentFromText(text, read);
  // Writing the read form again must give the same text, which covers properties not checked one
  // by one.
  EXPECT_EQ(ComponentToText(read), text);
  auto* copy = dynamic_cast<TcxShellComboBox*>(read->FindComponent("Folder"));
  ASSERT_NE(copy, nullptr);
  for (const char* name : {"DragKind", "ImeMode", "ImeName"})
    EXPECT_EQ(GetPropValue(copy, name), GetPropValue(combo, name)) << name;
  // The copy's events must be bound to the form that was read. Bound to the written one, they
  // would fill the wrong Heard.
  for (const auto& h : handlers) EXPECT_TRUE(GetMethodProp(copy, h.Event) == FindMethod(read, h.Method)) << h.Event;
  ASSERT_NE(copy->GetInnerTextEdit(), nullptr);
  // Setting the properties is not enough: the settings must also arrive at the inner edit that
  // takes the typing.
  EXPECT_EQ(copy->GetInnerTextEdit()->GetImeMode(), imOpen);
  EXPECT_EQ(copy->GetInnerTextEdit()->GetImeName(), "Hangul");

  read->Show();
  headless::RunUntilIdle();
  Application->ProcessMessages();
  // The mouse comes over the combo box and goes away; the program's idle step reports it.
  const POINT inside = copy->ClientToScreen(POINT{2, 2});
  // Clearing done keeps Idle from waiting for the next message, which would block the test.
  Application->OnIdle = [](TObject*, bool& done) { done = false; };
  headless::MouseMove(inside.x, inside.y);
  Application->ProcessMessages();
  headless::RunUntilIdle();
  // Enter and leave are found out in the idle step from the mouse position, so Idle is called
  // after each move.
  Application->Idle(MSG{});
  // The point lies 202 pixels below the box's top, well outside its height of 21.
  headless::MouseMove(inside.x, inside.y + 200);
  Application->ProcessMessages();
  headless::RunUntilIdle();
  Application->Idle(MSG{});
  // Application is shared with the other tests, so the handler does not stay behind.
  Application->OnIdle = nullptr;
  EXPECT_EQ(read->Heard, (std::vector<std::string>{"enter", "leave"}));

  // A press on the text and a move: a docking drag, reported without a target.
  read->Heard.clear();
  const POINT from = copy->ClientToScreen(POINT{10, 8});
  headless::MouseMove(from.x, from.y);
  headless::MouseDown();
  // The move comes after the press and covers 30 pixels each way, enough to turn the press into a
  // drag.
  headless::MouseMove(from.x + 30, from.y + 30);
  Application->ProcessMessages();
  headless::RunUntilIdle();
  headless::MouseUp();
  Application->ProcessMessages();
  headless::RunUntilIdle();
  EXPECT_EQ(read->Heard, (std::vector<std::string>{"start dock", "end dock"}));
  // The drag ended without a target, so the combo box stays where it was.
  EXPECT_EQ(copy->Left(), 20);

  // Both forms go before their class is unregistered.
  read->Free();
  written->Free();
  UnRegisterClass(TShellNamesForm::StaticClass());
}

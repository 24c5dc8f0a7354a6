// List views and tree views on a form read from text: items and nodes streamed in and out, selection by
// mouse and keys with the events in their order, owner-data lists, label editing, expanding with a veto,
// hit tests, and windows re-created without losing items, selection or expansion.

#include <map>

#include "FormsSupport.h"
#include "forms/ComCtrls.h"
#include "forms/StdCtrls.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Filer.h"
#include "rtl/Resources.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"

using namespace ft;

// Logs the events of its list view and tree view as short strings, which the tests compare in
// order. The three veto flags let a test refuse a change, an expansion or an edit while the
// attempt is still logged.
class TViewsForm : public TForm {
  RTL_CLASS(TViewsForm, TForm)
  RTL_PUBLISHED_DECL
public:
  using TForm::TForm;
  // These three are set by the form reader, which matches the published names to the objects in
  // the form text.
  TListView* lvFiles = nullptr;
  TTreeView* tvFolders = nullptr;
  TPanel* pnOther = nullptr;
  // Grows until a test takes the entries out with TakeEvents, so entries from set-up steps stay in
  // it unless they are taken first.
  std::vector<std::string> Events;
  // Shared by the list and the tree: while it is set, both refuse changes.
  bool VetoChanging = false;
  bool VetoExpanding = false;
  bool VetoEditing = false;

  // A null item or node is logged as "nil", so a handler called without one still leaves an entry.
  static std::string NameOf(TListItem* i) { return i ? i->Caption() : "nil"; }
  static std::string NameOf(TTreeNode* n) { return n ? n->Text() : "nil"; }
  void lvFilesChanging(TObject*, TListItem* item, TItemChange, bool& allow) {
    // Logged before the veto is applied, so a refused change shows up as "changing" with no
    // "change" after it.
    Events.push_back("changing " + NameOf(item));
    if (VetoChanging) allow = false;
  }
  void lvFilesChange(TObject*, TListItem* item, TItemChange) { Events.push_back("change " + NameOf(item)); }
  void lvFilesSelectItem(TObject*, TListItem* item, bool selected) {
    Events.push_back(std::string(selected ? "select " : "unselect ") + NameOf(item));
  }
  void lvFilesEditing(TObject*, TListItem* item, bool& allow) {
    Events.push_back("editing " + NameOf(item));
    if (VetoEditing) allow = false;
  }
  void lvFilesEdited(TObject*, TListItem* item, String& s) {
    // Logs the text as typed, then alters it through the reference. Typing "renamed" logs
    // "renamed", while the item ends up as "renamed.fbk".
    Events.push_back("edited " + NameOf(item) + " -> " + s);
    s += ".fbk";
  }
  void lvFilesColumnClick(TObject*, TListColumn* column) { Events.push_back("column " + column->Caption()); }
  void lvFilesDblClick(TObject*) { Events.push_back("dblclick"); }
  void tvFoldersChanging(TObject*, TTreeNode* node, bool& allow) {
    Events.push_back("changing " + NameOf(node));
    if (VetoChanging) allow = false;
  }
  void tvFoldersChange(TObject*, TTreeNode* node) { Events.push_back("change " + NameOf(node)); }
  void tvFoldersExpanding(TObject*, TTreeNode* node, bool& allow) {
    Events.push_back("expanding " + NameOf(node));
    if (VetoExpanding) allow = false;
  }
  void tvFoldersExpanded(TObject*, TTreeNode* node) { Events.push_back("expanded " + NameOf(node)); }
  // Collapsing cannot be refused through this form; the allow argument is left as it came.
  void tvFoldersCollapsing(TObject*, TTreeNode* node, bool&) { Events.push_back("collapsing " + NameOf(node)); }
  void tvFoldersCollapsed(TObject*, TTreeNode* node) { Events.push_back("collapsed " + NameOf(node)); }
  void tvFoldersEditing(TObject*, TTreeNode* node, bool& allow) {
    Events.push_back("editing " + NameOf(node));
    if (VetoEditing) allow = false;
  }
  // Unlike the list's handler this one leaves the text alone, so a node gets exactly what was
  // typed.
  void tvFoldersEdited(TObject*, TTreeNode* node, String& s) { Events.push_back("edited " + NameOf(node) + " -> " + s); }
  // The node's text is still read here, so the log can name the node that is going away.
  void tvFoldersDeletion(TObject*, TTreeNode* node) { Events.push_back("deletion " + NameOf(node)); }
};
RTL_DEFINE_CLASS(TViewsForm)

RTL_PUBLISHED(TViewsForm) {
  // The names in quotes are the ones the form text uses, both for the objects and after "OnChange
  // =" and the like. Renaming a member means changing the string here and the text below together.
  field("lvFiles", &TViewsForm::lvFiles);
  field("tvFolders", &TViewsForm::tvFolders);
  field("pnOther", &TViewsForm::pnOther);
  method("lvFilesChanging", &TViewsForm::lvFilesChanging);
  method("lvFilesChange", &TViewsForm::lvFilesChange);
  method("lvFilesSelectItem", &TViewsForm::lvFilesSelectItem);
  method("lvFilesEditing", &TViewsForm::lvFilesEditing);
  method("lvFilesEdited", &TViewsForm::lvFilesEdited);
  method("lvFilesColumnClick", &TViewsForm::lvFilesColumnClick);
  method("lvFilesDblClick", &TViewsForm::lvFilesDblClick);
  method("tvFoldersChanging", &TViewsForm::tvFoldersChanging);
  method("tvFoldersChange", &TViewsForm::tvFoldersChange);
  method("tvFoldersExpanding", &TViewsForm::tvFoldersExpanding);
  method("tvFoldersExpanded", &TViewsForm::tvFoldersExpanded);
  method("tvFoldersCollapsing", &TViewsForm::tvFoldersCollapsing);
  method("tvFoldersCollapsed", &TViewsForm::tvFoldersCollapsed);
  method("tvFoldersEditing", &TViewsForm::tvFoldersEditing);
  method("tvFoldersEdited", &TViewsForm::tvFoldersEdited);
  method("tvFoldersDeletion", &TViewsForm::tvFoldersDeletion);
}

namespace {

// Form text without the TabOrder line (a control alone on no parent has none).
String WithoutTabOrder(String s) {
  // Cuts from the two leading spaces up to and including the line break. A line "  TabOrder = 0"
  // goes as 15 characters, and the lines around it close up. Text without such a line comes back
  // unchanged.
  size_t at = s.find("  TabOrder = ");
  if (at != String::npos) s.erase(at, s.find('\n', at) + 1 - at);
  return s;
}

// An item row holds the caption, the image index, a number left at -1 here, the overlay index, the
// count of subitems and then the subitems: 'beta.fbk' has 2, '20' and 'x'. A node row starts with
// its level and text, and the levels 0, 1, 2, 1, 0 alone make the nesting. The second number after
// a node's text is its selected index. The tests rely on these captions, counts and column widths.
const char* kViewsForm = R"(object ViewsForm: TViewsForm
  Left = 40
  Top = 40
  Caption = 'Views'
  ClientWidth = 560
  ClientHeight = 420
  object lvFiles: TListView
    Left = 8
    Top = 8
    Width = 320
    Height = 160
    ViewStyle = vsReport
    Columns = <
      item
        Caption = 'Name'
        Width = 140
      end
      item
        Alignment = taRightJustify
        Caption = 'Size'
        Width = 80
      end>
    Items.ItemList = (
      'alpha.fbk' 0 -1 -1 1 '10'
      'beta.fbk' 1 -1 -1 2 '20' 'x'
      'gamma.fbk' 2 -1 0 1 '30')
    OnChange = lvFilesChange
    OnChanging = lvFilesChanging
    OnColumnClick = lvFilesColumnClick
    OnDblClick = lvFilesDblClick
    OnEdited = lvFilesEdited
    OnEditing = lvFilesEditing
    OnSelectItem = lvFilesSelectItem
  end
  object tvFolders: TTreeView
    Left = 8
    Top = 180
    Width = 240
    Height = 220
    Items.NodeList = (
      0 'Root' 0 1 -1 -1
      1 'Child A' 2 3 -1 -1
      2 'Leaf' 4 4 -1 -1
      1 'Child B' 0 0 -1 -1
      0 'Second' 0 0 -1 -1)
    OnChange = tvFoldersChange
    OnChanging = tvFoldersChanging
    OnCollapsed = tvFoldersCollapsed
    OnCollapsing = tvFoldersCollapsing
    OnDeletion = tvFoldersDeletion
    OnEdited = tvFoldersEdited
    OnEditing = tvFoldersEditing
    OnExpanded = tvFoldersExpanded
    OnExpanding = tvFoldersExpanding
  end
  object pnOther: TPanel
    Left = 340
    Top = 8
    Width = 210
    Height = 300
  end
end
)";

// The middle in whole pixels, rounded down for positive values: edges 10 and 21 give 15.
POINT Mid(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Each test starts with a freshly read form that is already on screen, and reaches its rows and
// nodes through the short helpers below.
class ComCtrlsTest : public FormsTest {
protected:
  void SetUp() override {
    FormsTest::SetUp();
    // The class and its form text are registered before the form is created, because creating it
    // reads the text. Show and Pump then give the views their windows and let them paint, which
    // the mouse and pixel checks need.
    RegisterClass(TViewsForm::StaticClass());
    RegisterFormResource("TViewsForm", kViewsForm);
    Form = New<TViewsForm>(Application);
    Form->Show();
    Pump();
  }
  void TearDown() override {
    // The form goes first, while its resource and the base fixture's surroundings are still there.
    Form->Free();
    UnregisterFormResource("TViewsForm");
    FormsTest::TearDown();
  }
  // A click at a point of a control's client area.
  static void ClickAt(TWinControl* c, POINT p, int button = VK_LBUTTON) {
    ::ClientToScreen(c->Handle(), &p);
    // The click is given in screen coordinates, hence the conversion above. The messages it causes
    // are handled before the helper returns, so the caller can check the result at once.
    headless::Click(p.x, p.y, button);
    Pump();
  }
  static void Key(int vk) {
    headless::KeyPress(vk);
    Pump();
  }
  // Swapping empties the form's log, so each call returns what was logged since the last one.
  // Calls whose result is dropped serve to clear the log before the step under test.
  std::vector<std::string> TakeEvents() {
    std::vector<std::string> e;
    e.swap(Form->Events);
    return e;
  }
  // Looks the item up anew at each call, so after an insert, delete or sort the same number may
  // mean another item.
  TListItem* Item(int i) { return Form->lvFiles->Items()->Item(i); }
  TTreeNode* Node(int i) { return Form->tvFolders->Items()->Item(i); }
  // The x of the expand button of a node: the first point of its row that hits the button.
  int ButtonX(TTreeNode* n) {
    // Searches the node's row from the left edge up to its label. The answer lies 2 pixels inside
    // the button: a first hit at 5 gives 7. A node without a button gives -1.
    RECT r = n->DisplayRect(true);
    for (int x = 0; x < r.left; ++x)
      if (Form->tvFolders->GetHitTestInfoAt(x, Mid(r).y).Contains(htOnButton)) return x + 2;
    return -1;
  }
  TViewsForm* Form = nullptr;
};

}  // namespace

TEST_F(ComCtrlsTest, ReadsItemsColumnsAndNodesFromText) {
  TListView* lv = Form->lvFiles;
  ASSERT_EQ(lv->Columns()->Count(), 2);
  EXPECT_EQ(lv->Column(1)->Caption(), "Size");
  EXPECT_EQ(lv->Column(1)->Alignment(), taRightJustify);
  EXPECT_EQ(lv->Column(0)->Width(), 140);
  ASSERT_EQ(lv->Items()->Count(), 3);
  EXPECT_EQ(Item(1)->Caption(), "beta.fbk");
  EXPECT_EQ(Item(1)->ImageIndex(), 1);
  ASSERT_EQ(Item(1)->SubItems()->Count(), 2);
  EXPECT_EQ(Item(1)->SubItems()->Strings(1), "x");
  EXPECT_EQ(Item(2)->OverlayIndex(), 0);
  // The window holds the same rows and shows the texts the items hold.
  EXPECT_EQ(::SendMessage(lv->Handle(), LVM_GETITEMCOUNT, 0, 0), 3);
  char buf[32] = {};
  // Subitem 0 is the caption, so 1 asks for the first text in SubItems. The row is the message's
  // wParam, 2, which makes the expected text gamma's "30".
  LVITEM it{};
  it.iSubItem = 1;
  it.pszText = buf;
  it.cchTextMax = sizeof(buf);
  ::SendMessage(lv->Handle(), LVM_GETITEMTEXT, 2, reinterpret_cast<LPARAM>(&it));
  EXPECT_STREQ(buf, "30");

  TTreeView* tv = Form->tvFolders;
  ASSERT_EQ(tv->Items()->Count(), 5);
  TTreeNode* root = tv->Items()->GetFirstNode();
  EXPECT_EQ(root->Text(), "Root");
  // Counts direct children only: Child A and Child B, not the Leaf below Child A.
  EXPECT_EQ(root->Count(), 2);
  EXPECT_TRUE(root->HasChildren());
  EXPECT_EQ(root->SelectedIndex(), 1);
  TTreeNode* leaf = root->getFirstChild()->getFirstChild();
  EXPECT_EQ(leaf->Text(), "Leaf");
  EXPECT_EQ(leaf->Level(), 2);
  // Absolute indexes run through the tree depth first: Root 0, Child A 1, Leaf 2, Child B 3,
  // Second 4. GetNext follows the same order, so after Leaf it climbs to Child B.
  EXPECT_EQ(leaf->AbsoluteIndex(), 2);
  EXPECT_EQ(leaf->GetNext()->Text(), "Child B");
  EXPECT_EQ(root->getNextSibling()->Text(), "Second");
  // Nodes hidden under a collapsed parent count as well.
  EXPECT_EQ(::SendMessage(tv->Handle(), TVM_GETCOUNT, 0, 0), 5);
  EXPECT_TRUE(Form->Events.empty());  // streaming in is nobody's change
}

TEST_F(ComCtrlsTest, ItemsAndNodesWriteBackToTheSameText) {
  String list = ComponentToText(Form->lvFiles);
  EXPECT_NE(list.find("Items.ItemList = ("), String::npos) << list;
  // The copy has neither owner nor parent, so the items must be read and written without a form
  // around them. That is also why its text has no TabOrder line and the original's must lose it
  // before the comparison.
  auto* copy = New<TListView>(nullptr);
  ReadComponentFromText(list, copy);
  ASSERT_EQ(copy->Items()->Count(), 3);
  EXPECT_EQ(copy->Items()->Item(1)->SubItems()->Text(), Item(1)->SubItems()->Text());
  EXPECT_EQ(copy->Columns()->Count(), 2);
  EXPECT_EQ(ComponentToText(copy), WithoutTabOrder(list));
  copy->Free();

  String tree = ComponentToText(Form->tvFolders);
  auto* tcopy = New<TTreeView>(nullptr);
  ReadComponentFromText(tree, tcopy);
  EXPECT_EQ(tcopy->Items()->Count(), 5);
  // Node 2 is Leaf; its level shows that the nesting came back and not just the number of nodes.
  EXPECT_EQ(tcopy->Items()->Item(2)->Level(), 2);
  EXPECT_EQ(ComponentToText(tcopy), WithoutTabOrder(tree));
  tcopy->Free();
}

TEST_F(ComCtrlsTest, AddingAndDeletingItemsKeepsIndexesAndWindowInStep) {
  TListView* lv = Form->lvFiles;
  std::vector<std::string> deleted;
  // The handler refers to a local of this test, while the form is freed only in TearDown. Clear at
  // the end of the test leaves no item that could still call it.
  lv->OnDeletion = [&](TObject*, TListItem* i) { deleted.push_back(i->Caption()); };
  // Takes position 1 and pushes beta from 1 to 2. After Delete(0) everything moves up by one,
  // which leaves inserted, beta, gamma.
  TListItem* added = lv->Items()->Insert(1);
  added->SetCaption("inserted");
  added->SubItems()->Add("5");
  EXPECT_EQ(added->Index(), 1);
  EXPECT_EQ(Item(2)->Caption(), "beta.fbk");
  EXPECT_EQ(Item(2)->Index(), 2);
  lv->Items()->Delete(0);
  EXPECT_EQ(deleted, std::vector<std::string>{"alpha.fbk"});
  EXPECT_EQ(added->Index(), 0);
  EXPECT_EQ(::SendMessage(lv->Handle(), LVM_GETITEMCOUNT, 0, 0), 3);
  // The window's rows carry the items in the same order.
  for (int i = 0; i < 3; ++i) {
    LVITEM it{};
    // The row's lParam holds the pointer to its TListItem, so comparing it with the model proves
    // the order and not merely the count.
    it.mask = LVIF_PARAM;
    it.iItem = i;
    ::SendMessage(lv->Handle(), LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it));
    EXPECT_EQ(reinterpret_cast<TListItem*>(it.lParam), Item(i));
  }
  // Painting asks the items for their texts: the new row's label is drawn.
  Pump();
  RECT r = added->DisplayRect(drLabel);
  std::map<uint32_t, int> colors;
  for (int x = r.left; x < r.right; ++x)
    for (int y = r.top; y < r.bottom; ++y) ++colors[headless::Pixel(lv->Handle(), x, y)];
  // One colour would mean bare background; a second one means that text was drawn.
  EXPECT_GT(colors.size(), 1u) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  // Freeing an item deletes it from the list.
  Item(1)->Free();
  // Free on the item takes the same way as Delete: the event fires, the later items move up and
  // the window loses the row.
  EXPECT_EQ(deleted.back(), "beta.fbk");
  EXPECT_EQ(Item(1)->Caption(), "gamma.fbk");
  EXPECT_EQ(Item(1)->Index(), 1);
  EXPECT_EQ(::SendMessage(lv->Handle(), LVM_GETITEMCOUNT, 0, 0), 2);
  lv->Items()->Clear();
  // Alpha and beta were logged before; Clear adds inserted and gamma, one event for each.
  EXPECT_EQ(deleted.size(), 4u);
  EXPECT_EQ(::SendMessage(lv->Handle(), LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(ComCtrlsTest, SortedListKeepsOrderInModelAndWindow) {
  TListView* lv = Form->lvFiles;
  // From here on the list sorts itself: an item added at the end moves to its place once it has
  // its caption.
  lv->SetSortType(stText);
  lv->Items()->Add()->SetCaption("Aardvark");
  lv->Items()->Add()->SetCaption("delta");
  std::vector<std::string> captions;
  for (int i = 0; i < lv->Items()->Count(); ++i) captions.push_back(Item(i)->Caption());
  EXPECT_EQ(captions, (std::vector<std::string>{"Aardvark", "alpha.fbk", "beta.fbk", "delta", "gamma.fbk"}));
  // A handler decides the order: longest caption first.
  lv->OnCompare = [](TObject*, TListItem* a, TListItem* b, int32_t, int32_t& r) {
    // A negative result puts a first. For "alpha.fbk" (9) against "delta" (5) it is 5 - 9 = -4, so
    // the longer caption leads.
    r = static_cast<int32_t>(b->Caption().size()) - static_cast<int32_t>(a->Caption().size());
  };
  lv->AlphaSort();
  // The lengths are 9, 9, 8, 8 and 5. Alpha and gamma tie at 9 and stay in their earlier order,
  // followed by Aardvark, beta and delta.
  EXPECT_EQ(Item(0)->Caption(), "alpha.fbk");  // equal keys keep their order
  EXPECT_EQ(Item(1)->Caption(), "gamma.fbk");
  EXPECT_EQ(Item(4)->Caption(), "delta");
  for (int i = 0; i < lv->Items()->Count(); ++i) {
    LVITEM it{};
    it.mask = LVIF_PARAM;
    it.iItem = i;
    ::SendMessage(lv->Handle(), LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it));
    EXPECT_EQ(reinterpret_cast<TListItem*>(it.lParam), Item(i)) << i;
  }
}

TEST_F(ComCtrlsTest, MouseAndKeysSelectWithEventsInOrder) {
  TListView* lv = Form->lvFiles;
  ClickAt(lv, Mid(Item(0)->DisplayRect(drLabel)));
  EXPECT_EQ(lv->Selected(), Item(0));
  EXPECT_EQ(lv->ItemFocused(), Item(0));
  EXPECT_TRUE(lv->Focused());
  std::vector<std::string> first = TakeEvents();
  // A lower bound, because the first click may also report changes other than the selection. The
  // first three entries are fixed.
  ASSERT_GE(first.size(), 3u);
  EXPECT_EQ(first[0], "changing alpha.fbk");
  EXPECT_EQ(first[1], "change alpha.fbk");
  EXPECT_EQ(first[2], "select alpha.fbk");

  // Down: the old item is given up before the new one is taken.
  Key(VK_DOWN);
  EXPECT_EQ(lv->Selected(), Item(1));
  std::vector<std::string> e = TakeEvents();
  // Gives the position of an entry, or the size of the log if it is missing. The two assertions
  // below therefore check presence before positions are compared.
  auto at = [&](const std::string& s) { return std::find(e.begin(), e.end(), s) - e.begin(); };
  ASSERT_LT(at("unselect alpha.fbk"), static_cast<long>(e.size()));
  ASSERT_LT(at("select beta.fbk"), static_cast<long>(e.size()));
  EXPECT_LT(at("unselect alpha.fbk"), at("select beta.fbk"));
  // The permission is asked before the new item is taken, which is what gives a veto its effect.
  EXPECT_LT(at("changing beta.fbk"), at("select beta.fbk"));
  EXPECT_EQ(lv->SelCount(), 1);

  // A refused change keeps the selection where it is.
  Form->VetoChanging = true;
  ClickAt(lv, Mid(Item(2)->DisplayRect(drLabel)));
  Form->VetoChanging = false;
  EXPECT_EQ(lv->Selected(), Item(1));
  EXPECT_FALSE(Item(2)->Selected());

  // Programmatic selection in a single-selection list drops the old one, with the same events.
  TakeEvents();
  // Clears the way for one selected item only: the list drops Item(1) by itself, and both events
  // are expected although no user acted.
  lv->SetSelected(Item(2));
  EXPECT_FALSE(Item(1)->Selected());
  EXPECT_TRUE(Item(2)->Selected());
  e = TakeEvents();
  EXPECT_NE(std::find(e.begin(), e.end(), "unselect beta.fbk"), e.end());
  EXPECT_NE(std::find(e.begin(), e.end(), "select gamma.fbk"), e.end());

  // Double click and column click reach their events.
  ClickAt(lv, Mid(Item(0)->DisplayRect(drLabel)));
  // The clock is not moved between the two clicks, so they count as a double click.
  ClickAt(lv, Mid(Item(0)->DisplayRect(drLabel)));
  e = TakeEvents();
  EXPECT_NE(std::find(e.begin(), e.end(), "dblclick"), e.end());
  HWND header = reinterpret_cast<HWND>(::SendMessage(lv->Handle(), LVM_GETHEADER, 0, 0));
  // The header is a window with its own coordinates. The first column is 140 wide and the second
  // 80, so x = 160 falls into "Size", which covers 140 to 220.
  POINT p{160, 5};
  ::ClientToScreen(header, &p);
  headless::Click(p.x, p.y);
  Pump();
  e = TakeEvents();
  EXPECT_EQ(e, std::vector<std::string>{"column Size"});
}

TEST_F(ComCtrlsTest, MultiSelectTakesControlAndShiftClicks) {
  TListView* lv = Form->lvFiles;
  // Without multiple selection the second click would drop the first item, as the test before this
  // one shows.
  lv->SetMultiSelect(true);
  ClickAt(lv, Mid(Item(0)->DisplayRect(drLabel)));
  headless::KeyDown(VK_CONTROL);
  ClickAt(lv, Mid(Item(2)->DisplayRect(drLabel)));
  headless::KeyUp(VK_CONTROL);
  EXPECT_EQ(lv->SelCount(), 2);
  EXPECT_FALSE(Item(1)->Selected());
  // The search starts after Item(0), passes over the unselected Item(1) and stops at Item(2).
  EXPECT_EQ(lv->GetNextItem(Item(0), sdAll, TItemStates{isSelected}), Item(2));
  headless::KeyDown(VK_SHIFT);
  Key(VK_UP);
  headless::KeyUp(VK_SHIFT);
  // The control click left the focus on Item(2), so Up moves it to Item(1).
  EXPECT_EQ(lv->ItemFocused(), Item(1));
}

TEST_F(ComCtrlsTest, OwnerDataListAsksOnlyForWhatItShows) {
  TListView* lv = Form->lvFiles;
  lv->SetOwnerData(true);
  std::map<int, int> asked;
  // Fills an item on request from its index alone; the list stores no rows. Row 7 gets the caption
  // "row 7", the subitem "70" and the image 7 % 2 = 1.
  lv->OnData = [&](TObject*, TListItem* item) {
    ++asked[item->Index()];
    item->SetCaption("row " + IntToStr(item->Index()));
    item->SubItems()->Add(IntToStr(item->Index() * 10));
    item->SetImageIndex(item->Index() % 2);
  };
  lv->OnDataFind = [](TObject*, TItemFind find, const String& s, POINT, void*, int32_t start, TSearchDirection, bool,
                      int32_t& index) {
    // "row 777" yields 777 from the text after its first 4 characters. For other texts the index
    // stays as it came, and FindCaption then returns null.
    if (find == ifExactString && s.rfind("row ", 0) == 0) index = StrToInt(s.substr(4));
    (void)start;
  };
  lv->Items()->SetCount(100000);
  EXPECT_EQ(lv->Items()->Count(), 100000);
  EXPECT_EQ(::SendMessage(lv->Handle(), LVM_GETITEMCOUNT, 0, 0), 100000);
  Pump();
  // Only the rows on show were asked for.
  EXPECT_FALSE(asked.empty());
  // The map is ordered, so its last key is the highest row asked for. The list is 160 pixels high
  // and shows fewer than 20 rows, far from the 100000 it claims to have.
  EXPECT_LT(asked.rbegin()->first, 20);
  // A row far out of view is asked for when it is needed, through the same handler.
  EXPECT_EQ(lv->Items()->Item(54321)->Caption(), "row 54321");
  EXPECT_EQ(lv->Items()->Item(7)->SubItems()->Strings(0), "70");
  // A click selects a virtual row; its item comes from OnData too.
  ClickAt(lv, Mid(lv->Items()->Item(3)->DisplayRect(drLabel)));
  ASSERT_NE(lv->Selected(), nullptr);
  // The selection is checked by row number, and the caption is again the one the handler makes.
  EXPECT_EQ(lv->Selected()->Index(), 3);
  EXPECT_EQ(lv->Selected()->Caption(), "row 3");
  std::vector<std::string> e = TakeEvents();
  EXPECT_NE(std::find(e.begin(), e.end(), "select row 3"), e.end());
  TListItem* found = lv->FindCaption(0, "row 777", false, true, false);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->Index(), 777);
  EXPECT_EQ(lv->FindCaption(0, "nothing", false, true, false), nullptr);
  // The selection of a virtual row survives a new window.
  lv->SetHideSelection(false);
  ASSERT_NE(lv->Selected(), nullptr);
  EXPECT_EQ(lv->Selected()->Index(), 3);
}

TEST_F(ComCtrlsTest, ListLabelEditingByF2CommitsAndCancels) {
  TListView* lv = Form->lvFiles;
  // F2 edits the focused row, so the click comes first; its own events are then dropped.
  ClickAt(lv, Mid(Item(1)->DisplayRect(drLabel)));
  TakeEvents();
  Key(VK_F2);
  ASSERT_TRUE(lv->IsEditing());
  HWND edit = reinterpret_cast<HWND>(::SendMessage(lv->Handle(), LVM_GETEDITCONTROL, 0, 0));
  // The editor is a window of its own and takes the keyboard, so the typed text goes to it and not
  // to the list.
  EXPECT_EQ(::GetFocus(), edit);
  headless::TypeText("renamed");
  Pump();
  Key(VK_RETURN);
  EXPECT_FALSE(lv->IsEditing());
  EXPECT_EQ(Item(1)->Caption(), "renamed.fbk");  // the handler's change to the text holds
  // The log still names the old caption: the item gets its new one only after OnEdited has
  // returned.
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"editing beta.fbk", "edited beta.fbk -> renamed"}));
  EXPECT_EQ(::GetFocus(), lv->Handle());

  // Escape cancels: no OnEdited, the caption stays, the form does not take the key.
  Key(VK_F2);
  ASSERT_TRUE(lv->IsEditing());
  headless::TypeText("zzz");
  Key(VK_ESCAPE);
  EXPECT_FALSE(lv->IsEditing());
  EXPECT_EQ(Item(1)->Caption(), "renamed.fbk");
  EXPECT_EQ(TakeEvents(), std::vector<std::string>{"editing renamed.fbk"});
  // Escape closed the editor only; the form is still on show.
  EXPECT_TRUE(Form->Visible());

  // A refusal in OnEditing, and a read-only list, open no editor.
  Form->VetoEditing = true;
  Key(VK_F2);
  EXPECT_FALSE(lv->IsEditing());
  Form->VetoEditing = false;
  lv->SetReadOnly(true);
  // Starting the edit from code is refused in the same way, and the call reports it.
  EXPECT_FALSE(Item(1)->EditCaption());
  EXPECT_FALSE(lv->IsEditing());
}

TEST_F(ComCtrlsTest, ListHitTests) {
  TListView* lv = Form->lvFiles;
  RECT label = Item(2)->DisplayRect(drLabel);
  EXPECT_EQ(lv->GetItemAt(Mid(label).x, Mid(label).y), Item(2));
  THitTests onLabel = lv->GetHitTestInfoAt(Mid(label).x, Mid(label).y);
  EXPECT_TRUE(onLabel.Contains(htOnItem));
  EXPECT_TRUE(onLabel.Contains(htOnLabel));
  // Three row heights below the last row: with a label from 53 to 70 that is 70 + 51 = 121, still
  // inside the list but on no item. The y of 10000 lies outside the list and so answers htBelow
  // instead.
  int below = label.bottom + 3 * (label.bottom - label.top);
  EXPECT_EQ(lv->GetItemAt(Mid(label).x, below), nullptr);
  EXPECT_TRUE(lv->GetHitTestInfoAt(Mid(label).x, below).Contains(htNowhere));
  EXPECT_TRUE(lv->GetHitTestInfoAt(Mid(label).x, 10000).Contains(htBelow));
  EXPECT_TRUE(lv->GetHitTestInfoAt(-5, Mid(label).y).Contains(htToLeft));
}

TEST_F(ComCtrlsTest, NewListWindowKeepsItemsAndSelection) {
  TListView* lv = Form->lvFiles;
  lv->SetMultiSelect(true);
  Item(0)->SetSelected(true);
  Item(2)->SetSelected(true);
  Item(2)->SetFocused(true);
  // Noted after SetMultiSelect, so that the comparison concerns only the new window caused by
  // SetHideSelection.
  HWND before = lv->Handle();
  TakeEvents();
  lv->SetHideSelection(false);  // takes a new window
  EXPECT_NE(lv->Handle(), before);
  EXPECT_EQ(::SendMessage(lv->Handle(), LVM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_TRUE(Item(0)->Selected());
  EXPECT_FALSE(Item(1)->Selected());
  EXPECT_TRUE(Item(2)->Selected());
  // The focus is kept apart from the selection: two rows are selected, one of them has the focus.
  EXPECT_EQ(lv->ItemFocused(), Item(2));
  EXPECT_EQ(lv->Column(0)->Width(), 140);
  EXPECT_TRUE(TakeEvents().empty());  // the refill is no user's change
  // A new parent is a new window too.
  lv->SetParent(Form->pnOther);
  Pump();
  EXPECT_EQ(lv->SelCount(), 2);
  EXPECT_EQ(Item(1)->Caption(), "beta.fbk");
}

TEST_F(ComCtrlsTest, TreeExpandsByButtonAndKeysWithVeto) {
  TTreeView* tv = Form->tvFolders;
  TTreeNode* root = tv->Items()->GetFirstNode();
  EXPECT_FALSE(root->Expanded());
  // Stays valid for both clicks, since opening or refusing to open the root does not move its
  // button.
  int bx = ButtonX(root);
  ASSERT_GE(bx, 0);
  // A refused expansion leaves the node closed.
  Form->VetoExpanding = true;
  ClickAt(tv, POINT{bx, Mid(root->DisplayRect(true)).y});
  EXPECT_FALSE(root->Expanded());
  // The question without an "expanded" entry is the trace of a refusal; the accepted click below
  // leaves both.
  EXPECT_EQ(TakeEvents(), std::vector<std::string>{"expanding Root"});
  Form->VetoExpanding = false;
  ClickAt(tv, POINT{bx, Mid(root->DisplayRect(true)).y});
  EXPECT_TRUE(root->Expanded());
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"expanding Root", "expanded Root"}));
  EXPECT_TRUE(root->getFirstChild()->IsVisible());

  // Keys: select Child A, Right expands it, Left collapses, Left again goes to the parent.
  ClickAt(tv, Mid(root->getFirstChild()->DisplayRect(true)));
  TTreeNode* childA = root->getFirstChild();
  EXPECT_EQ(tv->Selected(), childA);
  TakeEvents();
  Key(VK_RIGHT);
  EXPECT_TRUE(childA->Expanded());
  Key(VK_LEFT);
  EXPECT_FALSE(childA->Expanded());
  // The second Left finds Child A already closed, so it selects the parent instead. That is why
  // the log ends with a change to Root.
  Key(VK_LEFT);
  EXPECT_EQ(tv->Selected(), root);
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"expanding Child A", "expanded Child A", "collapsing Child A",
                                                    "collapsed Child A", "changing Root", "change Root"}));
  // Code asks the same events: a refusal holds for code too.
  Form->VetoExpanding = true;
  childA->Expand(false);
  EXPECT_FALSE(childA->Expanded());
  Form->VetoExpanding = false;
  childA->SetExpanded(true);
  EXPECT_TRUE(childA->Expanded());
  // The first entry belongs to the refused Expand, the other two to SetExpanded.
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"expanding Child A", "expanding Child A", "expanded Child A"}));
}

TEST_F(ComCtrlsTest, TreeLoadsChildrenWhenFirstExpanded) {
  TTreeView* tv = Form->tvFolders;
  TTreeNode* second = tv->Items()->GetFirstNode()->getNextSibling();
  // Gives the node a button and lets it be opened although it has no children yet.
  second->SetHasChildren(true);
  tv->OnExpanding = [&](TObject*, TTreeNode* n, bool&) {
    // Children are added only while there are none, so opening the node again would not double
    // them.
    if (n->Count() == 0) {
      tv->Items()->AddChild(n, "lazy 1");
      tv->Items()->AddChild(n, "lazy 2");
    }
  };
  tv->SetSelected(second);
  tv->SetFocus();
  // The plus key opens the selected node. The handler runs before the node is opened, so the new
  // children are there in time.
  Key(VK_ADD);
  EXPECT_TRUE(second->Expanded());
  ASSERT_EQ(second->Count(), 2);
  EXPECT_EQ(second->getFirstChild()->GetNextVisible()->Text(), "lazy 2");
  // Deleting the last child takes the button away.
  second->DeleteChildren();
  EXPECT_FALSE(second->HasChildren());
  EXPECT_FALSE(second->Expanded());
}

TEST_F(ComCtrlsTest, TreeSelectionFollowsMouseAndDeletion) {
  TTreeView* tv = Form->tvFolders;
  TTreeNode* root = tv->Items()->GetFirstNode();
  root->Expand(false);
  // Child B, the last child of Root, so once it is gone the nearest neighbour is Child A before
  // it.
  TTreeNode* childB = root->Item(1);
  ClickAt(tv, Mid(childB->DisplayRect(true)));
  EXPECT_EQ(tv->Selected(), childB);
  TakeEvents();
  // Deleting the selected node moves the selection to a neighbour, with the change events.
  childB->Delete();
  EXPECT_EQ(tv->Selected(), root->Item(0));
  std::vector<std::string> e = TakeEvents();
  EXPECT_NE(std::find(e.begin(), e.end(), "change Child A"), e.end());
  EXPECT_NE(std::find(e.begin(), e.end(), "deletion Child B"), e.end());
  EXPECT_EQ(tv->Items()->Count(), 4);
  // Collapsing a parent of the selection selects the parent.
  root->Item(0)->Expand(false);
  ClickAt(tv, Mid(root->Item(0)->Item(0)->DisplayRect(true)));
  EXPECT_EQ(tv->Selected()->Text(), "Leaf");
  TakeEvents();
  // The selected Leaf would be hidden two levels down; the selection rises to the node being
  // closed, not merely to Leaf's own parent.
  root->Collapse(false);
  EXPECT_EQ(tv->Selected(), root);
  e = TakeEvents();
  EXPECT_NE(std::find(e.begin(), e.end(), "change Root"), e.end());
  // A right click selects only with RightClickSelect.
  TTreeNode* second = root->getNextSibling();
  ClickAt(tv, Mid(second->DisplayRect(true)), VK_RBUTTON);
  EXPECT_EQ(tv->Selected(), root);
  tv->SetRightClickSelect(true);
  ClickAt(tv, Mid(second->DisplayRect(true)), VK_RBUTTON);
  EXPECT_EQ(tv->Selected(), second);
}

TEST_F(ComCtrlsTest, TreeLabelEditingByF2) {
  TTreeView* tv = Form->tvFolders;
  TTreeNode* second = tv->Items()->GetFirstNode()->getNextSibling();
  ClickAt(tv, Mid(second->DisplayRect(true)));
  TakeEvents();
  Key(VK_F2);
  ASSERT_TRUE(tv->IsEditing());
  headless::TypeText("Third");
  Pump();
  Key(VK_RETURN);
  EXPECT_FALSE(tv->IsEditing());
  EXPECT_EQ(second->Text(), "Third");
  // As with the list, the old text is still in place when the edited event runs. Here the handler
  // adds nothing, so the node is called exactly "Third".
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"editing Second", "edited Second -> Third"}));
  Key(VK_F2);
  headless::TypeText("Fourth");
  Key(VK_ESCAPE);
  EXPECT_EQ(second->Text(), "Third");
  EXPECT_EQ(TakeEvents(), std::vector<std::string>{"editing Third"});
  Form->VetoEditing = true;
  EXPECT_FALSE(second->EditText());
}

TEST_F(ComCtrlsTest, TreeHitTests) {
  TTreeView* tv = Form->tvFolders;
  TTreeNode* root = tv->Items()->GetFirstNode();
  RECT label = root->DisplayRect(true);
  EXPECT_EQ(tv->GetNodeAt(Mid(label).x, Mid(label).y), root);
  THitTests onLabel = tv->GetHitTestInfoAt(Mid(label).x, Mid(label).y);
  EXPECT_TRUE(onLabel.Contains(htOnItem));
  EXPECT_TRUE(onLabel.Contains(htOnLabel));
  // Ten pixels past the label but still in the node's row: a place of its own, neither label nor
  // nowhere.
  EXPECT_TRUE(tv->GetHitTestInfoAt(label.right + 10, Mid(label).y).Contains(htOnRight));
  EXPECT_TRUE(tv->GetHitTestInfoAt(ButtonX(root), Mid(label).y).Contains(htOnButton));
  // The second root has no children: no button, only indent.
  TTreeNode* second = root->getNextSibling();
  RECT r2 = second->DisplayRect(true);
  EXPECT_TRUE(tv->GetHitTestInfoAt(2, Mid(r2).y).Contains(htOnIndent));
  // Five row heights below the last node, where the tree has no rows.
  EXPECT_EQ(tv->GetNodeAt(Mid(r2).x, r2.bottom + 5 * (r2.bottom - r2.top)), nullptr);
  EXPECT_TRUE(tv->GetHitTestInfoAt(Mid(r2).x, r2.bottom + 5 * (r2.bottom - r2.top)).Contains(htNowhere));
  EXPECT_TRUE(tv->GetHitTestInfoAt(Mid(r2).x, -3).Contains(htAbove));
  // State images take room before the label and answer as the state icon.
  auto* states = New<TImageList>(Form);
  tv->SetStateImages(states);
  // Index 0 counts as an image; the nodes read from the form text have none.
  second->SetStateIndex(0);
  RECT moved = second->DisplayRect(true);
  // The label moves right by the image width plus a gap of 2. The point 2 pixels into its old
  // place therefore now lies on the state icon.
  EXPECT_EQ(moved.left, r2.left + states->Width() + 2);
  EXPECT_TRUE(tv->GetHitTestInfoAt(r2.left + 2, Mid(r2).y).Contains(htOnStateIcon));
}

TEST_F(ComCtrlsTest, NewTreeWindowKeepsNodesExpansionAndSelection) {
  TTreeView* tv = Form->tvFolders;
  TTreeNode* root = tv->Items()->GetFirstNode();
  root->Expand(false);
  root->Item(0)->Expand(false);
  TTreeNode* leaf = root->Item(0)->Item(0);
  // Leaf is two levels deep, so it can only stay selected and visible if both parents come back
  // expanded.
  tv->SetSelected(leaf);
  HWND before = tv->Handle();
  TakeEvents();
  tv->SetShowLines(false);  // takes a new window
  EXPECT_NE(tv->Handle(), before);
  EXPECT_EQ(::SendMessage(tv->Handle(), TVM_GETCOUNT, 0, 0), 5);
  EXPECT_TRUE(root->Expanded());
  EXPECT_TRUE(root->Item(0)->Expanded());
  EXPECT_FALSE(root->Item(1)->Expanded());
  EXPECT_EQ(tv->Selected(), leaf);
  // Refilling the new window expands and selects again, yet none of it may look like a user's
  // action.
  EXPECT_TRUE(TakeEvents().empty());
  tv->SetParent(Form->pnOther);
  Pump();
  EXPECT_EQ(tv->Selected(), leaf);
  // A rectangle with a right edge shows that the node has a real place in the window under the new
  // parent.
  EXPECT_NE(leaf->DisplayRect(true).right, 0);
}

TEST_F(ComCtrlsTest, TreeMovesAndSortsNodes) {
  TTreeView* tv = Form->tvFolders;
  TTreeNode* root = tv->Items()->GetFirstNode();
  TTreeNode* second = root->getNextSibling();
  root->Expand(false);
  TTreeNode* childB = root->Item(1);
  childB->MoveTo(second, naAddChild);
  EXPECT_EQ(childB->Parent(), second);
  EXPECT_TRUE(second->HasChildren());
  EXPECT_EQ(root->Count(), 1);
  // The moved node is now last: Root 0, Child A 1, Leaf 2, Second 3, Child B 4.
  EXPECT_EQ(childB->AbsoluteIndex(), 4);
  // The window follows: the node is found under its new parent.
  HTREEITEM kid = reinterpret_cast<HTREEITEM>(
      ::SendMessage(tv->Handle(), TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(second->ItemId())));
  // Translates the window's handle back into the node, so the check covers the window's own
  // structure and not only the model.
  EXPECT_EQ(tv->Items()->GetNode(kid), childB);

  tv->Items()->AddChild(second, "Alpha");
  tv->Items()->AddChild(second, "beta");
  tv->SetSortType(stText);
  std::vector<std::string> names;
  for (TTreeNode* n = second->getFirstChild(); n; n = n->getNextSibling()) names.push_back(n->Text());
  // Case does not count: by character codes "Child B" would come before "beta", since capitals
  // have the lower codes.
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "Child B"}));
  tv->Items()->AddChild(second, "Zeta")->SetText("Aaa");
  // Added as "Zeta" it belonged at the end; the new text "Aaa" moves it to the front, so a change
  // of text sorts as well.
  EXPECT_EQ(second->getFirstChild()->Text(), "Aaa");
  // Window order matches.
  HTREEITEM h = reinterpret_cast<HTREEITEM>(
      ::SendMessage(tv->Handle(), TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(second->ItemId())));
  for (TTreeNode* n = second->getFirstChild(); n; n = n->getNextSibling()) {
    EXPECT_EQ(tv->Items()->GetNode(h), n);
    // The model's siblings and the window's handles are walked side by side, so one node out of
    // order breaks the comparison.
    h = reinterpret_cast<HTREEITEM>(::SendMessage(tv->Handle(), TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(h)));
  }
  // A node cannot go below its own child, as that would cut the branch off from the tree.
  EXPECT_THROW(second->MoveTo(second->getFirstChild(), naAddChild), EInvalidOperation);

  // Freeing a node deletes it with its children, children first.
  TakeEvents();
  root->Free();
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"deletion Leaf", "deletion Child A", "deletion Root"}));
  EXPECT_EQ(tv->Items()->GetFirstNode(), second);
  EXPECT_EQ(::SendMessage(tv->Handle(), TVM_GETCOUNT, 0, 0), tv->Items()->Count());
  // A tree that does not restore its nodes loses them with its window.
  tv->SetCreateWndRestores(false);
  // The changed style takes a new window, and with the restoring switched off the nodes are
  // deleted along with the old one.
  tv->SetShowRoot(false);
  EXPECT_EQ(tv->Items()->Count(), 0);
  // Second and its four children: Aaa, Alpha, beta and Child B.
  EXPECT_EQ(TakeEvents().size(), 5u);
}

TEST_F(ComCtrlsTest, ImagesComeFromHandlersAndImageListsGoAway) {
  TTreeView* tv = Form->tvFolders;
  auto* images = New<TImageList>(Form);
  tv->SetImages(images);
  int asked = 0;
  tv->OnGetImageIndex = [&](TObject*, TTreeNode* n) {
    ++asked;
    // The handler answers by writing to the node, so the index stays there after painting and can
    // be read back below.
    n->SetImageIndex(7);
  };
  tv->Invalidate();
  Pump();
  EXPECT_GT(asked, 0);
  EXPECT_EQ(tv->Items()->GetFirstNode()->ImageIndex(), 7);
  TListView* lv = Form->lvFiles;
  lv->SetSmallImages(images);
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(::SendMessage(lv->Handle(), LVM_GETIMAGELIST, LVSIL_SMALL, 0)), images->Handle());
  // Both views use the same image list. Each must let go of it, and the list's window must lose
  // its handle too, or the painting at the end would reach for a freed object.
  images->Free();
  EXPECT_EQ(tv->Images(), nullptr);
  EXPECT_EQ(lv->SmallImages(), nullptr);
  EXPECT_EQ(::SendMessage(lv->Handle(), LVM_GETIMAGELIST, LVSIL_SMALL, 0), 0);
  Pump();
}

TEST_F(ComCtrlsTest, EveryViewStyleHitsAndSelectsItsItems) {
  TListView* lv = Form->lvFiles;
  for (TViewStyle style : {vsIcon, vsSmallIcon, vsList, vsReport}) {
    SCOPED_TRACE(static_cast<int>(style));
    lv->SetViewStyle(style);
    // Item(2) is still selected from the style before; without this the check after the click
    // would pass even if the click did nothing.
    lv->SetSelected(nullptr);
    headless::AdvanceClock(1000);  // the clicks of two styles make no double click
    Pump();
    RECT r = Item(2)->DisplayRect(drLabel);
    ASSERT_LT(r.left, r.right);
    EXPECT_EQ(lv->GetItemAt(Mid(r).x, Mid(r).y), Item(2));
    ClickAt(lv, Mid(r));
    EXPECT_EQ(lv->Selected(), Item(2));
    EXPECT_EQ(lv->SelCount(), 1);
  }
}

TEST_F(ComCtrlsTest, TreeKeysMoveTheSelectionUnlessRefused) {
  TTreeView* tv = Form->tvFolders;
  TTreeNode* root = tv->Items()->GetFirstNode();
  tv->SetFocus();
  Key(VK_HOME);
  EXPECT_EQ(tv->Selected(), root);
  Key(VK_DOWN);
  // Root is closed after reading, so the next visible node is Second.
  EXPECT_EQ(tv->Selected(), root->getNextSibling());  // the collapsed root's children are skipped
  Key(VK_UP);
  EXPECT_EQ(tv->Selected(), root);
  TakeEvents();
  Form->VetoChanging = true;
  Key(VK_END);
  EXPECT_EQ(tv->Selected(), root);
  // End aims at Second, the last visible node. The question is logged, and no change follows.
  EXPECT_EQ(TakeEvents(), std::vector<std::string>{"changing Second"});
}

TEST_F(ComCtrlsTest, DelayedChangeReportsWhereTheSelectionStops) {
  TTreeView* tv = Form->tvFolders;
  tv->SetChangeDelay(300);
  tv->SetFocus();
  Key(VK_HOME);
  Key(VK_DOWN);
  // The question comes at once with each move; only the report of the change waits.
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"changing Root", "changing Second"}));
  headless::AdvanceClock(200);
  Pump();
  Key(VK_UP);
  headless::AdvanceClock(200);
  Pump();
  // Up comes at 200 ms and starts a new wait of 300. By 400 the first wait would have run out, but
  // the new one has 100 left. The 150 added below reach 550 and let it fire, once, for Root.
  EXPECT_EQ(TakeEvents(), std::vector<std::string>{"changing Root"});  // each move restarts the wait
  headless::AdvanceClock(150);
  Pump();
  EXPECT_EQ(TakeEvents(), std::vector<std::string>{"change Root"});
  headless::AdvanceClock(1000);
  Pump();
  // One report for the three moves, and none later.
  EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(ComCtrlsTest, DoubleBufferedViewsPaintTheirItems) {
  // Double buffering hands the views a memory device context in WM_PAINT's wParam.
  for (TWinControl* c : std::vector<TWinControl*>{Form->lvFiles, Form->tvFolders}) {
    c->SetDoubleBuffered(true);
    c->Invalidate();
  }
  Pump();
  auto inked = [](HWND h, RECT r) {
    std::map<uint32_t, int> colors;
    for (int x = r.left; x < r.right; ++x)
      for (int y = r.top; y < r.bottom; ++y) ++colors[headless::Pixel(h, x, y)];
    // More than one colour in a label means that its text arrived on the screen and not only in
    // the buffer.
    return colors.size() > 1;
  };
  EXPECT_TRUE(inked(Form->lvFiles->Handle(), Item(1)->DisplayRect(drLabel)));
  EXPECT_TRUE(inked(Form->tvFolders->Handle(), Form->tvFolders->Items()->GetFirstNode()->DisplayRect(true)));
}

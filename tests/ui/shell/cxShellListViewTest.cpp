// The inner shell list view over temporary trees on the headless backend: rows and details gathered off
// the main thread, navigation keys, F5 keeping the selection, execution, renaming, change tracking.
#include <fcntl.h>

#include <fstream>

#include "Artifacts.h"
#include "ShellSupport.h"
#include "ui/shell/cxShellControls.h"

using shell_test::ShellTest;

namespace {

// Drives the inner shell list without its container, over temporary folders on a form. MakeList
// returns a list that is already rooted, parented and filled; Key sends it a key press and runs
// the queue; Gathered waits for the details collected on another thread, reading the producer
// under its lock. Launching files is diverted to a recorder for the length of each test, and the
// former handler is put back afterwards. The expected row numbers follow from the list's order,
// folders first and then by name.
class TTestShellList : public TcxCustomInnerShellListView {
  RTL_CLASS(TTestShellList, TcxCustomInnerShellListView)
public:
  using TcxCustomInnerShellListView::TcxCustomInnerShellListView;
  using TcxCustomInnerShellListView::Edit;
};
RTL_DEFINE_CLASS(TTestShellList)

std::vector<std::string> gExecuted;
// Notes the path instead of starting a program, so pressing Return on a file has no effect outside
// the test.
bool RecordExecute(const std::string& path, String&) {
  gExecuted.push_back(path);
  return true;
}

class ListViewTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    gExecuted.clear();
    // Setting a handler returns the previous one. It applies to the whole program, so it must be
    // kept and restored in TearDown.
    FOldExecute = cxSetShellExecuteHandler(&RecordExecute);
    Form = New<TForm>(Application, 0);
    Form->SetBounds(20, 20, 560, 300);
    Form->Font()->SetName("DejaVu Sans");
    // A negative height asks for the character height rather than the cell height, as in Windows
    // fonts.
    Form->Font()->SetHeight(-11);
    Form->Show();
    headless::RunUntilIdle();
  }
  void TearDown() override {
    cxSetShellExecuteHandler(FOldExecute);
    ShellTest::TearDown();
  }
  // Sets the style and root before the parent, then runs the queue, so the rows can be read as
  // soon as it returns. Form owns the list.
  TTestShellList* MakeList(const std::string& path, TViewStyle style = vsReport) {
    auto* l = New<TTestShellList>(Form);
    l->SetViewStyle(style);
    l->Root()->SetBrowseFolder(bfCustomPath);
    l->Root()->SetCustomPath(path);
    l->SetParent(Form);
    l->SetBounds(4, 4, 540, 260);
    headless::RunUntilIdle();
    return l;
  }
  // Every row's info and details gathered, and the posted repaints run.
  bool Gathered(TTestShellList* l) {
    return WaitFor([&] {
      // The lock is taken anew for each poll and released when the poll returns, which leaves the
      // gathering thread room to store its results in between. A list with no items counts as
      // gathered at once.
      TcxProducerReadLock read(l->Producer());
      for (int32_t i = 0; i < l->Producer()->ItemCount(); ++i)
        if (!l->Producer()->Item(i)->InfoFetched || !l->Producer()->Item(i)->DetailsReady) return false;
      return true;
    });
  }
  static std::vector<std::string> Captions(TTestShellList* l) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < l->Items()->Count(); ++i) out.push_back(l->Items()->Item(i)->Caption());
    return out;
  }
  static std::string SelectedCaption(TTestShellList* l) {
    TListItem* s = l->Selected();
    // A list without a selection gives a readable marker, so a failed comparison shows it and no
    // null item is touched.
    return s ? s->Caption() : std::string("<none>");
  }
  void Key(TTestShellList* l, int vk) {
    // Key presses go to the focused window, so the list needs the focus first.
    l->SetFocus();
    headless::KeyPress(vk);
    headless::RunUntilIdle();
  }
  // Puts eight entries in the root, of which seven show by default because .profile is hidden.
  // Their order is docs, music, backup.fbk, the bad name, broken, notes.txt, photo.png, and the
  // tests refer to rows by these positions, such as 5 for notes.txt.
  void MakeTree() {
    T.Dir("docs");
    T.Dir("docs/inner");
    T.Dir("music");
    T.File("notes.txt", 1500);
    T.File("backup.fbk", 5 * 1024 * 1024);
    T.File("photo.png", 20);
    T.File(".profile");
    // The byte FF never occurs in valid UTF-8, so this name cannot be shown as it is.
    T.File("bad\xFFname.txt");
    // The target does not exist, which gives the list a broken link to show.
    T.Link("nowhere", "broken");
  }

  TForm* Form = nullptr;

private:
  TcxShellExecuteHandler FOldExecute = nullptr;
};

}  // namespace

TEST_F(ListViewTest, ShowsTheFolderWithDetailsGatheredOffTheMainThread) {
  MakeTree();
  auto* l = MakeList(T.Root());
  EXPECT_EQ(Captions(l), (std::vector<std::string>{"docs", "music", "backup.fbk", "bad\\xFFname.txt", "broken",
                                                    "notes.txt", "photo.png"}));
  ASSERT_EQ(l->Columns()->Count(), 4);
  EXPECT_EQ(l->Column(1)->Caption(), "Size");
  // The size and type texts arrive from another thread, so they must not be read before this wait.
  ASSERT_TRUE(Gathered(l));
  TListItem* backup = l->Items()->Item(2);
  ASSERT_EQ(backup->SubItems()->Count(), 3);
  // 5 * 1024 * 1024 bytes is 5120 KB, shown with a space between the thousands; Trim removes
  // padding around the text.
  EXPECT_EQ(Trim(backup->SubItems()->Strings(0)), "5 120 KB");
  EXPECT_EQ(backup->SubItems()->Strings(1), "Firebird Backup");
  EXPECT_EQ(l->Items()->Item(6)->ImageIndex(), cxsiImage);
  EXPECT_EQ(l->Items()->Item(4)->ImageIndex(), cxsiBrokenLink);
  EXPECT_EQ(l->Items()->Item(4)->OverlayIndex(), 1);
  // The name's bytes are kept behind the text shown.
  {
    TcxProducerReadLock read(l->Producer());
    // The caption spells the byte as four characters, while the stored path still has the single
    // raw byte and so names the real file.
    EXPECT_EQ(PidlToPath(l->Producer()->Item(3)->FullPidl), T.Path("bad\xFFname.txt"));
  }
  // Hidden entries appear when asked for, drawn cut.
  l->Options()->SetShowHidden(true);
  headless::RunUntilIdle();
  EXPECT_EQ(l->Items()->Count(), 8);
  // The refresh brings in .profile as the eighth row, so the details are waited for again before
  // the picture is taken.
  ASSERT_TRUE(Gathered(l));
  l->Repaint();
  headless::RunUntilIdle();
  EXPECT_TRUE(headless::SavePng(Form->Handle(), ArtifactPath("shell-list-details.png").c_str()));
}

TEST_F(ListViewTest, NavigationKeys) {
  MakeTree();
  auto* l = MakeList(T.Root());
  std::vector<std::string> navigated;
  l->OnNavigated = [&](TObject*, LPCITEMIDLIST, const String& path) { navigated.push_back(path); };
  l->SetSelected(l->Items()->Item(0));  // docs
  Key(l, VK_RETURN);
  EXPECT_EQ(l->Root()->GetPath(), T.Path("docs"));
  EXPECT_EQ(Captions(l), std::vector<std::string>{"inner"});
  Key(l, VK_BACK);
  EXPECT_EQ(l->Root()->GetPath(), T.Root());
  // Exactly one event for each move: into docs, then back to the root.
  EXPECT_EQ(navigated, (std::vector<std::string>{T.Path("docs"), T.Root()}));
  // A file runs through the desktop's handler with its full path.
  l->SetSelected(l->Items()->Item(5));
  Key(l, VK_RETURN);
  EXPECT_EQ(gExecuted, std::vector<std::string>{T.Path("notes.txt")});
  // Without AutoNavigate neither key acts.
  l->Options()->SetAutoNavigate(false);
  Key(l, VK_RETURN);
  Key(l, VK_BACK);
  // Still the one run from before: notes.txt is selected, but Return no longer starts it, and
  // Backspace leaves the root alone.
  EXPECT_EQ(gExecuted.size(), 1u);
  EXPECT_EQ(l->Root()->GetPath(), T.Root());
}

TEST_F(ListViewTest, BackspaceOnTheDesktopDoesNothing) {
  auto* l = MakeList("/");
  l->Root()->SetBrowseFolder(bfDesktop);
  headless::RunUntilIdle();
  const int32_t count = l->Items()->Count();
  EXPECT_GT(count, 0);
  Key(l, VK_BACK);
  EXPECT_EQ(l->Root()->GetPath(), "/");
  EXPECT_EQ(l->Items()->Count(), count);
}

TEST_F(ListViewTest, F5KeepsTheSelectionOnTheSameItem) {
  MakeTree();
  auto* l = MakeList(T.Root());
  // Tracking is off, so only F5 can bring in the new file.
  l->Options()->SetTrackShellChanges(false);
  l->SetSelected(l->Items()->Item(5));
  ASSERT_EQ(SelectedCaption(l), "notes.txt");
  T.File("aaa.txt");  // sorts before it
  Key(l, VK_F5);
  EXPECT_EQ(l->Items()->Count(), 8);
  EXPECT_EQ(SelectedCaption(l), "notes.txt");
  // The new file takes row 2, behind the two folders, which pushes notes.txt from 5 to 6.
  // Selection and focus must follow the item and not stay on the old row number.
  EXPECT_EQ(l->Selected()->Index(), 6);
  EXPECT_TRUE(l->ItemFocused() && l->ItemFocused()->Index() == 6);
}

TEST_F(ListViewTest, ChangesOutsideTheProgramRefreshTheList) {
  MakeTree();
  auto* l = MakeList(T.Root());
  ASSERT_EQ(l->Items()->Count(), 7);
  T.Dir("made-outside");
  // The notice of the change arrives in its own time, so the count is polled rather than read
  // after one run of the queue.
  EXPECT_TRUE(WaitFor([&] { return l->Items()->Count() == 8; }));
  // Sorted among the folders, between docs and music.
  EXPECT_EQ(l->Items()->Item(1)->Caption(), "made-outside");
  ASSERT_EQ(rmdir(T.Path("made-outside").c_str()), 0);
  EXPECT_TRUE(WaitFor([&] { return l->Items()->Count() == 7; }));
}

TEST_F(ListViewTest, RenameGoesThroughTheFileSystem) {
  MakeTree();
  auto* l = MakeList(T.Root());
  // With tracking off, the new caption must come from the rename itself and not from a later
  // change notice.
  l->Options()->SetTrackShellChanges(false);
  TListItem* notes = l->Items()->Item(5);
  ASSERT_EQ(notes->Caption(), "notes.txt");
  String name = "renamed.txt";
  l->Edit(notes, name);
  struct stat st {};
  EXPECT_EQ(stat(T.Path("renamed.txt").c_str(), &st), 0);
  // The new name still sorts between broken and photo.png, so the row remains 5.
  EXPECT_EQ(l->Items()->Item(5)->Caption(), "renamed.txt");
  // A name already taken is refused and the item stays.
  String taken = "photo.png";
  l->Edit(l->Items()->Item(5), taken);
  EXPECT_EQ(stat(T.Path("renamed.txt").c_str(), &st), 0);
  EXPECT_EQ(l->Items()->Item(5)->Caption(), "renamed.txt");
}

TEST_F(ListViewTest, UnreadableOrVanishedFolderShowsEmpty) {
  T.Dir("gone");
  auto* l = MakeList(T.Path("gone"));
  EXPECT_EQ(l->Items()->Count(), 0);
  ASSERT_EQ(rmdir(T.Path("gone").c_str()), 0);
  // The folder is gone by now; reading it again must end in an empty list and not in an error.
  Key(l, VK_F5);
  EXPECT_EQ(l->Items()->Count(), 0);
}

TEST_F(ListViewTest, AFolderOfAHundredThousandEntriesShowsItsRows) {
  // Empty files made with one descriptor each; the list reads and sorts them on the main thread and asks
  // for the rows in view only; the details come from the item-info thread.
  for (int i = 0; i < 100000; ++i) {
    char name[32];
    // The files are made in reverse order, from f099999 down to f000000, so a list that merely
    // kept creation order would fail. Six padded digits make the text order equal the numeric
    // order.
    std::snprintf(name, sizeof(name), "/f%06d", 99999 - i);
    const int fd = open((T.Root() + name).c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // Closed at once, so the loop never holds more than one descriptor and cannot reach the
    // process limit.
    close(fd);
  }
  const auto start = std::chrono::steady_clock::now();
  auto* l = MakeList(T.Root());
  l->Options()->SetTrackShellChanges(false);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  ASSERT_EQ(l->Items()->Count(), 100000);
  EXPECT_EQ(l->Items()->Item(0)->Caption(), "f000000");
  EXPECT_EQ(l->Items()->Item(99999)->Caption(), "f099999");
  // Details are asked for only for rows in view, so the last row has to be scrolled into view
  // before its details can be expected.
  l->Items()->Item(99999)->MakeVisible(false);
  headless::RunUntilIdle();
  EXPECT_TRUE(WaitFor([&] {
    TcxProducerReadLock read(l->Producer());
    return l->Producer()->Item(99999)->DetailsReady.load();
  }));
  // The time is recorded and printed but not checked, so a slow machine does not fail the test.
  RecordProperty("first_page_ms", std::to_string(took.count()));
  std::printf("first page %lld ms\n", static_cast<long long>(took.count()));
}

// An item named in another encoding shows each byte as the program writes it, and what the list does with
// it acts on the bytes: a label left as it was renames nothing, Return opens the folder, a file runs by its
// own path.
TEST_F(ListViewTest, ANameOutsideUtf8ShowsItsBytesAndIsOpenedAndRenamedByThem) {
  // The space and the dot also end the hex escapes: without the space, the digits of 1251 would be
  // read as part of the last one.
  const std::string folder = "\xC1\xF3\xF5 1251", file = "\xCE\xF2\xF7\xE5\xF2.txt";  // CP1251
  T.Dir(folder);
  T.Dir(folder + "/inner");
  T.File(file);
  auto* l = MakeList(T.Root());
  l->Options()->SetTrackShellChanges(false);
  ASSERT_EQ(Captions(l), (std::vector<std::string>{"\\xC1\\xF3\\xF5 1251", "\\xCE\\xF2\\xF7\\xE5\\xF2.txt"}));
  String same = l->Items()->Item(1)->Caption();
  // The text shown is handed back unchanged, which must not rename the file to the spelled-out
  // form. The two stat calls check this: the raw name exists and the one with literal backslashes
  // does not.
  l->Edit(l->Items()->Item(1), same);
  struct stat st {};
  EXPECT_EQ(stat(T.Path(file).c_str(), &st), 0);
  EXPECT_NE(stat(T.Path("\\xCE\\xF2\\xF7\\xE5\\xF2.txt").c_str(), &st), 0);
  EXPECT_EQ(l->Items()->Item(1)->Caption(), "\\xCE\\xF2\\xF7\\xE5\\xF2.txt");
  l->SetSelected(l->Items()->Item(1));
  Key(l, VK_RETURN);
  EXPECT_EQ(gExecuted, std::vector<std::string>{T.Path(file)});
  l->SetSelected(l->Items()->Item(0));
  Key(l, VK_RETURN);
  EXPECT_EQ(l->Root()->GetPath(), T.Path(folder));
  EXPECT_EQ(Captions(l), std::vector<std::string>{"inner"});
}

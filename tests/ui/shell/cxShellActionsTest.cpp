// What the shell views do to files for the user, on real temporary folders: the context menu (rename, move
// to trash, new folder), the trash's layout, moves and copies by drag and drop between the views and from
// another program over XDND, info tips, and opening without waiting for the opener.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>

#include "Artifacts.h"
#include "ShellSupport.h"
#include "forms/StdCtrls.h"
#include "rtl/ScopeExit.h"
#include "ui/shell/cxShellControls.h"
#include "ui/shell/detail/ShellFileOps.h"

using shell_test::ShellTest;

namespace {

using shell_test::Read;
using shell_test::Write;


bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

bool IsLink(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The environment variable set for one case.
class EnvScope {
public:
  EnvScope(const char* name, const std::string& value) : FName(name) {
    if (const char* old = getenv(name)) FOld = old, FHad = true;
    setenv(name, value.c_str(), 1);
  }
  ~EnvScope() {
    if (FHad)
      setenv(FName, FOld.c_str(), 1);
    else
      unsetenv(FName);
  }

private:
  const char* FName;
  std::string FOld;
  bool FHad = false;
};

bool NeverExecute(const std::string& path, String& error) {
  ADD_FAILURE() << "opened " << path;
  error = "not in the tests";
  return false;
}

class ActionsTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    FOldExecute = cxSetShellExecuteHandler(&NeverExecute);
    Form = New<TForm>(Application, 0);
    Form->SetBounds(20, 20, 700, 360);
    Form->Font()->SetName("DejaVu Sans");
    Form->Font()->SetHeight(-11);
    Form->Show();
    headless::RunUntilIdle();
    T.Dir("docs");
    T.Dir("music");
    T.File("notes.txt", 1500);
    Write(T.Path("photo.png"), "png bytes");
  }
  TcxCustomInnerShellListView* MakeList(const std::string& path, int left = 260) {
    auto* l = New<TcxCustomInnerShellListView>(Form);
    l->SetViewStyle(vsReport);
    l->Root()->SetBrowseFolder(bfCustomPath);
    l->Root()->SetCustomPath(path);
    l->SetParent(Form);
    l->SetBounds(left, 4, 420, 320);
    headless::RunUntilIdle();
    return l;
  }
  TcxCustomInnerShellTreeView* MakeTree(const std::string& path) {
    auto* t = New<TcxCustomInnerShellTreeView>(Form);
    t->Root()->SetBrowseFolder(bfCustomPath);
    t->Root()->SetCustomPath(path);
    t->SetParent(Form);
    t->SetBounds(4, 4, 240, 320);
    headless::RunUntilIdle();
    t->Items()->GetFirstNode()->Expand(false);
    headless::RunUntilIdle();
    return t;
  }
  static int Row(TcxCustomInnerShellListView* l, const std::string& caption) {
    for (int32_t i = 0; i < l->Items()->Count(); ++i)
      if (l->Items()->Item(i)->Caption() == caption) return i;
    return -1;
  }
  static std::vector<std::string> Captions(TcxCustomInnerShellListView* l) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < l->Items()->Count(); ++i) out.push_back(l->Items()->Item(i)->Caption());
    return out;
  }
  // The screen point in the middle of a row's label.
  static POINT RowPoint(TcxCustomInnerShellListView* l, int index) {
    const RECT r = l->Items()->Item(index)->DisplayRect(drLabel);
    return l->ClientToScreen(POINT{r.left + 10, (r.top + r.bottom) / 2});
  }
  static POINT NodePoint(TcxCustomInnerShellTreeView* t, TTreeNode* node) {
    const RECT r = node->DisplayRect(true);
    return t->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  static TTreeNode* Child(TTreeNode* parent, const std::string& text) {
    for (int32_t i = 0; parent && i < parent->Count(); ++i)
      if (parent->Item(i)->Text() == text) return parent->Item(i);
    return nullptr;
  }
  // A right click on the row, answering the menu it brings with the item of the caption.
  void MenuOnRow(TcxCustomInnerShellListView* l, int index, const char* caption, std::vector<std::string>* captions = nullptr) {
    headless::WhenIdle([=] {
      if (captions) *captions = shell_test::MenuCaptions();
      shell_test::ChooseMenuItem(caption);
    });
    const POINT p = RowPoint(l, index);
    headless::Click(p.x, p.y, VK_RBUTTON);
    headless::RunUntilIdle();
    EXPECT_EQ(headless::PendingIdleSteps(), 0);
  }
  void TearDown() override {
    cxSetShellExecuteHandler(FOldExecute);
    ShellTest::TearDown();
  }
  TForm* Form = nullptr;
  TcxShellExecuteHandler FOldExecute = nullptr;
};

}  // namespace

// ---- the context menu ------------------------------------------------------------------------------------------

TEST_F(ActionsTest, ContextMenuRenameEditsTheLabelAndRenamesOnDisk) {
  auto* l = MakeList(T.Root());
  l->Options()->SetTrackShellChanges(false);
  const int notes = Row(l, "notes.txt");
  ASSERT_GE(notes, 0);
  std::vector<std::string> captions;
  headless::WhenIdle([] {
    // The menu as the user sees it over the list, kept as a picture.
    EXPECT_TRUE(headless::SavePng(nullptr, ArtifactPath("shell-context-menu.png").c_str()));
    headless::KeyPress(VK_ESCAPE);
  });
  const POINT at = RowPoint(l, notes);
  headless::Click(at.x, at.y, VK_RBUTTON);
  headless::RunUntilIdle();
  EXPECT_FALSE(l->IsEditing());  // dismissed: nothing chosen
  MenuOnRow(l, notes, "Переименовать", &captions);
  EXPECT_EQ(captions, (std::vector<std::string>{"Открыть", "-", "Копировать", "-", "Переименовать",
                                                "Удалить в корзину", "-", "Создать папку"}));
  ASSERT_TRUE(l->IsEditing());
  headless::TypeText("заметки 2.txt");
  headless::KeyPress(VK_RETURN);
  headless::RunUntilIdle();
  EXPECT_FALSE(Exists(T.Path("notes.txt")));
  EXPECT_EQ(Read(T.Path("заметки 2.txt")).size(), 1500u);
  EXPECT_GE(Row(l, "заметки 2.txt"), 0);
  EXPECT_EQ(Row(l, "notes.txt"), -1);
}

TEST_F(ActionsTest, ContextMenuMovesToTheTrashAndMakesNewFolders) {
  EnvScope data("XDG_DATA_HOME", T.Path("data"));
  auto* l = MakeList(T.Root());
  l->Options()->SetTrackShellChanges(false);
  MenuOnRow(l, Row(l, "photo.png"), "Удалить в корзину");
  EXPECT_FALSE(Exists(T.Path("photo.png")));
  EXPECT_EQ(Read(T.Path("data/Trash/files/photo.png")), "png bytes");
  EXPECT_TRUE(Exists(T.Path("data/Trash/info/photo.png.trashinfo")));
  EXPECT_EQ(Row(l, "photo.png"), -1);
  // New Folder: made, shown, and its label open for the name.
  MenuOnRow(l, Row(l, "notes.txt"), "Создать папку");
  EXPECT_TRUE(Exists(T.Path("Новая папка")));
  ASSERT_TRUE(l->IsEditing());
  EXPECT_EQ(l->Selected() ? l->Selected()->Caption() : String(), "Новая папка");
  headless::TypeText("Архив");
  headless::KeyPress(VK_RETURN);
  headless::RunUntilIdle();
  EXPECT_TRUE(Exists(T.Path("Архив")));
  EXPECT_FALSE(Exists(T.Path("Новая папка")));
}

TEST_F(ActionsTest, ContextMenuCopyPutsTheFilesOnTheClipboard) {
  auto* l = MakeList(T.Root());
  l->SetMultiSelect(true);
  l->Items()->Item(Row(l, "notes.txt"))->SetSelected(true);
  l->Items()->Item(Row(l, "photo.png"))->SetSelected(true);
  MenuOnRow(l, Row(l, "photo.png"), "Копировать");
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE g = GetClipboardData(RegisterClipboardFormat(CFSTR_URILIST));
  ASSERT_NE(g, nullptr);
  const std::string uris(static_cast<const char*>(GlobalLock(g)));
  GlobalUnlock(g);
  CloseClipboard();
  EXPECT_EQ(PathsFromFileUris(uris), (std::vector<std::string>{T.Path("notes.txt"), T.Path("photo.png")}));
}

TEST_F(ActionsTest, TheMenuActsOnItsOwnRowsWhenTheFolderIsReadAgainWhileItIsOpen) {
  EnvScope data("XDG_DATA_HOME", T.Path("data"));
  auto* l = MakeList(T.Root());
  l->Options()->SetTrackShellChanges(false);
  headless::WhenIdle([&] {
    // While the menu runs its loop the folder is read again (a change outside): the producer is not
    // locked by the menu, the rows move (a new first file) and the selection is gone.
    Write(T.Path("a-first.txt"), "keep");
    l->RefreshContent();
    EXPECT_EQ(l->SelCount(), 0);
    shell_test::ChooseMenuItem("Удалить в корзину");
  });
  const POINT p = RowPoint(l, Row(l, "photo.png"));
  headless::Click(p.x, p.y, VK_RBUTTON);
  headless::RunUntilIdle();
  EXPECT_EQ(headless::PendingIdleSteps(), 0);
  EXPECT_FALSE(Exists(T.Path("photo.png")));
  EXPECT_EQ(Read(T.Path("data/Trash/files/photo.png")), "png bytes");
  EXPECT_EQ(Read(T.Path("a-first.txt")), "keep");
  EXPECT_EQ(Read(T.Path("notes.txt")).size(), 1500u);
}

TEST_F(ActionsTest, WithoutContextMenusTheControlsOwnMenuShows) {
  auto* l = MakeList(T.Root());
  auto* t = MakeTree(T.Root());
  TPopupMenu* own = New<TPopupMenu>(Form);
  TMenuItem* item = New<TMenuItem>(own);
  item->SetCaption("Своё");
  own->Items()->Add(item);
  struct Case {
    const char* name;
    std::function<POINT()> at;
    TControl* control;
  };
  const Case cases[] = {
      {"list", [&] { return RowPoint(l, Row(l, "notes.txt")); }, l},
      {"tree", [&] { return NodePoint(t, Child(t->Items()->GetFirstNode(), "docs")); }, t},
  };
  l->Options()->SetContextMenus(false);
  t->Options()->SetContextMenus(false);
  for (const Case& c : cases) {
    c.control->SetPopupMenu(own);
    std::vector<std::string> captions;
    headless::WhenIdle([&] {
      captions = shell_test::MenuCaptions();
      headless::KeyPress(VK_ESCAPE);
    });
    const POINT p = c.at();
    headless::Click(p.x, p.y, VK_RBUTTON);
    headless::RunUntilIdle();
    EXPECT_EQ(captions, std::vector<std::string>{"Своё"}) << c.name;
  }
}

TEST(ShellDropEffect, KeysChooseWithinTheSettingsAndWhatTheSourceAllows) {
  const DWORD all = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  struct Case {
    TcxDropEffectSet effects;
    TcxDropEffect byDefault;
    DWORD keys, allowed, expected;
  };
  const Case cases[] = {
      {{deCopy, deMove, deLink}, deMove, 0, all, DROPEFFECT_MOVE},
      {{deCopy, deMove, deLink}, deMove, MK_CONTROL, all, DROPEFFECT_COPY},
      {{deCopy, deMove, deLink}, deMove, MK_CONTROL | MK_SHIFT, all, DROPEFFECT_LINK},
      {{deCopy, deMove, deLink}, deCopy, MK_SHIFT, all, DROPEFFECT_MOVE},
      {{deCopy, deMove, deLink}, deCopy, 0, all, DROPEFFECT_COPY},
      // Link not allowed by the settings: the default instead.
      {{deCopy, deMove}, deMove, MK_CONTROL | MK_SHIFT, all, DROPEFFECT_MOVE},
      // The source allows only copies (another program): a plain drag copies.
      {{deCopy, deMove, deLink}, deMove, 0, DROPEFFECT_COPY, DROPEFFECT_COPY},
      // Nothing in common: no drop.
      {{deLink}, deLink, 0, DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_NONE},
      {{}, deMove, 0, all, DROPEFFECT_NONE},
  };
  for (const Case& c : cases) {
    TcxDragDropSettings s;
    s.SetDropEffect(c.effects);
    s.SetDefaultDropEffect(c.byDefault);
    EXPECT_EQ(cxShellDropEffect(&s, c.keys, c.allowed), c.expected) << c.keys << " " << c.allowed;
  }
  EXPECT_EQ(cxShellDropEffect(nullptr, 0, all), DROPEFFECT_NONE);
}

TEST_F(ActionsTest, TreeContextMenuRenamesANode) {
  auto* t = MakeTree(T.Root());
  TTreeNode* docs = Child(t->Items()->GetFirstNode(), "docs");
  ASSERT_NE(docs, nullptr);
  headless::WhenIdle([] { shell_test::ChooseMenuItem("Переименовать"); });
  const POINT p = NodePoint(t, docs);
  headless::Click(p.x, p.y, VK_RBUTTON);
  headless::RunUntilIdle();
  ASSERT_TRUE(t->IsEditing());
  EXPECT_FALSE(t->MenuOpen());
  headless::TypeText("Документы");
  headless::KeyPress(VK_RETURN);
  headless::RunUntilIdle();
  EXPECT_TRUE(Exists(T.Path("Документы")));
  EXPECT_NE(Child(t->Items()->GetFirstNode(), "Документы"), nullptr);
}

// ---- the trash ----------------------------------------------------------------------------------------------------

TEST_F(ActionsTest, TrashRecordsPathAndDateTakesLinksAsLinksAndRefusesALinkedTrash) {
  EnvScope data("XDG_DATA_HOME", T.Path("data"));
  scratch::Folder elsewhere("vorn-shell-outside");
  Write(elsewhere.File("target.txt"), "keep me");
  T.Link(elsewhere.File("target.txt"), "link");
  T.Link(elsewhere.Path(), "link-to-folder");
  T.Dir("a b");
  Write(T.Path("a b/Отчёт.txt"), "1");
  std::string error;
  ASSERT_TRUE(cxShellMoveToTrash(T.Path("a b/Отчёт.txt"), error)) << error;
  const std::string trash = T.Path("data/Trash");
  EXPECT_EQ(Read(trash + "/files/Отчёт.txt"), "1");
  const std::string info = Read(trash + "/info/Отчёт.txt.trashinfo");
  // "[Trash Info]", "Path=" the path percent-encoded, "DeletionDate=" the local time as YYYY-MM-DDThh:mm:ss.
  std::vector<std::string> lines;
  {
    std::istringstream in(info);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 3u) << info;
  EXPECT_EQ(lines[0], "[Trash Info]");
  ASSERT_EQ(lines[1].rfind("Path=", 0), 0u);
  const std::string recorded = lines[1].substr(5);
  EXPECT_EQ(PathsFromFileUris("file://" + recorded), std::vector<std::string>{T.Path("a b/Отчёт.txt")});
  EXPECT_NE(recorded.find("a%20b/%D0%9E"), std::string::npos);
  ASSERT_EQ(lines[2].rfind("DeletionDate=", 0), 0u);
  const std::string date = lines[2].substr(13);
  ASSERT_EQ(date.size(), 19u) << date;
  for (size_t i = 0; i < date.size(); ++i)
    EXPECT_TRUE(i == 4 || i == 7 ? date[i] == '-' : i == 10 ? date[i] == 'T' : i == 13 || i == 16 ? date[i] == ':' : isdigit(static_cast<unsigned char>(date[i])))
        << date;
  // The same name again: a name of its own, the first record kept.
  Write(T.Path("a b/Отчёт.txt"), "2");
  ASSERT_TRUE(cxShellMoveToTrash(T.Path("a b/Отчёт.txt"), error)) << error;
  EXPECT_EQ(Read(trash + "/files/Отчёт.txt"), "1");
  EXPECT_EQ(Read(trash + "/files/Отчёт.txt.2"), "2");
  EXPECT_TRUE(Exists(trash + "/info/Отчёт.txt.2.trashinfo"));
  // Links go as links: what they point to stays where it is.
  ASSERT_TRUE(cxShellMoveToTrash(T.Path("link"), error)) << error;
  ASSERT_TRUE(cxShellMoveToTrash(T.Path("link-to-folder"), error)) << error;
  EXPECT_TRUE(IsLink(trash + "/files/link"));
  EXPECT_TRUE(IsLink(trash + "/files/link-to-folder"));
  EXPECT_EQ(Read(elsewhere.File("target.txt")), "keep me");
  EXPECT_FALSE(Exists(T.Path("link")));
  // A trash whose files folder is a link is refused, and nothing is lost.
  ASSERT_EQ(rename((trash + "/files").c_str(), (trash + "/files-real").c_str()), 0);
  ASSERT_EQ(symlink(elsewhere.Path().c_str(), (trash + "/files").c_str()), 0);
  EXPECT_FALSE(cxShellMoveToTrash(T.Path("notes.txt"), error));
  EXPECT_TRUE(Exists(T.Path("notes.txt")));
  EXPECT_FALSE(Exists(elsewhere.File("notes.txt")));
}

TEST_F(ActionsTest, TopDirectoryTrashOfAnotherFileSystem) {
  T.Dir("sub");
  Write(T.Path("sub/db.fbk"), "backup");
  const std::string uid = std::to_string(getuid());
  std::string error;
  // Without a shared .Trash: the user's own .Trash-<uid>, with a path relative to the top directory.
  ASSERT_TRUE(cxShellMoveToTopDirTrash(T.Path("sub/db.fbk"), T.Root(), error)) << error;
  EXPECT_EQ(Read(T.Path(".Trash-" + uid + "/files/db.fbk")), "backup");
  EXPECT_NE(Read(T.Path(".Trash-" + uid + "/info/db.fbk.trashinfo")).find("\nPath=sub/db.fbk\n"), std::string::npos);
  // A shared .Trash with the sticky bit: the user's folder inside it.
  T.Dir(".Trash");
  ASSERT_EQ(chmod(T.Path(".Trash").c_str(), 01777), 0);
  Write(T.Path("sub/two.fbk"), "2");
  ASSERT_TRUE(cxShellMoveToTopDirTrash(T.Path("sub/two.fbk"), T.Root(), error)) << error;
  EXPECT_EQ(Read(T.Path(".Trash/" + uid + "/files/two.fbk")), "2");
  // A .Trash-<uid> that is a link is never used.
  scratch::Folder elsewhere("vorn-shell-outside");
  T.Dir("other");
  Write(T.Path("other/three.fbk"), "3");
  T.Link(elsewhere.Path(), "other/.Trash-" + uid);
  EXPECT_FALSE(cxShellMoveToTopDirTrash(T.Path("other/three.fbk"), T.Path("other"), error));
  EXPECT_TRUE(Exists(T.Path("other/three.fbk")));
}

// ---- moves, copies and links --------------------------------------------------------------------------------------

TEST_F(ActionsTest, TransfersNeverOverwriteAndNeverPutAFolderIntoItself) {
  T.Dir("src");
  Write(T.Path("src/a.txt"), "new");
  Write(T.Path("docs/a.txt"), "old");
  T.Dir("src/sub");
  Write(T.Path("src/sub/x"), "x");
  T.Link("a.txt", "src/rel-link");
  std::string error;
  ASSERT_TRUE(cxShellTransferFiles({T.Path("src/a.txt")}, T.Path("docs"), DROPEFFECT_COPY, error)) << error;
  EXPECT_EQ(Read(T.Path("docs/a.txt")), "old");
  EXPECT_EQ(Read(T.Path("docs/a (2).txt")), "new");
  EXPECT_EQ(Read(T.Path("src/a.txt")), "new");
  // A folder is copied whole, its links as links.
  ASSERT_TRUE(cxShellTransferFiles({T.Path("src")}, T.Path("music"), DROPEFFECT_COPY, error)) << error;
  EXPECT_EQ(Read(T.Path("music/src/sub/x")), "x");
  EXPECT_TRUE(IsLink(T.Path("music/src/rel-link")));
  // Moves rename; a move into the folder an item is in does nothing.
  ASSERT_TRUE(cxShellTransferFiles({T.Path("src/sub")}, T.Path("docs"), DROPEFFECT_MOVE, error)) << error;
  EXPECT_EQ(Read(T.Path("docs/sub/x")), "x");
  EXPECT_FALSE(Exists(T.Path("src/sub")));
  ASSERT_TRUE(cxShellTransferFiles({T.Path("docs/a.txt")}, T.Path("docs"), DROPEFFECT_MOVE, error)) << error;
  EXPECT_EQ(Read(T.Path("docs/a.txt")), "old");
  // Links point at the item.
  ASSERT_TRUE(cxShellTransferFiles({T.Path("notes.txt")}, T.Path("docs"), DROPEFFECT_LINK, error)) << error;
  EXPECT_TRUE(IsLink(T.Path("docs/notes.txt")));
  // Never into itself or below itself.
  EXPECT_FALSE(cxShellTransferFiles({T.Path("docs")}, T.Path("docs/sub"), DROPEFFECT_MOVE, error));
  EXPECT_FALSE(cxShellTransferFiles({T.Path("docs")}, T.Path("docs"), DROPEFFECT_COPY, error));
  EXPECT_TRUE(Exists(T.Path("docs/sub/x")));
}

TEST_F(ActionsTest, DragFromTheListOntoATreeFolderMovesAndCtrlCopies) {
  auto* t = MakeTree(T.Root());
  auto* l = MakeList(T.Root());
  l->Options()->SetTrackShellChanges(false);
  TTreeNode* docs = Child(t->Items()->GetFirstNode(), "docs");
  ASSERT_NE(docs, nullptr);
  auto drag = [&](const char* name, bool ctrl) {
    const int row = Row(l, name);
    ASSERT_GE(row, 0);
    const POINT from = RowPoint(l, row), to = NodePoint(t, docs);
    headless::MouseMove(from.x, from.y);
    headless::MouseDown();
    headless::MouseMove(from.x + 12, from.y);  // past the drag threshold: the list starts the drag
    headless::MouseMove(to.x, to.y);
    if (ctrl) headless::KeyDown(VK_CONTROL);
    headless::MouseUp();
    if (ctrl) headless::KeyUp(VK_CONTROL);
    headless::RunUntilIdle();
  };
  drag("notes.txt", false);
  EXPECT_FALSE(Exists(T.Path("notes.txt")));
  EXPECT_EQ(Read(T.Path("docs/notes.txt")).size(), 1500u);
  EXPECT_EQ(Row(l, "notes.txt"), -1);  // gone from the list
  headless::AdvanceClock(1000);  // the next press at the same place is no double click
  drag("photo.png", true);
  EXPECT_EQ(Read(T.Path("photo.png")), "png bytes");
  EXPECT_EQ(Read(T.Path("docs/photo.png")), "png bytes");
  // The tree's docs node shows what came once it is read.
  docs = Child(t->Items()->GetFirstNode(), "docs");
  docs->Expand(false);
  headless::RunUntilIdle();
  std::vector<std::string> texts;
  for (int32_t i = 0; i < docs->Count(); ++i) texts.push_back(docs->Item(i)->Text());
  EXPECT_EQ(texts, (std::vector<std::string>{"notes.txt", "photo.png"}));
  EXPECT_EQ(t->DropTarget(), nullptr);  // no node left highlighted
}

TEST_F(ActionsTest, AnotherProgramsDropCopiesTheRightFile) {
  auto* l = MakeList(T.Path("docs"));
  l->Options()->SetTrackShellChanges(false);
  scratch::Folder elsewhere("vorn-shell-outside");
  const std::string name = "Отчёт за май 2024.fbk";
  Write(elsewhere.File(name), "the right one");
  Write(elsewhere.File("Отчёт%20за%20май%202024.fbk"), "a lookalike");
  const POINT p = l->ClientToScreen(POINT{200, 250});  // below the rows: the list's own folder
  headless::XdndEnter({"text/plain", CFSTR_URILIST});
  EXPECT_EQ(headless::XdndPosition(p.x, p.y, DROPEFFECT_COPY), DROPEFFECT_COPY);
  EXPECT_EQ(headless::XdndDrop(FileUrisFromPaths({elsewhere.File(name)})), DROPEFFECT_COPY);
  headless::RunUntilIdle();
  EXPECT_EQ(Read(T.Path("docs/" + name)), "the right one");
  EXPECT_EQ(Captions(l), std::vector<std::string>{name});
  EXPECT_EQ(Read(elsewhere.File(name)), "the right one");  // copied, not moved
  // Over a folder row the drop goes into that folder; a move stays a move.
  T.Dir("docs/inner");
  l->RefreshContent();
  Write(elsewhere.File("b.txt"), "b");
  const POINT row = RowPoint(l, Row(l, "inner"));
  headless::XdndEnter({CFSTR_URILIST});
  EXPECT_EQ(headless::XdndPosition(row.x, row.y, DROPEFFECT_MOVE), DROPEFFECT_MOVE);
  EXPECT_EQ(l->DropHighlightIndex(), Row(l, "inner"));
  EXPECT_EQ(headless::XdndDrop(FileUrisFromPaths({elsewhere.File("b.txt")})), DROPEFFECT_MOVE);
  EXPECT_EQ(Read(T.Path("docs/inner/b.txt")), "b");
  EXPECT_FALSE(Exists(elsewhere.File("b.txt")));
  EXPECT_EQ(l->DropHighlightIndex(), -1);
}

// A drag from a list row to a tree node with the button given, the keys held at the drop.
void DragRowToNode(TcxCustomInnerShellListView* l, int row, TcxCustomInnerShellTreeView* t, TTreeNode* node,
                   int button, int key = 0) {
  const RECT r = l->Items()->Item(row)->DisplayRect(drLabel);
  const POINT from = l->ClientToScreen(POINT{r.left + 10, (r.top + r.bottom) / 2});
  const RECT n = node->DisplayRect(true);
  const POINT to = t->ClientToScreen(POINT{(n.left + n.right) / 2, (n.top + n.bottom) / 2});
  headless::MouseMove(from.x, from.y);
  headless::MouseDown(button);
  headless::MouseMove(from.x + 12, from.y);  // past the drag threshold: the list starts the drag
  headless::MouseMove(to.x, to.y);
  if (key) headless::KeyDown(key);
  headless::MouseUp(button);
  if (key) headless::KeyUp(key);
  headless::RunUntilIdle();
}

// Runs then on the top-level window of the caption once it shows: a step for headless::WhenIdle that
// comes again (in real time: another thread makes the window come) until it does.
void WhenWindowShows(const std::string& caption, std::function<void(HWND)> then, int triesLeft = 1000) {
  headless::WhenIdle([=] {
    if (HWND w = headless::FindTopLevel(caption.c_str())) {
      then(w);
      return;
    }
    if (triesLeft <= 0) {
      ADD_FAILURE() << "no window \"" << caption << "\"";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    WhenWindowShows(caption, then, triesLeft - 1);
  });
}

TEST_F(ActionsTest, ADropWithTheRightButtonAsksMoveCopyOrLink) {
  Write(T.Path("moved.txt"), "moved");
  auto* t = MakeTree(T.Root());
  auto* l = MakeList(T.Root());
  l->Options()->SetTrackShellChanges(false);
  TTreeNode* docs = Child(t->Items()->GetFirstNode(), "docs");
  ASSERT_NE(docs, nullptr);
  struct Case {
    const char* choice;
    const char* file;
    bool copied, moved, linked;
  };
  const Case cases[] = {
      {"Отмена", "notes.txt", false, false, false},
      {"Копировать сюда", "notes.txt", true, false, false},
      {"Создать ссылку здесь", "photo.png", false, false, true},
      {"Переместить сюда", "moved.txt", false, true, false},
  };
  bool pictured = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    std::vector<std::string> captions;
    bool highlighted = false;
    headless::WhenIdle([&] {
      captions = shell_test::MenuCaptions();
      highlighted = t->DropTarget() != nullptr;
      // The menu over the tree's folder, kept as a picture.
      if (!pictured) {
        EXPECT_TRUE(headless::SavePng(nullptr, ArtifactPath("shell-right-drop-menu.png").c_str()));
      }
      pictured = true;
      shell_test::ChooseMenuItem(c.choice);
    });
    const std::string before = Read(T.Path(c.file));
    docs = Child(t->Items()->GetFirstNode(), "docs");
    DragRowToNode(l, Row(l, c.file), t, docs, VK_RBUTTON);
    EXPECT_EQ(headless::PendingIdleSteps(), 0);
    EXPECT_EQ(captions, (std::vector<std::string>{"Переместить сюда", "Копировать сюда", "Создать ссылку здесь", "-",
                                                  "Отмена"}));
    EXPECT_TRUE(highlighted);  // the folder stays marked while the menu asks
    const std::string dest = T.Path(std::string("docs/") + c.file);
    EXPECT_EQ(Exists(dest), c.copied || c.moved || c.linked);
    EXPECT_EQ(Exists(T.Path(c.file)), !c.moved);
    if (c.linked) {
      EXPECT_TRUE(IsLink(dest));
    }
    if (c.copied || c.moved) {
      EXPECT_EQ(Read(dest), before);
    }
    EXPECT_EQ(t->DropTarget(), nullptr);
    headless::AdvanceClock(1000);  // the next press is no double click
    l->RefreshContent();
  }
  // Into the folder the file is in, a right drop offers no move.
  std::vector<std::string> captions;
  headless::WhenIdle([&] {
    captions = shell_test::MenuCaptions();
    headless::KeyPress(VK_ESCAPE);
  });
  DragRowToNode(l, Row(l, "notes.txt"), t, t->Items()->GetFirstNode(), VK_RBUTTON);
  EXPECT_EQ(captions, (std::vector<std::string>{"Копировать сюда", "Создать ссылку здесь", "-", "Отмена"}));
  EXPECT_EQ(Read(T.Path("notes.txt")).size(), 1500u);
}

TEST_F(ActionsTest, ALongDropCopiesOnItsOwnThreadShowsItsProgressAndCancels) {
  auto* t = MakeTree(T.Root());
  auto* l = MakeList(T.Root());
  l->Options()->SetTrackShellChanges(false);
  Write(T.Path("big.fbk"), std::string(64 * 65536, 'd'));
  l->RefreshContent();
  TTreeNode* docs = Child(t->Items()->GetFirstNode(), "docs");
  ASSERT_NE(docs, nullptr);
  // The copy takes its time: a block every 30 ms, counted here (on the copy's thread).
  std::atomic<int> blocks{0};
  cx_shell_detail::FileOpsSeams().BlockCopied = [&](uint64_t) {
    ++blocks;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  };
  ScopeExit seams([] { cx_shell_detail::FileOpsSeams() = cx_shell_detail::TcxShellFileOpsSeams{}; });
  bool formRepainted = false;
  String progress;
  WhenWindowShows("Копирование файлов", [&](HWND w) {
    // The program's windows handle their messages meanwhile: the form repaints.
    InvalidateRect(Form->Handle(), nullptr, TRUE);
    headless::WhenIdle([&, w] {
      formRepainted = !GetUpdateRect(Form->Handle(), nullptr, FALSE);
      if (auto* window = dynamic_cast<TWinControl*>(FindControl(w)))
        for (int32_t i = 0; i < window->ControlCount(); ++i)
          if (auto* label = dynamic_cast<TLabel*>(window->Controls(i))) progress = label->Caption();
      // How far it is, and the button that stops it, kept as a picture.
      EXPECT_TRUE(headless::SavePng(w, ArtifactPath("shell-transfer-progress.png").c_str()));
      EXPECT_TRUE(headless::ClickButton(w, "Отмена"));
    });
  });
  DragRowToNode(l, Row(l, "big.fbk"), t, docs, VK_LBUTTON, VK_CONTROL);
  EXPECT_EQ(headless::PendingIdleSteps(), 0);
  EXPECT_TRUE(formRepainted);
  // How far, in the program's language: "Скопировано 960 КБ из 4 096 КБ".
  EXPECT_EQ(progress.rfind("Скопировано ", 0), 0u) << progress;
  EXPECT_NE(progress.find(" КБ из 4 096 КБ"), String::npos) << progress;
  EXPECT_GT(blocks.load(), 3);
  EXPECT_LT(blocks.load(), 64);  // stopped before the end
  // Nothing of the cancelled copy is left, the original is whole, and the window is gone.
  EXPECT_FALSE(Exists(T.Path("docs/big.fbk")));
  EXPECT_EQ(Read(T.Path("big.fbk")).size(), 64u * 65536u);
  EXPECT_EQ(headless::FindTopLevel("Копирование файлов"), nullptr);
  // The same copy left to run ends with the copy whole, and no window stays.
  cx_shell_detail::FileOpsSeams().BlockCopied = [](uint64_t) { std::this_thread::sleep_for(std::chrono::milliseconds(8)); };
  headless::AdvanceClock(1000);
  DragRowToNode(l, Row(l, "big.fbk"), t, Child(t->Items()->GetFirstNode(), "docs"), VK_LBUTTON, VK_CONTROL);
  EXPECT_EQ(Read(T.Path("docs/big.fbk")), Read(T.Path("big.fbk")));
  EXPECT_EQ(headless::FindTopLevel("Копирование файлов"), nullptr);
}

// ---- info tips, opening -------------------------------------------------------------------------------------------

TEST_F(ActionsTest, InfoTipOfTheRowUnderThePointerCutByCharacters) {
  Write(T.Path("план.отчёт"), "x");
  auto* l = MakeList(T.Root());
  EXPECT_TRUE(l->ShowHint());
  const int row = Row(l, "план.отчёт");
  const RECT r = l->Items()->Item(row)->DisplayRect(drBounds);
  THintInfo info;
  info.CursorPos = POINT{r.left + 5, (r.top + r.bottom) / 2};
  l->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.HintStr.substr(0, info.HintStr.find('\n')), "Тип: отчёт File");
  EXPECT_EQ(info.CursorRect.top, r.top);
  EXPECT_EQ(info.CursorRect.bottom, r.bottom);
  // Below the rows there is no tip.
  info.CursorPos = POINT{5, 300};
  l->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_TRUE(info.HintStr.empty());
  TcxProducerReadLock read(l->Producer());
  EXPECT_EQ(l->Producer()->GetInfoTip(row, 9), "Тип: отчё");
  l->Options()->SetShowToolTip(false);
  EXPECT_FALSE(l->ShowHint());
  EXPECT_EQ(l->Producer()->GetInfoTip(row, 9), "");
}

TEST_F(ActionsTest, OpeningStartsTheOpenerWithoutWaitingAndSaysWhenItIsMissing) {
  auto* l = MakeList(T.Root());
  cxSetShellExecuteHandler(nullptr);  // the real one: xdg-open on PATH (the fixture puts its own back)
  // An opener that waits until the test lets it go on (or two minutes), then notes what it was given: the
  // item must be opened while the opener still waits, however slow the machine.
  T.Dir("bin");
  Write(T.Path("bin/xdg-open"),
        "#!/bin/sh\nd=\"$(dirname \"$0\")\"; i=0\n"
        "while [ ! -e \"$d/release\" ] && [ $i -lt 2400 ]; do sleep 0.05; i=$((i + 1)); done\n"
        "printf '%s' \"$1\" > \"$d/opened\"\n");
  ASSERT_EQ(chmod(T.Path("bin/xdg-open").c_str(), 0755), 0);
  {
    EnvScope path("PATH", T.Path("bin") + ":/usr/bin:/bin");
    l->ExecuteItem(Row(l, "notes.txt"));
    EXPECT_EQ(Read(T.Path("bin/opened")), "") << "the opener was waited for";
    Write(T.Path("bin/release"), "");
    EXPECT_TRUE(WaitFor([&] { return Read(T.Path("bin/opened")) == T.Path("notes.txt"); }));
  }
  EnvScope path("PATH", T.Path("nowhere"));
  try {
    l->ExecuteItem(Row(l, "notes.txt"));
    ADD_FAILURE() << "no error";
  } catch (const EcxShellError& e) {
    EXPECT_EQ(e.Message(), "Не удалось открыть \"" + T.Path("notes.txt") + "\": не найдена программа xdg-open (пакет xdg-utils)");
  }
}

TEST_F(ActionsTest, DragFromTheTreeOntoAListFolderMovesTheFolder) {
  auto* t = MakeTree(T.Root());
  auto* l = MakeList(T.Root());
  l->Options()->SetTrackShellChanges(false);
  T.File("docs/inside.txt");
  TTreeNode* docs = Child(t->Items()->GetFirstNode(), "docs");
  ASSERT_NE(docs, nullptr);
  const POINT from = NodePoint(t, docs), to = RowPoint(l, Row(l, "music"));
  headless::MouseMove(from.x, from.y);
  headless::MouseDown();
  headless::MouseMove(from.x + 12, from.y);
  headless::MouseMove(to.x, to.y);
  headless::MouseUp();
  headless::RunUntilIdle();
  EXPECT_TRUE(Exists(T.Path("music/docs/inside.txt")));
  EXPECT_FALSE(Exists(T.Path("docs")));
  // The tree's folder was read again after the drag: the node is gone.
  EXPECT_EQ(Child(t->Items()->GetFirstNode(), "docs"), nullptr);
}

TEST_F(ActionsTest, TreeInfoTipsAreTheNodesHints) {
  auto* t = MakeTree(T.Root());
  EXPECT_TRUE(t->ShowHint());  // Options.ShowToolTip: cut-off labels
  t->Options()->SetShowToolTip(false);
  EXPECT_FALSE(t->ShowHint());
  t->SetShowInfoTips(true);
  EXPECT_TRUE(t->ShowHint());
  EXPECT_EQ(GetWindowLong(t->Handle(), GWL_STYLE) & (TVS_INFOTIP | TVS_NOTOOLTIPS), TVS_INFOTIP);
  TTreeNode* notes = Child(t->Items()->GetFirstNode(), "notes.txt");
  ASSERT_NE(notes, nullptr);
  const RECT r = notes->DisplayRect(false);
  THintInfo info;
  info.CursorPos = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  t->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.HintStr.substr(0, info.HintStr.find('\n')), "Тип: Text Document");
  EXPECT_NE(info.HintStr.find("\nРазмер: 2 КБ\nДата изменения: "), String::npos);
  EXPECT_EQ(info.CursorRect.top, r.top);
  // The root node has no tip.
  const RECT root = t->Items()->GetFirstNode()->DisplayRect(true);
  info.CursorPos = POINT{root.left + 2, (root.top + root.bottom) / 2};
  t->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_TRUE(info.HintStr.empty());
}

TEST_F(ActionsTest, ACutOffNodeShowsItsWholeLabelWhileShowToolTipIsSet) {
  const std::string name = "Резервные копии базы данных за декабрь";
  T.Dir(name);
  auto* t = MakeTree(T.Root());
  t->SetWidth(150);
  headless::RunUntilIdle();
  auto hintAt = [&](TTreeNode* node, int dx) {
    const RECT r = node->DisplayRect(true);
    THintInfo info;
    info.CursorPos = POINT{r.left + dx, (r.top + r.bottom) / 2};
    t->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
    return info;
  };
  TTreeNode* cut = Child(t->Items()->GetFirstNode(), name);
  TTreeNode* whole = Child(t->Items()->GetFirstNode(), "docs");
  ASSERT_TRUE(cut && whole);
  ASSERT_GT(cut->DisplayRect(true).right, t->ClientWidth());
  EXPECT_TRUE(t->ShowHint());
  THintInfo info = hintAt(cut, 4);
  EXPECT_EQ(info.HintStr, name);
  // Over the label itself, and only while the pointer stays on the label.
  const RECT label = cut->DisplayRect(true);
  EXPECT_EQ(info.HintPos.x, t->ClientToScreen(POINT{label.left, 0}).x);
  EXPECT_EQ(info.HintPos.y, t->ClientToScreen(POINT{0, label.top}).y);
  EXPECT_EQ(info.CursorRect.left, label.left);
  EXPECT_EQ(info.CursorRect.right, label.right);
  EXPECT_EQ(hintAt(whole, 4).HintStr, "");  // a label shown whole needs no hint
  // Scrolled sideways, a label cut at the left shows whole as well.
  const int shift = whole->DisplayRect(true).left + 4;
  SendMessage(t->Handle(), WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, shift), 0);
  ASSERT_EQ(whole->DisplayRect(true).left, -4);
  EXPECT_EQ(hintAt(whole, 6).HintStr, "docs");
  SendMessage(t->Handle(), WM_HSCROLL, SB_LEFT, 0);
  // Without ShowToolTip there is none, and the tree asks for no hints.
  t->Options()->SetShowToolTip(false);
  EXPECT_FALSE(t->ShowHint());
  EXPECT_EQ(hintAt(cut, 4).HintStr, "");
  EXPECT_EQ(GetWindowLong(t->Handle(), GWL_STYLE) & (TVS_INFOTIP | TVS_NOTOOLTIPS), TVS_NOTOOLTIPS);
}

TEST_F(ActionsTest, WithDragScrollADragNearAnEdgeScrollsTheView) {
  for (int i = 0; i < 60; ++i) Write(T.Path("docs/f" + std::to_string(100 + i)), "x");
  auto* l = MakeList(T.Path("docs"));
  auto* t = MakeTree(T.Path("docs"));
  t->Options()->SetShowNonFolders(true);
  headless::RunUntilIdle();
  t->Items()->GetFirstNode()->Expand(false);
  headless::RunUntilIdle();
  struct Case {
    const char* name;
    TWinControl* view;
    TcxDragDropSettings* settings;
    std::function<int()> top;
  };
  const Case cases[] = {
      {"list", l, l->DragDropSettings(), [&] { return l->TopItem() ? l->TopItem()->Index() : -1; }},
      {"tree", t, t->DragDropSettings(), [&] { return t->TopItem() ? t->TopItem()->AbsoluteIndex() : -1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const POINT bottom = c.view->ClientToScreen(POINT{60, c.view->ClientHeight() - 3});
    auto dragAt = [&](POINT p, int steps) {
      headless::XdndEnter({CFSTR_URILIST});
      for (int i = 0; i < steps; ++i) headless::XdndPosition(p.x, p.y + (i % 2), DROPEFFECT_COPY);
      headless::XdndLeave();
      headless::RunUntilIdle();
    };
    EXPECT_FALSE(c.settings->Scroll());
    dragAt(bottom, 3);
    EXPECT_EQ(c.top(), 0);  // not asked for: the view stays
    c.settings->SetScroll(true);
    dragAt(bottom, 4);
    EXPECT_EQ(c.top(), 3);  // a line at each step near the bottom after the one that enters
    // Near the top of the rows, back up; in the middle, nothing moves.
    dragAt(c.view->ClientToScreen(POINT{60, c.view->ClientHeight() / 2}), 3);
    EXPECT_EQ(c.top(), 3);
    TListItem* first = c.view == l ? l->TopItem() : nullptr;
    const int rowsTop = first ? first->DisplayRect(drBounds).top : 0;
    dragAt(c.view->ClientToScreen(POINT{60, rowsTop + 2}), 3);
    EXPECT_EQ(c.top(), 1);
  }
}

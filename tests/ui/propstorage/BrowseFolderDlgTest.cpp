// The folder picker, answered through the headless driver, and the small desktop routines.

#include <algorithm>
#include <fstream>

#include "Artifacts.h"
#include "PropStorageSupport.h"
#include "rtl/Files.h"
#include "ui/propstorage/BrowseFolderDlg.h"

using namespace pst;

namespace {

class BrowseFolderTest : public PropStorageTest {
protected:
  void SetUp() override {
    PropStorageTest::SetUp();
    Folders = Dir + "/folders";
    CreateDir(Folders);
    CreateDir(Folders + "/Backup");
    CreateDir(Folders + "/Архив");
    std::ofstream(Folders + "/file.txt") << "x";
  }
  void TearDown() override {
    SetHelpContextHandler(nullptr);
    PropStorageTest::TearDown();
  }
  static HWND Dialog() { return headless::ActiveWindow(); }
  static HWND Ctl(int id) { return headless::FindChildById(Dialog(), id); }
  static String EditText() {
    char buf[MAX_PATH] = {};
    GetWindowText(Ctl(idDlgFolderEdit), buf, sizeof buf);
    return buf;
  }
  static bool OkEnabled() { return IsWindowEnabled(GetDlgItem(Dialog(), IDOK)); }

  String Folders;
};

TEST_F(BrowseFolderTest, PreselectsTheFolderAndReturnsItWithoutTheTrailingSeparator) {
  String folder = Folders + "/Backup/";
  String shown;
  headless::WhenIdle([&] {
    shown = EditText();
    headless::ClickButton(Dialog(), "OK");
  });
  EXPECT_TRUE(BrowseForDirectory(folder, "Директория для архивных копий"));
  EXPECT_EQ(folder, Folders + "/Backup");
  EXPECT_EQ(shown, Folders + "/Backup");
}

TEST_F(BrowseFolderTest, ChoosingFromTheTreeAndCancelling) {
  String folder = Folders;
  headless::WhenIdle([] { EXPECT_TRUE(headless::ClickTreeItem(Ctl(idDlgFolderTree), "Архив")); });
  headless::WhenIdle([] { headless::ClickButton(Dialog(), "OK"); });
  EXPECT_TRUE(BrowseForDirectory(folder, ""));
  EXPECT_EQ(folder, Folders + "/Архив");

  headless::WhenIdle([] { headless::KeyPress(VK_ESCAPE); });
  EXPECT_FALSE(BrowseForDirectory(folder, ""));
  EXPECT_EQ(folder, Folders + "/Архив");
}

TEST_F(BrowseFolderTest, OkIsEnabledOnlyOnExistingFolders) {
  auto* dlg = New<TBrowseFolderDlg>(Application);
  dlg->SetFolderName(Folders);
  std::vector<String> selections;
  dlg->OnSelChanged = [&](TObject* sender) { selections.push_back(static_cast<TBrowseFolderDlg*>(sender)->SelectedName()); };
  bool onMissing = true, onExisting = false;
  headless::WhenIdle([&] {
    // A folder removed while the dialog is open is still in the tree: choosing it disables OK.
    RemoveDir(Folders + "/Backup");
    EXPECT_TRUE(headless::ClickTreeItem(Ctl(idDlgFolderTree), "Backup"));
  });
  headless::WhenIdle([&] {
    onMissing = OkEnabled();
    EXPECT_TRUE(headless::ClickTreeItem(Ctl(idDlgFolderTree), "Архив"));
  });
  headless::WhenIdle([&] {
    onExisting = OkEnabled();
    headless::ClickButton(Dialog(), "OK");
  });
  EXPECT_TRUE(dlg->Execute());
  EXPECT_FALSE(onMissing);
  EXPECT_TRUE(onExisting);
  EXPECT_EQ(dlg->FolderName(), Folders + "/Архив");
  ASSERT_GE(selections.size(), 3u);
  EXPECT_EQ(selections.front(), Folders);  // the preselection
  EXPECT_NE(std::find(selections.begin(), selections.end(), Folders + "/Backup"), selections.end());
  EXPECT_EQ(dlg->Handle(), nullptr);       // the dialog window is gone
  dlg->Free();
}

TEST_F(BrowseFolderTest, MissingInitialFolderOpensWithoutPreselection) {
  auto* dlg = New<TBrowseFolderDlg>(Application);
  dlg->SetFolderName(Folders + "/gone");
  int initialized = 0;
  dlg->OnInitialized = [&](TObject*) { ++initialized; };
  String shown;
  headless::WhenIdle([&] {
    shown = EditText();
    headless::KeyPress(VK_ESCAPE);
  });
  EXPECT_FALSE(dlg->Execute());
  EXPECT_EQ(initialized, 1);
  EXPECT_NE(shown, Folders + "/gone");
  EXPECT_EQ(dlg->FolderName(), Folders + "/gone");  // unchanged by cancel
  dlg->Free();
}

TEST_F(BrowseFolderTest, HelpButtonAppearsOnlyWithAHelpContextAndOpensIt) {
  std::vector<THelpContext> opened;
  SetHelpContextHandler([&](THelpContext c) { opened.push_back(c); });
  String folder = Folders;
  bool withoutHelp = true;
  headless::WhenIdle([&] {
    withoutHelp = headless::FindChild(Dialog(), "BUTTON", "Справка") != nullptr;
    headless::KeyPress(VK_ESCAPE);
  });
  EXPECT_FALSE(BrowseForDirectory(folder, "", 0));
  EXPECT_FALSE(withoutHelp);

  RECT help{}, ok{};
  headless::WhenIdle([&] {
    HWND button = headless::FindChild(Dialog(), "BUTTON", "Справка");
    ASSERT_NE(button, nullptr);
    GetWindowRect(button, &help);
    MapWindowPoints(nullptr, Dialog(), reinterpret_cast<POINT*>(&help), 2);
    GetWindowRect(GetDlgItem(Dialog(), IDOK), &ok);
    MapWindowPoints(nullptr, Dialog(), reinterpret_cast<POINT*>(&ok), 2);
    EXPECT_TRUE(headless::ClickButton(Dialog(), "Справка"));
  });
  headless::WhenIdle([] { headless::KeyPress(VK_ESCAPE); });
  EXPECT_FALSE(BrowseForDirectory(folder, "", 42));
  EXPECT_EQ(opened, std::vector<THelpContext>{42});
  EXPECT_EQ(help.left, 12);
  EXPECT_EQ(help.top, ok.top);
  EXPECT_EQ(help.right - help.left, ok.right - ok.left);
}

TEST_F(BrowseFolderTest, DialogIsCentredOnTheScreen) {
  RECT r{};
  headless::WhenIdle([&] {
    GetWindowRect(Dialog(), &r);
    headless::KeyPress(VK_ESCAPE);
  });
  String folder = Folders;
  EXPECT_FALSE(BrowseForDirectory(folder, ""));
  const int w = r.right - r.left, h = r.bottom - r.top;
  EXPECT_EQ(r.left, (1024 - w) / 2);
  EXPECT_EQ(r.top, (768 - h) / 2);
}

// A folder named in another encoding: the picker shows each byte as the program writes it, in the tree and
// in the edit, and hands back the folder's bytes, chosen from the tree or typed in that writing.
TEST_F(BrowseFolderTest, AFolderNamedOutsideUtf8IsShownAsTheProgramWritesItAndChosenByItsBytes) {
  const String cp1251 = Folders + "/\xC1\xF3\xF5 1251";  // "Бух" in CP1251
  ASSERT_TRUE(CreateDir(cp1251));
  String folder = Folders;
  String shown;
  headless::WhenIdle([&] { EXPECT_TRUE(headless::ClickTreeItem(Ctl(idDlgFolderTree), "\\xC1\\xF3\\xF5 1251")); });
  bool okEnabled = false, refused = false;
  // OK; a dialog that did not take the folder (OK disabled, or a box saying it finds no such folder) is
  // closed after it, box first.
  auto take = [&] {
    okEnabled = OkEnabled();
    headless::ClickButton(Dialog(), "OK");
    headless::WhenIdle([&] {
      refused = true;
      if (headless::FindTopLevel("Предупреждение")) {
        headless::KeyPress(VK_ESCAPE);
        headless::WhenIdle([] { headless::KeyPress(VK_ESCAPE); });
      } else {
        headless::KeyPress(VK_ESCAPE);
      }
    });
  };
  headless::WhenIdle([&] {
    shown = EditText();
    take();
  });
  EXPECT_TRUE(BrowseForDirectory(folder, ""));
  headless::ClearIdleSteps();
  EXPECT_EQ(shown, FileNameText(cp1251));
  EXPECT_TRUE(okEnabled);
  EXPECT_FALSE(refused);
  EXPECT_EQ(folder, cp1251);

  // Typed: small hexadecimal letters name the same bytes, an existing folder that OK takes.
  folder = Folders;
  headless::WhenIdle([&] {
    SetWindowText(Ctl(idDlgFolderEdit), (Folders + "/\\xc1\\xf3\\xf5 1251").c_str());
    take();
  });
  EXPECT_TRUE(BrowseForDirectory(folder, ""));
  headless::ClearIdleSteps();
  EXPECT_TRUE(okEnabled);
  EXPECT_FALSE(refused);
  EXPECT_EQ(folder, cp1251);
}

// What the tree draws for that folder, pixel by pixel, is what it draws for the text the program writes
// for the name: not the replacement character (which the program's font lacks, drawing an empty box) for
// each byte. The references are items put beside it in the same tree, with the same font and colours.
TEST_F(BrowseFolderTest, TheTreeDrawsAFolderNamedOutsideUtf8AsItsTextNotAsReplacementCharacters) {
  const String name = "\xC1\xF3\xF5 1251";
  ASSERT_TRUE(CreateDir(Folders + "/" + name));
  auto textOf = [](HWND tree, HTREEITEM item) {
    char buf[1024] = {};
    TVITEM tv{};
    tv.mask = TVIF_TEXT | TVIF_HANDLE;
    tv.hItem = item;
    tv.pszText = buf;
    tv.cchTextMax = sizeof buf;
    SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&tv));
    return String(buf);
  };
  // The label of an item as drawn: its size and every pixel in it.
  auto label = [](HWND tree, HTREEITEM item) {
    SendMessage(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    UpdateWindow(tree);
    RECT r{};
    TreeItemToRect(item, &r);
    EXPECT_TRUE(SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)));
    std::string pixels = std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + ":";
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const uint32_t p = headless::Pixel(tree, x, y);
        pixels.append({static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)});
      }
    return pixels;
  };
  std::string drawn, asText, asReplacements;
  String itemText;
  headless::WhenIdle([&] {
    // Whatever the checks find, the dialog closes.
    [&] {
      HWND dialog = Dialog(), tree = Ctl(idDlgFolderTree);
      auto selected = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
      ASSERT_NE(selected, nullptr);  // the folders' folder, opened
      HTREEITEM item = nullptr;
      auto next = [&](HTREEITEM from, WPARAM how) {
        return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(from)));
      };
      for (HTREEITEM c = next(selected, TVGN_CHILD); c; c = next(c, TVGN_NEXT))
        if (textOf(tree, c).find("1251") != String::npos) item = c;
      ASSERT_NE(item, nullptr);
      itemText = textOf(tree, item);
      auto reference = [&](const String& text) {
        TVINSERTSTRUCT ins{};
        ins.hParent = selected;
        ins.hInsertAfter = TVI_LAST;
        ins.item.mask = TVIF_TEXT;
        ins.item.pszText = const_cast<char*>(text.c_str());
        return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&ins)));
      };
      HTREEITEM text = reference(FileNameText(name));
      HTREEITEM replacements = reference(name);  // the bytes as they are: each reads as U+FFFD
      drawn = label(tree, item);
      asText = label(tree, text);
      asReplacements = label(tree, replacements);
      EXPECT_TRUE(headless::SavePng(dialog, ArtifactPath("browse-folder-cp1251.png").c_str()));
    }();
    headless::KeyPress(VK_ESCAPE);
  });
  String folder = Folders;
  EXPECT_FALSE(BrowseForDirectory(folder, ""));
  EXPECT_EQ(itemText, "\\xC1\\xF3\\xF5 1251");
  ASSERT_FALSE(drawn.empty());
  EXPECT_NE(asText, asReplacements);  // the two references tell the drawings apart
  EXPECT_TRUE(drawn == asText) << "the folder's label is not drawn as the text the program writes for it";
  EXPECT_FALSE(drawn == asReplacements);
}

TEST(DesktopRoutinesTest, TrailingSeparatorIsTrimmedExceptFromARoot) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {{"/home/user/", "/home/user"}, {"/home/user", "/home/user"}, {"/", "/"}, {"", ""},
                        {"C:\\", "C:\\"},              {"C:\\Data\\", "C:\\Data"},   {"a/", "a"}, {"//", "/"}};
  for (const Case& c : cases) EXPECT_EQ(TrimTrailingBackslash(c.in), c.out) << c.in;
}

TEST_F(BrowseFolderTest, RectanglesAreFittedOntoTheScreenAndWindowsCentred) {
  struct Case {
    RECT in, out;
  };
  const Case cases[] = {{{900, 700, 1100, 800}, {824, 668, 1024, 768}},
                        {{-50, -20, 150, 80}, {0, 0, 200, 100}},
                        {{-10, -10, 2000, 1000}, {0, 0, 2010, 1010}},  // larger than the screen: top left
                        {{10, 10, 20, 20}, {10, 10, 20, 20}}};
  for (const Case& c : cases) {
    RECT r = c.in;
    FitRectToScreen(r);
    EXPECT_EQ(r, c.out);
  }
  TfmMain* form = MakeMain();
  form->Show();
  form->SetBounds(5, 5, 400, 300);
  CenterWindowOnScreen(form->Handle());
  EXPECT_EQ(form->BoundsRect(), (RECT{312, 234, 712, 534}));
  form->SetBounds(5, 5, 1500, 900);  // the window system keeps it a little larger than the screen
  RECT big{};
  GetWindowRect(form->Handle(), &big);
  const int32_t w = big.right - big.left, h = big.bottom - big.top;
  ASSERT_GT(w, 1024);
  CenterWindowOnScreen(form->Handle());
  EXPECT_EQ(form->BoundsRect(), (RECT{0, 0, w, h}));
  form->Free();
}

TEST_F(BrowseFolderTest, ExtraCursorsAreRegistered) {
  RegisterDesktopCursors();
  EXPECT_NE(Screen->Cursors(crHandCursorEh), nullptr);
  EXPECT_EQ(Screen->Cursors(crDragCursorEh), Screen->Cursors(crDrag));
}

}  // namespace

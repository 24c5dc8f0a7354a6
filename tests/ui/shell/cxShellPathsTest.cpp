// Path kinds, name paths and their resolution, display texts, the special-folder table.
#include "ShellSupport.h"
#include "ui/shell/cxShellListView.h"

using shell_test::ShellTest;

namespace {

// Checks how path texts are classified, resolved against a root folder and turned back into text,
// along with visibility flags and the special-folder table. This bare root has no control behind
// it and lets ResolvePath be tested without a window. The classification and flag tests work on
// values alone, while the resolution test needs real folders because names are looked up on disk.
class TPathRoot : public TcxCustomShellRoot {
  RTL_CLASS(TPathRoot, TcxCustomShellRoot)
public:
  TPathRoot() : TcxCustomShellRoot(nullptr, nullptr) {}
  void RootUpdated() override {}
};
RTL_DEFINE_CLASS(TPathRoot)

}  // namespace

TEST(cxShellPaths, Classification) {
  // May be null when the variable is unset, so the home check at the end runs only for an absolute
  // value.
  const char* home = std::getenv("HOME");
  struct Row {
    std::string in, current;
    bool relative;
    TcxShellPathKind kind;
    // Empty means that the rewritten text is not compared, only the kind.
    std::string out;
  } rows[] = {
      {"", "/x", true, spkInvalid, ""},
      {"/", "/x", false, spkAbsolute, "/"},
      {"/usr/lib/", "/x", false, spkAbsolute, "/usr/lib"},
      {"docs/a", "/home/u", false, spkRelative, "docs/a"},
      {"docs/a", "/home/u", true, spkAbsolute, "/home/u/docs/a"},
      {"docs", "/", true, spkAbsolute, "/docs"},
      {"::{9C211B58-E6F1-456A-9F22-7B3B418A7BB1}/a/b", "/", false, spkDesktopNames, ""},
      {"::{63be9adb-e4b5-4623-96aa-57440b4ef5a8}", "/", false, spkRootNames, ""},
      {"::{00000000-0000-0000-0000-000000000000}", "/", false, spkShell, ""},
      {"::{9C211B58-E6F1-456A-9F22-7B3B418A7BB1}x", "/", false, spkShell, ""},
  };
  for (const Row& r : rows) {
    // ClassifyPath rewrites its argument, so each row works on a copy. "/usr/lib/" loses its last
    // slash, and "docs/a" with current "/home/u" becomes "/home/u/docs/a" only when the relative
    // flag is true.
    std::string p = r.in;
    // A names marker counts only when it stands alone or a slash follows; with an x right after
    // it, the text is taken as spkShell.
    EXPECT_EQ(ClassifyPath(p, r.current, r.relative), r.kind) << r.in;
    if (!r.out.empty()) {
      EXPECT_EQ(p, r.out) << r.in;
    }
  }
  if (home && home[0] == '/') {
    std::string p = "~/Music";
    EXPECT_EQ(ClassifyPath(p, "/", false), spkAbsolute);
    EXPECT_EQ(p, std::string(home) + "/Music");
  }
}

TEST(cxShellPaths, VisibilityAndFlags) {
  EXPECT_TRUE(IsVisible(cxsvfFolders, SFGAO_FOLDER));
  EXPECT_FALSE(IsVisible(cxsvfFolders, 0));
  // The hidden attribute rules an entry out even when its type is wanted, unless the hidden flag
  // is given as well.
  EXPECT_FALSE(IsVisible(cxsvfFolders | cxsvfNonFolders, SFGAO_FOLDER | SFGAO_HIDDEN));
  EXPECT_TRUE(IsVisible(cxsvfFolders | cxsvfHidden, SFGAO_FOLDER | SFGAO_HIDDEN));
  EXPECT_FALSE(IsVisible(cxsvfNonFolders, SFGAO_FOLDER));
  // 7 sets all three view flags, so all three enumeration flags must come out.
  EXPECT_EQ(cxShellViewFlagsToEnumFlags(7), SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN);
}

TEST_F(ShellTest, NamePathsRoundTripAndFailOnAMisspeltPart) {
  T.Dir("Alpha");
  T.Dir("Alpha/Beta");
  T.File("Alpha/Beta/Gamma.txt");
  T.Dir(".hid");
  TPathRoot root;
  root.SetBrowseFolder(bfCustomPath);
  root.SetCustomPath(T.Root());
  const TcxShellViewFlags all = cxsvfFolders | cxsvfNonFolders;
  // Turns a failed resolution into "<nil>", so hits and misses can both be compared as text. The
  // last argument tells whether the result must lie under the root: "/usr" fails with true and
  // resolves with false.
  auto resolve = [&](const std::string& text, TcxShellViewFlags f = cxsvfFolders | cxsvfNonFolders, bool below = true) {
    TcxPidlHolder p(ResolvePath(text, &root, f, below));
    return p.Get() ? PidlToPath(p.Get()) : std::string("<nil>");
  };
  const std::string rootNames = std::string(cxShellRootNamesMarker);
  EXPECT_EQ(resolve(rootNames + "/Alpha/Beta/Gamma.txt"), T.Path("Alpha/Beta/Gamma.txt"));
  EXPECT_EQ(resolve(rootNames + "/alpha/BETA"), T.Path("Alpha/Beta"));  // case ignored when nothing matches exactly
  EXPECT_EQ(resolve(rootNames + "/Alpha/Typo/Gamma.txt"), "<nil>");     // never skips a part
  EXPECT_EQ(resolve(rootNames + "/Alpha/Beta/Gamma.txt", cxsvfFolders), "<nil>");  // files not shown
  // A marker with nothing after it stands for the root itself, as does an empty text below.
  EXPECT_EQ(resolve(rootNames), T.Root());
  EXPECT_EQ(resolve(std::string(cxShellDesktopNamesMarker) + T.Root() + "/Alpha"), T.Path("Alpha"));
  EXPECT_EQ(resolve(""), T.Root());
  EXPECT_EQ(resolve("Alpha/Beta"), T.Path("Alpha/Beta"));
  EXPECT_EQ(resolve(T.Path("Alpha/Beta") + "/"), T.Path("Alpha/Beta"));
  EXPECT_EQ(resolve("/usr"), "<nil>");  // outside the root
  EXPECT_EQ(resolve("/usr", all, false), "/usr");
  EXPECT_EQ(resolve(".hid"), "<nil>");  // hidden without the flag
  EXPECT_EQ(resolve(".hid", all | cxsvfHidden), T.Path(".hid"));
  EXPECT_EQ(resolve("::{00000000-0000-0000-0000-000000000000}"), "<nil>");
  EXPECT_EQ(resolve("Alpha/../Alpha/Beta"), T.Path("Alpha/Beta"));

  TcxPidlHolder gamma(T.Pidl("Alpha/Beta/Gamma.txt"));
  // True gives the full path and false just the last name; the empty list, which is the desktop,
  // gives "/" even with false.
  EXPECT_EQ(GetPidlDisplayPath(gamma.Get(), true), T.Path("Alpha/Beta/Gamma.txt"));
  EXPECT_EQ(GetPidlDisplayPath(gamma.Get(), false), "Gamma.txt");
  TcxPidlHolder desktop(CreateEmptyPidl());
  EXPECT_EQ(GetPidlDisplayPath(desktop.Get(), false), "/");
}

TEST_F(ShellTest, SpecialFolderTableHasTheDesktopAndDrives) {
  const auto& rows = cxShellSpecialFolders();
  // Stops the test here if the size differs, since rows up to 17 are indexed below.
  ASSERT_EQ(rows.size(), 35u);
  ASSERT_NE(rows[0].SpecialPidl, nullptr);
  // An empty list is not the same as none: the desktop has a list of size 0, while row 4 has a
  // null pointer because there is no such folder.
  EXPECT_EQ(GetPidlSize(rows[0].SpecialPidl), 0u);
  EXPECT_EQ(rows[0].Name, "/");
  EXPECT_EQ(rows[17].Name, "/");
  EXPECT_EQ(rows[4].SpecialPidl, nullptr);  // no printers folder here
}

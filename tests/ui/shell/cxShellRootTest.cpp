// Roots (special folders and typed paths), options, drag settings and the drop source.
#include <cstdlib>

#include "MutationLoop.h"
#include "ShellSupport.h"
#include "forms/Controls.h"

using shell_test::ShellTest;

namespace {

// Counts RootUpdated calls, which lets a test tell a path that was merely stored from one that was
// resolved.
class TTestRoot : public TcxCustomShellRoot {
  RTL_CLASS(TTestRoot, TcxCustomShellRoot)
public:
  TTestRoot() : TcxCustomShellRoot(nullptr, nullptr) {}
  void RootUpdated() override { ++Updates; }
  int Updates = 0;
};
RTL_DEFINE_CLASS(TTestRoot)

// Points the XDG folders at the case's tree for its duration.
class EnvGuard {
public:
  EnvGuard(const char* name, const std::string& value) : FName(name) {
    const char* old = std::getenv(name);
    // Tells a variable that was unset from one set to an empty value, so that the destructor
    // unsets the first and puts back the second.
    FHad = old != nullptr;
    // Copied before setenv, which may overwrite the storage getenv points to.
    if (FHad) FOld = old;
    setenv(name, value.c_str(), 1);
  }
  ~EnvGuard() {
    if (FHad) setenv(FName, FOld.c_str(), 1);
    else unsetenv(FName);
  }

private:
  // Kept as a pointer, so the name must outlive the guard; the literals passed below do.
  const char* FName;
  bool FHad = false;
  std::string FOld;
};

}  // namespace

TEST_F(ShellTest, DesktopRootIsTheFileSystemRoot) {
  TTestRoot root;
  root.CheckRoot();
  EXPECT_TRUE(root.IsValid());
  EXPECT_EQ(GetPidlSize(root.RootPidl()), 0u);
  EXPECT_EQ(root.Attributes(), 0x40000000u);
  EXPECT_EQ(root.GetPath(), "/");
  EXPECT_EQ(root.Updates, 1);
}

TEST_F(ShellTest, SpecialFoldersFollowTheUserDirectories) {
  T.Dir("config");
  T.Dir("config/autostart");
  T.Dir("Tunes");
  {
    // The inner block closes the stream, so the text is written out before a root reads it.
    std::ofstream f(T.Path("config/user-dirs.dirs"));
    f << "# written by a test\nXDG_MUSIC_DIR=\"$HOME/Tunes\"\n";
  }
  // With HOME at the tree's root, $HOME/Tunes in the file above becomes the Tunes folder made
  // here.
  EnvGuard home("HOME", T.Root());
  EnvGuard config("XDG_CONFIG_HOME", T.Path("config"));
  TTestRoot root;
  root.SetBrowseFolder(bfMyMusic);
  EXPECT_EQ(root.GetPath(), T.Path("Tunes"));
  root.SetBrowseFolder(bfStartUp);
  const String startup = root.GetPath();
  EXPECT_EQ(startup, T.Path("config/autostart"));
  root.SetBrowseFolder(bfAltStartup);
  EXPECT_EQ(root.GetPath(), startup);
  root.SetBrowseFolder(bfProfile);
  EXPECT_EQ(root.GetPath(), T.Root());
  // A folder the system does not have raises and the previous one stays.
  EXPECT_THROW(root.SetBrowseFolder(bfPrinters), Exception);
  EXPECT_EQ(root.BrowseFolder(), bfProfile);
  EXPECT_EQ(root.GetPath(), T.Root());
}

TEST_F(ShellTest, CustomPathRules) {
  T.Dir("a");
  T.Dir("b");
  TTestRoot root;
  int changed = 0;
  root.OnFolderChanged = [&](TObject*) { ++changed; };
  root.SetCustomPath(T.Path("a"));  // not the custom path kind: stored, nothing resolved
  EXPECT_EQ(root.RootPidl(), nullptr);
  EXPECT_EQ(root.Updates, 0);
  // The change event fires for a stored value too, though the root is not updated.
  EXPECT_EQ(changed, 1);
  root.SetBrowseFolder(bfCustomPath);
  EXPECT_EQ(root.GetPath(), T.Path("a"));
  const int updates = root.Updates;
  root.SetBrowseFolder(bfCustomPath);  // the same value with a list: nothing to do
  EXPECT_EQ(root.Updates, updates);
  // Now the kind is bfCustomPath, so the path is resolved at once; the failure leaves both the
  // property and the root at the earlier folder.
  EXPECT_THROW(root.SetCustomPath(T.Path("missing")), Exception);
  EXPECT_EQ(root.CustomPath(), T.Path("a"));
  EXPECT_EQ(root.GetPath(), T.Path("a"));
  // Linked assignment copies and does not echo the change.
  TTestRoot other;
  const int before = changed;
  other.OnFolderChanged = [&](TObject*) { ++changed; };
  other.AssignFromLinked(&root);
  EXPECT_EQ(other.GetPath(), T.Path("a"));
  EXPECT_EQ(changed, before);
  // The path is already equal after the linked copy, yet a plain Assign still notifies, exactly
  // once.
  other.Assign(&root);
  EXPECT_EQ(changed, before + 1);
}

TEST(cxShellUserDirs, ReaderIsBounded) {
  const std::string text =
      "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n# comment\nXDG_MUSIC_DIR=\"/srv/music\"\n  XDG_PICTURES_DIR=\"$HOME\"\n"
      "XDG_VIDEOS_DIR=relative\nXDG_TEMPLATES_DIR=\"$HOMEX/t\"\n";
  EXPECT_EQ(cxReadUserDirsEntry(text, "XDG_DESKTOP_DIR", "/home/u"), "/home/u/Desktop");
  EXPECT_EQ(cxReadUserDirsEntry(text, "XDG_MUSIC_DIR", "/home/u"), "/srv/music");
  EXPECT_EQ(cxReadUserDirsEntry(text, "XDG_PICTURES_DIR", "/home/u"), "/home/u");
  EXPECT_EQ(cxReadUserDirsEntry(text, "XDG_VIDEOS_DIR", "/home/u"), "");
  // $HOMEX is another variable: matching just the prefix $HOME would have given /home/uX/t.
  EXPECT_EQ(cxReadUserDirsEntry(text, "XDG_TEMPLATES_DIR", "/home/u"), "");
  EXPECT_THROW(cxReadUserDirsEntry(std::string(70000, 'x'), "XDG_MUSIC_DIR", "/h"), EcxShellError);
  // However the text is changed, the result is either empty or an absolute path, the same rule
  // that turns the relative entry above into an empty string.
  mutation::Run(text, [](const std::string& input) {
    std::string v = cxReadUserDirsEntry(input, "XDG_MUSIC_DIR", "/home/u");
    EXPECT_TRUE(v.empty() || v[0] == '/');
  });
}

TEST(cxShellSettings, OptionsDragSettingsAndDropSource) {
  TcxShellOptions o(nullptr);
  EXPECT_EQ(o.EnumFlags(), SHCONTF_FOLDERS | SHCONTF_NONFOLDERS);
  o.SetShowHidden(true);
  o.SetShowFolders(false);
  EXPECT_EQ(o.EnumFlags(), SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN);
  int tips = 0;
  o.OnShowToolTipChanged = [&](TObject*) { ++tips; };
  o.SetShowToolTip(true);
  // Tips start switched on, so setting true changes nothing and does not fire; the first real
  // change does.
  EXPECT_EQ(tips, 0);
  o.SetShowToolTip(false);
  EXPECT_EQ(tips, 1);
  TcxShellOptions copy(nullptr);
  copy.Assign(&o);
  EXPECT_EQ(copy.EnumFlags(), o.EnumFlags());
  EXPECT_FALSE(copy.ShowToolTip());

  TcxDragDropSettings d;
  EXPECT_EQ(d.DefaultDropEffectValue(), DROPEFFECT_MOVE);
  EXPECT_EQ(d.DropEffectMask(), DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
  d.SetDropEffect(TcxDropEffectSet{deLink});
  d.SetDefaultDropEffect(deCopy);
  EXPECT_EQ(d.DropEffectMask(), DROPEFFECT_LINK);
  // The default effect is not held to the allowed set: copy stays the default while the mask holds
  // link alone.
  EXPECT_EQ(d.DefaultDropEffectValue(), DROPEFFECT_COPY);

  TcxDropSource s(nullptr);
  // A cancel wins over a button still held; otherwise a held button goes on with the drag, and
  // releasing it drops.
  EXPECT_EQ(s.QueryContinueDrag(true, MK_LBUTTON), DRAGDROP_S_CANCEL);
  EXPECT_EQ(s.QueryContinueDrag(false, MK_RBUTTON), S_OK);
  EXPECT_EQ(s.QueryContinueDrag(false, 0), DRAGDROP_S_DROP);
  EXPECT_EQ(s.GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
}

// Item identifier lists, the folder object over temporary trees, item records, details, change tracking.
#include <algorithm>
#include <vector>

#include "MutationLoop.h"
#include "ShellSupport.h"
#include "rtl/Files.h"

using shell_test::ShellTest;

namespace {

std::string Names(const TcxShellFolder& folder, DWORD flags) {
  std::vector<std::string> names;
  auto e = folder.EnumObjects(flags);
  if (!e) return "<none>";
  // Next gives one list per entry and null at the end. The caller owns each list, so it is freed
  // once its name is copied.
  while (LPITEMIDLIST p = e->Next()) {
    names.push_back(PidlItemName(p));
    FreePidl(p);
  }
  std::sort(names.begin(), names.end());
  std::string out;
  // The comma goes before each name but the first, recognised by out still being empty.
  for (const auto& n : names) out += (out.empty() ? "" : ",") + n;
  return out;
}

}  // namespace

TEST(cxShellPidl, PathsRoundTripWhateverTheirLengthAndBytes) {
  // The path has seven names, three of them up to 250 bytes or not text at all, and four of 255,
  // the longest name common file systems allow. With separators it comes to 1483 bytes.
  const std::string longPath = "/" + std::string(200, 'a') + "/" + std::string(250, 'b') + "/" +
                               std::string(255, 'c') + std::string("/\xFF\xFEname") + "/" + std::string(255, 'd') +
                               "/" + std::string(255, 'e') + "/" + std::string(255, 'f');
  // back is the path expected after the round trip, which differs from path where the spelling is
  // tidied: "/usr//lib/" loses the doubled and the last separator, "/a/./b" the dot. The root has
  // no items.
  struct Row {
    std::string path, back;
    int32_t items;
  } rows[] = {{"/", "/", 0},
              {"/usr//lib/", "/usr/lib", 2},
              {"/a/./b", "/a/b", 2},
              {"/na\xC3\xAFve/\x80\x81", "/na\xC3\xAFve/\x80\x81", 2},
              {longPath, longPath, 7}};
  for (const Row& r : rows) {
    TcxPidlHolder p(PathToPidl(r.path));
    ASSERT_NE(p.Get(), nullptr) << r.path;
    EXPECT_EQ(PidlToPath(p.Get()), r.back);
    EXPECT_EQ(GetPidlItemCount(p.Get()), r.items);
  }
  EXPECT_GT(longPath.size(), 1400u);  // far beyond the 261 bytes a fixed buffer would hold
  // "/a/../b" is refused, not shortened to "/b", so a list never has a step upwards in it.
  for (const char* bad : {"", "relative/path", "/a/../b"}) EXPECT_EQ(PathToPidl(bad), nullptr) << bad;
}

TEST(cxShellPidl, ListRoutines) {
  TcxPidlHolder abc(PathToPidl("/a/bb/ccc"));
  TcxPidlHolder ab(PathToPidl("/a/bb"));
  TcxPidlHolder abx(PathToPidl("/a/bbx"));
  TcxPidlHolder empty(CreateEmptyPidl());
  // Each item takes two bytes for its count and then its name, so a, bb and ccc take 3, 4 and 5
  // bytes. The two bytes that end the list are not in the sum.
  EXPECT_EQ(GetPidlSize(abc.Get()), 3u + 4u + 5u);
  // The size and count routines accept null and answer zero.
  EXPECT_EQ(GetPidlSize(nullptr), 0u);
  EXPECT_EQ(GetPidlItemCount(nullptr), 0);
  EXPECT_EQ(PidlItemName(GetLastItemId(abc.Get())), "ccc");
  TcxPidlHolder parent(GetParentPidl(abc.Get()));
  EXPECT_TRUE(IsSamePidl(parent.Get(), ab.Get()));
  TcxPidlHolder first(CopyFirstItemId(abc.Get()));
  // The copy is a whole list with its own end, so it reads as the path "/a".
  EXPECT_EQ(PidlToPath(first.Get()), "/a");
  // An empty list has no first item, and the answer is null, not another empty list.
  EXPECT_EQ(CopyFirstItemId(empty.Get()), nullptr);
  EXPECT_EQ(GetNextItemId(empty.Get()), nullptr);
  // The empty list stands for "/", which is above every path.
  EXPECT_TRUE(IsParentPidl(empty.Get(), abc.Get()));
  EXPECT_TRUE(IsParentPidl(ab.Get(), abc.Get()));
  EXPECT_FALSE(IsParentPidl(abc.Get(), ab.Get()));  // longer than the child
  // Whole items are compared: bb and bbx differ, although the text "/a/bb" begins "/a/bbx".
  EXPECT_FALSE(IsParentPidl(ab.Get(), abx.Get()));  // a name that only begins alike
  // GetLastItemId points into abc and must not be freed by itself, so the item is copied into a
  // list of its own before joining.
  TcxPidlHolder last(CopyFirstItemId(GetLastItemId(abc.Get())));
  TcxPidlHolder joined(ConcatPidls(ab.Get(), last.Get()));
  EXPECT_TRUE(IsSamePidl(joined.Get(), abc.Get()));
  // With one side null the result equals the other side but is a new list: both holders free what
  // they have.
  TcxPidlHolder left(ConcatPidls(nullptr, ab.Get()));
  EXPECT_TRUE(IsSamePidl(left.Get(), ab.Get()));
  EXPECT_EQ(ConcatPidls(nullptr, nullptr), nullptr);
  EXPECT_FALSE(IsSamePidl(ab.Get(), nullptr));
}

TEST(cxShellPidl, ItemCountStopsAtTheLimit) {
  std::string path;
  // Builds "/x/x/x" with exactly as many names as a list may have, the largest path that is still
  // accepted.
  for (int i = 0; i < cxMaxPidlItems; ++i) path += "/x";
  TcxPidlHolder full(PathToPidl(path));
  ASSERT_NE(full.Get(), nullptr);
  EXPECT_EQ(GetPidlItemCount(full.Get()), cxMaxPidlItems);
  EXPECT_EQ(PathToPidl(path + "/y"), nullptr);
  // A list built past the limit by joining is counted as unterminated.
  TcxPidlHolder more(ConcatPidls(full.Get(), TcxPidlHolder(PathToPidl("/z")).Get()));
  // Joining does not check the limit, so the count does: it answers -1 instead of running on along
  // a list that seems to have no end.
  EXPECT_EQ(GetPidlItemCount(more.Get()), -1);
}

TEST(cxShellPidl, ReaderChecksEveryCount) {
  TcxPidlHolder p(PathToPidl("/home/user/\xFF\x01name/sub"));
  // The raw bytes are taken from a good list, so the reader first proves itself on input it must
  // accept.
  const std::string bytes = PidlBytes(p.Get());
  TcxPidlHolder back(ReadPidl(bytes.data(), bytes.size()));
  EXPECT_TRUE(IsSamePidl(back.Get(), p.Get()));
  // An item's count is two bytes, low byte first, and includes itself; a count of zero ends the
  // list. So 03 00 'a' 00 00 is "/a", while the first row claims five bytes and gives four. The
  // lengths are passed to std::string because the zero bytes would otherwise end the text.
  struct Bad {
    std::string bytes;
  } bad[] = {{std::string("\x05\x00" "ab", 4)},          // the item runs past the end
             {std::string("\x02\x00\x00\x00", 4)},       // an empty item
             {std::string("\x04\x00" "a/" "\x00\x00", 6)},  // a separator in a name
             {std::string("\x03\x00" "a" "\x00\x00" "z", 6)},  // bytes after the end
             {std::string("\x03\x00" "a", 3)}};           // no terminator
  // Bad bytes raise an exception; the reader does not return null or a shortened list.
  for (const Bad& b : bad) EXPECT_THROW(ReadPidl(b.bytes.data(), b.bytes.size()), EcxShellError);
  // The altered inputs may be refused or accepted. What is checked is that an accepted one means
  // the same list after a trip through its path.
  mutation::Run(bytes, [](const std::string& input) {
    TcxPidlHolder r(ReadPidl(input.data(), input.size()));
    // An accepted list is whole: its path reads back into the same list.
    TcxPidlHolder again(PathToPidl(PidlToPath(r.Get())));
    EXPECT_TRUE(IsSamePidl(again.Get(), r.Get()));
  });
}

// The views show a name as the program's messages and report do: each byte outside UTF-8 and each control
// character as "\x" and two digits (never U+FFFD, which a font may lack and which loses the byte).
TEST(cxShellText, NamesThatAreNotUtf8ShowTheirBytesAsTheProgramWritesThem) {
  EXPECT_EQ(cxShellNameToText("plain.txt"), "plain.txt");
  EXPECT_EQ(cxShellNameToText("na\xC3\xAFve"), "na\xC3\xAFve");
  // The literal is split because "b" is a hex digit and would otherwise be read as part of the
  // escape.
  EXPECT_EQ(cxShellNameToText("a\xFF" "b"), "a\\xFF" "b");
  // C3 opens a two-byte character, and with nothing after it the byte stands alone.
  EXPECT_EQ(cxShellNameToText("\xC3"), "\\xC3");                     // cut short
  // The three bytes have the shape of a UTF-8 character, but surrogates are not allowed in it, so
  // each byte is written out.
  EXPECT_EQ(cxShellNameToText("\xED\xA0\x80"), "\\xED\\xA0\\x80");  // a surrogate
  // The tab is valid UTF-8 and is still escaped, since it is a control character.
  EXPECT_EQ(cxShellNameToText("tab\there"), "tab\\x09here");
  EXPECT_EQ(cxShellNameToText("\xC1\xF3\xF5 1251"), "\\xC1\\xF3\\xF5 1251");  // CP1251
  EXPECT_EQ(cxShellNameToText("\xC1\xF3\xF5 1251"), FileNameText("\xC1\xF3\xF5 1251"));
}

TEST(cxShellText, SizeIsRoundedUpToKilobytes) {
  // Part of a kilobyte counts as a whole one: 1025 bytes give 2 KB, and 1234567890 / 1024 is
  // 1205632.7, shown as 1 205 633. Thousands are divided by a blank. The last row needs the 64-bit
  // type.
  struct Row {
    uint64_t size;
    const char* text;
  } rows[] = {{0, "0 KB"},          {1, "1 KB"},         {1024, "1 KB"},
              {1025, "2 KB"},       {2048, "2 KB"},      {1048576, "1 024 KB"},
              {1234567890, "1 205 633 KB"}, {uint64_t{1} << 50, "1 099 511 627 776 KB"}};
  for (const Row& r : rows) {
    String t = cxShellSizeText(r.size);
    // Padding around the text is left out of the comparison.
    EXPECT_EQ(Trim(t), r.text) << r.size;
  }
}

// The program's own texts name the unit in its language; the detail column keeps the mask's "KB".
TEST(cxShellText, TheTransferProgressAndTheInfoTipSayKilobytesInRussian) {
  EXPECT_EQ(cxShellKilobytesText(0), "0 КБ");
  // The rounding is the same as in the detail column; only the unit's writing differs.
  EXPECT_EQ(cxShellKilobytesText(1025), "2 КБ");
  EXPECT_EQ(cxShellKilobytesText(960 * 1024), "960 КБ");
  EXPECT_EQ(cxShellKilobytesText(4096 * 1024), "4 096 КБ");
  EXPECT_EQ(cxShellKilobytesText(uint64_t{1} << 50), "1 099 511 627 776 КБ");
  // Both amounts are turned into text before Format, so the message needs no number format of its
  // own.
  EXPECT_EQ(Format(cxSTransferDone, {cxShellKilobytesText(960 * 1024), cxShellKilobytesText(4096 * 1024)}),
            "Скопировано 960 КБ из 4 096 КБ");
}

TEST(cxShellText, TypeNamesAndIcons) {
  // The extension is compared without regard to case.
  EXPECT_EQ(cxShellTypeName("notes.TXT", false), "Text Document");
  EXPECT_EQ(cxShellTypeName("db.fdb", false), "Firebird Database");
  // An unknown extension still gives a name: the extension in capitals and "File".
  EXPECT_EQ(cxShellTypeName("photo.raw", false), "RAW File");
  EXPECT_EQ(cxShellTypeName("Makefile", false), "File");
  // A dot at the start marks a hidden name and does not begin an extension.
  EXPECT_EQ(cxShellTypeName(".bashrc", false), "File");
  // The folder flag comes first, so the extension of a folder's name is not looked at.
  EXPECT_EQ(cxShellTypeName("dir.txt", true), "File Folder");
  EXPECT_EQ(cxShellFileIcon("a.png", false), cxsiImage);
  // The second argument is the executable flag; it decides between two icons for a name without an
  // extension.
  EXPECT_EQ(cxShellFileIcon("run", true), cxsiExecutable);
  EXPECT_EQ(cxShellFileIcon("run", false), cxsiFile);
}

TEST_F(ShellTest, EnumerationFollowsTheFlags) {
  T.Dir("sub");
  T.Dir(".hiddendir");
  T.File("a.txt");
  T.File(".hidden");
  // A link is sorted by what it leads to: linkdir counts as a folder, and the broken link, which
  // leads nowhere, as a non-folder.
  T.Link("sub", "linkdir");
  T.Link("missing-target", "broken");
  T.File("bad\xFFname");
  TcxPidlHolder root(T.Pidl());
  auto folder = TcxShellFolder::Bind(root.Get());
  ASSERT_TRUE(folder);
  // Hidden entries stay out until SHCONTF_INCLUDEHIDDEN is given, for folders as well as files.
  EXPECT_EQ(Names(*folder, SHCONTF_FOLDERS), "linkdir,sub");
  EXPECT_EQ(Names(*folder, SHCONTF_NONFOLDERS), "a.txt,bad\xFFname,broken");
  EXPECT_EQ(Names(*folder, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN),
            ".hidden,.hiddendir,a.txt,bad\xFFname,broken,linkdir,sub");
}

TEST_F(ShellTest, ItemRecordsOverAllKindsOfEntries) {
  T.Dir("sub");
  T.File("one.txt", 1025);
  T.File(".dot");
  T.Link("sub", "linkdir");
  T.Link("nowhere", "broken");
  T.File("bad\xFFname");
  TcxPidlHolder root(T.Pidl());
  auto folder = TcxShellFolder::Bind(root.Get());
  ASSERT_TRUE(folder);
  // One row for each kind of entry. The open icon differs from the closed one only for folders,
  // and the display text differs from the name only for the byte outside UTF-8.
  struct Row {
    const char* name;
    bool folder, hidden, link;
    int32_t icon, openIcon;
    const char* display;
  } rows[] = {
      {"sub", true, false, false, cxsiFolder, cxsiFolderOpen, "sub"},
      {"one.txt", false, false, false, cxsiText, cxsiText, "one.txt"},
      {".dot", false, true, false, cxsiFile, cxsiFile, ".dot"},
      {"linkdir", true, false, true, cxsiFolder, cxsiFolderOpen, "linkdir"},
      {"broken", false, false, true, cxsiBrokenLink, cxsiBrokenLink, "broken"},
      {"bad\xFFname", false, false, false, cxsiFile, cxsiFile, "bad\\xFFname"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TcxPidlHolder item(CreateItemPidl(r.name));
    // The constructor already settles the name and whether the entry is a folder; icon, link and
    // hidden state are read after FetchInfo. That is why InfoFetched is still false below.
    TcxShellItemInfo info(folder.get(), false, item.Get(), root.Get());
    EXPECT_TRUE(info.Initialized);
    EXPECT_EQ(info.IsFolder, r.folder);
    // A folder is taken to have children without a look inside: sub is empty and still answers
    // true.
    EXPECT_EQ(info.HasChildren, r.folder);
    EXPECT_EQ(info.DisplayName, r.display);
    EXPECT_FALSE(info.InfoFetched);
    info.FetchInfo(folder.get(), root.Get());
    EXPECT_TRUE(info.InfoFetched);
    EXPECT_TRUE(info.IsFileSystem);
    EXPECT_EQ(info.IsHidden, r.hidden);
    EXPECT_EQ(info.IsLink, r.link);
    // 1 is the overlay of a link, also of a broken one, and -1 means none.
    EXPECT_EQ(info.OverlayIndex(), r.link ? 1 : -1);
    EXPECT_EQ(info.IconIndex, r.icon);
    EXPECT_EQ(info.OpenIconIndex, r.openIcon);
    EXPECT_TRUE(info.CanRename);
    // The full list keeps the name's bytes.
    EXPECT_EQ(PidlToPath(info.FullPidl), T.Path(r.name));
  }
}

TEST_F(ShellTest, InfoIsFetchedOnceUntilTheItemIsRenamed) {
  T.File("a.txt");
  TcxPidlHolder root(T.Pidl());
  auto folder = TcxShellFolder::Bind(root.Get());
  TcxPidlHolder item(CreateItemPidl("a.txt"));
  TcxShellItemInfo info(folder.get(), false, item.Get(), root.Get());
  info.FetchInfo(folder.get(), root.Get());
  ASSERT_EQ(info.IconIndex, cxsiText);
  // Gone from the disk: a second fetch does not look again.
  ASSERT_EQ(unlink(T.Path("a.txt").c_str()), 0);
  // InfoFetched is already set, so this call leaves the record as it is. The file is gone, and the
  // text icon can only be the one kept from before.
  info.FetchInfo(folder.get(), root.Get());
  EXPECT_EQ(info.IconIndex, cxsiText);
  // A new name fetches again.
  T.File("b.png");
  TcxPidlHolder renamed(CreateItemPidl("b.png"));
  // SetPidl replaces the name and fetches at once, which is why InfoFetched is true with no
  // further call.
  info.SetPidl(folder.get(), root.Get(), renamed.Get());
  EXPECT_TRUE(info.InfoFetched);
  EXPECT_EQ(info.IconIndex, cxsiImage);
  EXPECT_EQ(info.DisplayName, "b.png");
  EXPECT_EQ(PidlToPath(info.FullPidl), T.Path("b.png"));
  // A placeholder shows one blank and the plain-file icon.
  TcxShellItemInfo placeholder(folder.get(), true, item.Get(), root.Get());
  // The second constructor argument makes a placeholder, which takes neither the name nor the icon
  // from the item it is given.
  EXPECT_EQ(placeholder.DisplayName, " ");
  EXPECT_EQ(placeholder.IconIndex, cxsiFile);
  EXPECT_FALSE(placeholder.Initialized);
}

TEST_F(ShellTest, DetailsNameSizeTypeModified) {
  // One byte over 1024 KB, so the size column has to round up to 1 025 KB.
  T.File("data.fbk", 1024 * 1024 + 1);
  T.Dir("sub");
  T.Link("gone", "broken");
  TcxPidlHolder root(T.Pidl());
  auto folder = TcxShellFolder::Bind(root.Get());
  TcxShellDetails details;
  details.Load(7, folder.get(), true);
  ASSERT_EQ(details.Count(), 4);
  const char* captions[] = {"Name", "Size", "Type", "Modified"};
  // The widths are 25, 10, 10 and 14 times the 7 passed to Load.
  const int32_t widths[] = {175, 70, 70, 98};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(details.Items(i).Text, captions[i]);
    EXPECT_EQ(details.Items(i).Width, widths[i]);
    EXPECT_EQ(details.Items(i).ID, i);
  }
  EXPECT_EQ(details.Items(1).Alignment, taRightJustify);
  TcxShellDetails nameOnly;
  // With false as the last argument only the name column is loaded.
  nameOnly.Load(7, folder.get(), false);
  EXPECT_EQ(nameOnly.Count(), 1);

  // Makes a record for one entry, fills its details and returns them trimmed. The name is not
  // among them, so d[0] is the size, d[1] the type and d[2] the time of change.
  auto fill = [&](const char* name) {
    TcxPidlHolder item(CreateItemPidl(name));
    TcxShellItemInfo info(folder.get(), false, item.Get(), root.Get());
    info.FetchInfo(folder.get(), root.Get());
    info.FillDetails(nullptr, folder.get(), &details);
    std::vector<String> out;
    for (int32_t i = 0; i < info.Details->Count(); ++i) out.push_back(Trim(info.Details->Strings(i)));
    return out;
  };
  auto d = fill("data.fbk");
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0], "1 025 KB");
  EXPECT_EQ(d[1], "Firebird Backup");
  // The time depends on when the test runs, so only its presence is checked.
  EXPECT_FALSE(d[2].empty());
  d = fill("sub");
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0], "");  // a folder shows no size, not "0 KB"
  EXPECT_EQ(d[1], "File Folder");
  EXPECT_FALSE(d[2].empty());
  d = fill("broken");  // the link itself: still a row of details, no crash
  ASSERT_EQ(d.size(), 3u);
}

TEST_F(ShellTest, HasSubFolders) {
  T.Dir("files");
  T.File("files/a.txt");
  T.Dir("nested");
  T.Dir("nested/inner");
  T.Dir("empty");
  T.Dir("hiddenonly");
  T.File("hiddenonly/.x");
  T.File("plain");
  TcxPidlHolder root(T.Pidl());
  auto folder = TcxShellFolder::Bind(root.Get());
  // The flags decide what counts as a child. "files" has only a file, so it answers false for
  // folders alone and true once non-folders are asked for. A plain file and a missing entry answer
  // false.
  struct Row {
    const char* name;
    DWORD flags;
    bool expected;
  } rows[] = {
      {"files", SHCONTF_FOLDERS, false},
      {"files", SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, true},
      {"nested", SHCONTF_FOLDERS, true},
      {"empty", SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, false},
      {"hiddenonly", SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, false},
      {"hiddenonly", SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, true},
      {"plain", SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, false},
      {"missing", SHCONTF_FOLDERS, false},
  };
  for (const Row& r : rows) {
    // The entry is given by its full list, not relative to the folder passed beside it.
    TcxPidlHolder full(T.Pidl(r.name));
    EXPECT_EQ(HasSubFolders(folder.get(), full.Get(), r.flags), r.expected) << r.name << " " << r.flags;
  }
}

TEST_F(ShellTest, UnreadableAndVanishedFoldersEnumerateNothing) {
  T.Dir("gone");
  // The list and the folder object are made while the folder exists, so its removal afterwards
  // meets an object already bound.
  TcxPidlHolder gone(T.Pidl("gone"));
  auto folder = TcxShellFolder::Bind(gone.Get());
  ASSERT_TRUE(folder);
  ASSERT_EQ(rmdir(T.Path("gone").c_str()), 0);
  // A null enumerator tells "cannot be read" from "empty", which would give an enumerator with no
  // entries.
  EXPECT_EQ(folder->EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS), nullptr);
  if (geteuid() != 0) {  // the superuser reads any folder
    T.Dir("locked");
    T.Dir("locked/inner");
    chmod(T.Path("locked").c_str(), 0);
    TcxPidlHolder locked(T.Pidl("locked"));
    auto lf = TcxShellFolder::Bind(locked.Get());
    // Binding works without the right to read; the refusal comes only when entries are asked for.
    ASSERT_TRUE(lf);
    EXPECT_EQ(lf->EnumObjects(SHCONTF_FOLDERS), nullptr);
    // The mode is put back, because without it the owner could neither list the folder nor remove
    // what is in it.
    chmod(T.Path("locked").c_str(), 0755);
  }
}

TEST_F(ShellTest, RenameThroughTheFolder) {
  T.File("old.txt");
  T.File("taken.txt");
  TcxPidlHolder root(T.Pidl());
  auto folder = TcxShellFolder::Bind(root.Get());
  TcxPidlHolder item(CreateItemPidl("old.txt"));
  // Receives the list of the entry under its new name. It is handed to a holder only after the
  // call that succeeds.
  LPITEMIDLIST fresh = nullptr;
  EXPECT_FALSE(folder->SetNameOf(item.Get(), "taken.txt", &fresh));  // never overwrites
  // A separator would turn the rename into a move to another folder, so the name is refused.
  EXPECT_FALSE(folder->SetNameOf(item.Get(), "a/b", &fresh));
  ASSERT_TRUE(folder->SetNameOf(item.Get(), "new \xFF.txt", &fresh));
  TcxPidlHolder hold(fresh);
  EXPECT_EQ(PidlItemName(fresh), "new \xFF.txt");
  // The disk is asked as well, since the returned list alone would not prove that the file was
  // renamed.
  struct stat st {};
  EXPECT_EQ(stat(T.Path("new \xFF.txt").c_str(), &st), 0);
  // A name given as the views show it reaches the bytes it shows: a label left as it was renames nothing,
  // and one typed with an escape in small letters names the byte.
  LPITEMIDLIST same = nullptr;
  // The file has its new name now, so fresh is the list to go on with; item still names old.txt.
  ASSERT_TRUE(folder->SetNameOf(fresh, cxShellNameToText("new \xFF.txt"), &same));
  TcxPidlHolder holdSame(same);
  EXPECT_EQ(PidlItemName(same), "new \xFF.txt");
  EXPECT_EQ(stat(T.Path("new \xFF.txt").c_str(), &st), 0);
  // No file with the written-out escape as its name may appear: the text was turned back into the
  // byte.
  EXPECT_NE(stat(T.Path("new \\xFF.txt").c_str(), &st), 0);
  LPITEMIDLIST typed = nullptr;
  ASSERT_TRUE(folder->SetNameOf(same, "\\xc1\\xF3 1251.txt", &typed));
  TcxPidlHolder holdTyped(typed);
  EXPECT_EQ(PidlItemName(typed), "\xC1\xF3 1251.txt");
  EXPECT_EQ(stat(T.Path("\xC1\xF3 1251.txt").c_str(), &st), 0);
}

TEST_F(ShellTest, ChangeNotificationPostsOnceTheFolderChanges) {
  HWND wnd = CreateWindowEx(0, "STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(wnd, nullptr);
  // The window procedure is a lambda used as a plain function pointer, which cannot capture
  // locals, so the counter and the earlier procedure are static.
  static int posted = 0;
  static WNDPROC inherited = nullptr;
  // A static keeps its value when the test is repeated in one process, so the count is set back
  // here.
  posted = 0;
  inherited = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                         if (m == SHM_REFRESHFOLDER) ++posted;
                         // The messages still go on to the window's own procedure; this one only
                         // counts.
                         return CallWindowProc(inherited, h, m, w, l);
                       })));
  TcxShellChangeNotification reg;
  TcxPidlHolder root(T.Pidl());
  RegisterChangeNotification(root.Get(), wnd, SHM_REFRESHFOLDER, reg);
  EXPECT_NE(reg.ID, 0);
  const int32_t id = reg.ID;
  RegisterChangeNotification(root.Get(), wnd, SHM_REFRESHFOLDER, reg);  // the same folder: kept
  // An unchanged ID shows that the second call kept the running registration and did not start
  // another.
  EXPECT_EQ(reg.ID, id);
  T.File("new.txt");
  // The notice comes some time after the change, so the test waits for it instead of looking once.
  EXPECT_TRUE(WaitFor([] { return posted > 0; }));
  UnregisterChangeNotification(reg);
  EXPECT_EQ(reg.ID, 0);
  // Unregistering clears the record too, so it no longer refers to a watch or a list.
  EXPECT_EQ(reg.WatchedPidl, nullptr);
  // Notices already in the queue are handled before the count is taken. Otherwise a late one for
  // new.txt would look like one for the folder made next.
  headless::RunUntilIdle();
  const int before = posted;
  T.Dir("more");
  // Nothing can be waited for here, because the point is that no message comes; the pause gives a
  // wrong one time to arrive.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  headless::RunUntilIdle();
  EXPECT_EQ(posted, before);
  DestroyWindow(wnd);
}

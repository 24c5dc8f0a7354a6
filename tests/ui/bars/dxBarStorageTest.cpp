// The user's bar layout stored in the registry store and in an ini file: the exact values and their order,
// round trips, saving over an older layout, and damaged layouts (tables of bad values and seeded mutation
// loops over the stored files).

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <sstream>

#include "../../support/MutationLoop.h"
#include "BarsSupport.h"
#include "ScratchFolder.h"
#include "rtl/IniFiles.h"
#include "rtl/Registry.h"

using namespace bars_test;

namespace {

// Saves a small bar layout, damages or changes either the live bars or the stored file, loads it
// again and compares. A scratch folder is both the root of the registry store and the home of the
// ini file, so a test can read and overwrite the stored text directly. The fixture builds two bars
// and a sub-menu whose links cover the special cases: hidden, unnamed, grouped and customised.
// Loads work on the same live manager that saved, so what one load leaves behind is the starting
// point of the next save. Tests that damage values therefore put a sound layout back or save anew
// before each case.
const char* const kPath = "Software\\Vorn\\Layout\\";
// The key that saving under kPath fills, written for opening: absolute, and without the closing
// backslash, so that "\\Bar1" and deeper parts can be appended as they are.
const char* const kKey = "\\Software\\Vorn\\Layout";

// Fixture with bar 0 "Main" holding the sub-menu and bar 1 "Tools" holding three links. Stored
// names count from zero, so Tools is Bar1 and its third link is Bar1\ItemLink2.
class BarStorageTest : public BarsTest {
protected:
  void SetUp() override {
    BarsTest::SetUp();
    Scratch = std::make_unique<scratch::Folder>("vorn-barstorage");
    Dir = Scratch->Path();
    // The store must point into the scratch folder before anything is saved; the registry file
    // then appears beside the ini file.
    SetRegistryRoot(Dir);
    Manager = MakeManager();
    // The style decides what is stored: in the flat style links carry UseCount and RecentIndex, in
    // the standard style they do not.
    Manager->SetStyle(bmsFlat);
    One = MakeItem(Manager, "bbOne");
    Two = MakeItem(Manager, "bbTwo");
    Unnamed = MakeItem(Manager, "bbUnnamed");
    Menu = MakeItem<TTestMenuItem>(Manager, "smFile");
    Menu->SubItemLinks()->AddItem(One);
    Menu->SubItemLinks()->AddItem(Two, true);
    Main = MakeBar(Manager, "Main", {Menu});
    Tools = MakeBar(Manager, "Tools", {One, Unnamed, Two});
    // Links are stored by item name. With the name cleared, this item's link has nothing to be
    // found by, which makes a gap in the middle of the stored links.
    Unnamed->SetName("");
    TdxBarItemLink* two = Tools->ItemLinks()->Items(2);
    two->SetBeginGroup(true);
    two->SetUserCaption("Second");
    two->SetUserWidth(77);
    // As a stored set these are bits 1 (caption) and 8 (width), so the value is 9 in both stores.
    // Only the user values named here are written with the link.
    two->SetUserDefine(TdxBarUserDefines{udCaption, udWidth});
    Tools->ItemLinks()->Items(0)->SetVisible(false);
    Tools->SetRow(1);
    Tools->SetFloatLeft(120);
    Tools->SetFloatClientWidth(90);
    Idle();
  }
  void TearDown() override {
    // The root is released before the folder is deleted, so the store does not go on pointing at a
    // folder that is gone.
    SetRegistryRoot("");
    Scratch.reset();
    BarsTest::TearDown();
  }
  // Gives the names in the order the store returns them, which the order checks depend on. A key
  // that cannot be opened gives an empty list, so a missing key shows up as a failed comparison.
  std::vector<std::string> ValueNames(const std::string& AKey) {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    std::vector<std::string> names;
    if (!reg.OpenKeyReadOnly(AKey)) return names;
    for (const String& n : reg.GetValueNames()) names.push_back(n);
    return names;
  }
  // The whole HKEY_CURRENT_USER branch is one file under the root. Replacing this file replaces
  // the stored layout.
  std::string RegFile() const { return Dir + "/HKEY_CURRENT_USER.reg"; }
  std::string IniFile() const { return Dir + "/layout.ini"; }
  // Binary mode keeps line ends as they are stored, which searches for "\n" rely on. A file that
  // does not exist reads as an empty string.
  static std::string ReadFile(const std::string& APath) {
    std::ifstream in(APath, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The old content is dropped first, and the stream closes on return, so a load that follows sees
  // exactly this text.
  static void WriteFile(const std::string& APath, const std::string& AText) {
    std::ofstream out(APath, std::ios::binary | std::ios::trunc);
    out << AText;
  }
  // The layout in a few words: per bar caption, row, visibility and its links' items.
  std::string Describe() {
    // The marks are "+" or "-" for a shown or hidden bar, "!" for a hidden link and "|" for one
    // that begins a group. An unnamed item leaves only its space, so a hidden bbOne, the unnamed
    // item and a grouped bbTwo give "bbOne!  bbTwo| " with two spaces in the middle.
    std::string s;
    for (int32_t i = 0; i < Manager->Bars()->Count(); ++i) {
      TdxBar* bar = Manager->Bars()->Items(i);
      s += bar->Caption() + "@" + std::to_string(bar->Row()) + (bar->Visible() ? "+" : "-") + "[";
      for (int32_t j = 0; j < bar->ItemLinks()->Count(); ++j) {
        TdxBarItemLink* l = bar->ItemLinks()->Items(j);
        s += (l->Item() ? l->Item()->Name() : std::string("?")) + (l->Visible() ? "" : "!") +
             (l->BeginGroup() ? "|" : "") + " ";
      }
      s += "] ";
    }
    s += "menu[";
    for (int32_t j = 0; j < Menu->SubItemLinks()->Count(); ++j) s += Menu->SubItemLinks()->Items(j)->Item()->Name() + " ";
    return s + "]";
  }

  std::unique_ptr<scratch::Folder> Scratch;
  std::string Dir;
  TdxBarManager* Manager = nullptr;
  TTestItem *One = nullptr, *Two = nullptr, *Unnamed = nullptr;
  TTestMenuItem* Menu = nullptr;
  TdxBar *Main = nullptr, *Tools = nullptr;
};

using Names = std::vector<std::string>;

// Compares whole lists of names, so an added, lost or moved value fails here. Changing the stored
// format means changing these lists.
TEST_F(BarStorageTest, RegistryHoldsTheValuesInTheirOrderWithTheirTypes) {
  Manager->SaveToRegistry(kPath);
  EXPECT_EQ(ValueNames(kKey), (Names{"MenusShowRecentItemsFirst", "ShowFullMenusAfterDelay", "LargeIcons",
                                     "MenuAnimations", "ShowHint", "ShowShortCutInHint", "BarCount"}));
  EXPECT_EQ(ValueNames(std::string(kKey) + "\\Bar1"),
            (Names{"Caption", "DockedDockingStyle", "DockedLeft", "DockedTop", "OneOnRow", "Row", "FloatLeft",
                   "FloatTop", "FloatClientWidth", "FloatClientHeight", "DockingStyle", "Visible", "ItemLinkCount"}));
  EXPECT_EQ(ValueNames(std::string(kKey) + "\\Bar1\\ItemLink2"),
            (Names{"ItemName", "BeginGroup", "UserDefine", "UserCaption", "UserWidth", "Visible", "UseCount",
                   "RecentIndex"}));
  // The link of the unnamed item is counted but not written.
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKeyReadOnly(std::string(kKey) + "\\Bar1"));
  // The count is that of the live links, 3, although only ItemLink0 and ItemLink2 have keys. A
  // loader must step over the gap and not stop at it.
  EXPECT_EQ(reg.ReadInteger("ItemLinkCount"), 3);
  EXPECT_EQ(reg.GetDataType("Visible"), rdInteger);
  EXPECT_EQ(reg.ReadString("Caption"), "Tools");
  EXPECT_FALSE(reg.KeyExists(std::string(kKey) + "\\Bar1\\ItemLink1"));
  ASSERT_TRUE(reg.OpenKeyReadOnly(std::string(kKey) + "\\Bar1\\ItemLink2"));
  EXPECT_EQ(reg.GetDataType("UserDefine"), rdBinary);
  EXPECT_EQ(reg.GetDataSize("UserDefine"), 1);
  // The set is one byte in the registry: caption 1 plus width 8. The ini file holds the same set
  // as the decimal number 9.
  EXPECT_EQ(reg.ReadBinaryData("UserDefine"), (std::vector<uint8_t>{1 | 8}));
  EXPECT_EQ(reg.ReadString("UserCaption"), "Second");
  // A sub-item's links, without "Visible".
  EXPECT_EQ(ValueNames(std::string(kKey) + "\\SubItem_smFile"), (Names{"ItemLinkCount"}));
  EXPECT_EQ(ValueNames(std::string(kKey) + "\\SubItem_smFile\\ItemLink1"),
            (Names{"ItemName", "BeginGroup", "UserDefine", "UseCount", "RecentIndex"}));
  // The standard style keeps no recent-items data.
  Manager->SetStyle(bmsStandard);
  // This saves over the flat layout under the same path, so the shorter list also shows that the
  // earlier UseCount and RecentIndex did not survive.
  Manager->SaveToRegistry(kPath);
  EXPECT_EQ(ValueNames(std::string(kKey) + "\\SubItem_smFile\\ItemLink1"), (Names{"ItemName", "BeginGroup", "UserDefine"}));
}

// Runs the same save, change, load and compare for both stores in turn on one manager.
TEST_F(BarStorageTest, RoundTripsThroughTheRegistryAndTheIniFile) {
  const std::string saved = Describe();
  EXPECT_EQ(saved, "Main@0-[smFile ] Tools@1-[bbOne!  bbTwo| ] menu[bbOne bbTwo ]");
  // The second pass needs the same start as the first, so the end of the body rebuilds the links
  // of Tools, the unnamed one included.
  for (int store = 0; store < 2; ++store) {
    SCOPED_TRACE(store);
    if (store == 0)
      Manager->SaveToRegistry(kPath);
    else
      Manager->SaveToIniFile(IniFile());
    // The user moves things about.
    Tools->ItemLinks()->Clear();
    // The changes differ from what was saved: row 1 becomes 0, the hidden bar is shown, and the
    // menu loses bbOne. A load that skipped one of them would show in Describe.
    Tools->SetRow(0);
    Tools->SetVisible(true);
    Menu->SubItemLinks()->Delete(0);
    Manager->SetLargeIcons(true);
    Manager->SetMenuAnimations(maSlide);
    if (store == 0)
      Manager->LoadFromRegistry(kPath);
    else
      Manager->LoadFromIniFile(IniFile());
    Idle();
    // The unnamed item's link was not stored: it is gone.
    EXPECT_EQ(Describe(), "Main@0-[smFile ] Tools@1-[bbOne! bbTwo| ] menu[bbOne bbTwo ]");
    EXPECT_FALSE(Manager->LargeIcons());
    EXPECT_EQ(Manager->MenuAnimations(), maNone);
    // bbTwo was stored as ItemLink2, but with the gap closed it is now the link at index 1.
    TdxBarItemLink* two = Tools->ItemLinks()->Items(1);
    EXPECT_EQ(two->UserCaption(), "Second");
    EXPECT_EQ(two->UserWidth(), 77);
    EXPECT_EQ(Tools->FloatLeft(), 120);
    EXPECT_EQ(Tools->FloatClientWidth(), 90);
    Tools->ItemLinks()->Clear();
    Tools->ItemLinks()->AddItem(One)->SetVisible(false);
    Tools->ItemLinks()->AddItem(Unnamed);
    Tools->ItemLinks()->AddItem(Two, true);
    Tools->ItemLinks()->Items(2)->SetUserCaption("Second");
    Tools->ItemLinks()->Items(2)->SetUserWidth(77);
    Tools->ItemLinks()->Items(2)->SetUserDefine(TdxBarUserDefines{udCaption, udWidth});
  }
  // The ini file's sections and values.
  const std::string ini = ReadFile(IniFile());
  for (const char* line : {"[fmTest.dxBarManager1.Main]", "BarCount=2", "[fmTest.dxBarManager1.Bar1]", "Row=1",
                           "[fmTest.dxBarManager1.Bar1.ItemLink2]", "UserDefine=9", "UserCaption=Second",
                           "[fmTest.dxBarManager1.SubItem_smFile]", "[fmTest.dxBarManager1.SubItem_smFile.ItemLink1]"})
    EXPECT_NE(ini.find(line), std::string::npos) << line;
  EXPECT_EQ(ini.find("ItemLink1]\nItemName=bbUnnamed"), std::string::npos);
}

// Covers a layout with more bars than the manager has, and then the reverse, a save with fewer
// bars than the stored layout.
TEST_F(BarStorageTest, MoreStoredBarsAddBarsAndSavingAgainLeavesNoStaleKeys) {
  TdxBar* extra = MakeBar(Manager, "Extra", {Two});
  Manager->SaveToRegistry(kPath);
  // Only the live bar goes. The store still says BarCount 3 and still has Bar2, so the load has to
  // create the missing bar.
  extra->Free();
  ASSERT_EQ(Manager->Bars()->Count(), 2);
  Manager->LoadFromRegistry(kPath);
  ASSERT_EQ(Manager->Bars()->Count(), 3);
  EXPECT_EQ(Manager->Bars()->Items(2)->Caption(), "Extra");
  Manager->Bars()->Items(2)->Free();
  // With two bars left, the save must remove the old Bar2 key together with its link keys, or a
  // later reader would find parts of a deleted bar.
  Manager->SaveToRegistry(kPath);
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  EXPECT_FALSE(reg.KeyExists(std::string(kKey) + "\\Bar2"));
  EXPECT_FALSE(reg.KeyExists(std::string(kKey) + "\\Bar2\\ItemLink0"));
  // Loading dropped the unnamed item's link.
  EXPECT_TRUE(reg.KeyExists(std::string(kKey) + "\\Bar1\\ItemLink1"));
}

TEST_F(BarStorageTest, IniLayoutPromisesNoGlyphItCannotHold) {
  TdxBarItemLink* two = Tools->ItemLinks()->Items(2);
  TBitmap glyph;
  glyph.SetSize(16, 16);
  two->SetUserGlyph(&glyph);
  // Caption is bit 1 and glyph bit 2, so the set is 3 in memory. The ini file has no place for the
  // picture, so the save drops the glyph bit and writes 1.
  two->SetUserDefine(TdxBarUserDefines{udCaption, udGlyph});
  Manager->SaveToIniFile(IniFile());
  EXPECT_NE(ReadFile(IniFile()).find("UserDefine=1\n"), std::string::npos);
  // A file written elsewhere with the bit set: the bit is not taken.
  std::string text = ReadFile(IniFile());
  // The length 13 is that of "UserDefine=1\n", line end included. The replacement has the same
  // length.
  text.replace(text.find("UserDefine=1\n"), 13, "UserDefine=3\n");
  WriteFile(IniFile(), text);
  Manager->LoadFromIniFile(IniFile());
  // Index 1, because the load dropped the unnamed link that stood between bbOne and bbTwo.
  TdxBarUserDefines defines = Tools->ItemLinks()->Items(1)->UserDefine();
  EXPECT_TRUE(defines.Contains(udCaption));
  EXPECT_FALSE(defines.Contains(udGlyph));
}

// Values a damaged or hand-edited layout may hold: each is ignored, nothing else goes wrong.
TEST_F(BarStorageTest, OutOfRangeValuesAreIgnored) {
  Tools->ItemLinks()->Delete(1);  // every link stored: the indexes stay put from load to load
  // One value to damage. Key is appended to kKey, and an empty Key means the layout's own key,
  // where the manager's values are.
  struct Case {
    const char* Key;
    const char* Name;
    int32_t Value;
  };
  // Ordinals past the end of their type, negative sizes and counts, and huge counts. A BarCount of
  // 0x7FFFFFFF taken at its word would ask for 2147483647 bars.
  const Case cases[] = {
      {"", "MenuAnimations", 77},         {"", "BarCount", 0x7FFFFFFF},        {"\\Bar1", "DockingStyle", 9},
      {"\\Bar1", "DockedDockingStyle", -3}, {"\\Bar1", "Row", 1 << 30},         {"\\Bar1", "FloatClientWidth", -5},
      {"\\Bar1", "ItemLinkCount", 1 << 30}, {"\\Bar1\\ItemLink1", "RecentIndex", 1000},
      {"\\Bar1\\ItemLink1", "UserWidth", -1}, {"\\Bar1\\ItemLink1", "UseCount", -7},
      {"\\SubItem_smFile", "ItemLinkCount", -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Key) + " " + c.Name);
    // Saving anew for each case writes sound values over the damage of the case before, so one bad
    // value is tested at a time.
    Manager->SaveToRegistry(kPath);
    {
      // The block ends the registry object, and with it the open key, before the layout is loaded.
      TRegistry reg;
      reg.SetRootKey(HKEY_CURRENT_USER);
      // With false the key is not created, so a wrong path in the table fails here and does not
      // write to a place no load reads.
      ASSERT_TRUE(reg.OpenKey(std::string(kKey) + c.Key, false));
      reg.WriteInteger(c.Name, c.Value);
    }
    Manager->LoadFromRegistry(kPath);
    Idle();
    EXPECT_EQ(Manager->Bars()->Count(), 2);
    EXPECT_LE(Tools->Row(), 1);
    EXPECT_LE(Tools->DockingStyle(), dsBottom);
    EXPECT_LE(Manager->MenuAnimations(), maFade);
    EXPECT_GE(Tools->FloatClientWidth(), 0);
    EXPECT_EQ(Tools->ItemLinks()->Count(), 2);
  }
  // A UserDefine of another size or with unknown bits is no set of user definitions.
  Manager->SaveToRegistry(kPath);
  {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(std::string(kKey) + "\\Bar1\\ItemLink1", false));
    // Bit 1, the caption, is valid in 0xF1, but the upper four bits are not. The byte is refused
    // as a whole, so not even the caption bit is kept.
    const uint8_t bad = 0xF1;
    reg.WriteBinaryData("UserDefine", &bad, 1);
  }
  Manager->LoadFromRegistry(kPath);
  EXPECT_TRUE(Tools->ItemLinks()->Items(1)->UserDefine().Empty());
}

// Every integer of a stored layout that becomes an ordinal, a position, a count or a size, in the
// registry and in an ini file, at -2, a valid value then -1000, and INT32_MAX (a table of cases), then
// random sets of them at extremes together (a seeded loop): each layout loads, lays the bars out and
// paints them, and what it sets reads back in range.
TEST_F(BarStorageTest, ExtremeStoredIntegersLeaveTheLayoutInRange) {
  Tools->ItemLinks()->Delete(1);  // every link stored: the indexes stay put from load to load
  // Group is a registry path below the layout key; for the ini file its backslashes become dots.
  // Valid is a value in range, loaded before the -1000.
  struct Value {
    const char* Group;
    const char* Name;
    int32_t Valid;
  };
  const Value values[] = {
      {"", "MenuAnimations", 1},          {"", "BarCount", 2},
      {"Bar0", "DockedDockingStyle", 2},  {"Bar1", "DockedDockingStyle", 2},  {"Bar1", "DockedLeft", 10},
      {"Bar1", "DockedTop", 4},           {"Bar1", "Row", 1},                 {"Bar0", "Row", 0},
      {"Bar1", "FloatLeft", 30},          {"Bar1", "FloatTop", 40},           {"Bar1", "FloatClientWidth", 90},
      {"Bar1", "FloatClientHeight", 30},  {"Bar1", "DockingStyle", 2},        {"Bar1", "ItemLinkCount", 2},
      {"Bar0", "ItemLinkCount", 1},       {"Bar1\\ItemLink1", "UserPaintStyle", 1},
      {"Bar1\\ItemLink1", "UserWidth", 77}, {"Bar1\\ItemLink1", "UseCount", 3},
      {"Bar1\\ItemLink1", "RecentIndex", 0}, {"Bar1\\ItemLink1", "UserDefine", 2},
      {"SubItem_smFile", "ItemLinkCount", 2}, {"SubItem_smFile\\ItemLink0", "UseCount", 1},
  };
  const int32_t kMax = std::numeric_limits<int32_t>::max();
  Manager->SaveToIniFile(IniFile());
  String prefix;
  {
    TMemIniFile ini(IniFile());
    std::vector<String> sections;
    ini.ReadSections(sections);
    // The prefix is taken from the saved file: "fmTest.dxBarManager1.Main" without its last 4
    // characters gives "fmTest.dxBarManager1.".
    for (const String& section : sections)
      if (section.size() > 4 && section.compare(section.size() - 4, 4, "Main") == 0) prefix = section.substr(0, section.size() - 4);
  }
  // Without the prefix the damage would go to sections that no load reads, and the ini cases would
  // pass without testing anything.
  ASSERT_FALSE(prefix.empty());
  // States the ranges that hold after a load, whatever was stored. It only records failures; the
  // loops look at HasFailure to stop.
  auto check = [&](const std::string& AWhat) {
    Idle();
    for (int32_t i = 0; i < Manager->Bars()->Count(); ++i) {
      TdxBar* bar = Manager->Bars()->Items(i);
      EXPECT_TRUE(bar->Row() >= 0 && bar->Row() <= 1024) << AWhat << " row " << bar->Row();
      EXPECT_TRUE(bar->DockingStyle() <= dsBottom && bar->DockedDockingStyle() <= dsBottom) << AWhat;
      EXPECT_TRUE(bar->FloatClientWidth() >= 0 && bar->FloatClientWidth() <= 32767) << AWhat;
      EXPECT_TRUE(bar->FloatClientHeight() >= 0 && bar->FloatClientHeight() <= 32767) << AWhat;
      EXPECT_TRUE(bar->DockedLeft() >= -32767 && bar->DockedLeft() <= 32767) << AWhat;
      EXPECT_TRUE(bar->FloatLeft() >= -32767 && bar->FloatLeft() <= 32767) << AWhat;
      EXPECT_LE(bar->ItemLinks()->Count(), 3) << AWhat;
      for (int32_t j = 0; j < bar->ItemLinks()->Count(); ++j) {
        TdxBarItemLink* link = bar->ItemLinks()->Items(j);
        EXPECT_TRUE(link->UserWidth() >= 0 && link->UserWidth() <= 32767) << AWhat;
        EXPECT_GE(link->UseCount(), 0) << AWhat;
        // -1 is allowed beside real indexes. For a bar left without links the count is 0, so -1 is
        // then the only value that passes.
        EXPECT_TRUE(link->GetRecentIndex() >= -1 && link->GetRecentIndex() < bar->ItemLinks()->Count()) << AWhat;
      }
    }
    EXPECT_LE(Manager->Bars()->Count(), 2) << AWhat;
    EXPECT_LE(Manager->MenuAnimations(), maFade) << AWhat;
    EXPECT_LE(Menu->SubItemLinks()->Count(), 2) << AWhat;
  };
  // Writes the values into the store and loads it: the registry from its keys, the ini file from its
  // sections.
  auto load = [&](bool AIni, const std::vector<std::pair<const Value*, int32_t>>& AWrites) {
    if (AIni) {
      // Saving first gives the damage a complete file to land in. In the two-step cases this save
      // holds the layout as the valid value left it.
      Manager->SaveToIniFile(IniFile());
      TMemIniFile ini(IniFile());
      for (const auto& [v, n] : AWrites) {
        // An empty Group means the manager's own values, which the ini file keeps in the "Main"
        // section. "Bar1\\ItemLink1" becomes "fmTest.dxBarManager1.Bar1.ItemLink1".
        String section = prefix + (*v->Group ? String(v->Group) : String("Main"));
        std::replace(section.begin(), section.end(), '\\', '.');
        ini.WriteInteger(section, v->Name, n);
      }
      // TMemIniFile holds its changes in memory, so without this call the load would read the
      // undamaged file.
      ini.UpdateFile();
      Manager->LoadFromIniFile(IniFile());
    } else {
      Manager->SaveToRegistry(kPath);
      TRegistry reg;
      reg.SetRootKey(HKEY_CURRENT_USER);
      for (const auto& [v, n] : AWrites) {
        // A failed ASSERT leaves only this lambda, not the test, which is one reason why the
        // callers check HasFailure.
        ASSERT_TRUE(reg.OpenKey(std::string(kKey) + (*v->Group ? "\\" + std::string(v->Group) : std::string()), false)) << v->Group;
        // The registry form of this value is a single byte, so only the low byte of the number is
        // stored: -2 gives 0xFE and -1000 gives 0x18.
        if (std::string(v->Name) == "UserDefine") {
          const uint8_t byte = static_cast<uint8_t>(n);
          reg.WriteBinaryData("UserDefine", &byte, 1);
        } else {
          reg.WriteInteger(v->Name, n);
        }
        reg.CloseKey();
      }
      Manager->LoadFromRegistry(kPath);
    }
    Form->Repaint();
  };
  // Each case starts from the whole layout: a damaged link count leaves its bar without links (the links
  // are read up to the count), and the next case writes into the keys of those links.
  Manager->SaveToRegistry(kPath);
  const std::string whole = ReadFile(RegFile());
  // Used before ini cases too. It goes through the registry file, so both stores start from the
  // same live layout.
  auto restore = [&] {
    WriteFile(RegFile(), whole);
    Manager->LoadFromRegistry(kPath);
    ASSERT_EQ(Tools->ItemLinks()->Count(), 2);
  };
  // The 22 values, three write sequences and two stores give 132 cases.
  for (const bool ini : {false, true})
    for (const Value& v : values)
      for (const std::vector<int32_t>& writes : {std::vector<int32_t>{-2}, std::vector<int32_t>{v.Valid, -1000},
                                                 std::vector<int32_t>{kMax}}) {
        const std::string what = std::string(ini ? "ini " : "registry ") + v.Group + " " + v.Name + " " +
                                  ::testing::PrintToString(writes);
        SCOPED_TRACE(what);
        restore();
        // A valid value first is a layout loaded before the damaged one.
        for (int32_t n : writes) load(ini, {{&v, n}});
        check(what);
        if (::testing::Test::HasFailure()) return;
      }
  // The fixed seed makes a failing round come up again under the same number when the test is
  // rerun.
  std::mt19937 rng(20261212);
  const int32_t extremes[] = {-2, -1000, kMax, std::numeric_limits<int32_t>::min(), -1, 1 << 20};
  for (int round = 0; round < 120; ++round) {
    std::vector<std::pair<const Value*, int32_t>> writes;
    // The five picks may name the same value twice; the later write then replaces the earlier one.
    for (int k = 0; k < 5; ++k)
      writes.emplace_back(&values[rng() % std::size(values)], extremes[rng() % std::size(extremes)]);
    const bool ini = rng() % 2 == 0;
    SCOPED_TRACE("seeded round " + std::to_string(round));
    restore();
    load(ini, writes);
    check("seeded round " + std::to_string(round));
    if (::testing::Test::HasFailure()) return;
  }
}

// There is no comparison here: a mutated file may load as almost any layout, and the test asks
// only that loading copes with it. The layout is not restored between inputs, so each load meets
// what the last one left.
TEST_F(BarStorageTest, DamagedRegistryFilesLoadWithoutHarm) {
  Manager->SaveToRegistry(kPath);
  const std::string valid = ReadFile(RegFile());
  mutation::Limits limits;
  limits.Inputs = 300;
  mutation::Run(
      valid,
      [&](const std::string& AInput) {
        WriteFile(RegFile(), AInput);
        Manager->LoadFromRegistry(kPath);
      },
      limits);
  // Lets work put off by the last load run while the test is still going.
  Idle();
}

// The same loop over the ini text. The valid text stays in memory, so mutations do not build on a
// file already damaged.
TEST_F(BarStorageTest, DamagedIniFilesLoadWithoutHarm) {
  Manager->SaveToIniFile(IniFile());
  const std::string valid = ReadFile(IniFile());
  mutation::Limits limits;
  limits.Inputs = 300;
  mutation::Run(
      valid,
      [&](const std::string& AInput) {
        WriteFile(IniFile(), AInput);
        Manager->LoadFromIniFile(IniFile());
      },
      limits);
  Idle();
}

// Nothing has been saved in this test, so the registry file must not exist, and the last load
// names a path with no stored layout. That load must leave the bars as they are and not empty
// them.
TEST_F(BarStorageTest, EmptyPathOrNameStoresAndLoadsNothing) {
  Manager->SaveToRegistry("");
  Manager->SaveToIniFile("");
  EXPECT_FALSE(std::filesystem::exists(RegFile()));
  const std::string before = Describe();
  Manager->LoadFromRegistry("");
  Manager->LoadFromIniFile("");
  Manager->LoadFromRegistry("Software\\Nothing");
  EXPECT_EQ(Describe(), before);
}

}  // namespace

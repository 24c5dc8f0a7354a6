/*
 * Writes keys and values through the registry helpers under HKEY_CURRENT_USER and checks what
 * comes back, including the shape of the result when a key or value is missing. The fixture points
 * the registry at a temporary folder before it starts the unit, and finishes the unit before it
 * resets the root. The last test stays outside the fixture because it has to see the shared
 * registry object before the first start and after each finish.
 */
#include <gtest/gtest.h>

#include "TestDb.h"
#include "dbaccess/RegUtils.h"
#include "rtl/Registry.h"
#include "rtl/Units.h"

namespace {

class RegUtils : public ::testing::Test {
protected:
  void SetUp() override {
    SetRegistryRoot(dir.Path());
    StartUnits({&RegUtilsUnit});
  }
  void TearDown() override {
    FinishUnits();
    SetRegistryRoot(String());
  }
  TempDir dir;
};

TEST_F(RegUtils, WritesWhileBothListsLastAndReadsBackByType) {
  // Three names meet two values, and writing stops at the end of the shorter list, so Missing is
  // not created.
  WriteRegValuesHKCU({"Software", "Vorn", "Aliases"}, {"Path", "Port", "Missing"},
                     {Variant(String("/db/x.fdb")), Variant(int32_t{3050})});
  TRegistry* reg = New<TRegistry>();
  reg->SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg->OpenKeyReadOnly("Software\\Vorn\\Aliases"));
  EXPECT_FALSE(reg->ValueExists("Missing"));
  const uint8_t raw[] = {1, 2, 3};
  reg->CloseKey();
  ASSERT_TRUE(reg->OpenKey("Software\\Vorn\\Aliases", false));
  reg->WriteBinaryData("Raw", raw, 3);
  reg->Free();

  const Variant v = ReadRegValuesHKCU({"Software", "Vorn", "Aliases"}, {"Path", "Port", "Raw", "Nothing"});
  // The first index picks the row, 0 for the value and 1 for its found flag; the second is the
  // name's position, so {0, 1} is the 3050 of Port.
  ASSERT_EQ(VarArrayDimCount(v), 2);
  EXPECT_EQ(VarArrayGet(v, {0, 0}).AsString(), "/db/x.fdb");
  EXPECT_TRUE(VarArrayGet(v, {1, 0}).AsBoolean());
  EXPECT_EQ(VarArrayGet(v, {0, 1}).AsInteger(), 3050);
  EXPECT_TRUE(VarArrayGet(v, {1, 1}).AsBoolean());
  // Raw exists but holds binary data, and Nothing does not exist; both leave value and flag empty,
  // not false.
  for (int32_t i : {2, 3}) {
    EXPECT_TRUE(VarIsEmpty(VarArrayGet(v, {0, i}))) << i;
    EXPECT_TRUE(VarIsEmpty(VarArrayGet(v, {1, i}))) << i;
  }
}

TEST_F(RegUtils, MissingMiddleKeyGivesFalse) {
  WriteRegValuesHKCU({"A", "B", "C"}, {"X"}, {Variant(int32_t{1})});
  // Failure is a plain Boolean in place of an array, so a caller must check the type before
  // indexing.
  for (const Variant& v : {ReadRegValuesHKCU({"A", "Nope", "C"}, {"X"}), GetRegKeyNamesHKCU({"A", "Nope"})}) {
    EXPECT_EQ(VarType(v), varBoolean);
    EXPECT_FALSE(v.AsBoolean());
  }
}

TEST_F(RegUtils, KeyNamesAndFindByValueWithLetterCase) {
  WriteRegValuesHKCU({"Kinds", "Alpha"}, {"Name"}, {Variant(String("Read"))});
  WriteRegValuesHKCU({"Kinds", "Beta"}, {"Name"}, {Variant(String("write"))});
  WriteRegValuesHKCU({"Kinds", "Gamma"}, {"Name"}, {Variant(String("Write"))});
  const Variant names = GetRegKeyNamesHKCU({"Kinds"});
  ASSERT_EQ(VarArrayDimCount(names), 1);
  EXPECT_EQ(VarArrayHighBound(names, 1), 2);
  EXPECT_EQ(VarArrayElementType(names), varOleStr);
  EXPECT_EQ(VarArrayGet(names, {0}).AsString(), "Alpha");
  // Beta would match too if letter case were ignored, so getting Gamma proves an exact comparison.
  EXPECT_EQ(FindRegKeyByValue("Kinds", "Name", "Write"), "Gamma");
  EXPECT_EQ(FindRegKeyByValue("Kinds", "Name", "write"), "Beta");
  EXPECT_EQ(FindRegKeyByValue("Kinds", "Name", "none"), "");
  EXPECT_EQ(FindRegKeyByValue("NoSuchKey", "Name", "Read"), "");
}

// The routines share one registry object that lives from the unit's start to its finish; a second start
// makes a new one, which works as the first did.
TEST(RegUtilsUnitLife, TheSharedRegistryLivesFromTheUnitsStartToItsFinish) {
  TempDir dir;
  SetRegistryRoot(dir.Path());
  ASSERT_FALSE(UnitStarted(RegUtilsUnit));
  EXPECT_EQ(RegUtilsRegistry(), nullptr);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    StartUnits({&RegUtilsUnit});
    TRegistry* shared = RegUtilsRegistry();
    ASSERT_NE(shared, nullptr);
    WriteRegValuesHKCU({"Software", "Vorn", "Round"}, {"N"}, {Variant(int32_t{round})});
    const Variant v = ReadRegValuesHKCU({"Software", "Vorn", "Round"}, {"N"});
    ASSERT_EQ(VarArrayDimCount(v), 2);
    EXPECT_EQ(VarArrayGet(v, {0, 0}).AsInteger(), round);
    EXPECT_EQ(RegUtilsRegistry(), shared);  // every call went through the one object
    EXPECT_FALSE(shared->HasCurrentKey());  // and left no key open
    FinishUnits();
    EXPECT_EQ(RegUtilsRegistry(), nullptr);
  }
  SetRegistryRoot(String());
}

}  // namespace

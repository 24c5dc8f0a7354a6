// Local sorting of the cached rows, the sort information taken from ORDER BY, a posted row kept in
// order, and the local filter (filter text and OnFilterRecord), against an embedded database.
#include <gtest/gtest.h>
#include <algorithm>

#include "DataSetServicesSupport.h"
#include "db/DBCommon.h"
#include "rtl/FormatSettings.h"
#include "rtl/SysUtils.h"

namespace {

class SortFilterTest : public dss::ServicesTest {
protected:
  void SetUp() override {
    ServicesTest::SetUp();
    TR->StartTransaction();
    Exec("CREATE TABLE S (ID INTEGER NOT NULL PRIMARY KEY, GRP INTEGER, NAME VARCHAR(20))");
    TR->Commit();
    TR->StartTransaction();
    Exec("INSERT INTO S VALUES (1, 2, 'b')");
    Exec("INSERT INTO S VALUES (2, NULL, 'x')");
    Exec("INSERT INTO S VALUES (3, 1, 'a')");
    Exec("INSERT INTO S VALUES (4, 2, 'c')");
    Exec("INSERT INTO S VALUES (5, 1, 'd')");
    Exec("INSERT INTO S VALUES (6, NULL, 'y')");
  }

  TFIBDataSet* Open(const String& select = "SELECT ID, GRP, NAME FROM S ORDER BY ID") {
    auto* ds = NewDataSet<TFIBDataSet>(select);
    ds->UpdateSQL()->SetText("UPDATE S SET GRP = ?GRP, NAME = ?NAME WHERE ID = ?OLD_ID");
    ds->InsertSQL()->SetText("INSERT INTO S (ID, GRP, NAME) VALUES (?ID, ?GRP, ?NAME)");
    ds->DeleteSQL()->SetText("DELETE FROM S WHERE ID = ?OLD_ID");
    ds->RefreshSQL()->SetText("SELECT ID, GRP, NAME FROM S WHERE ID = ?OLD_ID");
    ds->Open();
    return ds;
  }

  static std::vector<int32_t> Ids(TDataSet* ds) {
    std::vector<int32_t> ids;
    for (ds->First(); !ds->Eof(); ds->Next()) ids.push_back(ds->FieldByName("ID")->AsInteger());
    return ids;
  }
};

TEST_F(SortFilterTest, SortsByTwoFieldsWithNullsAndADescendingOne) {
  TFIBDataSet* ds = Open();
  ds->Locate("ID", Variant(4), {});
  ds->DoSort({"GRP", "NAME"}, {true, false});
  // Null sorts below every value: first ascending, last descending.
  EXPECT_EQ(Ids(ds), (std::vector<int32_t>{6, 2, 5, 3, 4, 1}));
  EXPECT_TRUE(ds->LocalSortActive());
  EXPECT_EQ(ds->OrderFieldNames(), "GRP;NAME");
  TSortFieldInfo info;
  ASSERT_TRUE(ds->GetSortInfoOfField(ds->FieldByName("NAME"), info));
  EXPECT_EQ(info.OrderPosition, 2);
  EXPECT_FALSE(info.Ascending);

  ds->Locate("ID", Variant(3), {});
  ds->DoSort({ds->FieldByName("GRP"), 2}, {false, true});
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 3);  // the current record stays current
  EXPECT_EQ(Ids(ds), (std::vector<int32_t>{1, 4, 3, 5, 2, 6}));

  // The local order serves the sorted search.
  ASSERT_TRUE(ds->LocateExt("GRP;NAME", VarArrayOf({Variant(1), Variant("d")}), {LocateInSortOrder}));
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 5);
}

TEST_F(SortFilterTest, AnInvalidSortFieldLeavesTheOrder) {
  TFIBDataSet* ds = Open();
  try {
    ds->DoSort({"NOPE"}, {true});
    FAIL() << "sorted by a missing field";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Can't sort. Invalid parameter: Fields[0]");
  }
  EXPECT_FALSE(ds->HasOrderInfo());
  EXPECT_EQ(Ids(ds), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_FALSE(ds->ControlsDisabled());
}

TEST_F(SortFilterTest, OrderInformationComesFromTheSelect) {
  TFIBDataSet* ds = Open("SELECT S.ID, S.NAME AS TITLE FROM S ORDER BY S.NAME DESC, 1");
  ASSERT_EQ(ds->OrderFieldCount(), 2);
  TSortFieldInfo info;
  ds->GetSortFieldInfo(1, info);
  EXPECT_EQ(info.SortField, "TITLE");
  EXPECT_FALSE(info.Ascending);
  ds->GetSortFieldInfo(2, info);
  EXPECT_EQ(info.SortField, "ID");
  EXPECT_EQ(info.FieldIndex, 0);
  ds->GetSortFieldInfo(3, info);
  EXPECT_EQ(info.SortField, "Unknown");
  ds->GetSortFieldInfo(0, info);
  EXPECT_EQ(info.SortField, "Unknown");
  EXPECT_EQ(info.FieldIndex, -1);
  EXPECT_EQ(info.OrderPosition, -1);

  // Nulls placed as the server places them: a sorted search steps over them the right way.
  TFIBDataSet* byGroup = Open("SELECT ID, GRP, NAME FROM S ORDER BY GRP, NAME");
  ASSERT_TRUE(byGroup->GetSortInfoOfField(byGroup->FieldByName("GRP"), info));
  EXPECT_TRUE(info.NullsFirst);
  byGroup->FetchAll();
  ASSERT_TRUE(byGroup->LocateExt("GRP;NAME", VarArrayOf({Variant(1), Variant("d")}), {LocateInSortOrder}));
  EXPECT_EQ(byGroup->FieldByName("ID")->AsInteger(), 5);
  ASSERT_TRUE(byGroup->LocateExt("GRP;NAME", VarArrayOf({Variant::Null(), Variant("y")}), {LocateInSortOrder}));
  EXPECT_EQ(byGroup->FieldByName("ID")->AsInteger(), 6);

  // A column number without a field of that number (the dataset's fields stop at two) is named so.
  TFIBDataSet* two = NewDataSet<TFIBDataSet>("SELECT ID, GRP, NAME FROM S ORDER BY 3 DESC, 2");
  for (const char* name : {"ID", "GRP"}) {
    auto* f = New<TFIBIntegerField>(two);
    f->SetFieldName(name);
    f->SetDataSet(two);
  }
  two->Open();
  ASSERT_EQ(two->OrderFieldCount(), 2);
  two->GetSortFieldInfo(1, info);
  EXPECT_EQ(info.SortField, "NotPresented");
  EXPECT_EQ(info.FieldIndex, -1);
  EXPECT_FALSE(info.Ascending);
  two->GetSortFieldInfo(2, info);
  EXPECT_EQ(info.SortField, "GRP");
  EXPECT_EQ(info.FieldIndex, 1);

  // Without psGetOrderInfo there is none.
  auto* other = NewDataSet<TFIBDataSet>("SELECT ID FROM S ORDER BY ID");
  TpPrepareOptions po = other->PrepareOptions();
  po.Exclude(psGetOrderInfo);
  other->SetPrepareOptions(po);
  other->Open();
  EXPECT_FALSE(other->HasOrderInfo());
}

TEST_F(SortFilterTest, APostedRowMovesToItsPlaceWithKeepSorting) {
  TFIBDataSet* ds = Open("SELECT ID, GRP, NAME FROM S ORDER BY NAME");
  TpZAZDsOptions o = ds->Options();
  o.Include(poKeepSorting);
  ds->SetOptions(o);
  ds->FetchAll();
  ASSERT_TRUE(ds->Locate("ID", Variant(3), {}));  // 'a', the first
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("c2");
  ds->Post();
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 3);
  EXPECT_EQ(ds->RecNo(), 3);  // b, c, c2, d, x, y
  EXPECT_EQ(ds->RepositionRecNo(), -1);
  EXPECT_EQ(Ids(ds), (std::vector<int32_t>{1, 4, 3, 5, 2, 6}));

  ds->Locate("ID", Variant(5), {});  // 'd' to the end
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("zz");
  ds->Post();
  EXPECT_EQ(ds->RecNo(), 6);
  EXPECT_EQ(Ids(ds), (std::vector<int32_t>{1, 4, 3, 2, 6, 5}));

  // An inserted row takes its place too.
  ds->Append();
  ds->FieldByName("ID")->SetAsInteger(7);
  ds->FieldByName("NAME")->SetAsString("bb");
  ds->Post();
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 7);
  EXPECT_EQ(ds->RecNo(), 2);
  EXPECT_EQ(Ids(ds), (std::vector<int32_t>{1, 7, 4, 3, 2, 6, 5}));
}

TEST_F(SortFilterTest, FilterTextSelectsRows) {
  struct Case {
    const char* Text;
    TFilterOptions Options;
    std::vector<int32_t> Ids;
  };
  const Case cases[] = {
      {"GRP = 1", {}, {3, 5}},
      {"NAME LIKE 'x%' OR GRP IS NULL", {}, {2, 6}},
      {"NAME = 'X'", {foCaseInsensitive}, {2}},
      {"ID IN (1, 4, 6)", {}, {1, 4, 6}},
      {"UPPER(NAME) = 'C' AND NOT (ID > 4)", {}, {4}},
      {"GRP <> 2", {}, {2, 3, 5, 6}},
      {" \t ", {}, {1, 2, 3, 4, 5, 6}},
  };
  TFIBDataSet* ds = Open();
  ds->SetFiltered(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    ds->SetFilterOptions(c.Options);
    ds->SetFilter(c.Text);
    EXPECT_EQ(Ids(ds), c.Ids);
    EXPECT_EQ(ds->RecordCount(), static_cast<int32_t>(c.Ids.size()));
  }
  EXPECT_EQ(ds->FilterParser(), nullptr);  // the blank text makes none
  ds->SetFilter("GRP = 2");
  EXPECT_EQ(ds->FilteredRecords(), (std::vector<int32_t>{1, 4}));
  EXPECT_FALSE(ds->Locate("ID", Variant(3), {}));  // hidden rows are not found
  EXPECT_TRUE(ds->Locate("ID", Variant(4), {}));
  EXPECT_EQ(ds->RecNo(), 2);
  ds->SetFiltered(false);
  EXPECT_EQ(ds->RecordCount(), 6);
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 4);

  EXPECT_THROW(ds->SetFilter("NOPE = 1"), EDatabaseError);
}

// Texts of the filter count characters: a partial comparison takes the pattern's characters, SUBSTRING its
// start and length in characters, and LIKE's "_" one whole character.
TEST_F(SortFilterTest, FilterTextCountsCharactersNotBytes) {
  Exec("UPDATE S SET NAME = 'Жук' WHERE ID = 1");
  Exec("UPDATE S SET NAME = 'Жаба' WHERE ID = 3");
  Exec("UPDATE S SET NAME = 'Ёжик' WHERE ID = 4");
  const std::pair<const char*, std::vector<int32_t>> cases[] = {
      {"NAME = 'Жа*'", {3}},
      {"NAME <> 'Жу*'", {2, 3, 4, 5, 6}},
      {"SUBSTRING(NAME, 2, 2) = 'жи'", {4}},
      {"SUBSTRING(NAME, '3,2') = 'ба'", {3}},
      {"NAME LIKE 'Ж_к'", {1}},
      {"NAME LIKE '_ж_к'", {4}},
  };
  TFIBDataSet* ds = Open();
  ds->SetFiltered(true);
  for (const auto& [text, ids] : cases) {
    SCOPED_TRACE(text);
    ds->SetFilter(text);
    EXPECT_EQ(Ids(ds), ids);
  }
}

// A record of more than 64 KB (three long texts held in place): the filter reads copies of whole records,
// the text filter, the record hook and a cached value alike.
TEST_F(SortFilterTest, TheFilterReadsRecordsLargerThanSixteenBits) {
  Exec("CREATE TABLE W (ID INTEGER NOT NULL PRIMARY KEY, A VARCHAR(32000) CHARACTER SET NONE, "
       "B VARCHAR(32000) CHARACTER SET OCTETS)");
  TR->Commit();
  TR->StartTransaction();
  for (int i = 1; i <= 4; ++i)
    Exec("INSERT INTO W VALUES (" + std::to_string(i) + ", 'a" + std::to_string(i) + "', 'b')");
  const String select = "SELECT ID, A, B, A AS C FROM W ORDER BY ID";
  // A cached value, read through a copy of its record.
  auto* plain = NewDataSet<TFIBDataSet>(select);
  plain->Open();
  Variant v;
  plain->GetCachedFieldValue(plain->FieldByName("C"), 3, v);
  EXPECT_EQ(VarToStr(v), "a3");
  // The filter, evaluated over copies of the cached rows while they are fetched, and over a copy of a
  // record buffer (after the rows behind it were evaluated).
  auto* ds = NewDataSet<TFIBDataSet>(select);
  ds->SetFilter("C = 'a2'");
  ds->SetFiltered(true);
  ds->Open();
  EXPECT_EQ(Ids(ds), (std::vector<int32_t>{2}));
  ds->First();
  EXPECT_EQ(ds->FieldByName("C")->AsString(), "a2");
  EXPECT_TRUE(ds->RecordIsVisible(ds->ActiveBuffer()));
  // A record being inserted, before any row was filtered: its calculated value lies past 16 bits.
  auto* none = NewDataSet<TFIBDataSet>("SELECT ID, A, B, A AS C FROM W WHERE ID < 0 ORDER BY ID");
  auto* id = New<TFIBIntegerField>(none);
  id->SetFieldName("ID");
  id->SetDataSet(none);
  for (const char* name : {"A", "B", "C"}) {
    auto* f = New<TFIBStringField>(none);
    f->SetFieldName(name);
    f->SetSize(32000);
    f->SetDataSet(none);
  }
  auto* tag = New<TStringField>(none);
  tag->SetFieldName("TAG");
  tag->SetSize(8);
  tag->SetFieldKind(fkCalculated);
  tag->SetDataSet(none);
  none->OnCalcFields = [](TDataSet* d) { d->FieldByName("TAG")->SetAsString("tag"); };
  none->SetFilter("TAG = 'tag'");
  none->SetFiltered(true);
  none->Open();
  none->Append();
  EXPECT_TRUE(none->RecordIsVisible(none->ActiveBuffer()));
  none->Cancel();
}

TEST_F(SortFilterTest, OnFilterRecordAndTheTextBothDecide) {
  TFIBDataSet* ds = Open();
  ds->SetOnFilterRecord(TFilterRecordEvent([](TDataSet* d, bool& accept) {
    accept = d->FieldByName("ID")->AsInteger() % 2 == 0;
  }));
  ds->SetFiltered(true);
  EXPECT_EQ(Ids(ds), (std::vector<int32_t>{2, 4, 6}));
  ds->SetFilter("GRP IS NOT NULL");
  EXPECT_EQ(Ids(ds), (std::vector<int32_t>{4}));
  EXPECT_EQ(ds->RecordCount(), 1);
}

// A descendant that has the last word on the records the filter accepted: it drops the row with ID 4.
class TEveryOtherDataSet : public TFIBDataSet {
public:
  using TFIBDataSet::TFIBDataSet;
  int32_t Asked = 0;

protected:
  void FilterRecordHook(bool& accept) override {
    EXPECT_TRUE(accept);
    const int32_t id = FieldByName("ID")->AsInteger();
    EXPECT_EQ(id % 2, 0) << "asked only about what the filter accepted";
    ++Asked;
    accept = id != 4;
  }
};

TEST_F(SortFilterTest, ADescendantHasTheLastWordOnTheRecordsTheFilterAccepted) {
  auto* ds = NewDataSet<TEveryOtherDataSet>("SELECT ID, GRP, NAME FROM S ORDER BY ID");
  ds->Open();
  EXPECT_EQ(ds->Asked, 0) << "asked only while filtering";
  ds->SetOnFilterRecord(TFilterRecordEvent([](TDataSet* d, bool& accept) {
    accept = d->FieldByName("ID")->AsInteger() % 2 == 0;
  }));
  ds->SetFiltered(true);
  // Of the even rows 2, 4 and 6 the hook drops 4.
  EXPECT_EQ(Ids(ds), (std::vector<int32_t>{2, 6}));
  EXPECT_GE(ds->Asked, 3);
}

TEST_F(SortFilterTest, AFilterAppliesAtOpenAndWithCachedUpdates) {
  auto* ds = NewDataSet<TFIBDataSet>("SELECT ID, GRP, NAME FROM S ORDER BY ID");
  ds->DeleteSQL()->SetText("DELETE FROM S WHERE ID = ?OLD_ID");
  ds->SetCachedUpdates(true);
  ds->SetFilter("GRP = 1 OR GRP = 2");
  ds->SetFiltered(true);
  ds->Open();
  EXPECT_EQ(Ids(ds), (std::vector<int32_t>{1, 3, 4, 5}));
  ds->Locate("ID", Variant(3), {});
  ds->Delete();
  // The deleted row is hidden by its cached state, the others by the filter.
  EXPECT_EQ(Ids(ds), (std::vector<int32_t>{1, 4, 5}));
  EXPECT_EQ(ds->RecordCount(), 3);
  // Counting the rows of the shown states leaves the filter out of the hidden count.
  ds->SetUpdateRecordTypes({cusUnmodified, cusModified, cusInserted});
  ds->SetFiltered(false);
  EXPECT_EQ(ds->RecordCount(), 5);
  EXPECT_EQ(Ids(ds), (std::vector<int32_t>{1, 2, 4, 5, 6}));
}

TEST_F(SortFilterTest, CalculatedFieldsSortFilterAndLocate) {
  auto* ds = NewDataSet<TFIBDataSet>("SELECT ID, GRP, NAME FROM S ORDER BY ID");
  for (const char* name : {"ID", "GRP"}) {
    auto* f = New<TFIBIntegerField>(ds);
    f->SetFieldName(name);
    f->SetDataSet(ds);
  }
  auto* name = New<TFIBStringField>(ds);
  name->SetFieldName("NAME");
  name->SetSize(20);
  name->SetDataSet(ds);
  auto* rev = New<TIntegerField>(ds);
  rev->SetFieldName("REV");
  rev->SetFieldKind(fkCalculated);
  rev->SetDataSet(ds);
  ds->OnCalcFields = [](TDataSet* d) { d->FieldByName("REV")->SetAsInteger(10 - d->FieldByName("ID")->AsInteger()); };
  ds->Open();
  ds->DoSort({"REV"}, {true});
  EXPECT_EQ(Ids(ds), (std::vector<int32_t>{6, 5, 4, 3, 2, 1}));
  ASSERT_TRUE(ds->Locate("REV", Variant(7), {}));
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 3);
  ds->SetFilter("REV > 7");
  ds->SetFiltered(true);
  EXPECT_EQ(rev->FieldKind(), fkCalculated);
  EXPECT_EQ(Ids(ds), (std::vector<int32_t>{2, 1}));
  // A rejected text keeps the previous parser and gives the calculated field its kind back.
  EXPECT_THROW(ds->SetFilter("REV >"), EDatabaseError);
  EXPECT_EQ(rev->FieldKind(), fkCalculated);
  EXPECT_EQ(Ids(ds), (std::vector<int32_t>{2, 1}));
}

TEST_F(SortFilterTest, PersistentSortingSurvivesAReopen) {
  TFIBDataSet* ds = Open();
  ds->DoSort({"NAME"}, {false});
  ds->Close();
  ds->Open();
  EXPECT_FALSE(ds->LocalSortActive());  // without poPersistentSorting the select's order is back
  EXPECT_EQ(ds->OrderFieldNames(), "ID");
  EXPECT_EQ(Ids(ds), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));

  TpZAZDsOptions o = ds->Options();
  o.Include(poPersistentSorting);
  ds->SetOptions(o);
  ds->DoSort({"NAME"}, {false});
  ds->Close();
  ds->Open();
  EXPECT_TRUE(ds->LocalSortActive());
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 6);
  EXPECT_EQ(Ids(ds), (std::vector<int32_t>{6, 2, 5, 4, 1, 3}));
}

TEST_F(SortFilterTest, SortingOneRowOnlyDescribesTheOrder) {
  TFIBDataSet* ds = Open("SELECT ID, GRP, NAME FROM S WHERE ID = 4");
  EXPECT_FALSE(ds->HasOrderInfo());
  ds->DoSort({0}, {false});
  EXPECT_TRUE(ds->LocalSortActive());
  EXPECT_EQ(ds->OrderFieldNames(), "ID");
  EXPECT_EQ(Ids(ds), (std::vector<int32_t>{4}));
}

TEST_F(SortFilterTest, APostedRowWithAnEqualKeyStaysNearItsTwin) {
  TFIBDataSet* ds = Open("SELECT ID, GRP, NAME FROM S ORDER BY GRP");
  TpZAZDsOptions o = ds->Options();
  o.Include(poKeepSorting);
  ds->SetOptions(o);
  ds->FetchAll();
  ASSERT_TRUE(ds->Locate("ID", Variant(3), {}));
  ds->Edit();
  ds->FieldByName("GRP")->SetAsInteger(2);
  ds->Post();
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 3);
  // Every row is still in GRP order, nulls first as the server sent them.
  std::vector<int32_t> groups;
  for (ds->First(); !ds->Eof(); ds->Next())
    groups.push_back(ds->FieldByName("GRP")->IsNull() ? 0 : ds->FieldByName("GRP")->AsInteger());
  EXPECT_TRUE(std::is_sorted(groups.begin(), groups.end()));
}

TEST_F(SortFilterTest, FilterFunctions) {
  struct Case {
    String Text;
    std::vector<int32_t> Ids;
  };
  Exec("UPDATE T SET CREATED = '2026-05-04 13:45:10' WHERE ID IN (2, 4)");
  Exec("UPDATE T SET CREATED = '2026-05-04 00:00:00' WHERE ID = 3");
  Exec("UPDATE T SET CREATED = '2026-05-05 00:00:00' WHERE ID = 5");
  const char sep = FormatSettings().DateSeparator;
  const String may4 = String("04") + sep + "05" + sep + "2026";
  const Case cases[] = {
      // A day read from a text by its format takes every time of that day.
      {"DATE(CREATED) = DATE('" + may4 + "', 'dd/mm/yyyy')", {2, 3, 4}},
      {"DATE(DAY_) = DATE('" + may4 + "', 'dd/mm/yyyy') AND ID < 3", {1, 2}},
      {"YEAR(DAY_) = 2026 AND MONTH(DAY_) = 5 AND DAY(DAY_) = 4", {1, 2, 3, 4, 5}},
      {"SUBSTRING(NAME, 4, 1) = '3'", {3}},
      {"SUBSTRING(NAME, '4,1') = '2'", {2}},
      {"TRIM(NOTE) = 'abc' AND ID > 3", {4, 5}},
      {"LOWER(UPPER(NAME)) LIKE 'row_'", {1, 2, 3, 4, 5}},
      {"QTY * 2 - 1 >= 7", {4, 5}},
      {"NOT (QTY IN (2, 3))", {1, 4, 5}},
  };
  auto* ds = NewDataSet<TFIBDataSet>("SELECT ID, NAME, QTY, NOTE, DAY_, CREATED FROM T ORDER BY ID");
  ds->Open();
  ds->SetFiltered(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text.c_str());
    ds->SetFilter(c.Text);
    EXPECT_EQ(Ids(ds), c.Ids);
  }
  try {
    ds->SetFilter("FOO(NAME) = 1");
    Ids(ds);
    FAIL() << "an unknown function was accepted";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message().find("FOO"), String::npos) << e.Message();
  }
  // A text the format cannot read fails with the conversion's own error.
  EXPECT_THROW(
      {
        ds->SetFilter("DATE(CREATED) = DATE('soon', 'dd/mm/yyyy')");
        Ids(ds);
      },
      EConvertError);
  // A number with no day (past the 32 bits of a day) overflows as a variant's integer does: cut to 32
  // bits it named some other day.
  EXPECT_THROW(
      {
        ds->SetFilter("DATE(QTY * 1000000 * 1000000) > 0");
        Ids(ds);
      },
      EVariantOverflowError);
  // The fields the filter names are looked up again after the dataset made new ones.
  ds->SetFilter("QTY > 3");
  EXPECT_EQ(Ids(ds), (std::vector<int32_t>{4, 5}));
  ds->Close();
  ds->Open();
  EXPECT_EQ(Ids(ds), (std::vector<int32_t>{4, 5}));
}

}  // namespace

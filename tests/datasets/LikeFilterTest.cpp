// LIKE in a SQL dataset's local filter and in Locate with wildcards, against the server's own LIKE over
// the same rows: the filter shows exactly the rows the server's WHERE ... LIKE selects, and Locate finds
// the first of them.
#include <gtest/gtest.h>

#include <vector>

#include "DataSetServicesSupport.h"
#include "rtl/SysUtils.h"

namespace {
namespace likefilter {

class LikeFilterTest : public dss::ServicesTest {
protected:
  void SetUp() override {
    ServicesTest::SetUp();
    TR->StartTransaction();
    Exec("CREATE TABLE L (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40) NOT NULL)");
    // The table is committed first, so that the inserts prepared in the next transaction can see
    // it.
    TR->Commit();
    TR->StartTransaction();
    // Characters of one to four UTF-8 bytes, so a filter counting bytes where LIKE counts
    // characters shows up. The IDs follow the array: "x", the third name, gets 3.
    const char* const names[] = {"бэтмен", "бета", "x", "", "abc", "😀😀", "Ёжик", "mississippi", "a😀b", "aXbXc",
                                 "%", "a_b", "日本語"};
    int id = 0;
    for (const char* name : names) {
      TFIBQuery* q = New<TFIBQuery>(nullptr);
      q->SetDatabase(DB);
      q->SetTransaction(TR);
      q->SQL()->SetText("INSERT INTO L (ID, NAME) VALUES (:ID, :NAME)");
      q->ParamByName("ID")->SetAsInteger(++id);
      q->ParamByName("NAME")->SetAsString(name);
      q->ExecQuery();
      q->Free();
    }
    TR->Commit();
    // Stays active for the test: the server query and the dataset read the same committed rows in
    // it.
    TR->StartTransaction();
  }

  // The rows whose NAME the server finds LIKE the pattern, by ID.
  std::vector<int32_t> ServerIds(const String& pattern) {
    // The pattern is bound as a parameter and needs no quoting. ExecQuery already stands on the
    // first row, so the loop reads before it fetches.
    TFIBQuery* q = New<TFIBQuery>(nullptr);
    q->SetDatabase(DB);
    q->SetTransaction(TR);
    q->SQL()->SetText("SELECT ID FROM L WHERE NAME LIKE :P ORDER BY ID");
    q->ParamByName("P")->SetAsString(pattern);
    q->ExecQuery();
    std::vector<int32_t> ids;
    for (; !q->Eof(); q->FetchNext()) ids.push_back(q->Fields(0)->GetAsInteger());
    q->Free();
    return ids;
  }

  // Moves the dataset's cursor. With a filter on, it meets just the rows shown, in ID order like
  // ServerIds.
  static std::vector<int32_t> Ids(TDataSet* ds) {
    std::vector<int32_t> ids;
    for (ds->First(); !ds->Eof(); ds->Next()) ids.push_back(ds->FieldByName("ID")->AsInteger());
    return ids;
  }
};

// Runs of % must act as one, "a__b" wants two characters between its ends, and "x" beside "X"
// checks letter case.
const char* const kPatterns[] = {"%_",   "%_а",    "%%",   "%",    "_",     "%_%_%",   "______", "_____",
                                 "%😀",  "_😀_",   "a_b",  "a__b", "%_😀",  "_жик",    "Ё%",     "%iss%ipp%",
                                 "m%s_s%i", "%X%X%", "%%%", "___",  "日_語", "%\\%",    "a%",     "%b%",
                                 "x",    "X",      "%c"};

TEST_F(LikeFilterTest, FilterShowsTheRowsTheServerSelects) {
  auto* ds = NewDataSet<TFIBDataSet>("SELECT ID, NAME FROM L ORDER BY ID");
  ds->Open();
  ds->SetFiltered(true);
  for (const char* pattern : kPatterns) {
    SCOPED_TRACE(pattern);
    // No pattern contains an apostrophe, so it can go between the quotes as it is.
    ds->SetFilter(String("NAME LIKE '") + pattern + "'");
    EXPECT_EQ(Ids(ds), ServerIds(pattern));
  }
}

TEST_F(LikeFilterTest, LocateWithWildcardsFindsTheFirstRowTheServerSelects) {
  auto* ds = NewDataSet<TFIBDataSet>("SELECT ID, NAME FROM L ORDER BY ID");
  ds->Open();
  for (const char* pattern : kPatterns) {
    SCOPED_TRACE(pattern);
    const std::vector<int32_t> server = ServerIds(pattern);
    // Puts the cursor back, so the row found for the previous pattern cannot pass for this one's
    // result.
    ds->First();
    const bool found = ds->LocateExt("NAME", Variant(String(pattern)), {LocateWildcards});
    EXPECT_EQ(found, !server.empty());
    // Calling front() on an empty vector is undefined, and EXPECT_EQ above does not stop the test.
    if (found && !server.empty()) {
      EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), server.front());
    }
  }
}

}  // namespace likefilter
}  // namespace

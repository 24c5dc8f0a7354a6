// A double on a statement parameter against every numeric column kind: set before the statement is
// prepared (the column's type not yet known) and after, through SetAsDouble and through a variant; what
// the statement stores, read back on a second connection, or the library's refusal and no row at all.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "FIBDatabaseTest.h"
#include "dbaccess/ZAZQuery.h"
#include "rtl/SysUtils.h"

namespace {
namespace doubleparams {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
const double k2p62 = std::ldexp(1.0, 62);
// 2^63 is exact as a double while 2^63-1 is not, so this is the first double too large for a
// 64-bit integer, yet its negative is exactly the smallest one. That is why the BI and N180 rows
// refuse k2p63 but store -k2p63.
const double k2p63 = std::ldexp(1.0, 63);
// The greatest double below 2^63.
const double kBelow2p63 = std::nextafter(k2p63, 0.0);
// The least double past the greatest FLOAT.
const double kPastFloat = std::nextafter(static_cast<double>(FLT_MAX), kInf);
// Tested by pointer, never by text. A refused case holds a null Stored, so Stored may be compared
// as a string only once it is known to differ from this.
const char* const kRefused = nullptr;

struct Case {
  // Pasted unquoted into the INSERT's column list and matched against the names in the read-back,
  // so it must spell a column of DP exactly.
  const char* Column;
  double Value;
  // The column as the server writes it (CAST AS VARCHAR); kRefused for a value the library refuses.
  // DOUBLE and FLOAT columns are compared as numbers: "=" there means "the value itself".
  const char* Stored;
};

// The limits are those of the stored integer, the value times ten to the scale, not of the
// declared precision. N94 takes 214748.3647 because 2147483647 fits 32 bits, and refuses
// 214748.3648. N184 takes 922337203685477.5, scaled to 9223372036854775000, but .625 gives
// 9223372036854776250, past 2^63-1. Halves round away from zero, and the range is judged after
// rounding: -2.5 becomes -3, 2147483647.4 still fits I, and 2147483647.5 would be 2147483648 and
// is refused. In N1818, 9.2 fits and 9.3 does not.
const Case kCases[] = {
    {"I", kNaN, kRefused},
    {"I", kInf, kRefused},
    {"I", -kInf, kRefused},
    {"I", k2p63, kRefused},
    {"I", -k2p63, kRefused},
    {"I", 2147483647.0, "2147483647"},
    {"I", -2147483648.0, "-2147483648"},
    {"I", 2147483648.0, kRefused},
    {"I", -2147483649.0, kRefused},
    {"I", 2147483647.4, "2147483647"},
    {"I", 2147483647.5, kRefused},
    {"I", -2.5, "-3"},
    {"S", kNaN, kRefused},
    {"S", 32767.0, "32767"},
    {"S", -32768.0, "-32768"},
    {"S", 32768.0, kRefused},
    {"S", -32769.0, kRefused},
    {"S", -kInf, kRefused},
    {"BI", kNaN, kRefused},
    {"BI", kInf, kRefused},
    {"BI", -kInf, kRefused},
    {"BI", k2p63, kRefused},
    {"BI", -k2p63, "-9223372036854775808"},
    {"BI", k2p62, "4611686018427387904"},
    {"BI", -k2p62, "-4611686018427387904"},
    {"BI", kBelow2p63, "9223372036854774784"},
    {"BI", 9007199254740994.0, "9007199254740994"},
    {"BI", 1e19, kRefused},
    {"BI", -1e300, kRefused},
    {"N94", kNaN, kRefused},
    {"N94", kInf, kRefused},
    {"N94", 214748.3647, "214748.3647"},
    {"N94", -214748.3648, "-214748.3648"},
    {"N94", 214748.3648, kRefused},
    {"N94", -214748.3649, kRefused},
    {"N94", k2p62, kRefused},
    {"N94", 1.5, "1.5000"},
    {"N94", -0.00005, "-0.0001"},
    {"N184", kNaN, kRefused},
    {"N184", -kInf, kRefused},
    {"N184", 922337203685477.5, "922337203685477.5000"},
    {"N184", -922337203685477.5, "-922337203685477.5000"},
    {"N184", 922337203685477.625, kRefused},
    {"N184", -922337203685477.625, kRefused},
    {"N184", k2p62, kRefused},
    {"N184", 562949953421312.0, "562949953421312.0000"},
    {"N184", 0.1, "0.1000"},
    {"N180", kNaN, kRefused},
    {"N180", k2p63, kRefused},
    {"N180", -k2p63, "-9223372036854775808"},
    {"N180", k2p62, "4611686018427387904"},
    {"N180", kBelow2p63, "9223372036854774784"},
    {"N180", -kInf, kRefused},
    // Sixteen and eighteen places: the double's shortest decimal, not its binary tail (0.1 is
    // 0.1000000000000000055511151231257827 in binary).
    {"N1816", 0.1, "0.1000000000000000"},
    {"N1816", 0.3, "0.3000000000000000"},
    {"N1816", 1.0 / 3, "0.3333333333333333"},
    {"N1816", -1.0 / 3, "-0.3333333333333333"},
    {"N1816", 0.1 + 0.2, "0.3000000000000000"},
    {"N1816", 922.337203685477, "922.3372036854770000"},
    {"N1816", 922.3372036854776, kRefused},
    {"N1818", 0.1, "0.100000000000000000"},
    {"N1818", -0.1, "-0.100000000000000000"},
    {"N1818", 0.3, "0.300000000000000000"},
    {"N1818", 1.0 / 3, "0.333333333333333300"},
    {"N1818", -1.0 / 3, "-0.333333333333333300"},
    {"N1818", 2.0 / 3, "0.666666666666666600"},
    {"N1818", 0.1 + 0.2, "0.300000000000000040"},
    {"N1818", 1e-18, "0.000000000000000001"},
    {"N1818", 9.2, "9.200000000000000000"},
    {"N1818", 9.3, kRefused},
    {"N184", 1.0 / 3, "0.3333"},
    {"D", kNaN, kRefused},
    {"D", kInf, kRefused},
    {"D", -kInf, kRefused},
    {"D", DBL_MAX, "="},
    {"D", -DBL_MAX, "="},
    {"D", k2p63, "="},
    {"D", -k2p63, "="},
    {"D", 0.1, "="},
    {"D", std::numeric_limits<double>::denorm_min(), "="},
    {"F", kNaN, kRefused},
    {"F", kInf, kRefused},
    {"F", -kInf, kRefused},
    {"F", static_cast<double>(FLT_MAX), "="},
    {"F", -static_cast<double>(FLT_MAX), "="},
    {"F", kPastFloat, kRefused},
    {"F", -kPastFloat, kRefused},
    {"F", k2p63, "="},
    {"F", 1e39, kRefused},
};

enum class Setter { Double, Variant };
enum class When { BeforePrepare, AfterPrepare };

String Describe(const Case& c, Setter s, When w) {
  // The longest %.17g text of a double, such as -1.7976931348623157e+308, has 24 characters, so 40
  // leaves room for the terminator.
  char value[40];
  // Seventeen significant digits tell neighbouring doubles apart: kBelow2p63 prints as
  // 9.2233720368547748e+18 and k2p63 as 9.2233720368547758e+18. With fewer digits two cases could
  // carry the same label.
  std::snprintf(value, sizeof value, "%.17g", c.Value);
  return String(c.Column) + " <- " + value + (s == Setter::Double ? " by SetAsDouble" : " by a variant") +
         (w == When::BeforePrepare ? " before Prepare" : " after Prepare");
}

class DoubleParamsTest : public scratch::DatabaseTest {
protected:
  void SetUp() override {
    OpenScratch("dp.fdb");
    // The value columns all allow NULL, so an insert naming ID and one of them leaves the other
    // nine NULL, which the read-back checks. A column added here also needs a place in the SELECT
    // and in its field indexes.
    ExecCommitted(
        "CREATE TABLE DP (ID INTEGER NOT NULL PRIMARY KEY, I INTEGER, S SMALLINT, BI BIGINT, N94 NUMERIC(9,4), "
        "N184 NUMERIC(18,4), N180 NUMERIC(18,0), N1816 NUMERIC(18,16), N1818 NUMERIC(18,18), D DOUBLE PRECISION, "
        "F FLOAT)");
  }
};

// Runs the whole table four times, once for each pairing of setter and moment, and gives every
// attempt its own ID. After the commit the stored rows are checked against the attempts, and then
// the attempts against the rows, so both a stray row and a lost one are caught.
TEST_F(DoubleParamsTest, EachDoubleIsStoredExactlyOrRefusedBeforeAndAfterPrepare) {
  struct Expected {
    // Points into kCases, which outlives the test, so the map needs no copy of the case.
    const Case* C;
    String What;
  };
  std::map<int32_t, Expected> rows;
  int32_t id = 0;
  for (When w : {When::BeforePrepare, When::AfterPrepare}) {
    for (Setter s : {Setter::Double, Setter::Variant}) {
      for (const Case& c : kCases) {
        // Refused attempts use up an ID too. A row stored in spite of a refusal can therefore be
        // traced back to its own case instead of passing for another.
        ++id;
        const String what = Describe(c, s, w);
        rows[id] = {&c, what};
        TFIBQuery* q = NewQuery("INSERT INTO DP (ID, " + String(c.Column) + ") VALUES (:ID, :V)");
        if (w == When::AfterPrepare) q->Prepare();
        q->ParamByName("ID")->SetAsInteger(id);
        // Wrapped in a lambda so that the call happens inside the try block, where a refusal
        // thrown by the setter is caught just like one thrown by the execution.
        auto set = [&] {
          TFIBXSQLVAR* v = q->ParamByName("V");
          if (s == Setter::Double) v->SetAsDouble(c.Value);
          else v->SetAsVariant(Variant(c.Value));
        };
        // A value that is no number is refused as it is set, and so is one past a column already known.
        const bool refusedAtOnce = !std::isfinite(c.Value) || (c.Stored == kRefused && w == When::AfterPrepare);
        // The refusal is the library's own, not the server's.
        String message;
        bool byTheLibrary = false;
        // A refusal may come from either call. With BI and 1e19 before Prepare the setter may
        // accept the value and ExecQuery must then throw; after Prepare the setter itself must
        // throw. NaN and the infinities must fail in the setter both times.
        try {
          set();
          // Reached only when the setter returned. The expectation does not end the test, so the
          // query still runs and the checks below still apply.
          EXPECT_FALSE(refusedAtOnce) << what << ": not refused as it was set";
          q->ExecQuery();
        } catch (const EFIBError& e) {
          message = e.Message();
          // The exception is caught by reference, so its dynamic type survives and the cast can
          // tell the library's client error from any other EFIBError.
          byTheLibrary = dynamic_cast<const EFIBClientError*>(&e) != nullptr;
        }
        // If nothing was thrown, message is empty and byTheLibrary is false, so a refused value
        // that went through fails both expectations of this branch.
        if (c.Stored == kRefused) {
          EXPECT_TRUE(byTheLibrary) << what << ": " << message;
          EXPECT_NE(message.find("Parameter V cannot take"), String::npos) << what << ": " << message;
        } else {
          EXPECT_EQ(message, "") << what;
        }
      }
    }
  }
  // The rows must be committed before the second connection starts its transaction, as it cannot
  // see another transaction's uncommitted work.
  TR->Commit();

  // Read back on a connection of its own.
  TFIBDatabase* db2 = NewDatabase(DB->DBName(), "DB2");
  TFIBTransaction* tr2 = NewTransaction(db2, "TR2");
  Owned own;
  own(db2);
  own(tr2);
  db2->Open();
  tr2->StartTransaction();
  auto* sel = own(New<TFIBQuery>(nullptr));
  sel->SetDatabase(db2);
  sel->SetTransaction(tr2);
  sel->SQL()->SetText(
      "SELECT ID, CAST(I AS VARCHAR(40)), CAST(S AS VARCHAR(40)), CAST(BI AS VARCHAR(40)), CAST(N94 AS VARCHAR(40)), "
      "CAST(N184 AS VARCHAR(40)), CAST(N180 AS VARCHAR(40)), CAST(N1816 AS VARCHAR(40)), "
      "CAST(N1818 AS VARCHAR(40)), D, F FROM DP ORDER BY ID");
  sel->ExecQuery();
  std::map<int32_t, bool> seen;
  const char* const exactColumns[] = {"I", "S", "BI", "N94", "N184", "N180", "N1816", "N1818"};
  for (; !sel->Eof(); sel->FetchNext()) {
    const int32_t rowId = sel->Fields(0)->GetAsInteger();
    auto it = rows.find(rowId);
    // A fatal check, since the lines below dereference the iterator.
    ASSERT_NE(it, rows.end()) << rowId;
    seen[rowId] = true;
    const Case& c = *it->second.C;
    const String& what = it->second.What;
    ASSERT_NE(c.Stored, kRefused) << what << ": stored although refused";
    const String column = c.Column;
    for (int k = 0; k < static_cast<int>(std::size(exactColumns)); ++k) {
      TFIBXSQLVAR* f = sel->Fields(1 + k);
      // Compares characters, so trailing zeros count: 1.5 in N94 has to come back as 1.5000. For a
      // D or F case no name matches, and all eight of these fields must be NULL.
      if (column == exactColumns[k]) EXPECT_EQ(f->GetAsString(), c.Stored) << what;
      else EXPECT_TRUE(f->GetIsNull()) << what << ": " << exactColumns[k];
    }
    TFIBXSQLVAR* d = sel->Fields(9);
    TFIBXSQLVAR* fl = sel->Fields(10);
    if (column == "D") {
      // Exact equality is meant. DBL_MAX and the smallest denormal must survive the round trip
      // without losing a bit.
      EXPECT_EQ(d->GetAsDouble(), c.Value) << what;
    } else {
      EXPECT_TRUE(d->GetIsNull()) << what;
    }
    if (column == "F") {
      // The expected value is narrowed to float first, as a FLOAT column keeps single precision.
      // FLT_MAX and 2^63 are exact in float, so the narrowing leaves them unchanged.
      EXPECT_EQ(fl->GetAsDouble(), static_cast<double>(static_cast<float>(c.Value))) << what;
    } else {
      EXPECT_TRUE(fl->GetIsNull()) << what;
    }
  }
  // The loop above sees just the rows that exist; this one finds accepted values for which no row
  // was stored.
  for (const auto& [rowId, e] : rows) {
    if (e.C->Stored != kRefused) {
      EXPECT_TRUE(seen.count(rowId)) << e.What << ": no row";
    }
  }
  tr2->Commit();
  db2->Close();
}

// A refused double stays in the parameter, refused at every execution until another value is set: the
// statement never sends the value the parameter held before.
TEST_F(DoubleParamsTest, ARefusedDoubleIsRefusedAtEveryExecutionUntilReplaced) {
  const struct {
    When W;
    double Value;
  } cases[] = {{When::BeforePrepare, k2p63}, {When::AfterPrepare, k2p63}, {When::BeforePrepare, kNaN},
               {When::AfterPrepare, -kInf}};
  int32_t id = 0;
  for (const auto& c : cases) {
    ++id;
    SCOPED_TRACE(id);
    TFIBQuery* q = NewQuery("INSERT INTO DP (ID, BI) VALUES (:ID, :V)");
    if (c.W == When::AfterPrepare) q->Prepare();
    q->ParamByName("ID")->SetAsInteger(id);
    // A valid value goes in first. Had the refused double merely been dropped, the executions
    // below would succeed and store this 5.
    q->ParamByName("V")->SetAsInt64(5);
    // The refusal may already come from the setter, as it does for an infinity, or wait for the
    // execution. Both are allowed here; what counts is that the executions below throw.
    try {
      q->ParamByName("V")->SetAsVariant(Variant(c.Value));
    } catch (const EFIBClientError&) {
    }
    // The second attempt shows that a failed execution does not clear the refusal.
    for (int attempt = 0; attempt < 2; ++attempt) EXPECT_THROW(q->ExecQuery(), EFIBClientError) << attempt;
    // A valid value lifts the refusal on the same query object, with no new Prepare call. The
    // values 10, 20, 30 and 40 differ from the 5 set earlier, so a leftover would show.
    q->ParamByName("V")->SetAsInt64(id * 10);
    q->ExecQuery();
  }
  TR->Commit();

  TFIBDatabase* db2 = NewDatabase(DB->DBName(), "DB2");
  TFIBTransaction* tr2 = NewTransaction(db2, "TR2");
  Owned own;
  own(db2);
  own(tr2);
  db2->Open();
  tr2->StartTransaction();
  auto* sel = own(New<TFIBQuery>(nullptr));
  sel->SetDatabase(db2);
  sel->SetTransaction(tr2);
  sel->SQL()->SetText("SELECT ID, BI FROM DP ORDER BY ID");
  sel->ExecQuery();
  std::vector<std::pair<int32_t, int64_t>> stored;
  for (; !sel->Eof(); sel->FetchNext()) stored.emplace_back(sel->Fields(0)->GetAsInteger(), sel->Fields(1)->GetAsInt64());
  // Comparing the whole list also proves that the failed executions left no rows behind.
  EXPECT_EQ(stored, (std::vector<std::pair<int32_t, int64_t>>{{1, 10}, {2, 20}, {3, 30}, {4, 40}}));
  sel->CloseCursor();
  tr2->Commit();
  db2->Close();
}

}  // namespace doubleparams
}  // namespace

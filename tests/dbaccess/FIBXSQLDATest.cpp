/*
 * Checks how statement variables convert values and how result columns get their names, working
 * directly on descriptor blocks with no database involved. Parameter tests size the block with
 * SetCount, bind names to positions with AddName, then write through a variable and read the value
 * or the raw entry back. Result tests fill the raw entries by hand, as a describe would, and
 * AfterDescribe derives the names from them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "dbaccess/FIBErrors.h"
#include "dbaccess/FIBXSQLDA.h"
#include "rtl/DateTime.h"

namespace {

// Blocks without a statement: the raw entries as the client API sees them.
class XSQLDATest : public ::testing::Test {
protected:
  TFIBXSQLDA* Params = New<TFIBXSQLDA>(nullptr, true);
  TFIBXSQLDA* Result = New<TFIBXSQLDA>(nullptr, false);
  ~XSQLDATest() override {
    Params->Free();
    Result->Free();
  }
};

TEST_F(XSQLDATest, DatesAndTimesAreSentAsTimeStamps) {
  Params->SetCount(2);
  Params->AddName("D", 0, false);
  Params->AddName("T", 1, false);
  const TDateTime day = EncodeDate(2000, 1, 1);
  // The 0.75 of a day is dropped, so the entry holds midnight.
  Params->GetVar(0)->SetAsDate(day + 0.75);
  Params->GetVar(1)->SetAsTime(0.5);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Params->GetVar(i)->GetSQLType(), SQLTypeTimeStamp);
  fbapi::ISC_TIMESTAMP ts;
  std::memcpy(&ts, Params->GetVar(0)->GetXSQLVAR()->sqldata, sizeof ts);
  // TDateTime counts days from 1899-12-30 and the client from 1858-11-17, hence the fixed 15018.
  EXPECT_EQ(ts.timestamp_date, static_cast<int32_t>(day) + 15018);
  EXPECT_EQ(ts.timestamp_time, 0u);
  std::memcpy(&ts, Params->GetVar(1)->GetXSQLVAR()->sqldata, sizeof ts);
  // A time alone lands on TDateTime day 0. Half a day is 43200 seconds, stored in units of 1/10000
  // second: 432000000.
  EXPECT_EQ(ts.timestamp_date, 15018);
  EXPECT_EQ(ts.timestamp_time, 432000000u);
  EXPECT_DOUBLE_EQ(Params->GetVar(0)->GetAsDateTime(), day);
}

TEST_F(XSQLDATest, RepeatedNamesShareOneValueAndIndexesAreChecked) {
  Params->SetCount(3);
  Params->AddName("a", 0, false);
  Params->AddName("B", 1, false);
  Params->AddName("A", 2, false);
  // Names match regardless of case, so the 7 written at position 2 ("A") is read at position 0
  // ("a"), while B stays null.
  Params->GetVar(2)->SetAsInteger(7);
  EXPECT_EQ(Params->GetVar(0)->GetAsInteger(), 7);
  EXPECT_TRUE(Params->GetVar(1)->GetIsNull());
  EXPECT_EQ(Params->FindByName("a"), Params->GetVar(0));
  EXPECT_EQ(Params->FindByName("\"B\""), Params->GetVar(1));
  EXPECT_EQ(Params->FindByName("C"), nullptr);
  EXPECT_THROW(Params->GetVar(3), EFIBClientError);
  EXPECT_THROW(Params->GetVar(-1), EFIBClientError);
}

TEST_F(XSQLDATest, ScaledIntegersAndBooleans) {
  Params->SetCount(2);
  Params->AddName("N", 0, false);
  Params->AddName("B", 1, false);
  TFIBXSQLVAR* n = Params->GetVar(0);
  n->SetScaledInt64(-155);
  n->SetScale(-2);
  // -155 at scale -2 is -1.55: integer reads cut toward zero, giving -1 and not -2, while currency
  // keeps four decimals, -15500.
  EXPECT_EQ(n->GetAsInt64(), -1);
  EXPECT_EQ(n->GetAsInteger(), -1);
  EXPECT_DOUBLE_EQ(n->GetAsDouble(), -1.55);
  EXPECT_EQ(n->GetAsCurrency().Value, -15500);
  TFIBXSQLVAR* b = Params->GetVar(1);
  const int16_t two = 2;
  b->SetAsShort(two);
  // Retyping the raw entry leaves its two bytes alone: the same 2 still reads as integer 2, but as
  // false and 0.0.
  b->GetXSQLVAR()->sqltype = SQLTypeBoolean;
  b->GetXSQLVAR()->sqllen = 2;
  EXPECT_DOUBLE_EQ(b->GetAsDouble(), 0.0);
  EXPECT_EQ(b->GetAsInteger(), 2);
  EXPECT_FALSE(b->GetAsBoolean());
  EXPECT_THROW(b->GetAsDateTime(), EFIBClientError);
  n->SetAsString("abc");
  EXPECT_THROW(n->GetAsInteger(), EFIBClientError);
  EXPECT_THROW(n->GetAsQuad(), EFIBClientError);
}

TEST_F(XSQLDATest, ResultNamesFromAliases) {
  Result->SetCount(5);
  const char* aliases[] = {"NAME", "NAME", "", "", ""};
  for (int i = 0; i < 5; ++i) {
    fbapi::XSQLVAR* x = &Result->AsXSQLDA()->sqlvar[i];
    // The low bit of sqltype marks the column as nullable.
    x->sqltype = SQLTypeLong | 1;
    x->sqllen = 4;
    x->aliasname_length = static_cast<ISC_SHORT>(std::strlen(aliases[i]));
    std::memcpy(x->aliasname, aliases[i], std::strlen(aliases[i]));
  }
  Result->AfterDescribe();
  // The repeated NAME takes a suffix. Empty aliases are numbered among themselves, not by column,
  // so the third column is F_1.
  const char* names[] = {"NAME", "NAME1", "F_1", "F_2", "F_3"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Result->GetVar(i)->Name(), names[i]);
  EXPECT_EQ(String(Result->AsXSQLDA()->sqlvar[1].aliasname, 5), "NAME1");
  Result->AsXSQLDA()->sqlvar[0].sqltype = 12345;
  EXPECT_THROW(Result->AfterDescribe(), EFIBClientError);
}

// A name made unique is shortened to the descriptor's bytes, never inside a character.
TEST_F(XSQLDATest, ShortenedResultNamesKeepWholeCharacters) {
  const String alias = "a" + String("ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ");  // 31 bytes
  Result->SetCount(2);
  for (int i = 0; i < 2; ++i) {
    fbapi::XSQLVAR* x = &Result->AsXSQLDA()->sqlvar[i];
    x->sqltype = SQLTypeLong | 1;
    x->sqllen = 4;
    x->aliasname_length = static_cast<ISC_SHORT>(alias.size());
    std::memcpy(x->aliasname, alias.data(), alias.size());
  }
  Result->AfterDescribe();
  // Adding "1" to 31 bytes would make 32. Cutting one byte would split the last two-byte letter,
  // so the whole letter goes: 1 + 14 * 2 + 1 = 30 bytes.
  const String second = "a" + String("ЖЖЖЖЖЖЖЖЖЖЖЖЖЖ") + "1";
  EXPECT_EQ(Result->GetVar(1)->Name(), second);
  const fbapi::XSQLVAR& x = Result->AsXSQLDA()->sqlvar[1];
  EXPECT_EQ(String(x.aliasname, static_cast<size_t>(x.aliasname_length)), second);
}

}  // namespace

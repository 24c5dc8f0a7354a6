// SQLLikeMatch, the LIKE of the datasets' local filter and Locate, against the server's own LIKE on a
// UTF8 connection: for every text and pattern of the table both must give the same answer.
#include <gtest/gtest.h>

#include "FIBDatabaseTest.h"
#include "dbaccess/StrUtil.h"
#include "dbaccess/ZAZQuery.h"

namespace {
namespace likematch {

struct LikeCase {
  String Text;
  String Pattern;
};

String Repeat(const String& s, int n) {
  String r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

class LikeMatchTest : public scratch::DatabaseTest {
protected:
  void SetUp() override { OpenScratch("like.fdb"); }

  // The server's answer to text LIKE pattern.
  bool ServerLike(const String& text, const String& pattern) {
    if (!FLike) {
      FLike = NewQuery(
          "SELECT CASE WHEN CAST(:T AS VARCHAR(8000)) LIKE CAST(:P AS VARCHAR(8000)) THEN 1 ELSE 0 END "
          "FROM RDB$DATABASE");
      FLike->Prepare();
    }
    FLike->ParamByName("T")->SetAsString(text);
    FLike->ParamByName("P")->SetAsString(pattern);
    FLike->ExecQuery();
    const bool match = FLike->Fields(0)->GetAsInteger() == 1;
    FLike->CloseCursor();
    return match;
  }

  void ExpectSameAsServer(const std::vector<LikeCase>& cases) {
    for (const LikeCase& c : cases) {
      const bool server = ServerLike(c.Text, c.Pattern);
      EXPECT_EQ(SQLLikeMatch(c.Text, c.Pattern), server)
          << "'" << (c.Text.size() > 60 ? c.Text.substr(0, 60) + "..." : c.Text) << "' LIKE '" << c.Pattern
          << "': the server says " << server;
    }
  }

private:
  TFIBQuery* FLike = nullptr;
};

TEST_F(LikeMatchTest, AnswersAsTheServer) {
  ExpectSameAsServer({
      // "%" followed by "_" or "%".
      {"бэтмен", "%_"},
      {"бета", "%_а"},
      {"бета", "%__а"},
      {"бета", "%____а"},
      {"x", "%%"},
      {"", "%%"},
      {"", "%_"},
      {"ab", "%_%_%"},
      {"a", "%_%_%"},
      {"abc", "%%%"},
      {"abc", "_%_%_"},
      {"ab", "_%_%_"},
      {"abc", "%_%"},
      {"abc", "%__"},
      {"abc", "%___"},
      {"abc", "%____"},
      // Empty text and pattern.
      {"", ""},
      {"", "%"},
      {"", "_"},
      {"a", ""},
      {" ", ""},
      // "_" counts characters, whatever their bytes.
      {"бэтмен", "______"},
      {"бэтмен", "_____"},
      {"бэтмен", "_______"},
      {"Ёжик", "_жик"},
      {"Ёжик", "__жик"},
      {"ёжик", "Ё%"},
      {"日本語", "日_語"},
      {"日本語", "日__語"},
      {"😀", "_"},
      {"😀", "__"},
      {"😀x", "__"},
      {"a😀b", "a_b"},
      {"a😀b", "a__b"},
      {"a😀b", "a____b"},
      {"😀😀", "%_😀"},
      {"😀😀", "_%😀_"},
      {"𝔸𝔹ℂ", "%𝔹_"},
      {"𝔸𝔹ℂ", "_𝔹%ℂ"},
      {"x😀y😀z", "%😀_😀%"},
      // Literal parts, letter case, and characters that are wildcards elsewhere.
      {"abc", "a%"},
      {"abc", "%c"},
      {"abc", "a_c"},
      {"abc", "%b%"},
      {"abc", "%d%"},
      {"abc", "ab"},
      {"ab", "abc"},
      {"ABC", "abc"},
      {"Привет", "привет"},
      {"Привет", "П%т"},
      {"aXbXc", "%X%X%"},
      {"aXbc", "%X%X%"},
      {"mississippi", "%iss%ipp%"},
      {"mississippi", "m%s_s%i"},
      {"mississippi", "%ss_pp%"},
      {"mississippi", "%ssi_p%"},
      {"aaa", "a%a%a"},
      {"aa", "a%a%a"},
      {"abab", "%ab"},
      {"ababa", "%ab"},
      {"%", "%"},
      {"_", "_"},
      {"a_b", "a_b"},
      {"a*?b", "a*?b"},
      {"a*b", "a*?b"},
      {"axyb", "a*?b"},
      {"a?c", "a?c"},
      {"abc", "a?c"},
      {"a\\b", "a\\b"},
      {"a\\x", "a\\%"},
      {"a b ", "a%b"},
      {"a b ", "a%b_"},
      {"a ", "a"},
      {"a", "a "},
  });
}

// Twenty "%a" against a long text: the answer comes in time proportional to the two lengths.
TEST_F(LikeMatchTest, ManyPercentSignsAgainstALongText) {
  const String a = Repeat("a", 3000);
  const String cyr = Repeat("я", 3000);
  const String twenty = Repeat("%a", 20);
  ExpectSameAsServer({
      {a, twenty},
      {a, twenty + "b"},
      {a + "b", twenty + "b"},
      {a, twenty + "%"},
      {a, Repeat("%_", 20) + "b"},
      {cyr, Repeat("%я", 20) + "ы"},
      {cyr + "ы", Repeat("%я", 20) + "_"},
      {a, Repeat("%a", 2999) + "_"},
      {a, Repeat("%a", 3001)},
  });
  EXPECT_TRUE(SQLLikeMatch(a, twenty));
  EXPECT_FALSE(SQLLikeMatch(a, twenty + "b"));
}

}  // namespace likematch
}  // namespace

// CHAR(n) columns of a multi-byte character set read as their n characters, not as the blank-padded bytes
// the server sends (n times the widest character).
#include <gtest/gtest.h>

#include "FIBDatabaseTest.h"
#include "dbaccess/FIBXSQLDA.h"
#include "dbaccess/ZAZQuery.h"

namespace {

TEST(FixedTextLength, CountsCharactersOfTheUnicodeSets) {
  struct {
    int32_t subtype;
    const char* bytes;
    int32_t sqllen;
    int32_t expected;
  } cases[] = {
      {4, "F   ", 4, 1},                                  // CHAR(1) in UTF8
      {4, "a       ", 8, 2},                              // CHAR(2) 'a': the blank within n stays
      {4, "\xD0\x96x      ", 8, 3},                       // two characters, the first of two bytes
      {4 | (1 << 8), "F   ", 4, 1},                       // a collation in the high byte
      {3, "F  ", 3, 1},                                   // UNICODE_FSS, three bytes a character
      {21, "F   ", 4, 4},                                 // a single-byte set keeps every byte
      {1, "\x01\x02\x03\x04", 4, 4},                      // OCTETS
      {4, "\xF0\x9F\x98\x80", 4, 4},                      // one character of four bytes
      {4, "\xE0\x80  ", 4, 1},                            // a sequence cut short counts its lead alone
      {4, "\xC3\x41\x20\x20\x20\x20\x20\x20", 8, 2},      // a lead without its continuation
      {4, "", 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FixedTextLength(c.subtype, c.bytes, c.sqllen), c.expected) << c.subtype << " " << c.sqllen;
}

TEST(FixedTextLength, MalformedBytesStayWithinTheValue) {
  // Every lead byte with every cut: the length never passes the value's end.
  char bytes[8];
  for (int lead = 0; lead < 256; ++lead)
    for (int32_t len = 0; len <= 8; ++len) {
      for (auto& b : bytes) b = static_cast<char>(lead);
      const int32_t n = FixedTextLength(4, bytes, len);
      EXPECT_GE(n, 0);
      EXPECT_LE(n, len);
    }
}

class FixedTextColumns : public scratch::DatabaseTest {};

TEST_F(FixedTextColumns, CharColumnsOfAUtf8DatabaseReadAsTheirCharacters) {
  OpenScratch("t.fdb");
  ExecSQL(DB, TR,
          "CREATE TABLE T (ID INTEGER, C1 CHAR(1), C3 CHAR(3), CY CHAR(4), W CHAR(2) CHARACTER SET WIN1251, "
          "O CHAR(2) CHARACTER SET OCTETS)");
  TR->Commit();
  TR->StartTransaction();
  ExecSQL(DB, TR, "INSERT INTO T VALUES (1, 'F', 'a', 'Жук', 'Я', 'x')");
  TFIBQuery* q = NewQuery("SELECT C1, C3, CY, W, O FROM T");
  q->ExecQuery();
  EXPECT_EQ(q->FieldByName("C1")->GetAsString(), "F");
  EXPECT_EQ(q->FieldByName("C3")->GetAsString(), "a  ");
  EXPECT_EQ(q->FieldByName("CY")->GetAsString(), "Жук ");
  EXPECT_EQ(q->FieldByName("W")->GetAsString(), "Я ");
  EXPECT_EQ(q->FieldByName("O")->GetAsString(), String("x\0", 2));
  q->CloseCursor();
}

}  // namespace

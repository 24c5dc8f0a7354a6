/*
 * Checks the error side of the database layer: client errors raised by number or free text, the
 * sender prefix, the status vector of each thread, and errors built from a real client library.
 * Client errors are raised and caught at once, so a test compares the text and SQL code that the
 * exception carries. Tests that write codes into the status vector by hand zero it again, because
 * the vector outlives the test. The server tests provoke a genuine failure by opening a file that
 * does not exist.
 */
#include <gtest/gtest.h>

#include <ibase.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "TestDb.h"
#include "dbaccess/FIBErrors.h"
#include "dbaccess/IB_Intf.h"
#include "rtl/Components.h"

namespace {
// Raises the numbered error and hands back its text, so a table of cases can compare plain
// strings. If nothing is raised the result is a text that matches no expected case.
String ClientErrorText(int32_t number, std::initializer_list<FormatArg> args = {}) {
  try {
    RaiseClientError(number, args);
  } catch (const EFIBClientError& e) {
    // The SQL code is the number's low seven bits, so 141 (128 + 13) reports 13 and shares its
    // text.
    EXPECT_EQ(e.SQLCode(), number & 0x7F);
    return e.Message();
  }
  return "(nothing raised)";
}
}  // namespace

TEST(ClientErrors, TextsByNumber) {
  struct Case {
    int32_t number;
    // An initializer_list only refers to its elements; they stay alive here because the lists are
    // written directly in the initializer of cases.
    std::initializer_list<FormatArg> args;
    const char* text;
  } cases[] = {
      {0, {}, "Unknown error."},
      {13, {}, "Cannot perform operation -- DB is currently open."},
      {12, {"Form1.Database1"}, "Form1.Database1: Cannot perform operation -- DB is not open."},
      {23, {}, "XSQLDA index out of range."},
      {24, {"NAME"}, "XSQLDA name does not exist (NAME)."},
      {38, {}, "Can't \"open\" a non-select statement. Use ExecQuery."},
      {51, {"X", "Y"}, "SQL Parse Error in :X \r\n\r\nY"},
      {55, {5, 255}, "Windows API error. (Windows error 5 [$000000FF])"},
      {65, {}, "Cannot perform operation -- service is not attached"},
      {73, {}, "SPB Constant Unknown"},
      {78, {"F"}, "F is an Firebird 2 function. Please upgrade to Firebird 2 to use this functonality"},
      {128 + 13, {}, "Cannot perform operation -- DB is currently open."},
  };
  for (const Case& c : cases) EXPECT_EQ(ClientErrorText(c.number, c.args), c.text) << c.number;
}

TEST(ClientErrors, NumberOutsideTheTableIsReportedNotReadPastIt) {
  // 79 is the first number after the highest one listed above, 127 the largest the mask can yield,
  // and 218 masks to 90.
  for (int32_t n : {79, 100, 127, 128 + 90}) {
    try {
      RaiseClientError(n);
      ADD_FAILURE();
    } catch (const EFIBClientError& e) {
      EXPECT_EQ(e.Message(), Format("Unknown client error number %d.", {n & 0x7F}));
    }
  }
}

TEST(ClientErrors, FreeTextErrorHasSqlCodeMinusOne) {
  try {
    RaiseClientErrorMsg("bad %s", {"thing"});
  } catch (const EFIBClientError& e) {
    EXPECT_EQ(e.SQLCode(), -1);
    EXPECT_EQ(e.Message(), "bad thing");
    EXPECT_TRUE(e.SQLMessage().empty());
  }
}

TEST(FIBError, ComponentSenderPrefixesItsDottedName) {
  TComponent* form = New<TComponent>(nullptr);
  form->SetName("MainForm");
  // An unnamed component in the middle of the owner chain adds neither a name nor an extra dot to
  // the prefix.
  TComponent* unnamed = New<TComponent>(form);
  TComponent* query = New<TComponent>(unnamed);
  query->SetName("Query1");
  EXPECT_EQ(EFIBError(1, "msg", query).Message(), "MainForm.Query1:\r\nmsg");
  EXPECT_EQ(EFIBError(1, "msg", unnamed).Message(), "MainForm:\r\nmsg");
  // An object that is not a component has no owner chain, so the message stays bare, just as with
  // a null sender.
  TObject* plain = New<TObject>();
  EXPECT_EQ(EFIBError(1, "msg", plain).Message(), "msg");
  EXPECT_EQ(EFIBError(1, "msg", nullptr).Message(), "msg");
  plain->Free();
  // Frees the two owned components as well; plain has no owner and needed its own Free.
  form->Free();
}

TEST(FIBError, CreateWithMessagesJoinsWithoutSeparator) {
  EFIBError e = EFIBError::CreateWithMessages(-803, "sql.", "server.\r\n");
  EXPECT_EQ(e.Message(), "sql.server.\r\n");
  EXPECT_EQ(e.SQLMessage(), "sql.");
  EXPECT_EQ(e.IBMessage(), "server.\r\n");
}

TEST(StatusVector, EachThreadHasItsOwn) {
  StatusVector()[1] = 42;
  // Starts at -1, so the 0 expected below can only come from the other thread's own vector.
  ISC_STATUS other = -1;
  std::thread([&] { other = StatusVector()[1]; }).join();
  EXPECT_EQ(other, 0);
  // The error takes its server code from slot 1 of the calling thread's vector.
  EXPECT_EQ(EFIBError(0, "x").IBErrorCode(), 42);
  StatusVector()[1] = 0;
}

// The vector is a run of clusters ended by 0. Types 1 and 4 are followed by one number, type 2 by
// one string pointer, type 3 by a length and a pointer. In {3, 5, 1, 1, 7, 0} the 3 swallows 5 and
// 1, then the pair 1, 7 is read as a code: 7 is found, 1 is not.
TEST(StatusVector, ContainsWalksTheClusters) {
  struct Case {
    std::vector<ISC_STATUS> vector;
    ISC_STATUS code;
    bool found;
  } cases[] = {
      {{1, 335544665, 0}, 335544665, true},
      {{1, 335544665, 4, 12, 0}, 12, true},
      {{2, 999, 1, 335544665, 0}, 999, false},  // a string argument's pointer is no code
      {{3, 5, 1, 1, 7, 0}, 1, false},           // a counted string cluster is skipped whole
      {{3, 5, 1, 1, 7, 0}, 7, true},
      {{0, 335544665}, 335544665, false},
  };
  for (const Case& c : cases) {
    // Without clearing, the tail of a longer earlier case would remain behind a shorter one.
    std::memset(StatusVector(), 0, sizeof(ISC_STATUS) * StatusVectorLength);
    std::copy(c.vector.begin(), c.vector.end(), StatusVector());
    EXPECT_EQ(StatusVectorContains({c.code}), c.found) << c.code;
  }
  std::memset(StatusVector(), 0, sizeof(ISC_STATUS) * StatusVectorLength);
}

TEST(Buffers, ReallocZeroedKeepsThePrefixAndZeroesTheRest) {
  void* p = nullptr;
  // A null pointer with old size 0 is the way to make the first allocation.
  ReallocZeroed(p, 0, 10);
  std::memset(p, 0xAB, 10);
  ReallocZeroed(p, 10, 16);
  auto* b = static_cast<unsigned char*>(p);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(b[i], 0xAB);
  for (int i = 10; i < 16; ++i) EXPECT_EQ(b[i], 0);
  // Size 0 releases the block and nulls the pointer, so nothing is left to free.
  ReallocZeroed(p, 16, 0);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(XSQLDALength(2), fbapi::XsqldaLength(2));
}

TEST(ServerError, FromTheRealClientCarriesCodesAndTexts) {
  TempDir dir;
  TComponent* owner = New<TComponent>(nullptr);
  owner->SetName("Form1");
  TComponent* sender = New<TComponent>(owner);
  sender->SetName("Database1");
  try {
    // The failed attach also leaves its codes in this thread's status vector, which the second
    // half of the test relies on.
    CountRows(dir.File("missing.fdb"));
    ADD_FAILURE() << "attached a missing file";
  } catch (const EFIBInterBaseError& e) {
    EXPECT_EQ(e.IBErrorCode(), isc_io_error);
    EXPECT_EQ(e.SQLCode(), -902);
  }
  // The same status vector raised with a component as sender.
  try {
    // No call to the client library may come between the failure above and this line, or the
    // vector would describe something else.
    RaiseServerError(GetClientLibraryByName(DefaultClientLibraryName).get(), sender);
  } catch (const EFIBInterBaseError& e) {
    // rfind with start position 0 can match only at the front, which makes it a test for the
    // prefix.
    EXPECT_EQ(e.Message().rfind("Form1.Database1:\r\n", 0), 0u) << e.Message();
    EXPECT_EQ(e.SQLMessage().back(), '.');
    EXPECT_NE(e.IBMessage().find("missing.fdb"), String::npos) << e.IBMessage();
    EXPECT_EQ(e.IBMessage().substr(e.IBMessage().size() - 3), ".\r\n");
    EXPECT_EQ(e.Message(), "Form1.Database1:\r\n" + e.SQLMessage() + e.IBMessage());
  }
  owner->Free();
}

TEST(ServerError, MessagePartsChooseTheTexts) {
  TempDir dir;
  SetErrorMessageParts(TErrorMessageParts{IncludeServerText});
  try {
    CountRows(dir.File("missing.fdb"));
  } catch (const EFIBInterBaseError& e) {
    EXPECT_TRUE(e.SQLMessage().empty());
    EXPECT_FALSE(e.IBMessage().empty());
  }
  // The setting reaches beyond this test, so both parts are switched on again for the tests that
  // follow.
  SetErrorMessageParts(TErrorMessageParts{IncludeSQLText, IncludeServerText});
}

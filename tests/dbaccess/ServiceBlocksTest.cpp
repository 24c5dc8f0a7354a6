// The service components against the stand-in client: the exact bytes of parameter blocks, start
// requests and the reading of query answers.
#include <gtest/gtest.h>

#include <ibase.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dbaccess/FIBErrors.h"
#include "dbaccess/pZAZServices.h"
#include "rtl/DynLibs.h"
#include "rtl/StringLists.h"

namespace {
using Bytes = std::vector<uint8_t>;

// The stand-in's recorded calls and its answer script.
class Fake {
public:
  // Loads the same library path that MakeService gives the components, so both sides share one
  // copy of its variables. The reset is needed because those variables would carry over from an
  // earlier test if the library stayed loaded.
  Fake() : FModule(LoadLibrary(FAKEFB_PATH)) { Reset(); }
  ~Fake() { FreeLibrary(FModule); }
  template <class T>
  T& Var(const char* name) const {
    return *static_cast<T*>(GetProcAddress(FModule, name));
  }
  // Zeroes counters, failure switches and lengths, but leaves the recorded bytes in place. Old
  // contents are harmless as long as readers stay within the lengths and ask only for queries
  // counted in fake_query_count.
  void Reset() {
    for (const char* n : {"fake_attach_count", "fake_detach_count", "fake_query_count", "fake_start_count",
                          "fake_answer_count", "fake_fail_query", "fake_fail_start", "fake_fail_attach",
                          "fake_fail_code", "fake_spb_length", "fake_request_length", "fake_repeat_last"})
      Var<int>(n) = 0;
  }
  // What query i (from 0) sent, and the items it asked for.
  Bytes Sent(int i) const {
    // Each query has a slot of 512 bytes, so query 3 starts at byte 1536. The recorded length is
    // cut to the slot so that a longer send does not read into the next one.
    const auto* p = &Var<uint8_t>("fake_sends") + 512 * i;
    return Bytes(p, p + std::min((&Var<int>("fake_send_lengths"))[i], 512));
  }
  Bytes Asked(int i) const {
    const auto* p = &Var<uint8_t>("fake_receives") + 8 * i;
    return Bytes(p, p + std::min((&Var<int>("fake_receive_lengths"))[i], 8));
  }
  Bytes Spb() const { return Bytes(&Var<uint8_t>("fake_spb"), &Var<uint8_t>("fake_spb") + Var<int>("fake_spb_length")); }
  Bytes Request() const {
    return Bytes(&Var<uint8_t>("fake_request"), &Var<uint8_t>("fake_request") + Var<int>("fake_request_length"));
  }
  String AttachName() const { return &Var<char>("fake_attach_name"); }
  // Queues one more answer; answers are handed out in the order added. An answer has to fit its
  // 512-byte slot, because the copy does not check the size. The count goes up last, as it is also
  // the index of the slot being filled.
  void AddAnswer(const Bytes& answer) {
    int& count = Var<int>("fake_answer_count");
    auto* answers = &Var<char>("fake_answers");
    std::memcpy(answers + 512 * count, answer.data(), answer.size());
    (&Var<int>("fake_answer_lengths"))[count] = static_cast<int>(answer.size());
    ++count;
  }
  // Frames a text as one output line: 62, the length in two bytes with the low one first, the
  // text, and a closing 1. "hello" becomes 62, 5, 0, the five letters, 1. With four bytes of
  // frame, a text may have at most 508 bytes to fit the slot of AddAnswer.
  void AddLine(const String& text) {
    Bytes a{62, static_cast<uint8_t>(text.size() & 0xFF), static_cast<uint8_t>(text.size() >> 8)};
    a.insert(a.end(), text.begin(), text.end());
    a.push_back(1);
    AddAnswer(a);
  }

private:
  TModuleHandle FModule;
};

Bytes Str(const String& s) { return Bytes(s.begin(), s.end()); }
// Joins byte runs and strings, so that an expected block can be written in the order in which it
// is sent.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Builds a service with no owner, so each test has to free it. The login prompt is switched off
// because an attach with the prompt on and no handler is cancelled with error 7, as LoginStep
// shows.
template <class T>
T* MakeService() {
  T* svc = New<T>(nullptr);
  svc->SetLibraryName(FAKEFB_PATH);
  svc->SetLoginPrompt(false);
  return svc;
}

// Returns the code of the client error that fn raises, or -100 if it raises none; 0 or -1 would be
// poor markers, as -1 is a code these tests expect. Exceptions of other types pass through and
// fail the test.
int32_t ClientErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const EFIBClientError& e) {
    return e.SQLCode();
  }
  return -100;
}

class ServiceBlocks : public ::testing::Test {
protected:
  Fake fake;
};
}  // namespace

TEST_F(ServiceBlocks, ServiceNameFollowsTheProtocol) {
  struct Case {
    TProtocol protocol;
    const char* name;
  } cases[] = {{TCP, "srv:service_mgr"}, {SPX, "srv@service_mgr"}, {NamedPipe, "\\\\srv\\service_mgr"}};
  for (const Case& c : cases) {
    auto* svc = MakeService<TpZAZBackupService>();
    svc->SetProtocol(c.protocol);
    svc->SetServerName("srv");
    svc->Attach();
    EXPECT_EQ(fake.AttachName(), c.name);
    svc->Free();
  }
  auto* svc = MakeService<TpZAZBackupService>();
  svc->SetProtocol(TCP);
  svc->SetServerName("srv");
  // Changing to Local drops the server name that was set just before, and the attach then uses the
  // bare service name.
  svc->SetProtocol(Local);
  EXPECT_EQ(svc->ServerName(), "");
  svc->Attach();
  EXPECT_EQ(fake.AttachName(), "service_mgr");
  svc->Free();
}

TEST_F(ServiceBlocks, ParameterBlockFromParams) {
  // After the opening 2, 2 each parameter is a code, one length byte and the value:
  // user_name=SYSDBA gives 28, 6 and six letters, and an empty value still goes out, as 60, 0.
  // Names match in either letter case and with or without the isc_spb_ prefix. A line splits at
  // its first "=", so password=a=b keeps the value a=b; lines with no "=" or a blank name are
  // skipped.
  struct Case {
    std::vector<const char*> lines;
    Bytes block;
  } cases[] = {
      {{"user_name=SYSDBA", "sql_role_name="}, Cat({{2, 2, 28, 6}, Str("SYSDBA"), {60, 0}})},
      {{"isc_spb_user_name=x"}, Cat({{2, 2, 28, 1}, Str("x")})},
      {{"USER_NAME=x", "password=a=b"}, Cat({{2, 2, 28, 1}, Str("x"), {29, 3}, Str("a=b")})},
      {{"no separator", " =skipped", ""}, {2, 2}},
  };
  for (const Case& c : cases) {
    auto* svc = MakeService<TpZAZBackupService>();
    for (const char* l : c.lines) svc->Params()->Add(l);
    svc->Attach();
    EXPECT_EQ(fake.Spb(), c.block) << c.lines.size();
    svc->Free();
  }
}

TEST_F(ServiceBlocks, RefusedParameterNames) {
  // The space before "=" counts as part of the name, so "user_name " is refused with the same 73
  // as foo. The other two names get 72.
  struct Case {
    const char* line;
    int32_t error;
  } cases[] = {{"user_name =x", 73}, {"sys_user_name=x", 72}, {"isc_spb_verbose=1", 72}, {"foo=1", 73}};
  for (const Case& c : cases) {
    auto* svc = MakeService<TpZAZBackupService>();
    svc->Params()->Add(c.line);
    EXPECT_EQ(ClientErrorOf([&] { svc->Attach(); }), c.error) << c.line;
    EXPECT_FALSE(svc->Active());
    // A failed build is tried again on the next attach.
    svc->Params()->Clear();
    svc->Attach();
    EXPECT_TRUE(svc->Active());
    svc->Free();
  }
}

TEST_F(ServiceBlocks, OverlongValuesAreRefusedNotWrapped) {
  auto* svc = MakeService<TpZAZBackupService>();
  // A value's length has one byte, so 255 is the longest that fits; 256 would be written as length
  // 0 and the value's bytes would be read as further parameters.
  svc->Params()->Add("password=" + String(256, 'p'));
  EXPECT_EQ(ClientErrorOf([&] { svc->Attach(); }), -1);
  svc->Params()->SetStrings(0, "password=" + String(255, 'p'));
  svc->Attach();
  // Two opening bytes, then the code and the length byte, then the value: 259 in all.
  EXPECT_EQ(fake.Spb().size(), 2u + 2u + 255u);
  svc->Detach();
  // A file name beyond two length bytes.
  svc->SetDatabaseName(String(65536, 'd'));
  // Two length bytes hold at most 65535. The setter and the attach accept the longer name; the
  // refusal comes when ServiceStart builds the request, before the service sees it.
  svc->Attach();
  EXPECT_EQ(ClientErrorOf([&] { svc->ServiceStart(); }), -1);
  EXPECT_EQ(fake.Var<int>("fake_start_count"), 0);
  // The buffer size is a 16-bit length.
  EXPECT_EQ(ClientErrorOf([&] { svc->SetBufferSize(65536); }), -1);
  // There is a lower limit as well, and a refused size leaves the default of 32000 in place.
  EXPECT_EQ(ClientErrorOf([&] { svc->SetBufferSize(3); }), -1);
  EXPECT_EQ(svc->BufferSize(), 32000);
  svc->Free();
}

TEST_F(ServiceBlocks, ParameterBlockIsRebuiltOnlyAfterParamsChange) {
  auto* svc = MakeService<TpZAZBackupService>();
  svc->Params()->Add("user_name=a");
  svc->Attach();
  svc->Detach();
  // Params did not change between the two attaches, so the same block must go out again, not one
  // with the parameter appended a second time.
  svc->Attach();
  EXPECT_EQ(fake.Spb(), Cat({{2, 2, 28, 1}, Str("a")}));
  // While attached, the settings that the connection was made from are locked: changing Params,
  // the server name or the library, or attaching again, gives 66. After the Detach below the same
  // list can be edited, and the next attach sends the new value.
  EXPECT_EQ(ClientErrorOf([&] { svc->Params()->Add("password=b"); }), 66);
  EXPECT_EQ(ClientErrorOf([&] { svc->SetServerName("x"); }), 66);
  EXPECT_EQ(ClientErrorOf([&] { svc->SetLibraryName("x"); }), 66);
  EXPECT_EQ(ClientErrorOf([&] { svc->Attach(); }), 66);
  svc->Detach();
  svc->Params()->SetStrings(0, "user_name=b");
  svc->Attach();
  EXPECT_EQ(fake.Spb(), Cat({{2, 2, 28, 1}, Str("b")}));
  svc->Free();
}

TEST_F(ServiceBlocks, BackupRequests) {
  // The first byte is the action. Then come 106 with a two-byte length and the database name, 108
  // with the options as a four-byte number, low byte first, and after that the verbose flag or the
  // blocking factor, and the files. Options are or-ed together, so the five in the third case give
  // 0x7C. A factor of 512 goes out as 0, 2, 0, 0, and 123456789, which is 0x075BCD15, as 15 CD 5B
  // 07. Blank file lines are dropped.
  struct Case {
    const char* db;
    TBackupOptions options;
    bool verbose;
    int32_t factor;
    std::vector<const char*> files;
    Bytes request;
  } cases[] = {
      {"/data/a.fdb", {IgnoreChecksums, IgnoreLimbo}, true, 0, {"/backup/a.gbk12"},
       Cat({{1, 106, 11, 0}, Str("/data/a.fdb"), {108, 3, 0, 0, 0}, {107}, {5, 15, 0}, Str("/backup/a.gbk12")})},
      {"d", {}, false, 0, {}, Cat({{1, 106, 1, 0}, Str("d"), {108, 0, 0, 0, 0}})},
      {"d", {MetadataOnly, NoGarbageCollection, OldMetadataDesc, NonTransportable, ConvertExtTables}, false, 512,
       {"a.gbk=2048", "  ", "b.gbk"},
       Cat({{1, 106, 1, 0}, Str("d"), {108, 0x7C, 0, 0, 0}, {6, 0, 2, 0, 0}, {5, 5, 0}, Str("a.gbk"),
            {7, 0, 8, 0, 0}, {5, 5, 0}, Str("b.gbk")})},
      {"d", {}, false, 0, {"x=123456789"},
       Cat({{1, 106, 1, 0}, Str("d"), {108, 0, 0, 0, 0}, {5, 1, 0}, Str("x"), {7, 0x15, 0xCD, 0x5B, 0x07}})},
      // A line is split only where the text after its last "=" is a length: names may hold "=".
      {"d", {}, false, 0, {"/srv/year=2024/a.gbk", "a=b.gbk", "x=", "y=12a", "a=b.gbk=4096"},
       Cat({{1, 106, 1, 0}, Str("d"), {108, 0, 0, 0, 0}, {5, 20, 0}, Str("/srv/year=2024/a.gbk"), {5, 7, 0},
            Str("a=b.gbk"), {5, 2, 0}, Str("x="), {5, 5, 0}, Str("y=12a"), {5, 7, 0}, Str("a=b.gbk"),
            {7, 0, 0x10, 0, 0}})},
  };
  for (const Case& c : cases) {
    fake.Reset();
    // A verbose run whose output lacks the closing line raises an error, so the verbose case has
    // to be given one.
    if (c.verbose) fake.AddLine("gbak:closing file, committing, and finishing. 1024 bytes written");
    auto* svc = MakeService<TpZAZBackupService>();
    svc->SetDatabaseName(c.db);
    svc->SetOptions(c.options);
    svc->SetVerbose(c.verbose);
    svc->SetBlockingFactor(c.factor);
    for (const char* f : c.files) svc->BackupFile()->Add(f);
    svc->Attach();
    svc->ServiceStart();
    EXPECT_EQ(fake.Request(), c.request) << c.db;
    // The running action is the same number as the first byte of the request, and the parameter
    // text is empty again after the start.
    EXPECT_EQ(svc->RunningAction(), 1);
    EXPECT_EQ(svc->StartParams(), "");
    svc->Free();
  }
}

TEST_F(ServiceBlocks, RestoreRequests) {
  // The options fill the second byte here: CreateNewDB is 0x2000, and the six options of the
  // second case add up to 0x5F00. Page size 8192 follows 10 as 0, 0x20, 0, 0, and 2048 buffers
  // follow 9 as 0, 8, 0, 0. Backup files come before databases, and a length stands right after
  // its own file, so "a.fdb=1000" ends in 11, 0xE8, 3, 0, 0. Empty lists are not refused, as the
  // first case shows.
  struct Case {
    TRestoreOptions options;
    bool verbose;
    int32_t pageSize, pageBuffers;
    std::vector<const char*> files, dbs;
    Bytes request;
  } cases[] = {
      {{CreateNewDB}, false, 0, 0, {}, {}, {2, 108, 0, 0x20, 0, 0}},
      {{DeactivateIndexes, NoShadow, NoValidityCheck, OneRelationAtATime, Replace, UseAllSpace},
       true, 8192, 2048, {"a.gbk"}, {"a.fdb=1000", "b.fdb"},
       Cat({{2, 108, 0, 0x5F, 0, 0, 107, 10, 0, 0x20, 0, 0, 9, 0, 8, 0, 0}, {5, 5, 0}, Str("a.gbk"),
            {106, 5, 0}, Str("a.fdb"), {11, 0xE8, 3, 0, 0}, {106, 5, 0}, Str("b.fdb")})},
      {{CreateNewDB}, false, 0, 0, {"/db/year=2024/a=b.fdb.gbk"}, {"/db/year=2024/a=b.fdb", "c=d.fdb=500"},
       Cat({{2, 108, 0, 0x20, 0, 0}, {5, 25, 0}, Str("/db/year=2024/a=b.fdb.gbk"), {106, 21, 0},
            Str("/db/year=2024/a=b.fdb"), {106, 7, 0}, Str("c=d.fdb"), {11, 0xF4, 1, 0, 0}})},
  };
  for (const Case& c : cases) {
    fake.Reset();
    if (c.verbose) fake.AddLine("gbak:finishing, closing, and going home");
    auto* svc = MakeService<TpZAZRestoreService>();
    // Checked before SetOptions: a new restore service creates a new database unless told
    // otherwise.
    EXPECT_EQ(svc->Options(), TRestoreOptions{CreateNewDB});
    svc->SetOptions(c.options);
    svc->SetVerbose(c.verbose);
    svc->SetPageSize(c.pageSize);
    svc->SetPageBuffers(c.pageBuffers);
    for (const char* f : c.files) svc->BackupFile()->Add(f);
    for (const char* d : c.dbs) svc->DatabaseName()->Add(d);
    svc->Attach();
    svc->ServiceStart();
    EXPECT_EQ(fake.Request(), c.request);
    EXPECT_EQ(svc->RunningAction(), 2);
    svc->Free();
  }
}

TEST_F(ServiceBlocks, RepairRequests) {
  // ValidateDB goes out in an options number of its own. A second option with it brings another
  // number: ValidateFull gives 1 and then 0x81, with the first bit repeated, while CheckDB gives 1
  // and then 0x10. Without ValidateDB the options share one number, such as 0x84 or 0x68, and an
  // empty set adds nothing after the name.
  struct Case {
    TValidateOptions options;
    Bytes tail;
  } cases[] = {
      {{}, {}},
      {{ValidateDB, ValidateFull}, {108, 1, 0, 0, 0, 108, 0x81, 0, 0, 0}},
      {{MendDB, ValidateFull}, {108, 0x84, 0, 0, 0}},
      {{SweepDB}, {108, 2, 0, 0, 0}},
      {{ValidateDB, CheckDB}, {108, 1, 0, 0, 0, 108, 0x10, 0, 0, 0}},
      {{LimboTransactions, IgnoreChecksum, KillShadows}, {108, 0x68, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    auto* svc = MakeService<TpZAZValidationService>();
    svc->SetDatabaseName("db");
    svc->SetOptions(c.options);
    svc->Attach();
    svc->ServiceStart();
    EXPECT_EQ(fake.Request(), Cat({{3, 106, 2, 0}, Str("db"), c.tail}));
    EXPECT_EQ(svc->RunningAction(), 3);
    svc->Free();
  }
}

TEST_F(ServiceBlocks, StartRefusals) {
  auto* backup = MakeService<TpZAZBackupService>();
  // Being attached is checked first, giving 65; only an attached service gets as far as the
  // missing database name, which gives 69.
  EXPECT_EQ(ClientErrorOf([&] { backup->ServiceStart(); }), 65);
  backup->Attach();
  EXPECT_EQ(ClientErrorOf([&] { backup->ServiceStart(); }), 69);
  backup->SetDatabaseName("d");
  // A length the request cannot carry is refused before anything is sent.
  backup->BackupFile()->Add("f=99999999999");
  // The text after "=" is all digits, so it is taken as a length, and 99999999999 is more than the
  // 4294967295 that four bytes can hold. This surfaces as a conversion error, not as a client
  // error with a code.
  EXPECT_THROW(backup->ServiceStart(), EConvertError);
  EXPECT_EQ(fake.Var<int>("fake_start_count"), 0);
  backup->Free();
  auto* validation = MakeService<TpZAZValidationService>();
  validation->Attach();
  EXPECT_EQ(ClientErrorOf([&] { validation->ServiceStart(); }), 69);
  // The action is already set when the missing name is noticed, so it reads 3 although nothing was
  // started. RunningAction alone does not prove that a run took place.
  EXPECT_EQ(validation->RunningAction(), 3);
  validation->Free();
  auto* server = MakeService<TpZAZBackupService>();
  server->SetProtocol(TCP);
  // TCP needs a server name, and the attach is refused with 67 while it is empty.
  EXPECT_EQ(ClientErrorOf([&] { server->Attach(); }), 67);
  server->Free();
}

TEST_F(ServiceBlocks, FetchNextLineReadsAnswers) {
  auto* svc = MakeService<TpZAZBackupService>();
  svc->SetDatabaseName("d");
  svc->Attach();
  // Attached but with nothing started, there is no output to read, which is error 68.
  EXPECT_EQ(ClientErrorOf([&] { svc->FetchNextLine(); }), 68);
  svc->ServiceStart();  // no handler: the output waits for FetchNextLine
  svc->Free();

  fake.Reset();
  fake.AddLine("hello");
  // A line of length 0 ends the output. It is not kept as a line: FetchNextLine hands out just
  // "hello" before Eof turns true.
  fake.AddAnswer({62, 0, 0, 1});
  svc = MakeService<TpZAZBackupService>();
  svc->SetDatabaseName("d");
  svc->Attach();
  svc->ServiceStart();
  EXPECT_EQ(fake.Var<int>("fake_query_count"), 2);  // read to the end before returning
  EXPECT_FALSE(svc->Eof());
  EXPECT_EQ(svc->FetchNextLine(), "hello");
  EXPECT_TRUE(svc->Eof());
  // Past the end the result is an empty string and no further query is sent, so the count below
  // stays at 2. A caller should test Eof, because an empty result alone does not tell more than
  // that.
  EXPECT_EQ(svc->FetchNextLine(), "");
  EXPECT_EQ(fake.Var<int>("fake_query_count"), 2);
  EXPECT_EQ(fake.Var<int>("fake_query_buffer_length"), 32000);
  svc->Free();
}

TEST_F(ServiceBlocks, MalformedAnswersRaiseClientError70) {
  // The first answer is a proper line except that it closes with 2 instead of 1; the second opens
  // with 63 where 62 is expected.
  for (const Bytes& answer : {Bytes{62, 5, 0, 'h', 'e', 'l', 'l', 'o', 2}, Bytes{63, 0, 0, 1}}) {
    fake.Reset();
    fake.AddAnswer(answer);
    auto* svc = MakeService<TpZAZBackupService>();
    svc->SetDatabaseName("d");
    svc->Attach();
    EXPECT_EQ(ClientErrorOf([&] { svc->ServiceStart(); }), 70);
    svc->Free();
  }
  // A line longer than the buffer.
  fake.Reset();
  fake.AddLine(String(100, 'x'));
  auto* svc = MakeService<TpZAZBackupService>();
  // With its frame the line needs 104 bytes, more than twice this buffer.
  svc->SetBufferSize(50);
  svc->SetDatabaseName("d");
  svc->Attach();
  EXPECT_EQ(ClientErrorOf([&] { svc->ServiceStart(); }), 70);
  svc->Free();
}

TEST_F(ServiceBlocks, OutputHandlerGetsEveryLineAndTheEmptyEnd) {
  for (const char* l : {"one", "two", "three"}) fake.AddLine(l);
  auto* svc = MakeService<TpZAZBackupService>();
  std::vector<String> seen;
  svc->SetOnTextNotify([&](TObject* sender, const String& text) {
    EXPECT_EQ(sender, svc);
    seen.push_back(text);
  });
  svc->SetDatabaseName("d");
  svc->Attach();
  svc->ServiceStart();
  // A handler receives the lines during ServiceStart, and the empty string tells it that the
  // output has ended normally. Nothing is kept for FetchNextLine, so Eof is true at once.
  EXPECT_EQ(seen, (std::vector<String>{"one", "two", "three", ""}));
  EXPECT_TRUE(svc->Eof());
  svc->Free();
}

TEST_F(ServiceBlocks, ErrorAfterTheLastLineSurfacesFromServiceStart) {
  fake.AddLine("gbak: writing data");
  // Queries count from 1 here: the first delivers the line and the second, which should bring the
  // end, fails.
  fake.Var<int>("fake_fail_query") = 2;
  auto* svc = MakeService<TpZAZBackupService>();
  svc->SetName("Backup1");
  std::vector<String> seen;
  svc->SetOnTextNotify([&](TObject*, const String& text) { seen.push_back(text); });
  svc->SetDatabaseName("d");
  svc->Attach();
  try {
    svc->ServiceStart();
    ADD_FAILURE() << "the failed query ended normally";
  } catch (const EFIBInterBaseError& e) {
    EXPECT_EQ(e.IBErrorCode(), 335544344);
    // The component's name opens the message, which is why the test sets one.
    EXPECT_EQ(e.Message(), "Backup1:\r\nUnsuccessful execution caused by a system error.I/O error during fake operation.\r\n");
    EXPECT_EQ(e.Sender(), svc);
  }
  // The handler got the line but no empty string, so it can tell a broken run from a finished one.
  // The error also ends the attachment.
  EXPECT_EQ(seen, (std::vector<String>{"gbak: writing data"}));
  EXPECT_FALSE(svc->Active());
  EXPECT_EQ(fake.Var<int>("fake_detach_count"), 1);  // the server side is let go as well
  svc->Free();
}

TEST_F(ServiceBlocks, ActiveSwitchesAttachOnce) {
  auto* svc = MakeService<TpZAZBackupService>();
  int attached = 0;
  svc->SetOnAttach([&](TObject*) { ++attached; });
  svc->SetActive(true);
  // Setting the state it already has does nothing: no second attach and no second call of the
  // handler. The explicit Detach further down is stricter and raises 65 when there is nothing to
  // detach.
  svc->SetActive(true);
  EXPECT_EQ(fake.Var<int>("fake_attach_count"), 1);
  EXPECT_EQ(attached, 1);
  svc->SetActive(false);
  svc->SetActive(false);
  EXPECT_EQ(fake.Var<int>("fake_detach_count"), 1);
  EXPECT_EQ(ClientErrorOf([&] { svc->Detach(); }), 65);
  svc->SetActive(true);
  svc->Free();  // detaches
  EXPECT_EQ(fake.Var<int>("fake_detach_count"), 2);
}

TEST_F(ServiceBlocks, FailedAttachLeavesTheComponentDetached) {
  fake.Var<int>("fake_fail_attach") = 1;
  auto* svc = MakeService<TpZAZBackupService>();
  // A refusal by the service itself comes as EFIBInterBaseError, so ClientErrorOf would not catch
  // it.
  EXPECT_THROW(svc->Attach(), EFIBInterBaseError);
  EXPECT_FALSE(svc->Active());
  svc->Free();
}

TEST_F(ServiceBlocks, LoginStep) {
  // Without a handler and without a dialog the prompt cancels.
  auto* svc = MakeService<TpZAZBackupService>();
  svc->SetLoginPrompt(true);
  EXPECT_EQ(ClientErrorOf([&] { svc->Attach(); }), 7);
  // The handler edits a copy of Params that is copied back.
  svc->Params()->Add("user_name=a");
  svc->SetOnLogin([](TpZAZCustomService*, TStrings* params) { params->Add("password=secret"); });
  svc->Attach();
  // The password added by the handler is in the block, so the block must be built after the login
  // step. The two lines left in Params are the one set here and the one the handler added.
  EXPECT_EQ(fake.Spb(), Cat({{2, 2, 28, 1}, Str("a"), {29, 6}, Str("secret")}));
  EXPECT_EQ(svc->Params()->Count(), 2);
  svc->Free();
}

TEST_F(ServiceBlocks, VerboseRunsMustReachTheClosingLine) {
  const String backupShort =
      "the backup did not complete: the database may be damaged or the backup file could not be written in full";
  const String restoreShort = "the restore did not complete: the backup file may be damaged or cut short";
  // The check applies to verbose runs only, since a silent run prints no closing line to look for.
  // A restore accepts its closing line with or without a space at the end and with another line
  // after it. That later line alone is not enough, as the case before the last shows.
  struct Case {
    bool restore;
    bool verbose;
    std::vector<String> lines;
    String error;  // "" for success
  } cases[] = {
      {false, true, {"gbak:writing data for table T", "gbak:closing file, committing, and finishing. 1024 bytes written"}, ""},
      {false, true, {"gbak:writing data for table T"}, backupShort},
      {false, true, {}, backupShort},
      {false, false, {"gbak:writing data for table T"}, ""},  // nothing to tell by
      {true, true, {"gbak:restoring data for table T", "gbak:finishing, closing, and going home ",
                    "gbak:adjusting the ONLINE and FORCED WRITES flags "}, ""},
      {true, true, {"gbak:finishing, closing, and going home"}, ""},
      {true, true, {"gbak:restoring data for table T", "gbak:   10000 records restored "}, restoreShort},
      // A name that reads like the closing line is no closing line.
      {true, true, {"gbak:restoring data for table finishing, closing, and going home"}, restoreShort},
      {true, true, {"gbak:adjusting the ONLINE and FORCED WRITES flags "}, restoreShort},
      {true, false, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.restore << c.verbose << c.lines.size());
    fake.Reset();
    for (const String& l : c.lines) fake.AddLine(l);
    // Both services are run through their common base class, so the code below holds for either;
    // only the file and database names are set differently.
    TpZAZBackupRestoreService* svc;
    if (c.restore) {
      auto* r = MakeService<TpZAZRestoreService>();
      r->BackupFile()->Add("b");
      r->DatabaseName()->Add("d");
      svc = r;
    } else {
      auto* b = MakeService<TpZAZBackupService>();
      b->SetDatabaseName("d");
      svc = b;
    }
    svc->SetVerbose(c.verbose);
    svc->Attach();
    String error;
    try {
      svc->ServiceStart();
    } catch (const EFIBClientError& e) {
      error = e.Message();
    }
    EXPECT_EQ(error, c.error);
    // The output was read to its end, and stays there for the caller to show.
    EXPECT_EQ(fake.Var<int>("fake_query_count"), static_cast<int>(c.lines.size()) + 1);
    std::vector<String> kept;
    while (!svc->Eof()) kept.push_back(svc->FetchNextLine());
    EXPECT_EQ(kept, c.lines);
    svc->Free();
  }
}

TEST_F(ServiceBlocks, RestoreLinesThatTellOfAnUnusableDatabase) {
  // The verdict depends on how the sentence begins right after "gbak:". "gbak:cannot commit index
  // IX_S" counts, but the same words later in a "restoring index" line do not. The prefix may be
  // missing and trailing spaces do not matter, as the two forms of the "not online" line show.
  const struct {
    const char* line;
    TRestoreLineVerdict verdict;
  } cases[] = {
      {"gbak:finishing, closing, and going home ", rlOrdinary},
      {"gbak:    activating and creating deferred index IX_S ", rlOrdinary},
      {"gbak:cannot commit index IX_S ", rlIndexNotActivated},
      {"gbak: ERROR:unsuccessful metadata update ", rlFailure},
      {"gbak: ERROR:    key size exceeds implementation restriction for index \"IX_S\" ", rlFailure},
      {"gbak:Index \"IX_U\" failed to activate because: ", rlIndexNotActivated},
      {"gbak:Database is not online due to failure to activate one or more indices. ", rlIndexNotActivated},
      {"Database is not online due to failure to activate one or more indices.", rlIndexNotActivated},
      {"gbak:Run gfix -online to bring database online without active indices. ", rlOrdinary},
      // Names printed inside the utility's own sentences are no verdict.
      {"gbak:    restoring data for table ERROR: X ", rlOrdinary},
      {"gbak:    restoring index cannot commit index ", rlOrdinary},
      {"gbak:    restoring table Database is not online ", rlOrdinary},
      {"gbak:WARNING: something the utility went on after ", rlOrdinary},
  };
  for (const auto& c : cases) EXPECT_EQ(RestoreLineVerdict(c.line), c.verdict) << c.line;
}

TEST_F(ServiceBlocks, ARestoreThatLeftItsDatabaseUnusableFailsAfterItsOutput) {
  const String shortMessage = "the restore did not complete: the backup file may be damaged or cut short";
  // The error text is a fixed opening followed by the failure lines, each without "gbak:" and
  // outer spaces, joined by single spaces; spaces inside a line stay. Ordinary lines such as the
  // gfix hint are left out. The index flag is set as soon as one line tells of an index, even when
  // other lines are plain errors.
  struct Case {
    const char* name;
    std::vector<String> lines;
    String error;  // "" for success
    std::vector<String> failureLines;
    bool indexNotActivated;
  } cases[] = {
      {"a clean restore",
       {"gbak:    activating and creating deferred index IX_S ", "gbak:finishing, closing, and going home ",
        "gbak:adjusting the ONLINE and FORCED WRITES flags "},
       "",
       {},
       false},
      // As the server printed it for an index on a long UTF8 column restored into smaller pages.
      {"an index that did not fit the page",
       {"gbak:committing metadata ", "gbak:    activating and creating deferred index IX_S ",
        "gbak:cannot commit index IX_S ", "gbak: ERROR:unsuccessful metadata update ",
        "gbak: ERROR:    key size exceeds implementation restriction for index \"IX_S\" ",
        "gbak:fixing views dbkey length ", "gbak:finishing, closing, and going home ",
        "gbak:adjusting the ONLINE and FORCED WRITES flags ",
        "gbak:Database is not online due to failure to activate one or more indices. ",
        "gbak:Run gfix -online to bring database online without active indices. "},
       "the restored database is not usable: cannot commit index IX_S ERROR:unsuccessful metadata update "
       "ERROR:    key size exceeds implementation restriction for index \"IX_S\" Database is not online due to "
       "failure to activate one or more indices.",
       {"cannot commit index IX_S", "ERROR:unsuccessful metadata update",
        "ERROR:    key size exceeds implementation restriction for index \"IX_S\"",
        "Database is not online due to failure to activate one or more indices."},
       true},
      {"an error line after the closing line",
       {"gbak:finishing, closing, and going home ", "gbak: ERROR:could not set the database online "},
       "the restored database is not usable: ERROR:could not set the database online",
       {"ERROR:could not set the database online"},
       false},
      {"offline alone", {"gbak:finishing, closing, and going home", "gbak:Database is not online due to failure to activate one or more indices."},
       "the restored database is not usable: Database is not online due to failure to activate one or more indices.",
       {"Database is not online due to failure to activate one or more indices."},
       true},
      // An error that also kept the utility from its closing line is told by its own lines.
      {"an error before the end", {"gbak:restoring data for table T", "gbak: ERROR:I/O error "},
       "the restored database is not usable: ERROR:I/O error", {"ERROR:I/O error"}, false},
      {"cut short", {"gbak:restoring data for table T"}, shortMessage, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.Reset();
    for (const String& l : c.lines) fake.AddLine(l);
    auto* svc = MakeService<TpZAZRestoreService>();
    svc->BackupFile()->Add("b");
    svc->DatabaseName()->Add("d");
    svc->SetVerbose(true);
    svc->Attach();
    String error;
    std::vector<String> failureLines;
    bool index = false;
    try {
      svc->ServiceStart();
    } catch (const EpZAZRestoreFailed& e) {
      // Runs only when failure lines were found. The cut-short case ends in the other handler, so
      // its line list stays empty and its flag false.
      error = e.Message();
      failureLines = e.Lines();
      index = e.IndexNotActivated();
    } catch (const EFIBClientError& e) {
      error = e.Message();
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(failureLines, c.failureLines);
    EXPECT_EQ(index, c.indexNotActivated);
    // Every line was read and stays for the report.
    std::vector<String> kept;
    while (!svc->Eof()) kept.push_back(svc->FetchNextLine());
    EXPECT_EQ(kept, c.lines);
    // The next run starts with a clean verdict.
    fake.Reset();
    fake.AddLine("gbak:finishing, closing, and going home");
    // Started again without a new Attach: a restore that fails by its verdict stays attached,
    // unlike one whose query fails. Lines left over from the first run would make this one throw.
    EXPECT_NO_THROW(svc->ServiceStart());
    svc->Free();
  }
}

namespace {
// A file of the given bytes in a scratch folder, for a restore that sends its backup file itself.
struct InputFile {
  // Members are initialised in the order of declaration, and path is built from dir, so dir has to
  // stay first.
  TempDir dir;
  String path = dir.File("in.gbk");
  explicit InputFile(const String& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    // The file must be closed before the service opens it, or bytes may still sit in the buffer
    // and the restore would read a short file.
    std::fclose(f);
  }
};
}  // namespace

TEST_F(ServiceBlocks, ARestoreSendsItsBackupFileAsTheActionsInput) {
  InputFile input("0123456789");
  // An empty line with a request for 4 bytes; a line with no request; no line yet and a request for
  // 100; the same once more (the file's end); the end.
  fake.AddAnswer({62, 0, 0, 78, 4, 0, 0, 0, 1});
  // In an answer, 78 is followed by the number of bytes wanted, four bytes with the low one first.
  // A number of 0 asks for nothing.
  fake.AddAnswer(Cat({{62, 3, 0}, Str("abc"), {78, 0, 0, 0, 0, 1}}));
  fake.AddAnswer({4, 78, 100, 0, 0, 0, 1});
  fake.AddAnswer({62, 0, 0, 78, 100, 0, 0, 0, 1});
  fake.AddAnswer({62, 0, 0, 78, 0, 0, 0, 0, 1});
  auto* svc = MakeService<TpZAZRestoreService>();
  svc->SetSendBackupFile(true);
  svc->BackupFile()->Add(input.path);
  svc->DatabaseName()->Add("d.fdb");
  std::vector<String> seen;
  svc->SetOnTextNotify([&](TObject*, const String& text) { seen.push_back(text); });
  svc->Attach();
  svc->ServiceStart();
  // The request names the utility's input instead of the file.
  EXPECT_EQ(fake.Request(), Cat({{2, 108, 0, 0x20, 0, 0, 5, 5, 0}, Str("stdin"), {106, 5, 0}, Str("d.fdb")}));
  // The empty lines that came with a request for input are not passed to the handler, which would
  // take them for the end; it gets one empty string, at the real end.
  EXPECT_EQ(seen, (std::vector<String>{"abc", ""}));
  ASSERT_EQ(fake.Var<int>("fake_query_count"), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(fake.Asked(i), (Bytes{62, 78})) << i;
  // Input travels with the query after the one whose answer asked for it, so answer i is served by
  // Sent(i + 1) and the first query carries nothing. Of the ten bytes in the file, four go out in
  // query 1, none in query 2 because no input was wanted, and the last six in query 3.
  EXPECT_EQ(fake.Sent(0), Bytes{});
  EXPECT_EQ(fake.Sent(1), Cat({{62, 4, 0}, Str("0123")}));  // no more than was asked for
  EXPECT_EQ(fake.Sent(2), Bytes{});
  EXPECT_EQ(fake.Sent(3), Cat({{62, 6, 0}, Str("456789")}));
  EXPECT_EQ(fake.Sent(4), (Bytes{62, 0, 0}));  // the end of the input
  svc->Free();

  // Without it the restore asks for lines alone, and names its file.
  fake.Reset();
  svc = MakeService<TpZAZRestoreService>();
  svc->BackupFile()->Add(input.path);
  svc->Attach();
  svc->ServiceStart();
  EXPECT_EQ(fake.Asked(0), Bytes{62});
  // The expected length is written as one byte and a zero, which is right only while the path is
  // shorter than 256 bytes.
  EXPECT_EQ(fake.Request(), Cat({{2, 108, 0, 0x20, 0, 0, 5, static_cast<uint8_t>(input.path.size()), 0}, Str(input.path)}));
  svc->Free();
}

TEST_F(ServiceBlocks, ARestoreSendingItsBackupFileEndsTheActionOnEveryWayOut) {
  InputFile input("0123456789");
  // Three ways to leave the run while the service still waits for input: a failed query, an
  // exception from the handler, and the error code that is reported as an incomplete service. In
  // each the action must still be told that its input is over, or it would go on waiting.
  struct Case {
    const char* name;
    int failQuery;      // 1-based query that fails (0: none)
    bool handlerThrows;  // the output handler raises on the first line
    int32_t failCode;
  } cases[] = {{"a query fails while input is wanted", 2, false, 0},
               {"the handler raises", 0, true, 0},
               {"the input ended early", 3, false, 336330972}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.Reset();
    // A line with a request for 20 bytes; an empty line with a request for more; then, after the
    // failure, the settling reads: a request for more (answered with the end), and the end.
    fake.AddAnswer(Cat({{62, 1, 0}, Str("x"), {78, 20, 0, 0, 0, 1}}));
    fake.AddAnswer({62, 0, 0, 78, 20, 0, 0, 0, 1});
    fake.AddAnswer({62, 0, 0, 78, 20, 0, 0, 0, 1});
    fake.AddAnswer({62, 0, 0, 78, 20, 0, 0, 0, 1});
    fake.AddAnswer({62, 0, 0, 78, 0, 0, 0, 0, 1});
    fake.Var<int>("fake_fail_query") = c.failQuery;
    fake.Var<int>("fake_fail_code") = c.failCode;
    auto* svc = MakeService<TpZAZRestoreService>();
    svc->SetSendBackupFile(true);
    svc->BackupFile()->Add(input.path);
    svc->SetOnTextNotify([&](TObject*, const String& text) {
      if (c.handlerThrows && !text.empty()) throw Exception("handler");
    });
    svc->Attach();
    bool raised = false;
    try {
      svc->ServiceStart();
    } catch (const EpZAZServiceIncomplete& e) {
      raised = true;
      // This code alone is turned into EpZAZServiceIncomplete; the other two cases must arrive as
      // other exceptions, which the handler below checks.
      EXPECT_EQ(c.failCode, 336330972);
      EXPECT_EQ(e.Action(), 2);
    } catch (const Exception& e) {
      raised = true;
      EXPECT_NE(c.failCode, 336330972) << e.Message();
    }
    EXPECT_TRUE(raised);
    // Every later query told the action that its input has ended, once, and read on to the end.
    const int queries = fake.Var<int>("fake_query_count");
    int ends = 0;
    // Starts at 1 because the first query goes out before any input was asked for.
    for (int i = 1; i < queries; ++i)
      if (fake.Sent(i) == Bytes{62, 0, 0}) ++ends;
    EXPECT_GE(ends, 1);
    // The last query still asks for input requests along with lines, so the reads after the
    // failure go through the same exchange.
    EXPECT_EQ(fake.Asked(queries - 1), (Bytes{62, 78}));
    svc->Free();
  }
}

// A service that asks for input again after the end was handed over is answered with the end a bounded
// number of times: a few requests (a prompt reading its answer) pass, one that never stops ends the run
// with the restore's error instead of querying until the service gives up.
TEST_F(ServiceBlocks, ARestoreEndsAServiceThatKeepsAskingAfterTheInputsEnd) {
  InputFile input("0123456789");
  struct Case {
    const char* name;
    int asksAfterEnd;  // -1: for ever
  } cases[] = {{"three more requests, then the end", 3}, {"requests for ever", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.Reset();
    // The request for input (the file, then its end), then the requests after the end.
    fake.AddAnswer({62, 0, 0, 78, 100, 0, 0, 0, 1});
    fake.AddAnswer({62, 0, 0, 78, 100, 0, 0, 0, 1});
    for (int i = 0; i < std::max(c.asksAfterEnd, 1); ++i) fake.AddAnswer({62, 0, 0, 78, 100, 0, 0, 0, 1});
    if (c.asksAfterEnd >= 0) fake.AddAnswer({62, 0, 0, 78, 0, 0, 0, 0, 1});
    fake.Var<int>("fake_repeat_last") = c.asksAfterEnd < 0;
    auto* svc = MakeService<TpZAZRestoreService>();
    svc->SetSendBackupFile(true);
    svc->BackupFile()->Add(input.path);
    svc->DatabaseName()->Add("d.fdb");
    svc->Attach();
    String error;
    int32_t action = 0;
    try {
      svc->ServiceStart();
    } catch (const EpZAZServiceIncomplete& e) {
      error = e.Message();
      action = e.Action();
    }
    const int queries = fake.Var<int>("fake_query_count");
    if (c.asksAfterEnd >= 0) {
      EXPECT_EQ(error, "");
      // Two requests served with the file and its end, three more after that, and the answer that
      // closes the run: 2 + 3 + 1 = 6 queries.
      EXPECT_EQ(queries, 2 + c.asksAfterEnd + 1);
    } else {
      EXPECT_EQ(error, "the restore did not complete: the service kept asking for input after the end of the backup "
                       "file");
      EXPECT_EQ(action, 2);
      // The file, eight ends, then the way out hands over the end once more and stops at the next request.
      EXPECT_LE(queries, 14);
      // The opening query, the file and eight ends make ten, so fewer would mean giving up too
      // early.
      EXPECT_GE(queries, 10);
    }
    // The request was for 100 bytes and the file has ten, so it goes out whole in one query and
    // everything after it is the end marker.
    EXPECT_EQ(fake.Sent(1), Cat({{62, 10, 0}, Str("0123456789")}));
    for (int i = 2; i < std::min(queries, 16); ++i) EXPECT_EQ(fake.Sent(i), (Bytes{62, 0, 0})) << i;
    svc->Free();
  }
}

// Whether a backup file reaches the backup's end record, on backups the engine writes: whole ones (plain
// rows, many-segment blobs, the metadata a schema holds), every one cut short, and files the walk does not
// know.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "TestDb.h"
#include "dbaccess/pZAZBackupFileCheck.h"
#include "dbaccess/pZAZServices.h"
#include "rtl/StringLists.h"

namespace {
void BackupTo(const String& db, const String& gbk, TBackupOptions options = {}) {
  FreeingPtr<TpZAZBackupService> svc(New<TpZAZBackupService>(nullptr));
  svc->SetLoginPrompt(false);
  svc->Params()->Add("user_name=SYSDBA");
  svc->SetDatabaseName(db);
  svc->BackupFile()->Add(gbk);
  svc->SetOptions(options);
  svc->Attach();
  svc->ServiceStart();
  svc->Detach();
}

String Bytes(const String& path) {
  std::ifstream in(path, std::ios::binary);
  return String((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The check of the first `keep` bytes of `bytes`, written to `path`.
TBackupFileCheck CheckPrefix(const String& bytes, size_t keep, const String& path) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(keep));
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return TBackupFileCheck{};
  const TBackupFileCheck check = CheckBackupFile(fd, static_cast<int64_t>(keep));
  ::close(fd);
  return check;
}

// A schema with what a database holds besides rows: domains with checks and defaults, computed columns
// and indexes, views, procedures, functions and packages with their sources, triggers, exceptions (one
// with a message longer than a short attribute), generators, roles and grants, comments everywhere, and
// blobs of many segments.
const std::vector<String> kSchema = {
    "CREATE DOMAIN DPOS AS INTEGER DEFAULT 0 NOT NULL CHECK (VALUE >= 0)",
    "COMMENT ON DOMAIN DPOS IS 'positive numbers'",
    "CREATE EXCEPTION EX_BAD 'bad thing happened'",
    "CREATE EXCEPTION EX_LONG '" + String(300, 'x') + "'",
    "COMMENT ON EXCEPTION EX_BAD IS 'exception comment'",
    "CREATE SEQUENCE SEQ1",
    "COMMENT ON SEQUENCE SEQ1 IS 'sequence comment'",
    "CREATE TABLE M (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40) CHARACTER SET WIN1251, QTY DPOS, "
    "FLAG BOOLEAN, NOTE BLOB SUB_TYPE TEXT, BIN BLOB SUB_TYPE BINARY, C COMPUTED BY (ID * 2), "
    "TS TIMESTAMP DEFAULT CURRENT_TIMESTAMP, N NUMERIC(18,4), DP DOUBLE PRECISION, BIG BIGINT, CH CHAR(5))",
    "COMMENT ON TABLE M IS 'master table'",
    "COMMENT ON COLUMN M.NAME IS 'the name'",
    "CREATE TABLE DTL (ID INTEGER NOT NULL PRIMARY KEY, MID INTEGER REFERENCES M(ID) ON DELETE CASCADE, "
    "V VARCHAR(100), CONSTRAINT CHK_V CHECK (V <> 'x'), UNIQUE (V))",
    "CREATE INDEX IX_DTL_V ON DTL COMPUTED BY (UPPER(V))",
    "CREATE DESCENDING INDEX IX_M_NAME ON M(NAME)",
    "COMMENT ON INDEX IX_M_NAME IS 'index comment'",
    "CREATE VIEW VM (ID, NAME) AS SELECT ID, NAME FROM M WHERE ID > 0",
    "CREATE ROLE R1",
    "COMMENT ON ROLE R1 IS 'role comment'",
    "GRANT SELECT ON M TO R1",
    "GRANT INSERT, UPDATE(NAME) ON M TO USER ANN WITH GRANT OPTION",
    "CREATE PROCEDURE P1 (A INTEGER = 5) RETURNS (B INTEGER) AS BEGIN B = A * 2; SUSPEND; END",
    "COMMENT ON PROCEDURE P1 IS 'procedure comment'",
    "COMMENT ON PARAMETER P1.A IS 'parameter comment'",
    "CREATE FUNCTION FSQ (X INTEGER = 3) RETURNS INTEGER AS BEGIN RETURN X * X; END",
    "COMMENT ON FUNCTION FSQ IS 'function comment'",
    "CREATE TRIGGER TM_BI FOR M BEFORE INSERT AS BEGIN IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(SEQ1, 1); END",
    "COMMENT ON TRIGGER TM_BI IS 'trigger comment'",
    "CREATE PACKAGE PK AS BEGIN PROCEDURE PP(A INT); FUNCTION PF RETURNS INT; END",
    "CREATE PACKAGE BODY PK AS BEGIN PROCEDURE PP(A INT) AS BEGIN END FUNCTION PF RETURNS INT AS BEGIN RETURN 1; "
    "END END",
    "COMMENT ON DATABASE IS 'database comment'",
    "INSERT INTO M (ID, NAME, QTY, FLAG, NOTE, BIN, N, DP, BIG, CH) VALUES (1, 'name', 5, TRUE, 'short note', "
    "x'00010203', 1.2345, 3.5, 123456789012, 'ab')",
    "INSERT INTO M (ID, NOTE, BIN) SELECT 10, CAST(LPAD('', 8000, 'ab') AS BLOB SUB_TYPE TEXT) || LPAD('', 8000, "
    "'cd') || LPAD('', 8000, 'ef'), CAST(LPAD('', 8000, 'q') AS BLOB SUB_TYPE BINARY) || LPAD('', 8000, 'r') FROM "
    "RDB$DATABASE",
    "INSERT INTO DTL (ID, MID, V) VALUES (1, 1, 'abc')",
};
}  // namespace

// Every backup the engine writes here walks to its end record, and only the writer's filling of its last
// 512-byte block follows; cut anywhere before that record, it is cut, never whole.
TEST(BackupFileCheck, WholeBackupsAreWholeAndEveryCutOneIsNot) {
  TempDir dir;
  struct Case {
    const char* name;
    int32_t rows;
    bool schema;
    TBackupOptions options;
    size_t spread, tail;  // cuts spread over the file, and cuts at every byte of the tail before the end record
  } cases[] = {{"one row", 1, false, {}, 1000, 1024},
               {"a schema and blobs", 20, true, {}, 1000, 1024},
               {"3,000 rows", 3000, false, {}, 1000, 1024},
               {"60,000 rows (more than the reader's buffer)", 60000, false, {}, 100, 64},
               {"3,000 rows, not transportable", 3000, false, {NonTransportable}, 1000, 1024}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const String db = dir.File("db" + std::to_string(n) + ".fdb"), gbk = dir.File("db" + std::to_string(n) + ".gbk");
    ++n;
    CreateTestDatabase(db, c.rows);
    if (c.schema) ExecuteStatements(db, kSchema);
    BackupTo(db, gbk, c.options);
    const String bytes = Bytes(gbk);
    const TBackupFileCheck whole = CheckPrefix(bytes, bytes.size(), dir.File("check.gbk"));
    ASSERT_EQ(whole.Verdict, bfWhole) << whole.Reason << " at " << whole.End;
    ASSERT_LE(static_cast<size_t>(whole.End), bytes.size());
    EXPECT_LT(bytes.size() - static_cast<size_t>(whole.End), 512u);
    EXPECT_EQ(bytes[static_cast<size_t>(whole.End) - 1], '\x0a');  // the end record
    const size_t end = static_cast<size_t>(whole.End);
    // The file read only up to a length: what a file cut there holds. Cuts spread over the file, and at
    // every byte of its tail before the end record.
    const int fd = ::open(gbk.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const size_t stride = std::max<size_t>(1, end / c.spread);
    size_t cuts = 0;
    for (size_t keep = 0; keep < end; keep += (end - keep <= c.tail ? 1 : stride)) {
      const TBackupFileCheck cut = CheckBackupFile(fd, static_cast<int64_t>(keep));
      ASSERT_EQ(cut.Verdict, bfCut) << "cut to " << keep << " of " << bytes.size() << ": " << cut.Reason;
      ++cuts;
    }
    EXPECT_GT(cuts, std::min(end, c.spread) * 9 / 10);
    // Cut inside the filling after the end record, it is still whole (the restore reads no further).
    for (size_t keep = end; keep <= bytes.size(); keep += (c.tail > 64 ? 1 : 61))
      ASSERT_EQ(CheckBackupFile(fd, static_cast<int64_t>(keep)).Verdict, bfWhole) << keep;
    ::close(fd);
    // Files really cut: a length the walk is told that the file does not have ends it at the file's end.
    for (size_t keep : {end / 3, end - 1}) {
      CheckPrefix(bytes, keep, dir.File("cut.gbk"));
      const int cutFd = ::open(dir.File("cut.gbk").c_str(), O_RDONLY | O_CLOEXEC);
      const TBackupFileCheck cut = CheckBackupFile(cutFd, static_cast<int64_t>(bytes.size()));
      ::close(cutFd);
      EXPECT_EQ(cut.Verdict, bfCut) << keep << ": " << cut.Reason;
    }
  }
}

// What the walk does not know is not called whole: the file is then sent to the restore.
TEST(BackupFileCheck, FilesTheWalkDoesNotKnowAreNotWhole) {
  TempDir dir;
  const String db = dir.File("db.fdb"), gbk = dir.File("db.gbk");
  CreateTestDatabase(db, 100);
  BackupTo(db, gbk);
  const String bytes = Bytes(gbk);
  const TBackupFileCheck whole = CheckPrefix(bytes, bytes.size(), dir.File("check.gbk"));
  ASSERT_EQ(whole.Verdict, bfWhole) << whole.Reason;
  struct Case {
    const char* name;
    String bytes;
  } cases[] = {
      {"junk", String(4096, 'x')},
      {"an empty file", String()},
      {"another format", [&] {
         String b = bytes;
         b[3] = 11;  // the format number in the header
         return b;
       }()},
      {"a record kind the walk does not know", [&] {
         String b = bytes.substr(0, static_cast<size_t>(whole.End) - 1);
         return b + String(1, '\x30') + String(1, '\x0a');
       }()},
      {"more after the end than a block's filling", bytes + String(1024, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TBackupFileCheck check = CheckPrefix(c.bytes, c.bytes.size(), dir.File("check.gbk"));
    EXPECT_NE(check.Verdict, bfWhole) << check.Reason;
  }
  // An empty file is cut (nothing of the backup is there); junk has no header.
  EXPECT_EQ(CheckPrefix(String(), 0, dir.File("check.gbk")).Verdict, bfCut);
  EXPECT_EQ(CheckPrefix(String(4096, 'x'), 4096, dir.File("check.gbk")).Verdict, bfUnknown);
}

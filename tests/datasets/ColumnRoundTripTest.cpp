// Every column type of the server, each at the ends of what it holds, written through the datasets'
// fields, posted by an insert, by an update of that column and by an update of another column, with
// generated and with hand-written statements, and read back on a second connection through the loopback
// server. What comes back is what the field held (a float field's double, every digit of a BCD, integer
// or text field), or the post failed and nothing was stored; never null where a value was.
//
// One wide table holds a column per type; one row carries the cases of one edge value for every column,
// so that a run posts a handful of rows. Cases that may fail on the server (a value past the column, a
// float field at the ends of a 64-bit column) get rows of their own, and a row of many cases that fails
// is tried again case by case, so that each failure names its column.
#include <gtest/gtest.h>
#include <ibase.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>

#include "datasets/ZAZDataSet.h"
#include "datasets/pZAZDataSet.h"
#include "dbaccess/FIBDecimals.h"
#include "dbaccess/FIBErrors.h"
#include "dbaccess/IB_Intf.h"
#include "dbaccess/ZAZQuery.h"
#include "dbaccess/pFIBProps.h"
#include "dbaccess/pZAZUpdateObject.h"
#include "rtl/DateTime.h"
#include "rtl/FMTBcd.h"
#include "rtl/FormatSettings.h"
#include "rtl/StringLists.h"
#include "rtl/Utf8.h"

#include "ScratchFolder.h"

namespace column_round_trip {

enum class Kind { Least, Greatest, Zero, Unit, NoDouble, Null, Past };
const char* KindName(Kind k) {
  switch (k) {
    case Kind::Least: return "least";
    case Kind::Greatest: return "greatest";
    case Kind::Zero: return "zero";
    case Kind::Unit: return "unit";
    case Kind::NoDouble: return "past a double";
    case Kind::Null: return "null";
    case Kind::Past: return "past the column";
  }
  return "";
}
constexpr Kind kKinds[] = {Kind::Least, Kind::Greatest, Kind::Zero, Kind::Unit, Kind::NoDouble, Kind::Null, Kind::Past};

enum class Type { Integer, Scaled, Float, Double, Date, Time, Timestamp, Boolean, Text, Blob };

struct Column {
  Column(const String& name, const String& decl, Type t, int storage = 0, int scale = 0, const String& charset = "",
         bool binary = false)
      : Name(name), Decl(decl), T(t), Storage(storage), Scale(scale), Charset(charset), Binary(binary) {}
  String Name;
  String Decl;
  Type T;
  int Storage;  // bytes of an integer column
  int Scale;    // decimal places
  String Charset;
  bool Binary;
};

// A value written to a column: decimal text for the integer kinds, a double, a date-time, a Boolean or
// text (blob contents included).
struct Value {
  explicit Value(Kind k) : K(k) {}
  Kind K;
  bool Null = false;
  String Text;
  double Real = 0;
  TDateTime Date = 0;
  bool Bool = false;
};

String DecimalText(__int128 raw, int scale) {
  const bool neg = raw < 0;
  unsigned __int128 m = neg ? static_cast<unsigned __int128>(-(raw + 1)) + 1 : static_cast<unsigned __int128>(raw);
  String digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
    m /= 10;
  } while (m != 0);
  if (scale > 0) {
    if (static_cast<int>(digits.size()) <= scale) digits.insert(0, static_cast<size_t>(scale + 1 - digits.size()), '0');
    digits.insert(digits.size() - static_cast<size_t>(scale), ".");
  }
  return neg ? "-" + digits : digits;
}

// Text in the locale's decimal separator, as a user types it.
String Typed(const String& text) {
  String s = text;
  for (char& c : s)
    if (c == '.') c = FormatSettings().DecimalSeparator;
  return s;
}

String Repeat(const String& piece, size_t count) {
  String s;
  for (size_t i = 0; i < count; ++i) s += piece;
  return s;
}

String BinaryPattern(size_t size) {
  String s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 13 + i / 509) & 0xFF);
  return s;
}

std::vector<Column> Columns() {
  std::vector<Column> c;
  c.push_back({"SI", "SMALLINT", Type::Integer, 2});
  c.push_back({"I4", "INTEGER", Type::Integer, 4});
  c.push_back({"BI", "BIGINT", Type::Integer, 8});
  for (const char* kind : {"NUMERIC", "DECIMAL"}) {
    for (int p = 1; p <= 18; ++p) {
      std::vector<int> scales;
      for (int s : {0, 1, 4, 5, p})
        if (s <= p && std::find(scales.begin(), scales.end(), s) == scales.end()) scales.push_back(s);
      // Dialect 3 keeps NUMERIC(1-4) in 16 bits, DECIMAL(1-4) and both up to 9 digits in 32, the rest in 64.
      const int storage = p <= 4 ? (kind[0] == 'N' ? 2 : 4) : p <= 9 ? 4 : 8;
      for (int s : scales) {
        const String name = String(1, kind[0]) + std::to_string(p) + "_" + std::to_string(s);
        c.push_back({name, String(kind) + "(" + std::to_string(p) + "," + std::to_string(s) + ")",
                     s == 0 ? Type::Integer : Type::Scaled, storage, s});
      }
    }
  }
  c.push_back({"FL", "FLOAT", Type::Float});
  c.push_back({"DP", "DOUBLE PRECISION", Type::Double});
  c.push_back({"DT", "DATE", Type::Date});
  c.push_back({"TM", "TIME", Type::Time});
  c.push_back({"TS", "TIMESTAMP", Type::Timestamp});
  c.push_back({"BO", "BOOLEAN", Type::Boolean});
  for (const char* cs : {"UTF8", "NONE", "WIN1251"}) {
    const String tag = String(cs) == "UTF8" ? "U" : String(cs) == "NONE" ? "N" : "W";
    c.push_back({"C" + tag, String("CHAR(10) CHARACTER SET ") + cs, Type::Text, 0, 0, cs});
    c.push_back({"V" + tag, String("VARCHAR(10) CHARACTER SET ") + cs, Type::Text, 0, 0, cs});
  }
  c.push_back({"BT", "BLOB SUB_TYPE TEXT CHARACTER SET UTF8", Type::Blob});
  c.push_back({"BB", "BLOB SUB_TYPE BINARY", Type::Blob, 0, 0, "", true});
  return c;
}

std::vector<Value> EdgeValues(const Column& c) {
  std::vector<Value> v;
  auto text = [&](Kind k, const String& t) {
    Value x(k);
    x.Text = t;
    v.push_back(x);
  };
  auto real = [&](Kind k, double d) {
    Value x(k);
    x.Real = d;
    v.push_back(x);
  };
  auto date = [&](Kind k, TDateTime d) {
    Value x(k);
    x.Date = d;
    v.push_back(x);
  };
  Value null(Kind::Null);
  null.Null = true;
  switch (c.T) {
    case Type::Integer:
    case Type::Scaled: {
      const __int128 hi = c.Storage == 2 ? INT16_MAX : c.Storage == 4 ? INT32_MAX : INT64_MAX;
      const __int128 lo = -hi - 1;
      text(Kind::Least, DecimalText(lo, c.Scale));
      text(Kind::Greatest, DecimalText(hi, c.Scale));
      text(Kind::Zero, "0");
      text(Kind::Unit, DecimalText(1, c.Scale));
      if (c.Storage == 8) text(Kind::NoDouble, DecimalText((__int128{1} << 53) + 1, c.Scale));
      text(Kind::Past, DecimalText(hi + 1, c.Scale));
      break;
    }
    case Type::Float:
      real(Kind::Least, -FLT_MAX);
      real(Kind::Greatest, FLT_MAX);
      real(Kind::Zero, 0);
      real(Kind::Unit, FLT_MIN);
      real(Kind::Past, 1e39);
      break;
    case Type::Double:
      real(Kind::Least, -DBL_MAX);
      real(Kind::Greatest, DBL_MAX);
      real(Kind::Zero, 0);
      real(Kind::Unit, DBL_MIN);
      break;
    case Type::Date:
      date(Kind::Least, EncodeDate(1, 1, 1));
      date(Kind::Greatest, EncodeDate(9999, 12, 31));
      date(Kind::Zero, 0);
      date(Kind::Unit, 1);
      break;
    case Type::Time:
      date(Kind::Least, 0);
      date(Kind::Greatest, EncodeTime(23, 59, 59, 999));
      date(Kind::Unit, EncodeTime(0, 0, 0, 1));
      break;
    case Type::Timestamp:
      date(Kind::Least, EncodeDate(1, 1, 1));
      date(Kind::Greatest, EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 999));
      date(Kind::Zero, 0);
      date(Kind::Unit, EncodeTime(0, 0, 0, 1));
      break;
    case Type::Boolean: {
      Value f(Kind::Least), t(Kind::Greatest);
      t.Bool = true;
      v.push_back(f);
      v.push_back(t);
      break;
    }
    case Type::Text: {
      String widest = c.Charset == "UTF8" ? "я𝄞€aя𝄞€aя𝄞" : c.Charset == "WIN1251" ? "ЁЯяёЖжЩщЪъ" : "яяяяя";
      text(Kind::Least, "");
      text(Kind::Greatest, widest);
      text(Kind::Zero, "0");
      text(Kind::Unit, "a");
      text(Kind::Past, String(11, 'z'));
      break;
    }
    case Type::Blob:
      text(Kind::Least, "");
      text(Kind::Greatest, c.Binary ? BinaryPattern(70000) : Repeat("ёжик 𝄞 € ", 5000));
      text(Kind::Unit, c.Binary ? String(1, '\0') : String("a"));
      break;
  }
  v.push_back(null);
  return v;
}

enum class Statements { Generated, HandWritten };
enum class Mode { Insert, UpdateThis, UpdateOther };

struct RunParam {
  Statements S;
  Mode M;
  bool Int64AsBcd;
};

String RunName(const RunParam& p) {
  String s = p.S == Statements::Generated ? "generated" : "handwritten";
  s += p.M == Mode::Insert ? "Insert" : p.M == Mode::UpdateThis ? "UpdateOfTheColumn" : "UpdateOfAnotherColumn";
  if (p.Int64AsBcd) s += "Int64AsBcd";
  return s;
}

void PrintTo(const RunParam& p, std::ostream* os) { *os << RunName(p); }

// One column at one edge value, and what became of it.
struct Case {
  Case(const Column* col, const Value& v) : Col(col), V(v) {}
  const Column* Col;
  Value V;
  String WriteError;
  bool Held = false;
  Variant HeldValue;
  std::vector<String> Failures;
};

struct Row {
  Row(int32_t id, const std::vector<Case*>& cases) : Id(id), Cases(cases) {}
  int32_t Id = 0;
  std::vector<Case*> Cases;
  String PostError;
};

// The field a column gets: a float field for a scaled column kept in 16 or 32 bits, and for one of more than
// four places kept in 64 bits unless 64-bit columns are BCD fields.
bool FloatField(const Column& c, bool int64AsBcd) {
  if (c.T != Type::Scaled) return false;
  return c.Storage < 8 || (c.Scale > 4 && !int64AsBcd);
}

double Ulp(double d) {
  d = std::fabs(d);
  return std::nextafter(d, INFINITY) - d;
}

bool NearDouble(double a, double b, int ulps) {
  if (a == b) return true;
  return std::fabs(a - b) <= ulps * std::max(Ulp(a), Ulp(b));
}

bool IsNumericVariant(const Variant& v) {
  const TVarType t = v.VType();
  return t == varSmallint || t == varInteger || t == varShortInt || t == varByte || t == varWord ||
         t == varLongWord || t == varInt64 || t == varCurrency || t == varDouble || t == varSingle ||
         t == VarFMTBcd();
}

String Shown(const Variant& v) {
  if (VarIsNull(v)) return "<null>";
  if (VarIsEmpty(v)) return "<empty>";
  String s;
  try {
    if (v.VType() == varDouble) {
      std::ostringstream o;
      o.precision(17);
      o << v.AsDouble();
      s = o.str();
    } else {
      s = v.AsString();
    }
  } catch (const Exception& e) {
    s = "<" + e.Message() + ">";
  }
  if (s.size() > 60) s = s.substr(0, 40) + "... (" + std::to_string(s.size()) + " bytes)";
  return s + " (" + VarTypeAsText(v.VType()) + ")";
}

// Whether the value a field shows is the value written to it: every digit for the exact fields, the nearest
// double (at the column's scale) for a float field.
bool Represents(const Column& c, bool floatField, const Value& x, const Variant& v) {
  if (x.Null) return VarIsNull(v);
  // An empty text written is null (EmptyStrToNull), one read stays empty; an empty blob is no blob.
  if ((c.T == Type::Text || c.T == Type::Blob) && x.Text.empty()) return VarIsNull(v) || v.AsString().empty();
  if (VarIsNull(v) || VarIsEmpty(v)) return false;
  switch (c.T) {
    case Type::Integer:
    case Type::Scaled: {
      if (!IsNumericVariant(v)) return false;
      if (floatField) return NearDouble(v.AsDouble(), std::strtod(x.Text.c_str(), nullptr), 2);
      return BcdCompare(VarToBcd(v), StrToBcd(x.Text, TFormatSettings::English())) == 0;
    }
    case Type::Float: return v.AsDouble() == static_cast<double>(static_cast<float>(x.Real));
    case Type::Double: return v.AsDouble() == x.Real;
    case Type::Date:
    case Type::Time:
    case Type::Timestamp: return v.AsDateTime() == x.Date;
    case Type::Boolean: return v.AsBoolean() == x.Bool;
    case Type::Text:
      // A text field holds as many bytes as the column's descriptor gives it: a longer text is cut there.
      return v.AsString() == x.Text || (x.K == Kind::Past && x.Text.compare(0, v.AsString().size(), v.AsString()) == 0);
    case Type::Blob: return v.AsString() == x.Text;
  }
  return false;
}

// Whether a value read back is the value the field held: exact, but for a float field over a scaled integer
// column, whose double the server scales into an integer (the last bit may move).
bool SameValue(const Column& c, bool floatField, const Variant& held, const Variant& read) {
  auto none = [&](const Variant& v) { return VarIsNull(v) || (c.T == Type::Blob && v.AsString().empty()); };
  if (none(held) || none(read)) return none(held) && none(read);
  if (floatField) return NearDouble(held.AsDouble(), read.AsDouble(), 2);
  if (IsNumericVariant(held) && IsNumericVariant(read)) {
    if (held.VType() == varDouble || read.VType() == varDouble) return held.AsDouble() == read.AsDouble();
    return BcdCompare(VarToBcd(held), VarToBcd(read)) == 0;
  }
  if (held.VType() == varDate || read.VType() == varDate) return held.AsDouble() == read.AsDouble();
  if (held.VType() == varBoolean || read.VType() == varBoolean) return held.AsBoolean() == read.AsBoolean();
  return held.AsString() == read.AsString();
}

// A float field at the ends of a 64-bit column holds a double the column may not take back.
bool MayFail(const Case& k, bool int64AsBcd) {
  if (k.V.K == Kind::Past) return true;
  return FloatField(*k.Col, int64AsBcd) && k.Col->Storage == 8 && (k.V.K == Kind::Least || k.V.K == Kind::Greatest);
}

// A case that may fail on the server gets a row of its own: a failing statement stores nothing of its row.
bool OwnRow(const Case& k, bool int64AsBcd) {
  if (!MayFail(k, int64AsBcd)) return false;
  // Past values the field refuses never reach the server.
  if (k.V.K == Kind::Past) return k.Col->T == Type::Text || FloatField(*k.Col, int64AsBcd);
  return true;
}

void SetValue(TField* f, const Column& c, const Value& x) {
  if (x.Null) {
    f->Clear();
    return;
  }
  switch (c.T) {
    case Type::Integer:
    case Type::Scaled: f->SetAsString(Typed(x.Text)); break;
    case Type::Float:
    case Type::Double: f->SetAsFloat(x.Real); break;
    case Type::Date:
    case Type::Time:
    case Type::Timestamp: f->SetAsDateTime(x.Date); break;
    case Type::Boolean: f->SetAsBoolean(x.Bool); break;
    case Type::Text:
    case Type::Blob: f->SetAsString(x.Text); break;
  }
}

void SeedParam(TFIBXSQLVAR* p, const Column& c, const Value& x) {
  if (x.Null) {
    p->SetIsNull(true);
    return;
  }
  switch (c.T) {
    case Type::Integer:
    case Type::Scaled:
    case Type::Text:
    case Type::Blob: p->SetAsString(x.Text); break;
    case Type::Float:
    case Type::Double: p->SetAsDouble(x.Real); break;
    case Type::Date:
    case Type::Time:
    case Type::Timestamp: p->SetAsDateTime(x.Date); break;
    case Type::Boolean: p->SetAsBoolean(x.Bool); break;
  }
}

class ColumnRoundTrip : public ::testing::TestWithParam<RunParam> {
protected:
  static void SetUpTestSuite() {
    const char* port = std::getenv("VORN_FB_SERVER_PORT");
    const char* pass = std::getenv("VORN_FB_SERVER_PASSWORD");
    if (!port || !*port || !pass) return;
    Password = pass;
    Dir = new scratch::Folder("roundtrip");
    Path = "localhost/" + String(port) + ":" + Dir->File("columns.fdb");
    IIBClientLibrary* lib = GetClientLibraryByName(DefaultClientLibraryName).get();
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    const String create = "CREATE DATABASE '" + Path + "' USER 'SYSDBA' PASSWORD '" + Password +
                          "' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8";
    if (lib->isc_dsql_execute_immediate(StatusVector(), &db, &tr, static_cast<unsigned short>(0), create.c_str(),
                                        static_cast<unsigned short>(3), nullptr))
      RaiseServerError(lib, nullptr);
    lib->isc_detach_database(StatusVector(), &db);
    Cols = new std::vector<Column>(Columns());
    String ddl = "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, OTHER INTEGER";
    for (const Column& c : *Cols) ddl += ", " + c.Name + " " + c.Decl;
    ddl += ")";
    {
      // The suite's writes need not reach the disk before each commit returns.
      Connection setup("force_write=0");
      setup.Exec(ddl);
      setup.TR->Commit();
    }
    Writer = new Connection();
    Reader = new Connection();
  }
  static void TearDownTestSuite() {
    delete Writer;
    Writer = nullptr;
    delete Reader;
    Reader = nullptr;
    delete Cols;
    Cols = nullptr;
    delete Dir;
    Dir = nullptr;
  }

  // A connection of its own to the suite's database, with a transaction started.
  struct Connection {
    explicit Connection(const String& extra = String()) {
      Owner = New<TComponent>(nullptr);
      DB = New<TFIBDatabase>(Owner);
      DB->SetDBName(Path);
      DB->SetSQLDialect(3);
      DB->DBParams()->Add("user_name=SYSDBA");
      DB->DBParams()->Add("password=" + Password);
      DB->DBParams()->Add("lc_ctype=UTF8");
      if (!extra.empty()) DB->DBParams()->Add(extra);
      TR = New<TFIBTransaction>(Owner);
      TR->SetDefaultDatabase(DB);
      DB->Open();
      TR->StartTransaction();
    }
    ~Connection() {
      if (TR->InTransaction()) TR->Rollback();
      DB->Close();
      Owner->Free();
    }
    void Exec(const String& sql) {
      TFIBQuery* q = New<TFIBQuery>(Owner);
      q->SetDatabase(DB);
      q->SetTransaction(TR);
      q->SQL()->SetText(sql);
      q->ExecQuery();
      q->Free();
    }
    TpZAZDataSet* DataSet(const String& select, bool int64AsBcd) {
      auto* ds = New<TpZAZDataSet>(Owner);
      ds->SetName("qColumns");
      ds->SetDatabase(DB);
      ds->SetTransaction(TR);
      ds->SelectSQL()->SetText(select);
      TpPrepareOptions o = ds->PrepareOptions();
      if (int64AsBcd) o.Include(psSQLINT64ToBCD);
      ds->SetPrepareOptions(o);
      return ds;
    }
    TComponent* Owner = nullptr;
    TFIBDatabase* DB = nullptr;
    TFIBTransaction* TR = nullptr;
  };

  void SetUp() override {
    if (!Cols) GTEST_SKIP() << "no loopback server (VORN_FB_SERVER_PORT, VORN_FB_SERVER_PASSWORD)";
  }

  // The statements of a hand-written run: every column in the insert and in the update.
  static void HandWrite(TpZAZDataSet* ds) {
    String names = "ID, OTHER", values = ":ID, :OTHER", sets = "OTHER = :OTHER";
    for (const Column& c : *Cols) {
      names += ", " + c.Name;
      values += ", :" + c.Name;
      sets += ", " + c.Name + " = :" + c.Name;
    }
    ds->InsertSQL()->SetText("INSERT INTO T (" + names + ") VALUES (" + values + ")");
    ds->UpdateSQL()->SetText("UPDATE T SET " + sets + " WHERE ID = :OLD_ID");
    ds->RefreshSQL()->SetText("SELECT * FROM T WHERE ID = :ID");
  }

  static void Generate(TpZAZDataSet* ds) {
    TAutoUpdateOptions* a = ds->AutoUpdateOptions();
    a->SetUpdateTableName("T");
    a->SetKeyFields("ID");
    a->SetAutoReWriteSqls(true);
    a->SetCanChangeSQLs(true);
  }

  // Posts the rows and checks every case; rows of several cases whose post failed are tried again case by
  // case.
  void RunRows(std::vector<Row>& rows) {
    const RunParam p = GetParam();
    if (rows.empty()) return;
    const int32_t lo = rows.front().Id, hi = rows.back().Id;
    const String range = "SELECT * FROM T WHERE ID BETWEEN " + std::to_string(lo) + " AND " + std::to_string(hi) +
                         " ORDER BY ID";
    // The rows an update starts from, through one statement of every column.
    if (!Writer->TR->InTransaction()) Writer->TR->StartTransaction();
    if (p.M != Mode::Insert) {
      String names = "ID", values = ":ID";
      for (const Column& c : *Cols) {
        names += ", " + c.Name;
        values += ", :" + c.Name;
      }
      FreeingPtr<TFIBQuery> q(New<TFIBQuery>(nullptr));
      q->SetDatabase(Writer->DB);
      q->SetTransaction(Writer->TR);
      q->SQL()->SetText("INSERT INTO T (" + names + ") VALUES (" + values + ")");
      q->Prepare();
      for (const Row& r : rows) {
        for (const Column& c : *Cols) q->ParamByName(c.Name)->SetIsNull(true);
        q->ParamByName("ID")->SetAsInteger(r.Id);
        if (p.M == Mode::UpdateOther)
          for (const Case* k : r.Cases) SeedParam(q->ParamByName(k->Col->Name), *k->Col, k->V);
        q->ExecQuery();
      }
      Writer->TR->Commit();
      Writer->TR->StartTransaction();
    }
    {
      FreeingPtr<TpZAZDataSet> ds(Writer->DataSet(range, p.Int64AsBcd));
      if (p.S == Statements::Generated) Generate(ds.get());
      else HandWrite(ds.get());
      ds->Open();
      for (Row& r : rows) {
        if (p.M == Mode::Insert) {
          ds->Append();
          ds->FieldByName("ID")->SetAsInteger(r.Id);
        } else {
          ASSERT_TRUE(ds->Locate("ID", r.Id, {})) << r.Id;
          if (p.M == Mode::UpdateThis) ds->Edit();
        }
        for (Case* k : r.Cases) {
          TField* f = ds->FieldByName(k->Col->Name);
          if (p.M != Mode::UpdateOther) {
            try {
              SetValue(f, *k->Col, k->V);
            } catch (const Exception& e) {
              k->WriteError = e.Message();
            }
          }
          try {
            k->HeldValue = f->Value();
            k->Held = true;
          } catch (const Exception& e) {
            k->Failures.push_back("the field cannot be read: " + e.Message());
          }
        }
        if (p.M == Mode::UpdateOther) {
          ds->Edit();
          ds->FieldByName("OTHER")->SetAsInteger(r.Id);
        }
        try {
          ds->Post();
        } catch (const Exception& e) {
          r.PostError = e.Message();
          ds->Cancel();
        }
      }
      ds->Close();
      Writer->TR->Commit();
    }
    // Read back on the other connection, in a transaction that began after the commit.
    if (Reader->TR->InTransaction()) Reader->TR->Commit();
    Reader->TR->StartTransaction();
    FreeingPtr<TpZAZDataSet> back(Reader->DataSet(range, p.Int64AsBcd));
    back->Open();
    std::vector<Row> again;
    for (Row& r : rows) {
      const bool found = back->Locate("ID", r.Id, {});
      if (!r.PostError.empty() && r.Cases.size() > 1) {
        // Somewhere in the row a value failed: each case goes again on its own.
        for (Case* k : r.Cases) {
          *k = Case(k->Col, k->V);
          again.push_back(Row(0, {k}));
        }
        continue;
      }
      for (Case* k : r.Cases) Check(*k, r, found ? back.get() : nullptr);
    }
    back->Close();
    if (again.empty()) return;
    for (Row& r : again) r.Id = NextId++;
    RunRows(again);
  }

  void Check(Case& k, const Row& r, TDataSet* back) {
    const RunParam p = GetParam();
    const Column& c = *k.Col;
    const bool floatField = FloatField(c, p.Int64AsBcd);
    const bool mayFail = MayFail(k, p.Int64AsBcd);
    if (!k.WriteError.empty() && !mayFail) k.Failures.push_back("the field refused it: " + k.WriteError);
    if (!r.PostError.empty() && !mayFail) k.Failures.push_back("the post failed: " + r.PostError);
    // The field shows what was written (or, updating another column, what was read).
    if (k.Held && k.WriteError.empty() && !Represents(c, floatField, k.V, k.HeldValue))
      k.Failures.push_back("the field holds " + Shown(k.HeldValue));
    if (k.Held) {
      if (!r.PostError.empty()) {
        // Nothing of a failed post is stored.
        if (p.M == Mode::Insert && back) k.Failures.push_back("a failed insert stored its row");
        if (p.M != Mode::Insert && back) {
          const Variant now = back->FieldByName(c.Name)->Value();
          const bool before = p.M == Mode::UpdateThis ? VarIsNull(now) : SameValue(c, floatField, k.HeldValue, now);
          if (!before) k.Failures.push_back("a failed update stored " + Shown(now));
        }
      } else if (!back) {
        k.Failures.push_back("the row is not on the server");
      } else {
        Variant stored;
        try {
          stored = back->FieldByName(c.Name)->Value();
        } catch (const Exception& e) {
          k.Failures.push_back("the stored value cannot be read: " + e.Message());
          stored = Variant::Null();
        }
        if (!SameValue(c, floatField, k.HeldValue, stored))
          k.Failures.push_back("stored " + Shown(stored) + ", the field held " + Shown(k.HeldValue));
      }
    }
    ++CaseCount;
    if (!k.Failures.empty()) {
      ++FailedCount;
      String all;
      for (const String& f : k.Failures) all += (all.empty() ? "" : "; ") + f;
      ADD_FAILURE() << c.Name << " " << c.Decl << ", " << KindName(k.V.K) << ": " << all;
    }
  }

  static inline scratch::Folder* Dir = nullptr;
  static inline String Path;
  static inline String Password;
  static inline std::vector<Column>* Cols = nullptr;
  static inline Connection* Writer = nullptr;
  static inline Connection* Reader = nullptr;
  static inline int32_t NextId = 1;
  int32_t CaseCount = 0;
  int32_t FailedCount = 0;
};

TEST_P(ColumnRoundTrip, EveryColumnAtItsEdgesComesBackAsTheFieldHeldIt) {
  const RunParam p = GetParam();
  std::vector<std::unique_ptr<Case>> cases;
  std::map<Kind, std::vector<Case*>> shared;
  std::vector<Row> rows;
  for (const Column& c : *Cols)
    for (const Value& v : EdgeValues(c)) {
      // An update of another column starts from a stored value; one past the column cannot be stored.
      if (p.M == Mode::UpdateOther && v.K == Kind::Past) continue;
      cases.push_back(std::make_unique<Case>(&c, v));
      Case* k = cases.back().get();
      if (OwnRow(*k, p.Int64AsBcd)) rows.push_back(Row(0, {k}));
      else shared[v.K].push_back(k);
    }
  for (Kind kind : kKinds)
    if (!shared[kind].empty()) rows.push_back(Row(0, shared[kind]));
  for (Row& r : rows) r.Id = NextId++;
  RunRows(rows);
  EXPECT_EQ(FailedCount, 0) << FailedCount << " of " << CaseCount << " cases failed";
  RecordProperty("cases", CaseCount);
  RecordProperty("failed", FailedCount);
}

// Columns whose field holds less than the column (a NUMERIC(18,18) or (18,6) read as a float field, the tenth
// of a millisecond of a TIME or TIMESTAMP, the trailing blanks of a text a trimming field drops), and every
// other type at its ends: each row is edited in another column only, through the generated statements at
// the default options, and every column must come back bit for bit as it was stored. The server compares
// (IS DISTINCT FROM, and the length in bytes of texts and blobs), on the second connection.
// The columns and rows of the as-read tables: one row per line, the values in the columns' order, as SQL
// literals.
struct AsReadColumn {
  const char* Name;
  const char* Decl;
  bool Text;  // compared by byte length too: the server pads texts when it compares them
};
const AsReadColumn kAsReadColumns[] = {
    {"NF", "NUMERIC(18,18)", false}, {"NU", "NUMERIC(18,6)", false},  {"NB", "NUMERIC(18,4)", false},
    {"NL", "NUMERIC(9,4)", false},   {"NS", "NUMERIC(4,2)", false},   {"BI", "BIGINT", false},
    {"I4", "INTEGER", false},        {"SI", "SMALLINT", false},       {"FL", "FLOAT", false},
    {"DP", "DOUBLE PRECISION", false}, {"DT", "DATE", false},          {"TM", "TIME", false},
    {"TS", "TIMESTAMP", false},      {"BO", "BOOLEAN", false},        {"CU", "CHAR(10) CHARACTER SET UTF8", true},
    {"VU", "VARCHAR(10) CHARACTER SET UTF8", true}, {"CW", "CHAR(20) CHARACTER SET WIN1251", true},
    {"VW", "VARCHAR(40) CHARACTER SET WIN1251", true}, {"VN", "VARCHAR(8) CHARACTER SET NONE", true},
    {"BT", "BLOB SUB_TYPE TEXT CHARACTER SET UTF8", true}, {"BB", "BLOB SUB_TYPE BINARY", true},
};
const char* const kAsReadRows[] = {
    // least
    "-9.223372036854775808, -9223372036854.775808, -922337203685477.5808, -214748.3648, -327.68, "
    "-9223372036854775808, -2147483648, -32768, -3.4028234e38, -1.7976931348623157e308, "
    "'0001-01-01', '00:00:00.0000', '0001-01-01 00:00:00.0000', FALSE, '', '', '', '', '', '', ''",
    // greatest
    "9.223372036854775807, 9223372036854.775807, 922337203685477.5807, 214748.3647, 327.67, "
    "9223372036854775807, 2147483647, 32767, 3.4028234e38, 1.7976931348623157e308, "
    "'9999-12-31', '23:59:59.9999', '9999-12-31 23:59:59.9999', TRUE, 'яяяяяяяяяя', '𝄞𝄞𝄞𝄞𝄞𝄞𝄞𝄞𝄞𝄞', "
    "'ЁЯяёЖжЩщЪъЁЯяёЖжЩщЪъ', 'ЁЯяёЖжЩщЪъЁЯяёЖжЩщЪъЁЯяёЖжЩщЪъЁЯяёЖжЩщЪъ', 'zzzzzzzz', 'ёжик 𝄞 €', "
    "x'00FF00FF'",
    // digits a double does not hold, tenths of a millisecond, trailing blanks
    "0.999999999999999999, 123456789012.345678, 92233720368.5477, 0.0001, 0.01, 9007199254740993, 1, 1, "
    "1.1754944e-38, 1e-300, '2024-02-29', '12:34:56.7891', "
    "'2024-02-29 12:34:56.7891', TRUE, ' a', 'ab  ', 'Ж  ', 'x' || '                    ' || 'y   ', 'a ', "
    "'text  ', x'00'",
    // the least steps below zero, texts of blanks only
    "-0.000000000000000001, -0.000001, -0.0001, -0.0001, -0.01, -1, -1, -1, -1.5, -1e-300, "
    "'1970-01-01', '00:00:00.0001', '1899-12-30 00:00:00.0001', FALSE, '   ', '          ', ' ', '    ', ' ', "
    "' ', x'20'",
    // nulls
    "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
    "NULL, NULL, NULL, NULL",
};

// Columns whose field holds less than the column (a NUMERIC(18,18) or (18,6) read as a float field, the tenth
// of a millisecond of a TIME or TIMESTAMP, the trailing blanks of a text a trimming field drops), and every
// other type at its ends: each row is edited in another column only, through the generated statements at
// the default options, and every column must come back bit for bit as it was stored. The server compares
// (IS DISTINCT FROM, and the length in bytes of texts and blobs), on the second connection.
class ColumnAsRead : public ColumnRoundTrip {
protected:
  // "ID, OTHER, NF, ...": the columns of the as-read tables; with a prefix, their parameters.
  static String AsReadNames(const String& prefix = String()) {
    String names = prefix + "ID, " + prefix + "OTHER";
    for (const AsReadColumn& c : kAsReadColumns) names += ", " + prefix + c.Name;
    return names;
  }
  // Creates ASREAD, the table the datasets edit, ASREAD_STORED for a copy of the values as they were stored
  // and ASREAD_COPY for what update objects copy.
  static void CreateAsReadTables() {
    if (TableExists("ASREAD")) return;
    String columns = "(ID INTEGER NOT NULL PRIMARY KEY, OTHER INTEGER";
    for (const AsReadColumn& c : kAsReadColumns) columns += String(", ") + c.Name + " " + c.Decl;
    columns += ")";
    if (!Writer->TR->InTransaction()) Writer->TR->StartTransaction();
    Writer->Exec("CREATE TABLE ASREAD " + columns);
    Writer->Exec("CREATE TABLE ASREAD_STORED " + columns);
    Writer->Exec("CREATE TABLE ASREAD_COPY " + columns);
    Writer->TR->Commit();
  }
  static bool TableExists(const String& name) {
    if (!Writer->TR->InTransaction()) Writer->TR->StartTransaction();
    FreeingPtr<TFIBQuery> q(New<TFIBQuery>(nullptr));
    q->SetDatabase(Writer->DB);
    q->SetTransaction(Writer->TR);
    q->SQL()->SetText("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '" + name + "'");
    q->ExecQuery();
    const bool exists = q->Fields(0)->GetAsInteger() > 0;
    q->CloseCursor();
    return exists;
  }
  // Runs a statement once per set of texts for its parameters, in the writer's transaction.
  static void ExecEach(const String& sql, const std::vector<std::vector<String>>& values) {
    if (!Writer->TR->InTransaction()) Writer->TR->StartTransaction();
    FreeingPtr<TFIBQuery> q(New<TFIBQuery>(nullptr));
    q->SetDatabase(Writer->DB);
    q->SetTransaction(Writer->TR);
    q->SQL()->SetText(sql);
    q->Prepare();
    for (const auto& row : values) {
      for (size_t i = 0; i < row.size(); ++i) q->Params()->GetVar(static_cast<int32_t>(i))->SetAsString(row[i]);
      q->ExecQuery();
    }
  }
  // The texts of the rows of a query on the second connection, in a transaction that began after the
  // writer's commit.
  static std::vector<std::vector<String>> ReadBack(const String& sql) {
    if (Reader->TR->InTransaction()) Reader->TR->Commit();
    Reader->TR->StartTransaction();
    FreeingPtr<TFIBQuery> q(New<TFIBQuery>(nullptr));
    q->SetDatabase(Reader->DB);
    q->SetTransaction(Reader->TR);
    q->SQL()->SetText(sql);
    q->ExecQuery();
    std::vector<std::vector<String>> rows;
    for (; !q->Eof(); q->FetchNext()) {
      rows.emplace_back();
      for (int32_t i = 0; i < q->GetFieldCount(); ++i) rows.back().push_back(q->Fields(i)->GetAsString());
    }
    q->CloseCursor();
    Reader->TR->Commit();
    return rows;
  }
  // Stores the rows in ASREAD and a copy in ASREAD_STORED; ASREAD_COPY is emptied.
  static void StoreAsReadRows() {
    if (!Writer->TR->InTransaction()) Writer->TR->StartTransaction();
    Writer->Exec("DELETE FROM ASREAD");
    Writer->Exec("DELETE FROM ASREAD_STORED");
    Writer->Exec("DELETE FROM ASREAD_COPY");
    for (size_t i = 0; i < std::size(kAsReadRows); ++i)
      Writer->Exec("INSERT INTO ASREAD (" + AsReadNames() + ") VALUES (" + std::to_string(i + 1) + ", 0, " +
                   kAsReadRows[i] + ")");
    Writer->Exec("INSERT INTO ASREAD_STORED SELECT * FROM ASREAD");
    Writer->TR->Commit();
  }
  // Edits OTHER of each row through the dataset.
  void Edit(bool cached);
  // Every column of every row of the table whose OTHER is its ID against the copy as stored, on the second
  // connection; rowCount such rows are expected.
  void Compare(const String& table, size_t rowCount);
};

TEST_F(ColumnAsRead, AColumnNotEditedGoesBackBitForBit) {
  CreateAsReadTables();
  // Each edit posted at once, and all of them kept and applied as cached updates.
  for (const bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "cached updates" : "posted at once");
    StoreAsReadRows();
    Edit(cached);
    Compare("ASREAD", std::size(kAsReadRows));
  }
}

void ColumnAsRead::Edit(bool cached) {
  Writer->TR->StartTransaction();
  {
    FreeingPtr<TpZAZDataSet> ds(Writer->DataSet("SELECT * FROM ASREAD ORDER BY ID", false));
    Generate(ds.get());
    ds->AutoUpdateOptions()->SetUpdateTableName("ASREAD");
    ds->SetCachedUpdates(cached);
    ds->Open();
    for (size_t i = 0; i < std::size(kAsReadRows); ++i) {
      ASSERT_TRUE(ds->Locate("ID", static_cast<int32_t>(i + 1), {})) << i + 1;
      ds->Edit();
      ds->FieldByName("OTHER")->SetAsInteger(static_cast<int32_t>(i + 1));
      try {
        ds->Post();
      } catch (const Exception& e) {
        ADD_FAILURE() << "row " << i + 1 << ": the post failed: " << e.Message();
        ds->Cancel();
      }
    }
    if (cached) {
      try {
        ds->ApplyUpdates();
        ds->CommitUpdates();
      } catch (const Exception& e) {
        ADD_FAILURE() << "applying the updates failed: " << e.Message();
      }
    }
    ds->Close();
    Writer->TR->Commit();
  }
}

void ColumnAsRead::Compare(const String& table, size_t rowCount) {
  if (Reader->TR->InTransaction()) Reader->TR->Commit();
  Reader->TR->StartTransaction();
  FreeingPtr<TFIBQuery> q(New<TFIBQuery>(nullptr));
  q->SetDatabase(Reader->DB);
  q->SetTransaction(Reader->TR);
  q->SQL()->SetText("SELECT COUNT(*) FROM " + table + " WHERE OTHER = ID");
  q->ExecQuery();
  EXPECT_EQ(q->Fields(0)->GetAsInteger(), static_cast<int32_t>(rowCount)) << "rows edited";
  // Only the rows whose post went through are compared: a refused one stored nothing.
  q->CloseCursor();
  for (const AsReadColumn& c : kAsReadColumns) {
    const String n = c.Name;
    const bool blob = n == "BT" || n == "BB";
    String differs = "a." + n + " IS DISTINCT FROM b." + n;
    if (c.Text) differs += " OR OCTET_LENGTH(a." + n + ") IS DISTINCT FROM OCTET_LENGTH(b." + n + ")";
    const String shown = blob ? "OCTET_LENGTH(a." + n + "), OCTET_LENGTH(b." + n + ")"
                              : "CAST(a." + n + " AS VARCHAR(200)), CAST(b." + n + " AS VARCHAR(200))";
    q->SQL()->SetText("SELECT a.ID, " + shown + " FROM " + table + " a JOIN ASREAD_STORED b ON a.ID = b.ID " +
                      "WHERE a.OTHER = a.ID AND (" + differs + ") ORDER BY a.ID");
    q->ExecQuery();
    while (!q->Eof()) {
      ADD_FAILURE() << table << "." << c.Name << " " << c.Decl << ", row " << q->Fields(0)->GetAsInteger() << ": now '"
                    << q->Fields(1)->GetAsString() << "', stored '" << q->Fields(2)->GetAsString() << "'";
      q->FetchNext();
    }
    q->CloseCursor();
  }
  Reader->TR->Commit();
}

// A key whose field holds less than its column: the generated update finds its row by the OLD_ value as it
// was read, or it would change nothing and report success. One table per key kind, one row edited in
// another column, read back on the second connection.
TEST_F(ColumnAsRead, AKeyTheFieldCannotHoldStillFindsItsRow) {
  const std::pair<const char*, const char*> keys[] = {
      {"NUMERIC(18,18)", "0.999999999999999999"}, {"NUMERIC(18,6)", "123456789012.345678"},
      {"BIGINT", "9007199254740993"},              {"TIME", "'23:59:59.9999'"},
      {"TIMESTAMP", "'2024-02-29 23:59:59.9999'"},
  };
  for (size_t i = 0; i < std::size(keys); ++i) {
    const String table = "KEYED" + std::to_string(i);
    SCOPED_TRACE(keys[i].first);
    if (!Writer->TR->InTransaction()) Writer->TR->StartTransaction();
    Writer->Exec("CREATE TABLE " + table + " (K " + keys[i].first + " NOT NULL PRIMARY KEY, OTHER INTEGER)");
    Writer->TR->Commit();
    Writer->TR->StartTransaction();
    Writer->Exec("INSERT INTO " + table + " VALUES (" + keys[i].second + ", 0)");
    Writer->TR->Commit();
    Writer->TR->StartTransaction();
    {
      FreeingPtr<TpZAZDataSet> ds(Writer->DataSet("SELECT * FROM " + table, false));
      TAutoUpdateOptions* a = ds->AutoUpdateOptions();
      a->SetUpdateTableName(table);
      a->SetKeyFields("K");
      a->SetAutoReWriteSqls(true);
      a->SetCanChangeSQLs(true);
      ds->Open();
      ds->Edit();
      ds->FieldByName("OTHER")->SetAsInteger(1);
      ds->Post();
      ds->Close();
      Writer->TR->Commit();
    }
    if (Reader->TR->InTransaction()) Reader->TR->Commit();
    Reader->TR->StartTransaction();
    FreeingPtr<TFIBQuery> q(New<TFIBQuery>(nullptr));
    q->SetDatabase(Reader->DB);
    q->SetTransaction(Reader->TR);
    q->SQL()->SetText("SELECT COUNT(*) FROM " + table + " WHERE OTHER = 1 AND K = " + keys[i].second);
    q->ExecQuery();
    EXPECT_EQ(q->Fields(0)->GetAsInteger(), 1) << "the row keyed " << keys[i].second << " was not updated";
    q->CloseCursor();
    Reader->TR->Commit();
  }
}

// Texts on their way to a column that holds fewer bytes than they take, empty texts in columns that take
// no null, and a field narrower than its column. What the second connection reads is the text the field
// held, byte for byte, or the text was refused when it was set and the column kept what it had.
class ColumnText : public ColumnRoundTrip {
protected:
  // Every row of a select on the second connection, in a transaction that began after the writer's commit;
  // a text as its bytes, null as Null.
  std::vector<std::vector<Variant>> ReadBack(const String& select) {
    if (Reader->TR->InTransaction()) Reader->TR->Commit();
    Reader->TR->StartTransaction();
    FreeingPtr<TFIBQuery> q(New<TFIBQuery>(nullptr));
    q->SetDatabase(Reader->DB);
    q->SetTransaction(Reader->TR);
    q->SQL()->SetText(select);
    q->ExecQuery();
    std::vector<std::vector<Variant>> rows;
    while (!q->Eof()) {
      std::vector<Variant> row;
      for (int32_t i = 0; i < q->GetFieldCount(); ++i)
        row.push_back(q->Fields(i)->GetIsNull() ? Variant::Null() : Variant(q->Fields(i)->GetAsString()));
      rows.push_back(row);
      q->FetchNext();
    }
    q->CloseCursor();
    Reader->TR->Commit();
    return rows;
  }
  void Create(const String& ddl) {
    if (!Writer->TR->InTransaction()) Writer->TR->StartTransaction();
    Writer->Exec(ddl);
    Writer->TR->Commit();
    Writer->TR->StartTransaction();
  }
};

// A date-time in the last half millisecond of a day, set on a TIME and a DATE by a field, a field's variant
// and a statement's parameter: the TIME keeps the day's last millisecond and the DATE its day, where the
// rounding to the millisecond had made them the next day's 00:00 and the next day. A TIMESTAMP is the
// whole value rounded, and so does become the next midnight.
TEST_F(ColumnText, ATimeJustBeforeMidnightStaysInItsDay) {
  Create("CREATE TABLE TMD (ID INTEGER NOT NULL PRIMARY KEY, T TIME, D DATE, TS TIMESTAMP)");
  const TDateTime late = EncodeDate(2026, 12, 18) + 1.0 - 0.1 / MSecsPerDay;  // 23:59:59.9999
  FreeingPtr<TpZAZDataSet> ds(Writer->DataSet("SELECT * FROM TMD ORDER BY ID", false));
  Generate(ds.get());
  ds->AutoUpdateOptions()->SetUpdateTableName("TMD");
  ds->Open();
  for (int32_t id = 1; id <= 2; ++id) {
    ds->Append();
    ds->FieldByName("ID")->SetAsInteger(id);
    for (const char* name : {"T", "D", "TS"}) {
      if (id == 1) ds->FieldByName(name)->SetAsDateTime(late);
      else ds->FieldByName(name)->SetAsVariant(Variant::FromDateTime(late));
    }
    ds->Post();
  }
  ds->Close();
  FreeingPtr<TFIBQuery> q(New<TFIBQuery>(nullptr));
  q->SetDatabase(Writer->DB);
  q->SetTransaction(Writer->TR);
  q->SQL()->SetText("INSERT INTO TMD VALUES (3, ?T, ?D, ?TS)");
  q->ParamByName("T")->SetAsTime(late);
  q->ParamByName("D")->SetAsDate(late);
  q->ParamByName("TS")->SetAsDateTime(late);
  q->ExecQuery();
  q->SQL()->SetText("INSERT INTO TMD VALUES (4, ?T, ?D, ?TS)");
  q->ParamByName("T")->SetAsVariant(Variant::FromDateTime(late));
  q->ParamByName("D")->SetAsVariant(Variant::FromDateTime(late));
  q->ParamByName("TS")->SetAsVariant(Variant::FromDateTime(late));
  q->ExecQuery();
  Writer->TR->Commit();
  const auto rows = ReadBack(
      "SELECT ID, CAST(T AS VARCHAR(20)), CAST(D AS VARCHAR(20)), CAST(TS AS VARCHAR(30)) FROM TMD ORDER BY ID");
  ASSERT_EQ(rows.size(), 4u);
  for (const auto& row : rows) {
    SCOPED_TRACE("row " + row[0].AsString());
    EXPECT_EQ(row[1].AsString(), "23:59:59.9990");
    EXPECT_EQ(row[2].AsString(), "2026-12-18");
    EXPECT_EQ(row[3].AsString(), "2026-12-19 00:00:00.0000");
  }
}

// What became of a text, as bytes: the padding a CHAR column adds (blanks for NONE, zero bytes for
// OCTETS) taken off after its length was checked.
String Unpadded(const Variant& v, bool fixed, int32_t length, String& failure) {
  if (VarIsNull(v)) return "<null>";
  String s = v.AsString();
  if (fixed) {
    if (static_cast<int32_t>(s.size()) != length) failure = "a CHAR of " + std::to_string(s.size()) + " bytes";
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  }
  return s;
}

// A VARCHAR(20) or CHAR(20) of NONE or OCTETS holds 20 bytes, and its field 20 characters: 19, 20 or 21
// characters of 1 to 4 bytes set through every way a field takes a text, on a new row and on a stored one.
// What fits in 20 bytes is stored whole; anything longer is refused at the set, naming the field and the
// column's 20 bytes, and the column keeps what it had (null on a new row); 21 characters are never cut to
// the field's 20 either. A statement's parameter set directly is refused by the server instead, storing
// nothing.
TEST_F(ColumnText, ANoneOrOctetsTextIsStoredWholeOrRefusedAtTheSet) {
  struct TextCol {
    const char* Name;
    const char* Decl;
    bool Fixed;
  };
  const TextCol cols[] = {{"VN", "VARCHAR(20) CHARACTER SET NONE", false},
                          {"CN", "CHAR(20) CHARACTER SET NONE", true},
                          {"VO", "VARCHAR(20) CHARACTER SET OCTETS", false},
                          {"CO", "CHAR(20) CHARACTER SET OCTETS", true}};
  const String widths[] = {"z", "я", "€", "𝄞"};  // 1, 2, 3 and 4 bytes
  enum class Path { AsString, AsVariant, AsWideString, Data };
  const Path paths[] = {Path::AsString, Path::AsVariant, Path::AsWideString, Path::Data};
  const char* pathNames[] = {"AsString", "AsVariant", "AsWideString", "SetData"};
  String ddl = "CREATE TABLE TXT (ID INTEGER NOT NULL PRIMARY KEY, OTHER INTEGER";
  for (const TextCol& c : cols) ddl += String(", ") + c.Name + " " + c.Decl;
  Create(ddl + ")");
  struct TextCase {
    int32_t Id;
    const TextCol* Col;
    String Text, Held, Before, Trace;
    bool Fits;
  };
  std::vector<TextCase> cases;
  int32_t id = 0;
  for (const bool insert : {true, false}) {
    if (!Writer->TR->InTransaction()) Writer->TR->StartTransaction();
    const int32_t first = id + 1;
    for (const String& w : widths)
      for (const size_t count : {size_t{19}, size_t{20}, size_t{21}})
        for (size_t p = 0; p < std::size(paths); ++p) {
          ++id;
          if (!insert)
            Writer->Exec("INSERT INTO TXT (ID, VN, CN, VO, CO) VALUES (" + std::to_string(id) +
                         ", 'keep', 'keep', 'keep', 'keep')");
          for (const TextCol& c : cols) {
            TextCase k{id, &c, Repeat(w, count), String(), insert ? String("<null>") : String("keep"), String(), false};
            k.Held = k.Text;
            k.Fits = k.Held.size() <= 20;
            k.Trace = String(c.Name) + ", " + std::to_string(count) + " × '" + w + "' by " + pathNames[p] +
                      (insert ? " on a new row" : " on a stored row");
            cases.push_back(k);
          }
        }
    Writer->TR->Commit();
    Writer->TR->StartTransaction();
    FreeingPtr<TpZAZDataSet> ds(Writer->DataSet("SELECT * FROM TXT WHERE ID BETWEEN " + std::to_string(first) +
                                                    " AND " + std::to_string(id) + " ORDER BY ID",
                                                false));
    Generate(ds.get());
    ds->AutoUpdateOptions()->SetUpdateTableName("TXT");
    ds->Open();
    for (int32_t row = first; row <= id; ++row) {
      if (insert) {
        ds->Append();
        ds->FieldByName("ID")->SetAsInteger(row);
      } else {
        ASSERT_TRUE(ds->Locate("ID", row, {}));
        ds->Edit();
      }
      for (TextCase& k : cases) {
        if (k.Id != row) continue;
        SCOPED_TRACE(k.Trace);
        TField* f = ds->FieldByName(k.Col->Name);
        EXPECT_EQ(f->Size(), 20);
        const Path path = paths[static_cast<size_t>((row - first) % 4)];
        String refusal;
        try {
          switch (path) {
            case Path::AsString: f->SetAsString(k.Text); break;
            case Path::AsVariant: f->SetAsVariant(Variant(k.Text)); break;
            case Path::AsWideString: f->SetAsWideString(Utf8ToUtf16(k.Text)); break;
            case Path::Data: f->SetData(k.Text.c_str()); break;
          }
        } catch (const EDatabaseError& e) {
          refusal = e.Message();
        }
        if (k.Fits) {
          EXPECT_EQ(refusal, "");
          EXPECT_EQ(f->AsString(), k.Held);
        } else {
          EXPECT_NE(refusal.find(String("'") + k.Col->Name + "'"), String::npos) << refusal;
          EXPECT_NE(refusal.find("20 bytes"), String::npos) << refusal;
          EXPECT_EQ(f->IsNull() ? String("<null>") : f->AsString(), k.Before);
        }
      }
      ds->Post();
    }
    ds->Close();
    Writer->TR->Commit();
  }
  const auto rows = ReadBack("SELECT ID, VN, CN, VO, CO FROM TXT ORDER BY ID");
  ASSERT_EQ(rows.size(), static_cast<size_t>(id));
  for (const TextCase& k : cases) {
    SCOPED_TRACE(k.Trace);
    const size_t column = static_cast<size_t>(k.Col - cols) + 1;
    String failure;
    const String stored = Unpadded(rows[static_cast<size_t>(k.Id - 1)][column], k.Col->Fixed, 20, failure);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(stored, k.Fits ? k.Held : k.Before);
  }

  // A statement's parameters, one column a row: the server takes the text whole or refuses the row.
  Writer->TR->StartTransaction();
  FreeingPtr<TFIBQuery> q(New<TFIBQuery>(nullptr));
  q->SetDatabase(Writer->DB);
  q->SetTransaction(Writer->TR);
  std::vector<std::pair<int32_t, String>> expected;  // id, the text stored, "" when refused
  const int32_t firstParam = id + 1;
  for (const TextCol& c : cols) {
    q->SQL()->SetText(String("INSERT INTO TXT (ID, ") + c.Name + ") VALUES (?ID, ?V)");
    for (const String& w : widths)
      for (const size_t count : {size_t{19}, size_t{20}, size_t{21}}) {
        const String text = Repeat(w, count);
        SCOPED_TRACE(String(c.Name) + ", parameter of " + std::to_string(count) + " × '" + w + "'");
        q->ParamByName("ID")->SetAsInteger(++id);
        q->ParamByName("V")->SetAsString(text);
        bool refused = false;
        try {
          q->ExecQuery();
        } catch (const EFIBError&) {
          refused = true;
        }
        EXPECT_EQ(refused, text.size() > 20);
        expected.push_back({id, refused ? String() : text});
      }
  }
  Writer->TR->Commit();
  const auto params = ReadBack("SELECT ID, VN, CN, VO, CO FROM TXT WHERE ID >= " + std::to_string(firstParam) +
                               " ORDER BY ID");
  size_t at = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    const TextCol& c = cols[i / 12];
    SCOPED_TRACE(String(c.Name) + ", parameter row " + std::to_string(expected[i].first));
    if (expected[i].second.empty()) {
      EXPECT_TRUE(at >= params.size() || params[at][0].AsInteger() != expected[i].first) << "a refused row was stored";
      continue;
    }
    ASSERT_LT(at, params.size());
    ASSERT_EQ(params[at][0].AsInteger(), expected[i].first);
    String failure;
    EXPECT_EQ(Unpadded(params[at][i / 12 + 1], c.Fixed, 20, failure), expected[i].second);
    EXPECT_EQ(failure, "");
    ++at;
  }
  EXPECT_EQ(at, params.size());
}

// An empty text set on a column that takes no null is stored empty, as typed: null there is refused by the
// server and the row was lost. A column that takes null still stores null for it (the datasets' default
// EmptyStrToNull), also where its default is the empty text. On a new row and on a stored one, through
// every way a field takes a text.
TEST_F(ColumnText, AnEmptyTextInAColumnThatTakesNoNullIsStoredEmpty) {
  Create("CREATE TABLE TXE (ID INTEGER NOT NULL PRIMARY KEY, V VARCHAR(10) NOT NULL, C CHAR(5) NOT NULL, "
         "D VARCHAR(10) DEFAULT '' NOT NULL, VN VARCHAR(10) CHARACTER SET NONE NOT NULL, N VARCHAR(10), "
         "ND VARCHAR(10) DEFAULT '')");
  struct EmptyCol {
    const char* Name;
    bool Null;  // what an empty text becomes
    int32_t Bytes;  // OCTET_LENGTH of the stored empty text (a CHAR's padding)
  };
  const EmptyCol cols[] = {{"V", false, 0}, {"C", false, 5}, {"D", false, 0}, {"VN", false, 0}, {"N", true, 0},
                           {"ND", true, 0}};
  const char* pathNames[] = {"AsString", "AsVariant", "AsWideString", "SetData"};
  int32_t id = 0;
  for (const bool insert : {true, false}) {
    if (!Writer->TR->InTransaction()) Writer->TR->StartTransaction();
    const int32_t first = id + 1;
    for (int32_t p = 0; p < 4; ++p) {
      ++id;
      if (!insert) Writer->Exec("INSERT INTO TXE VALUES (" + std::to_string(id) + ", 'x', 'x', 'x', 'x', 'x', 'x')");
    }
    Writer->TR->Commit();
    Writer->TR->StartTransaction();
    FreeingPtr<TpZAZDataSet> ds(Writer->DataSet("SELECT * FROM TXE WHERE ID BETWEEN " + std::to_string(first) +
                                                    " AND " + std::to_string(id) + " ORDER BY ID",
                                                false));
    Generate(ds.get());
    ds->AutoUpdateOptions()->SetUpdateTableName("TXE");
    ds->Open();
    for (int32_t row = first; row <= id; ++row) {
      const int32_t p = row - first;
      SCOPED_TRACE(String(pathNames[p]) + (insert ? " on a new row" : " on a stored row"));
      if (insert) {
        ds->Append();
        ds->FieldByName("ID")->SetAsInteger(row);
      } else {
        ASSERT_TRUE(ds->Locate("ID", row, {}));
        ds->Edit();
      }
      for (const EmptyCol& c : cols) {
        TField* f = ds->FieldByName(c.Name);
        switch (p) {
          case 0: f->SetAsString(""); break;
          case 1: f->SetAsVariant(Variant(String())); break;
          case 2: f->SetAsWideString(WideString()); break;
          default: f->SetData(""); break;
        }
        EXPECT_EQ(f->IsNull(), c.Null) << c.Name;
      }
      try {
        ds->Post();
      } catch (const Exception& e) {
        ADD_FAILURE() << "the post failed: " << e.Message();
        ds->Cancel();
      }
    }
    ds->Close();
    Writer->TR->Commit();
  }
  String select = "SELECT ID";
  for (const EmptyCol& c : cols) select += String(", OCTET_LENGTH(") + c.Name + ")";
  const auto rows = ReadBack(select + " FROM TXE ORDER BY ID");
  ASSERT_EQ(rows.size(), static_cast<size_t>(id));
  for (const auto& row : rows)
    for (size_t i = 0; i < std::size(cols); ++i) {
      SCOPED_TRACE(String("row ") + row[0].AsString() + ", " + cols[i].Name);
      if (cols[i].Null) EXPECT_TRUE(VarIsNull(row[i + 1]));
      else EXPECT_EQ(VarIsNull(row[i + 1]) ? -1 : row[i + 1].AsInteger(), cols[i].Bytes);
    }

  // A column that takes no null but gives a default of its own keeps the rule: the empty text is null, and
  // the server refuses the post, storing nothing.
  Create("CREATE TABLE TXD (ID INTEGER NOT NULL PRIMARY KEY, X VARCHAR(10) DEFAULT 'x' NOT NULL)");
  Writer->Exec("INSERT INTO TXD VALUES (1, 'y')");
  Writer->TR->Commit();
  Writer->TR->StartTransaction();
  {
    FreeingPtr<TpZAZDataSet> ds(Writer->DataSet("SELECT * FROM TXD", false));
    Generate(ds.get());
    ds->AutoUpdateOptions()->SetUpdateTableName("TXD");
    ds->Open();
    ds->Edit();
    ds->FieldByName("X")->SetAsString("");
    EXPECT_TRUE(ds->FieldByName("X")->IsNull());
    EXPECT_THROW(ds->Post(), EFIBError);
    ds->Cancel();
    ds->Close();
    Writer->TR->Commit();
  }
  const auto kept = ReadBack("SELECT X FROM TXD");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0][0].AsString(), "y");
}

// A field narrower than its column, as one kept in a form made before the column grew: the dataset gives
// it the column's length when it opens, so it shows and posts the whole text. A field narrowed after the
// dataset was prepared is refused when read (client error 74, naming the dataset and the field) rather than
// showing the text cut, and a post that reads it is refused, storing nothing.
TEST_F(ColumnText, AFieldNarrowerThanItsColumnShowsTheWholeTextOrIsRefused) {
  const String alphabet = "abcdefghijklmnopqrstuvwxyz", cyrillic = "абвгдеёжзийклмнопрстуфхцч";
  Create("CREATE TABLE TXN (ID INTEGER NOT NULL PRIMARY KEY, OTHER INTEGER, V VARCHAR(26), "
         "W VARCHAR(26) CHARACTER SET NONE)");
  Writer->Exec("INSERT INTO TXN VALUES (1, 0, '" + alphabet + "', 'abcdefghijklmnopqrstuvwxyz')");
  Writer->Exec("INSERT INTO TXN VALUES (2, 0, '" + cyrillic + "', 'z')");
  Writer->TR->Commit();
  Writer->TR->StartTransaction();
  FreeingPtr<TpZAZDataSet> ds(Writer->DataSet("SELECT * FROM TXN ORDER BY ID", false));
  Generate(ds.get());
  ds->AutoUpdateOptions()->SetUpdateTableName("TXN");
  TField* fields[4] = {};
  const char* names[] = {"ID", "OTHER", "V", "W"};
  for (int i = 0; i < 4; ++i) {
    fields[i] = i < 2 ? static_cast<TField*>(New<TFIBIntegerField>(ds.get())) : New<TFIBStringField>(ds.get());
    fields[i]->SetFieldName(names[i]);
    if (i >= 2) fields[i]->SetSize(10);  // the columns' length when the form was made
    fields[i]->SetDataSet(ds.get());
  }
  TField* v = fields[2];
  TField* w = fields[3];
  ds->Open();
  EXPECT_EQ(v->Size(), 26);
  EXPECT_EQ(w->Size(), 26);
  EXPECT_EQ(v->AsString(), alphabet);
  EXPECT_EQ(w->AsString(), alphabet);
  ds->Edit();
  fields[1]->SetAsInteger(1);
  // Past the column: refused, the field keeps what it had.
  EXPECT_THROW(v->SetAsString(alphabet + "!"), EDatabaseError);
  EXPECT_EQ(v->AsString(), alphabet);
  ds->Post();
  ds->Next();
  EXPECT_EQ(v->AsString(), cyrillic);
  ds->Edit();
  fields[1]->SetAsInteger(1);
  ds->Post();
  ds->Close();
  Writer->TR->Commit();
  auto rows = ReadBack("SELECT ID, OTHER, V, W FROM TXN ORDER BY ID");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][1].AsInteger(), 1);
  EXPECT_EQ(rows[0][2].AsString(), alphabet);
  EXPECT_EQ(rows[0][3].AsString(), alphabet);
  EXPECT_EQ(rows[1][1].AsInteger(), 1);
  EXPECT_EQ(rows[1][2].AsString(), cyrillic);

  // Narrowed while the dataset stays prepared: every read of a value through it is refused.
  Writer->TR->StartTransaction();
  v->SetSize(10);
  ds->Open();
  try {
    (void)v->AsString();
    ADD_FAILURE() << "a field of 10 characters read a column of 26";
  } catch (const EFIBClientError& e) {
    EXPECT_EQ(e.SQLCode(), 74);
    EXPECT_NE(e.Message().find("Field Size too small. Field qColumns.V"), String::npos) << e.Message();
  }
  EXPECT_EQ(w->AsString(), alphabet);
  // An edit of another column: the post writes the column nobody edited as it was read, never through the
  // narrow field, so it keeps its 26 letters.
  ds->Edit();
  fields[1]->SetAsInteger(2);
  ds->Post();
  ds->Close();
  Writer->TR->Commit();
  rows = ReadBack("SELECT ID, OTHER, V FROM TXN ORDER BY ID");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][1].AsInteger(), 2);
  EXPECT_EQ(rows[0][2].AsString(), alphabet);
  EXPECT_EQ(rows[1][2].AsString(), cyrillic);
}

// Update objects, the dataset's extra statements, write a record as the dataset's own statements do: a
// column nobody edited goes as it was read, an edited one as its field holds it. Every row of the as-read
// table goes through an update object that writes the row and one that copies it into another table (an
// audit copy), for an edit of another column and for a delete, posted at once and as cached updates; both
// tables must hold every column bit for bit as it was stored.
TEST_F(ColumnAsRead, UpdateObjectsWriteWhatNobodyEditedBitForBit) {
  CreateAsReadTables();
  String sets = "OTHER = :OTHER", oldValues = ":OLD_ID, :OLD_ID";
  for (const AsReadColumn& c : kAsReadColumns) {
    sets += String(", ") + c.Name + " = :" + c.Name;
    oldValues += String(", :OLD_") + c.Name;
  }
  const size_t rowCount = std::size(kAsReadRows);
  for (const bool cached : {false, true}) {
    for (const TUpdateKind kind : {ukModify, ukDelete}) {
      SCOPED_TRACE(String(kind == ukModify ? "an edit of another column" : "a delete") +
                   (cached ? ", cached updates" : ", posted at once"));
      StoreAsReadRows();
      Writer->TR->StartTransaction();
      {
        // The dataset has no statements of its own: the update objects do all its writing.
        FreeingPtr<TpZAZDataSet> ds(Writer->DataSet("SELECT * FROM ASREAD ORDER BY ID", false));
        ds->SetCachedUpdates(cached);
        FreeingPtr<TpZAZUpdateObject> write(New<TpZAZUpdateObject>(nullptr));
        FreeingPtr<TpZAZUpdateObject> copy(New<TpZAZUpdateObject>(nullptr));
        if (kind == ukModify) {
          write->SQL()->SetText("UPDATE ASREAD SET " + sets + " WHERE ID = :OLD_ID");
          copy->SQL()->SetText("INSERT INTO ASREAD_COPY (" + AsReadNames() + ") VALUES (" + AsReadNames(":") + ")");
        } else {
          copy->SQL()->SetText("INSERT INTO ASREAD_COPY (" + AsReadNames() + ") VALUES (" + oldValues + ")");
          write->SQL()->SetText("DELETE FROM ASREAD WHERE ID = :OLD_ID");
        }
        for (TpZAZUpdateObject* o : {copy.get(), write.get()}) {
          o->SetKindUpdate(kind);
          o->SetDataSet(ds.get());
        }
        ds->Open();
        for (size_t i = 0; i < rowCount; ++i) {
          ASSERT_TRUE(ds->Locate("ID", static_cast<int32_t>(i + 1), {})) << i + 1;
          try {
            if (kind == ukModify) {
              ds->Edit();
              ds->FieldByName("OTHER")->SetAsInteger(static_cast<int32_t>(i + 1));
              ds->Post();
            } else {
              ds->Delete();
            }
          } catch (const Exception& e) {
            ADD_FAILURE() << "row " << i + 1 << ": " << e.Message();
            if (ds->State() != dsBrowse) ds->Cancel();
          }
        }
        if (cached) {
          try {
            ds->ApplyUpdates();
            ds->CommitUpdates();
          } catch (const Exception& e) {
            ADD_FAILURE() << "applying the updates failed: " << e.Message();
          }
        }
        ds->Close();
      }
      Writer->TR->Commit();
      if (kind == ukModify) Compare("ASREAD", rowCount);
      else EXPECT_EQ(ReadBack("SELECT COUNT(*) FROM ASREAD")[0][0], "0") << "rows left after the deletes";
      Compare("ASREAD_COPY", rowCount);
    }
  }
}

// The record lock writes a column of the row back to itself: the first field of the locked table, here a
// number or a time its field holds less of. It writes the column as read, whether the edit that follows
// is posted at once or kept as a cached update; a row whose column its field cannot hold at all (a
// NUMERIC(18,18) at its least value) is still locked and edited.
TEST_F(ColumnAsRead, TheRecordLockWritesItsColumnBackAsRead) {
  const String columns = "(ID INTEGER NOT NULL PRIMARY KEY, OTHER INTEGER, NF NUMERIC(18,18), NU NUMERIC(18,6), "
                         "TS TIMESTAMP, TM TIME)";
  const char* const rows[] = {
      "1, 0, 0.999999999999999999, 123456789012.345678, '2024-02-29 12:34:56.7891', '12:34:56.7891'",
      "2, 0, -9.223372036854775808, -9223372036854.775808, '0001-01-01 00:00:00.0001', '00:00:00.0001'",
      "3, 0, 9.223372036854775807, 9223372036854.775807, '9999-12-31 23:59:59.9999', '23:59:59.9999'",
  };
  if (!Writer->TR->InTransaction()) Writer->TR->StartTransaction();
  Writer->Exec("CREATE TABLE LCK " + columns);
  Writer->Exec("CREATE TABLE LCK_STORED " + columns);
  Writer->TR->Commit();
  for (const char* first : {"NF", "NU", "TS", "TM"}) {
    for (const bool cached : {false, true}) {
      SCOPED_TRACE(String(first) + (cached ? ", cached updates" : ", posted at once"));
      Writer->TR->StartTransaction();
      Writer->Exec("DELETE FROM LCK");
      Writer->Exec("DELETE FROM LCK_STORED");
      for (const char* row : rows) Writer->Exec(String("INSERT INTO LCK VALUES (") + row + ")");
      Writer->Exec("INSERT INTO LCK_STORED SELECT * FROM LCK");
      Writer->TR->Commit();
      Writer->TR->StartTransaction();
      {
        FreeingPtr<TpZAZDataSet> ds(
            Writer->DataSet("SELECT " + String(first) + ", ID, OTHER FROM LCK ORDER BY ID", false));
        ds->UpdateSQL()->SetText("UPDATE LCK SET OTHER = :OTHER WHERE ID = :OLD_ID");
        TpZAZDsOptions o = ds->Options();
        o.Include(poProtectedEdit);
        ds->SetOptions(o);
        ds->SetCachedUpdates(cached);
        ds->Open();
        for (int32_t id = 1; id <= static_cast<int32_t>(std::size(rows)); ++id) {
          ASSERT_TRUE(ds->Locate("ID", id, {})) << id;
          try {
            ds->Edit();
            ds->FieldByName("OTHER")->SetAsInteger(id);
            ds->Post();
          } catch (const Exception& e) {
            ADD_FAILURE() << "row " << id << ": " << e.Message();
            if (ds->State() != dsBrowse) ds->Cancel();
          }
        }
        if (cached) {
          try {
            ds->ApplyUpdates();
            ds->CommitUpdates();
          } catch (const Exception& e) {
            ADD_FAILURE() << "applying the updates failed: " << e.Message();
          }
        }
        ds->Close();
      }
      Writer->TR->Commit();
      const auto changed = ReadBack(
          "SELECT a.ID, CAST(a.NF AS VARCHAR(40)), CAST(a.NU AS VARCHAR(40)), CAST(a.TS AS VARCHAR(40)), "
          "CAST(a.TM AS VARCHAR(40)) FROM LCK a JOIN LCK_STORED b ON a.ID = b.ID WHERE a.NF IS DISTINCT FROM b.NF "
          "OR a.NU IS DISTINCT FROM b.NU OR a.TS IS DISTINCT FROM b.TS OR a.TM IS DISTINCT FROM b.TM ORDER BY a.ID");
      for (const auto& r : changed)
        ADD_FAILURE() << "row " << r[0] << " now holds " << r[1] << ", " << r[2] << ", " << r[3] << ", " << r[4];
      EXPECT_EQ(ReadBack("SELECT COUNT(*) FROM LCK WHERE OTHER = ID")[0][0], std::to_string(std::size(rows)))
          << "rows edited";
    }
  }
}

// A double given to a NUMERIC of 16 or 18 places is stored as its shortest decimal (the one that reads back
// as the same double) rounded to the places, not with the tail of its binary value (0.1 is
// 0.1000000000000000055511151231257827 in binary): through a float field and a BCD field posted by the
// generated insert and then edited in another column (the record writes back what it holds), through an
// insert update object (posted at once and as a cached update) and through a statement's parameter. Read
// back as the server writes the decimals, on the second connection.
TEST_F(ColumnAsRead, ADoubleGoesToSixteenAndEighteenPlacesAsItsShortestDecimal) {
  const struct {
    double Value;
    const char* Places16;
    const char* Places18;
  } values[] = {
      {0.1, "0.1000000000000000", "0.100000000000000000"},
      {0.3, "0.3000000000000000", "0.300000000000000000"},
      {1.0 / 3, "0.3333333333333333", "0.333333333333333300"},
      {-1.0 / 3, "-0.3333333333333333", "-0.333333333333333300"},
      {0.1 + 0.2, "0.3000000000000000", "0.300000000000000040"},
  };
  enum class Path { FloatField, BcdField, UpdateObject, CachedUpdateObject, Parameter };
  const std::pair<Path, const char*> paths[] = {
      {Path::FloatField, "a float field"},       {Path::BcdField, "a BCD field"},
      {Path::UpdateObject, "an update object"}, {Path::CachedUpdateObject, "an update object, cached updates"},
      {Path::Parameter, "a parameter"},
  };
  if (!Writer->TR->InTransaction()) Writer->TR->StartTransaction();
  Writer->Exec("CREATE TABLE DBL (ID INTEGER NOT NULL PRIMARY KEY, OTHER INTEGER, N16 NUMERIC(18,16), "
               "N18 NUMERIC(18,18))");
  Writer->TR->Commit();
  std::map<int32_t, std::pair<String, size_t>> expected;  // row: what wrote it, which value
  int32_t id = 0;
  for (const auto& [path, pathName] : paths) {
    Writer->TR->StartTransaction();
    if (path == Path::Parameter) {
      FreeingPtr<TFIBQuery> q(New<TFIBQuery>(nullptr));
      q->SetDatabase(Writer->DB);
      q->SetTransaction(Writer->TR);
      q->SQL()->SetText("INSERT INTO DBL (ID, N16, N18) VALUES (:ID, :N16, :N18)");
      q->Prepare();
      for (size_t v = 0; v < std::size(values); ++v) {
        expected[++id] = {pathName, v};
        q->ParamByName("ID")->SetAsInteger(id);
        q->ParamByName("N16")->SetAsDouble(values[v].Value);
        q->ParamByName("N18")->SetAsDouble(values[v].Value);
        q->ExecQuery();
      }
    } else {
      const bool cached = path == Path::CachedUpdateObject;
      FreeingPtr<TpZAZDataSet> ds(Writer->DataSet("SELECT * FROM DBL ORDER BY ID", path == Path::BcdField));
      FreeingPtr<TpZAZUpdateObject> insert(New<TpZAZUpdateObject>(nullptr));
      if (path == Path::FloatField || path == Path::BcdField) {
        Generate(ds.get());
        ds->AutoUpdateOptions()->SetUpdateTableName("DBL");
        // The record keeps what its fields stored, not what the server made of it.
        TpZAZDsOptions o = ds->Options();
        o.Exclude(poRefreshAfterPost);
        ds->SetOptions(o);
      } else {
        insert->SQL()->SetText("INSERT INTO DBL (ID, N16, N18) VALUES (:ID, :N16, :N18)");
        insert->SetKindUpdate(ukInsert);
        insert->SetDataSet(ds.get());
      }
      ds->SetCachedUpdates(cached);
      ds->Open();
      for (size_t v = 0; v < std::size(values); ++v) {
        expected[++id] = {pathName, v};
        try {
          ds->Append();
          ds->FieldByName("ID")->SetAsInteger(id);
          ds->FieldByName("N16")->SetAsFloat(values[v].Value);
          ds->FieldByName("N18")->SetAsFloat(values[v].Value);
          ds->Post();
        } catch (const Exception& e) {
          ADD_FAILURE() << pathName << ", " << values[v].Value << ": " << e.Message();
          if (ds->State() != dsBrowse) ds->Cancel();
        }
      }
      if (cached) {
        ds->ApplyUpdates();
        ds->CommitUpdates();
      }
      if (path == Path::FloatField || path == Path::BcdField) {
        for (ds->First(); !ds->Eof(); ds->Next()) {
          if (expected[ds->FieldByName("ID")->AsInteger()].first != pathName) continue;
          ds->Edit();
          ds->FieldByName("OTHER")->SetAsInteger(1);
          ds->Post();
        }
      }
      ds->Close();
    }
    Writer->TR->Commit();
  }
  const auto rows = ReadBack("SELECT ID, CAST(N16 AS VARCHAR(40)), CAST(N18 AS VARCHAR(40)) FROM DBL ORDER BY ID");
  EXPECT_EQ(rows.size(), expected.size());
  for (const auto& r : rows) {
    const auto it = expected.find(std::stoi(r[0]));
    ASSERT_NE(it, expected.end()) << r[0];
    const auto& v = values[it->second.second];
    char shown[40];
    std::snprintf(shown, sizeof shown, "%.17g", v.Value);
    EXPECT_EQ(r[1], v.Places16) << it->second.first << ", " << shown << " into NUMERIC(18,16)";
    EXPECT_EQ(r[2], v.Places18) << it->second.first << ", " << shown << " into NUMERIC(18,18)";
  }
}

// The limited cache pages by its sort key: the key of the row at the window's edge goes to the statements
// that read on, and a bookmark's key to the statement that finds its row again. Keys that the key field
// cannot tell apart (TIMESTAMPs and TIMEs a tenth of a millisecond apart, NUMERIC(18,18) a last digit apart,
// read as a float field) still page over every row once, forward and backward, and a bookmark still finds
// its own row, at two window sizes.
TEST_F(ColumnAsRead, TheLimitedCachePagesOverKeysItsFieldsCannotTellApart) {
  constexpr int32_t kRows = 301;
  auto fourDigits = [](int32_t k) {
    char b[8];
    std::snprintf(b, sizeof b, "%04d", k);
    return String(b);
  };
  const struct {
    const char* Table;
    const char* Decl;
    std::function<String(int32_t)> Key;
  } kinds[] = {
      {"PG_TS", "TIMESTAMP", [&](int32_t k) { return "2024-02-29 12:00:00." + fourDigits(k); }},
      {"PG_TM", "TIME", [&](int32_t k) { return "12:00:00." + fourDigits(k); }},
      {"PG_NF", "NUMERIC(18,18)", [&](int32_t k) { return "0.999999999999999" + fourDigits(k).substr(1); }},
  };
  for (const auto& kind : kinds) {
    if (!Writer->TR->InTransaction()) Writer->TR->StartTransaction();
    Writer->Exec(String("CREATE TABLE ") + kind.Table + " (K " + kind.Decl + " NOT NULL PRIMARY KEY, ID INTEGER)");
    Writer->TR->Commit();
    std::vector<std::vector<String>> values;
    for (int32_t k = 0; k < kRows; ++k) values.push_back({kind.Key(k), std::to_string(k)});
    ExecEach(String("INSERT INTO ") + kind.Table + " (K, ID) VALUES (:K, :ID)", values);
    Writer->TR->Commit();
    for (const int32_t chunks : {100, 150}) {
      SCOPED_TRACE(String(kind.Decl) + ", " + std::to_string(chunks) + " rows a window");
      Writer->TR->StartTransaction();
      FreeingPtr<TpZAZDataSet> ds(Writer->DataSet(String("SELECT K, ID FROM ") + kind.Table + " ORDER BY K", false));
      ds->SetBufferChunks(chunks);
      ds->CacheModelOptions()->SetCacheModelKind(cmkLimitedBufferSize);
      ds->Open();
      std::vector<int32_t> forward, backward, all;
      for (int32_t k = 0; k < kRows; ++k) all.push_back(k);
      for (ds->First(); !ds->Eof() && forward.size() <= kRows; ds->Next())
        forward.push_back(ds->FieldByName("ID")->AsInteger());
      EXPECT_EQ(forward, all) << "First then Next";
      for (ds->Last(); !ds->Bof() && backward.size() <= kRows; ds->Prior())
        backward.insert(backward.begin(), ds->FieldByName("ID")->AsInteger());
      EXPECT_EQ(backward, all) << "Last then Prior";
      // A bookmark taken near the start, looked for after the window moved to the end.
      ds->First();
      ds->MoveBy(5);
      ASSERT_EQ(ds->FieldByName("ID")->AsInteger(), 5);
      const TBookmark mark = ds->GetBookmark();
      ds->Last();
      ds->GotoBookmark(mark);
      EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 5) << "the bookmark's row";
      ds->Close();
      Writer->TR->Commit();
    }
  }
  // The select's own parameter goes to the statements that page as the select holds it: a NUMERIC(18,18)
  // given as a BCD, which a double would bring to another key.
  Writer->TR->StartTransaction();
  FreeingPtr<TpZAZDataSet> ds(Writer->DataSet("SELECT K, ID FROM PG_NF WHERE K > :FROM ORDER BY K", false));
  ds->SetBufferChunks(100);
  ds->CacheModelOptions()->SetCacheModelKind(cmkLimitedBufferSize);
  ds->QSelect()->ParamByName("FROM")->SetAsBcd(StrToBcd("0.999999999999999150", TFormatSettings::English()));
  ds->Open();
  std::vector<int32_t> forward, backward, after;
  for (int32_t k = 151; k < kRows; ++k) after.push_back(k);
  for (ds->First(); !ds->Eof() && forward.size() <= kRows; ds->Next())
    forward.push_back(ds->FieldByName("ID")->AsInteger());
  EXPECT_EQ(forward, after) << "a parameter, First then Next";
  for (ds->Last(); !ds->Bof() && backward.size() <= kRows; ds->Prior())
    backward.insert(backward.begin(), ds->FieldByName("ID")->AsInteger());
  EXPECT_EQ(backward, after) << "a parameter, Last then Prior";
  ds->Close();
  Writer->TR->Commit();
}

std::vector<RunParam> AllRuns() {
  std::vector<RunParam> runs;
  for (bool bcd : {false, true})
    for (Statements s : {Statements::Generated, Statements::HandWritten})
      for (Mode m : {Mode::Insert, Mode::UpdateThis, Mode::UpdateOther}) runs.push_back({s, m, bcd});
  return runs;
}

INSTANTIATE_TEST_SUITE_P(Runs, ColumnRoundTrip, ::testing::ValuesIn(AllRuns()),
                         [](const ::testing::TestParamInfo<RunParam>& info) { return RunName(info.param); });

}  // namespace column_round_trip

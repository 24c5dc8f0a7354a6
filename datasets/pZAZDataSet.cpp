/*
 * Prepares a Firebird/InterBase dataset beyond its base class: it derives the delete, update,
 * insert and refresh statements from the select, fills new records, sets field properties from
 * cached metadata and asks the server for a record count. Prepare comes first, because the
 * generated statements are built from the prepared select's columns and the key list in
 * FAutoUpdateOptions. Blob columns can be split off into FBlobUpdate, which runs as a separate
 * update. Default expressions are imported by SetFieldProperties in the form that
 * ApplyDefaultValues later takes apart, so the two must change together. Dataset events go to the
 * container, when there is one, before the base class handles them.
 */
#include "datasets/pZAZDataSet.h"
#include "datasets/pZAZDataSetRepository.h"

#include <ibase.h>

#include "dbaccess/FIBConditions.h"
#include "dbaccess/FIBErrors.h"
#include "dbaccess/FIBMiscellaneous.h"
#include "dbaccess/FIBXSQLDA.h"
#include "dbaccess/SqlTxtRtns.h"
#include "dbaccess/StrUtil.h"
#include "dbaccess/ZAZQuery.h"
#include "dbaccess/pZAZDataInfo.h"
#include "dbaccess/pFIBProps.h"
#include "dbaccess/pZAZDatabase.h"
#include "rtl/DateTime.h"
#include "rtl/FormatSettings.h"
#include "rtl/ClassRegistry.h"
#include "rtl/StringLists.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"

namespace {

const char* const CRLF = "\r\n";

// Decimals appended to a numeric format: "0." takes n zeros, "#.0"-like formats repeat their last character.
String WithDecimals(const String& format, int32_t decimals) {
  // An integer column or an empty format keeps the format as it is.
  if (format.empty() || decimals <= 0) return format;
  // With two decimals, "0." becomes "0.00".
  if (format.back() == '.') return format + String(static_cast<size_t>(decimals), '0');
  // Only a single character after the point is repeated: "#.0" with three decimals gives "#.000",
  // while "0.00" fails this test and is returned unchanged.
  if (format.size() >= 2 && format[format.size() - 2] == '.')
    return format.substr(0, format.size() - 1) + String(static_cast<size_t>(decimals), format.back());
  return format;
}

bool IsOneOf(const String& word, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (SameText(word, w)) return true;
  return false;
}

// SetFieldProperties leaves these words as they are, so ApplyDefaultValues can evaluate them for
// each new record instead of once at import.
bool IsDateTimeKeyword(const String& word) {
  return IsOneOf(word, {"NOW", "TODAY", "TOMORROW", "YESTERDAY", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP",
                        "NULL"});
}

// A date or time literal as the server keeps it ("2026-01-02", "2026-01-02 10:20:30", "10:20"), or false.
bool ParseServerDateTime(const String& text, TDateTime& value) {
  // n receives the number of characters read through %n, which sscanf does not count in its
  // result. It starts at zero because a scan that stops early never writes it.
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, n = 0;
  TDateTime date = 0, time = 0;
  const char* p = text.c_str();
  // For a bare time such as "10:20" the year takes 10 and the scan stops at the colon, so the
  // result is 1, p stays at the start and the time scan below reads the same text again.
  if (std::sscanf(p, "%4d-%2d-%2d%n", &y, &mo, &d, &n) == 3) {
    // A well-formed but impossible date, such as month 13, ends the parse here instead of being
    // tried as a time.
    if (!TryEncodeDate(static_cast<uint16_t>(y), static_cast<uint16_t>(mo), static_cast<uint16_t>(d), date)) return false;
    p += n;
    while (*p == ' ') ++p;
    if (!*p) {
      value = date;
      return true;
    }
  }
  n = 0;
  // n is stored after the minutes and again after the seconds, so it marks the end of whatever was
  // read: 5 for "10:20", 8 for "10:20:30".
  const int parts = std::sscanf(p, "%2d:%2d%n:%2d%n", &h, &mi, &n, &sec, &n);
  // Hours and minutes are the least accepted. Nothing may follow the part read except a fraction:
  // "10:20:30.1234" passes with its fraction dropped, whereas "10:20x" is refused.
  if (parts < 2 || (p[n] != 0 && p[n] != '.')) return false;
  if (!TryEncodeTime(static_cast<uint16_t>(h), static_cast<uint16_t>(mi), static_cast<uint16_t>(parts == 3 ? sec : 0), 0,
                     time))
    return false;
  value = date + time;
  return true;
}

}  // namespace

TpZAZDataSet::TpZAZDataSet(TComponent* AOwner) : TFIBDataSet(AOwner) {}

TpZAZDataSet::~TpZAZDataSet() {
  FreeAndNil(FDefaultFormats);
  FreeAndNil(FReceiveEvents);
  FreeAndNil(FPSParams);
}

// FDefaultFormats and FReceiveEvents are used elsewhere without a null check, so they must exist
// before fields are formatted, events filtered or properties streamed in.
void TpZAZDataSet::AfterConstruction() {
  TFIBDataSet::AfterConstruction();
  FDefaultFormats = New<TFormatFields>(this);
  FReceiveEvents = New<TStringList>();
  FCountQuery = CreateOwnedStatement("CountQuery");
}

// The ID can change only while the dataset is closed. A nonzero ID also switches psApplyRepositary
// on, without which Prepare would ignore it; setting zero leaves that option as it was.
void TpZAZDataSet::SetDataSet_ID(int32_t value) {
  if (Active()) RaiseClientError(28, {" change DataSetID ", FullComponentName(this)});
  FDataSet_ID = value;
  if (value != 0) SetPrepareOptions(PrepareOptions() + psApplyRepositary);
}

void TpZAZDataSet::Prepare() {
  // Comparing with FAppliedDataSet_ID keeps repeated prepares from loading the same repository
  // entry again. Without a live connection nothing is marked as applied, so a later Prepare still
  // loads it.
  if (PrepareOptions().Contains(psApplyRepositary) && FDataSet_ID != 0 && FDataSet_ID != FAppliedDataSet_ID &&
      Database() && Database()->Connected()) {
    // Whether the conditions were applied has to be noted before LoadDataSetInfo, since loading
    // can reset that state.
    TConditions* conditions = QSelect()->Conditions();
    const bool applied = conditions && conditions->Applied();
    LoadDataSetInfo(this);
    FAppliedDataSet_ID = FDataSet_ID;
    // A new select text or new conditions leave them unapplied; the dataset had them applied.
    if (applied) conditions->Apply();
  }
  // The base prepare comes before generation because UpdateColumns and GenerateStatements read the
  // column descriptions of QSelect.
  TFIBDataSet::Prepare();
  const String select = SelectSQL()->Text();
  // FGeneratedFor holds the select text the statements were last built from, so preparing the same
  // select again skips the work. It is set after generation: if that throws, the next Prepare
  // tries again.
  if (FAutoUpdateOptions->AutoReWriteSqls() && FGeneratedFor != select) {
    GenerateStatements();
    FGeneratedFor = select;
  }
}

// Picks the select columns that belong to the update table and pass the filter. Each entry pairs
// the table's own column name with the name the select gives it: for "T.ID as CODE" the SQL text
// needs ID, while parameters and key fields go by CODE.
std::vector<TpZAZDataSet::TUpdateColumn> TpZAZDataSet::UpdateColumns(TColumnFilter filter) {
  std::vector<TUpdateColumn> columns;
  const String table = UnquoteIdentifier(FAutoUpdateOptions->GetModifyTable());
  const String alias = UnquoteIdentifier(FAutoUpdateOptions->GetUpdateTableAlias());
  if (table.empty()) return columns;
  // Computed columns cannot be written; the metadata cache knows them.
  TpZAZTableInfo* info = Database() ? ListTableInfo()->GetTableInfo(Database(), table, false) : nullptr;
  for (int32_t i = 0; i < QSelect()->GetFieldCount(); ++i) {
    TFIBXSQLVAR* v = QSelect()->Fields(i);
    // Expression columns have no relation name and drop out here, as do columns of joined tables.
    if (v->GetRelationName() != table) continue;
    // cfBlob keeps only blobs and the other filter only non-blobs: a column is skipped when being
    // a blob and wanting blobs disagree.
    if (filter != cfAll && (v->GetSQLType() == SQL_BLOB) != (filter == cfBlob)) continue;
    if (info) {
      TpZAZFieldInfo* f = info->FindFieldInfo(v->GetSQLName());
      // When metadata is available, a column it does not know is skipped too, not just a computed
      // one.
      if (!f || (f->IsComputed && !PrepareOptions().Contains(psCanEditComputedFields))) continue;
    }
    // A table that appears twice in the select belongs to the update only under the update alias.
    const String columnAlias = UnquoteIdentifier(QSelect()->FieldRelationAlias(i));
    // The test rejects a column only when both aliases are known and differ; a column qualified by
    // the plain table name is still accepted.
    if (!columnAlias.empty() && !alias.empty() && columnAlias != alias && columnAlias != table) continue;
    columns.push_back({v->GetSQLName(), v->Name()});
  }
  return columns;
}

// Builds the where clause that finds the old row, matching key fields to select columns without
// regard to case. With alias T and key list "CODE;LINE", where CODE is column ID, the result is
// "T.LINE=?OLD_LINE and T.ID=?OLD_CODE", the list being walked from its end. A key field without a
// matching column adds nothing, and an empty result tells GenerateSQLText that no key was usable.
String TpZAZDataSet::KeyCondition() {
  const int32_t dialect = ConnectionSQLDialect();
  const String alias = FAutoUpdateOptions->GetUpdateTableAlias();
  const std::vector<TUpdateColumn> columns = UpdateColumns();
  TStrings* keys = FAutoUpdateOptions->KeyFieldList();
  String condition;
  for (int32_t k = keys->Count() - 1; k >= 0; --k) {
    const String key = Trim(keys->Strings(k));
    for (const TUpdateColumn& c : columns) {
      if (!SameText(c.FieldName, key)) continue;
      if (!condition.empty()) condition += " and ";
      condition += alias + "." + FormatIdentifier(dialect, c.Column, false) + "=?" +
                   FormatIdentifier(dialect, "OLD_" + c.FieldName, false);
      // One select column per key field is enough, even if the same name occurs twice.
      break;
    }
  }
  return condition;
}

String TpZAZDataSet::ModifyStatementText(TpZAZStatementKind kind, const std::vector<TUpdateColumn>& columns,
                                         const String& where) {
  // "No Action" is a marker, not SQL. DeleteOnServer, SetFieldProperties and PrepareBlobUpdate
  // compare against this exact text, so it must stay the same in all of them.
  if (columns.empty()) return "No Action";
  const String table = FAutoUpdateOptions->GetModifyTable();
  const int32_t dialect = ConnectionSQLDialect();
  // The target column goes by its table name, the parameter by its select name with a NEW_ prefix:
  // column NAME selected as TITLE yields "NAME=?NEW_TITLE".
  auto column = [&](size_t i) { return FormatIdentifier(dialect, columns[i].Column, false); };
  // g++ 12 takes the string copy inlined here for one of 2^63 bytes or more (-O2 and above): a false report.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
  auto newParam = [&](size_t i) { return "?" + FormatIdentifier(dialect, "NEW_" + columns[i].FieldName, false); };
#pragma GCC diagnostic pop
  if (kind == skUpdate) {
    String text = "Update " + table + " " + FAutoUpdateOptions->GetUpdateTableAlias() + " Set";
    for (size_t i = 0; i < columns.size(); ++i)
      text += String(i ? "," : "") + CRLF + "     " + column(i) + "=" + newParam(i);
    return text + CRLF + "where " + where;
  }
  // Both lists walk the same vector in the same order, which keeps each value under its column.
  // The where argument is not used for an insert.
  String text = "Insert into " + table + "(";
  for (size_t i = 0; i < columns.size(); ++i) text += String(i ? "," : "") + CRLF + "     " + column(i);
  text += String(CRLF) + ")" + CRLF + "values (";
  for (size_t i = 0; i < columns.size(); ++i) text += String(i ? "," : "") + CRLF + "     " + newParam(i);
  return text + CRLF + ")";
}

String TpZAZDataSet::GenerateSQLText(TpZAZStatementKind kind) { return GenerateSQLText(kind, cfAll); }

String TpZAZDataSet::GenerateSQLText(TpZAZStatementKind kind, TColumnFilter filter) {
  const String table = FAutoUpdateOptions->GetModifyTable();
  // Without an update table there is nothing to generate, and the empty text makes
  // GenerateStatements blank the statement.
  if (table.empty()) return String();
  const int32_t dialect = ConnectionSQLDialect();
  const String alias = FAutoUpdateOptions->GetUpdateTableAlias();
  const std::vector<TUpdateColumn> columns = UpdateColumns(filter);
  String where;
  // An insert has no old row to find. The other kinds must have a key condition, since a delete or
  // update with an empty one would not be limited to a single record.
  if (kind != skInsert) {
    where = KeyCondition();
    if (where.empty()) {
      // Indexed by kind, so the order of these names must follow the values of TpZAZStatementKind.
      static const char* const names[] = {"UpdateSQL", "InsertSQL", "DeleteSQL", "RefreshSQL"};
      throw EFIBError(0, Format("%s: unable to generate %s because fields for \"%s\" do not exist in dataset.",
                                {FullComponentName(this), names[kind], FAutoUpdateOptions->UpdateTableName()}));
    }
  }
  switch (kind) {
    case skUpdate:
    case skInsert:
      return ModifyStatementText(kind, columns, where);
    case skDelete:
      return "Delete from " + table + " " + alias + CRLF + "where " + where;
    case skRefresh: {
      const String select = SelectSQL()->Text();
      // A plain select keeps its own joins and conditions and only gains the key condition, so the
      // refreshed row has the same columns as the fetched one.
      if (!IsUnionSQL(select)) return AddToWhereClause(select, where);
      // The key condition added to a UNION would restrict its first branch only, and a refresh could
      // read another branch's row. The whole select becomes a derived table whose output columns carry
      // the keys; servers before version 2 have no derived tables, so there is no refresh statement.
      if (Database()->GetServerMajorVersion() < 2)
        throw EFIBError(0, Format("%s: unable to generate RefreshSQL for a UNION select on this server.",
                                  {FullComponentName(this)}));
      // KeyCondition cannot be reused here: its text is qualified with the table alias and uses
      // table column names, neither of which is visible outside the derived table. The keys are
      // therefore rebuilt from the output names alone, as in "CODE=?OLD_CODE".
      String keys;
      TStrings* keyList = FAutoUpdateOptions->KeyFieldList();
      for (int32_t k = 0; k < keyList->Count(); ++k) {
        const String key = Trim(keyList->Strings(k));
        if (key.empty()) continue;
        if (!keys.empty()) keys += " and ";
        keys += FormatIdentifier(dialect, key, false) + "=?" + FormatIdentifier(dialect, "OLD_" + key, false);
      }
      return "Select * from (" + String(CRLF) + TrimRight(select) + CRLF + ")" + CRLF + "where " + keys;
    }
  }
  return String();
}

// Settles the key list first, then writes the four statements and last the blob update, which
// needs the same keys. A key list already set is respected, and one found here is stored in
// FAutoUpdateOptions, so later calls use it as given.
void TpZAZDataSet::GenerateStatements() {
  if (Trim(FAutoUpdateOptions->KeyFields()).empty() && Database()) {
    // The table's primary key, by the names of the select columns that carry it.
    const String table = UnquoteIdentifier(FAutoUpdateOptions->GetModifyTable());
    const String pk = ListTableInfo()->GetTableInfo(Database(), table, false)->GetPrimaryKeyFields(Database());
    String keys;
    size_t from = 0;
    // Walks a list parted by semicolons. For "ID;LINE" the first pass takes ID and moves past the
    // semicolon, the second finds no further one, takes the rest and leaves the loop.
    while (!pk.empty() && from <= pk.size()) {
      const size_t semi = pk.find(';', from);
      const String column = pk.substr(from, semi == String::npos ? String::npos : semi - from);
      for (int32_t i = 0; i < QSelect()->GetFieldCount(); ++i)
        if (QSelect()->Fields(i)->GetRelationName() == table && QSelect()->Fields(i)->GetSQLName() == column) {
          // The select's name for the column is stored, not the table's, because key fields are
          // matched against select names later. With ID selected as CODE, the list becomes
          // "CODE;LINE".
          keys += (keys.empty() ? "" : ";") + QSelect()->Fields(i)->Name();
          break;
        }
      if (semi == String::npos) break;
      from = semi + 1;
    }
    if (!keys.empty()) FAutoUpdateOptions->SetKeyFields(keys);
  }
  if (Trim(FAutoUpdateOptions->KeyFields()).empty()) {
    // Without a key list every non-blob column of the update table serves as the key.
    String keys;
    // Blobs are left out because the server cannot compare them as a key with a plain equality
    // test.
    for (int32_t i = 0; i < QSelect()->GetFieldCount(); ++i) {
      TFIBXSQLVAR* v = QSelect()->Fields(i);
      if (v->GetRelationName() != UnquoteIdentifier(FAutoUpdateOptions->GetModifyTable()) || v->GetSQLType() == SQL_BLOB)
        continue;
      keys += (keys.empty() ? "" : ";") + v->Name();
    }
    FAutoUpdateOptions->SetKeyFields(keys);
  }
  // When the options forbid changing statements, only blank ones are filled in, so SQL written by
  // hand survives.
  const bool canChange = FAutoUpdateOptions->CanChangeSQLs();
  // With separate blob updates the dataset's own update and insert leave the blob columns to the blob
  // update object.
  const TColumnFilter modifyColumns = FAutoUpdateOptions->SeparateBlobUpdate() ? cfNonBlob : cfAll;
  // Delete is generated first. If no key condition can be built, GenerateSQLText throws, and the
  // statements after the failing one keep their earlier text.
  const std::pair<TpZAZStatementKind, TStrings*> targets[] = {
      {skDelete, DeleteSQL()}, {skUpdate, UpdateSQL()}, {skInsert, InsertSQL()}, {skRefresh, RefreshSQL()}};
  for (const auto& [kind, lines] : targets) {
    if (!canChange && !StringsAreBlank(lines)) continue;
    // The column filter matters only for update and insert; delete and refresh depend on the key
    // alone.
    lines->SetText(GenerateSQLText(kind, kind == skUpdate || kind == skInsert ? modifyColumns : cfAll));
  }
  PrepareBlobUpdate();
}

// Sets up the separate update that writes only the blob columns. The object is created once, owned
// by the dataset, and reused; when there are no blobs or the option is off it is made inactive
// rather than freed, so an old statement cannot run.
void TpZAZDataSet::PrepareBlobUpdate() {
  const std::vector<TUpdateColumn> blobs =
      FAutoUpdateOptions->SeparateBlobUpdate() ? UpdateColumns(cfBlob) : std::vector<TUpdateColumn>();
  if (blobs.empty()) {
    if (FBlobUpdate) FBlobUpdate->SetActive(false);
    return;
  }
  if (!FBlobUpdate) {
    FBlobUpdate = New<TpZAZUpdateObject>(this);
    // It has to run after the main statement, since an inserted row must exist before an update
    // can fill its blobs.
    FBlobUpdate->SetExecuteOrder(oeAfterDefault);
  }
  FBlobUpdate->SetKindUpdate(ukModify);
  FBlobUpdate->SetDatabase(Database());
  FBlobUpdate->SetTransaction(UpdateTransaction());
  const String text = ModifyStatementText(skUpdate, blobs, KeyCondition());
  FBlobUpdate->SQL()->SetText(text);
  FBlobUpdate->SetActive(text != "No Action");
}

// The statement is an Update even after an insert: the main insert left the blob columns out, so
// this fills them in the row that now exists. The kind is switched to match the post, while the
// SQL stays the one from PrepareBlobUpdate.
void TpZAZDataSet::RunBlobUpdate(bool inserting) {
  if (!FBlobUpdate || !FBlobUpdate->Runnable()) return;
  // It writes the blobs of the record just posted, whichever kind the post was.
  FBlobUpdate->SetKindUpdate(inserting ? ukInsert : ukModify);
  // The dataset may have been given another database or transaction since the statements were
  // generated, and the blobs must go through the same ones as the record.
  if (FBlobUpdate->Database() != Database()) FBlobUpdate->SetDatabase(Database());
  if (FBlobUpdate->Transaction() != UpdateTransaction()) FBlobUpdate->SetTransaction(UpdateTransaction());
  ExecModify(FBlobUpdate);
}

// Gives a new record its key from the generator. A value already present is kept, so calling this
// again, or after the program set the key itself, uses up no generator number.
void TpZAZDataSet::AssignGeneratorValue() {
  if (FAutoUpdateOptions->WhenGetGenID() == wgNever) return;
  if (!Database()) RaiseClientError(21, {FullComponentName(this)});
  // The whole key list is looked up as one field name, so a composite list such as "A;B" gets no
  // generated value.
  TField* key = FindField(Trim(FAutoUpdateOptions->KeyFields()));
  if (!key || !key->IsNull()) return;
  // Only numeric key fields can take the generator's 64-bit number; a text or date key is left
  // empty.
  switch (key->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
    case ftFloat:
    case ftBCD:
    case ftFMTBcd:
      break;
    default:
      return;
  }
  const int64_t value = Database()->GetGeneratorValue(FAutoUpdateOptions->GeneratorName(),
                                                      FAutoUpdateOptions->GeneratorStep(), Transaction());
  key->SetValue(Variant(value));
}

// The order matters: the key and the defaults are in place by the time the container hears of the
// new record, so it can read or replace them.
void TpZAZDataSet::InitNewRecordValues() {
  if (FAutoUpdateOptions->WhenGetGenID() == wgOnNewRecord) AssignGeneratorValue();
  ApplyDefaultValues();
  ReportEvent(deOnNewRecord);
}

void TpZAZDataSet::ApplyDefaultValues() {
  // Server time: the connection measured how far the local clock runs ahead of the server's.
  auto* zazDatabase = dynamic_cast<TpZAZDatabase*>(Database());
  // Subtracted from the local clock further down: with a local time of 12:05 and a clock five
  // minutes ahead, the field gets 12:00. Without a TpZAZDatabase the local time is used as it is.
  const TDateTime offset = zazDatabase ? zazDatabase->TimeDifference() : 0;
  // A key fed by a generator is skipped below, so a column default cannot take the place of its
  // generated number.
  TField* generatedKey =
      FAutoUpdateOptions->UsesGenerator() ? FindField(Trim(FAutoUpdateOptions->KeyFields())) : nullptr;
  TStrings* links = FAutoUpdateOptions->ParamsToFieldsLinks();
  for (int32_t i = 0; i < FieldCount(); ++i) {
    TField* f = Fields()->Fields(i);
    if (f == generatedKey || f->FieldKind() != fkData) continue;
    // A link names the select parameter the field was compared with. A new row takes that
    // parameter's value, so it fits the filter the dataset was opened with, and the default
    // expression is not looked at. If the parameter no longer exists, the default applies after
    // all.
    const int32_t link = links->IndexOfName(f->FieldName());
    if (link >= 0) {
      int32_t param;
      if (QSelect()->ParamExist(links->ValueFromIndex(link), param)) {
        f->SetValue(QSelect()->ParamValue(param));
        continue;
      }
    }
    // Trimming happens before the quotes come off, so spaces inside them are kept: "' A '" gives "
    // A ". An empty pair of quotes counts as no default.
    String expression = Trim(f->DefaultExpression());
    const bool quoted = expression.size() >= 2 && expression.front() == '\'' && expression.back() == '\'';
    if (quoted || (expression.size() >= 2 && expression.front() == '"' && expression.back() == '"'))
      expression = expression.substr(1, expression.size() - 2);
    if (expression.empty()) continue;
    // The container is asked first and the event handler only if the container did not set the
    // value; either can stop the built-in handling through applied.
    bool applied = false;
    if (Container()) Container()->ApplyDefaultValue(this, f, applied);
    if (!applied && OnApplyDefaultValue.Assigned()) OnApplyDefaultValue(this, f, applied);
    if (applied) continue;
    if (auto* dt = dynamic_cast<TDateTimeField*>(f)) {
      // TDateTime counts days with the time as a fraction, so the integer casts below cut off the
      // time: 45000.75 becomes 45000 for TODAY and 45001 for TOMORROW.
      const TDateTime now = Now() - offset;
      if (IsOneOf(expression, {"NOW", "CURRENT_TIME", "CURRENT_TIMESTAMP"})) dt->SetAsDateTime(now);
      else if (IsOneOf(expression, {"TODAY", "CURRENT_DATE"})) dt->SetAsDateTime(static_cast<int64_t>(now));
      else if (SameText(expression, "TOMORROW")) dt->SetAsDateTime(static_cast<int64_t>(now) + 1);
      else if (SameText(expression, "YESTERDAY")) dt->SetAsDateTime(static_cast<int64_t>(now) - 1);
      else if (!SameText(expression, "NULL")) dt->SetAsString(expression);
      continue;
    }
    // The name and role come from the parameters of the connection, without a query to the server.
    // With no database the field stays empty.
    if (IsOneOf(expression, {"USER", "CURRENT_USER"})) {
      if (Database()) f->SetAsString(Database()->DBParamByDPB(isc_dpb_user_name));
    } else if (IsOneOf(expression, {"ROLE", "CURRENT_ROLE"})) {
      if (Database()) f->SetAsString(Database()->DBParamByDPB(isc_dpb_sql_role_name));
    } else if (!SameText(expression, "NULL")) {
      f->SetAsString(expression);
    }
  }
}

// Default formats fill only empty ones, so formats set on a field beforehand stay.
// SetFieldProperties comes last on both paths, which lets repository formats override the defaults
// given here.
void TpZAZDataSet::ApplyFieldSettings() {
  if (!Options().Contains(poAutoFormatFields)) {
    SetFieldProperties();
    return;
  }
  for (int32_t i = 0; i < FieldCount(); ++i) {
    TField* f = Fields()->Fields(i);
    if (auto* dt = dynamic_cast<TDateTimeField*>(f)) {
      if (!dt->DisplayFormat().empty()) continue;
      switch (f->DataType()) {
        case ftDate: dt->SetDisplayFormat(FDefaultFormats->DisplayFormatDate()); break;
        case ftTime: dt->SetDisplayFormat(FDefaultFormats->DisplayFormatTime()); break;
        default: dt->SetDisplayFormat(FDefaultFormats->DateTimeDisplayFormat()); break;
      }
    } else if (auto* n = dynamic_cast<TNumericField*>(f)) {
      // FieldNo counts from one and the descriptions from zero. Fields without a column in the
      // result fall outside the range and are skipped.
      const int32_t column = f->FieldNo() - 1;
      if (f->FieldKind() != fkData || column < 0 || column >= FieldDescrs().Count()) continue;
      // The scale is a negative power of ten: a NUMERIC(10,2) column has scale -2, hence two
      // decimals. BCD fields carry the number in Size instead.
      int32_t decimals = -FieldDescrs().Items(column)->Scale;
      if (f->DataType() == ftBCD) decimals = f->Size();
      if (decimals <= 0 || f->DataType() == ftLargeint) continue;
      if (n->DisplayFormat().empty())
        n->SetDisplayFormat(WithDecimals(FDefaultFormats->NumericDisplayFormat(), decimals));
      if (n->EditFormat().empty()) n->SetEditFormat(WithDecimals(FDefaultFormats->NumericEditFormat(), decimals));
    }
  }
  SetFieldProperties();
}

// Objects set to run before the default delete go first, then the dataset's own delete, then those
// set to run after it. An exception in any step stops the ones that follow.
void TpZAZDataSet::DeleteOnServer() {
  // A "No Action" delete has nothing to remove on the server; hiding the row would fake a deletion.
  if (!StringsAreBlank(DeleteSQL()) && DeleteSQL()->Strings(0) == "No Action")
    RaiseClientError(47, {FullComponentName(this)});
  RunUpdateObjects(ukDelete, oeBeforeDefault);
  TFIBDataSet::DeleteOnServer();
  // Counted only once the delete has succeeded, so GetRecordCount can take the row off the total
  // the server reported earlier.
  ++FDeletedSinceCount;
  RunUpdateObjects(ukDelete, oeAfterDefault);
}

RTL_PUBLISHED(TpZAZDataSet) {
  using T = TpZAZDataSet;
  // The formats object belongs to the dataset, so setting the property copies the values into it
  // instead of replacing the pointer.
  prop("DefaultFormats", &T::DefaultFormats, [](T& d, TFormatFields* v) { d.DefaultFormats()->Assign(v); });
  prop("ReceiveEvents", &T::ReceiveEvents, &T::SetReceiveEvents);
  prop("DataSet_ID", &T::DataSet_ID, &T::SetDataSet_ID);
  prop("Description", &T::Description, &T::SetDescription);
  // Derived from the library version, so it is not stored with the form.
  prop("About", &T::About).Stored(false);
  event("OnUserEvent", &T::OnUserEvent, &T::OnUserEvent);
  event("OnApplyDefaultValue", &T::OnApplyDefaultValue, &T::OnApplyDefaultValue);
  event("OnAskRecordCount", &T::OnAskRecordCount, &T::OnAskRecordCount);
  event("OnLockError", &T::OnLockError, &T::OnLockError);
}

String TpZAZDataSet::About() const {
  return IntToStr(LibraryVersionMajor) + "." + IntToStr(LibraryVersionMinor) + ".0 Release";
}

namespace {
// Form resources find the dataset by its class name.
const bool kpZAZDataSetRegistered = [] {
  // Runs while the program's static objects are initialized; the bool exists only to give the call
  // a place there.
  RegisterClasses({TpZAZDataSet::StaticClass()});
  return true;
}();
}  // namespace

// --- fields from the metadata cache --------------------------------------------------------------------------

void TpZAZDataSet::SetFieldProperties() {
  const TpPrepareOptions po = PrepareOptions();
  const bool setReadOnly = po.Contains(pfSetReadOnlyFields);
  const bool setRequired = po.Contains(pfSetRequiredFields);
  const bool importDefaults = po.Contains(pfImportDefaultValues);
  if (!Database() || !Database()->Connected()) return;
  // The field repository's settings reach the cache only through a saved cache file: entries that
  // carry them are marked WithAdditionalInfo.
  const bool applyRepository =
      po.Contains(psApplyRepositary) && Database()->UseRepositories().Contains(urFieldsInfo);
  // Returns before the loop when no option asks for anything, which spares a metadata lookup per
  // field.
  if (!setReadOnly && !setRequired && !importDefaults && !applyRepository) return;
  const String updateTable = UnquoteIdentifier(FAutoUpdateOptions->GetModifyTable());
  const String updateAlias = UnquoteIdentifier(FAutoUpdateOptions->GetUpdateTableAlias());
  String statementTable;
  // Statements written by hand may target another table than the options name, so the writable
  // table is read from the update statement, or from the insert when the update is blank.
  if (setReadOnly && !FAutoUpdateOptions->AutoReWriteSqls()) {
    TFIBQuery* modify = !StringsAreBlank(UpdateSQL()) ? QUpdate() : QInsert();
    if (!StringsAreBlank(modify->SQL()) && modify->SQL()->Strings(0) != "No Action")
      statementTable = UnquoteIdentifier(modify->GetMainTable());
  }
  for (int32_t i = 0; i < FieldCount(); ++i) {
    TField* f = Fields()->Fields(i);
    const int32_t column = f->FieldNo() - 1;
    if (f->FieldKind() != fkData || column < 0 || column >= QSelect()->GetFieldCount()) continue;
    TFIBXSQLVAR* var = QSelect()->Fields(column);
    const String table = var->GetRelationName();
    // A field already marked read-only is passed over, so this step never makes one writable
    // again.
    if (setReadOnly && !f->ReadOnly()) {
      if (FAutoUpdateOptions->AutoReWriteSqls()) {
        if (!updateTable.empty()) {
          bool readOnly = !SameText(table, updateTable);
          const String alias = UnquoteIdentifier(QSelect()->FieldRelationAlias(column));
          // In a self-join both copies have the same table name, and only the columns under the
          // update alias stay editable.
          if (FAutoUpdateOptions->HasAlias() && !alias.empty() && alias != updateAlias) readOnly = true;
          f->SetReadOnly(readOnly);
        }
      } else if (!statementTable.empty() && !SameText(table, statementTable)) {
        f->SetReadOnly(true);
      }
    }
    // Expression columns have no table and therefore no metadata; the read-only step above has
    // already dealt with them.
    if (table.empty()) continue;
    TpZAZFieldInfo* info = ListTableInfo()->GetFieldInfo(Database(), table, applyRepository, var->GetSQLName());
    if (!info) continue;
    if (applyRepository && info->WithAdditionalInfo) {
      // A zero width or an empty text means the repository holds no setting, and the field keeps
      // its own. Visibility has no such empty state and is always taken over.
      if (info->DisplayWidth > 0) f->SetDisplayWidth(info->DisplayWidth);
      if (!info->DisplayLabel.empty()) f->SetDisplayLabel(info->DisplayLabel);
      f->SetVisible(info->Visible);
      if (auto* n = dynamic_cast<TNumericField*>(f)) {
        if (!info->DisplayFormat.empty()) n->SetDisplayFormat(info->DisplayFormat);
        if (!info->EditFormat.empty()) n->SetEditFormat(info->EditFormat);
      } else if (auto* dt = dynamic_cast<TDateTimeField*>(f)) {
        if (!info->DisplayFormat.empty()) dt->SetDisplayFormat(info->DisplayFormat);
      }
    }
    // With psCanEditComputedFields the computed columns are written like any other.
    if (setReadOnly && info->IsComputed && !po.Contains(psCanEditComputedFields)) f->SetReadOnly(true);
    // Required means the user must supply the value: the column rejects null and the server
    // neither computes it nor has a default for it.
    if (setRequired)
      f->SetRequired(!var->GetIsNullable() && info->DefaultValue.empty() && !info->IsComputed);
    // A default expression already set on the field takes precedence over the server's.
    if (importDefaults && !info->DefaultValue.empty() && f->DefaultExpression().empty()) {
      String expression = info->DefaultValue;
      TDateTime when;
      if (dynamic_cast<TStringField*>(f) || dynamic_cast<TWideStringField*>(f)) {
        // ApplyDefaultValues trims the expression and then strips one pair of quotes, so quoting
        // here preserves leading and trailing spaces.
        expression = "'" + expression + "'";
      } else if (dynamic_cast<TNumericField*>(f)) {
        // The server writes "1.5", but the text is later assigned as a string under the local
        // settings, where it may have to read "1,5".
        for (char& c : expression)
          if (c == '.') c = FormatSettings().DecimalSeparator;
      } else if (dynamic_cast<TDateTimeField*>(f) && !IsDateTimeKeyword(expression) &&
                 ParseServerDateTime(expression, when)) {
        // The literal is rewritten in the local format because ApplyDefaultValues assigns it with
        // SetAsString. Text that ParseServerDateTime cannot read is passed on unchanged.
        switch (f->DataType()) {
          case ftDate: expression = DateToStr(when); break;
          case ftTime: expression = TimeToStr(when); break;
          default: expression = DateTimeToStr(when); break;
        }
      }
      f->SetDefaultExpression(expression);
    }
  }
}

// --- server record count --------------------------------------------------------------------------------------

int32_t TpZAZDataSet::AskServerRecordCount() {
  // The count runs in the select's own transaction, so it sees the same data as the fetch. With no
  // active transaction the answer is 0, and GetRecordCount then goes by the rows fetched.
  TFIBTransaction* tr = QSelect()->Transaction();
  if (!tr || !tr->InTransaction()) return 0;
  String text;
  // A handler can supply its own count statement; leaving the text blank selects the generated
  // one.
  if (OnAskRecordCount.Assigned()) OnAskRecordCount(this, text);
  if (Trim(text).empty()) {
    const String select = SelectSQL()->Text();
    if (Database()->GetServerMajorVersion() > 1) {
      // A derived table counts every select alike (UNION, GROUP BY, DISTINCT); its column list names
      // the columns an expression or a join leaves without a name of their own.
      if (!QSelect()->Prepared()) QSelect()->Prepare();
      String columns;
      for (int32_t i = 0; i < QSelect()->GetFieldCount(); ++i) columns += (i ? ", C" : "C") + IntToStr(i + 1);
      text = "Select Count(*) from (" + String(CRLF) + select + CRLF + ") COUNTED (" + columns + ")";
    } else {
      text = MakeRecordCountSQL(select);
    }
    // Before version 2 a UNION, a grouped or DISTINCT select and a cut one (FIRST, SKIP, ROWS) have no
    // right count without a derived table.
    if (text.empty())
      throw EFIBError(0, FullComponentName(this) + " unable to get number of records\r\n" +
                             "a UNION, grouped, DISTINCT or FIRST/SKIP/ROWS select cannot be counted on this server");
  }
  // Setting the text only when it differs lets an already prepared count statement be used again.
  if (FCountQuery->SQL()->Text() != text) FCountQuery->SQL()->SetText(text);
  FCountQuery->SetDatabase(QSelect()->Database());
  FCountQuery->SetTransaction(tr);
  try {
    if (!FCountQuery->Prepared()) FCountQuery->Prepare();
    // Parameters are matched by name, not position, because the count statement may have fewer or
    // in another order. ParamValueToParam is tried first, and the value goes through a Variant
    // only when that returns false.
    for (int32_t i = 0; i < FCountQuery->ParamCount(); ++i) {
      int32_t param;
      if (QSelect()->ParamExist(FCountQuery->ParamName(i), param) &&
          !QSelect()->ParamValueToParam(param, FCountQuery->ParamEntry(i)))
        FCountQuery->SetParamValue(i, QSelect()->ParamValue(param));
    }
    FCountQuery->ExecQuery();
    TFIBXSQLDA* row = FCountQuery->FetchNext();
    const int32_t count = row ? row->GetVar(0)->GetAsInteger() : 0;
    FCountQuery->CloseCursor();
    return count;
  } catch (const Exception& e) {
    // The cursor is closed on failure as well, so the next count does not start with it still
    // open.
    if (FCountQuery->Open()) FCountQuery->CloseCursor();
    throw EFIBError(0, FullComponentName(this) + " unable to get number of records\r\n" + e.Message());
  }
}

// Both numbers start over together: deletions made before the new count are already missing from
// it and must not be subtracted again.
void TpZAZDataSet::DoAskRecordCount() {
  FDeletedSinceCount = 0;
  FServerRecordCount = PrepareOptions().Contains(psAskRecordCount) ? AskServerRecordCount() : 0;
}

int32_t TpZAZDataSet::GetRecordCount() const {
  // The larger number wins: with 30 rows fetched, 100 counted by the server and 2 deleted since,
  // the result is 98. Once the rows held locally outnumber the adjusted count, for instance after
  // inserts, they decide.
  const int32_t count = std::max(TFIBDataSet::GetRecordCount(), FServerRecordCount - FDeletedSinceCount);
  // A unidirectional dataset keeps one ring of BufferChunks rows, and that is all it can count or show,
  // whatever the server counted.
  return UniDirectional() ? std::min(count, BufferChunks()) : count;
}

// --- container, errors and user events --------------------------------------------------------------------------

void TpZAZDataSet::ReportEvent(TKindDataSetEvent event) {
  if (Container()) Container()->DataSetEvent(this, event);
}

// The container is told before the base class, which then handles the error with the same action
// variable.
void TpZAZDataSet::DoOnPostError(EDatabaseError& error, TDataAction& action) {
  if (Container()) Container()->DataSetError(this, deOnPostError, &error, action);
  TFIBDataSet::DoOnPostError(error, action);
}

void TpZAZDataSet::DoOnDeleteError(EDatabaseError& error, TDataAction& action) {
  if (Container()) Container()->DataSetError(this, deOnDeleteError, &error, action);
  TFIBDataSet::DoOnDeleteError(error, action);
}

void TpZAZDataSet::SetReceiveEvents(TStrings* value) { FReceiveEvents->Assign(value); }

// An empty list accepts every event. Otherwise one matching mask is enough, with both sides in
// upper case: "order_*" accepts "ORDER_NEW".
bool TpZAZDataSet::AcceptsUserEvent(const String& eventName) const {
  if (FReceiveEvents->Count() == 0) return true;
  const String name = AnsiUpperCase(eventName);
  for (int32_t i = 0; i < FReceiveEvents->Count(); ++i)
    if (MaskMatch(name, AnsiUpperCase(Trim(FReceiveEvents->Strings(i))), '*', '?')) return true;
  return false;
}

void TpZAZDataSet::ReceiveUserEvent(TObject* sender, const String& eventName, Variant& info) {
  const String name = AnsiUpperCase(eventName);
  // CLOSE and OPEN act on the dataset itself and are not passed to the container. The OnUserEvent
  // handler is called in all cases, after the action.
  if (name == "CLOSE") Close();
  else if (name == "OPEN") Open();
  else if (Container()) Container()->UserEvent(sender, this, eventName, info);
  if (OnUserEvent.Assigned()) OnUserEvent(sender, this, eventName, info);
}

void TpZAZDataSet::DoBeforeOpen() { ReportEvent(deBeforeOpen); TFIBDataSet::DoBeforeOpen(); }
void TpZAZDataSet::DoAfterOpen() {
  // Once per preparation of the select: a reopen with the same statement finds the same comparisons.
  if (FAutoUpdateOptions->AutoParamsToFields() && QSelect()->PrepareCount() != FParamsLinkedAt) {
    FParamsLinkedAt = QSelect()->PrepareCount();
    LinkParamsToFields();
  }
  ReportEvent(deAfterOpen);
  TFIBDataSet::DoAfterOpen();
}

// Records which field each select parameter is compared with, as field=parameter pairs that
// ApplyDefaultValues reads for new rows. Parameters not compared with a column are skipped, and a
// field compared with several keeps the last.
void TpZAZDataSet::LinkParamsToFields() {
  TStrings* links = FAutoUpdateOptions->ParamsToFieldsLinks();
  const String select = SelectSQL()->Text();
  for (int32_t i = 0; i < QSelect()->ParamCount(); ++i) {
    const String param = QSelect()->ParamName(i);
    const String column = FieldNameByParam(select, param);
    if (column.empty()) continue;
    // The column as written (alias.column), else without its table alias.
    TField* f = FindField(UnquoteIdentifier(column));
    if (!f) {
      const size_t dot = column.rfind('.');
      if (dot != String::npos) f = FindField(UnquoteIdentifier(column.substr(dot + 1)));
    }
    if (f) links->SetValues(f->FieldName(), param);
  }
}
void TpZAZDataSet::DoBeforeClose() { ReportEvent(deBeforeClose); TFIBDataSet::DoBeforeClose(); }
void TpZAZDataSet::DoAfterClose() { ReportEvent(deAfterClose); TFIBDataSet::DoAfterClose(); }
void TpZAZDataSet::DoBeforeInsert() { ReportEvent(deBeforeInsert); TFIBDataSet::DoBeforeInsert(); }
void TpZAZDataSet::DoAfterInsert() { ReportEvent(deAfterInsert); TFIBDataSet::DoAfterInsert(); }
// The lock comes last, so an exception raised by the container or by a handler prevents the edit
// without a row being locked. A row that already has cached changes is not locked here.
void TpZAZDataSet::DoBeforeEdit() {
  ReportEvent(deBeforeEdit);
  TFIBDataSet::DoBeforeEdit();
  // Protected edit: the row is held on the server before anyone can type into it.
  if (Options().Contains(poProtectedEdit) && CachedStatus() == cusUnmodified) LockRecord(true);
}
void TpZAZDataSet::DoAfterEdit() { ReportEvent(deAfterEdit); TFIBDataSet::DoAfterEdit(); }
void TpZAZDataSet::DoBeforePost() { ReportEvent(deBeforePost); TFIBDataSet::DoBeforePost(); }
void TpZAZDataSet::DoAfterPost() { ReportEvent(deAfterPost); TFIBDataSet::DoAfterPost(); }
void TpZAZDataSet::DoBeforeCancel() { ReportEvent(deBeforeCancel); TFIBDataSet::DoBeforeCancel(); }
void TpZAZDataSet::DoAfterCancel() { ReportEvent(deAfterCancel); TFIBDataSet::DoAfterCancel(); }
void TpZAZDataSet::DoBeforeDelete() { ReportEvent(deBeforeDelete); TFIBDataSet::DoBeforeDelete(); }
void TpZAZDataSet::DoAfterDelete() { ReportEvent(deAfterDelete); TFIBDataSet::DoAfterDelete(); }
void TpZAZDataSet::DoBeforeScroll() { ReportEvent(deBeforeScroll); TFIBDataSet::DoBeforeScroll(); }
void TpZAZDataSet::DoAfterScroll() { ReportEvent(deAfterScroll); TFIBDataSet::DoAfterScroll(); }
void TpZAZDataSet::DoBeforeRefresh() { ReportEvent(deBeforeRefresh); TFIBDataSet::DoBeforeRefresh(); }
void TpZAZDataSet::DoAfterRefresh() { ReportEvent(deAfterRefresh); TFIBDataSet::DoAfterRefresh(); }
void TpZAZDataSet::DoOnCalcFields() { ReportEvent(deOnCalcFields); TFIBDataSet::DoOnCalcFields(); }

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TpZAZDataSet)

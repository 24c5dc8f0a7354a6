// What a SQL dataset knows of its fields beyond their values: the select column, relation and alias each
// comes from, the origin text, the key of a table as field names; the statement texts as one object, the
// select's conditions, and the field-change and controls notifications.
#include <cstring>

#include "datasets/ZAZDataSet.h"
#include "dbaccess/FIBConditions.h"
#include "dbaccess/FIBXSQLDA.h"
#include "dbaccess/SqlTxtRtns.h"
#include "dbaccess/StrUtil.h"
#include "dbaccess/ZAZQuery.h"
#include "dbaccess/pZAZDataInfo.h"
#include "rtl/StringLists.h"
#include "rtl/SysUtils.h"

namespace {

bool IsCalculated(const TField* f) { return f->FieldKind() == fkCalculated || f->FieldKind() == fkInternalCalc; }

// Quotes around a name go; without them the name is taken as the server stores it (upper case) where the
// connection's rules say unquoted names are folded.
String NormalizedName(const String& name, bool fold) {
  const String trimmed = Trim(name);
  // The length test keeps a lone quote character, which is both first and last, from being taken
  // for a quoted name.
  if (trimmed.size() > 1 && trimmed.front() == '"' && trimmed.back() == '"') return UnquoteIdentifier(trimmed);
  return fold ? AsciiUpperCase(trimmed) : trimmed;
}

}  // namespace

TField* TFIBCustomDataSet::FieldByNameCached(const String& name) {
  // FindFieldCached reports a missing name with null; this variant raises an error, so its callers
  // need no null check.
  TField* f = FindFieldCached(name);
  if (!f) DatabaseErrorFmt("Field '%s' not found", {name}, this);
  return f;
}

TSQLs* TFIBCustomDataSet::SQLs() {
  // Created on the first request and kept; later calls return the same object.
  if (!FSQLs) FSQLs = New<TSQLs>(this);
  return FSQLs;
}

void TFIBCustomDataSet::SetSQLs(TSQLs* value) {
  // Null and the dataset's own object are ignored. Otherwise the five texts are copied one by one,
  // and the object passed in is not kept.
  if (!value || value == FSQLs) return;
  SelectSQL()->Assign(value->SelectSQL());
  InsertSQL()->Assign(value->InsertSQL());
  UpdateSQL()->Assign(value->UpdateSQL());
  DeleteSQL()->Assign(value->DeleteSQL());
  RefreshSQL()->Assign(value->RefreshSQL());
}

TConditions* TFIBCustomDataSet::Conditions() const { return FSelect->Conditions(); }

void TFIBCustomDataSet::SetConditions(TConditions* value) { FSelect->SetConditions(value); }

// --- columns of fields ------------------------------------------------------------------------------------

TFIBXSQLVAR* TFIBCustomDataSet::FieldColumn(TField* field) {
  // Calculated and lookup fields have no select column, so null is a normal answer that callers
  // must handle. The call is not a pure read: it may prepare the select and bind the fields.
  if (!field || field->FieldKind() != fkData) return nullptr;
  if (!FSelect->Prepared() || FieldDefs()->Count() == 0) {
    // Without a connection there is no description to ask for (a lookup dataset not opened yet).
    if (StringsAreBlank(SelectSQL()) || !FDatabase || !FDatabase->Connected()) return nullptr;
    Prepare();
  }
  // While the dataset is closed its fields may not be bound yet, and without a positive FieldNo
  // the position below cannot be used.
  if (!Active() && field->FieldNo() <= 0) BindFields(true);
  // FieldNo counts from 1 and the select's columns from 0, so FieldNo 3 is Fields(2). A field
  // still without a usable number is searched by name.
  const int32_t column = field->FieldNo() - 1;
  if (column >= 0 && column < FSelect->GetFieldCount()) return FSelect->Fields(column);
  return FSelect->FindField(field->FieldName());
}

fbapi::XSQLVAR TFIBCustomDataSet::GetFieldSQLVar(TField* field) {
  fbapi::XSQLVAR copy;
  std::memset(&copy, 0, sizeof copy);
  // A type of -1 marks "no column"; the rest of the structure is then zero.
  copy.sqltype = -1;
  // A plain structure copy: the data and indicator pointers inside still refer to the select's
  // buffers, so they must not be freed or used after the select is released.
  if (TFIBXSQLVAR* v = FieldColumn(field)) copy = *v->GetXSQLVAR();
  return copy;
}

int32_t TFIBCustomDataSet::GetFieldScale(TField* field) {
  TFIBXSQLVAR* v = FieldColumn(field);
  // 100 means "no column". The server's scales are zero or negative, so it cannot be mistaken for
  // one of them.
  return v ? v->GetSQLScale() : 100;
}

String TFIBCustomDataSet::GetFieldTableName(TField* field) {
  if (!field) return String();
  if (IsCalculated(field)) return "CALCULATED";
  if (field->FieldKind() == fkLookup) {
    auto* lookup = dynamic_cast<TFIBCustomDataSet*>(field->LookupDataSet());
    if (!lookup) return String();
    // The question is passed to the lookup dataset for its result field, which may itself be a
    // lookup. If that field is not found, the null argument ends the recursion with an empty name.
    return lookup->GetFieldTableName(lookup->FindField(field->LookupResultField()));
  }
  TFIBXSQLVAR* v = FieldColumn(field);
  return v ? v->GetRelationName() : String();
}

String TFIBCustomDataSet::GetFieldTableName(TFieldDef* def) {
  if (!def) return String();
  // Unlike FieldColumn, this overload prepares without looking at the select text or the
  // connection first, so an error from Prepare reaches the caller.
  if (!FSelect->Prepared()) Prepare();
  const int32_t column = def->FieldNo() - 1;
  return column >= 0 && column < FSelect->GetFieldCount() ? FSelect->Fields(column)->GetRelationName() : String();
}

namespace {
// The server describes the record key column as DB_KEY, but a statement has to name it RDB$DB_KEY.
// The IsDBKeyField functions compare the described name and so do not use this translation.
String ServerColumnName(const String& name) { return name == "DB_KEY" ? String("RDB$DB_KEY") : name; }
}  // namespace

String TFIBCustomDataSet::GetFieldColumnName(TField* field) {
  if (!field) return String();
  // A calculated field has no server column, so its own name is used; together with the table name
  // above its origin reads like CALCULATED.TOTAL.
  if (IsCalculated(field)) return field->FieldName();
  if (field->FieldKind() == fkLookup) {
    auto* lookup = dynamic_cast<TFIBCustomDataSet*>(field->LookupDataSet());
    if (!lookup) return String();
    return lookup->GetFieldColumnName(lookup->FindField(field->LookupResultField()));
  }
  TFIBXSQLVAR* v = FieldColumn(field);
  return v ? ServerColumnName(v->GetSQLName()) : String();
}

String TFIBCustomDataSet::GetFieldColumnName(TFieldDef* def) {
  if (!def) return String();
  if (!FSelect->Prepared()) Prepare();
  const int32_t column = def->FieldNo() - 1;
  return column >= 0 && column < FSelect->GetFieldCount() ? ServerColumnName(FSelect->Fields(column)->GetSQLName())
                                                          : String();
}

bool TFIBCustomDataSet::IsDBKeyField(TField* field) {
  TFIBXSQLVAR* v = FieldColumn(field);
  return v && v->GetSQLName() == "DB_KEY";
}

bool TFIBCustomDataSet::IsDBKeyField(TFieldDef* def) {
  if (!def) return false;
  if (!FSelect->Prepared()) Prepare();
  const int32_t column = def->FieldNo() - 1;
  return column >= 0 && column < FSelect->GetFieldCount() && FSelect->Fields(column)->GetSQLName() == "DB_KEY";
}

String TFIBCustomDataSet::GetFieldOrigin(TField* field) {
  if (!field) return String();
  String table, column;
  switch (FFieldOriginRule) {
    case forNoRule: return String();
    case forTableAndFieldName:
      table = GetFieldTableName(field);
      column = GetFieldColumnName(field);
      break;
    case forClientFieldName: column = field->FieldName(); break;
    case forTableAliasAndFieldName:
      // Calculated and lookup fields have no relation alias in this select, so they keep the name
      // that GetFieldTableName gives them.
      table = IsCalculated(field) || field->FieldKind() == fkLookup ? GetFieldTableName(field)
                                                                    : FieldTableAlias(field->FieldName());
      column = GetFieldColumnName(field);
      break;
  }
  // An expression column has no relation, so its origin is the column name alone; otherwise the
  // form is EMP.ID, the one FindFieldByOrigin splits again.
  return table.empty() ? column : table + "." + column;
}

void TFIBCustomDataSet::FillFieldInfoAfterOpen() {
  if (FPrepareOptions.Contains(psSupportUnicodeBlobs) && FDatabase) {
    for (int32_t i = 0; i < FieldCount(); ++i) {
      auto* memo = dynamic_cast<TFIBMemoField*>(Fields()->Fields(i));
      TFIBXSQLVAR* v = memo ? FieldColumn(memo) : nullptr;
      // Expressions have no relation whose metadata could be looked up; such memo fields keep the
      // character set they already have.
      if (!v || v->GetRelationName().empty()) continue;
      if (TpZAZFieldInfo* info = ListTableInfo()->GetFieldInfo(FDatabase, v->GetRelationName(), false, v->GetSQLName()))
        memo->SetCharacterSet(info->CharSetID);
    }
  }
  // Origins are written only at run time and only under a rule. The character sets above do not
  // depend on either condition.
  if (ComponentState().Contains(csDesigning) || FFieldOriginRule == forNoRule) return;
  for (int32_t i = 0; i < FieldCount(); ++i) {
    TField* f = Fields()->Fields(i);
    f->SetOrigin(GetFieldOrigin(f));
  }
}

// Decided by the table's metadata, not by the column's type, so an expression is not recognised
// even if it yields a GUID.
bool TFIBCustomDataSet::IsGuidColumn(TFIBXSQLVAR* column) {
  if (!FDatabase || !column || column->GetRelationName().empty()) return false;
  TpZAZFieldInfo* info = ListTableInfo()->GetFieldInfo(FDatabase, column->GetRelationName(), false, column->GetSQLName());
  return info && info->IsGuid();
}

bool TFIBCustomDataSet::ColumnKeepsEmptyText(int32_t column) {
  // Takes a zero-based column number. A nullable column is answered at once, because empty text
  // can become null there; only a required column needs the metadata lookup for an empty-string
  // default.
  if (column < 0 || column >= FDescrs.Count() || FDescrs.Items(column)->Nullable) return false;
  if (!FDatabase || column >= FSelect->GetFieldCount()) return false;
  TFIBXSQLVAR* v = FSelect->Fields(column);
  if (v->GetRelationName().empty()) return false;
  TpZAZFieldInfo* info = ListTableInfo()->GetFieldInfo(FDatabase, v->GetRelationName(), false, v->GetSQLName());
  return info && info->DefaultValueEmptyString;
}

String TFIBCustomDataSet::FieldTableAlias(const String& fieldName) {
  if (!FSelect->Prepared()) {
    // A blank select has no aliases to offer and could not be prepared.
    if (StringsAreBlank(SelectSQL())) return String();
    Prepare();
  }
  return FSelect->FieldRelationAlias(fieldName);
}

// --- fields by metadata -----------------------------------------------------------------------------------

TField* TFIBCustomDataSet::FindFieldByRelation(const String& table, const String& column) {
  // Dialect 3 keeps names as written unless the connection folds old unquoted names.
  const bool fold = FDatabase && !(FDatabase->SQLDialect() == 3 && !FDatabase->UpperOldNames());
  const String t = NormalizedName(table, fold);
  const String c = NormalizedName(column, fold);
  for (int32_t i = 0; i < FieldCount(); ++i) {
    TField* f = Fields()->Fields(i);
    // The first match in field order wins. Lookup fields take part under the table and column of
    // their lookup dataset, so one of them can be returned too.
    if (GetFieldTableName(f) == t && GetFieldColumnName(f) == c) return f;
  }
  return nullptr;
}

TField* TFIBCustomDataSet::FindFieldByOrigin(const String& origin) {
  const size_t dot = origin.find('.');
  // A bare column name, such as the client-field-name rule produces, names no table and is not
  // found here.
  if (dot == String::npos) return nullptr;
  return FindFieldByRelation(origin.substr(0, dot), origin.substr(dot + 1));
}

// The table is not considered: if two joined tables both have an ID column, the first such field
// is returned.
TField* TFIBCustomDataSet::FindFieldByColumnName(const String& name) {
  for (int32_t i = 0; i < FieldCount(); ++i) {
    TField* f = Fields()->Fields(i);
    if (IdentifiersEqual(GetFieldColumnName(f), name)) return f;
  }
  return nullptr;
}

// Translates the key columns of a table into this dataset's names, joined by semicolons in key
// order. The answer is all or nothing: an empty string means that no complete key is available.
String TFIBCustomDataSet::GetPrimaryKeyFieldNames(const String& table) {
  if (!FDatabase || table.empty()) return String();
  TpZAZTableInfo* info = ListTableInfo()->GetTableInfo(FDatabase, UnquoteIdentifier(table), false);
  if (!info) return String();
  const String keys = info->GetPrimaryKeyFields(FDatabase);
  if (keys.empty()) return String();
  String names;
  size_t from = 0;
  // For "ID;LINE" from goes 0, 3, 8. The last step goes past the size of 7, which ends the loop;
  // empty parts are skipped.
  while (from <= keys.size()) {
    const size_t to = keys.find(';', from);
    const String column = Trim(keys.substr(from, to == String::npos ? String::npos : to - from));
    from = to == String::npos ? keys.size() + 1 : to + 1;
    if (column.empty()) continue;
    String name;
    if (FieldCount() > 0) {
      if (TField* f = FindFieldByRelation(table, column)) name = f->FieldName();
    } else {
      // Before any fields exist, the names come from the columns of the prepared select, compared
      // with the unquoted table name.
      if (!FSelect->Prepared()) Prepare();
      const String t = UnquoteIdentifier(table);
      for (int32_t i = 0; i < FSelect->GetFieldCount() && name.empty(); ++i) {
        TFIBXSQLVAR* v = FSelect->Fields(i);
        if (v->GetRelationName() == t && v->GetSQLName() == column) name = v->Name();
      }
    }
    // One key column absent from the select voids the whole result, since the remaining columns
    // would not identify a single row.
    if (name.empty()) return String();
    if (!names.empty()) names += ';';
    names += name;
  }
  return names;
}

String TFIBCustomDataSet::ExpandedSelectText() {
  // Macro values change without a change of the text, so the text is expanded on every request.
  String text = SelectSQL()->Text();
  TFIBXSQLDA* params = FSelect->Params();
  // Parsed positions refer to the unexpanded text, and delta carries the growth so far. A macro at
  // 15 to 16 replaced by 5 characters adds 3, so one parsed at 30 is then found at 33. This relies
  // on the macros coming in text order.
  int32_t delta = 0;
  for (int32_t k = 0; params && k < params->Count(); ++k) {
    TFIBXSQLVAR* v = params->GetVar(k);
    if (!v->IsMacro) continue;
    const int32_t start = v->TextStart + delta;
    const int32_t end = v->TextEnd + delta;
    // Positions count from 1 and the end is inclusive. A position outside the text, or one without
    // the macro character, no longer matches the text; it is left alone and delta stays as it was.
    if (start < 1 || end < start || end > static_cast<int32_t>(text.size()) ||
        text[static_cast<size_t>(start - 1)] != FSelect->MacroChar())
      continue;
    String value = v->GetAsString();
    // A quoted macro becomes a string literal, with each apostrophe inside doubled: O'Neil turns
    // into 'O''Neil'. An unquoted one goes in as it is, so it can supply names or whole clauses.
    if (v->MacroQuoted) {
      String quoted = "'";
      for (char c : value) {
        quoted += c;
        if (c == '\'') quoted += '\'';
      }
      value = quoted + "'";
    }
    text.replace(static_cast<size_t>(start - 1), static_cast<size_t>(end - start + 1), value);
    delta += static_cast<int32_t>(value.size()) - (end - start + 1);
  }
  return text;
}

// --- notifications ------------------------------------------------------------------------------------------

void TFIBCustomDataSet::DataEvent(TDataEvent event, intptr_t info) {
  // The filter's fields were collected from the former field list and must not outlive it.
  if (event == deFieldListChange) FFilterFields.clear();
  if (event == deFieldChange && OnFieldChange.Assigned()) OnFieldChange(reinterpret_cast<TField*>(info));
  TDataSet::DataEvent(event, info);
  // The disabling event comes before the counter rises, the enabling one after it fell back to 0.
  const bool disabled = event == deDisabledStateChange ? info != 0 : ControlsDisabled();
  // Only a change of state is reported, so nested disabling calls the handler once, and enabling
  // calls it when the last level is released. The state is stored before the handler runs, so
  // events raised inside it do not report again.
  if (disabled == FControlsReportedDisabled) return;
  FControlsReportedDisabled = disabled;
  if (disabled) {
    if (OnDisableControls.Assigned()) OnDisableControls(this);
  } else if (OnEnableControls.Assigned()) {
    OnEnableControls(this);
  }
}

// --- blob swap keys ---------------------------------------------------------------------------------------

bool TFIBCustomDataSet::GetBlobSwapKeys(TField* field, String& tableName, std::vector<Variant>& keyValues,
                                        String& columnName) {
  // The output parameters are overwritten even when the result is false, and keyValues may then
  // hold only the leading parts of a key, so callers must check the result before using them.
  tableName = GetFieldTableName(field);
  columnName = GetFieldColumnName(field);
  keyValues.clear();
  const String keys = GetPrimaryKeyFieldNames(tableName);
  if (keys.empty()) return false;
  size_t from = 0;
  while (from <= keys.size()) {
    const size_t to = keys.find(';', from);
    const String name = Trim(keys.substr(from, to == String::npos ? String::npos : to - from));
    from = to == String::npos ? keys.size() + 1 : to + 1;
    if (name.empty()) continue;
    TField* key = FindFieldByRelation(tableName, name);
    if (!key) return false;
    keyValues.push_back(key->Value());
  }
  return !keyValues.empty();
}

/*
 * Holds the defaults shared by the whole program and implements the property objects that hang off
 * a dataset or a connection component. TSQLs and TConnectParams pass reads and writes on to their
 * owner, reached by a cast to its interface, while TFormatFields and TAutoUpdateOptions work on
 * values of their own. The published tables name the properties and decide which of them are
 * written to a stream; DefineProperties adds the entries that need their own reader or writer.
 * Order matters in TAutoUpdateOptions: some setters test values that other setters must have put
 * in place, and table names are worked out on first use and kept until they are cleared.
 */
#include "dbaccess/pFIBProps.h"

#include "dbaccess/SqlTxtRtns.h"
#include "dbaccess/StrUtil.h"
#include "rtl/Components.h"
#include "rtl/Filer.h"
#include "rtl/Files.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"

TpZAZDsOptions DefaultDataSetOptions = {poTrimCharFields, poRefreshAfterPost, poStartTransaction, poAutoFormatFields};
TpPrepareOptions DefaultPrepareOptions = {pfImportDefaultValues, psUseBooleanField, psGetOrderInfo,
                                          psSetEmptyStrToNull};
TDetailConditions DefaultDetailConditions = {};
bool DefaultStoreConnected = true;
bool DefaultSynchronizeTime = true;
bool DefaultUpperOldNames = false;
bool DefaultUseLoginPrompt = false;
String DefaultCharSet;
int32_t DefaultSQLDialect = 1;
uint8_t DefaultTimeoutActionOrdinal = 0;
int32_t DefaultTimeout = 0;
TTPBMode DefaultTPBMode = tpbReadCommitted;
bool DefaultParamCheck = true;
bool DefaultGoToFirstRecordOnExecute = true;
TpZAZQueryOptions DefaultQueryOptions = {};
// Both parts are read when SetUpdateTableName derives a name, so a later change leaves names
// already derived as they are. Table EMPLOYEE gives GEN_EMPLOYEE_ID.
String GeneratorPrefix = "GEN_";
String GeneratorSuffix = "_ID";
// Read by the TFormatFields constructor and again by its Stored tests. Set it before the first
// dataset is created: switching it later makes the tests compare with other defaults than the
// object was built from.
bool UseGlobalDefaultFormats = false;
String GlobalDateFormat = "dd.mm.yyyy";
String GlobalTimeFormat = "hh:mm AMPM";
String GlobalNumericDisplayFormat = "#,##0.";
String GlobalNumericEditFormat = "0.";
// Starting values for a dataset newly placed in the designer. The Stored tests do not compare with
// them, so a design format that differs from the fixed one is written to the stream.
String DesignDateFormat = "dd.mm.yyyy";
String DesignTimeFormat = "hh:mm AMPM";
String DesignNumericDisplayFormat = "#,##0.";
String DesignNumericEditFormat = "0.";
const int32_t LibraryVersionMajor = 6;
const int32_t LibraryVersionMinor = 25;

namespace {
// The cast gives null for a null owner and for an owner that does not implement the interface;
// callers test for it and fall back to an empty result or do nothing.
IFIBPropsDataSet* DataSetOf(TComponent* owner) { return dynamic_cast<IFIBPropsDataSet*>(owner); }
IFIBPropsConnection* ConnectionOf(TComponent* owner) { return dynamic_cast<IFIBPropsConnection*>(owner); }

// These texts are both the constructor's fallback and the values the Stored tests leave out of a
// stream. Changing one also changes the format of every stored dataset that omitted the property
// because it matched.
const char kFixedDateTime[] = "dd.mm.yyyy hh:mm AMPM";
const char kFixedNumericDisplay[] = "#,##0.";
const char kFixedNumericEdit[] = "0.";
const char kFixedDate[] = "dd.mm.yyyy";
const char kFixedTime[] = "hh:mm AMPM";
}  // namespace

// ---------------------------------------------------------------------------------------------------
// TSQLs

TPersistent* TSQLs::GetOwner() { return FOwner; }

// The list returned belongs to the dataset, so edits to it act on the dataset's statement
// directly. Without a dataset as owner the result is null.
TStrings* TSQLs::GetSQL(TDataSetSQLKind kind) {
  IFIBPropsDataSet* ds = DataSetOf(FOwner);
  return ds ? ds->DataSetSQL(kind) : nullptr;
}

void TSQLs::PutSQL(TDataSetSQLKind kind, TStrings* v) {
  if (IFIBPropsDataSet* ds = DataSetOf(FOwner)) ds->SetDataSetSQL(kind, v);
}

RTL_PUBLISHED(TSQLs) {
  prop("SelectSQL", &TSQLs::SelectSQL, &TSQLs::SetSelectSQL);
  prop("UpdateSQL", &TSQLs::UpdateSQL, &TSQLs::SetUpdateSQL);
  prop("DeleteSQL", &TSQLs::DeleteSQL, &TSQLs::SetDeleteSQL);
  prop("InsertSQL", &TSQLs::InsertSQL, &TSQLs::SetInsertSQL);
  prop("RefreshSQL", &TSQLs::RefreshSQL, &TSQLs::SetRefreshSQL);
}

// ---------------------------------------------------------------------------------------------------
// TFormatFields

TFormatFields::TFormatFields(TComponent* owner) : FOwner(owner) {
  // The global formats win over the designer's, and the designer's over the fixed ones. The choice
  // is made once, here; later changes of the global strings do not reach an existing object.
  IFIBPropsDataSet* ds = DataSetOf(owner);
  if (UseGlobalDefaultFormats) {
    FDateTimeDisplayFormat = GlobalDateFormat + " " + GlobalTimeFormat;
    FNumericDisplayFormat = GlobalNumericDisplayFormat;
    FNumericEditFormat = GlobalNumericEditFormat;
    FDisplayFormatDate = GlobalDateFormat;
    FDisplayFormatTime = GlobalTimeFormat;
  } else if (ds && ds->NewInDesigner()) {
    FDateTimeDisplayFormat = DesignDateFormat + " " + DesignTimeFormat;
    FNumericDisplayFormat = DesignNumericDisplayFormat;
    FNumericEditFormat = DesignNumericEditFormat;
    FDisplayFormatDate = DesignDateFormat;
    FDisplayFormatTime = DesignTimeFormat;
  } else {
    FDateTimeDisplayFormat = kFixedDateTime;
    FNumericDisplayFormat = kFixedNumericDisplay;
    FNumericEditFormat = kFixedNumericEdit;
    FDisplayFormatDate = kFixedDate;
    FDisplayFormatTime = kFixedTime;
  }
}

TPersistent* TFormatFields::GetOwner() { return FOwner; }

// Mirrors the constructor's choice without the designer branch, because an object created while a
// stream is loaded starts from the global or fixed format. With the global formats off,
// "dd.mm.yyyy hh:mm AMPM" is left out, while "yyyy-mm-dd hh:mm" is stored. The four tests below
// follow the same rule and must stay in step with the constructor.
bool TFormatFields::IsDateTimeDisplayFormatStored() const {
  return FDateTimeDisplayFormat !=
         (UseGlobalDefaultFormats ? GlobalDateFormat + " " + GlobalTimeFormat : String(kFixedDateTime));
}
bool TFormatFields::IsNumericDisplayFormatStored() const {
  return FNumericDisplayFormat != (UseGlobalDefaultFormats ? GlobalNumericDisplayFormat : String(kFixedNumericDisplay));
}
bool TFormatFields::IsNumericEditFormatStored() const {
  return FNumericEditFormat != (UseGlobalDefaultFormats ? GlobalNumericEditFormat : String(kFixedNumericEdit));
}
bool TFormatFields::IsDisplayFormatDateStored() const {
  return FDisplayFormatDate != (UseGlobalDefaultFormats ? GlobalDateFormat : String(kFixedDate));
}
bool TFormatFields::IsDisplayFormatTimeStored() const {
  return FDisplayFormatTime != (UseGlobalDefaultFormats ? GlobalTimeFormat : String(kFixedTime));
}

// Copies the formats field by field; a destination of another class is left to the base class. A
// format added to this class has to be added here too, or Assign drops it.
void TFormatFields::AssignTo(TPersistent* dest) {
  auto* d = dynamic_cast<TFormatFields*>(dest);
  if (!d) {
    TPersistent::AssignTo(dest);
    return;
  }
  d->FDateTimeDisplayFormat = FDateTimeDisplayFormat;
  d->FNumericDisplayFormat = FNumericDisplayFormat;
  d->FNumericEditFormat = FNumericEditFormat;
  d->FDisplayFormatDate = FDisplayFormatDate;
  d->FDisplayFormatTime = FDisplayFormatTime;
}

RTL_PUBLISHED(TFormatFields) {
  prop("DateTimeDisplayFormat", &TFormatFields::DateTimeDisplayFormat, &TFormatFields::SetDateTimeDisplayFormat)
      .Stored(&TFormatFields::IsDateTimeDisplayFormatStored);
  prop("NumericDisplayFormat", &TFormatFields::NumericDisplayFormat, &TFormatFields::SetNumericDisplayFormat)
      .Stored(&TFormatFields::IsNumericDisplayFormatStored);
  prop("NumericEditFormat", &TFormatFields::NumericEditFormat, &TFormatFields::SetNumericEditFormat)
      .Stored(&TFormatFields::IsNumericEditFormatStored);
  prop("DisplayFormatDate", &TFormatFields::DisplayFormatDate, &TFormatFields::SetDisplayFormatDate)
      .Stored(&TFormatFields::IsDisplayFormatDateStored);
  prop("DisplayFormatTime", &TFormatFields::DisplayFormatTime, &TFormatFields::SetDisplayFormatTime)
      .Stored(&TFormatFields::IsDisplayFormatTimeStored);
}

// ---------------------------------------------------------------------------------------------------
// TAutoUpdateOptions

TAutoUpdateOptions::TAutoUpdateOptions(TComponent* owner)
    : FOwner(owner), FParamsToFieldsLinks(New<TStringList>()), FKeyFieldList(New<TStringList>()) {}

TAutoUpdateOptions::~TAutoUpdateOptions() {
  FreeAndNil(FParamsToFieldsLinks);
  FreeAndNil(FKeyFieldList);
}

TPersistent* TAutoUpdateOptions::GetOwner() { return FOwner; }

// Stores the reference and drops what was derived from the old one. FModifyTable must be emptied
// and FHasAlias set before GetModifyTable is called, since ComputeNames returns at once for a
// filled name and branches on the flag.
void TAutoUpdateOptions::SetUpdateTableName(const String& value) {
  CachedClause1.clear();
  FUpdateTableName = value;
  FModifyTable.clear();
  FUpdateTableAlias.clear();
  FHasAlias = AliasPosition(value) > 0;
  // A generator name is derived only while none is set and generated keys are in use, so a name
  // given by hand, or derived for an earlier table, survives a change of table.
  if (FGeneratorName.empty() && FWhenGetGenID != wgNever) {
    const String table = GetModifyTable();
    // The quotes have to enclose the whole generator name, so they are taken off the table first:
    // "My Table" in quotes becomes "GEN_My Table_ID" in one pair of quotes.
    if (!table.empty() && table[0] == '"')
      FGeneratorName = QuoteIdentifier(GeneratorPrefix + UnquoteIdentifier(table) + GeneratorSuffix);
    else
      FGeneratorName = GeneratorPrefix + table + GeneratorSuffix;
  }
}

// Splits the text at semicolons and trims each part: "ID; LINE_NO" gives ID and LINE_NO. Empty
// parts are kept, so an empty text leaves one empty entry rather than an empty list. FKeyFields
// keeps the text as given.
void TAutoUpdateOptions::SetKeyFields(const String& value) {
  CachedClause1.clear();
  FKeyFieldList->Clear();
  size_t start = 0;
  while (true) {
    const size_t semi = value.find(';', start);
    FKeyFieldList->Add(TrimStr(value.substr(start, semi == String::npos ? String::npos : semi - start)));
    if (semi == String::npos) break;
    start = semi + 1;
  }
  FKeyFields = value;
}

// The option needs both AutoReWriteSqls and CanChangeSQLs at the moment of the call; a true that
// arrives before them is stored as false.
void TAutoUpdateOptions::SetUpdateOnlyModifiedFields(bool value) {
  FUpdateOnlyModifiedFields = value && FAutoReWriteSqls && FCanChangeSQLs;
}

// Copies the lines into the object's own list, so the caller keeps its list, then removes the
// empty ones.
void TAutoUpdateOptions::SetParamsToFieldsLinks(TStrings* value) {
  FParamsToFieldsLinks->Assign(value);
  DeleteEmptyLines(FParamsToFieldsLinks);
}

// A yes/no view of WhenGetGenID. Switching on changes only wgNever, so an existing wgOnNewRecord
// is not turned into wgBeforePost.
void TAutoUpdateOptions::SetUseGenerator(bool value) {
  if (!value)
    FWhenGetGenID = wgNever;
  else if (FWhenGetGenID == wgNever)
    FWhenGetGenID = wgBeforePost;
}

// Fills both names on first use, with a non-empty FModifyTable as the mark that this is done.
// SetUpdateTableName and AssignTo empty it to force a new run; for an empty table name the work is
// repeated on each call.
void TAutoUpdateOptions::ComputeNames() {
  if (!FModifyTable.empty()) return;
  IFIBPropsDataSet* ds = DataSetOf(FOwner);
  // A reference such as "EMPLOYEE E" carries its own alias and is split into EMPLOYEE and E.
  // Otherwise the alias is looked up in the select text, and without a select list the table name
  // serves as its own alias.
  if (FHasAlias) {
    FModifyTable = TableNameOfRef(FUpdateTableName);
    FUpdateTableAlias = AliasOfRef(FUpdateTableName);
  } else {
    FModifyTable = FUpdateTableName;
    TStrings* select = ds ? ds->DataSetSQL(dskSelect) : nullptr;
    FUpdateTableAlias = select ? AliasOfTable(select->Text(), FUpdateTableName) : FUpdateTableName;
  }
  // Formatting depends on the connection's dialect and its rule for lower-case names, so without a
  // connection both names stay as written.
  if (ds && ds->HasConnection()) {
    const int32_t dialect = ds->ConnectionSQLDialect();
    const bool lower = ds->ConnectionNamesLowerCaseAllowed();
    FModifyTable = FormatIdentifier(dialect, FModifyTable, lower);
    FUpdateTableAlias = FormatIdentifier(dialect, FUpdateTableAlias, lower);
  }
}

String TAutoUpdateOptions::GetModifyTable() {
  ComputeNames();
  return FModifyTable;
}

String TAutoUpdateOptions::GetUpdateTableAlias() {
  ComputeNames();
  return FUpdateTableAlias;
}

// Writes the fields directly instead of through the setters, so SetUpdateTableName cannot derive a
// generator name in the destination and an empty one stays empty.
void TAutoUpdateOptions::AssignTo(TPersistent* dest) {
  auto* d = dynamic_cast<TAutoUpdateOptions*>(dest);
  if (!d) {
    TPersistent::AssignTo(dest);
    return;
  }
  d->FUpdateTableName = FUpdateTableName;
  d->FKeyFields = FKeyFields;
  d->FAutoReWriteSqls = FAutoReWriteSqls;
  d->FCanChangeSQLs = FCanChangeSQLs;
  d->FGeneratorName = FGeneratorName;
  d->FUpdateOnlyModifiedFields = FUpdateOnlyModifiedFields;
  d->FWhenGetGenID = FWhenGetGenID;
  d->FGeneratorStep = FGeneratorStep;
  d->FParamsToFieldsLinks->Clear();
  for (int32_t i = 0; i < FParamsToFieldsLinks->Count(); ++i) d->FParamsToFieldsLinks->Add(FParamsToFieldsLinks->Strings(i));
  d->FAutoParamsToFields = FAutoParamsToFields;
  d->FSeparateBlobUpdate = FSeparateBlobUpdate;
  d->FSelectGenID = FSelectGenID;
  d->FGenBeforePost = FGenBeforePost;
  // Needed because SetUpdateTableName is bypassed: ComputeNames in the destination relies on this
  // flag to know whether to split the reference.
  d->FHasAlias = FHasAlias;
  // The destination's derived state belongs to its own owner: rebuilt or emptied.
  const String keys = d->FKeyFields;
  // Goes through the setter to rebuild FKeyFieldList from the copied text.
  d->SetKeyFields(keys);
  // With the name empty, the next getter call computes both names from the destination's own
  // dataset, select text and connection.
  d->FModifyTable.clear();
  d->FUpdateTableAlias.clear();
  d->CachedClause1.clear();
  d->CachedClause2.clear();
}

// Together with ReadGenBeforePost this turns two old Booleans into WhenGetGenID: false gives
// wgNever, true gives wgBeforePost until the second value refines it.
void TAutoUpdateOptions::ReadSelectGenID(TReader* reader) {
  FSelectGenID = reader->ReadBoolean();
  FWhenGetGenID = FSelectGenID ? wgBeforePost : wgNever;
}

void TAutoUpdateOptions::ReadGenBeforePost(TReader* reader) {
  FGenBeforePost = reader->ReadBoolean();
  // Relies on SelectGenID having been read first. True followed by false here gives wgOnNewRecord;
  // after a false SelectGenID the value stays wgNever.
  if (FSelectGenID) FWhenGetGenID = FGenBeforePost ? wgBeforePost : wgOnNewRecord;
}

void TAutoUpdateOptions::DefineProperties(TFiler* filer) {
  TPersistent::DefineProperties(filer);
  // Names of older streams: read, never written.
  filer->DefineProperty("SelectGenID", TReaderProc(this, &TAutoUpdateOptions::ReadSelectGenID), TWriterProc(), false);
  filer->DefineProperty("GenBeforePost", TReaderProc(this, &TAutoUpdateOptions::ReadGenBeforePost), TWriterProc(),
                        false);
}

// AutoReWriteSqls and CanChangeSQLs stand before UpdateOnlyModifiedFields because its setter tests
// both; keep that order for values applied in sequence. Each Default has to equal what a new
// object holds, since a value equal to it is left out of the stream.
RTL_PUBLISHED(TAutoUpdateOptions) {
  using T = TAutoUpdateOptions;
  prop("UpdateTableName", &T::UpdateTableName, &T::SetUpdateTableName);
  prop("KeyFields", &T::KeyFields, &T::SetKeyFields);
  prop("AutoReWriteSqls", &T::AutoReWriteSqls, &T::SetAutoReWriteSqls).Default(false);
  prop("CanChangeSQLs", &T::CanChangeSQLs, &T::SetCanChangeSQLs).Default(false);
  prop("GeneratorName", &T::GeneratorName, &T::SetGeneratorName);
  prop("UpdateOnlyModifiedFields", &T::UpdateOnlyModifiedFields, &T::SetUpdateOnlyModifiedFields).Default(false);
  prop("WhenGetGenID", &T::WhenGetGenID, &T::SetWhenGetGenID).Default(wgNever);
  prop("GeneratorStep", &T::GeneratorStep, &T::SetGeneratorStep).Default(1);
  prop("ParamsToFieldsLinks", &T::ParamsToFieldsLinks, &T::SetParamsToFieldsLinks);
  prop("AutoParamsToFields", &T::AutoParamsToFields, &T::SetAutoParamsToFields).Default(false);
  prop("SeparateBlobUpdate", &T::SeparateBlobUpdate, &T::SetSeparateBlobUpdate).Default(false);
}

// ---------------------------------------------------------------------------------------------------
// TConnectParams

TPersistent* TConnectParams::GetOwner() { return FOwner; }

// Parameters are addressed by numeric code in the owning connection. Without one, reading gives an
// empty string and SetParam does nothing.
String TConnectParams::GetParam(int32_t code) const {
  IFIBPropsConnection* c = ConnectionOf(FOwner);
  return c ? c->DBParamByCode(code) : String();
}

void TConnectParams::SetParam(int32_t code, const String& v) {
  if (IFIBPropsConnection* c = ConnectionOf(FOwner)) c->SetDBParamByCode(code, v);
}

// Upper-cases the name before it is stored, so "utf8" reads back as "UTF8".
void TConnectParams::SetCharSet(const String& v) { SetParam(48, AsciiUpperCase(v)); }

// None of these is streamed from here, as the values belong to the connection's parameters;
// TDBParams writes its lines itself.
RTL_PUBLISHED(TConnectParams) {
  using T = TConnectParams;
  prop("UserName", &T::UserName, &T::SetUserName).Stored(false);
  prop("RoleName", &T::RoleName, &T::SetRoleName).Stored(false);
  prop("Password", &T::Password, &T::SetPassword).Stored(false);
  prop("CharSet", &T::CharSet, &T::SetCharSet).Stored(false);
}

// ---------------------------------------------------------------------------------------------------
// TDBParams

void TDBParams::ReadStrings(TReader* reader) {
  // Replaces the present lines with those of the stream. BeginUpdate needs its EndUpdate on the
  // error path too, or the list would stay in its updating state after a failed read.
  reader->ReadListBegin();
  BeginUpdate();
  try {
    Clear();
    while (!reader->EndOfList()) Add(reader->ReadString());
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  reader->ReadListEnd();
}

// When the connection asks not to save the password, parameter 29 is emptied for the duration of
// the write and then put back. This works on the live connection parameters, not on a copy, so the
// connection has no password until the write ends.
void TDBParams::WriteStrings(TWriter* writer) {
  IFIBPropsConnection* c = ConnectionOf(FOwner);
  const bool hidePassword = c && c->NotSavePassword();
  String password;
  if (hidePassword) {
    password = c->DBParamByCode(29);
    c->SetDBParamByCode(29, String());
  }
  try {
    writer->WriteListBegin();
    for (int32_t i = 0; i < Count(); ++i) writer->WriteString(Strings(i));
    writer->WriteListEnd();
  } catch (...) {
    // Restores the password before the error travels on; otherwise a failed save would leave the
    // connection without it.
    if (hidePassword) c->SetDBParamByCode(29, password);
    throw;
  }
  if (hidePassword) c->SetDBParamByCode(29, password);
}

// With an ancestor, as in an inherited form, the lines are written only if they differ from it. An
// empty list that differs from a filled ancestor is therefore written too, and ReadStrings then
// clears the inherited lines. Without an ancestor an empty list is left out.
void TDBParams::DefineProperties(TFiler* filer) {
  bool hasData;
  if (TPersistent* ancestor = filer->Ancestor()) {
    auto* lines = dynamic_cast<TStrings*>(ancestor);
    hasData = !lines || !Equals(lines);
  } else {
    hasData = Count() > 0;
  }
  filer->DefineProperty("Strings", TReaderProc(this, &TDBParams::ReadStrings),
                        TWriterProc(this, &TDBParams::WriteStrings), hasData);
}

// ---------------------------------------------------------------------------------------------------
// TCacheSchemaOptions, TBlobSwapSupport

RTL_PUBLISHED(TCacheSchemaOptions) {
  using T = TCacheSchemaOptions;
  prop("LocalCacheFile", &T::LocalCacheFile, &T::SetLocalCacheFile);
  prop("AutoSaveToFile", &T::AutoSaveToFile, &T::SetAutoSaveToFile).Default(false);
  prop("AutoLoadFromFile", &T::AutoLoadFromFile, &T::SetAutoLoadFromFile).Default(false);
  // Unlike the two switches above, this one defaults to true, so it appears in a stream only when
  // turned off.
  prop("ValidateAfterLoad", &T::ValidateAfterLoad, &T::SetValidateAfterLoad).Default(true);
}

// Gives the directory with a closing slash, or an empty string when swapping is off or no
// directory is set.
String TBlobSwapSupport::ResolveSwapDir() const {
  if (!FActive) return String();
  String result = FSwapDir;
  // The placeholder is ten characters long, counts only at the start and in any letter case. For a
  // program in /opt/app/, "{app_path}swap" becomes "/opt/app/swap/". A shorter text cannot match,
  // so the cut at 10 stays within the string.
  if (AsciiUpperCase(FSwapDir.substr(0, 10)) == "{APP_PATH}")
    result = ExtractFilePath(ParamStr(0)) + FSwapDir.substr(10);
  // The test for empty keeps an unset directory from turning into "/", the root of the file
  // system.
  if (!result.empty() && result.back() != '/') result += '/';
  return result;
}

RTL_PUBLISHED(TBlobSwapSupport) {
  using T = TBlobSwapSupport;
  prop("Active", &T::Active, &T::SetActive).Default(false);
  prop("SwapDir", &T::SwapDir, &T::SetSwapDir).Stored(&T::IsSwapDirStored);
  prop("MinBlobSizeToSwap", &T::MinBlobSizeToSwap, &T::SetMinBlobSizeToSwap).Default(0);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TSQLs)
RTL_DEFINE_CLASS(TFormatFields)
RTL_DEFINE_CLASS(TAutoUpdateOptions)
RTL_DEFINE_CLASS(TConnectParams)
RTL_DEFINE_CLASS(TDBParams)
RTL_DEFINE_CLASS(TCacheSchemaOptions)
RTL_DEFINE_CLASS(TBlobSwapSupport)

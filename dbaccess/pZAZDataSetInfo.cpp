/*
 * Keeps two stores for the life of the process: dataset rows read from the server on demand, and
 * error messages handed in by callers. A dataset lookup searches a sorted list under the lock,
 * checks an entry that came from a file against the server's row version when told to, and reads a
 * missing row through ReadDataSetInfo before inserting it. Both stores own their objects. Their
 * loading methods read the fields in the order the saving methods write them, so the two sides of
 * each pair must change together.
 */
#include "dbaccess/pZAZDataSetInfo.h"

#include <algorithm>

#include "dbaccess/FIBDatabase.h"
#include "dbaccess/detail/CacheFileIO.h"
#include "dbaccess/FIBXSQLDA.h"
#include "dbaccess/ZAZQuery.h"
#include "dbaccess/pZAZDataInfo.h"
#include "dbaccess/pZAZQuery.h"
#include "rtl/Files.h"
#include "rtl/Streams.h"
#include "rtl/StringLists.h"
#include "rtl/SyncObjs.h"
#include "rtl/SysUtils.h"

namespace {

const char* const DataSetMagic = "ZAZ$MCFDS";
constexpr int32_t DataSetFormatVersion = 1;
const char* const ErrorMagic = "ZAZ$Error_messages";
// Compared for equality when loading, so after a change of this number files written earlier load
// as an empty store.
constexpr int32_t ErrorFormatVersion = 1;

const char* const VersionSQL = "SELECT ZAZ$VERSION FROM ZAZ$DATASETS_INFO WHERE DS_ID=:DS_ID";

using namespace cachefile;

// Holds the lock for a scope, so early returns and exceptions release it too. Methods nest it, as
// SaveToFile does around SaveToStream, which works because the lock is re-entrant for its thread.
struct Guard {
  explicit Guard(TCriticalSection* l) : L(l) { L->Enter(); }
  ~Guard() { L->Leave(); }
  TCriticalSection* L;
};

// Writes through a stream built by `write` into the file; a failure leaves no half-written promise.
template <class F>
void WriteFileIgnoringErrors(const String& fileName, F&& write) {
  // The inner handler frees the stream and passes the error on, the outer one drops it. A failure
  // midway leaves a short file, which the LoadFromStream methods are prepared for.
  try {
    TFileStream* file = New<TFileStream>(fileName, fmCreate);
    try {
      write(file);
    } catch (...) {
      file->Free();
      throw;
    }
    file->Free();
  } catch (const Exception&) {
  }
}

// Unlike in writing, an error from opening the file reaches the caller. The result says only that
// the file was there, not that `read` found anything usable in it.
template <class F>
bool ReadFileIfExists(const String& fileName, F&& read) {
  if (!FileExists(fileName)) return false;
  TFileStream* file = New<TFileStream>(fileName, fmOpenRead);
  try {
    read(file);
  } catch (...) {
    file->Free();
    throw;
  }
  file->Free();
  return true;
}

// Lines ended by CR LF, as the file keeps them.
String ListText(TStringList* list) {
  String text;
  for (int32_t i = 0; i < list->Count(); ++i) text += list->Strings(i) + "\r\n";
  return text;
}

bool HasColumn(TFIBQuery* q, const char* name) { return q->FindField(name) != nullptr; }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// TpDataSetInfo

TpDataSetInfo::TpDataSetInfo(const String& dbName)
    : DBName(dbName),
      SelectSQL(New<TStringList>()),
      InsertSQL(New<TStringList>()),
      UpdateSQL(New<TStringList>()),
      DeleteSQL(New<TStringList>()),
      RefreshSQL(New<TStringList>()) {}

// The constructor creates the five lists and this object owns them. The members are public, so
// callers may fill the lists but must not free them.
TpDataSetInfo::~TpDataSetInfo() {
  for (TStringList* l : {SelectSQL, InsertSQL, UpdateSQL, DeleteSQL, RefreshSQL}) l->Free();
}

// Reading runs in a transaction of its own, so the caller's transactions are neither started nor
// ended. An exception halfway can leave `info` partly filled; the caller should then discard it,
// as GetDataSetInfo does.
void ReadDataSetInfo(TFIBDatabase* database, int32_t dataSetID, TpDataSetInfo* info, const String& dataSetName) {
  if (dataSetID <= 0) throw Exception(dataSetName + ".DataSet_ID should be greater than 0");
  if (!database) throw Exception("Database is not assigned");
  if (!database->UseRepositories().Contains(urDataSetInfo))
    throw Exception("Can't use ZAZ$DATASETS_INFO.\r\nurDataSetInfo not included into Database.UseRepositories.");
  if (!DataSetsInfoExists(database)) throw Exception("Table ZAZ$DATASETS_INFO does not exist.");
  TFIBTransaction* tr = New<TFIBTransaction>(nullptr);
  TFIBQuery* q = New<TFIBQuery>(nullptr);
  try {
    tr->SetDefaultDatabase(database);
    tr->StartTransaction();
    q->SetDatabase(database);
    q->SetTransaction(tr);
    // The ID is an integer, so the text cannot carry anything but digits.
    q->SQL()->SetText("SELECT * FROM ZAZ$DATASETS_INFO WHERE DS_ID=" + IntToStr(dataSetID));
    q->ExecQuery();
    if (!q->Eof()) {
      info->SelectSQL->SetText(q->FieldByName("SELECT_SQL")->GetAsString());
      info->UpdateSQL->SetText(q->FieldByName("UPDATE_SQL")->GetAsString());
      info->InsertSQL->SetText(q->FieldByName("INSERT_SQL")->GetAsString());
      info->DeleteSQL->SetText(q->FieldByName("DELETE_SQL")->GetAsString());
      info->RefreshSQL->SetText(q->FieldByName("REFRESH_SQL")->GetAsString());
      info->KeyField = q->FieldByName("KEY_FIELD")->GetAsString();
      info->GeneratorName = q->FieldByName("NAME_GENERATOR")->GetAsString();
      info->Description = q->FieldByName("DESCRIPTION")->GetAsString();
      // These four columns are optional. `SELECT *` brings whatever the table has, while naming a
      // missing column would make the query fail. Without the column the member keeps its value,
      // in a new entry version 0 and false for the flag.
      if (HasColumn(q, "ZAZ$VERSION")) info->Version = q->FieldByName("ZAZ$VERSION")->GetAsInteger();
      if (HasColumn(q, "UPDATE_TABLE_NAME")) info->UpdateTableName = q->FieldByName("UPDATE_TABLE_NAME")->GetAsString();
      if (HasColumn(q, "UPDATE_ONLY_MODIFIED_FIELDS"))
        info->UpdateOnlyModifiedFields = q->FieldByName("UPDATE_ONLY_MODIFIED_FIELDS")->GetAsInteger() == 1;
      if (HasColumn(q, "CONDITIONS")) info->Conditions = q->FieldByName("CONDITIONS")->GetAsString();
    }
    q->CloseCursor();
    tr->Commit();
  } catch (...) {
    // The query goes before the transaction it is attached to, here and on the normal path below.
    q->Free();
    tr->Free();
    throw;
  }
  q->Free();
  tr->Free();
}

// ---------------------------------------------------------------------------------------------------
// TpDataSetInfoCollect

TpDataSetInfoCollect::TpDataSetInfoCollect() : FLock(New<TCriticalSection>()) {}

// Takes no guard because the lock itself is freed here; no other thread may still be using the
// cache.
TpDataSetInfoCollect::~TpDataSetInfoCollect() {
  ClearLocked();
  FreeAndNil(FLock);
}

int32_t TpDataSetInfoCollect::Count() const { return static_cast<int32_t>(FItems.size()); }

void TpDataSetInfoCollect::ClearLocked() {
  for (auto& item : FItems) item.second->Free();
  FItems.clear();
}

void TpDataSetInfoCollect::Clear() {
  Guard guard(FLock);
  ClearLocked();
}

// The cache keeps owning the returned object, which lives until its entry is removed, cleared,
// reloaded or replaced after a version check, so callers should hold Lock() while using it. The
// lock also covers the server calls: a second thread asking for the same ID waits and then finds
// the entry instead of inserting another.
TpDataSetInfo* TpDataSetInfoCollect::GetDataSetInfo(TFIBDatabase* database, TFIBTransaction* transaction,
                                                    int32_t dataSetID) {
  if (!database || dataSetID == 0) return nullptr;
  Guard guard(FLock);
  const String key = IntToStr(dataSetID);
  // The binary search finds the first entry with the key, and the walk over equal keys picks the
  // one for this database. Keys compare as text, so "10" sorts before "9".
  auto find = [&] {
    auto it = std::lower_bound(FItems.begin(), FItems.end(), key,
                               [](const auto& item, const String& k) { return item.first < k; });
    for (; it != FItems.end() && it->first == key; ++it)
      if (it->second->DBName == database->DBName()) return it;
    return FItems.end();
  };
  auto it = find();
  // FValidateAfterLoad is looked at here and not while loading, so it may be set after the file
  // was read.
  if (it != FItems.end() && it->second->NeedsValidation && FValidateAfterLoad) {
    TFIBTransaction* tr = transaction ? transaction : database->DefaultTransaction();
    int32_t version = 0;
    if (tr) {
      TFIBQuery* q = nullptr;
      try {
        q = AcquireCachedQuery(tr, VersionSQL);
        if (q) {
          q->SetOptions(q->Options() + qoStartTransaction);
          q->ParamByName("DS_ID")->SetAsInteger(dataSetID);
          q->ExecQuery();
          if (!q->Eof()) version = q->Fields(0)->GetAsInteger();
          q->CloseCursor();
        }
      } catch (const Exception&) {
        // A repository without row versions: the row counts as version 0, as it was read.
        version = 0;
      }
      // Stands after the try block so that the query is also given back when its execution failed.
      if (q) ReleaseCachedQuery(q);
    }
    // With version 3 in the file and 4 on the server, the entry is freed and the row read anew
    // below. A missing row, no transaction or a failed query all count as 0, which confirms an
    // entry stored with 0 and discards others. A match clears the flag, so the entry is not
    // checked again.
    if (version == it->second->Version) {
      it->second->NeedsValidation = false;
    } else {
      it->second->Free();
      FItems.erase(it);
      it = FItems.end();
    }
  }
  if (it != FItems.end()) return it->second;
  if (database->DBName().empty())
    throw Exception("Can't get info for " + key + "\r\nDatabase is not assigned");
  auto* info = New<TpDataSetInfo>(database->DBName());
  // The entry joins the list only after a complete read. A failure, such as the one a negative ID
  // causes, caches nothing, and the next call tries again.
  try {
    ReadDataSetInfo(database, dataSetID, info);
  } catch (...) {
    info->Free();
    throw;
  }
  // Inserting behind the entries with the same key keeps the list sorted, which the binary search
  // above depends on.
  FItems.insert(std::upper_bound(FItems.begin(), FItems.end(), key,
                                 [](const String& k, const auto& item) { return k < item.first; }),
                {key, info});
  return info;
}

void TpDataSetInfoCollect::RemoveDataSetInfo(TFIBDatabase* database, int32_t dataSetID) {
  if (!database) return;
  Guard guard(FLock);
  const String key = IntToStr(dataSetID);
  for (auto it = FItems.begin(); it != FItems.end(); ++it)
    if (it->first == key && it->second->DBName == database->DBName()) {
      it->second->Free();
      FItems.erase(it);
      return;
    }
}

// NeedsValidation is not written, because loading sets it.
void TpDataSetInfoCollect::SaveToStream(TStream* s) {
  Guard guard(FLock);
  WriteStr(s, DataSetMagic);
  WriteInt(s, DataSetFormatVersion);
  WriteInt(s, static_cast<int32_t>(FItems.size()));
  for (const auto& [key, info] : FItems) {
    WriteStr(s, key);
    WriteStr(s, info->DBName);
    WriteInt(s, info->Version);
    for (TStringList* l : {info->SelectSQL, info->InsertSQL, info->UpdateSQL, info->DeleteSQL, info->RefreshSQL})
      WriteStr(s, ListText(l));
    for (const String* v :
         {&info->KeyField, &info->GeneratorName, &info->Description, &info->UpdateTableName, &info->Conditions})
      WriteStr(s, *v);
    const uint8_t b = info->UpdateOnlyModifiedFields ? 1 : 0;
    s->WriteBuffer(&b, 1);
  }
}

void TpDataSetInfoCollect::LoadFromStream(TStream* s) {
  Guard guard(FLock);
  ClearLocked();
  try {
    const int64_t start = s->Position();
    if (s->Size() - start < 9) return;
    char magic[9];
    s->ReadBuffer(magic, 9);
    // The mark may stand as nine bare characters or in the form ReadStr takes, the counterpart of
    // the WriteStr used for saving. The second try needs the position back at the start.
    if (String(magic, 9) != DataSetMagic) {
      s->SetPosition(start);
      if (ReadStr(s) != DataSetMagic) return;
    }
    if (ReadInt(s) <= 0) return;
    const int32_t count = ReadInt(s);
    for (int32_t i = 0; i < count; ++i) {
      const String key = ReadStr(s);
      auto* info = New<TpDataSetInfo>(ReadStr(s));
      FItems.emplace_back(key, info);
      info->Version = ReadInt(s);
      for (TStringList* l : {info->SelectSQL, info->InsertSQL, info->UpdateSQL, info->DeleteSQL, info->RefreshSQL})
        l->SetText(ReadStr(s));
      for (String* v :
           {&info->KeyField, &info->GeneratorName, &info->Description, &info->UpdateTableName, &info->Conditions})
        *v = ReadStr(s);
      uint8_t b;
      s->ReadBuffer(&b, 1);
      info->UpdateOnlyModifiedFields = b != 0;
      info->NeedsValidation = true;
    }
  } catch (const Exception&) {
    // A damaged file keeps what was read; every entry is checked before use when validating.
  }
  // Lookups need sorted keys, and the order in the file is not relied on.
  std::stable_sort(FItems.begin(), FItems.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

void TpDataSetInfoCollect::SaveToFile(const String& fileName) {
  Guard guard(FLock);
  // Deleting the file keeps the next start from loading entries that have since been dropped.
  if (FItems.empty()) {
    if (FileExists(fileName)) DeleteFile(fileName);
    return;
  }
  WriteFileIgnoringErrors(fileName, [&](TStream* s) { SaveToStream(s); });
}

bool TpDataSetInfoCollect::LoadFromFile(const String& fileName) {
  Guard guard(FLock);
  ClearLocked();
  return ReadFileIfExists(fileName, [&](TStream* s) { LoadFromStream(s); });
}

// ---------------------------------------------------------------------------------------------------
// TpErrorMessagesCollect

TpErrorMessagesCollect::~TpErrorMessagesCollect() { Clear(); }

void TpErrorMessagesCollect::Clear() {
  for (auto& db : FDatabases)
    for (auto& m : db.second) m.second->Free();
  FDatabases.clear();
  FHighestVersion = 0;
}

// With version 2 held, adding version 2 again keeps the old text, while version 3 replaces text
// and version inside the same object, so pointers from FindMessage stay valid. The highest version
// is tracked across all databases.
void TpErrorMessagesCollect::AddMessage(const String& database, const String& key, int32_t version,
                                        const String& text) {
  auto& messages = FDatabases[database];
  auto it = messages.find(key);
  if (it == messages.end()) {
    messages.emplace(key, New<TpErrorMessage>(text, version));
  } else if (version > it->second->Version) {
    it->second->Text = text;
    it->second->Version = version;
  }
  FHighestVersion = std::max(FHighestVersion, version);
}

// Uses find and not the index operator, which would add an empty entry for an unknown database.
TpErrorMessage* TpErrorMessagesCollect::FindMessage(const String& database, const String& key) const {
  auto db = FDatabases.find(database);
  if (db == FDatabases.end()) return nullptr;
  auto it = db->second.find(key);
  return it == db->second.end() ? nullptr : it->second;
}

void TpErrorMessagesCollect::SaveToStream(TStream* s) {
  WriteInt(s, ErrorFormatVersion);
  WriteStr(s, ErrorMagic);
  WriteInt(s, FHighestVersion);
  WriteInt(s, static_cast<int32_t>(FDatabases.size()));
  for (const auto& [name, messages] : FDatabases) {
    WriteStr(s, name);
    WriteInt(s, static_cast<int32_t>(messages.size()));
    for (const auto& [key, m] : messages) {
      WriteInt(s, m->Version);
      WriteStr(s, key);
      WriteStr(s, m->Text);
    }
  }
}

void TpErrorMessagesCollect::LoadFromStream(TStream* s) {
  Clear();
  try {
    if (ReadInt(s) != ErrorFormatVersion || ReadStr(s) != ErrorMagic) return;
    const int32_t highest = ReadInt(s);
    const int32_t databases = ReadInt(s);
    for (int32_t d = 0; d < databases; ++d) {
      const String name = ReadStr(s);
      const int32_t count = ReadInt(s);
      for (int32_t i = 0; i < count; ++i) {
        const int32_t version = ReadInt(s);
        const String key = ReadStr(s);
        AddMessage(name, key, version, ReadStr(s));
      }
    }
    // Set last, because AddMessage has been raising the value on the way. When an error cuts
    // loading short, the highest version among the messages read stands instead.
    FHighestVersion = highest;
  } catch (const Exception&) {
    // A damaged file keeps what was read so far.
  }
}

void TpErrorMessagesCollect::SaveToFile(const String& fileName) {
  if (FDatabases.empty()) {
    if (FileExists(fileName)) DeleteFile(fileName);
    return;
  }
  WriteFileIgnoringErrors(fileName, [&](TStream* s) { SaveToStream(s); });
}

bool TpErrorMessagesCollect::LoadFromFile(const String& fileName) {
  Clear();
  return ReadFileIfExists(fileName, [&](TStream* s) { LoadFromStream(s); });
}

// The object is created at the first call, which C++ makes thread-safe for a local static, and
// nothing here frees it.
TpDataSetInfoCollect* ListDataSetInfo() {
  static TpDataSetInfoCollect* cache = New<TpDataSetInfoCollect>();
  return cache;
}

TpErrorMessagesCollect* ListErrorMessages() {
  static TpErrorMessagesCollect* store = New<TpErrorMessagesCollect>();
  return store;
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TpDataSetInfo)
RTL_DEFINE_CLASS(TpDataSetInfoCollect)
RTL_DEFINE_CLASS(TpErrorMessage)
RTL_DEFINE_CLASS(TpErrorMessagesCollect)

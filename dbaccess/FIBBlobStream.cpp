/*
 * Loads, edits and stores database blobs as in-memory streams, with an optional file cache in
 * front of the server. Read, Write and Seek go through EnsureLoaded, which starts an empty blob,
 * accepts client-filled contents or calls LoadFromServer; that opens the blob, tries its swap file
 * and falls back to the segment calls. The first change sets the loaded buffer aside as the old
 * value, and FinalizeBlob later sends the current buffer to the server under a new identifier.
 * Swap files are written by WriteContents, checked by ReadContents and pruned by the validation
 * walk, which needs only the start of their header. One process-wide lock serialises that file
 * work between streams and the validation thread.
 */
#include "dbaccess/FIBBlobStream.h"

#include <ibase.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "dbaccess/FIBDatabase.h"
#include "dbaccess/FIBErrors.h"
#include "dbaccess/IB_Intf.h"
#include "dbaccess/pFIBProps.h"
#include "rtl/Files.h"
#include "rtl/SysUtils.h"

const fbapi::ISC_QUAD NullQuad{};

namespace {

constexpr char SwapSignature[] = "ZAZ$BLOB_BODY";
// The count leaves out the terminating zero, so the file holds just the 13 characters.
constexpr int32_t SwapSignatureLength = 13;
// ReadContents refuses a file with another version and ValidateSwapFile deletes it, so a change to
// the layout in WriteContents needs a new number here.
constexpr int32_t SwapVersion = 1;
// The segment calls count bytes in an unsigned short, so this is the largest piece one call can
// carry.
constexpr int32_t MaxSegment = 65535;

// Every swap file of the process is created, read, checked and deleted under this lock.
std::recursive_mutex& SwapLock() {
  // Recursive because LoadFromSwapFile and WriteSwapFile hold it while they call ReadContents and
  // WriteContents, and those may run EnsureLoaded, which can come back to the swap routines on the
  // same thread.
  static std::recursive_mutex lock;
  return lock;
}

[[noreturn]] void UnknownLibrary(const char* operation) {
  throw Exception(Format("Can't perform operation %s. Unknown client library", {operation}));
}

bool IsZero(const fbapi::ISC_QUAD& q) { return q.gds_quad_high == 0 && q.gds_quad_low == 0; }

// A file that ends early gives false here instead of an exception, which lets the header checks
// treat it as a mismatch.
bool ReadExact(TStream* s, void* buffer, int32_t count) { return s->Read(buffer, count) == count; }

}  // namespace

bool QuadsEqual(const fbapi::ISC_QUAD& a, const fbapi::ISC_QUAD& b) {
  return a.gds_quad_high == b.gds_quad_high && a.gds_quad_low == b.gds_quad_low;
}

// --- handle routines ------------------------------------------------------------------------------------

void GetBlobInfo(IIBClientLibrary* library, isc_blob_handle* handle, int32_t& numSegments, int32_t& maxSegment,
                 int32_t& totalSize, int16_t& blobType) {
  if (!library) UnknownLibrary("GetBlobInfo");
  const ISC_SCHAR items[] = {isc_info_blob_num_segments, isc_info_blob_max_segment, isc_info_blob_total_length,
                             isc_info_blob_type};
  // Zero-filled, and walked below as a run of clusters: one item byte, a two-byte length, then the
  // value in that many bytes. A four-byte value therefore moves the index by 7.
  ISC_SCHAR result[100] = {};
  if (library->isc_blob_info(StatusVector(), handle, static_cast<short>(sizeof items), items,
                             static_cast<short>(sizeof result), result) > 0)
    RaiseServerError(library, nullptr);
  int32_t i = 0;
  while (i + 3 <= static_cast<int32_t>(sizeof result)) {
    const uint8_t item = static_cast<uint8_t>(result[i]);
    if (item == isc_info_end) break;
    const int32_t length = library->isc_vax_integer(result + i + 1, 2);
    // A cluster whose value would run past the 100 bytes ends the walk. Outputs whose items were
    // not reached keep what the caller put in them, so callers should initialise them.
    if (length < 0 || i + 3 + length > static_cast<int32_t>(sizeof result)) break;
    const int32_t value = library->isc_vax_integer(result + i + 3, static_cast<short>(length));
    switch (item) {
      case isc_info_blob_num_segments: numSegments = value; break;
      case isc_info_blob_max_segment: maxSegment = value; break;
      case isc_info_blob_total_length: totalSize = value; break;
      case isc_info_blob_type: blobType = static_cast<int16_t>(value); break;
      default: break;
    }
    i += length + 3;
  }
}

void ReadBlob(IIBClientLibrary* library, isc_blob_handle* handle, char* buffer, int32_t length) {
  if (!library) UnknownLibrary("ReadBlob");
  int32_t offset = 0;
  while (offset < length) {
    const auto ask = static_cast<unsigned short>(std::min(length - offset, MaxSegment));
    unsigned short got = 0;
    const ISC_STATUS r = library->isc_get_segment(StatusVector(), handle, &got, ask, buffer + offset);
    // isc_segment only says that the segment is longer than the piece asked for; the rest of it
    // comes with the next call, so it is not an error.
    if (r != 0 && StatusVector()[1] != isc_segment) RaiseServerError(library, nullptr);
    if (got == 0) break;  // the server reported less than it holds: no endless loop
    offset += got;
  }
}

// Cuts the buffer into segments of at most MaxSegment bytes: 150000 bytes go out as 65535, 65535
// and 18930. A length of zero makes no call and leaves the blob empty. The caller closes or
// cancels the handle.
void WriteBlob(IIBClientLibrary* library, isc_blob_handle* handle, const char* buffer, int32_t length) {
  if (!library) UnknownLibrary("WriteBlob");
  int32_t offset = 0;
  while (offset < length) {
    const auto piece = static_cast<unsigned short>(std::min(length - offset, MaxSegment));
    if (library->isc_put_segment(StatusVector(), handle, piece, buffer + offset) > 0)
      RaiseServerError(library, nullptr);
    offset += piece;
  }
}

bool BlobExist(IIBClientLibrary* library, isc_db_handle* db, isc_tr_handle* tr, const fbapi::ISC_QUAD& id) {
  if (!library) UnknownLibrary("BlobExist");
  try {
    isc_blob_handle blob = 0;
    // The open call takes a pointer to a modifiable identifier, so it gets a copy of the caller's
    // constant one.
    fbapi::ISC_QUAD quad = id;
    if (library->isc_open_blob2(StatusVector(), db, tr, &blob, &quad, 0, nullptr) != 0) return false;
    ISC_STATUS status[StatusVectorLength];
    library->isc_close_blob(status, &blob);
    return true;
  } catch (...) {
    return false;
  }
}

// --- the stream ----------------------------------------------------------------------------------------

TFIBBlobStream::TFIBBlobStream() : TFIBBlobStream(-1, {}, String(), String(), nullptr) {}

TFIBBlobStream::TFIBBlobStream(int32_t fieldNo, const std::vector<Variant>& keyValues, const String& fieldName,
                               const String& tableName, TFIBBlobStreamList* ownerList)
    : TableName(tableName), FieldName(fieldName), KeyValues(keyValues), FOwnerList(ownerList), FFieldNo(fieldNo) {
  // The stream remembers its slot so that the destructor can take it out of the list without a
  // search. The list holds plain pointers and must outlive the streams in it.
  if (FOwnerList) {
    FIndexInOwner = static_cast<int32_t>(FOwnerList->size());
    FOwnerList->push_back(this);
  }
}

TFIBBlobStream* TFIBBlobStream::CreateForField(int32_t fieldNo, const std::vector<Variant>& keyValues,
                                               const String& fieldName, const String& tableName,
                                               TFIBBlobStreamList* ownerList) {
  return new TFIBBlobStream(fieldNo, keyValues, fieldName, tableName, ownerList);
}

TFIBBlobStream::~TFIBBlobStream() {
  // An exception must not leave a destructor, so a failure to close the handle is dropped.
  try {
    CloseBlob();
  } catch (...) {
  }
  std::free(FBuffer);
  std::free(FOldBuffer);
  // The last stream moves into the freed slot, which keeps removal cheap but does not keep the
  // order. With A, B, C in the list, destroying A leaves C, B, and C's index becomes 0. Code that
  // walks the list while deleting streams must allow for this.
  if (FOwnerList && FIndexInOwner >= 0 && FIndexInOwner < static_cast<int32_t>(FOwnerList->size())) {
    TFIBBlobStream* last = FOwnerList->back();
    if (last != this) {
      (*FOwnerList)[static_cast<size_t>(FIndexInOwner)] = last;
      last->FIndexInOwner = FIndexInOwner;
    }
    FOwnerList->pop_back();
  }
}

// Like the transaction, identifier and mode setters, this only drops the loaded mark. The buffer
// stays allocated, and the next access decides again through EnsureLoaded where the contents come
// from.
void TFIBBlobStream::SetDatabase(TFIBDatabase* v) {
  FDatabase = v;
  FLoaded = false;
}

void TFIBBlobStream::SetTransaction(TFIBTransaction* v) {
  FTransaction = v;
  FLoaded = false;
}

void TFIBBlobStream::SetBlobId(const fbapi::ISC_QUAD& id) {
  FBlobId = id;
  FLoaded = false;
}

void TFIBBlobStream::SetMode(uint8_t v) {
  FMode = v;
  FLoaded = false;
}

// Null without a database; the handle routines above turn that into an exception.
IIBClientLibrary* TFIBBlobStream::Library() const { return FDatabase ? FDatabase->ClientLibrary() : nullptr; }

void TFIBBlobStream::CheckReadable() const {
  if (FMode == bmsWrite) RaiseClientError(35);
}

// Client-filled contents may be changed even in read mode, since they were put in from this side
// and not fetched. FinalizeBlob still writes nothing in that mode.
void TFIBBlobStream::CheckWritable() const {
  if (FMode == bmsRead && !FClientFilled) RaiseClientError(36);
}

// Raises one error for an object that was never assigned and another for one that is assigned but
// not connected or not in a transaction.
void TFIBBlobStream::CheckHandles() {
  if (!FDatabase || !FDatabase->Connected()) {
    if (FDatabase) RaiseClientError(12, {"BlobStream"});
    RaiseClientError(21, {"BlobStream"});
  }
  if (!FTransaction || !FTransaction->InTransaction()) {
    if (FTransaction) RaiseClientError(15, {"BlobStream"});
    RaiseClientError(22, {"BlobStream"});
  }
}

// With a transaction assigned, the status goes through its Call; otherwise a positive status
// raises here, and only when the caller asks for it.
ISC_STATUS TFIBBlobStream::CheckStatus(ISC_STATUS status, bool raise) {
  if (FTransaction) return FTransaction->Call(status, raise);
  if (raise && status > 0) RaiseServerError(Library(), this);
  return status;
}

void TFIBBlobStream::CloseBlob() {
  if (!FHandle) return;
  if (IIBClientLibrary* lib = Library()) {
    // A status vector of its own keeps this close from overwriting an error that still waits in
    // the shared one.
    ISC_STATUS status[StatusVectorLength];
    lib->isc_close_blob(status, &FHandle);
  }
  FHandle = 0;
}

// Decides once per load where the contents come from. Client-filled contents are taken as they
// are, write mode or a null identifier in read/write mode starts an empty blob, and everything
// else is fetched. LoadFromServer sets FLoaded itself only when the swap file served, in which
// case there is no point in writing that file again.
void TFIBBlobStream::EnsureLoaded() {
  if (FLoaded) return;
  if (FClientFilled) {
    FLoaded = true;
    return;
  }
  if (FMode == bmsWrite || (FMode == bmsReadWrite && IsZero(FBlobId))) {
    NewBlob();
  } else {
    LoadFromServer();
    if (FLoaded) return;  // came from the swap file
  }
  // Must be set before SaveToSwap: WriteContents calls EnsureLoaded, which would otherwise fetch
  // the blob again from inside this call.
  FLoaded = true;
  SaveToSwap();
}

// Truncate marks the stream modified, so a new blob that nobody writes to is still created, empty,
// by FinalizeBlob.
void TFIBBlobStream::NewBlob() {
  CheckWritable();
  FBlobId = NullQuad;
  Truncate();
}

// Opens the blob on the server even when a swap file exists, because the length reported there is
// what the file's header is checked against. The handle is closed and zeroed before a normal
// return, and by the catch block on failure.
void TFIBBlobStream::LoadFromServer() {
  CheckReadable();
  CheckHandles();
  IIBClientLibrary* lib = Library();
  isc_db_handle db = FDatabase->Handle();
  isc_tr_handle tr = FTransaction->Handle();
  FHandle = 0;
  CheckStatus(lib->isc_open_blob2(StatusVector(), &db, &tr, &FHandle, &FBlobId, 0, nullptr), true);
  try {
    // A length of 3221225472 bytes arrives as -1073741824; adding 2^32 restores the true figure
    // for the message.
    int32_t total = 0;
    GetBlobInfo(lib, &FHandle, FNumSegments, FMaxSegmentSize, total, FBlobType);
    // The server's 32-bit length: one that came negative is a blob beyond what a stream holds.
    if (total < 0) RaiseClientErrorMsg("A blob of %d bytes is too large to be held", {int64_t{total} + 0x100000000});
    // Both sources fill a buffer that already has its final size: ReadContents compares the length
    // in the file with FSize, and ReadBlob writes straight into FBuffer.
    SetSize(total);
    if (SwapUsable()) {
      String fileName = SwapFileName(false);
      bool canLoad = true;
      if (FDatabase->BeforeLoadBlobFromSwap.Assigned())
        FDatabase->BeforeLoadBlobFromSwap(TableName, FieldName, KeyValues, fileName, canLoad);
      if (canLoad && !fileName.empty()) {
        if (LoadFromSwapFile(fileName, true)) {
          FLoaded = true;
          FPosition = 0;
          ISC_STATUS status[StatusVectorLength];
          const ISC_STATUS r = lib->isc_close_blob(status, &FHandle);
          FHandle = 0;
          if (r > 0) RaiseServerError(lib, this);
          if (FDatabase->AfterLoadBlobFromSwap.Assigned())
            FDatabase->AfterLoadBlobFromSwap(TableName, FieldName, KeyValues, fileName);
          return;
        }
        // Reached when the file is absent or does not match this blob. It is removed, the contents
        // come from the server instead, and EnsureLoaded may then write a fresh file.
        std::lock_guard<std::recursive_mutex> guard(SwapLock());
        DeleteFile(fileName);
      }
    }
    ReadBlob(lib, &FHandle, FBuffer, FSize);
    // Runs after the whole blob has arrived. The filter works on the buffer and its size together,
    // so FSize may afterwards differ from the length the server gave.
    FDatabase->ApplyBlobFilter(FBuffer, FSize, false, FBlobSubType);
  } catch (...) {
    ISC_STATUS status[StatusVectorLength];
    lib->isc_close_blob(status, &FHandle);
    FHandle = 0;
    throw;
  }
  const ISC_STATUS r = lib->isc_close_blob(StatusVector(), &FHandle);
  FHandle = 0;
  CheckStatus(r, true);
  FPosition = 0;
}

int32_t TFIBBlobStream::Read(void* buffer, int32_t count) {
  CheckReadable();
  EnsureLoaded();
  // Seek does not bound the position, so one before the start or past the end has to be caught
  // here; it reads nothing.
  if (count <= 0 || FPosition < 0 || FPosition >= FSize) return 0;
  const auto n = static_cast<int32_t>(std::min<int64_t>(count, FSize - FPosition));
  std::memcpy(buffer, FBuffer + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int32_t TFIBBlobStream::Write(const void* buffer, int32_t count) {
  CheckWritable();
  EnsureLoaded();
  // Setting the old contents aside leaves the stream empty, so the first write after a load
  // replaces the contents instead of patching them. With 10 bytes loaded and the position at 0,
  // writing 3 bytes leaves a size of 3.
  if (FSaveOldOnChange) SaveOldValue();
  if (count <= 0) return count;
  if (FPosition < 0) RaiseClientErrorMsg("Blob stream position is negative.");
  // A sum that would overflow is held at INT64_MAX, which SetSize then refuses, so the copy below
  // never runs with a wrapped end.
  const int64_t end = FPosition > INT64_MAX - count ? INT64_MAX : FPosition + count;
  if (end > FSize) SetSize(end);
  std::memcpy(FBuffer + FPosition, buffer, static_cast<size_t>(count));
  FPosition += count;
  FModified = true;
  return count;
}

int64_t TFIBBlobStream::Seek(int64_t offset, TSeekOrigin origin) {
  // Loading has to come first: a fetch resets FPosition to 0 and would undo a position set before
  // it, and soEnd needs the real FSize. Size() does not load, so Seek(0, soEnd) is the way to
  // learn the length of an untouched stream.
  EnsureLoaded();
  switch (origin) {
    case soBeginning: FPosition = offset; break;
    // Saturated: a position beyond any contents reads nothing and cannot be written to either way.
    case soCurrent:
      if (__builtin_add_overflow(FPosition, offset, &FPosition)) FPosition = offset < 0 ? INT64_MIN : INT64_MAX;
      break;
    case soEnd:
      if (__builtin_add_overflow(int64_t{FSize}, offset, &FPosition)) FPosition = INT64_MAX;
      break;
  }
  return FPosition;
}

// Changes only the buffer and its size: it neither loads, nor marks the stream modified, nor moves
// the position. Negative sizes count as 0.
void TFIBBlobStream::SetSize(int64_t newSize) {
  // The contents are one buffer with a 32-bit size, as the segment calls that carry them count.
  if (newSize > INT32_MAX) RaiseClientErrorMsg("A blob of %d bytes is too large to be held", {newSize});
  const auto size = static_cast<int32_t>(std::max<int64_t>(newSize, 0));
  if (size == FSize) return;
  void* p = FBuffer;
  ReallocZeroed(p, static_cast<size_t>(FSize), static_cast<size_t>(std::max(size, 0)));
  FBuffer = static_cast<char*>(p);
  FSize = std::max(size, 0);
}

// Hands the buffer over instead of copying it, so the current contents become empty at no cost.
// Clearing the flag keeps later changes from replacing the saved contents with half-edited ones,
// until a finalize or a revert sets it again.
void TFIBBlobStream::SaveOldValue() {
  std::free(FOldBuffer);
  FOldBuffer = FBuffer;
  FOldSize = FSize;
  FBuffer = nullptr;
  FSize = 0;
  FSaveOldOnChange = false;
}

void TFIBBlobStream::Truncate() {
  FModified = true;
  if (FSaveOldOnChange) SaveOldValue();
  else SetSize(0);
}

// The real write leaves FModified and FSaveOldOnChange as they were; only a markOnly call closes
// the round of changes. Contents that were never loaded, and read mode, are passed over even with
// force.
void TFIBBlobStream::FinalizeBlob(bool markOnly, bool force) {
  if (!FLoaded || FMode == bmsRead || !(FModified || force)) return;
  // The swap file, if there is one, no longer matches the contents, and SaveToSwap would skip the
  // stream while this flag is set.
  FInSwap = false;
  if (markOnly) {
    FSaveOldOnChange = true;
    FModified = false;
    return;
  }
  CheckHandles();
  IIBClientLibrary* lib = Library();
  // The new blob belongs to the update transaction when one is set, which need not be the one the
  // old contents were read in.
  TFIBTransaction* writeTr = GetWriteTransaction();
  if (!writeTr->InTransaction()) RaiseClientError(15, {"BlobStream"});
  isc_db_handle db = FDatabase->Handle();
  isc_tr_handle tr = writeTr->Handle();
  isc_blob_handle blob = 0;
  // The new identifier stays local until the blob has been closed without error, so a failed write
  // leaves FBlobId on the previous blob.
  fbapi::ISC_QUAD id{};
  writeTr->Call(lib->isc_create_blob2(StatusVector(), &db, &tr, &blob, &id, 0, nullptr), true);
  char* saved = nullptr;
  int32_t savedSize = FSize;
  const bool filtered = FDatabase->HasBlobFilter(FBlobSubType);
  try {
    if (filtered) {
      // The filter encodes FBuffer in place for the server, while readers of the stream still need
      // the plain contents. The copy goes back into FBuffer on success and on failure alike. At
      // least one byte is requested, so an empty blob gets a buffer too.
      saved = static_cast<char*>(std::malloc(static_cast<size_t>(std::max(FSize, 1))));
      if (FSize > 0) std::memcpy(saved, FBuffer, static_cast<size_t>(FSize));
      FDatabase->ApplyBlobFilter(FBuffer, FSize, true, FBlobSubType);
    }
    WriteBlob(lib, &blob, FBuffer, FSize);
  } catch (...) {
    ISC_STATUS status[StatusVectorLength];
    // Cancelling discards the partly written blob; closing it would keep a truncated one.
    lib->isc_cancel_blob(status, &blob);
    if (filtered) {
      std::free(FBuffer);
      FBuffer = saved;
      FSize = savedSize;
    }
    throw;
  }
  if (filtered) {
    std::free(FBuffer);
    FBuffer = saved;
    FSize = savedSize;
  }
  writeTr->Call(lib->isc_close_blob(StatusVector(), &blob), true);
  FBlobId = id;
}

// The order matters: the first call writes the contents and leaves FModified set, and the second
// needs that flag to mark them as written.
void TFIBBlobStream::Finalize() {
  FinalizeBlob(false, false);
  FinalizeBlob(true, false);
}

// Copies the saved contents back and arms FSaveOldOnChange, so the next change saves them anew.
// The buffer is resized first: going from 5 changed bytes to 12 old ones needs room for all 12.
// Does nothing unless the stream is loaded and modified.
void TFIBBlobStream::RevertToOldValue() {
  if (!FLoaded || !FModified) return;
  SetSize(FOldSize);
  if (FOldSize > 0) std::memcpy(FBuffer, FOldBuffer, static_cast<size_t>(FOldSize));
  FModified = false;
  FSaveOldOnChange = true;
  std::free(FOldBuffer);
  FOldBuffer = nullptr;
  FOldSize = 0;
  FPosition = 0;
}

void TFIBBlobStream::DiscardOldValue() {
  if (!FOldBuffer) return;
  std::free(FOldBuffer);
  FOldBuffer = nullptr;
  FOldSize = 0;
}

// Saved contents have no position of their own: each call copies from their first byte, at most
// FOldSize bytes. Without saved contents it is an ordinary Read, which does advance the position.
int32_t TFIBBlobStream::ReadOldValue(void* buffer, int32_t count) {
  if (!FOldBuffer) return Read(buffer, count);
  const int32_t n = std::max(0, std::min(count, FOldSize));
  std::memcpy(buffer, FOldBuffer, static_cast<size_t>(n));
  return n;
}

int64_t TFIBBlobStream::SeekOldValue(int64_t offset, TSeekOrigin origin) {
  if (!FOldBuffer) return Seek(offset, origin);
  return FOldSize;
}

// Unlike SetBlobId it keeps FLoaded, since the contents in memory are the ones the new identifier
// stands for.
void TFIBBlobStream::AssignNewBlobId(const fbapi::ISC_QUAD& id) {
  FBlobId = id;
  SaveToSwap();
}

// Loads before sizing the string, because FSize means nothing until then. The position ends up
// after the last byte.
String TFIBBlobStream::ReadAsString() {
  CheckReadable();
  EnsureLoaded();
  FPosition = 0;
  String s(static_cast<size_t>(FSize), '\0');
  if (FSize > 0) Read(s.data(), FSize);
  return s;
}

// Keys 7 and 2 give "7_2". Different keys can join to the same text, as "A_B", "C" and "A", "B_C"
// do; the blob identifier in the swap header then tells the files apart.
String TFIBBlobStream::KeysText() const {
  String text;
  for (size_t i = 0; i < KeyValues.size(); ++i) {
    if (i) text += '_';
    text += VarToStr(KeyValues[i]);
  }
  return text;
}

// The target is emptied first, and an empty blob leaves it empty, without even a header. With the
// header, the fixed part takes 33 bytes and each text adds a four-byte length: table DOC, field
// BODY and key 7 put the data at offset 53. ReadContents reads the same fields in the same order,
// so the two must change together.
void TFIBBlobStream::WriteContents(TStream* stream, bool withHeader) {
  CheckReadable();
  EnsureLoaded();
  stream->SetSize(0);
  stream->SetPosition(0);
  if (FSize == 0) return;
  FPosition = 0;
  if (!withHeader) {
    stream->WriteBuffer(FBuffer, FSize);
    return;
  }
  char* data = FBuffer;
  int32_t length = FSize;
  const bool filtered = FDatabase && FDatabase->HasBlobFilter(FBlobSubType);
  if (filtered) {
    // The swap file holds the encoded form, as the server does. Encoding works on a copy so that
    // the stream keeps its plain contents.
    data = static_cast<char*>(std::malloc(static_cast<size_t>(FSize)));
    std::memcpy(data, FBuffer, static_cast<size_t>(FSize));
    FDatabase->ApplyBlobFilter(data, length, true, FBlobSubType);
  }
  // Frees the encoded copy even when a write to the target throws. It is built after the filter,
  // which may have replaced the pointer, and leaves FBuffer alone when no copy was made.
  struct Freer {
    char* p;
    bool own;
    ~Freer() {
      if (own) std::free(p);
    }
  } freer{data, filtered};
  auto putInt = [&](int32_t v) { stream->WriteBuffer(&v, 4); };
  auto putText = [&](const String& s) {
    putInt(static_cast<int32_t>(s.size()));
    if (!s.empty()) stream->WriteBuffer(s.data(), static_cast<int32_t>(s.size()));
  };
  stream->WriteBuffer(SwapSignature, SwapSignatureLength);
  putInt(SwapVersion);
  stream->WriteBuffer(&FBlobId, 8);
  putInt(length);
  putInt(static_cast<int32_t>(KeyValues.size()));
  putText(TableName);
  putText(FieldName);
  putText(KeysText());
  if (length > 0) stream->WriteBuffer(freer.p, length);
}

// Without a header the stream's contents are replaced and count as modified. With a header this is
// a step of loading: FBlobId and FSize must already describe the expected blob, and the first
// mismatch or short read returns false.
bool TFIBBlobStream::ReadContents(TStream* stream, bool withHeader) {
  if (!withHeader) {
    if (!FClientFilled) CheckWritable();
    EnsureLoaded();
    stream->SetPosition(0);
    const auto size = static_cast<int32_t>(stream->Size());
    SetSize(size);
    if (size > 0) stream->ReadBuffer(FBuffer, size);
    FModified = true;
    return true;
  }
  stream->SetPosition(0);
  char signature[SwapSignatureLength];
  if (!ReadExact(stream, signature, SwapSignatureLength) ||
      std::memcmp(signature, SwapSignature, SwapSignatureLength) != 0)
    return false;
  int32_t v = 0;
  if (!ReadExact(stream, &v, 4) || v != SwapVersion) return false;
  fbapi::ISC_QUAD id{};
  if (!ReadExact(stream, &id, 8) || !QuadsEqual(id, FBlobId)) return false;
  if (!ReadExact(stream, &v, 4) || v != FSize) return false;
  if (!ReadExact(stream, &v, 4) || v != static_cast<int32_t>(KeyValues.size())) return false;
  auto readText = [&](String& s) {
    int32_t n = 0;
    // The limit of 1048576 bytes keeps a damaged length field from asking for a huge string.
    if (!ReadExact(stream, &n, 4) || n < 0 || n > 1 << 20) return false;
    s.assign(static_cast<size_t>(n), '\0');
    return n == 0 || ReadExact(stream, s.data(), n);
  };
  String text;
  // A table or field name left empty in the file is accepted, but the key text below must match
  // exactly.
  if (!readText(text) || (!text.empty() && text != TableName)) return false;
  if (!readText(text) || (!text.empty() && text != FieldName)) return false;
  if (!readText(text) || text != KeysText()) return false;
  if (FSize > 0 && !ReadExact(stream, FBuffer, FSize)) return false;
  if (FDatabase) FDatabase->ApplyBlobFilter(FBuffer, FSize, false, FBlobSubType);
  return true;
}

bool TFIBBlobStream::SwapUsable() const {
  if (!FDatabase || FDatabase->ComponentState().Contains(csDesigning)) return false;
  TBlobSwapSupport* swap = FDatabase->BlobSwapSupport();
  return swap && swap->Active() && !swap->ResolveSwapDir().empty();
}

namespace {
// Table, column and key values become folder and file names: a part that could leave its folder (a
// separator, "." or "..") or that the file system cannot take gives the blob no swap file.
bool SafeSwapNamePart(const String& part) {
  // The explicit length of 3 makes the zero character part of the set searched for; without it the
  // literal would end before that character.
  return !part.empty() && part != "." && part != ".." && part.find_first_of(String("/\\\0", 3)) == String::npos;
}
}  // namespace

// For folder "/swap/", table DOC, field BODY and keys 7 and 2 the result is
// "/swap/DOC/BODY/7_2.blb". Loading passes false, so looking for a file creates no folders; saving
// passes true.
String TFIBBlobStream::SwapFileName(bool createFolders) const {
  if (!FDatabase || !FDatabase->BlobSwapSupport()) return String();
  if (!SafeSwapNamePart(TableName) || !SafeSwapNamePart(FieldName) || !SafeSwapNamePart(KeysText())) return String();
  const String dir = FDatabase->BlobSwapSupport()->ResolveSwapDir() + TableName + "/" + FieldName + "/";
  if (createFolders) {
    if (!ForceDirectories(dir)) return String();
  } else if (!DirectoryExists(dir)) {
    return String();
  }
  return dir + KeysText() + ".blb";
}

// Any exception counts as a file that cannot be used, and the caller goes on without it. FInSwap
// is set only after a file with a header has passed every check.
bool TFIBBlobStream::LoadFromSwapFile(const String& fileName, bool withHeader) {
  std::lock_guard<std::recursive_mutex> guard(SwapLock());
  try {
    if (!FileExists(fileName)) return false;
    TFileStream file(fileName, fmOpenRead);
    const bool ok = ReadContents(&file, withHeader);
    FInSwap = withHeader && ok;
    return ok;
  } catch (...) {
    return false;
  }
}

// Failures are swallowed because the file is only a copy of what the server holds. A file cut
// short by one fails the checks in ReadContents at the next load and is deleted there.
void TFIBBlobStream::WriteSwapFile(const String& fileName, bool withHeader) {
  if ((withHeader && KeyValues.empty()) || TableName.empty()) return;
  std::lock_guard<std::recursive_mutex> guard(SwapLock());
  try {
    TFileStream file(fileName, fmCreate);
    WriteContents(&file, withHeader);
  } catch (...) {
  }
}

void TFIBBlobStream::SaveToSwap() {
  if (FInSwap || !SwapUsable()) return;
  // Blobs below the configured size are not worth a file, and an identifier with a zero high half,
  // NullQuad included, gets none either.
  if (FSize < FDatabase->BlobSwapSupport()->MinBlobSizeToSwap() || FBlobId.gds_quad_high == 0) return;
  if (KeyValues.empty() || TableName.empty()) return;
  String fileName = SwapFileName(true);
  bool canSave = true;
  if (FDatabase->BeforeSaveBlobToSwap.Assigned())
    FDatabase->BeforeSaveBlobToSwap(TableName, FieldName, KeyValues, this, fileName, canSave);
  if (!canSave || fileName.empty()) return;
  WriteSwapFile(fileName, true);
  if (FDatabase->AfterSaveBlobToSwap.Assigned())
    FDatabase->AfterSaveBlobToSwap(TableName, FieldName, KeyValues, fileName);
}

// --- swap folder validation --------------------------------------------------------------------------------

namespace {

enum class TBlobAnswer { Exists, Gone, Unknown };

// What the server says of the identifier: only its answer that the blob does not exist means it is gone;
// a lost connection or any other refusal says nothing about it.
TBlobAnswer AskBlob(IIBClientLibrary* library, isc_db_handle* db, isc_tr_handle* tr, const fbapi::ISC_QUAD& id) {
  isc_blob_handle blob = 0;
  fbapi::ISC_QUAD quad = id;
  if (library->isc_open_blob2(StatusVector(), db, tr, &blob, &quad, 0, nullptr) == 0) {
    ISC_STATUS status[StatusVectorLength];
    library->isc_close_blob(status, &blob);
    return TBlobAnswer::Exists;
  }
  // The engine names a missing blob either by its own code or by a plain "BLOB not found" text.
  const ISC_STATUS* sv = StatusVector();
  bool gone = StatusVectorContains({isc_bad_segstr_id});
  // The vector is a run of tag and value pairs: sv[0] and sv[1] give the error code, sv[2]
  // announces a string and sv[3] holds its address.
  if (!gone && sv[0] == isc_arg_gds && sv[1] == isc_random && sv[2] == isc_arg_string && sv[3] != 0)
    gone = std::strcmp(reinterpret_cast<const char*>(sv[3]), "BLOB not found") == 0;
  return gone ? TBlobAnswer::Gone : TBlobAnswer::Unknown;
}

bool IsSymlink(const String& path) {
  std::error_code ec;
  // symlink_status describes the link itself; a plain status call would follow it and report its
  // target.
  return std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec));
}

}  // namespace

// A file is deleted when it is not a swap file (wrong or short header) or when the server answered that
// its blob is gone. While the server cannot be asked the file stays: deleting then would throw away the
// swap files of blobs that still exist. A symbolic link is never opened or deleted: it may point out of
// the swap folder.
int32_t ValidateSwapFile(TFIBDatabase* database, TFIBTransaction* transaction, const String& fileName) {
  std::lock_guard<std::recursive_mutex> guard(SwapLock());
  if (IsSymlink(fileName)) return 0;
  bool remove = false;
  try {
    fbapi::ISC_QUAD id{};
    bool headerOk = false;
    {
      // The inner block closes the file before the deletion at the end, which some systems refuse
      // while it is open. Only the first 25 bytes are read: signature, version and identifier.
      TFileStream file(fileName, fmOpenRead);
      char signature[SwapSignatureLength];
      int32_t version = 0;
      headerOk = ReadExact(&file, signature, SwapSignatureLength) &&
                 std::memcmp(signature, SwapSignature, SwapSignatureLength) == 0 && ReadExact(&file, &version, 4) &&
                 version == SwapVersion && ReadExact(&file, &id, 8);
    }
    // Settled before the server is contacted, so when connecting raises an EFIBError a file with a
    // good header is already marked to stay.
    remove = !headerOk;
    if (headerOk) {
      TFIBDatabase* db = transaction->DefaultDatabase() ? transaction->DefaultDatabase() : database;
      // The connection is opened only once a file with a good header turns up, so a folder without
      // any costs no connection.
      if (!db->Connected()) db->Open();
      if (!transaction->InTransaction()) transaction->StartTransaction();
      isc_db_handle dbh = db->Handle();
      isc_tr_handle trh = transaction->Handle();
      remove = AskBlob(db->ClientLibrary(), &dbh, &trh, id) == TBlobAnswer::Gone;
    }
  } catch (const EFIBError&) {
    // The connection or transaction could not be made: nothing is known of the blob.
  } catch (...) {
    // The file could not be opened or read: not a usable swap file.
    remove = !IsSymlink(fileName);
  }
  // Counts only files that were really deleted.
  return remove && DeleteFile(fileName) ? 1 : 0;
}

int32_t ValidateSwapFolder(TFIBDatabase* database, TFIBTransaction* transaction, const String& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Names are collected before anything is removed, because deleting entries during a directory
  // iteration makes its further results unreliable. The lock is taken file by file in
  // ValidateSwapFile, so streams can use their swap files between two checks.
  std::vector<String> files, dirs;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const String name = it->path().filename().string();
    // Links are left alone, whatever they point to: the walk stays inside the swap folder.
    const fs::file_status st = it->symlink_status(ec);
    if (ec || fs::is_symlink(st)) continue;
    if (fs::is_regular_file(st) && name.size() > 4 && name.compare(name.size() - 4, 4, ".blb") == 0)
      files.push_back(folder + name);
    else if (fs::is_directory(st))
      dirs.push_back(folder + name + "/");
  }
  int32_t deleted = 0;
  for (const String& f : files) deleted += ValidateSwapFile(database, transaction, f);
  for (const String& d : dirs) deleted += ValidateSwapFolder(database, transaction, d);
  return deleted;
}

// --- the validation thread ---------------------------------------------------------------------------------

TBlobCacheValidatedProc OnBlobCacheValidated;

// Created suspended, so the setup below is complete before Execute can run. Everything needed from
// the caller's connection is copied here, on the caller's thread, and Execute does not touch that
// connection.
TValidateBlobCacheThread::TValidateBlobCacheThread(TFIBDatabase* database)
    : TThread(true), FDatabase(New<TFIBDatabase>(nullptr)), FTransaction(New<TFIBTransaction>(nullptr)) {
  // A local database is opened by name again: the embedded engine serves the second attachment in this
  // process, and a server reached by name serves it over the network as before.
  FDatabase->SetDBName(database->DBName());
  FDatabase->DBParams()->Assign(database->DBParams());
  FDatabase->SetUseLoginPrompt(false);
  FDatabase->SetSynchronizeTime(false);
  FDatabase->SetName("dbValidateBlobCache");
  FTransaction->SetDefaultDatabase(FDatabase);
  FTransaction->SetName("trValidateBlobCache");
  // Read-only and without waiting for locks: the walk only asks whether blobs can be opened.
  for (const char* p : {"read", "read_committed", "isc_tpb_nowait", "rec_version"}) FTransaction->TRParams()->Add(p);
  FFolder = database->BlobSwapSupport()->ResolveSwapDir();
  SetFreeOnTerminate(true);
}

TValidateBlobCacheThread::~TValidateBlobCacheThread() {
  // The transaction goes first because it refers to the database as its default.
  FTransaction->Free();
  FDatabase->Free();
}

void TValidateBlobCacheThread::Execute() {
  int32_t deleted = 0;
  try {
    deleted = ValidateSwapFolder(FDatabase, FTransaction, FFolder);
    if (FTransaction->InTransaction()) FTransaction->Commit();
  } catch (...) {
    // The walk's own failures are silent; what it removed so far is reported.
  }
  try {
    // Still active only if the walk or its commit failed; it is ended before the connection
    // closes.
    if (FTransaction->InTransaction()) FTransaction->Rollback();
    if (FDatabase->Connected()) FDatabase->Close();
  } catch (...) {
  }
  // The queued call gets its own copy of the folder name, since FFolder goes away with the thread
  // object.
  const String folder = FFolder;
  // Queued without the thread, which frees itself before the main thread may get to the call.
  TThread::Queue(nullptr, TThreadMethod([folder, deleted] {
    if (OnBlobCacheValidated) OnBlobCacheValidated(folder, deleted);
  }));
}

void StartBlobCacheValidation(TFIBDatabase* database) {
  if (!database || !database->Connected()) return;
  const String folder = database->BlobSwapSupport()->ResolveSwapDir();
  if (folder.empty() || !DirectoryExists(folder)) return;
  // No pointer is kept: the thread may already have freed itself by the time Start returns.
  New<TValidateBlobCacheThread>(database)->Start();
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TFIBBlobStream)
RTL_DEFINE_CLASS(TValidateBlobCacheThread)

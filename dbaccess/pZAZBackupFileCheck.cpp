#include "dbaccess/pZAZBackupFileCheck.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Record kinds of the stream.
constexpr uint8_t kRecHeader = 0;
constexpr uint8_t kRecData = 6;
constexpr uint8_t kRecBlob = 7;
constexpr uint8_t kRecRelationEnd = 9;
constexpr uint8_t kRecEnd = 10;
constexpr uint8_t kRecFunctionEnd = 17;
constexpr uint8_t kRecProcedureEnd = 29;
constexpr uint8_t kRecLast = 39;

// Attributes of the header, of a data record and of a blob record.
constexpr uint8_t kHeaderFormat = 2;
constexpr uint8_t kHeaderCompressed = 4;
constexpr uint8_t kHeaderVolume = 8;
constexpr uint8_t kDataLength = 1;
constexpr uint8_t kDataBytes = 2;
constexpr uint8_t kDataTransportLength = 17;
constexpr uint8_t kBlobType = 4;
constexpr uint8_t kBlobSegments = 5;
constexpr uint8_t kBlobData = 7;

// The one format the walk knows, and the most the writer fills its last block with after the end record
// (it writes whole 512-byte units; what follows the end record in the last one is left from its buffer).
constexpr int32_t kKnownFormat = 10;
constexpr int64_t kLastBlockFilling = 512;
// No row of a table comes near this; a length above it is not a row's.
constexpr uint32_t kRowLengthLimit = 16u << 20;

// How an attribute's value is laid out: one length byte; two length bytes; or the 4-byte length of a
// block (code, text) as a 4-byte integer value, the block's bytes after it.
enum TBackupValueLayout : uint8_t { vlNone, vlShort, vlWide, vlBlock };

// The attributes of each record kind, as the server's backup writes them.
struct TBackupRecordAttributes {
  uint8_t Record;
  std::vector<uint8_t> Short, Wide, Block;
};

const std::vector<TBackupRecordAttributes>& KnownAttributes() {
  static const std::vector<TBackupRecordAttributes> table = {
      {kRecHeader, {1, 2, 4, 5, 6, 7, 8}, {}, {}},
      {1, {7, 11}, {}, {10}},                                                         // database
      {2, {1, 8, 9, 10, 11, 12, 25, 29, 38, 41, 42, 43, 44, 45}, {}, {15, 18, 20, 35, 36, 37, 39}},  // domain
      {3, {1, 8, 12, 16, 18}, {}, {2, 13, 14}},                                       // table or view
      {4, {1, 2, 3, 4, 8, 9, 10, 11, 13, 22, 23, 24, 25, 29, 32, 33, 34, 38, 42, 43, 46, 47}, {}, {15, 35, 39}},
      {5, {1, 2, 3, 4, 5, 7, 8}, {}, {9, 10, 11}},                                    // index
      {8, {1}, {}, {}},                                                               // a table's data begins
      {11, {8, 9, 10, 11}, {}, {}},                                                   // view's tables
      {13, {1, 4, 5, 6, 8, 9, 12, 13}, {}, {2, 10, 11, 14}},                          // trigger
      {14, {1, 5, 8, 12, 14}, {}, {}},                                                // physical database
      {15, {1, 6, 7, 8, 11, 12, 15, 17, 18, 19, 20}, {}, {9, 13, 14, 16}},            // function
      {16, {1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 17}, {}, {13, 14}},                      // function argument
      {22, {1, 2, 3, 4, 5, 6, 7, 8}, {}, {}},                                         // privilege
      {24, {1, 29, 32, 33}, {}, {}},                                                  // array dimensions
      {26, {1, 3, 5, 6, 7, 8, 9}, {}, {4}},                                           // generator
      {27, {1, 2, 3, 9, 10, 11, 12, 16, 17}, {}, {5, 7, 8, 13}},                      // procedure
      {28, {1, 2, 3, 4, 11}, {}, {6, 7, 8}},                                          // procedure parameter
      {30, {1, 2, 6, 7}, {5}, {4}},                                                   // exception
      {31, {1, 2, 3, 4, 5, 6}, {}, {}},                                               // table constraint
      {32, {1, 2, 3, 4, 5}, {}, {}},                                                  // foreign key
      {33, {1, 2}, {}, {}},                                                           // check constraint
      {35, {1, 2, 3, 4, 9, 11, 12}, {}, {7, 10}},                                     // collation
      {36, {1, 2}, {}, {3}},                                                          // role
      {38, {1, 4, 5, 6}, {}, {2, 3, 7}},                                              // package
  };
  return table;
}

// Layout[record][attribute].
struct TBackupLayouts {
  TBackupLayouts() {
    std::memset(Of, vlNone, sizeof Of);
    for (const TBackupRecordAttributes& r : KnownAttributes()) {
      for (uint8_t a : r.Short) Of[r.Record][a] = vlShort;
      for (uint8_t a : r.Wide) Of[r.Record][a] = vlWide;
      for (uint8_t a : r.Block) Of[r.Record][a] = vlBlock;
      Known[r.Record] = true;
    }
  }
  TBackupValueLayout Of[kRecLast + 1][256];
  bool Known[kRecLast + 1] = {};
};

const TBackupLayouts& Layouts() {
  static const TBackupLayouts layouts;
  return layouts;
}

// The file read forward through a buffer; every count is checked against what is left of the file.
class TBackupReader {
public:
  TBackupReader(int fd, int64_t size)
      : FFd(fd), FSize(size), FBuffer(static_cast<size_t>(std::clamp<int64_t>(size, 1, int64_t{1} << 20))) {}

  int64_t Offset() const { return FBase + static_cast<int64_t>(FPos); }
  int64_t Left() const { return FSize - Offset(); }
  int Error() const { return FError; }

  // False at the file's end (or a failed read: Error() then tells).
  bool Byte(uint8_t& b) {
    if (FPos == FFill && !Refill()) return false;
    b = FBuffer[FPos++];
    return true;
  }
  bool Skip(uint64_t n) {
    if (n > static_cast<uint64_t>(Left())) {
      FPos = FFill;
      FBase = FSize - static_cast<int64_t>(FFill);
      return false;
    }
    const size_t inBuffer = FFill - FPos;
    if (n <= inBuffer) {
      FPos += static_cast<size_t>(n);
      return true;
    }
    // Past the buffer: the next read starts there.
    FBase = Offset() + static_cast<int64_t>(n);
    FPos = FFill = 0;
    return true;
  }
  // The bytes read but not yet taken (refilled when none are left); null at the file's end.
  const uint8_t* Window(size_t& available) {
    if (FPos == FFill && !Refill()) {
      available = 0;
      return nullptr;
    }
    available = FFill - FPos;
    return FBuffer.data() + FPos;
  }
  void Take(size_t n) { FPos += n; }
  // A little-endian unsigned value of count bytes (at most 4).
  bool Value(size_t count, uint32_t& v) {
    v = 0;
    for (size_t i = 0; i < count; ++i) {
      uint8_t b = 0;
      if (!Byte(b)) return false;
      v |= static_cast<uint32_t>(b) << (8 * i);
    }
    return true;
  }

private:
  bool Refill() {
    FBase += static_cast<int64_t>(FFill);
    FPos = FFill = 0;
    const int64_t left = FSize - FBase;
    if (left <= 0) return false;
    const size_t want = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(FBuffer.size())));
    for (;;) {
      const ssize_t n = ::pread(FFd, FBuffer.data(), want, FBase);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        FError = errno;
        return false;
      }
      // A file that became shorter than its length as seen: its end is here.
      if (n == 0) {
        FSize = FBase;
        return false;
      }
      FFill = static_cast<size_t>(n);
      return true;
    }
  }

  int FFd;
  int64_t FSize;
  std::vector<uint8_t> FBuffer;
  int64_t FBase = 0;
  size_t FPos = 0;
  size_t FFill = 0;
  int FError = 0;
};

struct TBackupWalk {
  explicit TBackupWalk(TBackupReader& reader) : R(reader) {}

  TBackupFileCheck Stop(TBackupFileVerdict verdict, const String& reason) {
    TBackupFileCheck check;
    check.End = R.Offset();
    if (verdict == bfCut && R.Error() != 0) {
      check.Verdict = bfUnknown;
      check.Reason = String("the file could not be read: ") + std::strerror(R.Error());
    } else {
      check.Verdict = verdict;
      check.Reason = reason;
    }
    return check;
  }
  TBackupFileCheck Cut() { return Stop(bfCut, "the file ends before the backup's end record"); }
  TBackupFileCheck Unknown(const String& what) { return Stop(bfUnknown, what); }

  // The attributes of a record up to its end (0), or, for the header, data and blob records, up to the
  // attribute that their bytes follow (stop); numeric values of interest are kept. False: the walk
  // ended (result set).
  bool Attributes(uint8_t record, uint8_t stop, TBackupFileCheck& result) {
    const TBackupLayouts& layouts = Layouts();
    for (;;) {
      uint8_t a = 0;
      if (!R.Byte(a)) return result = Cut(), false;
      if (stop != 0 && a == stop) return true;
      if (stop == 0 && a == 0) return true;
      if (record == kRecData || record == kRecBlob) {
        // Numbers only, at most 4 bytes each.
        uint8_t len = 0;
        uint32_t v = 0;
        if (!R.Byte(len)) return result = Cut(), false;
        if (len > 4) return result = Unknown("a row attribute longer than a number"), false;
        if (!R.Value(len, v)) return result = Cut(), false;
        if (record == kRecData && (a == kDataLength || a == kDataTransportLength)) {
          (a == kDataLength ? DataLength : TransportLength) = v;
          (a == kDataLength ? HasDataLength : HasTransportLength) = true;
        } else if (record == kRecBlob && (a == 3 || a == kBlobType || a == kBlobSegments || a == 6)) {
          if (a == kBlobType) BlobType = v;
          if (a == kBlobSegments) Segments = v, HasSegments = true;
        } else {
          return result = Unknown("a row attribute the walk does not know"), false;
        }
        continue;
      }
      const TBackupValueLayout layout = layouts.Of[record][a];
      uint32_t len = 0;
      switch (layout) {
        case vlNone:
          return result = Unknown("attribute " + std::to_string(a) + " of record " + std::to_string(record)), false;
        case vlShort:
          if (!R.Value(1, len)) return result = Cut(), false;
          if (record == kRecHeader && len <= 4) {
            uint32_t v = 0;
            if (!R.Value(len, v)) return result = Cut(), false;
            if (a == kHeaderFormat) Format = static_cast<int32_t>(v);
            if (a == kHeaderCompressed) Compressed = v;
            if (a == kHeaderVolume) Volume = v;
            continue;
          }
          break;
        case vlWide:
          if (!R.Value(2, len)) return result = Cut(), false;
          break;
        case vlBlock: {
          uint8_t four = 0;
          if (!R.Byte(four)) return result = Cut(), false;
          if (four != 4) return result = Unknown("a block whose length is not a 4-byte number"), false;
          if (!R.Value(4, len)) return result = Cut(), false;
          break;
        }
      }
      if (!R.Skip(len)) return result = Cut(), false;
    }
  }

  // A row's attributes read in place when the buffer holds them all (true), as the writer puts them: its
  // length, its transport length, then the attribute its bytes follow. Anything else is left to
  // Attributes, which reads from where this began.
  bool RowAttributesInPlace() {
    size_t available = 0;
    const uint8_t* p = R.Window(available);
    if (!p || available < 13) return false;
    if (p[0] != kDataLength || p[1] != 4) return false;
    DataLength = Little32(p + 2);
    HasDataLength = true;
    size_t i = 6;
    if (p[i] == kDataTransportLength) {
      if (p[i + 1] != 4) return false;
      TransportLength = Little32(p + i + 2);
      HasTransportLength = true;
      i += 6;
    }
    if (p[i] != kDataBytes) {
      HasDataLength = HasTransportLength = false;
      return false;
    }
    R.Take(i + 1);
    return true;
  }
  static uint32_t Little32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
  }

  // A row: its run-length encoded bytes decode to exactly its length.
  bool Row(TBackupFileCheck& result) {
    if (!HasDataLength) return result = Unknown("a row without its length"), false;
    const uint32_t length = HasTransportLength ? TransportLength : DataLength;
    if (length > kRowLengthLimit) return result = Unknown("a row longer than any table's"), false;
    uint32_t out = 0;
    while (out < length) {
      // The runs that lie whole in the buffer, read in place (most rows: a 1.7 GB backup holds some
      // 200 million runs); a run across the buffer's end goes the byte-wise way below.
      size_t available = 0;
      const uint8_t* p = R.Window(available);
      if (!p) return result = Cut(), false;
      size_t i = 0;
      while (out < length && i < available) {
        const auto run = static_cast<int8_t>(p[i]);
        if (run > 0) {
          if (available - i < 1 + static_cast<size_t>(run)) break;
          i += 1 + static_cast<size_t>(run);
          out += static_cast<uint32_t>(run);
        } else if (run < 0) {
          if (available - i < 2) break;
          i += 2;
          out += static_cast<uint32_t>(-run);
        } else {
          R.Take(i);
          return result = Unknown("an empty run in a row"), false;
        }
      }
      R.Take(i);
      if (out >= length || i == available) continue;
      uint8_t c = 0;
      if (!R.Byte(c)) return result = Cut(), false;
      const auto run = static_cast<int8_t>(c);
      if (run > 0) {
        if (!R.Skip(static_cast<uint64_t>(run))) return result = Cut(), false;
        out += static_cast<uint32_t>(run);
      } else if (run < 0) {
        uint8_t repeated = 0;
        if (!R.Byte(repeated)) return result = Cut(), false;
        out += static_cast<uint32_t>(-run);
      } else {
        return result = Unknown("an empty run in a row"), false;
      }
    }
    if (out != length) return result = Unknown("a row whose runs overrun its length"), false;
    return true;
  }

  bool Blob(TBackupFileCheck& result) {
    if (!HasSegments) return result = Unknown("a blob without its segment count"), false;
    if (BlobType != 0) return result = Unknown("a stream blob"), false;
    for (uint32_t i = 0; i < Segments; ++i) {
      uint32_t len = 0;
      if (!R.Value(2, len)) return result = Cut(), false;
      if (!R.Skip(len)) return result = Cut(), false;
    }
    return true;
  }

  TBackupFileCheck Run() {
    TBackupFileCheck result;
    uint8_t rec = 0;
    if (!R.Byte(rec)) return Cut();
    if (rec != kRecHeader) return Unknown("no backup header");
    if (!Attributes(kRecHeader, 0, result)) return result;
    if (Format != kKnownFormat) return Unknown("backup format " + std::to_string(Format));
    if (Compressed != 1) return Unknown("a backup without compressed rows");
    if (Volume != 1) return Unknown("not the first volume of a backup");
    const TBackupLayouts& layouts = Layouts();
    for (;;) {
      if (!R.Byte(rec)) return Cut();
      switch (rec) {
        case kRecEnd: {
          TBackupFileCheck whole;
          whole.End = R.Offset();
          if (R.Left() >= kLastBlockFilling) return Unknown("more bytes after the end record than its block holds");
          whole.Verdict = bfWhole;
          return whole;
        }
        case kRecRelationEnd:
        case kRecFunctionEnd:
        case kRecProcedureEnd:
          break;
        case kRecData:
          HasDataLength = HasTransportLength = false;
          if (!RowAttributesInPlace() && !Attributes(kRecData, kDataBytes, result)) return result;
          if (!Row(result)) return result;
          break;
        case kRecBlob:
          HasSegments = false;
          BlobType = 0;
          if (!Attributes(kRecBlob, kBlobData, result) || !Blob(result)) return result;
          break;
        default:
          if (rec == kRecHeader || rec > kRecLast || !layouts.Known[rec])
            return Unknown("record " + std::to_string(rec));
          if (!Attributes(rec, 0, result)) return result;
      }
    }
  }

  TBackupReader& R;
  int32_t Format = -1;
  uint32_t Compressed = 0, Volume = 0;
  bool HasDataLength = false, HasTransportLength = false, HasSegments = false;
  uint32_t DataLength = 0, TransportLength = 0, BlobType = 0, Segments = 0;
};

}  // namespace

TBackupFileCheck CheckBackupFile(int fd, int64_t size) {
  if (fd < 0 || size < 0) return TBackupFileCheck{bfUnknown, 0, "no file"};
  // One pass from the start to the end: the kernel reads ahead.
  ::posix_fadvise(fd, 0, size, POSIX_FADV_SEQUENTIAL);
  TBackupReader reader(fd, size);
  return TBackupWalk(reader).Run();
}

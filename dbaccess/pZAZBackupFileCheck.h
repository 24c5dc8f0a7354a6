#pragma once
// Whether a backup file reaches the end the backup utility writes, told by walking its records from the
// volume header on. The server's restore utility that reads a backup file under its name and meets the
// file's end before the backup's end record asks for the next volume on its own descriptors (a daemon's
// socket and lock files); a file that walks whole to that record never makes it ask.
//
// The walk knows the record stream of one backup format (the one the server here writes: format 10,
// compressed data): every record kind, every attribute of each kind and how its value is laid out
// (a 1-byte length, a 2-byte length, or a 4-byte length of a text or code block), the data records'
// run-length encoded rows and the segmented blobs after them. Anything else (another format, an array,
// a stream blob, an attribute it has not met) makes it say only that it cannot tell: such a file is
// then sent to the restore rather than named.

#include <cstdint>

#include "rtl/System.h"

enum TBackupFileVerdict : uint8_t {
  bfWhole,    // the records reach the end record, and only the writer's last-block filling follows
  bfCut,      // the file ends inside a record, or before the end record
  bfUnknown,  // something the walk does not know, or a file it could not read
};

struct TBackupFileCheck {
  TBackupFileVerdict Verdict = bfUnknown;
  // The offset just past the end record (bfWhole), else where the walk stopped.
  int64_t End = 0;
  // Why the file is not whole (empty for bfWhole).
  String Reason;
};

// Reads the open file fd from its start (pread: the descriptor's offset is left alone) up to size bytes
// (its length as the caller saw it; bytes past it are not read).
TBackupFileCheck CheckBackupFile(int fd, int64_t size);

#pragma once
// Points where the tests stand in for the file system's answers in what the shell controls do to files:
// the rename that never replaces (to make it answer EXDEV, as between two file systems, or EINVAL, as on a
// file system without that flag), the moment a free name has been chosen (to let another party take it
// first), and each block a copy writes (to hold a copy half way). Unset, nothing stands in.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

namespace cx_shell_detail {

struct TcxShellFileOpsSeams {
  // renameat2(..., RENAME_NOREPLACE): 0, or -1 with errno set.
  std::function<int(const std::string& from, const std::string& to)> RenameNoReplace;
  // A transfer chose the free name dest for an item and has made nothing under it yet.
  std::function<void(const std::string& dest)> NameChosen;
  // A copy wrote another block; done counts the transfer's bytes so far. Runs on the transfer's thread.
  std::function<void(uint64_t done)> BlockCopied;
};

TcxShellFileOpsSeams& FileOpsSeams();

// The trash's entry name for an item called name, the n-th tried ("name", "name.2", ...), shortened to fit
// its record "<entry>.trashinfo" in nameMax bytes (cut between UTF-8 characters, a short extension kept).
std::string TrashEntryName(const std::string& name, int n, size_t nameMax);
// The text of the trash's directorysizes with the line "size mtime percent-encoded-entry" for a folder
// (a line of the same entry replaced; lines that are not three fields dropped).
std::string DirectorySizesWith(const std::string& text, uint64_t size, time_t mtime, const std::string& entry);

}  // namespace cx_shell_detail

#pragma once
// The one scratch folder of the tests: a new folder per use under the system's temporary folder, removed
// with everything in it at the end. Its name carries the test process's id (`<prefix>-<pid>-XXXXXX`): a
// process killed midway (at its time limit, say) leaves its folders, and the next folder made with the
// same prefix removes those whose process has ended.
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "rtl/System.h"

namespace scratch {

// The temporary folder the scratch folders go in.
inline std::string TempRoot() {
  const char* tmp = getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

// The process whose scratch folder of `prefix` the name is (`<prefix>-<pid>-` and the six characters
// mkdtemp adds), 0 when it is none.
inline pid_t OwnerOf(const std::string& name, const std::string& prefix) {
  const std::string tag = prefix + "-";
  if (name.size() <= tag.size() || name.compare(0, tag.size(), tag) != 0) return 0;
  const size_t digits = name.find_first_not_of("0123456789", tag.size());
  if (digits == tag.size() || digits == std::string::npos || digits - tag.size() > 9 || name[digits] != '-' ||
      name.size() - digits - 1 != 6)
    return 0;
  return static_cast<pid_t>(std::stol(name.substr(tag.size(), digits - tag.size())));
}

// Removes the scratch folders of `prefix` whose process has ended (a process that is there, or that may
// not be signalled, keeps its folders). What the loopback server wrote there as another user may stay.
inline void RemoveFoldersOfEndedProcesses(const std::string& prefix) {
  std::error_code ec;
  for (std::filesystem::directory_iterator e(TempRoot(), ec), end; !ec && e != end; e.increment(ec)) {
    const pid_t owner = OwnerOf(e->path().filename().string(), prefix);
    if (owner <= 0 || owner == getpid() || kill(owner, 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    std::filesystem::remove_all(e->path(), ignored);
  }
}

class Folder {
public:
  explicit Folder(const char* prefix = "vorn") {
    RemoveFoldersOfEndedProcesses(prefix);
    String templ = String(TempRoot()) + "/" + prefix + "-" + std::to_string(getpid()) + "-XXXXXX";
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    FPath = templ;
    // The loopback server may run as another user and writes files here too.
    std::filesystem::permissions(FPath, std::filesystem::perms::all);
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const String& Path() const { return FPath; }
  String File(const String& name) const { return FPath + "/" + name; }

private:
  String FPath;
};

}  // namespace scratch

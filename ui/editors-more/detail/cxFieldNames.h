#pragma once
// The ";"-separated field-name lists of the lookup editors and their grid.

#include <vector>

#include "rtl/SysUtils.h"

namespace cx_editors_more_detail {

// The names of a ";"-separated list, trimmed; empty names are left out.
inline std::vector<String> SplitFieldNames(const String& ANames) {
  std::vector<String> names;
  size_t start = 0;
  while (start <= ANames.size()) {
    size_t end = ANames.find(';', start);
    if (end == String::npos) end = ANames.size();
    String name = Trim(ANames.substr(start, end - start));
    if (!name.empty()) names.push_back(name);
    start = end + 1;
  }
  return names;
}

}  // namespace cx_editors_more_detail

#pragma once
// The process's locale for the tests of numbers in text: the program sets its whole locale from the
// environment at its start (setlocale(LC_ALL, "")), and its users' locale writes decimals with a comma.
// CommaLocale() finds a locale whose decimal sign is a comma: ru_RU.UTF-8 where it is installed
// (scripts/deps.sh generates it), else another one installed with a comma, else ru_RU.UTF-8 compiled by
// localedef into a scratch folder that LOCPATH then names (no root needed; the locale sources come with
// the "locales" package). Switch tests the whole locale with Scoped, as the program's start does.
#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "ScratchFolder.h"

namespace numeric_locale {

inline bool DecimalSignIsComma(const char* name) {
  const locale_t l = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
  if (!l) return false;
  const char* point = nl_langinfo_l(RADIXCHAR, l);
  const bool comma = point && std::string(point) == ",";
  freelocale(l);
  return comma;
}

// The name of a locale with a decimal comma; empty when none is installed and none could be compiled.
inline const std::string& CommaLocale() {
  static const std::string name = []() -> std::string {
    for (const char* installed : {"ru_RU.UTF-8", "ru_RU.utf8", "uk_UA.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8"})
      if (DecimalSignIsComma(installed)) return installed;
    static scratch::Folder folder("vorn-locale");  // removed at the end of the process
    const std::string command = "localedef -i ru_RU -f UTF-8 '" + folder.Path() + "/ru_RU.UTF-8' >/dev/null 2>&1";
    // 1: compiled, with warnings
    const int status = std::system(command.c_str());
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) > 1) return {};
    setenv("LOCPATH", folder.Path().c_str(), 1);
    // Looked at through setlocale: newlocale keeps a copy of LOCPATH it never frees.
    const char* before = setlocale(LC_ALL, nullptr);
    const std::string restore = before ? before : "C";
    const bool comma = setlocale(LC_ALL, "ru_RU.UTF-8") && std::string(localeconv()->decimal_point) == ",";
    setlocale(LC_ALL, restore.c_str());
    return comma ? "ru_RU.UTF-8" : "";
  }();
  return name;
}

// The whole locale of the process switched for the object's life; the one before comes back after it.
class Scoped {
public:
  explicit Scoped(const std::string& name) {
    const char* before = setlocale(LC_ALL, nullptr);
    FBefore = before ? before : "C";
    FOk = setlocale(LC_ALL, name.c_str()) != nullptr;
  }
  ~Scoped() { setlocale(LC_ALL, FBefore.c_str()); }
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;
  bool Ok() const { return FOk; }

private:
  std::string FBefore;
  bool FOk = false;
};

}  // namespace numeric_locale

// Linked into every test executable: before main, point fontconfig at the tests' own configuration, which
// sees only the fonts the tests were written against (see cmake/TestFonts.cmake), whatever the desktop has
// installed or configured. VORN_TEST_FONTCONFIG names another configuration, to try the suite on other fonts
// on purpose.
#include <cstdlib>

namespace {
const bool gTestFontsChosen = [] {
  const char* chosen = std::getenv("VORN_TEST_FONTCONFIG");
  setenv("FONTCONFIG_FILE", chosen && *chosen ? chosen : VORN_TEST_FONTCONFIG, /*overwrite=*/1);
  unsetenv("FONTCONFIG_SYSROOT");
  return true;
}();
}  // namespace

# The tests' own fonts. Text pixels and text extents depend on the font files that draw them, so the tests
# never take the machine's fonts: every test executable starts with a private fontconfig configuration
# (FONTCONFIG_FILE, set by tests/support/TestFonts.cpp before anything asks fontconfig) that sees exactly the
# DejaVu files below, which scripts/deps.sh installs (fonts-dejavu-core and
# fonts-dejavu-extra). Fonts the desktop adds (the Liberation fonts the program itself prefers, or any other)
# stay invisible to the tests; a missing file here fails the configuration with a clear message.
set(VORN_TEST_FONT_SOURCE "/usr/share/fonts/truetype/dejavu" CACHE PATH "Folder of the tests' DejaVu fonts")
set(_vorn_test_fonts
  # fonts-dejavu-core
  DejaVuSans.ttf DejaVuSans-Bold.ttf DejaVuSansMono.ttf DejaVuSansMono-Bold.ttf DejaVuSerif.ttf
  DejaVuSerif-Bold.ttf
  # fonts-dejavu-extra
  DejaVuSans-BoldOblique.ttf DejaVuSans-ExtraLight.ttf DejaVuSans-Oblique.ttf DejaVuSansCondensed.ttf
  DejaVuSansCondensed-Bold.ttf DejaVuSansCondensed-BoldOblique.ttf DejaVuSansCondensed-Oblique.ttf
  DejaVuSansMono-BoldOblique.ttf DejaVuSansMono-Oblique.ttf DejaVuSerif-BoldItalic.ttf DejaVuSerif-Italic.ttf
  DejaVuSerifCondensed.ttf DejaVuSerifCondensed-Bold.ttf DejaVuSerifCondensed-BoldItalic.ttf
  DejaVuSerifCondensed-Italic.ttf)

set(_dir "${VORN_BINARY_ROOT}/test-fonts")
file(REMOVE_RECURSE "${_dir}/files")
file(MAKE_DIRECTORY "${_dir}/files" "${_dir}/cache")
foreach(_f IN LISTS _vorn_test_fonts)
  if(NOT EXISTS "${VORN_TEST_FONT_SOURCE}/${_f}")
    message(FATAL_ERROR "The tests' font ${VORN_TEST_FONT_SOURCE}/${_f} is missing: "
                        "install fonts-dejavu-core and fonts-dejavu-extra (bash scripts/deps.sh)")
  endif()
  file(CREATE_LINK "${VORN_TEST_FONT_SOURCE}/${_f}" "${_dir}/files/${_f}" SYMBOLIC)
endforeach()
file(WRITE "${_dir}/fonts.conf" "<?xml version=\"1.0\"?>
<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">
<!-- Made by the build: the tests see these fonts and no others. -->
<fontconfig>
  <dir>${_dir}/files</dir>
  <cachedir>${_dir}/cache</cachedir>
  <alias><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias><family>serif</family><prefer><family>DejaVu Serif</family></prefer></alias>
  <alias><family>monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
</fontconfig>
")
set(VORN_TEST_FONTCONFIG "${_dir}/fonts.conf")

# Reads a linked executable of the release build and stops the build unless it carries what the release
# flags (Project.cmake) promise: position-independent (its code at a random address), every symbol bound
# at start and the relocated data read-only afterwards, the relative relocations packed, the stack guard
# and the checked copies of the string and format functions.
#
#   cmake -DEXECUTABLE=<file> [-DREADELF=<readelf>] -P CheckHardening.cmake
#
# Run after each link of the program (vorn_check_hardening in Project.cmake), so that no release program
# leaves the build without these.

if(NOT EXECUTABLE)
  message(FATAL_ERROR "CheckHardening: EXECUTABLE is not set")
endif()
if(NOT READELF)
  find_program(READELF readelf REQUIRED)
endif()

function(_readelf out)
  execute_process(COMMAND "${READELF}" ${ARGN} "${EXECUTABLE}" OUTPUT_VARIABLE _text ERROR_VARIABLE _err
                  RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "CheckHardening: readelf ${ARGN} ${EXECUTABLE} failed: ${_err}")
  endif()
  set(${out} "${_text}" PARENT_SCOPE)
endfunction()

_readelf(_header --file-header)
_readelf(_segments --program-headers --wide)
_readelf(_dynamic --dynamic --wide)
_readelf(_symbols --dyn-syms --wide)

set(_missing "")
# _need(<text> <pattern> <what>): <what> is missing unless readelf's <text> matches <pattern>.
macro(_need text pattern what)
  if(NOT "${${text}}" MATCHES "${pattern}")
    list(APPEND _missing "${what}")
  endif()
endmacro()
# A position-independent executable is a shared object by type, marked PIE in its dynamic flags.
_need(_header "Type:[ \t]+DYN " "position-independent (ELF type DYN, -fPIE -pie)")
_need(_dynamic "\\(FLAGS_1\\)[^\n]*PIE" "the PIE dynamic flag")
_need(_segments "GNU_RELRO" "read-only relocations (GNU_RELRO, -Wl,-z,relro)")
_need(_dynamic "\\(FLAGS\\)[^\n]*BIND_NOW" "binding at start (BIND_NOW, -Wl,-z,now)")
_need(_dynamic "\\(FLAGS_1\\)[^\n]*NOW" "binding at start (the NOW dynamic flag, -Wl,-z,now)")
_need(_dynamic "\\(RELR\\)" "packed relative relocations (DT_RELR, -Wl,-z,pack-relative-relocs)")
_need(_symbols "__stack_chk_fail" "the stack guard (__stack_chk_fail, -fstack-protector-strong)")
_need(_symbols "__[a-z0-9_]+_chk@"
      "the checked string and format functions (__*_chk, -D_FORTIFY_SOURCE=2 with optimisation)")
if(_dynamic MATCHES "\\(TEXTREL\\)")
  list(APPEND _missing "code free of relocations (it has TEXTREL)")
endif()

if(_missing)
  # The executable goes: a build that stops here leaves no program behind that a later build would take for
  # up to date once the flags read as they did at its last good link.
  file(REMOVE "${EXECUTABLE}")
  list(JOIN _missing "\n  " _list)
  message(FATAL_ERROR "${EXECUTABLE} lacks:\n  ${_list}\nIt was removed.")
endif()

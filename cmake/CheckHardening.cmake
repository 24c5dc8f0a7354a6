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
# A position-independent executable is a shared object by type, marked PIE in its dynamic flags.
if(NOT _header MATCHES "Type:[ \t]+DYN ")
  list(APPEND _missing "position-independent (ELF type DYN, -fPIE -pie)")
endif()
if(NOT _dynamic MATCHES "\\(FLAGS_1\\)[^\n]*PIE")
  list(APPEND _missing "the PIE dynamic flag")
endif()
if(NOT _segments MATCHES "GNU_RELRO")
  list(APPEND _missing "read-only relocations (GNU_RELRO, -Wl,-z,relro)")
endif()
if(NOT _dynamic MATCHES "\\(FLAGS\\)[^\n]*BIND_NOW" OR NOT _dynamic MATCHES "\\(FLAGS_1\\)[^\n]*NOW")
  list(APPEND _missing "binding at start (BIND_NOW, -Wl,-z,now)")
endif()
if(NOT _dynamic MATCHES "\\(RELR\\)")
  list(APPEND _missing "packed relative relocations (DT_RELR, -Wl,-z,pack-relative-relocs)")
endif()
if(_dynamic MATCHES "\\(TEXTREL\\)")
  list(APPEND _missing "code free of relocations (it has TEXTREL)")
endif()
if(NOT _symbols MATCHES "__stack_chk_fail")
  list(APPEND _missing "the stack guard (__stack_chk_fail, -fstack-protector-strong)")
endif()
if(NOT _symbols MATCHES "__[a-z0-9_]+_chk@")
  list(APPEND _missing "the checked string and format functions (__*_chk, -D_FORTIFY_SOURCE=2 with optimisation)")
endif()

if(_missing)
  # The executable goes: a build that stops here leaves no program behind that a later build would take for
  # up to date once the flags read as they did at its last good link.
  file(REMOVE "${EXECUTABLE}")
  list(JOIN _missing "\n  " _list)
  message(FATAL_ERROR "${EXECUTABLE} lacks:\n  ${_list}\nIt was removed.")
endif()

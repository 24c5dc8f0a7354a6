# The header budget of one probe source (cmake -P): the lines of its preprocessed text and the weak
# functions (inline code compiled again in every source that uses it) its object defines, each against a
# set figure. The probe is compiled by the build as any source is; its command comes from the build's
# compile_commands.json, so the count sees exactly the build's flags.
# Set by the caller: COMPILE_COMMANDS, SOURCE, OBJECT, CXX, WORK_DIR, MAX_LINES, MAX_WEAK.

file(STRINGS "${COMPILE_COMMANDS}" _lines REGEX "^  \"(command|file)\": ")
set(_command "")
set(_previous "")
foreach(_line IN LISTS _lines)
  if(_line STREQUAL "  \"file\": \"${SOURCE}\"" OR _line STREQUAL "  \"file\": \"${SOURCE}\",")
    set(_command "${_previous}")
    break()
  endif()
  set(_previous "${_line}")
endforeach()
if(NOT _command MATCHES "^  \"command\": \"(.*)\",$")
  message(FATAL_ERROR "${SOURCE} is not in ${COMPILE_COMMANDS}: the build has not compiled the probe")
endif()
set(_command "${CMAKE_MATCH_1}")
string(REPLACE "\\\"" "\"" _command "${_command}")
string(REPLACE "\\\\" "\\" _command "${_command}")
separate_arguments(_args UNIX_COMMAND "${_command}")

# The compiler and its flags, without the launcher, the output, the dependency file and the source.
set(_flags "")
set(_seen_compiler FALSE)
set(_skip FALSE)
foreach(_a IN LISTS _args)
  if(NOT _seen_compiler)
    if(_a STREQUAL CXX)
      set(_seen_compiler TRUE)
    endif()
    continue()
  endif()
  if(_skip)
    set(_skip FALSE)
  elseif(_a MATCHES "^-(o|MT|MF)$")
    set(_skip TRUE)
  elseif(NOT _a MATCHES "^-(c|MD)$" AND NOT _a STREQUAL SOURCE)
    list(APPEND _flags "${_a}")
  endif()
endforeach()
if(NOT _seen_compiler)
  message(FATAL_ERROR "The probe's command does not run ${CXX}: ${_command}")
endif()

set(_ii "${WORK_DIR}/header_budget_probe.ii")
execute_process(COMMAND "${CXX}" ${_flags} -E "${SOURCE}" -o "${_ii}" RESULT_VARIABLE _rc ERROR_VARIABLE _err)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "Preprocessing the probe failed: ${_err}")
endif()
execute_process(COMMAND wc -l "${_ii}" OUTPUT_VARIABLE _wc)
string(REGEX MATCH "^[ ]*[0-9]+" _pp "${_wc}")
string(STRIP "${_pp}" _pp)
file(REMOVE "${_ii}")

execute_process(COMMAND nm --defined-only "${OBJECT}" COMMAND grep -c " W " OUTPUT_VARIABLE _weak)
string(STRIP "${_weak}" _weak)

message(STATUS "${SOURCE}: ${_pp} preprocessed lines (budget ${MAX_LINES}), ${_weak} weak functions (budget ${MAX_WEAK})")
set(_over "")
if(_pp GREATER MAX_LINES)
  string(APPEND _over "\n  ${_pp} preprocessed lines, over the budget of ${MAX_LINES}: a header it includes now "
                      "includes more than its declarations need (move the include to the source that uses it)")
endif()
if(_weak GREATER MAX_WEAK)
  string(APPEND _over "\n  ${_weak} weak functions, over the budget of ${MAX_WEAK}: inline code of the classes it "
                      "names is compiled here again (class metadata inline instead of RTL_DEFINE_CLASS in the "
                      "class's home source, or large inline bodies in a header)")
endif()
if(_over)
  message(FATAL_ERROR "The header budget of ${SOURCE} is exceeded:${_over}")
endif()

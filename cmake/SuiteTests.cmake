# Run by CTest (a TEST_INCLUDE_FILES script) for a test executable registered suite by suite: lists the
# executable's tests and adds one CTest test per GoogleTest suite, running that suite in one process.
# A long suite (the table below) is cut into entries of a few tests each instead, each entry one process
# (`--gtest_filter=Suite.A:Suite.B:...`) named `Suite.*/1`, `Suite.*/2`, ... in the suite's order, with a
# limit of its own: a slow machine then fails only on a test that hangs, not on a suite that is merely long.
# Set by the caller: _exe, _name, _labels, _wd, _props (a list of extra test properties), _limits (OFF: the
# entries take the limit of the ctest command line instead of the table's).
if(NOT EXISTS "${_exe}")
  add_test("${_name}_NOT_BUILT" "${_name}_NOT_BUILT")
  return()
endif()
execute_process(COMMAND "${_exe}" --gtest_list_tests
  WORKING_DIRECTORY "${_wd}" OUTPUT_VARIABLE _out RESULT_VARIABLE _rc TIMEOUT 60)
if(NOT _rc EQUAL 0)
  message(WARNING "Listing the tests of ${_exe} failed (${_rc})")
  add_test("${_name}_LIST_FAILED" "${_exe}" --gtest_list_tests)
  return()
endif()

# The long suites: "<label> <suite> <tests per entry at most> <limit of an entry in seconds>". The tests are
# shared out evenly among as few entries as that allows, so a new test needs no edit here; the limit is the
# worst time of an entry of that many tests measured beside a load, with room to spare (docs/tests.md).
set(_split
  "app Program 8 480"
  "app Runs 9 480"
  "app SecondCopy 5 390"
  "app RestoreVerdict 4 330"
)

string(REPLACE ";" "\\;" _out "${_out}")
string(REPLACE "\n" ";" _lines "${_out}")
set(_suite "")
set(_tests "")
function(_vorn_add_entry test filter count)
  add_test("${test}" "${_exe}" "--gtest_filter=${filter}")
  set_tests_properties("${test}" PROPERTIES LABELS "${_labels}" WORKING_DIRECTORY "${_wd}" ${_props})
  # An entry of one skipped test is reported as skipped; a skip among passing tests passes the entry.
  if(count EQUAL 1)
    set_tests_properties("${test}" PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  endif()
endfunction()
macro(_vorn_flush_suite)
  if(NOT _suite STREQUAL "")
    list(LENGTH _tests _count)
    set(_per 0)
    foreach(_row IN LISTS _split)
      string(REPLACE " " ";" _row "${_row}")
      list(GET _row 0 _row_label)
      list(GET _row 1 _row_suite)
      if(_row_label STREQUAL _labels AND _row_suite STREQUAL _suite)
        list(GET _row 2 _per)
        list(GET _row 3 _limit)
      endif()
    endforeach()
    if(_per EQUAL 0 OR _count LESS_EQUAL _per)
      _vorn_add_entry("${_suite}.*" "${_suite}.*" ${_count})
    else()
      # Entries of _per tests at most, as even as can be: the first _rem entries take one test more.
      math(EXPR _entries "(${_count} + ${_per} - 1) / ${_per}")
      math(EXPR _size "${_count} / ${_entries}")
      math(EXPR _rem "${_count} % ${_entries}")
      set(_first 0)
      foreach(_n RANGE 1 ${_entries})
        set(_chunk_count ${_size})
        if(_n LESS_EQUAL _rem)
          math(EXPR _chunk_count "${_size} + 1")
        endif()
        math(EXPR _last "${_first} + ${_chunk_count} - 1")
        set(_filter "")
        foreach(_i RANGE ${_first} ${_last})
          list(GET _tests ${_i} _t)
          list(APPEND _filter "${_suite}.${_t}")
        endforeach()
        string(REPLACE ";" ":" _filter "${_filter}")
        _vorn_add_entry("${_suite}.*/${_n}" "${_filter}" ${_chunk_count})
        if(_limits)
          set_tests_properties("${_suite}.*/${_n}" PROPERTIES TIMEOUT ${_limit})
        endif()
        math(EXPR _first "${_last} + 1")
      endforeach()
    endif()
  endif()
endmacro()
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^Running main")
    continue()
  elseif(_line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    _vorn_flush_suite()
    set(_suite "${CMAKE_MATCH_1}")
    set(_tests "")
  elseif(_line MATCHES "^  ([^ ]+)")
    list(APPEND _tests "${CMAKE_MATCH_1}")
  endif()
endforeach()
_vorn_flush_suite()

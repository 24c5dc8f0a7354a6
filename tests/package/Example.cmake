# The steps of the package tests (CMakeLists.txt beside this file), run with cmake -P:
#   STEP=install       the "devel" component of the build folder BUILD into PREFIX (emptied first)
#   STEP=example       the example SOURCE configured in WORK with the package in PREFIX as its only way to
#                      the libraries, built, and run as PROGRAM
#   STEP=headers       the project SOURCE, which compiles every header of the package in PREFIX alone,
#                      configured in WORK and built (removed once it passed)
#   STEP=subdirectory  the project SOURCE, which takes the checkout VORN_SOURCE as a folder, configured and
#                      built in WORK/build; nothing may appear in WORK beside that folder
#   STEP=run           PROGRAM run with --check
#   STEP=clean         PREFIX removed
#   STEP=prebuild      the builds of the steps above done ahead of the tests, in the build phase (the
#                      target package_builds, which scripts/test.sh builds with the rest when it runs the
#                      whole suite): with WHAT=package the install, the headers step's build in its folder
#                      HEADERS_WORK and each example of EXAMPLES (a,b) configured and built in its folder of
#                      WORK, with WHAT=subdirectory the subdirectory step. It never fails: its output goes
#                      to LOG, and the tests run the same steps again in the same folders, where a failure
#                      is theirs to report.
# An example's folder is removed once its program passed (its executable, linked with the sanitizer
# build's libraries, is some 200 MB), and kept for a look when it failed. An example step and the headers
# step start from an empty folder unless the prebuild step has just built there (the mark "prebuilt" in
# it); the step then configures and builds again, which finds everything up to date (a header that failed
# ahead has no mark of its own and is checked again, and fails the test), and runs the example. The
# install step copies each file's time with it, so installing afresh into the prefix leaves such a build
# up to date.
# A program runs on the test X server (VORN_X11_DISPLAY); without one the step says so and CTest counts
# the entry as skipped (its SKIP_REGULAR_EXPRESSION).

function(run_checked)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    list(JOIN ARGN " " _command)
    message(FATAL_ERROR "failed (${_rc}): ${_command}")
  endif()
endfunction()

# A configure as a programmer's own: the compiler of the build and its compiler cache, nothing else.
function(configure source build)
  set(_launcher "")
  if(CCACHE)
    set(_launcher "-DCMAKE_CXX_COMPILER_LAUNCHER=${CCACHE}")
  endif()
  run_checked("${CMAKE_COMMAND}" -S "${source}" -B "${build}" -G "${GENERATOR}" "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}"
              "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" ${_launcher} ${ARGN})
endfunction()

function(run_program program)
  if(NOT DEFINED ENV{VORN_X11_DISPLAY} OR "$ENV{VORN_X11_DISPLAY}" STREQUAL "")
    message("no X server for the tests (VORN_X11_DISPLAY is not set): ${program} is built, not run")
    return()
  endif()
  set(ENV{DISPLAY} "$ENV{VORN_X11_DISPLAY}")
  set(ENV{LSAN_OPTIONS} "suppressions=${LSAN_SUPPRESSIONS}:use_tls=0")
  run_checked("${program}" ${ARGN})
endfunction()

# The folder WORK as the prebuild step left it (its mark taken away), else emptied.
function(fresh_or_prebuilt)
  if(EXISTS "${WORK}/prebuilt")
    file(REMOVE "${WORK}/prebuilt")
  else()
    file(REMOVE_RECURSE "${WORK}")
  endif()
endfunction()

# The headers project SOURCE configured in WORK against the package in PREFIX and built.
function(check_headers)
  # Without the compiler cache: it keeps nothing of a check that makes no object code.
  set(CCACHE "")
  configure("${SOURCE}" "${WORK}" "-DCMAKE_PREFIX_PATH=${PREFIX}")
  # Every header that fails is named, not only the first.
  if(GENERATOR MATCHES "Ninja")
    set(_going -k 0)
  else()
    set(_going -k)
  endif()
  run_checked("${CMAKE_COMMAND}" --build "${WORK}" -j 2 -- ${_going})
endfunction()

if(STEP STREQUAL "install")
  file(REMOVE_RECURSE "${PREFIX}")
  run_checked("${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}" --component devel)
elseif(STEP STREQUAL "example")
  fresh_or_prebuilt()
  configure("${SOURCE}" "${WORK}/build" "-DCMAKE_PREFIX_PATH=${PREFIX}")
  run_checked("${CMAKE_COMMAND}" --build "${WORK}/build" -j 2)
  if(PROGRAM STREQUAL "customers")
    run_program("${WORK}/build/${PROGRAM}" --check "${WORK}/customers.fdb")
  else()
    run_program("${WORK}/build/${PROGRAM}" --check)
  endif()
  file(REMOVE_RECURSE "${WORK}")
elseif(STEP STREQUAL "headers")
  fresh_or_prebuilt()
  check_headers()
  file(REMOVE_RECURSE "${WORK}")
elseif(STEP STREQUAL "headers-build")
  check_headers()
elseif(STEP STREQUAL "subdirectory")
  # The build folder is kept between runs: a later run builds only what changed.
  file(MAKE_DIRECTORY "${WORK}")
  # The checkout's project compiles C too.
  configure("${SOURCE}" "${WORK}/build" "-DVORN_SOURCE=${VORN_SOURCE}" "-DCMAKE_C_COMPILER=${C_COMPILER}")
  run_checked("${CMAKE_COMMAND}" --build "${WORK}/build" -j 2 --target notes)
  file(GLOB _made RELATIVE "${WORK}" "${WORK}/*")
  if(NOT _made STREQUAL "build")
    message(FATAL_ERROR "the configure and build made more than their build folder in ${WORK}: ${_made}")
  endif()
elseif(STEP STREQUAL "prebuild")
  # Each step in a cmake process of its own, as the tests run it, its output to the log.
  set(_args "-DGENERATOR=${GENERATOR}" "-DMAKE_PROGRAM=${MAKE_PROGRAM}" "-DCXX_COMPILER=${CXX_COMPILER}"
            "-DC_COMPILER=${C_COMPILER}" "-DCCACHE=${CCACHE}")
  file(WRITE "${LOG}" "")
  function(prebuild_step)
    execute_process(COMMAND "${CMAKE_COMMAND}" ${_args} ${ARGN} -P "${CMAKE_CURRENT_LIST_FILE}"
                    OUTPUT_VARIABLE _out ERROR_VARIABLE _out RESULT_VARIABLE _rc)
    file(APPEND "${LOG}" "${_out}")
    if(NOT _rc EQUAL 0)
      file(APPEND "${LOG}" "failed (${_rc}): the test of this step will build it again and say why\n")
      message(STATUS "package tests: a step of their build ahead failed; the test will say why (${LOG})")
    endif()
    set(_rc ${_rc} PARENT_SCOPE)
  endfunction()
  if(WHAT STREQUAL "subdirectory")
    prebuild_step(-DSTEP=subdirectory "-DSOURCE=${SOURCE}" "-DVORN_SOURCE=${VORN_SOURCE}" "-DWORK=${WORK}")
  elseif(WHAT STREQUAL "package")
    prebuild_step(-DSTEP=install "-DBUILD=${BUILD}" "-DPREFIX=${PREFIX}")
    if(_rc EQUAL 0)
      file(REMOVE_RECURSE "${HEADERS_WORK}")
      prebuild_step(-DSTEP=headers-build "-DSOURCE=${HEADERS_SOURCE}" "-DWORK=${HEADERS_WORK}" "-DPREFIX=${PREFIX}")
      if(_rc EQUAL 0)
        file(WRITE "${HEADERS_WORK}/prebuilt" "")
      endif()
      string(REPLACE "," ";" _examples "${EXAMPLES}")
      foreach(_example IN LISTS _examples)
        file(REMOVE_RECURSE "${WORK}/${_example}")
        prebuild_step(-DSTEP=example-build "-DSOURCE=${SOURCE}/${_example}" "-DWORK=${WORK}/${_example}"
                      "-DPREFIX=${PREFIX}")
        if(_rc EQUAL 0)
          file(WRITE "${WORK}/${_example}/prebuilt" "")
        endif()
      endforeach()
    endif()
  else()
    message(FATAL_ERROR "unknown WHAT '${WHAT}'")
  endif()
elseif(STEP STREQUAL "example-build")
  configure("${SOURCE}" "${WORK}/build" "-DCMAKE_PREFIX_PATH=${PREFIX}")
  run_checked("${CMAKE_COMMAND}" --build "${WORK}/build" -j 2)
elseif(STEP STREQUAL "clean")
  file(REMOVE_RECURSE "${PREFIX}")
elseif(STEP STREQUAL "run")
  run_program("${PROGRAM}" --check)
else()
  message(FATAL_ERROR "unknown STEP '${STEP}'")
endif()

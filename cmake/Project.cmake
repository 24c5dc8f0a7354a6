# Project-wide settings: language level, warnings, the sanitizer build type, ccache, and the helpers that
# every folder uses to declare its library, its tests and its benchmarks.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# The checkout's own folders, whether it is the top project or a folder of another project
# (add_subdirectory): every path of the build is named from these, never from the outer project's.
get_filename_component(VORN_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(VORN_BINARY_ROOT "${PROJECT_BINARY_DIR}")

# Another project that takes the checkout as a folder keeps its own build type.
if(NOT CMAKE_BUILD_TYPE AND PROJECT_IS_TOP_LEVEL)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

# The test build: AddressSanitizer and UndefinedBehaviorSanitizer, every UB report fatal. Line tables only
# (-g1): reports keep file and line, objects are half the size and compile a quarter faster.
set(_san "-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer")
set(CMAKE_C_FLAGS_ASAN "-O1 -g1 ${_san}" CACHE STRING "" FORCE)
set(CMAKE_CXX_FLAGS_ASAN "-O1 -g1 ${_san}" CACHE STRING "" FORCE)
# Its executables are linked at a fixed address (-no-pie): a position-independent one of this size spends
# half a second at every start applying its relocations, and the suite starts an executable per CTest entry.
# The sanitizer builds link with lld where it is installed (scripts/deps.sh installs it), else with the
# system's linker: their test executables are of 150-350 MB, and lld links one in a third of GNU ld's time
# (ui-editors-more_tests: 4.8 s against 14.3 s, with half the processor time). The release build keeps GNU
# ld: lld 14 does not take the option that packs its relative relocations (-z pack-relative-relocs, see
# below; it knows only its own spelling, --pack-dyn-relocs=relr).
set(_fast_ld "")
if(CMAKE_BUILD_TYPE MATCHES "^(Asan|Tsan)$")
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" VORN_HAVE_LLD)
  if(VORN_HAVE_LLD)
    set(_fast_ld "-fuse-ld=lld")
  endif()
endif()
set(CMAKE_EXE_LINKER_FLAGS_ASAN "${_san} -no-pie ${_fast_ld}" CACHE STRING "" FORCE)
set(CMAKE_SHARED_LINKER_FLAGS_ASAN "${_san} ${_fast_ld}" CACHE STRING "" FORCE)
# The release build (the program, its tool, the benchmarks, which measure the code as it ships, and the
# tests when they are built with it) is hardened as Debian 12 builds its own packages (dpkg-buildflags with
# hardening=+all): position-independent, so that the program's own code lies at a random address too; the
# stack guard in every function with an array or the address of a local; the checked copies of the string
# and format functions wherever the size of the destination is known; a format string that is no literal
# and has no arguments refused; every symbol bound at start and the relocated data read-only from then on.
# Position-independent, the program has some 200,000 addresses in its tables of virtual functions and type
# descriptions for the loader to adjust at each start. Packed (DT_RELR) they are listed in 28 KB of the
# file instead of 4.9 MB of records read at every start (4.7 MB more resident memory when the first window
# shows); the pages of tables the loader adjusts are still copied (1.3 MB more than at a fixed address).
# Side by side on a loaded machine the login showed in 1.6 times xmessage's time against 1.5 at a fixed
# address (bench_app; the goal is 2).
# CheckHardening.cmake reads each linked program for all of this (vorn_check_hardening).
# Each function is compiled into a section of its own (-ffunction-sections), so that the link can lay the
# program's start-up code side by side (vorn_start_order).
set(_harden "-fPIE -fstack-protector-strong -D_FORTIFY_SOURCE=2 -Wformat -Werror=format-security")
set(CMAKE_C_FLAGS_RELEASE "${CMAKE_C_FLAGS_RELEASE} ${_harden} -ffunction-sections")
set(CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELEASE} ${_harden} -ffunction-sections")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE
    "${CMAKE_EXE_LINKER_FLAGS_RELEASE} -pie -Wl,-z,relro -Wl,-z,now -Wl,-z,pack-relative-relocs")

# The thread build: ThreadSanitizer over the tests whose code starts threads (scripts/tsan.sh names them),
# with the libraries' own asserts on as in the address build. The two sanitizers cannot share a process.
set(_tsan "-fsanitize=thread -fno-omit-frame-pointer")
set(CMAKE_C_FLAGS_TSAN "-O1 -g1 -DVORN_ASSERTIONS ${_tsan}" CACHE STRING "" FORCE)
set(CMAKE_CXX_FLAGS_TSAN "-O1 -g1 -DVORN_ASSERTIONS ${_tsan}" CACHE STRING "" FORCE)
set(CMAKE_EXE_LINKER_FLAGS_TSAN "${_tsan} ${_fast_ld}" CACHE STRING "" FORCE)
set(CMAKE_SHARED_LINKER_FLAGS_TSAN "${_tsan} ${_fast_ld}" CACHE STRING "" FORCE)
set(CMAKE_MODULE_LINKER_FLAGS_TSAN "${_tsan} ${_fast_ld}" CACHE STRING "" FORCE)

# Inside another project (add_subdirectory) only the libraries are built: no tests, benchmarks or program,
# and nothing of ours is installed with that project.
option(VORN_TESTS "Build the GoogleTest executables" ${PROJECT_IS_TOP_LEVEL})
option(VORN_PROGRAM "Build the program and its tool" ${PROJECT_IS_TOP_LEVEL})
option(VORN_INSTALL "Install the libraries, their headers and the CMake package" ${PROJECT_IS_TOP_LEVEL})
option(VORN_WERROR "Treat warnings as errors" OFF)
if(CMAKE_BUILD_TYPE MATCHES "^(Asan|Tsan)$" OR NOT PROJECT_IS_TOP_LEVEL)
  option(VORN_BENCH "Build the benchmarks" OFF)
else()
  option(VORN_BENCH "Build the benchmarks" ON)
endif()

# ccache caches compiles that use the precompiled headers (below) only with this sloppiness: it cannot see
# whether a precompiled header uses __TIME__ or __DATE__, nor the macros defined in it. Set here, not in the
# user's ccache configuration, so that a fresh machine (CI) caches the same way.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(_ccache env CCACHE_SLOPPINESS=pch_defines,time_macros "${CCACHE_PROGRAM}")
  set(CMAKE_C_COMPILER_LAUNCHER ${_ccache})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_ccache})
endif()

add_compile_options(-Wall -Wextra)
# g++ 12 reports false -Wrestrict warnings on std::string assignments at -O2 and above.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-restrict)
  # Under ThreadSanitizer it inlines std::string's operator+ differently once the standard headers come
  # from the precompiled header, and then reports a false -Warray-bounds or -Wstringop-overflow on
  # `std::string(...) + "text"`. The address build, which compiles the same code, keeps both warnings.
  if(CMAKE_BUILD_TYPE STREQUAL "Tsan")
    add_compile_options(-Wno-array-bounds -Wno-stringop-overflow)
  endif()
endif()
if(VORN_WERROR)
  add_compile_options(-Werror)
endif()

# Unity builds: each library and test executable is compiled in batches of sources, one translation unit
# per batch. Nearly all of a source's compile time goes to the headers it shares with its neighbours (the
# standard library, GoogleTest, rtl), so a batch pays for them once. Off for quick edit-compile turns on a
# single file; CI and the test script build with it on. A source that cannot share a unit with its
# neighbours is kept out with the SKIP_UNITY_BUILD_INCLUSION source property, with a comment saying why.
option(VORN_UNITY "Compile libraries and tests in batches of sources (unity build)" ON)
set(VORN_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")

function(_vorn_unity target)
  if(VORN_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                                               UNITY_BUILD_BATCH_SIZE ${VORN_UNITY_BATCH})
    # GCC exempts types of the main source file from this warning; in a batch no source is the main file,
    # so a test fixture in an anonymous namespace would be reported.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# Precompiled headers: the standard library and the runtime for every library and test, and with them the
# window layer and the forms for those that sit on the forms. Two headers in all, each compiled once, by
# vorn_rtl and vorn_forms, and reused by every target above them: the flags are the same everywhere, and a
# test's own macros do not appear in these headers. The X11 sources take none (the X headers' macros
# clash with the runtime's names: SKIP_PRECOMPILE_HEADERS).
option(VORN_PCH "Compile libraries and tests with the shared precompiled headers" ON)
set(VORN_PCH_RTL
    <algorithm> <atomic> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <functional> <map> <memory> <mutex>
    <set> <string> <unordered_map> <utility> <vector>
    <rtl/System.h> <rtl/SysUtils.h> <rtl/Classes.h> <rtl/TypInfo.h> <rtl/Variants.h> <rtl/ScopeExit.h>
    <rtl/Utf8.h>
    <rtl/ObjLinks.h>)
set(VORN_PCH_FORMS ${VORN_PCH_RTL}
    <winapi/Windows.h> <winapi/Messages.h>
    <forms/Forms.h> <forms/Controls.h> <forms/Graphics.h> <forms/StdCtrls.h> <forms/ExtCtrls.h> <forms/ImgList.h>
    <forms/Menus.h>)

# _vorn_pch_level(<out> <target> <libraries it uses>...): "forms", "rtl" or "" (uses no library of ours), by
# the highest layer the target or its libraries sit on.
function(_vorn_pch_level out target)
  set(_level "")
  foreach(_lib ${target} ${ARGN})
    if(_lib STREQUAL "vorn_forms")
      set(_level forms)
    elseif(_lib STREQUAL "vorn_rtl" AND _level STREQUAL "")
      set(_level rtl)
    elseif(TARGET ${_lib})
      get_target_property(_l ${_lib} VORN_PCH_LEVEL)
      if(_l STREQUAL "forms")
        set(_level forms)
      elseif(_l STREQUAL "rtl" AND _level STREQUAL "")
        set(_level rtl)
      endif()
    endif()
  endforeach()
  set(${out} "${_level}" PARENT_SCOPE)
endfunction()

# _vorn_pch(<target> <libraries it uses>...): its precompiled header, by the highest layer it uses.
function(_vorn_pch target)
  if(NOT VORN_PCH)
    return()
  endif()
  _vorn_pch_level(_level ${target} ${ARGN})
  if(_level STREQUAL "")
    return()  # uses no library of ours (the layer checker's tests)
  endif()
  set_target_properties(${target} PROPERTIES VORN_PCH_LEVEL ${_level})
  if(target STREQUAL "vorn_rtl")
    target_precompile_headers(${target} PRIVATE ${VORN_PCH_RTL})
  elseif(target STREQUAL "vorn_forms")
    target_precompile_headers(${target} PRIVATE ${VORN_PCH_FORMS})
  else()
    target_precompile_headers(${target} REUSE_FROM vorn_${_level})
  endif()
endfunction()

# The tests' own code is compiled without optimisation in the sanitizer builds. A test source is a row of
# long functions, each a chain of checks, run once: optimising them was two thirds of the test build's time
# and bought nothing at run time, where the libraries under test (optimised as before) do the work. The
# sanitizers instrument it all the same. A precompiled header must be made with the optimisation level of
# the sources that use it, so the tests have two of their own, the libraries' two with GoogleTest added:
# vorn_test_pch_rtl and vorn_test_pch_forms, each compiled once and reused by every test executable.
# In the release build the tests' own code is compiled at -O1 for the same reason (the checked functions
# of the release flags need some optimisation): at -O3 g++ 12 inlines the string library's code into the
# long test functions and reports some 36 overflows there that cannot happen.
#
# vorn_test_options(<target>): what every test executable is compiled with (vorn_test does it for its
# executables; a test executable declared by hand calls it itself).
function(vorn_test_options target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Asan,Tsan>:-O0> $<$<CONFIG:Release>:-O1>)
endfunction()

# _vorn_test_pch(<test executable> <libraries it uses>...)
function(_vorn_test_pch target)
  if(NOT VORN_PCH)
    return()
  endif()
  _vorn_pch_level(_level ${target} ${ARGN})
  if(_level STREQUAL "")
    return()
  endif()
  set(_pch vorn_test_pch_${_level})
  if(NOT TARGET ${_pch})
    set(_anchor "${VORN_BINARY_ROOT}/${_pch}.cpp")
    file(CONFIGURE OUTPUT "${_anchor}" CONTENT "// The anchor of the tests' precompiled header: no code of its own.\n")
    add_library(${_pch} OBJECT "${_anchor}")
    target_link_libraries(${_pch} PRIVATE vorn_${_level} GTest::gtest)
    vorn_test_options(${_pch})
    if(_level STREQUAL "rtl")
      target_precompile_headers(${_pch} PRIVATE ${VORN_PCH_RTL} <gtest/gtest.h>)
    else()
      target_precompile_headers(${_pch} PRIVATE ${VORN_PCH_FORMS} <gtest/gtest.h>)
    endif()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${_pch})
endfunction()

# vorn_library(<target> [DEPS <targets>...] [PUBLIC_LIBS <libs>...])
# One static library per folder, made of every .cpp in the folder and its detail/ subfolder. Headers are
# included by folder ("rtl/System.h", "dbaccess/FIBDatabase.h").
#
# The include path of a folder holds only that folder: a directory in the build tree with one link, named
# as the folder is included (platform/ dropped), to the sources. A library sees its own folder and, through
# its DEPS, theirs, so an include of a folder outside that chain fails to compile. What the path cannot
# express (a folder reached through a dependency but not named in the layer table, e.g. winapi through
# forms) is left to the include checker of the "layers" tests.
function(vorn_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/detail/*.cpp")
  add_library(${target} STATIC ${_src})
  _vorn_unity(${target})
  file(RELATIVE_PATH _folder "${VORN_ROOT}" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REGEX REPLACE "^platform/" "" _folder "${_folder}")
  set(_inc "${VORN_BINARY_ROOT}/include/${target}")
  get_filename_component(_link_parent "${_inc}/${_folder}" DIRECTORY)
  file(MAKE_DIRECTORY "${_link_parent}")
  file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${_inc}/${_folder}" SYMBOLIC)
  # Installed, every library's headers lie under one folder, by the same names (Package.cmake).
  target_include_directories(${target} PUBLIC "$<BUILD_INTERFACE:${_inc}>" "$<INSTALL_INTERFACE:${VORN_INSTALL_INCLUDEDIR}>")
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  _vorn_pch(${target} ${ARG_DEPS})
  vorn_install_library(${target} "${_folder}")
endfunction()

# vorn_test_fonts(<target>): the test executable starts with the tests' own fonts, however it is started
# (TestFonts.cmake, tests/support/TestFonts.cpp). vorn_test does it for its executables; a test executable
# declared by hand calls it itself.
function(vorn_test_fonts target)
  target_sources(${target} PRIVATE "${VORN_ROOT}/tests/support/TestFonts.cpp")
  set_source_files_properties("${VORN_ROOT}/tests/support/TestFonts.cpp" TARGET_DIRECTORY ${target}
                              PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON
                              COMPILE_DEFINITIONS "VORN_TEST_FONTCONFIG=\"${VORN_TEST_FONTCONFIG}\"")
endfunction()

# vorn_test(<label> LIBS <targets>... [PROPERTIES <ctest properties>...] [ALONE <GoogleTest patterns>...])
# One GoogleTest executable per library, made of every .cpp in the current test folder, registered with
# CTest test by test under the folder's label.
#
# ALONE names the tests that load the machine on purpose (stress-ng on their cores, say): CTest runs each
# of them with nothing beside it (RUN_SERIAL), so that neither they nor the tests around them meet a load
# they did not ask for.
#
# SUITES registers one CTest test per GoogleTest suite instead: every sanitizer process pays a start-up (about
# a second, and the embedded database engine takes seconds more to come up), so running a suite's tests in
# one process saves it for all but the first. A long suite is cut into entries of a few tests, each with a
# limit of its own (the table in SuiteTests.cmake). Every folder's tests use it; only the X11 tests,
# registered on their own, run test by test.
function(vorn_test label)
  cmake_parse_arguments(ARG "SUITES" "" "LIBS;PROPERTIES;ALONE" ${ARGN})
  if(ARG_SUITES AND ARG_ALONE)
    message(FATAL_ERROR "vorn_test(${label}): ALONE is for executables registered test by test")
  endif()
  find_package(GTest REQUIRED)
  include(GoogleTest)
  file(GLOB _src CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  set(_exe "${label}_tests")
  add_executable(${_exe} ${_src})
  vorn_test_fonts(${_exe})
  _vorn_unity(${_exe})
  target_link_libraries(${_exe} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  vorn_test_options(${_exe})
  _vorn_test_pch(${_exe} ${ARG_LIBS})
  # Every test sees its own folder and the shared helpers (mutation loop, artifacts folder, scratch data).
  target_include_directories(${_exe} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}" "${VORN_ROOT}/tests/support")
  # Where pictures go when the environment names no folder (see tests/support/Artifacts.h).
  target_compile_definitions(${_exe} PRIVATE VORN_DEFAULT_ARTIFACT_DIR="${VORN_BINARY_ROOT}/artifacts")
  if(ARG_SUITES)
    # The limits of the long suites' entries were measured in the address build; the slower ThreadSanitizer
    # build leaves its entries to the limit its script gives every entry.
    set(_limits ON)
    if(CMAKE_BUILD_TYPE STREQUAL "Tsan")
      set(_limits OFF)
    endif()
    set(_stub "${CMAKE_CURRENT_BINARY_DIR}/${_exe}_suites.cmake")
    file(GENERATE OUTPUT "${_stub}" CONTENT
"set(_exe \"$<TARGET_FILE:${_exe}>\")
set(_name \"${_exe}\")
set(_labels \"${label}\")
set(_wd \"${CMAKE_CURRENT_BINARY_DIR}\")
set(_props \"${ARG_PROPERTIES}\")
set(_limits ${_limits})
include(\"${VORN_ROOT}/cmake/SuiteTests.cmake\")
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_stub}")
    return()
  endif()
  set(_filter "")
  if(ARG_ALONE)
    list(JOIN ARG_ALONE ":" _alone)
    set(_filter TEST_FILTER "-${_alone}")
    gtest_discover_tests(${_exe}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      NO_PRETTY_VALUES
      TEST_FILTER "${_alone}"
      PROPERTIES LABELS ${label} ${ARG_PROPERTIES} RUN_SERIAL ON
      WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  gtest_discover_tests(${_exe}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    # A test's name is the one GoogleTest gives it (a suite's name generator names its cases); the printed
    # parameter would put the raw bytes of a parameter struct into the name, different on every run.
    NO_PRETTY_VALUES
    ${_filter}
    PROPERTIES LABELS ${label} ${ARG_PROPERTIES}
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
endfunction()

# vorn_check_hardening(<executable>): in the release build, every link of the executable is followed by a
# reading of it (CheckHardening.cmake) that removes it and fails the build when it is not
# position-independent, binds late, leaves its relocated data writable, has its relative relocations
# unpacked or lacks the stack guard or the checked functions.
function(vorn_check_hardening target)
  if(CMAKE_BUILD_TYPE STREQUAL "Release")
    add_custom_command(TARGET ${target} POST_BUILD
                       COMMAND "${CMAKE_COMMAND}" "-DEXECUTABLE=$<TARGET_FILE:${target}>" "-DREADELF=${CMAKE_READELF}"
                               -P "${VORN_ROOT}/cmake/CheckHardening.cmake"
                       VERBATIM)
  endif()
endfunction()

# vorn_start_order(<executable> <list>): in the release build, the code sections named in <list> (one a
# line, "#" lines aside; scripts/start-order.sh writes it) are laid side by side at the head of the
# executable's code, in the list's order, ahead of the rest. The kernel maps a program's cached pages in
# chunks of 64 KB around every page it touches; code that the start runs, spread over the whole program,
# made nearly all of it resident at the first window. The release objects are compiled with
# -ffunction-sections for this (each function in a section of its own, ".text.<its symbol>").
# The linker's own layout stays (its hardening checked by vorn_check_hardening): a script with INSERT adds
# to it an output section ".text" that takes the listed sections first and then, with the linker's own
# patterns (read from `ld --verbose`), all other code, so that the linker's ".text" is left empty and is
# dropped. The program keeps a single ".text" in its read-and-execute segment, which tools that read its
# symbols expect (valgrind takes the symbols of ".text" only). A name that matches no section (code renamed
# or gone since the list was written) is passed over. The sanitizer builds keep the usual layout.
function(vorn_start_order target list)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Release")
    return()
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${list}")
  execute_process(COMMAND "${CMAKE_LINKER}" --verbose OUTPUT_VARIABLE _default RESULT_VARIABLE _rc ERROR_QUIET)
  if(NOT _rc EQUAL 0 OR NOT _default MATCHES "\n  \\.text[ \t]*:[ \t\n]*{([^}]*)}")
    message(FATAL_ERROR "vorn_start_order: cannot read the .text section of ${CMAKE_LINKER}'s own linker script")
  endif()
  set(_rest "${CMAKE_MATCH_1}")
  file(STRINGS "${list}" _sections REGEX "^\\.text")
  list(TRANSFORM _sections PREPEND "    *(")
  list(TRANSFORM _sections APPEND ")")
  list(JOIN _sections "\n" _body)
  set(_script "${CMAKE_CURRENT_BINARY_DIR}/${target}-start.ld")
  file(CONFIGURE OUTPUT "${_script}"
       CONTENT "SECTIONS\n{\n  .text :\n  {\n${_body}\n    /* the linker's own */${_rest}}\n}\nINSERT BEFORE .fini;\n" @ONLY)
  target_link_options(${target} PRIVATE "LINKER:-T,${_script}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${_script}")
endfunction()

# vorn_bench(<name> LIBS <targets>...): one Google Benchmark executable.
function(vorn_bench name)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(bench_${name} ${ARG_SOURCES})
  target_link_libraries(bench_${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
include("${CMAKE_CURRENT_LIST_DIR}/Package.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/FormResources.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/EmbeddedFiles.cmake")
if(VORN_TESTS)
  include("${CMAKE_CURRENT_LIST_DIR}/TestFonts.cmake")
endif()

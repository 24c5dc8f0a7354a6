# The libraries as another program takes them: `cmake --install` puts each library, every header under the
# name a source includes it by inside the build ("rtl/System.h", "db/DB.h", "ui/grid/cxGridDBTableView.h")
# and the CMake package "Vorn" into the prefix. find_package(Vorn CONFIG REQUIRED) then gives one imported
# target per library (vorn_datasets as Vorn::datasets, vorn_ui_grid as Vorn::ui_grid) with its include
# folder, the libraries it needs and the system libraries they need, found again by VornConfig.cmake.
# The program and its tool are no part of the package; their own install rules stay in app/ and tools/.
#
# The package's files are the "devel" component: `cmake --install <build> --component devel` installs them
# alone, without the program (the tests install so, examples/ and tests/package).

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VORN_INSTALL_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}/vorn")
set(VORN_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/Vorn")

# vorn_install_library(<target> <folder as included>): vorn_library calls it for every library; the
# program's own (app/) stays out. A project that takes the checkout as a folder (add_subdirectory) links
# the same names: each library is also known as Vorn::<name> inside the build.
function(vorn_install_library target folder)
  if(folder MATCHES "^app(/|$)")
    return()
  endif()
  string(REGEX REPLACE "^vorn_" "" _name "${target}")
  add_library(Vorn::${_name} ALIAS ${target})
  if(NOT VORN_INSTALL)
    return()
  endif()
  set_target_properties(${target} PROPERTIES EXPORT_NAME "${_name}")
  install(TARGETS ${target} EXPORT VornTargets
          ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT devel
          INCLUDES DESTINATION "${VORN_INSTALL_INCLUDEDIR}")
  install(DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/" DESTINATION "${VORN_INSTALL_INCLUDEDIR}/${folder}" COMPONENT devel
          FILES_MATCHING PATTERN "*.h")
  set_property(GLOBAL APPEND PROPERTY VORN_INSTALLED_LIBRARIES ${target})
endfunction()

# vorn_install_package(): the package's files, once every library is declared.
function(vorn_install_package)
  if(NOT VORN_INSTALL)
    return()
  endif()
  # What the installed libraries were compiled with and a program must match. The sanitizer builds: the
  # program is linked (and compiled) with the same sanitizers, and sees the object layout of the checked
  # build (rtl/System.h).
  set(_options "")
  set(_definitions "")
  if(CMAKE_BUILD_TYPE STREQUAL "Asan")
    set(_options -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    set(_definitions VORN_LIFETIME_CHECKS)
  elseif(CMAKE_BUILD_TYPE STREQUAL "Tsan")
    set(_options -fsanitize=thread -fno-omit-frame-pointer)
    set(_definitions VORN_ASSERTIONS)
  endif()
  foreach(_o IN LISTS _options)
    target_compile_options(vorn_rtl INTERFACE "$<INSTALL_INTERFACE:${_o}>")
    target_link_options(vorn_rtl INTERFACE "$<INSTALL_INTERFACE:${_o}>")
  endforeach()
  foreach(_d IN LISTS _definitions)
    target_compile_definitions(vorn_rtl INTERFACE "$<INSTALL_INTERFACE:${_d}>")
  endforeach()

  install(EXPORT VornTargets NAMESPACE Vorn:: FILE VornTargets.cmake DESTINATION "${VORN_INSTALL_CMAKEDIR}"
          COMPONENT devel)
  get_property(_libs GLOBAL PROPERTY VORN_INSTALLED_LIBRARIES)
  list(TRANSFORM _libs REPLACE "^vorn_" "Vorn::")
  string(REPLACE ";" " " VORN_PACKAGE_TARGETS "${_libs}")
  set(VORN_PACKAGE_BUILD_TYPE "${CMAKE_BUILD_TYPE}")
  configure_package_config_file("${VORN_ROOT}/cmake/VornConfig.cmake.in" "${VORN_BINARY_ROOT}/VornConfig.cmake"
                                INSTALL_DESTINATION "${VORN_INSTALL_CMAKEDIR}")
  install(FILES "${VORN_BINARY_ROOT}/VornConfig.cmake" DESTINATION "${VORN_INSTALL_CMAKEDIR}" COMPONENT devel)
endfunction()

include_guard(GLOBAL)
# Three kinds of test, all under ctest:
#   host    - native GoogleTest of the portable code
#   wine    - GoogleTest cross-built with mingw and run under Wine, in-process against Win32
#   program - a Python script driving the real program under Wine on a virtual X display
# Wine and program tests share one prefix per build tree (fixture "wine_env"); tests that use the
# desktop, the registry's shared values or the simulator's port take the lock "wine_desktop".

find_program(PH_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT PH_PYTHON3)
  find_program(PH_PYTHON3 NAMES python3 REQUIRED)
endif()
set(PH_TOOLS_DIR ${CMAKE_SOURCE_DIR}/tools)
set(PH_WINE_RUN ${PH_TOOLS_DIR}/wine/run)

# A build for shipping needs no test framework: without one the test functions add nothing.
if(NOT WIN32)
  find_package(GTest)
  if(NOT GTest_FOUND)
    message(WARNING "GoogleTest not found: host tests are not built (scripts/install-deps installs it)")
  endif()
  set(PH_TESTS_AVAILABLE ${GTest_FOUND})

  function(ph_add_host_test name)
    if(NOT GTest_FOUND)
      return()
    endif()
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
    ph_warnings(${name})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS host)
  endfunction()

  function(ph_add_wine_test)
  endfunction()
  function(ph_add_program_test)
  endfunction()
else()
  # GoogleTest from Debian's googletest sources, cross-built for the target.
  set(PH_GOOGLETEST_SOURCES /usr/src/googletest CACHE PATH "GoogleTest sources to cross-build")
  if(EXISTS ${PH_GOOGLETEST_SOURCES}/CMakeLists.txt)
    set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${PH_GOOGLETEST_SOURCES} ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL)
    set(PH_TESTS_AVAILABLE TRUE)
  else()
    set(PH_TESTS_AVAILABLE FALSE)
    message(WARNING "No GoogleTest sources in ${PH_GOOGLETEST_SOURCES}: Wine tests are not built")
  endif()

  function(ph_add_host_test)
  endfunction()

  # The prefix, the virtual display, the test PKI and the CA in the prefix's Root store.
  if(NOT TEST wine_env_setup)
    add_test(NAME wine_env_setup COMMAND ${PH_TOOLS_DIR}/wine/env-setup ${CMAKE_BINARY_DIR})
    set_tests_properties(wine_env_setup PROPERTIES FIXTURES_SETUP wine_env LABELS "wine;program")
    add_test(NAME wine_env_cleanup COMMAND ${PH_TOOLS_DIR}/wine/env-cleanup ${CMAKE_BINARY_DIR})
    set_tests_properties(wine_env_cleanup PROPERTIES FIXTURES_CLEANUP wine_env LABELS "wine;program")
  endif()

  function(ph_add_wine_test name)
    if(NOT TARGET gtest_main)
      return()
    endif()
    cmake_parse_arguments(T "LOCKED" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} gtest_main)
    ph_warnings(${name})
    add_test(NAME ${name} COMMAND ${PH_WINE_RUN} ${CMAKE_BINARY_DIR} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES LABELS wine FIXTURES_REQUIRED wine_env TIMEOUT 600)
    if(T_LOCKED)
      set_tests_properties(${name} PROPERTIES RESOURCE_LOCK wine_desktop)
    endif()
  endfunction()

  # Program tests drive real executables; they find them (and the tools) through PH_BUILD_DIR.
  function(ph_add_program_test name)
    cmake_parse_arguments(T "" "SCRIPT" "ARGS;DEPENDS" ${ARGN})
    add_test(NAME ${name} COMMAND ${PH_PYTHON3} ${T_SCRIPT} ${T_ARGS})
    set_tests_properties(${name} PROPERTIES
      LABELS program
      FIXTURES_REQUIRED wine_env
      RESOURCE_LOCK wine_desktop
      TIMEOUT 900
      ENVIRONMENT "PH_BUILD_DIR=${CMAKE_BINARY_DIR};PH_SOURCE_DIR=${CMAKE_SOURCE_DIR};PYTHONPATH=${CMAKE_SOURCE_DIR}/tests/program/lib;PYTHONDONTWRITEBYTECODE=1")
  endfunction()
endif()

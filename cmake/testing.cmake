include_guard(GLOBAL)
# Three kinds of test, all under ctest:
#   host    - native GoogleTest of the portable code
#   wine    - GoogleTest cross-built with mingw and run under Wine, in-process against Win32
#   program - a Python script driving the real program under Wine on a virtual X display
# Each Wine and program test runs in tools/wine/sandbox: a copy of the tree's template prefix
# (booted once by the fixture "wine_env"), a virtual display, a wine server and a loopback
# network of its own, so they run side by side.
include(${CMAKE_CURRENT_LIST_DIR}/dependencies.cmake)

# The skin is packed by a Python script, so every build needs python3; Debian's first.
find_program(PH_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT PH_PYTHON3)
  ph_require_program(PH_PYTHON3 python3 python3)
endif()
set(PH_TOOLS_DIR ${CMAKE_SOURCE_DIR}/tools)
set(PH_WINE_RUN ${PH_TOOLS_DIR}/wine/run)
set(PH_WINE_SANDBOX ${PH_TOOLS_DIR}/wine/sandbox)

# A build for shipping may leave the tests out, but only when asked to; with them on, whatever
# they need must be installed.
option(PH_TESTS "Build the tests and benchmarks (needs GoogleTest, and for Windows Wine and the test tools)" ON)
set(PH_LEAVE_TESTS_OUT " Or configure with -DPH_TESTS=OFF to build without the tests.")

if(NOT PH_TESTS)
  message(STATUS "PH_TESTS is OFF: no tests or benchmarks are defined")
  function(ph_add_host_test)
  endfunction()
  function(ph_add_wine_test)
  endfunction()
  function(ph_add_program_test)
  endfunction()
elseif(NOT WIN32)
  find_package(GTest)
  if(NOT GTest_FOUND)
    ph_missing_dependency("GoogleTest" libgtest-dev "${PH_LEAVE_TESTS_OUT}")
  endif()

  function(ph_add_host_test name)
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
  if(NOT EXISTS ${PH_GOOGLETEST_SOURCES}/CMakeLists.txt)
    ph_missing_dependency("GoogleTest sources in ${PH_GOOGLETEST_SOURCES}" googletest
                          "${PH_LEAVE_TESTS_OUT}")
  endif()
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${PH_GOOGLETEST_SOURCES} ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL)

  # What the Wine environment and the program tests run on the build machine.
  ph_require_program(PH_WINE wine wine "${PH_LEAVE_TESTS_OUT}")
  ph_require_program(PH_WINESERVER wineserver wine "${PH_LEAVE_TESTS_OUT}")
  ph_require_program(PH_XVFB Xvfb xvfb "${PH_LEAVE_TESTS_OUT}")
  ph_require_program(PH_XDOTOOL xdotool xdotool "${PH_LEAVE_TESTS_OUT}")
  ph_require_program(PH_IMPORT import imagemagick "${PH_LEAVE_TESTS_OUT}")
  ph_require_program(PH_OPENSSL openssl openssl "${PH_LEAVE_TESTS_OUT}")
  ph_require_program(PH_OSSLSIGNCODE osslsigncode osslsigncode "${PH_LEAVE_TESTS_OUT}")
  ph_require_program(PH_MINGW_OBJDUMP i686-w64-mingw32-objdump binutils-mingw-w64-i686
                     "${PH_LEAVE_TESTS_OUT}")

  # The test PKI (never committed; a no-op when it is there, with the arguments env-setup gives),
  # made when configuring so that the build can read its publisher key's hash:
  # PH_TEST_SIGNER_KEY, for the tree that the signature test builds with a key pin.
  set(PH_TEST_PKI ${CMAKE_BINARY_DIR}/pki)
  set(ph_test_signer "${PIXELHARBOUR_SIGNER}")
  if(ph_test_signer STREQUAL "")
    set(ph_test_signer "Pixelharbour Test Publisher")
  endif()
  execute_process(COMMAND sh ${PH_TOOLS_DIR}/pki/make-pki.sh ${PH_TEST_PKI} ${ph_test_signer}
                          ${PIXELHARBOUR_SERVER}
                  RESULT_VARIABLE ph_pki_result OUTPUT_QUIET ERROR_VARIABLE ph_pki_errors)
  if(NOT ph_pki_result EQUAL 0)
    message(FATAL_ERROR "Making the test PKI in ${PH_TEST_PKI} failed:\n${ph_pki_errors}")
  endif()
  execute_process(COMMAND ${PH_OPENSSL} x509 -in ${PH_TEST_PKI}/good.crt -noout -pubkey
                  COMMAND ${PH_OPENSSL} pkey -pubin -outform DER
                  COMMAND ${PH_OPENSSL} dgst -sha256 -r
                  OUTPUT_VARIABLE ph_test_key RESULT_VARIABLE ph_pki_result)
  string(REGEX MATCH "^[0-9a-f]+" PH_TEST_SIGNER_KEY "${ph_test_key}")
  string(LENGTH "${PH_TEST_SIGNER_KEY}" ph_test_key_length)
  if(NOT ph_pki_result EQUAL 0 OR NOT ph_test_key_length EQUAL 64)
    message(FATAL_ERROR "No key hash of ${PH_TEST_PKI}/good.crt: ${ph_test_key}")
  endif()

  function(ph_add_host_test)
  endfunction()

  # The template prefix with the test PKI's CA in its Root store, which every test copies.
  if(NOT TEST wine_env_setup)
    add_test(NAME wine_env_setup COMMAND ${PH_TOOLS_DIR}/wine/env-setup --template ${CMAKE_BINARY_DIR})
    set_tests_properties(wine_env_setup PROPERTIES FIXTURES_SETUP wine_env LABELS "wine;program")
  endif()

  function(ph_add_wine_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} gtest_main)
    ph_warnings(${name})
    add_test(NAME ${name}
      COMMAND ${PH_WINE_SANDBOX} ${CMAKE_BINARY_DIR} ${PH_WINE_RUN} ${CMAKE_BINARY_DIR} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES LABELS wine FIXTURES_REQUIRED wine_env TIMEOUT 600)
  endfunction()

  # The unittest cases of a script as "Class.test_method", in the order the file has them.
  function(ph_unittest_cases script out)
    file(STRINGS ${script} lines REGEX "^(class [A-Za-z0-9_]+|    def test_[A-Za-z0-9_]+)\\(")
    set(cases "")
    set(class "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^class ([A-Za-z0-9_]+)")
        set(class ${CMAKE_MATCH_1})
      elseif(line MATCHES "^    def (test_[A-Za-z0-9_]+)")
        list(APPEND cases "${class}.${CMAKE_MATCH_1}")
      endif()
    endforeach()
    set(${out} ${cases} PARENT_SCOPE)
  endfunction()

  # Program tests drive real executables; they find them (and the tools) through PH_BUILD_DIR.
  # SPLIT makes each of the script's test methods a test of its own (name.Class.test_method), so
  # that a long script's cases run side by side, each in its own sandbox. The names made are
  # left in PH_ADDED_TESTS.
  function(ph_add_program_test name)
    cmake_parse_arguments(T "SPLIT" "SCRIPT" "ARGS;LABELS;ENVIRONMENT" ${ARGN})
    if(NOT T_LABELS)
      set(T_LABELS program)
    endif()
    set(cases "")
    if(T_SPLIT)
      ph_unittest_cases(${T_SCRIPT} cases)
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${T_SCRIPT})
    endif()
    set(added "")
    set(case_names "")
    if(cases)
      # Each case leaves its screenshots in a folder of its own (<build>/artifacts/<script>/<case>):
      # cases of one script run at the same time.
      get_filename_component(script_name ${T_SCRIPT} NAME_WE)
      foreach(case IN LISTS cases)
        add_test(NAME ${name}.${case}
          COMMAND ${PH_WINE_SANDBOX} ${CMAKE_BINARY_DIR} ${PH_PYTHON3} ${T_SCRIPT} ${T_ARGS} ${case})
        list(APPEND added ${name}.${case})
        list(APPEND case_names "PH_TEST_NAME=${script_name}/${case}")
      endforeach()
    else()
      add_test(NAME ${name} COMMAND ${PH_WINE_SANDBOX} ${CMAKE_BINARY_DIR} ${PH_PYTHON3} ${T_SCRIPT} ${T_ARGS})
      set(added ${name})
    endif()
    set_tests_properties(${added} PROPERTIES
      LABELS "${T_LABELS}"
      FIXTURES_REQUIRED wine_env
      TIMEOUT 900
      ENVIRONMENT "PH_BUILD_DIR=${CMAKE_BINARY_DIR};PH_SOURCE_DIR=${CMAKE_SOURCE_DIR};PYTHONPATH=${CMAKE_SOURCE_DIR}/tests/program/lib;PYTHONDONTWRITEBYTECODE=1")
    if(T_ENVIRONMENT)
      set_property(TEST ${added} APPEND PROPERTY ENVIRONMENT ${T_ENVIRONMENT})
    endif()
    foreach(test case_name IN ZIP_LISTS added case_names)
      if(case_name)
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT ${case_name})
      endif()
    endforeach()
    set(PH_ADDED_TESTS ${added} PARENT_SCOPE)
  endfunction()
endif()

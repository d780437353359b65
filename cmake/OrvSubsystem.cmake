# One library target per subsystem folder: every *.cpp of the folder but those named after
# EXCLUDE (file names in the folder, compiled by another target), and one test program from
# tests/*.cpp whose cases ctest lists one by one.
#
#   orv_subsystem(<target> [EXCLUDE <file names>...] [DEPS <targets and libraries>...])

set(ORV_TEST_ENV_ROOT ${CMAKE_BINARY_DIR}/testenv)

# Compile options of test-only code: no optimisation and line tables only, which is enough for
# the sanitizers' reports and costs a fraction of an optimised build with full debug data.
set(ORV_TEST_COMPILE_OPTIONS -O0 -g1)

# The standard headers most sources include, precompiled once for each library and test program
# of a few files or more when ORV_PCH is on (the test programs add GoogleTest): parsing them was
# a third of the cost of a library source.
set(ORV_PCH_HEADERS <algorithm> <array> <atomic> <chrono> <cstdint> <cstdio> <cstdlib> <cstring>
  <filesystem> <functional> <map> <memory> <mutex> <string> <string_view> <utility> <vector>)
set(ORV_PCH_MIN_SOURCES 4)

# Every benchmark program is built by the target `benchmarks` (make bench), not by default.
if(ORV_BENCH AND NOT TARGET benchmarks)
  add_custom_target(benchmarks)
endif()

# The shared main of every test program: it moves HOME, XDG_*, TMPDIR,
# ORV_REGISTRY_DIR and ORV_PROGRAM_DIR into the build tree and installs the settings store before tests run. With it goes the
# fixture cache, which keeps fixtures made by outside tools in the tree's test root, and the
# reader of exiftool's listing of a file.
if(ORV_TESTS)
add_library(orv_test_main STATIC ${PROJECT_SOURCE_DIR}/testing/OrvTestMain.cpp
  ${PROJECT_SOURCE_DIR}/testing/OrvFixtureCache.cpp ${PROJECT_SOURCE_DIR}/testing/OrvExiftoolTags.cpp)
target_include_directories(orv_test_main PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(orv_test_main PUBLIC GTest::gtest GTest::gmock Threads::Threads host_registry)
target_compile_options(orv_test_main PRIVATE ${ORV_TEST_COMPILE_OPTIONS})
target_compile_definitions(orv_test_main PRIVATE
  ORV_TEST_ENV_ROOT="${ORV_TEST_ENV_ROOT}"
  ORV_TEST_PROGRAM_DIR="${CMAKE_BINARY_DIR}/bin"
  ORV_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()

function(orv_subsystem name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    list(LENGTH sources count)
    if(ORV_PCH AND count GREATER_EQUAL ORV_PCH_MIN_SOURCES)
      target_precompile_headers(${name} PRIVATE ${ORV_PCH_HEADERS})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  orv_tests(${name} ${name})
endfunction()

# The file names of a source list file: one a line, "#" begins a comment. A change of the file
# configures the tree again.
#   orv_read_source_list(<variable> <list file>)
function(orv_read_source_list variable file)
  file(STRINGS ${file} lines)
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(STRIP "${line}" line)
    if(line)
      list(APPEND names ${line})
    endif()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  set(${variable} ${names} PARENT_SCOPE)
endfunction()

# The test program of a target: tests/*.cpp beside it, linked with GoogleTest.
function(orv_tests name target)
  if(NOT ORV_TESTS)
    return()
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(tests)
    add_executable(${name}_tests ${tests})
    set_target_properties(${name}_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${name}_tests PRIVATE ${target} orv_test_main)
    target_compile_options(${name}_tests PRIVATE ${ORV_TEST_COMPILE_OPTIONS})
    # The test sources are compiled eight to a translation unit: each shares the parse of the
    # common headers and one copy of the inline code they use, which at -O0 is most of the cost
    # (a test program builds in about a third of the time). A file whose file-local names would
    # meet another's is compiled apart (orv_tests_apart in its folder's CMakeLists.txt).
    set_target_properties(${name}_tests PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    list(LENGTH tests count)
    if(ORV_PCH AND count GREATER_EQUAL ORV_PCH_MIN_SOURCES)
      target_precompile_headers(${name}_tests PRIVATE ${ORV_PCH_HEADERS} <gtest/gtest.h>)
    endif()
    # ctest starts the program once per case: as a position-dependent executable it has no
    # million relative relocations to apply at each start (a third of an empty case's CPU time
    # under the sanitizers). The ThreadSanitizer tree keeps the default.
    if(NOT ORV_TSAN)
      target_link_options(${name}_tests PRIVATE -no-pie)
    endif()
    # Cases that take a machine-wide resource another test program also takes (ORV_TESTS_LOCKED:
    # a GoogleTest filter, ORV_TESTS_LOCK: the resource's name) are discovered apart and run
    # under ctest's lock of that name, never beside the other program's holder.
    # Cases that need a server of a ctest fixture (ORV_TESTS_FIXTURES: the fixtures' names, as
    # "cups" for the private print server) run after its setup and before its cleanup.
    set(fixtures)
    if(ORV_TESTS_FIXTURES)
      set(fixtures FIXTURES_REQUIRED "${ORV_TESTS_FIXTURES}")
    endif()
    set(filter)
    if(ORV_TESTS_LOCKED)
      set(filter TEST_FILTER "-${ORV_TESTS_LOCKED}")
      gtest_discover_tests(${name}_tests
        DISCOVERY_TIMEOUT 120
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        TEST_FILTER "${ORV_TESTS_LOCKED}"
        PROPERTIES TIMEOUT 300 RESOURCE_LOCK ${ORV_TESTS_LOCK} ${fixtures})
    endif()
    gtest_discover_tests(${name}_tests
      DISCOVERY_TIMEOUT 120
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      ${filter}
      PROPERTIES TIMEOUT 300 ${fixtures})
  endif()
endfunction()

# A Google Benchmark program in build/<tree>/bench/, run by `make bench`.
#   orv_benchmark(<name> SOURCES <files>... DEPS <targets>...)
function(orv_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ORV_BENCH)
    return()
  endif()
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    return()
  endif()
  add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
  add_dependencies(benchmarks ${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark Threads::Threads)
endfunction()

# Test sources of the folder compiled on their own rather than with others of their program:
# their file-local helpers share names with another file's.
#   orv_tests_apart(tests/<file>...)
function(orv_tests_apart)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# The ctest entry of a window-manager test program: the program run whole under a virtual X
# server of its own (scripts/x11-test-run, which lets Xvfb pick a free display, so that trees
# testing at the same moment never race for one), never beside another one (the lock
# x11_display). Without Xvfb there is no entry.
#   orv_add_x11_test(<test name> <program target>)
function(orv_add_x11_test name target)
  find_program(ORV_XVFB Xvfb)
  if(ORV_XVFB)
    add_test(NAME ${name}
      COMMAND ${PROJECT_SOURCE_DIR}/scripts/x11-test-run $<TARGET_FILE:${target}>)
    set_tests_properties(${name} PROPERTIES TIMEOUT 600 RESOURCE_LOCK x11_display)
  endif()
endfunction()

# A window-manager test program: run whole under a virtual X server with openbox,
# never beside another one (the lock x11_display), after the setup of the named ctest fixtures.
#   orv_x11_tests(<name> SOURCES <files>... DEPS <targets>... [FIXTURES <fixtures>...])
function(orv_x11_tests name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;FIXTURES" ${ARGN})
  if(NOT ORV_TESTS)
    return()
  endif()
  add_executable(${name}_x11_tests ${ARG_SOURCES})
  set_target_properties(${name}_x11_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY
    ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name}_x11_tests PRIVATE ${ARG_DEPS} host_ui_testing host_ui_x11_testing)
  target_compile_options(${name}_x11_tests PRIVATE ${ORV_TEST_COMPILE_OPTIONS})
  target_link_options(${name}_x11_tests PRIVATE -no-pie)
  orv_add_x11_test(${name}_x11 ${name}_x11_tests)
  if(ARG_FIXTURES AND TEST ${name}_x11)
    set_tests_properties(${name}_x11 PROPERTIES FIXTURES_REQUIRED "${ARG_FIXTURES}")
  endif()
endfunction()

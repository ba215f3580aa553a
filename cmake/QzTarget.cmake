# Target helpers shared by every folder.
#
#   qz_target_defaults(t)            language level, warnings, output folder,
#                                    RUNPATH $ORIGIN and the version record
#   qz_version_record(t [VERSION a.b.c.d])
#   qz_add_resources(t MODULE name STRINGS dir)
#   qz_add_gtest(t LABELS unit|e2e|gui ...)
#   qz_register_test(t LABELS ... [ENVIRONMENT ...])
#   qz_test_code_options(t)
#   qz_sanitizer_optimised(t)
#   qz_compile_alone(t source...)
#   qz_resource_readers_apart(dir...)
#   qz_thread_tests(dir...)
#   qz_folders_under(out dir...)

set(QZ_BIN_DIR ${CMAKE_BINARY_DIR}/bin)

# The record's layout lives in the file-version module's public header; the
# generated source includes it from here.
cmake_path(SET QZ_VERSION_RECORD_INCLUDE NORMALIZE "${CMAKE_CURRENT_LIST_DIR}/../platform/include")

# Every binary carries a 52-byte fixed file-information record (the layout the
# file-version reader scans for) in its own section, kept by the linker. The
# record is a generated source of the target itself, so no linker ever drops
# it as an unreferenced archive member. Default version: the top-level
# project's.
function(qz_version_record t)
  cmake_parse_arguments(ARG "" "VERSION" "" ${ARGN})
  if(NOT ARG_VERSION)
    get_target_property(have ${t} QZ_VERSION)
    if(have)
      return()
    endif()
    set(ARG_VERSION ${CMAKE_PROJECT_VERSION})
  else()
    # A second record would rewrite the generated source at every configure
    # and rebuild the target each time.
    get_target_property(have ${t} QZ_VERSION)
    if(have)
      message(FATAL_ERROR "qz_version_record(${t} VERSION ...) must come before qz_target_defaults(${t})")
    endif()
  endif()
  if(NOT ARG_VERSION MATCHES "^[0-9]+(\\.[0-9]+)?(\\.[0-9]+)?(\\.[0-9]+)?$")
    message(FATAL_ERROR "qz_version_record(${t}): version '${ARG_VERSION}' is not a[.b[.c[.d]]]")
  endif()
  string(REPLACE "." ";" parts "${ARG_VERSION}")
  list(LENGTH parts n)
  while(n LESS 4)
    list(APPEND parts 0)
    math(EXPR n "${n} + 1")
  endwhile()
  foreach(i RANGE 3)
    list(GET parts ${i} v${i})
    if(v${i} GREATER 65535)
      message(FATAL_ERROR "qz_version_record(${t}): part '${v${i}}' of ${ARG_VERSION} is over 65535")
    endif()
  endforeach()
  get_target_property(type ${t} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(file_type qz::kVersionTypeProgram)
  else()
    set(file_type qz::kVersionTypeLibrary)
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/qzversion/${t}.cpp)
  file(CONFIGURE OUTPUT ${out} CONTENT [=[
// Generated: the version record of @t@ (@ARG_VERSION@).
#include <bit>

#include "platform/version_record.h"

static_assert(std::endian::native == std::endian::little, "the record is stored little-endian");

namespace {
[[gnu::section(".qzversion"), gnu::used, gnu::retain]]
constexpr qz::VersionRecord kVersionRecord =
    qz::MakeVersionRecord({@v0@, @v1@, @v2@, @v3@}, @file_type@);
}  // namespace
]=] @ONLY)
  get_target_property(have ${t} QZ_VERSION)
  if(NOT have)
    target_sources(${t} PRIVATE ${out})
    # The record needs no precompiled header of its target (a test's would
    # cost it a second of loading the test framework).
    set_source_files_properties(${out} TARGET_DIRECTORY ${t}
      PROPERTIES INCLUDE_DIRECTORIES ${QZ_VERSION_RECORD_INCLUDE}
                 SKIP_PRECOMPILE_HEADERS ON)
  endif()
  set_target_properties(${t} PROPERTIES QZ_VERSION ${ARG_VERSION})
endfunction()

function(qz_target_defaults t)
  target_compile_features(${t} PRIVATE cxx_std_20)
  target_compile_options(${t} PRIVATE
    -Wall -Wextra -Wpedantic -Werror -ffp-contract=off)
  # GCC 12 reports out-of-bounds reads and writes, overlapping copies and
  # uninitialised std::optional payloads inside the standard library's
  # inlined code that cannot happen (its known false positives) in the
  # optimised and ThreadSanitizer builds. The debug and AddressSanitizer
  # builds keep these checks.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${t} PRIVATE
      $<$<CONFIG:Release,Tsan>:-Wno-array-bounds -Wno-restrict -Wno-stringop-overflow
                               -Wno-stringop-overread -Wno-maybe-uninitialized>)
  endif()
  get_target_property(type ${t} TYPE)
  if(type STREQUAL "EXECUTABLE" OR type STREQUAL "SHARED_LIBRARY"
     OR type STREQUAL "MODULE_LIBRARY")
    set_target_properties(${t} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${QZ_BIN_DIR}
      LIBRARY_OUTPUT_DIRECTORY ${QZ_BIN_DIR}
      BUILD_RPATH "$ORIGIN"
      INSTALL_RPATH "$ORIGIN")
    target_link_options(${t} PRIVATE -Wl,--enable-new-dtags)
    qz_version_record(${t})
  endif()
endfunction()

# Registers test program t with ctest as one test. The program runs all of
# its cases in one process and names the failing ones: a process per case
# costs more than most cases do, above all under the sanitizers.
# The longest test programs and their seconds in a run of the
# AddressSanitizer build on two cores. ctest starts tests of a higher cost
# first; without it (and without the record of an earlier run, which a fresh
# build has not) it starts them in the order they were made, and a run on few
# cores then ends on the last long one while the other cores wait.
set(QZ_TEST_COSTS
  servicetool_gui_test=72
  demo_maintenance_test=39
  qzraster_standin_test=35
  jobview_screens_test=29
  qzprint_road_test=26
  ui_gui_test=19
  bidi_requests_test=18
  golden_jobs_test=17
  platform_spooler_faults_test=25
  demo_smoke_test=15
  platform_spooler_test=14
  fwupdate_gui_test=14)

function(qz_register_test t)
  cmake_parse_arguments(ARG "" "" "LABELS;ENVIRONMENT" ${ARGN})
  add_test(NAME ${t} COMMAND ${t} --gtest_brief=1)
  set_tests_properties(${t} PROPERTIES LABELS "${ARG_LABELS}")
  foreach(entry IN LISTS QZ_TEST_COSTS)
    if(entry MATCHES "^${t}=([0-9]+)$")
      set_tests_properties(${t} PROPERTIES COST ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(threads IN_LIST ARG_LABELS)
    set_property(GLOBAL APPEND PROPERTY QZ_THREAD_TEST_PROGRAMS ${t})
  endif()
  if(ARG_ENVIRONMENT)
    set_tests_properties(${t} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
endfunction()

# The sources of one test program are compiled together, eight to a unit: a
# test source costs mostly what every source of it shares (the framework's
# templates, the precompiled header), so fewer units build much faster.
#
# In the AddressSanitizer build the tests' own sources leave out the
# undefined-behaviour checks, which at -O0 double the compile time of
# framework-heavy code (every assertion macro expands into checked pointer
# and integer arithmetic). The code under test, compiled in its libraries
# and programs, keeps both sanitizers; address checks stay on everywhere.
function(qz_test_code_options t)
  set_target_properties(${t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  target_compile_options(${t} PRIVATE $<$<CONFIG:Asan>:-fno-sanitize=undefined>)
endfunction()

# The sanitizer builds compile without optimisation: the optimiser doubles
# their compile time and most code under test runs for microseconds.
# Libraries that the tests drive through whole pages keep -O1, so those
# tests stay quick.
function(qz_sanitizer_optimised t)
  target_compile_options(${t} PRIVATE $<$<CONFIG:Asan,Tsan>:-O1>)
endfunction()

# qz_folders_under(out dir...): the folders and every folder below them.
function(qz_folders_under out)
  set(all)
  foreach(dir IN LISTS ARGN)
    list(APPEND all ${dir})
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    if(subdirs)
      qz_folders_under(below ${subdirs})
      list(APPEND all ${below})
    endif()
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# Every target compiles its sources eight to a unit (CMAKE_UNITY_BUILD, set
# in the top folder). A source defining a name in its anonymous namespace
# that another source of the same target defines too (a local constant, a
# helper of the same name) compiles as a unit of its own: name it here.
function(qz_compile_alone t)
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${t}
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# A static library with a source that reads its module's resources
# (qz::res::ThisModule(), defined by the generated resources of each program
# and module, or the language strings over it) compiles its sources one by
# one. A program takes from the archive only the objects it uses: with
# sources in units, one it uses would bring in a neighbour that reads the
# resources, and leave ThisModule undefined in a program without them. Called
# once over the whole tree, after every target is made.
function(qz_resource_readers_apart)
  qz_folders_under(dirs ${ARGN})
  foreach(dir IN LISTS dirs)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      if(NOT type STREQUAL "STATIC_LIBRARY")
        continue()
      endif()
      get_target_property(sources ${t} SOURCES)
      get_target_property(source_dir ${t} SOURCE_DIR)
      foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.cpp$" OR source MATCHES "^\\$<")
          continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} OUTPUT_VARIABLE path)
        if(NOT EXISTS ${path})
          continue()
        endif()
        file(STRINGS ${path} reads REGEX "ThisModule\\(\\)|LoadLangString|FindLangString"
             LIMIT_COUNT 1)
        if(reads)
          set_target_properties(${t} PROPERTIES UNITY_BUILD OFF)
          break()
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

function(qz_add_gtest t)
  cmake_parse_arguments(ARG "" "" "LABELS" ${ARGN})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  target_link_libraries(${t} PRIVATE GTest::gtest_main GTest::gmock)
  target_precompile_headers(${t} REUSE_FROM qz_gtest_pch)
  qz_test_code_options(${t})
  qz_target_defaults(${t})
  qz_register_test(${t} LABELS ${ARG_LABELS})
endfunction()
include(QzResources)

# qz_thread_tests(dir...): every test under each folder carries the label
# `threads` (the ThreadSanitizer run, ctest -L threads), and the folder's
# programs join the target `thread_tests`. Use it for folders whose code
# starts threads or maps memory shared between processes; a single test
# program elsewhere joins with the label `threads` in its own LABELS.
function(qz_thread_tests)
  qz_folders_under(dirs ${ARGN})
  foreach(dir IN LISTS dirs)
    set_property(DIRECTORY ${dir} APPEND PROPERTY LABELS threads)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "EXECUTABLE")
        set_property(GLOBAL APPEND PROPERTY QZ_THREAD_TEST_PROGRAMS ${t})
      endif()
    endforeach()
  endforeach()
endfunction()

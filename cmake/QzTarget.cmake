# Target helpers shared by every folder.
#
#   qz_target_defaults(t)            language level, warnings, output folder,
#                                    RUNPATH $ORIGIN and the version record
#   qz_version_record(t [VERSION a.b.c.d])
#   qz_add_resources(t MODULE name STRINGS dir)
#   qz_add_gtest(t LABELS unit|e2e|gui ...)

set(QZ_BIN_DIR ${CMAKE_BINARY_DIR}/bin)

# Every binary carries a 52-byte fixed file-information record (the layout the
# file-version reader scans for) in its own section, kept by the linker.
function(qz_version_record t)
  cmake_parse_arguments(ARG "" "VERSION" "" ${ARGN})
  if(NOT ARG_VERSION)
    get_target_property(have ${t} QZ_VERSION)
    if(have)
      return()
    endif()
    set(ARG_VERSION ${PROJECT_VERSION})
  endif()
  string(REPLACE "." ";" parts "${ARG_VERSION}")
  list(LENGTH parts n)
  while(n LESS 4)
    list(APPEND parts 0)
    math(EXPR n "${n} + 1")
  endwhile()
  list(GET parts 0 v0)
  list(GET parts 1 v1)
  list(GET parts 2 v2)
  list(GET parts 3 v3)
  math(EXPR ms "(${v0} << 16) | ${v1}" OUTPUT_FORMAT HEXADECIMAL)
  math(EXPR ls "(${v2} << 16) | ${v3}" OUTPUT_FORMAT HEXADECIMAL)
  get_target_property(type ${t} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(file_type 1)
  else()
    set(file_type 2)
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/qzversion/${t}.cpp)
  file(CONFIGURE OUTPUT ${out} CONTENT [=[
// Generated: the version record of @t@ (@ARG_VERSION@).
#include <cstdint>
namespace {
[[gnu::section(".qzversion"), gnu::used, gnu::retain]]
const std::uint32_t kVersionRecord[13] = {
    0xFEEF04BDu, 0x00010000u,      // signature, structure version
    @ms@u, @ls@u,                  // file version
    @ms@u, @ls@u,                  // product version
    0x3Fu, 0u,                     // flags mask, flags
    0x00040004u, @file_type@u, 0u, // OS, type, subtype
    0u, 0u};                       // date
}  // namespace
]=] @ONLY)
  get_target_property(have ${t} QZ_VERSION)
  if(NOT have)
    target_sources(${t} PRIVATE ${out})
  endif()
  set_target_properties(${t} PROPERTIES QZ_VERSION ${ARG_VERSION})
endfunction()

function(qz_target_defaults t)
  target_compile_features(${t} PRIVATE cxx_std_20)
  target_compile_options(${t} PRIVATE
    -Wall -Wextra -Wpedantic -Werror -ffp-contract=off)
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

function(qz_add_gtest t)
  cmake_parse_arguments(ARG "" "" "LABELS" ${ARGN})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  target_link_libraries(${t} PRIVATE GTest::gtest_main GTest::gmock)
  qz_target_defaults(${t})
  gtest_discover_tests(${t}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

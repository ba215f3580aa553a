# qz_add_resources(t MODULE name STRINGS dir)
#
# Compiles a module's resources into target t: qzrc turns the string tables
# dir/<langid>.txt into a generated source holding them as hidden data and
# defining the module's qz::res::ThisModule(). A fault in a table fails the
# build with its file and line.
function(qz_add_resources t)
  cmake_parse_arguments(ARG "" "MODULE;STRINGS" "" ${ARGN})
  if(NOT ARG_MODULE OR NOT ARG_STRINGS)
    message(FATAL_ERROR "qz_add_resources(${t}): MODULE and STRINGS are required")
  endif()
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "qz_add_resources(${t}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()

  get_filename_component(dir ${ARG_STRINGS} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  # CONFIGURE_DEPENDS: a table added later joins on the next build.
  file(GLOB tables CONFIGURE_DEPENDS ${dir}/*.txt)
  if(NOT tables)
    message(FATAL_ERROR "qz_add_resources(${t}): no <langid>.txt in ${dir}")
  endif()
  list(SORT tables)

  set(out ${CMAKE_CURRENT_BINARY_DIR}/qzres/${t}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND qzrc --module ${ARG_MODULE} --output ${out} --strings ${tables}
    DEPENDS qzrc ${tables}
    COMMENT "Compiling the resources of ${ARG_MODULE}"
    VERBATIM)
  target_sources(${t} PRIVATE ${out})
  # The generated source includes platform/resources.h.
  target_link_libraries(${t} PRIVATE qzplatform)
endfunction()

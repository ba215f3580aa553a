# qz_add_resources(t MODULE name [STRINGS dir] [DIALOGS dir] [BITMAPS dir] [ICONS dir]
#                  [YMP dir])
#
# Compiles a module's resources into target t: qzrc turns the string tables
# dir/<langid>.txt, the dialog templates dir/<id>.json, the PNG bitmaps and
# icons dir/<id>.png and the "YMP" jobs dir/<id or name>.ymp (stored as they
# are) into a generated source holding them as hidden data and
# defining the module's qz::res::ThisModule(). A fault in a source fails the
# build with its file (and line where it has one).
function(qz_add_resources t)
  cmake_parse_arguments(ARG "" "MODULE;STRINGS;DIALOGS;BITMAPS;ICONS;YMP" "" ${ARGN})
  if(NOT ARG_MODULE)
    message(FATAL_ERROR "qz_add_resources(${t}): MODULE is required")
  endif()
  if(NOT ARG_STRINGS AND NOT ARG_DIALOGS AND NOT ARG_BITMAPS AND NOT ARG_ICONS AND NOT ARG_YMP)
    message(FATAL_ERROR "qz_add_resources(${t}): give at least one of STRINGS, DIALOGS, BITMAPS, ICONS, YMP")
  endif()
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "qz_add_resources(${t}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()

  set(args)
  set(inputs)
  foreach(kind IN ITEMS STRINGS DIALOGS BITMAPS ICONS YMP)
    if(NOT ARG_${kind})
      continue()
    endif()
    if(kind STREQUAL "STRINGS")
      set(pattern "*.txt")
    elseif(kind STREQUAL "DIALOGS")
      set(pattern "*.json")
    elseif(kind STREQUAL "YMP")
      set(pattern "*.ymp")
    else()
      set(pattern "*.png")
    endif()
    get_filename_component(dir ${ARG_${kind}} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    # CONFIGURE_DEPENDS: a file added later joins on the next build.
    file(GLOB files CONFIGURE_DEPENDS ${dir}/${pattern})
    if(NOT files)
      message(FATAL_ERROR "qz_add_resources(${t}): no ${pattern} in ${dir}")
    endif()
    list(SORT files)
    string(TOLOWER ${kind} option)
    list(APPEND args --${option} ${files})
    list(APPEND inputs ${files})
  endforeach()

  set(out ${CMAKE_CURRENT_BINARY_DIR}/qzres/${t}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND qzrc --module ${ARG_MODULE} --output ${out} ${args}
    DEPENDS qzrc ${inputs}
    COMMENT "Compiling the resources of ${ARG_MODULE}"
    VERBATIM)
  target_sources(${t} PRIVATE ${out})
  # The generated source includes platform/resources.h.
  target_link_libraries(${t} PRIVATE qzplatform)
endfunction()

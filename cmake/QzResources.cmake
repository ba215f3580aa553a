# qz_add_resources(t MODULE name [STRINGS dir] [DIALOGS dir] [BITMAPS dir] [ICONS dir]
#                  [YMP dir] [BITMAP_FILES file...] [YMP_FILES file...]
#                  [FILES_TARGET target])
#
# Compiles a module's resources into target t: qzrc turns the string tables
# dir/<langid>.txt, the dialog templates dir/<id>.json, the PNG bitmaps and
# icons dir/<id>.png and the "YMP" jobs dir/<id or name>.ymp (stored as they
# are) into a generated source holding them as hidden data and
# defining the module's qz::res::ThisModule(). A fault in a source fails the
# build with its file (and line where it has one).
#
# The folders are globbed when the build configures. Files the build itself
# makes join through BITMAP_FILES and YMP_FILES (full paths), with
# FILES_TARGET the target that makes them.
function(qz_add_resources t)
  cmake_parse_arguments(ARG "" "MODULE;STRINGS;DIALOGS;BITMAPS;ICONS;YMP;FILES_TARGET"
                        "BITMAP_FILES;YMP_FILES" ${ARGN})
  if(NOT ARG_MODULE)
    message(FATAL_ERROR "qz_add_resources(${t}): MODULE is required")
  endif()
  if(NOT ARG_STRINGS AND NOT ARG_DIALOGS AND NOT ARG_BITMAPS AND NOT ARG_ICONS AND NOT ARG_YMP
     AND NOT ARG_BITMAP_FILES AND NOT ARG_YMP_FILES)
    message(FATAL_ERROR "qz_add_resources(${t}): give at least one of STRINGS, DIALOGS, BITMAPS, ICONS, YMP, BITMAP_FILES, YMP_FILES")
  endif()
  if((ARG_BITMAP_FILES OR ARG_YMP_FILES) AND NOT ARG_FILES_TARGET)
    message(FATAL_ERROR "qz_add_resources(${t}): BITMAP_FILES and YMP_FILES need FILES_TARGET")
  endif()
  # The generated files of each kind under the kind's own name.
  set(ARG_BITMAPS_FILES ${ARG_BITMAP_FILES})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "qz_add_resources(${t}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()

  set(args)
  set(inputs)
  foreach(kind IN ITEMS STRINGS DIALOGS BITMAPS ICONS YMP)
    if(NOT ARG_${kind} AND NOT ARG_${kind}_FILES)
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
    set(files)
    if(ARG_${kind})
      get_filename_component(dir ${ARG_${kind}} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      # CONFIGURE_DEPENDS: a file added later joins on the next build.
      file(GLOB files CONFIGURE_DEPENDS ${dir}/${pattern})
      if(NOT files)
        message(FATAL_ERROR "qz_add_resources(${t}): no ${pattern} in ${dir}")
      endif()
      list(SORT files)
    endif()
    list(APPEND files ${ARG_${kind}_FILES})
    string(TOLOWER ${kind} option)
    list(APPEND args --${option} ${files})
    list(APPEND inputs ${files})
  endforeach()

  set(out ${CMAKE_CURRENT_BINARY_DIR}/qzres/${t}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND qzrc --module ${ARG_MODULE} --output ${out} ${args}
    DEPENDS qzrc ${inputs} ${ARG_FILES_TARGET}
    COMMENT "Compiling the resources of ${ARG_MODULE}"
    VERBATIM)
  target_sources(${t} PRIVATE ${out})
  # The generated source includes platform/resources.h.
  target_link_libraries(${t} PRIVATE qzplatform)
endfunction()

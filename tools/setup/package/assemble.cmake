# Writes the driver package into BIN: QZK-8n.inf, the description, and the
# reference data set beside the driver's modules, which the build puts there.
# Every file the INF names must be there, or the step fails.
#
#   cmake -DBIN=<dir> -DREFDATA=<dir> -DMANIFEST=<file> -DDESCRIPTION=<file>
#         -DMODULES="drvui.dll;..." -P assemble.cmake
foreach(var BIN REFDATA MANIFEST DESCRIPTION MODULES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "assemble.cmake: ${var} is not set")
  endif()
endforeach()

# The reference data set: the names the manifest lists ("name size crc").
file(STRINGS ${MANIFEST} lines)
set(data_files)
foreach(line IN LISTS lines)
  string(REGEX MATCH "^[^ ]+" name "${line}")
  if(name)
    list(APPEND data_files ${name})
  endif()
endforeach()
if(NOT data_files)
  message(FATAL_ERROR "driver package: ${MANIFEST} lists no files")
endif()

set(missing)
foreach(name IN LISTS data_files)
  if(NOT EXISTS ${REFDATA}/${name})
    list(APPEND missing ${REFDATA}/${name})
  endif()
endforeach()
foreach(name IN LISTS MODULES)
  if(NOT EXISTS ${BIN}/${name})
    list(APPEND missing ${BIN}/${name})
  endif()
endforeach()
foreach(name QZK8nFportmon.dll QZK8nFportui.dll)
  if(NOT EXISTS ${BIN}/FPort/${name})
    list(APPEND missing ${BIN}/FPort/${name})
  endif()
endforeach()
if(missing)
  list(JOIN missing "\n  " text)
  message(FATAL_ERROR "driver package: missing files:\n  ${text}")
endif()

foreach(name IN LISTS data_files)
  file(COPY_FILE ${REFDATA}/${name} ${BIN}/${name} ONLY_IF_DIFFERENT)
endforeach()
file(COPY_FILE ${DESCRIPTION} ${BIN}/QZK8n.desc ONLY_IF_DIFFERENT)

# Files = the modules beside the two plug-ins, then the data set.
set(files rasterprep.dll advdlg.dll ${data_files})
list(JOIN files ", " files_text)
set(inf "; QZK-8n.inf
; The driver package of the Kestova QZK-8n, written by the build.
[Version]
Signature = \"$Windows NT$\"
Provider = \"Kestova\"

[Models]
\"Kestova QZK-8n\" = QZK8N

[QZK8N]
Environment = \"Windows x64\"
DataFile = QZK8n.desc
RenderPlugin = drvrender.dll
UIPlugin = drvui.dll
Files = ${files_text}
LanguageMonitor = \"QZK-8n Language Monitor\", langmon.dll
")
file(CONFIGURE OUTPUT ${BIN}/QZK-8n.inf CONTENT "${inf}" @ONLY NEWLINE_STYLE DOS)

# The include rule of a folder built in layers (nf_add_subsystem ROOMS): a
# file of a layer includes from its own layer and the layers below it only.
# Run as a script when a layer's library is built:
#   cmake -DROOT=<source root> -DFOLDER=<folder> -DLAYER=<layer>
#         -DLOWER=<layers below, comma-separated> -DROOMS=<all rooms, comma-separated>
#         [-DSTAMP=<file written when the check passes>] -P NfLayerIncludes.cmake
# The layer "base" is the folder's own files beside the rooms (the lowest
# layer). An include is resolved as the compiler finds it: a quoted one beside
# the including file first (so "../core/X.h", "./X.h" and a bare name of a
# file there count), then, like an angle one, from the source root; "." and
# ".." are taken out. Every include that resolves into a higher layer of the
# folder is reported with its file and line, and the script fails; one that
# resolves outside the folder is not this rule's to judge.
cmake_minimum_required(VERSION 3.25)
foreach(v ROOT FOLDER LAYER)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "NfLayerIncludes.cmake: ${v} is not set")
  endif()
endforeach()
string(REPLACE "," ";" lower "${LOWER}")
string(REPLACE "," ";" rooms "${ROOMS}")
set(allowed ${LAYER} ${lower})

get_filename_component(root "${ROOT}" ABSOLUTE)
set(dir ${root}/${FOLDER})
if(LAYER STREQUAL "base")
  file(GLOB files ${dir}/*.h ${dir}/*.cpp ${dir}/*.c)
else()
  file(GLOB files ${dir}/${LAYER}/*.h ${dir}/${LAYER}/*.cpp ${dir}/${LAYER}/*.c)
endif()
# The file that joins the rooms may include from all of them.
if(DEFINED JOIN AND JOIN)
  list(REMOVE_ITEM files ${dir}/${JOIN})
endif()

set(wrong)
foreach(f IN LISTS files)
  # One list item per line: the characters a list would read as its own
  # (";" and brackets) are taken out first.
  file(READ ${f} content)
  string(REGEX REPLACE "[][;\\]" "_" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(n 0)
  get_filename_component(here ${f} DIRECTORY)
  foreach(line IN LISTS lines)
    math(EXPR n "${n} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]+)[\">]")
      continue()
    endif()
    set(written ${CMAKE_MATCH_2})
    get_filename_component(target "${written}" ABSOLUTE BASE_DIR ${here})
    if(NOT CMAKE_MATCH_1 STREQUAL "\"" OR NOT EXISTS "${target}")
      get_filename_component(target "${written}" ABSOLUTE BASE_DIR ${root})
    endif()
    string(FIND "${target}" "${dir}/" at)
    if(NOT at EQUAL 0)
      continue()  # outside the folder
    endif()
    file(RELATIVE_PATH path ${dir} "${target}")
    if(path MATCHES "^([^/]+)/")
      set(layer ${CMAKE_MATCH_1})
      if(NOT layer IN_LIST rooms)
        continue()  # a sub-folder that is no room of the folder
      endif()
    else()
      set(layer base)
    endif()
    if(NOT layer IN_LIST allowed)
      file(RELATIVE_PATH rel ${root} ${f})
      set(named "\"${written}\"")
      if(NOT written STREQUAL "${FOLDER}/${path}")
        string(APPEND named " (${FOLDER}/${path})")
      endif()
      list(APPEND wrong "${rel}:${n}: includes ${named}, of the ${layer} layer")
    endif()
  endforeach()
endforeach()

if(wrong)
  list(JOIN lower ", " below)
  if(NOT below)
    set(below "none")
  endif()
  list(JOIN wrong "\n  " text)
  set(where "${FOLDER}/${LAYER}")
  if(LAYER STREQUAL "base")
    set(where "${FOLDER}/ (beside its rooms)")
  endif()
  message(FATAL_ERROR "A file of ${where} may include only from its own layer and the layers below it "
                      "(${below}; \"base\" is ${FOLDER}/ itself); move the declaration down or reach the higher "
                      "layer through an interface:\n  ${text}")
endif()
if(DEFINED STAMP AND STAMP)
  file(TOUCH ${STAMP})
endif()

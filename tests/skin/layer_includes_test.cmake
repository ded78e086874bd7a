# The include rule of a folder built in layers (cmake/NfLayerIncludes.cmake,
# run when each skin room's library is built): an include from a higher room
# is refused with the file, line and include named; includes from the own
# room and the rooms below pass, and so does the file that joins the rooms.
#   cmake -DROOT=<source root> -P layer_includes_test.cmake
cmake_minimum_required(VERSION 3.25)
set(tree ${CMAKE_CURRENT_BINARY_DIR}/layer_includes_tree)
file(REMOVE_RECURSE ${tree})
set(failures 0)

function(write path)
  file(WRITE ${tree}/${path} "${ARGN}")
endfunction()

# Runs the check of one layer of the folder "f" (rooms low, mid, high) and
# compares the outcome with the expectation: PASS, or FAIL with texts the
# message must hold.
function(expect layer lower outcome)
  set(stamp ${tree}/${layer}.checked)
  file(REMOVE ${stamp})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DROOT=${tree} -DFOLDER=f -DLAYER=${layer} -DLOWER=${lower} -DROOMS=low,mid,high
            -DJOIN=Join.cpp -DSTAMP=${stamp} -P ${ROOT}/cmake/NfLayerIncludes.cmake
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX REPLACE "[ \n]+" " " flat "${out}")
  set(ok TRUE)
  if(outcome STREQUAL "PASS")
    if(NOT rc EQUAL 0 OR NOT EXISTS ${stamp})
      set(ok FALSE)
    endif()
  else()
    if(rc EQUAL 0 OR EXISTS ${stamp})
      set(ok FALSE)
    endif()
    foreach(text IN LISTS ARGN)
      string(FIND "${flat}" "${text}" at)
      if(at EQUAL -1)
        set(ok FALSE)
      endif()
    endforeach()
  endif()
  if(NOT ok)
    message(SEND_ERROR "layer ${layer}: expected ${outcome} ${ARGN}; exit ${rc}:\n${out}")
  endif()
endfunction()

write(f/Seams.h "#pragma once\n")
write(f/Join.cpp "#include \"f/high/H.h\"\n#include \"f/low/L.h\"\n")
write(f/low/L.h "#pragma once\n#include \"f/Seams.h\"\n#include <windows.h>\n#include \"other/X.h\"\n")
write(f/low/X.h "#pragma once\n")
write(f/low/X.cpp "#include \"./X.h\"\n#include \"X.h\"\n#include \"../Seams.h\"\n")
write(f/mid/M.cpp "// [a list; of things\n#include \"f/low/L.h\"\n  #  include \"f/mid/M.h\"\n#include \"f/notaroom/N.h\"\n"
      "#include \"../../other/X.h\"\n")
write(f/high/H.h "#pragma once\n#include \"f/mid/M.h\"\n#include \"f/low/L.h\"\n#include \"../low/X.h\"\n")
write(other/X.h "#pragma once\n")
# Downward and sideways includes pass, also written relative to the including
# file ("./X.h" and the bare "X.h" of the file's own room; a path that leaves
# the folder is not the folder's to judge); so does the joining file in the base.
expect(base "" PASS)
expect(low base PASS)
expect(mid base,low PASS)
expect(high base,low,mid PASS)

# An upward include, in a header and in a source, after a line with list
# characters: both reported with their lines, and the layer fails.
write(f/low/Up.h "#pragma once\n#include \"f/high/H.h\"\n#include \"../high/H.h\"\n")
write(f/mid/Up.cpp "// ; [\n#include \"f/low/L.h\"\n #include <f/high/H.h>\n#include \"../../f/./high/H.h\"\n")
expect(low base FAIL "f/low/Up.h:2: includes \"f/high/H.h\", of the high layer"
       "f/low/Up.h:3: includes \"../high/H.h\" (f/high/H.h), of the high layer"
       "A file of f/low may include only from its own layer and the layers below it (base;")
expect(mid base,low FAIL "f/mid/Up.cpp:3: includes \"f/high/H.h\", of the high layer"
       "f/mid/Up.cpp:4: includes \"../../f/./high/H.h\" (f/high/H.h), of the high layer")
file(REMOVE ${tree}/f/low/Up.h ${tree}/f/mid/Up.cpp)

# The folder's own files lie under every room.
# A quoted include is looked for beside the including file first, so "low/L.h"
# there names the room too.
write(f/Seams.cpp "#include \"f/Seams.h\"\n#include \"f/low/L.h\"\n#include \"low/L.h\"\n")
expect(base "" FAIL "f/Seams.cpp:2: includes \"f/low/L.h\", of the low layer"
       "f/Seams.cpp:3: includes \"low/L.h\" (f/low/L.h), of the low layer" "f/ (beside its rooms)")

file(REMOVE_RECURSE ${tree})

# cmake -DIN=<header> -DOUT=<file> -DROOT=<source root> -P FlattenHeader.cmake
# Writes the header with each project-local #include "x/y.h" replaced by
# that file's text, so that a reader of plain #define lines sees every id.
file(READ ${IN} text)
string(REGEX MATCHALL "#include \"[a-z]+/[A-Za-z]+\\.h\"" includes "${text}")
foreach(inc IN LISTS includes)
  string(REGEX REPLACE "#include \"(.*)\"" "\\1" rel "${inc}")
  file(READ ${ROOT}/${rel} inner)
  string(REPLACE "${inc}" "${inner}" text "${text}")
endforeach()
file(WRITE ${OUT}.tmp "${text}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUT}.tmp ${OUT})
file(REMOVE ${OUT}.tmp)

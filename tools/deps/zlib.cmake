# Static zlib from the release sources (the dfsg tarball has no win32 makefiles).
cmake_minimum_required(VERSION 3.20)
project(zlib_static C)
set(names adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil)
list(TRANSFORM names APPEND .c)
add_library(z STATIC ${names})
target_include_directories(z PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
install(TARGETS z ARCHIVE DESTINATION lib)
install(FILES zlib.h zconf.h DESTINATION include)

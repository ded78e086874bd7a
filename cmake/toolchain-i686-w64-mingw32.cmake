# Cross toolchain: i686-w64-mingw32 with the posix thread model (std::mutex and std::thread need it).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(NF_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER   /usr/bin/${NF_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER /usr/bin/${NF_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  /usr/bin/${NF_TRIPLE}-windres)
set(CMAKE_AR           /usr/bin/${NF_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB       /usr/bin/${NF_TRIPLE}-ranlib CACHE FILEPATH "")
set(CMAKE_FIND_ROOT_PATH /usr/${NF_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Tests run under the 64-bit loader (a 32-bit test program is handed on to the
# 32-bit one), never the `wine` wrapper: see tools/wine64.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine64)

# Helpers that give every subsystem the same shape.
#
# nf_add_subsystem(<name> [SETUP_VARIANT] [SETUP_PROGRAM] [DEPS <libs>...] [SOURCES <extra>...]
#                  [ROOMS <sub-folders>...] [MAIN_ONLY <files>...] [SETUP_ONLY <files>...])
#   Builds the static library nf_<name> from every .cpp/.c in the folder and in
#   each of its ROOMS (sub-folders that group the folder's files by job).
#   With SETUP_VARIANT it also builds nf_<name>_setup with NF_SETUP_BUILD=1:
#   the variant the 32-bit setup program links. DEPS naming another nf_
#   library links its _setup twin into the setup variant.
#   In an NF_SETUP_ONLY build only the setup variant is made. SETUP_PROGRAM
#   makes only nf_<name>_setup in every build (code of the setup program alone).
#
#   Which build a file belongs to is said here, not by a conditional around
#   the file's code:
#   - A file named <Name>Setup.cpp goes into the setup variant only. It holds
#     the setup build's form of what <Name>.cpp does in the main build, or
#     what the setup build adds to <Name>.cpp.
#   - MAIN_ONLY lists the files (relative to the folder) built into the main
#     variant only: code the setup program lacks, and <Name>.cpp when
#     <Name>Setup.cpp replaces it whole.
#   - SETUP_ONLY lists further files of the setup variant alone, for a file
#     whose name should say its job rather than its build.
#   Every other file goes into both variants. Small differences inside shared
#   code are constants read by plain code, in each folder's BuildTraits.h.
function(nf_add_subsystem name)
  cmake_parse_arguments(A "SETUP_VARIANT;SETUP_PROGRAM" "" "DEPS;SOURCES;ROOMS;MAIN_ONLY;SETUP_ONLY" ${ARGN})
  if(A_SETUP_PROGRAM)
    set(A_SETUP_VARIANT TRUE)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  # A subsystem split into rooms (sub-folders by job) still builds one library.
  foreach(room IN LISTS A_ROOMS)
    file(GLOB room_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${room}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${room}/*.c)
    list(APPEND srcs ${room_srcs})
  endforeach()
  list(APPEND srcs ${A_SOURCES})
  if(NOT srcs)
    # A folder that holds no sources yet still gives a target to link against.
    foreach(v nf_${name} nf_${name}_setup)
      add_library(${v} INTERFACE)
      target_include_directories(${v} INTERFACE ${PROJECT_SOURCE_DIR})
      target_link_libraries(${v} INTERFACE nf_platform)
    endforeach()
    return()
  endif()
  # The split by build: *Setup.cpp and SETUP_ONLY leave the main variant,
  # MAIN_ONLY leaves the setup variant. A listed file that does not exist is
  # a mistake in the list.
  set(main_srcs ${srcs})
  set(setup_srcs ${srcs})
  list(FILTER main_srcs EXCLUDE REGEX "Setup\\.cpp$")
  foreach(kind MAIN_ONLY SETUP_ONLY)
    foreach(f IN LISTS A_${kind})
      set(path ${CMAKE_CURRENT_SOURCE_DIR}/${f})
      if(NOT path IN_LIST srcs)
        message(FATAL_ERROR "nf_add_subsystem(${name}): ${kind} names ${f}, which is not a source of the folder")
      endif()
      if(kind STREQUAL "MAIN_ONLY")
        list(REMOVE_ITEM setup_srcs ${path})
      else()
        list(REMOVE_ITEM main_srcs ${path})
      endif()
    endforeach()
  endforeach()
  if(NOT NF_SETUP_ONLY AND NOT A_SETUP_PROGRAM)
    add_library(nf_${name} STATIC ${main_srcs})
    target_include_directories(nf_${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(nf_${name} PUBLIC ${A_DEPS})
  endif()
  if(A_SETUP_VARIANT)
    set(sdeps)
    foreach(d IN LISTS A_DEPS)
      if(d MATCHES "^nf_" AND NOT d STREQUAL "nf_platform")
        list(APPEND sdeps ${d}_setup)
      else()
        list(APPEND sdeps ${d})
      endif()
    endforeach()
    add_library(nf_${name}_setup STATIC ${setup_srcs})
    target_include_directories(nf_${name}_setup PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_definitions(nf_${name}_setup PUBLIC NF_SETUP_BUILD=1)
    target_link_libraries(nf_${name}_setup PUBLIC ${sdeps})
  endif()
endfunction()

# nf_add_tests(<subsystem> LIBS <libs>... [SETUP_LIBS <libs>...] [HELPERS <files>...] [EXCLUDE_SETUP_ONLY <stems>...])
#   One test executable per tests/<subsystem>/*_test.cpp, named
#   test_<subsystem>_<stem>, linked with LIBS and GoogleTest/GoogleMock;
#   files named setup_*_test.cpp link SETUP_LIBS instead (the setup
#   program's variants). Each executable is one CTest entry run under wine.
#   An NF_SETUP_ONLY (i686) tree builds only the setup_* ones, less the
#   stems named in EXCLUDE_SETUP_ONLY.
#   Every *_helper.cpp of the folder and every HELPERS file goes into each
#   executable. Extra sources for one executable: target_sources(test_<subsystem>_<stem> ...).
function(nf_add_tests sub)
  cmake_parse_arguments(A "" "" "LIBS;SETUP_LIBS;HELPERS;EXCLUDE_SETUP_ONLY" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_helper.cpp)
  list(APPEND helpers ${A_HELPERS})
  # Once the folder's CMakeLists has set its locks, the tests that share the
  # screen or a trace window run alone (see nf_run_shared_tests_alone).
  get_property(deferred DIRECTORY PROPERTY NF_SERIAL_DEFERRED)
  if(NOT deferred)
    set_property(DIRECTORY PROPERTY NF_SERIAL_DEFERRED TRUE)
    cmake_language(DEFER CALL nf_run_shared_tests_alone)
  endif()
  foreach(t IN LISTS tests)
    get_filename_component(stem ${t} NAME_WE)
    string(REGEX REPLACE "_test$" "" stem ${stem})
    if(NF_SETUP_ONLY AND (NOT stem MATCHES "^setup_" OR stem IN_LIST A_EXCLUDE_SETUP_ONLY))
      continue()
    endif()
    set(exe test_${sub}_${stem})
    add_executable(${exe} ${t} ${helpers})
    if(stem MATCHES "^setup_")
      target_link_libraries(${exe} PRIVATE ${A_SETUP_LIBS} nf_testsupport GTest::gmock GTest::gtest_main)
    else()
      target_link_libraries(${exe} PRIVATE ${A_LIBS} nf_testsupport GTest::gmock GTest::gtest_main)
    endif()
    # Wine maps the host's / to drive Z:.
    target_compile_definitions(${exe} PRIVATE NF_TEST_DATA_DIR="Z:${CMAKE_CURRENT_SOURCE_DIR}/data")
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/${sub})
    add_test(NAME ${exe} COMMAND ${exe} --gtest_color=no)
    set_tests_properties(${exe} PROPERTIES TIMEOUT 600 WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests/${sub})
  endforeach()
endfunction()

# Tests that read the screen, move the cursor or listen on a window found by
# its title (the trace viewer, the script console) are disturbed by any other
# test process that shows a window or sends a trace line at the same time;
# a resource lock only keeps apart the tests that name the same lock. Such
# tests therefore run with nothing else beside them.
function(nf_run_shared_tests_alone)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(t IN LISTS tests)
    get_test_property(${t} RESOURCE_LOCK locks)
    if(locks MATCHES "desktop_input|trace_viewer|script_console")
      set_tests_properties(${t} PROPERTIES RUN_SERIAL TRUE)
    endif()
  endforeach()
endfunction()

# Helpers that give every subsystem the same shape.
#
# nf_add_subsystem(<name> [SETUP_VARIANT] [SETUP_PROGRAM] [DEPS <libs>...] [SOURCES <extra>...]
#                  [ROOMS <sub-folders>...] [JOIN <file>] [MAIN_ONLY <files>...] [SETUP_ONLY <files>...])
#   Builds the static library nf_<name> from every .cpp/.c in the folder.
#   With SETUP_VARIANT it also builds nf_<name>_setup with NF_SETUP_BUILD=1:
#   the variant the 32-bit setup program links. DEPS naming another nf_
#   library links its _setup twin into the setup variant.
#   In an NF_SETUP_ONLY build only the setup variant is made. SETUP_PROGRAM
#   makes only nf_<name>_setup in every build (code of the setup program alone).
#
#   ROOMS splits a folder into layers: sub-folders that group its files by
#   job, listed from the lowest to the highest. Each layer is a static
#   library of its own that links only the layers below it (and DEPS):
#   nf_<name>_base holds the folder's own files (beside the rooms) and lies
#   under every room, nf_<name>_<room> each room's files. A layer's files
#   may include only from their own layer and the layers below it; building
#   the layer's library checks that (cmake/NfLayerIncludes.cmake) and fails
#   naming the file and the include that breaks it. JOIN names the one file
#   of the folder that joins the rooms (the upper rooms install what the
#   lower ones call through interfaces); it may include from every room and
#   is linked as an object into every program that links nf_<name>, which is
#   then an INTERFACE library over all the layers (nf_<name>_setup the same
#   over their setup variants).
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
  cmake_parse_arguments(A "SETUP_VARIANT;SETUP_PROGRAM" "JOIN" "DEPS;SOURCES;ROOMS;MAIN_ONLY;SETUP_ONLY" ${ARGN})
  if(A_SETUP_PROGRAM)
    set(A_SETUP_VARIANT TRUE)
  endif()
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  if(A_JOIN)
    list(REMOVE_ITEM srcs ${dir}/${A_JOIN})
  endif()
  list(APPEND srcs ${A_SOURCES})
  set(all_srcs ${srcs})
  foreach(room IN LISTS A_ROOMS)
    file(GLOB room_srcs_${room} CONFIGURE_DEPENDS ${dir}/${room}/*.cpp ${dir}/${room}/*.c)
    list(APPEND all_srcs ${room_srcs_${room}})
  endforeach()
  if(NOT all_srcs)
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
  set(main_only)
  set(setup_only)
  foreach(kind MAIN_ONLY SETUP_ONLY)
    foreach(f IN LISTS A_${kind})
      set(path ${dir}/${f})
      if(NOT path IN_LIST all_srcs)
        message(FATAL_ERROR "nf_add_subsystem(${name}): ${kind} names ${f}, which is not a source of the folder")
      endif()
      if(kind STREQUAL "MAIN_ONLY")
        list(APPEND main_only ${path})
      else()
        list(APPEND setup_only ${path})
      endif()
    endforeach()
  endforeach()
  set(make_main FALSE)
  if(NOT NF_SETUP_ONLY AND NOT A_SETUP_PROGRAM)
    set(make_main TRUE)
  endif()
  # The setup variant links the _setup twins of the nf_ libraries it uses.
  set(sdeps)
  foreach(d IN LISTS A_DEPS)
    if(d MATCHES "^nf_" AND NOT d STREQUAL "nf_platform")
      list(APPEND sdeps ${d}_setup)
    else()
      list(APPEND sdeps ${d})
    endif()
  endforeach()

  if(NOT A_ROOMS)
    _nf_variant_sources(${srcs})
    if(make_main)
      _nf_layer_library(nf_${name} "${main_srcs}" "${A_DEPS}" "")
    endif()
    if(A_SETUP_VARIANT)
      _nf_layer_library(nf_${name}_setup "${setup_srcs}" "${sdeps}" "" NF_SETUP_BUILD=1)
    endif()
    return()
  endif()

  # One library per layer, each on the one below it.
  set(layers base ${A_ROOMS})
  set(room_srcs_base ${srcs})
  set(below_main ${A_DEPS})
  set(below_setup ${sdeps})
  set(lower)
  foreach(layer IN LISTS layers)
    file(GLOB layer_files CONFIGURE_DEPENDS ${dir}/*.h ${dir}/*.cpp ${dir}/*.c)
    if(NOT layer STREQUAL "base")
      file(GLOB layer_files CONFIGURE_DEPENDS ${dir}/${layer}/*.h ${dir}/${layer}/*.cpp ${dir}/${layer}/*.c)
    elseif(A_JOIN)
      list(REMOVE_ITEM layer_files ${dir}/${A_JOIN})
    endif()
    # The include check of the layer, run again whenever one of its files
    # changes; both variants wait for it.
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/layers/${layer}.checked)
    string(REPLACE ";" "," lower_arg "${lower}")
    string(REPLACE ";" "," rooms_arg "${A_ROOMS}")
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DFOLDER=${name} -DLAYER=${layer}
              -DLOWER=${lower_arg} -DROOMS=${rooms_arg} -DJOIN=${A_JOIN}
              -DSTAMP=${stamp}
              -P ${PROJECT_SOURCE_DIR}/cmake/NfLayerIncludes.cmake
      DEPENDS ${layer_files} ${PROJECT_SOURCE_DIR}/cmake/NfLayerIncludes.cmake
      COMMENT "Checking the includes of ${name}/${layer}"
      VERBATIM)
    add_custom_target(nf_${name}_${layer}_includes DEPENDS ${stamp})
    _nf_variant_sources(${room_srcs_${layer}})
    if(make_main)
      _nf_layer_library(nf_${name}_${layer} "${main_srcs}" "${below_main}" nf_${name}_${layer}_includes)
      set(below_main nf_${name}_${layer})
    endif()
    if(A_SETUP_VARIANT)
      _nf_layer_library(nf_${name}_${layer}_setup "${setup_srcs}" "${below_setup}" nf_${name}_${layer}_includes
                        NF_SETUP_BUILD=1)
      set(below_setup nf_${name}_${layer}_setup)
    endif()
    list(APPEND lower ${layer})
  endforeach()

  # nf_<name>: every layer, and the file that joins the rooms.
  if(make_main)
    _nf_joined_library(nf_${name} ${below_main} "${A_JOIN}")
  endif()
  if(A_SETUP_VARIANT)
    _nf_joined_library(nf_${name}_setup ${below_setup} "${A_JOIN}")
  endif()
endfunction()

# Splits the sources given into main_srcs and setup_srcs in the caller, by the
# caller's main_only and setup_only lists and the *Setup.cpp names.
macro(_nf_variant_sources)
  set(main_srcs ${ARGN})
  set(setup_srcs ${ARGN})
  list(FILTER main_srcs EXCLUDE REGEX "Setup\\.cpp$")
  if(main_srcs AND setup_only)
    list(REMOVE_ITEM main_srcs ${setup_only})
  endif()
  if(setup_srcs AND main_only)
    list(REMOVE_ITEM setup_srcs ${main_only})
  endif()
endmacro()

# A static library of the sources on the libraries given (an INTERFACE
# library when a variant has no source in the layer), with the compile
# definitions after `check` for it and its users; waits for the target
# `check` when one is named.
function(_nf_layer_library target srcs deps check)
  if(srcs)
    add_library(${target} STATIC ${srcs})
    set(scope PUBLIC)
    if(check)
      add_dependencies(${target} ${check})
    endif()
  else()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${target} ${scope} ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} ${scope} ${deps})
  if(ARGN)
    target_compile_definitions(${target} ${scope} ${ARGN})
  endif()
endfunction()

# The INTERFACE library over the highest layer (and so every layer), with the
# joining file compiled once and linked as an object into every program.
function(_nf_joined_library target top join)
  add_library(${target} INTERFACE)
  if(join)
    add_library(${target}_join OBJECT ${CMAKE_CURRENT_SOURCE_DIR}/${join})
    target_link_libraries(${target}_join PUBLIC ${top})
    target_link_libraries(${target} INTERFACE $<TARGET_OBJECTS:${target}_join>)
  endif()
  target_link_libraries(${target} INTERFACE ${top})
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

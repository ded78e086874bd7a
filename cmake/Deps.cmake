# Third-party libraries cross-built by tools/deps.sh into NF_DEPS_PREFIX,
# imported by full path so no import library in the sysroot can win.
if(NOT NF_DEPS_PREFIX OR NOT EXISTS "${NF_DEPS_PREFIX}/lib")
  message(FATAL_ERROR "NF_DEPS_PREFIX is not set or empty; run tools/deps.sh first (tools/test.sh does).")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${NF_DEPS_PREFIX}")
list(APPEND CMAKE_PREFIX_PATH "${NF_DEPS_PREFIX}")

function(nf_import name file)
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES
    IMPORTED_LOCATION "${NF_DEPS_PREFIX}/lib/${file}"
    INTERFACE_INCLUDE_DIRECTORIES "${NF_DEPS_PREFIX}/include")
endfunction()

nf_import(dep_z libz.a)
nf_import(dep_png libpng16.a)
set_property(TARGET dep_png APPEND PROPERTY INTERFACE_LINK_LIBRARIES dep_z)
nf_import(dep_jpeg libjpeg.a)
nf_import(dep_imagequant libimagequant.a)
nf_import(dep_jpegxr libjpegxr.a)
nf_import(dep_jxrglue libjxrglue.a)
set_property(TARGET dep_jxrglue APPEND PROPERTY INTERFACE_LINK_LIBRARIES dep_jpegxr)
set_property(TARGET dep_jxrglue APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${NF_DEPS_PREFIX}/include/jxrlib")
nf_import(dep_lzma7z liblzma7z.a)
set_property(TARGET dep_lzma7z APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${NF_DEPS_PREFIX}/include/lzmasdk")
set_property(TARGET dep_lzma7z APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS Z7_PPMD_SUPPORT Z7_EXTRACT_ONLY)
add_library(dep_nanosvg INTERFACE IMPORTED GLOBAL)
set_target_properties(dep_nanosvg PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${NF_DEPS_PREFIX}/../share/nanosvg")

if(NF_BUILD_TESTS)
  find_package(GTest CONFIG REQUIRED)
endif()

# libavif and libaom (tools/deps-avif.sh) for the AVIF library image/avif builds; x86_64 only.
set(NF_AVIF_PREFIX "${NF_DEPS_PREFIX}/../avif/x86_64")
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64" AND NOT NF_SETUP_ONLY)
  if(NOT EXISTS "${NF_AVIF_PREFIX}/lib/libavif.a")
    message(FATAL_ERROR "libavif is not built in ${NF_AVIF_PREFIX}; run tools/deps.sh first (tools/test.sh does).")
  endif()
  foreach(lib avif aom)
    add_library(dep_${lib} STATIC IMPORTED GLOBAL)
    set_target_properties(dep_${lib} PROPERTIES
      IMPORTED_LOCATION "${NF_AVIF_PREFIX}/lib/lib${lib}.a"
      INTERFACE_INCLUDE_DIRECTORIES "${NF_AVIF_PREFIX}/include")
  endforeach()
  set_property(TARGET dep_avif APPEND PROPERTY INTERFACE_LINK_LIBRARIES dep_aom)
endif()

# The C libraries of the Windows programs (libjpeg with the jpeg62 interface,
# zlib, libpng and libwebp with its demuxer), each built once in the build tree from Debian's own
# source package and linked statically.
include(ExternalProject)
set(_libs ${CMAKE_BINARY_DIR}/libraries)
set(_include ${_libs}/include)
file(MAKE_DIRECTORY ${_include} ${_include}/webp ${_libs}/lib)

# velloria_debian_library(NAME PACKAGE TARGET LIBRARY [HEADERS files...] [HEADER_FOLDER folder]
#                         [CMAKE_ARGS args...] [DEPENDS targets...])
# builds TARGET of the source package and copies LIBRARY (in its build folder;
# several, as a list) to lib/ and the HEADERS (<SOURCE_DIR>/... or
# <BINARY_DIR>/...) to include/ (include/HEADER_FOLDER).
function(velloria_debian_library name package target library)
  cmake_parse_arguments(ARG "" "HEADER_FOLDER" "HEADERS;CMAKE_ARGS;DEPENDS" ${ARGN})
  set(_copies)
  set(_byproducts)
  foreach(_library IN LISTS library)
    get_filename_component(_file ${_library} NAME)
    list(APPEND _copies COMMAND ${CMAKE_COMMAND} -E copy <BINARY_DIR>/${_library} ${_libs}/lib)
    list(APPEND _byproducts ${_libs}/lib/${_file})
  endforeach()
  ExternalProject_Add(${name}
    PREFIX ${_libs}/${name}
    SOURCE_DIR ${_libs}/${name}/source
    DOWNLOAD_COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch-debian-source.sh ${package} ${_libs}/${name}/source
    UPDATE_COMMAND ""
    DEPENDS ${ARG_DEPENDS}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
      -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_INSTALL_PREFIX=${_libs}
      -Wno-dev
      ${ARG_CMAKE_ARGS}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target ${target}
    INSTALL_COMMAND ${CMAKE_COMMAND} -E copy ${ARG_HEADERS} ${_include}/${ARG_HEADER_FOLDER}
    ${_copies}
    BUILD_BYPRODUCTS ${_byproducts})
endfunction()

velloria_debian_library(libjpeg_turbo libjpeg-turbo jpeg-static libjpeg.a
  HEADERS <SOURCE_DIR>/jpeglib.h <SOURCE_DIR>/jerror.h <SOURCE_DIR>/jmorecfg.h <BINARY_DIR>/jconfig.h
  CMAKE_ARGS -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF)
velloria_debian_library(zlib zlib zlibstatic libzlibstatic.a
  HEADERS <SOURCE_DIR>/zlib.h <BINARY_DIR>/zconf.h)
velloria_debian_library(libpng libpng1.6 png_static libpng16.a
  HEADERS <SOURCE_DIR>/png.h <SOURCE_DIR>/pngconf.h <BINARY_DIR>/pnglibconf.h
  CMAKE_ARGS -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DZLIB_INCLUDE_DIR=${_include}
             -DZLIB_LIBRARY=${_libs}/lib/libzlibstatic.a
  DEPENDS zlib)
# WebP photos: the decoder and the demuxer (EXIF chunk, animations), without
# the encoder's programs.
velloria_debian_library(libwebp libwebp webpdemux "libwebp.a;libwebpdemux.a"
  HEADERS <SOURCE_DIR>/src/webp/decode.h <SOURCE_DIR>/src/webp/demux.h <SOURCE_DIR>/src/webp/mux_types.h
          <SOURCE_DIR>/src/webp/types.h
  HEADER_FOLDER webp
  CMAKE_ARGS -DBUILD_SHARED_LIBS=OFF -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF
             -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF
             -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF)

# Imported under the names find_package gives them on Linux.
function(velloria_imported_library name file dependency)
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${_libs}/lib/${file} INTERFACE_INCLUDE_DIRECTORIES ${_include})
  add_dependencies(${name} ${dependency})
endfunction()
velloria_imported_library(JPEG::JPEG libjpeg.a libjpeg_turbo)
velloria_imported_library(ZLIB::ZLIB libzlibstatic.a zlib)
velloria_imported_library(PNG::PNG libpng16.a libpng)
set_target_properties(PNG::PNG PROPERTIES INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
velloria_imported_library(WebP::WebPDecoder libwebp.a libwebp)
velloria_imported_library(WebP::WebP libwebpdemux.a libwebp)
set_target_properties(WebP::WebP PROPERTIES INTERFACE_LINK_LIBRARIES WebP::WebPDecoder)

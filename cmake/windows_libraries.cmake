# The C libraries of the Windows programs (libjpeg with the jpeg62 interface,
# zlib and libpng), each built once in the build tree from Debian's own
# source package and linked statically.
include(ExternalProject)
set(_libs ${CMAKE_BINARY_DIR}/libraries)
set(_include ${_libs}/include)
file(MAKE_DIRECTORY ${_include} ${_libs}/lib)

# velloria_debian_library(NAME PACKAGE TARGET LIBRARY [HEADERS files...] [CMAKE_ARGS args...] [DEPENDS targets...])
# builds TARGET of the source package and copies LIBRARY (in its build folder)
# to lib/ and the HEADERS (<SOURCE_DIR>/... or <BINARY_DIR>/...) to include/.
function(velloria_debian_library name package target library)
  cmake_parse_arguments(ARG "" "" "HEADERS;CMAKE_ARGS;DEPENDS" ${ARGN})
  get_filename_component(_file ${library} NAME)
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
    INSTALL_COMMAND ${CMAKE_COMMAND} -E copy ${ARG_HEADERS} ${_include}
    COMMAND ${CMAKE_COMMAND} -E copy <BINARY_DIR>/${library} ${_libs}/lib
    BUILD_BYPRODUCTS ${_libs}/lib/${_file})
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

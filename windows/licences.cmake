# Writes the licence notices into OUT: our own licence (OURS) as
# velloria-grafitel.txt, those of the libraries built from Debian's source
# packages in LIBRARIES, the C runtime's (RUNTIME), and the photographs'
# credits (PHOTOS); and all but ours in one file, ALL, for the installer's
# page of third-party notices. Run with cmake -P.
cmake_minimum_required(VERSION 3.22)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
file(WRITE ${ALL} "")
# notice(NAME [OWN] FILES...): the files into OUT/NAME, and into ALL
# unless OWN.
function(notice name)
  set(own FALSE)
  if(ARGV1 STREQUAL "OWN")
    set(own TRUE)
    list(REMOVE_AT ARGN 0)
  endif()
  set(text "")
  foreach(file ${ARGN})
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "No licence file ${file}")
    endif()
    file(READ ${file} part)
    string(APPEND text "${part}\n")
  endforeach()
  # CR LF, for Notepad.
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${OUT}/${name} "${text}")
  if(NOT own)
    file(APPEND ${ALL} "==== ${name} ====\r\n\r\n${text}\r\n")
  endif()
endfunction()
notice(velloria-grafitel.txt OWN ${OURS})
notice(libjpeg-turbo.txt ${LIBRARIES}/libjpeg_turbo/source/LICENSE.md ${LIBRARIES}/libjpeg_turbo/source/README.ijg)
notice(zlib.txt ${LIBRARIES}/zlib/source/LICENSE)
notice(libpng.txt ${LIBRARIES}/libpng/source/LICENSE)
notice(libwebp.txt ${LIBRARIES}/libwebp/source/COPYING ${LIBRARIES}/libwebp/source/PATENTS)
notice(mingw-w64-runtime.txt ${RUNTIME})
notice(photos.txt ${PHOTOS})
file(TOUCH ${OUT}/.ready)

# Writes the licence notices into OUT: those of the libraries built from
# Debian's source packages in LIBRARIES, the C runtime's (RUNTIME), and the
# photographs' credits (PHOTOS); and all of them in one file, ALL, for the
# installer's page. Run with cmake -P.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
file(WRITE ${ALL} "")
function(notice name)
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
  file(APPEND ${ALL} "==== ${name} ====\r\n\r\n${text}\r\n")
endfunction()
notice(libjpeg-turbo.txt ${LIBRARIES}/libjpeg_turbo/source/LICENSE.md ${LIBRARIES}/libjpeg_turbo/source/README.ijg)
notice(zlib.txt ${LIBRARIES}/zlib/source/LICENSE)
notice(libpng.txt ${LIBRARIES}/libpng/source/LICENSE)
notice(mingw-w64-runtime.txt ${RUNTIME})
notice(photos.txt ${PHOTOS})
file(TOUCH ${OUT}/.ready)

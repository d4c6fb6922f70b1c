# Writes the package's copyright file in Debian's machine-readable format:
# the project's part (PROJECT_PART, with the maintainer and home page put
# in), then a paragraph for each photograph of the manifest (MANIFEST) that
# is shipped beside it: the package and path it came from and its licence
# as that package states it.
#   cmake -DPROJECT_PART=... -DMANIFEST=... -DMAINTAINER=... -DHOMEPAGE=... -DOUTPUT=... -P copyright.cmake
file(READ ${PROJECT_PART} text)
string(REPLACE "@VELLORIA_PACKAGE_MAINTAINER@" "${MAINTAINER}" text "${text}")
string(REPLACE "@VELLORIA_PACKAGE_HOMEPAGE@" "${HOMEPAGE}" text "${text}")
get_filename_component(photos ${MANIFEST} DIRECTORY)
file(STRINGS ${MANIFEST} lines)

# One paragraph for the photo whose name and fields were read.
function(append_photo)
  if(NOT photo OR NOT EXISTS ${photos}/${photo})
    return()
  endif()
  get_filename_component(stem ${photo} NAME_WE)
  string(CONCAT paragraph "\nFiles: assets/photos/${photo}\n"
                "Copyright: the author named in the licence below, as the Debian package ${package} states it\n"
                "License: photo-${stem}\n"
                " From the Debian package ${package}, ${path}; installed as\n"
                " /usr/share/velloria/clp/${stem}.clp. The licence, as that package states it:\n"
                " ${licence}\n")
  # Debian systems keep the full text of the GPL: point to it where it is named.
  if(licence MATCHES "GPL-2")
    string(APPEND paragraph " .\n On Debian systems the complete text of the GNU General Public License\n"
                          " version 2 is in /usr/share/common-licenses/GPL-2.\n")
  endif()
  string(APPEND text "${paragraph}")
  set(text "${text}" PARENT_SCOPE)
endfunction()

set(photo "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #].*\\.(jpg|jpeg|png))$")
    append_photo()
    set(photo ${CMAKE_MATCH_1})
    set(package "")
    set(path "")
    set(licence "")
  elseif(line MATCHES "^  (package|path|licence): +(.*)$")
    set(${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  endif()
endforeach()
append_photo()
file(WRITE ${OUTPUT} "${text}")

# Writes the package's copyright file: the project's part (PROJECT_PART),
# then an entry for each photograph of the manifest (MANIFEST) that is
# shipped beside it: its name, the package and path it came from and its
# licence.
#   cmake -DPROJECT_PART=... -DMANIFEST=... -DOUTPUT=... -P copyright.cmake
file(READ ${PROJECT_PART} text)
get_filename_component(photos ${MANIFEST} DIRECTORY)
file(STRINGS ${MANIFEST} lines)
set(shipped FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #].*\\.(jpg|jpeg|png))$")
    set(shipped FALSE)
    if(EXISTS ${photos}/${CMAKE_MATCH_1})
      set(shipped TRUE)
      string(APPEND text "\n${CMAKE_MATCH_1}\n")
    endif()
  elseif(shipped AND line MATCHES "^  (package|path|licence): +(.*)$")
    string(APPEND text "  ${CMAKE_MATCH_1}: ${CMAKE_MATCH_2}\n")
  endif()
endforeach()
# Debian systems keep the full text of the GPL: point to it where it is named.
if(text MATCHES "GPL-2")
  string(APPEND text "\nOn Debian systems the complete text of the GNU General Public License\n"
                     "version 2 is in /usr/share/common-licenses/GPL-2.\n")
endif()
file(WRITE ${OUTPUT} "${text}")

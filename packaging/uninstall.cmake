# The `uninstall` target: removes what the last `cmake --install` of the
# build wrote (its install_manifest.txt), then each folder above those
# files that the install made (FOLDERS, written as it began) and that is
# empty now. A folder that was there before the install stays.
#   cmake -DMANIFEST=... -DFOLDERS=... -P uninstall.cmake
cmake_minimum_required(VERSION 3.22)
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "nothing to uninstall: ${MANIFEST} is missing (it is written by cmake --install)")
endif()
file(STRINGS "${MANIFEST}" files)
set(made)
if(EXISTS "${FOLDERS}")
  file(STRINGS "${FOLDERS}" made)
endif()

set(folders)
foreach(path IN LISTS files)
  if(IS_SYMLINK "${path}" OR EXISTS "${path}")
    message(STATUS "Removing ${path}")
    file(REMOVE "${path}")
  endif()
  get_filename_component(folder "${path}" DIRECTORY)
  list(APPEND folders "${folder}")
endforeach()

# Each folder, then the folders above it, while the install made them and
# they hold nothing.
function(remove_made_folders folder)
  while(folder IN_LIST made AND IS_DIRECTORY "${folder}")
    file(GLOB left "${folder}/*" "${folder}/.*")
    if(left)
      return()
    endif()
    message(STATUS "Removing ${folder}/")
    file(REMOVE_RECURSE "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endfunction()
list(REMOVE_DUPLICATES folders)
foreach(folder IN LISTS folders)
  remove_made_folders("${folder}")
endforeach()
file(REMOVE "${FOLDERS}")

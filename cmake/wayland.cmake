# Whether the Wayland backend is built: on by default where wayland-client,
# xkbcommon, wayland-protocols and wayland-scanner are found, left out with a
# message where one is missing (the programs then run on X11 alone).
# Sets VELLORIA_WAYLAND and, when on, the protocol library.
set(VELLORIA_WAYLAND OFF)
pkg_check_modules(WAYLAND_CLIENT QUIET IMPORTED_TARGET wayland-client)
pkg_check_modules(XKBCOMMON QUIET IMPORTED_TARGET xkbcommon)
# 1.31 brings the fractional scales.
pkg_check_modules(WAYLAND_PROTOCOLS QUIET wayland-protocols>=1.31)
pkg_check_modules(WAYLAND_SCANNER QUIET wayland-scanner)
set(_missing)
foreach(_module WAYLAND_CLIENT XKBCOMMON WAYLAND_PROTOCOLS WAYLAND_SCANNER)
  if(NOT ${_module}_FOUND)
    string(TOLOWER ${_module} _name)
    string(REPLACE "_" "-" _name ${_name})
    list(APPEND _missing ${_name})
  endif()
endforeach()
if(_missing)
  string(REPLACE ";" ", " _missing "${_missing}")
  message(WARNING "The Wayland backend is left out: no ${_missing} (scripts/setup.sh run installs "
                  "libwayland-dev, libxkbcommon-dev and wayland-protocols; -DVELLORIA_WITH_WAYLAND=OFF "
                  "leaves it out without this message)")
else()
  set(VELLORIA_WAYLAND ON)
  include(${CMAKE_CURRENT_LIST_DIR}/wayland_protocols.cmake)
  message(STATUS "The Wayland backend is built")
endif()

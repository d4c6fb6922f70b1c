# The Wayland protocols the backend speaks, as client code that
# wayland-scanner generates into the build tree: xdg-shell, xdg-output, the
# viewporter and fractional scales (1.31 on) from wayland-protocols, and the wlroots
# layer shell, which no Debian binary package carries. Its XML comes from a `wlr-protocols` installation where
# pkg-config knows one (or VELLORIA_WLR_PROTOCOLS_DIR), else from Debian's
# wlroots source package, fetched once at build time.
#
# Defines the static library velloria_wayland_protocols, whose users include
# "xdg-shell-client-protocol.h", "xdg-output-unstable-v1-client-protocol.h",
# "viewporter-client-protocol.h",
# "fractional-scale-v1-client-protocol.h" and
# "wlr-layer-shell-unstable-v1-client-protocol.h",
# and velloria_wayland_test_protocols with the wlroots virtual pointer
# ("wlr-virtual-pointer-unstable-v1-client-protocol.h", from the same place),
# which the tests' pointer device speaks.
enable_language(C)

pkg_get_variable(_wayland_protocols_dir wayland-protocols pkgdatadir)
pkg_get_variable(_wayland_scanner wayland-scanner wayland_scanner)
if(NOT _wayland_scanner)
  find_program(_wayland_scanner wayland-scanner)
endif()
pkg_check_modules(WLR_PROTOCOLS QUIET wlr-protocols)
if(WLR_PROTOCOLS_FOUND)
  pkg_get_variable(_wlr_default wlr-protocols pkgdatadir)
endif()
set(VELLORIA_WLR_PROTOCOLS_DIR "${_wlr_default}" CACHE PATH
    "Folder holding unstable/wlr-layer-shell-unstable-v1.xml (empty: fetched from Debian's wlroots source)")

set(_generated ${CMAKE_BINARY_DIR}/wayland-protocols)
file(MAKE_DIRECTORY ${_generated})

set(_layer_shell_name wlr-layer-shell-unstable-v1)
set(_virtual_pointer_name wlr-virtual-pointer-unstable-v1)
if(VELLORIA_WLR_PROTOCOLS_DIR)
  set(_layer_shell_xml ${VELLORIA_WLR_PROTOCOLS_DIR}/unstable/${_layer_shell_name}.xml)
  set(_virtual_pointer_xml ${VELLORIA_WLR_PROTOCOLS_DIR}/unstable/${_virtual_pointer_name}.xml)
  if(NOT EXISTS ${_layer_shell_xml})
    message(FATAL_ERROR "VELLORIA_WLR_PROTOCOLS_DIR: no ${_layer_shell_xml}")
  endif()
else()
  set(_wlroots ${CMAKE_BINARY_DIR}/wlroots-source)
  set(_layer_shell_xml ${_generated}/${_layer_shell_name}.xml)
  set(_virtual_pointer_xml ${_generated}/${_virtual_pointer_name}.xml)
  add_custom_command(
    OUTPUT ${_layer_shell_xml} ${_virtual_pointer_xml}
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch-debian-source.sh wlroots ${_wlroots}
    COMMAND ${CMAKE_COMMAND} -E copy ${_wlroots}/protocol/${_layer_shell_name}.xml ${_layer_shell_xml}
    COMMAND ${CMAKE_COMMAND} -E copy ${_wlroots}/protocol/${_virtual_pointer_name}.xml ${_virtual_pointer_xml}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${_wlroots}
    COMMENT "Taking ${_layer_shell_name}.xml and ${_virtual_pointer_name}.xml from Debian's wlroots source package"
    VERBATIM)
endif()

# velloria_wayland_protocol(NAME XML): NAME-client-protocol.h and NAME-protocol.c.
set(_protocol_sources)
function(velloria_wayland_protocol name xml)
  set(_header ${_generated}/${name}-client-protocol.h)
  set(_code ${_generated}/${name}-protocol.c)
  add_custom_command(
    OUTPUT ${_header} ${_code}
    COMMAND ${_wayland_scanner} client-header ${xml} ${_header}
    COMMAND ${_wayland_scanner} private-code ${xml} ${_code}
    DEPENDS ${xml}
    VERBATIM)
  set(_protocol_sources ${_protocol_sources} ${_header} ${_code} PARENT_SCOPE)
endfunction()

velloria_wayland_protocol(xdg-shell ${_wayland_protocols_dir}/stable/xdg-shell/xdg-shell.xml)
velloria_wayland_protocol(xdg-output-unstable-v1
                          ${_wayland_protocols_dir}/unstable/xdg-output/xdg-output-unstable-v1.xml)
velloria_wayland_protocol(viewporter ${_wayland_protocols_dir}/stable/viewporter/viewporter.xml)
velloria_wayland_protocol(fractional-scale-v1
                          ${_wayland_protocols_dir}/staging/fractional-scale/fractional-scale-v1.xml)
velloria_wayland_protocol(${_layer_shell_name} ${_layer_shell_xml})

add_library(velloria_wayland_protocols STATIC ${_protocol_sources})
target_include_directories(velloria_wayland_protocols PUBLIC ${_generated})
target_link_libraries(velloria_wayland_protocols PUBLIC PkgConfig::WAYLAND_CLIENT)

set(_protocol_sources)
velloria_wayland_protocol(${_virtual_pointer_name} ${_virtual_pointer_xml})
add_library(velloria_wayland_test_protocols STATIC EXCLUDE_FROM_ALL ${_protocol_sources})
target_include_directories(velloria_wayland_test_protocols PUBLIC ${_generated})
target_link_libraries(velloria_wayland_test_protocols PUBLIC PkgConfig::WAYLAND_CLIENT)

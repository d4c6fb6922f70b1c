# The installer: makensis packs the ready folder (velloria-grafitel-setup-<arch>.exe).
find_program(VELLORIA_MAKENSIS makensis REQUIRED)
set(VELLORIA_INSTALLER ${CMAKE_BINARY_DIR}/velloria-grafitel-setup-${VELLORIA_WINDOWS_ARCH}.exe)
add_custom_command(
  OUTPUT ${VELLORIA_INSTALLER}
  COMMAND ${VELLORIA_MAKENSIS} -V2 -DARCH=${VELLORIA_WINDOWS_ARCH} -DFOLDER=${_folder} -DNOTICES=${_licences}-all.txt
          -DLICENCE=${_licences}/velloria-grafitel.txt -DICON=${_icons}/large.ico
          -DOUTFILE=${VELLORIA_INSTALLER} -DVERSION=${PROJECT_VERSION} ${CMAKE_CURRENT_SOURCE_DIR}/installer.nsi
  DEPENDS ${_folder}/.ready ${CMAKE_CURRENT_SOURCE_DIR}/installer.nsi ${_icons}/large.ico
  COMMENT "Making the installer")
add_custom_target(velloria_windows_installer ALL DEPENDS ${VELLORIA_INSTALLER})

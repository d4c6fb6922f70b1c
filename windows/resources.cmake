# The programs' resources: icons sketched by the host build's own engine from a
# sample photograph (as the Linux icons are), packed into .ico files with
# icotool; a manifest and a version resource each; compiled with windres and
# linked into the program.
find_program(VELLORIA_ICOTOOL icotool REQUIRED)
set(_sketch ${VELLORIA_HOST_BUILD_DIR}/bin/velloria-sketch)
set(_icon_photo ${PROJECT_SOURCE_DIR}/assets/photos/camera_gray_512.jpg)
set(_icons ${CMAKE_CURRENT_BINARY_DIR}/icons)
file(MAKE_DIRECTORY ${_icons})

# velloria_icon(ICO [RAW] SIZE[:TONES]...): the sketch at each size (reduced to
# TONES tones where given) packed into ICO; RAW keeps the largest as PNG.
function(velloria_icon ico)
  set(pngs)
  set(arguments)
  foreach(entry ${ARGN})
    if(entry STREQUAL "RAW")
      set(raw ON)
      continue()
    endif()
    string(REPLACE ":" ";" parts ${entry})
    list(GET parts 0 size)
    set(tones)
    set(png ${_icons}/${size}.png)
    if(entry MATCHES ":")
      list(GET parts 1 count)
      set(tones --tones ${count})
      set(png ${_icons}/${size}-${count}.png)
    endif()
    add_custom_command(OUTPUT ${png}
      COMMAND ${_sketch} --icon ${size} ${tones} --pencil graphite --contrast 32 --seed 1 ${_icon_photo} ${png}
      DEPENDS ${_sketch} ${_icon_photo}
      COMMENT "Sketching the ${size}x${size} icon")
    list(APPEND pngs ${png})
    if(raw AND size GREATER_EQUAL 256)
      list(APPEND arguments --raw=${png})
    else()
      list(APPEND arguments ${png})
    endif()
  endforeach()
  add_custom_command(OUTPUT ${_icons}/${ico}
    COMMAND ${VELLORIA_ICOTOOL} -c -o ${_icons}/${ico} ${arguments}
    DEPENDS ${pngs}
    COMMENT "Packing ${ico}")
endfunction()
velloria_icon(large.ico RAW 32 48 256)
velloria_icon(small.ico 16)
# The loader's one 32 x 32 icon in 16 colours.
velloria_icon(loader.ico 32:16)

set(_rc ${CMAKE_CURRENT_SOURCE_DIR}/resources)
set(_version ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)

# velloria_resources(TARGET RC DESCRIPTION DPI_AWARE ICONS...)
function(velloria_resources target rc description dpiAware)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/resources/${target})
  set(MANIFEST_NAME ${target})
  if(dpiAware)
    set(MANIFEST_DPI_NOTE "DPI aware: it covers the screen at its real resolution.")
    set(MANIFEST_DPI_SETTINGS
"      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>
      <dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2, PerMonitor</dpiAwareness>
")
  else()
    set(MANIFEST_DPI_NOTE "Not DPI aware: the system scales its small fixed-size window up on a high-DPI screen.")
    set(MANIFEST_DPI_SETTINGS "")
  endif()
  configure_file(${_rc}/program.manifest.in ${dir}/program.manifest @ONLY)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  get_target_property(suffix ${target} SUFFIX)
  if(NOT suffix)
    set(suffix ${CMAKE_EXECUTABLE_SUFFIX})
  endif()
  file(WRITE ${dir}/program_info.h.new
    "#define VELLORIA_FILE_DESCRIPTION \"${description}\"\n"
    "#define VELLORIA_FILE_NAME \"${name}${suffix}\"\n"
    "#define VELLORIA_VERSION_TEXT \"${PROJECT_VERSION}\"\n"
    "#define VELLORIA_VERSION_NUMBERS ${_version}\n")
  configure_file(${dir}/program_info.h.new ${dir}/program_info.h COPYONLY)
  set(icons)
  foreach(icon ${ARGN})
    list(APPEND icons ${_icons}/${icon})
  endforeach()
  add_custom_command(OUTPUT ${dir}/resources.o
    COMMAND ${CMAKE_RC_COMPILER} -I ${dir} -I ${_icons} -I ${_rc} -O coff -i ${_rc}/${rc} -o ${dir}/resources.o
    DEPENDS ${_rc}/${rc} ${_rc}/version.rc ${dir}/program.manifest ${dir}/program_info.h ${icons}
    COMMENT "Compiling the resources of ${target}")
  add_custom_target(${target}_resources DEPENDS ${dir}/resources.o)
  add_dependencies(${target} ${target}_resources)
  target_link_libraries(${target} PRIVATE ${dir}/resources.o)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${dir}/resources.o)
endfunction()
velloria_resources(velloria framework_program.rc "Velloria Grafitel screen saver" ON large.ico small.ico)
velloria_resources(velloria_setup framework_program.rc "Velloria Grafitel settings" OFF large.ico small.ico)
velloria_resources(grafitel grafitel.rc "Velloria Grafitel" ON loader.ico)

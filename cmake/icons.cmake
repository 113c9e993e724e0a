# The launcher's icon, rendered from its drawings in data/icon into the build folder:
#   ${TRELLIC_ICON_DIR}/hicolor/<N>x<N>/apps/trellic-launcher.png   N in TRELLIC_ICON_SIZES
#   ${TRELLIC_ICON_DIR}/hicolor/scalable/apps/trellic-launcher.svg
#   ${TRELLIC_ICON_ICO}   every size in one Windows icon file, 256 stored as PNG
# The target trellic-icons makes them all. A size with a drawing of its own
# (data/icon/trellic-launcher-<N>.svg) is rendered from that, every other size from the scalable
# drawing. rsvg-convert and icotool write no time stamps: the same drawings give the same bytes.
include_guard(GLOBAL)

set(TRELLIC_ICON_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/../data/icon")
cmake_path(NORMAL_PATH TRELLIC_ICON_SOURCE_DIR)
set(TRELLIC_ICON_NAME trellic-launcher)
set(TRELLIC_ICON_SIZES 16 24 32 48 64 128 256)
set(TRELLIC_ICON_DIR "${CMAKE_BINARY_DIR}/icons")
set(TRELLIC_ICON_ICO "${TRELLIC_ICON_DIR}/${TRELLIC_ICON_NAME}.ico")
set(TRELLIC_ICON_SVG "${TRELLIC_ICON_DIR}/hicolor/scalable/apps/${TRELLIC_ICON_NAME}.svg")

find_program(TRELLIC_RSVG_CONVERT rsvg-convert)
find_program(TRELLIC_ICOTOOL icotool)
if(NOT TRELLIC_RSVG_CONVERT OR NOT TRELLIC_ICOTOOL)
  message(FATAL_ERROR "rsvg-convert and icotool render the launcher's icon (Debian: librsvg2-bin, "
                      "icoutils; scripts/install-deps.sh installs them)")
endif()

# The picture of `size` pixels: ${TRELLIC_ICON_PNG_<size>}.
set(_pngs)
foreach(size IN LISTS TRELLIC_ICON_SIZES)
  set(_drawing "${TRELLIC_ICON_SOURCE_DIR}/${TRELLIC_ICON_NAME}-${size}.svg")
  if(NOT EXISTS "${_drawing}")
    set(_drawing "${TRELLIC_ICON_SOURCE_DIR}/${TRELLIC_ICON_NAME}.svg")
  endif()
  set(_dir "${TRELLIC_ICON_DIR}/hicolor/${size}x${size}/apps")
  set(TRELLIC_ICON_PNG_${size} "${_dir}/${TRELLIC_ICON_NAME}.png")
  add_custom_command(
    OUTPUT "${TRELLIC_ICON_PNG_${size}}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${_dir}"
    COMMAND "${TRELLIC_RSVG_CONVERT}" --width=${size} --height=${size} --format=png
            --output "${TRELLIC_ICON_PNG_${size}}" "${_drawing}"
    DEPENDS "${_drawing}"
    COMMENT "Rendering the ${size} pixel icon"
    VERBATIM)
  list(APPEND _pngs "${TRELLIC_ICON_PNG_${size}}")
endforeach()

add_custom_command(
  OUTPUT "${TRELLIC_ICON_SVG}"
  COMMAND "${CMAKE_COMMAND}" -E copy "${TRELLIC_ICON_SOURCE_DIR}/${TRELLIC_ICON_NAME}.svg"
          "${TRELLIC_ICON_SVG}"
  DEPENDS "${TRELLIC_ICON_SOURCE_DIR}/${TRELLIC_ICON_NAME}.svg"
  VERBATIM)

# Windows reads sizes up to 128 as bitmaps everywhere it shows an icon; 256 is kept as PNG, which
# Windows reads from Vista on, so that the file stays small.
set(_bitmaps ${_pngs})
list(REMOVE_ITEM _bitmaps "${TRELLIC_ICON_PNG_256}")
add_custom_command(
  OUTPUT "${TRELLIC_ICON_ICO}"
  COMMAND "${TRELLIC_ICOTOOL}" --create --output "${TRELLIC_ICON_ICO}" ${_bitmaps}
          --raw "${TRELLIC_ICON_PNG_256}"
  DEPENDS ${_pngs}
  COMMENT "Making the Windows icon file"
  VERBATIM)

add_custom_target(trellic-icons ALL DEPENDS ${_pngs} "${TRELLIC_ICON_SVG}" "${TRELLIC_ICON_ICO}")

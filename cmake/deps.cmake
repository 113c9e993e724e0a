# Libraries the launcher links, all from the system's packages.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(TRELLIC_PKGS REQUIRED IMPORTED_TARGET
  sdl2 cairo cairo-ft freetype2 harfbuzz libcurl libzip libutf8proc)
find_package(nlohmann_json 3 REQUIRED)
find_package(fmt REQUIRED)
# The window host reads the desktop's Xft.dpi from the X display that SDL opened and names the
# window; the folder dialog is kept on the screen through a connection of its own (XCB).
if(TRELLIC_OS STREQUAL "linux")
  pkg_check_modules(TRELLIC_X11 REQUIRED IMPORTED_TARGET x11 xcb)
endif()

function(trellic_link_deps target)
  target_link_libraries(${target} PUBLIC PkgConfig::TRELLIC_PKGS nlohmann_json::nlohmann_json fmt::fmt
                        Threads::Threads ${CMAKE_DL_LIBS})
  if(TARGET PkgConfig::TRELLIC_X11)
    target_link_libraries(${target} PUBLIC PkgConfig::TRELLIC_X11)
  endif()
endfunction()

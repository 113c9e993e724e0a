# Libraries the launcher links, all from the system's packages.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(TRELLIC_PKGS REQUIRED IMPORTED_TARGET
  sdl2 cairo cairo-ft freetype2 harfbuzz libcurl libzip)
find_package(nlohmann_json 3 REQUIRED)
find_package(fmt REQUIRED)

function(trellic_link_deps target)
  target_link_libraries(${target} PUBLIC PkgConfig::TRELLIC_PKGS nlohmann_json::nlohmann_json fmt::fmt
                        Threads::Threads ${CMAKE_DL_LIBS})
endfunction()

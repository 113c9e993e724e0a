# Libraries the launcher links, all from the system's packages; for Windows from the folder that
# scripts/mingw-deps.sh builds (TRELLIC_MINGW_PREFIX), beside MinGW-w64's own.
if(MINGW)
  # The Windows program is one self-contained file: static libraries are taken before import
  # libraries (libz.a, not libz.dll.a), with the libraries they need in turn.
  set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
  set(PKG_CONFIG_ARGN --static)
  if(TRELLIC_MINGW_PREFIX)
    set(ENV{PKG_CONFIG_LIBDIR}
        "${TRELLIC_MINGW_PREFIX}/lib/pkgconfig:${TRELLIC_MINGW_PREFIX}/share/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig")
    set(ENV{PKG_CONFIG_PATH} "")
    list(APPEND CMAKE_PREFIX_PATH "${TRELLIC_MINGW_PREFIX}")
  endif()
endif()
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
set(_trellic_pkgs sdl2 cairo cairo-ft freetype2 harfbuzz zlib)
if(MINGW)
  # utf8proc has no MinGW build in Debian: its one C file is compiled from Debian's source
  # package (scripts/debian-source.sh utf8proc <folder> prints the folder).
  set(TRELLIC_UTF8PROC_SOURCE "" CACHE PATH "utf8proc's source folder (Debian source package utf8proc)")
  if(NOT EXISTS "${TRELLIC_UTF8PROC_SOURCE}/utf8proc.c")
    message(FATAL_ERROR "TRELLIC_UTF8PROC_SOURCE must name utf8proc's source folder")
  endif()
  enable_language(C)
  # The Windows test build has made it already for its units.
  if(NOT TARGET trellic_utf8proc)
    add_library(trellic_utf8proc STATIC "${TRELLIC_UTF8PROC_SOURCE}/utf8proc.c")
    target_include_directories(trellic_utf8proc SYSTEM PUBLIC "${TRELLIC_UTF8PROC_SOURCE}")
    target_compile_definitions(trellic_utf8proc PUBLIC UTF8PROC_STATIC)
  endif()
else()
  list(APPEND _trellic_pkgs libutf8proc)
endif()
# Small entries are inflated whole with libdeflate where the system has it; the Windows
# program's libraries have none, and there zlib does it (src/fetch/inflate_windows.cpp).
if(NOT WIN32)
  list(APPEND _trellic_pkgs libdeflate)
endif()
pkg_check_modules(TRELLIC_PKGS REQUIRED IMPORTED_TARGET ${_trellic_pkgs})
# The network stack and the zip reader are loaded on first use where they are shared libraries
# (src/fetch/libs.h), so that the window's start-up does not wait for them: the program needs
# only their headers there. The Windows program links them in.
pkg_check_modules(TRELLIC_CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(TRELLIC_ZIP REQUIRED IMPORTED_TARGET libzip)
find_package(nlohmann_json 3 REQUIRED)
find_package(fmt REQUIRED)
# The window host reads the desktop's Xft.dpi from the X display that SDL opened and names the
# window; the folder dialog is kept on the screen through a connection of its own (XCB); the text
# kit asks fontconfig for the desktop's fonts that show what the embedded fonts cannot.
if(TRELLIC_OS STREQUAL "linux")
  pkg_check_modules(TRELLIC_X11 REQUIRED IMPORTED_TARGET x11 xcb)
  pkg_check_modules(TRELLIC_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
  # Screen readers are reached over the accessibility bus, spoken with libdbus.
  pkg_check_modules(TRELLIC_DBUS REQUIRED IMPORTED_TARGET dbus-1)
endif()

function(trellic_link_deps target)
  target_link_libraries(${target} PUBLIC PkgConfig::TRELLIC_PKGS nlohmann_json::nlohmann_json fmt::fmt
                        Threads::Threads ${CMAKE_DL_LIBS})
  if(TARGET trellic_utf8proc)
    target_link_libraries(${target} PUBLIC trellic_utf8proc)
  endif()
  if(TARGET PkgConfig::TRELLIC_X11)
    target_link_libraries(${target} PUBLIC PkgConfig::TRELLIC_X11)
  endif()
  if(TARGET PkgConfig::TRELLIC_FONTCONFIG)
    target_link_libraries(${target} PUBLIC PkgConfig::TRELLIC_FONTCONFIG)
  endif()
  if(TARGET PkgConfig::TRELLIC_DBUS)
    target_link_libraries(${target} PUBLIC PkgConfig::TRELLIC_DBUS)
  endif()
  if(WIN32)
    target_link_libraries(${target} PUBLIC PkgConfig::TRELLIC_CURL PkgConfig::TRELLIC_ZIP)
  else()
    target_include_directories(${target} SYSTEM PUBLIC ${TRELLIC_CURL_INCLUDE_DIRS}
                               ${TRELLIC_ZIP_INCLUDE_DIRS})
  endif()
endfunction()

# Linux: what an installation under a prefix holds beside the program (cmake --install; the
# Debian package is made from it by scripts/make-deb.sh): the desktop entry, the AppStream
# metadata, the manual page and the icons. Their texts take the game's title and repository
# from the embedded manifest and the date from TRELLIC_SOURCE_DATE_EPOCH, so that two builds of
# one revision write the same bytes.
include(GNUInstallDirs)

set(TRELLIC_SOURCE_DATE_EPOCH "" CACHE STRING
    "seconds since 1970 that date the release texts (make passes the last commit's time)")
set(TRELLIC_PACKAGING_DIR "${CMAKE_SOURCE_DIR}/packaging")

function(trellic_manifest_text out key)
  file(READ "${CMAKE_SOURCE_DIR}/data/game/launcher.json" _json)
  string(JSON _value ERROR_VARIABLE _err GET "${_json}" ${key})
  if(_err)
    message(FATAL_ERROR "data/game/launcher.json: no \"${key}\" for the installed texts")
  endif()
  set(${out} "${_value}" PARENT_SCOPE)
endfunction()

# Text inside XML: the three characters XML gives a meaning.
function(trellic_escape_xml out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

trellic_manifest_text(TRELLIC_TITLE title)
trellic_manifest_text(TRELLIC_REPO repo)
trellic_escape_xml(TRELLIC_TITLE_XML "${TRELLIC_TITLE}")
string(REGEX REPLACE "^([^/]+)/.*" "\\1" TRELLIC_REPO_OWNER "${TRELLIC_REPO}")
string(TOLOWER "${TRELLIC_REPO_OWNER}" _owner)
string(REGEX REPLACE "[^a-z0-9_]" "_" _owner "${_owner}")
# AppStream's reverse-DNS id: the code host that keeps the releases, the owner, the program.
set(TRELLIC_APP_ID "io.github.${_owner}.trellic_launcher")

# The version without its "v" (v0.1.0 gives 0.1.0); a stamp that is not a version number stays.
string(REGEX REPLACE "^v([0-9])" "\\1" TRELLIC_VERSION_NUMBER "${version}")
if(TRELLIC_SOURCE_DATE_EPOCH)
  set(_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} "${TRELLIC_SOURCE_DATE_EPOCH}")
endif()
string(TIMESTAMP TRELLIC_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP TRELLIC_RELEASE_MONTH "%B %Y" UTC)
if(TRELLIC_SOURCE_DATE_EPOCH)
  set(ENV{SOURCE_DATE_EPOCH} "${_saved_epoch}")
endif()

# The metadata's release list is kept by hand in its template; a build of a version that is
# not listed yet (between releases) adds itself on top as a development snapshot of that date.
file(READ "${TRELLIC_PACKAGING_DIR}/linux/metainfo.xml.in" _metainfo)
trellic_escape_xml(_version_xml "${TRELLIC_VERSION_NUMBER}")
if(_metainfo MATCHES "<release version=\"${TRELLIC_VERSION_NUMBER}\"")
  set(TRELLIC_UNLISTED_RELEASE "")
else()
  set(TRELLIC_UNLISTED_RELEASE
      "<release version=\"${_version_xml}\" date=\"${TRELLIC_RELEASE_DATE}\" type=\"development\"/>\n    ")
endif()

set(_out "${CMAKE_BINARY_DIR}/share")
# The desktop entry is named after the program, which is the window's class on X11 and its
# application id on Wayland: the desktop matches the window to the entry and its icon by it.
set(TRELLIC_DESKTOP_FILE "${_out}/trellic-launcher.desktop")
set(TRELLIC_METAINFO_FILE "${_out}/${TRELLIC_APP_ID}.metainfo.xml")
configure_file("${TRELLIC_PACKAGING_DIR}/linux/launcher.desktop.in" "${TRELLIC_DESKTOP_FILE}" @ONLY)
configure_file("${TRELLIC_PACKAGING_DIR}/linux/metainfo.xml.in" "${TRELLIC_METAINFO_FILE}" @ONLY)
configure_file("${TRELLIC_PACKAGING_DIR}/linux/trellic-launcher.1.in" "${_out}/trellic-launcher.1" @ONLY)

# Manual pages are installed compressed, without the file's name and time in the gzip header.
find_program(TRELLIC_GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT "${_out}/trellic-launcher.1.gz"
  COMMAND "${TRELLIC_GZIP}" -9nkf "${_out}/trellic-launcher.1"
  DEPENDS "${_out}/trellic-launcher.1"
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(trellic-install-files ALL DEPENDS "${_out}/trellic-launcher.1.gz")

install(TARGETS trellic-launcher RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${TRELLIC_DESKTOP_FILE}" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${TRELLIC_METAINFO_FILE}" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${_out}/trellic-launcher.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
# The icon theme's sizes, drawn from the icon's source by the trellic-icons target.
if(TARGET trellic-icons)
  add_dependencies(trellic-install-files trellic-icons)
  install(DIRECTORY "${CMAKE_BINARY_DIR}/icons/hicolor" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons")
endif()

# What scripts/make-deb.sh needs to know of this build, as shell assignments.
configure_file("${TRELLIC_PACKAGING_DIR}/debian/copyright.in" "${_out}/copyright" @ONLY)
set(_env "")
foreach(_name TRELLIC_APP_ID TRELLIC_TITLE TRELLIC_REPO TRELLIC_REPO_OWNER TRELLIC_VERSION_NUMBER
              TRELLIC_FONT_DIR TRELLIC_SOURCE_DATE_EPOCH)
  string(REPLACE "'" "'\\''" _value "${${_name}}")
  string(APPEND _env "${_name}='${_value}'\n")
endforeach()
file(CONFIGURE OUTPUT "${_out}/package.env" CONTENT "${_env}" @ONLY)

# Not installed: scripts/make-deb.sh reads the libraries that the launcher loads on first use from
# this program's needed libraries.
add_executable(trellic-loaded-libs "${TRELLIC_PACKAGING_DIR}/loaded_libs.cpp"
                                   "${CMAKE_SOURCE_DIR}/src/fetch/lib_names_linux.cpp")
target_include_directories(trellic-loaded-libs PRIVATE "${CMAKE_SOURCE_DIR}/src")
target_link_libraries(trellic-loaded-libs PRIVATE PkgConfig::TRELLIC_CURL PkgConfig::TRELLIC_ZIP
                                                  ${CMAKE_DL_LIBS})
set_target_properties(trellic-loaded-libs PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")

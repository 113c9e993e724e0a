# Windows: the system libraries and headers the Windows-only files use, and the launcher's
# resources (icon, application manifest and version record) compiled into a windowed executable.
# Included by the top-level build on Windows and by the Windows test build (tests-windows).
include("${CMAKE_CURRENT_LIST_DIR}/icons.cmake")

# The pseudo console (CreatePseudoConsole) is declared only for Windows 10 1809 and later.
set(TRELLIC_WINDOWS_DEFINITIONS
    _WIN32_WINNT=0x0A00 WINVER=0x0A00 NTDDI_VERSION=0x0A000006
    UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
set(TRELLIC_WINDOWS_LIBRARIES advapi32 user32 shell32 ole32 oleaut32 version)

# The library `target` holds Windows-only code: its users get the definitions and libraries.
function(trellic_windows_library target)
  target_compile_definitions(${target} PUBLIC ${TRELLIC_WINDOWS_DEFINITIONS})
  target_link_libraries(${target} PUBLIC ${TRELLIC_WINDOWS_LIBRARIES})
endfunction()

# The version record's texts from the embedded manifest's title and the `version` stamp
# ("v0.1.0" gives 0.1.0.0; a stamp without numbers gives 0.0.0.0).
function(trellic_windows_resource_file out manifest_json version_stamp)
  file(READ "${manifest_json}" _json)
  string(JSON TRELLIC_TITLE ERROR_VARIABLE _err GET "${_json}" title)
  if(_err)
    set(TRELLIC_TITLE "")
  endif()
  # A double quote inside a resource string is written twice.
  string(REPLACE "\"" "\"\"" TRELLIC_TITLE "${TRELLIC_TITLE}")
  set(_nums 0 0 0)
  if(version_stamp MATCHES "^v?([0-9]+)\\.([0-9]+)\\.([0-9]+)")
    set(_nums ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3})
  endif()
  list(APPEND _nums 0)
  list(JOIN _nums "," TRELLIC_VERSION_COMMAS)
  list(JOIN _nums "." TRELLIC_VERSION_DOTS)
  set(TRELLIC_MANIFEST_FILE "${TRELLIC_WINDOWS_DIR}/trellic.manifest")
  set(TRELLIC_ICON_FILE "${TRELLIC_ICON_ICO}")
  set(_rc "${CMAKE_CURRENT_BINARY_DIR}/generated/trellic.rc")
  configure_file("${TRELLIC_WINDOWS_DIR}/trellic.rc.in" "${_rc}" @ONLY)
  set(${out} "${_rc}" PARENT_SCOPE)
endfunction()

# Makes `target` a windowed program (no console) that carries the launcher's resources.
function(trellic_windows_app target manifest_json version_stamp)
  trellic_windows_resource_file(_rc "${manifest_json}" "${version_stamp}")
  target_sources(${target} PRIVATE "${_rc}")
  set_source_files_properties("${_rc}" PROPERTIES OBJECT_DEPENDS
                              "${TRELLIC_WINDOWS_DIR}/trellic.manifest;${TRELLIC_ICON_ICO}")
  add_dependencies(${target} trellic-icons)
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  if(MSVC)
    # The program's entry stays main(); the manifest comes from the resource file alone.
    target_link_options(${target} PRIVATE /ENTRY:mainCRTStartup /MANIFEST:NO)
  endif()
endfunction()

# The static libraries of `target` that come from `prefix` and whose objects ask the linker to
# export functions (.drectve sections of -export: requests) are replaced by copies without those
# sections, in mingw-lib/ of the build folder.
function(trellic_drop_export_requests target prefix)
  get_target_property(_libs ${target} INTERFACE_LINK_LIBRARIES)
  set(_dir "${CMAKE_BINARY_DIR}/mingw-lib")
  set(_kept "")
  foreach(_lib IN LISTS _libs)
    string(FIND "${_lib}" "${prefix}/" _at)
    if(_at EQUAL 0 AND _lib MATCHES "\\.a$")
      execute_process(COMMAND "${CMAKE_OBJDUMP}" -h "${_lib}" OUTPUT_VARIABLE _sections ERROR_QUIET)
      if(_sections MATCHES "\\.drectve")
        cmake_path(GET _lib FILENAME _name)
        set(_copy "${_dir}/${_name}")
        if(NOT EXISTS "${_copy}" OR "${_lib}" IS_NEWER_THAN "${_copy}")
          file(MAKE_DIRECTORY "${_dir}")
          execute_process(COMMAND "${CMAKE_OBJCOPY}" --remove-section=.drectve "${_lib}" "${_copy}"
                          RESULT_VARIABLE _status ERROR_VARIABLE _error)
          if(NOT _status EQUAL 0)
            file(REMOVE "${_copy}")
            message(FATAL_ERROR "objcopy could not copy ${_lib} without its export requests: ${_error}")
          endif()
        endif()
        set(_lib "${_copy}")
      endif()
    endif()
    list(APPEND _kept "${_lib}")
  endforeach()
  set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${_kept}")
endfunction()

set(TRELLIC_WINDOWS_DIR "${CMAKE_CURRENT_LIST_DIR}/../windows")
cmake_path(NORMAL_PATH TRELLIC_WINDOWS_DIR)

# In the top-level build: the launcher itself.
if(TARGET trellic AND TARGET trellic-launcher)
  enable_language(RC)
  trellic_windows_library(trellic)
  trellic_windows_app(trellic-launcher "${CMAKE_SOURCE_DIR}/data/game/launcher.json" "${version}")
  if(MINGW)
    # The program exports nothing: no symbol is exported unasked, and the archives that ask
    # (pixman marks its functions for export even when built static) are linked as copies
    # without the asking. The header carries no link time, so that two builds of one revision
    # give the same bytes; the link map names every archive member taken in, which the
    # program's third-party notices are made from.
    if(TARGET PkgConfig::TRELLIC_PKGS AND TRELLIC_MINGW_PREFIX)
      trellic_drop_export_requests(PkgConfig::TRELLIC_PKGS "${TRELLIC_MINGW_PREFIX}")
    endif()
    target_link_options(trellic-launcher PRIVATE -static -Wl,--exclude-all-symbols
                        -Wl,--no-insert-timestamp "-Wl,-Map=${CMAKE_BINARY_DIR}/trellic-launcher.map")
  endif()
endif()

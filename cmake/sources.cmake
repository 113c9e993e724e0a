# Collects the .cpp files under a folder. A file whose name ends in _posix, _linux, _macos or
# _windows belongs to that system and is taken only there; every other file is taken everywhere.
function(trellic_platform_sources out dir)
  file(GLOB_RECURSE _all CONFIGURE_DEPENDS "${dir}/*.cpp")
  set(_kept)
  foreach(f IN LISTS _all)
    get_filename_component(_name "${f}" NAME_WE)
    if(_name MATCHES "_(posix|linux|macos|windows)$")
      if(NOT CMAKE_MATCH_1 IN_LIST TRELLIC_OS_SUFFIXES)
        continue()
      endif()
    endif()
    list(APPEND _kept "${f}")
  endforeach()
  set(${out} ${_kept} PARENT_SCOPE)
endfunction()

# The Cleaner's byte classes over many bytes at once (src/term/bytes.h): SSE2 and AVX2 on x86-64
# with GCC or Clang, whose builtins they use; machine words for every other processor and for
# MSVC. `family` "portable" asks for the machine words everywhere.
function(trellic_byte_classes target family)
  if(family STREQUAL "amd64" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT MSVC)
    set(_file "term/bytes_amd64.h")
  else()
    set(_file "term/bytes_portable.h")
  endif()
  target_compile_definitions(${target} PRIVATE "TRELLIC_BYTE_CLASSES=\"${_file}\"")
endfunction()

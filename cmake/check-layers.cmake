# The floors of src/, bottom first: a folder may include its own files and those of the folders
# listed before it, never one listed after it, so the folders' include graph has no cycle.
#   cmake -DSRC=<the src folder> -P cmake/check-layers.cmake
# Ends with an error naming every include that goes up a floor, and every folder not listed.
set(TRELLIC_FLOORS
  # base: what everything uses
  base
  # system
  os platform
  # engines
  term fetch kit runner dialogs
  # the application: the record and its operations, the screens, the frame loop, the window
  app screens catalog frame host)

if(NOT SRC)
  message(FATAL_ERROR "usage: cmake -DSRC=<src folder> -P check-layers.cmake")
endif()

file(GLOB_RECURSE _files RELATIVE "${SRC}" "${SRC}/*.h" "${SRC}/*.cpp" "${SRC}/*.in")
list(LENGTH TRELLIC_FLOORS _top)
set(_faults)
foreach(f IN LISTS _files)
  # main.cpp and any other file directly in src/ stands above every floor.
  if(f MATCHES "^([^/]+)/")
    set(_from "${CMAKE_MATCH_1}")
    list(FIND TRELLIC_FLOORS "${_from}" _fromRank)
    if(_fromRank EQUAL -1)
      list(APPEND _faults "${f}: the folder ${_from} has no floor in cmake/check-layers.cmake")
      continue()
    endif()
  else()
    set(_from "")
    set(_fromRank ${_top})
  endif()
  file(STRINGS "${SRC}/${f}" _includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS _includes)
    if(NOT line MATCHES "\"([^/\"]+)/[^\"]*\"")
      continue()  # a file of the same folder
    endif()
    set(_to "${CMAKE_MATCH_1}")
    list(FIND TRELLIC_FLOORS "${_to}" _toRank)
    if(_toRank GREATER _fromRank OR (_toRank EQUAL -1 AND NOT _to STREQUAL _from))
      string(STRIP "${line}" line)
      list(APPEND _faults "${f}: ${line} reaches up from ${_from} to ${_to}")
    endif()
  endforeach()
endforeach()

if(_faults)
  list(JOIN _faults "\n  " _text)
  message(FATAL_ERROR "includes against the floors of src/:\n  ${_text}")
endif()
message(STATUS "src/: every include goes down a floor")

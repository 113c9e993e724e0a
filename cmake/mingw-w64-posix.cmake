# Cross-compiling for 64-bit Windows with MinGW-w64 from Debian (g++-mingw-w64-x86-64).
#   cmake -S tests-windows -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-posix.cmake
# The whole launcher (make windows) also needs the libraries of scripts/mingw-deps.sh:
#   cmake -S . -B build-windows-app -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-posix.cmake \
#         -DTRELLIC_MINGW_PREFIX="$(scripts/mingw-deps.sh)" -DTRELLIC_TESTS=OFF -DTRELLIC_BENCH=OFF
# The "-posix" compilers are the ones whose thread model has std::thread and std::mutex; the
# "-win32" ones lack them. Programs link statically, so they run under Wine or on a bare
# Windows without MinGW's runtime DLLs beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)

# TRELLIC_MINGW_PREFIX: the folder of the MinGW-w64 libraries that scripts/mingw-deps.sh builds,
# searched beside MinGW's own.
set(CMAKE_FIND_ROOT_PATH /usr/${_mingw} ${TRELLIC_MINGW_PREFIX})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TRELLIC_MINGW_PREFIX)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs run under Wine (wine64 from Debian's wine64 package).
find_program(TRELLIC_WINE64 NAMES wine64 PATHS /usr/lib/wine /usr/lib/wine64 NO_DEFAULT_PATH)
find_program(TRELLIC_WINE64 NAMES wine64 wine)
if(TRELLIC_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${TRELLIC_WINE64}")
endif()

#!/usr/bin/env bash
# Builds the static MinGW-w64 libraries that the Windows launcher links, from Debian 12's own
# source packages, and prints the folder they are installed in (the only line on stdout).
#
#   scripts/mingw-deps.sh            builds what is missing, then prints the prefix
#   scripts/mingw-deps.sh --check    prints the prefix if it is complete, fails otherwise
#
# The prefix lives outside the clone, in ${TRELLIC_MINGW_CACHE:-${XDG_CACHE_HOME:-~/.cache}/
# trellic-mingw}/<key>, where the key is a hash of this script, the source versions and the
# compiler's version: a second run finds it and costs nothing, and any change to the recipe
# builds a new one beside it. The libraries are built in a temporary folder and installed into
# <key>.tmp, which is renamed to <key> only when everything is in place, so an interrupted run
# never leaves a prefix that looks complete (the next run goes on from the first library not
# yet installed). Messages go to stderr, each library's build output to a log in the temporary
# folder, which is kept when a step fails.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
script="$here/$(basename "${BASH_SOURCE[0]}")"

# The source packages and the versions this recipe was made with. When the mirror no longer
# serves a version, the newest one it has is taken instead (and the prefix's key follows it).
# "upstream" marks a package whose Debian changes are not served by the mirror (its diff is
# missing): the package's upstream tarball is built as it was released.
PINS="
libpng1.6      1.6.39-2+deb12u5
pixman         0.42.2-1 upstream
freetype       2.12.1+dfsg-5+deb12u4
harfbuzz       6.0.0+dfsg-3
cairo          1.16.0-7
libsdl2        2.26.5+dfsg-1
libzip         1.7.3-1
curl           7.88.1-10+deb12u15
fmtlib         9.1.0+ds1-2
nlohmann-json3 3.11.2-2
"

host=x86_64-w64-mingw32
mingw_root=/usr/$host
export CC=$host-gcc-posix CXX=$host-g++-posix
jobs=$(nproc)
cache_root="${TRELLIC_MINGW_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/trellic-mingw}"

say() { echo "mingw-deps: $*" >&2; }
die() { say "$*"; exit 1; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  else
    command -v sudo >/dev/null || die "run as root or install sudo"
    sudo "$@"
  fi
}

# The key of a prefix: this script, the source versions and the compiler.
prefix_key() {
  local sources="$1"
  {
    cat "$script"
    echo "$sources"
    $CC --version | head -n1
    dpkg-query -W -f='${Version}\n' libz-mingw-w64-dev
  } | sha256sum | cut -c1-16
}

# --- the sources ----------------------------------------------------------------------------

# deb-src lines for the mirrors the machine already uses (deb822 files of its own, beside the
# machine's, which are left as they are).
deb_src_file=/etc/apt/sources.list.d/trellic-deb-src.sources

add_deb_src() {
  local text="" f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] && [ "$f" != "$deb_src_file" ] || continue
    text+=$(deb822_as_deb_src <"$f")$'\n'
  done
  if [ -f /etc/apt/sources.list ]; then
    text+=$(one_line_as_deb_src </etc/apt/sources.list)
  fi
  [ -n "${text//[[:space:]]/}" ] || die "no Debian mirror found in /etc/apt/sources.list.d or /etc/apt/sources.list"
  printf '%s\n' "$text" | as_root tee "$deb_src_file" >/dev/null
  say "added deb-src entries in $deb_src_file"
}

# Each deb822 stanza whose Types include deb, again with Types: deb-src.
deb822_as_deb_src() {
  awk 'function flush() { if (keep) printf "%s\n", stanza; stanza = ""; keep = 0 }
       /^[[:space:]]*$/ { flush(); next }
       /^Types:/ { n = split($0, t, /[[:space:]]+/)
                   for (i = 2; i <= n; i++) if (t[i] == "deb") keep = 1
                   stanza = stanza "Types: deb-src\n"; next }
       { stanza = stanza $0 "\n" }
       END { flush() }'
}

# "deb [options] URI SUITE COMPONENT..." lines as deb822 deb-src stanzas.
one_line_as_deb_src() {
  awk '$1 != "deb" { next }
       { i = 2
         if ($2 ~ /^\[/) { while (i < NF && $i !~ /\]$/) i++; i++ }
         printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents:", $i, $(i + 1)
         for (j = i + 2; j <= NF; j++) printf " %s", $j
         printf "\n\n" }'
}

ensure_deb_src() {
  if apt-cache showsrc --only-source cairo 2>/dev/null | grep -q '^Version:'; then
    return
  fi
  [ -f "$deb_src_file" ] || add_deb_src
  as_root apt-get update -q >&2
}

# The versions of a source package the mirror lists, newest first.
listed_versions() {
  apt-cache showsrc --only-source "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -u -r -V
}

# Downloads pkg=version into folder dl/pkg; succeeds when the .dsc and every file it names came.
download_version() {
  local pkg="$1" version="$2" dir="$work/dl/$1"
  rm -rf "$dir" && mkdir -p "$dir"
  (cd "$dir" && apt-get source -q --download-only "$pkg=$version" >"$work/log/$pkg.download.log" 2>&1)
}

# The upstream tarball of pkg=version, when the mirror serves it without the Debian part.
download_upstream() {
  local pkg="$1" version="$2" dir="$work/dl/$1"
  download_version "$pkg" "$version" || true
  compgen -G "$dir/*.orig.tar.*" >/dev/null && ls "$dir"/*.dsc >/dev/null 2>&1
}

# Fetches one pinned package; prints "pkg version [upstream]" as it was taken.
fetch_source() {
  local pkg="$1" pinned="$2" form="$3" version
  if [ "$form" = upstream ]; then
    download_upstream "$pkg" "$pinned" && { echo "$pkg $pinned upstream"; return; }
  elif download_version "$pkg" "$pinned"; then
    echo "$pkg $pinned"
    return
  fi
  for version in $(listed_versions "$pkg"); do
    [ "$version" != "$pinned" ] || continue
    say "$pkg $pinned is not served; trying $version"
    download_version "$pkg" "$version" && { echo "$pkg $version"; return; }
  done
  say "$pkg: no complete source package is served; taking the upstream tarball of $pinned"
  download_upstream "$pkg" "$pinned" && { echo "$pkg $pinned upstream"; return; }
  cat "$work/log/$pkg.download.log" >&2
  die "$pkg: the mirror serves no version of its source package"
}

# The pins in the form fetch_source prints what it took.
pinned_sources() {
  local pkg version form
  while read -r pkg version form; do
    [ -n "$pkg" ] || continue
    echo "$pkg $version${form:+ $form}"
  done <<<"$PINS"
}

fetch_sources() {
  local pkg version form
  while read -r pkg version form; do
    [ -n "$pkg" ] || continue
    fetch_source "$pkg" "$version" "$form"
  done <<<"$PINS"
}

# Unpacks pkg into src/pkg: with Debian's patches, or the upstream tarball alone.
unpack_source() {
  local pkg="$1" form="$2" dir="$work/dl/$1" out="$work/src/$1"
  if [ "$form" = upstream ]; then
    local tarball
    tarball=$(ls "$dir"/*.orig.tar.* | grep -v -e '\.orig-' -e '\.asc$' | head -n1)
    mkdir -p "$out"
    tar -xf "$tarball" -C "$out" --strip-components=1
  else
    dpkg-source --no-check -x "$dir"/*.dsc "$out" >"$work/log/$pkg.unpack.log" 2>&1 ||
      { cat "$work/log/$pkg.unpack.log" >&2; die "$pkg: dpkg-source failed"; }
  fi
}

# --- the build ------------------------------------------------------------------------------

write_cross_files() {
  cat >"$work/toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $CC)
set(CMAKE_CXX_COMPILER $CXX)
set(CMAKE_RC_COMPILER $host-windres)
set(CMAKE_FIND_ROOT_PATH "$stage" $mingw_root)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
  cat >"$work/cross.meson" <<EOF
[binaries]
c = '$CC'
cpp = '$CXX'
ar = '$host-ar'
strip = '$host-strip'
windres = '$host-windres'
pkgconfig = 'pkg-config'

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
EOF
}

# Runs a build step with its output in the library's log.
step() {
  local lib="$1"
  shift
  "$@" >>"$work/log/$lib.log" 2>&1 || {
    tail -n 40 "$work/log/$lib.log" >&2
    die "$lib failed (log: $work/log/$lib.log)"
  }
}

# CMake finds the import library libz.dll.a before libz.a: zlib is named outright.
cmake_lib() {
  local lib="$1"
  shift
  local src="$work/src/$lib" build="$work/build/$lib"
  step "$lib" cmake -S "$src" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$stage" -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF \
    -DZLIB_LIBRARY="$mingw_root/lib/libz.a" -DZLIB_INCLUDE_DIR="$mingw_root/include" "$@"
  step "$lib" cmake --build "$build" -j "$jobs"
  step "$lib" cmake --install "$build"
}

meson_lib() {
  local lib="$1"
  shift
  step "$lib" meson setup "$work/build/$lib" "$work/src/$lib" --cross-file "$work/cross.meson" \
    --prefix "$stage" --libdir lib --buildtype release --default-library static \
    --wrap-mode nodownload "$@"
  step "$lib" meson install -C "$work/build/$lib"
}

build_libpng() {
  cmake_lib libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
}

build_pixman() {
  meson_lib pixman -Dtests=disabled -Dgtk=disabled -Dlibpng=disabled \
    -Dopenmp=disabled -Dtimers=false -Dgnuplot=false
}

build_freetype() {
  cmake_lib freetype -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON
}

build_harfbuzz() {
  meson_lib harfbuzz -Dfreetype=enabled -Dglib=disabled -Dgobject=disabled -Dcairo=disabled \
    -Dchafa=disabled -Dicu=disabled -Dgraphite=disabled -Dgraphite2=disabled -Dgdi=disabled \
    -Ddirectwrite=disabled -Dtests=disabled -Dintrospection=disabled -Ddocs=disabled \
    -Dbenchmark=disabled
}

# Debian's patches change configure.ac and Makefile.am; the generated files that come with the
# sources are marked newer so that make does not try to run the autotools again. Only the
# library itself (src/) is built. The Win32 font backend stays: Cairo's Windows file helpers
# need its text conversions. CAIRO_WIN32_STATIC_BUILD leaves out the DLL entry point.
build_cairo() {
  local src="$work/src/cairo" build="$work/build/cairo" now
  now=$(date +%s)
  find "$src" \( -name configure -o -name aclocal.m4 -o -name Makefile.in -o -name config.h.in \
    -o -name '*.pc.in' \) -exec touch -d "@$now" {} +
  mkdir -p "$build"
  (
    cd "$build"
    step cairo "$src/configure" --host=$host --prefix="$stage" --enable-static --disable-shared \
      --enable-ft --disable-fc --enable-png --enable-win32 --enable-win32-font \
      --disable-xlib --disable-xlib-xrender --disable-xcb --disable-xlib-xcb --disable-xcb-shm \
      --disable-quartz --disable-script --disable-ps --disable-pdf --disable-svg \
      --disable-gobject --disable-trace --disable-interpreter --disable-symbol-lookup \
      --disable-full-testing --disable-valgrind --disable-gtk-doc --without-x \
      CFLAGS="-O2" CPPFLAGS="-I$mingw_root/include -DCAIRO_WIN32_STATIC_BUILD" LDFLAGS="-L$mingw_root/lib"
    step cairo make -C src -j "$jobs"
    step cairo make -C src install
  )
}

# Without SDL2main, SDL's pkg-config file leaves the program's main() alone.
build_sdl2() {
  cmake_lib libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_TESTS=OFF \
    -DSDL2_DISABLE_SDL2MAIN=ON -DSDL2_DISABLE_UNINSTALL=ON
}

build_libzip() {
  cmake_lib libzip -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF \
    -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF \
    -DENABLE_OPENSSL=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_WINDOWS_CRYPTO=ON
}

# HTTP and HTTPS alone, over Windows' own TLS (Schannel).
build_curl() {
  cmake_lib curl -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF -DHTTP_ONLY=ON \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF \
    -DCURL_USE_LIBPSL=OFF -DCURL_USE_GSSAPI=OFF -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF \
    -DUSE_WIN32_IDN=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_ZLIB=ON -DCURL_DISABLE_LDAP=ON \
    -DCURL_DISABLE_LDAPS=ON
}

build_fmt() {
  cmake_lib fmtlib -DFMT_DOC=OFF -DFMT_TEST=OFF -DFMT_INSTALL=ON
}

build_nlohmann_json() {
  cmake_lib nlohmann-json3 -DJSON_BuildTests=OFF -DJSON_Install=ON
}

# Mends the generated pkg-config files for static linking: curl's users must know the library
# is static, and cairo's fortified code needs libssp.
mend_pkg_config() {
  local pc="$stage/lib/pkgconfig"
  grep -q CURL_STATICLIB "$pc/libcurl.pc" || sed -i 's/^Cflags:.*/& -DCURL_STATICLIB/' "$pc/libcurl.pc"
  grep -q -- '-lssp' "$pc/cairo.pc" || sed -i 's/^Libs.private:.*/& -lssp/' "$pc/cairo.pc"
  if grep -q 'SDL_main\|lSDL2main' "$pc/sdl2.pc"; then
    die "sdl2.pc still renames main()"
  fi
}

# Paths inside the installed text files name the final prefix, not the staging folder.
relocate() {
  grep -rlIF "$stage" "$stage" | while read -r f; do
    sed -i "s|$stage|$prefix|g" "$f"
  done
}

verify_prefix() {
  PKG_CONFIG_LIBDIR="$stage/lib/pkgconfig:$stage/share/pkgconfig:$mingw_root/lib/pkgconfig" \
    pkg-config --static --exists libpng pixman-1 freetype2 harfbuzz cairo cairo-ft sdl2 libzip \
    libcurl fmt || die "a pkg-config module is missing in $stage"
  [ -f "$stage/share/cmake/nlohmann_json/nlohmann_jsonConfig.cmake" ] ||
    [ -f "$stage/lib/cmake/nlohmann_json/nlohmann_jsonConfig.cmake" ] ||
    die "nlohmann_json's CMake files are missing in $stage"
}

build_all() {
  local sources="$1" pkg version form
  write_cross_files
  while read -r pkg version form; do
    [ -n "$pkg" ] || continue
    unpack_source "$pkg" "$form"
  done <<<"$sources"
  export PKG_CONFIG_LIBDIR="$stage/lib/pkgconfig:$stage/share/pkgconfig:$mingw_root/lib/pkgconfig"
  export PKG_CONFIG_PATH=""
  local lib start
  mkdir -p "$stage/.built"
  for lib in libpng pixman freetype harfbuzz cairo sdl2 libzip curl fmt nlohmann_json; do
    if [ -f "$stage/.built/$lib" ]; then
      say "$lib was built by an earlier run"
      continue
    fi
    start=$SECONDS
    say "building $lib"
    "build_$lib"
    touch "$stage/.built/$lib"
    say "built $lib in $((SECONDS - start)) s"
  done
  mend_pkg_config
  verify_prefix
  relocate
  rm -rf "$stage/.built"
  echo "$sources" >"$stage/sources.txt"
}

# --- main -----------------------------------------------------------------------------------

main() {
  local check_only=false
  [ "${1:-}" != "--check" ] || check_only=true

  if ! $check_only; then
    bash "$here/install-deps.sh" "$here/deps-windows.txt" >&2
  fi
  command -v "$CC" >/dev/null || die "$CC is missing (scripts/deps-windows.txt)"

  local pinned_key
  pinned_key=$(prefix_key "$(pinned_sources)")
  if [ -d "$cache_root/$pinned_key" ]; then
    echo "$cache_root/$pinned_key"
    return
  fi
  $check_only && die "no complete prefix at $cache_root/$pinned_key"

  mkdir -p "$cache_root"
  exec 9>"$cache_root/.lock"
  flock 9
  if [ -d "$cache_root/$pinned_key" ]; then
    echo "$cache_root/$pinned_key"
    return
  fi

  local begin=$SECONDS
  work=$(mktemp -d "${TMPDIR:-/tmp}/trellic-mingw.XXXXXX")
  mkdir -p "$work/log" "$work/dl" "$work/src" "$work/build"
  trap 'say "stopped; the build folder is kept: $work"' ERR

  say "fetching the source packages"
  ensure_deb_src
  local sources key
  sources=$(fetch_sources)
  key=$(prefix_key "$sources")
  prefix="$cache_root/$key"
  if [ ! -d "$prefix" ]; then
    # A run that stopped half way left its libraries in <key>.tmp, each marked once installed:
    # this run goes on from the first one that is not.
    stage="$prefix.tmp"
    mkdir -p "$stage"
    build_all "$sources"
    mv -T "$stage" "$prefix"
    say "built in $((SECONDS - begin)) s: $prefix ($(du -sh "$prefix" | cut -f1))"
  fi
  trap - ERR
  rm -rf "$work"
  echo "$prefix"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  main "$@"
fi

#!/usr/bin/env bash
# Writes the THIRD-PARTY-NOTICES of one built program: for every work that the program holds or
# links, its name, how the program uses it, and the copyright lines and licence texts of its
# Debian copyright file; then the full texts of the licences that those files name only by their
# place in /usr/share/common-licenses.
#
#   scripts/notices.sh linux TITLE OUT PROGRAM FONT_DIR [LOADED...]
#       the Linux program: the shared libraries it names (NEEDED) and those the LOADED programs
#       name (the libraries it loads on first use), the headers-only library compiled into it
#       and the embedded fonts; copyright files from the installed packages.
#   scripts/notices.sh windows TITLE OUT LINK_MAP MINGW_PREFIX UTF8PROC_SOURCE FONT_DIR
#       the Windows program: every archive and object its link map shows taken into it.
#       Libraries of the MinGW prefix are named by their Debian source package and version
#       (MINGW_PREFIX/sources.txt); their copyright file is an installed binary package's of that
#       very source version, or else debian/copyright of the source package itself, unpacked
#       once with apt-get source and kept in TRELLIC_NOTICES_CACHE (by default
#       ~/.cache/trellic-notices).
set -euo pipefail
export LC_ALL=C

die() { echo "notices: $*" >&2; exit 1; }

# The works, keyed "label<TAB>copyright file"; each holds lines "how<TAB>item".
declare -A works=()
add_work() {
  local key="$1"$'\t'"$2"
  works[$key]+="$3"$'\t'"$4"$'\n'
}

# The packages that installed the given files, in `owner` (one dpkg query for all; a merged
# /usr is asked under both of its names).
declare -A owner=()
find_owners() {
  local path alt pkgs file
  local -a asked=()
  for path in "$@"; do
    for alt in "$path" "$(realpath -m "$path")" "${path#/usr}" "/usr${path}"; do
      asked+=("$alt")
    done
  done
  local -A found=()
  while IFS=$'\t' read -r pkgs file; do
    found[$file]="${pkgs%%,*}"
  done < <(dpkg-query -S "${asked[@]}" 2>/dev/null | grep -v '^diversion by' |
    sed -n 's/^\(.*\): \(\/.*\)$/\1\t\2/p')
  for path in "$@"; do
    for alt in "$path" "$(realpath -m "$path")" "${path#/usr}" "/usr${path}"; do
      if [ -n "${found[$alt]:-}" ]; then
        owner[$path]="${found[$alt]%%:*}"
        break
      fi
    done
    [ -n "${owner[$path]:-}" ] || die "no installed package holds $path"
  done
}

add_package() {
  local pkg="$1" how="$2" item="$3"
  local copyright="/usr/share/doc/$pkg/copyright"
  [ -f "$copyright" ] || die "$pkg has no $copyright"
  add_work "$pkg $(dpkg-query -W -f='${Version}' "$pkg") (Debian package)" "$copyright" "$how" "$item"
}

fonts=(NotoSans-Regular.ttf NotoSans-Bold.ttf NotoSansMono-Regular.ttf)
font_paths() {
  local font
  for font in "${fonts[@]}"; do
    [ -f "$1/$font" ] || die "no font $1/$font"
    echo "$1/$font"
  done
}

add_fonts() {
  local path
  while read -r path; do
    add_package "${owner[$path]}" "fonts embedded in the program" "$(basename "$path")"
  done < <(font_paths "$1")
}

# --- the Linux program ------------------------------------------------------------------------

linux_works() {
  local program="$1" font_dir="$2" lib path each
  shift 2
  local -A where=()
  for each in "$program" "$@"; do
    while read -r lib _ path _; do
      [ -n "${path:-}" ] && where[$lib]="$path"
    done < <(ldd "$each" | grep '=>')
  done
  local -a needed=() paths=()
  mapfile -t needed < <(objdump -p "$program" "$@" | awk '$1 == "NEEDED" { print $2 }' | sort -u)
  for lib in "${needed[@]}"; do
    [ -n "${where[$lib]:-}" ] || die "ldd does not find $lib"
    paths+=("${where[$lib]}")
  done
  local json=/usr/include/nlohmann/json.hpp
  mapfile -t -O "${#paths[@]}" paths < <(font_paths "$font_dir")
  find_owners "${paths[@]}" "$json"
  for lib in "${needed[@]}"; do
    add_package "${owner[${where[$lib]}]}" "shared libraries, installed through the package's dependencies" "$lib"
  done
  add_package "${owner[$json]}" "headers-only library, compiled into the program" "nlohmann/json.hpp"
  add_fonts "$font_dir"
}

# --- the Windows program ----------------------------------------------------------------------

# The Debian source package of each library that scripts/mingw-deps.sh builds.
source_of_archive() {
  case "$1" in
    libpng16.a | libpng.a) echo libpng1.6 ;;
    libpixman-1.a) echo pixman ;;
    libfreetype.a) echo freetype ;;
    libharfbuzz.a) echo harfbuzz ;;
    libcairo.a) echo cairo ;;
    libSDL2.a) echo libsdl2 ;;
    libzip.a) echo libzip ;;
    libcurl.a) echo curl ;;
    libfmt.a) echo fmtlib ;;
    *) return 1 ;;
  esac
}

# An installed binary package built from source package pkg of the given upstream version
# (any Debian revision) that carries a copyright file.
installed_of_source() {
  local bin
  local -a bins=()
  mapfile -t bins < <(dpkg-query -W -f='${db:Status-Status} ${source:Package} ${source:Version} ${Package}\n' |
    awk -v p="$1" -v u="$2" '$1 == "installed" && $2 == p && index($3, u "-") == 1 { print $4 }')
  for bin in "${bins[@]}"; do
    if [ -f "/usr/share/doc/$bin/copyright" ]; then
      echo "$bin"
      return
    fi
  done
}

# debian/copyright of source package pkg at version, from an installed binary package built
# from that very source version, or else from the source package itself (unpacked once, in any
# of Debian's source formats, and only its copyright file kept).
source_copyright() {
  local pkg="$1" version="$2" cache="$3" bin
  bin=$(dpkg-query -W -f='${db:Status-Status} ${source:Package} ${source:Version} ${Package}\n' |
    awk -v p="$pkg" -v v="$version" '$1 == "installed" && $2 == p && $3 == v && !b { b = $4 } END { print b }')
  if [ -n "$bin" ] && [ -f "/usr/share/doc/$bin/copyright" ]; then
    echo "/usr/share/doc/$bin/copyright"
    return
  fi
  local kept="$cache/${pkg}_$version.copyright"
  if [ ! -f "$kept" ]; then
    local tmp tree
    tmp=$(mktemp -d)
    # apt's download user reads the folder as well.
    chmod 0755 "$tmp"
    if ! (cd "$tmp" && apt-get source -q "$pkg=$version" >apt.log 2>&1); then
      sed 's/^/  apt-get source: /' "$tmp/apt.log" >&2
      rm -rf "$tmp"
      # A mirror that has moved on to a later revision of the same upstream release: an
      # installed package of that revision gives the same copyright lines.
      bin=$(installed_of_source "$pkg" "${version%-*}")
      [ -n "$bin" ] || die "apt-get source $pkg=$version failed; its copyright file is needed for the notices"
      echo "notices: $pkg=$version is not served; taking the copyright file of $bin" >&2
      echo "/usr/share/doc/$bin/copyright"
      return
    fi
    tree=$(find "$tmp" -mindepth 1 -maxdepth 1 -type d | head -n1)
    if [ -z "$tree" ] || [ ! -f "$tree/debian/copyright" ]; then
      rm -rf "$tmp"
      die "$pkg=$version unpacked without debian/copyright"
    fi
    mkdir -p "$cache"
    cp "$tree/debian/copyright" "$kept.tmp"
    mv "$kept.tmp" "$kept"
    rm -rf "$tmp"
  fi
  echo "$kept"
}

# A library built unchanged from a Debian source package, with the place where Debian keeps
# every version of that source for good.
source_label() {
  local pkg="$1" version="$2"
  echo "$pkg $version (Debian source package, built unchanged; its sources:" \
    "https://snapshot.debian.org/package/$pkg/${version//+/%2B}/)"
}

# The inputs that the link map shows taken into the program: archive members, then objects.
linked_inputs() {
  awk '
    /^Archive member included/ { members = 1; next }
    /^(Allocating common symbols|Discarded input sections|Memory Configuration)/ { members = 0 }
    members && /^[^ \t].*\.a\(/ { sub(/\(.*/, ""); print; next }
    $1 == "LOAD" && $2 !~ /\.a$/ { print $2 }
  ' "$1" | sort -u
}

windows_works() {
  local map="$1" prefix="$2" utf8proc="$3" font_dir="$4"
  local cache="${TRELLIC_NOTICES_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/trellic-notices}"
  [ -f "$map" ] || die "no link map $map (make windows writes it)"
  [ -f "$prefix/sources.txt" ] || die "$prefix/sources.txt is missing"
  prefix=$(realpath "$prefix")
  local -A version=()
  local pkg ver input real name build copyright
  while read -r pkg ver _; do
    [ -n "$pkg" ] && version[$pkg]="$ver"
  done <"$prefix/sources.txt"
  build=$(dirname "$(realpath "$map")")
  local -a system=()
  while read -r input; do
    case "$input" in /*) real=$(realpath -m "$input") ;; *) real=$(realpath -m "$build/$input") ;; esac
    name=$(basename "$real")
    # The prefix's archives that the build copied without their export requests.
    [[ "$real" != "$build/mingw-lib/"* ]] || real="$prefix/lib/$name"
    if [[ "$real" == "$prefix"/* ]]; then
      pkg=$(source_of_archive "$name") || die "$real: the notices know no source package for it"
      [ -n "${version[$pkg]:-}" ] || die "$pkg is not in $prefix/sources.txt"
      copyright=$(source_copyright "$pkg" "${version[$pkg]}" "$cache")
      add_work "$(source_label "$pkg" "${version[$pkg]}")" "$copyright" "statically linked" "$name"
    elif [ "$name" = libtrellic_utf8proc.a ]; then
      [ -f "$utf8proc/debian/copyright" ] || die "no $utf8proc/debian/copyright"
      ver=$(dpkg-parsechangelog -l "$utf8proc/debian/changelog" -S Version)
      add_work "$(source_label utf8proc "$ver")" "$utf8proc/debian/copyright" \
        "compiled into the program" "utf8proc.c"
    elif [[ "$real" != "$build"/* ]]; then
      system+=("$real")
    fi
  done < <(linked_inputs "$map")
  mapfile -t -O "${#system[@]}" system < <(font_paths "$font_dir")
  find_owners "${system[@]}"
  for real in "${system[@]}"; do
    [[ "$real" == *.ttf ]] && continue
    add_package "${owner[$real]}" "statically linked" "$(basename "$real")"
  done
  pkg=nlohmann-json3
  [ -n "${version[$pkg]:-}" ] || die "$pkg is not in $prefix/sources.txt"
  copyright=$(source_copyright "$pkg" "${version[$pkg]}" "$cache")
  add_work "$(source_label "$pkg" "${version[$pkg]}")" "$copyright" \
    "headers-only library, compiled into the program" "nlohmann/json.hpp"
  add_fonts "$font_dir"
}

# --- the file ---------------------------------------------------------------------------------

rule() { printf '%s\n' "================================================================================"; }

# "how: item, item" for each way a work is used.
uses_of() {
  printf '%s' "$1" | sort -u | awk -F'\t' '
    $1 != how { if (how != "") print line; how = $1; line = "   (" $1 ": " $2; next }
    { line = line ", " $2 }
    END { if (how != "") print line }' | sed 's/$/)/'
}

# Sections in the order of their first work's name; works whose copyright files are the same
# text share one section.
write_notices() {
  local title="$1" key label file sum n=0
  local -a keys=() order=()
  local -A text_of=() sum_of=() seen=()
  mapfile -t keys < <(printf '%s\n' "${!works[@]}" | sort)
  for key in "${keys[@]}"; do
    file=${key#*$'\t'}
    if [ -z "${sum_of[$file]:-}" ]; then
      sum=$(sha256sum <"$file" | cut -c1-16)
      sum_of[$file]=$sum
      text_of[$sum]="$file"
    fi
    sum=${sum_of[$file]}
    [ -n "${seen[$sum]:-}" ] || order+=("$sum")
    seen[$sum]=1
  done

  echo "Third-party notices: $title"
  echo
  echo "This program holds or links the works named below. For each, the section says how the"
  echo "program uses it and quotes its copyright file from Debian, which gives the copyright"
  echo "lines and the licence texts. Licences that those files name by their place in"
  echo "/usr/share/common-licenses are given in full at the end."
  for sum in "${order[@]}"; do
    n=$((n + 1))
    echo
    rule
    local lead="$n. "
    for key in "${keys[@]}"; do
      file=${key#*$'\t'}
      [ "${sum_of[$file]}" = "$sum" ] || continue
      label=${key%%$'\t'*}
      echo "$lead$label"
      uses_of "${works[$key]}"
      lead="${lead//?/ }"
    done
    rule
    echo
    cat "${text_of[$sum]}"
  done

  # Each licence once, under every name the copyright files use for it.
  local name real
  local -A names_of=()
  local -a reals=()
  while read -r name; do
    [ -f "$name" ] || continue
    real=$(realpath "$name")
    [ -n "${names_of[$real]:-}" ] || reals+=("$real")
    names_of[$real]+="${names_of[$real]:+, }$name"
  done < <(for sum in "${order[@]}"; do cat "${text_of[$sum]}"; done |
    grep -o '/usr/share/common-licenses/[A-Za-z0-9.+_-]*[A-Za-z0-9+]' | sort -u)
  for real in "${reals[@]}"; do
    echo
    rule
    echo "${names_of[$real]}"
    rule
    echo
    cat "$real"
  done
}

main() {
  [ $# -ge 3 ] || die "usage: notices.sh linux|windows TITLE OUT ..."
  local kind="$1" title="$2" out="$3"
  shift 3
  case "$kind" in
    linux) linux_works "$@" ;;
    windows) windows_works "$@" ;;
    *) die "unknown kind $kind (linux or windows)" ;;
  esac
  mkdir -p "$(dirname "$out")"
  write_notices "$title" >"$out.tmp"
  mv "$out.tmp" "$out"
}

main "$@"

#!/usr/bin/env bash
# Fetches a Debian source package with `apt-get source` into a folder, once, and prints the
# path of its unpacked source tree. Enables Debian's deb-src entries when apt has none.
#   scripts/debian-source.sh PACKAGE FOLDER
set -euo pipefail
pkg="$1"
dest="$2"
mkdir -p "$dest"
dest="$(cd "$dest" && pwd)"

unpacked() { find "$dest" -mindepth 1 -maxdepth 1 -type d -name "$pkg-*" | sort | tail -n 1; }

tree="$(unpacked)"
if [ -z "$tree" ]; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  if ! apt-get source --print-uris -q "$pkg" >/dev/null 2>&1; then
    # The same archives as the binary packages, for sources.
    list=/etc/apt/sources.list.d/debian.sources
    [ -f "$list" ] || { echo "debian-source: no deb-src entries and no $list to copy" >&2; exit 1; }
    sed 's/^Types: deb$/Types: deb-src/' "$list" |
      "${sudo[@]}" tee /etc/apt/sources.list.d/trellic-deb-src.sources >/dev/null
    "${sudo[@]}" apt-get update -q >&2
  fi
  (cd "$dest" && apt-get source -q "$pkg" >&2)
  tree="$(unpacked)"
  [ -n "$tree" ] || { echo "debian-source: $pkg did not unpack into $dest" >&2; exit 1; }
fi
echo "$tree"

#!/usr/bin/env bash
# Puts the release's files into DIST_DIR from a built Windows program and a made Debian package:
#
#   scripts/make-release.sh WINDOWS_BUILD_DIR PACKAGE_BUILD_DIR DIST_DIR
#
# - trellic-launcher-<version>-windows-x64.zip: the program, README.txt and
#   THIRD-PARTY-NOTICES.txt (made from the program's link map), both texts with CRLF line ends;
# - the Debian package, as make-deb.sh made it;
# - trellic-launcher-screenshot.png: the start screen, which the package's AppStream metadata
#   shows from the release's downloads;
# - SHA256SUMS over the files above.
#
# The archive's members are dated SOURCE_DATE_EPOCH (the last commit's time), stored in name
# order with fixed modes and without extra fields, so that two releases of one revision give
# the same bytes.
set -euo pipefail
export LC_ALL=C TZ=UTC
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(dirname "$here")"
die() { echo "make-release: $*" >&2; exit 1; }

[ $# -eq 3 ] || die "usage: make-release.sh WINDOWS_BUILD_DIR PACKAGE_BUILD_DIR DIST_DIR"
winbuild="$(cd "$1" && pwd)"
pkgbuild="$(cd "$2" && pwd)"
mkdir -p "$(dirname "$3")"
dist="$(cd "$(dirname "$3")" && pwd)/$(basename "$3")"
# The folder is replaced whole: only a folder of plain files, as an earlier release left it.
if [ -e "$dist" ] && { [ ! -d "$dist" ] || [ -n "$(find "$dist" -mindepth 1 ! -type f -print -quit)" ]; }; then
  die "$dist is not a release folder of plain files; move it away first"
fi
package=trellic-launcher

[ -f "$pkgbuild/share/package.env" ] || die "$pkgbuild is not a configured package build (make package)"
# shellcheck source=/dev/null
. "$pkgbuild/share/package.env"
epoch="${SOURCE_DATE_EPOCH:-$TRELLIC_SOURCE_DATE_EPOCH}"
[ -n "$epoch" ] || die "SOURCE_DATE_EPOCH is not set (make release sets it from the last commit)"

cache_value() {
  sed -n "s/^$1:[A-Z]*=//p" "$winbuild/CMakeCache.txt"
}
[ -f "$winbuild/CMakeCache.txt" ] || die "$winbuild is not a configured Windows build (make windows)"
exe="$winbuild/$package.exe"
[ -f "$exe" ] || die "no $exe (make windows)"
win_version=$(cache_value version)
[ "${win_version#v}" = "$TRELLIC_VERSION_NUMBER" ] ||
  die "the Windows program is version $win_version, the package $TRELLIC_VERSION_NUMBER: build both with one -Dversion"
deb="$pkgbuild/${package}_${TRELLIC_VERSION_NUMBER}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || die "no $deb (make package)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The title's rule of "=" as long as the title, whatever the game's name.
underline_title() {
  awk 'NR == 2 && /^=+$/ { rule = title; gsub(/./, "=", rule); print rule; next } { title = $0; print }'
}

# Texts that Windows' own editor shows as lines.
crlf() { sed 's/\r$//; s/$/\r/'; }

stage="$work/zip"
mkdir -p "$stage"
cp "$exe" "$stage/$package.exe"
sed -e "s|@VERSION@|$TRELLIC_VERSION_NUMBER|g" -e "s|@TITLE@|$TRELLIC_TITLE|g" \
  -e "s|@REPO@|$TRELLIC_REPO|g" "$top/packaging/windows/README.txt.in" | underline_title | crlf \
  >"$stage/README.txt"
bash "$here/notices.sh" windows "$package $TRELLIC_VERSION_NUMBER, Windows program (x64)" \
  "$work/notices" "$winbuild/$package.map" "$(cache_value TRELLIC_MINGW_PREFIX)" \
  "$(cache_value TRELLIC_UTF8PROC_SOURCE)" "$(cache_value TRELLIC_FONT_DIR)"
crlf <"$work/notices" >"$stage/THIRD-PARTY-NOTICES.txt"
chmod 0755 "$stage/$package.exe"
chmod 0644 "$stage/README.txt" "$stage/THIRD-PARTY-NOTICES.txt"
touch -d "@$epoch" "$stage"/*

# The screenshot: the package's program renders its screens headless. The start screen shows
# the home folder and the staged game's folder (in TMPDIR), so both are fixed paths that say
# nothing of this machine and are the same on every one: a home that is never written to, and
# one temporary folder that releases made at once take turns with.
shots_tmp=/tmp/trellic-screenshot
exec 8>"$shots_tmp.lock"
flock 8
rm -rf "$shots_tmp"
mkdir -m 0700 "$shots_tmp" || die "cannot make $shots_tmp for the screenshot"
mkdir -p "$work/config"
HOME=/home/player XDG_CONFIG_HOME="$work/config" TMPDIR="$shots_tmp" SDL_VIDEODRIVER=dummy \
  timeout 120 "$pkgbuild/$package" -shots "$work/shots" >"$work/shots.log" 2>&1 ||
  die "the program did not render its screens: $(cat "$work/shots.log")"
rm -rf "$shots_tmp"
flock -u 8
[ -f "$work/shots/screen-0.png" ] || die "the program rendered no start screen"

zip_name="$package-$TRELLIC_VERSION_NUMBER-windows-x64.zip"
deb_name=$(basename "$deb")
shot_name="$package-screenshot.png"
rm -rf "$dist.tmp"
mkdir -p "$dist.tmp"
(cd "$stage" && find . -type f | sed 's|^\./||' | sort | zip -q -X -D -9 "$dist.tmp/$zip_name" -@)
cp "$deb" "$dist.tmp/$deb_name"
cp "$work/shots/screen-0.png" "$dist.tmp/$shot_name"
(cd "$dist.tmp" && sha256sum "$zip_name" "$shot_name" "$deb_name" >SHA256SUMS)
chmod 0644 "$dist.tmp"/*
touch -d "@$epoch" "$dist.tmp"/*

# Never files of two releases side by side.
rm -rf "$dist"
mv "$dist.tmp" "$dist"
echo "$dist"

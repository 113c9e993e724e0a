#!/usr/bin/env bash
# Checks the release's files that `make release` put into DIST_DIR:
#
#   tests-release/release.sh [DIST_DIR] [WINDOWS_BUILD_DIR] [PACKAGE_BUILD_DIR]
#
# - the folder holds the zip, the Debian package, the screenshot and SHA256SUMS over them;
# - the zip holds the Windows program as built, a readme and the notices, in name order, dated
#   the last commit's time, with CRLF line ends in both texts;
# - the notices name every archive that the program's link map shows taken into it, the fonts
#   and their licence;
# - a second release made from the same builds a moment later has the same bytes.
set -euo pipefail
export LC_ALL=C TZ=UTC
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dist="$(cd "${1:-$top/dist}" && pwd)"
winbuild="$(cd "${2:-$top/build-windows-app}" && pwd)"
pkgbuild="$(cd "${3:-$top/build-package}" && pwd)"
# shellcheck source=/dev/null
. "$pkgbuild/share/package.env"
version="$TRELLIC_VERSION_NUMBER"
package=trellic-launcher

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# "ok" for a group of checks when none of them failed since the group began.
group_failures=0
begin() { group_failures=$failures; }
pass() { [ "$failures" -ne "$group_failures" ] || echo "ok: $*"; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# --- the folder -------------------------------------------------------------------------------

begin
zip="$package-$version-windows-x64.zip"
deb="${package}_${version}_$(dpkg --print-architecture).deb"
shot="$package-screenshot.png"
listed=$(cd "$dist" && ls -A | sort | tr '\n' ' ')
expected=$(printf '%s\n' SHA256SUMS "$zip" "$deb" "$shot" | sort | tr '\n' ' ')
[ "$listed" = "$expected" ] || fail "the release folder holds \"$listed\", not \"$expected\""
summed=$(awk '{ print $2 }' "$dist/SHA256SUMS" | sort | tr '\n' ' ')
[ "$summed" = "$(printf '%s\n' "$zip" "$deb" "$shot" | sort | tr '\n' ' ')" ] ||
  fail "SHA256SUMS lists \"$summed\""
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the files"
cmp -s "$dist/$deb" "$pkgbuild/$deb" || fail "the release's package is not the one make package made"
[ "$(head -c 8 "$dist/$shot" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$shot is no PNG"
pass "the release folder: the zip, the package, the screenshot and their sums"

# --- the zip ----------------------------------------------------------------------------------

begin
members=$(unzip -Z1 "$dist/$zip" | tr '\n' ' ')
[ "$members" = "README.txt THIRD-PARTY-NOTICES.txt $package.exe " ] || fail "the zip holds \"$members\""
unzip -q "$dist/$zip" -d "$work/zip"
cmp -s "$work/zip/$package.exe" "$winbuild/$package.exe" || fail "the zip's program is not the one make windows built"
for text in README.txt THIRD-PARTY-NOTICES.txt; do
  file="$work/zip/$text"
  [ -s "$file" ] || { fail "$text is empty"; continue; }
  bare=$(grep -c $'[^\r]$\|^$' "$file" || true)
  [ "$bare" -eq 0 ] || fail "$text has $bare lines without CRLF"
  iconv -f UTF-8 -t UTF-8 "$file" >/dev/null 2>&1 || fail "$text is not UTF-8"
done
# No folder of this machine: the checkout, the build folder, the home, the MinGW libraries' prefix.
prefix=$(sed -n 's/^TRELLIC_MINGW_PREFIX:[A-Z]*=//p' "$winbuild/CMakeCache.txt")
for path in "$top" "$winbuild" "$HOME/" "$prefix"; do
  [ -n "$path" ] || continue
  if grep -q -a -F "$path" "$work/zip/$package.exe"; then fail "the program names $path"; fi
done
grep -q "$version" "$work/zip/README.txt" || fail "the readme does not name version $version"
grep -q "THIRD-PARTY-NOTICES.txt" "$work/zip/README.txt" || fail "the readme does not point at the notices"
# Every member is dated the last commit's time (the zip keeps two-second steps of local time).
when=$(date -u -d "@${SOURCE_DATE_EPOCH:-$TRELLIC_SOURCE_DATE_EPOCH}" +%Y%m%d.%H%M)
dates=$(zipinfo -T "$dist/$zip" | awk '/^-/ { print substr($(NF - 1), 1, 13) }' | sort -u | tr '\n' ' ')
[ "$dates" = "$when " ] || fail "the members are dated \"$dates\", not $when"
extra=$(zipinfo -v "$dist/$zip" | awk '/length of extra field:/ && $(NF - 1) != "0" { n++ } END { print n + 0 }')
[ "$extra" -eq 0 ] || fail "$extra members carry extra fields (times, owners)"
pass "the zip: the program, the readme and the notices, in name order, dated and plain"

# --- the notices ------------------------------------------------------------------------------

begin
notices="$work/zip/THIRD-PARTY-NOTICES.txt"
tr -d '\r' <"$notices" >"$work/notices"
# The archives the link map shows members taken from, but the launcher's own library.
awk '/^Archive member included/ { on = 1; next }
  /^(Allocating common symbols|Discarded input sections|Memory Configuration)/ { on = 0 }
  on && /^[^ \t].*\.a\(/ { sub(/\(.*/, ""); n = split($0, p, "/"); print p[n] }' \
  "$winbuild/$package.map" | sort -u | grep -v -x -e libtrellic.a -e libtrellic_utf8proc.a >"$work/archives"
[ "$(wc -l <"$work/archives")" -ge 10 ] || fail "the link map names only $(wc -l <"$work/archives") archives"
missing=()
while read -r archive; do
  grep -q "[(:,] ${archive}[,)]" "$work/notices" || missing+=("$archive")
done <"$work/archives"
[ ${#missing[@]} -eq 0 ] || fail "the notices do not name these linked archives: ${missing[*]}"
for item in utf8proc.c nlohmann/json.hpp NotoSans-Regular.ttf NotoSans-Bold.ttf NotoSansMono-Regular.ttf; do
  grep -q "$item" "$work/notices" || fail "the notices do not name $item"
done
for text in "SIL OPEN FONT LICENSE" "Permission is hereby granted" "GNU LESSER GENERAL PUBLIC LICENSE" \
  "Mozilla Public License" "The FreeType Project"; do
  grep -qi "$text" "$work/notices" || fail "the notices lack the text \"$text\""
done
if grep -n -e "$top" -e "$HOME" "$work/notices" | head -n 3 | grep -q .; then
  fail "the notices name a folder of this machine"
fi
pass "the notices: $(wc -l <"$work/archives") linked archives, utf8proc, nlohmann-json and the fonts"

# --- made again -------------------------------------------------------------------------------

begin
sleep 2
bash "$top/scripts/make-release.sh" "$winbuild" "$pkgbuild" "$work/again" >/dev/null
for file in "$dist"/*; do
  cmp -s "$file" "$work/again/$(basename "$file")" || fail "$(basename "$file") differs when made again"
done
pass "a release made again from the same builds has the same bytes"

echo "zip: $(stat -c %s "$dist/$zip") bytes; package: $(stat -c %s "$dist/$deb") bytes"
if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all release checks passed"

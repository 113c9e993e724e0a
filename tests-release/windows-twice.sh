#!/usr/bin/env bash
# Builds the Windows program a second time and compares the bytes with the first build:
#
#   tests-release/windows-twice.sh [WINDOWS_BUILD_DIR]
#
# The second build starts from a copy of the checkout's files in another folder (another path
# for the sources and another name for the build folder), at a later time, and compiles every
# file anew (no compiler cache), so that a path, a time or an unordered input that reaches the
# program makes the two differ. The first build is the one `make windows` left.
set -euo pipefail
export LC_ALL=C
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
first_build="$(cd "${1:-$top/build-windows-app}" && pwd)"
first="$first_build/trellic-launcher.exe"
[ -f "$first" ] || { echo "FAIL: no $first (make windows)"; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/trellic-twice.XXXXXX")"
keep=false
trap '$keep || rm -rf "$work"' EXIT
copy="$work/another/checkout"
mkdir -p "$copy"
# The files of the checkout as they are now, committed or not, without its build folders.
(cd "$top" && git ls-files -z --cached --others --exclude-standard) |
  while IFS= read -r -d '' file; do
    if [ -e "$top/$file" ]; then printf '%s\0' "$file"; fi
  done | tar -C "$top" --null -T - -cf - | tar -xf - -C "$copy"

# Debian's utf8proc source comes from the first build rather than from the network again.
second_name=build-windows-again
mkdir -p "$copy/$second_name"
cp -a "$first_build/sources" "$copy/$second_name/sources"

start=$SECONDS
if ! CCACHE_DISABLE=1 make -C "$copy" windows WINAPP="$second_name" JOBS="${JOBS:-$(nproc)}" \
  >"$work/build.log" 2>&1; then
  keep=true
  tail -n 40 "$work/build.log"
  echo "FAIL: the second build failed; its log is $work/build.log"
  exit 1
fi
second="$copy/$second_name/trellic-launcher.exe"
echo "the second build took $((SECONDS - start)) s in $copy/$second_name"

if cmp -s "$first" "$second"; then
  echo "ok: two builds of the Windows program are byte-identical ($(stat -c %s "$first") bytes," \
    "sha256 $(sha256sum <"$first" | cut -c1-16)…)"
  exit 0
fi
keep=true
echo "FAIL: the two builds differ: $first and $second"
cmp -l "$first" "$second" | awk 'NR <= 10 { printf "  offset %d: %s %s\n", $1 - 1, $2, $3 } END { print "  " NR " bytes differ" }'
objdump=x86_64-w64-mingw32-objdump
diff <("$objdump" -h "$first" | tail -n +4) <("$objdump" -h "$second" | tail -n +4) || true
exit 1

#!/usr/bin/env bash
# Unpacking speed and memory beside bsdtar (libarchive) and Info-ZIP, on the same archives in the
# same run:
#   - a source tree: 9,000 files in 600 folders, about 90 MB unpacked and 30 MB packed
#   - 20,000 small files (200 folders of 100 files, 0.2 to 4 kB each)
#   - one 200 MB file
# Prints each unpacker's mean time, the ratios (ours / theirs; at most 1 means no slower) and the
# peak resident memory of each while unpacking the 200 MB file. Needs about 1.5 GB of free space
# in the temporary folder.
#
# Usage: bench/unzip_bench.sh [build folder]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
prog="$build/bench/unzip_bench"
cmake --build "$build" --target unzip_bench >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/trellic-unzip-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
export TRELLIC_BENCH_DIR="$work"

echo "== time (the archives are made first and not timed; the unpackers take turns)"
"$prog" --benchmark_filter='^BM_(sourceTree|smallFiles|bigFile)/' --benchmark_format=csv 2>/dev/null >"$work/times.csv"
# The CSV header names the columns; the counters come last.
report() {
  awk -F, -v n="\"$1/" -v what="$2" '
    NR == 1 { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i }; next }
    index($1, n) == 1 {
      printf "%-22s ours %8.1f ms   bsdtar %8.1f ms   unzip -qo %8.1f ms   ours/bsdtar %.2f   ours/unzip %.2f\n",
        what, $col["ours_ms"], $col["bsdtar_ms"], $col["infozip_ms"], $col["vs_bsdtar"], $col["vs_infozip"]
    }' "$work/times.csv"
}
report BM_sourceTree "source tree, 9,000 files"
report BM_smallFiles "20,000 small files"
report BM_bigFile "one 200 MB file"

echo "== peak resident memory while unpacking the 200 MB file"
peak() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'; }
ours=$(peak "$prog" --benchmark_filter='^BM_bigFileOursOnly/')
mkdir -p "$work/out"
theirs=$(peak unzip -qo "$work/big.zip" -d "$work/out")
rm -rf "$work/out"
mkdir -p "$work/out"
tar=$(peak bsdtar -xf "$work/big.zip" -C "$work/out")
awk -v o="$ours" -v t="$theirs" -v b="$tar" \
  'BEGIN { printf "ours %.1f MB (the whole benchmark process)   bsdtar %.1f MB   unzip -qo %.1f MB\n", o / 1024, b / 1024, t / 1024 }'

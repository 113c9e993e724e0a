#!/usr/bin/env bash
# The Cleaner beside strip-ansi, a widely used JavaScript cleaner, on the same 64 MiB in 4 KiB
# chunks: pseudo-console output as bench/term_bench.cpp makes it, and plain text. strip-ansi is
# installed with npm into the build folder. Runs alternate between the two, so that both see the
# same load on the machine; the figures are medians of processor time.
#   bash bench/cleaner_vs_strip_ansi.sh [build folder] [rounds]
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
rounds="${2:-5}"

cmake --build "$build" --target cleaner_speed > /dev/null
modules="$build/strip-ansi"
if [ ! -f "$modules/node_modules/strip-ansi/package.json" ]; then
  mkdir -p "$modules"
  npm install --prefix "$modules" --no-audit --no-fund --silent strip-ansi@7
fi
data="$build/cleaner-input"
mkdir -p "$data"
"$build/bench/cleaner_speed" write "$data"
version="$(node -p "require('$modules/node_modules/strip-ansi/package.json').version")"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for input in console plain; do
  ours="" strings="" bytes=""
  for _ in $(seq "$rounds"); do
    ours+="$("$build/bench/cleaner_speed" time "$data/$input.bin" 3 | sort -g | tail -1)"$'\n'
    strings+="$(node "$top/bench/strip_ansi_speed.mjs" "$modules" "$data/$input.bin" strings 3 | sort -g | tail -1)"$'\n'
    bytes+="$(node "$top/bench/strip_ansi_speed.mjs" "$modules" "$data/$input.bin" bytes 3 | sort -g | tail -1)"$'\n'
  done
  a="$(printf '%s' "$ours" | median)"
  b="$(printf '%s' "$strings" | median)"
  c="$(printf '%s' "$bytes" | median)"
  case "$input" in
    console) echo "pseudo-console output, 64 MiB in 4 KiB chunks (MB/s of processor time, median of $rounds):" ;;
    plain) echo "plain text, 64 MiB in 4 KiB chunks (MB/s of processor time, median of $rounds):" ;;
  esac
  printf '  Cleaner                                   %8.0f\n' "$a"
  printf '  strip-ansi %-7s on strings             %8.0f   ratio %5.2f\n' "$version" "$b" "$(awk -v a="$a" -v b="$b" 'BEGIN { print a / b }')"
  printf '  strip-ansi %-7s on bytes, decoding too %8.0f   ratio %5.2f\n' "$version" "$c" "$(awk -v a="$a" -v b="$c" 'BEGIN { print a / b }')"
done

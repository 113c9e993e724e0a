#!/usr/bin/env bash
# Runs every fuzz target of a build folder for the given number of seconds, starting from a
# copy of its committed seeds, and fails when any target finds a problem (all targets run).
# A finding's input is kept in <build>/findings/<target>/, each target's log beside it.
set -euo pipefail
build="$1"
seconds="${2:-30}"
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
status=0
targets=0
found=0
for target in "$build"/fuzz/*_fuzz; do
  name="$(basename "$target" _fuzz)"
  corpus="$build/corpus/$name"
  log="$build/findings/$name.log"
  mkdir -p "$corpus" "$build/findings/$name"
  if [ -d "$top/fuzz/corpus/$name" ]; then cp -r "$top/fuzz/corpus/$name/." "$corpus/"; fi
  targets=$((targets + 1))
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$build/findings/$name/" -print_final_stats=1 "$corpus" > "$log" 2>&1; then
    echo "fuzz: $name found a problem:"; tail -40 "$log"; status=1; found=$((found + 1))
  else
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
    echo "fuzz: $name ran ${runs:-?} inputs in ${seconds}s, no finding"
  fi
done
echo "fuzz: $targets targets, $found with a finding"
exit $status

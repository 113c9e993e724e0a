#!/usr/bin/env bash
# Runs every fuzz target of a build folder for the given number of seconds, starting from a
# copy of its committed seeds, and fails on the first finding.
set -euo pipefail
build="$1"
seconds="${2:-30}"
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
status=0
for target in "$build"/fuzz/*_fuzz; do
  name="$(basename "$target" _fuzz)"
  corpus="$build/corpus/$name"
  mkdir -p "$corpus" "$build/findings/$name"
  if [ -d "$top/fuzz/corpus/$name" ]; then cp -r "$top/fuzz/corpus/$name/." "$corpus/"; fi
  echo "fuzz: $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$build/findings/$name/" -print_final_stats=1 "$corpus" \
      > "$build/findings/$name.log" 2>&1; then
    echo "fuzz: $name found a problem:"; tail -40 "$build/findings/$name.log"; status=1
  else
    grep -E '^stat::number_of_executed_units' "$build/findings/$name.log" || true
  fi
done
exit $status

#!/bin/bash
# Start-up time: from exec to the end of the first presented frame, the launcher beside a bare
# SDL window of the same size (bench/bare_window), under one Xvfb. bench/first_frame_shim is
# preloaded into each program: it notes when the first SDL_UpdateWindowSurface(Rects) or
# SDL_RenderPresent returns and ends the program there; the time of exec is taken right before
# it. The programs take turns, the first of each pair changing every round, after one run of
# each that is not counted (it fills the page cache). Prints the median of each and their
# ratio, and the median of the per-round ratios.
#   bench/first_frame.sh [build folder] [rounds]
# LAUNCHER_BEFORE=<another launcher binary> takes turns as a third program (an older build).
# The launcher runs in a temporary HOME and shows its start screen; it speaks only to 127.0.0.1.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rounds=${2:-21}
cmake --build "$build" --target trellic-launcher bare_window first_frame_shim >/dev/null
launcher=$(realpath "$build/trellic-launcher")
bare=$(realpath "$build/bench/bare_window")
shim=$(realpath "$build/bench/libfirst_frame_shim.so")
before=${LAUNCHER_BEFORE:+$(realpath "$LAUNCHER_BEFORE")}
sandbox=$(mktemp -d)
xpid=
cleanup() {
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  rm -rf "$sandbox"
}
trap cleanup EXIT
trap "exit 1" INT TERM
export TRELLIC_API_BASE=http://127.0.0.1:9 TRELLIC_RAW_BASE=http://127.0.0.1:9
export TRELLIC_ARCHIVE_BASE=http://127.0.0.1:9
export HOME="$sandbox/home" XDG_CONFIG_HOME="$sandbox/home/config"
mkdir -p "$HOME"
# The system's own Python: a version manager's shim in front of it may take seconds to start.
py=/usr/bin/python3
[ -x "$py" ] || py=python3

n=$(for n in $(seq 90 140); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { echo "$n"; break; }; done)
Xvfb ":$n" -screen 0 1920x1200x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xpid=$!
export DISPLAY=":$n"
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X$n" ] && break
  sleep 0.1
done

# Milliseconds from exec to the first frame shown by the program $1.
firstFrame() {
  rm -f "$sandbox/ms"
  FIRST_FRAME_OUT="$sandbox/ms" FIRST_FRAME_EXIT=1 LD_PRELOAD="$shim" "$py" -c '
import os, sys, time
env = dict(os.environ)
env["FIRST_FRAME_T0"] = str(time.clock_gettime_ns(time.CLOCK_MONOTONIC))
os.execve(sys.argv[1], sys.argv[1:], env)' "$1" >/dev/null 2>&1 || true
  if [ -s "$sandbox/ms" ]; then cat "$sandbox/ms"; else echo "first_frame: $1 showed no frame" >&2; exit 1; fi
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

programs=(launcher bare)
[ -n "$before" ] && programs+=(before)
exe() {
  case "$1" in
    launcher) echo "$launcher" ;;
    bare) echo "$bare" ;;
    before) echo "$before" ;;
  esac
}
for p in "${programs[@]}"; do
  firstFrame "$(exe "$p")" >/dev/null
  : >"$sandbox/$p"
done
: >"$sandbox/ratios"
for r in $(seq "$rounds"); do
  order=("${programs[@]}")
  [ $((r % 2)) = 0 ] && order=(bare launcher ${before:+before})
  for p in "${order[@]}"; do firstFrame "$(exe "$p")" >"$sandbox/last-$p"; done
  for p in "${programs[@]}"; do cat "$sandbox/last-$p" >>"$sandbox/$p"; done
  awk -v a="$(cat "$sandbox/last-launcher")" -v b="$(cat "$sandbox/last-bare")" \
    'BEGIN { print a / b }' >>"$sandbox/ratios"
done

echo "exec to the first frame shown, median of $rounds rounds under Xvfb:"
b=$(median <"$sandbox/bare")
for p in "${programs[@]}"; do
  m=$(median <"$sandbox/$p")
  name=$p
  [ "$p" = bare ] && name="bare SDL"
  printf "  %-10s %8.1f ms   x %.2f of the bare SDL window\n" "$name" "$m" "$(awk -v a="$m" -v b="$b" 'BEGIN { print a / b }')"
done
printf "  median of the per-round ratios launcher / bare SDL: %.2f\n" "$(median <"$sandbox/ratios")"

#!/bin/bash
# What an idle window costs, the launcher beside a bare SDL window (bench/bare_window, which
# only clears and presents its surface 30 times a second): the CPU share of one core taken by
# the program and by the X server (Xvfb) while the program runs, at scale 1 and 2. The two
# programs take turns on one X server per scale; each figure is the median of the rounds.
#   bench/idle_load.sh [build folder] [seconds per run] [rounds]
# The launcher shows its start screen in a temporary HOME, so no real state is read or written.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-20}
rounds=${3:-3}
cmake --build "$build" --target trellic-launcher bare_window >/dev/null
launcher=$(realpath "$build/trellic-launcher")
bare=$(realpath "$build/bench/bare_window")
sandbox=$(mktemp -d)
xpid=
cleanup() {
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  rm -rf "$sandbox"
}
trap cleanup EXIT
hz=$(getconf CLK_TCK)

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# Starts Xvfb on a free display with the density of `scale`; sets DISPLAY and xpid.
startX() {
  local scale=$1 n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1920x1200x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xpid=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      sleep 0.1
    done
    python3 - "$((96 * scale))" <<'PY'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                              ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
if not d:
    sys.exit("no X display")
v = ("Xft.dpi:\t%s\n" % sys.argv[1]).encode()
x.XChangeProperty(d, x.XDefaultRootWindow(d), x.XInternAtom(d, b"RESOURCE_MANAGER", 0), 31, 8, 0, v, len(v))
x.XCloseDisplay(d)
PY
    return
  done
  echo "idle_load: no free X display" >&2
  exit 1
}

# Runs a program for the measuring window; prints "<program %> <X server %>".
measure() {
  HOME="$sandbox" XDG_CONFIG_HOME="$sandbox/config" "$@" >/dev/null 2>&1 &
  local pid=$! p0 p1 x0 x1
  sleep 3
  p0=$(ticks "$pid")
  x0=$(ticks "$xpid")
  sleep "$seconds"
  p1=$(ticks "$pid")
  x1=$(ticks "$xpid")
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
  awk -v a="$p0" -v b="$p1" -v c="$x0" -v d="$x1" -v hz="$hz" -v s="$seconds" \
    'BEGIN { printf "%.2f %.2f\n", (b - a) / hz / s * 100, (d - c) / hz / s * 100 }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf "%-7s %-12s %10s %10s %10s\n" scale program program% xserver% sum%
for scale in 1 2; do
  startX "$scale"
  : >"$sandbox/launcher" && : >"$sandbox/bare"
  for _ in $(seq "$rounds"); do
    measure "$launcher" >>"$sandbox/launcher"
    measure "$bare" "$scale" >>"$sandbox/bare"
  done
  for prog in launcher bare; do
    p=$(cut -d' ' -f1 "$sandbox/$prog" | median)
    x=$(cut -d' ' -f2 "$sandbox/$prog" | median)
    s=$(awk '{ print $1 + $2 }' "$sandbox/$prog" | median)
    name=$prog
    [ "$prog" = bare ] && name="bare SDL"
    printf "%-7s %-12s %10.2f %10.2f %10.2f\n" "$scale" "$name" "$p" "$x" "$s"
  done
  kill "$xpid"
  wait "$xpid" 2>/dev/null || true
  xpid=
done

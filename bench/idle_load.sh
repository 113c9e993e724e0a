#!/bin/bash
# What a window costs, the launcher beside a bare SDL window (bench/bare_window, which only
# clears and presents its surface 30 times a second): the CPU share of one core taken by the
# program and by the X server (Xvfb) while the program runs, at scale 1 and 2. The programs
# take turns on one X server per scale; each figure is the median of the rounds.
#   bench/idle_load.sh [build folder] [seconds per run] [rounds]
# The launcher runs in a temporary HOME, so no real state is read or written, and speaks only
# to 127.0.0.1. By default it shows its idle start screen; SCENE=work starts a build at once
# (-build) whose sources come from a local server and whose setup prints a few lines a second
# for as long as it runs, so the work screen is measured.
# LAUNCHER_BEFORE=<another launcher binary> takes turns as a third program (an older build).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-20}
rounds=${3:-3}
cmake --build "$build" --target trellic-launcher bare_window >/dev/null
launcher=$(realpath "$build/trellic-launcher")
bare=$(realpath "$build/bench/bare_window")
scene=${SCENE:-idle}
sandbox=$(mktemp -d)
xpid=
serverpid=
cleanup() {
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  [ -n "$serverpid" ] && kill "$serverpid" 2>/dev/null || true
  rm -rf "$sandbox"
}
trap cleanup EXIT
hz=$(getconf CLK_TCK)
# No request leaves the machine (the release check asks the API base).
export TRELLIC_API_BASE=http://127.0.0.1:9 TRELLIC_RAW_BASE=http://127.0.0.1:9
export TRELLIC_ARCHIVE_BASE=http://127.0.0.1:9
args=()

# The work scene: a found game, a saved state that picks a target, and a local server with
# the two source archives the embedded manifest names.
prepareWork() {
  local commit port
  commit=$(sed -n 's/^commit:STRING=//p' "$build/CMakeCache.txt")
  mkdir -p "$sandbox/game" "$sandbox/config/trellic-launcher" "$sandbox/www"
  : >"$sandbox/game/GRELT.EXE"
  printf '{"root":"%s","game":"%s","picked":["pc"]}' "$sandbox/root" "$sandbox/game" \
    >"$sandbox/config/trellic-launcher/grelt-trellic.json"
  python3 - "$sandbox/www" "$commit" <<'PY'
import os, sys, zipfile
www, commit = sys.argv[1], sys.argv[2]
setup = """#!/bin/bash
i=0
while :; do
  i=$((i + 1))
  echo "[$((i % 11 + 1))/11] Working on part $i of the game"
  for j in 1 2 3 4 5; do echo "  compiling unit $i.$j"; sleep 0.2; done
done
"""
for repo, ref, files in [("plenwick/grelt-trellic", commit, {"setup.sh": setup}),
                         ("plenwick/trellic-toolchain", "main", {"README": "tools\n"})]:
    folder = os.path.join(www, repo, "archive")
    os.makedirs(folder, exist_ok=True)
    with zipfile.ZipFile(os.path.join(folder, ref + ".zip"), "w") as z:
        for name, text in files.items():
            z.writestr("top/" + name, text)
PY
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  python3 -m http.server --bind 127.0.0.1 --directory "$sandbox/www" "$port" >/dev/null 2>&1 &
  serverpid=$!
  export TRELLIC_ARCHIVE_BASE="http://127.0.0.1:$port"
  args=(-build)
  sleep 1
}
[ "$scene" = work ] && prepareWork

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

echo "scene: $scene"
printf "%-7s %-12s %10s %10s %10s\n" scale program program% xserver% sum%
for scale in 1 2; do
  startX "$scale"
  programs=(launcher bare)
  [ -n "${LAUNCHER_BEFORE:-}" ] && programs+=(before)
  for prog in "${programs[@]}"; do : >"$sandbox/$prog"; done
  for _ in $(seq "$rounds"); do
    measure "$launcher" "${args[@]}" >>"$sandbox/launcher"
    measure "$bare" "$scale" >>"$sandbox/bare"
    [ -n "${LAUNCHER_BEFORE:-}" ] && measure "$(realpath "$LAUNCHER_BEFORE")" "${args[@]}" >>"$sandbox/before"
  done
  for prog in "${programs[@]}"; do
    p=$(cut -d' ' -f1 "$sandbox/$prog" | median)
    x=$(cut -d' ' -f2 "$sandbox/$prog" | median)
    s=$(awk '{ print $1 + $2 }' "$sandbox/$prog" | median)
    name=$prog
    [ "$prog" = bare ] && name="bare SDL"
    [ "$prog" = before ] && name="before"
    printf "%-7s %-12s %10.2f %10.2f %10.2f\n" "$scale" "$name" "$p" "$x" "$s"
  done
  kill "$xpid"
  wait "$xpid" 2>/dev/null || true
  xpid=
done

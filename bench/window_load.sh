#!/bin/bash
# The whole launcher process at 30 frames per second under Xvfb: CPU share of one core and
# resident memory, measured over a window of seconds after a short settling time.
#   bench/window_load.sh [launcher binary] [seconds] [Xft.dpi]
# Runs in a temporary HOME so no real state is read or written.
set -euo pipefail
exe=$(realpath "${1:-build/trellic-launcher}")
seconds=${2:-30}
dpi=${3:-96}
sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT

inner() {
  if [ "$dpi" != 96 ]; then
    python3 - "$dpi" <<'PY'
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
v = ("Xft.dpi:\t%s\n" % sys.argv[1]).encode()
x.XChangeProperty(d, x.XDefaultRootWindow(d), x.XInternAtom(d, b"RESOURCE_MANAGER", 0), 31, 8, 0, v, len(v))
x.XCloseDisplay(d)
PY
  fi
  HOME="$sandbox" XDG_CONFIG_HOME="$sandbox/config" "$exe" >/dev/null 2>&1 &
  local pid=$!
  sleep 3
  local hz t0 t1
  hz=$(getconf CLK_TCK)
  t0=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  sleep "$seconds"
  t1=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  awk -v a="$t0" -v b="$t1" -v hz="$hz" -v s="$seconds" \
    'BEGIN { printf "cpu: %.2f %% of one core\n", (b - a) / hz / s * 100 }'
  grep -E '^(VmRSS|VmHWM)' "/proc/$pid/status"
  kill -TERM "$pid"
  wait "$pid" && echo "exit status 0 after a terminate signal"
}

if [ "${WINDOW_LOAD_INNER:-}" = 1 ]; then
  inner
else
  WINDOW_LOAD_INNER=1 exec xvfb-run -a -s "-noreset -screen 0 1920x1200x24" "$0" "$exe" "$seconds" "$dpi"
fi

#!/bin/bash
# How often the launcher wakes up while it shows a screen and nothing happens, beside a bare SDL
# window (bench/bare_window, which presents 30 times a second): the context switches of all the
# process's threads (voluntary and not, from /proc/<pid>/task/*/status) over a measuring window,
# per second, and the CPU share of one core. Every program runs under one Xvfb in turn.
#   bench/idle_wakeups.sh [build folder] [seconds per run] [rounds]
# Scenes: start (the start screen), choose (clicked open from the start screen with a found
# game), done (an earlier build's launcher file), fail (a build at once (-build) whose setup
# exits 1), pick (the catalog mode, -all), and work (a build whose setup prints a few lines a
# second for as long as it runs; it keeps ticking, 30 frames a second, which the frames column
# counts through bench/first_frame_shim). SCENES="start pick" picks some. The launcher runs in a
# temporary HOME and speaks only to 127.0.0.1.
set -euo pipefail
# READER=1 runs it all on a session bus of its own, with the accessibility bus up and a screen
# reader's library (pyatspi) listening to every event, as on a desktop with a reader running.
if [ "${READER:-}" = 1 ] && [ -z "${TRELLIC_READER_BUS:-}" ]; then
  exec env TRELLIC_READER_BUS=1 dbus-run-session -- "$0" "$@"
fi
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-20}
rounds=${3:-1}
cmake --build "$build" --target trellic-launcher bare_window first_frame_shim >/dev/null
launcher=$(realpath "$build/trellic-launcher")
bare=$(realpath "$build/bench/bare_window")
shim=$(realpath "$build/bench/libfirst_frame_shim.so")
scenes=${SCENES:-start choose done fail pick work}
sandbox=$(mktemp -d)
xpid=
serverpid=
readerpid=
cleanup() {
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  [ -n "$serverpid" ] && kill "$serverpid" 2>/dev/null || true
  [ -n "$readerpid" ] && kill "$readerpid" 2>/dev/null || true
  rm -rf "$sandbox"
}
trap cleanup EXIT
trap "exit 1" INT TERM
# The system's own Python: a version manager's shim in front of it may take seconds to start.
py=/usr/bin/python3
[ -x "$py" ] || py=python3
if [ -n "${TRELLIC_READER_BUS:-}" ]; then
  /usr/bin/python3 -c '
import pyatspi
pyatspi.Registry.registerEventListener(lambda e: None, "object", "focus", "window")
pyatspi.Registry.start()' 2>/dev/null &
  readerpid=$!
  sleep 2
fi
hz=$(getconf CLK_TCK)
export TRELLIC_API_BASE=http://127.0.0.1:9 TRELLIC_RAW_BASE=http://127.0.0.1:9
export TRELLIC_ARCHIVE_BASE=http://127.0.0.1:9
commit=$(sed -n 's/^commit:STRING=//p' "$build/CMakeCache.txt")

# A local code host with the two source archives the embedded manifest names, for the builds
# of the fail and work scenes: one setup exits 1 at once, the other prints for ever.
serve() {
  local port
  mkdir -p "$sandbox/www"
  "$py" - "$sandbox/www" "$commit" <<'PY'
import os, sys, zipfile
www, commit = sys.argv[1], sys.argv[2]
setups = {
    "fail": "#!/bin/bash\necho '[1/2] Checking the game'\necho 'Setup stopped: no compiler'\nexit 1\n",
    "work": """#!/bin/bash
i=0
while :; do
  i=$((i + 1))
  echo "[$((i % 11 + 1))/11] Working on part $i of the game"
  for j in 1 2 3 4 5; do echo "  compiling unit $i.$j"; sleep 0.2; done
done
""",
}
for scene, setup in setups.items():
    for repo, ref, files in [("plenwick/grelt-trellic", commit, {"setup.sh": setup}),
                             ("plenwick/trellic-toolchain", "main", {"README": "tools\n"})]:
        folder = os.path.join(www, scene, repo, "archive")
        os.makedirs(folder, exist_ok=True)
        with zipfile.ZipFile(os.path.join(folder, ref + ".zip"), "w") as z:
            for name, text in files.items():
                z.writestr("top/" + name, text)
PY
  port=$("$py" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  "$py" -m http.server --bind 127.0.0.1 --directory "$sandbox/www" "$port" >/dev/null 2>&1 &
  serverpid=$!
  base="http://127.0.0.1:$port"
  sleep 1
}
serve

# A fresh HOME for a scene: a found game and a saved state, with launcher files for "done".
prepareHome() {
  local scene=$1 home="$sandbox/home-$1"
  rm -rf "$home"
  mkdir -p "$home/game" "$home/config/trellic-launcher" "$home/root/grelt-trellic"
  : >"$home/game/GRELT.EXE"
  printf '{"root":"%s","game":"%s","picked":["pc"]}' "$home/root" "$home/game" \
    >"$home/config/trellic-launcher/grelt-trellic.json"
  if [ "$scene" = done ]; then
    printf '#!/bin/sh\n' >"$home/root/grelt-trellic/Grelt (trellic).sh"
    chmod +x "$home/root/grelt-trellic/Grelt (trellic).sh"
  fi
  echo "$home"
}

# Clicks at layout point ($2, $3) of the window whose program name holds "$1" (scale 1).
click() {
  "$py" - "$@" <<'PY'
import ctypes, sys, time
name, lx, ly = sys.argv[1].encode(), int(sys.argv[2]), int(sys.argv[3])
x = ctypes.CDLL("libX11.so.6")
t = ctypes.CDLL("libXtst.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                         ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                         ctypes.POINTER(ctypes.c_uint)]
class ClassHint(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("klass", ctypes.c_char_p)]
x.XGetClassHint.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ClassHint)]
x.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                    ctypes.c_int, ctypes.POINTER(ctypes.c_int),
                                    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong)]
t.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
t.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
x.XFlush.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
root = x.XDefaultRootWindow(d)
r, p, kids, n = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
x.XQueryTree(d, root, ctypes.byref(r), ctypes.byref(p), ctypes.byref(kids), ctypes.byref(n))
for i in range(n.value):
    hint = ClassHint()
    if x.XGetClassHint(d, kids[i], ctypes.byref(hint)) and hint.name and name in hint.name:
        ox, oy, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        x.XTranslateCoordinates(d, kids[i], root, 0, 0, ctypes.byref(ox), ctypes.byref(oy), ctypes.byref(child))
        t.XTestFakeMotionEvent(d, -1, ox.value + lx, oy.value + ly, 0)
        x.XFlush(d)
        time.sleep(0.2)
        t.XTestFakeButtonEvent(d, 1, 1, 0)
        t.XTestFakeButtonEvent(d, 1, 0, 0)
        # The pointer leaves the window, so that no button stays under it.
        time.sleep(0.2)
        t.XTestFakeMotionEvent(d, -1, 5, 5, 0)
        x.XFlush(d)
        sys.exit(0)
sys.exit("no window of " + sys.argv[1])
PY
}

switches() {
  cat /proc/"$1"/task/*/status 2>/dev/null |
    awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { n += $2 } END { print n + 0 }'
}
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# Runs one program for the measuring window; prints "<wake-ups a second> <CPU %> <frames a
# second>".
measure() {
  local scene=$1 pid s0 s1 c0 c1 f0 f1 home args=()
  shift
  home=$(prepareHome "$scene")
  case "$scene" in
    fail | work) args=(-build) ;;
    pick) args=(-all) ;;
  esac
  [ "$1" = "$bare" ] && args=()
  HOME="$home" XDG_CONFIG_HOME="$home/config" TRELLIC_ARCHIVE_BASE="$base/$scene" \
    FIRST_FRAME_COUNT="$sandbox/frames" LD_PRELOAD="$shim" "$@" "${args[@]}" >/dev/null 2>&1 &
  pid=$!
  sleep 3
  if [ "$scene" = choose ] && [ "$1" != "$bare" ]; then
    click trellic 749 505
    sleep 1
  fi
  s0=$(switches "$pid")
  c0=$(ticks "$pid")
  f0=$(cat "$sandbox/frames" 2>/dev/null || echo 0)
  sleep "$seconds"
  s1=$(switches "$pid")
  c1=$(ticks "$pid")
  f1=$(cat "$sandbox/frames" 2>/dev/null || echo 0)
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
  rm -f "$sandbox/frames"
  awk -v a="$s0" -v b="$s1" -v c="$c0" -v d="$c1" -v f="$f0" -v g="$f1" -v hz="$hz" -v s="$seconds" \
    'BEGIN { printf "%.2f %.2f %.1f\n", (b - a) / s, (d - c) / hz / s * 100, (g - f) / s }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

n=$(for n in $(seq 90 140); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { echo "$n"; break; }; done)
Xvfb ":$n" -screen 0 1920x1200x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xpid=$!
export DISPLAY=":$n"
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X$n" ] && break
  sleep 0.1
done

echo "over $seconds s a run, median of $rounds round(s); the bare SDL window presents 30 frames a second"
printf "%-8s %-10s %14s %8s %10s\n" scene program wake-ups/s cpu% frames/s
for scene in $scenes; do : >"$sandbox/$scene"; done
: >"$sandbox/bare"
for _ in $(seq "$rounds"); do
  measure start "$bare" >>"$sandbox/bare"
  for scene in $scenes; do measure "$scene" "$launcher" >>"$sandbox/$scene"; done
done
row() {
  printf "%-8s %-10s %14.2f %8.2f %10.1f\n" "$1" "$2" "$(cut -d' ' -f1 "$3" | median)" \
    "$(cut -d' ' -f2 "$3" | median)" "$(cut -d' ' -f3 "$3" | median)"
}
row - "bare SDL" "$sandbox/bare"
for scene in $scenes; do row "$scene" launcher "$sandbox/$scene"; done

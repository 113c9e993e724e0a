#!/bin/bash
# Resident memory of the whole launcher while its setup prints hostile output: lines far longer
# than the screen shows, and cursor-forward sequences that each become 250 blanks. The launcher
# builds at once ("-build"), headless, from a loopback code host, in a temporary HOME; each case
# reports the launcher's peak resident memory (VmHWM) once the build log has its closing line,
# the resident memory then (VmRSS), the build log's size and the time the build took.
#   bench/output_memory.sh [build folder]
# The build folder needs the targets trellic-launcher and trellic-test-code-host.
set -euo pipefail
build=$(realpath "${1:-build}")
exe="$build/trellic-launcher"
host="$build/tests/trellic-test-code-host"
commit=$(grep -o '[0-9a-f]\{40\}' "$build/generated/stamps.cpp" | head -n 1)
sandbox=$(mktemp -d)
hostPid=
cleanup() {
  [ -n "$hostPid" ] && kill "$hostPid" 2>/dev/null
  rm -rf "$sandbox"
}
trap cleanup EXIT

export HOME="$sandbox/home" XDG_CONFIG_HOME="$sandbox/config" TMPDIR="$sandbox/tmp"
export SDL_VIDEODRIVER=dummy TRELLIC_API_BASE=http://127.0.0.1:9 TRELLIC_RAW_BASE=http://127.0.0.1:9
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME" "$TMPDIR" "$XDG_CONFIG_HOME/trellic-launcher" "$sandbox/game" "$sandbox/site"
touch "$sandbox/game/GRELT.EXE"
root="$sandbox/root"
cat >"$XDG_CONFIG_HOME/trellic-launcher/grelt-trellic.json" <<EOF
{"root": "$root", "game": "$sandbox/game", "built": "", "picked": ["pc"]}
EOF

# Serves `repo` at `ref` as the code host would, with `setup` as its setup.sh.
serve() {
  local repo=$1 ref=$2 setup=$3 name=${1#*/}
  local stage="$sandbox/stage/$name-$ref"
  rm -rf "$sandbox/stage"
  mkdir -p "$stage" "$sandbox/site/$repo/archive"
  printf '%s\n' "$setup" >"$stage/setup.sh"
  chmod +x "$stage/setup.sh"
  rm -f "$sandbox/site/$repo/archive/$ref.zip"
  (cd "$sandbox/stage" && zip -qr "$sandbox/site/$repo/archive/$ref.zip" "$name-$ref")
}

"$host" "$sandbox/site" "$sandbox/port" "$sandbox/requests" &
hostPid=$!
for _ in $(seq 100); do [ -s "$sandbox/port" ] && break; sleep 0.1; done
export TRELLIC_ARCHIVE_BASE="http://127.0.0.1:$(cat "$sandbox/port")"
serve plenwick/trellic-toolchain main 'echo tools'

# Runs one build whose setup is `setup`; prints the figures.
measure() {
  local label=$1 setup=$2
  serve plenwick/grelt-trellic "$commit" "$setup"
  rm -rf "$root/logs"
  local started=$SECONDS
  "$exe" -build >/dev/null 2>&1 &
  local pid=$!
  local log=
  for _ in $(seq 6000); do
    log=$(ls "$root"/logs/grelt-trellic-*.log 2>/dev/null | head -n 1 || true)
    [ -n "$log" ] && tail -c 200 "$log" | grep -q '^== exit code' && break
    sleep 0.1
  done
  local hwm rss
  hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
  printf '%-44s peak %4d MB, now %4d MB, build log %5d MB, %3d s\n' "$label" \
    $((hwm / 1024)) $((rss / 1024)) $(($(stat -c %s "$log") / 1048576)) $((SECONDS - started))
  kill -TERM "$pid"
  wait "$pid" || true
}

measure "10 short lines" 'for i in $(seq 10); do echo "[$i/10] step $i"; done'
measure "2000 lines of 250 kB" 'line=$(head -c 250000 /dev/zero | tr "\0" w)
for i in $(seq 2000); do printf "%s\n" "$line"; done'
measure "12 MB of cursor-forward, one line" 'block=$(printf "\033[250C%.0s" $(seq 1000))
for i in $(seq 2000); do printf "%s" "$block"; done; echo'
measure "12 MB of cursor-forward, a line end each 6 kB" 'block=$(printf "\033[250C%.0s" $(seq 1000))
for i in $(seq 2000); do printf "%s\r\n" "$block"; done'
measure "2000 lines of 250 kB redrawn with CR" 'line=$(head -c 250000 /dev/zero | tr "\0" w)
for i in $(seq 2000); do printf "%s\r" "$line"; done; echo'

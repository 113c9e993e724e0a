#!/usr/bin/env bash
# Resident memory of the whole launcher while its setup prints hostile output: lines far longer
# than the screen shows, and cursor-forward sequences that each become 250 blanks. The launcher
# builds at once (-build), headless, with the sources already in place as working copies so
# that nothing is downloaded. Each case reports the launcher's peak resident memory (VmHWM)
# once the build log has its closing line, the resident memory then (VmRSS), the build log's
# size and the time the build took.
#
#   bench/output_memory.sh [build folder]     (default: build)
set -euo pipefail

bench_name=memory-bench
# shellcheck source=bench/launcher-sandbox.sh
source "$(dirname "$0")/launcher-sandbox.sh"
unset DISPLAY WAYLAND_DISPLAY
cat >"$XDG_CONFIG_HOME/trellic-launcher/grelt-trellic.json" <<EOF
{"root": "$root", "game": "$game", "built": "", "picked": ["pc"]}
EOF

# Runs one build whose setup is `body`; prints the figures.
measure() {
  local label=$1 body=$2
  printf '%s\n' "$body" >"$project/setup.sh"
  rm -rf "$root/logs"
  local started=$SECONDS log=""
  "$launcher" -build >/dev/null 2>&1 &
  launcher_pid=$!
  for _ in $(seq 12000); do
    log=$(ls "$root"/logs/grelt-trellic-*.log 2>/dev/null | head -n 1 || true)
    [ -n "$log" ] && tail -c 200 "$log" | grep -q '^== exit code' && break
    sleep 0.1
  done
  local hwm rss
  hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$launcher_pid/status")
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$launcher_pid/status")
  printf '%-46s peak %4d MB, then %4d MB, build log %5d MB, %4d s\n' "$label" \
    $((hwm / 1024)) $((rss / 1024)) $(($(stat -c %s "$log") / 1048576)) $((SECONDS - started))
  kill -TERM "$launcher_pid"
  wait "$launcher_pid" || true
  launcher_pid=""
}

measure "10 short lines" 'for i in $(seq 10); do echo "[$i/10] step $i"; done'
measure "2000 lines of 250 kB" 'line=$(head -c 250000 /dev/zero | tr "\0" w)
for i in $(seq 2000); do printf "%s\n" "$line"; done'
measure "12 MB of cursor-forward sequences, one line" 'block=$(printf "\033[250C%.0s" $(seq 1000))
for i in $(seq 2000); do printf "%s" "$block"; done; echo'
measure "12 MB of cursor-forward sequences, 2000 lines" 'block=$(printf "\033[250C%.0s" $(seq 1000))
for i in $(seq 2000); do printf "%s\r\n" "$block"; done'
measure "2000 lines of 250 kB, each redrawn with CR" 'line=$(head -c 250000 /dev/zero | tr "\0" w)
for i in $(seq 2000); do printf "%s\r" "$line"; done; echo'

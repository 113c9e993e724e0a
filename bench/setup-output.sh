#!/usr/bin/env bash
# End to end: a setup that prints 200,000 coloured lines, run once by the launcher (started with
# -build, headless, the sources already in place as working copies so nothing is downloaded)
# and once by bash with its output sent to a file. Prints both times and their ratio.
#
#   bench/setup-output.sh [build folder]     (default: build)
#
# Two setups print the same lines (every thousandth a progress line): one prints each line from
# bash, as setup scripts do; one has awk print them, which buffers its output in blocks when it
# goes to a file but writes line by line to a terminal, so its file run is the harder baseline.
set -euo pipefail

bench_name=setup-bench
# shellcheck source=bench/launcher-sandbox.sh
source "$(dirname "$0")/launcher-sandbox.sh"
state="$XDG_CONFIG_HOME/trellic-launcher/grelt-trellic.json"

bash_printer='for ((i = 1; i <= 200000; i++)); do
  if ((i % 1000 == 0)); then
    printf "\033[1;36m[%d/200]\033[0m Building part %d\n" $((i / 1000)) $((i / 1000))
  else
    printf "\033[36mcompiling\033[0m src/module_%06d.c ...................................... \033[32mok\033[0m\n" "$i"
  fi
done'
awk_printer="awk 'BEGIN {
  for (i = 1; i <= 200000; i++) {
    if (i % 1000 == 0) printf \"\033[1;36m[%d/200]\033[0m Building part %d\n\", i / 1000, i / 1000
    else printf \"\033[36mcompiling\033[0m src/module_%06d.c ...................................... \033[32mok\033[0m\n\", i
  }
}'"

# The setup records its own start and end, so both runs are timed the same way.
write_setup() {
  {
    echo '#!/usr/bin/env bash'
    echo 'start=$(date +%s.%N)'
    echo "$1"
    echo 'end=$(date +%s.%N)'
    echo 'echo "$start $end" > "${TIMES:-times}"'
    echo "printf '#!/bin/sh\n' > 'Grelt (trellic).sh'"
  } > "$project/setup.sh"
}

span() { awk '{ printf "%.3f", $2 - $1 }' "$1"; }
now() { date +%s.%N; }

measure() {
  local name="$1"
  write_setup "$2"
  rm -rf "$root/logs" "$project/times" "$project/Grelt (trellic).sh"
  printf '{"root": "%s", "game": "%s", "built": "", "picked": ["pc"]}' "$root" "$game" > "$state"

  # Under the launcher: timed by the setup, and from the launcher's start to the saved verdict.
  local t0 t1
  t0=$(now)
  "$launcher" -build > "$work/launcher.out" 2>&1 &
  launcher_pid=$!
  until grep -q '"built": "[0-9a-f]' "$state" 2>/dev/null; do
    if ! kill -0 "$launcher_pid" 2>/dev/null; then
      cat "$work/launcher.out" >&2
      echo "the launcher ended early" >&2
      exit 1
    fi
    sleep 0.01
  done
  t1=$(now)
  kill -TERM "$launcher_pid"
  wait "$launcher_pid" || true
  launcher_pid=""
  local under whole lines
  under=$(span "$project/times")
  whole=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
  lines=$(grep -c 'compiling' "$root"/logs/*.log)

  # The same script with its output sent to a file.
  (cd "$project" && TIMES=times.file bash setup.sh > "$work/output.txt")
  local to_file bytes
  to_file=$(span "$project/times.file")
  bytes=$(wc -c < "$work/output.txt")

  # For reference, what a terminal costs by itself: the script on a pseudo terminal whose
  # output is thrown away as fast as it comes.
  local on_terminal=""
  if command -v script > /dev/null; then
    (cd "$project" && TIMES=times.tty script -qec "bash setup.sh" /dev/null > /dev/null)
    on_terminal=$(span "$project/times.tty")
  fi

  echo "lines printed by $name: $lines lines in the build log, $bytes bytes of output"
  echo "  under the launcher: ${under}s (the setup's own time); ${whole}s from the launcher's start to the saved verdict"
  echo "  to a file:          ${to_file}s"
  [ -n "$on_terminal" ] && echo "  on a bare terminal: ${on_terminal}s (script(1), output discarded)"
  awk -v a="$under" -v b="$to_file" 'BEGIN { printf "  ratio to the file run: %.2f (at most 2 wanted)\n", a / b }'
}

measure bash "$bash_printer"
measure awk "$awk_printer"

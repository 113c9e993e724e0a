# shellcheck shell=bash
# Shared by the tests of the whole Windows program. Each test is a script beside this file,
# run by CTest (tests-windows/CMakeLists.txt) through run-tests.sh, with:
#   TRELLIC_WINDOWS_APP  the Windows program, trellic-launcher.exe
#   TRELLIC_HOST_BUILD   the Linux build folder: its trellic-launcher, and the helper programs
#                        tests/trellic-test-code-host and tests/trellic-test-png-diff
#   WINEPREFIX, WINE     the Wine prefix that run-tests.sh readied, and the program that runs
#                        Windows programs in it
# A test sources this file, does its work in "$work" (a fresh folder, removed when the test
# passes and kept for a look when it fails) and fails through `fail` or any failing command.
set -euo pipefail

: "${TRELLIC_WINDOWS_APP:?}" "${TRELLIC_HOST_BUILD:?}" "${WINEPREFIX:?}"
WINE=${WINE:-$(command -v wine64 || command -v wine)}
export WINEDEBUG=${WINEDEBUG:--all}
host_launcher="$TRELLIC_HOST_BUILD/trellic-launcher"
code_host_program="$TRELLIC_HOST_BUILD/tests/trellic-test-code-host"
png_diff="$TRELLIC_HOST_BUILD/tests/trellic-test-png-diff"

# Seconds a run of the Windows program may take before it counts as hung.
program_time_limit=${PROGRAM_TIME_LIMIT:-120}

work=$(mktemp -d "${TMPDIR:-/tmp}/trellic-wine-test.XXXXXX")
_cleanups=()
_finish() {
  local status=$?
  local c
  for c in "${_cleanups[@]}"; do eval "$c" || true; done
  if [ "$status" -eq 0 ]; then
    rm -rf "$work"
  else
    echo "the test's files are kept in $work" >&2
  fi
}
trap _finish EXIT
# Runs the command text when the test ends, however it ends.
at_exit() { _cleanups+=("$1"); }

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The Windows form of a path on this machine (Wine shows the root folder as drive Z:).
win_path() {
  local p
  p=$(realpath -m "$1")
  echo "Z:${p//\//\\}"
}

# The Unix form of a Windows path of the Wine prefix ("C:\users\...").
unix_path() {
  local p="${1//\\//}"
  case "$p" in
    [Cc]:/*) echo "$WINEPREFIX/drive_c/${p:3}" ;;
    [Zz]:/*) echo "/${p:3}" ;;
    *) fail "not a path on drive C: or Z:: $1" ;;
  esac
}

# A variable of the Windows environment the program gets ("AppData", "TEMP").
windows_env() {
  "$WINE" cmd /c echo "%$1%" </dev/null 2>/dev/null | tr -d '\r'
}

# Runs the Windows program headless with the arguments given and waits for it; its output goes
# to $work/windows.out and .err, its status is returned.
run_windows_program() {
  SDL_VIDEODRIVER=dummy timeout "$program_time_limit" "$WINE" "$TRELLIC_WINDOWS_APP" "$@" \
    </dev/null >"$work/windows.out" 2>"$work/windows.err"
}

# Runs the Linux program headless, in a sandbox of its own (HOME, XDG_CONFIG_HOME, TMPDIR).
run_linux_program() {
  local box="$work/linux-home"
  mkdir -p "$box/home" "$box/config" "$box/tmp"
  HOME="$box/home" XDG_CONFIG_HOME="$box/config" TMPDIR="$box/tmp" SDL_VIDEODRIVER=dummy \
    timeout "$program_time_limit" "$host_launcher" "$@" </dev/null >"$work/linux.out" 2>"$work/linux.err"
}

# Starts the loopback code host serving the files under $1; sets code_host_url (no trailing
# slash) and code_host_log (one line per request: method, path and query, status, User-Agent).
# The three base addresses of the program point at it, for the Windows program as well.
start_code_host() {
  local root="$1" port_file="$work/code-host.port"
  code_host_log="$work/code-host.log"
  : >"$code_host_log"
  "$code_host_program" "$root" "$port_file" "$code_host_log" 2>"$work/code-host.err" &
  local pid=$!
  at_exit "kill $pid 2>/dev/null; wait $pid 2>/dev/null"
  wait_for 10 test -s "$port_file" || fail "the code host did not start: $(cat "$work/code-host.err")"
  code_host_url="http://127.0.0.1:$(cat "$port_file")"
  export TRELLIC_API_BASE="$code_host_url" TRELLIC_RAW_BASE="$code_host_url" \
    TRELLIC_ARCHIVE_BASE="$code_host_url"
  export no_proxy="127.0.0.1,localhost" NO_PROXY="127.0.0.1,localhost"
}

# Polls the command every tenth of a second until it succeeds or $1 seconds have passed.
wait_for() {
  local seconds="$1"
  shift
  local tries=$((seconds * 10))
  while ! "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

# Compares two pictures: every pixel outside the rectangles "X,Y,W,H" given after the
# tolerance must match within it (the largest difference of any colour channel, 0 to 255).
# Prints the comparison's summary and returns its status.
compare_pictures() {
  local windows="$1" linux="$2" tolerance="$3"
  shift 3
  local summary status=0
  summary=$("$png_diff" "$windows" "$linux" "$tolerance" "$@") || status=$?
  echo "$(basename "$windows"): $summary"
  return "$status"
}

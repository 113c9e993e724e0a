#!/usr/bin/env bash
# A screen reader works the Windows program under Wine: the program opens a real window on an X
# server of the test's own, with a profile of the test's own where the game's folder was chosen
# before, and a reader in another process (reader/uia_reader.cpp) reads the start screen's tree
# through the system's UI Automation client, follows the focus that Tab moves, and reads the
# choose screen that Enter on the focused button opens.
source "$(dirname "$0")/lib.sh"

: "${TRELLIC_UIA_READER:?the reader program}"
command -v Xvfb >/dev/null || fail "Xvfb is missing (Debian: xvfb)"

# Nothing is fetched: the release check finds the loopback code host's folder empty.
mkdir -p "$work/host"
start_code_host "$work/host"

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
xvfb=$!
at_exit "kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null"
wait_for 10 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.err")"
export DISPLAY=":$(cat "$work/display")"

profile="$work/profile"
mkdir -p "$profile/appdata/trellic-launcher" "$profile/home" "$profile/tmp" "$profile/game" \
  "$profile/root"
: >"$profile/game/GRELT.EXE"
json_path() { local p; p=$(win_path "$1"); echo "${p//\\/\\\\}"; }
printf '{"root": "%s", "game": "%s"}\n' "$(json_path "$profile/root")" \
  "$(json_path "$profile/game")" >"$profile/appdata/trellic-launcher/grelt-trellic.json"

# A desktop of its own: Wine's default desktop of this prefix was started without a display.
# Wine's desktop program hands on no status and may stay while its desktop lives: the reader's
# last line is its verdict.
timeout -k 5 $((program_time_limit * 2)) \
  "$WINE" explorer /desktop="trellic-reader-$$,1280x800" "$TRELLIC_UIA_READER" \
  "$(win_path "$TRELLIC_WINDOWS_APP")" "$(win_path "$profile/appdata")" \
  "$(win_path "$profile/home")" "$(win_path "$profile/tmp")" \
  </dev/null >"$work/reader.out" 2>"$work/reader.err" &
reader=$!
at_exit "kill -KILL $reader 2>/dev/null; wait $reader 2>/dev/null"
verdict() { tail -n 1 "$work/reader.out" | tr -d '\r'; }
# The first program of a fresh Wine server, with its desktop, can take a minute and more to come;
# the time is counted by the clock, as polls take long on a busy machine.
deadline=$((SECONDS + program_time_limit * 2 + 10))
until verdict | grep -q '^the reader '; do
  [ "$SECONDS" -lt "$deadline" ] ||
    fail "the reader gave no verdict: $(cat "$work/reader.out" "$work/reader.err")"
  sleep 0.5
done
cat "$work/reader.out"
[ "$(verdict)" = "the reader read and worked the screens" ] ||
  fail "the reader found faults: $(cat "$work/reader.err")"

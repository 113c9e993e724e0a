#!/usr/bin/env bash
# A normal start of the Windows program under Wine, headless: it writes its "start" entry into
# launcher.log under the Wine user's AppData, and asks the loopback code host for the project's
# release list through libcurl, while its window runs.
source "$(dirname "$0")/lib.sh"

manifest="$(dirname "$0")/../../data/game/launcher.json"
repo=$(sed -n 's/^  "repo": *"\([^"]*\)".*/\1/p' "$manifest")
[ -n "$repo" ] || fail "no repo in $manifest"

mkdir -p "$work/host/repos/$repo"
cat >"$work/host/repos/$repo/releases" <<'JSON'
[{"tag_name": "v9.9.9", "html_url": "http://127.0.0.1/releases/v9.9.9", "draft": false}]
JSON
start_code_host "$work/host"

# A copy of the program in the test's own folder: the "start" entry names the program's path,
# which tells this run's entry from those of other runs in the same Wine prefix.
mkdir "$work/app"
cp "$TRELLIC_WINDOWS_APP" "$work/app/trellic-launcher.exe"
marker=$(basename "$work")
log="$(unix_path "$(windows_env AppData)")/trellic-launcher/launcher.log"

SDL_VIDEODRIVER=dummy "$WINE" "$work/app/trellic-launcher.exe" \
  </dev/null >"$work/windows.out" 2>"$work/windows.err" &
pid=$!
at_exit "kill -KILL $pid 2>/dev/null; wait $pid 2>/dev/null"

request="GET /repos/$repo/releases?per_page=5 200 trellic-launcher/"
wait_for 60 grep -qF "$request" "$code_host_log" ||
  fail "the release list was not asked for; the code host saw: $(cat "$code_host_log")" \
    "; the program wrote: $(cat "$work/windows.err")"
[ "$(grep -cF "$request" "$code_host_log")" -eq 1 ] || fail "the release list was asked for more than once"

wait_for 10 grep -qF "$marker" "$log" || fail "no start entry of this run in $log"
entry=$(grep -F "$marker" "$log")
time_re='[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(Z|[+-][0-9]{2}:[0-9]{2})'
[[ "$entry" =~ ^$time_re\ start\ [^\ ]*[/\\]app[/\\]trellic-launcher\.exe\ v[0-9.]+\ \([0-9a-f]{40}\)$ ]] ||
  fail "not a start entry: $entry"
echo "start entry: $entry"

kill -0 "$pid" 2>/dev/null || fail "the program ended while its window should run: $(cat "$work/windows.err")"

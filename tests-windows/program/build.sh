#!/usr/bin/env bash
# A whole build by the Windows program under Wine, headless, started with -build: the archives
# come from the loopback code host and are unpacked through the Windows file layer, the setup
# runs on the pseudo console inside a job, its output is cleaned into the build log, and the
# verdict, the launcher it left and the done screen's saved revision are checked.
#
# Wine has no PowerShell: the stand-in powershell.exe of the Windows test build (standin/)
# goes first on the Wine PATH and runs the fixture's tools\setup.ps1 as its own small script
# language, so what is tested is the launcher, not PowerShell.
source "$(dirname "$0")/lib.sh"

: "${TRELLIC_STANDIN_DIR:?the folder of the stand-in powershell.exe}"
[ -x "$TRELLIC_STANDIN_DIR/powershell.exe" ] || fail "no stand-in at $TRELLIC_STANDIN_DIR"

manifest="$(dirname "$0")/../../data/game/launcher.json"
repo=$(sed -n 's/^  "repo": *"\([^"]*\)".*/\1/p' "$manifest")
name=${repo##*/}
[ -n "$repo" ] || fail "no repo in $manifest"
# The manifest's further sources, as "repo ref dir" lines.
sources=$(grep -o '{"repo": *"[^"]*", *"ref": *"[^"]*", *"dir": *"[^"]*"}' "$manifest" |
  sed 's/{"repo": *"\([^"]*\)", *"ref": *"\([^"]*\)", *"dir": *"\([^"]*\)"}/\1 \2 \3/')
[ -n "$sources" ] || fail "no sources in $manifest"
# The revision the program builds is its build stamp, kept in the cache of its build folder.
commit=$(sed -n 's/^commit:STRING=//p' "$(dirname "$TRELLIC_WINDOWS_APP")/CMakeCache.txt")
[[ "$commit" =~ ^[0-9a-f]{40}$ ]] || fail "no commit stamp beside $TRELLIC_WINDOWS_APP"

# --- the code host's archives -------------------------------------------------------------------
# zip_tree ARCHIVE FOLDER: the folder as a zip archive whose entries start with its own name.
zip_tree() {
  (cd "$(dirname "$2")" && zip -qr -X "$1" "$(basename "$2")")
}
project="$work/src/$name-$commit"
mkdir -p "$project/tools" "$project/Größe ✓"
cat >"$project/tools/setup.ps1" <<'SETUP'
# The stand-in's script language (tests-windows/standin/powershell.cpp).
record record.txt
say \e[1;34m[1/3] Checking the tools the pipeline needs\e[0m
say 50%\r75%\r100%
say \e]0;setup title\e\\\e[32m[2/3] Copying Größe ✓\e[0m
launcher Grelt (trellic).cmd
say    [3/3] Leaving the launcher   
SETUP
echo "unpacked with its non-ASCII name" >"$project/Größe ✓/notiz.txt"
echo "the archive's readme" >"$project/README.md"
mkdir -p "$work/host/$repo/archive"
zip_tree "$work/host/$repo/archive/$commit.zip" "$project"
while read -r src_repo src_ref src_dir; do
  tree="$work/src/${src_repo##*/}-$src_ref"
  mkdir -p "$tree"
  echo "$src_repo at $src_ref" >"$tree/README"
  mkdir -p "$work/host/$src_repo/archive"
  zip_tree "$work/host/$src_repo/archive/$src_ref.zip" "$tree"
done <<<"$sources"
start_code_host "$work/host"

# --- the user's side: the game, the saved state, an earlier unpack ------------------------------
game="$work/game ✓"
mkdir -p "$game"
: >"$game/GRELT.EXE"
root="$work/root"
build_dir="$root/$name"
# A file of an earlier unpack that is read-only now (Wine shows a file without write bits so).
mkdir -p "$build_dir"
echo "an older readme" >"$build_dir/README.md"
chmod a-w "$build_dir/README.md"

json_path() { win_path "$1" | sed 's/\\/\\\\/g'; }
appdata=$(unix_path "$(windows_env AppData)")
state="$appdata/trellic-launcher/$name.json"
mkdir -p "$(dirname "$state")"
# The prefix's state is shared with the other tests of the program: put it back afterwards.
if [ -e "$state" ]; then
  cp "$state" "$work/state.before"
  at_exit "cp '$work/state.before' '$state'"
else
  at_exit "rm -f '$state'"
fi
cat >"$state" <<JSON
{
  "root": "$(json_path "$root")",
  "game": "$(json_path "$game")",
  "built": "",
  "picked": ["pc"]
}
JSON
temp_dir=$(unix_path "$(windows_env TEMP)")
zips_before=$(find "$temp_dir" -maxdepth 1 -name 'trellic-*.zip' | wc -l)

# --- the build ----------------------------------------------------------------------------------
WINEPATH="$(win_path "$TRELLIC_STANDIN_DIR")" SDL_VIDEODRIVER=dummy \
  "$WINE" "$TRELLIC_WINDOWS_APP" -build </dev/null >"$work/windows.out" 2>"$work/windows.err" &
pid=$!
at_exit "kill -KILL $pid 2>/dev/null; wait $pid 2>/dev/null"

launcher_log="$appdata/trellic-launcher/launcher.log"
logs_win=$(win_path "$root/logs")
wait_for "$program_time_limit" grep -qF "(its output: $logs_win\\" "$launcher_log" ||
  fail "no build ended; the code host saw: $(cat "$code_host_log"); the program wrote: $(cat "$work/windows.err")"
entry=$(grep -F "(its output: $logs_win\\" "$launcher_log")
echo "launcher log: $entry"
[[ "$entry" == *" setup exit 0:  (its output: $logs_win\\$name-"*".log)" ]] || fail "not a success: $entry"

build_log=$(ls "$root/logs/$name-"*.log)
echo "build log: $build_log"
sed 's/^/  | /' "$build_log"
# expect_line TEXT: the build log holds TEXT as a whole line.
expect_line() { grep -qxF -- "$1" "$build_log" || fail "the build log lacks the line: $1"; }
expect_line "trellic installer: $repo at $commit, windows/amd64"
expect_line "game: $(win_path "$game")"
expect_line "building in: $(win_path "$build_dir")"
expect_line "Downloading $repo ($commit)"
while read -r src_repo src_ref src_dir; do expect_line "Downloading $src_repo ($src_ref)"; done <<<"$sources"
expect_line "> powershell -NoProfile -ExecutionPolicy Bypass -File tools\\setup.ps1 -Yes -Game $(win_path "$game") -Targets pc"
expect_line "[1/3] Checking the tools the pipeline needs"
expect_line "[2/3] Copying Größe ✓"
grep -qE '^ *\[3/3\] Leaving the launcher *$' "$build_log" || fail "the build log lacks the last step"
grep -qF "100%" "$build_log" || fail "the build log lacks the counter's last state"
! grep -q $'\e' "$build_log" || fail "terminal control sequences reached the build log"
! grep -qF "setup title" "$build_log" || fail "the window title sequence reached the build log"
tail -n 2 "$build_log" | grep -qE '^== exit code 0 after [0-9]+s$' || fail "no closing line"

# What the setup was given: the build folder, the launcher's mark, the arguments whole.
record="$build_dir/record.txt"
[ -f "$record" ] || fail "the setup did not run in the build folder"
expected_record="cwd=$(win_path "$build_dir")
TRELLIC_LAUNCHER=1
arg=-Yes
arg=-Game
arg=$(win_path "$game")
arg=-Targets
arg=pc"
[ "$(cat "$record")" == "$expected_record" ] || fail "the setup got: $(cat "$record")"

# Unpacked through the file layer: the top folder dropped, non-ASCII names, the earlier
# read-only file written over and writable again, the further source beside the build folder.
[ "$(cat "$build_dir/Größe ✓/notiz.txt")" == "unpacked with its non-ASCII name" ] ||
  fail "the non-ASCII entry was not unpacked"
[ "$(cat "$build_dir/README.md")" == "the archive's readme" ] || fail "the earlier file was not written over"
[ "$(stat -c %A "$build_dir/README.md" | cut -c3)" == w ] ||
  fail "the written file is still read-only"
while read -r src_repo src_ref src_dir; do
  [ "$(cat "$root/$src_dir/README")" == "$src_repo at $src_ref" ] || fail "$src_repo was not unpacked"
done <<<"$sources"
zips_after=$(find "$temp_dir" -maxdepth 1 -name 'trellic-*.zip' | wc -l)
[ "$zips_after" -eq "$zips_before" ] || fail "a temporary archive was left in $temp_dir"

# The verdict's end step: a launcher found, the revision saved, the done screen.
[ -f "$build_dir/Grelt (trellic).cmd" ] || fail "no launcher in the build folder"
wait_for 10 grep -qF "\"built\": \"$commit\"" "$state" ||
  fail "the built revision was not saved (no done screen): $(cat "$state")"
kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$work/windows.err")"

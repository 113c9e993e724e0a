#!/usr/bin/env bash
# Runs the Windows test build's tests under Wine: tests-windows/run-tests.sh BUILD_DIR [ctest args]
#
# Wine starts background processes (wineserver, services, the device manager) with the first
# program of a prefix. Started from inside CTest they would inherit its output pipes and hold
# CTest until they end, so the prefix is made and its services started here, before CTest,
# and ended afterwards. The prefix lives in the build folder and is kept for the next run.
set -euo pipefail
build="$(cd "${1:?usage: run-tests.sh BUILD_DIR [ctest args]}" && pwd)"
shift

export WINEPREFIX="$build/wine-prefix"
export WINEDEBUG=-all
export WINEARCH=win64
# No Mono or Gecko installer dialogs while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=$( [ -x /usr/lib/wine/wine64 ] && echo /usr/lib/wine/wine64 || command -v wine)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
# The tests of the whole program (program/*.sh) start Windows programs with it.
export WINE="$wine"

mkdir -p "$WINEPREFIX"
# Fails harmlessly when a server for this prefix is already running.
"$wineserver" -p >/dev/null 2>&1 || true
trap '"$wineserver" -k 2>/dev/null || true; "$wineserver" -w 2>/dev/null || true' EXIT

start=$(date +%s)
"$wine" cmd /c exit >/dev/null 2>&1 </dev/null
echo "run-tests: Wine ready in $(( $(date +%s) - start )) s ($WINEPREFIX)"

cd "$build"
ctest --output-on-failure "$@"

# Sourced by the bench scripts that run the whole launcher headless on a project whose sources
# are already in place as working copies, so that nothing is downloaded. Expects `bench_name`;
# sets `launcher`, `work`, `root`, `project` and `game`, points HOME, XDG_CONFIG_HOME and TMPDIR
# into `work`, and removes `work` (and stops `launcher_pid`, when set) on exit.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
launcher="$(cd "${1:-$here/build}" && pwd)/trellic-launcher"
[ -x "$launcher" ] || { echo "no launcher at $launcher; build it first" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/trellic-$bench_name-XXXXXX")"
launcher_pid=""
cleanup() {
  if [ -n "$launcher_pid" ]; then kill "$launcher_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home" XDG_CONFIG_HOME="$work/config" TMPDIR="$work/tmp"
export SDL_VIDEODRIVER=dummy
# Nothing may reach the network: the release check gets a closed port.
export TRELLIC_API_BASE=http://127.0.0.1:9 TRELLIC_RAW_BASE=http://127.0.0.1:9
export TRELLIC_ARCHIVE_BASE=http://127.0.0.1:9
mkdir -p "$HOME" "$XDG_CONFIG_HOME/trellic-launcher" "$TMPDIR"

root="$work/root"
project="$root/grelt-trellic"
game="$work/game"
mkdir -p "$project/.git" "$root/trellic-toolchain/.git" "$game"
touch "$game/GRELT.EXE"

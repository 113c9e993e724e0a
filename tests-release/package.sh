#!/usr/bin/env bash
# Checks the Debian package that `make package` made in BUILD_DIR:
#
#   tests-release/package.sh [BUILD_DIR]
#
# - what it holds, its fields and its notices; the desktop entry, the AppStream metadata and the
#   manual page as their own checkers see them; lintian with no error; no path of the build
#   machine inside the program;
# - as root (CI is): apt-get installs it like a user would, /usr/bin/trellic-launcher prints its
#   options and renders every screen from there, apt-get purges it, and none of the files it
#   installed is left. Without root that part is skipped with a message.
set -euo pipefail
export LC_ALL=C
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$top/build-package}" && pwd)"
# shellcheck source=/dev/null
. "$build/share/package.env"
package=trellic-launcher
deb="$build/${package}_${TRELLIC_VERSION_NUMBER}_$(dpkg --print-architecture).deb"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
[ -f "$deb" ] || { echo "FAIL: no $deb (make package)"; exit 1; }

# --- what the package holds -------------------------------------------------------------------

dpkg-deb -x "$deb" "$work/root"
contents=$(cd "$work/root" && find . -type f -o -type l | sed 's|^\.||' | sort)
expected=(
  "/usr/bin/$package"
  "/usr/share/applications/$package.desktop"
  "/usr/share/metainfo/$TRELLIC_APP_ID.metainfo.xml"
  "/usr/share/man/man1/$package.1.gz"
  "/usr/share/doc/$package/copyright"
  "/usr/share/doc/$package/changelog.gz"
  "/usr/share/doc/$package/THIRD-PARTY-NOTICES.gz"
)
if [ -d "$build/icons/hicolor" ]; then
  for size in 16 24 32 48 64 128 256; do
    expected+=("/usr/share/icons/hicolor/${size}x$size/apps/$package.png")
  done
  expected+=("/usr/share/icons/hicolor/scalable/apps/$package.svg")
else
  echo "note: this build draws no icons (no trellic-icons target); their files are not expected"
fi
for path in "${expected[@]}"; do
  grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done
unexpected=$(grep -v -e '^/usr/bin/' -e '^/usr/share/' <<<"$contents" || true)
[ -z "$unexpected" ] || fail "files outside /usr/bin and /usr/share: $unexpected"
pass "the package holds the program, its desktop entry, metadata, manual page, icons and documents"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Version)" = "$TRELLIC_VERSION_NUMBER" ] || fail "Version is $(field Version)"
depends=$(field Depends)
for want in "libsdl2-2.0-0" "libcairo2" "libcurl4" "zenity | kdialog" "xdg-utils" "libdecor-0-plugin-1-cairo"; do
  grep -qF "$want" <<<"$depends" || fail "Depends lacks $want: $depends"
done
pass "Depends: $depends"

notices=$(zcat "$work/root/usr/share/doc/$package/THIRD-PARTY-NOTICES.gz")
for want in "libsdl2-2.0-0 " "libcairo2 " "nlohmann-json3-dev " "fonts-noto-core " "fonts-noto-mono " \
  "SIL OPEN FONT LICENSE" "/usr/share/common-licenses/LGPL-2.1"; do
  grep -qF "$want" <<<"$notices" || fail "THIRD-PARTY-NOTICES lacks \"$want\""
done
pass "THIRD-PARTY-NOTICES names the linked libraries and the embedded fonts, with their licences"

# --- the files as their checkers see them -----------------------------------------------------

desktop="$work/root/usr/share/applications/$package.desktop"
if out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ]; then
  pass "desktop-file-validate"
else
  fail "desktop-file-validate: $out"
fi
if out=$(appstreamcli validate --no-net --explain "$work/root/usr/share/metainfo/$TRELLIC_APP_ID.metainfo.xml" 2>&1); then
  pass "appstreamcli validate --no-net"
else
  fail "appstreamcli validate: $out"
fi
grep -q '<release version="' "$work/root/usr/share/metainfo/$TRELLIC_APP_ID.metainfo.xml" ||
  fail "the metadata lists no release"
if out=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$work/root/usr/share/man/man1/$package.1.gz" 2>&1 >/dev/null) &&
  [ -z "$out" ]; then
  pass "the manual page renders without warnings"
else
  fail "man --warnings: $out"
fi
if strings -a "$work/root/usr/bin/$package" | grep -F -e "$top" -e "$build"; then
  fail "the program holds a path of this checkout"
else
  pass "no path of the checkout inside the program"
fi

if lintian_out=$(lintian --fail-on error --display-info "$deb" 2>&1); then
  pass "lintian reports no error"
else
  fail "lintian reports errors"
fi
{ grep -v 'running with root privileges' <<<"$lintian_out" || true; } | sed '/^$/d; s/^/  lintian: /'

# --- installed, run and purged ----------------------------------------------------------------

install_run_purge() {
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -q "$deb" >"$work/install.log" 2>&1 || {
    cat "$work/install.log"
    fail "apt-get install $deb"
    return
  }
  dpkg-query -L "$package" | sort >"$work/files"
  pass "apt-get install ./$(basename "$deb") ($(wc -l <"$work/files") paths)"

  # The program runs from where the package put it, in a home of its own.
  local home="$work/home"
  mkdir -p "$home/tmp"
  run() { HOME="$home" XDG_CONFIG_HOME="$home/.config" TMPDIR="$home/tmp" SDL_VIDEODRIVER=dummy "$@"; }
  if out=$(run "/usr/bin/$package" -h 2>&1) && grep -q -- "-shots" <<<"$out"; then
    pass "/usr/bin/$package -h"
  else
    fail "/usr/bin/$package -h: $out"
  fi
  if run "/usr/bin/$package" -shots "$work/shots" >"$work/shots.log" 2>&1; then
    local n=0 picture
    for picture in "$work/shots"/screen-*.png; do
      [ -f "$picture" ] || continue
      [ "$(head -c 8 "$picture" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
        fail "$(basename "$picture") is no PNG picture"
      n=$((n + 1))
    done
    if [ "$n" -ge 8 ]; then
      pass "/usr/bin/$package -shots wrote $n pictures"
    else
      fail "-shots wrote $n pictures, not the 8 screens"
    fi
  else
    fail "/usr/bin/$package -shots: $(cat "$work/shots.log")"
  fi

  apt-get purge -y -q "$package" >"$work/purge.log" 2>&1 || {
    cat "$work/purge.log"
    fail "apt-get purge $package"
    return
  }
  if dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -qv '^not-installed$'; then
    fail "dpkg still knows $package after the purge"
  fi
  # Every path the package installed is gone, but the folders other packages share.
  local left=0 path
  while read -r path; do
    [ "$path" != "/." ] || continue
    [ -e "$path" ] || [ -L "$path" ] || continue
    if [ -d "$path" ] && dpkg-query -S "$path" >/dev/null 2>&1; then
      continue
    fi
    echo "  left behind: $path"
    left=$((left + 1))
  done <"$work/files"
  if [ $left -eq 0 ]; then
    pass "apt-get purge removed every file of the package"
  else
    fail "$left paths of the package are left after the purge"
  fi
}

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: installing the package with apt-get needs root (CI runs this test as root)"
elif dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -q '^installed$'; then
  echo "skipped: $package is installed on this machine already; the test leaves that installation alone"
else
  install_run_purge
fi

if [ $failures -ne 0 ]; then
  echo "$failures checks of the package failed"
  exit 1
fi
echo "the package passed its checks"

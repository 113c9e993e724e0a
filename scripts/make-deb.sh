#!/usr/bin/env bash
# Makes the launcher's Debian package from a built Linux build folder and prints its path:
#
#   scripts/make-deb.sh BUILD_DIR
#
# The files are those of `cmake --install` under /usr (program stripped), with the package's
# copyright file, changelog and third-party notices in /usr/share/doc/trellic-launcher. Depends
# are the shared libraries' packages that dpkg-shlibdeps finds for the program, and the programs
# the launcher starts. Every file is dated SOURCE_DATE_EPOCH (the last commit's time), owned by
# root and given fixed modes, and dpkg-deb writes members in name order with one compressor
# thread, so two builds of one revision give the same bytes.
set -euo pipefail
export LC_ALL=C TZ=UTC
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "$1" && pwd)"
die() { echo "make-deb: $*" >&2; exit 1; }

[ -f "$build/share/package.env" ] || die "$build is not a configured Linux build folder"
# shellcheck source=/dev/null
. "$build/share/package.env"
epoch="${SOURCE_DATE_EPOCH:-$TRELLIC_SOURCE_DATE_EPOCH}"
[ -n "$epoch" ] || die "SOURCE_DATE_EPOCH is not set (make package sets it from the last commit)"
version="$TRELLIC_VERSION_NUMBER"
[[ "$version" =~ ^[0-9][A-Za-z0-9.+~]*$ ]] ||
  die "the version stamp \"$version\" is no Debian version: configure with -Dversion=v1.2.3"
package=trellic-launcher
arch=$(dpkg --print-architecture)
maintainer="${TRELLIC_MAINTAINER:-$TRELLIC_REPO_OWNER <$TRELLIC_REPO_OWNER@users.noreply.github.com>}"

work="$build/deb"
root="$work/root"
rm -rf "$work"
mkdir -p "$root/DEBIAN"
DESTDIR="$root" cmake --install "$build" --prefix /usr >"$work/install.log"
program="$root/usr/bin/$package"
[ -x "$program" ] || die "cmake --install left no $program"
# The libraries that the program loads on first use are those that this one needs.
loaded="$build/trellic-loaded-libs"
[ -x "$loaded" ] || die "$loaded is missing: build the folder first"
# As Debian's own packages are stripped: no symbols beyond those the linking needs, no
# debug information, no compiler's notes.
strip --remove-section=.comment --remove-section=.note --strip-unneeded "$program"

doc="$root/usr/share/doc/$package"
mkdir -p "$doc"
cp "$build/share/copyright" "$doc/copyright"
when=$(date -R -d "@$epoch")
cat >"$work/changelog" <<EOF
$package ($version) bookworm; urgency=medium

  * Version $version of the launcher for $TRELLIC_TITLE.

 -- $maintainer  $when
EOF
gzip -9n <"$work/changelog" >"$doc/changelog.gz"
bash "$here/notices.sh" linux "$package $version, Debian package ($arch)" "$work/THIRD-PARTY-NOTICES" \
  "$build/$package" "$TRELLIC_FONT_DIR" "$loaded"
gzip -9n <"$work/THIRD-PARTY-NOTICES" >"$doc/THIRD-PARTY-NOTICES.gz"

# dpkg-shlibdeps reads the package's name from a control file of a source tree.
mkdir -p "$work/src/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$package" "$package" >"$work/src/debian/control"
shlibs=$(cd "$work/src" && dpkg-shlibdeps -O "$program" "$loaded" | sed -n 's/^shlibs:Depends=//p')
[ -n "$shlibs" ] || die "dpkg-shlibdeps found no library packages for $program"

# Folder dialogs (zenity or kdialog), opening folders and pages (xdg-utils), and the window's
# title bar under Wayland compositors that leave decorations to the program (libdecor's plugin).
depends="$shlibs, zenity | kdialog, xdg-utils, libdecor-0-plugin-1-cairo"

description() {
  echo "A one-window installer and launcher for $TRELLIC_TITLE, a native rebuild of an old PC" \
    "game that you own. It finds your copy of the game, lets you tick build targets, downloads" \
    "the project's sources, runs the project's setup script while it shows progress and keeps" \
    "a log, then offers Play buttons, desktop shortcuts and the build folder."
  echo
  echo "It also opens a catalog of many such projects, grouped by platform."
}

find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
chmod 0755 "$program"
size=$(du -sk --apparent-size "$root/usr" | cut -f1)
cat >"$root/DEBIAN/control" <<EOF
Package: $package
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $size
Depends: $depends
Recommends: xdg-user-dirs
Section: misc
Priority: optional
Homepage: https://github.com/$TRELLIC_REPO
Description: installer and launcher for $TRELLIC_TITLE, built from your own copy
$(description | fmt -w 78 | sed 's/^/ /; s/^ $/ ./')
EOF
(cd "$root" && find usr -type f | sort | xargs md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
find "$root" -exec touch -h -d "@$epoch" {} +

deb="$build/${package}_${version}_$arch.deb"
SOURCE_DATE_EPOCH="$epoch" dpkg-deb --root-owner-group -Zxz --threads-max=1 --build "$root" "$deb" >&2
echo "$deb"

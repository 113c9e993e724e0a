#!/usr/bin/env bash
# The Windows program carries the launcher's icon as its first icon resource, the one Explorer
# shows, with every size of the build's icon file.
source "$(dirname "$0")/lib.sh"

wrestool -l "$TRELLIC_WINDOWS_APP" >"$work/resources.txt"
cat "$work/resources.txt"
# Group icons are type 14; the first one listed is the program's.
first=$(grep -m1 -- '--type=14' "$work/resources.txt") || fail "no icon resource"
[[ "$first" == *"--name=1 "* ]] || fail "the first icon is not number 1: $first"

wrestool -x --type=14 --name=1 -o "$work/program.ico" "$TRELLIC_WINDOWS_APP"
icotool -l "$work/program.ico" >"$work/sizes.txt"
cat "$work/sizes.txt"
sizes=$(sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\).*/\1x\2/p' "$work/sizes.txt" | tr '\n' ' ')
[ "$sizes" = "16x16 24x24 32x32 48x48 64x64 128x128 256x256 " ] || fail "the icon's sizes: $sizes"

# The pictures are the build's own, byte for byte.
built="$(dirname "$TRELLIC_WINDOWS_APP")/icons/trellic-launcher.ico"
mkdir -p "$work/program" "$work/built"
cp "$built" "$work/built/program.ico"
(cd "$work/program" && icotool -x ../program.ico)
(cd "$work/built" && icotool -x program.ico && rm program.ico)
diff -r "$work/program" "$work/built" || fail "the program's icon differs from $built"

#!/usr/bin/env bash
# The screenshot mode of the Windows program under Wine, headless: it writes the nine pictures
# (the seven screens, the download scene and the done screen with eight launchers) and ends by
# itself, and each picture is the Linux program's picture of the same scene within
# the tolerance, outside the places where the two systems rightly show different things.
source "$(dirname "$0")/lib.sh"

# The largest difference of a colour channel (0 to 255) that a pixel may show. Both programs
# draw with the same fonts, FreeType, HarfBuzz, Cairo and pixman versions.
tolerance=${PICTURE_TOLERANCE:-2}

# The places that differ by system, as X,Y,W,H in the 900 x 580 layout: the game folder's path,
# the build folder's path and the per-system note of the start screens, and the build folder on
# the done screen.
game_path=56,188,620,26
build_path=56,292,620,26
note=36,372,828,80
built_in=36,152,828,26
declare -A system_parts=(
  [0]="$game_path $build_path $note"
  [1]="$build_path $note"
  [4]="$built_in"
  [8]="$built_in"
)

run_windows_program -shots "$(win_path "$work/windows")" ||
  fail "the Windows program ended with status $?: $(cat "$work/windows.err")"
run_linux_program -shots "$work/linux" ||
  fail "the Linux program ended with status $?: $(cat "$work/linux.err")"

status=0
for n in 0 1 2 3 4 5 6 7 8; do
  picture="screen-$n.png"
  [ -f "$work/windows/$picture" ] || fail "the Windows program wrote no $picture"
  # shellcheck disable=SC2086 # the rectangles are separate words
  compare_pictures "$work/windows/$picture" "$work/linux/$picture" "$tolerance" \
    ${system_parts[$n]:-} || status=1
done
[ ! -e "$work/windows/screen-9.png" ] || fail "the Windows program wrote a tenth picture"
[ "$status" -eq 0 ] || fail "pictures differ from the Linux program's by more than $tolerance"

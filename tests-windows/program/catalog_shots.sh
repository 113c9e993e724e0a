#!/usr/bin/env bash
# The catalog mode's screenshot under Wine, headless: one picture of the list of games, the
# Linux program's picture within the tolerance.
source "$(dirname "$0")/lib.sh"

tolerance=${PICTURE_TOLERANCE:-2}

run_windows_program -all -shots "$(win_path "$work/windows")" ||
  fail "the Windows program ended with status $?: $(cat "$work/windows.err")"
run_linux_program -all -shots "$work/linux" ||
  fail "the Linux program ended with status $?: $(cat "$work/linux.err")"

[ -f "$work/windows/screen-0.png" ] || fail "the Windows program wrote no picture"
[ ! -e "$work/windows/screen-1.png" ] || fail "the Windows program wrote a second picture"
compare_pictures "$work/windows/screen-0.png" "$work/linux/screen-0.png" "$tolerance" ||
  fail "the picture differs from the Linux program's by more than $tolerance"

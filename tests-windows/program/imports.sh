#!/usr/bin/env bash
# The Windows program stands alone: a windowed program that imports only DLLs that every
# Windows 10 has, so it needs no DLL beside it. It exports nothing (a program whose static
# libraries mark functions for export would offer them to every process that loads it), and its
# header carries no link time, which would make each build's bytes differ.
source "$(dirname "$0")/lib.sh"

objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
TZ=UTC "$objdump" -p "$TRELLIC_WINDOWS_APP" >"$work/headers.txt"

grep -q '^Subsystem.*(Windows GUI)' "$work/headers.txt" || fail "not a windowed (GUI) program"

exported=$(awk '/^\[Ordinal\/Name Pointer\] Table/ { names = 1; next }
  names && /^[ \t]*\[ *[0-9]+\] / { n++; if (n <= 5) first = first " " $NF }
  names && /^$/ { names = 0 }
  END { if (n) print n " names, the first:" first }' "$work/headers.txt")
[ -z "$exported" ] || fail "the program exports $exported"
if grep -q 'Export Tables' "$work/headers.txt"; then fail "the program has an export table"; fi
export_dir=$(sed -n 's/^Entry 0 \([0-9a-f]*\) \([0-9a-f]*\) Export Directory.*/\1 \2/p' "$work/headers.txt")
[ "$export_dir" = "0000000000000000 00000000" ] || fail "the export directory entry is \"$export_dir\", not empty"
stamp=$(sed -n 's/^Time\/Date[[:space:]]*//p' "$work/headers.txt" | head -n 1)
[[ "$stamp" == *" 1970" ]] || fail "the header carries a link time: $stamp"

# The system's own DLLs, present on every Windows 10, and the C runtime's API sets.
system_dlls=(advapi32 bcrypt comctl32 comdlg32 crypt32 dinput8 gdi32 imm32 kernel32 msvcrt ntdll
  ole32 oleaut32 secur32 setupapi shell32 shlwapi sspicli user32 userenv uxtheme version winmm
  ws2_32)
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' "$work/headers.txt" | tr 'A-Z' 'a-z' | sort -u)
[ -n "$imports" ] || fail "no imports found"
echo "imports:" $imports
for dll in $imports; do
  case "$dll" in
    api-ms-win-crt-*.dll | api-ms-win-core-*.dll) continue ;;
  esac
  [[ " ${system_dlls[*]} " == *" ${dll%.dll} "* ]] || fail "$dll is not part of every Windows 10"
done

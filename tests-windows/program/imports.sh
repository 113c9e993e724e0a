#!/usr/bin/env bash
# The Windows program stands alone: a windowed program that imports only DLLs that every
# Windows 10 has, so it needs no DLL beside it.
source "$(dirname "$0")/lib.sh"

objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
"$objdump" -p "$TRELLIC_WINDOWS_APP" >"$work/headers.txt"

grep -q '^Subsystem.*(Windows GUI)' "$work/headers.txt" || fail "not a windowed (GUI) program"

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

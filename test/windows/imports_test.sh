#!/usr/bin/env bash
# factorial.exe must run on a Windows machine with nothing installed: it may
# import only DLLs that ship with Windows. Usage: imports_test.sh OBJDUMP EXE
set -euo pipefail

dlls=$("$1" -p "$2" | sed -n 's/^[[:space:]]*DLL Name: //p')
echo "imports:" "$(tr '\n' ' ' <<<"$dlls")"
[ -n "$dlls" ] || { echo "FAIL: no import table found"; exit 1; }
grep -qix 'kernel32.dll' <<<"$dlls" || { echo "FAIL: KERNEL32.dll is not imported"; exit 1; }
foreign=$(grep -viE '^(kernel32|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+|advapi32|user32)\.dll$' <<<"$dlls" || true)
[ -z "$foreign" ] || { echo "FAIL: imports DLLs that Windows does not ship:" "$(tr '\n' ' ' <<<"$foreign")"; exit 1; }
echo "windows_imports: passed"

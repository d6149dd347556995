#!/usr/bin/env bash
# factorial.exe must run on a Windows machine with nothing installed: it may
# import KERNEL32.dll and the Universal CRT's api-ms-win-crt-*.dll, which
# ship with Windows 10 and later, and nothing else (msvcrt.dll would garble
# the accents). Usage: imports_test.sh OBJDUMP EXE
set -euo pipefail

dlls=$("$1" -p "$2" | sed -n 's/^[[:space:]]*DLL Name: //p')
echo "imports:" "$(tr '\n' ' ' <<<"$dlls")"
[ -n "$dlls" ] || { echo "FAIL: no import table found"; exit 1; }
grep -qix 'kernel32.dll' <<<"$dlls" || { echo "FAIL: KERNEL32.dll is not imported"; exit 1; }
grep -qiE '^api-ms-win-crt-[a-z]+-l1-1-0\.dll$' <<<"$dlls" || { echo "FAIL: the Universal CRT is not imported"; exit 1; }
foreign=$(grep -viE '^(kernel32\.dll|api-ms-win-crt-[a-z]+-l1-1-0\.dll)$' <<<"$dlls" || true)
[ -z "$foreign" ] || { echo "FAIL: imports DLLs beyond KERNEL32 and the UCRT:" "$(tr '\n' ' ' <<<"$foreign")"; exit 1; }
echo "windows_imports: passed"

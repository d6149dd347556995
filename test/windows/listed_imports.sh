#!/usr/bin/env bash
# A stand-in for objdump -p: the import table it prints names the DLLs in
# IMPORTS (separated by spaces), so that imports_test.sh can be shown a
# table it must refuse.
for dll in $IMPORTS; do
    printf '\tDLL Name: %s\n' "$dll"
done

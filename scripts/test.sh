#!/usr/bin/env bash
# Builds everything and runs the whole test suite: the Linux build, then the
# Windows cross-build under wine when this machine is set up for it
# (scripts/setup-windows.sh does that).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --workflow --preset release

cache=${FACTORIAL_CACHE:-$HOME/.cache/factorial}
missing=()
for tool in x86_64-w64-mingw32-g++ wine wineserver; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
[ -f "$cache/ucrt.specs" ] && [ -f "$cache/gmp-x86_64-w64-mingw32-ucrt/lib/libgmp.a" ] ||
    missing+=("GMP for Windows in $cache")
if [ ${#missing[@]} -gt 0 ]; then
    echo "NOTE: the Windows tests did not run (missing: ${missing[*]}); scripts/setup-windows.sh installs them."
    exit 0
fi
cmake --workflow --preset windows

#!/usr/bin/env bash
# Installs what the tests need and is missing, then runs the whole suite: the
# Linux build's tests, then the Windows cross-build's tests under wine.
# Usage: test.sh [--ci]   (--ci: the ci presets, where any warning is an error)
set -euo pipefail
cd "$(dirname "$0")/.."

linux=release windows=windows
if [ "${1:-}" = --ci ]; then
    linux=ci windows=windows-ci
fi

scripts/install-missing.sh cmake ninja-build g++ libgmp-dev libgtest-dev tmux
# mingw-w64, wine and GMP built for Windows; reused once they are there.
scripts/setup-windows.sh >/dev/null

cmake --workflow --preset "$linux"
cmake --workflow --preset "$windows"

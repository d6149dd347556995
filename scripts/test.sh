#!/usr/bin/env bash
# Installs what the tests need and is missing, then runs the whole suite: the
# Linux build's tests, then the Windows cross-build's tests under wine. One
# line per step on standard error (each step's own output goes to
# build/logs/), and the tests as ctest reports them.
# Usage: test.sh [--ci]   (--ci: the ci presets, where any warning is an error)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/steps.sh
source scripts/steps.sh

linux=release windows=windows
if [ "${1:-}" = --ci ]; then
    linux=ci windows=windows-ci
fi

install_missing test-packages "${test_packages[@]}"
# FLINT for the Linux build's large products; reused once it is built.
scripts/setup-flint.sh
# mingw-w64, wine and GMP built for Windows; reused once they are there.
scripts/setup-windows.sh

step "configure-$linux" "configuring the Linux build (build/$linux)" cmake --preset "$linux"
step "build-$linux" "building the Linux program and its tests" cmake --build --preset "$linux"
say "info: running the Linux tests"
ctest --preset "$linux"

step "configure-$windows" "configuring the Windows cross-build (build/$windows)" cmake --preset "$windows"
step "build-$windows" "building factorial.exe" cmake --build --preset "$windows"
say "info: running the Windows tests under wine"
ctest --preset "$windows"
took "all tests passed"

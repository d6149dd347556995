#!/usr/bin/env bash
# Builds the program alone (no tests) and starts it: installs what building
# needs and is missing, builds FLINT once (scripts/setup-flint.sh),
# configures and builds the app preset, then runs
# build/app/factorial with any arguments given here. One line per step on
# standard error; each step's own output goes to build/logs/.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/steps.sh
source scripts/steps.sh

install_missing build-packages "${build_packages[@]}"
# FLINT for the large products; reused once it is built.
scripts/setup-flint.sh
step configure-app "configuring the program (build/app)" cmake --preset app
step build-app "building build/app/factorial" cmake --build --preset app
took "built"
exec build/app/factorial "$@"

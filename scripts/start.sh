#!/usr/bin/env bash
# Builds the program alone (no tests) and starts it: installs what building
# needs and is missing, configures and builds the app preset, then runs
# build/app/factorial with any arguments given here.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-missing.sh cmake ninja-build g++ libgmp-dev
cmake --workflow --preset app >/dev/null
exec build/app/factorial "$@"

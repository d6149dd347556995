#!/usr/bin/env bash
# Installs with apt-get whichever of the named Debian packages are missing,
# with one line that names them (apt's own output: build/logs/packages.log);
# installs nothing, and needs no root, when all are there.
# Usage: install-missing.sh PACKAGE...
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/steps.sh
source scripts/steps.sh

install_missing packages "$@"

#!/usr/bin/env bash
# Installs with apt-get whichever of the named Debian packages are missing;
# installs nothing, and needs no root, when all are there.
# Usage: install-missing.sh PACKAGE...
set -euo pipefail

missing=()
for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "install-missing: these packages are missing; install them as root: ${missing[*]}" >&2
    exit 1
fi
echo "install-missing: installing ${missing[*]}" >&2
apt-get update -q >&2
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >&2

#!/usr/bin/env bash
# factorial.exe under wine, on all CPUs, gives the same digits of 1000000! as
# the Linux program pinned to one CPU, which is GMP alone.
# Usage: million_test.sh WINE factorial.exe LINUX_FACTORIAL
set -euo pipefail

wine=$1 exe=$2 linux=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$wine" "$exe" <<<$'1000000\nn' | tr -d '\r' >"$work/windows"
taskset -c 0 "$linux" <<<$'1000000\nn' >"$work/linux"
[ "$(wc -c <"$work/linux")" -gt 5565709 ] || { echo "FAIL: the Linux program wrote too little"; exit 1; }
cmp "$work/windows" "$work/linux" || { echo "FAIL: the Windows program's 1000000! differs"; exit 1; }
echo "windows_million: passed"

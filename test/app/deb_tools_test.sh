#!/usr/bin/env bash
# The check CPack runs before it makes the .deb stops, and names what to
# install, when any one of its tools is missing; with all of them there, it
# passes. Each tool is made absent for real: in a mount namespace of its
# own, a copy of its folder without it is bound over the original.
# Usage: deb_tools_test.sh path/to/check_deb_tools.cmake   (as root: exit 77, skipped, otherwise)
set -euo pipefail

check=$1
# shellcheck source=test/support/test_helpers.sh
source "$(dirname "$0")/../support/test_helpers.sh"
# unshare makes the namespace's mounts private first, so that nothing bound
# there shows outside; where it cannot (in a chroot, whose root is no mount
# point), there is no namespace to test in.
if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
    skip "deb tools: a mount namespace of its own needs root and unshare (not in a chroot)"
fi

for tool in dpkg-shlibdeps file; do
    if ! command -v "$tool" >/dev/null; then
        skip "deb tools: $tool is not installed (scripts/test.sh installs it)"
    fi
done
cmake -P "$check" || fail "the check fails with every tool installed"
for tool in dpkg-shlibdeps file; do
    path=$(command -v "$tool")
    folder=$(dirname "$(realpath "$path")")
    copy=$(mktemp -d)
    # Hard links where the copy is on the same file system: no data copied.
    cp -al "$folder/." "$copy/" 2>/dev/null || cp -a "$folder/." "$copy/"
    rm "$copy/$(basename "$(realpath "$path")")" "$copy/$tool" 2>/dev/null || true
    status=0
    # shellcheck disable=SC2016 # the inner shell expands its own arguments
    output=$(unshare -m sh -c 'mount --bind "$1" "$2" && exec cmake -P "$3"' sh "$copy" "$folder" "$check" 2>&1) ||
        status=$?
    rm -rf "$copy"
    [ "$status" -ne 0 ] || fail "without $tool the check passed: $output"
    grep -q "needs '$tool'" <<<"$output" || fail "without $tool the check did not name it: $output"
    echo "deb tools: without $tool: stops and names it"
done
echo "deb_tools: passed"

#!/usr/bin/env bash
# The program inside a cgroup with a memory limit, as in a container: each
# large turn is either exact, or refused with the out-of-memory line after
# the results before it, never killed by the kernel. Skipped (77) where no
# cgroup of our own can be made. Usage: memory_limit_test.sh path/to/factorial
set -euo pipefail

binary=$1
# shellcheck source=test/test_helpers.sh
source "$(dirname "$0")/test_helpers.sh"

# A group of our own below ours, in the v2 hierarchy where it has the
# memory controller, else in v1's memory hierarchy.
if grep -qw memory /sys/fs/cgroup/cgroup.controllers 2>/dev/null; then
    parent=/sys/fs/cgroup$(sed -n 's/^0:://p' /proc/self/cgroup)
    limit_file=memory.max
else
    parent=/sys/fs/cgroup/memory$(sed -n 's/^[0-9]*:memory://p' /proc/self/cgroup)
    limit_file=memory.limit_in_bytes
fi
group="$parent/factorial-test-$$"
mkdir "$group" 2>/dev/null || skip "memory_limit: no cgroup can be made under $parent"
work=$(mktemp -d)
trap 'rmdir "$group" 2>/dev/null; rm -rf "$work"' EXIT
# v2 takes a group's own processes only where its children have no controllers.
[ "$limit_file" = memory.max ] && { echo +memory >"$parent/cgroup.subtree_control"; } 2>/dev/null
[ -w "$group/$limit_file" ] || skip "memory_limit: $group has no $limit_file"

input() { printf '5\ns\n%s\ns\n7\nn\n' "$1"; }

# The whole dialogue's checksum, from a run with no limit on one CPU (GMP alone).
reference() { input "$1" | taskset -c 0 "$binary" | md5sum | cut -d' ' -f1; }

# Runs the dialogue for n with the group's limit at MB megabytes, and
# checks that it ends one of the two sound ways.
check() {
    local n=$1 mb=$2 expected=$3 got status
    echo $((mb * 1000000)) >"$group/$limit_file"
    # Only the program in the group: the output is counted outside it. The
    # inner shell expands its own $$ and arguments.
    # shellcheck disable=SC2016
    got=$({
        input "$n" | timeout 600 sh -c 'echo $$ >"$1/cgroup.procs" && exec "$2"' sh "$group" "$binary" \
            2>"$work/errors"
        echo $? >"$work/status"
    } | tee "$work/output" | md5sum | cut -d' ' -f1)
    status=$(cat "$work/status")
    case $status in
    0)
        [ "$got" = "$expected" ] || fail "$n! under $mb MB: status 0, but not the exact dialogue"
        echo "memory_limit: $n! under $mb MB: exact"
        ;;
    1)
        [ "$(cat "$work/errors")" = "factorial: memoria insuficiente para calcular el factorial" ] ||
            fail "$n! under $mb MB: status 1 with '$(cat "$work/errors")'"
        grep -q '5! = 120' "$work/output" || fail "$n! under $mb MB: the result before it is lost"
        echo "memory_limit: $n! under $mb MB: refused with the line"
        ;;
    *) fail "$n! under $mb MB: ended with status $status (137 is the kernel's kill)" ;;
    esac
}

million=$(reference 1000000)
check 1000000 30 "$million"
ten_million=$(reference 10000000)
for mb in 100 200 300; do
    check 10000000 "$mb" "$ten_million"
done
echo "memory_limit: passed"

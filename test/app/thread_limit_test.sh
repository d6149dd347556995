#!/usr/bin/env bash
# The program inside a cgroup that limits its live threads (pids.max), as a
# container or ulimit -u does: wherever one thread could compute a turn,
# the turn is exact on as many threads as the limit lets run, never
# refused. Skipped (77) where no cgroup of our own can be made.
# Usage: thread_limit_test.sh path/to/factorial
set -euo pipefail

binary=$1
# shellcheck source=test/support/test_helpers.sh
source "$(dirname "$0")/../support/test_helpers.sh"

# A group of our own below ours, in the v2 hierarchy where it has the pids
# controller, else in v1's pids hierarchy.
if grep -qw pids /sys/fs/cgroup/cgroup.controllers 2>/dev/null; then
    parent=/sys/fs/cgroup$(sed -n 's/^0:://p' /proc/self/cgroup)
    v2=yes
else
    parent=/sys/fs/cgroup/pids$(sed -n 's/^[0-9]*:pids://p' /proc/self/cgroup)
    v2=
fi
group="$parent/factorial-threads-$$"
mkdir "$group" 2>/dev/null || skip "thread_limit: no cgroup can be made under $parent"
errors=$(mktemp)
trap 'rmdir "$group" 2>/dev/null; rm -f "$errors"' EXIT
[ -z "$v2" ] || { echo +pids >"$parent/cgroup.subtree_control"; } 2>/dev/null || true
[ -w "$group/pids.max" ] || skip "thread_limit: $group has no pids.max"

input() { printf '5\ns\n1000000\ns\n7\nn\n'; }
# The whole dialogue's checksum, from a run with no limit on one CPU.
expected=$(input | taskset -c 0 "$binary" | md5sum | cut -d' ' -f1)
cpus=$(nproc)
[ "$cpus" -le 6 ] || cpus=6

for most in 1 2 3 4 5 6 7 8 12; do
    echo "$most" >"$group/pids.max"
    # The inner shell expands its own $$ and arguments, and is the program once it execs.
    # shellcheck disable=SC2016
    got=$(input | timeout 300 sh -c 'echo $$ >"$1/cgroup.procs" && exec taskset -c "$2" "$3"' sh \
        "$group" "0-$((cpus - 1))" "$binary" 2>"$errors" | md5sum | cut -d' ' -f1) ||
        fail "pids.max $most on $cpus CPUs: ended with status $? ('$(cat "$errors")')"
    [ "$got" = "$expected" ] || fail "pids.max $most on $cpus CPUs: not the exact dialogue ('$(cat "$errors")')"
    echo "thread_limit: pids.max $most on $cpus CPUs: exact"
done
echo "thread_limit: passed"

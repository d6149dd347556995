#!/usr/bin/env bash
# The program inside a cgroup with a memory limit, as in a container: each
# large turn is either exact, or refused with the out-of-memory line after
# the results before it, never killed by the kernel. Limits just above and
# just below each count of threads' estimated need (peak_estimates prints
# them) give the exact dialogue on that many threads or fewer. Skipped (77)
# where no cgroup of our own can be made.
# Usage: memory_limit_test.sh path/to/factorial path/to/peak_estimates
set -euo pipefail

binary=$1
estimates=$2
# shellcheck source=test/support/test_helpers.sh
source "$(dirname "$0")/../support/test_helpers.sh"
# shellcheck source=test/support/messages.sh
source "$(dirname "$0")/../support/messages.sh"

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

# Runs the dialogue for n on CPUS CPUs with the group's limit at BYTES,
# and checks that it ends one of the two sound ways; with "exact", the first.
check() {
    local n=$1 cpus=$2 bytes=$3 expected=$4 must=${5:-} got status name
    name="$n! on $cpus CPUs under $((bytes / 1000000)) MB"
    echo "$bytes" >"$group/$limit_file"
    # Only the program in the group: the output is counted outside it. The
    # inner shell expands its own $$ and arguments.
    # shellcheck disable=SC2016
    got=$({
        input "$n" | timeout 600 sh -c 'echo $$ >"$1/cgroup.procs" && exec taskset -c "$2" "$3"' sh "$group" \
            "0-$((cpus - 1))" "$binary" 2>"$work/errors"
        echo $? >"$work/status"
    } | tee "$work/output" | md5sum | cut -d' ' -f1)
    status=$(cat "$work/status")
    case $status in
    0)
        [ "$got" = "$expected" ] || fail "$name: status 0, but not the exact dialogue"
        echo "memory_limit: $name: exact"
        ;;
    1)
        [ -z "$must" ] || fail "$name: refused ('$(cat "$work/errors")'), though that many threads fit"
        [ "$(cat "$work/errors")" = "$message_out_of_memory" ] ||
            fail "$name: status 1 with '$(cat "$work/errors")'"
        grep -q '5! = 120' "$work/output" || fail "$name: the result before it is lost"
        echo "memory_limit: $name: refused with the line"
        ;;
    *) fail "$name: ended with status $status (137 is the kernel's kill)" ;;
    esac
}

# This process's CPUs, as many as taskset can give the program.
cpus=$(nproc)

# Just above each count's estimate (with room for what the group holds
# already), that count of threads fits: exact. Just below, fewer fit:
# exact still, but below one thread's, where GMP alone or the line is right.
around_estimates() {
    local n=$1 expected=$2 threads bytes
    shift 2
    for threads in "$@"; do
        [ "$threads" -le "$cpus" ] || continue
        bytes=$("$estimates" "$n" | awk -v t="$threads" '$1 == t { print $2 }')
        check "$n" "$threads" $((bytes + bytes / 50 + 8000000)) "$expected" exact
        if [ "$threads" -eq 1 ]; then
            check "$n" 1 $((bytes - bytes / 50)) "$expected"
        else
            check "$n" "$threads" $((bytes - bytes / 50)) "$expected" exact
        fi
    done
}

million=$(reference 1000000)
check 1000000 "$cpus" 30000000 "$million"
five_million=$(reference 5000000)
around_estimates 5000000 "$five_million" 1 2 3 4 5 6 7 8
ten_million=$(reference 10000000)
around_estimates 10000000 "$ten_million" 1 2 4 8
for mb in 100 200 300; do
    check 10000000 "$cpus" $((mb * 1000000)) "$ten_million"
done
echo "memory_limit: passed"

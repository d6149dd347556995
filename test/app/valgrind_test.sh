#!/usr/bin/env bash
# The program under valgrind's memcheck, whose stack is not the one the
# process's [stack] mapping names: it starts, its pool's threads bound
# their nesting by their own stacks, it answers as it does alone (a turn
# small enough for GMP alone, one through the pool and the transform), and
# memcheck finds no error.
# Usage: valgrind_test.sh path/to/factorial
set -euo pipefail

binary=$1
# shellcheck source=test/support/test_helpers.sh
source "$(dirname "$0")/../support/test_helpers.sh"
command -v valgrind >/dev/null || skip "valgrind is not installed"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

input=$'5\ns\n60000\nn\n'
"$binary" <<<"$input" >"$work/alone" || fail "alone: exit status $?"
status=0
valgrind -q --error-exitcode=99 "$binary" <<<"$input" >"$work/valgrind" 2>"$work/errors" || status=$?
[ "$status" = 0 ] || fail "under valgrind: exit status $status: $(head -c 2000 "$work/errors")"
cmp -s "$work/alone" "$work/valgrind" || fail "under valgrind the output differs: $(head -c 300 "$work/valgrind")"
echo "valgrind: the same $(wc -c <"$work/alone") bytes, no error"

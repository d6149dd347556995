#!/usr/bin/env bash
# The program in a real terminal (tmux on a private socket): what the user
# sees, line by line. Usage: terminal_test.sh path/to/factorial
set -euo pipefail

binary=$1
work=$(mktemp -d)
socket="$work/tmux.sock"
export LC_ALL=C.UTF-8 # tmux shows "Ú" and "¿" only under a UTF-8 locale

tm() { tmux -S "$socket" -f /dev/null "$@"; }
cleanup() {
    tm kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "--- screen and history ---" >&2
    tm capture-pane -p -S - -t t >&2 || true
    exit 1
}

screen() { tm capture-pane -p -N -t t; }

# Waits up to ten seconds for the screen to show a line matching $1.
wait_for() {
    for _ in $(seq 100); do
        screen | grep -q -- "$1" && return 0
        sleep 0.1
    done
    fail "the screen never showed: $1"
}

# Old text on the screen first, so that clearing it can be seen.
tm new-session -d -s t -x 80 -y 24 "printf 'BASURA\nBASURA\n'; exec '$binary'"
tm set-option -t t remain-on-exit on

wait_for 'Introduce un número: $'
[ "$(screen | sed -n 1p)" = "FACTORIAL DE UN NÚMERO" ] || fail "the title is not on the first line"
[ "$(screen | sed -n 3p)" = "Introduce un número: " ] || fail "the prompt is not on the third line"
tm capture-pane -p -S - -t t | grep -q BASURA && fail "the screen was not cleared"

tm send-keys -t t 5 Enter
wait_for '¿Desea continuar(S/N)? $'
[ "$(screen | sed -n 5p)" = "5! = 120" ] || fail "the result is not on the fifth line"

tm send-keys -t t n Enter
wait_for '^Programa terminado\.$'
# tmux learns of the exit status a moment after the pane has closed.
status=
for _ in $(seq 50); do
    status=$(tm display-message -p -t t '#{pane_dead_status}')
    [ -n "$status" ] && break
    sleep 0.1
done
[ "$status" = 0 ] || fail "the program did not end with status 0 (status: '$status')"

expected=$(printf '%s\n' "FACTORIAL DE UN NÚMERO" "" "Introduce un número: 5" "" "5! = 120" "" \
    "¿Desea continuar(S/N)? n" "" "Programa terminado.")
# Read with the history: when the pane closes, tmux may scroll its notice in.
actual=$(tm capture-pane -p -N -S - -t t | sed -n 1,9p)
[ "$actual" = "$expected" ] || fail "the screen differs from the expected session: $(diff <(echo "$expected") <(echo "$actual") | cat -A)"
echo "terminal: passed"

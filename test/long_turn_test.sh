#!/usr/bin/env bash
# A long turn in a real terminal (tmux on a private socket): its status
# line shows while it computes and is gone after, Ctrl-C stops it and the
# dialogue goes on, and a whole turn leaves the screen as without status.
# Usage: long_turn_test.sh path/to/factorial
set -euo pipefail

binary=$1
# shellcheck source=test/tmux_helpers.sh
source "$(dirname "$0")/tmux_helpers.sh"
mkdir -p "$work/home"
export HOME="$work/home"

n=10000000
status_line="^Calculando $n!… [0-9]\+ %"
plain() { tm capture-pane -p -t t; } # trailing blanks trimmed, as the eye sees them

start_session "'$binary'"
wait_for "${message_prompt}\$"

# Ctrl-C about a second in: the interrupted line, where the result would be,
# on a line of its own, the status line blank again; then the question.
tm send-keys -t t "$n" Enter
interrupt_turn "$n" 60 long_turn

# The histories and the dialogue go on as after any turn.
tm send-keys -t t s Enter
wait_for "${message_prompt}\$"
tm send-keys -t t 5 Enter
wait_for '^5! = 120$'
wait_for "${message_question}\$"

# A whole turn: the status seen during it, and after it a screen of its
# digits, folded at the terminal's 80 columns, and the question, as the
# same dialogue in a pipe writes them.
tm send-keys -t t s Enter
wait_for "${message_prompt}\$"
tm send-keys -t t "$n" Enter
wait_for "$status_line" 60
printf '%s\nn\n' "$n" | "$binary" | sed -n 4p >"$work/result"
wait_for "${message_question}\$" 120
expected=$( (fold -w 80 "$work/result" && echo && echo "${message_question% }") | tail -n 24)
actual=$(plain)
[ "$actual" = "$expected" ] ||
    fail "after the whole turn the screen differs: $(diff <(echo "$expected") <(echo "$actual") | head -5 | cat -A)"
plain | grep -q "Calculando" && fail "the status line is still on the screen"

answer_no_and_end
check_nothing_left
echo "long_turn: passed"

#!/usr/bin/env bash
# The program in a real terminal (tmux on a private socket): what the user
# sees, line by line. Usage: terminal_test.sh path/to/factorial
set -euo pipefail

binary=$1
# shellcheck source=test/support/tmux_helpers.sh
source "$(dirname "$0")/../support/tmux_helpers.sh"
# A home of our own: no ~/.editrc of this machine's changes the keys.
mkdir -p "$work/home"
export HOME="$work/home"

# Old text on the screen first, so that clearing it can be seen.
start_session "printf 'BASURA\nBASURA\n'; '$binary'"

wait_for "${message_prompt}\$"
[ "$(screen | sed -n 1p)" = "$message_title" ] || fail "the title is not on the first line"
[ "$(screen | sed -n 3p)" = "$message_prompt" ] || fail "the prompt is not on the third line"
tm capture-pane -p -S - -t t | grep -q BASURA && fail "the screen was not cleared"

tm send-keys -t t 5 Enter
wait_for "${message_question}\$"
[ "$(screen | sed -n 5p)" = "5! = 120" ] || fail "the result is not on the fifth line"

answer_no_and_end

check_session
echo "terminal: passed"

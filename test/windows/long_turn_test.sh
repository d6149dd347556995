#!/usr/bin/env bash
# A long turn of factorial.exe in a real wine console (wine inside tmux):
# the status line shows, Ctrl-C reaches the console's handler and stops the
# turn, and the dialogue goes on. Usage: long_turn_test.sh factorial.exe
set -euo pipefail

program=$1
# shellcheck source=test/tmux_helpers.sh
source "$(dirname "$0")/../tmux_helpers.sh"

n=10000000
# Straight under wine, not through cmd: wine's cmd ends at Ctrl-C itself.
start_session "wine '$program'"
# wine's console leaves a trailing blank unpainted: the prompts end at their last mark.
wait_for "${message_prompt% }\$" 60
tm send-keys -t t "$n" Enter
interrupt_turn "$n" 120 windows_long_turn
tm send-keys -t t s Enter
wait_for "${message_prompt% }\$"
tm send-keys -t t 5 Enter
wait_for '^5! = 120$'
answer_no_and_end
echo "windows_long_turn: passed"

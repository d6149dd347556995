#!/usr/bin/env bash
# A long turn of factorial.exe in a real wine console (wine inside tmux):
# the status line shows, Ctrl-C reaches the console's handler and stops the
# turn, and the dialogue goes on; a double Ctrl-C is one interrupt; Ctrl-C
# at the question past the grace ends the program with the status of a
# console program ended by Ctrl-C, on a new line.
# Usage: long_turn_test.sh factorial.exe
set -euo pipefail

program=$1
# shellcheck source=test/support/tmux_helpers.sh
source "$(dirname "$0")/../support/tmux_helpers.sh"

n=10000000
# Straight under wine, not through cmd: wine's cmd ends at Ctrl-C itself.
# On two CPUs: on many, a turn of 10000000! can end between two reads of
# the screen, its status never seen.
start_session "taskset -c 0,1 wine '$program'"
# wine's console leaves a trailing blank unpainted: the prompts end at their last mark.
wait_for "${message_prompt% }\$" 60
tm send-keys -t t "$n" Enter
interrupt_turn "$n" 120 windows_long_turn
tm send-keys -t t s Enter
wait_for "${message_prompt% }\$"
tm send-keys -t t 5 Enter
wait_for '^5! = 120$'
answer_no_and_end

# STATUS_CONTROL_C_EXIT (0xC000013A), as wine hands its low byte to the shell.
control_c_exit=58
start_session "taskset -c 0,1 wine '$program'; s=\$?; printf 'tras el programa'; (exit \$s)"
wait_for "${message_prompt% }\$" 60
tm send-keys -t t "$n" Enter
double_interrupt "$n" '[0-9]\+'
sleep 0.5
[ -s "$work/status" ] && fail "the second Ctrl-C of a double press ended the program"
sleep 1
tm send-keys -t t C-c
wait_for '^tras el programa$'
status=$(exit_status)
[ "$status" = "$control_c_exit" ] || fail "Ctrl-C at the question: status '$status', not $control_c_exit"
echo "windows_long_turn: passed"

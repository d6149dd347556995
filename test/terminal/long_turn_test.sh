#!/usr/bin/env bash
# A long turn in a real terminal (tmux on a private socket): its status
# line shows while it computes and is gone after, Ctrl-C stops it and the
# dialogue goes on, and a whole turn leaves the screen as without status,
# keys typed during it shown once, on the question's line. A double Ctrl-C
# is one interrupt, a late one gives the memory back, and a narrow or
# narrowed window leaves no status rows behind.
# Usage: long_turn_test.sh path/to/factorial
set -euo pipefail

binary=$1
# shellcheck source=test/support/tmux_helpers.sh
source "$(dirname "$0")/../support/tmux_helpers.sh"
mkdir -p "$work/home"
export HOME="$work/home"

n=10000000
status_line="^Calculando $n!… [0-9]\+ %"
plain() { tm capture-pane -p -t t; } # trailing blanks trimmed, as the eye sees them

# Each session runs on one CPU: on more, a turn of 10000000! can end
# within a second or two, soon after its status first shows.
start_session "taskset -c 0 '$binary'"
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
typed=abcdefghijklmnopqrstuvwxyz0123456789
tm send-keys -t t -l "$typed"
sleep 0.4
plain | grep -q "${typed:3:10}" && fail "the keys typed during the turn were echoed by the status line"
printf '%s\nn\n' "$n" | "$binary" | sed -n 4p >"$work/result"
wait_for "${message_question}$typed\$" 120
expected=$( (fold -w 80 "$work/result" && echo && echo "${message_question}$typed") | tail -n 24)
actual=$(plain)
[ "$actual" = "$expected" ] ||
    fail "after the whole turn the screen differs: $(diff <(echo "$expected") <(echo "$actual") | head -5 | cat -A)"
plain | grep -q "Calculando" && fail "the status line is still on the screen"
tm send-keys -t t C-u
answer_no_and_end

# pid of the program that start_session ran.
program_pid() { pgrep -P "$(tm display -p -t t '#{pane_pid}')" -f "$binary"; }

# Ctrl-C pressed twice, 30 ms apart, late in the turn: one interrupt. The
# question stays, and the memory of the computation given up on goes back
# once it has wound down. A Ctrl-C at the question past the grace ends
# the program as at any prompt (the shell around it outlives the signal).
# Where a turn still ends before its status is seen at 75 % or more, the
# next one is tried.
start_session "trap : INT; taskset -c 0 '$binary'"
late='\(7[5-9]\|[89][0-9]\)'
for attempt in 1 2 3 4; do
    wait_for "${message_prompt% } *\$"
    tm send-keys -t t "$n" Enter
    for _ in $(seq 1200); do
        plain | grep -q "^Calculando $n!… $late %\|^${message_question% }" && break
        sleep 0.05
    done
    plain | grep -q "^Calculando $n!… $late %" && break
    [ "$attempt" -lt 4 ] || fail "four turns of $n! ended before their status showed 75 % or more"
    tm send-keys -t t s Enter
done
double_interrupt "$n" "$late"
sleep 3
[ -s "$work/status" ] && fail "the second Ctrl-C of a double press ended the program"
resident_kib=$(sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$(program_pid)/status")
echo "long_turn: after a late Ctrl-C, $resident_kib kB resident"
if [ -n "${FACTORIAL_ADDRESS_SANITIZER:-}" ]; then
    echo "long_turn: memory after a late Ctrl-C not checked: AddressSanitizer keeps freed memory in quarantine"
else
    [ "$resident_kib" -lt 40000 ] || fail "after a late Ctrl-C the program keeps $resident_kib kB"
fi
tm send-keys -t t C-c
status=$(exit_status)
[ "$status" = 130 ] || fail "Ctrl-C at the question after the grace: status '$status', not 130"

# A window narrower than the whole status line: a shorter one, on one row,
# and nothing of it after the turn.
start_session "taskset -c 0 '$binary'" 24 40
wait_for "${message_prompt}\$"
tm send-keys -t t "$n" Enter
wait_for "^$n!… [0-9]\+ %" 60
for _ in $(seq 1200); do
    plain | grep -q "^${message_question% }" && break
    [ "$(plain | grep -c '%')" -le 1 ] || fail "at 24 columns the status took more than one row"
    sleep 0.1
done
plain | grep -q '…\|Calculando' && fail "at 24 columns the status left rows on the screen"
answer_no_and_end

# Narrowed during the turn, from 120 columns to 20: the status, rewrapped,
# is gone with the interrupt.
start_session "taskset -c 0 '$binary'" 120 40
wait_for "${message_prompt}\$"
tm send-keys -t t "$n" Enter
wait_for "$status_line" 60
tm resize-window -t t -x 20
sleep 0.3 # a status refresh or two: 10000000! on one CPU is over in a few seconds
plain | grep -q '%' || fail "the turn ended before the resize could be seen"
tm send-keys -t t C-c
wait_for "^${message_interrupted:0:15}" 60
sleep 0.3
tm capture-pane -p -S - -t t | grep -q '…\|Calculando\|%' &&
    fail "after a resize to 20 columns the status left rows on the screen"
tm resize-window -t t -x 120
answer_no_and_end

check_nothing_left
echo "long_turn: passed"

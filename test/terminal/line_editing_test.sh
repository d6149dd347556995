#!/usr/bin/env bash
# Line editing at a real terminal (tmux on a private socket): editing keys,
# one history per question, a pasted line of a million digits, a resize, an
# unknown TERM, Ctrl-D, Ctrl-Z and fg, and the terminal's settings (stty -g)
# as they were found, whichever way the program ends. Nothing it starts is
# left running.
# Usage: line_editing_test.sh path/to/factorial
set -euo pipefail

binary=$1
# shellcheck source=test/support/tmux_helpers.sh
source "$(dirname "$0")/../support/tmux_helpers.sh"
# A home of our own: no ~/.editrc of this machine's changes the keys.
mkdir -p "$work/home"
export HOME="$work/home"

prompt="${message_prompt}\$"
question="${message_question}\$"

# Runs the program in session "t", $1 columns wide (250 unless given), under a shell that records the terminal's
# settings before and after it, and its exit status. The shell outlives the
# signals that end the program (Ctrl-C reaches the whole process group, and
# libedit passes a signal on to the group once it has put the terminal
# back) by catching them, not ignoring them, so that the program still gets
# them at their defaults.
run() {
    rm -f "$work/before" "$work/after"
    start_session "stty -g >'$work/before'; trap : INT TERM HUP; '$binary'; s=\$?; stty -g >'$work/after'; (exit \$s)" \
        "${1:-250}" 50
    wait_for "$prompt"
}

program_pid() {
    local shell
    shell=$(tm display -p -t t '#{pane_pid}')
    pgrep -P "$shell" -f "$binary"
}

# $1 names the way the program ended, $2 the exit status it must have given.
check_ended() {
    status=$(exit_status)
    [ "$status" = "$2" ] || fail "$1: exit status '$status', not $2"
    for _ in $(seq 50); do
        [ -s "$work/after" ] && break
        sleep 0.1
    done
    [ "$(cat "$work/before")" = "$(cat "$work/after")" ] ||
        fail "$1: the terminal was left otherwise than found: $(cat "$work/before") became $(cat "$work/after")"
    echo "line editing: $1: status $2, terminal as found"
}

count() { screen | grep -c -- "$1" || true; }

# History: Up Up at the number prompt recalls the number before last (a
# shared history, or none, would give 9 or a junk line); at the question,
# Up recalls the last answer, never a number. Editing in the middle of the
# line, and Backspace.
run
[ "$(tm display -p -t t '#{cursor_x}')" = 21 ] || fail "the cursor is not after the prompt's last character"
tm send-keys -t t 7 Enter
wait_for "$question"
tm send-keys -t t s Enter 9 Enter
wait_for '^9! = 362880$'
tm send-keys -t t s Enter Up Up Enter
wait_for '^7! = 5040$'
[ "$(count '^7! = 5040$')" = 2 ] || fail "Up Up did not bring back 7"
tm send-keys -t t Up Enter 15 Left 2 Enter
wait_for '^125! = 188267717688892609974376770249160085759540364871492425887598231508353156331613598866882932889495923133646405445930057740630161919341380597818883457558547055524326375565007131770880000000000000000000000000000000$'
[ "$(count "^${message_question}s\$")" = 3 ] || fail "Up at the question did not bring back the answer s"
[ "$(count "^${message_question}[0-9]")" = 0 ] || fail "Up at the question brought back a number"
tm send-keys -t t s Enter 45 BSpace 6 Enter
wait_for '^46! = 5502622159812088949850305428800254892961651752960000000000$'
tm send-keys -t t n Enter
wait_for "^${message_farewell}\$"
check_ended "answer n" 0

# One history for the numbers and one for the answers, whatever came
# before: a blank line at the number prompt (after which the read has no
# prompt of its own) changes nothing.
run
tm send-keys -t t 5 Enter s Enter Enter 7 Enter
wait_for '^7! = 5040$'
tm send-keys -t t s Enter Up Enter
wait_for "$question"
[ "$(count '^7! = 5040$')" = 2 ] || fail "Up after a blank line did not bring back 7"
tm send-keys -t t Up Enter Up Up Enter
wait_for '^5! = 120$'
[ "$(count "^${message_question}s\$")" = 3 ] || fail "Up at the question did not bring back the answer s"
tm send-keys -t t n Enter
wait_for "^${message_farewell}\$"
check_ended "history per question" 0

# Down with nothing newer leaves the line as typed: libedit's own Down
# brought back the line typed before an Up of an earlier line (7), even at
# the other question. Ctrl-R recalls the newest line that begins as the one
# typed, with no prompt of its own, and Down goes back.
run
tm send-keys -t t 7 Up Enter
wait_for '^7! = 5040$'
tm send-keys -t t s Enter 12 Down Enter
wait_for '^12! = 479001600$'
tm send-keys -t t n Down Ctrl-n Enter
wait_for "^${message_farewell}\$"
check_ended "Down on the newest line" 0
run
tm send-keys -t t 125 Enter s Enter 17 Enter s Enter 130 Enter s Enter 1 C-r C-r C-r Enter
wait_for "$question"
[ "$(count '^125! = ')" = 2 ] || fail "1 and Ctrl-R three times did not bring back 125, past 130 and 17"
tm send-keys -t t s Enter 1 C-r Down Enter
wait_for '^1! = 1$'
[ "$(count '^130! = ')" = 1 ] || fail "Ctrl-R then Down did not come back to the 1 typed"
[ "$(count 'bck')" = 0 ] || fail "Ctrl-R showed libedit's English prompt"
tm send-keys -t t n Enter
wait_for "^${message_farewell}\$"
check_ended "Ctrl-R" 0

# Ctrl-R follows the line as it stands after an edit: with 12 and 15, 1
# Ctrl-R (15) Backspace 7 Ctrl-R finds nothing that begins with 17, and the
# line stays 17; with 12, 15, 17, 50 and 70, 1 Ctrl-R Ctrl-R (15) Ctrl-U 5
# Ctrl-R finds 50.
run
tm send-keys -t t 12 Enter s Enter 15 Enter s Enter 1 C-r BSpace 7 C-r Enter
wait_for '^17! = 355687428096000$'
[ "$(count '^12! = ')" = 1 ] || fail "after an edit, Ctrl-R searched for the line before it (12, not 17)"
tm send-keys -t t s Enter 50 Enter s Enter 70 Enter s Enter 1 C-r C-r C-u 5 C-r Enter
wait_for "$question"
[ "$(count '^50! = ')" = 2 ] || fail "after Ctrl-U and 5, Ctrl-R did not find 50"
tm send-keys -t t n Enter
wait_for "^${message_farewell}\$"
check_ended "Ctrl-R after an edit" 0

# Bad input: a pasted line of a million digits (in bounded memory, into no
# history), a byte that is no UTF-8 (libedit drops it, as it drops any) and
# a control character typed literally with Ctrl-V (it stays, and ends the
# number).
run
tm send-keys -t t 12 Enter s Enter
wait_for "$prompt"
head -c 1000000 /dev/zero | tr '\0' 7 >"$work/long"
tm load-buffer "$work/long"
tm paste-buffer -t t
tm send-keys -t t Enter
wait_for "^${message_above_range}\$" 90
if [ -z "${FACTORIAL_ADDRESS_SANITIZER:-}" ]; then
    pid=$(program_pid) || fail "the program is not running"
    peak_kb=$(sed -n "s/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p" "/proc/$pid/status")
    [ "$peak_kb" -le 10000 ] || fail "the pasted line took the peak memory to $peak_kb kB"
    echo "line editing: a pasted million digits: peak $peak_kb kB"
fi
tm send-keys -t t s Enter Up
tm send-keys -t t -l 3
wait_for "^${message_prompt}123\$"
tm send-keys -t t Enter
wait_for '^123! = 121463043670'
tm send-keys -t t s Enter
tm send-keys -t t -H ff
tm send-keys -t t 5 C-v C-b 6 Enter
wait_for '^5! = 120$'
tm send-keys -t t n Enter
wait_for "^${message_farewell}\$"
check_ended "bad input" 0

# A resize while the typed line wraps over three rows and more, both ways:
# the line is drawn afresh, and the message after it lands on a line of its
# own, never on the digits.
for widths in "40 70" "70 30"; do
    read -r before after <<<"$widths"
    run "$before"
    digits=$(printf '9%.0s' $(seq 150))
    tm send-keys -t t -l "$digits"
    wait_for '9$'
    tm resize-window -t t -x "$after"
    # The resize reaches the program as a signal: the next key comes once
    # it has been taken, as a person's would (under the sanitizers, on a
    # busy host, a key sent at once could arrive first).
    sleep 0.3
    tm send-keys -t t -l 8
    tm send-keys -t t Enter
    wait_for "^$question"
    scrollback=$(tm capture-pane -p -J -S - -t t)
    [ "$(grep "^$message_prompt" <<<"$scrollback" | tail -n 1)" = "$message_prompt${digits}8" ] ||
        fail "after a resize from $before to $after columns the line does not show the digits typed"
    [ "$(grep -c "^$message_above_range\$" <<<"$scrollback")" = 1 ] ||
        fail "after a resize from $before to $after columns the message is not on a line of its own"
    tm resize-window -t t -x 250
    tm send-keys -t t n Enter
    wait_for "^${message_farewell}\$"
    check_ended "resize from $before to $after columns" 0
done

# Small resizes where the line fits one row: it is drawn again in place,
# never copied onto the rows below (ten resizes left five copies).
run 80
tm send-keys -t t -l 123
wait_for '123$'
for width in 81 82 81 80 79 80 81 82 81 80; do
    tm resize-window -t t -x "$width"
    sleep 0.1
done
tm send-keys -t t -l 4
wait_for '1234$'
[ "$(count "^$message_prompt")" = 1 ] || fail "ten resizes left $(count "^$message_prompt") prompt rows"
tm send-keys -t t Enter
wait_for "$question"
tm send-keys -t t n Enter
wait_for "^${message_farewell}\$"
check_ended "ten small resizes" 0

# An unknown terminal type: the terminal's own line mode, with no word from
# libedit (it would say, in English, that it uses dumb settings), and the
# screen not cleared, since nothing says how.
start_session "printf 'BASURA\\n'; TERM=bogus '$binary'" 250 50
wait_for "$prompt"
tm send-keys -t t 5 Enter
wait_for '^5! = 120$'
tm send-keys -t t n Enter
wait_for "^${message_farewell}\$"
[ "$(exit_status)" = 0 ] || fail "TERM=bogus: exit status $(exit_status)"
screen | grep -q 'terminal' && fail "TERM=bogus: a word about the terminal type was shown"
# Clearing would take the old text off the screen and out of the history.
[ "$(tm capture-pane -p -S - -t t | sed -n 1,2p)" = "$(printf '%s\n' BASURA "$message_title")" ] ||
    fail "TERM=bogus: the screen was cleared, or the title is not under the old text"
echo "line editing: TERM=bogus: line mode, no word, no clearing"

# Ctrl-D on an empty line ends the input: the farewell, nothing more on the
# prompt's line.
run
tm send-keys -t t C-d
wait_for "^${message_farewell}\$"
[ "$(count "^$prompt")" = 1 ] || fail "Ctrl-D left something on the prompt's line"
check_ended "Ctrl-D" 0

# Ctrl-C at a prompt with text on it drops the text and keeps the session,
# at the number prompt and at the question; on an empty line it ends the
# program as SIGINT does, the cursor on a new line first: what the shell
# writes next stands on a line of its own.
start_session "stty -g >'$work/before'; trap : INT; '$binary'; s=\$?; stty -g >'$work/after'; printf 'tras el programa'; (exit \$s)" 80 30
wait_for "$prompt"
tm send-keys -t t 12
wait_for "^${message_prompt}12\$"
tm send-keys -t t C-c
wait_for "^${message_prompt% } *\$"
tm send-keys -t t 6 Enter
wait_for '^6! = 720$'
[ "$(count '^12! = ')" = 0 ] || fail "Ctrl-C did not drop the 12 typed"
tm send-keys -t t si
wait_for "^${message_question}si\$"
tm send-keys -t t C-c
wait_for "^${message_question% } *\$"
tm send-keys -t t s Enter
wait_for "$prompt"
tm send-keys -t t C-c
wait_for '^tras el programa$'
[ "$(count '^6! = 720$')" = 1 ] || fail "the session did not go on after Ctrl-C dropped a line"
check_ended "Ctrl-C on an empty line" 130

# Signals while the line editor has the terminal in its own mode.
for signal in TERM HUP; do
    run
    tm send-keys -t t 12
    kill -s "$signal" "$(program_pid)"
    check_ended "SIG$signal" $((128 + $(kill -l "$signal")))
done

# Out of memory: an address-space limit, then 1000000!.
if [ -n "${FACTORIAL_ADDRESS_SANITIZER:-}" ]; then
    echo "line editing: out of memory: skipped, AddressSanitizer reserves more address space than the limit allows"
else
    run
    pid=$(program_pid)
    size_kib=$(sed -n 's/^VmSize:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status")
    prlimit --pid "$pid" --as=$(((size_kib + 8192) * 1024))
    tm send-keys -t t 1000000 Enter
    wait_for "$message_out_of_memory"
    check_ended "out of memory" 1
fi

# A failed write: the output goes to a second terminal, which goes away
# while the program waits for a line on the first.
tm new-session -d -s out -x 80 -y 24 "sleep 600; : '$work'"
out_tty=$(tm display -p -t out '#{pane_tty}')
rm -f "$work/before" "$work/after"
start_session "stty -g >'$work/before'; '$binary' >'$out_tty'; s=\$?; stty -g >'$work/after'; (exit \$s)" 250 50
for _ in $(seq 50); do
    tm capture-pane -p -t out | grep -q "$prompt" && break
    sleep 0.1
done
tm kill-session -t out
tm send-keys -t t 5 Enter
# With the other session gone, tmux may shrink this window and push the line into the history.
wait_for 'no se pudo escribir la salida' 10 history
check_ended "failed write" 1

# Ctrl-Z and fg in an interactive shell: the prompt comes back with the line
# as typed so far, and Enter takes it.
start_session "bash --norc --noprofile --noediting -i -s '$work'" 250 50
tm send-keys -t t "'$binary'" Enter
wait_for "$prompt"
tm send-keys -t t 12
wait_for "^${message_prompt}12\$"
tm send-keys -t t C-z
wait_for 'Stopped'
tm send-keys -t t fg Enter
for _ in $(seq 50); do
    [ "$(screen | grep -v '^$' | tail -n 1)" = "${message_prompt}12" ] && break
    sleep 0.1
done
[ "$(screen | grep -v '^$' | tail -n 1)" = "${message_prompt}12" ] || fail "after fg the prompt and the line did not come back"
tm send-keys -t t Enter
wait_for '^12! = 479001600$'
tm send-keys -t t n Enter
wait_for "^${message_farewell}\$"
echo "line editing: Ctrl-Z and fg: the line comes back"

check_nothing_left

echo "line_editing: passed"

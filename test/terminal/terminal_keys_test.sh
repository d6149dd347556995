#!/usr/bin/env bash
# Every key a terminal sends, as raw bytes, on the TERM values of common
# terminals: each does its usual job in the line or nothing, and never puts
# text into the number, nor takes a digit typed for a repeat count. Each row types 12, the key, then 3, and Enter; the
# screen must show the line the key should leave, and that number's result.
# Usage: terminal_keys_test.sh path/to/factorial
set -euo pipefail

binary=$1
# shellcheck source=test/support/tmux_helpers.sh
source "$(dirname "$0")/../support/tmux_helpers.sh"
mkdir -p "$work/home"
export HOME="$work/home" # no ~/.editrc of this machine's

# name, the bytes between "12" and "3", the line that must be left.
keys=(
    "Ctrl-R with no history|"$'\x12'"|123"
    "Home (CSI H)|"$'\e[H'"|312"
    "Home (SS3 H)|"$'\eOH'"|312"
    "Home (CSI 1 ~)|"$'\e[1~'"|312"
    "Home (CSI 7 ~)|"$'\e[7~'"|312"
    "End (CSI F)|"$'\e[H\e[F'"|123"
    "End (SS3 F)|"$'\e[H\eOF'"|123"
    "End (CSI 4 ~)|"$'\e[H\e[4~'"|123"
    "End (CSI 8 ~)|"$'\e[H\e[8~'"|123"
    "Left|"$'\e[D'"|132"
    "Left (SS3)|"$'\eOD'"|132"
    "Shift-Left|"$'\e[1;2D'"|132"
    "Right|"$'\e[H\e[C'"|132"
    "Ctrl-Left|"$'\e[1;5D'"|312"
    "Alt-Left|"$'\e[1;3D'"|312"
    "Alt-b|"$'\eb'"|312"
    "Ctrl-Left (rxvt)|"$'\eOd'"|312"
    "Alt-Left (rxvt)|"$'\e\e[D'"|312"
    "Ctrl-Right|"$'\e[H\e[1;5C'"|123"
    "Alt-Right|"$'\e[H\e[1;3C'"|123"
    "Alt-f|"$'\e[H\ef'"|123"
    "Ctrl-Right (rxvt)|"$'\e[H\eOc'"|123"
    "Delete|"$'\e[D\e[3~'"|13"
    "Insert|"$'\e[2~'"|123"
    "PageUp|"$'\e[5~'"|123"
    "PageDown|"$'\e[6~'"|123"
    "F1|"$'\eOP'"|123"
    "F5|"$'\e[15~'"|123"
    "F12|"$'\e[24~'"|123"
    "F1 (Linux console)|"$'\e[[A'"|123"
    "Ctrl-Delete|"$'\e[3;5~'"|123"
    "Alt-Insert|"$'\e[2;3~'"|123"
    "Shift-Tab|"$'\e[Z'"|123"
    "Ctrl-Up|"$'\e[1;5A'"|123"
    "Ctrl-Home|"$'\e[1;5H'"|123"
    "Keypad 5|"$'\e[E'"|123"
    "Down on the newest line|"$'\e[B'"|123"
    "Ctrl-N on the newest line|"$'\x0e'"|123"
    "Shift-F1 (SS3 2 P)|"$'\eO2P'"|123"
    "Ctrl-F1 (SS3 5 P)|"$'\eO5P'"|123"
    "Ctrl-F1 (SS3 1;5 P)|"$'\eO1;5P'"|123"
    "Ctrl-Alt-F1 (ESC SS3 5 P)|"$'\e\eO5P'"|123"
    "Esc, then a digit|"$'\e4'"|1243"
    "Esc, then 0|"$'\e0'"|1203"
    "X10 mouse report|"$'\e[M !!'"|123"
)
terms=(xterm-256color screen tmux-256color linux vt220 rxvt-unicode-256color)

# The lines of the whole history, wrapped lines joined.
scrollback() { tm capture-pane -p -J -S - -t t; }

# Waits until $1 begins a line of the screen $2 times, or fails with $3.
wait_for_count() {
    for _ in $(seq 100); do
        [ "$(scrollback | grep -c "^$1")" -ge "$2" ] && return 0
        sleep 0.05
    done
    fail "$3"
}

# Waits until the screen shows the question for the $1-th time.
wait_for_turn() { wait_for_count "$message_question" "$1" "turn $1 never ended"; }

# Waits until the screen shows the number prompt for the $1-th time: keys
# typed before it would be echoed by the terminal, still in its own line
# mode, and again by libedit (the doubled echo the README describes).
wait_for_prompt() { wait_for_count "$message_prompt" "$1" "prompt $1 never came"; }

failures=0
for term in "${terms[@]}"; do
    start_session "TERM=$term '$binary'" 250 50
    wait_for "${message_prompt}\$"
    turn=0
    for row in "${keys[@]}"; do
        IFS='|' read -r name bytes expected <<<"$row"
        turn=$((turn + 1))
        tm send-keys -t t -l "12"
        tm send-keys -t t -l "$bytes"
        tm send-keys -t t -l "3"
        tm send-keys -t t Enter
        wait_for_turn "$turn"
        line=$(scrollback | grep "^$message_prompt" | sed -n "${turn}p")
        result=$(scrollback | grep -e '^-\?[0-9]*! = ' -e "^$message_above_range" | sed -n "${turn}p")
        if [ "$line" != "$message_prompt$expected" ] || [ "${result%%!*}" != "$expected" ]; then
            echo "FAIL: TERM=$term, $name: the line shows '${line#"$message_prompt"}', the result is for '${result%%!*}', not $expected" >&2
            failures=$((failures + 1))
        fi
        if [ "$turn" -lt "${#keys[@]}" ]; then
            tm send-keys -t t s Enter
            wait_for_prompt $((turn + 1))
        fi
    done
    tm send-keys -t t n Enter
    wait_for "^${message_farewell}\$"
    echo "terminal keys: TERM=$term: ${#keys[@]} keys checked"
done
[ "$failures" -eq 0 ] || fail "$failures of $((${#keys[@]} * ${#terms[@]})) key presses left another line than they should"
echo "terminal_keys: passed"

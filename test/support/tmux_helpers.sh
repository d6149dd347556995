# shellcheck shell=bash
# Shared by the terminal tests: a tmux server on a private socket, ended on
# exit, ways to read its screen, and the dialogue's messages. Source it;
# then start session "t".
# shellcheck source=test/support/messages.sh
source "$(dirname "${BASH_SOURCE[0]}")/messages.sh"
work=$(mktemp -d)
socket="$work/tmux.sock"
export LC_ALL=C.UTF-8 # tmux shows "Ú" and "¿" only under a UTF-8 locale

tm() { tmux -S "$socket" -f /dev/null "$@"; }
cleanup() {
    tm kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
# A pane whose program has ended stays to be read, and the server stays
# with no session, until cleanup ends it.
tm start-server \; set-option -g exit-empty off \; set-option -g remain-on-exit on

# Fails if any process started for this test (each names $work in its
# command line) is still running once the server has gone.
check_nothing_left() {
    tm kill-server 2>/dev/null || true
    for _ in $(seq 50); do
        pgrep -f -- "$work" >/dev/null || return 0
        sleep 0.1
    done
    fail "processes left running: $(pgrep -a -f -- "$work")"
}

# shellcheck source=test/support/test_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/test_helpers.sh"
show_screen() {
    echo "--- screen and history ---"
    tm capture-pane -p -S - -t t || true
}
on_failure=show_screen

screen() { tm capture-pane -p -N -t t; }

# Waits up to $2 seconds (default 10) for the screen to show a line
# matching $1; with $3 = history, for the screen or its history to.
wait_for() {
    local tries=$((${2:-10} * 10))
    local shown
    for _ in $(seq "$tries"); do
        # Read whole before the search: grep -q stops at the first match,
        # and under pipefail the capture cut short would count as a failure.
        if [ "${3:-}" = history ]; then
            shown=$(tm capture-pane -p -N -S - -t t)
        else
            shown=$(screen)
        fi
        grep -q -- "$1" <<<"$shown" && return 0
        sleep 0.1
    done
    fail "the screen never showed: $1"
}

# Runs $1 in a new session "t", $2 columns by $3 rows (80 by 24 unless
# given), under a shell that records its exit status: tmux's own record of
# it is not reliable (it can miss the child's exit).
start_session() {
    tm kill-session -t t 2>/dev/null || true
    rm -f "$work/status"
    tm new-session -d -s t -x "${2:-80}" -y "${3:-24}" "$1; echo \$? >'$work/status'"
}

# The exit status of what start_session ran, once it has ended.
exit_status() {
    for _ in $(seq 100); do
        [ -s "$work/status" ] && break
        sleep 0.1
    done
    cat "$work/status" 2>/dev/null || echo "none: still running"
}

# Answers n at the question: the farewell shows, and the program ends with
# status 0.
answer_no_and_end() {
    local status
    tm send-keys -t t n Enter
    wait_for "^${message_farewell}\$"
    status=$(exit_status)
    [ "$status" = 0 ] || fail "the program did not end with status 0 (status: '$status')"
}

# The whole one-turn session (5, then n), from the top of the screen. Read
# with the history: when the pane closes, tmux may scroll its notice in.
check_session() {
    local expected actual
    expected=$(printf '%s\n' "$message_title" "" "${message_prompt}5" "" "5! = 120" "" \
        "${message_question}n" "" "$message_farewell")
    actual=$(tm capture-pane -p -N -S - -t t | sed -n 1,9p)
    [ "$actual" = "$expected" ] ||
        fail "the screen differs from the expected session: $(diff <(echo "$expected") <(echo "$actual") | cat -A)"
}

# Ctrl-C pressed twice, 30 ms apart, once the status line of $1! matches
# the percentage pattern $2: waits for the interrupted line and the
# question (its trailing blank optional: wine's console does not paint it).
double_interrupt() {
    wait_for "^Calculando $1!… $2 %" 120
    tm send-keys -t t C-c
    sleep 0.03
    tm send-keys -t t C-c
    wait_for "^${message_interrupted}\$" 60
    wait_for "${message_question% } \?\$"
}

# At the number prompt: types $1 and Enter, waits up to $2 seconds for the
# turn's status line, presses Ctrl-C, and waits for the interrupted line,
# saying how long it took after "$3:"; then checks that the screen shows
# the dialogue so far, the status line blank again, and the question.
# Trailing blanks are left out of the patterns: wine's console does not
# paint them.
interrupt_turn() {
    local n=$1 asked expected actual
    wait_for "^Calculando $n!… [0-9]\+ %" "$2"
    asked=$(date +%s%3N)
    tm send-keys -t t C-c
    wait_for "^${message_interrupted}\$" 60
    echo "$3: the interrupted line came $(($(date +%s%3N) - asked)) ms after Ctrl-C"
    wait_for "${message_question% } \?\$"
    expected=$(printf '%s\n' "$message_title" "" "${message_prompt}$n" "" "$message_interrupted" "" \
        "${message_question% }")
    actual=$(tm capture-pane -p -t t | sed -n 1,7p)
    [ "$actual" = "$expected" ] ||
        fail "after Ctrl-C the screen differs: $(diff <(echo "$expected") <(echo "$actual") | cat -A)"
}

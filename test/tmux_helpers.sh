# Shared by the terminal tests: a tmux server on a private socket, ended on
# exit, and ways to read its screen. Source it; then start session "t".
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

# Waits up to $2 seconds (default 10) for the screen to show a line matching $1.
wait_for() {
    local tries=$((${2:-10} * 10))
    for _ in $(seq "$tries"); do
        screen | grep -q -- "$1" && return 0
        sleep 0.1
    done
    fail "the screen never showed: $1"
}

# The exit status of the program in session "t", once tmux knows it.
exit_status() {
    local status=
    for _ in $(seq 50); do
        status=$(tm display-message -p -t t '#{pane_dead_status}')
        [ -n "$status" ] && break
        sleep 0.1
    done
    echo "$status"
}

# The whole one-turn session (5, then n), from the top of the screen. Read
# with the history: when the pane closes, tmux may scroll its notice in.
check_session() {
    local expected actual
    expected=$(printf '%s\n' "FACTORIAL DE UN NÚMERO" "" "Introduce un número: 5" "" "5! = 120" "" \
        "¿Desea continuar(S/N)? n" "" "Programa terminado.")
    actual=$(tm capture-pane -p -N -S - -t t | sed -n 1,9p)
    [ "$actual" = "$expected" ] ||
        fail "the screen differs from the expected session: $(diff <(echo "$expected") <(echo "$actual") | cat -A)"
}

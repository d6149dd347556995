#!/usr/bin/env bash
# factorial.exe with its output in a file and in a pipe: the dialogue alone,
# from its first byte, and no command processor started to clear a screen
# that is not there (on Windows, CLS into a file writes a form feed there).
# wine's +process channel logs every process the program creates.
# Usage: redirect_test.sh WINE factorial.exe
set -euo pipefail

wine=$1 exe=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=test/support/test_helpers.sh
source "$(dirname "$0")/../support/test_helpers.sh"

# shellcheck source=test/support/messages.sh
source "$(dirname "$0")/../support/messages.sh"
# The dialogue as written into a file or a pipe, with Windows' line ends.
piped_dialogue "5! = 120" | sed 's/$/\r/' >"$work/expected"

# $1 names the case; the program's output is in $work/output, wine's trace in $work/trace.
check() {
    cmp "$work/expected" "$work/output" || fail "$1: another dialogue: $(od -c "$work/output" | head -3)"
    if grep -i 'cmd\.exe.*/c cls' "$work/trace"; then
        fail "$1: the program started cmd.exe to clear the screen"
    fi
    echo "redirect: $1: dialogue exact, no cls"
}

printf '5\nn\n' | WINEDEBUG=+process "$wine" "$exe" >"$work/output" 2>"$work/trace"
check "output in a file"

printf '5\nn\n' | WINEDEBUG=+process "$wine" "$exe" 2>"$work/trace" | cat >"$work/output"
check "output in a pipe"
# Windows' own convention for text input: a Ctrl-Z byte ends it, in a piped
# file as at the console. (Linux reads on: there it is a line with no number.)
printf '5\ns\n\0327\nn\n' | "$wine" "$exe" >"$work/output"
piped_dialogue "5! = 120" end | sed 's/$/\r/' >"$work/expected"
cmp "$work/expected" "$work/output" || fail "a Ctrl-Z byte did not end the input: $(od -c "$work/output" | tail -4)"
echo "redirect: a Ctrl-Z byte ends the input"
echo "windows_redirect: passed"

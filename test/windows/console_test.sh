#!/usr/bin/env bash
# factorial.exe in a real wine console (wine started inside tmux): the code
# pages it sets stay set after it ends, the screen is cleared, and the
# accented text displays. Usage: console_test.sh factorial.exe console_codepages.exe
set -euo pipefail

program=$(winepath -w "$1")
codepages=$(winepath -w "$2")
# shellcheck source=test/support/tmux_helpers.sh
source "$(dirname "$0")/../support/tmux_helpers.sh"

# Old text in the console and another code page first, so that clearing the
# screen and setting the code pages can both be seen. wine's process trace
# shows the program's cls: in a console it is run (and into a file it is not,
# which redirect_test.sh checks with the same trace).
start_session "WINEDEBUG=+process wine cmd /c 'echo BASURA & echo BASURA & chcp 437 & $program & $codepages' 2>'$work/trace'"

# wine's console leaves a trailing blank unpainted: the prompts end at their last mark.
wait_for "${message_prompt% }\$" 60
[ "$(screen | sed -n 1p)" = "$message_title" ] || fail "the title is not on the first line"
screen | grep -q -e BASURA -e 437 && fail "the screen was not cleared"

tm send-keys -t t 5 Enter
wait_for "${message_question% }\$"
tm send-keys -t t n Enter
wait_for '^code pages: ' 30
status=$(exit_status) # the console has ended, so its last line is complete
[ "$status" = 0 ] || fail "the console did not end with status 0 (status: '$status')"
screen | grep -qE '^code pages: 65001 65001 *$' || fail "the console's code pages are not both 65001 after the program"
grep -qi 'cmd\.exe.*/c cls' "$work/trace" || fail "the program did not start cmd.exe to clear the console"
check_session
echo "windows_console: passed"

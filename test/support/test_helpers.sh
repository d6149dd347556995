# shellcheck shell=bash
# Shared by the shell tests: how a test fails, and how it says it is
# skipped (ctest reads status 77 as skipped). Source it. A test that has
# more to show when it fails (a terminal's screen) names a function for
# that in on_failure.
on_failure=
fail() {
    echo "FAIL: $*" >&2
    [ -z "$on_failure" ] || "$on_failure" >&2
    exit 1
}
skip() {
    echo "skipped: $*"
    exit 77
}

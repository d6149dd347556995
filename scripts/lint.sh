#!/usr/bin/env bash
# Static checks; any finding fails: the code follows .clang-format, and
# clang-tidy (.clang-tidy), cppcheck and, on every shell script, ShellCheck
# find nothing. One line per check; a check's findings are in its log,
# build/logs/lint-CHECK.log, and shown when it fails. Installs the tools
# it lacks (as root).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/steps.sh
source scripts/steps.sh

install_missing lint-tools "${lint_packages[@]}"
# clang-tidy reads the Linux build's compile commands, which need FLINT.
scripts/setup-flint.sh

# Sources that build on Linux; the Windows-only ones (the probe, the
# *_windows.cpp files) are checked by the cross-compiler's warnings, and
# the products without FLINT by CI's build without it. The benchmark's
# FLINT peer builds against a FLINT no build here has: clang-tidy has no
# compile command for it, and the benchmark's cc -Wall -Werror checks it.
mapfile -t windows_sources < <(git ls-files --cached --others --exclude-standard 'test/windows/*.cpp' 'src/*_windows.cpp' \
    src/arithmetic/fast_multiply_gmp.cpp)
mapfile -t sources < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.hpp' '*.c' |
    grep -v -e '^test/windows/.*\.cpp$' -e '^src/.*_windows\.cpp$' -e '^src/arithmetic/fast_multiply_gmp\.cpp$')
mapfile -t fuzz_sources < <(printf '%s\n' "${sources[@]}" | grep '^fuzz/')
mapfile -t other_sources < <(printf '%s\n' "${sources[@]}" | grep -v -e '^fuzz/' -e '\.hpp$' -e '^bench/flint_peer')

check_format() { clang-format --dry-run --Werror "${sources[@]}" "${windows_sources[@]}"; }

check_tidy() {
    cmake --preset release >/dev/null
    cmake --preset sanitize >/dev/null # the fuzzer builds only with clang
    printf '%s\n' "${other_sources[@]}" | xargs -r -P "$(nproc)" -n 1 clang-tidy -quiet -p build/release 2>/dev/null
    printf '%s\n' "${fuzz_sources[@]}" | xargs -r -P "$(nproc)" -n 1 clang-tidy -quiet -p build/sanitize 2>/dev/null
}

# Each layer's folder, where its headers are.
mapfile -t layer_includes < <(for folder in src/*/; do printf -- '-I\n%s\n' "${folder%/}"; done)

check_cppcheck() {
    cppcheck -q --enable=warning,style,performance,portability --std=c++17 --library=googletest --library=posix \
        --inline-suppr --error-exitcode=1 "${layer_includes[@]}" src test fuzz bench
}

check_shell() {
    local scripts
    mapfile -t scripts < <(git ls-files --cached --others --exclude-standard '*.sh' .ci/run)
    shellcheck -x "${scripts[@]}"
}

step lint-format "clang-format" check_format
step lint-tidy "clang-tidy" check_tidy
step lint-cppcheck "cppcheck" check_cppcheck
step lint-shell "shellcheck" check_shell
took "passed"

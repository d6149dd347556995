# shellcheck shell=bash disable=SC2034 # the package lists are for the sourcing scripts
# Sourced by the scripts a person runs, from the clone's root: one line on
# standard error per step, the step's own output in build/logs/STEP.log,
# and, when a step fails, that log's last 30 lines and the step's status.

me=$(basename "$0" .sh)
logs="$PWD/build/logs"
started=$SECONDS

say() { printf '%s: %s\n' "$me" "$*" >&2; }

err() {
    say "error: $*"
    exit 1
}

# Runs what follows quietly, as the step NAME, described by WHAT. In a
# subshell of its own with errexit on: under `cmd || ...`, bash would ignore
# errexit inside a function, and a failed command in it would go unnoticed.
step() {
    local name=$1 what=$2 status
    shift 2
    mkdir -p "$logs"
    say "info: $what"
    set +e
    (
        set -e
        "$@"
    ) >"$logs/$name.log" 2>&1 </dev/null
    status=$?
    set -e
    if [ "$status" -ne 0 ]; then
        tail -n 30 "$logs/$name.log" >&2
        say "error: $what: failed with status $status (whole log: $logs/$name.log)"
        exit "$status"
    fi
}

# Says how long the script took.
took() { say "info: $1 in $((SECONDS - started)) s"; }

# The Debian packages each kind of work needs: every script installs its
# list from here, and doc/design.md points here.
build_packages=(cmake ninja-build g++ libgmp-dev libmpfr-dev libedit-dev)
test_packages=("${build_packages[@]}" libgtest-dev tmux dpkg-dev file valgrind)
lint_packages=("${build_packages[@]}" libgtest-dev clang clang-tidy clang-format cppcheck shellcheck)
package_check_packages=(lintian man-db unzip dpkg-dev file)
# FLINT, built from its source package (scripts/setup-flint.sh); the
# program links MPFR, which FLINT calls, from libmpfr-dev.
flint_packages=(gcc make m4 autoconf automake libtool libgmp-dev libmpfr-dev)
windows_packages=(g++-mingw-w64-x86-64 wine wine64 m4 make dpkg-dev xz-utils tmux libgmp-dev googletest)

apt_install() {
    apt-get update -q &&
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$@"
}

# Installs whichever of the named Debian packages are missing, as one step
# named NAME; nothing, and no root needed, when all are there.
install_missing() {
    local name=$1 package missing=()
    shift
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        err "these packages are missing: ${missing[*]}; as root, run: apt-get install ${missing[*]}"
    fi
    step "$name" "installing ${missing[*]}" apt_install "${missing[@]}"
}

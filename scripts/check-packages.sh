#!/usr/bin/env bash
# Builds the packages and checks each as a user would get it: the install
# rules into a temporary prefix, the .deb (lintian, then installed with apt,
# run, its manual page shown, removed) and the Windows zip (unpacked and run
# under wine). Each installed program must hold a whole dialogue exactly.
# Usage: check-packages.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR   (both built)
# Run as root: it installs the .deb for a moment, and the tools it lacks.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/steps.sh
source scripts/steps.sh
# shellcheck source=test/support/messages.sh
source test/support/messages.sh

install_missing package-tools "${package_check_packages[@]}"

linux=$1 windows=$2
work=$(mktemp -d)
installed=false
# On every way out: the .deb, if this script installed it, and the scratch folder.
cleanup() {
    if [ "$installed" = true ]; then
        apt-get remove --purge -y -q factorial >/dev/null 2>&1 || echo "check-packages: could not remove the factorial package" >&2
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "check-packages: FAIL: $*" >&2
    exit 1
}

# One turn of 25, then n: the exact bytes, with CR LF line ends if $2 is crlf.
check_dialogue() {
    local program=$1 line_end=${2:-lf}
    piped_dialogue "25! = 15511210043330985984000000" >"$work/expected"
    if [ "$line_end" = crlf ]; then
        sed -i 's/$/\r/' "$work/expected"
    fi
    "${@:3}" "$program" <<<$'25\nn' >"$work/actual" || fail "$program exited with status $?"
    cmp "$work/expected" "$work/actual" || fail "$program wrote another dialogue: $(od -c "$work/actual" | head -5)"
    echo "check-packages: $program: dialogue exact"
}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$linux/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $linux/CMakeCache.txt"

echo "check-packages: install rules"
cmake --install "$linux" --prefix "$work/prefix" >/dev/null
for file in bin/factorial share/man/man1/factorial.1 share/doc/factorial/README.md share/doc/factorial/LICENSE; do
    [ -f "$work/prefix/$file" ] || fail "cmake --install put no $file"
done
check_dialogue "$work/prefix/bin/factorial"
[ "$("$work/prefix/bin/factorial" --version)" = "factorial $version" ] || fail "--version does not say $version"
if ! groff -ww -man -z "$work/prefix/share/man/man1/factorial.1" 2>"$work/groff" || [ -s "$work/groff" ]; then
    fail "the manual page has roff warnings: $(cat "$work/groff")"
fi

echo "check-packages: .deb"
cmake --build "$linux" --target package >/dev/null
deb="$linux/factorial_${version}_amd64.deb"
[ -f "$deb" ] || fail "no $deb"
dpkg-deb -I "$deb"
dpkg-deb -c "$deb"
lintian --pedantic -I "$deb" >"$work/lintian-all" 2>&1 || fail "lintian failed: $(cat "$work/lintian-all")"
# Its notice about running as root is no finding; a run with nothing else to say is a clean one.
grep -v '^running with root privileges' "$work/lintian-all" >"$work/lintian" || true
cat "$work/lintian"
if grep -qE '^[EW]: ' "$work/lintian"; then
    fail "lintian reports errors or warnings"
fi
installed=true
apt-get install -y -q "$(realpath "$deb")" >/dev/null
check_dialogue /usr/bin/factorial
MANWIDTH=80 man factorial 2>"$work/man-errors" >"$work/man" || fail "man factorial failed: $(cat "$work/man-errors")"
grep -q 'factorial - calcula el factorial exacto' "$work/man" || fail "man factorial shows no NOMBRE line"
[ ! -s "$work/man-errors" ] || fail "man factorial warned: $(cat "$work/man-errors")"
apt-get remove --purge -y -q factorial >/dev/null
installed=false
[ ! -e /usr/bin/factorial ] || fail "/usr/bin/factorial is still there after removing the package"

echo "check-packages: Windows zip"
cmake --build "$windows" --target package >/dev/null
zip="$windows/factorial-$version-win64.zip"
[ -f "$zip" ] || fail "no $zip"
unzip -l "$zip"
unzip -q "$zip" -d "$work/zip"
folder="$work/zip/factorial-$version-win64"
for file in factorial.exe LEEME.txt LICENSE.txt COPYING.LESSERv3.txt COPYINGv3.txt COPYINGv2.txt; do
    [ -f "$folder/$file" ] || fail "the zip holds no $file"
done
if grep -qv $'\r$' "$folder/LEEME.txt"; then
    fail "LEEME.txt has a line end without CR"
fi
export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all
# wine without its 32-bit half says, while it makes a prefix, that it found
# no 32-bit rundll32: true, and harmless for a 64-bit program, so into the log.
step wine-prefix "making a wine prefix" wine cmd /c exit
check_dialogue "$folder/factorial.exe" crlf wine
[ "$(wine "$folder/factorial.exe" --version | tr -d '\r')" = "factorial $version" ] || fail "the exe's --version does not say $version"
wineserver -k 2>/dev/null || true
wineserver -w

echo "check-packages: passed"

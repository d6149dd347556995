#!/usr/bin/env bash
# Prepares this Debian machine for the Windows cross-build and its tests:
# mingw-w64, wine and m4 from Debian, a compiler specs file that links the
# Universal CRT instead of the old msvcrt.dll (whose setlocale knows no UTF-8
# locale, so its console output would be garbled), GMP built from
# Debian's own source package as a static library against it, and FLINT
# and MPFR beside it (scripts/setup-flint.sh --windows). All of it lands
# in a cache outside the clone, keyed on the compiler's and GMP's versions,
# and is reused when it is there.
#
# On the machine it changes one thing besides installing packages: if apt
# has no source entries, it adds deb-src entries (files named src-* in
# /etc/apt/sources.list.d/) copied from the binary ones, for `apt-get source`.
#
# One line per step on standard error; each step's own output goes to
# build/logs/. Run as root (it installs packages).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/steps.sh
source scripts/steps.sh

cache=${FACTORIAL_CACHE:-$HOME/.cache/factorial}
host=x86_64-w64-mingw32

# Source entries mirror the machine's own binary entries (same URIs, suites
# and components), so no archive is named here.
add_source_entries() {
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -e "$file" ] || continue
        sed -E 's/^Types:.*/Types: deb-src/' "$file" >"/etc/apt/sources.list.d/src-$(basename "$file")"
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -e "$file" ] || continue
        sed -nE 's/^deb (.*)/deb-src \1/p' "$file" >"/etc/apt/sources.list.d/src-$(basename "$file")"
    done
    apt-get update -q
}

# Into $1, which apt's own download user must be able to write: apt fetches
# as _apt, and complains (then downloads as root) where it cannot.
fetch_gmp_source() {
    if id _apt >/dev/null 2>&1; then
        chown _apt "$1"
    fi
    (cd "$1" && apt-get source --download-only -q gmp && dpkg-source -x --no-check ./gmp_*.dsc src)
}

build_gmp() {
    cd "$1"
    # Debian's tarball has no doc/ and its patches drop doc/ from the build,
    # but the stock configure still wants the makefile's input there.
    mkdir -p doc
    [ -e doc/Makefile.in ] || printf 'all:\ninstall:\ncheck:\nclean:\ndistclean:\n' >doc/Makefile.in
    # --enable-fat: code for every x86-64 CPU, chosen at run time, instead of
    # the generic (K8) code a cross-build would otherwise get.
    ./configure --host="$host" --prefix="$prefix" --enable-static --disable-shared --enable-fat \
        CC="$host-gcc-posix -specs=$specs -D_UCRT" CC_FOR_BUILD=gcc
    make -j"$(nproc)"
    make install
    # The Windows zip carries GMP's licence texts, since the exe links it in.
    mkdir -p "$prefix/share/licenses/gmp"
    cp COPYING.LESSERv3 COPYINGv3 COPYINGv2 "$prefix/share/licenses/gmp/"
}

write_specs() {
    mkdir -p "$cache"
    "$host-gcc-posix" -dumpspecs | sed 's/-lmsvcrt/-lucrt/g' >"$specs.new"
    mv "$specs.new" "$specs"
}

install_missing windows-packages "${windows_packages[@]}"
# The cache is keyed on the compiler's and GMP's versions: after an upgrade
# of either, the specs and the library are made anew.
compiler_version=$("$host-gcc-posix" -dumpversion) || err "no version from $host-gcc-posix"
gmp_version=$(dpkg-query -W -f='${source:Version}' libgmp-dev) || err "no version of libgmp-dev"
versions="$host-gcc-posix $compiler_version, GMP $gmp_version"
prefix="$cache/gmp-$host-ucrt-fat"
specs="$cache/ucrt-posix.specs"
stamp="$cache/versions"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" != "$versions" ]; then
    say "info: the cache was made with $(cat "$stamp"); making it anew for $versions"
    rm -rf "$prefix" "$specs" "$stamp"
fi
if [ ! -f "$specs" ]; then
    step windows-specs "writing compiler specs that link the Universal CRT ($specs)" write_specs
fi
if [ -f "$stamp" ] && [ -f "$prefix/lib/libgmp.a" ] && [ -f "$prefix/include/gmp.h" ] &&
    [ -f "$prefix/share/licenses/gmp/COPYINGv2" ]; then
    say "info: GMP for $host is cached in $prefix"
else
    if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        step apt-sources "adding deb-src entries (/etc/apt/sources.list.d/src-*) and updating apt's lists" \
            add_source_entries
    fi
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    step gmp-source "fetching GMP's source package (apt-get source gmp)" fetch_gmp_source "$work"
    step gmp-build "building GMP for $host into $prefix (a minute or more)" build_gmp "$work/src"
    echo "$versions" >"$stamp"
fi
# FLINT and MPFR for the Windows build, against that GMP; reused once built.
scripts/setup-flint.sh --windows
took "Windows tools ready"

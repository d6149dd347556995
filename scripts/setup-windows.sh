#!/usr/bin/env bash
# Prepares this Debian machine for the Windows cross-build and its tests:
# mingw-w64, wine and m4 from Debian, a compiler specs file that links the
# Universal CRT instead of the old msvcrt.dll (whose setlocale knows no UTF-8
# locale, so its console output would be garbled), and GMP built from
# Debian's own source package as a static library against it. All of it lands
# in a cache outside the clone and is reused when it is there.
#
# On the machine it changes one thing besides installing packages: if apt
# has no source entries, it adds deb-src entries (files named src-* in
# /etc/apt/sources.list.d/) copied from the binary ones, for `apt-get source`.
#
# Prints the GMP prefix on its last line. Run as root (it installs packages).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

cache=${FACTORIAL_CACHE:-$HOME/.cache/factorial}
prefix="$cache/gmp-x86_64-w64-mingw32-ucrt-fat"
specs="$cache/ucrt-posix.specs"
host=x86_64-w64-mingw32

log() { echo "setup-windows: $*" >&2; }

# Source entries mirror the machine's own binary entries (same URIs, suites
# and components), so no archive is named here.
enable_sources() {
    if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        return 0
    fi
    log "adding deb-src entries derived from the apt sources"
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -e "$file" ] || continue
        sed -E 's/^Types:.*/Types: deb-src/' "$file" >"/etc/apt/sources.list.d/src-$(basename "$file")"
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -e "$file" ] || continue
        sed -nE 's/^deb (.*)/deb-src \1/p' "$file" >"/etc/apt/sources.list.d/src-$(basename "$file")"
    done
    apt-get update -q >&2
}

build_gmp() {
    local work
    work=$(mktemp -d)
    trap 'rm -rf "$work"' RETURN
    enable_sources
    log "fetching and unpacking GMP's source package"
    (cd "$work" && apt-get source --download-only -q gmp >&2 && dpkg-source -x --no-check ./gmp_*.dsc src >&2)
    cd "$work/src"
    # Debian's tarball has no doc/ and its patches drop doc/ from the build,
    # but the stock configure still wants the makefile's input there.
    mkdir -p doc
    [ -e doc/Makefile.in ] || printf 'all:\ninstall:\ncheck:\nclean:\ndistclean:\n' >doc/Makefile.in
    log "building GMP for $host (a few minutes)"
    # --enable-fat: code for every x86-64 CPU, chosen at run time, instead of
    # the generic (K8) code a cross-build would otherwise get.
    ./configure --host="$host" --prefix="$prefix" --enable-static --disable-shared --enable-fat \
        CC="$host-gcc-posix -specs=$specs -D_UCRT" CC_FOR_BUILD=gcc >&2
    make -j"$(nproc)" >&2
    make install >&2
    # The Windows zip carries GMP's licence texts, since the exe links it in.
    mkdir -p "$prefix/share/licenses/gmp"
    cp COPYING.LESSERv3 COPYINGv3 COPYINGv2 "$prefix/share/licenses/gmp/"
}

"$here/install-missing.sh" g++-mingw-w64-x86-64 wine wine64 m4 make dpkg-dev xz-utils tmux
mkdir -p "$cache"
if [ ! -f "$specs" ]; then
    "$host-gcc-posix" -dumpspecs | sed 's/-lmsvcrt/-lucrt/g' >"$specs.new"
    mv "$specs.new" "$specs"
fi
if [ -f "$prefix/lib/libgmp.a" ] && [ -f "$prefix/include/gmp.h" ] && [ -f "$prefix/share/licenses/gmp/COPYINGv2" ]; then
    log "GMP for $host is cached in $prefix"
else
    build_gmp
fi
echo "$prefix"

#!/usr/bin/env bash
# Builds FLINT, whose small-prime transform multiplies the program's large
# numbers, from Debian's own source package of its stable release (trixie),
# as a static library for x86-64 CPUs with AVX2 and FMA (the program checks
# for them at run time and uses GMP alone without them). It lands in a cache
# outside the clone, keyed on FLINT's and the compiler's versions, and is
# reused when it is there.
#
# The machine's apt sources stay as they are: the source package is fetched
# through a private apt state that names the machine's own archive with
# trixie's suite. One line per step on standard error; each step's own
# output goes to build/logs/. Installs packages as root when some are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/steps.sh
source scripts/steps.sh

cache=${FACTORIAL_CACHE:-$HOME/.cache/factorial}
prefix="$cache/flint-x86-64-v3"
stamp="$prefix/versions"
suite=trixie
flint_version=3.1.3-2 # trixie's: a stable release's version stays

# The archive the machine's own binary entries name, for the private state.
archive_uri() {
    local uri
    uri=$(sed -nE 's/^URIs:[[:space:]]*([^[:space:]]+).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
    [ -n "$uri" ] || uri=$(sed -nE 's/^deb[[:space:]]+(\[[^]]*\][[:space:]]+)?([^[:space:]]+).*/\2/p' \
        /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | head -n 1)
    echo "$uri"
}

# apt-get on the private state in $state: its own source list and lists.
private_apt() {
    apt-get -q -o Dir::Etc::SourceList="$state/sources.list" -o Dir::Etc::SourceParts=/dev/null \
        -o Dir::State::Lists="$state/lists" -o Dir::Cache="$state/cache" "$@"
}

# The .dsc and the orig tarball into $work, the tarball checked against the
# .dsc's sha256. Debian's own patch tarball is left out: its one change is
# for armhf.
fetch_flint_source() {
    mkdir -p "$state/lists/partial" "$state/cache/archives/partial"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri $suite main" >"$state/sources.list"
    private_apt update
    if id _apt >/dev/null 2>&1; then
        chown _apt "$work" "$state/lists/partial" "$state/cache/archives/partial"
    fi
    # The patch tarball may fail to come (it has: not found); the two files
    # needed are checked below.
    (cd "$work" && private_apt source --download-only "flint=$flint_version") || true
    local dsc="$work/flint_$flint_version.dsc" tarball expected actual
    [ -f "$dsc" ] || { echo "flint_$flint_version.dsc was not fetched"; return 1; }
    read -r expected tarball < <(awk '/^Checksums-Sha256:/ {on = 1; next} /^[^ ]/ {on = 0}
        on && $3 ~ /\.orig\.tar\./ {print $1, $3}' "$dsc")
    [ -f "$work/$tarball" ] || { echo "the orig tarball ($tarball) was not fetched"; return 1; }
    actual=$(sha256sum "$work/$tarball" | cut -d' ' -f1)
    [ "$expected" = "$actual" ] || { echo "$tarball: sha256 $actual, the .dsc says $expected"; return 1; }
    mkdir "$work/src"
    tar -xf "$work/$tarball" -C "$work/src" --strip-components=1
}

build_flint() {
    cd "$work/src"
    ./bootstrap.sh
    # AVX2 and FMA for the transform, and no newer instruction set; sections
    # of their own, so that the linker keeps only the functions called.
    ./configure --prefix="$prefix" --disable-shared --enable-static --with-pic --enable-avx2 \
        CFLAGS="-O3 -march=x86-64-v3 -ffunction-sections -fdata-sections"
    grep -q '^#define FLINT_HAVE_FFT_SMALL 1' src/flint-config.h || { echo "configure left fft_small out"; return 1; }
    make -j"$(nproc)"
    make install
    # The program links FLINT in, so its packages carry FLINT's licence.
    mkdir -p "$prefix/share/licenses/flint"
    cp COPYING COPYING.LESSER "$prefix/share/licenses/flint/"
}

install_missing flint-packages "${flint_packages[@]}"
compiler_version=$(gcc -dumpfullversion) || err "no version from gcc"
versions="FLINT $flint_version from $suite, gcc $compiler_version"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" != "$versions" ]; then
    say "info: the cached FLINT was made with $(cat "$stamp"); making it anew for $versions"
    rm -rf "$prefix"
fi
if [ -f "$stamp" ] && [ -f "$prefix/lib/libflint.a" ] && [ -f "$prefix/include/flint/flint.h" ]; then
    say "info: FLINT is cached in $prefix"
    exit 0
fi
uri=$(archive_uri)
[ -n "$uri" ] || err "no archive in the machine's apt sources (/etc/apt/sources.list*) to fetch FLINT's source from"
work=$(mktemp -d)
state="$work/apt"
trap 'rm -rf "$work"' EXIT
step flint-source "fetching FLINT $flint_version's source package from $suite" fetch_flint_source
rm -rf "$prefix"
step flint-build "building FLINT into $prefix (a few minutes)" build_flint
echo "$versions" >"$stamp"
took "FLINT ready"

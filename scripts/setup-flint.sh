#!/usr/bin/env bash
# Builds FLINT, whose small-prime transform multiplies the program's large
# numbers, from Debian's own source package of its stable release (trixie),
# as a static library for x86-64 CPUs with AVX2 and FMA (the program checks
# for them at run time and uses GMP alone without them). It lands in a cache
# outside the clone, keyed on the versions it was made with, and is reused
# when it is there. Only the modules the program links are built, and only
# those whose code it runs are optimized (doc/performance.md).
#
# With --windows, the same for the Windows cross-build, with GNU MPFR, which
# FLINT calls, built beside it from trixie's source package; it needs what
# scripts/setup-windows.sh makes first (the compiler specs and GMP), and
# that script runs it.
#
# With --peer, the newest FLINT 3.6 of Debian's unstable suite (sid), built
# the same way but with every module optimized: the benchmark's peer
# (bench/run.py), never linked into the program. Made once, and reused
# whatever sid has moved on to since.
#
# The machine's apt sources stay as they are: the source packages are
# fetched through a private apt state that names the machine's own archive
# with trixie's suite. One line per step on standard error; each step's own
# output goes to build/logs/. Installs packages as root when some are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/steps.sh
source scripts/steps.sh

cache=${FACTORIAL_CACHE:-$HOME/.cache/factorial}
suite=trixie
# trixie's: a stable release's versions stay
flint_version=3.1.3-2
mpfr_version=4.2.2-1
peer_series=3.6
# The program's FLINT: the hot modules optimized, the rest not, and on
# Linux the linked modules alone (set_mixed_flags).
flags=mixed
modules=linked
how_long="about a minute on two CPUs"
if [ "${1:-}" != --windows ] && [ "$(uname -m)" != x86_64 ]; then
    say "info: not an x86-64 machine: the program's products are GMP's alone, and FLINT is not built"
    exit 0
fi
install_missing flint-packages "${flint_packages[@]}"
if [ "${1:-}" = --windows ]; then
    host=x86_64-w64-mingw32
    prefix="$cache/flint-$host-v3"
    gmp_prefix="$cache/gmp-$host-ucrt-fat"
    specs="$cache/ucrt-posix.specs"
    if [ ! -f "$gmp_prefix/lib/libgmp.a" ] || [ ! -f "$specs" ]; then
        err "run scripts/setup-windows.sh: GMP for $host is not in $cache"
    fi
    cc="$host-gcc-posix -specs=$specs -D_UCRT"
    host_options=(--host="$host" --with-gmp="$gmp_prefix" --with-mpfr="$prefix")
    compiler_version=$("$host-gcc-posix" -dumpfullversion) || err "no version from $host-gcc-posix"
    versions="FLINT $flint_version and MPFR $mpfr_version from $suite, $host-gcc-posix $compiler_version, $(cat "$cache/versions")"
    # The PE linker resolves every reference of each module object it
    # takes, before it drops the functions not called: every module.
    modules=all
    how_long="two to four minutes on two CPUs"
else
    prefix="$cache/flint-x86-64-v3"
    cc=gcc
    host_options=()
    compiler_version=$(gcc -dumpfullversion) || err "no version from gcc"
    versions="FLINT $flint_version from $suite, gcc $compiler_version, the linked modules"
fi
if [ "${1:-}" = --peer ]; then
    suite=sid
    flint_version="" # sid's newest, checked to be of the series once fetched
    prefix="$cache/flint-peer-$peer_series"
    versions=""
    flags=configured # the peer is measured as FLINT builds itself
    how_long="several minutes on two CPUs"
fi
stamp="$prefix/versions"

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

# The private state's source list and lists, in $state.
update_private_state() {
    mkdir -p "$state/lists/partial" "$state/cache/archives/partial"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri $suite main" >"$state/sources.list"
    private_apt update
    if id _apt >/dev/null 2>&1; then
        chown _apt "$work" "$state/lists/partial" "$state/cache/archives/partial"
    fi
}

# Source package $1 at version $2: its .dsc and orig tarball into $work,
# the tarball checked against the .dsc's sha256, then unpacked into
# $work/$1. Debian's own patch tarball is left out (FLINT's one change is
# for armhf, MPFR's do not touch the library), and may fail to come.
# An empty version takes the suite's newest, and names it in $work/version.
fetch_source() {
    local package=$1 version=$2
    (cd "$work" && private_apt source --download-only "$package${version:+=$version}") || true
    if [ -z "$version" ]; then
        local found
        for found in "$work/${package}"_*.dsc; do break; done
        version=${found#"$work/${package}_"}
        version=${version%.dsc}
        echo "$version" >"$work/version"
    fi
    local dsc="$work/${package}_$version.dsc" tarball expected actual
    [ -f "$dsc" ] || { echo "${package}_$version.dsc was not fetched"; return 1; }
    read -r expected tarball < <(awk '/^Checksums-Sha256:/ {on = 1; next} /^[^ ]/ {on = 0}
        on && $3 ~ /\.orig\.tar\./ {print $1, $3}' "$dsc")
    [ -f "$work/$tarball" ] || { echo "the orig tarball ($tarball) was not fetched"; return 1; }
    actual=$(sha256sum "$work/$tarball" | cut -d' ' -f1)
    [ "$expected" = "$actual" ] || { echo "$tarball: sha256 $actual, the .dsc says $expected"; return 1; }
    mkdir "$work/$package"
    tar -xf "$work/$tarball" -C "$work/$package" --strip-components=1
}

fetch_sources() {
    update_private_state
    fetch_source flint "$flint_version"
    if [ -n "${host:-}" ]; then
        fetch_source mpfr4 "$mpfr_version"
    fi
}

build_mpfr() {
    cd "$work/mpfr4"
    ./configure --prefix="$prefix" --disable-shared --enable-static --host="$host" --with-gmp="$gmp_prefix" \
        CC="$cc" CFLAGS="-O2 -ffunction-sections -fdata-sections"
    make -j"$(nproc)"
    make install
    mkdir -p "$prefix/share/licenses/mpfr"
    cp COPYING.LESSER COPYING "$prefix/share/licenses/mpfr/"
}

# The modules whose code the program runs: the transform, FLINT's mpn
# helpers, its threads and memory functions, and the small-number arithmetic
# that the transform's tables are made with. The program links much more of
# FLINT (its printing and cleanup reach most modules) but never runs it.
hot_modules=(fft_small mpn_extras thread_pool thread_support generic_files ulong_extras nmod nmod_vec)

# The modules the program links, in FLINT's order. FLINT joins each
# module's files into one object, so a link takes a module whole; the
# program's link (--gc-sections) then keeps only the functions its calls
# reach, through FLINT's printing and error paths too, and GNU ld leaves a
# reference made only from a function it drops unresolved. So on Linux the
# other modules are not built and the program keeps the same functions; a
# call into a module left out fails the program's link, naming the
# function.
linked_modules=(generic_files thread_pool thread_support ulong_extras long_extras double_extras mpn_extras
    nmod nmod_vec fmpz fmpz_vec fmpz_poly fmpq fft fft_small fmpz_extras mag arf arb hypgeom)

# make's variables for the program's FLINT, from configure's Makefile: the
# hot modules as configure made them, -O3 and each module's own flags, and
# the rest without optimization or debug information, which takes half the
# time to compile and leaves out no function.
set_mixed_flags() {
    local configured module own
    configured=$(sed -n 's/^CFLAGS:=//p' Makefile)
    case " $configured " in
    *" -O3 "*) ;;
    *) echo "configure's CFLAGS ($configured) have no -O3 to trade"; return 1 ;;
    esac
    local cold=" $configured "
    cold=${cold/ -O3 / -O0 }
    cold=${cold/ -g / }
    mixed_flags=("CFLAGS=${cold# }")
    if [ "$modules" = linked ]; then
        for module in "${linked_modules[@]}"; do
            [ -d "src/$module" ] || { echo "FLINT has no module $module"; return 1; }
        done
        mixed_flags+=("DIRS=${linked_modules[*]}")
    fi
    for module in "${hot_modules[@]}"; do
        own=$(sed -n "s/^${module}_CFLAGS:=//p" Makefile)
        mixed_flags+=("${module}_CFLAGS=-g -O3${own:+ $own}")
    done
}

build_flint() {
    cd "$work/flint"
    ./bootstrap.sh
    # AVX2 and FMA for the transform, and no newer instruction set; sections
    # of their own, so that the linker keeps only the functions called.
    ./configure --prefix="$prefix" --disable-shared --enable-static --with-pic --enable-avx2 "${host_options[@]}" \
        CC="$cc" CFLAGS="-O3 -march=x86-64-v3 -ffunction-sections -fdata-sections"
    grep -q '^#define FLINT_HAVE_FFT_SMALL 1' src/flint-config.h || { echo "configure left fft_small out"; return 1; }
    mixed_flags=()
    if [ "$flags" = mixed ]; then
        set_mixed_flags
    fi
    make -j"$(nproc)" "${mixed_flags[@]}"
    make install "${mixed_flags[@]}"
    # The program links FLINT in, so its packages carry FLINT's licence.
    mkdir -p "$prefix/share/licenses/flint"
    cp COPYING COPYING.LESSER "$prefix/share/licenses/flint/"
}

if [ -n "$versions" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" != "$versions" ]; then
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
step flint-source "fetching the source packages from $suite (FLINT ${flint_version:-$peer_series}${host:+, MPFR $mpfr_version})" \
    fetch_sources
if [ -z "$flint_version" ]; then
    flint_version=$(cat "$work/version")
    case $flint_version in
    "$peer_series".*) ;;
    *) err "$suite's FLINT is $flint_version, not of the $peer_series series" ;;
    esac
    versions="FLINT $flint_version from $suite, gcc $compiler_version"
fi
rm -rf "$prefix"
if [ -n "${host:-}" ]; then
    step mpfr-build "building MPFR for $host into $prefix" build_mpfr
fi
step flint-build "building FLINT${host:+ for $host} into $prefix ($how_long)" build_flint
echo "$versions" >"$stamp"
took "FLINT ready"

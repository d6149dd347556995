#!/usr/bin/env python3
"""Prints how the factorial console compares with its two yardsticks.

Usage: bench/run.py [BUILD_DIR] [--probe THREAD_SCALING_C] [--ten-million | --timeline]
  BUILD_DIR: default build/release, built first with its preset.
  --probe: the thread-scaling probe's source (default ../shared/tools/
  thread_scaling.c beside the clone), run beside each CPU count so that a
  busy host can be told from a slow program.

1. One turn of 1000000! into a pipe on 1, 2, 4 and 8 CPUs and on all of
   them (taskset -c 0-(k-1)), in 3 rounds of three runs: the program; its
   peer, FLINT 3.6's fmpz_fac_ui and fmpz_get_str on as many CPUs and
   threads (bench/flint_peer_factorial.c, against the FLINT that
   scripts/setup-flint.sh --peer builds once from Debian sid's source
   package; left out, and said, where that cannot be made); and GMP alone
   (reference_factorial) on one CPU. Each round's wall-time and peak memory
   ratios, and in how many rounds each target held. Targets: wall against
   FLINT <= 0.85x, 0.75x, 0.70x, 0.60x on 1, 2, 4, 8 CPUs; against GMP
   alone <= 0.40x, 0.26x, 0.20x, 0.14x, all CPUs no slower than 8; peak
   memory no more than FLINT's, <= 1.5x GMP alone's on one CPU and 3.0x on
   every count.
2. Ten turns of 1000000! in one run against one: peak memory, the
   largest of 3 runs of ten against the largest of 30 single turns,
   target <= 1.1x (and <= 3.0x of GMP alone).
3. 100000 small turns from a file, output into a pipe read by this process,
   against plain C stdio (stdio_dialogue): CPU time, target at least 20x
   less; wall time printed too (process start-up dominates it).
4. One product of two numbers the size of 1000000!'s halves (144000
   limbs), the program's way (bench/product_bench) against GMP's mpn_mul
   on one thread, on 1 and 8 threads, 3 paired rounds: targets <= 0.35x
   on one thread, 0.12x on 8.
5. With --ten-million: 10000000! as in 1, on 1 and 8 CPUs and all of them,
   targets wall against FLINT <= 0.85x on one CPU and 0.50x on 8, against
   GMP alone <= 0.30x and 0.09x; and the product of its halves' size
   (1700000 limbs) as in 4.
With --timeline, instead: the phases of 1000000! and 10000000! on each
CPU count (the product, the reciprocal, the powers, the root's division,
the halves' fractions, each level of splits, the leaves), from a build
configured with FACTORIAL_TIMELINE=ON in build/timeline.

Peak memory is /usr/bin/time's %M for the measured program alone: a child
forked from Python would carry Python's own resident size into ru_maxrss.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = 5
TIME = "/usr/bin/time"


def run(argv, stdin, cpus=None):
    """Runs argv (under taskset on CPUs 0..cpus-1 if given) with stdin (bytes
    or an open file), reading its output from a pipe. Returns (output, wall
    seconds, cpu seconds, peak memory in KiB). The peak is /usr/bin/time's;
    the CPU time is that of time and the program, to the microsecond (time's
    own is negligible, and its %U %S count only hundredths)."""
    pin = ["taskset", "-c", f"0-{cpus - 1}"] if cpus else []
    with tempfile.NamedTemporaryFile(mode="r") as usage:
        command = [TIME, "-o", usage.name, "-f", "%M"] + pin + argv
        start = time.perf_counter()
        child = subprocess.Popen(command, stdin=subprocess.PIPE if isinstance(stdin, bytes) else stdin,
                                 stdout=subprocess.PIPE)
        if isinstance(stdin, bytes):
            child.stdin.write(stdin)
            child.stdin.close()
        chunks = []
        while chunk := os.read(child.stdout.fileno(), 1 << 20):
            chunks.append(chunk)
        _, status, rusage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit(f"{argv[0]} exited with {os.waitstatus_to_exitcode(status)}")
        peak = int(usage.read().split()[-1])
    return b"".join(chunks), wall, rusage.ru_utime + rusage.ru_stime, peak


def paired(ours, ref, runs=RUNS):
    """Runs the two (each a function returning run()'s tuple) in turn, so that
    a busy moment of the machine falls on both alike. Returns their medians
    (output, wall, cpu, peak) and the median ratios of the pairs (wall, cpu)."""
    a, b = [], []
    for _ in range(runs):
        a.append(ours())
        b.append(ref())

    def median(results):
        return (results[0][0], statistics.median(r[1] for r in results),
                statistics.median(r[2] for r in results), max(r[3] for r in results))

    wall = statistics.median(x[1] / y[1] for x, y in zip(a, b))
    cpu = statistics.median(x[2] / y[2] for x, y in zip(a, b))
    return median(a), median(b), wall, cpu


def probe_ratio(probe, threads):
    """The probe's slowest product with `threads` threads on as many CPUs,
    over the mean with one: near 1 on a host whose cores multiply at full
    speed side by side."""
    if probe is None:
        return None

    def seconds(k):
        out = subprocess.run(["taskset", "-c", f"0-{k - 1}", probe, str(k), "3000000", "10"],
                             check=True, capture_output=True, text=True).stdout
        return float(out.split("slowest ")[1].split()[0]), float(out.split("mean ")[1].split()[0])

    return seconds(threads)[0] / seconds(1)[1]


def cpu_counts():
    available = len(os.sched_getaffinity(0))
    return [k for k in (1, 2, 4, 8) if k < available] + [available]


# Wall-time targets by CPU count, against GMP alone on one CPU and against
# FLINT's own factorial and conversion on as many CPUs; "all" is every CPU
# the benchmark may use, no slower than 8. Peak memory: at most FLINT's, and
# 1.5x GMP alone's on one CPU, 3.0x on every count.
TARGETS = {
    1000000: {1: 0.40, 2: 0.26, 4: 0.20, 8: 0.14},
    10000000: {1: 0.30, 8: 0.09},
}
PEER_TARGETS = {
    1000000: {1: 0.85, 2: 0.75, 4: 0.70, 8: 0.60},
    10000000: {1: 0.85, 8: 0.50},
}
PRODUCT_TARGETS = {1: 0.35, 8: 0.12}
PEER_SERIES = "3.6"


def flint_peer(build):
    """FLINT 3.6 for the benchmark alone (scripts/setup-flint.sh --peer) and
    the peer program built against it: (binary, version), or None where it
    cannot be made, which is said and the benchmark goes on without it."""
    setup = subprocess.run(["scripts/setup-flint.sh", "--peer"], stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True)
    if setup.returncode != 0:
        reason = setup.stderr.strip().splitlines()[-1] if setup.stderr.strip() else f"status {setup.returncode}"
        print(f"FLINT {PEER_SERIES} could not be made ({reason}): the benchmark goes on without it")
        return None
    cache = os.environ.get("FACTORIAL_CACHE", os.path.expanduser("~/.cache/factorial"))
    prefix = os.path.join(cache, f"flint-peer-{PEER_SERIES}")
    binary = os.path.join(build, "bench", "flint_peer_factorial")
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "flint_peer_factorial.c")
    subprocess.run(["cc", "-O2", "-Wall", "-Wextra", "-Werror", "-I", f"{prefix}/include", source,
                    f"{prefix}/lib/libflint.a", "-lmpfr", "-lgmp", "-lpthread", "-lm", "-o", binary], check=True)
    with open(os.path.join(prefix, "versions")) as stamp:
        version = stamp.read().split()[1]
    return binary, version


def met(ratios, target):
    return "-" if target is None else f"{sum(r <= target for r in ratios)}/{len(ratios)}"


def shown(ratios):
    return " ".join(f"{r:.3f}x" for r in ratios)


def large_turn(build, probe, n, counts, runs, peer):
    """n! in one turn through the dialogue on each CPU count, in `runs`
    rounds of three: the program, FLINT's fmpz_fac_ui and fmpz_get_str on
    as many CPUs and threads (where the peer could be made), and GMP alone on
    one CPU. Each round's ratios, and in how many each target held (two of
    three make it)."""
    ours_argv = [f"{build}/factorial"]
    ref_argv = [f"{build}/bench/reference_factorial", str(n)]
    stdin = b"%d\nn\n" % n
    peer_name = f"FLINT {peer[1]}" if peer else "FLINT (not made)"
    print(f"{n}! in one turn, into a pipe: the program against {peer_name} on as many CPUs and GMP alone on one "
          f"({runs} rounds)")
    best_on_eight = None
    for k in counts:
        against_gmp, against_peer, memory_gmp, memory_peer, seconds, peaks = [], [], [], [], [], []
        for _ in range(runs):
            ours = run(ours_argv, stdin, k)
            theirs = run([peer[0], str(n), str(k)], b"", k) if peer else None
            ref = run(ref_argv, b"", 1)
            if ref[0] not in ours[0]:
                sys.exit(f"the result of {n}! differs from GMP's")
            if theirs and theirs[0] != ref[0]:
                sys.exit(f"FLINT's {n}! differs from GMP's")
            against_gmp.append(ours[1] / ref[1])
            memory_gmp.append(ours[3] / ref[3])
            if theirs:
                against_peer.append(ours[1] / theirs[1])
                memory_peer.append(ours[3] / theirs[3])
            seconds.append((ours[1], theirs[1] if theirs else float("nan"), ref[1]))
            peaks.append((ours[3], theirs[3] if theirs else 0, ref[3]))
        gmp_target = TARGETS[n].get(k)
        if k == 8:
            best_on_eight = sorted(against_gmp)[len(against_gmp) // 2]
        if gmp_target is None and k > 8 and best_on_eight is not None:
            gmp_target = best_on_eight  # no slower than on 8
        peer_target = PEER_TARGETS[n].get(k)
        memory_target = 1.5 if k == 1 else 3.0
        ratio = probe_ratio(probe, k)
        probe_shown = "-" if ratio is None else f"{ratio:.2f}x"
        middle = sorted(seconds)[len(seconds) // 2]
        top = [max(p[i] for p in peaks) / 1024 for i in range(3)]
        print(f"  {k} CPUs (probe {probe_shown}); seconds, median round: program {middle[0]:.3f}, "
              f"FLINT {middle[1]:.3f}, GMP alone {middle[2]:.3f}")
        if peer:
            print(f"    wall / FLINT      {shown(against_peer):26} {met(against_peer, peer_target):>4}"
                  + (f" (<= {peer_target:.2f}x)" if peer_target else ""))
        print(f"    wall / GMP alone  {shown(against_gmp):26} {met(against_gmp, gmp_target):>4}"
              + (f" (<= {gmp_target:.2f}x)" if gmp_target else ""))
        if peer:
            print(f"    peak / FLINT      {shown(memory_peer):26} {met(memory_peer, 1.0):>4} (<= 1.00x)")
        print(f"    peak / GMP alone  {shown(memory_gmp):26} {met(memory_gmp, memory_target):>4} "
              f"(<= {memory_target:.2f}x)")
        print(f"    peak MiB, largest: program {top[0]:.1f}, FLINT {top[1]:.1f}, GMP alone {top[2]:.1f}")


def product(build, probe, limbs):
    """One product of `limbs`-limb numbers by the program's way on 1 and 8
    threads (on as many CPUs), paired in each round with mpn_mul on one."""
    print(f"one product of two {limbs}-limb numbers against mpn_mul on one thread (3 paired rounds)")
    print("  threads   ratio of each round      met           probe")
    available = len(os.sched_getaffinity(0))
    for k in [t for t in (1, 8) if t <= available]:
        out = subprocess.run(["taskset", "-c", f"0-{k - 1}", f"{build}/bench/product_bench", str(limbs), str(k), "3"],
                             check=True, capture_output=True, text=True).stdout
        ratios = [float(line.split("ratio ")[1]) for line in out.splitlines()]
        way = out.split("(")[1].split(")")[0]
        met = f"{sum(r <= PRODUCT_TARGETS[k] for r in ratios)}/{len(ratios)}"
        ratio = probe_ratio(probe, k)
        shown = "-" if ratio is None else f"{ratio:.2f}x"
        print(f"  {k:7}   {' '.join(f'{r:.3f}x' for r in ratios):24} {met:>4} (<= {PRODUCT_TARGETS[k]}x)  "
              f"{shown:>5}   {way}")


def ten_turns(build):
    # A turn's peak varies from run to run with how its threads meet, and
    # three runs of ten hold 30 turns: their largest is set against the
    # largest of as many single turns, so that what the comparison shows is
    # what ten turns in one run add, not the larger sample.
    argv = [f"{build}/factorial"]
    runs = 3
    one = [run(argv, b"1000000\nn\n")[3] for _ in range(10 * runs)]
    ten = [run(argv, b"1000000\ns\n" * 9 + b"1000000\nn\n")[3] for _ in range(runs)]
    ref = run([f"{build}/bench/reference_factorial", "1000000"], b"", 1)[3]
    print(f"ten turns of 1000000! in one run on all CPUs, against one (the largest of {runs} runs of ten "
          f"and of {10 * runs} single turns)")
    print(f"  peak memory {max(ten) / 1024:.1f} MiB against {max(one) / 1024:.1f} MiB: "
          f"{max(ten) / max(one):.2f}x (target <= 1.1x), {max(ten) / ref:.2f}x GMP alone's (target <= 3.0x)")


def small_turns(build):
    turns = 100000
    with tempfile.NamedTemporaryFile(delete=False) as f:
        f.write(b"".join(b"%d\ns\n" % (i % 13) for i in range(turns - 1)) + b"12\nn\n")
        path = f.name
    try:
        ours, ref, wall, cpu = paired(lambda: run([f"{build}/factorial"], open(path, "rb")),
                                      lambda: run([f"{build}/bench/stdio_dialogue"], open(path, "rb")),
                                      runs=3 * RUNS)
    finally:
        os.unlink(path)
    if ours[0] != ref[0]:
        sys.exit("the small turns' output differs from the stdio version's")
    print(f"{turns} small turns, input from a file, output into a pipe (median of {3 * RUNS} paired runs)")
    print(f"  factorial:           wall {ours[1]:.3f} s   cpu {ours[2]:.3f} s")
    print(f"  C stdio version:     wall {ref[1]:.3f} s   cpu {ref[2]:.3f} s")
    print(f"  less cpu:            {1 / cpu:.1f}x (target >= 20x); wall {1 / wall:.1f}x (no target)")


def timeline():
    """A build that prints each threaded factorial's phases, run once per CPU count."""
    build = "build/timeline"
    subprocess.run(["cmake", "--preset", "timeline"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build], check=True, stdout=subprocess.DEVNULL)
    for n in (1000000, 10000000):
        for k in cpu_counts()[1:]:
            spans = subprocess.run(["taskset", "-c", f"0-{k - 1}", f"{build}/factorial"], input=b"%d\nn\n" % n,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True).stderr.decode()
            print(f"phases of {n}! on {k} CPUs (phase, spans, from s, to s, busy s summed over threads)")
            for line in sorted(spans.splitlines()[1:], key=lambda line: float(line.split()[-3])):
                print("  " + line.removeprefix("timeline: "))


def build_probe(source, build):
    if not os.path.exists(source):
        print(f"no thread-scaling probe at {source}: its ratio is not shown")
        return None
    binary = os.path.join(build, "thread_scaling")
    subprocess.run(["cc", "-O2", source, "-o", binary, "-lgmp", "-lpthread"], check=True)
    return binary


def main():
    args = sys.argv[1:]
    here = os.path.dirname(os.path.abspath(__file__))
    probe = os.path.join(here, "..", "..", "shared", "tools", "thread_scaling.c")
    if "--probe" in args:
        probe = args.pop(args.index("--probe") + 1)
        args.remove("--probe")
    flags = {flag: flag in args for flag in ("--ten-million", "--timeline")}
    args = [a for a in args if a not in flags]
    build = args[0] if args else "build/release"
    if not args:
        subprocess.run(["cmake", "--preset", "release"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", "--preset", "release"], check=True, stdout=subprocess.DEVNULL)
    if not os.access(TIME, os.X_OK):
        sys.exit(f"{TIME} is missing: apt-get install time")
    if flags["--timeline"]:
        timeline()
        return
    probe = build_probe(probe, build)
    peer = flint_peer(build)
    large_turn(build, probe, 1000000, cpu_counts(), 3, peer)
    ten_turns(build)
    small_turns(build)
    product(build, probe, 144000)
    if flags["--ten-million"]:
        available = len(os.sched_getaffinity(0))
        large_turn(build, probe, 10000000, [k for k in (1, 8) if k < available] + [available], 3, peer)
        product(build, probe, 1700000)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Prints how the factorial console compares with its two yardsticks.

Usage: bench/run.py [BUILD_DIR]   (default build/release, built with its preset)

1. One turn of 1000000! into a pipe, against GMP alone (reference_factorial):
   wall time on all CPUs and peak memory, targets at most 0.35x and 2.5x;
   CPU time with both pinned to one CPU, target at most 1.05x.
2. 100000 small turns from a file, output into a pipe read by this process,
   against plain C stdio (stdio_dialogue): wall time; target at least 20x faster.
3. The library's factorial alone for 3000000! and 10000000!, beyond the
   dialogue's limit, against GMP alone: wall time (no target).
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = 5


def run(argv, stdin):
    """Runs argv with stdin (bytes or an open file), reading its output from a
    pipe. Returns (output, wall seconds, cpu seconds, peak memory in KiB)."""
    start = time.perf_counter()
    child = subprocess.Popen(argv, stdin=subprocess.PIPE if isinstance(stdin, bytes) else stdin,
                             stdout=subprocess.PIPE)
    if isinstance(stdin, bytes):
        child.stdin.write(stdin)
        child.stdin.close()
    chunks = []
    while chunk := os.read(child.stdout.fileno(), 1 << 20):
        chunks.append(chunk)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit(f"{argv[0]} exited with {child.returncode}")
    return b"".join(chunks), wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def median_of(results):
    return (results[0][0], statistics.median(r[1] for r in results),
            statistics.median(r[2] for r in results), max(r[3] for r in results))


def paired(ours_argv, ours_stdin, ref_argv, ref_stdin, runs=RUNS):
    """Runs both programs in turn, so that a busy moment on the machine falls
    on both alike. Returns the medians of each and the median ratios of the
    pairs: (ours, ref, wall ratio, cpu ratio)."""
    ours, ref = [], []
    for _ in range(runs):
        ours.append(run(ours_argv, ours_stdin()))
        ref.append(run(ref_argv, ref_stdin()))
    wall = statistics.median(o[1] / r[1] for o, r in zip(ours, ref))
    cpu = statistics.median(o[2] / r[2] for o, r in zip(ours, ref))
    return median_of(ours), median_of(ref), wall, cpu


def large_turn(build):
    ours_argv = [f"{build}/factorial"]
    ref_argv = [f"{build}/bench/reference_factorial", "1000000"]
    turn = lambda: b"1000000\nn\n"
    none = lambda: b""
    ours, ref, wall, _ = paired(ours_argv, turn, ref_argv, none)
    if ref[0] not in ours[0]:
        sys.exit("the large result differs from GMP's")
    memory = ours[3] / ref[3]
    print(f"1000000! in one turn on all {os.cpu_count()} CPUs (median of {RUNS} paired runs)")
    print(f"  factorial:           wall {ours[1]:.3f} s   cpu {ours[2]:.3f} s   peak memory {ours[3] / 1024:.1f} MiB")
    print(f"  GMP alone:           wall {ref[1]:.3f} s   cpu {ref[2]:.3f} s   peak memory {ref[3] / 1024:.1f} MiB")
    print(f"  ratio:               wall {wall:.3f}x (target <= 0.35x)   memory {memory:.3f}x (target <= 2.5x)")
    pin = ["taskset", "-c", "0"]
    ours, ref, _, cpu = paired(pin + ours_argv, turn, pin + ref_argv, none)
    print(f"the same pinned to one CPU (taskset -c 0, median of {RUNS} paired runs)")
    print(f"  factorial:           cpu {ours[2]:.3f} s   GMP alone: cpu {ref[2]:.3f} s")
    print(f"  ratio:               cpu {cpu:.3f}x (target <= 1.05x)")


def library_alone(build):
    for n in (3000000, 10000000):
        ours, ref, wall, _ = paired([f"{build}/bench/library_factorial", str(n)], lambda: b"",
                                    [f"{build}/bench/reference_factorial", str(n)], lambda: b"", runs=3)
        if ours[0] != ref[0]:
            sys.exit(f"the library's {n}! differs from GMP's")
        print(f"{n}! by the library alone (median of 3 paired runs): wall {ours[1]:.2f} s against "
              f"{ref[1]:.2f} s for GMP alone, {wall:.3f}x")


def small_turns(build):
    turns = 100000
    with tempfile.NamedTemporaryFile(delete=False) as f:
        f.write(b"".join(b"%d\ns\n" % (i % 13) for i in range(turns - 1)) + b"12\nn\n")
        path = f.name
    try:
        def opened():
            return open(path, "rb")
        ours, ref, wall, _ = paired([f"{build}/factorial"], opened,
                                    [f"{build}/bench/stdio_dialogue"], opened, runs=3 * RUNS)
    finally:
        os.unlink(path)
    if ours[0] != ref[0]:
        sys.exit("the small turns' output differs from the stdio version's")
    print(f"{turns} small turns, input from a file, output into a pipe (median of {3 * RUNS} paired runs)")
    print(f"  factorial:           wall {ours[1]:.3f} s   cpu {ours[2]:.3f} s")
    print(f"  C stdio version:     wall {ref[1]:.3f} s   cpu {ref[2]:.3f} s")
    print(f"  speed-up:            {1 / wall:.1f}x (target >= 20x)")


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/release"
    if len(sys.argv) == 1:
        subprocess.run(["cmake", "--preset", "release"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", "--preset", "release"], check=True, stdout=subprocess.DEVNULL)
    large_turn(build)
    small_turns(build)
    library_alone(build)


if __name__ == "__main__":
    main()

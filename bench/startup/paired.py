#!/usr/bin/env python3
"""Paired runs of two programs, alternating A B A B: wall time and peak
resident memory of each run, and the ratio B / A within each pair.

    paired.py RUNS A B      (prints one table; both programs get no arguments)
"""
import os
import statistics
import sys
import time


def run(program):
    """Wall seconds and peak resident KiB of one run, its output discarded."""
    null = os.open(os.devnull, os.O_WRONLY)
    actions = [(os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, null, 2)]
    start = time.perf_counter()
    pid = os.posix_spawn(program, [program], os.environ, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    os.close(null)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{program} failed: {status}")
    return wall, usage.ru_maxrss


def quartiles(values):
    q1, median, q3 = statistics.quantiles(values, n=4, method="inclusive")
    return q1, median, q3


def main():
    runs, a, b = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    for _ in range(3):  # warm the page cache and the font cache
        run(a), run(b)
    pairs = [(run(a), run(b)) for _ in range(runs)]
    wall_a = [p[0][0] * 1000 for p in pairs]
    wall_b = [p[1][0] * 1000 for p in pairs]
    ratios = [wb / wa for wa, wb in zip(wall_a, wall_b)]
    rss_a = [p[0][1] / 1024 for p in pairs]
    rss_b = [p[1][1] / 1024 for p in pairs]
    row = "{:<34} {:>22} {:>22} {:>22}"
    span = lambda q: f"{q[1]:.2f} ({q[0]:.2f}-{q[2]:.2f})"
    print(row.format(f"paired runs: {runs}", "bare Qt", "program", "program / bare"))
    print(row.format("wall ms, median (quartiles)", span(quartiles(wall_a)), span(quartiles(wall_b)),
                     span(quartiles(ratios))))
    print(row.format("peak RSS MiB, median", f"{statistics.median(rss_a):.2f}", f"{statistics.median(rss_b):.2f}",
                     f"{statistics.median(rss_b) - statistics.median(rss_a):+.2f} MiB"))


if __name__ == "__main__":
    main()

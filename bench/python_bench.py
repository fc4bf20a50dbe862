#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Throughput of the Python module against OpenCC's command line and Morvane's own, in MiB per CPU
second, and of the Dask example with 1 and 2 workers in MiB per second of wall-clock time. Small
runs, each repeated: prints the median and the range.

Text: words of rime-essay's frequency list (Debian rime-essay) made Simplified with morvane
itself, drawn by frequency into short strings of 4 to 40 characters with punctuation.

Usage (with the built module on PYTHONPATH, /usr/bin/python3):
  python_bench.py MORVANE_BINARY [--runs N] [--large-mib M] [--dask]
"""
import argparse
import os
import random
import resource
import statistics
import subprocess
import sys
import tempfile
import time

import morvane

ESSAY = "/usr/share/rime-data/essay.txt"
EXAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "dask",
                       "convert_folder.py")


def short_strings(count):
    words, weights = [], []
    with open(ESSAY, encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) >= 2 and parts[0] and parts[1].isdigit():
                words.append(parts[0])
                weights.append(int(parts[1]))
    words = morvane.convert(words, "t2s")
    rng = random.Random(20261213)
    drawn = rng.choices(words, weights, k=count * 8)
    out, at = [], 0
    for _ in range(count):
        n = rng.randint(1, 12)
        text = "".join(drawn[at:at + n])[:40] + rng.choice("，。？！、")
        at += n
        out.append(text)
    return out


def cpu_seconds():
    """This process's and its finished children's CPU time, to the microsecond (os.times()
    counts in ticks of 10 ms, a quarter of a short run)."""
    children = resource.getrusage(resource.RUSAGE_CHILDREN)
    return time.process_time() + children.ru_utime + children.ru_stime


def timed(function, runs):
    """CPU seconds of each run, this process's and its children's: on a machine whose cores
    other work shares, wall-clock time measures the others as much as the conversion."""
    times = []
    for _ in range(runs):
        before = cpu_seconds()
        function()
        times.append(cpu_seconds() - before)
    return times


def report(name, mib, times):
    rates = sorted(mib / t for t in times)
    print(f"  {name:46s} {statistics.median(rates):9.1f} MiB per CPU second  "
          f"(range {rates[0]:.1f} to {rates[-1]:.1f}, {len(rates)} runs)")
    return statistics.median(rates)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--large-mib", type=int, default=32)
    parser.add_argument("--dask", action="store_true")
    args = parser.parse_args()
    env = dict(os.environ, XDG_CONFIG_HOME=tempfile.gettempdir() + "/morvane-bench-config")

    with tempfile.TemporaryDirectory() as scratch:
        strings = short_strings(100_000)
        mib = sum(len(s.encode()) for s in strings) / 1048576
        print(f"100,000 short strings, {mib:.2f} MiB of UTF-8, s2t:")
        morvane.convert(strings[:10], "s2t")  # the tables, once per process
        one_call = report("morvane.convert(list)", mib,
                          timed(lambda: morvane.convert(strings, "s2t"), args.runs))
        per_string = report("[morvane.convert(s) for s in list]", mib,
                            timed(lambda: [morvane.convert(s, "s2t") for s in strings], args.runs))
        lines = os.path.join(scratch, "lines.txt")
        with open(lines, "w", encoding="utf-8") as f:
            f.write("\n".join(strings) + "\n")
        opencc = report("opencc -c s2t (the same lines as one file)", mib, timed(
            lambda: subprocess.run(["opencc", "-c", "s2t", "-i", lines, "-o", lines + ".out"],
                                   check=True), max(2, args.runs // 2)))
        print(f"  ratio to OpenCC's command line: list {one_call / opencc:.0f}x, "
              f"string by string {per_string / opencc:.0f}x")

        big = "".join(strings)
        while len(big.encode()) < args.large_mib * 1048576:
            big += big
        big_mib = len(big.encode()) / 1048576
        path = os.path.join(scratch, "big.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write(big)
        print(f"one string of {big_mib:.0f} MiB, s2t:")
        python = report("morvane.convert(str)", big_mib,
                        timed(lambda: morvane.convert(big, "s2t"), args.runs))
        cli = report("morvane -x s2t FILE -o FILE (command line)", big_mib, timed(
            lambda: subprocess.run([args.binary, "-x", "s2t", path, "-o", path + ".out"],
                                   check=True, env=env), args.runs))
        print(f"  Python module at {100 * python / cli:.0f}% of the command line")

        if args.dask:
            folder = os.path.join(scratch, "corpus")
            os.makedirs(folder)
            data = big.encode("gbk", errors="replace")[:4 * 1048576]
            for i in range(24):
                with open(os.path.join(folder, f"{i:02}.txt"), "wb") as f:
                    f.write(data)
            print("Dask example, 24 files of 4 MiB GBK to UTF-8 with s2t, tasks of 8 MiB:")
            for workers in (1, 2):
                rates = []
                for _ in range(3):
                    run = subprocess.run(
                        [sys.executable, EXAMPLE, folder, os.path.join(scratch, "out"), "--from",
                         "GBK", "--chinese", "s2t", "--workers", str(workers), "--task-mib", "8"],
                        check=True, capture_output=True, text=True)
                    rates.append(float(run.stdout.split()[-2]))
                rates.sort()
                print(f"  {workers} worker(s): {statistics.median(rates):.1f} MiB/s "
                      f"(range {rates[0]:.1f} to {rates[-1]:.1f}, 3 runs)")


if __name__ == "__main__":
    main()

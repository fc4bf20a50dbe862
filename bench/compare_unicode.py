#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Times Morvane's Unicode command line against OpenCC and iconv and prints its goals.

Source: 16 MiB of UTF-8 text, the start of the benchmark corpus (bench/make_corpus.py) decoded
from GBK; the same text in GBK for `/B /T`. Each job runs RUNS times in turn with the others; the
median wall time gives MiB/s of input, and each ratio's spread over the rounds is shown.

Usage: compare_unicode.py MORVANE_BINARY WORK_DIR
"""
import os
import statistics
import subprocess
import sys
import time

RUNS = int(os.environ.get("MORVANE_BENCH_RUNS", "5"))
SAMPLE_MIB = 16
HERE = os.path.dirname(os.path.abspath(__file__))


def timed(command, work, stdin_path=None, env=None):
    """Wall seconds and peak resident KiB of one run, its output thrown away. The output file of
    the run before is removed and dirty pages flushed first, so that no run pays for replacing
    a file (Morvane waits for the old contents' replacement to reach the disk) or for another
    run's writing."""
    out = os.path.join(work, "out-unicode.txt")
    if os.path.exists(out):
        os.remove(out)
    os.sync()
    rss_file = os.path.join(work, "rss-unicode.txt")
    stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
    start = time.perf_counter()
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss_file] + command, check=True,
                   stdin=stdin, stdout=subprocess.DEVNULL, env=env)
    elapsed = time.perf_counter() - start
    if stdin_path:
        stdin.close()
    with open(rss_file) as f:
        return elapsed, int(f.read().split()[-1])


def samples(work):
    """The UTF-8 sample, its GBK twin and a one-line file, made once."""
    corpus = os.path.join(work, "corpus-gbk.txt")
    if not os.path.exists(corpus):
        subprocess.run([sys.executable, os.path.join(HERE, "make_corpus.py"), work,
                        str(SAMPLE_MIB * 2)], check=True)
    utf8 = os.path.join(work, "unicode-sample-utf8.txt")
    gbk = os.path.join(work, "unicode-sample-gbk.txt")
    line = os.path.join(work, "unicode-one-line.txt")
    if not os.path.exists(line):
        with open(corpus, "rb") as f:
            text = f.read(SAMPLE_MIB << 20).decode("gbk", errors="ignore")
        data = text.encode("utf-8")[:SAMPLE_MIB << 20]
        data = data[:data.rfind(b"\n") + 1]
        with open(utf8, "wb") as f:
            f.write(data)
        with open(gbk, "wb") as f:
            f.write(data.decode("utf-8").encode("gbk"))
        with open(line, "wb") as f:
            f.write(data[:data.find(b"\n") + 1])
    return utf8, gbk, line


def main():
    morvane, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    utf8, gbk, line = samples(work)
    out = os.path.join(work, "out-unicode.txt")
    glossary_env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"))
    utf8_mib = os.path.getsize(utf8) / (1 << 20)
    gbk_mib = os.path.getsize(gbk) / (1 << 20)
    jobs = {
        "x": ([morvane, "-x", "s2t", utf8, "-o", out], None, None, utf8_mib),
        "opencc": (["opencc", "-c", "s2t.json", "-i", utf8, "-o", out], None, None, utf8_mib),
        "BT": ([morvane, "/B", "/T", "/S", gbk, "/D", out], None, glossary_env, gbk_mib),
        "copy": ([morvane, "-f", "UTF-8", "-t", "UTF-8", utf8, "-o", out], None, None, utf8_mib),
        "iconv": (["iconv", "-f", "UTF-8", "-t", "UTF-8", "-o", out, utf8], None, None, utf8_mib),
        "stdin": ([morvane, "-x", "s2t"], utf8, None, utf8_mib),
        "line": ([morvane, "-x", "s2t", line, "-o", out], None, None, 0),
        "line-opencc": (["opencc", "-c", "s2t.json", "-i", line, "-o", out], None, None, 0),
    }
    times = {name: [] for name in jobs}
    peak = {name: 0 for name in jobs}
    for _ in range(RUNS):
        for name, (command, stdin, env, _) in jobs.items():
            elapsed, rss = timed(command, work, stdin, env)
            times[name].append(elapsed)
            peak[name] = max(peak[name], rss)
    if os.path.exists(out):
        os.remove(out)
    rate = {name: (jobs[name][3] / statistics.median(t) if jobs[name][3] else 0)
            for name, t in times.items()}

    print(f"Source: {utf8_mib:.1f} MiB of UTF-8 text ({gbk_mib:.1f} MiB as GBK); "
          f"median of {RUNS} runs")
    print()
    print("| job | command | MiB/s | median seconds | peak memory |")
    print("|---|---|---|---|---|")
    names = {
        "x": "`morvane -x s2t FILE -o OUT`",
        "opencc": "`opencc -c s2t.json`",
        "BT": "`morvane /B /T` (GBK, shipped glossary of the corpus)",
        "copy": "`morvane -f UTF-8 -t UTF-8`",
        "iconv": "`iconv -f UTF-8 -t UTF-8`",
        "stdin": "`morvane -x s2t <FILE >/dev/null`",
        "line": "`morvane -x s2t` on one line",
        "line-opencc": "`opencc -c s2t.json` on one line",
    }
    for name in jobs:
        mib_s = f"{rate[name]:.1f}" if rate[name] else ""
        print(f"| {name} | {names[name]} | {mib_s} | {statistics.median(times[name]):.3f} | "
              f"{peak[name] / 1024:.1f} MiB |")
    print()

    def ratio(job, against, per_mib):
        """Median ratio of job's speed to another's, and its lowest and highest round."""
        scale = (jobs[job][3] / jobs[against][3]) if per_mib else 1
        rounds = [t_against / t_job * scale for t_job, t_against in zip(times[job], times[against])]
        median = statistics.median(times[against]) / statistics.median(times[job]) * scale
        return median, f"{median:.2f}x (rounds: {min(rounds):.2f}-{max(rounds):.2f})"

    s2t, s2t_text = ratio("x", "opencc", True)
    bt, bt_text = ratio("x", "BT", True)
    copy, copy_text = ratio("copy", "iconv", True)
    start, start_text = ratio("line", "line-opencc", False)
    memory = max(peak["x"], peak["stdin"], peak["copy"]) / 1024
    print("| goal | target | measured | |")
    print("|---|---|---|---|")
    for goal, target, text, ok in (
            ("`-x s2t` against `opencc -c s2t.json`, MiB/s", "at least 100x", s2t_text, s2t >= 100),
            ("`-x s2t` (UTF-8) against `/B /T` (GBK), MiB/s of input", "at least 0.5x", bt_text,
             bt >= 0.5),
            ("`-f UTF-8 -t UTF-8` against iconv", "at least 3x", copy_text, copy >= 3),
            ("peak memory, files and standard input", "at most 32 MiB", f"{memory:.1f} MiB",
             memory <= 32),
            ("start to finish on one line against opencc", "at least 1x", start_text, start >= 1)):
        print(f"| {goal} | {target} | {text} | {'met' if ok else 'NOT met'} |")


if __name__ == "__main__":
    main()

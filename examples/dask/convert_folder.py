#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Converts a folder of text files with morvane on a Dask cluster.

Every file under SOURCE is converted to the same relative path under DESTINATION (each written
whole or not at all). Files are grouped into tasks of about --task-mib MiB, so that small files
do not drown the scheduler in tasks; each task converts its files from path to path inside
morvane, without the interpreter's lock.

Without --scheduler the script starts a LocalCluster of --workers processes on this machine.
With --scheduler tcp://HOST:8786 it runs unchanged on a real cluster: every worker then needs
morvane installed (the Debian package, or `cmake --install`) and SOURCE and DESTINATION on a
file system all workers share, at the same paths.

    convert_folder.py corpus/ out/ --from GBK --to UTF-8 --chinese s2t --workers 2
    convert_folder.py /shared/corpus /shared/out --chinese s2tw --scheduler tcp://head:8786

Prints the number of files and bytes and the throughput; exits with 1 when a file failed (in
--strict mode, a file with a broken sequence or a character the destination lacks), naming it.
"""
import argparse
import os
import sys
import time


def convert_group(pairs, source_encoding, target_encoding, chinese, strict):
    """Runs on a worker: converts (source, destination) pairs; returns bytes read and failures."""
    import morvane

    converter = morvane.Converter(source_encoding, target_encoding, chinese or None, strict)
    done, failures = 0, []
    for source, destination in pairs:
        try:
            os.makedirs(os.path.dirname(destination), exist_ok=True)
            converter.convert_file(source, destination)
            done += os.path.getsize(source)
        except (morvane.Error, OSError) as error:
            failures.append(f"{source}: {error}")
    return done, failures


def plan(source, destination, task_bytes):
    """The files under source, in groups of about task_bytes each."""
    groups, group, size = [], [], 0
    for folder, subfolders, files in os.walk(source):
        subfolders.sort()
        for name in sorted(files):
            path = os.path.join(folder, name)
            group.append((path, os.path.join(destination, os.path.relpath(path, source))))
            size += os.path.getsize(path)
            if size >= task_bytes:
                groups.append(group)
                group, size = [], 0
    if group:
        groups.append(group)
    return groups


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("source")
    parser.add_argument("destination")
    parser.add_argument("--from", dest="source_encoding", default="UTF-8")
    parser.add_argument("--to", dest="target_encoding", default="UTF-8")
    parser.add_argument("--chinese", default="", help="s2t, t2s, s2tw, ... (none by default)")
    parser.add_argument("--strict", action="store_true",
                        help="fail a file at its first loss instead of writing U+FFFD or '?'")
    parser.add_argument("--scheduler", help="address of a running scheduler, tcp://HOST:PORT")
    parser.add_argument("--workers", type=int, default=os.cpu_count(),
                        help="worker processes of the LocalCluster (without --scheduler)")
    parser.add_argument("--task-mib", type=float, default=64.0)
    args = parser.parse_args()

    from dask.distributed import Client, LocalCluster

    cluster = None
    if args.scheduler:
        client = Client(args.scheduler)
    else:
        # One thread a process: morvane converts without the lock, but one thread already
        # keeps a core busy.
        cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                               dashboard_address=None)
        client = Client(cluster)
    groups = plan(os.path.abspath(args.source), os.path.abspath(args.destination),
                  int(args.task_mib * 1024 * 1024))
    start = time.monotonic()
    futures = client.map(convert_group, groups, source_encoding=args.source_encoding,
                         target_encoding=args.target_encoding, chinese=args.chinese,
                         strict=args.strict, pure=False)
    total, failures = 0, []
    for done, failed in client.gather(futures):
        total += done
        failures += failed
    seconds = time.monotonic() - start
    files = sum(len(group) for group in groups)
    workers = len(client.scheduler_info()["workers"])
    print(f"{files} files, {total} bytes in {seconds:.2f} s on {workers} workers: "
          f"{total / 1048576 / max(seconds, 1e-9):.1f} MiB/s")
    for failure in failures:
        print(f"failed: {failure}", file=sys.stderr)
    client.close()
    if cluster is not None:
        cluster.close()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

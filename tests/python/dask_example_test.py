#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""The Dask example (examples/dask/convert_folder.py) on a small folder with a LocalCluster of
two workers: every output byte for byte as the command line writes it, a failed file named and
left unwritten. Exits with 77 (skipped) when Dask is not installed."""
import os
import subprocess
import sys
import tempfile
import unittest

try:
    import dask.distributed  # noqa: F401
except ImportError:
    print("Dask (python3-dask, python3-distributed) is not installed")
    sys.exit(77)

BINARY = os.environ["MORVANE_BINARY"]
EXAMPLE = os.path.join(os.environ["MORVANE_SOURCE_DIR"], "examples/dask/convert_folder.py")

TEXT = "汉字头发，鼠标和软件。计算机程序员在打印“简体中文”！\r\n"


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


class DaskExample(unittest.TestCase):
    def test_folder_on_two_workers_matches_the_command_line(self):
        with tempfile.TemporaryDirectory() as scratch:
            source, target = os.path.join(scratch, "in"), os.path.join(scratch, "out")
            gbk = TEXT.encode("gbk")
            files = {"a.txt": gbk * 20000, "empty.txt": b"", "nested/deeper/b.txt": gbk[:7] + gbk,
                     "nested/c.txt": b"ascii only\n" * 100, "broken.txt": gbk + b"\xff" + gbk}
            for name, data in files.items():
                write(os.path.join(source, name), data)
            # Tasks of about 0.1 MiB: the files spread over several tasks and both workers.
            run = subprocess.run(
                [sys.executable, EXAMPLE, source, target, "--from", "GBK", "--to", "BIG5",
                 "--chinese", "s2t", "--workers", "2", "--task-mib", "0.1"],
                capture_output=True, text=True, timeout=300)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertRegex(run.stdout, r"^5 files, \d+ bytes in .* on 2 workers")
            env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(scratch, "config"))
            for name in files:
                with self.subTest(name):
                    expected = subprocess.run(
                        [BINARY, "-f", "GBK", "-t", "BIG5", "-x", "s2t",
                         os.path.join(source, name)], capture_output=True, check=True,
                        env=env).stdout
                    with open(os.path.join(target, name), "rb") as f:
                        self.assertTrue(f.read() == expected, "differs from the command line")

            # Strict: the broken file fails, named on standard error; the others are written.
            strict_target = os.path.join(scratch, "strict")
            run = subprocess.run(
                [sys.executable, EXAMPLE, source, strict_target, "--from", "GBK", "--to", "UTF-8",
                 "--strict", "--workers", "2"], capture_output=True, text=True, timeout=300)
            self.assertEqual(run.returncode, 1, run.stderr)
            self.assertIn("broken.txt: invalid GBK sequence at byte", run.stderr)
            self.assertFalse(os.path.exists(os.path.join(strict_target, "broken.txt")))
            self.assertTrue(os.path.exists(os.path.join(strict_target, "nested/c.txt")))
            self.assertTrue(os.path.exists(os.path.join(strict_target, "a.txt")))


if __name__ == "__main__":
    unittest.main()

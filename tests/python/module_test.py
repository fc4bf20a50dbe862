#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""The Python module `morvane`: conversions (against the command line's), errors as Python
exceptions, streaming and files, the encoding guess, and the interpreter's lock let go while
converting.

Run by ctest with PYTHONPATH at the built module and MORVANE_BINARY at the command line."""
import io
import os
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import morvane

BINARY = os.environ["MORVANE_BINARY"]

# A text with phrases, variants and punctuation that the conversions treat differently.
SAMPLE = "汉字头发，鼠标和软件。台湾的计算机里有个程序员在打印着“简体中文”！\n後來 裏面 着 乾隆 瞭解\n"


def cli(data, *options):
    env = dict(os.environ, XDG_CONFIG_HOME=tempfile.gettempdir() + "/morvane-no-config")
    return subprocess.run([BINARY, "--no-glossary", *options], input=data, capture_output=True,
                          check=True, env=env).stdout


class Conversions(unittest.TestCase):
    def test_each_conversion_agrees_with_the_command_line(self):
        self.assertEqual(len(morvane.conversions()), 12)
        for name in morvane.conversions():
            with self.subTest(name):
                expected = cli(SAMPLE.encode(), "-x", name).decode()
                self.assertEqual(morvane.convert(SAMPLE, name), expected)

    def test_table(self):
        cases = [("汉字", "s2t", "漢字"), ("漢字", "t2s", "汉字"), ("鼠标", "s2twp", "滑鼠"),
                 ("", "s2t", ""), ("abc", "s2t", "abc"), ("头发 😀", "s2t", "頭髮 😀")]
        for text, name, expected in cases:
            with self.subTest(text=text, name=name):
                self.assertEqual(morvane.convert(text, name), expected)
        self.assertEqual(morvane.convert("汉字"), "漢字")  # s2t by default

    def test_each_result_has_the_width_python_gives_it(self):
        # Python stores a str in the narrowest width its characters allow and compares widths
        # first: a result one width too wide would differ from the same text made in Python.
        for text in ["abc", "café ÿ", "汉字", "头发 😀", "𠮷", "a\u0100", "\x7f\x80"]:
            with self.subTest(text=text):
                expected = cli(text.encode(), "-x", "s2t").decode()
                for got in (morvane.convert(text), morvane.convert([text, text])[1]):
                    self.assertEqual(got, expected)
                    self.assertEqual(hash(got), hash(expected))
                    self.assertEqual({expected: 1}.get(got), 1)

    def test_a_list_converts_item_by_item(self):
        # A list is converted as one text with a line feed after each str: a phrase must not
        # reach from one str into the next (头 then 发 alone is 發, not 髮), and the strs' own
        # line feeds must not shift where the results are cut.
        texts = ["汉字", "", "头发", "a" * 10000 + "发", "头", "发", "\n", "里\n", "\n头\n\n发",
                 "\n\n", "😀\n后", ""]
        self.assertEqual(morvane.convert(texts, "s2t"), [morvane.convert(t, "s2t") for t in texts])
        self.assertEqual(morvane.convert(["头", "发"], "s2t"), ["頭", "發"])
        self.assertEqual(morvane.convert(("汉",), "s2t"), ["漢"])
        self.assertEqual(morvane.convert([], "s2t"), [])

    def test_a_lists_results_of_every_length_and_width(self):
        # A list's results are read sixteen bytes at a time up to each line feed: each length
        # around those blocks, next to a str of another width, must come out whole and exactly
        # as wide as Python makes it (strs of different widths are never equal).
        pieces = ["a", "é", "汉", "😀"]
        texts = [p * n + q for n in range(40) for p in pieces for q in pieces]
        expected = [t.replace("汉", "漢") for t in texts]
        self.assertEqual(morvane.convert(texts, "s2t"), expected)
        self.assertEqual(morvane.convert(texts[::-1], "s2t"), expected[::-1])

    def test_the_strs_given_keep_their_size(self):
        # The interpreter keeps a UTF-8 copy in a str once asked for one; converting must not
        # leave a list's worth of such copies behind.
        texts = [["汉字头发", "café", "😀"][i % 3] * 50 + str(i) for i in range(6)]
        sizes = [sys.getsizeof(t) for t in texts]
        morvane.convert(texts)
        for text in texts:
            morvane.convert(text)
        self.assertEqual([sys.getsizeof(t) for t in texts], sizes)

    def test_a_large_str_converts_whole_across_its_blocks(self):
        # A large str is read a block of code points at a time: a phrase across the cut between
        # two blocks, in each width Python stores strs in, must convert as in one piece.
        block = 64 * 1024
        for tail in ["", "😀", "é"]:
            for shift in range(3):
                text = "汉" * (block - 1 - shift) + "头发" + SAMPLE + tail
                with self.subTest(tail=tail, shift=shift):
                    expected = cli(text.encode(), "-x", "s2t").decode()
                    self.assertEqual(morvane.convert(text, "s2t"), expected)
        with self.assertRaises(UnicodeEncodeError):
            morvane.convert("汉" * block * 2 + "\ud800", "s2t")
        self.assertEqual(morvane.convert("头发" * block, "s2t"), "頭髮" * block)

    def test_bytes_between_encodings(self):
        gbk = SAMPLE.replace("😀", "").encode("gbk", errors="ignore")
        self.assertEqual(morvane.convert_bytes(gbk), cli(gbk, "-f", "GBK"))
        self.assertEqual(morvane.convert_bytes(gbk, "GBK", "BIG5", "s2t"),
                         cli(gbk, "-f", "GBK", "-t", "BIG5", "-x", "s2t"))
        self.assertEqual(morvane.convert_bytes(bytearray("汉字".encode("gbk")), from_="936",
                                               to="950", chinese="s2t"), "漢字".encode("big5"))
        self.assertEqual(morvane.convert_bytes(memoryview("中".encode()), "UTF-8", "UTF-16LE"),
                         "中".encode("utf-16-le"))
        # Not strict: what cannot pass becomes U+FFFD or '?', as on the command line.
        self.assertEqual(morvane.convert_bytes(b"a\xffb"), "a\ufffdb".encode())
        self.assertEqual(morvane.convert_bytes("a😀b".encode(), "UTF-8", "GBK"), b"a?b")


class StrsAsUtf8(unittest.TestCase):
    """A str's code points are written as UTF-8 and the result read back into a str, many at a
    time where they allow it (ASCII, and U+0800 to U+FFFF as most Chinese text is). Every kind of
    character at every place of those blocks, in strs of every width and of lengths across them,
    must come out as Python's own encoding and decoding make it; a lone surrogate anywhere must
    raise what str.encode() raises."""

    # A character of each length in UTF-8, the edges of the lengths among them, and one that
    # s2t changes.
    ODD = ["a", "\n", "\x7f", "\x80", "é", "\u07ff", "\u0800", "汉", "头", "\ud7ff", "\ue000",
           "\uffff", "😀", "\U0010ffff"]
    # Strs stored one, two and four bytes a character; ASCII alone holds its UTF-8 already.
    FILLERS = ["a", "é", "中", "发", "😀"]

    def check(self, texts):
        # The same conversion from and to bytes, with Python encoding and decoding them (one
        # converter for all: each takes a while to set up).
        converter = morvane.Converter("UTF-8", "UTF-8", "s2t")
        expected = [converter.push(t.encode(), last=True).decode() for t in texts]
        for got in (morvane.convert(texts, "s2t"), [morvane.convert(t, "s2t") for t in texts]):
            self.assertEqual(len(got), len(expected))
            # The first that differs, not a diff of the whole lists (which takes minutes).
            wrong = next(((t, g, e) for t, g, e in zip(texts, got, expected) if g != e), None)
            self.assertIsNone(wrong, "text, result, expected")
            # Strs of one text in different widths are never equal; the hash shows it too.
            self.assertEqual([hash(g) for g in got], [hash(e) for e in expected])

    def test_each_character_at_each_place_of_strs_of_each_length(self):
        for filler in self.FILLERS:
            for odd in self.ODD:
                with self.subTest(filler=filler, odd=odd):
                    self.check([filler * place + odd + filler * (length - place)
                                for length in range(71) for place in range(length + 1)])

    def test_runs_of_ascii_and_line_feeds_among_wider_characters(self):
        # Line feeds in a list's strs are counted where the strs are written, in blocks of ASCII
        # too; a miscount cuts the results in the wrong places.
        ascii = "ab\ncd\n\nefgh\n" * 8
        texts = [wide + ascii[:length] + wide for length in range(70) for wide in ["汉", "😀"]]
        texts += [ascii[place:] + "头发" + ascii[:place] for place in range(len(ascii))]
        self.check(texts)

    def test_long_strs(self):
        # Around the length up to which results were made differently, and beyond.
        mixed = "汉字头发，鼠标。\n" * 4 + "abc é " + "中" * 30
        for size in [4095, 4096, 4097, 100_000]:
            for tail in ["", "a", "é", "😀", "\n"]:
                text = (mixed * (size // len(mixed) + 1))[:size] + tail
                with self.subTest(size=size, tail=tail):
                    self.check([text, "中" * size + tail, "中" * size + "😀" + "a" * size])

    def test_a_lone_surrogate_anywhere_raises_what_str_encode_raises(self):
        for filler in self.FILLERS:
            for lone in ["\ud800", "\udfff", "\udfff\udbff"]:  # the last, two in a row
                for length in range(20):
                    for place in range(length + 1):
                        text = filler * place + lone + filler * (length - place)
                        with self.assertRaises(UnicodeEncodeError) as encoded:
                            text.encode()
                        for argument in (text, ["ok", text, "汉"]):
                            with self.subTest(argument=argument), \
                                    self.assertRaises(UnicodeEncodeError) as raised:
                                morvane.convert(argument)
                            self.assertEqual(raised.exception.args, encoded.exception.args)

    def test_after_a_lone_surrogate_the_next_text_starts_afresh(self):
        # Found in the second block of a large str, after the first was converted: what the
        # first left pending (头, before a possible 发) must not reach the next text.
        block = 64 * 1024
        with self.assertRaises(UnicodeEncodeError):
            morvane.convert("汉" * (block - 1) + "头" + "\udc00", "s2t")
        self.assertEqual(morvane.convert("发", "s2t"), "發")


class Errors(unittest.TestCase):
    def test_strict_raises_at_the_first_loss(self):
        cases = [(b"ab\xff", "GBK", "UTF-8", 2), ("汉😀".encode(), "UTF-8", "GBK", 3),
                 (b"ok\xe6\xb1", "UTF-8", "UTF-8", 2)]
        for data, source, target, position in cases:
            with self.subTest(data=data, source=source, target=target):
                with self.assertRaises(morvane.LossError) as raised:
                    morvane.convert_bytes(data, source, target, strict=True)
                self.assertEqual(raised.exception.position, position)
                self.assertIsInstance(raised.exception, ValueError)

    def test_unknown_names(self):
        with self.assertRaises(morvane.UnknownEncodingError):
            morvane.convert_bytes(b"a", "NO-SUCH-ENCODING")
        with self.assertRaises(morvane.UnknownConversionError):
            morvane.convert("a", "s2x")
        with self.assertRaises(morvane.Error):
            morvane.Converter(to="NO-SUCH-ENCODING")

    def test_wrong_types(self):
        with self.assertRaises(TypeError):
            morvane.convert(b"bytes")
        with self.assertRaises(TypeError):
            morvane.convert(["a", 1])
        for lone in ["a\ud800", ["ok", "汉\udfff字"], ["😀\udc00"]]:  # no UTF-8 for these
            with self.subTest(lone=lone), self.assertRaises(UnicodeEncodeError):
                morvane.convert(lone)


class Streaming(unittest.TestCase):
    def test_every_piece_size_gives_the_whole_text(self):
        data = SAMPLE.encode("gb18030")
        whole = morvane.convert_bytes(data, "GB18030", "BIG5", "s2t")
        converter = morvane.Converter("GB18030", "BIG5", "s2t")
        for size in range(1, 24):
            out = b"".join(converter.push(data[i:i + size]) for i in range(0, len(data), size))
            self.assertEqual(out + converter.finish(), whole, f"pieces of {size}")

    def test_files_by_path_and_by_object(self):
        data = SAMPLE.encode("gbk", errors="ignore") * 5000
        expected = cli(data, "-f", "GBK", "-x", "s2tw")
        with tempfile.TemporaryDirectory() as folder:
            source, target = os.path.join(folder, "in.txt"), os.path.join(folder, "out.txt")
            with open(source, "wb") as f:
                f.write(data)
            converter = morvane.Converter("GBK", "UTF-8", "s2tw")
            converter.convert_file(source, target)
            with open(target, "rb") as f:
                self.assertEqual(f.read(), expected)
            out = io.BytesIO()
            with open(source, "rb") as f:
                converter.convert_file(f, out)
            self.assertEqual(out.getvalue(), expected)
            self.assertEqual(converter.loss, {"invalid": 0, "unmappable": 0,
                                              "first_invalid": None, "first_unmappable": None})

    def test_a_failed_file_leaves_the_destination_as_it_was(self):
        with tempfile.TemporaryDirectory() as folder:
            source, target = os.path.join(folder, "in.txt"), os.path.join(folder, "out.txt")
            with open(source, "wb") as f:
                f.write(b"a" * 3_000_000 + b"\xff")
            with open(target, "wb") as f:
                f.write(b"old")
            converter = morvane.Converter("GBK", "UTF-8", strict=True)
            with self.assertRaises(morvane.LossError) as raised:
                converter.convert_file(source, target)
            self.assertEqual(raised.exception.position, 3_000_000)
            self.assertEqual(converter.loss["first_invalid"], 3_000_000)
            with open(target, "rb") as f:
                self.assertEqual(f.read(), b"old")
            self.assertEqual(sorted(os.listdir(folder)), ["in.txt", "out.txt"])
            with self.assertRaises(OSError):
                converter.convert_file(os.path.join(folder, "missing"), target)


class Detection(unittest.TestCase):
    def test_table(self):
        cases = [("\ufeffabc".encode(), "UTF-8"), ("汉字".encode("utf-16"), "UTF-16LE"),
                 (SAMPLE.encode(), "UTF-8"), (b"plain", "UTF-8"),
                 ("汉字头发，简体中文。".encode("gbk") * 10, "GBK"),
                 ("漢字頭髮，繁體中文。".encode("big5") * 10, "BIG5"),
                 ("不予評論".encode("big5"), "BIG5"),
                 ("简体中文文字".encode("utf-16-le"), "UTF-16LE"), (b"", "UTF-8")]
        for data, expected in cases:
            with self.subTest(data=data[:12]):
                self.assertEqual(morvane.detect(data), expected)


class LockReleased(unittest.TestCase):
    """A second thread keeps running while a long conversion goes on in the first."""

    def progress_during(self, convert):
        stamps, stop = [], threading.Event()

        def count():
            while not stop.is_set():
                stamps.append(time.monotonic())
                time.sleep(0.0005)

        thread = threading.Thread(target=count)
        thread.start()
        time.sleep(0.02)
        start = time.monotonic()
        try:
            convert()
        finally:  # a conversion that raises must not leave the counting thread running
            end = time.monotonic()
            stop.set()
            thread.join()
        # The interpreter hands the lock over every 5 ms; leave that much at each end.
        margin = sys.getswitchinterval() * 2
        self.assertGreater(end - start, 4 * margin, "the conversion was too short to tell")
        return sum(start + margin < t < end - margin for t in stamps)

    def test_each_way_of_converting_lets_the_lock_go(self):
        text = SAMPLE * 300_000
        data = text.encode("gb18030")
        converter = morvane.Converter("GB18030", "UTF-8", "s2t")
        ways = {"convert": lambda: morvane.convert(text, "s2t"),
                "convert a list": lambda: morvane.convert([text], "s2t"),
                "convert_bytes": lambda: morvane.convert_bytes(data, "GB18030", "UTF-8", "s2t"),
                "Converter.push": lambda: converter.push(data, True)}
        for name, convert in ways.items():
            with self.subTest(name):
                self.assertGreater(self.progress_during(convert), 5)

    def test_a_conversion_runs_on_its_callers_thread_unless_asked_for_two(self):
        # Long enough to be split with a second thread when that is allowed.
        text = SAMPLE * 20_000
        data = text.encode("gb18030")
        tasks = lambda: len(os.listdir("/proc/self/task"))
        before = tasks()
        one = {"convert": morvane.convert(text, "s2t"),
               "convert a list": morvane.convert([text, text], "s2t")[1],
               "convert_bytes": morvane.convert_bytes(data, "GB18030", "UTF-8", "s2t").decode(),
               "Converter.push": morvane.Converter("GB18030", "UTF-8", "s2t").push(data, True)
               .decode()}
        self.assertEqual(tasks(), before)
        two = morvane.convert(text, "s2t", threads=2)
        for name, got in one.items():
            with self.subTest(name):
                self.assertEqual(got, two)
        if os.cpu_count() >= 2:
            self.assertEqual(tasks(), before + 1, "two threads were allowed but not used")

    def test_a_list_emptied_by_another_thread_while_it_converts(self):
        # The strings are held only by the list, which the other thread empties and whose freed
        # memory it fills with other text the moment the conversion lets the lock go.
        texts = [SAMPLE + str(i) for i in range(100_000)]
        expected = [morvane.convert(t, "s2t") for t in texts]
        go = threading.Event()

        def empty_and_refill():
            go.wait()
            texts.clear()
            filler = ["X" * len(SAMPLE.encode()) + str(i) for i in range(200_000)]
            del filler

        thread = threading.Thread(target=empty_and_refill)
        thread.start()
        interval = sys.getswitchinterval()
        sys.setswitchinterval(10)  # the other thread runs only once the conversion lets go
        try:
            go.set()
            got = morvane.convert(texts, "s2t")
        finally:
            sys.setswitchinterval(interval)
            thread.join()
        self.assertEqual(got, expected)


if __name__ == "__main__":
    unittest.main()

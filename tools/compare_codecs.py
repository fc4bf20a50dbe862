#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Differential check of Morvane's code page conversion against Python's codecs.

Every character that Python's codec for a code page decodes (every byte and every
double-byte pair) is converted by `morvane /X <cp> 65001`, and every character it can
encode is converted back by `morvane /X 65001 <cp>`; the two sides must agree. Where a
code page has combining marks (Hebrew points, Vietnamese tone marks), every letter
followed by one mark and by two is converted both ways as well, so a decoder that
composes a letter with its marks shows. Known differences between the two sets of tables
are listed in codec_differences.txt beside this script; anything else fails the check.

Usage: compare_codecs.py MORVANE_BINARY [--report]
"""
import os
import subprocess
import sys
import tempfile
import unicodedata

CODE_PAGES = {
    874: "cp874", 932: "cp932", 936: "gbk", 949: "cp949", 950: "cp950",
    1250: "cp1250", 1251: "cp1251", 1252: "cp1252", 1253: "cp1253", 1254: "cp1254",
    1255: "cp1255", 1256: "cp1256", 1257: "cp1257", 1258: "cp1258", 1361: "johab",
}
DOUBLE_BYTE = {932, 936, 949, 950, 1361}


def valid_sequences(codec, double_byte):
    """(bytes, char) for every byte sequence that decodes strictly to one character."""
    found = []
    for b in range(256):
        try:
            ch = bytes([b]).decode(codec)
            if len(ch) == 1 and b != 0x0A:
                found.append((bytes([b]), ch))
                continue
        except UnicodeDecodeError:
            pass
        if double_byte and b >= 0x80:
            for t in range(0x21, 0x100):
                seq = bytes([b, t])
                try:
                    ch = seq.decode(codec)
                except UnicodeDecodeError:
                    continue
                if len(ch) == 1:
                    found.append((seq, ch))
    return found


def marked_sequences(sequences):
    """(bytes, text) for every letter followed by one combining mark and by two."""
    letters = [(s, ch) for s, ch in sequences if unicodedata.category(ch).startswith("L")]
    marks = [(s, ch) for s, ch in sequences if unicodedata.combining(ch)]
    found = []
    for letter, letter_ch in letters:
        for mark, mark_ch in marks:
            found.append((letter + mark, letter_ch + mark_ch))
            for second, second_ch in marks:
                found.append((letter + mark + second, letter_ch + mark_ch + second_ch))
    return found


def run(binary, src_cp, dst_cp, data, folder):
    src = os.path.join(folder, "in.txt")
    dst = os.path.join(folder, "out.txt")
    with open(src, "wb") as f:
        f.write(data)
    subprocess.run([binary, "/X", str(src_cp), str(dst_cp), "/S", src, "/D", dst], check=True)
    with open(dst, "rb") as f:
        return f.read()


def code_points(text):
    return " ".join(f"U+{ord(c):04X}" for c in text)


def compare_texts(binary, cp, codec, sequences, folder):
    """Each (bytes, text) decoded one per line, and each text encoded back."""
    differences = []
    decoded = run(binary, cp, 65001, b"\n".join(s for s, _ in sequences), folder)
    for (seq, text), got in zip(sequences, decoded.decode("utf-8").split("\n")):
        if got != text:
            differences.append(f"decode {cp} {seq.hex()} python={code_points(text)} "
                               f"morvane={code_points(got)}")
    texts = sorted({text for _, text in sequences})
    encoded = run(binary, 65001, cp, "\n".join(texts).encode("utf-8"), folder)
    for text, got in zip(texts, encoded.split(b"\n")):
        want = text.encode(codec)
        if got != want:
            differences.append(f"encode {cp} {code_points(text)} python={want.hex()} "
                               f"morvane={got.hex()}")
    return differences


def compare(binary, cp, codec, folder):
    double_byte = cp in DOUBLE_BYTE
    sequences = valid_sequences(codec, double_byte)
    differences = compare_texts(binary, cp, codec, sequences, folder)
    marked = [] if double_byte else marked_sequences(sequences)
    if marked:
        differences += compare_texts(binary, cp, codec, marked, folder)
    return len(sequences), len(marked), differences


def main():
    binary = sys.argv[1]
    report = "--report" in sys.argv
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "codec_differences.txt"), encoding="utf-8") as f:
        known = {line.strip() for line in f if line.strip() and not line.startswith("#")}
    unexpected = []
    total = 0
    total_marked = 0
    with tempfile.TemporaryDirectory() as folder:
        for cp, codec in CODE_PAGES.items():
            count, marked, differences = compare(binary, cp, codec, folder)
            total += count
            total_marked += marked
            new = [d for d in differences if d not in known]
            unexpected += new
            conversions = (count + marked) * 2
            print(f"{cp:>5} {codec:<7} {count:>6} characters, {marked:>5} marked letters, "
                  f"{conversions - len(differences):>6} of {conversions} conversions agree"
                  f", {len(differences) - len(new)} known differences, {len(new)} unexpected")
            if report:
                for d in differences:
                    print("   ", d)
    for d in unexpected:
        print("UNEXPECTED", d)
    print(f"{total} characters and {total_marked} letters with marks compared both ways; "
          f"{0 if unexpected else 1} passed, {1 if unexpected else 0} failed")
    return 1 if unexpected else 0


if __name__ == "__main__":
    sys.exit(main())

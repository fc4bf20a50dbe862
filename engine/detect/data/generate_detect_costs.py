#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Builds the character cost table of encoding detection from rime-essay's word frequencies.

A character's cost is -log2 of its share in Chinese text: Simplified, Traditional, or the two mixed
half and half: Traditional from rime-essay's words and frequencies (written in OpenCC's standard
forms) and the same words through OpenCC's t2tw and t2hk, Simplified through t2s. Punctuation, kana, letters of other scripts and control
characters get set costs by class (the word list has none of them). Writes detect_costs.inc
beside this script: one byte per code point of U+0000..U+9FFF, U+AC00..U+D7A3 and
U+F900..U+FFFF, in half bits, mixing the scripts half and half; and detect_costs_simplified.inc
and detect_costs_traditional.inc, the ideographs' costs (U+3400..U+9FFF) in text of one script.
Needs the Debian packages rime-essay and opencc.

    python3 engine/detect/data/generate_detect_costs.py
"""

import math
import os
import subprocess
import sys
import tempfile
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
ESSAY = "/usr/share/rime-data/essay.txt"
OUT = os.path.join(HERE, "detect_costs.inc")

SIMPLIFIED_OUT = os.path.join(HERE, "detect_costs_simplified.inc")
TRADITIONAL_OUT = os.path.join(HERE, "detect_costs_traditional.inc")

# The ideographs' costs of the GB pages' decodings (Simplified text) and of the BIG5 pages'
# (Traditional text) start at SCRIPT_START; UTF-8 and UTF-16 text may be either and take the
# mixed costs. Text of one script still quotes the other now and then (names, titles): this
# share of it is written in the other script.
SCRIPT_START = 0x3400
OTHER_SCRIPT_SHARE = 1 / 16

LOW_END = 0xA000          # the first table covers U+0000..U+9FFF
HANGUL_START, HANGUL_END = 0xAC00, 0xD7A4  # the second the Hangul syllables
HIGH_START = 0xF900       # the third U+F900..U+FFFF
HANGUL_COMMON = 12.0      # bits, alike for all common syllables: no Korean word list is used
HANGUL_RARE = 20.0
UNSEEN_HANZI = 24.0       # bits: a CJK ideograph the word list never uses
UNASSIGNED = 30.0         # bits: a code point Unicode (as Python's unicodedata knows it) leaves free
MAX_SEEN = 22.0           # bits: the rarest seen ones are capped below the unseen

# Set costs in bits, by range; later entries override earlier ones.
CLASS_COSTS = [
    (0x0000, 0x001F, 20.0),  # control characters
    (0x0009, 0x0009, 7.0), (0x000A, 0x000A, 5.0), (0x000D, 0x000D, 6.0),
    (0x0020, 0x007E, 5.0),   # ASCII letters, digits, punctuation
    (0x0020, 0x0020, 3.5),
    (0x007F, 0x009F, 22.0),  # DEL and C1 controls
    (0x00A0, 0x00BF, 13.0),  # Latin-1 signs
    (0x00B7, 0x00B7, 10.0),
    (0x00C0, 0x00FF, 9.0),   # Latin-1 letters
    (0x00D7, 0x00D7, 12.0), (0x00F7, 0x00F7, 12.0),
    (0x0100, 0x024F, 11.0),  # Latin Extended
    (0x0180, 0x024F, 15.0),  # Latin Extended-B: mostly letters of few or old orthographies,
    (0x01CD, 0x01DC, 11.0),  # but pinyin's tone marks
    (0x0218, 0x021B, 11.0),  # and Romanian's comma letters are common
    (0x0250, 0x036F, 16.0),
    (0x0370, 0x03FF, 10.0),  # Greek
    (0x0400, 0x045F, 8.0),   # Cyrillic
    (0x0460, 0x058F, 15.0),
    (0x0590, 0x05FF, 8.5),   # Hebrew
    (0x0591, 0x05C7, 16.0),  # its cantillation marks and points, which most text leaves out
    (0x0600, 0x06FF, 8.5),   # Arabic
    (0x0610, 0x061A, 16.0), (0x064B, 0x065F, 16.0),  # its marks, likewise
    (0x0700, 0x0DFF, 17.0),
    (0x0E00, 0x0E7F, 8.0),   # Thai
    (0x0E80, 0x1FFF, 17.0),
    (0x2000, 0x206F, 14.0),  # general punctuation
    (0x2010, 0x2010, 11.0), (0x2014, 0x2014, 9.0), (0x2018, 0x2019, 8.5),
    (0x201C, 0x201D, 7.5), (0x2026, 0x2026, 9.0), (0x2030, 0x2030, 13.0),
    (0x2070, 0x24FF, 14.0),  # signs, arrows, mathematical operators, enclosed numbers
    (0x2460, 0x2473, 12.0),
    (0x2500, 0x25FF, 14.0),  # box drawing, shapes
    (0x2600, 0x2FFF, 16.0),
    (0x3000, 0x303F, 13.0),  # CJK punctuation
    (0x3000, 0x3000, 9.0), (0x3001, 0x3001, 6.0), (0x3002, 0x3002, 5.0),
    (0x3008, 0x3009, 11.0), (0x300A, 0x300B, 8.0), (0x300C, 0x300D, 7.0),
    (0x300E, 0x300F, 9.5), (0x3010, 0x3011, 9.0),
    (0x3040, 0x309F, 9.5),   # hiragana
    (0x30A0, 0x30FF, 10.5),  # katakana
    (0x30FC, 0x30FC, 9.5), (0x30FB, 0x30FB, 11.0),
    (0x3100, 0x312F, 15.0),  # bopomofo
    (0x3130, 0x318F, 16.0),  # Hangul compatibility jamo
    (0x3190, 0x33FF, 16.0),
    (0x3400, 0x4DBF, UNSEEN_HANZI + 1.0),  # extension A
    (0x4DC0, 0x4DFF, 20.0),
    (0x4E00, 0x9FFF, UNSEEN_HANZI),
    (0xF900, 0xFAFF, 22.0),  # compatibility ideographs
    (0xFB00, 0xFEFF, 18.0),
    (0xFEFF, 0xFEFF, 12.0),  # a byte order mark inside text
    (0xFF01, 0xFF5E, 12.0),  # fullwidth forms
    (0xFF0C, 0xFF0C, 4.5), (0xFF01, 0xFF01, 8.0), (0xFF1F, 0xFF1F, 8.0),
    (0xFF1A, 0xFF1A, 7.0), (0xFF1B, 0xFF1B, 9.0), (0xFF08, 0xFF09, 7.0),
    (0xFF5E, 0xFF5E, 11.0),
    (0xFF10, 0xFF19, 10.0),
    (0xFF5F, 0xFF60, 18.0),
    (0xFF61, 0xFF9F, 16.0),  # halfwidth katakana
    (0xFFA0, 0xFFFF, 20.0),
    (0xFFFD, 0xFFFD, 30.0),
]


def read_essay():
    words, freqs = [], []
    with open(ESSAY, encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) < 2 or not parts[1].isdigit():
                continue
            words.append(parts[0])
            freqs.append(int(parts[1]))
    return words, freqs


def convert(words, config, workdir):
    src = os.path.join(workdir, "words.txt")
    dst = os.path.join(workdir, config + ".txt")
    with open(src, "w", encoding="utf-8") as f:
        f.write("\n".join(words) + "\n")
    subprocess.run(["opencc", "-c", config + ".json", "-i", src, "-o", dst], check=True)
    with open(dst, encoding="utf-8") as f:
        out = f.read().split("\n")[:len(words)]
    if len(out) != len(words):
        sys.exit("opencc gave a different number of lines for " + config)
    return out


def counts_of(words, freqs):
    counts = {}
    for word, freq in zip(words, freqs):
        for ch in word:
            counts[ord(ch)] = counts.get(ord(ch), 0) + freq
    return counts


def write_script_table(path, script, cost):
    table = []
    for cp in range(SCRIPT_START, LOW_END):
        bits = cost.get(cp, UNSEEN_HANZI + (1.0 if cp < 0x4E00 else 0.0))
        table.append(min(255, max(1, round(bits * 2))))
    with open(path, "w", encoding="ascii") as f:
        f.write("// Generated by generate_detect_costs.py from rime-essay and OpenCC; do not edit.\n")
        f.write("// Costs in half bits of U+%04X..U+%04X in %s text.\n"
                % (SCRIPT_START, LOW_END - 1, script))
        for i in range(0, len(table), 32):
            f.write(",".join(str(v) for v in table[i:i + 32]) + ",\n")


def main():
    if not os.path.exists(ESSAY):
        sys.exit("needs the Debian package rime-essay (" + ESSAY + ")")
    words, freqs = read_essay()
    # The word list is in Traditional characters (OpenCC's standard forms).
    traditional = counts_of(words, freqs)
    with tempfile.TemporaryDirectory() as workdir:
        simplified = counts_of(convert(words, "t2s", workdir), freqs)
        for config in ("t2tw", "t2hk"):
            for cp, n in counts_of(convert(words, config, workdir), freqs).items():
                traditional[cp] = traditional.get(cp, 0) + n
    total_s = sum(simplified.values())
    total_t = sum(traditional.values())
    # Hanzi are about 85% of the characters of Chinese prose; the rest is punctuation and such.
    hanzi_share = 0.85

    def costs(share_s):
        out = {}
        for cp in set(simplified) | set(traditional):
            p = share_s * simplified.get(cp, 0) / total_s + \
                (1 - share_s) * traditional.get(cp, 0) / total_t
            if p > 0:
                out[cp] = min(MAX_SEEN, -math.log2(p * hanzi_share))
        return out

    cost = costs(0.5)
    write_script_table(SIMPLIFIED_OUT, "Simplified", costs(1 - OTHER_SCRIPT_SHARE))
    write_script_table(TRADITIONAL_OUT, "Traditional", costs(OTHER_SCRIPT_SHARE))

    table = []
    for cp in list(range(0, LOW_END)) + list(range(HANGUL_START, HANGUL_END)) + \
            list(range(HIGH_START, 0x10000)):
        bits = 30.0
        for lo, hi, c in CLASS_COSTS:
            if lo <= cp <= hi:
                bits = c
        if unicodedata.category(chr(cp)) == "Cn" and not 0x3400 <= cp <= 0x9FFF:
            bits = UNASSIGNED  # no text holds them
        if 0x3400 <= cp <= 0x9FFF and cp in cost:
            bits = cost[cp]
        if HANGUL_START <= cp < HANGUL_END:
            # The 2,350 syllables of KS X 1001 are those Korean text uses; the rest are rare.
            try:
                chr(cp).encode("euc_kr")
                bits = HANGUL_COMMON
            except UnicodeEncodeError:
                bits = HANGUL_RARE
        table.append(min(255, max(1, round(bits * 2))))

    seen = sum(1 for cp in cost if 0x3400 <= cp <= 0x9FFF)
    with open(OUT, "w", encoding="ascii") as f:
        f.write("// Generated by generate_detect_costs.py from rime-essay and OpenCC; do not edit.\n")
        f.write("// Costs in half bits of U+0000..U+9FFF, U+AC00..U+D7A3, U+F900..U+FFFF; %d ideographs seen.\n" % seen)
        for i in range(0, len(table), 32):
            f.write(",".join(str(v) for v in table[i:i + 32]) + ",\n")
    print("wrote", OUT, "with", seen, "ideographs seen")


if __name__ == "__main__":
    main()

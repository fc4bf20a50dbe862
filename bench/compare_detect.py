#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Rates of right answers of `morvane --detect` and uchardet on short snippets.

Held-out text: the msgstr texts of the Chinese gettext catalogues of installed Debian packages
(Morvane's detection data never comes from them). Snippets of 8, 16 and 64 characters, each
with a character beyond ASCII, are encoded into each candidate encoding; an answer is right
when decoding the snippet's bytes with it gives the snippet back (so GBK and GB18030 are both
right for text both encode alike).

    python3 bench/compare_detect.py build/morvane [SNIPPETS_PER_CASE] [--misses] [--synthetic]

--misses lists each wrong answer of morvane's: the encoding, the answer and the snippet.
--synthetic takes the snippets from text made of the training data (rime-essay's words) in
place of the catalogues: the text to weigh a change of the detection on while making it.
"""

import codecs
import glob
import itertools
import gettext
import os
import random
import shutil
import subprocess
import sys
import tempfile

LENGTHS = (8, 16, 64)
# (catalogue languages, encodings to write the snippets in)
CASES = [
    (("zh_CN", "zh_SG"), ("GBK", "GB18030", "UTF-8", "UTF-16LE", "UTF-16BE")),
    (("zh_TW", "zh_HK"), ("BIG5", "BIG5-HKSCS", "UTF-8")),
]
PY_CODEC = {"GBK": "gbk", "GB18030": "gb18030", "BIG5": "big5", "BIG5-HKSCS": "big5hkscs",
            "UTF-8": "utf-8", "UTF-16LE": "utf-16-le", "UTF-16BE": "utf-16-be",
            "ASCII": "ascii", "UHC": "cp949", "EUC-KR": "euc_kr", "SHIFT_JIS": "shift_jis",
            "EUC-JP": "euc_jp", "EUC-TW": None, "HZ-GB-2312": "hz", "ISO-2022-CN": None}


def catalogue_texts(languages):
    texts = []
    for lang in languages:
        for path in sorted(glob.glob("/usr/share/locale/%s/LC_MESSAGES/*.mo" % lang)):
            try:
                with open(path, "rb") as f:
                    catalogue = gettext.GNUTranslations(f)._catalog  # noqa: SLF001
            except (OSError, UnicodeDecodeError, Exception):  # a broken catalogue: skip it
                continue
            for key, value in catalogue.items():
                if key == "" or not isinstance(value, str):
                    continue
                text = "".join(ch for ch in value if ch >= " " or ch == "\n")
                if any(ord(ch) > 0x7F for ch in text):
                    texts.append(text)
    return texts


def synthetic_texts(languages, rng):
    """Texts made from the training data alone, to weigh changes of the detection without
    touching the held-out catalogues: rime-essay's words drawn by frequency (through OpenCC's
    t2s for Simplified, t2tw for Traditional), with Chinese punctuation and ASCII words (names,
    options, format directives) between them, as in program messages."""
    words, weights = [], []
    with open("/usr/share/rime-data/essay.txt", encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) >= 2 and parts[1].isdigit():
                words.append(parts[0])
                weights.append(int(parts[1]))
    ascii_words = ["%s", "%d", "file", "GNOME", "--help", "URL", "(%s)", "ID", "XML", "RGB",
                   "IPv6", "git", "PNG", "-u", "[options]", "<name>", "2.0", "HTTP", "Ctrl+C"]
    cumulative = list(itertools.accumulate(weights))
    lines = []
    for _ in range(4000):
        parts = []
        for _ in range(rng.randrange(3, 30)):
            r = rng.random()
            if r < 0.12:
                parts.append(" " + rng.choice(ascii_words) + " ")
            elif r < 0.22:
                parts.append(rng.choice("，，，。、：；！？（）「」"))
            else:
                parts.append(rng.choices(words, cum_weights=cumulative)[0])
        lines.append("".join(parts).strip())
    config = "t2s" if "zh_CN" in languages else "t2tw"
    out = subprocess.run(["opencc", "-c", config + ".json"], input="\n".join(lines),
                         capture_output=True, text=True, check=True).stdout
    if config == "t2s":  # Simplified text writes its own punctuation
        out = out.replace("「", "“").replace("」", "”")
    return out.split("\n")


def snippets(texts, length, count, rng):
    long_enough = [t for t in texts if len(t) >= length]
    out = []
    tries = 0
    while long_enough and len(out) < count and tries < count * 50:
        tries += 1
        t = rng.choice(long_enough)
        start = rng.randrange(len(t) - length + 1)
        s = t[start:start + length]
        if any(ord(ch) > 0x7F for ch in s):
            out.append(s)
    return out


def right(answer, data, text):
    name = PY_CODEC.get(answer.upper(), answer.lower())
    try:
        if name and codecs.decode(data, name) == text:
            return True
    except (LookupError, UnicodeDecodeError):
        pass
    # The answer is an iconv name, and glibc's pages are not always Python's: glibc's BIG5
    # holds ETEN's extensions (F9D6..F9FE: 碁, 裏, ...), Python's does not. Ask iconv itself.
    out = subprocess.run(["iconv", "-f", answer, "-t", "UTF-8"], input=data,
                         capture_output=True)
    return out.returncode == 0 and out.stdout == text.encode("utf-8")


def answers(command, paths):
    """Runs command on the paths in batches; returns {path: first name}."""
    found = {}
    for i in range(0, len(paths), 500):
        out = subprocess.run(command + paths[i:i + 500], capture_output=True, text=True).stdout
        for line in out.splitlines():
            path, _, rest = line.rpartition(": ")
            if not path:
                continue
            found[path] = rest.split(" (")[0].strip()
    return found


def main():
    args = [a for a in sys.argv[1:] if a not in ("--misses", "--synthetic")]
    show_misses = "--misses" in sys.argv[1:]
    synthetic = "--synthetic" in sys.argv[1:]
    if not args:
        sys.exit(__doc__)
    morvane = os.path.abspath(args[0])
    count = int(args[1]) if len(args) > 1 else 1000
    uchardet = shutil.which("uchardet")
    rng = random.Random(20261213)
    work = tempfile.mkdtemp(prefix="morvane-detect-")
    try:
        print("%-11s %4s %7s %9s %9s" % ("encoding", "len", "cases", "morvane", "uchardet"))
        totals = {}
        for languages, encodings in CASES:
            texts = synthetic_texts(languages, rng) if synthetic else catalogue_texts(languages)
            for length in LENGTHS:
                cut = snippets(texts, length, count * 4, rng)
                for encoding in encodings:
                    cases = []
                    for s in cut:
                        try:
                            data = s.encode(PY_CODEC[encoding])
                        except UnicodeEncodeError:
                            continue
                        # GB18030 and BIG5-HKSCS: only text that needs them, else it is GBK or
                        # BIG5 again.
                        base = {"GB18030": "gbk", "BIG5-HKSCS": "big5"}.get(encoding)
                        if base:
                            try:
                                s.encode(base)
                                continue
                            except UnicodeEncodeError:
                                pass
                        cases.append((s, data))
                        if len(cases) == count:
                            break
                    if not cases:
                        continue
                    paths = []
                    for k, (_, data) in enumerate(cases):
                        path = os.path.join(work, "%s-%d-%d" % (encoding, length, k))
                        with open(path, "wb") as f:
                            f.write(data)
                        paths.append(path)
                    ours = answers([morvane, "--detect"], paths)
                    theirs = answers([uchardet], paths) if uchardet else {}
                    m = sum(right(ours.get(p, ""), d, s) for p, (s, d) in zip(paths, cases))
                    u = sum(right(theirs.get(p, ""), d, s) for p, (s, d) in zip(paths, cases))
                    for key in (length, (length, encoding)):
                        t = totals.setdefault(key, [0, 0, 0])
                        t[0] += len(cases)
                        t[1] += m
                        t[2] += u
                    print("%-11s %4d %7d %8.1f%% %8.1f%%" % (encoding, length, len(cases),
                                                            100.0 * m / len(cases),
                                                            100.0 * u / len(cases) if uchardet else 0))
                    if show_misses:
                        for p, (s, d) in zip(paths, cases):
                            if not right(ours.get(p, ""), d, s):
                                print("  miss: %s taken for %s: %r" % (encoding, ours.get(p, "?"), s))
                    for p in paths:
                        os.unlink(p)
        print()
        for length in LENGTHS:
            if length in totals:
                n, m, u = totals[length]
                print("all %2d characters: %6d cases, morvane %.2f%%, uchardet %.2f%%"
                      % (length, n, 100.0 * m / n, 100.0 * u / n))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Writes a corpus of many small files, and the same text as one file.

  bench/corpora/small/NNNNN.txt   the first 1.3 MB of kjv25.txt cut into
                                  30,000 files between words
  bench/corpora/small.txt         those files' bytes back to back

  gensmallfiles.py [--files N] [--bytes B] [--out DIR]

A corpus that already exists with the same number of files is kept. Every
run writes the same bytes.
"""

import argparse
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--files", type=int, default=30000)
    parser.add_argument("--bytes", type=int, default=1300000)
    parser.add_argument("--out", default=os.path.join(HERE, "corpora"))
    args = parser.parse_args()

    source = os.path.join(args.out, "kjv25.txt")
    if not os.path.exists(source):
        sys.exit("gensmallfiles.py: %s is missing; run gencorpus.py kjv first" % source)
    folder = os.path.join(args.out, "small")
    joined = os.path.join(args.out, "small.txt")
    if os.path.isdir(folder) and len(os.listdir(folder)) == args.files and os.path.exists(joined):
        return

    with open(source, "rb") as f:
        text = f.read(args.bytes)
    # Cut where a space or a line break ends a word, so that no word is
    # split between two files.
    cuts = [0]
    for i in range(1, args.files):
        at = max(i * len(text) // args.files, cuts[-1] + 1)
        while at < len(text) and text[at - 1:at] not in (b" ", b"\n"):
            at += 1
        cuts.append(at)
    cuts.append(len(text))
    if cuts[-2] >= len(text):
        sys.exit("gensmallfiles.py: too few words for the files")
    size = len(text)

    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    width = len(str(args.files - 1))
    with open(joined, "wb") as whole:
        for i in range(args.files):
            part = text[cuts[i]:cuts[i + 1]]
            with open(os.path.join(folder, "%0*d.txt" % (width, i)), "wb") as f:
                f.write(part)
            whole.write(part)
    print("%s: %d files, %.1f MB" % (folder, args.files, size / 1e6), file=sys.stderr)


if __name__ == "__main__":
    main()

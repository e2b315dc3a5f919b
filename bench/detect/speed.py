#!/usr/bin/env python3
"""Throughput of cpconv-detect on large files: the median wall time of whole runs, in MB/s.

Usage: speed.py --detect build/detect/cpconv-detect [--work DIR] [--mib 64] [--rounds 7] [--gib]

Writes the Russian text of bench/peers/corpora.py (the fortunes of fortunes-ru) in each of the four sets,
repeated to MIB mebibytes, checks that cpconv-detect names each file's set, and times it (the files are
read once before, so they come from the page cache). --gib adds one 1 GiB file per set, run once, to show
that it works. Prints a line with the date, the machine and the command, then one line per file.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "peers"))
import corpora  # noqa: E402
import run_header  # noqa: E402

SETS = {"UTF8": "utf-8", "CP_1251": "cp1251", "KOI8": "koi8_r", "DOS": "cp866"}
MIB = 1024 * 1024


def write(path, text, codec, size):
    """The text repeated to exactly `size` bytes; the last copy is cut at a character boundary and the rest
    filled with line feeds, so that the UTF-8 file stays well-formed."""
    block = text.encode(codec)
    with open(path, "wb") as f:
        left = size
        while left >= len(block):
            f.write(block)
            left -= len(block)
        tail = text.encode(codec)[:left].decode(codec, errors="ignore").encode(codec)
        f.write(tail + b"\n" * (left - len(tail)))


def run(detect, path):
    start = time.perf_counter()
    out = subprocess.run([detect, path], stdout=subprocess.PIPE, check=False)
    return time.perf_counter() - start, out.stdout.decode().strip()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--detect", required=True)
    parser.add_argument("--work", default="build-bench/detect-speed")
    parser.add_argument("--mib", type=int, default=64)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--gib", action="store_true")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    text = corpora.russian_text()
    sizes = [(args.mib * MIB, args.rounds)] + ([(1024 * MIB, 1)] if args.gib else [])
    failed = False
    print(run_header.header("# "), flush=True)
    for size, rounds in sizes:
        for name, codec in SETS.items():
            path = os.path.join(args.work, "russian-%dMiB.%s" % (size // MIB, name))
            write(path, text, codec, size)
            run(args.detect, path)
            times = []
            answer = ""
            for _ in range(rounds):
                seconds, answer = run(args.detect, path)
                times.append(seconds)
            median = statistics.median(times)
            print("%5d MiB %-8s -> %-8s median %7.1f ms  %6.0f MB/s  (%d runs)"
                  % (size // MIB, name, answer, 1000 * median, size / median / 1e6, rounds))
            failed = failed or answer != name
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()

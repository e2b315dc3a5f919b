#!/usr/bin/env python3
"""Interleaved medians of short runs: several builds of cpconv and cp on one file, side by side.

A 1 MiB run takes a few milliseconds, so one figure says little on a shared machine. This runs every command
RUNS times per round, one after another in turn (a, b, cp, a, b, cp, ...), for several rounds, and prints each
command's median per round and over all rounds, with its difference to cp's median of the same round. Every
output is a new file (removed before each run), and every process runs as compare.py runs it: in a session of
its own with its standard streams on /dev/null, so the notice costs nothing and waits for nobody.

  small_runs.py --build LABEL=CPCONV [--build LABEL=CPCONV ...] [--source CP_1251] [--destination UTF8]
                [--runs 101] [--rounds 3] [--work DIR] INPUT
"""

import argparse
import os
import statistics
import sys
import tempfile

import compare


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", action="append", required=True, metavar="LABEL=CPCONV")
    parser.add_argument("--source", default="CP_1251")
    parser.add_argument("--destination", default="UTF8")
    parser.add_argument("--runs", type=int, default=101)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--work")
    parser.add_argument("input")
    args = parser.parse_args(argv)

    work = args.work or tempfile.mkdtemp(prefix="small_runs.")
    commands = []
    for item in args.build:
        label, _, path = item.partition("=")
        output = os.path.join(work, f"out.{label}")
        commands.append((label, [path, args.source, args.destination, args.input, output], output))
    output = os.path.join(work, "out.cp")
    commands.append(("cp", ["cp", args.input, output], output))

    compare.warm(args.input)
    everything = {label: [] for label, _, _ in commands}
    for round_index in range(args.rounds):
        times = {label: [] for label, _, _ in commands}
        for _ in range(args.runs):
            for label, command, output in commands:
                compare.remove(output)
                wall, status = compare.run_once(command, None, None)
                if status != 0:
                    print(f"{label} ended with {status}", file=sys.stderr)
                    return 1
                times[label].append(wall * 1000)
        cp = statistics.median(times["cp"])
        line = []
        for label, _, _ in commands:
            median = statistics.median(times[label])
            everything[label].extend(times[label])
            line.append(f"{label} {median:.2f}" + ("" if label == "cp" else f" (+{median - cp:.2f})"))
        print(f"round {round_index + 1}: " + ", ".join(line) + " ms")
    cp = statistics.median(everything["cp"])
    line = []
    for label, _, _ in commands:
        median = statistics.median(everything[label])
        line.append(f"{label} {median:.2f}" + ("" if label == "cp" else f" (+{median - cp:.2f})"))
    print("all rounds: " + ", ".join(line) + " ms")
    for _, _, output in commands:
        compare.remove(output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

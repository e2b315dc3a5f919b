#!/usr/bin/env python3
"""How much of a large conversion is the machine's memory, not the program.

On a virtual machine that gives the memory its guest frees back to the host (free page reporting), the first
touch of memory that the guest has not used lately costs the host's page faults as well, several times the cost
of memory freed a moment ago. A large conversion takes about four bytes of fresh memory per input byte, so its
time depends on what ran just before it. This script times, in rounds:

  - a fresh 1 GiB block (bench/memory/fresh_blocks) after the machine has been idle, and again right after
    another process has freed 1 GiB;
  - cpconv on the 512 MiB Russian corpus (CP_1251 to UTF8) in the same two states;
  - cp on the same file, for scale,

and prints the medians.

  memory_state.py --cpconv PATH --fresh-blocks PATH [--work DIR] [--rounds N] [--idle SECONDS]
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import time

import corpora

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def timed(argv):
    """Wall seconds of one detached run with its streams on /dev/null; the run must succeed."""
    with open(os.devnull, "r+b") as null:
        start = time.perf_counter()
        subprocess.run(argv, stdin=null, stdout=null, stderr=null, start_new_session=True, check=True)
        return time.perf_counter() - start


def block_ms(fresh_blocks, mib):
    report = subprocess.run([fresh_blocks, str(mib)], capture_output=True, text=True, check=True).stdout
    return float(re.search(r"GlobalAlloc ([0-9.]+) ms", report).group(1))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cpconv", required=True)
    parser.add_argument("--fresh-blocks", required=True, help="bench/memory/fresh_blocks of the same build")
    parser.add_argument("--work", default=os.path.join(ROOT, "build-bench"), help="corpora and outputs go here")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--idle", type=float, default=8, help="seconds of quiet that count as idle")
    args = parser.parse_args()

    corpora.build(os.path.join(args.work, "corpora"), [512])
    source = corpora.corpus_path(os.path.join(args.work, "corpora"), "russian", 512, "cp1251")
    output = os.path.join(args.work, "out", "memory-state")
    os.makedirs(os.path.dirname(output), exist_ok=True)
    with open(source, "rb") as f:
        while f.read(64 << 20):
            pass
    convert = [os.path.abspath(args.cpconv), "CP_1251", "UTF8", source, output]

    figures = {key: [] for key in ("block idle", "block recycled", "cpconv idle", "cpconv recycled", "cp")}
    for _ in range(args.rounds):
        time.sleep(args.idle)
        figures["block idle"].append(block_ms(args.fresh_blocks, 1024))
        figures["block recycled"].append(block_ms(args.fresh_blocks, 1024))
        time.sleep(args.idle)
        if os.path.exists(output):
            os.remove(output)
        figures["cpconv idle"].append(timed(convert) * 1000)
        os.remove(output)
        block_ms(args.fresh_blocks, 2048)
        figures["cpconv recycled"].append(timed(convert) * 1000)
        os.remove(output)
        figures["cp"].append(timed(["cp", source, output]) * 1000)
        os.remove(output)

    median = {key: statistics.median(values) for key, values in figures.items()}
    print(f"# {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}, {args.rounds} rounds, idle = {args.idle:g} s "
          f"of quiet, recycled = right after another process freed the memory; medians (all values)")
    for key, values in figures.items():
        print(f"{key:16} {median[key]:8.0f} ms   ({', '.join(f'{v:.0f}' for v in values)})")
    print(f"fresh 1 GiB block: {median['block idle'] / median['block recycled']:.1f}x dearer after idle; "
          f"cpconv 512 MiB: {median['cpconv idle'] / median['cp']:.1f}x cp after idle, "
          f"{median['cpconv recycled'] / median['cp']:.1f}x cp on recycled memory")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""How much of a large conversion is the machine's memory, and how close cpconv comes to what its design costs.

On a virtual machine that gives the memory its guest frees back to the host (free page reporting), the first
touch of memory that the guest has not used lately costs the host's page faults as well, several times the cost
of memory freed a moment ago, and most of all in huge pages. A large conversion takes about four bytes of fresh
memory per input byte, so its time depends on what ran just before it. Every figure is taken in two states:
"idle" after some seconds of quiet, and "recycled" right after another process freed 2 GiB of huge pages. The
machine hands a large amount of freed memory back only after a while (here 2 GiB freed was still cheap to touch
12 s later and dear after 20), so an idle run waits --settle seconds after the last large free (the 2 GiB of a
recycled run, a run of 512 MiB or a 1 GiB block) and --idle seconds after anything else; the idle runs of a case
come one after another, before its recycled ones. In rounds, this script times:

  - a fresh 1 GiB block (bench/memory/fresh_blocks), in huge pages and as the run chooses its pages;
  - for each case (every direction of the peers' table at 64 MiB, CP_1251 to UTF8 and KOI8 to DOS at 512 MiB):
    the design floor (bench/memory/design_floor: the run's memory work alone) in huge pages and in 4 KiB pages,
    cpconv, iconv and uconv, each as a whole process on the same file, outputs new;
  - at 512 MiB also the run with its page size forced (bench/memory/run_steps --huge, --small);
  - cp of the 512 MiB file, for scale,

and prints the medians (all values in brackets), cpconv's time over the better floor and over the fastest peer
in each state, and the better floor's over the fastest peer (the least that cpconv's can be); then, once in each
state, the time of each step of the 512 MiB runs of the floor and of the run (run_steps), to show where the time
goes; and last, for every 64 MiB case, the four passes of the run
beside those of the huge-page floor, both recycled, in rounds of their own that alternate the two (the passes
are the code's own work, which the memory state and the write move least).

  memory_state.py --cpconv PATH --fresh-blocks PATH --design-floor PATH --run-steps PATH [--work DIR]
                  [--rounds N] [--pass-rounds N] [--idle S] [--settle S] [--sizes 64,512]
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import time

import compare
import corpora
import run_header

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

CASES_512 = [("russian", "cp1251", "utf8", False), ("russian", "koi8", "dos", False)]
PROGRAMS = ["floor huge", "floor small", "cpconv", "iconv", "uconv"]
FORCED = ["run huge", "run small"]
STATES = ["idle", "recycled"]


def block_ms(fresh_blocks, mib, pages=None):
    argv = [fresh_blocks] + ([pages] if pages else []) + [str(mib)]
    report = subprocess.run(argv, capture_output=True, text=True, check=True).stdout
    return float(re.search(r"GlobalAlloc ([0-9.]+) ms", report).group(1))


def timed(argv):
    wall, status = compare.run_once(argv, None, None)
    if status != 0:
        raise SystemExit(f"failed ({status}): {' '.join(argv)}")
    return wall * 1000


def wide_units(path, source):
    """The UTF-16 units the run decodes the file into, with the terminator."""
    with open(path, "rb") as f:
        return len(f.read().decode(corpora.SETS[source]).encode("utf-16-le")) // 2 + 1


def case_argvs(args, work, size_mib, direction):
    kind, source, destination, substitute = direction
    suffix = "utf8" if kind in ("ascii", "mixed") else source
    input_path = corpora.corpus_path(os.path.join(work, "corpora"), kind, size_mib, suffix)
    out_dir = os.path.join(work, "out", "memory-state")
    os.makedirs(out_dir, exist_ok=True)
    tools, outs = compare.commands(os.path.abspath(args.cpconv), source, destination, substitute, input_path,
                                   out_dir)
    compare.remove(outs["cpconv"])
    timed(tools["cpconv"][0])
    output_bytes = os.path.getsize(outs["cpconv"])
    floor_out = os.path.join(out_dir, "out.floor")
    floor = [os.path.abspath(args.design_floor), None, input_path, floor_out, str(wide_units(input_path, source)),
             str(output_bytes)]
    argvs = {
        "floor huge": (floor[:1] + ["huge"] + floor[2:], floor_out),
        "floor small": (floor[:1] + ["small"] + floor[2:], floor_out),
    }
    for tool in ("cpconv", "iconv", "uconv"):
        argvs[tool] = (tools[tool][0], outs[tool])
    run = [os.path.abspath(args.run_steps)] + tools["cpconv"][0][1:]
    argvs["run huge"] = (run[:1] + ["--huge"] + run[1:], outs["cpconv"])
    argvs["run small"] = (run[:1] + ["--small"] + run[1:], outs["cpconv"])
    argvs["run chosen"] = (run, outs["cpconv"])
    compare.warm(input_path)
    return input_path, argvs


# When the last large amount of memory was freed (time.monotonic()).
last_large_free = [float("-inf")]


def enter(state, args):
    if state == "idle":
        since_large_free = time.monotonic() - last_large_free[0]
        time.sleep(max(args.idle, args.settle - since_large_free))
    else:
        block_ms(args.fresh_blocks, 2048, "--huge")


def leave(state, large):
    """Takes note of what the run just ended freed."""
    if state == "recycled" or large:
        last_large_free[0] = time.monotonic()


def in_state(state, args, argv, output, large=False):
    """One timed run in the given memory state, its output new."""
    compare.remove(output)
    enter(state, args)
    ms = timed(argv)
    leave(state, large)
    compare.remove(output)
    return ms


def steps_in_state(state, args, argv, output, large=False):
    """The step times that one run in the given state prints."""
    compare.remove(output)
    enter(state, args)
    printed = subprocess.run(argv, capture_output=True, text=True, check=True).stdout.strip()
    leave(state, large)
    compare.remove(output)
    return printed


# The steps of the run and of the floor that are passes over the text, in the order they print them.
PASSES = [(1, "decode sizing"), (3, "decode filling"), (4, "encode sizing"), (6, "encode filling")]


def step_times(printed):
    """The milliseconds of each step that run_steps or design_floor printed, in order."""
    return [float(ms) for ms in re.findall(r"[a-z ]+ ([0-9.]+)", printed.split(":", 1)[1].split("ms")[0])]


def passes_table(cases, args):
    print(f"# the passes of the run beside the huge-page floor's, recycled, {args.pass_rounds} rounds alternating "
          f"the two; medians in ms")
    print(f"{'case':32} {'':6} " + " ".join(f"{name:>15}" for _, name in PASSES) + f" {'sum':>7} {'ratio':>6}")
    for size, direction, _, argvs in cases:
        if size >= 512:
            continue
        times = {"run chosen": [], "floor huge": []}
        for _ in range(args.pass_rounds):
            for program in times:
                times[program].append(step_times(steps_in_state("recycled", args, *argvs[program])))
        sums = {}
        for program, rounds in times.items():
            medians = [statistics.median(r[k] for r in rounds) for k, _ in PASSES]
            sums[program] = statistics.median(sum(r[k] for k, _ in PASSES) for r in rounds)
            label = f"{size} MiB {compare.direction_label(*direction[:3])}" if program == "run chosen" else ""
            name = "run" if program == "run chosen" else "floor"
            ratio = f"{sums['run chosen'] / sums['floor huge']:6.2f}" if program == "floor huge" else ""
            print(f"{label:32} {name:6} " + " ".join(f"{m:15.1f}" for m in medians) +
                  f" {sums[program]:7.1f} {ratio}")


def summary(values):
    return f"{statistics.median(values):7.0f} ({', '.join(f'{v:.0f}' for v in values)})"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cpconv", required=True)
    parser.add_argument("--fresh-blocks", required=True, help="bench/memory/fresh_blocks of the same build")
    parser.add_argument("--design-floor", required=True, help="bench/memory/design_floor of the same build")
    parser.add_argument("--run-steps", required=True, help="bench/memory/run_steps of the same build")
    parser.add_argument("--work", default=os.path.join(ROOT, "build-bench"), help="corpora and outputs go here")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--pass-rounds", type=int, default=5, help="rounds of the table of passes, 0 for none")
    parser.add_argument("--idle", type=float, default=8, help="seconds of quiet that count as idle")
    parser.add_argument("--settle", type=float, default=24,
                        help="seconds of quiet that count as idle after a large free")
    parser.add_argument("--sizes", default="64,512")
    args = parser.parse_args()

    sizes = [int(s) for s in args.sizes.split(",")]
    corpora.build(os.path.join(args.work, "corpora"), sizes)
    cases = []
    for size in sizes:
        for direction in compare.DIRECTIONS if size < 512 else CASES_512:
            cases.append((size, direction) + case_argvs(args, args.work, size, direction))

    blocks = {key: [] for key in ("huge idle", "huge recycled", "chosen idle", "chosen recycled")}
    def programs(size):
        return PROGRAMS + (FORCED if size >= 512 else [])

    figures = {(size, direction[:3], program, state): [] for size, direction, _, _ in cases
               for program in programs(size) for state in STATES}
    cp = []
    for round_number in range(args.rounds):
        for state in STATES:
            for pages, label in (("--huge", "huge"), (None, "chosen")):
                enter(state, args)
                blocks[f"{label} {state}"].append(block_ms(args.fresh_blocks, 1024, pages))
                leave(state, large=True)
        for size, direction, input_path, argvs in cases:
            # The order of the programs turns from round to round.
            names = programs(size)
            order = names[round_number % len(names):] + names[:round_number % len(names)]
            for state in STATES:
                for program in order:
                    argv, output = argvs[program]
                    figures[(size, direction[:3], program, state)].append(
                        in_state(state, args, argv, output, large=size >= 512))
            if size == sizes[-1] and direction == CASES_512[0]:
                out = os.path.join(args.work, "out", "memory-state", "out.cp")
                compare.remove(out)
                cp.append(timed(["cp", input_path, out]))
                compare.remove(out)

    print(run_header.header("# "))
    print(f"# {args.rounds} rounds, idle = {args.idle:g} s "
          f"of quiet ({args.settle:g} s after a large free), recycled = right after another process freed 2 GiB of "
          f"huge pages; medians in ms (all values)")
    print("# fresh 1 GiB block (GlobalAlloc, zero-filled)")
    for key, values in blocks.items():
        print(f"block {key:16} {summary(values)}")
    if cp:
        print(f"cp 512 MiB             {summary(cp)}")
    for size, direction, _, _ in cases:
        label = f"{size} MiB {compare.direction_label(*direction[:3])}"
        print(f"# {label}")
        for state in STATES:
            median = {p: statistics.median(figures[(size, direction[:3], p, state)]) for p in programs(size)}
            for program in programs(size):
                print(f"{state:9} {program:12} {summary(figures[(size, direction[:3], program, state)])}")
            floor = min(median["floor huge"], median["floor small"])
            peer = min(median["iconv"], median["uconv"])
            # The floor over the fastest peer is the least cpconv's own ratio
            # to that peer can be while it does the design's memory work.
            print(f"{state:9} cpconv / better floor {median['cpconv'] / floor:.2f}, "
                  f"cpconv / fastest peer {median['cpconv'] / peer:.2f}, "
                  f"better floor / fastest peer {floor / peer:.2f}")
    print("# the steps of one run in each state, ms")
    for size, direction, _, argvs in cases:
        if size < 512:
            continue
        for state in STATES:
            for program in ("floor huge", "floor small", "run chosen"):
                printed = steps_in_state(state, args, *argvs[program], large=True)
                print(f"{size} MiB {compare.direction_label(*direction[:3])} {state:9} {program:11} {printed}")
    if args.pass_rounds > 0:
        passes_table(cases, args)
    return 0


if __name__ == "__main__":
    sys.exit(main())

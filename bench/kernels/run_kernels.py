#!/usr/bin/env python3
"""Regenerates bench/results/kernels.txt: the code page kernel benchmark at every CPU level this machine has.

It builds code_page_bench in Release (unless --bench names one), then runs it ROUNDS times at each level
of codec/levels.cpp (as the benchmark's --list-levels gives them; a level the machine or the build lacks is
left out), the levels in a rotated
order in each round so that a slow spell of the machine does not fall on one level alone. Each row gets the
median of its rounds and its spread, (max - min) / median: a difference between two figures smaller than
their spreads is noise.

With --baseline OTHER_BENCH, another build of the benchmark (for instance of the tree before a change) runs
in the same rounds at the level it picks itself, and the report compares it with this build at that level.

Usage: bench/kernels/run_kernels.py [--rounds 5] [--min-time 0.1] [--filter REGEX] [--bench PATH]
                                    [--baseline PATH [--baseline-label TEXT]] [--output bench/results/kernels.txt]
"""
import argparse
import datetime
import json
import os
import platform
import statistics
import subprocess
import sys
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
SKIPPED_LEVEL = 77
# Medians of the same build closer than this are not told apart, however
# narrow their ranges: on a shared machine runs drift by a few per cent.
NOISE = 0.05


def build_bench(build_dir):
    subprocess.run(["cmake", "-S", str(SOURCE), "-B", str(build_dir), "-DCMAKE_BUILD_TYPE=Release",
                    "-DBUILD_TESTING=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(build_dir), "-j4", "--target", "code_page_bench"], check=True,
                   stdout=subprocess.DEVNULL)
    return build_dir / "bench" / "kernels" / "code_page_bench"


def all_levels(bench):
    """The levels of codec/levels.cpp, lowest first as the report's columns run."""
    output = subprocess.run([str(bench), "--list-levels"], check=True, stdout=subprocess.PIPE, text=True).stdout
    return list(reversed(output.split()))


def available(bench, level):
    result = subprocess.run([str(bench), "--cpu-level=" + level, "--benchmark_list_tests"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if result.returncode not in (0, SKIPPED_LEVEL):
        sys.exit("%s --cpu-level=%s failed (%d)" % (bench, level, result.returncode))
    return result.returncode == 0


def run_once(bench, level, args):
    command = [str(bench), "--benchmark_format=json", "--benchmark_min_time=%g" % args.min_time]
    if args.filter:
        command.append("--benchmark_filter=" + args.filter)
    if level is not None:
        command.append("--cpu-level=" + level)
    output = subprocess.run(command, check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    report = json.loads(output)
    rows = {b["name"]: (b["bytes_per_second"], b["chars_per_second"]) for b in report["benchmarks"]}
    return report["context"], rows


def summary(values):
    median = statistics.median(values)
    spread = (max(values) - min(values)) / median if median else 0.0
    return median, spread


def cell(values, index, scale):
    if not values:
        return "-"
    median, spread = summary([v[index] for v in values])
    return "%.2f ±%2.0f%%" % (median / scale, 100 * spread)


def cpu_model():
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown processor"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--min-time", type=float, default=0.1, help="seconds per row and run")
    parser.add_argument("--filter", default="", help="--benchmark_filter of the runs")
    parser.add_argument("--bench", type=Path, help="a code_page_bench already built in Release")
    parser.add_argument("--build-dir", type=Path, default=SOURCE / "build-kernels")
    parser.add_argument("--baseline", type=Path, help="another code_page_bench to compare, at its own level")
    parser.add_argument("--baseline-label", default="the baseline", help="what the baseline is built from")
    parser.add_argument("--output", type=Path, default=SOURCE / "bench" / "results" / "kernels.txt")
    args = parser.parse_args()

    bench = args.bench or build_bench(args.build_dir)
    levels = [level for level in all_levels(bench) if available(bench, level)]
    runs = {level: [] for level in levels}
    baseline_runs = []
    names = []
    for round_number in range(args.rounds):
        shift = round_number % len(levels)
        for level in levels[shift:] + levels[:shift]:
            _, rows = run_once(bench, level, args)
            runs[level].append(rows)
            names = names or list(rows)
            print("round %d/%d: %s" % (round_number + 1, args.rounds, level), file=sys.stderr)
        if args.baseline:
            _, rows = run_once(args.baseline, None, args)
            baseline_runs.append(rows)
            print("round %d/%d: baseline" % (round_number + 1, args.rounds), file=sys.stderr)

    # The baseline picks the highest level of the machine, as this build does without --cpu-level.
    baseline_level = levels[-1]

    def values(level, name):
        return [rows[name] for rows in runs[level] if name in rows]

    command = "bench/kernels/run_kernels.py --rounds %d --min-time %g" % (args.rounds, args.min_time)
    if args.filter:
        command += " --filter '%s'" % args.filter
    baseline_note = []
    if args.baseline:
        baseline_note = ['# with --baseline %s --baseline-label "%s"' % (args.baseline, args.baseline_label)]
    lines = [
        "# %s (%s)" % (command, datetime.date.today().isoformat()),
        *baseline_note,
        "# code_page_bench built in Release; %s, %d logical processors; other work may run beside it."
        % (cpu_model(), os.cpu_count() or 0),
        "# Each figure is the median of %d runs and, after it, the spread of those runs, (max - min) / median."
        % args.rounds,
        "# A column per CPU level (--cpu-level); the program itself uses the highest the machine has.",
        "# Rows: pass/page/text/size; 1Mi stays in the cache, 64Mi does not.",
        "",
        "## GB/s of the text in the page's own bytes (decoding: its input, encoding: its output)",
        "",
    ]
    width = max(len(name) for name in names)
    header = "%-*s" % (width, "row") + "".join("%14s" % level for level in levels)
    lines += [header, "-" * len(header)]
    for name in names:
        lines.append("%-*s" % (width, name) + "".join("%14s" % cell(values(level, name), 0, 1e9)
                                                     for level in levels))
    utf8_names = [name for name in names if "/utf8/" in name]
    if utf8_names:
        lines += ["", "## G UTF-16 units/s of the UTF-8 rows", "", header, "-" * len(header)]
    for name in utf8_names:
        lines.append("%-*s" % (width, name) + "".join("%14s" % cell(values(level, name), 1, 1e9)
                                                     for level in levels))
    if args.baseline:
        lines += ["", "## %s against this build at %s, GB/s" % (args.baseline_label, baseline_level),
                  "", "%-*s%16s%16s%10s  %s" % (width, "row", "baseline", "this build", "ratio", "beyond spread"),
                  "-" * (width + 58)]
        slower = 0
        for name in names:
            base = [rows[name] for rows in baseline_runs if name in rows]
            ours = values(baseline_level, name)
            if not base or not ours:
                continue
            base_median, base_spread = summary([v[0] for v in base])
            our_median, our_spread = summary([v[0] for v in ours])
            ratio = our_median / base_median
            # Beyond the spread: the ranges of the two do not overlap, and the
            # medians differ by more than NOISE.
            beyond = (min(v[0] for v in ours) > max(v[0] for v in base) or
                      max(v[0] for v in ours) < min(v[0] for v in base)) and abs(ratio - 1) > NOISE
            verdict = ("faster" if ratio > 1 else "slower") if beyond else "-"
            slower += verdict == "slower"
            lines.append("%-*s%16s%16s%10.2f  %s" % (width, name, cell(base, 0, 1e9), cell(ours, 0, 1e9), ratio,
                                                    verdict))
        lines.append("")
        lines.append("# rows slower beyond the spread (ranges apart and medians more than %d%% apart): %d"
                     % (100 * NOISE, slower))
    args.output.write_text("\n".join(lines) + "\n")
    print("wrote %s" % args.output, file=sys.stderr)


if __name__ == "__main__":
    main()

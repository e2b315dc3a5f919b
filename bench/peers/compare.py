#!/usr/bin/env python3
"""Times cpconv against iconv, uconv, recode and cp, each as a whole process on the same files.

For every size and direction it builds the corpora (corpora.py), runs every command once per round for several
rounds, rotating the order of the commands from round to round, and reports for each command the median wall
time, its ratio to cpconv's median in the same run, and its peak resident set (from /usr/bin/time). Every
process runs in a session of its own with no controlling terminal and its standard streams on /dev/null (or on
the files, for recode), so cpconv's completion notice goes to /dev/null at once and blocks nothing. Before the timed rounds each
output is checked: cpconv's output, less its trailing zero byte, must equal iconv's.

  compare.py --cpconv PATH [--work DIR] [--sizes 1,64,512] [--runs N] [--runs-small N] [--runs-large N]
             [--results DIR] [--quick]

--quick converts the 1 MiB corpora only, with three rounds, and writes its results into the work directory:
CI runs it so that the benchmark cannot rot. The full run writes bench/results/peers.md (headed by the date, the
machine and the command; the data of its tables as CSV at its end) and peers.png; --chart-only draws the chart
again from peers.md.
"""

import argparse
import csv
import os
import shutil
import statistics
import subprocess
import sys
import time

import corpora
import run_header

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# How each tool names the four sets.
CPCONV = {"utf8": "UTF8", "cp1251": "CP_1251", "koi8": "KOI8", "dos": "DOS"}
ICONV = {"utf8": "UTF-8", "cp1251": "CP1251", "koi8": "KOI8-R", "dos": "CP866"}
UCONV = {"utf8": "utf-8", "cp1251": "windows-1251", "koi8": "koi8-r", "dos": "ibm-866"}
# A bare "CP1251" means CP1251 with the CR-LF surface to recode; the trailing "/" asks for no surface.
RECODE = {"utf8": "UTF-8/", "cp1251": "CP1251/", "koi8": "KOI8-R/", "dos": "CP866/"}

# (corpus kind, source set, destination set, peers substitute what the destination lacks)
DIRECTIONS = [
    ("russian", "cp1251", "utf8", False),
    ("russian", "utf8", "cp1251", False),
    ("russian", "koi8", "dos", False),
    ("russian", "dos", "koi8", False),
    ("russian", "utf8", "utf8", False),
    ("mixed", "utf8", "cp1251", True),
    ("ascii", "utf8", "cp1251", False),
]

TOOLS = ["cpconv", "iconv", "uconv", "recode", "cp"]


def direction_label(kind, source, destination):
    return f"{kind} {CPCONV[source]}→{CPCONV[destination]}"


def commands(cpconv, source, destination, substitute, input_path, output_dir):
    """Each tool's argv, and the files its standard input and output go to (None: /dev/null)."""
    out = {tool: os.path.join(output_dir, f"out.{tool}") for tool in TOOLS}
    iconv_to = ICONV[destination] + ("//TRANSLIT" if substitute else "")
    uconv_extra = ["--callback", "substitute"] if substitute else []
    recode_force = ["-f"] if substitute else []
    return {
        "cpconv": ([cpconv, CPCONV[source], CPCONV[destination], input_path, out["cpconv"]], None, None),
        "iconv": (["iconv", "-f", ICONV[source], "-t", iconv_to, "-o", out["iconv"], input_path], None, None),
        "uconv": (["uconv", "-f", UCONV[source], "-t", UCONV[destination]] + uconv_extra
                  + ["-o", out["uconv"], input_path], None, None),
        "recode": (["recode"] + recode_force + [f"{RECODE[source]}..{RECODE[destination]}"], input_path,
                   out["recode"]),
        "cp": (["cp", input_path, out["cp"]], None, None),
    }, out


def run_once(argv, stdin_path, stdout_path):
    """Runs one process detached from the terminal; returns (wall seconds, exit status)."""
    actions = [
        (os.POSIX_SPAWN_OPEN, 0, stdin_path or os.devnull, os.O_RDONLY, 0),
        (os.POSIX_SPAWN_OPEN, 1, stdout_path or os.devnull, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
        (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0),
    ]
    program = shutil.which(argv[0]) or argv[0]
    start = time.perf_counter()
    pid = os.posix_spawn(program, argv, os.environ, file_actions=actions, setsid=True)
    _, status = os.waitpid(pid, 0)
    wall = time.perf_counter() - start
    return wall, os.waitstatus_to_exitcode(status)


def peak_rss_kib(argv, stdin_path, stdout_path, work):
    """The peak resident set of one run in KiB, measured by /usr/bin/time in an untimed run, and its exit status.

    A process's peak counts the memory of whoever forked it until it calls exec, so the figure cannot come from
    this Python process's own wait4; /usr/bin/time is small (about 1 MiB) and forks the command itself."""
    report = os.path.join(work, "rss")
    _, status = run_once(["/usr/bin/time", "-f", "%M", "-o", report] + argv, stdin_path, stdout_path)
    with open(report) as f:
        return int(f.read().split()[-1]), status


def remove(path):
    try:
        os.remove(path)
    except FileNotFoundError:
        pass


def warm(path):
    with open(path, "rb") as f:
        while f.read(16 * corpora.MIB):
            pass


def same_content(a, b, drop_last_of_a):
    size_a = os.path.getsize(a) - (1 if drop_last_of_a else 0)
    if size_a != os.path.getsize(b):
        return False
    with open(a, "rb") as fa, open(b, "rb") as fb:
        left = size_a
        while left > 0:
            chunk = min(left, 16 * corpora.MIB)
            if fa.read(chunk) != fb.read(chunk):
                return False
            left -= chunk
    return True


def design_bound_kib(input_path, cpconv_output):
    """max(input + wide, wide + output) of the run's blocks, each with its terminator, in KiB."""
    with open(input_path, "rb") as f:
        data = f.read()
    text = data.split(b"\0", 1)[0]
    units = len(text.decode("utf-8" if input_path.endswith(".utf8") else
                            corpora.SETS[input_path.rsplit(".", 1)[1]]).encode("utf-16-le")) // 2
    input_block = len(data) + 1
    wide_block = 2 * (units + 2)
    output_block = os.path.getsize(cpconv_output) + 1
    return max(input_block + wide_block, wide_block + output_block) / 1024


def measure_direction(args, work, size_mib, direction):
    kind, source, destination, substitute = direction
    suffix = source if kind == "russian" else "utf8"
    input_path = corpora.corpus_path(os.path.join(work, "corpora"), kind, size_mib, suffix)
    output_dir = os.path.join(work, "out")
    os.makedirs(output_dir, exist_ok=True)
    argvs, outs = commands(args.cpconv, source, destination, substitute, input_path, output_dir)
    warm(input_path)

    # One checked run of each command first, under /usr/bin/time for its peak resident set; it also brings the
    # programs into the cache. recode, the slowest by far, is left out above --recode-max-mib.
    tools = [t for t in TOOLS if t != "recode" or size_mib <= args.recode_max_mib]
    check, rss = {}, {}
    for tool in tools:
        remove(outs[tool])
        rss[tool], check[tool] = peak_rss_kib(*argvs[tool], work)
    if check["cpconv"] != 0:
        sys.exit(f"cpconv failed ({check['cpconv']}) on {direction_label(kind, source, destination)}")
    same = None if substitute else same_content(outs["cpconv"], outs["iconv"], True)
    bound = design_bound_kib(input_path, outs["cpconv"])

    walls = {tool: [] for tool in tools}
    for round_index in range(args.runs):
        order = tools[round_index % len(tools):] + tools[:round_index % len(tools)]
        for tool in order:
            remove(outs[tool])
            wall, _ = run_once(*argvs[tool])
            walls[tool].append(wall)
    for tool in TOOLS:
        remove(outs[tool])
    medians = {tool: statistics.median(walls[tool]) for tool in tools}
    return {
        "size_mib": size_mib,
        "direction": direction_label(kind, source, destination),
        "input_bytes": os.path.getsize(input_path),
        "median": medians,
        "rss_kib": rss,
        "bound_kib": bound,
        "status": check,
        "same_as_iconv": same,
        "runs": args.runs,
    }


def ms(seconds):
    return f"{seconds * 1000:.1f}" if seconds < 1 else f"{seconds * 1000:.0f}"


def markdown(rows, note):
    lines = [note, "",
             "Median wall time in ms; in brackets each tool's time divided by cpconv's (above 1: cpconv is faster)."
             " MB/s is cpconv's input bytes per second. — : not timed at that size.", "",
             "| MiB | direction | cpconv | MB/s | iconv | uconv | recode | cp | fastest peer / cpconv | cpconv / cp |",
             "|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for r in rows:
        m = r["median"]
        base = m["cpconv"]
        cells = [f"{ms(m[t])} ({m[t] / base:.2f}×)" + ("" if r["status"][t] == 0 else " †") if t in m else "—"
                 for t in TOOLS[1:]]
        fastest = min(m["iconv"], m["uconv"])
        lines.append(f"| {r['size_mib']} | {r['direction']} | {ms(base)} | {r['input_bytes'] / base / 1e6:.0f} | "
                     + " | ".join(cells) + f" | {fastest / base:.2f} | {base / m['cp']:.2f} |")
    lines += ["", "Peak resident set in MiB; the bound is the larger of input + wide and wide + output block plus"
              " 16 MiB; \"same\" says whether cpconv's output, less its terminating zero byte, equals iconv's.", "",
              "| MiB | direction | cpconv | bound | iconv | uconv | recode | cp | same |",
              "|---:|---|---:|---:|---:|---:|---:|---:|---|"]
    for r in rows:
        k = r["rss_kib"]
        same = {None: "n/a (substitutes differ)", True: "yes", False: "NO"}[r["same_as_iconv"]]
        lines.append(f"| {r['size_mib']} | {r['direction']} | {k['cpconv'] / 1024:.1f} | "
                     f"{r['bound_kib'] / 1024 + 16:.1f} | "
                     + " | ".join(f"{k[t] / 1024:.1f}" if t in k else "—" for t in TOOLS[1:]) + f" | {same} |")
    if any(code != 0 for r in rows for code in r["status"].values()):
        lines += ["", "† the tool ended with a non-zero exit status on this input."]
    return "\n".join(lines) + "\n"


CSV_OPENING = "```csv"


def csv_block(rows):
    """The medians, the peak resident sets and the input sizes as CSV, fenced, to end peers.md with."""
    lines = ["The data of the tables, from which --chart-only draws the chart again:", "", CSV_OPENING,
             "size_mib,direction," + ",".join(f"{t}_ms" for t in TOOLS) + ","
             + ",".join(f"{t}_rss_kib" for t in TOOLS) + ",input_bytes"]
    for r in rows:
        lines.append(f"{r['size_mib']},\"{r['direction']}\","
                     + ",".join(f"{r['median'][t] * 1000:.2f}" if t in r["median"] else "" for t in TOOLS) + ","
                     + ",".join(str(r["rss_kib"].get(t, "")) for t in TOOLS) + f",{r['input_bytes']}")
    return "\n".join(lines + ["```"]) + "\n"


def write_chart(rows, path):
    """Input MB/s of every tool in every direction at the largest size measured, as a grouped bar chart."""
    if not shutil.which("gnuplot"):
        print("gnuplot not found: no chart", file=sys.stderr)
        return
    size = max(r["size_mib"] for r in rows)
    chosen = [r for r in rows if r["size_mib"] == size]
    tools = [t for t in TOOLS if all(t in r["median"] for r in chosen)]
    data = path + ".dat"
    with open(data, "w") as f:
        f.write("direction " + " ".join(tools) + "\n")
        for r in chosen:
            label = r["direction"].replace(" ", "\\n")
            f.write(f"\"{label}\" " + " ".join(f"{r['input_bytes'] / r['median'][t] / 1e6:.1f}" for t in tools)
                    + "\n")
    script = f"""
set terminal pngcairo noenhanced size 1200,600 font "DejaVu Sans,10"
set output "{path}"
set title "Whole-process throughput on {size} MiB inputs (MB/s of input, higher is better; logarithmic)"
set bmargin 5
set logscale y
set yrange [10:*]
set style data histogram
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set boxwidth 0.9
set ylabel "MB/s"
set grid ytics
set key top right
plot for [i=2:{len(tools) + 1}] "{data}" using i:xtic(1) title columnheader(i)
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)
    os.remove(data)


def rows_from_results(path):
    """The rows of an earlier run, from the CSV at the end of its peers.md, enough to draw its chart again."""
    rows = []
    with open(path) as f:
        lines = f.read().splitlines()
    if CSV_OPENING not in lines:
        sys.exit(f"{path} holds no CSV data")
    data = lines[lines.index(CSV_OPENING) + 1:]
    data = data[:data.index("```")] if "```" in data else data
    header = data[0].split(",")
    for line in data[1:]:
        fields = next(csv.reader([line]))
        values = dict(zip(header, fields))
        rows.append({"size_mib": int(values["size_mib"]), "direction": values["direction"],
                     "input_bytes": int(values["input_bytes"]),
                     "median": {t: float(values[f"{t}_ms"]) / 1000 for t in TOOLS if values[f"{t}_ms"]}})
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cpconv", help="the cpconv program to time (required but with --chart-only)")
    parser.add_argument("--work", default=os.path.join(ROOT, "build-bench"), help="corpora and outputs go here")
    parser.add_argument("--sizes", default="1,64,512", help="corpus sizes in MiB, comma-separated")
    parser.add_argument("--runs", type=int, default=5, help="timed rounds per size and direction")
    parser.add_argument("--runs-large", type=int, default=5, help="timed rounds for sizes of 256 MiB and up")
    # A run of a few milliseconds varies by about a millisecond from one to the next here, which is the
    # whole margin of the start-up figure; many cheap rounds steady its median.
    parser.add_argument("--runs-small", type=int, default=41, help="timed rounds for sizes below 16 MiB")
    parser.add_argument("--recode-max-mib", type=int, default=64, help="largest size that recode is timed on")
    parser.add_argument("--results", default=os.path.join(ROOT, "bench", "results"), help="where results go")
    parser.add_argument("--quick", action="store_true", help="1 MiB only, three rounds, results in the work dir")
    parser.add_argument("--chart-only", action="store_true", help="draw the chart again from the results' peers.md")
    args = parser.parse_args()
    if args.chart_only:
        write_chart(rows_from_results(os.path.join(args.results, "peers.md")), os.path.join(args.results, "peers.png"))
        return 0
    if args.cpconv is None:
        parser.error("--cpconv is required")
    if args.quick:
        args.sizes, args.runs_small, args.results = "1", 3, os.path.join(args.work, "results")
    args.cpconv = os.path.abspath(args.cpconv)
    sizes = [int(s) for s in args.sizes.split(",")]
    corpora.build(os.path.join(args.work, "corpora"), sizes)

    rows = []
    runs = args.runs
    for size in sizes:
        args.runs = args.runs_large if size >= 256 else args.runs_small if size < 16 else runs
        for direction in DIRECTIONS:
            row = measure_direction(args, args.work, size, direction)
            rows.append(row)
            m = row["median"]
            print(f"{size:4} MiB  {row['direction']:28}" + "".join(f" {t} {ms(m[t]):>8}" for t in m), flush=True)

    os.makedirs(args.results, exist_ok=True)
    note = (run_header.header() + f"; warm page cache, {runs} rounds ({args.runs_small} below 16 MiB, "
            f"{args.runs_large} from 256 MiB).")
    with open(os.path.join(args.results, "peers.md"), "w") as f:
        f.write(markdown(rows, note) + "\n" + csv_block(rows))
    write_chart(rows, os.path.join(args.results, "peers.png"))
    print(f"results in {args.results}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

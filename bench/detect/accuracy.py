#!/usr/bin/env python3
"""Share of right, wrong and unknown answers of cpconv-detect and of the detectors people use, by text length.

Usage: accuracy.py --detect build/detect/cpconv-detect [--work DIR] [--results DIR] [--quick]

Writes every text of the corpus (bench/detect/corpus.py) in the four sets into files under the work
directory, asks each detector about the same files and tallies its answers: right when it names the set the
file is in, unknown when it says it cannot tell, wrong for any other answer (another of the four, or a set
outside them, ASCII included). Results: detect-accuracy.md (headed by the date, the machine and the command,
the counts as CSV at its end) and detect-accuracy.png in the results directory (bench/results by default;
--quick, a few texts of each length for CI, writes none).

The detectors: cpconv-detect, enca told the language (enca -L russian -i), uchardet, and the Python modules
chardet and charset_normalizer (python3-chardet, python3-charset-normalizer), loaded by --peer-python, the
Debian interpreter by default. A detector that is not installed is left out of the table.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import corpus  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "peers"))
import run_header  # noqa: E402

NAMES = list(corpus.SETS)
BATCH = 400

# What each detector's answers mean in the four names; anything else it names is a set outside them.
ALIASES = {"dos": "DOS", "koi8": "KOI8", "ibm866": "DOS", "cp866": "DOS", "866": "DOS", "koi8r": "KOI8", "utf8": "UTF8",
           "windows1251": "CP_1251", "cp1251": "CP_1251", "1251": "CP_1251"}
UNKNOWN = {"", "???", "unknown", "none", "binary"}

PYTHON_PEERS = r"""
import json, sys
import chardet, charset_normalizer
out = {}
for path in sys.argv[1:]:
    data = open(path, "rb").read()
    best = charset_normalizer.from_bytes(data).best()
    out[path] = [chardet.detect(data)["encoding"] or "", best.encoding if best else ""]
print(json.dumps(out))
"""


def meaning(answer):
    key = answer.strip().lower().replace("-", "").replace("_", "")
    if key in UNKNOWN:
        return "unknown"
    return ALIASES.get(key, "other:" + answer.strip())


def batches(paths):
    for i in range(0, len(paths), BATCH):
        yield paths[i:i + BATCH]


def per_file_lines(command, paths):
    """Runs `command + paths` in batches; answers from the 'PATH: ANSWER' lines it prints."""
    answers = {}
    for batch in batches(paths):
        run = subprocess.run(command + batch, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             universal_newlines=True)
        for line in run.stdout.splitlines():
            path, _, answer = line.rpartition(": ")
            answers[path] = answer
    return answers


def python_peers(python, paths):
    chardet_answers, normalizer_answers = {}, {}
    for batch in batches(paths):
        run = subprocess.run([python, "-c", PYTHON_PEERS] + batch, stdout=subprocess.PIPE, check=True,
                             universal_newlines=True)
        for path, (a, b) in json.loads(run.stdout).items():
            chardet_answers[path] = a
            normalizer_answers[path] = b
    return chardet_answers, normalizer_answers


def write_corpus(work, lengths, limit):
    """[(path, length, set)] of every text in every set."""
    texts = corpus.windows()
    files = []
    for n in lengths:
        folder = os.path.join(work, str(n))
        os.makedirs(folder, exist_ok=True)
        for index, text in enumerate(texts[n][:limit]):
            for name, codec in corpus.SETS.items():
                path = os.path.join(folder, "%04d.%s" % (index, name))
                with open(path, "wb") as f:
                    f.write(text.encode(codec))
                files.append((path, n, name))
    return files


def tally(files, answers):
    """{length: (right, wrong, unknown, total)}"""
    table = {}
    for path, n, name in files:
        right, wrong, unknown, total = table.get(n, (0, 0, 0, 0))
        got = meaning(answers.get(path, ""))
        table[n] = (right + (got == name), wrong + (got not in (name, "unknown")), unknown + (got == "unknown"),
                    total + 1)
    return table


def percent(part, total):
    return "%.2f %%" % (100.0 * part / total)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--detect", required=True)
    parser.add_argument("--work", default="build-bench/detect")
    parser.add_argument("--results", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                                          "results"))
    parser.add_argument("--peer-python", default="/usr/bin/python3")
    parser.add_argument("--quick", action="store_true")
    args = parser.parse_args()

    if os.path.isdir(args.work):
        shutil.rmtree(args.work)
    files = write_corpus(args.work, corpus.LENGTHS, 5 if args.quick else corpus.LIMIT)
    paths = [path for path, _, _ in files]

    detectors = [("cpconv-detect", per_file_lines([os.path.abspath(args.detect)], paths))]
    if shutil.which("enca"):
        version = subprocess.run(["enca", "--version"], stdout=subprocess.PIPE, universal_newlines=True)
        detectors.append(("enca %s, `-L russian -i`" % version.stdout.split()[1],
                          per_file_lines(["enca", "-L", "russian", "-i"], paths)))
    if shutil.which("uchardet"):
        detectors.append(("uchardet", per_file_lines(["uchardet"], paths)))
    if shutil.which(args.peer_python):
        chardet_answers, normalizer_answers = python_peers(args.peer_python, paths)
        detectors.append(("python3-chardet", chardet_answers))
        detectors.append(("python3-charset-normalizer", normalizer_answers))

    tallies = [(name, tally(files, answers)) for name, answers in detectors]
    lengths = corpus.LENGTHS
    counts = tallies[0][1]
    lines = [run_header.header(), "",
             "Share of answers by text length in characters, on %s texts, each written in the four sets (%s files)."
             % (" / ".join(str(counts[n][3] // 4) for n in lengths), len(files)), ""]
    lines.append("| detector | " + " | ".join("right %d" % n for n in lengths) + " | "
                 + " | ".join("wrong %d" % n for n in lengths) + " | "
                 + " | ".join("unknown %d" % n for n in lengths) + " |")
    lines.append("|---|" + "---:|" * (3 * len(lengths)))
    csv = ["```csv", "detector,length,right,wrong,unknown,total"]
    for name, table in tallies:
        cells = [percent(table[n][k], table[n][3]) for k in range(3) for n in lengths]
        lines.append("| %s | %s |" % (name, " | ".join(cells)))
        for n in lengths:
            csv.append("%s,%d,%d,%d,%d,%d" % (name.split(",")[0], n, *table[n]))
    print("\n".join(lines))
    if args.quick:
        return
    os.makedirs(args.results, exist_ok=True)
    with open(os.path.join(args.results, "detect-accuracy.md"), "w") as f:
        f.write("\n".join(lines + ["", "The answers counted:", ""] + csv + ["```"]) + "\n")
    chart(tallies, lengths, args.work, os.path.join(args.results, "detect-accuracy.png"))


def chart(tallies, lengths, work, png):
    """Three panels with one colour per detector: right answers, right answers from 90 %, wrong answers."""
    if not shutil.which("gnuplot"):
        print("gnuplot not found: no chart")
        return
    data = os.path.join(work, "chart.dat")
    with open(data, "w") as f:
        for name, table in tallies:
            f.write("# %s\n" % name)
            for n in lengths:
                right, wrong, _, total = table[n]
                f.write("%d %.3f %.3f\n" % (n, 100.0 * right / total, 100.0 * wrong / total))
            f.write("\n\n")

    def plot(column):
        return "plot " + ", ".join(
            "'%s' index %d using 1:%d with linespoints lw 2 lc %d pt %d title '%s'"
            % (data, index, column, index + 1, index + 4, name.split(",")[0])
            for index, (name, _) in enumerate(tallies))

    terminal = "pngcairo" if "pngcairo" in terminals() else "png"
    script = "\n".join([
        "set terminal %s size 1500,520 noenhanced" % terminal,
        "set output '%s'" % png,
        "set multiplot layout 1,3 title 'Answers by text length, on the same files in the four sets'",
        "set logscale x 2", "set xrange [13:630]",
        "set xtics (%s)" % ", ".join("'%d' %d" % (n, n) for n in lengths),
        "set xlabel 'characters'", "set grid", "set key bottom right",
        "set title 'right, %'", "set yrange [0:100]", plot(2),
        "set title 'right, % (from 90 %)'", "set yrange [90:100]", plot(2),
        "set title 'wrong, % (up to 8 %)'", "set yrange [0:8]", "set key top right", plot(3),
        "unset multiplot"])
    subprocess.run(["gnuplot"], input=script, universal_newlines=True, check=True)


def terminals():
    run = subprocess.run(["gnuplot", "-e", "set terminal"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         universal_newlines=True)
    return run.stdout


if __name__ == "__main__":
    main()

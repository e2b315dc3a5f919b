#!/bin/bash
# Builds the libFuzzer targets with clang, runs each for a bounded time (all
# at once, one process each) and prints the executions per target; with
# --coverage it then replays what the fuzzers reached through a build with
# clang's source-based coverage and prints the line and branch coverage of
# the codec.
#
# Usage: tests/fuzz/run_fuzzers.sh [--coverage] SECONDS BUILD-DIRECTORY
#
# The corpus each run grows lives in BUILD-DIRECTORY/corpus/<target>; the
# committed seeds in tests/fuzz/corpus/<target> are read, never written. A
# crash leaves its input in BUILD-DIRECTORY/artifacts/ and fails the script:
# minimise it (fuzz_<target> -minimize_crash=1 -runs=10000 FILE) and turn it
# into a regression test named after what was wrong.
set -euo pipefail

coverage=0
if [ "${1:-}" = "--coverage" ]; then
    coverage=1
    shift
fi
seconds=${1:?seconds per target}
build=$(realpath -m "${2:?build directory}")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
targets="code_pages long_texts utf8_validity global_memory name_table whole_run detect"
jobs=$(nproc)

cmake -S "$source_dir" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCPCONV_FUZZ=ON -DCPCONV_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target $(for t in $targets; do printf 'fuzz_%s ' "$t"; done) >/dev/null

mkdir -p "$build/artifacts"
pids=""
for target in $targets; do
    mkdir -p "$build/corpus/$target"
    # Each byte of a global_memory input takes or frees a block of up to 8 MiB.
    extra=""
    if [ "$target" = global_memory ]; then
        extra="-max_len=32"
    fi
    # shellcheck disable=SC2086
    "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 $extra \
        -artifact_prefix="$build/artifacts/$target-" \
        "$build/corpus/$target" "$source_dir/tests/fuzz/corpus/$target" >"$build/fuzz_$target.log" 2>&1 &
    pids="$pids $!"
done
failed=0
for pid in $pids; do
    wait "$pid" || failed=1
done

total=0
printf '%-14s %12s %10s %8s\n' target executions exec/s corpus
for target in $targets; do
    log="$build/fuzz_$target.log"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    printf '%-14s %12s %10s %8s\n' "$target" "${runs:-?}" "${speed:-?}" "$(ls "$build/corpus/$target" | wc -l)"
    total=$((total + ${runs:-0}))
done
printf '%-14s %12s\n' total "$total"
if [ "$failed" != 0 ]; then
    for target in $targets; do
        grep -E "ERROR|SUMMARY|\.cpp:[0-9]+: " "$build/fuzz_$target.log" || true
    done
    ls "$build/artifacts"
    echo "a fuzz target found a fault: its input is in $build/artifacts" >&2
    exit 1
fi

if [ "$coverage" = 1 ]; then
    # The corpus the fuzzers grew, replayed at every CPU level through the
    # replay drivers, and the codec tests at every level, in one build
    # with clang's source-based coverage: what the fuzzers and the tests
    # reach together, level by level.
    profdata=$(command -v llvm-profdata-14 || command -v llvm-profdata)
    cov=$(command -v llvm-cov-14 || command -v llvm-cov)
    cmake -S "$source_dir" -B "$build/coverage" -DCMAKE_CXX_COMPILER=clang++ -DCPCONV_BENCH=OFF \
        -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS=-fprofile-instr-generate -fcoverage-mapping" >/dev/null
    cmake --build "$build/coverage" -j"$jobs" --target codec_tests cpu_level_tests \
        $(for t in $targets; do printf 'fuzz_%s_replay ' "$t"; done) >/dev/null
    # The levels of codec/levels.cpp, as the codec tests list them.
    levels=$("$build/coverage/tests/codec/codec_tests" --list-levels)
    rm -rf "$build/coverage/profiles"
    mkdir -p "$build/coverage/profiles"
    objects="$build/coverage/tests/codec/codec_tests -object=$build/coverage/tests/codec/cpu_level_tests"
    for target in $targets; do
        objects="$objects -object=$build/coverage/tests/fuzz/fuzz_${target}_replay"
    done
    # The switch itself, at the level the program picks.
    LLVM_PROFILE_FILE="$build/coverage/profiles/cpu_level_tests.profraw" \
        "$build/coverage/tests/codec/cpu_level_tests" >/dev/null 2>&1
    # The levels at once, one process each: the codec tests' exhaustive
    # cases take minutes per level in this build.
    level_pids=""
    for level in $levels; do
        (
            status=0
            LLVM_PROFILE_FILE="$build/coverage/profiles/codec_tests_$level.profraw" \
                "$build/coverage/tests/codec/codec_tests" --cpu-level=$level >/dev/null 2>&1 || status=$?
            [ "$status" = 0 ] || [ "$status" = 77 ] || { echo "codec_tests failed at $level" >&2; exit 1; }
            for target in $targets; do
                status=0
                LLVM_PROFILE_FILE="$build/coverage/profiles/${target}_$level.profraw" \
                    "$build/coverage/tests/fuzz/fuzz_${target}_replay" --cpu-level=$level \
                    "$build/corpus/$target" "$source_dir/tests/fuzz/corpus/$target" >/dev/null 2>&1 || status=$?
                [ "$status" = 0 ] || [ "$status" = 77 ] ||
                    { echo "fuzz_${target}_replay failed at $level" >&2; exit 1; }
            done
        ) &
        level_pids="$level_pids $!"
    done
    level_failed=0
    for pid in $level_pids; do
        wait "$pid" || level_failed=1
    done
    [ "$level_failed" = 0 ] || exit 1
    "$profdata" merge -sparse "$build"/coverage/profiles/*.profraw -o "$build/coverage/all.profdata"
    # The code page services and the memory services: every file of their
    # folders, whatever it is called.
    codec="$source_dir/codec"
    services=$(find "$codec" -name '*.cpp' -o -name '*.h' | sort)
    # shellcheck disable=SC2086
    "$cov" report -instr-profile="$build/coverage/all.profdata" $objects $services
    # A function of a header has a copy in each file that uses it; it counts
    # as run when any copy ran. The packing tables are built by the compiler
    # (constexpr), so their builders never run in a test.
    echo "Functions of the code page services that nothing ran (the aim: the table builders alone):"
    # shellcheck disable=SC2086
    "$cov" export -instr-profile="$build/coverage/all.profdata" $objects $services |
        python3 -c '
import json, sys
runs = {}
for data in json.load(sys.stdin)["data"]:
    for function in data["functions"]:
        where = function["filenames"][0]
        if "/codec/" in where:
            key = (function["name"].split(":")[-1], where.split("/codec/")[-1])
            runs[key] = runs.get(key, 0) + function["count"]
for (name, where), count in sorted(runs.items()):
    if count == 0:
        print("  %s (%s)" % (name, where))
'
    echo "The memory services:"
    # shellcheck disable=SC2086
    "$cov" report -instr-profile="$build/coverage/all.profdata" $objects $(find "$posix/memory" -name '*.cpp' | sort)
fi

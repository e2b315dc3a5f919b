// The --cpu-level=NAME and --list-levels arguments of the test programs and
// the benchmarks (never of the program): everything the process converts
// runs at the level NAME names, so that each level's operations are tested
// and measured on a machine that has a higher one; --list-levels prints the
// names of every level of codec/levels.cpp, one a line, best first, for
// CTest, CI and the scripts that run a program once per level.
#ifndef CPCONV_CODEC_TESTING_CPU_LEVEL_FLAG_H
#define CPCONV_CODEC_TESTING_CPU_LEVEL_FLAG_H

// What CTest counts as a skipped test (SKIP_RETURN_CODE): the processor or
// the build lacks the level.
constexpr int SKIPPED_LEVEL = 77;

// Takes --cpu-level=NAME out of argv and forces that level. Returns 0 to go
// on (also without the argument: the level the process picks itself),
// SKIPPED_LEVEL when the level is not available here, and 2 for a name that
// is no level. With --list-levels it prints the names and ends the process.
int take_cpu_level_flag(int* argc, char** argv);

#endif

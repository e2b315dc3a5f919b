// For the tests and the kernel benchmark only: run every later conversion at
// a given level, so that the kernels of each level are checked on a
// processor that has a higher one. The program itself never calls this.
#ifndef CPCONV_CODEC_TESTING_FORCE_CPU_LEVEL_H
#define CPCONV_CODEC_TESTING_FORCE_CPU_LEVEL_H

#include "codec/levels.h"

namespace code_pages {

// False, and nothing changes, when the level is not available
// (cpu_level_available). Call it before the conversions it is meant for,
// not while another thread converts.
bool force_cpu_level(cpu_level level);

// The level of a name of cpu_level_name; false for any other name.
bool cpu_level_from_name(const char* name, cpu_level* level);

}  // namespace code_pages

#endif

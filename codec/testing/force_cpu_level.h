// For the tests and the benchmarks only: run every later conversion at a
// given level, so that the operations of each level are checked on a
// processor that has a higher one. The program itself never links this.
#ifndef CPCONV_CODEC_TESTING_FORCE_CPU_LEVEL_H
#define CPCONV_CODEC_TESTING_FORCE_CPU_LEVEL_H

#include <cstddef>

namespace code_pages {

// False, and nothing changes, when the level is not available
// (level_available). Call it before the conversions it is meant for, not
// while another thread converts.
bool force_cpu_level(std::size_t level);

// The level of a name of level_name; false for any other name.
bool cpu_level_from_name(const char* name, std::size_t* level);

}  // namespace code_pages

#endif

// The one place that decides which vector kernels the process uses.
//
// The level is chosen once, on the first conversion, as the highest that
// both the build and the processor have; every kernel then calls through the
// table of that level (kernel_table.h). Nothing reads the environment or any
// other configuration: only the tests and the kernel benchmark pick another
// level, through force_cpu_level.h.
#ifndef CPCONV_CODEC_LEVELS_H
#define CPCONV_CODEC_LEVELS_H

namespace code_pages {

// In order: each level has every instruction of the ones before it.
enum class cpu_level { scalar, sse2, ssse3, avx2 };

constexpr cpu_level ALL_CPU_LEVELS[] = {cpu_level::scalar, cpu_level::sse2, cpu_level::ssse3,
                                        cpu_level::avx2};

// "scalar", "sse2", "ssse3", "avx2".
const char* cpu_level_name(cpu_level level);

// Whether this build has kernels of the level and this processor can run them.
bool cpu_level_available(cpu_level level);

// The level in use (chosen on the first call).
cpu_level active_cpu_level();

}  // namespace code_pages

#endif

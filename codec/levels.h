// The CPU levels of the codec and the one in use (levels.cpp).
//
// The level is chosen once, on the first conversion, as the best that both
// the build and the processor have; every conversion then calls through its
// operations (level_operations.h). Nothing reads the environment or any
// other configuration: only the tests and the benchmarks run at another
// level, through codec/testing/.
#ifndef CPCONV_CODEC_LEVELS_H
#define CPCONV_CODEC_LEVELS_H

#include <atomic>
#include <cstddef>

#include "codec/level_operations.h"

namespace code_pages {

// The levels are numbered 0 .. level_count() - 1, best first; each has every
// instruction of the ones after it, and the last is the scalar level, which
// every build and processor has.
std::size_t level_count();
// Its name: "avx2", "scalar", ...
const char* level_name(std::size_t level);
// Whether this build has the level and this processor can run it.
bool level_available(std::size_t level);
// The operations of an available level.
const level_operations& operations_of(std::size_t level);

// The operations in use, null until the first conversion picks them.
extern std::atomic<const level_operations*> operations_in_use;
// Picks the best available level and returns its operations.
const level_operations& choose_operations();

// The operations in use: one load once the level is picked, so that the
// conversions may ask on every call.
inline const level_operations& active_operations() {
    const level_operations* operations = operations_in_use.load(std::memory_order_acquire);
    return operations != nullptr ? *operations : choose_operations();
}

// The number of the level in use.
std::size_t active_level();

}  // namespace code_pages

#endif

// The one list of the codec's CPU levels, and the choice among them.
#include "codec/levels.h"

#include <mutex>

#include "codec/x86/simd.h"

namespace code_pages {

// Each level's fill (scalar/scalar_level.cpp, x86/*.cpp): assigns by name
// the members of the operations that the level does better than the one
// below it.
void fill_scalar_operations(level_operations& operations);
void fill_sse2_operations(level_operations& operations);
void fill_ssse3_operations(level_operations& operations);
void fill_avx2_operations(level_operations& operations);

namespace {

struct level {
    const char* name;
    bool (*available)();
    void (*fill)(level_operations& operations);
};

#if defined(CPCONV_SIMD)
constexpr bool X86 = true;
#else
constexpr bool X86 = false;
#endif

// Best first; the scalar level last. A new level is its file in x86/ and a
// line here; CMake, the tests and the scripts read the names from this list
// (cmake/levels.cmake, --list-levels of codec/testing/).
constexpr level LEVELS[] = {
    // The AVX2 steps count bits with POPCNT, which every processor with AVX2
    // has; a virtual machine could still hide it.
    {"avx2", [] { return X86 && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt"); },
     fill_avx2_operations},
    {"ssse3", [] { return X86 && __builtin_cpu_supports("ssse3"); }, fill_ssse3_operations},
    // SSE2 is the baseline of every x86-64 build.
    {"sse2", [] { return X86; }, fill_sse2_operations},
    {"scalar", [] { return true; }, fill_scalar_operations},
};

constexpr std::size_t LEVEL_COUNT = sizeof LEVELS / sizeof LEVELS[0];

level_operations operations[LEVEL_COUNT];
std::once_flag filled[LEVEL_COUNT];

// The scalar level's operations, then each fill from the level above it up
// to this one. Only an available level is filled: a fill compiled for its
// level may use that level's instructions.
void fill(std::size_t number) {
    for (std::size_t below = LEVEL_COUNT; below-- > number;) {
        LEVELS[below].fill(operations[number]);
    }
}

}  // namespace

std::size_t level_count() {
    return LEVEL_COUNT;
}

const char* level_name(std::size_t level) {
    return LEVELS[level].name;
}

bool level_available(std::size_t level) {
    return LEVELS[level].available();
}

const level_operations& operations_of(std::size_t level) {
    std::call_once(filled[level], fill, level);
    return operations[level];
}

std::atomic<const level_operations*> operations_in_use{nullptr};

const level_operations& choose_operations() {
    std::size_t best = 0;
    while (!level_available(best)) {
        ++best;
    }
    // Two threads that get here at once choose the same level.
    const level_operations* chosen = &operations_of(best);
    operations_in_use.store(chosen, std::memory_order_release);
    return *chosen;
}

std::size_t active_level() {
    const level_operations* active = &active_operations();
    std::size_t level = 0;
    while (&operations[level] != active) {
        ++level;
    }
    return level;
}

}  // namespace code_pages

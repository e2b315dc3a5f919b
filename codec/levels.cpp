#include "codec/levels.h"

#include <atomic>
#include <cstring>

#include "codec/testing/force_cpu_level.h"
#include "codec/level_operations.h"
#include "codec/x86/simd.h"
#include "codec/x86/single_byte_blocks.h"
#include "codec/terminated_text.h"
#include "codec/x86/utf8_blocks.h"

namespace code_pages {

namespace {

// What each level hands the kernels, in the order of kernel_table's members.
constexpr kernel_table SCALAR = {
    cpu_level::scalar,
    false,    // sse2
    nullptr,  // decode_blocks
    nullptr,  // decode_blocks_streamed
    nullptr,  // encode_blocks
    nullptr,  // encode_blocks_composing
    nullptr,  // skip_markless_blocks
    nullptr,  // composed_marks
    nullptr,  // composed_marks_to_zero
    nullptr,  // validate_count
    nullptr,  // decode_short_forms
    nullptr,  // decode_any_forms
    nullptr,  // encode_short_forms
    nullptr,  // count_encoded_blocks
    nullptr,  // count_encoded_to_zero
    nullptr,  // units_before_zero
};

#if defined(CPCONV_SIMD)
constexpr kernel_table SSE2 = {
    cpu_level::sse2,
    true,     // sse2
    nullptr,  // decode_blocks
    nullptr,  // decode_blocks_streamed
    nullptr,  // encode_blocks
    nullptr,  // encode_blocks_composing
    nullptr,  // skip_markless_blocks
    nullptr,  // composed_marks
    nullptr,  // composed_marks_to_zero
    nullptr,  // validate_count
    nullptr,  // decode_short_forms
    nullptr,  // decode_any_forms
    nullptr,  // encode_short_forms
    nullptr,  // count_encoded_blocks
    nullptr,  // count_encoded_to_zero
    nullptr,  // units_before_zero
};

constexpr kernel_table SSSE3 = {
    cpu_level::ssse3,
    true,  // sse2
    decode_blocks_ssse3,
    nullptr,  // decode_blocks_streamed
    encode_blocks_ssse3,
    encode_blocks_composing_ssse3,
    nullptr,  // skip_markless_blocks
    nullptr,  // composed_marks
    nullptr,  // composed_marks_to_zero
    validate_count_ssse3,
    decode_short_forms_ssse3,
    nullptr,  // decode_any_forms
    encode_short_forms_ssse3,
    nullptr,  // count_encoded_blocks
    nullptr,  // count_encoded_to_zero
    nullptr,  // units_before_zero
};

constexpr kernel_table AVX2 = {
    cpu_level::avx2,
    true,  // sse2
    decode_blocks_avx2,
    decode_blocks_streamed_avx2,
    encode_blocks_avx2,
    encode_blocks_composing_avx2,
    skip_markless_blocks_avx2,
    composed_marks_avx2,
    composed_marks_to_zero_avx2,
    validate_count_avx2,
    decode_short_forms_ssse3,  // what is left after decode_any_forms
    decode_any_forms_avx2,
    encode_short_forms_avx2,
    count_encoded_blocks_avx2,
    count_encoded_to_zero_avx2,
    units_before_zero_avx2,
};
#endif

// The table of an available level.
const kernel_table* table_of(cpu_level level) {
    switch (level) {
#if defined(CPCONV_SIMD)
        case cpu_level::avx2:
            return &AVX2;
        case cpu_level::ssse3:
            return &SSSE3;
        case cpu_level::sse2:
            return &SSE2;
#endif
        default:
            return &SCALAR;
    }
}

cpu_level best_available() {
    cpu_level best = cpu_level::scalar;
    for (cpu_level level : ALL_CPU_LEVELS) {
        if (cpu_level_available(level)) {
            best = level;
        }
    }
    return best;
}

}  // namespace

const char* cpu_level_name(cpu_level level) {
    switch (level) {
        case cpu_level::scalar:
            return "scalar";
        case cpu_level::sse2:
            return "sse2";
        case cpu_level::ssse3:
            return "ssse3";
        case cpu_level::avx2:
            return "avx2";
    }
    return "scalar";
}

bool cpu_level_from_name(const char* name, cpu_level* level) {
    for (cpu_level candidate : ALL_CPU_LEVELS) {
        if (std::strcmp(name, cpu_level_name(candidate)) == 0) {
            *level = candidate;
            return true;
        }
    }
    return false;
}

bool cpu_level_available(cpu_level level) {
#if defined(CPCONV_SIMD)
    switch (level) {
        case cpu_level::scalar:
        case cpu_level::sse2:
            return true;
        case cpu_level::ssse3:
            return __builtin_cpu_supports("ssse3");
        case cpu_level::avx2:
            // The AVX2 kernels count bits with POPCNT, which every processor
            // with AVX2 has; a virtual machine could still hide it.
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    }
    return false;
#else
    return level == cpu_level::scalar;
#endif
}

std::atomic<const kernel_table*> chosen_kernels{nullptr};

const kernel_table& choose_kernels() {
    // Two threads that get here at once choose the same table.
    const kernel_table* table = table_of(best_available());
    chosen_kernels.store(table, std::memory_order_release);
    return *table;
}

cpu_level active_cpu_level() {
    return kernels().level;
}

bool force_cpu_level(cpu_level level) {
    if (!cpu_level_available(level)) {
        return false;
    }
    chosen_kernels.store(table_of(level), std::memory_order_release);
    return true;
}

}  // namespace code_pages

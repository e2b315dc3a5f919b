// What each CPU level gives the kernels: a table of the vector blocks of
// that level, filled in cpu_level.cpp, and a null entry where the level has
// none (the kernels' own loops then do all the work). A kernel asks
// kernels() for the table of the level in use, once per call.
#ifndef CPCONV_CODEC_LEVEL_OPERATIONS_H
#define CPCONV_CODEC_LEVEL_OPERATIONS_H

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "codec/levels.h"
#include "codec/scalar/utf8_runs.h"

namespace code_pages {

struct decode_tables;
struct encode_tables;
struct composed_blocks;
struct single_byte_page;

struct kernel_table {
    cpu_level level;
    // The SSE2 loops written inside the kernels' own files (SSE2 is the
    // baseline of the build, so they need no file of their own).
    bool sse2;

    // single_byte/, see single_byte/block_kernels.h.
    std::size_t (*decode_blocks)(const decode_tables& tables, const char16_t* table, const unsigned char* in,
                                 std::size_t n, char16_t* out);
    std::size_t (*decode_blocks_streamed)(const decode_tables& tables, const char16_t* table,
                                          const unsigned char* in, std::size_t n, char16_t* out);
    std::size_t (*encode_blocks)(const encode_tables& tables, const unsigned char* flat, const char16_t* in,
                                 std::size_t n, unsigned char* out);
    composed_blocks (*encode_blocks_composing)(const encode_tables& tables, const single_byte_page& page,
                                               const unsigned char* flat, const char16_t* in, std::size_t n,
                                               unsigned char* out, std::size_t capacity);
    std::size_t (*skip_markless_blocks)(char16_t first_mark, char16_t span, const char16_t* in,
                                        std::size_t from, std::size_t n);
    std::size_t (*composed_marks)(const single_byte_page& page, const char16_t* in, std::size_t n);
    std::size_t (*composed_marks_to_zero)(const single_byte_page& page, const char16_t* text,
                                          std::size_t* length);

    // utf8/, see utf8/block_kernels.h.
    run_progress (*validate_count)(const unsigned char* in, std::size_t n);
    run_progress (*decode_short_forms)(const unsigned char* in, std::size_t n, char16_t* out,
                                       std::size_t capacity);
    run_progress (*decode_any_forms)(const unsigned char* in, std::size_t n, char16_t* out,
                                     std::size_t capacity);
    run_progress (*encode_short_forms)(const char16_t* in, std::size_t n, unsigned char* out,
                                       std::size_t capacity);
    run_progress (*count_encoded_blocks)(const char16_t* in, std::size_t n);
    std::uint64_t (*count_encoded_to_zero)(const char16_t* text, std::size_t* length);

    // terminated_text.h: the search for the zero unit of a wide text.
    std::size_t (*units_before_zero)(const char16_t* text, std::size_t limit);
};

// The level in use, null until the first conversion picks it (cpu_level.cpp).
extern std::atomic<const kernel_table*> chosen_kernels;
// Picks the level on the first conversion and returns its table.
const kernel_table& choose_kernels();

// The table of the level in use: one load once the level is picked, so that
// the kernels may ask for it on every call.
inline const kernel_table& kernels() {
    const kernel_table* table = chosen_kernels.load(std::memory_order_acquire);
    return table != nullptr ? *table : choose_kernels();
}

}  // namespace code_pages

#endif

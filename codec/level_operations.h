// What a CPU level gives the scalar loops: the vector steps of that level,
// one member each. levels.cpp builds each level's operations from the
// scalar level's (scalar/scalar_level.cpp, where every member converts
// nothing or is the plain loop) and then the fill of each level above it, up
// to that level (x86/sse2.cpp, x86/ssse3.cpp, x86/avx2.cpp), each assigning
// the members it has by name. So a member a level does not fill is the one
// of the level below it, and none is ever empty.
//
// The blocks convert a prefix of their input, write exactly what the page's
// tables or the scalar loops would write for it, and report how far they
// got; the scalar loops take the rest. The members that answer a whole
// question in one pass return false where the level has no such pass.
#ifndef CPCONV_CODEC_LEVEL_OPERATIONS_H
#define CPCONV_CODEC_LEVEL_OPERATIONS_H

#include <cstddef>
#include <cstdint>

#include "codec/pages/decode_tables.h"
#include "codec/pages/encode_tables.h"
#include "codec/pages/single_byte_page.h"

namespace code_pages {

// How far a step over UTF-8 or UTF-16 got.
struct run_progress {
    std::size_t read;     // input units taken
    std::size_t written;  // output units written, or counted
};

struct level_operations {
    // Single-byte pages.

    // Whole blocks through the page's decode_tables; table is the page's 256
    // units, for the bytes those do not cover. With stream, where the level
    // has streamed blocks and the tables allow them (decode_tables::streams),
    // the units from the first 64-byte boundary of out on are written with
    // stores that bypass the cache, visible to other threads on return.
    std::size_t (*decode_single_byte_blocks)(const decode_tables& tables, const char16_t* table,
                                             const unsigned char* in, std::size_t n, char16_t* out,
                                             bool stream);
    // Whole blocks through the page's encode_tables (encode_tables::usable);
    // flat is the byte of every UTF-16 unit, for the units those do not cover.
    std::size_t (*encode_single_byte_blocks)(const encode_tables& tables, const unsigned char* flat,
                                             const char16_t* in, std::size_t n, unsigned char* out);
    // Sixteen units at a time, each sixteen below 0x80 packed into their
    // bytes and the others through flat; stops where fewer than sixteen remain.
    std::size_t (*encode_single_byte_short_blocks)(const unsigned char* flat, const char16_t* in,
                                                   std::size_t n, unsigned char* out);
    // The same as the blocks above with the page's compositions, as
    // WC_COMPOSITECHECK writes them (encode_tables::marks_apart): in[0 ..
    // read) into out[0 .. written), whole blocks while a block of output fits
    // in capacity, a mark that composes with the unit before it written with
    // that unit as the pair's one byte. in[0] is taken as a unit with none
    // before it, and the prefix ends where the text may be cut: in[read] is
    // no mark taken by in[read - 1], which was itself taken as the mark of a
    // pair or has its byte written but may still be paired with in[read]
    // (then read and written stop one short of it).
    composed_blocks (*encode_single_byte_composing)(const encode_tables& tables, const single_byte_page& page,
                                                    const unsigned char* flat, const char16_t* in,
                                                    std::size_t n, unsigned char* out, std::size_t capacity);
    // From from, blocks of units: the first unit in first_mark .. first_mark
    // + span, or where fewer than a block of units remain before any (at
    // most 32).
    std::size_t (*find_possible_mark)(char16_t first_mark, char16_t span, const char16_t* in,
                                      std::size_t from, std::size_t n);
    // How many of the units in[0 .. n) are marks that the page composes with
    // the unit before them, as encoding with the composite check takes them:
    // in[0] has no unit before it, and a mark taken with its base is no base
    // for a mark after it. The sizing pass counts n less these.
    bool (*count_composed_marks)(const single_byte_page& page, const char16_t* in, std::size_t n,
                                 std::size_t* marks);
    // The same for the text up to its first zero unit, whose place it gives
    // in *length: the zero and the marks found in one pass. text is aligned
    // to its units.
    bool (*count_composed_marks_to_zero)(const single_byte_page& page, const char16_t* text,
                                         std::size_t* length, std::size_t* marks);

    // UTF-8 to UTF-16.

    // Runs of text many bytes at a time, as far as the level's steps go from
    // in, which starts a sequence. With a null out it counts the units: the
    // longest well-formed prefix of whole groups of 64 bytes (cut back to the
    // start of a sequence that it leaves unfinished), then runs of one- and
    // two-byte sequences sixteen bytes at a time. Otherwise it decodes,
    // checking every form, steps of 32 bytes where the level has them (a
    // step stores 32 units whatever it keeps, but never past what the whole
    // text gives), then runs of one- and two-byte sequences, writing no more
    // than capacity units. It stops at an ill-formed sequence, before a
    // character that does not fit, or where fewer bytes remain than a step
    // needs to look ahead.
    run_progress (*decode_utf8_runs)(const unsigned char* in, std::size_t n, char16_t* out,
                                     std::size_t capacity);

    // UTF-16 to UTF-8.

    // Runs of units below U+0800, and blocks with three-byte units among them
    // where the level has them, many units at a time: with a null out it
    // counts their bytes; otherwise it encodes them, writing no more than
    // capacity bytes.
    run_progress (*encode_utf8_runs)(const char16_t* in, std::size_t n, unsigned char* out,
                                     std::size_t capacity);
    // The bytes that UTF-8 takes for in[0 .. n): the sizing pass. operations
    // are the level's own, for the scalar loop's share.
    std::uint64_t (*count_utf8)(const level_operations& operations, const char16_t* in, std::size_t n);
    // The bytes that UTF-8 takes for the units of text before its first zero,
    // and in length the number of those units. text is aligned to its units.
    bool (*count_utf8_to_zero)(const char16_t* text, std::size_t* length, std::uint64_t* bytes);

    // Units before the first zero among the first limit units of text, or
    // limit when there is none (terminated_text.h).
    std::size_t (*units_before_zero)(const char16_t* text, std::size_t limit);
};

}  // namespace code_pages

#endif

// Asking the machine for the size of its last-level cache, once.
#include "codec/last_level_cache.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__unix__)
#include <unistd.h>
#endif

namespace code_pages {

namespace {

// Sizes below this are no last-level cache: a first-level cache, or a
// value made up by a virtual machine.
constexpr std::size_t SMALLEST_SANE = std::size_t{256} << 10;

// The first line of a file, or "" when it cannot be read.
std::string first_line(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        return "";
    }
    char line[64] = {};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    if (!read) {
        return "";
    }
    // The newline has to go: from_sys compares the type with the bare word, and parse_cache_size
    // turns down text with anything after the suffix.
    line[std::strcspn(line, "\n")] = '\0';
    return line;
}

// Keeps the size of the highest level seen so far that is not an instruction cache; 0 when no
// folder gives a usable one.
std::size_t from_sys() {
    std::size_t best_level = 0;
    std::size_t best_size = 0;
    for (int index = 0; index < 16; ++index) {
        const std::string folder = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/";
        const std::string level = first_line(folder + "level");
        // A missing index is skipped and does not end the search, so gaps in the numbering do no
        // harm.
        if (level.empty()) {
            continue;
        }
        if (first_line(folder + "type") == "Instruction") {
            continue;
        }
        const std::size_t number = static_cast<std::size_t>(std::strtoul(level.c_str(), nullptr, 10));
        const std::size_t size = parse_cache_size(first_line(folder + "size").c_str());
        // A level that does not parse reads as 0 and never passes this test; of two caches of one
        // level the first stays.
        if (size != 0 && number > best_level) {
            best_level = number;
            best_size = size;
        }
    }
    return best_size;
}

// Level 3 comes first, so level 2 counts only where sysconf gives nothing positive for level 3.
std::size_t from_sysconf() {
#if defined(_SC_LEVEL3_CACHE_SIZE) && defined(_SC_LEVEL2_CACHE_SIZE)
    for (const int name : {_SC_LEVEL3_CACHE_SIZE, _SC_LEVEL2_CACHE_SIZE}) {
        const long size = sysconf(name);
        if (size > 0) {
            return static_cast<std::size_t>(size);
        }
    }
#endif
    return 0;
}

// A size below SMALLEST_SANE counts as no answer, so the next source is asked.
std::size_t ask_the_machine() {
    for (std::size_t (*source)() : {from_sys, from_sysconf}) {
        const std::size_t size = source();
        if (size >= SMALLEST_SANE) {
            return size;
        }
    }
    return FALLBACK_CACHE_BYTES;
}

}  // namespace

// "32768K" gives 32768 * 1024 = 33554432; "1MB" gives 0, as the B is left over.
std::size_t parse_cache_size(const char* text) {
    char* end = nullptr;
    const unsigned long long number = std::strtoull(text, &end, 10);
    if (end == text || number == 0) {
        return 0;
    }
    std::size_t scale = 1;
    if (*end == 'K') {
        scale = std::size_t{1} << 10;
        ++end;
    } else if (*end == 'M') {
        scale = std::size_t{1} << 20;
        ++end;
    }
    // Dividing the limit by scale finds an overflow before the product below could wrap.
    if (*end != '\0' || number > SIZE_MAX / scale) {
        return 0;
    }
    return static_cast<std::size_t>(number) * scale;
}

std::size_t last_level_cache_bytes() {
    // The static is initialised on the first call, once even with several threads; later calls
    // read no files.
    static const std::size_t BYTES = ask_the_machine();
    return BYTES;
}

}  // namespace code_pages

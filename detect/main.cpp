// cpconv-detect [--] FILE...
//
// Tells which of cpconv's four sets each FILE is in: DOS, KOI8, UTF8 or
// CP_1251, or unknown where it cannot tell (detect/decision.cpp says how).
// For one file it prints only the name and a line feed, so that
//   cpconv "$(cpconv-detect old.txt)" UTF8 old.txt new.txt
// converts it; for several, one "FILE: NAME" line each, in order. Why a file
// is unknown, or that it cannot be read, goes to standard error, and the
// exit status is then 1; it is 0 when every file got a name, and 2 after a
// usage error. Files are only read, never written.
#include <cstdio>
#include <cstring>

#include "detect/binary_output.h"
#include "detect/decision.h"
#include "detect/explanation.h"
#include "detect/text_file.h"
#include "platform/win32.h"

namespace {

const char* PROGRAM = "cpconv-detect";
// Pieces of the file the evidence is gathered from: large enough that the
// read calls cost nothing beside the text, small enough to stay in the cache
// between the read and the checks.
const std::size_t PIECE_BYTES = 1u << 20;

const char* USAGE = "Usage: cpconv-detect [--] FILE...\n";
const char* HELP =
    "Tells which of cpconv's character sets each FILE is in: DOS (866), KOI8 (KOI8-R),\n"
    "UTF8 or CP_1251 (Windows-1251), from its Russian text; unknown where it cannot tell\n"
    "(binary data, UTF-16, too little text, text in none of the four). Text of ASCII only\n"
    "is UTF8. A file's text ends at its first zero byte, as cpconv reads it.\n"
    "\n"
    "For one FILE it prints only the name, so that\n"
    "  cpconv \"$(cpconv-detect old.txt)\" UTF8 old.txt new.txt\n"
    "converts it; for several, one line \"FILE: NAME\" each.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "  --         end of options: every later argument is a FILE\n"
    "\n"
    "Exit status: 0 when every FILE got a name, 1 when any was unknown or could not be\n"
    "read (standard error says which and why), 2 for a usage error.\n";

void print_result(const char* path, const char* name, bool several) {
    if (several) {
        std::printf("%s: %s\n", path, name);
    } else {
        std::printf("%s\n", name);
    }
}

// Detects one file and prints its line; false when it is unknown or cannot
// be read.
bool detect_one(const char* path, bool several, unsigned char* buffer) {
    text_evidence evidence;
    const read_outcome outcome = read_text_file(path, buffer, PIECE_BYTES, &evidence);
    if (outcome != READ_WHOLE) {
        print_result(path, detected_set_name(DETECTED_UNKNOWN), several);
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, path,
                     outcome == READ_CANNOT_OPEN ? "cannot open the file" : "cannot read the file");
        return false;
    }
    const detection result = decide(evidence);
    print_result(path, detected_set_name(result.set), several);
    if (result.set == DETECTED_UNKNOWN) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, path, explain_unknown(result).c_str());
        return false;
    }
    return true;
}

int usage_error(const char* message, const char* argument) {
    std::fprintf(stderr, "%s: %s%s\n%s", PROGRAM, message, argument, USAGE);
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    use_binary_output();
    int first_file = 1;
    for (; first_file < argc; ++first_file) {
        const char* argument = argv[first_file];
        if (std::strcmp(argument, "--") == 0) {
            ++first_file;
            break;
        }
        if (std::strcmp(argument, "--help") == 0) {
            std::printf("%s%s", USAGE, HELP);
            return 0;
        }
        if (std::strcmp(argument, "--version") == 0) {
            std::printf("%s %s\n", PROGRAM, CPCONV_VERSION);
            return 0;
        }
        // A lone "-" is a file name like any other.
        if (argument[0] != '-' || argument[1] == 0) {
            break;
        }
        return usage_error("unknown option ", argument);
    }
    if (first_file >= argc) {
        return usage_error("no file given", "");
    }
    unsigned char* buffer = static_cast<unsigned char*>(GlobalAlloc(GMEM_FIXED, PIECE_BYTES));
    if (buffer == nullptr) {
        std::fprintf(stderr, "%s: out of memory\n", PROGRAM);
        return 1;
    }
    const bool several = argc - first_file > 1;
    bool all_named = true;
    for (int i = first_file; i < argc; ++i) {
        all_named = detect_one(argv[i], several, buffer) && all_named;
    }
    GlobalFree(buffer);
    return all_named ? 0 : 1;
}

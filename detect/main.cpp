// cpconv-detect [--] FILE...
//
// Tells which of cpconv's four sets each FILE is in: DOS, KOI8, UTF8 or
// CP_1251, or unknown where it cannot tell (detect/decision.cpp says how).
// For one file it prints only the name and a line feed, so that
//   cpconv "$(cpconv-detect old.txt)" UTF8 old.txt new.txt
// converts it; for several, one "FILE: NAME" line each, in order. Why a file
// is unknown, or that it cannot be read, goes to standard error, and the
// exit status is then 1; it is 0 when every file got a name, and 2 after a
// usage error or when the answers could not be written. Files are only
// read, never written. A name that would break a line, or mislead a
// terminal, is shown quoted (detect/shown_name.h).
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "detect/decision.h"
#include "detect/explanation.h"
#include "detect/text_file.h"
#include "platform/win32.h"

// The program's side: its output, the names it shows, and what the system
// says and means.
#include "detect/answer_output.h"
#include "detect/output_streams.h"
#include "detect/shown_name.h"
#include "detect/system_message.h"
#include "detect/system_pages.h"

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
    "converts it; for several, one line \"FILE: NAME\" each, with a FILE that holds\n"
    "spaces, quotes, control characters or bytes that are not text in the locale quoted\n"
    "as a shell reads it: 'my file', 'a'$'\\n''b'.\n"
    "On Windows DOS and CP_1251 are the system's OEM and ANSI code pages, as in cpconv:\n"
    "866 or 1251 text is unknown where those are other pages.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "  --         end of options: every later argument is a FILE\n"
    "\n"
    "Exit status: 0 when every FILE got a name, 1 when any was unknown or could not be\n"
    "read (standard error says which and why), 2 for a usage error or when the answers\n"
    "could not be written.\n";

void print_result(const char* path, const char* name, bool several) {
    // `path` as shown_name shows it; the line written and flushed at once.
    write_answer(several ? std::string(path) + ": " + name + "\n" : std::string(name) + "\n");
}

// Detects one file and prints its line; false when it is unknown or cannot
// be read.
bool detect_one(const char* file, bool several, unsigned char* buffer) {
    const std::string shown = shown_name(file);
    const char* path = shown.c_str();
    text_evidence evidence;
    DWORD error = ERROR_SUCCESS;
    const read_outcome outcome = read_text_file(file, buffer, PIECE_BYTES, &evidence, &error);
    if (outcome != READ_WHOLE) {
        print_result(path, detected_set_name(DETECTED_UNKNOWN), several);
        const std::string why =
            outcome == READ_CANNOT_OPEN ? open_failure_text(file, error) : read_failure_text(error);
        std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, path, why.c_str());
        return false;
    }
    const detection result = decide(evidence);
    // The name of the set, where cpconv on this system reads it as another.
    const std::string refusal = refusal_on_this_system(result.set);
    if (!refusal.empty()) {
        print_result(path, detected_set_name(DETECTED_UNKNOWN), several);
        std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, path, refusal.c_str());
        return false;
    }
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

// The exit status once the answers are out: `status`, or 2 when they could
// not all be written.
int finish_answers(int status) {
    if (!close_answers()) {
        std::fprintf(stderr, "%s: cannot write the answers: %s\n", PROGRAM, answer_failure_text());
        return 2;
    }
    return status;
}

}  // namespace

int main(int argc, char* argv[]) {
    prepare_output_streams();
    // The locale's characters: which bytes of a name are text (shown_name).
    std::setlocale(LC_CTYPE, "");
    int first_file = 1;
    for (; first_file < argc; ++first_file) {
        const char* argument = argv[first_file];
        if (std::strcmp(argument, "--") == 0) {
            ++first_file;
            break;
        }
        if (std::strcmp(argument, "--help") == 0) {
            write_answer(std::string(USAGE) + HELP);
            return finish_answers(0);
        }
        if (std::strcmp(argument, "--version") == 0) {
            write_answer(std::string(PROGRAM) + " " + CPCONV_VERSION + "\n");
            return finish_answers(0);
        }
        // A lone "-" is a file name like any other.
        if (argument[0] != '-' || argument[1] == 0) {
            break;
        }
        return usage_error("unknown option ", shown_name(argument).c_str());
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
    // After a failed write the answers that follow could not be read anyway.
    for (int i = first_file; i < argc && !answers_failed(); ++i) {
        all_named = detect_one(argv[i], several, buffer) && all_named;
    }
    GlobalFree(buffer);
    return finish_answers(all_named ? 0 : 1);
}

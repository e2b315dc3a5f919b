// Fuzz target for cpconv-detect: a whole file, read in pieces as the
// program's reader gets them. Byte 0 chooses how the input is split; the
// rest is the file's content.
//
// The answer must not depend on how the text arrives: fed whole, in the
// uneven pieces of a pipe (sizes drawn from byte 0), and read from a real
// file through read_text_file with a small buffer, the decision names the
// same set for the same reason, and an unknown one has a reason while a
// named one has none. The same bytes as a file name (up to the first zero)
// are shown as one line of ASCII without control characters that reads back
// as the name.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "detect/decision.h"
#include "detect/shown_name.h"
#include "detect/system_pages.h"
#include "detect/text_file.h"
#include "platform/win32.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

detection decide_whole(const std::uint8_t* data, std::size_t size) {
    text_evidence evidence;
    start_evidence(&evidence);
    add_text(&evidence, data, size);
    finish_evidence(&evidence);
    return decide(evidence);
}

// Pieces of 1 to 64 bytes, or up to 4 KiB when byte 0's top bit is set, in a
// sequence drawn from byte 0, as a pipe's writer may hand them over.
detection decide_in_pieces(const std::uint8_t* data, std::size_t size, unsigned selector) {
    text_evidence evidence;
    start_evidence(&evidence);
    std::uint32_t state = selector * 2654435761u + 1;
    const std::uint32_t largest = selector & 0x80 ? 4096 : 64;
    std::size_t at = 0;
    while (at < size) {
        state = state * 1664525u + 1013904223u;
        std::size_t piece = 1 + (state >> 8) % largest;
        if (piece > size - at) {
            piece = size - at;
        }
        // The reader copies each piece into its buffer: an exact-size copy, so
        // that a read past the piece is caught.
        std::vector<std::uint8_t> copy(data + at, data + at + piece);
        at += piece;
        if (!add_text(&evidence, copy.data(), copy.size())) {
            break;
        }
    }
    finish_evidence(&evidence);
    return decide(evidence);
}

// The program's reader on a real file, with a buffer of 1 to 16 bytes.
detection decide_from_file(const std::uint8_t* data, std::size_t size, unsigned selector) {
    static std::string path;
    if (path.empty()) {
        const char* folder = std::getenv("TMPDIR");
        path = std::string(folder != nullptr ? folder : "/tmp") + "/fuzz_detect_XXXXXX";
        const int fd = mkstemp(&path[0]);
        FUZZ_CHECK(fd >= 0, "cannot make the input file");
        close(fd);
        std::atexit([] { unlink(path.c_str()); });
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(file != nullptr && std::fwrite(data, 1, size, file) == size && std::fclose(file) == 0,
               "cannot write the input file");
    std::vector<unsigned char> buffer(1 + selector % 16);
    text_evidence evidence;
    DWORD error = ERROR_SUCCESS;
    const read_outcome outcome =
        read_text_file(path.c_str(), buffer.data(), buffer.size(), &evidence, &error);
    FUZZ_CHECK(outcome == READ_WHOLE && error == ERROR_SUCCESS, "the reader failed on a regular file");
    return decide(evidence);
}

// Reads a shown name back as a shell does: '...' literally, "..." (which
// holds nothing but plain characters and '), $'...' with the escapes
// shown_name writes, and plain characters as they are. Empty when the text
// is not one well-formed word.
bool read_back(const std::string& shown, std::string* name) {
    name->clear();
    std::size_t i = 0;
    while (i < shown.size()) {
        const char c = shown[i];
        if (c == '\'' || c == '"') {
            const std::size_t end = shown.find(c, i + 1);
            if (end == std::string::npos) {
                return false;
            }
            name->append(shown, i + 1, end - i - 1);
            i = end + 1;
        } else if (c == '$' && i + 1 < shown.size() && shown[i + 1] == '\'') {
            i += 2;
            while (i < shown.size() && shown[i] != '\'') {
                if (shown[i] != '\\' || i + 1 >= shown.size()) {
                    return false;  // shown_name escapes every character it puts here
                }
                const char e = shown[i + 1];
                const char* letters = "abtnvfr";
                const char* letter = std::strchr(letters, e);
                if (letter != nullptr && e != 0) {
                    name->push_back(static_cast<char>(0x07 + (letter - letters)));
                    i += 2;
                } else if (e >= '0' && e <= '3' && i + 3 < shown.size()) {
                    name->push_back(
                        static_cast<char>((e - '0') << 6 | (shown[i + 2] - '0') << 3 | (shown[i + 3] - '0')));
                    i += 4;
                } else {
                    return false;
                }
            }
            if (i >= shown.size()) {
                return false;
            }
            ++i;
        } else if (c == '\\' && i + 1 < shown.size()) {
            name->push_back(shown[i + 1]);
            i += 2;
        } else {
            name->push_back(c);
            ++i;
        }
    }
    return true;
}

void check_shown_name(const std::uint8_t* data, std::size_t size) {
    const std::string name(reinterpret_cast<const char*>(data),
                           strnlen(reinterpret_cast<const char*>(data), size));
    const std::string shown = shown_name(name.c_str());
    for (unsigned char c : shown) {
        // The C locale of this process: every byte above 7F is escaped too.
        FUZZ_CHECK(c >= 0x20 && c < 0x7F,
                   "a shown name holds a control character or a byte that is not text");
    }
    std::string back;
    FUZZ_CHECK(read_back(shown, &back), "a shown name is not one quoted word");
    FUZZ_CHECK(back == name, "a shown name reads back as another name");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const unsigned selector = data[0];
    const std::uint8_t* text = data + 1;
    const std::size_t length = size - 1;

    const detection whole = decide_whole(text, length);
    FUZZ_CHECK((whole.set == DETECTED_UNKNOWN) == (whole.reason != NOT_UNKNOWN),
               "an unknown answer without a reason, or a named one with a reason");
    FUZZ_CHECK(detected_set_name(whole.set) != nullptr, "an answer without a name");
    // The pages are fixed on POSIX: every name is right for this system.
    FUZZ_CHECK(refusal_on_this_system(whole.set).empty(), "a name refused where the pages are 866 and 1251");

    const detection piecewise = decide_in_pieces(text, length, selector);
    FUZZ_CHECK(piecewise.set == whole.set, "the answer depends on how a pipe splits the text");
    FUZZ_CHECK(piecewise.reason == whole.reason, "the reason depends on how a pipe splits the text");
    const detection read = decide_from_file(text, length, selector);
    FUZZ_CHECK(read.set == whole.set, "the answer depends on the reader's buffer");
    FUZZ_CHECK(read.reason == whole.reason, "the reason depends on the reader's buffer");

    check_shown_name(text, length);
    return 0;
}

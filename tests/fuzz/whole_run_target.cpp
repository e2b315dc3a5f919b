// Fuzz target for the whole run: the program's own main, on a real input
// file in a temporary folder. The first input byte chooses the two names (a
// name outside the table among them) and whether the output is a new file,
// an existing file or the input itself; the rest is the file's content.
//
// Each run must end with the exit status, the one notice line and the files
// that its outcome calls for: the converted text with its zero byte on
// success, the earlier content untouched on failure, and nothing else left
// in the folder. The expected text comes from the code page services
// directly, with the flags and identifiers of the names written out here.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/fuzz/fuzz_check.h"

// The program's main, compiled under this name for the fuzz targets.
int cpconv_main(int argc, char* argv[], char* envp[]);

extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

extern char** environ;

namespace {

struct name_case {
    const char* name;
    bool known;
    UINT code_page;
    DWORD encode_flags;
};

const name_case NAMES[] = {{"DOS", true, CP_OEMCP, WC_COMPOSITECHECK},
                           {"koi8", true, 20866, WC_COMPOSITECHECK},
                           {"Utf8", true, CP_UTF8, 0},
                           {"CP_1251", true, CP_ACP, WC_COMPOSITECHECK},
                           {"UTF-8", false, 0, 0}};
const unsigned NAME_COUNT = sizeof NAMES / sizeof NAMES[0];

enum output_mode { NEW_FILE, EXISTING_FILE, ONTO_INPUT, OUTPUT_MODES };

// The completion notice's line: "All compleat: Время работы: " in UTF-8,
// the milliseconds, " ms." and the line end.
const std::string COMPLETION_PREFIX =
    "All compleat: \xD0\x92\xD1\x80\xD0\xB5\xD0\xBC\xD1\x8F "
    "\xD1\x80\xD0\xB0\xD0\xB1\xD0\xBE\xD1\x82\xD1\x8B: ";
const std::string COMPLETION_SUFFIX = " ms.\n";

const std::string EARLIER_OUTPUT = "the earlier content of the output file, longer than most outputs\n";

std::filesystem::path work_folder;

std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    FUZZ_CHECK(file.good(), "the harness could not write its file");
}

// What a converted text must be: decoded strictly up to its first zero
// byte, then encoded with the destination's flags, its zero byte included.
// Plain calls: what they promise is the code_pages target's to check.
bool expected_output(const name_case& source, const name_case& destination, const std::string& content,
                     std::string* output) {
    const std::string text = content.substr(0, content.find('\0'));
    const int units =
        MultiByteToWideChar(source.code_page, MB_ERR_INVALID_CHARS, text.c_str(), -1, nullptr, 0);
    if (units == 0) {
        return false;
    }
    std::vector<WCHAR> wide(static_cast<std::size_t>(units));
    MultiByteToWideChar(source.code_page, MB_ERR_INVALID_CHARS, text.c_str(), -1, wide.data(), units);
    const int bytes = WideCharToMultiByte(destination.code_page, destination.encode_flags, wide.data(), -1,
                                          nullptr, 0, nullptr, nullptr);
    FUZZ_CHECK(bytes > 0, "the expected text does not encode");
    output->assign(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(destination.code_page, destination.encode_flags, wide.data(), -1, &(*output)[0],
                        bytes, nullptr, nullptr);
    return true;
}

// Runs main with the four arguments and gives its result; the notice line
// that it writes to standard error goes into *notice.
int run_program(const char* source, const char* destination, const std::string& input,
                const std::string& output, std::string* notice) {
    const std::filesystem::path notice_path = work_folder.parent_path() / "notice";
    std::fflush(stderr);
    const int saved_stderr = dup(STDERR_FILENO);
    std::FILE* notice_file = std::fopen(notice_path.c_str(), "w");
    dup2(fileno(notice_file), STDERR_FILENO);
    std::vector<std::string> arguments = {"cpconv", source, destination, input, output};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(&argument[0]);
    }
    argv.push_back(nullptr);
    const int result = cpconv_main(static_cast<int>(arguments.size()), argv.data(), environ);
    dup2(saved_stderr, STDERR_FILENO);
    close(saved_stderr);
    std::fclose(notice_file);
    *notice = read_file(notice_path);
    return result;
}

std::vector<std::string> folder_listing() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(work_folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The prefix, a signed decimal number, the suffix, and nothing else.
bool is_completion_line(const std::string& notice) {
    if (notice.compare(0, COMPLETION_PREFIX.size(), COMPLETION_PREFIX) != 0) {
        return false;
    }
    std::size_t at = COMPLETION_PREFIX.size();
    if (at < notice.size() && notice[at] == '-') {
        ++at;
    }
    const std::size_t digits = at;
    while (at < notice.size() && notice[at] >= '0' && notice[at] <= '9') {
        ++at;
    }
    return at > digits && notice.compare(at, std::string::npos, COMPLETION_SUFFIX) == 0;
}

}  // namespace

// On an error the run returns at once and leaves its blocks to the end of
// the process, which here never comes between runs: those blocks are not
// leaks of the program, so the leak check at exit is off for this target.
extern "C" const char* __lsan_default_options() {
    return "detect_leaks=0";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A notice on a terminal waits for Enter; the fuzzer must never wait, so
    // it leaves its controlling terminal in a session of its own. A process
    // group leader cannot start one: it goes on in a child that can, and
    // ends with the child's status.
    if (setsid() < 0) {
        const pid_t child = fork();
        FUZZ_CHECK(child >= 0, "cannot leave the controlling terminal");
        if (child > 0) {
            int status = 0;
            waitpid(child, &status, 0);
            std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        }
        FUZZ_CHECK(setsid() >= 0, "cannot leave the controlling terminal");
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "cpconv_fuzz_run_XXXXXX").string();
    FUZZ_CHECK(mkdtemp(&pattern[0]) != nullptr, "no temporary folder");
    work_folder = std::filesystem::path(pattern) / "files";
    std::filesystem::create_directory(work_folder);
    // Sanitizer reports must reach the real standard error, not the notice file.
    if (__sanitizer_set_report_fd != nullptr) {
        __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(dup(STDERR_FILENO))));
    }
    std::atexit([] { std::filesystem::remove_all(work_folder.parent_path()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const name_case& source = NAMES[data[0] % NAME_COUNT];
    const name_case& destination = NAMES[data[0] / NAME_COUNT % NAME_COUNT];
    const auto mode = static_cast<output_mode>(data[0] / (NAME_COUNT * NAME_COUNT) % OUTPUT_MODES);
    const std::string content(reinterpret_cast<const char*>(data + 1), size - 1);

    for (const auto& entry : std::filesystem::directory_iterator(work_folder)) {
        std::filesystem::remove_all(entry.path());
    }
    const std::filesystem::path input = work_folder / "in.txt";
    const std::filesystem::path output = mode == ONTO_INPUT ? input : work_folder / "out.txt";
    write_file(input, content);
    if (mode == EXISTING_FILE) {
        write_file(output, EARLIER_OUTPUT);
    }
    const std::string earlier_output = mode == NEW_FILE ? "" : read_file(output);

    std::string notice;
    const int result = run_program(source.name, destination.name, input.string(), output.string(), &notice);

    std::string expected;
    const bool names_known = source.known && destination.known;
    const bool converts = names_known && expected_output(source, destination, content, &expected);
    const std::vector<std::string> files_after = folder_listing();
    if (converts) {
        FUZZ_CHECK(result == 0, "a convertible text did not give exit status 0");
        FUZZ_CHECK(is_completion_line(notice),
                   "a completed run did not show the completion notice as one line");
        FUZZ_CHECK(read_file(output) == expected, "the output file does not hold the converted text");
        if (mode != ONTO_INPUT) {
            FUZZ_CHECK(read_file(input) == content, "a completed run changed its input");
        }
    } else {
        FUZZ_CHECK(result == -1, "a failed run did not give exit status -1");
        FUZZ_CHECK(notice == (names_known ? "ERROR: Convert Error\n" : "ERROR: unknow char set\n"),
                   "a failed run showed the wrong notice");
        FUZZ_CHECK(read_file(input) == content, "a failed run changed its input");
        if (mode != NEW_FILE) {
            FUZZ_CHECK(read_file(output) == earlier_output, "a failed run changed the earlier output");
        }
    }
    const bool output_exists = converts || mode == EXISTING_FILE;
    const std::vector<std::string> expected_files = mode == ONTO_INPUT || !output_exists
                                                        ? std::vector<std::string>{"in.txt"}
                                                        : std::vector<std::string>{"in.txt", "out.txt"};
    FUZZ_CHECK(files_after == expected_files, "the run left a stray file or lost one");
    return 0;
}

// Where the time of one conversion goes: the run's own steps with the run's
// own calls, each timed, so that they can be set beside the same steps of
// design_floor. --huge or --small forces the page size of fresh memory; by
// default it is chosen as the run chooses it. The output is written as the
// run writes it, and no notice is shown.
//
//   run_steps [--huge|--small] SOURCE DESTINATION INPUT OUTPUT
#include <chrono>
#include <cstdio>
#include <cstring>

#include "charset/code_page_names.h"
#include "charset/transcode.h"
#include "cli/input_file.h"
#include "cli/output_file.h"
#include "platform/posix/memory/page_size_choice.h"
#include "platform/win32.h"

namespace {

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point start) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

int fail(const char* what) {
    std::fprintf(stderr, "run_steps: %s failed\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    const char* pages = "chosen";
    if (argc > 1 && (std::strcmp(argv[1], "--huge") == 0 || std::strcmp(argv[1], "--small") == 0)) {
        const bool huge = argv[1][2] == 'h';
        page_size_choice::force(huge ? page_size_choice::pages::HUGE_PAGES
                                     : page_size_choice::pages::SMALL_PAGES);
        pages = huge ? "huge" : "small";
        first = 2;
    }
    if (argc != first + 4) {
        std::fprintf(stderr, "usage: %s [--huge|--small] SOURCE DESTINATION INPUT OUTPUT\n", argv[0]);
        return 2;
    }
    const code_page_id source = code_page_by_name(argv[first]);
    const code_page_id destination = code_page_by_name(argv[first + 1]);
    if (source == CODE_PAGE_UNKNOWN || destination == CODE_PAGE_UNKNOWN) {
        return fail("naming the sets");
    }
    const UINT from = static_cast<UINT>(source);
    const UINT to = static_cast<UINT>(destination);
    const DWORD flags = encode_flags_for(destination);
    double step[8] = {};

    auto start = clock_type::now();
    LPSTR input = read_input_file(argv[first + 2]);
    if (input == nullptr) {
        return fail("reading the input");
    }
    step[0] = ms_since(start);

    start = clock_type::now();
    const int n = MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, input, -1, nullptr, 0);
    step[1] = ms_since(start);
    start = clock_type::now();
    LPWSTR wide =
        n > 0 ? static_cast<LPWSTR>(GlobalAlloc(GMEM_ZEROINIT, 2 * (static_cast<SIZE_T>(n) + 1))) : nullptr;
    if (wide == nullptr) {
        return fail("the wide block");
    }
    step[2] = ms_since(start);
    start = clock_type::now();
    MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, input, -1, wide, n);
    step[3] = ms_since(start);

    start = clock_type::now();
    const int m = WideCharToMultiByte(to, flags, wide, -1, nullptr, 0, nullptr, nullptr);
    step[4] = ms_since(start);
    start = clock_type::now();
    GlobalFree(input);
    LPSTR output =
        m > 0 ? static_cast<LPSTR>(GlobalAlloc(GMEM_ZEROINIT, static_cast<SIZE_T>(m) + 1)) : nullptr;
    if (output == nullptr) {
        return fail("the output block");
    }
    step[5] = ms_since(start);
    start = clock_type::now();
    const int written = WideCharToMultiByte(to, flags, wide, -1, output, m, nullptr, nullptr);
    step[6] = ms_since(start);

    start = clock_type::now();
    if (written != m || !write_output_file(argv[first + 3], output, static_cast<DWORD>(m))) {
        return fail("writing the output");
    }
    step[7] = ms_since(start);
    GlobalFree(wide);
    GlobalFree(output);

    std::printf(
        "%s pages: read input %.1f, sizing %.1f, wide block %.1f, filling %.1f, sizing %.1f, "
        "output block %.1f, filling %.1f, write %.1f ms\n",
        pages, step[0], step[1], step[2], step[3], step[4], step[5], step[6], step[7]);
    return 0;
}

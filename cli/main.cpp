// cpconv SOURCE DESTINATION INPUT OUTPUT
//
// Converts INPUT from the character set SOURCE into DESTINATION and writes the
// result, followed by one zero byte, as OUTPUT. The names are DOS, KOI8, UTF8
// and CP_1251. The outcome is told in a modal notice; the run returns 0 after
// a completed conversion and -1 after any error.
//
// Where a literal reading of the steps would lose or corrupt data, the run
// does the safe thing instead: a missing argument is never read (it counts
// as an unknown name, an input that cannot be opened, an output that cannot
// be created); read_input_file refuses inputs of 4 GiB or more and short
// reads, and reads a pipe to its end; the conversion refuses sizes that
// would wrap; write_output_file replaces the output only once the new
// content is written whole. Every failed allocation ends with its notice.
#include "charset/code_page_names.h"
#include "charset/transcode.h"
#include "cli/arguments.h"
#include "cli/completion_notice.h"
#include "cli/error_notice.h"
#include "cli/input_file.h"
#include "cli/output_file.h"
#include "platform/win32.h"

// On an error the run returns at once: the process ends right after and
// gives back what it holds, and no file is open at any notice.
int main(int argc, char* argv[], char* envp[]) {
    (void)envp;
    const DWORD start_tick = GetTickCount();

    const code_page_id source_cp = code_page_by_name(argument_at(argc, argv, 1));
    const code_page_id destination_cp = code_page_by_name(argument_at(argc, argv, 2));
    if (source_cp == CODE_PAGE_UNKNOWN || destination_cp == CODE_PAGE_UNKNOWN) {
        show_error_notice("unknow char set\n");
        return -1;
    }

    LPSTR input = read_input_file(argument_at(argc, argv, 3));
    if (input == nullptr) {
        show_error_notice("can'nt open file\n");
        return -1;
    }

    LPWSTR wide = decode_to_wide(source_cp, input);
    if (wide == nullptr) {
        show_error_notice("Convert Error");
        return -1;
    }
    const DWORD encoded_bytes = encoded_size(destination_cp, wide);
    if (encoded_bytes == 0) {
        show_error_notice("Convert Error");
        return -1;
    }
    GlobalFree(input);

    DWORD output_length = 0;
    LPSTR output = encode_from_wide(destination_cp, wide, encoded_bytes, &output_length);
    if (output == nullptr) {
        show_error_notice("Convert Error");
        return -1;
    }

    if (!write_output_file(argument_at(argc, argv, 4), output, output_length)) {
        show_error_notice("Can'nt create file");
        return -1;
    }

    show_completion_notice(start_tick);
    GlobalFree(wide);
    GlobalFree(output);
    return 0;
}

/*
 * Applies the level arguments of a command line and removes them from it, in two passes. The first
 * looks only for the request to list, which ends the process before any level is forced; the
 * second forces levels and closes up argv.
 */
#include "codec/testing/cpu_level_flag.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "codec/levels.h"
#include "codec/testing/force_cpu_level.h"

int take_cpu_level_flag(int* argc, char** argv) {
    static const char FLAG[] = "--cpu-level=";
    for (int i = 1; i < *argc; ++i) {
        if (std::strcmp(argv[i], "--list-levels") == 0) {
            for (std::size_t level = 0; level < code_pages::level_count(); ++level) {
                std::printf("%s\n", code_pages::level_name(level));
            }
            std::exit(std::fflush(stdout) == 0 ? 0 : 1);
        }
    }
    int kept = 1;
    int result = 0;
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp(argv[i], FLAG, sizeof FLAG - 1) != 0) {
            // Kept arguments slide down over the taken ones; kept never passes i, so no unread
            // argument is overwritten.
            argv[kept++] = argv[i];
            continue;
        }
        const char* name = argv[i] + sizeof FLAG - 1;
        std::size_t level = 0;
        if (!code_pages::cpu_level_from_name(name, &level)) {
            std::fprintf(stderr, "no such CPU level: %s\n", name);
            result = 2;
        } else if (!code_pages::force_cpu_level(level)) {
            std::printf("CPU level %s: not available on this machine or in this build, skipped\n", name);
            // A bad name's 2 outranks a skip, whichever comes first.
            result = result == 0 ? SKIPPED_LEVEL : result;
        }
    }
    *argc = kept;
    argv[kept] = nullptr;
    return result;
}

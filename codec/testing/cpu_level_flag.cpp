#include "codec/testing/cpu_level_flag.h"

#include <cstdio>
#include <cstring>

#include "codec/testing/force_cpu_level.h"

int take_cpu_level_flag(int* argc, char** argv) {
    static const char FLAG[] = "--cpu-level=";
    int kept = 1;
    int result = 0;
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp(argv[i], FLAG, sizeof FLAG - 1) != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        const char* name = argv[i] + sizeof FLAG - 1;
        code_pages::cpu_level level;
        if (!code_pages::cpu_level_from_name(name, &level)) {
            std::fprintf(stderr, "no such CPU level: %s\n", name);
            result = 2;
        } else if (!code_pages::force_cpu_level(level)) {
            std::printf("CPU level %s: not available on this machine or in this build, skipped\n", name);
            result = result == 0 ? SKIPPED_LEVEL : result;
        }
    }
    *argc = kept;
    argv[kept] = nullptr;
    return result;
}

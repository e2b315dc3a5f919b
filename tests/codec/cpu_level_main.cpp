// The main of the test programs that run at each CPU level (cpu_level_flag.h).
#include <gtest/gtest.h>

#include "codec/testing/cpu_level_flag.h"

int main(int argc, char** argv) {
    const int flag = take_cpu_level_flag(&argc, argv);
    if (flag != 0) {
        return flag;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

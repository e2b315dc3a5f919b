// The CPU switch itself: the level a process picks on its own, forcing a
// level, and the --cpu-level argument of the test programs. This program
// runs once, without the argument, so that the level is the one the program
// itself would use.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "codec/levels.h"
#include "codec/testing/cpu_level_flag.h"
#include "codec/testing/force_cpu_level.h"
#include "platform/win32.h"

namespace {

using code_pages::level_available;
using code_pages::level_count;
using code_pages::level_name;

// The levels, best first, as levels.cpp lists them.
std::vector<std::size_t> all_levels() {
    std::vector<std::size_t> levels;
    for (std::size_t level = 0; level < level_count(); ++level) {
        levels.push_back(level);
    }
    return levels;
}

std::size_t scalar_level() {
    return level_count() - 1;
}

std::size_t best_available() {
    std::size_t best = scalar_level();
    for (std::size_t level : all_levels()) {
        if (level_available(level) && level < best) {
            best = level;
        }
    }
    return best;
}

// Converts a short Russian text both ways; true when it comes back as it was.
bool round_trip_works() {
    const char text[] = "\xcf\xf0\xe8\xe2\xe5\xf2, \xec\xe8\xf0";  // "Привет, мир" in 1251
    WCHAR wide[32];
    char back[32];
    const int units = MultiByteToWideChar(1251, 0, text, -1, wide, 32);
    const int bytes = WideCharToMultiByte(1251, 0, wide, units, back, 32, nullptr, nullptr);
    return units == static_cast<int>(sizeof text) && bytes == units && std::string(back) == text;
}

TEST(CpuLevel, a_process_uses_the_highest_level_it_has_until_a_test_forces_another) {
    // Before anything is forced: the choice of the program itself.
    ASSERT_TRUE(round_trip_works());
    EXPECT_EQ(code_pages::active_level(), best_available());
    // The levels are in order, best first: each one the machine has, it has
    // all below.
    bool available_above = false;
    for (std::size_t level : all_levels()) {
        EXPECT_FALSE(available_above && !level_available(level)) << level_name(level);
        available_above = available_above || level_available(level);
    }
    EXPECT_TRUE(level_available(scalar_level()));
    for (std::size_t level : all_levels()) {
        SCOPED_TRACE(level_name(level));
        const std::size_t before = code_pages::active_level();
        const bool available = level_available(level);
        EXPECT_EQ(code_pages::force_cpu_level(level), available);
        EXPECT_EQ(code_pages::active_level(), available ? level : before);
        EXPECT_TRUE(round_trip_works());
    }
}

TEST(CpuLevel, every_name_gives_its_level_and_nothing_else_is_a_level) {
    for (std::size_t level : all_levels()) {
        std::size_t named = scalar_level() + 1;
        ASSERT_TRUE(code_pages::cpu_level_from_name(level_name(level), &named));
        EXPECT_EQ(named, level);
    }
    for (const char* name : {"", "AVX2", "avx", "sse", "avx2 ", "avx512"}) {
        std::size_t named = 0;
        EXPECT_FALSE(code_pages::cpu_level_from_name(name, &named)) << name;
        EXPECT_EQ(named, 0u) << name;
    }
}

// argv as the argument parser gets it, the strings kept alive alongside.
struct arguments {
    std::vector<std::string> strings;
    std::vector<char*> pointers;
    int count;

    explicit arguments(std::vector<std::string> given) : strings(std::move(given)) {
        for (std::string& s : strings) {
            pointers.push_back(&s[0]);
        }
        pointers.push_back(nullptr);
        count = static_cast<int>(strings.size());
    }
    std::vector<std::string> left() const { return {pointers.begin(), pointers.begin() + count}; }
};

TEST(CpuLevel, the_argument_is_taken_out_and_forces_its_level_or_asks_to_skip) {
    arguments scalar({"tests", "--gtest_filter=x", "--cpu-level=scalar", "corpus"});
    EXPECT_EQ(take_cpu_level_flag(&scalar.count, scalar.pointers.data()), 0);
    EXPECT_EQ(scalar.left(), (std::vector<std::string>{"tests", "--gtest_filter=x", "corpus"}));
    EXPECT_EQ(scalar.pointers[static_cast<std::size_t>(scalar.count)], nullptr);
    EXPECT_EQ(code_pages::active_level(), scalar_level());

    arguments none({"tests", "corpus"});
    EXPECT_EQ(take_cpu_level_flag(&none.count, none.pointers.data()), 0);
    EXPECT_EQ(none.left(), (std::vector<std::string>{"tests", "corpus"}));

    arguments wrong({"tests", "--cpu-level=fast"});
    EXPECT_EQ(take_cpu_level_flag(&wrong.count, wrong.pointers.data()), 2);
    EXPECT_EQ(wrong.left(), (std::vector<std::string>{"tests"}));

    for (std::size_t level : all_levels()) {
        arguments one({"tests", std::string("--cpu-level=") + level_name(level)});
        const int expected = level_available(level) ? 0 : SKIPPED_LEVEL;
        EXPECT_EQ(take_cpu_level_flag(&one.count, one.pointers.data()), expected) << level_name(level);
    }
}

}  // namespace

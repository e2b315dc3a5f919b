/*
 * Switches the whole process to one level by replacing the pointer to the operations in use, and
 * finds a level's index by comparing names in order.
 */
#include "codec/testing/force_cpu_level.h"

#include <cstring>

#include "codec/levels.h"

namespace code_pages {

bool force_cpu_level(std::size_t level) {
    // The range is checked first, so level_available only sees valid indexes.
    if (level >= level_count() || !level_available(level)) {
        return false;
    }
    operations_in_use.store(&operations_of(level), std::memory_order_release);
    return true;
}

bool cpu_level_from_name(const char* name, std::size_t* level) {
    for (std::size_t candidate = 0; candidate < level_count(); ++candidate) {
        if (std::strcmp(name, level_name(candidate)) == 0) {
            *level = candidate;
            return true;
        }
    }
    return false;
}

}  // namespace code_pages

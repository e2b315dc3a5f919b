// Large writes go straight to the device, from huge pages as they are and
// from any other memory through a buffer in huge pages, and leave the file
// exactly as written. The way shows in the page cache afterwards: a direct
// write leaves none of the file's pages there.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/posix/memory/large_blocks.h"
#include "platform/posix/memory/page_size_choice.h"
#include "platform/win32.h"

namespace {

using page_size_choice::pages;

const std::size_t MIB = std::size_t{1} << 20;
const std::size_t PAGE = 4096;

// A block of bytes freshly taken in the pages asked for: the first block
// taken may be the one given back last, with the pages it had.
char* fresh_block(std::size_t bytes, pages choice) {
    page_size_choice::force(choice);
    void* reused = GlobalAlloc(GMEM_FIXED, bytes);
    void* fresh = GlobalAlloc(GMEM_FIXED, bytes);
    GlobalFree(reused);
    return static_cast<char*>(fresh);
}

class LargeWrites : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/cpconv-large-writes-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
    }
    void TearDown() override {
        page_size_choice::force(pages::MEASURED);
        rmdir(directory_.c_str());
    }

    // Whether the file system under the directory takes direct writes at all
    // (tmpfs does not): where it does not, every write goes the usual way.
    bool takes_direct_writes() const {
        const std::string probe = directory_ + "/probe";
        const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_DIRECT, 0600);
        unlink(probe.c_str());
        if (fd < 0) {
            return false;
        }
        close(fd);
        return true;
    }

    // Writes bytes from data to a new file with one WriteFile and returns
    // the share of the file's whole pages that the page cache then holds (0
    // to 1), or a negative value when the write failed or the file does not
    // hold exactly those bytes.
    double cached_share_after_write(const void* data, std::size_t bytes) const {
        const std::string path = directory_ + "/out";
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return -1;
        }
        DWORD written = 0;
        const bool wrote =
            WriteFile(file, data, static_cast<DWORD>(bytes), &written, nullptr) && written == bytes;
        const bool closed = CloseHandle(file) != FALSE;
        double share = -1;
        const int fd = open(path.c_str(), O_RDONLY);
        void* view = fd >= 0 ? mmap(nullptr, bytes, PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
        // mincore tells every page that the range touches, the last one too.
        const std::size_t count = bytes / PAGE;
        unsigned char* resident = static_cast<unsigned char*>(std::malloc((bytes + PAGE - 1) / PAGE));
        // The residency is taken before the comparison reads the file in.
        if (wrote && closed && view != MAP_FAILED && resident != nullptr &&
            mincore(view, bytes, resident) == 0 && lseek(fd, 0, SEEK_END) == static_cast<off_t>(bytes) &&
            std::memcmp(view, data, bytes) == 0) {
            std::size_t cached = 0;
            for (std::size_t page = 0; page < count; ++page) {
                cached += resident[page] & 1;
            }
            share = static_cast<double>(cached) / static_cast<double>(count);
        }
        std::free(resident);
        if (view != MAP_FAILED) {
            munmap(view, bytes);
        }
        if (fd >= 0) {
            close(fd);
        }
        unlink(path.c_str());
        return share;
    }

    std::string directory_;
};

// Every size crosses the buffer's pieces somewhere else; the last two end
// off a block boundary, and their last part goes through the page cache.
TEST_F(LargeWrites, GoToTheDeviceFromAnyMemoryWithTheirBytesInPlace) {
    if (!takes_direct_writes()) {
        GTEST_SKIP() << "the file system here takes no direct writes";
    }
    const std::size_t sizes[] = {16 * MIB, 20 * MIB + 12 * PAGE, 19 * MIB + 4097, 17 * MIB - 1};
    struct memory {
        const char* what;
        pages block_pages;
        bool block;
    };
    const memory kinds[] = {
        {"a block in huge pages", pages::HUGE_PAGES, true},
        {"a block in 4 KiB pages", pages::SMALL_PAGES, true},
        {"memory of no block", pages::MEASURED, false},
    };
    for (const memory& kind : kinds) {
        for (const std::size_t bytes : sizes) {
            SCOPED_TRACE(testing::Message() << kind.what << ", " << bytes << " bytes");
            char* data = kind.block
                             ? fresh_block(bytes, kind.block_pages)
                             : static_cast<char*>(std::aligned_alloc(PAGE, (bytes + PAGE - 1) / PAGE * PAGE));
            ASSERT_NE(data, nullptr);
            // No two words alike, so that a piece written twice or out of
            // its place shows.
            for (std::size_t at = 0; at < bytes; at += sizeof(std::uint32_t)) {
                const std::uint32_t mark = static_cast<std::uint32_t>(at * 2654435761u);
                std::memcpy(data + at, &mark, bytes - at < sizeof mark ? bytes - at : sizeof mark);
            }
            const double cached = cached_share_after_write(data, bytes);
            if (kind.block) {
                GlobalFree(data);
            } else {
                std::free(data);
            }
            EXPECT_GE(cached, 0.0);
            EXPECT_LT(cached, 0.01);
        }
    }
}

// The huge pages of a block are those before the offset where its 4 KiB
// pages begin; a range counts only when it lies wholly among them.
TEST(HugePagesOfBlocks, AreTheBlocksOwnUpToTheirFirstSmallPage) {
    char* huge = fresh_block(8 * MIB, pages::HUGE_PAGES);
    char* small = fresh_block(8 * MIB, pages::SMALL_PAGES);
    ASSERT_NE(huge, nullptr);
    ASSERT_NE(small, nullptr);
    // Grown in 4 KiB pages, a block of huge pages keeps them in front.
    char* both = fresh_block(4 * MIB, pages::HUGE_PAGES);
    ASSERT_NE(both, nullptr);
    page_size_choice::force(pages::SMALL_PAGES);
    both = static_cast<char*>(GlobalReAlloc(both, 8 * MIB, GMEM_MOVEABLE));
    page_size_choice::force(pages::MEASURED);
    ASSERT_NE(both, nullptr);
    char other[64];
    struct range {
        const char* what;
        const void* at;
        std::size_t bytes;
        bool huge;
    };
    const range cases[] = {
        {"a whole block in huge pages", huge, 8 * MIB, true},
        {"its middle", huge + 3 * MIB + 5, MIB, true},
        {"its last byte", huge + 8 * MIB - 1, 1, true},
        {"past its end", huge + 4 * MIB, 4 * MIB + 1, false},
        {"no bytes", huge, 0, false},
        {"a block in 4 KiB pages", small, MIB, false},
        {"the huge part of a block of both", both, 4 * MIB, true},
        {"across its two parts", both, 4 * MIB + 1, false},
        {"its 4 KiB part", both + 4 * MIB, MIB, false},
        {"memory of no block", other, sizeof other, false},
    };
    for (const range& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(large_blocks::in_huge_pages(c.at, c.bytes), c.huge);
    }
    GlobalFree(huge);
    GlobalFree(small);
    GlobalFree(both);
}

}  // namespace

#include "cli/input_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class InputFile : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "cpconv-input-XXXXXX";
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        directory_ = pattern;
    }
    void TearDown() override {
        const std::string command = "rm -rf '" + directory_ + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::string path(const char* name) const { return directory_ + "/" + name; }

    std::string directory_;
};

// The helpers report a failure to the caller, which asserts on it, so that a
// test stops where its setting-up failed.
testing::AssertionResult write_file(const std::string& file, const std::string& bytes) {
    FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) {
        return testing::AssertionFailure() << "cannot create " << file;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !written) {
        return testing::AssertionFailure() << "cannot write " << file;
    }
    return testing::AssertionSuccess();
}

// A file of `size` bytes that takes no room on the disk.
testing::AssertionResult make_sparse(const std::string& file, off_t size) {
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        return testing::AssertionFailure() << "cannot create " << file;
    }
    const bool sized = ftruncate(fd, size) == 0;
    if (close(fd) != 0 || !sized) {
        return testing::AssertionFailure() << "cannot make " << file << " " << size << " bytes long";
    }
    return testing::AssertionSuccess();
}

// The block holds the whole file and a zero after it. The block is freed.
testing::AssertionResult holds_file_and_zero(LPSTR block, const std::string& bytes) {
    if (block == nullptr) {
        return testing::AssertionFailure() << "no block";
    }
    const std::string held(block, bytes.size());
    const bool terminated = block[bytes.size()] == '\0';
    GlobalFree(block);
    if (held != bytes) {
        std::size_t at = 0;
        while (held[at] == bytes[at]) {
            ++at;
        }
        return testing::AssertionFailure()
               << "the block differs from the file at byte " << at << " of " << bytes.size();
    }
    if (!terminated) {
        return testing::AssertionFailure() << "no zero after the " << bytes.size() << " bytes of the file";
    }
    return testing::AssertionSuccess();
}

TEST_F(InputFile, ReadsARegularFileWholeWithATerminator) {
    std::string bytes;
    for (int i = 0; i < 100000; ++i) {
        bytes.push_back(static_cast<char>(1 + i % 255));
    }
    ASSERT_TRUE(write_file(path("in"), bytes));
    EXPECT_TRUE(holds_file_and_zero(read_input_file(path("in").c_str()), bytes));
}

TEST_F(InputFile, EmptyFileIsOneZeroByte) {
    ASSERT_TRUE(write_file(path("empty"), ""));
    EXPECT_TRUE(holds_file_and_zero(read_input_file(path("empty").c_str()), ""));
}

// Files under /proc say they hold 0 bytes and are made up as they are read.
TEST_F(InputFile, FileThatSaysZeroBytesIsReadToItsEnd) {
    LPSTR block = read_input_file("/proc/self/status");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(block).rfind("Name:", 0), 0u);
    GlobalFree(block);
}

// A pipe has no size to ask for: it is read to its end, across more than one
// growth of the block.
TEST_F(InputFile, FifoIsReadToItsEnd) {
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    std::string bytes;
    for (int i = 0; i < 300000; ++i) {
        bytes.push_back(static_cast<char>('a' + i % 26));
    }
    std::thread writer([&] {
        const int fd = open(path("fifo").c_str(), O_WRONLY);
        std::size_t done = 0;
        while (fd >= 0 && done < bytes.size()) {
            // Small pieces, so that the reader sees many short reads.
            const std::size_t piece = bytes.size() - done < 4099 ? bytes.size() - done : 4099;
            const ssize_t put = write(fd, bytes.data() + done, piece);
            if (put <= 0) {
                break;
            }
            done += static_cast<std::size_t>(put);
        }
        close(fd);
    });
    LPSTR block = read_input_file(path("fifo").c_str());
    writer.join();
    EXPECT_TRUE(holds_file_and_zero(block, bytes));
}

TEST_F(InputFile, RefusesWhatCannotBeOpened) {
    EXPECT_EQ(read_input_file(nullptr), nullptr);
    EXPECT_EQ(read_input_file(path("missing").c_str()), nullptr);
    EXPECT_EQ(read_input_file(directory_.c_str()), nullptr);
}

// Only the low 32 bits of such sizes would have been read: 4 GiB + 5 bytes
// would have become a 5-byte text, 4 GiB - 1 a block of 0 bytes.
TEST_F(InputFile, RefusesFilesOf4GiBOrMoreAndOneByteShortOfIt) {
    for (off_t size : {static_cast<off_t>(0x100000005LL), static_cast<off_t>(0x100000000LL),
                       static_cast<off_t>(0xFFFFFFFFLL)}) {
        ASSERT_TRUE(make_sparse(path("huge"), size));
        EXPECT_EQ(read_input_file(path("huge").c_str()), nullptr) << size;
    }
}

// Another handle holding the file with share mode 0 keeps the run out.
TEST_F(InputFile, RefusesAFileHeldExclusively) {
    ASSERT_TRUE(write_file(path("held"), "text"));
    HANDLE holder = CreateFileA(path("held").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_EQ(read_input_file(path("held").c_str()), nullptr);
    CloseHandle(holder);
    EXPECT_TRUE(holds_file_and_zero(read_input_file(path("held").c_str()), "text"));
}

}  // namespace

// The file services' own promises beyond what Windows does: new files that
// have no name until they are placed, and the names of held descriptors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/files/held_descriptors.h"
#include "platform/win32.h"

namespace {

// Gives each test a fresh directory of its own. Files are made through the Win32 calls, while
// listing() and read() look at the directory with plain POSIX and C calls, so a test sees what is
// really on disk and not what the file services report.
class NewFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "cpconv-files-XXXXXX";
        // mkdtemp writes the chosen name over the X's in place, so the pattern must be a writable
        // string and is copied to directory_ only afterwards.
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        directory_ = pattern;
    }
    void TearDown() override {
        // Removes whatever a test left behind, links and named files alike; the quotes allow for
        // spaces in the temporary path.
        const std::string command = "rm -rf '" + directory_ + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::string path(const std::string& name) const { return directory_ + "/" + name; }

    // The names on disk, sorted because readdir promises no order and the tests compare whole
    // lists.
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        DIR* directory = opendir(directory_.c_str());
        for (dirent* entry = readdir(directory); entry != nullptr; entry = readdir(directory)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        closedir(directory);
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string read(const std::string& name) const {
        std::string content;
        FILE* in = std::fopen(path(name).c_str(), "rb");
        if (in == nullptr) {
            // Tells a file that is not there from an empty one, which gives "".
            return "(missing)";
        }
        for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in)) {
            content.push_back(static_cast<char>(c));
        }
        std::fclose(in);
        return content;
    }

    // A new file as the program makes one: CREATE_NEW, written, not closed.
    HANDLE create(const std::string& name, const std::string& content) const {
        // FILE_SHARE_DELETE allows the file to be deleted while this handle is still open, as one
        // test below does.
        HANDLE file = CreateFileA(path(name).c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, so it cannot be
        // used in a function that returns a handle.
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr));
        return file;
    }

    using names = std::vector<std::string>;
    std::string directory_;
};

TEST_F(NewFiles, HaveNoNameUntilTheyAreMovedIntoPlace) {
    HANDLE file = create("new.tmp", "content");
    EXPECT_EQ(listing(), names{});
    ASSERT_TRUE(CloseHandle(file));
    // Closing alone does not give the file a name; only the move below does.
    EXPECT_EQ(listing(), names{});
    ASSERT_TRUE(MoveFileExA(path("new.tmp").c_str(), path("out.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(listing(), names{"out.txt"});
    EXPECT_EQ(read("out.txt"), "content");
}

TEST_F(NewFiles, ReplaceAnExistingFileKeepingItsMode) {
    FILE* old = std::fopen(path("out.txt").c_str(), "wb");
    ASSERT_NE(old, nullptr);
    std::fputs("old", old);
    std::fclose(old);
    // A file made under the common umask 022 would have 0640's neighbour 0644, so finding 0640 at
    // the end shows that the mode came from the replaced file.
    ASSERT_EQ(chmod(path("out.txt").c_str(), 0640), 0);
    HANDLE file = create("new.tmp", "new");
    ASSERT_TRUE(FlushFileBuffers(file));
    ASSERT_TRUE(CloseHandle(file));
    ASSERT_TRUE(ReplaceFileA(path("out.txt").c_str(), path("new.tmp").c_str(), nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(listing(), names{"out.txt"});
    EXPECT_EQ(read("out.txt"), "new");
    struct stat info;
    ASSERT_EQ(stat(path("out.txt").c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// Covers both orders: deleted and then closed, and closed and then deleted. The directory must be
// empty after either.
TEST_F(NewFiles, DeletedOpenOrClosedAreNeverNamed) {
    HANDLE open_one = create("open.tmp", "a");
    EXPECT_TRUE(DeleteFileA(path("open.tmp").c_str()));
    EXPECT_TRUE(CloseHandle(open_one));
    HANDLE closed_one = create("closed.tmp", "b");
    EXPECT_TRUE(CloseHandle(closed_one));
    EXPECT_TRUE(DeleteFileA(path("closed.tmp").c_str()));
    EXPECT_EQ(listing(), names{});
    // Deleted means gone: a later move finds nothing.
    EXPECT_FALSE(MoveFileExA(path("closed.tmp").c_str(), path("out.txt").c_str(), 0));
    EXPECT_EQ(listing(), names{});
}

// Opening the closed file by its old name must find it with its content, and from then on the name
// is really in the directory.
TEST_F(NewFiles, AnyOtherUseOfTheNameFindsTheFileThere) {
    HANDLE file = create("new.tmp", "content");
    ASSERT_TRUE(CloseHandle(file));
    HANDLE again = CreateFileA(path("new.tmp").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(again, INVALID_HANDLE_VALUE);
    char buffer[16] = {};
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(again, buffer, sizeof buffer, &got, nullptr));
    EXPECT_EQ(std::string(buffer, got), "content");
    EXPECT_TRUE(CloseHandle(again));
    EXPECT_EQ(listing(), names{"new.tmp"});
}

TEST_F(NewFiles, ANameTakenIsRefusedAsForANamedFile) {
    // The link's target does not exist. "link" is still a name already taken, and "link/below" has
    // no directory to be made in; the final listing shows that "nowhere" was not created through
    // the link either.
    ASSERT_EQ(symlink("nowhere", path("link").c_str()), 0);
    for (const char* name : {"link", "link/below"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CreateFileA(path(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr),
                  INVALID_HANDLE_VALUE);
    }
    EXPECT_EQ(listing(), names{"link"});
}

// With twelve new files open at once, some must have names and some must not. The test does not
// fix the limit: from 1 to 11 names in the listing will pass.
TEST_F(NewFiles, BeyondTheFewTrackedTheFileIsNamedAtOnce) {
    std::vector<HANDLE> files;
    for (int i = 0; i < 12; ++i) {
        files.push_back(create("new" + std::to_string(i + 10), "x"));
    }
    const names seen = listing();
    EXPECT_FALSE(seen.empty());
    EXPECT_LT(seen.size(), files.size());
    for (HANDLE file : files) {
        EXPECT_TRUE(CloseHandle(file));
    }
    for (int i = 0; i < 12; ++i) {
        // Deletion has to work the same for the files that got a name at once and for those that
        // have none.
        EXPECT_TRUE(DeleteFileA(path("new" + std::to_string(i + 10)).c_str()));
    }
    EXPECT_EQ(listing(), names{});
}

// How a child process ends after making a new file and closing it.
enum class ending { RETURNS, DELETES_THEN_RETURNS, IS_KILLED };

// Each case runs in a forked child, because what is tested happens when a process ends. The parent
// then lists the directory and compares it with the names the case expects.
TEST_F(NewFiles, AProcessLeavesAClosedFileUnderItsNameOnlyWhenItEndsNormally) {
    const struct {
        ending how;
        names left;
    } cases[] = {
        {ending::RETURNS, {"new.tmp"}},
        {ending::DELETES_THEN_RETURNS, {}},
        {ending::IS_KILLED, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.how));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            HANDLE file = CreateFileA(path("new.tmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
            CloseHandle(file);
            if (c.how == ending::DELETES_THEN_RETURNS) {
                DeleteFileA(path("new.tmp").c_str());
            }
            if (c.how == ending::IS_KILLED) {
                // SIGKILL cannot be caught, so no exit handler runs in the child, and the closed
                // file must vanish with the process.
                raise(SIGKILL);
            }
            // std::exit runs the exit handlers, as a return from main does; _exit would skip them,
            // and this would no longer be a normal end.
            std::exit(file == INVALID_HANDLE_VALUE ? 1 : 0);
        }
        int status = 0;
        // The child must have ended before the directory is listed, since its ending decides what
        // is there.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_EQ(listing(), c.left);
        // Clears the name for the next case, whose CREATE_NEW would be refused if it were still
        // taken. After the other two endings there is nothing to remove, so the result is ignored.
        unlink(path("new.tmp").c_str());
    }
}

TEST(DescriptorNames, AreSpelledExactly) {
    // The process's own number must be accepted just like "self", while the next number up names
    // another process and must be refused.
    const std::string own = "/proc/" + std::to_string(getpid()) + "/fd/1";
    const std::string other = "/proc/" + std::to_string(getpid() + 1) + "/fd/1";
    const struct {
        std::string path;
        bool names;
    } cases[] = {
        {"/dev/stdin", true},
        {"/dev/stdout", true},
        {"/dev/stderr", true},
        {"/dev/fd/0", true},
        {"/dev/fd/12", true},
        {"/proc/self/fd/2", true},
        {"/proc/thread-self/fd/1", true},
        {own, true},
        {other, false},
        {"/dev/stdout/", false},
        {"/dev/stdoutx", false},
        {"dev/stdout", false},
        {"/dev/fd/", false},
        {"/dev/fd/1x", false},
        {"/dev/fd/-1", false},
        {"/dev/fd/99999999999", false},
        {"/proc/self/fd", false},
        {"/proc/self/fdinfo/1", false},
        {"/proc//fd/1", false},
    };
    for (const auto& c : cases) {
        // Only the spelling counts here: "/dev/fd/12" is accepted whether or not descriptor 12 is
        // open, and "/dev/fd/99999999999" is refused, its number being too large for an int.
        EXPECT_EQ(posix_files::names_a_descriptor(c.path.c_str()), c.names) << c.path;
    }
}

TEST(DescriptorNames, NameOnlyDescriptorsThatAreOpen) {
    EXPECT_EQ(posix_files::held_descriptor_named("/dev/fd/2"), 2);
    // A duplicate of stderr is a descriptor known to be open, which the test can close again
    // without losing stderr itself.
    const int spare = dup(2);
    ASSERT_GE(spare, 0);
    const std::string name = "/dev/fd/" + std::to_string(spare);
    EXPECT_EQ(posix_files::held_descriptor_named(name.c_str()), spare);
    close(spare);
    // The same well-spelled name gives -1 once its descriptor is closed, so the lookup checks the
    // descriptor as well as the text.
    EXPECT_EQ(posix_files::held_descriptor_named(name.c_str()), -1);
}

}  // namespace

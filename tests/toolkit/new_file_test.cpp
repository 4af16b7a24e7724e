// A new file that takes another's name whole: nothing of it is seen in the
// directory before it is put in place, and a file that never takes its name
// leaves nothing behind.
#include "toolkit/new_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fresh_directory.h"
#include "tests/toolkit/held_work.h"

namespace mq {
namespace {

namespace fs = std::filesystem;

using test_support::abandoned;
using test_support::held_by_a_live_child;
using test_support::keeps_marks;

class NewFile : public test_support::fresh_directory {
  protected:
    NewFile() : fresh_directory(true) {}
    void SetUp() override {
        fresh_directory::SetUp();
        directory_fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(directory_fd, 0);
    }
    void TearDown() override {
        close(directory_fd);
        fresh_directory::TearDown();
    }
    // A new file holding bytes, made and written but not yet in place.
    void make(new_file& file, const std::string& bytes) const {
        ASSERT_EQ(file.create(directory_fd, ".mq-test"), 0);
        ASSERT_EQ(write(file.fd(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    static ino_t inode(const char* name) {
        struct stat status;
        return stat(name, &status) == 0 ? status.st_ino : 0;
    }
    int directory_fd = -1;
};

TEST_F(NewFile, TakesAFreeNameOrReplacesAFileWholeInOneStep) {
    {
        new_file file;
        make(file, "first");
        EXPECT_EQ(listing(), "") << "the file is seen before it is in place";
        EXPECT_EQ(file.put_in_place("p.MQP", false), 0);
    }
    EXPECT_EQ(contents("p.MQP"), "first");

    const ino_t old = inode("p.MQP");
    {
        new_file file;
        make(file, "second");
        EXPECT_EQ(contents("p.MQP"), "first");
        EXPECT_EQ(file.put_in_place("p.MQP", true), 0);
    }
    EXPECT_EQ(contents("p.MQP"), "second");
    EXPECT_NE(inode("p.MQP"), old) << "replaced where it stood, not in one step";
    EXPECT_EQ(listing(), "p.MQP\n");

    // A name taken meanwhile by another file is replaced all the same.
    write_file("q.MQP", "someone else's");
    {
        new_file file;
        make(file, "third");
        EXPECT_EQ(file.put_in_place("q.MQP", false), 0);
    }
    EXPECT_EQ(contents("q.MQP"), "third");
    EXPECT_EQ(listing(), "p.MQP\nq.MQP\n");
}

TEST_F(NewFile, AFileThatNeverTakesItsNameLeavesNothing) {
    {
        new_file file;
        make(file, "lost");
    }
    EXPECT_EQ(listing(), "");

    // A folder where the file was cannot be replaced by it.
    fs::create_directory("p.MQP");
    {
        new_file file;
        make(file, "bytes");
        EXPECT_EQ(file.put_in_place("p.MQP", true), EISDIR);
    }
    EXPECT_TRUE(fs::is_directory("p.MQP"));
    EXPECT_EQ(listing(), "p.MQP\n");

    // A directory that does not exist takes no file at all.
    new_file file;
    EXPECT_EQ(file.create(-1, ".mq-test"), EBADF);
}

// A file that may only take a free name: it takes one, and leaves a file
// that has the name alone, to be discarded without a trace.
TEST_F(NewFile, TakesANameOnlyWhileItIsFree) {
    {
        new_file file;
        make(file, "mine");
        EXPECT_EQ(file.put_in_place_if_free("p.MQP"), 0);
    }
    EXPECT_EQ(contents("p.MQP"), "mine");
    {
        new_file file;
        make(file, "second");
        EXPECT_EQ(file.put_in_place_if_free("p.MQP"), EEXIST);
    }
    EXPECT_EQ(contents("p.MQP"), "mine");
    fs::create_symlink("nowhere", "link.MQP");
    {
        new_file file;
        make(file, "third");
        EXPECT_EQ(file.put_in_place_if_free("link.MQP"), EEXIST) << "a dangling link was replaced";
    }
    EXPECT_FALSE(fs::exists("nowhere"));
    EXPECT_EQ(listing(), "link.MQP\np.MQP\n");
}

// What a killed process left is removed, and nothing else: not a file that
// merely has such a name, nor work that a live process holds, even under a
// process id that no process here has (as from another PID namespace).
TEST_F(NewFile, RemovesOnlyWorkItsMakerProvablyLeft) {
    if (!keeps_marks(".")) GTEST_SKIP() << "this file system keeps no marks on files";
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string dead = ".mq-test-" + std::to_string(gone);

    // Killed after its file took a hidden name, to replace a folder it
    // could not replace.
    fs::create_directories("taken/inside");
    const pid_t killed = fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        new_file file;
        make(file, "left");
        if (file.put_in_place("taken", true) == 0) _exit(1);
        raise(SIGKILL);
    }
    ASSERT_EQ(waitpid(killed, nullptr, 0), killed);
    ASSERT_NE(listing().find(".mq-test-" + std::to_string(killed) + "-"), std::string::npos)
        << listing();

    // The user's own files of such names, and one of a directory.
    for (const std::string& name : {dead + "-1", dead + "-2", dead + "-1x"})
        write_file(name, "mine");
    fs::create_directory(dead + "-3");
    // Work held by a live process, under the name of one that is gone.
    int to_end = -1;
    const pid_t holder = held_by_a_live_child({dead + "-4"}, to_end);
    ASSERT_GT(holder, 0);
    // This process's own work in progress.
    new_file mine;
    make(mine, "in progress");
    ASSERT_NE(mine.put_in_place("taken", true), 0);
    const std::string own = listing();

    new_file::remove_leftovers(directory_fd, ".mq-test");
    std::string expected = own;
    const std::string left = ".mq-test-" + std::to_string(killed) + "-";
    const std::size_t at = expected.find(left);
    expected.erase(at, expected.find('\n', at) + 1 - at);
    EXPECT_EQ(listing(), expected) << "before: " << own;

    // Once its holder ends, the work is abandoned and goes too.
    close(to_end);
    ASSERT_EQ(waitpid(holder, nullptr, 0), holder);
    new_file::remove_leftovers(directory_fd, ".mq-test");
    EXPECT_FALSE(fs::exists(dead + "-4"));
    EXPECT_EQ(contents(dead + "-1"), "mine");
    EXPECT_TRUE(fs::is_directory(dead + "-3"));
}

// Work of another user is never this user's to remove, held or not.
TEST_F(NewFile, LeavesTheWorkOfOtherUsers) {
    if (!keeps_marks(".")) GTEST_SKIP() << "this file system keeps no marks on files";
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make files of other users";
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string name = ".mq-test-" + std::to_string(gone) + "-1";
    ASSERT_TRUE(abandoned({name}));
    ASSERT_EQ(chown(name.c_str(), 1234, 1234), 0);
    new_file::remove_leftovers(directory_fd, ".mq-test");
    EXPECT_TRUE(fs::exists(name));
    // Given back to this user, the same work is abandoned and goes.
    ASSERT_EQ(chown(name.c_str(), 0, 0), 0);
    new_file::remove_leftovers(directory_fd, ".mq-test");
    EXPECT_FALSE(fs::exists(name));
}

}  // namespace
}  // namespace mq

// A new file that takes another's name whole: nothing of it is seen in the
// directory before it is put in place, and a file that never takes its name
// leaves nothing behind.
#include "toolkit/new_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fresh_directory.h"

namespace mq {
namespace {

namespace fs = std::filesystem;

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

// What a killed process left is removed, and nothing else: only a plain
// file whose name is exactly the prefix, the id of a process that is gone
// and a count.
TEST_F(NewFile, RemovesOnlyWhatAProcessThatIsGoneLeft) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const std::string gone = std::to_string(child);
    const std::string alive = std::to_string(getpid());
    for (const std::string& name :
         {".mq-test-" + gone + "-1", ".mq-test-" + gone + "-2", ".mq-test-" + alive + "-1",
          ".mq-test-" + gone + "-1x", ".mq-test-0" + gone + "-1", ".mq-test-" + gone + "-",
          ".mq-other-" + gone + "-1", "mq-test-" + gone + "-1"})
        write_file(name, "x");
    fs::create_directory(".mq-test-" + gone + "-3");
    new_file::remove_leftovers(directory_fd, ".mq-test");
    std::vector<std::string> kept = {".mq-other-" + gone + "-1", ".mq-test-0" + gone + "-1",
                                     ".mq-test-" + gone + "-",   ".mq-test-" + gone + "-1x",
                                     ".mq-test-" + gone + "-3",  ".mq-test-" + alive + "-1",
                                     "mq-test-" + gone + "-1"};
    std::sort(kept.begin(), kept.end());
    std::string names;
    for (const std::string& name : kept)
        names += name + "\n";
    EXPECT_EQ(listing(), names);
}

}  // namespace
}  // namespace mq

// The confinement the destructive tests run in: in a test of a destructive
// fixture, in a confined child and under the confine command, every file
// system but /tmp refuses writes, and the test's own folders take them.
#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/confined_child.h"
#include "tests/support/fresh_directory.h"

namespace {

bool read_only(const char* path) {
    struct statvfs status;
    return statvfs(path, &status) == 0 && (status.f_flag & ST_RDONLY) != 0;
}

class Confined : public mq::test_support::fresh_directory {
  public:
    Confined() : fresh_directory(true) {}
};

TEST_F(Confined, OnlyTheScratchFolderTakesWrites) {
    for (const char* path : {"/", "/dev", "/proc", MQ_SOURCE, MQ_BIN})
        EXPECT_TRUE(read_only(path)) << path;
    // access() reports a read-only file system even to root, whom no
    // permission stops; another user may be refused by the permissions of /
    // first.
    EXPECT_NE(access("/", W_OK), 0);
    EXPECT_TRUE(errno == EROFS || (geteuid() != 0 && errno == EACCES)) << strerror(errno);
    EXPECT_NE(access(MQ_BIN, W_OK), 0);
    EXPECT_EQ(access(".", W_OK), 0);
    EXPECT_FALSE(read_only("."));
    write_file("a.txt", "A");
    EXPECT_EQ(contents("a.txt"), "A");
}

// Whether a new file can be made in folder.
std::string takes_a_file(const std::string& folder) {
    const std::string path = folder + "/probe";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return folder + ": refused\n";
    close(fd);
    unlink(path.c_str());
    return folder + ": taken\n";
}

// A confined child, in a test program confined already, may write in the
// folders it names and its own /tmp alone: not in the rest of the test's
// folder, and not in the build tree, whoever runs the tests.
TEST_F(Confined, AChildTakesWritesInItsOwnFoldersAlone) {
    namespace fs = std::filesystem;
    fs::create_directory("mine");
    fs::create_directory("other");
    mq::test_support::child_options options;
    options.writable = {(directory() / "mine").string()};
    const std::string seen = mq::test_support::in_confined_child(options, [] {
        return takes_a_file("mine") + takes_a_file("other") + takes_a_file(".") +
               takes_a_file(MQ_BIN) + takes_a_file("/tmp");
    });
    if (seen.rfind(mq::test_support::not_confined, 0) == 0) GTEST_SKIP() << seen;
    EXPECT_EQ(seen, "mine: taken\nother: refused\n.: refused\n" + std::string(MQ_BIN) +
                        ": refused\n/tmp: taken\n");
    EXPECT_TRUE(fs::is_empty("mine"));
    EXPECT_TRUE(fs::is_empty("other"));
}

// The command's status: 0 when / refuses writes and /tmp takes them.
TEST(Confine, TheCommandRunsWithOnlyTmpWritable) {
    const std::string command = std::string(MQ_BIN) + "/../tests/bin/confine sh -c " +
                                "'[ ! -w / ] && [ ! -w \"" + MQ_BIN + "\" ] && [ -w /tmp ]'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "confine: the process cannot be confined here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

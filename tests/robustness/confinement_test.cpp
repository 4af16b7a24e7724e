// The confinement the destructive tests run in: in a test of a destructive
// fixture, and under the confine command, every file system but /tmp refuses
// writes, and the test's own folder takes them.
#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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
    // access() reports a read-only file system even to root.
    EXPECT_NE(access("/", W_OK), 0);
    EXPECT_EQ(errno, EROFS);
    EXPECT_NE(access(MQ_BIN, W_OK), 0);
    EXPECT_EQ(access(".", W_OK), 0);
    EXPECT_FALSE(read_only("."));
    write_file("a.txt", "A");
    EXPECT_EQ(contents("a.txt"), "A");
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

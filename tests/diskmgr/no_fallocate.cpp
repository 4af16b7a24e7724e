// A file system that cannot reserve room for a file: every fallocate of
// this program fails as such a file system makes it fail, so that COPY's
// other way of making sure of the room is what the tests see.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "toolkit/file_rules.h"

extern "C" {

int fallocate(int, int, off_t, off_t) {
    errno = EOPNOTSUPP;
    return -1;
}

int fallocate64(int, int, off_t, off_t) {
    errno = EOPNOTSUPP;
    return -1;
}
}

namespace {

// The tests of this program would prove nothing if the library's own
// fallocate were the one the copy reaches: room the file system reserved
// would show as blocks the file holds, and here none do.
TEST(NoFallocate, NoFileIsGivenRoomAhead) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(mq::reserve_space(fileno(file), 1 << 20), 0) << "the free space allows it";
    struct stat status;
    ASSERT_EQ(fstat(fileno(file), &status), 0);
    EXPECT_EQ(status.st_blocks, 0);
    // More than any disk has free: the answer of the free-space reckoning.
    EXPECT_EQ(mq::reserve_space(fileno(file), off_t{1} << 62), ENOSPC);
    std::fclose(file);
}

}  // namespace

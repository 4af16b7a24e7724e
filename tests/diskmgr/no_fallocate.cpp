// A file system that cannot reserve room for a file: every fallocate of
// this program fails as such a file system makes it fail, so that COPY's
// other way of making sure of the room is what the tests see.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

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
// fallocate were the one called.
TEST(NoFallocate, NoFileIsGivenRoomAhead) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    errno = 0;
    EXPECT_EQ(fallocate(fileno(file), FALLOC_FL_KEEP_SIZE, 0, 4096), -1);
    EXPECT_EQ(errno, EOPNOTSUPP);
    std::fclose(file);
}

}  // namespace

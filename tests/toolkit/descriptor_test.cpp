// The descriptor idioms: a descriptor that closes itself, whole writes and
// reads through short transfers, and the one open of a user's file, which
// never waits and hands back only a regular file, in blocking mode.
#include "toolkit/descriptor.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/fresh_directory.h"

namespace mq {
namespace {

namespace fs = std::filesystem;

bool is_open(int fd) {
    return fcntl(fd, F_GETFD) >= 0;
}

// While it lives, a write to a pipe nobody reads fails with EPIPE instead
// of ending the test.
class sigpipe_ignored {
  public:
    sigpipe_ignored() {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &saved_);
    }
    ~sigpipe_ignored() { sigaction(SIGPIPE, &saved_, nullptr); }
    sigpipe_ignored(const sigpipe_ignored&) = delete;
    sigpipe_ignored& operator=(const sigpipe_ignored&) = delete;

  private:
    struct sigaction saved_ = {};
};

TEST(Descriptor, ClosesWhatItHoldsUnlessHandedOver) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    {
        descriptor first(ends[0]);
        descriptor second(ends[1]);
        EXPECT_EQ(second.release(), ends[1]);
        EXPECT_EQ(second.get(), -1);
        first.reset();
        EXPECT_FALSE(is_open(ends[0]));
        EXPECT_EQ(first.get(), -1);
    }
    EXPECT_TRUE(is_open(ends[1])) << "a released descriptor was closed";
    close(ends[1]);
}

// A pipe takes a few pages at a time, so a large write and read go through
// many short transfers; the reader also stops at its limit.
TEST(Descriptor, WritesAndReadsWholeThroughShortTransfers) {
    const sigpipe_ignored no_signal;
    std::string sent(1 << 20, '\0');
    for (std::size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<char>(i * 7 + i / 4096);
    for (const std::size_t limit :
         {std::size_t(-1), sent.size(), sent.size() - 1, std::size_t(0), std::size_t(1) << 19}) {
        SCOPED_TRACE(limit);
        // Room reserved ahead, as for a file whose size is known, is read
        // into first.
        std::string got = "kept:";
        if (limit == std::size_t(1) << 19) got.reserve(sent.size() + 8);
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        descriptor reading(ends[0]);
        int written = -1;
        std::thread writer([&] {
            written = write_all(ends[1], sent);
            close(ends[1]);
        });
        const int error = read_all(reading.get(), got, limit);
        reading.reset();  // a writer cut short sees a closed pipe, not a hang
        writer.join();
        if (limit >= sent.size()) {
            EXPECT_EQ(error, 0);
            EXPECT_EQ(written, 0);
            EXPECT_TRUE(got == "kept:" + sent) << "the bytes differ";
        } else {
            EXPECT_EQ(error, EFBIG);
            EXPECT_TRUE(got == "kept:" + sent.substr(0, limit)) << got.size();
        }
    }
}

TEST(Descriptor, AWriteThatCannotGoOnSaysWhy) {
    const descriptor full(open("/dev/full", O_WRONLY | O_CLOEXEC));
    ASSERT_GE(full.get(), 0);
    EXPECT_EQ(write_all(full.get(), "bytes"), ENOSPC);

    {
        const sigpipe_ignored no_signal;
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        close(ends[0]);
        EXPECT_EQ(write_all(ends[1], "bytes"), EPIPE);
        close(ends[1]);
    }

    std::string bytes;
    EXPECT_EQ(read_all(-1, bytes), EBADF);
    EXPECT_EQ(write_all(-1, "x"), EBADF);
    EXPECT_EQ(write_all(-1, ""), 0) << "nothing to write is no failure";
}

class OpenRegularFile : public test_support::fresh_directory {};

// Only a regular file, or a link to one, is opened; nothing waits, not even
// a FIFO that nobody writes or reads.
TEST_F(OpenRegularFile, OpensOnlyARegularFileAndNeverWaits) {
    write_file("file", "bytes");
    fs::create_symlink("file", "link");
    fs::create_directory("folder");
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    fs::create_symlink("fifo", "fifo-link");
    fs::create_symlink("/dev/null", "device");
    const struct {
        const char* name;
        int flags;
        int error;  // 0: opened
    } cases[] = {
        {"file", O_RDONLY, 0},        {"link", O_RDONLY, 0},        {"file", O_WRONLY, 0},
        {"file", O_RDWR, 0},          {"folder", O_RDONLY, EINVAL}, {"folder", O_WRONLY, EISDIR},
        {"fifo", O_RDONLY, EINVAL},   {"fifo", O_WRONLY, ENXIO},    {"fifo-link", O_RDONLY, EINVAL},
        {"device", O_RDONLY, EINVAL}, {"device", O_WRONLY, EINVAL}, {"missing", O_RDONLY, ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " flags " + std::to_string(c.flags));
        errno = 0;
        const descriptor file(open_regular_file(AT_FDCWD, c.name, c.flags));
        if (c.error != 0) {
            EXPECT_EQ(file.get(), -1);
            EXPECT_EQ(errno, c.error);
            continue;
        }
        ASSERT_GE(file.get(), 0) << std::strerror(errno);
        const int status = fcntl(file.get(), F_GETFL);
        EXPECT_EQ(status & O_NONBLOCK, 0) << "handed back without blocking";
        EXPECT_EQ(status & O_ACCMODE, c.flags & O_ACCMODE);
        EXPECT_NE(fcntl(file.get(), F_GETFD) & FD_CLOEXEC, 0) << "open across exec";
    }
    EXPECT_EQ(contents("file"), "bytes") << "an open changed the file";

    // Relative to a directory descriptor.
    write_file("folder/inner", "x");
    const descriptor folder(open("folder", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const descriptor inner(open_regular_file(folder.get(), "inner"));
    EXPECT_GE(inner.get(), 0);
}

}  // namespace
}  // namespace mq

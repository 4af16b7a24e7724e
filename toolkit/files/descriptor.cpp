#include "toolkit/descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace mq {

void descriptor::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

int write_all(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        if (written == 0) return EIO;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

int read_all(int fd, std::string& bytes, std::size_t limit) {
    constexpr std::size_t block = 65536;
    std::size_t read_here = 0;
    for (;;) {
        // Each read goes straight into the string: into the room reserved
        // already, or into a block more, and never more than one byte past
        // the limit, which tells a longer file.
        const std::size_t start = bytes.size();
        std::size_t room = bytes.capacity() > start ? bytes.capacity() - start : block;
        const std::size_t left = limit - read_here;
        if (room > left) room = left + 1;
        bytes.resize(start + room);
        const ssize_t got = ::read(fd, bytes.data() + start, room);
        const auto count = got > 0 ? static_cast<std::size_t>(got) : 0;
        bytes.resize(start + count);
        if (got == 0) return 0;
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (count > left) {
            bytes.resize(start + left);
            return EFBIG;
        }
        read_here += count;
    }
}

int open_regular_file(int directory, const char* name, int flags) {
    const int fd = ::openat(directory, name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat status;
    int error = 0;
    if (::fstat(fd, &status) != 0) {
        error = errno;
    } else if (!S_ISREG(status.st_mode)) {
        error = EINVAL;
    } else {
        // The open alone had to be non-blocking; reads and writes of a file
        // that a lock or a slow file system holds up wait as they should.
        const int now = ::fcntl(fd, F_GETFL);
        if (now >= 0 && ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK) == 0) return fd;
        error = errno;
    }
    ::close(fd);
    errno = error;
    return -1;
}

}  // namespace mq

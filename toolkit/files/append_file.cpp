#include "toolkit/append_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace mq {
namespace {

// Writes all of size bytes, going on after a short write or a signal.
bool write_all(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

bool append_whole(const char* path, const char* bytes, std::size_t size) {
    // O_NONBLOCK: a FIFO without a reader fails at once instead of hanging.
    constexpr int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK;
    bool created = true;
    int fd = ::open(path, flags | O_CREAT | O_EXCL, 0666);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = ::open(path, flags);
    }
    if (fd < 0) return false;
    struct stat before {};
    const bool regular = ::fstat(fd, &before) == 0 && S_ISREG(before.st_mode);

    // A device that cannot be synchronised (such as /dev/null) has nothing to wait for.
    const bool stored = write_all(fd, bytes, size) && (::fsync(fd) == 0 || errno == EINVAL);
    if (!stored && regular) {
        while (::ftruncate(fd, before.st_size) != 0 && errno == EINTR) {
        }
    }
    // Once fsync has succeeded the bytes are on the disk, whatever close says.
    ::close(fd);
    if (!stored && created) ::unlink(path);
    return stored;
}

}  // namespace mq

#include "toolkit/append_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "toolkit/descriptor.h"

namespace mq {

bool append_whole(const char* path, const char* bytes, std::size_t size) {
    // O_NONBLOCK: a FIFO without a reader fails at once instead of hanging.
    constexpr int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK;
    bool created = true;
    descriptor file(::open(path, flags | O_CREAT | O_EXCL, 0666));
    if (file.get() < 0 && errno == EEXIST) {
        created = false;
        file.reset(::open(path, flags));
    }
    const int fd = file.get();
    if (fd < 0) return false;
    struct stat before {};
    const bool regular = ::fstat(fd, &before) == 0 && S_ISREG(before.st_mode);

    // A device that cannot be synchronised (such as /dev/null) has nothing to wait for.
    const bool stored = write_all(fd, bytes, size) == 0 && (::fsync(fd) == 0 || errno == EINVAL);
    if (!stored && regular) {
        while (::ftruncate(fd, before.st_size) != 0 && errno == EINTR) {
        }
    }
    // Once fsync has succeeded the bytes are on the disk, whatever close says.
    file.reset();
    if (!stored && created) ::unlink(path);
    return stored;
}

}  // namespace mq

// The setup file: one title line appended per confirmed setup, written so
// that a failure leaves the file exactly as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "creator/creator.h"

namespace mq::creator {
namespace {

// Writes all of bytes, going on after a short write or a signal.
bool write_all(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, bytes, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

// Waits until the data is on the disk. A device that cannot be synchronised
// (such as /dev/null) has nothing to wait for.
bool reach_disk(int fd) {
    return ::fsync(fd) == 0 || errno == EINVAL;
}

void cut_back(int fd, off_t length) {
    while (::ftruncate(fd, length) != 0 && errno == EINTR) {
    }
}

}  // namespace

bool append_setup_line(const char* path, const char* text) {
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

    // The whole line in one buffer, so that it goes out in one write.
    char line[program_title_size + 2];
    const std::size_t length = strnlen(text, program_title_size - 1);
    std::memcpy(line, text, length);
    line[length] = '\r';
    line[length + 1] = '\n';

    const bool stored = write_all(fd, line, length + 2) && reach_disk(fd);
    if (!stored && regular) cut_back(fd, before.st_size);
    // Once fsync has succeeded the line is on the disk, whatever close says.
    ::close(fd);
    if (!stored && created) ::unlink(path);
    return stored;
}

}  // namespace mq::creator

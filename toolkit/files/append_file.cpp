#include "toolkit/append_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "toolkit/descriptor.h"
#include "toolkit/new_file.h"

namespace mq {
namespace {

constexpr char hidden_prefix[] = ".mq-append";

}  // namespace

int create_whole(int directory, const char* name, const char* bytes, std::size_t size) {
    new_file file;
    int error = file.create(directory, hidden_prefix);
    if (error != 0) return error;
    // The mode open(path, O_CREAT, 0666) would have given it.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(file.fd(), 0666 & ~mask) != 0) return errno;
    error = write_all(file.fd(), bytes, size);
    if (error == 0 && ::fsync(file.fd()) != 0) error = errno;
    if (error == 0) error = file.put_in_place_if_free(name);
    if (error != 0) return error;
    // The new name lasts once the folder is on the disk too. A sync needs the
    // folder open for reading: directory may be a path descriptor, and a
    // folder that cannot be listed is not synced.
    const descriptor readable(::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (readable.get() >= 0) ::fsync(readable.get());
    return 0;
}

namespace {

// What the file's last line lacks of its line end, so that appended text
// starts a line of its own instead of joining it: "" after LF or in an empty
// file, "\n" after a lone CR, else CR LF. The file is open for appending
// only: its last byte is read through a descriptor of its own, opened on the
// same file. A file that cannot be read is taken as ending its line.
const char* missing_line_end(int directory, const char* name, const struct stat& file) {
    if (file.st_size == 0) return "";
    const descriptor readable(::openat(directory, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status;
    char last = '\n';
    if (readable.get() < 0 || ::fstat(readable.get(), &status) != 0 ||
        status.st_dev != file.st_dev || status.st_ino != file.st_ino ||
        ::pread(readable.get(), &last, 1, file.st_size - 1) != 1)
        return "";
    return last == '\n' ? "" : last == '\r' ? "\n" : "\r\n";
}

// Writes the line end and then size bytes in one call where it can, so
// that no kill between two writes leaves the line end alone; a short write
// goes on from where it stopped. Returns false when a write fails.
bool write_after(int fd, const char* line_end, const char* bytes, std::size_t size) {
    iovec parts[2] = {{const_cast<char*>(line_end), std::strlen(line_end)},
                      {const_cast<char*>(bytes), size}};
    iovec* next = parts;
    for (;;) {
        while (next != parts + 2 && next->iov_len == 0)
            ++next;
        if (next == parts + 2) return true;
        const ssize_t written = ::writev(fd, next, static_cast<int>(parts + 2 - next));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        for (auto left = static_cast<std::size_t>(written); left > 0; ++next) {
            const std::size_t taken = left < next->iov_len ? left : next->iov_len;
            next->iov_base = static_cast<char*>(next->iov_base) + taken;
            next->iov_len -= taken;
            left -= taken;
            if (next->iov_len != 0) break;
        }
    }
}

}  // namespace

bool append_whole(const char* path, const char* bytes, std::size_t size) {
    const char* slash = std::strrchr(path, '/');
    char folder[PATH_MAX] = ".";
    const char* name = path;
    if (slash != nullptr) {
        const std::size_t length = slash == path ? 1 : static_cast<std::size_t>(slash - path);
        if (length >= sizeof folder) return false;
        std::memcpy(folder, path, length);
        folder[length] = '\0';
        name = slash + 1;
    }
    // O_PATH: a folder the user may write but not list still takes the file.
    const descriptor directory(::open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0) return false;
    // What appends that made a file here left when they were killed.
    new_file::remove_leftovers(directory.get(), hidden_prefix);

    // O_NONBLOCK: a FIFO without a reader fails at once instead of hanging.
    constexpr int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK;
    descriptor file(::openat(directory.get(), name, flags));
    if (file.get() < 0 && errno == ENOENT) {
        const int error = create_whole(directory.get(), name, bytes, size);
        if (error != EEXIST) return error == 0;
        file.reset(
            ::openat(directory.get(), name, flags));  // made meanwhile: appended to after all
    }
    if (file.get() < 0) return false;
    const int fd = file.get();
    struct stat before {};
    const bool regular = ::fstat(fd, &before) == 0 && S_ISREG(before.st_mode);

    // A device that cannot be synchronised (such as /dev/null) has nothing to wait for.
    // Nothing to append adds nothing, not even a line end.
    const char* const line_end =
        regular && size > 0 ? missing_line_end(directory.get(), name, before) : "";
    const bool stored =
        write_after(fd, line_end, bytes, size) && (::fsync(fd) == 0 || errno == EINVAL);
    if (!stored && regular) {
        while (::ftruncate(fd, before.st_size) != 0 && errno == EINTR) {
        }
    }
    // Once fsync has succeeded the bytes are on the disk, whatever close says.
    return stored;
}

}  // namespace mq

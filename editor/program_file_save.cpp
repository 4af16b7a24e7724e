// Writing program files: the whole save is built in one buffer, appended,
// checked and synchronised, and taken back again when any step fails.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "editor/program_file.h"

namespace mq::quil {
namespace {

constexpr int longest_stored_line = line_slot_size - 1;

// The file's text of one save: every line with its CR LF.
char save_text[max_saved_lines * (longest_stored_line + 2)];

// Builds the text of lines 1 to next_line - 1 in save_text; returns its size.
std::size_t build_save_text(const char (*slots)[line_slot_size], std::int32_t next_line) {
    std::size_t size = 0;
    for (std::int32_t line = 1; line < next_line; ++line) {
        const std::size_t length = strnlen(slots[line], longest_stored_line);
        std::memcpy(save_text + size, slots[line], length);
        size += length;
        save_text[size++] = '\r';
        save_text[size++] = '\n';
    }
    return size;
}

// Writes all of size bytes, going on after a short write or a signal.
bool write_whole(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Opens path for appending, creating it when missing; created tells which.
// O_NONBLOCK: a FIFO without a reader fails at once instead of hanging.
int open_for_appending(const char* path, bool& created) {
    constexpr int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK;
    created = true;
    const int fd = ::open(path, flags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
    created = false;
    return ::open(path, flags);
}

}  // namespace

bool append_program(const char* path, const char (*slots)[line_slot_size], std::int32_t next_line) {
    if (next_line - 1 > max_saved_lines) return false;
    const std::size_t size = build_save_text(slots, next_line);

    bool created = false;
    const int fd = open_for_appending(path, created);
    if (fd < 0) return false;
    struct stat before {};
    const bool regular = ::fstat(fd, &before) == 0 && S_ISREG(before.st_mode);

    // A device that cannot be synchronised (such as /dev/null) has nothing to wait for.
    const bool saved = write_whole(fd, save_text, size) && (::fsync(fd) == 0 || errno == EINVAL);
    if (!saved && regular) {
        while (::ftruncate(fd, before.st_size) != 0 && errno == EINTR) {
        }
    }
    // Once fsync has succeeded the lines are on the disk, whatever close says.
    ::close(fd);
    if (!saved && created) ::unlink(path);
    return saved;
}

}  // namespace mq::quil

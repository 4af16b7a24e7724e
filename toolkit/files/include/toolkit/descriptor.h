// File descriptors the way every program here uses them: one that closes
// itself, whole writes and whole reads that go on after a signal or a short
// transfer, and the one open of a file the user named, which never waits.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mq {

// A file descriptor closed when it goes out of scope.
class descriptor {
  public:
    descriptor() = default;
    explicit descriptor(int fd) : fd_(fd) {}
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;
    ~descriptor() { reset(); }

    // Closes the descriptor held, if any, and holds fd instead.
    void reset(int fd = -1);
    // Hands the descriptor over to the caller, who closes it.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    int get() const { return fd_; }

  private:
    int fd_ = -1;
};

// Writes all of size bytes to fd. Returns 0 or an errno (EIO when the
// file takes no more bytes without saying why).
int write_all(int fd, const char* bytes, std::size_t size);
inline int write_all(int fd, std::string_view text) {
    return write_all(fd, text.data(), text.size());
}

// Reads fd from where it stands to its end, appending to bytes. Returns 0
// or an errno; EFBIG, with the bytes read so far, when there are more than
// limit of them. A failure keeps what was read before it.
int read_all(int fd, std::string& bytes, std::size_t limit = static_cast<std::size_t>(-1));

// Opens name, relative to the directory descriptor (AT_FDCWD for the
// current directory), with flags (O_RDONLY, O_WRONLY or O_RDWR, with
// O_APPEND say), without ever waiting: a FIFO or a device is opened without
// blocking and refused, and no open makes a terminal the process's own. A
// regular file is then handed back in blocking mode, closed on exec.
// Returns the descriptor, or -1 with errno set; EINVAL when name is no
// regular file. Every open of a file the user named goes through here.
int open_regular_file(int directory, const char* name, int flags = 0);

}  // namespace mq

#include "toolkit/new_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "toolkit/file_rules.h"

namespace mq {
namespace {

// Whether a file without a name can be given one: through its entry in
// /proc/self/fd, which needs /proc.
bool can_link_anonymous() {
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

// Reads the decimal number at text, without a leading zero and at most
// max; moves text past it. Returns false when there is none.
bool read_number(const char*& text, unsigned long max, unsigned long& number) {
    if (*text < '1' || *text > '9') return false;
    number = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        number = number * 10 + static_cast<unsigned long>(*text - '0');
        if (number > max) return false;
    }
    return true;
}

// The extended attribute that marks work in progress, holding its name.
constexpr char work_mark[] = "user.mq.work";

// Marks the file or folder open on fd as work named name. A file system
// that keeps no such marks leaves it unmarked, never to be taken for
// abandoned work.
void mark_as_work(int fd, const char* name) {
    (void)::fsetxattr(fd, work_mark, name, std::strlen(name), 0);
}

// Whether fd is marked as work of exactly this name.
bool marked_as_work(int fd, const char* name) {
    char value[NAME_MAX + 1];
    const ssize_t length = ::fgetxattr(fd, work_mark, value, sizeof value);
    return length >= 0 && static_cast<std::size_t>(length) == std::strlen(name) &&
           std::memcmp(value, name, static_cast<std::size_t>(length)) == 0;
}

// Removes name from directory when it is a hidden name this class gave
// under prefix ("PREFIX-PID-COUNT") to a file whose maker is provably gone.
void remove_if_left(int directory, const char* name, const char* prefix) {
    if (leftover_process(name, prefix) == 0) return;
    const char* rest = std::strchr(name + std::strlen(prefix) + 1, '-') + 1;
    unsigned long count = 0;
    if (!read_number(rest, UINT_MAX, count) || *rest != '\0') return;
    const int left = open_abandoned(directory, name, S_IFREG);
    if (left < 0) return;
    // Only while the name still leads to the file that was checked.
    struct stat checked;
    struct stat named;
    if (::fstat(left, &checked) == 0 &&
        ::fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == checked.st_dev && named.st_ino == checked.st_ino &&
        ::unlinkat(directory, name, 0) == 0 && checked.st_nlink > 1)
        drop_work_mark(left);  // the file also has the name it was made for
    ::close(left);
}

}  // namespace

int hold_as_work(int fd, const char* name) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) return errno;
    }
    mark_as_work(fd, name);
    return 0;
}

void drop_work_mark(int fd) {
    (void)::fremovexattr(fd, work_mark);
}

int open_abandoned(int directory, const char* name, mode_t type) {
    struct stat entry;
    if (::fstatat(directory, name, &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
        (entry.st_mode & S_IFMT) != type || entry.st_uid != ::geteuid())
        return -1;
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                      (type == S_IFDIR ? O_DIRECTORY : 0);
    const int fd = ::openat(directory, name, flags);
    if (fd < 0) return -1;
    struct stat opened;
    if (::fstat(fd, &opened) == 0 && opened.st_dev == entry.st_dev &&
        opened.st_ino == entry.st_ino && marked_as_work(fd, name) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return fd;
    ::close(fd);
    return -1;
}

// The listing reads the folder in blocks into fixed memory, from a
// descriptor of its own, so that it allocates nothing.
void new_file::remove_leftovers(int directory, const char* prefix) {
    const int listed = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return;
    alignas(dirent64) char block[8192];
    for (;;) {
        const ssize_t got = ::getdents64(listed, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (ssize_t offset = 0; offset < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(block + offset);
            offset += entry->d_reclen;
            remove_if_left(directory, entry->d_name, prefix);
        }
    }
    ::close(listed);
}

// The next hidden name of this process beside the target: prefix, the
// process and a count.
bool new_file::next_hidden_name() {
    static unsigned counter = 0;
    const int length = std::snprintf(name_, sizeof name_, "%s-%d-%u", prefix_,
                                     static_cast<int>(::getpid()), ++counter);
    return length > 0 && static_cast<std::size_t>(length) < sizeof name_;
}

int new_file::create(int directory, const char* prefix) {
    discard();
    directory_ = directory;
    prefix_ = prefix;
    if (can_link_anonymous()) {
        fd_ = ::openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            // Locked already, for the hidden name it may take to replace a file.
            held_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
            anonymous_ = true;
            return 0;
        }
        // These say the file system (or the kernel) makes no files without a name.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    }
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (!next_hidden_name()) return ENAMETOOLONG;
        fd_ = ::openat(directory, name_, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            // Unheld (no lock to be had here), it is left unmarked: never
            // taken for abandoned while it is in use.
            (void)hold_as_work(fd_, name_);
            return 0;
        }
        if (errno != EEXIST) break;
    }
    const int error = errno;
    name_[0] = '\0';
    return error;
}

// A file without a name is linked in directly when the name is free; a name
// in use is replaced by linking the file under a hidden name, then renaming.
int new_file::put_in_place(const char* name, bool replace) {
    if (anonymous_) {
        char self[32];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
        if (!replace) {
            if (::linkat(AT_FDCWD, self, directory_, name, AT_SYMLINK_FOLLOW) == 0) {
                anonymous_ = false;
                return 0;
            }
            if (errno != EEXIST) return errno;
        }
        for (;;) {
            if (!next_hidden_name()) {
                name_[0] = '\0';
                return ENAMETOOLONG;
            }
            if (held_) mark_as_work(fd_, name_);
            if (::linkat(AT_FDCWD, self, directory_, name_, AT_SYMLINK_FOLLOW) == 0) break;
            if (errno != EEXIST) {
                name_[0] = '\0';
                return errno;
            }
        }
        anonymous_ = false;
    }
    if (::renameat(directory_, name_, directory_, name) != 0) return errno;
    name_[0] = '\0';
    drop_work_mark(fd_);
    return 0;
}

int new_file::put_in_place_if_free(const char* name) {
    if (anonymous_) {
        char self[32];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
        if (::linkat(AT_FDCWD, self, directory_, name, AT_SYMLINK_FOLLOW) != 0) return errno;
        anonymous_ = false;
        return 0;
    }
    // A second name, then the hidden one removed: a link never replaces.
    // A file system without links may still rename without replacing.
    // A hidden name that cannot be removed keeps its mark, to be removed
    // by a later sweep.
    if (::linkat(directory_, name_, directory_, name, 0) == 0) {
        if (::unlinkat(directory_, name_, 0) == 0) drop_work_mark(fd_);
    } else if (errno == EEXIST ||
               ::renameat2(directory_, name_, directory_, name, RENAME_NOREPLACE) != 0) {
        return errno;
    } else {
        drop_work_mark(fd_);
    }
    name_[0] = '\0';
    return 0;
}

void new_file::discard() {
    if (name_[0] != '\0') ::unlinkat(directory_, name_, 0);
    name_[0] = '\0';
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    anonymous_ = false;
    held_ = false;
}

}  // namespace mq

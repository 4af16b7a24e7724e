#include "toolkit/new_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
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

// Removes name from directory when it is a hidden name this class gave
// under prefix to a process that is gone. Only a plain file of exactly that
// name goes ("PREFIX-PID-COUNT"), and only when no process of that id is there.
void remove_if_left(int directory, const char* name, const char* prefix) {
    const pid_t pid = leftover_process(name, prefix);
    if (pid == 0) return;
    const char* rest = std::strchr(name + std::strlen(prefix) + 1, '-') + 1;
    unsigned long count = 0;
    if (!read_number(rest, UINT_MAX, count) || *rest != '\0') return;
    if (!process_gone(pid)) return;
    struct stat status;
    if (::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
        return;
    (void)::unlinkat(directory, name, 0);
}

}  // namespace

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
            anonymous_ = true;
            return 0;
        }
        // These say the file system (or the kernel) makes no files without a name.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    }
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (!next_hidden_name()) return ENAMETOOLONG;
        fd_ = ::openat(directory, name_, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd_ >= 0) return 0;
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
    if (::linkat(directory_, name_, directory_, name, 0) == 0) {
        ::unlinkat(directory_, name_, 0);
    } else if (errno == EEXIST ||
               ::renameat2(directory_, name_, directory_, name, RENAME_NOREPLACE) != 0) {
        return errno;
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
}

}  // namespace mq

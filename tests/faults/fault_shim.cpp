// A library preloaded into a program under test (LD_PRELOAD) that counts the
// calls which change files and makes one of them fail. It is set by the
// environment:
//   MQ_FAULT_PID     the process it acts in; in any other (a shell or an
//                    editor the program starts) it passes every call through
//   MQ_FAULT_CALL    the kind of call to fail: open, write, fsync,
//                    fallocate, ftruncate, rename, link or unlink
//   MQ_FAULT_AT      which call of that kind fails, counted from 1
//   MQ_FAULT_ERROR   the errno it fails with; 0 kills the process instead
//                    (SIGKILL, before the call is made), and -N sends it
//                    signal N there, which its handler may catch (the
//                    library then stands aside, so that the handler's own
//                    calls go through)
//   MQ_FAULT_REPORT  a file that gets, when the process ends, one line
//                    "KIND COUNT" for each kind, then "injected N"
//   MQ_FAULT_NAMED   when set, a file without a name (O_TMPFILE) cannot be
//                    made, as on a file system that has none: every new
//                    file then takes a hidden name first
// Only calls that change files are counted: opens for writing, writes to
// regular files, syncs of files and folders, and every rename, link and
// unlink. Writes to the standard streams, terminals, pipes and devices pass
// uncounted.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum kind { k_open, k_write, k_fsync, k_fallocate, k_ftruncate, k_rename, k_link, k_unlink, kinds };
const char* const kind_names[kinds] = {"open",      "write",  "fsync", "fallocate",
                                       "ftruncate", "rename", "link",  "unlink"};

bool active = false;
int fault_kind = -1;
long fault_at = 0;
int fault_error = 0;
long counts[kinds] = {};
long injected = 0;
bool named_only = false;
char report_path[4096] = "";

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

__attribute__((constructor)) void start() {
    const char* pid = std::getenv("MQ_FAULT_PID");
    active = pid != nullptr && std::atol(pid) == static_cast<long>(getpid());
    if (!active) return;
    if (const char* call = std::getenv("MQ_FAULT_CALL")) {
        for (int k = 0; k < kinds; ++k) {
            if (std::strcmp(call, kind_names[k]) == 0) fault_kind = k;
        }
    }
    if (const char* at = std::getenv("MQ_FAULT_AT")) fault_at = std::atol(at);
    named_only = std::getenv("MQ_FAULT_NAMED") != nullptr;
    if (const char* error = std::getenv("MQ_FAULT_ERROR")) fault_error = std::atoi(error);
    if (const char* report = std::getenv("MQ_FAULT_REPORT"))
        std::snprintf(report_path, sizeof report_path, "%s", report);
}

__attribute__((destructor)) void finish() {
    if (!active || report_path[0] == '\0') return;
    using open_fn = int (*)(const char*, int, ...);
    using write_fn = ssize_t (*)(int, const void*, size_t);
    const int fd =
        real<open_fn>("open")(report_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return;
    char text[512];
    int length = 0;
    for (int k = 0; k < kinds; ++k)
        length += std::snprintf(text + length, sizeof text - static_cast<size_t>(length),
                                "%s %ld\n", kind_names[k], counts[k]);
    length += std::snprintf(text + length, sizeof text - static_cast<size_t>(length),
                            "injected %ld\n", injected);
    [[maybe_unused]] const ssize_t written =
        real<write_fn>("write")(fd, text, static_cast<size_t>(length));
    close(fd);
}

// Counts a call of kind k; true when it is the one to fail (errno is set),
// and the process is killed here when that is the fault.
bool fails(int k) {
    if (!active) return false;
    ++counts[k];
    if (k != fault_kind || counts[k] != fault_at) return false;
    ++injected;
    if (fault_error == 0) raise(SIGKILL);
    if (fault_error < 0) {
        active = false;
        raise(-fault_error);
        return false;
    }
    errno = fault_error;
    return true;
}

// An open the file system refuses here, before it is counted.
bool refused(int flags) {
    if (!active || !named_only || (flags & O_TMPFILE) != O_TMPFILE) return false;
    errno = EOPNOTSUPP;
    return true;
}

bool opens_for_writing(int flags) {
    return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0 ||
           (flags & O_TMPFILE) == O_TMPFILE;
}

// A regular file or a folder: what a write or sync changes on the disk.
// The standard streams are the program's output, not the files it changes.
bool on_disk(int fd) {
    struct stat status;
    return fd > STDERR_FILENO && fstat(fd, &status) == 0 &&
           (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode));
}

mode_t mode_argument(int flags, va_list arguments) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE
               ? static_cast<mode_t>(va_arg(arguments, int))
               : 0;
}

}  // namespace

extern "C" {

#define MQ_OPEN(name)                                                                 \
    int name(const char* path, int flags, ...) {                                      \
        va_list arguments;                                                            \
        va_start(arguments, flags);                                                   \
        const mode_t mode = mode_argument(flags, arguments);                          \
        va_end(arguments);                                                            \
        if (refused(flags) || (opens_for_writing(flags) && fails(k_open))) return -1; \
        return real<int (*)(const char*, int, ...)>(#name)(path, flags, mode);        \
    }
#define MQ_OPENAT(name)                                                                        \
    int name(int directory, const char* path, int flags, ...) {                                \
        va_list arguments;                                                                     \
        va_start(arguments, flags);                                                            \
        const mode_t mode = mode_argument(flags, arguments);                                   \
        va_end(arguments);                                                                     \
        if (refused(flags) || (opens_for_writing(flags) && fails(k_open))) return -1;          \
        return real<int (*)(int, const char*, int, ...)>(#name)(directory, path, flags, mode); \
    }
MQ_OPEN(open)
MQ_OPEN(open64)
MQ_OPENAT(openat)
MQ_OPENAT(openat64)

int creat(const char* path, mode_t mode) {
    if (fails(k_open)) return -1;
    return real<int (*)(const char*, mode_t)>("creat")(path, mode);
}

ssize_t write(int fd, const void* bytes, size_t size) {
    if (active && on_disk(fd) && fails(k_write)) return -1;
    return real<ssize_t (*)(int, const void*, size_t)>("write")(fd, bytes, size);
}

ssize_t writev(int fd, const struct iovec* parts, int count) {
    if (active && on_disk(fd) && fails(k_write)) return -1;
    return real<ssize_t (*)(int, const struct iovec*, int)>("writev")(fd, parts, count);
}

ssize_t pwrite(int fd, const void* bytes, size_t size, off_t at) {
    if (active && on_disk(fd) && fails(k_write)) return -1;
    return real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(fd, bytes, size, at);
}

ssize_t copy_file_range(int from, off_t* from_at, int to, off_t* to_at, size_t size,
                        unsigned flags) {
    if (active && on_disk(to) && fails(k_write)) return -1;
    return real<ssize_t (*)(int, off_t*, int, off_t*, size_t, unsigned)>("copy_file_range")(
        from, from_at, to, to_at, size, flags);
}

int fsync(int fd) {
    if (active && on_disk(fd) && fails(k_fsync)) return -1;
    return real<int (*)(int)>("fsync")(fd);
}

int fdatasync(int fd) {
    if (active && on_disk(fd) && fails(k_fsync)) return -1;
    return real<int (*)(int)>("fdatasync")(fd);
}

int fallocate(int fd, int mode, off_t at, off_t length) {
    if (fails(k_fallocate)) return -1;
    return real<int (*)(int, int, off_t, off_t)>("fallocate")(fd, mode, at, length);
}

int fallocate64(int fd, int mode, off_t at, off_t length) {
    if (fails(k_fallocate)) return -1;
    return real<int (*)(int, int, off_t, off_t)>("fallocate64")(fd, mode, at, length);
}

// posix_fallocate reports its error as its value, not in errno.
int posix_fallocate(int fd, off_t at, off_t length) {
    if (fails(k_fallocate)) return errno;
    return real<int (*)(int, off_t, off_t)>("posix_fallocate")(fd, at, length);
}

int ftruncate(int fd, off_t length) {
    if (fails(k_ftruncate)) return -1;
    return real<int (*)(int, off_t)>("ftruncate")(fd, length);
}

int rename(const char* from, const char* to) {
    if (fails(k_rename)) return -1;
    return real<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat(int from_directory, const char* from, int to_directory, const char* to) {
    if (fails(k_rename)) return -1;
    return real<int (*)(int, const char*, int, const char*)>("renameat")(from_directory, from,
                                                                         to_directory, to);
}

int renameat2(int from_directory, const char* from, int to_directory, const char* to,
              unsigned flags) {
    if (fails(k_rename)) return -1;
    return real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(
        from_directory, from, to_directory, to, flags);
}

int link(const char* from, const char* to) {
    if (fails(k_link)) return -1;
    return real<int (*)(const char*, const char*)>("link")(from, to);
}

int linkat(int from_directory, const char* from, int to_directory, const char* to, int flags) {
    if (fails(k_link)) return -1;
    return real<int (*)(int, const char*, int, const char*, int)>("linkat")(
        from_directory, from, to_directory, to, flags);
}

int unlink(const char* path) {
    if (fails(k_unlink)) return -1;
    return real<int (*)(const char*)>("unlink")(path);
}

int unlinkat(int directory, const char* path, int flags) {
    if (fails(k_unlink)) return -1;
    return real<int (*)(int, const char*, int)>("unlinkat")(directory, path, flags);
}

}  // extern "C"

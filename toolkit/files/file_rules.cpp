#include "toolkit/file_rules.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace mq {

int may_write(int directory, const char* name, const struct stat& status) {
    if (read_only(status)) return EACCES;
    return ::faccessat(directory, name, W_OK, 0) == 0 ? 0 : errno;
}

bool kept_for_its_owner(int directory, const struct stat& file) {
    const uid_t user = ::geteuid();
    if (user == 0 || file.st_uid == user) return false;
    struct stat folder;
    return ::fstat(directory, &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 &&
           folder.st_uid != user;
}

namespace {

// Gives back blocks taken beyond the end of file, leaving its bytes and
// its times as they were in status.
void give_back_room(int fd, const struct stat& status) {
    if (::ftruncate(fd, status.st_size) != 0) return;
    const timespec times[2] = {status.st_atim, status.st_mtim};
    (void)::futimens(fd, times);
}

}  // namespace

int reserve_space(int fd, off_t size) {
    struct stat status;
    if (::fstat(fd, &status) != 0) return errno;
    if (size <= 0) return 0;
    int result;
    while ((result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size)) != 0 && errno == EINTR) {
    }
    if (result == 0) return 0;
    const int error = errno;
    if (error != EOPNOTSUPP && error != ENOSYS) {
        // What was taken before the disk filled up goes back.
        give_back_room(fd, status);
        return error;
    }
    struct statvfs disk;
    if (::fstatvfs(fd, &disk) != 0) return errno;
    // Root may use the blocks the file system keeps back for it.
    const unsigned long long free_blocks = ::geteuid() == 0 ? disk.f_bfree : disk.f_bavail;
    const unsigned long long room = free_blocks * disk.f_frsize;
    // The blocks the file holds now are reused by the rewrite.
    const unsigned long long held = static_cast<unsigned long long>(status.st_blocks) * 512;
    const auto wanted = static_cast<unsigned long long>(size);
    return wanted > held && wanted - held > room ? ENOSPC : 0;
}

pid_t leftover_process(const char* name, const char* prefix) {
    const std::size_t length = std::strlen(prefix);
    if (std::strncmp(name, prefix, length) != 0 || name[length] != '-') return 0;
    long long pid = 0;
    const char* at = name + length + 1;
    const char* digits = at;
    if (*at == '0') return 0;  // a process id is written without a leading zero
    for (; *at >= '0' && *at <= '9'; ++at) {
        pid = pid * 10 + (*at - '0');
        if (pid > 0x7fffffff) return 0;
    }
    if (at == digits || *at != '-' || at[1] == '\0') return 0;
    return static_cast<pid_t>(pid);
}

bool process_gone(pid_t pid) {
    return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace mq

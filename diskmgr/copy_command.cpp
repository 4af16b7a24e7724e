// COPY: copies the files a name stands for to a file, into a directory, or
// to the names a target pattern builds, asking before a file is replaced.
// A copy is whole or not there: its bytes go to a new file beside the
// target, which reaches the disk before it takes the target's name. Only
// where the directory takes no new file, or lets the target be written but
// not replaced, is a writable target rewritten where it stands, as cp does.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "commands.h"
#include "diskmgr/naming.h"
#include "output.h"
#include "scan.h"
#include "toolkit/file_rules.h"
#include "toolkit/new_file.h"
#include "toolkit/text_input.h"

namespace mq::diskmgr {

namespace {

// The start of the hidden names a copy's new file may take beside its
// target before it is renamed: new_file adds "-", the process id, "-" and
// a count.
constexpr char hidden_prefix[] = ".mq-copy";

char copy_buffer[65536];
char full_path[PATH_MAX];

void report_copied(int count) {
    char line[48];
    std::snprintf(line, sizeof line, "%9d file(s) copied", count);
    out_line(line);
}

// Where one copy's bytes go.
struct destination {
    descriptor own_directory;  // opened when a link leads elsewhere
    int directory;
    char name[name_size];
    bool named;            // something has the name, so the user is asked first
    bool direct;           // a device: written into as it is, there is nothing to replace
    bool exists;           // a file is there, to be replaced
    struct stat existing;  // that file's status
};

// Decides where a copy to name in directory goes. A link to a file leads to
// that file, so that the link stays a link; a device is written into;
// anything else but a plain file cannot be a target, and neither can a
// read-only file or one the user may not write. Returns 0 or an errno.
int find_destination(int directory, const char* directory_path, const char* name,
                     destination& target) {
    target.directory = directory;
    target.named = false;
    target.direct = false;
    target.exists = false;
    // Longer than a directory entry, the name could not be opened either.
    if (std::strlen(name) >= sizeof target.name) return ENAMETOOLONG;
    std::strcpy(target.name, name);
    struct stat status;
    if (::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    target.named = true;
    const bool link = S_ISLNK(status.st_mode);
    // A link that leads nowhere is replaced like a missing file.
    if (link && ::fstatat(directory, name, &status, 0) != 0) return 0;
    if (S_ISCHR(status.st_mode) || S_ISREG(status.st_mode)) {
        // A file the user may not write is kept as cp would keep it, even
        // where the directory would let it be replaced.
        if (may_write(directory, name, status) != 0) return EACCES;
    } else {
        return EACCES;
    }
    if (S_ISCHR(status.st_mode)) {
        target.direct = true;
        return 0;
    }
    target.exists = true;
    target.existing = status;
    if (!link) return 0;
    char joined[PATH_MAX + name_size];
    join_path(directory_path, name, joined, sizeof joined);
    if (::realpath(joined, full_path) == nullptr) return errno;
    char linked_directory[PATH_MAX];
    char linked_name[PATH_MAX];
    split_path(full_path, linked_directory, linked_name);
    if (std::strlen(linked_name) >= sizeof target.name) return ENAMETOOLONG;
    std::strcpy(target.name, linked_name);
    target.own_directory.reset(::open(linked_directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (target.own_directory.get() < 0) return errno;
    target.directory = target.own_directory.get();
    return 0;
}

// Errors of copy_file_range that say only that it cannot be used here.
bool range_unsupported(int error) {
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// Copies what is left of from into to. The kernel copies first, which lets
// a file system that can clone the file do so; where it cannot, and for a
// file that says it is empty (as many in /proc do), the bytes are read and
// written here.
int copy_bytes(int from, int to) {
    bool copied = false;
    for (;;) {
        const ssize_t done = ::copy_file_range(from, nullptr, to, nullptr, std::size_t{1} << 30, 0);
        if (done > 0) {
            copied = true;
            continue;
        }
        if (done == 0 && copied) return 0;
        if (done < 0 && errno == EINTR) continue;
        if (done < 0 && !range_unsupported(errno)) return errno;
        break;
    }
    for (;;) {
        const ssize_t got = ::read(from, copy_buffer, sizeof copy_buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) return 0;
        if (const int error = write_all(to, copy_buffer, static_cast<std::size_t>(got)); error != 0)
            return error;
    }
}

// The new file's permissions, owner and times: a replaced file keeps its
// permissions and owner, a new one gets the source's permissions as any new
// file would; both keep the source's times. A file system that refuses them
// still has the bytes.
void set_attributes(int fd, const struct stat& source, const destination& target) {
    if (target.exists) {
        if (::fchown(fd, target.existing.st_uid, target.existing.st_gid) != 0) {
            // Only a privileged copy can give the file away; the bytes stand.
        }
        (void)::fchmod(fd, target.existing.st_mode & 0777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        (void)::fchmod(fd, source.st_mode & 0777 & ~mask);
    }
    const timespec times[2] = {source.st_atim, source.st_mtim};
    (void)::futimens(fd, times);
}

// Opens the target itself for writing when it is still a file of type
// (S_IFREG or S_IFCHR). Only the open does not wait, so that whatever took
// the name meanwhile cannot hold it up; the writes then wait for a device
// that is slow to take them. Returns 0 or an errno.
int open_for_writing(const destination& target, mode_t type, descriptor& file) {
    file.reset(
        ::openat(target.directory, target.name, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) return errno;
    struct stat now;
    if (::fstat(file.get(), &now) != 0) return errno;
    if ((now.st_mode & S_IFMT) != type) return EACCES;
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
    return 0;
}

// Where the directory takes no new file but the target itself may be
// written, its bytes are replaced where they are, as cp does. The room for
// the new bytes is made sure of first; they are then written over the old
// ones from the start, and the file is cut to their length at the end.
int copy_in_place(int source, const struct stat& status, const destination& target) {
    descriptor file;
    if (const int error = open_for_writing(target, S_IFREG, file); error != 0) return error;
    if (const int error = reserve_space(file.get(), status.st_size); error != 0) return error;
    int error = copy_bytes(source, file.get());
    if (error == 0) {
        const off_t length = ::lseek(file.get(), 0, SEEK_CUR);
        if (length < 0 || ::ftruncate(file.get(), length) != 0) error = errno;
    }
    if (error == 0 && ::fsync(file.get()) != 0) error = errno;
    const timespec times[2] = {status.st_atim, status.st_mtim};
    (void)::futimens(file.get(), times);
    return error;
}

// Copies one file. Returns 0 or an errno.
int copy_file(int source_directory, const char* source_name, destination& target) {
    descriptor source(open_regular_file(source_directory, source_name));
    if (source.get() < 0) return errno == EINVAL ? EACCES : errno;
    struct stat status;
    if (::fstat(source.get(), &status) != 0) return errno;
    // The source is read once from start to end: the kernel may read ahead.
    (void)::posix_fadvise(source.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    if (target.direct) {
        descriptor device;
        if (const int error = open_for_writing(target, S_IFCHR, device); error != 0) return error;
        return copy_bytes(source.get(), device.get());
    }
    // A directory that keeps each user's files (the sticky bit) takes a new
    // file but lets nobody else's file be replaced: a writable target there
    // is rewritten where it stands, as cp does.
    if (target.exists && kept_for_its_owner(target.directory, target.existing))
        return copy_in_place(source.get(), status, target);
    new_file copy;
    int error = copy.create(target.directory, hidden_prefix);
    if (error == EACCES && target.exists) return copy_in_place(source.get(), status, target);
    if (error != 0) return error;
    error = copy_bytes(source.get(), copy.fd());
    if (error == 0 && ::fsync(copy.fd()) != 0) error = errno;
    if (error == 0) set_attributes(copy.fd(), status, target);
    int placing = 0;  // what giving the file its name met
    if (error == 0) error = placing = copy.put_in_place(target.name, target.exists);
    // Once fsync has succeeded the bytes are on the disk, whatever close
    // says; a file that did not take the name gives its blocks back.
    copy.discard();
    // A target that could not be replaced all the same (root without the
    // privilege, as in some containers) is rewritten where it stands.
    if (placing == EPERM && target.exists && ::lseek(source.get(), 0, SEEK_SET) == 0)
        return copy_in_place(source.get(), status, target);
    if (error != 0) return error;
    ::fsync(target.directory);
    return 0;
}

bool same_file(int directory_a, const char* a, int directory_b, const char* b) {
    struct stat x;
    struct stat y;
    return ::fstatat(directory_a, a, &x, 0) == 0 && ::fstatat(directory_b, b, &y, 0) == 0 &&
           x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// Opens the directory a copy goes to; target.pattern is the name in it, ""
// when each copy keeps its source's name.
int open_target(const char* path, file_set& target) {
    struct stat status;
    if (::stat(path, &status) == 0 && S_ISDIR(status.st_mode)) {
        std::strcpy(target.directory_path, path);
        target.pattern[0] = '\0';
    } else {
        split_path(path, target.directory_path, target.pattern);
    }
    target.directory.reset(::open(target.directory_path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return target.directory.get() < 0 ? errno : 0;
}

}  // namespace

bool copy_files(const disk_command& command) {
    if (*command.first_name == '\0') {
        say("Required parameter missing");
        return false;
    }
    char source_path[PATH_MAX];
    char target_path[PATH_MAX];

    // The source first: the target is not touched before its files are known.
    file_set source;
    int error = typed_path(command.first_name, source_path);
    if (error == 0) error = open_file_set(source_path, true, true, source);
    if (error == 0) error = collect_matches(source, entry_kind::regular_file);
    if (error != 0 || match_count() == 0) {
        say_named("File not found - ", command.first_name);
        report_copied(0);
        return false;
    }

    file_set target;
    error = typed_path(command.second_name, target_path);
    if (error == 0) error = open_target(target_path, target);
    if (error != 0) {
        say(error_message(error));
        report_copied(0);
        return false;
    }

    // What copies into this folder left behind when they were killed.
    new_file::remove_leftovers(target.directory.get(), hidden_prefix);

    int copied = 0;
    bool overwrite_all = false;
    bool succeeded = true;
    for (std::size_t i = 0; i < match_count(); ++i) {
        const char* source_name = match_name(i);
        char built[name_size];
        const char* target_name = target.pattern;
        if (target.pattern[0] == '\0') {
            target_name = source_name;
        } else if (has_wildcards(target.pattern)) {
            if (!build_target_name(target.pattern, source_name, built, name_size)) {
                say("Invalid parameter");
                succeeded = false;
                break;
            }
            target_name = built;
        }
        if (same_file(source.directory.get(), source_name, target.directory.get(), target_name)) {
            say("File cannot be copied onto itself");
            succeeded = false;
            break;
        }
        destination where;
        error = find_destination(target.directory.get(), target.directory_path, target_name, where);
        if (error == 0 && !overwrite_all && where.named) {
            char shown[PATH_MAX + name_size];
            join_path(target.directory_path, target_name, shown, sizeof shown);
            const char reply = ask_letter("Overwrite ", shown, " (Yes/No/All)? ", "yna");
            if (reply == 0) {
                succeeded = false;
                break;
            }
            if (reply == 'n') continue;
            overwrite_all = reply == 'a';
        }
        if (error == 0) error = copy_file(source.directory.get(), source_name, where);
        if (error != 0) {
            say(error_message(error));
            succeeded = false;
            break;
        }
        ++copied;
    }
    report_copied(copied);
    return succeeded;
}

}  // namespace mq::diskmgr

// Confinement for tests that delete, rename, copy or replace files: the
// process moves into a mount namespace of its own where every file system
// is read-only and /tmp is a fresh, empty tmpfs that vanishes with the
// namespace. A command that names the wrong path then meets "Read-only file
// system" instead of the machine's files; the tests' scratch folders, all
// under /tmp, and the folders named writable are the only places anything
// can be written.
//
// As root the namespace is made directly; any other user gets a user
// namespace of its own first, where it keeps its own user and group ids (a
// child of a confined process makes its namespace in that one). The process
// must not have started a thread yet.
//
// Two ways to use it: confine_process shuts in a whole test program once
// (fresh_directory.h does so for every fixture built on it), and
// confined_child.h runs one step of a test in a child shut in to the
// folders it names.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace mq::test_support {

namespace confinement_detail {

// Why the process could not be confined; errno 0 adds no system reason.
inline std::string failed(const std::string& what) {
    const std::string reason = errno == 0 ? "" : std::string(": ") + strerror(errno);
    return "cannot confine the test: " + what + reason;
}

inline bool write_text(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written;
}

// A mount point as /proc/self/mountinfo spells it, with its octal escapes
// (\040 for a space) turned back into bytes.
inline std::string unescaped(const std::string& field) {
    std::string path;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' &&
            field[i + 1] <= '3') {
            path += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                      (field[i + 3] - '0'));
            i += 3;
        } else {
            path += field[i];
        }
    }
    return path;
}

// Every mount point of this namespace, in the order they were mounted.
inline std::vector<std::string> mount_points() {
    std::vector<std::string> points;
    FILE* table = std::fopen("/proc/self/mountinfo", "re");
    if (table == nullptr) return points;
    char line[4096];
    while (std::fgets(line, sizeof line, table) != nullptr) {
        // id, parent id, device, root, then the mount point.
        char point[4096];
        if (std::sscanf(line, "%*s %*s %*s %*s %4095s", point) == 1)
            points.push_back(unescaped(point));
    }
    std::fclose(table);
    return points;
}

// The flags a bind remount must repeat: inside a user namespace the kernel
// refuses to clear any of them.
inline unsigned long kept_flags(const struct statvfs& status) {
    unsigned long flags = 0;
    if (status.f_flag & ST_NOSUID) flags |= MS_NOSUID;
    if (status.f_flag & ST_NODEV) flags |= MS_NODEV;
    if (status.f_flag & ST_NOEXEC) flags |= MS_NOEXEC;
    if (status.f_flag & ST_NOATIME) flags |= MS_NOATIME;
    if (status.f_flag & ST_NODIRATIME) flags |= MS_NODIRATIME;
    if (status.f_flag & ST_RELATIME) flags |= MS_RELATIME;
    return flags;
}

// Makes directory, a folder that is read-only now, writable again as a
// mount of its own.
inline std::string make_writable(const std::string& directory) {
    if (mount(directory.c_str(), directory.c_str(), "none", MS_BIND, nullptr) != 0)
        return failed("binding " + directory);
    struct statvfs status;
    if (statvfs(directory.c_str(), &status) != 0) return failed(directory);
    const unsigned long flags = MS_REMOUNT | MS_BIND | kept_flags(status);
    if (mount("none", directory.c_str(), "none", flags, nullptr) != 0)
        return failed("making " + directory + " writable");
    return "";
}

// The folder right under /tmp that holds path, or "" when path is not
// under /tmp.
inline std::string folder_under_tmp(const std::string& path) {
    if (path.rfind("/tmp/", 0) != 0) return "";
    const std::size_t end = path.find('/', 5);
    return path.substr(0, end == std::string::npos ? path.size() : end);
}

// The folders right under /tmp that must stay in sight once a fresh /tmp
// hides the old one: those that hold the working directory, this program,
// the source and build trees, and the folders that stay writable. A tree
// checked out or built under /tmp then still runs its tests.
inline std::vector<std::string> kept_tmp_folders(const std::vector<std::string>& writable) {
    std::vector<std::string> paths = writable;
    if (char* here = getcwd(nullptr, 0); here != nullptr) {
        paths.push_back(here);
        free(here);
    }
    paths.push_back("/proc/self/exe");
#ifdef MQ_TEST_SOURCE_DIR
    paths.push_back(MQ_TEST_SOURCE_DIR);
#endif
#ifdef MQ_TEST_BINARY_DIR
    paths.push_back(MQ_TEST_BINARY_DIR);
#endif
    std::vector<std::string> kept;
    for (const std::string& path : paths) {
        char* real = realpath(path.c_str(), nullptr);
        if (real == nullptr) continue;
        const std::string folder = folder_under_tmp(real);
        free(real);
        if (!folder.empty() && std::find(kept.begin(), kept.end(), folder) == kept.end())
            kept.push_back(folder);
    }
    return kept;
}

// Puts the old /tmp's folder, reached through a descriptor opened before the
// fresh /tmp hid it, back at its own path, read-only.
inline std::string keep_in_sight(const std::string& folder, int old_folder) {
    if (mkdir(folder.c_str(), 0755) != 0) return failed("making " + folder);
    const std::string source = "/proc/self/fd/" + std::to_string(old_folder);
    if (mount(source.c_str(), folder.c_str(), "none", MS_BIND | MS_REC, nullptr) != 0)
        return failed("binding " + folder + " again");
    struct statvfs status;
    if (statvfs(folder.c_str(), &status) != 0) return failed(folder);
    const unsigned long flags = MS_REMOUNT | MS_BIND | MS_RDONLY | kept_flags(status);
    if (mount("none", folder.c_str(), "none", flags, nullptr) != 0)
        return failed("making " + folder + " read-only");
    return "";
}

inline std::string confine_now(const std::vector<std::string>& writable) {
    char* here = getcwd(nullptr, 0);
    if (here == nullptr) return failed("the working directory");
    const std::string working_directory = here;
    free(here);
    const uid_t user = geteuid();
    const gid_t group = getegid();
    // Root, or a process confined already in a user namespace of its own,
    // may make the mount namespace directly; another needs that user
    // namespace first (and could no longer map itself into a second one
    // once /proc is read-only).
    if (unshare(CLONE_NEWNS) != 0) {
        if (user == 0) return failed("unshare(CLONE_NEWNS)");
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return failed("unshare(CLONE_NEWUSER | CLONE_NEWNS)");
        const std::string own_user = std::to_string(user) + " " + std::to_string(user) + " 1\n";
        const std::string own_group = std::to_string(group) + " " + std::to_string(group) + " 1\n";
        if (!write_text("/proc/self/setgroups", "deny") ||
            !write_text("/proc/self/uid_map", own_user) ||
            !write_text("/proc/self/gid_map", own_group))
            return failed("mapping the user into its namespace");
    }
    // Nothing done here reaches the mounts of the rest of the machine.
    if (mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0)
        return failed("making the mounts private");
    for (const std::string& point : mount_points()) {
        struct statvfs status;
        // A mount hidden under a later one cannot be reached by any path.
        if (statvfs(point.c_str(), &status) != 0 || (status.f_flag & ST_RDONLY)) continue;
        const unsigned long flags = MS_REMOUNT | MS_BIND | MS_RDONLY | kept_flags(status);
        if (mount("none", point.c_str(), "none", flags, nullptr) != 0)
            return failed("making " + point + " read-only");
    }
    // The folders of the old /tmp that stay in sight, held open across the
    // mount that hides them.
    const std::vector<std::string> kept = kept_tmp_folders(writable);
    std::vector<int> old_folders;
    for (const std::string& folder : kept) {
        const int descriptor = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0) return failed("opening " + folder);
        old_folders.push_back(descriptor);
    }
    if (mount("tmpfs", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0)
        return failed("mounting a private /tmp");
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const std::string reason = keep_in_sight(kept[i], old_folders[i]);
        close(old_folders[i]);
        if (!reason.empty()) return reason;
    }
    std::vector<std::string> open_points = {"/tmp"};
    for (const std::string& directory : writable) {
        char* real = realpath(directory.c_str(), nullptr);
        if (real == nullptr) return failed(directory);
        open_points.push_back(real);
        free(real);
        if (const std::string reason = make_writable(open_points.back()); !reason.empty())
            return reason;
    }
    // Checked, not assumed: every other mount point now refuses writes.
    for (const std::string& point : mount_points()) {
        struct statvfs status;
        if (std::find(open_points.begin(), open_points.end(), point) != open_points.end() ||
            statvfs(point.c_str(), &status) != 0)
            continue;
        if (!(status.f_flag & ST_RDONLY)) {
            errno = 0;
            return failed(point + " is still writable");
        }
    }
    // The working directory may lie under one of the new mounts.
    if (chdir(working_directory.c_str()) != 0) return failed("returning to " + working_directory);
    return "";
}

}  // namespace confinement_detail

// Confines this process now, to the folders in writable besides a private
// /tmp: for a child that is to be shut in more tightly than its parent (a
// process may be confined again). Returns "" or why it could not be.
inline std::string confine_to_folders(const std::vector<std::string>& writable) {
    return confinement_detail::confine_now(writable);
}

// Confines this process once; later calls give the first answer. Returns ""
// when confined, else why it could not be: the caller then skips its test
// rather than run it on the machine's files. The folders in writable stay
// writable besides the private /tmp, for what a test keeps after it ends.
inline const std::string& confine_process(const std::vector<std::string>& writable = {}) {
    static const std::string reason = confinement_detail::confine_now(writable);
    return reason;
}

}  // namespace mq::test_support

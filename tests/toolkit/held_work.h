// Work in progress claimed as its makers claim it (toolkit/new_file.h), for
// the tests of the sweeps that remove what killed processes left: whether a
// folder keeps the marks at all, and work claimed by a child that then ends
// or lives on.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "toolkit/new_file.h"

namespace mq::test_support {

// Whether files in folder keep extended attributes, which mark work in
// progress; without them no leftover is ever proven abandoned.
inline bool keeps_marks(const std::filesystem::path& folder) {
    const std::filesystem::path probe = folder / ".mq-mark-probe";
    std::ofstream{probe};
    const bool kept = setxattr(probe.c_str(), "user.mq.probe", "1", 1, 0) == 0;
    std::remove(probe.c_str());
    return kept;
}

// Claims each path as work of this process: a new file holding "work", or
// a new folder (a path ending in "/") with such a file P.MQP in it. The
// claims last as long as the process.
inline bool claim(const std::vector<std::filesystem::path>& paths) {
    for (const std::filesystem::path& given : paths) {
        const bool folder = given.string().back() == '/';
        const std::filesystem::path path = folder ? given.parent_path() : given;
        std::error_code error;
        if (folder && !std::filesystem::create_directory(path, error)) return false;
        if (folder) std::ofstream(path / "P.MQP") << "work";
        const int fd = folder ? open(path.c_str(), O_RDONLY | O_DIRECTORY)
                              : open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0 || (!folder && write(fd, "work", 4) != 4) ||
            hold_as_work(fd, path.filename().c_str()) != 0)
            return false;
    }
    return true;
}

// Work claimed by a child that then ends, as a killed maker leaves it.
inline bool abandoned(const std::vector<std::filesystem::path>& paths) {
    const pid_t child = fork();
    if (child == 0) _exit(claim(paths) ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && status == 0;
}

// Work claimed by a child that lives until end (which this gives) is
// closed; returns the child once it holds the work, or -1.
inline pid_t held_by_a_live_child(const std::vector<std::filesystem::path>& paths, int& end) {
    int keep[2];
    int ready[2];
    if (pipe(keep) != 0 || pipe(ready) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(keep[1]);
        close(ready[0]);
        if (!claim(paths) || write(ready[1], "h", 1) != 1) _exit(1);
        char ended;
        while (read(keep[0], &ended, 1) > 0) {
        }
        _exit(0);
    }
    close(keep[0]);
    close(ready[1]);
    char held = 0;
    const bool holds = child > 0 && read(ready[0], &held, 1) == 1;
    close(ready[0]);
    end = keep[1];
    return holds ? child : -1;
}

}  // namespace mq::test_support

// Running the steps of a test that change files in a child process shut in
// to the test's own folders: as root the child gets a mount namespace of
// its own in which every file system is read-only but those folders, so
// that no fault of the code under test can reach a file outside them.
// A child that is not root is bound by its permissions already.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace mq::test_support {

// What a child sends back when it could not shut itself in; the test is
// then skipped, never run on the open machine.
inline const std::string not_confined = "not confined: ";

// Shuts the calling process in a mount namespace of its own in which only
// the folders given (absolute paths) can be written. Returns "" or why not.
inline std::string confine_to(const std::vector<std::string>& writable) {
    auto failed = [](const std::string& step) {
        return not_confined + step + ": " + std::strerror(errno);
    };
    const std::string here = std::filesystem::current_path().string();
    if (unshare(CLONE_NEWNS) != 0) return failed("unshare");
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return failed("private");
    for (const std::string& folder : writable) {
        if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
            return failed("bind " + folder);
    }
    mount_attr read_only = {};
    read_only.attr_set = MOUNT_ATTR_RDONLY;
    if (mount_setattr(AT_FDCWD, "/", AT_RECURSIVE, &read_only, sizeof read_only) != 0)
        return failed("read-only");
    mount_attr open = {};
    open.attr_clr = MOUNT_ATTR_RDONLY;
    for (const std::string& folder : writable) {
        if (mount_setattr(AT_FDCWD, folder.c_str(), AT_RECURSIVE, &open, sizeof open) != 0)
            return failed("writable " + folder);
    }
    // The working directory may lie under a new mount.
    if (chdir(here.c_str()) != 0) return failed("chdir");
    return "";
}

struct child_options {
    bool confined = true;               // shut in first, when root
    std::vector<std::string> writable;  // the only folders a root child may change
    // Run once shut in, while still root: mounts for the test, say. Returns
    // "" or why the test cannot go on.
    std::function<std::string()> prepare;
    bool as_nobody = false;  // then give up root, so that file permissions bind
    unsigned seconds = 20;   // the child's time limit
};

// Runs work in a child and returns the text it gives, so that a test can
// look at what happened where it could not survive it: "timed out" when
// the child hangs past its limit, "child failed" when it dies, or a text
// that starts with not_confined when a root child could not shut itself in.
inline std::string in_confined_child(const child_options& options,
                                     const std::function<std::string()>& work) {
    int report[2];
    if (pipe(report) != 0) return "no pipe";
    const pid_t child = fork();
    if (child < 0) return "no child";
    if (child == 0) {
        close(report[0]);
        alarm(options.seconds);
        auto send = [&](const std::string& text) {
            std::size_t sent = 0;
            while (sent < text.size()) {
                const ssize_t wrote = write(report[1], text.data() + sent, text.size() - sent);
                if (wrote <= 0) _exit(1);
                sent += static_cast<std::size_t>(wrote);
            }
            _exit(0);
        };
        if (options.confined && geteuid() == 0) {
            if (const std::string why = confine_to(options.writable); !why.empty()) send(why);
        }
        if (options.prepare) {
            if (const std::string why = options.prepare(); !why.empty()) send(why);
        }
        if (options.as_nobody && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        send(work());
    }
    close(report[1]);
    std::string text;
    char chunk[4096];
    for (ssize_t got; (got = read(report[0], chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<std::size_t>(got));
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return "timed out";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
    return text;
}

}  // namespace mq::test_support

// Running the steps of a test that change files in a child process shut in
// to the test's own folders (confinement.h): in the child every file system
// is read-only but those folders and a private /tmp, so that no fault of the
// code under test can reach a file outside them, whoever runs the tests.
#pragma once

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/confinement.h"

namespace mq::test_support {

// What a child sends back when it could not shut itself in; the test is
// then skipped, never run on the open machine.
inline const std::string not_confined = "not confined: ";

// Shuts the calling process in, so that only the folders given (and a
// private /tmp) can be written. Returns "" or, after not_confined, why not.
inline std::string confine_to(const std::vector<std::string>& writable) {
    const std::string reason = confine_to_folders(writable);
    return reason.empty() ? reason : not_confined + reason;
}

struct child_options {
    bool confined = true;               // shut in first
    std::vector<std::string> writable;  // the only folders the child may change
    // Run once shut in (while still root, when root): mounts for the test,
    // say. Returns "" or why the test cannot go on.
    std::function<std::string()> prepare;
    bool as_nobody = false;  // then give up root, so that file permissions bind
    unsigned seconds = 20;   // the child's time limit
};

// Runs work in a child and returns the text it gives, so that a test can
// look at what happened where it could not survive it: "timed out" when
// the child hangs past its limit, "child failed" when it dies, or a text
// that starts with not_confined when the child could not shut itself in.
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
        if (options.confined) {
            if (const std::string why = confine_to(options.writable); !why.empty()) send(why);
        }
        if (options.prepare) {
            if (const std::string why = options.prepare(); !why.empty()) send(why);
        }
        // Nobody has none of root's supplementary groups either: a file
        // writable by group root stays out of its reach. Where the groups
        // may not be set (a user namespace that denies it) they are not
        // root's anyway.
        if (options.as_nobody && geteuid() == 0 &&
            ((setgroups(0, nullptr) != 0 && errno != EPERM) || setgid(65534) != 0 ||
             setuid(65534) != 0))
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

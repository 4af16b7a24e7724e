/*
 * Runs one child to its end while this process ignores the keyboard's interrupt and quit signals.
 * The ignoring starts before the spawn and would pass to the child, so attributes set by
 * init_child_attributes undo it there. The old signal actions return afterwards, even when the
 * start failed.
 */
#include "mq/child_process.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace mq {

void init_child_attributes(posix_spawnattr_t& attributes) {
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attributes, &all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

bool run_in_foreground(const char* path, const posix_spawn_file_actions_t* actions,
                       const posix_spawnattr_t& attributes, char* const arguments[], int& status) {
    struct sigaction ignore;
    std::memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction saved_interrupt;
    struct sigaction saved_quit;
    sigaction(SIGINT, &ignore, &saved_interrupt);
    sigaction(SIGQUIT, &ignore, &saved_quit);
    pid_t child = 0;
    status = 0;
    const bool started = posix_spawn(&child, path, actions, &attributes, arguments, environ) == 0;
    if (started) {
        // A signal handler can interrupt the wait; giving up then would return while the child
        // still runs, with status still 0.
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    sigaction(SIGINT, &saved_interrupt, nullptr);
    sigaction(SIGQUIT, &saved_quit, nullptr);
    return started;
}

}  // namespace mq

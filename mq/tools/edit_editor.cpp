// Starting the user's editor on the private copy.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "edit.h"
#include "mq/child_process.h"
#include "toolkit/terminal_modes.h"

namespace mq::tools::editing {

// Runs the editor through the shell and waits for its end, with the terminal's modes saved before
// and restored after, even when it could not start.
int run_editor(const char* editor, const char* path) {
    // With "vi -n" the shell splits the editor's words, while the path, passed as $1, stays one
    // argument even with spaces.
    const std::string command = std::string(editor) + " \"$@\"";
    char* const arguments[] = {
        const_cast<char*>("sh"),   const_cast<char*>("-c"), const_cast<char*>(command.c_str()),
        const_cast<char*>(editor), const_cast<char*>(path), nullptr};
    posix_spawnattr_t attributes;
    init_child_attributes(attributes);
    terminal_modes modes;
    modes.save(STDIN_FILENO);
    int status = 0;
    const bool started = run_in_foreground("/bin/sh", nullptr, attributes, arguments, status);
    posix_spawnattr_destroy(&attributes);
    modes.restore();
    if (!started) return -1;
    // An end by signal 2 gives 130.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace mq::tools::editing

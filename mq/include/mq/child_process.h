// Running one child process in the foreground, as the menu starts the
// suite's programs and mq edit starts the user's editor.
#pragma once

#include <spawn.h>

namespace mq {

// Sets up attributes so that the child starts with every signal at its
// default action and none blocked, whatever the parent ignores or blocks.
void init_child_attributes(posix_spawnattr_t& attributes);

// Starts path with arguments and waits for it to end. While it runs, SIGINT
// and SIGQUIT are ignored here, as system() does, so the terminal's keys
// reach the child alone. Returns false when the child could not be started;
// otherwise status holds its wait status.
bool run_in_foreground(const char* path, const posix_spawn_file_actions_t* actions,
                       const posix_spawnattr_t& attributes, char* const arguments[], int& status);

}  // namespace mq

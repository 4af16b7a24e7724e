// Starting the suite's programs for real: as child processes found beside
// mq, and the command line of mq itself.
#pragma once

#include <spawn.h>

#include "mq/main_menu.h"

namespace mq::main_menu {

inline constexpr int path_capacity = 4096;

// Where the suite's parts are. Installed, mq is in P/bin, the five programs
// in P/libexec/morvalinqua and the help file in P/share/morvalinqua; in the
// build the programs are beside mq and the help file is in the build's
// share/morvalinqua. A help file beside mq serves when there is none there.
struct suite_folders {
    char programs[path_capacity];
    char help[path_capacity];
};

// Fills folders for the mq at mq_path (an absolute path to the file).
// Returns false when mq_path has no folder or a path does not fit.
bool find_suite_folders(const char* mq_path, suite_folders& folders);

// Starts each program by its absolute path, with no shell and no arguments.
// While the child runs the terminal is released and SIGINT and SIGQUIT are
// ignored; the child starts with every signal at its default action and
// none blocked. Everything it needs is prepared when it is made.
class spawn_launcher final : public launcher {
  public:
    explicit spawn_launcher(const suite_folders& folders);
    ~spawn_launcher() override;
    spawn_launcher(const spawn_launcher&) = delete;
    spawn_launcher& operator=(const spawn_launcher&) = delete;

    bool run(program which, place where) override;

    // The file that run starts for one of the suite's programs.
    const char* path_of(program which) const { return paths_[static_cast<int>(which)]; }

  private:
    char paths_[suite_programs][path_capacity] = {};
    bool ready_ = false;
    posix_spawnattr_t attributes_;
    posix_spawn_file_actions_t in_help_folder_;
};

// The command line: no argument runs the menu; one of the five program
// names starts that program in place of mq (in the help folder for the
// help viewer when here is no help file); anything else writes a usage line
// to standard error and returns 2. The menu runs through run_on_terminal,
// which sets up the console on the real terminal.
int mq_main(int argc, char** argv, int (*run_on_terminal)(void (*)()));

}  // namespace mq::main_menu

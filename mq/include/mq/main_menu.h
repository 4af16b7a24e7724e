// The suite's main menu: one boxed menu that starts each of the five
// programs, the user's shell, or ends. Starting a program goes through a
// launcher, so the menu can be driven in-process with a fake one.
#pragma once

#include <cstdint>
#include <string_view>

namespace mq::main_menu {

// What the menu can start. The first five are the suite's programs.
enum class program : std::uint8_t { creator, editor, runner, helpview, diskmgr, shell };

inline constexpr int suite_programs = 5;

// The name of each of the suite's programs, as the file beside mq is called.
inline constexpr const char* program_names[suite_programs] = {"creator", "editor", "runner",
                                                              "helpview", "diskmgr"};

// The index of the program of that name, or -1.
constexpr int program_named(std::string_view name) {
    for (int i = 0; i < suite_programs; ++i) {
        if (name == program_names[i]) return i;
    }
    return -1;
}

// Where a started program runs: here, or in the folder that holds the
// suite's own help file.
enum class place : std::uint8_t { current_directory, help_folder };

// Starts a program for the menu and waits for it to end.
class launcher {
  public:
    virtual ~launcher() = default;
    // Runs the program without arguments and returns once it has ended;
    // false when it could not be started.
    virtual bool run(program which, place where) = 0;
};

// The menu's screens. Each pass of a screen returns the screen that comes next.
enum class screen : std::uint8_t { menu, start_program, open_shell, cannot_start, finished };

// All menu state, zero when the menu starts.
struct menu_state {
    program chosen;
    launcher* starter;
};

extern menu_state state;

// One pass of each screen.
screen show_menu();
screen start_program();
screen open_shell();
screen refuse_start();

// True when the current directory holds "mq.hlp", the help viewer's file,
// as a regular file; a FIFO or device of that name is never waited on.
bool help_file_here();

// The whole menu, from a fresh state to Exit or the end of input. The help
// viewer runs in the help folder whenever the current directory has no
// help file of its own.
void run_main_menu(launcher& starter);

}  // namespace mq::main_menu

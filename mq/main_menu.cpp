/*
 * Runs the main menu as a loop over screens: each screen function does its work and returns the
 * screen to go to next, until one returns finished. The menu leaves the picked program in the
 * shared state, where the start step reads it together with the launcher. A start that fails leads
 * to a message and a key press, then back to the menu.
 */
#include "mq/main_menu.h"

#include <fcntl.h>

#include <cstring>

#include "toolkit/descriptor.h"
#include "toolkit/screen.h"

namespace mq::main_menu {

menu_state state;

namespace {

constexpr char cannot_start[] = "Cannot start that program.  Press any key";

// The entries, top to bottom: the first six in the order of `program`, then Exit.
constexpr const char* entries[] = {"Create a program", "Write a program", "Run a program", "Help",
                                   "Disk Manager",     "OS Shell",        "Exit"};

constexpr int entry_count = sizeof entries / sizeof entries[0];
constexpr int first_row = 5;
// With seven entries from row 5 this is row 11, so the box closes on row 12.
constexpr int exit_row = first_row + entry_count - 1;
constexpr int entry_column = 25;

}  // namespace

bool help_file_here() {
    return descriptor(open_regular_file(AT_FDCWD, "mq.hlp")).get() >= 0;
}

screen show_menu() {
    set_text_colour(colour_white);
    draw_title_frame();
    for (int i = 0; i < entry_count; ++i)
        write_at(entry_column, first_row + i, entries[i]);
    draw_box(19, 4, 60, 4, 19, exit_row + 1, 60, exit_row + 1);
    write_at(1, 19, "Please select function you require");
    menu_column = 20;
    menu_row = first_row;
    menu_top_row = first_row;
    menu_bottom_row = exit_row;
    if (!select_from_menu()) return screen::finished;
    set_text_colour(colour_white);
    // Tested before the cast: row 11 would give 6, one past the last program, while row 10 gives
    // 5, the shell.
    if (menu_row == exit_row) return screen::finished;
    state.chosen = static_cast<program>(menu_row - first_row);
    return state.chosen == program::shell ? screen::open_shell : screen::start_program;
}

screen start_program() {
    // Looked up at each start, so a help file in the current directory wins over the installed
    // one.
    const place where = state.chosen == program::helpview && !help_file_here()
                            ? place::help_folder
                            : place::current_directory;
    return state.starter->run(state.chosen, where) ? screen::menu : screen::cannot_start;
}

screen open_shell() {
    clear_screen();
    write_text("Type exit to return to the Main Menu");
    // The shell's prompt comes on the next row.
    move_cursor(1, 2);
    return state.starter->run(program::shell, place::current_directory) ? screen::menu
                                                                        : screen::cannot_start;
}

screen refuse_start() {
    write_at(1, 25, cannot_start);
    // No key can follow the end of input, so the menu is not shown again.
    if (wait_for_key() == key_end_of_input) return screen::finished;
    move_cursor(1, 25);
    // The size counts the closing NUL, so 42 - 1 = 41 spaces cover the message exactly.
    write_spaces(sizeof cannot_start - 1);
    return screen::menu;
}

void run_main_menu(launcher& starter) {
    std::memset(&state, 0, sizeof state);
    // Must follow the memset, which would clear the pointer that both start functions use.
    state.starter = &starter;
    screen current = screen::menu;
    while (current != screen::finished) {
        switch (current) {
            case screen::menu:
                current = show_menu();
                break;
            case screen::start_program:
                current = start_program();
                break;
            case screen::open_shell:
                current = open_shell();
                break;
            case screen::cannot_start:
                current = refuse_start();
                break;
            case screen::finished:
                break;
        }
    }
}

}  // namespace mq::main_menu

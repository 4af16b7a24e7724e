#include "creator/creator.h"

#include <cstring>

#include "toolkit/file_names.h"
#include "toolkit/screen.h"

namespace mq::creator {

creator_state state;

namespace {

constexpr int yes_row = 15;
constexpr int no_row = 16;

}  // namespace

screen setup_form() {
    draw_title_frame();
    write_at(5, 5, "Program filename    : ....................................");
    write_at(5, 6, "Program title       : ....................................");
    write_at(5, 23, "Please enter the programs filename");
    move_cursor(27, 5);
    if (!read_line(state.program_filename, filename_capacity, file_names(setup_extension)))
        return screen::finished;
    // The form goes on, so that the lines that follow are read where they
    // were meant to be; a cut name is refused once the setup is confirmed.
    const bool name_cut = line_cut();
    // Five trailing spaces cover the longer guidance written before.
    write_at(5, 23, "Please enter the programs title     ");
    move_cursor(27, 6);
    if (!read_line(state.program_title, program_title_size, line_kind::answer))
        return screen::finished;
    write_at(5, 23, "Are you sure that this setup is OK");

    write_at(40, yes_row, "Yes");
    write_at(40, no_row, "No");
    draw_box(34, 14, 45, 14, 34, 17, 45, 17);
    menu_column = 35;
    menu_row = yes_row;
    menu_top_row = yes_row;
    menu_bottom_row = no_row;
    if (!select_from_menu()) return screen::finished;
    if (menu_row == no_row) return screen::form;

    // A name cut to its first characters would append to another file.
    if (name_cut) return screen::name_too_long;
    // The typed name holds at most 23 characters, so the extension fits.
    std::strcat(state.program_filename, setup_extension);
    // The file system's name for it: each character beyond ASCII in UTF-8.
    char path[3 * program_filename_size + 1];
    return name_to_path(state.program_filename, path, sizeof path) &&
                   append_setup_line(path, state.program_title)
               ? screen::finished
               : screen::write_failed;
}

namespace {

// A message on row 25 and one key; false when the input ended instead.
bool report(const char* message) {
    set_text_colour(colour_white);
    write_at(1, 25, message);
    return wait_for_key() != key_end_of_input;
}

}  // namespace

screen report_write_failure() {
    report("Cannot write the setup file.  Press any key");
    return screen::finished;
}

// Nothing was written: a fresh form asks again.
screen report_name_too_long() {
    return report("Name too long.  Press any key") ? screen::form : screen::finished;
}

void run_creator() {
    std::memset(&state, 0, sizeof state);
    screen current = screen::form;
    while (current != screen::finished) {
        switch (current) {
            case screen::form:
                current = setup_form();
                break;
            case screen::write_failed:
                current = report_write_failure();
                break;
            case screen::name_too_long:
                current = report_name_too_long();
                break;
            case screen::finished:
                break;
        }
    }
}

}  // namespace mq::creator

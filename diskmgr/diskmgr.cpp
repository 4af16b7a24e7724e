#include "diskmgr/diskmgr.h"

#include <cstring>
#include <ctime>
#include <iterator>

#include "toolkit/file_names.h"
#include "toolkit/screen.h"

namespace mq::diskmgr {

diskmgr_state state;

namespace {

constexpr const char* menu_entries[] = {
    "Directory of disk", "Copy a file", "Delete a file", "Rename a file", "Return to the Main Menu",
};
constexpr int first_menu_row = 5;
constexpr int last_menu_row = first_menu_row + static_cast<int>(std::size(menu_entries)) - 1;

// The command of verb on the names typed, with where its normal output goes.
// A name that did not fit its field is cut: the command carries the cut,
// and the interpreter refuses it.
void build_command(command_verb verb, const char* first, const char* second, bool paging,
                   output_kind output) {
    state.command = {verb, first, second, paging, output, state.name_cut};
}

// Runs the command; when it reported an error, one key keeps its message on
// the screen until the user has read it.
screen run_and_return() {
    if (run_command(state.command)) return screen::menu;
    return wait_for_key() == key_end_of_input ? screen::finished : screen::menu;
}

// A screen of the copy, delete and rename functions: its title and the
// question for the first name.
bool ask_first_name(const char* title, const char* question) {
    draw_title_frame();
    write_at(1, 10, title);
    write_at(1, 12, question);
    const bool read = read_line(state.first_filename, filename_size, file_names());
    state.name_cut = read && line_cut();
    return read;
}

// The second name is asked even when the first was cut, so that the lines
// that follow, typed or piped, are read where they were meant to be.
bool ask_second_name(const char* question) {
    write_at(1, 13, question);
    const bool read = read_line(state.second_filename, filename_size, file_names());
    state.name_cut = state.name_cut || (read && line_cut());
    return read;
}

}  // namespace

screen show_disk_menu() {
    draw_title_frame();
    for (int i = 0; i < static_cast<int>(std::size(menu_entries)); ++i)
        write_at(25, first_menu_row + i, menu_entries[i]);
    draw_box(19, 4, 60, 4, 19, 10, 60, 10);
    write_at(1, 19, "Please select function you require");
    write_at(1, 20, "<\xC4\xC4\xD9 to select.");
    menu_column = 20;
    menu_row = first_menu_row;
    menu_top_row = first_menu_row;
    menu_bottom_row = last_menu_row;
    if (!select_from_menu()) return screen::finished;
    set_text_colour(colour_white);
    switch (menu_row - first_menu_row) {
        case 0:
            return screen::directory;
        case 1:
            return screen::copy_file;
        case 2:
            return screen::delete_file;
        case 3:
            return screen::rename_file;
        default:
            return screen::finished;
    }
}

screen list_directory_screen() {
    move_cursor(1, 25);
    write_spaces(34);
    write_at(1, 25, "Please enter the drive name : ");
    if (!read_line(state.drive_name, drive_name_size, file_names())) return screen::finished;
    state.name_cut = line_cut();
    build_command(command_verb::dir, state.drive_name, "", true, output_kind::screen);
    clear_screen();
    run_command(state.command);
    // The listing stays until a key, whatever the command reported.
    return read_key() == key_end_of_input ? screen::finished : screen::menu;
}

screen copy_file_screen() {
    if (!ask_first_name("COPY A FILE", "Please enter the filename to copy : "))
        return screen::finished;
    if (!ask_second_name("Please enter 2nd filename         : ")) return screen::finished;
    build_command(command_verb::copy, state.first_filename, state.second_filename, false,
                  output_kind::discard);
    return run_and_return();
}

screen delete_file_screen() {
    if (!ask_first_name("DELETE A FILE", "Please enter the filename to delete : "))
        return screen::finished;
    build_command(command_verb::del, state.first_filename, "", false, output_kind::screen);
    return run_and_return();
}

screen rename_file_screen() {
    if (!ask_first_name("RENAME A FILE", "Please enter the filename to rename : "))
        return screen::finished;
    if (!ask_second_name("Please enter 2nd filename           : ")) return screen::finished;
    build_command(command_verb::ren, state.first_filename, state.second_filename, false,
                  output_kind::discard);
    return run_and_return();
}

void run_disk_menu() {
    screen current = screen::menu;
    while (current != screen::finished) {
        switch (current) {
            case screen::menu:
                current = show_disk_menu();
                break;
            case screen::directory:
                current = list_directory_screen();
                break;
            case screen::copy_file:
                current = copy_file_screen();
                break;
            case screen::delete_file:
                current = delete_file_screen();
                break;
            case screen::rename_file:
                current = rename_file_screen();
                break;
            case screen::finished:
                break;
        }
    }
}

void run_diskmgr() {
    state = diskmgr_state{};
    // Listings show local times. The C library reads the time zone the first
    // time it is needed, and allocates as it does: read it now, at start-up,
    // so that no listing allocates.
    tzset();
    prepare_interpreter();
    run_disk_menu();
}

}  // namespace mq::diskmgr

/*
 * Loads the help text into a table of slots and then alternates between a boxed menu and one page
 * of that table. run_helpview clears the shared state and calls the pass for the current screen
 * until one returns finished. Loading comes first, and the menu pass leaves in state.topic the
 * index that show_help_lines uses to pick its slot range.
 */
#include "helpview/helpview.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <iterator>

#include "toolkit/descriptor.h"
#include "toolkit/screen.h"

namespace mq::helpview {

helpview_state state;

namespace {

// The menu's rows, from row 6; the last one ends the viewer.
constexpr const char* menu_texts[] = {
    "Creating a program", "Writing a program", "Running a program",
    "Disk Manager menu",  "OS Shell",          "Return to the Main Menu",
};
constexpr int first_menu_row = 6;
constexpr int return_row = first_menu_row + static_cast<int>(std::size(menu_texts)) - 1;

// The slots each topic shows: first, and the first one not shown.
struct slot_range {
    int first;
    int end;
};
// The end is exclusive: {20, 39} shows slots 20 to 38 on rows 4 to 22, and slot 39 is on no page.
constexpr slot_range topics[] = {{1, 19}, {20, 39}, {40, 59}, {60, 79}, {80, 99}};
// Each menu row but the last needs a range, since the row's offset indexes the topics table.
static_assert(std::size(topics) == std::size(menu_texts) - 1);

}  // namespace

int load_help_lines(mq::byte_source& source) {
    // Slots past the end of a short file stay empty strings, which show_help_lines prints as blank
    // rows.
    std::memset(state.help_lines, 0, sizeof state.help_lines);
    text_reader reader(source);
    int slot = 1;
    while (slot < help_slots && reader.read_slot(state.help_lines[slot], help_line_size) > 0) {
        ++slot;
    }
    return slot - 1;
}

screen load_help_file() {
    draw_title_frame();
    const descriptor file(open_regular_file(AT_FDCWD, help_file_name));
    if (file.get() < 0) {
        // Where the frame leaves the cursor: column 1 of row 25.
        write_text("%s", "Cannot find help file.  Press any key");
        wait_for_key();
        return screen::finished;
    }
    descriptor_source source(file.get());
    load_help_lines(source);
    return screen::topic_menu;
}

screen help_topic_menu() {
    draw_title_frame();
    for (int i = 0; i < static_cast<int>(std::size(menu_texts)); ++i) {
        write_at(10, first_menu_row + i, menu_texts[i]);
    }
    draw_box(4, 5, 75, 5, 4, 12, 75, 12);
    // select_from_menu works from these shared variables and leaves the chosen row in menu_row:
    // row 8 becomes topic 2, slots 40 to 58.
    menu_column = 5;
    menu_row = first_menu_row;
    menu_top_row = first_menu_row;
    menu_bottom_row = return_row;
    if (!select_from_menu()) return screen::finished;
    set_text_colour(colour_white);
    draw_title_frame();
    if (menu_row == return_row) return screen::finished;
    state.topic = static_cast<std::int16_t>(menu_row - first_menu_row);
    return screen::topic;
}

screen show_help_lines() {
    const slot_range shown = topics[state.topic];
    draw_title_frame();
    int row = 4;
    for (int n = shown.first; n < shown.end; ++n, ++row) {
        // Through "%s", so that a percent sign in the text is shown as it is.
        move_cursor(5, row);
        write_text("%s", state.help_lines[n]);
    }
    write_at(1, 25, "Press any key");
    // The end of input must finish the viewer, as going back to the menu would only ask again for
    // keys that cannot come.
    return wait_for_key() == key_end_of_input ? screen::finished : screen::topic_menu;
}

void run_helpview() {
    std::memset(&state, 0, sizeof state);
    screen current = screen::load;
    while (current != screen::finished) {
        switch (current) {
            case screen::load:
                current = load_help_file();
                break;
            case screen::topic_menu:
                current = help_topic_menu();
                break;
            case screen::topic:
                current = show_help_lines();
                break;
            case screen::finished:
                break;
        }
    }
}

}  // namespace mq::helpview

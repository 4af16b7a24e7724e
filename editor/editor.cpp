#include "editor/editor.h"

#include <cstring>
#include <iterator>

#include "toolkit/screen.h"

namespace mq::editor {

editor_state state;

namespace {

// Row comes first here, but write_at takes the column first: {5, 1, ...} is row 5, column 1.
struct placed_text {
    int row;
    int column;
    const char* text;
};

// One help page: its lines, then "Press any key" on its row and one key.
bool show_help_page(const placed_text* lines, int count, int key_row) {
    draw_title_frame();
    for (int i = 0; i < count; ++i)
        write_at(lines[i].column, lines[i].row, lines[i].text);
    write_at(1, key_row, "Press any key");
    return wait_for_key() != key_end_of_input;
}

constexpr placed_text help_page_1[] = {
    {5, 1, "Morvalinqua v1.12 comes complete with its own powerful Expert Shell"},
    {6, 1, "programming language called QUIL.  This language is based on the BASIC"},
    {7, 1, "programming language and user interfaces used by most BASIC interpreters"},
    {8, 1, "and is very easy to use"},
};

constexpr placed_text help_page_2[] = {
    {5, 1, "QUIL works on a line number system.  Typing PROG gets you into "},
    {6, 1, "programming mode.  Enter each line one by one with one command on a"},
    {7, 1, "line."},
    {9, 1, "These are the basic keywords of QUIL:"},
    {11, 30, "IF           Create a decision clause"},
    {12, 30, "CLS          Clear the screen"},
    {13, 30, "PRINT        Display text on screen"},
    {14, 30, "ASK          Ask a question"},
    {15, 30, "PAUSE        Wait for the user to press a key"},
    {16, 30, "CONCLUSIONS  Display conclusions so far reached"},
    {17, 30, "END          Complete the program"},
};

constexpr placed_text help_page_3[] = {
    {5, 1, "These are the basic commands of QUIL:"},
    {8, 20, "SAVE        Save the program currently being worked on"},
    {9, 20, "FINISH      Finish the current task"},
    {10, 20, "HELP        Call up these help screens"},
    {11, 20, "PROG        Enter programming mode"},
};

// The not-recognised message at row 7, one key, then the message erased.
bool refuse_command() {
    // 39 spaces cover the 38 characters of the message; a longer text needs a larger count.
    return show_message(7, not_recognised_message, 39);
}

// word has to be in capitals, since read_command has already raised the typed letters.
bool is(const char* word) {
    return std::strcmp(state.input_line, word) == 0;
}

}  // namespace

bool read_command() {
    if (!read_line(state.input_line, input_line_size, line_kind::command)) return false;
    for (char* p = state.input_line; *p != '\0'; ++p) {
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    }
    return true;
}

// erase_length must be at least the message's length, or its tail stays on the screen.
bool show_message(int row, const char* message, int erase_length) {
    write_at(1, row, message);
    if (wait_for_key() == key_end_of_input) return false;
    move_cursor(1, row);
    write_spaces(erase_length);
    return true;
}

screen run_top_level() {
    set_text_colour(colour_white);
    draw_title_frame();
    write_at(1, 3, "Current mode : TOP LEVEL COMMAND");
    write_at(1, 5, "CMND> ");
    if (!read_command()) return screen::finished;
    if (is("HELP")) return screen::help_pages;
    if (is("FINISH")) return screen::finished;
    if (is("PROG")) return screen::programming_mode;
    // save_program draws no frame of its own: it writes on rows 15 to 19 of this one, which have
    // to stay free.
    if (is("SAVE")) return screen::save;
    return refuse_command() ? screen::top_level : screen::finished;
}

// The chain stops at the first page where the input ends. Each last argument is the row of the key
// prompt, below the page's text: 10 after row 8, 19 after row 17, 14 after row 11.
screen show_help_pages() {
    const bool read_all = show_help_page(help_page_1, std::size(help_page_1), 10) &&
                          show_help_page(help_page_2, std::size(help_page_2), 19) &&
                          show_help_page(help_page_3, std::size(help_page_3), 14);
    // HELP typed in programming mode also comes back to the top level, as the screen it came from
    // is not kept.
    return read_all ? screen::top_level : screen::finished;
}

screen run_programming_mode() {
    draw_title_frame();
    // Empties the program as soon as this screen is entered, before START is typed, so lines to be
    // kept need a SAVE first.
    state.next_line = 1;
    write_at(1, 3, "Current mode : PROGRAMMING");
    write_at(1, 25, "Type START to start programming");
    // Written last, though it is higher up, so that the cursor waits behind the prompt.
    write_at(1, 5, "CMND> ");
    if (!read_command()) return screen::finished;
    if (is("HELP")) return screen::help_pages;
    if (is("START")) return screen::statement_list;
    return refuse_command() ? screen::programming_mode : screen::finished;
}

void run_editor() {
    // Cleared before the signal ending is set, so that a signal finds unsaved false and
    // keep_unsaved_program returns at once.
    std::memset(&state, 0, sizeof state);
    set_signal_ending(keep_unsaved_program);
    screen current = screen::top_level;
    while (current != screen::finished) {
        // A new screen needs a case here: without one, current would never change and the loop
        // would not end.
        switch (current) {
            case screen::top_level:
                current = run_top_level();
                break;
            case screen::help_pages:
                current = show_help_pages();
                break;
            case screen::programming_mode:
                current = run_programming_mode();
                break;
            case screen::statement_list:
                current = start_statement_list();
                break;
            case screen::statement_entry:
                current = enter_statements();
                break;
            case screen::save:
                current = save_program();
                break;
            case screen::finished:
                break;
        }
    }
}

}  // namespace mq::editor

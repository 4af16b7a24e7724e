// The program editor: the top-level command screen, the help pages, the
// programming-mode screen, statement entry and SAVE, as one loop over the
// current screen.
#pragma once

#include <cstdint>

namespace mq::editor {

inline constexpr int input_line_size = 2080;
inline constexpr int program_slots = 300;  // slot 0 unused: lines 1 to 299
inline constexpr int program_line_size = 40;
inline constexpr int program_filename_size = 28;

// The editor's screens. Each pass of a screen returns the screen that comes next.
enum class screen : std::uint8_t {
    top_level,
    help_pages,
    programming_mode,
    statement_list,   // START: a fresh program and its first page
    statement_entry,  // one statement per pass
    save,
    finished,
};

// All editor state, zero when the editor starts.
struct editor_state {
    char input_line[input_line_size];
    std::int16_t next_line;
    std::int16_t list_row;
    char program_lines[program_slots][program_line_size];
    char program_filename[program_filename_size];
    bool unsaved;  // lines were stored since START or the last SAVE
};

extern editor_state state;

inline constexpr char not_recognised_message[] = "Command not recognised.  Press any key";

// Reads a command into input_line and upper-cases its letters a to z.
// Returns false when the input ended.
bool read_command();

// Shows message at column 1 of row, waits for one key and erases the message
// with erase_length spaces. Returns false when the input ended instead.
bool show_message(int row, const char* message, int erase_length);

// One pass of each screen.
screen run_top_level();
screen show_help_pages();
screen run_programming_mode();
screen start_statement_list();
screen enter_statements();
screen save_program();

// What a signal that ends the editor does with lines no SAVE has written:
// they are written as a program file of their own in the current folder
// (editor-kept.MQP, or editor-kept-2.MQP and on where that name is taken),
// and standard error says where.
void keep_unsaved_program(int signal_number);

// The whole editor, from a fresh state to FINISH or the end of input.
void run_editor();

}  // namespace mq::editor

// Statement entry: the statement list page, one keyword per pass, each
// statement stored and listed line by line with its argument lines.
#include <cstring>
#include <iterator>
#include <string_view>

#include "editor/editor.h"
#include "quil/program_file.h"
#include "toolkit/screen.h"

namespace mq::editor {
namespace {

constexpr int first_list_row = 6;
constexpr int last_list_row = 22;
constexpr int prompt_row = 24;
constexpr int guidance_row = 25;
constexpr int keyword_column = 5;
constexpr int argument_column = 7;
constexpr int meaning_column = 45;
// An argument line must fit a line of the program file.
constexpr int argument_capacity = quil::max_line_length + 1;

constexpr char memory_full_message[] = "Program memory full.  Type END to finish.  Press any key";
constexpr char rem_message[] = "REMark statements not allowed.  Press any key";

// What asks for one argument line: the guidance above the prompt, and the
// prompt itself.
struct argument_prompt {
    const char* guidance;
    const char* prompt;
};

constexpr argument_prompt print_arguments[] = {
    {"Please enter the message to display", "PRINT "},
};
constexpr argument_prompt ask_arguments[] = {
    {"Please enter the question to ask", "ASK "},
};
// Each guidance text is at least as long as the one before, so it covers it.
constexpr argument_prompt if_arguments[] = {
    {"Please enter the answer to comply to", "IF "},
    {"Please enter the conclusion if the answer is false", "IF FALSE THEN "},
    {"Please enter the conclusion if the answer is true   ", "IF TRUE THEN "},
};

// The prompts for the argument lines of each statement that has any.
constexpr struct {
    const char* keyword;
    const argument_prompt* prompts;
    int count;
} statement_prompts[] = {
    {"PRINT", print_arguments, static_cast<int>(std::size(print_arguments))},
    {"ASK", ask_arguments, static_cast<int>(std::size(ask_arguments))},
    {"IF", if_arguments, static_cast<int>(std::size(if_arguments))},
};

constexpr bool every_argument_has_a_prompt() {
    for (const quil::statement_kind& kind : quil::statement_kinds) {
        int count = 0;
        for (const auto& entry : statement_prompts) {
            if (std::string_view(entry.keyword) == kind.keyword) count = entry.count;
        }
        if (count != kind.arguments) return false;
    }
    return true;
}
static_assert(every_argument_has_a_prompt());

const argument_prompt* prompts_for(const quil::statement_kind& kind) {
    for (const auto& entry : statement_prompts) {
        if (std::strcmp(entry.keyword, kind.keyword) == 0) return entry.prompts;
    }
    return nullptr;
}

constexpr const quil::statement_kind* end_statement = quil::find_statement_kind("END");

// A statement fits when it leaves a slot for the END that must follow it.
bool fits(const quil::statement_kind& entered) {
    const bool is_end = &entered == end_statement;
    const int lines = 1 + entered.arguments + (is_end ? 0 : 1);
    return state.next_line + lines <= program_slots;
}

// A fresh page: the frame and the header, listing from the first row again.
void draw_statement_page() {
    draw_title_frame();
    state.list_row = first_list_row;
    write_at(1, 3, "Current mode : PROGRAMMING");
    write_at(1, 5, "No");
    write_at(5, 5, "Command");
    write_at(meaning_column, 5, "Meaning");
}

void write_line_number() {
    move_cursor(1, state.list_row);
    write_text("%d", state.next_line);
}

// Stores text as line next_line, lists it at column with its meaning, and
// moves both counters on. An empty meaning shows nothing.
void store_line(const char* text, int column, const char* meaning) {
    char* slot = state.program_lines[state.next_line];
    const std::size_t length = strnlen(text, program_line_size - 1);
    std::memcpy(slot, text, length);
    slot[length] = '\0';
    move_cursor(column, state.list_row);
    write_text("%s", state.program_lines[state.next_line]);
    if (meaning[0] != '\0') write_at(meaning_column, state.list_row, meaning);
    ++state.next_line;
    ++state.list_row;
    state.unsaved = true;
}

// Asks for one argument line and stores it as typed, listed with its
// meaning. Returns false when the input ended instead.
bool take_argument(const argument_prompt& wanted, const char* meaning) {
    write_at(1, guidance_row, wanted.guidance);
    write_line_number();
    move_cursor(1, prompt_row);
    write_spaces(67);
    write_at(1, prompt_row, wanted.prompt);
    if (!read_line(state.input_line, argument_capacity, line_kind::answer)) return false;
    store_line(state.input_line, argument_column, meaning);
    return true;
}

screen after_message(int row, const char* message, int erase_length) {
    return show_message(row, message, erase_length) ? screen::statement_entry : screen::finished;
}

}  // namespace

screen start_statement_list() {
    state.next_line = 1;
    draw_statement_page();
    return screen::statement_entry;
}

screen enter_statements() {
    if (state.list_row > last_list_row) draw_statement_page();
    move_cursor(1, guidance_row);
    write_spaces(67);
    move_cursor(1, prompt_row);
    write_spaces(80);
    write_line_number();
    move_cursor(1, prompt_row);
    write_text("Command for line %d> ", state.next_line);
    if (!read_command()) return screen::finished;

    if (std::strcmp(state.input_line, "REM") == 0) {
        return after_message(guidance_row, rem_message, 45);
    }
    const quil::statement_kind* entered = quil::find_statement_kind(state.input_line);
    if (entered == nullptr) return after_message(guidance_row, not_recognised_message, 39);
    if (!fits(*entered)) {
        return after_message(guidance_row, memory_full_message, sizeof memory_full_message - 1);
    }

    store_line(entered->keyword, keyword_column, entered->meaning);
    const argument_prompt* prompts = prompts_for(*entered);
    for (int i = 0; i < entered->arguments; ++i) {
        if (!take_argument(prompts[i], entered->argument_meanings[i])) return screen::finished;
    }
    return entered == end_statement ? screen::top_level : screen::statement_entry;
}

}  // namespace mq::editor

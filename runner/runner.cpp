#include "runner/runner.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "toolkit/file_names.h"
#include "toolkit/screen.h"

namespace mq::runner {

runner_state state;

namespace {

constexpr char press_a_key[] = "Please press a key";
constexpr char answer_prompt[] = "Please enter your respose to that question";
constexpr char answer_guide[] = "........................................";
constexpr char too_long_message[] = "Program too long to run.  Press any key";
constexpr char unreadable_message[] = "Cannot read the program.  Press any key";

constexpr program_line empty_line = {};

char upper_case(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// A line past the table reads as an empty line: the operands of a statement
// among the last lines of a full table.
const program_line& line_at(std::int32_t number) {
    return number > 0 && number < program_slots ? state.program_lines[number] : empty_line;
}

// A keyword line holds exactly its upper-case keyword and a newline.
bool holds(std::int32_t number, const char* keyword_line) {
    return std::strncmp(line_at(number), keyword_line, sizeof(program_line)) == 0;
}

// The last answer equals an expected-answer line when the line holds the
// answer and its newline, letters a to z compared without case.
bool answer_matches(const program_line& expected) {
    int i = 0;
    for (; state.typed_answer[i] != '\0'; ++i) {
        if (upper_case(expected[i]) != upper_case(state.typed_answer[i])) return false;
    }
    return expected[i] == '\n' && expected[i + 1] == '\0';
}

void write_line_at(int column, std::int32_t row, const program_line& line) {
    move_cursor(column, row);
    write_text("%s", line);
}

// PAUSE: a key, the prompt erased. Returns false when the input ended.
bool pause_for_key() {
    move_cursor(1, 25);
    write_spaces(74);
    write_at(1, 25, press_a_key);
    if (wait_for_key() == key_end_of_input) return false;
    move_cursor(1, 25);
    write_spaces(21);
    return true;
}

// ASK: the question, the yellow guide, the answer read over it. Returns
// false when the input ended.
bool ask_question() {
    ++state.current_line;
    write_line_at(5, state.output_row, line_at(state.current_line));
    write_at(1, 25, answer_prompt);
    set_text_colour(colour_yellow);
    write_at(5, 20, answer_guide);
    set_text_colour(colour_white);
    move_cursor(5, 20);
    if (!read_line(state.typed_answer, typed_answer_size, line_kind::answer)) return false;
    move_cursor(1, 25);
    write_spaces(47);
    return true;
}

// IF: the expected answer, then the conclusion for a differing answer, then
// the one for a matching answer; records one of the two.
void record_conclusion() {
    ++state.current_line;
    state.current_line += answer_matches(line_at(state.current_line)) ? 2 : 1;
    if (state.next_conclusion < conclusion_slots) {
        std::memcpy(state.conclusions[state.next_conclusion], line_at(state.current_line),
                    sizeof(program_line));
        ++state.next_conclusion;
    }
}

}  // namespace

stage ask_for_program() {
    draw_title_frame();
    write_at(1, 23, "Please enter the name of the program to run");
    move_cursor(1, 25);
    if (!read_line(state.program_filename, name_capacity, file_names(quil::program_extension)))
        return stage::finished;
    std::strcat(state.program_filename, quil::program_extension);
    return stage::loading;
}

stage load_program() {
    const int descriptor = open(state.program_filename, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return stage::finished;
    descriptor_source source(descriptor);
    const quil::load_outcome outcome =
        quil::load_program_lines(source, state.program_lines, program_slots, state.next_line);
    close(descriptor);
    state.output_row = first_output_row;
    switch (outcome) {
        case quil::load_outcome::loaded:
            return stage::run_screen;
        case quil::load_outcome::too_long:
            return stage::too_long;
        case quil::load_outcome::read_failed:
            return stage::unreadable;
    }
    return stage::finished;
}

stage refuse_program(const char* message) {
    write_at(1, 25, message);
    if (wait_for_key() == key_end_of_input) return stage::finished;
    move_cursor(1, 25);
    write_spaces(static_cast<int>(std::strlen(message)));
    return stage::finished;
}

stage show_run_screen() {
    draw_title_frame();
    move_cursor(40, 1);
    for (char& c : state.program_filename)
        c = upper_case(c);
    write_text("%s", state.program_filename);
    state.current_line = 1;
    state.next_conclusion = 1;
    return stage::statement;
}

// Each check looks at the line current_line designates when the check is
// made: PRINT, ASK and IF move it to their operands, and the later checks of
// the same pass look at the operand line they ended on.
stage examine_line() {
    if (state.current_line >= state.next_line - 1) return stage::finished;
    if (holds(state.current_line, "CLS\n")) {
        draw_title_frame();
        state.output_row = first_output_row;
    }
    if (holds(state.current_line, "PAUSE\n") && !pause_for_key()) return stage::finished;
    if (holds(state.current_line, "PRINT\n")) {
        ++state.current_line;
        write_line_at(5, state.output_row, line_at(state.current_line));
        ++state.output_row;
    }
    if (holds(state.current_line, "ASK\n") && !ask_question()) return stage::finished;
    if (holds(state.current_line, "IF\n")) record_conclusion();
    if (holds(state.current_line, "CONCLUSIONS\n")) return stage::conclusions;
    move_cursor(1, 4);
    write_spaces(49);
    ++state.current_line;
    return stage::statement;
}

stage show_conclusions() {
    draw_title_frame();
    state.output_row = first_output_row;
    for (std::int32_t j = 1; j < state.next_conclusion; ++j) {
        write_line_at(5, state.output_row, state.conclusions[j]);
        ++state.output_row;
    }
    write_at(1, 25, press_a_key);
    if (wait_for_key() == key_end_of_input) return stage::finished;
    move_cursor(1, 25);
    write_spaces(19);
    return stage::finished;
}

void run_runner() {
    std::memset(&state, 0, sizeof state);
    stage current = stage::name_prompt;
    while (current != stage::finished) {
        switch (current) {
            case stage::name_prompt:
                current = ask_for_program();
                break;
            case stage::loading:
                current = load_program();
                break;
            case stage::too_long:
                current = refuse_program(too_long_message);
                break;
            case stage::unreadable:
                current = refuse_program(unreadable_message);
                break;
            case stage::run_screen:
                current = show_run_screen();
                break;
            case stage::statement:
                current = examine_line();
                break;
            case stage::conclusions:
                current = show_conclusions();
                break;
            case stage::finished:
                break;
        }
    }
}

}  // namespace mq::runner

/*
 * Runs one consultation on the text screen, from the typed program name to the list of
 * conclusions. run_runner clears the shared state, then calls one stage function after another,
 * each returning the stage to follow, until one returns finished. Loading fills the consultation
 * part of state, the run screen starts it, and each statement pass has the engine examine one
 * line. The engine calls back into screen_events, which draws, reads input and keeps the output
 * row and the answers in that same global state, so these callbacks fit only a run that works on
 * state itself.
 */
#include "runner/runner.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "quil/program_reader.h"
#include "toolkit/descriptor.h"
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

void write_line_at(int column, std::int32_t row, const quil::program_line& line) {
    move_cursor(column, row);
    // The line goes in as an argument, not as the format, so a percent sign in a program's text
    // prints as it stands.
    write_text("%s", line);
}

// The runner's screens as the engine's events: texts from column 5 on
// output_row, the answer read on row 20, the prompts on row 25.
class screen_events final : public quil::consultation_events {
  public:
    void clear_output() override {
        draw_title_frame();
        state.output_row = quil::first_output_row;
    }

    // PAUSE: a key, the prompt erased.
    bool pause() override {
        move_cursor(1, 25);
        write_spaces(74);
        write_at(1, 25, press_a_key);
        if (wait_for_key() == key_end_of_input) return false;
        move_cursor(1, 25);
        write_spaces(21);
        return true;
    }

    void print(const quil::program_line& message) override {
        write_line_at(5, state.output_row, message);
        ++state.output_row;
    }

    // ASK: the question, the yellow guide, the answer read over it.
    bool ask(const quil::program_line& question, char* answer) override {
        // output_row is not advanced here, unlike in print, so the next PRINT or ASK writes on the
        // question's row.
        write_line_at(5, state.output_row, question);
        write_at(1, 25, answer_prompt);
        set_text_colour(colour_yellow);
        write_at(5, quil::answer_row, answer_guide);
        set_text_colour(colour_white);
        move_cursor(5, quil::answer_row);
        // The F1 page is offered only while this answer is read; it is withdrawn before the result
        // is tested, so neither outcome leaves it set.
        set_line_help(show_why_page);
        const bool taken = read_line(answer, quil::typed_answer_size, line_kind::answer);
        set_line_help(nullptr);
        if (!taken) return false;
        // answers_given does not count this answer yet, so it serves as the index: the first
        // answer goes to entry 0.
        if (state.answers_given < max_answers)
            std::memcpy(state.given_answers[state.answers_given], answer, quil::typed_answer_size);
        move_cursor(1, 25);
        write_spaces(47);
        return true;
    }

    void line_done() override {
        move_cursor(1, 4);
        write_spaces(49);
    }
};

screen_events screen;

}  // namespace

stage ask_for_program() {
    draw_title_frame();
    write_at(1, 23, "Please enter the name of the program to run");
    move_cursor(1, 25);
    if (!read_line(state.program_filename, name_capacity, file_names(quil::program_extension)))
        return stage::finished;
    // At most 23 typed characters, 4 of extension and the terminator fill the 28 bytes exactly; a
    // larger name_capacity needs a larger program_filename.
    std::strcat(state.program_filename, quil::program_extension);
    return stage::loading;
}

stage load_program() {
    // The file system's name for it: each character beyond ASCII in UTF-8.
    char path[3 * program_filename_size + 1];
    if (!name_to_path(state.program_filename, path, sizeof path)) return stage::finished;
    std::string reason;
    // Clears and fills only the consultation part of state, which is why output_row is set
    // separately below. The reason text is not shown: a file that cannot be opened ends the runner
    // without a message.
    const quil::program_read read = quil::read_program(path, state, reason);
    state.output_row = quil::first_output_row;
    switch (read) {
        case quil::program_read::loaded:
            return stage::run_screen;
        case quil::program_read::cannot_open:
            return stage::finished;
        case quil::program_read::too_long:
            return stage::too_long;
        case quil::program_read::not_regular:
        case quil::program_read::read_failed:
        // Arises only when a caller asks for all the bytes; listed so that the switch covers every
        // result.
        case quil::program_read::tail_too_long:
            return stage::unreadable;
    }
    return stage::finished;
}

stage refuse_program(const char* message) {
    write_at(1, 25, message);
    // Both ways end the runner; the message is erased only after a real key.
    if (wait_for_key() == key_end_of_input) return stage::finished;
    move_cursor(1, 25);
    write_spaces(static_cast<int>(std::strlen(message)));
    return stage::finished;
}

stage show_run_screen() {
    draw_title_frame();
    move_cursor(40, 1);
    // The file is already loaded by now, so the change of case affects only the heading.
    for (char& c : state.program_filename)
        c = quil::upper_case(c);
    write_text("%s", state.program_filename);
    quil::start_consultation(state);
    return stage::statement;
}

stage examine_line() {
    switch (quil::consult_line(state, screen)) {
        case quil::step_result::next_line:
            return stage::statement;
        case quil::step_result::conclusions:
            return stage::conclusions;
        case quil::step_result::past_end:
        case quil::step_result::no_input:
            break;
    }
    return stage::finished;
}

stage show_conclusions() {
    draw_title_frame();
    state.output_row = quil::first_output_row;
    // Each conclusion on the next row; a list longer than the screen
    // scrolls, and only what stays on it is stored.
    const std::int32_t listed = state.next_conclusion - 1;
    // Conclusions start at slot 1: with next_conclusion at 4, slots 1 to 3 are listed.
    write_rows(5, state.output_row, state.conclusions[1], sizeof(quil::program_line), listed);
    state.output_row += listed;
    write_at(1, 25, press_a_key);
    if (wait_for_key() == key_end_of_input) return stage::finished;
    move_cursor(1, 25);
    write_spaces(19);
    return stage::finished;
}

void run_runner() {
    // Covers the engine's part alone, so the name and row are reset by hand; given_answers may
    // keep old text, since only entries below answers_given are read.
    quil::clear_consultation(state);
    std::memset(state.program_filename, 0, sizeof state.program_filename);
    state.output_row = 0;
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

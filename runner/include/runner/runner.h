// The program runner: asks for a program's name, loads its program file and
// runs it as a consultation, as one loop over the runner's stages.
#pragma once

#include <cstdint>

#include "quil/consultation.h"

namespace mq::runner {

inline constexpr int program_filename_size = 28;
inline constexpr int name_capacity = 24;  // 23 typed characters leave room for ".MQP"

// The runner's stages. Each pass of a stage returns the stage that comes next.
enum class stage : std::uint8_t {
    name_prompt,
    loading,
    too_long,    // more lines than the table holds: nothing runs
    unreadable,  // a read failed while loading: nothing runs
    run_screen,
    statement,  // one program line examined per pass
    conclusions,
    finished,
};

// All runner state, zero when the runner starts: the consultation the
// engine works on, and what the screens add to it.
// Each ASK takes two lines, its keyword and its question, and a run passes
// each line once: the most answers a run can take.
inline constexpr std::int32_t max_answers = quil::program_slots / 2 + 1;

struct runner_state : quil::consultation {
    char program_filename[program_filename_size];
    std::int32_t output_row;  // row of the next PRINT text or ASK question; no upper bound
    // Every answer taken, as typed, for the page that explains a question:
    // answer n (from 1) is given_answers[n - 1]. Only the answers taken so
    // far are read, so the table costs no page until answers fill it.
    char given_answers[max_answers][quil::typed_answer_size];
};

extern runner_state state;

// One pass of each stage.
stage ask_for_program();
stage load_program();
stage refuse_program(const char* message);
stage show_run_screen();
stage examine_line();
stage show_conclusions();

// The page F1 shows at an answer prompt: why the question at
// state.current_line is asked, paged as the help viewer pages; Escape or
// the last page's key goes back to the prompt.
void show_why_page();

// The whole runner, from a fresh state to its end: the file that cannot be
// opened, the run past its last line, the conclusions screen, or the end of input.
void run_runner();

}  // namespace mq::runner

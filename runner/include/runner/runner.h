// The program runner: asks for a program's name, loads its program file and
// runs it as a consultation, as one loop over the runner's stages.
#pragma once

#include <cstdint>

#include "quil/program_file.h"

namespace mq::runner {

// The editor saves up to 299 lines at a time and SAVE appends, so the table
// is far larger than one save; a longer file is refused whole.
inline constexpr std::int32_t max_program_lines = 32000;
inline constexpr std::int32_t program_slots = max_program_lines + 1;  // slot 0 unused
// Two IF lines that are carried out lie at least three slots apart, so a full
// table records at most (max_program_lines + 2) / 3 conclusions.
inline constexpr std::int32_t conclusion_slots = (max_program_lines + 2) / 3 + 1;
inline constexpr int program_filename_size = 28;
inline constexpr int name_capacity = 24;      // 23 typed characters leave room for ".MQP"
inline constexpr int typed_answer_size = 41;  // the 40 positions of the guide
inline constexpr int first_output_row = 6;

using program_line = char[quil::line_slot_size];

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

// All runner state, zero when the runner starts.
struct runner_state {
    char program_filename[program_filename_size];
    program_line program_lines[program_slots];
    std::int32_t next_line;     // the slot the next read went into: one past the last read
    std::int32_t current_line;  // the line being examined; only ever grows
    std::int32_t output_row;    // row of the next PRINT text or ASK question; no upper bound
    char typed_answer[typed_answer_size];
    program_line conclusions[conclusion_slots];
    std::int32_t next_conclusion;
};

extern runner_state state;

// One pass of each stage.
stage ask_for_program();
stage load_program();
stage refuse_program(const char* message);
stage show_run_screen();
stage examine_line();
stage show_conclusions();

// The whole runner, from a fresh state to its end: the file that cannot be
// opened, the run past its last line, the conclusions screen, or the end of input.
void run_runner();

}  // namespace mq::runner

// The consultation engine: walks the loaded program line by line, carries
// out CLS, PAUSE, PRINT, ASK, IF and CONCLUSIONS, and records conclusions.
// It draws nothing and reads nothing itself: whoever drives it (the runner's
// screens, or mq run) supplies the answers and is told what happens.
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
inline constexpr int typed_answer_size = 41;  // the 40 positions of the guide

using program_line = char[quil::line_slot_size];

// How one conclusion came to be recorded, for explaining it. Line numbers
// are slots of the program table; 0 means none.
struct conclusion_source {
    std::int32_t if_line;          // the IF that recorded it
    std::int32_t conclusion_line;  // the line copied into the conclusions
    std::int32_t question_line;    // the question of the last ASK before it
    std::int32_t answer_number;    // which answer was compared, from 1; 0 before any ASK
    bool matched;                  // the answer equalled the expected answer
};

// What the engine hands to the one who drives it.
class consultation_events {
  public:
    // CLS.
    virtual void clear_output() = 0;
    // PAUSE: false when no key can come any more.
    virtual bool pause() = 0;
    // PRINT, with its message line as stored.
    virtual void print(const program_line& message) = 0;
    // ASK, with its question line as stored: places the answer, at most
    // typed_answer_size - 1 characters and a terminator, in answer. False
    // when no answer can come any more; answer is then left as it was.
    virtual bool ask(const program_line& question, char* answer) = 0;
    // Called after every line examined that did not end the run.
    virtual void line_done() {}

  protected:
    ~consultation_events() = default;
};

// The state of one consultation, zero before it starts.
struct consultation {
    program_line program_lines[program_slots];
    std::int32_t next_line;     // the slot the next read went into: one past the last read
    std::int32_t current_line;  // the line being examined; only ever grows
    char typed_answer[typed_answer_size];
    std::int32_t answers_given;       // ASKs answered so far
    std::int32_t last_question_line;  // the question line of the last ASK; 0 before any
    program_line conclusions[conclusion_slots];
    conclusion_source sources[conclusion_slots];
    std::int32_t next_conclusion;
};

// What one examined line leads to.
enum class step_result : std::uint8_t {
    next_line,    // go on with the next line
    conclusions,  // a CONCLUSIONS line: the run shows its conclusions and ends
    past_end,     // the run passed its last line without a CONCLUSIONS
    no_input,     // PAUSE or ASK found that no more input can come
};

// Loads the program from an open descriptor into run.program_lines, which
// must be zero (the loader stores nothing for a read that finds no data).
quil::load_outcome load_consultation(consultation& run, int descriptor);

// Makes run zero again after an earlier run, clearing only the table slots
// that run wrote: a state that is zero already (static storage, never used)
// is left untouched, so that its tables stay unmapped until a program fills
// them.
void clear_consultation(consultation& run);

// Starts the run at line 1 with no answer and no conclusion.
void start_consultation(consultation& run);

// Examines the line at run.current_line and carries it out.
step_result consult_line(consultation& run, consultation_events& events);

// A line of the table; a number outside it reads as an empty line.
const program_line& consultation_line(const consultation& run, std::int32_t number);

}  // namespace mq::runner

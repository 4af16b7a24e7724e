// The consultation engine: the one model of how a QUIL program runs. It
// walks the loaded program line by line, carries out CLS, PAUSE, PRINT, ASK,
// IF and CONCLUSIONS, and records conclusions. It draws nothing and reads
// nothing itself: whoever drives it (the runner's screens, mq run, the
// explorer behind mq check) supplies the answers and is told what happens.
//
// In short:
//   load_consultation(run, fd)   fills the program table from a file, as the
//                                runner loads it, and the slot-to-file-line map
//   clear_consultation(run)      zero again after an earlier run
//   start_consultation(run)      line 1, no answer, no conclusion
//   consult_line(run, events)    one pass of the runner's statement loop: the
//                                line at run.current_line examined and carried out
//   file_line(run, slot)         the file's line a slot was loaded from
//
// consultation_events is what a driver supplies and observes. The screen
// work is pure virtual; everything else has a default that a concrete run
// keeps:
//   clear_output, pause, print, ask   CLS, PAUSE, PRINT and ASK on the screen
//   decide(run, if_line, matched)     the IF's outcome: true records the
//                                     conclusion for a matching answer. A
//                                     concrete run returns matched; an explorer
//                                     may choose either outcome
//   carried_out(run, slot, keyword)   each statement carried out, where its
//                                     keyword line stands
//   passed_over(run, slot)            a line examined as a statement that is
//                                     no keyword line (message text, "END", a
//                                     near miss such as "print"), so nothing
//                                     happens
//   recorded(run, source)             each IF's conclusion as it is recorded
//   line_done()                       after each line examined that did not end
//                                     the run
// Lines are slots of the program table, from 1; file_line maps them to the
// file's numbering, which differs once a long line was split.
//
// The state is fixed-size and the run path allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "quil/program_file.h"

namespace mq::quil {

// The editor saves up to 299 lines at a time and SAVE appends, so the table
// is far larger than one save; a longer file is refused whole.
inline constexpr std::int32_t max_program_lines = 32000;
inline constexpr std::int32_t program_slots = max_program_lines + 1;  // slot 0 unused
// Two IF lines that are carried out lie at least three slots apart, so a full
// table records at most (max_program_lines + 2) / 3 conclusions.
inline constexpr std::int32_t conclusion_slots = (max_program_lines + 2) / 3 + 1;
inline constexpr int typed_answer_size = 41;  // the 40 positions of the guide

// Where the runner's screen shows what a program writes: PRINT texts and ASK
// questions from first_output_row down (CLS goes back to it), the answer on
// answer_row.
inline constexpr int first_output_row = 6;
inline constexpr int answer_row = 20;
// The conclusions screen lists them from first_output_row down to the row
// above the lower rule: 18 of them; the first of a longer list scroll away.
inline constexpr int conclusion_rows = 23 - first_output_row + 1;

// The bytes an answer can hold: what the console's line input and mq run's
// answer reader take as typed characters (printable ASCII and 0x80 to 0xFF;
// 127 is Backspace).
constexpr bool typable_answer_byte(unsigned char byte) {
    return byte >= 32 && byte != 127;
}

using program_line = char[line_slot_size];

// The statements the engine carries out ("END" is not one of them).
enum class keyword : std::uint8_t { cls, pause, print, ask, if_answer, conclusions };

// The keyword's line as it stands in a program: "CLS", "IF", ...
constexpr const char* keyword_text(keyword k) {
    switch (k) {
        case keyword::cls:
            return "CLS";
        case keyword::pause:
            return "PAUSE";
        case keyword::print:
            return "PRINT";
        case keyword::ask:
            return "ASK";
        case keyword::if_answer:
            return "IF";
        case keyword::conclusions:
            return "CONCLUSIONS";
    }
    return "";
}

// How one conclusion came to be recorded, for explaining it. Line numbers
// are slots of the program table; 0 means none.
struct conclusion_source {
    std::int32_t if_line;          // the IF that recorded it; its expected answer is the next line
    std::int32_t conclusion_line;  // the line copied into the conclusions
    std::int32_t question_line;    // the question of the last ASK before it
    std::int32_t answer_number;    // which answer was compared, from 1; 0 before any ASK
    bool matched;                  // the IF recorded the conclusion for a matching answer
};

struct consultation;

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

    // The outcome of the IF at if_line, whose comparison of the last answer
    // with its expected answer gave matched.
    virtual bool decide(const consultation& run, std::int32_t if_line, bool matched);
    // A statement carried out, with the slot of its keyword line.
    virtual void carried_out(const consultation& run, std::int32_t slot, keyword k);
    // A line examined as a statement that holds no keyword line.
    virtual void passed_over(const consultation& run, std::int32_t slot);
    // An IF's conclusion, just recorded.
    virtual void recorded(const consultation& run, const conclusion_source& source);
    // Called after every line examined that did not end the run.
    virtual void line_done() {}

  protected:
    ~consultation_events() = default;
};

// The events of a driver that draws nothing (the tools, and tests): CLS and
// PRINT leave no mark and PAUSE goes on at once, so that only the answers,
// and whatever else it watches, are the driver's own.
class screenless_events : public consultation_events {
  public:
    void clear_output() override {}
    bool pause() override { return true; }
    void print(const program_line&) override {}

  protected:
    ~screenless_events() = default;
};

// The state of one consultation, zero before it starts.
struct consultation {
    program_line program_lines[program_slots];
    // The file's line each slot was loaded from; 0 past the loaded slots.
    std::int32_t file_lines[program_slots];
    std::int32_t next_line;     // the slot the next read went into: one past the last read
    std::int32_t current_line;  // the line being examined; only ever grows
    char typed_answer[typed_answer_size];
    std::int32_t answers_given;       // ASKs answered so far
    std::int32_t last_question_line;  // the question line of the last ASK; 0 before any
    program_line conclusions[conclusion_slots];
    conclusion_source sources[conclusion_slots];
    std::int32_t next_conclusion;
};

// How far one pass of consult_line moves current_line on when the run goes
// on: at least one line, at most six (PRINT, ASK and IF each take their
// operand lines in the same pass, an IF up to three, and the pass ends one
// line further on).
inline constexpr std::int32_t max_pass_advance = 6;

// What one examined line leads to.
enum class step_result : std::uint8_t {
    next_line,    // go on with the next line
    conclusions,  // a CONCLUSIONS line: the run shows its conclusions and ends
    past_end,     // the run passed its last line without a CONCLUSIONS
    no_input,     // PAUSE or ASK found that no more input can come
};

// Loads the program from an open descriptor into run.program_lines, which
// must be zero (the loader stores nothing for a read that finds no data),
// and numbers the slots with the file's lines.
load_outcome load_consultation(consultation& run, int descriptor);

// The same from bytes in memory.
load_outcome load_consultation(consultation& run, const char* bytes, std::size_t size);

// Makes run zero again after an earlier run, clearing only the table slots
// that run wrote: a state that is zero already (static storage, never used)
// is left untouched, so that its tables stay unmapped until a program fills
// them.
void clear_consultation(consultation& run);

// Starts the run at line 1 with no answer and no conclusion.
void start_consultation(consultation& run);

// Examines the line at run.current_line and carries it out.
step_result consult_line(consultation& run, consultation_events& events);

// Whether a slot is the keyword line of keyword ("ASK", say): it holds
// exactly the upper-case keyword and a newline. This is the one test of a
// keyword line: the statement loop makes it, and every tool asks it. The
// first letter tells most lines apart before the rest is compared.
inline bool is_keyword_line(const program_line& line, std::string_view keyword) {
    const std::size_t length = keyword.size();
    return length + 2 <= sizeof(program_line) && line[0] == keyword[0] &&
           std::memcmp(line, keyword.data(), length) == 0 && line[length] == '\n' &&
           line[length + 1] == '\0';
}

// The statement of the editor's grammar whose keyword line a slot is (END
// among them, which the run passes over); nullptr for any other line.
const statement_kind* keyword_line_kind(const program_line& line);

// ---- IF, as the run reads it ------------------------------------------

// What an IF's comparison sees of each byte of an answer and of an expected
// answer: the two are equal when, byte by byte, these agree. A tool that
// groups expected answers as the run tells them apart keys them by it.
constexpr char compared_byte(char c) {
    return upper_case(c);
}

// Whether a typed answer (a C string of at most typed_answer_size - 1
// bytes) equals an expected-answer line, as an IF compares them.
bool answer_matches(const char* typed, const program_line& expected);

// Why no typed answer can ever equal an expected-answer line.
enum class never_matched : std::uint8_t {
    no,              // some typed answer equals it
    cut,             // the slot is full without a newline: the line went on in the next slot
    no_line_end,     // the file ends inside the line, so the slot holds no newline
    nul_byte,        // a NUL byte before the newline, which no typed answer holds
    untypable_byte,  // a control byte that the console takes as no typed character
};
never_matched why_never_matched(const program_line& expected);

// The lines of the IF at if_line: the expected answer, and the conclusion
// the IF records for each outcome.
constexpr std::int32_t expected_answer_line(std::int32_t if_line) {
    return if_line + 1;
}
constexpr std::int32_t recorded_line(std::int32_t if_line, bool matched) {
    return if_line + (matched ? 3 : 2);
}

// A line of the table; a number outside it reads as an empty line.
inline const program_line& consultation_line(const consultation& run, std::int32_t number) {
    static constexpr program_line empty_line = {};
    return number > 0 && number < program_slots ? run.program_lines[number] : empty_line;
}

// The file's line a slot came from (the read that met the end of the data
// counts as the line after the last); 0 past the loaded slots.
std::int32_t file_line(const consultation& run, std::int32_t slot);

// The last slot that holds data from the file, 0 for none: the read that
// met the end of the data after a final line end stored nothing. A line
// after it lies past the end of the file, and reads as an empty line.
std::int32_t last_data_slot(const consultation& run);

}  // namespace mq::quil

#include "quil/consultation.h"

#include <algorithm>
#include <cstring>

#include "toolkit/text_input.h"

namespace mq::quil {
namespace {

bool holds(const consultation& run, std::int32_t number, std::string_view keyword) {
    return is_keyword_line(consultation_line(run, number), keyword);
}

bool ask_question(consultation& run, consultation_events& events) {
    events.carried_out(run, run.current_line, keyword::ask);
    ++run.current_line;
    if (!events.ask(consultation_line(run, run.current_line), run.typed_answer)) return false;
    ++run.answers_given;
    run.last_question_line = run.current_line;
    return true;
}

// IF: the expected answer, then the conclusion for a differing answer, then
// the one for a matching answer; records one of the two.
void record_conclusion(consultation& run, consultation_events& events) {
    events.carried_out(run, run.current_line, keyword::if_answer);
    conclusion_source source = {};
    source.if_line = run.current_line;
    source.question_line = run.last_question_line;
    source.answer_number = run.answers_given;
    run.current_line = expected_answer_line(source.if_line);
    const bool matched =
        answer_matches(run.typed_answer, consultation_line(run, run.current_line));
    source.matched = events.decide(run, source.if_line, matched);
    run.current_line = recorded_line(source.if_line, source.matched);
    source.conclusion_line = run.current_line;
    if (run.next_conclusion < conclusion_slots) {
        std::memcpy(run.conclusions[run.next_conclusion], consultation_line(run, run.current_line),
                    sizeof(program_line));
        run.sources[run.next_conclusion] = source;
        ++run.next_conclusion;
    }
    events.recorded(run, source);
}

// Numbers the loaded slots with the file's lines: a slot without a newline
// was cut from a longer line, which goes on in the next slot. The read that
// met the end of the data counts as the line after the last.
void number_file_lines(consultation& run) {
    const std::int32_t end = run.next_line < program_slots ? run.next_line : program_slots;
    std::int32_t line = 1;
    for (std::int32_t slot = 1; slot < end; ++slot) {
        run.file_lines[slot] = line;
        if (std::memchr(run.program_lines[slot], '\n', sizeof(program_line)) != nullptr) ++line;
    }
}

load_outcome load_from(consultation& run, byte_source& source) {
    const load_outcome outcome =
        load_program_lines(source, run.program_lines, program_slots, run.next_line);
    number_file_lines(run);
    return outcome;
}

}  // namespace

// The answer equals the expected-answer line when the line holds the
// answer and its newline, each byte compared as compared_byte sees it.
bool answer_matches(const char* typed, const program_line& expected) {
    int i = 0;
    for (; typed[i] != '\0'; ++i) {
        if (i + 2 > line_slot_size || compared_byte(expected[i]) != compared_byte(typed[i]))
            return false;
    }
    return expected[i] == '\n' && expected[i + 1] == '\0';
}

never_matched why_never_matched(const program_line& expected) {
    const void* newline = std::memchr(expected, '\n', sizeof(program_line));
    const std::size_t length = strnlen(expected, sizeof(program_line));
    if (newline == nullptr) {
        if (length < sizeof(program_line) - 1) return never_matched::no_line_end;
        return never_matched::cut;
    }
    const auto end = static_cast<std::size_t>(static_cast<const char*>(newline) - expected);
    if (length < end) return never_matched::nul_byte;
    for (std::size_t i = 0; i < end; ++i) {
        if (!typable_answer_byte(static_cast<unsigned char>(expected[i])))
            return never_matched::untypable_byte;
    }
    return never_matched::no;
}

const statement_kind* keyword_line_kind(const program_line& line) {
    for (const statement_kind& kind : statement_kinds) {
        // The first letter tells most lines apart before the keyword's length is taken.
        if (line[0] == kind.keyword[0] && is_keyword_line(line, kind.keyword)) return &kind;
    }
    return nullptr;
}

bool consultation_events::decide(const consultation&, std::int32_t, bool matched) {
    return matched;
}
void consultation_events::carried_out(const consultation&, std::int32_t, keyword) {}
void consultation_events::passed_over(const consultation&, std::int32_t) {}
void consultation_events::recorded(const consultation&, const conclusion_source&) {}

std::int32_t file_line(const consultation& run, std::int32_t slot) {
    return slot > 0 && slot < program_slots ? run.file_lines[slot] : 0;
}

std::int32_t last_data_slot(const consultation& run) {
    std::int32_t last = std::clamp(run.next_line - 1, 0, program_slots - 1);
    if (last >= 1 && run.program_lines[last][0] == '\0' &&
        std::memchr(run.program_lines[last], '\n', sizeof(program_line)) == nullptr)
        --last;
    return last;
}

load_outcome load_consultation(consultation& run, int descriptor) {
    descriptor_source source(descriptor);
    return load_from(run, source);
}

load_outcome load_consultation(consultation& run, const char* bytes, std::size_t size) {
    memory_source source(bytes, size);
    return load_from(run, source);
}

void clear_consultation(consultation& run) {
    // Slots from 1 up to the counter are the only ones a load or a run writes.
    const auto used = [](std::int32_t next, std::int32_t slots) {
        return static_cast<std::size_t>(std::clamp(next, 0, slots));
    };
    const std::size_t lines = used(run.next_line, program_slots);
    std::memset(run.program_lines, 0, sizeof(program_line) * lines);
    std::memset(run.file_lines, 0, sizeof(std::int32_t) * lines);
    const std::size_t conclusions = used(run.next_conclusion, conclusion_slots);
    std::memset(run.conclusions, 0, sizeof(program_line) * conclusions);
    std::memset(run.sources, 0, sizeof(conclusion_source) * conclusions);
    run.next_line = 0;
    run.current_line = 0;
    std::memset(run.typed_answer, 0, sizeof run.typed_answer);
    run.answers_given = 0;
    run.last_question_line = 0;
    run.next_conclusion = 0;
}

void start_consultation(consultation& run) {
    run.current_line = 1;
    run.next_conclusion = 1;
    run.answers_given = 0;
    run.last_question_line = 0;
    std::memset(run.typed_answer, 0, sizeof run.typed_answer);
}

// Each check looks at the line current_line designates when the check is
// made: PRINT, ASK and IF move it to their operands, and the later checks of
// the same pass look at the operand line they ended on. A line that no check
// takes was passed over; since only a check that takes its line moves
// current_line, that is the line the pass began with.
step_result consult_line(consultation& run, consultation_events& events) {
    if (run.current_line >= run.next_line - 1) return step_result::past_end;
    bool acted = false;
    if (holds(run, run.current_line, "CLS")) {
        acted = true;
        events.carried_out(run, run.current_line, keyword::cls);
        events.clear_output();
    }
    if (holds(run, run.current_line, "PAUSE")) {
        acted = true;
        events.carried_out(run, run.current_line, keyword::pause);
        if (!events.pause()) return step_result::no_input;
    }
    if (holds(run, run.current_line, "PRINT")) {
        acted = true;
        events.carried_out(run, run.current_line, keyword::print);
        ++run.current_line;
        events.print(consultation_line(run, run.current_line));
    }
    if (holds(run, run.current_line, "ASK")) {
        acted = true;
        if (!ask_question(run, events)) return step_result::no_input;
    }
    if (holds(run, run.current_line, "IF")) {
        acted = true;
        record_conclusion(run, events);
    }
    if (holds(run, run.current_line, "CONCLUSIONS")) {
        events.carried_out(run, run.current_line, keyword::conclusions);
        return step_result::conclusions;
    }
    if (!acted) events.passed_over(run, run.current_line);
    events.line_done();
    ++run.current_line;
    return step_result::next_line;
}

}  // namespace mq::quil

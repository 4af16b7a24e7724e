// The explorer against concrete runs: random program bytes, then a zero
// byte, then answers one a line. Everything a concrete run of the engine
// does (each line examined, carried out or passed over, each IF's outcome,
// how the run ends) must be among what the exploration found; for every
// finding code of mq check, what it claims of all runs holds for this one,
// and what the run shows that a code claims of some run is reported; and
// each branch's witness, fed to a concrete run, must take that branch.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "mq/tools.h"
#include "quil/consultation.h"
#include "quil/explorer.h"

namespace {

using namespace mq::quil;

consultation concrete;
consultation scratch;

// Aborts with the line of the check that failed.
void check_at(bool holds, int line) {
    if (holds) return;
    std::fprintf(stderr, "explorer_fuzz.cpp:%d: check failed\n", line);
    std::abort();
}
#define check(holds) check_at((holds), __LINE__)

// A concrete run fed a list of answers; writes down what it does.
class concrete_events final : public consultation_events {
  public:
    explicit concrete_events(const std::vector<std::string>& answers) : answers_(answers) {}

    void clear_output() override {
        row = first_output_row;
        overflowed = false;
    }
    bool pause() override { return true; }
    // The engine hands over an operand with its current line on it.
    void print(const program_line&) override { operands.push_back(concrete.current_line); }
    bool ask(const program_line& question, char* answer) override {
        operands.push_back(concrete.current_line);
        if (next_ == answers_.size()) return false;
        const std::string& a = answers_[next_++];
        std::memcpy(answer, a.c_str(), a.size() + 1);
        asked = true;
        since_ask.clear();
        const std::string text(question, strnlen(question, sizeof(program_line)));
        for (const std::string& before : questions)
            if (before == text) repeated.push_back(last_ask);
        questions.push_back(text);
        return true;
    }
    void carried_out(const consultation& run, std::int32_t slot, keyword k) override {
        statements.push_back({slot, k});
        if (k == keyword::if_answer && !asked) ifs_before_ask.push_back(slot);
        if (k == keyword::if_answer && !asks.empty()) asks.back().compared = true;
        if (k == keyword::ask) {
            asks.push_back({slot, false});
            last_ask = slot;
        }
        if (k == keyword::print || k == keyword::ask) {
            // The first text on the answer row or below since the last CLS.
            if (row >= answer_row && !overflowed) overflows.push_back(slot);
            if (row >= answer_row) overflowed = true;
            if (k == keyword::print) ++row;
        }
        if (k == keyword::if_answer) operands.push_back(expected_answer_line(slot));
        if (k == keyword::conclusions && run.next_conclusion - 1 > conclusion_rows)
            crowded.push_back(slot);
    }
    void passed_over(const consultation&, std::int32_t slot) override { passed.push_back(slot); }
    void recorded(const consultation& run, const conclusion_source& source) override {
        outcomes.push_back({source.if_line, source.matched, source.conclusion_line, false});
        operands.push_back(source.conclusion_line);
        const program_line& text = consultation_line(run, source.conclusion_line);
        for (const program_line* before : since_ask)
            outcomes.back().again =
                outcomes.back().again || std::memcmp(*before, text, sizeof text) == 0;
        since_ask.push_back(&text);
    }

    struct statement {
        std::int32_t slot;
        keyword k;
    };
    struct outcome {
        std::int32_t if_slot;
        bool matched;
        std::int32_t conclusion_slot;
        bool again;  // the same conclusion was recorded since the last ASK
    };
    struct asked_question {
        std::int32_t slot;
        bool compared;  // an IF came before the next ASK
    };
    std::vector<asked_question> asks;
    std::vector<std::int32_t> operands;   // every slot read as an operand
    std::vector<std::int32_t> overflows;  // PRINT or ASK slots
    std::vector<std::int32_t> crowded;    // CONCLUSIONS slots reached with too many
    std::vector<std::int32_t> repeated;   // ASK slots whose question came before
    std::vector<std::string> questions;
    std::vector<const program_line*> since_ask;
    std::int32_t last_ask = 0;
    int row = first_output_row;
    bool overflowed = false;
    std::vector<statement> statements;
    std::vector<std::int32_t> passed;
    std::vector<std::int32_t> examined;
    std::vector<std::int32_t> ifs_before_ask;
    std::vector<outcome> outcomes;
    bool asked = false;

  private:
    const std::vector<std::string>& answers_;
    std::size_t next_ = 0;
};

step_result run_concrete(concrete_events& events) {
    start_consultation(concrete);
    step_result step = step_result::next_line;
    while (step == step_result::next_line) {
        const std::int32_t from = concrete.current_line;
        if (from < concrete.next_line - 1) events.examined.push_back(from);
        step = consult_line(concrete, events);
        // The explorer keeps only the states of the lines a pass can reach.
        if (step == step_result::next_line)
            check(concrete.current_line > from && concrete.current_line - from <= max_pass_advance);
    }
    return step;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = std::min(input.find('\0'), input.size());
    const std::string_view program = input.substr(0, split);
    // Answers as the console takes them: typable bytes, at most 40.
    std::vector<std::string> answers(1);
    for (const char c : input.substr(std::min(split + 1, input.size()))) {
        if (c == '\n') {
            answers.emplace_back();
        } else if (typable_answer_byte(static_cast<unsigned char>(c)) &&
                   answers.back().size() < typed_answer_size - 1) {
            answers.back() += c;
        }
    }

    clear_consultation(concrete);
    clear_consultation(scratch);
    if (load_consultation(concrete, program.data(), program.size()) != load_outcome::loaded)
        return 0;
    load_consultation(scratch, program.data(), program.size());
    const exploration paths(scratch);

    concrete_events run(answers);
    const step_result ending = run_concrete(run);
    for (const std::int32_t slot : run.examined)
        check(paths.line(slot).examined);
    for (const std::int32_t slot : run.passed)
        check(paths.line(slot).passed_over);
    for (const auto& s : run.statements)
        check((paths.line(s.slot).carried_out & bit(s.k)) != 0);
    for (const std::int32_t slot : run.ifs_before_ask)
        check(paths.line(slot).if_before_ask);
    for (const auto& o : run.outcomes)
        check(paths.if_branch(o.if_slot, o.matched));
    if (ending == step_result::conclusions) check(paths.conclusions_reached());
    if (ending == step_result::past_end) check(paths.past_end_reached());

    // Every finding code against the run: what a code says of every run
    // holds for this one, and what the run shows that a code says of some
    // run is reported.
    const std::vector<mq::tools::diagnostic> found = mq::tools::check_program(program);
    auto line_of = [](std::int32_t slot) { return file_line(concrete, slot); };
    auto first_slot_of = [](std::int32_t slot) {
        return slot <= 1 || file_line(concrete, slot - 1) != file_line(concrete, slot);
    };
    auto reported = [&](std::string_view code, std::int32_t slot) {
        for (const mq::tools::diagnostic& d : found)
            if (d.code == code && d.line == line_of(slot)) return true;
        return false;
    };
    auto contains = [](const std::vector<std::int32_t>& slots, std::int32_t slot) {
        return std::find(slots.begin(), slots.end(), slot) != slots.end();
    };
    for (const mq::tools::diagnostic& d : found) {
        const std::string_view code = d.code;
        const bool too_long = code == "too-long";
        check(!too_long);  // the program loaded
        if (code == "no-conclusions") check(ending != step_result::conclusions);
        if (code == "unreachable") {
            for (const std::int32_t slot : run.examined)
                check(line_of(slot) != d.line);
            for (const std::int32_t slot : run.operands)
                check(line_of(slot) != d.line);
        }
        // Passed over wherever the run examines it, and never an operand.
        if (code == "passed-over" || code == "near-miss") {
            for (const auto& st : run.statements)
                check(!(line_of(st.slot) == d.line && first_slot_of(st.slot)));
            for (const std::int32_t slot : run.operands)
                check(!(line_of(slot) == d.line && first_slot_of(slot)));
        }
        // Never recorded by the IF the message names: the run records no
        // such line of it. The slots of a cut line share its number; the
        // message says when it means the rest of a cut line, and two
        // conclusions of one IF that both lie in the rest of one line are
        // left aside.
        // The message is read by its beginning, before any program text.
        if (code == "never-recorded") {
            for (const auto& o : run.outcomes) {
                const std::int32_t other = recorded_line(o.if_slot, !o.matched);
                if (line_of(other) == line_of(o.conclusion_slot) && !first_slot_of(other) &&
                    !first_slot_of(o.conclusion_slot))
                    continue;
                const std::string claim =
                    first_slot_of(o.conclusion_slot)
                        ? "this conclusion is never recorded: "
                        : "the rest of this line, which loading moved to a slot of its own, is a "
                          "conclusion that is never recorded: ";
                const std::string if_line = std::to_string(line_of(o.if_slot));
                for (const std::string& named :
                     {claim + "no answer that reaches the IF on line " + if_line + " can equal ",
                      claim + "every answer that reaches the IF on line " + if_line + " equals "})
                    check(
                        !(line_of(o.conclusion_slot) == d.line && d.message.rfind(named, 0) == 0));
            }
        }
        // An answer no IF compares: every ASK there is followed by another
        // ASK or the end before any IF.
        if (code == "unused-question") {
            for (const auto& a : run.asks)
                check(!(line_of(a.slot) == d.line && a.compared));
        }
        // Adds nothing: each time it records, the same conclusion was
        // recorded since the last ASK.
        if (code == "duplicate-if") {
            for (const auto& o : run.outcomes)
                check(!(line_of(o.if_slot) == d.line && !o.again));
        }
        // The expected answer without its spaces never matches.
        if (code == "spaced-answer") {
            for (std::int32_t slot = 1; slot < concrete.next_line; ++slot) {
                if (line_of(slot) != d.line || !first_slot_of(slot)) continue;
                std::string_view text(concrete.program_lines[slot],
                                      strnlen(concrete.program_lines[slot], sizeof(program_line)));
                if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
                check(!text.empty() && (text.front() == ' ' || text.back() == ' '));
                const std::size_t from = text.find_first_not_of(' ');
                const std::string bare(
                    from == std::string_view::npos
                        ? std::string_view()
                        : text.substr(from, text.find_last_not_of(' ') + 1 - from));
                check(!answer_matches(bare.c_str(), concrete.program_lines[slot]));
            }
        }
        // A line cut by loading: its first slot is full without a newline.
        if (code == "long-line") {
            for (std::int32_t slot = 1; slot < concrete.next_line; ++slot) {
                if (line_of(slot) == d.line && first_slot_of(slot))
                    check(why_never_matched(concrete.program_lines[slot]) == never_matched::cut);
            }
        }
    }
    for (const auto& st : run.statements) {
        if (contains(run.operands, st.slot)) check(reported("operand-keyword", st.slot));
    }
    for (const std::int32_t slot : run.ifs_before_ask)
        check(reported("if-before-ask", slot));
    for (const std::int32_t slot : run.overflows)
        check(reported("screen-overflow", slot));
    for (const std::int32_t slot : run.crowded)
        check(reported("too-many-conclusions", slot));
    for (const std::int32_t slot : run.repeated)
        check(reported("repeated-question", slot));

    // Each witness takes its branch.
    for (std::int32_t slot = 1; slot < paths.next_line(); ++slot) {
        for (const bool matched : {false, true}) {
            if (!paths.if_branch(slot, matched)) continue;
            std::vector<std::string> fed;
            for (const witness_answer& a : paths.witness(slot, matched)) {
                check(a.answer.size() < typed_answer_size);
                fed.push_back(a.answer);
            }
            concrete_events replay(fed);
            run_concrete(replay);
            bool taken = false;
            for (const auto& o : replay.outcomes)
                taken = taken || (o.if_slot == slot && o.matched == matched);
            check(taken);
        }
    }
    return 0;
}

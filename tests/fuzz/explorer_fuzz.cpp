// The explorer against concrete runs: random program bytes, then a zero
// byte, then answers one a line. Everything a concrete run of the engine
// does (each line examined, carried out or passed over, each IF's outcome,
// how the run ends) must be among what the exploration found, no finding of
// mq check may contradict the run, and each branch's witness, fed to a
// concrete run, must take that branch.
#include <cstdint>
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

void check(bool holds) {
    if (!holds) std::abort();
}

// A concrete run fed a list of answers; writes down what it does.
class concrete_events final : public consultation_events {
  public:
    explicit concrete_events(const std::vector<std::string>& answers) : answers_(answers) {}

    void clear_output() override {}
    bool pause() override { return true; }
    void print(const program_line&) override {}
    bool ask(const program_line&, char* answer) override {
        if (next_ == answers_.size()) return false;
        const std::string& a = answers_[next_++];
        std::memcpy(answer, a.c_str(), a.size() + 1);
        asked = true;
        return true;
    }
    void carried_out(const consultation&, std::int32_t slot, keyword k) override {
        statements.push_back({slot, k});
        if (k == keyword::if_answer && !asked) ifs_before_ask.push_back(slot);
    }
    void passed_over(const consultation&, std::int32_t slot) override { passed.push_back(slot); }
    void recorded(const consultation&, const conclusion_source& source) override {
        outcomes.push_back({source.if_line, source.matched});
    }

    struct statement {
        std::int32_t slot;
        keyword k;
    };
    struct outcome {
        std::int32_t if_slot;
        bool matched;
    };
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

    // No finding contradicts the run.
    for (const mq::tools::diagnostic& d : mq::tools::check_program(program)) {
        const std::string_view code = d.code;
        if (code == "no-conclusions") check(ending != step_result::conclusions);
        if (code == "unreachable") {
            for (const std::int32_t slot : run.examined)
                check(file_line(concrete, slot) != d.line);
        }
    }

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

// Covering runs: each case starts from the explorer's witness for the first
// branch no run took yet, and then tries, for every later IF, the outcome no
// run took yet. The engine carries out each run, so a case only ever states
// what the program really does.
#include "cover.h"

#include <algorithm>
#include <cstring>

namespace mq::tools {
namespace {

// A run fed answers by position; past the list, the explorer's answer that
// equals no expected answer. It keeps what the engine reports.
class planned_events final : public quil::consultation_events {
  public:
    planned_events(const std::vector<std::string>& plan, const std::string& other,
                   covering_run& into)
        : plan_(plan), other_(other), into_(into) {}

    void clear_output() override {}
    bool pause() override { return true; }
    void print(const quil::program_line&) override {}
    bool ask(const quil::program_line&, char* answer) override {
        const std::size_t n = asked_++;
        const std::string& given = n < plan_.size() ? plan_[n] : other_;
        std::memcpy(answer, given.c_str(), given.size() + 1);
        return true;
    }
    void carried_out(const quil::consultation& run, std::int32_t slot, quil::keyword k) override {
        if (k == quil::keyword::ask) {
            const std::size_t n = asked_;
            const std::string& given = n < plan_.size() ? plan_[n] : other_;
            into_.answers.emplace_back(slot + 1, given);
            into_.steps.push_back({false, slot + 1, false, 0});
        }
        (void)run;
    }
    void recorded(const quil::consultation&, const quil::conclusion_source& source) override {
        into_.steps.push_back({true, source.if_line, source.matched, source.conclusion_line});
    }

  private:
    const std::vector<std::string>& plan_;
    const std::string& other_;
    covering_run& into_;
    std::size_t asked_ = 0;
};

covering_run run_plan(quil::consultation& run, const std::vector<std::string>& plan,
                      const std::string& other) {
    covering_run result = {};
    planned_events events(plan, other, result);
    result.how = consult_to_end(run, events);
    result.end_slot = run.current_line;
    for (std::int32_t j = 1; j < run.next_conclusion; ++j)
        result.conclusions.emplace_back(text_of(run.conclusions[j]));
    return result;
}

std::vector<if_branch> new_branches(const covering_run& r, const std::set<if_branch>& taken) {
    std::vector<if_branch> found;
    std::set<if_branch> seen;
    for (const run_step& step : r.steps) {
        if (!step.is_if) continue;
        const if_branch b = {step.slot, step.matched};
        if (taken.count(b) == 0 && seen.insert(b).second) found.push_back(b);
    }
    return found;
}

// The answer to try for a matching outcome: the expected answer as it
// stands, when it is one that can be typed. The run that follows shows
// whether it matched.
bool typed_form(const quil::program_line& expected, std::string& answer) {
    const std::size_t length = strnlen(expected, sizeof(quil::program_line));
    if (length == 0 || expected[length - 1] != '\n') return false;
    answer.assign(expected, length - 1);
    return answer.size() < static_cast<std::size_t>(quil::typed_answer_size) &&
           std::all_of(answer.begin(), answer.end(), [](char c) {
               return quil::typable_answer_byte(static_cast<unsigned char>(c));
           });
}

}  // namespace

std::vector<if_branch> feasible_branches(const quil::exploration& paths) {
    std::vector<if_branch> all;
    for (std::int32_t slot = 1; slot < paths.next_line(); ++slot) {
        if ((paths.line(slot).carried_out & quil::bit(quil::keyword::if_answer)) == 0) continue;
        for (const bool matched : {false, true}) {
            if (paths.if_branch(slot, matched)) all.emplace_back(slot, matched);
        }
    }
    return all;
}

std::vector<covering_run> cover_branches(quil::consultation& run, const quil::exploration& paths) {
    const std::vector<if_branch> wanted = feasible_branches(paths);
    const std::string& other = paths.other_answer();
    std::set<if_branch> taken;
    std::set<if_branch> given_up;  // whose witness did not take them; never expected
    std::vector<covering_run> runs;
    // The first run starts from the first branch's witness but holds none
    // of its answers fixed, and is kept whatever it takes: it covers a
    // program without IFs too.
    bool first = true;
    for (;;) {
        const auto target = std::find_if(wanted.begin(), wanted.end(), [&](const if_branch& b) {
            return taken.count(b) == 0 && given_up.count(b) == 0;
        });
        if (!first && target == wanted.end()) break;
        std::vector<std::string> plan;
        if (target != wanted.end()) {
            for (const quil::witness_answer& a : paths.witness(target->first, target->second))
                plan.push_back(a.answer);
        }
        const std::size_t fixed = first ? 0 : plan.size();
        covering_run best = run_plan(run, plan, other);
        std::vector<if_branch> best_new = new_branches(best, taken);
        // After the witness, steer each IF to the outcome no run took yet.
        for (int round = 0; round < 3; ++round) {
            std::vector<std::string> steered = plan;
            bool changed = false;
            std::size_t asked = 0;
            for (const run_step& step : best.steps) {
                if (!step.is_if) {
                    ++asked;
                    continue;
                }
                if (asked == 0 || asked <= fixed) continue;
                const if_branch other_way = {step.slot, !step.matched};
                if (taken.count(other_way) != 0 || !paths.if_branch(step.slot, !step.matched))
                    continue;
                if (steered.size() < asked) steered.resize(asked, other);
                std::string answer = other;
                if (other_way.second &&
                    !typed_form(quil::consultation_line(run, step.slot + 1), answer)) {
                    continue;
                }
                if (steered[asked - 1] != answer) {
                    steered[asked - 1] = answer;
                    changed = true;
                }
            }
            if (!changed) break;
            covering_run tried = run_plan(run, steered, other);
            std::vector<if_branch> tried_new = new_branches(tried, taken);
            if (tried_new.size() <= best_new.size()) break;
            plan = std::move(steered);
            best = std::move(tried);
            best_new = std::move(tried_new);
        }
        if (!first && best_new.empty()) {
            // The witness did not hold. The branch stays untaken, and shows
            // as such wherever coverage is reported.
            given_up.insert(*target);
            continue;
        }
        first = false;
        taken.insert(best_new.begin(), best_new.end());
        best.first = std::move(best_new);
        runs.push_back(std::move(best));
    }
    return runs;
}

void add_taken(const quil::consultation& run, std::set<if_branch>& taken) {
    for (std::int32_t j = 1; j < run.next_conclusion; ++j)
        taken.emplace(run.sources[j].if_line, run.sources[j].matched);
}

}  // namespace mq::tools

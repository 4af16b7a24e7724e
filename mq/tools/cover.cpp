// The course of a program as the engine takes it, and the cases that cover
// it. Each case starts from the explorer's witness for the first branch no
// case took yet; past the witness, each question is answered with the
// expected answer of the first IF ahead whose matching branch no case took,
// else with the explorer's answer that matches nothing. The engine carries
// out each case once, so a case only ever states what the program does.
#include "cover.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace mq::tools {
namespace {

// One pass of the engine, its IF forced to an outcome and every question
// answered with nothing, reported as steps.
class probe_events final : public quil::screenless_events {
  public:
    explicit probe_events(bool matched) : matched_(matched) {}

    bool ask(const quil::program_line&, char* answer) override {
        answer[0] = '\0';
        return true;
    }
    bool decide(const quil::consultation&, std::int32_t, bool matched) override {
        compared_equal = matched;
        return matched_;
    }
    void carried_out(const quil::consultation&, std::int32_t slot, quil::keyword k) override {
        if (k == quil::keyword::ask) add({step_kind::question, slot + 1, false});
        if (k == quil::keyword::if_answer) {
            add({step_kind::decision, slot, false});
            steps.if_slot = slot;
        }
        if (k == quil::keyword::conclusions) add({step_kind::conclusions_end, slot, false});
    }
    void recorded(const quil::consultation&, const quil::conclusion_source& source) override {
        add({step_kind::conclusion, source.conclusion_line, source.matched});
    }

    pass_steps steps;
    bool compared_equal = false;  // the engine's own comparison at the IF

  private:
    void add(const run_step& step) {
        if (steps.count < static_cast<int>(std::size(steps.steps)))
            steps.steps[steps.count++] = step;
    }
    bool matched_;
};

constexpr run_step unknown = {step_kind::past_end, -1, false};

// The answer to try for a matching outcome: the expected answer as it
// stands, when it is one that can be typed. The run shows whether it matched.
bool typed_form(const quil::program_line& expected, std::string& answer) {
    const std::size_t length = strnlen(expected, sizeof(quil::program_line));
    if (length == 0 || expected[length - 1] != '\n') return false;
    answer.assign(expected, length - 1);
    return answer.size() < static_cast<std::size_t>(quil::typed_answer_size) &&
           std::all_of(answer.begin(), answer.end(), [](char c) {
               return quil::typable_answer_byte(static_cast<unsigned char>(c));
           });
}

// Which branches of which IFs cases took so far: two bits a slot.
class branch_bits {
  public:
    explicit branch_bits(std::size_t slots) : bits_(slots, 0) {}
    bool has(const if_branch& b) const {
        const auto at = static_cast<std::size_t>(b.first);
        return at < bits_.size() && (bits_[at] >> (b.second ? 1 : 0) & 1) != 0;
    }
    bool add(const if_branch& b) {
        const auto at = static_cast<std::size_t>(b.first);
        if (at >= bits_.size() || has(b)) return false;
        bits_[at] = static_cast<std::uint8_t>(bits_[at] | (b.second ? 2 : 1));
        return true;
    }

  private:
    std::vector<std::uint8_t> bits_;
};

// A case's run: answers by position from the plan, then steered.
class planned_events final : public quil::screenless_events {
  public:
    planned_events(const quil::consultation& run, const std::vector<std::string>& plan,
                   const std::function<std::string(std::int32_t)>& steer, covering_case& into)
        : run_(run), plan_(plan), steer_(steer), into_(into) {}

    bool ask(const quil::program_line&, char* answer) override {
        const std::size_t n = into_.answers.size();
        const std::int32_t question = run_.current_line;
        std::string given = n < plan_.size() ? plan_[n] : steer_(question);
        std::memcpy(answer, given.c_str(), given.size() + 1);
        into_.answers.emplace_back(question, std::move(given));
        return true;
    }

  private:
    const quil::consultation& run_;
    const std::vector<std::string>& plan_;
    const std::function<std::string(std::int32_t)>& steer_;
    covering_case& into_;
};

}  // namespace

program_course::program_course(quil::consultation& run)
    : run_(run),
      first_(static_cast<std::size_t>(std::clamp(run.next_line, 0, quil::program_slots)) + 8,
             unknown),
      where_(first_.size(), 0) {}

pass_steps program_course::pass(std::int32_t line, bool matched) {
    return probe(line, matched, "", nullptr);
}

bool program_course::matches(std::int32_t if_slot, const std::string& typed) {
    bool equal = false;
    probe(if_slot, false, typed, &equal);
    return equal;
}

pass_steps program_course::probe(std::int32_t line, bool matched, const std::string& typed,
                                 bool* compared_equal) {
    probe_events events(matched);
    // A probe may come in the middle of a case's run: what the pass changes
    // is put back after it. With the conclusions table taken as full, the
    // engine reports the conclusion it records and stores nothing.
    const std::int32_t current = run_.current_line;
    const std::int32_t next_conclusion = run_.next_conclusion;
    const std::int32_t answers_given = run_.answers_given;
    const std::int32_t last_question = run_.last_question_line;
    char typed_saved[sizeof run_.typed_answer];
    std::memcpy(typed_saved, run_.typed_answer, sizeof typed_saved);
    run_.current_line = line;
    run_.next_conclusion = quil::conclusion_slots;
    const std::size_t length = std::min(typed.size(), sizeof typed_saved - 1);
    std::memcpy(run_.typed_answer, typed.data(), length);
    run_.typed_answer[length] = '\0';
    const quil::step_result result = quil::consult_line(run_, events);
    if (compared_equal != nullptr) *compared_equal = events.compared_equal;
    pass_steps steps = events.steps;
    steps.next = run_.current_line;
    run_.current_line = current;
    run_.next_conclusion = next_conclusion;
    run_.answers_given = answers_given;
    run_.last_question_line = last_question;
    std::memcpy(run_.typed_answer, typed_saved, sizeof typed_saved);
    if (result == quil::step_result::past_end) {
        steps.count = 0;
        steps.steps[steps.count++] = {step_kind::past_end, 0, false};
        steps.ends = true;
    }
    steps.ends = steps.ends || result == quil::step_result::conclusions;
    return steps;
}

std::pair<run_step, std::int32_t> program_course::first_step(std::int32_t line) {
    auto known = [&](std::int32_t at) {
        return at >= 0 && static_cast<std::size_t>(at) < first_.size() &&
               first_[static_cast<std::size_t>(at)] != unknown;
    };
    std::vector<std::int32_t> chain;
    run_step found = unknown;
    std::int32_t where = line;
    for (std::int32_t at = line;;) {
        if (known(at)) {
            found = first_[static_cast<std::size_t>(at)];
            where = where_[static_cast<std::size_t>(at)];
            break;
        }
        const pass_steps p = pass(at, false);
        if (p.count > 0) {
            found = p.steps[0];
            where = at;
            chain.push_back(at);
            break;
        }
        // A pass that meets no step always goes on.
        chain.push_back(at);
        at = p.next;
    }
    for (const std::int32_t at : chain) {
        if (at < 0 || static_cast<std::size_t>(at) >= first_.size()) continue;
        first_[static_cast<std::size_t>(at)] = found;
        where_[static_cast<std::size_t>(at)] = where;
    }
    return {found, where};
}

std::int32_t program_course::conclusion_of(const if_branch& b) {
    // A pass from the IF line carries out the IF as any pass that meets it does.
    const pass_steps p = pass(b.first, b.second);
    for (int i = 0; i < p.count; ++i) {
        if (p.steps[i].kind == step_kind::conclusion) return p.steps[i].slot;
    }
    return 0;
}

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

std::vector<recordable_conclusion> recordable_conclusions(const quil::consultation& run,
                                                          const quil::exploration& paths,
                                                          program_course& course) {
    std::vector<recordable_conclusion> all;
    std::vector<bool> seen(static_cast<std::size_t>(paths.next_line()) + 8, false);
    for (const if_branch& b : feasible_branches(paths)) {
        const std::int32_t slot = course.conclusion_of(b);
        if (slot <= 0 || static_cast<std::size_t>(slot) >= seen.size() ||
            seen[static_cast<std::size_t>(slot)])
            continue;
        if (without_trailing_spaces(text_of(quil::consultation_line(run, slot))).empty()) continue;
        seen[static_cast<std::size_t>(slot)] = true;
        all.push_back({slot, b});
    }
    std::sort(all.begin(), all.end(),
              [](const recordable_conclusion& a, const recordable_conclusion& b) {
                  return a.slot < b.slot;
              });
    return all;
}

void cover_program(quil::consultation& run, const quil::exploration& paths, program_course& course,
                   const std::function<void(const covering_case&)>& take) {
    const std::vector<if_branch> wanted = feasible_branches(paths);
    const std::string& other = paths.other_answer();
    const std::size_t slots = static_cast<std::size_t>(paths.next_line()) + 8;
    branch_bits taken(slots);
    branch_bits given_up(slots);    // whose witness did not take them; never expected
    branch_bits tried_real(slots);  // whose real differing answer did not take them
    // A few of the program's expected answers, each as first written: the
    // real answers a case that differs can give when nothing ahead serves.
    // Whether the engine, comparing them, finds them the same is asked of it.
    std::vector<std::pair<std::string, std::int32_t>> vocabulary;  // the text, its IF
    for (std::int32_t slot = 1; slot < paths.next_line() && vocabulary.size() < 8; ++slot) {
        if ((paths.line(slot).carried_out & quil::bit(quil::keyword::if_answer)) == 0) continue;
        std::string text;
        if (!typed_form(quil::consultation_line(run, slot + 1), text) || text.empty()) continue;
        const bool known = std::any_of(vocabulary.begin(), vocabulary.end(), [&](const auto& v) {
            return course.matches(v.second, text);
        });
        if (!known) vocabulary.emplace_back(std::move(text), slot);
    }

    // The IFs a question's answer meets when it differs from each of them,
    // from the question on, until the next question or the end: each is
    // handed to visit, which returns true to stop.
    auto along_differing = [&](std::int32_t question, const auto& visit) {
        std::int32_t line = question + 1;
        for (;;) {
            const auto [step, at] = course.first_step(line);
            if (step.kind != step_kind::decision || !visit(step.slot)) return;
            const pass_steps p = course.pass(at, false);
            if (p.ends || p.next <= at) return;
            line = p.next;
        }
    };
    const std::function<std::string(std::int32_t)> steer = [&](std::int32_t question) {
        std::string answer = other;
        along_differing(question, [&](std::int32_t if_slot) {
            if (taken.has({if_slot, true}) || !paths.if_branch(if_slot, true)) return true;
            std::string typed;
            if (!typed_form(quil::consultation_line(run, if_slot + 1), typed)) return true;
            answer = std::move(typed);
            return false;
        });
        return answer;
    };
    // A real answer that differs from the expected answer of the IF at
    // target and of every IF before it since the question: an expected
    // answer of a later IF, else one of the program's; empty when none.
    auto real_differing = [&](std::int32_t question, std::int32_t target) {
        std::vector<std::int32_t> before;
        bool past = false;
        std::string found;
        auto differs_from_all = [&](const std::string& typed) {
            return std::none_of(before.begin(), before.end(),
                                [&](std::int32_t s) { return course.matches(s, typed); });
        };
        along_differing(question, [&](std::int32_t if_slot) {
            if (!past) {
                before.push_back(if_slot);
                past = if_slot == target;
                return true;
            }
            std::string typed;
            if (typed_form(quil::consultation_line(run, if_slot + 1), typed) && !typed.empty() &&
                differs_from_all(typed)) {
                found = std::move(typed);
                return false;
            }
            return true;
        });
        if (!past) return std::string();
        if (found.empty()) {
            for (const auto& [word, slot] : vocabulary) {
                if (differs_from_all(word)) return word;
            }
        }
        return found;
    };

    std::size_t next_wanted = 0;
    bool first = true;
    for (;;) {
        while (next_wanted < wanted.size() &&
               (taken.has(wanted[next_wanted]) || given_up.has(wanted[next_wanted])))
            ++next_wanted;
        if (!first && next_wanted == wanted.size()) break;
        const bool aimed = next_wanted < wanted.size();
        const if_branch target = aimed ? wanted[next_wanted] : if_branch{0, false};
        std::vector<std::string> plan;
        std::int32_t last_question = 0;
        if (aimed) {
            for (const quil::witness_answer& a : paths.witness(target.first, target.second)) {
                plan.push_back(a.answer);
                last_question = a.question_slot;
            }
        }
        bool real = false;
        if (aimed && !target.second && !plan.empty() && plan.back() == other &&
            !tried_real.has(target)) {
            std::string answer = real_differing(last_question, target.first);
            if (!answer.empty()) {
                plan.back() = std::move(answer);
                real = true;
            }
        }
        covering_case made = {};
        planned_events events(run, plan, steer, made);
        made.how = consult_to_end(run, events);
        for (std::int32_t j = 1; j < run.next_conclusion; ++j) {
            const quil::conclusion_source& source = run.sources[j];
            made.conclusion_slots.push_back(source.conclusion_line);
            if (taken.add({source.if_line, source.matched}))
                made.first.emplace_back(source.if_line, source.matched);
        }
        if (aimed && !taken.has(target)) {
            // The real answer or the witness did not hold: the next try takes
            // the witness as it stands, and after that the branch stays
            // untaken, and shows as such wherever coverage is reported.
            (real ? tried_real : given_up).add(target);
        }
        if (!first && made.first.empty()) continue;
        first = false;
        take(made);
    }
}

}  // namespace mq::tools

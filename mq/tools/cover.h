// What mq test --coverage and --generate and mq graph know of a program's
// course: the steps a run meets (questions, IF decisions, the conclusions
// they record, the ends), where each pass of the engine goes on, and cases
// that together take every IF branch some answer can take and record every
// conclusion some answer can record. The explorer says which branches exist
// and gives a witness for each; the engine carries out every pass and every
// case and is the only judge of what a run does.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "consult.h"
#include "quil/explorer.h"

namespace mq::tools {

// One outcome of one IF: the IF's slot, and whether it recorded the
// conclusion for a matching answer.
using if_branch = std::pair<std::int32_t, bool>;

enum class step_kind : std::uint8_t { question, decision, conclusion, conclusions_end, past_end };

// A point of a run that the graph draws and the cases name.
struct run_step {
    step_kind kind;
    std::int32_t slot;  // the question line, the IF line, the conclusion line, the
                        // CONCLUSIONS line; 0 past the end
    bool matched;       // a conclusion: recorded for a matching answer
    auto operator<=>(const run_step&) const = default;
};

// What one pass of the engine from a line does when its IF, if it carries
// one out, takes the given outcome: at most a question, a decision with
// its conclusion, and a CONCLUSIONS line, in the order the run meets them.
struct pass_steps {
    run_step steps[4];
    int count = 0;
    std::int32_t if_slot = 0;  // the IF carried out, 0 for none
    bool ends = false;         // the pass ended the run at a CONCLUSIONS line
    std::int32_t next = 0;     // otherwise the line the run goes on at
};

// The course of the loaded program, pass by pass, as the engine takes it.
// Each pass is a probe of the engine from one line; the first step met from
// each line is found once and kept, so that all of them together take one
// pass a line. It uses run as scratch: its current line, answer and
// conclusions change, its table does not.
class program_course {
  public:
    explicit program_course(quil::consultation& run);

    pass_steps pass(std::int32_t line, bool matched);
    // The first step a run meets from line on, and the line of the pass that
    // meets it.
    std::pair<run_step, std::int32_t> first_step(std::int32_t line);
    // The line an IF branch records.
    std::int32_t conclusion_of(const if_branch& b);
    // Whether the IF at if_slot, comparing an answer typed as typed, finds
    // it equal to its expected answer: the engine's own comparison.
    bool matches(std::int32_t if_slot, const std::string& typed);

  private:
    pass_steps probe(std::int32_t line, bool matched, const std::string& typed,
                     bool* compared_equal);

    quil::consultation& run_;
    std::vector<run_step> first_;      // by line; kind past_end with slot -1 while unknown
    std::vector<std::int32_t> where_;  // the pass that meets it
};

// Every feasible IF branch of the explored program, in line order.
std::vector<if_branch> feasible_branches(const quil::exploration& paths);

// A conclusion line some answer can record, with text: what coverage counts.
struct recordable_conclusion {
    std::int32_t slot;
    if_branch first;  // the first branch that records it
};
std::vector<recordable_conclusion> recordable_conclusions(const quil::consultation& run,
                                                          const quil::exploration& paths,
                                                          program_course& course);

// A case made by a run of the engine with answers of its own.
struct covering_case {
    std::vector<std::pair<std::int32_t, std::string>> answers;  // question slot, answer as typed
    std::vector<std::int32_t> conclusion_slots;                 // as recorded, in order
    run_ending how;
    std::vector<if_branch> first;  // the branches it took that no case before it took
};

// Makes cases until every feasible branch and every recordable conclusion
// is taken by some case, handing each to take as it is made, so that only
// one is held at a time. Each case is one run of the engine; a run that
// takes nothing new is no case, and its target stays untaken.
void cover_program(quil::consultation& run, const quil::exploration& paths, program_course& course,
                   const std::function<void(const covering_case&)>& take);

}  // namespace mq::tools

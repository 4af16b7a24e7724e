// Concrete runs that together take every IF branch some answer can take:
// what mq test --generate writes as cases and mq graph draws. The explorer
// says which branches exist and gives a witness for each; the engine runs
// every case and is the only judge of which branch a run took.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "consult.h"
#include "quil/explorer.h"

namespace mq::tools {

// One outcome of one IF: the IF's slot, and whether it recorded the
// conclusion for a matching answer.
using if_branch = std::pair<std::int32_t, bool>;

// One step of a run as the engine reported it, for the graph: a question
// asked, or an IF and the conclusion it recorded.
struct run_step {
    bool is_if;
    std::int32_t slot;             // the question line, or the IF line
    bool matched;                  // IF: the conclusion for a matching answer
    std::int32_t conclusion_slot;  // IF: the line recorded
};

// A run of the engine with answers of its own.
struct covering_run {
    std::vector<std::pair<std::int32_t, std::string>> answers;  // question slot, answer as typed
    std::vector<run_step> steps;
    std::vector<std::string> conclusions;  // as stored, without the newline
    run_ending how;
    std::int32_t end_slot;         // the CONCLUSIONS line, or the line the run stopped at
    std::vector<if_branch> first;  // the branches it took that no run before it took
};

// Every feasible IF branch of the explored program, in line order.
std::vector<if_branch> feasible_branches(const quil::exploration& paths);

// Runs the loaded program until every feasible branch has been taken by
// some run; every ASK gets an answer, so no run runs out of them.
std::vector<covering_run> cover_branches(quil::consultation& run, const quil::exploration& paths);

// The branches a run of the engine takes, reported as it runs: what
// --coverage counts.
void add_taken(const quil::consultation& run, std::set<if_branch>& taken);

}  // namespace mq::tools

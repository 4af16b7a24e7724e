// The explorer on its own: which outcomes of each IF some answer can give,
// the answers that take each one, and how many passes a long program takes.
#include "quil/explorer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/runner/runner_fixture.h"

namespace mq::quil {
namespace {

using runner::saved;

std::unique_ptr<consultation> loaded(const std::string& bytes) {
    auto run = std::make_unique<consultation>();
    std::memset(run.get(), 0, sizeof(consultation));
    EXPECT_EQ(load_consultation(*run, bytes.data(), bytes.size()), load_outcome::loaded);
    return run;
}

std::string answers_of(const std::vector<witness_answer>& witness) {
    std::string all;
    for (const witness_answer& a : witness)
        all += std::to_string(a.question_slot) + "=" + a.answer + " ";
    return all;
}

// After one ASK every IF compares the same answer: once "yes" matched, the
// IF expecting "no" can only differ, and the second "yes" only match; an
// IF before any ASK takes only what the empty answer gives.
TEST(Explorer, TakesEachOutcomeThatSomeAnswerCanGive) {
    const std::string x39(39, 'x');
    auto run = loaded(saved({"IF",  "",    "F0", "T0",                     // 1: before any ASK
                             "ASK", "Q?",                                  // 5
                             "IF",  "yes", "F1", "CLS",                    // 7
                             "IF",  "no",  "F2", "CLS",                    // 11
                             "IF",  "YES", "F3", "CLS",                    // 15
                             "IF",  x39,   "F4", "CONCLUSIONS", "END"}));  // 19
    const exploration paths(*run);
    const struct {
        std::int32_t if_slot;
        bool differs, matches;
        const char* differ_answers;
        const char* match_answers;
    } cases[] = {
        {1, false, true, "", ""},          {7, true, true, "6=- ", "6=yes "},
        {11, true, true, "6=- ", "6=no "}, {15, true, true, "6=- ", "6=yes "},
        {19, true, false, "6=- ", ""},
    };
    EXPECT_EQ(paths.other_answer(), "-");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.if_slot);
        EXPECT_EQ(paths.if_branch(c.if_slot, false), c.differs);
        EXPECT_EQ(paths.if_branch(c.if_slot, true), c.matches);
        EXPECT_EQ(answers_of(paths.witness(c.if_slot, false)), c.differ_answers);
        EXPECT_EQ(answers_of(paths.witness(c.if_slot, true)), c.match_answers);
    }
    EXPECT_TRUE(paths.line(1).if_before_ask);
    EXPECT_FALSE(paths.line(7).if_before_ask);
    EXPECT_TRUE(paths.line(15).duplicate_if);
    EXPECT_FALSE(paths.line(11).duplicate_if);
    // F0 is never examined: the IF before any ASK always matches.
    EXPECT_FALSE(paths.line(3).examined);
    EXPECT_EQ(paths.line(3).operand, 0);
    EXPECT_TRUE(paths.conclusions_reached());
    EXPECT_FALSE(paths.past_end_reached());
}

// A table full of one ASK and IFs with as many different expected answers:
// each state is explored once, so the passes grow with the lines.
TEST(Explorer, AFullTableOfDifferentAnswersTakesPassesInProportionToItsLines) {
    std::string bytes = saved({"ASK", "Q?"});
    int ifs = 0;
    while (ifs * 4 + 3 < max_program_lines - 1) {
        bytes += saved({"IF", "answer " + std::to_string(ifs), "F", "T"});
        ++ifs;
    }
    bytes += saved({"CONCLUSIONS"});
    auto run = loaded(bytes);
    const exploration paths(*run);
    EXPECT_TRUE(paths.conclusions_reached());
    EXPECT_TRUE(paths.if_branch(3 + 4 * (ifs - 1), true));
    EXPECT_LE(paths.passes(), 4 * max_program_lines);
}

// Programs whose paths part and meet again, over and over: what tells the
// states apart stays small, so that the passes and the sets the explorer
// makes grow with the lines, not with the paths.
TEST(Explorer, PathsThatMeetAgainAreTakenOnce) {
    // Each IF's two sides meet one line on, the one having asked another
    // question: the questions asked are joined, not told apart.
    constexpr int parts = 16;
    // Built by appending: a concatenation of temporaries here makes g++ 12
    // at -O3 warn of an overlapping copy that cannot happen.
    auto question = [](int i) {
        std::string q = "Q";
        q.append(std::to_string(i));
        return q;
    };
    std::vector<std::string> lines;
    for (int i = 0; i < parts; ++i) {
        for (const char* line : {"ASK", "Qa", "IF", "yes", "D", "ASK"})
            lines.emplace_back(line);
        lines.push_back(question(i));
    }
    const auto asked_again = static_cast<std::int32_t>(lines.size()) + 1;
    for (int i = 0; i < parts; ++i) {
        lines.emplace_back("ASK");
        lines.push_back(question(i));
    }
    lines.push_back("CONCLUSIONS");
    std::string bytes;
    for (const std::string& line : lines)
        bytes += saved({line});
    auto run = loaded(bytes);
    const exploration paths(*run);
    EXPECT_TRUE(paths.conclusions_reached());
    EXPECT_LE(paths.passes(), 4 * static_cast<std::int64_t>(lines.size()));
    // Some path asked the question before: the one whose IF turned "yes" down.
    EXPECT_TRUE(paths.line(asked_again).repeated_question);

    // One answer against many IFs, twice over: once an IF matched, the
    // answers turned down before no longer count.
    constexpr int ifs = 300;
    bytes = saved({"ASK", "Q?"});
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < ifs; ++i)
            bytes += saved({"IF", "answer " + std::to_string(i), "F", "T"});
    }
    bytes += saved({"CONCLUSIONS"});
    auto long_run = loaded(bytes);
    const exploration long_paths(*long_run);
    EXPECT_TRUE(long_paths.conclusions_reached());
    EXPECT_LE(long_paths.sets_made(), 8 * ifs);
}

}  // namespace
}  // namespace mq::quil

// The consultation engine on its own, driven by a recording caller: what it
// reports, in which order, and how it records each conclusion.
#include "quil/consultation.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/runner/runner_fixture.h"

namespace mq::quil {

using runner::saved;
namespace {

// Writes down every event as a word and answers from a list; false once
// the list is used up, or at a PAUSE when keys are refused.
class recording_events final : public consultation_events {
  public:
    explicit recording_events(std::vector<std::string> answers, bool keys = true)
        : answers_(std::move(answers)), keys_(keys) {}

    void clear_output() override { log += "CLS "; }
    bool pause() override {
        log += "PAUSE ";
        return keys_;
    }
    void print(const program_line& message) override { log += "PRINT[" + text(message) + "] "; }
    bool ask(const program_line& question, char* answer) override {
        log += "ASK[" + text(question) + "] ";
        if (next_ == answers_.size()) return false;
        std::strcpy(answer, answers_[next_++].c_str());
        return true;
    }
    void line_done() override { ++lines_done; }

    std::string log;
    int lines_done = 0;

  private:
    static std::string text(const program_line& line) {
        std::string shown(line);
        if (!shown.empty() && shown.back() == '\n') shown.pop_back();
        return shown;
    }
    std::vector<std::string> answers_;
    std::size_t next_ = 0;
    bool keys_;
};

class Consultation : public runner::InTempDirectory {
  protected:
    // The engine's state is large; each run gets a fresh, zeroed one.
    static std::unique_ptr<consultation> loaded(const std::string& bytes) {
        write_file("p.MQP", bytes);
        auto run = std::make_unique<consultation>();
        std::memset(run.get(), 0, sizeof(consultation));
        const int descriptor = open("p.MQP", O_RDONLY | O_CLOEXEC);
        EXPECT_GE(descriptor, 0);
        EXPECT_EQ(load_consultation(*run, descriptor), quil::load_outcome::loaded);
        close(descriptor);
        start_consultation(*run);
        return run;
    }
};

step_result run_to_end(consultation& run, consultation_events& events) {
    step_result step = step_result::next_line;
    while (step == step_result::next_line)
        step = consult_line(run, events);
    return step;
}

TEST_F(Consultation, ReportsEachStatementAndRecordsHowEachConclusionCame) {
    auto run =
        loaded(saved({"IF",  "",        "F0",       "T0",   "CLS",         "PRINT",   "Hello",
                      "ASK", "Colour?", "PAUSE",    "IF",   "red",         "not red", "red",
                      "IF",  "BLUE",    "not blue", "blue", "CONCLUSIONS", "PRINT",   "never"}));
    recording_events events({"Blue"});
    EXPECT_EQ(run_to_end(*run, events), step_result::conclusions);
    EXPECT_EQ(events.log, "CLS PRINT[Hello] ASK[Colour?] PAUSE ");
    // One pass a statement, and one for the true conclusion examined after
    // the IF whose answer differed; none for the CONCLUSIONS that ends the run.
    EXPECT_EQ(events.lines_done, 8);

    ASSERT_EQ(run->next_conclusion, 4);
    const struct {
        const char* text;
        conclusion_source source;
    } expected[] = {
        {"T0\n", {1, 4, 0, 0, true}},
        {"not red\n", {11, 13, 9, 1, false}},
        {"blue\n", {15, 18, 9, 1, true}},
    };
    for (int j = 1; j < run->next_conclusion; ++j) {
        SCOPED_TRACE(j);
        const auto& want = expected[j - 1];
        const conclusion_source& got = run->sources[j];
        EXPECT_STREQ(run->conclusions[j], want.text);
        EXPECT_EQ(got.if_line, want.source.if_line);
        EXPECT_EQ(got.conclusion_line, want.source.conclusion_line);
        EXPECT_EQ(got.question_line, want.source.question_line);
        EXPECT_EQ(got.answer_number, want.source.answer_number);
        EXPECT_EQ(got.matched, want.source.matched);
    }
}

TEST_F(Consultation, EndsWhereTheCallerOrTheProgramEndsIt) {
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::string> answers;
        bool keys;
        step_result ending;
        std::int32_t stopped_at;  // current_line at the end
    } cases[] = {
        {"no answer left",
         saved({"ASK", "Q", "ASK", "R", "CONCLUSIONS"}),
         {"a"},
         true,
         step_result::no_input,
         4},
        {"no key left", saved({"PAUSE", "CONCLUSIONS"}), {}, false, step_result::no_input, 1},
        {"past the last line", saved({"PRINT", "x", "END"}), {}, true, step_result::past_end, 4},
        {"a message that reads CONCLUSIONS",
         saved({"PRINT", "CONCLUSIONS", "ASK", "Q"}),
         {},
         true,
         step_result::conclusions,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto run = loaded(c.bytes);
        recording_events events(c.answers, c.keys);
        EXPECT_EQ(run_to_end(*run, events), c.ending);
        EXPECT_EQ(run->current_line, c.stopped_at);
    }
}

// The longest pass: a PRINT whose message reads ASK, whose question reads
// IF, whose expected answer matches, takes max_pass_advance lines at once.
TEST_F(Consultation, APassTakesAtMostTheLongestChainOfStatements) {
    auto run = loaded(saved({"PRINT", "ASK", "IF", "yes", "F", "T", "CONCLUSIONS"}));
    recording_events events({"yes"});
    EXPECT_EQ(consult_line(*run, events), step_result::next_line);
    EXPECT_EQ(run->current_line, 1 + max_pass_advance);
    EXPECT_EQ(events.log, "PRINT[ASK] ASK[IF] ");
}

// Every program of six lines drawn from the keyword lines and an expected
// answer, each run with an answer that matches and one that does not: the
// longest pass the engine makes is max_pass_advance lines, no more and no
// less, which the explorer's ring of states relies on.
TEST(ConsultationPasses, NoPassGoesFurtherThanMaxPassAdvance) {
    const char* const texts[] = {"CLS", "PAUSE", "PRINT", "ASK", "IF", "CONCLUSIONS", "yes"};
    constexpr int kinds = 7;
    constexpr int lines = 6;
    auto run = std::make_unique<consultation>();
    std::memset(run.get(), 0, sizeof(consultation));
    std::int32_t longest = 0;
    int program[lines] = {};
    for (long n = 0;; ++n) {
        long rest = n;
        for (int& line : program) {
            line = static_cast<int>(rest % kinds);
            rest /= kinds;
        }
        if (rest > 0) break;
        std::string bytes;
        for (const int line : program)
            bytes += std::string(texts[line]) + "\r\n";
        bytes += saved({"x", "x", "x", "x", "x", "x"});
        for (const char* answer : {"yes", "no"}) {
            clear_consultation(*run);
            ASSERT_EQ(load_consultation(*run, bytes.data(), bytes.size()), load_outcome::loaded);
            start_consultation(*run);
            recording_events events({answer, answer, answer});
            for (step_result step = step_result::next_line; step == step_result::next_line;) {
                const std::int32_t from = run->current_line;
                step = consult_line(*run, events);
                if (step == step_result::next_line)
                    longest = std::max(longest, run->current_line - from);
            }
        }
    }
    EXPECT_EQ(longest, max_pass_advance);
}

// After any run, clearing gives back a state that is zero in every byte,
// so that the next load finds the zeroed table it needs and no line or
// conclusion of the last program shows through in a shorter one.
TEST_F(Consultation, ClearingAfterARunLeavesEveryByteZero) {
    std::string too_long;
    for (int i = 0; i <= max_program_lines; ++i)
        too_long += "PRINT\r\n";
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::string> answers;
    } cases[] = {
        {"conclusions recorded",
         saved({"ASK", "Q", "IF", "yes", "no", "yes", "IF", "x", "not x", "x", "CONCLUSIONS"}),
         {"yes"}},
        {"lines cut at the slot's size", saved({std::string(90, 'A'), "ASK", "Q"}), {}},
        {"a program longer than the table", too_long, {}},
    };
    const auto zero = std::make_unique<consultation>();
    std::memset(zero.get(), 0, sizeof(consultation));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("p.MQP", c.bytes);
        auto run = std::make_unique<consultation>();
        std::memset(run.get(), 0, sizeof(consultation));
        const int descriptor = open("p.MQP", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(descriptor, 0);
        load_consultation(*run, descriptor);
        close(descriptor);
        start_consultation(*run);
        recording_events events(c.answers);
        run_to_end(*run, events);
        ASSERT_NE(std::memcmp(run.get(), zero.get(), sizeof(consultation)), 0);
        clear_consultation(*run);
        EXPECT_EQ(std::memcmp(run.get(), zero.get(), sizeof(consultation)), 0);
    }
}

// Writes down the tracing events as "FILE_LINE:WHAT" words, answers every
// question with one text, and turns every IF's outcome round when told to.
class tracing_events final : public screenless_events {
  public:
    tracing_events(const char* answer, bool flip) : answer_(answer), flip_(flip) {}

    bool ask(const program_line&, char* answer) override {
        std::strcpy(answer, answer_);
        return true;
    }
    bool decide(const consultation&, std::int32_t, bool matched) override {
        return flip_ ? !matched : matched;
    }
    void carried_out(const consultation& run, std::int32_t slot, keyword k) override {
        log += std::to_string(file_line(run, slot)) + ":" + keyword_text(k) + " ";
    }
    void passed_over(const consultation& run, std::int32_t slot) override {
        log += std::to_string(file_line(run, slot)) + ":passed ";
    }
    void recorded(const consultation& run, const conclusion_source& source) override {
        log += std::to_string(file_line(run, source.conclusion_line)) +
               (source.matched ? ":matched " : ":differs ");
    }

    std::string log;

  private:
    const char* answer_;
    bool flip_;
};

// A message that reads ASK is carried out; a near miss is passed over; file
// lines count a split long line once; the decision turns the IF round.
TEST_F(Consultation, TracesEachStatementByFileLineAndLetsTheDriverDecideEachIf) {
    const std::string long_line(45, 'x');
    const struct {
        const char* what;
        std::string bytes;
        const char* answer;
        bool flip;
        const char* log;
    } cases[] = {
        {"a message reading ASK",
         saved({"PRINT", "ASK", "Q?", "IF", "a", "F", "T", "CONCLUSIONS", "END"}), "A", false,
         "1:PRINT 2:ASK 4:IF 7:matched 8:CONCLUSIONS "},
        {"the same, the IF turned round",
         saved({"PRINT", "ASK", "Q?", "IF", "a", "F", "T", "CONCLUSIONS", "END"}), "A", true,
         "1:PRINT 2:ASK 4:IF 6:differs 7:passed 8:CONCLUSIONS "},
        {"a near miss and a split line", saved({"print", long_line, "IF", "", "F", "CONCLUSIONS"}),
         "", false, "1:passed 2:passed 2:passed 3:IF 6:matched 6:CONCLUSIONS "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto run = loaded(c.bytes);
        tracing_events events(c.answer, c.flip);
        while (consult_line(*run, events) == step_result::next_line) {
        }
        EXPECT_EQ(events.log, c.log);
    }
}

}  // namespace
}  // namespace mq::quil

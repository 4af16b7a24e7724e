// mq run --trace: each statement the engine carries out and each line it
// passes over, as text and as JSON, and the same steps as the engine's own
// events on generated programs.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "quil/consultation.h"
#include "tests/mq/tools_fixture.h"

namespace mq::tools {
namespace {

using Trace = InTempDirectory;

// Runs the trace command once on a saved program, given by its name without the extension ("p" for
// p.MQP), and hands back its output, error text and status. The answers go through a file, one to
// a line, so a test picks them as a string and needs no terminal.
tool_result traced(const char* name, const std::string& answers, run_format format) {
    // The stream is a temporary, closed at the end of this statement, so the answers are on disk
    // before the command opens the file. Truncating keeps an earlier call's answers out of this
    // one.
    std::ofstream("answers.txt", std::ios::binary | std::ios::trunc) << answers;
    run_options options;
    options.name = name;
    options.answers = "answers.txt";
    options.format = format;
    options.trace = true;
    return run_tool([&](auto out, auto err) { return run_command(options, stdin, out, err); });
}

TEST_F(Trace, SaysWhatEachStepDidAndIndentsWhatIsPassedOver) {
    const struct {
        const char* what;
        std::string program;
        std::string answers;
        std::string out;
        int status;
    } cases[] = {
        {"a matching answer, then CONCLUSIONS with its list",
         saved({"CLS", "PRINT", "Welcome", "ASK", "Does it start?", "IF", "NO", "It starts",
                "Check the battery", "CONCLUSIONS", "PAUSE", "END"}),
         "no\n",
         "1: CLS\n"
         "2: PRINT \"Welcome\"\n"
         "4: ASK \"Does it start?\", answered \"no\"\n"
         "6: IF expected \"NO\", answer \"no\": matches, recorded line 9 \"Check the battery\"\n"
         "10: CONCLUSIONS\n"
         "    Check the battery\n",
         0},
        {"a differing answer: the other conclusion is examined and passed over",
         saved({"ASK", "Q?", "IF", "yes", "F", "T", "print", "END", "PAUSE", "CONCLUSIONS"}),
         "no\n",
         "1: ASK \"Q?\", answered \"no\"\n"
         "3: IF expected \"yes\", answer \"no\": differs, recorded line 5 \"F\"\n"
         "  6: passed over \"T\"\n"
         "  7: passed over \"print\"\n"
         "  8: passed over \"END\"\n"
         "9: PAUSE\n"
         "10: CONCLUSIONS\n"
         "    F\n",
         0},
        {"an IF before any ASK; a conclusion that begins with a digit stays indented",
         saved({"IF", "", "1 litre short", "2 litres short", "CONCLUSIONS"}), "",
         "1: IF expected \"\", no question asked yet: matches, recorded line 4 \"2 litres "
         "short\"\n"
         "5: CONCLUSIONS\n"
         "    2 litres short\n",
         0},
        {"past the last line", saved({"PRINT", "12 o'clock", "END"}), "",
         "1: PRINT \"12 o'clock\"\n"
         "  3: passed over \"END\"\n",
         1},
        {"out of answers", saved({"ASK", "Q?", "IF", "a", "F", "T"}), "",
         "1: ASK \"Q?\", no answer left\n", 1},
        {"a line split in two keeps the file's numbering; control bytes show as glyphs",
         saved({std::string(45, 'x'), "PRINT", "bell\x07", "CONCLUSIONS"}), "",
         "  1: passed over \"" + std::string(39, 'x') + "\"\n" +
             "  1: passed over \"xxxxxx\"\n"
             "2: PRINT \"bell\u2022\"\n"
             "4: CONCLUSIONS\n",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("p.MQP", c.program);
        const tool_result r = traced("p", c.answers, run_format::text);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.status, c.status) << r.err;
    }
}

// An IF at the end of the file records a line past it; an expected answer
// the file ends inside can never match. Both are said, in text and JSON.
TEST_F(Trace, SaysWhatLiesPastTheEndOfTheFileAndWhatCanNeverMatch) {
    write_file("p.MQP", "ASK\r\nQ\r\nIF\r\nyes");
    const tool_result text = traced("p", "yes\n", run_format::text);
    EXPECT_EQ(text.out,
              "1: ASK \"Q\", answered \"yes\"\n"
              "3: IF expected \"yes\", which no answer can match (the file ends inside it, with "
              "no line end), answer \"yes\": differs, recorded past the end of the file \"\"\n");
    // An IF on the last line: its expected answer lies past the end.
    write_file("q.MQP", saved({"ASK", "Q", "IF"}));
    EXPECT_NE(traced("q", "yes\n", run_format::text)
                  .out.find("3: IF expected \"\", which no answer can match (it lies past the end "
                            "of the file), answer \"yes\": differs, recorded past the end of the "
                            "file \"\"\n"),
              std::string::npos);
    const tool_result json = traced("p", "yes\n", run_format::json);
    // A conclusion past the end has no file line, so its number is null while its text stays an
    // empty string.
    EXPECT_NE(json.out.find("\"matched\":false,\"never_matches\":\"the file ends inside it, with "
                            "no line end\",\"conclusion\":\"\",\"conclusion_line\":null}"),
              std::string::npos)
        << json.out;
}

TEST_F(Trace, JoinsTheJsonObjectAsAnArrayOfSteps) {
    write_file("p.MQP", saved({"PRINT", "Say \"hi\"", "END", "ASK", "Q?", "IF", "yes", "F", "T",
                               "CONCLUSIONS"}));
    const tool_result r = traced("p", "YES\n", run_format::json);
    EXPECT_EQ(r.status, 0);
    const std::string trace_member =
        ",\"trace\":["
        "{\"line\":1,\"statement\":\"PRINT\",\"passed_over\":false,\"text\":\"Say \\\"hi\\\"\"},"
        "{\"line\":3,\"statement\":null,\"passed_over\":true,\"text\":\"END\"},"
        "{\"line\":4,\"statement\":\"ASK\",\"passed_over\":false,\"question\":\"Q?\","
        "\"answer\":\"YES\"},"
        "{\"line\":6,\"statement\":\"IF\",\"passed_over\":false,\"expected\":\"yes\","
        "\"answer\":\"YES\",\"matched\":true,\"never_matches\":null,\"conclusion\":\"T\","
        "\"conclusion_line\":9},"
        "{\"line\":10,\"statement\":\"CONCLUSIONS\",\"passed_over\":false}]}\n";
    // Without this guard a shorter output would make the subtraction below wrap round and substr
    // throw.
    ASSERT_GE(r.out.size(), trace_member.size());
    // Comparing the tail pins the trace as the last member of the object, closing brackets and
    // newline included.
    EXPECT_EQ(r.out.substr(r.out.size() - trace_member.size()), trace_member);
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test.
    EXPECT_EQ(r.out.rfind("{\"program\":\"p.MQP\",\"answers\":[\"YES\"],", 0), 0u) << r.out;
}

// What the engine itself reports of a run: each statement carried out and
// each line passed over, by file line.
class engine_steps final : public quil::screenless_events {
  public:
    explicit engine_steps(std::vector<std::string> answers) : answers_(std::move(answers)) {}
    // Gives the answers in order, and returns false once they are used up, which ends the run with
    // no_input. The copy takes the terminating null along.
    bool ask(const quil::program_line&, char* answer) override {
        if (next_ >= answers_.size()) return false;
        const std::string& given = answers_[next_++];
        std::memcpy(answer, given.c_str(), given.size() + 1);
        return true;
    }
    // A slot is a place in the engine's table, not a line of the file: a long line split in two
    // fills two slots. Going through file_line gives both the same number, as the trace does.
    void carried_out(const quil::consultation& run, std::int32_t slot, quil::keyword k) override {
        steps += std::to_string(quil::file_line(run, slot)) + ": " + quil::keyword_text(k) + "\n";
    }
    // The two leading spaces and the wording must stay equal to what steps_of_text and
    // steps_of_json build, as the strings are compared whole.
    void passed_over(const quil::consultation& run, std::int32_t slot) override {
        steps += "  " + std::to_string(quil::file_line(run, slot)) + ": passed over\n";
    }
    std::string steps;

  private:
    std::vector<std::string> answers_;
    std::size_t next_ = 0;
};

// Static storage starts out zeroed and keeps this large state off the stack. It is shared by all
// rounds, so each must clear it before loading.
quil::consultation reference;

// The steps of a text trace, with what follows each keyword left out; every
// line that begins with a digit must be a step.
std::string steps_of_text(const std::string& out) {
    // The tail is optional because CLS stands alone while PRINT and others carry text: `4: ASK
    // "Q?", answered "no"` is reduced to "4: ASK".
    static const std::regex step(R"(^([0-9]+): (CLS|PAUSE|PRINT|ASK|IF|CONCLUSIONS)( .*)?$)");
    // Exactly two spaces must precede the number, so a conclusion such as "12 apples", indented by
    // four, is not taken for a step.
    static const std::regex passed(R"(^  ([0-9]+): passed over ".*"$)");
    std::istringstream in(out);
    std::string steps;
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
        if (std::regex_match(line, m, step)) {
            steps += m[1].str() + ": " + m[2].str() + "\n";
        } else if (std::regex_match(line, m, passed)) {
            steps += "  " + m[1].str() + ": passed over\n";
        } else {
            // Anything else is skipped, but a skipped line starting with a digit would be a step
            // whose form the patterns no longer know, and must fail instead of vanishing.
            EXPECT_FALSE(!line.empty() && line[0] >= '0' && line[0] <= '9')
                << "a line that begins with a digit and is no step: " << line;
        }
    }
    return steps;
}

// The steps of a JSON trace.
std::string steps_of_json(const std::string& out) {
    // Only the three members that open each entry are matched. Group 3 holds the bare keyword and
    // is empty for a null statement. The raw string needs its own delimiter because the pattern
    // itself contains a parenthesis followed by a quote.
    static const std::regex entry(
        R"re(\{"line":([0-9]+),"statement":(null|"([A-Z]+)"),"passed_over":(true|false))re");
    const std::size_t from = out.find(",\"trace\":[");
    EXPECT_NE(from, std::string::npos);
    std::string steps;
    // The check above does not stop the function, and substr would throw at npos, hence the empty
    // fallback. The text needs a name because the regex iterators point into it.
    const std::string trace = from == std::string::npos ? "" : out.substr(from);
    for (auto it = std::sregex_iterator(trace.begin(), trace.end(), entry);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        steps += (*it)[4] == "true" ? "  " + m[1].str() + ": passed over\n"
                                    : m[1].str() + ": " + m[3].str() + "\n";
    }
    return steps;
}

// Random programs of keyword lines, near misses, texts, empty and long
// lines, with random answers: the trace, as text and as JSON, holds exactly
// the steps the engine reports, in order.
TEST_F(Trace, IsTheEnginesOwnStepsOnGeneratedPrograms) {
    // Keywords count only when exact, so "print", "IF " and " ASK" are near misses. The 41 Ls
    // exceed the 39 characters at which a line is split; the 39 xs sit right at that limit.
    const std::vector<std::string> pool = {"CLS",
                                           "PAUSE",
                                           "PRINT",
                                           "ASK",
                                           "IF",
                                           "CONCLUSIONS",
                                           "END",
                                           "print",
                                           "IF ",
                                           " ASK",
                                           "",
                                           "yes",
                                           "no",
                                           "Q?",
                                           "12 apples",
                                           std::string(41, 'L'),
                                           std::string(39, 'x')};
    const std::vector<std::string> answer_pool = {"yes", "no", "", "YES", "12 apples"};
    // A fixed seed gives the same programs on every run, and plain remainders avoid the library's
    // distributions, whose results differ between implementations. Reordering a pool changes the
    // programs.
    std::mt19937 random(18);
    for (int round = 0; round < 300; ++round) {
        std::string program;
        // From 0 to 29 lines, so an empty program occurs too.
        const int length = static_cast<int>(random() % 30);
        for (int i = 0; i < length; ++i)
            program += pool[random() % pool.size()] + "\r\n";
        // Now and then a last line without its line end.
        if (random() % 4 == 0) program += pool[random() % pool.size()];
        std::vector<std::string> answers;
        std::string answer_text;
        // From 0 to 5 answers, often fewer than the questions. The text trace still shows the ASK
        // that finds none left, so the engine has to report that step as well.
        for (int i = static_cast<int>(random() % 6); i > 0; --i) {
            answers.push_back(answer_pool[random() % answer_pool.size()]);
            answer_text += answers.back() + "\n";
        }
        SCOPED_TRACE(program);

        // Loading needs a zeroed table; lines left by a longer program would otherwise show
        // through in a shorter one.
        quil::clear_consultation(reference);
        ASSERT_EQ(quil::load_consultation(reference, program.data(), program.size()),
                  quil::load_outcome::loaded);
        engine_steps engine(answers);
        quil::start_consultation(reference);
        // The body is empty because each call reports its steps to the engine object as it goes;
        // any result but next_line ends the run.
        while (quil::consult_line(reference, engine) == quil::step_result::next_line) {
        }

        write_file("g.MQP", program);
        const tool_result text = traced("g", answer_text, run_format::text);
        // Both 0 and 1 are ordinary endings for a random program, so only 2 stops the test.
        ASSERT_NE(text.status, 2) << text.err;
        EXPECT_EQ(steps_of_text(text.out), engine.steps);
        const tool_result json = traced("g", answer_text, run_format::json);
        EXPECT_EQ(steps_of_json(json.out), engine.steps);
        // Failed expectations do not end the loop, so this stops at the first bad program, which
        // the scoped trace prints.
        if (HasFailure()) break;
    }
}

}  // namespace
}  // namespace mq::tools

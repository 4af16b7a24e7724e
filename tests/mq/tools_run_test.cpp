// mq run: a consultation without the screen, through the consultation engine.
// Its conclusions are those the runner's conclusions screen lists for the
// same program and answers; its output formats and exit statuses.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "runner/runner.h"
#include "tests/mq/tools_fixture.h"
#include "toolkit/script.h"

namespace mq::tools {
namespace {

// Compared whole with the text of screen row 25, so these strings must match the runner's prompts
// letter for letter, spelling included. If they don't, program_waits types nothing at that wait.
const std::string answer_prompt = "Please enter your respose to that question";
const std::string press_a_key = "Please press a key";

// The runner on the scripted console, answering as a user would: the name
// at the first prompt, the next answer at each question, a key at each
// "Please press a key". When the answers run out the input ends.
class answering_console final : public script_console {
  public:
    answering_console(std::string name, std::vector<std::string> answers)
        : name_(std::move(name)), answers_(std::move(answers)) {}

    // Called at each wait. The base class is called first so that the wait is recorded:
    // runner_consultation later reads the last screen from waits(). The prompt is taken from row
    // 25.
    void program_waits(const screen_grid& grid) override {
        script_console::program_waits(grid);
        const std::string prompt = row(grid, 25);
        // Set before the branches, so it describes the latest wait whichever branch answers it,
        // the name prompt included.
        last_wait_was_key_ = prompt == press_a_key;
        // The first wait gets the name whatever its prompt says. Later waits are told apart by
        // their prompt, and one that shows neither known prompt gets no input.
        if (!named_) {
            named_ = true;
            line(name_);
        } else if (prompt == answer_prompt) {
            // Once next_ reaches answers_.size() nothing is typed, and that wait stays the last
            // one recorded, with last_wait_was_key_ false.
            if (next_ < answers_.size()) line(answers_[next_++]);
        } else if (last_wait_was_key_) {
            type(" ");
        }
    }
    bool last_wait_was_key() const { return last_wait_was_key_; }

  private:
    std::string name_;
    std::vector<std::string> answers_;
    // Index of the next answer to type. It moves only at question prompts, so key waits use up no
    // answer.
    std::size_t next_ = 0;
    bool named_ = false;
    bool last_wait_was_key_ = false;
};

// When reached_conclusions is false, the list is left empty and says nothing about what the
// program recorded on the way.
struct runner_result {
    bool reached_conclusions;
    std::vector<std::string> conclusions;  // as listed, without the indent
};

// Removes spaces at the end only: leading spaces stay, and a text of nothing but spaces becomes
// empty. Both lists go through it before they are compared, because blanks at the end of a screen
// row can't be told from the empty screen.
std::string without_trailing_spaces(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// Runs the runner and reads its conclusions screen, when it got there: the
// run stopped on a CONCLUSIONS line with a key read after it.
runner_result runner_consultation(const std::string& name, const std::vector<std::string>& answers,
                                  std::size_t listed) {
    // The console is not passed to run_runner, so it has to be made before the call. It must also
    // outlive it, since its recorded waits are read afterwards.
    answering_console con(name, answers);
    runner::run_runner();
    const runner::runner_state& s = runner::state;
    runner_result result = {};
    // A key wait alone is not proof, so the current line must read CONCLUSIONS as well. The range
    // test comes second and guards the lookup in the third: consultation_line is only asked for a
    // line before the last one in use. The stored line keeps its newline, hence the "\n" in the
    // comparison.
    result.reached_conclusions =
        con.last_wait_was_key() && s.current_line < s.next_line - 1 &&
        std::string(quil::consultation_line(s, s.current_line)) == "CONCLUSIONS\n";
    if (!result.reached_conclusions) return result;
    const screen_grid& screen = con.waits().back();
    // The list starts on row 6 and may run to row 23, which is 18 rows. One row more than expected
    // is read to catch a surplus conclusion: with listed = 2, rows 6 and 7 are taken and row 8
    // must be empty. With listed = 18 the extra row would be 24, so that check is left out.
    for (std::size_t r = 0; r < listed + 1 && r + 6 <= 23; ++r) {
        const std::string shown = script_console::row(screen, static_cast<int>(r + 6));
        if (r == listed) {
            EXPECT_EQ(shown, "") << "a conclusion more on the runner's screen";
        } else {
            // Drops the indent of four columns. A row shorter than that, such as the one of an
            // empty conclusion, is kept as it is, because substr(4) would throw on it.
            result.conclusions.push_back(shown.size() >= 4 ? shown.substr(4) : shown);
        }
    }
    return result;
}

// A newline at the end adds no extra line, but an empty line counts: "" gives no lines, "\n" gives
// one empty conclusion, and "a\n\n" gives "a" and "".
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(without_trailing_spaces(line));
    return lines;
}

// Each answer ends in a newline, so an empty answer is a blank line and differs from having no
// answer: {""} gives "\n", {} gives an empty file.
std::string answers_file(const std::vector<std::string>& answers) {
    std::string bytes;
    for (const std::string& answer : answers)
        bytes += answer + "\n";
    return bytes;
}

// The program is named without its extension: "p" runs p.MQP. The answers come from the named
// file, although run_command is also handed stdin.
tool_result mq_run(const char* name, const char* answers, run_format format = run_format::text,
                   bool explain = false) {
    run_options options;
    options.name = name;
    options.answers = answers;
    options.format = format;
    options.explain = explain;
    return run_tool([&](auto out, auto err) { return run_command(options, stdin, out, err); });
}

// mq run and the runner on one program and one list of answers.
void expect_same_results(const std::string& name, const std::vector<std::string>& answers) {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before mq_run opens it. Truncating removes the answers of an earlier call.
    std::ofstream("answers.txt", std::ios::binary | std::ios::trunc) << answers_file(answers);
    const tool_result run = mq_run(name.c_str(), "answers.txt");
    // Status 2 means the run could not start, which leaves nothing to compare. Status 1, a run
    // that ended early, goes on, as the runner must then stop early too. A failed ASSERT leaves
    // only this function, not the test that called it.
    ASSERT_NE(run.status, 2) << run.err;
    const std::vector<std::string> from_run = lines_of(run.out);
    // 18 is the number of rows, 6 to 23, that runner_consultation can read.
    ASSERT_LE(from_run.size(), 18u) << "the test keeps the list on one screen";
    const runner_result from_runner = runner_consultation(name, answers, from_run.size());
    EXPECT_EQ(run.status == 0, from_runner.reached_conclusions) << run.err;
    if (run.status == 0) {
        std::vector<std::string> listed;
        for (const std::string& shown : from_runner.conclusions)
            listed.push_back(without_trailing_spaces(shown));
        EXPECT_EQ(from_run, listed);
    }
}

using MqRun = InTempDirectory;

TEST_F(MqRun, TheExamplesReachTheConclusionsTheRunnerLists) {
    for (const char* example : {"car.MQP", "animals.MQP"}) {
        // Read and written as binary so that the copy has the same bytes. A file that can't be
        // opened gives an empty string, which the ASSERT below turns into a failure.
        std::ifstream in(std::string(MQ_SOURCE) + "/examples/" + example, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        ASSERT_FALSE(bytes.str().empty()) << example;
        write_file(example, bytes.str());
    }
    const std::vector<std::vector<std::string>> answer_lists = {
        {"no"},
        {"yes"},
        {"No "},
        {},
    };
    for (const auto& answers : answer_lists)
        expect_same_results("car", answers);
    // Twenty answers are given, and those a run doesn't ask for stay unused. The shortened list of
    // seven covers an input that may end in the middle of a run.
    std::vector<std::string> yes(20, "yes");
    std::vector<std::string> no(20, "NO");
    std::vector<std::string> mixed;
    for (int i = 0; i < 20; ++i)
        mixed.push_back(i % 3 == 0 ? "Yes" : "no");
    for (const auto& answers :
         {yes, no, mixed, std::vector<std::string>(yes.begin(), yes.begin() + 7)}) {
        expect_same_results("animals", answers);
    }
    // The comparisons above would still pass if the runner and mq run changed in the same way.
    // This one fixes the actual text.
    std::ofstream("no.txt") << "no\n";
    EXPECT_EQ(mq_run("car", "no.txt").out, "Check the battery\n");
}

// Random programs from a fixed seed: statements as the editor writes them,
// keywords in the wrong case, texts that read as keywords, long and empty
// lines, characters beyond ASCII, control bytes; answers that match, differ,
// or run out.
std::string generated_program(std::mt19937& random, int& if_lines) {
    // The texts of 39 and 45 characters are longer than the 38 a line holds, so they are cut and
    // move the lines after them. Texts that read as keywords can then land where a statement is
    // expected.
    const std::vector<std::string> texts = {
        "yes",
        "no",
        "Yes",
        "NO",
        "",
        " yes",
        "CONCLUSIONS",
        "IF",
        "ASK",
        "PAUSE",
        "CLS",
        std::string(39, 'z'),
        std::string(45, 'w'),
        "caf\x82",
        "maybe",
        "esc \x1b[2J\x01",
    };
    const std::vector<std::string> junk = {"print", "CLS ", " ASK", "END", "PRINT hello", ""};
    // Both bounds of the distribution are inclusive, hence size() - 1. The list must not be empty,
    // or the subtraction wraps round.
    auto pick = [&](const std::vector<std::string>& from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    std::vector<std::string> lines;
    int conclusion = 0;
    const int statements = std::uniform_int_distribution<int>(1, 14)(random);
    if_lines = 0;
    for (int s = 0; s < statements; ++s) {
        switch (std::uniform_int_distribution<int>(0, 9)(random)) {
            case 0:
                lines.push_back("CLS");
                break;
            case 1:
                lines.push_back("PAUSE");
                break;
            case 2:
                lines.insert(lines.end(), {"PRINT", pick(texts)});
                break;
            case 3:
            case 4:
                lines.insert(lines.end(), {"ASK", pick(texts)});
                break;
            case 5:
            case 6:
                // The number makes each pair of conclusions unique, so taking the wrong IF or the
                // wrong branch shows in the result. F comes first because the line after the
                // expected answer is the conclusion for a differing answer, and the next one is
                // for a matching answer.
                ++conclusion;
                lines.insert(lines.end(), {"IF", pick(texts),
                                           std::string("F").append(std::to_string(conclusion)),
                                           std::string("T").append(std::to_string(conclusion))});
                break;
            case 7:
                lines.push_back(pick(junk));
                break;
            case 8:
                lines.push_back("CONCLUSIONS");
                break;
            default:
                // A braced list is evaluated from left to right, so the three draws come in a
                // fixed order. As arguments of a function call their order would be open, and the
                // program could change with the compiler.
                lines.insert(lines.end(), {"IF", pick(texts), pick(texts), pick(texts)});
                break;
        }
    }
    if (std::uniform_int_distribution<int>(0, 2)(random) > 0) lines.push_back("CONCLUSIONS");
    std::string bytes;
    for (const std::string& line : lines) {
        // Counts lines by their text, so an "IF" picked as an answer or conclusion counts too. The
        // total can be higher than the number of IF statements added.
        if (line == "IF") ++if_lines;
        bytes.append(line).append("\r\n");
    }
    if (std::uniform_int_distribution<int>(0, 5)(random) == 0 && bytes.size() >= 2) {
        bytes.resize(bytes.size() - 2);  // a last line without its line end
    }
    return bytes;
}

TEST_F(MqRun, GeneratedProgramsReachTheConclusionsTheRunnerLists) {
    // The seed fixes the engine's numbers, but how a distribution maps them is left to the
    // standard library, so another library may produce other programs.
    std::mt19937 random(1412);
    const std::vector<std::string> pool = {"yes",
                                           "no",
                                           "YES",
                                           "No",
                                           "maybe",
                                           "",
                                           " yes",
                                           "caf\u00e9",
                                           std::string(41, 'z'),
                                           std::string(39, 'z')};
    int reached = 0;
    for (int round = 0; round < 300; ++round) {
        int if_lines = 0;
        const std::string bytes = generated_program(random, if_lines);
        // Each IF can add a conclusion, and one screen lists 18. Skipped rounds have already
        // advanced the generator, so the next round gets a new program.
        if (if_lines > 18) continue;
        write_file("G.MQP", bytes);
        std::vector<std::string> answers(std::uniform_int_distribution<std::size_t>(0, 6)(random));
        for (std::string& answer : answers)
            answer = pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(random)];
        SCOPED_TRACE("round " + std::to_string(round));
        expect_same_results("G", answers);
        // An ASSERT that fails in the helper returns only from there. Stopping here keeps the
        // report to the first bad round, which the trace names.
        if (HasFailure()) return;
        // answers.txt still holds this round's answers, written by expect_same_results.
        if (mq_run("G", "answers.txt").status == 0) ++reached;
    }
    EXPECT_GT(reached, 50);  // the rounds cover both ends of a run
}

TEST_F(MqRun, JsonHoldsEachConclusionWithHowItWasReached) {
    write_file("p.MQP", saved({"IF", "", "no answer yet", "empty", "ASK", "Is it \"red\"?", "IF",
                               "YES", "not red", "red", "CONCLUSIONS"}));
    // The carriage return must not become part of the answer, and the second line, which no
    // question uses, must not appear under "answers".
    std::ofstream("a.txt") << "yes\r\nunused\n";
    const tool_result r = mq_run("p", "a.txt", run_format::json);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"program\":\"p.MQP\",\"answers\":[\"yes\"],\"outcome\":\"conclusions\","
              "\"conclusions\":["
              "{\"text\":\"empty\",\"line\":4,\"if_line\":1,\"question\":null,"
              "\"question_line\":null,\"answer\":\"\",\"expected\":\"\",\"matched\":true,"
              "\"never_matches\":null},"
              "{\"text\":\"red\",\"line\":10,\"if_line\":7,\"question\":\"Is it \\\"red\\\"?\","
              "\"question_line\":6,\"answer\":\"yes\",\"expected\":\"YES\",\"matched\":true,"
              "\"never_matches\":null}]}\n");

    // The program is named as the system spells the file: UTF-8 as it is,
    // and a byte that is no UTF-8 as U+FFFD, so the JSON stays UTF-8.
    const struct {
        const char* name;
        const char* program;
    } names[] = {{"caf\u00e9", "{\"program\":\"caf\u00e9.MQP\","},
                 {"x\xff\"", "{\"program\":\"x\ufffd\\\".MQP\","}};
    for (const auto& n : names) {
        write_file(std::string(n.name) + ".MQP", saved({"CONCLUSIONS"}));
        const tool_result named = mq_run(n.name, "a.txt", run_format::json);
        EXPECT_EQ(named.status, 0) << named.err;
        // rfind with position 0 can only match at the start, so this checks the prefix and leaves
        // the rest of the object open.
        EXPECT_EQ(named.out.rfind(n.program, 0), 0u) << named.out;
    }
}

TEST_F(MqRun, ExplainSaysWhichQuestionAnswerAndExpectedAnswerLedToEachConclusion) {
    // A cut line shifts the runner's slots: the explanation gives file lines.
    write_file("p.MQP", saved({"PRINT", std::string(45, 'x'), "IF", "x", "no answer yet", "empty",
                               "ASK", "Colour?", "IF", "red", "not red", "red", "CONCLUSIONS"}));
    std::ofstream("a.txt") << "RED\n";
    const tool_result r = mq_run("p", "a.txt", run_format::text, true);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "no answer yet\n"
              "  No question had been asked, so the answer compared was empty.\n"
              "  The IF on line 3 expected \"x\" (line 4).\n"
              "  The answer differs from it, so the IF recorded the\n"
              "  conclusion for a differing answer, line 5.\n"
              "red\n"
              "  The question on line 8, \"Colour?\", was answered \"RED\".\n"
              "  The IF on line 9 expected \"red\" (line 10).\n"
              "  The answer matches it (letter case aside), so the IF recorded the\n"
              "  conclusion for a matching answer, line 12.\n"
              "Why each question was asked:\n"
              "  The question on line 8, \"Colour?\", answered \"RED\":\n"
              "    the IF on line 9 expects \"red\":\n"
              "      a matching answer records line 12 \"red\"\n"
              "      a differing answer records line 11 \"not red\"\n"
              "    recorded before it: the first conclusion above\n");
}

// An expected answer no typed answer can equal, and a conclusion past the
// end of the file: said as such, never "differs" between equal texts or a
// line 0.
TEST_F(MqRun, ExplainSaysWhyAnExpectedAnswerCanNeverMatchAndWhereALineIsMissing) {
    // 39 is the shortest length that is cut. The newline left over fills the next slot, where the
    // IF looks for its conclusion for a differing answer, so an empty text is recorded instead of
    // "F". That is the blank first line of the output, and it happens even though the answer typed
    // is the same 39 characters.
    const std::string x39(39, 'x');
    write_file("cut.MQP", saved({"ASK", "Q", "IF", x39, "F", "T", "CONCLUSIONS"}));
    std::ofstream("a.txt") << x39 << "\n";
    const tool_result cut = mq_run("cut", "a.txt", run_format::text, true);
    EXPECT_EQ(cut.status, 0) << cut.err;
    EXPECT_EQ(cut.out,
              "\n"
              "  The question on line 2, \"Q\", was answered \"" + x39 + "\".\n"
              "  The IF on line 3 expected \"" + x39 + "\" (line 4).\n"
              "  No answer can ever match it: its line is longer than the 38 characters a line "
              "holds, so its newline went to the next line of the table.\n"
              "  So the IF recorded the conclusion for a differing answer, the rest of line 4.\n"
              "Why each question was asked:\n"
              "  The question on line 2, \"Q\", answered \"" + x39 + "\":\n"
              "    the IF on line 3 expects \"" + x39 + "\":\n"
              "      a matching answer cannot come here\n"
              "      a differing answer records the rest of line 4 \"\"\n"
              "    no conclusion was recorded before it\n");
    const tool_result json = mq_run("cut", "a.txt", run_format::json);
    EXPECT_NE(json.out.find("\"matched\":false,\"never_matches\":\"its line is longer"),
              std::string::npos)
        << json.out;

    write_file("short.MQP", saved({"ASK", "Q", "IF", "yes"}));
    std::ofstream("b.txt") << "no\n";
    const tool_result past = mq_run("short", "b.txt", run_format::json);
    EXPECT_EQ(past.status, 1);
    EXPECT_NE(past.out.find("\"conclusions\":[{\"text\":\"\",\"line\":null,\"if_line\":3,"),
              std::string::npos)
        << past.out;
}

TEST_F(MqRun, ExitStatusSaysHowTheRunEnded) {
    std::string too_long;
    // One line more than the runner holds. The expected message below spells the limit out as
    // 32000, so it must change together with the constant.
    for (int i = 0; i < quil::max_program_lines + 1; ++i)
        too_long += "CLS\r\n";
    write_file("long.MQP", too_long);
    write_file("car.MQP", saved({"ASK", "Does it start?", "IF", "no", "Battery", "Fine", "PAUSE",
                                 "CONCLUSIONS"}));
    write_file("open.MQP", saved({"ASK", "Q", "IF", "no", "F", "T"}));
    std::ofstream("none.txt") << "";
    std::ofstream("no.txt") << "no\n";
    // Status 0 is a run that reached CONCLUSIONS, 1 one that ended before it, and 2 one that could
    // not start because a file is missing or the program too long. In "open" the IF does record
    // "T", but text output stays empty unless CONCLUSIONS is reached. In "car" the PAUSE uses up
    // no answer.
    const struct {
        const char* name;
        const char* answers;
        int status;
        const char* out;
        const char* err;
    } cases[] = {
        {"car", "no.txt", 0, "Fine\n", ""},
        {"car", "none.txt", 1, "", "mq: car.MQP: the answers ran out at the question on line 2\n"},
        {"open", "no.txt", 1, "",
         "mq: open.MQP: the run ended after its last line without reaching CONCLUSIONS\n"},
        {"long", "no.txt", 2, "",
         "mq: long.MQP: program too long to run: the runner holds 32000 lines\n"},
        {"gone", "no.txt", 2, "", "mq: gone.MQP: No such file or directory\n"},
        {"car", "missing.txt", 2, "", "mq: missing.txt: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.answers);
        const tool_result r = mq_run(c.name, c.answers);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
    // JSON says how the run ended too, with what was recorded on the way.
    const tool_result json = mq_run("car", "none.txt", run_format::json);
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(json.out,
              "{\"program\":\"car.MQP\",\"answers\":[],\"outcome\":\"out_of_answers\","
              "\"conclusions\":[]}\n");
}

}  // namespace
}  // namespace mq::tools

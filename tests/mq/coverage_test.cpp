// mq test --coverage and --generate, and mq graph: which IF branches the
// cases take, starter cases that take them all, and the consultation as a
// graph that Graphviz itself reads back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/mq/tools_fixture.h"

namespace mq::tools {
namespace {

using Coverage = InTempDirectory;
using Graph = InTempDirectory;

// Two questions; "no" to the first matches, "yes" to the fuel question too.
const std::string two_questions =
    saved({"CLS", "ASK", "Does the engine turn over?", "IF", "no", "The starter motor works",
           "Check the battery", "ASK", "Is there fuel?", "IF", "yes", "Fill the tank",
           "Check the plugs", "CONCLUSIONS", "END"});

// One question, two IFs whose differing conclusions are empty.
const std::string blank_differs =
    saved({"ASK", "Which?", "IF", "a", "", "It is A", "IF", "b", "", "It is B", "CONCLUSIONS"});

// The name goes in without its extension: "p" makes the command work on p.MQP and, for coverage,
// the cases in p.MQT. Both files must therefore be written before the call. The result holds the
// exit status and the two output texts apart, so a test can demand that one of them is empty.
tool_result test_of(const char* name, bool coverage, bool generate) {
    test_options options;
    options.name = name;
    options.coverage = coverage;
    options.generate = generate;
    return run_tool([&](auto out, auto err) { return test_command(options, out, err); });
}

// Same contract as test_of: a bare name, with .MQP added by the command, and the DOT text in the
// result's out.
tool_result graph_of(const char* name) {
    return run_tool([&](auto out, auto err) { return graph_command(name, out, err); });
}

TEST_F(Coverage, NamesEachBranchNoCaseTookThenCountsThem) {
    const struct {
        const char* what;
        std::string program;
        std::string cases;
        std::string out;
    } cases[] = {
        {"one case: two branches of four", two_questions,
         "test: t\nask: Does the engine turn over?\nanswer: no\nask: Is there fuel?\n"
         "answer: no\nexpect: Check the battery\nexpect: Fill the tank\n",
         "PASS t\n"
         "p.MQP:4: note: the IF's branch for an answer that differs from \"no\" is never taken "
         "[uncovered]\n"
         "p.MQP:6: note: the conclusion \"The starter motor works\" is never recorded "
         "[uncovered]\n"
         "p.MQP:10: note: the IF's branch for an answer that matches \"yes\" is never taken "
         "[uncovered]\n"
         "p.MQP:13: note: the conclusion \"Check the plugs\" is never recorded [uncovered]\n"
         "2 of 4 IF branches taken\n"
         "2 of 4 conclusions recorded\n"
         "1 passed, 0 failed\n"},
        // The IF before any ASK compares the empty answer, which never
        // equals "x": only what an answer can give counts.
        {"branches no answer can take are not counted",
         saved({"IF", "x", "F0", "T0", "ASK", "Q?", "IF", "a", "F1", "T1", "IF", "b", "F2", "T2",
                "CONCLUSIONS"}),
         "test: t\nask: Q?\nanswer: a\nexpect: F0\nexpect: T1\nexpect: F2\n",
         "PASS t\n"
         "p.MQP:7: note: the IF's branch for an answer that differs from \"a\" is never taken "
         "[uncovered]\n"
         "p.MQP:9: note: the conclusion \"F1\" is never recorded [uncovered]\n"
         "p.MQP:11: note: the IF's branch for an answer that matches \"b\" is never taken "
         "[uncovered]\n"
         "p.MQP:14: note: the conclusion \"T2\" is never recorded [uncovered]\n"
         "3 of 5 IF branches taken\n"
         "3 of 5 conclusions recorded\n"
         "1 passed, 0 failed\n"},
        // An empty conclusion is no result to test: its branch is noted,
        // the conclusion is not.
        {"conclusions without text are not counted", blank_differs,
         "test: t\nask: Which?\nanswer: a\nexpect: It is A\nexpect:\n",
         "PASS t\n"
         "p.MQP:3: note: the IF's branch for an answer that differs from \"a\" is never taken "
         "[uncovered]\n"
         "p.MQP:7: note: the IF's branch for an answer that matches \"b\" is never taken "
         "[uncovered]\n"
         "p.MQP:10: note: the conclusion \"It is B\" is never recorded [uncovered]\n"
         "2 of 4 IF branches taken\n"
         "1 of 2 conclusions recorded\n"
         "1 passed, 0 failed\n"},
        {"a failing case still counts what it took", two_questions,
         "test: wrong\nask: Does the engine turn over?\nanswer: yes\nask: Is there fuel?\n"
         "answer: yes\nexpect: nothing\n"
         "test: right\nask: Does the engine turn over?\nanswer: no\nask: Is there fuel?\n"
         "answer: no\nexpect: Check the battery\nexpect: Fill the tank\n",
         "FAIL wrong\n"
         "  the conclusions differ:\n"
         "    conclusion 1: expected \"nothing\"\n"
         "                  actual   \"The starter motor works\"\n"
         "    conclusion 2: expected (none)\n"
         "                  actual   \"Check the plugs\"\n"
         "PASS right\n"
         "4 of 4 IF branches taken\n"
         "4 of 4 conclusions recorded\n"
         "1 passed, 1 failed\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("p.MQP", c.program);
        write_file("p.MQT", c.cases);
        const tool_result r = test_of("p", true, false);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(Coverage, GeneratesCasesNamedAfterWhatTheyTake) {
    write_file("p.MQP", two_questions);
    const tool_result r = test_of("p", false, true);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "# Cases for p.MQP made by mq test --generate: each expects what the\n"
              "# program does now. Check each one before you rely on it.\n"
              "# A question a case does not list is answered with the default.\n"
              "default:\n"
              "\n"
              // The case for a differing answer types a real one.
              "test: line 4, an answer that differs from \"no\"\n"
              "# also takes line 10, an answer that matches \"yes\"\n"
              "ask: Does the engine turn over?\n"
              "answer: yes\n"
              "ask: Is there fuel?\n"
              "answer: yes\n"
              "expect: The starter motor works\n"
              "expect: Check the plugs\n"
              "\n"
              "test: line 4, an answer that matches \"no\"\n"
              "# also takes line 10, an answer that differs from \"yes\"\n"
              "ask: Does the engine turn over?\n"
              "answer: no\n"
              "expect: Check the battery\n"
              "expect: Fill the tank\n");
    // No case file is read, and none is written.
    EXPECT_EQ(listing(), "p.MQP\n");
}

// A flattened tree: the file leaves the empty conclusions out, and the case
// for a differing answer types the other IF's expected answer.
TEST_F(Coverage, GeneratedCasesLeaveOutTheEmptyConclusions) {
    write_file("p.MQP", blank_differs);
    const tool_result r = test_of("p", false, true);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "# Cases for p.MQP made by mq test --generate: each expects what the\n"
              "# program does now. Check each one before you rely on it.\n"
              "# Only the conclusions with text are listed and compared.\n"
              "blanks: ignore\n"
              "\n"
              "test: line 3, an answer that differs from \"a\"\n"
              "# also takes line 7, an answer that matches \"b\"\n"
              "ask: Which?\n"
              "answer: b\n"
              "expect: It is B\n"
              "\n"
              "test: line 3, an answer that matches \"a\"\n"
              "# also takes line 7, an answer that differs from \"b\"\n"
              "ask: Which?\n"
              "answer: a\n"
              "expect: It is A\n");
}

// A key of 1,500 results, each case expecting every conclusion: the cases
// would fill 100 MiB. The file holds the whole cases that fit in what mq
// test reads, and they pass; the run says what was left out, and fails.
TEST_F(Coverage, GeneratedCasesStopWhereMqTestWouldRefuseTheFile) {
    std::string key = saved({"ASK", "Which one?"});
    for (int i = 0; i < 1500; ++i) {
        const std::string n = std::to_string(i);
        key += saved({"IF", "R" + n, "Not result " + n + std::string(24, '.'),
                      "It is result " + n + std::string(22, '.')});
    }
    write_file("k.MQP", key + saved({"CONCLUSIONS"}));
    const tool_result generated = test_of("k", false, true);
    EXPECT_EQ(generated.status, 2);
    EXPECT_NE(generated.err.find("more than 64 MiB, which mq test does not read: "),
              std::string::npos)
        << generated.err;
    EXPECT_NE(generated.err.find(": 945 of 1500 cases written\n"), std::string::npos)
        << generated.err;
    EXPECT_LE(generated.out.size(), std::size_t{64} << 20);
    EXPECT_GT(generated.out.size(), std::size_t{63} << 20);
    write_file("k.MQT", generated.out);
    const tool_result tested = test_of("k", false, false);
    EXPECT_EQ(tested.status, 0) << tested.err;
}

// A random program: keyword lines, near misses, texts, expected answers
// that repeat, empty lines and lines too long for a slot.
std::string random_program(std::mt19937& random) {
    // Repeated entries weight the draw: IF has 3 of the 24 places and ASK 2, against 1 for the
    // other texts. Adding, removing or moving an entry changes the programs that both fixed seeds
    // produce, so a failure seen before may then no longer come up.
    static const std::vector<std::string> pool = {"ASK",
                                                  "ASK",
                                                  "IF",
                                                  "IF",
                                                  "IF",
                                                  "PRINT",
                                                  "CLS",
                                                  "PAUSE",
                                                  "CONCLUSIONS",
                                                  "END",
                                                  "print",
                                                  "",
                                                  "yes",
                                                  "no",
                                                  "YES",
                                                  "Q?",
                                                  "R?",
                                                  "12 apples",
                                                  std::string(45, 'L'),
                                                  "a \"quoted\" \\ text",
                                                  "caf\x82?",
                                                  "tab\there",
                                                  " spaced  ",
                                                  "#1"};
    std::string program;
    // Gives 4 to 43 lines, before the CONCLUSIONS that may follow.
    const int length = 4 + static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i)
        program += pool[random() % pool.size()] + "\r\n";
    // About one program in three gets no closing CONCLUSIONS, so runs that go past the last line
    // are tried too, unless the draw happened to end the program earlier.
    if (random() % 3 != 0) program += "CONCLUSIONS\r\n";
    return program;
}

// On generated programs the generated cases pass, and --coverage on them
// reports every branch taken.
TEST_F(Coverage, GeneratedCasesPassAndTakeEveryBranch) {
    std::mt19937 random(1812);
    static const std::regex counted(
        R"(\n([0-9]+) of ([0-9]+) IF branches taken\n([0-9]+) of ([0-9]+) conclusions recorded\n)");
    for (int round = 0; round < 200; ++round) {
        const std::string program = random_program(random);
        SCOPED_TRACE(program);
        write_file("g.MQP", program);
        const tool_result generated = test_of("g", false, true);
        ASSERT_EQ(generated.status, 0) << generated.err;
        write_file("g.MQT", generated.out);
        const tool_result r = test_of("g", true, false);
        EXPECT_EQ(r.status, 0) << generated.out << r.out << r.err;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(r.out, m, counted)) << r.out;
        EXPECT_EQ(m[1].str(), m[2].str()) << generated.out << r.out;
        EXPECT_EQ(m[3].str(), m[4].str()) << generated.out << r.out;
        EXPECT_EQ(r.out.find("[uncovered]"), std::string::npos) << r.out;
        if (HasFailure()) break;
    }
}

TEST_F(Graph, DrawsQuestionsDecisionsAndConclusionsWithTheBranchesTaken) {
    write_file("car.MQP", saved({"CLS", "ASK", "Does it start?", "IF", "NO", "It starts",
                                 "Check the battery", "CONCLUSIONS", "END"}));
    const tool_result r = graph_of("car");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "digraph consultation {\n"
              "    node [fontname=\"Helvetica\"];\n"
              "    question3 [shape=box, style=rounded, label=\"Does it start?\", tooltip=\"line "
              "3\"];\n"
              "    if4 [shape=diamond, label=\"IF \\\"NO\\\"\", tooltip=\"line 4\"];\n"
              "    conclusion6 [shape=note, label=\"It starts\", tooltip=\"line 6\"];\n"
              "    conclusion7 [shape=note, label=\"Check the battery\", tooltip=\"line 7\"];\n"
              "    conclusions8 [shape=box, peripheries=2, label=\"CONCLUSIONS\", "
              "tooltip=\"line 8\"];\n"
              "    question3 -> if4;\n"
              "    if4 -> conclusion6 [label=\"differs\"];\n"
              "    if4 -> conclusion7 [label=\"matches\"];\n"
              "    conclusion6 -> conclusions8;\n"
              "    conclusion7 -> conclusions8;\n"
              "}\n");
    // A branch no answer can take is no edge; a run past the end has its node.
    write_file("two.MQP", saved({"IF", "x", "F0", "T0", "END"}));
    const tool_result two = graph_of("two");
    EXPECT_NE(two.out.find("if1 -> conclusion3 [label=\"differs\"];"), std::string::npos)
        << two.out;
    EXPECT_EQ(two.out.find("conclusion4"), std::string::npos) << two.out;
    EXPECT_NE(two.out.find("label=\"end of the program\""), std::string::npos) << two.out;
    const tool_result missing = graph_of("missing");
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "mq: missing.MQP: No such file or directory\n");
}

// The texts of an SVG's text elements, as a reader sees them.
std::multiset<std::string> svg_texts(const std::string& svg) {
    // Takes only text elements without elements inside them. The node names that Graphviz writes
    // into title elements are passed over.
    static const std::regex text(R"(<text[^>]*>([^<]*)</text>)");
    // A multiset, since the drawing order does not matter but a text drawn twice must count twice.
    std::multiset<std::string> texts;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator();
         ++it) {
        std::string shown = (*it)[1].str();
        std::string plain;
        // One pass from left to right, so decoded output is never decoded again: "&amp;lt;" gives
        // "&lt;" and not "<". At an entity, i moves to its semicolon and the loop's own step goes
        // past it.
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (shown[i] != '&') {
                plain += shown[i];
                continue;
            }
            const std::size_t end = shown.find(';', i);
            const std::string entity = shown.substr(i + 1, end - i - 1);
            i = end;
            if (entity == "amp") plain += '&';
            if (entity == "lt") plain += '<';
            if (entity == "gt") plain += '>';
            if (entity == "quot") plain += '"';
            if (entity == "apos") plain += '\'';
            // Handles decimal references that fit one byte: "&#45;" gives "-". Characters beyond
            // ASCII have to arrive as plain UTF-8 bytes to match the expected texts.
            if (entity[0] == '#') plain += static_cast<char>(std::stoi(entity.substr(1)));
        }
        texts.insert(plain);
    }
    return texts;
}

// Graphviz's font lookup wants a writable cache; the confined test's only
// writable folder is its own, so the cache goes there.
int dot(const std::string& arguments) {
    return std::system(("XDG_CACHE_HOME=\"$PWD/.cache\" dot " + arguments).c_str());
}

// Asks the shell to look dot up without starting it; both output streams are discarded to keep the
// test log quiet.
bool have_graphviz() {
    return std::system("command -v dot > /dev/null 2>&1") == 0;
}

// What Graphviz draws: every text of the program exactly, whatever it
// holds; DOT's own quotes, backslashes, braces and escapes included.
TEST_F(Graph, GraphvizDrawsEveryTextAsItIs) {
    if (!have_graphviz()) GTEST_SKIP() << "Graphviz (dot) is not installed";
    write_file("odd.MQP",
               saved({"ASK", "Say \"hi\" \\n or \\\\ }; {", "ASK", "caf\x82 \x1b[1m", "IF", "\\\"",
                      "<b>&amp;</b>", "edge -> x [label=y]", "CONCLUSIONS"}));
    const tool_result r = graph_of("odd");
    ASSERT_EQ(r.status, 0);
    write_file("odd.dot", r.out);
    ASSERT_EQ(dot("-Tsvg -o odd.svg odd.dot 2> dot.err"), 0) << contents("dot.err");
    EXPECT_EQ(contents("dot.err"), "");
    const std::multiset<std::string> expected = {
        "Say \"hi\" \\n or \\\\ }; {", "caf\u00e9 \u2190[1m", "IF \"\\\"\"", "<b>&amp;</b>",
        "edge -> x [label=y]",         "CONCLUSIONS",         "differs",     "matches"};
    EXPECT_EQ(svg_texts(contents("odd.svg")), expected);
}

// Graphviz reads the graph of every generated program without a word, and
// the graph has an edge for each branch the cases take.
TEST_F(Graph, GraphvizReadsTheGraphOfGeneratedPrograms) {
    if (!have_graphviz()) GTEST_SKIP() << "Graphviz (dot) is not installed";
    std::mt19937 random(1912);
    static const std::regex counted(
        R"(\n([0-9]+) of ([0-9]+) IF branches taken\n([0-9]+) of ([0-9]+) conclusions recorded\n)");
    static const std::regex branch_edge(R"re(\[label="(matches|differs)"\])re");
    for (int round = 0; round < 40; ++round) {
        const std::string program = random_program(random);
        SCOPED_TRACE(program);
        write_file("g.MQP", program);
        const tool_result r = graph_of("g");
        ASSERT_EQ(r.status, 0) << r.err;
        write_file("g.dot", r.out);
        EXPECT_EQ(dot("-Tcanon -o /dev/null g.dot 2> dot.err"), 0);
        EXPECT_EQ(contents("dot.err"), "") << r.out;
        write_file("g.MQT", test_of("g", false, true).out);
        std::smatch m;
        const tool_result covered = test_of("g", true, false);
        ASSERT_TRUE(std::regex_search(covered.out, m, counted)) << covered.out;
        const auto edges = std::distance(
            std::sregex_iterator(r.out.begin(), r.out.end(), branch_edge), std::sregex_iterator());
        EXPECT_EQ(std::to_string(edges), m[2].str()) << r.out;
        if (HasFailure()) break;
    }
}

// The graph's edges are exactly the steps the generated cases take, one
// after another, as their traces show them: the cases take every branch,
// and from each branch the run goes on one way only.
TEST_F(Graph, EdgesAreTheStepsTheGeneratedCasesTake) {
    std::mt19937 random(2026);
    static const std::regex edge(
        R"re(\n    ([a-z]+[0-9]+) -> ([a-z]+[0-9]+)(?: \[label="([a-z]+)"\])?;)re");
    static const std::regex step(
        R"re(^([0-9]+): (ASK|IF|CONCLUSIONS)(?:.*: (matches|differs), recorded line ([0-9]+))?)re");
    for (int round = 0; round < 150; ++round) {
        std::string program = random_program(random);
        // The trace names file lines, the graph slots: the same while no
        // line is split and no operand lies past the last line.
        if (program.find(std::string(45, 'L')) != std::string::npos) continue;
        program += "END\r\nEND\r\nEND\r\n";
        SCOPED_TRACE(program);
        write_file("g.MQP", program);
        std::set<std::string> drawn;
        const std::string graph = graph_of("g").out;
        for (auto it = std::sregex_iterator(graph.begin(), graph.end(), edge);
             it != std::sregex_iterator(); ++it)
            drawn.insert((*it)[1].str() + ">" + (*it)[2].str() + ">" + (*it)[3].str());
        write_file("g.MQT", test_of("g", false, true).out);
        test_options traced;
        traced.name = "g";
        traced.trace = true;
        const std::string out =
            run_tool([&](auto o, auto e) { return test_command(traced, o, e); }).out;
        std::set<std::string> taken;
        std::string previous;
        auto step_to = [&](const std::string& node, const std::string& label) {
            if (!previous.empty()) taken.insert(previous + ">" + node + ">" + label);
            previous = node;
        };
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (line.rfind("PASS ", 0) == 0 || line.rfind("FAIL ", 0) == 0) {
                // The run before this case ended past its last line unless
                // its last step was a CONCLUSIONS line.
                if (!previous.empty() && previous.rfind("conclusions", 0) != 0) step_to("end0", "");
                previous.clear();
                continue;
            }
            if (!std::regex_search(line, m, step)) continue;
            const int at = std::stoi(m[1].str());
            if (m[2] == "ASK") {
                step_to("question" + std::to_string(at + 1), "");
            } else if (m[2] == "IF") {
                step_to("if" + std::to_string(at), "");
                step_to("conclusion" + m[4].str(), m[3].str());
            } else {
                step_to("conclusions" + std::to_string(at), "");
            }
        }
        if (!previous.empty() && previous.rfind("conclusions", 0) != 0) step_to("end0", "");
        EXPECT_EQ(drawn, taken) << graph << out;
        if (HasFailure()) break;
    }
}

}  // namespace
}  // namespace mq::tools

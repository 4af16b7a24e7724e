// mq test --mutate: which small changes of a program its cases catch, which
// they miss, which no answer could show, and the exit status and JSON that
// say so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/mq/tools_fixture.h"

namespace mq::tools {
namespace {

namespace fs = std::filesystem;

using MutateCommand = InTempDirectory;

// One question compared with "yes": line 5 is the expected answer.
const std::string one_question = saved(
    {"CLS", "ASK", "Does it start?", "IF", "yes", "No start", "Starts", "CONCLUSIONS", "END"});

// Both answers, each with its conclusion: every mutant is caught.
const std::string both_answers =
    "test: starts\nask: Does it start?\nanswer: yes\nexpect: Starts\n"
    "test: does not start\nask: Does it start?\nanswer: no\nexpect: No start\n";

tool_result mutate(const char* name, test_format format = test_format::text) {
    test_options options;
    options.name = name;
    options.mutate = true;
    options.format = format;
    return run_tool([&](auto out, auto err) { return test_command(options, out, err); });
}

std::string read_back(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(MutateCommand, CasesThatTakeBothAnswersKillEveryMutant) {
    write_file("car.MQP", one_question);
    write_file("car.MQT", both_answers);
    const tool_result r = mutate("car");
    EXPECT_EQ(r.out,
              "PASS starts\nPASS does not start\n"
              "7 of 7 mutants killed\n2 passed, 0 failed\n");
    EXPECT_EQ(r.status, 0);
    // The mutants live in memory only: the program file is as it was, and
    // nothing new is written beside it.
    EXPECT_EQ(read_back("car.MQP"), one_question);
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 2);
}

TEST_F(MutateCommand, ReportsEachSurvivorInLineOrder) {
    write_file("car.MQP", one_question);
    // No case answers yes: a near miss of "yes" and a change of "Starts" go
    // unseen, and so does the IF before its ASK, which records "No start"
    // for the empty answer just as the program does for "no".
    write_file("car.MQT",
               "test: does not start\nask: Does it start?\nanswer: no\n"
               "expect: No start\n");
    const tool_result r = mutate("car");
    EXPECT_EQ(r.out,
              "PASS does not start\n"
              "car.MQP:2: note: the cases pass when the ASK of line 2 and the IF of line 4 change "
              "places [survived]\n"
              "car.MQP:5: note: the cases pass when the expected answer \"yes\" reads \"yet\" "
              "[survived]\n"
              "car.MQP:7: note: the cases pass when the conclusion \"Starts\" reads \"Startt\" "
              "[survived]\n"
              "4 of 7 mutants killed\n1 passed, 0 failed\n");
    EXPECT_EQ(r.status, 1);
}

TEST_F(MutateCommand, JsonListsEveryMutantWithTheCaseThatKilledIt) {
    write_file("car.MQP", one_question);
    write_file("car.MQT",
               "test: does not start\nask: Does it start?\nanswer: no\n"
               "expect: No start\n"
               "test: starts\nask: Does it start?\nanswer: yes\nexpect: Starts\n");
    const tool_result r = mutate("car", test_format::json);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(
        r.out,
        "{\"program\":\"car.MQP\",\"cases\":\"car.MQT\",\"results\":["
        "{\"case\":\"does not start\",\"passed\":true},{\"case\":\"starts\",\"passed\":true}],"
        "\"passed\":2,\"failed\":0,\"mutants\":["
        "{\"line\":2,\"kind\":\"exchange\",\"change\":\"the ASK of line 2 and the IF of line 4 "
        "change places\",\"status\":\"killed\",\"killed_by\":\"starts\"},"
        "{\"line\":5,\"kind\":\"answer\",\"change\":\"the expected answer \\\"yes\\\" reads "
        "\\\"no\\\"\",\"status\":\"killed\",\"killed_by\":\"starts\"},"
        "{\"line\":5,\"kind\":\"near-miss\",\"change\":\"the expected answer \\\"yes\\\" reads "
        "\\\"yet\\\"\",\"status\":\"killed\",\"killed_by\":\"starts\"},"
        "{\"line\":4,\"kind\":\"swap\",\"change\":\"the IF's conclusions \\\"No start\\\" and "
        "\\\"Starts\\\" change places\",\"status\":\"killed\",\"killed_by\":\"does not start\"},"
        "{\"line\":6,\"kind\":\"conclusion\",\"change\":\"the conclusion \\\"No start\\\" reads "
        "\\\"No staru\\\"\",\"status\":\"killed\",\"killed_by\":\"does not start\"},"
        "{\"line\":7,\"kind\":\"conclusion\",\"change\":\"the conclusion \\\"Starts\\\" reads "
        "\\\"Startt\\\"\",\"status\":\"killed\",\"killed_by\":\"starts\"},"
        "{\"line\":4,\"kind\":\"remove\",\"change\":\"the IF comparing with \\\"yes\\\" is removed "
        "with its three lines\",\"status\":\"killed\",\"killed_by\":\"does not start\"}],"
        "\"killed\":7,\"survived\":0,\"equivalent\":0}\n");
}

// Twelve cases answer the one question twelve ways: the first eight
// answers, in the file's order, stand in for the expected answer ("yes",
// the expected answer itself, is one of them and makes no mutant).
TEST_F(MutateCommand, TakesTheFirstEightAnswersOfTheCasesForAnIf) {
    write_file("car.MQP", one_question);
    std::string cases = both_answers;
    for (int i = 1; i <= 10; ++i)
        cases += "test: answer " + std::to_string(i) + "\nask: Does it start?\nanswer: n" +
                 std::to_string(i) + "\nexpect: No start\n";
    write_file("car.MQT", cases);
    const tool_result r = mutate("car", test_format::json);
    EXPECT_EQ(r.status, 0) << r.out;
    std::string answers;
    for (std::size_t at = 0; (at = r.out.find("\"kind\":\"answer\"", at)) != std::string::npos;) {
        at = r.out.find("reads \\\"", at) + 8;
        answers += r.out.substr(at, r.out.find('\\', at) - at) + " ";
    }
    EXPECT_EQ(answers, "no n1 n2 n3 n4 n5 n6 ");
}

// What no answer could tell from the program is left out of the score.
TEST_F(MutateCommand, RecognisesEquivalentMutants) {
    const struct {
        const char* what;
        std::string program;
        std::string cases;
        const char* kind;  // of an equivalent mutant
        const char* change;
        int equivalent;  // how many there are
    } cases[] = {
        {"an answer that differs only in the case of its letters",
         saved({"ASK", "Q?", "IF", "yes", "No", "Yes", "CONCLUSIONS"}),
         "test: t\nask: Q?\nanswer: YES\nexpect: Yes\n"
         "test: u\nask: Q?\nanswer: no\nexpect: No\n",
         "answer", "the expected answer \\\"yes\\\" reads \\\"YES\\\"", 1},
        // Either answer records "Same": no change of the expected answer shows.
        {"two equal conclusions swapped",
         saved({"ASK", "Q?", "PRINT", "-", "IF", "a", "Same", "Same", "PRINT", "-", "ASK", "R?",
                "IF", "b", "Not b", "B", "CONCLUSIONS"}),
         "test: t\nask: Q?\nanswer: a\nask: R?\nanswer: b\nexpect: Same\nexpect: B\n"
         "test: u\nask: Q?\nanswer: z\nask: R?\nanswer: no\nexpect: Same\nexpect: Not b\n",
         "swap", "the IF's conclusions \\\"Same\\\" and \\\"Same\\\" change places", 3},
        // Before any ASK the answer is empty: the IF never records "Never",
        // and its expected answer "x" acts as "y" would.
        {"a conclusion no path records", saved({"IF", "x", "Always", "Never", "CONCLUSIONS"}),
         "test: t\nexpect: Always\n", "conclusion",
         "the conclusion \\\"Never\\\" reads \\\"Neves\\\"", 2},
        // Only "yes" gets past the first IF: the second turns every answer
        // down, "np" as "no", and never records "N2".
        {"an IF that only an answer turned down elsewhere reaches",
         saved(
             {"ASK", "Q?", "IF", "yes", "CONCLUSIONS", "Y", "IF", "no", "N1", "N2", "CONCLUSIONS"}),
         "test: y\nask: Q?\nanswer: yes\nexpect: Y\nexpect: N1\n"
         "test: n\nask: Q?\nanswer: no\nexpect: CONCLUSIONS\n",
         "near-miss", "the expected answer \\\"no\\\" reads \\\"np\\\"", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("car.MQP", c.program);
        write_file("car.MQT", c.cases);
        const tool_result r = mutate("car", test_format::json);
        const std::string equivalent = std::string("\"kind\":\"") + c.kind + "\",\"change\":\"" +
                                       c.change + "\",\"status\":\"equivalent\"";
        EXPECT_NE(r.out.find(equivalent), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\"equivalent\":" + std::to_string(c.equivalent) + "}"),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("\"survived\":0,"), std::string::npos) << r.out;
        EXPECT_EQ(r.status, 0) << r.out;
    }
}

TEST_F(MutateCommand, EverythingPastTheConclusionsIsEquivalent) {
    write_file("car.MQP", saved({"ASK", "Q?", "IF", "y", "N", "Y", "CONCLUSIONS", "ASK", "R?", "IF",
                                 "z", "No z", "Z", "END"}));
    write_file("car.MQT",
               "test: y\nask: Q?\nanswer: y\nexpect: Y\n"
               "test: n\nask: Q?\nanswer: n\nexpect: N\n");
    const tool_result r = mutate("car");
    EXPECT_EQ(r.out,
              "PASS y\nPASS n\n6 equivalent mutants left out\n7 of 7 mutants killed\n"
              "2 passed, 0 failed\n");
    EXPECT_EQ(r.status, 0);
}

TEST_F(MutateCommand, ACaseFailingOnTheProgramRunsNoMutant) {
    write_file("car.MQP", one_question);
    write_file("car.MQT", "test: wrong\nask: Does it start?\nanswer: yes\nexpect: No start\n");
    const tool_result r = mutate("car");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.substr(0, 11), "FAIL wrong\n");
    EXPECT_NE(r.out.find("mutants not run: the cases must pass on the program first\n"
                         "0 passed, 1 failed\n"),
              std::string::npos)
        << r.out;
}

TEST_F(MutateCommand, BadInputIsStatusTwo) {
    write_file("car.MQP", one_question);
    EXPECT_EQ(mutate("car").status, 2);  // no case file
    write_file("car.MQT", "expect: nothing\n");
    const tool_result r = mutate("car");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(mutate("missing").status, 2);
}

// The mutants run on several threads; the report is the same every time.
TEST_F(MutateCommand, ALongProgramGivesTheSameReportEachTime) {
    std::string program;
    std::string cases = "test: all yes\ndefault: yes\n";
    std::string expect_yes;
    std::string expect_no;
    for (int i = 0; i < 40; ++i) {
        const std::string n = std::to_string(i);
        program +=
            "ASK\r\nQuestion " + n + "?\r\nIF\r\nYES\r\nNot " + n + "\r\nIt is " + n + "\r\n";
        expect_yes += "expect: It is " + n + "\n";
        expect_no += "expect: Not " + n + "\n";
    }
    program += "CONCLUSIONS\r\n";
    write_file("car.MQP", program);
    // Only the first half of the questions is answered no by any case.
    std::string half;
    for (int i = 0; i < 20; ++i)
        half += "expect: Not " + std::to_string(i) + "\n";
    for (int i = 20; i < 40; ++i)
        half += "expect: It is " + std::to_string(i) + "\n";
    std::string answers;
    for (int i = 0; i < 20; ++i)
        answers += "ask: Question " + std::to_string(i) + "?\nanswer: no\n";
    write_file("car.MQT", cases + expect_yes + "test: half no\ndefault: yes\n" + answers + half);
    const tool_result first = mutate("car", test_format::json);
    EXPECT_EQ(first.status, 1);
    // The second half's 20 "Not" conclusions are never recorded, and 76 of
    // the 79 exchanges of an ASK and an IF make an IF compare an answer equal
    // to its own in both cases (all but those at the first question and at
    // either side of the change from no to yes). Each "yes" for "YES" is
    // equivalent.
    EXPECT_NE(first.out.find("\"killed\":203,\"survived\":96,\"equivalent\":40}"),
              std::string::npos);
    for (int run = 0; run < 3; ++run) {
        const tool_result again = mutate("car", test_format::json);
        ASSERT_EQ(again.out, first.out);
    }
}

}  // namespace
}  // namespace mq::tools

// mq test --record with its answers from a pipe: the case appended to the
// case file exactly, the cases already there untouched, and mq test passing
// on the case it made.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/mq/tools_fixture.h"

namespace mq::tools {
namespace {

using MqRecord = test_support::fresh_directory;

// A program with two questions, a blank conclusion and a conclusion
// written with a trailing space.
const std::string program =
    saved({"PRINT", "Car adviser", "ASK", "Does it start?", "IF", "NO", "", "Check the battery  ",
           "ASK", "Lights on?", "IF", "YES", "Lights off", "", "CONCLUSIONS"});

tool_result record(const char* name, const std::string& answers) {
    std::string input = answers;
    std::FILE* in = fmemopen(input.data(), input.size(), "r");
    const tool_result result = run_tool(
        [&](std::FILE* out, std::FILE* err) { return record_command("car", name, in, out, err); });
    std::fclose(in);
    return result;
}

tool_result test_all() {
    test_options options;
    options.name = "car";
    return run_tool(
        [&](std::FILE* out, std::FILE* err) { return test_command(options, out, err); });
}

TEST_F(MqRecord, AppendsTheCaseAfterALastLineWithoutALineEnd) {
    write_file("car.MQP", program);
    const std::string before = "test: old\r\nask: Does it start?\r\nanswer: YES\r\nexpect:";
    write_file("car.MQT", before);
    const tool_result kept = record("fl\xC3\xA4t", "no\n  Y\xC3\xA9s \x01\n");
    EXPECT_EQ(kept.status, 0) << kept.err;
    EXPECT_NE(kept.out.find("Check the battery"), std::string::npos) << kept.out;
    // The last line gets the CR LF its neighbours end with, then a blank line.
    EXPECT_EQ(contents("car.MQT"), before +
                                       "\r\n\ntest: fl\xC3\xA4t\n"
                                       "ask: Does it start?\n"
                                       "answer: no\n"
                                       "ask: Lights on?\n"
                                       "answer:   Y\xC3\xA9s \n"
                                       "expect: Check the battery\n"
                                       "expect: Lights off\n");
    const tool_result tested = test_all();
    EXPECT_NE(tested.out.find("PASS fl\xC3\xA4t\n"), std::string::npos) << tested.out;
}

TEST_F(MqRecord, WritesOnlyTheConclusionsWithTextWhereTheFileIgnoresBlanks) {
    write_file("car.MQP", program);
    write_file("car.MQT", "blanks: ignore\n");
    EXPECT_EQ(record("yes yes", "YES\nyes\n").status, 0);
    EXPECT_EQ(contents("car.MQT"),
              "blanks: ignore\n\ntest: yes yes\nask: Does it start?\nanswer: YES\n"
              "ask: Lights on?\nanswer: yes\n");
    EXPECT_EQ(test_all().status, 0);
}

TEST_F(MqRecord, RefusesATakenNameAndAnUnfinishedRunAndKeepsTheFile) {
    write_file("car.MQP", program);
    // mq test takes the name without the spaces around it.
    const std::string before = "# cases\n\ntest:  taken \nask: Does it start?\nanswer: x\n";
    write_file("car.MQT", before);
    const struct {
        const char* name;
        const char* answers;
        int status;
        const char* said;
    } refused[] = {
        {"taken", "NO\nNO\n", 2, "car.MQT:3: a case is named \"taken\" already"},
        {"short", "NO\n", 1, "nothing kept"},
        {"", "NO\nNO\n", 2, "empty"},
        {"a\tb", "NO\nNO\n", 2, "control character"},
    };
    for (const auto& r : refused) {
        const tool_result result = record(r.name, r.answers);
        EXPECT_EQ(result.status, r.status) << r.name;
        EXPECT_NE(result.err.find(r.said), std::string::npos) << result.err;
        EXPECT_EQ(contents("car.MQT"), before) << r.name;
    }
    // A taken name is refused before the consultation asks anything.
    EXPECT_EQ(record("taken", "").out, "");

    // A file that mq test cannot read would never run the case: refused
    // with mq test's own errors, before anything is asked.
    const std::string broken = "test: broken\nanswer: x\n";
    write_file("car.MQT", broken);
    const tool_result result = record("new", "NO\nNO\n");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("car.MQT:2: error: answer: has no ask: line before it"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(contents("car.MQT"), broken);
}

TEST_F(MqRecord, MakesTheCaseFileWithARunThatEndsPastItsLastLine) {
    write_file("car.MQP", saved({"ASK", "Why?", "IF", "A", "no", "yes"}));
    EXPECT_EQ(record("to the end", "a\n").status, 0);
    EXPECT_EQ(contents("car.MQT"),
              "test: to the end\nask: Why?\nanswer: a\nexpect: yes\noutcome: ended\n");
    EXPECT_EQ(test_all().status, 0);
}

}  // namespace
}  // namespace mq::tools

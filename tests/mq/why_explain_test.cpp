// mq run --explain says why each question was asked: the IFs that compare
// its answer up to the next question, as the engine explores them, with
// what each outcome records, in text and in JSON.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/mq/tools_fixture.h"

namespace mq::tools {
namespace {

using MqRunWhy = test_support::fresh_directory;

// The first question is compared twice, by an IF whose expected answer no
// answer can equal (it holds a control byte) and by one after it; the IF
// after the second question compares that one's answer only.
const std::string program =
    saved({"ASK", "First?", "IF", "A\x01", "differs", "matches", "IF", "A", "not A", "is A", "ASK",
           "Second?", "IF", "B", "not B", "is B", "CONCLUSIONS"});

tool_result explained(run_format format) {
    std::string answers = "a\nb\n";
    std::FILE* in = fmemopen(answers.data(), answers.size(), "r");
    run_options options;
    options.name = "p";
    options.format = format;
    options.explain = true;
    const tool_result result = run_tool(
        [&](std::FILE* out, std::FILE* err) { return run_command(options, in, out, err); });
    std::fclose(in);
    return result;
}

TEST_F(MqRunWhy, TextSaysWhichIfsCompareEachAnswerAndWhatTheyRecord) {
    write_file("p.MQP", program);
    const tool_result run = explained(run_format::text);
    EXPECT_EQ(run.status, 0) << run.err;
    // The conclusions come first and are as the run recorded them.
    EXPECT_EQ(run.out.substr(0, 8), "differs\n");
    const std::string why = run.out.substr(run.out.find("Why each question was asked:\n"));
    EXPECT_EQ(why,
              "Why each question was asked:\n"
              "  The question on line 2, \"First?\", answered \"a\":\n"
              "    the IF on line 3 expects \"A\u263A\":\n"
              "      a matching answer cannot come here\n"
              "      a differing answer records line 5 \"differs\"\n"
              "    the IF on line 7 expects \"A\":\n"
              "      a matching answer records line 10 \"is A\"\n"
              "      a differing answer records line 9 \"not A\"\n"
              "    no conclusion was recorded before it\n"
              "  The question on line 12, \"Second?\", answered \"b\":\n"
              "    the IF on line 13 expects \"B\":\n"
              "      a matching answer records line 16 \"is B\"\n"
              "      a differing answer records line 15 \"not B\"\n"
              "    recorded before it: the first 2 conclusions above\n");
}

TEST_F(MqRunWhy, JsonListsTheQuestionsAfterTheConclusions) {
    write_file("p.MQP", program);
    const tool_result run = explained(run_format::json);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::size_t at = run.out.find(",\"questions\":[");
    ASSERT_NE(at, std::string::npos) << run.out;
    EXPECT_EQ(
        run.out.substr(at),
        ",\"questions\":[{\"line\":2,\"question\":\"First?\",\"answer\":\"a\",\"compared_by\":["
        "{\"if_line\":3,\"expected\":\"A\\u0001\",\"on_match\":null,"
        "\"on_differ\":{\"conclusion\":\"differs\",\"line\":5}},"
        "{\"if_line\":7,\"expected\":\"A\",\"on_match\":{\"conclusion\":\"is A\",\"line\":10},"
        "\"on_differ\":{\"conclusion\":\"not A\",\"line\":9}}],\"conclusions_before\":0},"
        "{\"line\":12,\"question\":\"Second?\",\"answer\":\"b\",\"compared_by\":["
        "{\"if_line\":13,\"expected\":\"B\",\"on_match\":{\"conclusion\":\"is B\",\"line\":16},"
        "\"on_differ\":{\"conclusion\":\"not B\",\"line\":15}}],\"conclusions_before\":2}]}\n");
    // Without --explain the object is as it was.
    run_options plain;
    plain.name = "p";
    plain.format = run_format::json;
    std::string answers = "a\nb\n";
    std::FILE* in = fmemopen(answers.data(), answers.size(), "r");
    const tool_result without =
        run_tool([&](std::FILE* out, std::FILE* err) { return run_command(plain, in, out, err); });
    std::fclose(in);
    EXPECT_EQ(without.out, run.out.substr(0, at) + "}\n");
}

}  // namespace
}  // namespace mq::tools

// mq check and mq list: what the checker finds in a program file, how both
// name and read the file, and the listing as the editor's statement page.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "tests/mq/tools_fixture.h"

namespace mq::tools {
namespace {

namespace fs = std::filesystem;

// The car fault adviser as the editor saves it, without the PAUSE that
// follows its CONCLUSIONS.
const std::string clean_car =
    saved({"CLS", "PRINT", "Welcome to the car fault adviser", "ASK", "Does the engine turn over?",
           "IF", "NO", "The starter motor works", "Check the battery", "CONCLUSIONS", "END"});
const std::string ask_if = saved({"ASK", "Q", "IF", "yes", "F", "T"});

// Each finding as its line, its code and a phrase of its message.
struct expected_diagnostic {
    // The line in the file, counted from 1. A line too long for the runner still counts as one, so
    // the numbers after it agree with what an editor shows.
    std::int32_t line;
    // Compared in full, unlike the phrase.
    const char* code;
    // Only has to occur somewhere in the message, so the wording around it can change without
    // breaking the row.
    const char* phrase;
};

// Puts all findings into one text for the failure messages, so a failed row shows the whole result
// and not only the entry that differs.
std::string described(const std::vector<diagnostic>& found) {
    std::string all;
    for (const diagnostic& d : found)
        all += std::to_string(d.line) + ": " + d.message + " [" + d.code + "]\n";
    return all;
}

// Small programs, each with exactly the findings it must give, in order.
TEST(CheckProgram, FindsWhatThePathsOfARunShow) {
    const std::string x39(39, 'x');
    const std::string x38(38, 'x');
    std::string too_many;
    for (int i = 0; i < 32000; ++i)
        too_many += "CLS\r\n";
    std::string fourteen_prints;
    for (int i = 0; i < 14; ++i)
        fourteen_prints += saved({"PRINT", "row " + std::to_string(6 + i)});
    const std::string fifteen_prints = fourteen_prints + saved({"PRINT", "row 20"});
    std::string eighteen_ifs = saved({"ASK", "Q"});
    // Built by appending: a concatenation of temporaries here makes g++ 12
    // at -O3 warn of an overlapping copy that cannot happen.
    for (int i = 0; i < 18; ++i) {
        const std::string n = std::to_string(i);
        eighteen_ifs += saved({"IF", "a", std::string("F").append(n), std::string("T").append(n)});
    }
    const std::string nineteen_ifs = eighteen_ifs + saved({"IF", "a", "F", "T"});
    const struct {
        const char* what;
        std::string bytes;
        std::vector<expected_diagnostic> expected;
    } cases[] = {
        {"a clean program", clean_car, {}},
        // A message that reads ASK is carried out: the question and the IF
        // after it work as the runner shows.
        {"a message that reads ASK",
         saved({"PRINT", "ASK", "Q?", "IF", "a", "F", "T", "CONCLUSIONS", "END"}),
         {{2, "operand-keyword", "the message reads as ASK"}}},
        // After a near miss the runner carries out the IF on line 3 itself.
        {"a near miss before an IF",
         saved({"CLS", "print", "IF", "yes", "F", "T", "CONCLUSIONS", "END"}),
         {{2, "near-miss", "\"print\" is no statement"},
          {3, "if-before-ask", "IF with no ASK before it"},
          {6, "never-recorded", "no answer that reaches the IF on line 3 can equal \"yes\""}}},
        // The second ASK is the first one's question; CONCLUSIONS is reached.
        {"an ASK whose question reads ASK",
         saved({"CLS", "ASK", "ASK", " IF", "Q?", "CONCLUSIONS", "END"}),
         {{2, "unused-question", "no IF ever compares the answer to \"ASK\""},
          {4, "near-miss", "\" IF\" is no statement"},
          {5, "passed-over", "\"Q?\" stands where a statement belongs"}}},
        {"a keyword with a space after it",
         ask_if + saved({"CLS ", "CONCLUSIONS"}),
         {{7, "near-miss", "\"CLS \" is no statement"}}},
        {"a keyword with its text on its line",
         ask_if + saved({"PRINT hello", "CONCLUSIONS"}),
         {{7, "near-miss", "must stand alone"}}},
        {"text where a statement belongs",
         ask_if + saved({"hello", "CONCLUSIONS"}),
         {{7, "passed-over", "stands where a statement belongs"}}},
        {"text with a control sequence, quoted as the screen shows it",
         ask_if + saved({"hi\x1b[2J", "CONCLUSIONS"}),
         {{7, "control-byte", "control byte 27 at column 3"},
          {7, "passed-over", "\"hi\u2190[2J\" stands where"}}},
        {"a lone carriage return",
         saved({"PRINT", "over\rwritten", "CONCLUSIONS"}),
         {{2, "control-byte", "carriage return at column 5"}}},
        {"a line of 39 characters",
         saved({"PRINT", x39, "CONCLUSIONS"}),
         {{2, "long-line", "line of 39 characters"}}},
        {"a line of 38 characters", saved({"PRINT", x38, "CONCLUSIONS"}), {}},
        {"later lines keep their file numbers after a cut line",
         saved({"PRINT", x39 + x39, "cls", "CONCLUSIONS"}),
         {{2, "long-line", "line of 78 characters"}, {3, "near-miss", "\"cls\" is no statement"}}},
        {"an expected answer of 39 characters never matches",
         ask_if + saved({"IF", x39, "F", "CONCLUSIONS"}),
         {{8, "long-line", "line of 39 characters"},
          {9, "never-recorded", "no answer that reaches the IF on line 7 can equal"}}},
        {"an IF before any ASK",
         saved({"IF", "yes", "F", "T", "CONCLUSIONS"}),
         {{1, "if-before-ask", "IF with no ASK before it"},
          {4, "never-recorded", "no answer that reaches the IF on line 1 can equal \"yes\""}}},
        {"an IF before any ASK that expects the empty answer",
         saved({"IF", "", "F", "T", "CONCLUSIONS"}),
         {{1, "if-before-ask", "IF with no ASK before it"},
          {3, "never-recorded", "every answer that reaches the IF on line 1 equals \"\""}}},
        {"a statement after the CONCLUSIONS, cut short",
         saved({"ASK", "Q", "IF", "yes", "F", "T", "CONCLUSIONS", "IF", "yes"}),
         {{8, "unreachable", "this IF can never run"}}},
        {"an IF cut short before any CONCLUSIONS",
         saved({"ASK", "Q", "IF", "yes"}),
         {{3, "missing-operands", "IF needs 3 lines after it, but the file ends after 1 line"},
          {4, "no-conclusions", "no CONCLUSIONS"}}},
        {"no CONCLUSIONS", saved({"CLS", "END"}), {{2, "no-conclusions", "no CONCLUSIONS"}}},
        {"an empty file", "", {{1, "no-conclusions", "no CONCLUSIONS"}}},
        {"a statement after the CONCLUSIONS",
         saved({"CONCLUSIONS", "PAUSE", "PRINT", "gone", "END"}),
         {{2, "unreachable",
           "this PAUSE and 1 more statement after it can never run: the run ends at the "
           "CONCLUSIONS on line 1"}}},
        {"two saved copies",
         clean_car + clean_car,
         {{12, "unreachable",
           "this CLS and 4 more statements after it can never run: the run ends at the "
           "CONCLUSIONS on line 10; this file holds 2 saved programs; only the first runs"}}},
        {"a NUL byte",
         saved({"PRINT", std::string("ab\0cd", 5), "CONCLUSIONS"}),
         {{2, "control-byte", "NUL byte at column 3"}}},
        {"a Ctrl-Z in the middle",
         saved({"CONCLUSIONS", "x\x1a", "END"}),
         {{2, "control-byte", "Ctrl-Z byte at column 2: the runner reads nothing after it"}}},
        {"a Ctrl-Z at the very end", saved({"CONCLUSIONS", "END"}) + "\x1a", {}},
        {"a last keyword without its line end",
         "ASK\r\nQ\r\nCONCLUSIONS",
         {{1, "unused-question", "no IF ever compares the answer to \"Q\""},
          {3, "no-line-end", "no line end, so the runner never carries out this CONCLUSIONS"},
          {3, "no-conclusions", "no CONCLUSIONS"}}},
        {"a message that reads as a keyword",
         saved({"PRINT", "CONCLUSIONS", "CONCLUSIONS"}),
         {{2, "operand-keyword", "the message reads as CONCLUSIONS"},
          {3, "unreachable",
           "this CONCLUSIONS can never run: the run ends at the CONCLUSIONS "
           "on line 2"}}},
        {"a false conclusion that reads as CONCLUSIONS",
         saved({"ASK", "Q", "IF", "y", "CONCLUSIONS", "T", "CONCLUSIONS"}),
         {{5, "operand-keyword", "the conclusion reads as CONCLUSIONS"}}},
        {"a true conclusion that is a keyword",
         saved({"ASK", "Q", "IF", "y", "F", "PAUSE", "CONCLUSIONS"}),
         {{6, "operand-keyword", "the conclusion reads as PAUSE"}}},
        // Two IFs on one answer give it two conclusions, which is how QUIL
        // records more than one; only one that records nothing new adds nothing.
        {"the same expected answer twice after one ASK, for two conclusions",
         ask_if + saved({"IF", "YES", "F2", "T2", "CONCLUSIONS"}),
         {}},
        {"the same expected answer twice after one ASK, for the same conclusions",
         ask_if + saved({"IF", "YES", "F", "T", "CONCLUSIONS"}),
         {{7, "duplicate-if",
           "an earlier IF after the same ASK expects \"YES\" too and records "
           "the same conclusions"}}},
        {"an expected answer with spaces around it",
         saved({"ASK", "Q", "IF", " yes", "F", "T", "IF", "no ", "F", "T", "CONCLUSIONS"}),
         {{4, "spaced-answer", "\" yes\" begins with a space, which an answer typed as \"yes\""},
          {8, "spaced-answer", "\"no \" ends with a space"}}},
        {"UTF-8 in a code page 437 file",
         saved({"ASK", "Q", "IF", "R\xc3\xa9union", "F", "T", "CONCLUSIONS"}),
         {{4, "utf8-bytes",
           "\"\u00e9\" written as UTF-8 at column 2: a program file is code page 437, so the "
           "runner shows \"\u251c\u2310\""}}},
        {"code page 437 text that is no UTF-8",
         saved({"ASK", "Q", "IF", "R\x82union", "F", "T", "CONCLUSIONS"}),
         {}},
        {"a path that records more conclusions than the screen lists",
         nineteen_ifs + saved({"CONCLUSIONS"}),
         {{79, "too-many-conclusions", "a path records more than 18 conclusions"}}},
        {"as many conclusions as the screen lists", eighteen_ifs + saved({"CONCLUSIONS"}), {}},
        {"a statement after the END of the one saved program",
         saved({"CONCLUSIONS", "END", "PAUSE"}),
         {{3, "unreachable",
           "this PAUSE can never run: the run ends at the CONCLUSIONS on line 1; it stands "
           "after the END on line 2, which ends the program as the editor saves it"}}},
        {"the same question twice on one path",
         saved({"ASK", "Q?", "IF", "a", "F", "T", "ASK", "Q?", "IF", "b", "F", "T", "CONCLUSIONS"}),
         {{7, "repeated-question", "\"Q?\" is asked again"}}},
        {"the same question on two paths only", ask_if + saved({"CONCLUSIONS"}), {}},
        {"an answer that no IF compares",
         saved({"ASK", "Name?", "ASK", "Q", "IF", "a", "F", "T", "CONCLUSIONS"}),
         {{1, "unused-question", "no IF ever compares the answer to \"Name?\""}}},
        // Rows 6 to 19 show texts; the fifteenth PRINT writes on row 20.
        {"more messages than the screen shows",
         fifteen_prints + saved({"CONCLUSIONS"}),
         {{29, "screen-overflow", "this text goes on row 20 or below"}}},
        {"a CLS starts a fresh screen",
         fourteen_prints + saved({"CLS", "PRINT", "fresh", "CONCLUSIONS"}),
         {}},
        {"more lines than the runner holds",
         too_many + saved({"CONCLUSIONS"}),
         {{32001, "too-long", "program too long to run: the runner holds 32000 lines"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<diagnostic> found = check_program(c.bytes);
        ASSERT_EQ(found.size(), c.expected.size()) << described(found);
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].line, c.expected[i].line) << described(found);
            EXPECT_STREQ(found[i].code, c.expected[i].code) << described(found);
            EXPECT_NE(found[i].message.find(c.expected[i].phrase), std::string::npos)
                << described(found);
        }
    }
}

using Check = InTempDirectory;

// A clean program gives silence and status 0, and a finding gives one line on standard output and
// status 1, so a script can tell them apart without reading the text.
TEST_F(Check, ReportsInTheCompilersFormatWithAnExitStatusForScripts) {
    write_file("car.MQP", clean_car);
    write_file("old.MQP", clean_car + clean_car);
    // Kept to compare with the file after the check has run.
    const std::string before = contents("old.MQP");
    // With or without the extension, the same file must be checked.
    for (const char* name : {"car", "car.MQP"}) {
        const tool_result r =
            run_tool([&](auto out, auto err) { return check_command(name, out, err); });
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
    }
    const tool_result r =
        run_tool([](auto out, auto err) { return check_command("old", out, err); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind("old.MQP:12: warning: this CLS and 4 more statements", 0), 0u) << r.out;
    // The first newline is also the last character, so there is exactly one line: the second copy
    // is one finding, not one per statement.
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);
    // The code in brackets, with the space before it and the newline, is 15 characters.
    EXPECT_EQ(r.out.substr(r.out.size() - 15), " [unreachable]\n") << r.out;
    EXPECT_EQ(contents("old.MQP"), before);  // checking never writes
}

// The JSON form: one array, each finding with its file, line, column (null
// where there is none), severity, code, message, what it is about and
// whether it is acknowledged; an empty array when clean.
TEST_F(Check, WritesTheFindingsAsJsonForEditorsAndScripts) {
    write_file("car.MQP", clean_car);
    write_file("bad.MQP", saved({"PRINT", "a\x07\"b\"", "print"}));
    const tool_result clean =
        run_tool([](auto out, auto err) { return check_command_json("car", out, err); });
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.out, "[]\n");
    const tool_result r =
        run_tool([](auto out, auto err) { return check_command_json("bad", out, err); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "[\n"
              "{\"file\":\"bad.MQP\",\"line\":2,\"column\":2,\"severity\":\"warning\","
              "\"code\":\"control-byte\",\"message\":\"control byte 7 at column 2, which is not "
              "text\",\"about\":\"a\u2022\\\"b\\\"\",\"acknowledged\":false},\n"
              "{\"file\":\"bad.MQP\",\"line\":3,\"column\":null,\"severity\":\"warning\","
              "\"code\":\"near-miss\",\"message\":\"\\\"print\\\" is no statement: the runner "
              "carries out only PRINT in capitals with nothing around it\",\"about\":\"print\","
              "\"acknowledged\":false},\n"
              "{\"file\":\"bad.MQP\",\"line\":3,\"column\":null,\"severity\":\"warning\","
              "\"code\":\"no-conclusions\",\"message\":\"no CONCLUSIONS: the run ends after the "
              "last line and lists no conclusion\",\"about\":\"\",\"acknowledged\":false}\n"
              "]\n");
}

// A name with a folder, a missing file, a directory, a FIFO and files longer
// than the runner holds: a reason on standard error, status 2, and no wait
// on the FIFO.
TEST_F(Check, RefusesWhatIsNoProgramFileWithItsReason) {
    fs::create_directory("dir.MQP");
    ASSERT_EQ(mkfifo("pipe.MQP", 0600), 0);
    // Longer than the runner holds: refused from the first 8 MiB at most,
    // never read whole (a sparse file of 2 GB of NUL bytes).
    std::string lines;
    for (int i = 0; i < 32001; ++i)
        lines += "CLS\r\n";
    write_file("long.MQP", lines);
    write_file("huge.MQP", "");
    fs::resize_file("huge.MQP", std::uintmax_t{2} << 30);
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"sub/car", "mq: a program name holds no folder"},
        {"", "mq: no program name given"},
        {"missing", "mq: missing.MQP: No such file or directory"},
        {"dir", "mq: dir.MQP: is a directory"},
        {"pipe", "mq: pipe.MQP: is not a regular file"},
        {"long", "mq: long.MQP: program too long to run: the runner holds 32000 lines\n"},
        {"huge", "mq: huge.MQP: program too long to run: the runner holds 32000 lines\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto command : {check_command, list_command}) {
            const tool_result r =
                run_tool([&](auto out, auto err) { return command(c.name, out, err); });
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err.rfind(c.reason, 0), 0u) << r.err;
        }
    }

    // Millions of CR bytes, which the runner drops, around a short program:
    // read as the runner reads it, in little memory.
    write_file("crs.MQP",
               std::string(9 << 20, '\r') + saved({"CONCLUSIONS"}) + std::string(9 << 20, '\r'));
    for (const auto command : {check_command, list_command}) {
        const tool_result r =
            run_tool([&](auto out, auto err) { return command("crs", out, err); });
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, command == list_command ? 0 : 1);
    }
    const tool_result crs =
        run_tool([](auto out, auto err) { return check_command("crs", out, err); });
    EXPECT_EQ(crs.out,
              "crs.MQP:1: warning: carriage return at column 1 without a line feed after it: the "
              "runner drops it, so nobody sees it [control-byte]\n"
              "crs.MQP:2: warning: carriage return at column 1 without a line feed after it: the "
              "runner drops it, so nobody sees it [control-byte]\n");

    // A Ctrl-Z ends the data well inside what mq reads: the rest, however
    // long, is never the runner's, and the check says so.
    write_file("ended.MQP", saved({"CONCLUSIONS"}) + "\x1a" + std::string(9 << 20, 'x'));
    const tool_result ended =
        run_tool([](auto out, auto err) { return check_command("ended", out, err); });
    EXPECT_EQ(ended.status, 1) << ended.err;
    EXPECT_EQ(ended.out,
              "ended.MQP:2: warning: Ctrl-Z byte at column 1: the runner reads nothing after it "
              "[control-byte]\n");
}

// Findings meant by the knowledge engineer: by code on the command line or
// in .mqcheckrc of the folder or one above, or one finding by the text it
// is about, which holds when the lines move. Text leaves them out and
// counts them for nothing; JSON lists them, marked.
TEST_F(Check, LeavesOutAcknowledgedFindingsAndJsonMarksThem) {
    // A routing question no IF compares, an expected answer that ends in a
    // space, and a passed-over line.
    const std::string routing = saved(
        {"ASK", "Which department?", "ASK", "Q", "IF", "a ", "F", "T", "hello", "CONCLUSIONS"});
    fs::create_directory("kb");
    write_file("kb/p.MQP", routing);
    write_file("kb/moved.MQP", saved({"CLS"}) + routing);
    ASSERT_EQ(chdir("kb"), 0);
    auto check = [](const check_options& options) {
        return run_tool([&](auto out, auto err) { return check_command(options, out, err); });
    };
    const tool_result bare = check({"p", false, nullptr});
    EXPECT_EQ(bare.status, 1);
    EXPECT_NE(bare.out.find("[unused-question]"), std::string::npos) << bare.out;
    EXPECT_NE(bare.out.find("[passed-over]"), std::string::npos) << bare.out;

    EXPECT_NE(bare.out.find("[spaced-answer]"), std::string::npos) << bare.out;

    const tool_result both = check({"p", false, "passed-over,unused-question,spaced-answer"});
    EXPECT_EQ(both.status, 0) << both.out;
    EXPECT_EQ(both.out, "");
    const tool_result wrong = check({"p", false, "passed-over,no-such-code"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.err, "mq: no finding has the code 'no-such-code'\n");

    // The settings file one folder up, for every program below it.
    write_file("../.mqcheckrc",
               "# meant\n"
               "acknowledge=unused-question:Which department?\n"
               "  acknowledge=spaced-answer:a \n"
               "disable=passed-over\n"
               "frobnicate\n");
    for (const char* name : {"p", "moved"}) {
        SCOPED_TRACE(name);
        const tool_result r = check({name, false, nullptr});
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(".mqcheckrc:5: not disable=CODE[,CODE...] or acknowledge=CODE:TEXT"),
                  std::string::npos)
            << r.err;
    }
    const tool_result json = check({"p", true, nullptr});
    EXPECT_EQ(json.status, 0);
    EXPECT_NE(json.out.find("\"code\":\"unused-question\",\"message\":\"no IF ever compares the "
                            "answer to \\\"Which department?\\\": another ASK or the end of the "
                            "run comes first on every path\",\"about\":\"Which department?\","
                            "\"acknowledged\":true}"),
              std::string::npos)
        << json.out;

    // Another question of the same code is not acknowledged by that text,
    // and a settings file in the program's own folder comes first.
    write_file("other.MQP",
               saved({"ASK", "Name?", "ASK", "Q", "IF", "a", "F", "T", "CONCLUSIONS"}));
    EXPECT_EQ(check({"other", false, nullptr}).status, 1);
    // What mq edit counts: the findings the settings leave.
    const std::string bytes = contents("p.MQP");
    EXPECT_EQ(unacknowledged(check_program(bytes), nullptr).size(), 0u);
    write_file(".mqcheckrc", "disable=duplicate-if\n");
    EXPECT_EQ(check({"p", false, nullptr}).status, 1);
    EXPECT_EQ(unacknowledged(check_program(bytes), nullptr).size(), 3u);
    ASSERT_EQ(chdir(".."), 0);
}

// mq-program(5) lists every finding's code, each as a .TP entry of its
// section on mq check, and no code the checker does not have.
TEST(CheckCodes, TheManualListsEachCodeTheCheckerHas) {
    std::ifstream manual(MQ_SOURCE "/man/mq-program.5");
    ASSERT_TRUE(manual.good());
    std::vector<std::string> listed;
    std::string line;
    bool in_section = false;
    bool after_tp = false;
    while (std::getline(manual, line)) {
        if (line.rfind(".SH", 0) == 0) in_section = line == ".SH WHAT mq check REPORTS";
        if (in_section && after_tp && line.rfind(".B ", 0) == 0) {
            // The manual's \- is a hyphen.
            std::string code;
            for (const char c : line.substr(3)) {
                if (c != '\\') code += c;
            }
            listed.push_back(code);
        }
        after_tp = line == ".TP";
    }
    const std::span<const char* const> codes = finding_codes();
    std::vector<std::string> known(codes.begin(), codes.end());
    EXPECT_EQ(listed, known);
}

using List = InTempDirectory;

// Control bytes show as the glyphs their cells show, never as themselves.
TEST_F(List, ListsEachLineAsTheStatementPageDoesInUtf8) {
    // The message holds two code page 437 letters, 0x82 for é and 0x8A for è. The next line
    // belongs to no statement and has an escape byte and 0x7F in it. A second program follows the
    // Ctrl-Z and must not be listed, because the data ends there.
    write_file("p.MQP", saved({"PRINT", "Caf\x82 cr\x8ame", "stray\x1b[1m\x7f", "IF", "", "wrong",
                               "right", "END"}) +
                            "\x1a" + saved({"PRINT", "after the end"}));
    const tool_result r = run_tool([](auto out, auto err) { return list_command("p", out, err); });
    // The stray text and the control bytes are things the checker warns about; the listing only
    // shows them, with status 0 and nothing on standard error.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "1   PRINT                                   Display the following message:\n"
              "2     Café crème\n"
              "3   stray\u2190[1m\u2302\n"
              "4   IF                                      The answer to the question is = to:\n"
              "5                                           IF FALSE THEN\n"
              "6     wrong                                 IF TRUE THEN \n"
              "7     right\n"
              "8   END                                     End the program\n");
}

}  // namespace
}  // namespace mq::tools

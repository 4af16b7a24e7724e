// mq test: the case file's format, how a case answers the questions by their
// text, why a case fails, and what cannot be read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/mq/tools_fixture.h"

namespace mq::tools {
namespace {

namespace fs = std::filesystem;

using TestCommand = InTempDirectory;

// Two questions: "no" to the first matches and records its second
// conclusion; "yes" to the fuel question matches too.
const std::string two_questions =
    saved({"CLS", "ASK", "Does the engine turn over?", "IF", "no", "The starter motor works",
           "Check the battery", "ASK", "Is there fuel?", "IF", "yes", "Fill the tank",
           "Check the plugs", "CONCLUSIONS", "END"});

// One question asked twice, each time compared with yes.
const std::string asked_twice =
    saved({"ASK", "Again?", "IF", "yes", "first no", "first yes", "ASK", "Again?", "IF", "yes",
           "second no", "second yes", "CONCLUSIONS"});

// No CONCLUSIONS: the run ends after its last line.
const std::string no_conclusions = saved({"ASK", "Q?", "IF", "a", "F", "T", "END"});

// The question as the examples store it, padded to the full line, and a
// code page 437 letter (0x82 is e with an acute accent).
const std::string padded_question = saved(
    {"ASK", "Caf\x82 open?" + std::string(20, ' '), "IF", "yes", "Closed", "Open", "CONCLUSIONS"});

// One question, two IFs whose differing conclusions are empty.
const std::string blank_differs =
    saved({"ASK", "Which?", "IF", "a", "", "It is A", "IF", "b", "", "It is B", "CONCLUSIONS"});

// Each test runs the command through here, inside the test's own process, and gets back its status
// and both output texts. The options arrive by value, so filling in the name leaves the caller's
// options as they were and one set can serve several calls.
tool_result test_of(const char* name, test_options options = {}) {
    options.name = name;
    return run_tool([&](auto out, auto err) { return test_command(options, out, err); });
}

// Each row's answers are chosen so that the conclusions show which answer reached which question.
// In two_questions, "no" to the engine gives "Check the battery" and any other answer gives "The
// starter motor works", so swapped or lost answers change the result and the row fails.
TEST_F(TestCommand, RunsEachCaseAndSaysWhyOneFails) {
    const struct {
        const char* what;
        const std::string& program;
        // The case file, byte for byte. Spacing matters: "answer:  no" has two spaces, one is
        // taken as the separator, and the answer is " no", which does not equal "no". "answer:yes"
        // has none and still answers "yes".
        std::string cases;
        // The whole of standard output, compared for equality, so a row also fixes the order of
        // the reasons and the totals line. With blank_differs and the answer "b", the first IF
        // records "" and the second "It is B". A single expect: therefore fails by two positions
        // unless blanks: ignore drops the empty one.
        std::string out;
        // 0 when no case failed, which includes a file without cases, and 1 as soon as one case
        // fails, however many pass.
        int status;
    } cases[] = {
        {"keyed answers in any order", two_questions,
         "test: dead engine, tank full\n"
         "ask: Is there fuel?\nanswer: yes\n"
         "ask: Does the engine turn over?\nanswer: no\n"
         "expect: Check the battery\nexpect: Check the plugs\n",
         "PASS dead engine, tank full\n1 passed, 0 failed\n", 0},
        {"a differing answer records the first conclusion", two_questions,
         "test: starts, no fuel\n"
         "ask: Does the engine turn over?\nanswer: YES\n"
         "ask: Is there fuel?\nanswer: no\n"
         "expect: The starter motor works\nexpect: Fill the tank\n",
         "PASS starts, no fuel\n1 passed, 0 failed\n", 0},
        {"a question asked twice takes its answers in turn", asked_twice,
         "test: yes then no\nask: Again?\nanswer: yes\nask: Again?\nanswer: no\n"
         "expect: first yes\nexpect: second no\n"
         "test: no then yes\nask: Again?\nanswer: no\nask: Again?\nanswer: yes\n"
         "expect: first no\nexpect: second yes\n",
         "PASS yes then no\nPASS no then yes\n2 passed, 0 failed\n", 0},
        {"a question the case has no answer for, by its line", two_questions,
         "test: only the engine\nask: Does the engine turn over?\nanswer: no\n"
         "expect: Check the battery\n",
         "FAIL only the engine\n"
         "  no answer for the question on line 9: \"Is there fuel?\"\n"
         "0 passed, 1 failed\n",
         1},
        {"an ask: never asked, and one asked fewer times than listed", asked_twice,
         "test: too many\nask: Again?\nanswer: yes\nask: Again?\nanswer: yes\n"
         "ask: Again?\nanswer: yes\nask: Elsewhere?\nanswer: no\n"
         "expect: first yes\nexpect: second yes\n",
         "FAIL too many\n"
         "  the ask: on line 6, \"Again?\", is not used: the question is asked 2 times\n"
         "  the ask: on line 8, \"Elsewhere?\", is never asked: the run stopped at line 13 "
         "first\n"
         "0 passed, 1 failed\n",
         1},
        {"conclusions that differ, position by position", two_questions,
         "test: wrong advice\n"
         "ask: Does the engine turn over?\nanswer: no\nask: Is there fuel?\nanswer: yes\n"
         "expect: Check the battery\nexpect: Fill the tank\nexpect: Call a garage\n",
         "FAIL wrong advice\n"
         "  the conclusions differ:\n"
         "    conclusion 2: expected \"Fill the tank\"\n"
         "                  actual   \"Check the plugs\"\n"
         "    conclusion 3: expected \"Call a garage\"\n"
         "                  actual   (none)\n"
         "0 passed, 1 failed\n",
         1},
        {"no expect: expects no conclusion", two_questions,
         "test: silent\nask: Does the engine turn over?\nanswer: no\n"
         "ask: Is there fuel?\nanswer: yes\n",
         "FAIL silent\n"
         "  the conclusions differ:\n"
         "    conclusion 1: expected (none)\n"
         "                  actual   \"Check the battery\"\n"
         "    conclusion 2: expected (none)\n"
         "                  actual   \"Check the plugs\"\n"
         "0 passed, 1 failed\n",
         1},
        {"outcome: ended holds for a run past the last line", no_conclusions,
         "test: ends\nask: Q?\nanswer: a\nexpect: T\noutcome: ended\n"
         "test: expects conclusions\nask: Q?\nanswer: a\nexpect: T\n",
         "PASS ends\n"
         "FAIL expects conclusions\n"
         "  the run ended with outcome ended, expected conclusions\n"
         "1 passed, 1 failed\n",
         1},
        {"outcome: out-of-answers holds for a case that stops at a question", two_questions,
         "test: stops\nask: Does the engine turn over?\nanswer: no\nexpect: Check the battery\n"
         "outcome: out-of-answers\n"
         "test: expects to stop\nask: Does the engine turn over?\nanswer: no\n"
         "ask: Is there fuel?\nanswer: no\n"
         "expect: Check the battery\nexpect: Fill the tank\noutcome: out-of-answers\n",
         "PASS stops\n"
         "FAIL expects to stop\n"
         "  the run ended with outcome conclusions, expected out-of-answers\n"
         "1 passed, 1 failed\n",
         1},
        {"the question as shown: trailing spaces aside, in UTF-8", padded_question,
         "test: open\nask: Café open?\nanswer: yes\nexpect: Open\n",
         "PASS open\n1 passed, 0 failed\n", 0},
        {"comments, blank lines, CR LF and a byte order mark", no_conclusions,
         "\xEF\xBB\xBF# cases\r\n\r\n   \r\ntest: ends\r\n  # a comment\r\nask: Q?\r\n"
         "answer: b\r\nexpect: F\r\noutcome: ended",
         "PASS ends\n1 passed, 0 failed\n", 0},
        {"the text after one space is the answer, spaces and all", two_questions,
         "test: spaced\nask: Does the engine turn over?\nanswer:  no\n"
         "ask: Is there fuel?\nanswer:yes\n"
         "expect: The starter motor works\nexpect: Check the plugs\n",
         "PASS spaced\n1 passed, 0 failed\n", 0},
        {"a file without cases", two_questions, "# nothing yet\n", "0 passed, 0 failed\n", 0},
        // A renamed question: the run stops at it, and the stale ask: that
        // no longer names it is named first, with where the run stopped.
        {"a stale ask: is named before the question that stopped the run", two_questions,
         "test: renamed\nask: Does the engine turn over?\nanswer: no\n"
         "ask: Is there petrol?\nanswer: yes\nexpect: Check the battery\nexpect: Check the plugs\n",
         "FAIL renamed\n"
         "  the ask: on line 4, \"Is there petrol?\", is never asked: the run stopped at line 9 "
         "first\n"
         "  no answer for the question on line 9: \"Is there fuel?\"\n"
         "  the conclusions differ:\n"
         "    conclusion 2: expected \"Check the plugs\"\n"
         "                  actual   (none)\n"
         "0 passed, 1 failed\n",
         1},
        // default: answers what a case does not list; the file's holds for
        // every case, a case's own for that case.
        {"default: before the first case and inside one", two_questions,
         "default: yes\n"
         "test: all yes\nexpect: The starter motor works\nexpect: Check the plugs\n"
         "test: own default\ndefault: no\nexpect: Check the battery\nexpect: Fill the tank\n"
         "test: listed beats default\nask: Is there fuel?\nanswer: no\n"
         "expect: The starter motor works\nexpect: Fill the tank\n",
         "PASS all yes\nPASS own default\nPASS listed beats default\n3 passed, 0 failed\n", 0},
        {"an empty default: is the empty answer", two_questions,
         "test: nothing typed\ndefault:\nexpect: The starter motor works\nexpect: Fill the tank\n",
         "PASS nothing typed\n1 passed, 0 failed\n", 0},
        // blanks: ignore compares only the conclusions with text.
        {"blanks: ignore, file-wide and per case", blank_differs,
         "blanks: ignore\n"
         "test: second\nask: Which?\nanswer: b\nexpect: It is B\n"
         "test: kept\nblanks: keep\nask: Which?\nanswer: b\nexpect:\nexpect: It is B\n"
         "test: wrong\nask: Which?\nanswer: a\nexpect: It is B\n",
         "PASS second\nPASS kept\nFAIL wrong\n"
         "  the conclusions with text differ:\n"
         "    conclusion 1: expected \"It is B\"\n"
         "                  actual   \"It is A\"\n"
         "2 passed, 1 failed\n",
         1},
        {"without blanks: ignore every empty conclusion counts", blank_differs,
         "test: second\nask: Which?\nanswer: b\nexpect: It is B\n",
         "FAIL second\n"
         "  the conclusions differ:\n"
         "    conclusion 1: expected \"It is B\"\n"
         "                  actual   \"\"\n"
         "    conclusion 2: expected (none)\n"
         "                  actual   \"It is B\"\n"
         "0 passed, 1 failed\n",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files are written again for each row under the same names, so no row depends on the
        // program or the cases of the row before it.
        write_file("car.MQP", c.program);
        write_file("car.MQT", c.cases);
        // The bare name and the name with its extension must lead to the same two files. The
        // second pass reads what the first pass left, so a run that changed either file would show
        // here.
        for (const char* name : {"car", "car.MQP"}) {
            const tool_result r = test_of(name);
            EXPECT_EQ(r.out, c.out);
            // A failing case is a result and not an error: its reasons belong on standard output,
            // and standard error stays empty even where the status is 1.
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.status, c.status);
        }
    }
}

// A case file with any malformed line gives no results at all. Many rows begin with a well-formed
// "test: t", and the empty output checked below shows that not even such a case is run or counted.
TEST_F(TestCommand, NamesEachMalformedLineAndRunsNothing) {
    const struct {
        // Columns in the messages count from 1 at the start of the line, keyword included. In
        // "expect: caf\xE9" the keyword, colon and space take columns 1 to 8 and "caf" 9 to 11, so
        // the bad byte is at column 12.
        std::string cases;
        // The expected messages without their file name, which the loop below puts before each
        // line. Every line must end in a newline, because that loop looks for one to find where
        // the next message starts.
        std::string err;
    } cases[] = {
        {"ask: Q?\nanswer: a\n", "1: error: ask: stands before the first test: line\n"},
        {"test: t\nask: Q?\nexpect: T\n", "2: error: ask: has no answer: line after it\n"},
        {"test: t\nask: Q?\n# the end\n", "2: error: ask: has no answer: line after it\n"},
        {"test: t\nanswer: a\n", "2: error: answer: has no ask: line before it\n"},
        {"test: t\nask: Q?\nanswer: a\nanswer: b\n",
         "4: error: answer: has no ask: line before it\n"},
        {"test: t\nExpect: T\n",
         "2: error: a line starts with test:, ask:, answer:, expect:, outcome:, default: or "
         "blanks: (or # for a comment)\n"},
        {"test: t\nexpect T\n",
         "2: error: a line starts with test:, ask:, answer:, expect:, outcome:, default: or "
         "blanks: (or # for a comment)\n"},
        {"test: t\noutcome: done\n",
         "2: error: outcome: is conclusions, ended or out-of-answers\n"},
        {"test: t\noutcome: ended\noutcome: ended\n",
         "3: error: the case has an outcome: already, on line 2\n"},
        {"test:  \n", "1: error: test: needs a name\n"},
        {"test: t\ntest: t\n", "2: error: a case named \"t\" begins on line 1\n"},
        {"test: t\nexpect: caf\xE9\n", "2: error: column 12 is not UTF-8 text\n"},
        {"test: t\nexpect: a\tb\n", "2: error: column 10 holds the control character U+0009\n"},
        {"test: t\nexpect: a\rb\n", "2: error: column 10 holds the control character U+000D\n"},
        {"test: t\nask: Q?\nanswer: " + std::string(41, 'y') + "\n",
         "3: error: the answer is longer than the 40 characters the runner takes\n"},
        {"test: t\nask: Q?\nanswer: 5 \u20ac\n",
         "3: error: the answer holds a character that cannot be typed at the runner\n"},
        {"test: t\ndefault: a\ndefault: b\n", "3: error: a default: is given already, on line 2\n"},
        {"default: a\ndefault: b\n", "2: error: a default: is given already, on line 1\n"},
        {"blanks: all\n", "1: error: blanks: is ignore or keep\n"},
        {"test: t\nblanks: ignore\nblanks: keep\n",
         "3: error: a blanks: is given already, on line 2\n"},
        {"default: " + std::string(41, 'y') + "\n",
         "1: error: the answer is longer than the 40 characters the runner takes\n"},
        // Every malformed line is named, not only the first.
        {"oops\ntest: t\noutcome: later\n",
         "1: error: a line starts with test:, ask:, answer:, expect:, outcome:, default: or "
         "blanks: (or # for a comment)\n"
         "3: error: outcome: is conclusions, ended or out-of-answers\n"},
    };
    // One sound program serves every row, so a status of 2 can come only from the case file.
    write_file("car.MQP", no_conclusions);
    for (const auto& c : cases) {
        // The rows have no description of their own, so a failure is labelled with the text of the
        // case file.
        SCOPED_TRACE(c.cases);
        write_file("car.MQT", c.cases);
        const tool_result r = test_of("car");
        // Status 2 keeps a file that cannot be read apart from cases that ran and failed, which
        // give 1. A script can tell the two apart without reading the messages.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        std::string expected;
        for (std::size_t from = 0; from < c.err.size();) {
            // The position just past the newline. For "1: error: test: needs a name\n" the newline
            // is at index 28, so end is 29, the size of the text, and the loop stops after one
            // message. Without a newline, find gives npos, adding 1 wraps to 0, and the loop would
            // start over without end.
            const std::size_t end = c.err.find('\n', from) + 1;
            expected += "car.MQT:" + c.err.substr(from, end - from);
            from = end;
        }
        // Comparing the whole text catches a second message for the same line and messages out of
        // line order, as well as a missing one.
        EXPECT_EQ(r.err, expected);
    }
    // The longest answer the runner takes is no error.
    write_file("car.MQT", "test: t\nask: Q?\nanswer: " + std::string(40, 'y') +
                              "\nexpect: F\noutcome: ended\n");
    // The partner of the rows with 41 characters, so the limit is checked from both sides. Forty
    // times "y" is not the "a" the program expects, so F is recorded, and without CONCLUSIONS the
    // run ends as "ended"; the case passes only if the answer was accepted.
    EXPECT_EQ(test_of("car").status, 0);
}

// What is no readable case file gets its reason and status 2 at once:
// never a wait on a FIFO, never a read of a huge file.
TEST_F(TestCommand, RefusesWhatIsNoCaseFile) {
    // Each of these names gets a good program file, so that the refusal must come from the case
    // file. For "car" no case file is made at all, and "missing" has neither file.
    write_file("car.MQP", no_conclusions);
    write_file("dir.MQP", no_conclusions);
    write_file("pipe.MQP", no_conclusions);
    write_file("huge.MQP", no_conclusions);
    // Its case file is a link to /proc/self/mem, which Linux lets a process open. A read from
    // offset 0 then asks for address 0, which is not mapped, and fails with an input/output error.
    // This reaches the failure of a read that follows a successful open.
    write_file("io.MQP", no_conclusions);
    fs::create_directory("dir.MQT");
    // Nothing ever opens the other end of this FIFO, so a plain blocking open for reading would
    // hang the test instead of failing it. ASSERT stops here if the FIFO cannot be made, since the
    // row for "pipe" would then test something else.
    ASSERT_EQ(mkfifo("pipe.MQT", 0600), 0);
    { std::ofstream huge("huge.MQT"); }
    // The size is 4 GiB, 64 times the limit of 64 MiB. truncate needs a file that exists, which is
    // why the stream above creates it and closes it first. The LL makes the shift a 64-bit one;
    // shifting a 32-bit int by 32 is undefined.
    ASSERT_EQ(truncate("huge.MQT", 1LL << 32), 0);  // sparse: no disk space is used
    // A file that opens as a regular file and fails to read.
    fs::create_symlink("/proc/self/mem", "io.MQT");
    // The last two rows fix which reason wins. With both files absent, the program is the one
    // named, and "sub/car" is refused for its form although no folder "sub" exists, so the name is
    // judged before any file is looked for.
    const struct {
        const char* name;
        const char* err;
    } cases[] = {
        {"car", "mq: car.MQT: No such file or directory\n"},
        {"dir", "mq: dir.MQT: is a directory\n"},
        {"pipe", "mq: pipe.MQT: is not a regular file\n"},
        {"huge", "mq: huge.MQT: too large for a case file (at most 64 MiB)\n"},
        {"io", "mq: io.MQT: Input/output error\n"},
        {"missing", "mq: missing.MQP: No such file or directory\n"},
        {"sub/car", "mq: a program name holds no folder: run mq in the program's own folder\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const tool_result r = test_of(c.name);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

// The same results for a CI job: TAP with the reasons as comments, JUnit
// XML with one testcase a case and a failure holding the reasons, the
// exit status as in text.
TEST_F(TestCommand, WritesTapAndJunitForACiJob) {
    write_file("car.MQP", two_questions);
    // The first case passes: the default "no" gives "Check the battery" and its own "yes" gives
    // "Check the plugs". In the second the default answers both questions, so "Fill the tank"
    // comes as a conclusion it does not expect. Its name holds the characters that XML must escape
    // and TAP must leave alone.
    write_file("car.MQT",
               "default: no\n"
               "test: dead engine, tank full\nask: Is there fuel?\nanswer: yes\n"
               "expect: Check the battery\nexpect: Check the plugs\n"
               "test: <wrong> & \"quoted\"\nexpect: Check the battery\n");
    // Only the format differs between the calls. The case file is read again on each call, so the
    // loop at the end of this test sees the file as rewritten there.
    auto in_format = [](test_format format) {
        test_options options;
        options.format = format;
        return test_of("car", options);
    };
    const tool_result t = in_format(test_format::tap);
    EXPECT_EQ(t.status, 1);
    // A reason line is the line of the text format with "#" put directly before it, which keeps
    // its indentation: "  the conclusions differ:" becomes "#  the conclusions differ:". A TAP
    // reader takes such lines as comments, so they do not disturb the count announced by "1..2".
    EXPECT_EQ(t.out, std::string("TAP version 13\n1..2\nok 1 - dead engine, tank full\n"
                                 "not ok 2 - <wrong> & \"quoted\"\n") +
                         "#  the conclusions differ:\n"
                         "#    conclusion 2: expected (none)\n"
                         "#                  actual   \"Fill the tank\"\n"
                         "# 1 passed, 1 failed\n");
    const tool_result j = in_format(test_format::junit);
    EXPECT_EQ(j.status, 1);
    // The failure's message attribute holds the first reason without its indentation, and the
    // element's text holds all the reasons as the text format prints them. Quotes are escaped in
    // both the case name and the reasons. The suite bears the case file's name, the classname the
    // program's name without extension.
    EXPECT_EQ(j.out,
              std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<testsuites tests=\"2\" failures=\"1\">\n"
                          "  <testsuite name=\"car.MQT\" tests=\"2\" failures=\"1\" errors=\"0\">\n"
                          "    <testcase classname=\"car\" name=\"dead engine, tank full\"/>\n"
                          "    <testcase classname=\"car\" "
                          "name=\"&lt;wrong&gt; &amp; &quot;quoted&quot;\">\n"
                          "      <failure message=\"the conclusions differ:\">") +
                  "  the conclusions differ:\n"
                  "    conclusion 2: expected (none)\n"
                  "                  actual   &quot;Fill the tank&quot;\n"
                  "</failure>\n"
                  "    </testcase>\n"
                  "  </testsuite>\n"
                  "</testsuites>\n");
    // Every case passing is status 0 in each format.
    write_file("car.MQT",
               "test: t\nask: Does the engine turn over?\nanswer: no\n"
               "ask: Is there fuel?\nanswer: no\n"
               "expect: Check the battery\nexpect: Fill the tank\n");
    for (const test_format format : {test_format::text, test_format::tap, test_format::junit})
        EXPECT_EQ(in_format(format).status, 0);
}

// --case runs the one case of that name; --trace follows each case with
// exactly what mq run --trace prints for the answers it typed.
TEST_F(TestCommand, RunsOneCaseByNameAndTracesItAsMqRunDoes) {
    write_file("car.MQP", two_questions);
    // The second case is made to fail, so that a run of it prints reasons as well. Its default
    // "yes" answers the engine question and its own "no" the fuel question, which gives "The
    // starter motor works" and "Fill the tank" against the single "nothing" it expects.
    write_file("car.MQT",
               "default: yes\n"
               "test: first\nask: Does the engine turn over?\nanswer: no\n"
               "expect: Check the battery\nexpect: Check the plugs\n"
               "test: second\nask: Is there fuel?\nanswer: no\n"
               "expect: nothing\n");
    test_options one;
    one.case_name = "second";
    const tool_result r = test_of("car", one);
    EXPECT_EQ(r.status, 1);
    // The case left out must not appear in any form. The word "first" can also end the message
    // about an ask: that is never asked, but the second case uses its only ask:, so that message
    // does not arise here.
    EXPECT_EQ(r.out.find("first"), std::string::npos) << r.out;
    // Searching backwards from position 0 can match only at the very start, so this checks what
    // the output begins with.
    EXPECT_EQ(r.out.rfind("FAIL second\n", 0), 0u) << r.out;
    // The totals count only the case that was chosen. The newline in front makes the match start
    // on a fresh line.
    EXPECT_NE(r.out.find("\n0 passed, 1 failed\n"), std::string::npos) << r.out;

    // The case name set above stays in force, so this runs the same single case, now with its
    // trace.
    one.trace = true;
    const tool_result traced = test_of("car", one);
    // The answers the case typed, in order: the default, then its own.
    write_file("answers.txt", "yes\nno\n");
    run_options run;
    run.name = "car";
    run.answers = "answers.txt";
    run.trace = true;
    // The expected trace comes from the run command itself and not from a written text. The two
    // commands are held to the same output, and a change to the trace's form needs no change here.
    const tool_result expected =
        run_tool([&](auto out, auto err) { return run_command(run, stdin, out, err); });
    // An empty text would be found at position 0 of any output, and the search below would then
    // prove nothing.
    ASSERT_NE(expected.out, "");
    EXPECT_NE(expected.out.find("2: ASK"), std::string::npos) << expected.out;
    const std::string head = "FAIL second\n";
    ASSERT_EQ(traced.out.rfind(head, 0), 0u) << traced.out;
    // The trace is looked for as one unbroken block, because the reasons for the failure may stand
    // between the FAIL line and the trace.
    const std::size_t trace_at = traced.out.find(expected.out);
    EXPECT_NE(trace_at, std::string::npos) << traced.out;
    // After the trace comes the totals line and nothing more, so each byte from the start of the
    // trace to the end of the output is accounted for.
    EXPECT_EQ(traced.out.substr(trace_at + expected.out.size()), "0 passed, 1 failed\n");

    one.case_name = "third";
    const tool_result missing = test_of("car", one);
    // A name that matches no case is an error like an unreadable file. Were it treated as an empty
    // selection, it would give "0 passed, 0 failed" with status 0, as a file without cases does,
    // and a mistyped name would look like success.
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "mq: car.MQT: no case is named \"third\"\n");
}

}  // namespace
}  // namespace mq::tools

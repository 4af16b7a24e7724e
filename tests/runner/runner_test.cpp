// The runner driven through the scripted console: from the name prompt
// through loading and the statement loop to the conclusions screen.
#include "runner/runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/runner/runner_fixture.h"
#include "toolkit/backend.h"
#include "toolkit/console.h"
#include "toolkit/screen.h"
#include "toolkit/script.h"

namespace mq::runner {
namespace {

const std::string title = "Morvalinqua v1.12";
// Four blanks and forty dots, so the guide fills columns 5 to 44, the two columns whose colour the
// first test samples.
const std::string guide = "    " + std::string(40, '.');
const std::string answer_prompt = "Please enter your respose to that question";
const std::string press_a_key = "Please press a key";

// Eighty box-drawing characters make the rule as wide as the screen. Each takes three bytes in
// UTF-8, so the string is 240 bytes long and must be cut at multiples of three.
std::string rule() {
    std::string r;
    for (int i = 0; i < 80; ++i)
        r += "\u2550";
    return r;
}

// Built during static initialisation. The inline vector it is joined from is defined earlier in
// this translation unit, so it is filled by then.
const std::string example = example_program();

// Reads a row from a snapshot taken at a wait, while con.row reads the screen as the run left it.
// Rows count from 1, and blanks at the end of a row are dropped, so an empty row compares equal to
// "".
std::string row(const screen_grid& grid, int r) {
    return script_console::row(grid, r);
}

using Runner = InTempDirectory;

// ---- The example program --------------------------------------------------

TEST_F(Runner, ExampleRecordsTheConclusionTheAnswerChooses) {
    write_file("car.MQP", example);
    // The example's IF expects NO, and the two lines after it are the conclusion for a different
    // answer and then the one for an equal answer. Case is ignored, so "no" and "No" both choose
    // the battery, while "no " differs by its blank and chooses the starter motor.
    const struct {
        const char* answer;
        const char* conclusion;
    } cases[] = {
        {"no", "Check the battery"},
        {"No", "Check the battery"},
        {"yes", "The starter motor works"},
        {"no ", "The starter motor works"},  // the trailing space is kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        script_console con;
        con.line("car").line(c.answer).type(" ");
        run_runner();
        // Three waits: the name, the ASK and the CONCLUSIONS. The file goes on with PAUSE, which
        // would make a fourth wait if the run continued after the list. The ASSERT also keeps the
        // indexing below inside the vector.
        ASSERT_EQ(con.waits().size(), 3u);

        const screen_grid& asking = con.waits()[1];
        EXPECT_EQ(row(asking, 1), title);  // CLS drew the frame again, without the name
        // Output begins on row 6 after CLS, and the question takes the row after the printed
        // welcome.
        EXPECT_EQ(row(asking, 6), "    Welcome to the car fault adviser");
        EXPECT_EQ(row(asking, 7), "    Does the engine turn over?");
        EXPECT_EQ(row(asking, 20), guide);
        EXPECT_EQ(row(asking, 25), answer_prompt);
        // The first and last dots of the guide, which show that the colour covers its whole width.
        for (const int column : {5, 44})
            EXPECT_EQ(asking.at(column, 20).fg, colour_yellow);
        EXPECT_EQ(asking.at(5, 7).fg, colour_white);
        // The cursor waits on the first dot, so the answer is typed over the guide.
        EXPECT_EQ(asking.cursor_column, 5);
        EXPECT_EQ(asking.cursor_row, 20);

        const screen_grid& listing = con.waits()[2];
        EXPECT_EQ(row(listing, 1), title);
        EXPECT_EQ(row(listing, 2), rule());
        EXPECT_EQ(row(listing, 6), std::string("    ") + c.conclusion);
        // Apart from the one conclusion the body must be blank: the welcome, the question and the
        // guide on row 20 have all been cleared before the list is drawn.
        for (int r = 3; r <= 23; ++r) {
            if (r != 6) {
                EXPECT_EQ(row(listing, r), "") << "row " << r;
            }
        }
        EXPECT_EQ(row(listing, 25), press_a_key);

        // The key ends the runner with the conclusions left on screen.
        EXPECT_EQ(con.row(6), std::string("    ") + c.conclusion);
        EXPECT_EQ(con.row(25), "");
    }
}

TEST_F(Runner, LinesEndingInCrLfOrLfRunAlike) {
    std::string lf = example;
    // Each pass removes the first carriage return still left, and the loop ends when find returns
    // npos. The twelve lines of the example take twelve passes.
    for (std::size_t at; (at = lf.find('\r')) != std::string::npos;)
        lf.erase(at, 1);
    write_file("crlf.MQP", example);
    write_file("lf.MQP", lf);
    script_console with_cr;
    with_cr.line("crlf").line("no").type(" ");
    run_runner();
    const std::vector<screen_grid> waits_with_cr = with_cr.waits();
    script_console without_cr;
    without_cr.line("lf").line("no").type(" ");
    run_runner();
    ASSERT_EQ(without_cr.waits().size(), waits_with_cr.size());
    // Wait 0 is the name prompt, before either file is opened. From wait 1 on whole screens can be
    // compared although the file names differ, because the example's opening CLS has already
    // redrawn the title row without the name.
    for (std::size_t i = 1; i < waits_with_cr.size(); ++i) {
        EXPECT_EQ(script_console::text(without_cr.waits()[i]),
                  script_console::text(waits_with_cr[i]))
            << "wait " << i;
    }
}

// ---- The name, the file, loading ------------------------------------------

TEST_F(Runner, OpensTheTypedNamePlusTheExtensionAndShowsItUpperCased) {
    const struct {
        const char* typed;
        const char* file;
        const char* shown;
        int bells;
    } cases[] = {
        {"car", "car.MQP", "CAR.MQP", 0},
        {"Car.mqp", "Car.mqp.MQP", "CAR.MQP.MQP", 0},
        // The 24th character is refused: 23 and the extension fill the name.
        {"abcdefghijklmnopqrstuvwx", "abcdefghijklmnopqrstuvw.MQP", "ABCDEFGHIJKLMNOPQRSTUVW.MQP",
         1},
        // Typed at a UTF-8 terminal: the file of that name in UTF-8.
        {"caf\xC3\xA9", "caf\xC3\xA9.MQP", "CAF\xC3\xA9.MQP", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        write_file(c.file, saved({"PAUSE", "END"}));
        script_console con;
        con.line(c.typed).type(" ");
        run_runner();
        ASSERT_EQ(con.waits().size(), 2u);
        EXPECT_EQ(row(con.waits()[0], 23), "Please enter the name of the program to run");
        const screen_grid& pausing = con.waits()[1];
        EXPECT_EQ(row(pausing, 1), title + std::string(22, ' ') + c.shown);
        EXPECT_EQ(row(pausing, 25), press_a_key);
        EXPECT_EQ(con.row(25), "");  // the key erased the prompt; END did not stop the run
        EXPECT_EQ(con.bells(), c.bells);
    }
}

TEST_F(Runner, AMissingFileEndsTheRunnerAtOnceWithoutAMessage) {
    script_console con;
    con.line("nosuch").type(" ");
    run_runner();
    EXPECT_EQ(con.waits().size(), 1u);
    EXPECT_EQ(con.row(23), "Please enter the name of the program to run");
    // The typed name still stands on the input row, since no run screen was drawn over it. The
    // spare key in the script is left unread.
    EXPECT_EQ(con.row(25), "nosuch");
}

TEST_F(Runner, AnEmptyFileShowsTheRunScreenAndEnds) {
    write_file("empty.MQP", "");
    script_console con;
    con.line("empty").type(" ");
    run_runner();
    // Unlike a missing file, an empty one is loaded and gets its run screen. With no statement to
    // wait at, the name prompt is the single wait.
    EXPECT_EQ(con.waits().size(), 1u);
    EXPECT_EQ(con.row(1), title + std::string(22, ' ') + "EMPTY.MQP");
    for (int r = 3; r <= 23; ++r)
        EXPECT_EQ(con.row(r), "") << "row " << r;
    EXPECT_EQ(con.row(25), "");
}

TEST_F(Runner, RefusesAFileThatCannotBeLoadedWhole) {
    // 32,001 lines: one more than the table holds.
    std::string too_long;
    // These lines fill the table exactly, and the PAUSE appended when the file is written is the
    // one too many.
    for (int i = 0; i < quil::max_program_lines; ++i)
        too_long += "PRINT\r\n";
    write_file("long.MQP", too_long + "PAUSE\r\n");
    fs::create_directory("dir.MQP");  // refused at the open: no regular file
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"long", "Program too long to run.  Press any key"},
        {"dir", "Cannot read the program.  Press any key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script_console con;
        con.line(c.name).type(" ");
        run_runner();
        // The second wait is for the key that dismisses the message, after which row 25 must be
        // blank again.
        ASSERT_EQ(con.waits().size(), 2u);
        const screen_grid& refusing = con.waits()[1];
        EXPECT_EQ(row(refusing, 1), title);  // nothing ran: no run screen
        EXPECT_EQ(row(refusing, 23), "Please enter the name of the program to run");
        EXPECT_EQ(row(refusing, 25), c.message);
        EXPECT_EQ(con.row(25), "");
    }
}

// 30,000 and 32,000 lines run to their CONCLUSIONS line: an ASK, then IFs that
// each record a numbered conclusion, then filler, then CONCLUSIONS last.
TEST_F(Runner, RunsTheLongestProgramsToTheirConclusions) {
    for (const int length : {30000, 32000}) {
        SCOPED_TRACE(length);
        std::string bytes = saved({"ASK", "Ready?"});
        // Three lines are taken by ASK, its question and CONCLUSIONS, and each IF uses four. For
        // 30000 lines that gives 29997 / 4 = 7499 IFs, for 32000 it gives 7999.
        const int ifs = (length - 3) / 4;
        for (int i = 1; i <= ifs; ++i) {
            bytes += saved({"IF", "yes", std::string("F").append(std::to_string(i)),
                            std::string("T").append(std::to_string(i))});
        }
        // Pads with lines that are no statement, so that CONCLUSIONS lands on the very last line.
        // For 30000 lines, 2 + 4 * 7499 = 29998 are used, leaving one filler line before it.
        for (int i = 2 + 4 * ifs; i < length - 1; ++i)
            bytes += saved({"-"});
        write_file("big.MQP", bytes + saved({"CONCLUSIONS"}));
        script_console con;
        // The checks below read the final screen through con.row, so this test needs no snapshots
        // of its waits.
        con.record(false);
        // The answer YES equals the expected "yes" without regard to case, so every IF records its
        // T text. No key follows, so input ends at the list and its prompt stays on row 25.
        con.line("big").line("YES");
        run_runner();
        // The list scrolled: the last conclusions end just above the prompt.
        EXPECT_EQ(con.row(23), std::string("T").append(std::to_string(ifs - 1)));
        EXPECT_EQ(con.row(24), std::string("T").append(std::to_string(ifs)));
        EXPECT_EQ(con.row(25), press_a_key);
    }
}

// An ASK and an IF as the last lines of a full table: the IF's operands lie
// past the table and read as empty lines, recording an empty conclusion.
TEST_F(Runner, OperandsPastAFullTableReadAsEmptyLines) {
    std::string bytes;
    // Leaves room for exactly two more lines, so ASK and IF take the last two places in the table.
    for (int i = 0; i < quil::max_program_lines - 2; ++i)
        bytes += "-\r\n";
    write_file("full.MQP", bytes + saved({"ASK", "IF"}));
    script_console con;
    con.line("full").line("x").type(" ");
    run_runner();
    ASSERT_EQ(con.waits().size(), 2u);  // the run ends past its last line, with no list
    // ASK takes the line IF as its question, and the same line is then carried out as a statement.
    // The answer "x" differs from the empty expected text, so the operand for a different answer,
    // also empty, is recorded.
    EXPECT_EQ(row(con.waits()[1], 6), "    IF");
    EXPECT_EQ(row(con.waits()[1], 25), answer_prompt);
    // Conclusions are stored from index 1 and next_conclusion is the next free index, so 2 means
    // that exactly one was recorded, even though its text is empty.
    EXPECT_EQ(state.next_conclusion, 2);
    EXPECT_STREQ(state.conclusions[1], "");
}

// ---- Statements -----------------------------------------------------------

TEST_F(Runner, KeywordsOnlyCountInUpperCaseAloneOnTheirLine) {
    // Among the near misses are other cases, blanks before or after the word, and text following
    // it on the same line. A match on any of them would show as an extra wait, a cleared row or
    // more text below row 6.
    write_file("words.MQP", saved({"PRINT", "first", "cls", "CLS ", " CLS", "Cls", "pause",
                                   "PAUSE ", "PRINT hello", "print", "ASK ", "ask", "IF ", "if",
                                   "CONCLUSIONS ", "conclusions", "PAUSE", "END"}));
    script_console con;
    con.line("words").type(" ");
    run_runner();
    ASSERT_EQ(con.waits().size(), 2u);  // the name, then the one real PAUSE
    const screen_grid& pausing = con.waits()[1];
    EXPECT_EQ(row(pausing, 1), title + std::string(22, ' ') + "WORDS.MQP");
    EXPECT_EQ(row(pausing, 6), "    first");
    for (int r = 7; r <= 23; ++r)
        EXPECT_EQ(row(pausing, r), "") << "row " << r;
    EXPECT_EQ(row(pausing, 25), press_a_key);
}

TEST_F(Runner, EndDoesNotStopTheRunSoAppendedSavesRunInTurn) {
    // The second program continues on row 7, which shows that END neither ends the run nor resets
    // the output row.
    write_file("two.MQP", saved({"PRINT", "first", "END"}) + saved({"PRINT", "second", "END"}));
    script_console con;
    con.line("two");
    run_runner();
    EXPECT_EQ(con.waits().size(), 1u);
    EXPECT_EQ(con.row(6), "    first");
    EXPECT_EQ(con.row(7), "    second");
}

TEST_F(Runner, ClsDrawsTheFrameAgainAndStartsTheRowsOver) {
    write_file("cls.MQP",
               saved({"PRINT", "one", "PRINT", "two", "CLS", "PRINT", "three", "PAUSE"}));
    script_console con;
    con.line("cls").type(" ");
    run_runner();
    ASSERT_EQ(con.waits().size(), 2u);
    // The title has no file name any more, the sign that CLS redrew the frame. The text "three"
    // takes row 6 from "one", and row 7, which held "two", is blank.
    EXPECT_EQ(row(con.waits()[1], 1), title);
    EXPECT_EQ(row(con.waits()[1], 6), "    three");
    EXPECT_EQ(row(con.waits()[1], 7), "");
}

// The checks of one pass look at the line the earlier checks left current.
TEST_F(Runner, APrintedTextThatReadsAsAKeywordIsCarriedOut) {
    // PRINT moves on to its text and shows it, and the later check for CONCLUSIONS in the same
    // pass then finds that word current. The list is empty and ends the run, so the second PRINT
    // is not reached.
    write_file("conc.MQP", saved({"PRINT", "CONCLUSIONS", "PRINT", "never"}));
    write_file("print.MQP", saved({"PRINT", "PRINT", "PAUSE"}));
    // After printing IF, the pass carries it out with the next three lines as operands. There has
    // been no ASK, so the empty answer differs from "yes" and F is recorded, then listed by
    // CONCLUSIONS.
    write_file("if.MQP", saved({"PRINT", "IF", "yes", "F", "T", "CONCLUSIONS"}));

    script_console conclusions;
    conclusions.line("conc").type(" ");
    run_runner();
    ASSERT_EQ(conclusions.waits().size(), 2u);
    EXPECT_EQ(row(conclusions.waits()[1], 25), press_a_key);
    EXPECT_EQ(script_console::text(conclusions.waits()[1]).find("never"), std::string::npos);
    for (int r = 3; r <= 23; ++r)
        EXPECT_EQ(row(conclusions.waits()[1], r), "");

    // PRINT shows the word PRINT and carries out nothing more: line 3 is next.
    script_console print;
    print.line("print").type(" ");
    run_runner();
    ASSERT_EQ(print.waits().size(), 2u);
    EXPECT_EQ(row(print.waits()[1], 6), "    PRINT");
    EXPECT_EQ(row(print.waits()[1], 7), "");
    EXPECT_EQ(row(print.waits()[1], 25), press_a_key);

    script_console if_text;
    if_text.line("if").type(" ");
    run_runner();
    ASSERT_EQ(if_text.waits().size(), 2u);
    EXPECT_EQ(row(if_text.waits()[1], 6), "    F");
}

TEST_F(Runner, TwoAsksInARowShareTheirRowAndRedrawTheGuide) {
    write_file("two.MQP", saved({"ASK", "First question is long", "ASK", "Second", "PAUSE"}));
    script_console con;
    con.line("two").line("abc").line("d").type(" ");
    run_runner();
    ASSERT_EQ(con.waits().size(), 4u);
    const screen_grid& second = con.waits()[2];
    // ASK does not advance the output row, so the second question is written over the first
    // without erasing it. Its six letters replace "First " and the rest of the longer question
    // remains.
    EXPECT_EQ(row(second, 6), "    Secondquestion is long");
    EXPECT_EQ(row(second, 7), "");
    EXPECT_EQ(row(second, 20), guide);
    EXPECT_EQ(row(second, 25), answer_prompt);
    const screen_grid& pausing = con.waits()[3];
    // The guide was drawn in full again for the second ASK, so the one-letter answer leaves 39
    // dots and nothing of "abc".
    EXPECT_EQ(row(pausing, 20), "    d" + std::string(39, '.'));
    EXPECT_EQ(row(pausing, 25), press_a_key);
}

// Conclusions of each run, in the order recorded, as the conclusions screen
// lists them from row 6.
std::string listed(const script_console& con) {
    std::string list;
    for (int r = 6; r <= 23 && !con.row(r).empty(); ++r)
        list += con.row(r).substr(4) + " ";
    return list;
}

TEST_F(Runner, AnIfBeforeAnyAskComparesAnEmptyAnswer) {
    // An empty expected text equals the empty answer and picks the third operand. A single blank
    // does not count as empty, so it picks the second.
    for (const auto& [expected, conclusion] :
         {std::pair{"", "TRUE "}, std::pair{"x", "FALSE "}, std::pair{" ", "FALSE "}}) {
        SCOPED_TRACE(expected);
        write_file("p.MQP", saved({"IF", expected, "FALSE", "TRUE", "CONCLUSIONS"}));
        script_console con;
        con.line("p").type(" ");
        run_runner();
        EXPECT_EQ(listed(con), conclusion);
    }
}

// Every IF compares the last answer, however many IFs follow one ASK.
TEST_F(Runner, EachIfAfterOneAskComparesTheSameAnswer) {
    // The answer "yes" equals the first and third expected texts, "No" just the second. An IF that
    // altered the stored answer would spoil the results of those after it.
    write_file("p.MQP", saved({"ASK", "Q", "IF", "yes", "F1", "T1", "IF", "no", "F2", "T2", "IF",
                               "Yes", "F3", "T3", "CONCLUSIONS"}));
    for (const auto& [answer, conclusions] :
         {std::pair{"yes", "T1 F2 T3 "}, std::pair{"No", "F1 T2 F3 "}}) {
        SCOPED_TRACE(answer);
        script_console con;
        con.line("p").line(answer).type(" ");
        run_runner();
        EXPECT_EQ(listed(con), conclusions);
    }
}

TEST_F(Runner, AnAnswerTakesAtMostTheFortyPositionsOfTheGuide) {
    write_file("p.MQP", saved({"ASK", "Q", "PAUSE"}));
    script_console con;
    con.line("p").line(std::string(41, 'a')).type(" ");
    run_runner();
    ASSERT_EQ(con.waits().size(), 3u);
    // The 41st letter is refused with a bell, and the forty accepted ones cover every dot of the
    // guide.
    EXPECT_EQ(row(con.waits()[2], 20), "    " + std::string(40, 'a'));
    EXPECT_EQ(con.bells(), 1);
}

// ---- How lines load, as the run sees them ---------------------------------

TEST_F(Runner, ALastLineWithoutALineEndIsNeverAStatementButIsAnOperand) {
    // The unfinished line is read as the operand of PRINT and shown in full. In the other file the
    // unfinished PAUSE stands where a statement is expected, and the run ends without waiting.
    write_file("shown.MQP", "PRINT\r\nfirst\r\nPRINT\r\nlast");
    write_file("pause.MQP", "PRINT\r\nfirst\r\nPAUSE");
    script_console shown;
    shown.line("shown");
    run_runner();
    EXPECT_EQ(shown.waits().size(), 1u);
    EXPECT_EQ(shown.row(6), "    first");
    EXPECT_EQ(shown.row(7), "    last");

    script_console pause;
    pause.line("pause").type(" ");
    run_runner();
    EXPECT_EQ(pause.waits().size(), 1u);  // the PAUSE is never carried out
    EXPECT_EQ(pause.row(6), "    first");
}

// A 39-character line fills a slot without its newline; the newline alone
// is the next line, recorded as an empty conclusion.
TEST_F(Runner, ALineOfThirtyNineCharactersNeverMatchesAndLeavesAnEmptyLine) {
    const std::string x39(39, 'x');
    // Once loaded, the first IF has the operands x39, an empty line and T. The same 39 letters
    // typed as the answer still do not match, so the empty line is recorded instead of T. The next
    // IF starts where it should, and its empty expected text differs from the answer, giving E.
    write_file("p.MQP", saved({"ASK", "Q", "IF", x39, "T", "IF", "", "E", "F", "CONCLUSIONS"}));
    script_console con;
    con.line("p").line(x39).type(" ");
    run_runner();
    ASSERT_EQ(con.waits().size(), 3u);
    const screen_grid& listing = con.waits()[2];
    EXPECT_EQ(row(listing, 6), "");
    EXPECT_EQ(row(listing, 7), "    E");
    EXPECT_EQ(row(listing, 8), "");
}

TEST_F(Runner, CtrlZEndsTheProgram) {
    // The hexadecimal escape ends before the "h", which is not a hexadecimal digit, so the byte
    // 0x1A is followed by "here". The text in front of it is kept as an unfinished last line and
    // still serves as PRINT's operand.
    write_file("p.MQP", saved({"PRINT", "shown", "PRINT", "cut\x1ahere", "PRINT", "hidden"}));
    script_console con;
    con.line("p");
    run_runner();
    EXPECT_EQ(con.waits().size(), 1u);
    EXPECT_EQ(con.row(6), "    shown");
    EXPECT_EQ(con.row(7), "    cut");
    EXPECT_EQ(con.text().find("hidden"), std::string::npos);
}

// ---- Rows past the screen -------------------------------------------------

// Once output_row passes 25, moves are ignored: a text goes where the cursor
// stands, which after each line's erase of row 4 is column 50 of row 4.
TEST_F(Runner, PrintsPastTheLastRowScrollOnceThenLandOnRowFour) {
    std::string bytes;
    for (int i = 1; i <= 30; ++i)
        bytes += saved({"PRINT", "line " + std::to_string(10 + i)});
    write_file("p.MQP", bytes + saved({"PAUSE"}));
    script_console con;
    con.line("p").type(" ");
    run_runner();
    ASSERT_EQ(con.waits().size(), 2u);
    const screen_grid& pausing = con.waits()[1];
    // The text on row 25 scrolled the screen up once.
    EXPECT_EQ(row(pausing, 1), rule());
    EXPECT_EQ(row(pausing, 4), std::string(49, ' ') + "line 40");
    EXPECT_EQ(row(pausing, 5), "    line 11");
    EXPECT_EQ(row(pausing, 22), "    line 28");
    const std::string lower_rule = rule();
    EXPECT_EQ(row(pausing, 23),
              lower_rule.substr(0, 4 * 3) + "line 29" + lower_rule.substr(0, 69 * 3));
    EXPECT_EQ(row(pausing, 24), "    line 30");
    EXPECT_EQ(row(pausing, 25), press_a_key);
}

TEST_F(Runner, ALongListOfConclusionsScrolls) {
    std::string bytes;
    // With no ASK the answer is empty and equals the empty expected text, so all 22 IFs record
    // their last operand, C11 to C32.
    for (int i = 1; i <= 22; ++i)
        bytes += saved({"IF", "", "F", std::string("C").append(std::to_string(10 + i))});
    write_file("p.MQP", bytes + saved({"CONCLUSIONS"}));
    script_console con;
    con.line("p").type(" ");
    run_runner();
    ASSERT_EQ(con.waits().size(), 2u);
    const screen_grid& listing = con.waits()[1];
    // The list starts on row 6, so C30 falls on row 25 and scrolls the screen, and C31 and C32
    // each scroll it again. Three scrolls carry C11 from row 6 to row 3 and C30 from row 25 to row
    // 22.
    EXPECT_EQ(row(listing, 3), "    C11");
    EXPECT_EQ(row(listing, 20), "    C28");
    EXPECT_EQ(row(listing, 22), "    C30");
    // Past row 25 the move to the indent is ignored, so the last two conclusions begin in column
    // 1.
    EXPECT_EQ(row(listing, 23), "C31");
    EXPECT_EQ(row(listing, 24), "C32");
    EXPECT_EQ(row(listing, 25), press_a_key);
}

// However long the list and whatever its texts hold (bells, backspaces, cut
// lines that leave the cursor mid-row and wrap), the conclusions screen is
// the one that writing every conclusion in turn gives, cell for cell, with
// the cursor and the bells.
TEST_F(Runner, ConclusionsScreenIsTheOneEveryWriteInTurnGives) {
    const std::string shapes[] = {
        "C", "", "\a bell", "tab\bback", std::string(45, 'x'), std::string(38, 'y')};
    std::vector<int> counts = {301};
    for (int count = 17; count <= 60; ++count)
        counts.push_back(count);
    for (const int count : counts) {
        std::string bytes;
        std::vector<std::string> listed;
        for (int i = 0; i < count; ++i) {
            std::string text = shapes[i % 6];
            if (text.size() < 30) text += std::to_string(i);
            bytes += saved({"IF", "", "F", text});
            listed.push_back(text.substr(0, 39) + (text.size() < 39 ? "\n" : ""));
        }
        write_file("p.MQP", bytes + saved({"CONCLUSIONS"}));
        screen_grid shown;
        int bells = 0;
        {
            script_console con;
            con.line("p").type(" ");
            run_runner();
            ASSERT_EQ(con.waits().size(), 2u);
            shown = con.waits()[1];
            bells = con.bells();
        }
        script_console reference;
        set_text_colour(colour_white);  // as the run screen leaves it
        draw_title_frame();
        for (int i = 0; i < count; ++i) {
            move_cursor(5, 6 + i);
            write_text("%s", listed[static_cast<std::size_t>(i)]);
        }
        write_at(1, 25, press_a_key.c_str());
        const screen_grid& want = console_grid();
        for (int r = 1; r <= screen_rows; ++r) {
            for (int c = 1; c <= screen_columns; ++c)
                ASSERT_EQ(shown.at(c, r), want.at(c, r)) << count << " at " << c << ", " << r;
        }
        EXPECT_EQ(shown.cursor_column, want.cursor_column) << count;
        EXPECT_EQ(shown.cursor_row, want.cursor_row) << count;
        EXPECT_EQ(bells, reference.bells()) << count;
    }
}

// ---- The end of input -----------------------------------------------------

TEST_F(Runner, TheEndOfInputAtAnyWaitEndsTheRunner) {
    write_file("ask.MQP", saved({"ASK", "Q", "PRINT", "after"}));
    write_file("pause.MQP", saved({"PAUSE", "PRINT", "after"}));
    write_file("list.MQP", saved({"CONCLUSIONS", "PRINT", "after"}));
    // The count includes the wait at which input ran out. In the ask and pause files a PRINT
    // follows that wait, so a runner that took the end of input for an empty answer or a key would
    // show "after".
    const struct {
        const char* name;
        std::size_t waits;
    } cases[] = {{"", 1}, {"ask", 2}, {"pause", 2}, {"list", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script_console con;
        // For the first case nothing at all is queued, so input ends at the name prompt itself.
        // Passing "" to line would enter an empty name instead.
        if (*c.name != '\0') con.line(c.name);
        run_runner();
        EXPECT_EQ(con.waits().size(), c.waits);
        EXPECT_EQ(con.text().find("after"), std::string::npos);
    }
}

}  // namespace
}  // namespace mq::runner

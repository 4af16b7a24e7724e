// Statement entry: the listing of each statement, the argument prompts,
// refused lines, paging, long argument lines and a full program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor_fixture.h"
#include "toolkit/script.h"

namespace mq::editor {
namespace {

// Drives the editor with typed scripts and checks what it showed, kept and saved. Each test first
// queues its input in a script_console, then calls run_editor, and only afterwards looks at the
// screens recorded at each wait for input, at the shared state or at a saved file. Program line n
// of the first page stands on row n + 5, which ties the row numbers in the checks to line numbers.
// Tests that save use the EditorTest fixture for a directory of their own.
const std::string double_rule = [] {
    std::string r;
    // The character takes several bytes in UTF-8, so it is appended as a string; the constructor
    // that repeats a single char could not build this row.
    for (int i = 0; i < 80; ++i)
        r += "═";
    return r;
}();

// Rows 1 to 5 are the same on each page of the listing. No  Command is 11 characters, and 33
// spaces bring Meaning to column 45, where listed() puts the meanings.
void expect_header(const screen_grid& grid) {
    EXPECT_EQ(script_console::row(grid, 1), "Morvalinqua v1.12");
    EXPECT_EQ(script_console::row(grid, 2), double_rule);
    EXPECT_EQ(script_console::row(grid, 3), "Current mode : PROGRAMMING");
    EXPECT_EQ(script_console::row(grid, 4), "");
    EXPECT_EQ(script_console::row(grid, 5), "No  Command" + std::string(33, ' ') + "Meaning");
}

std::vector<std::string> repeated(const std::string& line, int count) {
    return std::vector<std::string>(static_cast<std::size_t>(count), line);
}

TEST(StatementList, ListsEveryStatementKindWithNumbersAndMeanings) {
    script_console con;
    enter_program(con, example_program);
    run_editor();

    const screen_grid* first = wait_showing(con, 24, "Command for line 1>");
    // The pointer is dereferenced next, so a missing screen has to end the test here.
    ASSERT_NE(first, nullptr);
    expect_header(*first);
    EXPECT_EQ(script_console::row(*first, 6), "1");
    EXPECT_EQ(script_console::row(*first, 25), "");

    const screen_grid* last = wait_showing(con, 24, "Command for line 12>");
    ASSERT_NE(last, nullptr);
    expect_header(*last);
    const std::string expected[] = {
        listed(1, 5, "CLS", "Clear screen"),
        listed(2, 5, "PRINT", "Display the following message:"),
        listed(3, 7, "Welcome to the car fault adviser"),
        listed(4, 5, "ASK", "Ask the following questions:"),
        listed(5, 7, "Does the engine turn over?"),
        listed(6, 5, "IF", "The answer to the question is = to:"),
        listed(7, 7, "NO", "IF FALSE THEN"),
        listed(8, 7, "The starter motor works", "IF TRUE THEN"),
        listed(9, 7, "Check the battery"),
        listed(10, 5, "CONCLUSIONS", "Display conclusions reached so far"),
        listed(11, 5, "PAUSE", "Wait for the user to press a key"),
        "12",
    };
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(script_console::row(*last, 6 + i), expected[i]) << "row " << 6 + i;
    for (int row = 18; row <= 23; ++row)
        EXPECT_EQ(script_console::row(*last, row), "") << "row " << row;
    EXPECT_EQ(script_console::row(*last, 25), "");

    // END lists its line and hands over to the top level, the program kept.
    EXPECT_EQ(script_console::row(con.waits().back(), 3), "Current mode : TOP LEVEL COMMAND");
    // Slots count from 1, so END as the 12th line is in program_lines[12] and next_line names the
    // free slot after it.
    EXPECT_EQ(state.next_line, 13);
    EXPECT_STREQ(state.program_lines[12], "END");
}

// While an argument is awaited, row 24 holds the prompt, row 25 the guidance, and the list already
// shows the number of the line to come but no text.
TEST(StatementList, EachArgumentHasItsGuidanceAndPrompt) {
    script_console con;
    enter_program(con, example_program);
    run_editor();
    struct case_ {
        std::string prompt;  // row 24, trailing space trimmed
        std::string guidance;
        int number;
        int list_row;
    };
    const case_ cases[] = {
        {"PRINT", "Please enter the message to display", 3, 8},
        {"ASK", "Please enter the question to ask", 5, 10},
        {"IF", "Please enter the answer to comply to", 7, 12},
        {"IF FALSE THEN", "Please enter the conclusion if the answer is false", 8, 13},
        {"IF TRUE THEN", "Please enter the conclusion if the answer is true", 9, 14},
    };
    for (const auto& c : cases) {
        const screen_grid* grid = wait_showing(con, 24, c.prompt);
        ASSERT_NE(grid, nullptr) << c.prompt;
        EXPECT_EQ(script_console::row(*grid, 25), c.guidance);
        EXPECT_EQ(script_console::row(*grid, c.list_row), std::to_string(c.number));
        EXPECT_EQ(grid->cursor_row, 24);
        // The prompt is followed by a space that trimming removed: PRINT fills columns 1 to 5, the
        // space column 6, and typing starts in column 7, which is 5 + 2.
        EXPECT_EQ(grid->cursor_column, static_cast<int>(c.prompt.size()) + 2) << c.prompt;
    }
}

using Statements = EditorTest;

TEST_F(Statements, KeywordsInAnyCaseAreStoredUpperCaseAndArgumentsAsTyped) {
    script_console con;
    // IF's conclusions read like keywords: their place makes them arguments.
    enter_program(
        con, {"print", "  Mixed Case  ", "Ask", "", "iF", "yes", "CLS", "end", "pause", "eNd"});
    con.line("SAVE").line("typed").line("FINISH");
    run_editor();
    const screen_grid* grid = wait_showing(con, 24, "Command for line 9>");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(script_console::row(*grid, 6),
              listed(1, 5, "PRINT", "Display the following message:"));
    // Arguments start in column 7, and the two typed spaces move the M to column 9.
    EXPECT_EQ(script_console::row(*grid, 7), "2       Mixed Case");
    EXPECT_EQ(script_console::row(*grid, 8), listed(3, 5, "ASK", "Ask the following questions:"));
    EXPECT_EQ(script_console::row(*grid, 9), "4");  // an empty argument lists as nothing
    EXPECT_EQ(script_console::row(*grid, 12), listed(7, 7, "CLS", "IF TRUE THEN"));
    EXPECT_EQ(script_console::row(*grid, 13), listed(8, 7, "end"));
    EXPECT_EQ(contents("typed.MQP"), file_lines({"PRINT", "  Mixed Case  ", "ASK", "", "IF", "yes",
                                                 "CLS", "end", "PAUSE", "END"}));
}

// REM and a line that is no keyword store nothing: the same line number is
// asked for again.
TEST_F(Statements, RefusedLinesLeaveTheLineNumberAsItWas) {
    struct case_ {
        std::string typed;
        std::string message;
    };
    const std::string rem = "REMark statements not allowed.  Press any key";
    const std::string unknown = "Command not recognised.  Press any key";
    // The whole line has to equal a keyword: a space before or after CLS spoils it, and REM gets
    // its own message only when it stands alone. START and SAVE belong to the top level and are
    // unknown here.
    const case_ cases[] = {
        {"REM", rem},  {"rem", rem},       {"XYZ", unknown},   {"CLS ", unknown}, {" CLS", unknown},
        {"", unknown}, {"REM x", unknown}, {"START", unknown}, {"SAVE", unknown},
    };
    for (const auto& c : cases) {
        script_console con;
        enter_program(con, repeated("CLS", 4));
        // The k answers the message's wait for a key. Without it the first key of END would be
        // used up there.
        con.line(c.typed).type("k").line("END").line("SAVE").line("R").line("FINISH");
        run_editor();
        const auto& waits = con.waits();
        const screen_grid* refused = wait_showing(con, 25, c.message);
        ASSERT_NE(refused, nullptr) << c.typed;
        EXPECT_EQ(script_console::row(*refused, 24), trimmed("Command for line 5> " + c.typed));
        // The next line reads the screen after the refusal, so there must be one inside the
        // recorded list.
        ASSERT_LT(refused + 1, waits.data() + waits.size());
        const screen_grid& next = *(refused + 1);
        EXPECT_EQ(script_console::row(next, 24), "Command for line 5>") << c.typed;
        EXPECT_EQ(script_console::row(next, 10), "5") << c.typed;
        EXPECT_EQ(script_console::row(next, 25), "") << c.typed;
        // END is the fifth line of the file, so the refused line took no slot.
        EXPECT_EQ(contents("R.MQP"), file_lines({"CLS", "CLS", "CLS", "CLS", "END"})) << c.typed;
        // SAVE appends to an existing file, so a file left behind would spoil the next case.
        fs::remove("R.MQP");
    }
}

TEST(StatementList, SeventeenOneLineStatementsFillAPageAndNumberingGoesOn) {
    script_console con;
    enter_program(con, repeated("PAUSE", 17));
    run_editor();
    const screen_grid* full = wait_showing(con, 24, "Command for line 17>");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(script_console::row(*full, 21),
              listed(16, 5, "PAUSE", "Wait for the user to press a key"));
    EXPECT_EQ(script_console::row(*full, 22), "17");

    const screen_grid& fresh = con.waits().back();
    EXPECT_EQ(script_console::row(fresh, 24), "Command for line 18>");
    expect_header(fresh);
    EXPECT_EQ(script_console::row(fresh, 6), "18");
    for (int row = 7; row <= 23; ++row)
        EXPECT_EQ(script_console::row(fresh, row), "") << "row " << row;
}

// A statement is listed whole on the page where it began, even below row 22;
// the step after it turns the page.
TEST(StatementList, AnIfBegunNearThePageEndRunsPastRow22) {
    for (const int before : {14, 15, 16}) {
        script_console con;
        enter_program(con, repeated("CLS", before));
        type_lines(con, {"IF", "yes", "no good", "all good"});
        run_editor();
        const screen_grid& fresh = con.waits().back();
        const int next = before + 5;
        EXPECT_EQ(script_console::row(fresh, 24), "Command for line " + std::to_string(next) + ">");
        EXPECT_EQ(script_console::row(fresh, 6), std::to_string(next)) << before;
        // Nothing of the IF is repeated on the new page.
        EXPECT_EQ(script_console::row(fresh, 7), "") << before;
        EXPECT_STREQ(state.program_lines[before + 1], "IF");
        EXPECT_STREQ(state.program_lines[before + 2], "yes");
        EXPECT_STREQ(state.program_lines[before + 3], "no good");
        EXPECT_STREQ(state.program_lines[before + 4], "all good");
    }

    // Begun on row 22: its lines go on rows 23, 24 and 25, among the prompts.
    script_console con;
    enter_program(con, repeated("CLS", 16));
    type_lines(con, {"IF", "yes", "no good", "all good"});
    run_editor();
    const screen_grid* second = wait_showing(con, 24, "IF FALSE THEN");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(script_console::row(*second, 22),
              listed(17, 5, "IF", "The answer to the question is = to:"));
    EXPECT_EQ(script_console::row(*second, 23), listed(18, 7, "yes", "IF FALSE THEN"));
    EXPECT_EQ(script_console::row(*second, 25),
              "Please enter the conclusion if the answer is false");
    const screen_grid* third = wait_showing(con, 24, "IF TRUE THEN");
    ASSERT_NE(third, nullptr);
    // Line 20's number is written over the start of the guidance text.
    EXPECT_EQ(script_console::row(*third, 25), "20ease enter the conclusion if the answer is true");
    EXPECT_EQ(script_console::row(*third, 23), listed(18, 7, "yes", "IF FALSE THEN"));
}

// An argument line is held to what one line of the program file carries:
// further keys get the bell, and from a pipe the rest of the line is dropped.
TEST_F(Statements, ArgumentLinesAreHeldTo38Characters) {
    const std::string typed = "0123456789ABCDEFGHIJ0123456789abcdefghij0123456789QRSTUVWXYZ";
    ASSERT_EQ(typed.size(), 60u);
    const std::string kept = typed.substr(0, 38);
    // Both input modes must give the same result: 38 characters kept and a bell for each of the
    // other 22.
    for (const bool line_mode : {false, true}) {
        script_console con(line_mode);
        enter_program(con, {"PRINT", typed, "CLS", "END"});
        con.line("SAVE").line("LONG").line("FINISH");
        run_editor();
        EXPECT_EQ(con.bells(), 22) << line_mode;
        const screen_grid* grid = wait_showing(con, 24, "Command for line 4>");
        ASSERT_NE(grid, nullptr) << line_mode;
        // The text starts in column 7, so 38 characters end in column 44, just before the column
        // of meanings.
        EXPECT_EQ(script_console::row(*grid, 7), "2     " + kept);
        EXPECT_EQ(contents("LONG.MQP"), file_lines({"PRINT", kept, "CLS", "END"})) << line_mode;
        fs::remove("LONG.MQP");
    }
}

// A statement is stored only when the slots after it leave one for END:
// lines 1 to 299 hold the program, its END included.
TEST_F(Statements, AFullProgramRefusesStatementsButAlwaysTakesEnd) {
    const std::string full = "Program memory full.  Type END to finish.  Press any key";
    struct case_ {
        int before;  // one-line statements already stored
        std::vector<std::string> statement;
        bool stored;
    };
    // A statement fits if its last line is at most 298. After 294 lines an IF with three arguments
    // takes 295 to 298 and END gets 299; after 295 it would end on 299 and leave END no slot.
    const case_ cases[] = {
        {297, {"CLS"}, true},
        {298, {"CLS"}, false},
        {296, {"PRINT", "last"}, true},
        {297, {"PRINT", "last"}, false},
        {294, {"IF", "a", "b", "c"}, true},
        {295, {"IF", "a", "b", "c"}, false},
    };
    for (const auto& c : cases) {
        script_console con;
        enter_program(con, repeated("CLS", c.before));
        if (c.stored) {
            type_lines(con, c.statement);
        } else {
            // The refusal comes at the keyword, before any argument is asked for, so the arguments
            // are not typed; they would be read as commands.
            con.line(c.statement[0]).type("k");
        }
        con.line("END").line("SAVE").line("FULL").line("FINISH");
        run_editor();

        auto lines = repeated("CLS", c.before);
        if (c.stored) lines.insert(lines.end(), c.statement.begin(), c.statement.end());
        lines.push_back("END");
        // Guards the table itself: with END added, no case may expect more lines than a program
        // holds.
        ASSERT_LE(lines.size(), 299u);
        EXPECT_EQ(contents("FULL.MQP"), file_lines(lines)) << c.before << " " << c.statement[0];
        const screen_grid* refused = wait_showing(con, 25, full);
        EXPECT_EQ(refused != nullptr, !c.stored) << c.before << " " << c.statement[0];
        if (refused != nullptr) {
            const std::string number = std::to_string(c.before + 1);
            EXPECT_EQ(script_console::row(*refused, 24),
                      "Command for line " + number + "> " + c.statement[0]);
            // The same line number is asked for again, so the refused statement left nothing
            // behind and END can take that slot.
            EXPECT_EQ(script_console::row(*(refused + 1), 24), "Command for line " + number + ">");
        }
        fs::remove("FULL.MQP");
    }
}

}  // namespace
}  // namespace mq::editor

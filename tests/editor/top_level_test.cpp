// The top-level and programming-mode prompts, the help pages, and how the
// editor ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor_fixture.h"
#include "toolkit/console.h"
#include "toolkit/script.h"

namespace mq::editor {
namespace {

// These texts are compared with whole rows, so their spacing counts, such as the two spaces after
// the full stop. The mode lines stand on row 3, while the refusal stands on row 7 under a prompt
// and on row 25 while program lines are being entered.
const std::string top_level = "Current mode : TOP LEVEL COMMAND";
const std::string programming = "Current mode : PROGRAMMING";
const std::string not_recognised = "Command not recognised.  Press any key";

// The column counts from 1, so text at column 1 gets no padding.
struct placed {
    int row;
    int column;
    std::string text;
};

// Rows 3 to 25 of a page that shows only these texts, rule on row 24.
void expect_page(const screen_grid& grid, const std::vector<placed>& texts) {
    // Row 1 is checked apart from the given texts, and row 2 is not compared at all.
    EXPECT_EQ(script_console::row(grid, 1), "Morvalinqua v1.12");
    for (int row = 3; row <= 25; ++row) {
        if (row == 24) continue;
        // A row that no entry names keeps this empty text, so stray text on it fails the test.
        std::string want;
        for (const auto& text : texts) {
            // An entry at column 30 gives 29 spaces and then its text. A second entry for the same
            // row would replace the first instead of joining it, so give each row one entry.
            if (text.row == row)
                want = std::string(static_cast<std::size_t>(text.column - 1), ' ') + text.text;
        }
        EXPECT_EQ(script_console::row(grid, row), want) << "row " << row;
    }
}

TEST(HelpPages, ShowTheirLinesAtTheirRowsAndColumnsOneKeyEach) {
    script_console con;
    // A key ends one page, an arrow key too: its scan code ends no second page.
    con.line("HELP").type("a").type(std::string(keys::up)).type(" ");
    // The whole script is queued before this call. Once the three page keys are used up, the next
    // prompt meets the end of the input and the editor returns.
    run_editor();
    const auto& waits = con.waits();
    // The five waits are the first prompt, the three pages and the prompt that follows them. The
    // assertion stops the test before an index could run past the end.
    ASSERT_EQ(waits.size(), 5u);
    expect_page(waits[1],
                {{5, 1, "Morvalinqua v1.12 comes complete with its own powerful Expert Shell"},
                 {6, 1, "programming language called QUIL.  This language is based on the BASIC"},
                 {7, 1, "programming language and user interfaces used by most BASIC interpreters"},
                 {8, 1, "and is very easy to use"},
                 {10, 1, "Press any key"}});
    expect_page(waits[2],
                {{5, 1, "QUIL works on a line number system.  Typing PROG gets you into"},
                 {6, 1, "programming mode.  Enter each line one by one with one command on a"},
                 {7, 1, "line."},
                 {9, 1, "These are the basic keywords of QUIL:"},
                 {11, 30, "IF           Create a decision clause"},
                 {12, 30, "CLS          Clear the screen"},
                 {13, 30, "PRINT        Display text on screen"},
                 {14, 30, "ASK          Ask a question"},
                 {15, 30, "PAUSE        Wait for the user to press a key"},
                 {16, 30, "CONCLUSIONS  Display conclusions so far reached"},
                 {17, 30, "END          Complete the program"},
                 {19, 1, "Press any key"}});
    expect_page(waits[3], {{5, 1, "These are the basic commands of QUIL:"},
                           {8, 20, "SAVE        Save the program currently being worked on"},
                           {9, 20, "FINISH      Finish the current task"},
                           {10, 20, "HELP        Call up these help screens"},
                           {11, 20, "PROG        Enter programming mode"},
                           {14, 1, "Press any key"}});
    // The column comes first here and the row second, the reverse of the order in placed.
    EXPECT_EQ(waits[1].at(1, 5).fg, colour_white);
    EXPECT_EQ(script_console::row(waits[4], 3), top_level);
}

TEST(TopLevel, CommandsAreComparedAfterUpperCasingTheLettersOnly) {
    struct case_ {
        std::vector<std::string> typed;
        int row;
        std::string shown;
    };
    const case_ cases[] = {
        {{"help"}, 5, "Morvalinqua v1.12 comes complete with its own powerful Expert Shell"},
        {{"hElP"}, 5, "Morvalinqua v1.12 comes complete with its own powerful Expert Shell"},
        {{"prog"}, 3, programming},
        {{"Save"}, 15, "Please enter the filename of the program:"},
        {{"prog", "help"},
         5,
         "Morvalinqua v1.12 comes complete with its own powerful Expert Shell"},
    };
    for (const auto& c : cases) {
        script_console con;
        type_lines(con, c.typed);
        run_editor();
        // Each typed line answers one wait and the last one leads to another, so prog followed by
        // help makes three. A wrong count ends the test, and the later cases do not run.
        ASSERT_EQ(con.waits().size(), c.typed.size() + 1) << c.typed.back();
        EXPECT_EQ(script_console::row(con.waits().back(), c.row), c.shown) << c.typed.back();
    }
}

TEST(TopLevel, AnyOtherLineIsRefusedAndTheSameScreenIsDrawnAgain) {
    struct case_ {
        std::string screen_command;  // "" for the top level, else the command that leads there
        std::string typed;
    };
    // Blanks around a word make it a different command, and an empty line is refused too. Some
    // words hold in one mode only: START is refused at the top level, and FINISH, PROG and SAVE
    // are refused in programming mode.
    const case_ cases[] = {
        {"", ""},     {"", "HELP "},      {"", " HELP"},    {"", "START"},    {"", "FINISH!"},
        {"PROG", ""}, {"PROG", "FINISH"}, {"PROG", "PROG"}, {"PROG", "SAVE"}, {"PROG", "start "},
    };
    for (const auto& c : cases) {
        script_console con;
        if (!c.screen_command.empty()) con.line(c.screen_command);
        // The k answers the refusal. Without it the input would end there and the prompt would not
        // be drawn again.
        con.line(c.typed).type("k");
        run_editor();
        const auto& waits = con.waits();
        // A top-level case has three waits and a programming case has one more, so both screens
        // are found from the end. With fewer than two waits the unsigned subtraction below would
        // wrap round.
        ASSERT_GE(waits.size(), 2u);
        const auto& refused = waits[waits.size() - 2];
        const auto& again = waits.back();
        const std::string mode = c.screen_command.empty() ? top_level : programming;
        // Rows come back without trailing blanks, so the expected text is trimmed as well: "HELP "
        // shows as "CMND> HELP", and an empty line as "CMND>".
        EXPECT_EQ(script_console::row(refused, 5), trimmed("CMND> " + c.typed)) << c.typed;
        EXPECT_EQ(script_console::row(refused, 7), not_recognised) << c.typed;
        EXPECT_EQ(script_console::row(again, 3), mode) << c.typed;
        EXPECT_EQ(script_console::row(again, 5), "CMND>") << c.typed;
        EXPECT_EQ(script_console::row(again, 7), "") << c.typed;
        if (!c.screen_command.empty()) {
            EXPECT_EQ(script_console::row(again, 25), "Type START to start programming");
        }
    }
}

TEST(TopLevel, FinishEndsTheEditorWithTheScreenLeftAsItIs) {
    script_console con;
    con.line("finish").line("HELP");
    run_editor();
    EXPECT_EQ(con.waits().size(), 1u);  // the line after FINISH is never read
    // This reads the screen as it stands after the editor has returned, not one recorded at a
    // wait.
    EXPECT_EQ(con.row(3), top_level);
    EXPECT_EQ(con.row(5), "CMND> finish");
    // The prompt and its blank fill columns 1 to 6, so column 7 holds the first typed letter.
    EXPECT_EQ(console_grid().at(7, 5).fg, colour_white);
}

TEST(TopLevel, HelpFromProgrammingModeEndsOnTheTopLevel) {
    script_console con;
    con.line("PROG").line("HELP").type("abc");
    run_editor();
    // Two prompts, three help pages and the final prompt make six waits, which puts the top level
    // at index 5.
    ASSERT_EQ(con.waits().size(), 6u);
    EXPECT_EQ(script_console::row(con.waits()[5], 3), top_level);
}

using TopLevelFiles = EditorTest;

// PROG alone forgets the program for SAVE, even when START never follows.
TEST_F(TopLevelFiles, ProgThenHelpThenSaveWritesNothing) {
    script_console con;
    enter_program(con, {"CLS", "END"});
    con.line("SAVE").line("A");
    con.line("PROG").line("nonsense").type("k").line("HELP").type("abc");
    // SAVE adds to a file that exists, so a program still remembered would appear twice in A. The
    // save to the new name B shows the same for a file that starts empty.
    con.line("SAVE").line("A").line("SAVE").line("B").line("FINISH");
    run_editor();
    EXPECT_EQ(contents("A.MQP"), file_lines({"CLS", "END"}));
    // B is listed although it is empty: saving with no program still creates the file.
    EXPECT_EQ(listing(), "A.MQP\nB.MQP\n");
    EXPECT_EQ(contents("B.MQP"), "");
}

// Wherever the input ends, the editor ends and writes nothing more.
TEST_F(TopLevelFiles, TheEndOfInputAtAnyPromptEndsTheEditor) {
    struct case_ {
        std::vector<std::string> typed;
        int row;
        std::string last_shown;
    };
    const case_ cases[] = {
        {{}, 5, "CMND>"},
        {{"HELP"}, 10, "Press any key"},
        {{"nonsense"}, 7, not_recognised},
        {{"PROG"}, 3, programming},
        {{"PROG", "nonsense"}, 7, not_recognised},
        {{"PROG", "START"}, 24, "Command for line 1>"},
        {{"PROG", "START", "ask"}, 24, "ASK"},
        {{"PROG", "START", "IF", "yes"}, 24, "IF FALSE THEN"},
        {{"PROG", "START", "REM"}, 25, "REMark statements not allowed.  Press any key"},
        {{"PROG", "START", "CLS", "x"}, 25, not_recognised},
        {{"SAVE"}, 17, "SAVE"},
        {{"SAVE", "missing/NAME"}, 19, "Cannot save the program to that file.  Press any key"},
    };
    for (const auto& c : cases) {
        script_console con;
        type_lines(con, c.typed);
        // The call has to return by itself when the script runs out, even in the middle of a
        // question or a message.
        run_editor();
        ASSERT_FALSE(con.waits().empty());
        EXPECT_EQ(script_console::row(con.waits().back(), c.row), c.last_shown)
            << testing::PrintToString(c.typed);
        // This also covers the cases that stop with program lines entered but not saved, and the
        // save into a folder that does not exist.
        EXPECT_EQ(listing(), "");
    }
}

}  // namespace
}  // namespace mq::editor

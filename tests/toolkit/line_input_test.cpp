// read_key and read_line through the scripted console: echo, editing,
// capacity, end of input.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/console.h"
#include "toolkit/line_editor.h"
#include "toolkit/script.h"

namespace mq {
namespace {

TEST(ReadLine, EchoesAtTheCursorAndStoresTheLineWithoutItsEnd) {
    script_console con;
    con.line("Hello there");
    move_cursor(7, 5);
    char buffer[40];
    ASSERT_TRUE(read_line(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "Hello there");
    EXPECT_EQ(con.row(5), "      Hello there");
    EXPECT_EQ(console_grid().cursor_column, 18);
}

TEST(ReadLine, BackspaceRemovesTheLastCharacterOnScreenAndInTheBuffer) {
    script_console con;
    con.type(
        "abc\x7f\x7f"
        "d\b\bXY\r");
    move_cursor(1, 3);
    char buffer[10];
    ASSERT_TRUE(read_line(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "XY");
    EXPECT_EQ(con.row(3), "XY");
    // Backspace on an empty line does nothing, not even move the cursor back.
    con.type("\x7f\x7fz\r");
    move_cursor(5, 4);
    ASSERT_TRUE(read_line(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "z");
    EXPECT_EQ(con.row(4), "    z");
}

TEST(ReadLine, RefusesKeysPastCapacityWithTheBellAndNeverOverruns) {
    script_console con;
    con.line("abcdefghij");
    struct {
        char buffer[5];
        char guard[4];
    } area;
    std::memset(&area, '#', sizeof area);
    move_cursor(1, 1);
    ASSERT_TRUE(read_line(area.buffer, 5));
    EXPECT_STREQ(area.buffer, "abcd");
    EXPECT_EQ(std::string(area.guard, 4), "####");
    EXPECT_EQ(con.row(1), "abcd");
    EXPECT_EQ(con.bells(), 6);
}

TEST(ReadLine, TheEchoStopsAtTheLastCellAndNeverScrolls) {
    const struct {
        int column, row, capacity, typed, stored;
    } cases[] = {
        {1, 25, 100, 85, 79},   // row 25 holds 79 and the cursor
        {80, 25, 10, 3, 0},     // no room at all
        {75, 24, 100, 90, 85},  // wraps onto row 25, then stops
        {1, 1, 10, 12, 9},      // the capacity comes first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.column << "," << c.row);
        script_console con;
        move_cursor(1, 12);
        write_text("mark");
        con.line(std::string(static_cast<std::size_t>(c.typed), 'x'));
        move_cursor(c.column, c.row);
        char buffer[100];
        ASSERT_TRUE(read_line(buffer, c.capacity));
        EXPECT_EQ(std::string(buffer), std::string(static_cast<std::size_t>(c.stored), 'x'));
        EXPECT_EQ(con.bells(), c.typed - c.stored);
        EXPECT_EQ(con.row(12), "mark");
        if (c.stored < c.capacity - 1) {
            EXPECT_EQ(console_grid().cursor_column, 80);
            EXPECT_EQ(console_grid().cursor_row, 25);
        }
    }
}

// A line that lost characters for want of room says so, from a terminal
// and from a pipe alike, however they came; a field emptied and typed
// afresh does not.
TEST(ReadLine, ALineThatDidNotFitIsKnownAsCut) {
    const struct {
        const char* what;
        bool from_pipe;
        int column, row;
        std::string keys;  // the second line, read into 5 bytes; the first was "long line"
        bool cut;
    } cases[] = {
        {"fits", false, 1, 5, "abcd\r", false},
        {"typed past the field", false, 1, 5, "abcde\r", true},
        {"piped past the field", true, 1, 5, "abcdefgh\n", true},
        {"past the screen's last cell", false, 78, 25, "abc\r", true},
        {"cut, then edited back", false, 1, 5, "abcdef\x7f\x7f\r", true},
        {"cut, then emptied and typed afresh", false, 1, 5, "abcdef\x1b|xy\r", false},
        {"a recalled line too long", false, 1, 5, "\x1b[A\r", true},
        {"cut, a line recalled and the cut draft back", false, 1, 5, "abcdef\x1b[A\x1b[B\r",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        script_console con(c.from_pipe);
        con.line("long line");
        const std::string keys = c.keys;
        const std::size_t pause = keys.find('|');
        if (pause == std::string::npos) {
            con.type(keys);
        } else {
            con.type(keys.substr(0, pause)).pause().type(keys.substr(pause + 1));
        }
        char buffer[40];
        ASSERT_TRUE(read_line(buffer, sizeof buffer, line_kind::name));
        EXPECT_FALSE(line_cut());
        move_cursor(c.column, c.row);
        ASSERT_TRUE(read_line(buffer, 5, line_kind::name));
        EXPECT_EQ(line_cut(), c.cut) << buffer;
    }
}

// Up without a history, Delete at the end of the line, Ctrl-C, and Tab at a
// prompt that takes no name.
TEST(ReadLine, KeysWithNothingToDoEditNothing) {
    script_console con;
    con.type("a\x1b[Ab\x1b[3~\x03\tc\r");
    char buffer[10];
    ASSERT_TRUE(read_line(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "abc");
}

// The echo of a line longer than its row wraps below it; once the line is
// taken, the rows below show again what it covered there, and the row it
// began on keeps its text. The same when the input ends in the middle of
// the line.
TEST(ReadLine, TheEchoBelowItsOwnRowGivesBackWhatItCoveredWhenTheLineEnds) {
    for (const bool with_enter : {true, false}) {
        SCOPED_TRACE(with_enter ? "Enter" : "end of input");
        script_console con;
        move_cursor(1, 11);
        write_text("%s", std::string(80, '.'));
        move_cursor(1, 12);
        write_text("mark");
        con.type(std::string(12, 'x') + (with_enter ? "\r" : ""));
        move_cursor(75, 10);
        char buffer[40];
        EXPECT_EQ(read_line(buffer, sizeof buffer), with_enter);
        EXPECT_EQ(con.row(10), std::string(74, ' ') + "xxxxxx");
        EXPECT_EQ(con.row(11), std::string(80, '.'));
        EXPECT_EQ(con.row(12), "mark");
    }
}

// A paste that runs over the rows below, then edited back: every cell the
// text leaves shows at once what it covered, the frame's rule on row 24
// among them, in its own colour.
TEST(ReadLine, CellsTheEchoLeavesShowWhatItCovered) {
    const struct {
        const char* what;
        std::vector<int> keys;  // after the paste
        std::string kept;       // the text then
    } cases[] = {
        {"Escape", {key_escape}, ""},
        {"Backspace", {key_backspace, key_backspace}, std::string(1598, 'p')},
        {"Ctrl-U at the end", {21}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        screen_grid grid;
        grid.fg = colour_yellow;
        grid_move(grid, 1, 24);
        grid_fill(grid, 0xCD, 80);
        grid.fg = colour_white;
        grid_move(grid, 1, 5);
        grid_write(grid, "CMND> ", 6);
        const auto before = std::make_unique<screen_grid>(grid);
        const auto editor = std::make_unique<line_editor>();
        editor->start(grid, line_editor::max_capacity);
        for (int i = 0; i < 1600; ++i)
            editor->feed('p');
        ASSERT_EQ(script_console::row(grid, 24), std::string(80, 'p'));
        for (const int key : c.keys)
            editor->feed(key);
        ASSERT_EQ(std::string(editor->text()), c.kept);
        // The field starts at column 7 of row 5.
        for (int at = 4 * 80 + 6 + editor->length(); at < 2000; ++at) {
            const int column = at % 80 + 1;
            const int row = at / 80 + 1;
            ASSERT_EQ(grid.at(column, row), before->at(column, row)) << column << "," << row;
        }
    }
}

TEST(ReadLine, WhileTheLineIsTypedItsEchoStandsOnTheRowBelow) {
    screen_grid grid;
    grid_move(grid, 79, 10);
    const auto editor = std::make_unique<line_editor>();
    editor->start(grid, 40);
    for (const int key : {'a', 'b', 'c', 'd'})
        editor->feed(key);
    EXPECT_EQ(script_console::row(grid, 10), std::string(78, ' ') + "ab");
    EXPECT_EQ(script_console::row(grid, 11), "cd");
    editor->finish();
    EXPECT_EQ(script_console::row(grid, 10), std::string(78, ' ') + "ab");
    EXPECT_EQ(script_console::row(grid, 11), "");
    EXPECT_STREQ(editor->text(), "abcd");
    EXPECT_FALSE(editor->cut());
}

// Escape gives up what was typed: the field is empty, the cursor at its start,
// and what is typed next is the line.
TEST(ReadLine, EscapeClearsTheTypedTextAndLeavesTheCursorAtTheStart) {
    script_console con;
    con.type("first try").type(keys::left).type(keys::escape).pause();
    move_cursor(7, 5);
    char buffer[20] = "old";
    EXPECT_FALSE(read_line(buffer, sizeof buffer));
    EXPECT_EQ(con.row(5), "");
    EXPECT_EQ(console_grid().cursor_column, 7);
    EXPECT_EQ(console_grid().cursor_row, 5);

    script_console again;
    again.type("first try").type(keys::escape).pause().line("yes");
    move_cursor(7, 5);
    ASSERT_TRUE(read_line(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "yes");
    EXPECT_EQ(again.row(5), "      yes");
    EXPECT_EQ(again.bells(), 0);
}

// Pasted Windows text sends CR LF: one Enter, so the LF does not answer the
// next question, from a terminal and from a pipe alike.
TEST(ReadLine, CrLfEndsOneLineAndLeavesNothingForTheNextPrompt) {
    for (const bool line_mode : {false, true}) {
        SCOPED_TRACE(line_mode ? "from a pipe" : "from a terminal");
        script_console con(line_mode);
        con.type("yes\r\nno\r\n").type("\r\n").type("q");
        char buffer[10];
        ASSERT_TRUE(read_line(buffer, sizeof buffer));
        EXPECT_STREQ(buffer, "yes");
        ASSERT_TRUE(read_line(buffer, sizeof buffer));
        EXPECT_STREQ(buffer, "no");
        EXPECT_EQ(wait_for_key(), key_enter);
        EXPECT_EQ(wait_for_key(), 'q');
        EXPECT_EQ(wait_for_key(), key_end_of_input);
    }
}

// What Ctrl-K, Ctrl-U, Ctrl-W and Alt-D cut stays for Ctrl-Y at the next
// prompt, as it does in the shell.
TEST(ReadLine, WhatWasCutCanBeYankedAtTheNextPrompt) {
    script_console con;
    con.type("car\x17\r").type("\x19\x19\r");
    char buffer[10];
    ASSERT_TRUE(read_line(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");
    ASSERT_TRUE(read_line(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "carcar");
    // A console attached afresh starts with nothing to yank.
    script_console fresh;
    fresh.type("\x19\r");
    ASSERT_TRUE(read_line(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");
}

TEST(ReadLine, TypedUtf8ArrivesAsCodePage437) {
    script_console con;
    con.line("caf\xc3\xa9 \xe2\x82\xac");  // é has a CP437 form, € has none
    char buffer[10];
    ASSERT_TRUE(read_line(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "caf\x82 ");
    EXPECT_EQ(con.row(1), "café");
}

TEST(ReadLine, EndOfInputKeepsTheBufferAndEveryLaterRead) {
    script_console con;
    con.type("partial");
    char buffer[10] = "old";
    EXPECT_FALSE(read_line(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "old");
    EXPECT_TRUE(input_ended());
    EXPECT_EQ(read_key(), key_end_of_input);
    EXPECT_FALSE(read_line(buffer, sizeof buffer));
}

TEST(ReadLine, FromAFileALastLineWithoutItsEndStillCounts) {
    script_console con(true);
    con.type("one\r\ntwo");
    char buffer[10];
    ASSERT_TRUE(read_line(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "one");
    ASSERT_TRUE(read_line(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "two");
    EXPECT_FALSE(read_line(buffer, sizeof buffer));
}

TEST(ReadKey, GivesExtendedKeysAsZeroThenScanCode) {
    script_console con;
    con.type(
        "\x1b[B"
        "q");
    con.type(std::string(keys::escape)).pause().type("[");
    EXPECT_EQ(read_key(), 0);
    EXPECT_EQ(read_key(), scan_down);
    EXPECT_EQ(read_key(), 'q');
    EXPECT_EQ(read_key(), key_escape);
    EXPECT_EQ(read_key(), '[');
    EXPECT_EQ(read_key(), key_end_of_input);
    EXPECT_EQ(read_key(), key_end_of_input);
}

TEST(WaitForKey, TakesTheWholeKeySoNothingOfItReachesTheNextRead) {
    const struct {
        const char* what;
        std::string bytes;
        int first;
    } cases[] = {
        {"Up", "\x1b[A", 0},      {"Home", "\x1b[1~", 0}, {"F1", "\x1bOP", 0},
        {"Delete", "\x1b[3~", 0}, {"letter", "x", 'x'},   {"Enter", "\r", key_enter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        script_console con;
        con.type(c.bytes).type("q").type(c.bytes).line("prog").type("q");
        // The next key read, by read_key or by read_line, is the one after.
        EXPECT_EQ(wait_for_key(), c.first);
        EXPECT_EQ(read_key(), 'q');
        EXPECT_EQ(wait_for_key(), c.first);
        char buffer[10];
        ASSERT_TRUE(read_line(buffer, sizeof buffer));
        EXPECT_STREQ(buffer, "prog");
        EXPECT_EQ(con.row(1), "prog");
        EXPECT_EQ(wait_for_key(), 'q');
        EXPECT_EQ(wait_for_key(), key_end_of_input);
    }
}

TEST(ReadLine, DropsTheScanCodeThatReadKeyLeftBehind) {
    script_console con;
    con.type(keys::up).line("prog").type(keys::down).type(keys::left);
    EXPECT_EQ(read_key(), 0);
    char buffer[10];
    ASSERT_TRUE(read_line(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "prog");
    // A caller that reads both codes still gets both.
    EXPECT_EQ(read_key(), 0);
    EXPECT_EQ(read_key(), scan_down);
    EXPECT_EQ(wait_for_key(), 0);
    EXPECT_EQ(read_key(), key_end_of_input);
}

TEST(ReadKey, ShowsTheGridBeforeEveryWaitAndNotWhileKeysAreQueued) {
    script_console con;
    con.type("ab");
    write_text("%s", "x");
    EXPECT_EQ(read_key(), 'a');
    EXPECT_EQ(read_key(), 'b');
    EXPECT_EQ(con.presents(), 1);
    EXPECT_EQ(con.waits().size(), 2u);
    EXPECT_EQ(script_console::row(con.waits()[0], 1), "x");
}

}  // namespace
}  // namespace mq

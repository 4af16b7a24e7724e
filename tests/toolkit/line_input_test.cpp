// read_key and read_line through the scripted console: echo, editing,
// capacity, end of input.
#include <gtest/gtest.h>

#include <cstring>

#include "toolkit/console.h"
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

// Up without a history, Delete at the end of the line, Ctrl-C, and Tab at a
// prompt that takes no name.
TEST(ReadLine, KeysWithNothingToDoEditNothing) {
    script_console con;
    con.type("a\x1b[Ab\x1b[3~\x03\tc\r");
    char buffer[10];
    ASSERT_TRUE(read_line(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "abc");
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

// The title frame, the box and the menu selector.
#include "toolkit/screen.h"

#include <gtest/gtest.h>

#include "tests/support/cases.h"
#include "toolkit/script.h"

namespace mq {
namespace {

// A lambda run on the spot builds the string before the tests start. The bar takes three bytes in
// UTF-8, so a full rule is 80 characters but 240 bytes.
const std::string rule = [] {
    std::string r;
    for (int i = 0; i < 80; ++i)
        r += "═";
    return r;
}();

TEST(TitleFrame, DrawsTitleAndRulesAndLeavesTheCursorOnRow25) {
    script_console con;
    // Old text goes on row 5 first, so that the empty rows 3 to 23 checked below show that drawing
    // the frame also clears what was there.
    move_cursor(5, 5);
    write_text("%s", "old");
    draw_title_frame();
    EXPECT_EQ(con.row(1), "Morvalinqua v1.12");
    EXPECT_EQ(con.row(2), rule);
    EXPECT_EQ(con.row(24), rule);
    for (int row = 3; row <= 23; ++row)
        EXPECT_EQ(con.row(row), "") << row;
    EXPECT_EQ(con.row(25), "");
    EXPECT_EQ(console_grid().at(1, 1).fg, colour_yellow);
    // The title is 17 characters long, so columns 1 and 17 are its first and last cells.
    EXPECT_EQ(console_grid().at(17, 1).fg, colour_yellow);
    EXPECT_EQ(console_grid().at(80, 24).fg, colour_yellow);
    EXPECT_EQ(console_grid().cursor_column, 1);
    EXPECT_EQ(console_grid().cursor_row, 25);
    // A write without a move lands at column 1 of row 25, in white.
    write_text("%s", "here");
    EXPECT_EQ(con.row(25), "here");
    EXPECT_EQ(console_grid().at(1, 25).fg, colour_white);
}

TEST(Box, DrawsADoubleLineFrameInYellow) {
    script_console con;
    // The corners are column and row pairs: top left (19, 4), top right (60, 4), bottom left (19,
    // 10), bottom right (60, 10). The bars between them therefore fill columns 20 to 59.
    draw_box(19, 4, 60, 4, 19, 10, 60, 10);
    EXPECT_EQ(
        con.row(4), std::string(18, ' ') + "╔" + [] {
            std::string s;
            for (int i = 20; i <= 59; ++i)
                s += "═";
            return s;
        }() + "╗");
    for (int row = 5; row <= 9; ++row) {
        EXPECT_EQ(console_grid().at(19, row).ch, 0xBA) << row;
        EXPECT_EQ(console_grid().at(60, row).ch, 0xBA) << row;
        EXPECT_EQ(console_grid().at(20, row).ch, ' ') << row;
    }
    EXPECT_EQ(console_grid().at(19, 10).ch, 0xC8);
    EXPECT_EQ(console_grid().at(60, 10).ch, 0xBC);
    EXPECT_EQ(console_grid().at(40, 10).ch, 0xCD);
    EXPECT_EQ(console_grid().at(40, 10).fg, colour_yellow);
    // This is the current drawing colour, not that of a cell: the box is yellow, yet white is in
    // force afterwards.
    EXPECT_EQ(console_grid().fg, colour_white);
}

// Sets up the disk manager's layout and runs the selector on a script.
int select_with(script_console& con, int top, int bottom) {
    // The frame lies one row outside the menu on both sides, so rows 5 to 9 get edges on rows 4
    // and 10. The left edge, column 19, is just left of menu_column, which is where the pointer
    // joins it.
    draw_box(19, top - 1, 60, top - 1, 19, bottom + 1, 60, bottom + 1);
    menu_column = 20;
    menu_row = static_cast<std::int16_t>(top);
    menu_top_row = static_cast<std::int16_t>(top);
    menu_bottom_row = static_cast<std::int16_t>(bottom);
    (void)con;
    // No row is -1, so that value marks a selector that returned false; otherwise menu_row holds
    // the chosen row.
    return select_from_menu() ? menu_row : -1;
}

TEST(Selector, MovesWithWrapAroundAndChoosesWithEnterOrEscape) {
    // The keys typed at a menu of rows 5 to 9, and the row chosen.
    const test_support::test_case<std::string, int> cases[] = {
        {"\r", 5},
        {"\x1b\r", 5, "escape at once"},
        {"\x1b[B\r", 6},
        {"\x1b[A\r", 9, "up wraps to the last"},
        {"\x1b[B\x1b[B\x1b[B\x1b[B\x1b[B\r", 5, "down wraps to the first"},
        {"\x1b[B\x1b[B\x1b", 7, "escape after moving"},
        {"xH\r", 9, "x then H moves up"},
        {"xP\r", 6, "x then P moves down"},
        {"x\r\r", 5, "x then Enter stays"},
        {"x\x1b\r", 5, "x then Escape stays"},
    };
    test_support::expect_results_match(cases, [](const std::string& keys) {
        script_console con;
        con.type(keys);
        return select_with(con, 5, 9);
    });
}

TEST(Selector, OneRowMenuStaysOnItsRow) {
    script_console con;
    // With top and bottom both 7, up and down each wrap from row 7 to itself.
    con.type("\x1b[A\x1b[B\r");
    EXPECT_EQ(select_with(con, 7, 7), 7);
}

TEST(Selector, DrawsThePointerAndErasesItOnTheBoxEdge) {
    script_console con;
    con.type("x").type("P").type("\r");
    EXPECT_EQ(select_with(con, 5, 9), 6);
    const auto& waits = con.waits();
    ASSERT_EQ(waits.size(), 3u);
    // Waiting for the first key: the pointer on row 5, yellow, colour black.
    EXPECT_EQ(script_console::row(waits[0], 5),
              std::string(18, ' ') + "╠════>" + std::string(35, ' ') + "║");
    EXPECT_EQ(waits[0].at(19, 5).fg, colour_yellow);
    EXPECT_EQ(waits[0].fg, colour_black);
    // After an ordinary key: the edge restored, no pointer, colour white.
    EXPECT_EQ(script_console::row(waits[1], 5),
              std::string(18, ' ') + "║" + std::string(40, ' ') + "║");
    EXPECT_EQ(waits[1].fg, colour_white);
    // After the move: the pointer on row 6, and it stays there on return.
    EXPECT_EQ(console_grid().at(19, 6).ch, 0xCC);
    // The pointer is six cells wide from the edge at column 19, so its tip is at column 24.
    EXPECT_EQ(console_grid().at(24, 6).ch, '>');
    EXPECT_EQ(console_grid().fg, colour_black);
}

TEST(Selector, EndOfInputReturnsFalse) {
    script_console con;
    // The script ends after a move with no choice made, so the result is -1 although the selection
    // had left row 5.
    con.type("\x1b[B");
    EXPECT_EQ(select_with(con, 5, 9), -1);
}

}  // namespace
}  // namespace mq

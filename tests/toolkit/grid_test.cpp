// The console's drawing rules, checked on the grid.
#include <gtest/gtest.h>

#include "toolkit/console.h"
#include "toolkit/cp437.h"
#include "toolkit/grid.h"
#include "toolkit/script.h"

namespace mq {
namespace {

std::string repeat(char c, int count) {
    return std::string(static_cast<std::size_t>(count), c);
}

// The character in column 80 moves the cursor on at once, to column 1 of row 25. That row exists,
// so nothing scrolls and "top" stays on row 1.
TEST(WriteText, EightyCharactersOnRow24WrapWithoutScrolling) {
    script_console con;
    move_cursor(1, 1);
    write_text("%s", "top");
    move_cursor(1, 24);
    write_text("%s", repeat('x', 80));
    EXPECT_EQ(console_grid().cursor_column, 1);
    EXPECT_EQ(console_grid().cursor_row, 25);
    // row gives the text without the blanks that fill the rest of the 80 columns.
    EXPECT_EQ(con.row(1), "top");
    EXPECT_EQ(con.row(24), repeat('x', 80));
}

// The wrap out of row 25 scrolls as soon as column 80 is written, not when the next character
// comes: "first" is lost, "second" moves to row 1, the y's to row 24, and row 25 is left blank.
TEST(WriteText, EightyCharactersOnRow25ScrollTheScreenUp) {
    script_console con;
    move_cursor(1, 1);
    write_text("%s", "first");
    move_cursor(1, 2);
    write_text("%s", "second");
    move_cursor(1, 25);
    write_text("%s", repeat('y', 80));
    EXPECT_EQ(con.row(1), "second");
    EXPECT_EQ(con.row(24), repeat('y', 80));
    EXPECT_EQ(con.row(25), "");
    EXPECT_EQ(console_grid().cursor_column, 1);
    EXPECT_EQ(console_grid().cursor_row, 25);
}

TEST(WriteText, ControlCharactersActAsOnAConsole) {
    script_console con;
    move_cursor(10, 3);
    // A line feed also returns to column 1: "ab" takes columns 10 and 11 of row 3, and "cd" starts
    // at the left edge of row 4.
    write_text("%s", "ab\ncd");
    EXPECT_EQ(con.row(3), repeat(' ', 9) + "ab");
    EXPECT_EQ(con.row(4), "cd");
    write_text("%s", "\rX");  // CR: column 1 of the same row
    EXPECT_EQ(con.row(4), "Xd");
    move_cursor(1, 6);
    write_text("%s", "\bA\b\bB");  // BS at column 1 stays; BS erases nothing
    EXPECT_EQ(con.row(6), "B");
    write_text("%s", "\a");
    // B left the cursor in column 2; the bell neither moves it nor fills a cell.
    EXPECT_EQ(console_grid().cursor_column, 2);
    (void)read_key();  // a wait shows the grid, and with it the bell
    EXPECT_EQ(con.bells(), 1);
    // Other control bytes go into their cells as glyphs.
    move_cursor(1, 8);
    // A tab does not advance to a tab stop here; it takes one cell like any other glyph.
    write_text("%s", "\t\x01");
    // The cell keeps the raw byte 9, and row turns it into its code page 437 glyph.
    EXPECT_EQ(console_grid().at(1, 8).ch, 9);
    EXPECT_EQ(con.row(8), "○☺");
}

TEST(WriteText, LineFeedOnRow25Scrolls) {
    script_console con;
    move_cursor(1, 25);
    // The line feed moves "last" up to row 24, then "new" is written on the blank row 25.
    write_text("%s", "last\nnew");
    EXPECT_EQ(con.row(24), "last");
    EXPECT_EQ(con.row(25), "new");
}

TEST(WriteText, FormatsNumbersAndTextsAndKeepsPercentInValues) {
    script_console con;
    move_cursor(1, 1);
    write_text("Command for line %d> ", 7);
    // The prompt is 20 characters long, counting the space at its end. row would not show that
    // space, so the cursor in column 21 is what proves it was written.
    EXPECT_EQ(console_grid().cursor_column, 21);
    move_cursor(1, 2);
    // Only the format is scanned for percent signs: its "%%" becomes one, while the "%d" inside
    // the text argument stays as it is.
    write_text("%d %d %d|%s|100%%", 0, -32768, 2147483647, "50% off %d");
    EXPECT_EQ(con.row(1), "Command for line 7>");
    EXPECT_EQ(con.row(2), "0 -32768 2147483647|50% off %d|100%");
}

TEST(WriteText, ReadsACharacterArrayNoFurtherThanItsEnd) {
    script_console con;
    // There is no NUL after the d, so only the array's size can end the read; the bar must follow
    // directly.
    char unterminated[4] = {'a', 'b', 'c', 'd'};
    move_cursor(1, 1);
    write_text("%s|", unterminated);
    EXPECT_EQ(con.row(1), "abcd|");
}

// A text written at once, or a byte repeated, leaves the grid exactly as
// the same bytes put one by one: runs that end at the last column, at a
// control byte or mid-row, wraps, and scrolls from row 25, in two colours.
TEST(GridWrite, EqualsPuttingEachByteInTurn) {
    const struct {
        const char* what;
        int column;
        int row;
        // text spells out every byte even when fill is set, because the byte-by-byte grid is
        // written from it; its length must therefore equal fill. In the case of 200 bytes from
        // column 41 of row 25, 40 + 80 + 80 fill three rows exactly, which makes three scrolls and
        // ends in column 1.
        std::string text;
        int fill;  // above 0: text[0] that many times, by grid_fill
    } cases[] = {
        {"a run inside a row", 10, 3, "hello", 0},
        {"a run that ends on the last column", 76, 3, "12345", 0},
        {"a run that wraps", 70, 3, repeat('w', 30), 0},
        {"wraps from row 25 scroll", 41, 25, repeat('s', 200), 0},
        {"control bytes inside a run", 78, 24, "ab\rcd\ne\bf\ag\n\n\nh", 0},
        {"high bytes and NUL", 1, 1, std::string("\xC9\xCD\0\xFF x", 6), 0},
        {"nothing", 5, 5, "", 0},
        {"spaces inside a row", 20, 4, repeat(' ', 49), 49},
        {"a rule to the last column", 1, 2, repeat('\xCD', 80), 80},
        {"spaces that wrap and scroll from row 25", 60, 25, repeat(' ', 130), 130},
        {"line feeds", 7, 23, repeat('\n', 4), 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        screen_grid by_byte;
        grid_reset(by_byte);
        for (int row = 1; row <= screen_rows; ++row) {
            // Each row starts with its own number, so a scroll by the wrong count shows up. At
            // most 72 characters are put on a row, which keeps this preparation from wrapping or
            // scrolling.
            grid_move(by_byte, 1, row);
            for (char ch : std::to_string(row) + repeat('.', 70))
                grid_put(by_byte, static_cast<unsigned char>(ch));
        }
        // Changed only after the rows are filled, so cells written or blanked by the case differ
        // in colour from the old ones.
        by_byte.fg = 14;
        by_byte.bg = 1;
        grid_move(by_byte, c.column, c.row);
        // Copied after the move, so both grids start with the same cells, cursor and colours.
        screen_grid at_once = by_byte;
        for (char ch : c.text)
            grid_put(by_byte, static_cast<unsigned char>(ch));
        if (c.fill > 0) {
            grid_fill(at_once, static_cast<unsigned char>(c.text[0]), c.fill);
        } else {
            grid_write(at_once, c.text.data(), c.text.size());
        }
        EXPECT_EQ(at_once.cursor_column, by_byte.cursor_column);
        EXPECT_EQ(at_once.cursor_row, by_byte.cursor_row);
        EXPECT_EQ(at_once.pending_bells, by_byte.pending_bells);
        for (int row = 1; row <= screen_rows; ++row) {
            for (int column = 1; column <= screen_columns; ++column) {
                // The first differing cell ends the whole test, instead of reporting up to 2000 of
                // them.
                ASSERT_EQ(at_once.at(column, row), by_byte.at(column, row))
                    << "column " << column << ", row " << row;
            }
        }
    }
}

TEST(MoveCursor, OutsideTheGridIsIgnored) {
    script_console con;
    move_cursor(7, 5);
    // One step past each edge, then both at once. A bad move is dropped whole, not clamped: 81,5
    // leaves the cursor in column 7, not 80.
    for (const auto& [column, row] : {std::pair{0, 5}, {81, 5}, {7, 0}, {7, 26}, {-1, -1}}) {
        move_cursor(column, row);
        EXPECT_EQ(console_grid().cursor_column, 7) << column << "," << row;
        EXPECT_EQ(console_grid().cursor_row, 5) << column << "," << row;
    }
    move_cursor(80, 25);
    EXPECT_EQ(console_grid().cursor_column, 80);
    EXPECT_EQ(console_grid().cursor_row, 25);
}

TEST(Colours, StartGreyOnBlackAndApplyOnlyToLaterWrites) {
    script_console con;
    // A cell is compared as its byte, text colour and background, here 7 on 0.
    EXPECT_EQ(console_grid().at(40, 12), (cell{' ', 7, 0}));
    write_text("%s", "a");
    set_text_colour(colour_yellow);
    write_text("%s", "b");
    EXPECT_EQ(console_grid().at(1, 1), (cell{'a', 7, 0}));
    EXPECT_EQ(console_grid().at(2, 1), (cell{'b', 14, 0}));
    clear_screen();
    // Clearing blanks the cells in the colour now set, 14, not in the starting 7, and takes the
    // cursor home.
    EXPECT_EQ(console_grid().at(1, 1), (cell{' ', 14, 0}));
    EXPECT_EQ(console_grid().cursor_column, 1);
    EXPECT_EQ(console_grid().cursor_row, 1);
}

TEST(CodePage437, MatchesTheUnicodeMappingOfEveryByte) {
    // A few fixed points, including the bytes hand-made tables often get wrong.
    const std::pair<unsigned char, char32_t> fixed[] = {
        {0x00, U' '}, {0x01, U'☺'}, {0x0A, U'◙'}, {0x1C, U'∟'}, {0x7F, U'⌂'},
        {0xB0, U'░'}, {0xC9, U'╔'}, {0xCD, U'═'}, {0xC4, U'─'}, {0xD9, U'┘'},
        {0xE1, U'ß'}, {0xFF, 0xA0}, {'A', U'A'},
    };
    for (const auto& [byte, code_point] : fixed) {
        // The cast prints the byte as a number, since an unsigned char would go out as a
        // character.
        EXPECT_EQ(cp437_to_unicode(byte), code_point) << int(byte);
    }
    // Every printable byte maps back to itself.
    for (int byte = 32; byte < 256; ++byte) {
        // 127 has a glyph but counts among the control bytes, so its way back is not checked here.
        if (byte == 127) continue;
        // The round trip also shows that no two of these bytes share a code point.
        EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<unsigned char>(byte))), byte);
    }
    // -1 stands for a character that code page 437 does not have.
    EXPECT_EQ(unicode_to_cp437(U'€'), -1);
    EXPECT_EQ(unicode_to_cp437(U'☺'), -1);  // a control glyph is not typed as Ctrl-A
}

}  // namespace
}  // namespace mq

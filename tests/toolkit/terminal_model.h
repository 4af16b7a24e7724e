// A small model of an xterm-like terminal for the tests: it takes the bytes a
// program sends and keeps the cells, colours and cursor they leave, so that a
// test checks what the user would see instead of the escape bytes. It knows
// only what a careful renderer needs; anything else is recorded as an error.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/cp437.h"
#include "toolkit/grid.h"

namespace mq::test {

struct model_cell {
    char32_t ch = U' ';
    int fg = -1;  // ANSI colour index 0 to 15, -1 for the terminal's default
    int bg = -1;
};

// Bytes pass one at a time through a small state machine: plain characters are printed at the
// cursor in the current colours, and an escape sequence is collected until its final byte and then
// carried out. Columns and rows count from 1. An unknown sequence is recorded and skipped, and
// reading goes on, so a test should look at error() as well as at the cells.
class terminal_model {
  public:
    // newline_returns: LF also goes to column 1, as when the terminal's
    // output processing turns LF into CR LF.
    terminal_model(int columns, int rows, char32_t fill = U' ', bool newline_returns = false)
        : columns_(columns),
          rows_(rows),
          newline_returns_(newline_returns),
          cells_(static_cast<std::size_t>(columns * rows), model_cell{fill, 3, 5}) {}

    // The state lasts between calls, so a sequence or a UTF-8 character may be split over two of
    // them. The cast makes bytes from 0x80 up compare as such even where char is signed.
    void feed(std::string_view bytes) {
        for (const char byte : bytes)
            feed_byte(static_cast<unsigned char>(byte));
    }

    // Nothing checks the range: column must be 1 to the column count and row 1 to the row count.
    // With 80 columns, (1, 2) is index 80.
    const model_cell& at(int column, int row) const {
        return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
    }
    // One row as UTF-8, trailing spaces removed.
    std::string row_text(int row) const {
        std::string text;
        for (int column = 1; column <= columns_; ++column)
            append_utf8(text, at(column, row).ch);
        // On a row of spaces find_last_not_of gives npos, and npos + 1 is 0, so the result is an
        // empty string.
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    std::string text() const {
        std::string all;
        for (int row = 1; row <= rows_; ++row)
            all += row_text(row) + "\n";
        return all;
    }

    int cursor_column() const { return column_; }
    int cursor_row() const { return row_; }
    bool cursor_visible() const { return cursor_visible_; }
    int bells() const { return bells_; }
    int scrolls() const { return scrolls_; }
    // The first sequence the model does not know, empty when none.
    const std::string& error() const { return error_; }

  private:
    enum class state { ground, escape, csi, utf8 };

    model_cell& cell_at(int column, int row) {
        return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
    }
    // An erased cell takes the colours in force now, not those it had, so a test can see in which
    // background the program cleared.
    model_cell blank() const { return model_cell{U' ', fg_, bg_}; }

    void fail(const std::string& what) {
        // Only the first problem is kept, since later ones may merely follow from it.
        if (error_.empty()) error_ = what;
    }

    // Terminals fill the rows a scroll or an erase opens with the current background.
    void scroll_up() {
        ++scrolls_;
        // The ranges overlap. Moving towards the front needs a forward copy, and scroll_down needs
        // copy_backward, or rows would be overwritten before they are copied.
        std::copy(cells_.begin() + columns_, cells_.end(), cells_.begin());
        std::fill(cells_.end() - columns_, cells_.end(), blank());
    }
    void scroll_down() {
        ++scrolls_;
        std::copy_backward(cells_.begin(), cells_.end() - columns_, cells_.end());
        std::fill(cells_.begin(), cells_.begin() + columns_, blank());
    }
    // Only the row changes here; going back to column 1 is left to the caller. On the last row the
    // contents move up and the cursor stays.
    void line_feed() {
        if (row_ == rows_) {
            scroll_up();
        } else {
            ++row_;
        }
    }

    void feed_byte(unsigned char byte) {
        switch (state_) {
            case state::ground:
                ground(byte);
                return;
            case state::escape:
                // Ground is set first, so an escape ends after this one byte unless it is the
                // bracket that opens a longer sequence.
                state_ = state::ground;
                if (byte == '[') {
                    state_ = state::csi;
                    parameters_.clear();
                } else if (byte == 'M') {
                    // ESC M is the reverse of a line feed: one row up, or, from row 1, the
                    // contents move down and a blank row opens at the top.
                    wrap_pending_ = false;
                    if (row_ == 1) {
                        scroll_down();
                    } else {
                        --row_;
                    }
                } else {
                    fail(std::string("ESC ") + static_cast<char>(byte));
                }
                return;
            case state::csi:
                // Digits, semicolons and the question mark fall in this range and are collected;
                // the first byte outside it ends the sequence and names the command. ESC [ 12;5H
                // thus arrives as "12;5" and H.
                if (byte >= 0x20 && byte <= 0x3F) {
                    parameters_.push_back(static_cast<char>(byte));
                } else {
                    state_ = state::ground;
                    control_sequence(static_cast<char>(byte));
                }
                return;
            case state::utf8:
                // Each continuation byte adds six bits. For E2 95 90 the lead byte leaves 2, then
                // 0x95, then 0x2550, the double bar, which is printed as one cell.
                code_point_ = (code_point_ << 6) | (byte & 0x3F);
                if (--continuation_left_ == 0) {
                    state_ = state::ground;
                    print(code_point_);
                }
                return;
        }
    }

    void ground(unsigned char byte) {
        if (byte >= 0x80) {
            // The lead byte tells how many bytes follow and which of its own low bits belong to
            // the code point.
            continuation_left_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
            code_point_ = byte & (byte >= 0xF0 ? 0x07 : byte >= 0xE0 ? 0x0F : 0x1F);
            state_ = state::utf8;
            return;
        }
        switch (byte) {
            case 0x1b:
                state_ = state::escape;
                return;
            case '\r':
                column_ = 1;
                wrap_pending_ = false;
                return;
            case '\n':
                line_feed();
                if (newline_returns_) column_ = 1;
                wrap_pending_ = false;
                return;
            case '\b':
                // Backspace moves without erasing, and stops at column 1 instead of going to the
                // row above.
                if (column_ > 1) --column_;
                wrap_pending_ = false;
                return;
            case '\a':
                ++bells_;
                return;
            default:
                break;
        }
        // Control bytes not handled above, such as tab, are recorded as errors and leave cells and
        // cursor alone.
        if (byte < 0x20 || byte == 0x7F) {
            fail("control byte " + std::to_string(byte));
            return;
        }
        print(byte);
    }

    void print(char32_t ch) {
        // The wrap is put off until another character comes. With 80 columns, the 80th character
        // leaves the cursor in column 80 and the 81st goes to column 1 of the next row. This lets
        // a program fill the bottom right cell without scrolling the screen.
        if (wrap_pending_) {
            column_ = 1;
            line_feed();
            wrap_pending_ = false;
        }
        cell_at(column_, row_) = model_cell{ch, fg_, bg_};
        if (column_ == columns_) {
            wrap_pending_ = true;
        } else {
            ++column_;
        }
    }

    // Splits the parameters at semicolons, with -1 for one left out: "" gives {-1}, "5;" gives {5,
    // -1} and "?25" gives {25} with is_private set. The result has at least one value, so callers
    // read values[0] without a check.
    std::vector<int> numbers(bool& is_private) const {
        std::vector<int> values;
        std::string_view text = parameters_;
        is_private = !text.empty() && text[0] == '?';
        if (is_private) text.remove_prefix(1);
        int value = -1;
        for (const char c : text) {
            if (c >= '0' && c <= '9') {
                value = (value < 0 ? 0 : value * 10) + (c - '0');
            } else if (c == ';') {
                values.push_back(value);
                value = -1;
            }
        }
        values.push_back(value);
        return values;
    }

    void control_sequence(char final_byte) {
        bool is_private = false;
        const std::vector<int> values = numbers(is_private);
        // A parameter that is missing, empty or 0 takes the default, so CSI C and CSI 0C both move
        // one column.
        const auto value = [&](std::size_t i, int otherwise) {
            return i < values.size() && values[i] > 0 ? values[i] : otherwise;
        };
        // This branch returns before the pending wrap is dropped, so hiding or showing the cursor
        // between two characters does not change where the second one lands.
        if (is_private) {
            if (values[0] == 25 && (final_byte == 'h' || final_byte == 'l')) {
                cursor_visible_ = final_byte == 'h';
            } else {
                fail("CSI ?" + parameters_ + final_byte);
            }
            return;
        }
        wrap_pending_ = false;
        switch (final_byte) {
            case 'H':
                // The sequence gives the row first, the opposite order to at(). CSI 12;5H goes to
                // column 5 of row 12, and a bare CSI H to the top left.
                row_ = std::clamp(value(0, 1), 1, rows_);
                column_ = std::clamp(value(1, 1), 1, columns_);
                return;
            case 'G':
                column_ = std::clamp(value(0, 1), 1, columns_);
                return;
            case 'C':
                column_ = std::min(column_ + value(0, 1), columns_);
                return;
            case 'D':
                column_ = std::max(column_ - value(0, 1), 1);
                return;
            case 'A':
                row_ = std::max(row_ - value(0, 1), 1);
                return;
            case 'B':
                row_ = std::min(row_ + value(0, 1), rows_);
                return;
            case 'd':
                row_ = std::clamp(value(0, 1), 1, rows_);
                return;
            case 'J':
                // The raw value is tested, so only an explicit 2 clears the screen; the cursor
                // stays where it is.
                if (values[0] == 2) {
                    std::fill(cells_.begin(), cells_.end(), blank());
                } else {
                    fail("CSI " + parameters_ + "J");
                }
                return;
            case 'K': {
                // A missing mode becomes 0, which erases from the cursor to the end of the row.
                // Mode 1 erases from column 1 up to and including the cursor, and higher modes
                // take the whole row.
                const int mode = std::max(values[0], 0);
                const int from = mode == 0 ? column_ : 1;
                const int to = mode == 1 ? column_ : columns_;
                for (int c = from; c <= to; ++c)
                    cell_at(c, row_) = blank();
                return;
            }
            case 'X':
                // Erases a number of cells from the cursor on, cut off at the end of the row;
                // nothing shifts and the cursor does not move.
                for (int c = column_; c < column_ + value(0, 1) && c <= columns_; ++c)
                    cell_at(c, row_) = blank();
                return;
            case 'm':
                // Values apply from left to right and an empty one counts as 0, so CSI m resets
                // both colours.
                for (const int v : values)
                    set_rendition(v < 0 ? 0 : v);
                return;
            default:
                fail("CSI " + parameters_ + final_byte);
                return;
        }
    }

    // Normal colours map to 0 to 7 and bright ones to 8 to 15: 93 gives 93 - 90 + 8 = 11.
    // Attributes such as bold (1) are recorded as errors.
    void set_rendition(int v) {
        if (v == 0) {
            fg_ = -1;
            bg_ = -1;
        } else if (v >= 30 && v <= 37) {
            fg_ = v - 30;
        } else if (v >= 90 && v <= 97) {
            fg_ = v - 90 + 8;
        } else if (v >= 40 && v <= 47) {
            bg_ = v - 40;
        } else if (v >= 100 && v <= 107) {
            bg_ = v - 100 + 8;
        } else {
            fail("SGR " + std::to_string(v));
        }
    }

    static void append_utf8(std::string& out, char32_t ch) {
        if (ch < 0x80) {
            out += static_cast<char>(ch);
        } else if (ch < 0x800) {
            out += static_cast<char>(0xC0 | (ch >> 6));
            out += static_cast<char>(0x80 | (ch & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (ch >> 12));
            out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (ch & 0x3F));
        }
    }

    int columns_;
    int rows_;
    bool newline_returns_;
    // Stored row by row. Cells start with colours 3 and 5 while writing starts with -1, so a cell
    // the program never touched can be told from one written or erased in the default colours.
    std::vector<model_cell> cells_;
    int column_ = 1;
    int row_ = 1;
    int fg_ = -1;
    int bg_ = -1;
    // True only while the cursor is in the last column, after a character was printed there.
    bool wrap_pending_ = false;
    bool cursor_visible_ = true;
    int bells_ = 0;
    int scrolls_ = 0;
    state state_ = state::ground;
    std::string parameters_;
    // This and the count below have a meaning only in the utf8 state; the lead byte sets both.
    char32_t code_point_ = 0;
    int continuation_left_ = 0;
    std::string error_;
};

// The ANSI index a PC colour is shown with.
inline int ansi_colour(int pc_colour) {
    // PC colours have blue as bit 0 and red as bit 2, ANSI the other way round, so 1 swaps with 4
    // and 3 with 6. PC yellow, 14, has low bits 6, which give 3, and the bright half adds 8: 11.
    static constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return ansi[pc_colour & 7] + (pc_colour >= 8 ? 8 : 0);
}

// Empty when the model's rows 1..rows show the grid's rows from first_row on
// (glyph, background, and the foreground of every non-blank), else the first
// cell that differs.
inline std::string difference(const terminal_model& model, const screen_grid& grid, int first_row,
                              int rows) {
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            const cell& want = grid.at(column, first_row + row - 1);
            const model_cell& got = model.at(column, row);
            // These three bytes draw no visible glyph, so their foreground cannot be seen and is
            // not compared.
            const bool blank = want.ch == ' ' || want.ch == 0 || want.ch == 0xFF;
            // ansi_colour never gives -1, so a cell left in the terminal's default background
            // counts as different even when its glyph matches.
            if (got.ch != cp437_to_unicode(want.ch) || got.bg != ansi_colour(want.bg) ||
                (!blank && got.fg != ansi_colour(want.fg))) {
                return "terminal cell (" + std::to_string(column) + ", " + std::to_string(row) +
                       ") shows U+" + std::to_string(static_cast<unsigned>(got.ch)) + " fg " +
                       std::to_string(got.fg) + " bg " + std::to_string(got.bg) +
                       ", grid has byte " + std::to_string(want.ch) + " fg " +
                       std::to_string(want.fg) + " bg " + std::to_string(want.bg);
            }
        }
    }
    return "";
}

}  // namespace mq::test

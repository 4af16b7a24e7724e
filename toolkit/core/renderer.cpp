#include "toolkit/renderer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>

#include "toolkit/cp437.h"
#include "toolkit/screen.h"

namespace mq {
namespace {

constexpr cell black_blank{' ', 7, 0};
constexpr char hide_cursor[] = "\x1b[?25l";
constexpr std::size_t hide_cursor_length = sizeof hide_cursor - 1;

bool blank_glyph(unsigned char ch) {
    return ch == ' ' || ch == 0 || ch == 0xFF;
}

// The terminal need not touch a cell that already shows the same glyph on the
// same background; the foreground of a blank does not show.
bool looks_same(const cell& have, const cell& want) {
    return have.ch == want.ch && have.bg == want.bg && (have.fg == want.fg || blank_glyph(want.ch));
}

}  // namespace

// ---- Output buffer ---------------------------------------------------------

void renderer::emit(const char* text, std::size_t length) {
    if (length_ + length > capacity) {
        fresh_ = true;  // bytes lost: the next frame paints the screen whole
        return;
    }
    std::memcpy(out_ + length_, text, length);
    length_ += length;
}

void renderer::emit(const char* text) {
    emit(text, std::strlen(text));
}

void renderer::emit_number(int value) {
    char digits[12];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    emit(digits, static_cast<std::size_t>(result.ptr - digits));
}

void renderer::emit_csi(int value, char final_byte) {
    emit("\x1b[", 2);
    emit_number(value);
    emit(&final_byte, 1);
}

// The PC colour n is ANSI colour {0,4,2,6,1,5,3,7}[n & 7]; 8 to 15 are the
// bright ones. A blank needs only its background.
void renderer::emit_colours(const cell& c) {
    static constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const bool fg_needed = !blank_glyph(c.ch) && c.fg != shown_fg_;
    const bool bg_needed = c.bg != shown_bg_;
    if (!fg_needed && !bg_needed) return;
    emit("\x1b[", 2);
    if (fg_needed) {
        emit_number((c.fg < 8 ? 30 : 90) + ansi[c.fg & 7]);
        shown_fg_ = c.fg;
        if (bg_needed) emit(";", 1);
    }
    if (bg_needed) {
        emit_number((c.bg < 8 ? 40 : 100) + ansi[c.bg & 7]);
        shown_bg_ = c.bg;
    }
    emit("m", 1);
}

// ---- State -----------------------------------------------------------------

void renderer::resize(int columns, int rows) {
    columns_ = columns > 0 ? columns : screen_columns;
    rows_ = rows > 0 ? rows : screen_rows;
    view_rows_ = std::min(rows_, screen_rows);
    invalidate();
}

void renderer::invalidate() {
    fresh_ = true;
    notice_shown_ = false;
    shown_fg_ = -1;
    shown_bg_ = -1;
    known_ = false;
    wrap_pending_ = false;
    cursor_visible_ = true;
}

int renderer::choose_first_row(const screen_grid& grid) const {
    if (view_rows_ >= screen_rows) return 1;
    if (grid.cursor_row == screen_rows) return 2;
    for (const cell& c : grid.cells[screen_rows - 1]) {
        if (!blank_glyph(c.ch) || c.bg != 0) return 2;
    }
    return 1;
}

// ---- Moves -----------------------------------------------------------------

// Clears the terminal and paints the screen's area black, so that a frame
// after it sends only the cells that are not black blanks. When the screen
// fills the window one erase does it all; in a larger window the rest keeps
// the terminal's own colours.
void renderer::clear_terminal() {
    if (columns_ == screen_columns && rows_ == view_rows_) {
        emit("\x1b[0;40m\x1b[2J");  // erases in the background just set
    } else {
        emit("\x1b[0m\x1b[2J\x1b[40m");
        for (int row = 1; row <= view_rows_; ++row) {
            emit_csi(row, 'H');
            emit_csi(screen_columns, 'X');  // blanks in the current (black) background
        }
    }
    shown_fg_ = -1;
    shown_bg_ = 0;
    known_ = false;
    moved_ = true;
    for (auto& row : shown_)
        std::fill(std::begin(row), std::end(row), black_blank);
    fresh_ = false;
}

// Moves the view by one row at 24 rows: scrolling the terminal moves its 23
// common rows at the cost of a few bytes, and only one row is left to draw.
void renderer::scroll_view(int new_first_row) {
    const std::size_t row_bytes = sizeof shown_[0];
    const auto rows_moved = static_cast<std::size_t>(view_rows_ - 1);
    if (new_first_row > first_row_) {
        emit_csi(view_rows_, 'H');
        emit_colours(black_blank);
        emit("\n", 1);  // at the bottom row: everything up one row
        std::memmove(shown_[0], shown_[1], row_bytes * rows_moved);
        std::fill(std::begin(shown_[view_rows_ - 1]), std::end(shown_[view_rows_ - 1]),
                  black_blank);
        at_row_ = view_rows_;
    } else {
        emit("\x1b[H");
        emit_colours(black_blank);
        emit("\x1bM", 2);  // reverse index at the top row: everything down one row
        std::memmove(shown_[1], shown_[0], row_bytes * rows_moved);
        std::fill(std::begin(shown_[0]), std::end(shown_[0]), black_blank);
        at_row_ = 1;
    }
    at_column_ = 1;
    known_ = true;
    wrap_pending_ = false;
    moved_ = true;
    first_row_ = new_first_row;
}

// Puts the terminal's cursor on (column, row) of the terminal by the shortest
// way known: nothing, a few cells written again, backspaces, CR LF, a line
// feed, or an absolute move. row_cells is the grid row shown there.
void renderer::go_to(int column, int row, const cell* row_cells) {
    if (known_ && !wrap_pending_ && at_row_ == row) {
        if (at_column_ == column) return;
        const int gap = column - at_column_;
        if (gap > 0 && gap <= 4) {
            // Cells that already show what they should, in the colours set
            // now, cost a byte each to write again: less than a move.
            bool cheap = true;
            for (int c = at_column_; c < column && cheap; ++c) {
                const cell& skipped = row_cells[c - 1];
                cheap = looks_same(shown_[row - 1][c - 1], skipped) && skipped.ch >= 0x20 &&
                        skipped.ch < 0x7F && skipped.bg == shown_bg_ &&
                        (skipped.fg == shown_fg_ || skipped.ch == ' ');
            }
            if (cheap) {
                for (int c = at_column_; c < column; ++c) {
                    const char ch = static_cast<char>(row_cells[c - 1].ch);
                    emit(&ch, 1);
                }
                at_column_ = column;
                return;
            }
        }
        if (gap < 0 && gap >= -3) {
            emit("\b\b\b", static_cast<std::size_t>(-gap));
            at_column_ = column;
            return;
        }
        emit_csi(column, 'G');
        moved_ = true;
    } else if (known_ && at_row_ + 1 == row && column == 1) {
        emit("\r\n", 2);  // CR first, which also settles a pending wrap
    } else if (known_ && !wrap_pending_ && at_row_ + 1 == row) {
        emit("\n", 1);  // down one row, in the same column unless LF becomes CR LF
        const int after_line_feed = newline_returns_ ? 1 : at_column_;
        if (column != after_line_feed) emit_csi(column, 'G');
        moved_ = true;
    } else {
        emit("\x1b[", 2);
        if (row != 1 || column != 1) emit_number(row);
        if (column != 1) {
            emit(";", 1);
            emit_number(column);
        }
        emit("H", 1);
        moved_ = true;
    }
    known_ = true;
    wrap_pending_ = false;
    at_column_ = column;
    at_row_ = row;
}

// Sends the cells that differ, one pass for each colour pair, so that the
// colours change once per pass and not at every change of colour along a
// row. A blank shows no foreground: it goes with the first pass of its
// background. The pass of the colours set now comes first.
void renderer::draw_changes(const screen_grid& grid) {
    struct pass {
        int fg;  // -1: blanks only
        int bg;
    };
    constexpr int most_passes = 16;
    pass passes[most_passes];
    int pass_count = 0;
    const auto add_pass = [&](int fg, int bg) {
        for (int i = 0; i < pass_count; ++i) {
            if (passes[i].fg == fg && passes[i].bg == bg) return true;
        }
        if (pass_count == most_passes) return false;
        passes[pass_count++] = pass{fg, bg};
        return true;
    };
    const auto collect_passes = [&] {
        if (shown_fg_ >= 0 && shown_bg_ >= 0) add_pass(shown_fg_, shown_bg_);
        for (int row = 1; row <= view_rows_; ++row) {
            const cell* wanted = grid.cells[row + first_row_ - 2];
            for (int column = 1; column <= screen_columns; ++column) {
                const cell& want = wanted[column - 1];
                if (!blank_glyph(want.ch) && !looks_same(shown_[row - 1][column - 1], want) &&
                    !add_pass(want.fg, want.bg)) {
                    return false;
                }
            }
        }
        return true;
    };
    // Too many colours: no passes, so the last pass alone takes every cell,
    // row by row.
    if (!collect_passes()) pass_count = 0;
    const auto pass_of = [&](const cell& c) {
        for (int i = 0; i < pass_count; ++i) {
            if (passes[i].bg == c.bg && (passes[i].fg == c.fg || blank_glyph(c.ch))) return i;
        }
        return -1;  // a blank on a background no other cell has
    };
    for (int p = 0; p <= pass_count; ++p) {
        for (int row = 1; row <= view_rows_; ++row) {
            const cell* wanted = grid.cells[row + first_row_ - 2];
            for (int column = 1; column <= screen_columns; ++column) {
                const cell& want = wanted[column - 1];
                cell& have = shown_[row - 1][column - 1];
                if (looks_same(have, want)) continue;
                // The last pass (p == pass_count) takes what no pass took.
                const int own = pass_of(want);
                if (p < pass_count ? own != p : own >= 0) continue;
                go_to(column, row, wanted);
                emit_colours(want);
                char glyph[4];
                emit(glyph, cp437_to_utf8(want.ch, glyph));
                have = want;
                // After the last column an 80-column terminal waits to wrap.
                if (column < columns_) {
                    ++at_column_;
                } else {
                    wrap_pending_ = true;
                }
            }
        }
    }
}

// ---- Frames ----------------------------------------------------------------

void renderer::draw_notice() {
    emit("\x1b[0m\x1b[H\x1b[2J\x1b[?25l");
    cursor_visible_ = false;
    const auto size_text = [](char* text, int columns, int rows) {
        char* end = text + std::strlen(text);
        end = std::to_chars(end, end + 6, columns).ptr;
        *end++ = 'x';
        *std::to_chars(end, end + 6, rows).ptr = '\0';
    };
    char needed[32] = "Needed:  ";
    char present[32] = "Present: ";
    size_text(needed, needed_columns, needed_rows);
    size_text(present, columns_, rows_);
    // Short lines, so that even a very narrow window shows them.
    const char* lines[] = {suite_title, "Window too small.", needed, present};
    int row = 1;
    for (const char* line : lines) {
        if (row > rows_) break;
        emit_csi(row, 'H');
        emit(line, std::min(std::strlen(line), static_cast<std::size_t>(columns_)));
        ++row;
    }
    shown_fg_ = -1;
    shown_bg_ = -1;
    known_ = false;
    notice_shown_ = true;
    fresh_ = true;  // the screen is drawn whole once the window is large enough
}

void renderer::show_cursor_at(const screen_grid& grid) {
    const int row = grid.cursor_row - first_row_ + 1;
    if (row < 1 || row > view_rows_) return;
    go_to(grid.cursor_column, row, grid.cells[grid.cursor_row - 1]);
}

void renderer::render(const screen_grid& grid, int bells) {
    if (too_small()) {
        if (!notice_shown_) draw_notice();
    } else {
        const std::size_t body_start = length_;
        const bool cursor_was_visible = cursor_visible_;
        moved_ = false;
        const int wanted_first_row = choose_first_row(grid);
        if (fresh_) {
            clear_terminal();
            first_row_ = wanted_first_row;
        } else if (wanted_first_row != first_row_) {
            scroll_view(wanted_first_row);
        }
        draw_changes(grid);
        show_cursor_at(grid);
        const int row = grid.cursor_row - first_row_ + 1;
        const bool want_visible = row >= 1 && row <= view_rows_;
        // The cursor is hidden while it jumps about, so that it never
        // flickers over the screen; a typed character needs no hiding.
        if (moved_ && cursor_was_visible && length_ + hide_cursor_length <= capacity) {
            std::memmove(out_ + body_start + hide_cursor_length, out_ + body_start,
                         length_ - body_start);
            std::memcpy(out_ + body_start, hide_cursor, hide_cursor_length);
            length_ += hide_cursor_length;
            cursor_visible_ = false;
        }
        if (want_visible && !cursor_visible_) emit("\x1b[?25h");
        if (!want_visible && cursor_visible_) emit(hide_cursor, hide_cursor_length);
        cursor_visible_ = want_visible;
    }
    for (int bell = 0; bell < bells && bell < 3; ++bell)
        emit("\a", 1);
}

void renderer::finish(const screen_grid& grid) {
    if (too_small()) {
        emit("\x1b[0m\x1b[H\x1b[2J\x1b[?25h");
        invalidate();
        return;
    }
    render(grid);
    if (rows_ > view_rows_) {
        emit("\x1b[0m");
        emit_csi(view_rows_ + 1, 'H');
        emit("\x1b[?25h");
    } else {
        // No row below the screen: the shell gets the last one, and the rows
        // above stay where they are.
        emit("\x1b[0m");
        emit_csi(rows_, 'H');
        emit("\x1b[2K\x1b[?25h");
    }
    invalidate();
}

void renderer::release() {
    emit("\x1b[0m\x1b[?25h");
    invalidate();
}

}  // namespace mq

#include "toolkit/renderer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>

#include "toolkit/cp437.h"

namespace mq {
namespace {

constexpr cell black_blank{' ', 7, 0};
constexpr char hide_cursor[] = "\x1b[?25l";
constexpr std::size_t hide_cursor_length = sizeof hide_cursor - 1;

// The SGR parameter of PC colour pc as a foreground (base 30) or a
// background (base 40): the PC's colour n is ANSI colour {0,4,2,6,1,5,3,7}[n & 7],
// and 8 to 15 are the bright ones, 60 further on.
int sgr_colour(int pc, int base) {
    static constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return base + (pc < 8 ? 0 : 60) + ansi[pc & 7];
}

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

// Sets the colours of c where they are not set already. A blank needs only
// its background.
void renderer::emit_colours(const cell& c) {
    const bool fg_needed = !blank_glyph(c.ch) && c.fg != shown_fg_;
    const bool bg_needed = c.bg != shown_bg_;
    if (!fg_needed && !bg_needed) return;
    emit("\x1b[", 2);
    if (fg_needed) {
        emit_number(sgr_colour(c.fg, 30));
        shown_fg_ = c.fg;
        if (bg_needed) emit(";", 1);
    }
    if (bg_needed) {
        emit_number(sgr_colour(c.bg, 40));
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
    at_.known = false;
    at_.wrap_pending = false;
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
// fills the window one erase does it all, and the foreground of the first
// cells drawn, first_fg (-1 for none), is set in the same sequence; in a
// larger window the rest keeps the terminal's own colours.
void renderer::clear_terminal(int first_fg) {
    shown_fg_ = -1;
    if (columns_ == screen_columns && rows_ == view_rows_) {
        emit("\x1b[;", 3);  // an empty first parameter is 0, the reset
        if (first_fg >= 0) {
            emit_number(sgr_colour(first_fg, 30));
            emit(";", 1);
            shown_fg_ = first_fg;
        }
        emit("40m\x1b[2J");  // erases in the background just set
    } else {
        emit("\x1b[0m\x1b[2J\x1b[40m");
        for (int row = 1; row <= view_rows_; ++row) {
            emit_csi(row, 'H');
            emit_csi(screen_columns, 'X');  // blanks in the current (black) background
        }
    }
    shown_bg_ = 0;
    at_.known = false;
}

// What the terminal shows once it is cleared: black blanks, colours and
// cursor unknown until clear_terminal sends the erase.
void renderer::forget_terminal() {
    shown_fg_ = -1;
    shown_bg_ = 0;
    at_.known = false;
    for (auto& row : shown_)
        std::fill(std::begin(row), std::end(row), black_blank);
    fresh_ = false;
    clear_due_ = true;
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
        at_.row = view_rows_;
    } else {
        emit("\x1b[H");
        emit_colours(black_blank);
        emit("\x1bM", 2);  // reverse index at the top row: everything down one row
        std::memmove(shown_[1], shown_[0], row_bytes * rows_moved);
        std::fill(std::begin(shown_[0]), std::end(shown_[0]), black_blank);
        at_.row = 1;
    }
    at_.column = 1;
    at_.known = true;
    at_.wrap_pending = false;
    first_row_ = new_first_row;
}

// The shortest way known to put the terminal's cursor on (column, row) of
// the terminal: nothing, a few cells written again, backspaces, CR LF, a line
// feed or a reverse index, a relative move up or down or to a row, each with
// a move along the row, or an absolute move. row_cells is the grid row shown
// there.
void renderer::plan_move(const cursor_place& from, int column, int row, const cell* row_cells,
                         move& best) const {
    const auto set = [](move& m, const char* text, std::size_t length) {
        std::memcpy(m.bytes, text, length);
        m.length = length;
    };
    const auto add_number = [](move& m, int value) {
        m.length = static_cast<std::size_t>(
            std::to_chars(m.bytes + m.length, m.bytes + sizeof m.bytes, value).ptr - m.bytes);
    };
    // CSI n final, with the number left out when it is the default of 1.
    const auto add_csi = [&](move& m, int value, char final_byte) {
        std::memcpy(m.bytes + m.length, "\x1b[", 2);
        m.length += 2;
        if (value != 1) add_number(m, value);
        m.bytes[m.length++] = final_byte;
    };
    const auto csi_length = [](int value) -> std::size_t {
        return value == 1 ? 3 : value < 10 ? 4 : value < 100 ? 5 : 6;
    };
    // After bytes that leave the cursor in column start of the target row:
    // the cheapest way along it, by backspaces, a relative move or a move to
    // the column.
    const auto along_row = [&](move& m, int start) {
        if (start == column) return;
        const int back = start - column;
        const int distance = back > 0 ? back : -back;
        const std::size_t relative = csi_length(distance);
        if (back > 0 && static_cast<std::size_t>(back) <= std::min(relative, csi_length(column))) {
            std::memset(m.bytes + m.length, '\b', static_cast<std::size_t>(back));
            m.length += static_cast<std::size_t>(back);
        } else if (relative < csi_length(column)) {
            add_csi(m, distance, back > 0 ? 'D' : 'C');
        } else {
            add_csi(m, column, 'G');
        }
    };
    const auto take = [&](const move& m) {
        if (m.length < best.length) best = m;
    };

    // The absolute move always works; an empty row parameter is row 1.
    set(best, "\x1b[", 2);
    if (row != 1) add_number(best, row);
    if (column != 1) {
        best.bytes[best.length++] = ';';
        add_number(best, column);
    }
    best.bytes[best.length++] = 'H';
    if (!from.known) return;

    move m;
    if (!from.wrap_pending && from.row == row) {
        if (from.column == column) {
            best.length = 0;
            return;
        }
        const int gap = column - from.column;
        if (gap > 0 && gap <= 4) {
            // Cells that already show what they should, in the colours set
            // now, cost a byte each to write again.
            bool cheap = true;
            for (int c = from.column; c < column && cheap; ++c) {
                const cell& skipped = row_cells[c - 1];
                cheap = looks_same(shown_[row - 1][c - 1], skipped) && skipped.ch >= 0x20 &&
                        skipped.ch < 0x7F && skipped.bg == shown_bg_ &&
                        (skipped.fg == shown_fg_ || skipped.ch == ' ');
            }
            if (cheap) {
                m.length = 0;
                for (int c = from.column; c < column; ++c)
                    m.bytes[m.length++] = static_cast<char>(row_cells[c - 1].ch);
                take(m);
            }
        }
        m.length = 0;
        along_row(m, from.column);
        take(m);
        return;
    }
    if (from.row + 1 == row) {
        if (column == 1) {
            set(m, "\r\n", 2);  // CR first, which also settles a pending wrap
            take(m);
        }
        if (!from.wrap_pending) {
            set(m, "\n", 1);  // down one row, in the same column unless LF becomes CR LF
            along_row(m, newline_returns_ ? 1 : from.column);
            take(m);
        }
    }
    if (from.row - 1 == row && row >= 1 && !from.wrap_pending) {
        set(m, "\x1bM", 2);  // up one row, in the same column
        along_row(m, from.column);
        take(m);
    }
    // Further up or down, or to the row by its number, in the same column.
    // A pending wrap leaves the column in doubt on some terminals, so these
    // wait for a settled cursor.
    if (!from.wrap_pending) {
        m.length = 0;
        add_csi(m, from.row > row ? from.row - row : row - from.row, from.row > row ? 'A' : 'B');
        along_row(m, from.column);
        take(m);
        m.length = 0;
        add_csi(m, row, 'd');
        along_row(m, from.column);
        take(m);
    }
}

void renderer::go_to(int column, int row, const cell* row_cells) {
    move m;
    plan_move(at_, column, row, row_cells, m);
    emit(m.bytes, m.length);
    at_.known = true;
    at_.wrap_pending = false;
    at_.column = column;
    at_.row = row;
}

// Decides which pass draws each cell that changes: a glyph the pass of its
// colours, a blank the pass of the glyphs beside it in the same stretch of
// changed cells (so that "║     " is one run), else the first pass of its
// background. pass_count_ (the last pass) takes what no pass took.
void renderer::assign_passes(const screen_grid& grid) {
    pass_count_ = 0;
    const auto add_pass = [&](int fg, int bg) {
        for (int i = 0; i < pass_count_; ++i) {
            if (passes_[i].fg == fg && passes_[i].bg == bg) return true;
        }
        if (pass_count_ == most_passes) return false;
        passes_[pass_count_++] = pass{fg, bg};
        return true;
    };
    bool too_many = false;
    if (shown_fg_ >= 0 && shown_bg_ >= 0) add_pass(shown_fg_, shown_bg_);
    for (int row = 1; row <= view_rows_ && !too_many; ++row) {
        const cell* wanted = grid.cells[row + first_row_ - 2];
        for (int column = 1; column <= screen_columns; ++column) {
            const cell& want = wanted[column - 1];
            if (!blank_glyph(want.ch) && !looks_same(shown_[row - 1][column - 1], want) &&
                !add_pass(want.fg, want.bg)) {
                too_many = true;
                break;
            }
        }
    }
    // Too many colours: no passes, so the last pass alone takes every cell,
    // row by row.
    if (too_many) pass_count_ = 0;
    const auto glyph_pass = [&](const cell& c) {
        for (int i = 0; i < pass_count_; ++i) {
            if (passes_[i].bg == c.bg && passes_[i].fg == c.fg) return i;
        }
        return pass_count_;
    };
    const auto first_pass_of_background = [&](int bg) {
        for (int i = 0; i < pass_count_; ++i) {
            if (passes_[i].bg == bg) return i;
        }
        return pass_count_;
    };
    for (int row = 1; row <= view_rows_; ++row) {
        const cell* wanted = grid.cells[row + first_row_ - 2];
        signed char* owner = owner_[row - 1];
        for (int column = 1; column <= screen_columns; ++column) {
            const cell& want = wanted[column - 1];
            owner[column - 1] =
                looks_same(shown_[row - 1][column - 1], want)
                    ? -1
                    : static_cast<signed char>(blank_glyph(want.ch) ? -2 : glyph_pass(want));
        }
        // Blanks (-2) join the pass of the nearest glyph to their left in the
        // same stretch, else to their right, when it draws their background.
        for (int column = 1; column <= screen_columns; ++column) {
            if (owner[column - 1] != -2) continue;
            const int bg = wanted[column - 1].bg;
            int joined = -1;
            for (int c = column - 1; c >= 1 && owner[c - 1] != -1 && joined < 0; --c) {
                const int o = owner[c - 1];
                if (o >= 0 && o < pass_count_ && passes_[o].bg == bg) joined = o;
                if (o >= 0) break;
            }
            for (int c = column + 1; c <= screen_columns && owner[c - 1] != -1 && joined < 0; ++c) {
                const int o = owner[c - 1];
                if (o >= 0 && o < pass_count_ && passes_[o].bg == bg) joined = o;
                if (o >= 0) break;
            }
            owner[column - 1] =
                static_cast<signed char>(joined >= 0 ? joined : first_pass_of_background(bg));
        }
        // A few spaces that stay, between two cells of one pass on their
        // background, are written again: a byte each, less than a move.
        for (int column = 1; column <= screen_columns; ++column) {
            if (owner[column - 1] < 0 || owner[column - 1] >= pass_count_) continue;
            const int o = owner[column - 1];
            int next = column + 1;
            while (next <= screen_columns && owner[next - 1] == -1 && wanted[next - 1].ch == ' ' &&
                   wanted[next - 1].bg == passes_[o].bg)
                ++next;
            const int gap = next - column - 1;
            if (gap > 0 && gap <= 4 && next <= screen_columns && owner[next - 1] == o) {
                for (int c = column + 1; c < next; ++c)
                    owner[c - 1] = static_cast<signed char>(o);
            }
            column = next - 1;
        }
    }
}

void renderer::draw_run(const screen_grid& grid, const run& r) {
    const cell* wanted = grid.cells[r.row + first_row_ - 2];
    go_to(r.first, r.row, wanted);
    for (int column = r.first; column <= r.last; ++column) {
        const cell& want = wanted[column - 1];
        emit_colours(want);
        char glyph[4];
        emit(glyph, cp437_to_utf8(want.ch, glyph));
        shown_[r.row - 1][column - 1] = want;
        // After the last column an 80-column terminal waits to wrap.
        if (column < columns_) {
            ++at_.column;
        } else {
            at_.wrap_pending = true;
        }
    }
}

// The bytes of the move from where the terminal's cursor would stand after
// drawing from (nullptr: where it stands now) to the start of to.
std::size_t renderer::move_length(const screen_grid& grid, const run* from, const run& to) const {
    cursor_place start = at_;
    if (from != nullptr) {
        start.known = true;
        start.wrap_pending = from->last >= columns_;
        start.column = start.wrap_pending ? from->last : from->last + 1;
        start.row = from->row;
    }
    move m;
    plan_move(start, to.first, to.row, grid.cells[to.row + first_row_ - 2], m);
    return m.length;
}

// Puts the count runs of runs_ in the order that costs the fewest bytes of
// moves that this search finds: each time the run nearest the cursor, then
// stretches moved where they save bytes (move_stretches), the cursor's own
// run (when there is one) staying last.
void renderer::order_runs(const screen_grid& grid, int count, const run* cursor_run) {
    // cost[i][j]: from the end of run i (count: the cursor now) to run j
    // (count: the cursor's run).
    auto& cost = run_costs_;
    const int ends = cursor_run != nullptr ? count + 1 : count;
    for (int i = 0; i <= count; ++i) {
        for (int j = 0; j < ends; ++j) {
            if (i == j) continue;
            const run& to = j == count ? *cursor_run : runs_[j];
            const std::size_t length = move_length(grid, i == count ? nullptr : &runs_[i], to);
            cost[i][j] = static_cast<unsigned char>(std::min<std::size_t>(length, 255));
        }
    }
    int order[most_ordered_runs];
    bool taken[most_ordered_runs] = {};
    int at = count;
    for (int k = 0; k < count; ++k) {
        int next = -1;
        for (int j = 0; j < count; ++j) {
            if (!taken[j] && (next < 0 || cost[at][j] < cost[at][next])) next = j;
        }
        taken[next] = true;
        order[k] = next;
        at = next;
    }
    move_stretches(order, count, cursor_run != nullptr);
    run ordered[most_ordered_runs];
    for (int k = 0; k < count; ++k)
        ordered[k] = runs_[order[k]];
    std::copy(ordered, ordered + count, runs_);
}

// Mends the nearest-first order of count runs (indices into run_costs_):
// any stretch of up to three runs that costs fewer bytes of moves elsewhere
// is moved there, until no such move is left. The nearest run first strands
// a run now and then, to be reached later by a long move; this takes it in
// on the way. Measured on the renderer test's loads, it saves a byte of the
// boxed menus' first screens (the main menu's 1,031 bytes are 1,032 without
// it, past its aim of 1.15 times its 897 bytes of glyphs) and 1,008 of the
// 5,326,878 bytes of the random frames (0.02%); the pointer moves and the
// figures of `make bench` are the same without it.
void renderer::move_stretches(int* order, int count, bool to_cursor_run) const {
    const auto& cost = run_costs_;
    // The bytes of the move from the run at position from (-1: the cursor
    // now) to the one at position to (count: the cursor's run, or nothing).
    const auto edge = [&](int from, int to) -> int {
        const int i = from < 0 ? count : order[from];
        if (to >= count) return to_cursor_run ? cost[i][count] : 0;
        return cost[i][order[to]];
    };
    for (bool better = true; better;) {
        better = false;
        for (int length = 1; length <= 3; ++length) {
            for (int first = 0; first + length <= count; ++first) {
                const int last = first + length - 1;
                for (int place = 0; place <= count; ++place) {
                    // The stretch first..last would go before position place.
                    if (place >= first && place <= last + 1) continue;
                    const int now =
                        edge(first - 1, first) + edge(last, last + 1) + edge(place - 1, place);
                    const int then =
                        edge(first - 1, last + 1) + edge(place - 1, first) + edge(last, place);
                    if (then >= now) continue;
                    int moved[most_ordered_runs];
                    int* into = moved;
                    const auto put = [&](int from, int to) {
                        into = std::copy(order + from, order + to, into);
                    };
                    if (place < first) {
                        put(0, place);
                        put(first, last + 1);
                        put(place, first);
                        put(last + 1, count);
                    } else {
                        put(0, first);
                        put(last + 1, place);
                        put(first, last + 1);
                        put(place, count);
                    }
                    std::copy(moved, moved + count, order);
                    better = true;
                }
            }
        }
    }
}

// Draws the runs of one pass, in the order order_runs finds (in reading
// order when there are too many to search), the run that ends where the
// grid's cursor stands last, so that no move is needed to show the cursor.
void renderer::draw_pass(const screen_grid& grid, int which, const run* cursor_run) {
    int count = 0;
    for (int row = 1; row <= view_rows_; ++row) {
        const signed char* owner = owner_[row - 1];
        for (int column = 1; column <= screen_columns; ++column) {
            if (owner[column - 1] != which) continue;
            const int first = column;
            while (column < screen_columns && owner[column] == which)
                ++column;
            const run r{static_cast<unsigned char>(row), static_cast<unsigned char>(first),
                        static_cast<unsigned char>(column)};
            if (cursor_run != nullptr && r.row == cursor_run->row && r.first == cursor_run->first)
                continue;
            runs_[count++] = r;
        }
    }
    if (count <= most_ordered_runs) order_runs(grid, count, cursor_run);
    for (int k = 0; k < count; ++k)
        draw_run(grid, runs_[k]);
    if (cursor_run != nullptr) draw_run(grid, *cursor_run);
}

// Sends the cells that differ, one pass for each colour pair, so that the
// colours change once per pass and not at every change of colour along a
// row. The pass of the colours set now comes first, the pass whose run ends
// at the grid's cursor last.
void renderer::draw_changes(const screen_grid& grid) {
    assign_passes(grid);
    // The run that ends just before the cursor, when the cursor shows.
    run cursor_run{};
    int cursor_pass = -1;
    const int cursor_row = grid.cursor_row - first_row_ + 1;
    if (cursor_row >= 1 && cursor_row <= view_rows_ && grid.cursor_column > 1) {
        const signed char* owner = owner_[cursor_row - 1];
        const int last = grid.cursor_column - 1;
        const bool run_ends_here =
            owner[last - 1] >= 0 && (last == screen_columns || owner[last] != owner[last - 1]);
        if (run_ends_here) {
            cursor_pass = owner[last - 1];
            int first = last;
            while (first > 1 && owner[first - 2] == cursor_pass)
                --first;
            cursor_run = run{static_cast<unsigned char>(cursor_row),
                             static_cast<unsigned char>(first), static_cast<unsigned char>(last)};
        }
    }
    if (clear_due_) {
        // The erase sets the colours of the first pass drawn.
        int first = cursor_pass == 0 && pass_count_ > 1 ? 1 : 0;
        if (pass_count_ == 0) first = -1;
        clear_terminal(first >= 0 ? passes_[first].fg : -1);
        clear_due_ = false;
    }
    for (int p = 0; p <= pass_count_; ++p) {
        if (p == cursor_pass) continue;
        draw_pass(grid, p, nullptr);
    }
    if (cursor_pass >= 0) draw_pass(grid, cursor_pass, &cursor_run);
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
    const char* lines[] = {notice_title_, "Window too small.", needed, present};
    int row = 1;
    for (const char* line : lines) {
        if (row > rows_) break;
        emit_csi(row, 'H');
        emit(line, std::min(std::strlen(line), static_cast<std::size_t>(columns_)));
        ++row;
    }
    shown_fg_ = -1;
    shown_bg_ = -1;
    at_.known = false;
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
        const int wanted_first_row = choose_first_row(grid);
        if (fresh_) {
            first_row_ = wanted_first_row;
            forget_terminal();
        } else if (wanted_first_row != first_row_) {
            scroll_view(wanted_first_row);
        }
        draw_changes(grid);
        show_cursor_at(grid);
        const int row = grid.cursor_row - first_row_ + 1;
        const bool want_visible = row >= 1 && row <= view_rows_;
        // The cursor is hidden while a long frame is drawn, so that it is
        // never seen jumping about; a short one reaches the terminal whole.
        if (length_ - body_start > whole_frame_bytes && cursor_was_visible &&
            length_ + hide_cursor_length <= capacity) {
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

#include "toolkit/grid.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace mq {
namespace {

// Every one of count cells (at most a row) becomes c: copied from a row of
// c kept from the last fill, made afresh only when c changes. The screens
// blank and fill with the same cell over and over (a cleared screen, a run
// of spaces), so this is nearly always one copy.
void fill_cells(cell* cells, int count, cell c) {
    static cell row[screen_columns];  // each a default cell to begin with
    static cell row_of;
    if (!(row_of == c)) {
        for (cell& r : row)
            r = c;
        row_of = c;
    }
    std::memcpy(cells, row, sizeof(cell) * static_cast<std::size_t>(count));
}

void fill_row(screen_grid& grid, int row) {
    fill_cells(grid.cells[row - 1], screen_columns, cell{' ', grid.fg, grid.bg});
}

// Down one row, scrolling the whole grid when already on the last row.
void line_feed(screen_grid& grid) {
    grid.cursor_column = 1;
    if (grid.cursor_row < screen_rows) {
        ++grid.cursor_row;
        return;
    }
    std::memmove(grid.cells[0], grid.cells[1], sizeof grid.cells - sizeof grid.cells[0]);
    fill_row(grid, screen_rows);
}

}  // namespace

void grid_reset(screen_grid& grid) {
    grid = screen_grid{};
}

void grid_clear(screen_grid& grid) {
    // The first row filled, then each row copied from the one above.
    fill_row(grid, 1);
    for (int row = 1; row < screen_rows; ++row)
        std::memcpy(grid.cells[row], grid.cells[0], sizeof grid.cells[0]);
    grid.cursor_column = 1;
    grid.cursor_row = 1;
}

void grid_move(screen_grid& grid, int column, int row) {
    if (column < 1 || column > screen_columns || row < 1 || row > screen_rows) return;
    grid.cursor_column = column;
    grid.cursor_row = row;
}

void grid_put(screen_grid& grid, unsigned char byte) {
    switch (byte) {
        case '\n':
            line_feed(grid);
            return;
        case '\r':
            grid.cursor_column = 1;
            return;
        case '\b':
            if (grid.cursor_column > 1) --grid.cursor_column;
            return;
        case '\a':
            ++grid.pending_bells;
            return;
        default:
            break;
    }
    grid.cells[grid.cursor_row - 1][grid.cursor_column - 1] = cell{byte, grid.fg, grid.bg};
    if (++grid.cursor_column > screen_columns) line_feed(grid);
}

namespace {

bool acts(unsigned char byte) {
    return byte == '\n' || byte == '\r' || byte == '\b' || byte == '\a';
}

}  // namespace

// Runs of bytes that only go into cells are stored a row at a time, without
// a call for each byte: the screens write most of their text this way.
void grid_write(screen_grid& grid, const char* text, std::size_t length) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t at = 0;
    while (at < length) {
        if (acts(bytes[at])) {
            grid_put(grid, bytes[at++]);
            continue;
        }
        const auto room = static_cast<std::size_t>(screen_columns - grid.cursor_column + 1);
        const std::size_t most = std::min(room, length - at);
        cell* into = &grid.cells[grid.cursor_row - 1][grid.cursor_column - 1];
        const unsigned char fg = grid.fg;
        const unsigned char bg = grid.bg;
        // The run's length first, then its cells in one loop without a
        // test, which the compiler unrolls.
        const unsigned char* from = bytes + at;
        std::size_t run = 0;
        while (run < most && !(from[run] <= '\r' && acts(from[run])))
            ++run;
        for (std::size_t i = 0; i < run; ++i)
            into[i] = cell{from[i], fg, bg};
        at += run;
        grid.cursor_column += static_cast<int>(run);
        if (grid.cursor_column > screen_columns) line_feed(grid);
    }
}

grid_course grid_course_of(const screen_grid& grid) {
    return {grid.cursor_column, grid.cursor_row};
}

void grid_follow(grid_course& course, const char* text, std::size_t length) {
    const auto line_feed_course = [&] {
        course.column = 1;
        if (course.row < screen_rows) {
            ++course.row;
        } else {
            ++course.scrolls;
        }
    };
    for (std::size_t at = 0; at < length; ++at) {
        switch (static_cast<unsigned char>(text[at])) {
            case '\n':
                line_feed_course();
                break;
            case '\r':
                course.column = 1;
                break;
            case '\b':
                if (course.column > 1) --course.column;
                break;
            case '\a':
                ++course.bells;
                break;
            default:
                if (++course.column > screen_columns) line_feed_course();
                break;
        }
    }
}

void grid_fill(screen_grid& grid, unsigned char byte, int count) {
    if (acts(byte)) {
        for (int i = 0; i < count; ++i)
            grid_put(grid, byte);
        return;
    }
    while (count > 0) {
        const int run = std::min(count, screen_columns - grid.cursor_column + 1);
        if (run <= 0) return;  // the cursor is always on the grid
        fill_cells(&grid.cells[grid.cursor_row - 1][grid.cursor_column - 1], run,
                   cell{byte, grid.fg, grid.bg});
        count -= run;
        grid.cursor_column += run;
        if (grid.cursor_column > screen_columns) line_feed(grid);
    }
}

}  // namespace mq

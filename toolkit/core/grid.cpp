#include "toolkit/grid.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace mq {
namespace {

// Every one of count cells becomes c: eight cells at a time copied from a
// block of eight, the rest one by one.
void fill_cells(cell* cells, int count, cell c) {
    cell block[8];
    for (cell& b : block)
        b = c;
    int at = 0;
    for (; at + 8 <= count; at += 8)
        std::memcpy(cells + at, block, sizeof block);
    for (; at < count; ++at)
        cells[at] = c;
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
    for (int row = 1; row <= screen_rows; ++row)
        fill_row(grid, row);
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
        std::size_t run = 0;
        for (; run < most; ++run) {
            const unsigned char byte = bytes[at + run];
            if (byte <= '\r' && acts(byte)) break;
            into[run] = cell{byte, fg, bg};
        }
        at += run;
        grid.cursor_column += static_cast<int>(run);
        if (grid.cursor_column > screen_columns) line_feed(grid);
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

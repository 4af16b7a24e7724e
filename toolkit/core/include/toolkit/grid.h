// The 80x25 cell grid: the truth of what a program shows. The terminal only
// mirrors it. Pure data and rules, no input or output.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mq {

inline constexpr int screen_columns = 80;
inline constexpr int screen_rows = 25;

struct cell {
    unsigned char ch = ' ';
    unsigned char fg = 7;
    unsigned char bg = 0;
    bool operator==(const cell&) const = default;
};

struct screen_grid {
    cell cells[screen_rows][screen_columns];
    int cursor_column = 1;  // 1 to 80
    int cursor_row = 1;     // 1 to 25
    unsigned char fg = 7;   // current colour pair: grey on black at start
    unsigned char bg = 0;
    int pending_bells = 0;  // bells written since the terminal last saw the grid

    const cell& at(int column, int row) const { return cells[row - 1][column - 1]; }
};

// Every cell blank in grey on black, cursor at (1, 1), colour grey on black.
void grid_reset(screen_grid& grid);

// Every cell a blank in the current colour pair; cursor to (1, 1).
void grid_clear(screen_grid& grid);

// Moves the cursor; a position outside the grid is ignored.
void grid_move(screen_grid& grid, int column, int row);

// Puts one byte at the cursor by the console rules: LF, CR, BS and BEL act,
// every other byte goes into the cell; the cursor wraps past column 80 at
// once and the grid scrolls up when it moves down from row 25.
void grid_put(screen_grid& grid, unsigned char byte);

// Puts length bytes at the cursor, each as grid_put would.
void grid_write(screen_grid& grid, const char* text, std::size_t length);

// Where a run of writes leaves the cursor, and how often they scroll the
// grid and ring, followed without storing a cell.
struct grid_course {
    int column;
    int row;
    std::int64_t scrolls = 0;
    int bells = 0;
};

// The course of the grid's cursor as it stands.
grid_course grid_course_of(const screen_grid& grid);

// Follows length bytes written at the course's cursor, as grid_write would
// write them: the same line feeds, wraps, scrolls and bells.
void grid_follow(grid_course& course, const char* text, std::size_t length);

// Puts count copies of byte at the cursor, each as grid_put would.
void grid_fill(screen_grid& grid, unsigned char byte, int count);

}  // namespace mq

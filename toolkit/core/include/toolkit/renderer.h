// Turns the grid into the bytes that make an ANSI terminal show it. Pure:
// it keeps a copy of what the terminal shows, compares it with the grid
// wanted and appends only the difference to its own buffer. Reading the size
// and writing the bytes belong to the platform layer.
//
// Every control byte and sequence it sends (ESC is \x1b, CSI is ESC [; a
// number left out is the sequence's default):
//   BS              \b      cursor one column left
//   LF              \n      cursor one row down (CR LF too while output
//                           processing is on); at the bottom row, scrolls up
//   CR              \r      cursor to column 1
//   BEL             \a      the bell
//   RI              ESC M   cursor one row up; at the top row, scrolls down
//   CUP             CSI row;column H   cursor to the row and column (1;1 when
//                           left out)
//   CUU, CUD        CSI n A, CSI n B   cursor n rows up, down
//   CUF, CUB        CSI n C, CSI n D   cursor n columns right, left
//   CHA             CSI n G            cursor to column n of its row
//   VPA             CSI n d            cursor to row n, same column
//   ED              CSI 2 J            erases the whole screen in the
//                           current background
//   EL              CSI 2 K            erases the cursor's row
//   ECH             CSI n X            erases n cells from the cursor on
//   SGR             CSI ... m          colours: 0 (or left out) resets;
//                           30-37 and 90-97 set the foreground, 40-47 and
//                           100-107 the background (the second of each the
//                           bright colours)
//   DECTCEM         CSI ? 25 l, CSI ? 25 h   hides, shows the cursor
// Glyphs go out as UTF-8, one to three bytes each (cp437.h).
#pragma once

#include <cstddef>

#include "toolkit/grid.h"

namespace mq {

class renderer {
  public:
    // The smallest window the screen can be shown in. With 24 rows the view
    // follows the grid: rows 2 to 25 while row 25 holds text or the cursor,
    // else rows 1 to 24.
    static constexpr int needed_columns = screen_columns;
    static constexpr int needed_rows = screen_rows - 1;

    renderer() { invalidate(); }

    // The first line of the notice shown while the window is too small.
    void set_notice_title(const char* title) { notice_title_ = title; }

    // The terminal's size; a change repaints everything on the next frame.
    void resize(int columns, int rows);

    // Whether the terminal's output processing turns LF into CR LF, as it
    // does unless raw mode is on: then LF no longer keeps the column.
    void set_newline_returns(bool returns) { newline_returns_ = returns; }

    // Forgets what the terminal shows (after a resume or a hand-over): the
    // next frame clears it and paints the grid whole.
    void invalidate();

    // Appends the bytes that bring the terminal from what it shows to grid,
    // with up to three of the bells rung since the last frame. Appends
    // nothing when the terminal already shows grid.
    void render(const screen_grid& grid, int bells = 0);

    // Appends what hands the terminal back to the shell at the end: colours
    // and cursor restored, the cursor on a row of its own. A frame of grid
    // comes first. Rows the screen uses are not scrolled away: in a window
    // with no row below the screen, the shell gets its last row.
    void finish(const screen_grid& grid);

    // Appends what restores the colours and the cursor while another
    // program has the terminal; invalidate before drawing again.
    void release();

    // The bytes appended so far; clear once they are written.
    const char* data() const { return out_; }
    std::size_t size() const { return length_; }
    void clear() { length_ = 0; }

    // True while the window is too small and a notice stands in for the screen.
    bool too_small() const { return columns_ < needed_columns || rows_ < needed_rows; }
    // The grid row shown on the terminal's first row.
    int first_row() const { return first_row_; }

  private:
    // Enough for a full frame of the costliest cells: a move, both colours
    // and a three-byte glyph for every one of them.
    static constexpr std::size_t capacity = 96 * 1024;
    // A frame longer than this may reach the terminal in pieces (one network
    // packet holds about as much): the cursor is hidden while it is drawn,
    // so that it is never seen jumping about. A shorter frame arrives whole.
    static constexpr std::size_t whole_frame_bytes = 1400;

    // Where the terminal's cursor is: known false when unknown. After the
    // last column an 80-column terminal waits to wrap (wrap_pending): only
    // a CR or an absolute move is then safe.
    struct cursor_place {
        bool known = false;
        bool wrap_pending = false;
        int column = 1;
        int row = 1;
    };
    // The bytes of one way to move the terminal's cursor.
    struct move {
        char bytes[24];
        std::size_t length = 0;
    };
    // A horizontal run of cells to draw in one go.
    struct run {
        unsigned char row;
        unsigned char first;  // columns, 1-based
        unsigned char last;
    };
    static constexpr int most_runs = screen_rows * screen_columns / 2;
    // Above this many runs in a pass they are drawn in reading order: the
    // search for the nearest is quadratic.
    static constexpr int most_ordered_runs = 96;

    void emit(const char* text, std::size_t length);
    void emit(const char* text);
    void emit_number(int value);
    void emit_csi(int value, char final_byte);
    void emit_colours(const cell& c);
    void clear_terminal(int first_fg);
    void forget_terminal();
    void draw_notice();
    void scroll_view(int new_first_row);
    void plan_move(const cursor_place& from, int column, int row, const cell* row_cells,
                   move& best) const;
    void go_to(int column, int row, const cell* row_cells);
    void assign_passes(const screen_grid& grid);
    std::size_t move_length(const screen_grid& grid, const run* from, const run& to) const;
    void order_runs(const screen_grid& grid, int count, const run* cursor_run);
    void move_stretches(int* order, int count, bool to_cursor_run) const;
    void draw_pass(const screen_grid& grid, int which, const run* cursor_run);
    void draw_run(const screen_grid& grid, const run& r);
    void draw_changes(const screen_grid& grid);
    void show_cursor_at(const screen_grid& grid);
    int choose_first_row(const screen_grid& grid) const;

    int columns_ = screen_columns;
    int rows_ = screen_rows;
    int view_rows_ = screen_rows;  // terminal rows that show grid rows
    int first_row_ = 1;
    bool newline_returns_ = false;
    bool fresh_ = true;       // the terminal's contents are unknown
    bool clear_due_ = false;  // the next frame's bytes begin with the erase
    bool notice_shown_ = false;
    // What the terminal shows on rows 1..view_rows_, columns 1..80.
    cell shown_[screen_rows][screen_columns];
    int shown_fg_ = -1;  // the colours last set, -1 when unknown
    int shown_bg_ = -1;
    cursor_place at_;  // where the terminal's cursor is
    bool cursor_visible_ = true;
    const char* notice_title_ = "";
    // The pass that draws each cell of this frame: -1 for a cell that stays.
    signed char owner_[screen_rows][screen_columns];
    struct pass {
        int fg;
        int bg;
    };
    static constexpr int most_passes = 16;
    pass passes_[most_passes];
    int pass_count_ = 0;
    run runs_[most_runs];
    // order_runs' table of the bytes of each move between the runs it orders.
    unsigned char run_costs_[most_ordered_runs + 1][most_ordered_runs + 1];
    char out_[capacity];
    std::size_t length_ = 0;
};

}  // namespace mq

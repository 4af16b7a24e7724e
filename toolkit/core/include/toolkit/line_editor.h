// Line input as state plus a step function: the console feeds it key codes
// and it echoes into the grid. Nothing is ever stored past its capacity, and
// the echo never passes the grid's last cell, so it never scrolls.
//
// The keys: Left and Right (Ctrl-B, Ctrl-F), Home and End (Ctrl-A, Ctrl-E),
// a word back and forward (Alt-B, Alt-F, Ctrl-Left, Ctrl-Right), Backspace
// and Delete, Ctrl-T (transpose); the kills Ctrl-K (to the end), Ctrl-U (to
// the start), Ctrl-W (back to a space), Alt-D (the next word) and
// Alt-Backspace (the word before), and Ctrl-Y to put back what they cut;
// Escape clears the line. Up and Down recall the lines of a history; Tab
// completes a name from a name source when the whole completion fits, and
// a second Tab lists the candidates that fit on rows that are blank, until
// the next key puts them back. Words are runs of letters and digits.
//
// The echo covers cells of the screen; whatever it covered comes back as
// the text shrinks and, on the rows below the line's own, when it ends.
#pragma once

#include "toolkit/completion.h"
#include "toolkit/grid.h"
#include "toolkit/line_history.h"

namespace mq {

class line_editor {
  public:
    // The longest line any caller reads, plus its terminator.
    static constexpr int max_capacity = 4096;

    // Begins a line for a buffer of capacity bytes: at most capacity - 1
    // characters are taken, and no more than fit on the grid from the
    // cursor on. The echo starts at the grid's cursor. Up and Down go
    // through history and Tab asks names, when given.
    void start(screen_grid& grid, int capacity, line_history* history = nullptr,
               const name_source* names = nullptr);

    // Takes one key code. Returns true when Enter ended the line.
    bool feed(int key);

    // Puts back the rows a listing of names covers and what the echo
    // covered on the rows below its own; called when the line ends, however
    // it ends.
    void finish();

    // Empties the kill buffer, which otherwise lasts from line to line.
    void forget_kills();

    const char* text() const { return text_; }
    int length() const { return length_; }
    int cursor() const { return cursor_; }
    // True when something typed, pasted, yanked or recalled was refused for
    // want of room since the field was last empty: the text is not all that
    // was meant. Emptying the field (Escape, say) starts it afresh.
    bool cut() const { return cut_; }

  private:
    void extended_key(int scan_code, bool kill_before);
    int word_start() const;
    int word_end() const;
    void kill(int from, int to, bool kill_before, bool backward);
    void transpose();
    void insert(const char* chars, int count);
    void erase(int from, int to);
    void replace_all(const char* chars, int count, bool was_cut);
    void move_to(int position);
    void recall(int age);
    void complete(bool tab_before);
    void list_names();
    void restore_rows();
    // Writes the text from position on into the grid, blanks the cells a
    // longer text held before, and places the cursor.
    void paint(int from, int old_length);

    screen_grid* grid_ = nullptr;
    line_history* history_ = nullptr;
    const name_source* names_ = nullptr;
    int start_ = 0;  // grid cell of the first character: (row - 1) * 80 + column - 1
    int limit_ = 0;
    int length_ = 0;
    int cursor_ = 0;
    int recalled_ = -1;  // age of the history line shown; -1 for the line being typed
    int draft_length_ = 0;
    bool expect_scan_code_ = false;
    bool tab_before_ = false;   // the previous key was a Tab
    bool kill_before_ = false;  // the previous key cut text
    bool cut_ = false;          // see cut()
    bool draft_cut_ = false;    // cut_ of the line being typed while a history line is shown
    bool rows_saved_[screen_rows] = {};
    bool any_rows_saved_ = false;  // some entry of rows_saved_ is set
    cell saved_rows_[screen_rows][screen_columns] = {};
    name_list found_;
    // The texts are read only up to their lengths, so they need no initial
    // value: an editor in static storage then costs no page for them until
    // a line is typed.
    char text_[max_capacity];
    // The cells the echo may cover, as they were when the line began: what
    // stood at start_ + i is under_[i].
    cell under_[screen_rows * screen_columns];
    char draft_[max_capacity];  // the line being typed while a history line is shown
    int killed_length_ = 0;
    char killed_[max_capacity];  // the text the last kills cut
};

}  // namespace mq

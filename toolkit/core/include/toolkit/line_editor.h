// Line input as state plus a step function: the console feeds it key codes
// and it echoes into the grid. Nothing is ever stored past its capacity.
#pragma once

#include "toolkit/grid.h"

namespace mq {

class line_editor {
  public:
    // The longest line any caller reads, plus its terminator.
    static constexpr int max_capacity = 4096;

    // Begins a line for a buffer of capacity bytes: at most capacity - 1
    // characters are taken. The echo starts at the grid's cursor.
    void start(screen_grid& grid, int capacity);

    // Takes one key code. Returns true when Enter ended the line.
    bool feed(int key);

    const char* text() const { return text_; }
    int length() const { return length_; }

  private:
    screen_grid* grid_ = nullptr;
    int limit_ = 0;
    int length_ = 0;
    bool expect_scan_code_ = false;
    char text_[max_capacity] = {};
};

}  // namespace mq

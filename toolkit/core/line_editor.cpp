#include "toolkit/line_editor.h"

#include "toolkit/console.h"

namespace mq {

void line_editor::start(screen_grid& grid, int capacity) {
    grid_ = &grid;
    if (capacity > max_capacity) capacity = max_capacity;
    limit_ = capacity > 0 ? capacity - 1 : 0;
    length_ = 0;
    expect_scan_code_ = false;
    text_[0] = '\0';
}

bool line_editor::feed(int key) {
    if (expect_scan_code_) {
        expect_scan_code_ = false;  // the second half of an extended key: no editing meaning
        return false;
    }
    if (key == 0) {
        expect_scan_code_ = true;
        return false;
    }
    if (key == key_enter) return true;
    if (key == key_backspace) {
        if (length_ == 0) return false;
        text_[--length_] = '\0';
        grid_step_back(*grid_);
        grid_->cells[grid_->cursor_row - 1][grid_->cursor_column - 1] =
            cell{' ', grid_->fg, grid_->bg};
        return false;
    }
    if (key < 32 || key > 255) return false;  // other control keys edit nothing
    if (length_ >= limit_) {
        ++grid_->pending_bells;  // full: the key is refused with the bell
        return false;
    }
    text_[length_++] = static_cast<char>(key);
    text_[length_] = '\0';
    grid_put(*grid_, static_cast<unsigned char>(key));
    return false;
}

}  // namespace mq

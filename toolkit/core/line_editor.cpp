#include "toolkit/line_editor.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "toolkit/key_codes.h"

namespace mq {
namespace {

constexpr int ctrl_a = 1;
constexpr int ctrl_b = 2;
constexpr int ctrl_e = 5;
constexpr int ctrl_f = 6;
constexpr int ctrl_k = 11;
constexpr int ctrl_t = 20;
constexpr int ctrl_u = 21;
constexpr int ctrl_w = 23;
constexpr int ctrl_y = 25;

constexpr int grid_cells = screen_rows * screen_columns;

cell& cell_at(screen_grid& grid, int index) {
    return grid.cells[index / screen_columns][index % screen_columns];
}

// Words, for the word moves and kills, are runs of letters and digits: the
// ASCII ones and the accented Latin and the Greek letters of code page 437.
bool is_word_char(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= 'a' && byte <= 'z') || (byte >= 0x80 && byte <= 0x9A) ||
           (byte >= 0xA0 && byte <= 0xA5) || (byte >= 0xE0 && byte <= 0xEB);
}

bool row_is_blank(const screen_grid& grid, int row) {
    return std::all_of(std::begin(grid.cells[row - 1]), std::end(grid.cells[row - 1]),
                       [](const cell& c) { return c.ch == ' ' || c.ch == 0; });
}

}  // namespace

void line_editor::start(screen_grid& grid, int capacity, line_history* history,
                        const name_source* names) {
    grid_ = &grid;
    history_ = history;
    names_ = names;
    if (capacity > max_capacity) capacity = max_capacity;
    limit_ = capacity > 0 ? capacity - 1 : 0;
    // The echo ends before the grid's last cell, where the cursor then
    // stands: it never scrolls the screen.
    start_ = (grid.cursor_row - 1) * screen_columns + grid.cursor_column - 1;
    limit_ = std::min(limit_, grid_cells - 1 - start_);
    // The grid's rows lie one after another, so the cells the echo may
    // cover are one run from start_ on.
    if (limit_ > 0)
        std::memcpy(under_, &grid.cells[0][0] + start_,
                    sizeof(cell) * static_cast<std::size_t>(limit_));
    length_ = 0;
    cursor_ = 0;
    recalled_ = -1;
    expect_scan_code_ = false;
    tab_before_ = false;
    kill_before_ = false;
    cut_ = false;
    text_[0] = '\0';
}

bool line_editor::feed(int key) {
    restore_rows();  // a listing of names lasts until the next key
    const bool tab_before = tab_before_;
    tab_before_ = false;
    const bool kill_before = kill_before_;
    kill_before_ = false;
    if (expect_scan_code_) {
        expect_scan_code_ = false;
        extended_key(key, kill_before);
        return false;
    }
    switch (key) {
        case 0:
            // The extended key is the scan code that follows.
            expect_scan_code_ = true;
            tab_before_ = tab_before;
            kill_before_ = kill_before;
            return false;
        case key_escape:
            // Escape gives up the typed text and starts the field afresh.
            recalled_ = -1;
            erase(0, length_);
            return false;
        case key_enter:
            move_to(length_);  // the cursor ends after the line, as it does when typed
            return true;
        case key_backspace:
            if (cursor_ > 0) erase(cursor_ - 1, cursor_);
            return false;
        case ctrl_a:
            move_to(0);
            return false;
        case ctrl_e:
            move_to(length_);
            return false;
        case ctrl_b:
            move_to(cursor_ - 1);
            return false;
        case ctrl_f:
            move_to(cursor_ + 1);
            return false;
        case ctrl_k:
            kill(cursor_, length_, kill_before, false);
            return false;
        case ctrl_u:
            kill(0, cursor_, kill_before, true);
            return false;
        case ctrl_w: {
            // The word before the cursor up to a space, as the shell's line
            // discipline has it.
            int from = cursor_;
            while (from > 0 && text_[from - 1] == ' ')
                --from;
            while (from > 0 && text_[from - 1] != ' ')
                --from;
            kill(from, cursor_, kill_before, true);
            return false;
        }
        case ctrl_y:
            insert(killed_, killed_length_);
            return false;
        case ctrl_t:
            transpose();
            return false;
        case key_tab:
            tab_before_ = true;
            if (names_ != nullptr) complete(tab_before);
            return false;
        default:
            break;
    }
    if (key < 32 || key > 255) return false;  // other control keys edit nothing
    const char typed = static_cast<char>(key);
    insert(&typed, 1);
    return false;
}

void line_editor::extended_key(int scan_code, bool kill_before) {
    switch (scan_code) {
        case scan_alt_b:
        case scan_ctrl_left:
            move_to(word_start());
            break;
        case scan_alt_f:
        case scan_ctrl_right:
            move_to(word_end());
            break;
        case scan_alt_d:
            kill(cursor_, word_end(), kill_before, false);
            break;
        case scan_alt_backspace:
            kill(word_start(), cursor_, kill_before, true);
            break;
        case scan_left:
            move_to(cursor_ - 1);
            break;
        case scan_right:
            move_to(cursor_ + 1);
            break;
        case scan_home:
            move_to(0);
            break;
        case scan_end:
            move_to(length_);
            break;
        case scan_delete:
            erase(cursor_, cursor_ + 1);
            break;
        case scan_up:
            if (history_ != nullptr && recalled_ + 1 < history_->count()) {
                if (recalled_ < 0) {
                    std::memcpy(draft_, text_, static_cast<std::size_t>(length_));
                    draft_length_ = length_;
                    draft_cut_ = cut_;
                }
                recall(recalled_ + 1);
            }
            break;
        case scan_down:
            if (recalled_ >= 0) recall(recalled_ - 1);
            break;
        default:
            break;  // other extended keys edit nothing
    }
}

// The echo of a line longer than its row wraps onto the rows below, where
// the program has its own texts (the frame's rule on row 24, say); once the
// line is taken, those cells show again what they showed before it, so
// that nothing of it stays where the program does not look.
void line_editor::finish() {
    restore_rows();
    if (grid_ == nullptr) return;
    const int row_end = (start_ / screen_columns + 1) * screen_columns;
    for (int at = row_end; at < start_ + length_; ++at)
        cell_at(*grid_, at) = under_[at - start_];
}

// ---- Words, kills and the yank ---------------------------------------------

// Where a word move back from the cursor stops: the start of the word the
// cursor is in or after.
int line_editor::word_start() const {
    int at = cursor_;
    while (at > 0 && !is_word_char(text_[at - 1]))
        --at;
    while (at > 0 && is_word_char(text_[at - 1]))
        --at;
    return at;
}

// Where a word move forward stops: the end of the next word.
int line_editor::word_end() const {
    int at = cursor_;
    while (at < length_ && !is_word_char(text_[at]))
        ++at;
    while (at < length_ && is_word_char(text_[at]))
        ++at;
    return at;
}

// Cuts from..to into the kill buffer for Ctrl-Y. Kills in a row make one
// text, as readline keeps them: a forward kill adds at the end, a backward
// one in front.
void line_editor::kill(int from, int to, bool kill_before, bool backward) {
    kill_before_ = true;
    from = std::max(from, 0);
    to = std::min(to, length_);
    // A kill with nothing to cut keeps what was cut before.
    if (from >= to) return;
    if (!kill_before) killed_length_ = 0;
    const int count = std::min(to - from, max_capacity - killed_length_);
    if (backward) {
        std::memmove(killed_ + count, killed_, static_cast<std::size_t>(killed_length_));
        std::memcpy(killed_, text_ + to - count, static_cast<std::size_t>(count));
    } else {
        std::memcpy(killed_ + killed_length_, text_ + from, static_cast<std::size_t>(count));
    }
    killed_length_ += count;
    erase(from, to);
}

// Swaps the character before the cursor with the one under it and moves on;
// at the end of the line, the last two. Nothing to swap at the start.
void line_editor::transpose() {
    if (cursor_ == 0 || length_ < 2) return;
    const int at = cursor_ == length_ ? cursor_ - 1 : cursor_;
    std::swap(text_[at - 1], text_[at]);
    cursor_ = at + 1;
    paint(at - 1, length_);
}

void line_editor::forget_kills() {
    killed_length_ = 0;
    kill_before_ = false;
}

void line_editor::insert(const char* chars, int count) {
    const int taken = std::min(count, limit_ - length_);
    if (taken < count) {
        ++grid_->pending_bells;  // full, or no room left on the screen
        cut_ = true;
    }
    if (taken <= 0) return;
    std::memmove(text_ + cursor_ + taken, text_ + cursor_,
                 static_cast<std::size_t>(length_ - cursor_));
    std::memcpy(text_ + cursor_, chars, static_cast<std::size_t>(taken));
    const int old_length = length_;
    length_ += taken;
    text_[length_] = '\0';
    cursor_ += taken;
    paint(cursor_ - taken, old_length);
}

void line_editor::erase(int from, int to) {
    from = std::max(from, 0);
    to = std::min(to, length_);
    if (from >= to) return;
    std::memmove(text_ + from, text_ + to, static_cast<std::size_t>(length_ - to));
    const int old_length = length_;
    length_ -= to - from;
    text_[length_] = '\0';
    if (length_ == 0) cut_ = false;  // nothing of a refused text is left
    cursor_ = from;
    paint(from, old_length);
}

// Puts a whole other text in the field; was_cut tells whether that text
// lost characters before (a draft typed past the field's end).
void line_editor::replace_all(const char* chars, int count, bool was_cut) {
    const int taken = std::min(count, limit_);
    if (taken < count) ++grid_->pending_bells;
    cut_ = was_cut || taken < count;
    std::memmove(text_, chars, static_cast<std::size_t>(taken));
    const int old_length = length_;
    length_ = taken;
    text_[length_] = '\0';
    cursor_ = length_;
    paint(0, old_length);
}

void line_editor::move_to(int position) {
    cursor_ = std::clamp(position, 0, length_);
    paint(length_, length_);
}

void line_editor::recall(int age) {
    recalled_ = age;
    if (age < 0) {
        replace_all(draft_, draft_length_, draft_cut_);
    } else {
        const std::string_view line = history_->line(age);
        replace_all(line.data(), static_cast<int>(line.size()), false);
    }
}

void line_editor::paint(int from, int old_length) {
    cell* const echo = &grid_->cells[0][0] + start_;
    const unsigned char fg = grid_->fg;
    const unsigned char bg = grid_->bg;
    for (int i = from; i < length_; ++i)
        echo[i] = cell{static_cast<unsigned char>(text_[i]), fg, bg};
    for (int i = std::max(from, length_); i < old_length; ++i)
        echo[i] = under_[i];
    const int at = start_ + cursor_;
    grid_->cursor_column = at % screen_columns + 1;
    grid_->cursor_row = at / screen_columns + 1;
}

// ---- Completion -----------------------------------------------------------

// The candidates are the names that fit the field with the text after the
// cursor: a name cut short would be another name, so one that does not fit
// can never be completed and is not offered. The first Tab adds what all
// candidates share; when that adds nothing and several remain, the second
// Tab lists them.
void line_editor::complete(bool tab_before) {
    found_.clear(limit_ - (length_ - cursor_));
    names_->find_names(std::string_view(text_, static_cast<std::size_t>(cursor_)), found_);
    if (found_.count() == 0) {
        ++grid_->pending_bells;
        return;
    }
    found_.sort();
    const int common = found_.common_length();
    if (common > cursor_) {
        insert(found_.name(0).data() + cursor_, common - cursor_);
        if (found_.count() > 1) ++grid_->pending_bells;
        return;
    }
    if (found_.count() == 1) return;
    if (tab_before) {
        list_names();
    } else {
        ++grid_->pending_bells;
    }
}

// Lists the candidates in columns on the blank rows below the line, or,
// when there are none, on the blank rows nearest above it. The rows are
// saved first and put back by the next key.
void line_editor::list_names() {
    int widest = 0;
    for (int i = 0; i < found_.count(); ++i)
        widest = std::max(widest, static_cast<int>(found_.name(i).size()));
    const int width = std::min(widest + 2, screen_columns);
    const int columns = screen_columns / width;
    const int rows_wanted = (found_.count() + columns - 1) / columns;

    int rows[screen_rows];
    int row_count = 0;
    const int first_row = start_ / screen_columns + 1;
    const int last_row = (start_ + length_) / screen_columns + 1;
    for (int row = last_row + 1; row <= screen_rows && row_count < rows_wanted; ++row) {
        if (row_is_blank(*grid_, row)) rows[row_count++] = row;
    }
    if (row_count == 0) {
        for (int row = first_row - 1; row >= 1 && row_count < rows_wanted; --row) {
            if (row_is_blank(*grid_, row)) rows[row_count++] = row;
        }
        std::reverse(rows, rows + row_count);
    }
    if (row_count < rows_wanted || found_.overflowed()) ++grid_->pending_bells;

    for (int k = 0; k < row_count; ++k) {
        const int row = rows[k];
        std::copy_n(grid_->cells[row - 1], screen_columns, saved_rows_[row - 1]);
        rows_saved_[row - 1] = true;
        any_rows_saved_ = true;
        for (int j = 0; j < columns && k * columns + j < found_.count(); ++j) {
            const std::string_view name = found_.name(k * columns + j);
            const int shown = std::min(static_cast<int>(name.size()), width);
            for (int c = 0; c < shown; ++c)
                grid_->cells[row - 1][j * width + c] =
                    cell{static_cast<unsigned char>(name[static_cast<std::size_t>(c)]), grid_->fg,
                         grid_->bg};
        }
    }
}

void line_editor::restore_rows() {
    // Called at every key: most keys find no listing to take away.
    if (!any_rows_saved_) return;
    any_rows_saved_ = false;
    for (int row = 1; row <= screen_rows; ++row) {
        if (!rows_saved_[row - 1]) continue;
        std::copy_n(saved_rows_[row - 1], screen_columns, grid_->cells[row - 1]);
        rows_saved_[row - 1] = false;
    }
}

}  // namespace mq

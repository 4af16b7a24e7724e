/*
 * Plays scripted keystrokes to the program as its console and records what it shows. type, line
 * and pause build a queue of chunks, which read_input hands out in order; the static row and text
 * helpers turn any grid, live or recorded, into strings.
 */
#include "toolkit/script.h"

#include <algorithm>
#include <cstring>

#include "toolkit/screen_text.h"

namespace mq {

script_console::script_console(bool line_mode) : line_mode_(line_mode) {
    console_attach(this);
}

script_console::~script_console() {
    console_attach(nullptr);
}

script_console& script_console::type(std::string_view bytes) {
    if (chunks_.empty()) chunks_.push_back(chunk{});
    chunks_.back().bytes.append(bytes);
    return *this;
}

script_console& script_console::line(std::string_view text) {
    type(text);
    // Line mode ends input with a line feed, otherwise with the carriage return of an Enter key.
    return type(line_mode_ ? "\n" : "\r");
}

script_console& script_console::pause() {
    // Starts a new chunk, so bytes typed next wait behind the quiet moment.
    chunks_.push_back(chunk{std::string(), true});
    return *this;
}

int script_console::read_input(unsigned char* buffer, int size, int timeout_ms) {
    while (next_chunk_ < chunks_.size()) {
        chunk& current = chunks_[next_chunk_];
        // The flag is cleared on first sight, so a pause yields -1 once, and only to a read with a
        // timeout; a negative timeout goes straight on to the bytes.
        if (current.quiet_before) {
            current.quiet_before = false;
            if (timeout_ms >= 0) return -1;
        }
        if (offset_ < current.bytes.size()) {
            // A chunk larger than the buffer is spread over several reads: 10 bytes with size 4
            // arrive as 4, 4 and 2.
            const std::size_t count =
                std::min(current.bytes.size() - offset_, static_cast<std::size_t>(size));
            std::memcpy(buffer, current.bytes.data() + offset_, count);
            offset_ += count;
            return static_cast<int>(count);
        }
        ++next_chunk_;
        offset_ = 0;
    }
    // Script used up: 0 is returned on this and every later read until more is typed.
    return 0;
}

void script_console::present(screen_grid& grid) {
    ++presents_;
    bells_ += grid.pending_bells;
    grid.pending_bells = 0;
}

void script_console::program_waits(const screen_grid& grid) {
    if (record_) waits_.push_back(grid);
}

std::string script_console::row(const screen_grid& grid, int row) {
    char out[row_utf8_capacity];
    return std::string(out, row_as_utf8(grid, row, out));
}

std::string script_console::row_bytes(const screen_grid& grid, int row) {
    std::string bytes;
    for (int column = 1; column <= screen_columns; ++column) {
        bytes.push_back(static_cast<char>(grid.at(column, row).ch));
    }
    return bytes;
}

std::string script_console::text(const screen_grid& grid) {
    std::string all;
    for (int r = 1; r <= screen_rows; ++r) {
        all += row(grid, r);
        all += '\n';
    }
    return all;
}

std::string script_console::row(int r) const {
    return row(console_grid(), r);
}

std::string script_console::text() const {
    return text(console_grid());
}

}  // namespace mq

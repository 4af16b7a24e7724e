// Arbitrary keys into read_line at an arbitrary position and capacity, at a
// plain prompt, one with a history, or one that completes names: the line
// never passes its capacity, the buffer's guard stays untouched, the cursor
// stays on the grid, the stored line is what the echo shows on its row,
// the rows it wrapped onto show what they showed before, and no cell
// outside the echo changes (nothing scrolls, every listing is put back).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "toolkit/completion.h"
#include "toolkit/console.h"
#include "toolkit/script.h"

namespace {

class fixed_names final : public mq::name_source {
  public:
    void find_names(std::string_view prefix, mq::name_list& found) const override {
        static const char* const names[] = {
            "alpha",
            "alpine",
            "alps/",
            "b",
            "beta",
            "beta/gamma",
            "a long name that takes up most of one row of the screen: forty",
            "a long name that takes up most of one row of the screen: fifty"};
        for (const char* name : names) {
            if (std::string_view(name).starts_with(prefix)) found.add(name);
        }
    }
};

bool read_one(char* area, int capacity, int kind) {
    static const fixed_names names;
    switch (kind) {
        case 0:
            return mq::read_line(area, capacity);
        case 1:
            return mq::read_line(area, capacity, mq::line_kind::command);
        default:
            return mq::read_line(area, capacity, names);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    mq::script_console con(data[0] & 1);
    con.record(false);
    const int kind = (data[0] >> 1) % 3;
    const int column = data[1] % 82;
    const int row = data[2] % 27;
    const int capacity = 1 + data[3] % 64;
    con.type(std::string(reinterpret_cast<const char*>(data + 4), size - 4));
    // Some rows in use, so that a listing has rows to pass over.
    for (int r = 3; r <= 25; r += 4) {
        mq::move_cursor(10, r);
        mq::write_text("in use");
    }
    char area[64 + 16];
    std::memset(area, '#', sizeof area);
    mq::move_cursor(column, row);
    const auto before = std::make_unique<mq::screen_grid>();
    for (;;) {
        mq::screen_grid& grid = mq::console_grid();
        *before = grid;
        const int start = (grid.cursor_row - 1) * 80 + grid.cursor_column - 1;
        const bool got_line = read_one(area, capacity, kind);
        // However the line ended, the cells past its room are as they were.
        for (int index = 0; index < 80 * 25; ++index) {
            const int offset = index - start;
            if ((offset < 0 || offset >= capacity - 1) &&
                !(grid.cells[index / 80][index % 80] == before->cells[index / 80][index % 80]))
                std::abort();
        }
        if (grid.cursor_column < 1 || grid.cursor_column > 80 || grid.cursor_row < 1 ||
            grid.cursor_row > 25) {
            std::abort();
        }
        if (!got_line) break;
        const std::size_t length = std::strlen(area);
        if (length > static_cast<std::size_t>(capacity - 1)) std::abort();
        for (std::size_t i = static_cast<std::size_t>(capacity); i < sizeof area; ++i) {
            if (area[i] != '#') std::abort();
        }
        // The stored line is what the echo shows on its own row; below that
        // row every cell shows again what the echo covered.
        const int row_end = (start / 80 + 1) * 80;
        for (std::size_t i = 0; i < length; ++i) {
            const int index = start + static_cast<int>(i);
            const mq::cell& now = grid.cells[index / 80][index % 80];
            if (index < row_end ? now.ch != static_cast<unsigned char>(area[i])
                                : !(now == before->cells[index / 80][index % 80]))
                std::abort();
        }
    }
    return 0;
}

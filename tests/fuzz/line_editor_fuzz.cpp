// Arbitrary keys into read_line at an arbitrary position and capacity: the
// line never passes its capacity, the buffer's guard stays untouched, and the
// cursor stays on the grid.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "toolkit/console.h"
#include "toolkit/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    mq::script_console con(data[0] & 1);
    con.record(false);
    const int column = data[1] % 82;
    const int row = data[2] % 27;
    const int capacity = 1 + data[3] % 64;
    con.type(std::string(reinterpret_cast<const char*>(data + 4), size - 4));
    char area[64 + 16];
    std::memset(area, '#', sizeof area);
    mq::move_cursor(column, row);
    while (mq::read_line(area, capacity)) {
        if (std::strlen(area) > static_cast<std::size_t>(capacity - 1)) std::abort();
        for (std::size_t i = static_cast<std::size_t>(capacity); i < sizeof area; ++i) {
            if (area[i] != '#') std::abort();
        }
        const mq::screen_grid& grid = mq::console_grid();
        if (grid.cursor_column < 1 || grid.cursor_column > 80 || grid.cursor_row < 1 ||
            grid.cursor_row > 25) {
            std::abort();
        }
    }
    return 0;
}

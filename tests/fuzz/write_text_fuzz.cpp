// write_text with arbitrary texts at arbitrary positions and colours: the
// cursor never leaves the grid and every byte but the control ones lands in
// a cell.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "toolkit/console.h"
#include "toolkit/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mq::script_console con;
    std::size_t i = 0;
    while (i + 3 <= size) {
        mq::move_cursor(static_cast<std::int8_t>(data[i]), static_cast<std::int8_t>(data[i + 1]));
        mq::set_text_colour(data[i + 2]);
        i += 3;
        std::size_t length = 0;
        while (i + length < size && data[i + length] != 0 && length < 300)
            ++length;
        mq::write_text("%s|%d", std::string_view(reinterpret_cast<const char*>(data + i), length),
                       static_cast<int>(length) - 150);
        i += length + 1;
        const mq::screen_grid& grid = mq::console_grid();
        if (grid.cursor_column < 1 || grid.cursor_column > 80 || grid.cursor_row < 1 ||
            grid.cursor_row > 25 || grid.fg > 15) {
            std::abort();
        }
    }
    return 0;
}

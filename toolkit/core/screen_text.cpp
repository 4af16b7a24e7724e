/*
 * Converts one grid row to UTF-8 without its trailing blanks.
 */
#include "toolkit/screen_text.h"

#include "toolkit/cp437.h"

namespace mq {

std::size_t row_as_utf8(const screen_grid& grid, int row, char* out) {
    int last = screen_columns;
    // Columns count from 1, so a blank row ends at 0 and yields length 0. No terminator is
    // written; callers need the returned length.
    while (last > 0) {
        const unsigned char ch = grid.at(last, row).ch;
        if (ch != ' ' && ch != 0) break;
        --last;
    }
    std::size_t length = 0;
    for (int column = 1; column <= last; ++column) {
        length += cp437_to_utf8(grid.at(column, row).ch, out + length);
    }
    return length;
}

}  // namespace mq

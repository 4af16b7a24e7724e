// The grid as plain text: for batch output and for tests.
#pragma once

#include <cstddef>

#include "toolkit/grid.h"

namespace mq {

// Bytes needed for one row by row_as_utf8.
inline constexpr std::size_t row_utf8_capacity = screen_columns * 3;

// Writes row (1 to 25) as UTF-8 with its trailing spaces removed; returns the
// length. out must hold row_utf8_capacity bytes.
std::size_t row_as_utf8(const screen_grid& grid, int row, char* out);

}  // namespace mq

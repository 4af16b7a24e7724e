// The three screen routines that give every program the same look: the
// title frame, a double-line box, and the arrow-key menu selector.
#pragma once

#include <cstdint>

#include "toolkit/console.h"

namespace mq {

// The suite's name and version: the title on every program's top row, and
// the first words of the messages the console layer shows in their place.
inline constexpr char suite_title[] = "Morvalinqua v1.12";

// The selector state. The caller sets all four before select_from_menu;
// afterwards menu_row holds the chosen row. Each program has its own copy.
extern std::int16_t menu_column;      // just right of the box's left edge
extern std::int16_t menu_row;         // the pointer's row; on return, the choice
extern std::int16_t menu_top_row;     // first selectable row
extern std::int16_t menu_bottom_row;  // last selectable row

// Clears the screen and draws the yellow title and the rules on rows 2 and
// 24. Leaves the colour white and the cursor at (1, 25).
void draw_title_frame();

// A double-line frame with corners top-left (c1, r1), top-right (c2, r2),
// bottom-left (c3, r3), bottom-right (c4, r4). Leaves the colour white.
void draw_box(int c1, int r1, int c2, int r2, int c3, int r3, int c4, int r4);

// Moves the pointer with Up and Down (wrapping) until Enter or Escape, and
// leaves the colour black. Returns false, with menu_row unchanged, when the
// input ended instead.
bool select_from_menu();

// Writes count spaces at the cursor: the way messages are erased.
void write_spaces(int count);

// Moves to (column, row) and writes text there.
void write_at(int column, int row, const char* text);

// Writes count texts, one after another, each as move_cursor(column, row)
// and write_text("%s", text) would with row one more each time: a row past
// the last leaves the cursor where it is, and the screen scrolls. Text i is
// at texts + i * size and holds at most size bytes. A text that would have
// scrolled away before the last one is written is not stored at all, so a
// long list costs what its last screenful costs; the screen, the cursor and
// the bells are as the writes leave them.
void write_rows(int column, std::int32_t first_row, const char* texts, std::size_t size,
                std::int32_t count);

}  // namespace mq

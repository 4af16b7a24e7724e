#include "toolkit/screen.h"

#include <cstring>
#include <string_view>

#include "toolkit/backend.h"
#include "toolkit/grid.h"

namespace mq {

std::int16_t menu_column = 0;
std::int16_t menu_row = 0;
std::int16_t menu_top_row = 0;
std::int16_t menu_bottom_row = 0;

namespace {

constexpr char pointer[] = "\xCC\xCD\xCD\xCD\xCD>";  // ╠════>
// As long as pointer, so it covers every cell; its first byte restores the box border that the
// pointer overwrote.
constexpr char pointer_eraser[] = "\xBA     ";       // ║ and five spaces
constexpr char double_rule = '\xCD';

// A row of the rule glyph, as a text of 80 of them writes it.
void write_rule() {
    grid_fill(console_grid(), static_cast<unsigned char>(double_rule), 80);
}

void write_glyph_at(int column, int row, const char* glyph) {
    move_cursor(column, row);
    write_text("%s", glyph);
}

}  // namespace

void write_spaces(int count) {
    grid_fill(console_grid(), ' ', count);
}

void write_rows(int column, std::int32_t first_row, const char* texts, std::size_t size,
                std::int32_t count) {
    screen_grid& grid = console_grid();
    const auto text_of = [&](std::int32_t i) {
        const char* text = texts + static_cast<std::size_t>(i) * size;
        return std::string_view(text, strnlen(text, size));
    };
    const auto moved = [&](grid_course& course, std::int32_t row) {
        if (column >= 1 && column <= screen_columns && row >= 1 && row <= screen_rows) {
            course.column = column;
            course.row = row;
        }
    };
    // The writes followed once for how often they scroll in all...
    grid_course course = grid_course_of(grid);
    for (std::int32_t i = 0; i < count; ++i) {
        moved(course, first_row + i);
        const std::string_view text = text_of(i);
        grid_follow(course, text.data(), text.size());
    }
    // ...and again up to the first text after which they still scroll a
    // whole screen away: nothing written before it stays on the screen.
    const std::int64_t all = course.scrolls;
    std::int32_t first = 0;
    course = grid_course_of(grid);
    for (; first < count; ++first) {
        grid_course after = course;
        moved(after, first_row + first);
        const std::string_view text = text_of(first);
        grid_follow(after, text.data(), text.size());
        if (all - after.scrolls < screen_rows) break;
        course = after;
    }
    if (first > 0) {
        grid.cursor_column = course.column;
        grid.cursor_row = course.row;
        grid.pending_bells += course.bells;
    }
    for (std::int32_t i = first; i < count; ++i) {
        move_cursor(column, first_row + i);
        write_text("%s", text_of(i));
    }
}

void write_at(int column, int row, const char* text) {
    move_cursor(column, row);
    write_text("%s", text);
}

void draw_title_frame() {
    clear_screen();
    set_text_colour(colour_yellow);
    write_text("%s", suite_title);
    move_cursor(1, 2);
    write_rule();
    move_cursor(1, 24);
    write_rule();
    set_text_colour(colour_white);
}

void draw_box(int c1, int r1, int c2, int r2, int c3, int r3, int c4, int r4) {
    set_text_colour(colour_yellow);
    for (int c = c1; c < c2; ++c) {
        write_glyph_at(c, r1, "\xCD");
        write_glyph_at(c, r3, "\xCD");
    }
    for (int r = r1; r < r3; ++r) {
        write_glyph_at(c1, r, "\xBA");
        write_glyph_at(c2, r, "\xBA");
    }
    // Corners come last because both loops also write on corner cells. They meet the edges only
    // when r2 equals r1, c3 equals c1, c4 equals c2 and r4 equals r3.
    write_glyph_at(c1, r1, "\xC9");
    write_glyph_at(c2, r2, "\xBB");
    write_glyph_at(c3, r3, "\xC8");
    write_glyph_at(c4, r4, "\xBC");
    set_text_colour(colour_white);
}

// Each pass takes two key reads: the first ends the menu or is dropped, the second is compared
// with the arrow scan codes. Escape returns true just as Enter does; false means only that input
// ended.
bool select_from_menu() {
    for (;;) {
        set_text_colour(colour_yellow);
        write_glyph_at(menu_column - 1, menu_row, pointer);
        set_text_colour(colour_black);
        const int first = read_key();
        if (first == key_end_of_input) return false;
        if (first == key_escape || first == key_enter) return true;
        set_text_colour(colour_yellow);
        write_glyph_at(menu_column - 1, menu_row, pointer_eraser);
        set_text_colour(colour_white);
        const int second = read_key();
        if (second == key_end_of_input) return false;
        if (second == scan_up) {
            --menu_row;
            if (menu_row < menu_top_row) menu_row = menu_bottom_row;
        }
        if (second == scan_down) {
            ++menu_row;
            // Wraps round: with limits 5 and 8, moving down from 8 gives 9, which becomes 5.
            if (menu_row > menu_bottom_row) menu_row = menu_top_row;
        }
    }
}

}  // namespace mq

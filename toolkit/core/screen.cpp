/*
 * Draws the suite's text screens from CP437 bytes: a titled frame, double-line boxes and a pointer
 * menu. The four menu globals carry the menu's state: column, row and row limits must be set
 * before select_from_menu runs, and menu_row holds the chosen row when it returns.
 */
#include "toolkit/screen.h"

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

void write_rule() {
    char rule[81];
    for (int i = 0; i < 80; ++i)
        rule[i] = double_rule;
    rule[80] = '\0';
    write_text("%s", rule);
}

void write_glyph_at(int column, int row, const char* glyph) {
    move_cursor(column, row);
    write_text("%s", glyph);
}

}  // namespace

void write_spaces(int count) {
    grid_fill(console_grid(), ' ', count);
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

// The renderer: its bytes, replayed into a model terminal, must leave the
// terminal showing the grid, in every window size and view.
#include "toolkit/renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "terminal_model.h"
#include "toolkit/grid.h"

namespace mq {
namespace {

using test::terminal_model;

void put_text(screen_grid& grid, const std::string& text) {
    for (const char ch : text)
        grid_put(grid, static_cast<unsigned char>(ch));
}

// A grid whose rows 1 to rows say "row N".
screen_grid numbered_rows(int rows) {
    screen_grid grid;
    for (int row = 1; row <= rows; ++row) {
        grid_move(grid, 1, row);
        put_text(grid, "row " + std::to_string(row));
    }
    return grid;
}

// Sends one frame to the model and checks the cells and the cursor in the
// view the renderer chose: the whole grid in 25 rows or more; at 24 rows
// one that starts at row 1 or 2 and shows the cursor on row 25 (which rows
// other grids get, At24RowsTheViewFollowsRow25 tells).
void show_and_check(renderer& r, terminal_model& model, const screen_grid& grid, int rows,
                    int bells = 0) {
    const int bells_before = model.bells();
    r.render(grid, bells);
    model.feed(std::string_view(r.data(), r.size()));
    r.clear();
    ASSERT_EQ(model.error(), "");
    const int view_rows = std::min(rows, screen_rows);
    const int first_row = r.first_row();
    if (rows >= screen_rows) {
        ASSERT_EQ(first_row, 1);
    } else {
        ASSERT_TRUE(first_row == 1 || first_row == 2) << first_row;
        if (grid.cursor_row == screen_rows) {
            ASSERT_EQ(first_row, 2) << "the cursor is on row 25";
        }
    }
    ASSERT_EQ(test::difference(model, grid, first_row, view_rows), "");
    const int cursor_row = grid.cursor_row - first_row + 1;
    const bool cursor_in_view = cursor_row >= 1 && cursor_row <= view_rows;
    EXPECT_EQ(model.cursor_visible(), cursor_in_view);
    if (cursor_in_view) {
        EXPECT_EQ(model.cursor_column(), grid.cursor_column);
        EXPECT_EQ(model.cursor_row(), cursor_row);
    }
    EXPECT_EQ(model.bells() - bells_before, std::min(bells, 3));
    EXPECT_TRUE(model.scrolls() == 0 || rows == renderer::needed_rows)
        << "only the 24-row view may scroll the terminal";
}

cell random_cell(std::mt19937& random) {
    static constexpr unsigned char glyphs[] = {' ',  ' ',  ' ',  ' ',  ' ',  'a',  'Z', '>',
                                               0xCD, 0xBA, 0xC9, 0x01, 0x00, 0xFF, 0xDB};
    static constexpr unsigned char colours[] = {7, 7, 14, 15, 15, 0};
    cell c;
    c.ch = glyphs[random() % sizeof glyphs];
    c.fg = random() % 8 == 0 ? static_cast<unsigned char>(random() % 16)
                             : colours[random() % sizeof colours];
    c.bg = random() % 16 == 0 ? static_cast<unsigned char>(random() % 16) : 0;
    return c;
}

// One random step of what programs do to the grid between two frames.
void change_grid(screen_grid& grid, std::mt19937& random) {
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    switch (pick(7)) {
        case 0:  // a few cells here and there
            for (int i = pick(12); i >= 0; --i)
                grid.cells[pick(screen_rows)][pick(screen_columns)] = random_cell(random);
            break;
        case 1:  // a new screen, mostly blank
            for (auto& row : grid.cells) {
                for (cell& c : row)
                    c = pick(4) == 0 ? random_cell(random) : cell{};
            }
            break;
        case 2:  // typing at the cursor, across row ends and scrolls
            for (int i = pick(90); i >= 0; --i)
                grid_put(grid, static_cast<unsigned char>('a' + pick(26)));
            return;
        case 3:  // row 25 filled or emptied, the cursor with it
            for (cell& c : grid.cells[screen_rows - 1])
                c = pick(2) == 0 ? cell{} : random_cell(random);
            break;
        case 4:  // a run of text in one colour
            grid.fg = static_cast<unsigned char>(pick(16));
            grid_move(grid, 1 + pick(screen_columns), 1 + pick(screen_rows));
            for (int i = pick(40); i >= 0; --i)
                grid_put(grid, static_cast<unsigned char>(pick(2) == 0 ? ' ' : 0xB0 + pick(40)));
            return;
        case 5: {  // the last column written, the cursor left just before it
            const int row = 1 + pick(screen_rows);
            grid.cells[row - 1][screen_columns - 1] = random_cell(random);
            grid_move(grid, screen_columns - pick(4), row);
            return;
        }
        default:  // only the cursor moves
            break;
    }
    grid_move(grid, 1 + pick(screen_columns), 1 + pick(screen_rows));
}

struct window {
    int columns;
    int rows;
    bool newline_returns = false;  // output processing on: LF is CR LF
};

TEST(Renderer, RandomFramesLeaveTheTerminalShowingTheGrid) {
    const window windows[] = {{80, 25}, {80, 24},       {81, 24},      {120, 40},
                              {81, 25}, {80, 25, true}, {80, 24, true}};
    for (const window w : windows) {
        for (unsigned seed = 1; seed <= 20; ++seed) {
            SCOPED_TRACE(std::to_string(w.columns) + "x" + std::to_string(w.rows) +
                         (w.newline_returns ? " LF as CR LF" : "") + " seed " +
                         std::to_string(seed));
            std::mt19937 random(seed);
            auto r = std::make_unique<renderer>();
            r->resize(w.columns, w.rows);
            r->set_newline_returns(w.newline_returns);
            auto model =
                std::make_unique<terminal_model>(w.columns, w.rows, U'#', w.newline_returns);
            screen_grid grid;
            for (int frame = 0; frame < 60; ++frame) {
                if (random() % 25 == 0) {
                    // Back from a stop or a hand-over: the terminal holds anything.
                    r->invalidate();
                    model = std::make_unique<terminal_model>(w.columns, w.rows, U'%',
                                                             w.newline_returns);
                }
                change_grid(grid, random);
                show_and_check(*r, *model, grid, w.rows, static_cast<int>(random() % 5));
                if (testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

TEST(Renderer, At24RowsTheViewFollowsRow25) {
    struct view_case {
        const char* name;
        const char* row_25_text;
        int row_25_background;
        int cursor_row;
        int first_row;
    };
    const view_case cases[] = {
        {"row 25 blank, cursor above", "", 0, 5, 1},
        {"a message on row 25", "Press any key", 0, 5, 2},
        {"the cursor on a blank row 25", "", 0, 25, 2},
        {"a coloured blank on row 25", "", 4, 5, 2},
        {"cursor on row 1 and text on row 25", "x", 0, 1, 2},
    };
    for (const view_case& c : cases) {
        SCOPED_TRACE(c.name);
        screen_grid grid = numbered_rows(24);
        grid_move(grid, 1, 25);
        put_text(grid, c.row_25_text);
        grid.cells[24][79].bg = static_cast<unsigned char>(c.row_25_background);
        grid_move(grid, 3, c.cursor_row);
        auto r = std::make_unique<renderer>();
        r->resize(80, 24);
        terminal_model model(80, 24);
        show_and_check(*r, model, grid, 24);
        EXPECT_EQ(r->first_row(), c.first_row);
        EXPECT_EQ(model.row_text(1), "row " + std::to_string(c.first_row));
        EXPECT_EQ(model.row_text(24), c.first_row == 1 ? "row 24" : c.row_25_text);
    }
}

TEST(Renderer, ASmallWindowShowsANoticeAndTheScreenComesBackWhole) {
    struct small_case {
        window size;
        const char* present;
    };
    const small_case cases[] = {
        {{79, 25}, "Present: 79x25"},
        {{80, 23}, "Present: 80x23"},
        {{40, 10}, "Present: 40x10"},
        {{200, 4}, "Present: 200x4"},
    };
    screen_grid grid;
    put_text(grid, "Morvalinqua v1.12 and a long line of text");
    for (const small_case& c : cases) {
        SCOPED_TRACE(c.present);
        auto r = std::make_unique<renderer>();
        r->set_notice_title("Morvalinqua v1.12");
        r->resize(c.size.columns, c.size.rows);
        EXPECT_TRUE(r->too_small());
        terminal_model small(c.size.columns, c.size.rows);
        r->render(grid);
        small.feed(std::string_view(r->data(), r->size()));
        r->clear();
        EXPECT_EQ(small.error(), "");
        EXPECT_EQ(small.row_text(1), "Morvalinqua v1.12");
        EXPECT_EQ(small.row_text(2), "Window too small.");
        EXPECT_EQ(small.row_text(3), "Needed:  80x24");
        EXPECT_EQ(small.row_text(4), c.present);
        EXPECT_FALSE(small.cursor_visible());
        // The program goes on drawing: the notice stays and nothing is sent.
        grid_put(grid, '!');
        r->render(grid);
        EXPECT_EQ(r->size(), 0u);
        // Grown large enough, the window shows the whole screen again.
        r->resize(80, 25);
        EXPECT_FALSE(r->too_small());
        terminal_model grown(80, 25, U'@');
        show_and_check(*r, grown, grid, 25);
    }
}

// UTF-8 bytes of the glyphs a model shows: what no renderer can do without.
std::size_t glyph_bytes(const terminal_model& model) {
    std::size_t bytes = 0;
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const char32_t ch = model.at(column, row).ch;
            if (ch != U' ') bytes += ch < 0x80 ? 1 : ch < 0x800 ? 2 : 3;
        }
    }
    return bytes;
}

// A boxed menu as the disk manager and the main menu draw it: the yellow
// title frame and box, white entries and prompt, the pointer on entry
// `selected` and the cursor after it.
struct boxed_menu_layout {
    const char* name;
    std::vector<std::string> entries;
    bool select_guide;  // "<── to select." under the prompt
};

const boxed_menu_layout disk_manager_menu{"disk manager",
                                          {"Directory of disk", "Copy a file", "Delete a file",
                                           "Rename a file", "Return to the Main Menu"},
                                          true};
const boxed_menu_layout main_menu{"main menu",
                                  {"Create a program", "Write a program", "Run a program", "Help",
                                   "Disk Manager", "OS Shell", "Exit"},
                                  false};

screen_grid boxed_menu(int selected, const boxed_menu_layout& layout = disk_manager_menu) {
    const int count = static_cast<int>(layout.entries.size());
    screen_grid grid;
    grid.fg = 14;
    put_text(grid, "Morvalinqua v1.12");
    for (const int row : {2, 24}) {
        grid_move(grid, 1, row);
        put_text(grid, std::string(80, '\xCD'));
    }
    grid_move(grid, 19, 4);
    put_text(grid, "\xC9" + std::string(40, '\xCD') + "\xBB");
    for (int row = 5; row < 5 + count; ++row) {
        grid_move(grid, 19, row);
        put_text(grid, row - 5 == selected ? "\xCC\xCD\xCD\xCD\xCD>" : "\xBA");
        grid_move(grid, 60, row);
        put_text(grid, "\xBA");
    }
    grid_move(grid, 19, 5 + count);
    put_text(grid, "\xC8" + std::string(40, '\xCD') + "\xBC");
    grid.fg = 15;
    for (int i = 0; i < count; ++i) {
        grid_move(grid, 25, 5 + i);
        put_text(grid, layout.entries[static_cast<std::size_t>(i)]);
    }
    grid_move(grid, 1, 19);
    put_text(grid, "Please select function you require");
    if (layout.select_guide) {
        grid_move(grid, 1, 20);
        put_text(grid, "<\xC4\xC4\xD9 to select.");
    }
    grid_move(grid, 25, 5 + selected);
    return grid;
}

// A boxed menu costs little on the wire: its first screen not much more than
// its glyphs, and a pointer move, down or up and around the ends, at most
// 40 bytes, with no cursor hidden and shown again around it.
TEST(Renderer, ABoxedMenuCostsLittleOnTheWire) {
    for (const boxed_menu_layout* layout : {&disk_manager_menu, &main_menu}) {
        SCOPED_TRACE(layout->name);
        const int count = static_cast<int>(layout->entries.size());
        auto r = std::make_unique<renderer>();
        r->resize(80, 25);
        terminal_model model(80, 25, U'#');
        screen_grid grid = boxed_menu(0, *layout);
        r->render(grid);
        const std::size_t first_screen = r->size();
        model.feed(std::string_view(r->data(), r->size()));
        r->clear();
        ASSERT_EQ(test::difference(model, grid, 1, 25), "");
        EXPECT_LE(static_cast<double>(first_screen),
                  1.15 * static_cast<double>(glyph_bytes(model)));
        // Down to the last entry, round to the first, and back up round the top.
        std::vector<int> moves;
        for (int i = 1; i < count; ++i)
            moves.push_back(i);
        moves.push_back(0);
        for (int i = count - 1; i >= 0; --i)
            moves.push_back(i);
        for (const int selected : moves) {
            SCOPED_TRACE(selected);
            grid = boxed_menu(selected, *layout);
            r->render(grid);
            const std::string_view bytes(r->data(), r->size());
            EXPECT_LE(bytes.size(), 40u);
            EXPECT_EQ(bytes.find("\x1b[?25"), std::string_view::npos);
            model.feed(bytes);
            r->clear();
            ASSERT_EQ(test::difference(model, grid, 1, 25), "");
            EXPECT_EQ(model.cursor_column(), 25);
            EXPECT_EQ(model.cursor_row(), 5 + selected);
            EXPECT_TRUE(model.cursor_visible());
        }
    }
}

// From a known cursor the renderer reaches one changed cell by the shortest
// move the terminals share: backspaces, a relative move along the row or up
// and down, a move to a row by its number, or a move to the column.
TEST(Renderer, ReachesACellByTheShortestMove) {
    struct move_case {
        int from_column, from_row, to_column, to_row;
        const char* move;
    };
    const move_case cases[] = {
        {5, 7, 3, 7, "\b\b"},          {30, 6, 25, 6, "\x1b[5D"},     {12, 8, 20, 8, "\x1b[8C"},
        {40, 8, 70, 8, "\x1b[70G"},    {20, 10, 19, 5, "\x1b[5A\b"},  {20, 3, 20, 12, "\x1b[9B"},
        {50, 20, 50, 3, "\x1b[3d"},    {61, 12, 19, 6, "\x1b[6;19H"}, {30, 14, 30, 13, "\x1bM"},
        {1, 2, 22, 17, "\x1b[17;22H"}, {40, 8, 22, 1, "\x1b[;22H"},
    };
    for (const move_case& c : cases) {
        SCOPED_TRACE(std::string(c.move));
        auto r = std::make_unique<renderer>();
        r->resize(80, 25);
        terminal_model model(80, 25, U'#');
        screen_grid grid;
        grid_move(grid, 1, 25);
        put_text(grid, "o");  // sets the colours the changed cell is drawn in
        grid_move(grid, c.from_column, c.from_row);
        show_and_check(*r, model, grid, 25);
        grid_move(grid, c.to_column, c.to_row);
        put_text(grid, "X");
        r->render(grid);
        const std::string_view bytes(r->data(), r->size());
        EXPECT_EQ(bytes, std::string(c.move) + "X");
        model.feed(bytes);
        r->clear();
        ASSERT_EQ(model.error(), "");
        ASSERT_EQ(test::difference(model, grid, 1, 25), "");
        EXPECT_EQ(model.cursor_column(), c.to_column + 1);
        EXPECT_EQ(model.cursor_row(), c.to_row);
    }
}

// The cursor is hidden while a frame long enough to arrive in pieces is
// drawn, and shown again at its end; a short frame leaves it alone.
TEST(Renderer, HidesTheCursorOnlyWhileALongFrameIsDrawn) {
    auto r = std::make_unique<renderer>();
    r->resize(80, 25);
    terminal_model model(80, 25);
    screen_grid grid = numbered_rows(3);
    show_and_check(*r, model, grid, 25);
    // Many colours all over: a long frame.
    std::mt19937 random(7);
    for (auto& row : grid.cells) {
        for (cell& c : row)
            c = cell{static_cast<unsigned char>('A' + random() % 26),
                     static_cast<unsigned char>(random() % 16), 0};
    }
    r->render(grid);
    std::string_view bytes(r->data(), r->size());
    ASSERT_GT(bytes.size(), 1400u);
    EXPECT_EQ(bytes.substr(0, 6), "\x1b[?25l");
    EXPECT_EQ(bytes.substr(bytes.size() - 6), "\x1b[?25h");
    model.feed(bytes);
    r->clear();
    EXPECT_EQ(test::difference(model, grid, 1, 25), "");
    EXPECT_TRUE(model.cursor_visible());
    // A few cells far apart: short, so the cursor stays as it is.
    grid.cells[0][0] = cell{'x', 14, 0};
    grid.cells[20][70] = cell{'y', 15, 0};
    grid_move(grid, 5, 12);
    r->render(grid);
    bytes = std::string_view(r->data(), r->size());
    EXPECT_EQ(bytes.find("\x1b[?25"), std::string_view::npos);
    model.feed(bytes);
    r->clear();
    EXPECT_EQ(test::difference(model, grid, 1, 25), "");
    EXPECT_EQ(model.cursor_column(), 5);
    EXPECT_EQ(model.cursor_row(), 12);
}

// A typed ASCII character costs about what it costs a shell's line editor:
// the glyph alone, the cursor being where it should be after it.
TEST(Renderer, ATypedCharacterCostsAtMostFourBytes) {
    for (const int rows : {25, 24}) {
        SCOPED_TRACE(rows);
        screen_grid grid;
        grid.fg = 14;
        put_text(grid, "Morvalinqua v1.12");
        grid.fg = 15;
        grid_move(grid, 1, 5);
        put_text(grid, "CMND> ");
        auto r = std::make_unique<renderer>();
        r->resize(80, rows);
        terminal_model model(80, rows);
        show_and_check(*r, model, grid, rows);
        for (const char ch : std::string("program 10 a b")) {
            grid_put(grid, static_cast<unsigned char>(ch));
            r->render(grid);
            EXPECT_LE(r->size(), 4u) << "typing '" << ch << "'";
            model.feed(std::string_view(r->data(), r->size()));
            r->clear();
        }
        EXPECT_EQ(test::difference(model, grid, 1, rows), "");
        EXPECT_EQ(model.cursor_column(), grid.cursor_column);
    }
}

TEST(Renderer, FinishingLeavesTheScreenAndGivesTheShellARow) {
    struct finish_case {
        window size;
        int shell_row;  // where the cursor is left
        int rows_kept;  // rows that still show the grid
        int first_row;  // the grid row on the terminal's first row
    };
    const finish_case cases[] = {
        {{80, 25}, 25, 24, 1},
        {{80, 24}, 24, 23, 2},  // row 25 holds text: the view shows it
        {{100, 40}, 26, 25, 1},
    };
    for (const finish_case& c : cases) {
        SCOPED_TRACE(c.shell_row);
        screen_grid grid = numbered_rows(25);
        grid_move(grid, 9, 3);
        auto r = std::make_unique<renderer>();
        r->resize(c.size.columns, c.size.rows);
        terminal_model model(c.size.columns, c.size.rows);
        r->finish(grid);
        model.feed(std::string_view(r->data(), r->size()));
        EXPECT_EQ(model.error(), "");
        EXPECT_EQ(model.scrolls(), 0);
        EXPECT_EQ(model.cursor_row(), c.shell_row);
        EXPECT_EQ(model.cursor_column(), 1);
        EXPECT_TRUE(model.cursor_visible());
        EXPECT_EQ(test::difference(model, grid, c.first_row, c.rows_kept), "");
        EXPECT_EQ(model.row_text(c.shell_row), "");
        EXPECT_EQ(model.at(1, c.shell_row).bg, -1) << "the shell's row has its own colours";
    }
}

}  // namespace
}  // namespace mq

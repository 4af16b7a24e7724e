// Every program fed 20,000 random keys and lines: random bytes, escape
// sequences whole and cut short, Ctrl characters, UTF-8, long lines and the
// words each program knows. Nothing may crash or hang, and at every wait the
// cursor is on the 80x25 grid and every cell is in a colour pair that the
// suite's screens use.
// The seed is fixed, so a failure comes back the same way every time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "creator/creator.h"
#include "diskmgr/diskmgr.h"
#include "editor/editor.h"
#include "helpview/helpview.h"
#include "mq/main_menu.h"
#include "runner/runner.h"
#include "tests/support/fresh_directory.h"
#include "toolkit/console.h"
#include "toolkit/script.h"

namespace mq {
namespace {

namespace fs = std::filesystem;

constexpr int key_count = 20000;

// The colour pairs the suite's screens are drawn in: black, grey, yellow or
// white text on black. Any other pair in a cell was never written by a screen
// (a stray write into the grid, a cell left unset).
bool suite_colours(unsigned char fg, unsigned char bg) {
    return bg == colour_black &&
           (fg == colour_black || fg == colour_grey || fg == colour_yellow || fg == colour_white);
}

// Looks at the grid each time the program waits; the first fault found is
// kept, to be shown.
class checking_console final : public script_console {
  public:
    using script_console::script_console;

    void program_waits(const screen_grid& grid) override {
        ++waits;
        if (grid.cursor_column < 1 || grid.cursor_column > screen_columns || grid.cursor_row < 1 ||
            grid.cursor_row > screen_rows) {
            fault("cursor at column " + std::to_string(grid.cursor_column) + ", row " +
                  std::to_string(grid.cursor_row));
        }
        if (!suite_colours(grid.fg, grid.bg))
            fault(colours("the current colour pair", grid.fg, grid.bg));
        for (int r = 0; r < screen_rows; ++r) {
            for (int c = 0; c < screen_columns; ++c) {
                const cell& at = grid.cells[r][c];
                if (!suite_colours(at.fg, at.bg)) {
                    fault(
                        colours("row " + std::to_string(r + 1) + " column " + std::to_string(c + 1),
                                at.fg, at.bg));
                }
            }
        }
    }

    long waits = 0;
    long faults = 0;
    std::string first_fault;

  private:
    static std::string colours(const std::string& where, unsigned char fg, unsigned char bg) {
        return where + ": colour " + std::to_string(fg) + " on " + std::to_string(bg);
    }

    void fault(const std::string& what) {
        if (faults++ == 0) first_fault = what + " at wait " + std::to_string(waits);
    }
};

const std::vector<std::string> sequences = {"\x1b[A",     "\x1b[B",
                                            "\x1b[C",     "\x1b[D",
                                            "\x1bOA",     "\x1bOB",
                                            "\x1b[H",     "\x1b[F",
                                            "\x1bOH",     "\x1bOF",
                                            "\x1b[1~",    "\x1b[4~",
                                            "\x1b[7~",    "\x1b[8~",
                                            "\x1b[2~",    "\x1b[3~",
                                            "\x1b[5~",    "\x1b[6~",
                                            "\x1bOP",     "\x1bOS",
                                            "\x1b[11~",   "\x1b[15~",
                                            "\x1b[21~",   "\x1b[[A",
                                            "\x1b[[E",    "\x1b[1;5A",
                                            "\x1b[15;2~", "\x1b[1;2P",
                                            "\x1b[",      "\x1bO",
                                            "\x1b[1;",    "\x1b[99~",
                                            "\x1b\x1b",   "\x1b[;;;;;;;;;;;;;;;;;;;;;;;;;;;;m",
                                            "\x1b[200~",  "\x1b]0;x\a"};

// Writes random input into a console, item by item. Every name a program
// could take as a path stays in the working directory: no byte is a slash
// or a backslash, and the directory's parent is the test's own.
class random_keys {
  public:
    random_keys(unsigned seed, std::vector<std::string> words, int word_share, bool line_mode)
        : rng_(seed),
          words_(std::move(words)),
          word_share_(word_share),
          enter_(line_mode ? "\n" : "\r") {}

    void fill(script_console& con, int count) {
        for (int i = 0; i < count; ++i)
            add_item(con);
    }

  private:
    int below(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

    char safe(int byte) { return byte == '/' || byte == '\\' ? '.' : static_cast<char>(byte); }

    std::string text(int length) {
        std::string bytes;
        for (int i = 0; i < length; ++i)
            bytes.push_back(safe(below(8) == 0 ? below(256) : 32 + below(95)));
        return bytes;
    }

    std::string utf8() {
        static const char* const characters[] = {
            "é", "╔", "═", "€", "😀", "\xc3", "\xe2\x95", "\x80", "\xff", "\xf0\x9f\x98"};
        return characters[below(10)];
    }

    void add_item(script_console& con) {
        if (!words_.empty() && below(100) < word_share_) {
            con.line(words_[static_cast<std::size_t>(below(static_cast<int>(words_.size())))]);
            return;
        }
        const int kind = below(100);
        if (kind < 15) {
            con.type(std::string(1, safe(below(256))));
        } else if (kind < 30) {
            con.type(
                sequences[static_cast<std::size_t>(below(static_cast<int>(sequences.size())))]);
        } else if (kind < 38) {
            con.type(std::string(1, static_cast<char>(below(8) == 0 ? 127 : below(32))));
        } else if (kind < 43) {
            con.type(utf8());
        } else if (kind < 50) {
            // A lone Escape: the input goes quiet after it.
            con.type("\x1b").pause();
        } else if (kind < 65) {
            con.type(std::string(below(2) == 0 ? keys::down : keys::up));
        } else if (kind < 75) {
            con.type(enter_);
        } else if (kind < 99) {
            con.type(text(below(60)) + enter_);
        } else {
            con.type(text(40 + below(2500)) + enter_);
        }
    }

    std::mt19937 rng_;
    std::vector<std::string> words_;
    int word_share_;  // in percent of the items
    std::string enter_;
};

// Starts nothing, and says so now and then.
class idle_launcher final : public main_menu::launcher {
  public:
    bool run(main_menu::program, main_menu::place) override { return ++starts % 3 != 0; }
    int starts = 0;
};

struct program_case {
    const char* name;
    void (*prepare)();
    void (*run)();
    std::vector<std::string> words;  // lines the program knows
    int word_share;                  // how many items are such lines, in percent
};

void write(const char* name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

void no_files() {}

void program_files() {
    write("A.MQP",
          "CLS\r\nPRINT\r\nWelcome\r\nASK\r\nDoes it start?\r\nIF\r\nNO\r\nNo\r\nYes\r\n"
          "PAUSE\r\nCONCLUSIONS\r\nEND\r\n");
    std::mt19937 rng(7);
    const char* const lines[] = {"CLS",
                                 "PAUSE",
                                 "PRINT",
                                 "ASK",
                                 "IF",
                                 "CONCLUSIONS",
                                 "END",
                                 "yes",
                                 "no",
                                 "",
                                 "A message of some length",
                                 "PRINT",
                                 "ASK",
                                 "IF"};
    std::string program;
    for (int i = 0; i < 600; ++i)
        program +=
            std::string(lines[rng() % 14]) + (rng() % 9 == 0 ? std::string(50, 'x') : "") + "\r\n";
    write("B.MQP", program);
    std::string noise;
    for (int i = 0; i < 5000; ++i)
        noise.push_back(static_cast<char>(rng() % 256));
    write("C.MQP", noise);
}

void help_file() {
    fs::copy_file(MQ_SOURCE "/helpview/mq.hlp", "mq.hlp");
}

void disk_files() {
    write("a.txt", "first file\r\n");
    write("b.txt", std::string(5000, 'b'));
    write("readme", "");
    fs::create_directory("sub");
    write("sub/c.txt", "in sub");
    fs::create_symlink("/dev/full", "full");
}

void run_mq() {
    idle_launcher starter;
    main_menu::run_main_menu(starter);
}

const program_case programs[] = {
    {"editor",
     no_files,
     editor::run_editor,
     {"HELP", "PROG", "START", "SAVE", "FINISH", "CLS", "PRINT", "ASK", "IF", "END", "CONCLUSIONS",
      "PAUSE", "REM", "prog", "start", "A", "B"},
     15},
    {"runner", program_files, runner::run_runner, {"A", "B", "C", "missing", "yes", "no"}, 50},
    {"creator", no_files, creator::run_creator, {"A", "setup", "full", "Title"}, 10},
    {"helpview", help_file, helpview::run_helpview, {}, 0},
    {"mq", no_files, run_mq, {}, 0},
    {"diskmgr",
     disk_files,
     diskmgr::run_diskmgr,
     {"a.txt", "b.txt",  "*.*", "*.txt", "*.bak", "?.txt", "sub", "sub\\*.*",    "C:",      "full",
      "nul",   "readme", "new", "y",     "n",     "a",     "..",  "a.txt > nul", "\"a b\"", "a|b"},
     15},
};

struct random_case {
    const program_case* program;
    bool line_mode;
};

// Random keys in the disk manager copy, rename and delete: confined or not at all.
class RandomKeys : public test_support::fresh_directory,
                   public ::testing::WithParamInterface<random_case> {
  public:
    RandomKeys() : fresh_directory(true) {}
};

TEST_P(RandomKeys, NeitherCrashNorHangAndTheCursorStaysOnTheGrid) {
    const program_case& program = *GetParam().program;
    // One level down, so that ".." is still the test's own directory.
    fs::create_directory("work");
    fs::current_path("work");
    program.prepare();

    checking_console con(GetParam().line_mode);
    con.record(false);
    random_keys(2026, program.words, program.word_share, GetParam().line_mode).fill(con, key_count);
    // A program that ends is started again until every key is used.
    int runs = 0;
    while (!input_ended()) {
        const long waits = con.waits;
        program.run();
        ++runs;
        ASSERT_GT(con.waits, waits) << "run " << runs << " ended without reading anything";
    }
    EXPECT_EQ(con.faults, 0) << "first: " << con.first_fault;
    EXPECT_GT(con.waits, key_count / 20);
    const screen_grid& grid = console_grid();
    EXPECT_GE(grid.cursor_column, 1);
    EXPECT_LE(grid.cursor_column, screen_columns);
    EXPECT_GE(grid.cursor_row, 1);
    EXPECT_LE(grid.cursor_row, screen_rows);
}

std::vector<random_case> all_cases() {
    std::vector<random_case> cases;
    for (const program_case& program : programs) {
        cases.push_back({&program, false});
        cases.push_back({&program, true});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, RandomKeys, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<random_case>& test) {
                             return std::string(test.param.program->name) +
                                    (test.param.line_mode ? "_lines" : "_keys");
                         });

}  // namespace
}  // namespace mq

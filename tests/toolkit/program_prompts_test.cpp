// The programs' prompts and key waits, driven in-process. The waits where
// any key goes on take an extended key whole, so its scan code neither lands
// in the next typed line nor reaches the menu selector as a key of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "creator/creator.h"
#include "diskmgr/diskmgr.h"
#include "editor/editor.h"
#include "helpview/helpview.h"
#include "mq/main_menu.h"
#include "runner/runner.h"
#include "tests/support/fresh_directory.h"
#include "toolkit/script.h"

namespace mq {
namespace {

// The disk manager's prompts run its commands: confined or not at all.
class ProgramPrompts : public test_support::fresh_directory {
  public:
    ProgramPrompts() : fresh_directory(true) {}
};

const std::string up(keys::up);

// The menu pointer's joint stands on the box's left edge at (column, row).
bool pointer_at(const screen_grid& grid, int column, int row) {
    return grid.at(column, row).ch == 0xCC;
}

TEST_F(ProgramPrompts, TheEditorsMessageTakesAnArrowWhole) {
    script_console con;
    con.line("xyz").type(up).line("finish");
    editor::run_editor();
    // FINISH was recognised: the editor ended on the screen it was typed on.
    EXPECT_EQ(con.row(5), "CMND> finish");
    EXPECT_EQ(con.waits().size(), 3u);
}

TEST_F(ProgramPrompts, TheRunnersPauseTakesAnArrowWhole) {
    write_file("t.MQP", "PAUSE\r\nASK\r\nDoes it start?\r\nEND\r\n");
    script_console con;
    con.line("t").type(up).line("no");
    runner::run_runner();
    EXPECT_STREQ(runner::state.typed_answer, "no");
}

TEST_F(ProgramPrompts, AWaitBeforeAMenuLeavesTheSelectorNothing) {
    struct refusing_launcher : main_menu::launcher {
        bool run(main_menu::program, main_menu::place) override { return false; }
    };
    write_file("mq.hlp", "help\n");
    const struct {
        const char* program;
        std::string keys;
        void (*run)();
        int pointer_column;
        int pointer_row;
    } cases[] = {
        {"helpview, after a topic", "\r" + up, helpview::run_helpview, 4, 6},
        {"diskmgr, after a failed copy", std::string(keys::down) + "\r" + "nothere\rx\r" + up,
         diskmgr::run_diskmgr, 19, 5},
        {"mq, after a program that cannot start", "\r" + up,
         [] {
             refusing_launcher refusing;
             main_menu::run_main_menu(refusing);
         },
         19, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        script_console con;
        con.type(c.keys);
        c.run();
        // The menu came back and waits with its pointer drawn; a scan code
        // taken as the selector's first key would have removed the pointer.
        EXPECT_TRUE(pointer_at(con.waits().back(), c.pointer_column, c.pointer_row));
    }
}

// The 139 characters taken fill rows 24 and 25 up to the last cell while
// they are typed; when the line ends, what wrapped onto row 25 goes, so no
// cell of it stays beyond the 67 the next prompt clears there.
TEST_F(ProgramPrompts, AnOverLongCommandStopsAtTheLastCellAndLeavesNothingBehind) {
    script_console con;
    con.line("prog").line("start").line(std::string(150, 'x')).type("k");
    editor::run_editor();
    const screen_grid& refused = con.waits()[con.waits().size() - 2];
    EXPECT_EQ(script_console::row(refused, 1), "Morvalinqua v1.12");
    EXPECT_EQ(script_console::row(refused, 24), "Command for line 1> " + std::string(60, 'x'));
    EXPECT_EQ(script_console::row(refused, 25), "Command not recognised.  Press any key");
    const screen_grid& next_prompt = con.waits().back();
    EXPECT_EQ(script_console::row(next_prompt, 24), "Command for line 1>");
    EXPECT_EQ(script_console::row(next_prompt, 25), "");
    EXPECT_EQ(con.bells(), 11);
}

// Tab at a name prompt never fills in a name the field cannot hold: a cut
// name would open or write another file. The bell, and the text stays.
TEST_F(ProgramPrompts, TabLeavesANameTheFieldCannotHold) {
    const std::string long_name(30, 'a');
    write_file(long_name + ".MQP", "PAUSE\r\n");
    const struct {
        const char* prompt;
        std::string keys;
        void (*run)();
        const char* (*stored)();
    } cases[] = {
        {"runner", "a\t\r", runner::run_runner,
         []() -> const char* { return runner::state.program_filename; }},
        {"SAVE", "save\ra\t\rfinish\r", editor::run_editor,
         []() -> const char* { return editor::state.program_filename; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prompt);
        script_console con;
        con.type(c.keys);
        c.run();
        EXPECT_EQ(std::string(c.stored()).substr(0, 2), "a.") << c.stored();
        EXPECT_GE(con.bells(), 1);
        EXPECT_EQ(contents(long_name + ".MQP"), "PAUSE\r\n");
        EXPECT_FALSE(std::filesystem::exists(std::string(23, 'a') + ".MQP"));
    }
}

TEST_F(ProgramPrompts, TheEditorRecallsCommandsAndArgumentLinesApart) {
    script_console con;
    con.line("prog").line("start").line("print").line("hello");
    // At the next keyword prompt Up gives the last command, at the argument
    // prompt the last argument line.
    con.type(up).line("").type(up).line("");
    editor::run_editor();
    EXPECT_STREQ(editor::state.program_lines[3], "PRINT");
    EXPECT_STREQ(editor::state.program_lines[4], "hello");
    EXPECT_EQ(editor::state.next_line, 5);
}

// The disk manager's questions are answers too: Up recalls the last one.
// Without it the empty line asks again, and the "y" after it deletes.
TEST_F(ProgramPrompts, TheDiskManagersQuestionRecallsTheLastAnswer) {
    write_file("a.txt", "A");
    const std::string down(keys::down);
    const std::string delete_all = down + down + "\r*.*\r";
    script_console con;
    con.type(delete_all + "n\r").type(delete_all + up + "\ry\r");
    diskmgr::run_diskmgr();
    EXPECT_EQ(contents("a.txt"), "A");
}

TEST_F(ProgramPrompts, TabCompletesTheNamesEachPromptTakes) {
    write_file("car.MQP", "END\r\n");
    write_file("xmas.INF", "");
    write_file("notes.txt", "N");
    const struct {
        const char* prompt;
        std::string keys;
        void (*run)();
        const char* (*stored)();
        const char* expected;
    } cases[] = {
        // The runner and SAVE offer program files, the creator setup files,
        // each without the extension it adds itself.
        // The runner found the file: its run screen upper-cased the name.
        {"runner", "c\t\r", runner::run_runner,
         []() -> const char* { return runner::state.program_filename; }, "CAR.MQP"},
        {"SAVE", "save\rc\t\r", editor::run_editor,
         []() -> const char* { return editor::state.program_filename; }, "car.MQP"},
        {"creator", "\t\rtitle\r\r", creator::run_creator,
         []() -> const char* { return creator::state.program_filename; }, "xmas.INF"},
        {"disk manager", std::string(keys::down) + "\rn\t\rcopy.txt\r", diskmgr::run_diskmgr,
         []() -> const char* { return diskmgr::state.first_filename; }, "notes.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prompt);
        script_console con;
        con.type(c.keys);
        c.run();
        EXPECT_STREQ(c.stored(), c.expected);
    }
    EXPECT_EQ(contents("xmas.INF"), "title\r\n");
    EXPECT_EQ(contents("copy.txt"), "N");
}

}  // namespace
}  // namespace mq

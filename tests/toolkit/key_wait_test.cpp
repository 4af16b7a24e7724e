// The waits where any key goes on, in every program: an extended key ends
// the wait whole, so its scan code neither lands in the next typed line nor
// reaches the menu selector as a key of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "diskmgr/diskmgr.h"
#include "editor/editor.h"
#include "helpview/helpview.h"
#include "mq/main_menu.h"
#include "runner/runner.h"
#include "tests/support/fresh_directory.h"
#include "toolkit/script.h"

namespace mq {
namespace {

using KeyWaits = test_support::fresh_directory;

const std::string up(keys::up);

// The menu pointer's joint stands on the box's left edge at (column, row).
bool pointer_at(const screen_grid& grid, int column, int row) {
    return grid.at(column, row).ch == 0xCC;
}

TEST_F(KeyWaits, TheEditorsMessageTakesAnArrowWhole) {
    script_console con;
    con.line("xyz").type(up).line("finish");
    editor::run_editor();
    // FINISH was recognised: the editor ended on the screen it was typed on.
    EXPECT_EQ(con.row(5), "CMND> finish");
    EXPECT_EQ(con.waits().size(), 3u);
}

TEST_F(KeyWaits, TheRunnersPauseTakesAnArrowWhole) {
    write_file("t.MQP", "PAUSE\r\nASK\r\nDoes it start?\r\nEND\r\n");
    script_console con;
    con.line("t").type(up).line("no");
    runner::run_runner();
    EXPECT_STREQ(runner::state.typed_answer, "no");
}

TEST_F(KeyWaits, AWaitBeforeAMenuLeavesTheSelectorNothing) {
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

}  // namespace
}  // namespace mq

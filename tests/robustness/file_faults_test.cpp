// Writes that cannot be done as asked, through the screens a user types at:
// a name of 200 characters for SAVE, the creator, COPY and REN, and COPY and
// REN onto a full disk, onto a directory and into a missing directory. Each
// gets its message (a name too long gets the bell for every refused key),
// the program goes on, and no file is lost or changed but the one asked for.
// The faults of SAVE and the creator themselves are in their own tests.
// Last, files that are no plain files: a FIFO where the runner, the help
// viewer or COPY reads a file's contents is refused at once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "creator/creator.h"
#include "diskmgr/diskmgr.h"
#include "editor/editor.h"
#include "helpview/helpview.h"
#include "runner/runner.h"
#include "tests/diskmgr/disk_fixture.h"
#include "toolkit/console.h"
#include "toolkit/script.h"

namespace mq {
namespace {

namespace fs = std::filesystem;

const std::string down(keys::down);
const std::string long_first(200, 'f');
const std::string long_second(200, 's');
const std::string first_39(39, 'f');

// The editor with a program of two lines, saved under name; then FINISH.
void save_as(script_console& con, const std::string& name) {
    con.line("PROG").line("START").line("CLS").line("END");
    con.line("SAVE").line(name).line("FINISH");
}

// The disk manager's copy (menu row 6) or rename (row 8) with two names,
// then a key for whatever message follows.
void disk_command(script_console& con, int menu_row, const std::string& first,
                  const std::string& second, const std::string& answer = "") {
    for (int row = 5; row < menu_row; ++row)
        con.type(down);
    con.type("\r").line(first).line(second).type(answer).type("k");
}

// True when the program waited with a row that reads exactly text.
bool waited_showing(const script_console& con, const std::string& text) {
    for (const screen_grid& grid : con.waits()) {
        for (int row = 1; row <= screen_rows; ++row) {
            if (script_console::row(grid, row) == text) return true;
        }
    }
    return false;
}

struct fault_case {
    const char* what;
    std::function<void()> prepare;
    std::function<void(script_console&)> type;
    void (*run)();
    std::string message;  // shown at a wait; empty when the bell is the answer
    int bells;
    std::string tree;  // every file afterwards
};

class FileFaults : public diskmgr::InTempDirectory {};

TEST_F(FileFaults, AWriteThatCannotBeDoneIsReportedAndLosesNothing) {
    const std::string duplicate = "Duplicate file name or file not found";
    const fault_case cases[] = {
        {"SAVE, a name of 200 characters", [] {},
         [](script_console& con) { save_as(con, long_first); }, editor::run_editor,
         "Name too long.  Press any key", 177, ""},
        {"the creator, a name of 200 characters", [] {},
         [](script_console& con) { con.line(long_first).line("Title").type("\r"); },
         creator::run_creator, "Name too long.  Press any key", 177, ""},
        {"COPY, names of 200 characters", [] { write_file(first_39, "F"); },
         [](script_console& con) { disk_command(con, 6, long_first, long_second); },
         diskmgr::run_diskmgr, "Name too long", 322, first_39 + "=F\n"},
        {"COPY to a full disk",
         [] {
             write_file("a.txt", "A");
             fs::create_symlink("/dev/full", "full");
         },
         [](script_console& con) { disk_command(con, 6, "a.txt", "full", "y\r"); },
         diskmgr::run_diskmgr, "Insufficient disk space", 0, "a.txt=A\nfull->/dev/full\n"},
        {"COPY into a missing directory", [] { write_file("a.txt", "A"); },
         [](script_console& con) { disk_command(con, 6, "a.txt", "nodir\\a.txt"); },
         diskmgr::run_diskmgr, "Path not found", 0, "a.txt=A\n"},
        {"COPY onto a directory",
         [] {
             write_file("a.txt", "A");
             fs::create_directory("a.bak");
         },
         [](script_console& con) { disk_command(con, 6, "a.txt", "*.bak"); }, diskmgr::run_diskmgr,
         "Access denied", 0, "a.bak/\na.txt=A\n"},
        {"REN, names of 200 characters", [] { write_file(first_39, "F"); },
         [](script_console& con) { disk_command(con, 8, long_first, long_second); },
         diskmgr::run_diskmgr, "Name too long", 322, first_39 + "=F\n"},
        {"REN onto a link to a full disk",
         [] {
             write_file("a.txt", "A");
             fs::create_symlink("/dev/full", "full");
         },
         [](script_console& con) { disk_command(con, 8, "a.txt", "full"); }, diskmgr::run_diskmgr,
         duplicate, 0, "a.txt=A\nfull->/dev/full\n"},
        {"REN onto a directory",
         [] {
             write_file("a.txt", "A");
             fs::create_directory("sub");
         },
         [](script_console& con) { disk_command(con, 8, "a.txt", "sub"); }, diskmgr::run_diskmgr,
         duplicate, 0, "a.txt=A\nsub/\n"},
        {"REN into a missing directory", [] { write_file("a.txt", "A"); },
         [](script_console& con) { disk_command(con, 8, "nodir\\a.txt", "b.txt"); },
         diskmgr::run_diskmgr, duplicate, 0, "a.txt=A\n"},
    };
    for (const fault_case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        script_console con;
        c.type(con);
        c.run();
        EXPECT_TRUE(c.message.empty() || waited_showing(con, c.message)) << c.message;
        EXPECT_EQ(con.bells(), c.bells);
        EXPECT_EQ(tree(), c.tree);
        for (const auto& entry : fs::directory_iterator("."))
            fs::remove_all(entry.path());
    }
}

// Each program runs in a child process that a blocking open would leave
// asleep: after a few seconds that reads "timed out".
TEST_F(FileFaults, AFifoInPlaceOfAFileIsRefusedAtOnce) {
    ASSERT_EQ(mkfifo("ff.MQP", 0666), 0);
    ASSERT_EQ(mkfifo("mq.hlp", 0666), 0);
    write_file("a.txt", "A");
    const struct {
        const char* what;
        void (*type)(script_console&);
        void (*run)();
        std::string message;
    } cases[] = {
        {"the runner, a program file that is a FIFO",
         [](script_console& con) { con.line("ff").type("k"); }, runner::run_runner,
         "Cannot read the program.  Press any key"},
        {"the help viewer, a help file that is a FIFO", [](script_console& con) { con.type("k"); },
         helpview::run_helpview, "Cannot find help file.  Press any key"},
        {"COPY from a FIFO", [](script_console& con) { disk_command(con, 6, "ff.MQP", "b.txt"); },
         diskmgr::run_diskmgr, "File not found - ff.MQP"},
        {"COPY onto a FIFO", [](script_console& con) { disk_command(con, 6, "a.txt", "mq.hlp"); },
         diskmgr::run_diskmgr, "Access denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string seen = diskmgr::in_child(false, [&c] {
            script_console con;
            c.type(con);
            c.run();
            return waited_showing(con, c.message) ? std::string("refused") : con.text();
        });
        EXPECT_EQ(seen, "refused");
    }
    EXPECT_EQ(tree(), "a.txt=A\nff.MQP (special)\nmq.hlp (special)\n");
}

}  // namespace
}  // namespace mq

// The main path of every program, once, in-process through the scripted
// console, for valgrind's memcheck: the editor writes and saves a program,
// the runner runs it, the creator stores its title, the help viewer shows a
// topic, the disk manager lists, copies, renames and deletes, and the main
// menu starts a program and ends. Each path checks what it produced.
#include <gtest/gtest.h>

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

namespace fs = std::filesystem;

const std::string down(keys::down);

// The disk manager's path copies and deletes: confined or not at all.
class MainPath : public test_support::fresh_directory {
  public:
    MainPath() : fresh_directory(true) {}
};

TEST_F(MainPath, EditorThenRunner) {
    {
        script_console con;
        con.line("prog").line("start");
        for (const char* line : {"CLS", "PRINT", "Welcome", "ASK", "Does it start?", "IF", "NO",
                                 "It starts", "Check the battery", "CONCLUSIONS", "END"}) {
            con.line(line);
        }
        con.line("save").line("car").line("finish");
        editor::run_editor();
    }
    EXPECT_EQ(contents("car.MQP"),
              "CLS\r\nPRINT\r\nWelcome\r\nASK\r\nDoes it start?\r\nIF\r\nNO\r\nIt starts\r\n"
              "Check the battery\r\nCONCLUSIONS\r\nEND\r\n");
    script_console con;
    con.line("car").line("no").type(" ");
    runner::run_runner();
    EXPECT_EQ(con.row(6), "    Check the battery");
}

TEST_F(MainPath, Creator) {
    script_console con;
    con.line("car").line("Car fault adviser").type("\r");
    creator::run_creator();
    EXPECT_EQ(contents("car.INF"), "Car fault adviser\r\n");
}

TEST_F(MainPath, HelpViewer) {
    fs::copy_file(MQ_SOURCE "/helpview/mq.hlp", "mq.hlp");
    script_console con;
    con.type("\r").type(" ").type(down + down + down + down + down + "\r");
    helpview::run_helpview();
    ASSERT_GE(con.waits().size(), 3u);
    EXPECT_EQ(script_console::row(con.waits()[1], 25), "Press any key");
    EXPECT_NE(script_console::row(con.waits()[1], 4), "");
}

TEST_F(MainPath, DiskManager) {
    write_file("a.txt", "A");
    script_console con;
    con.type("\r").line("").type(" ");                                // list, a key
    con.type(down + "\r").line("a.txt").line("b.txt");                // copy
    con.type(down + down + down + "\r").line("b.txt").line("c.txt");  // rename
    con.type(down + down + "\r").line("a.txt");                       // delete
    con.type(down + down + down + down + "\r");
    diskmgr::run_diskmgr();
    EXPECT_EQ(listing(), "c.txt\n");
    EXPECT_EQ(contents("c.txt"), "A");
}

// Runs the creator in place of a child process.
class in_process_launcher final : public main_menu::launcher {
  public:
    bool run(main_menu::program which, main_menu::place) override {
        if (which != main_menu::program::creator) return false;
        creator::run_creator();
        return true;
    }
};

TEST_F(MainPath, MainMenuStartsAProgram) {
    in_process_launcher starter;
    script_console con;
    con.type("\r").line("menu").line("From the menu").type("\r");
    con.type(down + down + down + down + down + down + "\r");
    main_menu::run_main_menu(starter);
    EXPECT_EQ(contents("menu.INF"), "From the menu\r\n");
    EXPECT_EQ(con.row(19), "Please select function you require");
}

}  // namespace
}  // namespace mq

// The main menu driven in-process, with a launcher that only records what
// it was asked to start.
#include "mq/main_menu.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/fresh_directory.h"
#include "toolkit/screen.h"
#include "toolkit/script.h"

namespace mq::main_menu {
namespace {

namespace fs = std::filesystem;

// Records every start and the screen as it was when the start was asked for.
class fake_launcher : public launcher {
  public:
    struct start {
        program which;
        place where;
        screen_grid screen;
    };
    std::vector<start> starts;
    bool works = true;

    bool run(program which, place where) override {
        starts.push_back({which, where, console_grid()});
        if (!works) return false;
        // A child draws over the whole screen; the menu must not rely on it.
        move_cursor(1, 1);
        for (int i = 0; i < 25; ++i)
            write_text("%s", std::string(80, 'x'));
        return true;
    }
};

// Each test runs in a fresh directory of its own.
class MainMenu : public mq::test_support::fresh_directory {
  protected:
    fake_launcher starter;
};

std::string down(int times) {
    std::string keys;
    for (int i = 0; i < times; ++i)
        keys += keys::down;
    return keys;
}

TEST_F(MainMenu, DrawsTheSevenEntriesInABoxWithThePointerOnTheFirst) {
    script_console con;
    run_main_menu(starter);
    ASSERT_EQ(con.waits().size(), 1u);
    const screen_grid& menu = con.waits()[0];
    // Rows 1 to 12; row 2, the rule, is checked as bytes below.
    const std::vector<std::string> expected = {
        "Morvalinqua v1.12",
        "",
        "",
        "                  ╔════════════════════════════════════════╗",
        "                  ╠════>Create a program                   ║",
        "                  ║     Write a program                    ║",
        "                  ║     Run a program                      ║",
        "                  ║     Help                               ║",
        "                  ║     Disk Manager                       ║",
        "                  ║     OS Shell                           ║",
        "                  ║     Exit                               ║",
        "                  ╚════════════════════════════════════════╝",
    };
    for (int row = 1; row <= 12; ++row) {
        if (row == 2) continue;
        EXPECT_EQ(script_console::row(menu, row), expected[static_cast<std::size_t>(row - 1)])
            << "row " << row;
    }
    EXPECT_EQ(script_console::row_bytes(menu, 2), std::string(80, '\xCD'));
    EXPECT_EQ(script_console::row_bytes(menu, 24), std::string(80, '\xCD'));
    for (int row = 13; row <= 23; ++row) {
        const std::string want = row == 19 ? "Please select function you require" : "";
        EXPECT_EQ(script_console::row(menu, row), want) << "row " << row;
    }
    EXPECT_EQ(script_console::row(menu, 25), "");
    // The box and the pointer are yellow, the entries white.
    EXPECT_EQ(menu.at(19, 4).fg, colour_yellow);
    EXPECT_EQ(menu.at(60, 12).fg, colour_yellow);
    EXPECT_EQ(menu.at(23, 5).fg, colour_yellow);
    EXPECT_EQ(menu.at(25, 5).fg, colour_white);
    EXPECT_EQ(menu.at(25, 11).fg, colour_white);
    EXPECT_EQ(menu.at(1, 19).fg, colour_white);
    EXPECT_TRUE(starter.starts.empty());
}

TEST_F(MainMenu, EachEntryStartsItsProgramAndTheMenuComesBackWithThePointerOnTop) {
    const struct {
        int downs;
        program which;
    } cases[] = {
        {0, program::creator},  {1, program::editor},  {2, program::runner},
        {3, program::helpview}, {4, program::diskmgr}, {5, program::shell},
    };
    for (const auto& c : cases) {
        for (const std::string_view choose : {keys::enter, keys::escape}) {
            SCOPED_TRACE(testing::Message() << "entry " << c.downs << " key " << choose.size());
            starter.starts.clear();
            script_console con;
            con.type(down(c.downs)).type(choose).pause();
            run_main_menu(starter);
            ASSERT_EQ(starter.starts.size(), 1u);
            EXPECT_EQ(starter.starts[0].which, c.which);
            // The menu is drawn afresh over what the program left.
            const screen_grid& after = con.waits().back();
            EXPECT_EQ(script_console::row(after, 5),
                      "                  ╠════>Create a program                   ║");
            EXPECT_EQ(script_console::row(after, 5 + c.downs).find("╠"),
                      c.downs == 0 ? 18u : std::string::npos);
            EXPECT_EQ(script_console::row(after, 25), "");
            EXPECT_EQ(script_console::row(after, 1), "Morvalinqua v1.12");
        }
    }
}

TEST_F(MainMenu, ExitEndsWithoutStartingAnything) {
    for (const std::string& keys : {down(6) + "\r", std::string(keys::up) + "\x1b"}) {
        script_console con;
        con.type(keys).pause().type("\r");
        run_main_menu(starter);
        EXPECT_TRUE(starter.starts.empty());
        // Exit ends the menu on its own screen; the Enter after it is never read.
        EXPECT_FALSE(input_ended());
        EXPECT_EQ(con.row(11), "                  ╠════>Exit                               ║");
    }
}

TEST_F(MainMenu, AProgramThatCannotStartGivesTheMessageOnRow25) {
    starter.works = false;
    script_console con;
    con.type(down(2)).type("\r").type("x");
    run_main_menu(starter);
    ASSERT_EQ(starter.starts.size(), 1u);
    const auto& waits = con.waits();
    // The last two waits: the message, then the menu after its key.
    const screen_grid& message = waits[waits.size() - 2];
    EXPECT_EQ(script_console::row(message, 25), "Cannot start that program.  Press any key");
    // The message goes over the menu.
    EXPECT_EQ(script_console::row(message, 1), "Morvalinqua v1.12");
    EXPECT_EQ(script_console::row(message, 19), "Please select function you require");
    // Any key brings the menu back, the message gone.
    const screen_grid& menu = waits.back();
    EXPECT_EQ(script_console::row(menu, 25), "");
    EXPECT_EQ(script_console::row(menu, 5),
              "                  ╠════>Create a program                   ║");
}

TEST_F(MainMenu, TheShellStartsOnAClearScreenThatSaysHowToComeBack) {
    script_console con;
    con.type(down(5)).type("\r");
    run_main_menu(starter);
    ASSERT_EQ(starter.starts.size(), 1u);
    const screen_grid& shown = starter.starts[0].screen;
    EXPECT_EQ(script_console::row(shown, 1), "Type exit to return to the Main Menu");
    for (int row = 2; row <= 25; ++row)
        EXPECT_EQ(script_console::row(shown, row), "");
    EXPECT_EQ(shown.at(1, 1).fg, colour_white);
    EXPECT_EQ(shown.cursor_column, 1);
    EXPECT_EQ(shown.cursor_row, 2);
    EXPECT_EQ(starter.starts[0].where, place::current_directory);
}

TEST_F(MainMenu, HelpRunsInTheHelpFolderOnlyWhenHereIsNoHelpFile) {
    // Help, then Run a program: the runner always runs here.
    const std::string keys = down(3) + "\r" + down(2) + "\r";
    {
        script_console con;
        con.type(keys);
        run_main_menu(starter);
    }
    std::ofstream("mq.hlp") << "A help file of our own\n";
    {
        script_console con;
        con.type(keys);
        run_main_menu(starter);
    }
    ASSERT_EQ(starter.starts.size(), 4u);
    EXPECT_EQ(starter.starts[0].which, program::helpview);
    EXPECT_EQ(starter.starts[0].where, place::help_folder);
    EXPECT_EQ(starter.starts[1].which, program::runner);
    EXPECT_EQ(starter.starts[1].where, place::current_directory);
    EXPECT_EQ(starter.starts[2].which, program::helpview);
    EXPECT_EQ(starter.starts[2].where, place::current_directory);
    EXPECT_EQ(starter.starts[3].where, place::current_directory);
}

// Only a regular file is the help file here: a FIFO or a folder of that
// name neither holds up the menu nor keeps Help from its own folder. The
// menu runs in a child that an alarm ends, so that a hang fails the test.
TEST_F(MainMenu, AHelpFileHereIsARegularFileAndLookingNeverWaits) {
    ASSERT_EQ(mkfifo("mq.hlp", 0600), 0);
    for (const char* kind : {"a FIFO", "a folder"}) {
        SCOPED_TRACE(kind);
        if (std::string(kind) == "a folder") {
            fs::remove("mq.hlp");
            fs::create_directory("mq.hlp");
        }
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(5);
            script_console con;
            con.type(down(3) + "\r");
            run_main_menu(starter);
            const bool right =
                starter.starts.size() == 1 && starter.starts[0].where == place::help_folder;
            _exit(right ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_FALSE(WIFSIGNALED(status)) << "the menu waited on mq.hlp";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "Help did not start in its folder";
    }
}

TEST_F(MainMenu, EndOfInputEndsTheMenuWhereverItWaits) {
    // At the menu, inside an arrow key, and at the failure message.
    for (const std::string& keys : {std::string(), std::string("x"), std::string("\r")}) {
        starter.works = false;
        starter.starts.clear();
        script_console con;
        con.type(keys);
        run_main_menu(starter);
        EXPECT_EQ(starter.starts.size(), keys == "\r" ? 1u : 0u);
        EXPECT_TRUE(input_ended());
    }
}

}  // namespace
}  // namespace mq::main_menu

// SAVE: the prompt over the top-level screen, the file it appends to, and
// saves that fail without losing the file or the program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor_fixture.h"
#include "toolkit/script.h"

namespace mq::editor {
namespace {

const std::string cannot_save = "Cannot save the program to that file.  Press any key";

using Save = EditorTest;

TEST_F(Save, WritesTheProgramLineByLineWithCrLf) {
    script_console con;
    enter_program(con, example_program);
    con.line("SAVE").line("car").line("FINISH");
    run_editor();
    EXPECT_EQ(contents("car.MQP"),
              "CLS\r\nPRINT\r\nWelcome to the car fault adviser\r\nASK\r\n"
              "Does the engine turn over?\r\nIF\r\nNO\r\nThe starter motor works\r\n"
              "Check the battery\r\nCONCLUSIONS\r\nPAUSE\r\nEND\r\n");
    EXPECT_EQ(listing(), "car.MQP\n");
}

TEST_F(Save, AsksForTheNameBelowTheTopLevelScreen) {
    script_console con;
    con.line("save");
    run_editor();
    const screen_grid& grid = con.waits().back();
    EXPECT_EQ(script_console::row(grid, 3), "Current mode : TOP LEVEL COMMAND");
    EXPECT_EQ(script_console::row(grid, 5), "CMND> save");
    EXPECT_EQ(script_console::row(grid, 15), "Please enter the filename of the program:");
    EXPECT_EQ(script_console::row(grid, 17), "SAVE");
    EXPECT_EQ(grid.cursor_row, 17);
    EXPECT_EQ(grid.cursor_column, 6);
}

// Every save appends the whole program; the program stays for the next one.
TEST_F(Save, AppendsEachSaveWhole) {
    script_console con;
    enter_program(con, {"CLS", "PAUSE", "END"});
    con.line("SAVE").line("twice").line("SAVE").line("twice").line("SAVE").line("once");
    con.line("FINISH");
    run_editor();
    EXPECT_EQ(contents("once.MQP"), "CLS\r\nPAUSE\r\nEND\r\n");
    EXPECT_EQ(contents("once.MQP").size(), 17u);
    EXPECT_EQ(contents("twice.MQP"), "CLS\r\nPAUSE\r\nEND\r\nCLS\r\nPAUSE\r\nEND\r\n");

    // A later program follows the earlier ones in the same file.
    script_console more;
    enter_program(more, {"PRINT", "", "END"});
    more.line("SAVE").line("twice").line("FINISH");
    run_editor();
    EXPECT_EQ(contents("twice.MQP"),
              "CLS\r\nPAUSE\r\nEND\r\nCLS\r\nPAUSE\r\nEND\r\nPRINT\r\n\r\nEND\r\n");
}

TEST_F(Save, WithNoProgramCreatesAnEmptyFileAndLeavesAnOldOneAlone) {
    write_file("old.MQP", "CLS\r\nEND\r\n");
    script_console con;
    con.line("SAVE").line("new").line("SAVE").line("old").line("FINISH");
    run_editor();
    EXPECT_EQ(listing(), "new.MQP\nold.MQP\n");
    EXPECT_EQ(contents("new.MQP"), "");
    EXPECT_EQ(contents("old.MQP"), "CLS\r\nEND\r\n");
}

// The name is used exactly as typed, the extension always added; a name is
// held to what leaves room for the extension.
TEST_F(Save, TheNameIsTakenAsTypedUpTo23Characters) {
    struct case_ {
        std::string typed;
        std::string file;
        int bells;
    };
    const case_ cases[] = {
        {"PROG.MQP", "PROG.MQP.MQP\n", 0},
        {" Mixed case ", " Mixed case .MQP\n", 0},
        {"abcdefghijklmnopqrstuvw", "abcdefghijklmnopqrstuvw.MQP\n", 0},
        // Typed at a UTF-8 terminal, held as code page 437, and in UTF-8 on
        // the disk, as every other tool names the file.
        {"caf\xC3\xA9", "caf\xC3\xA9.MQP\n", 0},
    };
    for (const auto& c : cases) {
        script_console con;
        enter_program(con, {"END"});
        con.line("SAVE").line(c.typed).line("FINISH");
        run_editor();
        EXPECT_EQ(listing(), c.file) << c.typed;
        EXPECT_EQ(con.bells(), c.bells) << c.typed;
        for (const auto& entry : fs::directory_iterator(".")) {
            EXPECT_EQ(contents(entry.path().string()), "END\r\n") << c.typed;
            fs::remove(entry.path());
        }
    }
}

// A name longer than the field would be cut to its first 23 characters, the
// name of another file: SAVE refuses it, from a terminal and from a pipe,
// appends nowhere and keeps the program for a save that works.
TEST_F(Save, ANameLongerThanItsFieldIsRefusedAndAppendsNowhere) {
    const std::string name23 = "abcdefghijklmnopqrstuvw";
    const std::string too_long = "Name too long.  Press any key";
    for (const bool from_pipe : {false, true}) {
        SCOPED_TRACE(from_pipe ? "piped" : "typed");
        write_file(name23 + ".MQP", "CLS\r\nEND\r\n");
        script_console con(from_pipe);
        enter_program(con, {"PAUSE", "END"});
        con.line("SAVE").line(name23 + "xyz").type("k");
        con.line("SAVE").line("kept").line("FINISH");
        run_editor();
        EXPECT_EQ(contents(name23 + ".MQP"), "CLS\r\nEND\r\n");
        EXPECT_EQ(contents("kept.MQP"), "PAUSE\r\nEND\r\n");
        EXPECT_EQ(listing(), name23 + ".MQP\nkept.MQP\n");
        const screen_grid* refused = wait_showing(con, 19, too_long);
        ASSERT_NE(refused, nullptr);
        EXPECT_EQ(script_console::row(*refused, 17), "SAVE " + name23);
        fs::remove("kept.MQP");
    }
}

// A save that fails says so, leaves whatever stood at the name as it was,
// and keeps the program for a save that works.
TEST_F(Save, AFailedSaveIsReportedAndChangesNothing) {
    struct case_ {
        std::string name;
        std::function<void()> prepare;
        std::function<void()> expect_unchanged;
    };
    const case_ cases[] = {
        {"missing/NAME", [] {}, [] { EXPECT_FALSE(fs::exists("missing")); }},
        {"NAME", [] { fs::create_directory("NAME.MQP"); },
         [] {
             EXPECT_TRUE(fs::is_directory("NAME.MQP"));
             EXPECT_TRUE(fs::is_empty("NAME.MQP"));
         }},
        {"NAME", [] { fs::create_symlink("/dev/full", "NAME.MQP"); },
         [] {
             EXPECT_TRUE(fs::is_symlink("NAME.MQP"));
             EXPECT_EQ(fs::read_symlink("NAME.MQP"), "/dev/full");
         }},
        // No name, or only a folder: the extension alone would be a hidden file.
        {"", [] {}, [] { EXPECT_FALSE(fs::exists(".MQP")); }},
        {"tdir/", [] { fs::create_directory("tdir"); },
         [] {
             EXPECT_TRUE(fs::is_empty("tdir"));
             fs::remove("tdir");
         }},
    };
    for (const auto& c : cases) {
        c.prepare();
        script_console con;
        enter_program(con, {"CLS", "PAUSE", "END"});
        con.line("SAVE").line(c.name).type("k").line("SAVE").line("GOOD").line("FINISH");
        run_editor();
        const screen_grid* refused = wait_showing(con, 19, cannot_save);
        ASSERT_NE(refused, nullptr) << c.name;
        EXPECT_EQ(script_console::row(*refused, 17), c.name.empty() ? "SAVE" : "SAVE " + c.name);
        EXPECT_EQ(script_console::row(*(refused + 1), 3), "Current mode : TOP LEVEL COMMAND");
        EXPECT_EQ(script_console::row(*(refused + 1), 19), "");
        c.expect_unchanged();
        EXPECT_EQ(contents("GOOD.MQP"), "CLS\r\nPAUSE\r\nEND\r\n") << c.name;
        fs::remove_all("NAME.MQP");
        fs::remove("GOOD.MQP");
        EXPECT_EQ(listing(), "");
    }
}

}  // namespace
}  // namespace mq::editor

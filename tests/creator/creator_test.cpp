// The setup form, its Yes/No confirmation and the setup file it appends to.
#include "creator/creator.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fresh_directory.h"
#include "toolkit/screen.h"
#include "toolkit/script.h"

namespace mq::creator {
namespace {

namespace fs = std::filesystem;

// Both fields are drawn 36 dots wide, starting at column 27 after 26 characters of label. This is
// the drawn width, not the capacity: a name holds 23 characters and a title 39.
const std::string dots(36, '.');
const std::string failure_message = "Cannot write the setup file.  Press any key";

// Each test runs in a fresh directory of its own. The setup file is made
// and appended to: where the process cannot be confined the tests are
// skipped.
class Creator : public mq::test_support::fresh_directory {
  protected:
    Creator() : fresh_directory(true) {}
};

// The pointer on the row, drawn over the box's left edge; the other row
// shows the plain edge.
void expect_pointer_on(const screen_grid& grid, int row) {
    const int other = row == 15 ? 16 : 15;
    // The 33 characters before the box are spaces, one byte each, so byte offset 33 is also screen
    // column 34, where the box begins. On a row shorter than that, substr throws
    // std::out_of_range, so a missing box fails the test too.
    EXPECT_EQ(script_console::row(grid, row).substr(33),
              row == 15 ? "╠════>Yes  ║" : "╠════>No   ║");
    EXPECT_EQ(script_console::row(grid, other).substr(33),
              other == 15 ? "║     Yes  ║" : "║     No   ║");
}

TEST_F(Creator, ShowsTheFormWithEachGuidanceAndTheConfirmationBox) {
    script_console con;
    con.line("Cars").line("Car fault adviser").type("\r");
    run_creator();
    // One wait each for the name, the title and the confirmation. ASSERT stops the test here on a
    // mismatch, because indices 0 to 2 are read below.
    ASSERT_EQ(con.waits().size(), 3u);

    const screen_grid& name_wait = con.waits()[0];
    EXPECT_EQ(script_console::row(name_wait, 1), "Morvalinqua v1.12");
    EXPECT_EQ(script_console::row(name_wait, 5), "    Program filename    : " + dots);
    EXPECT_EQ(script_console::row(name_wait, 6), "    Program title       : " + dots);
    EXPECT_EQ(script_console::row(name_wait, 23), "    Please enter the programs filename");
    EXPECT_EQ(name_wait.cursor_column, 27);
    EXPECT_EQ(name_wait.cursor_row, 5);
    for (int row : {15, 16, 17})
        EXPECT_EQ(script_console::row(name_wait, row), "") << row;

    const screen_grid& title_wait = con.waits()[1];
    // Typed text replaces the dots from the left: the 4 letters of Cars leave 32 of the 36, and
    // the 17 characters of the title further down leave 19.
    EXPECT_EQ(script_console::row(title_wait, 5),
              "    Program filename    : Cars" + dots.substr(4));
    // The title guidance covers the longer file name guidance completely.
    EXPECT_EQ(script_console::row_bytes(title_wait, 23).substr(0, 40),
              "    Please enter the programs title     ");
    EXPECT_EQ(title_wait.cursor_column, 27);
    EXPECT_EQ(title_wait.cursor_row, 6);

    const screen_grid& confirm = con.waits()[2];
    EXPECT_EQ(script_console::row(confirm, 6),
              "    Program title       : Car fault adviser" + dots.substr(17));
    EXPECT_EQ(script_console::row(confirm, 23), "    Are you sure that this setup is OK");
    EXPECT_EQ(script_console::row(confirm, 14), std::string(33, ' ') + "╔══════════╗");
    EXPECT_EQ(script_console::row(confirm, 17), std::string(33, ' ') + "╚══════════╝");
    expect_pointer_on(confirm, 15);
    // Column 34 is the pointer's first cell, on the box's edge; four bars and the > follow, so
    // column 40 is the Y of Yes. The pointer and the word have different colours.
    EXPECT_EQ(confirm.at(34, 15).fg, colour_yellow);
    EXPECT_EQ(confirm.at(40, 15).fg, colour_white);

    // The name and title keep their case; the screen stays as it was.
    EXPECT_EQ(contents("Cars.INF"), "Car fault adviser\r\n");
    EXPECT_EQ(con.row(23), "    Are you sure that this setup is OK");
}

TEST_F(Creator, EnterAndEscapeOnYesBothAppendAfterTheExistingLines) {
    // Escape does not cancel here: it accepts the row the pointer is on, just as Enter does, and
    // the pointer starts on Yes.
    for (const char* confirm : {"\r", "\x1b"}) {
        SCOPED_TRACE(confirm[0] == '\r' ? "Enter" : "Escape");
        // Written anew for each key, so that both passes start from one earlier line and the
        // second does not see what the first appended.
        write_file("kb.INF", "Earlier title\r\n");
        script_console con;
        con.line("kb").line("New title").type(confirm);
        run_creator();
        EXPECT_EQ(contents("kb.INF"), "Earlier title\r\nNew title\r\n");
        EXPECT_EQ(con.waits().size(), 3u);
    }
}

TEST_F(Creator, NoStartsAFreshFormWithThePointerBackOnYes) {
    script_console con;
    // No with Enter, then No with Escape, then Yes.
    con.line("first").line("one").type(std::string(keys::down)).type("\r");
    // An arrow key also begins with the escape byte (\x1b[B), so the pause sets the lone Escape
    // apart from the text typed next.
    con.line("second").line("two").type(std::string(keys::down)).type("\x1b").pause();
    con.line("third").line("three").type("\r");
    run_creator();
    // Per pass: the name, the title, then the selector's keys (an arrow is two).
    ASSERT_EQ(con.waits().size(), 13u);
    // The first two passes take 5 waits each (name, title, two for the arrow, one for the closing
    // key), so fresh forms appear at waits 5 and 10. The third needs no arrow and ends at wait 12:
    // 5 + 5 + 3 = 13.
    for (int start : {5, 10}) {
        const screen_grid& fresh = con.waits()[static_cast<std::size_t>(start)];
        EXPECT_EQ(script_console::row(fresh, 5), "    Program filename    : " + dots) << start;
        EXPECT_EQ(script_console::row(fresh, 6), "    Program title       : " + dots) << start;
        EXPECT_EQ(script_console::row(fresh, 23), "    Please enter the programs filename");
        for (int row : {14, 15, 16, 17})
            EXPECT_EQ(script_console::row(fresh, row), "") << row;
    }
    // Wait 4 comes after the arrow of the first pass, so the pointer is on No. Waits 7 and 12 are
    // the first at the selector in the later passes, and show it back on Yes although No was
    // chosen before.
    expect_pointer_on(con.waits()[4], 16);
    expect_pointer_on(con.waits()[7], 15);
    expect_pointer_on(con.waits()[12], 15);
    EXPECT_EQ(listing(), "third.INF\n");
    EXPECT_EQ(contents("third.INF"), "three\r\n");
}

TEST_F(Creator, TakesFieldsAsTypedUpToTheirCapacities) {
    const std::string name23 = "AbcdefghijKlmnopqrstUvw";
    const std::string title39 = "A title of exactly thirty-nine letters.";
    // The expected files and bell counts below hold only if these literals exactly fill their
    // fields, so their lengths are checked first.
    ASSERT_EQ(name23.size(), 23u);
    ASSERT_EQ(title39.size(), 39u);
    const struct {
        const char* what;
        std::string name, title, file, line;
        int bells;
    } cases[] = {
        {"empty name and title", "", "", ".INF", "\r\n", 0},
        {"23 and 39 characters", name23, title39, name23 + ".INF", title39 + "\r\n", 0},
        {"a longer title keeps its first 39", name23, title39 + "!!", name23 + ".INF",
         title39 + "\r\n", 2},
        {"a name beyond ASCII, in UTF-8 on the disk", "caf\xC3\xA9", "T", "caf\xC3\xA9.INF",
         "T\r\n", 0},
        {"spaces and an extension kept", " my prog.txt ", "  spaced  ", " my prog.txt .INF",
         "  spaced  \r\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        script_console con;
        con.line(c.name).line(c.title).type("\r");
        run_creator();
        EXPECT_EQ(contents(c.file), c.line);
        // Each character typed past a full field is dropped with one bell: the title with two
        // extra exclamation marks rings twice.
        EXPECT_EQ(con.bells(), c.bells);
        // Two of the cases use the same 23-character name, and the setup file is appended to, so a
        // file left behind would add its line to the next case. The empty listing also shows that
        // no second file was made.
        fs::remove(c.file);
        EXPECT_EQ(listing(), "");
    }
}

// A name longer than its field would be cut to the name of another setup
// file: once the setup is confirmed the creator says so on row 25, writes
// nothing, and after a key asks again on a fresh form.
TEST_F(Creator, ANameLongerThanItsFieldIsRefusedAndWritesNothing) {
    const std::string name23 = "AbcdefghijKlmnopqrstUvw";
    for (const bool from_pipe : {false, true}) {
        SCOPED_TRACE(from_pipe ? "piped" : "typed");
        // This is the file that the 26-character name typed below would reach if it were cut to
        // 23, so any change to it shows that the refusal failed.
        write_file(name23 + ".INF", "Earlier\r\n");
        script_console con(from_pipe);
        // The first \r confirms Yes, and the k answers the message; only then does the fresh form
        // read the second name.
        con.line(name23 + "XYZ").line("Title").type("\r").type("k");
        con.line("short").line("Second").type("\r");
        run_creator();
        EXPECT_EQ(contents(name23 + ".INF"), "Earlier\r\n");
        EXPECT_EQ(contents("short.INF"), "Second\r\n");
        EXPECT_EQ(listing(), name23 + ".INF\nshort.INF\n");
        // The run goes on to another form after the message, so the message is looked for in the
        // screens of all the waits, not on the final one.
        bool refused = false;
        for (const screen_grid& grid : con.waits())
            refused = refused || script_console::row(grid, 25) == "Name too long.  Press any key";
        EXPECT_TRUE(refused);
        fs::remove("short.INF");
    }
}

TEST_F(Creator, TwoConfirmedRunsAppendInTheirOrder) {
    for (const char* title : {"First title", "Second title"}) {
        script_console con;
        con.line("twice").line(title).type("\r");
        run_creator();
    }
    EXPECT_EQ(contents("twice.INF"), "First title\r\nSecond title\r\n");
}

TEST_F(Creator, EndOfInputBeforeTheConfirmationWritesNothing) {
    // Input ends in turn at the name, at the title, at the confirmation with the pointer on Yes,
    // and after an arrow down. The third shows that end of input on Yes does not count as
    // accepting it.
    for (const char* keys : {"", "name\r", "name\rtitle\r", "name\rtitle\r\x1b[B"}) {
        script_console con;
        con.type(keys);
        run_creator();
        EXPECT_EQ(listing(), "") << keys;
    }
}

// Sets RLIMIT_FSIZE for the life of the object, so that writes past it fail.
class file_size_limit {
  public:
    explicit file_size_limit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // The default action of SIGXFSZ would kill the test program. With the signal ignored, a
        // write that starts at the limit fails with EFBIG instead, and one that crosses it is cut
        // short.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit is lowered; the hard limit stays, so the destructor can raise the
        // soft one again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~file_size_limit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, SIG_DFL);
    }

  private:
    rlimit saved_{};
};

TEST_F(Creator, AFailedWriteIsReportedAndLeavesTheFileAsItWas) {
    const std::string old(100, 'o');
    // The limit of 110 makes a partial write: the file holds 100 bytes and the line needs 39 + 2 =
    // 41, so only 10 fit, and these must be taken back. With the pipe, an ordinary blocking open
    // for writing would wait for a reader forever, so that case also shows that the creator
    // returns.
    const struct {
        const char* what;
        std::string name;
        std::function<void()> prepare;
        std::function<void()> check;
        rlim_t size_limit;
    } cases[] = {
        {"missing directory", "nodir/kb", [] {}, [&] { EXPECT_EQ(listing(), ""); }, RLIM_INFINITY},
        {"link to a full disk", "full", [] { fs::create_symlink("/dev/full", "full.INF"); },
         [&] {
             EXPECT_TRUE(fs::is_symlink("full.INF"));
             EXPECT_EQ(fs::read_symlink("full.INF"), "/dev/full");
             EXPECT_EQ(listing(), "full.INF\n");
         },
         RLIM_INFINITY},
        {"directory in the way", "dir", [] { fs::create_directory("dir.INF"); },
         [&] {
             EXPECT_TRUE(fs::is_empty("dir.INF"));
             EXPECT_EQ(listing(), "dir.INF\n");
         },
         RLIM_INFINITY},
        {"pipe without a reader", "fifo", [] { ASSERT_EQ(mkfifo("fifo.INF", 0600), 0); },
         [&] { EXPECT_EQ(listing(), "fifo.INF\n"); }, RLIM_INFINITY},
        {"write cut short in an existing file", "old", [&] { write_file("old.INF", old); },
         [&] {
             EXPECT_EQ(contents("old.INF"), old);
             EXPECT_EQ(listing(), "old.INF\n");
         },
         110},
        {"nothing written to a new file", "new", [] {}, [&] { EXPECT_EQ(listing(), ""); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        script_console con;
        // One key after the message ends the program; the rest is not read.
        con.line(c.name).line("A title of exactly thirty-nine letters.").type("\r").type("x");
        con.line("more").line("input");
        {
            // The limit covers only the run: prepare has already written its files, and the checks
            // and the removal come after it is lifted.
            file_size_limit limit(c.size_limit);
            run_creator();
        }
        // Name, title, confirmation and message make 4 waits. A fifth would mean that the creator
        // had gone on to a new form, as it does after a name that is too long.
        ASSERT_EQ(con.waits().size(), 4u);
        EXPECT_EQ(script_console::row(con.waits()[3], 25), failure_message);
        EXPECT_EQ(console_grid().at(1, 25).fg, colour_white);
        EXPECT_EQ(con.row(23), "    Are you sure that this setup is OK");
        c.check();
        // remove_all accepts a path that does not exist, as in the missing directory case, and
        // removes a symbolic link itself, not the device it points to.
        fs::remove_all(c.name + ".INF");
    }
}

TEST_F(Creator, ADeviceThatCannotBeSyncedTakesTheLine) {
    fs::create_symlink("/dev/null", "null.INF");
    // On Linux, fsync on /dev/null fails with EINVAL although the write succeeds. The append must
    // still report success, and the link must stay a link and not be replaced by a plain file.
    EXPECT_TRUE(append_setup_line("null.INF", "gone"));
    EXPECT_TRUE(fs::is_symlink("null.INF"));
}

}  // namespace
}  // namespace mq::creator

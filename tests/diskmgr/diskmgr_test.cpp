// The disk manager's menu and its four function screens, driven by keys.
#include "diskmgr/diskmgr.h"

#include <algorithm>
#include <string>
#include <vector>

#include "disk_fixture.h"
#include "toolkit/screen.h"

namespace mq::diskmgr {
namespace {

const std::string select_text = "Please select function you require";
// Held as strings so that they can be joined with + into longer runs of keys. One arrow key is two
// bytes, a 0 and a scan code, and the menu reads them one at a time.
const std::string down(keys::down);
const std::string up(keys::up);
const std::string on_first = "menu, pointer on row 5";
const std::string no_pointer = "menu without pointer";
const std::string copy_first = "COPY A FILE / Please enter the filename to copy :";
const std::string copy_second = "COPY A FILE / Please enter 2nd filename         :";
const std::string rename_first = "RENAME A FILE / Please enter the filename to rename :";
const std::string rename_second = "RENAME A FILE / Please enter 2nd filename           :";
const std::string drive_question = "Please enter the drive name :";

// What a waiting screen is, in a few words: the menu (with or without its
// pointer on the first entry), the drive question, or a function's title
// and the last line written under it.
std::string label(const screen_grid& grid) {
    // The line on row 19 tells the menu from the other screens, so it is tested first.
    if (script_console::row(grid, 19) == select_text) {
        const std::string row25 = script_console::row(grid, 25);
        // The drive question is written on row 25 while the menu still stands above it. It has to
        // be looked for before the pointer, or the screen would pass for a plain menu.
        if (!row25.empty()) return row25;
        for (int row = 5; row <= 9; ++row) {
            // Index 18 is column 19, the left edge of the box, where the pointer's first byte
            // replaces the border. The cast matters where char is signed: there the byte would be
            // negative and would not equal 0xCC.
            if (static_cast<unsigned char>(script_console::row_bytes(grid, row)[18]) == 0xCC)
                return "menu, pointer on row " + std::to_string(row);
        }
        return "menu without pointer";
    }
    if (script_console::row(grid, 2).rfind(" Directory of ", 0) == 0) return "listing";
    std::string last;
    // Later rows replace earlier ones, so the label carries the newest prompt, question or
    // message. Rows below 23 are not looked at.
    for (int row = 11; row <= 23; ++row) {
        if (!script_console::row(grid, row).empty()) last = script_console::row(grid, row);
    }
    return script_console::row(grid, 10) + " / " + last;
}

// One label for each time the program stopped to read a key or a line, in order. Comparing the
// whole list shows a wait too many as well as one too few.
std::vector<std::string> labels(const script_console& console) {
    std::vector<std::string> seen;
    for (const screen_grid& grid : console.waits())
        seen.push_back(label(grid));
    return seen;
}

typed_command paged(typed_command command) {
    command.paging = true;
    return command;
}

class DiskManager : public InTempDirectory {
  protected:
    void SetUp() override {
        // The base class makes the fresh directory first; a.txt has to be written into that one.
        InTempDirectory::SetUp();
        write_file("a.txt", "A");
    }
};

TEST_F(DiskManager, TheMenuIsBoxedWithItsPointerOnTheFirstEntry) {
    script_console console;
    // Up from the first entry wraps round to the last. The arrow takes two reads and Enter a
    // third, which gives the three waits counted below.
    console.type(up).type("\r");
    run_diskmgr();
    ASSERT_FALSE(console.waits().empty());
    const screen_grid& menu = console.waits()[0];
    const std::string edge = "\xBA";
    const std::string entries[] = {"Directory of disk", "Copy a file", "Delete a file",
                                   "Rename a file", "Return to the Main Menu"};
    EXPECT_EQ(
        script_console::row_bytes(menu, 4),
        std::string(18, ' ') + "\xC9" + std::string(40, '\xCD') + "\xBB" + std::string(20, ' '));
    EXPECT_EQ(
        script_console::row_bytes(menu, 10),
        std::string(18, ' ') + "\xC8" + std::string(40, '\xCD') + "\xBC" + std::string(20, ' '));
    for (int i = 0; i < 5; ++i) {
        // The pointer is six bytes, as is the border with its five blanks, so the entry's text
        // starts in the same column on each row. A whole row adds up to 18 + 6 + 35 + 1 + 20 = 80.
        const std::string left = i == 0 ? "\xCC\xCD\xCD\xCD\xCD>" : edge + "     ";
        std::string entry = entries[i];
        entry.resize(35, ' ');
        EXPECT_EQ(script_console::row_bytes(menu, 5 + i),
                  std::string(18, ' ') + left + entry + edge + std::string(20, ' '))
            << "row " << 5 + i;
        EXPECT_EQ(menu.at(25, 5 + i).fg, colour_white);
    }
    // Columns 19 and 60 are the two sides of the box: 18 blanks, one border, 40 columns inside,
    // one border. On the pointer's row, column 19 holds the pointer's first byte, which is yellow
    // as well.
    EXPECT_EQ(menu.at(19, 5).fg, colour_yellow);
    EXPECT_EQ(menu.at(60, 7).fg, colour_yellow);
    EXPECT_EQ(script_console::row(menu, 1), "Morvalinqua v1.12");
    EXPECT_EQ(script_console::row(menu, 19), select_text);
    EXPECT_EQ(script_console::row_bytes(menu, 20).substr(0, 15), "<\xC4\xC4\xD9 to select.");
    // "Return to the Main Menu" ends at once and leaves the menu on the screen.
    EXPECT_EQ(console.waits().size(), 3u);
    EXPECT_EQ(label(console.waits()[1]), "menu without pointer");
    EXPECT_EQ(label(console.waits()[2]), "menu, pointer on row 9");
    EXPECT_EQ(label(console_grid()), "menu, pointer on row 9");
}

TEST_F(DiskManager, EscapeCarriesOutTheEntryUnderThePointer) {
    script_console console;
    console.type(down).type(keys::escape).pause().line("a.txt").line("b.txt");
    // After the copy the menu starts again on its first entry, so a single up is enough to reach
    // the last one, which ends the run.
    console.type(up).type(keys::escape).pause();
    run_diskmgr();
    // Each arrow key is two reads: the pointer goes at the first.
    EXPECT_EQ(labels(console), (std::vector<std::string>{
                                   on_first, no_pointer, "menu, pointer on row 6", copy_first,
                                   copy_second, on_first, no_pointer, "menu, pointer on row 9"}));
    EXPECT_EQ(contents("b.txt"), "A");
    EXPECT_EQ(label(console_grid()), "menu, pointer on row 9");
}

TEST_F(DiskManager, EachFunctionAsksAtItsColumnsAndBuildsItsCommand) {
    const struct {
        std::string keys;  // from the menu up to the first name
        std::vector<std::string> typed;
        std::string title;
        int first_column;
        typed_command command;  // as the menu hands it over: the names exactly as typed
    } cases[] = {
        {"\r", {""}, "", 31, paged(dir_cmd(""))},
        {"\r", {"C:\\Temp"}, "", 31, paged(dir_cmd("C:\\Temp"))},
        {down + "\r", {"a b", "C:\\X"}, "COPY A FILE", 37, quiet(copy_cmd("a b", "C:\\X"))},
        {down + down + "\r", {"MiXeD *.*"}, "DELETE A FILE", 39, del_cmd("MiXeD *.*")},
        {up + up + "\r", {"x.txt", "y z"}, "RENAME A FILE", 39, quiet(ren_cmd("x.txt", "y z"))},
    };
    // The cases share one global state. Deleting comes after copying, so a second name left over
    // from the copy would show in the brackets of described().
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.described());
        script_console console;
        console.type(c.keys);
        for (const std::string& text : c.typed)
            console.line(text);
        // The copy, delete and rename cases name files that do not exist, so each of them fails
        // and waits for this key just as a listing does.
        console.type(" ");  // the key after a listing or a failed command
        run_diskmgr();
        const disk_command& built = state.command;
        EXPECT_EQ((typed_command{built.verb, built.first_name, built.second_name, built.output,
                                 built.paging})
                      .described(),
                  c.command.described());
        const std::vector<screen_grid>& waits = console.waits();
        // Checked first because the sizes are unsigned: with too few waits, the index below would
        // wrap round to a huge number.
        ASSERT_GE(waits.size(), 2 + c.typed.size());
        // Counted from the end, since the arrows before it differ from case to case. The last wait
        // is the menu when the keys run out, and the one before it is for the space. With two
        // names typed, the first prompt is therefore the fourth from the end, with one the third.
        const screen_grid& first = waits[waits.size() - 2 - c.typed.size()];
        if (c.title.empty()) {
            // The drive is asked for on row 25 with the menu still shown.
            EXPECT_EQ(script_console::row(first, 25), "Please enter the drive name :");
            EXPECT_EQ(script_console::row(first, 19), select_text);
            EXPECT_EQ(first.cursor_row, 25);
        } else {
            EXPECT_EQ(script_console::row(first, 10), c.title);
            EXPECT_EQ(first.cursor_row, 12);
        }
        // The cursor stands one blank after the prompt's colon: the drive question is 29
        // characters long, which gives column 31.
        EXPECT_EQ(first.cursor_column, c.first_column);
        if (c.typed.size() == 2) {
            const screen_grid& second = waits[waits.size() - 3];
            EXPECT_EQ(second.cursor_row, 13);
            // The second prompt is padded with blanks before its colon, so both names start in the
            // same column.
            EXPECT_EQ(second.cursor_column, c.first_column);
        }
    }
}

TEST_F(DiskManager, NamesAreCutAtTheirCapacities) {
    script_console console;
    console.type("\r").line(std::string(30, 'd')).type(" ");
    console.type(down + "\r").line(std::string(45, 'f')).line(std::string(41, 's'));
    run_diskmgr();
    EXPECT_EQ(std::string(state.drive_name), std::string(27, 'd'));
    EXPECT_EQ(std::string(state.first_filename), std::string(39, 'f'));
    EXPECT_EQ(std::string(state.second_filename), std::string(39, 's'));
    // One bell for each character that no longer fits: 30 - 27 = 3, 45 - 39 = 6 and 41 - 39 = 2.
    EXPECT_EQ(console.bells(), 3 + 6 + 2);
}

// A name longer than its field would be acted on cut, and the cut name is
// another file's: DEL of 38 letters and "*-old.tmp" would take every file
// that starts with the letters. Such a command says "Name too long" and
// changes nothing, from a terminal and from a pipe; the second name is still
// asked for, so that the lines after it are read where they were meant to be.
TEST_F(DiskManager, ANameLongerThanItsFieldIsRefusedAndChangesNothing) {
    const std::string k(38, 'k');
    const std::string f39(39, 'f');
    const struct {
        const char* what;
        std::string menu_keys;
        std::vector<std::string> typed;
        std::string refused_on;  // the label of the wait that shows the message
    } cases[] = {
        {"DEL of a pattern", down + down + "\r", {k + "*-old.tmp"},
         "DELETE A FILE / Name too long"},
        {"COPY to a name", down + "\r", {"a.txt", std::string(45, 't')},
         "COPY A FILE / Name too long"},
        {"COPY from a name", down + "\r", {f39 + "-more", "b.txt"}, "COPY A FILE / Name too long"},
        {"REN to a name", up + up + "\r", {"a.txt", std::string(41, 'r')},
         "RENAME A FILE / Name too long"},
        {"REN of a name", up + up + "\r", {f39 + "x", "g"}, "RENAME A FILE / Name too long"},
        {"DIR of a drive", "\r", {std::string(30, 'd')}, ""},
    };
    for (const bool from_pipe : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (from_pipe ? ", piped" : ", typed"));
            for (const auto& entry : fs::directory_iterator("."))
                fs::remove_all(entry.path());
            write_file("a.txt", "A");
            write_file(k + "1-old.tmp", "old");
            write_file(k + "2-new.txt", "new");
            write_file(f39, "F");
            const std::string before = tree();
            script_console console(from_pipe);
            console.type(c.menu_keys);
            for (const std::string& text : c.typed)
                console.line(text);
            console.type(" ");  // the key after the message
            console.type(up).type("\r");
            run_diskmgr();
            EXPECT_EQ(tree(), before);
            const std::vector<std::string> seen = labels(console);
            if (c.refused_on.empty()) {
                ASSERT_GE(seen.size(), 3u);
                EXPECT_EQ(script_console::row(console.waits()[2], 2), "Name too long");
            } else {
                EXPECT_NE(std::find(seen.begin(), seen.end(), c.refused_on), seen.end());
            }
            // The menu came back, and its last entry ended the program.
            ASSERT_FALSE(seen.empty());
            EXPECT_EQ(seen.back(), "menu, pointer on row 9");
        }
    }
}

TEST_F(DiskManager, AKeyEndsTheListingAndAnArrowKeyGoesOnToTheMenu) {
    script_console console;
    console.type("\r").line("").type("x");
    console.type("\r").line("").type(up);
    run_diskmgr();
    // The arrow's 0 ends the listing; its scan code is the selector's first
    // key, which takes the pointer away and waits for a second one.
    EXPECT_EQ(labels(console),
              (std::vector<std::string>{on_first, drive_question, "listing", on_first,
                                        drive_question, "listing", on_first, no_pointer}));
    const screen_grid& listing = console.waits()[2];
    EXPECT_NE(script_console::text(listing).find("a.txt"), std::string::npos);
}

TEST_F(DiskManager, CtrlCEndsAPagedListingAndTheNextKeyIsTheListingsOwn) {
    // Three screenfuls: 2 header lines, 61 entries and 2 totals.
    for (int i = 0; i < 60; ++i)
        write_file(std::string("f").append(std::to_string(100 + i)), "");
    script_console console;
    // The empty drive name lists the working directory, Ctrl-C answers the first pause, and "x" is
    // left for the wait that follows the listing.
    console.type("\r").line("").type("\x03").type("x");
    run_diskmgr();
    // Ctrl-C at the first pause ends the listing; the listing's own wait
    // takes the next key, and the menu comes back.
    EXPECT_EQ(labels(console),
              (std::vector<std::string>{on_first, drive_question, "listing", "listing", on_first}));
    ASSERT_GE(console.waits().size(), 4u);
    // The fourth wait is the listing's own, after Ctrl-C. The first 23 lines are 2 header lines,
    // a.txt and f100 to f119, so f120 or the totals would show that the listing had gone on.
    const std::string stopped = script_console::text(console.waits()[3]);
    EXPECT_NE(stopped.find("f119"), std::string::npos);
    EXPECT_EQ(stopped.find("f120"), std::string::npos);
    EXPECT_EQ(stopped.find("file(s)"), std::string::npos);
}

TEST_F(DiskManager, AFailedCommandWaitsForAKeyAndASuccessfulOneDoesNot) {
    script_console console;
    // Only the runs expected to fail are given a key to end their wait. A spare key after a
    // successful one would go to the menu and change the labels that follow.
    console.type(down + "\r").line("nothere").line("x").type("x");
    console.type(down + "\r").line("a.txt").line("b.txt");
    console.type(down + down + "\r").line("*.*").line("y");
    // The delete before it has removed both files, so this rename fails because its source is gone
    // and not because the new name is taken.
    console.type(up + up + "\r").line("a.txt").line("b.txt").type("x");
    console.type(up + up + "\r").line("b.txt").line("c d");
    run_diskmgr();
    using texts = std::vector<std::string>;
    const texts to_row_6 = {on_first, no_pointer, "menu, pointer on row 6"};
    const texts to_row_7 = {on_first, no_pointer, "menu, pointer on row 6", no_pointer,
                            "menu, pointer on row 7"};
    // The first up wraps from row 5 to row 9 and the second moves to row 8. Each arrow adds two
    // waits, the second of them with the pointer hidden.
    const texts to_row_8 = {on_first, no_pointer, "menu, pointer on row 9", no_pointer,
                            "menu, pointer on row 8"};
    texts expected;
    auto then = [&](const texts& more) {
        expected.insert(expected.end(), more.begin(), more.end());
    };
    then(to_row_6);
    then({copy_first, copy_second, "COPY A FILE / File not found - nothere"});
    then(to_row_6);
    then({copy_first, copy_second});  // copied: straight back to the menu
    then(to_row_7);
    then({"DELETE A FILE / Please enter the filename to delete :",
          "DELETE A FILE / Are you sure (Y/N)?"});  // answered: straight back
    then(to_row_8);
    then({rename_first, rename_second, "RENAME A FILE / Duplicate file name or file not found"});
    then(to_row_8);
    // "c d" is one name; b.txt is gone with the rest.
    then({rename_first, rename_second, "RENAME A FILE / Duplicate file name or file not found"});
    const std::vector<std::string> seen = labels(console);
    EXPECT_EQ(seen, expected);
    // The message stands on the row below the typed name.
    ASSERT_GE(seen.size(), 6u);
    // Wait 5 is the sixth: three on the way to row 6, two prompts, then the failure message.
    EXPECT_EQ(script_console::row(console.waits()[5], 13), "Please enter 2nd filename         : x");
    EXPECT_EQ(script_console::row(console.waits()[5], 14), "File not found - nothere");
    ASSERT_GE(seen.size(), 18u);
    // Wait 17 is the delete question: 6 waits for the failed copy, 5 for the good one, 5 to reach
    // row 7, and then the name prompt at 16.
    EXPECT_EQ(script_console::row(console.waits()[17], 13),
              "All files in directory will be deleted!");
    EXPECT_EQ(tree(), "");
}

TEST_F(DiskManager, TheEnterAfterAnAnswerNeverReachesTheMenu) {
    // With both files there, the copy has to ask before it overwrites a.txt.
    write_file("b.txt", "B");
    script_console console;
    console.type(down + "\r").line("b.txt").line("a.txt").line("n");
    console.type(down + down + "\r").line("*.*").line("N");
    console.type(up + "\r");
    run_diskmgr();
    // An Enter left over from "n" or "N" would carry out the menu's first entry, and the drive
    // question would appear after on_first. Here the next wait after on_first is the arrow's
    // second read.
    EXPECT_EQ(labels(console),
              (std::vector<std::string>{on_first, no_pointer, "menu, pointer on row 6", copy_first,
                                        copy_second, "COPY A FILE / Overwrite a.txt (Yes/No/All)?",
                                        on_first, no_pointer, "menu, pointer on row 6", no_pointer,
                                        "menu, pointer on row 7",
                                        "DELETE A FILE / Please enter the filename to delete :",
                                        "DELETE A FILE / Are you sure (Y/N)?", on_first, no_pointer,
                                        "menu, pointer on row 9"}));
    EXPECT_EQ(tree(), "a.txt=A\nb.txt=B\n");
}

}  // namespace
}  // namespace mq::diskmgr

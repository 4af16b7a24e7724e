// DIR on a fresh directory: what a listing shows, how it pauses, and how it
// holds folders of any size.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "commands_fixture.h"

namespace mq::diskmgr {
namespace {

TEST_F(Listing, ShowsDateTimeSizeAndName) {
    write_file("big", std::string(1234567, 'x'));
    // Index 0 is the access time and index 1 the modification time. Only index 1 matches the date
    // the rows expect, so a listing that showed the access time would print 1970 and fail.
    const timespec times[2] = {{0, 0}, {1706709900, 0}};  // 2024-01-31 14:05 UTC
    // The stamps go on after "big" is written, since a write moves the modification time. "sub" is
    // stamped too because its row shows a date like the files' rows.
    for (const char* name : {"a.txt", "b.txt", "big", "sub"})
        ASSERT_EQ(utimensat(AT_FDCWD, name, times, 0), 0);
    script_console console;
    clear_screen();
    ASSERT_TRUE(run_command(dir_cmd().built()));
    // Screen rows 1 to 8, the first one blank. The total is 1 + 2 + 1,234,567 = 1,234,570 bytes;
    // the directory adds nothing to it and is counted on the next row.
    const std::string rows[] = {
        "",
        " Directory of " + here(),
        "",
        "01-31-2024  14:05               1 a.txt",
        "01-31-2024  14:05               2 b.txt",
        "01-31-2024  14:05       1,234,567 big",
        "01-31-2024  14:05  <DIR>          sub",
        "        3 file(s)      1,234,570 bytes",
    };
    for (int row = 1; row <= 8; ++row)
        EXPECT_EQ(console.row(row), rows[row - 1]) << "row " << row;
    // The free space differs from machine to machine, so only the 18 characters before the number
    // and the 11 after it are compared.
    const std::string free_line = console.row(9);
    EXPECT_EQ(free_line.substr(0, 18), "        1 dir(s)  ");
    EXPECT_EQ(free_line.substr(free_line.size() - 11), " bytes free");
    EXPECT_EQ(console.row(10), "");
    EXPECT_TRUE(console.waits().empty());
}

TEST_F(Listing, ListsWhatTheNameStandsFor) {
    using names = std::vector<std::string>;
    // B.TXT joins the b.txt that is already there, so the test needs a file system that tells
    // upper from lower case.
    reset(
        {{"B.TXT", "x"}, {"c.Txt", "x"}, {".hidden", "x"}, {"sub/.profile", "x"}, {"noext", "x"}});
    // Patterns ignore case, yet a plain name takes only its exact spelling: "*.TXT" finds four
    // files, "b.txt" just one. Hidden files appear only when named in full. "*." takes names
    // without an extension, and so the directory "sub" as well.
    const struct {
        std::string name;
        std::string directory;
        names listed;
    } cases[] = {
        {"", here(), {"a.txt", "B.TXT", "b.txt", "c.Txt", "noext", "sub"}},
        {"c:", here(), {"a.txt", "B.TXT", "b.txt", "c.Txt", "noext", "sub"}},
        {"*.TXT", here(), {"a.txt", "B.TXT", "b.txt", "c.Txt"}},
        {"*.", here(), {"noext", "sub"}},
        {"b.txt", here(), {"b.txt"}},
        {".hidden", here(), {".hidden"}},
        {"sub", here() + "/sub", {"c.txt"}},
        {"c:sub\\", here() + "/sub", {"c.txt"}},
        {"sub\\*.*", here() + "/sub", {"c.txt"}},
        {"sub\\.profile", here() + "/sub", {".profile"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const command_result result = run_typed(dir_cmd(c.name));
        EXPECT_TRUE(result.succeeded);
        // run_typed drops blank rows from the screen text, so the header is its first line
        // although it stands on row 2 of the screen.
        EXPECT_EQ(result.screen.substr(0, result.screen.find('\n')),
                  " Directory of " + c.directory);
        EXPECT_EQ(names_listed(result.screen), c.listed);
    }
}

TEST_F(Listing, PausesAfterEveryTwentyThreeLines) {
    reset({});
    fs::remove_all("sub");
    fs::remove("a.txt");
    fs::remove("b.txt");
    // Numbers from 100 to 139 all have three digits, so the order by name is also the order by
    // number.
    for (int i = 0; i < 40; ++i)
        write_file(std::string("f").append(std::to_string(100 + i)), "");
    typed_command paged = dir_cmd();
    paged.paging = true;
    // 2 header lines, 40 entries and 2 totals: one pause after 23 lines.
    script_console console;
    console.type("x");
    clear_screen();
    ASSERT_TRUE(run_command(paged.built()));
    ASSERT_EQ(console.waits().size(), 1u);
    const screen_grid& first = console.waits()[0];
    EXPECT_EQ(script_console::row(first, 1), "");
    EXPECT_EQ(script_console::row(first, 2), " Directory of " + here());
    EXPECT_EQ(script_console::row(first, 4).substr(34), "f100");
    // Rows 2 and 3 hold the header and rows 4 to 24 the entries f100 to f120: 2 + 21 = 23 lines,
    // which leaves row 25 for the prompt. A row's name starts after 34 characters of date, time
    // and size.
    EXPECT_EQ(script_console::row(first, 24).substr(34), "f120");
    EXPECT_EQ(script_console::row(first, 25), "Press any key to continue . . .");
    // The prompt is gone and the rest follows.
    EXPECT_EQ(console.row(3).substr(34), "f120");
    // The 19 entries and 2 totals still to come scroll the screen by 21 rows, which takes f120
    // from row 24 to row 3. They number fewer than 23, so no second pause follows.
    EXPECT_EQ(console.row(4).substr(34), "f121");
    EXPECT_EQ(console.row(22).substr(34), "f139");
    EXPECT_EQ(console.row(23).substr(0, 17), "       40 file(s)");
    EXPECT_EQ(console.row(24).substr(0, 16), "        0 dir(s)");
    EXPECT_EQ(console.text().find("Press any key"), std::string::npos);

    // The input ends at the pause: the listing stops there.
    script_console ended;
    clear_screen();
    // A listing cut short at its pause still counts as a success.
    EXPECT_TRUE(run_command(paged.built()));
    EXPECT_EQ(ended.waits().size(), 1u);
    EXPECT_EQ(ended.row(25), "Press any key to continue . . .");

    // Without paging, or with the output sent nowhere, it never waits.
    script_console plain;
    EXPECT_TRUE(run_command(dir_cmd().built()));
    // Paging is still set in this command, so the run shows that discarded output wins over it.
    paged.output = output_kind::discard;
    EXPECT_TRUE(run_command(paged.built()));
    EXPECT_TRUE(plain.waits().empty());
}

TEST_F(Listing, LongAndStrangeNamesTakeTheirRows) {
    reset({});
    fs::remove_all("sub");
    fs::remove("b.txt");
    // A name of 46 characters ends at column 80 and fits its row; one of 47
    // wraps onto the next.
    write_file(std::string(46, 'm'), "");
    write_file(std::string(47, 'n'), "");
    // Each control character takes one column as a question mark. Sent to the screen as it is, the
    // line feed or the backspace would move the cursor and spoil the rows below.
    write_file("bell\a\bback\rreturn\nfeed", "");
    script_console console;
    clear_screen();
    ASSERT_TRUE(run_command(dir_cmd().built()));
    EXPECT_EQ(console.row(4).substr(34), "a.txt");
    EXPECT_EQ(console.row(5).substr(34), "bell??back?return?feed");
    EXPECT_EQ(console.row(6).substr(34), std::string(46, 'm'));
    EXPECT_EQ(console.row(7).substr(34), std::string(46, 'n'));
    // 34 columns and 46 letters fill the 80 of row 7, so the 47th letter stands alone here and the
    // totals move down to row 9.
    EXPECT_EQ(console.row(8), "n");
    EXPECT_EQ(console.row(9).substr(0, 17), "        4 file(s)");
}

TEST_F(Listing, OutputSentNowhereLeavesOnlyMessagesAndQuestions) {
    EXPECT_EQ(run_typed(quiet(dir_cmd())).screen, "");
    EXPECT_EQ(run_typed(quiet(copy_cmd("a.txt", "c.txt"))).screen, "");
    EXPECT_EQ(run_typed(quiet(copy_cmd("nothere", "x"))).screen, "File not found - nothere");
    // The copy two lines above made c.txt, which is why this one has something to overwrite and
    // asks.
    EXPECT_EQ(run_typed(quiet(copy_cmd("a.txt", "c.txt")), "n\r").screen,
              "Overwrite c.txt (Yes/No/All)? n");
    // "nul" is an ordinary name: no device stands behind it.
    EXPECT_TRUE(run_typed(copy_cmd("a.txt", "nul")).succeeded);
    EXPECT_EQ(contents("nul"), "A");
}

TEST_F(Listing, FoldersOfAnySizeAreListedCopiedAndDeletedWhole) {
    // More names, and longer, than any fixed table of this program held. The
    // confined test's folder is in memory, so that the copies' syncs cost little.
    std::string place = "mq_many_XXXXXX";
    // mkdtemp writes the final name over the X's in the string itself, so "place" holds the real
    // name from here on.
    ASSERT_NE(mkdtemp(place.data()), nullptr);
    fs::current_path(place);
    fs::create_directory("many");
    fs::create_directory("copies");
    const int count = 12000;
    const std::string stem(24, 'n');
    // Empty files keep the expected total at 0 bytes, and starting from 100000 gives each name the
    // same length, 24 + 6 = 30 characters.
    for (int i = 0; i < count; ++i)
        close(
            open(("many/" + stem + std::to_string(100000 + i)).c_str(), O_CREAT | O_WRONLY, 0644));
    const command_result listed = run_typed(dir_cmd("many"));
    EXPECT_TRUE(listed.succeeded);
    // Only the end of so long a listing is still on the screen, so the test looks for the totals
    // and not for names.
    EXPECT_NE(listed.screen.find("    12000 file(s)              0 bytes"), std::string::npos);
    const command_result copied = run_typed(copy_cmd("many\\*.*", "copies"));
    EXPECT_TRUE(copied.succeeded);
    EXPECT_EQ(copied.screen, "    12000 file(s) copied");
    EXPECT_EQ(std::distance(fs::directory_iterator("copies"), fs::directory_iterator()), count);
    const command_result deleted = run_typed(del_cmd("many\\*.*"), "y\r");
    EXPECT_TRUE(deleted.succeeded);
    EXPECT_TRUE(fs::is_empty("many"));
    // "place" is a relative name, so the working directory has to go back before the folder can be
    // found and removed.
    fs::current_path(directory_);
    fs::remove_all(place);
}

}  // namespace
}  // namespace mq::diskmgr

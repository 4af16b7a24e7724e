// The interpreter's commands on a fresh directory: what each one does to the
// files, what it says, the questions it asks, and what it never does.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <string>
#include <utility>
#include <vector>

#include "disk_fixture.h"

namespace mq::diskmgr {
namespace {

using file_list = std::vector<std::pair<std::string, std::string>>;

const std::string standard_tree = "a.txt=A\nb.txt=BB\nsub/\nsub/c.txt=CCC\n";
const std::string none_copied = "        0 file(s) copied";
const std::string one_copied = "        1 file(s) copied";
const std::string two_copied = "        2 file(s) copied";
const std::string duplicate = "Duplicate file name or file not found";
const std::string delete_all = "All files in directory will be deleted!";

// Each test, and each case of a table, starts with a.txt, b.txt and
// sub/c.txt, and perhaps a few more files.
class Commands : public InTempDirectory {
  protected:
    void SetUp() override {
        InTempDirectory::SetUp();
        reset({});
    }
    // The standard files and the extra ones; a name ending in / is a
    // directory, and "name->target" a link.
    static void reset(const file_list& extra) {
        for (const auto& entry : fs::directory_iterator("."))
            fs::remove_all(entry.path());
        write_file("a.txt", "A");
        write_file("b.txt", "BB");
        fs::create_directory("sub");
        write_file("sub/c.txt", "CCC");
        for (const auto& [name, bytes] : extra) {
            if (name.back() == '/') {
                fs::create_directory(name);
            } else if (bytes.rfind("->", 0) == 0) {
                fs::remove(name);
                fs::create_symlink(bytes.substr(2), name);
            } else {
                write_file(name, bytes);
            }
        }
    }
    std::string here() const { return fs::canonical(directory_).string(); }
};

struct command_case {
    file_list extra;
    std::string line;
    std::string keys;
    bool succeeded;
    std::string screen;
    std::string tree;  // afterwards
};

void check_cases(const std::vector<command_case>& cases, void (*reset)(const file_list&)) {
    for (const command_case& c : cases) {
        SCOPED_TRACE(c.line + " (keys \"" + c.keys + "\")");
        reset(c.extra);
        const command_result result = run_line(c.line, c.keys);
        EXPECT_EQ(result.succeeded, c.succeeded);
        EXPECT_EQ(result.screen, c.screen);
        EXPECT_EQ(InTempDirectory::tree(), c.tree);
    }
}

TEST_F(Commands, FailuresSayWhyAndTouchNothing) {
    const struct {
        std::string line;
        std::string screen;
    } cases[] = {
        {"format c:", "Bad command or file name"},
        {"dir | more", "Syntax error"},
        {"copy a.txt x < y", "Syntax error"},
        {"copy a.txt \"x\" > ", "Syntax error"},
        {"copy", "Required parameter missing"},
        {"copy a.txt b.txt sub", "Too many parameters"},
        {"copy /y a.txt x", "Invalid switch - /y"},
        {"copy nothere b.txt", "File not found - nothere\n" + none_copied},
        {"copy A.TXT x", "File not found - A.TXT\n" + none_copied},
        {"copy *.zip x", "File not found - *.zip\n" + none_copied},
        {"copy nodir\\*.txt x > nul", "File not found - nodir\\*.txt"},
        {"copy a.txt a.txt", "File cannot be copied onto itself\n" + none_copied},
        {"copy a.txt", "File cannot be copied onto itself\n" + none_copied},
        {"copy C:a.txt c:", "File cannot be copied onto itself\n" + none_copied},
        {"copy a.txt nodir\\x", "Path not found\n" + none_copied},
        {"del", "Required parameter missing"},
        {"del a.txt b.txt", "Too many parameters"},
        {"del nothere", "File not found"},
        {"del *.zip", "File not found"},
        {"del nodir\\*.txt", "File not found"},
        {"del /q a.txt", "Invalid switch - /q"},
        {"ren", "Required parameter missing"},
        {"ren a.txt", "Required parameter missing"},
        {"ren a.txt y z", "Too many parameters"},
        {"ren a.txt sub\\z", "Invalid parameter"},
        {"ren a.txt sub/z", "Invalid parameter"},
        {"ren a.txt c:z", "Invalid parameter"},
        {"ren nothere z", duplicate},
        {"ren nodir\\a.txt z", duplicate},
        {"ren a.txt b.txt", duplicate},
        {"ren sub z", duplicate},
        {"ren *.txt b.txt", duplicate + "\n" + duplicate},
        {"dir a.txt b.txt", "Too many parameters"},
        {"dir nodir\\x", "File not found"},
        {"dir /x", "Invalid switch - /x"},
        {"dir *.zip", " Directory of " + here() + "\nFile not found"},
        {"dir > nodir\\list", "Path not found"},
        {"dir > /dev/full", "Insufficient disk space"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const command_result result = run_line(c.line);
        EXPECT_FALSE(result.succeeded);
        EXPECT_EQ(result.screen, c.screen);
        EXPECT_EQ(tree(), standard_tree);
    }
}

TEST_F(Commands, CopyMakesTheNamedCopies) {
    check_cases(
        {
            {{},
             "copy a.txt c.txt",
             "",
             true,
             one_copied,
             "a.txt=A\nb.txt=BB\nc.txt=A\nsub/\nsub/c.txt=CCC\n"},
            {{},
             "COPY a.txt c.txt > nul",
             "",
             true,
             "",
             "a.txt=A\nb.txt=BB\nc.txt=A\nsub/\nsub/c.txt=CCC\n"},
            {{},
             "copy \"a.txt\" \"my copy\"",
             "",
             true,
             one_copied,
             "a.txt=A\nb.txt=BB\nmy copy=A\nsub/\nsub/c.txt=CCC\n"},
            {{},
             "copy a.txt sub",
             "",
             true,
             one_copied,
             "a.txt=A\nb.txt=BB\nsub/\nsub/a.txt=A\nsub/c.txt=CCC\n"},
            {{},
             "copy a.txt C:sub\\",
             "",
             true,
             one_copied,
             "a.txt=A\nb.txt=BB\nsub/\nsub/a.txt=A\nsub/c.txt=CCC\n"},
            {{},
             "copy a.txt sub\\new",
             "",
             true,
             one_copied,
             "a.txt=A\nb.txt=BB\nsub/\nsub/c.txt=CCC\nsub/new=A\n"},
            {{},
             "copy sub\\c.txt",
             "",
             true,
             one_copied,
             "a.txt=A\nb.txt=BB\nc.txt=CCC\nsub/\nsub/c.txt=CCC\n"},
            {{},
             "copy sub .",
             "",
             true,
             one_copied,
             "a.txt=A\nb.txt=BB\nc.txt=CCC\nsub/\nsub/c.txt=CCC\n"},
            {{},
             "copy *.TXT sub",
             "",
             true,
             two_copied,
             "a.txt=A\nb.txt=BB\nsub/\nsub/a.txt=A\nsub/b.txt=BB\nsub/c.txt=CCC\n"},
            {{},
             "copy *.txt *.bak",
             "",
             true,
             two_copied,
             "a.bak=A\na.txt=A\nb.bak=BB\nb.txt=BB\nsub/\nsub/c.txt=CCC\n"},
            {{{".hidden", "H"}},
             "copy *.* sub",
             "",
             true,
             two_copied,
             ".hidden=H\na.txt=A\nb.txt=BB\nsub/\nsub/a.txt=A\nsub/b.txt=BB\nsub/c.txt=CCC\n"},
            // Through a link to a file: the file it names gets the bytes.
            {{{"l", "->b.txt"}},
             "copy a.txt l",
             "y",
             true,
             "Overwrite l (Yes/No/All)? y\n" + one_copied,
             "a.txt=A\nb.txt=A\nl->b.txt\nsub/\nsub/c.txt=CCC\n"},
        },
        reset);
}

TEST_F(Commands, CopyAsksBeforeOverwriting) {
    const std::string question = "Overwrite a.txt (Yes/No/All)?";
    check_cases(
        {
            {{},
             "copy b.txt a.txt",
             "y",
             true,
             question + " y\n" + one_copied,
             "a.txt=BB\nb.txt=BB\nsub/\nsub/c.txt=CCC\n"},
            {{}, "copy b.txt a.txt", "n", true, question + " n\n" + none_copied, standard_tree},
            // Other keys, an arrow among them, ask again; the question is
            // never sent where the normal output goes.
            {{},
             "copy b.txt a.txt > nul",
             "x\x1b[AY",
             true,
             question + "\n" + question + "\n" + question + " Y",
             "a.txt=BB\nb.txt=BB\nsub/\nsub/c.txt=CCC\n"},
            {{},
             "copy a.txt sub\\c.txt",
             "y",
             true,
             "Overwrite sub/c.txt (Yes/No/All)? y\n" + one_copied,
             "a.txt=A\nb.txt=BB\nsub/\nsub/c.txt=A\n"},
            {{{"a.bak", "old"}, {"b.bak", "old"}},
             "copy *.txt *.bak",
             "a",
             true,
             "Overwrite a.bak (Yes/No/All)? a\n" + two_copied,
             "a.bak=A\na.txt=A\nb.bak=BB\nb.txt=BB\nsub/\nsub/c.txt=CCC\n"},
            {{{"a.bak", "old"}, {"b.bak", "old"}},
             "copy *.txt *.bak",
             "ny",
             true,
             "Overwrite a.bak (Yes/No/All)? n\nOverwrite b.bak (Yes/No/All)? y\n" + one_copied,
             "a.bak=old\na.txt=A\nb.bak=BB\nb.txt=BB\nsub/\nsub/c.txt=CCC\n"},
            // The input ends: nothing is overwritten and the copy stops.
            {{}, "copy b.txt a.txt", "", false, question + "\n" + none_copied, standard_tree},
        },
        reset);
}

TEST_F(Commands, AFailedCopyLeavesTheTargetAsItWas) {
    check_cases(
        {
            // A full disk.
            {{{"full", "->/dev/full"}},
             "copy a.txt full",
             "y",
             false,
             "Overwrite full (Yes/No/All)? y\nInsufficient disk space\n" + none_copied,
             "a.txt=A\nb.txt=BB\nfull->/dev/full\nsub/\nsub/c.txt=CCC\n"},
            // A source that cannot be read: the old target keeps its bytes
            // and no temporary file is left behind.
            {{{"mem", "->/proc/self/mem"}},
             "copy mem b.txt",
             "y",
             false,
             "Overwrite b.txt (Yes/No/All)? y\nGeneral failure\n" + none_copied,
             "a.txt=A\nb.txt=BB\nmem->/proc/self/mem\nsub/\nsub/c.txt=CCC\n"},
            // A second file that fails stops the copy after the first.
            {{{"b.txt", "->/proc/self/mem"}},
             "copy *.txt sub",
             "",
             false,
             "General failure\n" + one_copied,
             "a.txt=A\nb.txt->/proc/self/mem\nsub/\nsub/a.txt=A\nsub/c.txt=CCC\n"},
            // A directory where the new name should go.
            {{{"a.bak/", ""}},
             "copy a.txt *.bak",
             "",
             false,
             "Access denied\n" + none_copied,
             "a.bak/\na.txt=A\nb.txt=BB\nsub/\nsub/c.txt=CCC\n"},
            // A link to the source is the source.
            {{{"l", "->a.txt"}},
             "copy a.txt l",
             "",
             false,
             "File cannot be copied onto itself\n" + none_copied,
             "a.txt=A\nb.txt=BB\nl->a.txt\nsub/\nsub/c.txt=CCC\n"},
        },
        reset);
}

TEST_F(Commands, CopyKeepsTheModificationTime) {
    const timespec times[2] = {{1000000000, 0}, {1234567890, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, "a.txt", times, 0), 0);
    ASSERT_TRUE(run_line("copy a.txt sub").succeeded);
    struct stat copied;
    ASSERT_EQ(stat("sub/a.txt", &copied), 0);
    EXPECT_EQ(copied.st_mtim.tv_sec, 1234567890);
    EXPECT_EQ(copied.st_mtim.tv_nsec, 123456789);
}

TEST_F(Commands, DeleteRemovesFilesOnlyAndAsksBeforeAll) {
    const std::string sure = "Are you sure (Y/N)?";
    check_cases(
        {
            {{}, "del a.txt", "", true, "", "b.txt=BB\nsub/\nsub/c.txt=CCC\n"},
            {{}, "erase *.TXT", "", true, "", "sub/\nsub/c.txt=CCC\n"},
            {{}, "DEL sub", "y", true, delete_all + "\n" + sure + "y", "a.txt=A\nb.txt=BB\nsub/\n"},
            {{}, "del *.*", "Y", true, delete_all + "\n" + sure + "Y", "sub/\nsub/c.txt=CCC\n"},
            {{{".hidden", "H"}},
             "del *",
             "y",
             true,
             delete_all + "\n" + sure + "y",
             ".hidden=H\nsub/\nsub/c.txt=CCC\n"},
            {{}, "del *", "n", true, delete_all + "\n" + sure + "n", standard_tree},
            {{},
             "del c:sub\\*.*",
             "x\ry",
             true,
             delete_all + "\n" + sure + "\n" + sure + "\n" + sure + "y",
             "a.txt=A\nb.txt=BB\nsub/\n"},
            {{}, "del *.*", "", false, delete_all + "\n" + sure, standard_tree},
            // A link goes, never what it names; a link to a directory is a link.
            {{{"l", "->b.txt"}, {"d", "->sub"}},
             "del l",
             "",
             true,
             "",
             "a.txt=A\nb.txt=BB\nd->sub\nsub/\nsub/c.txt=CCC\n"},
            {{{"l", "->b.txt"}, {"d", "->sub"}},
             "del d",
             "",
             true,
             "",
             "a.txt=A\nb.txt=BB\nl->b.txt\nsub/\nsub/c.txt=CCC\n"},
            {{{"l", "->b.txt"}, {"d", "->sub"}},
             "del *",
             "y",
             true,
             delete_all + "\n" + sure + "y",
             "sub/\nsub/c.txt=CCC\n"},
        },
        reset);
}

TEST_F(Commands, DeleteKeepsAFileWithoutWritePermission) {
    ASSERT_EQ(chmod("a.txt", 0444), 0);
    const command_result result = run_line("del *.txt");
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.screen, "Access denied");
    EXPECT_EQ(tree(), "a.txt=A\nsub/\nsub/c.txt=CCC\n");
}

TEST_F(Commands, RenameNeverReplacesAName) {
    check_cases(
        {
            {{}, "ren a.txt z.txt", "", true, "", "b.txt=BB\nsub/\nsub/c.txt=CCC\nz.txt=A\n"},
            {{},
             "RENAME a.txt \"my file\" > nul",
             "",
             true,
             "",
             "b.txt=BB\nmy file=A\nsub/\nsub/c.txt=CCC\n"},
            {{},
             "ren C:sub\\c.txt d.txt",
             "",
             true,
             "",
             "a.txt=A\nb.txt=BB\nsub/\nsub/d.txt=CCC\n"},
            {{}, "ren *.txt *.bak", "", true, "", "a.bak=A\nb.bak=BB\nsub/\nsub/c.txt=CCC\n"},
            {{}, "ren a.* x*", "", true, "", "b.txt=BB\nsub/\nsub/c.txt=CCC\nx.txt=A\n"},
            {{{"a.bak", "old"}},
             "ren *.txt *.bak",
             "",
             false,
             duplicate,
             "a.bak=old\na.txt=A\nb.bak=BB\nsub/\nsub/c.txt=CCC\n"},
            {{{"l", "->nowhere"}},
             "ren a.txt l",
             "",
             false,
             duplicate,
             "a.txt=A\nb.txt=BB\nl->nowhere\nsub/\nsub/c.txt=CCC\n"},
        },
        reset);
}

// ---- DIR ---------------------------------------------------------------------

class Listing : public Commands {
  protected:
    void SetUp() override {
        Commands::SetUp();
        setenv("TZ", "UTC", 1);
        tzset();
    }
    // The names on the entry rows of a listing, in order.
    static std::vector<std::string> names_listed(const std::string& screen) {
        std::vector<std::string> names;
        std::size_t start = 0;
        while (start < screen.size()) {
            std::size_t end = screen.find('\n', start);
            if (end == std::string::npos) end = screen.size();
            const std::string line = screen.substr(start, end - start);
            if (line.size() > 34 && line[2] == '-' && line[5] == '-')
                names.push_back(line.substr(34));
            start = end + 1;
        }
        return names;
    }
};

TEST_F(Listing, ShowsDateTimeSizeAndName) {
    write_file("big", std::string(1234567, 'x'));
    const timespec times[2] = {{0, 0}, {1706709900, 0}};  // 2024-01-31 14:05 UTC
    for (const char* name : {"a.txt", "b.txt", "big", "sub"})
        ASSERT_EQ(utimensat(AT_FDCWD, name, times, 0), 0);
    script_console console;
    clear_screen();
    ASSERT_TRUE(run_command("dir"));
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
    const std::string free_line = console.row(9);
    EXPECT_EQ(free_line.substr(0, 18), "        1 dir(s)  ");
    EXPECT_EQ(free_line.substr(free_line.size() - 11), " bytes free");
    EXPECT_EQ(console.row(10), "");
    EXPECT_TRUE(console.waits().empty());
}

TEST_F(Listing, ListsWhatTheNameStandsFor) {
    using names = std::vector<std::string>;
    reset(
        {{"B.TXT", "x"}, {"c.Txt", "x"}, {".hidden", "x"}, {"sub/.profile", "x"}, {"noext", "x"}});
    const struct {
        std::string line;
        std::string directory;
        names listed;
    } cases[] = {
        {"dir", here(), {"a.txt", "B.TXT", "b.txt", "c.Txt", "noext", "sub"}},
        {"DIR c:", here(), {"a.txt", "B.TXT", "b.txt", "c.Txt", "noext", "sub"}},
        {"dir *.TXT", here(), {"a.txt", "B.TXT", "b.txt", "c.Txt"}},
        {"dir *.", here(), {"noext", "sub"}},
        {"dir b.txt", here(), {"b.txt"}},
        {"dir .hidden", here(), {".hidden"}},
        {"dir sub", here() + "/sub", {"c.txt"}},
        {"dir c:sub\\", here() + "/sub", {"c.txt"}},
        {"dir sub\\*.*", here() + "/sub", {"c.txt"}},
        {"dir sub\\.profile", here() + "/sub", {".profile"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const command_result result = run_line(c.line);
        EXPECT_TRUE(result.succeeded);
        EXPECT_EQ(result.screen.substr(0, result.screen.find('\n')),
                  " Directory of " + c.directory);
        EXPECT_EQ(names_listed(result.screen), c.listed);
    }
    ASSERT_TRUE(run_line("dir c:\\ > root").succeeded);
    EXPECT_EQ(contents("root").rfind(" Directory of /\r\n\r\n", 0), 0u);
}

TEST_F(Listing, PausesAfterEveryTwentyThreeLines) {
    reset({});
    fs::remove_all("sub");
    fs::remove("a.txt");
    fs::remove("b.txt");
    for (int i = 0; i < 40; ++i)
        write_file(std::string("f").append(std::to_string(100 + i)), "");
    // 2 header lines, 40 entries and 2 totals: one pause after 23 lines.
    script_console console;
    console.type("x");
    clear_screen();
    ASSERT_TRUE(run_command("dir /P"));
    ASSERT_EQ(console.waits().size(), 1u);
    const screen_grid& first = console.waits()[0];
    EXPECT_EQ(script_console::row(first, 1), "");
    EXPECT_EQ(script_console::row(first, 2), " Directory of " + here());
    EXPECT_EQ(script_console::row(first, 4).substr(34), "f100");
    EXPECT_EQ(script_console::row(first, 24).substr(34), "f120");
    EXPECT_EQ(script_console::row(first, 25), "Press any key to continue . . .");
    // The prompt is gone and the rest follows.
    EXPECT_EQ(console.row(3).substr(34), "f120");
    EXPECT_EQ(console.row(4).substr(34), "f121");
    EXPECT_EQ(console.row(22).substr(34), "f139");
    EXPECT_EQ(console.row(23).substr(0, 17), "       40 file(s)");
    EXPECT_EQ(console.row(24).substr(0, 16), "        0 dir(s)");
    EXPECT_EQ(console.text().find("Press any key"), std::string::npos);

    // The input ends at the pause: the listing stops there.
    script_console ended;
    clear_screen();
    EXPECT_TRUE(run_command("dir /p"));
    EXPECT_EQ(ended.waits().size(), 1u);
    EXPECT_EQ(ended.row(25), "Press any key to continue . . .");

    // Without /P, or into a file, it never waits.
    script_console plain;
    EXPECT_TRUE(run_command("dir"));
    EXPECT_TRUE(run_command("dir /p > list"));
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
    write_file("bell\a\bback\rreturn\nfeed", "");
    script_console console;
    clear_screen();
    ASSERT_TRUE(run_command("dir"));
    EXPECT_EQ(console.row(4).substr(34), "a.txt");
    EXPECT_EQ(console.row(5).substr(34), "bell??back?return?feed");
    EXPECT_EQ(console.row(6).substr(34), std::string(46, 'm'));
    EXPECT_EQ(console.row(7).substr(34), std::string(46, 'n'));
    EXPECT_EQ(console.row(8), "n");
    EXPECT_EQ(console.row(9).substr(0, 17), "        4 file(s)");
}

TEST_F(Listing, NormalOutputGoesWhereItIsSent) {
    ASSERT_TRUE(run_line("dir > list.txt").screen.empty());
    const std::string list = contents("list.txt");
    EXPECT_EQ(list.rfind(" Directory of " + here() + "\r\n\r\n", 0), 0u);
    EXPECT_NE(list.find("               0 list.txt\r\n"), std::string::npos);
    EXPECT_EQ(list.substr(list.size() - 12), "bytes free\r\n");
    // Every line ends in CR LF.
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'),
              std::count(list.begin(), list.end(), '\r'));

    ASSERT_TRUE(run_line("dir a.txt >> list.txt").succeeded);
    const std::string both = contents("list.txt");
    EXPECT_EQ(both.rfind(list, 0), 0u);
    EXPECT_NE(both.find("               1 a.txt\r\n", list.size()), std::string::npos);

    EXPECT_EQ(run_line("copy a.txt c.txt > \"out file\"").screen, "");
    EXPECT_EQ(contents("out file"), one_copied + "\r\n");
    // Errors always reach the screen.
    EXPECT_EQ(run_line("copy nothere x >out").screen, "File not found - nothere");
    EXPECT_EQ(contents("out"), none_copied + "\r\n");

    EXPECT_EQ(run_line("dir > NUL").screen, "");
    EXPECT_FALSE(fs::exists("NUL"));
    EXPECT_FALSE(fs::exists("nul"));
}

TEST_F(Commands, RefusesMoreFilesThanItCanHold) {
    for (int i = 0; i <= match_limit; ++i)
        close(open(std::string("f").append(std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644));
    const command_result result = run_line("copy f* sub > nul");
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.screen, "Too many files");
    EXPECT_EQ(std::distance(fs::directory_iterator("sub"), fs::directory_iterator()), 1);
}

// ---- Names that a shell would have taken as commands ------------------------

// Lines sorted as tree() sorts them, each ending in a line feed.
std::string sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

TEST_F(Commands, NamesAreOnlyEverNames) {
    const char* names[] = {
        "a;b",
        "a&b",
        "$(id)",
        "`id`",
        "a\nb",
        "x;touch pwned",
        "x&touch pwned",
        "$(touch pwned)",
        "`touch pwned`",
        "x|touch pwned",
        "x\ntouch pwned",
        "x; rm victim",
        "x && rm victim",
        "'x' \"$HOME\"",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        for (const bool quoted : {true, false}) {
            const std::string typed = quoted ? std::string("\"").append(name).append("\"") : name;
            for (const char* verb : {"copy", "ren", "del"}) {
                SCOPED_TRACE(std::string(verb) + (quoted ? " quoted" : " as typed"));
                for (const auto& entry : fs::directory_iterator("."))
                    fs::remove_all(entry.path());
                write_file(name, "N");
                write_file("victim", "V");
                const std::string line =
                    std::string(verb) + " " + typed + (std::string(verb) == "del" ? "" : " other");
                const command_result result = run_line(line);
                const std::string untouched = sorted({std::string(name) + "=N", "victim=V"});
                if (!result.succeeded) {
                    EXPECT_EQ(tree(), untouched);
                    continue;
                }
                const std::string expected =
                    std::string(verb) == "copy"
                        ? sorted({std::string(name) + "=N", "other=N", "victim=V"})
                    : std::string(verb) == "ren" ? sorted({"other=N", "victim=V"})
                                                 : sorted({"victim=V"});
                EXPECT_EQ(tree(), expected);
            }
        }
    }
}

}  // namespace
}  // namespace mq::diskmgr

// DEL on a fresh directory: the files it removes, what it keeps, and when it
// asks first.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "commands_fixture.h"

namespace mq::diskmgr {
namespace {

TEST_F(Commands, DeleteRemovesFilesOnlyAndAsksBeforeAll) {
    const std::string sure = "Are you sure (Y/N)?";
    check_cases(
        {
            {{}, del_cmd("a.txt"), "", true, "", "b.txt=BB\nsub/\nsub/c.txt=CCC\n"},
            {{{"c.doc", "C"}}, del_cmd("*.TXT"), "", true, "", "c.doc=C\nsub/\nsub/c.txt=CCC\n"},
            {{},
             del_cmd("sub"),
             "y\r",
             true,
             delete_all + "\n" + sure + "y",
             "a.txt=A\nb.txt=BB\nsub/\n"},
            {{},
             del_cmd("*.*"),
             "Y\r",
             true,
             delete_all + "\n" + sure + "Y",
             "sub/\nsub/c.txt=CCC\n"},
            {{{".hidden", "H"}},
             del_cmd("*"),
             "y\r",
             true,
             delete_all + "\n" + sure + "y",
             ".hidden=H\nsub/\nsub/c.txt=CCC\n"},
            {{}, del_cmd("*"), "n\r", true, delete_all + "\n" + sure + "n", standard_tree},
            {{},
             del_cmd("c:sub\\*.*"),
             "x\r\ry\r",
             true,
             delete_all + "\n" + sure + "x\n" + sure + "\n" + sure + "y",
             "a.txt=A\nb.txt=BB\nsub/\n"},
            {{}, del_cmd("*.*"), "", false, delete_all + "\n" + sure, standard_tree},
            {{}, del_cmd("*.*"), "y", false, delete_all + "\n" + sure + "y", standard_tree},
            // Every match is decided first: a link to a file goes with the
            // files, even once the file it led to has gone before it.
            {{{"l", "->a.txt"}, {"m", "->sub/c.txt"}},
             del_cmd("*"),
             "y\r",
             true,
             delete_all + "\n" + sure + "y",
             "sub/\nsub/c.txt=CCC\n"},
            // A link goes, never what it names.
            {{{"l", "->b.txt"}, {"d", "->sub"}},
             del_cmd("l"),
             "",
             true,
             "",
             "a.txt=A\nb.txt=BB\nd->sub\nsub/\nsub/c.txt=CCC\n"},
        },
        reset);
}

// DEL takes nothing but files and links to files: a link to a directory
// stands for the directory and stays, as do devices, FIFOs and links that
// lead nowhere.
TEST_F(Commands, DeleteKeepsEverythingButFiles) {
    const std::string sure = "Are you sure (Y/N)?";
    const file_list others = {{"d", "->sub"}, {"null", "->/dev/null"}, {"gone", "->nowhere"}};
    const std::string others_tree = "d->sub\ngone->nowhere\nnull->/dev/null\n";
    check_cases(
        {
            {others, del_cmd("*"), "y\r", true, delete_all + "\n" + sure + "y",
             others_tree + "sub/\nsub/c.txt=CCC\n"},
            {others, del_cmd("d"), "y\r", true, delete_all + "\n" + sure + "y",
             "a.txt=A\nb.txt=BB\n" + others_tree + "sub/\n"},
            {others, del_cmd("d\\*.*"), "n\r", true, delete_all + "\n" + sure + "n",
             "a.txt=A\nb.txt=BB\n" + others_tree + "sub/\nsub/c.txt=CCC\n"},
            {others, del_cmd("null"), "", false, "File not found",
             "a.txt=A\nb.txt=BB\n" + others_tree + "sub/\nsub/c.txt=CCC\n"},
            {others, del_cmd("gone"), "", false, "File not found",
             "a.txt=A\nb.txt=BB\n" + others_tree + "sub/\nsub/c.txt=CCC\n"},
            {others, del_cmd("sub\\*"), "y\r", true, delete_all + "\n" + sure + "y",
             "a.txt=A\nb.txt=BB\n" + others_tree + "sub/\n"},
        },
        reset);
    // A FIFO is not a file either; opening it would block, removing it is not DEL's.
    reset({});
    ASSERT_EQ(mkfifo("f", 0666), 0);
    const command_result result = run_typed(del_cmd("*"), "y\r");
    EXPECT_EQ(result.screen, delete_all + "\n" + sure + "y");
    EXPECT_EQ(tree(), "f (special)\nsub/\nsub/c.txt=CCC\n");
}

// The question comes whenever the name takes every file the folder holds,
// however the pattern is spelt, and only then.
TEST_F(Commands, DeleteAsksWheneverTheNameTakesEveryFile) {
    const std::string sure = "Are you sure (Y/N)?";
    const std::string asked = delete_all + "\n" + sure + "n";
    std::vector<command_case> cases;
    for (const char* pattern :
         {"**", "?*", "*?", "*.**", "*.*?", "*.txt", "?.*", "?.???", "sub\\?.*", "sub\\c*"}) {
        const bool in_sub = std::string(pattern).rfind("sub", 0) == 0;
        cases.push_back({{}, del_cmd(pattern), "n\r", true, asked, standard_tree});
        // Then once more with the answer yes: every file of the folder goes.
        cases.push_back({{},
                         del_cmd(pattern),
                         "y\r",
                         true,
                         delete_all + "\n" + sure + "y",
                         in_sub ? "a.txt=A\nb.txt=BB\nsub/\n" : "sub/\nsub/c.txt=CCC\n"});
    }
    // Patterns that leave a file: no question.
    cases.push_back(
        {{{"c.doc", "C"}}, del_cmd("*.txt"), "", true, "", "c.doc=C\nsub/\nsub/c.txt=CCC\n"});
    cases.push_back(
        {{{"ab.txt", "AB"}}, del_cmd("?.*"), "", true, "", "ab.txt=AB\nsub/\nsub/c.txt=CCC\n"});
    cases.push_back(
        {{{"c", "C"}}, del_cmd("*."), "", true, "", "a.txt=A\nb.txt=BB\nsub/\nsub/c.txt=CCC\n"});
    // One name without wildcards is only that file, even when it is the last.
    cases.push_back({{}, del_cmd("sub\\c.txt"), "", true, "", "a.txt=A\nb.txt=BB\nsub/\n"});
    // A hidden file is out of every pattern's reach, so it does not count.
    cases.push_back({{{".hidden", "H"}},
                     del_cmd("*?"),
                     "y\r",
                     true,
                     delete_all + "\n" + sure + "y",
                     ".hidden=H\nsub/\nsub/c.txt=CCC\n"});
    check_cases(cases, reset);
}

TEST_F(Commands, DeleteKeepsAFileWithoutWritePermission) {
    ASSERT_EQ(chmod("a.txt", 0444), 0);
    write_file("c.doc", "C");
    const command_result result = run_typed(del_cmd("*.txt"));
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.screen, "Access denied");
    EXPECT_EQ(tree(), "a.txt=A\nc.doc=C\nsub/\nsub/c.txt=CCC\n");
}

}  // namespace
}  // namespace mq::diskmgr

// What every command says when it fails and leaves alone, and names that a
// command line would have taken apart, which are only ever names here: a
// name that begins with a slash is a path, never a switch. Every path named
// lies in the test's own folder.
#include <algorithm>
#include <string>
#include <vector>

#include "commands_fixture.h"

namespace mq::diskmgr {
namespace {

TEST_F(Commands, FailuresSayWhyAndTouchNothing) {
    const struct {
        typed_command command;
        std::string screen;
    } cases[] = {
        {copy_cmd("", ""), "Required parameter missing"},
        {copy_cmd("", "b.txt"), "Required parameter missing"},
        {copy_cmd(here() + "/y", "x"), "File not found - " + here() + "/y\n" + none_copied},
        {copy_cmd("nothere", "b.txt"), "File not found - nothere\n" + none_copied},
        {copy_cmd("A.TXT", "x"), "File not found - A.TXT\n" + none_copied},
        {copy_cmd("*.zip", "x"), "File not found - *.zip\n" + none_copied},
        {copy_cmd("a.txt b.txt", "sub"), "File not found - a.txt b.txt\n" + none_copied},
        {quiet(copy_cmd("nodir\\*.txt", "x")), "File not found - nodir\\*.txt"},
        {copy_cmd("a.txt", "a.txt"), "File cannot be copied onto itself\n" + none_copied},
        {copy_cmd("a.txt", ""), "File cannot be copied onto itself\n" + none_copied},
        {copy_cmd("C:a.txt", "c:"), "File cannot be copied onto itself\n" + none_copied},
        {copy_cmd("a.txt", "nodir\\x"), "Path not found\n" + none_copied},
        {copy_cmd("a.txt", std::string(5000, 'x')), "Path not found\n" + none_copied},
        {del_cmd(""), "Required parameter missing"},
        {del_cmd("a.txt b.txt"), "File not found"},
        {del_cmd("nothere"), "File not found"},
        {del_cmd("*.zip"), "File not found"},
        {del_cmd("nodir\\*.txt"), "File not found"},
        {del_cmd(here() + "/q"), "File not found"},
        {ren_cmd("", ""), "Required parameter missing"},
        {ren_cmd("a.txt", ""), "Required parameter missing"},
        {ren_cmd("", "a.txt"), "Required parameter missing"},
        {ren_cmd("a.txt", "sub\\z"), "Invalid parameter"},
        {ren_cmd("a.txt", "sub/z"), "Invalid parameter"},
        {ren_cmd("a.txt", "c:z"), "Invalid parameter"},
        {ren_cmd("nothere", "z"), duplicate},
        {ren_cmd("nodir\\a.txt", "z"), duplicate},
        {ren_cmd("a.txt", "b.txt"), duplicate},
        {ren_cmd("sub", "z"), duplicate},
        {ren_cmd("*.txt", "b.txt"), duplicate + "\n" + duplicate},
        {dir_cmd("a.txt b.txt"), " Directory of " + here() + "\nFile not found"},
        {dir_cmd("nodir\\x"), "File not found"},
        {dir_cmd(here() + "/x"), " Directory of " + here() + "\nFile not found"},
        {dir_cmd("*.zip"), " Directory of " + here() + "\nFile not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.described());
        const command_result result = run_typed(c.command);
        EXPECT_FALSE(result.succeeded);
        EXPECT_EQ(result.screen, c.screen);
        EXPECT_EQ(tree(), standard_tree);
    }
}

// ---- Names that a command line would have taken apart -----------------------

// Lines sorted as tree() sorts them, each ending in a line feed.
std::string sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

TEST_F(Listing, ATypedNameIsOnlyEverAName) {
    // Beside each name stand victim and a: a redirection, a pipe, a switch,
    // quotes, spaces or a second command read out of the name would touch one of them.
    const char* names[] = {
        "a>victim", "a >victim", "a>>victim", "a<victim", "a|victim", "\"a\"",     "a b",
        " a",       "a;victim",  "a&victim",  "$(a)",     "`a`",      "a\nvictim",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string n = name;
        const std::string a = "a=A";
        const std::string victim = "victim=V";
        const struct {
            typed_command command;
            std::string tree;
        } cases[] = {
            {quiet(copy_cmd(n, "other")), sorted({n + "=N", a, "other=N", victim})},
            {quiet(ren_cmd(n, "other")), sorted({a, "other=N", victim})},
            {del_cmd(n), sorted({a, victim})},
            {dir_cmd(n), sorted({n + "=N", a, victim})},
            {quiet(copy_cmd("victim", n)), sorted({n + "=V", a, victim})},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.command.described());
            for (const auto& entry : fs::directory_iterator("."))
                fs::remove_all(entry.path());
            write_file(name, "N");
            write_file("a", "A");
            write_file("victim", "V");
            const command_result result = run_typed(c.command, "y\r");
            EXPECT_TRUE(result.succeeded) << result.screen;
            EXPECT_EQ(tree(), c.tree);
            if (c.command.verb == command_verb::dir) {
                std::string listed = n;
                std::replace(listed.begin(), listed.end(), '\n', '?');
                EXPECT_EQ(names_listed(result.screen), std::vector<std::string>{listed});
            }
        }
    }
    // Wildcards keep their meaning.
    reset({{"a>victim", "N"}, {"victim", "V"}});
    EXPECT_TRUE(run_typed(del_cmd("a?victim")).succeeded);
    EXPECT_EQ(tree(), standard_tree + "victim=V\n");
}

// ---- Names beyond ASCII -------------------------------------------------------

// A name is typed in code page 437 and the file system keeps it in UTF-8,
// as every other tool writes it: caf\x82 typed is the file café. Names with
// no code page 437 form are shown with a ? for each such character, and a
// wildcard still reaches them.
TEST_F(Listing, NamesBeyondAsciiAreTheFileSystemsUtf8) {
    const std::string cafe = "caf\xC3\xA9=C";
    const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC.txt=J";
    const std::string latin1 = "c\xE9=L";
    const file_list extra = {
        {"caf\xC3\xA9", "C"}, {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "J"}, {"c\xE9", "L"}};
    const std::string others = sorted({"a.txt=A", "b.txt=BB", japanese, latin1, "sub/", "sub/c.txt=CCC"});
    const struct {
        typed_command command;
        std::string keys;
        std::string screen;
        std::string tree;
    } cases[] = {
        {del_cmd("caf\x82"), "", "", others},
        {quiet(copy_cmd("caf\x82", "th\x82")), "", "",
         sorted({"a.txt=A", "b.txt=BB", cafe, japanese, latin1, "sub/", "sub/c.txt=CCC",
                 "th\xC3\xA9=C"})},
        {quiet(ren_cmd("caf\x82", "r\x82sum\x82")), "", "",
         sorted({"a.txt=A", "b.txt=BB", japanese, latin1, "r\xC3\xA9sum\xC3\xA9=C", "sub/",
                 "sub/c.txt=CCC"})},
        // ? is one character: é is one, though two bytes.
        {quiet(ren_cmd("caf?", "tea?")), "", "",
         sorted({"a.txt=A", "b.txt=BB", japanese, latin1, "sub/", "sub/c.txt=CCC",
                 "tea\xC3\xA9=C"})},
        {del_cmd("caf??"), "", "File not found",
         sorted({"a.txt=A", "b.txt=BB", cafe, japanese, latin1, "sub/", "sub/c.txt=CCC"})},
        {del_cmd("??.txt"), "", "",
         sorted({"a.txt=A", "b.txt=BB", cafe, latin1, "sub/", "sub/c.txt=CCC"})},
        {quiet(copy_cmd("a.txt", "caf\x82")), "y\r", "Overwrite caf\xC3\xA9 (Yes/No/All)? y",
         sorted({"a.txt=A", "b.txt=BB", "caf\xC3\xA9=A", japanese, latin1, "sub/",
                 "sub/c.txt=CCC"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.described());
        reset(extra);
        const command_result result = run_typed(c.command, c.keys);
        EXPECT_EQ(result.screen, c.screen);
        EXPECT_EQ(tree(), c.tree);
    }
    reset(extra);
    const command_result listing = run_typed(dir_cmd(""));
    EXPECT_EQ(names_listed(listing.screen),
              (std::vector<std::string>{"a.txt", "b.txt", "caf\xC3\xA9", "c?", "sub", "??.txt"}));
}

}  // namespace
}  // namespace mq::diskmgr

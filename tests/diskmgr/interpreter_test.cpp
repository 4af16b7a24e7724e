// The interpreter's pure parts: cutting a command line into words, typed
// names as paths, wildcard matching and the names a target pattern builds.
#include "diskmgr/interpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mq::diskmgr {
namespace {

// Checks four functions, largely by tables of cases. The command line tests read a parsed_command,
// which keeps its words as terminated strings in one buffer and refers to them by offset; words_at
// turns such a list of offsets back into strings that can be compared. The tests of to_path and
// build_target_name hand over a buffer with its size, and check both the text written there and
// the size at which a result no longer fits. Matching a wildcard gives only a yes or no.
std::vector<std::string> words_at(const parsed_command& command, const std::int16_t* offsets,
                                  int count) {
    std::vector<std::string> words;
    for (int i = 0; i < count; ++i)
        words.emplace_back(command.words + offsets[i]);
    return words;
}

// Quotes join text instead of ending a word: a"b c"d is the one word ab cd, an unclosed quote runs
// to the end of the line, and > | < inside quotes are plain characters. A redirection may stand
// anywhere, even before the command, and the last of several counts: dir >a >>b ends as an append
// to b. An empty pair of quotes is still a word, so in "" a the command is empty and a is a name.
TEST(ParseCommandLine, CutsWordsSwitchesAndRedirections) {
    using v = std::vector<std::string>;
    const struct {
        std::string line;
        std::string command;
        v names;
        v switches;
        output_kind output;
        std::string output_name;
    } cases[] = {
        {"dir", "dir", {}, {}, output_kind::screen, ""},
        {"  DIR   a \t b  ", "DIR", {"a", "b"}, {}, output_kind::screen, ""},
        {"copy \"my file\" b", "copy", {"my file", "b"}, {}, output_kind::screen, ""},
        {"copy a\"b c\"d e", "copy", {"ab cd", "e"}, {}, output_kind::screen, ""},
        {"copy \"a>b|c<d\" e", "copy", {"a>b|c<d", "e"}, {}, output_kind::screen, ""},
        {"copy \"open ended", "copy", {"open ended"}, {}, output_kind::screen, ""},
        {"copy a b > nul", "copy", {"a", "b"}, {}, output_kind::discard, "nul"},
        {"ren a b >NuL", "ren", {"a", "b"}, {}, output_kind::discard, "NuL"},
        {"dir > list.txt", "dir", {}, {}, output_kind::create, "list.txt"},
        {"dir >> list.txt", "dir", {}, {}, output_kind::append, "list.txt"},
        {"dir a>x", "dir", {"a"}, {}, output_kind::create, "x"},
        {"> x dir a", "dir", {"a"}, {}, output_kind::create, "x"},
        {"dir > \"my list\"", "dir", {}, {}, output_kind::create, "my list"},
        {"dir >a >>b", "dir", {}, {}, output_kind::append, "b"},
        {"dir /p", "dir", {}, {"/p"}, output_kind::screen, ""},
        {"dir /P a /w", "dir", {"a"}, {"/P", "/w"}, output_kind::screen, ""},
        // Anything but / and one letter is a name, and so is a quoted switch.
        {"dir \"/p\" /pq / /1", "dir", {"/p", "/pq", "/", "/1"}, {}, output_kind::screen, ""},
        {"del c:\\x\\*.*", "del", {"c:\\x\\*.*"}, {}, output_kind::screen, ""},
        {"\"\" a", "", {"a"}, {}, output_kind::screen, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        parsed_command command;
        ASSERT_EQ(parse_command_line(c.line.c_str(), command), parse_status::ok);
        // The sum is a char pointer and the expected value a std::string, so the texts are
        // compared and not the addresses.
        EXPECT_EQ(command.words + command.command, c.command);
        EXPECT_EQ(words_at(command, command.names, command.name_count), c.names);
        EXPECT_EQ(words_at(command, command.switches, command.switch_count), c.switches);
        EXPECT_EQ(command.output, c.output);
        // An empty name in the table stands for no redirection, which the parser marks with offset
        // -1. That has to be told apart first, because adding -1 to words would point before the
        // buffer.
        if (c.output_name.empty()) {
            EXPECT_EQ(command.output_name, -1);
        } else {
            EXPECT_EQ(command.words + command.output_name, c.output_name);
        }
    }
}

// A line without a command is blank even if it carries a redirection, as > x does. The name after
// > needs at least one character, so a pair of empty quotes is refused like a missing name. The
// length limit is 255 characters: dir and its space take 4, so 251 more are accepted and 252 are
// too long.
TEST(ParseCommandLine, RefusesPipesInputAndEmptyRedirections) {
    const struct {
        std::string line;
        parse_status status;
    } cases[] = {
        {"", parse_status::blank},
        {" \t ", parse_status::blank},
        {"> x", parse_status::blank},
        {"dir | more", parse_status::syntax_error},
        {"dir|more", parse_status::syntax_error},
        {"sort < x", parse_status::syntax_error},
        {"dir >", parse_status::syntax_error},
        {"dir >   ", parse_status::syntax_error},
        {"dir > >x", parse_status::syntax_error},
        {"dir >|x", parse_status::syntax_error},
        {"dir > \"\"", parse_status::syntax_error},
        {"dir " + std::string(251, 'a'), parse_status::ok},
        {"dir " + std::string(252, 'a'), parse_status::too_long},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        parsed_command command;
        EXPECT_EQ(parse_command_line(c.line.c_str(), command), c.status);
    }
}

// The x and 127 pairs of space and letter make 1 + 254 = 255 characters. The first word is the
// command, which leaves 127 names, the last of them at index 126.
TEST(ParseCommandLine, TheLongestLineFillsEveryWordSlot) {
    // 128 one-letter words: the most a line of 255 characters can hold.
    std::string line = "x";
    for (int i = 0; i < 127; ++i)
        line += " y";
    parsed_command command;
    ASSERT_EQ(parse_command_line(line.c_str(), command), parse_status::ok);
    EXPECT_EQ(command.name_count, 127);
    EXPECT_STREQ(command.words + command.names[126], "y");
}

TEST(ToPath, DropsTheDriveAndTurnsBackslashes) {
    const struct {
        const char* word;
        const char* path;
    } cases[] = {
        {"C:", "."},        {"a:", "."},
        {"C:\\", "/"},      {"C:\\TEMP\\X", "/TEMP/X"},
        {"x:name", "name"}, {"sub\\a.txt", "sub/a.txt"},
        {"/etc", "/etc"},   {"1:x", "1:x"},
        {"ab:c", "ab:c"},   {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        char path[64];
        ASSERT_TRUE(to_path(c.word, path, sizeof path));
        EXPECT_STREQ(path, c.path);
    }
    // The size counts the terminating zero: abc fills all 4 bytes, abcd would need 5.
    char small[4];
    EXPECT_TRUE(to_path("abc", small, sizeof small));
    EXPECT_FALSE(to_path("abcd", small, sizeof small));
}

TEST(MatchWildcard, FollowsTheDosRules) {
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*", "a.txt", true},
        {"*.*", "a.txt", true},
        {"*.*", "README", true},
        {"*.*", "a.b.c", true},
        {"*.txt", "a.txt", true},
        {"*.txt", "a.TXT", true},
        {"*.TXT", "notes.txt", true},
        {"*.txt", "a.txt.bak", false},
        {"*.txt", "txt", false},
        {"a*", "abc", true},
        {"a*", "bac", false},
        {"*c", "abc", true},
        {"a*c*e", "abcde", true},
        {"a*c*e", "abcd", false},
        {"?.txt", "a.txt", true},
        {"?.txt", "ab.txt", false},
        {"??", "a", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        // A final dot takes names without one; a final ".*" may match nothing.
        {"*.", "README", true},
        {"*.", "a.txt", false},
        {"a*.", "abc", true},
        {"read*.*", "readme", true},
        {"readme.*", "README", true},
        {"readme.*", "readme.txt", true},
        // Names starting with a dot are matched by no wildcard.
        {"*", ".profile", false},
        {"*.*", ".profile", false},
        {"?profile", ".profile", false},
        // Without wildcards a pattern is that exact name.
        {"a.txt", "a.txt", true},
        {"a.txt", "A.TXT", false},
        {".profile", ".profile", true},
        {"a.", "a", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
        EXPECT_EQ(match_wildcard(c.pattern, c.name), c.matches);
    }
}

// The parts are split at the last dot, so *.bak turns a.tar.gz into a.tar.bak. Within a part each
// pattern character uses up one source character: in x* the x replaces the a of abc.txt and the
// star copies the rest. Text after a star is dropped, as the x of a*x.txt is, and a ? past the end
// of the source adds nothing.
TEST(BuildTargetName, TakesTheSourceCharactersPartByPart) {
    const struct {
        const char* pattern;
        const char* source;
        const char* target;  // nullptr: no name can be built
    } cases[] = {
        {"*.bak", "a.txt", "a.bak"},
        {"*.bak", "readme", "readme.bak"},
        {"*.bak", "a.tar.gz", "a.tar.bak"},
        {"*.*", "a.txt", "a.txt"},
        {"*.*", "readme", "readme"},
        {"*", "a.txt", "a.txt"},
        {"x*", "abc.txt", "xbc.txt"},
        {"?b.*", "abc.txt", "ab.txt"},
        {"new.*", "old.txt", "new.txt"},
        {"*.?", "a.txt", "a.t"},
        {"?????.*", "ab.c", "ab.c"},
        {"a*x.txt", "bcd.c", "acd.txt"},
        {"*.", "a.txt", "a"},
        {".*", "readme", nullptr},
        {"?", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.source);
        // The buffer starts with text that no case expects, so a call that reports success without
        // writing is caught.
        char target[64] = "unchanged";
        const bool built = build_target_name(c.pattern, c.source, target, sizeof target);
        if (c.target == nullptr) {
            EXPECT_FALSE(built);
        } else {
            EXPECT_TRUE(built);
            EXPECT_STREQ(target, c.target);
        }
    }
    // a.bak and its terminating zero take exactly 6 bytes; ab.bak would need 7.
    char small[6];
    EXPECT_TRUE(build_target_name("*.bak", "a", small, sizeof small));
    EXPECT_FALSE(build_target_name("*.bak", "ab", small, sizeof small));
    // A name without an extension may fill the buffer: no room is kept for the dot it drops.
    char exact[4];
    EXPECT_TRUE(build_target_name("*.", "abc.txt", exact, sizeof exact));
    EXPECT_STREQ(exact, "abc");
    EXPECT_TRUE(build_target_name("*.*", "abc", exact, sizeof exact));
    EXPECT_STREQ(exact, "abc");
    EXPECT_FALSE(build_target_name("*.*", "abcd", exact, sizeof exact));
}

}  // namespace
}  // namespace mq::diskmgr

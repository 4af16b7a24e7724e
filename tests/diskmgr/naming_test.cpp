// The naming rules: typed names as paths, wildcard matching and the names a
// target pattern builds.
#include "diskmgr/naming.h"

#include <gtest/gtest.h>

#include <string>

namespace mq::diskmgr {
namespace {

TEST(ToPath, DropsTheDriveAndTurnsBackslashes) {
    const struct {
        const char* word;
        const char* path;
    } cases[] = {
        {"C:", "."},
        {"a:", "."},
        {"C:\\", "/"},
        {"C:\\TEMP\\X", "/TEMP/X"},
        {"x:name", "name"},
        {"sub\\a.txt", "sub/a.txt"},
        {"/etc", "/etc"},
        {"1:x", "1:x"},
        {"ab:c", "ab:c"},
        {"", ""},
        // What a command line would have taken for its own stays in the name.
        {"a>victim", "a>victim"},
        {"\"a b\" /p | c < d; e", "\"a b\" /p | c < d; e"},
        // Typed in code page 437, a path in UTF-8, as the file system keeps names.
        {"C:\\caf\x82\\\x9B.txt", "/caf\xC3\xA9/\xC2\xA2.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        char path[64];
        ASSERT_TRUE(to_path(c.word, path, sizeof path));
        EXPECT_STREQ(path, c.path);
    }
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
        // Names are UTF-8: ? is one character, whatever its bytes.
        {"caf?", "caf\xC3\xA9", true},
        {"caf??", "caf\xC3\xA9", false},
        {"?", "\xE2\x96\xA0", true},
        {"*?*?", "\xC3\xA9", false},
        {"*?.txt", "\xC3\xA9.txt", true},
        {"*\xC3\xA9", "caf\xC3\xA9", true},
        {"c?f\xC3\xA9", "caf\xC3\xA9", true},
        {"?", "\xE9", true},  // a byte that is no UTF-8 is a character of its own
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
        EXPECT_EQ(match_wildcard(c.pattern, c.name), c.matches);
    }
}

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
        // Whole UTF-8 characters, never a part of one.
        {"tea?", "caf\xC3\xA9", "tea\xC3\xA9"},
        {"?x*.*", "\xC3\xA9t\xC3\xA9.txt", "\xC3\xA9x\xC3\xA9.txt"},
        {"\xC3\xA9*", "abc", "\xC3\xA9" "bc"},
        {"*.?", "a.\xE2\x96\xA0z", "a.\xE2\x96\xA0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.source);
        char target[64] = "unchanged";
        const bool built = build_target_name(c.pattern, c.source, target, sizeof target);
        if (c.target == nullptr) {
            EXPECT_FALSE(built);
        } else {
            EXPECT_TRUE(built);
            EXPECT_STREQ(target, c.target);
        }
    }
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

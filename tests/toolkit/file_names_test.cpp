// The names a directory offers for Tab, read from a scratch directory.
#include "toolkit/file_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/cases.h"
#include "tests/support/fresh_directory.h"

namespace mq {
namespace {

namespace fs = std::filesystem;

class FileNames : public test_support::fresh_directory {
  protected:
    void SetUp() override {
        fresh_directory::SetUp();
        for (const char* name : {"car.MQP", "cart.MQP", "notes.txt", ".hidden.MQP", ".MQP",
                                 "low.mqp", "progs/quiz.MQP"}) {
            fs::create_directories(fs::path(name).parent_path().empty()
                                       ? fs::path(".")
                                       : fs::path(name).parent_path());
            write_file(name, "END\r\n");
        }
        fs::create_directory("empty.MQP");
        fs::create_directory_symlink("progs", "linked");
        // Names as every other tool writes them: UTF-8. The last two have
        // no code page 437 form: a Japanese name, and Latin-1 bytes.
        for (const char* name : {"caf\xC3\xA9.MQP", "\xCE\xB1\xCF\x80/", "\xE6\x97\xA5.MQP",
                                 "c\xE9.MQP"}) {
            if (std::string(name).back() == '/') {
                fs::create_directory(name);
            } else {
                write_file(name, "END\r\n");
            }
        }
    }

    // Sorting makes the result independent of the order in which the directory is read, and the
    // names are copied into strings before the list is freed.
    static std::vector<std::string> found(const char* extension, const std::string& prefix) {
        const auto list = std::make_unique<name_list>();
        file_names(extension).find_names(prefix, *list);
        list->sort();
        std::vector<std::string> names;
        for (int i = 0; i < list->count(); ++i)
            names.emplace_back(list->name(i));
        return names;
    }
};

TEST_F(FileNames, OffersTheNamesThatBeginWithWhatIsTyped) {
    using names = std::vector<std::string>;
    // The extension asked for and what is typed; the names offered.
    const test_support::test_case<std::pair<std::string, std::string>, names> cases[] = {
        // Files with the extension lose it; directories get a '/'. A name
        // is offered in code page 437, as it is typed, and a name that has
        // no such form is not offered.
        {{".MQP", ""}, {"caf\x82", "car", "cart", "empty.MQP/", "linked/", "progs/", "\xE0\xE3/"}},
        {{".MQP", "ca"}, {"caf\x82", "car", "cart"}},
        {{".MQP", "\xE0"}, {"\xE0\xE3/"}},
        {{".MQP", "caf\x82"}, {"caf\x82"}},
        {{".MQP", "car"}, {"car", "cart"}},
        {{".MQP", "progs/"}, {"progs/quiz"}},
        {{".MQP", "linked/q"}, {"linked/quiz"}},
        {{".MQP", "."}, {".hidden"}},
        {{".MQP", "x"}, {}},
        {{".MQP", "missing/"}, {}},
        {{"", ""},
         {"caf\x82.MQP", "car.MQP", "cart.MQP", "empty.MQP/", "linked/", "low.mqp", "notes.txt",
          "progs/", "\xE0\xE3/"}},
        {{"", "n"}, {"notes.txt"}},
        {{"", ".h"}, {".hidden.MQP"}},
    };
    test_support::expect_results_match(cases, [](const std::pair<std::string, std::string>& typed) {
        return found(typed.first.c_str(), typed.second);
    });
}

TEST_F(FileNames, AnAbsolutePathLooksInThatDirectory) {
    const std::string root = directory().string() + "/";
    EXPECT_EQ(found(".MQP", root + "c"),
              (std::vector<std::string>{root + "caf\x82", root + "car", root + "cart"}));
}

// Typed names are code page 437; paths are UTF-8. Each converts to the
// other and back, and a path with no code page 437 form is told apart.
TEST(FileNameConversion, TypedNamesArePathsInUtf8) {
    const struct {
        std::string typed;
        std::string path;
    } cases[] = {
        {"plain name.MQP", "plain name.MQP"},
        {"caf\x82", "caf\xC3\xA9"},
        {"\x9B\xE1\xFE", "\xC2\xA2\xC3\x9F\xE2\x96\xA0"},  // a cent, a sharp s, a square
        {"dir/\x81" "ber", "dir/\xC3\xBC" "ber"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        char path[64];
        ASSERT_TRUE(name_to_path(c.typed, path, sizeof path));
        EXPECT_EQ(std::string(path), c.path);
        char name[64];
        int unshown = -1;
        EXPECT_EQ(std::string(name, path_to_name(c.path, name, unshown)), c.typed);
        EXPECT_EQ(unshown, 0);
    }
    // Too small for the bytes and the terminator: nothing written past it.
    char small[5] = "####";
    EXPECT_FALSE(name_to_path("caf\x82", small, 5));
    EXPECT_TRUE(name_to_path("cafe", small, 5));
    // What has no code page 437 form shows as ?, one for each character.
    const struct {
        std::string path;
        std::string shown;
        int unshown;
    } unshowable[] = {
        {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "??.txt", 2},
        {"c\xE9", "c?", 1},          // Latin-1, not UTF-8
        {"\xE2\x98\xBA", "?", 1},  // a smiley: a glyph of byte 1, which no name holds
    };
    for (const auto& c : unshowable) {
        SCOPED_TRACE(c.shown);
        char name[64];
        int unshown = 0;
        EXPECT_EQ(std::string(name, path_to_name(c.path, name, unshown)), c.shown);
        EXPECT_EQ(unshown, c.unshown);
    }
}

}  // namespace
}  // namespace mq

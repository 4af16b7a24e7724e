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
    }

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
        // Files with the extension lose it; directories get a '/'.
        {{".MQP", ""}, {"car", "cart", "empty.MQP/", "linked/", "progs/"}},
        {{".MQP", "ca"}, {"car", "cart"}},
        {{".MQP", "car"}, {"car", "cart"}},
        {{".MQP", "progs/"}, {"progs/quiz"}},
        {{".MQP", "linked/q"}, {"linked/quiz"}},
        {{".MQP", "."}, {".hidden"}},
        {{".MQP", "x"}, {}},
        {{".MQP", "missing/"}, {}},
        {{"", ""},
         {"car.MQP", "cart.MQP", "empty.MQP/", "linked/", "low.mqp", "notes.txt", "progs/"}},
        {{"", "n"}, {"notes.txt"}},
        {{"", ".h"}, {".hidden.MQP"}},
    };
    test_support::expect_results_match(cases, [](const std::pair<std::string, std::string>& typed) {
        return found(typed.first.c_str(), typed.second);
    });
}

TEST_F(FileNames, AnAbsolutePathLooksInThatDirectory) {
    const std::string root = directory().string() + "/";
    EXPECT_EQ(found(".MQP", root + "c"), (std::vector<std::string>{root + "car", root + "cart"}));
}

}  // namespace
}  // namespace mq

// What the command tests share: the files each test starts with, the
// messages they expect, and a table of cases run one after the other, each
// on those files and a few more.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <string>
#include <utility>
#include <vector>

#include "disk_fixture.h"

namespace mq::diskmgr {

using file_list = std::vector<std::pair<std::string, std::string>>;

inline const std::string standard_tree = "a.txt=A\nb.txt=BB\nsub/\nsub/c.txt=CCC\n";
inline const std::string none_copied = "        0 file(s) copied";
inline const std::string one_copied = "        1 file(s) copied";
inline const std::string two_copied = "        2 file(s) copied";
inline const std::string duplicate = "Duplicate file name or file not found";
inline const std::string delete_all = "All files in directory will be deleted!";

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
    typed_command command;
    std::string keys;
    bool succeeded;
    std::string screen;
    std::string tree;  // afterwards
};

inline void check_cases(const std::vector<command_case>& cases, void (*reset)(const file_list&)) {
    for (const command_case& c : cases) {
        SCOPED_TRACE(c.command.described() + " (keys \"" + c.keys + "\")");
        reset(c.extra);
        const command_result result = run_typed(c.command, c.keys);
        EXPECT_EQ(result.succeeded, c.succeeded);
        EXPECT_EQ(result.screen, c.screen);
        EXPECT_EQ(InTempDirectory::tree(), c.tree);
    }
}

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

}  // namespace mq::diskmgr

// What the disk manager tests share: a fresh working directory per test,
// files made in it, a picture of the whole tree, and the screen as text.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "diskmgr/interpreter.h"
#include "tests/support/fresh_directory.h"
#include "toolkit/console.h"
#include "toolkit/script.h"

namespace mq::diskmgr {

namespace fs = std::filesystem;

class InTempDirectory : public mq::test_support::fresh_directory {
  public:
    // Every entry under the working directory, sorted, one a line:
    // "name=contents" for a file, "name/" for a directory and
    // "name->target" for a link.
    static std::string tree() {
        std::vector<std::string> lines;
        for (auto it = fs::recursive_directory_iterator("."); it != fs::end(it); ++it) {
            const std::string name = it->path().lexically_relative(".").string();
            if (it->is_symlink()) {
                lines.push_back(name + "->" + fs::read_symlink(it->path()).string());
            } else if (it->is_directory()) {
                lines.push_back(name + "/");
            } else {
                lines.push_back(name + "=" + contents(it->path().string()));
            }
        }
        std::sort(lines.begin(), lines.end());
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    }
};

// The rows of a grid that hold something, joined by line feeds.
inline std::string shown(const screen_grid& grid) {
    std::string text;
    for (int row = 1; row <= screen_rows; ++row) {
        const std::string line = script_console::row(grid, row);
        if (line.empty()) continue;
        if (!text.empty()) text += "\n";
        text += line;
    }
    return text;
}

struct command_result {
    bool succeeded;
    std::string screen;  // what the command left on a cleared screen
};

// Runs one command line on a cleared screen, with keys waiting to be read.
inline command_result run_line(const std::string& line, const std::string& keys = "") {
    script_console console;
    console.type(keys);
    clear_screen();
    const bool succeeded = run_command(line.c_str());
    return {succeeded, shown(console_grid())};
}

}  // namespace mq::diskmgr

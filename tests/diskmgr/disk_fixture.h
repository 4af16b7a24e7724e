// What the disk manager tests share: a fresh working directory per test,
// files made in it, a picture of the whole tree, the screen as text, and
// commands built as the menu builds them.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "diskmgr/interpreter.h"
#include "tests/support/confined_child.h"
#include "tests/support/fresh_directory.h"
#include "toolkit/console.h"
#include "toolkit/script.h"

namespace mq::diskmgr {

namespace fs = std::filesystem;

// Its tests delete, rename and copy files: they run confined or not at all.
class InTempDirectory : public mq::test_support::fresh_directory {
  public:
    InTempDirectory() : fresh_directory(true) {}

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
            } else if (it->is_regular_file()) {
                lines.push_back(name + "=" + contents(it->path().string()));
            } else {
                lines.push_back(name + " (special)");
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

// A command as the menu hands it over, its names held here.
struct typed_command {
    command_verb verb;
    std::string first;
    std::string second;
    output_kind output = output_kind::screen;
    bool paging = false;

    disk_command built() const { return {verb, first.c_str(), second.c_str(), paging, output}; }
    // For traces: the verb and each name in brackets.
    std::string described() const {
        const char* verbs[] = {"dir", "copy", "del", "ren"};
        return std::string(verbs[static_cast<int>(verb)]) + " [" + first + "] [" + second + "]" +
               (output == output_kind::discard ? " > nul" : "") + (paging ? " /p" : "");
    }
};

inline typed_command dir_cmd(const std::string& name = "") {
    return {command_verb::dir, name, ""};
}
inline typed_command copy_cmd(const std::string& from, const std::string& to) {
    return {command_verb::copy, from, to};
}
inline typed_command del_cmd(const std::string& name) {
    return {command_verb::del, name, ""};
}
inline typed_command ren_cmd(const std::string& from, const std::string& to) {
    return {command_verb::ren, from, to};
}
// The command with its normal output sent nowhere, as the menu sends COPY's and REN's.
inline typed_command quiet(typed_command command) {
    command.output = output_kind::discard;
    return command;
}

struct command_result {
    bool succeeded;
    std::string screen;  // what the command left on a cleared screen
};

// Runs one command on a cleared screen, with keys waiting to be read.
inline command_result run_typed(const typed_command& command, const std::string& keys = "") {
    script_console console;
    console.type(keys);
    clear_screen();
    const bool succeeded = run_command(command.built());
    return {succeeded, shown(console_grid())};
}

using test_support::not_confined;

using test_support::child_options;

// Runs work in a child process and returns the text it gives (see
// in_confined_child in tests/support). With as_nobody the child gives up
// root first (for the user nobody), so that file permissions bind it; the
// working directory is opened to everyone. A confined child that is root
// shuts itself in; with no folders named, the working directory is the one
// it may change.
inline std::string in_child(child_options options, const std::function<std::string()>& work) {
    if (options.as_nobody) fs::permissions(".", fs::perms::all);
    if (options.writable.empty()) options.writable = {fs::current_path().string()};
    return test_support::in_confined_child(options, work);
}

// A child that is not shut in: the test's process is confined already.
inline std::string in_child(bool as_nobody, const std::function<std::string()>& work) {
    child_options options;
    options.confined = false;
    options.as_nobody = as_nobody;
    options.seconds = 5;
    return in_child(options, work);
}

}  // namespace mq::diskmgr

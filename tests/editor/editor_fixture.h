// What the editor tests share: a fresh working directory per test, typed
// scripts, file contents, and the listing rows of the statement page.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "tests/support/car_example.h"
#include "tests/support/fresh_directory.h"
#include "toolkit/script.h"

namespace mq::editor {

namespace fs = std::filesystem;

// Each test runs in a directory of its own, so that SAVE writes there. SAVE
// makes, appends to and puts files in place: where the process cannot be
// confined the tests are skipped.
class EditorTest : public mq::test_support::fresh_directory {
  protected:
    EditorTest() : fresh_directory(true) {}
};

inline void type_lines(script_console& con, const std::vector<std::string>& lines) {
    for (const auto& text : lines)
        con.line(text);
}

// The text lines of a file, each followed by CR LF.
inline std::string file_lines(const std::vector<std::string>& lines) {
    return test_support::program_file_bytes(lines);
}

// A row as script_console::row gives it: trailing spaces trimmed.
inline std::string trimmed(std::string row) {
    row.resize(row.find_last_not_of(' ') + 1);
    return row;
}

// A listed row as the page shows it, trailing spaces trimmed: the number at
// column 1, the text at column, the meaning at column 45.
inline std::string listed(int number, int column, const std::string& text,
                          const std::string& meaning = "") {
    std::string row(80, ' ');
    const std::string digits = std::to_string(number);
    row.replace(0, digits.size(), digits);
    row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
    if (!meaning.empty()) row.replace(44, meaning.size(), meaning);
    return trimmed(row);
}

// The first grid the program waited on with row showing exactly text, or
// nullptr.
inline const screen_grid* wait_showing(const script_console& con, int row,
                                       const std::string& text) {
    for (const auto& grid : con.waits()) {
        if (script_console::row(grid, row) == text) return &grid;
    }
    return nullptr;
}

// A program with every statement kind, typed as these lines and saved as them.
inline const std::vector<std::string>& example_program = test_support::car_example_lines;

// PROG, START, then the lines.
inline void enter_program(script_console& con, const std::vector<std::string>& lines) {
    con.line("PROG").line("START");
    type_lines(con, lines);
}

}  // namespace mq::editor

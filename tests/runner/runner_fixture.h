// What the runner tests share: a fresh working directory per test, and
// program files written into it byte for byte.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include "tests/support/car_example.h"
#include "tests/support/fresh_directory.h"

namespace mq::runner {

namespace fs = std::filesystem;

class InTempDirectory : public mq::test_support::fresh_directory {};

// Program lines as SAVE stores them, each followed by CR LF.
inline std::string saved(std::initializer_list<std::string> lines) {
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

inline const std::vector<std::string>& example_lines = test_support::car_example_lines;

inline std::string example_program() {
    return test_support::program_file_bytes(example_lines);
}

}  // namespace mq::runner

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

// A program of twelve lines: a message, a question, one IF, the conclusions.
inline const std::string example_lines[] = {"CLS",
                                            "PRINT",
                                            "Welcome to the car fault adviser",
                                            "ASK",
                                            "Does the engine turn over?",
                                            "IF",
                                            "NO",
                                            "The starter motor works",
                                            "Check the battery",
                                            "CONCLUSIONS",
                                            "PAUSE",
                                            "END"};

inline std::string example_program() {
    std::string bytes;
    for (const std::string& line : example_lines)
        bytes += line + "\r\n";
    return bytes;
}

}  // namespace mq::runner

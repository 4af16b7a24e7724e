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

namespace mq::runner {

namespace fs = std::filesystem;

class InTempDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/runner-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
        previous_ = fs::current_path();
        fs::current_path(directory_);
    }
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(directory_);
    }

    static void write_file(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
    }
    static std::string contents(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    fs::path directory_;
    fs::path previous_;
};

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

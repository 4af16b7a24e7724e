// A test that runs in a fresh working directory of its own, so that the
// files a program writes land there and tests can run side by side.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace mq::test_support {

class fresh_directory : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/mq_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(directory_);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(directory_);
    }

    // The bytes of a file; empty when it cannot be read.
    static std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    static void write_file(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    // The names in the working directory, sorted, one a line.
    std::string listing() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        std::string all;
        for (const auto& name : names)
            all += name + "\n";
        return all;
    }
    const std::filesystem::path& directory() const { return directory_; }

    std::filesystem::path directory_;
    std::filesystem::path previous_;
};

}  // namespace mq::test_support

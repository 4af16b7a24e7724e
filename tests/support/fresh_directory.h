// A test that runs in a fresh working directory of its own, so that the
// files a program writes land there and tests can run side by side. The
// process is confined first (see confinement.h), so that the directory is
// the only place a test can write to. A fixture whose tests delete, rename,
// copy or replace files is built with destructive set: where the process
// cannot be confined those tests are skipped, with the reason, instead of
// running on the machine's files; other tests run all the same.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/confinement.h"

namespace mq::test_support {

class fresh_directory : public ::testing::Test {
  protected:
    explicit fresh_directory(bool destructive = false) : destructive_(destructive) {}

    void SetUp() override {
        const std::string& unconfined = confine_process();
        char pattern[] = "/tmp/mq_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(directory_);
        // Skipped once in the fresh directory, so that whatever a derived
        // fixture's SetUp goes on to do stays in there.
        if (destructive_ && !unconfined.empty()) GTEST_SKIP() << unconfined;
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
    std::string listing() const { return listing_of(directory_); }
    // The names in folder, sorted, one a line.
    static std::string listing_of(const std::filesystem::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        std::string all;
        for (const auto& name : names)
            all += name + "\n";
        return all;
    }
    const std::filesystem::path& directory() const { return directory_; }

    std::filesystem::path directory_;
    std::filesystem::path previous_;
    const bool destructive_;
};

}  // namespace mq::test_support

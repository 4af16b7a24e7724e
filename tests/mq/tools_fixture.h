// What the tests of mq's tools share: a fresh working directory, program
// files written as SAVE writes them, and the tools' streams caught as text.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "mq/tools.h"
#include "tests/runner/runner_fixture.h"
#include "tests/support/fresh_directory.h"

namespace mq::tools {

// mq edit replaces files: its tests run confined or not at all.
class InTempDirectory : public mq::test_support::fresh_directory {
  public:
    InTempDirectory() : fresh_directory(true) {}
};

using runner::saved;  // program lines as SAVE stores them

// A stream whose text can be read once it is closed.
class caught_stream {
  public:
    caught_stream() : file_(open_memstream(&data_, &size_)) {}
    ~caught_stream() {
        if (file_ != nullptr) std::fclose(file_);
        std::free(data_);
    }
    caught_stream(const caught_stream&) = delete;
    caught_stream& operator=(const caught_stream&) = delete;

    std::FILE* file() const { return file_; }
    std::string text() {
        std::fflush(file_);
        return std::string(data_, size_);
    }

  private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_;
};

// What a tool said and returned.
struct tool_result {
    int status;
    std::string out;
    std::string err;
};

inline tool_result run_tool(const std::function<int(std::FILE*, std::FILE*)>& tool) {
    caught_stream out;
    caught_stream err;
    const int status = tool(out.file(), err.file());
    return {status, out.text(), err.text()};
}

}  // namespace mq::tools

// The program file writer on its own: a write that fails part way is taken
// back, a name that would block fails at once, and a save has a size limit.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "quil/program_file.h"

namespace mq::quil {
namespace {

using editor::EditorTest;
using ProgramFileWriter = EditorTest;

char slots[max_saved_lines + 2][line_slot_size];

// Fills slots 1, 2, ... with the lines; returns the next line number.
std::int32_t fill(const std::vector<std::string>& lines) {
    std::memset(slots, 0, sizeof slots);
    std::int32_t line = 1;
    for (const auto& text : lines) {
        std::strncpy(slots[line++], text.c_str(), line_slot_size - 1);
    }
    return line;
}

// Files may grow to limit bytes while it lives; a write past it fails.
class file_size_limit {
  public:
    explicit file_size_limit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &old_);
        old_signal_ = signal(SIGXFSZ, SIG_IGN);
        rlimit smaller = old_;
        smaller.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &smaller);
    }
    ~file_size_limit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, old_signal_);
    }

  private:
    rlimit old_{};
    sighandler_t old_signal_;
};

TEST_F(ProgramFileWriter, AWriteThatFailsPartWayIsTakenBack) {
    const std::int32_t next_line = fill(editor::example_program);
    write_file("old.MQP", "CLS\r\nEND\r\n");
    {
        // Room for the old lines and a part of the new ones only.
        file_size_limit limit(40);
        EXPECT_FALSE(append_program("old.MQP", slots, next_line));
        EXPECT_FALSE(append_program("new.MQP", slots, next_line));
    }
    EXPECT_EQ(contents("old.MQP"), "CLS\r\nEND\r\n");
    EXPECT_EQ(listing(), "old.MQP\n");  // the new file that took a part is gone

    ASSERT_TRUE(append_program("old.MQP", slots, next_line));
    EXPECT_EQ(contents("old.MQP"), "CLS\r\nEND\r\n" + editor::file_lines(editor::example_program));
}

TEST_F(ProgramFileWriter, AFifoWithoutAReaderFailsAtOnce) {
    ASSERT_EQ(mkfifo("pipe.MQP", 0666), 0);
    EXPECT_FALSE(append_program("pipe.MQP", slots, fill({"END"})));
    struct stat info {};
    ASSERT_EQ(lstat("pipe.MQP", &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(ProgramFileWriter, OneSaveHoldsAtMost299Lines) {
    const std::int32_t next_line = fill(std::vector<std::string>(max_saved_lines + 1, "CLS"));
    EXPECT_FALSE(append_program("many.MQP", slots, next_line));
    EXPECT_EQ(listing(), "");
    ASSERT_TRUE(append_program("many.MQP", slots, next_line - 1));
    EXPECT_EQ(contents("many.MQP"), editor::file_lines(std::vector<std::string>(299, "CLS")));
}

}  // namespace
}  // namespace mq::quil

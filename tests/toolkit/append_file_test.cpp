// Appending to a text file: the appended text starts a line of its own,
// whatever the file's last line ends with.
#include "toolkit/append_file.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/fresh_directory.h"

namespace mq {
namespace {

class AppendFile : public test_support::fresh_directory {
  protected:
    AppendFile() : fresh_directory(true) {}
};

TEST_F(AppendFile, TheTextStartsALineOfItsOwn) {
    const struct {
        const char* before;  // nullptr: no file
        const char* after;
    } cases[] = {
        {nullptr, "PAUSE\r\n"},          {"", "PAUSE\r\n"},
        {"END\r\n", "END\r\nPAUSE\r\n"}, {"END", "END\r\nPAUSE\r\n"},
        {"END\r", "END\r\nPAUSE\r\n"},   {"END\n", "END\nPAUSE\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before == nullptr ? "no file" : c.before);
        std::remove("p.MQP");
        if (c.before != nullptr) write_file("p.MQP", c.before);
        ASSERT_TRUE(append_whole("p.MQP", "PAUSE\r\n", 7));
        EXPECT_EQ(contents("p.MQP"), c.after);
    }
    // Nothing to append adds nothing, not even the missing line end.
    write_file("p.MQP", "END");
    ASSERT_TRUE(append_whole("p.MQP", "", 0));
    EXPECT_EQ(contents("p.MQP"), "END");
}

}  // namespace
}  // namespace mq

// The suite's own help file: its lines fit the topic screens and every
// topic has something to say.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(HelpFile, FitsTheTopicLayout) {
    std::ifstream in(MQ_HELP_FILE, std::ios::binary);
    ASSERT_TRUE(in) << MQ_HELP_FILE;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(text.back(), '\n');

    // Line feeds only; every other byte is printable: a tab or a control
    // character would show as a glyph.
    std::vector<std::string> lines(1);  // lines[n] is line n; lines[0] unused
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    ASSERT_LE(lines.size() - 1, 98u) << "nothing after line 98 is ever shown";

    for (std::size_t n = 1; n < lines.size(); ++n) {
        EXPECT_LE(lines[n].size(), 76u) << "line " << n;
        for (const char c : lines[n]) {
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "line " << n << " byte " << int(c);
        }
    }
    for (const std::size_t hidden : {19u, 39u, 59u, 79u}) {
        if (hidden < lines.size()) {
            EXPECT_EQ(lines[hidden], "") << "line " << hidden;
        }
    }
    const struct {
        std::size_t first, end;
    } topics[] = {{1, 19}, {20, 39}, {40, 59}, {60, 79}, {80, 99}};
    for (const auto& topic : topics) {
        bool said = false;
        for (std::size_t n = topic.first; n < topic.end && n < lines.size(); ++n) {
            said = said || lines[n].find_first_not_of(' ') != std::string::npos;
        }
        EXPECT_TRUE(said) << "topic from line " << topic.first;
    }
}

}  // namespace

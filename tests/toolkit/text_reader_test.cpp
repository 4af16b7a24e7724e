// text_reader::read_slot against the reading rules spelled out byte by
// byte: CR dropped, Ctrl-Z ends the data, a slot takes a line up to and
// including its LF but never more than capacity - 1 bytes. Reads come in
// pieces of every size, so lines straddle the reader's blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/text_input.h"

namespace {

// Hands out the data in pieces of the given sizes, in turn.
class piecewise_source final : public mq::byte_source {
  public:
    // Keeps a reference to data, so the string must outlive the source. The list of pieces must
    // not be empty, since read takes a remainder by its size, and each piece must be positive, or
    // a read would return 0 before the data is used up.
    piecewise_source(const std::string& data, std::vector<int> pieces)
        : data_(data), pieces_(std::move(pieces)) {}
    int read(unsigned char* buffer, int size) override {
        // The sizes repeat in turn: {3, 1, 7} gives 3, 1, 7, 3 and so on.
        const int piece = pieces_[turn_++ % pieces_.size()];
        const int count = std::min({size, piece, static_cast<int>(data_.size() - position_)});
        std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(count));
        position_ += static_cast<std::size_t>(count);
        return count;
    }

  private:
    const std::string& data_;
    std::vector<int> pieces_;
    std::size_t turn_ = 0;
    std::size_t position_ = 0;
};

// The slots the rules give for data, capacity bytes each.
std::vector<std::string> expected_slots(const std::string& data, int capacity) {
    // CRs go before the text is cut into slots, so they take up none of a slot's capacity.
    std::string text;
    for (const char byte : data) {
        if (byte == 26) break;
        if (byte != '\r') text += byte;
    }
    std::vector<std::string> slots;
    std::string slot;
    for (const char byte : text) {
        slot += byte;
        // With capacity 3, "one\ntwo" becomes "on", "e\n", "tw" and "o". A line that fills its
        // slot just before the LF leaves that LF a slot of its own.
        if (byte == '\n' || static_cast<int>(slot.size()) == capacity - 1) {
            slots.push_back(slot);
            slot.clear();
        }
    }
    if (!slot.empty()) slots.push_back(slot);
    return slots;
}

std::vector<std::string> read_slots(const std::string& data, int capacity,
                                    const std::vector<int>& pieces) {
    piecewise_source source(data, pieces);
    mq::text_reader reader(source);
    std::vector<std::string> slots;
    // Filled with a byte other than NUL, so the terminator check below cannot pass merely because
    // the buffer began as zeros.
    std::vector<char> slot(static_cast<std::size_t>(capacity), '#');
    for (;;) {
        const int stored = reader.read_slot(slot.data(), capacity);
        // Zero can only mean the end: an empty line still stores its LF and so counts 1.
        if (stored == 0) break;
        EXPECT_EQ(slot[static_cast<std::size_t>(stored)], '\0');
        // The length is passed because the data may hold NUL bytes, which would cut a plain C
        // string short.
        slots.emplace_back(slot.data(), static_cast<std::size_t>(stored));
    }
    return slots;
}

TEST(TextReader, SlotsFollowTheRulesWhereverTheBlocksEnd) {
    const struct {
        const char* name;
        std::string data;
    } cases[] = {
        {"lines", "CLS\r\nPRINT\r\nhello\r\n"},
        {"no final line end", "one\ntwo"},
        {"lone CR inside a line", "a\rb\r\rc\n"},
        {"Ctrl-Z ends the data", std::string("kept\nkep\x1at\nlost\n")},
        {"Ctrl-Z first", std::string("\x1a"
                                     "after\n")},
        {"empty lines", "\n\n\r\n\n"},
        {"long line", std::string(200, 'x') + "\n" + std::string(39, 'y')},
        {"only CRs", "\r\r\r"},
        {"empty", ""},
    };
    for (const auto& one : cases) {
        // Capacity 2 is the smallest that holds a byte and its terminator; 300 takes the line of
        // 200 whole.
        for (const int capacity : {2, 3, 5, 40, 300}) {
            for (const std::vector<int>& pieces :
                 std::vector<std::vector<int>>{{4096}, {1}, {3, 1, 7}, {2}}) {
                EXPECT_EQ(read_slots(one.data, capacity, pieces),
                          expected_slots(one.data, capacity))
                    << one.name << ", capacity " << capacity << ", pieces of " << pieces[0];
            }
        }
    }
}

TEST(TextReader, RandomTextAcrossBlocks) {
    std::mt19937 random(1234);
    // A braced list adds no terminator, so sizeof counts these nine entries alone. LF is listed
    // twice to come up twice as often.
    const char alphabet[] = {'a', 'b', ' ', '\r', '\n', '\n', 26, '\x80', '\0'};
    for (int round = 0; round < 300; ++round) {
        std::string data;
        const int length = static_cast<int>(random() % 9000);
        for (int i = 0; i < length; ++i) {
            // Ctrl-Z seldom, so that most rounds read far.
            char byte = alphabet[random() % sizeof alphabet];
            // About one byte in 450 stays a Ctrl-Z: one draw in nine, of which one in fifty is
            // kept.
            if (byte == 26 && random() % 50 != 0) byte = 'z';
            data += byte;
        }
        const int capacity = 2 + static_cast<int>(random() % 60);
        const std::vector<int> pieces = {1 + static_cast<int>(random() % 5000),
                                         1 + static_cast<int>(random() % 17)};
        ASSERT_EQ(read_slots(data, capacity, pieces), expected_slots(data, capacity))
            << "round " << round << ", capacity " << capacity;
    }
}

}  // namespace

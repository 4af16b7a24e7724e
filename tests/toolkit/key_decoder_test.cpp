// The key decoder: byte sequences from terminals and pipes to console key codes.
#include "toolkit/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/console.h"

namespace mq {
namespace {

std::vector<int> decode(const std::string& bytes, bool line_mode = false) {
    key_decoder decoder(line_mode);
    std::vector<int> keys;
    for (const char c : bytes) {
        decoder.feed(static_cast<unsigned char>(c), 0);
        while (decoder.has_key())
            keys.push_back(decoder.next_key());
    }
    decoder.expire();
    while (decoder.has_key())
        keys.push_back(decoder.next_key());
    return keys;
}

struct decode_case {
    const char* name;
    std::string bytes;
    std::vector<int> keys;
};

TEST(KeyDecoder, SequencesGiveTheirCodes) {
    const decode_case cases[] = {
        {"plain letters", "aZ", {'a', 'Z'}},
        {"enter as CR", "\r", {13}},
        {"line feed is Enter", "\n", {13}},
        {"backspace as DEL", "\x7f", {8}},
        {"backspace as BS", "\b", {8}},
        {"ctrl-c is a key", "\x03", {3}},
        {"tab", "\t", {9}},
        {"NUL is dropped", std::string("a\0b", 3), {'a', 'b'}},
        {"up normal", "\x1b[A", {0, 72}},
        {"down application", "\x1bOB", {0, 80}},
        {"right", "\x1b[C", {0, 77}},
        {"left application", "\x1bOD", {0, 75}},
        {"home csi", "\x1b[H", {0, 71}},
        {"home ss3", "\x1bOH", {0, 71}},
        {"home tilde", "\x1b[1~", {0, 71}},
        {"home rxvt", "\x1b[7~", {0, 71}},
        {"end csi", "\x1b[F", {0, 79}},
        {"end tilde", "\x1b[4~", {0, 79}},
        {"end rxvt", "\x1b[8~", {0, 79}},
        {"insert", "\x1b[2~", {0, 82}},
        {"delete", "\x1b[3~", {0, 83}},
        {"page up", "\x1b[5~", {0, 73}},
        {"page down", "\x1b[6~", {0, 81}},
        {"f1 ss3", "\x1bOP", {0, 59}},
        {"f4 ss3", "\x1bOS", {0, 62}},
        {"f1 tilde", "\x1b[11~", {0, 59}},
        {"f5 tilde", "\x1b[15~", {0, 63}},
        {"f6", "\x1b[17~", {0, 64}},
        {"f10", "\x1b[21~", {0, 68}},
        {"f1 linux console", "\x1b[[A", {0, 59}},
        {"f5 linux console", "\x1b[[E", {0, 63}},
        {"ctrl-up modifier ignored", "\x1b[1;5A", {0, 72}},
        {"shift-f1 modifier ignored", "\x1b[1;2P", {0, 59}},
        {"shift-f5 modifier ignored", "\x1b[15;2~", {0, 63}},
        {"unknown tilde swallowed", "\x1b[99~x", {'x'}},
        {"unknown final swallowed", "\x1b[5Zx", {'x'}},
        {"private report swallowed", "\x1b[?1;2cx", {'x'}},
        {"escape then letter", "\x1bx", {27, 'x'}},
        {"two escapes", "\x1b\x1b", {27, 27}},
        {"escape at the end", "\x1b", {27}},
        {"broken sequence keeps the control byte", "\x1b[1\r", {13}},
        {"utf-8 two bytes", "\xc3\xa9", {0x82}},
        {"utf-8 three bytes box glyph", "\xe2\x95\x90", {0xCD}},
        {"utf-8 without cp437 form dropped",
         "\xe2\x82\xac"
         "a",
         {'a'}},
        {"utf-8 four bytes dropped",
         "\xf0\x9f\x98\x80"
         "a",
         {'a'}},
        {"stray continuation dropped",
         "\x80"
         "a",
         {'a'}},
        {"overlong form dropped",
         "\xc0\xaf"
         "a",
         {'a'}},
        {"truncated utf-8 then ascii",
         "\xc3"
         "a",
         {'a'}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode(c.bytes), c.keys) << c.name;
}

TEST(KeyDecoder, LineModeTakesCrLfAsOneEnter) {
    EXPECT_EQ(decode("a\r\nb\n", true), (std::vector<int>{'a', 13, 'b', 13}));
    EXPECT_EQ(decode("\r\r\n", true), (std::vector<int>{13, 13}));
    EXPECT_EQ(decode("\r\n", false), (std::vector<int>{13, 13}));
}

TEST(KeyDecoder, SplitReadsJoinUp) {
    key_decoder decoder;
    decoder.feed(0x1b, 0);
    EXPECT_FALSE(decoder.has_key());
    decoder.feed('[', 5);
    decoder.feed('B', 9);
    ASSERT_TRUE(decoder.has_key());
    EXPECT_EQ(decoder.next_key(), 0);
    EXPECT_EQ(decoder.next_key(), 80);
    decoder.feed(0xe2, 10);
    decoder.feed(0x95, 11);
    EXPECT_FALSE(decoder.has_key());
    decoder.feed(0x94, 12);
    ASSERT_TRUE(decoder.has_key());
    EXPECT_EQ(decoder.next_key(), 0xC9);
}

TEST(KeyDecoder, ALoneEscapeIsDecidedByTheTimeout) {
    key_decoder decoder;
    EXPECT_EQ(decoder.wait_ms(0), -1);
    decoder.feed(0x1b, 1000);
    EXPECT_EQ(decoder.wait_ms(1000), key_decoder::escape_wait_ms);
    EXPECT_GE(key_decoder::escape_wait_ms, 100);
    EXPECT_LE(key_decoder::escape_wait_ms, 500);  // a lone Escape must not feel slow
    decoder.advance(1000 + key_decoder::escape_wait_ms - 1);
    EXPECT_FALSE(decoder.has_key());
    decoder.advance(1000 + key_decoder::escape_wait_ms);
    ASSERT_TRUE(decoder.has_key());
    EXPECT_EQ(decoder.next_key(), 27);
    // After the timeout, '[' is a plain key, not the start of a sequence.
    decoder.feed('[', 1100);
    decoder.feed('A', 1101);
    EXPECT_EQ(decoder.next_key(), '[');
    EXPECT_EQ(decoder.next_key(), 'A');
    EXPECT_EQ(decoder.wait_ms(1200), -1);
}

// A slow link or SSH can split one key: ESC in one packet, "[B" in the next.
// Within the wait the parts still join up into the key.
TEST(KeyDecoder, AKeySplitBySlowLinkStaysOneKey) {
    for (const int gap_ms : {10, 60, 99}) {
        SCOPED_TRACE(gap_ms);
        key_decoder decoder;
        decoder.feed(0x1b, 1000);
        decoder.advance(1000 + gap_ms);
        EXPECT_FALSE(decoder.has_key());
        EXPECT_GT(decoder.wait_ms(1000 + gap_ms), 0);
        decoder.feed('[', 1000 + gap_ms);
        decoder.feed('B', 1000 + gap_ms);
        ASSERT_TRUE(decoder.has_key());
        EXPECT_EQ(decoder.next_key(), 0);
        EXPECT_EQ(decoder.next_key(), 80);
        EXPECT_FALSE(decoder.has_key());
    }
}

TEST(KeyDecoder, LineModeHasNoEscapeTiming) {
    key_decoder decoder(true);
    decoder.feed(0x1b, 0);
    EXPECT_EQ(decoder.wait_ms(0), -1);
    decoder.advance(100000);
    EXPECT_FALSE(decoder.has_key());
    decoder.feed('[', 100001);
    decoder.feed('A', 100002);
    EXPECT_EQ(decoder.next_key(), 0);
    EXPECT_EQ(decoder.next_key(), 72);
}

TEST(KeyDecoder, AnUnfinishedSequenceIsSwallowedWhenInputGoesQuiet) {
    key_decoder decoder;
    for (const char c : std::string("\x1b[12"))
        decoder.feed(static_cast<unsigned char>(c), 0);
    decoder.expire();
    EXPECT_FALSE(decoder.has_key());
    decoder.feed('x', 1);
    EXPECT_EQ(decoder.next_key(), 'x');
}

}  // namespace
}  // namespace mq

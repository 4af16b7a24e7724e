// The key decoder: byte sequences from terminals and pipes to console key codes.
#include "toolkit/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/toolkit/terminfo_keys.h"
#include "toolkit/key_codes.h"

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

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A string capability of infocmp's output as the bytes it stands for.
std::string unescape_terminfo(const std::string& text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '^' && i + 1 < text.size()) {
            const char next = text[++i];
            bytes += next == '?' ? '\x7f' : static_cast<char>(next & 0x1f);
        } else if (c == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            if (next >= '0' && next <= '7') {
                // Up to three octal digits; \0 stands for a byte 0x80.
                int value = 0;
                std::size_t end = i;
                while (end < text.size() && end < i + 3 && text[end] >= '0' && text[end] <= '7')
                    value = value * 8 + (text[end++] - '0');
                i = end - 1;
                bytes += value == 0 ? '\x80' : static_cast<char>(value);
                continue;
            }
            switch (next) {
                case 'E':
                case 'e':
                    bytes += '\x1b';
                    break;
                case 'n':
                case 'l':
                    bytes += '\n';
                    break;
                case 'r':
                    bytes += '\r';
                    break;
                case 't':
                    bytes += '\t';
                    break;
                case 'b':
                    bytes += '\b';
                    break;
                case 'f':
                    bytes += '\f';
                    break;
                case 's':
                    bytes += ' ';
                    break;
                default:
                    bytes += next;  // \\ \^ \, \:
                    break;
            }
        } else {
            bytes += c;
        }
    }
    return bytes;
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
        {"unknown final swallowed", "\x1b[5zx", {'x'}},
        {"private report swallowed", "\x1b[?1;2cx", {'x'}},
        {"escape then Enter", "\x1b\r", {27, 13}},
        {"escape then a CP437 letter", "\x1b\xc3\xa9", {27, 0x82}},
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
        {"surrogate half dropped",
         "\xed\xa0\x80"
         "a",
         {'a'}},
        {"past U+10FFFF dropped",
         "\xf4\x90\x80\x80"
         "a",
         {'a'}},
        {"lead of no sequence dropped",
         "\xf8\x80"
         "a",
         {'a'}},
        {"sequence broken off by Enter keeps the Enter", "\xe2\x95\r", {13}},
        {"sequence broken off by a lead starts afresh", "\xe2\xc3\xa9", {0x82}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode(c.bytes), c.keys) << c.name;
}

// Alt with a key arrives as ESC and the key; it is one key, the PC's Alt
// code for that key.
TEST(KeyDecoder, EscapeBeforeAKeyIsAltWithIt) {
    const decode_case cases[] = {
        {"Alt-b",
         "\x1b"
         "b",
         {0, scan_alt_b}},
        {"Alt-f",
         "\x1b"
         "f",
         {0, scan_alt_f}},
        {"Alt-d",
         "\x1b"
         "d",
         {0, scan_alt_d}},
        {"Alt with a capital is the same key",
         "\x1b"
         "B",
         {0, scan_alt_b}},
        {"Alt-q, the first letter row", "\x1bq", {0, 16}},
        {"Alt-m, the last letter", "\x1bm", {0, 50}},
        {"Alt-x", "\x1bx", {0, 45}},
        {"Alt-1",
         "\x1b"
         "1",
         {0, scan_alt_1}},
        {"Alt-0",
         "\x1b"
         "0",
         {0, scan_alt_1 + 9}},
        {"Alt-=", "\x1b=", {0, scan_alt_1 + 11}},
        {"Alt-!, Shift-1", "\x1b!", {0, scan_alt_1}},
        {"Alt-.", "\x1b.", {0, 52}},
        {"Alt-Backspace as DEL", "\x1b\x7f", {0, scan_alt_backspace}},
        {"Alt-Backspace as BS", "\x1b\b", {0, scan_alt_backspace}},
        {"the Linux console's Shift-Tab", "\x1b\t", {0, scan_shift_tab}},
        {"Alt-[ once the input goes quiet", "\x1b[", {0, 26}},
        {"Alt-O once the input goes quiet", "\x1bO", {0, 24}},
        {"Alt-x then a letter", "\x1bxy", {0, 45, 'y'}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode(c.bytes), c.keys) << c.name;
}

TEST(KeyDecoder, CtrlWithLeftOrRightIsAWordMoveAndOtherModifiersAreIgnored) {
    const decode_case cases[] = {
        {"Ctrl-Left", "\x1b[1;5D", {0, scan_ctrl_left}},
        {"Ctrl-Right", "\x1b[1;5C", {0, scan_ctrl_right}},
        {"Ctrl-Shift-Left", "\x1b[1;6D", {0, scan_ctrl_left}},
        {"Ctrl-Left as older terminals send it", "\x1b[5D", {0, scan_ctrl_left}},
        {"Ctrl-Right in application mode", "\x1bO5C", {0, scan_ctrl_right}},
        {"rxvt's Ctrl-Left", "\x1bOd", {0, scan_ctrl_left}},
        {"Shift-Left", "\x1b[1;2D", {0, scan_left}},
        {"Alt-Left", "\x1b[1;3D", {0, scan_left}},
        {"Ctrl-Up", "\x1b[1;5A", {0, scan_up}},
        {"Ctrl-Home", "\x1b[1;5H", {0, scan_home}},
        {"Ctrl-Delete", "\x1b[3;5~", {0, scan_delete}},
        {"Ctrl-F12", "\x1b[24;5~", {0, scan_f12}},
        {"more parameters than two", "\x1b[1;5;9D", {0, scan_ctrl_left}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode(c.bytes), c.keys) << c.name;
}

// Every sequence the terminfo entries name for a key gives exactly that key,
// and nothing of it is left to read as further keys.
TEST(KeyDecoder, EveryKeyOfTheTerminfoEntriesIsOneKey) {
    for (const auto& key : test_keys::terminfo_keys) {
        const std::string bytes(key.bytes);
        EXPECT_EQ(decode(bytes), key.codes) << key.sent_by;
        EXPECT_EQ(decode(bytes, true), key.codes) << key.sent_by << ", from a pipe";
        EXPECT_EQ(decode(bytes + "q"), key.codes + std::vector<int>{'q'}) << key.sent_by;
    }
}

// The same for the entries as this machine's terminfo has them, when it
// has them: a terminfo newer than the table above may name more keys.
TEST(KeyDecoder, EveryKeyOfThisMachinesTerminfoIsOneKey) {
    int entries_read = 0;
    for (const char* entry : {"xterm-256color", "tmux-256color", "screen", "linux"}) {
        SCOPED_TRACE(entry);
        const std::string command = std::string("infocmp -1 -x ") + entry + " 2>/dev/null";
        FILE* output = popen(command.c_str(), "r");
        ASSERT_NE(output, nullptr);
        char text[4096];
        int keys_seen = 0;
        while (fgets(text, sizeof text, output) != nullptr) {
            const std::string line(text);
            const std::size_t name = line.find_first_not_of(" \t");
            const std::size_t equals = line.find('=');
            if (name == std::string::npos || line[name] != 'k' || equals == std::string::npos)
                continue;
            const std::string capability = line.substr(name, equals - name);
            if (capability == "kmous") continue;  // the mouse report's prefix
            const std::string bytes =
                unescape_terminfo(line.substr(equals + 1, line.find_last_of(',') - equals - 1));
            const std::vector<int> codes = decode(bytes);
            if (capability == "kxIN" || capability == "kxOUT") {
                // Focus reports: no key, and nothing of them is read as one.
                EXPECT_EQ(codes, std::vector<int>{}) << capability;
                EXPECT_EQ(decode(bytes + "q"), std::vector<int>{'q'}) << capability;
                continue;
            }
            const bool one_key = (codes.size() == 1 && codes[0] != 0) ||
                                 (codes.size() == 2 && codes[0] == 0 && codes[1] != 0);
            EXPECT_TRUE(one_key) << capability << " gives " << codes.size() << " codes";
            ++keys_seen;
        }
        pclose(output);
        if (keys_seen > 0) ++entries_read;
    }
    if (entries_read == 0) GTEST_SKIP() << "no terminfo entries here";
}

TEST(KeyDecoder, CrLfIsOneEnterFromATerminalAndFromAPipe) {
    for (const bool line_mode : {false, true}) {
        SCOPED_TRACE(line_mode ? "from a pipe" : "from a terminal");
        EXPECT_EQ(decode("a\r\nb\n", line_mode), (std::vector<int>{'a', 13, 'b', 13}));
        EXPECT_EQ(decode("\r\r\n", line_mode), (std::vector<int>{13, 13}));
        EXPECT_EQ(decode("\r\n", line_mode), (std::vector<int>{13}));
        EXPECT_EQ(decode("\n\n", line_mode), (std::vector<int>{13, 13}));
        EXPECT_EQ(decode("\r\n\n", line_mode), (std::vector<int>{13, 13}));
        EXPECT_EQ(decode("\rx", line_mode), (std::vector<int>{13, 'x'}));
        EXPECT_EQ(decode("\r\x1b[A", line_mode), (std::vector<int>{13, 0, scan_up}));
    }
}

// CR is Enter at once, from a terminal and from a pipe alike: nothing waits
// for the byte after it. The LF that follows the CR is dropped however late
// the program asks for it, and a Ctrl-J after any other key is an Enter of
// its own.
TEST(KeyDecoder, CrIsEnterAtOnce) {
    for (const bool line_mode : {false, true}) {
        SCOPED_TRACE(line_mode ? "from a pipe" : "from a terminal");
        key_decoder decoder(line_mode);
        decoder.feed('\r', 1000);
        ASSERT_TRUE(decoder.has_key());
        EXPECT_EQ(decoder.next_key(), key_enter);
        EXPECT_EQ(decoder.wait_ms(1000), -1);
        decoder.advance(2000);
        decoder.expire();  // the input went quiet: the CR LF is still one Enter
        EXPECT_FALSE(decoder.has_key());
        decoder.feed('\n', 5000);
        EXPECT_FALSE(decoder.has_key());
        decoder.feed('x', 5000);
        decoder.feed('\n', 5000);
        ASSERT_TRUE(decoder.has_key());
        EXPECT_EQ(decoder.next_key(), 'x');
        EXPECT_EQ(decoder.next_key(), key_enter);
        EXPECT_FALSE(decoder.has_key());
    }
}

// From a pipe a CR gives its Enter before any byte after it is fed, so the
// program never reads past the line it asked for: what follows the CR, an
// LF or not, is fed only when the program asks for another key.
TEST(KeyDecoder, FromAPipeCrTakesNoByteBeforeTheLineIsGiven) {
    key_decoder decoder(true);
    decoder.feed('\r', 0);
    ASSERT_TRUE(decoder.has_key());
    EXPECT_EQ(decoder.next_key(), key_enter);
    EXPECT_FALSE(decoder.has_key());
    EXPECT_EQ(decoder.wait_ms(0), -1);  // no byte more is wanted to decide it
    decoder.feed('\n', 0);
    EXPECT_FALSE(decoder.has_key());  // the LF of the CR LF
    EXPECT_EQ(decoder.wait_ms(0), -1);

    decoder.feed('\r', 0);
    ASSERT_TRUE(decoder.has_key());
    EXPECT_EQ(decoder.next_key(), key_enter);
    decoder.feed('c', 0);
    ASSERT_TRUE(decoder.has_key());
    EXPECT_EQ(decoder.next_key(), 'c');
    decoder.feed('\n', 0);  // an LF after another byte: an Enter of its own
    ASSERT_TRUE(decoder.has_key());
    EXPECT_EQ(decoder.next_key(), key_enter);
    EXPECT_EQ(decoder.wait_ms(0), -1);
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

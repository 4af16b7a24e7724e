// The UTF-8 decoder: which bytes are UTF-8, what a span walk gives for the
// bytes that are not, and that feeding bytes one at a time agrees with it.
#include "toolkit/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace mq {
namespace {

constexpr long bad = -1;

// Every call of next_utf8 from the start to the end: a code point, or bad.
std::vector<long> walk(std::string_view bytes) {
    std::vector<long> out;
    std::size_t at = 0;
    while (at < bytes.size()) {
        char32_t code_point = 0;
        const std::size_t before = at;
        const bool ok = next_utf8(bytes, at, code_point);
        EXPECT_GT(at, before);
        if (!ok) {
            EXPECT_EQ(at, before + 1);
        }
        out.push_back(ok ? static_cast<long>(code_point) : bad);
    }
    return out;
}

// The code points that feeding one byte at a time gives, as the key decoder
// feeds it: a broken sequence's last byte is fed again, and a sequence left
// unfinished at the end is dropped.
std::vector<long> fed(std::string_view bytes) {
    std::vector<long> out;
    utf8_decoder decoder;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        auto step = decoder.feed(byte);
        if (step == utf8_decoder::step::broken) {
            EXPECT_FALSE(decoder.pending());
            step = decoder.feed(byte);
            EXPECT_NE(step, utf8_decoder::step::broken);
        }
        if (step == utf8_decoder::step::code_point) out.push_back(decoder.code_point());
    }
    return out;
}

std::string encoded(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

TEST(Utf8, WalkOfBytes) {
    struct walk_case {
        const char* name;
        std::string bytes;
        std::vector<long> walk;
    };
    const walk_case cases[] = {
        {"ascii with NUL and DEL", std::string("a\0\x7f", 3), {'a', 0, 0x7F}},
        {"two bytes", "\xc3\xa9", {0xE9}},
        {"three bytes", "\xe2\x95\x90", {0x2550}},
        {"four bytes", "\xf0\x9f\x98\x80", {0x1F600}},
        {"the last code point", "\xf4\x8f\xbf\xbf", {0x10FFFF}},
        {"stray continuation", "\x80z", {bad, 'z'}},
        {"overlong two bytes", "\xc0\xaf", {bad, bad}},
        {"overlong two bytes at the edge", "\xc1\xbf\xc2\x80", {bad, bad, 0x80}},
        {"overlong three bytes", "\xe0\x9f\xbf", {bad, bad, bad}},
        {"overlong four bytes", "\xf0\x8f\xbf\xbf", {bad, bad, bad, bad}},
        {"surrogate halves",
         "\xed\xa0\x80\xed\xbf\xbf\xed\x9f\xbf",
         {bad, bad, bad, bad, bad, bad, 0xD7FF}},
        {"past U+10FFFF", "\xf4\x90\x80\x80", {bad, bad, bad, bad}},
        {"lead of no sequence", "\xf8\x88\x80\x80\x80\xff", {bad, bad, bad, bad, bad, bad}},
        {"broken by ascii", "\xe2\x95z", {bad, bad, 'z'}},
        {"broken by a lead", "\xe2\xc3\xa9", {bad, 0xE9}},
        {"cut short by the end", "a\xf0\x9f\x98", {'a', bad, bad, bad}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(walk(c.bytes), c.walk) << c.name;
        std::vector<long> good;
        for (const long v : c.walk)
            if (v != bad) good.push_back(v);
        EXPECT_EQ(fed(c.bytes), good) << c.name;
    }
}

// Each code point's shortest form decodes to it both ways; a surrogate half
// decodes to nothing.
TEST(Utf8, EveryCodePoint) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const std::string bytes = encoded(c);
        const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
        std::size_t at = 0;
        char32_t got = 0;
        ASSERT_EQ(next_utf8(bytes, at, got), !surrogate) << std::hex << static_cast<long>(c);
        ASSERT_EQ(fed(bytes), surrogate ? std::vector<long>{} : std::vector<long>{long(c)})
            << std::hex << static_cast<long>(c);
        if (!surrogate) {
            ASSERT_EQ(static_cast<long>(got), static_cast<long>(c));
        }
    }
}

// A sequence left unfinished is dropped by reset, and the next byte starts afresh.
TEST(Utf8, ResetDropsAnUnfinishedSequence) {
    utf8_decoder decoder;
    EXPECT_EQ(decoder.feed(0xE2), utf8_decoder::step::more);
    EXPECT_TRUE(decoder.pending());
    decoder.reset();
    EXPECT_FALSE(decoder.pending());
    EXPECT_EQ(decoder.feed(0x80), utf8_decoder::step::invalid);
    EXPECT_EQ(decoder.feed('a'), utf8_decoder::step::code_point);
    EXPECT_EQ(decoder.code_point(), U'a');
}

}  // namespace
}  // namespace mq

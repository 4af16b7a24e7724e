// The one UTF-8 decoder. Text is UTF-8 where the system meets the terminal,
// the command line and the case files; inside, bytes are CP437.
//
// A sequence is UTF-8 when it is in its shortest form, is no surrogate half
// and names a code point up to U+10FFFF. Everything else is not: a stray
// continuation byte, a lead that can begin no sequence, a sequence that
// breaks off or ends with the input, an overlong form, a surrogate half or a
// code point past U+10FFFF.
//
// utf8_decoder takes bytes one at a time, as they come from a terminal;
// next_utf8 decodes one code point from a span of bytes. Both are pure, hold
// a few bytes of state and allocate nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace mq {

class utf8_decoder {
  public:
    enum class step : std::uint8_t {
        more,        // the byte begins or continues a sequence
        code_point,  // the byte ends a sequence: code_point() holds it
        invalid,     // the byte is not UTF-8, or ends a sequence that is not
        broken,      // the byte is no continuation: the sequence before it
                     // is not UTF-8, and the byte must be fed again by itself
    };

    constexpr step feed(unsigned char byte) {
        if (left_ > 0) {
            if ((byte & 0xC0) != 0x80) {
                left_ = 0;
                return step::broken;
            }
            code_point_ = (code_point_ << 6) | (byte & 0x3Fu);
            if (--left_ > 0) return step::more;
            return shortest_form() ? step::code_point : step::invalid;
        }
        if (byte < 0x80) {
            code_point_ = byte;
            return step::code_point;
        }
        if ((byte & 0xE0) == 0xC0) {
            begin(byte & 0x1Fu, 1, 0x80);
        } else if ((byte & 0xF0) == 0xE0) {
            begin(byte & 0x0Fu, 2, 0x800);
        } else if ((byte & 0xF8) == 0xF0) {
            begin(byte & 0x07u, 3, 0x10000);
        } else {
            return step::invalid;  // a stray continuation byte or a lead of no sequence
        }
        return step::more;
    }

    constexpr char32_t code_point() const { return code_point_; }

    // True while a sequence is begun and not ended.
    constexpr bool pending() const { return left_ > 0; }

    // Drops a sequence begun and not ended (the input went quiet or ended).
    constexpr void reset() { left_ = 0; }

  private:
    constexpr void begin(char32_t bits, std::uint8_t left, char32_t least) {
        code_point_ = bits;
        left_ = left;
        least_ = least;
    }

    constexpr bool shortest_form() const {
        return code_point_ >= least_ && code_point_ <= 0x10FFFF &&
               !(code_point_ >= 0xD800 && code_point_ <= 0xDFFF);
    }

    char32_t code_point_ = 0;
    char32_t least_ = 0;
    std::uint8_t left_ = 0;
};

// Decodes the code point that begins at text[at] (at < text.size()) into
// code_point and moves at past it. Where the bytes from at are not UTF-8,
// returns false and moves at one byte on, so that the next call starts at
// the byte after the bad one.
constexpr bool next_utf8(std::string_view text, std::size_t& at, char32_t& code_point) {
    utf8_decoder decoder;
    for (std::size_t k = at; k < text.size(); ++k) {
        switch (decoder.feed(static_cast<unsigned char>(text[k]))) {
            case utf8_decoder::step::more:
                continue;
            case utf8_decoder::step::code_point:
                code_point = decoder.code_point();
                at = k + 1;
                return true;
            case utf8_decoder::step::invalid:
            case utf8_decoder::step::broken:
                break;
        }
        break;
    }
    ++at;
    return false;
}

}  // namespace mq

// Code page 437: the character set of every cell, text and file in the suite.
// Bytes stay CP437 everywhere; UTF-8 exists only where the terminal is met.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mq {

// The Unicode code point shown for a CP437 byte in a cell. Bytes 1 to 31 and
// 127 give their graphic glyphs (smiley, note, arrows, house), 0 a space.
char32_t cp437_to_unicode(unsigned char byte);

// Writes the UTF-8 form of a CP437 byte into out (at least 4 bytes) and
// returns its length, 1 to 3.
std::size_t cp437_to_utf8(unsigned char byte, char* out);

// The CP437 byte for a typed code point, or -1 when the character has no
// CP437 form. Only printable characters map: ASCII 32 to 126 and the 128
// characters of 0x80 to 0xFF.
int unicode_to_cp437(char32_t code_point);

}  // namespace mq

// The program file: the one format the editor writes and the runner reads.
// One program line per text line, each ending in CR LF; no header, no count,
// no trailer. Several saves to one name follow each other whole.
#pragma once

#include <cstdint>
#include <cstdio>

namespace mq::quil {

inline constexpr char program_extension[] = ".MQP";
// The longest line that a reader's 40-byte slot takes whole with its newline.
inline constexpr int max_line_length = 38;
// A slot: at most 39 bytes and a terminating zero.
inline constexpr int line_slot_size = 40;

// ---- Writing (the editor's SAVE) -----------------------------------------

// ---- Reading (the runner's loader) ----------------------------------------

}  // namespace mq::quil

#include "toolkit/text_input.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace mq {

int descriptor_source::read(unsigned char* buffer, int size) {
    for (;;) {
        const ssize_t got = ::read(descriptor_, buffer, static_cast<std::size_t>(size));
        if (got >= 0) return static_cast<int>(got);
        if (errno != EINTR) return -1;
    }
}

int memory_source::read(unsigned char* buffer, int size) {
    std::size_t count = size_ - position_;
    if (count > static_cast<std::size_t>(size)) count = static_cast<std::size_t>(size);
    std::memcpy(buffer, data_ + position_, count);
    position_ += count;
    return static_cast<int>(count);
}

int text_reader::next_byte() {
    if (pending_ >= 0) {
        const int byte = pending_;
        pending_ = -1;
        return byte;
    }
    for (;;) {
        if (at_end_) return -1;
        if (position_ == length_) {
            const int got = source_.read(block_, static_cast<int>(sizeof block_));
            if (got <= 0) {
                failed_ = got < 0;
                at_end_ = true;
                return -1;
            }
            length_ = got;
            position_ = 0;
        }
        const unsigned char byte = block_[position_++];
        if (byte == static_cast<unsigned char>(dropped_byte)) continue;
        if (byte == static_cast<unsigned char>(end_of_data)) {
            at_end_ = true;
            return -1;
        }
        return byte;
    }
}

bool text_reader::more() {
    if (pending_ < 0) pending_ = next_byte();
    return pending_ >= 0;
}

namespace {

// The first CR, LF or Ctrl-Z in [from, to), or to: the bytes before it are
// plain text, copied as they are.
constexpr std::array<bool, 256> ends_plain_text = [] {
    std::array<bool, 256> ends = {};
    ends[static_cast<unsigned char>(dropped_byte)] = ends['\n'] =
        ends[static_cast<unsigned char>(end_of_data)] = true;
    return ends;
}();

const unsigned char* plain_text_end(const unsigned char* from, const unsigned char* to) {
    while (from != to && !ends_plain_text[*from]) {
        ++from;
    }
    return from;
}

}  // namespace

int text_reader::read_slot(char* slot, int capacity) {
    int stored = 0;
    while (stored < capacity - 1) {
        // Plain text already in the block goes over in one copy. Its length
        // comes from the data and its room from the slot's declared size, so
        // a fortified build checks the copy against the slot.
        if (!at_end_ && pending_ < 0 && position_ < length_) {
            const unsigned char* start = block_ + position_;
            const int room = std::min(length_ - position_, capacity - 1 - stored);
            const unsigned char* stop = plain_text_end(start, start + room);
            const int plain = static_cast<int>(stop - start);
            if (plain > 0) {
                std::memcpy(slot + stored, start, static_cast<std::size_t>(plain));
                stored += plain;
                position_ += plain;
            }
            // The slot is full, or the block is used up.
            if (plain == room) continue;
            // The line end that stops the text, LF or CR LF, when the block
            // holds it whole; there is room for it, since the text stopped
            // short of the room.
            const bool pair = *stop == '\r' && position_ + 1 < length_ && stop[1] == '\n';
            const int end = *stop == '\n' ? 1 : pair ? 2 : 0;
            if (end > 0) {
                position_ += end;
                slot[stored++] = '\n';
                break;
            }
        }
        // A line end, a CR, Ctrl-Z, a byte read ahead or a new block: one
        // byte by the rules of next_byte.
        const int byte = next_byte();
        if (byte < 0) break;
        slot[stored++] = static_cast<char>(byte);
        if (byte == '\n') break;
    }
    if (stored > 0) slot[stored] = '\0';
    return stored;
}

}  // namespace mq

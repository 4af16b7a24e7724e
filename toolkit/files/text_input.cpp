#include "toolkit/text_input.h"

#include <unistd.h>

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
        if (byte == '\r') continue;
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

int text_reader::read_slot(char* slot, int capacity) {
    int stored = 0;
    while (stored < capacity - 1) {
        const int byte = next_byte();
        if (byte < 0) break;
        slot[stored++] = static_cast<char>(byte);
        if (byte == '\n') break;
    }
    if (stored > 0) slot[stored] = '\0';
    return stored;
}

}  // namespace mq

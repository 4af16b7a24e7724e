/*
 * Turns the bytes of a program file into numbered, zero-terminated slots. load_program_lines takes
 * each byte through next_text_byte, which filters what the byte_source delivers, and refill reads
 * a descriptor's next block. A read error looks like the end of data until the source's failed
 * flag is checked.
 */
#include "editor/program_file.h"

#include <unistd.h>

#include <cerrno>

namespace mq::quil {

byte_source::byte_source(int descriptor) : descriptor_(descriptor), bytes_(block_) {}

byte_source::byte_source(const char* data, std::size_t size)
    : bytes_(reinterpret_cast<const unsigned char*>(data)), size_(size) {}

int byte_source::refill() {
    if (descriptor_ < 0 || failed_) return end_of_data;
    for (;;) {
        const ssize_t got = read(descriptor_, block_, sizeof block_);
        if (got > 0) {
            size_ = static_cast<std::size_t>(got);
            position_ = 1;
            return block_[0];
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) failed_ = true;
        // A descriptor at its end answers 0 again on the next call: nothing is kept.
        return end_of_data;
    }
}

namespace {

constexpr int carriage_return = 13;
constexpr int ctrl_z = 26;

// The next byte as text: CR bytes are dropped and Ctrl-Z ends the data.
int next_text_byte(byte_source& source) {
    for (;;) {
        const int byte = source.next_byte();
        if (byte == carriage_return) continue;
        return byte == ctrl_z ? byte_source::end_of_data : byte;
    }
}

}  // namespace

load_outcome load_program_lines(byte_source& source, char (*slots)[line_slot_size],
                                std::int32_t slot_count, std::int32_t& next_line) {
    next_line = 1;
    bool at_end = false;
    while (!at_end) {
        int stored = 0;
        for (;;) {
            const int byte = next_text_byte(source);
            if (byte == byte_source::end_of_data) {
                at_end = true;
                break;
            }
            // Tested only once a byte has arrived, so a file that exactly fills the last slot
            // still loads.
            if (next_line >= slot_count) return load_outcome::too_long;
            slots[next_line][stored++] = static_cast<char>(byte);
            // A 39-character line fills its slot, and its line feed then takes the next slot
            // alone.
            if (byte == '\n' || stored == line_slot_size - 1) break;
        }
        if (stored > 0) slots[next_line][stored] = '\0';
        // The pass that meets the end counts too: "A\n" leaves next_line at 3, "A" without a line
        // feed at 2.
        ++next_line;
    }
    return source.failed() ? load_outcome::read_failed : load_outcome::loaded;
}

}  // namespace mq::quil

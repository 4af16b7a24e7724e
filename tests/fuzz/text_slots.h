// The slot rule that the program loader and the help loader share, written
// plainly as the fuzzers' model of what a loader must store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mq::fuzz {

// Bytes read as text (every CR dropped, nothing from a Ctrl-Z on) and cut
// into slots: each takes the next bytes up to and including a line feed, but
// at most width of them; a last piece without a line feed is a slot too.
inline std::vector<std::string> text_slots(const std::uint8_t* data, std::size_t size,
                                           std::size_t width) {
    std::vector<std::string> slots;
    std::string slot;
    for (std::size_t i = 0; i < size && data[i] != 26; ++i) {
        if (data[i] == '\r') continue;
        slot.push_back(static_cast<char>(data[i]));
        if (data[i] == '\n' || slot.size() == width) {
            slots.push_back(slot);
            slot.clear();
        }
    }
    if (!slot.empty()) slots.push_back(slot);
    return slots;
}

}  // namespace mq::fuzz

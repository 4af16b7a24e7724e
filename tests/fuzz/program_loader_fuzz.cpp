// Arbitrary bytes through the program loader, from memory or from a file in
// blocks, into a table of arbitrary size: the slots hold exactly the text
// cut by the line rule, the count of reads is right, and nothing is written
// past the table.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "quil/program_file.h"
#include "tests/fuzz/text_slots.h"

using mq::quil::line_slot_size;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool from_file = (data[0] & 0x80) != 0;
    const std::int32_t slot_count = 1 + data[0] % 64;
    ++data;
    --size;

    // One guard slot after the table, filled with a pattern that must survive.
    std::vector<char> table(static_cast<std::size_t>((slot_count + 1) * line_slot_size), 0);
    std::memset(table.data() + slot_count * line_slot_size, '#', line_slot_size);
    auto* slots = reinterpret_cast<char(*)[line_slot_size]>(table.data());

    std::int32_t next_line = 0;
    mq::quil::load_outcome outcome;
    if (from_file) {
        const int fd = memfd_create("program", 0);
        if (fd < 0) std::abort();
        if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
        lseek(fd, 0, SEEK_SET);
        mq::descriptor_source source(fd);
        outcome = mq::quil::load_program_lines(source, slots, slot_count, next_line);
        if (outcome == mq::quil::load_outcome::read_failed) std::abort();
        close(fd);
    } else {
        mq::memory_source source(reinterpret_cast<const char*>(data), size);
        outcome = mq::quil::load_program_lines(source, slots, slot_count, next_line);
    }

    for (int i = 0; i < line_slot_size; ++i) {
        if (slots[slot_count][i] != '#') std::abort();
    }
    for (int i = 0; i < line_slot_size; ++i) {
        if (slots[0][i] != 0) std::abort();
    }
    const std::vector<std::string> pieces = mq::fuzz::text_slots(data, size, line_slot_size - 1);
    const std::size_t fits = static_cast<std::size_t>(slot_count - 1);
    if ((pieces.size() > fits) != (outcome == mq::quil::load_outcome::too_long)) std::abort();
    if (outcome == mq::quil::load_outcome::read_failed) std::abort();
    for (std::size_t n = 1; n < static_cast<std::size_t>(slot_count); ++n) {
        char expected[line_slot_size] = {};
        if (n <= pieces.size()) std::memcpy(expected, pieces[n - 1].data(), pieces[n - 1].size());
        if (std::memcmp(slots[n], expected, line_slot_size) != 0) std::abort();
    }
    if (outcome == mq::quil::load_outcome::loaded) {
        // The read that meets the end counts too, even when it stores nothing.
        const bool last_complete = pieces.empty() || pieces.back().back() == '\n' ||
                                   pieces.back().size() == line_slot_size - 1;
        const std::size_t reads = pieces.size() + (last_complete ? 1 : 0);
        if (next_line != static_cast<std::int32_t>(1 + reads)) std::abort();
    }
    return 0;
}

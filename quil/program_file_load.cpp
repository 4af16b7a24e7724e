/*
 * Loads or counts a program's text lines through one shared loop, so that both report the same
 * outcome for the same bytes. next_line starts at 1 and goes up by one for each read.
 */
#include "quil/program_file.h"

namespace mq::quil {
namespace {

// The loader's loop: store(reader, n) takes the read for slot n, which is
// below slot_count.
template <class Store>
load_outcome load_lines(mq::byte_source& source, std::int32_t slot_count, std::int32_t& next_line,
                        Store store) {
    text_reader reader(source);
    next_line = 1;
    while (!reader.at_end()) {
        // With slot_count 32001, slots 1 to 32000 are filled; a read at 32001 is refused only if
        // more data is there.
        if (next_line < slot_count) {
            store(reader, next_line);
        } else if (reader.more()) {
            return load_outcome::too_long;
        }
        ++next_line;
    }
    return reader.failed() ? load_outcome::read_failed : load_outcome::loaded;
}

}  // namespace

load_outcome load_program_lines(mq::byte_source& source, char (*slots)[line_slot_size],
                                std::int32_t slot_count, std::int32_t& next_line) {
    return load_lines(source, slot_count, next_line, [&](text_reader& reader, std::int32_t n) {
        reader.read_slot(slots[n], line_slot_size);
    });
}

load_outcome count_program_lines(mq::byte_source& source, std::int32_t slot_count,
                                 std::int32_t& next_line) {
    // Overwritten by each line, so counting needs one slot however long the file is.
    char scratch[line_slot_size];
    return load_lines(source, slot_count, next_line, [&](text_reader& reader, std::int32_t) {
        reader.read_slot(scratch, line_slot_size);
    });
}

}  // namespace mq::quil

#include "quil/program_file.h"

namespace mq::quil {

load_outcome load_program_lines(mq::byte_source& source, char (*slots)[line_slot_size],
                                std::int32_t slot_count, std::int32_t& next_line) {
    text_reader reader(source);
    next_line = 1;
    while (!reader.at_end()) {
        if (next_line < slot_count) {
            reader.read_slot(slots[next_line], line_slot_size);
        } else if (reader.more()) {
            return load_outcome::too_long;
        }
        ++next_line;
    }
    return reader.failed() ? load_outcome::read_failed : load_outcome::loaded;
}

}  // namespace mq::quil

// The setup file: one title line appended per confirmed setup, written so
// that a failure leaves the file exactly as it was.
#include <cstring>

#include "creator/creator.h"
#include "toolkit/append_file.h"

namespace mq::creator {

bool append_setup_line(const char* path, const char* text) {
    // The whole line in one buffer, so that it goes out in one write.
    char line[program_title_size + 2];
    const std::size_t length = strnlen(text, program_title_size - 1);
    std::memcpy(line, text, length);
    line[length] = '\r';
    line[length + 1] = '\n';

    return append_whole(path, line, length + 2);
}

}  // namespace mq::creator

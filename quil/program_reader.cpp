#include "quil/program_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "quil/consultation.h"
#include "quil/program_file.h"
#include "toolkit/descriptor.h"
#include "toolkit/text_input.h"

namespace mq::quil {

int open_program_file(const char* path, std::string& reason) {
    const int descriptor = open_regular_file(AT_FDCWD, path);
    if (descriptor < 0) {
        const int error = errno;
        // The open refused a file that is no regular file; a look at the
        // name alone, which never waits, says what it is instead.
        struct stat status;
        reason = error != EINVAL                                       ? std::strerror(error)
                 : stat(path, &status) == 0 && S_ISDIR(status.st_mode) ? "is a directory"
                                                                       : "is not a regular file";
        return -1;
    }
    return descriptor;
}

std::string too_long_reason() {
    return "program too long to run: the runner holds " + std::to_string(max_program_lines) +
           " lines";
}

bool read_program_file(const char* path, std::string& bytes, std::string& reason,
                       consultation* loaded) {
    const descriptor file(open_program_file(path, reason));
    if (file.get() < 0) return false;
    bytes.clear();
    struct stat status;
    if (fstat(file.get(), &status) == 0 && status.st_size > 0) {
        // One byte more, for the read that finds the end.
        bytes.reserve(std::min(static_cast<std::size_t>(status.st_size), max_program_file_bytes) +
                      1);
    }
    const int error = read_all(file.get(), bytes, max_program_file_bytes);
    if (error != 0 && error != EFBIG) {
        reason = std::strerror(error);
        return false;
    }
    // What was read is measured the way the runner loads it: a file longer
    // than its table is refused for the runner's reason, however much of it
    // is left unread.
    load_outcome outcome;
    if (loaded != nullptr) {
        clear_consultation(*loaded);
        outcome = load_consultation(*loaded, bytes.data(), bytes.size());
    } else {
        memory_source source(bytes.data(), bytes.size());
        std::int32_t next_line = 0;
        outcome = count_program_lines(source, program_slots, next_line);
    }
    if (outcome == load_outcome::too_long) {
        bytes.clear();
        reason = too_long_reason();
        return false;
    }
    // A file whose data a Ctrl-Z ends within what was read is whole as the
    // runner sees it, however much follows.
    if (error == EFBIG && data_of(bytes).size() == bytes.size()) {
        bytes.clear();
        reason = "larger than the " + std::to_string(max_program_file_bytes >> 20) +
                 " MiB that mq reads of a program file";
        return false;
    }
    return true;
}

std::vector<std::string> text_lines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::string line;
    for (const char c : bytes) {
        if (c == '\r') continue;
        if (c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

}  // namespace mq::quil

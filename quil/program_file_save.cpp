// Writing program files: the whole save is built in one buffer and appended
// in one piece, or not at all.
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "quil/program_file.h"
#include "toolkit/append_file.h"
#include "toolkit/descriptor.h"

namespace mq::quil {
namespace {

constexpr int longest_stored_line = line_slot_size - 1;

// The file's text of one save: every line with its CR LF.
char save_text[max_saved_lines * (longest_stored_line + 2)];

// Builds the text of lines 1 to next_line - 1 in save_text; returns its size.
std::size_t build_save_text(const char (*slots)[line_slot_size], std::int32_t next_line) {
    std::size_t size = 0;
    for (std::int32_t line = 1; line < next_line; ++line) {
        const std::size_t length = strnlen(slots[line], longest_stored_line);
        std::memcpy(save_text + size, slots[line], length);
        size += length;
        save_text[size++] = '\r';
        save_text[size++] = '\n';
    }
    return size;
}

}  // namespace

bool append_program(const char* path, const char (*slots)[line_slot_size], std::int32_t next_line) {
    if (next_line - 1 > max_saved_lines) return false;
    const std::size_t size = build_save_text(slots, next_line);

    return append_whole(path, save_text, size);
}

int keep_program(const char* stem, const char (*slots)[line_slot_size], std::int32_t next_line,
                 char (&name)[64]) {
    if (next_line - 1 > max_saved_lines) return EFBIG;
    const std::size_t size = build_save_text(slots, next_line);
    const descriptor folder(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) return errno;
    int error = EEXIST;
    for (int number = 1; number <= 1000 && error == EEXIST; ++number) {
        const int length =
            number == 1
                ? std::snprintf(name, sizeof name, "%s%s", stem, program_extension)
                : std::snprintf(name, sizeof name, "%s-%d%s", stem, number, program_extension);
        if (length < 0 || static_cast<std::size_t>(length) >= sizeof name) return ENAMETOOLONG;
        error = create_whole(folder.get(), name, save_text, size);
    }
    return error;
}

}  // namespace mq::quil

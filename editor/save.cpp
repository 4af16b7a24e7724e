// SAVE: asks for a name below the top-level prompt and appends the program in
// memory to that name plus the program file extension.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "editor/editor.h"
#include "quil/program_file.h"
#include "toolkit/file_names.h"
#include "toolkit/screen.h"

namespace mq::editor {
namespace {

constexpr int extension_length = sizeof quil::program_extension - 1;
// The typed name leaves room for the extension and the terminator.
constexpr int name_capacity = program_filename_size - extension_length;

constexpr char cannot_save_message[] = "Cannot save the program to that file.  Press any key";
constexpr char too_long_message[] = "Name too long.  Press any key";

static_assert(program_line_size == quil::line_slot_size);
static_assert(program_slots - 1 <= quil::max_saved_lines);

}  // namespace

screen save_program() {
    write_at(1, 15, "Please enter the filename of the program:");
    write_at(1, 17, "SAVE ");
    if (!read_line(state.program_filename, name_capacity, file_names(quil::program_extension)))
        return screen::finished;
    // A name cut to its first characters would append to another file.
    if (line_cut()) {
        const bool key_read = show_message(19, too_long_message, sizeof too_long_message - 1);
        return key_read ? screen::top_level : screen::finished;
    }
    const std::size_t length = std::strlen(state.program_filename);
    // A name that is empty or ends in a folder names no file: the extension
    // alone would make a hidden file of it.
    const bool names_a_file = length > 0 && state.program_filename[length - 1] != '/';
    std::memcpy(state.program_filename + length, quil::program_extension,
                sizeof quil::program_extension);

    // The file system's name for it: each character beyond ASCII in UTF-8.
    char path[3 * program_filename_size + 1];
    if (names_a_file && name_to_path(state.program_filename, path, sizeof path) &&
        quil::append_program(path, state.program_lines, state.next_line)) {
        state.unsaved = false;
        return screen::top_level;
    }
    const bool key_read = show_message(19, cannot_save_message, sizeof cannot_save_message - 1);
    return key_read ? screen::top_level : screen::finished;
}

void keep_unsaved_program(int signal_number) {
    if (!state.unsaved || state.next_line <= 1) return;
    char name[64];
    const int error = quil::keep_program("editor-kept", state.program_lines, state.next_line, name);
    const char* abbreviation = sigabbrev_np(signal_number);
    char ended_by[16] = "a signal";
    if (abbreviation != nullptr) std::snprintf(ended_by, sizeof ended_by, "SIG%s", abbreviation);
    // At a terminal the cursor is where the screen left it: the line goes
    // below.
    if (isatty(STDERR_FILENO) == 1) std::fputc('\n', stderr);
    if (error == 0) {
        std::fprintf(stderr, "editor: ended by %s; the program not saved is in %s\n", ended_by,
                     name);
    } else {
        std::fprintf(stderr, "editor: ended by %s; the program not saved could not be kept: %s\n",
                     ended_by, std::strerror(error));
    }
}

}  // namespace mq::editor

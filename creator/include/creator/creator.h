// The program setup form: asks for a program's file name and title, has the
// user confirm them on a Yes/No box, and appends the title to NAME.INF.
#pragma once

#include <cstdint>

namespace mq::creator {

inline constexpr int program_filename_size = 28;
// At most 23 typed characters, so that ".INF" and the terminator still fit.
inline constexpr int filename_capacity = 24;
inline constexpr int program_title_size = 40;
inline constexpr char setup_extension[] = ".INF";

// The creator's screens. Each pass returns the screen that comes next.
enum class screen : std::uint8_t {
    form,          // the two fields and the confirmation
    write_failed,  // the setup file could not be written
    name_too_long, // the typed name did not fit its field and was refused
    finished,
};

// All creator state, zero when the creator starts.
struct creator_state {
    char program_filename[program_filename_size];
    char program_title[program_title_size];
};

extern creator_state state;

// Appends text (at most 39 characters) and CR LF to the file at path,
// creating it when missing, and makes sure it reached the disk. Returns
// false when it cannot; the file is then exactly as it was, and a file
// that was created for the line is removed again.
bool append_setup_line(const char* path, const char* text);

// One pass of each screen.
screen setup_form();
screen report_write_failure();
screen report_name_too_long();

// The whole creator, from a fresh state to a stored title or the end of input.
void run_creator();

}  // namespace mq::creator

// The disk manager: a boxed menu of four disk functions. Each function asks
// for one or two names, builds one command of them and hands it to the
// command interpreter; the disk manager itself touches no file.
#pragma once

#include <cstdint>

#include "diskmgr/interpreter.h"

namespace mq::diskmgr {

inline constexpr int drive_name_size = 28;  // 27 characters and the terminator
inline constexpr int filename_size = 40;    // 39 characters and the terminator

// The disk manager's screens. Each pass returns the screen that comes next.
enum class screen : std::uint8_t {
    menu,         // the boxed menu of functions
    directory,    // asks for the drive and lists it
    copy_file,    // asks for two names and copies
    delete_file,  // asks for a name and deletes
    rename_file,  // asks for two names and renames
    finished,
};

// All disk manager state, zero when the program starts.
struct diskmgr_state {
    char drive_name[drive_name_size];
    char first_filename[filename_size];
    char second_filename[filename_size];
    disk_command command;  // the last command handed over, its names in the buffers above
    bool name_cut;         // a name typed for that command did not fit its buffer
};

extern diskmgr_state state;

// One pass of each screen.
screen show_disk_menu();
screen list_directory_screen();
screen copy_file_screen();
screen delete_file_screen();
screen rename_file_screen();

// The menu loop, until "Return to the Main Menu" or the end of input.
void run_disk_menu();

// The whole disk manager, from a fresh state.
void run_diskmgr();

}  // namespace mq::diskmgr

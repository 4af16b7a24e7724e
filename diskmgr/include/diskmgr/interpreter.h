// The disk manager's command interpreter: DIR, COPY, DEL and REN with the
// meanings of the DOS commands, carried out in this process with POSIX file
// calls. A command arrives built, not as a line to be parsed: its verb, the
// names exactly as typed and where its normal output goes. No shell and no
// other program is ever started, and no character of a name is read as
// anything but part of the name, so a typed name is only ever a name.
// * and ? in a name are wildcards; \ separates directories and a leading
// drive ("C:") is dropped.
#pragma once

#include <cstdint>

namespace mq::diskmgr {

// The listing pauses after this many lines when asked to.
inline constexpr int page_lines = 23;

enum class command_verb : std::uint8_t {
    dir,   // list a directory, or the files a pattern matches
    copy,  // copy files
    del,   // delete files
    ren,   // rename files
};

enum class output_kind : std::uint8_t {
    screen,   // normal output on the console
    discard,  // normal output goes nowhere (> NUL)
};

// One command. An empty name is a name not given: DIR then lists the
// current directory and COPY copies into it; DEL and REN need theirs.
struct disk_command {
    command_verb verb;
    const char* first_name;   // what the command works on
    const char* second_name;  // COPY's target, REN's new name; "" for DIR and DEL
    bool paging;              // pause after each screenful of normal output
    output_kind output;
    // A name was typed longer than its field and is cut: the cut name
    // would be another file's, so the command is refused, changing nothing.
    bool name_cut = false;
};

// Reserves the room an ordinary folder's names take, so that commands on
// such folders allocate nothing; larger folders get more room as needed.
void prepare_interpreter();

// Carries out one command on the console: normal output from the cursor on
// (starting on a fresh line), questions answered with a typed line. Error
// messages and questions always go to the screen. Returns true when the
// command reported no error. A command with a cut name only says
// "Name too long".
bool run_command(const disk_command& command);

}  // namespace mq::diskmgr

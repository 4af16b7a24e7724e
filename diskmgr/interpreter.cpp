/*
 * Resets the output state for each built command, passes the command to the function for its verb,
 * and turns errno values into the few messages those functions show.
 */
#include "diskmgr/interpreter.h"

#include <cerrno>

#include "commands.h"
#include "output.h"
#include "scan.h"

namespace mq::diskmgr {

// A read-only file that remove_decided reports as EACCES reads "Access denied"; a value not
// listed, such as EIO, gives "General failure".
const char* error_message(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return "Insufficient disk space";
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
            return "Path not found";
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case EBUSY:
        case ETXTBSY:
            return "Access denied";
        default:
            return "General failure";
    }
}

void prepare_interpreter() {
    // As many names as a folder of 8,192 files of 31 characters.
    reserve_matches(8192, 8192 * 32);
}

bool run_command(const disk_command& command) {
    // Comes before any message: a screen_used flag left set by the previous command would stop say
    // from starting on a fresh row.
    begin_output(command.output, command.paging);
    if (command.name_cut) {
        say("Name too long");
        return false;
    }
    switch (command.verb) {
        case command_verb::dir:
            return list_directory(command);
        case command_verb::copy:
            return copy_files(command);
        case command_verb::del:
            return delete_files(command);
        case command_verb::ren:
            return rename_files(command);
    }
    // Reached only when verb holds none of the four enumerators; it counts as a failure, with no
    // message shown.
    return false;
}

}  // namespace mq::diskmgr

// The interpreter's four commands, each in a file of its own, and what they
// share. Each says what went wrong itself and returns false when it did.
#pragma once

#include <sys/stat.h>

#include "diskmgr/interpreter.h"

namespace mq::diskmgr {

// Whether nobody may write to a file: COPY and DEL keep such a file as it
// is, whoever runs the command.
inline bool read_only(const struct stat& status) {
    return (status.st_mode & 0222) == 0;
}

// The DOS message for a failed file call.
const char* error_message(int error);

bool list_directory(const disk_command& command);
bool copy_files(const disk_command& command);
bool delete_files(const disk_command& command);
bool rename_files(const disk_command& command);

}  // namespace mq::diskmgr
